#include "shell/draw_progress.h"

#include <algorithm>
#include <string>

std::string DecidedPercentText(uint64_t decided, uint64_t cells) {
    if (decided >= cells) {
        return "100";
    }
    __extension__ typedef unsigned __int128 Wide;  // a GCC and Clang type on every target
    uint64_t left = cells - decided;
    // A grid of n^2 cells for a 32-bit n has fewer than 2^62; a count of 2^61 or more is
    // halved until it has fewer, the cells down and those left up, so that the share left
    // never shrinks (the last cell of the densest grid then counts as two).
    while (cells >= uint64_t(1) << 61) {
        cells >>= 1;
        left = std::min(cells, (left >> 1) + (left & 1));
    }
    decided = cells - left;
    // The fewest decimals at which the share left is at least ten units of the last, so that
    // the text moves on each time a tenth of what was left is decided: with one cell of 2^61
    // left, 18 of them (10 * 2^61 < 100 * 10^18). The products stay below 2^61 * 10^20 < 2^128.
    int decimals = 0;
    Wide unit = 100;
    while (Wide(left) * unit < Wide(cells) * 10) {
        unit *= 10;
        ++decimals;
    }
    const Wide scaled = Wide(decided) * unit / cells;
    std::string digits;
    for (Wide rest = scaled; rest > 0 || digits.size() <= size_t(decimals); rest /= 10) {
        digits.insert(digits.begin(), char('0' + int(rest % 10)));
    }
    if (decimals > 0) {
        digits.insert(digits.end() - decimals, '.');
    }
    return digits;
}
