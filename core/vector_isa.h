// Which vector instructions the fast paths use. Each path is built for baseline x86-64, AVX2
// and AVX-512 and picks at run time; all of them give identical results.
#pragma once

#include <optional>

enum class VectorIsa { kBaseline, kAvx2, kAvx512 };

bool VectorIsaSupported(VectorIsa isa);

// The widest set this CPU has, unless a test or benchmark has chosen another.
VectorIsa ActiveVectorIsa();

// Makes the fast paths use isa (which must be supported), or the widest again for nullopt.
void OverrideVectorIsa(std::optional<VectorIsa> isa);

// The one of three versions of something that suits the active instruction set.
template <typename T>
const T &ForActiveIsa(const T &baseline, const T &avx2, const T &avx512) {
    switch (ActiveVectorIsa()) {
        case VectorIsa::kAvx512:
            return avx512;
        case VectorIsa::kAvx2:
            return avx2;
        case VectorIsa::kBaseline:
            break;
    }
    return baseline;
}

// Expands to one function per instruction set, each compiling the same inline body.
#define EGG_TARGET_AVX2 __attribute__((target("arch=x86-64-v3")))
#define EGG_TARGET_AVX512 __attribute__((target("arch=x86-64-v4,prefer-vector-width=512")))
