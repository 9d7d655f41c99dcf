/*
 * Splits a window of a packed voxel grid into connected components of equal colour and answers
 * questions about them. Materials become colours through a 16-entry table, so several materials
 * can count as one phase. build() cuts the window into z slabs, labels them in parallel, joins
 * them across their seams and leaves the result in m_components, which the counting, boundary,
 * export and contact methods read. Methods that need the voxels of a component flood-fill again
 * from its stored seed. Colour map and window therefore have to be set before build(), and seeds
 * and boxes are relative to the window's origin.
 */
#include "modules/statistics/components/ComponentGraph.h"

#include "modules/statistics/components/ComponentGraphWorker.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"

#include <QString>

#include <cstdio>

#include <omp.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

namespace tessaro {

// Coordinates are relative to the window; the origin ox, oy, oz is added here, so callers never
// deal with positions in the whole structure.
std::uint8_t SourceWindow::material(int x, int y, int z) const
{
    return vg->get(x + ox, y + oy, z + oz);
}

std::uint8_t SourceWindow::colour(int x, int y, int z) const
{
    return colourMap[material(x, y, z)];
}

// Const although it changes voxels: the window holds only a pointer to the grid, and the grid
// behind it stays writable.
void SourceWindow::setMaterial(int x, int y, int z, std::uint8_t value) const
{
    vg->set(x + ox, y + oy, z + oz, value);
}

// Reads the packed bytes directly: the row stride is even, so the half-byte
// of voxel x follows the parity of x.
void SourceWindow::readColourRow(int x, int count, int y, int z, std::uint8_t* out) const
{
    const unsigned char* data = vg->data();
    // Index counted in voxels, not bytes, and widened to 64 bits before multiplying so that large
    // grids do not overflow an int.
    const std::int64_t start = static_cast<std::int64_t>(x + ox) + static_cast<std::int64_t>(y + oy) * vg->rowStride() +
                               static_cast<std::int64_t>(z + oz) * vg->planeStride();
    for (int i = 0; i < count; ++i) {
        // Two voxels share a byte, the even one in the low half. With ox = 2 and x = 3 in the
        // grid's first row, v is 5: byte 2, high half.
        const std::int64_t v = start + i;
        const unsigned char byte = data[v >> 1];
        out[i] = colourMap[(v & 1) ? (byte >> 4) : (byte & 0x0F)];
    }
}

// The three bits of the corner number choose min or max for x, y and z: corner 5 (binary 101) is
// max x, min y, max z. In a box that is one voxel thick some corners coincide and are simply
// written twice.
void SourceWindow::setBoxCorners(const std::array<std::uint16_t, 3>& min, const std::array<std::uint16_t, 3>& max,
                                 std::uint8_t value) const
{
    for (int corner = 0; corner < 8; ++corner)
        setMaterial((corner & 1) ? max[0] : min[0], (corner & 2) ? max[1] : min[1], (corner & 4) ? max[2] : min[2],
                    value);
}

// With useList the graph has two colours: 0 for the listed materials and 1 for all others. An
// empty list therefore makes everything colour 1, and entries outside 0 to 15 are ignored. Without
// useList the list has no effect and each material keeps its own colour.
ComponentGraph::ComponentGraph(VG& vg, std::vector<int> materials, bool useList, bool periodicX, bool periodicY,
                               bool periodicZ, int connectivity)
    : ComponentGraph(vg, periodicX, periodicY, periodicZ, connectivity)
{
    if (!useList)
        return;
    m_window.colourMap.fill(1);
    for (int m : materials)
        if (m >= 0 && m < 16)
            m_window.colourMap[static_cast<std::size_t>(m)] = 0;
}

// Starts with the whole structure as window, each material as its own colour and every colour
// selected. The grid is kept by pointer and not owned, so it must outlive the graph.
ComponentGraph::ComponentGraph(VG& vg, bool periodicX, bool periodicY, bool periodicZ, int connectivity)
    : m_connectivity(connectivity)
{
    m_window.vg = &vg;
    m_window.nx = vg.nx();
    m_window.ny = vg.ny();
    m_window.nz = vg.nz();
    for (int m = 0; m < 16; ++m)
        m_window.colourMap[static_cast<std::size_t>(m)] = static_cast<std::uint8_t>(m);
    // One bit per axis: periodic in x and z gives 1 | 4 = 5.
    m_periodic = (periodicX ? 1u : 0u) | (periodicY ? 2u : 0u) | (periodicZ ? 4u : 0u);
    m_selected.fill(true);
}

ComponentGraph::~ComponentGraph() = default;

// A negative entry keeps the material's own number as its colour without selecting it; other
// entries are cut to 0 to 15. With map[3] = 1 and map[1] = -1, materials 3 and 1 both get colour
// 1, and material 3 makes that colour selected.
void ComponentGraph::setColourMap(const std::array<int, 16>& map)
{
    // The labelling asks isSelected by colour: a colour is selected when a
    // material is mapped to it, whatever that colour's own entry says.
    m_selected.fill(false);
    for (std::size_t m = 0; m < 16; ++m) {
        if (map[m] < 0) {
            m_window.colourMap[m] = static_cast<std::uint8_t>(m);
        } else {
            const std::uint8_t colour = static_cast<std::uint8_t>(map[m] & 0x0F);
            m_window.colourMap[m] = colour;
            m_selected[colour] = true;
        }
    }
}

// Stores the box unchecked; build() validates it. Components found earlier keep coordinates
// relative to the old origin, so after a change of window they no longer describe the right voxels
// until build() has run again.
void ComponentGraph::setWindow(int ox, int oy, int oz, int nx, int ny, int nz)
{
    m_window.ox = ox;
    m_window.oy = oy;
    m_window.oz = oz;
    m_window.nx = nx;
    m_window.ny = ny;
    m_window.nz = nz;
}

// Derives the neighbour tables and the list of border cells from the current window and
// periodicity. build() calls it before any worker exists, since the workers read these tables.
void ComponentGraph::prepareTables()
{
    // Entry c + 1 describes coordinate c, so -1 and n can be looked up without a branch. The upper
    // bits hold the coordinate, wrapped to the opposite side at both ends; the low two bits are 0
    // inside, 1 beyond a closed face and 2 beyond a periodic one. For n = 5 and a periodic axis
    // the table is 18, 0, 4, 8, 12, 16, 2, where 18 is (4 << 2) | 2.
    auto fill = [](std::vector<std::int32_t>& table, int n, bool periodic) {
        table.assign(static_cast<std::size_t>(n) + 2, 0);
        for (int c = 0; c < n; ++c)
            table[static_cast<std::size_t>(c) + 1] = c << 2;
        const std::int32_t flag = periodic ? 2 : 1;
        table[0] = ((n - 1) << 2) | flag;
        table[static_cast<std::size_t>(n) + 1] = flag;
    };
    fill(m_xTable, m_window.nx, isPeriodic(0));
    fill(m_yTable, m_window.ny, isPeriodic(1));
    fill(m_zTable, m_window.nz, isPeriodic(2));

    const int nx = m_window.nx;
    const int ny = m_window.ny;
    m_borderCells.clear();
    auto add = [this](int x, int y) {
        m_borderCells.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
    };
    // Lists each cell on the rim of an xy slice once. The two x rows own the corners, so the y
    // columns run from 1 to ny - 2, and the checks for an extent of 1 stop a row or column from
    // being added twice. A slice of 4 x 3 gives 4 + 4 + 1 + 1 = 10 cells.
    for (int x = 0; x < nx; ++x)
        add(x, 0);
    if (ny > 1)
        for (int x = 0; x < nx; ++x)
            add(x, ny - 1);
    for (int y = 1; y < ny - 1; ++y)
        add(0, y);
    if (nx > 1)
        for (int y = 1; y < ny - 1; ++y)
            add(nx - 1, y);
}

// Fills m_components. If labels is given, it ends up holding the component number plus one for
// each labelled voxel, with 0 left for voxels that got no label. It throws on a bad window, a
// label grid of the wrong size or too many components, and passes on whatever a worker throws.
void ComponentGraph::build(bool countContacts, std::uint64_t* memoryEstimate, VG32* labels)
{
    // Coordinates travel as 16-bit values through records, stacks and queues.
    constexpr int maxExtent = 32767;
    const SourceWindow& w = m_window;
    if (w.nx < 1 || w.ny < 1 || w.nz < 1 || w.nx > maxExtent || w.ny > maxExtent || w.nz > maxExtent)
        throw std::invalid_argument("ComponentGraph::build - window extents " + std::to_string(w.nx) + " x " +
                                    std::to_string(w.ny) + " x " + std::to_string(w.nz) + ", expected 1 to " +
                                    std::to_string(maxExtent) + " per axis");
    // The rows are read straight from the grid's bytes: a box reaching past
    // the structure would read outside it.
    if (w.ox < 0 || w.oy < 0 || w.oz < 0 || std::int64_t(w.ox) + w.nx > w.vg->nx() ||
        std::int64_t(w.oy) + w.ny > w.vg->ny() || std::int64_t(w.oz) + w.nz > w.vg->nz())
        throw std::invalid_argument("ComponentGraph::build - window at " + std::to_string(w.ox) + ", " +
                                    std::to_string(w.oy) + ", " + std::to_string(w.oz) + " of " + std::to_string(w.nx) +
                                    " x " + std::to_string(w.ny) + " x " + std::to_string(w.nz) +
                                    " reaches outside the structure of " + std::to_string(w.vg->nx()) + " x " +
                                    std::to_string(w.vg->ny()) + " x " + std::to_string(w.vg->nz()));
    // The label values are later addressed as one flat array of window planes, so the grid must
    // match the window and not the whole structure.
    if (labels && (!labels->hasData() || labels->nx() != w.nx || labels->ny() != w.ny || labels->nz() != w.nz))
        throw std::invalid_argument("ComponentGraph::build - the label grid does not have the window's extents");
    prepareTables();

    // No more threads than slices, so each slab has at least one slice.
    const int threads = std::max(1, std::min(omp_get_max_threads(), w.nz));
    std::vector<std::unique_ptr<Worker>> workers(static_cast<std::size_t>(threads));
    // An exception must not leave an OpenMP region, so each slab stores its own here, and
    // rethrow() raises the one of the lowest slab after the threads have joined.
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
    auto rethrow = [&errors] {
        for (const std::exception_ptr& e : errors)
            if (e)
                std::rethrow_exception(e);
    };
    const int q = w.nz / threads;
#pragma omp parallel for num_threads(threads) schedule(static, 1)
    for (int t = 0; t < threads; ++t) {
        try {
            const int zFirst = t * q;
            // The last slab takes the remainder: 10 slices on 4 threads give q = 2 and the slabs
            // 0-1, 2-3, 4-5 and 6-9.
            const int zLast = t == threads - 1 ? w.nz - 1 : zFirst + q - 1;
            workers[static_cast<std::size_t>(t)] = std::make_unique<Worker>(*this, countContacts, labels);
            workers[static_cast<std::size_t>(t)]->labelSlices(zFirst, zLast);
        } catch (...) {
            errors[static_cast<std::size_t>(t)] = std::current_exception();
        }
    }
    rethrow();

    // Slab labels become global by the record counts of the slabs below. The
    // seams are scanned in parallel only when they are scanned cell by cell
    // (contacts, periodic x or y); run against run they cost less than a
    // parallel region on a busy machine. Their unions are applied in slab order.
    std::uint64_t offset = 0;
    std::vector<std::int32_t> offsets;
    for (const std::unique_ptr<Worker>& worker : workers) {
        // Checked before the cast below, so each offset, and each record number built on it, fits
        // a signed 32-bit integer.
        if (offset + worker->recordCount() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            throw std::length_error("ComponentGraph::build - more components than 32-bit labels can number");
        worker->offsetLabels(static_cast<std::int32_t>(offset));
        offsets.push_back(static_cast<std::int32_t>(offset));
        offset += worker->recordCount();
    }
    const bool cellSeams = countContacts || isPeriodic(0) || isPeriodic(1);
#pragma omp parallel for num_threads(threads) schedule(static, 1) if (cellSeams)
    for (int t = 1; t < threads; ++t) {
        try {
            // Each slab t handles the seam to the slab beneath it. All labels have their offsets
            // by now, so numbers from both sides of a seam can be compared.
            workers[static_cast<std::size_t>(t)]->scanSeam(*workers[static_cast<std::size_t>(t) - 1]);
        } catch (...) {
            errors[static_cast<std::size_t>(t)] = std::current_exception();
        }
    }
    rethrow();
    std::vector<std::vector<std::int32_t>> slabIndices(workers.size());
    // Taken out now because the loop below destroys each worker after merging it, while the
    // relabelling at the end still needs these tables.
    for (std::size_t t = 0; t < workers.size(); ++t)
        slabIndices[t] = std::move(workers[t]->slabIndex());
    for (std::size_t t = 1; t < workers.size(); ++t) {
        workers[0]->merge(*workers[t]);
        workers[t].reset();
    }
    m_components = workers[0]->finish(memoryEstimate);
    if (!labels)
        return;

    // Provisional labels to component numbers, slab by slab: each slab's
    // labels go through its own fold, its offset and the joined fold.
    const std::vector<std::int32_t>& finalIndex = workers[0]->finalIndex();
    std::vector<std::vector<unsigned int>> lookup(workers.size());
#pragma omp parallel for num_threads(threads) schedule(static, 1)
    for (int t = 0; t < threads; ++t) {
        const std::vector<std::int32_t>& slab = slabIndices[static_cast<std::size_t>(t)];
        std::vector<unsigned int>& out = lookup[static_cast<std::size_t>(t)];
        out.resize(slab.size() + 1);
        out[0] = 0;
        // Provisional label p + 1 belongs to entry p of its slab. Example: label 3 in a slab with
        // offset 100 reads slab[2]; if that is 1 and finalIndex[101] is 7, the voxel becomes 8.
        // The added one keeps 0 free for unlabelled voxels.
        for (std::size_t p = 0; p < slab.size(); ++p)
            out[p + 1] = static_cast<unsigned int>(
                             finalIndex[static_cast<std::size_t>(offsets[static_cast<std::size_t>(t)] + slab[p])]) +
                         1u;
    }
    slabIndices = {};
    const std::size_t plane = static_cast<std::size_t>(w.nx) * static_cast<std::size_t>(w.ny);
    unsigned int* values = labels->data();
#pragma omp parallel for schedule(static)
    for (int z = 0; z < w.nz; ++z) {
        // Finds the slab that labelled this slice, so it must agree with the split used above.
        // With 10 slices and 4 threads, z = 9 gives 9 / 2 = 4, which the minimum brings back to
        // slab 3.
        const int t = std::min(z / std::max(q, 1), threads - 1);
        const unsigned int* map = lookup[static_cast<std::size_t>(t)].data();
        unsigned int* v = values + static_cast<std::size_t>(z) * plane;
        for (std::size_t i = 0; i < plane; ++i)
            v[i] = map[v[i]];
    }
}

namespace {

// Two flags per axis, the minus face at 2a and the plus face at 2a + 1, which is the order the
// callers use for their flags and roles. On an axis with extent 1 a component touches both faces.
std::array<bool, 6> touchedFaces(const ComponentGraph::Component& c, const SourceWindow& w)
{
    const int n[3] = {w.nx, w.ny, w.nz};
    std::array<bool, 6> t{};
    for (int a = 0; a < 3; ++a) {
        t[2 * a] = c.min[a] == 0;
        t[2 * a + 1] = c.max[a] == n[a] - 1;
    }
    return t;
}

}  // namespace

// True if the component touches at least one requested face; with no face requested the answer is
// false.
bool ComponentGraph::touchesBoundary(const Component& c, bool xMinus, bool xPlus, bool yMinus, bool yPlus,
                                     bool zMinus, bool zPlus) const
{
    const std::array<bool, 6> flags = {xMinus, xPlus, yMinus, yPlus, zMinus, zPlus};
    const std::array<bool, 6> t = touchedFaces(c, m_window);
    for (int f = 0; f < 6; ++f)
        if (flags[f] && t[f])
            return true;
    return false;
}

// True if no requested face is left untouched; with no face requested the answer is true.
bool ComponentGraph::touchesAllBoundaries(const Component& c, bool xMinus, bool xPlus, bool yMinus, bool yPlus,
                                          bool zMinus, bool zPlus) const
{
    const std::array<bool, 6> flags = {xMinus, xPlus, yMinus, yPlus, zMinus, zPlus};
    const std::array<bool, 6> t = touchedFaces(c, m_window);
    for (int f = 0; f < 6; ++f)
        if (flags[f] && !t[f])
            return false;
    return true;
}

bool ComponentGraph::touchesAnyFace(const Component& c) const
{
    return touchesBoundary(c, true, true, true, true, true, true);
}

// Each face has a role code. Touching an inlet and an outlet face is enough. For the periodic
// pair, touching both is not: the component must also wrap along an axis whose minus face carries
// a periodic role. With 4 on x minus and 5 on x plus, a component reaching both faces percolates
// only if wrapsX is set.
bool ComponentGraph::percolates(const std::array<int, 6>& roles, const Component& c) const
{
    constexpr int inlet = 2, outlet = 3, periodicInlet = 4, periodicOutlet = 5;
    const std::array<bool, 6> t = touchedFaces(c, m_window);
    auto touchesRole = [&](int role) {
        for (int f = 0; f < 6; ++f)
            if (t[f] && roles[f] == role)
                return true;
        return false;
    };
    if (touchesRole(inlet) && touchesRole(outlet))
        return true;
    if (!touchesRole(periodicInlet) || !touchesRole(periodicOutlet))
        return false;
    const bool wraps[3] = {c.wrapsX, c.wrapsY, c.wrapsZ};
    for (int a = 0; a < 3; ++a)
        if (wraps[a] && (roles[2 * a] == periodicInlet || roles[2 * a] == periodicOutlet))
            return true;
    return false;
}

// Recolours one component by a flood fill from its seed, into target if given, otherwise in place.
// The component list is not updated, so after a fill in place it still describes the grid as it
// was at build time.
void ComponentGraph::assignComponent(const Component& c, int value, VG* target) const
{
    if (value == c.colour)
        return;
    AssignVisitor visitor;
    visitor.window = &m_window;
    visitor.colour = static_cast<std::uint8_t>(c.colour);
    visitor.value = static_cast<std::uint8_t>(value & 0x0F);
    visitor.target = target;
    // In place, a value whose colour is the component's own would be claimed
    // again and again; a visited bit per voxel stops the fill then.
    std::vector<std::uint64_t> visited;
    // Example: materials 1 and 2 both map to colour 0. Writing 2 into a colour-0 component leaves
    // its voxels at colour 0, so the colour alone cannot show which ones are done.
    if (!target && m_window.colourMap[visitor.value] == visitor.colour) {
        const std::uint64_t voxels = static_cast<std::uint64_t>(m_window.nx) * static_cast<std::uint64_t>(m_window.ny) *
                                     static_cast<std::uint64_t>(m_window.nz);
        // One bit per voxel, rounded up to whole 64-bit words: 65 voxels need two.
        visited.assign(static_cast<std::size_t>((voxels + 63) / 64), 0);
        visitor.visited = &visited;
    }
    Worker worker(*this, false);
    worker.floodFillAssign(c.seed[0], c.seed[1], c.seed[2], visitor);
}

// The fills run one after another in place, so a later one reads the grid as the earlier ones left
// it.
void ComponentGraph::assignComponents(std::vector<Component> list, int material) const
{
    for (const Component& c : list)
        assignComponent(c, material, nullptr);
}

// Returns a new grid with the window's extents, owned by the caller. An index outside the
// component list throws std::out_of_range.
std::unique_ptr<VG> ComponentGraph::extractComponent(std::size_t index, int material) const
{
    auto out = std::make_unique<VG>();
    out->resize(m_window.nx, m_window.ny, m_window.nz);
    assignComponent(m_components.at(index), material, out.get());
    return out;
}

// The ids are compared with component colours, not with raw materials. With poreAsOne all matching
// components count as one at most: 3 pores and 2 others give 3. The result is also kept in
// m_lastCount.
int ComponentGraph::countComponents(bool poreAsOne, const std::vector<int>& poreIds) const
{
    int others = 0;
    int pores = 0;
    for (const Component& c : m_components) {
        if (std::find(poreIds.begin(), poreIds.end(), c.colour) != poreIds.end())
            ++pores;
        else
            ++others;
    }
    const int count = others + (poreAsOne ? std::min(pores, 1) : pores);
    m_lastCount = static_cast<std::uint64_t>(count);
    return count;
}

// Lists the voxels by filling again from the seed, in window coordinates. The grid and colour map
// must still be as they were at build time, or the fill finds a different region.
std::vector<std::array<std::uint16_t, 3>> ComponentGraph::collectVoxels(const Component& c) const
{
    std::vector<VoxelCoord> coords;
    coords.reserve(std::size_t(c.volume));
    Worker worker(*this, false);
    // Exact colour match: the non-zero test would list nothing for colours
    // above 1 and spill a colour-1 component into touching colours.
    worker.floodFillCollect(c.seed[0], c.seed[1], c.seed[2],
                            CollectVisitor(&m_window, std::uint8_t(c.colour), false, &coords));
    std::vector<std::array<std::uint16_t, 3>> voxels;
    voxels.reserve(coords.size());
    for (const VoxelCoord& v : coords)
        voxels.push_back({std::uint16_t(v.x), std::uint16_t(v.y), std::uint16_t(v.z)});
    return voxels;
}

// Gives each component of at most maxVolume voxels the colour it has most contact with;
// colourFilter -1 accepts all colours. Components without recorded neighbours are left alone, so
// the graph needs its contacts counted.
void ComponentGraph::dissolveSmallComponents(std::uint32_t maxVolume, int colourFilter, VG& target) const
{
    for (const Component& c : m_components) {
        if ((colourFilter != -1 && colourFilter != c.colour) || c.volume > maxVolume || c.neighbours.empty())
            continue;
        std::array<std::uint64_t, 16> sums{};
        // Contacts are summed per colour, not per neighbour: two colour-2 neighbours with 5 and 3
        // contacts (8) beat one colour-4 neighbour with 7.
        for (const auto& [other, count] : c.neighbours)
            sums[static_cast<std::size_t>(m_components[static_cast<std::size_t>(other)].colour & 0x0F)] +=
                static_cast<std::uint64_t>(count);
        std::size_t best = 0;
        // The strict comparison lets the lowest colour win a tie.
        for (std::size_t k = 1; k < 16; ++k)
            if (sums[k] > sums[best])
                best = k;
        assignComponent(c, static_cast<int>(best), &target);
    }
}

// Both counters are reset first, so earlier contents do not matter. An empty colour list puts all
// components in outside.
void ComponentGraph::countByColour(std::vector<int> colours, std::uint64_t& outside, std::uint64_t& inside) const
{
    outside = 0;
    inside = 0;
    for (const Component& c : m_components) {
        if (std::find(colours.begin(), colours.end(), c.colour) != colours.end())
            ++inside;
        else
            ++outside;
    }
}

std::uint64_t ComponentGraph::countComponentsOutside(const std::vector<int>& colours) const
{
    std::uint64_t outside = 0, inside = 0;
    countByColour(colours, outside, inside);
    return outside;
}

std::uint64_t ComponentGraph::countComponentsIn(const std::vector<int>& colours) const
{
    std::uint64_t outside = 0, inside = 0;
    countByColour(colours, outside, inside);
    return inside;
}

namespace {

// One label fill per entry on all cores; skip(i) leaves entry i out. The
// fills only read the graph's tables, so one worker serves every thread.
template <class Skip>
std::unique_ptr<VG32> labelEntries(const ComponentGraph& graph, const std::vector<ComponentGraph::Component>& list,
                                   std::int64_t firstLabel, Skip skip)
{
    const SourceWindow& w = graph.window();
    auto labels = std::make_unique<VG32>(w.nx, w.ny, w.nz);
    const ComponentGraph::Worker worker(graph, false);
    const auto count = static_cast<std::int64_t>(list.size());
    std::exception_ptr error;
#pragma omp parallel for schedule(static)
    // The label grid has a full integer per voxel, so fills of separate components write to
    // separate memory. An entry's label depends only on its position in the list, which makes the
    // result independent of the number of threads.
    for (std::int64_t i = 0; i < count; ++i) {
        if (skip(list[static_cast<std::size_t>(i)]))
            continue;
        try {
            worker.labelComponent(*labels, list[static_cast<std::size_t>(i)],
                                  static_cast<std::int32_t>(firstLabel + i));
        } catch (...) {
#pragma omp critical(tessaro_label_entries_error)
            // Several threads can fail at once; the critical section keeps the first exception
            // caught, and the other entries still run.
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
    return labels;
}

}  // namespace

// Entry i of the list gets the label firstLabel + i.
std::unique_ptr<VG32> ComponentGraph::labelComponents(std::vector<Component> list, int firstLabel) const
{
    return labelEntries(*this, list, firstLabel, [](const Component&) { return false; });
}

std::unique_ptr<VG32> ComponentGraph::labelComponentsExcept(std::vector<Component> list, int skip,
                                                            std::vector<int> colours) const
{
    // Only the low byte of skip counts, so 256 acts like 0. Skipped entries still use up their
    // number: if the second of three is left out, the labels are 1 and 3.
    const bool leaveOut = (skip & 0xFF) != 0 && !colours.empty();
    return labelEntries(*this, list, 1, [&](const Component& c) {
        return leaveOut && std::find(colours.begin(), colours.end(), c.colour) != colours.end();
    });
}

// One line per component: index, seed x, y and z, volume, colour. The index is the one neighbour
// lists refer to. The file stays open and belongs to the caller.
void ComponentGraph::writeTable(std::FILE* file) const
{
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        const Component& c = m_components[i];
        std::fprintf(file, " %8d %8d %8d %8d %8d    %2d\n", static_cast<int>(i), int(c.seed[0]), int(c.seed[1]),
                     int(c.seed[2]), static_cast<std::int32_t>(static_cast<std::uint32_t>(c.volume)), c.colour);
    }
}

void ComponentGraph::dump() const
{
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        const Component& c = m_components[i];
        // This colour is read from the grid at the seed, not from the stored component, so it
        // shows changes made since build(), unlike writeTable().
        logMessage("component %d (color=%d, volume=%d) @ %d,%d,%d\n", static_cast<int>(i),
                   int(m_window.colour(c.seed[0], c.seed[1], c.seed[2])),
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(c.volume)), int(c.seed[0]), int(c.seed[1]),
                   int(c.seed[2]));
        for (const auto& [other, count] : c.neighbours)
            logMessage("   %d --> %d\n", int(count), int(other));
    }
}

// Paints the components into a new grid for display. Those of colour 0 are not painted.
std::unique_ptr<VG> ComponentGraph::colourComponents() const
{
    // One step over the voxels, finished at the end; not advanced in between.
    const ProgressScope progress(QStringLiteral("Labeling components"),
                                 std::int64_t(m_window.nx) * m_window.ny * m_window.nz);
    auto grid = std::make_unique<VG>();
    grid->resize(m_window.nx, m_window.ny, m_window.nz);
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        const Component& c = m_components[i];
        if (c.colour != 0) {
            // Cycles through 1 to 15 and avoids 0: components 0 and 15 both get 1, component 14
            // gets 15. Equal values therefore do not mean the same component.
            const auto value = static_cast<unsigned char>(i % 15 + 1);
            for (const auto& v : collectVoxels(c))
                grid->set(v[0], v[1], v[2], value);
        }
    }
    // Has to come after the last voxel is set, so that the statistics cover the painted grid.
    grid->gatherStatistics();
    return grid;
}

// Writes one node per component and one edge per neighbour entry, labelled with its contact count.
// Without a colour function the nodes are grey. Returns false if the file cannot be opened or any
// write fails.
bool ComponentGraph::writeGraphviz(const std::string& fileName, const std::function<std::array<int, 3>(int)>& colourOf) const
{
    std::FILE* file = std::fopen(fileName.c_str(), "w");
    logDebug("writing to %s (%p)\n", fileName.c_str(), static_cast<void*>(file));
    if (!file)
        return false;
    std::fprintf(file, "digraph G {\n");
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        const Component& c = m_components[i];
        const std::array<int, 3> rgb = colourOf ? colourOf(c.colour) : std::array<int, 3>{128, 128, 128};
        // The mask keeps each channel at two hex digits, so the colour string stays well formed
        // for values outside 0 to 255.
        std::fprintf(file, "cmp_%d [label=\"%d: %d\", style=bold, color=\"#%02X%02X%02X\"]\n", int(i), int(i),
                     int(c.volume), rgb[0] & 255, rgb[1] & 255, rgb[2] & 255);
    }
    for (std::size_t i = 0; i < m_components.size(); ++i)
        for (const auto& [other, count] : m_components[i].neighbours)
            std::fprintf(file, "cmp_%d -> cmp_%d [label=\"%d\"]\n", int(i), int(other), int(count));
    std::fprintf(file, "}\n");
    // The error flag has to be read before fclose() ends the stream. fclose() stands first in the
    // return expression so that it runs even after a failed write, and its own result counts
    // because it flushes the last buffered data.
    const bool ok = std::ferror(file) == 0;
    return std::fclose(file) == 0 && ok;
}

}  // namespace tessaro
