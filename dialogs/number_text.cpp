#include "dialogs/number_text.h"

#include <cstdio>
#include <cstdlib>

// Provisional conversions; the exact rules replace them.
std::string FormatNumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

double ParseNumberText(const char *text) { return std::strtod(text, nullptr); }
