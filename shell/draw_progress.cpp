#include "shell/draw_progress.h"

#include <algorithm>
#include <string>

std::string DecidedPercentText(uint64_t decided, uint64_t cells) {
    if (decided >= cells) {
        return "100";
    }
    __extension__ typedef unsigned __int128 Wide;  // a GCC and Clang type on every target
    uint64_t left = cells - decided;
    // A grid of n^2 cells for a 32-bit n has fewer than 2^62; a larger count is halved until it
    // has too, keeping at least a cell left.
    while (cells >= uint64_t(1) << 62) {
        cells >>= 1;
        left = std::max<uint64_t>(left >> 1, 1);
    }
    decided = cells - left;
    // The fewest decimals at which the share left is at least one unit of the last: with one
    // cell of 2^62 left, 17 of them (100 * 10^17 > 2^62). The products stay below
    // 2^62 * 10^19 < 2^126.
    int decimals = 0;
    Wide unit = 100;
    while (Wide(left) * unit < Wide(cells)) {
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
