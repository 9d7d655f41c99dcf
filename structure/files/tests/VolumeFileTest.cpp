/*
 * Checks two things: how VolumeFile brings values into a grid or histogram, and which reader class
 * its factory picks for a file name. For the first, ScriptedVolume replaces a real format: a
 * test's lambda pushes values in whole-file coordinates through the inherited setters, which clip
 * them to the sub-box and store them in the target of the running call, readVG, readVG16 or
 * readHistogram. The sub-box therefore has to be set before reading, while results are looked up
 * in coordinates that start at the sub-box origin. The factory tests mostly need just a name and
 * compare dynamic types and settings.
 */
#include "structure/files/VolumeFile.h"

#include "FileTestSupport.h"
#include "structure/files/VolumeFileAM.h"
#include "structure/files/VolumeFileASCII.h"
#include "structure/files/VolumeFileAbaqus.h"
#include "structure/files/VolumeFileCLBS.h"
#include "structure/files/VolumeFileDAT.h"
#include "structure/files/VolumeFileIASS.h"
#include "structure/files/VolumeFileRAW.h"
#include "structure/files/VolumeFileStreamLinesTVS.h"
#include "structure/files/VolumeFileT32.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/files/VolumeFileTVS.h"
#include "structure/files/VolumeFileVOL.h"

#include "structure/files/Histogram.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <ostream>
#include <vector>

namespace tessaro {
namespace {

using testing::pathOf;
using testing::testDir;
using testing::writeFile;

// A format whose header and values come from the test.
class ScriptedVolume : public VolumeFile
{
public:
    // The extents play the part of a file header and reach the base class through readFileExtents.
    // The body runs during the read call, not here, so anything it captures by reference must
    // still be alive then.
    ScriptedVolume(int nx, int ny, int nz, std::function<bool(ScriptedVolume&)> body)
        : VolumeFile(QStringLiteral("scripted")), m_body(std::move(body))
    {
        m_fileExtents[0] = nx;
        m_fileExtents[1] = ny;
        m_fileExtents[2] = nz;
    }
    bool readFileExtents(int& nx, int& ny, int& nz) override
    {
        nx = m_fileExtents[0];
        ny = m_fileExtents[1];
        nz = m_fileExtents[2];
        return true;
    }
    // The scripted numbers count as labels, in keeping with tests that expect them back
    // unsegmented.
    bool hasMaterialIDs() const override { return true; }
    // The body's return value is the result of the read, which is how a test scripts a failure.
    bool read() override { return m_body(*this); }
    bool write() override { return false; }
    // A body calls this before it pushes values, because the width decides which bits a 16-bit
    // target keeps.
    void setSourceBits(int bits) { m_sourceBits = bits; }

private:
    int m_fileExtents[3];
    std::function<bool(ScriptedVolume&)> m_body;
};

// Collects one x row in grid coordinates, so index 0 is the sub-box origin and not the start of
// the file's axis.
std::vector<int> row(const VG& g, int y, int z)
{
    std::vector<int> r;
    for (int x = 0; x < g.nx(); ++x)
        r.push_back(g.get(x, y, z));
    return r;
}

// Counterpart of row() along z, which lets the same expected vectors serve both directions.
std::vector<int> column(const VG& g, int x, int y)
{
    std::vector<int> c;
    for (int z = 0; z < g.nz(); ++z)
        c.push_back(g.get(x, y, z));
    return c;
}

TEST(VolumeFileTest, RowIntoASubBoxStartsAtItsOrigin)
{
    // The lambda supplies the full row of four although the box covers x = 1 and 2 alone, so
    // clipping is left to setRowX.
    ScriptedVolume f(4, 1, 1, [](ScriptedVolume& v) {
        const std::uint32_t values[] = {5, 6, 7, 8};
        v.setRowX(0, 0, values, 0, 4);
        return true;
    });
    f.setSubBox(1, 0, 0, 2, 1, 1);
    const auto g = f.readVG();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nx(), 2);
    EXPECT_EQ(g->get(0, 0, 0), 6);
    EXPECT_EQ(g->get(1, 0, 0), 7);
    // Two voxels share a byte with the lower x in the low half: 6 at x = 0 and 7 at x = 1 give
    // 0x76.
    EXPECT_EQ(g->data()[0], 0x76);
    EXPECT_EQ(g->voxelCount(6), 1u);
}

// One run of values laid over an axis of 9 voxels. With first = 5 and four values the run covers 5
// .. 8; only 5 and 6 lie in the sub-box, so 1 and 2 end up at its positions 3 and 4.
struct RunCase {
    const char* name;
    int first;
    std::vector<std::uint32_t> values;
    std::vector<int> expected;  // the 5 voxels of the sub-box 2 .. 6
};

// googletest finds this by argument-dependent lookup and prints the case name instead of a byte
// dump, so it must stay in the namespace of RunCase.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class VolumeFileRunTest : public ::testing::TestWithParam<RunCase> {};

// Sub-box 2 .. 6 of a 9-voxel axis, pre-filled with 15 so that every
// neighbouring half-byte that must survive is visible.
TEST_P(VolumeFileRunTest, ClipsRunsAlongXToTheSubBox)
{
    const RunCase& c = GetParam();
    ScriptedVolume f(9, 2, 2, [&](ScriptedVolume& v) {
        const std::uint32_t fill[9] = {15, 15, 15, 15, 15, 15, 15, 15, 15};
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z)
                v.setRowX(y, z, fill, 0, 9);
        // Has to come after the fill, which would otherwise overwrite the run.
        v.setRowX(1, 1, c.values.data(), c.first, int(c.values.size()));
        return true;
    });
    f.setSubBox(2, 0, 0, 5, 2, 2);
    const auto g = f.readVG();
    ASSERT_TRUE(g);
    EXPECT_EQ(row(*g, 1, 1), c.expected);
    // These two rows differ from the target in y or in z alone, so a run that spills into a
    // neighbour changes one of the 15s.
    EXPECT_EQ(row(*g, 0, 1), std::vector<int>(5, 15));
    EXPECT_EQ(row(*g, 1, 0), std::vector<int>(5, 15));
}

// Same cases with the axes exchanged: the run now goes through setColumnZ, where successive values
// lie a whole slice apart instead of side by side.
TEST_P(VolumeFileRunTest, ClipsRunsAlongZToTheSubBox)
{
    const RunCase& c = GetParam();
    ScriptedVolume f(2, 2, 9, [&](ScriptedVolume& v) {
        const std::uint32_t fill[9] = {15, 15, 15, 15, 15, 15, 15, 15, 15};
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
                v.setColumnZ(x, y, fill, 0, 9);
        v.setColumnZ(1, 1, c.values.data(), c.first, int(c.values.size()));
        return true;
    });
    f.setSubBox(0, 0, 2, 2, 2, 5);
    const auto g = f.readVG();
    ASSERT_TRUE(g);
    EXPECT_EQ(column(*g, 1, 1), c.expected);
    EXPECT_EQ(column(*g, 0, 1), std::vector<int>(5, 15));
    EXPECT_EQ(column(*g, 1, 0), std::vector<int>(5, 15));
}

// The cases place the run in each position relative to 2 .. 6. OverBothEnds covers 1 .. 8, so its
// first value is skipped and the next five, 2 to 6, are kept. WhollyBefore and WhollyBehind end at
// 1 and begin at 7, directly beside the box, where an error of one would show. In MasksToFourBits
// 0x13 becomes 3 and 0xF2 becomes 2.
INSTANTIATE_TEST_SUITE_P(
    Runs, VolumeFileRunTest,
    ::testing::Values(RunCase{"Inside", 3, {1, 2}, {15, 1, 2, 15, 15}},
                      RunCase{"OverTheStart", 0, {1, 2, 3, 4}, {3, 4, 15, 15, 15}},
                      RunCase{"OverTheEnd", 5, {1, 2, 3, 4}, {15, 15, 15, 1, 2}},
                      RunCase{"OverBothEnds", 1, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 4, 5, 6}},
                      RunCase{"WhollyBefore", 0, {1, 2}, {15, 15, 15, 15, 15}},
                      RunCase{"WhollyBehind", 7, {1, 2}, {15, 15, 15, 15, 15}},
                      RunCase{"MasksToFourBits", 2, {0x13, 0xF2}, {3, 2, 15, 15, 15}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST(VolumeFileTest, ValuesOutsideTheSubBoxAreDropped)
{
    ScriptedVolume f(3, 3, 3, [](ScriptedVolume& v) {
        const std::uint32_t values[] = {9, 9, 9};
        v.setColumnZ(1, 2, values, 0, 3);  // y outside
        // The column is inside in x and y, but the box holds z = 1 and 2, so two of the three
        // nines survive.
        v.setColumnZ(1, 1, values, 0, 3);
        v.setRowX(2, 1, values, 0, 3);  // y outside
        v.setRowX(1, 0, values, 0, 3);  // z outside
        // The one accepted voxel: file position (1, 0, 1) is the box origin and becomes (0, 0, 0).
        v.setVoxel(1, 0, 1, 4);
        v.setVoxel(-1, 0, 1, 4);  // below the origin: wraps in the unsigned test
        // The box spans x = 1 .. 2, so this is the first position past its end.
        v.setVoxel(3, 0, 1, 4);
        return true;
    });
    f.setSubBox(1, 0, 1, 2, 2, 2);
    const auto g = f.readVG();
    ASSERT_TRUE(g);
    // Counts over the whole grid prove that no dropped value landed elsewhere; the positions
    // checked afterwards prove that the kept ones landed correctly.
    EXPECT_EQ(g->voxelCount(9), 2u);
    EXPECT_EQ(g->get(0, 1, 0), 9);
    EXPECT_EQ(g->get(0, 1, 1), 9);
    EXPECT_EQ(g->voxelCount(4), 1u);
    EXPECT_EQ(g->get(0, 0, 0), 4);
}

// A 32-bit source loses its lowest 8 bits and what remains above 16: 0x12345678 gives 0x3456. A
// 16-bit source keeps its low half, 0x5678.
TEST(VolumeFileTest, SixteenBitTargetTakesTheMiddleBitsOfThirtyTwoBitSources)
{
    for (const int bits : {32, 16}) {
        ScriptedVolume f(2, 1, 1, [bits](ScriptedVolume& v) {
            v.setSourceBits(bits);
            const std::uint32_t values[] = {0xABCDEF, 0x12345678};
            v.setRowX(0, 0, values, 0, 2);
            return true;
        });
        // Starts at 0, which is neither width, so a match shows that readVG16 set it.
        int sourceBits = 0;
        const auto g = f.readVG16(sourceBits);
        ASSERT_TRUE(g);
        EXPECT_EQ(sourceBits, bits);
        EXPECT_EQ(g->get(0, 0, 0), bits == 32 ? 0xABCD : 0xCDEF);
        EXPECT_EQ(g->get(1, 0, 0), bits == 32 ? 0x3456 : 0x5678);
    }
}

TEST(VolumeFileTest, HistogramStreamKeepsRawValuesAndReportsAFailedRead)
{
    // Captured by reference, so that changing it between the two reads makes the same object fail
    // the second time.
    bool succeed = true;
    ScriptedVolume f(3, 1, 1, [&](ScriptedVolume& v) {
        // 200 does not fit into four bits; masked as for a VG it would be counted as 8.
        const std::uint32_t values[] = {200, 3, 200};
        v.setRowX(0, 0, values, 0, 3);
        return succeed;
    });
    auto h = f.readHistogram();
    ASSERT_TRUE(h);
    EXPECT_TRUE(f.lastReadSucceeded());
    EXPECT_EQ(h->coarseCount(200), 2u);
    EXPECT_EQ(h->coarseCount(3), 1u);

    succeed = false;
    h = f.readHistogram();
    // A failed read still returns a histogram, so callers must ask lastReadSucceeded() rather than
    // test the pointer.
    ASSERT_TRUE(h);
    EXPECT_FALSE(f.lastReadSucceeded());
}

// Unlike readHistogram, the grid calls signal failure by an empty result as well.
TEST(VolumeFileTest, FailedReadGivesNoGrid)
{
    ScriptedVolume f(2, 2, 2, [](ScriptedVolume&) { return false; });
    EXPECT_FALSE(f.readVG());
    EXPECT_FALSE(f.lastReadSucceeded());
    int bits = 0;
    EXPECT_FALSE(f.readVG16(bits));
}

// ---- the factory ----

struct SuffixCase
{
    const char* name;
    const char* file;
    // A pointer, because type_info cannot be copied; typeid objects live until the program ends,
    // so it stays valid.
    const std::type_info* type;
};

class VolumeFileFactoryTest : public ::testing::TestWithParam<SuffixCase>
{
};

TEST_P(VolumeFileFactoryTest, ChoosesTheClassByTheSuffixWithoutCase)
{
    const SuffixCase& c = GetParam();
    const std::unique_ptr<VolumeFile> file = VolumeFile::create(QString::fromUtf8(c.file));
    ASSERT_TRUE(file);
    // typeid of a reference to a polymorphic object yields its dynamic type. The comparison is
    // exact, so a class derived from the expected one would not pass.
    const VolumeFile& object = *file;
    EXPECT_EQ(typeid(object), *c.type) << c.file;
    EXPECT_EQ(file->fileName(), QString::fromUtf8(c.file));
}

// The suffix is what follows the last dot of the file name itself: "a.b.tst" is a TST file,
// whereas the dot in "dir.tst/sample" belongs to the folder and does not count. Names without a
// suffix or with an unknown one fall back to VolumeFileVOL.
INSTANTIATE_TEST_SUITE_P(
    Suffixes, VolumeFileFactoryTest,
    ::testing::Values(SuffixCase{"UpperTst", "Sample.TST", &typeid(VolumeFileTST)},
                      SuffixCase{"TwoDots", "a.b.tst", &typeid(VolumeFileTST)},
                      SuffixCase{"DottedFolder", "dir.tst/sample", &typeid(VolumeFileVOL)},
                      SuffixCase{"NoDot", "sample", &typeid(VolumeFileVOL)},
                      SuffixCase{"Unknown", "x.bin", &typeid(VolumeFileVOL)},
                      SuffixCase{"Vol", "x.vol", &typeid(VolumeFileVOL)},
                      SuffixCase{"T32", "x.T32", &typeid(VolumeFileT32)},
                      SuffixCase{"Clbs", "x.clbs", &typeid(VolumeFileCLBS)},
                      SuffixCase{"Les", "x.les", &typeid(VolumeFileASCII)},
                      SuffixCase{"Rle", "x.rle", &typeid(VolumeFileASCII)},
                      SuffixCase{"Dat", "x.dat", &typeid(VolumeFileDAT)},
                      SuffixCase{"Tvs", "x.tvs", &typeid(VolumeFileTVS)},
                      SuffixCase{"Tvd", "x.tvd", &typeid(VolumeFileStreamLinesTVS)},
                      SuffixCase{"Iass", "x.iass", &typeid(VolumeFileIASS)},
                      SuffixCase{"Am", "x.Am", &typeid(VolumeFileAM)},
                      SuffixCase{"Raw", "x.raw", &typeid(VolumeFileRAW)},
                      SuffixCase{"Inp", "model.inp", &typeid(VolumeFileAbaqus)}),
    [](const auto& info) { return std::string(info.param.name); });

// Several suffixes share VolumeFileASCII, so the type alone cannot tell them apart and the
// settings made by the factory are checked instead.
TEST(VolumeFileFactoryTest, GivesTheTextVariantsTheirSettings)
{
    auto vox = VolumeFile::create(QStringLiteral("a.vox"));
    auto* voxText = dynamic_cast<VolumeFileASCII*>(vox.get());
    ASSERT_TRUE(voxText);
    EXPECT_TRUE(voxText->isVoxFormat());

    auto les = VolumeFile::create(QStringLiteral("a.les"));
    // The reference form of dynamic_cast throws on a wrong class, so no pointer check is needed.
    EXPECT_FALSE(dynamic_cast<VolumeFileASCII&>(*les).isVoxFormat());
    EXPECT_EQ(dynamic_cast<VolumeFileASCII&>(*les).materialOf(0), 0);

    auto lbs = VolumeFile::create(QStringLiteral("a.LBS"));
    auto* lbsText = dynamic_cast<VolumeFileASCII*>(lbs.get());
    ASSERT_TRUE(lbsText);
    EXPECT_FALSE(lbsText->isVoxFormat());
    // For .lbs the table swaps solid and void: 0 reads as material 1, and the other four-bit
    // values, 1 to 15, read as 0.
    EXPECT_EQ(lbsText->materialOf(0), 1);
    for (std::uint32_t v = 1; v < 16; ++v)
        EXPECT_EQ(lbsText->materialOf(v), 0) << v;
    // Writing uses the inverting table too, so the setting covers both directions.
    EXPECT_EQ(lbsText->writeTable(), VolumeFileASCII::invertingTable());
}

TEST(VolumeFileFactoryTest, RawAndUnknownSuffixesStartWithoutHeader)
{
    // A header length of 0 shows in a file that holds exactly the values.
    writeFile(testDir() / "plain.raw", std::string("\x01\x02", 2));
    auto raw = VolumeFile::create(pathOf("plain.raw"));
    // With no header to supply them, the extents must be set before the read.
    raw->setExtents(2, 1, 1);
    auto grid = raw->readVG();
    ASSERT_TRUE(grid);
    // The second byte belongs to x = 1; a preset header length would shift the values or make the
    // file too short.
    EXPECT_EQ(grid->get(1, 0, 0), 2);
    EXPECT_FALSE(raw->hasMaterialIDs());
}

// The import segments the values of grey-value formats by thresholds and
// takes those of label formats as they are.
TEST(VolumeFileFactoryTest, TellsLabelFormatsFromGreyValueFormats)
{
    // The suffix "rek" is not among those tested above for a class of its own; like the other
    // grey-value formats it must report false, or its values would be taken as material numbers.
    const struct
    {
        const char* name;
        bool ids;
    } cases[] = {{"a.tst", true},  {"a.t32", true},   {"a.les", true},  {"a.rle", true},  {"a.vox", true},
                 {"a.lbs", true},  {"a.clbs", true},  {"a.am", false},  {"a.iass", false}, {"a.raw", false},
                 {"a.dat", false}, {"a.vol", false},  {"a.tvs", false}, {"a.rek", false}};
    for (const auto& c : cases) {
        const auto reader = VolumeFile::create(QString::fromLatin1(c.name));
        ASSERT_TRUE(reader) << c.name;
        EXPECT_EQ(reader->hasMaterialIDs(), c.ids) << c.name;
    }
}

}  // namespace
}  // namespace tessaro
