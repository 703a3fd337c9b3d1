#include "platform/web/picture_bytes.h"

#include <cstdio>
#include <memory>

#include "formats/png_file.h"

namespace {

// Closes a file at the end of a scope.
struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

}  // namespace

ErrorOr<std::vector<uint8_t>> PictureAsPng(const RasterImage &picture) {
    // The writer takes a descriptor; a file in memory gives one.
    const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    if (file == nullptr) {
        return Error("no room for the picture");
    }
    TRY(WritePng(picture, fileno(file.get())));
    std::rewind(file.get());
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
        bytes.insert(bytes.end(), block, block + got);
    }
    if (std::ferror(file.get())) {
        return Error("the picture could not be read back");
    }
    return bytes;
}
