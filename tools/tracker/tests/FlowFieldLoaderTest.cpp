/*
 * Checks FlowFieldLoader with small velocity files generated from four formulas and compared with
 * the same formulas after loading. writeVap makes containers with centred or staggered velocity
 * and optional pressure, writeMoments the plain binary layout, and wholeField the undivided
 * reference that expectSlabOfWhole holds each local slab against. The first test works with one or
 * several processes; the error and debug line tests need a single one. The tests write their files
 * into the working folder and reuse names, so the order of writes and loads matters.
 */
#include "tools/tracker/FlowFieldLoader.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/particles/PressureGrid.h"
#include "modules/particles/VelocityGrid.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/tests/TestCommunicator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::tracker {
namespace {

// 5 x 13 x 4 voxels, flow along z: y is cut on 2 and 3 processes.
constexpr int flowNx = 5;
constexpr int flowNy = 13;
constexpr int flowNz = 4;

// vx alone identifies the voxel: vx(4, 12, 3) is 4 + 1200 + 30000 = 31204. The other formulas
// depend on fewer axes and differ in sign or scale, so exchanged components are noticed. The
// values are exact in float, which lets double and float files share one reference.
double vx(int x, int y, int z) { return x + 100.0 * y + 10000.0 * z; }
double vy(int x, int, int) { return -0.5 * x; }
double vz(int, int y, int z) { return 0.25 * z + y; }
double pressureAt(int x, int y, int z) { return x * y - z; }

// P is separate from T so that a file can hold valid velocities next to pressures of a type the
// loader refuses.
template <typename T, typename P = T>
void writeVap(const std::string& path, const std::string& grid, bool withPressure = true)
{
    std::vector<T> velocity;
    std::vector<P> pressure;
    // x runs fastest, then y, then z, the same nesting the moments writer uses.
    for (int z = 0; z < flowNz; ++z)
        for (int y = 0; y < flowNy; ++y)
            for (int x = 0; x < flowNx; ++x) {
                velocity.push_back(static_cast<T>(vx(x, y, z)));
                velocity.push_back(static_cast<T>(vy(x, y, z)));
                velocity.push_back(static_cast<T>(vz(x, y, z)));
                pressure.push_back(static_cast<P>(pressureAt(x, y, z)));
            }
    TufFile f(path);
    f.setHeaderLength(4096);
    ASSERT_NE(f.openTyped(TufFile::writeMode, "VAP1"), nullptr) << f.getErrorMessage();
    TufStructArray v(3 * sizeof(T));
    v.addField<T>("VelocityX", "m/s");
    v.addField<T>("VelocityY", "m/s");
    v.addField<T>("VelocityZ", "m/s");
    // The staggered layout is what the solvers write: each component on its face.
    const std::vector<std::string> grids =
        grid == "left" ? std::vector<std::string>{"left", "bottom", "front"} : std::vector<std::string>{grid, grid, grid};
    // The count passed to write below is in records of three components: 780 values make 260
    // voxels.
    auto w = f.makeImageWriter("Velocity", {v}, flowNx, flowNy, flowNz, grids, true);
    w->write(velocity.size() / 3, {velocity.data()});
    w->updateFileHeader();
    if (withPressure) {
        TufStructArray p(sizeof(P));
        p.addField<P>("Pressure", "Pa");
        auto wp = f.makeImageWriter("Pressure", {p}, flowNx, flowNy, flowNz, {"center"}, true);
        wp->write(pressure.size(), {pressure.data()});
        wp->updateFileHeader();
    }
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

// Layout: three 16-bit dimensions, then four values per cell of which the last three are the
// velocity. That is 6 + 260 * 16 = 4166 bytes with floats and 6 + 260 * 32 = 8326 with doubles.
template <typename T>
void writeMoments(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    const std::int16_t n[3] = {flowNx, flowNy, flowNz};
    out.write(reinterpret_cast<const char*>(n), sizeof n);
    for (int z = 0; z < flowNz; ++z)
        for (int y = 0; y < flowNy; ++y)
            for (int x = 0; x < flowNx; ++x) {
                // None of the velocity formulas yields -7, so a loader that took the first value
                // of a cell for a component would fail the comparison.
                const T cell[4] = {T(-7), T(vx(x, y, z)), T(vy(x, y, z)), T(vz(x, y, z))};
                out.write(reinterpret_cast<const char*>(cell), sizeof cell);
            }
}

// The whole field as one process would hold it.
VelocityGrid wholeField(bool toNodes)
{
    VelocityGrid f;
    f.resize(flowNx, flowNy, flowNz);
    for (int z = 0; z < flowNz; ++z)
        for (int y = 0; y < flowNy; ++y)
            for (int x = 0; x < flowNx; ++x)
                f.values[static_cast<std::size_t>(f.index(x, y, z))] = {
                    {float(vx(x, y, z)), float(vy(x, y, z)), float(vz(x, y, z))}};
    // Converted on the undivided field, where the neighbours of each voxel are present; the slabs
    // are measured against this result.
    if (toNodes)
        f.toNodeValues();
    return f;
}

// Every local voxel holds the value of the global voxel it stands for. The
// node conversion of a cut slab wraps within the slab, so its first layer
// along the cut (an overlap layer) is left out of the comparison.
void expectSlabOfWhole(const VelocityGrid& local, const LocalWorld& world, const VelocityGrid& whole,
                       bool toNodes, const PressureGrid* pressure = nullptr)
{
    // The sizes are asserted first because the loops below index the arrays by them.
    ASSERT_EQ(local.nx, world.localWorld.getNX());
    ASSERT_EQ(local.ny, world.localWorld.getNY());
    ASSERT_EQ(local.nz, world.localWorld.getNZ());
    // Only a cut slab with converted values skips its first layer; staggered values are compared
    // from layer 0.
    const int firstY = world.isCut() && toNodes ? 1 : 0;
    for (int z = 0; z < local.nz; ++z)
        for (int ly = firstY; ly < local.ny; ++ly)
            for (int x = 0; x < local.nx; ++x) {
                // Local to global layer with periodic wrapping: start 0, overlap 1 and ly 0 give
                // -1, which becomes 12 of 13.
                const int y = world.isCut() ? ((world.bndry[world.rank] - world.overlap + ly) % flowNy + flowNy) % flowNy : ly;
                const auto& got = local.values[static_cast<std::size_t>(local.index(x, ly, z))];
                const auto& want = whole.values[static_cast<std::size_t>(whole.index(x, y, z))];
                for (int c = 0; c < 3; ++c)
                    ASSERT_FLOAT_EQ(got.v[c], want.v[c]) << x << "," << ly << "," << z << " component " << c;
                // Pressure is held against the plain formula for centred files as well, since the
                // node conversion concerns velocities only.
                if (pressure) {
                    ASSERT_FLOAT_EQ(pressure->values[static_cast<std::size_t>(pressure->index(x, ly, z))],
                                    float(pressureAt(x, y, z)));
                }
            }
}

// Each process checks its own slab, so with several processes the cut and the overlap are covered,
// and with one the whole field.
TEST(FlowFieldLoaderTest, SlabsThroughRankZeroSlicesEqualTheWholeField)
{
    auto comm = makeTestCommunicator();
    const LocalWorld world(flowNx, flowNy, flowNz, 1e-6, 2, 0.0, comm->rank(), comm->size());
    if (comm->size() > 1) {
        ASSERT_TRUE(world.isCut());
    }
    // Built once for all cases: the reference depends on the grid but not on whether the file
    // holds float or double.
    const VelocityGrid centred = wholeField(true);
    const VelocityGrid staggered = wholeField(false);
    struct Case
    {
        const char* name;
        bool isDouble;
        const char* grid;
    };
    for (const Case& c : {Case{"double center", true, "center"}, Case{"double left", true, "left"},
                          Case{"float center", false, "center"}, Case{"float left", false, "left"}}) {
        SCOPED_TRACE(c.name);
        const std::string file = "flow.vap";
        // Only rank 0 writes, so that the processes do not overwrite each other's file.
        if (comm->rank() == 0) {
            if (c.isDouble)
                writeVap<double>(file, c.grid);
            else
                writeVap<float>(file, c.grid);
        }
        // Centred velocities are converted to nodes and give mode 1; staggered ones stay on their
        // faces and give mode 2.
        const bool toNodes = std::string(c.grid) == "center";
        const VelocityGrid& whole = toNodes ? centred : staggered;
        VelocityGrid velocity;
        PressureGrid pressure;
        FlowFieldLoader::load(velocity, pressure, file, world, *comm);
        EXPECT_EQ(velocity.mode, toNodes ? 1 : 2);
        expectSlabOfWhole(velocity, world, whole, toNodes, &pressure);

        // A fresh grid, so that values left from the load with pressure cannot make this
        // comparison pass.
        VelocityGrid alone;
        FlowFieldLoader::load(alone, file, world, *comm);  // by the suffix: loadVap
        EXPECT_EQ(alone.mode, toNodes ? 1 : 2);
        expectSlabOfWhole(alone, world, whole, toNodes);
    }
    struct MomentsCase
    {
        const char* name;
        bool isDouble;
        std::uintmax_t tail;
    };
    // Only a length of exactly six header bytes and 32 a cell means doubles:
    // float data with a tail beyond that length are still floats.
    const std::uintmax_t cells = std::uintmax_t(flowNx) * flowNy * flowNz;
    // The tail brings the float file from 4166 to 8328 bytes, two more than the 8326 of a double
    // file. A test for "at least that long" would take it for doubles; only the exact comparison
    // reads it rightly.
    for (const MomentsCase& c : {MomentsCase{"double moments", true, 0}, MomentsCase{"float moments", false, 0},
                                 MomentsCase{"float moments with a tail", false, 16 * cells + 2}}) {
        SCOPED_TRACE(c.name);
        // An upper-case suffix is not "vap": read as a moments file.
        const std::string file = "flow.VAP";
        if (comm->rank() == 0) {
            if (c.isDouble)
                writeMoments<double>(file);
            else
                writeMoments<float>(file);
            // Growing a file this way appends zero bytes; a tail of 0 leaves it as written.
            std::filesystem::resize_file(file, std::filesystem::file_size(file) + c.tail);
        }
        VelocityGrid velocity;
        FlowFieldLoader::load(velocity, file, world, *comm);
        // Moments files carry no grid entry; their velocities are treated as centred, so the
        // reference is the converted one.
        EXPECT_EQ(velocity.mode, 1);
        expectSlabOfWhole(velocity, world, centred, true);
    }
}

// Failures are found by rank 0 alone; the other processes would wait for
// the run's abort, so these run serially.
TEST(FlowFieldLoaderTest, RefusesBadFilesBeforeAnyBroadcast)
{
    auto comm = makeTestCommunicator();
    if (comm->size() != 1)
        GTEST_SKIP() << "rank 0's errors end an MPI run through its abort";
    const LocalWorld world(flowNx, flowNy, flowNz, 1e-6, 2, 0.0, 0, 1);
    // Differs from the files by one voxel along y, 14 instead of 13, to provoke the size errors.
    const LocalWorld other(flowNx, flowNy + 1, flowNz, 1e-6, 2, 0.0, 0, 1);
    VelocityGrid velocity;
    PressureGrid pressure;
    // Returns the text of the Error that call throws, or "no error" if it returns normally. An
    // exception of another type passes through and fails the test.
    auto message = [&](auto&& call) {
        try {
            call();
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };

    // This file is used again further down, where it is cut short; it must not be overwritten in
    // between.
    writeVap<double>("flow.vap", "center");
    EXPECT_EQ(message([&] { FlowFieldLoader::loadVap(velocity, "flow.vap", other, *comm); }),
              "File 'flow.vap' has size 5x13x4, but structure has size 5x14x4");
    // A 32-bit integer velocity image is well formed as a container, so it is the value type that
    // is refused.
    writeVap<std::int32_t>("ints.vap", "center");
    EXPECT_EQ(message([&] { FlowFieldLoader::loadVap(velocity, "ints.vap", world, *comm); }),
              "Velocity in 'ints.vap' is neither float or double.");
    // The grid entry is compared case-sensitively: "Center" is no grid.
    writeVap<double>("upper.vap", "center");
    {
        // The file is written with a valid grid and then changed by one byte in place, which keeps
        // the length and offsets of the header as they were.
        std::fstream f("upper.vap", std::ios::in | std::ios::out | std::ios::binary);
        std::string head(4096, '\0');
        f.read(head.data(), static_cast<std::streamsize>(head.size()));
        // The search starts at "Grids" so that an earlier "center" in the header is not the one
        // changed.
        const std::size_t at = head.find("center", head.find("Grids"));
        ASSERT_NE(at, std::string::npos);
        // A failure flag left by the read would turn the seek and the write into no-ops.
        f.clear();
        // A file stream needs a seek between reading and writing, besides setting the place of the
        // byte.
        f.seekp(static_cast<std::streamoff>(at));
        f.write("C", 1);
    }
    EXPECT_EQ(message([&] { FlowFieldLoader::loadVap(velocity, "upper.vap", world, *comm); }),
              "Grid in 'upper.vap' is neither centered or staggered.");
    // Float velocities with integer pressures: the velocity is accepted, and the message has to
    // name the pressure.
    writeVap<float, std::int32_t>("intpressure.vap", "center");
    EXPECT_EQ(message([&] { FlowFieldLoader::load(velocity, pressure, "intpressure.vap", world, *comm); }),
              "Pressure in 'intpressure.vap' is neither float or double.");
    // Without the pressure image only the load that asks for both fields has something to miss.
    writeVap<float>("alone.vap", "left", false);
    EXPECT_EQ(message([&] { FlowFieldLoader::load(velocity, pressure, "alone.vap", world, *comm); }),
              "Image 'Pressure'not included in file.");
    EXPECT_EQ(message([&] { FlowFieldLoader::loadMom(velocity, "none.mom", world, *comm); }),
              "Cannot open file 'none.mom'");
    writeMoments<float>("flow.mom");
    EXPECT_EQ(message([&] { FlowFieldLoader::loadMom(velocity, "flow.mom", other, *comm); }),
              "Geometry dimensions are inconsistent");

    // Data that end early are an error, not a field of zeros: the header's
    // images are checked against the file's size before any slice is read.
    const auto size = std::filesystem::file_size("flow.vap");
    // The pressure image is written last and takes 8 * 260 = 2080 bytes, so cutting 100 bytes
    // shortens it and leaves the velocity whole.
    std::filesystem::resize_file("flow.vap", size - 100);
    EXPECT_EQ(message([&] { FlowFieldLoader::load(velocity, pressure, "flow.vap", world, *comm); }),
              "File 'flow.vap' holds " + std::to_string(size - 100) + " bytes, too few for its pressure image of " +
                  std::to_string(8 * flowNx * flowNy * flowNz) + " bytes that its header describes.");
    // Takes the last two floats of the last cell away: 4158 bytes remain of 4166, with the
    // dimensions in the header still correct.
    std::filesystem::resize_file("flow.mom", 6 + 16 * flowNx * flowNy * flowNz - 8);
    // Only the start of the message is fixed here, so the text after the file name may vary.
    EXPECT_NE(message([&] { FlowFieldLoader::loadMom(velocity, "flow.mom", world, *comm); })
                  .find("Error while reading file 'flow.mom'"),
              std::string::npos);
}

// The debug channel names each operation and its file, the float files and
// the interpolation type; a moments file sets its type without a line.
TEST(FlowFieldLoaderTest, DebugChannelNamesTheOperationTheValueTypeAndTheGrid)
{
    auto comm = makeTestCommunicator();
    if (comm->size() != 1)
        GTEST_SKIP() << "each process writes its own debug lines";
    const LocalWorld world(flowNx, flowNy, flowNz, 1e-6, 2, 0.0, 0, 1);
    // Keeps the logger's lines in the order they arrive, for comparison as a whole. It has to live
    // until its callback is removed at the end of the test.
    struct Recorder : ILogCall
    {
        void call(const char* text) override { lines.emplace_back(text); }
        std::vector<std::string> lines;
    } recorder;
    // Without the prefix the recorded lines are exactly the texts listed in the cases.
    setNoDebugPrefix(true);
    setLogCallbacksEnabled(true);
    const int id = addLogCallback(&recorder);
    struct Case
    {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> lines;
    };
    // Callbacks are already on while these files are written; lines logged meanwhile are dropped
    // by the clear before each case.
    writeVap<float>("float.vap", "center");
    writeVap<double>("double.vap", "left");
    writeMoments<float>("float.mom");
    // The name has no suffix at all, which also leads to the moments reader.
    writeMoments<double>("double");
    VelocityGrid velocity;
    PressureGrid pressure;
    // Loading both fields reports the grid with another wording than loadVap. Files with doubles
    // produce no line on the value type, so their lists lack one. The comparison is of whole
    // lists, so an additional or reordered line fails too.
    const std::vector<Case> cases{
        {"both, float, centred", [&] { FlowFieldLoader::load(velocity, pressure, "float.vap", world, *comm); },
         {"FlowFieldLoader::load(float.vap) Velocity and Pressure\n", "Vap file with float values detected.\n",
          "Velocity interpolation type set to 1\n"}},
        {"velocity by suffix, double, staggered", [&] { FlowFieldLoader::load(velocity, "double.vap", world, *comm); },
         {"FlowFieldLoader::load(double.vap)\n", "FlowFieldLoader::loadVap(double.vap)\n",
          "Interpolation type set to 2\n"}},
        {"float moments", [&] { FlowFieldLoader::load(velocity, "float.mom", world, *comm); },
         {"FlowFieldLoader::load(float.mom)\n", "FlowFieldLoader::loadMom(float.mom)\n",
          "Moments file with float values detected.\n"}},
        {"double moments without a suffix", [&] { FlowFieldLoader::load(velocity, "double", world, *comm); },
         {"FlowFieldLoader::load(double)\n", "FlowFieldLoader::loadMom(double)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.lines.clear();
        c.run();
        // EXPECT rather than ASSERT, so that the test goes on to restore the logger settings below
        // even after a mismatch.
        EXPECT_EQ(recorder.lines, c.lines);
    }
    // The logger is shared by the whole program: the callback goes before recorder is destroyed,
    // and the switches go back to off for the tests that follow.
    removeLogCallback(id);
    setLogCallbacksEnabled(false);
    setNoDebugPrefix(false);
}

}  // namespace
}  // namespace tessaro::tracker
