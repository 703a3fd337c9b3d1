// The egg on a web page: the desktop's main window, with its three commands and dialogs and
// the picture's commands, and the page's own Save and Copy Link. The link's settings come in
// as the command line and are read by egg-render's own option rules.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "base/error_or.h"
#include "core/settings.h"
#include "platform/app.h"
#include "platform/client_commands.h"
#include "platform/client_picture.h"
#include "platform/message_box.h"
#include "platform/web/page_port.h"
#include "platform/web/picture_bytes.h"
#include "res/picture_commands.h"
#include "res/program_resources.h"
#include "res/resource_ids.h"
#include "shell/egg_window.h"
#include "shell/render_command.h"
#include "text/settings_options.h"

namespace {

// A query value as a link carries it: letters, digits and ".-_" as they are, all else %XX
// ("+" would read back as a space).
std::string QueryValue(const std::string &text) {
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
            (byte >= 'A' && byte <= 'Z') || c == '.' || c == '-' || c == '_') {
            encoded += c;
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

std::string LinkQuery(const EggSettingsRecord &settings) {
    return "resolution=" + std::to_string(settings.resolution) +
           "&radius=" + QueryValue(RealArgumentText(settings.radius)) +
           "&alpha=" + QueryValue(RealArgumentText(settings.alpha)) +
           "&modulus=" + std::to_string(settings.modulus) +
           "&equation=" + (settings.equation == EQUATION_SINE ? "sine" : "squares");
}

// The desktop's main window on the page, with what a page does otherwise: its Save is a
// download of egg-render's PNG, and Copy Link gives the link of a page that draws the picture.
class CPageEggWindow : public CEggWindow {
public:
    CPageEggWindow() { SetClientCommands(*this, PictureKeys(), PagePictureMenu()); }

    const CommandMap *GetMessageMap() const override {
        static const CommandMap map{CEggWindow::GetMessageMap(), messageEntries};
        return &map;
    }

    void OnDownloadPicture() {
        const ErrorOr<std::vector<uint8_t>> png = PictureAsPng(GetClientPicture(*this));
        if (png.is_error()) {
            const std::string text = "The picture could not be written: " + png.error().message();
            MessageBoxA(this, text.c_str(), "Save Picture", MB_OK | MB_ICONHAND);
            return;
        }
        PostToPage("{\"type\":\"download\",\"name\":\"egg.png\"}", png.value());
    }

    void OnCopyLink() {
        // The link of the picture on the page, whatever the settings have become since.
        PostToPage(
            "{\"type\":\"link\",\"query\":" + JsonString(LinkQuery(ShownPicture().settings)) + "}");
    }

private:
    static constexpr std::array<CommandMapEntry, 2> messageEntries{{
        OnCommand(IDM_SAVE_PICTURE, &CPageEggWindow::OnDownloadPicture),
        OnCommand(IDM_COPY_LINK, &CPageEggWindow::OnCopyLink),
    }};
};

class CPageApp : public CWinApp {
public:
    CPageApp() : CWinApp(nullptr, ProgramResources()) {}

    // A link's settings all count or none does: a refused one is told on the page, and the
    // window opens with the settings it would have had without the link.
    std::optional<int> ReadCommandLine() override {
        if (Arguments().empty()) {
            return std::nullopt;
        }
        EggSettingsRecord settings = EggSettings;
        const ErrorOr<void> read = ParseCommandLine(Arguments(), SettingsOptions(settings));
        if (read.is_error()) {
            PostToPage("{\"type\":\"notice\",\"text\":" +
                       JsonString("The link's settings are refused: " + read.error().message()) +
                       "}");
            return std::nullopt;
        }
        EggSettings = settings;
        drawAtStart_ = true;
        return std::nullopt;
    }

    BOOL InitInstance() override {
        // A window that could not be created ends start-up here, as on the desktop.
        auto *window = new CPageEggWindow;
        if (window->GetSafeHwnd() == nullptr) {
            delete window;
            return FALSE;
        }
        m_pMainWnd = window;
        window->ShowWindow(m_nCmdShow);
        window->UpdateWindow();
        PostToPage("{\"type\":\"ready\"}");
        // A link is for its picture.
        if (drawAtStart_) {
            window->OnDrawEgg();
        }
        return TRUE;
    }

private:
    bool drawAtStart_ = false;
};

CPageApp theApp;

}  // namespace
