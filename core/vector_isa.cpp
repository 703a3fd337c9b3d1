#include "core/vector_isa.h"

#include <atomic>

namespace {

// -1 while nothing is overridden; the value of a VectorIsa otherwise.
std::atomic<int> overridden{-1};

VectorIsa Widest() {
    if (VectorIsaSupported(VectorIsa::kAvx512))
        return VectorIsa::kAvx512;
    if (VectorIsaSupported(VectorIsa::kAvx2))
        return VectorIsa::kAvx2;
    return VectorIsa::kBaseline;
}

}  // namespace

bool VectorIsaSupported(VectorIsa isa) {
    switch (isa) {
        case VectorIsa::kAvx2:
            return __builtin_cpu_supports("x86-64-v3");
        case VectorIsa::kAvx512:
            return __builtin_cpu_supports("x86-64-v4");
        case VectorIsa::kBaseline:
            break;
    }
    return true;
}

VectorIsa ActiveVectorIsa() {
    static const VectorIsa widest = Widest();
    const int chosen = overridden.load(std::memory_order_relaxed);
    return chosen < 0 ? widest : VectorIsa(chosen);
}

void OverrideVectorIsa(std::optional<VectorIsa> isa) {
    overridden.store(isa ? int(*isa) : -1, std::memory_order_relaxed);
}
