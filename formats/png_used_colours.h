// Cuts a palette picture's palette down to the colours its rows use, in the order they first
// appear, so that a row source with a fixed palette still gets the least bit depth that holds
// its picture, and the same file as the picture's 32-bit pixels give.
#pragma once

#include "formats/png_encoder.h"

// The rows with the palette entries no pixel uses left out and the rest in the order a scan
// of the rows meets them, the indices renumbered to match; rows without a palette, or whose
// palette is already so, come back as they are. Reads the rows until every colour has turned
// up, on several threads for a large picture; the rows given must stay callable.
PngRows WithColoursPresent(PngRows rows);
