// The egg on a web page: the desktop's main window, with its three commands and dialogs and
// the picture's commands, and what a page does besides: a DRAW that the page can stop and
// whose settings the page's address follows, and Copy Link. The link's settings come in as
// the command line and are read by egg-render's own value rules.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/renderer.h"
#include "core/settings.h"
#include "core/tee_surface.h"
#include "platform/app.h"
#include "platform/client_commands.h"
#include "platform/web/page_port.h"
#include "res/picture_commands.h"
#include "res/program_resources.h"
#include "res/resource_ids.h"
#include "shell/draw_progress.h"
#include "shell/egg_window.h"
#include "shell/render_command.h"
#include "shell/window_surface.h"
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

// What the page says of a picture whose draw the user stopped.
constexpr const char *kStoppedText = "The draw was stopped: the picture is unfinished.";

// The longest part of a refused value that a message quotes.
constexpr size_t kQuotedLength = 40;

// The five settings as a link names them, and what each takes, in the page's words.
struct LinkSetting {
    std::string_view name;
    std::string_view takes;
};
constexpr std::array<LinkSetting, 5> kLinkSettings{{
    {"resolution", "a whole number from -2147483648 to 2147483647, such as 720"},
    {"radius", "a number, such as 23 or 1.5e2"},
    {"alpha", "a number, such as 2.718281828"},
    {"modulus", "a whole number from -2147483648 to 2147483647, such as 2"},
    {"equation", "sine or squares"},
}};

std::string Quoted(const std::string &value) {
    if (value.size() <= kQuotedLength) {
        return "\"" + value + "\"";
    }
    return "\"" + value.substr(0, kQuotedLength) + "\u2026\"";
}

// Tells the page how far a draw's grid has come, as the share of its cells decided (see
// DecidedPercentText), at most every kProgressInterval: a surface beside the window's in a
// tee, which counts the grid's cells as the full walk plays them on every thread (in 64 bits: a
// large grid has more than 32 bits count), or as the fast draw says it has decided them, and
// reports from the drawing thread only, where the page can be reached.
class GridProgressReport final : public DrawingSurface {
public:
    void SetCaption(const char *) override {}
    ClientSize GetClientSize() override { return {}; }
    void EraseClientArea() override {}
    void SetWindowOrigin(int32_t, int32_t) override {}
    void SelectWhitePen() override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void SetPixel(int32_t, int32_t, COLORREF) override {}
    void SetPixels(const PixelRun &run) override {
        played_.fetch_add(run.Calls(), std::memory_order_relaxed);
    }
    bool TakesPixelsInAnyOrder() const override { return true; }
    // It keeps no pixel: beside the window, the fast draw may play each hit pixel once, and
    // tells the cells it has decided.
    bool KeepsOnlyClientPixels() const override { return true; }

    void GridCellsDone(uint64_t cells) override { decided_ = cells; }
    void BeginGrid(uint64_t cells) override {
        cells_ = cells;
        Report();
    }
    void GridProgress() override {
        const auto now = std::chrono::steady_clock::now();
        if (cells_ == 0 || now - lastReport_ < kProgressInterval) {
            return;
        }
        lastReport_ = now;
        Report();
    }

private:
    static constexpr std::chrono::milliseconds kProgressInterval{250};

    void Report() {
        // The fast draw plays each hit pixel once, far fewer than the cells it decides; the
        // walk decides each cell as it plays it.
        const uint64_t done = std::max(decided_, played_.load(std::memory_order_relaxed));
        std::string text = DecidedPercentText(std::min(done, cells_), cells_);
        // "100" is for the end, which the page shows by the draw's end instead.
        if (text != reported_ && text != "100") {
            PostToPage(PageMessage("progress").Text("percent", text));
            reported_ = std::move(text);
        }
    }

    std::atomic<uint64_t> played_{0};
    uint64_t decided_ = 0;  // on the drawing thread, as the fast draw tells it
    uint64_t cells_ = 0;
    std::string reported_;
    std::chrono::steady_clock::time_point lastReport_{};
};

// The desktop's main window on the page, with what a page does otherwise: a DRAW that the
// page's Stop ends early, telling the page its settings so that the address follows them, and
// Copy Link, the link of a page that draws the picture shown.
class CPageEggWindow : public CEggWindow {
public:
    CPageEggWindow() { SetClientCommands(*this, PictureKeys(), PagePictureMenu()); }

    const CommandMap *GetMessageMap() const override {
        static const CommandMap map{CEggWindow::GetMessageMap(), messageEntries};
        return &map;
    }

    // The desktop's draw, except that its early end (the page's Stop) leaves the window open,
    // and that the page is told of it: its settings, how far it has come, its end.
    void OnDrawEgg() {
        PostToPage(PageMessage("drawing").Text("query", LinkQuery(EggSettings)));
        WindowSurface surface(*this);
        TeeSurface tee;
        GridProgressReport progress;
        tee.Add(&surface);
        tee.Add(&progress);
        const bool whole = DrawShownPicture(tee, surface);
        if (!whole) {
            // The busy caption would go on saying a draw runs: the caption, and so the page's
            // title, say what the picture is instead, as the notice does.
            SetWindowText(kStoppedText);
            PostToPage(PageMessage("notice").Text("text", kStoppedText));
        }
        PostToPage(PageMessage("drawEnd").Bool("stopped", !whole));
    }

    void OnCopyLink() {
        // The picture on the screen, whatever the settings have become since; with none there,
        // the settings and size the next DRAW takes.
        const PictureSettings shown = ShownPicture();
        PostToPage(PageMessage("link")
                       .Text("query", LinkQuery(shown.settings))
                       .Int("width", shown.size.width)
                       .Int("height", shown.size.height));
    }

private:
    static constexpr std::array<CommandMapEntry, 2> messageEntries{{
        OnCommand(IDM_DRAW, &CPageEggWindow::OnDrawEgg),
        OnCommand(IDM_COPY_LINK, &CPageEggWindow::OnCopyLink),
    }};
};

class CPageApp : public CWinApp {
public:
    CPageApp() : CWinApp(ProgramResources()) {}

    // A link's settings all count or none does: a refused one is told on the page, and the
    // window opens with the settings it would have had without the link. Only the five
    // settings count; anything else a link picked up on its way is no concern of the egg's.
    std::optional<int> ReadCommandLine() override {
        if (Arguments().empty()) {
            return std::nullopt;
        }
        EggSettingsRecord settings = EggSettings;
        const std::vector<CommandOption> options = SettingsOptions(settings);
        for (const std::string &word : Arguments()) {
            const size_t equals = word.find('=');
            const std::string name =
                word.substr(2, equals == std::string::npos ? equals : equals - 2);
            const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
            const LinkSetting *setting = nullptr;
            for (const LinkSetting &known : kLinkSettings) {
                setting = known.name == name ? &known : setting;
            }
            const CommandOption *option = nullptr;
            for (const CommandOption &known : options) {
                option = "--" + name == known.name ? &known : option;
            }
            if (setting == nullptr || option == nullptr) {
                continue;
            }
            if (!option->read(value)) {
                PostToPage(PageMessage("notice").Text(
                    "text", "The link's " + name + " " + Quoted(value) + " is refused: the " +
                                name + " is " + std::string(setting->takes) +
                                ". The link's picture is not drawn."));
                return std::nullopt;
            }
        }
        EggSettings = settings;
        drawAtStart_ = true;
        return std::nullopt;
    }

    BOOL InitInstance() override {
        auto *window = new CPageEggWindow;
        if (!StartMainWindow(*this, window)) {
            return FALSE;
        }
        PostToPage(PageMessage("ready"));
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
