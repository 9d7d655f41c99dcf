/*
 * Supplies the steps that the base class, the serial flow writer, needs when the fields are split
 * into slabs of x planes over the MPI processes. Sums and minima are reduced over the slabs, while
 * whole z planes and the solid mask are collected on rank 0. Both constructors fix the process's
 * own range m_x0 to m_xEnd, cut to the output grid, and the loops over field voxels rest on it.
 * Methods that reduce, gather or broadcast are collective: every process has to call them in the
 * same order, even one whose range is empty.
 */
#include "tools/pdesolver/mpi/output/FlowOutput.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace tessaro::pdesolver::mpi {

namespace {

// Shared by the send and the receive in gatherZPlane.
constexpr int fieldPlaneTag = 4;

// The rounding of this sum can depend on how the voxels are split over the processes; fieldSum
// avoids that.
double allSum(double local)
{
    double global = 0.0;
    MPI_Allreduce(&local, &global, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return global;
}

} // namespace

FlowOutput::FlowOutput(const Inputs& inputs, OverlapVolumeD& p, const OverlapVolumeD& u, const OverlapVolumeD& v,
                       const OverlapVolumeD& w, bool rawOutput)
    : pdesolver::FlowOutput(inputs)
    , m_rank(worldRank())
    , m_size(worldSize())
    , m_rawOutput(rawOutput)
    // The writer reads the fields only; the pressure alone is converted in place.
    , m_fields{&p, const_cast<OverlapVolumeD*>(&u), const_cast<OverlapVolumeD*>(&v), const_cast<OverlapVolumeD*>(&w)}
{
    // Planes beyond the output grid are cut off. With an output extent of 10, a slab of planes
    // 8..11 keeps [8, 10), and one starting at 12 gets the empty range [12, 12); without the max
    // its end would lie below its start.
    m_x0 = p.firstPlane();
    m_xEnd = std::max(m_x0, std::min(m_x0 + p.ownPlanes(), outputSize()[0]));
}

// slabFacts runs before the members here are set, so it must work from its arguments alone. It
// also makes this constructor collective. The structure is kept by address and has to outlive the
// object.
FlowOutput::FlowOutput(const Inputs& inputs, OverlapVolumeD& p, const OverlapVolumeD& u, const OverlapVolumeD& v,
                       const OverlapVolumeD& w, const OverlapVolumeB& structure,
                       const std::array<std::uint64_t, 3>& outputExtents, bool allPore, bool rawOutput)
    : pdesolver::FlowOutput(inputs, slabFacts(structure, outputExtents, allPore))
    , m_rank(worldRank())
    , m_size(worldSize())
    , m_rawOutput(rawOutput)
    , m_fields{&p, const_cast<OverlapVolumeD*>(&u), const_cast<OverlapVolumeD*>(&v), const_cast<OverlapVolumeD*>(&w)}
    , m_structure(&structure)
{
    m_x0 = p.firstPlane();
    m_xEnd = std::max(m_x0, std::min(m_x0 + p.ownPlanes(), outputSize()[0]));
}

void FlowOutput::writeFlow(const std::string& fileName, bool singlePrecision, int averagingType, bool zeroAtSolid,
                           double givenMeanVelocity, bool meanVelocityMode, bool layersWanted,
                           std::uint64_t freeBytes)
{
    const bool known = averagingType >= 0 && averagingType <= 2;
    // Raw output turns the averaging types 0..2 into 0. Other values pass unchanged, so 7 reaches
    // writeFlowField as 7 in either mode.
    const int grid = m_rawOutput && known ? 0 : averagingType;
    writeFlowField(fileName, singlePrecision, grid, zeroAtSolid, givenMeanVelocity, meanVelocityMode, layersWanted,
                   freeBytes);
}

// Looks for a pore voxel in the own planes within the output extents, then combines the answers,
// so that every process gets the same facts.
pdesolver::FlowOutput::GridFacts FlowOutput::slabFacts(const OverlapVolumeB& s,
                                                       const std::array<std::uint64_t, 3>& extents, bool allPore)
{
    GridFacts facts;
    facts.extents = extents;
    facts.allPore = allPore;
    const std::uint64_t x0 = s.firstPlane();
    const std::uint64_t x1 = std::max(x0, std::min(x0 + s.ownPlanes(), extents[0]));
    int anyPore = 0;
    // The break leaves only the z loop; the tests of anyPore end the other two.
    for (std::uint64_t x = x0; x < x1 && anyPore == 0; ++x)
        for (std::uint64_t y = 0; y < extents[1] && anyPore == 0; ++y)
            for (std::uint64_t z = 0; z < extents[2]; ++z)
                if (*s.at(s.lowerOverlap() + x - x0, y, z) == 0) {
                    anyPore = 1;
                    break;
                }
    // Reached by every process, also by one without planes in the output grid, which contributes
    // 0. The maximum is 1 as soon as one process found a pore.
    MPI_Allreduce(MPI_IN_PLACE, &anyPore, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    facts.noPore = anyPore == 0;
    return facts;
}

bool FlowOutput::solidAt(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    if (!m_structure)
        return pdesolver::FlowOutput::solidAt(x, y, z);
    // x is a global plane and must lie in this slab or its overlap. Adding the overlap before
    // subtracting keeps the unsigned result right below the first plane: overlap 2, first plane 8
    // and x = 7 give 1.
    return *m_structure->at(m_structure->lowerOverlap() + x - m_structure->firstPlane(), y, z) != 0;
}

// Returns the mask on rank 0 and, for a structure split into slabs, null on the other processes,
// which still have to take part in the gathering.
const std::uint8_t* FlowOutput::solidMask(std::vector<std::uint8_t>& out) const
{
    // A structure of the output grid is whole on every process.
    if (!m_structure)
        return pdesolver::FlowOutput::solidMask(out);
    const OverlapVolumeB& s = *m_structure;
    out.assign(m_rank == 0 ? s.nx() * s.ny() * s.nz() : 0, 0);
    s.gatherBytes(out.data());
    if (m_rank != 0)
        return nullptr;
    // The output grid is the lower corner of the solved one: compacted in
    // place, every voxel moves to the same or a lower index.
    const std::array<std::uint64_t, 3>& n = outputSize();
    // The loops must run upwards, so that each voxel is read before its place is overwritten. With
    // rows of 5 cut to 3, voxel (0, 1, 0) moves from index 5 to 3.
    for (std::uint64_t z = 0; z < n[2]; ++z)
        for (std::uint64_t y = 0; y < n[1]; ++y)
            for (std::uint64_t x = 0; x < n[0]; ++x)
                out[x + n[0] * (y + n[1] * z)] = out[x + s.nx() * (y + s.ny() * z)];
    out.resize(n[0] * n[1] * n[2]);
    return out.data();
}

// Each process passes its own flag; the text handed in is not used.
void FlowOutput::checkOutputFiles(bool failed, const std::string&) const
{
    mpiCheckError(m_rank, failed ? 1 : 0, "Error occurred attempting to access Stokes output files\n");
}

// Counts the solved grid, which can be larger than outputSize().
std::uint64_t FlowOutput::fieldVoxelCount() const
{
    const OverlapVolumeD& p = *m_fields[0];
    return p.nx() * p.ny() * p.nz();
}

// Position in the local array, z fastest and x slowest, with the lower overlap planes first. With
// ny = 3, nz = 4, overlap 1 and m_x0 = 8, voxel (9, 2, 3) is at 3 + 4 · (2 + 3 · 2) = 35. The
// layout is taken from the pressure and used for the velocities too, so all four fields must share
// it.
std::uint64_t FlowOutput::slabIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    const OverlapVolumeD& f = *m_fields[0];
    return z + f.nz() * (y + f.ny() * (f.lowerOverlap() + x - m_x0));
}

// Calls f with the global coordinates and the local index, x fastest as in the output files'
// order. An empty range makes no call.
template <typename F>
void FlowOutput::forOwnVoxels(F&& f) const
{
    const std::array<std::uint64_t, 3>& n = outputSize();
    for (std::uint64_t z = 0; z < n[2]; ++z)
        for (std::uint64_t y = 0; y < n[1]; ++y)
            for (std::uint64_t x = m_x0; x < m_xEnd; ++x)
                f(x, y, z, slabIndex(x, y, z));
}

double FlowOutput::fieldSum(int component) const
{
    // Streamed through rank 0 in the serial writer's index order: the means
    // set the scales and header values of the files, which then carry the
    // serial bits for every process count.
    const std::array<std::uint64_t, 3>& n = outputSize();
    OrderedSumStream sum;
    std::vector<double> plane;
    for (std::uint64_t z = 0; z < n[2]; ++z) {
        // Field 0 is the pressure, so component 0 is field 1. Every process has to join for every
        // z, though only rank 0 adds.
        zPlane(component + 1, z, plane);
        if (m_rank == 0)
            sum.add(plane.data(), plane.size());
    }
    double result = sum.result();
    // Replaces the result of the unused streams on the other processes.
    MPI_Bcast(&result, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    return result;
}

// Each process sums its own voxels first, without gathering planes.
double FlowOutput::squaredSum() const
{
    const double* u = m_fields[1]->data();
    const double* v = m_fields[2]->data();
    const double* w = m_fields[3]->data();
    double local = 0.0;
    forOwnVoxels([&](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t i) {
        local += u[i] * u[i] + v[i] * v[i] + w[i] * w[i];
    });
    return allSum(local);
}

void FlowOutput::meanSquaredVelocity(double& out) const
{
    // Has to be the same on every process: only a positive count enters the collective sum.
    const std::uint64_t count = averagingCount();
    out = count > 0 ? squaredSum() / static_cast<double>(count) : 0.0;
}

// A process without voxels offers the largest double, which cannot win against a real pressure. If
// the output grid itself is empty, that start value would remain, so 0 is returned.
double FlowOutput::pressureMinimum() const
{
    const double* p = m_fields[0]->data();
    double local = std::numeric_limits<double>::max();
    forOwnVoxels([&](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t i) { local = std::min(local, p[i]); });
    double global = 0.0;
    MPI_Allreduce(&local, &global, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
    const std::array<std::uint64_t, 3>& n = outputSize();
    return n[0] * n[1] * n[2] > 0 ? global : 0.0;
}

// Covers only this process's voxels, so layer sums built from these visits are partial until
// combineLayers adds them up.
void FlowOutput::visitVoxels(const VoxelVisitor& visit)
{
    double* p = m_fields[0]->data();
    const double* u = m_fields[1]->data();
    const double* w = m_fields[3]->data();
    forOwnVoxels([&](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t i) {
        visit(x, y, z, p[i], u[i], w[i]);
    });
}

// Adds the layer sums and voxel counts of all processes in place. The vectors must have the same
// length everywhere, one entry per layer of the whole grid: counts of 6 and 4 for a layer split
// over two slabs become 10.
void FlowOutput::combineLayers(std::vector<double>& p, std::vector<double>& u, std::vector<double>& w,
                               std::vector<std::uint64_t>& counts) const
{
    for (std::vector<double>* layer : {&p, &u, &w})
        MPI_Allreduce(MPI_IN_PLACE, layer->data(), static_cast<int>(layer->size()), MPI_DOUBLE, MPI_SUM,
                      MPI_COMM_WORLD);
    // The copy gives the elements the exact type that MPI_UNSIGNED_LONG_LONG stands for;
    // std::uint64_t may be another type of the same size.
    std::vector<unsigned long long> c(counts.begin(), counts.end());
    MPI_Allreduce(MPI_IN_PLACE, c.data(), static_cast<int>(c.size()), MPI_UNSIGNED_LONG_LONG, MPI_SUM,
                  MPI_COMM_WORLD);
    std::copy(c.begin(), c.end(), counts.begin());
    // A layer without pore voxels keeps its zero sums: averages of 0, not 0 / 0.
    const auto empty = static_cast<unsigned long long>(std::count(c.begin(), c.end(), 0ULL));
    if (empty > 0)
        logDebug("%llu of %llu layers along the flow direction hold no pore voxel; their averages are 0\n", empty,
                 static_cast<unsigned long long>(c.size()));
}

// Collects one z plane on rank 0, with (x, y) at x + n[0] · y. The other processes send their part
// and keep a plane of zeros. Messages carry no plane number, so all processes must ask for the
// same planes in the same order.
template <typename T, typename Value>
void FlowOutput::gatherZPlane(MPI_Datatype type, Value&& value, std::vector<T>& out) const
{
    const std::array<std::uint64_t, 3>& n = outputSize();
    const std::uint64_t ny = n[1];
    // The own part of the plane, (x, y) at (x - x0) · ny + y.
    std::vector<T> own((m_xEnd - m_x0) * ny);
    for (std::uint64_t x = m_x0; x < m_xEnd; ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            own[(x - m_x0) * ny + y] = value(x, y);
    // The other processes run the writer's loops too, on a zero plane.
    out.assign(n[0] * ny, T{});
    if (m_rank != 0) {
        // Synchronous: no process runs planes ahead into rank 0's memory.
        if (!own.empty())
            MPI_Ssend(own.data(), static_cast<int>(own.size()), type, 0, fieldPlaneTag, MPI_COMM_WORLD);
        return;
    }
    // Process r owns the planes from bounds[r] up to bounds[r + 1]. They are cut to the output
    // grid just as the sender cut its own range, so both sides agree on the message length and on
    // skipping an empty slab.
    const std::vector<std::uint64_t>& bounds = m_fields[0]->bounds();
    std::vector<T> part;
    for (int r = 0; r < m_size; ++r) {
        const std::uint64_t first = bounds[static_cast<std::size_t>(r)];
        const std::uint64_t end = std::max(first, std::min(bounds[static_cast<std::size_t>(r) + 1], n[0]));
        if (end == first)
            continue;
        // Rank 0 copies its part, since a synchronous send to itself would wait forever for a
        // receive.
        if (r == 0) {
            part = own;
        } else {
            part.resize((end - first) * ny);
            MPI_Recv(part.data(), static_cast<int>(part.size()), type, r, fieldPlaneTag, MPI_COMM_WORLD,
                     MPI_STATUS_IGNORE);
        }
        // Turns the part from y fastest to x fastest. With n[0] = 5, ny = 2 and first = 3, voxel
        // (4, 1) goes from 1 · 2 + 1 = 3 to 4 + 5 · 1 = 9.
        for (std::uint64_t x = first; x < end; ++x)
            for (std::uint64_t y = 0; y < ny; ++y)
                out[x + n[0] * y] = part[(x - first) * ny + y];
    }
}

// field counts p, u, v, w from 0. The lambda is called for own planes only, so slabIndex stays
// within the local array.
void FlowOutput::zPlane(int field, std::uint64_t z, std::vector<double>& out) const
{
    const OverlapVolumeD& f = *m_fields[static_cast<std::size_t>(field)];
    gatherZPlane(MPI_DOUBLE, [&](std::uint64_t x, std::uint64_t y) { return f.data()[slabIndex(x, y, z)]; }, out);
}

// Only rank 0's disk counts, and every process gets the same number.
std::uint64_t freeOutputBytesOnRoot()
{
    unsigned long long bytes = 0;
    if (worldRank() == 0) {
        // With an error code current_path does not throw on a file system error, which would leave
        // the other processes waiting in the broadcast.
        std::error_code ec;
        bytes = freeDiskSpaceKB(std::filesystem::current_path(ec).string()) * 1024ULL;
    }
    MPI_Bcast(&bytes, 1, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    return bytes;
}

// The text goes in as an argument to %s, so a percent sign in it is not taken as a format.
void FlowOutput::checkResultsFile(bool failed, const std::string& text) const
{
    mpiCheckError(m_rank, failed ? 1 : 0, "%s", text.c_str());
}

void FlowOutput::logPressureDrop(double drop) const
{
    // The drop reaches the output halved when the solved domain was mirrored.
    logMessage("Physical pressure drop:    %14.6e Pa %e\n", drop, inputs().mirrorAxis != 0 ? 2.0 * drop : drop);
}

// Rank 0's outcome decides; the argument is overwritten on the other processes, so that all of
// them take the same branch afterwards.
bool FlowOutput::agreeOnSuccess(bool success) const
{
    int value = success ? 1 : 0;
    MPI_Bcast(&value, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return value == 1;
}

} // namespace tessaro::pdesolver::mpi
