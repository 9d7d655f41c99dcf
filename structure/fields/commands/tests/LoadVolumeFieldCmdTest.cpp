/*
 * Tests the load and delete commands at three levels. Plain tests pass settings maps through
 * readParameters and writeParameters, the LoadVolumeFieldRun fixture runs commands on generated
 * files against a FakeHost, and the last test calls subtractFieldLists on fields built in memory.
 * The fixture puts an old field into the host first, so that a test can see it disappear. The last
 * test sets the registered host to null and leaves it so, which a later test relying on that host
 * would have to undo.
 */
#include "structure/fields/commands/DeleteVolumeFieldCmd.h"
#include "structure/fields/commands/LoadVolumeFieldCmd.h"

#include "structure/fields/VolumeField.h"
#include "structure/fields/tests/FieldTestSupport.h"

#include "app/commands/CmdError.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::FakeHost;
using testing::fieldPath;
using testing::makeFile;
using testing::valuesOf;

// Holds the keys of all file kinds at once, with values that differ from the defaults, so a key
// read for the wrong kind shows up in the command.
SettingsMap everyKey(const QString& fileName)
{
    SettingsMap map;
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("FileName2"), QStringLiteral("second.vap"));
    map.put(QStringLiteral("HeaderSize"), 100);
    // Larger than 16 bits can hold, to pin down how the count is narrowed.
    map.put(QStringLiteral("NX"), 70000);
    map.put(QStringLiteral("NY"), 20);
    map.put(QStringLiteral("NZ"), 30);
    map.put(QStringLiteral("VoxelLength"), 2e-6);
    map.put(QStringLiteral("Bytes"), 2);
    map.put(QStringLiteral("IsRawFile"), 1);
    map.put(QStringLiteral("ScalePres"), 2.0);
    map.put(QStringLiteral("ScaleVel"), 10.0);
    map.put(QStringLiteral("ComponentsToLoad"), QStringList{"VelocityX", "Distance"});
    for (int i = 0; i < 5; ++i) {
        map.put(QStringLiteral("FieldName%1").arg(i), QStringLiteral("F%1").arg(i));
        map.put(QStringLiteral("Unit%1").arg(i), QStringLiteral("U%1").arg(i));
        // Starts at 1 so that no kind equals the default 0; index 2 therefore reads as 3.
        map.put(QStringLiteral("Type%1").arg(i), i + 1);
    }
    return map;
}

TEST(LoadVolumeFieldCmd, ReadsOnlyTheKeysOfTheFileKind)
{
    // The flags name the groups of keys expected to be read: the grid description, the moment
    // keys, the second file and the first field name.
    struct Case
    {
        const char* file;
        int release;
        bool raw, moment, second, fieldName0;
    };
    // The ".hht" file appears twice because its second file depends on the release while its
    // FieldName0 does not. "a.bin" counts as a moment file since its FieldName0 is "F0", and
    // "a.VAP" shows that an upper-case ending reads none of these groups.
    const Case cases[] = {
        {"a.raw", Release2017, true, false, false, false}, {"a.vol", Release2017, true, false, false, false},
        {"a.mom", Release2017, false, true, true, true},   {"a.bin", Release2017, false, true, true, true},
        {"a.vap", Release2017, false, false, true, false}, {"a.hht", Release2013, false, false, true, true},
        {"a.hht", Release2012R2, false, false, false, true}, {"a.zur", Release2013, false, false, true, false},
        {"a.dst", Release2017, false, false, false, false}, {"a.VAP", Release2017, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.release));
        LoadVolumeFieldCmd cmd;
        cmd.setRelease(c.release);
        SettingsMap map = everyKey(c.file);
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_EQ(cmd.fileName, c.file);
        EXPECT_EQ(cmd.headerSize, c.raw ? 100 : 0);
        // 70000 wraps to 4464 in 16 bits.
        EXPECT_EQ(cmd.nx, c.raw ? 70000 - 65536 : 0);
        EXPECT_EQ(cmd.bytesPerValue, std::string(c.file) == "a.raw" ? 2 : 0);
        EXPECT_EQ(cmd.rawFlag, std::string(c.file) == "a.vol");
        EXPECT_EQ(cmd.fileName2, c.second ? "second.vap" : "");
        EXPECT_EQ(cmd.fieldNames[0], c.fieldName0 ? "F0" : "");
        // The last of the five names is read for moment files alone; the first is also used by
        // ".hht" and so has a flag of its own.
        EXPECT_EQ(cmd.fieldNames[4], c.moment ? "F4" : "");
        EXPECT_EQ(cmd.componentKinds[2], c.moment ? 3 : 0);
        EXPECT_EQ(cmd.pressureScale, c.moment ? 2.0f : 1.0f);
        EXPECT_EQ(cmd.velocityScale, c.moment ? 10.0f : 1.0f);

        // Writing mirrors reading: what was read comes back, nothing else.
        SettingsMap written;
        ASSERT_TRUE(cmd.writeParameters(written));
        EXPECT_EQ(written.contains(QStringLiteral("HeaderSize")), c.raw);
        EXPECT_EQ(written.contains(QStringLiteral("FileName2")), c.second);
        EXPECT_EQ(written.contains(QStringLiteral("Unit3")), c.moment);
        EXPECT_EQ(written.contains(QStringLiteral("FieldName0")), c.fieldName0);
        LoadVolumeFieldCmd again;
        // Needs the same release, because that decides whether the second file and the component
        // list are read.
        again.setRelease(c.release);
        ASSERT_TRUE(again.readParameters(written));
        EXPECT_EQ(again.fileName2, cmd.fileName2);
        EXPECT_EQ(again.nx, cmd.nx);
        EXPECT_EQ(again.fieldNames, cmd.fieldNames);
        EXPECT_EQ(again.componentsToLoad, cmd.componentsToLoad);
    }
}

TEST(LoadVolumeFieldCmd, OlderMacrosLoadEverythingAndVolumeFractionsAreNamed)
{
    LoadVolumeFieldCmd cmd;
    SettingsMap map = everyKey(QStringLiteral("a.vap"));
    ASSERT_TRUE(cmd.readParameters(map));
    // Holds because a new command starts with a release of at least Release2014.
    EXPECT_EQ(cmd.componentsToLoad, (QStringList{"VelocityX", "Distance"}));
    cmd.setRelease(Release2013);
    ASSERT_TRUE(cmd.readParameters(map));
    // The map still has its own component list; for the older release it is passed over.
    EXPECT_EQ(cmd.componentsToLoad, QStringList{"ALL"});

    SettingsMap bin = everyKey(QStringLiteral("a.bin"));
    bin.put(QStringLiteral("FieldName0"), QStringLiteral("VolumeFraction"));
    ASSERT_TRUE(cmd.readParameters(bin));
    EXPECT_EQ(cmd.volumeFractionMode, 1);
    // The reads of "a.vap" above had set a second file, so an empty name here proves that
    // readParameters resets it.
    EXPECT_TRUE(cmd.fileName2.isEmpty());
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_EQ(written.getString(QStringLiteral("FieldName0")), "VolumeFraction");
    EXPECT_FALSE(written.contains(QStringLiteral("FileName2")));
}

TEST(LoadVolumeFieldCmd, MomentScalesLeftOutOfAMacroKeepTheValuesAsTheyAre)
{
    SettingsMap map = everyKey(QStringLiteral("a.mom"));
    map.remove(QStringLiteral("ScalePres"));
    map.remove(QStringLiteral("ScaleVel"));
    LoadVolumeFieldCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.pressureScale, 1.0f);
    EXPECT_EQ(cmd.velocityScale, 1.0f);
    // The default of 1 stands in for a missing key only; a 0 that is written out is kept.
    map.put(QStringLiteral("ScalePres"), 0.0);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.pressureScale, 0.0f);
}

// The host is declared before the command, which holds its address: members are built in this
// order and destroyed in reverse.
class LoadVolumeFieldRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TESSARO_REQUIRE_NUMPY();
        // Slot 7 lies beyond the slots that the loads below fill, so a load cannot hide the old
        // field by overwriting it.
        host.setVolumeField(std::make_unique<VolumeField>(1, 1, 1, VolumeField::CENTERED), 7);
        cmd.componentsToLoad = {QStringLiteral("ALL")};
    }
    FakeHost host;
    LoadVolumeFieldCmd cmd{&host};
};

TEST_F(LoadVolumeFieldRun, ChecksTheFileAndClearsTheOldFieldsFirst)
{
    cmd.fileName = fieldPath("missing.vap");
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "File '" + fieldPath("missing.vap") + "' does not exist.");
    // Running in spite of the failed precondition replaces the message, and the old field is gone
    // although no file could be opened.
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(), "LoadVolumeFieldCmd: Could not open file!");
    EXPECT_TRUE(host.fieldSlots.empty());
}

TEST_F(LoadVolumeFieldRun, UpperCaseEndingsGoToTheGenericContainerLoader)
{
    // Container content under a name that matches no ending in run, so the choice falls to the
    // last branch.
    cmd.fileName = makeFile("velocity", "v.VAP");
    EXPECT_TRUE(cmd.checkPreconditions());
    ASSERT_TRUE(cmd.run());
    ASSERT_EQ(host.fieldSlots.size(), 6u);
    EXPECT_EQ(host.slot(5)->getName(), "Distance");
    EXPECT_EQ(host.slot(7), nullptr);

    cmd.fileName = makeFile("mixed_grids", "m.vap");
    // Caught by hand and not with EXPECT_THROW, because the message has to be compared too. The
    // lower-case ending takes the flow file route this time.
    try {
        cmd.run();
        FAIL();
    } catch (const CmdError& e) {
        EXPECT_EQ(e.getMessage(), "grid types in .tuf image are different - this is not supported at the moment!");
    }
}

TEST_F(LoadVolumeFieldRun, DifferenceOfTwoMomentFiles)
{
    cmd.fileName = makeFile("moments", "a.mom");
    // The same moments with another number type, so the differences may keep a rounding error and
    // are compared with a tolerance.
    cmd.fileName2 = makeFile("moments", "b.mom", {"dtype=<f4"});
    cmd.velocityScale = 1.0f;
    cmd.pressureScale = 1.0f;
    ASSERT_TRUE(cmd.run());
    ASSERT_EQ(host.fieldSlots.size(), 5u);
    // The host had no structure, so loading the first file made an empty one with the fixed voxel
    // length 1e-6.
    ASSERT_TRUE(host.vg);
    EXPECT_DOUBLE_EQ(host.voxelLength, 1e-6);
    for (int s = 0; s < 5; ++s) {
        for (float v : valuesOf(*host.slot(s)))
            EXPECT_NEAR(v, 0.0f, 1e-6);
        // Shows that the range was recomputed after the subtraction and is not that of the first
        // file.
        EXPECT_NEAR(host.slot(s)->max, 0.0f, 1e-6);
    }
    // A second file of another size leaves no fields.
    cmd.fileName2 = makeFile("moments", "c.mom", {"nx=4"});
    EXPECT_FALSE(cmd.run());
    // The lists are equally long, so the mismatch is found at the first field, and its index is in
    // the text.
    EXPECT_EQ(cmd.getErrorMessage(), "Sizes in field 0 do not match!");
    EXPECT_TRUE(host.fieldSlots.empty());
}

TEST_F(LoadVolumeFieldRun, DifferenceOfTwoContainers)
{
    cmd.fileName = makeFile("velocity", "a.zur");
    // Other column names do not matter, since fields are paired by position. Equal values subtract
    // to exactly 0, so no tolerance is needed.
    cmd.fileName2 = makeFile("velocity", "b.zur", {"Image1:Names=u,v,w"});
    ASSERT_TRUE(cmd.run());
    ASSERT_EQ(host.fieldSlots.size(), 6u);
    for (float v : valuesOf(*host.slot(0)))
        EXPECT_EQ(v, 0.0f);
    // A tensor file yields another number of fields than a vector file, so the lists are refused
    // before any values are compared.
    cmd.fileName2 = makeFile("tensor", "c.zur");
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(), "Field sizes in two files do not match!");
    EXPECT_TRUE(host.fieldSlots.empty());
}

TEST_F(LoadVolumeFieldRun, LegacyReadersSucceedAndKeepTheirMessage)
{
    cmd.fileName = makeFile("tsc", "t.tsc", {"truncate=4"});
    // The reader for ".tsc" returns no result, so run reports success while the message tells of
    // the cut-off file.
    EXPECT_TRUE(cmd.run());
    EXPECT_FALSE(cmd.getErrorMessage().isEmpty());
    EXPECT_TRUE(host.fieldSlots.empty());

    LoadVolumeFieldCmd raw(&host);
    raw.fileName = makeFile("raw", "r.raw", {"header=4"});
    raw.nx = 3;
    raw.ny = 2;
    raw.nz = 2;
    raw.headerSize = 4;
    EXPECT_TRUE(raw.run());
    ASSERT_NE(host.slot(0), nullptr);
    EXPECT_EQ(host.slot(0)->getName(), "RAW");
    EXPECT_EQ(host.slot(0)->values[1], 7.0f);

    // ".bin": a volume-fraction file by its first field name, else moments.
    LoadVolumeFieldCmd fractions(&host);
    fractions.fileName = makeFile("volfrac", "f.bin");
    // Set directly because readParameters, which would derive it from FieldName0, is not called
    // here.
    fractions.volumeFractionMode = 1;
    EXPECT_TRUE(fractions.run());
    ASSERT_EQ(host.fieldSlots.size(), 1u);
    EXPECT_EQ(host.slot(0)->getName(), "VolumeFraction");
    LoadVolumeFieldCmd moments(&host);
    moments.fileName = makeFile("moments", "m.bin");
    // The name given for the fifth moment field has to turn up in slot 4.
    moments.fieldNames[4] = QStringLiteral("Pressure");
    EXPECT_TRUE(moments.run());
    ASSERT_EQ(host.fieldSlots.size(), 5u);
    EXPECT_EQ(host.slot(4)->getName(), "Pressure");
    moments.fileName = makeFile("moments", "short.bin", {"truncate=300"});
    // Unlike the ".tsc" reader, the moment reader returns a result, so a cut-off file makes run
    // fail. The five fields of the load before are gone as well.
    EXPECT_FALSE(moments.run());
    EXPECT_TRUE(host.fieldSlots.empty());

    host.setVolumeField(std::make_unique<VolumeField>(2, 2, 2, VolumeField::CENTERED), 3);
    DeleteVolumeFieldCmd clear(&host);
    EXPECT_TRUE(clear.run());
    EXPECT_TRUE(host.fieldSlots.empty());
    // Clearing a host that is already empty succeeds too.
    EXPECT_TRUE(clear.run());
}

TEST(LoadVolumeFieldCmd, SubtractsPositionByPositionAndKeepsGeometry)
{
    auto make = [](const char* name, int nx, float value) {
        auto f = std::make_unique<VolumeField>(nx, 1, 1, VolumeField::CENTERED);
        f->setName(name);
        f->fill(value);
        return f;
    };
    VolumeFieldList a, b;
    a.push_back(make("Geometry", 2, 5.0f));
    a.push_back(make("T", 3, 4.0f));
    // Differs from "Geometry" in name and size (7 voxels against 2), yet the pair is accepted
    // because the first list's name exempts it from the size check.
    b.push_back(make("Other", 7, 1.0f));
    b.push_back(make("T", 3, 1.5f));
    QString error;
    ASSERT_TRUE(subtractFieldLists(a, b, error));
    EXPECT_EQ(valuesOf(*a[0]), std::vector<float>(2, 5.0f));
    // 4.0 - 1.5 = 2.5 is exact in single precision, so equality can be tested.
    EXPECT_EQ(valuesOf(*a[1]), std::vector<float>(3, 2.5f));
    // Leaves one field against two, which fails on the length of the lists.
    b.pop_back();
    EXPECT_FALSE(subtractFieldLists(a, b, error));
    EXPECT_EQ(error, "Field sizes in two files do not match!");

    LoadVolumeFieldCmd orphan;
    // With neither a host of its own nor a registered one, run throws before it looks at the empty
    // file name.
    setCurrentVolumeFieldHost(nullptr);
    EXPECT_THROW(orphan.run(), CmdError);
}

}  // namespace
}  // namespace tessaro
