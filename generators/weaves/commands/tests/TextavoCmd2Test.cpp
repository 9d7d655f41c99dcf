/*
 * Runs the free-weave command against parameter maps and checks the voxel structure it builds, the
 * models it refuses and the parameters it writes back. Every test starts from the same built-in
 * weave and changes single keys. Runs and refusals go through readCheckRun, which reports success
 * and an error text; their effect is then looked up in the shared TS instance. The test on older
 * maps builds no structure: it only reads a map and inspects what the command writes out again.
 */
#include "generators/weaves/commands/TextavoCmd2.h"

#include "generators/weaves/commands/tests/WeaveCmdFixture.h"
#include "structure/objects/Domain.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Textavo::TextavoCmd2;

class TextavoCmd2Test : public weavetest::WeaveCmdTest
{
protected:
    // Builds a new map on each call, so an edit made for one case cannot leak into the next.
    static SettingsMap freeWeave()
    {
        SettingsMap map = defaults(QStringLiteral("Textavo:FreeWeave"));
        // Turns off only the saving of the structure. The result file is still expected, since the
        // first test reads WeaveHeight from FreeWeave.tsr.
        map.put(QStringLiteral("SaveStructure"), false);
        return map;
    }
};

TEST_F(TextavoCmd2Test, BuiltInFreeWeaveRuns)
{
    SettingsMap map = freeWeave();
    TextavoCmd2 cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    // Two cells of 3 x 5 mm along x, one of 6 x 6 mm along y, at 0.15 mm.
    EXPECT_EQ(vg->nx(), 200);
    EXPECT_EQ(vg->ny(), 240);
    const double height = resultValue(QStringLiteral("FreeWeave.tsr"), QStringLiteral("WeaveHeight"));
    EXPECT_NEAR(vg->nz() * 0.00015, height, 1e-12);
    // The weave has to be thicker than 6 mm, which at 0.15 mm per voxel means more than 40 layers
    // in z.
    EXPECT_GT(height, 0.006);
    EXPECT_GT(solidFraction(), 0.1);
    // Its threads leave the cell at a slant (the second weft layer is
    // shifted, some wefts are deformed sideways), so their cut planes cannot
    // lie on the faces: the objects cover one more cell on every side, 1 + 2
    // copies across each of the nine active wefts, 2 + 2 across each warp.
    EXPECT_EQ(TS::instance().getTADObjects().size(), 9u * 3u + 3u * 4u);
    EXPECT_FALSE(TS::instance().getDomain()->periodic[0]);

    // Round trip: what one command writes, a second one must read and write again unchanged. The
    // reference is the first written map, not the input, so the command may fill in or normalise
    // values on its first read. Both maps need the same prefix for their keys to match.
    SettingsMap written;
    written.setPrefix(QStringLiteral("Textavo:FreeWeave"));
    cmd.writeParameters(written);
    TextavoCmd2 back;
    back.readParameters(written);
    SettingsMap again;
    again.setPrefix(QStringLiteral("Textavo:FreeWeave"));
    back.writeParameters(again);
    for (const QString& key : written.keys(true))
        EXPECT_EQ(again.getString(key), written.getString(key)) << key.toStdString();
}

TEST_F(TextavoCmd2Test, RefusesModelsTheDialogWouldRefuse)
{
    // Each row breaks one rule of an otherwise valid model. Keys leave out the command prefix, and
    // values are text, with lists separated by commas. In the row with twelve weft pitches, the
    // first layer sums to 6 x 6 mm = 0.036 m and the second to 5 x 6 mm + 5 mm = 0.035 m, the two
    // lengths its message quotes.
    const struct
    {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"Weave:NumberWarpThreads", "101", "'Number of Warp Threads' must be <= 100"},
        {"Weave:NumberWeftLayers", "11", "'Number of Weft Layers' must be <= 10"},
        {"NumberOfThreadTypes", "0", "'Number of Thread Types' must be >= 1"},
        {"Weave:NumberSymCellsX", "0", "'Unit Cells in X- / Weft-Direction' must be >= 1"},
        {"Weave:CrimpFactor", "1.5", "'Crimp Factor' must be <= 1"},
        {"Weave:WarpPitch", "0.005,0,0.005", "The warp pitch must be larger than 0.0"},
        {"Weave:WeftPitch", "0.006,0.006,0.006,0.006,0.006,0.006,0.006,0.006,0.006,0.006,0.006,0.005",
         "The sum of the pitch must be equal for all weft layers:\nfirst layer 0.036 m, layer2 0.035 m."},
        {"Weave:WeftPitch", "0.006,-0.006,0.006,0.006,0.006,0.006", "The weft pitch must be larger than 0.0."},
        {"WeftBroadening", "0,0,0,1.5", "The weft thread broadening must be in the range from 0 to 1."},
        {"WarpThreadType", "2,3,2", "The warp thread types must be in the range from 1 to 3"},
        {"WeftThreadType", "1,1,1,5", "The weft thread types must be in the range from 1 to 3"},
        {"Weave:WeaveDiagram", "0,1,1,1,2,3", "The levels of the weave diagram must be in the range from 0 to 2."},
        {"WarpThread2:PointAddX", "0.001,0.002", "The added points of warp thread 2 need as many Y and Z values as X values."},
        {"MaterialMode", "material", "The 'MaterialMode' must be 'Material' or 'MaterialID'."},
        {"VoxelLength", "0", "The voxel length must be positive."},
        {"InflowRegion", "-1", "A negative inflow is not allowed."},
    };
    for (const auto& c : cases) {
        SettingsMap map = freeWeave();
        map.put(QLatin1String(c.key), QLatin1String(c.value));
        TextavoCmd2 cmd;
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << c.key;
        // The whole text is compared, so a model refused for some other reason fails here.
        EXPECT_EQ(error, QLatin1String(c.message)) << c.key;
        // A refused model must leave no voxel structure behind in the shared instance.
        EXPECT_EQ(TS::instance().getVG(), nullptr) << c.key;
    }
}

TEST_F(TextavoCmd2Test, RefusesEditsThatBreakTheCurve)
{
    // These values are well formed as lists; it is their effect on the thread's curve that is
    // refused. The weft row moves the fourth point by 20 mm, while the cell is only 3 x 5 mm = 15
    // mm long in x.
    const struct
    {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"WarpThread1:DeletePoint",
         "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31",
         "The point edits of warp thread 1 leave it without a control point."},
        {"WeftThread3:PointShiftX", "0,0,0,0.02", "The point edits of weft thread 3 spread its points over more than one period."},
    };
    for (const auto& c : cases) {
        SettingsMap map = freeWeave();
        map.put(QLatin1String(c.key), QLatin1String(c.value));
        TextavoCmd2 cmd;
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << c.key;
        EXPECT_EQ(error, QLatin1String(c.message)) << c.key;
        EXPECT_EQ(TS::instance().getVG(), nullptr) << c.key;
    }
}

TEST_F(TextavoCmd2Test, OlderMapsNameTheResultAndChooseSavingByTheirOwnKeys)
{
    const struct
    {
        int release;
        bool tst, tad;
        const char* name;
        bool save;
    } cases[] = {
        // Before 2013 the file name is the base of "FileName" and only the
        // object flag counts.
        {1, true, false, "weave.tsr", false},
        {1, false, true, "weave.tsr", true},
        {2, true, false, "Result.tsr", true},
        {4, false, false, "Result.tsr", false},
    };
    for (const auto& c : cases) {
        SettingsMap map = freeWeave();
        // Both names are present, so the result shows which key was used. For release 1,
        // "dir/weave.a.txt" becomes "weave.tsr": the folder goes, and so does everything from the
        // first dot on.
        map.put(QStringLiteral("FileName"), QStringLiteral("dir/weave.a.txt"));
        map.put(QStringLiteral("ResultFileName"), QStringLiteral("Result.tsr"));
        map.put(QStringLiteral("SaveAsTST"), c.tst);
        map.put(QStringLiteral("SaveAsTAD"), c.tad);
        // Set to the opposite of the expected outcome, so a command that followed this key at
        // these releases would fail.
        map.put(QStringLiteral("SaveStructure"), !c.save);
        // Shorter than the 12 wefts of two layers: the rest take type 0 and
        // no broadening.
        map.put(QStringLiteral("WeftThreadType"), QStringLiteral("1,2"));
        map.put(QStringLiteral("WeftBroadening"), QStringLiteral("0.5"));
        TextavoCmd2 cmd;
        // The release must be set before reading, because it decides which keys readParameters
        // looks at.
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map));
        SettingsMap written;
        written.setPrefix(QStringLiteral("Textavo:FreeWeave"));
        cmd.writeParameters(written);
        EXPECT_EQ(written.getString(QStringLiteral("ResultFileName")), QLatin1String(c.name)) << c.release;
        EXPECT_EQ(written.getBool(QStringLiteral("SaveStructure")), c.save) << c.release;
        // Two layers of six wefts make twelve entries: the two given types stay in front and ten
        // zeros follow.
        EXPECT_EQ(written.getUIntVector(QStringLiteral("WeftThreadType")),
                  (std::vector<std::uint32_t>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        const std::vector<double> broadening = written.getDoubleVector(QStringLiteral("WeftBroadening"));
        ASSERT_EQ(broadening.size(), 12u);
        EXPECT_EQ(broadening[0], 0.5);
        EXPECT_EQ(broadening[11], 0.0);
    }
}

}  // namespace
}  // namespace tessaro
