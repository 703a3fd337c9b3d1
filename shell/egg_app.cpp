#include "shell/egg_app.h"

#include "shell/egg_window.h"

CEggApp theApp;

BOOL CEggApp::InitInstance() {
    auto *window = new CEggWindow;
    if (window->GetQWidget() == nullptr) {
        // Without a window nothing would ever end the event loop.
        delete window;
        return FALSE;
    }
    m_pMainWnd = window;
    m_pMainWnd->ShowWindow(m_nCmdShow);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}
