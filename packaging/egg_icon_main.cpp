// Writes the program's icon of one size as a PNG with a transparent ground, for the icon theme:
// egg-icon SIDE FILE.
#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/egg_icon.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: egg-icon SIDE FILE.png\n");
        return 2;
    }
    const int side = std::stoi(argv[1]);
    if (side < 1 || side > 1024) {
        std::fprintf(stderr, "egg-icon: a side from 1 to 1024, not %s\n", argv[1]);
        return 2;
    }
    const std::vector<uint32_t> pixels = EggIconPixels(side);
    const QImage icon(reinterpret_cast<const uchar *>(pixels.data()), side, side, side * 4,
                      QImage::Format_ARGB32);
    if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG", 9)) {
        std::fprintf(stderr, "egg-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
