// Restart files of the distributed solver: checkpoints and intermediate files
// that the serial reader understands, continued runs, refused files.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/tests/LogCapture.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/simple/SimpleServices.h"
#include "tools/pdesolver/simple/tests/SimpleRunCases.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

// Reduces a per-process maximum to one value that every process receives, so a check on it passes
// or fails alike on all ranks. MPI_Allreduce is collective: each process must reach this call,
// which is why the callers keep it outside their rank 0 branches.
double globalMax(double local)
{
    double result = 0.0;
    MPI_Allreduce(&local, &result, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return result;
}

// Three different extents, so that a mix-up of axes or strides shows up as wrong values. kNx also
// enters the velocity scale of physicalSetup: sqrt(1 / 0.01 / 1000 / 10) = 0.1. Changing it moves
// the numerical viscosity away from 1.
constexpr int kNx = 10, kNy = 8, kNz = 6;

// Takes global coordinates. The first block runs through the full z height, the second covers z =
// 1 to 3 and so leaves z = 0, 4 and 5 open; this makes the flow depend on z too. Together they
// take 36 + 3 = 39 of the 480 cells.
bool solidVoxel(int i, int j, int k)
{
    return (i >= 3 && i <= 4 && j >= 2 && j <= 4) || (i == 7 && j == 6 && k >= 1 && k <= 3);
}

// The physical set-up: with these values the restart scales give the
// numerical viscosity 1 (U = sqrt(dp / f / rho / nx) = 0.1, nu = mu / U / L /
// rho), the one the runs use.
pdesolver::EFVsimpleSetup physicalSetup(int variant)
{
    pdesolver::EFVsimpleSetup s;
    s.solverName = "SFTNavierStokes";
    s.navierStokes = 1;
    s.variant = variant;
    s.voxelLength = 1e-5;
    s.viscosity = 1e-3;
    s.density = 1000.0;
    s.pressureDifference = 1.0;
    // The force points along x alone and has the size that iterationParams gives as body force.
    // The velocity scale divides the pressure difference by it, so the two places have to change
    // together.
    s.force = {0.01, 0.0, 0.0};
    // 0 stores 8-byte values and 1 stores 4-byte ones, as the size check of the byte comparison
    // test shows. The tight bounds on reloaded fields, down to 1e-14, need the 8-byte form.
    s.outputPrecisionFloat = 0;
    return s;
}

// A grid with the two solid blocks and a solver on it, with fields allocated and ready to run or
// to load a restart. Construction exchanges overlap planes, so all processes must build their
// SlabRun together and in the same order.
struct SlabRun
{
    std::shared_ptr<OverlapVolumeB> grid;
    std::unique_ptr<EFVsimple> solver;

    explicit SlabRun(int variant = 1)
    {
        // With one process the slab is the whole periodic box and needs no overlap. With several,
        // the flag grid carries two planes below and one above its own, one more below than the
        // double fields have.
        const bool several = worldSize() > 1;
        grid = std::make_shared<OverlapVolumeB>(kNx, kNy, kNz, several ? 2 : 0, several ? 1 : 0);
        // Writes just the planes this process owns. firstPlane() + i turns the local plane into
        // the global x that solidVoxel expects; the exchange after the loop then brings the
        // neighbours' flags into the overlap planes.
        for (std::uint64_t i = 0; i < grid->ownPlanes(); ++i)
            for (int j = 0; j < kNy; ++j)
                for (int k = 0; k < kNz; ++k)
                    *grid->at(grid->lowerOverlap() + i, j, k) =
                        solidVoxel(int(grid->firstPlane() + i), j, k) ? 1 : 0;
        grid->exchangeOverlap();
        solver = std::make_unique<EFVsimple>(physicalSetup(variant), grid);
        // Has to equal the viscosity that the restart scales work out from physicalSetup, 1e-3 /
        // 0.1 / 1e-5 / 1000 = 1. Otherwise a continued run would solve another problem than the
        // one that was saved.
        solver->numericalViscosity = 1.0;
        solver->stoppingToleranceType = 1;
        // Makes the iteration limit count, which the tests that cut a run off after 40 or 60
        // iterations depend on.
        solver->useMaxIterations = true;
        solver->allocateFlowFields();
        solver->allocateCoefficientFields();
    }
};

// Shared by the uninterrupted and the continued runs, so that both aim at the same solution. Tests
// change single members of the returned copy, such as maxIterations or loadRestartFile.
pdesolver::SimpleIterationParams iterationParams()
{
    pdesolver::SimpleIterationParams params;
    params.bodyForce = {0.01, 0.0, 0.0};
    params.relaxVelocity = 0.7;
    params.relaxPressure = 0.5;
    params.maxIterations = 20000;
    // Far below the 1e-9 relative difference the tests allow between two converged fields, because
    // runs from different start values agree only as far as each has converged.
    params.tolerance = 1e-12;
    params.numberOfCheckPoints = 1;
    return params;
}

// A value per cell and field that no transposition or plane shift keeps.
double pattern(int f, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    // Each direction has its own weight: a step in x adds 0.01 and a step in y 0.1 to the linear
    // part, while the next field adds 0.001. Field 0 gives 0.011 at (1, 0, 0) and 0.101 at (0, 1,
    // 0). The sine term makes the steps uneven, so a shifted plane is not just a constant offset.
    return 0.001 * double(f + 1) + 0.01 * double(x) + 0.1 * double(y) + double(z) + 0.5 * std::sin(double(x * y + z));
}

// The serial solver's whole fields u, v, w, p, x fastest, with the pattern.
void fillWithPattern(pdesolver::EFVsimple& serial)
{
    const std::uint64_t n = std::uint64_t(kNx) * kNy * kNz;
    // The order u, v, w, p is the field number f handed to pattern(), here and in the tests. Both
    // sides of a comparison must use the same order or they expect each other's values.
    pdesolver::Vector* fields[4] = {&serial.u, &serial.v, &serial.w, &serial.p};
    for (int f = 0; f < 4; ++f) {
        fields[f]->resize(n);
        // The serial index is x + 10 * (y + 8 * z), so cell (3, 2, 1) sits at 3 + 10 * 10 = 103.
        // The slab fields are addressed by plane, y and z instead, which is why comparisons
        // convert cell by cell.
        for (int x = 0; x < kNx; ++x)
            for (int y = 0; y < kNy; ++y)
                for (int z = 0; z < kNz; ++z)
                    *fields[f]->at(std::uint64_t(x) + kNx * (y + std::uint64_t(kNy) * z)) = pattern(f, x, y, z);
    }
}

// Each test in a fresh folder of its own (inside the rank's folder), so that
// a listing shows exactly what the test left.
struct OwnFolder
{
    // Initialised before the constructor body runs, so it holds the folder that was current before
    // the change. The destructor returns there even when a failed ASSERT leaves the test early.
    std::filesystem::path previous = std::filesystem::current_path();
    explicit OwnFolder(const char* name)
    {
        // The name is relative to the folder current at that moment and is created one level deep.
        // A folder that already exists is entered with its contents, so each test needs a name of
        // its own.
        std::filesystem::create_directory(name);
        std::filesystem::current_path(name);
    }
    ~OwnFolder() { std::filesystem::current_path(previous); }
};

std::vector<std::string> folderEntries()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no specified order; sorting lets the tests compare the
    // listing with a fixed vector.
    std::sort(names.begin(), names.end());
    return names;
}

// The file the distributed writer leaves holds every cell where the serial
// reader expects it, and the distributed reader gives every slab back.
TEST(EFVsimpleRestartTest, CheckpointHoldsTheWholeFieldForBothReaders)
{
    OwnFolder folder("checkpoint");
    SlabRun run;
    EFVsimple& a = *run.solver;
    OverlapVolumeD* fields[4] = {a.u.get(), a.v.get(), a.w.get(), a.p.get()};
    for (int f = 0; f < 4; ++f)
        for (std::uint64_t i = 0; i < fields[f]->ownPlanes(); ++i)
            for (std::uint64_t j = 0; j < a.ny; ++j)
                for (std::uint64_t k = 0; k < a.nz; ++k)
                    *fields[f]->at(a.lowerOverlapWidth + i, j, k) = pattern(f, a.slabFirst + i, j, k);
    // Solid cells are zeroed before the overlap exchange, so the copies in the neighbours' overlap
    // planes carry the zeros as well. In the opposite order they could keep pattern values that
    // the owner no longer has.
    a.zeroSolidCells(*run.grid);
    for (OverlapVolumeD* field : fields)
        field->exchangeOverlap();
    // No name: nothing is written, not even the writer's line.
    {
        pdesolver::testing::LogCapture log;
        a.saveRestart(*a.p, *a.u, *a.v, *a.w, "", *run.grid);
        EXPECT_EQ(log.take(), "");
    }
    // The folder is listed on rank 0 alone, where the tests expect the written file, while the
    // saveRestart calls around it are made by all processes.
    if (worldRank() == 0) {
        EXPECT_TRUE(folderEntries().empty());
    }
    a.saveRestart(*a.p, *a.u, *a.v, *a.w, "check.vap", *run.grid);
    if (worldRank() == 0) {
        // Renamed when whole: nothing but the file stays behind.
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"check.vap"});
    }

    // A second, separately built solver, so that the values compared below can only have come
    // through the file and not from the fields that were saved.
    SlabRun back;
    EFVsimple& b = *back.solver;
    b.loadRestart("check.vap", 0, 1.0);
    double worst = 0.0, largest = 0.0;
    const OverlapVolumeD* loaded[4] = {b.u.get(), b.v.get(), b.w.get(), b.p.get()};
    // Runs over localCount(), overlap planes included: loadRestart has to leave the ghost planes
    // filled too, not just the planes a process owns.
    for (int f = 0; f < 4; ++f)
        for (std::uint64_t e = 0; e < fields[f]->localCount(); ++e) {
            largest = std::max(largest, std::fabs((*fields[f])[e]));
            worst = std::max(worst, std::fabs((*loaded[f])[e] - (*fields[f])[e]));
        }
    // Guards the next check. Two all-zero fields would also agree, so the saved data must reach
    // above 1 somewhere; the pattern does so from z = 1 upwards.
    EXPECT_GT(globalMax(largest), 1.0);
    EXPECT_LT(globalMax(worst), 1e-12);

    // The serial reader on rank 0, its whole fields sent to every process
    // to be compared with the slab that was written.
    const std::uint64_t n = std::uint64_t(kNx) * kNy * kNz;
    // Allocated on every process because the broadcast below writes into it everywhere. It holds
    // four whole fields one after another, 4 * 480 = 1920 doubles.
    std::vector<double> serialValues(4 * n, 0.0);
    if (worldRank() == 0) {
        // The setup keeps a plain pointer to this structure, so it has to stay alive as long as
        // the serial solver uses it.
        auto structure = simpletest::makeStructure(kNx, kNy, kNz, solidVoxel);
        pdesolver::EFVsimpleSetup s = physicalSetup(1);
        s.structure = structure.get();
        pdesolver::EFVsimple serial(s);
        const pdesolver::Vector* serialFields[4] = {&serial.u, &serial.v, &serial.w, &serial.p};
        // The serial fields get their full size before readRestart, and the copy below takes n
        // values from each of them.
        for (pdesolver::Vector* f : {&serial.u, &serial.v, &serial.w, &serial.p})
            f->resize(n);
        serial.readRestart("check.vap", 0, 1.0);
        for (int f = 0; f < 4; ++f)
            std::copy_n(serialFields[f]->data(), n, serialValues.data() + f * n);
    }
    // Stands outside the rank 0 branch because a broadcast is collective: the other ranks receive
    // here what rank 0 has read.
    MPI_Bcast(serialValues.data(), static_cast<int>(4 * n), MPI_DOUBLE, 0, MPI_COMM_WORLD);
    double serialWorst = 0.0;
    for (int f = 0; f < 4; ++f)
        for (std::uint64_t i = 0; i < fields[f]->ownPlanes(); ++i)
            for (std::uint64_t j = 0; j < a.ny; ++j)
                for (std::uint64_t k = 0; k < a.nz; ++k) {
                    const std::uint64_t x = a.slabFirst + i;
                    // Field f starts at f * 480 and inside it x runs fastest. Field 2 at cell (3,
                    // 2, 1) is entry 960 + 103 = 1063.
                    const double stored = serialValues[f * n + x + kNx * (j + std::uint64_t(kNy) * k)];
                    serialWorst = std::max(serialWorst, std::fabs(stored - *fields[f]->at(a.lowerOverlapWidth + i, j, k)));
                }
    EXPECT_LT(globalMax(serialWorst), 1e-12);
}

// The file without its creation date line.
std::string withoutDate(const std::string& bytes)
{
    // The creation date differs from one write to the next, so its line would spoil a byte
    // comparison. The cut goes from the key up to and including the next newline; bytes without
    // the key come back unchanged.
    const std::size_t at = bytes.find("DateOfCreation");
    if (at == std::string::npos)
        return bytes;
    return bytes.substr(0, at) + bytes.substr(bytes.find('\n', at) + 1);
}

// The checkpoint written from the slabs is, date aside, the very file the
// serial solver writes from the same whole fields: single and double
// precision, every velocity grid, and a mean-velocity run whose scale comes
// from the field sums.
TEST(EFVsimpleRestartTest, CheckpointIsTheSerialSolversFile)
{
    OwnFolder folder("serial-bytes");
    struct Case
    {
        int precisionFloat;
        int velocityGrid;
        bool meanVelocity;
    };
    // The velocity grids 0, 1 and 2 each appear, single precision goes with grid 1, and the last
    // case is the mean-velocity one. The trace below joins the three values, so the second case
    // reads "110".
    for (const Case& c : {Case{0, 0, false}, Case{1, 1, false}, Case{0, 2, false}, Case{0, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.precisionFloat) + std::to_string(c.velocityGrid) + std::to_string(c.meanVelocity));
        pdesolver::EFVsimpleSetup setup = physicalSetup(1);
        setup.outputPrecisionFloat = c.precisionFloat;
        setup.velocityInterpolation = c.velocityGrid;
        setup.meanVelocity = c.meanVelocity ? 0.02 : 0.0;
        setup.meanVelocityGiven = c.meanVelocity;
        const bool several = worldSize() > 1;
        // The grid and solver are built by hand because SlabRun takes its setup from physicalSetup
        // alone and could not carry this case's precision, grid and mean velocity.
        auto grid = std::make_shared<OverlapVolumeB>(kNx, kNy, kNz, several ? 2 : 0, several ? 1 : 0);
        for (std::uint64_t i = 0; i < grid->ownPlanes(); ++i)
            for (int j = 0; j < kNy; ++j)
                for (int k = 0; k < kNz; ++k)
                    *grid->at(grid->lowerOverlap() + i, j, k) = solidVoxel(int(grid->firstPlane() + i), j, k) ? 1 : 0;
        grid->exchangeOverlap();
        EFVsimple a(setup, grid);
        a.allocateFlowFields();
        OverlapVolumeD* fields[4] = {a.u.get(), a.v.get(), a.w.get(), a.p.get()};
        for (int f = 0; f < 4; ++f) {
            for (std::uint64_t i = 0; i < fields[f]->ownPlanes(); ++i)
                for (std::uint64_t j = 0; j < a.ny; ++j)
                    for (std::uint64_t k = 0; k < a.nz; ++k)
                        *fields[f]->at(a.lowerOverlapWidth + i, j, k) = pattern(f, a.slabFirst + i, j, k);
            // Only own planes were filled above, so the exchange is needed before the writer sees
            // the fields with valid overlap planes.
            fields[f]->exchangeOverlap();
        }
        a.saveRestart(*a.p, *a.u, *a.v, *a.w, "slabs.vap", *grid);
        // Goes on with the next case instead of returning: rank 0 would otherwise wait in the next
        // exchange for processes that have already left the test.
        if (worldRank() != 0)
            continue;
        const std::uint64_t n = std::uint64_t(kNx) * kNy * kNz;
        auto structure = simpletest::makeStructure(kNx, kNy, kNz, solidVoxel);
        // Set after the distributed solver was built, as only the serial solver works on the whole
        // structure. Setup and structure both live for one case, so the pointer does not outlast
        // its target.
        setup.structure = structure.get();
        pdesolver::EFVsimple serial(setup);
        fillWithPattern(serial);
        serial.saveRestart(serial.p, serial.u, serial.v, serial.w, "serial.vap", *structure);
        const std::string written = tessaro::testing::readFile("slabs.vap");
        // The four fields alone take 480 * 4 * 8 = 15360 bytes in double and 7680 in single
        // precision, and the header comes on top. Without this bound two files both lacking their
        // data could compare equal.
        EXPECT_GT(written.size(), n * 4 * (c.precisionFloat ? 4 : 8));
        EXPECT_EQ(withoutDate(written), withoutDate(tessaro::testing::readFile("serial.vap")));
    }
}

// A file the serial solver wrote restarts the distributed solver.
TEST(EFVsimpleRestartTest, ReadsTheSerialSolversFile)
{
    OwnFolder folder("serial");
    if (worldRank() == 0) {
        // An all-pore structure: no cell is blocked, so the whole pattern can be expected back,
        // without leaving out solid cells.
        auto structure = simpletest::makeStructure(kNx, kNy, kNz, [](int, int, int) { return false; });
        pdesolver::EFVsimpleSetup s = physicalSetup(0);
        s.structure = structure.get();
        pdesolver::EFVsimple serial(s);
        fillWithPattern(serial);
        serial.saveRestart(serial.p, serial.u, serial.v, serial.w, "serial.vap", *structure);
    }
    const bool several = worldSize() > 1;
    auto grid = std::make_shared<OverlapVolumeB>(kNx, kNy, kNz, several ? 2 : 0, several ? 1 : 0);
    EFVsimple a(physicalSetup(0), grid);
    a.allocateFlowFields();
    a.loadRestart("serial.vap", 0, 1.0);
    // The expected values come from pattern() directly, with no serial reader in between. The
    // check thus also notices an error that writer and reader would share.
    const OverlapVolumeD* fields[4] = {a.u.get(), a.v.get(), a.w.get(), a.p.get()};
    double worst = 0.0;
    for (int f = 0; f < 4; ++f)
        for (std::uint64_t i = 0; i < fields[f]->ownPlanes(); ++i)
            for (std::uint64_t j = 0; j < a.ny; ++j)
                for (std::uint64_t k = 0; k < a.nz; ++k)
                    worst = std::max(worst, std::fabs(*fields[f]->at(a.lowerOverlapWidth + i, j, k) -
                                                      pattern(f, a.slabFirst + i, j, k)));
    EXPECT_LT(globalMax(worst), 1e-12);
}

// The text restart set of an earlier run (its deck, its result keys and its
// raw field of p, u, v, w records, x fastest) loads on every process. The
// set's values give U = 0.1, nu = 1 and the pressure scale 1, so the loaded
// velocities are the stored ones / 0.1 and the pressures the stored ones.
// A set (named here by its deck) whose field file bears not the output's
// extension but "_end.ppc" loads as the serial solver loads it, so one
// deck restarts alike on any number of processes.
TEST(EFVsimpleRestartTest, ReadsTheTextRestartSet)
{
    OwnFolder folder("text");
    const std::uint64_t n = std::uint64_t(kNx) * kNy * kNz;
    // Each pair holds the output name written into the deck and the name of the field file that
    // really exists. In the second pair they differ, which forces the lookup of the "_end.ppc"
    // file.
    const std::pair<const char*, const char*> sets[] = {{"old.ppc", "old.ppc"}, {"old.vap", "old_end.ppc"}};
    for (const auto& [output, fieldFile] : sets) {
        SCOPED_TRACE(fieldFile);
        if (worldRank() == 0) {
            // Both possible field files go before each round, so the second cannot pick up the
            // file the first one left.
            std::filesystem::remove("old.ppc");
            std::filesystem::remove("old_end.ppc");
            ::tessaro::testing::writeFile("old.pde",
                                          "PressureDifference 1\nPhysicalDensity 1000\nPhysicalViscosity 0.001\n"
                                          "FlowDirection x\nSolutionOutputFile " + std::string(output)
                                              + "\nVoxelLength 1e-5\n");
            ::tessaro::testing::writeFile("old.txt", "PhysicalPressureDifference 1\n");
            // Six bytes stand before the first record. With 480 records of four doubles the file
            // has 6 + 480 * 32 = 15366 bytes.
            std::string bytes(6, '\0');
            for (std::uint64_t e = 0; e < n; ++e) {
                // Undoes the x-fastest numbering: entry 103 gives x = 3, y = 10 % 8 = 2 and z =
                // 103 / 80 = 1.
                const std::uint64_t x = e % kNx, y = (e / kNx) % kNy, z = e / (std::uint64_t(kNx) * kNy);
                // A record starts with the pressure, field 3, followed by the three velocities,
                // unlike the u, v, w, p order of the arrays in these tests.
                for (int f : {3, 0, 1, 2}) {
                    const double value = pattern(f, x, y, z);
                    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
                }
            }
            ::tessaro::testing::writeFile(fieldFile, bytes);
        }
        // Holds all processes until rank 0 has finished writing, so none starts to load a set that
        // is still incomplete.
        MPI_Barrier(MPI_COMM_WORLD);
        const bool several = worldSize() > 1;
        auto grid = std::make_shared<OverlapVolumeB>(kNx, kNy, kNz, several ? 2 : 0, several ? 1 : 0);
        EFVsimple a(physicalSetup(0), grid);
        a.allocateFlowFields();
        a.loadRestart("old.pde", 0, 1.0);
        const OverlapVolumeD* fields[4] = {a.u.get(), a.v.get(), a.w.get(), a.p.get()};
        // Dividing a stored velocity by the scale 0.1 multiplies it by 10, while pressures keep
        // their value. Loaded velocities reach roughly 60, which is why the bound below is looser
        // than for the unscaled files.
        const double scale[4] = {10.0, 10.0, 10.0, 1.0};
        double worst = 0.0;
        for (int f = 0; f < 4; ++f)
            for (std::uint64_t i = 0; i < fields[f]->ownPlanes(); ++i)
                for (std::uint64_t j = 0; j < a.ny; ++j)
                    for (std::uint64_t k = 0; k < a.nz; ++k)
                        worst = std::max(worst, std::fabs(*fields[f]->at(a.lowerOverlapWidth + i, j, k) -
                                                          scale[f] * pattern(f, a.slabFirst + i, j, k)));
        EXPECT_LT(globalMax(worst), 1e-10);
    }
}

// Faults of the text restart set end every process through the collective
// check, rank 0 reporting the recorded text; a deck without the pressure
// difference or with a zero one is no fault and says so, and the keys read
// are echoed.
TEST(EFVsimpleRestartTest, TextRestartSetFaultsAndNoticesAreTheMpiBuilds)
{
    OwnFolder folder("text-faults");
    const std::string deck = "PressureDifference 1\nPhysicalDensity 1000\nPhysicalViscosity 0.001\n"
                             "FlowDirection x\nSolutionOutputFile old.ppc\nVoxelLength 1e-5\n";
    // Returns a copy of the deck with one line cut out. The argument must match the deck text
    // exactly, newline included: for text that is not found, erase would get npos as its position
    // and throw.
    const auto without = [&](const std::string& line) {
        std::string text = deck;
        text.erase(text.find(line), line.size());
        return text;
    };
    struct Case
    {
        const char* name;
        std::string deck; // empty: no deck at all
        const char* results; // null: no result key file
        const char* text;    // the report, or the notice of a load that succeeds
    };
    // Kept in a named string because the cases store its c_str() pointer; it has to outlive the
    // array and must not be changed while the loop runs.
    const std::string txt = "PhysicalPressureDifference 1\n";
    // A text starting with "Proc 0 error: " marks a case that must fail; the other texts are
    // notices of a load that succeeds. The bad-direction text has no newline of its own because
    // the comparison below appends one to each expected text.
    const Case cases[] = {
        {"no-deck", "", txt.c_str(), "Proc 0 error: Couldn't open restart file: old.ppc\n"},
        {"density", without("PhysicalDensity 1000\n"), txt.c_str(),
         "Proc 0 error: solverInput error for restart: no key PhysicalDensity\n"},
        {"viscosity", without("PhysicalViscosity 0.001\n"), txt.c_str(),
         "Proc 0 error: solverInput error for restart: no key PhysicalViscosity\n"},
        {"no-direction", without("FlowDirection x\n"), txt.c_str(),
         "Proc 0 error: Flow direction is not given for physical input scaling. \n"},
        {"bad-direction", without("FlowDirection x\n") + "FlowDirection w\n", txt.c_str(),
         "Proc 0 error: solverInput error: error with FlowDirection"},
        {"no-results", deck, nullptr, "Proc 0 error: Error in solver: restart input file old.txt not found!\n"},
        {"no-drop", deck, "Other 1\n", "Proc 0 error: error happens when reading .txt file for restart file.\n"},
        {"no-difference", without("PressureDifference 1\n"), txt.c_str(),
         "No PressureDifference is given in restart file: either in non-PhysicalScaling mode or file is "
         "modified.\n"},
        {"zero-difference", without("PressureDifference 1\n") + "PressureDifference 0\n", txt.c_str(),
         "PressureDifference in restart file is zero!!!\n"},
        {"voxel-length", deck, txt.c_str(), "VoxelLength                   : 1.00000e-05\n"},
    };
    const std::uint64_t n = std::uint64_t(kNx) * kNy * kNz;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are removed and written afresh in each round, so a deck or key file meant to
        // be absent is not left over from the case before. The field file has its full 15366 bytes
        // each time, so that its size is not what makes a load fail.
        if (worldRank() == 0) {
            for (const char* f : {"old.pde", "old.txt", "pde.txt"})
                std::filesystem::remove(f);
            if (!c.deck.empty())
                ::tessaro::testing::writeFile("old.pde", c.deck);
            if (c.results)
                ::tessaro::testing::writeFile("old.txt", c.results);
            ::tessaro::testing::writeFile("old.ppc", std::string(6 + 4 * 8 * n, '\0'));
        }
        MPI_Barrier(MPI_COMM_WORLD);
        const bool several = worldSize() > 1;
        auto grid = std::make_shared<OverlapVolumeB>(kNx, kNy, kNz, several ? 2 : 0, several ? 1 : 0);
        EFVsimple a(physicalSetup(0), grid);
        a.allocateFlowFields();
        pdesolver::testing::LogCapture log;
        // "none" stands for no exception. It tells a load that went through from one that ended
        // with a report, on each process separately.
        std::string report = "none";
        try {
            a.loadRestart("old.ppc", 0, 1.0);
        } catch (const CollectiveError& error) {
            report = error.what();
        }
        // rfind with start position 0 can match only at the very beginning, so this asks whether
        // the text starts with the prefix.
        const bool fault = std::string(c.text).rfind("Proc 0 error: ", 0) == 0;
        if (!fault) {
            EXPECT_EQ(report, "none");
            if (worldRank() == 0) {
                EXPECT_NE(log.take().find(c.text), std::string::npos);
            }
        } else if (worldRank() == 0) {
            // Rank 0 must carry the exact text plus one newline. The other ranks just have to fail
            // as well, whatever their text says; a process that went on alone would wait for the
            // rest in its next collective call.
            EXPECT_EQ(report, std::string(c.text) + "\n");
        } else {
            EXPECT_NE(report, "none");
        }
    }
}

// A velocity/pressure file made by hand: the header keys, then the velocity
// triples and the pressures of its n cells, x fastest, from the pattern
// shifted by seed (so that core and region files differ), as floats or
// doubles.
using HeaderKeys = std::vector<std::pair<const char*, std::string>>;
// Returns void because the ASSERT macros inside leave the function with a plain return. A failure
// in here therefore does not stop the caller, which goes on to its own checks.
void writeVapFile(const std::string& name, const std::array<int, 3>& n, const HeaderKeys& keys, bool floats,
                  int seed)
{
    TufFile tuf(name);
    tuf.setVersion("VAP1");
    tuf.put("Nx", std::to_string(n[0]));
    tuf.put("Ny", std::to_string(n[1]));
    tuf.put("Nz", std::to_string(n[2]));
    // The type names have to agree with the width that put() writes below, since the reader learns
    // the size of a value from the header.
    tuf.put("Image1:Types", floats ? "float,float,float" : "double,double,double");
    tuf.put("Image2:Types", floats ? "float" : "double");
    tuf.put("Image1:Grids", "left,front,bottom");
    for (const auto& [key, value] : keys)
        tuf.put(key, value);
    // The keys are all set before the file is opened for writing; the values then go raw through
    // the returned FILE.
    std::FILE* file = tuf.open(TufFile::writeMode);
    ASSERT_NE(file, nullptr) << tuf.getErrorMessage();
    auto put = [&](double value) {
        const float single = static_cast<float>(value);
        if (floats)
            std::fwrite(&single, sizeof single, 1, file);
        else
            std::fwrite(&value, sizeof value, 1, file);
    };
    // The first pass writes u, v, w together for each cell, the second the pressures of all cells.
    // With seed 4 the fields take pattern numbers 4 to 7, clear of the 0 to 3 of a core file, so a
    // value taken from the wrong file stands out.
    for (int pass = 0; pass < 2; ++pass)
        for (int z = 0; z < n[2]; ++z)
            for (int y = 0; y < n[1]; ++y)
                for (int x = 0; x < n[0]; ++x)
                    for (int c = pass == 0 ? 0 : 3; c < (pass == 0 ? 3 : 4); ++c)
                        put(pattern(c + seed, x, y, z));
    ASSERT_TRUE(tuf.close());
}

// Every path of the restart input gives each process exactly the values,
// own and overlap cells, that the serial reader gives the whole grid, and
// adds no tracked array to the four slab fields (own planes and a ghost
// plane each side): mirrors along each axis (x across the slabs) unfolded
// after the conversion, a no-slip layer, inflow and outflow region files, a
// missing one extrapolated, layers extrapolated, a stored velocity inlet,
// both rescales, floats and doubles, a file of another flow axis, the text
// set with a layered pressure.
TEST(EFVsimpleRestartTest, SlabsTakeWhatTheSerialReaderGivesTheWholeGrid)
{
    OwnFolder folder("paths");
    using Setup = pdesolver::EFVsimpleSetup;
    const std::pair<const char*, std::string> alongX{"FlowDirection", "x"};
    // Builds the writer for a domain split along x into 2 inflow, 5 core and 3 outflow planes,
    // together the 10 of the grid. The inner lambda captures by value because it is called long
    // after this one has returned and its parameters are gone.
    const auto regions = [](bool withOutflow, bool offsetKey) {
        return [=] {
            HeaderKeys keys{{"FlowDirection", "x"}};
            if (offsetKey)
                keys.push_back({"Info:InletOutOffset", "2,0,0,3,0,0"});
            else
                keys.insert(keys.end(), {{"InletLengthX", "2"}, {"OutletLengthX", "3"}});
            writeVapFile("r.vap", {5, kNy, kNz}, keys, false, 0);
            writeVapFile("r.ivap", {2, kNy, kNz}, {}, false, 4);
            // The outflow region is stored as floats while core and inflow are doubles, so the
            // precision has to be taken from each file's own header. Its seed 8 gives pattern
            // numbers 8 to 11.
            if (withOutflow)
                writeVapFile("r.ovap", {3, kNy, kNz}, {}, true, 8);
        };
    };
    // One restart situation: a change to the common setup, the files to write, and the three
    // arguments that go unchanged to both the distributed and the serial reader.
    struct Case
    {
        const char* name;
        std::function<void(Setup&)> adapt;
        std::function<void()> write; // rank 0, the files of the restart name
        const char* restart;
        int rescale;
        double factor;
    };
    // The stored extents are those before the layers are added. For example the y mirror with a
    // no-slip layer in z stores 10 x 4 x 5 cells: y unfolds from 4 to 8 and z grows from 5 to 6.
    // The writers capture by reference, so they must run while this test's locals are alive.
    const Case cases[] = {
        {"mirror-x", [](Setup& s) { s.mirrorDomain = 1; },
         [&] { writeVapFile("m.vap", {5, kNy, kNz}, {alongX}, true, 0); }, "m.vap", 0, 1.0},
        {"mirror-y-no-slip-z", [](Setup& s) { s.mirrorDomain = 2; s.noSlip = {false, false, true}; },
         [&] { writeVapFile("m.vap", {kNx, 4, 5}, {alongX, {"Info:WriteLayeredPressure", "0"}}, false, 0); }, "m.vap",
         1, 2.0},
        {"mirror-z-flow-z", [](Setup& s) { s.mirrorDomain = 3; s.force = {0.0, 0.0, 0.01}; },
         [&] {
             // Here the flow axis is given as a number, 2 for z, to fit the force of this case,
             // while the other files name it by letter.
             writeVapFile("m.vap", {kNx, kNy, 3}, {{"Info:FlowDirection", "2"}, {"Info:PressureIsPeriodic", "true"}},
                          false, 0);
         },
         "m.vap", 2, 4.0},
        {"stored-along-x-flow-z", [](Setup& s) { s.force = {0.005, 0.0, 0.01}; },
         [&] { writeVapFile("a.vap", {kNx, kNy, kNz}, {alongX, {"PressureDifference", "2"}}, false, 0); }, "a.vap", 0,
         1.0},
        {"regions", [](Setup& s) { s.addInletOut = true; s.inletLength = 2; s.outletLength = 3; }, regions(true, true),
         "r.vap", 0, 1.0},
        {"outflow-region-missing", [](Setup& s) { s.addInletOut = true; s.inletLength = 2; s.outletLength = 3; },
         regions(false, true), "r.vap", 2, 0.5},
        {"regions-by-length-keys", [](Setup& s) { s.inletLength = 2; s.outletLength = 3; }, regions(true, false),
         "r.vap", 0, 1.0},
        {"layers-extrapolated", [](Setup& s) { s.addInletOut = true; s.inletLength = 2; s.outletLength = 3; },
         [&] { writeVapFile("e.vap", {5, kNy, kNz}, {alongX}, false, 0); }, "e.vap", 0, 1.0},
        {"stored-inlet",
         [](Setup& s) { s.vinPout = {true, false, false}; s.meanVelocity = 0.02; s.meanVelocityGiven = true; },
         [&] {
             // The header carries pressure and velocity scale factors of its own, 3 and 0.5.
             // Together with rescale mode 1 and factor 3 the stored scales and the requested
             // rescale have to combine just as in the serial reader.
             writeVapFile("v.vap", {kNx, kNy, kNz},
                          {alongX, {"BoundaryConditionX", "VinPout"}, {"Info:ScaleFactorPressure", "3"},
                           {"Info:ScaleFactorVelocity", "0.5"}},
                          true, 0);
         },
         "v.vap", 1, 3.0},
        {"text-set", [](Setup&) {},
         [&] {
             ::tessaro::testing::writeFile("old.pde",
                                           "PressureDifference 1\nPhysicalDensity 1000\nPhysicalViscosity 0.001\n"
                                           "FlowDirection x\nSolutionOutputFile old.ppc\nVoxelLength 1e-5\n"
                                           "WriteLayeredPressure true\nOutputPrecisionFloat 1\n");
             ::tessaro::testing::writeFile("old.txt", "PhysicalPressureDifference 2\n");
             std::string bytes(6, '\0');
             for (int z = 0; z < kNz; ++z)
                 for (int y = 0; y < kNy; ++y)
                     for (int x = 0; x < kNx; ++x)
                         for (int f : {3, 0, 1, 2}) {
                             // The deck announces OutputPrecisionFloat 1, so the records must be
                             // 4-byte floats. The file then has 6 + 480 * 16 = 7686 bytes.
                             const float value = static_cast<float>(pattern(f, x, y, z));
                             bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
                         }
             ::tessaro::testing::writeFile("old.ppc", bytes);
         },
         "old.ppc", 2, 2.0},
    };
    const std::uint64_t n = std::uint64_t(kNx) * kNy * kNz;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (worldRank() == 0)
            c.write();
        // Starts again from physicalSetup in each round, so no change made by one case carries
        // over into the next.
        Setup setup = physicalSetup(0);
        c.adapt(setup);
        const bool several = worldSize() > 1;
        auto grid = std::make_shared<OverlapVolumeB>(kNx, kNy, kNz, several ? 2 : 0, several ? 1 : 0);
        EFVsimple a(setup, grid);
        a.allocateFlowFields();
        // Pattern numbers 12 to 15 differ from those of the files, 0 to 11, so a start value that
        // wrongly survives the load can be told from a loaded one. The serial solver gets the same
        // start values below.
        OverlapVolumeD* fields[4] = {a.u.get(), a.v.get(), a.w.get(), a.p.get()};
        // Start values, which the reader converts where the file has no cell.
        for (int f = 0; f < 4; ++f) {
            for (std::uint64_t i = 0; i < a.u->ownPlanes(); ++i)
                for (std::uint64_t j = 0; j < a.ny; ++j)
                    for (std::uint64_t k = 0; k < a.nz; ++k)
                        *fields[f]->at(a.lowerOverlapWidth + i, j, k) = pattern(f + 12, a.slabFirst + i, j, k);
            fields[f]->exchangeOverlap();
        }

        // Topped up to the peak, any array tracked while loading would raise it.
        MemoryTracker& tracker = MemoryTracker::instance();
        // Adds up what the tracker lists under the slab volumes' label. The sum covers the four
        // double fields and the flag grid; a volume still alive from an earlier case would break
        // the check below.
        std::uint64_t slabBytes = 0;
        for (const auto& [owner, entry] : tracker.entries())
            if (std::string(entry.label) == "OverlapVolume")
                slabBytes += entry.bytes;
        // With several processes a double field has one ghost plane on each side, while the flag
        // grid has three overlap planes in all and one byte per cell. One process gives (4 * 8 *
        // 10 + 10) * 48 = 15840 bytes; five own planes among several give (32 * 7 + 8) * 48 =
        // 11136.
        const std::uint64_t planes = a.u->ownPlanes() + (several ? 2 : 0);
        EXPECT_EQ(slabBytes, (4 * 8 * planes + a.u->ownPlanes() + (several ? 3 : 0)) * a.planeSize);
        // Read anew for each case, because the peak never falls and the serial solver on rank 0
        // may have raised it in the round before.
        const std::uint64_t peak = tracker.peak();
        {
            // Fills the gap between current and peak use with whole doubles. A gap of 100 bytes
            // takes 12 doubles and leaves 4 bytes, so even one more tracked double during the load
            // would push the peak up. The next check makes sure that less than one double of room
            // is left.
            pdesolver::Vector ballast((peak - tracker.current()) / sizeof(double));
            ASSERT_LT(peak - tracker.current(), sizeof(double));
            a.loadRestart(c.restart, c.rescale, c.factor);
        }
        // Has to come before the serial solver below, whose whole-grid fields would hide or change
        // the result on rank 0.
        EXPECT_EQ(tracker.peak(), peak);

        std::vector<double> serialValues(4 * n, 0.0);
        if (worldRank() == 0) {
            auto structure = simpletest::makeStructure(kNx, kNy, kNz, [](int, int, int) { return false; });
            // The structure pointer goes into a copy, because the structure ends with this block
            // while setup lives on to the end of the round.
            Setup s = setup;
            s.structure = structure.get();
            pdesolver::EFVsimple serial(s);
            pdesolver::Vector* serialFields[4] = {&serial.u, &serial.v, &serial.w, &serial.p};
            for (int f = 0; f < 4; ++f) {
                serialFields[f]->resize(n);
                for (int x = 0; x < kNx; ++x)
                    for (int y = 0; y < kNy; ++y)
                        for (int z = 0; z < kNz; ++z)
                            *serialFields[f]->at(std::uint64_t(x) + kNx * (y + std::uint64_t(kNy) * z)) =
                                pattern(f + 12, x, y, z);
            }
            serial.readRestart(c.restart, c.rescale, c.factor);
            for (int f = 0; f < 4; ++f)
                std::copy_n(serialFields[f]->data(), n, serialValues.data() + f * n);
        }
        MPI_Bcast(serialValues.data(), static_cast<int>(4 * n), MPI_DOUBLE, 0, MPI_COMM_WORLD);
        int differing = 0;
        const std::uint64_t localPlanes = planes;
        for (int f = 0; f < 4; ++f)
            for (std::uint64_t l = 0; l < localPlanes; ++l) {
                // Turns a local plane into its global x with periodic wrap. The ghost plane below
                // the first slab gives (0 + 10 + 0 - 1) % 10 = 9; adding kNx first keeps the
                // unsigned difference from dropping below zero.
                const std::uint64_t x = (a.slabFirst + kNx + l - a.lowerOverlapWidth) % kNx;
                for (std::uint64_t j = 0; j < a.ny; ++j)
                    for (std::uint64_t k = 0; k < a.nz; ++k) {
                        const double expected = serialValues[f * n + x + kNx * (j + std::uint64_t(kNy) * k)];
                        // Compares for exact equality, without a tolerance: both readers must do
                        // the same arithmetic in the same order. The counter goes up for each
                        // differing cell, but only the first three per process are printed, so a
                        // wholly wrong field does not flood the log.
                        if (*fields[f]->at(l, j, k) != expected && differing++ < 3)
                            ADD_FAILURE() << "field " << f << " x " << x << " y " << j << " z " << k << ": "
                                          << *fields[f]->at(l, j, k) << " instead of " << expected;
                    }
            }
        EXPECT_EQ(differing, 0);
    }
}

// A run cut off after 60 iterations leaves its checkpoint and its
// intermediate files; continued from either it reaches the field of the
// uninterrupted run, in fewer iterations than that run took from zero.
TEST(EFVsimpleRestartTest, InterruptedRunContinuesToTheUninterruptedField)
{
    OwnFolder folder("continued");
    SlabRun whole;
    whole.solver->EFVsolversource(*whole.grid, iterationParams());
    // The reference has to end properly before anything is measured against it, since both its
    // field and its iteration count serve as bounds below.
    ASSERT_EQ(whole.solver->stoppingFlag, 0);

    SlabRun first;
    pdesolver::SimpleIterationParams cut = iterationParams();
    cut.maxIterations = 60;
    cut.solutionOutputFile = "flow.vap";
    cut.doNotSaveRestart = false;
    cut.restartSaveInterval = 0.0; // a checkpoint after every iteration
    cut.writeResult = true;
    // An interval of 30 within 60 iterations gives files at 30 and 60, while the residual interval
    // of 40 gives one at 40, as 80 lies beyond the cut. The listing below expects exactly these
    // names next to the checkpoint.
    cut.resultInterval = 30;
    cut.writeResidual = true;
    cut.residualInterval = 40;
    first.solver->EFVsolversource(*first.grid, cut);
    EXPECT_EQ(first.solver->iterationCount, 60);
    if (worldRank() == 0) {
        // The order is that of the sorted listing: '.' comes before '_', and "_Iter" before
        // "_Resd".
        EXPECT_EQ(folderEntries(), (std::vector<std::string>{"flow.vap", "flow_Iter00030.vap", "flow_Iter00060.vap",
                                                             "flow_Resd_Iter00040.vap"}));
    }

    // Both files hold the state after the last of the 60 iterations, once as checkpoint and once
    // as intermediate result, so either must serve as a start.
    for (const char* name : {"flow.vap", "flow_Iter00060.vap"}) {
        SlabRun second;
        pdesolver::SimpleIterationParams resumed = iterationParams();
        resumed.loadRestartFile = name;
        // Set up before the solver runs, because the lines that show which phase it starts in are
        // printed at the beginning.
        pdesolver::testing::LogCapture log;
        second.solver->EFVsolversource(*second.grid, resumed);
        ASSERT_EQ(second.solver->stoppingFlag, 0) << name;
        if (worldRank() == 0) {
            // A continued Navier-Stokes run starts past its FFT phase.
            const std::string text = log.take();
            EXPECT_NE(text.find("SIMPLEC       0  norm of res."), std::string::npos) << text.substr(0, 400);
            EXPECT_EQ(text.find("SIMPLEC-FFT"), std::string::npos);
        }
        EXPECT_LT(second.solver->iterationCount, whole.solver->iterationCount) << name;
        double worst = 0.0, largest = 0.0;
        const OverlapVolumeD* mine[4] = {second.solver->u.get(), second.solver->v.get(), second.solver->w.get(),
                                         second.solver->p.get()};
        const OverlapVolumeD* theirs[4] = {whole.solver->u.get(), whole.solver->v.get(), whole.solver->w.get(),
                                           whole.solver->p.get()};
        for (int f = 0; f < 4; ++f)
            for (std::uint64_t e = 0; e < mine[f]->localCount(); ++e) {
                // The yardstick is the largest velocity alone; the pressure differences are held
                // to the same absolute bound. Leaving the pressure out keeps a large pressure from
                // loosening the check on the velocities.
                if (f < 3)
                    largest = std::max(largest, std::fabs((*theirs[f])[e]));
                worst = std::max(worst, std::fabs((*mine[f])[e] - (*theirs[f])[e]));
            }
        largest = globalMax(largest);
        // A relative bound says nothing about a field that is almost zero, so the flow must first
        // prove to be there.
        EXPECT_GT(largest, 1e-3) << name;
        EXPECT_LT(globalMax(worst), 1e-9 * largest) << name;
    }
}

// A checkpoint written by a job of one process count continues a job of
// another: the pair of ctest entries runs this test first with "write" (2
// processes) and then with "read" (4 processes) on one shared folder. The
// reading job starts from exactly the stored field (as the serial reader
// sees it) and reaches the uninterrupted run's field. Skipped elsewhere.
TEST(EFVsimpleRestartTest, CheckpointOfAnotherProcessCountContinuesTheRun)
{
    const char* share = std::getenv("TESSARO_RESTART_SHARE");
    const char* mode = std::getenv("TESSARO_RESTART_SHARE_MODE");
    // Both variables must be set. A plain run of the test program has neither and skips here,
    // before any solver is built.
    if (share == nullptr || mode == nullptr)
        GTEST_SKIP() << "runs only as the write/read pair of ctest entries";
    const std::string file = (std::filesystem::path(share) / "flow.vap").string();
    // The writing job stops after 60 iterations and saves explicitly, as its parameters name no
    // output file. It returns without comparing anything; all checks are made by the reading job.
    if (std::string(mode) == "write") {
        if (worldRank() == 0)
            std::filesystem::create_directories(share);
        SlabRun first;
        pdesolver::SimpleIterationParams cut = iterationParams();
        cut.maxIterations = 60;
        first.solver->EFVsolversource(*first.grid, cut);
        first.solver->saveRestart(*first.solver->p, *first.solver->u, *first.solver->v, *first.solver->w, file,
                                  *first.grid);
        return;
    }

    SlabRun whole;
    whole.solver->EFVsolversource(*whole.grid, iterationParams());
    ASSERT_EQ(whole.solver->stoppingFlag, 0);

    // This solver only loads and never iterates, so the start field can be checked by itself
    // before a second solver continues from the same file.
    SlabRun start;
    start.solver->loadRestart(file, 0, 1.0);
    const std::uint64_t n = std::uint64_t(kNx) * kNy * kNz;
    std::vector<double> serialValues(4 * n, 0.0);
    if (worldRank() == 0) {
        auto structure = simpletest::makeStructure(kNx, kNy, kNz, solidVoxel);
        pdesolver::EFVsimpleSetup s = physicalSetup(1);
        s.structure = structure.get();
        pdesolver::EFVsimple serial(s);
        const pdesolver::Vector* serialFields[4] = {&serial.u, &serial.v, &serial.w, &serial.p};
        for (pdesolver::Vector* f : {&serial.u, &serial.v, &serial.w, &serial.p})
            f->resize(n);
        serial.readRestart(file, 0, 1.0);
        for (int f = 0; f < 4; ++f)
            std::copy_n(serialFields[f]->data(), n, serialValues.data() + f * n);
    }
    MPI_Bcast(serialValues.data(), static_cast<int>(4 * n), MPI_DOUBLE, 0, MPI_COMM_WORLD);
    const OverlapVolumeD* loaded[4] = {start.solver->u.get(), start.solver->v.get(), start.solver->w.get(),
                                       start.solver->p.get()};
    double startWorst = 0.0, startLargest = 0.0;
    for (int f = 0; f < 4; ++f)
        for (std::uint64_t i = 0; i < loaded[f]->ownPlanes(); ++i)
            for (std::uint64_t j = 0; j < std::uint64_t(kNy); ++j)
                for (std::uint64_t k = 0; k < std::uint64_t(kNz); ++k) {
                    const std::uint64_t x = loaded[f]->firstPlane() + i;
                    const double stored = serialValues[f * n + x + kNx * (j + std::uint64_t(kNy) * k)];
                    // Taken from the stored values, not from the loaded ones, so the bound below
                    // shows that the file itself holds a flow and not just zeros.
                    startLargest = std::max(startLargest, std::fabs(stored));
                    startWorst = std::max(startWorst, std::fabs(stored - *loaded[f]->at(loaded[f]->lowerOverlap() + i, j, k)));
                }
    EXPECT_GT(globalMax(startLargest), 1e-4);
    // Tighter than for the pattern files, since the difference is absolute and the comparison is
    // between two readers of the same stored numbers.
    EXPECT_LT(globalMax(startWorst), 1e-14);

    // A fresh solver again: the continued run has to load the file through its own parameters, as
    // a real restarted job would.
    SlabRun second;
    pdesolver::SimpleIterationParams resumed = iterationParams();
    resumed.loadRestartFile = file;
    second.solver->EFVsolversource(*second.grid, resumed);
    ASSERT_EQ(second.solver->stoppingFlag, 0);
    EXPECT_LT(second.solver->iterationCount, whole.solver->iterationCount);
    double worst = 0.0, largest = 0.0;
    const OverlapVolumeD* mine[3] = {second.solver->u.get(), second.solver->v.get(), second.solver->w.get()};
    const OverlapVolumeD* theirs[3] = {whole.solver->u.get(), whole.solver->v.get(), whole.solver->w.get()};
    for (int f = 0; f < 3; ++f)
        for (std::uint64_t e = 0; e < mine[f]->localCount(); ++e) {
            largest = std::max(largest, std::fabs((*theirs[f])[e]));
            worst = std::max(worst, std::fabs((*mine[f])[e] - (*theirs[f])[e]));
        }
    EXPECT_LT(globalMax(worst), 1e-9 * globalMax(largest));
}

// The intermediate residual file holds the rows' residuals: their norm over
// all processes is the iteration's residual norm of the final line.
TEST(EFVsimpleRestartTest, ResidualFileHoldsTheIterationsRowResiduals)
{
    OwnFolder folder("residual");
    SlabRun run;
    pdesolver::SimpleIterationParams params = iterationParams();
    // The run ends at the very iteration whose residuals are written, 40. Only then do the file
    // and the final line speak of the same iteration.
    params.maxIterations = 40;
    params.solutionOutputFile = "flow.vap";
    params.writeResidual = true;
    params.residualInterval = 40;
    testing::LogCapture log;
    run.solver->EFVsolversource(*run.grid, params);
    // The residual fields belong to the writing of the file and must be released when the run is
    // over.
    EXPECT_EQ(run.solver->residualU, nullptr);
    double norm = 0.0;
    if (worldRank() == 0) {
        const std::string text = log.take();
        const std::size_t at = text.find("Relres= ");
        ASSERT_NE(at, std::string::npos) << text;
        // "Relres= " has 8 characters, so the number starts right behind it; stod stops at the
        // first character that no longer belongs to it.
        norm = std::stod(text.substr(at + 8));
    }
    // Just rank 0 has read the norm from its log. The broadcast gives it to the others, so that
    // all can make the final comparison.
    MPI_Bcast(&norm, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);

    SlabRun back;
    // A residual file has the layout of a restart file, so the ordinary reader puts the row
    // residuals into the places of u, v, w and p.
    back.solver->loadRestart("flow_Resd_Iter00040.vap", 0, 1.0);
    double local = 0.0;
    for (const OverlapVolumeD* f : {back.solver->u.get(), back.solver->v.get(), back.solver->w.get(),
                                    back.solver->p.get()})
        for (std::uint64_t i = 0; i < f->ownPlanes(); ++i)
            for (std::uint64_t e = 0; e < f->planeSize(); ++e) {
                const double r = (*f)[(f->lowerOverlap() + i) * f->planeSize() + e];
                local += r * r;
            }
    double sum = 0.0;
    MPI_Allreduce(&local, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    // After 40 iterations the run must still be short of convergence; with a norm near zero the
    // relative check below would compare mere rounding.
    EXPECT_GT(norm, 1e-8);
    // The norm went through printed text, which may carry fewer digits than a double, hence the
    // relative tolerance of 1e-5.
    EXPECT_NEAR(std::sqrt(sum), norm, 1e-5 * norm);
}

// A checkpoint is the whole solved grid of a pressure-driven run: a
// mirrored run's file names no symmetric boundary along the flow.
TEST(EFVsimpleRestartTest, MirroredCheckpointKeepsThePeriodicFlowBoundary)
{
    OwnFolder folder("mirrored");
    pdesolver::EFVsimpleSetup setup = physicalSetup(0);
    // 2 mirrors along y, across the flow, which runs along x. The key checked below is the one of
    // the x axis.
    setup.mirrorDomain = 2;
    const bool several = worldSize() > 1;
    auto grid = std::make_shared<OverlapVolumeB>(kNx, kNy, kNz, several ? 2 : 0, several ? 1 : 0);
    EFVsimple a(setup, grid);
    a.allocateFlowFields();
    a.saveRestart(*a.p, *a.u, *a.v, *a.w, "mirrored.vap", *grid);
    if (worldRank() != 0)
        return;
    TufFile tuf("mirrored.vap");
    ASSERT_NE(tuf.open(TufFile::readMode), nullptr) << tuf.getErrorMessage();
    EXPECT_STREQ(tuf.get("BoundaryConditionX", ""), "Periodic");
    tuf.close();
}

// Missing, foreign, truncated and other-type restart files end every
// process, the text naming the file.
TEST(EFVsimpleRestartTest, MissingForeignOrTruncatedFileIsRefused)
{
    OwnFolder folder("refused");
    {
        // The scope ends this solver before the loop builds others; what remains of it is the
        // file.
        SlabRun run;
        run.solver->saveRestart(*run.solver->p, *run.solver->u, *run.solver->v, *run.solver->w, "good.vap",
                                *run.grid);
    }
    if (worldRank() == 0) {
        std::ifstream in("good.vap", std::ios::binary);
        // Read in binary mode and as a whole, because the spoiled files below are made from these
        // exact bytes.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ::tessaro::testing::writeFile("cut.vap", bytes.substr(0, bytes.size() - 100));
        ::tessaro::testing::writeFile("foreign.vap", "Nx = 10\nthis is no field file\n");
        // A whole container of the right layout, but of another type.
        std::string tagged = bytes;
        const std::size_t tag = tagged.find("TufVersion VAP1");
        ASSERT_NE(tag, std::string::npos);
        // Old and new tag both have 15 characters, so all later bytes keep their position and the
        // type is the one thing that differs from the good file.
        tagged.replace(tag, 15, "TufVersion TPP1");
        ::tessaro::testing::writeFile("tagged.vap", tagged);
    }
    // The name missing.vap is written nowhere in this test. Each name gets a solver of its own, so
    // no state of a refused load reaches the next one.
    for (const char* name : {"missing.vap", "foreign.vap", "cut.vap", "tagged.vap"}) {
        SlabRun run;
        pdesolver::SimpleIterationParams params = iterationParams();
        params.loadRestartFile = name;
        std::string text = "none";
        try {
            run.solver->EFVsolversource(*run.grid, params);
        } catch (const CollectiveError& error) {
            text = error.what();
        }
        ASSERT_NE(text, "none") << name;
        if (worldRank() == 0) {
            // Looked up on rank 0 alone; on the other ranks it is enough that the exception
            // arrived, which the ASSERT above has shown.
            EXPECT_NE(text.find(name), std::string::npos) << text;
        }
    }
}

// An inflow region file whose extents are not the inflow layers' ends every
// process with the block reader's text.
TEST(EFVsimpleRestartTest, RegionOfOtherExtentsEndsTheRun)
{
    OwnFolder folder("region-size");
    if (worldRank() == 0) {
        writeVapFile("r.vap", {5, kNy, kNz}, {{"FlowDirection", "x"}, {"Info:InletOutOffset", "2,0,0,3,0,0"}}, false,
                     0);
        // Three inflow planes where both the offset key and the setup say two. The core and
        // outflow files fit, so the inflow region is the single mismatch.
        writeVapFile("r.ivap", {3, kNy, kNz}, {}, false, 4);
        writeVapFile("r.ovap", {3, kNy, kNz}, {}, false, 8);
    }
    pdesolver::EFVsimpleSetup setup = physicalSetup(0);
    setup.addInletOut = true;
    setup.inletLength = 2;
    setup.outletLength = 3;
    const bool several = worldSize() > 1;
    auto grid = std::make_shared<OverlapVolumeB>(kNx, kNy, kNz, several ? 2 : 0, several ? 1 : 0);
    EFVsimple solver(setup, grid);
    solver.allocateFlowFields();
    std::string text = "none";
    try {
        solver.loadRestart("r.vap", 0, 1.0);
    } catch (const CollectiveError& error) {
        text = error.what();
    }
    // Checked on each process: all of them must have left loadRestart by the exception, while the
    // wording is compared on rank 0 only.
    ASSERT_NE(text, "none");
    if (worldRank() == 0) {
        EXPECT_NE(text.find("The data size in .vap does not fit the asked domain!"), std::string::npos) << text;
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
