#include "os/console_text.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <string>

#include "os/windows/wide.h"

namespace {

// The system's handle behind stream, or null where it has none: a windowed program started
// from Explorer or a shortcut has no standard streams at all.
HANDLE HandleOf(std::FILE *stream) {
    const int fd = _fileno(stream);
    const auto handle = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : nullptr;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        GetFileType(handle) == FILE_TYPE_UNKNOWN)
        return nullptr;
    return handle;
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Whether this program is a windowed one, which the system starts without a console.
bool IsWindowedProgram() {
    const auto *base = reinterpret_cast<const BYTE *>(GetModuleHandleW(nullptr));
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    return headers->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

// The console of the program that started this one (cmd, PowerShell), once attached; null
// when there is none. Its prompt may have come back already: the text then follows it.
HANDLE ParentConsole() {
    static const HANDLE console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return HANDLE(nullptr);
        const HANDLE output =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        return output == INVALID_HANDLE_VALUE ? HANDLE(nullptr) : output;
    }();
    return console;
}

// The program's name as its file has it, for a message box's caption.
std::wstring ProgramName() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, n < MAX_PATH ? n : 0);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    return name.substr(0, name.rfind(L'.'));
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
    WriteText(stream, text, text);
}

void WriteText(std::FILE *stream, std::string_view text, std::string_view inABox) {
    const HANDLE handle = HandleOf(stream);
    if (handle != nullptr && IsConsole(handle)) {
        // What the stream buffered goes first, so that the text stays in order.
        std::fflush(stream);
        if (WriteConsoleText(handle, text))
            return;
    }
    if (handle != nullptr || !IsWindowedProgram()) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    // A windowed program's user sees the text where they started it from: in its console, or
    // else in a message box, an error's with the error's icon.
    if (HANDLE console = ParentConsole(); console != nullptr && WriteConsoleText(console, text))
        return;
    std::string_view shown = inABox;
    while (!shown.empty() && shown.back() == '\n')
        shown.remove_suffix(1);
    MessageBoxW(nullptr, WideFromUtf8(shown).c_str(), ProgramName().c_str(),
                MB_OK | MB_TASKMODAL | MB_SETFOREGROUND |
                    (stream == stderr ? MB_ICONERROR : MB_ICONINFORMATION));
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
