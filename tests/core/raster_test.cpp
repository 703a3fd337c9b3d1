#include <gtest/gtest.h>
TEST(Raster, Placeholder) {}
