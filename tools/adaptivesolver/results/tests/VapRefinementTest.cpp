/*
 * Checks the in-place refinement of a velocity and pressure file, which makes each cell a block of
 * 4 x 4 x 4 copies and rewrites the header to match. writeSource produces a small file,
 * description the settings that go with it, and refine runs the conversion with its output
 * captured. The tests then read back the file or the warning text; the last one works without
 * files and calls copySourceCell on two blocks in memory.
 */
#include "tools/adaptivesolver/results/VapRefinement.h"

#include "tools/adaptivesolver/results/FieldFile.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::readFile;
using tessaro::testing::writeFile;

// Source headers end their lines with CR LF, as the solver writes them; the
// refined header is rewritten with single line feeds.
std::string line(const std::string& key, const std::string& value, const char* end = "\r\n")
{
    // Values start after 40 characters. A key must not be longer than that, because the unsigned
    // subtraction would wrap round and ask for an enormous string.
    return key + std::string(40 - key.size(), ' ') + value + end;
}

std::string refinedLine(const std::string& key, const std::string& value) { return line(key, value, "\n"); }

// A 3 x 2 x 2 file of header length 2048 whose values are all distinct:
// cell c (x fastest) has velocity (c, 100 + c, 200 + c) and pressure
// 300 + c.
void writeSource(const std::string& path)
{
    // There is no line for Image2:Grids, so finding one after the refinement shows that absent
    // keys are added.
    std::string header = line("TufVersion", "VAP1") + line("HeaderLength", "2048") + line("Nx", "3") +
                         line("Ny", "2") + line("Nz", "2") + line("VoxelLength", "1e-06,1e-06,1e-06") +
                         line("Image1:Grids", "left,front,bottom");
    // Zero bytes fill the header up to its stated length, so the data starts at byte 2048. The
    // first of them also marks where the header text ends.
    header.resize(2048, '\0');
    // The three velocity components lie together cell by cell, and all pressures follow as a
    // second image. Cell 5 has its velocity in floats 15 to 17 and its pressure in float 36 + 5 =
    // 41.
    std::vector<float> values;
    for (int c = 0; c < 12; ++c) {
        values.insert(values.end(), {float(c), float(100 + c), float(200 + c)});
    }
    for (int c = 0; c < 12; ++c) {
        values.push_back(float(300 + c));
    }
    std::string data(values.size() * 4, '\0');
    std::memcpy(data.data(), values.data(), data.size());
    writeFile(path, header + data);
}

// Without extra the node gives neither interval nor header length, and both are taken from the
// header of the file.
std::string description(const std::string& path, const std::string& extra = "")
{
    return "<name>" + path + "</name>" + extra +
           "<direction>0</direction><images>2</images>"
           "<image1><name>Velocity</name><fields>3</fields><field1>VelocityX</field1><field2>VelocityY</field2>"
           "<field3>VelocityZ</field3><enabled>true</enabled></image1>"
           "<image2><name>Pressure</name><fields>1</fields><field1>Pressure</field1><enabled>true</enabled></image2>";
}

void refine(const std::string& node)
{
    ::testing::internal::CaptureStdout();
    refineVapFile(SettingsNode("rescale_vap", node));
    ::testing::internal::GetCapturedStdout();
}

// Every cell becomes 64 exact copies of itself; the header keeps its
// length and its other keys in place, gets the four-fold extents and the
// velocity grids at the centre; no temporary stays behind.
TEST(VapRefinementTest, EveryCellBecomesSixtyFourCopiesUnderAFourFoldHeader)
{
    writeSource("flow.vap");
    refine(description("flow.vap"));
    const std::string file = readFile("flow.vap");
    // A cell takes 16 bytes, three velocity floats and one pressure float, and the 12 source cells
    // become 768: 2048 + 12288 = 14336 bytes.
    ASSERT_EQ(file.size(), 2048u + 16u * 12u * 64u);
    EXPECT_FALSE(std::filesystem::exists("flow.vap.tmp"));
    const std::string header = file.substr(0, file.find('\0'));
    const std::string first = refinedLine("TufVersion", "VAP1") + refinedLine("HeaderLength", "2048") +
                              refinedLine("Nx", "12") + refinedLine("Ny", "8");
    EXPECT_EQ(header.substr(0, first.size()), first);
    EXPECT_NE(header.find(refinedLine("Nz", "8") + refinedLine("VoxelLength", "1e-06,1e-06,1e-06") +
                          refinedLine("Image1:Grids", "center,center,center")),
              std::string::npos)
        << header;
    EXPECT_NE(header.find(refinedLine("Image2:Grids", "center")), std::string::npos);
    EXPECT_EQ(header.find('\r'), std::string::npos) << header;
    std::vector<float> values((file.size() - 2048) / 4);
    std::memcpy(values.data(), file.data() + 2048, values.size() * 4);
    for (int z = 0; z < 8; ++z) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 12; ++x) {
                const int target = (z * 8 + y) * 12 + x;
                // Integer division by 4 leads back to the source cell. Target (5,6,7) has index (7
                // * 8 + 6) * 12 + 5 = 749 and comes from source (1,1,1), cell 10, so it must hold
                // velocity (10, 110, 210) and pressure 310.
                const int c = ((z / 4) * 2 + y / 4) * 3 + x / 4;
                for (int j = 0; j < 3; ++j) {
                    ASSERT_EQ(values[static_cast<std::size_t>(3 * target + j)], float(100 * j + c)) << x << y << z;
                }
                // The target has 12 * 8 * 8 = 768 cells, so the pressures begin after 3 * 768
                // floats of velocity.
                ASSERT_EQ(values[static_cast<std::size_t>(3 * 768 + target)], float(300 + c)) << x << y << z;
            }
        }
    }
}

// Files that cannot be refined stay as they are, with a warning naming them.
TEST(VapRefinementTest, FilesThatCannotBeRefinedAreKeptWithAWarning)
{
    struct Case {
        std::string node;
        std::string warning;
    };
    writeSource("flow.vap");
    const std::string before = readFile("flow.vap");
    writeFile("short.vap", before.substr(0, before.size() - 4));
    // The short file lacks just its last pressure value. The interval of the last case has the
    // file's extents, 3 x 2 x 2, so only its position is at fault: four times 8191 is 32764 and
    // still fits a 16-bit signed coordinate, four times 8192 does not.
    const Case cases[] = {
        {description("none.vap"), "Could not open none.vap"},
        {description("short.vap"), "The velocity/pressure file short.vap is shorter than its layout"},
        {description("flow.vap", "<interval>(8190,0,0)(8193,2,2)</interval>"),
         "The velocity/pressure file flow.vap cannot be refined: its interval (8190,0,0)(8193,2,2) reaches beyond 8191"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // Removing the old text first means that a case which writes no warning cannot pass on the
        // one before it.
        std::filesystem::remove("warning.txt");
        refine(c.node);
        EXPECT_EQ(readFile("warning.txt"), c.warning + "\n");
        EXPECT_EQ(readFile("flow.vap"), before);
    }
}

// A source cell away from the origin fills exactly its own 4 x 4 x 4 block
// of the target, each of the four values into its own field.
TEST(VapRefinementTest, ASourceCellFillsItsOwnTargetBlock)
{
    FieldFile source(SettingsNode("rescale_vap", description("absent.vap", "<interval>(5,0,0)(10,4,4)</interval>"
                                                                           "<headerlength>2048</headerlength>")));
    FieldFile target(SettingsNode("rescale_vap", description("absent.vap", "<interval>(20,0,0)(40,16,16)</interval>"
                                                                           "<headerlength>2048</headerlength>")));
    // Nothing is read from disk, so the blocks must be allocated before any value is set. The
    // checks below count on the target starting out as zeros.
    source.block.allocate(*source.layout, source.layout->box);
    target.block.allocate(*target.layout, target.layout->box);
    const std::array<std::int16_t, 3> cell{5, 0, 0};
    source.pressureAt(cell) = 7.0f;
    // Cell (5,0,0) is the lower corner of the source box, so its velocity is the first three
    // floats of the image; any other cell would need an offset.
    std::vector<float>& velocity = source.block.values[0];
    velocity[0] = 1.0f;
    velocity[1] = 2.0f;
    velocity[2] = 3.0f;
    copySourceCell(source, target, cell);
    for (std::int16_t z = 0; z < 16; ++z) {
        for (std::int16_t y = 0; y < 16; ++y) {
            for (std::int16_t x = 20; x < 40; ++x) {
                // Source x = 5 maps to target x = 20 to 23, the first four cells along each axis
                // of the target box.
                const bool inside = x < 24 && y < 4 && z < 4;
                // The index is relative to the box, which starts at x = 20 and is 20 cells wide
                // and 16 deep: (23,3,3) gives (3 * 16 + 3) * 20 + 3 = 1023.
                const auto at = static_cast<std::size_t>(((z * 16) + y) * 20 + (x - 20));
                ASSERT_EQ(target.pressureAt({x, y, z}), inside ? 7.0f : 0.0f) << x << " " << y << " " << z;
                for (std::size_t j = 0; j < 3; ++j) {
                    ASSERT_EQ(target.block.values[0][3 * at + j], inside ? float(j + 1) : 0.0f) << x << " " << y << " " << z;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tessaro::Ramix
