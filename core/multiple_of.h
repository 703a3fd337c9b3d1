// Whether numbers are multiples of one fixed modulus, as IsMultiple says, with a
// multiplication in place of the division: for 32-bit n and d > 0, d divides n exactly when
// n * ceil(2^64 / d), taken modulo 2^64, is below ceil(2^64 / d) (Lemire, Kaser and Kurz,
// "Faster remainder by direct computation", 2019).
#pragma once

#include <cstdint>

class MultipleOf {
public:
    // Modulus 0 has only 0 as a multiple, which the factor 1 gives: n * 1 < 1 for n = 0 alone.
    // For 1 and -1 the factor wraps to 0, and every n passes.
    explicit constexpr MultipleOf(int32_t modulus)
        : factor_(modulus == 0 ? 1 : UINT64_MAX / Magnitude(modulus) + 1) {}

    constexpr bool operator()(int32_t k) const { return Magnitude(k) * factor_ <= factor_ - 1; }

private:
    // |v| without overflow: INT32_MIN gives 2^31.
    static constexpr uint64_t Magnitude(int32_t v) {
        return v < 0 ? uint64_t(0) - uint64_t(int64_t(v)) : uint64_t(v);
    }

    uint64_t factor_;
};
