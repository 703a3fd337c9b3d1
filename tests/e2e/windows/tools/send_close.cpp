// A test tool for the Windows programs under Wine: asks the top-level window with the given
// caption to close as another program or the task bar would, with WM_CLOSE, or with
// "syscommand" the close box's WM_SYSCOMMAND SC_CLOSE. The message is sent, so that the window
// has handled it when the tool ends. Exit code 1 when no such window exists or it did not
// answer within 30 seconds.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "tests/e2e/windows/tools/window_by_caption.h"

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "syscommand") != 0)) {
        std::fprintf(stderr, "usage: send_close CAPTION [syscommand]\n");
        return 2;
    }
    HWND window = FindWindowByCaption(argv[1]);
    if (window == nullptr) {
        return 1;
    }
    const UINT message = argc == 3 ? WM_SYSCOMMAND : WM_CLOSE;
    const WPARAM wParam = argc == 3 ? SC_CLOSE : 0;
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, message, wParam, 0, SMTO_ABORTIFHUNG, 30000, &result) != 0
               ? 0
               : 1;
}
