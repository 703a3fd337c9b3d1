// The one table of output formats, as egg-render's command line reads it: which format each
// name asks for, for a still picture and for an animation, and the names refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "programs/egg-render/options.h"

namespace {

// One row of the table: a name given to --output and what must come of it, either a format or the
// exact text of the refusal.
struct NameCase {
    std::string name;
    bool animation;
    std::optional<OutputFormat> format;  // nothing where the name is refused
    // Accepted rows leave this out; it is compared only where format is empty.
    std::string fault = {};
};

// Case is ignored in extensions, and a refusal quotes the name as typed but the extension in lower
// case. The same name can mean different things: f%03d.png is one PNG for a still and a numbered
// series for an animation, and a bare .gif counts as an extension only with --frames. In
// a%%b%02d.png the doubled percent is no field, so one field remains.
const NameCase kNames[] = {
    {"egg.png", false, OutputFormat::kPng},
    {"EGG.PNG", false, OutputFormat::kPng},
    {"-", false, OutputFormat::kPng},
    {"picture", false, OutputFormat::kPng},
    {"out.tmp", false, OutputFormat::kPng},
    {".gif", false, OutputFormat::kPng},  // a hidden file's name, not an extension
    {"dir.gif/x", false, OutputFormat::kPng},
    {"a.gif", false, OutputFormat::kGif},
    {"a.GIF", false, OutputFormat::kGif},
    {"f%03d.png", false, OutputFormat::kPng},
    {"x.jpg", false, std::nullopt,
     "--output x.jpg: egg-render writes .png and .gif pictures, not .jpg"},
    {"x.WebP", false, std::nullopt,
     "--output x.WebP: egg-render writes .png and .gif pictures, not .webp"},
    {"a.gif", true, OutputFormat::kGif},
    {"x/.GIF", true, OutputFormat::kGif},
    {"f%03d.png", true, OutputFormat::kNumberedPngs},
    {"f%d", true, OutputFormat::kNumberedPngs},
    {"a%%b%02d.png", true, OutputFormat::kNumberedPngs},
    {"f%d.gif", true, std::nullopt,
     "--output with --frames takes NAME.gif, or a name with one %d field such as egg-%03d.png, "
     "not 'f%d.gif'"},
    {"a.png", true, std::nullopt,
     "--output with --frames takes NAME.gif, or a name with one %d field such as egg-%03d.png, "
     "not 'a.png'"},
    {"f%d%d.png", true, std::nullopt,
     "--output with --frames takes NAME.gif, or a name with one %d field such as egg-%03d.png, "
     "not 'f%d%d.png'"},
};

TEST(OutputFormats, EachNameAsksForOneFormatOrIsRefused) {
    for (const NameCase &c : kNames) {
        SCOPED_TRACE(c.name + (c.animation ? " with --frames" : ""));
        std::vector<std::string> arguments = {"--output", c.name};
        if (c.animation)
            arguments.insert(arguments.end(), {"--frames", "2"});
        // Fresh for each row, so a format set by an earlier name cannot pass for this one's.
        RenderOptions options;
        const ErrorOr<void> parsed = ParseRenderOptions(arguments, options);
        // Tests whether a format is present, not its value, so an enumerator equal to zero still
        // counts as accepted.
        if (c.format) {
            ASSERT_FALSE(parsed.is_error()) << parsed.error().message();
            EXPECT_EQ(options.format, *c.format);
        } else {
            // Reading the error needs a failed parse, so this stops the whole test, later rows
            // included.
            ASSERT_TRUE(parsed.is_error());
            EXPECT_EQ(parsed.error().message(), c.fault);
        }
    }
}

TEST(OutputFormats, TheDefaultOutputsAreAPngAndAGif) {
    RenderOptions still;
    ASSERT_FALSE(ParseRenderOptions({}, still).is_error());
    EXPECT_EQ(still.format, OutputFormat::kPng);
    RenderOptions animation;
    // With no --output given, --frames by itself moves the default from PNG to GIF.
    ASSERT_FALSE(ParseRenderOptions({"--frames", "2"}, animation).is_error());
    EXPECT_EQ(animation.format, OutputFormat::kGif);
}

}  // namespace
