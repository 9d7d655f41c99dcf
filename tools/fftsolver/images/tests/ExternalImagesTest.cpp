/*
 * Compares two readers of image data with values known by formula: one serves single values
 * straight from a raw file, the other loads a whole field from a file. Raw files are written so
 * that a value is its factor times its index, which makes an expected number also tell the place
 * it was read from. The second test saves one field in two formats and reads each into a fresh
 * object, which must take its extents from the file.
 */
#include "tools/fftsolver/images/ExternalDataImage.h"
#include "tools/fftsolver/images/FilesystemImage.h"

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/output/VtiWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaro::fft {
namespace {

// Doubles whose value is factor times their index.
void writeIndexFile(const std::string& name, std::uint64_t count, double factor)
{
    std::vector<double> values(count);
    for (std::uint64_t i = 0; i < count; ++i)
        values[i] = factor * double(i);
    tessaro::testing::writeFile(name, std::string(reinterpret_cast<const char*>(values.data()), count * 8));
}

TEST(FilesystemImageTest, ReadsValuesAtTheImageIndexAndSubtractsASecondFile)
{
    // P = 8, C = 6, ny = 2, nz = 4, two x slices: 768 values.
    writeIndexFile("field.raw", 768, 1.0);
    writeIndexFile("other.raw", 768, 0.25);
    // The second index runs fastest, then the first, z, y and x. For (3, 5, 1, 0, 2) that is 5 + 6
    // * (3 + 8 * (2 + 4 * (0 + 2 * 1))) = 503.
    FilesystemImage image("field.raw", 8, 6, 2, 2, 4, 0);
    EXPECT_EQ(image.valueAt(3, 5, 1, 0, 2), 503.0);
    // One past the value just read.
    EXPECT_EQ(image.position(), 504u);
    EXPECT_EQ(image.valueAt(3, 5, 1, 0, 3), 503.0 + 48);
    EXPECT_EQ(image.valueAt(7, 1, 1, 3), 6 * (8 * (3 + 4 * (1 + 2))) + 7.0);
    EXPECT_EQ(image.valueAt(1, 1, 3), 6 * 8 * (3 + 4 * (1 + 2)) + 0.0);
    EXPECT_EQ(image.valueAt(0, 0, 0), 0.0);  // an earlier index is served too

    FilesystemImage copy(image);
    // A copy starts at position 0, however far the image it was made from has read.
    EXPECT_EQ(copy.position(), 0u);
    copy.openSubtrahend("other.raw");
    for (std::uint64_t z = 0; z < 4; ++z)
        EXPECT_EQ(copy.valueAt(2, 3, 1, 1, z), 0.75 * double(image.index(2, 3, 1, 1, z)));
    // A copy takes the second file along: without it this value would be 384, not 288.
    FilesystemImage copyOfCopy(copy);
    EXPECT_EQ(copyOfCopy.valueAt(0, 0, 1, 0, 0), 0.75 * 384);

    // A slab that starts at x = 1 finds x = 1 at the start of its file.
    FilesystemImage slab("field.raw", 8, 6, 1, 2, 4, 1);
    EXPECT_EQ(slab.valueAt(0, 2, 1, 0, 0), 2.0);

    // x = 2 lies just past the two slices: 48 * 4 * 2 * 2 = 768 is the first index without a
    // value.
    EXPECT_FATAL_EXIT(image.valueAt(0, 0, 2, 0, 0), "^The image file field.raw ends before its value 768.\n$");
    EXPECT_FATAL_EXIT(FilesystemImage("missing.raw", 1, 1, 1, 1, 1, 0),
                      "^Could not open the image file missing.raw\n$");
}

TEST(ExternalDataImageTest, KeepsItsExtentsAndReadsVtiAndZurFiles)
{
    ExternalDataImage force("ExternalForce");
    force.setExtents(3, 4, 2, 5);
    EXPECT_EQ(force.getExtentZ(), 5u);
    EXPECT_EQ(force.getRealExtentZ(), 5u);
    EXPECT_EQ(force.strideY(), 3u * 6u);  // stored rows are padded to 6
    EXPECT_EQ(force.getGlobalNz(), 5u);
    // Multiples of one half are exact in float and in double, so the values read back can be
    // compared for equality.
    auto value = [](std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return double(c) - 2.0 * double(x) + 0.5 * double(y) + 8.0 * double(z);
    };
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 5; ++z)
                for (std::uint64_t c = 0; c < 3; ++c)
                    force.at(c, x, y, z) = value(c, x, y, z);

    ::testing::internal::CaptureStdout();
    force.saveTQF("force.tsj", 1e-6);
    {
        VtiWriter writer("force.vti", true, false, 4, 2, 5);
        force.addDataToFile(writer, nullptr, nullptr);
        writer.announceExport();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "###EXPORT### force.tsj\n###EXPORT### force.vti\n");

    for (const bool vti : {false, true}) {
        ExternalDataImage back("NewExternalForce");
        if (vti)
            back.readVti("force.vti");
        else
            back.readTqf("force.tsj");
        // The extents are asserted first, so that a wrong layout ends the test before at() is
        // called with indices outside it.
        ASSERT_EQ(back.getComponents(), 3u) << vti;
        ASSERT_EQ(back.getGlobalNx(), 4u);
        ASSERT_EQ(back.getGlobalNy(), 2u);
        ASSERT_EQ(back.getExtentZ(), 5u);
        for (std::uint64_t x = 0; x < 4; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 5; ++z)
                    for (std::uint64_t c = 0; c < 3; ++c)
                        ASSERT_EQ(back.at(c, x, y, z), value(c, x, y, z)) << vti << x << y << z << c;
    }
}

}  // namespace
}  // namespace tessaro::fft
