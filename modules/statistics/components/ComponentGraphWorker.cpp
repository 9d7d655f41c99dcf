/*
 * Labels the connected components of a colour-mapped voxel window slab by slab, using runs of
 * equal colour and a union-find over provisional records. A worker's labelSlices ends with one
 * record per component of its slab. Slabs are then stitched: offsetLabels gives the seam slices a
 * common numbering, scanSeam lists pairs across a seam, merge appends the slab above and applies
 * its pairs, and finish closes periodic z and emits the components. The order matters, since pairs
 * hold offset labels and merge moves away runs a later scan needs. The claim methods are accept
 * tests for single voxels.
 */
#include "modules/statistics/components/ComponentGraphWorker.h"

#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tessaro {

// One bit per voxel in 32-bit words, rounded up: 33 voxels give (33 + 31) / 32 = 2 words. All bits
// start cleared.
VoxelBitSet::VoxelBitSet(std::uint64_t nx_, std::uint64_t ny_, std::uint64_t nz_)
    : nx(nx_), ny(ny_), nz(nz_), words(static_cast<std::size_t>((nx_ * ny_ * nz_ + 31) / 32), 0u)
{
}

// The label grid doubles as the visited mark: a voxel that already holds the label is refused, so
// no separate bit set is needed. Voxels of the component that hold this label beforehand therefore
// count as visited.
bool LabelVisitor::claim(int x, int y, int z) const
{
    if (window->colour(x, y, z) != colour)
        return false;
    const auto value = static_cast<unsigned int>(label);
    if (labels->get(x, y, z) == value)
        return false;
    labels->set(x, y, z, value);
    return true;
}

CollectVisitor::CollectVisitor(const SourceWindow* window_, std::uint8_t colour_, bool nonZero_,
                               std::vector<VoxelCoord>* out_)
    : window(window_),
      colour(colour_),
      nonZero(nonZero_),
      visited(std::uint64_t(window_->nx), std::uint64_t(window_->ny), std::uint64_t(window_->nz)),
      out(out_)
{
}

// Accepts a voxel once and appends it to the output list. The visited bit is set on acceptance
// only, so a voxel of another colour is tested again when it is reached from another side.
bool CollectVisitor::claim(int x, int y, int z)
{
    if (visited.test(x, y, z))
        return false;
    std::uint8_t c = window->colour(x, y, z);
    // Folds all non-zero colours into 1, so colour must be 0 or 1 in this mode. With colour 1,
    // voxels of colours 3 and 7 are collected together.
    if (nonZero)
        c = c != 0 ? 1 : 0;
    if (c != colour)
        return false;
    visited.set(x, y, z);
    out->push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)});
    return true;
}

// Fills from the component's seed and follows its recorded colour. The source must still hold the
// colours it was labelled with, or the fill covers a different set of voxels.
void ComponentGraph::Worker::labelComponent(VG32& labels, const Component& c, std::int32_t label) const
{
    LabelVisitor visitor;
    visitor.window = &m_graph->window();
    visitor.labels = &labels;
    visitor.colour = static_cast<std::uint8_t>(c.colour);
    visitor.label = label;
    floodFillLabel(c.seed[0], c.seed[1], c.seed[2], visitor);
}

// Writes value into a voxel of the wanted colour and reports whether the voxel was new. What
// prevents a second visit depends on the mode: the bit set when there is one, the value already in
// target, or the source voxel's changed colour.
bool AssignVisitor::claim(int x, int y, int z) const
{
    const std::uint8_t c = window->colour(x, y, z);
    if (c != colour)
        return false;
    if (visited) {
        // Linear voxel index, 64 voxels to a word. In a window 10 wide and 10 high, voxel (3, 2,
        // 1) is (1 * 10 + 2) * 10 + 3 = 123, which is bit 59 of word 1.
        const std::uint64_t i = (static_cast<std::uint64_t>(z) * static_cast<std::uint64_t>(window->ny) +
                                 static_cast<std::uint64_t>(y)) *
                                    static_cast<std::uint64_t>(window->nx) +
                                static_cast<std::uint64_t>(x);
        std::uint64_t& word = (*visited)[i >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (i & 63);
        if (word & bit)
            return false;
        word |= bit;
    }
    if (target) {
        if (target->get(x, y, z) == value)
            return false;
        target->set(x, y, z, value);
    } else {
        // Without a bit set, a write that leaves the colour unchanged would leave the voxel
        // claimable again, so a value equal to the current colour is refused.
        if (!visited && c == value)
            return false;
        window->setMaterial(x, y, z, value);
    }
    return true;
}

namespace {

// Last index of the run of colour c that starts at x; eight bytes at a time,
// since runs in fibrous and granular structures are often long.
int runEnd(const std::uint8_t* row, int x, int n, std::uint8_t c)
{
    // The voxel at x is known to have colour c, so the scan starts one further on. The result is
    // inclusive and never less than x.
    int i = x + 1;
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t pattern = 0x0101010101010101ull * c;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, row + i, 8);
            const std::uint64_t diff = word ^ pattern;
            // On a little-endian machine the lowest differing byte is the first differing voxel.
            // With i = 1 and the first difference in byte 3, the lowest set bit lies in 24..31,
            // the shift gives 3, and the run ends at 1 + 3 - 1 = 3.
            if (diff != 0)
                return i + (std::countr_zero(diff) >> 3) - 1;
        }
    }
    while (i < n && row[i] == c)
        ++i;
    return i - 1;
}

// Packs an ordered pair, a in the high and b in the low 32 bits, so (a, b) and (b, a) are separate
// entries. The cast through 32-bit unsigned keeps a sign extension of b from overwriting a.
std::uint64_t contactKey(std::int32_t a, std::int32_t b)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

}  // namespace

ComponentGraph::Worker::Worker(const ComponentGraph& graph, bool countContacts, VG32* labels)
    : m_graph(&graph),
      m_nx(graph.window().nx),
      m_ny(graph.window().ny),
      m_nz(static_cast<std::uint32_t>(graph.window().nz)),
      m_countContacts(countContacts),
      m_labels(labels)
{
}

// Decodes slice z into one colour byte per voxel and lists its runs of selected colours. Row y
// owns the runs from rowStart[y] up to rowStart[y + 1], in ascending x. Unselected voxels get
// their colour byte but no run, so a gap between runs means background.
void ComponentGraph::Worker::loadSlice(int z, SliceRuns& out, std::uint8_t* colours)
{
    const SourceWindow& w = m_graph->window();
    std::array<bool, 16> selected{};
    for (int c = 0; c < 16; ++c)
        selected[static_cast<std::size_t>(c)] = m_graph->isSelected(c);
    out.runs.clear();
    out.rowStart.resize(static_cast<std::size_t>(m_ny) + 1);
    out.rowStart[0] = 0;
    // Two voxels to a byte: one table look-up gives the colours of both, and
    // four look-ups make one 8-byte store.
    std::array<std::array<std::uint8_t, 2>, 256> pairColours;
    std::array<std::uint64_t, 256> pairWord;
    for (int b = 0; b < 256; ++b) {
        pairColours[static_cast<std::size_t>(b)] = {w.colourMap[static_cast<std::size_t>(b & 0x0F)],
                                                    w.colourMap[static_cast<std::size_t>(b >> 4)]};
        std::uint16_t word;
        std::memcpy(&word, pairColours[static_cast<std::size_t>(b)].data(), 2);
        pairWord[static_cast<std::size_t>(b)] = word;
    }
    const unsigned char* data = w.vg->data();
    for (int y = 0; y < m_ny; ++y) {
        std::uint8_t* row = colours + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nx);
        // Voxel index in the source, two voxels to a byte with the even one in the low nibble, so
        // v >> 1 is the byte and v & 1 picks the nibble.
        std::int64_t v = static_cast<std::int64_t>(w.ox) + static_cast<std::int64_t>(y + w.oy) * w.vg->rowStride() +
                         static_cast<std::int64_t>(z + w.oz) * w.vg->planeStride();
        int x = 0;
        // An odd start takes the high nibble of its byte alone, after which the row is
        // byte-aligned. A row starting at v = 3 reads the high nibble of byte 1 and continues with
        // byte 2.
        if (v & 1) {
            row[x++] = pairColours[data[v >> 1]][1];
            ++v;
        }
        const unsigned char* bytes = data + (v >> 1);
        if constexpr (std::endian::native == std::endian::little)
            for (; x + 8 <= m_nx; x += 8, bytes += 4) {
                // The first byte's pair goes into the lowest 16 bits, which a little-endian store
                // puts at row[x]. On other byte orders the pair loop below does the whole row.
                const std::uint64_t word = pairWord[bytes[0]] | (pairWord[bytes[1]] << 16) |
                                           (pairWord[bytes[2]] << 32) | (pairWord[bytes[3]] << 48);
                std::memcpy(row + x, &word, 8);
            }
        for (; x + 2 <= m_nx; x += 2)
            std::memcpy(row + x, pairColours[*bytes++].data(), 2);
        // One voxel is left when the remaining count is odd; it is the low nibble of the next
        // byte.
        if (x < m_nx)
            row[x] = pairColours[*bytes][0];
        for (int x = 0; x < m_nx;) {
            const std::uint8_t c = row[x];
            const int last = runEnd(row, x, m_nx, c);
            // The label -1 is a placeholder until linkSlice sets it. Runs have maximal length, so
            // neighbouring runs in a row differ in colour and never need linking to each other.
            if (selected[c])
                out.runs.push_back({-1, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(last), c});
            x = last + 1;
        }
        out.rowStart[static_cast<std::size_t>(y) + 1] = static_cast<std::uint32_t>(out.runs.size());
    }
}

// Labels slices zFirst..zLast (inclusive) on their own, without looking at the slice below zFirst.
// Afterwards m_firstRuns and m_currentRuns hold the slab's two outer slices, which the seam scans
// need, and m_records holds one root per component.
void ComponentGraph::Worker::labelSlices(int zFirst, int zLast)
{
    m_zFirst = zFirst;
    m_zLast = zLast;
    const std::size_t cells = static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_ny);
    // Per-voxel label planes are needed only for contacts and for periodic x or y faces; plain
    // labelling gets by with the runs.
    m_cellPlanes = m_countContacts || m_graph->isPeriodic(0) || m_graph->isPeriodic(1);
    m_previousColours.assign(cells, 0);
    m_currentColours.assign(cells, 0);
    if (m_cellPlanes) {
        m_previousLabels.assign(cells, -1);
        m_currentLabels.assign(cells, -1);
    }
    const int k = m_graph->connectivity();
    const bool periodicXY = m_graph->isPeriodic(0) || m_graph->isPeriodic(1);
    for (int z = zFirst; z <= zLast; ++z) {
        // The slice just finished becomes the previous one, and its old buffers are reused for
        // loading. This has to come before loadSlice, which overwrites the current ones.
        std::swap(m_previousRuns, m_currentRuns);
        std::swap(m_previousColours, m_currentColours);
        std::swap(m_previousLabels, m_currentLabels);
        loadSlice(z, m_currentRuns, m_currentColours.data());
        // The first slice of the slab has no previous one here; its links downwards are left to
        // scanSeam, or to finish across a periodic z face.
        const bool withPrevious = z > zFirst && k >= 0 && k <= 2;
        linkSlice(z, withPrevious);
        if (m_labels) {
            bool allSelected = true;
            for (int c = 0; c < 16; ++c)
                allSelected = allSelected && m_graph->isSelected(c);
            // Addressed by the window's z, so workers with disjoint slice ranges write disjoint
            // planes. The values are provisional labels + 1, since later unions can still merge
            // them.
            unsigned int* plane = m_labels->data() + static_cast<std::size_t>(z) * cells;
            for (int y = 0; y < m_ny; ++y) {
                unsigned int* row = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nx);
                // Unselected voxels are 0 whatever the grid held; with every
                // colour selected the runs cover the row.
                if (!allSelected)
                    std::fill(row, row + m_nx, 0u);
                for (const SliceRun* r = m_currentRuns.begin(y); r != m_currentRuns.end(y); ++r)
                    std::fill(row + r->x0, row + r->x1 + 1, static_cast<unsigned int>(r->label) + 1u);
            }
        }
        if (m_cellPlanes) {
            // Must follow linkSlice, which sets the run labels that are copied into the plane
            // here.
            expandLabels(m_currentRuns, m_currentLabels.data(), nullptr);
            if (periodicXY)
                linkAcrossPeriodicFaces(withPrevious);
            if (m_countContacts) {
                countSliceContacts(m_currentLabels.data());
                if (withPrevious)
                    countContactsBetweenSlices(m_currentLabels.data(), m_previousLabels.data());
            }
        }
        if (z == zFirst)
            m_firstRuns = m_currentRuns;
    }

    // One record per component of the slab from here on; the seam slices and
    // contacts follow the new numbering.
    std::vector<std::int32_t> index = compact();
    for (SliceRuns* slice : {&m_firstRuns, &m_currentRuns})
        for (SliceRun& r : slice->runs)
            r.label = index[static_cast<std::size_t>(r.label)];
    if (m_countContacts) {
        ContactMap compacted;
        compacted.reserve(m_contacts.size());
        for (const auto& [key, count] : m_contacts) {
            const std::int32_t a = index[static_cast<std::size_t>(key >> 32)];
            const std::int32_t b = index[static_cast<std::size_t>(key & 0xFFFFFFFFu)];
            // Records that turned out to be one component have no contact with each other. If
            // index maps 0, 1, 2 to 0, 0, 1, the entries (0, 2) = 3 and (1, 2) = 4 add up to (0,
            // 1) = 7, and an entry (0, 1) is dropped.
            if (a != b)
                compacted[contactKey(a, b)] += count;
        }
        m_contacts = std::move(compacted);
    }
    // The label grid still holds the provisional numbers, so the map from them to the slab's
    // compacted labels is kept.
    if (m_labels)
        m_slabIndex = std::move(index);
    m_previousLabels = {};
    m_currentLabels = {};
    m_previousColours = {};
    m_currentColours = {};
    m_previousRuns = {};
}

// The run scan of one slice: in-slice neighbours in the row above, and the
// rows y - 1, y, y + 1 of the slice below, as far as the neighbourhood
// reaches (ext widens a run by one voxel for the diagonal steps).
void ComponentGraph::Worker::linkSlice(int z, bool withPrevious)
{
    // A cursor into one neighbouring row. Runs are sorted by x, so next only moves forward while
    // the current row is scanned.
    struct Partner
    {
        const SliceRun* next;
        const SliceRun* end;
        int ext;
    };
    // Connectivity 0, 1 and 2 stand for 6, 18 and 26 neighbours. From 18 on, steps diagonal within
    // one coordinate plane count (inPlane); steps that change x, y and z at once count only for 26
    // (diagonal).
    const int k = m_graph->connectivity();
    const int inPlane = k >= 1 ? 1 : 0;
    const int diagonal = k == 2 ? 1 : 0;
    SliceRuns& cur = m_currentRuns;
    const SliceRuns& prev = m_previousRuns;
    const std::uint16_t zz = static_cast<std::uint16_t>(z);
    for (int y = 0; y < m_ny; ++y) {
        Partner partners[4];
        int count = 0;
        // Only the row above is looked at within the slice; the row below links back to this one
        // when its turn comes.
        if (y > 0)
            partners[count++] = {cur.begin(y - 1), cur.end(y - 1), inPlane};
        if (withPrevious) {
            partners[count++] = {prev.begin(y), prev.end(y), inPlane};
            if (k >= 1) {
                if (y > 0)
                    partners[count++] = {prev.begin(y - 1), prev.end(y - 1), diagonal};
                if (y + 1 < m_ny)
                    partners[count++] = {prev.begin(y + 1), prev.end(y + 1), diagonal};
            }
        }
        const std::uint16_t yy = static_cast<std::uint16_t>(y);
        SliceRun* const rowEnd = cur.runs.data() + cur.rowStart[static_cast<std::size_t>(y) + 1];
        for (SliceRun* r = cur.runs.data() + cur.rowStart[static_cast<std::size_t>(y)]; r != rowEnd; ++r) {
            std::int32_t label = -1;
            for (int p = 0; p < count; ++p) {
                Partner& q = partners[p];
                // Skips runs that end too far left for this run and thus for all later ones. With
                // ext 1 and a run starting at 5, a partner ending at 4 is kept and one ending at 3
                // is skipped. Partners that still reach are not consumed, since the next run may
                // touch them too.
                while (q.next != q.end && q.next->x1 + q.ext < r->x0)
                    ++q.next;
                for (const SliceRun* s = q.next; s != q.end && s->x0 <= r->x1 + q.ext; ++s) {
                    if (s->colour != r->colour)
                        continue;
                    // The first matching partner gives the run its label; further ones with other
                    // labels show that two records are the same component.
                    if (label < 0)
                        label = s->label;
                    else if (s->label != label)
                        unite(label, s->label);
                }
            }
            if (label < 0) {
                if (m_records.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
                    throw std::length_error("ComponentGraph::build - more provisional components than 32-bit labels");
                label = static_cast<std::int32_t>(m_records.size());
                Record record;
                // Records are created in scan order, so a lower index means an earlier first
                // voxel. That makes the smallest record of a set the one with the component's
                // seed.
                record.seed = record.min = record.max = {r->x0, yy, zz};
                m_records.push_back(record);
                m_parent.push_back(-1);
            }
            r->label = label;
            // Volume and box go to the run's own record, even if it is no longer a root; compact
            // folds them together. Both ends are inclusive, so a run 3..7 adds 5 voxels.
            Record& record = m_records[static_cast<std::size_t>(label)];
            record.volume += static_cast<std::uint64_t>(r->x1 - r->x0 + 1);
            record.min[0] = std::min(record.min[0], r->x0);
            record.max[0] = std::max(record.max[0], r->x1);
            record.min[1] = std::min(record.min[1], yy);
            record.max[1] = std::max(record.max[1], yy);
            record.min[2] = std::min(record.min[2], zz);
            record.max[2] = std::max(record.max[2], zz);
        }
    }
}

// Paints the runs into a full plane, -1 where there is none. Colours are written only under runs,
// so they mean something only where the label is not negative.
void ComponentGraph::Worker::expandLabels(const SliceRuns& runs, std::int32_t* labels, std::uint8_t* colours) const
{
    std::fill_n(labels, static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_ny), -1);
    for (int y = 0; y < m_ny; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nx);
        for (const SliceRun* r = runs.begin(y); r != runs.end(y); ++r) {
            std::fill(labels + row + r->x0, labels + row + r->x1 + 1, r->label);
            if (colours)
                std::fill(colours + row + r->x0, colours + row + r->x1 + 1, r->colour);
        }
    }
}

// Neighbour pairs that cross a periodic x or y face: they lie on the slice's
// outer ring, so only the border cells are visited.
void ComponentGraph::Worker::linkAcrossPeriodicFaces(bool withPrevious)
{
    const std::int32_t* xt = m_graph->xTable().data();
    const std::int32_t* yt = m_graph->yTable().data();
    const int k = m_graph->connectivity();
    const std::int32_t* cur = m_currentLabels.data();
    const std::uint8_t* curColour = m_currentColours.data();
    const std::vector<Offset>& below = twoSliceOffsets(k < 0 || k > 2 ? 0 : k, true);
    auto link = [&](std::int32_t a, std::uint8_t colour, int x, int y, int dx, int dy, const std::int32_t* labels,
                    const std::uint8_t* colours) {
        // The tables start at coordinate -1, hence the + 1. With a periodic x of 10 voxels, x = 9
        // and dx = 1 read entry 11, which is 0 << 2 with bit 1 set: target 0, across the face.
        const std::int32_t ex = xt[x + dx + 1];
        const std::int32_t ey = yt[y + dy + 1];
        // Drops steps that leave the window without a neighbour and steps that cross no periodic
        // face, as linkSlice has already handled the latter.
        if (((ex | ey) & 1) || !((ex | ey) & 2))
            return;
        const std::size_t p = static_cast<std::size_t>(ey >> 2) * static_cast<std::size_t>(m_nx) +
                              static_cast<std::size_t>(ex >> 2);
        if (labels[p] < 0 || colours[p] != colour)
            return;
        unite(a, labels[p]);
        // Recorded even when both labels are already equal, because a component that meets itself
        // across a face is a wrapping one. The flag may sit on a non-root record; compact carries
        // it to the root.
        m_records[static_cast<std::size_t>(a)].wraps |= ((ex & 2) ? 1 : 0) | ((ey & 2) ? 2 : 0);
    };
    for (const auto& cell : m_graph->borderCells()) {
        const int x = cell[0];
        const int y = cell[1];
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x);
        const std::int32_t a = cur[i];
        if (a < 0)
            continue;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx != 0 || dy != 0) && (k != 0 || dx == 0 || dy == 0))
                    link(a, curColour[i], x, y, dx, dy, cur, curColour);
        if (withPrevious)
            for (const Offset& o : below)
                link(a, curColour[i], x, y, o.dx, o.dy, m_previousLabels.data(), m_previousColours.data());
    }
}

// Unions keep the smaller root, so a root is the first record of its set.
std::int32_t ComponentGraph::Worker::find(std::int32_t i)
{
    // First walks to the root (parent -1), then points all records on the path straight at it, so
    // later look-ups are short.
    std::int32_t root = i;
    while (m_parent[static_cast<std::size_t>(root)] != -1)
        root = m_parent[static_cast<std::size_t>(root)];
    while (i != root) {
        std::int32_t& parent = m_parent[static_cast<std::size_t>(i)];
        const std::int32_t next = parent;
        parent = root;
        i = next;
    }
    return root;
}

void ComponentGraph::Worker::unite(std::int32_t a, std::int32_t b)
{
    if (a == b)
        return;
    // Hanging the larger root under the smaller keeps a parent's index below its child's. compact
    // depends on this for its single pass.
    const std::int32_t ra = find(a);
    const std::int32_t rb = find(b);
    if (ra < rb)
        m_parent[static_cast<std::size_t>(rb)] = ra;
    else if (rb < ra)
        m_parent[static_cast<std::size_t>(ra)] = rb;
}

void ComponentGraph::Worker::addContact(ContactMap& map, std::int32_t a, std::int32_t b, std::int32_t count)
{
    map[contactKey(a, b)] += count;
}

// Calls step for pairs between two slices, or within one when both pointers are the same. The
// outer ring goes through the neighbour tables, which handle missing and periodic neighbours. For
// ring cells first is not checked for -1, and partner is not checked in either pass, so step must
// test both labels.
template <class Step>
void ComponentGraph::Worker::slicePass(const std::int32_t* first, const std::int32_t* partner,
                                       const std::vector<Offset>& border, const std::vector<Offset>& interior,
                                       Step step) const
{
    const std::int32_t* xt = m_graph->xTable().data();
    const std::int32_t* yt = m_graph->yTable().data();
    for (const auto& cell : m_graph->borderCells()) {
        const int x = cell[0];
        const int y = cell[1];
        const std::size_t c = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x);
        for (const Offset& o : border) {
            const std::int32_t ex = xt[x + o.dx + 1];
            const std::int32_t ey = yt[y + o.dy + 1];
            if ((ex | ey) & 1)
                continue;
            const std::size_t p = static_cast<std::size_t>(ey >> 2) * static_cast<std::size_t>(m_nx) +
                                  static_cast<std::size_t>(ex >> 2);
            step(first[c], partner[p], c, p, (ex & 2) != 0, (ey & 2) != 0);
        }
    }
    std::vector<std::ptrdiff_t> shifts;
    // Interior cells have all their in-plane neighbours inside the slice, so a fixed index shift
    // does. With nx = 10, the offset dx = 1, dy = -1 becomes -10 + 1 = -9.
    for (const Offset& o : interior)
        shifts.push_back(static_cast<std::ptrdiff_t>(o.dy) * m_nx + o.dx);
    for (int y = 1; y < m_ny - 1; ++y)
        for (int x = 1; x < m_nx - 1; ++x) {
            const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(y) * m_nx + x;
            if (first[i] < 0)
                continue;
            for (std::ptrdiff_t s : shifts)
                step(first[i], partner[i + s], static_cast<std::size_t>(i), static_cast<std::size_t>(i + s), false,
                     false);
        }
}

// In-plane offsets towards the partner slice: with the slice's own 4 or 8
// neighbours they make up the 6-, 18- and 26-neighbourhoods.
const std::vector<ComponentGraph::Worker::Offset>& ComponentGraph::Worker::twoSliceOffsets(int connectivity,
                                                                                          bool borderPass)
{
    static const std::vector<Offset> border[3] = {
        {{0, 0}},
        {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}},
        {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}};
    static const std::vector<Offset> interior[3] = {
        {{0, 0}},
        {{0, 0}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}},
        {{0, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}}};
    // Both tables hold the same offsets in a different order. The index is not checked, so callers
    // must pass 0, 1 or 2.
    return borderPass ? border[connectivity] : interior[connectivity];
}

// A pair of voxels is visited from both ends, so adding one direction per visit fills (a, b) and
// (b, a) equally. The {0, 0} offset in the border lists pairs a cell with itself and is dropped by
// a != b.
void ComponentGraph::Worker::countSliceContacts(const std::int32_t* current)
{
    static const std::vector<Offset> border6 = {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}};
    static const std::vector<Offset> interior6 = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    static const std::vector<Offset> border26 = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0},
                                                 {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    static const std::vector<Offset> interior26 = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const int k = m_graph->connectivity();
    if (k < 0 || k > 2)
        return;
    slicePass(current, current, k == 0 ? border6 : border26, k == 0 ? interior6 : interior26,
              [this](std::int32_t a, std::int32_t b, std::size_t, std::size_t, bool, bool) {
                  if (a != -1 && b != -1 && a != b)
                      addContact(m_contacts, a, b);
              });
}

void ComponentGraph::Worker::countContactsBetweenSlices(const std::int32_t* current, const std::int32_t* previous)
{
    const int k = m_graph->connectivity();
    if (k < 0 || k > 2)
        return;
    // Here the pair is met from the current slice only, so both directions are added at once. For
    // 18 neighbours, a voxel sees 5 cells of the other slice.
    slicePass(current, previous, twoSliceOffsets(k, true), twoSliceOffsets(k, false),
              [this](std::int32_t a, std::int32_t b, std::size_t, std::size_t, bool, bool) {
                  if (a != -1 && b != -1 && a != b) {
                      addContact(m_contacts, a, b);
                      addContact(m_contacts, b, a);
                  }
              });
}

// Lists the label pairs that join two slices, upper being the one reached from lower by a step in
// +z. Records stay untouched until applyPairs runs, and the labels of both slices must already
// share one numbering.
void ComponentGraph::Worker::joinSlices(const SliceRuns& upper, const SliceRuns& lower, bool acrossZ,
                                        std::vector<JoinPair>& pairs, ContactMap& contacts) const
{
    const int k = m_graph->connectivity();
    if (k < 0 || k > 2)
        return;
    const std::uint8_t zFlag = acrossZ ? 4 : 0;
    auto add = [&pairs](std::int32_t a, std::int32_t b, std::uint8_t wraps) {
        // A pair of equal labels is worthless inside the window but is kept when it crosses a
        // periodic face, since it carries the wrap flag.
        if (a == b && wraps == 0)
            return;
        // Only direct repeats are filtered out; others may remain, as applying a pair twice has no
        // further effect.
        if (!pairs.empty() && pairs.back().a == a && pairs.back().b == b && pairs.back().wraps == wraps)
            return;
        pairs.push_back({a, b, wraps});
    };

    // Pairs inside the faces, run against run.
    const int inPlane = k >= 1 ? 1 : 0;
    const int diagonal = k == 2 ? 1 : 0;
    for (int y = 0; y < m_ny; ++y) {
        for (int dy = -1; dy <= 1; ++dy) {
            const int py = y + dy;
            if (py < 0 || py >= m_ny || (dy != 0 && k == 0))
                continue;
            const int ext = dy == 0 ? inPlane : diagonal;
            const SliceRun* next = lower.begin(py);
            const SliceRun* end = lower.end(py);
            for (const SliceRun* r = upper.begin(y); r != upper.end(y); ++r) {
                while (next != end && next->x1 + ext < r->x0)
                    ++next;
                for (const SliceRun* s = next; s != end && s->x0 <= r->x1 + ext; ++s)
                    if (s->colour == r->colour)
                        add(r->label, s->label, zFlag);
            }
        }
    }

    const bool periodicXY = m_graph->isPeriodic(0) || m_graph->isPeriodic(1);
    // Without periodic x or y faces and without contacts, the runs have already found every link,
    // so the costly expansion to planes is skipped.
    if (!periodicXY && !m_countContacts)
        return;
    const std::size_t cells = static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_ny);
    std::vector<std::int32_t> upperLabels(cells), lowerLabels(cells);
    std::vector<std::uint8_t> upperColours(cells), lowerColours(cells);
    expandLabels(upper, upperLabels.data(), upperColours.data());
    expandLabels(lower, lowerLabels.data(), lowerColours.data());
    slicePass(upperLabels.data(), lowerLabels.data(), twoSliceOffsets(k, true), twoSliceOffsets(k, false),
              [&](std::int32_t a, std::int32_t b, std::size_t c, std::size_t p, bool cx, bool cy) {
                  if (a == -1 || b == -1)
                      return;
                  // Links without an x or y crossing were found by the run scan above. Crossing x
                  // and a periodic z face together gives 4 | 1 = 5.
                  if ((cx || cy) && upperColours[c] == lowerColours[p])
                      add(a, b, static_cast<std::uint8_t>(zFlag | (cx ? 1 : 0) | (cy ? 2 : 0)));
                  if (m_countContacts) {
                      // Equal labels are counted here as well; finish drops those entries, along
                      // with contacts between labels that are united later.
                      ++contacts[contactKey(a, b)];
                      ++contacts[contactKey(b, a)];
                  }
              });
}

void ComponentGraph::Worker::applyPairs(const std::vector<JoinPair>& pairs)
{
    for (const JoinPair& p : pairs) {
        unite(p.a, p.b);
        m_records[static_cast<std::size_t>(p.a)].wraps |= p.wraps;
    }
}

// Shifts the seam slices by the number of records in all slabs below: slabs with 4, 3 and 5
// records get offsets 0, 4 and 7. Records and contacts keep their slab numbering until merge
// shifts them.
void ComponentGraph::Worker::offsetLabels(std::int32_t offset)
{
    for (SliceRuns* slice : {&m_firstRuns, &m_currentRuns})
        for (SliceRun& r : slice->runs)
            r.label += offset;
}

// Needs both workers' seam slices offset already, and below must still own its last slice, so all
// seams have to be scanned before the first merge.
void ComponentGraph::Worker::scanSeam(const Worker& below)
{
    m_seamPairs.clear();
    joinSlices(m_firstRuns, below.m_currentRuns, false, m_seamPairs, m_seamContacts);
}

// Appends the slab directly above, so slabs must be merged from bottom to top for k to equal the
// offset given to next.
void ComponentGraph::Worker::merge(Worker& next)
{
    const std::int32_t k = static_cast<std::int32_t>(m_records.size());
    m_records.insert(m_records.end(), next.m_records.begin(), next.m_records.end());
    // New entries can all start as roots, because labelSlices left next with compacted records
    // whose parents are -1.
    m_parent.resize(m_records.size(), -1);
    next.m_records = {};
    next.m_parent = {};
    if (m_countContacts) {
        for (const auto& [key, count] : next.m_contacts)
            addContact(m_contacts, static_cast<std::int32_t>(key >> 32) + k,
                       static_cast<std::int32_t>(key & 0xFFFFFFFFu) + k, count);
        // Seam contacts were counted with offset labels and must not be shifted by k again.
        for (const auto& [key, count] : next.m_seamContacts)
            m_contacts[key] += count;
    }
    next.m_contacts = {};
    next.m_seamContacts = {};
    applyPairs(next.m_seamPairs);
    // This worker now ends at next's last slice, which finish pairs with the first slice when z is
    // periodic.
    m_currentRuns = std::move(next.m_currentRuns);
    m_zLast = next.m_zLast;
}

// Folds each set into one record and returns the map from old to new labels, which the caller must
// apply to anything still holding old ones. Parents {-1, -1, 0, 2} give the map {0, 1, 0, 0}.
std::vector<std::int32_t> ComponentGraph::Worker::compact()
{
    // A parent always has the smaller index, so one pass in index order sees
    // every root before the records it absorbs.
    std::vector<std::int32_t> index(m_records.size());
    std::vector<Record> roots;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const std::int32_t parent = m_parent[i];
        if (parent == -1) {
            index[i] = static_cast<std::int32_t>(roots.size());
            roots.push_back(m_records[i]);
            continue;
        }
        // The parent's entry is already resolved to its root, so no find is needed. The seed is
        // not merged, as the root already has the first voxel.
        index[i] = index[static_cast<std::size_t>(parent)];
        const Record& c = m_records[i];
        Record& root = roots[static_cast<std::size_t>(index[i])];
        root.volume += c.volume;
        for (int a = 0; a < 3; ++a) {
            root.min[a] = std::min(root.min[a], c.min[a]);
            root.max[a] = std::max(root.max[a], c.max[a]);
        }
        root.wraps |= c.wraps;
    }
    m_records = std::move(roots);
    m_parent.assign(m_records.size(), -1);
    return index;
}

// Turns the merged records into the component list; to be called on the worker that has absorbed
// all the others. It empties the records and contacts, so it yields the result once.
std::vector<ComponentGraph::Component> ComponentGraph::Worker::finish(std::uint64_t* memoryEstimate)
{
    // Taken before the periodic z join adds contacts and compact folds records: 10 contact entries
    // and 5 records give 320 + 560 = 880 bytes.
    if (memoryEstimate)
        *memoryEstimate = 32u * static_cast<std::uint64_t>(m_contacts.size()) +
                          112u * static_cast<std::uint64_t>(m_records.size());
    if (m_graph->isPeriodic(2)) {
        std::vector<JoinPair> pairs;
        // The window's first slice plays the upper part and its last slice the lower one, as a
        // step in +z from the last arrives at the first. In a window one slice deep both are the
        // same slice, and its components get the z wrap flag.
        joinSlices(m_firstRuns, m_currentRuns, true, pairs, m_contacts);
        applyPairs(pairs);
    }
    std::vector<std::int32_t> index = compact();

    const SourceWindow& w = m_graph->window();
    std::vector<Component> out(m_records.size());
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const Record& r = m_records[i];
        Component& c = out[i];
        c.volume = r.volume;
        c.seed = r.seed;
        c.min = r.min;
        c.max = r.max;
        c.wrapsX = (r.wraps & 1) != 0;
        c.wrapsY = (r.wraps & 2) != 0;
        c.wrapsZ = (r.wraps & 4) != 0;
        // The colour is read back from the source at the seed, so the source must not change
        // between labelling and this point.
        c.colour = w.colourMap[w.material(r.seed[0], r.seed[1], r.seed[2])];
    }
    if (m_countContacts)
        for (const auto& [key, count] : m_contacts) {
            const std::int32_t a = index[static_cast<std::size_t>(key >> 32)];
            const std::int32_t b = index[static_cast<std::size_t>(key & 0xFFFFFFFFu)];
            // Labels joined across a seam or a periodic face now share an index, and their mutual
            // contacts vanish; the counts of the rest are summed per neighbour.
            if (a != b)
                out[static_cast<std::size_t>(a)].neighbours[b] += count;
        }
    // Maps merged labels to component indices. A value v in the label grid leads there through the
    // slab's own map at v - 1, plus the slab's offset, and then this one.
    if (m_labels)
        m_finalIndex = std::move(index);
    m_records.clear();
    m_parent.clear();
    m_contacts.clear();
    return out;
}

}  // namespace tessaro
