/*
 * Checks how loadVolumeFractions fills each process's part of a volume-fraction field. Rank 0
 * writes the same values as a float and as a double file, all processes load both, and each
 * compares the voxels it holds with the formula that produced them. Further tests cover an empty
 * file name, which gives a zero field and a log notice, and files that are missing or have other
 * extents, which raise an Error.
 */
#include "tools/tracker/VolumeFractionField.h"

#include "core/TSTufLib/TufFile.h"
#include "core/settings/SettingsMap.h"
#include "modules/particles/VolumeFractionFile.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/tests/TestCommunicator.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tessaro::tracker {
namespace {

// The three extents differ, so a loader that swaps axes cannot pass the size checks.
constexpr int fieldNx = 11;
constexpr int fieldNy = 4;
constexpr int fieldNz = 3;

// Each axis contributes at its own scale: voxel (3, 2, 1) gives 0.123 plus 1e-9. The small offset
// keeps the origin above zero, so it cannot be mistaken for a field that was never filled.
double fraction(int x, int y, int z)
{
    return 0.001 * x + 0.01 * y + 0.1 * z + 1e-9;
}

// The image as the filtration module describes it, with doubles.
void writeDoubleFractions(const std::string& path)
{
    SettingsMap header;
    header.put("Nx", fieldNx);
    header.put("Ny", fieldNy);
    header.put("Nz", fieldNz);
    header.put("NumberOfImages", 1);
    header.put("NamesOfImages", "Volume Fractions");
    header.put("EntriesOfImages", "1");
    // The keys put between push and pop belong to Image1, not to the top level of the header.
    header.push("Image1");
    header.put("Names", "Fraction");
    header.put("Types", "double");
    header.put("Units", "1");
    header.put("Grids", "center");
    header.pop(1);
    TufFile container(path);
    container.setHeader(header);
    std::FILE* out = container.openTyped(TufFile::writeMode, "TVF1");
    // ASSERT macros return from the enclosing function without a value, so this helper has to be
    // void.
    ASSERT_NE(out, nullptr);
    // x runs fastest and z slowest, the same order in which the float values are collected in the
    // test below.
    for (int z = 0; z < fieldNz; ++z)
        for (int y = 0; y < fieldNy; ++y)
            for (int x = 0; x < fieldNx; ++x) {
                const double v = fraction(x, y, z);
                ASSERT_EQ(std::fwrite(&v, sizeof v, 1, out), 1u);
            }
    ASSERT_TRUE(container.close());
}

TEST(VolumeFractionFieldTest, FloatAndDoubleFilesFillTheOwnSlabAsFloats)
{
    auto comm = makeTestCommunicator();
    // Cut along x, the longer axis across the flow.
    const LocalWorld world(fieldNx, fieldNy, fieldNz, 1e-6, 2, 0.0, comm->rank(), comm->size());
    // Several processes must really hold slabs.
    EXPECT_EQ(world.isCut(), comm->size() > 1);
    // One process writes the files for all. The others need no file of their own, as they get
    // their slices from rank 0 during the load.
    if (comm->rank() == 0) {
        std::vector<float> values;
        for (int z = 0; z < fieldNz; ++z)
            for (int y = 0; y < fieldNy; ++y)
                for (int x = 0; x < fieldNx; ++x)
                    values.push_back(static_cast<float>(fraction(x, y, z)));
        VolumeFractionFile::write("float.tvf", fieldNx, fieldNy, fieldNz, 1e-6, values.data());
        writeDoubleFractions("double.tvf");
    }
    for (const char* name : {"float.tvf", "double.tvf"}) {
        VolumeFractionField field;
        EXPECT_TRUE(loadVolumeFractions(field, name, world, *comm));
        // The cut runs along x alone, so y and z keep their full extents in every process.
        ASSERT_EQ(field.nx(), world.localWorld.getNX());
        ASSERT_EQ(field.ny(), fieldNy);
        ASSERT_EQ(field.nz(), fieldNz);
        for (int z = 0; z < fieldNz; ++z)
            for (int y = 0; y < fieldNy; ++y)
                for (int x = 0; x < fieldNx; ++x) {
                    std::int32_t lx = 0;
                    // False for a global x that this process does not hold; otherwise lx is the
                    // matching index in its slab.
                    if (world.localIndexX(x, lx)) {
                        // Exact equality is right here: the expected value goes through the same
                        // rounding to float as the stored one, whichever type the file had.
                        EXPECT_EQ(field.value(lx, y, z), static_cast<double>(static_cast<float>(fraction(x, y, z))))
                            << name << " " << x << " " << y << " " << z;
                    }
                }
    }
}

TEST(VolumeFractionFieldTest, NoFileNameMeansNoDepositYet)
{
    auto comm = makeTestCommunicator();
    const LocalWorld world(fieldNx, fieldNy, fieldNz, 1e-6, 2, 0.0, comm->rank(), comm->size());
    VolumeFractionField field;
    tessaro::pdesolver::testing::LogCapture log;
    // False tells the caller that no file was read, yet the field must still have its full local
    // size and hold zeros, as checked below.
    EXPECT_FALSE(loadVolumeFractions(field, "", world, *comm));
    // The notice is a line of its own: the next log line starts afresh.
    EXPECT_EQ(log.take(), "[DEBUG] Volume Fraction file name is empty. It is possible that this is the first batch.\n"
                          " all values are set to zero!\n");
    ASSERT_EQ(field.nx(), world.localWorld.getNX());
    EXPECT_EQ(field.value(field.nx() - 1, fieldNy - 1, fieldNz - 1), 0.0);
    // x is the fastest index: with a single process nx is 11, so (1, 2, 1) lies at (1 * 4 + 2) *
    // 11 + 1 = 67.
    EXPECT_EQ(field.index(1, 2, 1), static_cast<std::size_t>((1 * fieldNy + 2) * field.nx() + 1));
}

TEST(VolumeFractionFieldTest, AFileOfOtherExtentsIsRefusedNamingBoth)
{
    auto comm = makeTestCommunicator();
    if (comm->size() > 1) {
        GTEST_SKIP() << "only rank 0 checks, the others would wait for its slices";
    }
    const LocalWorld world(fieldNx, fieldNy, fieldNz, 1e-6, 2, 0.0, 0, 1);
    // One voxel more along x than the world has: 12 * 4 * 3 = 144 values, so the file is complete
    // in itself and just its extents disagree.
    std::vector<float> values(static_cast<std::size_t>((fieldNx + 1) * fieldNy * fieldNz), 0.5f);
    VolumeFractionFile::write("wide.tvf", fieldNx + 1, fieldNy, fieldNz, 1e-6, values.data());
    VolumeFractionField field;
    try {
        loadVolumeFractions(field, "wide.tvf", world, *comm);
        // Reached when the load returns normally; without it a loader that accepts the file would
        // pass the test.
        ADD_FAILURE() << "a wider file was read";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "VolumeFraction Field: found nx=12 ny=4 nz=3 in file 'wide.tvf', but expected nx=11 ny=4 nz=3.");
    }
    EXPECT_THROW(loadVolumeFractions(field, "missing.tvf", world, *comm), Error);
}

}  // namespace
}  // namespace tessaro::tracker
