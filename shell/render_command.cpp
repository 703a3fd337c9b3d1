#include "shell/render_command.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "text/number_text.h"
#include "text/real_chars.h"

namespace {

bool ReadsBackAs(const std::string &text, double value) {
    // Bit for bit: the sign of a zero counts.
    const double read = ParseNumberText(text.c_str());
    return std::memcmp(&read, &value, sizeof value) == 0;
}

std::string ToChars(double value, int precision) {
    return precision > 0 ? GeneralChars(value, precision) : ShortestChars(value);
}

}  // namespace

std::string RealArgumentText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "1e999" : "-1e999";
    }
    // The shortest text reads back under round-to-nearest-even; egg-render's reading rounds an
    // exact halfway value towards zero instead, so a text on such a boundary needs a digit
    // more. Seventeen significant digits always name one double.
    std::string text = ToChars(value, 0);
    for (int precision = 1; !ReadsBackAs(text, value) && precision <= 17; ++precision) {
        text = ToChars(value, precision);
    }
    return text;
}

std::string EggRenderCommand(const EggSettingsRecord &settings, ClientSize size,
                             const std::string &program) {
    return program + " --resolution " + std::to_string(settings.resolution) + " --radius " +
           RealArgumentText(settings.radius) + " --alpha " + RealArgumentText(settings.alpha) +
           " --modulus " + std::to_string(settings.modulus) + " --equation " +
           (settings.equation == EQUATION_SINE ? "sine" : "squares") + " --size " +
           std::to_string(size.width) + "x" + std::to_string(size.height) + " --output egg.png";
}
