#include "shell/egg_window.h"

#include "core/renderer.h"
#include "core/settings.h"
#include "dialogs/equation_dialog.h"
#include "dialogs/parameters_dialog.h"
#include "platform/gdi.h"
#include "platform/window_class.h"
#include "res/resource.h"
#include "shell/window_surface.h"

const std::array<CommandMapEntry, 3> CEggWindow::messageEntries{{
    ::OnCommand(IDM_DRAW, &CEggWindow::OnDrawEgg),
    ::OnCommand(IDM_PARAMETERS, &CEggWindow::OnParameters),
    ::OnCommand(IDM_EQUATION, &CEggWindow::OnEquation),
}};

const CommandMap CEggWindow::messageMap{&CFrameWnd::messageMap, messageEntries};

CEggWindow::CEggWindow() {
    const auto brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const HCURSOR cursor = LoadCursorA(nullptr, IDC_ARROW);
    const char *className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, cursor, brush, nullptr);
    Create(className, EGG_WINDOW_TITLE, WS_OVERLAPPEDWINDOW, rectDefault, nullptr, "MainMenu");
}

void CEggWindow::OnDrawEgg() {
    WindowSurface surface(*this);
    DrawEgg(surface, EggSettings);
}

void CEggWindow::OnParameters() {
    CParametersDialog dialog(IDD_PARAMETERS, this);
    dialog.DoModal();
}

void CEggWindow::OnEquation() {
    CEquationDialog dialog(IDD_EQUATION, this);
    dialog.DoModal();
}
