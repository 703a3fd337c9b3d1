#include "runner/output_formats.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <vector>

#include "animation/frame_names.h"

namespace {

// Extensions of picture formats egg-render has no writer for.
constexpr std::string_view kOtherPictureExtensions[] = {
    ".apng", ".avif", ".bmp",  ".dib", ".exr", ".heic", ".heif", ".ico",  ".j2k", ".jfif",
    ".jp2",  ".jpe",  ".jpeg", ".jpg", ".jxl", ".pbm",  ".pcx",  ".pdf",  ".pgm", ".pnm",
    ".ppm",  ".psd",  ".qoi",  ".svg", ".tga", ".tif",  ".tiff", ".webp", ".xbm", ".xpm",
};

std::string Lower(std::string text) {
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The last part of a path, in lower case.
std::string BaseOf(const std::string &name) {
    const size_t slash = name.find_last_of('/');
    return Lower(slash == std::string::npos ? name : name.substr(slash + 1));
}

// The extension of a file name: from its last dot on, in the last part of the path, unless
// that part starts with its only dot (".config"); lower case.
std::string ExtensionOf(const std::string &name) {
    const std::string base = BaseOf(name);
    const size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return "";
    return base.substr(dot);
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string> &items, const std::string &last) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? last : ", ";
        text += items[i];
    }
    return text;
}

}  // namespace

ErrorOr<OutputFormat> StillFormatOf(const std::string &name) {
    const std::string extension = ExtensionOf(name);
    std::vector<std::string> written;
    for (const OutputFormatEntry &entry : kOutputFormats) {
        if (entry.stillExtension == nullptr)
            continue;
        if (extension == entry.stillExtension)
            return entry.format;
        written.push_back(entry.stillExtension);
    }
    if (std::ranges::find(kOtherPictureExtensions, extension) != std::end(kOtherPictureExtensions))
        return Error("--output " + name + ": egg-render writes " + Listed(written, " and ") +
                     " pictures, not " + extension);
    return OutputFormat::kPng;
}

ErrorOr<OutputFormat> AnimationFormatOf(const std::string &name) {
    // A name meant as a pattern is numbered PNGs, or nothing; a GIF takes no field.
    const bool gif = ExtensionOf(name) == ".gif" || BaseOf(name) == ".gif";
    if (FrameNamePattern::LooksLikePattern(name)) {
        if (FrameNamePattern::Parse(name) && !gif)
            return OutputFormat::kNumberedPngs;
    } else if (gif) {
        return OutputFormat::kGif;
    }
    std::vector<std::string> names;
    for (const OutputFormatEntry &entry : kOutputFormats) {
        if (entry.animationName != nullptr)
            names.push_back(entry.animationName);
    }
    return Error("--output with --frames takes " + Listed(names, ", or ") + ", not '" + name + "'");
}
