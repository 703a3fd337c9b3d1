#include <gtest/gtest.h>
TEST(Renderer, Placeholder) {}
