// The distributed explicit-jump Stokes operator: face classes, jump
// placement, the slab Stokes solve and the operator products.
#include "tools/pdesolver/mpi/explicitjump/stokesSchur.h"

#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/explicitjump/StokesSchurKernels.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"
#include "tools/pdesolver/mpi/solvers/ScatterGatherMap.h"

#include <mpi.h>

#include <cmath>

namespace tessaro::pdesolver::mpi {

namespace {

using TangentialSide = kernels::TangentialSide;
using kernels::tangentialSides;

// Collective: every process has to reach this call in the same order, also one that owns nothing
// in the range and passes 0. All of them get the same total, so branches taken on it agree
// everywhere.
double reducedSum(double local)
{
    double global = 0.0;
    MPI_Allreduce(&local, &global, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return global;
}

// Own entries of out in [a, b) += scale * work - shift.
void addScaledInRange(DVector& out, const DVector& work, std::uint64_t a, std::uint64_t b, double scale,
                      double shift)
{
    // The range [a, b) is in global indices and is clipped to the block this process owns. With
    // own entries 100 to 199 and a range of 150 to 260, g runs from 150 to 199; a range wholly
    // outside changes nothing. Both vectors are addressed with the same offset, so they must be
    // split over the processes alike.
    const std::uint64_t first = out.firstIndex();
    const std::uint64_t end = first + out.localCount();
    for (std::uint64_t g = a > first ? a : first; g < b && g < end; ++g)
        out.data()[g - first] += work.data()[g - first] * scale - shift;
}

} // namespace

stokesSchur::stokesSchur(const StokesSchurSetup& setup, const std::array<std::uint64_t, 3>& dims,
                         StructureSlices slices, std::shared_ptr<const OverlapVolumeB> structure)
    : m_setup(setup)
    , m_slices(std::move(slices))
    , m_structure(std::move(structure))
    , m_rank(worldRank())
    , m_size(worldSize())
    , m_nx(static_cast<std::int64_t>(dims[0]))
    , m_ny(static_cast<std::int64_t>(dims[1]))
    , m_nz(static_cast<std::int64_t>(dims[2]))
{
    // Number of planes stored below the first own plane. localIndex adds it to x - x0, so the two
    // must agree on the layout.
    m_lower = m_size > 1 ? 1 : 0;
    const std::vector<std::uint64_t> bounds = partitionBounds(dims[0], m_size);
    m_x0 = bounds[static_cast<std::size_t>(m_rank)];
    m_x1 = bounds[static_cast<std::size_t>(m_rank) + 1];
    // Divisor of the velocity means in permeability(): the voxel count, with one layer less along
    // each no-slip axis. A 10 x 20 x 30 grid with no slip along y gives 10 * 19 * 30 = 5700. A
    // no-slip axis of one voxel makes it 0, which permeability() tests for.
    m_meanCount = 1;
    const std::int64_t n[3] = {m_nx, m_ny, m_nz};
    for (std::size_t a = 0; a < 3; ++a)
        m_meanCount *= static_cast<std::uint64_t>(n[a]) - (setup.noSlip[a] ? 1 : 0);
}

stokesSchur::~stokesSchur() = default;

// Index into the slab's storage, z fastest, then y, then the plane. With ny = 4, nz = 5, several
// processes and x0 = 8, the voxel (8, -1, 2) wraps to y = 3, lies in plane 1 and gets 2 + 5 * (3 +
// 4 * 1) = 37.
std::int64_t stokesSchur::localIndex(std::int64_t x, std::int64_t y, std::int64_t z) const
{
    // Adding the extent first keeps the remainder nonnegative for y = -1, which is what the
    // neighbour lookups pass at the lower edge.
    y = (y + m_ny) % m_ny;
    z = (z + m_nz) % m_nz;
    // One process has no overlap planes: x wraps inside the slab. Otherwise
    // x0 - 1 and x1 are the overlap planes.
    if (m_size == 1)
        x = (x + m_nx) % m_nx;
    const std::int64_t plane = x - static_cast<std::int64_t>(m_x0) + static_cast<std::int64_t>(m_lower);
    return z + m_nz * (y + m_ny * plane);
}

// Scans the structure twice with identical loops: pass 0 counts, pass 1 fills lists and maps
// reserved with those counts. Every process scans the whole grid, so the counts in Component are
// global without a reduction, while the own* counts and the index lists cover this slab only.
// Returns 0 for a solver type outside 0 to 4, otherwise 1.
int stokesSchur::findJumps(bool estimateOnly)
{
    const int type = m_setup.solverType;
    if (type < 0 || type > 4)
        return 0;
    const TimerScope timer("stokesSchur::findJumps()");
    const bool ej = isEJ();
    const bool secondOrder = quadratic();
    // The scan streams the slices: planes x - 1, x and x + 1 (periodic) of
    // the current x are at hand, the first and last plane for the wrap.
    std::unique_ptr<Slice> firstSlice, lastSlice;
    // Storage for the planes between the first and the last. Three slots suffice because the
    // window never reaches beyond x - 1 and x + 1. Each pass asks for every slice once, in the
    // order 0, nx - 1, 1, 2, up to nx - 2, the same on all processes.
    std::array<std::unique_ptr<Slice>, 3> held;
    std::array<const Slice*, 3> window{};
    std::int64_t current = 0;
    // y and z may be one step outside the grid and are wrapped here; x must not be wrapped by the
    // caller. At x = 0 the caller passes -1, and window[0] already holds the last plane.
    auto solid = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
        const std::int64_t dx = x - current; // -1, 0 or 1
        y = (y + m_ny) % m_ny;
        z = (z + m_nz) % m_nz;
        return window[static_cast<std::size_t>(dx + 1)]->at(static_cast<std::uint64_t>(y), static_cast<std::uint64_t>(z))
               != 0;
    };
    // Own-slab list lengths of the counting pass.
    std::array<std::uint64_t, 3> ownZero{}, ownInterface{}, ownPairs{};
    std::uint64_t ownSolid = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool fill = pass == 1;
        if (fill) {
            // Lays the unknowns out component after component, and within an EJ component the
            // boundary faces before the wall faces. Boundary and wall counts of (10, 4), (6, 0)
            // and (3, 2) give first = 0, 14 and 20 and m_N = 25. placeJumps, evaluate and apply
            // all derive their ranges from this layout.
            m_N = 0;
            for (std::size_t c = 0; c < 3; ++c) {
                Component& k = m_comp[c];
                k.first = m_N;
                m_N += ej ? k.boundaryCount + k.wallCount : k.interfaceCount;
            }
            m_ownSolid = ownSolid;
            for (std::size_t c = 0; c < 3; ++c) {
                m_comp[c].ownZero = ownZero[c];
                m_comp[c].ownInterface = ownInterface[c];
                m_comp[c].ownPairs = ownPairs[c];
            }
            // An estimate needs only the counts, so it leaves before any vector, list or map is
            // allocated. The global counters keep the values of pass 0.
            if (estimateOnly)
                break;
            m_work = std::make_unique<DVector>(m_N);
            m_solidVoxels.reserve(ownSolid);
            for (std::size_t c = 0; c < 3; ++c) {
                Component& k = m_comp[c];
                k.zeroFaces.reserve(ownZero[c]);
                k.interfaceFaces.reserve(ownInterface[c]);
                k.pairFace.reserve(ownPairs[c]);
                k.pairWall.reserve(ownPairs[c]);
                k.pairAxis.reserve(ownPairs[c]);
                if (secondOrder) {
                    k.pairOpposite.reserve(ownPairs[c]);
                    k.pairNarrow.reserve(ownPairs[c]);
                }
                // Without boundary faces the map stays null, and the later code tests the pointer
                // instead of the count. The count is global, so the map is null on all processes
                // or on none, and collective calls behind that test stay matched.
                if (k.boundaryCount > 0)
                    k.boundaryMap = std::make_unique<ScatterGatherMap>(*m_volume, m_N, k.first,
                                                                       k.first + k.boundaryCount);
                // This map is tied to the component's overlap field, whereas the boundary map is
                // tied to the FFT volume. Both the volume and the fields therefore have to exist
                // before the filling pass.
                if (ej && k.wallCount > 0)
                    k.wallMap = std::make_unique<ScatterGatherMapOverlap>(
                        field(static_cast<int>(c)), m_N, k.first + k.boundaryCount,
                        k.first + k.boundaryCount + k.wallCount);
            }
        }
        // The filling pass counts again from zero and ends at the same values. The reset has to
        // come after the layout and the maps above, which still use the totals of pass 0.
        for (Component& k : m_comp)
            k.interfaceCount = k.boundaryCount = k.wallCount = k.pairCount = 0;
        firstSlice = m_slices(0);
        // With a single plane the first slice also serves as the last, and both x neighbours of
        // plane 0 are plane 0 itself.
        lastSlice = m_nx > 1 ? m_slices(static_cast<std::uint64_t>(m_nx - 1)) : nullptr;
        const Slice* last = m_nx > 1 ? lastSlice.get() : firstSlice.get();
        window = {last, firstSlice.get(), nullptr};
        for (std::int64_t x = 0; x < m_nx; ++x) {
            current = x;
            const std::int64_t next = x + 1;
            if (next >= m_nx) {
                window[2] = firstSlice.get();
            } else if (next == m_nx - 1) {
                window[2] = lastSlice.get();
            } else {
                // Slot next % 3 held plane next - 3, no longer in the window.
                std::unique_ptr<Slice>& slot = held[static_cast<std::size_t>(next % 3)];
                slot = m_slices(static_cast<std::uint64_t>(next));
                window[2] = slot.get();
            }
            // Faces of other slabs are still visited, because they enter the global counts and the
            // map entries; only the local lists are restricted to own voxels.
            const bool own = static_cast<std::uint64_t>(x) >= m_x0 && static_cast<std::uint64_t>(x) < m_x1;
            for (std::int64_t y = 0; y < m_ny; ++y)
                for (std::int64_t z = 0; z < m_nz; ++z) {
                    const std::int64_t q[3] = {x, y, z};
                    const bool qSolid = solid(x, y, z);
                    // Valid only under own; the -1 of a foreign voxel is never stored.
                    const std::int64_t self = own ? localIndex(x, y, z) : -1;
                    if (qSolid && own) {
                        if (fill)
                            m_solidVoxels.push_back(self);
                        else
                            ++ownSolid;
                    }
                    // Face c of voxel q separates it from a, its lower neighbour along axis c. The
                    // face is stored at the index of q, so each voxel carries one face per
                    // component.
                    for (int c = 0; c < 3; ++c) {
                        Component& k = m_comp[static_cast<std::size_t>(c)];
                        std::int64_t a[3] = {x, y, z};
                        a[c] -= 1;
                        const bool aSolid = solid(a[0], a[1], a[2]);
                        // Number of solid voxels, 0 to 2, in the pair q and a after both are moved
                        // one step to the side t.
                        auto sideSolids = [&](const TangentialSide& t) {
                            std::int64_t qs[3] = {q[0], q[1], q[2]};
                            std::int64_t as[3] = {a[0], a[1], a[2]};
                            qs[t.axis] += t.step;
                            as[t.axis] += t.step;
                            return (solid(qs[0], qs[1], qs[2]) ? 1 : 0) + (solid(as[0], as[1], as[2]) ? 1 : 0);
                        };
                        // The type's wall face: both voxels solid, or one.
                        auto isWall = [&](const TangentialSide& t) {
                            const int solids = sideSolids(t);
                            return (type == 1 || type == 3) ? solids == 2 : solids >= 1;
                        };
                        // Called for every face on every process, own or not, so all processes
                        // hand the map the same entries in the same scan order.
                        auto addEntry = [&](bool boundaryRange) {
                            if (!fill)
                                return;
                            if (boundaryRange)
                                k.boundaryMap->addEntry(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y),
                                                        static_cast<std::uint64_t>(z));
                            else
                                k.wallMap->addEntry(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y),
                                                    static_cast<std::uint64_t>(z));
                        };
                        // A face touching solid carries no flow and joins zeroFaces. If both
                        // voxels are solid and each tangential side has a solid too, the face is
                        // embedded and is not an interface face. Two solid voxels with an open
                        // pair beside them still form one.
                        if (qSolid || aSolid) {
                            bool interfaceFace = true;
                            if (qSolid && aSolid) {
                                bool embedded = true;
                                for (const TangentialSide& t : tangentialSides[c])
                                    embedded = embedded && sideSolids(t) >= 1;
                                interfaceFace = !embedded;
                            }
                            if (own) {
                                if (fill)
                                    k.zeroFaces.push_back(self);
                                else
                                    ++ownZero[static_cast<std::size_t>(c)];
                            }
                            if (interfaceFace) {
                                ++k.interfaceCount;
                                if (own) {
                                    if (fill)
                                        k.interfaceFaces.push_back(self);
                                    else
                                        ++ownInterface[static_cast<std::size_t>(c)];
                                }
                                // Outside the EJ types the unknowns are exactly the interface
                                // faces, so boundaryCount equals interfaceCount.
                                if (!ej) {
                                    addEntry(true);
                                    ++k.boundaryCount;
                                }
                            }
                            // The EJ types place an unknown only where one of the two voxels is
                            // solid. A face between two solids at the rim of an obstacle counts as
                            // interface but gets no unknown, so interfaceCount can exceed
                            // boundaryCount.
                            if (ej && qSolid != aSolid) {
                                addEntry(true);
                                ++k.boundaryCount;
                            }
                            continue;
                        }
                        if (!ej)
                            continue;
                        // Here both voxels are pore. A face yields one pair per wall beside it but
                        // a single wall unknown: in a one-voxel channel with walls on two sides it
                        // adds 2 to pairCount and 1 to wallCount.
                        bool wallAdjacent = false;
                        for (const TangentialSide& t : tangentialSides[c]) {
                            if (!isWall(t))
                                continue;
                            wallAdjacent = true;
                            ++k.pairCount;
                            if (!own)
                                continue;
                            if (!fill) {
                                ++ownPairs[static_cast<std::size_t>(c)];
                                continue;
                            }
                            // The pair keeps the face and the position one step into the wall, the
                            // ghost point. Along x this may lie in an overlap plane, so the
                            // overlap must be current when pairs are evaluated. The quadratic
                            // types also keep the point on the far side and whether that side is a
                            // wall too.
                            std::int64_t g[3] = {x, y, z};
                            g[t.axis] += t.step;
                            k.pairFace.push_back(self);
                            k.pairWall.push_back(localIndex(g[0], g[1], g[2]));
                            k.pairAxis.push_back(static_cast<std::uint8_t>(t.axis));
                            if (secondOrder) {
                                std::int64_t o[3] = {x, y, z};
                                o[t.axis] -= t.step;
                                k.pairOpposite.push_back(localIndex(o[0], o[1], o[2]));
                                k.pairNarrow.push_back(isWall(TangentialSide{t.axis, -t.step}) ? 1 : 0);
                            }
                        }
                        if (wallAdjacent) {
                            addEntry(false);
                            ++k.wallCount;
                        }
                    }
                }
            // Moves the window up one plane. The empty place is filled at the top of the next
            // round, before solid() is called.
            window = {window[1], window[2], nullptr};
        }
    }
    return 1;
}

// Sum over own faces only; the caller reduces it over the processes.
double stokesSchur::sumAt(const OverlapVolumeD& f, const std::vector<std::int64_t>& faces) const
{
    return kernels::sumAtFaces(f.data(), faces.data(), static_cast<std::int64_t>(faces.size()));
}

double stokesSchur::wallValueSum(const OverlapVolumeD& f, const Component& k) const
{
    // For the linear types pairOpposite and pairNarrow were left empty by findJumps, so the
    // quadratic flag has to match the type the lists were built for.
    kernels::WallRows rows{};
    rows.pore = k.pairFace.data();
    rows.ghost = k.pairWall.data();
    rows.opposite = k.pairOpposite.data();
    rows.gap = k.pairNarrow.data();
    rows.pairs = static_cast<std::int64_t>(k.pairFace.size());
    rows.quadratic = quadratic();
    return kernels::wallValueSum(f.data(), rows);
}

double stokesSchur::interfaceMean(int c, const OverlapVolumeD& f) const
{
    const Component& k = m_comp[static_cast<std::size_t>(c)];
    // A component without boundary faces (a plate normal to another axis)
    // refers to its walls; an empty set defines no shift.
    if (!isEJ() || k.boundaryCount > 0) {
        // The reduction comes before the test of the count, and the branch above depends on global
        // counts, so all processes take part in the same sum.
        const double s = reducedSum(sumAt(f, k.interfaceFaces));
        return k.interfaceCount > 0 ? s / static_cast<double>(k.interfaceCount) : 0.0;
    }
    const double s = reducedSum(wallValueSum(f, k));
    // The divisor is the number of pairs, not of faces: a face between two walls contributes two
    // wall values and weighs twice.
    return k.pairCount > 0 ? s / static_cast<double>(k.pairCount) : 0.0;
}

// Turns the jumps of component c into the force field in field(c). The caller must have cleared
// the FFT volume and zeroed the fields, as apply and effectiveValue do.
void stokesSchur::placeJumps(int c, const DVector& x)
{
    Component& k = m_comp[static_cast<std::size_t>(c)];
    OverlapVolumeD& f = field(c);
    if (isEJ()) {
        if (k.boundaryMap)
            k.boundaryMap->scatter(x, 1.0);
        m_volume->copyToOverlap(f);
        if (k.wallMap)
            k.wallMap->scatter(x, 1.0);
        // The jumps of a component must not add a net force: the periodic
        // solve needs a zero total.
        const double S = reducedSum(f.localSum());
        // The excess is spread evenly over the interface faces: a total of 6 on 3 faces takes 2
        // from each. Without interface faces no correction is made.
        if (k.interfaceCount > 0) {
            const double share = S / static_cast<double>(k.interfaceCount);
            for (const std::int64_t i : k.interfaceFaces)
                f.data()[i] -= share;
        }
        // The shares were taken off own faces only, so the neighbours' copies of the planes at the
        // slab ends have to be renewed before differences are formed across them.
        f.exchangeOverlap();
        return;
    }
    const std::uint64_t a = k.first, b = k.first + k.boundaryCount;
    // Summed before the test of the map. The map exists only for a nonempty range, so b - a is not
    // zero where it divides.
    const double S = reducedSum(x.sumInRange(a, b));
    if (k.boundaryMap) {
        // The operator's input stays as given: the zero-mean copy is scattered.
        m_work->copyInRange(a, b, x);
        m_work->addScalarInRange(a, b, -S / static_cast<double>(b - a));
        k.boundaryMap->scatter(*m_work, 1.0);
    }
    m_volume->shift(S / (static_cast<double>(m_nx) * static_cast<double>(m_ny) * static_cast<double>(m_nz)));
    m_volume->copyToOverlap(f);
}

// Adds the rows of component c to out. It expects the component's solved velocity in the FFT
// volume and uses m_work as scratch; for the EJ types it also overwrites field(c).
void stokesSchur::evaluate(int c, DVector& out)
{
    Component& k = m_comp[static_cast<std::size_t>(c)];
    const double hc = m_setup.h[static_cast<std::size_t>(c)];
    const double hc2 = hc * hc;
    OverlapVolumeD& f = field(c);
    if (!isEJ()) {
        if (!k.boundaryMap)
            return;
        const std::uint64_t a = k.first, b = k.first + k.boundaryCount;
        k.boundaryMap->gather(*m_work);
        const std::uint64_t first = m_work->firstIndex();
        const std::uint64_t end = first + m_work->localCount();
        double local = 0.0;
        // The rows become the mean minus the value, so they sum to zero. Scaled values 1, 2 and 6
        // have mean 3 and add 2, 1 and -3.
        for (std::uint64_t g = a > first ? a : first; g < b && g < end; ++g) {
            const double value = m_work->data()[g - first] / hc2;
            out.data()[g - first] -= value;
            local += value;
        }
        const double m = reducedSum(local) / static_cast<double>(b - a);
        out.addScalarInRange(a, b, m);
        return;
    }
    m_volume->copyToOverlap(f);
    const double m = interfaceMean(c, f) / hc2;
    if (k.boundaryMap) {
        k.boundaryMap->gather(*m_work);
        addScaledInRange(out, *m_work, k.first, k.first + k.boundaryCount, 1.0 / hc2, m);
    }
    // Navier slip: the wall value is -(1 - t) times the face value.
    const double lambda = m_setup.slipLength;
    // Without slip t is 0 and the ghost value is the negated face value. With lambda = hc / 2, t
    // is 1 and the face's own term drops out of the linear residual; for very large lambda t tends
    // to 2 and the ghost value equals the face value.
    const double t = 2.0 * lambda / (hc / 2.0 + lambda);
    const double t2 = 1.0 - 2.0 / 3.0 * t;
    const double invH2[3] = {1.0 / (m_setup.h[0] * m_setup.h[0]), 1.0 / (m_setup.h[1] * m_setup.h[1]),
                             1.0 / (m_setup.h[2] * m_setup.h[2])};
    const double* q = f.data();
    // Residuals are buffered because the face of one pair can be the ghost or opposite point of
    // another; writing into the field at once would change values still to be read.
    std::vector<double> residual(k.pairFace.size());
    for (std::size_t i = 0; i < residual.size(); ++i) {
        const double ih2 = invH2[k.pairAxis[i]];
        const double qf = q[k.pairFace[i]] - m;
        const double qg = q[k.pairWall[i]] - m;
        // Without slip t2 is 1. A parabola that is zero at the wall, half a spacing from the face,
        // and passes through the face value f and the opposite value o has the ghost value -2 f +
        // o / 3. If it is zero at both walls of a one-voxel gap the ghost value is -3 f. The
        // residual is the distance from that value, divided by the squared spacing across the
        // wall.
        if (!quadratic())
            residual[i] = ((1.0 - t) * qf + qg) * ih2;
        else if (k.pairNarrow[i] == 1)
            residual[i] = (3.0 * t2 * qf + qg) * ih2; // the parabola of a one-voxel gap
        else
            residual[i] = (2.0 * t2 * qf + qg - (q[k.pairOpposite[i]] - m) / 3.0) * ih2;
    }
    // The slab is free now: it collects the residuals of each face.
    std::fill(f.data(), f.data() + f.localCount(), 0.0);
    // Adds rather than assigns, since a face with several walls has several pairs and its single
    // row is their sum.
    for (std::size_t i = 0; i < residual.size(); ++i)
        f.data()[k.pairFace[i]] += residual[i];
    // The residuals already carry their inverse squared spacing, hence scale 1 and shift 0.
    if (k.wallMap) {
        k.wallMap->gather(*m_work);
        addScaledInRange(out, *m_work, k.first + k.boundaryCount, k.first + k.boundaryCount + k.wallCount, 1.0,
                         0.0);
    }
}

// Expects the forces in u, v and w. Their divergence gives the pressure by one Poisson solve, then
// each component takes one more solve with the pressure difference minus its force as right-hand
// side. The single FFT volume serves all four solves in turn, so the pressure is parked in p.
void stokesSchur::solveStokes(DVector* out, bool store, bool evaluateRows)
{
    FFTVolume& q = *m_volume;
    const std::array<double, 3>& h = m_setup.h;
    q.clear();
    // Needs all three force fields intact, so it has to run before the loop, which may overwrite
    // them one by one.
    q.addDivergence(*u, *v, *w, h[0], h[1], h[2]);
    q.applyPoisson();
    q.copyToOverlap(*p);
    for (int c = 0; c < 3; ++c) {
        q.copyFromOverlap(field(c));
        for (std::uint64_t i = 0; i < q.localCount(); ++i)
            for (std::uint64_t y = 0; y < q.ny(); ++y)
                for (std::uint64_t z = 0; z < q.nz(); ++z)
                    q.at(i, y, z) = -q.at(i, y, z);
        q.addBackwardDifference(*p, h[static_cast<std::size_t>(c)], c);
        q.applyPoisson();
        // Runs while the volume still holds this component's velocity. It may overwrite field(c),
        // whose force has been consumed by then, but leaves the volume alone, so the copy below
        // still stores the velocity.
        if (evaluateRows && out)
            evaluate(c, *out);
        if (store)
            q.copyToOverlap(field(c));
    }
}

// The fields keep residuals or velocities from the previous product, which would otherwise mix
// with the newly scattered jumps.
void stokesSchur::zeroAll()
{
    for (OverlapVolumeD* f : {u.get(), v.get(), w.get(), p.get()})
        std::fill(f->data(), f->data() + f->localCount(), 0.0);
}

// x and y must be different vectors: y is cleared before the wall entries of x are copied into it.
void stokesSchur::apply(const DVector& x, DVector& y)
{
    zeroAll();
    for (int c = 0; c < 3; ++c) {
        m_volume->clear();
        placeJumps(c, x);
    }
    y.fill(0.0);
    if (isEJ()) {
        // The wall rows start from x itself and evaluate adds the residuals to them; the boundary
        // rows start from zero.
        for (const Component& k : m_comp)
            y.copyInRange(k.first + k.boundaryCount, k.first + k.boundaryCount + k.wallCount, x);
    }
    solveStokes(&y, false, true);
}

double stokesSchur::effectiveValue(const DVector& x)
{
    zeroAll();
    for (int c = 0; c < 3; ++c) {
        m_volume->clear();
        placeJumps(c, x);
    }
    // Stores the velocities and skips the rows, so u, v and w hold the flow of these jumps
    // afterwards, corrected by permeability().
    solveStokes(nullptr, true, false);
    // Linear in the forces: the body force's share was computed once.
    return permeability() + m_k0;
}

void stokesSchur::correctVelocity()
{
    if (m_fromShrunk) {
        // A loaded field keeps its values; only the solid is cleared.
        for (OverlapVolumeD* f : {u.get(), v.get(), w.get()}) {
            for (const std::int64_t i : m_solidVoxels)
                f->data()[i] = 0.0;
            f->exchangeOverlap();
        }
        return;
    }
    // A periodic solve fixes the velocity only up to a constant, which is chosen here so that the
    // mean at the interface is zero. This must precede the zeroing below: the interface faces are
    // among zeroFaces, and their mean would then read 0.
    for (int c = 0; c < 3; ++c) {
        OverlapVolumeD& f = field(c);
        const double m = interfaceMean(c, f);
        for (std::uint64_t i = 0; i < f.localCount(); ++i)
            f.data()[i] -= m;
    }
    for (int c = 0; c < 3; ++c) {
        OverlapVolumeD& f = field(c);
        for (const std::int64_t i : m_comp[static_cast<std::size_t>(c)].zeroFaces)
            f.data()[i] = 0.0;
        f.exchangeOverlap();
    }
}

// Not a pure query: it corrects the stored velocity fields first. It is collective through the
// sums.
double stokesSchur::permeability()
{
    correctVelocity();
    double mean[3];
    for (int c = 0; c < 3; ++c) {
        const double s = reducedSum(field(c).localSum());
        mean[c] = m_meanCount > 0 ? s / static_cast<double>(m_meanCount) : 0.0;
    }
    const std::int64_t extents[3] = {m_nx, m_ny, m_nz};
    const double n = static_cast<double>(extents[m_flowAxis]);
    const double F = m_force[static_cast<std::size_t>(m_flowAxis)];
    const double mu = m_setup.viscosity, rho = m_setup.density, L = m_setup.voxelLength;
    // c * sqrt(n) is 1 when F equals rho L L pressureDifference / (mu mu n); k is then the mean
    // velocity times L squared over F. The result is linear in the mean velocity, which lets
    // effectiveValue add shares.
    const double c = std::sqrt(mu * F * mu / rho / L / L / m_setup.pressureDifference);
    double k = c * std::sqrt(n) * (L * mean[m_flowAxis] * L) / F;
    // The added inlet and outlet layers are part of n but not of the sample, so k is scaled to the
    // sample's length: 100 layers with 10 at each end give a factor of 0.8.
    if (m_setup.addInletOut)
        k *= (n - m_setup.outletLength - m_setup.inletLength) / n;
    return k;
}

} // namespace tessaro::pdesolver::mpi
