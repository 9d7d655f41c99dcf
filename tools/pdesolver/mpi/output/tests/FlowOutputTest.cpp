// The distributed flow writer against the serial writer on the same fields,
// and its decisions that differ from the serial one.

#include "tools/pdesolver/mpi/output/FlowOutput.h"

#include "core/errors/FatalError.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Field planes sent to rank 0 (doubles, tag 4), counted by send mode; the
// calls reach the MPI library through the profiling interface.
namespace {
int g_synchronousPlanes = 0;
int g_standardPlanes = 0;
} // namespace

extern "C" int MPI_Ssend(const void* buffer, int count, MPI_Datatype type, int destination, int tag, MPI_Comm comm)
{
    if (type == MPI_DOUBLE && tag == 4)
        ++g_synchronousPlanes;
    return PMPI_Ssend(buffer, count, type, destination, tag, comm);
}

extern "C" int MPI_Send(const void* buffer, int count, MPI_Datatype type, int destination, int tag, MPI_Comm comm)
{
    if (type == MPI_DOUBLE && tag == 4)
        ++g_standardPlanes;
    return PMPI_Send(buffer, count, type, destination, tag, comm);
}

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
// needed room the file is written. The room is that of the solved fields,
// also when the output grid is only their lower corner.
TEST(FlowOutputTest, FieldWithoutRoomIsSkippedAndReported)
{
    const std::uint64_t need = 8 * kNx * kNy * kNz * 4 + 1024;
    for (const std::array<std::uint64_t, 3>& output :
         {std::array<std::uint64_t, 3>{kNx, kNy, kNz}, std::array<std::uint64_t, 3>{kNx - 1, kNy, kNz}}) {
        SCOPED_TRACE(output[0]);
        if (worldRank() == 0)
            tessaro::testing::writeFile("short.vap", "previous");
        {
            SlabFields f;
            FlowOutput out(flowInputs(), f.p, f.u, f.v, f.w, f.structure, output, true);
            EXPECT_NO_THROW(out.writeFlow("short.vap", false, 0, false, 0.0, false, false, need - 1));
            EXPECT_EQ(out.fileStatus(), 2);
            out.writeResults("short.txt", false, nullptr, nullptr);
        }
        if (worldRank() == 0) {
            EXPECT_EQ(tessaro::testing::readFile("short.vap"), "previous");
            EXPECT_EQ(keyValue(tessaro::testing::readFile("short.txt"), "VolumeFieldNotSaved"), "2");
            fs::remove("fits.vap");
        }
        SlabFields f;
        FlowOutput out(flowInputs(), f.p, f.u, f.v, f.w, f.structure, output, true);
        out.writeFlow("fits.vap", false, 0, false, 0.0, false, false, need);
        EXPECT_EQ(out.fileStatus(), 0);
        out.writeResults("fits.txt", false, nullptr, nullptr);
        if (worldRank() == 0) {
            EXPECT_TRUE(fs::exists("fits.vap"));
            EXPECT_EQ(keyValue(tessaro::testing::readFile("fits.txt"), "VolumeFieldNotSaved"), "0");
        }
    }
}


// The processes send their field planes to rank 0 synchronously, so that
// none runs ahead into rank 0's memory while it writes.
TEST(FlowOutputTest, FieldPlanesReachRankZeroBySynchronousSends)
{
    SlabFields f;
    FlowOutput out(flowInputs(), f.p, f.u, f.v, f.w, f.structure, {kNx, kNy, kNz}, true);
    g_synchronousPlanes = g_standardPlanes = 0;
    out.writeFlow("planes.vap", false, 1, false, 0.0, false, false, 0);
    EXPECT_EQ(g_standardPlanes, 0);
    if (worldRank() != 0 && f.p.ownPlanes() > 0) {
        // At least the velocity and pressure images: four fields of kNz planes.
        EXPECT_GE(g_synchronousPlanes, 4 * static_cast<int>(kNz));
    }
}

// A file that cannot be written ends every process at the check after the
// file is closed, rank 0 reporting the output-access text: 48 x 48 x 96
// voxels of four doubles are 7 MB, and rank 0 may write 1 MB.
TEST(FlowOutputTest, FailedWriteEndsEveryProcessWithTheOutputAccessText)
{
    constexpr std::uint64_t bx = 48, by = 48, bz = 96;
    const std::uint64_t width = worldSize() > 1 ? 1 : 0;
    OverlapVolumeD f[4] = {{bx, by, bz, width, width},
                           {bx, by, bz, width, width},
                           {bx, by, bz, width, width},
                           {bx, by, bz, width, width}};
    for (std::uint64_t e = 0; e < f[1].localCount(); ++e)
        f[1][e] = 1.0;
    OverlapVolumeB structure(bx, by, bz, 2 * width, width);
    FlowOutput out(flowInputs(), f[0], f[1], f[2], f[3], structure, {bx, by, bz}, true);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (worldRank() == 0) {
        rlimit limited = saved;
        limited.rlim_cur = 1 << 20;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    std::string message = "nothing thrown";
    try {
        out.writeFlow("big.vap", false, 0, false, 0.0, false, false, 0);
    } catch (const CollectiveError& error) {
        message = error.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    if (worldRank() == 0) {
        EXPECT_EQ(message, "Proc 0 error: Error occurred attempting to access Stokes output files\n\n");
    } else {
        EXPECT_EQ(message, "");
    }
}

// A results file that cannot be written ends every process alike: rank 0
// reports the map's error text as its process's error, the others pass.
TEST(FlowOutputTest, UnwritableResultsFileEndsEveryProcess)
{
    SlabFields f;
    FlowOutput out(flowInputs(), f.p, f.u, f.v, f.w, f.structure, {kNx, kNy, kNz}, true);
    out.writeFlow("", false, 0, false, 0.0, false, false, 0);
    std::string message = "nothing thrown";
    try {
        out.writeResults("no-such-folder/results.txt", false, nullptr, nullptr);
    } catch (const CollectiveError& error) {
        message = error.what();
    } catch (const std::exception& error) {
        message = std::string("other: ") + error.what();
    }
    if (worldRank() == 0) {
        EXPECT_EQ(message.rfind("Proc 0 error: ", 0), 0u) << message;
        EXPECT_GT(message.size(), std::string("Proc 0 error: \n").size()) << message;
    } else {
        EXPECT_EQ(message, "");
    }
}

// The grid of the comparison: 7 x planes, so that no process count divides
// them and flow along x crosses every slab boundary.
constexpr std::uint64_t gx = 7, gy = 3, gz = 4;

using Material = std::function<int(std::uint64_t, std::uint64_t, std::uint64_t)>;

int obstacles(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return (x == 3 && y == 1) || (x == 0 && y == 0 && z == 2) || (x == 6 && z == 0 && y == 2) ? 1 : 0;
}

// Numerical fields of no symmetry, zero velocity in solid voxels.
double fieldValue(int field, std::uint64_t x, std::uint64_t y, std::uint64_t z, const Material& material)
{
    const double a = static_cast<double>(x), b = static_cast<double>(y), c = static_cast<double>(z);
    if (field == 0)
        return std::sin(0.7 * a + 1.3 * b - 0.4 * c) + 0.01 * a * c;
    if (material(x, y, z) != 0)
        return 0.0;
    if (field == 1)
        return 1.0 + 0.13 * a - 0.07 * b * b + 0.011 * c + 0.3 * std::cos(a * b + c);
    if (field == 2)
        return 0.02 * std::sin(a + 2.0 * b + 3.0 * c);
    return 0.05 + 0.01 * a * b - 0.02 * c;
}

struct WriterCase
{
    const char* name;
    std::function<void(pdesolver::FlowOutput::Inputs&)> setup;
    bool singlePrecision = false;
    int grid = 0;
    bool zeroAtSolid = false;
    bool meanVelocityMode = false;
    bool layered = false;
    bool rawOutput = false;
    // Layer sums across processes add in another order: then values agree
    // within rounding instead of bit for bit.
    bool bitEqual = true;
    Material material = obstacles;
    std::vector<std::string> extensions = {".vap"};
    // Solved beyond the output grid by these planes, all solid, as a
    // mirrored or symmetric domain is.
    std::array<std::uint64_t, 3> solvedBeyond{};
};

// The file with its creation date line dropped.
std::string withoutDate(const std::string& bytes)
{
    const std::size_t at = bytes.find("DateOfCreation");
    if (at == std::string::npos)
        return bytes;
    return bytes.substr(0, at) + bytes.substr(bytes.find('\n', at) + 1);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Results files: the same keys in the same order; values equal, or numbers
// (and number lists) within relative tolerance, the serial value of the key
// scaled first multiplied by scale.
void expectSameResults(const std::string& ours, const std::string& serial, double tolerance,
                       const std::string& scaled = {}, double scale = 1.0)
{
    const std::vector<std::string> a = lines(ours), b = lines(serial);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t ka = a[i].find(' '), kb = b[i].find(' ');
        const double factor = a[i].substr(0, ka) == scaled ? scale : 1.0;
        if (a[i] == b[i] && factor == 1.0)
            continue;
        ASSERT_EQ(a[i].substr(0, ka), b[i].substr(0, kb));
        std::stringstream sa(a[i].substr(ka)), sb(b[i].substr(kb));
        for (std::string va, vb; std::getline(sa, va, ',') && std::getline(sb, vb, ',');)
            EXPECT_NEAR(std::stod(va), factor * std::stod(vb),
                        tolerance * std::max(1e-30, std::fabs(factor * std::stod(vb))))
                << a[i] << " / " << b[i];
    }
}

// The doubles after the header: the last count values of the file.
std::vector<double> trailing(const std::string& bytes, std::size_t count)
{
    std::vector<double> values(count);
    if (bytes.size() >= count * sizeof(double))
        std::memcpy(values.data(), bytes.data() + bytes.size() - count * sizeof(double), count * sizeof(double));
    return values;
}

// Rank 0 runs the serial writer on whole fields; every process runs the
// distributed one on its slabs of the same fields.
void expectSerialFiles(const WriterCase& c)
{
    SCOPED_TRACE(c.name);
    pdesolver::FlowOutput::Inputs in = flowInputs();
    in.forceFile.clear();
    in.stoppingFlag = 1;
    in.iterations = 77;
    in.runtime = 2.5;
    in.memoryUsage = 123456789ULL;
    if (c.setup)
        c.setup(in);
    const double meanVelocity = 0.02;
    const std::string mpiStem = std::string("mpi-") + c.name, serialStem = std::string("serial-") + c.name;
    {
        const std::uint64_t width = worldSize() > 1 ? 1 : 0;
        const std::uint64_t sx = gx + c.solvedBeyond[0], sy = gy + c.solvedBeyond[1], sz = gz + c.solvedBeyond[2];
        const Material solved = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
            return x < gx && y < gy && z < gz ? c.material(x, y, z) : 1;
        };
        OverlapVolumeD f[4] = {{sx, sy, sz, width, width},
                               {sx, sy, sz, width, width},
                               {sx, sy, sz, width, width},
                               {sx, sy, sz, width, width}};
        OverlapVolumeB structure(sx, sy, sz, 2 * width, width);
        bool anySolid = false;
        for (std::uint64_t l = 0; l < f[0].ownPlanes(); ++l)
            for (std::uint64_t y = 0; y < sy; ++y)
                for (std::uint64_t z = 0; z < sz; ++z) {
                    const std::uint64_t x = f[0].firstPlane() + l;
                    for (int k = 0; k < 4; ++k)
                        *f[k].at(f[k].lowerOverlap() + l, y, z) = fieldValue(k, x, y, z, solved);
                    *structure.at(structure.lowerOverlap() + l, y, z) = static_cast<std::uint8_t>(solved(x, y, z));
                    anySolid = anySolid || solved(x, y, z) != 0;
                }
        int solid = anySolid ? 1 : 0;
        MPI_Allreduce(MPI_IN_PLACE, &solid, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
        FlowOutput out(in, f[0], f[1], f[2], f[3], structure, {gx, gy, gz}, solid == 0, c.rawOutput);
        out.writeFlow(mpiStem + ".vap", c.singlePrecision, c.grid, c.zeroAtSolid, meanVelocity, c.meanVelocityMode,
                      c.layered, 0);
        out.writeResults(mpiStem + ".txt", c.layered, nullptr, nullptr);
        EXPECT_EQ(out.fileStatus(), 0);
    }
    if (worldRank() != 0)
        return;

    std::string text = std::to_string(gx) + " " + std::to_string(gy) + " " + std::to_string(gz) + "\n";
    for (std::uint64_t x = 0; x < gx; ++x)
        for (std::uint64_t y = 0; y < gy; ++y)
            for (std::uint64_t z = 0; z < gz; ++z)
                text += std::to_string(c.material(x, y, z)) + " ";
    tessaro::testing::writeFile(serialStem + ".leS", text + "\n");
    s_field s;
    s.read(serialStem + ".leS", 0);
    const std::uint64_t n = gx * gy * gz;
    Vector p(n), u(n), v(n), w(n);
    Vector* whole[4] = {&p, &u, &v, &w};
    for (std::uint64_t z = 0; z < gz; ++z)
        for (std::uint64_t y = 0; y < gy; ++y)
            for (std::uint64_t x = 0; x < gx; ++x)
                for (int k = 0; k < 4; ++k)
                    *whole[k]->at(x + gx * (y + gy * z)) = fieldValue(k, x, y, z, c.material);
    in.p = &p;
    in.u = &u;
    in.v = &v;
    in.w = &w;
    in.structure = &s;
    pdesolver::FlowOutput serial(in);
    serial.writeFlowField(serialStem + ".vap", c.singlePrecision, c.rawOutput ? 0 : c.grid, c.zeroAtSolid,
                          meanVelocity, c.meanVelocityMode, c.layered, 0);
    serial.writeResults(serialStem + ".txt", c.layered, nullptr, nullptr);

    for (const std::string& extension : c.extensions) {
        SCOPED_TRACE(extension);
        const std::string ours = withoutDate(tessaro::testing::readFile(mpiStem + extension));
        const std::string theirs = withoutDate(tessaro::testing::readFile(serialStem + extension));
        ASSERT_GT(theirs.size(), 4 * n);
        if (c.bitEqual) {
            EXPECT_TRUE(ours == theirs);
            continue;
        }
        ASSERT_EQ(ours.size(), theirs.size());
        const std::vector<double> a = trailing(ours, 4 * n), b = trailing(theirs, 4 * n);
        EXPECT_EQ(ours.substr(0, ours.size() - 4 * n * sizeof(double)),
                  theirs.substr(0, theirs.size() - 4 * n * sizeof(double)));
        double largest = 0.0;
        for (double value : b)
            largest = std::max(largest, std::fabs(value));
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-12 * largest) << i;
    }
    // The serial mean squared velocity is per voxel of the grid, ours per
    // voxel off the no-slip walls, like both writers' mean velocities.
    const std::uint64_t meanCount = (gx - (in.noSlip[0] ? 1 : 0)) * (gy - (in.noSlip[1] ? 1 : 0)) *
                                    (gz - (in.noSlip[2] ? 1 : 0));
    const std::string serialResults = tessaro::testing::readFile(serialStem + ".txt");
    expectSameResults(tessaro::testing::readFile(mpiStem + ".txt"), serialResults, c.layered ? 1e-5 : 1e-9,
                      "PhysicalMeanSquaredVelocityMagnitude", double(n) / double(meanCount));
    if (c.layered) {
        EXPECT_NE(keyValue(serialResults, "LayeredPressureValues"), "");
    }
}

// Every averaging, precision, boundary and output mode of the distributed
// writer gives the serial writer's files: the velocity/pressure file (and
// its inlet and outlet companions) byte for byte apart from the creation
// date (corners on a VinPout axis and single precision too, and corners of
// a domain solved beyond the output grid), and the result keys. Raw output writes the stored face values whatever averaging is
// asked.
TEST(FlowOutputTest, FilesEqualTheSerialWritersOnTheSameFields)
{
    const auto alongX = [](pdesolver::FlowOutput::Inputs& in) { in.force = {0.01, 0.0, 0.0}; };
    const WriterCase cases[] = {
        {"faces", alongX},
        {"centres-vinpout", [](pdesolver::FlowOutput::Inputs& in) {
             in.force = {0.01, 0.0, 0.0};
             in.vinPout = {true, false, false};
         }, true, 1},
        {"corners-zero-at-solid", alongX, false, 2, true},
        {"corners-vinpout-single", [](pdesolver::FlowOutput::Inputs& in) {
             in.force = {0.01, 0.0, 0.0};
             in.vinPout = {true, false, false};
         }, true, 2},
        {"layered-inlet-outlet", [](pdesolver::FlowOutput::Inputs& in) {
             in.force = {0.01, 0.0, 0.0};
             in.inletOutlet = true;
             in.inletLength = 2;
             in.outletLength = 1;
         }, false, 0, false, false, true, false, true, obstacles, {".vap", ".ivap", ".ovap"}},
        {"mean-velocity-no-slip", [](pdesolver::FlowOutput::Inputs& in) {
             in.force = {0.01, 0.0, 0.0};
             in.noSlip = {false, true, false};
         }, false, 1, false, true},
        {"raw-output", alongX, false, 2, true, false, false, true},
        {.name = "corners-zero-at-solid-solved-larger", .setup = alongX, .grid = 2, .zeroAtSolid = true,
         .solvedBeyond = {2, 1, 1}},
        {"layered-along-z", [](pdesolver::FlowOutput::Inputs& in) { in.force = {0.0, 0.0, 0.01}; },
         false, 0, false, false, true, false, false},
    };
    for (const WriterCase& c : cases)
        expectSerialFiles(c);
    if (worldRank() == 0) {
        const std::string raw = tessaro::testing::readFile("mpi-raw-output.vap");
        EXPECT_NE(raw.find("left,front,bottom"), std::string::npos);
        EXPECT_EQ(raw.find("corner,corner,corner"), std::string::npos);
    }
    // Raw output does not hide an unknown averaging type.
    SlabFields f;
    FlowOutput raw(flowInputs(), f.p, f.u, f.v, f.w, f.structure, {kNx, kNy, kNz}, true, true);
    EXPECT_THROW(raw.writeFlow("bad.vap", false, 3, false, 0.0, false, false, 0), FatalError);
    EXPECT_FALSE(fs::exists("bad.vap"));
}

// A layer along the flow without pore voxels averages to 0, as serially,
// and says so in a debug line.
TEST(FlowOutputTest, LayerWithoutPoreAveragesToZero)
{
    WriterCase c{"solid-layer", [](pdesolver::FlowOutput::Inputs& in) { in.force = {0.01, 0.0, 0.0}; }};
    c.layered = true;
    c.material = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return x == 4 ? 1 : obstacles(x, y, z); };
    pdesolver::testing::LogCapture log;
    expectSerialFiles(c);
    if (worldRank() != 0)
        return;
    EXPECT_NE(log.take().find("1 of 7 layers along the flow direction hold no pore voxel; their averages are 0\n"),
              std::string::npos);
    const std::string results = tessaro::testing::readFile("mpi-solid-layer.txt");
    std::stringstream layers(keyValue(results, "LayeredVelocityUValues"));
    std::vector<std::string> values;
    for (std::string value; std::getline(layers, value, ',');)
        values.push_back(value);
    ASSERT_EQ(values.size(), gx);
    EXPECT_EQ(values[4], "0");
    EXPECT_NE(values[3], "0");
}

} // namespace
} // namespace tessaro::pdesolver::mpi
