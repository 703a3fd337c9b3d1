#include "shell/egg_window.h"

#include <optional>
#include <vector>

#include "core/renderer.h"
#include "core/settings.h"
#include "dialogs/equation_dialog.h"
#include "dialogs/parameters_dialog.h"
#include "os/program_command.h"
#include "platform/app.h"
#include "platform/client_commands.h"
#include "platform/client_picture.h"
#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/window_class.h"
#include "res/picture_commands.h"
#include "res/resource_ids.h"
#include "shell/egg_icon.h"
#include "shell/picture_file.h"
#include "shell/render_command.h"
#include "shell/window_surface.h"

const std::array<CommandMapEntry, 6> CEggWindow::messageEntries{{
    ::OnCommand(IDM_DRAW, &CEggWindow::OnDrawEgg),
    ::OnCommand(IDM_PARAMETERS, &CEggWindow::OnParameters),
    ::OnCommand(IDM_EQUATION, &CEggWindow::OnEquation),
    ::OnCommand(IDM_SAVE_PICTURE, &CEggWindow::OnSavePicture),
    ::OnCommand(IDM_COPY_PICTURE, &CEggWindow::OnCopyPicture),
    ::OnCommand(IDM_COPY_COMMAND, &CEggWindow::OnCopyRenderCommand),
}};

const CommandMap CEggWindow::messageMap{&CFrameWnd::messageMap, messageEntries};

CEggWindow::CEggWindow() {
    const auto brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const HCURSOR cursor = LoadCursorA(nullptr, IDC_ARROW);
    const char *className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, cursor, brush, &EggIcon());
    Create(className, EGG_WINDOW_TITLE, WS_OVERLAPPEDWINDOW, rectDefault, nullptr, "MainMenu");
    // Without a window this does nothing.
    SetClientCommands(*this, PictureKeys(), PictureMenu());
}

namespace {

// What the last DRAW left on the screen, what it was drawn from, and whether it ran to its
// end. Whatever wipes the picture or draws over it (a resize, a repaint) leaves other pixels:
// the picture is still the one shown while the client area holds exactly these.
struct DrawnPicture {
    const CEggWindow *window;
    PictureSettings from;
    std::vector<Pixel> pixels;
    bool finished;
};
std::optional<DrawnPicture> lastDrawn;

// What the picture commands ask before they take a picture whose draw was stopped: the page's
// words for such a picture, and what the command would do with it.
constexpr const char *kUnfinishedSave =
    "The draw was stopped: the picture is unfinished. Save it as it is?";
constexpr const char *kUnfinishedCopy =
    "The draw was stopped: the picture is unfinished. Copy it as it is?";

ClientSize ClientSizeOf(CWnd &window) {
    RECT client{};
    window.GetClientRect(&client);
    return {int32_t(client.right - client.left), int32_t(client.bottom - client.top)};
}

}  // namespace

void CEggWindow::OnDrawEgg() {
    WindowSurface surface(*this);
    // A draw can take longer than anyone waits, so a close request ends it; the request itself
    // is then handled at once, the input that came before it never.
    if (!DrawShownPicture(surface, surface)) {
        SendMessage(WM_CLOSE);
    }
}

bool CEggWindow::DrawShownPicture(DrawingSurface &surface, const WindowSurface &window) {
    const PictureSettings from{EggSettings, ClientSizeOf(*this)};
    lastDrawn.reset();
    DrawPicture(surface, window.cancellation());
    const bool finished = !window.abandoned();
    const RasterImage drawn = GetClientPicture(*this);
    if (drawn.width() == from.size.width && drawn.height() == from.size.height) {
        lastDrawn = DrawnPicture{this, from, drawn.pixels(), finished};
    }
    return finished;
}

void CEggWindow::DrawPicture(DrawingSurface &surface, const Cancellation &cancel) {
    DrawEgg(surface, EggSettings, {.cancel = &cancel});
}

namespace {

// The last DRAW's record while the window still shows its picture, else null.
const DrawnPicture *ShownDrawnPicture(CEggWindow &window) {
    if (!lastDrawn || lastDrawn->window != &window) {
        return nullptr;
    }
    const RasterImage shown = GetClientPicture(window);
    if (shown.width() != lastDrawn->from.size.width ||
        shown.height() != lastDrawn->from.size.height || shown.pixels() != lastDrawn->pixels) {
        return nullptr;
    }
    return &*lastDrawn;
}

}  // namespace

PictureSettings CEggWindow::ShownPicture() {
    if (const DrawnPicture *shown = ShownDrawnPicture(*this)) {
        return shown->from;
    }
    return {EggSettings, ClientSizeOf(*this)};
}

bool CEggWindow::ShowsUnfinishedPicture() {
    const DrawnPicture *shown = ShownDrawnPicture(*this);
    return shown != nullptr && !shown->finished;
}

void CEggWindow::OnParameters() {
    CParametersDialog dialog(IDD_PARAMETERS, this);
    dialog.DoModal();
}

void CEggWindow::OnEquation() {
    CEquationDialog dialog(IDD_EQUATION, this);
    dialog.DoModal();
}

void CEggWindow::OnSavePicture() {
    // The picture as it is when asked for, whatever the dialogs' time over the window brings.
    const RasterImage picture = GetClientPicture(*this);
    if (ShowsUnfinishedPicture() && MessageBoxA(this, kUnfinishedSave, "Save Picture",
                                                MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        return;
    }
    const std::optional<std::string> path =
        AskSaveFileName(this, {"Save Picture", kPictureFileFilter, kPictureFileSuffix, "egg.png"});
    if (!path) {
        return;
    }
    if (ErrorOr<void> saved = WritePictureFile(picture, *path); saved.is_error()) {
        const std::string text =
            "The picture could not be saved as " + *path + ": " + saved.error().message();
        MessageBoxA(this, text.c_str(), "Save Picture", MB_OK | MB_ICONHAND);
    }
}

void CEggWindow::OnCopyPicture() {
    const RasterImage picture = GetClientPicture(*this);
    if (ShowsUnfinishedPicture() && MessageBoxA(this, kUnfinishedCopy, "Copy Picture",
                                                MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        return;
    }
    CopyPictureToClipboard(picture);
}

void CEggWindow::OnCopyRenderCommand() {
    const PictureSettings shown = ShownPicture();
    // egg-render is on the PATH only where the user chose so.
    CopyTextToClipboard(
        EggRenderCommand(shown.settings, shown.size, SiblingProgramCommand("egg-render")));
}

BOOL StartMainWindow(CWinApp &app, CEggWindow *window) {
    if (window->GetSafeHwnd() == nullptr) {
        delete window;
        return FALSE;
    }
    app.m_pMainWnd = window;
    window->ShowWindow(app.m_nCmdShow);
    window->UpdateWindow();
    return TRUE;
}
