/*
 * Checks readVapBox by writing small field files and reading them back into a larger grid.
 * writeField computes each value from the voxel number, so a misplaced voxel shows up as a wrong
 * value. Grid::read opens the file, takes its size from the header and hands over four arrays to
 * be filled. The first test compares voxels inside and outside the box; the second expects
 * exceptions for boxes that do not fit and for data cut short.
 */
#include "tools/pdesolver/output/VapReader.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using tessaro::testing::testDir;

// A 2 x 1 x 2 field file whose voxel i holds velocity (i, 10 i, 100 i) and
// pressure -i, written with the given element types.
std::string writeField(const std::string& stem, bool velocityDouble, bool pressureDouble, int dropBytes = 0)
{
    const std::string name = (testDir() / (stem + ".vap")).string();
    {
        TufFile tuf(name);
        tuf.put("Nx", "2");
        tuf.put("Ny", "1");
        tuf.put("Nz", "2");
        tuf.put("Image1:Types", velocityDouble ? "double,double,double" : "float,float,float");
        tuf.put("Image2:Types", pressureDouble ? "double" : "float");
        std::FILE* file = tuf.openTyped(TufFile::writeMode, "VAP1");
        EXPECT_NE(file, nullptr);
        // EXPECT_NE records a failure but lets the function run on, so a null file has to leave
        // here before fwrite.
        if (!file)
            return name;
        std::vector<unsigned char> bytes;
        auto put = [&bytes](double value, bool asDouble) {
            if (asDouble) {
                const auto* b = reinterpret_cast<const unsigned char*>(&value);
                bytes.insert(bytes.end(), b, b + 8);
            } else {
                const float f = static_cast<float>(value);
                const auto* b = reinterpret_cast<const unsigned char*>(&f);
                bytes.insert(bytes.end(), b, b + 4);
            }
        };
        // The three velocity components of a voxel lie side by side, and the pressures follow as a
        // block of their own. Double velocity with float pressure gives 12 * 8 + 4 * 4 = 112
        // bytes.
        for (int i = 0; i < 4; ++i)
            for (double scale : {1.0, 10.0, 100.0})
                put(scale * i, velocityDouble);
        for (int i = 0; i < 4; ++i)
            put(-i, pressureDouble);
        // The cut is made at the end of the data only, so the header still announces the full
        // grid.
        bytes.resize(bytes.size() - static_cast<std::size_t>(dropBytes));
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        tuf.close();
    }
    return name;
}

struct Grid
{
    // A 3 x 2 x 2 grid; the file goes into x 1..2, y 1, z 0..1.
    std::array<std::uint64_t, 3> dims{3, 2, 2};
    // 3 * 2 * 2 = 12 voxels, preset to 7.0, which no voxel of the file holds.
    std::vector<double> u = std::vector<double>(12, 7.0), v = u, w = u, p = u;
    void read(const std::string& name, const std::array<std::int64_t, 6>& box)
    {
        TufFile tuf(name);
        std::FILE* file = tuf.open(TufFile::readMode);
        ASSERT_NE(file, nullptr);
        const std::array<std::int64_t, 3> sizes = {tuf.getInt64("Nx", -1), tuf.getInt64("Ny", -1),
                                                   tuf.getInt64("Nz", -1)};
        readVapBox(file, tuf, sizes, box, dims, u.data(), v.data(), w.data(), p.data(), name);
    }
};

TEST(VapReaderTest, ReadsEachImageWithItsOwnPrecisionIntoTheBox)
{
    for (const auto& [velocityDouble, pressureDouble] :
         {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
        SCOPED_TRACE(std::to_string(velocityDouble) + std::to_string(pressureDouble));
        Grid grid;
        grid.read(writeField("types", velocityDouble, pressureDouble), {1, 1, 0, 3, 2, 2});
        // File voxel i = fx + 2 fz lands at (1 + fx, 1, fz), index 1 + fx + 3 + 6 fz.
        for (int i = 0; i < 4; ++i) {
            const std::size_t c = static_cast<std::size_t>(1 + i % 2 + 3 + 6 * (i / 2));
            EXPECT_EQ(grid.u[c], i);
            EXPECT_EQ(grid.v[c], 10.0 * i);
            EXPECT_EQ(grid.w[c], 100.0 * i);
            EXPECT_EQ(grid.p[c], -i);
        }
        EXPECT_EQ(grid.u[0], 7.0); // outside the box
        EXPECT_EQ(grid.p[2], 7.0);
    }
}

TEST(VapReaderTest, BoxOfAnotherSizeAndShortDataAreFatal)
{
    setExitOnError(false);
    const std::string good = writeField("good", true, false);
    const std::string shortened = writeField("short", true, false, 1);
    Grid grid;
    // This box spans 3 x 1 x 2 voxels, but the file holds 2 x 1 x 2.
    EXPECT_THROW(grid.read(good, {0, 0, 0, 3, 1, 2}), std::runtime_error);
    EXPECT_THROW(grid.read(good, {2, 1, 0, 4, 2, 2}), std::runtime_error); // past the grid
    // The box fits here, so only the missing byte can cause the exception.
    EXPECT_THROW(grid.read(shortened, {1, 1, 0, 3, 2, 2}), std::runtime_error);
    setExitOnError(true);
    // The expected text is that of the last failure alone, so the shortened file has to be read
    // last.
    EXPECT_EQ(tessaro::testing::readFile("error.txt"),
              "The data part of " + shortened + " is shorter than its header announces!");
}

} // namespace
} // namespace tessaro::pdesolver
