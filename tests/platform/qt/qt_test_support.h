// Helpers of the in-process window tests on Qt, beside its window driver (window_driver.h):
// the client area's widget and image, resizing to a QSize, and watching its paints.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

#include "core/raster.h"
#include "platform/qt/client_area.h"
#include "platform/wnd.h"
#include "tests/platform/window_driver.h"

QtClientArea *ClientOf(const CWnd &window);

// The pixels of a Qt RGB32 image, or of a raster image, for comparisons.
std::vector<Pixel> PixelsOf(const QImage &image);
std::vector<Pixel> PixelsOf(const RasterImage &image);

// Resizes the frame so that its client area gets the given size, and waits for it; false when
// the client area does not get there.
bool ResizeClient(CWnd &window, QSize size);

// Calls a function at each paint of a widget, before the paint.
class PaintWatcher : public QObject {
public:
    PaintWatcher(QWidget *widget, std::function<void()> onPaint);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> onPaint_;
};
