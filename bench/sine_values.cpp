// The bits of sin and cos over the arguments the engine takes them of, from one C runtime, and
// a comparison of two such files: how many results differ, and by how many ulp at worst.
//   sine-values write FILE [DLL]     (DLL, on Windows: take sin and cos from that library)
//   sine-values compare REFERENCE OTHER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using Fn = double (*)(double);

double Sin(double x) {
    return std::sin(x);
}
double Cos(double x) {
    return std::cos(x);
}

constexpr int32_t kMostInteger = 1 << 22;
// Grid sizes whose angles (k / n) * 3.14159 the rows and columns turn through.
constexpr int kGrids[] = {720, 1000, 4000, 20000, 30000, 100000, 1 << 21};

int Write(const char *path, const char *dll) {
    Fn s = Sin, c = Cos;
#ifdef _WIN32
    if (dll) {
        const HMODULE library = LoadLibraryA(dll);
        s = library ? reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(library, "sin")))
                    : nullptr;
        c = library ? reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(library, "cos")))
                    : nullptr;
        if (!s || !c) {
            std::fprintf(stderr, "no sin and cos in %s\n", dll);
            return 1;
        }
    }
#else
    if (dll) {
        std::fprintf(stderr, "libraries are chosen only on Windows\n");
        return 1;
    }
#endif
    std::vector<double> values;
    for (int32_t k = -kMostInteger; k <= kMostInteger; ++k)
        values.push_back(s(double(k)));
    for (const int n : kGrids) {
        for (int k = 0; k < n; ++k) {
            const double angle = (double(k) / double(n)) * 3.14159;
            values.push_back(s(angle));
            values.push_back(c(angle));
        }
    }
    FILE *f = std::fopen(path, "wb");
    if (!f || std::fwrite(values.data(), sizeof(double), values.size(), f) != values.size() ||
        std::fclose(f) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}

std::vector<double> Read(const char *path) {
    std::vector<double> values;
    FILE *f = std::fopen(path, "rb");
    double v;
    while (f && std::fread(&v, sizeof v, 1, f) == 1)
        values.push_back(v);
    if (f)
        std::fclose(f);
    return values;
}

// Doubles in the order of their values, so that a difference counts ulp.
int64_t Ordered(double d) {
    int64_t i;
    std::memcpy(&i, &d, sizeof i);
    return i < 0 ? INT64_MIN - i : i;
}

int Compare(const char *reference, const char *other) {
    const std::vector<double> a = Read(reference), b = Read(other);
    if (a.empty() || a.size() != b.size()) {
        std::fprintf(stderr, "%s and %s do not hold the same arguments\n", reference, other);
        return 1;
    }
    const auto report = [&](const char *what, size_t from, size_t to) {
        size_t differ = 0;
        uint64_t worst = 0;
        for (size_t i = from; i < to; ++i) {
            const uint64_t ulp = uint64_t(std::llabs(Ordered(a[i]) - Ordered(b[i])));
            differ += ulp != 0;
            worst = ulp > worst ? ulp : worst;
        }
        std::printf("  %-32s %9zu results, %8zu differ, worst %llu ulp\n", what, to - from, differ,
                    static_cast<unsigned long long>(worst));
    };
    const size_t integers = 2 * size_t(kMostInteger) + 1;
    report("sin(k), |k| <= 2^22", 0, integers);
    report("sin(k), |k| <= 1000", kMostInteger - 1000, kMostInteger + 1001);
    report("sin and cos of the grid angles", integers, a.size());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0)
        return Write(argv[2], argc > 3 ? argv[3] : nullptr);
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0)
        return Compare(argv[2], argv[3]);
    std::fprintf(stderr, "usage: sine-values write FILE [DLL] | compare REFERENCE OTHER\n");
    return 2;
}
