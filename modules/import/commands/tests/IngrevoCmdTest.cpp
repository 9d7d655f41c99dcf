/*
 * Feeds text parameter blocks to an import command and checks the structure, voxel length,
 * materials and error text that come out. A test builds its block with rawBlock, edits it where a
 * structure file is wanted, and hands it to runBlock, which reads, checks and runs a fresh
 * command. Results are then read from process-wide singletons, the TS core and the current
 * settings, and from the command that stays in the fixture. The fixture clears the structure
 * around each test but neither materials nor settings, so a test that depends on those must set
 * them itself. Reference values come from numpy or are worked out by hand.
 */
#include "modules/import/commands/IngrevoCmd.h"
#include "modules/import/commands/ImportParameters.h"

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

using importtest::testPath;

// Flattens the structure held by the core with x running fastest, then y, then z. That is the
// order of numpy's flat iterator over a (z, y, x) array, so the lists compare element by element.
// Without a structure the list is empty, and a comparison with expected voxels fails instead of
// reading through a null pointer.
std::vector<int> structureVoxels()
{
    std::vector<int> v;
    const VG* g = TS::instance().getVG();
    if (!g)
        return v;
    for (int z = 0; z < g->nz(); ++z)
        for (int y = 0; y < g->ny(); ++y)
            for (int x = 0; x < g->nx(); ++x)
                v.push_back(g->get(x, y, z));
    return v;
}

// The structure lives in a singleton that outlasts a test, so it is deleted on both sides.
// Materials and settings are left as the test made them.
class IngrevoCmdTest : public ::testing::Test
{
protected:
    void SetUp() override { TS::instance().deleteVG(); }
    void TearDown() override { TS::instance().deleteVG(); }

    // Reads the block; true when the checks and the run succeed.
    bool runBlock(const QString& block, int release = Release2017)
    {
        // A new command for each block, so no parameter or error message of an earlier block can
        // show up in the next result.
        cmd = std::make_unique<IngrevoCmd>();
        // The release is set before the block is read because it changes what the block means:
        // with Release2014 ThresholdColor supplies the IDs, with the default release the interval
        // numbers do.
        cmd->setRelease(release);
        SettingsMap map;
        // EXPECT rather than ASSERT: the fatal macros return without a value and so do not compile
        // in a function that returns bool.
        EXPECT_TRUE(map.readString(block)) << block.toStdString();
        EXPECT_TRUE(cmd->readParameters(map));
        // The chain stops at the first step that refuses, so run is not reached after a failed
        // check and the error message is that of the refusing step.
        return cmd->checkPreconditions() && cmd->checkParameters() && cmd->run();
    }

    // Command of the latest runBlock, null before the first call. The tests read its error
    // message, thresholds and materials after the run, and the next runBlock destroys it.
    std::unique_ptr<IngrevoCmd> cmd;
};

// Builds the block of a raw import. Cut starts count from 1, and extra is appended as it stands,
// so it has to bring its own line ends. Some tests turn the result into another kind of block by
// replacing the exact texts "VoxelLength 2e-06" and "IsRawFile 1"; a change of wording here would
// make those replacements do nothing.
QString rawBlock(const QString& file, int nx, int ny, int nz, const int (&start)[3], const int (&length)[3],
                 int header, const QString& thresholds, const QString& extra = QString())
{
    // QString::arg fills the lowest-numbered marker left and reads %10 to %12 as two-digit
    // markers, so the order of the arg calls below must follow the numbers.
    return QStringLiteral("FileName %1\nDimensionX %2\nDimensionY %3\nDimensionZ %4\n"
                          "CutStartX %5\nCutStartY %6\nCutStartZ %7\n"
                          "CutLengthX %8\nCutLengthY %9\nCutLengthZ %10\n"
                          "HeaderSize %11\nThresholdValue %12\nVoxelLength 2e-06\nIsRawFile 1\n")
               .arg(file)
               .arg(nx)
               .arg(ny)
               .arg(nz)
               .arg(start[0])
               .arg(start[1])
               .arg(start[2])
               .arg(length[0])
               .arg(length[1])
               .arg(length[2])
               .arg(header)
               .arg(thresholds) +
           extra;
}

// numpy writes the raw volume (header bytes, then x fastest) and the IDs of
// the cut by digitize with closed upper bounds, the rule of the import.
TEST_F(IngrevoCmdTest, RawVolumesEqualNumpyCutAndThresholdRule)
{
    // The skip returns from the test body here, before the interpreter is asked to write the
    // volume.
    if (!importtest::pythonHas("numpy"))
        GTEST_SKIP() << "numpy is not available to " << TESSARO_PYTHON;
    // One case per sample width; the thresholds leave room for t2 + 1 below the top value of the
    // type, which the planted values need.
    struct Case {
        const char* dtype;
        int t1, t2;
    } cases[] = {{"uint16", 5000, 15000}, {"uint8", 50, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dtype);
        // The fixed seed makes the volume the same on each run. Random data would rarely hit a
        // bound, so t1, t1 + 1, t2, t2 + 1 and the top value are planted, and digitize must give
        // them 0, 1, 1, 2, 2. The first planting lies in row y 0 of plane z 0, outside the cut,
        // hence the second one at the cut's own beginning. The 13 header bytes are an odd number,
        // so the 16-bit samples start at an odd file offset.
        const std::string code = std::string("import numpy as np\n"
                                             "rng = np.random.default_rng(7)\n"
                                             "dt = np.dtype('") +
                                 c.dtype + "')\n" +
                                 "top = np.iinfo(dt).max\n"
                                 "v = rng.integers(0, top + 1, size=(6, 5, 7), dtype=dt)\n"
                                 "t1, t2 = " +
                                 std::to_string(c.t1) + ", " + std::to_string(c.t2) +
                                 "\n"
                                 "v.flat[:6] = [t1, t1 + 1, t2, t2 + 1, top, 0]\n"
                                 "v[1:6, 1:4, 0:7].flat[:5] = [t1, t1 + 1, t2, t2 + 1, top]\n"
                                 "with open('vol.raw', 'wb') as f:\n"
                                 "    f.write(b'\\x11' * 13)\n"
                                 "    v.tofile(f)\n"
                                 "r = np.fromfile('vol.raw', dtype=dt, offset=13).reshape(6, 5, 7)\n"
                                 "cut = r[1:6, 1:4, 0:7]\n"
                                 "ids = np.digitize(cut, [t1, t2], right=True)\n"
                                 "print(' '.join(str(int(i)) for i in ids.flat))\n";
        // Set by runPython; the ASSERT below leaves the test before a failed script's output is
        // parsed as IDs.
        bool ok = false;
        const std::string out = importtest::runPython(code, ok);
        ASSERT_TRUE(ok);
        std::vector<int> expected;
        for (const QString& s : QString::fromStdString(out).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            expected.push_back(s.toInt());
        // numpy's shape is (z, y, x): x 7, y 5, z 6; cut x 1..7, y 2..4, z 2..6.
        const int start[3] {1, 2, 2};
        // A numpy slice a:b becomes start a + 1 and length b - a: y 1:4 gives start 2 and length
        // 3, z 1:6 gives start 2 and length 5. The list therefore holds 7 * 3 * 5 = 105 IDs.
        const int length[3] {7, 3, 5};
        ASSERT_TRUE(runBlock(rawBlock(testPath("vol.raw"), 7, 5, 6, start, length, 13,
                                      QStringLiteral("%1,%2").arg(c.t1).arg(c.t2))))
            << cmd->getErrorMessage().toStdString();
        const VG* grid = TS::instance().getVG();
        // Fatal, since the size checks that follow go through this pointer.
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->nx(), 7);
        EXPECT_EQ(grid->ny(), 3);
        EXPECT_EQ(grid->nz(), 5);
        EXPECT_EQ(structureVoxels(), expected);
        EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2e-06);
        // The run also records the voxel length in the current settings, besides handing it to the
        // core.
        EXPECT_EQ(SettingsStore::instance().current.getDouble(QStringLiteral("Tessaro:SetVoxelLength:VoxelLength")),
                  2e-06);
        // The catch-all bound never reaches the parameters.
        EXPECT_EQ(cmd->thresholds, (std::vector<std::uint32_t>{std::uint32_t(c.t1), std::uint32_t(c.t2)}));
    }
}

// Checks the bounds by hand, without Python: a value equal to a threshold belongs to the interval
// below it. 5000 gives 0, 5001 and 15000 give 1, 15001 and 65535 give 2.
TEST_F(IngrevoCmdTest, ThresholdsEqualToAGreyValueCloseItsInterval)
{
    // One 16-bit row: 5000, 5001, 15000, 15001, 65535, 0.
    const unsigned short values[] = {5000, 5001, 15000, 15001, 65535, 0};
    // The length is passed explicitly because the data holds zero bytes. The block has no key for
    // the bit depth: these 12 bytes for 6 voxels come out as 16-bit values, while pair.raw, with 2
    // bytes for 2 voxels, comes out as 8-bit.
    testing::writeFile(testing::testDir() / "row.raw",
                       std::string(reinterpret_cast<const char*>(values), sizeof(values)));
    const int start[3] {1, 1, 1};
    const int length[3] {6, 1, 1};
    ASSERT_TRUE(runBlock(rawBlock(testPath("row.raw"), 6, 1, 1, start, length, 0, QStringLiteral("5000,15000"))))
        << cmd->getErrorMessage().toStdString();
    EXPECT_EQ(structureVoxels(), (std::vector<int>{0, 1, 1, 2, 2, 0}));
}

// Each case is refused with its exact message, and a structure stored beforehand must still be in
// the core afterwards.
TEST_F(IngrevoCmdTest, RefusesBadParametersAndKeepsTheStructure)
{
    testing::writeFile(testing::testDir() / "cube.raw", std::string(8, '\x07'));
    // The core takes over the structure through the moved pointer; stored is empty after setVG.
    auto stored = std::make_unique<VG>();
    stored->resize(2, 1, 1);
    TS::instance().setVG(std::move(stored), 1e-6);
    // The extent is 2 along each axis. "start past" also ends outside, at 3 - 1 + 1 = 3, yet must
    // report the start, which fixes the order of the two checks. "length past" starts inside at z
    // 2 and ends at 2 - 1 + 2 = 3.
    struct Case {
        const char* what;
        int start[3];
        int length[3];
        const char* thresholds;
        const char* extra;
        const char* error;
    } cases[] = {
        {"start 0", {0, 1, 1}, {2, 2, 2}, "3", "", "Cutting start out of range"},
        {"start past", {1, 3, 1}, {2, 1, 2}, "3", "", "Cutting start out of range"},
        {"length past", {1, 1, 2}, {2, 2, 2}, "3", "", "Cutting length out of range."},
        {"length 0", {1, 1, 1}, {2, 0, 2}, "3", "", "Cutting length out of range."},
        {"descending", {1, 1, 1}, {2, 2, 2}, "9,3", "",
         "The thresholds values must increase monoton from top to botton (th1<=th2<=..)."},
        {"no threshold", {1, 1, 1}, {2, 2, 2}, "NONE", "", "This file type needs a threshold given"},
        {"sixteen thresholds", {1, 1, 1}, {2, 2, 2}, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", "",
         "At most 15 thresholds are allowed, but 16 are given."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(runBlock(rawBlock(testPath("cube.raw"), 2, 2, 2, c.start, c.length, 0,
                                       QString::fromLatin1(c.thresholds), QString::fromLatin1(c.extra))));
        EXPECT_EQ(cmd->getErrorMessage().toStdString(), c.error);
        // Fatal, because the next line reads the size through the pointer.
        ASSERT_NE(TS::instance().getVG(), nullptr);
        EXPECT_EQ(TS::instance().getVG()->nx(), 2);
    }
    // The successful import below replaces the stored structure, so it has to come after the loop
    // that looks for that one.
    const int start[3] {1, 1, 1};
    const int length[3] {2, 2, 2};
    EXPECT_FALSE(runBlock(rawBlock(testPath("missing.raw"), 2, 2, 2, start, length, 0, QStringLiteral("3"))));
    EXPECT_EQ(cmd->getErrorMessage().toStdString(), "File does not exist.");
    // A full cut passes; one voxel more is refused.
    EXPECT_TRUE(runBlock(rawBlock(testPath("cube.raw"), 2, 2, 2, start, length, 0, QStringLiteral("3"))));
    // Along z the cut would end at 1 - 1 + 3 = 3, one past the extent of 2.
    const int tooLong[3] {1, 1, 3};
    EXPECT_FALSE(runBlock(rawBlock(testPath("cube.raw"), 2, 2, 2, start, tooLong, 0, QStringLiteral("3"))));
}

// The cut's end is start - 1 + length in whole numbers: a length near 2^32
// must not wrap round into the extent and reach the reader.
TEST(ImportCutTest, CutEndIsTakenWithoutWrapping)
{
    // The extent is 4. Start 2 with length 3 ends at 1 + 3 = 4 and just fits. Start 2 with length
    // 0xFFFFFFFF adds up to 2^32, as does start 4 with 0xFFFFFFFD; in 32 bits both would become 0
    // and look inside. Start 1 with 0xFFFFFFFF does not wrap and is simply too long.
    struct Case {
        std::uint32_t start, length;
        bool inside;
    } cases[] = {
        {1, 4, true}, {2, 3, true}, {2, 4, false}, {2, 0xFFFFFFFFu, false}, {4, 0xFFFFFFFDu, false}, {1, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.length);
        QString error;
        EXPECT_EQ(importparams::cutInside(c.start, c.length, 4, QStringLiteral("Cutting length out of range."), error),
                  c.inside);
        // An accepted cut must leave the error text empty.
        EXPECT_EQ(error.toStdString(), c.inside ? "" : "Cutting length out of range.");
    }
}

// The bytes are 1 and 9 and the threshold is 4, so they fall into intervals 0 and 1. Under
// Release2014 these map through ThresholdColor to the IDs 3 and 5; under the default release the
// same block gives 0 and 1.
TEST_F(IngrevoCmdTest, OlderBlocksTakeTheirIdsFromThresholdColor)
{
    testing::writeFile(testing::testDir() / "pair.raw", std::string("\x01\x09", 2));
    const int start[3] {1, 1, 1};
    const int length[3] {2, 1, 1};
    // The application core records the materials.
    struct CoreRecords
    {
        // Tied to scope, so the host is taken out again even when a failing ASSERT leaves the test
        // early.
        CoreRecords() { ConstituentMaterialsHost::install(&TS::instance()); }
        ~CoreRecords() { ConstituentMaterialsHost::install(nullptr); }
    } records;
    ASSERT_TRUE(runBlock(rawBlock(testPath("pair.raw"), 2, 1, 1, start, length, 0, QStringLiteral("4"),
                                  QStringLiteral("ThresholdColor 3,5\n")),
                         Release2014))
        << cmd->getErrorMessage().toStdString();
    EXPECT_EQ(structureVoxels(), (std::vector<int>{3, 5}));
    // One material per interval, not per ID; fatal because the next lines index the list.
    ASSERT_EQ(cmd->materials.size(), 2u);
    EXPECT_EQ(cmd->materials[0].materialType, 0);  // pore
    EXPECT_EQ(cmd->materials[1].materialType, 1);
    // The interval materials are recorded under their IDs in the settings.
    for (const auto& [id, type] : {std::pair{3, 0}, std::pair{5, 1}}) {
        // Read back from the settings rather than from the command. The ID is padded to two digits
        // in the key, so 3 is looked up as Material03.
        ConstituentMaterial recorded;
        recorded.read(SettingsStore::instance().current, Release2017,
                      QStringLiteral("ConstituentMaterials:Material%1").arg(id, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(recorded.materialType, type) << id;
    }
    // From 2015 on the IDs are the interval numbers, whatever ThresholdColor says.
    ASSERT_TRUE(runBlock(rawBlock(testPath("pair.raw"), 2, 1, 1, start, length, 0, QStringLiteral("4"),
                                  QStringLiteral("ThresholdColor 3,5\n"))));
    EXPECT_EQ(structureVoxels(), (std::vector<int>{0, 1}));
    // Writing the parameters back under the newer release must drop ThresholdColor and carry
    // material entries instead.
    SettingsMap written;
    ASSERT_TRUE(cmd->writeParameters(written));
    EXPECT_FALSE(written.contains(QStringLiteral("ThresholdColor")));
    EXPECT_TRUE(written.contains(QStringLiteral("Material01:MaterialType")) ||
                written.contains(QStringLiteral("Material01")));
}

// Writes a structure file with its own materials, imports it, and expects voxels, voxel length and
// materials to come from the file.
TEST_F(IngrevoCmdTest, StructureFileRoundTripsWithItsVoxelLengthAndMaterials)
{
    VG grid;
    grid.resize(3, 2, 2);
    // Voxel number i sits at x = i % 3, y = (i / 3) % 2, z = i / 6 and gets ID i % 4; number 10
    // lands at (1, 1, 1) with ID 2. This is the order of structureVoxels, so the expected list is
    // just i % 4.
    for (int i = 0; i < 12; ++i)
        grid.set(i % 3, (i / 3) % 2, i / 6, (unsigned char)(i % 4));
    const QString path = testPath("s.tst");
    VolumeFileTST writer(path);
    VolumeFileTST::MaterialList materials;
    materials[0].setPore();
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    // The information text on ID 2 and the pore on ID 3 set the file's materials apart from the
    // default answer, which makes each ID above 0 a manual solid.
    materials[2].information = QStringLiteral("second");
    materials[3].setPore();
    // Must precede writeStructure: a file written without this call lacks material information,
    // and its import asks a question instead.
    writer.setConstituentMaterials(materials);
    ASSERT_TRUE(writer.writeStructure(grid, 3e-6));

    const int start[3] {1, 1, 1};
    const int length[3] {3, 2, 2};
    QString block = rawBlock(path, 3, 2, 2, start, length, 0, QStringLiteral("NONE"));
    // The file was written with 3e-6, so a result of 2e-06 would show that the block's number had
    // been used. QString::replace does nothing when the text is not found; it must match rawBlock
    // letter for letter.
    block.replace(QStringLiteral("VoxelLength 2e-06"), QStringLiteral("VoxelLength FILE"));
    block.replace(QStringLiteral("IsRawFile 1"), QStringLiteral("IsRawFile 0"));
    ASSERT_TRUE(runBlock(block)) << cmd->getErrorMessage().toStdString();
    std::vector<int> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back(i % 4);
    EXPECT_EQ(structureVoxels(), expected);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 3e-6);
    // The file's own materials reach the core.
    EXPECT_EQ(TS::instance().getConstituentMaterial(2).information.toStdString(), "second");
    EXPECT_EQ(TS::instance().getConstituentMaterial(3).materialType, 0);
    EXPECT_EQ(TS::instance().getConstituentMaterial(1).materialType, 1);
    SettingsMap written;
    ASSERT_TRUE(cmd->writeParameters(written));
    // The word itself is written back, not the length it was resolved to.
    EXPECT_EQ(written.getString(QStringLiteral("VoxelLength")).toStdString(), "FILE");
}

// The file carries no materials, so the import has to ask, and with no box to show it takes the
// default answer.
TEST_F(IngrevoCmdTest, StructureFileWithoutMaterialsTakesTheDefaultAnswer)
{
    VG grid;
    grid.resize(2, 1, 1);
    grid.set(1, 0, 0, 3);
    const QString path = testPath("bare.tst");
    VolumeFileTST writer(path);
    ASSERT_TRUE(writer.writeStructure(grid, 1e-6));
    // Overwrites what earlier tests left in the core, which the fixture does not reset.
    TS::instance().setConstituentMaterials(std::vector<ConstituentMaterial>(16));
    SettingsMap& current = SettingsStore::instance().current;
    ConstituentMaterial stored;
    // A pore under ID 5 is the opposite of what the answer Yes sets, so finding a manual solid
    // there afterwards shows the entry was rewritten.
    stored.setPore();
    stored.write(current, QStringLiteral("ConstituentMaterials:Material05"));
    const int start[3] = {1, 1, 1};
    const int length[3] = {2, 1, 1};
    QString block = rawBlock(path, 2, 1, 1, start, length, 0, QStringLiteral("NONE"));
    block.replace(QStringLiteral("IsRawFile 1"), QStringLiteral("IsRawFile 0"));
    ASSERT_TRUE(runBlock(block)) << cmd->getErrorMessage().toStdString();
    EXPECT_EQ(structureVoxels(), (std::vector<int>{0, 3}));
    // Without a window the question answers Yes: ID 0 a pore, the others
    // manual solids, in the core and in the settings.
    EXPECT_EQ(TS::instance().getConstituentMaterial(0).materialType, 0);
    for (int id = 1; id < 16; ++id)
        EXPECT_EQ(TS::instance().getConstituentMaterial(id).materialType, 1) << id;
    ConstituentMaterial after;
    after.read(current, Release2017, QStringLiteral("ConstituentMaterials:Material05"));
    EXPECT_EQ(after.materialType, 1);
    EXPECT_EQ(after.solidName.toStdString(), "Manual");
}

// "FILE" leaves a grey-value volume the voxel length of the structure that was
// in memory when the block was read (0 without one), and the check accepts it.
TEST_F(IngrevoCmdTest, FileVoxelLengthOfAGreyVolumeIsTheOneInMemory)
{
    testing::writeFile(testing::testDir() / "pair.raw", std::string("\x01\x09", 2));
    const int start[3] {1, 1, 1};
    const int length[3] {2, 1, 1};
    QString block = rawBlock(testPath("pair.raw"), 2, 1, 1, start, length, 0, QStringLiteral("4"));
    block.replace(QStringLiteral("VoxelLength 2e-06"), QStringLiteral("VoxelLength FILE"));
    struct Case {
        const char* what;
        // Doubles as the expected result: the import ends with the same length in the core and in
        // the settings.
        double inMemory;  // 0: no structure
    } cases[] = {{"structure in memory", 4e-6}, {"no structure", 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The import of the previous pass left a structure with 4e-6 in the core; without this the
        // second case would inherit that length instead of 0.
        TS::instance().deleteVG();
        if (c.inMemory > 0.0) {
            auto stored = std::make_unique<VG>();
            stored->resize(3, 3, 3);
            TS::instance().setVG(std::move(stored), c.inMemory);
        }
        ASSERT_TRUE(runBlock(block)) << cmd->getErrorMessage().toStdString();
        EXPECT_EQ(structureVoxels(), (std::vector<int>{0, 1}));
        EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), c.inMemory);
        EXPECT_DOUBLE_EQ(
            SettingsStore::instance().current.getDouble(QStringLiteral("Tessaro:SetVoxelLength:VoxelLength")),
            c.inMemory);
    }
}

// Answers every question box with No and notes title and text.
struct AnswerNo : MessageBoxHost
{
    // The old host is fetched in the initializer, before the body installs this one; the other way
    // round saved would point to this object.
    AnswerNo() : saved(MessageBoxHost::instance())
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    ~AnswerNo() override
    {
        // Returns to false, false whatever was set before, then puts the earlier host back so that
        // none points to a destroyed object.
        Config::instance().setMode(false, false);
        MessageBoxHost::install(saved);
    }
    bool canShowBox() const override { return true; }
    unsigned int showBox(int, QWidget*, const QString& title, const QString& text, unsigned int, unsigned int,
                         bool) override
    {
        // Recorded as "title: text", the form the test compares.
        boxes << title + QStringLiteral(": ") + text;
        return MsgNo;
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}
    // Borrowed, not deleted here; it has to outlive this object.
    MessageBoxHost* saved;
    QStringList boxes;
};

TEST_F(IngrevoCmdTest, StructureFileWithoutMaterialsAnsweredNoKeepsTheMaterials)
{
    VG grid;
    grid.resize(2, 1, 1);
    grid.set(1, 0, 0, 3);
    const QString path = testPath("bare.tst");
    VolumeFileTST writer(path);
    ASSERT_TRUE(writer.writeStructure(grid, 1e-6));

    std::vector<ConstituentMaterial> coreMaterials(16);
    // The core gets "Glass" and the settings get "kept" for the same ID, so each store shows for
    // itself whether the answer No left it alone.
    coreMaterials[1].makeSolid(QStringLiteral("Glass"));
    TS::instance().setConstituentMaterials(coreMaterials);
    SettingsMap& current = SettingsStore::instance().current;
    ConstituentMaterial stored;
    stored.setManualSolid();
    stored.information = QStringLiteral("kept");
    stored.write(current, QStringLiteral("ConstituentMaterials:Material01"));

    const int start[3] = {1, 1, 1};
    const int length[3] = {2, 1, 1};
    QString block = rawBlock(path, 2, 1, 1, start, length, 0, QStringLiteral("NONE"));
    block.replace(QStringLiteral("IsRawFile 1"), QStringLiteral("IsRawFile 0"));
    // Installed just before the run and in force until the test ends.
    AnswerNo host;
    ASSERT_TRUE(runBlock(block)) << cmd->getErrorMessage().toStdString();
    EXPECT_EQ(structureVoxels(), (std::vector<int>{0, 3}));
    // Exactly one question; fatal because the text is then read from the first entry.
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0].toStdString(),
              "Import *.tst file: The tst-file does not contain 'Material' information!\nDo you want to set ID 00 "
              "to 'Pore' and the other IDs to manual 'Solid'?\n\n(No: Keep the current Tessaro 'Constituent "
              "Materials')");
    EXPECT_EQ(TS::instance().getConstituentMaterial(1).solidName.toStdString(), "Glass");
    ConstituentMaterial after;
    after.read(current, Release2017, QStringLiteral("ConstituentMaterials:Material01"));
    EXPECT_EQ(after.information.toStdString(), "kept");
}

}  // namespace
}  // namespace tessaro
