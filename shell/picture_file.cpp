/*
 * Writes a picture to a path in the format its extension names. TypeOf looks the extension up in a
 * table whose rows pair it with a writer, and WritePictureFile lets that writer fill an open
 * output file's descriptor. A failure at any step before the commit returns without reaching it.
 */
#include "shell/picture_file.h"

#include <algorithm>
#include <cctype>

#include "formats/gif_picture.h"
#include "formats/png_file.h"
#include "os/output_file.h"

namespace {

struct PictureFileType {
    const char *extension;  // lower case, with its dot
    ErrorOr<void> (*write)(const RasterImage &, int fd);
};

// The PNG of the fewest colours, as egg-render writes it.
ErrorOr<void> WritePngPicture(const RasterImage &picture, int fd) {
    return WritePng(picture, fd);
}

ErrorOr<void> WriteGifPicture(const RasterImage &picture, int fd) {
    return WriteGif(picture, fd);
}

constexpr PictureFileType kTypes[] = {{".png", WritePngPicture}, {".gif", WriteGifPicture}};

// The type the name's extension asks for, or null.
const PictureFileType *TypeOf(const std::string &path) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const PictureFileType &type : kTypes) {
        // Strictly longer: a bare ".png" has no name before its extension and matches nothing.
        if (name.size() > std::char_traits<char>::length(type.extension) &&
            name.ends_with(type.extension))
            return &type;
    }
    return nullptr;
}

}  // namespace

ErrorOr<void> WritePictureFile(const RasterImage &picture, const std::string &path) {
    const PictureFileType *type = TypeOf(path);
    if (type == nullptr)
        return Error("a picture is saved as a PNG (.png) or a GIF (.gif); name it so");
    OutputFile file;
    TRY(file.Open(path, OutputFile::Temporary::kUnnamedWherePossible, OutputFile::Waiting::kNever));
    TRY(type->write(picture, file.fd()));
    return file.Commit();
}
