/*
 * Chooses the instruction set for the fast paths. The CPU is probed once, at the first request,
 * and the widest supported set is kept. An override, held in one atomic, wins over it until
 * cleared.
 */
#include "core/vector_isa.h"

#include <atomic>

namespace {

constexpr VectorIsa kAll[] = {
#define EGG_LIST_ISA(name, target) VectorIsa::k##name,
    VectorIsa::kBaseline, EGG_EACH_WIDER_ISA(EGG_LIST_ISA)
#undef EGG_LIST_ISA
};

// -1 while nothing is overridden; the value of a VectorIsa otherwise.
std::atomic<int> overridden{-1};

VectorIsa Widest() {
    VectorIsa widest = VectorIsa::kBaseline;
    // Runs narrowest first, so the last supported entry wins: with AVX2 but no AVX-512, the result
    // is kAvx2.
    for (VectorIsa isa : kAll) {
        if (VectorIsaSupported(isa))
            widest = isa;
    }
    return widest;
}

}  // namespace

std::span<const VectorIsa> AllVectorIsas() {
    return kAll;
}

const char *VectorIsaName(VectorIsa isa) {
    switch (isa) {
#define EGG_NAME_ISA(name, target) \
    case VectorIsa::k##name:       \
        return #name;
        EGG_EACH_WIDER_ISA(EGG_NAME_ISA)
#undef EGG_NAME_ISA
        case VectorIsa::kBaseline:
            break;
    }
    return "baseline";
}

bool VectorIsaSupported(VectorIsa isa) {
    switch (isa) {
#if defined(__x86_64__)
        case VectorIsa::kAvx2:
            // Tests the whole x86-64-v3 level, not AVX2 alone, because the target attribute lets
            // the compiler use all of it.
            return __builtin_cpu_supports("x86-64-v3");
        case VectorIsa::kAvx512:
            return __builtin_cpu_supports("x86-64-v4");
#elif defined(__wasm__) && defined(EGG_WASM_SIMD128)
        case VectorIsa::kSimd128:
            return true;  // a module with SIMD does not load without it
#endif
        case VectorIsa::kBaseline:
            break;
    }
    return true;
}

VectorIsa ActiveVectorIsa() {
    static const VectorIsa widest = Widest();
    // Read on each call, so an override still takes effect after widest is fixed.
    const int chosen = overridden.load(std::memory_order_relaxed);
    return chosen < 0 ? widest : VectorIsa(chosen);
}

void OverrideVectorIsa(std::optional<VectorIsa> isa) {
    overridden.store(isa ? int(*isa) : -1, std::memory_order_relaxed);
}
