#include "os/descriptor.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "os/windows/wide.h"

namespace {

// The standard streams carry the bytes as written, on every system alike: in the C runtime's
// text mode each "\n" would become "\r\n", in pictures and statistics too. Set before main,
// by the file every program that writes links.
const bool binaryStandardStreams = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

}  // namespace

ErrorOr<void> WriteAll(int fd, std::span<const uint8_t> bytes) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return Error(SystemMessage(ERROR_INVALID_HANDLE));
    size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes at most 4 GiB less one at a time.
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr))
            return Error(SystemMessage(GetLastError()));
        // A write that takes nothing would never end.
        if (written == 0)
            return Error(SystemMessage(ERROR_WRITE_FAULT));
        done += written;
    }
    return {};
}

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// _isatty says yes for every character device, NUL among them; only a console shows text.
bool IsTerminal(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

void HoldClosedStandardDescriptors() {
    // Windows gives a process without a stream an invalid handle, never one that a file
    // opened later takes.
}
