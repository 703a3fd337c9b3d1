// Writes the program's icon as the icon theme and Windows take it, with a transparent ground:
//   egg-icon SIDE FILE.png     one size, for the icon theme
//   egg-icon --ico FILE.ico    the sizes Windows shows, each a PNG image in one icon file
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSaveFile>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/egg_icon.h"

namespace {

// The pictures of the icon theme's sizes up to the largest an .ico holds.
constexpr int kIcoSides[] = {16, 24, 32, 48, 64, 128, 256};

QByteArray PngOf(int side) {
    const std::vector<uint32_t> pixels = EggIconPixels(side);
    const QImage icon(reinterpret_cast<const uchar *>(pixels.data()), side, side, side * 4,
                      QImage::Format_ARGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!icon.save(&buffer, "PNG", 9))
        return {};
    return bytes;
}

void AppendLittleEndian(QByteArray &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i) & 0xFF));
}

// An icon directory, then its images: an entry gives 0 for a side of 256, which a byte cannot
// hold, and PNG images keep their own depth, so that the 32 bits stated are for the chooser.
QByteArray IcoOf(const std::vector<QByteArray> &pngs) {
    QByteArray out;
    AppendLittleEndian(out, 0, 2);
    AppendLittleEndian(out, 1, 2);
    AppendLittleEndian(out, uint32_t(pngs.size()), 2);
    uint32_t offset = uint32_t(6 + 16 * pngs.size());
    for (size_t i = 0; i < pngs.size(); ++i) {
        const int side = kIcoSides[i];
        out.append(char(side & 0xFF));
        out.append(char(side & 0xFF));
        out.append('\0');  // no palette
        out.append('\0');
        AppendLittleEndian(out, 1, 2);   // planes
        AppendLittleEndian(out, 32, 2);  // bits a pixel
        AppendLittleEndian(out, uint32_t(pngs[i].size()), 4);
        AppendLittleEndian(out, offset, 4);
        offset += uint32_t(pngs[i].size());
    }
    for (const QByteArray &png : pngs)
        out.append(png);
    return out;
}

bool WriteWhole(const char *path, const QByteArray &bytes) {
    QSaveFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--ico") == 0) {
        std::vector<QByteArray> pngs;
        for (const int side : kIcoSides) {
            pngs.push_back(PngOf(side));
            if (pngs.back().isEmpty()) {
                std::fprintf(stderr, "egg-icon: cannot make the %dx%d picture\n", side, side);
                return 1;
            }
        }
        if (!WriteWhole(argv[2], IcoOf(pngs))) {
            std::fprintf(stderr, "egg-icon: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: egg-icon SIDE FILE.png | egg-icon --ico FILE.ico\n");
        return 2;
    }
    const int side = std::stoi(argv[1]);
    if (side < 1 || side > 1024) {
        std::fprintf(stderr, "egg-icon: a side from 1 to 1024, not %s\n", argv[1]);
        return 2;
    }
    const QByteArray png = PngOf(side);
    if (png.isEmpty() || !WriteWhole(argv[2], png)) {
        std::fprintf(stderr, "egg-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
