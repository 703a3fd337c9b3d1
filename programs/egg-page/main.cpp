// The page's program entry point: waits for the page to tell its client size and its link,
// hands the link's settings to the layer's start-up as the command line ("--name=value"
// each), and tells the page the exit code.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"

int main(int argc, char **argv) {
    PageEvent start;
    do {
        start = WaitForPageEvent();
    } while (start.kind != PageEventKind::kStart);
    PageClient &client = ThePageClient();
    client.width = std::max(0, start.width);
    client.height = std::max(0, start.height);
    if (start.baseX > 0 && start.baseY > 0) {
        client.baseX = start.baseX;
        client.baseY = start.baseY;
    }

    std::vector<std::string> words{argc > 0 ? argv[0] : "egg"};
    // A command line's words end at a NUL, which a link may carry (%00): it goes on spelled as
    // the link spells it, which no setting's value takes, so that the value is refused whole.
    const auto spelled = [](const std::string &text) {
        std::string word;
        for (const char c : text) {
            word += c == '\0' ? std::string("%00") : std::string(1, c);
        }
        return word;
    };
    for (const auto &[name, value] : start.query) {
        words.push_back("--" + spelled(name) + "=" + spelled(value));
    }
    std::vector<char *> arguments;
    for (std::string &word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    const int exitCode = AfxWinMain(int(words.size()), arguments.data(), SW_SHOWDEFAULT);
    PostToPage(PageMessage("ended").Int("code", exitCode));
    return exitCode;
}
