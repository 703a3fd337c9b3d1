// egg-render's pictures decode to the same pixels as the RGB files an earlier writer made of
// the same settings, whatever format the writer picks now.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/png_file.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    const char *file;  // in the fixtures folder, written as 8-bit RGB
    const char *arguments;
};

TEST(EggRenderPng, DecodesToThePixelsOfTheRgbFixtures) {
    const Fixture fixtures[] = {
        {"egg-default-400x400.png", ""},
        {"egg-squares-301x220.png",
         "--resolution 450 --radius 61.5 --alpha 5.25 --modulus 3 --equation squares "
         "--size 301x220"},
        {"egg-modulus1-640x200.png",
         "--resolution 2000 --radius 300 --modulus 1 --alpha 0.5 --size 640x200"},
    };
    const fs::path dir = fs::temp_directory_path() / ("egg-render-png-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.file);
        const fs::path out = dir / f.file;
        const std::string command =
            std::string(EGG_RENDER) + " " + f.arguments + " --output '" + out.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        RasterImage expected(0, 0), actual(0, 0);
        ASSERT_EQ(FailureOf(ReadPngFile(fs::path(PNG_FIXTURES) / f.file, expected)), "");
        ASSERT_EQ(FailureOf(ReadPngFile(out, actual)), "");
        ASSERT_EQ(actual.width(), expected.width());
        ASSERT_EQ(actual.height(), expected.height());
        EXPECT_TRUE(actual.pixels() == expected.pixels());
        // The picture's three colours at most make a palette file, smaller than the RGB one.
        EXPECT_LT(fs::file_size(out), fs::file_size(fs::path(PNG_FIXTURES) / f.file));
    }
    fs::remove_all(dir);
}

}  // namespace
