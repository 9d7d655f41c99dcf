/*
 * Checks the SNV2 material container in two ways: by writing entries and reading them back, and by
 * reading files assembled from a header text and raw bytes. For the assembled files, the order and
 * types of the put() calls have to match the columns and row counts in the header. Together the
 * tests fix which entries survive a round trip, how they are ordered and named afterwards, and
 * that a refused file leaves the caller's list and numbers as they were.
 */
#include "modules/acoustics/MaterialFile.h"

#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "core/TSTufLib/TufFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tessaro::Sonivar {
namespace {

using tessaro::testing::testDir;

VliessDataPtr entry(int kind, double thickness, AbsorptionCurve curve = {})
{
    auto e = std::make_shared<VliessData>();
    e->kind = kind;
    e->thickness = thickness;
    e->curve = std::move(curve);
    // This name is not expected back from a file: reading builds names from the thickness, such as
    // "12.5mm".
    e->name = "kept only in memory";
    return e;
}

QString path(const char* name)
{
    return QString::fromStdString((testDir() / name).string());
}

// Appends the bytes of the value as they lie in memory, with no padding between calls. T decides
// the size, so it has to be the exact column type: std::int32_t(500) adds four bytes, 500.0 adds
// eight.
template <class T>
void put(std::vector<unsigned char>& bytes, T value)
{
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// A container of this format written by hand: header text and raw data.
void writeRaw(const QString& file, const std::string& header, const std::vector<unsigned char>& data)
{
    // A failed ASSERT returns from this function only, so the calling test runs on and then reads
    // whatever file is there.
    SettingsMap map;
    ASSERT_TRUE(map.readString(QString::fromStdString(header)));
    TufFile tuf(file);
    tuf.setHeader(map);
    std::FILE* out = tuf.openTyped(TufFile::writeMode, "SNV2");
    ASSERT_NE(out, nullptr);
    // An empty vector may return a null data pointer, which must not be passed to fwrite.
    if (!data.empty()) {
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), out), data.size());
    }
    ASSERT_TRUE(tuf.close());
}

// Header without the array of flow velocities. It announces one thickness row of 8 bytes, two
// curve rows of 4 + 4 + 8 bytes and no resistivity rows, so the matching data is 8 + 2 * 16 = 40
// bytes long.
const std::string threeArrays =
    "Material:Grammage 300\nMaterial:Density 1200\n"
    "NamesOfArrays MeasuredAbsorptionThicknesses,MeasuredAbsorptionCurves,MeasuredFlowResistivities\n"
    "NumberOfArrays 3\nArray1:NumberOfColumns 1\nArray1:NumberOfRows 1\nArray1:Types double\n"
    "Array2:NumberOfColumns 3\nArray2:NumberOfRows 2\nArray2:Types int32,int32,double\n"
    "Array3:NumberOfColumns 2\nArray3:NumberOfRows 0\nArray3:Types double,double\n";

TEST(MaterialFileTest, RoundTripRegroupsRenamesAndPredicts)
{
    const QString file = path("felt.snv");
    // Frequencies come back as whole numbers: 1000.7 is expected as 1000 at the end of this test,
    // while the absorption values return unchanged.
    auto measured = entry(VliessData::Measured, 12.5, {{1000.7, 40.0}, {2000.0, 60.0}});
    auto resistivity = entry(VliessData::FlowResistivity, 20.0);
    resistivity->storedFlowResistivity = 15000.0;
    auto flow = entry(VliessData::FlowVelocity, 8.0);
    flow->pressureDifference = 50.0;
    flow->flowVelocity = 30.0;
    auto emptyFirst = entry(VliessData::Measured, 5.0);
    auto emptyLast = entry(VliessData::Measured, 40.0);
    // The kinds are mixed so that reading has to regroup them. The Compressed and LayerStack
    // entries do not come back at all.
    const VliessDataList entries{emptyFirst, measured, entry(VliessData::Compressed, 3.0), resistivity,
                                 entry(VliessData::LayerStack, 9.0), flow, emptyLast};
    writeMaterialFile(file, entries, 400, 1370);

    TufFile header(file);
    ASSERT_NE(header.openTyped(TufFile::readMode, "SNV2"), nullptr);
    // The thicknesses 5, 12.5 and 40 make three rows, though two of their curves are empty; the
    // two rows of Array2 are the points of the 12.5 curve.
    EXPECT_EQ(std::string(header.get("Array1:NumberOfRows")), "3");
    EXPECT_EQ(std::string(header.get("Array2:NumberOfRows")), "2");
    EXPECT_EQ(std::string(header.get("Array2:Units")), "1,1/s,%");
    EXPECT_EQ(std::string(header.get("Array4:ColumnNames")), "Thickness,DeltaP,FlowVel");
    header.close();

    auto existing = entry(VliessData::FlowResistivity, 1.0);
    VliessDataList read{existing};
    int grammage = 0;
    int density = 0;
    ASSERT_TRUE(readMaterialFile(file, read, grammage, density, {100, 400, 1600}));
    EXPECT_EQ(grammage, 400);
    EXPECT_EQ(density, 1370);
    // Kept in front; then resistivities, flow measurements, measured curves.
    // The empty last curve has no row to bring it back.
    ASSERT_EQ(read.size(), 5u);
    // This compares pointers: the entry that was in the list before must still be the same object,
    // not a copy.
    EXPECT_EQ(read[0], existing);
    EXPECT_EQ(read[1]->kind, VliessData::FlowResistivity);
    EXPECT_EQ(read[1]->name, "20mm (predicted)");
    EXPECT_EQ(read[1]->flowResistivity(), 15000.0);
    EXPECT_EQ(read[2]->kind, VliessData::FlowVelocity);
    EXPECT_EQ(read[2]->pressureDifference, 50.0);
    EXPECT_EQ(read[2]->flowVelocity, 30.0);
    EXPECT_EQ(read[2]->name, "8mm (predicted)");
    for (int i : {1, 2}) {
        ASSERT_EQ(read[std::size_t(i)]->curve.size(), 3u);
        EXPECT_EQ(read[std::size_t(i)]->curve[2][0], 1600.0);
        // The copy supplies the frequencies, and the call below overwrites the absorption values.
        // A thickness of 20 is passed as 200, and a resistivity of 15000 becomes a permeability of
        // 1.84e-5 / 15000, about 1.23e-9. The comparison is exact, so the reader has to predict
        // with the same arithmetic.
        AbsorptionCurve expected = read[std::size_t(i)]->curve;
        layerAbsorptionFromPermeability(read[std::size_t(i)]->thickness * 10.0,
                                        1.84e-5 / read[std::size_t(i)]->flowResistivity(), expected);
        EXPECT_EQ(read[std::size_t(i)]->curve, expected);
    }
    EXPECT_EQ(read[3]->kind, VliessData::Measured);
    EXPECT_EQ(read[3]->thickness, 5.0);
    EXPECT_TRUE(read[3]->curve.empty());
    EXPECT_EQ(read[3]->name, "5mm");
    EXPECT_EQ(read[4]->name, "12.5mm");
    EXPECT_EQ(read[4]->curve, (AbsorptionCurve{{1000.0, 40.0}, {2000.0, 60.0}}));
}

TEST(MaterialFileTest, OlderThreeArrayFileHasNoFlowMeasurements)
{
    const QString file = path("old.snv");
    std::vector<unsigned char> data;
    // The arrays follow each other without separators: first the thickness row, then for each
    // curve row the thickness index, the frequency and the absorption. The factor 0.05 gives 25 at
    // 500 and 50 at 1000.
    put(data, 10.0);
    for (std::int32_t f : {500, 1000}) {
        put(data, std::int32_t(0));
        put(data, f);
        put(data, 0.05 * f);
    }
    writeRaw(file, threeArrays, data);
    VliessDataList read;
    int grammage = 0;
    int density = 0;
    ASSERT_TRUE(readMaterialFile(file, read, grammage, density, {}));
    EXPECT_EQ(grammage, 300);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->curve, (AbsorptionCurve{{500.0, 25.0}, {1000.0, 50.0}}));
}

// Empty arrays are still written, so a reader always finds all four; a
// container of another kind has none of these keys and reads as no entries.
TEST(MaterialFileTest, EmptyArraysAreWrittenAndMissingKeysReadAsZero)
{
    const QString file = path("sigma.snv");
    auto resistivity = entry(VliessData::FlowResistivity, 20.0);
    resistivity->storedFlowResistivity = 9000.0;
    writeMaterialFile(file, {resistivity}, 250, 900);
    TufFile header(file);
    ASSERT_NE(header.openTyped(TufFile::readMode, "SNV2"), nullptr);
    EXPECT_EQ(std::string(header.get("NumberOfArrays")), "4");
    EXPECT_EQ(std::string(header.get("NamesOfArrays")),
              "MeasuredAbsorptionThicknesses,MeasuredAbsorptionCurves,MeasuredFlowResistivities,MeasuredFlowVelocities");
    // The fallback "absent" tells a row count written as 0 from a key that was not written.
    for (const char* key : {"Array1:NumberOfRows", "Array2:NumberOfRows", "Array4:NumberOfRows"})
        EXPECT_EQ(std::string(header.get(key, "absent")), "0") << key;
    EXPECT_EQ(std::string(header.get("Array4:Types", "absent")), "double,double,double");
    header.close();
    VliessDataList read;
    int grammage = 0;
    int density = 0;
    ASSERT_TRUE(readMaterialFile(file, read, grammage, density, {250, 500}));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->kind, VliessData::FlowResistivity);
    EXPECT_EQ(read[0]->curve.size(), 2u);

    const QString other = path("other.tuf");
    SettingsMap map;
    map.put(QStringLiteral("Something:Else"), 3);
    TufFile tuf(other);
    tuf.setHeader(map);
    ASSERT_NE(tuf.openTyped(TufFile::writeMode, "OTHR"), nullptr);
    ASSERT_TRUE(tuf.close());
    // The value -7 shows that a successful read sets both numbers even when their keys are
    // missing: they become 0. The list still holds the one entry from the first file.
    grammage = density = -7;
    ASSERT_TRUE(readMaterialFile(other, read, grammage, density, {250}));
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(grammage, 0);
    EXPECT_EQ(density, 0);
}

TEST(MaterialFileTest, RefusesFilesWhoseDataContradictTheirHeader)
{
    const struct
    {
        const char* what;
        // The last case appends a second Array3:NumberOfRows line and relies on it replacing the 0
        // given earlier in the text.
        std::string header;
        // Goes into both curve rows. The only thickness row has index 0, so 1 and -1 both point
        // outside the array.
        std::int32_t thicknessId;
        // Number of bytes taken off the end of the 40. Cutting 9 removes the last absorption value
        // and one byte of the frequency before it.
        std::size_t cut;
    } cases[] = {
        {"curve row names a thickness row that is not there", threeArrays, 1, 0},
        {"negative curve row index", threeArrays, -1, 0},
        {"data shorter than the counts", threeArrays, 0, 9},
        {"negative row count", threeArrays + "Array3:NumberOfRows -2\n", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path("bad.snv");
        std::vector<unsigned char> data;
        put(data, 10.0);
        for (int r = 0; r < 2; ++r) {
            put(data, c.thicknessId);
            put(data, std::int32_t(500));
            put(data, 20.0);
        }
        data.resize(data.size() - c.cut);
        writeRaw(file, c.header, data);
        auto existing = entry(VliessData::FlowResistivity, 1.0);
        VliessDataList read{existing};
        // The value -7 would reveal a reader that stores header values before it has checked the
        // data.
        int grammage = -7;
        int density = -7;
        EXPECT_FALSE(readMaterialFile(file, read, grammage, density, {100}));
        EXPECT_EQ(read.size(), 1u);
        EXPECT_EQ(grammage, -7);
        EXPECT_EQ(density, -7);
    }
    VliessDataList read;
    int grammage = 0;
    int density = 0;
    // A file that cannot be opened for reading gives false, whereas a failed write throws, as the
    // next test shows.
    EXPECT_FALSE(readMaterialFile(path("missing.snv"), read, grammage, density, {}));
}

TEST(MaterialFileTest, UnwritableFileIsReportedByName)
{
    // The folder is not created, so opening the file for writing fails.
    const QString file = path("no-such-folder/felt.snv");
    try {
        writeMaterialFile(file, {entry(VliessData::Measured, 10.0, {{100.0, 5.0}})}, 1, 1);
        FAIL() << "no error";
    } catch (const FileWriteError& error) {
        EXPECT_TRUE(error.getMessage().contains(file)) << error.getMessage().toStdString();
    }
}

}  // namespace
}  // namespace tessaro::Sonivar
