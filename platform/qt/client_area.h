// The client area of a frame window: it owns the picture the user sees, an RGB32 image that
// drawing contexts write into and paint events copy to the screen, and it knows the drawing
// contexts open on it.
#pragma once

#if defined(_WIN32)
#include "platform/win32/client_area.h"
#elif defined(__EMSCRIPTEN__)
#include "platform/web/client_area.h"
#else

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <vector>

#include "core/raster.h"
#include "platform/open_context.h"
#include "platform/window_class.h"

class ClientArea : public QWidget {
public:
    ClientArea(const WindowClass &windowClass, QSize defaultSize, QWidget *parent);

    // The pixels of the picture. A resize makes a new picture; the old pixels stay valid
    // while a drawing context that took them is open, though they are no longer shown.
    const PixelBuffer &pixels() const { return pixels_; }
    const QImage &image() const { return image_; }
    // The size the client area shows at; the picture has it, unless it is empty (a picture
    // has no pixels when either side is 0).
    QSize shownSize() const { return shownSize_; }

    void ContextOpened(OpenContext *context);
    void ContextClosed(OpenContext *context);
    // Puts on the screen what every open drawing context has drawn so far.
    void FlushOpenContexts();

    void Invalidate(const QRect &rect, bool erase);
    // Erases what waits to be erased and paints what waits to be painted, before returning.
    void PaintPendingNow();
    // Puts freshly drawn pixels of the picture on the screen, before returning.
    void Present(const QRect &rect);
    void Present(const PixelRect &rect) {
        Present(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    }

    QSize sizeHint() const override { return defaultSize_; }
    // Gives the picture the size the client area shows at, keeping what fits where the class
    // does not ask for a redraw.
    void FollowGeometry();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    QSize MeasureShownSize() const;
    void MakeImage(QSize size, const QImage *keep);
    void Erase(const QRegion &region);

    UINT classStyle_;
    const GdiObject *background_;
    QSize defaultSize_;
    QSize shownSize_{0, 0};
    QImage image_;
    PixelBuffer pixels_;
    QRegion invalid_;
    QRegion toErase_;
    OpenContexts<QImage> openContexts_;
};

#endif
