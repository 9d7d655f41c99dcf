/*
 * Checks the loaders for the older field formats by feeding them small files, generated or written
 * in the test, and comparing names, values, ranges and directions. loadMomentFile hands its five
 * fields back in a list, while the other loaders put theirs into the host, where the tests read
 * them by slot. cmd carries settings in, such as names, scales and raw counts, and carries grid
 * counts and the error text out. Where a test needs an untouched result it makes another FakeHost,
 * since the fixture's host keeps what earlier loads stored.
 */
#include "structure/fields/LegacyFieldLoader.h"

#include "structure/fields/VolumeField.h"
#include "structure/fields/tests/FieldTestSupport.h"

#include "core/TSUtilityLib/Logger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tessaro {
namespace {

using testing::FakeHost;
using testing::makeFile;
using testing::valuesOf;

// i * 0.25 - 1, the values of the legacy fixtures.
std::vector<float> ramp(int n)
{
    // Multiples of 0.25 in this range are exact in float, so whole vectors can be compared for
    // equality. ramp(12) runs from -1 to 11 * 0.25 - 1 = 1.75.
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<float>(i * 0.25 - 1.0);
    return v;
}

class LegacyFieldLoader : public ::testing::Test
{
protected:
    // Skipping here keeps the test body from running, even for the tests that write their own
    // files.
    void SetUp() override { TESSARO_REQUIRE_NUMPY(); }
    FakeHost host;
    VolumeFieldLoadParameters cmd;
};

TEST_F(LegacyFieldLoader, ScalarFieldFile)
{
    loadScalarFieldFile(cmd, host, makeFile("tsc", "a.tsc"));
    const VolumeField* f = host.slot(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getName(), "TSC");
    EXPECT_EQ(f->gridType, VolumeField::CENTERED);
    EXPECT_EQ(valuesOf(*f), ramp(12));
    EXPECT_EQ(f->min, -1.0f);
    EXPECT_EQ(f->max, 1.75f);
    EXPECT_EQ(cmd.nx, 3);
    EXPECT_EQ(cmd.ny, 2);
    EXPECT_EQ(cmd.nz, 2);
    ASSERT_TRUE(host.vg);
    EXPECT_EQ(host.vg->nx(), 3);
    EXPECT_DOUBLE_EQ(host.voxelLength, 1e-6);
    EXPECT_TRUE(cmd.errorText.isEmpty());

    FakeHost other;
    // With another version value neither a field nor a structure may reach the host; an empty
    // second host makes both visible.
    loadScalarFieldFile(cmd, other, makeFile("tsc", "b.tsc", {"version=2"}));
    EXPECT_TRUE(other.fieldSlots.empty());
    EXPECT_FALSE(other.vg);
}

TEST_F(LegacyFieldLoader, OldHeatFileAndItsContainerForm)
{
    cmd.fieldNames[0] = QStringLiteral("Temperature");
    loadHhtFile(cmd, host, makeFile("hht", "a.hht", {"nx=4", "ny=1", "nz=3"}));
    ASSERT_NE(host.slot(0), nullptr);
    EXPECT_EQ(host.slot(0)->getName(), "Temperature");
    EXPECT_EQ(host.slot(0)->getUnit(), "");
    EXPECT_EQ(valuesOf(*host.slot(0)), ramp(12));
    EXPECT_EQ(host.slot(0)->nx, 4);
    EXPECT_EQ(cmd.nz, 3);

    // An .hht file can also be a container, whose fields keep their own names: fieldNames[0] is
    // still "Temperature" here, yet slot 0 becomes "VelocityX".
    FakeHost tuf;
    cmd.componentsToLoad = {QStringLiteral("ALL")};
    loadHhtFile(cmd, tuf, makeFile("velocity", "b.hht"));
    ASSERT_EQ(tuf.fieldSlots.size(), 6u);
    EXPECT_EQ(tuf.slot(0)->getName(), "VelocityX");
}

TEST_F(LegacyFieldLoader, MomentFilesOfDoublesAndFloats)
{
    cmd.velocityScale = 10.0f;
    cmd.pressureScale = 2.0f;
    const char* names[] = {"VelocityX", "VelocityY", "VelocityZ", "Velocity", "Pressure"};
    for (int j = 0; j < 5; ++j) {
        cmd.fieldNames[j] = names[j];
        cmd.units[j] = j < 4 ? "m/s" : "Pa";
        // Kinds 1 to 3 are the velocity components, 4 is their norm and 0 a plain scalar. The
        // loader has to pass them on to VolumeField::component unchanged.
        cmd.componentKinds[j] = j < 4 ? j + 1 : 0;
    }
    for (const char* dtype : {"dtype=<f8", "dtype=<f4"}) {
        testing::LogCapture log;
        VolumeFieldList fields;
        ASSERT_TRUE(loadMomentFile(cmd, host, makeFile("moments", "a.mom", {dtype}), fields));
        ASSERT_EQ(fields.size(), 5u);
        EXPECT_EQ(log.contains("Moments file with float values detected.\n"), std::string(dtype) == "dtype=<f4");
        for (int i = 0; i < 12; ++i) {
            // Before scaling the velocity is (0.1, v, 0.2), with v running from -0.5 to -0.489. At
            // i = 0 the scaled values are 1, -5 and 2 and the norm is 10 * sqrt(0.3), about 5.477.
            // Pressure is 2 * i, up to 22.
            const double v = -0.5 + i * 0.001;
            EXPECT_NEAR(fields[0]->values[i], 1.0, 1e-6);
            EXPECT_NEAR(fields[1]->values[i], 10 * v, 1e-5);
            EXPECT_NEAR(fields[2]->values[i], 2.0, 1e-6);
            EXPECT_NEAR(fields[3]->values[i], 10 * std::sqrt(0.01 + v * v + 0.04), 1e-5);
            EXPECT_NEAR(fields[4]->values[i], 2.0 * i, 1e-6);
        }
        EXPECT_NEAR(fields[4]->max, 22.0, 1e-6);
        EXPECT_NEAR(fields[1]->min, -5.0, 1e-5);
        // Means (0.1, about -0.5, 0.2) scaled: -y has the largest magnitude.
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(fields[j]->mainDirection, 4);
        // The norm belongs to no axis, so it carries -1 instead of a direction.
        EXPECT_EQ(fields[3]->mainDirection, -1);
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(fields[j]->getName(), names[j]);
            EXPECT_EQ(fields[j]->component, cmd.componentKinds[j]);
            EXPECT_EQ(fields[j]->gridOffset, (std::array<float, 3>{-0.5f, -0.5f, -0.5f}));
        }
        EXPECT_EQ(cmd.nx, 3);
    }
    // One byte more than a file of doubles: read as floats.
    testing::LogCapture log;
    VolumeFieldList fields;
    // The width comes from the size: three 16-bit counts and 12 records of four doubles make 6 +
    // 384 = 390 bytes. 391 bytes no longer match, but they are more than the 198 that floats need,
    // so the load succeeds.
    EXPECT_TRUE(loadMomentFile(cmd, host, makeFile("moments", "b.mom", {"pad=1"}), fields));
    EXPECT_TRUE(log.contains("Moments file with float values detected.\n"));
    // fields still holds the five from the load above, so this also shows that a failed load
    // empties the list.
    EXPECT_FALSE(loadMomentFile(cmd, host, testing::fieldPath("missing.mom"), fields));
    EXPECT_TRUE(fields.empty());
}

TEST_F(LegacyFieldLoader, DoubleMomentsAreScaledBeforeRoundingToFloat)
{
    // One record (p, u, v, w) of doubles; rounding u to float before scaling
    // by 0.3 gives 0.28459486 instead of 0.28459483.
    cmd.velocityScale = 0.3f;
    cmd.pressureScale = 0.7f;
    // The file is three 16-bit counts followed directly by the records, with pressure ahead of the
    // velocity. Two separate fwrite calls keep padding out from between them.
    const std::uint16_t counts[3] = {1, 1, 1};
    const double record[4] = {0.123456789012345, 0.9486494471372439, -0.3141592653589793, 0.2718281828459045};
    const QString path = testing::fieldPath("scaled.mom");
    std::FILE* out = std::fopen(path.toLocal8Bit().constData(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(counts, sizeof counts, 1, out);
    std::fwrite(record, sizeof record, 1, out);
    std::fclose(out);
    VolumeFieldList fields;
    ASSERT_TRUE(loadMomentFile(cmd, host, path, fields));
    ASSERT_EQ(fields.size(), 5u);
    // This is 0.3f widened to double, not the double 0.3, and each product is rounded to float
    // once, at the end. The comparisons below are exact, so the loader has to calculate in the
    // same way.
    const double a = cmd.velocityScale;
    const double u = record[1], v = record[2], w = record[3];
    EXPECT_EQ(fields[0]->values[0], static_cast<float>(a * u));
    EXPECT_EQ(fields[1]->values[0], static_cast<float>(a * v));
    EXPECT_EQ(fields[2]->values[0], static_cast<float>(a * w));
    EXPECT_EQ(fields[3]->values[0], static_cast<float>(a * std::sqrt(u * u + v * v + w * w)));
    EXPECT_EQ(fields[4]->values[0], static_cast<float>(double(cmd.pressureScale) * record[0]));
}

TEST_F(LegacyFieldLoader, MomentRecordsGiveScaledFieldsAndTheMainDirection)
{
    // One record of doubles each: the means are the scaled velocity itself.
    struct Case
    {
        // The record is pressure, then x, y and z velocity, while expected follows the field order
        // x, y, z, norm, pressure. In the first row (3, 4, 0) * 10 gives 30, 40, 0 with norm 50,
        // and pressure 1 * 2 = 2.
        double record[4];
        float expected[5];
        // 0 and 1 stand for +x and +y, and 3 is added for a negative mean: -5 in y is the largest
        // magnitude of the third row and gives 1 + 3 = 4.
        int direction;
    } cases[] = {
        {{1, 3, 4, 0}, {30, 40, 0, 50, 2}, 1},
        {{0, 0.5, 0.1, -0.2}, {5, 1, -2, float(10 * std::sqrt(0.3)), 0}, 0},
        {{0, 0.1, -0.5, 0.2}, {1, -5, 2, float(10 * std::sqrt(0.3)), 0}, 4},
        // All means 0: the first index is both largest and smallest, and -x wins.
        {{0, 0, 0, 0}, {0, 0, 0, 0, 0}, 3},
    };
    cmd.velocityScale = 10.0f;
    cmd.pressureScale = 2.0f;
    const std::uint16_t counts[3] = {1, 1, 1};
    for (const Case& c : cases) {
        // The direction differs from case to case, so it is enough to identify the failing one.
        SCOPED_TRACE(c.direction);
        const QString path = testing::fieldPath("record.mom");
        std::FILE* out = std::fopen(path.toLocal8Bit().constData(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(counts, sizeof counts, 1, out);
        std::fwrite(c.record, sizeof c.record, 1, out);
        std::fclose(out);
        VolumeFieldList fields;
        ASSERT_TRUE(loadMomentFile(cmd, host, path, fields));
        ASSERT_EQ(fields.size(), 5u);
        for (int j = 0; j < 5; ++j)
            EXPECT_FLOAT_EQ(fields[j]->values[0], c.expected[j]) << j;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(fields[j]->mainDirection, c.direction);
    }
}

TEST_F(LegacyFieldLoader, VolumeFractionsFoldNegatives)
{
    for (const char* dtype : {"dtype=<f8", "dtype=<f4"}) {
        FakeHost h;
        loadVolumeFractionBinFile(cmd, h, makeFile("volfrac", "a.bin", {dtype}));
        ASSERT_NE(h.slot(0), nullptr) << dtype;
        const VolumeField& f = *h.slot(0);
        EXPECT_EQ(f.getName(), "VolumeFraction");
        // Entries 0, 5 and 11 lie on the line i / 11. Entry 1 leaves it, with 0.25 where 1 / 11
        // would be about 0.09.
        EXPECT_EQ(f.values[0], 0.0f);
        EXPECT_EQ(f.values[1], 0.25f);
        EXPECT_NEAR(f.values[5], 5.0 / 11.0, 1e-6);
        EXPECT_EQ(f.values[11], 1.0f);
        EXPECT_TRUE(h.vg);
    }
}

TEST_F(LegacyFieldLoader, RawWidthFollowsTheFileSize)
{
    cmd.nx = cmd.ny = cmd.nz = 10;
    cmd.headerSize = 100;
    struct Case { QStringList options; bool zeros; };
    // Bytes per voxel are (size - header) / count: 2100, 1100 and 4100 bytes give 2, 1 and 4. With
    // 1000 bytes of padding, 3100 gives 3, which fits none of these widths; the field is still
    // created, but filled with zeros.
    for (const Case& c : {Case{{"dtype=<u2"}, false}, Case{{"dtype=u1"}, false}, Case{{"dtype=<u4"}, false},
                          Case{{"dtype=<u2", "pad=1000"}, true}}) {
        FakeHost h;
        loadRawFile(cmd, h, makeFile("raw", "a.raw", QStringList{"nx=10", "ny=10", "nz=10", "header=100"} + c.options),
                    true);
        ASSERT_NE(h.slot(0), nullptr);
        const VolumeField& f = *h.slot(0);
        EXPECT_EQ(f.getName(), "RAW");
        ASSERT_EQ(f.count, 1000);
        // i * 7 % 250 stays below 250 and fits into one byte, so the three widths can share the
        // expected values. The step of 37 samples 28 of the 1000 voxels; i = 37 gives 259 % 250 =
        // 9.
        for (int i = 0; i < 1000; i += 37)
            EXPECT_EQ(f.values[i], c.zeros ? 0.0f : static_cast<float>(i * 7 % 250)) << c.options.join(" ").toStdString();
        EXPECT_TRUE(h.vg);
    }
    cmd.nx = 3;
    cmd.ny = 2;
    cmd.nz = 2;
    cmd.headerSize = 8;
    // With false as the last argument the values are read as floats and the field is named "VOL".
    // Its display range of -2 to 2 encloses the data, which runs from -1 to 1.75.
    loadRawFile(cmd, host, makeFile("vol", "a.vol", {"header=8"}), false);
    ASSERT_NE(host.slot(0), nullptr);
    EXPECT_EQ(host.slot(0)->getName(), "VOL");
    EXPECT_EQ(valuesOf(*host.slot(0)), ramp(12));
    EXPECT_EQ(host.slot(0)->displayMin, -2.0f);
    EXPECT_EQ(host.slot(0)->displayMax, 2.0f);
}

TEST_F(LegacyFieldLoader, ElementResultsComeFromTheCompanionInputFile)
{
    for (const QStringList& options : {QStringList{}, QStringList{"crlf=1"}}) {
        FakeHost h;
        makeFile("in", "model.in", QStringList{"nx=3", "ny=2", "nz=2"} + options);
        // The test writes model.in but not model.res. The loader derives the input file from the
        // result path, so the two base names have to match.
        loadElementResultFile(cmd, h, testing::fieldPath("model.res"));
        ASSERT_NE(h.slot(0), nullptr);
        const VolumeField& f = *h.slot(0);
        EXPECT_EQ(f.getName(), "Res");
        for (int m = 0; m < 12; ++m)
            EXPECT_EQ(f.values[m], 10.0f * m);
        EXPECT_EQ(f.min, 0.0f);
        EXPECT_EQ(f.max, 110.0f);
        EXPECT_FALSE(h.vg);  // no domain step
    }
}

TEST_F(LegacyFieldLoader, BrokenFilesLoadNothingAndSayWhy)
{
    struct Case { const char* kind; const char* name; QStringList options; };
    const Case cases[] = {
        {"tsc", "t.tsc", {"truncate=4"}},
        {"tsc", "t.tsc", {"truncate=100"}},
        {"tsc", "t.tsc", {"nx=0"}},
        {"tsc", "t.tsc", {"nx=70000", "ny=1", "nz=1"}},
        {"hht", "h.hht", {"truncate=8"}},
        {"hht", "h.hht", {"truncate=200"}},
        {"hht", "h.hht", {"nx=0"}},
        {"volfrac", "v.bin", {"truncate=60"}},
        {"volfrac", "v.bin", {"nx=0"}},
        {"volfrac", "v.bin", {"truncate=100"}},
        {"in", "r.in", {"truncate=40"}},
        {"in", "r.in", {"truncate=200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.options.join(" ").toStdString());
        FakeHost h;
        // Parameters are new for each case, so an error text left by one cannot satisfy the check
        // of the next.
        VolumeFieldLoadParameters p;
        const QString path = makeFile(c.kind, c.name, c.options);
        if (std::string(c.kind) == "tsc")
            loadScalarFieldFile(p, h, path);
        else if (std::string(c.kind) == "hht")
            loadHhtFile(p, h, path);
        else if (std::string(c.kind) == "volfrac")
            loadVolumeFractionBinFile(p, h, path);
        else
            loadElementResultFile(p, h, testing::fieldPath("r.res"));
        EXPECT_TRUE(h.fieldSlots.empty());
        EXPECT_FALSE(p.errorText.isEmpty());
    }
    // Moment files fail outright.
    VolumeFieldList fields;
    EXPECT_FALSE(loadMomentFile(cmd, host, makeFile("moments", "m.mom", {"truncate=300"}), fields));
    EXPECT_FALSE(cmd.errorText.isEmpty());
    EXPECT_FALSE(loadMomentFile(cmd, host, makeFile("moments", "m.mom", {"truncate=386"}), fields));
    EXPECT_TRUE(fields.empty());
    // Raw grids: counts and header size come from the parameters.
    VolumeFieldLoadParameters raw;
    raw.nx = 0;
    loadRawFile(raw, host, makeFile("raw", "r.raw"), true);
    EXPECT_FALSE(raw.errorText.isEmpty());
    // Resetting the parameters also clears errorText, which would otherwise still hold the
    // previous message. 60000 cubed is 2.16e14 voxels and has to be refused before a structure is
    // created, which the check on host.vg confirms.
    raw = {};
    raw.nx = raw.ny = raw.nz = 60000;
    loadRawFile(raw, host, makeFile("raw", "r.raw"), true);
    EXPECT_FALSE(raw.errorText.isEmpty());
    EXPECT_FALSE(host.vg);
    raw = {};
    raw.nx = raw.ny = raw.nz = 2;
    raw.headerSize = 1000;
    loadRawFile(raw, host, makeFile("raw", "r.raw"), true);
    EXPECT_FALSE(raw.errorText.isEmpty());
    EXPECT_TRUE(host.fieldSlots.empty());
}

}  // namespace
}  // namespace tessaro
