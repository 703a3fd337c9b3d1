// A small program on the window layer whose start-up does what its command line names, so
// that tests can watch the exit codes of whole runs.
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/app.h"
#include "platform/frame_wnd.h"
#include "platform/gdi.h"
#include "platform/window_class.h"

namespace {

// Written through a volatile pointer, so that the compiler keeps the allocation the leak mode
// loses.
char *volatile lostBlock = nullptr;

constexpr MenuItemTemplate kMenuItems[] = {{MF_END, 200, "Probe"}};
constexpr MenuTemplate kMenus[] = {{"MAINMENU", kMenuItems}};

class ProbeWindow : public CFrameWnd {
public:
    ProbeWindow() {
        Create(AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorA(nullptr, IDC_ARROW),
                                   static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))),
               "Probe", WS_OVERLAPPEDWINDOW, rectDefault, nullptr, "MainMenu");
    }
    ~ProbeWindow() override { std::puts("window object deleted"); }

    void Throw() { throw std::runtime_error("probe failure in a command"); }
    const CommandMap *GetMessageMap() const override { return &map; }

    static const std::array<CommandMapEntry, 1> entries;
    static const CommandMap map;
};
const std::array<CommandMapEntry, 1> ProbeWindow::entries{{::OnCommand(1, &ProbeWindow::Throw)}};
const CommandMap ProbeWindow::map{&CFrameWnd::messageMap, entries};

class ProbeApp : public CWinApp {
public:
    ProbeApp() : CWinApp(ResourceTable{kMenus, {}}) {}

    BOOL InitInstance() override {
        const std::string mode = CommandLine();
        if (mode == "init-instance-fails") {
            return FALSE;
        }
        if (mode == "throw-in-init-instance") {
            throw std::runtime_error("probe failure in start-up");
        }
        if (mode == "quit-with-5") {
            PostQuitMessage(5);
            return TRUE;
        }
        m_pMainWnd = new ProbeWindow;
        m_pMainWnd->ShowWindow(m_nCmdShow);
        m_pMainWnd->UpdateWindow();
        if (mode == "leak-then-close") {
            // A block the program itself loses, for a leak checker to find.
            lostBlock = new char[4096];
            lostBlock = nullptr;
        }
        if (mode == "close-main-window" || mode == "leak-then-close") {
            m_pMainWnd->PostMessage(WM_CLOSE);
        } else if (mode == "throw-in-command") {
            m_pMainWnd->PostMessage(WM_COMMAND, 1, 0);
        }
        return TRUE;
    }
};

ProbeApp probeApp;

}  // namespace

int main(int argc, char **argv) {
    return AfxWinMain(argc, argv, SW_SHOWDEFAULT);
}
