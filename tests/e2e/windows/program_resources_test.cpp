// The resources of both Windows programs and of their installer as Explorer, shortcuts and the
// loader find them, read back with the cross tools: the egg icon in every size, drawn as the
// renderer draws it now; the version information; and the manifests, which parse and ask for
// what each needs.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/egg_icon.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Describe(const RunResult &run) {
    return "exit " + std::to_string(run.status.code) + ", stderr: " + run.err;
}

// The test label becomes both the last part of a test's name and the end of its temporary folder's
// name, so it must be unique within its array and made of letters, digits or underscores, as
// GoogleTest demands. The path is relative to EGG_WINDOWS_BUILD.
struct Executable {
    const char *test;  // the tests' name for it
    const char *path;  // in the Windows build
};

// Each TEST_P on this fixture runs once for each Executable it is instantiated with. SetUp turns
// the parameter into exe_, which the cross tools read, and an empty dir_ for what they extract.
class WindowsResources : public testing::TestWithParam<Executable> {
protected:
    void SetUp() override {
        exe_ = std::string(EGG_WINDOWS_BUILD) + "/" + GetParam().path;
        ASSERT_TRUE(fs::exists(exe_)) << exe_ << " was not built";
        // For process 4711 and the first program this gives "egg-resources-4711-Egg". The process
        // number keeps parallel runs apart; tests of one process share the name in turn, hence the
        // removal before the folder is created.
        dir_ = fs::temp_directory_path() /
               ("egg-resources-" + std::to_string(getpid()) + "-" + GetParam().test);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // One resource's bytes, as wrestool extracts it raw.
    std::string Resource(const std::string &type, const std::string &name) {
        // The check below is an EXPECT because GoogleTest's ASSERT macros need a function that
        // returns void. After a failure the caller still gets whatever the tool printed, so it has
        // to cope with empty bytes.
        const RunResult run = RunProcess(
            {EGG_WRESTOOL, "-x", "--raw", "--type=" + type, "--name=" + name, exe_}, {}, 60s);
        EXPECT_EQ(run.status.code, 0) << Describe(run);
        return run.out;
    }

    std::string exe_;
    fs::path dir_;
};

TEST_P(WindowsResources, TheIconHoldsTheEggAsTheRendererDrawsItInEverySize) {
    // The group icon as an .ico file, and its pictures from that.
    const fs::path ico = dir_ / "egg.ico";
    const RunResult extracted =
        RunProcess({EGG_WRESTOOL, "-x", "--type=14", "-o", ico.string(), exe_}, {}, 60s);
    ASSERT_EQ(extracted.status.code, 0) << Describe(extracted);
    ASSERT_TRUE(fs::exists(ico)) << "no icon";
    // The folder has to exist before icotool runs, since it is given as the place for several
    // files, one for each picture.
    fs::create_directories(dir_ / "pictures");
    const RunResult pictures =
        RunProcess({EGG_ICOTOOL, "-x", "-o", (dir_ / "pictures").string(), ico.string()}, {}, 60s);
    ASSERT_EQ(pictures.status.code, 0) << Describe(pictures);
    std::set<int> sides;
    // The folder is listed in no particular order and the file names are not interpreted: each
    // picture's size comes from its own width.
    for (const auto &entry : fs::directory_iterator(dir_ / "pictures")) {
        QImage image(QString::fromStdString(entry.path().string()));
        ASSERT_FALSE(image.isNull()) << entry.path();
        ASSERT_EQ(image.width(), image.height()) << entry.path();
        const int side = image.width();
        SCOPED_TRACE(side);
        // The set would swallow a duplicate silently, and the comparison after the loop would
        // still pass, so the insertion itself is checked.
        EXPECT_TRUE(sides.insert(side).second) << "two pictures of one size";
        // In this format each pixel is one 32-bit value, 0xAARRGGBB, without premultiplied alpha,
        // which lets the rows be read as uint32_t and compared whole with the expected pixels.
        image = image.convertToFormat(QImage::Format_ARGB32);
        // The expected pixels lie row by row: at side 16, the pixel at x 3, y 2 is element 2 * 16
        // + 3 = 35.
        const std::vector<uint32_t> expected = EggIconPixels(side);
        // Differences are counted rather than reported singly, so a wrong picture gives one
        // failure for its size instead of up to 65536 at side 256.
        size_t differing = 0;
        for (int y = 0; y < side; ++y) {
            const auto *row = reinterpret_cast<const uint32_t *>(image.constScanLine(y));
            for (int x = 0; x < side; ++x)
                differing += row[x] != expected[size_t(y) * side + x];
        }
        EXPECT_EQ(differing, 0u) << "pixels differ from the egg the renderer draws";
    }
    // Equality of the sets fails for a missing size as well as for an additional one.
    EXPECT_EQ(sides, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST_P(WindowsResources, TheVersionInformationNamesProductCompanyAndVersion) {
    // windres reads an executable's resources back as a script.
    const RunResult script = RunProcess({EGG_WINDRES, "-i", exe_, "-O", "rc"}, {}, 60s);
    ASSERT_EQ(script.status.code, 0) << Describe(script);
    std::map<std::string, std::string> values;
    // The first group is the key, the second the text up to the next quote. If a key occurs twice,
    // the later value replaces the earlier.
    const std::regex value(R"re(VALUE "([A-Za-z]+)", "([^"]*)")re");
    for (std::sregex_iterator it(script.out.begin(), script.out.end(), value), end; it != end; ++it)
        values[(*it)[1]] = (*it)[2];
    // Looking up an absent key yields an empty string, so a missing entry fails its comparison
    // like a wrong one.
    EXPECT_EQ(values["ProductName"], "Orbelin's Egg");
    EXPECT_EQ(values["CompanyName"], "Quellbrook");
    EXPECT_EQ(values["ProductVersion"], EGG_VERSION);
    EXPECT_EQ(values["FileVersion"], EGG_VERSION);
    EXPECT_EQ(values["OriginalFilename"], fs::path(GetParam().path).filename().string());
    EXPECT_FALSE(values["FileDescription"].empty());
    // The numbers Explorer shows: the project's version, padded to four.
    std::string numbers = EGG_VERSION;
    // A version "1.2.3" becomes "1, 2, 3" here and "1, 2, 3, 0" in the next loop, which adds zeros
    // until there are three commas. The replacement contains no dot, so this loop ends.
    for (size_t dot; (dot = numbers.find('.')) != std::string::npos;)
        numbers.replace(dot, 1, ", ");
    while (std::count(numbers.begin(), numbers.end(), ',') < 3)
        numbers += ", 0";
    // The line break closes the match: without it, an expected last number 0 would also accept 01.
    EXPECT_NE(script.out.find(" FILEVERSION " + numbers + "\n"), std::string::npos) << script.out;
    EXPECT_NE(script.out.find(" PRODUCTVERSION " + numbers + "\n"), std::string::npos);
}

// The manifest's settings, element by element, each under its namespace: a setting in the
// wrong one is ignored by the loader without a word.
struct Manifest {
    // A list for each key keeps repeated settings visible: one given twice no longer equals the
    // single text a test expects.
    std::map<std::string, std::vector<std::string>> texts;  // namespace + " " + name
    std::vector<std::string> supported;
    bool commonControls6 = false;
    std::string level;
};

constexpr const char *k2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr const char *k2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";
constexpr const char *k2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings";
// Windows 10 and 11, 8.1, 8 and 7.
const std::vector<std::string> kWindows7To11{
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"};

Manifest ParseManifest(const std::string &manifest) {
    Manifest parsed;
    QXmlStreamReader xml(QByteArray::fromStdString(manifest));
    // atEnd() also turns true on a parse error, so malformed XML ends the loop and is reported by
    // the hasError() check after it.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Copied into a string of its own, since the reader's views last only until it moves on.
        // The namespace is the resolved URI, so the prefix a manifest chooses makes no difference.
        const std::string key =
            xml.namespaceUri().toString().toStdString() + " " + xml.name().toString().toStdString();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"assemblyIdentity" &&
            attributes.value("name") == u"Microsoft.Windows.Common-Controls")
            parsed.commonControls6 = attributes.value("version") == u"6.0.0.0" &&
                                     attributes.value("publicKeyToken") == u"6595b64144ccf1df";
        if (key == "urn:schemas-microsoft-com:compatibility.v1 supportedOS")
            parsed.supported.push_back(attributes.value("Id").toString().toStdString());
        if (key == "urn:schemas-microsoft-com:asm.v3 requestedExecutionLevel")
            parsed.level = attributes.value("level").toString().toStdString();
        // Matched by local name alone, so a setting in the wrong namespace is filed under another
        // key and the test finds an empty list. This step stays last because readElementText()
        // moves the reader on to the closing tag.
        if (xml.name() == u"dpiAware" || xml.name() == u"dpiAwareness" ||
            xml.name() == u"longPathAware" || xml.name() == u"activeCodePage")
            parsed.texts[key].push_back(xml.readElementText().toStdString());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return parsed;
}

// A suite of its own, so that it can be instantiated for the programs without the installer, whose
// manifest asks for other things.
class ProgramManifest : public WindowsResources {};

TEST_P(ProgramManifest, ParsesAndAsksForWhatTheProgramNeeds) {
    // Type 24 is a manifest, and name 1 is the one Windows uses when it starts an executable.
    const std::string manifest = Resource("24", "1");
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    Manifest parsed = ParseManifest(manifest);
    EXPECT_TRUE(parsed.commonControls6) << "no dependency on the common controls of version 6";
    EXPECT_EQ(parsed.level, "asInvoker");
    using Texts = std::vector<std::string>;
    EXPECT_EQ(parsed.texts[std::string(k2016) + " dpiAwareness"],
              Texts{"PerMonitorV2, PerMonitor"});
    EXPECT_EQ(parsed.texts[std::string(k2005) + " dpiAware"], Texts{"true/pm"})
        << "the fallback before 1607";
    EXPECT_EQ(parsed.texts[std::string(k2016) + " longPathAware"], Texts{"true"});
    EXPECT_EQ(parsed.texts[std::string(k2019) + " activeCodePage"], Texts{"UTF-8"});
    // Compared as a whole, so the order of the entries counts too.
    EXPECT_EQ(parsed.supported, kWindows7To11);
}

#ifdef EGG_INSTALLER
// The installer's, which NSIS writes and the uninstaller shares: themed controls, and sharp at
// every scale (NSIS's pages scale with the system's DPI, per monitor from Windows 10 1703).
TEST(InstallerManifest, AsksForThemedControlsAndDpiAwareness) {
    const RunResult run = RunProcess({EGG_WRESTOOL, "-x", "--raw", "--type=24", "--name=1",
                                      std::string(EGG_WINDOWS_BUILD) + "/" + EGG_INSTALLER},
                                     {}, 60s);
    ASSERT_EQ(run.status.code, 0) << Describe(run);
    Manifest parsed = ParseManifest(run.out);
    EXPECT_TRUE(parsed.commonControls6) << "no dependency on the common controls of version 6";
    EXPECT_EQ(parsed.level, "requireAdministrator");
    using Texts = std::vector<std::string>;
    EXPECT_EQ(parsed.texts[std::string(k2016) + " dpiAwareness"], Texts{"PerMonitorV2,System"});
    EXPECT_EQ(parsed.texts[std::string(k2005) + " dpiAware"], Texts{"true"});
    // Looser than for the programs: each of these systems must be listed, but in any order and
    // with others allowed beside them.
    for (const std::string &id : kWindows7To11)
        EXPECT_NE(std::find(parsed.supported.begin(), parsed.supported.end(), id),
                  parsed.supported.end())
            << id;
}
#endif

const Executable kPrograms[] = {
    {"Egg", "bin/egg.exe"},
    {"EggRender", "bin/egg-render.exe"},
};
#ifdef EGG_INSTALLER
const Executable kInstaller[] = {{"Installer", EGG_INSTALLER}};
#endif

// Gives readable names such as
// Programs/ProgramManifest.ParsesAndAsksForWhatTheProgramNeeds/EggRender instead of a running
// number.
std::string TestName(const testing::TestParamInfo<Executable> &info) {
    return info.param.test;
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsResources, testing::ValuesIn(kPrograms), TestName);
#ifdef EGG_INSTALLER
// A second instantiation of the same suite needs a prefix of its own, here Installer beside
// Programs.
INSTANTIATE_TEST_SUITE_P(Installer, WindowsResources, testing::ValuesIn(kInstaller), TestName);
#endif
INSTANTIATE_TEST_SUITE_P(Programs, ProgramManifest, testing::ValuesIn(kPrograms), TestName);

}  // namespace
