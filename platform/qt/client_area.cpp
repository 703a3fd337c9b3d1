#include "platform/qt/client_area.h"

#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "platform/gdi.h"

namespace {

struct CursorShape {
    WORD id;
    Qt::CursorShape shape;
};

constexpr CursorShape cursorShapes[] = {
    {IDC_ARROW, Qt::ArrowCursor},
};

PixelRect ToPixelRect(const QRect &rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

void FillRect(const PixelBuffer &pixels, const PixelRect &rect, Pixel value) {
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        std::fill(&pixels.at(rect.left, y), &pixels.at(rect.left, y) + (rect.right - rect.left),
                  value);
    }
}

}  // namespace

QtClientArea::QtClientArea(const WindowClass &windowClass, QSize defaultSize, QWidget *parent)
    : QWidget(parent),
      classStyle_(windowClass.style),
      background_(windowClass.background),
      defaultSize_(defaultSize) {
    // Every pixel comes from the picture, so Qt need not fill anything behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    for (const CursorShape &entry : cursorShapes) {
        if (windowClass.cursor != nullptr && windowClass.cursor->id == entry.id) {
            classCursor_ = entry.shape;
            setCursor(entry.shape);
        }
    }
    MakeImage(QSize(0, 0), nullptr);
}

void QtClientArea::MakeImage(QSize size, const QImage *keep) {
    QImage fresh(size, QImage::Format_RGB32);
    const Pixel fill = PixelFromColour(background_ != nullptr ? background_->colour : COLOUR_BLACK);
    fresh.fill(fill);
    if (keep != nullptr && !keep->isNull()) {
        QPainter painter(&fresh);
        painter.drawImage(0, 0, *keep);
    }
    openContexts_.Retire(image_);
    image_ = std::move(fresh);
    // The only writable access to the pixels: the image is never shared, so it never detaches.
    pixels_ = {reinterpret_cast<Pixel *>(image_.bits()), int32_t(image_.width()),
               int32_t(image_.height()), ptrdiff_t(image_.bytesPerLine() / int(sizeof(Pixel)))};
    toErase_ = QRegion();
    invalid_ = QRegion();
}

void QtClientArea::Erase(const QRegion &region) {
    const QRegion due = toErase_ & region;
    toErase_ -= region;
    if (background_ == nullptr) {
        return;
    }
    const Pixel fill = PixelFromColour(background_->colour);
    for (const QRect &rect : due) {
        FillRect(pixels_, ToPixelRect(rect), fill);
    }
}

void QtClientArea::Invalidate(const RECT *rect, bool erase) {
    const QRect area = rect != nullptr ? QRect(QPoint(rect->left, rect->top),
                                               QPoint(rect->right - 1, rect->bottom - 1))
                                       : this->rect();
    const QRect clipped = area & QRect(QPoint(0, 0), image_.size());
    if (clipped.isEmpty()) {
        return;
    }
    invalid_ += clipped;
    if (erase) {
        toErase_ += clipped;
    }
    update(clipped);
}

void QtClientArea::PaintPendingNow() {
    // The picture is brought up to date even while the window cannot be painted, so that
    // what is drawn next is not erased later.
    Erase(toErase_);
    if (!invalid_.isEmpty() && isVisible()) {
        repaint(invalid_);
    }
    invalid_ = QRegion();
}

void QtClientArea::ShowBusy(bool busy) {
    // The frame's cursor, which its menu bar takes, and the client area's own. Not the
    // application's override cursor: while one is set, a click that waited for the draw to
    // end is lost.
    if (busy) {
        window()->setCursor(Qt::WaitCursor);
        setCursor(Qt::WaitCursor);
        return;
    }
    window()->unsetCursor();
    if (classCursor_) {
        setCursor(*classCursor_);
    } else {
        unsetCursor();
    }
}

void QtClientArea::Present(const QRect &rect) {
    if (!rect.isEmpty() && isVisible()) {
        repaint(rect);
    }
}

void QtClientArea::paintEvent(QPaintEvent *event) {
    const QRegion &region = event->region();
    Erase(region);
    invalid_ -= region;
    QPainter painter(this);
    for (const QRect &rect : region) {
        painter.drawImage(rect, image_, rect);
    }
}

void QtClientArea::resizeEvent(QResizeEvent *) {
    FollowGeometry();
}

void QtClientArea::moveEvent(QMoveEvent *) {
    FollowGeometry();
}

QSize QtClientArea::MeasureShownSize() const {
    const QWidget *frame = parentWidget();
    // A main window's layout that has no room left for its central widget moves it out of the
    // window keeping its old size, rather than making it empty.
    if (frame != nullptr && !frame->rect().intersects(geometry())) {
        return {frame->width(), 0};
    }
    return size();
}

void QtClientArea::FollowGeometry() {
    const QSize old = shownSize_;
    const QSize now = MeasureShownSize();
    if (now == old) {
        return;
    }
    const bool widthChanged = old.width() != now.width();
    const bool heightChanged = old.height() != now.height();
    const bool redrawAll = ((classStyle_ & CS_HREDRAW) != 0 && widthChanged) ||
                           ((classStyle_ & CS_VREDRAW) != 0 && heightChanged);
    const QImage previous = image_;
    shownSize_ = now;
    MakeImage(now, redrawAll ? nullptr : &previous);
}
