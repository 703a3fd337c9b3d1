// The egg on a web page: the application and its one window, with the desktop's three
// commands and dialogs, and the picture's Save, Copy and Copy Link. The link's settings come
// in as the command line and are read by egg-render's own option rules.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/error_or.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "dialogs/equation_dialog.h"
#include "dialogs/parameters_dialog.h"
#include "formats/png_file.h"
#include "platform/app.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"
#include "platform/wnd.h"
#include "programs/egg-page/page_surface.h"
#include "res/picture_commands.h"
#include "res/resource.h"
#include "res/resources.h"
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

// Closes a file at the end of a scope.
struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// The picture as egg-render writes it, by the same PNG writer, through a file in memory.
ErrorOr<std::vector<uint8_t>> PictureAsPng() {
    const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    if (file == nullptr) {
        return Error("no room for the picture");
    }
    TRY(WritePng(ThePageClient().picture, fileno(file.get())));
    std::rewind(file.get());
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
        bytes.insert(bytes.end(), block, block + got);
    }
    if (std::ferror(file.get())) {
        return Error("the picture could not be read back");
    }
    return bytes;
}

std::string MenuItemsJson(std::span<const MenuItemTemplate> items) {
    std::string json;
    for (const MenuItemTemplate &item : items) {
        json += std::string(json.empty() ? "" : ",") + "{\"id\":" + std::to_string(item.id) +
                ",\"text\":" + JsonString(item.text) + "}";
    }
    return json;
}

// The menu bar from the program's menu, and the picture's commands with their keys.
void PostCommands() {
    const MenuTemplate *menu = FindMenuTemplate(ProgramMenus(), "MainMenu");
    std::string keys;
    for (const AcceleratorTemplate &key : PictureKeys()) {
        keys += std::string(keys.empty() ? "" : ",") + "{\"keys\":" + JsonString(key.keys) +
                ",\"id\":" + std::to_string(key.id) + "}";
    }
    const std::string picture = MenuItemsJson(PagePictureMenu());
    PostToPage("{\"type\":\"menu\",\"items\":[" +
               (menu != nullptr ? MenuItemsJson(MenuItemsOf(*menu)) : std::string()) +
               "],\"picture\":[" + picture + "],\"keys\":[" + keys + "]}");
}

class CPageWindow : public CWnd {
public:
    CPageWindow() { AttachToPage(*this); }
    ~CPageWindow() override = default;

    const CommandMap *GetMessageMap() const override { return &messageMap; }

    void OnDrawEgg() {
        PageSurface surface(*this);
        DrawEgg(surface, EggSettings);
    }
    void OnParameters() {
        CParametersDialog dialog(IDD_PARAMETERS, this);
        dialog.DoModal();
    }
    void OnEquation() {
        CEquationDialog dialog(IDD_EQUATION, this);
        dialog.DoModal();
    }
    void OnSavePicture() { SendPicture("download"); }
    void OnCopyPicture() { SendPicture("clipboardImage"); }
    void OnCopyRenderCommand() {
        RECT client{};
        GetClientRect(&client);
        PostToPage("{\"type\":\"clipboardText\",\"text\":" +
                   JsonString(EggRenderCommand(EggSettings, {client.right, client.bottom})) + "}");
    }
    void OnCopyLink() {
        PostToPage("{\"type\":\"link\",\"query\":" + JsonString(LinkQuery(EggSettings)) + "}");
    }

protected:
    void PostNcDestroy() override { delete this; }

private:
    void SendPicture(const char *type) {
        const ErrorOr<std::vector<uint8_t>> png = PictureAsPng();
        if (png.is_error()) {
            const std::string text = "The picture could not be written: " + png.error().message();
            MessageBoxA(this, text.c_str(), "Save Picture", MB_OK | MB_ICONHAND);
            return;
        }
        PostToPage(std::string("{\"type\":\"") + type + "\",\"name\":\"egg.png\"}", png.value());
    }

    static const CommandMapEntry messageEntries[];
    static const CommandMap messageMap;
};

const CommandMapEntry CPageWindow::messageEntries[] = {
    OnCommand(IDM_DRAW, &CPageWindow::OnDrawEgg),
    OnCommand(IDM_PARAMETERS, &CPageWindow::OnParameters),
    OnCommand(IDM_EQUATION, &CPageWindow::OnEquation),
    OnCommand(IDM_SAVE_PICTURE, &CPageWindow::OnSavePicture),
    OnCommand(IDM_COPY_PICTURE, &CPageWindow::OnCopyPicture),
    OnCommand(IDM_COPY_COMMAND, &CPageWindow::OnCopyRenderCommand),
    OnCommand(IDM_COPY_LINK, &CPageWindow::OnCopyLink),
};
const CommandMap CPageWindow::messageMap{nullptr, messageEntries};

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
        auto *window = new CPageWindow;
        m_pMainWnd = window;
        PostCommands();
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
