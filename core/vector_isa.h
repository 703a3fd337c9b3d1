// Which vector instructions the fast paths use. Each path is built for every instruction set
// of the target (baseline x86-64, AVX2 and AVX-512; plain WebAssembly and, in the SIMD build,
// SIMD128) and picks at run time; all of them give identical results.
#pragma once

#include <optional>
#include <span>
#include <type_traits>

// EGG_EACH_WIDER_ISA(M) expands M(Name, target attribute) once for each instruction set past
// the baseline that this build has (VectorIsa::kName), in the order of VectorIsa.
#if defined(__x86_64__)
enum class VectorIsa { kBaseline, kAvx2, kAvx512 };
#define EGG_TARGET_AVX2 __attribute__((target("arch=x86-64-v3")))
#if defined(__clang__)
// Clang takes no vector width in the attribute (the fuzzers are built with it).
#define EGG_TARGET_AVX512 __attribute__((target("arch=x86-64-v4")))
#else
#define EGG_TARGET_AVX512 __attribute__((target("arch=x86-64-v4,prefer-vector-width=512")))
#endif
#define EGG_EACH_WIDER_ISA(M) M(Avx2, EGG_TARGET_AVX2) M(Avx512, EGG_TARGET_AVX512)
#define EGG_ISA_VERSIONS(prefix) prefix##Baseline, prefix##Avx2, prefix##Avx512
#elif defined(__wasm__) && defined(EGG_WASM_SIMD128)
// The module is built in two forms, as a browser without SIMD refuses a module that has any;
// this one is loaded only where SIMD is present.
enum class VectorIsa { kBaseline, kSimd128 };
#define EGG_TARGET_SIMD128 __attribute__((target("simd128,nontrapping-fptoint")))
#define EGG_EACH_WIDER_ISA(M) M(Simd128, EGG_TARGET_SIMD128)
#define EGG_ISA_VERSIONS(prefix) prefix##Baseline, prefix##Simd128
#else
enum class VectorIsa { kBaseline };
#define EGG_EACH_WIDER_ISA(M)
#define EGG_ISA_VERSIONS(prefix) prefix##Baseline
#endif

// Every instruction set of this build, supported or not, narrowest first.
std::span<const VectorIsa> AllVectorIsas();

// A short name for messages: "baseline", "AVX2", "SIMD128" and so on.
const char *VectorIsaName(VectorIsa isa);

bool VectorIsaSupported(VectorIsa isa);

// The widest set this CPU has, unless a test or benchmark has chosen another.
VectorIsa ActiveVectorIsa();

// Makes the fast paths use isa (which must be supported), or the widest again for nullopt.
void OverrideVectorIsa(std::optional<VectorIsa> isa);

// The version of something that suits the active instruction set, from one version for each,
// narrowest first (EGG_ISA_VERSIONS names them).
template <typename T>
const T &ForActiveIsa(const T &baseline, const std::type_identity_t<T> &wider) {
    return ActiveVectorIsa() == VectorIsa::kBaseline ? baseline : wider;
}
template <typename T>
const T &ForActiveIsa(const T &baseline, const std::type_identity_t<T> &avx2,
                      const std::type_identity_t<T> &avx512) {
    switch (int(ActiveVectorIsa())) {
        case 2:
            return avx512;
        case 1:
            return avx2;
        default:
            break;
    }
    return baseline;
}
template <typename T>
const T &ForActiveIsa(const T &baseline) {
    return baseline;
}
