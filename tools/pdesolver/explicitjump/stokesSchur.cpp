// The explicit-jump Stokes operator: interface sets, the periodic Stokes
// solve and the operator products.
#include "tools/pdesolver/explicitjump/stokesSchur.h"

#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/explicitjump/ChunkedSum.h"
#include "tools/pdesolver/explicitjump/StokesSchurKernels.h"
#include "tools/pdesolver/s_field.h"

#include <cmath>
#include <limits>
#include <vector>

namespace tessaro::pdesolver {

namespace {

using Side = kernels::TangentialSide;
// setupInterface() walks the tangential sides in this order on both passes, so it also fixes the
// order of the wall pairs that belong to one pore face.
const auto& sideOrder = kernels::tangentialSides;

} // namespace

// This constructor leaves the structure pointer null; the one taking a voxel field delegates here
// and then sets it. No interface list is built yet: that is the work of setupInterface().
stokesSchur::stokesSchur(const StokesSchurSetup& setup, const std::array<std::uint64_t, 3>& extents)
    : equationLabel(setup.equationLabel)
    , threads(setup.threads)
    , solverType(setup.solverType)
    , slipLength(setup.slipLength)
    , fftEstimate(setup.fftEstimate)
    , voxelLength(setup.voxelLength)
    , viscosity(setup.viscosity)
    , density(setup.density)
    , pressureDifference(setup.pressureDifference)
    , h(setup.h)
    , addInletOut(setup.addInletOut)
    , inletLength(setup.inletLength)
    , outletLength(setup.outletLength)
    , outputPrecisionFloat(setup.outputPrecisionFloat)
    , velocityInterpolation(setup.velocityInterpolation)
    , meanVelocityValue(setup.meanVelocity)
    , meanVelocityGiven(setup.meanVelocityGiven)
    , noSlip(setup.noSlip)
{
    dims = extents;
    N = dims[0] * dims[1] * dims[2];
    planeSize = dims[0] * dims[1];
    // The number of faces per component that meanVelocity() divides by, with one layer less along
    // an axis flagged noSlip. A 10 x 10 x 10 box with noSlip on x gives 9 * 10 * 10 = 900. An
    // extent of 1 on such an axis gives 0, which meanVelocity() answers with a zero mean.
    averagingCount = 1;
    for (std::size_t a = 0; a < 3; ++a)
        averagingCount *= dims[a] - (noSlip[a] ? 1 : 0);
}

stokesSchur::stokesSchur(const StokesSchurSetup& setup, const s_field& structureIn)
    : stokesSchur(setup, std::array<std::uint64_t, 3>{structureIn.nx(), structureIn.ny(), structureIn.nz()})
{
    // Kept as a plain pointer without ownership, so the field has to outlive its use through this
    // object.
    structure = &structureIn;
}

stokesSchur::~stokesSchur()
{
    // The tracker entry is keyed by the address of m_ordered, so it has to go before that address
    // can belong to something else.
    MemoryTracker::instance().remove(&m_ordered);
}

// Classifies the lower d-face of each voxel for the three axes. The same scan runs twice, first to
// count and then to fill lists of exactly the counted size. The settings and the Brinkman data
// (brinkman, kinv) must be in place beforehand, since they decide which lists a face enters.
int stokesSchur::setupInterface(const s_field& s)
{
    // An unknown type returns before any list is touched, so the result of an earlier set-up stays
    // as it was.
    if (solverType < 0 || solverType > 4)
        return 0;
    const bool ej = isEJ();
    // Permeable voxels count only when the inverse permeability is given for all three axes; with
    // one pointer missing, no face is treated as permeable.
    const bool anyPermeable = brinkman && kinv[0] && kinv[1] && kinv[2];
    // A plain copy of the voxels for the many neighbour tests of the scan.
    std::vector<std::uint8_t> copy(N);
    for (std::uint64_t c = 0; c < N; ++c)
        copy[c] = s.at(c);
    const std::uint8_t* vox = copy.data();
    const std::int64_t n3[3] = {static_cast<std::int64_t>(dims[0]), static_cast<std::int64_t>(dims[1]),
                                static_cast<std::int64_t>(dims[2])};
    // Wraps a position into the periodic box. One added period is enough because the scan steps at
    // most one voxel outside along an axis: with an extent of 4, -1 becomes 3 and 4 becomes 0.
    auto index = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
        x = (x + n3[0]) % n3[0];
        y = (y + n3[1]) % n3[1];
        z = (z + n3[2]) % n3[2];
        return static_cast<std::uint64_t>(x + n3[0] * (y + n3[1] * z));
    };

    std::uint64_t cSolid = 0;
    std::array<std::uint64_t, 3> cSolidF{}, cSurf{}, cNorm{}, cInner{}, cTang{}, cSlip{}, cPair{}, cBrink{};
    // Both passes must take the same branches. A condition that differed between them would write
    // past the allocated entries or leave zero entries that look like voxel 0.
    for (int pass = 0; pass < 2; ++pass) {
        const bool fill = pass == 1;
        if (fill) {
            // Allocating afresh also drops the entries of an earlier set-up. Lists that the solver
            // type or the settings do not use are made empty, so their counts read 0 later.
            solidVoxels.allocate(cSolid);
            for (std::size_t d = 0; d < 3; ++d) {
                solidFaces[d].allocate(cSolidF[d]);
                surfaceFaces[d].allocate(cSurf[d]);
                normalFaces[d].allocate(ej ? cNorm[d] : 0);
                innerSurfaceFaces[d].allocate(ej ? cInner[d] : 0);
                tangentialFaces[d].allocate(ej ? cTang[d] : 0);
                slipNeighbours[d].allocate(ej && slipLength > 0 ? cSlip[d] : 0);
                brinkmanFaces[d].allocate(ej && anyPermeable ? cBrink[d] : 0);
                wallPairs[d].pore.allocate(ej ? cPair[d] : 0);
                wallPairs[d].ghost.allocate(ej ? cPair[d] : 0);
                wallPairs[d].opposite.allocate(ej && quadratic() ? cPair[d] : 0);
                wallPairs[d].axis.allocateBytes(ej ? cPair[d] : 0);
                wallPairs[d].gap.allocateBytes(ej && quadratic() ? cPair[d] : 0);
            }
        }
        // In the fill pass the counters serve as write positions, so they restart from zero once
        // the sizes are taken.
        cSolid = 0;
        cSolidF = cSurf = cNorm = cInner = cTang = cSlip = cPair = cBrink = {};
        // The counting pass advances the counter alone, as the list has no room yet; the filling
        // pass stores at the counter first.
        auto put = [fill](FaceList& list, std::uint64_t& count, std::uint64_t value) {
            if (fill)
                list.entry(count) = static_cast<std::int64_t>(value);
            ++count;
        };
        // The nesting puts z innermost although x is fastest in memory. The lists inherit this
        // scan order, and buildOrderedLists() relies on the tangential, pair and Brinkman lists
        // sharing it when it merges them.
        for (std::int64_t x = 0; x < n3[0]; ++x)
            for (std::int64_t y = 0; y < n3[1]; ++y)
                for (std::int64_t z = 0; z < n3[2]; ++z) {
                    const std::int64_t pos[3] = {x, y, z};
                    const std::uint64_t c = index(x, y, z);
                    auto shifted = [&](int axis, int step, const std::int64_t* at) {
                        std::int64_t q[3] = {at[0], at[1], at[2]};
                        q[axis] += step;
                        return index(q[0], q[1], q[2]);
                    };
                    for (int d = 0; d < 3; ++d) {
                        const std::size_t D = static_cast<std::size_t>(d);
                        // The face between voxel a and voxel c is stored under the index c. At
                        // position 0 the voxel a is the last one of the axis, so the box boundary
                        // is an ordinary face.
                        const std::uint64_t a = shifted(d, -1, pos);
                        const bool bSolid = vox[c] != 0;
                        const bool aSolid = vox[a] != 0;
                        // May hold -1 along d; index() wraps it when the neighbours are looked up.
                        std::int64_t apos[3] = {x, y, z};
                        apos[d] -= 1;
                        // Counts the solid voxels, 0 to 2, among the two that lie beside the face
                        // on one tangential side, one next to c and one next to a.
                        auto sideSolid = [&](const Side& t, int& solids) {
                            solids = (vox[shifted(t.axis, t.step, pos)] != 0 ? 1 : 0)
                                     + (vox[shifted(t.axis, t.step, apos)] != 0 ? 1 : 0);
                        };
                        // Types 1 and 3 see a wall only where both voxels beside the face are
                        // solid, the others already where one is. A step edge with one solid voxel
                        // is therefore open for type 1 and blocked for type 2.
                        auto blocked = [&](const Side& t) {
                            int solids = 0;
                            sideSolid(t, solids);
                            return (solverType == 1 || solverType == 3) ? solids == 2 : solids >= 1;
                        };
                        if (bSolid) {
                            put(solidFaces[D], cSolidF[D], c);
                            // The scan meets a voxel once per axis, so solid voxels are recorded
                            // on the first axis alone to keep duplicates out.
                            if (d == 0)
                                put(solidVoxels, cSolid, c);
                            // A face between two solid voxels counts as surface when at least one
                            // tangential side has no solid voxel at all. Faces deeper inside the
                            // solid enter solidFaces and nothing else.
                            if (aSolid) {
                                bool interior = true;
                                for (const Side& t : sideOrder[d]) {
                                    int solids = 0;
                                    sideSolid(t, solids);
                                    interior = interior && solids >= 1;
                                }
                                if (!interior) {
                                    put(surfaceFaces[D], cSurf[D], c);
                                    // For the explicit-jump types the surface faces split into the
                                    // normal and these inner surface faces, without overlap.
                                    // spreadForces() relies on that split when it visits the two
                                    // lists in place of surfaceFaces.
                                    if (ej)
                                        put(innerSurfaceFaces[D], cInner[D], c);
                                }
                            } else {
                                // Pore below, solid above: the wall is normal to d. The slip
                                // neighbour is the parallel face one step back into the pore,
                                // which has the index a.
                                put(surfaceFaces[D], cSurf[D], c);
                                if (ej) {
                                    put(normalFaces[D], cNorm[D], c);
                                    if (slipLength > 0)
                                        put(slipNeighbours[D], cSlip[D], a);
                                }
                            }
                        } else if (aSolid) {
                            // Solid below, pore above. The face still counts as a solid face, so
                            // normaliseVelocity() zeroes it, and its slip neighbour lies one step
                            // up, again on the pore side.
                            put(solidFaces[D], cSolidF[D], c);
                            put(surfaceFaces[D], cSurf[D], c);
                            if (ej) {
                                put(normalFaces[D], cNorm[D], c);
                                if (slipLength > 0)
                                    put(slipNeighbours[D], cSlip[D], shifted(d, 1, pos));
                            }
                        } else if (ej) {
                            // From here both voxels are pore, so the face carries flow. It becomes
                            // an unknown if a side is blocked or if the medium has a positive
                            // inverse permeability there.
                            const bool permeable = anyPermeable && kinv[D][c] > 0;
                            bool anyBlocked = false;
                            for (const Side& t : sideOrder[d]) {
                                if (!blocked(t))
                                    continue;
                                anyBlocked = true;
                                if (fill) {
                                    // The pair's parts are written at one common position k, which
                                    // keeps the parallel lists aligned.
                                    const std::uint64_t k = cPair[D];
                                    wallPairs[D].pore.entry(k) = static_cast<std::int64_t>(c);
                                    wallPairs[D].ghost.entry(k) = static_cast<std::int64_t>(shifted(t.axis, t.step, pos));
                                    *wallPairs[D].axis.at(k) = static_cast<std::uint8_t>(t.axis);
                                    // The quadratic types also need the face away from the wall,
                                    // and a flag for the case that the far side is blocked too, as
                                    // in a channel one voxel wide.
                                    if (quadratic()) {
                                        wallPairs[D].opposite.entry(k) =
                                            static_cast<std::int64_t>(shifted(t.axis, -t.step, pos));
                                        *wallPairs[D].gap.at(k) = blocked(Side{t.axis, -t.step}) ? 1 : 0;
                                    }
                                }
                                // Advanced per blocked side and in both passes. A face with walls
                                // on two sides yields two neighbouring pairs but a single
                                // tangential entry.
                                ++cPair[D];
                            }
                            if (anyBlocked || permeable)
                                put(tangentialFaces[D], cTang[D], c);
                            // The Brinkman faces are thus a subset of the tangential faces in the
                            // same order, which lets buildOrderedLists() match them in one walk. A
                            // permeable face away from walls has no pairs.
                            if (permeable)
                                put(brinkmanFaces[D], cBrink[D], c);
                        }
                    }
                }
    }
    n = 0;
    // The ordered lists mirror the face lists just replaced, so they are dropped here and built
    // again on their next use.
    m_orderedBuilt = false;
    m_ordered = {};
    MemoryTracker::instance().remove(&m_ordered);
    for (std::size_t d = 0; d < 3; ++d) {
        nS[d] = surfaceFaces[d].count();
        nN[d] = normalFaces[d].count();
        nT[d] = tangentialFaces[d].count();
        nP[d] = wallPairs[d].pore.count();
        // The explicit-jump types have unknowns on normal and tangential faces, and the inner
        // surface faces have none. Type 0 has one unknown per surface face.
        n += ej ? nN[d] + nT[d] : nS[d];
    }
    setUp = true;
    return 1;
}

// Builds the lists at the first call after a set-up, so that call costs much more time and memory
// than later ones. Until setupInterface() has run it answers false, which sends callers to the
// plain loops.
bool stokesSchur::orderedListsReady()
{
    if (!memoryOrder || !isEJ() || !setUp)
        return false;
    if (!m_orderedBuilt) {
        // Voxel indices and scan positions are stored in unsigned 32 bits, and unknown numbers in
        // signed 32 bits because -1 is reserved for inner surface faces. A larger grid or axis
        // falls back to the plain loops.
        constexpr std::uint64_t limit32 = std::numeric_limits<std::uint32_t>::max();
        constexpr std::uint64_t limitCode = std::numeric_limits<std::int32_t>::max();
        for (std::size_t d = 0; d < 3; ++d) {
            if (nN[d] + nT[d] > limitCode)
                return false;
        }
        if (N > limit32)
            return false;
        buildOrderedLists();
    }
    return true;
}

// Gives each axis two views of its faces: one ascending in memory for spreading forces, and one as
// positions in a field with z fastest for gathering rows. The checks in orderedListsReady() must
// have passed, as the 32-bit casts here do not test their range.
void stokesSchur::buildOrderedLists()
{
    const std::uint64_t nx = dims[0], ny = dims[1], nz = dims[2];
    // Turns x + nx (y + ny z) into z + nz (y + ny x). With nx = 4, ny = 3, nz = 2 the voxel (1, 2,
    // 1) has index 21 and scan position 1 + 2 * (2 + 3 * 1) = 11.
    auto scanPosition = [&](std::int64_t c) {
        const std::uint64_t u = static_cast<std::uint64_t>(c);
        return static_cast<std::uint32_t>(u / planeSize + nz * ((u / nx) % ny + ny * (u % nx)));
    };
    // Every voxel's face (one per list at most: the lists are disjoint) as
    // entry + 1 of the axis's normal, tangential, inner surface order; then
    // one ascending sweep writes the spread list.
    std::vector<std::uint32_t> entryOf(N);
    std::uint64_t bytes = 0;
    for (std::size_t d = 0; d < 3; ++d) {
        OrderedLists& m = m_ordered[d];
        m = OrderedLists{};
        const std::uint64_t normals = nN[d], tangentials = nT[d], inner = innerSurfaceFaces[d].count();
        const std::uint64_t total = normals + tangentials + inner;
        // The set-up loops below write distinct elements, so they split freely.
        const std::int64_t cells = static_cast<std::int64_t>(N);
#pragma omp parallel for schedule(static) if (cells > kernelParallelThreshold)
        // The array is shared by the three axes, so marks of the previous axis must be cleared or
        // they would show up as faces of this one.
        for (std::int64_t c = 0; c < cells; ++c)
            entryOf[static_cast<std::uint64_t>(c)] = 0u;
#pragma omp parallel for schedule(static) if (cells > kernelParallelThreshold)
        // Numbers start at 1 because 0 marks a voxel without a listed face. The lists are
        // disjoint, so the largest number is at most N and fits 32 bits.
        for (std::uint64_t i = 0; i < normals; ++i)
            entryOf[static_cast<std::uint64_t>(normalFaces[d].entry(i))] = static_cast<std::uint32_t>(i + 1);
#pragma omp parallel for schedule(static) if (cells > kernelParallelThreshold)
        for (std::uint64_t i = 0; i < tangentials; ++i)
            entryOf[static_cast<std::uint64_t>(tangentialFaces[d].entry(i))] =
                static_cast<std::uint32_t>(normals + i + 1);
#pragma omp parallel for schedule(static) if (cells > kernelParallelThreshold)
        for (std::uint64_t i = 0; i < inner; ++i)
            entryOf[static_cast<std::uint64_t>(innerSurfaceFaces[d].entry(i))] =
                static_cast<std::uint32_t>(normals + tangentials + i + 1);
        m.face.reserve(total);
        m.code.reserve(total);
        m.planeStart.assign(nz + 1, 0);
        // The faces of plane z occupy planeStart[z] up to, but not including, planeStart[z + 1].
        // An empty plane has two equal starts, and the entry after the last plane holds the total.
        for (std::uint64_t z = 0; z < nz; ++z) {
            m.planeStart[z] = static_cast<std::int64_t>(m.face.size());
            for (std::uint64_t c = z * planeSize; c < (z + 1) * planeSize; ++c) {
                const std::uint32_t e = entryOf[c];
                if (e == 0)
                    continue;
                m.face.push_back(static_cast<std::uint32_t>(c));
                // The code is the unknown's position within this axis's block of x, normals before
                // tangentials. With 5 normals and 3 tangentials the last tangential face gets code
                // 7, and the first inner surface face, number 9, gets -1 as it has no unknown.
                m.code.push_back(e - 1 < normals + tangentials ? static_cast<std::int32_t>(e - 1) : -1);
            }
        }
        m.planeStart[nz] = static_cast<std::int64_t>(m.face.size());

        // The rows: the same lists as scan positions.
        m.surface.resize(nS[d]);
#pragma omp parallel for schedule(static) if (cells > kernelParallelThreshold)
        for (std::uint64_t i = 0; i < nS[d]; ++i)
            m.surface[i] = scanPosition(surfaceFaces[d].entry(i));
        m.normal.resize(normals);
#pragma omp parallel for schedule(static) if (cells > kernelParallelThreshold)
        for (std::uint64_t i = 0; i < normals; ++i)
            m.normal[i] = scanPosition(normalFaces[d].entry(i));
        m.tangential.resize(tangentials);
#pragma omp parallel for schedule(static) if (cells > kernelParallelThreshold)
        for (std::uint64_t i = 0; i < tangentials; ++i)
            m.tangential[i] = scanPosition(tangentialFaces[d].entry(i));
        // One byte per tangential row: its number of wall pairs, with a flag bit added for a
        // Brinkman row.
        m.pairs.assign(tangentials, 0);
        m.ghost.resize(nP[d]);
        if (quadratic())
            m.opposite.resize(nP[d]);
        const bool opposite = quadratic();
#pragma omp parallel for schedule(static) if (cells > kernelParallelThreshold)
        for (std::uint64_t k = 0; k < nP[d]; ++k) {
            m.ghost[k] = scanPosition(wallPairs[d].ghost.entry(k));
            if (opposite)
                m.opposite[k] = scanPosition(wallPairs[d].opposite.entry(k));
        }
        const std::int64_t rows = static_cast<std::int64_t>(tangentials);
        // First pair of each chunk of rows. The rows store pair counts and no positions, so a
        // chunk that starts in the middle needs this to find its pairs without walking the rows
        // before it.
        m.chunkPairStart.assign(kernels::rowChunks + 1, static_cast<std::int64_t>(nP[d]));
        std::uint64_t k = 0, b = 0;
        const std::uint64_t brinkmanCount = brinkmanFaces[d].count();
        std::int64_t chunk = 0;
        // Walks the tangential, pair and Brinkman lists together in one pass. This works only
        // while the three keep the scan order of setupInterface(); a pair out of order would stall
        // k and leave later rows without pairs.
        for (std::uint64_t i = 0; i < tangentials; ++i) {
            // Recorded before the pairs of row i are consumed. With 10 rows, four chunks would
            // start at rows 0, 2, 5 and 7. With fewer rows than chunks several chunks share a
            // start, hence the inner loop.
            while (chunk < kernels::rowChunks && rows * chunk / kernels::rowChunks <= static_cast<std::int64_t>(i))
                m.chunkPairStart[static_cast<std::size_t>(chunk++)] = static_cast<std::int64_t>(k);
            const std::int64_t a = tangentialFaces[d].entry(i);
            std::uint8_t count = 0;
            for (; k < nP[d] && wallPairs[d].pore.entry(k) == a; ++k)
                ++count;
            // The flag is combined with the count, so a permeable row without walls keeps a count
            // of zero and still carries its flag.
            if (b < brinkmanCount && brinkmanFaces[d].entry(b) == a) {
                count |= kernels::brinkmanFlag;
                ++b;
            }
            m.pairs[i] = count;
        }
        // Fills the end marker and the chunks no row has reached; without tangential rows all
        // starts become 0.
        while (chunk <= kernels::rowChunks)
            m.chunkPairStart[static_cast<std::size_t>(chunk++)] = static_cast<std::int64_t>(k);
        bytes += 8 * total + 16 * (nz + 1) + 4 * (nS[d] + normals + tangentials) + tangentials
                 + 4 * nP[d] * (quadratic() ? 2 : 1) + 8 * (kernels::rowChunks + 1);
    }
    // Registered under the same address that setupInterface() and the destructor pass to remove().
    MemoryTracker::instance().add(&m_ordered, "OrderedFaceLists", bytes);
    m_orderedBuilt = true;
}

// Bundles plain pointers into m_ordered for the kernels. They go stale when the lists are rebuilt,
// so the result is for immediate use.
kernels::MemoryOrderFaces stokesSchur::memoryOrderFaces(int axis) const
{
    const OrderedLists& m = m_ordered[static_cast<std::size_t>(axis)];
    kernels::MemoryOrderFaces f{};
    f.face = m.face.data();
    f.code = m.code.data();
    f.planeStart = m.planeStart.data();
    f.normals = static_cast<std::int64_t>(nN[static_cast<std::size_t>(axis)]);
    f.planes = static_cast<std::int64_t>(dims[2]);
    f.plane = static_cast<std::int64_t>(planeSize);
    return f;
}

// Like memoryOrderFaces() a view without ownership. The counts come from the interface lists and
// match the ordered arrays as long as no new set-up has happened in between.
kernels::ScanOrderRows stokesSchur::scanOrderRows(int axis) const
{
    const std::size_t d = static_cast<std::size_t>(axis);
    const OrderedLists& m = m_ordered[d];
    kernels::ScanOrderRows r{};
    r.surface = m.surface.data();
    r.surfaces = static_cast<std::int64_t>(nS[d]);
    r.normal = m.normal.data();
    r.normals = static_cast<std::int64_t>(nN[d]);
    r.tangential = m.tangential.data();
    r.pairs = m.pairs.data();
    r.rows = static_cast<std::int64_t>(nT[d]);
    r.chunkPairStart = m.chunkPairStart.data();
    r.ghost = m.ghost.data();
    r.opposite = m.opposite.data();
    return r;
}

// Estimates bytes from the grid size and the list counts, so setupInterface() must have run for
// the list terms to be other than zero. The sum is kept in double, out of reach of integer
// overflow.
double stokesSchur::memoryEstimate() const
{
    const double nx = static_cast<double>(dims[0]);
    const std::uint64_t ny = dims[1], nz = dims[2];
    double m = 16.0 * static_cast<double>(nz / 2 + 1) * (nx + 2.0 * (nx + 1.0) * static_cast<double>(ny / 2 + 1));
    m += 32.0 * static_cast<double>(N) + static_cast<double>(N) + 4.0 * static_cast<double>(solidVoxels.count())
         + 96.0 * static_cast<double>(n);
    double lists = 0.0;
    double pairs = 0.0;
    for (std::size_t d = 0; d < 3; ++d) {
        lists += static_cast<double>(surfaceFaces[d].count() + solidFaces[d].count());
        pairs += static_cast<double>(nP[d]);
    }
    m += 8.0 * lists;
    if (isEJ()) {
        double ejLists = 0.0;
        for (std::size_t d = 0; d < 3; ++d)
            ejLists += static_cast<double>(normalFaces[d].count() + innerSurfaceFaces[d].count()
                                           + tangentialFaces[d].count());
        // A pair takes two 64-bit entries, pore and ghost, and the quadratic types add the
        // opposite face: 100 pairs count 1600 bytes, or 2400 for types 3 and 4.
        m += 8.0 * (ejLists + 2.0 * pairs);
        if (quadratic())
            m += 8.0 * pairs;
        if (slipLength > 0) {
            double slips = 0.0;
            for (std::size_t d = 0; d < 3; ++d)
                slips += static_cast<double>(slipNeighbours[d].count());
            m += 8.0 * slips;
        }
    }
    return m;
}

// The unknown vector is laid out axis by axis, normals before tangentials. With nN = {4, 2, 3} and
// nT = {6, 5, 1} the blocks start at 0, 10 and 17, and the tangential unknowns of axis 2 start at
// 20.
std::uint64_t stokesSchur::offsetNormal(int axis) const
{
    std::uint64_t o = 0;
    for (std::size_t d = 0; d < static_cast<std::size_t>(axis); ++d)
        o += isEJ() ? nN[d] + nT[d] : nS[d];
    return o;
}

// For type 0 the normal count is zero, so this equals offsetNormal().
std::uint64_t stokesSchur::offsetTangential(int axis) const
{
    return offsetNormal(axis) + nN[static_cast<std::size_t>(axis)];
}

// The velocity level that stands for the wall at rest: the mean over the surface faces or, for an
// explicit-jump axis without normal faces, the mean wall value of its pairs. The periodic solution
// is fixed only up to a constant, and this value settles it. q must be in memory order, since the
// lists hold voxel indices.
double stokesSchur::reference(int axis, const double* q) const
{
    const std::size_t d = static_cast<std::size_t>(axis);
    // An axis without faces to refer to keeps its values: nothing defines a shift.
    if (!isEJ() || nN[d] > 0) {
        if (nS[d] == 0)
            return 0.0;
        return kernels::sumAtFaces(q, surfaceFaces[d].entries(), static_cast<std::int64_t>(nS[d]))
               / static_cast<double>(nS[d]);
    }
    if (nP[d] == 0)
        return 0.0;
    // Only the members set here are given to the wall sum; the row members stay at their defaults.
    kernels::WallRows w{};
    w.pore = wallPairs[d].pore.entries();
    w.ghost = wallPairs[d].ghost.entries();
    w.opposite = wallPairs[d].opposite.entries();
    w.gap = wallPairs[d].gap.bytes();
    w.pairs = static_cast<std::int64_t>(nP[d]);
    w.quadratic = quadratic();
    return kernels::wallValueSum(q, w) / static_cast<double>(nP[d]);
}

// First solves for the pressure from the divergence of the force, then for one velocity component
// at a time. U, V and W must hold the forces on entry and volume must already exist. All solves
// share that one volume.
void stokesSchur::solveStokes(Vector* out, bool keep, bool gather)
{
    FFTVolume& q = *volume;
    const kernels::Grid g{static_cast<std::int64_t>(dims[0]), static_cast<std::int64_t>(dims[1]),
                          static_cast<std::int64_t>(dims[2]), static_cast<std::int64_t>(q.px),
                          static_cast<std::int64_t>(q.py)};
    // Both kernels assign every interior element, so only the padding needs zeroing.
    q.clearPadding();
    // Needs the forces of the three axes at once, so it has to come before the loop below, which
    // overwrites them one by one.
    kernels::faceDivergence(q.data, g, U.data(), V.data(), W.data(), h[0], h[1], h[2]);
    q.applyPoisson(true, true);
    kernels::volumeToField(P.data(), g, q.data);
    for (int d = 0; d < 3; ++d) {
        Vector& f = field(d);
        // The previous transform worked in this same volume and may have left values in the
        // padding, so it is cleared again for each axis.
        q.clearPadding();
        kernels::gradientMinusForce(q.data, g, P.data(), f.data(), d, h[static_cast<std::size_t>(d)]);
        q.applyPoisson(true, true);
        // The force of this axis is no longer needed: its field takes the
        // velocity, which the rows then read without the padding. Kept for
        // nothing but the rows, it goes in scan order, the order of their
        // lists (a reference over wall pairs reads it as it lies).
        const std::size_t axis = static_cast<std::size_t>(d);
        // An axis with pairs but no normal faces is kept out of this branch: its reference comes
        // from the wall pairs, which are stored as voxel indices and would read wrong values from
        // a field in scan order.
        if (!keep && gather && out && (nN[axis] > 0 || nP[axis] == 0) && orderedListsReady()) {
            kernels::volumeToScanOrder(f.data(), g, q.data);
            gatherScanOrderRows(d, f.data(), *out);
            continue;
        }
        // Here the velocity goes back in memory order, which gatherRows() and normaliseVelocity()
        // index by voxel.
        if (keep || (gather && out))
            kernels::volumeToField(f.data(), g, q.data);
        if (gather && out)
            gatherRows(d, *out);
    }
}

// Adds the unknown forces to the fields. For the explicit-jump types the total of each axis is
// then taken off evenly at the surface faces, so that the net force is zero. Normal forces 2 and
// 4, a tangential force 3 and one inner surface face give a shift of 9 / 3 = 3 and entries -1, 1,
// 3 and -3.
void stokesSchur::spreadForces(const Vector& x, bool fromZero)
{
    if (fromZero && orderedListsReady()) {
        // Clearing and spreading in one ascending pass per field.
        for (int axis = 0; axis < 3; ++axis) {
            const std::size_t d = static_cast<std::size_t>(axis);
            const std::uint64_t oN = offsetNormal(axis);
            // Without surface faces there is nothing to spread the total over, so the shift is
            // zero and the division is avoided.
            const double shift = nS[d] > 0 ? x.sum(oN, nN[d] + nT[d]) / static_cast<double>(nS[d]) : 0.0;
            kernels::clearAndSpread(field(axis).data(), memoryOrderFaces(axis), x.data() + oN, shift);
        }
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t d = static_cast<std::size_t>(axis);
        double* f = field(axis).data();
        if (isEJ()) {
            const std::uint64_t oN = offsetNormal(axis), oT = offsetTangential(axis);
            const std::int64_t normals = static_cast<std::int64_t>(nN[d]);
            const std::int64_t tangentials = static_cast<std::int64_t>(nT[d]);
            // Valid on zero fields alone: the total is read from x and would miss forces already
            // present in the field.
            if (fromZero && nS[d] > 0) {
                // On zero fields the total is that of this axis's unknowns,
                // which lie together in x, and the surface faces are the
                // normal and the inner surface faces: one pass over each list.
                const double shift = x.sum(oN, nN[d] + nT[d]) / static_cast<double>(nS[d]);
                kernels::addShiftedAtFaces(f, normalFaces[d].entries(), x.data() + oN, normals, shift);
                kernels::addAtFaces(f, tangentialFaces[d].entries(), x.data() + oT, tangentials);
                kernels::subtractAtFaces(f, innerSurfaceFaces[d].entries(),
                                         static_cast<std::int64_t>(innerSurfaceFaces[d].count()), shift);
                continue;
            }
            kernels::addAtFaces(f, normalFaces[d].entries(), x.data() + oN, normals);
            kernels::addAtFaces(f, tangentialFaces[d].entries(), x.data() + oT, tangentials);
            // The total is taken from the whole field after the two additions, so it also covers
            // forces that were there before.
            if (nS[d] > 0)
                kernels::subtractAtFaces(f, surfaceFaces[d].entries(), static_cast<std::int64_t>(nS[d]),
                                         field(axis).sum(0, N) / static_cast<double>(nS[d]));
        } else {
            // Type 0 removes the mean at the surface faces and puts the total back evenly over the
            // box. Values 1 and 3 on two faces with N = 8 leave -1 and 1, then 0.5 is added
            // everywhere, which restores the total of 4.
            const std::uint64_t o = offsetNormal(axis);
            const double s = x.sum(o, nS[d]);
            if (nS[d] > 0) {
                const double share = s / static_cast<double>(nS[d]);
                for (std::uint64_t i = 0; i < nS[d]; ++i)
                    f[surfaceFaces[d].entry(i)] += *x.at(o + i) - share;
            }
            field(axis).addScalar(s / static_cast<double>(N));
        }
    }
}

// Turns the velocity of one axis, held in memory order, into its operator rows. The rows build on
// what out already contains, so apply() prepares out before the solve.
void stokesSchur::gatherRows(int axis, Vector& out)
{
    const std::size_t d = static_cast<std::size_t>(axis);
    const double* q = field(axis).data(); // the velocity of this axis
    const double hd2 = h[d] * h[d];
    double* y = out.data();
    if (!isEJ()) {
        const std::uint64_t o = offsetNormal(axis);
        // Type 0 subtracts the scaled velocity and adds its mean back, so these rows change by a
        // sum of zero: scaled values 1 and 3 change them by 1 and -1.
        double s = 0.0;
        for (std::uint64_t i = 0; i < nS[d]; ++i) {
            const double v = q[surfaceFaces[d].entry(i)] / hd2;
            y[o + i] -= v;
            s += v;
        }
        for (std::uint64_t i = 0; i < nS[d]; ++i)
            y[o + i] += s / static_cast<double>(nS[d]);
        return;
    }
    // Scaled by the same 1 / h^2 as the velocities in the rows, so the two can be subtracted
    // directly.
    const double m = reference(axis, q) / hd2;
    const double invH2[3] = {1.0 / (h[0] * h[0]), 1.0 / (h[1] * h[1]), 1.0 / (h[2] * h[2])};
    const kernels::WallRows w = wallRows(axis, invH2);
    kernels::normalRows(y + offsetNormal(axis), q, normalFaces[d].entries(), static_cast<std::int64_t>(nN[d]),
                        1.0 / hd2, m);
    kernels::tangentialRows(y + offsetTangential(axis), q, m, w);
}

// Gathers the list pointers and constants for the wall kernels. The result keeps the pointer
// invH2, so the caller's array must live as long as it is used. A slip length of 0 gives slip 0, a
// ghost value of minus the pore value; with h[0] = 1 a slip length of 0.5 gives slip 1 and a ghost
// value of 0.
kernels::WallRows stokesSchur::wallRows(int axis, const double* invH2) const
{
    const std::size_t d = static_cast<std::size_t>(axis);
    kernels::WallRows w{};
    w.tangential = tangentialFaces[d].entries();
    w.rows = static_cast<std::int64_t>(nT[d]);
    w.pore = wallPairs[d].pore.entries();
    w.ghost = wallPairs[d].ghost.entries();
    w.opposite = wallPairs[d].opposite.entries();
    w.wallAxis = wallPairs[d].axis.bytes();
    w.gap = wallPairs[d].gap.bytes();
    w.pairs = static_cast<std::int64_t>(nP[d]);
    w.brinkman = brinkmanFaces[d].entries();
    w.brinkmanCount = static_cast<std::int64_t>(brinkmanFaces[d].count());
    // A null pointer when Brinkman is off, even if kinv still holds one.
    w.kinv = brinkman ? kinv[d] : nullptr;
    w.invH2 = invH2;
    w.quadratic = quadratic();
    // Navier slip: the ghost value is -(1 - s) times the pore value.
    w.slip = 2.0 * slipLength / (h[0] / 2.0 + slipLength);
    w.nx = static_cast<std::int64_t>(dims[0]);
    w.plane = static_cast<std::int64_t>(planeSize);
    w.nz = static_cast<std::int64_t>(dims[2]);
    return w;
}

// The counterpart of gatherRows() for a velocity stored with z fastest; q must have that layout,
// as the row lists hold scan positions.
void stokesSchur::gatherScanOrderRows(int axis, const double* q, Vector& out)
{
    // Leaves out untouched when the lists do not apply; solveStokes() makes the same check before
    // it picks this path.
    if (!orderedListsReady())
        return;
    const std::size_t d = static_cast<std::size_t>(axis);
    const double hd2 = h[d] * h[d];
    const kernels::ScanOrderRows r = scanOrderRows(axis);
    // reference(): the same sum over the same values in the same order.
    const double m = nS[d] == 0 ? 0.0 : kernels::scanOrderSurfaceSum(q, r) / static_cast<double>(nS[d]) / hd2;
    const double invH2[3] = {1.0 / (h[0] * h[0]), 1.0 / (h[1] * h[1]), 1.0 / (h[2] * h[2])};
    const kernels::WallRows w = wallRows(axis, invH2);
    kernels::scanOrderRows(out.data() + offsetNormal(axis), out.data() + offsetTangential(axis), q, 1.0 / hd2, m, r,
                           w);
}

// Overwrites the tangential rows with their unknowns and leaves the normal rows alone. It must run
// before the rows are gathered, or it would erase their contribution.
void stokesSchur::copyIdentityRows(const Vector& x, Vector& y) const
{
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint64_t o = offsetTangential(axis);
        for (std::uint64_t i = 0; i < nT[static_cast<std::size_t>(axis)]; ++i)
            *y.at(o + i) = *x.at(o + i);
    }
}

// Computes y from x by spreading the forces, solving and gathering the rows. The velocity fields
// are used as work space and lose their content. x and y must be different vectors, because y is
// cleared while x is still needed.
void stokesSchur::apply(const Vector& x, Vector& y)
{
    // P is written whole by the solve before it is read; the memory-order
    // spread writes the velocity fields whole.
    if (!orderedListsReady()) {
        // The plain spread adds to the fields, so forces or velocities left by an earlier call
        // have to be cleared first.
        U.fill(0.0);
        V.fill(0.0);
        W.fill(0.0);
    }
    spreadForces(x, true);
    // Cleared after the spread and before the identity rows, since the solve builds on the values
    // it finds in y.
    y.fill(0.0);
    if (isEJ())
        copyIdentityRows(x, y);
    solveStokes(&y, false, true);
}

// The permeability that belongs to the forces x. Unlike apply() it keeps the velocities in memory
// order and gathers no rows, so on return U, V and W hold the normalised velocity.
double stokesSchur::effectiveValue(const Vector& x)
{
    // P is written whole by the solve before it is read; the memory-order
    // spread writes the velocity fields whole.
    if (!orderedListsReady()) {
        U.fill(0.0);
        V.fill(0.0);
        W.fill(0.0);
    }
    spreadForces(x, true);
    solveStokes(nullptr, true, false);
    // Linear in the forces: the body-force share k0 was computed once.
    return permeability() + k0;
}

// Shifts each velocity so that the wall is at rest and then zeroes the solid faces. The order
// matters: zeroing first would change the surface mean, and the shift would then leave a nonzero
// value inside the solid. The fields must be in memory order, as after a solve with keep.
void stokesSchur::normaliseVelocity()
{
    for (int axis = 0; axis < 3; ++axis) {
        Vector& f = field(axis);
        f.subtractScalar(reference(axis, f.data()));
    }
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t d = static_cast<std::size_t>(axis);
        double* f = field(axis).data();
        for (std::uint64_t i = 0; i < solidFaces[d].count(); ++i)
            f[solidFaces[d].entry(i)] = 0.0;
    }
}

// The sum runs over the whole field, solid faces included, which add nothing once
// normaliseVelocity() has zeroed them. The result is thus a mean over the box and not over the
// pores.
void stokesSchur::meanVelocity(double out[3]) const
{
    for (int d = 0; d < 3; ++d)
        out[d] = averagingCount > 0 ? field(d).sum(0, N) / static_cast<double>(averagingCount) : 0.0;
}

// Normalises the stored velocities in place and converts their mean into a permeability. The body
// force along flowAxis divides the result, so it must be nonzero.
double stokesSchur::permeability()
{
    normaliseVelocity();
    double mean[3];
    meanVelocity(mean);
    double L = 0.0;
    double u = 0.0;
    if (forcesFromFile) {
        const double nx = static_cast<double>(dims[0]), ny = static_cast<double>(dims[1]),
                     nz = static_cast<double>(dims[2]);
        // Forces read from a file have no single flow direction, so the box diagonal, rounded
        // down, and the speed stand in for length and velocity. A 10 x 10 x 10 box gives 17.
        L = std::floor(std::sqrt(nx * nx + ny * ny + nz * nz));
        u = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
    } else {
        L = static_cast<double>(dims[static_cast<std::size_t>(flowAxis)]);
        u = mean[flowAxis];
    }
    const double F = bodyForce[static_cast<std::size_t>(flowAxis)];
    const double c = std::sqrt(viscosity * F * viscosity / density / voxelLength / voxelLength / pressureDifference);
    // For positive inputs the two steps combine to viscosity * voxelLength * u * sqrt(L / (F *
    // density * pressureDifference)).
    double k = c * std::sqrt(L) * (voxelLength * u * voxelLength) / F;
    // Scales the value to the length without the added layers: L = 120 with 10 layers at each end
    // multiplies k by 100 / 120.
    if (addInletOut)
        k *= (L - outletLength - inletLength) / L;
    return k;
}

} // namespace tessaro::pdesolver
