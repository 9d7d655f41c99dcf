// Restart input and output of the distributed solver. The files are the
// serial solver's: rank 0 reads them over the whole grid with the serial
// reader, the slabs travelling one x plane at a time between rank 0 and
// their owners; they are written from the slabs by the distributed flow
// writer, rank 0 receiving one z plane at a time.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/output/FlowOutput.h"
#include "tools/pdesolver/output/FlowOutput.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/SimpleServices.h"

#include <mpi.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

namespace {

// A plane travels as one message of ny·nz values: its count must fit MPI's
// int (same extents on every process, so all refuse alike).
int planeCount(std::uint64_t values, std::size_t bytes, int rank)
{
    if (values * bytes >= (std::uint64_t(1) << 31) || values > static_cast<std::uint64_t>(INT_MAX))
        failOnEveryRank(rank, "A plane of %llu values is too large to be sent in one message.\n",
                        static_cast<unsigned long long>(values));
    return static_cast<int>(values);
}

// Runs work on rank 0 alone; a fatal error there ends every process alike
// with its text (rank 0 reported it through logError already).
void onRootOrFailEverywhere(int rank, const std::function<void()>& work)
{
    int failed = 0;
    std::string text;
    if (rank == 0) {
        try {
            work();
        } catch (const std::exception& error) {
            failed = 1;
            text = error.what();
        }
    }
    MPI_Bcast(&failed, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (failed == 0)
        return;
    int length = static_cast<int>(text.size());
    MPI_Bcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD);
    text.resize(static_cast<std::size_t>(length));
    MPI_Bcast(text.data(), length, MPI_CHAR, 0, MPI_COMM_WORLD);
    throw CollectiveError(text);
}

} // namespace

std::unique_ptr<pdesolver::Vector> EFVsimple::gatherToRoot(const OverlapVolumeD& field) const
{
    const int count = planeCount(planeSize, sizeof(double), rank);
    std::unique_ptr<pdesolver::Vector> whole;
    if (rank == 0)
        whole = std::make_unique<pdesolver::Vector>(cellCount);
    std::vector<double> plane(planeSize);
    const std::uint64_t first = field.firstPlane();
    for (std::uint64_t x = 0; x < nx; ++x) {
        const int owner = ownerOf(field.bounds(), x);
        if (owner == rank)
            std::copy_n(field.data() + field.index(field.lowerOverlap() + x - first, 0, 0), planeSize, plane.data());
        if (owner != 0) {
            // Planes arrive in x order, each owner sending its own in order.
            if (owner == rank)
                MPI_Send(plane.data(), count, MPI_DOUBLE, 0, 0, MPI_COMM_WORLD);
            else if (rank == 0)
                MPI_Recv(plane.data(), count, MPI_DOUBLE, owner, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        }
        if (rank == 0) {
            double* out = whole->data();
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    out[x + nx * (j + ny * k)] = plane[k + nz * j];
        }
    }
    return whole;
}

void EFVsimple::scatterFromRoot(const pdesolver::Vector* whole, OverlapVolumeD& field) const
{
    const int count = planeCount(planeSize, sizeof(double), rank);
    std::vector<double> plane(planeSize);
    const std::uint64_t first = field.firstPlane();
    for (std::uint64_t x = 0; x < nx; ++x) {
        const int owner = ownerOf(field.bounds(), x);
        if (rank == 0) {
            const double* in = whole->data();
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    plane[k + nz * j] = in[x + nx * (j + ny * k)];
        }
        if (owner != 0) {
            if (rank == 0)
                MPI_Send(plane.data(), count, MPI_DOUBLE, owner, 1, MPI_COMM_WORLD);
            else if (owner == rank)
                MPI_Recv(plane.data(), count, MPI_DOUBLE, 0, 1, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        }
        if (owner == rank)
            std::copy_n(plane.data(), planeSize, field.data() + field.index(field.lowerOverlap() + x - first, 0, 0));
    }
    field.exchangeOverlap();
}

const pdesolver::s_field* EFVsimple::rootStructure(const OverlapVolumeB& grid)
{
    if (rootStructureSource == &grid)
        return rootStructureField.get();
    rootStructureSource = nullptr;
    rootStructureField.reset();
    const int count = planeCount(planeSize, 1, rank);
    std::vector<std::uint8_t> plane(planeSize);
    std::vector<std::uint8_t> whole(rank == 0 ? cellCount : 0);
    const std::uint64_t first = grid.firstPlane();
    for (std::uint64_t x = 0; x < nx; ++x) {
        const int owner = ownerOf(grid.bounds(), x);
        if (owner == rank)
            std::copy_n(grid.data() + grid.index(grid.lowerOverlap() + x - first, 0, 0), planeSize, plane.data());
        if (owner != 0) {
            if (owner == rank)
                MPI_Send(plane.data(), count, MPI_UNSIGNED_CHAR, 0, 2, MPI_COMM_WORLD);
            else if (rank == 0)
                MPI_Recv(plane.data(), count, MPI_UNSIGNED_CHAR, owner, 2, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        }
        if (rank == 0)
            std::copy_n(plane.data(), planeSize, whole.data() + x * planeSize);
    }
    onRootOrFailEverywhere(rank, [&] {
        // The serial grid is built only by its reader: the gathered voxels go
        // through a temporary run-length structure file ("tst1": 20-byte
        // head with the extents at bytes 8, 12, 16, then per x and y the z
        // runs as length/value byte pairs).
        const std::filesystem::path name = std::filesystem::temp_directory_path() /
                                           ("tessaro-restart-grid-" + std::to_string(::getpid()) + ".tst");
        {
            std::FILE* file = std::fopen(name.c_str(), "wb");
            if (!file)
                logError("Error occurred opening %s\n", name.c_str());
            unsigned char head[20] = {'t', 's', 't', '1'};
            const std::uint64_t n[3] = {nx, ny, nz};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 4; ++b)
                    head[8 + 4 * a + b] = static_cast<unsigned char>((n[a] >> (8 * b)) & 0xFFU);
            bool ok = std::fwrite(head, 1, sizeof head, file) == sizeof head;
            std::vector<unsigned char> runs;
            for (std::uint64_t x = 0; x < nx && ok; ++x)
                for (std::uint64_t y = 0; y < ny; ++y) {
                    runs.clear();
                    const std::uint8_t* column = whole.data() + x * planeSize + y * nz;
                    for (std::uint64_t z = 0; z < nz;) {
                        const unsigned char value = column[z] != 0 ? 1 : 0;
                        unsigned char length = 0;
                        while (z < nz && length < 255 && (column[z] != 0 ? 1 : 0) == value) {
                            ++length;
                            ++z;
                        }
                        runs.push_back(length);
                        runs.push_back(value);
                    }
                    ok = ok && std::fwrite(runs.data(), 1, runs.size(), file) == runs.size();
                }
            ok = std::fclose(file) == 0 && ok;
            if (!ok) {
                std::error_code ec;
                std::filesystem::remove(name, ec);
                logError("Error occurred writing %s\n", name.c_str());
            }
        }
        auto field = std::make_shared<pdesolver::s_field>();
        try {
            field->read(name.string(), 0);
        } catch (...) {
            std::error_code ec;
            std::filesystem::remove(name, ec);
            throw;
        }
        std::error_code ec;
        std::filesystem::remove(name, ec);
        rootStructureField = std::move(field);
    });
    rootStructureSource = &grid;
    return rootStructureField.get();
}

void EFVsimple::loadRestart(const std::string& fileName, int rescale, double scaleFactor)
{
    TimerScope timer("EFVsimple::loadRestart");
    OverlapVolumeD* fields[4] = {u.get(), v.get(), w.get(), p.get()};
    // Cells the file does not cover (no-slip layers) keep their start values.
    std::unique_ptr<pdesolver::Vector> whole[4];
    for (int f = 0; f < 4; ++f)
        whole[f] = gatherToRoot(*fields[f]);
    const pdesolver::s_field* grid = rootStructure(*structure);
    onRootOrFailEverywhere(rank, [&] {
        pdesolver::EFVsimpleSetup s = serialSetup;
        s.structure = const_cast<pdesolver::s_field*>(grid);
        s.force = bodyForce;
        s.numThreads = 1;
        pdesolver::EFVsimple serial(s);
        pdesolver::Vector* serialFields[4] = {&serial.u, &serial.v, &serial.w, &serial.p};
        for (int f = 0; f < 4; ++f)
            serialFields[f]->assign(*whole[f]);
        pdesolver::loadRestart(serial, fileName, rescale, scaleFactor);
        for (int f = 0; f < 4; ++f)
            whole[f]->assign(*serialFields[f]);
    });
    for (int f = 0; f < 4; ++f)
        scatterFromRoot(whole[f].get(), *fields[f]);
}

void EFVsimple::saveRestart(const OverlapVolumeD& pf, const OverlapVolumeD& uf, const OverlapVolumeD& vf,
                            const OverlapVolumeD& wf, const std::string& fileName, const OverlapVolumeB& grid)
{
    TimerScope timer("EFVsimple::saveRestart");
    if (fileName.empty())
        return;
    std::uint64_t peak = MemoryTracker::instance().peak();
    std::uint64_t memory = 0;
    MPI_Allreduce(&peak, &memory, 1, MPI_UNSIGNED_LONG_LONG, MPI_SUM, MPI_COMM_WORLD);
    // The whole solved grid, as the serial solver writes it; "all pore" as
    // its reader would find the solved structure.
    int solid = 0;
    const std::uint8_t* own = grid.data() + grid.index(grid.lowerOverlap(), 0, 0);
    for (std::uint64_t e = 0; e < grid.ownPlanes() * planeSize && solid == 0; ++e)
        solid = own[e] != 0 ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &solid, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    pdesolver::FlowOutput::Inputs in;
    in.creatorName = solverName;
    in.stoppingFlag = stoppingFlag;
    in.iterations = iterationCount;
    in.runtime = runtime;
    in.memoryUsage = memory;
    in.force = bodyForce;
    in.voxelLength = voxelLength;
    in.viscosity = viscosity;
    in.density = density;
    in.pressureDifference = pressureDifference;
    in.boxel = {hx, hy, hz};
    in.forceFile.assign(1, ' ');
    in.mirrorAxis = mirrorDomain;
    in.symmetric = {symmetricX, symmetricY, symmetricZ};
    in.vinPout = {vinPoutX, vinPoutY, vinPoutZ};
    in.noSlip = {noSlipX, noSlipY, noSlipZ};
    in.inletOutlet = addInletOutlet;
    in.inletLength = static_cast<std::uint32_t>(inletLength);
    in.outletLength = static_cast<std::uint32_t>(outletLength);
    // Without layered output the writer only reads the pressure.
    mpi::FlowOutput output(in, const_cast<OverlapVolumeD&>(pf), uf, vf, wf, grid, {nx, ny, nz}, solid == 0);
    output.writeFlowField(fileName, outputPrecisionFloat != 0, velocityInterpolation, false, meanVelocityValue,
                          meanVelocityGiven, false, 0);
}

} // namespace tessaro::pdesolver::mpi
