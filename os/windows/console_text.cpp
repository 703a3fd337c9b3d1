#include "os/console_text.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <string>

#include "os/windows/wide.h"

namespace {

// The console behind stream, or null for a file, a pipe or no handle at all.
HANDLE ConsoleOf(std::FILE *stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

// A console reads bytes in its own code page (an OEM one such as 437 by default), where
// UTF-8 turns into other characters; its wide calls take the characters themselves.
bool WriteConsoleText(HANDLE console, std::string_view text) {
    const std::wstring wide = WideFromUtf8(text);
    size_t done = 0;
    while (done < wide.size()) {
        // Older consoles refuse long writes; a line at a time is what they are made for.
        const DWORD chunk = DWORD(std::min<size_t>(wide.size() - done, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

}  // namespace

void WriteText(std::FILE *stream, std::string_view text) {
    if (HANDLE console = ConsoleOf(stream)) {
        // What the stream buffered goes first, so that the text stays in order.
        std::fflush(stream);
        if (WriteConsoleText(console, text))
            return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
}

void PrintText(std::FILE *stream, const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    va_copy(measuring, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (size > 0) {
        std::string text(size_t(size) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(size_t(size));
        WriteText(stream, text);
    }
    va_end(arguments);
}
