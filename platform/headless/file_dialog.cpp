// The headless system's dialog that asks where to save: a modal window with the request, which
// a name typed then Save answers, and Escape or a close request cancels.
#include "platform/file_dialog.h"

#include <filesystem>

#include "platform/headless/system.h"
#include "platform/wnd.h"

std::optional<std::string> AskSaveFileName(CWnd *owner, const SaveFileRequest &request) {
    HWND dialog = headless::CreateSystemWindow(headless::WindowKind::kFileDialog,
                                               owner != nullptr ? owner->GetSafeHwnd() : nullptr);
    dialog->caption = request.caption != nullptr ? request.caption : "";
    dialog->filter = request.filter != nullptr ? request.filter : "";
    dialog->suffix = request.suffix != nullptr ? request.suffix : "";
    dialog->proposed = request.proposed != nullptr ? request.proposed : "";
    dialog->visible = true;

    bool ended = false;
    std::optional<std::string> chosen;
    dialog->handle = [&](const headless::Input &input) {
        using Kind = headless::Input::Kind;
        if (input.kind == Kind::kChoose && !input.text.empty()) {
            // A name without a suffix takes the one asked for; a relative one is in the
            // folder the dialog opened in, the current one.
            std::filesystem::path path(input.text);
            if (!path.has_extension() && !dialog->suffix.empty()) {
                path += "." + dialog->suffix;
            }
            std::error_code error;
            const std::filesystem::path absolute = std::filesystem::absolute(path, error);
            chosen = (error ? path : absolute).string();
            ended = true;
        } else if (input.kind == Kind::kClose ||
                   (input.kind == Kind::kDialogKey &&
                    input.dialogKey == headless::DialogKey::kEscape)) {
            ended = true;
        }
    };
    headless::PushModal(dialog);
    headless::RunLoop([&ended] { return ended; });
    headless::PopModal(dialog);
    headless::RemoveSystemWindow(dialog);
    return chosen;
}
