// The sines and cosines this build's C library gives, to hold the WebAssembly build's
// (musl's) against the desktop's (glibc's): the integers 0 to 2^22 - 1, which the sine
// equation takes the sines of, and the grid angles of a few resolutions.
//
//   egg-trig-table FILE              writes the table (the doubles' bits) to FILE
//   egg-trig-table --compare A B     counts the entries in which two tables differ
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cell_formulas.h"

namespace {

constexpr int32_t kIntegers = 1 << 22;
constexpr int32_t kResolutions[] = {720, 8000, 30000};

// The parts of the table, in order: the integers (resolution 0), then the grid angles of
// each resolution; each holds count sines and cosines.
struct Part {
    int32_t resolution;
    int32_t count;
};

std::vector<Part> Parts() {
    std::vector<Part> parts{{0, kIntegers}};
    for (int32_t n : kResolutions)
        parts.push_back({n, n});
    return parts;
}

std::vector<double> Table() {
    std::vector<double> table;
    for (int32_t k = 0; k < kIntegers; ++k) {
        table.push_back(std::sin(double(k)));
        table.push_back(std::cos(double(k)));
    }
    for (int32_t n : kResolutions) {
        for (int32_t k = 0; k < n; ++k) {
            const double angle = (double(k) / double(n)) * GRID_HALF_TURN;
            table.push_back(std::sin(angle));
            table.push_back(std::cos(angle));
        }
    }
    return table;
}

// The bits of a double, which count its ulps among doubles of its sign (bit_cast, which one
// standard library here lacks).
int64_t Bits(double value) {
    int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool Read(const char *name, std::vector<double> &table) {
    std::FILE *file = std::fopen(name, "rb");
    if (file == nullptr)
        return false;
    const size_t read = std::fread(table.data(), sizeof(double), table.size(), file);
    std::fclose(file);
    return read == table.size();
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<double> table = Table();
    if (argc == 2) {
        std::FILE *file = std::fopen(argv[1], "wb");
        const bool written = file != nullptr && std::fwrite(table.data(), sizeof(double),
                                                            table.size(), file) == table.size();
        return file != nullptr && std::fclose(file) == 0 && written ? 0 : 1;
    }
    if (argc != 4 || std::strcmp(argv[1], "--compare") != 0) {
        std::fprintf(stderr, "usage: egg-trig-table FILE | --compare A B\n");
        return 2;
    }
    std::vector<double> a(table.size()), b(table.size());
    if (!Read(argv[2], a) || !Read(argv[3], b)) {
        std::fprintf(stderr, "egg-trig-table: cannot read both tables\n");
        return 1;
    }
    size_t at = 0;
    for (const Part &part : Parts()) {
        int64_t sines = 0, cosines = 0, mostUlps = 0;
        for (int32_t k = 0; k < part.count; ++k, at += 2) {
            for (int which = 0; which < 2; ++which) {
                const int64_t ulps = Bits(a[at + which]) - Bits(b[at + which]);
                if (ulps != 0) {
                    ++(which == 0 ? sines : cosines);
                    mostUlps = std::max(mostUlps, ulps < 0 ? -ulps : ulps);
                }
            }
        }
        if (part.resolution == 0)
            std::printf("the integers below 2^22: ");
        else
            std::printf("the grid angles at resolution %d: ", part.resolution);
        std::printf("%lld sines and %lld cosines of %d differ, by at most %lld ulp\n",
                    (long long)sines, (long long)cosines, part.count, (long long)mostUlps);
    }
    return 0;
}
