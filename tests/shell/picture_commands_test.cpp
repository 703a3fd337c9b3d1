// The main window's picture commands on the backend under test: the keys and context menu
// that reach them, and saving through the system's file dialog into a file or into a message
// box that names the file and the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "formats/png_file.h"
#include "platform/key_text.h"
#include "res/resource_ids.h"
#include "shell/egg_window.h"
#include "tests/shell/shown_egg_window.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

namespace fs = std::filesystem;

class PictureCommands : public DrawnEggInFolder {
protected:
    // The file dialog's answer: the name typed over the proposed one, then Save.
    static ModalStep TypeNameAndSave(const std::string &name) {
        return [name](const ModalWindowSeen &seen) {
            EXPECT_EQ(seen.kind, ModalWindowSeen::Kind::kFileDialog) << "a file dialog first";
            return ModalAnswer{.accept = true, .name = name};
        };
    }
    // The message box's text, once read; then its OK.
    static ModalStep ReadBox(ModalWindowSeen &box) {
        return [&box](const ModalWindowSeen &seen) {
            EXPECT_EQ(seen.kind, ModalWindowSeen::Kind::kMessageBox) << "then a message box";
            box = seen;
            return ModalAnswer{};
        };
    }

    std::vector<Pixel> DrawnPicture() const {
        ImageSurface surface(kClient.cx, kClient.cy);
        DrawEgg(surface, EggSettings);
        return surface.image().pixels();
    }
};

// Where the dialog opens is each system's rule, tested with its backend.
TEST_F(PictureCommands, SaveAsksWithTheSystemsDialogProposingEggPng) {
    ModalWindowSeen seen;
    ModalScript script({[&](const ModalWindowSeen &dialog) {
        seen = dialog;
        return ModalAnswer{.accept = false};
    }});
    Save();
    ASSERT_EQ(script.played(), 1u);
    EXPECT_EQ(seen.kind, ModalWindowSeen::Kind::kFileDialog);
    EXPECT_EQ(seen.title, "Save Picture");
    EXPECT_NE(seen.filter.find("*.png"), std::string::npos) << seen.filter;
    if (kSystemRules.fileDialogTakesAName) {
        EXPECT_EQ(seen.text, "egg.png");
        EXPECT_TRUE(seen.textFocused);
    }
    EXPECT_TRUE(seen.asksToSave);
    EXPECT_TRUE(fs::is_empty(dir_)) << "cancelled: nothing written";
}

TEST_F(PictureCommands, SaveWritesThePictureTheWindowOwns) {
    if (!kSystemRules.fileDialogTakesAName) {
        GTEST_SKIP() << "the system's file dialog takes no name to save under";
    }
    // A typed name without the suffix gets it.
    ModalScript script({TypeNameAndSave((dir_ / "picture").string())});
    Save();
    ASSERT_EQ(script.played(), 1u);
    RasterImage saved(0, 0);
    ASSERT_EQ(FailureOf(ReadPngFile((dir_ / "picture.png").string(), saved)), "");
    EXPECT_EQ(saved.pixels(), DrawnPicture());
    EXPECT_EQ(fs::directory_iterator(dir_)->path().filename(), "picture.png")
        << "no temporary left beside it";
}

TEST_F(PictureCommands, AFailedSaveNamesTheFileAndTheFaultAndChangesNothingElse) {
    if (kSystemRules.fileDialogRefusesMissingFolders || !kSystemRules.fileDialogTakesAName) {
        GTEST_SKIP() << "the system's file dialog never lets the window have the name";
    }
    const std::string path = (dir_ / "missing" / "egg.png").string();
    ModalWindowSeen box;
    ModalScript script({TypeNameAndSave(path), ReadBox(box)});
    const std::string caption = window_->GetWindowText();
    Save();
    ASSERT_EQ(script.played(), 2u);
    EXPECT_EQ(box.title, "Save Picture");
    EXPECT_NE(box.text.find(path), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("No such file or directory"), std::string::npos) << box.text;
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_EQ(window_->GetWindowText(), caption);
    EXPECT_EQ(KeptPicture(), DrawnPicture());
}

TEST_F(PictureCommands, SavingAClientAreaTheMenuBarFillsWritesNoFile) {
    // The menu bar takes all the frame's room where it wraps at the least width the system
    // lets the frame have.
    ResizeClient(*window_, SIZE{1, 0});
    const SIZE size = ClientSize();
    ASSERT_TRUE(size.cx == 0 || size.cy == 0) << size.cx << "x" << size.cy;
    ModalWindowSeen box;
    ModalScript script({TypeNameAndSave((dir_ / "empty").string()), ReadBox(box)});
    Save();
    ASSERT_EQ(script.played(), 2u);
    EXPECT_NE(box.text.find("at least one pixel"), std::string::npos) << box.text;
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PictureCommands, CopyPutsThePictureAndTheCommandOnTheClipboard) {
    window_->SendMessage(WM_COMMAND, IDM_COPY_PICTURE, 0);
    const std::optional<RasterImage> picture = ClipboardPicture();
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->pixels(), DrawnPicture());
    window_->SendMessage(WM_COMMAND, IDM_COPY_COMMAND, 0);
    EXPECT_EQ(ClipboardText(), RenderProgram() +
                                   " --resolution 720 --radius 5 --alpha 2.718281828 --modulus 2 "
                                   "--equation sine --size 120x90 --output egg.png");
}

// The command is for the picture the user sees: settings changed since its DRAW do not count
// while it shows; once a resize has wiped it (also back to its size), the next DRAW's do.
TEST_F(PictureCommands, TheCopiedCommandNamesThePictureShownOrElseTheNextDraw) {
    const auto copied = [&] {
        window_->SendMessage(WM_COMMAND, IDM_COPY_COMMAND, 0);
        return ClipboardText().value_or("");
    };
    const std::string kDrawn = RenderProgram() +
                               " --resolution 720 --radius 5 --alpha 2.718281828 "
                               "--modulus 2 --equation sine --size 120x90 --output egg.png";
    const std::string kNext = RenderProgram() +
                              " --resolution 300 --radius 7 --alpha 3.5 --modulus 5 "
                              "--equation squares --size ";
    // As the two dialogs store them.
    EggSettings.resolution = 300;
    EggSettings.radius = 7;
    EggSettings.alpha = 3.5;
    EggSettings.modulus = 5;
    EggSettings.equation = EQUATION_SQUARES;
    EXPECT_EQ(copied(), kDrawn);
    const auto blackAt = [&](SIZE size) {
        ASSERT_TRUE(ResizeClient(*window_, size));
        ProcessEventsUntil([&] { return AllBlack(KeptPicture()); });
    };
    blackAt(SIZE{130, 100});
    EXPECT_EQ(copied(), kNext + "130x100 --output egg.png");
    blackAt(kClient);
    EXPECT_EQ(copied(), kNext + "120x90 --output egg.png");
    Draw();
    EggSettings.radius = 9;
    EXPECT_EQ(copied(), kNext + "120x90 --output egg.png");
}

TEST_F(PictureCommands, ACopyAskedForDuringADrawTakesTheFinishedPicture) {
    EggSettings.resolution = 1000;
    ClearClipboard();
    bool asked = false;
    const PresentWatcher watcher(*window_, [&] {
        if (!asked && window_->GetWindowText() == BUSY_CAPTION) {
            asked = true;
            PressKeys(*window_, "Ctrl+C");
        }
    });
    Draw();
    ASSERT_TRUE(asked);
    EXPECT_FALSE(ClipboardPicture().has_value()) << "it waited for the draw";
    ProcessEventsUntil([] { return ClipboardPicture().has_value(); });
    const std::optional<RasterImage> picture = ClipboardPicture();
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->pixels(), DrawnPicture());
}

TEST_F(PictureCommands, KeysAndTheContextMenuReachTheCommandsButNotTheMenuBar) {
    EXPECT_EQ(MenuItems(*window_).size(), 3u);
    const std::vector<MenuItemSeen> items = ContextMenuItems(*window_);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Save Picture As...");
    EXPECT_EQ(items[0].keys, ReadKeyText("Ctrl+S"));
    EXPECT_EQ(items[1].text, "Copy Picture");
    EXPECT_EQ(items[1].keys, ReadKeyText("Ctrl+C"));
    EXPECT_EQ(items[2].text, "Copy egg-render Command");
    EXPECT_FALSE(items[2].keys.has_value());

    ClearClipboard();
    ChooseContextMenuItem(*window_, IDM_COPY_COMMAND);
    ProcessEventsUntil([] { return ClipboardText().has_value(); });
    EXPECT_TRUE(ClipboardText().value_or("").starts_with(RenderProgram() + " --resolution 720"));

    // Ctrl+S opens the file dialog.
    ModalScript script({[](const ModalWindowSeen &seen) {
        EXPECT_EQ(seen.title, "Save Picture");
        return ModalAnswer{.accept = false};
    }});
    PressKeys(*window_, "Ctrl+S");
    ProcessEventsUntil([&] { return script.played() == 1; });
    EXPECT_EQ(script.played(), 1u);
}

}  // namespace
