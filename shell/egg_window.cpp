#include "shell/egg_window.h"

#include "core/renderer.h"
#include "core/settings.h"
#include "dialogs/equation_dialog.h"
#include "dialogs/parameters_dialog.h"
#include "formats/png_file.h"
#include "os/output_file.h"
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

void CEggWindow::OnDrawEgg() {
    WindowSurface surface(*this);
    DrawEgg(surface, EggSettings, 0, surface.cancellation());
    // A draw can take longer than anyone waits, so a close request ends it; the request itself
    // is then handled at once, the input that came before it never.
    if (surface.abandoned()) {
        SendMessage(WM_CLOSE);
    }
}

void CEggWindow::OnParameters() {
    CParametersDialog dialog(IDD_PARAMETERS, this);
    dialog.DoModal();
}

void CEggWindow::OnEquation() {
    CEquationDialog dialog(IDD_EQUATION, this);
    dialog.DoModal();
}

namespace {

// The picture as an 8-bit RGB PNG, by the rule for every output file: whole or not at all. A
// FIFO that no one reads fails at once, for the window not to freeze waiting.
ErrorOr<void> WritePictureFile(const RasterImage &picture, const std::string &path) {
    OutputFile file;
    TRY(file.Open(path, OutputFile::Temporary::kUnnamedWherePossible, OutputFile::Waiting::kNever));
    TRY(WritePng(picture, file.fd(), PngColours::kRgb));
    return file.Commit();
}

}  // namespace

void CEggWindow::OnSavePicture() {
    // The picture as it is when asked for, whatever the dialog's time over the window brings.
    const RasterImage picture = GetClientPicture(*this);
    const std::optional<std::string> path =
        AskSaveFileName(this, {"Save Picture", "PNG images (*.png)", "png", "egg.png"});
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
    CopyPictureToClipboard(GetClientPicture(*this));
}

void CEggWindow::OnCopyRenderCommand() {
    RECT client{};
    GetClientRect(&client);
    const ClientSize size{int32_t(client.right - client.left), int32_t(client.bottom - client.top)};
    CopyTextToClipboard(EggRenderCommand(EggSettings, size));
}
