/*
 * Lets the window tests look at a frame from outside: its client area, its pixels and its paint
 * events. Both pictures and screen grabs become plain pixel lists that compare directly, and a
 * resize returns only when the client area shows the new size or the wait ends.
 */
#include "tests/platform/qt/qt_test_support.h"
#include "platform/qt/widget_handle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

QtClientArea *ClientOf(const CWnd &window) {
    return static_cast<QtClientArea *>(window.GetClientArea());
}

std::vector<Pixel> PixelsOf(const QImage &image) {
    std::vector<Pixel> pixels;
    for (int y = 0; y < image.height(); ++y) {
        // Goes row by row because a QImage scan line may be padded beyond its pixels.
        const auto *row = reinterpret_cast<const Pixel *>(image.constScanLine(y));
        pixels.insert(pixels.end(), row, row + image.width());
    }
    return pixels;
}

std::vector<Pixel> PixelsOf(const RasterImage &image) {
    return image.pixels();
}

bool ResizeClient(CWnd &window, QSize size) {
    auto *frame = static_cast<QMainWindow *>(QtWidget(window));
    const QtClientArea *client = ClientOf(window);
    // The client area spans the frame's width below the menu bar, whose height depends on
    // that width where the bar wraps.
    const QWidget *bar = frame->menuWidget();
    const int barHeight = bar == nullptr             ? 0
                          : bar->hasHeightForWidth() ? bar->heightForWidth(size.width())
                                                     : bar->sizeHint().height();
    frame->resize(size.width(), size.height() + barHeight);
    return ProcessEventsUntil([&] { return client->shownSize() == size; });
}

PaintWatcher::PaintWatcher(QWidget *widget, std::function<void()> onPaint)
    : onPaint_(std::move(onPaint)) {
    widget->installEventFilter(this);
}

bool PaintWatcher::eventFilter(QObject *, QEvent *event) {
    if (event->type() == QEvent::Paint) {
        onPaint_();
    }
    // Paint events are only observed; returning false lets the widget still handle them.
    return false;
}
