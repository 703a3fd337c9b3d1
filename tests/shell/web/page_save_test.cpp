// Saving on the page, whose save dialog asks only for the type of file (see
// SystemRules::fileDialogTakesAName): the picture the window owns goes to the browser as a
// download under the proposed name once the command is done, and nothing of it stays in the
// module's memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "tests/platform/web/fake_page.h"
#include "tests/shell/shown_egg_window.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

namespace fs = std::filesystem;

// The window's picture commands as the page sends them: a click on a button beside the canvas.
class PageSave : public DrawnEggInFolder {
protected:
    void SetUp() override {
        DrawnEggInFolder::SetUp();
        fake_page::Int("clearDownloads");
    }

    void SaveFromThePage() {
        ChooseContextMenuItem(*window_, IDM_SAVE_PICTURE);
        ProcessEventsUntil([] { return false; });
    }

    std::vector<Pixel> DrawnPicture() const {
        ImageSurface surface(kClient.cx, kClient.cy);
        DrawEgg(surface, EggSettings);
        return surface.image().pixels();
    }
};

TEST_F(PageSave, TheDownloadHoldsThePictureTheWindowOwnsUnderTheProposedName) {
    ModalWindowSeen seen;
    ModalScript script({[&](const ModalWindowSeen &dialog) {
        seen = dialog;
        return ModalAnswer{.accept = true};
    }});
    SaveFromThePage();
    ASSERT_EQ(script.played(), 1u);
    EXPECT_EQ(seen.kind, ModalWindowSeen::Kind::kFileDialog);
    EXPECT_EQ(seen.title, "Save Picture");
    EXPECT_NE(seen.filter.find("*.png"), std::string::npos) << seen.filter;

    ASSERT_EQ(fake_page::Int("downloads"), 1);
    EXPECT_EQ(fake_page::Text("downloadField", PageObject().Int("index", 0).Text("name", "name")),
              "egg.png");
    EXPECT_EQ(
        fake_page::Text("downloadField", PageObject().Int("index", 0).Text("name", "mediaType")),
        "image/png");
    const std::vector<uint8_t> bytes =
        fake_page::Bytes("downloadField", PageObject().Int("index", 0).Text("name", "bytes"));
    const fs::path copy = fs::temp_directory_path() / "egg-download.png";
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    RasterImage saved(0, 0);
    ASSERT_EQ(FailureOf(ReadPngFile(copy.string(), saved)), "");
    fs::remove(copy);
    EXPECT_EQ(saved.pixels(), DrawnPicture());
    EXPECT_FALSE(fs::exists("/downloads/1")) << "the saved file stayed in memory";
}

TEST_F(PageSave, ACancelledSaveHandsOverNothing) {
    ModalScript script({[](const ModalWindowSeen &) { return ModalAnswer{.accept = false}; }});
    SaveFromThePage();
    ASSERT_EQ(script.played(), 1u);
    EXPECT_EQ(fake_page::Int("downloads"), 0);
}

}  // namespace
