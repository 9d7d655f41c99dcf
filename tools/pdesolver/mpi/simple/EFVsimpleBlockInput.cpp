// Velocity/pressure blocks of restart files into the slab fields: rank 0
// reads one z plane of a section at a time and sends every process only the
// cells of its own planes.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/MpiMessages.h"
#include "tools/pdesolver/simple/RestartInput.h"

#include <mpi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

namespace {

constexpr int blockTag = 7;

// Where an own cell of a process takes its value from in a block covering
// [x0, x1) along x: the stored cell itself, or with an unfolded mirror the
// stored cell of its image nx - 1 - x (with the components' signs of the
// image). When both lie in the block the later one of the file's x order
// wins, the image at a tie, as writing them in that order would leave it.
struct CellSource
{
    std::uint64_t x = 0; // own global plane
    std::uint64_t from = 0;
    bool image = false;
};

std::vector<CellSource> cellSources(std::uint64_t first, std::uint64_t end, std::uint64_t nx, std::uint64_t x0,
                                    std::uint64_t x1, bool unfold)
{
    std::vector<CellSource> sources;
    for (std::uint64_t x = first; x < end; ++x) {
        const std::uint64_t mirrored = nx - 1 - x;
        const bool direct = x >= x0 && x < x1;
        const bool image = unfold && mirrored >= x0 && mirrored < x1;
        if (image && (!direct || mirrored >= x))
            sources.push_back({x, mirrored, true});
        else if (direct)
            sources.push_back({x, x, false});
    }
    return sources;
}

// Rank 0: count values of one plane, widened to doubles; false when the file
// ends first.
bool readPlaneValues(std::FILE* file, bool asFloat, std::uint64_t count, std::vector<double>& values,
                     std::vector<float>& raw)
{
    values.resize(count);
    if (file == nullptr)
        return false;
    if (!asFloat)
        return std::fread(values.data(), sizeof(double), count, file) == count;
    raw.resize(count);
    if (std::fread(raw.data(), sizeof(float), count, file) != count)
        return false;
    for (std::uint64_t e = 0; e < count; ++e)
        values[e] = raw[e];
    return true;
}

std::string planeText(const std::string& fileName, const char* section, std::uint32_t z)
{
    char text[64];
    std::snprintf(text, sizeof text, " ends inside the %s block at plane z = %u.", section, static_cast<unsigned>(z));
    return fileName + text;
}

// Rank 0 knows every process's cells (index = rank), the others only their
// own (index 0).
std::vector<std::vector<CellSource>> processCells(int rank, const OverlapVolumeD& layout, std::uint64_t nx,
                                                  std::uint64_t x0, std::uint64_t x1, bool unfold)
{
    const std::vector<std::uint64_t>& bounds = layout.bounds();
    if (rank != 0)
        return {cellSources(layout.firstPlane(), layout.firstPlane() + layout.ownPlanes(), nx, x0, x1, unfold)};
    std::vector<std::vector<CellSource>> cells(bounds.size() - 1);
    for (std::size_t r = 0; r + 1 < bounds.size(); ++r)
        cells[r] = cellSources(bounds[r], bounds[r + 1], nx, x0, x1, unfold);
    return cells;
}

// Collective: rank 0's plane of by rows of bx cells of width values (x from
// x0) reaches every process as the values of its own cells, row by row in
// own, one message per process; image cells take the signs.
void distributePlane(int rank, const std::vector<double>& plane, std::size_t width, std::uint64_t bx,
                     std::uint64_t by, std::uint64_t x0, const std::vector<std::vector<CellSource>>& cells,
                     const double* signs, std::vector<double>& own)
{
    auto pack = [&](const std::vector<CellSource>& list) {
        own.clear();
        for (std::uint64_t j = 0; j < by; ++j)
            for (const CellSource& cell : list) {
                const double* stored = plane.data() + (j * bx + (cell.from - x0)) * width;
                for (std::size_t c = 0; c < width; ++c)
                    own.push_back(cell.image ? signs[c] * stored[c] : stored[c]);
            }
    };
    if (rank == 0) {
        for (std::size_t r = 1; r < cells.size(); ++r)
            if (!cells[r].empty() && by > 0) {
                pack(cells[r]);
                sendBytes(own.data(), own.size() * sizeof(double), static_cast<int>(r), blockTag);
            }
        pack(cells[0]);
        return;
    }
    own.resize(by * cells[0].size() * width);
    if (!own.empty())
        receiveBytes(own.data(), own.size() * sizeof(double), 0, blockTag);
}

} // namespace

void EFVsimple::scatterBlock(std::FILE* file, const std::string& fileName, bool velocityAsFloat,
                             bool pressureAsFloat, const std::array<std::uint64_t, 3>& extent,
                             const std::array<std::uint64_t, 3>& start, bool unfoldMirrorX, ShortReadText shortRead,
                             bool reportPerProcess)
{
    const std::uint64_t bx = extent[0], by = extent[1];
    const std::uint64_t x0 = start[0], y0 = start[1], z0 = start[2];
    const std::uint64_t first = u->firstPlane();
    const auto cells = processCells(rank, *u, nx, x0, x0 + bx, unfoldMirrorX);
    std::vector<double> plane, own;
    std::vector<float> raw;
    OverlapVolumeD* velocity[3] = {u.get(), v.get(), w.get()};
    for (int section = 0; section < 2; ++section) {
        const std::size_t width = section == 0 ? 3 : 1;
        // The image of a face velocity keeps its mirror-axis component and
        // turns the others; the pressure turns.
        const double signs[3] = {section == 0 ? 1.0 : -1.0, -1.0, -1.0};
        const bool asFloat = section == 0 ? velocityAsFloat : pressureAsFloat;
        const char* name = section == 0 ? "velocity" : "pressure";
        for (std::uint64_t z = z0; z < z0 + extent[2]; ++z) {
            const bool failed = rank == 0 && !readPlaneValues(file, asFloat, width * bx * by, plane, raw);
            const auto text = [&] { return shortRead(fileName, name, static_cast<std::uint32_t>(z)); };
            if (reportPerProcess) {
                mpiCheckError(rank, failed ? 1 : 0, "%s", failed ? text().c_str() : "");
            } else {
                int stop = failed ? 1 : 0;
                MPI_Bcast(&stop, 1, MPI_INT, 0, MPI_COMM_WORLD);
                if (stop != 0)
                    failOnEveryRank(rank, "%s", text().c_str());
            }
            distributePlane(rank, plane, width, bx, by, x0, cells, signs, own);
            std::size_t e = 0;
            for (std::uint64_t j = 0; j < by; ++j)
                for (const CellSource& cell : cells[0]) {
                    const std::uint64_t l = lowerOverlapWidth + cell.x - first;
                    if (section == 0) {
                        for (std::size_t c = 0; c < 3; ++c)
                            *velocity[c]->at(l, y0 + j, z) = own[e + c];
                    } else {
                        *p->at(l, y0 + j, z) = own[e];
                    }
                    e += width;
                }
        }
    }
}

void EFVsimple::readRestartRecords(const pdesolver::LegacyRestartPlan& plan)
{
    // Per z plane nx · ny records of p, u, v, w, x fastest.
    const std::uint64_t first = u->firstPlane();
    const auto cells = processCells(rank, *u, nx, 0, nx, false);
    std::vector<double> plane, own;
    std::vector<float> raw;
    const double signs[4] = {1.0, 1.0, 1.0, 1.0};
    for (std::uint64_t z = 0; z < nz; ++z) {
        int stop = rank == 0 && !readPlaneValues(plan.file, plan.asFloat, 4 * nx * ny, plane, raw) ? 1 : 0;
        MPI_Bcast(&stop, 1, MPI_INT, 0, MPI_COMM_WORLD);
        if (stop != 0)
            failOnEveryRank(rank, "Error reading %s: the file ended early.\n", plan.fieldName.c_str());
        distributePlane(rank, plane, 4, nx, ny, 0, cells, signs, own);
        std::size_t e = 0;
        for (std::uint64_t j = 0; j < ny; ++j)
            for (const CellSource& cell : cells[0]) {
                const std::uint64_t l = lowerOverlapWidth + cell.x - first;
                *p->at(l, j, z) = own[e];
                *u->at(l, j, z) = own[e + 1];
                *v->at(l, j, z) = own[e + 2];
                *w->at(l, j, z) = own[e + 3];
                e += 4;
            }
    }
}

void EFVsimple::readVelocityPressureBlock(std::FILE* file, const std::string& fileName, bool velocityAsFloat,
                                          bool pressureAsFloat, const std::array<std::uint32_t, 3>& blockExtent,
                                          const std::array<std::uint32_t, 6>& box)
{
    const std::uint32_t x0 = box[0], y0 = box[1], z0 = box[2], x1 = box[3], y1 = box[4], z1 = box[5];
    if (x1 < x0 || y1 < y0 || z1 < z0 || blockExtent[0] != x1 - x0 || blockExtent[1] != y1 - y0 ||
        blockExtent[2] != z1 - z0 || x1 > nx || y1 > ny || z1 > nz)
        failOnEveryRank(rank, "The data size in .vap does not fit the asked domain!");
    scatterBlock(file, fileName, velocityAsFloat, pressureAsFloat, {blockExtent[0], blockExtent[1], blockExtent[2]},
                 {x0, y0, z0}, mirrorDomain == 1, planeText, true);
}

} // namespace tessaro::pdesolver::mpi
