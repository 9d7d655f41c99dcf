/*
 * Exercises container files that hold a text header of key lines, padded to a fixed length,
 * followed by binary data. For writing, open(0) or openTyped(0, tag) fixes the header length and
 * returns a stream placed behind it; the data goes to a temporary file beside the target, which
 * close or the destructor then puts in the target's place. For reading, open(1) or openTyped(1,
 * tag) checks the header and leaves the stream at the data. Most failures give null or false with
 * an error message, but a header that outgrows its area makes close throw. The helpers look at the
 * raw bytes and count the files in the test's own folder.
 */
#include "core/TSTufLib/TufFile.h"

#include "core/TSTufLib/TufKeys.h"
#include "core/results/BuildInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Each test works in a folder of its own, also when all run in one process.
fs::path caseDir()
{
    // current_test_info() gives null outside a running test, so this and the helpers built on it
    // may only be called from a test body.
    const fs::path dir = testing::testDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    return dir;
}

std::string pathOf(const char* name)
{
    return (caseDir() / name).string();
}

// The lines of a header area up to its first zero byte or blank padding.
std::vector<std::string> headerLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // pos is at the start of a line on each check, so blanks between key and value do not end the
    // loop; only padding does.
    while (pos < bytes.size() && bytes[pos] != ' ' && bytes[pos] != '\0') {
        const std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            break;
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// Files left beside the targets: temporary files must never stay behind.
std::size_t fileCount()
{
    std::size_t n = 0;
    // Folders are left out of the count, so a test may create one as a target without changing the
    // expected number.
    for (const auto& e : fs::directory_iterator(caseDir()))
        n += e.is_regular_file() ? 1 : 0;
    return n;
}

std::string containerWith(const std::string& headerText, std::size_t length, const std::string& data = "")
{
    std::string bytes = headerText;
    // resize pads a short text with zeros but cuts a long one, so the header area has the given
    // length either way. The data then begins exactly at that offset.
    bytes.resize(length, '\0');
    return bytes + data;
}

TEST(TufFileTest, WritesDefaultHeaderInOneBlock)
{
    const std::string path = pathOf("default.tuf");
    {
        TufFile f(path);
        std::FILE* stream = f.openTyped(0, "VAP1");
        ASSERT_NE(stream, nullptr) << f.getErrorMessage();
        EXPECT_EQ(f.getHeaderLength(), 512);
        // The stream already stands behind the header area, so the caller writes data without
        // seeking.
        EXPECT_EQ(std::ftell(stream), 512);
        EXPECT_TRUE(f.close());
        EXPECT_EQ(f.getFile(), nullptr);
    }
    const std::string bytes = testing::readFile(path);
    ASSERT_EQ(bytes.size(), 512u);
    const std::vector<std::string> lines = headerLines(bytes);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "TufVersion VAP1");
    EXPECT_EQ(lines[1], "HeaderLength 512");
    const QRegularExpression date(
        "^DateOfCreation (Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "[0-3][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]$");
    EXPECT_TRUE(date.match(QString::fromStdString(lines[2])).hasMatch()) << lines[2];
    EXPECT_EQ(lines[3], "TessaroEdition 2017");
    EXPECT_EQ(lines[4], std::string("TessaroRevision ") + BuildInfo::revision());
    EXPECT_EQ(lines[5], "TessaroPlatform 64 bit Linux");
    std::size_t textLength = 0;
    for (const std::string& l : lines)
        textLength += l.size() + 1;
    // Each line counts with its line end. From there blanks fill the area up to byte 510, and the
    // last byte, 511, is a zero that ends the text.
    EXPECT_EQ(bytes.find_first_not_of(' ', textLength), 511u);
    EXPECT_EQ(bytes[511], '\0');
    EXPECT_EQ(fileCount(), 1u);
}

// A header text of exactly `length` characters: the tag, the length key and
// one filler line.
void fillHeader(TufFile& f, std::size_t length)
{
    // Clearing first leaves just the three lines counted here. "Pad", a separator and the line end
    // take 5 characters, so length 200 needs 200 - 16 - 18 - 5 = 161 fillers. The length must be
    // at least 39, since the unsigned subtraction would wrap below that.
    f.clear();
    f.setVersion("VAP1");                 // 16 characters
    f.put(TufKeys::HeaderLength, "NONE"); // 18 characters
    f.put("Pad", std::string(length - 16 - 18 - 5, 'x'));
}

TEST(TufFileTest, ReservesHeaderLengthInBlocksOf512)
{
    const std::string path = pathOf("reserve.tuf");
    TufFile f(path);
    fillHeader(f, 200);
    // The value set here is room to reserve in addition to the text, not the final length. 1024 +
    // 200 + 32 = 1256 needs three blocks; after open, getHeaderLength returns the resulting 1536.
    f.setHeaderLength(1024);
    ASSERT_NE(f.open(0), nullptr);
    EXPECT_EQ(f.getHeaderLength(), 1536);  // 512 * ceil((1024 + 200 + 32) / 512)
    EXPECT_TRUE(f.close());
    EXPECT_EQ(fs::file_size(path), 1536u);
}

TEST(TufFileTest, LateKeysReachTheFileOnlyThroughAMerge)
{
    const std::string path = pathOf("late.tuf");
    {
        TufFile f(path);
        ASSERT_NE(f.openTyped(0, "VAP1"), nullptr);
        // The header was already written by openTyped, so this put changes only the map in memory.
        f.put("Direct", "1");
        EXPECT_TRUE(f.close());
    }
    TufFile r(path);
    ASSERT_NE(r.open(1), nullptr);
    EXPECT_FALSE(r.contains("Direct"));
    r.close();

    {
        TufFile f(path);
        ASSERT_NE(f.openTyped(0, "VAP1"), nullptr);
        f.put("Direct", "1");
        // Even an empty map passed to setHeader makes close write the header again, and that takes
        // the earlier put along.
        f.setHeader(StringMap());
    }  // the destructor closes
    ASSERT_NE(r.open(1), nullptr);
    EXPECT_STREQ(r.get("Direct"), "1");
}

TEST(TufFileTest, HeaderThatOutgrowsItsLengthKeepsTheOldFile)
{
    const std::string path = pathOf("grow.tuf");
    testing::writeFile(path, "previous");
    {
        TufFile f(path);
        // 480 characters and the reserve of 32 fill one block exactly; with one more character the
        // header would take two.
        fillHeader(f, 480);
        ASSERT_NE(f.open(0), nullptr);
        ASSERT_EQ(f.getHeaderLength(), 512);
        // "HeaderLength 512" is one character shorter than with "NONE".
        StringMap late;
        // 480 - 16 - 17 - 5 + 31 gives 473 fillers, so the whole text has 16 + 17 + 5 + 473 = 511
        // characters. That leaves one byte of the 512 for the closing zero.
        late.put("Pad", std::string(480 - 16 - 17 - 5 + 31, 'x'));
        f.setHeader(late);  // 511 characters: fits without a blank
        std::string text;
        f.toString(text);
        ASSERT_EQ(text.size(), 511u);
        // One filler more takes the byte that the closing zero needs, so this is the smallest text
        // that no longer fits.
        late.put("Pad", std::string(480 - 16 - 17 - 5 + 32, 'x'));
        f.setHeader(late);  // 512 characters
        try {
            f.close();
            FAIL() << "close accepted a header longer than its area";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "TufFile::open(): Specified header length is too short!");
        }
        EXPECT_NE(f.getFile(), nullptr);  // still open for another attempt
    }  // the destructor must neither throw nor replace the old file
    EXPECT_EQ(testing::readFile(path), "previous");
    // Only the old target is left: the destructor removed the temporary file as well.
    EXPECT_EQ(fileCount(), 1u);

    TufFile retry(path);
    fillHeader(retry, 480);
    ASSERT_NE(retry.open(0), nullptr);
    StringMap late;
    late.put("Pad", std::string(480 - 16 - 17 - 5 + 31, 'x'));
    retry.setHeader(late);
    EXPECT_TRUE(retry.close());
    const std::string bytes = testing::readFile(path);
    ASSERT_EQ(bytes.size(), 512u);
    // The header text ends with its line end at offset 510, directly followed by the zero at 511.
    // The length 4 keeps that zero in the expected string.
    EXPECT_EQ(bytes.substr(508, 4), std::string("xx\n\0", 4));
}

TEST(TufFileTest, ExceptionWhileWritingKeepsTheOldFile)
{
    const std::string path = pathOf("old.tuf");
    testing::writeFile(path, "previous");
    try {
        // f is created inside the try block so that its destructor runs while the exception
        // unwinds the stack, before the checks. At a normal end of scope the destructor would
        // finish the file; here it must discard it.
        TufFile f(path);
        std::FILE* stream = f.openTyped(0, "VAP1");
        ASSERT_NE(stream, nullptr);
        std::fputs("partial", stream);
        throw std::runtime_error("computation failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(testing::readFile(path), "previous");
    EXPECT_EQ(fileCount(), 1u);
}

// A run killed while writing leaves its temporary; the next write of the same
// target removes it once its writer process is gone, and only then.
TEST(TufFileTest, TemporariesOfDeadWritersGoWhenTheTargetIsNextWritten)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, without running the exit handlers or flushing the stream
    // buffers it inherited from the test program.
    if (child == 0)
        ::_exit(0);
    // Until it is waited for, an ended child still holds its process number and would look alive.
    // After this call the number belongs to a process that is gone.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(::getpid());
    // The names differ in one respect each: a writer that is gone, a writer that still runs (this
    // process), no process number, and another target. Only the first may be removed.
    for (const std::string& name : {"t.tuf.tmp" + dead + "_deadbeef", "t.tuf.tmp" + alive + "_00000001",
                                    std::string("t.tuf.tmp0123abcd"), "u.tuf.tmp" + dead + "_00000002"})
        testing::writeFile(pathOf(name.c_str()), "partial");
    {
        TufFile f(pathOf("t.tuf"));
        ASSERT_NE(f.openTyped(0, "VAP1"), nullptr) << f.getErrorMessage();
        EXPECT_TRUE(f.close());
    }
    EXPECT_FALSE(fs::exists(pathOf(("t.tuf.tmp" + dead + "_deadbeef").c_str())));
    EXPECT_TRUE(fs::exists(pathOf(("t.tuf.tmp" + alive + "_00000001").c_str())));
    EXPECT_TRUE(fs::exists(pathOf("t.tuf.tmp0123abcd")));  // no pid: its writer cannot be known
    EXPECT_TRUE(fs::exists(pathOf(("u.tuf.tmp" + dead + "_00000002").c_str())));  // another target
    EXPECT_TRUE(fs::exists(pathOf("t.tuf")));
    // Three of the four temporaries remain, plus the new target.
    EXPECT_EQ(fileCount(), 4u);
}

TEST(TufFileTest, FailedWritesAreReportedAndKeepTheOldFile)
{
    // A target that cannot be replaced: a folder of that name.
    const std::string folder = pathOf("folder.tuf");
    fs::create_directory(folder);
    TufFile blocked(folder);
    // Opening succeeds because the data first goes to a temporary file beside the folder; only the
    // replacement at close fails.
    ASSERT_NE(blocked.openTyped(0, "VAP1"), nullptr);
    EXPECT_FALSE(blocked.close());
    // rfind with position 0 compares just the beginning, since the system's own error text
    // follows.
    EXPECT_EQ(blocked.getErrorMessage().rfind("Could not write file '" + folder + "': ", 0), 0u)
        << blocked.getErrorMessage();
    EXPECT_TRUE(fs::is_directory(folder));

    // With the parent folder missing, not even the temporary file can be created, so this fails at
    // open and not at close.
    TufFile nowhere(pathOf("missing/x.tuf"));
    EXPECT_EQ(nowhere.openTyped(0, "VAP1"), nullptr);
    EXPECT_EQ(nowhere.getErrorMessage(), "Could not open file '" + pathOf("missing/x.tuf") + "' for writing.");

    // Disk full: the file size limit makes the flush at close fail.
    const std::string path = pathOf("full.tuf");
    testing::writeFile(path, "previous");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit fails with
    // an error that can be reported.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the test may raise it again without special rights. 4096
    // bytes have room for the header but not for the 100000 bytes of data.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool closed = true;
    std::string message;
    {
        TufFile f(path);
        std::FILE* stream = f.openTyped(0, "VAP1");
        // An ASSERT here would return from the test with the low limit and the ignored signal
        // still in force. The results are therefore kept in closed and message and checked after
        // both are restored.
        if (stream) {
            const std::string data(100000, 'd');
            // The result of fwrite is not looked at, so the failure has to show in the result of
            // close.
            std::fwrite(data.data(), 1, data.size(), stream);
            closed = f.close();
            message = f.getErrorMessage();
        }
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(closed);
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_EQ(testing::readFile(path), "previous");
    EXPECT_EQ(fileCount(), 1u);
}

TEST(TufFileTest, ReadsHeaderLengthFromTheFirst512BytesOr8192)
{
    // Written by a console program: several blanks or a tab before values,
    // zero padding, and a length key beyond the first 512 bytes.
    std::string text = "TufVersion   VAP1\nNx\t\t10\n";
    for (int i = 0; i < 30; ++i)
        text += "Info:Line" + std::to_string(i) + " some descriptive text\n";
    text += "HeaderLength 8192\n";
    // Makes sure that the first 512 bytes do not contain the length key, so that the header must
    // be read with 8192 bytes to find it.
    ASSERT_GT(text.find("HeaderLength"), 512u);
    const std::string path = pathOf("late-length.tuf");
    testing::writeFile(path, containerWith(text, 8192, "DATA"));
    TufFile f(path);
    std::FILE* stream = f.openTyped(1, "VAP1");
    ASSERT_NE(stream, nullptr) << f.getErrorMessage();
    EXPECT_EQ(f.getHeaderLength(), 8192);
    EXPECT_EQ(f.getLong("Nx"), 10);
    EXPECT_STREQ(f.get("TufVersion"), "VAP1");
    char data[5] = {0};
    // Reading "DATA" right after opening shows that the stream stands at offset 8192.
    ASSERT_EQ(std::fread(data, 1, 4, stream), 4u);
    EXPECT_STREQ(data, "DATA");
}

TEST(TufFileTest, HeaderWithoutLengthKeyReadsPastTheEndOfAShortFileAsZeros)
{
    const std::string path = pathOf("short.tuf");
    // Without a length key the header counts as 8192 bytes, twice the size of this file; the
    // absent half reads as zeros. A length key that reaches beyond the file is refused instead, as
    // the table of bad files shows.
    testing::writeFile(path, containerWith("TufVersion TPP1\nNx 3\n", 4096));
    TufFile f(path);
    ASSERT_NE(f.openTyped(1, "TPP1"), nullptr) << f.getErrorMessage();
    EXPECT_EQ(f.getHeaderLength(), 8192);
    EXPECT_EQ(f.getLong("Nx"), 3);
    EXPECT_TRUE(f.close());
}

TEST(TufFileTest, RefusesFilesThatAreNotContainers)
{
    const std::string garbage = [] {
        std::string bytes(3000, '\0');
        // The fixed start value gives the same bytes in every run. Unsigned overflow wraps by
        // definition, and the shift takes higher bits because the low ones of such a generator
        // repeat quickly.
        unsigned state = 12345;
        for (char& c : bytes) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 16);
        }
        return bytes;
    }();
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // A typed getter would read "5x12" as 5 and "12abc" as 12, but opening insists on complete
    // numbers. In the late case 520 fillers push the length key past the first 512 bytes, where it
    // then claims that the header ends at 512. Two billion images could not be described in a 512
    // byte header, and three extents of 2^32 multiply to 2^96, beyond 64 bits.
    const Case cases[] = {
        {"empty", ""},
        {"garbage", garbage},
        {"no tag", containerWith("HeaderLength 512\nNx 1\n", 512)},
        {"length not a number", containerWith("TufVersion VAP1\nHeaderLength 5x12\n", 512)},
        {"negative length", containerWith("TufVersion VAP1\nHeaderLength -512\n", 512)},
        {"zero length", containerWith("TufVersion VAP1\nHeaderLength 0\n", 512)},
        {"length beyond the file", containerWith("TufVersion VAP1\nHeaderLength 1024\n", 1000)},
        {"huge length", containerWith("TufVersion VAP1\nHeaderLength 99999999999\n", 512)},
        {"truncated header", containerWith("TufVersion VAP1\nHeaderLength 512\n", 300)},
        {"late length disagrees", containerWith("TufVersion VAP1\n" + std::string(520, '#') + "\nHeaderLength 512\n",
                                                8192)},
        {"extent not a number", containerWith("TufVersion VAP1\nHeaderLength 512\nNx 12abc\n", 512)},
        {"image count not a number",
         containerWith("TufVersion VAP1\nHeaderLength 512\nNumberOfImages 1e9\n", 512)},
        {"image count beyond the header",
         containerWith("TufVersion VAP1\nHeaderLength 512\nNumberOfImages 2000000000\n", 512)},
        {"row count negative", containerWith("TufVersion VAP1\nHeaderLength 512\nNumberOfArrays 1\n"
                                             "Array1:NumberOfRows -1\nArray1:Types double\n",
                                             512)},
        {"image size overflows",
         containerWith("TufVersion VAP1\nHeaderLength 512\nNx 4294967296\nNy 4294967296\nNz 4294967296\n"
                       "NumberOfImages 1\nImage1:Types double\nImage1:Grids center\n",
                       512)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pathOf("bad.tuf");
        testing::writeFile(path, c.bytes);
        TufFile f(path);
        EXPECT_EQ(f.open(1), nullptr);
        EXPECT_EQ(f.getErrorMessage(), "File' " + path + "' is not a TUF file.");
        EXPECT_EQ(f.getFile(), nullptr);
    }

    TufFile missing(pathOf("nothing.tuf"));
    EXPECT_EQ(missing.open(1), nullptr);
    EXPECT_EQ(missing.getErrorMessage(), "File '" + pathOf("nothing.tuf") + "' not found.");
}

TEST(TufFileTest, OpenTypedRefusesAnotherTag)
{
    const std::string path = pathOf("tpp.tuf");
    {
        // Nothing closes this file explicitly; the end of the scope finishes it before it is read
        // below.
        TufFile f(path);
        ASSERT_NE(f.openTyped(0, "TPP1"), nullptr);
    }
    TufFile f(path);
    EXPECT_EQ(f.openTyped(1, "VAP1"), nullptr);
    EXPECT_EQ(f.getErrorMessage(), "'" + path + "' is not a VAP1 file.");
    EXPECT_EQ(f.getFile(), nullptr);
    // The refused open has released its stream, so the same object can be opened again with the
    // matching tag.
    EXPECT_NE(f.openTyped(1, "TPP1"), nullptr);
    EXPECT_EQ(f.getVersionTag(), "TPP1");
}

TEST(TufFileTest, ComputesBlockSizesAndOffsetsFromTheHeader)
{
    TufFile f(pathOf("layout.tuf"));
    // No file is open in this part: the sizes come from the header entries alone.
    f.put("Nx", "10");
    f.put("Ny", "20");
    f.put("Nz", "30");
    f.put("Image1:Types", "double, double ,double");
    f.put("Image1:Grids", "corner,corner,corner");
    f.put("Image2:Types", "double,double,double");
    f.put("Image2:Grids", "center,center,center");
    f.put("Image3:Types", "double,nonsense");
    f.put("Image3:Grids", "center,center");
    f.put("Array1:NumberOfRows", "7");
    f.put("Array1:Types", "int8,uint64");
    f.pushPrefix("Image1");
    // Corner values need one point more than cells in each direction, while center values have one
    // for each cell, so image 2 has 10 * 20 * 30 * 24 bytes. Blanks around type names do not
    // matter: " double " still counts 8 bytes.
    EXPECT_EQ(f.imageByteSize(1), 171864u);  // 11 * 21 * 31 * 24
    EXPECT_EQ(f.getPrefix(), "");            // the prefix is dropped
    EXPECT_EQ(f.imageByteSize(2), 144000u);
    EXPECT_EQ(f.imageByteSize(3), 48000u);   // an unknown type counts 0 bytes
    // Seven rows of 1 + 8 bytes.
    EXPECT_EQ(f.arrayByteSize(1), 63u);
    EXPECT_EQ(TufFile::typeSize("uint16"), 2u);
    EXPECT_EQ(TufFile::typeSize("Float"), 0u);
    EXPECT_EQ(f.seekToImage(1), nullptr);    // not open

    // Two images of 1000 bytes each.
    f.put("Nx", "5");
    f.put("Ny", "5");
    f.put("Nz", "5");
    // 5 * 5 * 5 = 125 cells with 8 bytes each give 1000, either from one double or from two int32.
    // A single grid entry is enough for both columns of image 2.
    f.put("Image1:Types", "double");
    f.put("Image1:Grids", "center");
    f.put("Image2:Types", "int32,int32");
    f.put("Image2:Grids", "center");
    // The offset of an array needs this count, because the data of all images lies before the
    // first array.
    f.put("NumberOfImages", "2");
    std::FILE* stream = f.openTyped(0, "VAP1");
    ASSERT_NE(stream, nullptr);
    const long L = f.getHeaderLength();
    ASSERT_EQ(f.seekToImage(2), stream);
    EXPECT_EQ(std::ftell(stream), L + 1000);
    // An offset adds up the blocks in front: two images of 1000 bytes and array 1 with 63. Array 2
    // itself needs no header entries for that.
    ASSERT_EQ(f.seekToArray(2), stream);
    EXPECT_EQ(std::ftell(stream), L + 2000 + 63);
    ASSERT_EQ(f.seekToImage(1), stream);
    EXPECT_EQ(std::ftell(stream), L);
}

TEST(TufFileTest, FindsBlocksByTrimmedName)
{
    TufFile f(pathOf("names.tuf"));
    f.put("NamesOfImages", "Pressure,Velocity, Velocity2");
    f.put("NamesOfArrays", "Particles");
    // Positions count from 1, and -1 means not found. The name sought is trimmed before the
    // comparison, the items of the list are not.
    EXPECT_EQ(f.imageIndex(" Velocity "), 2);
    EXPECT_EQ(f.imageIndex("Pressure"), 1);
    EXPECT_EQ(f.imageIndex("Velocity2"), -1);  // the item ' Velocity2' keeps its blank
    EXPECT_EQ(f.getErrorMessage(), "Image 'Velocity2'not included in file.");
    EXPECT_EQ(f.seekToImage(std::string("Missing")), nullptr);
    EXPECT_EQ(f.arrayIndex("\tParticles\n"), 1);
    EXPECT_EQ(f.arrayIndex("Tracks"), -1);
}

TEST(TufFileTest, RecognisesContainersByTheirFirstBlock)
{
    const std::string header = "TufVersion VAP1\nHeaderLength 512\n";
    struct Case
    {
        const char* name;
        std::string bytes;
        bool isTuf;
    };
    // The probe needs a complete block of 512 bytes, so a single byte less already gives false.
    // The tag must also stand before the first zero byte; the length 6 keeps that zero inside the
    // string.
    const Case cases[] = {
        {"full block", containerWith(header, 512), true},
        {"511 bytes", containerWith(header, 511), false},
        {"no tag", containerWith("HeaderLength 512\n", 512), false},
        {"tag after a zero byte", containerWith(std::string("Nx 1\n\0", 6) + "TufVersion VAP1\n", 512), false},
    };
    for (const Case& c : cases) {
        const std::string path = pathOf("probe.tuf");
        testing::writeFile(path, c.bytes);
        EXPECT_EQ(TufFile::isTufFile(path), c.isTuf) << c.name;
        EXPECT_EQ(TufFile::isTufFile(QString::fromStdString(path)), c.isTuf) << c.name;
    }
    EXPECT_FALSE(TufFile::isTufFile(pathOf("nothing.tuf")));
}

TEST(TufFileTest, WidePathsNameTheSameFileAsQtPaths)
{
    const QString path = QString::fromStdString(caseDir().string()) + QString::fromUtf8("/gr\u00f6\u00dfe \u4f53.tuf");
    const std::wstring wide = path.toStdWString();
    {
        // Written under the wide path and read back under the Qt path: both must lead to the same
        // name on disk, also for characters outside ASCII.
        TufFile out(wide);
        out.put(TufKeys::Nx, "3");
        ASSERT_NE(out.openTyped(0, "VAP1"), nullptr) << out.getErrorMessage();
        EXPECT_TRUE(out.close());
    }
    EXPECT_TRUE(TufFile::isTufFile(wide));
    TufFile in(path);
    ASSERT_NE(in.openTyped(1, "VAP1"), nullptr) << in.getErrorMessage();
    EXPECT_EQ(in.getLong(TufKeys::Nx, 0), 3);
    in.close();
    // A path that cannot be opened gives false, not an exception.
    EXPECT_FALSE(TufFile::isTufFile(std::wstring(L"/no/such/folder/x.tuf")));
}

TEST(TufFileTest, CopiesSettingsMapValuesInNameOrder)
{
    SettingsMap settings;
    settings.put("B:Y", "2");
    settings.put("A", "1");
    settings.put("B:X", "C://data");
    // The pushed prefix must not limit or change what setHeader copies: the keys arrive in full,
    // "A" included, and the settings keep their prefix. The values were put in as B:Y, A, B:X, so
    // the order expected below is not that of insertion.
    settings.push("B");
    TufFile f(pathOf("settings.tuf"));
    f.clear();
    f.setHeader(settings);
    EXPECT_EQ(f.getEntries(), (std::vector<StringMap::Entry>{{"A", "1"}, {"B:X", "C://data"}, {"B:Y", "2"}}));
    EXPECT_EQ(settings.currentPrefix(), "B");
}

}  // namespace
}  // namespace tessaro
