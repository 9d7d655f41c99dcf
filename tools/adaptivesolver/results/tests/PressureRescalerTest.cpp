#include "tools/adaptivesolver/results/PressureRescaler.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tessaro::Ramix {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// A 2 x 2 x 3 velocity/pressure file behind a 16-byte header: velocities
// 7 everywhere, pressures by layer along z; 0 marks solid cells.
const std::vector<float> kPressure{4, 6, 0, 8, 3, 3, 3, 3, 1, 2, 0, 3};

class PressureRescalerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vap_ = (testDir() / "flow.vap").string();
        keys_ = (testDir() / "result.txt").string();
        fs::remove(keys_);
        std::ofstream out(vap_, std::ios::binary | std::ios::trunc);
        out << std::string(16, 'h');
        const std::vector<float> velocity(36, 7.0f);
        out.write(reinterpret_cast<const char*>(velocity.data()), 4 * 36);
        out.write(reinterpret_cast<const char*>(kPressure.data()), 4 * 12);
    }

    std::string node(const char* layered, const std::string& file, const char* interval = "(0,0,0)(2,2,3)") const
    {
        return "<dir>2</dir><name>" + keys_ + "</name><layered>" + layered + "</layered><field><name>" + file +
               "</name><interval>" + interval + "</interval><headerlength>16</headerlength><images>2</images>"
               "<image1><fields>3</fields><field1>VelocityX</field1><field2>VelocityY</field2>"
               "<field3>VelocityZ</field3><enabled>1</enabled></image1><image2><fields>1</fields>"
               "<field1>Pressure</field1><enabled>1</enabled></image2></field>";
    }

    std::vector<float> values() const
    {
        std::ifstream in(vap_, std::ios::binary);
        in.seekg(16);
        std::vector<float> v(48);
        in.read(reinterpret_cast<char*>(v.data()), 4 * 48);
        return v;
    }

    std::string vap_;
    std::string keys_;
};

TEST_F(PressureRescalerTest, LayerMeansGoToTheKeyFileAndTheLastLayerBecomesZero)
{
    for (const std::uint64_t threads : {1u, 2u}) {
        SetUp();
        TaskScheduler pool(threads);
        const SettingsNode settings("rescale", node("true", vap_));
        PressureRescaler rescaler(settings, pool);
        rescaler.run();
        // Means of the non-solid cells: 6, 3, 2.
        std::ifstream in(keys_);
        const SettingsNode keys(in);
        EXPECT_EQ(keys.value("FirstLayerPressureValue", ""), "6");
        EXPECT_EQ(keys.value("LastLayerPressureValue", ""), "2");
        EXPECT_EQ(keys.value("LayeredPressureValues", ""), "4,1,0");
        const std::vector<float> v = values();
        EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 36), std::vector<float>(36, 7.0f));
        EXPECT_EQ(std::vector<float>(v.begin() + 36, v.end()),
                  (std::vector<float>{2, 4, 0, 6, 1, 1, 1, 1, -1, 0, 0, 1}))
            << threads << " threads";
    }
}

TEST_F(PressureRescalerTest, WithoutLayersTheKeyFileGivesTheShift)
{
    TaskScheduler pool(2);
    const SettingsNode settings("rescale", node("false", vap_));
    {
        PressureRescaler missing(settings, pool);
        ::testing::internal::CaptureStdout();
        missing.run();
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("\nWarning: Result file does not exists!\n"),
                  std::string::npos);
    }
    writeFile(keys_, "LastLayerPressureValue                  3\n");
    PressureRescaler rescaler(settings, pool);
    rescaler.run();
    const std::vector<float> v = values();
    EXPECT_EQ(std::vector<float>(v.begin() + 36, v.end()), (std::vector<float>{1, 3, 0, 5, 0, 0, 0, 0, -2, -1, 0, 0}));
}

// The shift is the first layer's value for a file that starts past the
// domain's lower end along the flow axis, else the last layer's; a key
// file without that value leaves the pressures as they are.
TEST_F(PressureRescalerTest, WithoutLayersTheIntervalStartChoosesTheKey)
{
    TaskScheduler pool(1);
    const struct {
        const char* interval;
        const char* missing;
        const char* present;
    } cases[] = {{"(0,0,0)(2,2,3)", "LastLayerPressureValue", "FirstLayerPressureValue"},
                 {"(0,0,50)(2,2,53)", "FirstLayerPressureValue", "LastLayerPressureValue"}};
    for (const auto& c : cases) {
        SetUp();
        writeFile(keys_, std::string(c.present) + "                 3\n");
        const SettingsNode settings("rescale", node("false", vap_, c.interval));
        PressureRescaler absent(settings, pool);
        ::testing::internal::CaptureStdout();
        absent.run();
        EXPECT_NE(::testing::internal::GetCapturedStdout().find(std::string("\nWarning: ") + c.missing +
                                                                " key does not exists!\n"),
                  std::string::npos)
            << c.interval;
        const std::vector<float> unchanged = values();
        EXPECT_EQ(std::vector<float>(unchanged.begin() + 36, unchanged.end()), kPressure) << c.interval;

        writeFile(keys_, std::string(c.missing) + "                 3\n");
        PressureRescaler rescaler(settings, pool);
        rescaler.run();
        const std::vector<float> v = values();
        EXPECT_EQ(std::vector<float>(v.begin() + 36, v.end()),
                  (std::vector<float>{1, 3, 0, 5, 0, 0, 0, 0, -2, -1, 0, 0}))
            << c.interval;
    }
}

TEST_F(PressureRescalerTest, AMissingFileOnlyWarns)
{
    TaskScheduler pool(1);
    const SettingsNode settings("rescale", node("true", vap_ + ".absent"));
    PressureRescaler rescaler(settings, pool);
    ::testing::internal::CaptureStdout();
    rescaler.run();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("\nWarning: VAP file does not exists!\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(keys_));
    EXPECT_FALSE(fs::exists(vap_ + ".absent"));
}

}  // namespace
}  // namespace tessaro::Ramix
