/*
 * Checks that openFile returns a stream with the access its mode text asks for, and null when the
 * file cannot be opened. A table of cases drives one parameterized test, which prepares a file,
 * opens it, writes, reads back after a rewind, and compares the file on disk after closing.
 * Separate tests cover failures and a name with characters from several scripts.
 */
#include "structure/files/open/OpenFile.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tessaro {
namespace {

using testing::readFile;
using testing::testDir;
using testing::writeFile;

QString pathOf(const std::string& name)
{
    return QString::fromStdString((testDir() / name).string());
}

// Reads from the current stream position to the end in blocks of up to 256 bytes, so the caller
// must rewind first to see the whole file.
std::string readRest(std::FILE* f)
{
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    return text;
}

struct ModeCase {
    const char* mode;
    std::optional<std::string> before;  // file content before the call; none: no file
    std::string written;
    std::optional<std::string> readBack;  // stream content after a rewind, when the mode reads
    std::string after;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << '"' << c.mode << '"'; }

// Spells '+' as "Plus", so "r+" becomes "rPlus", because GoogleTest refuses a plus sign in a test
// name. The result also gives each mode its own file.
std::string modeName(const char* mode)
{
    std::string name;
    for (const char* p = mode; *p; ++p)
        name += *p == '+' ? std::string("Plus") : std::string(1, *p);
    return name;
}

class OpenFileModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(OpenFileModeTest, OpensWithTheAccessOfTheModeText)
{
    const ModeCase& c = GetParam();
    const std::string name = "mode_" + modeName(c.mode) + ".txt";
    if (c.before)
        writeFile(testDir() / name, *c.before);

    std::FILE* f = openFile(pathOf(name), QString::fromLatin1(c.mode));
    ASSERT_NE(f, nullptr);
    if (!c.written.empty()) {
        EXPECT_GE(std::fputs(c.written.c_str(), f), 0);
    }
    if (c.readBack) {
        // An update stream needs a seek or a flush between writing and reading; this seek does
        // that and also moves back to the start.
        ASSERT_EQ(std::fseek(f, 0, SEEK_SET), 0);
        EXPECT_EQ(readRest(f), *c.readBack);
    }
    EXPECT_EQ(std::fclose(f), 0);
    // Read only after fclose, since the written text may sit in the stream's buffer until then.
    EXPECT_EQ(readFile(testDir() / name), c.after);
}

// The old text for "w" is longer than the new one, so missing truncation would leave a tail. With
// "r+" the X replaces the first byte of "abc" and gives "Xbc", while both append modes keep "abc"
// and end at "abcdef".
INSTANTIATE_TEST_SUITE_P(Modes, OpenFileModeTest,
    ::testing::Values(
        ModeCase{"wb", std::nullopt, "new", std::nullopt, "new"},
        ModeCase{"w", std::string("older and longer"), "new", std::nullopt, "new"},
        ModeCase{"rb", std::string("abc"), "", std::string("abc"), "abc"},
        ModeCase{"r+", std::string("abc"), "X", std::string("Xbc"), "Xbc"},
        ModeCase{"w+", std::string("old"), "new", std::string("new"), "new"},
        ModeCase{"a", std::string("abc"), "def", std::nullopt, "abcdef"},
        ModeCase{"a+", std::string("abc"), "def", std::string("abcdef"), "abcdef"}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return modeName(info.param.mode); });

TEST(OpenFileTest, ReturnsNoneForAFileThatCannotBeOpened)
{
    EXPECT_EQ(openFile(pathOf("missing.bin"), QStringLiteral("rb")), nullptr);
    EXPECT_EQ(openFile(pathOf("missing.bin"), QStringLiteral("r+")), nullptr);
    EXPECT_EQ(openFile(pathOf("no-such-folder/out.bin"), QStringLiteral("wb")), nullptr);
    // The failed "r+" call must not have created the file.
    EXPECT_FALSE(std::filesystem::exists(testDir() / "missing.bin"));
}

TEST(OpenFileTest, OpensNamesWithCharactersOutsideEightBitCodePages)
{
    const QString name = pathOf("") + QString::fromUtf8("Gr\u00f6\u00dfe_\u65e5\u672c_\u0416.tst");
    std::FILE* out = openFile(name, QStringLiteral("wb"));
    ASSERT_NE(out, nullptr);
    EXPECT_GE(std::fputs("voxels", out), 0);
    EXPECT_EQ(std::fclose(out), 0);

    std::FILE* in = openFile(name, QStringLiteral("rb"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(readRest(in), "voxels");
    std::fclose(in);
    // Reading through a std::filesystem path proves that the file on disk bears the requested
    // name, which a round trip through openFile alone would not show.
    EXPECT_EQ(readFile(std::filesystem::path(name.toStdU16String())), "voxels");
}

}  // namespace
}  // namespace tessaro
