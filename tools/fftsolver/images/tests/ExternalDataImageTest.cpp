#include "tools/fftsolver/images/ExternalDataImage.h"

#include "tools/fftsolver/output/VtiWriter.h"

#include <gtest/gtest.h>


namespace tessaro::fft {
namespace {

TEST(ExternalDataImageTest, KeepsItsExtentsAndReadsVtiAndZurFiles)
{
    ExternalDataImage force("ExternalForce");
    force.setExtents(3, 4, 2, 5);
    EXPECT_EQ(force.getExtentZ(), 5u);
    EXPECT_EQ(force.getRealExtentZ(), 5u);
    EXPECT_EQ(force.strideY(), 3u * 6u);  // stored rows are padded to 6
    EXPECT_EQ(force.getGlobalNz(), 5u);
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
