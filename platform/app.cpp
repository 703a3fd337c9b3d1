#include "platform/app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "platform/exceptions.h"
#include "platform/platform_plugins.h"

#if defined(__SANITIZE_ADDRESS__)
// In a build with AddressSanitizer, the leak checker passes over memory that system libraries
// keep for the life of the process and never free: the D-Bus connection of Qt's xcb platform.
// A leak whose allocation passes through none of them is still reported.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

namespace {

constinit CWinApp *currentApp = nullptr;
QApplication *application = nullptr;
std::string programName = "program";

std::string BaseName(const char *path) {
    const std::string text = path != nullptr ? path : "";
    const size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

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
    std::_Exit(3);
}

// A high-density screen scales the window by a whole factor, as Wayland compositors do, so
// that every pixel of a picture is a square block of the screen's; a user's own rounding
// policy stays.
void ScaleByWholeFactors() {
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR_ROUNDING_POLICY")) {
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::Round);
    }
}

// The Debian package that holds a Qt platform plugin Qt reports it could not find.
std::string PackageHint(const QString &reason) {
    static const QRegularExpression missing(
        QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
    const QRegularExpressionMatch match = missing.match(reason);
    if (!match.hasMatch()) {
        return "";
    }
    const std::string package = PlatformPluginPackage(match.captured(1).toStdString());
    return package.empty() ? "" : "; install the package " + package;
}

// While Qt connects to the window system, its platform messages are held back: on success
// they are passed on, and when no platform can start (Qt's fatal message, after which it would
// abort) they become the reason on one line, and start-up fails.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

QtMessageHandler passOn = nullptr;
std::vector<HeldMessage> heldMessages;

void HoldPlatformMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    const std::string category = context.category != nullptr ? context.category : "";
    if (type == QtFatalMsg) {
        const QString reason = heldMessages.empty() ? text : heldMessages.front().text;
        AfxReportError("cannot start: no usable display (" + reason.trimmed().toStdString() +
                       PackageHint(reason) + ")");
        std::fflush(stderr);
        std::_Exit(255);
    }
    if (category.starts_with("qt.qpa")) {
        heldMessages.push_back({type, category, text});
    } else {
        passOn(type, context, text);
    }
}

void StartQt(const char *modulePath) {
    static std::string argument;
    static char *arguments[2];
    static int count = 1;
    argument = modulePath != nullptr ? modulePath : "";
    arguments[0] = argument.data();

    ScaleByWholeFactors();
    passOn = qInstallMessageHandler(HoldPlatformMessage);
    // Only the program's name goes to Qt: the program takes nothing from its command line.
    application = new QApplication(count, arguments);
    qInstallMessageHandler(passOn);
    for (const HeldMessage &held : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
        passOn(held.type, context, held.text);
    }
    heldMessages.clear();
    // Only the main window's end quits, by its quit message.
    QGuiApplication::setQuitOnLastWindowClosed(false);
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
    const QMetaObject::Connection idle = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        [this] { CallFromEventLoop([this] { OnIdle(0); }); });
    quitCode_ = QCoreApplication::exec();
    QObject::disconnect(idle);
    return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG) {
    return FALSE;
}

CWinApp *AfxGetApp() {
    return currentApp;
}

BOOL AfxWinInit(const char *modulePath, const char *commandLine, int showCommand) {
    programName = BaseName(modulePath);
    if (CWinApp *app = currentApp) {
        app->exeName_ = programName;
        if (app->appName_.empty()) {
            app->appName_ = programName;
        }
        app->commandLine_ = commandLine != nullptr ? commandLine : "";
        app->m_nCmdShow = showCommand;
    }
    if (QCoreApplication::instance() == nullptr) {
        StartQt(modulePath);
    }
    return TRUE;
}

void AfxWinTerm() {
    if (application == nullptr) {
        return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete application;
    application = nullptr;
}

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
    return exitCode;
}

int AfxWinMain(int argc, char **argv, int showCommand) {
    std::string commandLine;
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    for (size_t i = 0; i < arguments.size(); ++i) {
        commandLine += (i > 0 ? " " : "") + arguments[i];
    }
    if (CWinApp *app = AfxGetApp()) {
        app->arguments_ = std::move(arguments);
        if (const std::optional<int> exitCode = app->ReadCommandLine()) {
            std::fflush(stdout);
            return *exitCode;
        }
    }
    return AfxWinMain(argc > 0 ? argv[0] : "", commandLine.c_str(), showCommand);
}

void PostQuitMessage(int exitCode) {
    if (QCoreApplication *core = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            core, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    }
}

void AfxReportError(const std::string &text) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), text.c_str());
}
