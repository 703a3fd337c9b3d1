// How the Parameters dialog shows and reads numbers as text.
#pragma once

#include <string>

std::string FormatNumberText(double value);
double ParseNumberText(const char *text);
