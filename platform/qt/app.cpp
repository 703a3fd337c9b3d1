#include "platform/app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/backend.h"
#include "platform/exceptions.h"
#include "platform/qt/platform_plugins.h"

#if defined(__SANITIZE_ADDRESS__)
// In a build with AddressSanitizer, the leak checker passes over memory that system libraries
// keep for the life of the process and never free: the D-Bus connection of Qt's xcb platform.
// A leak whose allocation passes through none of them is still reported.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

namespace {

QApplication *application = nullptr;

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

int CWinApp::Run() {
    const QMetaObject::Connection idle = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        [this] { CallFromEventLoop([this] { OnIdle(0); }); });
    quitCode_ = QCoreApplication::exec();
    QObject::disconnect(idle);
    return ExitInstance();
}

// Qt's widgets have no classes of the system's: the layer's own registry is the whole of it.
bool backend::RegisterSystemClass(const char *, const WindowClass &) {
    return true;
}

void backend::ConnectWindowSystem(const char *modulePath) {
    if (QCoreApplication::instance() == nullptr) {
        StartQt(modulePath);
    }
}

void AfxWinTerm() {
    if (application == nullptr) {
        return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete application;
    application = nullptr;
}

void PostQuitMessage(int exitCode) {
    if (QCoreApplication *core = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            core, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    }
}
