// Start-up and the event loop on the page. The loop takes the page's events in order; the
// settings of the page's link come in as the program's command line, "--name=value" each.
#include "platform/app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/exceptions.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"
#include "platform/wnd.h"

namespace {

constinit CWinApp *currentApp = nullptr;
std::string programName = "egg";
bool quitPosted = false;
int quitCode = 0;

[[noreturn]] void EndOnUncaughtException() {
    std::string what = "unknown";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &error) {
            what = error.what();
        } catch (...) {
        }
    }
    AfxReportError("ended by an uncaught exception: " + what);
    PostToPage("{\"type\":\"ended\",\"code\":3}");
    std::_Exit(3);
}

}  // namespace

CWinApp::CWinApp(const char *appName) : appName_(appName != nullptr ? appName : "") {
    currentApp = this;
}

CWinApp::CWinApp(const char *appName, const ResourceTable &resources) : CWinApp(appName) {
    AfxSetResources(resources);
}

CWinApp::~CWinApp() {
    if (currentApp == this) {
        currentApp = nullptr;
    }
}

int CWinApp::Run() {
    PageClient &client = ThePageClient();
    while (!quitPosted) {
        // What was posted goes first, to a window that is still there.
        if (!client.posted.empty()) {
            const PageClient::Posted posted = client.posted.front();
            client.posted.pop_front();
            if (client.window != nullptr) {
                client.window->SendMessage(posted.message, posted.wParam, posted.lParam);
            }
            continue;
        }
        OnIdle(0);
        const PageEvent event = WaitForPageEvent();
        DispatchWindowEvent(event, client.modalLoops == 0);
    }
    quitCode_ = quitCode;
    return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG) {
    return FALSE;
}

CWinApp *AfxGetApp() {
    return currentApp;
}

BOOL AfxWinInit(const char *modulePath, const char *commandLine, int showCommand) {
    if (CWinApp *app = currentApp) {
        app->exeName_ = modulePath != nullptr ? modulePath : "";
        if (app->appName_.empty()) {
            app->appName_ = app->exeName_;
        }
        app->commandLine_ = commandLine != nullptr ? commandLine : "";
        app->m_nCmdShow = showCommand;
    }
    return TRUE;
}

void AfxWinTerm() {}

int AfxWinMain(const char *modulePath, const char *commandLine, int showCommand) {
    std::set_terminate(EndOnUncaughtException);
    int exitCode = -1;
    CWinApp *app = AfxGetApp();
    if (app == nullptr) {
        AfxReportError("cannot start: the program has no application object");
    } else if (AfxWinInit(modulePath, commandLine, showCommand) && app->InitApplication() &&
               app->InitInstance()) {
        exitCode = app->Run();
    }
    AfxWinTerm();
    PostToPage("{\"type\":\"ended\",\"code\":" + std::to_string(exitCode) + "}");
    return exitCode;
}

int AfxWinMain(int argc, char **argv, int showCommand) {
    // Nothing starts before the page has told its client size and its link.
    PageEvent start;
    do {
        start = WaitForPageEvent();
    } while (start.kind != PageEventKind::kStart);
    PageClient &client = ThePageClient();
    client.picture = RasterImage(std::max(0, start.width), std::max(0, start.height));
    if (start.baseX > 0 && start.baseY > 0) {
        client.baseX = start.baseX;
        client.baseY = start.baseY;
    }

    std::vector<std::string> arguments;
    std::string commandLine;
    for (const auto &[name, value] : start.query) {
        arguments.push_back("--" + name + "=" + value);
        commandLine += (commandLine.empty() ? "" : " ") + arguments.back();
    }
    if (CWinApp *app = AfxGetApp()) {
        app->arguments_ = std::move(arguments);
        if (const std::optional<int> exitCode = app->ReadCommandLine()) {
            std::fflush(stdout);
            PostToPage("{\"type\":\"ended\",\"code\":" + std::to_string(*exitCode) + "}");
            return *exitCode;
        }
    }
    return AfxWinMain(argc > 0 ? argv[0] : programName.c_str(), commandLine.c_str(), showCommand);
}

void PostQuitMessage(int exitCode) {
    quitPosted = true;
    quitCode = exitCode;
}

void AfxReportError(const std::string &text) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), text.c_str());
}
