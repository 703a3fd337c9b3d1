#include "platform/frame_widget.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "platform/exceptions.h"
#include "platform/gdi.h"
#include "platform/wnd.h"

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

ClientArea::ClientArea(const WindowClass &windowClass, QSize defaultSize, QWidget *parent)
    : QWidget(parent),
      classStyle_(windowClass.style),
      background_(windowClass.background),
      defaultSize_(defaultSize) {
    // Every pixel comes from the picture, so Qt need not fill anything behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    for (const CursorShape &entry : cursorShapes) {
        if (windowClass.cursor != nullptr && windowClass.cursor->id == entry.id) {
            setCursor(entry.shape);
        }
    }
    MakeImage(QSize(0, 0), nullptr);
}

void ClientArea::MakeImage(QSize size, const QImage *keep) {
    QImage fresh(size, QImage::Format_RGB32);
    const Pixel fill = PixelFromColour(background_ != nullptr ? background_->colour : COLOUR_BLACK);
    fresh.fill(fill);
    if (keep != nullptr && !keep->isNull()) {
        QPainter painter(&fresh);
        painter.drawImage(0, 0, *keep);
    }
    if (openContexts_ > 0) {
        retired_.push_back(image_);
    }
    image_ = std::move(fresh);
    // The only writable access to the pixels: the image is never shared, so it never detaches.
    pixels_ = {reinterpret_cast<Pixel *>(image_.bits()), int32_t(image_.width()),
               int32_t(image_.height()), ptrdiff_t(image_.bytesPerLine() / int(sizeof(Pixel)))};
    toErase_ = QRegion();
    invalid_ = QRegion();
}

void ClientArea::ContextClosed() {
    if (--openContexts_ == 0) {
        retired_.clear();
    }
}

void ClientArea::Erase(const QRegion &region) {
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

void ClientArea::Invalidate(const QRect &rect, bool erase) {
    const QRect clipped = rect & QRect(QPoint(0, 0), image_.size());
    if (clipped.isEmpty()) {
        return;
    }
    invalid_ += clipped;
    if (erase) {
        toErase_ += clipped;
    }
    update(clipped);
}

void ClientArea::PaintPendingNow() {
    // The picture is brought up to date even while the window cannot be painted, so that
    // what is drawn next is not erased later.
    Erase(toErase_);
    if (!invalid_.isEmpty() && isVisible()) {
        repaint(invalid_);
    }
    invalid_ = QRegion();
}

void ClientArea::Present(const QRect &rect) {
    if (!rect.isEmpty() && isVisible()) {
        repaint(rect);
    }
}

void ClientArea::paintEvent(QPaintEvent *event) {
    const QRegion &region = event->region();
    Erase(region);
    invalid_ -= region;
    QPainter painter(this);
    for (const QRect &rect : region) {
        painter.drawImage(rect, image_, rect);
    }
}

void ClientArea::resizeEvent(QResizeEvent *event) {
    const QSize old = image_.size();
    const QSize now = event->size();
    const bool widthChanged = old.width() != now.width();
    const bool heightChanged = old.height() != now.height();
    const bool redrawAll = ((classStyle_ & CS_HREDRAW) != 0 && widthChanged) ||
                           ((classStyle_ & CS_VREDRAW) != 0 && heightChanged);
    const QImage previous = image_;
    MakeImage(now, redrawAll ? nullptr : &previous);
}

FrameWidget::FrameWidget(const WindowClass &windowClass, QSize defaultClientSize, QWidget *parent)
    : QMainWindow(parent, Qt::Window),
      client_(new ClientArea(windowClass, defaultClientSize, this)) {
    setCentralWidget(client_);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void FrameWidget::SetMenu(std::span<const MenuItemTemplate> items) {
    QMenuBar *bar = menuBar();
    // The menu belongs in the window, whatever global menu the desktop may offer.
    bar->setNativeMenuBar(false);
    for (const MenuItemTemplate &item : items) {
        QAction *action = bar->addAction(QString::fromUtf8(item.text));
        const WORD id = item.id;
        // Posted, not sent: the command runs from the event loop once the menu bar is done
        // with the click, as a menu command does.
        connect(action, &QAction::triggered, this, [this, id] {
            if (CWnd *window = CWnd::FromHandlePermanent(this)) {
                window->PostMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
            }
        });
    }
}

void FrameWidget::closeEvent(QCloseEvent *event) {
    // The window object decides; by default it destroys the window.
    event->ignore();
    if (CWnd *window = CWnd::FromHandlePermanent(this)) {
        CallFromEventLoop([window] { window->SendMessage(WM_CLOSE); });
    }
}

void FrameWidget::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    // Coming back from the task bar repaints the whole client area with the background.
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) {
        client_->Invalidate(client_->rect(), true);
    }
}

ClientArea *ClientAreaOf(QWidget *widget) {
    auto *frame = dynamic_cast<FrameWidget *>(widget);
    return frame != nullptr ? frame->client() : nullptr;
}
