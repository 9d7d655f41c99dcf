/*
 * Covers container field files from three sides: listing their components, loading them into a
 * VolumeFieldList and loading them into the host's slots. Tests generate a file, often with header
 * keys overridden through options, and compare names, units, offsets, directions and values with
 * simple formulas. The selection runs through cmd.componentsToLoad, which the fixture sets to
 * "ALL". Hash and size mismatches reach the host as questions, so host.answer decides whether the
 * work continues.
 */
#include "structure/fields/TufFieldLoader.h"

#include "structure/fields/VolumeField.h"
#include "structure/fields/VolumeFieldComponents.h"
#include "structure/fields/tests/FieldTestSupport.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace tessaro {
namespace {

using testing::FakeHost;
using testing::LogCapture;
using testing::makeFile;
using testing::valuesOf;

// Entry k of a generated image holds i + 100 * k at value i, so a mixed-up entry or index shows in
// the number: value 5 of entry 1 is 105, or -105 with a scale of -1.
std::vector<float> expectedEntries(std::int64_t n, int k, float scale = 1.0f)
{
    std::vector<float> v(n);
    for (std::int64_t i = 0; i < n; ++i)
        v[i] = scale * static_cast<float>(i + 100 * k);
    return v;
}

QStringList names(const VolumeFieldList& fields)
{
    QStringList result;
    for (const auto& f : fields)
        result << f->getName();
    return result;
}

class TufFieldLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TESSARO_REQUIRE_NUMPY();
        cmd.componentsToLoad = {QStringLiteral("ALL")};
    }
    // A 4 x 3 x 2 structure, solid (ID 1) where x >= 2.
    void useStructure(int nx = 4, int ny = 3, int nz = 2)
    {
        host.vg = std::make_unique<VG>();
        host.vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 2; x < nx; ++x)
                    host.vg->set(x, y, z, 1);
    }
    QStringList list(const QString& path)
    {
        QStringList result;
        SettingsMap header;
        // This has to be EXPECT_TRUE, because the fatal ASSERT_TRUE cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(listVolumeFieldComponents(path, result, header, host));
        return result;
    }

    FakeHost host;
    VolumeFieldLoadParameters cmd;
    VolumeFieldList fields;
};

TEST_F(TufFieldLoader, ListsComponentsInTheLoadersOrder)
{
    // The norm follows its three components, "p" from the second image comes next and the distance
    // field is last.
    EXPECT_EQ(list(makeFile("velocity", "v.vap")),
              (QStringList{"VelocityX", "VelocityY", "VelocityZ", "Velocity", "p", "Distance"}));
    EXPECT_EQ(list(makeFile("tensor", "s.zur")),
              (QStringList{"StressXX", "StressYY", "StressZZ", "StressYZ", "StressXZ", "StressXY", "Distance"}));
    EXPECT_EQ(list(makeFile("orientation", "o.tof")),
              (QStringList{"Phi", "Theta", "Psi", "MainOrientationX", "MainOrientationY", "MainOrientationZ",
                           "MainOrientationNorm", "Distance"}));
    // An image with two entries contributes no component of its own, which leaves the distance
    // field.
    EXPECT_EQ(list(makeFile("two_entries", "two.tuf")), QStringList{"Distance"});
    // A blank after the comma is accepted in the entry list, whereas text that is not a number
    // throws instead of returning false.
    EXPECT_EQ(list(makeFile("velocity", "blank.vap", {"EntriesOfImages=3, 1"})).size(), 6);
    EXPECT_TRUE(host.questions.isEmpty());

    // The stale entry shows that the list is cleared when listing fails, so old names do not
    // survive next to an error.
    QStringList out{"stale"};
    SettingsMap header;
    const QString bad = makeFile("velocity", "bad.vap", {"EntriesOfImages=3,x"});
    EXPECT_THROW(listVolumeFieldComponents(bad, out, header, host), std::invalid_argument);
    const QString noExtent = makeFile("velocity", "nz.vap", {"Nz="});
    EXPECT_FALSE(listVolumeFieldComponents(noExtent, out, header, host));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(listVolumeFieldFileComponents(testing::fieldPath("missing.vap"), out, header, host));
}

TEST_F(TufFieldLoader, HeaderCopyHoldsTheContainerKeys)
{
    QStringList out;
    SettingsMap header;
    ASSERT_TRUE(listVolumeFieldFileComponents(makeFile("velocity", "v.vap"), out, header, host));
    EXPECT_EQ(header.getInt(QStringLiteral("Nx")), 4);
    EXPECT_EQ(header.getString(QStringLiteral("Image1:Meaning")), "vector");
}

TEST_F(TufFieldLoader, AsksAboutAnotherStructuresHash)
{
    useStructure();
    host.hash = 77;
    EXPECT_EQ(list(makeFile("velocity", "same.vap", {"StructureHash=77"})).size(), 6);
    EXPECT_TRUE(host.questions.isEmpty());

    // Refusing stops both listing and loading, and leaves the list and the slots empty.
    host.answer = false;
    QStringList out;
    SettingsMap header;
    const QString other = makeFile("velocity", "other.vap", {"StructureHash=4294967295"});
    EXPECT_FALSE(listVolumeFieldComponents(other, out, header, host));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(host.questions, QStringList{"Wrong Hash: File not computed for this structure. Continue?"});
    EXPECT_FALSE(loadGenericTufFieldFile(cmd, host, other));
    EXPECT_TRUE(host.fieldSlots.empty());
    // A hash above 2^31 compares as the same 32-bit number.
    host.hash = 4294967295u;
    host.questions.clear();
    // host.answer is still false, so success means that nothing was asked. In a signed 32-bit
    // integer the same bits would read as -1.
    EXPECT_TRUE(loadGenericTufFieldFile(cmd, host, other));
    EXPECT_TRUE(host.questions.isEmpty());
}

TEST_F(TufFieldLoader, TellsFieldFilesByTheirEnding)
{
    const QString tuf = makeFile("velocity", "v.RAW");
    testing::writeFile(testing::testDir() / "text.dst", std::string(600, 'x'));
    EXPECT_TRUE(isVolumeFieldFile(tuf));
    // This file does not exist, so its ending is accepted by name alone. For .dst the content
    // counts as well: the file with 600 letters is rejected.
    EXPECT_TRUE(isVolumeFieldFile(QStringLiteral("nothing.tvf")));
    EXPECT_FALSE(isVolumeFieldFile(QStringLiteral("v.raw")));
    EXPECT_FALSE(isVolumeFieldFile(QStringLiteral("v.tsc")));
    EXPECT_FALSE(isVolumeFieldFile(testing::fieldPath("text.dst")));
    EXPECT_FALSE(isVolumeFieldFile(testing::fieldPath("missing.dst")));
    EXPECT_TRUE(isTufFile(tuf));

    EXPECT_FALSE(loadGenericTufFieldFile(cmd, host, testing::fieldPath("text.dst")));
    EXPECT_EQ(cmd.errorText, testing::fieldPath("text.dst")
                                 + " is not a recognized volume file format and not a generic TUF file either.");
}

TEST_F(TufFieldLoader, LoadsEveryComponentWithItsGridConditionsAndDirection)
{
    const QString path = makeFile("velocity", "v.vap");
    // The host has no structure yet, so the load creates one with the file's counts and voxel
    // length.
    ASSERT_TRUE(loadGenericTufFieldFile(cmd, host, path));
    EXPECT_EQ(cmd.nx, 4);
    EXPECT_EQ(cmd.ny, 3);
    EXPECT_EQ(cmd.nz, 2);
    ASSERT_TRUE(host.vg);
    EXPECT_EQ(host.structuresCreated, 1);
    EXPECT_EQ(host.vg->nx(), 4);
    EXPECT_DOUBLE_EQ(host.voxelLength, 2e-6);
    ASSERT_EQ(host.fieldSlots.size(), 6u);
    const int n = 24;

    const char* names[] = {"VelocityX", "VelocityY", "VelocityZ", "Velocity", "p", "Distance"};
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(host.slot(s)->getName(), names[s]);
    for (int k = 0; k < 3; ++k) {
        const VolumeField& f = *host.slot(k);
        EXPECT_EQ(f.component, k + 1);
        EXPECT_EQ(f.getUnit(), "m/s");
        EXPECT_EQ(f.gridType, VolumeField::CENTERED);
        EXPECT_EQ(f.gridOffset, (std::array<float, 3>{-0.5f, -0.5f, -0.5f}));
        EXPECT_EQ(f.boundaryCondition, (std::array<int, 3>{0, 1, 0}));
        EXPECT_EQ(f.mainDirection, 2);  // "GradientDirection" z comes after "FlowDirection" y
    }
    // Scales apply per entry: x arrives as stored, y is multiplied by -1 and z comes out as the
    // constant 2.
    EXPECT_EQ(valuesOf(*host.slot(0)), expectedEntries(n, 0));
    EXPECT_EQ(valuesOf(*host.slot(1)), expectedEntries(n, 1, -1.0f));
    EXPECT_EQ(valuesOf(*host.slot(2)), std::vector<float>(n, 2.0f));
    const VolumeField& norm = *host.slot(3);
    EXPECT_EQ(norm.component, 4);
    EXPECT_EQ(norm.mainDirection, 2);
    // The sign of y disappears in the square, and 4 is the constant z component squared. Value 0
    // gives sqrt(0 + 10000 + 4), about 100.02, and the maximum lies at i = 23.
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(norm.values[i], std::sqrt(float(i * i + (i + 100) * (i + 100) + 4)));
    EXPECT_FLOAT_EQ(norm.max, std::sqrt(float(23 * 23 + 123 * 123 + 4)));
    const VolumeField& p = *host.slot(4);
    EXPECT_EQ(valuesOf(p), expectedEntries(n, 0, 0.5f));
    EXPECT_EQ(p.getUnit(), "Pa");
    EXPECT_EQ(p.component, 0);
    EXPECT_EQ(p.mainDirection, -1);
    EXPECT_EQ(p.min, 0.0f);
    // Scaled by 0.5, the last value is 23 * 0.5 = 11.5. The display range is kept separately and
    // reaches further, up to 15.
    EXPECT_EQ(p.max, 11.5f);
    EXPECT_EQ(p.displayMin, 0.0f);
    EXPECT_EQ(p.displayMax, 15.0f);
}

TEST_F(TufFieldLoader, DropsHelperFieldsThatWereNotSelected)
{
    // The norm needs all three components, so y and z are created as helpers and deleted once it
    // has been computed. Value 5 is sqrt(5 * 5 + 105 * 105 + 2 * 2), which comes out right only if
    // both were loaded.
    cmd.componentsToLoad = {QStringLiteral("VelocityX"), QStringLiteral("Velocity")};
    LogCapture log;
    ASSERT_TRUE(loadTufFields(cmd, host, makeFile("velocity", "v.vap"), fields));
    EXPECT_EQ(names(fields), (QStringList{"VelocityX", "Velocity"}));
    EXPECT_TRUE(log.contains("deleting field VelocityY\n"));
    EXPECT_TRUE(log.contains("deleting field VelocityZ\n"));
    EXPECT_FALSE(log.contains("deleting field Velocity\n"));
    EXPECT_FLOAT_EQ(fields[1]->values[5], std::sqrt(25.0f + 105 * 105 + 4));

    // The keyword works in lower case too. An empty selection does not mean everything: it
    // succeeds with no fields and replaces the six from the load before.
    cmd.componentsToLoad = {QStringLiteral("all")};
    ASSERT_TRUE(loadTufFields(cmd, host, makeFile("velocity", "v.vap"), fields));
    EXPECT_EQ(fields.size(), 6u);
    cmd.componentsToLoad = {};
    ASSERT_TRUE(loadTufFields(cmd, host, makeFile("velocity", "v.vap"), fields));
    EXPECT_TRUE(fields.empty());
}

TEST_F(TufFieldLoader, MainDirectionFromTheHeaderKeys)
{
    struct Case { QStringList options; int direction; };
    // Unchanged, the file gives 2. Info:FlowDirection takes precedence over that, LoadCase is used
    // once both direction keys are emptied, and FrontToBackY gives axis 1. With nothing set the
    // result is 2 again; it does not follow the values, whose largest mean is y with -111.5.
    for (const Case& c : {Case{{"Info:FlowDirection=0"}, 0},
                          Case{{"FlowDirection=", "GradientDirection=", "LoadCase=x"}, 0},
                          Case{{"GradientDirection=", "FlowDirection=FrontToBackY"}, 1},
                          Case{{"FlowDirection=", "GradientDirection="}, 2}}) {
        cmd.componentsToLoad = {QStringLiteral("VelocityX")};
        ASSERT_TRUE(loadTufFields(cmd, host, makeFile("velocity", "d.vap", c.options), fields));
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0]->mainDirection, c.direction) << c.options.join(" ").toStdString();
    }
}

TEST_F(TufFieldLoader, StaggeredVectorNormIsSampledAtCellCentres)
{
    ASSERT_TRUE(loadTufFields(cmd, host, makeFile("staggered", "s.vap"), fields));
    ASSERT_EQ(names(fields), (QStringList{"VelocityX", "VelocityY", "VelocityZ", "Velocity", "Distance"}));
    EXPECT_EQ(fields[0]->gridType, VolumeField::STAGGERED);
    // A component sits on the cell face along its own axis, offset 0, and at the centre along the
    // other two, offset -0.5.
    EXPECT_EQ(fields[0]->gridOffset, (std::array<float, 3>{0.0f, -0.5f, -0.5f}));
    EXPECT_EQ(fields[2]->gridOffset, (std::array<float, 3>{-0.5f, -0.5f, 0.0f}));
    // The components lie at different places, so each is averaged over the two faces of a cell
    // before the norm is taken: x is (0 + 1) / 2 = 0.5, y is (100 + 104) / 2 = 102 and z is (200 +
    // 212) / 2 = 206.
    EXPECT_EQ(fields[3]->gridType, VolumeField::CENTERED);
    // Entry k at face value i + 100k, i = x + 4y + 12z, so each component is
    // linear along its own axis: the centre of cell (0, 0, 0) sees 0.5, 102, 206.
    EXPECT_FLOAT_EQ(fields[3]->values[0], std::sqrt(0.25f + 102.0f * 102.0f + 206.0f * 206.0f));
}

TEST_F(TufFieldLoader, TensorAndCornerImages)
{
    ASSERT_TRUE(loadTufFields(cmd, host, makeFile("tensor", "s.zur"), fields));
    ASSERT_EQ(fields.size(), 7u);
    for (int k = 0; k < 6; ++k) {
        // Tensor components use kinds 5 to 10, following the 1 to 4 of a vector and its norm.
        EXPECT_EQ(fields[k]->component, k + 5);
        EXPECT_EQ(fields[k]->getUnit(), "Pa");
        EXPECT_EQ(valuesOf(*fields[k]), expectedEntries(24, k));
    }
    ASSERT_TRUE(loadTufFields(cmd, host, makeFile("corner", "t.hht"), fields));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->gridType, VolumeField::CORNER);
    EXPECT_EQ(fields[0]->getName(), "T");
    // A corner image has one more value than cells along each axis: (4 + 1) * (3 + 1) * (2 + 1) =
    // 60.
    EXPECT_EQ(valuesOf(*fields[0]), expectedEntries(60, 0));
}

TEST_F(TufFieldLoader, OrientationGivesThePrincipalAxis)
{
    ASSERT_TRUE(loadTufFields(cmd, host, makeFile("orientation", "o.tof"), fields));
    ASSERT_EQ(fields.size(), 8u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(fields[k]->component, 0);
        EXPECT_EQ(fields[k]->getUnit(), "rad");
    }
    // Fields 3 to 5 are the axis components and 6 is their norm, so k - 2 yields kinds 1 to 4 as
    // for a velocity. The three angles before them stay scalars of kind 0.
    for (int k = 3; k < 7; ++k) {
        EXPECT_EQ(fields[k]->component, k - 2);
        EXPECT_EQ(fields[k]->mainDirection, 1);
    }
    EXPECT_EQ(fields[3]->boundaryCondition, (std::array<int, 3>{2, 2, 2}));
    EXPECT_EQ(fields[6]->boundaryCondition, (std::array<int, 3>{5, 5, 5}));
    for (int i = 0; i < 24; ++i) {
        // Even voxels (0, 0, 0): axis x; odd ones (0, pi/2, pi/2): axis z.
        const bool odd = i % 2;
        EXPECT_NEAR(fields[3]->values[i], odd ? 0.0 : 1.0, 1e-6);
        EXPECT_NEAR(fields[4]->values[i], 0.0, 1e-6);
        EXPECT_NEAR(fields[5]->values[i], odd ? 1.0 : 0.0, 1e-6);
        EXPECT_EQ(fields[6]->values[i], 1.0f);
    }
    // Any axis component alone still gets computed values.
    cmd.componentsToLoad = {QStringLiteral("MainOrientationZ")};
    // Voxel 1 is odd, so its axis is z and this component is 1. The unselected angles, axis
    // components and norm must not show up in the list.
    ASSERT_TRUE(loadTufFields(cmd, host, makeFile("orientation", "o.tof"), fields));
    ASSERT_EQ(names(fields), QStringList{"MainOrientationZ"});
    EXPECT_NEAR(fields[0]->values[1], 1.0, 1e-6);
}

TEST_F(TufFieldLoader, DistanceFieldIsPositiveInTheSolidAndNegativeInThePores)
{
    useStructure();
    host.pore[1] = false;
    ASSERT_TRUE(loadTufFields(cmd, host, makeFile("two_entries", "two.tuf"), fields));
    ASSERT_EQ(fields.size(), 1u);
    const VolumeField& d = *fields[0];
    EXPECT_EQ(d.getName(), "Distance");
    EXPECT_EQ(d.getUnit(), "1");
    EXPECT_EQ(d.gridOffset, (std::array<float, 3>{-0.5f, -0.5f, -0.5f}));
    // The surface lies between voxels 1 and 2, and distances run from voxel centres in units of a
    // voxel, hence the halves: x = 0 is 1.5 voxels deep in the pores, x = 2 half a voxel deep in
    // the solid.
    const float alongX[] = {-1.5f, -0.5f, 0.5f, 1.5f};
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_FLOAT_EQ(d.values[x + 4 * (y + 3 * z)], alongX[x]) << x << y << z;
    EXPECT_EQ(d.min, -1.5f);
    EXPECT_EQ(d.max, 1.5f);
}

TEST_F(TufFieldLoader, AnotherSizeIsAskedAndTheDistanceClampsIntoTheField)
{
    // Six voxels along x against the file's four bring up the size question. Refusing makes the
    // load return false.
    useStructure(6, 3, 2);
    host.pore[1] = false;
    host.answer = false;
    const QString path = makeFile("two_entries", "two.tuf");
    EXPECT_FALSE(loadTufFields(cmd, host, path, fields));
    EXPECT_EQ(host.questions, QStringList{"Wrong Size: File has not the same size as the structure. Continue?"});
    host.answer = true;
    ASSERT_TRUE(loadTufFields(cmd, host, path, fields));
    ASSERT_EQ(fields.size(), 1u);
    // The field keeps the file's width of 4. Solid starts at the face x = 2, so the centre of
    // voxel 5 is 5.5 - 2 = 3.5 away from it, and that value replaces the 1.5 and 2.5 written for
    // voxels 3 and 4.
    EXPECT_EQ(fields[0]->nx, 4);
    // Structure voxels x = 3..5 all land in the last column x = 3: x = 5 is last.
    EXPECT_FLOAT_EQ(fields[0]->values[3], 3.5f);
    EXPECT_FLOAT_EQ(fields[0]->values[0], -1.5f);
}

TEST_F(TufFieldLoader, BrokenFilesGiveTheirMessage)
{
    // The inner handler checks the message and rethrows, so that EXPECT_THROW can still check the
    // exception's type.
    EXPECT_THROW(
        {
            try {
                loadTufFields(cmd, host, makeFile("mixed_grids", "m.vap"), fields);
            } catch (const VolumeFieldLoadError& e) {
                EXPECT_STREQ(e.what(), "grid types in .tuf image are different - this is not supported at the moment!");
                throw;
            }
        },
        VolumeFieldLoadError);
    EXPECT_TRUE(fields.empty());

    struct Case { const char* kind; QStringList options; };
    // The cases mix a truncated file, extents that do not fit the data and header lists that do
    // not fit the image: image 1 has three entries, so two types are too few. 400 * 400 * 400
    // would be 64 million voxels.
    for (const Case& c : {Case{"velocity", {"truncate=100"}}, Case{"velocity", {"Nx=70000"}},
                          Case{"velocity", {"Image1:Units=m/s"}}, Case{"velocity", {"Image2:Grids="}},
                          Case{"velocity", {"Image1:Types=double,double"}},
                          Case{"velocity", {"Nx=400", "Ny=400", "Nz=400"}}}) {
        // cmd is shared by all cases, so the message of the previous one has to go before the next
        // load.
        cmd.errorText.clear();
        EXPECT_FALSE(loadTufFields(cmd, host, makeFile(c.kind, "broken.vap", c.options), fields))
            << c.options.join(" ").toStdString();
        EXPECT_FALSE(cmd.errorText.isEmpty()) << c.options.join(" ").toStdString();
        EXPECT_TRUE(fields.empty());
    }
    // Counts far beyond the file are refused before any structure is made.
    FakeHost fresh;
    cmd.errorText.clear();
    EXPECT_FALSE(loadTufFields(cmd, fresh, makeFile("velocity", "huge.vap", {"Nx=60000", "Ny=60000", "Nz=60000"}), fields));
    // A structure of these counts would have 2.16e14 voxels, so the size check has to come before
    // its creation. The counter would also reveal one that was made and dropped again.
    EXPECT_EQ(fresh.structuresCreated, 0);
    EXPECT_NE(cmd.errorText.indexOf("larger than the file"), -1);
    // Not a container at all: the container's own message.
    testing::writeFile(testing::testDir() / "short.vap", "TufVersion VAP1\n");
    cmd.errorText.clear();
    EXPECT_FALSE(loadTufFields(cmd, host, testing::fieldPath("short.vap"), fields));
}

TEST_F(TufFieldLoader, CancelDuringTheSecondImageDiscardsEverything)
{
    ProgressData& progress = ProgressData::instance();
    const QString path = makeFile("velocity", "v.vap");
    LogCapture log;
    // The user cancels once the second image is being looked at.
    log.onText = [&progress](const std::string& text) {
        if (text.find("Image 2 meaning") != std::string::npos)
            progress.requestCancel();
    };
    EXPECT_FALSE(loadGenericTufFieldFile(cmd, host, path));
    EXPECT_TRUE(log.contains("created field VelocityX\n"));
    EXPECT_EQ(cmd.errorText, "Operation cancelled!");
    // VelocityX had already been created, so empty slots show that finished fields are dropped
    // along with the unfinished rest.
    EXPECT_TRUE(host.fieldSlots.empty());
    // ProgressData is a shared instance, so a level left open by the cancelled load would still be
    // there for later tests.
    EXPECT_EQ(progress.levelCount(), 0);
}

TEST_F(TufFieldLoader, VolumeFractionsStartTheirRangeAtTheSmallestNonZero)
{
    ASSERT_TRUE(loadVolumeFractionTufFile(cmd, host, makeFile("velocity", "f.tvf")));
    ASSERT_EQ(host.fieldSlots.size(), 6u);
    // Slot 0 holds 0 to 23, so its smallest non-zero value is 1. Slot 1 does not get the flag
    // although it comes from the same file.
    EXPECT_TRUE(host.slot(0)->lowerBoundFromSmallestNonZero);
    EXPECT_EQ(host.slot(0)->smallestNonZero, 1.0f);
    EXPECT_FALSE(host.slot(1)->lowerBoundFromSmallestNonZero);
}

}  // namespace
}  // namespace tessaro
