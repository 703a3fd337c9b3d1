// The client area of a frame window on Qt: a widget that owns the picture the user sees, an
// RGB32 image that drawing contexts write into and paint events copy to the screen.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <optional>

#include "platform/client_area.h"
#include "platform/window_class.h"

class QtClientArea : public QWidget, public ClientAreaWithContexts<QImage> {
public:
    QtClientArea(const WindowClass &windowClass, QSize defaultSize, QWidget *parent);

    const PixelBuffer &pixels() const override { return pixels_; }
    const QImage &image() const { return image_; }
    QSize shownSize() const { return shownSize_; }
    SIZE ShownSize() const override { return {shownSize_.width(), shownSize_.height()}; }

    void Invalidate(const RECT *rect, bool erase) override;
    void PaintPendingNow() override;
    void Present(const PixelRect &rect) override {
        Present(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    }
    void Present(const QRect &rect);
    // The wait cursor over the frame and the client area.
    void ShowBusy(bool busy) override;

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
    std::optional<Qt::CursorShape> classCursor_;  // the class's cursor, where it has one
    QSize shownSize_{0, 0};
    QImage image_;
    PixelBuffer pixels_;
    QRegion invalid_;
    QRegion toErase_;
};
