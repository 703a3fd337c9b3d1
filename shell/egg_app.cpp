#include "shell/egg_app.h"

#include "shell/egg_window.h"

CEggApp theApp;

BOOL CEggApp::InitInstance() {
    // An allocation that fails raises the platform's exception; an allocator that yields null
    // instead, like a window that could not be created, ends start-up here: without a window
    // nothing would ever end the event loop.
    auto *window = new CEggWindow;
    if (window == nullptr || window->GetQWidget() == nullptr) {
        delete window;
        return FALSE;
    }
    m_pMainWnd = window;
    m_pMainWnd->ShowWindow(m_nCmdShow);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}
