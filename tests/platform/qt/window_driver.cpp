// The user's input on Qt's offscreen platform: the menu bar's actions triggered, keys through
// QTest to the frame, close requests as the window system's close event, and the screen read
// from the frame's backing store.
#include "tests/platform/window_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/key_text.h"
#include "platform/qt/client_area.h"
#include "platform/qt/widget_handle.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// Null when the frame has no widget yet or its widget is not a QMainWindow, so callers test the
// result before they use it.
QMainWindow *FrameOf(const CWnd &frame) {
    return qobject_cast<QMainWindow *>(QtWidget(frame));
}

RasterImage RasterOf(const QImage &image) {
    // RGB32 stores each pixel as 0xFFRRGGBB in 32 bits, the layout of Pixel. Without the
    // conversion the row copy below would misread images of another format or depth.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    RasterImage raster(rgb.width(), rgb.height());
    const PixelBuffer pixels = raster.buffer();
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *row = reinterpret_cast<const Pixel *>(rgb.constScanLine(y));
        std::copy_n(row, rgb.width(), &pixels.at(0, y));
    }
    return raster;
}

// The client area as the window system shows it (its backing store), not the picture.
QImage ScreenImageOf(const CWnd &window) {
    const QtClientArea *client = ClientOf(window);
    const QWidget *frame = QtWidget(window);
    // The grab counts from the frame's top left corner, so the client area's origin is mapped into
    // the frame first; otherwise a menu bar above it would end up in the picture.
    const QRect area(client->mapTo(frame, QPoint(0, 0)), client->size());
    return frame->screen()
        ->grabWindow(frame->winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// done runs at least twice, even when it holds from the start, so it must bear repeated calls. A
// condition that already holds processes no events, and the last call catches a change made by the
// final batch of events.
bool ProcessEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeout.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

void ShowAndExpose(CWnd &window) {
    QWidget *widget = QtWidget(window);
    widget->show();
    // show() only asks for the window: the native handle may not exist yet, and the exposure comes
    // as an event, hence the loop and the null test.
    ProcessEventsUntil([widget] {
        return widget->windowHandle() != nullptr && widget->windowHandle()->isExposed();
    });
}

namespace {

std::vector<MenuItemSeen> ItemsOf(const QList<QAction *> &actions) {
    std::vector<MenuItemSeen> items;
    for (const QAction *action : actions) {
        if (action->isSeparator()) {
            continue;
        }
        // The shortcut goes through its portable text, such as "Ctrl+C", because the native text
        // varies with platform and language. An action without a shortcut gets nullopt and is
        // never parsed.
        items.push_back(
            {.text = action->text().toStdString(),
             .keys =
                 action->shortcut().isEmpty()
                     ? std::nullopt
                     : ReadKeyText(
                           action->shortcut().toString(QKeySequence::PortableText).toStdString()),
             .opensPopUp = action->menu() != nullptr,
             .enabled = action->isEnabled(),
             .checkable = action->isCheckable()});
    }
    return items;
}

}  // namespace

std::vector<MenuItemSeen> MenuItems(const CWnd &frame) {
    QMainWindow *window = FrameOf(frame);
    // menuWidget() is asked first because menuBar() creates an empty menu bar when the window has
    // none, and a mere look must not change the frame.
    return window != nullptr && window->menuWidget() ? ItemsOf(window->menuBar()->actions())
                                                     : std::vector<MenuItemSeen>{};
}

std::vector<MenuItemSeen> ContextMenuItems(const CWnd &frame) {
    const QtClientArea *client = ClientOf(frame);
    // Qt shows a widget's actions as its context menu only under this policy; under another one
    // the actions may exist, but the user gets no such menu.
    return client != nullptr && client->contextMenuPolicy() == Qt::ActionsContextMenu
               ? ItemsOf(client->actions())
               : std::vector<MenuItemSeen>{};
}

std::string ShownTitle(const CWnd &frame) {
    const QWidget *widget = QtWidget(frame);
    return widget != nullptr ? widget->windowTitle().toStdString() : std::string();
}

bool IsShownOnScreen(const CWnd &frame) {
    const QWidget *widget = QtWidget(frame);
    return widget != nullptr && widget->isVisible();
}

void ChooseMenuItem(CWnd &frame, size_t index) {
    QMainWindow *window = FrameOf(frame);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(window, nullptr);
    const QList<QAction *> actions = window->menuBar()->actions();
    ASSERT_LT(index, size_t(actions.size())) << "no menu item " << index;
    actions[qsizetype(index)]->trigger();
}

void PressKeys(CWnd &frame, const std::string &keys) {
    const std::optional<KeyChord> chord = ReadKeyText(keys);
    ASSERT_TRUE(chord.has_value()) << "no key " << keys;
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ControlModifier, chord->ctrl);
    modifiers.setFlag(Qt::ShiftModifier, chord->shift);
    modifiers.setFlag(Qt::AltModifier, chord->alt);
    // Function keys are counted from F1, so function 5 gives Key_F1 + 4, which is Key_F5. Qt
    // numbers letter keys by their upper-case ASCII codes: 'C' (0x43) is Key_C.
    const auto key = chord->function != 0 ? Qt::Key(Qt::Key_F1 + chord->function - 1)
                                          : Qt::Key(chord->character);
    QTest::keyClick(QtWidget(frame), key, modifiers);
}

void ChooseContextMenuItem(CWnd &frame, int id) {
    auto *client = static_cast<QtClientArea *>(frame.GetClientArea());
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->contextMenuPolicy(), Qt::ActionsContextMenu) << "no context menu";
    // Each action keeps the command it sends as its data.
    for (QAction *action : client->actions()) {
        if (action->data().toInt() == id) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no context menu item for command " << id;
}

void RequestClose(CWnd &frame) {
    // The event queue takes ownership, so the event must come from new. It is delivered only once
    // the event loop runs: the call returns before the frame has seen the request.
    QCoreApplication::postEvent(QtWidget(frame), new QCloseEvent);
}

bool ResizeClient(CWnd &frame, SIZE size) {
    return ResizeClient(frame, QSize(size.cx, size.cy));
}

RasterImage ScreenOfClient(const CWnd &frame) {
    // Takes the pixels as they stand and processes no events, so a repaint still queued does not
    // show.
    return RasterOf(ScreenImageOf(frame));
}

void ClearClipboard() {
    QApplication::clipboard()->clear();
}

std::optional<std::string> ClipboardText() {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // No text on the clipboard gives nullopt, which keeps it apart from a text of length zero.
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text().toStdString();
}

std::optional<RasterImage> ClipboardPicture() {
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) {
        return std::nullopt;
    }
    return RasterOf(image);
}

const SystemRules kSystemRules{};

// Polls from the event loop of whichever modal window runs, as a user looks at the screen.
struct ModalScript::Play : QObject {
    std::vector<ModalStep> steps;
    size_t next = 0;
    // Becomes null when the window is destroyed, so a later dialog allocated at the same address
    // is not mistaken for the one already answered.
    QPointer<QWidget> last;
    QTimer timer;

    void Poll() {
        QWidget *modal = QApplication::activeModalWidget();
        // A modal window gets one answer: later ticks find it still closing and leave it alone.
        // One not yet visible waits for a later tick.
        if (modal == nullptr || modal == last || !modal->isVisible()) {
            return;
        }
        last = modal;
        ModalWindowSeen seen{.title = modal->windowTitle().toStdString()};
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QLineEdit *name =
            dialog != nullptr ? dialog->findChild<QLineEdit *>("fileNameEdit") : nullptr;
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (dialog != nullptr) {
            seen.kind = ModalWindowSeen::Kind::kFileDialog;
            seen.text = name != nullptr ? name->text().toStdString() : "";
            seen.directory = dialog->directory().absolutePath().toStdString();
            seen.filter = dialog->selectedNameFilter().toStdString();
            seen.asksToSave = dialog->acceptMode() == QFileDialog::AcceptSave;
            // focusWidget() is the focus within the dialog itself, which holds even if the dialog
            // is not the active window.
            seen.textFocused = name != nullptr && dialog->focusWidget() == name;
        } else if (box != nullptr) {
            seen.kind = ModalWindowSeen::Kind::kMessageBox;
            seen.text = box->text().toStdString();
        }
        // A window beyond the script's end is refused, so that it cannot block the test, and next
        // stays put: with one step and two windows, the second is cancelled and played() remains
        // 1.
        ModalAnswer answer{.accept = false};
        if (next < steps.size()) {
            answer = steps[next++](seen);
        }
        // Clicking a button makes the box's exec() return that button. A refusal needs a Cancel
        // button; a box with only OK gets OK whatever the answer.
        if (box != nullptr) {
            QAbstractButton *cancel = box->button(QMessageBox::Cancel);
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            if (!answer.accept && cancel != nullptr) {
                cancel->click();
            } else if (ok != nullptr) {
                ok->click();
            } else {
                box->accept();
            }
        } else if (dialog != nullptr && answer.accept) {
            // An empty name in the answer keeps the one the dialog proposes.
            if (name != nullptr && !answer.name.empty()) {
                name->setText(QString::fromStdString(answer.name));
            }
            // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so
            // the file dialog's own checks still run.
            static_cast<QDialog *>(dialog)->accept();  // as its Save button does
        } else if (auto *other = qobject_cast<QDialog *>(modal)) {
            other->reject();
        } else {
            modal->close();
        }
    }
};

ModalScript::ModalScript(std::vector<ModalStep> steps) : play_(std::make_unique<Play>()) {
    play_->steps = std::move(steps);
    play_->timer.setInterval(5);
    // Play is both the context and the captured pointer, so the connection ends with it and does
    // not depend on the ModalScript's address.
    QObject::connect(&play_->timer, &QTimer::timeout, play_.get(),
                     [play = play_.get()] { play->Poll(); });
    play_->timer.start();
}

// Defined here because unique_ptr needs Play's full type to delete it. The timer goes with Play,
// so no window is answered after the script's end.
ModalScript::~ModalScript() = default;

size_t ModalScript::played() const {
    return play_->next;
}

struct PresentWatcher::Watch {
    std::unique_ptr<PaintWatcher> watcher;
};

PresentWatcher::PresentWatcher(CWnd &frame, std::function<void()> onPresent)
    : watch_(std::make_unique<Watch>()) {
    // The callback runs ahead of the paint, so the screen still holds the previous pixels at that
    // moment.
    watch_->watcher = std::make_unique<PaintWatcher>(ClientOf(frame), std::move(onPresent));
}

// Deleting the watcher also removes it from the client area's event filters.
PresentWatcher::~PresentWatcher() = default;
