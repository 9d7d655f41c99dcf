#include "tools/adaptivesolver/results/BlockField.h"
#include "tools/adaptivesolver/results/FieldFile.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tessaro::Ramix {
namespace {

namespace fs = std::filesystem;

// Image 1 "Velocity" with three fields, image 2 "Pressure" with one.
std::string flowNode(const char* velocityEnabled = "true", const char* pressureEnabled = "1")
{
    return std::string("<direction>2</direction><images>2</images>") + "<image1><name>Velocity</name><fields>3</fields>"
           "<field1>VelocityX</field1><field2>VelocityY</field2><field3>VelocityZ</field3><enabled>" +
           velocityEnabled + "</enabled></image1><image2><name>Pressure</name><fields>1</fields>"
           "<field1>Pressure</field1><enabled>" + pressureEnabled + "</enabled></image2>";
}

TEST(BlockFieldTest, LayoutOffsetsNamesAndWeights)
{
    const FlowFieldLayout layout(SettingsNode("file", flowNode()), 2048, fromString<Box>("(0,0,0)(10,20,30)"));
    EXPECT_EQ(layout.imageOffsets, (std::vector<std::uint64_t>{2048, 74048, 98048}));
    EXPECT_EQ(layout.direction, 2u);
    EXPECT_EQ(layout.velocityImage, (std::array<std::uint64_t, 3>{0, 0, 0}));
    EXPECT_EQ(layout.velocityField, (std::array<std::uint64_t, 3>{0, 1, 2}));
    EXPECT_EQ(layout.pressureImage, 1u);
    EXPECT_EQ(layout.units[0][1], "m/s");
    EXPECT_EQ(layout.gridPositions[0][2], (GridPosition{0, 0, -1, 0}));
    // Points wrap once per axis into the box.
    EXPECT_EQ(layout.fileOffset(1, {-1, 0, 0}), 74048u + 4 * 9);
    EXPECT_EQ(layout.fileOffset(0, {10, 20, 30}), 2048u);
    EXPECT_EQ(layout.fileOffset(0, {1, 1, 1}), 2048u + 12 * (200 + 10 + 1));
    // The x pair depends on bits 0 and 1 only.
    EXPECT_EQ(layout.faceWeightsX[0], (std::array<double, 2>{0.5, 0.5}));
    EXPECT_EQ(layout.faceWeightsX[1], (std::array<double, 2>{1.0, 0.5}));
    EXPECT_EQ(layout.faceWeightsX[2], (std::array<double, 2>{0.5, 0.0}));
    EXPECT_EQ(layout.faceWeightsX[3 | 60], (std::array<double, 2>{1.0, 0.0}));
    EXPECT_EQ(layout.faceWeightsZ[16], (std::array<double, 2>{1.0, 0.5}));
    EXPECT_EQ(layout.cellWeights[37], 1.0);

    // Flags: "true" and "1" enable, "TRUE", "yes" and nothing do not; a
    // disabled image keeps its place.
    for (const char* flag : {"TRUE", "yes", ""}) {
        const FlowFieldLayout off(SettingsNode("file", flowNode(flag)), 2048, fromString<Box>("(0,0,0)(10,20,30)"));
        EXPECT_FALSE(off.enabled[0]) << flag;
        EXPECT_TRUE(off.enabled[1]);
        EXPECT_EQ(off.imageOffsets[1], 2048u + 12 * 6000);
    }
    // Names are compared exactly.
    const PressureFieldLayout lower(SettingsNode("file", "<images>1</images><image1><fields>2</fields>"
                                                        "<field1>velocityx</field1><field2>Pressure</field2></image1>"),
                                    0, fromString<Box>("(0,0,0)(2,2,2)"));
    EXPECT_EQ(lower.fieldNames[0][0], "");
    EXPECT_EQ(lower.units[0][0], "");
    EXPECT_EQ(lower.valueField, 1u);
    EXPECT_EQ(lower.units[0][1], "Pa");
}

TEST(BlockFieldTest, LastFieldOfANameFillsTheSlots)
{
    const ResistivityFieldLayout layout(SettingsNode("file", "<images>2</images><image1><fields>2</fields>"
                                                             "<field1>Resistivity</field1><field2>Pressure</field2>"
                                                             "</image1><image2><fields>3</fields><field2>Resistivity"
                                                             "</field2></image2>"),
                                        0, fromString<Box>("(0,0,0)(2,2,2)"));
    EXPECT_EQ(layout.valueImage, 1u);
    EXPECT_EQ(layout.valueField, 1u);
    EXPECT_EQ(layout.units[0][0], "kg/s/m^3");
    EXPECT_EQ(layout.fieldNames[0][1], "");
    EXPECT_EQ(layout.gridPositions[1][1], (GridPosition{0, 0, 0, 0}));
    EXPECT_EQ(layout.imageOffsets, (std::vector<std::uint64_t>{0, 64, 160}));
}

TEST(BlockFieldTest, SlabBoxesAndTheirLayers)
{
    const PressureFieldLayout layout(SettingsNode("file", "<images>1</images><image1><fields>1</fields>"
                                                          "<field1>Pressure</field1><enabled>true</enabled></image1>"),
                                     0, fromString<Box>("(0,0,0)(16,16,64)"));
    struct Case {
        const char* slab;
        std::array<int, 2> extended, low, middle, high;
    };
    const Case cases[] = {
        {"(0,0,16)(16,16,32)", {16, 33}, {16, 17}, {17, 32}, {32, 33}},
        {"(0,0,0)(16,16,32)", {0, 33}, {0, 0}, {0, 32}, {32, 33}},
        {"(0,0,48)(16,16,64)", {48, 65}, {48, 49}, {49, 64}, {64, 65}},
        {"(0,0,0)(16,16,64)", {0, 64}, {0, 0}, {0, 63}, {63, 64}},
    };
    const auto z = [](const Box& b) { return std::array<int, 2>{b.lower[2], b.upper[2]}; };
    for (const Case& c : cases) {
        BlockField block;
        block.allocate(layout, fromString<Box>(c.slab));
        EXPECT_EQ(z(block.extendedBox), c.extended) << c.slab;
        EXPECT_EQ(z(block.lowLayer), c.low) << c.slab;
        EXPECT_EQ(z(block.middle), c.middle) << c.slab;
        EXPECT_EQ(z(block.highLayer), c.high) << c.slab;
        EXPECT_EQ(block.values[0].size(), static_cast<std::size_t>(256 * (c.extended[1] - c.extended[0])));
    }
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A 2 x 2 x 4 file of one pressure value per cell (value = z layer) behind
// a 16-byte header; a second image stays disabled.
class BlockFieldFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = (tessaro::testing::testDir() / "p.vap").string();
        std::ofstream out(path_, std::ios::binary);
        out << std::string(16, 'h');
        for (int z = 0; z < 4; ++z) {
            for (int i = 0; i < 4; ++i) {
                const float v = static_cast<float>(z + 1);
                out.write(reinterpret_cast<const char*>(&v), 4);
            }
        }
    }

    std::vector<float> fileValues() const
    {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(16);
        std::vector<float> v(16);
        in.read(reinterpret_cast<char*>(v.data()), 64);
        return v;
    }

    std::string path_;
    const PressureFieldLayout layout_{SettingsNode("file", "<images>2</images><image1><fields>1</fields>"
                                                           "<field1>Pressure</field1><enabled>1</enabled></image1>"
                                                           "<image2><fields>1</fields></image2>"),
                                      16, fromString<Box>("(0,0,0)(2,2,4)")};
};

TEST_F(BlockFieldFileTest, ReadsLayersAndWritesThemBack)
{
    BlockField block;
    block.allocate(layout_, fromString<Box>("(0,0,1)(2,2,3)"));
    ::testing::internal::CaptureStdout();
    const bool read = readFieldFile(block, layout_, path_, true);
    EXPECT_EQ(firstLine(::testing::internal::GetCapturedStdout()), "start(reading (0,0,1)(2,2,4) from p.vap)");
    ASSERT_TRUE(read);
    EXPECT_EQ(block.values[0], (std::vector<float>{2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}));
    EXPECT_TRUE(block.values[1].empty());
    // Without the middle only the low and high layers come back.
    ASSERT_TRUE(readFieldFile(block, layout_, path_, false));
    EXPECT_EQ(block.values[0], (std::vector<float>{2, 2, 2, 2, 0, 0, 0, 0, 4, 4, 4, 4}));

    // The top slab's high layer is the file's first layer.
    block.allocate(layout_, fromString<Box>("(0,0,2)(2,2,4)"));
    ASSERT_TRUE(readFieldFileAllLayers(block, layout_, path_));
    EXPECT_EQ(block.values[0], (std::vector<float>{3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1}));
    for (float& v : block.values[0]) {
        v += 10;
    }
    ::testing::internal::CaptureStdout();
    const bool written = writeFieldFile(block, layout_, path_);
    EXPECT_EQ(firstLine(::testing::internal::GetCapturedStdout()), "start(writing (0,0,2)(2,2,5) to   p.vap)");
    ASSERT_TRUE(written);
    EXPECT_EQ(fileValues(), (std::vector<float>{11, 11, 11, 11, 2, 2, 2, 2, 13, 13, 13, 13, 14, 14, 14, 14}));
    EXPECT_EQ(fs::file_size(path_), 16u + 64u);
}

TEST_F(BlockFieldFileTest, MissingFilesAreReportedAndLayersPastTheEndStayZero)
{
    BlockField block;
    block.allocate(layout_, fromString<Box>("(0,0,1)(2,2,3)"));
    EXPECT_FALSE(readFieldFile(block, layout_, path_ + ".absent", true));
    EXPECT_FALSE(writeFieldFile(block, layout_, path_ + ".absent"));
    EXPECT_FALSE(fs::exists(path_ + ".absent"));
    // Without the middle the block is zeroed even when the file is missing,
    // so a slab never carries the last slab's values.
    block.values[0].assign(12, 5.0f);
    EXPECT_FALSE(readFieldFile(block, layout_, path_ + ".absent", false));
    EXPECT_EQ(block.values[0], std::vector<float>(12, 0.0f));
    // A file cut after its second layer: the third and fourth read as zero.
    fs::resize_file(path_, 16 + 32);
    ASSERT_TRUE(readFieldFile(block, layout_, path_, false));
    EXPECT_EQ(block.values[0], (std::vector<float>{2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A whole file in one block: the file's box with no extra layer, both
// images in file order.
TEST_F(BlockFieldFileTest, FieldFileReadsTheWholeFileAtOnce)
{
    const std::string path = (tessaro::testing::testDir() / "whole.vap").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(16, 'h');
        for (int k = 0; k < 8; ++k) {
            const float v = static_cast<float>(k + 1);
            out.write(reinterpret_cast<const char*>(&v), 4);
        }
    }
    FieldFile file(SettingsNode("file", "<name>" + path + "</name><interval>(0,0,0)(1,1,2)</interval>"
                                        "<headerlength>16</headerlength>" + flowNode()));
    ASSERT_TRUE(file.readAll());
    EXPECT_EQ(toString(file.block.box), "(0,0,0)(1,1,2)");
    EXPECT_EQ(toString(file.block.extendedBox), "(0,0,0)(1,1,2)");
    EXPECT_EQ(file.block.values[0], (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(file.block.values[1], (std::vector<float>{7, 8}));
    EXPECT_FALSE(FieldFile(SettingsNode("file", "<name>" + path + ".absent</name><interval>(0,0,0)(1,1,2)</interval>"
                                                "<headerlength>16</headerlength>" + flowNode()))
                     .readAll());
}

}  // namespace
}  // namespace tessaro::Ramix
