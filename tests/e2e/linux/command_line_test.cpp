// egg's command line: the settings it starts from, and its answers to bad input, which come
// before any window and so need no X server.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/e2e/egg_on_x.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kSettings = {"--resolution", "450",    "--radius",  "61.5",
                                            "--alpha",      "5.25",   "--modulus", "3",
                                            "--equation",   "squares"};

class EggWithSettings : public EggOnX {
protected:
    std::vector<std::string> ProgramArguments() const override { return kSettings; }
};

TEST_F(EggWithSettings, DrawShowsEggRenderPictureOfTheSameSettings) {
    ClickDraw();
    ASSERT_EQ(WaitForEgg(kSettings), "");
    const RasterImage client = GrabClient();
    EXPECT_NE(Difference(client, EggRenderPicture(client.width(), client.height())), "")
        << "the window drew the default egg";
}

struct CommandLineCase {
    std::vector<std::string> args;
    int exitCode;
    const char *out;  // what stdout starts with
    const char *err;  // what stderr is, or starts with where it ends in "..."
};

// Without a display, options that read well reach the start of the window system and fail
// there (255); those that do not end the program before it.
const CommandLineCase kCases[] = {
    {{"--bogus"}, 2, "", "egg: unknown option '--bogus'\nTry 'egg --help'.\n"},
    {{"--radius", "abc"},
     2,
     "",
     "egg: --radius takes a decimal number, not 'abc'\nTry 'egg --help'.\n"},
    {{"--resolution"},
     2,
     "",
     "egg: --resolution needs a value: a 32-bit integer\nTry 'egg --help'.\n"},
    {{"--modulus", "2147483648"},
     2,
     "",
     "egg: --modulus takes a 32-bit integer, not '2147483648'\nTry 'egg --help'.\n"},
    {{"--equation=cubic"},
     2,
     "",
     "egg: --equation takes sine or squares, not 'cubic'\nTry 'egg --help'.\n"},
    {{"--help=1"}, 2, "", "egg: --help takes no value\nTry 'egg --help'.\n"},
    // Qt's own options are not Qt's here.
    {{"-display", ":0"}, 2, "", "egg: unknown option '-display'\nTry 'egg --help'.\n"},
    {{"--output", "x.png"}, 2, "", "egg: unknown option '--output'\nTry 'egg --help'.\n"},
    {{"--help"}, 0, "usage: egg [--resolution N]", ""},
    // Asking for the help wins over every fault of the rest of the line.
    {{"--help", "--bogus"}, 0, "usage: egg [--resolution N]", ""},
    {{"--radius", "abc", "-h"}, 0, "usage: egg [--resolution N]", ""},
    {{"--version", "--help=1", "--help"}, 0, "usage: egg [--resolution N]", ""},
    {{"--version"}, 0, "egg ", ""},
    {{"--modulus", "0", "--radius", "-1e999", "--alpha=1e300", "--resolution", "-5"},
     255,
     "",
     "egg: cannot start: no usable display..."},
    {{}, 255, "", "egg: cannot start: no usable display..."},
};

TEST(EggCommandLine, BadInputEndsBeforeAnyWindowWithExitCode2) {
    const std::vector<EnvChange> noDisplay = {
        {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}};
    for (const CommandLineCase &c : kCases) {
        std::vector<std::string> argv = {EGG_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.empty() ? "no options" : c.args[0]);
        const RunResult run = RunProcess(argv, noDisplay, 60s);
        EXPECT_TRUE(run.status.exited);
        EXPECT_EQ(run.status.code, c.exitCode) << run.err;
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        const std::string err = c.err;
        if (err.ends_with("..."))
            EXPECT_EQ(run.err.rfind(err.substr(0, err.size() - 3), 0), 0u) << run.err;
        else
            EXPECT_EQ(run.err, err);
    }
}

// What a user looks for first: the keys, the right-click menu and what each exit status means,
// in --help and in the man page alike.
TEST(EggCommandLine, HelpAndTheManPageNameTheKeysTheMenuAndEveryExitStatus) {
    const RunResult help = RunProcess({EGG_BINARY, "--help"}, {}, 60s);
    ASSERT_TRUE(help.status.exited && help.status.code == 0) << help.err;
    std::ifstream in(EGG_MAN_PAGE);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(page.empty()) << EGG_MAN_PAGE;
    // The page as read: roff's escaped hyphens are hyphens.
    for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    for (const char *term :
         {"Ctrl+S", "Ctrl+C", "right-click", "Copy egg-render Command", "-h, --help"}) {
        EXPECT_NE(help.out.find(term), std::string::npos) << term << " missing from --help";
        EXPECT_NE(page.find(term), std::string::npos) << term << " missing from the man page";
    }
    const auto statuses = [](const std::string &text) {
        const size_t from = text.find("xit status") != std::string::npos ? text.find("xit status")
                                                                         : text.find("EXIT STATUS");
        return from == std::string::npos ? std::string() : text.substr(from);
    };
    for (const std::string &text : {statuses(help.out), statuses(page)}) {
        ASSERT_FALSE(text.empty()) << "no exit statuses in:\n" << help.out;
        for (const char *code : {"0", "2", "3", "255"}) {
            EXPECT_TRUE(std::regex_search(text, std::regex(std::string("\\b") + code + "\\b")))
                << "exit status " << code << " missing from:\n"
                << text;
        }
    }
}

}  // namespace
