// libFuzzer target: reads arbitrary bytes as a number text and fails on a crash, a read past
// the text, a NaN, any value other than the reference reading, or a number length whose
// characters alone read differently. An input of exactly eight
// bytes is also taken as a double whose shown text must be short and read back as its
// ten-digit rounding.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/text/number_text_reference.h"
#include "text/number_text.h"

namespace {

[[noreturn]] void Fail(const char *what, const char *text) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, text);
    std::abort();
}

void CheckShownText(const uint8_t *data) {
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    if (!std::isfinite(value) || value == 0.0)
        return;
    const std::string text = FormatNumberText(value);
    if (text.size() > 17)
        Fail("shown text too long", text.c_str());
    const double expected = ReferenceParse(TenDigitText(value).c_str());
    if (BitsOf(ParseNumberText(text.c_str())) != BitsOf(expected)) {
        Fail("shown text reads back wrong", text.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Exactly as long as the text and its terminator, so that any read past it is caught.
    std::vector<char> text(size + 1, '\0');
    std::memcpy(text.data(), data, size);
    const double value = ParseNumberText(text.data());
    if (std::isnan(value))
        Fail("NaN", text.data());
    if (BitsOf(value) != BitsOf(ReferenceParse(text.data())))
        Fail("wrong value", text.data());
    const size_t length = NumberTextLength(text.data());
    if (length > size)
        Fail("number longer than the text", text.data());
    const std::string number(text.data(), length);
    if (BitsOf(ParseNumberText(number.c_str())) != BitsOf(value))
        Fail("the number's own characters read differently", text.data());
    if (FormatNumberText(value).size() > 17)
        Fail("shown text too long", text.data());
    if (size == sizeof(double))
        CheckShownText(data);
    return 0;
}
