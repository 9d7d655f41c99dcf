/*
 * Checks that run-length coded structure files decode to the right voxels, as material IDs or
 * reduced to 1 for open and 0 for solid, and that unusable files are refused with an exact
 * message. Passing false as the second constructor argument keeps the IDs; leaving it out gives
 * the reduced form. The first test takes its file from the project's own writer, while the second
 * assembles the bytes with pairs to control each run.
 */
#include "tools/adaptivesolver/results/StructureInput.h"

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::readFile;
using tessaro::testing::writeFile;

std::string element(const std::string& name, const std::string& box, const std::string& materials = "")
{
    return "<name>" + name + "</name><interval>" + box + "</interval><materials>" + materials + "</materials>";
}

// The result is an 8-byte tag, three 4-byte extents and then the runs, each a length byte followed
// by an ID byte.
std::string pairs(std::uint32_t nx, std::uint32_t ny, std::uint32_t nz, const std::string& runs)
{
    std::string bytes = "tst1xxxx";
    for (const std::uint32_t n : {nx, ny, nz}) {
        // Shifting writes the low byte first whatever the host's byte order: 65540 becomes 04 00
        // 01 00.
        for (int k = 0; k < 4; ++k) {
            bytes += static_cast<char>((n >> (8 * k)) & 0xff);
        }
    }
    return bytes + runs;
}

TEST(StructureInputTest, DecodesTheLandedWritersFile)
{
    // Asymmetric extents and values that tell every axis apart.
    VG grid;
    grid.resize(7, 5, 3);
    for (int z = 0; z < 3; ++z) {
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                grid.set(x, y, z, static_cast<unsigned char>((x * 3 + y * 5 + z * 7) % 16));
            }
        }
    }
    grid.gatherStatistics();
    VolumeFileTST writer("asym.tst");
    ASSERT_TRUE(writer.writeStructure(grid, 1e-6));
    VolumeFileTST reader("asym.tst");
    // The reference is what the existing reader returns, not the grid itself, so the test demands
    // agreement between the two decoders.
    const auto landed = reader.readVG();
    ASSERT_TRUE(landed);

    ::testing::internal::CaptureStdout();
    const SettingsNode raw("tst", element("asym.tst", "(0,0,0)(7,5,3)"));
    const StructureInput ids(raw, false);
    // Material 5 is the only pore of the run's fluid.
    const SettingsNode binary(
        "tst", element("asym.tst", "(2,0,1)(9,5,4)",
                       "<Fluid>Water</Fluid><Material00:Fluid>Oil</Material00:Fluid>"
                       "<Material05:Fluid>Water</Material05:Fluid><Material05:MaterialType>Pore</Material05:MaterialType>"));
    const StructureInput open(binary);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("interval (0,0,0)(7,5,3)\n"), std::string::npos);
    for (int z = 0; z < 3; ++z) {
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                ASSERT_EQ(ids.voxel(x, y, z), landed->get(x, y, z)) << x << y << z;
                // The box starts at (2,0,1) but has the file's extents, 7 x 5 x 3, and voxel takes
                // coordinates of the box. File voxel (0,1,0) is therefore asked for as (2,1,1).
                EXPECT_EQ(open.voxel(x + 2, y, z + 1), landed->get(x, y, z) == 5 ? 1 : 0);
            }
        }
    }
    Box row;
    row.lower[0] = 0;
    row.upper[0] = 7;
    row.upper[1] = 1;
    row.upper[2] = 1;
    EXPECT_TRUE(ids.changesAlong(row, 0));
    // Along x the row was set to 0, 3, 6, 9, 12, 15, 2, so it changes. In y it is one voxel thick,
    // and the different values at y = 1 lie outside the box and must not count.
    EXPECT_FALSE(ids.changesAlong(row, 1));
}

TEST(StructureInputTest, RunLengthEdgeCases)
{
    ::testing::internal::CaptureStdout();
    // Runs (3, 0), (0, 9), (5, 1): a zero run writes nothing.
    writeFile("runs.tst", pairs(4, 2, 1, std::string("\x03\x00\x00\x09\x05\x01", 6)));
    const StructureInput ids(SettingsNode("tst", element("runs.tst", "(0,0,0)(4,2,1)")), false);
    EXPECT_EQ(ids.voxels(), (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 1, 1, 1}));
    // The explicit length 4 keeps the final zero byte, which would otherwise end the string. The
    // runs are two voxels of ID 16 and nine of ID 0, of which six fit into the 4 x 2 x 1 box.
    writeFile("ids.tst", pairs(4, 2, 1, std::string("\x02\x10\x09\x00", 4)));
    const StructureInput binarised(SettingsNode("tst", element("ids.tst", "(0,0,0)(4,2,1)")));
    // ID 16 is solid; a run past the end is cut there.
    EXPECT_EQ(binarised.voxels(), (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(binarised.isSolid(2, 0, 0));

    struct Refused {
        const char* file;
        std::string bytes;
        const char* box;
        const char* text;
    };
    // The first row rewrites runs.tst with a valid 4 x 2 x 1 file, so the refusal comes from the
    // box being two layers high. The cut header keeps 14 of its 20 bytes and ends halfway through
    // the second extent.
    const Refused refused[] = {
        {"runs.tst", pairs(4, 2, 1, std::string("\x08\x00", 2)), "(0,0,0)(4,2,2)",
         "Specified domain and file domain do not match"},
        // 65540 is 4 in its low 16 bits.
        {"wide.tst", pairs(65540, 2, 1, std::string("\x08\x00", 2)), "(0,0,0)(4,2,1)",
         "Specified domain and file domain do not match"},
        // Three of eight voxels, and a header cut inside the extents.
        {"short.tst", pairs(4, 2, 1, std::string("\x03\x02", 2)), "(0,0,0)(4,2,1)",
         "The TST file short.tst holds fewer voxels than its domain"},
        {"cut.tst", pairs(4, 2, 1, "").substr(0, 14), "(0,0,0)(4,2,1)", "Specified domain and file domain do not match"},
        {"none.tst", "", "(0,0,0)(4,2,1)", "Could not open TST file"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.file);
        // Empty bytes mean that no file is written, so none.tst is missing rather than empty.
        if (!r.bytes.empty()) {
            writeFile(r.file, r.bytes);
        }
        EXPECT_THROW(StructureInput(SettingsNode("tst", element(r.file, r.box)), false), FatalError);
        // The whole file is compared, so each refusal has to replace the text left by the one
        // before.
        EXPECT_EQ(readFile("error.txt"), r.text);
    }
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace tessaro::Ramix
