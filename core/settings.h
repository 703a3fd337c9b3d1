// The five values that shape the egg: one record for the whole run, starting from its defaults.
#pragma once

#include <cstdint>

inline constexpr int32_t EQUATION_SQUARES = 0;  // Alpha*((x*x) + (y*y))
inline constexpr int32_t EQUATION_SINE = 1;     // Alpha*(sin(x) + sin(y))

struct EggSettingsRecord {
    int32_t resolution = 720;          // grid steps per angle; 0 or less draws no grid
    int32_t modulus = 2;               // a cell is red when its value is a multiple of this
    double radius = 23.0;              // sphere radius in model units (about 8 pixels each)
    double alpha = 2.718281828;        // the double nearest this decimal, not Euler's number
    int32_t equation = EQUATION_SINE;  // 1 is the sine equation, anything else the squares
};

// The one record the dialogs write and the renderer reads. It is constant-initialised, so the
// defaults are in place before any code runs, and nothing range-checks it.
constinit inline EggSettingsRecord EggSettings{};
