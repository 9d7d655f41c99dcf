/*
 * Checks VolumeFileAM, which reads and writes label volumes as a text header followed by
 * run-length coded bytes. Input files come from amHeader plus hand-coded runs, from a Python
 * encoder, or from the class's own writer, and are read back as a material grid, a 16-bit grid, a
 * histogram or a voxel length. In the data, a count byte up to 127 repeats the next byte, while
 * 0x80 + n announces n literal bytes. Messages are checked through LogCapture, or through
 * RecordedBoxes, which takes the place of the message box host while it lives.
 */
#include "structure/files/VolumeFileAM.h"

#include "FileTestSupport.h"
#include "structure/files/Histogram.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"

#include <QStringList>

#include <optional>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::pathOf;
using testing::readFile;
using testing::runPython;
using testing::testDir;
using testing::writeFile;

// The text ends right after the "@1" line, so callers append the coded bytes directly. A different
// first line lets a test present another format version.
std::string amHeader(const std::string& lattice, const std::string& box, const std::string& data,
                     const std::string& first = "# AmiraMesh BINARY-LITTLE-ENDIAN 2.1")
{
    return first + "\n\n" + lattice + "\n\nParameters {\n    BoundingBox " + box + ",\n}\n\n" + data +
           "\n\n# Data section follows\n@1\n";
}

// A label volume of nx x ny x nz labels (x + 2y + 3z) % modulus, HxByteRLE-coded
// by numpy with repeat runs and literal runs that cross rows and split 16-bit labels.
const QString kMakeAm = QStringLiteral(R"(
import sys, numpy as np
name, kind, nx, ny, nz, modulus = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7])
z, y, x = np.meshgrid(np.arange(nz), np.arange(ny), np.arange(nx), indexing='ij')
labels = ((x + 2 * y + 3 * z) % modulus).astype('<u2' if kind == 'ushort' else 'u1')
raw = labels.tobytes()
out = bytearray()
i = 0
while i < len(raw):
    j = i
    while j < len(raw) and j - i < 127 and raw[j] == raw[i]:
        j += 1
    if j - i >= 3:
        out += bytes([j - i, raw[i]])
        i = j
    else:
        n = min(5, len(raw) - i)
        out += bytes([0x80 + n]) + raw[i:i + n]
        i += n
out += bytes([0x00, 0x09, 0x80])  # empty runs
with open(name, 'wb') as f:
    f.write(b'# AmiraMesh BINARY-LITTLE-ENDIAN 2.1\n\n\ndefine Lattice %d %d %d\r\n\nParameters {\n'
            b'    BoundingBox 0 %d 0 %d 0 %d,\n}\n\nLattice { %s Labels } @1(HxByteRLE,%d)\n\n@1\n'
            % (nx, ny, nz, nx * 2, ny * 2, nz * 2, kind.encode(), len(out)))
    f.write(out)
)");

// The modulus sets the largest label, modulus - 1. It must not exceed 16 here, because readVG
// accepts labels only up to 15.
struct NumpyAmCase
{
    const char* name;
    const char* kind;
    int modulus;
};

class VolumeFileAMNumpyTest : public ::testing::TestWithParam<NumpyAmCase>
{
};

TEST_P(VolumeFileAMNumpyTest, NumpyCodedLabelsImportAsMaterialIDs)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    const NumpyAmCase& c = GetParam();
    const QString problem = runPython(kMakeAm, {"np.am", c.kind, "7", "5", "3", QString::number(c.modulus)});
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    VolumeFileAM file(pathOf("np.am"));
    auto grid = file.readVG();
    ASSERT_TRUE(grid);
    // The encoder writes a box of twice the lattice size, such as 0 to 14 for 7 voxels. That makes
    // 2 um per voxel, returned in metres.
    EXPECT_DOUBLE_EQ(file.voxelLength(), 2e-6);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(grid->get(x, y, z), (x + 2 * y + 3 * z) % c.modulus);

    VolumeFileAM box(pathOf("np.am"));
    // The first three numbers are the origin and the last three the size. Voxel (0, 0, 0) of the
    // part is therefore (3, 1, 1) of the file, and its far corner (2, 1, 1) is (5, 2, 2), with
    // label 5 + 4 + 6 = 15 before the modulus.
    box.setSubBox(3, 1, 1, 3, 2, 2);
    auto part = box.readVG();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->get(0, 0, 0), (3 + 2 + 3) % c.modulus);
    EXPECT_EQ(part->get(2, 1, 1), (5 + 4 + 6) % c.modulus);
}

// Modulus 1 makes all labels zero, so the 7 * 5 * 3 = 105 bytes form a single repeat run. The
// other two mix short runs, and "Shorts" has two bytes per label, so a run may end in the middle
// of one.
INSTANTIATE_TEST_SUITE_P(Labels, VolumeFileAMNumpyTest,
                         ::testing::Values(NumpyAmCase{"Bytes", "byte", 16}, NumpyAmCase{"Shorts", "ushort", 13},
                                           NumpyAmCase{"LongRuns", "byte", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VolumeFileAMTest, SixteenBitLabelsComeLowByteFirstIntoTheSixteenBitGrid)
{
    // 0x83 literal 3 bytes, then 0x03 x 0x02: labels 0x0201, 0x0203, 0x0202 (low byte first).
    const std::string data = std::string("\x83\x01\x02\x03\x03\x02", 6);
    // The header states 123 data bytes but six follow. The read must still succeed, as these six
    // decode to the three labels the lattice asks for.
    writeFile(testDir() / "s.am", amHeader("define lattice 3 1 1", "0 3 0 1 0 1",
                                           "Lattice { ushort Labels } @1(HxByteRLE,123)") +
                                      data);
    VolumeFileAM file(pathOf("s.am"));
    EXPECT_EQ(file.readVG(), nullptr);  // labels above 15 are no material IDs
    int bits = 0;
    auto grid = file.readVG16(bits);
    ASSERT_TRUE(grid);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(grid->get(0, 0, 0), 0x0201);
    EXPECT_EQ(grid->get(1, 0, 0), 0x0203);
    EXPECT_EQ(grid->get(2, 0, 0), 0x0202);
}

// The default table has 256 bins: ushort labels must land in the 16-bit one.
TEST(VolumeFileAMTest, SixteenBitLabelsFillTheSixteenBitHistogram)
{
    const std::string data = std::string("\x83\x01\x02\x03\x03\x02", 6);
    writeFile(testDir() / "h.am", amHeader("define lattice 3 1 1", "0 3 0 1 0 1",
                                           "Lattice { ushort Labels } @1(HxByteRLE,123)") +
                                      data);
    VolumeFileAM file(pathOf("h.am"));
    auto histogram = file.readHistogram();
    // Success is asked of the file object, because the histogram itself does not tell whether the
    // read came to its end.
    ASSERT_TRUE(file.lastReadSucceeded());
    ASSERT_TRUE(histogram->fineTableOn());
    EXPECT_EQ(histogram->fineCount(0x0201), 1u);
    EXPECT_EQ(histogram->fineCount(0x0203), 1u);
    EXPECT_EQ(histogram->fineCount(0x0202), 1u);
}

TEST(VolumeFileAMTest, WritesTheHeaderAndRunsOfAtMost127)
{
    VG grid;
    // The first layer is 300 voxels of 5, split into 127 + 127 + 46. The second is two voxels of
    // 1, then 298 of 2 as 127 + 127 + 44. The layers meet at different values, so no run crosses
    // them.
    grid.resize(300, 1, 2);
    for (int x = 0; x < 300; ++x)
        grid.set(x, 0, 0, 5);
    for (int x = 0; x < 300; ++x)
        grid.set(x, 0, 1, x < 2 ? 1 : 2);
    VolumeFileAM file(pathOf("w.am"));
    ASSERT_TRUE(file.writeStructure(grid, 2.5e-6));
    // Seven pairs of count and value make 14 bytes, the number the header must state after
    // HxByteRLE.
    const std::string runs = std::string("\x7f\x05\x7f\x05\x2e\x05\x02\x01\x7f\x02\x7f\x02\x2c\x02", 14);
    // The box holds lattice size times voxel length in micrometres: 300 * 2.5 = 750, 1 * 2.5 = 2.5
    // and 2 * 2.5 = 5. The whole file is compared byte for byte, so any change of spacing in the
    // header fails here.
    const std::string expected = "# Avizo BINARY-LITTLE-ENDIAN 2.1\n\n"
                                 "define Lattice 300 1 2\n\n"
                                 "Parameters {\n"
                                 "   Content \"300x1x2 byte, uniform coordinates\",\n"
                                 "   BoundingBox 0.0 750.000000 0.0 2.500000 0.0 5.000000,\n"
                                 "   CoordType \"uniform\"\n"
                                 "}\n\n"
                                 "Lattice { byte Labels } @1(HxByteRLE,14)\n" +
                                 std::string(17, ' ') + "\n# Data section follows\n@1\n" + runs;
    EXPECT_EQ(readFile(testDir() / "w.am"), expected);
}

TEST(VolumeFileAMTest, RandomGridSurvivesWriteAndReadAndNumpyDecodesIt)
{
    VG grid;
    grid.resize(131, 7, 5);
    // fillRandom draws its runs along z, while the file stores x fastest. Neighbouring bytes thus
    // mostly differ, and the writer has to code many short runs.
    testing::fillRandom(grid, 5);
    VolumeFileAM out(pathOf("r.am"));
    ASSERT_TRUE(out.writeStructure(grid, 1.234567e-6));
    VolumeFileAM in(pathOf("r.am"));
    double length = 0;
    ASSERT_TRUE(in.readVoxelLength(length));
    // The length is derived from box extents that the header holds as decimal text with six
    // places, so it is compared with a tolerance.
    EXPECT_NEAR(length, 1.234567e-6, 1e-12);
    auto back = in.readVG();
    ASSERT_TRUE(back);
    const std::vector<unsigned char> voxels = testing::voxelsOf(grid);
    EXPECT_EQ(testing::voxelsOf(*back), voxels);
    // The round trip above has been checked by now, so a machine without numpy returns here and
    // passes instead of skipping the test.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        return;
    // This decoder shares no code with the class, so an error that writer and reader have in
    // common would still show. It requires that the stated count equals the data length and that
    // no run is longer than 127. The relative names work because runPython starts in the test
    // folder.
    const QString problem = runPython(QStringLiteral(R"(
import numpy as np
data = open('r.am', 'rb').read()
head, body = data.split(b'\n@1\n', 1)
count = int(head.split(b'HxByteRLE,')[1].split(b')')[0])
assert count == len(body), (count, len(body))
pairs = np.frombuffer(body, dtype=np.uint8).reshape(-1, 2)
assert (pairs[:, 0] <= 127).all()
np.repeat(pairs[:, 1], pairs[:, 0]).tofile('r.bytes')
)"));
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    // Both sides list the voxels with x fastest, then y, then z.
    EXPECT_EQ(readFile(testDir() / "r.bytes"), std::string(voxels.begin(), voxels.end()));
}

// Records the boxes asked for, in interactive window mode while it lives.
class RecordedBoxes : public MessageBoxHost
{
public:
    // The previous host is remembered before this object takes its place; the destructor needs it
    // to undo the change.
    RecordedBoxes() : m_saved(MessageBoxHost::instance())
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    ~RecordedBoxes() override
    {
        // Leaving window mode before the old host returns mirrors the constructor. The mode is set
        // to fixed values and not restored, so the tests count on running outside window mode.
        Config::instance().setMode(false, false);
        MessageBoxHost::install(m_saved);
    }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    bool canShowBox() const override { return true; }
    unsigned int showBox(int type, QWidget*, const QString& title, const QString& text, unsigned int buttons,
                         unsigned int defaultButton, bool) override
    {
        // One box becomes one string of type, title, text, buttons and default button. Returning
        // the default button answers at once, so no test waits for a user.
        shown << QStringLiteral("%1|%2|%3|%4|%5").arg(type).arg(title, text).arg(buttons).arg(defaultButton);
        return defaultButton;
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}

    QStringList shown;

private:
    MessageBoxHost* m_saved;
};

TEST(VolumeFileAMTest, UnequalSpacingsAreLoggedAndAboveOnePercentWarned)
{
    const QString ok = QString::number(MsgOk);
    // With 100 voxels per axis, an extent of 100 means 1 um. An extent of 100.5 gives 1.005 um,
    // which is logged but stays below one percent. An extent of 102 gives 1.02 um, two percent
    // off, and adds a warning with the average (1 + 1 + 1.02) / 3 = 1.00667 um. An empty warning
    // means that none may appear.
    const struct
    {
        const char* box;
        bool line;
        QString warning;
    } cases[] = {{"0 100 0 100 0 100", false, {}},
                 {"0 100 0 100 0 100.5", true, {}},
                 {"0 100 0 100 0 102", true,
                  "2|Warning|VolumeFileAM: Different voxel lengths: hx = 1 um, hy = 1 um, hz = 1.02 um - using "
                  "average length of 1.00667 um!\n|" + ok + "|" + ok}};
    for (const auto& c : cases) {
        // A million voxels in two-byte runs of at most 127 need at least 15750 bytes, so 20000
        // bytes make the lattice possible for this file size. The zero bytes decode to no voxels,
        // which does not matter, as the loop below asks only for voxel length and extents.
        writeFile(testDir() / "v.am",
                  amHeader("define Lattice 100 100 100", c.box, "Lattice { byte Labels } @1(HxByteRLE,2)") +
                      std::string(20000, '\0'));
        // The same file is read twice: without a window the warning must reach the log as text,
        // with one it must go to the box host. The debug line is expected both times.
        for (const bool window : {false, true}) {
            VolumeFileAM file(pathOf("v.am"));
            LogCapture log;
            std::optional<RecordedBoxes> boxes;
            if (window)
                boxes.emplace();
            double length = 0;
            ASSERT_TRUE(file.readVoxelLength(length)) << c.box;
            EXPECT_EQ(log.contains("[DEBUG] VolumeFileAM: Different voxel lengths"), c.line) << c.box;
            if (window)
                EXPECT_EQ(boxes->shown, c.warning.isEmpty() ? QStringList() : QStringList{c.warning}) << c.box;
            else
                EXPECT_EQ(log.contains("\n** Warning **\n Warning\n VolumeFileAM: Different voxel lengths"),
                          !c.warning.isEmpty())
                    << c.box << log.text();
            // Only equal spacings have an exact expected length; in the other cases the message
            // checks stand for it.
            if (!c.line) {
                EXPECT_DOUBLE_EQ(length, 1e-6);
            }
            // Reading the extents and the data never warns.
            int nx = 0, ny = 0, nz = 0;
            EXPECT_TRUE(file.readFileExtents(nx, ny, nz));
            // The box shown for the voxel length is still in the list, so a second entry would
            // mean that reading the extents warned again.
            if (window) {
                EXPECT_LE(boxes->shown.size(), 1) << c.box;
            }
        }
    }
}

TEST(VolumeFileAMTest, UnwritableFileShowsTheCriticalBox)
{
    VG grid;
    grid.resize(2, 2, 2);
    VolumeFileAM file(pathOf("missing/folder/w.am"));
    {
        // The block ends the window mode before the second attempt, so the same failure is seen
        // first as a box and then as log text.
        RecordedBoxes boxes;
        EXPECT_FALSE(file.writeStructure(grid, 1e-6));
        const QString ok = QString::number(MsgOk);
        EXPECT_EQ(boxes.shown, QStringList{"3|Error|Unable to open AM file for writing!|" + ok + "|" + ok});
    }
    LogCapture log;
    EXPECT_FALSE(file.writeStructure(grid, 1e-6));
    EXPECT_TRUE(log.contains("\n** Critical **\n Error\n Unable to open AM file for writing!\n\n")) << log.text();
}

// The form of the message picks the check: empty for a file without any line, the "Could not
// parse" prefix for header faults, and any other text for faults of lattice size or data, where a
// fragment is enough.
struct BadAmCase
{
    const char* name;
    std::string bytes;
    const char* message;
};

class VolumeFileAMBadTest : public ::testing::TestWithParam<BadAmCase>
{
};

TEST_P(VolumeFileAMBadTest, RefusesTheFileWithItsMessage)
{
    const BadAmCase& c = GetParam();
    writeFile(testDir() / "bad.am", c.bytes);
    VolumeFileAM file(pathOf("bad.am"));
    LogCapture log;
    EXPECT_FALSE(file.readVG());
    const std::string parse = "VolumeFileAM: Could not parse AM file: ";
    if (c.message[0] == '\0') {
        // A file without any line fails without a message of its own.
        EXPECT_FALSE(log.contains(parse)) << log.text();
        EXPECT_TRUE(log.contains("[DEBUG] VolumeFileAM: parseHeader() failed!\n")) << log.text();
    } else if (std::string(c.message).rfind(parse, 0) == 0) {
        // Header faults are debug lines with their bare text.
        EXPECT_TRUE(log.contains(std::string("[DEBUG] ") + c.message)) << log.text();
        EXPECT_FALSE(log.contains(std::string(c.message) + " in '")) << log.text();
    } else {
        EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
}

// The stated count of 4 does not match the two or three data bytes in the cases below, so the
// expected messages must come from other faults.
const std::string kByteData = "Lattice { byte Labels } @1(HxByteRLE,4)";

// In the lattice size cases the data "\x02\x01" is a valid run of two voxels, and only the lattice
// is wrong: zero voxels, a negative size, or 10^15 voxels in a tiny file. "DataEndEarly" yields
// two of four voxels and then a count without its value. In "LiteralRunCutShort" 0x85 announces
// five bytes but two follow. "LabelAboveFifteen" uses 0x10 = 16, the first label past the limit.
INSTANTIATE_TEST_SUITE_P(
    Files, VolumeFileAMBadTest,
    ::testing::Values(
        BadAmCase{"Empty", "", ""},
        BadAmCase{"Ascii", amHeader("define Lattice 2 1 1", "0 2 0 1 0 1", kByteData, "# AmiraMesh ASCII 1.0") +
                               "\x02\x01",
                  "VolumeFileAM: Could not parse AM file: version mismatch!\n"},
        BadAmCase{"HeaderEndsEarly", "# Avizo BINARY-LITTLE-ENDIAN 2.1\ndefine Lattice 2 1 1\n",
                  "VolumeFileAM: Could not parse AM file: unexpected end of header!\n"},
        BadAmCase{"Uncompressed",
                  amHeader("define Lattice 2 1 1", "0 2 0 1 0 1", "Lattice { byte Labels } @1") + "\x01\x01",
                  "VolumeFileAM: Could not parse AM file: unexpected lattice specification!\n"},
        BadAmCase{"NoBoundingBox",
                  "# Avizo BINARY-LITTLE-ENDIAN 2.1\ndefine Lattice 2 1 1\n" + kByteData + "\n@1\n\x02\x01",
                  "VolumeFileAM: Could not parse AM file: Lattice or BoundingBox not found!\n"},
        BadAmCase{"ZeroLattice", amHeader("define Lattice 2 0 1", "0 2 0 1 0 1", kByteData) + "\x02\x01",
                  "does not fit the file"},
        BadAmCase{"NegativeLattice", amHeader("define Lattice -2 1 1", "0 2 0 1 0 1", kByteData) + "\x02\x01",
                  "does not fit the file"},
        BadAmCase{"HugeLattice", amHeader("define Lattice 100000 100000 100000", "0 2 0 1 0 1", kByteData) + "\x02\x01",
                  "does not fit the file"},
        BadAmCase{"DataEndEarly", amHeader("define Lattice 4 1 1", "0 4 0 1 0 1", kByteData) + "\x02\x01\x01",
                  "end before all voxels were decoded"},
        BadAmCase{"LiteralRunCutShort", amHeader("define Lattice 4 1 1", "0 4 0 1 0 1", kByteData) + "\x85\x01\x01",
                  "end before all voxels were decoded"},
        BadAmCase{"LabelAboveFifteen", amHeader("define Lattice 2 1 1", "0 2 0 1 0 1", kByteData) + "\x02\x10",
                  "is no material ID"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro
