// File names numbered by frame, from a name with one printf-style integer field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A name such as "frames/egg-%03d.png": one field %d, %Nd or %0Nd (width at most 20), and
// "%%" for a percent sign. The field is filled here, never by printf.
class FrameNamePattern {
public:
    // The pattern in text, or nothing when it holds no field, two fields or a bad one.
    static std::optional<FrameNamePattern> Parse(const std::string &text);
    // Whether text holds a '%' that is not part of "%%": a name meant as a pattern.
    static bool LooksLikePattern(const std::string &text);

    // The name of frame number frame (0 or more).
    std::string Name(int64_t frame) const;

private:
    std::string prefix_;
    std::string suffix_;
    int width_ = 0;
    bool zeroPadded_ = false;
};
