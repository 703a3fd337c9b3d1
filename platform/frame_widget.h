// The Qt side of a frame window: a main window with an in-window menu bar whose central
// widget is the client area. The client area owns the picture the user sees, an RGB32 image
// that drawing contexts write into and paint events copy to the screen.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QRegion>
#include <span>
#include <vector>

#include "core/raster.h"
#include "platform/menu_resource.h"
#include "platform/window_class.h"

class ClientArea : public QWidget {
public:
    ClientArea(const WindowClass &windowClass, QSize defaultSize, QWidget *parent);

    // The pixels of the picture. A resize makes a new picture; the old pixels stay valid
    // while a drawing context that took them is open, though they are no longer shown.
    const PixelBuffer &pixels() const { return pixels_; }
    void ContextOpened() { ++openContexts_; }
    void ContextClosed();
    const QImage &image() const { return image_; }

    void Invalidate(const QRect &rect, bool erase);
    // Erases what waits to be erased and paints what waits to be painted, before returning.
    void PaintPendingNow();
    // Puts freshly drawn pixels of the picture on the screen, before returning.
    void Present(const QRect &rect);

    QSize sizeHint() const override { return defaultSize_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void MakeImage(QSize size, const QImage *keep);
    void Erase(const QRegion &region);

    UINT classStyle_;
    const GdiObject *background_;
    QSize defaultSize_;
    QImage image_;
    PixelBuffer pixels_;
    QRegion invalid_;
    QRegion toErase_;
    int openContexts_ = 0;
    std::vector<QImage> retired_;
};

class FrameWidget : public QMainWindow {
public:
    FrameWidget(const WindowClass &windowClass, QSize defaultClientSize, QWidget *parent);

    ClientArea *client() const { return client_; }
    // Fills the menu bar with one action per item; choosing one posts its command.
    void SetMenu(std::span<const MenuItemTemplate> items);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ClientArea *client_;
};

// The client area of a frame window's widget, or null for any other widget.
ClientArea *ClientAreaOf(QWidget *widget);
