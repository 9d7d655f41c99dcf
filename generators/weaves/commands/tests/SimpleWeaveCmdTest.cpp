/*
 * Runs the plain, twill and satin weave commands end to end and checks what they install in the
 * core: grid, objects, material IDs, domain, object statistics and result file. A test takes the
 * settings of roundThreads or the built-in defaults, changes a few keys, passes them through
 * readCheckRun and then reads the shared TS instance, which holds the structure of the last
 * successful run. Expected values come from the geometry, from the weave diagram or from a second
 * run to compare with. The thread count is shared as well, so the tests that change it set it back
 * to 1.
 */
#include "generators/weaves/commands/SimpleWeaveCmd.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/weaves/SimpleWeaveDiagram.h"
#include "generators/weaves/commands/tests/WeaveCmdFixture.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <QDir>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using Textavo::SimpleWeaveCmd;

using weavetest::d;
using weavetest::p;

// Each installed object's material ID and parameter text, in order.
std::vector<QString> installedObjectTexts()
{
    // The ID and the parameter text are joined in one string per object, so comparing two lists
    // covers number, order, material and geometry at once, without the first run's objects having
    // to outlive the second run.
    std::vector<QString> texts;
    const std::vector<int> ids = TS::instance().getTADMaterialIDs();
    for (std::size_t k = 0; k < TS::instance().getTADObjects().size(); ++k) {
        SettingsMap block;
        TS::instance().getTADObjects()[k]->writeToMap(block);
        texts.push_back(QString::number(ids[k]) + block.toText(true, true));
    }
    return texts;
}

// Fixture for a weave simple enough to predict by hand. The two thread directions carry different
// IDs, so a voxel's value tells which direction it belongs to; the helpers below rely on that.
class SimpleWeaveCmdTest : public weavetest::WeaveCmdTest
{
protected:
    // Round monofilaments d = 100 µm at 200 µm pitch, no crimp, overlap,
    // broadening or stiffness, no inflow or outflow; weft ID 1, warp ID 2.
    static SettingsMap roundThreads(const char* command, double h, bool fresh = false)
    {
        SettingsMap map = defaults(QLatin1String(command));
        if (fresh) {
            // Keys of an old release only: nothing of the current defaults.
            map = SettingsMap();
            map.setPrefix(QLatin1String(command));
            map.put(QStringLiteral("WeaveType"), QStringLiteral("Regular"));
            map.put(QStringLiteral("NumberSymCellsX"), 1);
            map.put(QStringLiteral("NumberSymCellsY"), 1);
            map.put(QStringLiteral("ResultFileName"), QStringLiteral("PlainWeave.tsr"));
        }
        for (const char* block : {"WeftThreadType", "WarpThreadType"}) {
            map.push(QLatin1String(block));
            // A fresh map gives the same ID under two keys, here and as ThreadMaterialID below, so
            // the outcome does not depend on which of them the chosen release reads.
            if (fresh)
                map.put(QStringLiteral("ThreadMaterial"), QLatin1String(block) == QLatin1String("WeftThreadType") ? 1 : 2);
            map.put(QStringLiteral("Type"), QStringLiteral("Circular"));
            map.put(QStringLiteral("ThreadWidth"), d);
            map.put(QStringLiteral("ThreadHeight"), d);
            map.put(QStringLiteral("Stiffness"), 0.0);
            map.put(QStringLiteral("FilamentDiameter"), 0.0);
            map.put(QStringLiteral("FilamentOscillation"), 0.0);
            map.put(QStringLiteral("ThreadMaterialID"), QLatin1String(block) == QLatin1String("WeftThreadType") ? 1 : 2);
            // Leaves the thread's block again; the pitches and all later keys belong to the
            // command's own level.
            map.pop(1);
        }
        map.put(QStringLiteral("WeftPitch"), p);
        map.put(QStringLiteral("WarpPitch"), p);
        map.put(QStringLiteral("CrimpFactor"), 0.0);
        map.put(QStringLiteral("WireOverlap"), 0.0);
        map.put(QStringLiteral("WeftBroadening"), 0.0);
        map.put(QStringLiteral("WarpBroadening"), 0.0);
        map.put(QStringLiteral("WeftAmplitudeLateral"), 0.0);
        map.put(QStringLiteral("WarpAmplitudeLateral"), 0.0);
        map.put(QStringLiteral("VoxelLength"), h);
        map.put(QStringLiteral("InflowRegion"), 0.0);
        map.put(QStringLiteral("OutflowRegion"), 0.0);
        // With plain IDs, voxels shared by a weft and a warp get the OR of both, 1 | 2 = 3, which
        // lets the tests count overlaps as material 3.
        map.put(QStringLiteral("MaterialMode"), QStringLiteral("MaterialID"));
        map.put(QStringLiteral("SaveStructure"), false);
        return map;
    }

    // The ID of the highest (or lowest) solid voxel of a column.
    static int endOfColumn(int x, int y, bool top)
    {
        // Walks from the chosen end inwards: with 80 slices and top set, k = 0 reads z = 79. A
        // column without solid gives 0, which is neither thread's ID, so a comparison with 1 or 2
        // fails on it.
        const VG* vg = TS::instance().getVG();
        for (int k = 0; k < vg->nz(); ++k) {
            const int z = top ? vg->nz() - 1 - k : k;
            if (vg->get(x, y, z) != 0)
                return vg->get(x, y, z);
        }
        return 0;
    }

    // At every crossing column the warp (ID 2) is on top exactly where the
    // diagram says so, and the weft (ID 1) below it.
    static void expectCrossings(const std::vector<std::int32_t>& diagram, int n, double h)
    {
        // Crossings lie at whole multiples of the pitch, starting at 0: for p = 200 µm and h = 2.5
        // µm, thread 1 is at voxel 80. The rounding absorbs the error of the division, which could
        // otherwise truncate to 79. The diagram stores the n wefts of one warp next to each other,
        // so {0, 1, 1, 0} puts warp 0 under weft 0 and over weft 1.
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const int x = int(std::lround(i * p / h));
                const int y = int(std::lround(j * p / h));
                const bool warpAbove = diagram[std::size_t(j + n * i)] == 1;
                EXPECT_EQ(endOfColumn(x, y, true), warpAbove ? 2 : 1) << "warp " << i << ", weft " << j;
                EXPECT_EQ(endOfColumn(x, y, false), warpAbove ? 1 : 2) << "warp " << i << ", weft " << j;
            }
        }
    }

    // Sum of pi r^2 over the straight segments of every fibre.
    static double analyticVolume(double r)
    {
        // An object is either a single fibre or a combination of fibres, which is opened one level
        // deep. The cast to a reference throws for a part of another type, so such a part cannot
        // be left out of the sum unnoticed. Volume shared by two threads counts twice and the
        // joints between segments are ignored, so the result suits a comparison with a tolerance
        // only.
        double v = 0.0;
        for (const BaseTAD* o : TS::instance().getTADObjects()) {
            std::vector<const BaseTAD*> parts{o};
            if (const auto* c = dynamic_cast<const CombinedObjectTAD*>(o)) {
                parts.clear();
                for (const BaseTAD* part : c->getObjects())
                    parts.push_back(part);
            }
            for (const BaseTAD* part : parts) {
                const auto points = dynamic_cast<const GeneralFiberTAD&>(*part).getPoints();
                for (std::size_t k = 1; k < points.size(); ++k)
                    v += std::numbers::pi * r * r *
                         std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y,
                                    points[k].z - points[k - 1].z);
            }
        }
        return v;
    }
};

// The centre line the threads imply (crossings at +-d/2, arc points on
// circles of radius d, periodic cubic spline) has the crimp 1.14426 by
// scipy, so the solid fraction is pi d 1.14426 / (4 p).
TEST_F(SimpleWeaveCmdTest, PlainWeaveOfRoundMonofilaments)
{
    const double h = 2.5e-6;
    SettingsMap map = roundThreads("Textavo:Plain", h);
    SimpleWeaveCmd cmd(0);
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    const TS& core = TS::instance();
    const VG* vg = core.getVG();
    ASSERT_NE(vg, nullptr);
    // Two threads at a pitch of 200 µm make a cell of 400 µm, and 400 / 2.5 gives 160 voxels.
    EXPECT_EQ(vg->nx(), 160);
    EXPECT_EQ(vg->ny(), 160);
    const Domain* domain = core.getDomain();
    ASSERT_NE(domain, nullptr);
    EXPECT_TRUE(domain->periodic[0] && domain->periodic[1] && !domain->periodic[2]);
    const double height = resultValue(QStringLiteral("PlainWeave.tsr"), QStringLiteral("WeaveHeight"));
    // At a crossing one thread of 100 µm lies on another, 200 µm in all or 80 voxels. The weave is
    // measured in whole slices that hold solid, hence the tolerance of one voxel.
    EXPECT_NEAR(height, 2 * d, h);
    // Without inflow and outflow the grid is cropped to the weave, so its height and the reported
    // one must agree but for rounding.
    EXPECT_NEAR(vg->nz() * h, height, 1e-12);
    expectCrossings({0, 1, 1, 0}, 2, h);

    const double solid = double(vg->size() - vg->voxelCount(0));
    // With no wire overlap the threads merely touch at the crossings, so only stray voxels may
    // carry both IDs.
    EXPECT_LT(double(vg->voxelCount(3)), 0.002 * solid);
    // Two wefts and two warps, each of length 1.14426 * 2p and section pi d^2 / 4, stand in a cell
    // of (2p)^2 * 2d. That reduces to pi d 1.14426 / (4p), here about 0.449.
    const double svf = std::numbers::pi * d * 1.1442566390619129 / (4 * p);
    EXPECT_NEAR(solidFraction(), svf, 0.015 * svf);
    // Compares the installed objects with the voxels, independently of the crimp value above: both
    // must describe the same weave.
    EXPECT_NEAR(analyticVolume(d / 2), solid * h * h * h, 0.01 * solid * h * h * h);
    EXPECT_EQ(core.getTADObjects().size(), 4u);
    // The wefts come first and the warps after them; other tests pick objects by this order.
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{1, 1, 2, 2}));
    // Without SaveStructure only the result file stays.
    EXPECT_EQ(QDir(project).entryList(QDir::Files), QStringList{QStringLiteral("PlainWeave.tsr")});
    EXPECT_FALSE(QDir(project + QStringLiteral("/PlainWeave")).exists());
}

// Repeating the cell multiplies the 160 voxels across by 2 and 3 but must leave the solid fraction
// alone, as neither the height nor the thread length per area changes.
TEST_F(SimpleWeaveCmdTest, UnitCellCopiesAndWholeVoxelCells)
{
    SettingsMap map = roundThreads("Textavo:Plain", 2.5e-6);
    map.put(QStringLiteral("NumberSymCellsX"), 2);
    map.put(QStringLiteral("NumberSymCellsY"), 3);
    SimpleWeaveCmd cmd(0);
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    const VG* vg = TS::instance().getVG();
    EXPECT_EQ(vg->nx(), 320);
    EXPECT_EQ(vg->ny(), 480);
    // Each weft thread becomes 3 copies across, each warp 2.
    EXPECT_EQ(TS::instance().getTADObjects().size(), 2u * 3u + 2u * 2u);
    const double svf = std::numbers::pi * d * 1.1442566390619129 / (4 * p);
    EXPECT_NEAR(solidFraction(), svf, 0.015 * svf);

    // 400 µm at 2 µm: 200 whole voxels, so still periodic without margins.
    SettingsMap fine = roundThreads("Textavo:Plain", 2e-6);
    SimpleWeaveCmd again(0);
    ASSERT_TRUE(readCheckRun(again, fine, error)) << error.toStdString();
    EXPECT_EQ(TS::instance().getVG()->nx(), 200);
    EXPECT_TRUE(TS::instance().getDomain()->periodic[0]);
    // The same four objects as one cell needs: no copies were added around it.
    EXPECT_EQ(TS::instance().getTADObjects().size(), 4u);
    expectCrossings({0, 1, 1, 0}, 2, 2e-6);
}

TEST_F(SimpleWeaveCmdTest, TwillAndSatinCrossings)
{
    const struct
    {
        const char* command;
        // The kind selects the weave in the command and in the diagram functions alike: 0 plain, 1
        // twill, 2 satin. It has to match the command name beside it, whose defaults fill the map.
        int kind, shift;
    } cases[] = {{"Textavo:Twill", 1, 1}, {"Textavo:Twill", 1, -1}, {"Textavo:Satin", 2, 2}};
    for (const auto& c : cases) {
        const double h = 5e-6;
        SettingsMap map = roundThreads(c.command, h);
        map.put(QStringLiteral("WeftShift"), c.shift);
        map.put(QStringLiteral("CrimpFactor"), 0.0);
        SimpleWeaveCmd cmd(c.kind);
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << c.command << ": " << error.toStdString();
        // roundThreads sets no pattern keys and this test only the shift, so the run takes the
        // rest of the pattern from the defaults. The 2, 2 and 4 given here must agree with them,
        // or the crossings would be held against another diagram.
        const int n = simpleWeaveRepeat(c.kind, 2, 2, 4);
        const std::vector<std::int32_t> diagram = simpleWeaveDiagram(c.kind, 2, 2, 4, c.shift);
        SCOPED_TRACE(c.command + std::string(" ") + std::to_string(c.shift));
        expectCrossings(diagram, n, h);
        // In this satin a warp lies on top at exactly one weft per repeat. This is counted in the
        // voxels without the diagram, so it would also reveal a mistake that the command and
        // simpleWeaveDiagram have in common.
        if (c.kind == 2) {
            for (int i = 0; i < n; ++i) {
                int above = 0;
                for (int j = 0; j < n; ++j)
                    above += endOfColumn(int(std::lround(i * p / h)), int(std::lround(j * p / h)), true) == 2;
                EXPECT_EQ(above, 1) << "warp " << i;
            }
        }
    }
}

TEST_F(SimpleWeaveCmdTest, RefusesBadValues)
{
    const struct
    {
        const char* command;
        int kind;
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"Textavo:Twill", 1, "WeftShift", "0", "For a twill weave the thread shift must be -1 or 1."},
        {"Textavo:Twill", 1, "WeftShift", "2", "For a twill weave the thread shift must be -1 or 1."},
        {"Textavo:Satin", 2, "SatinFactor", "3", "The float factor must be larger than 3."},
        {"Textavo:Satin", 2, "WeftShift", "-2", "For a satin weave the thread shift must not be negative."},
        {"Textavo:Plain", 0, "VoxelLength", "0", "The voxel length must be positive."},
        {"Textavo:Plain", 0, "WeftPitch", "-1e-4", "The weft pitch must be positive."},
        {"Textavo:Plain", 0, "CrimpFactor", "1.5", "The crimp factor must be in the range from -1.0 to 1.0."},
        {"Textavo:Plain", 0, "NumberSymCellsY", "0", "The number of periodicity cells in Y-direction must be positive."},
        {"Textavo:Plain", 0, "MaterialMode", "Materials", "The 'MaterialMode' must be 'Material' or 'MaterialID'."},
        {"Textavo:Plain", 0, "WeaveType", "Dutch", "The WeaveType must be 'Regular', 'DutchWeave' or 'ReverseDutchWeave'."},
    };
    // A case changes a single key of the defaults, so the refusal and its exact text can be put
    // down to that key. The values go in as text, numbers included.
    for (const auto& c : cases) {
        SettingsMap map = defaults(QLatin1String(c.command));
        map.put(QLatin1String(c.key), QLatin1String(c.value));
        SimpleWeaveCmd cmd(c.kind);
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << c.key << "=" << c.value;
        EXPECT_EQ(error, QLatin1String(c.message)) << c.key << "=" << c.value;
        // A refused command must not have installed anything. The check relies on a core that held
        // no grid when the test began.
        EXPECT_EQ(TS::instance().getVG(), nullptr);
    }
    // Dutch weaves shear by at most one repeat either way; a regular weave
    // does not read the shear.
    for (const char* weaveType : {"DutchWeave", "ReverseDutchWeave", "Regular"}) {
        SettingsMap map = defaults(QStringLiteral("Textavo:Plain"));
        map.put(QStringLiteral("WeaveType"), QLatin1String(weaveType));
        map.put(QStringLiteral("ThreadShift"), 2);
        SimpleWeaveCmd cmd(0);
        ASSERT_TRUE(cmd.readParameters(map));
        const bool regular = QLatin1String(weaveType) == QLatin1String("Regular");
        // Read and checked but not run. The preconditions are checked only once the parameters
        // have passed, so the message compared below is that of the first check to fail.
        EXPECT_EQ(cmd.checkParameters() && cmd.checkPreconditions(), regular) << weaveType;
        if (!regular) {
            EXPECT_EQ(cmd.getErrorMessage(),
                      QStringLiteral("The thread shift for Dutch weaves must be in the range from -1 to 1."))
                << weaveType;
        }
    }
    // A plain weave reads no twill or satin keys.
    SettingsMap map = defaults(QStringLiteral("Textavo:Plain"));
    // Both values would be refused where they are read: a twill takes a shift of -1 or 1 only, and
    // a satin needs a factor above 3.
    map.put(QStringLiteral("WeftShift"), 7);
    map.put(QStringLiteral("SatinFactor"), 1);
    SimpleWeaveCmd cmd(0);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_TRUE(cmd.checkParameters() && cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
}

// The lateral deformation of a twill bends the threads sideways: a Dutch
// weave keeps its warps (ID 2) straight in x, a reverse Dutch weave its wefts
// (ID 1) straight in y, a regular weave bends both.
TEST_F(SimpleWeaveCmdTest, DutchWeavesKeepOneThreadDirectionStraightSideways)
{
    // The largest spread of one coordinate over the centre-line points of
    // any single object of the material.
    const auto spread = [](int id, int axis) {
        const std::vector<int> ids = TS::instance().getTADMaterialIDs();
        double largest = 0.0;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            if (ids[k] != id)
                continue;
            const BaseTAD* o = TS::instance().getTADObjects()[k];
            // The parts of a combined object are measured together, so the spread covers the whole
            // thread and not one filament at a time.
            std::vector<const BaseTAD*> parts{o};
            if (const auto* c = dynamic_cast<const CombinedObjectTAD*>(o)) {
                parts.clear();
                for (const BaseTAD* part : c->getObjects())
                    parts.push_back(part);
            }
            // The start values lie far outside any coordinate, so the first point replaces both.
            // An object without points gives high - low = -2e300 and leaves the largest spread as
            // it was.
            double low = 1e300, high = -1e300;
            for (const BaseTAD* part : parts)
                for (const auto& q : dynamic_cast<const GeneralFiberTAD&>(*part).getPoints()) {
                    const double v = axis == 0 ? q.x : q.y;
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
            largest = std::max(largest, high - low);
        }
        return largest;
    };
    const struct
    {
        const char* weaveType;
        bool warpStraight, weftStraight;
    } cases[] = {{"Regular", false, false}, {"DutchWeave", true, false}, {"ReverseDutchWeave", false, true}};
    // Both lateral amplitudes are set to 10 µm in all three cases, so only the weave type can
    // decide which direction stays straight.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weaveType);
        SettingsMap map = roundThreads("Textavo:Twill", 5e-6);
        map.put(QStringLiteral("WeaveType"), QLatin1String(c.weaveType));
        map.put(QStringLiteral("WeftAmplitudeLateral"), 1e-5);
        map.put(QStringLiteral("WarpAmplitudeLateral"), 1e-5);
        SimpleWeaveCmd cmd(1);
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        // Warps run along y, so their sideways movement shows in x; wefts run along x and show it
        // in y. The limits lie far apart, 1e-12 m for straight and 1e-6 m for bent, so rounding
        // cannot blur the two.
        const double warpX = spread(2, 0);
        const double weftY = spread(1, 1);
        if (c.warpStraight) {
            EXPECT_LT(warpX, 1e-12);
        } else {
            EXPECT_GT(warpX, 1e-6);
        }
        if (c.weftStraight) {
            EXPECT_LT(weftY, 1e-12);
        } else {
            EXPECT_GT(weftY, 1e-6);
        }
    }
}

TEST_F(SimpleWeaveCmdTest, InflowAndOldMaterialIDs)
{
    const double h = 5e-6;
    SettingsMap map = roundThreads("Textavo:Plain", h, true);
    map.put(QStringLiteral("InflowRegion"), 1.2e-5);
    map.put(QStringLiteral("OutflowRegion"), 1e-5);
    // Release 2013 maps give IDs, and overlapping voxels the OR of both.
    SimpleWeaveCmd cmd(0);
    // The release must be set before the map is read, because it decides which keys and which
    // material rules apply.
    cmd.setRelease(2);
    map.put(QStringLiteral("SaveAsTAD"), false);
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    const VG* vg = TS::instance().getVG();
    const double height = resultValue(QStringLiteral("PlainWeave.tsr"), QStringLiteral("WeaveHeight"));
    // 1.2e-5 / 5e-6 is 2.4: two empty slices below, two above.
    EXPECT_NEAR(vg->nz() * h, height + 4 * h, 1e-12);
    for (int z : {0, 1, vg->nz() - 2, vg->nz() - 1})
        EXPECT_EQ(vg->sliceCount('Z', z, -1), 0u) << z;
    // Slice 2 is the first one of the weave. That it holds solid shows the inflow layer is exactly
    // two slices thick and no thicker.
    EXPECT_GT(vg->sliceCount('Z', 2, -1), 0u);
    EXPECT_GT(vg->voxelCount(3), 0u);
    // Mode 0 goes with the OR of the IDs, as 1 | 2 = 3 above; a run by named materials installs
    // mode 3 instead.
    EXPECT_EQ(TS::instance().getDomain()->OverlapMode, 0);
    // The object statistics moved with the cropped and embedded slices.
    const VoxelStacks* stats = TS::instance().getTADStats();
    ASSERT_NE(stats, nullptr);
    // The statistics are gathered on a grid twice as high as the weave and must come out with the
    // height of the installed one.
    EXPECT_EQ(stats->zCounts().size(), std::size_t(vg->nz()));
    // Comparing slice by slice also catches a wrong shift. If the weave began at slice 20 of the
    // voxelized grid, two inflow slices would make the shift 2 - 20 = -18, and the counts of slice
    // 20 would have to appear at slice 2.
    for (int z = 0; z < vg->nz(); ++z)
        EXPECT_EQ(stats->sliceCount(2, z) > 0, vg->sliceCount('Z', z, -1) > 0) << z;
}

// Before 2017 either of the two old flags keeps the structure and
// "SaveStructure" is not read.
TEST_F(SimpleWeaveCmdTest, OlderMapsChooseSavingByTheirOwnFlags)
{
    // Release 4 stands for the time before 2017 and 5 for the time after. In the third row
    // SaveStructure alone is set and must be ignored; in the fourth both old flags are set and
    // must be ignored in turn.
    const struct
    {
        int release;
        bool tst, tad, saveStructure;
        bool save;
    } cases[] = {
        {4, true, false, false, true},
        {4, false, true, false, true},
        {4, false, false, true, false},
        {5, true, true, false, false},
        {5, false, false, true, true},
    };
    for (const auto& c : cases) {
        SettingsMap map = defaults(QStringLiteral("Textavo:Plain"));
        map.put(QStringLiteral("SaveAsTST"), c.tst);
        map.put(QStringLiteral("SaveAsTAD"), c.tad);
        map.put(QStringLiteral("SaveStructure"), c.saveStructure);
        SimpleWeaveCmd cmd(0);
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map));
        // The command is not run. What it decided while reading is seen from the SaveStructure it
        // writes into an empty map.
        SettingsMap written;
        cmd.writeParameters(written);
        EXPECT_EQ(written.getBool(QStringLiteral("SaveStructure")), c.save)
            << c.release << " " << c.tst << c.tad << c.saveStructure;
    }
}

TEST_F(SimpleWeaveCmdTest, TooCoarseVoxelsKeepTheStructure)
{
    SettingsMap map = roundThreads("Textavo:Plain", 2.5e-6);
    SimpleWeaveCmd first(0);
    QString error;
    ASSERT_TRUE(readCheckRun(first, map, error)) << error.toStdString();
    const VG* before = TS::instance().getVG();
    // The cell of 400 µm is 0.4 voxels of 1 mm and rounds to 0, so installWeave returns before it
    // hands anything to the core.
    map.put(QStringLiteral("VoxelLength"), 1e-3);
    SimpleWeaveCmd coarse(0);
    EXPECT_FALSE(readCheckRun(coarse, map, error));
    EXPECT_EQ(error, QStringLiteral("The length of the domain must be at least one voxel in each direction! "
                                    "Reduce the voxel length."));
    // The same pointer, not just an equal grid: the earlier structure was never replaced.
    EXPECT_EQ(TS::instance().getVG(), before);
}

// The weave's progress level ends with the installed structure: saving and
// naming it and writing the result run outside it.
TEST_F(SimpleWeaveCmdTest, ProgressLevelEndsOnceTheStructureIsInstalled)
{
    SettingsMap map = roundThreads("Textavo:Plain", 10e-6);
    // roundThreads turns saving off. It is needed here, because the structure is named when it is
    // saved and the signal below depends on that.
    map.put(QStringLiteral("SaveStructure"), true);
    const int levelsBefore = ProgressData::instance().levelCount();
    // Stays at -1 if the signal never arrives, so the comparison below also fails when the
    // structure was not named.
    int levelsAtNaming = -1;
    const QMetaObject::Connection naming =
        QObject::connect(&TS::instance(), &TS::StructureFileNameChanged,
                         [&levelsAtNaming] { levelsAtNaming = ProgressData::instance().levelCount(); });
    SimpleWeaveCmd cmd(0);
    QString error;
    const bool ran = readCheckRun(cmd, map, error);
    // Disconnected before the first ASSERT, which may leave the test: the slot writes to a local
    // variable, and a later signal would otherwise reach it after its lifetime.
    QObject::disconnect(naming);
    ASSERT_TRUE(ran) << error.toStdString();
    EXPECT_EQ(levelsAtNaming, levelsBefore);
    EXPECT_EQ(ProgressData::instance().levelCount(), levelsBefore);
}

// A bundle of width 5 d_f holds at most 19 filaments, rows 5, 4, 4, 3, 3:
// each warp becomes one combined object of 19 fibres of diameter d_f.
TEST_F(SimpleWeaveCmdTest, BundleWarpsBecomeCombinedFilaments)
{
    const double df = 2e-5;
    SettingsMap map = roundThreads("Textavo:Plain", 2.5e-6);
    map.push(QStringLiteral("WarpThreadType"));
    map.put(QStringLiteral("Type"), QStringLiteral("Bundle"));
    // Five filaments of 20 µm are 100 µm across, the width of the round thread the bundle
    // replaces.
    map.put(QStringLiteral("ThreadWidth"), 5 * df);
    map.put(QStringLiteral("FilamentDiameter"), df);
    // Asks for more than the 19 that fit, so the number is cut to what the bundle holds.
    map.put(QStringLiteral("FilamentNumber"), 30);
    map.pop(1);
    SimpleWeaveCmd cmd(0);
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    const std::vector<BaseTAD*> objects = TS::instance().getTADObjects();
    ASSERT_EQ(objects.size(), 4u);
    // Objects 2 and 3 are the warps, since the two wefts come first. The size is asserted above so
    // that these indices exist.
    for (std::size_t k = 2; k < 4; ++k) {
        const auto* warp = dynamic_cast<const CombinedObjectTAD*>(objects[k]);
        ASSERT_NE(warp, nullptr);
        EXPECT_EQ(warp->getObjects().size(), 19u);
    }
    // Filaments are thinner than the thread: less solid than the round weave.
    const double svf = std::numbers::pi * d * 1.1442566390619129 / (4 * p);
    // The warp's section shrinks to 19 * 20^2 / 100^2 = 0.76 of the round one while the wefts stay
    // as they were. The fraction must therefore fall below that of the round weave, but not far;
    // the lower bound is kept loose.
    EXPECT_GT(solidFraction(), 0.3 * svf);
    EXPECT_LT(solidFraction(), svf);

    // The thread copies are made and voxelized side by side: any thread count
    // gives the same structure and the same objects in the same order.
    map.put(QStringLiteral("NumberSymCellsX"), 2);
    map.put(QStringLiteral("NumberSymCellsY"), 3);
    std::vector<std::uint32_t> hashes;
    std::vector<std::vector<QString>> texts;
    // With 2 by 3 cells there are ten objects, more than the four threads. That is one of the
    // conditions under which translateAll moves whole objects side by side instead of one after
    // the other.
    for (const int threads : {1, 4}) {
        setNumberOfThreads(threads);
        SimpleWeaveCmd again(0);
        ASSERT_TRUE(readCheckRun(again, map, error)) << error.toStdString();
        hashes.push_back(TS::instance().getStructureHash());
        texts.push_back(installedObjectTexts());
    }
    setNumberOfThreads(1);
    EXPECT_EQ(texts[0].size(), 2u * 3u + 2u * 2u);  // wefts repeated along y, warps along x
    EXPECT_EQ(hashes[1], hashes[0]);
    EXPECT_TRUE(texts[1] == texts[0]);
}

// Every thread's filaments are built, copied and combined side by side and
// the slices cut out in parallel: whatever the thread count, the same grid
// (byte for byte) and the same objects in the same order. The cases reach
// the random filament arrangement with its draws in order, sheared threads
// with a margin cell and an odd row length, and inflow and outflow layers.
TEST_F(SimpleWeaveCmdTest, AnyThreadCountGivesTheSameWeave)
{
    // The kind is also the index into the command names further down, so the order of that array
    // and the kinds must stay in step.
    const struct
    {
        const char* name;
        int kind;
        void (*set)(SettingsMap&);
    } cases[] = {
        {"random multifilaments", 0,
         [](SettingsMap& m) {
             for (const char* block : {"WeftThreadType", "WarpThreadType"}) {
                 m.push(QLatin1String(block));
                 m.put(QStringLiteral("Type"), QStringLiteral("Multifil"));
                 m.put(QStringLiteral("ThreadWidth"), 1.2e-4);
                 m.put(QStringLiteral("ThreadHeight"), 6e-5);
                 m.put(QStringLiteral("FilamentDiameter"), 1.5e-5);
                 m.put(QStringLiteral("FilamentNumber"), 12);
                 m.put(QStringLiteral("FilamentOscillation"), 5e-6);
                 m.put(QStringLiteral("FilamentLayLength1"), 4e-4);
                 m.put(QStringLiteral("FilamentLayDirection1"), 1);
                 m.pop(1);
             }
             m.put(QStringLiteral("WeftBroadening"), 0.2);
         }},
        {"sheared, not whole voxels", 0,
         [](SettingsMap& m) {
             // 400 µm at 3 µm: 133 voxels, one margin cell on every side.
             m.put(QStringLiteral("VoxelLength"), 3e-6);
             // 133 is odd, so a row ends in half a byte. weaveSlices copies only the lower half of
             // it, and the comparison of the grids covers this path too.
             m.put(QStringLiteral("WeaveType"), QStringLiteral("DutchWeave"));
             m.put(QStringLiteral("ThreadShift"), 1);
             m.push(QStringLiteral("WarpThreadType"));
             m.put(QStringLiteral("Type"), QStringLiteral("Rectangular"));
             m.put(QStringLiteral("ThreadHeight"), 5e-5);
             m.pop(1);
             m.put(QStringLiteral("WarpBroadening"), 0.3);
         }},
        {"satin rope with inflow and outflow", 2,
         [](SettingsMap& m) {
             m.push(QStringLiteral("WeftThreadType"));
             m.put(QStringLiteral("Type"), QStringLiteral("Rope"));
             m.put(QStringLiteral("RopeType"), QStringLiteral("1x7"));
             m.put(QStringLiteral("FilamentDiameter"), 1.2e-5);
             m.put(QStringLiteral("FilamentLayLength1"), 3e-4);
             m.pop(1);
             m.put(QStringLiteral("SatinFactor"), 5);
             m.put(QStringLiteral("WeftShift"), 2);
             // Layers on both sides make weaveSlices write the kept slices at an offset into a
             // higher grid, not just at its start.
             m.put(QStringLiteral("InflowRegion"), 1e-5);
             m.put(QStringLiteral("OutflowRegion"), 2e-5);
         }},
    };
    const char* const commands[] = {"Textavo:Plain", "Textavo:Twill", "Textavo:Satin"};
    for (const auto& c : cases) {
        std::vector<std::uint32_t> hashes;
        std::vector<std::vector<QString>> texts;
        for (const int threads : {1, 4}) {
            // The settings are built anew for each run, so the second thread count does not
            // inherit anything from the first.
            SettingsMap map = roundThreads(commands[c.kind], 2.5e-6);
            c.set(map);
            setNumberOfThreads(threads);
            SimpleWeaveCmd cmd(c.kind);
            QString error;
            ASSERT_TRUE(readCheckRun(cmd, map, error)) << c.name << ": " << error.toStdString();
            const VG* vg = TS::instance().getVG();
            // Two hashes are stored per run: entries 0 and 1 belong to one thread, 2 and 3 to four
            // threads. The comparisons below depend on this order.
            hashes.push_back(vg->dataHash());
            hashes.push_back(TS::instance().getStructureHash());
            // The grid's extents go in front of the object texts, so a difference in size shows in
            // the texts as well.
            std::vector<QString> t{QStringLiteral("%1 %2 %3").arg(vg->nx()).arg(vg->ny()).arg(vg->nz())};
            for (QString& text : installedObjectTexts())
                t.push_back(std::move(text));
            texts.push_back(t);
        }
        setNumberOfThreads(1);
        EXPECT_EQ(hashes[2], hashes[0]) << c.name;
        EXPECT_EQ(hashes[3], hashes[1]) << c.name;
        EXPECT_EQ(texts[1].size(), texts[0].size()) << c.name;
        // Compared as a truth value, so a failure does not print the long parameter texts of all
        // objects; the line before already tells whether their number differs.
        EXPECT_TRUE(texts[1] == texts[0]) << c.name;
    }
}

TEST_F(SimpleWeaveCmdTest, BuiltInDefaultsRunWithNamedMaterials)
{
    // The first entry names the pair type and the others are converted to it.
    for (const auto& [command, kind] : {std::pair{"Textavo:Plain", 0}, {"Textavo:Twill", 1}, {"Textavo:Satin", 2}}) {
        SettingsMap map = defaults(QLatin1String(command));
        map.put(QStringLiteral("SaveStructure"), false);
        SimpleWeaveCmd cmd(kind);
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << command << ": " << error.toStdString();
        EXPECT_EQ(cmd.name(), QLatin1String(command));
        // Weft and warp of one material share its ID; overlaps get the given one.
        EXPECT_EQ(TS::instance().getDomain()->OverlapMode, 3) << command;
        // Written, read back and written again: a parameter that is lost or altered on the way
        // makes the two written maps differ. The first written map is the reference, since it
        // holds what the command really took from the defaults.
        SettingsMap written;
        // The prefix has to be in place before writing, so that a new command finds the keys where
        // it looks for them.
        written.setPrefix(QLatin1String(command));
        cmd.writeParameters(written);
        SimpleWeaveCmd back(kind);
        back.readParameters(written);
        SettingsMap again;
        again.setPrefix(QLatin1String(command));
        back.writeParameters(again);
        // The loop below visits only the keys of the first map, so a key that appears in the
        // second alone would be noticed just here.
        EXPECT_EQ(again.keys(true), written.keys(true)) << command;
        for (const QString& key : written.keys(true))
            EXPECT_EQ(again.getString(key), written.getString(key)) << command << " " << key.toStdString();
    }
}

}  // namespace
}  // namespace tessaro
