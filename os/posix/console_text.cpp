#include "os/console_text.h"

#include <cstdarg>
#include <string>

// A terminal takes the bytes in the locale's encoding, which is UTF-8 wherever the programs
// run: nothing to convert.
void WriteText(std::FILE *stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

void WriteText(std::FILE *stream, std::string_view text, std::string_view) {
    WriteText(stream, text);
}

void PrintText(std::FILE *stream, const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stream, format, arguments);
    va_end(arguments);
}
