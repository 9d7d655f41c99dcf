/*
 * Feeds parameter sets with the key names and units of older releases to the generation command
 * and checks that it writes them back as present parameters. The helpers build such a set in a
 * settings map: a domain, the set's own keys, then one generator block per material number.
 * readAndWrite passes the map through a TadCreateCmd and returns what the command writes. The last
 * two tests leave the command out and use OlderTadCreateParameters directly, which alters the map
 * while it lives and gives it back unchanged when it is destroyed.
 */
#include "generators/randomstructure/TadCreateOldReleases.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/randomstructure/commands/TadCreateCmd.h"
#include "structure/objects/Domain.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tessaro {
namespace {

// Variant numbers as the command and the converter take them. In these tests Chartane differs from
// the other two in its block names, and its specific weights are expected to be divided by 1000.
constexpr int Psammel = 0;
constexpr int Nemavo = 2;
constexpr int Chartane = 4;

// One sphere generator block per material number, keys of the older releases.
void putGenerators(SettingsMap& map, int variant, const std::vector<int>& materials, double specificWeight)
{
    // Chartane names its blocks FiberType1, FiberType2 and so on, the other variants Generator1,
    // Generator2; the names count from 1 while the vector counts from 0. An empty vector gives a
    // count of 0 and no blocks.
    const bool chartane = variant == Chartane;
    map.put(chartane ? "NumberOfFiberTypes" : "NumberOfGenerators", int(materials.size()));
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const QString block = QString::fromLatin1(chartane ? "FiberType%1" : "Generator%1").arg(i + 1);
        map.push(block);
        // A plain number m is expected back as the material ID 1 << (m - 1), so 1, 2, 3 and 4
        // become 1, 2, 4 and 8.
        map.put("Material", materials[i]);
        map.put("Probability", 0.25);
        map.put("SpecificWeight", specificWeight);
        map.put("Type", "SphereGenerator");
        map.put("DiameterDistribution:Type", 0);
        map.put("DiameterDistribution:Value", 4e-6);
        map.put("CenterDistribution:Type", 0);
        // Undoes the push of this block; without it the next block would be nested inside this
        // one.
        map.pop(1);
    }
}

// Starts from what Domain::write gives for the release and then edits single keys by hand into the
// form of an older macro.
void putDomain(SettingsMap& map, int release)
{
    Domain d;
    d.setByVoxelNumber({0, 0, 0}, 10, 10, 10, 1e-6, {true, true, true});
    d.write(map, release, QStringLiteral("Domain"));
    // Domain::write always names the mode the present way; older readers look
    // for the older key.
    map.put("Domain:WorldMode", "VoxelNumber");
    // Before 2015 the domain's material was a plain number.
    map.push("Domain");
    // The removal runs for each release, but a number is put back only below 2015, so a 2015 set
    // hands over no plain material number.
    map.remove("Material");
    if (release < Release2015)
        map.put("Material", 0);
    map.pop(1);
}

// One older parameter set together with the part of the output to check. Tests that examine the
// output or the error themselves leave expected empty.
struct OldSet {
    const char* name;
    int variant;
    int release;
    std::map<std::string, std::string> keys;
    std::vector<int> materials;
    double specificWeight;
    // Present keys and the values the command writes back.
    std::map<std::string, std::string> expected;
};

// Reads the set through the command and writes it back with the present keys.
SettingsMap readAndWrite(const OldSet& set, QString& error, bool& ok)
{
    SettingsMap in;
    // The Chartane sets of 2012R2 describe their domain by lengths and a voxel length among their
    // own keys, so they get no Domain block.
    if (!(set.variant == Chartane && set.release == Release2012R2))
        putDomain(in, set.release);
    for (const auto& [k, v] : set.keys)
        in.put(QString::fromStdString(k), QString::fromStdString(v));
    putGenerators(in, set.variant, set.materials, set.specificWeight);
    TadCreateCmd cmd(set.variant);
    // The release has to be set before the read, because it decides which old names and units
    // readParameters has to translate.
    cmd.setRelease(set.release);
    ok = cmd.readParameters(in);
    error = cmd.getErrorMessage();
    // Stays empty after a refused read, so callers have to look at ok before they use the returned
    // map.
    SettingsMap out;
    if (ok)
        cmd.writeParameters(out);
    return out;
}

// Some values are dropped instead of translated: the 2013 Density of 3 comes back as 0 and its 5
// overlap iterations as 1000, and the 2014 MatrixDensity of 0.7 comes back as 0. The 2015 set
// keeps its MatrixDensity of 0.5.
TEST(TadCreateOldReleasesTest, OlderSetsGiveThePresentParameters)
{
    // The rows pin down how the older switches rank. In the first, overlap is not allowed and
    // NoOverlapWithVG narrows this to ProhibitWithExisting, while ExceedGrammage without ExceedSVF
    // selects Grammage. In the second, AllowOverlapping outranks the isolation distance and
    // ExceedSVF outranks ExceedGrammage. With neither Exceed switch, as in the third, the number
    // of objects is the target. In the 2013 fibre and 2014 paper rows InExisting turns
    // KeepStructure on although the set says false; the 2015 row keeps its false.
    const std::vector<OldSet> sets = {
        {"2012R2 grains, prohibit with existing, grammage",
         Psammel,
         Release2012R2,
         {{"AllowOverlapping", "false"},
          {"UseIsolationDistance", "false"},
          {"NoOverlapWithVG", "true"},
          {"ExceedSVF", "false"},
          {"ExceedGrammage", "true"},
          {"Grammage", "25"},
          {"FixedNumberValue", "7"},
          {"ExceedSVFValue", "12.5"},
          {"KeepStructure", "true"},
          {"SaveAsTAD", "true"},
          {"SaveStructure", "false"},
          {"MaterialMode", "Material"}},
         {1, 2},
         2.5,
         {{"OverlapMode", "ProhibitWithExisting"},
          {"StoppingCriterion", "Grammage"},
          {"NumberOfObjects", "7"},
          {"SolidVolumePercentage", "12.5"},
          {"Grammage", "25"},
          {"InExisting", "true"},
          {"KeepStructure", "true"},
          {"SaveTadStep", "0"},
          {"RecordIntermediateResult", "false"},
          {"SaveStructure", "true"},
          {"Density", "0"},
          {"MaterialMode", "MaterialID"},
          {"MaterialIDMode", "MaterialIDPerMaterial"},
          {"MatrixDensity", "0"},
          {"Generator1:MaterialID", "1"},
          {"Generator2:MaterialID", "2"},
          {"Generator2:SpecificWeight", "2.5"}}},
        {"2012R1 fibres, allow overlap, solid volume",
         Nemavo,
         Release2012R1,
         {{"AllowOverlapping", "true"},
          {"UseIsolationDistance", "true"},
          {"ExceedSVF", "true"},
          {"ExceedGrammage", "true"},
          {"ExceedSVFValue", "30"},
          {"SaveAsTAD", "false"}},
         {3},
         1.38,
         {{"OverlapMode", "AllowOverlap"},
          {"StoppingCriterion", "SolidVolumePercentage"},
          {"SolidVolumePercentage", "30"},
          {"InExisting", "false"},
          {"KeepStructure", "false"},
          {"SaveStructure", "false"},
          {"Generator1:MaterialID", "4"}}},
        {"2012R2 grains, isolation distance, object count",
         Psammel,
         Release2012R2,
         {{"AllowOverlapping", "false"}, {"UseIsolationDistance", "true"}, {"FixedNumberValue", "40"}},
         {4},
         2.0,
         {{"OverlapMode", "IsolationDistance"}, {"StoppingCriterion", "NumberOfObjects"},
          {"NumberOfObjects", "40"}, {"Generator1:MaterialID", "8"}}},
        {"2012R2 grains, nothing allowed",
         Psammel,
         Release2012R2,
         {{"AllowOverlapping", "false"}},
         {1},
         2.0,
         {{"OverlapMode", "ProhibitOverlap"}}},
        {"2013 fibres: present names, keep follows in-existing, no density",
         Nemavo,
         Release2013,
         {{"OverlapMode", "ProhibitOverlap"},
          {"StoppingCriterion", "SVP"},
          {"SolidVolumePercentage", "8"},
          {"InExisting", "true"},
          {"KeepStructure", "false"},
          {"Density", "3"},
          {"SaveTadStep", "5"},
          {"RecordIntermediateResult", "true"},
          {"SaveAsTST", "true"},
          {"SaveAsTAD", "false"},
          {"SaveStructure", "false"},
          {"RemoveOverlap:Iterations", "5"}},
         {1, 2, 3, 4},
         1.5,
         {{"OverlapMode", "ProhibitOverlap"},
          {"StoppingCriterion", "SolidVolumePercentage"},
          {"SolidVolumePercentage", "8"},
          {"InExisting", "true"},
          {"KeepStructure", "true"},
          {"Density", "0"},
          {"SaveTadStep", "5"},
          {"RecordIntermediateResult", "true"},
          {"SaveStructure", "true"},
          {"Generator3:MaterialID", "4"},
          {"Generator4:MaterialID", "8"},
          {"RemoveOverlap:Iterations", "1000"}}},
        {"2014 grains keep their density and specific weight",
         Psammel,
         Release2014,
         {{"StoppingCriterion", "Number"}, {"NumberOfObjects", "12"}, {"Density", "2.5"}, {"SaveAsTST", "false"},
          {"SaveAsTAD", "false"}, {"MatrixDensity", "0.7"}},
         {1, 2, 3, 4},
         1500,
         {{"StoppingCriterion", "NumberOfObjects"},
          {"Density", "2.5"},
          {"SaveStructure", "false"},
          {"MatrixDensity", "0"},
          {"MaterialMode", "MaterialID"},
          {"MaterialIDMode", "MaterialIDPerMaterial"},
          {"Generator1:MaterialID", "1"},
          {"Generator2:MaterialID", "2"},
          {"Generator3:MaterialID", "4"},
          {"Generator4:MaterialID", "8"},
          {"Generator4:SpecificWeight", "1500"}}},
        {"2014 paper: kg/m^3 become g/cm^3",
         Chartane,
         Release2014,
         {{"InExisting", "true"}, {"KeepStructure", "false"}, {"StoppingCriterion", "Grammage"},
          {"Grammage", "60"}},
         {2},
         1500,
         {{"FiberType1:SpecificWeight", "1.5"}, {"FiberType1:MaterialID", "2"}, {"KeepStructure", "true"},
          {"InExisting", "true"}, {"Grammage", "60"}}},
        {"2015 grains read keep-structure and material modes themselves",
         Psammel,
         Release2015,
         {{"InExisting", "true"},
          {"KeepStructure", "false"},
          {"MaterialMode", "MaterialID"},
          {"MaterialIDMode", "MaterialIDPerObjectType"},
          {"MatrixDensity", "0.5"},
          {"SaveAsTAD", "true"}},
         {},
         0,
         {{"KeepStructure", "false"},
          {"MaterialIDMode", "MaterialIDPerObjectType"},
          {"MatrixDensity", "0.5"},
          {"SaveStructure", "true"}}},
    };
    for (const OldSet& set : sets) {
        SCOPED_TRACE(set.name);
        QString error;
        bool ok = false;
        SettingsMap out = readAndWrite(set, error, ok);
        // ASSERT leaves the whole test at the first refused set, so the rows after it are not
        // tried.
        ASSERT_TRUE(ok) << error.toStdString();
        // Only the listed keys are compared, and as text, so the number format counts too: 12.5
        // has to come back as "12.5" and 1500 as "1500".
        for (const auto& [k, v] : set.expected)
            EXPECT_EQ(out.getString(QString::fromStdString(k)).toStdString(), v) << k;
    }
}

TEST(TadCreateOldReleasesTest, SetsBefore2014KeepTheirDomainInTheWorldBlock)
{
    for (const int release : {Release2012R2, Release2013}) {
        SCOPED_TRACE(release);
        SettingsMap in;
        Domain world;
        // Three different voxel counts and a single non-periodic axis make a mix-up of the axes
        // show in the checks below.
        world.setByVoxelNumber({0, 0, 0}, 12, 11, 10, 2e-6, {true, false, true});
        // The name "automatic" leaves the choice of the block to Domain::write; the edits that
        // follow go to World for both releases.
        world.write(in, release, QStringLiteral("automatic"));
        in.push("World");
        in.put("WorldMode", "VoxelNumber");
        // No plain number takes the place of the removed material, so the read also has to cope
        // with a domain block that has none.
        in.remove("Material");
        in.pop(1);
        putGenerators(in, Psammel, {1}, 2.0);
        TadCreateCmd cmd(Psammel);
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readParameters(in)) << cmd.getErrorMessage().toStdString();
        SettingsMap out;
        cmd.writeParameters(out);
        Domain d;
        // The command writes the present layout whatever release it has read, so the domain is
        // read back as Release2017 from the Domain block.
        d.read(out, Release2017, QStringLiteral("Domain"));
        EXPECT_EQ(d.getNX(), 12);
        EXPECT_EQ(d.getNY(), 11);
        EXPECT_EQ(d.getNZ(), 10);
        EXPECT_DOUBLE_EQ(d.voxelLength(), 2e-6);
        EXPECT_FALSE(d.periodic[1]);
    }
}

// The domain is built from lengths, rounded to the nearest whole number of voxels: 1.04e-05 /
// 1e-06 = 10.4 gives 10, 2.06e-05 / 1e-06 = 20.6 gives 21, and 5e-06 gives 5. The single
// Periodicity switch applies to x and y and leaves z non-periodic.
TEST(TadCreateOldReleasesTest, Paper2012R2SetBuildsItsDomainAndRunsToTheTarget)
{
    for (const int overlapping : {0, 1}) {
        OldSet set{"2012R2 paper",
                   Chartane,
                   Release2012R2,
                   {{"VoxelLength", "1e-06"},
                    {"LengthX", "1.04e-05"},
                    {"LengthY", "2.06e-05"},
                    {"LengthZ", "5e-06"},
                    {"Periodicity", "true"},
                    {"AllowOverlapping", QString::number(overlapping).toStdString()},
                    {"InExisting", "true"},
                    {"KeepStructure", "true"},
                    {"MaximalTime", "2"},
                    {"NumberOfObjects", "9"}},
                   {1},
                   1000,
                   {}};
        QString error;
        bool ok = false;
        SettingsMap out = readAndWrite(set, error, ok);
        ASSERT_TRUE(ok) << error.toStdString();
        // In this set the stored number reads against its name: 0 comes back as AllowOverlap and 1
        // as ProhibitOverlap.
        EXPECT_EQ(out.getString("OverlapMode"), overlapping == 0 ? "AllowOverlap" : "ProhibitOverlap");
        // The limits in the set are not taken over, so that the run ends at its target: the time
        // of 2 becomes 1e6 and the 9 objects become 0. InExisting and KeepStructure, both true in
        // the set, come back false.
        EXPECT_EQ(out.getDouble("MaximalTime"), 1e6);
        EXPECT_EQ(out.getInt("NumberOfObjects"), 0);
        EXPECT_FALSE(out.getBool("InExisting"));
        EXPECT_FALSE(out.getBool("KeepStructure"));
        Domain d;
        d.read(out, Release2017, QStringLiteral("Domain"));
        EXPECT_EQ(d.getNX(), 10);
        EXPECT_EQ(d.getNY(), 21);
        EXPECT_EQ(d.getNZ(), 5);
        EXPECT_DOUBLE_EQ(d.voxelLength(), 1e-6);
        EXPECT_TRUE(d.periodic[0]);
        EXPECT_TRUE(d.periodic[1]);
        EXPECT_FALSE(d.periodic[2]);
        // 1000 kg/m^3 are 1 g/cm^3.
        EXPECT_EQ(out.getDouble("FiberType1:SpecificWeight"), 1.0);
    }
}

// The first case has a valid material number, so its text comes from the release alone. The other
// texts count generators from 1: with {1, 5} the first block passes and the second is named.
TEST(TadCreateOldReleasesTest, RefusedSetsGiveTheirTexts)
{
    const struct {
        int variant;
        int release;
        std::vector<int> materials;
        const char* text;
    } cases[] = {
        {Chartane, Release2012R1, {1},
         "Chartane in Tessaro 2017 is not compatible with macros from the 12R1 release."},
        {Psammel, Release2014, {1, 5}, "The material number of generator 2 is 5; it must be 1, 2, 3 or 4."},
        {Nemavo, Release2012R1, {0}, "The material number of generator 1 is 0; it must be 1, 2, 3 or 4."},
        {Chartane, Release2013, {-1}, "The material number of generator 1 is -1; it must be 1, 2, 3 or 4."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OldSet set{"", c.variant, c.release, {}, c.materials, 1.0, {}};
        QString error;
        // Starts as true, so the false expected below can only have been set by the read.
        bool ok = true;
        readAndWrite(set, error, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.toStdString(), c.text);
    }
}

TEST(TadCreateOldReleasesTest, MapIsGivenBackUnchangedAndReadsAlikeTwice)
{
    SettingsMap map;
    // This name makes two levels, so the matching pop takes 2 to get back to the root, where the
    // text for the later comparison is taken.
    map.push("Chartane:Random");
    putDomain(map, Release2014);
    map.put("InExisting", "true");
    putGenerators(map, Chartane, {3}, 1380);
    map.pop(2);
    const QString before = map.toText(true, true);
    map.setPrefix("Chartane:Random");
    // The second pass catches a conversion that was left behind in the map: 1380 / 1000 gives
    // 1.38, but dividing the converted value again would give 0.00138.
    for (int pass = 0; pass < 2; ++pass) {
        {
            // The converted values can be read from the map only while this object lives. Its
            // destructor restores the map at the end of the inner braces, so the checks after them
            // see the old state again.
            const OlderTadCreateParameters older(map, Release2014, Chartane);
            ASSERT_TRUE(older.converted());
            EXPECT_DOUBLE_EQ(map.getDouble("FiberType1:SpecificWeight"), 1.38);
            EXPECT_EQ(map.getInt("FiberType1:MaterialID"), 4);
            EXPECT_EQ(map.getString("MaterialMode"), "MaterialID");
        }
        EXPECT_EQ(map.currentPrefix(), "Chartane:Random");
        EXPECT_FALSE(map.contains("MaterialMode"));
    }
    // The first text was taken at the root, so the prefix goes back there before the two are
    // compared.
    map.resetPrefix();
    EXPECT_EQ(map.toText(true, true), before);

    // The present release reads the map as it is.
    map.setPrefix("Chartane:Random");
    // converted() is also true when nothing had to change, so it reports success and not that
    // values were altered.
    const OlderTadCreateParameters present(map, Release2017, Chartane);
    EXPECT_TRUE(present.converted());
    EXPECT_EQ(map.getDouble("FiberType1:SpecificWeight"), 1380);
}

TEST(TadCreateOldReleasesTest, RemoveOverlapOptionsBefore2014AreNotRead)
{
    for (const int release : {int(Release2013), int(Release2014)}) {
        SettingsMap map;
        map.put("RemoveOverlap:Iterations", 5);
        map.put("Density", 2.0);
        // The object has to live through the checks, which look at the map in its converted state.
        // For 2013 the iterations key is gone and the density reads 0; for 2014 the key is still
        // there and the density stays 2.
        const OlderTadCreateParameters older(map, release, Psammel);
        const bool old = release < Release2014;
        EXPECT_EQ(map.contains("RemoveOverlap:Iterations"), !old);
        EXPECT_EQ(map.getDouble("Density"), old ? 0.0 : 2.0);
    }
}

} // namespace
} // namespace tessaro
