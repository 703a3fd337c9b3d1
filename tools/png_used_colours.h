// Cuts a palette picture's palette down to the colours its rows use, so that a row source
// with a fixed palette still gets the least bit depth that holds its picture.
#pragma once

#include "tools/png_encoder.h"

// The rows with the palette entries no pixel uses left out and the indices renumbered to
// match; rows without a palette, or that use every entry, come back as they are. Reads every
// row once, on several threads for a large picture; the rows given must stay callable.
PngRows WithColoursPresent(PngRows rows);
