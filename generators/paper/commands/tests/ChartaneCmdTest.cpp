/*
 * Exercises the Chartane lay-down command from the reading of its parameters to the finished
 * paper. Many tests write keys into the shared settings under the Chartane:LayDown prefix, call
 * prepare, which checks and adjusts them, then execute, and look at the structure, objects and
 * result map left behind. Others fill a map of their own, also in the form of older releases, or
 * call single steps such as enlargeGrid and createFiber directly. Settings, structure in memory
 * and random numbers are shared within the process, so tests restore, delete or seed them where
 * they depend on them.
 */
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "core/startup/tests/AnsweringBoxes.h"
#include "core/startup/tests/LogCapture.h"
#include "generators/distributions/CenterDistribution.h"
#include "generators/paper/commands/ChartaneCmd.h"
#include "structure/fibres/FiberChainTAD.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"


#include <QProcess>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

constexpr const char* kBlock = "Chartane:LayDown";

class ChartaneCmdTest : public testing::DefaultsProjectTest
{
protected:
    void TearDown() override
    {
        // TS holds one structure for the whole process, so what a run leaves behind would reach
        // the next test. The InExisting check, for one, expects that no structure is in memory.
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }

    // Gives the live map and not a copy, so a test that loops over cases can assign a saved map
    // back to undo its changes.
    static SettingsMap& current() { return SettingsStore::instance().current; }
    static void set(const QString& key, const QString& value)
    {
        // Callers leave the prefix out: Grammage is stored as Chartane:LayDown:Grammage.
        current().put(QStringLiteral("%1:%2").arg(kBlock, key), value);
    }
    static QString mapText(ChartaneCmd& cmd)
    {
        // Goes through a new map, so the text holds just what the command writes and two commands
        // can be compared by it.
        SettingsMap map;
        cmd.writeParameters(map);
        return map.toText(true, false);
    }
    // A quick lay-down: few trials per fibre keep a test within seconds.
    static void quick()
    {
        set("NumberOfShifts", "4");
        set("NumberOfRotations", "2");
        set("NumberOfDeformations", "5");
        set("RecordIntermediateResult", "false");
    }
    // When prepare fails, execute is not called, and the caller finds the reason in
    // getErrorMessage.
    static bool run(ChartaneCmd& cmd) { return cmd.prepare(true) && cmd.execute(); }
};

// The boxes of one title, as "text" each.
QStringList boxesTitled(const testing::AnsweringBoxes& boxes, const QString& title)
{
    // An entry reads title/text/buttons/default. Cutting off the title and then the last two
    // sections leaves the text whole even if it contains a slash: Pile TAD/Go on?/3/1 gives Go on?
    QStringList texts;
    for (const QString& asked : boxes.asked)
        if (asked.startsWith(title + QLatin1Char('/')))
            texts << asked.mid(title.size() + 1).section(QLatin1Char('/'), 0, -3);
    return texts;
}

// The second command reads what the first one wrote. A key that reading and writing name
// differently shows up as a difference in the text when its value is not the default.
TEST_F(ChartaneCmdTest, BuiltInBlockReadsWritesAndReadsBackToTheSameText)
{
    ChartaneCmd first;
    // readParameters asks for bare keys, so the map is pointed at the command's block for this
    // call and back again afterwards, as the same map serves the whole process.
    current().setPrefix(kBlock);
    ASSERT_TRUE(first.readParameters(current())) << first.getErrorMessage().toStdString();
    current().resetPrefix();
    const QString text = mapText(first);
    EXPECT_TRUE(text.contains("ShortCircularPaperFiberGenerator"));
    SettingsMap written;
    first.writeParameters(written);
    ChartaneCmd second;
    ASSERT_TRUE(second.readParameters(written));
    EXPECT_EQ(mapText(second), text);
    EXPECT_EQ(first.domain().getNZ(), 1);
    // Without InExisting the answer is 2; a run that lays fibres onto the structure in memory
    // gives 1, as the slab test further down expects.
    EXPECT_EQ(first.modifiesStructure(), 2);
}

TEST_F(ChartaneCmdTest, OlderMapsAreConverted)
{
    SettingsMap map;
    map.put("NumberOfFiberTypes", 1);
    // The old material number 3 comes back as the ID 4, one higher, and the weight of 1500 as 1.5,
    // a thousandth.
    map.put("FiberType1:Material", 3);
    map.put("FiberType1:SpecificWeight", 1500.0);
    map.put("FiberType1:Type", "ShortCircularPaperFiberGenerator");
    map.put("StoppingCriterion", "Number");
    ChartaneCmd old;
    old.setRelease(Release2014);
    ASSERT_TRUE(old.readParameters(map)) << old.getErrorMessage().toStdString();
    SettingsMap written;
    old.writeParameters(written);
    EXPECT_EQ(written.getString("MaterialMode"), "MaterialID");
    EXPECT_EQ(written.getInt("FiberType1:MaterialID"), 4);
    EXPECT_DOUBLE_EQ(written.getDouble("FiberType1:SpecificWeight"), 1.5);
    EXPECT_EQ(written.getString("StoppingCriterion"), "NumberOfObjects");

    SettingsMap r2;
    // Lengths become voxel counts: 0.001 / 1e-5 = 100 and 0.002 / 1e-5 = 200. The map names
    // neither a height nor a periodicity, yet the command must set both.
    r2.put("LengthX", 0.001);
    r2.put("LengthY", 0.002);
    r2.put("VoxelLength", 1e-5);
    ChartaneCmd older;
    older.setRelease(Release2012R2);
    ASSERT_TRUE(older.readParameters(r2));
    EXPECT_EQ(older.domain().getNX(), 100);
    EXPECT_EQ(older.domain().getNY(), 200);
    EXPECT_EQ(older.domain().getNZ(), 150);
    EXPECT_EQ(older.domain().periodic, (std::array<bool, 3>{true, true, false}));

    ChartaneCmd oldest;
    oldest.setRelease(Release2012R1);
    // The same map was accepted for the later release just above, so the refusal rests on the
    // release alone.
    EXPECT_FALSE(oldest.readParameters(r2));
    EXPECT_EQ(oldest.getErrorMessage(),
              "Chartane in Tessaro2013 and later is not compatible with macros from the 12R1 release.");

    // The first map is used again with one key changed. The message counts fibre types from 1, as
    // the keys do.
    map.put("FiberType1:Type", "NoSuchGenerator");
    ChartaneCmd unknown;
    unknown.setRelease(Release2014);
    EXPECT_FALSE(unknown.readParameters(map));
    EXPECT_EQ(unknown.getErrorMessage(), "Could not create fiber generator no 1");
}

// The fibre types' generators are made for the paper command's variant, in
// which a compact generator keeps its centre distribution out of the block.
TEST_F(ChartaneCmdTest, FibreTypeGeneratorsKeepNoCentreDistribution)
{
    SettingsMap map;
    map.put("MaterialMode", "MaterialID");
    map.put("NumberOfFiberTypes", 1);
    map.put("FiberType1:MaterialID", 1);
    map.put("FiberType1:Probability", 1.0);
    map.put("FiberType1:Type", "SphereGenerator");
    ChartaneCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map)) << cmd.getErrorMessage().toStdString();
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_EQ(written.getString("FiberType1:Type"), "SphereGenerator");
    // The whole written text is searched, so the distribution would be found under whichever key
    // it was written.
    EXPECT_FALSE(written.toText(true, false).contains("CenterDistribution")) << written.toText(true, false).toStdString();
}

// Before 2017 the save flag comes from "SaveAsTAD" or, from 2013 on, from
// "SaveAsTST"; 2012R2 maps lay into the structure in memory for
// "LayDownMode" 1.
TEST_F(ChartaneCmdTest, OlderMapsGiveTheSaveFlagAndTheLayDownIntoTheStructure)
{
    // Rows mix keys that the release must follow with keys it must ignore. In the first, SaveAsTST
    // and InExisting have no effect and LayDownMode 1 decides; in the fourth, SaveStructure is
    // passed over; in the fifth, SaveStructure counts and SaveAsTAD does not.
    const struct
    {
        int release;
        const char* keys;
        bool save;
        bool inExisting;
    } cases[] = {
        {Release2012R2, "SaveAsTST true\nLayDownMode 1\nInExisting false\n", false, true},
        {Release2012R2, "SaveAsTAD true\nLayDownMode 2\nInExisting true\n", true, false},
        {Release2013, "SaveAsTST true\nLayDownMode 1\n", true, false},
        {Release2015, "SaveStructure true\nInExisting true\n", false, true},
        {Release2017, "SaveStructure true\nSaveAsTAD false\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        SettingsMap map;
        // With no fibre types the map needs no generator blocks, so the outcome depends on the
        // row's keys.
        ASSERT_TRUE(map.readString(QString::fromLatin1(c.keys) + "NumberOfFiberTypes 0\n"));
        ChartaneCmd cmd;
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map)) << cmd.getErrorMessage().toStdString();
        SettingsMap written;
        cmd.writeParameters(written);
        EXPECT_EQ(written.getBool("SaveStructure"), c.save);
        EXPECT_EQ(written.getBool("InExisting"), c.inExisting);
    }
}

// Material blocks belong to the mode "Material" alone: a map whose mode is
// missing gives its fibre types their material IDs and no overlap block.
TEST_F(ChartaneCmdTest, OnlyTheMaterialModeReadsAndWritesMaterialBlocks)
{
    // The map carries an ID as well as material names, so what is written back shows which of them
    // the mode selected.
    SettingsMap map;
    map.put("NumberOfFiberTypes", 1);
    map.put("FiberType1:MaterialID", 3);
    map.put("FiberType1:Material:Name", "Cellulose");
    map.put("FiberType1:Material:Type", "Solid");
    map.put("FiberType1:Type", "ShortCircularPaperFiberGenerator");
    map.put("OverlapMaterial:Name", "Glass");
    map.put("OverlapMaterial:Type", "Solid");
    ChartaneCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map)) << cmd.getErrorMessage().toStdString();
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_EQ(written.getInt("FiberType1:MaterialID"), 3);
    EXPECT_FALSE(written.contains("FiberType1:Material:Name"));
    EXPECT_FALSE(written.contains("OverlapMaterial:Name"));

    // The same command reads the same map with one key added, which also shows that the ID from
    // the first reading does not linger.
    map.put("MaterialMode", "Material");
    ASSERT_TRUE(cmd.readParameters(map)) << cmd.getErrorMessage().toStdString();
    SettingsMap named;
    cmd.writeParameters(named);
    EXPECT_EQ(named.getString("FiberType1:Material:Name"), "Cellulose");
    EXPECT_EQ(named.getString("OverlapMaterial:Name"), "Glass");
    EXPECT_FALSE(named.contains("FiberType1:MaterialID"));
}

// A second reading replaces the fibre types of the first; a map without any
// still reads and still normalises the stopping criterion. The domain comes
// from "World" before 2014 and from "Domain" after, one voxel high either way.
TEST_F(ChartaneCmdTest, ReadingAgainKeepsOnlyTheNewMapsFibreTypes)
{
    // The built-in block is read first, so that the command holds a fibre type for the later maps
    // to replace.
    ChartaneCmd cmd;
    current().setPrefix(kBlock);
    ASSERT_TRUE(cmd.readParameters(current())) << cmd.getErrorMessage().toStdString();
    current().resetPrefix();

    const struct
    {
        int release;
        const char* block;
        const char* modeKey;
        const char* criterion;
        const char* normalised;
    } cases[] = {{Release2013, "World", "WorldMode", "SVP", "SolidVolumePercentage"},
                 {Release2014, "Domain", "DomainMode", "Number", "NumberOfObjects"}};
    for (const auto& c : cases) {
        SettingsMap map;
        map.put("NumberOfFiberTypes", 0);
        map.put("StoppingCriterion", c.criterion);
        const QString block = QString::fromLatin1(c.block);
        map.put(block + ":" + c.modeKey, "VoxelNumber");
        map.put(block + ":VoxelLength", 1e-6);
        map.put(block + ":NX", 7);
        map.put(block + ":NY", 8);
        // NZ is given as 5 and must come back as 1, while NX and NY are taken as written.
        map.put(block + ":NZ", 5);
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map)) << c.block;
        SettingsMap written;
        cmd.writeParameters(written);
        // If the built-in fibre type were still held, its probability would be written here.
        EXPECT_FALSE(written.contains("FiberType1:Probability")) << c.block;
        EXPECT_EQ(written.getString("StoppingCriterion"), c.normalised) << c.block;
        EXPECT_EQ(cmd.domain().getNX(), 7) << c.block;
        EXPECT_EQ(cmd.domain().getNY(), 8) << c.block;
        EXPECT_EQ(cmd.domain().getNZ(), 1) << c.block;
    }
}

// Each row spoils one value of working defaults and expects the exact message, so the check for
// that value must be the first to fail. At 2 um voxels the smallest diameter is sqrt(2) * 2 um =
// 2.83 um, which rules out 2 um; a length of 0.4 mm equals the side of 200 voxels.
TEST_F(ChartaneCmdTest, ChecksRefuseUnusableParameters)
{
    const struct {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"NumberOfFiberTypes", "0", "The number of fiber types must be positive and is limited to 3."},
        {"MaterialIDMode", "PerType", "The 'MaterialIDMode' must be 'MaterialIDPerObjectType' or 'MaterialIDPerMaterial'."},
        {"MaterialMode", "material", "The 'MaterialMode' must be 'Material' or 'MaterialID'."},
        {"StoppingCriterion", "SolidVolumePercentage", "The stopping criterium must be 'NumberOfObjects' or 'Grammage'."},
        {"OverlapMode", "None", "The overlap mode must be 'ProhibitOverlap' or 'IsolationDistance'."},
        // The longest fibre equal to the domain side is too long.
        {"FiberType1:LengthDistribution:Value", "0.0004",
         "For lay-down the maximal fiber length must be smaller than the domain size in X- and Y-direction."},
        {"InExisting", "true", "You need a structure in memory to do this."},
        {"FiberType1:DiameterDistribution:Value", "2e-06",
         "Objects of type 1 are too small to pile for the given voxel length:\n"
         "The diameter of a paper fiber must be at least sqrt(2)*voxel-length."},
    };
    const SettingsMap defaults = current();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Undoes the previous row's change; an earlier failure could otherwise hide the one under
        // test.
        current() = defaults;
        set(c.key, c.value);
        ChartaneCmd cmd;
        EXPECT_FALSE(cmd.prepare(true));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
    current() = defaults;
    set("NumberOfFiberTypes", "4");
    // The table covers the lower end of the allowed number of types with 0; four types go past the
    // upper end of 3.
    ChartaneCmd four;
    EXPECT_FALSE(four.prepare(true));

    // A bare fibre ID beyond 15 would lay a fibre the grid cannot hold (the
    // run had ended with an empty structure and reported success).
    current() = defaults;
    set("MaterialMode", "MaterialID");
    set("FiberType1:MaterialID", "16");
    ChartaneCmd sixteen;
    EXPECT_FALSE(sixteen.prepare(true));
    EXPECT_EQ(sixteen.getErrorMessage().toStdString(),
              "The materil ID for a constituent material must be in the range from 0 to 15.");
    set("FiberType1:MaterialID", "15");
    // The highest allowed ID must pass, so the two commands together fix the limit between 15 and
    // 16.
    ChartaneCmd fifteen;
    EXPECT_TRUE(fifteen.prepare(true)) << fifteen.getErrorMessage().toStdString();
}

TEST_F(ChartaneCmdTest, FibresWiderThanTheDomainPileOnlyWhenTheUserAgrees)
{
    // 0.5 mm thick fibres in a 0.4 mm periodic square.
    set("FiberType1:DiameterDistribution:Value", "0.0005");
    // AnsweringBoxes plays the user. With the same settings, No ends the preparation with an error
    // and Yes lets it succeed.
    for (const unsigned int answer : {MsgNo, MsgYes}) {
        SCOPED_TRACE(answer);
        ChartaneCmd cmd;
        testing::AnsweringBoxes boxes(answer);
        EXPECT_EQ(cmd.prepare(true), answer == MsgYes) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(boxesTitled(boxes, QStringLiteral("Pile TAD")),
                  QStringList{QStringLiteral("A paper-fiber of maximal size might overlap with itself in a periodic "
                                             "domain.\nDo you still want to pile?")});
        ASSERT_FALSE(boxes.asked.isEmpty());
        // The entry ends with the buttons on offer and the preset one: Yes and No, with Yes
        // preset.
        EXPECT_TRUE(boxes.asked.front().endsWith(QStringLiteral("/%1/%2").arg(MsgYes | MsgNo).arg(MsgYes)));
        if (answer == MsgNo) {
            EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("The creation of the geometry was stopped!"));
        }
    }
}

TEST_F(ChartaneCmdTest, AdjustingMakesTheDomainPeriodicInThePlaneOnly)
{
    set("Domain:PeriodicX", "false");
    set("Domain:PeriodicZ", "true");
    set("KeepStructure", "true");
    // The settings ask for the opposite of what a lay-down needs, x not periodic and z periodic.
    // prepare corrects both in the command's domain instead of failing.
    ChartaneCmd cmd;
    ASSERT_TRUE(cmd.prepare(true)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(cmd.domain().periodic, (std::array<bool, 3>{true, true, false}));
    // KeepStructure without InExisting is dropped before the run.
    EXPECT_EQ(cmd.modifiesStructure(), 2);
    // The tests with named materials further down get the overlap mode 3 as well, while bare
    // material IDs give 0.
    EXPECT_EQ(cmd.domain().OverlapMode, 3);
    EXPECT_EQ(cmd.fiberMaterialID(0), 1);
}

TEST_F(ChartaneCmdTest, PeriodicityWarningsNameWhatIsAdjustedAndAStructureOfOtherPeriodicityLosesItsObjects)
{
    const QString plane = QStringLiteral("For the lay-down the geometry must be periodic in the paper-plane!\n"
                                         "The periodicity is adjusted.");
    const QString perpendicular = QStringLiteral("For Chartane the geometry is not allowed to be periodic "
                                                 "perpendicular to the paper-plane!\nThe periodicity is adjusted.");
    // Boxes are picked by the title Chartane, so questions under other titles do not count. The
    // last row is already correct and must give no warning.
    const struct
    {
        const char* periodicY;
        const char* periodicZ;
        QStringList warnings;
    } cases[] = {{"false", "false", {plane}}, {"true", "true", {perpendicular}}, {"true", "false", {}}};
    const SettingsMap defaults = current();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.periodicY + std::string(" ") + c.periodicZ);
        current() = defaults;
        set("Domain:PeriodicY", c.periodicY);
        set("Domain:PeriodicZ", c.periodicZ);
        ChartaneCmd cmd;
        testing::AnsweringBoxes boxes(MsgOk);
        ASSERT_TRUE(cmd.prepare(true)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(boxesTitled(boxes, QStringLiteral("Chartane")), c.warnings);
        EXPECT_EQ(cmd.domain().periodic, (std::array<bool, 3>{true, true, false}));
    }

    // Laid into a structure whose domain is not periodic in x: its objects go.
    current() = defaults;
    // 200 x 200 voxels at 2 um match the command's own domain in the plane, which leaves the
    // periodicity as the mismatch under test.
    auto grid = std::make_unique<VG>();
    grid->resize(200, 200, 4);
    grid->gatherStatistics();
    TS::instance().setVG(std::move(grid), 2e-6);
    // setCurrentTad is handed ownership of a domain, so the structure's domain is copied and
    // periodicity in x is switched off in the copy.
    auto domain = std::make_unique<Domain>(*TS::instance().getDomain());
    domain->periodic = {false, true, false};
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(1e-4, 1e-4, 4e-6), 2e-6));
    TS::instance().setCurrentTad(std::move(objects), {1}, std::move(domain), 1);
    // Checked before the run, so that the empty list at the end shows a deletion and not a failed
    // set-up.
    ASSERT_EQ(TS::instance().getTADObjects().size(), 1u);
    set("InExisting", "true");
    ChartaneCmd cmd;
    testing::AnsweringBoxes boxes(MsgOk);
    ASSERT_TRUE(cmd.prepare(true)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(boxesTitled(boxes, QStringLiteral("Chartane")),
              QStringList{QStringLiteral("The periodicity of the current geometry domain is not compartible with "
                                         "Chartane.\nThis may lead to artifacts at the boundaries.\n"
                                         "Tad-Data in memory is deleted.")});
    EXPECT_TRUE(TS::instance().getTADObjects().empty());
}

TEST_F(ChartaneCmdTest, MaterialsMissingFromTheDataBaseBecomeManualWithOneWarning)
{
    // The test data base is empty. A "Manual" fibre is never looked up.
    set("FiberType1:Material:Name", "Manual");
    set("Domain:Material:Name", "Mithril");
    set("Domain:Material:Type", "Solid");
    set("OverlapMode", "IsolationDistance");
    set("IsolationDistance", "-1e-06");
    set("OverlapMaterial:Name", "Adamant");
    ChartaneCmd cmd;
    testing::AnsweringBoxes boxes(MsgOk);
    ASSERT_TRUE(cmd.prepare(true)) << cmd.getErrorMessage().toStdString();
    // A list with a single entry means a single box: both missing materials share one text.
    EXPECT_EQ(boxesTitled(boxes, QStringLiteral("TadPile")),
              QStringList{QStringLiteral("Domain material 'Mithril was not found in the selected data-base.\n"
                                         "Overlap material 'Adamant was not found in the selected data-base.\n"
                                         "Set material(s) to 'Manual'.")});
    EXPECT_EQ(cmd.domain().getMatrixMaterial().solidName, QStringLiteral("Manual"));
    const std::vector<ConstituentMaterial> materials = cmd.constituentMaterials().getMaterials();
    // Matrix, one fibre type and overlap make three. The overlap has an entry because the mode is
    // IsolationDistance and the distance is negative.
    ASSERT_EQ(materials.size(), 3u);
    for (const ConstituentMaterial& m : materials)
        EXPECT_EQ(m.solidName, QStringLiteral("Manual"));
}

// Material set-up: the order of the material list decides which ID each
// fibre type and the overlap get.
TEST_F(ChartaneCmdTest, MaterialSetUpOrdersMatrixFibresAndOverlap)
{
    // A second fibre type, a copy of the first.
    {
        // Copies the first type's block key by key to FiberType2. Both types then name the same
        // solid and must still receive IDs of their own.
        SettingsMap& map = current();
        map.setPrefix(QStringLiteral("%1:FiberType1").arg(kBlock));
        const std::unique_ptr<SettingsMap> first = map.makeSubMap();
        map.resetPrefix();
        ASSERT_TRUE(first);
        for (const QString& key : first->keys(false))
            set(QStringLiteral("FiberType2:") + key, first->getString(key));
    }
    set("NumberOfFiberTypes", "2");
    // Saved after the second type was added, so restoring it gives the parts below two fibre types
    // again.
    const SettingsMap defaults = current();
    // The lambda returns a value, so it reports with EXPECT; the ASSERT_TRUE around each call is
    // what ends the test.
    const auto prepared = [](ChartaneCmd& cmd) {
        const bool ok = cmd.prepare(true);
        EXPECT_TRUE(ok) << cmd.getErrorMessage().toStdString();
        return ok;
    };

    {
        SCOPED_TRACE("overlapping fibres");
        set("OverlapMode", "IsolationDistance");
        set("IsolationDistance", "-1e-06");
        ChartaneCmd cmd;
        testing::LogCapture log;
        ASSERT_TRUE(prepared(cmd));
        // The test data base is empty: the named fibre solids become manual;
        // the pore matrix and the manual overlap solid are not looked up.
        EXPECT_EQ(log.qtext().count(QStringLiteral("Object material 'Cellulose was not found in the selected "
                                                   "data-base.\n")),
                  2);
        EXPECT_EQ(log.qtext().count(QStringLiteral("Set material(s) to 'Manual'.")), 1);
        EXPECT_FALSE(log.qtext().contains(QStringLiteral("Domain material")));
        EXPECT_FALSE(log.qtext().contains(QStringLiteral("Overlap material")));
        // The list runs matrix, first fibre type, second fibre type, overlap, and the indices
        // below rely on that order.
        const std::vector<std::int32_t> ids = cmd.constituentMaterials().getMaterialIDs();
        ASSERT_EQ(ids.size(), 4u);
        EXPECT_EQ(cmd.fiberMaterialID(0), ids[1]);
        EXPECT_EQ(cmd.fiberMaterialID(1), ids[2]);
        EXPECT_NE(ids[1], ids[2]);
        EXPECT_EQ(cmd.domain().OverlapMode, 3);
        EXPECT_EQ(cmd.domain().OverlapMaterialID, ids[3]);
        EXPECT_EQ(cmd.domain().HollowMaterialID, 0);
    }
    {
        SCOPED_TRACE("no overlap");
        current() = defaults;
        set("IsolationDistance", "-1e-06");  // not used without IsolationDistance
        ChartaneCmd cmd;
        ASSERT_TRUE(prepared(cmd));
        const std::vector<std::int32_t> ids = cmd.constituentMaterials().getMaterialIDs();
        ASSERT_EQ(ids.size(), 3u);
        // With no overlap material in the list, overlaps take the ID of the second and last fibre
        // type.
        EXPECT_EQ(cmd.domain().OverlapMaterialID, cmd.fiberMaterialID(1));
        EXPECT_EQ(cmd.domain().HollowMaterialID, 0);
    }

    // A lumen fibre type: its inner material gets an ID of its own (after
    // the overlap material) only when the matrix is no pore.
    const struct
    {
        const char* matrixName;
        const char* matrixType;
        bool inner;
    } lumenCases[] = {{"Air", "Fluid", false}, {"Manual", "Solid", true}};
    // With the Air matrix the hollow part gets the ID 0 and the list ends with the overlap solid.
    // With the solid matrix a fifth entry follows, a pore, and the hollow part takes its ID.
    for (const auto& c : lumenCases) {
        SCOPED_TRACE(c.matrixType);
        current() = defaults;
        set("FiberType2:Type", "ShortCellulosePaperFiberGenerator");
        for (const char* d : {"Diameter1Distribution", "Diameter2Distribution"}) {
            set(QStringLiteral("FiberType2:%1:Type").arg(QLatin1String(d)), "0");
            set(QStringLiteral("FiberType2:%1:Value").arg(QLatin1String(d)), "1.2e-05");
        }
        set("FiberType2:FiberWallThickness:Type", "0");
        set("FiberType2:FiberWallThickness:Value", "2e-06");
        set("Domain:Material:Name", c.matrixName);
        set("Domain:Material:Type", c.matrixType);
        set("OverlapMode", "IsolationDistance");
        set("IsolationDistance", "-1e-06");
        ChartaneCmd cmd;
        ASSERT_TRUE(prepared(cmd));
        const std::vector<std::int32_t> ids = cmd.constituentMaterials().getMaterialIDs();
        const std::vector<ConstituentMaterial> materials = cmd.constituentMaterials().getMaterials();
        ASSERT_EQ(ids.size(), c.inner ? 5u : 4u);
        ASSERT_EQ(materials.size(), ids.size());
        EXPECT_EQ(cmd.fiberMaterialID(1), ids[2]);
        EXPECT_EQ(cmd.domain().OverlapMode, 3);
        EXPECT_EQ(cmd.domain().OverlapMaterialID, ids[3]);
        EXPECT_EQ(cmd.domain().HollowMaterialID, c.inner ? ids[4] : 0);
        EXPECT_EQ(materials.back().materialType, c.inner ? 0 : 1);
    }

    const struct
    {
        const char* domainID;
        std::vector<std::int32_t> ids;
        std::vector<int> types;  // 0 pore, 1 solid
        int hollow;
    } idCases[] = {
        {"0", {0, 1, 2}, {0, 1, 1}, 0},
        {"3", {0, 1, 2, 3}, {1, 1, 1, 0}, 3},
    };
    // In both rows the hollow ID equals the domain's ID and belongs to the one pore in the list.
    // With the domain ID 3 the list still begins at 0, whose entry is then a solid.
    for (const auto& c : idCases) {
        SCOPED_TRACE(std::string("domain material ID ") + c.domainID);
        current() = defaults;
        set("MaterialMode", "MaterialID");
        set("FiberType1:MaterialID", "1");
        set("FiberType2:MaterialID", "2");
        set("Domain:MaterialID", c.domainID);
        ChartaneCmd cmd;
        ASSERT_TRUE(prepared(cmd));
        EXPECT_EQ(cmd.constituentMaterials().getMaterialIDs(), c.ids);
        const std::vector<ConstituentMaterial> materials = cmd.constituentMaterials().getMaterials();
        ASSERT_EQ(materials.size(), c.types.size());
        for (std::size_t i = 0; i < materials.size(); ++i)
            EXPECT_EQ(materials[i].materialType, c.types[i]) << i;
        EXPECT_EQ(cmd.domain().OverlapMode, 0);
        // Material IDs given by hand leave the overlap mode at 0 and the overlap ID at 15 in both
        // rows.
        EXPECT_EQ(cmd.domain().OverlapMaterialID, 15);
        EXPECT_EQ(cmd.domain().HollowMaterialID, c.hollow);
    }
}

// The height is (NX + NY) / 4 with a limit of 200: 1000 / 4 = 250 becomes 200, 800 / 4 is exactly
// 200, and (30 + 10) / 4 gives 10.
TEST_F(ChartaneCmdTest, InitialHeightIsAQuarterOfTheSidesCappedAt200)
{
    const struct {
        int nx, ny, nz;
    } cases[] = {{500, 500, 200}, {400, 400, 200}, {200, 200, 100}, {30, 10, 10}};
    for (const auto& c : cases) {
        set("Domain:NX", QString::number(c.nx));
        set("Domain:NY", QString::number(c.ny));
        ChartaneCmd cmd;
        current().setPrefix(kBlock);
        ASSERT_TRUE(cmd.readParameters(current()));
        current().resetPrefix();
        // Reading leaves the domain one voxel high; the starting height is set in this separate
        // step, so it must follow readParameters.
        cmd.initDomainHeight();
        EXPECT_EQ(cmd.domain().getNZ(), c.nz) << c.nx << " " << c.ny;
    }
}

TEST_F(ChartaneCmdTest, GridDoublingAndCropKeepTheirContentInPlace)
{
    set("Domain:NX", "4");
    set("Domain:NY", "3");
    set("InExisting", "true");
    ChartaneCmd cmd;
    current().setPrefix(kBlock);
    ASSERT_TRUE(cmd.readParameters(current()));
    current().resetPrefix();
    auto grid = std::make_unique<VG>();
    grid->resize(4, 3, 1);  // the domain's nz after reading
    // The single layer is also the top one, which the doubling takes for the old plane. This voxel
    // is therefore lost, and the lower slice must come out empty.
    grid->set(1, 1, 0, 8);
    grid = cmd.enlargeGrid(std::move(grid));
    ASSERT_EQ(grid->nz(), 2);
    EXPECT_EQ(cmd.domain().getNZ(), 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(grid->get(x, y, 1), 8);  // the new plane
            EXPECT_EQ(grid->get(x, y, 0), 0);  // the old top was the old plane
        }
    // The structure under the plane moves up with it, directly under the new plane.
    grid->set(2, 1, 0, 8);
    // Going from 2 to 4 slices moves the content up by 2: the voxel goes from z = 0 to z = 2, and
    // the plane now fills z = 3.
    grid = cmd.enlargeGrid(std::move(grid));
    ASSERT_EQ(grid->nz(), 4);
    EXPECT_EQ(grid->get(2, 1, 2), 8);
    EXPECT_EQ(grid->get(2, 1, 0), 0);
    EXPECT_EQ(grid->get(0, 0, 2), 0);
    EXPECT_EQ(grid->get(0, 0, 3), 8);
    // The crop removes the plane and the two empty slices below the structure.
    cmd.cropToPaperHeight(*grid, {});
    // Of 4 slices the plane at z = 3 and the empty ones at z = 0 and z = 1 go, which leaves the
    // one with the voxel.
    ASSERT_EQ(grid->nz(), 1);
    EXPECT_EQ(grid->get(2, 1, 0), 8);
    EXPECT_EQ(grid->get(0, 0, 0), 0);
    EXPECT_EQ(cmd.domain().getNZ(), 1);

    // Only the plane: nothing is left.
    VG plane;
    plane.resize(4, 3, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            plane.set(x, y, 4, 8);
    // Objects passed along must sink with the paper. Four empty slices of 2 um lie under the
    // plane, so the centre drops from 9 um to 1 um even though no slice is left.
    SphereTAD sphere(Vec3<double>(1e-6, 1e-6, 9e-6), 1e-6);
    cmd.cropToPaperHeight(plane, {&sphere});
    EXPECT_EQ(plane.nz(), 0);
    EXPECT_EQ(cmd.domain().getNZ(), 0);
    EXPECT_NEAR(sphere.position().z, 9e-6 - 4 * 2e-6, 1e-12);
}

// Diameters up to 14 um give R = 7 um; a 30 x 10 voxel square at 2 um starts
// 10 slices (20 um) high. The window is the box R -+ v/2 above the bottom face
// for any height: its moments are those of a uniform draw over one voxel.
TEST_F(ChartaneCmdTest, LayerWindowHoldsCentresOneVoxelWideJustAboveTheBottom)
{
    set("Domain:NX", "30");
    set("Domain:NY", "10");
    set("FiberType1:DiameterDistribution:Type", "1");
    set("FiberType1:DiameterDistribution:LowerBound", "8e-06");
    set("FiberType1:DiameterDistribution:UpperBound", "1.4e-05");
    set("FiberType1:OscillationMode", "2");  // straight: the fibre's position is its centre
    ChartaneCmd cmd;
    current().setPrefix(kBlock);
    ASSERT_TRUE(cmd.readParameters(current()));
    current().resetPrefix();
    // The window is placed relative to the domain's height, so the height must be set before it is
    // asked for.
    cmd.initDomainHeight();
    ASSERT_EQ(cmd.domain().getNZ(), 10);
    const double v = 2e-6, r = 7e-6;
    // A fixed seed makes the draws repeatable, so the statistical limits below give the same
    // verdict from run to run.
    seedRandom(11, true);
    auto grid = std::make_unique<VG>();
    grid->resize(30, 10, 10);
    // The second round expects twice the height, which enlargeGrid produces at the end of the
    // first.
    for (const double lz : {2e-5, 4e-5}) {
        SCOPED_TRACE(lz);
        const CenterDistribution window = cmd.layerCenterDistribution(0);
        EXPECT_EQ(window.mode, CenterDistribution::ByDensity);
        EXPECT_EQ(window.direction, 2);
        // Positions in the table are heights minus lz. For lz = 20 um the density is 1 from 7 - 1
        // - 20 = -14 um to -12 um, which stands for centres 6 to 8 um above the bottom.
        const std::vector<std::pair<double, double>> expected = {
            {0.0, 0.0}, {r - v / 2 - lz, 0.0}, {r - v / 2 - lz, 1.0},
            {r + v / 2 - lz, 1.0}, {r + v / 2 - lz, 0.0}, {lz, 0.0}};
        const auto& table = window.densityFunction.table();
        ASSERT_EQ(table.size(), expected.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_NEAR(table[i].first, expected[i].first, 1e-15) << i;
            EXPECT_EQ(table[i].second, expected[i].second) << i;
        }

        // A uniform draw over v deviates by v / sqrt(12) = 0.29 v. The mean of 4000 draws is then
        // off by about 0.29 v / 63 = 0.005 v, and the limit of 0.03 v is six times that.
        const int draws = 4000;
        // The start values of 1 and -1 metre lie far outside the window, so the first draw
        // replaces both.
        double sum = 0.0, squares = 0.0, low = 1.0, high = -1.0;
        for (int k = 0; k < draws; ++k) {
            std::unique_ptr<BaseTAD> fibre = cmd.createFiber(nullptr, 0, 1);
            ASSERT_TRUE(fibre);
            const double z = fibre->position().z;
            sum += z;
            squares += z * z;
            low = std::min(low, z);
            high = std::max(high, z);
        }
        const double mean = sum / draws;
        const double variance = squares / draws - mean * mean;
        EXPECT_GE(low, r - v / 2 - 1e-12);
        EXPECT_LE(high, r + v / 2 + 1e-12);
        EXPECT_NEAR(mean, r, 0.03 * v);  // standard error 0.005 v
        EXPECT_NEAR(variance, v * v / 12, 0.1 * v * v / 12);  // standard error 2 %
        grid = cmd.enlargeGrid(std::move(grid));
    }
}

// Any mode but 1 gives the object handed in a new place and hands the same
// object back; with nothing to place the generator is named in the error.
TEST_F(ChartaneCmdTest, CreateFiberReplacesThePreviousFibreOrPlacesItAnew)
{
    set("Domain:NX", "30");
    set("Domain:NY", "10");
    set("FiberType1:OscillationMode", "2");
    ChartaneCmd cmd;
    current().setPrefix(kBlock);
    ASSERT_TRUE(cmd.readParameters(current()));
    current().resetPrefix();
    cmd.initDomainHeight();
    seedRandom(5, true);
    std::unique_ptr<BaseTAD> first = cmd.createFiber(nullptr, 0, 1);
    ASSERT_TRUE(first);
    // Kept for comparison, because the unique_ptr is moved away in the next call. The same address
    // coming back shows that the object was placed anew and not made anew.
    const BaseTAD* object = first.get();
    const Vec3<double> before = first->position();
    const double size = first->radius();
    std::unique_ptr<BaseTAD> placed = cmd.createFiber(std::move(first), 0, 2);
    ASSERT_EQ(placed.get(), object);
    // One changed coordinate is enough to count as a new place. The radius must stay, as the
    // object is moved and not drawn again.
    EXPECT_FALSE(placed->position().x == before.x && placed->position().y == before.y);
    EXPECT_EQ(placed->radius(), size);
    // Mode 1 takes over the fibre handed in and returns one of its own. Addresses are not compared
    // here, since the memory of a deleted object may be used again.
    std::unique_ptr<BaseTAD> fresh = cmd.createFiber(std::move(placed), 0, 1);
    ASSERT_TRUE(fresh);

    EXPECT_FALSE(cmd.createFiber(nullptr, 0, 2));
    // The generator's name stands in the middle, so the message is checked at its start and at its
    // end.
    EXPECT_TRUE(cmd.getErrorMessage().startsWith(QStringLiteral("Could not create fiber: ")));
    EXPECT_TRUE(cmd.getErrorMessage().endsWith(QStringLiteral("PaperFiberGenerator")))
        << cmd.getErrorMessage().toStdString();
}

TEST(ChartaneDropRule, RemovesTheLastFibreOnlyWhenTheOneBeforeWasStrictlyCloser)
{
    // The arguments are the value before the last fibre, the value after it, the target and the
    // number of fibres. Here the errors are 0.25 before and 0.75 after, so the fibre goes. The
    // next case is a tie at 0.5 and keeps it, and in the third the fibre brings the error down
    // from 0.1 to 0.05.
    EXPECT_TRUE(removesLastFiber(19.75, 20.75, 20.0, 5));
    EXPECT_FALSE(removesLastFiber(19.5, 20.5, 20.0, 5));
    EXPECT_FALSE(removesLastFiber(19.9, 20.05, 20.0, 5));
    EXPECT_FALSE(removesLastFiber(0.0, 30.0, 20.0, 1));  // one fibre stays
}

// An object file's text without the line that records when it was written.
QByteArray withoutCreationTime(const QByteArray& text)
{
    QByteArray kept;
    // Splitting at line breaks and adding one to each kept line leaves an extra break at the end.
    // Both texts of a comparison go through here, so it cancels out.
    for (const QByteArray& line : text.split('\n'))
        if (!line.contains("CreationTime"))
            kept += line + '\n';
    return kept;
}

// Grammage of the structure in memory: solid voxels v^3 at 1.5 g/cm^3 per area.
double structureGrammage(const VG& grid, double v)
{
    std::int64_t solid = 0;
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                solid += grid.get(x, y, z) != 0;
    // 1.5 g/cm^3 is 1.5e6 g/m^3. A completely solid slice of 2 um voxels weighs 2e-6 * 1.5e6 = 3
    // g/m^2, whatever the size of the sheet.
    return double(solid) * v * v * v * 1.5e6 / (grid.nx() * v * grid.ny() * v);
}

TEST_F(ChartaneCmdTest, LaysDownToTheTargetGrammage)
{
    quick();
    set("Grammage", "20");
    set("SaveStructure", "false");
    ChartaneCmd cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    SettingsMap& result = cmd.getResultMap();
    const double v = 2e-6;
    // One fibre: rho pi d^2 L / 4 per area.
    const double fibre = 1.5e6 * std::numbers::pi * 1.2e-5 * 1.2e-5 * 3.7e-4 / 4.0 / (4e-4 * 4e-4);
    EXPECT_NEAR(fibre, 0.39, 0.01);
    const double grammage = result.getDouble("Grammage");
    // Stopping at the nearer of two fibre counts leaves an error of about half a fibre at most,
    // 0.2 g/m^2; a factor of 0.6 leaves a little room on top.
    EXPECT_NEAR(grammage, 20.0, 0.6 * fibre);
    const VG& grid = *TS::instance().getVG();
    // The command's own figure is set against a plain count of solid voxels and may differ by half
    // a percent.
    EXPECT_NEAR(structureGrammage(grid, v), grammage, 0.005 * grammage);
    // The same count by numpy on the paper saved as a structure file.
    if (TESSARO_PYTHON_HAS_NUMPY) {
        VolumeFileTST file(project + QStringLiteral("/paper.tst"));
        ASSERT_TRUE(file.writeStructure(grid, v));
        QProcess python;
        // The script opens paper.tst by its bare name, so it must run in the folder where the file
        // was written.
        python.setWorkingDirectory(project);
        // The script decodes the file without the project's reader. Four 32-bit numbers from byte
        // 4 give the offset where the runs end and the grid size; from byte 20 follow byte pairs
        // of run length and material. The lengths of runs whose material is not 0 are added up.
        python.start(QString::fromUtf8(TESSARO_PYTHON),
                     {QStringLiteral("-c"),
                      QStringLiteral("import struct, numpy\n"
                                     "data = open('paper.tst', 'rb').read()\n"
                                     "offset, nx, ny, nz = struct.unpack('<4I', data[4:20])\n"
                                     "runs = numpy.frombuffer(data[20:offset], dtype=numpy.uint8).reshape(-1, 2)\n"
                                     "solid = runs[runs[:, 1] != 0, 0].astype(numpy.int64).sum()\n"
                                     "v = 2e-6\n"
                                     "print(repr(solid * v**3 * 1.5e6 / (nx * v * ny * v)))\n")});
        ASSERT_TRUE(python.waitForFinished(30000));
        bool ok = false;
        const double numpyGrammage = QString::fromUtf8(python.readAllStandardOutput()).trimmed().toDouble(&ok);
        // A script that fails prints no number, so the conversion fails too and the script's error
        // output is shown.
        ASSERT_TRUE(ok) << python.readAllStandardError().toStdString();
        EXPECT_NEAR(numpyGrammage, grammage, 0.005 * grammage);
    }
    EXPECT_EQ(grid.nx(), 200);
    EXPECT_EQ(grid.ny(), 200);
    // Cropped: solid in the bottom and the top slice.
    EXPECT_LT(grid.sliceFraction('Z', 0, 0), 1.0);
    // A pore fraction of 1 would mean an empty slice, and the crop must leave none at either end.
    EXPECT_LT(grid.sliceFraction('Z', grid.nz() - 1, 0), 1.0);
    // A fibre dropped at the end has to be gone from the object list as well as from the count.
    EXPECT_EQ(int(getTadObjects().size()), result.getInt("NumberOfFibers"));
    EXPECT_EQ(TS::instance().getDomain()->getNZ(), grid.nz());
}

TEST_F(ChartaneCmdTest, TheLayDownIsTimedAndItsPlaneLoggedOncePerRun)
{
    quick();
    set("Grammage", "1");
    set("SaveStructure", "false");
    // The timer table is shared within the process, so calls recorded by earlier tests are removed
    // before counting.
    clearTimerTable();
    ChartaneCmd cmd;
    testing::LogCapture log;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(log.qtext().count(QStringLiteral("Add lay-down plane.\n")), 1);
    // Calls are added up over all entries of that name, so the check does not depend on there
    // being a single one.
    std::uint64_t calls = 0;
    for (const TimerTableEntry& entry : timerTableSnapshot())
        if (entry.name == "ChartaneCmd::_execute()")
            calls += entry.calls;
    EXPECT_EQ(calls, 1u);
}

TEST_F(ChartaneCmdTest, SameSeedGivesTheSamePaper)
{
    quick();
    set("Grammage", "3");
    // SaveStructure is left at its default here, because the test compares the saved object file
    // as well as the grid.
    ChartaneCmd first;
    ASSERT_TRUE(run(first)) << first.getErrorMessage().toStdString();
    const std::uint32_t hash = TS::instance().getVG()->dataHash();
    const QString tad = first.getResultFolder() + "/" + first.structureFileName();
    ASSERT_TRUE(tad.endsWith(".tad")) << tad.toStdString();
    // The bytes are read before the second run, which may write to the same path.
    const QByteArray objects = bytes(tad);
    ASSERT_FALSE(objects.isEmpty());
    ChartaneCmd again;
    ASSERT_TRUE(run(again)) << again.getErrorMessage().toStdString();
    // The hash compares the voxels and the file text compares the objects, so a difference in
    // either one is noticed.
    EXPECT_EQ(TS::instance().getVG()->dataHash(), hash);
    EXPECT_EQ(withoutCreationTime(bytes(tad)), withoutCreationTime(objects));
    set("RandomSeed", "204");
    ChartaneCmd other;
    ASSERT_TRUE(run(other)) << other.getErrorMessage().toStdString();
    // Without this check a seed that had no effect at all would also pass the comparisons above.
    EXPECT_NE(TS::instance().getVG()->dataHash(), hash);
}

// A 120 um square starts 30 slices high; 60 fibres of 100 um need more, so
// the grid doubles and the fibres laid so far move up with the plane: the
// paper has no empty slice inside.
TEST_F(ChartaneCmdTest, FullGridDoublesAndKeepsThePaperInOnePiece)
{
    quick();
    set("Domain:NX", "60");
    set("Domain:NY", "60");
    set("FiberType1:LengthDistribution:Value", "1e-4");
    set("StoppingCriterion", "NumberOfObjects");
    set("NumberOfObjects", "60");
    set("SaveStructure", "false");
    ChartaneCmd cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    SettingsMap& result = cmd.getResultMap();
    EXPECT_EQ(result.getInt("NumberOfFibers"), 60);
    const VG& grid = *TS::instance().getVG();
    // The starting height is (60 + 60) / 4 = 30 slices, so a paper taller than that after the crop
    // shows that the grid has doubled.
    EXPECT_GT(grid.nz(), 30);
    // If the earlier fibres had stayed behind when the plane moved up, a gap of empty slices would
    // separate them from the later ones.
    for (int z = 0; z < grid.nz(); ++z)
        EXPECT_LT(grid.sliceFraction('Z', z, 0), 1.0) << z;
    EXPECT_NEAR(structureGrammage(grid, 2e-6), result.getDouble("Grammage"), 1e-3 * result.getDouble("Grammage"));
}

// With an intermediate file after every fibre, the file of the count at
// which the grid doubles is written again after the doubling: it holds the
// doubled domain and the fibres moved up with the plane, as the run goes on.
TEST_F(ChartaneCmdTest, IntermediateFileFollowsTheDoubledGrid)
{
    quick();
    set("Domain:NX", "60");
    set("Domain:NY", "60");
    set("FiberType1:LengthDistribution:Value", "1e-4");
    set("StoppingCriterion", "NumberOfObjects");
    set("NumberOfObjects", "60");
    set("SaveStructure", "false");
    set("RecordIntermediateResult", "true");
    set("SaveTadStep", "1");
    ChartaneCmd cmd;
    testing::LogCapture log;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    const QString text = log.qtext();
    // The log tells when the doubling happened, so the test does not need to know the fibre count
    // at which the grid gets too small.
    const int doubling = text.indexOf(QStringLiteral("Vg to small: create a new VG with nz = "));
    ASSERT_GE(doubling, 0) << "the grid never doubled";
    // The SVP line is counted as one per fibre laid, which makes its count before the doubling the
    // number in the file's name.
    const int laid = text.left(doubling).count(QStringLiteral("   - SVP = "));
    ASSERT_GT(laid, 0);
    // 39 is the length of the text searched for above, so the rest up to the line break is the new
    // height.
    const int nz = text.mid(doubling + 39).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    ASSERT_GT(nz, 0);
    const QString name = QStringLiteral("%1/PaperLayDown_IntermediateResult%2.tad").arg(cmd.getResultFolder()).arg(laid);
    TadFile file(name);
    ASSERT_TRUE(file.open(1, PresentRelease)) << name.toStdString() << ": " << file.getErrorMessage().toStdString();
    const std::unique_ptr<Domain> domain = file.domain();
    ASSERT_NE(domain, nullptr);
    // The old height here would mean that the file still dates from before the doubling.
    EXPECT_EQ(domain->getNZ(), nz);
    EXPECT_EQ(file.numberOfObjects(), laid);
    file.close();
}

// Fibres laid onto a slab in memory: without KeepStructure the result holds
// the new fibres alone, with it the slab as well.
TEST_F(ChartaneCmdTest, InExistingLaysOntoTheStructureAndKeepsItOnlyWhenAsked)
{
    // Makes TS the host of the constituent materials for the runs below; the last statement
    // removes it again, so that later tests start without one.
    ConstituentMaterialsHost::install(&TS::instance());
    quick();
    set("Domain:NX", "60");
    set("Domain:NY", "60");
    set("FiberType1:LengthDistribution:Value", "1e-4");
    set("StoppingCriterion", "NumberOfObjects");
    set("NumberOfObjects", "3");
    set("SaveStructure", "false");
    set("InExisting", "true");
    // Three slices of 60 x 60 voxels make 10800. They fill z = 5 to 7, the top of the 8 slices.
    const std::uint64_t slab = 60 * 60 * 3;
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // The structure is built anew in both rounds, because the first run replaces the one in
        // memory.
        auto grid = std::make_unique<VG>();
        grid->resize(60, 60, 8);
        for (int z = 5; z < 8; ++z)
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x)
                    grid->set(x, y, z, 1);
        grid->gatherStatistics();
        TS::instance().setVG(std::move(grid), 2e-6);
        set("KeepStructure", keep ? "true" : "false");
        ChartaneCmd cmd;
        ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.modifiesStructure(), 1);
        SettingsMap& result = cmd.getResultMap();
        EXPECT_EQ(result.getInt("NumberOfFibers"), 3);
        // The domain takes the structure's size but keeps the material set-up.
        EXPECT_EQ(TS::instance().getDomain()->OverlapMode, 3);
        EXPECT_EQ(TS::instance().getDomain()->getNX(), 60);
        const VG& paper = *TS::instance().getVG();
        // The IDs 1 to 15 are counted together, since slab, fibres and overlaps can carry
        // different ones.
        std::uint64_t solid = 0;
        for (int id = 1; id < 16; ++id)
            solid += paper.voxelCount(id);
        // Turns the grammage back into voxels: at 3 g/m^2 per solid slice, 6 g/m^2 would be 2
        // solid voxels in each of the 3600 columns. The grammage covers the new fibres alone, so a
        // kept slab is subtracted from the count first.
        const double fibres = result.getDouble("Grammage") / (2e-6 * 1.5e6);  // voxels per column
        EXPECT_NEAR(double(solid - (keep ? slab : 0)), fibres * 3600, 0.01 * fibres * 3600);
    }
    ConstituentMaterialsHost::install(nullptr);
}

// A cancel after the first fibre fails the run and leaves the structure in
// memory as it was.
TEST_F(ChartaneCmdTest, CancelFailsTheRunAndKeepsTheStructureInMemory)
{
    quick();
    set("StoppingCriterion", "NumberOfObjects");
    set("NumberOfObjects", "5");
    set("SaveStructure", "false");
    auto grid = std::make_unique<VG>();
    // The size and the voxel length of 3 um differ from the command's own domain, so a replaced
    // structure would be noticed.
    grid->resize(7, 5, 3);
    grid->set(1, 2, 1, 4);
    grid->gatherStatistics();
    // The hash is taken before the move, after which grid is null.
    const std::uint32_t hash = grid->dataHash();
    TS::instance().setVG(std::move(grid), 3e-6);
    ChartaneCmd cmd;
    ASSERT_TRUE(cmd.prepare(true));
    {
        // The outer level keeps the flag: only the outermost push clears it.
        ProgressScope outer(QStringLiteral("Test"), 1);
        // The request is already waiting when execute starts, so the moment of the stop does not
        // depend on timing.
        ProgressData::instance().requestCancel();
        EXPECT_FALSE(cmd.execute());
    }
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("Canceled!"));
    const VG& kept = *TS::instance().getVG();
    EXPECT_EQ(kept.nx(), 7);
    EXPECT_EQ(kept.nz(), 3);
    EXPECT_EQ(kept.dataHash(), hash);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 3e-6);
}

TEST_F(ChartaneCmdTest, OneStraightFibreIsAsThickAsItsDiameter)
{
    quick();
    set("StoppingCriterion", "NumberOfObjects");
    set("NumberOfObjects", "1");
    set("FiberType1:OscillationMode", "2");
    set("SaveStructure", "false");
    ChartaneCmd cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(cmd.getResultMap().getInt("NumberOfFibers"), 1);
    // 12 um / 2 um = 6 slices. One more or less is accepted, since the round fibre need not line
    // up with the voxel layers.
    EXPECT_NEAR(TS::instance().getVG()->nz(), 6, 1);  // 12 um at 2 um
}

// A bent fibre takes the fibre type's stiffness and its bends as rest
// angles before the piling.
TEST_F(ChartaneCmdTest, BentFibresPileWithTheTypesStiffness)
{
    quick();
    set("StoppingCriterion", "NumberOfObjects");
    set("NumberOfObjects", "1");
    set("SaveStructure", "false");
    set("FiberType1:Stiffness", "3e-05");
    set("FiberType1:OscillationMode", "0");
    ChartaneCmd cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    const std::vector<BaseTAD*> fibres = getTadObjects();
    ASSERT_EQ(fibres.size(), 1u);
    // The cast gives null for another kind of object, which would have neither this stiffness nor
    // rest angles to check.
    const auto* chain = dynamic_cast<const FiberChainTAD*>(fibres[0]);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->bendStiffness(), 3e-05);
    EXPECT_FALSE(chain->restAngles().empty());
}

// The isolation distance reaches the piling only with its overlap mode, in
// voxels; the fibre type's oscillation mode is logged for every fibre.
TEST_F(ChartaneCmdTest, PilingTakesTheIsolationDistanceInVoxelsOnlyInItsMode)
{
    quick();
    set("StoppingCriterion", "NumberOfObjects");
    set("NumberOfObjects", "1");
    set("SaveStructure", "false");
    set("FiberType1:OscillationMode", "2");
    set("IsolationDistance", "4e-06");
    // Both rows use the same distance of 4 um. At 2 um per voxel that is 2, but with
    // ProhibitOverlap it must reach the piling as 0.
    const struct
    {
        const char* mode;
        const char* line;
    } cases[] = {
        {"ProhibitOverlap", "Isolation Voxels = 0.000000e+00\n"},
        {"IsolationDistance", "Isolation Voxels = 2.000000e+00\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        set("OverlapMode", c.mode);
        ChartaneCmd cmd;
        testing::LogCapture log;
        ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(log.qtext().contains(QString::fromLatin1(c.line))) << log.text();
        EXPECT_TRUE(log.qtext().contains(QStringLiteral("Oszillation Mode: 2.\n")));
    }
}

}  // namespace
}  // namespace tessaro
