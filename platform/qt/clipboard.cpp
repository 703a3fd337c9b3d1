#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

void CopyPictureToClipboard(const RasterImage &picture) {
    // The pixels are 0xFFRRGGBB, as an RGB32 image stores them; copy() detaches from them.
    const QImage view(reinterpret_cast<const uchar *>(picture.pixels().data()), picture.width(),
                      picture.height(), qsizetype(picture.width()) * qsizetype(sizeof(Pixel)),
                      QImage::Format_RGB32);
    QGuiApplication::clipboard()->setImage(view.copy());
}

void CopyTextToClipboard(const std::string &text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}
