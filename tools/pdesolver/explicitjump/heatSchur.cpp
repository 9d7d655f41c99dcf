/*
 * Solves for one unknown per cell face across which beta changes, rather than one per cell, with
 * an FFT solve over the whole grid behind each operator application. The constructor scans the
 * voxels twice, first to count those faces, then to fill arrays grouped by axis. apply() spreads
 * face values into the FFT volume, solves there in place and turns the result into face residuals;
 * effectiveValue() takes a solution, rebuilds the field from it and sums the flux. They share the
 * volume's buffer through field, so apply() overwrites what the flux sums read.
 */
#include "tools/pdesolver/explicitjump/heatSchur.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/explicitjump/HeatSchurKernels.h"

#include <cmath>
#include <algorithm>
#include <new>

namespace tessaro::pdesolver {

heatSchur::heatSchur(const HeatSchurSetup& setup)
    : equation(setup.equation), nx(setup.dims[0]), ny(setup.dims[1]), nz(setup.dims[2]),
      U0(setup.U0), U1(setup.U1), outputFloat(setup.outputFloat), writeJumps(setup.writeJumps),
      writeFlux(setup.writeFlux), solutionFile(setup.solutionFile),
      geometryFile(setup.geometryFile), loadRestartFile(setup.loadRestartFile),
      saveRestartFile(setup.saveRestartFile), resultsFile(setup.resultsFile),
      gradientDirection(setup.gradientDirection), threads(setup.threads), beta(setup.beta),
      tolerance(setup.tolerance), estimateOnly(setup.estimateOnly), mirrorAxis(setup.mirrorAxis),
      dirichletAxis(setup.dirichletAxis), symmetricX(setup.symmetric[0]),
      symmetricY(setup.symmetric[1]), symmetricZ(setup.symmetric[2]), m_voxels(setup.voxels),
      m_freeDiskBytes(setup.freeDiskBytes)
{
    cellCount = nx * ny * nz;
    if (cellCount == 0 || m_voxels == nullptr)
        logError("Error in solver: the structure is empty!\n");
    if (gradientDirection < 0 || gradientDirection > 2)
        logError("Error in solver: invalid gradient direction %d!\n", gradientDirection);
    // The coefficient table must cover every material of the structure, or a
    // face would read outside it.
    std::array<bool, 256> present{};
    for (std::uint64_t l = 0; l < cellCount; ++l)
        present[m_voxels[l]] = true;
    // Material numbers index beta directly: a table of 3 entries covers materials 0 to 2, so a
    // voxel of material 3 is reported.
    for (int m = 0; m < 256; ++m) {
        if (present[m] && static_cast<std::size_t>(m) >= beta.size())
            logError("solverInput error: no Beta value for material %d of the structure\n", m);
    }
    for (int d = 0; d < 3; ++d)
        voxelLength[d] = setup.voxelLength[d];

    // dirichletAxis and mirrorAxis count from 1, with 0 for none, whereas gradientDirection counts
    // from 0.
    if (dirichletAxis == 1)
        boundaryX = 3;
    else if (dirichletAxis == 2)
        boundaryY = 3;
    else if (dirichletAxis == 3)
        boundaryZ = 3;
    // The mirrored box spans twice the imposed difference.
    if (mirrorAxis != 0)
        U1 = (U1 - U0) + U1;

    // Lengths are scaled so that the box measures 1 along the gradient. With 100 cells along x and
    // voxel lengths 2, 2, 4, a gradient in x gives 0.01, 0.01, 0.02.
    const double s = 1.0 / static_cast<double>(extent(gradientDirection));
    for (int d = 0; d < 3; ++d)
        scaledVoxel[d] = s * voxelLength[d] / voxelLength[gradientDirection];

    betaVolume = 0.0;
    // This pass only counts. The x, y and z faces then lie one after another in each face array,
    // and the running sums are where the groups start.
    facesX = scanFaces(0, false, 0);
    facesY = scanFaces(1, false, facesX);
    facesZ = scanFaces(2, false, facesX + facesY);
    faceCount = facesX + facesY + facesZ;

    boundaryLabelX = boundaryLabelY = boundaryLabelZ = "Periodic";
    std::string* labels[3] = {&boundaryLabelX, &boundaryLabelY, &boundaryLabelZ};
    const bool symmetricFlags[3] = {symmetricX, symmetricY, symmetricZ};
    for (int d = 0; d < 3; ++d) {
        if (d == gradientDirection ? mirrorAxis != 0 : symmetricFlags[d])
            *labels[d] = "Symmetric";
    }

    // The estimate needs faceCount, so it follows the counting pass, and it precedes the large
    // allocations. It can throw out of the constructor, in which case the destructor does not run;
    // nothing has been registered with the tracker by then. After an estimateOnly return there is
    // no volume, so the solving methods must not be used.
    estimate(setup.memoryLimitMB);
    if (estimateOnly)
        return;

    // The field lives in the FFT volume, registered there; of the former
    // two-double field buffer this keeps only the one-double remainder.
    MemoryTracker::instance().add(this, "RURoreExtra", (cellCount + nx + ny + nz) * 8);
    // Tells the destructor whether there is an entry to remove, since the estimateOnly return
    // above comes before the registration.
    m_extraRegistered = true;
    rhs.resize(faceCount);
    coefficient.resize(faceCount);
    fromCell = std::make_unique<IntVector>(faceCount);
    toCell = std::make_unique<IntVector>(faceCount);
    // Raw pointers for the fill pass and the flux loop. Without faces there is no entry 0 to point
    // at, so they stay null.
    m_from = faceCount > 0 ? &fromCell->entry(0) : nullptr;
    m_to = faceCount > 0 ? &toCell->entry(0) : nullptr;

    // Boundary code 3 (odd about the box faces) is the volume's sine kind 2.
    const auto kind = [](int code) { return code == 3 ? 2 : 0; };
    m_volume = std::make_unique<FFTVolume>(
        std::array<std::uint64_t, 3>{nx, ny, nz},
        std::array<double, 3>{scaledVoxel[0], scaledVoxel[1], scaledVoxel[2]}, setup.fftEstimate,
        std::array<std::int32_t, 3>{kind(boundaryX), kind(boundaryY), kind(boundaryZ)},
        static_cast<unsigned>(threads > 0 ? threads : 1));
    // field is borrowed from m_volume, which owns the memory. Positions in it follow the volume's
    // px and py, not nx and ny, which is why faces keep slots besides their cell numbers.
    field = m_volume->data;
    m_rowStride = m_volume->px;
    m_rowCount = m_volume->py;
    m_volume->clear();

    // Slots are below px * py * pz, so up to this size they fit 32 bits and a face costs 8 bytes
    // instead of 16. A 1024 x 1024 x 1024 volume qualifies, 2048 x 2048 x 2048 does not. The
    // choice must be made before the fill pass, because setSlots() looks at which array exists.
    if (m_volume->px * m_volume->py * m_volume->pz <= std::uint64_t(UINT32_MAX)) {
        m_fromSlots32 = std::make_unique<std::uint32_t[]>(faceCount);
        m_toSlots32 = std::make_unique<std::uint32_t[]>(faceCount);
        MemoryTracker::instance().add(&m_fromSlots32, "IntVector", 8 * faceCount);
    } else {
        m_fromSlots = std::make_unique<IntVector>(faceCount);
        m_toSlots = std::make_unique<IntVector>(faceCount);
        m_fromSlot = faceCount > 0 ? &m_fromSlots->entry(0) : nullptr;
        m_toSlot = faceCount > 0 ? &m_toSlots->entry(0) : nullptr;
    }
    betaVolume = 0.0;
    // The fill pass must find exactly the faces counted before, as the group starts come from
    // those counts; otherwise groups would overlap or run past the arrays.
    scanFaces(0, true, 0);
    scanFaces(1, true, facesX);
    scanFaces(2, true, facesX + facesY);
    jumps.resize(faceCount);
}

heatSchur::~heatSchur()
{
    if (m_extraRegistered)
        MemoryTracker::instance().remove(this);
    // The 32-bit arrays were registered under the member's address, a key separate from this, so
    // they need their own removal.
    if (m_fromSlots32)
        MemoryTracker::instance().remove(&m_fromSlots32);
}

void heatSchur::setSlots(std::uint64_t f, std::uint64_t from, std::uint64_t to)
{
    if (m_fromSlots32) {
        m_fromSlots32[f] = static_cast<std::uint32_t>(from);
        m_toSlots32[f] = static_cast<std::uint32_t>(to);
    } else {
        m_fromSlot[f] = static_cast<std::int64_t>(from);
        m_toSlot[f] = static_cast<std::int64_t>(to);
    }
}

// Walks the cells in storage order and looks at the face towards the +1 neighbour along d. A face
// counts where beta differs, not where the material number does: two materials with equal beta
// have none between them. Returns the number found; with store set it also writes them from index
// first on.
std::uint64_t heatSchur::scanFaces(int d, bool store, std::uint64_t first)
{
    const bool dirichlet = boundary(d) == 3;
    const std::uint64_t n = extent(d);
    const std::uint64_t stride = d == 0 ? 1 : d == 1 ? nx : nx * ny;
    const double h = scaledVoxel[d];
    std::uint64_t count = 0;
    double volume = 0.0;
    if (store)
        m_planeStart[d].assign(nz + 1, static_cast<std::int64_t>(first));
    for (std::uint64_t k = 0; k < nz; ++k) {
        // Faces of plane k occupy the range from entry k up to, not including, entry k + 1. With
        // first = 10 and planes holding 2, 0 and 3 faces the entries are 10, 12, 12, 15; an empty
        // plane gives an empty range.
        if (store)
            m_planeStart[d][k] = static_cast<std::int64_t>(first + count);
        for (std::uint64_t j = 0; j < ny; ++j) {
            for (std::uint64_t i = 0; i < nx; ++i) {
                const std::uint64_t l = i + nx * (j + ny * k);
                const std::uint64_t position = d == 0 ? i : d == 1 ? j : k;
                // The +1 neighbour wraps to index 0 of the axis; there is no
                // face across a Dirichlet end.
                const bool last = position + 1 == n;
                // Stepping back position strides reaches index 0 of the same line: with nx = 4,
                // cell 7 (i = 3, j = 1) wraps to 7 - 3 = 4. On an axis one cell long the neighbour
                // is the cell itself, which yields no face.
                const std::uint64_t next = last ? l - position * stride : l + stride;
                const std::uint8_t m = material(l);
                const std::uint8_t mNext = (last && dirichlet) ? m : material(next);
                const double b = beta[m];
                const double bNext = beta[mNext];
                // Summed before the skip below, so that cells without a face count too, and for
                // one axis only, as each scan visits the whole grid.
                if (d == 0)
                    volume += b;
                if (b == bNext)
                    continue;
                if (store) {
                    const std::uint64_t f = first + count;
                    m_from[f] = static_cast<std::int64_t>(l);
                    m_to[f] = static_cast<std::int64_t>(next);
                    setSlots(f, slotOf(i, j, k), slotOfCell(next));
                    // Twice the relative contrast of the two cells: b = 1 and bNext = 3 give 2 * 2
                    // / 4 = 1, hence a coefficient of 1 / h and, on the gradient axis, a
                    // right-hand side of -1. Faces of the other axes have no imposed part.
                    const double t = 2.0 * (bNext - b) / (b + bNext);
                    *coefficient.at(f) = t / h;
                    *rhs.at(f) = d == gradientDirection ? -t : 0.0;
                }
                ++count;
            }
        }
    }
    if (store)
        m_planeStart[d][nz] = static_cast<std::int64_t>(first + count);
    if (d == 0)
        betaVolume = scaledVoxel[0] * scaledVoxel[1] * scaledVoxel[2] * volume;
    return count;
}

std::uint64_t heatSchur::groupBegin(int d) const
{
    return d == 0 ? 0 : d == 1 ? facesX : facesX + facesY;
}

std::uint64_t heatSchur::groupEnd(int d) const
{
    return d == 0 ? facesX : d == 1 ? facesX + facesY : faceCount;
}

// Mean of the source that v produces over all cells, or 0 when no centring is wanted. Each of a
// face's two cells receives -v / (2h): x faces summing to 4 with h = 0.5 total -8, which over 8
// cells is a mean of -1.
double heatSchur::sourceMean(const Vector& v, bool centre) const
{
    // Each face puts the same amount into two cells, so the field's total
    // follows from the face values without a pass over the grid.
    if (!centre)
        return 0.0;
    std::int64_t first[3], count[3];
    for (int d = 0; d < 3; ++d) {
        first[d] = static_cast<std::int64_t>(groupBegin(d));
        count[d] = static_cast<std::int64_t>(groupEnd(d) - groupBegin(d));
    }
    double faces[3];
    kernels::sumThreeRanges(v.data(), first, count, faces);
    double sum = 0.0;
    for (int d = 0; d < 3; ++d)
        sum += -2.0 * faces[d] / (2.0 * scaledVoxel[d]);
    return sum / static_cast<double>(cellCount);
}

void heatSchur::spreadSource(const Vector& v)
{
    // Only the fully periodic problem has the zero mode to remove.
    const bool centre = boundaryX == 0 && boundaryY == 0 && boundaryZ == 0;
    const double mean = sourceMean(v, centre);
    const std::int64_t* starts[3] = {m_planeStart[0].data(), m_planeStart[1].data(), m_planeStart[2].data()};
    const double weights[3] = {1.0 / (2.0 * scaledVoxel[0]), 1.0 / (2.0 * scaledVoxel[1]),
                               1.0 / (2.0 * scaledVoxel[2])};
    // The slot pointers are 32 or 64 bits wide depending on the volume, so the lambda is generic
    // and is compiled for both.
    withSlots([&](const auto* from, const auto* to) {
        kernels::spreadSource(field, static_cast<std::int64_t>(m_rowStride * m_rowCount),
                              static_cast<std::int64_t>(nz), v.data(), from, to, starts, weights, centre, mean);
    });
}

// Applies the face operator to x and writes the result to y, which is not resized here and must
// already hold faceCount entries. Without faces y is left untouched.
void heatSchur::apply(const Vector& x, Vector& y)
{
    if (faceCount == 0)
        return;
    const std::int64_t* starts[3] = {m_planeStart[0].data(), m_planeStart[1].data(), m_planeStart[2].data()};
    const auto planeDoubles = static_cast<std::int64_t>(m_rowStride * m_rowCount);
    const auto planes = static_cast<std::int64_t>(nz);
    if (!fusePlanePasses) {
        spreadSource(x);
        m_volume->solveInPlace();
        withSlots([&](const auto* from, const auto* to) {
            kernels::faceResidual(y.data(), x.data(), field, coefficient.data(), from, to, starts, planes,
                                  planeDoubles, static_cast<std::int64_t>(m_rowStride), static_cast<std::int64_t>(ny));
        });
        return;
    }
    // A plane is spread just before its forward transforms and its faces'
    // residuals taken right after its backward ones: the field is not read
    // back from memory for either.
    const bool centre = boundaryX == 0 && boundaryY == 0 && boundaryZ == 0;
    // Needed up front: planes are centred as they are filled, when the later ones have not been
    // written yet, so the mean cannot come from the field.
    const double mean = sourceMean(x, centre);
    const double weights[3] = {1.0 / (2.0 * scaledVoxel[0]), 1.0 / (2.0 * scaledVoxel[1]),
                               1.0 / (2.0 * scaledVoxel[2])};
    const double* v = x.data();
    double* out = y.data();
    const double* c = coefficient.data();
    double* u = field;
    // Beyond the caches the residuals are written without fetching their
    // lines first: the plane passes over the volume evict them anyway.
    constexpr std::int64_t streamingBytes = std::int64_t(64) << 20;
    // The limit is 64 MiB, or 8388608 doubles: a volume of 256 x 256 x 256 takes 128 MiB and
    // streams, one of 128 x 128 x 128 takes 16 MiB and does not.
    const bool stream = planes * planeDoubles * static_cast<std::int64_t>(sizeof(double)) > streamingBytes;
    withSlots([&](const auto* from, const auto* to) {
        FFTVolume::PlaneWork work;
        work.fill = [&](std::int64_t p) {
            kernels::spreadSourcePlane(u, planeDoubles, planes, p, v, from, to, starts, weights, centre, mean);
        };
        // The x and y faces join two cells of one plane, so that plane suffices. The z faces join
        // two planes and are handled by the pair callback below.
        work.solved = [&](std::int64_t p) {
            kernels::faceResidualInPlane(out, v, u, c, from, to, starts, p, stream);
        };
        work.pairSolved = [&](std::int64_t p) {
            kernels::faceResidualAcross(out, v, u, c, from, to, starts, p, stream);
        };
        m_volume->solveInPlace(work);
    });
}

// Rebuilds the field from jumps, which it negates in place and leaves negated; fluxSum() reads
// them with that sign. Calling it twice without assigning jumps anew would flip the sign back.
void heatSchur::computeField()
{
    // With beta uniform there is no source, so the field is zero.
    if (faceCount == 0) {
        m_volume->clear();
        return;
    }
    jumps.negate();
    if (!fusePlanePasses) {
        spreadSource(jumps);
        m_volume->solveInPlace();
        return;
    }
    // Each plane's source written just before its forward transforms, as
    // apply() does: the same values without a pass of its own.
    const bool centre = boundaryX == 0 && boundaryY == 0 && boundaryZ == 0;
    const double mean = sourceMean(jumps, centre);
    const std::int64_t* starts[3] = {m_planeStart[0].data(), m_planeStart[1].data(), m_planeStart[2].data()};
    const double weights[3] = {1.0 / (2.0 * scaledVoxel[0]), 1.0 / (2.0 * scaledVoxel[1]),
                               1.0 / (2.0 * scaledVoxel[2])};
    const auto planeDoubles = static_cast<std::int64_t>(m_rowStride * m_rowCount);
    const auto planes = static_cast<std::int64_t>(nz);
    const double* v = jumps.data();
    withSlots([&](const auto* from, const auto* to) {
        FFTVolume::PlaneWork work;
        work.fill = [&](std::int64_t p) {
            kernels::spreadSourcePlane(field, planeDoubles, planes, p, v, from, to, starts, weights, centre, mean);
        };
        m_volume->solveInPlace(work);
    });
}

// Effective coefficient along the gradient for the face solution x. The order matters: jumps must
// be set before computeField(), and fluxSum() reads both jumps and field. For a uniform beta no
// faces exist and the result is beta itself, as betaVolume / volume.
double heatSchur::effectiveValue(const Vector& x)
{
    if (gradientDirection < 0 || gradientDirection > 2)
        return 0.0;
    jumps.assign(x);
    if (jumps.count() != faceCount)
        jumps.resize(faceCount);
    computeField();
    const double volume = static_cast<double>(nx) * static_cast<double>(ny)
                          * static_cast<double>(nz) * scaledVoxel[0] * scaledVoxel[1]
                          * scaledVoxel[2];
    return fluxSum(gradientDirection) / volume;
}

// Volume integral of the flux along d. Summing beta times the field differences by parts cancels
// the terms where beta is equal on both sides, so a loop over faces replaces one over cells.
double heatSchur::fluxSum(int d) const
{
    const bool dirichlet = boundary(d) == 3;
    double q = d == gradientDirection ? betaVolume : 0.0;
    if (dirichlet)
        q *= 2.0;
    const std::uint64_t n = extent(d);
    const std::uint64_t stride = d == 0 ? 1 : d == 1 ? nx : nx * ny;
    const double h = scaledVoxel[d];
    const double cellVolume = scaledVoxel[0] * scaledVoxel[1] * scaledVoxel[2];
    const int mirrored = mirrorAxis - 1; // -1: none
    // With mirrorAxis = 1 and nx = 8, the y and z sums take faces whose cell has i below 4 and
    // double them afterwards, while the x sum uses all its faces.
    const bool halfOnly = mirrored >= 0 && mirrored != d;
    double faces = 0.0;
    for (std::uint64_t f = groupBegin(d); f < groupEnd(d); ++f) {
        const auto l = static_cast<std::uint64_t>(m_from[f]);
        // Inverts l = i + nx * (j + ny * k): for nx = 4 and ny = 3, cell 23 gives i = 3, j = 2, k
        // = 1.
        const std::uint64_t i = l % nx;
        const std::uint64_t j = (l / nx) % ny;
        const std::uint64_t k = l / (nx * ny);
        if (halfOnly) {
            const std::uint64_t c = mirrored == 0 ? i : mirrored == 1 ? j : k;
            if (c >= extent(mirrored) / 2)
                continue;
        }
        const std::uint64_t position = d == 0 ? i : d == 1 ? j : k;
        const std::uint64_t next = position + 1 == n ? l - position * stride : l + stride;
        const double bFrom = beta[material(l)];
        const double bTo = beta[material(next)];
        const double uFrom = field[fromSlotOf(f)];
        const double uTo = field[toSlotOf(f)];
        const double v = *jumps.at(f);
        // With bFrom = 1, bTo = 3, h = 0.5, v = 1 and both field values 0.25, the periodic form
        // gives -1 + 0.5 = -0.5 and the Dirichlet form -2 * (0.5 + 1) = -3. The latter uses both
        // cells and is halved at the end; betaVolume was doubled beforehand to come out unchanged.
        const double b = dirichlet ? (bFrom - bTo) * (v / 2.0 + (uFrom + uTo) / h)
                                   : (bFrom - bTo) * uTo / h + bFrom * v / 2.0;
        faces += b * cellVolume;
    }
    // The faces of the mirrored half stand for both halves; the imposed part
    // already covers the whole grid and must not be doubled with them.
    if (halfOnly)
        faces *= 2.0;
    q += faces;
    if (dirichlet)
        q /= 2.0;
    return q;
}

// Fills out with the flux along each axis for the one imposed gradient. It solves nothing itself:
// field and jumps must still be those of the last effectiveValue() call, with no apply() in
// between.
void heatSchur::effectiveCoefficients(double out[3])
{
    const double volume = scaledVoxel[1] * scaledVoxel[0] * scaledVoxel[2]
                          * static_cast<double>(nx) * static_cast<double>(ny)
                          * static_cast<double>(nz);
    for (int d = 0; d < 3; ++d)
        out[d] = fluxSum(d) / volume;
    logDebug("Effective coefficient (%d,%d)   : %1.8e\n", gradientDirection, gradientDirection,
             out[gradientDirection]);
}

void heatSchur::estimate(std::int64_t memoryLimitMB)
{
    // A negative limit turns off the whole estimate, the disk check included, unless the run is
    // for the estimate alone.
    if (memoryLimitMB < 0 && !estimateOnly)
        return;
    const double n = static_cast<double>(cellCount);
    const double m = static_cast<double>(faceCount);
    // The larger of two needs, not their sum: for 1000 cells and 50 faces, 88 * 50 = 4400 bytes
    // against 8000 for the flux, so 8000 counts.
    const double extra = writeFlux ? std::max(88.0 * m, 8.0 * n) : 88.0 * m;
    memoryEstimate = 8.0 * static_cast<double>(nx + ny + nz) + 16.0 * n + 8.0 * n + 24.0 * m + n
                     + 16.0 * m + extra;
    // Bytes per stored value. A million cells without faces need 4001024 bytes in float output,
    // and 16001024 with the three flux values per cell.
    const double s = outputFloat != 0 ? 4.0 : 8.0;
    diskEstimate = s * n + 1024.0 + 8.0 * m + (writeFlux ? 3.0 * s * n : 0.0)
                   + (writeJumps ? 4.0 * m : 0.0);
    printEstimate("memory", memoryEstimate);
    printEstimate("disk  ", diskEstimate);
    if (estimateOnly) {
        logDebug("###EstimatedMemoryRequirement### %1.1f KB \n", memoryEstimate / 1024.0);
        logDebug("###EstimatedDiskSpace### %1.1f KB\n", diskEstimate / 1024.0);
        if (memoryLimitMB > 0 && memoryEstimate / 1048576.0 > static_cast<double>(memoryLimitMB)) {
            logDebug("    which is smaller than value set for EstimateMemory: %ld MB\n",
                     static_cast<long>(memoryLimitMB));
            throw RunEnded(0);
        }
        return;
    }
    // A full disk (0 bytes free) is checked like any other.
    if (const std::optional<std::uint64_t> free = freeDiskBytes(); free && diskEstimate > static_cast<double>(*free))
        logError("Error in solver: the free disk space is too small for the solution file: "
                 "%.0f bytes are needed, %.0f bytes are available\n",
                 diskEstimate, static_cast<double>(*free));
}

// A callback from the setup takes precedence over asking the system. An empty result means the
// size is unknown, and estimate() then skips its disk check.
std::optional<std::uint64_t> heatSchur::freeDiskBytes() const
{
    if (m_freeDiskBytes)
        return m_freeDiskBytes();
    // The query gives 0 for a file system it cannot ask as well as for a
    // full one; only a known size tells them apart.
    if (totalDiskSpaceKB(".") == 0)
        return std::nullopt;
    return freeDiskSpaceKB(".") * 1024;
}

} // namespace tessaro::pdesolver
