/*
 * Checks VolumeFractionFile from three sides: what write puts on disk, how read converts stored
 * doubles, and which files read refuses. The layout is verified through TufFile and raw bytes
 * before read is tried, so a mistake that write and read had in common would still show. Each test
 * works on files of its own, written under relative names.
 */
#include "modules/particles/VolumeFractionFile.h"

#include "core/TSTufLib/TufFile.h"
#include "core/errors/CmdError.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tessaro {
namespace {

TEST(VolumeFractionFileTest, WritesTheHeaderAndReadsTheFractionsBackInVoxelOrder)
{
    // Each value equals its index, so any change in voxel order shows up in the comparisons; 3 x 2
    // x 1 voxels need these six values.
    const std::vector<float> fractions{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    VolumeFractionFile::write("f.tvf", 3, 2, 1, 2.5e-6, fractions.data());

    TufFile container("f.tvf");
    ASSERT_NE(container.openTyped(TufFile::readMode, "TVF1"), nullptr) << container.getErrorMessage();
    EXPECT_EQ(container.getInt64("Nx", -1), 3);
    EXPECT_EQ(container.getInt64("Nz", -1), 1);
    EXPECT_EQ(container.getStringVector("NamesOfImages", {}), std::vector<std::string>{"Volume Fractions"});
    EXPECT_EQ(container.getStringVector("Image1:Names", {}), std::vector<std::string>{"Fraction"});
    EXPECT_EQ(container.getStringVector("Image1:Grids", {}), std::vector<std::string>{"center"});
    // The voxel length is stored as text, so the expected string has the two-digit exponent of
    // printed floating-point numbers.
    EXPECT_EQ(container.getStringVector("VoxelLength", {}), std::vector<std::string>{"2.5e-06"});
    container.close();
    // The data follow the header as six raw floats.
    const std::string bytes = testing::readFile("f.tvf");
    // Without this stop, the unsigned subtraction below would wrap around for a shorter file; 24
    // is six floats of 4 bytes.
    ASSERT_GE(bytes.size(), 24u);
    std::vector<float> raw(6);
    std::memcpy(raw.data(), bytes.data() + bytes.size() - 24, 24);
    EXPECT_EQ(raw, fractions);

    // No fraction is -1, so an element that read leaves untouched is noticed.
    std::vector<float> back(6, -1.0f);
    VolumeFractionFile::read("f.tvf", 3, 2, 1, back.data());
    EXPECT_EQ(back, fractions);
}

// Fractions stored as doubles are read one by one into the float field.
TEST(VolumeFractionFileTest, ReadsDoubleFractionsAsFloats)
{
    // 0.1, 1/3 and 1e-7 have no exact float value, so the comparison below also covers the
    // rounding to float.
    const std::vector<double> stored{0.1, 0.25, 1.0 / 3.0, 0.0, 2.5, 1e-7};
    {
        // The file is built by hand because write takes floats. The header entries are put before
        // openTyped, and the data then go through the stream it returns.
        TufFile container("d.tvf");
        container.put("Nx", 3);
        container.put("Ny", 2);
        container.put("Nz", 1);
        container.put("NumberOfImages", 1);
        container.put("EntriesOfImages", "1");
        container.put("Image1:Types", "double");
        std::FILE* out = container.openTyped(TufFile::writeMode, "TVF1");
        ASSERT_NE(out, nullptr) << container.getErrorMessage();
        ASSERT_EQ(std::fwrite(stored.data(), sizeof(double), stored.size(), out), stored.size());
        ASSERT_TRUE(container.close()) << container.getErrorMessage();
    }
    std::vector<float> back(6, -1.0f);
    VolumeFractionFile::read("d.tvf", 3, 2, 1, back.data());
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(back[i], static_cast<float>(stored[i])) << i;
}

TEST(VolumeFractionFileTest, RefusesFilesOfOtherExtentsTagsOrLength)
{
    const std::vector<float> fractions(8, 0.5f);
    VolumeFractionFile::write("wide.tvf", 4, 2, 1, 1e-6, fractions.data());
    std::vector<float> field(6);
    try {
        VolumeFractionFile::read("wide.tvf", 3, 2, 1, field.data());
        FAIL() << "no error";
    } catch (const FileReadError& e) {
        EXPECT_EQ(e.getMessage(), "Error while reading file 'wide.tvf'.\n"
                               "found nx=4 ny=2 nz=1 in file, but expected nx=3 ny=2 nz=1.");
    }
    // A file that does not exist is reported as FileOpenError, whereas wrong extents give
    // FileReadError.
    EXPECT_THROW(VolumeFractionFile::read("missing.tvf", 3, 2, 1, field.data()), FileOpenError);

    // Cut the last fraction off: the header still promises eight.
    std::string bytes = testing::readFile("wide.tvf");
    bytes.resize(bytes.size() - 4);
    testing::writeFile("cut.tvf", bytes);
    std::vector<float> wide(8);
    try {
        VolumeFractionFile::read("cut.tvf", 4, 2, 1, wide.data());
        FAIL() << "no error";
    } catch (const FileOpenError& e) {
        // The container itself may already refuse a file shorter than its layout.
        EXPECT_TRUE(e.getMessage().startsWith("Could not open file 'cut.tvf'.")) << e.getMessage().toStdString();
    } catch (const FileReadError& e) {
        EXPECT_TRUE(e.getMessage().startsWith("Error while reading file 'cut.tvf'.")) << e.getMessage().toStdString();
    }
}

}  // namespace
}  // namespace tessaro
