/*
 * Tests the attach, add and subtract commands from their settings to the changed grid. The fixture
 * installs a random structure in the core, writes an input file and keeps raw copies of both, so
 * that a numpy script can compute the same operation independently and compare it with the
 * command's result. Other tests cover error messages, unchanged structures after a failure, .tad
 * input and the parameters of older releases. The core and the settings store are shared objects,
 * so each case sets the structure and the keys it depends on before it runs its command.
 */
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/testsupport/TestDir.h"
#include "generators/layers/commands/AddVolumeCmd.h"
#include "generators/layers/commands/AttachCmd.h"
#include "generators/layers/commands/LayerInput.h"
#include "generators/layers/commands/SubtractVolumeCmd.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <QDir>
#include <QProcess>

#include <memory>
#include <random>
#include <string>

namespace tessaro {
namespace {

using Dims = std::array<int, 3>;

// Random 4-bit IDs, about half of them pore, so every combination rule meets
// solid over solid, solid over pore and pore over pore.
std::unique_ptr<VG> randomGrid(Dims n, unsigned seed, int maxId = 15)
{
    // A fixed seed gives the same grid on each run of a build, so a test can rebuild its base for
    // every case.
    std::mt19937 rng(seed);
    // The range starts at 1, so a voxel is pore only when the draw of solid says so.
    std::uniform_int_distribution<int> id(1, maxId);
    std::bernoulli_distribution solid(0.5);
    auto grid = std::make_unique<VG>();
    grid->resize(n[0], n[1], n[2]);
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x)
                grid->set(x, y, z, solid(rng) ? static_cast<unsigned char>(id(rng)) : 0);
    grid->gatherStatistics();
    return grid;
}

// One byte per voxel, x running fastest and z slowest. In a 6 x 5 x 4 grid, voxel (1, 2, 3) is at
// byte 1 + 6 * (2 + 5 * 3) = 103. The script is given only bytes and extents, so a change of this
// order has to be made on both sides.
std::string rawBytes(const VG& grid)
{
    std::string bytes;
    // Converting the first factor makes the whole product std::size_t rather than int.
    bytes.reserve(std::size_t(grid.nx()) * grid.ny() * grid.nz());
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                bytes.push_back(static_cast<char>(grid.get(x, y, z)));
    return bytes;
}

class LayerCommandsTest : public testing::ProjectTest
{
protected:
    // The core outlives a single test, and ChecksReportMissingInputsBeforeTheRun expects to start
    // without a structure.
    void TearDown() override { TS::instance().deleteVG(); }

    // Installs the structure in memory and keeps a raw copy for the peer.
    void structure(std::unique_ptr<VG> grid, double voxelLength = 1e-6)
    {
        // Extents and raw copy are taken first, because the move into the core leaves grid null.
        baseDims = {grid->nx(), grid->ny(), grid->nz()};
        testing::writeFile(rawPath("base"), rawBytes(*grid));
        TS::instance().setVG(std::move(grid), voxelLength);
    }
    // A .tst input file and its raw copy.
    QString inputFile(const VG& grid, double voxelLength = 1e-6)
    {
        // The file names are the same on each call, so a new input replaces the one before it and
        // inputDims always belongs to the latest.
        inputDims = {grid.nx(), grid.ny(), grid.nz()};
        testing::writeFile(rawPath("input"), rawBytes(grid));
        const QString name = project + QStringLiteral("/input.tst");
        VolumeFileTST writer(name);
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void.
        EXPECT_TRUE(writer.writeStructure(grid, voxelLength));
        return name;
    }
    std::filesystem::path rawPath(const char* what) const
    {
        return std::filesystem::path(project.toStdString()) / (std::string(what) + ".raw");
    }

    // execute() is not reached when prepare() fails, so the message left in the command is then
    // that of the failed check. A voxel length notice does not make prepare() fail.
    static bool run(Cmd& cmd) { return cmd.prepare(true) && cmd.execute(); }
    // A key is the command's name, a colon and the parameter name used in readParameters, such as
    // "Lamivo:Attach:Direction".
    static void put(const QString& key, const QString& value) { SettingsStore::instance().current.put(key, value); }
    static void put(const QString& key, int value) { SettingsStore::instance().current.put(key, value); }

    // Runs the numpy reference over the base, the input and the structure now
    // in memory; skips when numpy is missing.
    void expectPeerMatch(const QStringList& operation)
    {
        // A failed start of the interpreter also gives a non-zero result and leads to the skip.
        // GTEST_SKIP returns from this helper only, so a caller's loop goes on and its own
        // expectations still count.
        const QString python = QStringLiteral(TESSARO_PYTHON);
        if (python.isEmpty() || QProcess::execute(python, {"-c", "import numpy"}) != 0)
            GTEST_SKIP() << "numpy is not available to " << TESSARO_PYTHON;
        const VG& result = *TS::instance().getVG();
        testing::writeFile(rawPath("result"), rawBytes(result));
        auto path = [this](const char* what) { return QString::fromStdString(rawPath(what).string()); };
        // The script takes the operation, then path and three extents for base, input and result,
        // then the rest of the operation list. Attaching at Z+ gives: attach, base.raw 6 5 4,
        // input.raw 6 5 3, result.raw 6 5 7, 2 1.
        QStringList args{QString::fromUtf8(TESSARO_SOURCE_DIR) +
                             QStringLiteral("/generators/layers/commands/tests/layer_reference.py"),
                         operation.front()};
        args << path("base") << QString::number(baseDims[0]) << QString::number(baseDims[1])
             << QString::number(baseDims[2]);
        args << path("input") << QString::number(inputDims[0]) << QString::number(inputDims[1])
             << QString::number(inputDims[2]);
        args << path("result") << QString::number(result.nx()) << QString::number(result.ny())
             << QString::number(result.nz());
        args << operation.mid(1);
        QProcess process;
        process.start(python, args);
        // The limit is in milliseconds, one minute. A failure here leaves only the helper, not the
        // calling test.
        ASSERT_TRUE(process.waitForFinished(60000));
        // The script reports agreement through exit code 0; its output is shown only when the
        // expectation fails.
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                         << process.readAllStandardError().toStdString();
    }

    Dims baseDims{};
    Dims inputDims{};
};

// One side to attach to, with the extents of the file and those the grid must have afterwards.
struct AttachCase {
    int direction;
    Dims input;
    Dims expected;
};

TEST_F(LayerCommandsTest, AttachGluesTheFileToEachSide)
{
    const Dims base{6, 5, 4};
    // Each input matches the base on the two other axes, and the extents add up along the attached
    // one: direction 4 is Y+, so 5 + 3 = 8.
    const AttachCase cases[] = {
        {5, {6, 5, 3}, {6, 5, 7}},  // Z+: old voxels at z 0..3, the file above
        {2, {6, 5, 3}, {6, 5, 7}},  // Z-: the file at z 0..2, the old voxels above
        {0, {2, 5, 4}, {8, 5, 4}},
        {4, {6, 3, 4}, {6, 8, 4}},
    };
    for (const AttachCase& c : cases) {
        SCOPED_TRACE(c.direction);
        // The previous case has enlarged the structure, so the same base is built anew from its
        // seed.
        structure(randomGrid(base, 1));
        const QString file = inputFile(*randomGrid(c.input, 2));
        put("Lamivo:Attach:FileName", file);
        put("Lamivo:Attach:Direction", c.direction);
        AttachCmd cmd;
        ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
        const VG& grid = *TS::instance().getVG();
        EXPECT_EQ((Dims{grid.nx(), grid.ny(), grid.nz()}), c.expected);
        // Directions 5 and 2 give equal extents; only this voxel comparison tells whether the file
        // went to the correct end.
        expectPeerMatch({"attach", QString::number(c.direction % 3), c.direction >= 3 ? "1" : "0"});
    }
}

TEST_F(LayerCommandsTest, AttachWithOtherSideExtentsFailsAndKeepsTheStructure)
{
    structure(randomGrid({10, 10, 5}, 3));
    // Taken before the run, so that a single changed voxel after the failure would show up.
    const std::uint32_t before = TS::instance().getVG()->dataHash();
    // Y disagrees, 9 against 10. The Z extents 2 and 5 may differ, as Z is the attached axis.
    put("Lamivo:Attach:FileName", inputFile(*randomGrid({10, 9, 2}, 4)));
    put("Lamivo:Attach:Direction", 5);
    AttachCmd cmd;
    EXPECT_FALSE(run(cmd));
    EXPECT_TRUE(cmd.getErrorMessage().contains("10 x 9 x 2")) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.getErrorMessage().contains("10 x 10 x 5")) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(TS::instance().getVG()->dataHash(), before);
}

// One placement with its overlap rule; expected is the box that holds the base and the shifted
// input.
struct AddCase {
    const char* mode;
    int overlapId;
    Dims offset;
    Dims input;
    Dims expected;
};

TEST_F(LayerCommandsTest, AddPlacesTheFileAtTheOffsetWithTheMaterialRule)
{
    const Dims base{8, 7, 6};
    // Along each axis the box runs from min(0, offset) to max(base, offset + input). In the last
    // case X spans 0 to 10, Y spans -2 to 7 and Z spans 0 to 8, which gives 10 x 9 x 8.
    const AddCase cases[] = {
        {"Material", 3, {-5, 0, 0}, {8, 7, 6}, {13, 7, 6}},  // grows at the low side
        {"MaterialID", 0, {-5, 0, 0}, {8, 7, 6}, {13, 7, 6}},
        {"Material", 9, {2, 2, 2}, {3, 3, 3}, {8, 7, 6}},    // inside: extents stay
        {"MaterialID", 0, {6, -2, 4}, {4, 4, 4}, {10, 9, 8}},  // reaches out on both sides
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.offset[0]));
        structure(randomGrid(base, 5));
        put("Lamivo:Add:FileName", inputFile(*randomGrid(c.input, 6)));
        put("Lamivo:Add:MaterialMode", c.mode);
        put("Lamivo:Add:OverlapMaterialID", c.overlapId);
        put("Lamivo:Add:OffsetX", c.offset[0]);
        put("Lamivo:Add:OffsetY", c.offset[1]);
        put("Lamivo:Add:OffsetZ", c.offset[2]);
        AddVolumeCmd cmd;
        ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
        const VG& grid = *TS::instance().getVG();
        EXPECT_EQ((Dims{grid.nx(), grid.ny(), grid.nz()}), c.expected);
        // The script has its own names for the two rules: "material" for "Material" and "or" for
        // "MaterialID".
        expectPeerMatch({"add", QString::number(c.offset[0]), QString::number(c.offset[1]),
                         QString::number(c.offset[2]), QString(c.mode) == "Material" ? "material" : "or",
                         QString::number(c.overlapId)});
    }
}

TEST_F(LayerCommandsTest, SubtractClearsTheFileBitsInsideTheStructure)
{
    const Dims base{8, 7, 6};
    // The 7 x 7 x 7 input sticks out of the 8 x 7 x 6 base in each case. At offset -2 it covers x
    // from -2 to 4 and z from 0 to 6, so two layers in x and one in z have no counterpart. The
    // extents must stay those of the base.
    const Dims offsets[] = {{-2, 0, 0}, {3, 2, 1}, {0, 0, 0}};
    for (const Dims& offset : offsets) {
        SCOPED_TRACE(offset[0]);
        structure(randomGrid(base, 7));
        put("Lamivo:Subtract:FileName", inputFile(*randomGrid({7, 7, 7}, 8)));
        put("Lamivo:Subtract:OffsetX", offset[0]);
        put("Lamivo:Subtract:OffsetY", offset[1]);
        put("Lamivo:Subtract:OffsetZ", offset[2]);
        SubtractVolumeCmd cmd;
        ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
        const VG& grid = *TS::instance().getVG();
        EXPECT_EQ((Dims{grid.nx(), grid.ny(), grid.nz()}), base);
        expectPeerMatch({"subtract", QString::number(offset[0]), QString::number(offset[1]),
                         QString::number(offset[2])});
    }
}

// A sphere of radius 2 voxels about the centre of a 6 x 5 x 4 domain: the
// input is voxelized into a temporary file that goes away after the run, also
// after the notice about a different voxel length.
TEST_F(LayerCommandsTest, TadInputIsVoxelizedAndLeavesNoTemporaryFile)
{
    const double h = 1e-6;
    // The structure's voxels are twice as long as those of the file, which brings up the notice
    // checked below.
    structure(randomGrid({6, 5, 4}, 9), 2e-6);
    const QString name = project + QStringLiteral("/sphere.tad");
    {
        // The block closes the file and ends its objects before the command reads it.
        Domain domain;
        domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 6, 5, 4, h, {false, false, false});
        TadFile file(name);
        ASSERT_TRUE(file.open(0, PresentRelease));
        file.setDomain(domain);
        ASSERT_TRUE(file.writeObject(SphereTAD(Vec3<double>(3e-6, 2.5e-6, 2e-6), 2e-6), 7, false));
        ASSERT_TRUE(file.close());
    }
    put("Lamivo:Attach:FileName", name);
    put("Lamivo:Attach:Direction", 5);
    AttachCmd cmd;
    // prepare() and execute() are called separately here, so that the notice can be read between
    // them.
    ASSERT_TRUE(cmd.prepare(true));
    EXPECT_EQ(cmd.getErrorMessage(),
              "Attention: attached file has voxel length: 1e-06 m\nUsing voxel length 2e-06 m from current structure.");
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
    const VG& grid = *TS::instance().getVG();
    // The 4 layers of the structure plus the 4 of the domain. At Z+ the old voxels keep z 0 to 3,
    // so the sphere is looked for from z = 4 on.
    ASSERT_EQ(grid.nz(), 8);
    int solid = 0;
    for (int z = 4; z < 8; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int id = grid.get(x, y, z);
                EXPECT_TRUE(id == 0 || id == 7);
                solid += id == 7;
                // Voxel centres well inside the sphere are solid, well outside pore.
                const double dx = x + 0.5 - 3, dy = y + 0.5 - 2.5, dz = z - 4 + 0.5 - 2;
                // Distances are in voxels. Voxel (2, 2, 5) has offsets -0.5, 0 and -0.5, so r is
                // about 0.71 and it must be solid; voxel (0, 0, 4) has r of about 3.54 and must be
                // pore. Between 1.5 and 2.5, around the radius of 2, either ID is accepted.
                const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (r < 1.5) {
                    EXPECT_EQ(id, 7) << x << y << z;
                }
                if (r > 2.5) {
                    EXPECT_EQ(id, 0) << x << y << z;
                }
            }
    // The 12 voxels with r below 1.5 alone exceed this bound.
    EXPECT_GT(solid, 8);
    // The LayerInput is local to run(), so its file must be gone although cmd still exists.
    const QStringList left = QDir(project).entryList({QStringLiteral("*Lamivo.tst")}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// A header without a voxel length counts as 0, so even a structure of 1 m
// voxels gets the notice.
TEST_F(LayerCommandsTest, FileWithoutVoxelLengthCountsAsZero)
{
    structure(randomGrid({2, 2, 2}, 13), 1.0);
    const QString name = project + QStringLiteral("/plain.les");
    testing::writeFile(name.toStdString(), "2 2 2\n0 1 0 1 0 1 0 1\n");
    // If the reader's default of 1 m came through instead, it would equal the structure's 1.0 and
    // the notice expected below would not appear.
    EXPECT_EQ(LayerInput::fileVoxelLength(name, PresentRelease), 0.0);
    put("Lamivo:Attach:FileName", name);
    put("Lamivo:Attach:Direction", 5);
    AttachCmd cmd;
    ASSERT_TRUE(cmd.prepare(true));
    EXPECT_EQ(cmd.getErrorMessage(),
              "Attention: attached file has voxel length: 0 m\nUsing voxel length 1 m from current structure.");
}

TEST_F(LayerCommandsTest, ChecksReportMissingInputsBeforeTheRun)
{
    // No structure exists yet and the name is empty too; the message shows that the structure is
    // checked first.
    AttachCmd noStructure;
    put("Lamivo:Attach:FileName", "");
    EXPECT_FALSE(run(noStructure));
    EXPECT_EQ(noStructure.getErrorMessage(), "No geometry created yet.");

    structure(randomGrid({4, 4, 4}, 10));
    put("Lamivo:Add:FileName", "");
    put("Lamivo:Add:MaterialMode", "Material");
    put("Lamivo:Subtract:FileName", "");
    AttachCmd attach;
    AddVolumeCmd add;
    SubtractVolumeCmd subtract;
    // Its empty FileName was put at the start of the test. Attach has no separate message for an
    // empty name, unlike the other two commands.
    EXPECT_FALSE(run(attach));
    EXPECT_EQ(attach.getErrorMessage(), "The file \"\" does not exist.");
    EXPECT_FALSE(run(add));
    EXPECT_EQ(add.getErrorMessage(), "No file name given");
    EXPECT_FALSE(run(subtract));
    EXPECT_EQ(subtract.getErrorMessage(), "No file name given");

    // With a name given, the existence check is the one that fails; the quotes around the name
    // differ between the two messages.
    put("Lamivo:Add:FileName", "gone.tst");
    put("Lamivo:Subtract:FileName", "gone.tst");
    AddVolumeCmd addMissing;
    SubtractVolumeCmd subtractMissing;
    EXPECT_FALSE(run(addMissing));
    EXPECT_EQ(addMissing.getErrorMessage(), "The file 'gone.tst' does not exist.");
    EXPECT_FALSE(run(subtractMissing));
    EXPECT_EQ(subtractMissing.getErrorMessage(), "The file \"gone.tst\" does not exist.");

    // The file has to exist, otherwise the preconditions would fail before the mode is checked.
    put("Lamivo:Add:FileName", inputFile(*randomGrid({2, 2, 2}, 11)));
    put("Lamivo:Add:MaterialMode", "material");
    AddVolumeCmd wrongMode;
    EXPECT_FALSE(run(wrongMode));
    EXPECT_EQ(wrongMode.getErrorMessage(), "The 'MaterialMode' must be 'Material' or 'MaterialID'.");
}

TEST_F(LayerCommandsTest, UnreadableInputFailsAndKeepsTheStructure)
{
    structure(randomGrid({4, 4, 4}, 12));
    const std::uint32_t before = TS::instance().getVG()->dataHash();
    const QString broken = project + QStringLiteral("/broken.tst");
    // The file exists, so the preconditions pass and the failure comes from reading it in run(),
    // as the expected message shows.
    testing::writeFile(broken.toStdString(), "tst1 but nothing more");
    put("Lamivo:Attach:FileName", broken);
    put("Lamivo:Attach:Direction", 5);
    put("Lamivo:Add:FileName", broken);
    put("Lamivo:Add:MaterialMode", "MaterialID");
    put("Lamivo:Subtract:FileName", broken);
    AttachCmd attach;
    AddVolumeCmd add;
    SubtractVolumeCmd subtract;
    // The three commands work on the same structure one after another, so the hash is compared
    // after each of them.
    for (Cmd* cmd : std::initializer_list<Cmd*>{&attach, &add, &subtract}) {
        EXPECT_FALSE(run(*cmd)) << cmd->name().toStdString();
        EXPECT_EQ(cmd->getErrorMessage(), "Could not read the structure file '" + broken + "'.");
        EXPECT_EQ(TS::instance().getVG()->dataHash(), before);
    }
}

// Calls readParameters and writeParameters directly, so neither a structure nor the file "a.tst"
// is needed.
TEST_F(LayerCommandsTest, AddBlocksBefore2015TakeBitwiseOrAndOverlapId15)
{
    SettingsMap map;
    map.put("MaterialMode", "Material");
    map.put("OverlapMaterialID", 4);
    map.put("FileName", "a.tst");
    map.put("OffsetX", -3);
    AddVolumeCmd old;
    old.setRelease(Release2014);
    old.readParameters(map);
    SettingsMap written;
    old.writeParameters(written);
    EXPECT_EQ(written.getString("MaterialMode"), "MaterialID");
    EXPECT_EQ(written.getInt("OverlapMaterialID"), 15);
    EXPECT_EQ(written.getInt("OffsetX"), -3);

    // Without setRelease() the command takes the mode and the ID from the map, so both come back
    // as they were put in.
    AddVolumeCmd current;
    current.readParameters(map);
    SettingsMap again;
    current.writeParameters(again);
    EXPECT_EQ(again.getString("MaterialMode"), "Material");
    EXPECT_EQ(again.getInt("OverlapMaterialID"), 4);
    // The list is compared in order, so this also pins the sequence of the put calls in
    // writeParameters. OffsetY and OffsetZ are written although the input map lacked them.
    EXPECT_EQ(again.keys(false), (QStringList{"MaterialMode", "OverlapMaterialID", "FileName", "OffsetX",
                                              "OffsetY", "OffsetZ"}));
}

}  // namespace
}  // namespace tessaro
