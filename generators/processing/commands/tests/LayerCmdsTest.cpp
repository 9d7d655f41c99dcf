/*
 * Checks the commands that change a structure's shape or resolution: cropping, embedding,
 * repeating, mirroring, flipping, rotating, rescaling and compressing. Typically a test puts a
 * small structure into the shared TS instance, runs a command on it from a settings text, and
 * reads voxels, domain, voxel length and objects back from that same instance. Because the
 * instance outlives a command, a case sets its structure up afresh unless a step is meant to build
 * on the one before. The numpy comparison skips where python3 lacks its packages; the other tests
 * carry their expected values themselves.
 */
#include "generators/processing/commands/CompressCmd.h"
#include "generators/processing/commands/CropLayerCmd.h"
#include "generators/processing/commands/EmbedLayerCmd.h"
#include "generators/processing/commands/FlipXCmd.h"
#include "generators/processing/commands/FlipXYCmd.h"
#include "generators/processing/commands/FlipXZCmd.h"
#include "generators/processing/commands/FlipYCmd.h"
#include "generators/processing/commands/FlipYZCmd.h"
#include "generators/processing/commands/FlipZCmd.h"
#include "generators/processing/commands/MirrorLayerCmd.h"
#include "generators/processing/commands/ReScaleCmd.h"
#include "generators/processing/commands/RepeatLayerCmd.h"
#include "generators/processing/commands/RotateLeftCmd.h"
#include "generators/processing/commands/RotateRightCmd.h"

#include "generators/objectediting/EditableGeometry.h"
#include "generators/processing/commands/tests/ProcessingTestSupport.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <array>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

using namespace processingtest;

// No two neighbours alike and every ID used, so a wrong index shows.
int scrambled(int x, int y, int z)
{
    // The result stays within 0 to 15, the range of the material IDs, because the coordinates are
    // not negative. For example (2, 1, 2) gives 14 + 13 + 10 + 2 = 39, and 39 % 16 = 7.
    return (x * 7 + y * 13 + z * 5 + x * y) % 16;
}

// One command run and the numpy code that must give the same voxels. The snippet reads the input
// as `a` and leaves its result in `b`. The array axes are ordered z, y, x, so an x margin is the
// last pair of a pad or slice.
struct GeometryCase
{
    const char* label;
    // A factory, so that a run gets a new command whose fields hold its defaults and what the map
    // sets.
    std::function<std::unique_ptr<Cmd>()> make;
    // Settings text with one key and value per line. A margin left out counts as zero, as YPlus
    // and ZMinus do in the repeat case.
    const char* map;
    const char* numpy;
};

TEST(LayerCmdsTest, VoxelsMatchNumpyForEveryGeometryCommand)
{
    // The input is 5 x 4 x 7 voxels. The crop leaves 4 x 3 x 4, the repeat widens x to 5 + 5 + 9 =
    // 19, and the shrink halves to 2 x 2 x 3, rounding down. Numpy's wrap mode continues the grid
    // periodically, while symmetric mode reflects it and doubles the face voxel.
    const GeometryCase cases[] = {
        {"crop", maker<CropLayerCmd>(), "XMinus 1\nXPlus 0\nYMinus 0\nYPlus 1\nZMinus 2\nZPlus 1\n",
         "b = a[2:a.shape[0]-1, 0:a.shape[1]-1, 1:]"},
        {"embed pore", maker<EmbedLayerCmd>(), "XMinus 1\nXPlus 2\nYMinus 0\nYPlus 1\nZMinus 3\nZPlus 0\n",
         "b = np.pad(a, ((3, 0), (0, 1), (1, 2)), mode='constant')"},
        {"embed solid", maker<EmbedLayerCmd>(), "XMinus 2\nZPlus 1\nMaterialID 5\n",
         "b = np.pad(a, ((0, 1), (0, 0), (2, 0)), mode='constant', constant_values=5)"},
        // Margins wider than the axis repeat it several times.
        {"repeat", maker<RepeatLayerCmd>(), "XMinus 5\nXPlus 9\nYMinus 1\nZPlus 2\n",
         "b = np.pad(a, ((0, 2), (1, 0), (5, 9)), mode='wrap')"},
        {"mirror", maker<MirrorLayerCmd>(), "XMinus 9\nXPlus 4\nYMinus 4\nYPlus 2\nZMinus 1\n",
         "b = np.pad(a, ((1, 0), (4, 2), (9, 4)), mode='symmetric')"},
        {"flip x", maker<FlipXCmd>(), "", "b = a[:, :, ::-1]"},
        {"flip y", maker<FlipYCmd>(), "", "b = a[:, ::-1, :]"},
        {"flip z", maker<FlipZCmd>(), "", "b = a[::-1, :, :]"},
        {"swap xy", maker<FlipXYCmd>(), "", "b = np.transpose(a, (0, 2, 1))"},
        {"swap xz", maker<FlipXZCmd>(), "", "b = np.transpose(a, (2, 1, 0))"},
        {"swap yz", maker<FlipYZCmd>(), "", "b = np.transpose(a, (1, 0, 2))"},
        // Old (x, y, z) moves to (z, x, y), and to (y, z, x).
        {"rotate left", maker<RotateLeftCmd>(), "", "b = np.transpose(a, (1, 2, 0))"},
        {"rotate right", maker<RotateRightCmd>(), "", "b = np.transpose(a, (2, 0, 1))"},
        {"strict", maker<ReScaleCmd>(), "RescaleMode STRICT\nScale 3\n",
         "b = np.repeat(np.repeat(np.repeat(a, 3, 0), 3, 1), 3, 2)"},
        // Odd extents lose their last layer; each ID bit is voted 4 of 8.
        {"shrink", maker<ReScaleCmd>(), "RescaleMode SHRINK\n",
         "n = [s // 2 for s in a.shape]\n"
         "c = a[:2*n[0], :2*n[1], :2*n[2]].reshape(n[0], 2, n[1], 2, n[2], 2)\n"
         "b = sum(((((c >> k) & 1).sum(axis=(1, 3, 5)) >= 4) << k) for k in range(4))"},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Set up again for each case, since a command changes the one shared structure and would
        // otherwise hand its result to the next case.
        putStructure(5, 4, 7, scrambled);
        const Voxels before = currentVoxels();
        bool skipped = false;
        const Voxels expected = pythonReference(before, QString::fromLatin1(c.numpy), skipped);
        // The skip macro returns from the test, so a missing package ends the whole table and not
        // just this case.
        if (skipped)
            GTEST_SKIP() << "python3 numpy or scipy is not installed";
        std::unique_ptr<Cmd> cmd = c.make();
        // An empty text means success. The ASSERT stops the test here, because voxels left by a
        // failed command are not worth comparing.
        ASSERT_EQ(runCommand(*cmd, QString::fromLatin1(c.map)), QString());
        EXPECT_EQ(currentVoxels(), expected);
        // The domain follows the structure's extents.
        const Domain* d = TS::instance().getDomain();
        const VG* vg = TS::instance().getVG();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->getNX(), vg->nx());
        EXPECT_EQ(d->getNY(), vg->ny());
        EXPECT_EQ(d->getNZ(), vg->nz());
        // Recounts three IDs in the reference and compares their sum with the structure's own
        // counts. Pore margins add to ID 0 and the solid ones to ID 5, so counts left from before
        // such a command would be too low.
        EXPECT_EQ(vg->voxelCount(0) + vg->voxelCount(1) + vg->voxelCount(5), [&] {
            std::uint64_t n = 0;
            for (unsigned char v : expected.values)
                n += v == 0 || v == 1 || v == 5;
            return n;
        }()) << "statistics regathered";
    }
}

TEST(LayerCmdsTest, MirrorRepeatsTheFaceVoxelAndAlternatesWideMargins)
{
    // An axis of 3 with a low margin of 4 and a high margin of 2.
    putStructure(3, 1, 1, [](int x, int, int) { return x + 1; });
    MirrorLayerCmd cmd;
    ASSERT_EQ(runCommand(cmd, QStringLiteral("XMinus 4\nXPlus 2\n")), QString());
    // The axis holds 1 2 3. Going outwards from the low face, the margin reads 1, 2, 3 and then
    // turns back to 3, which in order of rising x is 3 3 2 1. The high margin reads 3, 2.
    EXPECT_EQ(currentVoxels().values, (std::vector<unsigned char>{3, 3, 2, 1, 1, 2, 3, 3, 2}));
}

TEST(LayerCmdsTest, RotationsAndFlipsUndoThemselves)
{
    // Applies the steps one after another to one structure and tells whether its voxels end as
    // they began. The three extents differ, so an exchange of axes changes the shape of the box
    // too.
    const auto roundTrip = [](std::vector<std::function<std::unique_ptr<Cmd>()>> steps) {
        putStructure(3, 5, 7, scrambled);
        const Voxels before = currentVoxels();
        for (auto& make : steps) {
            std::unique_ptr<Cmd> cmd = make();
            // EXPECT and not ASSERT, because an ASSERT returns without a value and this lambda
            // returns a bool.
            EXPECT_EQ(runCommand(*cmd, QString()), QString());
        }
        return currentVoxels() == before;
    };
    EXPECT_TRUE(roundTrip({maker<RotateLeftCmd>(), maker<RotateRightCmd>()}));
    // A left turn moves x to y, y to z and z to x, so three of them restore the axes.
    EXPECT_TRUE(roundTrip({maker<RotateLeftCmd>(), maker<RotateLeftCmd>(), maker<RotateLeftCmd>()}));
    EXPECT_TRUE(roundTrip({maker<FlipXCmd>(), maker<FlipXCmd>()}));
    // Two left turns make 5 x 7 x 3 out of 3 x 5 x 7. This case shows that the comparison is able
    // to fail.
    EXPECT_FALSE(roundTrip({maker<RotateLeftCmd>(), maker<RotateLeftCmd>()}));
    // The extents must be exchanged along with the voxels: 3 x 5 becomes 5 x 3 in the xy plane.
    putStructure(3, 5, 7, scrambled);
    FlipXYCmd swap;
    ASSERT_EQ(runCommand(swap, QString()), QString());
    EXPECT_EQ(TS::instance().getVG()->nx(), 5);
    EXPECT_EQ(TS::instance().getVG()->ny(), 3);
}

TEST(LayerCmdsTest, ChecksRefuseWithTheirMessages)
{
    // The values lie close to the limits: margins of 2 + 3 on an axis of 5 leave nothing, 16 and
    // -1 lie just outside the IDs, and 0 and 1 are themselves excluded as compression fractions.
    // The embed case with two wrong values expects the margin message, so margins are checked
    // before the material. Mode names must match in case, hence the refused "Strict".
    const struct
    {
        std::function<std::unique_ptr<Cmd>()> make;
        const char* map;
        // Differs only for the shrink, which needs two layers to merge and is given one.
        int nz;
        const char* message;
    } cases[] = {
        {maker<CropLayerCmd>(), "XMinus 2\nXPlus 3\n", 4, "Structure not large enough to crop so much."},
        {maker<CropLayerCmd>(), "ZMinus 3\nZPlus 1\n", 4, "Structure not large enough to crop so much."},
        {maker<CropLayerCmd>(), "YMinus -1\n", 4, "The number of voxels for crop is not allowed to be negative."},
        {maker<RepeatLayerCmd>(), "ZPlus -2\n", 4, "The number of voxels for repeat is not allowed to be negative."},
        {maker<MirrorLayerCmd>(), "XMinus -1\n", 4, "The number of voxels for mirror is not allowed to be negative."},
        {maker<EmbedLayerCmd>(), "XPlus -1\nMaterialID 16\n", 4,
         "The number of voxels for embed is not allowed to be negative."},
        {maker<EmbedLayerCmd>(), "MaterialID 16\n", 4, "The embed material must be in the range from 0 to 15."},
        {maker<EmbedLayerCmd>(), "MaterialID -1\n", 4, "The embed material must be in the range from 0 to 15."},
        {maker<EmbedLayerCmd>(), "UseTAD true\n", 4,
         "To embed the tad-objects you need the complete tad-data (green dot in the upper left of the GUI)."},
        {maker<ReScaleCmd>(), "RescaleMode Strict\nScale 2\n", 4, "RescaleMode must be in {ROUND,STRICT,SHRINK}"},
        {maker<ReScaleCmd>(), "RescaleMode STRICT\nScale 0\n", 4, "Invalid scaling parameter."},
        {maker<ReScaleCmd>(), "RescaleMode SHRINK\n", 1,
         "Geometry must have at least 2 voxels in each space direction to do a 3D-Shrink."},
        {maker<CompressCmd>(), "CompressAmount 0\n", 4,
         "The fraction for the compression in z-direction must be between 0 and 1."},
        {maker<CompressCmd>(), "CompressAmount 1\n", 4,
         "The fraction for the compression in z-direction must be between 0 and 1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        putStructure(5, 4, c.nz, scrambled);
        const Voxels before = currentVoxels();
        std::unique_ptr<Cmd> cmd = c.make();
        EXPECT_EQ(runCommand(*cmd, QString::fromLatin1(c.map)).toStdString(), c.message);
        // A refused command must leave the grid as it was.
        EXPECT_EQ(currentVoxels(), before);
    }
    TS::instance().deleteVG();
    FlipZCmd flip;
    // Asked directly instead of through a run, since it is the precondition alone that looks for a
    // structure.
    EXPECT_FALSE(flip.checkPreconditions());
    EXPECT_EQ(flip.getErrorMessage(), QStringLiteral("You need a structure in memory to do this."));
}

TEST(LayerCmdsTest, CropLeavesOneVoxelWhenTheMarginsAllowIt)
{
    putStructure(5, 4, 3, scrambled);
    CropLayerCmd cmd;
    ASSERT_EQ(runCommand(cmd, QStringLiteral("XMinus 2\nXPlus 2\n")), QString());
    EXPECT_EQ(TS::instance().getVG()->nx(), 1);
    // Margins of 2 + 2 on an axis of 5 keep only old x = 2, which becomes x = 0. The other axes
    // are not cropped, so y and z keep their indices and the expected value is 7.
    EXPECT_EQ(TS::instance().getVG()->get(0, 1, 2), scrambled(2, 1, 2));
}

// The margins are fields of each command and go back under the same keys.
TEST(LayerCmdsTest, MarginsAreFieldsOfEachLayerCommand)
{
    SettingsMap map;
    // Six different values, so that two exchanged fields would show.
    map.readString(QStringLiteral("XPlus 1\nXMinus 2\nYPlus 3\nYMinus 4\nZPlus 5\nZMinus 6\n"));
    // Takes any of the command types, since the margin fields are reached by name and not through
    // a base class. A failed ASSERT leaves just this lambda, and the remaining commands are still
    // checked.
    const auto check = [&map](auto&& cmd) {
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_EQ((std::array<int, 6>{cmd.xPlus, cmd.xMinus, cmd.yPlus, cmd.yMinus, cmd.zPlus, cmd.zMinus}),
                  (std::array<int, 6>{1, 2, 3, 4, 5, 6}))
            << cmd.name().toStdString();
        SettingsMap written;
        ASSERT_TRUE(cmd.writeParameters(written));
        // The default of 0 differs from the expected 6, so a key that was not written fails too.
        EXPECT_EQ(written.getInt(QStringLiteral("ZMinus"), 0), 6) << cmd.name().toStdString();
    };
    check(CropLayerCmd());
    check(EmbedLayerCmd());
    check(RepeatLayerCmd());
    check(MirrorLayerCmd());
}

TEST(LayerCmdsTest, OlderParameterSetsReadTheirKeyNames)
{
    // 2014 names the material "Material"; 2013 knows neither key.
    putStructure(2, 2, 2, [](int, int, int) { return 1; });
    EmbedLayerCmd embed2014;
    ASSERT_EQ(runCommand(embed2014, QStringLiteral("XMinus 1\nMaterial 3\nMaterialID 7\n"), Release2014), QString());
    // Voxel (0, 0, 0) lies in the added x layer. It shows 3 from "Material", not 7 from the newer
    // key given beside it.
    EXPECT_EQ(TS::instance().getVG()->get(0, 0, 0), 3);
    putStructure(2, 2, 2, [](int, int, int) { return 1; });
    EmbedLayerCmd embed2013;
    ASSERT_EQ(runCommand(embed2013, QStringLiteral("XMinus 1\nMaterial 3\nMaterialID 7\nUseTAD true\n"),
                         Release2013),
              QString());
    // The margin stays pore although both keys name a material. UseTAD does not stop the run
    // either, even though the structure has no objects.
    EXPECT_EQ(TS::instance().getVG()->get(0, 0, 0), 0);
    EXPECT_EQ(TS::instance().getVG()->nx(), 3);

    // ROUND reads Scale only for 2015 and older.
    for (const int release : {int(Release2015), int(Release2017)}) {
        ReScaleCmd rescale;
        SettingsMap map;
        map.readString(QStringLiteral("RescaleMode ROUND\nScale 7\n"));
        rescale.setRelease(release);
        // A value no map here contains, so an untouched field can be told from one that was read.
        rescale.scale = -1;
        rescale.readParameters(map);
        EXPECT_EQ(rescale.rescaleMode, ReScaleCmd::Round);
        EXPECT_EQ(rescale.scale, release == Release2015 ? 7 : -1);
        SettingsMap written;
        rescale.writeParameters(written);
        EXPECT_EQ(written.getString(QStringLiteral("RescaleMode")), QStringLiteral("ROUND"));
        // The scale is left out on writing for both releases, even where it was read.
        EXPECT_FALSE(written.contains(QStringLiteral("Scale")));
    }
}

TEST(LayerCmdsTest, RescaleChangesTheVoxelLengthAndCompressPacksColumns)
{
    // The three rescalings build on each other: 2 voxels of 3e-6 become 6 of 1e-6, then 3 of 2e-6,
    // then 6 of 1e-6 again. In each step, count times voxel length stays 6e-6.
    putStructure(2, 2, 2, scrambled, 3e-6);
    ReScaleCmd strict;
    ASSERT_EQ(runCommand(strict, QStringLiteral("RescaleMode STRICT\nScale 3\n")), QString());
    EXPECT_EQ(TS::instance().getVG()->nx(), 6);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 1e-6);
    ReScaleCmd shrink;
    ASSERT_EQ(runCommand(shrink, QStringLiteral("RescaleMode SHRINK\n")), QString());
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2e-6);
    EXPECT_EQ(TS::instance().getVG()->nz(), 3);
    ReScaleCmd round;
    ASSERT_EQ(runCommand(round, QStringLiteral("RescaleMode ROUND\n")), QString());
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 1e-6);
    EXPECT_EQ(TS::instance().getVG()->nz(), 6);

    // Every column keeps its solid voxels, all within the lowest 5 of 10.
    putStructure(3, 3, 10, [](int x, int y, int z) { return (x + y + z) % 3 == 0 && z % 2 == 0 ? 1 : 0; });
    const std::uint64_t solid = TS::instance().getVG()->voxelCount(1);
    CompressCmd compress;
    ASSERT_EQ(runCommand(compress, QStringLiteral("CompressAmount 0.5\n")), QString());
    const VG& vg = *TS::instance().getVG();
    // The box keeps its height; the layers freed at the top are filled with pore.
    EXPECT_EQ(vg.nz(), 10);
    EXPECT_EQ(vg.voxelCount(1), solid);
    for (int z = 5; z < 10; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                ASSERT_EQ(vg.get(x, y, z), 0) << x << ' ' << y << ' ' << z;
}

TEST(LayerCmdsTest, ObjectsFollowEachCommandsWay)
{
    const struct
    {
        const char* label;
        std::function<std::unique_ptr<Cmd>()> make;
        const char* map;
        // The object state: 0 means the objects match the voxels, 1 that they are kept but no
        // longer match, and 2 that there are none.
        int stateAfter;
        int stateBefore = 0;
    } cases[] = {
        // Crop with matching objects voxelizes them again.
        {"crop", maker<CropLayerCmd>(), "XMinus 1\n", 0},
        {"crop nothing", maker<CropLayerCmd>(), "", 0},
        {"repeat nothing", maker<RepeatLayerCmd>(), "", 2},
        {"mirror nothing", maker<MirrorLayerCmd>(), "", 2},
        {"embed", maker<EmbedLayerCmd>(), "XMinus 1\nMaterialID 2\n", 2},
        {"embed objects pore", maker<EmbedLayerCmd>(), "XMinus 1\nUseTAD true\n", 0},
        {"embed objects solid", maker<EmbedLayerCmd>(), "XMinus 1\nUseTAD true\nMaterialID 2\n", 1},
        {"flip", maker<FlipYCmd>(), "", 2},
        {"rotate", maker<RotateLeftCmd>(), "", 0},
        {"strict", maker<ReScaleCmd>(), "RescaleMode STRICT\nScale 1\n", 1},
        {"compress", maker<CompressCmd>(), "CompressAmount 0.5\n", 2},
        // Objects that no longer match: Crop keeps them cropped, Embed drops them.
        {"crop not matching", maker<CropLayerCmd>(), "XMinus 1\n", 1, 1},
        {"embed not matching", maker<EmbedLayerCmd>(), "XMinus 1\n", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        putMatchingSphere();
        // Changes the state alone, leaving voxels and objects in place, so the command meets
        // objects declared as not matching.
        if (c.stateBefore != 0)
            TS::instance().setTADState(c.stateBefore);
        const std::uint64_t sphereVoxels = TS::instance().getVG()->voxelCount(1);
        std::unique_ptr<Cmd> cmd = c.make();
        ASSERT_EQ(runCommand(*cmd, QString::fromLatin1(c.map)), QString());
        EXPECT_EQ(TS::instance().getTADState(), c.stateAfter);
        EXPECT_EQ(TS::instance().getTADObjects().size(), c.stateAfter == 2 ? 0u : 1u);
        // Where the objects still match, a margin of one layer must neither cut the sphere nor add
        // to it. The rotation is compared by state and object count only.
        if (c.stateAfter == 0 && std::string(c.label) != "rotate") {
            EXPECT_EQ(TS::instance().getVG()->voxelCount(1), sphereVoxels);
        }
    }
    // Objects voxelized with margins of material 2 fill only the margins' pore.
    putMatchingSphere();
    EmbedLayerCmd embed;
    ASSERT_EQ(runCommand(embed, QStringLiteral("XMinus 2\nZPlus 1\nUseTAD true\nMaterialID 2\n")), QString());
    const VG& vg = *TS::instance().getVG();
    // The sphere's box has 12 voxels a side, so x grows to 12 + 2 and z to 12 + 1. The probes are
    // the low x margin, the new top layer z = 12, the old centre (6, 6, 6) moved to x = 8, and the
    // old corner, which stays pore.
    ASSERT_EQ(vg.nx(), 14);
    ASSERT_EQ(vg.nz(), 13);
    EXPECT_EQ(vg.get(0, 5, 5), 2);
    EXPECT_EQ(vg.get(5, 5, 12), 2);
    EXPECT_EQ(vg.get(8, 6, 6), 1);
    EXPECT_EQ(vg.get(2, 0, 0), 0);
}

TEST(LayerCmdsTest, CancelledRoundRescaleSucceedsAndChangesNothing)
{
    putMatchingSphere();
    const Voxels before = currentVoxels();
    ReScaleCmd round;
    // A cancelled run gives no error text, so a caller can't tell it from a finished one by the
    // message. The checks below therefore cover voxels, voxel length, objects and state
    // separately.
    EXPECT_EQ(runCancelled(round, QStringLiteral("RescaleMode ROUND\n")), QString());
    EXPECT_EQ(currentVoxels(), before);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 1e-6);
    EXPECT_EQ(TS::instance().getTADObjects().size(), 1u);
    EXPECT_EQ(TS::instance().getTADState(), 0);
}

TEST(LayerCmdsTest, RescaledObjectsKeepTheirPlaceInTheUnchangedBox)
{
    // STRICT 2 and SHRINK keep the physical extent (n s voxels of h / s), so
    // the sphere stays where it was; the domain takes the new counts.
    for (const char* map : {"RescaleMode STRICT\nScale 2\n", "RescaleMode SHRINK\n"}) {
        SCOPED_TRACE(map);
        putMatchingSphere();
        ReScaleCmd cmd;
        ASSERT_EQ(runCommand(cmd, QString::fromLatin1(map)), QString());
        ASSERT_EQ(TS::instance().getTADObjects().size(), 1u);
        const Vec3<double> p = TS::instance().getTADObjects()[0]->position();
        // The tolerance of 1e-15 is a billionth of the sphere's original voxel length of 1e-6,
        // enough for rounding and far below any real shift.
        EXPECT_NEAR(p.x, 6e-6, 1e-15);
        EXPECT_NEAR(p.z, 6e-6, 1e-15);
        const Domain& d = *TS::instance().getDomain();
        EXPECT_EQ(d.getNX(), TS::instance().getVG()->nx());
        // From 12 voxels of 1e-6, STRICT 2 makes 24 of 0.5e-6 and SHRINK makes 6 of 2e-6, both
        // 12e-6 long.
        EXPECT_NEAR(d.getNX() * d.voxelLength(), 12e-6, 1e-15);
        EXPECT_EQ(TS::instance().getTADState(), 1);
    }
}

}  // namespace
}  // namespace tessaro
