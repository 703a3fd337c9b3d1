// The program's icon: the default egg drawn by the renderer onto a transparent square, the
// outline touching its sides; below 48 pixels, drawn eight times as large and smoothed down.
#pragma once

#include <cstdint>
#include <vector>

struct IconResource;

// The radius that makes the egg's outline fill a square of this side.
double EggIconRadius(int32_t side);

// The egg on a square of this side, 0xAARRGGBB row by row: the picture egg-render draws for
// that size and radius, its black background transparent. Below 48 pixels, where that picture
// is a blob, each pixel is a block of 8x8 of the picture for eight times the side: as opaque as
// the block is covered, of the average colour of what covers it.
std::vector<uint32_t> EggIconPixels(int32_t side);

// The window's icon, in the sizes window managers show; drawn once, kept for the run.
const IconResource &EggIcon();
