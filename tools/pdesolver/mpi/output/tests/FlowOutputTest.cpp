// The distributed flow writer's decisions that differ from the serial one.

#include "tools/pdesolver/mpi/output/FlowOutput.h"

#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tessaro::pdesolver::mpi {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kNx = 5, kNy = 2, kNz = 3;

struct SlabFields
{
    std::uint64_t width = worldSize() > 1 ? 1 : 0;
    OverlapVolumeD p{kNx, kNy, kNz, width, width};
    OverlapVolumeD u{kNx, kNy, kNz, width, width};
    OverlapVolumeD v{kNx, kNy, kNz, width, width};
    OverlapVolumeD w{kNx, kNy, kNz, width, width};
    OverlapVolumeB structure{kNx, kNy, kNz, width * 2, width};

    SlabFields()
    {
        for (std::uint64_t e = 0; e < u.localCount(); ++e)
            u[e] = 1.0;
    }
};

// The value of a results key ("key", blanks, value on a line of its own).
std::string keyValue(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos)
        return {};
    const std::size_t start = text.find_first_not_of(' ', at + 1 + key.size());
    return text.substr(start, text.find('\n', start) - start);
}

pdesolver::FlowOutput::Inputs flowInputs()
{
    pdesolver::FlowOutput::Inputs in;
    in.creatorName = "SFTStokes";
    in.force = {0.01, 0.0, 0.0};
    in.voxelLength = 1e-6;
    in.viscosity = 1e-3;
    in.density = 1000.0;
    in.pressureDifference = 1.0;
    in.forceFile.assign(1, ' ');
    return in;
}

// A named field file that does not fit on the disk is skipped on every
// process alike and the run goes on: an old file of that name keeps its
// content and the results say VolumeFieldNotSaved 2. With exactly the
// needed room the file is written.
TEST(FlowOutputTest, FieldWithoutRoomIsSkippedAndReported)
{
    const std::uint64_t need = 8 * kNx * kNy * kNz * 4 + 1024;
    if (worldRank() == 0)
        tessaro::testing::writeFile("short.vap", "previous");
    {
        SlabFields f;
        FlowOutput out(flowInputs(), f.p, f.u, f.v, f.w, f.structure, {kNx, kNy, kNz}, true);
        EXPECT_NO_THROW(out.writeFlowField("short.vap", false, 0, false, 0.0, false, false, need - 1));
        EXPECT_EQ(out.fileStatus(), 2);
        out.writeResults("short.txt", false, nullptr, nullptr);
    }
    if (worldRank() == 0) {
        EXPECT_EQ(tessaro::testing::readFile("short.vap"), "previous");
        EXPECT_EQ(keyValue(tessaro::testing::readFile("short.txt"), "VolumeFieldNotSaved"), "2");
    }
    SlabFields f;
    FlowOutput out(flowInputs(), f.p, f.u, f.v, f.w, f.structure, {kNx, kNy, kNz}, true);
    out.writeFlowField("fits.vap", false, 0, false, 0.0, false, false, need);
    EXPECT_EQ(out.fileStatus(), 0);
    out.writeResults("fits.txt", false, nullptr, nullptr);
    if (worldRank() == 0) {
        EXPECT_TRUE(fs::exists("fits.vap"));
        EXPECT_EQ(keyValue(tessaro::testing::readFile("fits.txt"), "VolumeFieldNotSaved"), "0");
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
