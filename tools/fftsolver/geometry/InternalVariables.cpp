/*
 * Lays out, addresses, saves and reports the values that material laws keep at the quadrature
 * points of the listed colours' voxels. Laying out a store fingerprints the solver grid, rebuilds
 * the per-colour voxel lists if the grid is not the one last indexed, and turns the lists into
 * ranks. Point access then adds a voxel's rank to the offset of its colour, so initialize has to
 * run before values can be reached. The lists and ranks are shared by all stores, while offsets,
 * sizes and quadrature rule belong to each store. Binary files go through a permutation between
 * storage order and x-fastest order; VTI input, output fields and the printed statistics go
 * through voxel coordinates.
 */
#include "tools/fftsolver/geometry/InternalVariables.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/kernels/ElementKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/output/DataWriter.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace tessaro::fft {

namespace {

// An allocator whose resize leaves new elements unset. Every element of a
// voxel list is written by the parallel fill, so its pages are first
// touched there, by all threads, instead of being zeroed by one beforehand.
template <class T>
struct UnsetAllocator : std::allocator<T>
{
    // Containers rebind their allocator to their own types. Without this member they could end up
    // with plain std::allocator, whose value construction zeroes the elements.
    template <class U>
    struct rebind
    {
        using other = UnsetAllocator<U>;
    };
    // The constructor template below suppresses the implicit default constructor, which the
    // containers here need.
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    // Chosen when a container constructs an element without arguments, as resize does. There are
    // no parentheses after U, so an integer or an array of integers stays indeterminate and must
    // be written before it is read.
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    // Construction from a value or a copy still initialises as usual; only the form without
    // arguments leaves memory unset.
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using VoxelList = std::vector<std::uint64_t, UnsetAllocator<std::uint64_t>>;

// The tables shared by all stores. The rank table is built at program start,
// before the count-only switch can be set, so it always holds its entries.
struct SharedTables
{
    // Needed only while ranks are being written: clearVoxelsOfColor may empty it and voxel access
    // goes on working from the rank table.
    std::map<unsigned char, VoxelList> voxelsOfColor;
    // What the lists were built for: the geometry and a fingerprint of its
    // solver grid (sizes, slab and voxels), so a changed grid is re-indexed
    // even at the same address.
    const Geometry* indexedGeometry = nullptr;
    std::uint64_t indexedFingerprint = 0;
    // Indexed by sweepIndex within this slab, not by a position in the whole grid. A voxel has
    // exactly one colour, so one entry per voxel serves all colours at once.
    Vector<unsigned long long> localIndexOfGlobalIndex{"localIndexOfGlobalIndex"};
    // The colours whose ranks hold their places in the lists as built now:
    // the stores of one colour (a law keeps several) write them once.
    std::array<bool, 256> ranked{};
};

// initialize and clearVoxelsOfColor change these tables without a lock, so they must not run
// concurrently with each other or with voxel access. columnOf only reads them.
SharedTables g_tables;

// The grid's fingerprint: FNV-1a over the sizes and then over the hashes of
// fixed chunks of the voxels, so that the chunks can be hashed by all threads
// and the fingerprint does not depend on the team. With the counts, also the
// voxels of every colour in each chunk, which place each chunk's voxels in
// the per-colour lists when those are rebuilt.
struct GridScan
{
    // Short enough for 32-bit counts, long enough for few chunk records.
    static constexpr std::uint64_t kChunk = 32768;
    using Counts = std::array<std::uint32_t, 256>;
    std::uint64_t fingerprint = 0;
    std::uint64_t size = 0;
    std::vector<Counts, UnsetAllocator<Counts>> counts;  // every chunk writes its own
};

// A chunk's 8-byte words (then its last bytes), each mixed in by a multiply
// and a shift, so that a change of any bit reaches the whole hash.
std::uint64_t chunkHash(const unsigned char* v, std::uint64_t begin, std::uint64_t end)
{
    // The multiplier is odd, so multiplying modulo 2^64 loses nothing, and the xor-shift can be
    // undone too. Two chunks of equal length that differ in a single word therefore end with
    // different hashes.
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
    std::uint64_t h = 1469598103934665603ull;
    std::uint64_t i = begin;
    for (; i + 8 <= end; i += 8) {
        std::uint64_t w;
        // memcpy reads the word without asking for alignment of v + i. The result depends on the
        // byte order of the machine, which does no harm because the fingerprint is compared only
        // within the running program.
        std::memcpy(&w, v + i, 8);
        h = (h ^ w) * kMultiplier;
        h ^= h >> 29;
    }
    // kChunk is a multiple of 8, so only the last chunk of a grid can have bytes left over here.
    for (; i < end; ++i) {
        h = (h ^ v[i]) * kMultiplier;
        h ^= h >> 29;
    }
    return h;
}

// Returns the fingerprint, plus the colour counts if asked for. Without withCounts the counts stay
// empty, which initialize takes as the sign that it must scan again before building lists.
GridScan scanGrid(const ColorImage<unsigned char>& image, bool withCounts)
{
    // Below this many voxels one thread hashes the grid in a millisecond at
    // most (half of one for 128^3), less than a parallel region can cost on
    // a busy machine.
    constexpr std::uint64_t kParallelFrom = std::uint64_t(4) << 20;
    GridScan scan;
    const unsigned char* v = image.data();
    scan.size = image.size();
    // Rounded up, so a partial chunk at the end counts: 100000 voxels give (100000 + 32767) /
    // 32768 = 4 chunks, the last covering 98304 to 99999. An empty grid gives none.
    const std::uint64_t chunks = (scan.size + GridScan::kChunk - 1) / GridScan::kChunk;
    auto endOf = [&](std::uint64_t c) { return std::min(scan.size, (c + 1) * GridScan::kChunk); };
    std::vector<std::uint64_t> hashes(chunks);
    if (withCounts) {
        // The elements are unset after this resize, and each chunk then assigns its whole record.
        scan.counts.resize(chunks);
        runKernelDynamic(0, chunks, [&](std::uint64_t c) {
            // Counting goes into a local array that is stored once, so threads do not keep writing
            // to neighbouring records in shared memory.
            GridScan::Counts count{};
            for (std::uint64_t i = c * GridScan::kChunk; i < endOf(c); ++i)
                ++count[v[i]];
            scan.counts[c] = count;
            hashes[c] = chunkHash(v, c * GridScan::kChunk, endOf(c));
        });
    } else if (scan.size >= kParallelFrom) {
        runKernelDynamic(0, chunks, [&](std::uint64_t c) { hashes[c] = chunkHash(v, c * GridScan::kChunk, endOf(c)); });
    } else {
        for (std::uint64_t c = 0; c < chunks; ++c)
            hashes[c] = chunkHash(v, c * GridScan::kChunk, endOf(c));
    }
    // The chunk hashes are combined serially in chunk order. The threads may finish their chunks
    // in any order without changing the result.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t value) {
        // Lowest byte first. Each byte is xored in before the multiply, so the order of the mixed
        // values matters as well as the values themselves.
        for (int i = 0; i < 8; ++i) {
            h ^= (value >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    // The sizes are needed beside the voxels: a single-coloured grid of 2 x 4 x 4 and one of 4 x 4
    // x 2 have the same 32 bytes but different sweep indices.
    mix(image.getGlobalExtentX());
    mix(image.getGlobalExtentY());
    mix(image.getGlobalExtentZ());
    mix(image.getSlabStartX());
    mix(image.getSlabEndX());
    for (std::uint64_t ch : hashes)
        mix(ch);
    scan.fingerprint = h;
    return scan;
}

// The sweep indices of the slab's voxels (their positions in the image), one
// ascending list per colour, for the colours listed and the colours that
// occur. The chunks' counts give every chunk its first place in each list,
// and all threads fill the lists chunk by chunk.
void buildVoxelLists(const ColorImage<unsigned char>& grid, const GridScan& scan,
                     const std::vector<unsigned char>& listed, std::map<unsigned char, VoxelList>& lists)
{
    // Everything goes, including colours that no longer occur, so no list of an earlier grid
    // survives.
    lists.clear();
    // The subscript creates an empty list, so a listed colour without voxels still has an entry.
    for (unsigned char c : listed)
        lists[c];
    const std::uint64_t chunks = scan.counts.size();
    std::array<std::uint64_t, 256> total{};
    for (const GridScan::Counts& count : scan.counts)
        for (std::size_t c = 0; c < 256; ++c)
            total[c] += count[c];
    // The colours that occur, in slots; each chunk's first place per slot.
    std::vector<std::uint64_t*> data;
    std::vector<unsigned char> occurring;
    for (std::size_t c = 0; c < 256; ++c)
        if (total[c] > 0) {
            // References and data pointers stay valid while further colours are inserted, because
            // std::map does not move its nodes and each list is resized just once.
            VoxelList& list = lists[static_cast<unsigned char>(c)];
            list.resize(total[c]);
            data.push_back(list.data());
            occurring.push_back(static_cast<unsigned char>(c));
        }
    const std::size_t slotCount = data.size();
    // A running sum over the chunks, per slot. If chunk 0 holds 3 voxels of a colour and chunk 1
    // holds 2, their first places are 0 and 3 and the list has 5 entries. The ranges do not
    // overlap, so the threads need no atomics.
    std::vector<std::uint64_t> first(chunks * slotCount);
    std::vector<std::uint64_t> running(slotCount, 0);
    for (std::uint64_t b = 0; b < chunks; ++b)
        for (std::size_t k = 0; k < slotCount; ++k) {
            first[b * slotCount + k] = running[k];
            running[k] += scan.counts[b][occurring[k]];
        }
    const unsigned char* colours = grid.data();
    runKernelDynamic(0, chunks, [&](std::uint64_t b) {
        // Each chunk has its own cursors, indexed directly by colour byte. Colours that do not
        // occur keep a null pointer in the table below, which is never followed because no voxel
        // carries them.
        std::array<std::uint64_t, 256> next{};
        for (std::size_t k = 0; k < slotCount; ++k)
            next[occurring[k]] = first[b * slotCount + k];
        std::array<std::uint64_t*, 256> into{};
        for (std::size_t k = 0; k < slotCount; ++k)
            into[occurring[k]] = data[k];
        for (std::uint64_t s = b * GridScan::kChunk; s < std::min(scan.size, (b + 1) * GridScan::kChunk); ++s) {
            const unsigned char c = colours[s];
            // Voxels are visited upwards within a chunk and the chunks own consecutive ranges, so
            // each list comes out ascending whichever thread runs which chunk.
            into[c][next[c]++] = s;
        }
    });
}

// Writes the lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 followed by
// six zero bytes.
void putLittleEndian64(std::ostream& out, std::uint64_t v)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    out.write(b, 8);
}

// The inverse of putLittleEndian64. A short read leaves the missing bytes zero and sets the
// stream's fail state, so the caller has to test the stream before trusting the number.
std::uint64_t getLittleEndian64(std::istream& in)
{
    unsigned char b[8] = {};
    in.read(reinterpret_cast<char*>(b), 8);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t(b[i]) << (8 * i);
    return v;
}

}  // namespace

InternalVariables::InternalVariables(const std::string& label)
    : Vector<double>(label)
    , m_quadratureRule(std::make_shared<QuadratureRule>())
{
    // Zero is a valid offset, so the zeroed array would make every colour look listed. Filled this
    // way, hasColor is false for all of them until initialize runs.
    m_offsetOf.fill(kNoColumn);
}

InternalVariables::InternalVariables(const Geometry& geometry, std::vector<unsigned char> colours,
                                     std::uint64_t variables, RulePtr rule, const std::string& label)
    : InternalVariables(label)
{
    // With an empty colour list this returns at once and leaves the store without a geometry, as
    // if only the label had been given.
    initialize(geometry, std::move(colours), variables, std::move(rule));
}

InternalVariables::InternalVariables(const Geometry& geometry, unsigned char colour, std::uint64_t variables,
                                     RulePtr rule, const std::string& label)
    : InternalVariables(label)
{
    initialize(geometry, colour, variables, std::move(rule));
}

// The rank table and its flags stay, so stores already laid out keep working. The empty map makes
// the next initialize rebuild the lists, and that also resets the flags.
void InternalVariables::clearVoxelsOfColor()
{
    g_tables.voxelsOfColor.clear();
    g_tables.indexedGeometry = nullptr;
}

// Can be called again to change the layout. The geometry is kept by address and read on voxel
// access, so it has to outlive the store. The grid is compared with the index only here, so a
// recoloured grid needs a new call before its voxels are looked up.
void InternalVariables::initialize(const Geometry& geometry, std::vector<unsigned char> colours,
                                   std::uint64_t variables, RulePtr rule)
{
    if (colours.empty())
        return;
    // Taken before sorting, which would lose the caller's order: {7, 2} has owner 2 but would end
    // in 7 once sorted.
    m_ownerColor = colours.back();
    std::sort(colours.begin(), colours.end());
    m_geometry = &geometry;

    const auto& grid = geometry.realVoxelImage();
    const std::uint64_t nxs = grid.getSlabEndX() - grid.getSlabStartX();
    const std::uint64_t ny = grid.getExtentY(), nz = grid.getExtentZ();
    const std::uint64_t n = nxs * ny * nz;
    if (g_tables.localIndexOfGlobalIndex.size() != n) {
        g_tables.localIndexOfGlobalIndex.resize(n);
        // Ranks written for another table size mean nothing now, so each colour must write its
        // ranks again.
        g_tables.ranked.fill(false);
    }

    // Lists of this geometry are checked by the fingerprint alone; lists to
    // be built take the colour counts of the same pass.
    const bool indexed = !g_tables.voxelsOfColor.empty() && g_tables.indexedGeometry == &geometry;
    GridScan scan = scanGrid(grid, !indexed);
    if (!indexed || g_tables.indexedFingerprint != scan.fingerprint) {
        // The first pass was made without counts because the lists seemed current. The fingerprint
        // has shown otherwise, so the grid is scanned a second time; this costs extra only when a
        // grid changed at the same address.
        if (scan.counts.empty())
            scan = scanGrid(grid, true);
        buildVoxelLists(grid, scan, grid.getPresentColors(), g_tables.voxelsOfColor);
        g_tables.indexedGeometry = &geometry;
        g_tables.indexedFingerprint = scan.fingerprint;
        // The new lists give voxels new places, so ranks written from the old ones must not be
        // reused.
        g_tables.ranked.fill(false);
    }

    // A new layout starts from no offsets: colours of an earlier layout
    // must not stay reachable.
    m_colorOffset.clear();
    m_offsetOf.fill(kNoColumn);
    m_voxelCount = 0;
    for (unsigned char m : colours) {
        // The subscript adds an empty list for a colour the grid does not have. Such a colour gets
        // an offset but no columns.
        const VoxelList& list = g_tables.voxelsOfColor[m];
        unsigned long long* rank = g_tables.localIndexOfGlobalIndex.data();
        // Distinct voxels: the ranks of a long list are written by all threads.
        if (!g_tables.ranked[m]) {
            // A list {4, 9, 10} sets rank[4] = 0, rank[9] = 1 and rank[10] = 2. Below this length
            // the loop runs on the calling thread.
            if (list.size() < 65536)
                for (std::uint64_t i = 0; i < list.size(); ++i)
                    rank[list[i]] = i;
            else
                runKernel(0, list.size(), [&](const Block& b) {
                    for (std::uint64_t i = b.begin; i < b.end; ++i)
                        rank[list[i]] = i;
                });
            g_tables.ranked[m] = true;
        }
        // The offset is the number of columns placed so far. With 10 voxels of colour 2 and 4 of
        // colour 7, the offsets are 0 and 10 and V is 14. The map serves getColorOffsets, the
        // array the point access, and both must agree.
        m_colorOffset[m] = m_voxelCount;
        m_offsetOf[m] = m_voxelCount;
        m_voxelCount += list.size();
    }
    m_colors = colours;
    // A null rule is replaced by a default one, so the pointer can be followed without a test here
    // and in the averages.
    m_quadratureRule = rule ? std::move(rule) : std::make_shared<QuadratureRule>();
    m_variableCount = variables;
    m_pointCount = m_quadratureRule->pointCount;
    // One value per point, variable and voxel: P = 8, K = 6 and V = 14 make 672 doubles. This
    // comes last because it needs all three counts.
    resize(m_pointCount * m_variableCount * m_voxelCount);
}

// With a slab starting at x = 8, nxs = 4 and ny = 3, voxel (9, 2, 1) gives 1 + 8 + 12 = 21. This
// is the x-fastest index; the rank table must be read with sweepIndex instead.
std::uint64_t InternalVariables::linearIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    const auto& grid = m_geometry->realVoxelImage();
    const std::uint64_t nxs = grid.getSlabEndX() - grid.getSlabStartX();
    return (x - grid.getSlabStartX()) + nxs * y + nxs * grid.getExtentY() * z;
}

std::uint64_t InternalVariables::columnOf(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    // A store never laid out lists no colour.
    if (!m_geometry)
        throw std::out_of_range("map::at");
    const unsigned char colour = m_geometry->realVoxelImage().at(x, y, z);
    // One array lookup answers both whether the colour is listed and where its columns start. The
    // sentinel has to be tested before adding, or the sum would wrap round to a small, wrong
    // column.
    const std::uint64_t offset = m_offsetOf[colour];
    if (offset == kNoColumn)
        throw std::out_of_range("map::at");
    return offset + g_tables.localIndexOfGlobalIndex[sweepIndex(x, y, z)];
}

std::uint64_t InternalVariables::sweepIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    const auto& grid = m_geometry->realVoxelImage();
    // x is global and is made relative to the slab, while y and z are used as they are. With slab
    // start 8, ny = 3 and nz = 5, voxel (9, 2, 1) gives (1 * 3 + 2) * 5 + 1 = 26. It must match
    // the voxel order in memory, since buildVoxelLists stores plain positions in the image.
    return ((x - grid.getSlabStartX()) * grid.getExtentY() + y) * grid.getExtentZ() + z;
}

std::vector<std::uint64_t> InternalVariables::fileOrder() const
{
    std::vector<std::uint64_t> order(m_voxelCount);
    if (!m_geometry)
        return order;
    // A copy of the offsets serves as one write cursor per colour, so each colour fills its own
    // block of file positions, the same block its columns occupy.
    std::array<std::uint64_t, 256> next = m_offsetOf;
    const auto& grid = m_geometry->realVoxelImage();
    // x has to be the innermost loop, as it defines the file order. For one colour at (0,0,1) and
    // (1,0,0), the sweep gives them columns 0 and 1, but this loop meets (1,0,0) first, so the
    // order is {1, 0}.
    for (std::uint64_t z = 0; z < grid.getExtentZ(); ++z)
        for (std::uint64_t y = 0; y < grid.getExtentY(); ++y)
            for (std::uint64_t x = grid.getSlabStartX(); x < grid.getSlabEndX(); ++x) {
                const unsigned char c = grid.at(x, y, z);
                if (next[c] != kNoColumn)
                    order[next[c]++] = columnOf(x, y, z);
            }
    return order;
}

double* InternalVariables::at(std::uint64_t p, std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k)
{
    return atColumn(p, columnOf(x, y, z), k);
}

const double* InternalVariables::at(std::uint64_t p, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                    std::uint64_t k) const
{
    return atColumn(p, columnOf(x, y, z), k);
}

void InternalVariables::setAtAllPoints(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k,
                                       double value)
{
    // The column does not depend on the point, so it is looked up once and only the row changes in
    // the loop.
    const std::uint64_t c = columnOf(x, y, z);
    for (std::uint64_t p = 0; p < m_pointCount; ++p)
        *atColumn(p, c, k) = value;
}

bool InternalVariables::containsVoxel(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    // The geometry is tested first, so a store never laid out answers false where columnOf would
    // throw.
    return m_geometry && hasColor(m_geometry->realVoxelImage().at(x, y, z));
}

double InternalVariables::pointAverage(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k) const
{
    const std::uint64_t c = columnOf(x, y, z);
    double sum = 0.0;
    // The sum is not divided by the total weight, so it is an average when the rule's weights add
    // up to 1: values 2 and 4 with weights 0.5 each give 3. The rule must supply a weight for each
    // point.
    for (std::uint64_t p = 0; p < m_pointCount; ++p)
        sum += m_quadratureRule->weights[p] * *atColumn(p, c, k);
    return sum;
}

double InternalVariables::pointMeanSquare(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k) const
{
    const std::uint64_t c = columnOf(x, y, z);
    double sum = 0.0;
    for (std::uint64_t p = 0; p < m_pointCount; ++p) {
        const double v = *atColumn(p, c, k);
        // The value is squared, the weight is not: values 2 and 4 with weights 0.5 give 10, not
        // the square of their average.
        sum += m_quadratureRule->weights[p] * v * v;
    }
    return sum;
}

double InternalVariables::pointMinimum(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k) const
{
    const std::uint64_t c = columnOf(x, y, z);
    double m = std::numeric_limits<double>::max();
    for (std::uint64_t p = 0; p < m_pointCount; ++p)
        m = std::min(m, *atColumn(p, c, k));
    return m;
}

double InternalVariables::pointMaximum(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k) const
{
    const std::uint64_t c = columnOf(x, y, z);
    // The negated maximum is the lowest double; numeric_limits<double>::min() is a small positive
    // number and would hide negative values.
    double m = -std::numeric_limits<double>::max();
    for (std::uint64_t p = 0; p < m_pointCount; ++p)
        m = std::max(m, *atColumn(p, c, k));
    return m;
}

// Writes this process's slab only. The values are stored as raw doubles in the machine's
// representation; just the two leading counts have their byte order fixed.
void InternalVariables::writeToFile(const std::string& fileName)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        fatalInputError("File " + fileName + " can not be opened");
    putLittleEndian64(out, m_variableCount);
    putLittleEndian64(out, m_colors.size());
    out.write(reinterpret_cast<const char*>(m_colors.data()), std::streamsize(m_colors.size()));
    // Row by row, each in the files' voxel order.
    const std::vector<std::uint64_t> order = fileOrder();
    std::vector<double> row(m_voxelCount);
    for (std::uint64_t r = 0; r < m_pointCount * m_variableCount; ++r) {
        // Row r is p K + k, which is how atColumn addresses the storage, so the rows follow each
        // other without gaps.
        const double* stored = data() + r * m_voxelCount;
        for (std::uint64_t f = 0; f < m_voxelCount; ++f)
            row[f] = stored[order[f]];
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(m_voxelCount * sizeof(double)));
    }
    out.close();
    // Stream errors are sticky and closing flushes the last buffer, so one test after close covers
    // the writes above as well.
    if (!out)
        fatalInputError("Failed to write the file " + fileName);
}

void InternalVariables::readFromFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in.is_open())
        fatalInputError("File " + fileName + " can not be opened");
    const std::uint64_t variables = getLittleEndian64(in);
    const std::uint64_t count = getLittleEndian64(in);
    if (!in)
        fatalInputError("Failed to read the file " + fileName);
    if (variables != m_variableCount)
        fatalInputError("Number of internal variables in file " + fileName
                        + " does not match the one the object was initialized with.");
    std::error_code error;
    const std::uint64_t bytes = std::filesystem::file_size(fileName, error);
    // The count is compared with the file's length before it sizes a vector, so a damaged header
    // cannot ask for a huge allocation.
    if (error || count > bytes)
        fatalInputError("Failed to read the file " + fileName);
    std::vector<unsigned char> colours(count);
    in.read(reinterpret_cast<char*>(colours.data()), std::streamsize(count));
    // m_colors is ascending, so the list from the file is brought into the same order before the
    // two are compared.
    std::sort(colours.begin(), colours.end());
    if (!in || colours != m_colors)
        fatalInputError("The material index vector in file " + fileName
                        + " does not match the one the object was initialized with.");
    // Exactly the data of this layout: a store of another grid is refused.
    if (bytes != 16 + count + 8 * size())
        fatalInputError("Failed to read the file " + fileName);
    const std::vector<std::uint64_t> order = fileOrder();
    std::vector<double> row(m_voxelCount);
    for (std::uint64_t r = 0; r < m_pointCount * m_variableCount; ++r) {
        in.read(reinterpret_cast<char*>(row.data()), std::streamsize(m_voxelCount * sizeof(double)));
        double* stored = data() + r * m_voxelCount;
        for (std::uint64_t f = 0; f < m_voxelCount; ++f)
            stored[order[f]] = row[f];
    }
    // Reading exactly up to the last byte does not set the end-of-file flag, so good() holds after
    // a complete read.
    if (!in.good())
        fatalInputError("Failed to read the file " + fileName);
}

// The store must already be laid out, since its grid, colours and K decide what is read. Each
// process fills only the voxels of its own slab.
void InternalVariables::readFromVti(const std::string& fileName, const std::string& arrayName)
{
    VtiReader reader(fileName);
    reader.readField(arrayName);
    const std::uint64_t components = reader.selected().components;
    // Only this pairing is remapped. Other stores take component k for variable k.
    const bool tensorIntoVoigt = components == 9 && m_variableCount == 6;
    // Further components than the store needs are left unread; fewer would
    // read past the array.
    if (components < m_variableCount)
        fatalInputError("The VTI file " + fileName + " holds " + std::to_string(components)
                        + " components in its array " + arrayName + ", the store has "
                        + std::to_string(m_variableCount) + " variables.");
    const auto& grid = m_geometry->realVoxelImage();
    const auto& e = reader.wholeExtent();
    // The y and z sizes come from the local extents because the grid is divided along x only; the
    // x size has to be the global one.
    if (e[1] - e[0] != grid.getGlobalExtentX() || e[3] - e[2] != grid.getExtentY()
        || e[5] - e[4] != grid.getExtentZ())
        fatalInputError("The VTI file " + fileName + " does not have the size of the solver grid.");
    // Row-wise 3 x 3 entries 11, 22, 33, 32, 31, 21 for XX, YY, ZZ, YZ, XZ, XY.
    static constexpr std::uint64_t voigtOfTensor[6] = {0, 4, 8, 7, 6, 3};
    for (std::uint64_t z = 0; z < grid.getExtentZ(); ++z)
        for (std::uint64_t y = 0; y < grid.getExtentY(); ++y)
            for (std::uint64_t x = grid.getSlabStartX(); x < grid.getSlabEndX(); ++x) {
                // Unlisted voxels have no column, and setAtAllPoints would throw for them.
                if (!hasColor(grid.at(x, y, z)))
                    continue;
                for (std::uint64_t k = 0; k < m_variableCount; ++k)
                    setAtAllPoints(x, y, z, k,
                                   reader.valueAt<double>(tensorIntoVoigt ? voigtOfTensor[k] : k, x, y, z));
            }
}

double InternalVariables::ownerWeight(const Geometry& geometry, std::uint64_t x, std::uint64_t y,
                                      std::uint64_t z) const
{
    return geometry.isHybridColor(m_ownerColor) ? 1.0 : geometry.getVolume(x, y, z, m_ownerColor);
}

// Registers callbacks with the writer instead of computing values here. They hold this store and
// the geometry by address, so both must still exist when the writer calls them.
void InternalVariables::addInternalVariableToFile(DataWriter& writer, const Geometry& geometry,
                                                  const std::string& name, const std::string& unit,
                                                  bool symmetricAsFullTensor, bool onOriginalGrid) const
{
    const std::uint64_t K = m_variableCount;
    if (K == 0)
        return;
    // The cast makes the colour a number in the field name instead of a character.
    const std::string suffix = "_" + toString(int(m_ownerColor));
    // Fills out[j] with variable variables[j] of the data cell.
    auto registerField = [&](const std::string& field, std::vector<std::uint64_t> variables,
                             const std::vector<std::string>& suffixes) {
        std::string componentNames;
        // For name eps, owner 3 and three variables this builds eps_3X,eps_3Y,eps_3Z. Without
        // suffixes the string stays empty.
        for (std::size_t i = 0; i < suffixes.size(); ++i)
            componentNames += (i ? "," : "") + field + suffixes[i];
        std::vector<std::uint32_t> components(variables.size());
        std::iota(components.begin(), components.end(), 0u);
        writer.addField<double>(
            field, nullptr, nullptr,
            [this, &geometry, variables, onOriginalGrid](std::uint64_t dx, std::uint64_t dy, std::uint64_t dz,
                                                        std::uint64_t ox, std::uint64_t oy, std::uint64_t oz,
                                                        double* out) {
                bool listed = hasColor(geometry.realVoxelImage().at(dx, dy, dz));
                // On the original grid both voxels must have a listed colour. Otherwise a cell of
                // another material would show the value of the solver voxel that covers it.
                if (onOriginalGrid)
                    listed = listed && hasColor(geometry.originalVoxelImage().at(ox, oy, oz));
                // On the solver grid the value is scaled by the owner's share of the voxel: an
                // average of 0.2 in a voxel half filled by the owner is written as 0.1. The
                // original grid gets the unscaled value.
                const double weight = listed && !onOriginalGrid ? ownerWeight(geometry, dx, dy, dz) : 1.0;
                // The test of listed comes before pointAverage, which throws for a voxel without a
                // column.
                for (std::size_t j = 0; j < variables.size(); ++j)
                    out[j] = listed ? pointAverage(dx, dy, dz, variables[j]) * weight : 0.0;
            },
            components, repeatWithSeparator(unit, int(variables.size()), ","), componentNames);
    };
    const std::string field = name + suffix;
    const std::vector<std::string> full{"11", "12", "13", "21", "22", "23", "31", "32", "33"};
    if (K == 1)
        registerField(field, {0}, {});
    else if (K == 3)
        registerField(field, {0, 1, 2}, {"X", "Y", "Z"});
    else if (K == 9)
        registerField(field, {0, 1, 2, 3, 4, 5, 6, 7, 8}, full);
    else if (K == 6 && symmetricAsFullTensor)
        registerField(field, {0, 5, 4, 5, 1, 3, 4, 3, 2}, full);
    else if (K == 6)
        registerField(field, {0, 1, 2, 3, 4, 5}, {"XX", "YY", "ZZ", "YZ", "XZ", "XY"});
    else
        for (std::uint64_t i = 0; i < K; ++i)
            registerField(name + toString(int(i)) + suffix, {i}, {});
}

void InternalVariables::writeMinMax(std::ostream& out, const Geometry& geometry, const std::string& name) const
{
    const ByteImageView grid = geometry.realVoxelImage().byteView();
    const std::string kind = m_variableCount == 1 ? "Scalar" : "Vector";
    const std::string label = name + "_" + toString(int(m_ownerColor));
    out << kind << ":InternalVariables:Min" << label;
    // One reduction per variable. It involves all processes, so they must all call this with the
    // same K and in the same order.
    for (std::uint64_t k = 0; k < m_variableCount; ++k) {
        double result = std::numeric_limits<double>::max();
        result = std::min(result, kernels::InternalVariables::minimumKernel(
                                      grid, m_colors, [&](std::uint64_t i, std::uint64_t j, std::uint64_t c) {
                                          return pointMinimum(i, j, c, k);
                                      }));
        mpiAllReduce(nullptr, &result, 1, 0, 0, 0);
        out << " " << result;
    }
    out << std::endl;
    out << kind << ":InternalVariables:Max" << label;
    // The second line repeats the sweep with the lowest double as its start, since any value must
    // be able to replace it.
    for (std::uint64_t k = 0; k < m_variableCount; ++k) {
        double result = -std::numeric_limits<double>::max();
        result = std::max(result, kernels::InternalVariables::maximumKernel(
                                      grid, m_colors, [&](std::uint64_t i, std::uint64_t j, std::uint64_t c) {
                                          return pointMaximum(i, j, c, k);
                                      }));
        mpiAllReduce(nullptr, &result, 1, 0, 0, 0);
        out << " " << result;
    }
    out << std::endl;
}

void InternalVariables::writeAverage(std::ostream& out, const Geometry& geometry, const std::string& name) const
{
    const ByteImageView grid = geometry.realVoxelImage().byteView();
    out << (m_variableCount == 1 ? "Scalar" : "Vector") << ":InternalVariables:Average" << name << "_"
        << toString(int(m_ownerColor));
    for (std::uint64_t k = 0; k < m_variableCount; ++k) {
        WeightedAverageSums sums = kernels::InternalVariables::weightedAverageKernel(
            grid, m_colors, [&](std::uint64_t i, std::uint64_t j, std::uint64_t c) { return pointAverage(i, j, c, k); },
            [&](std::uint64_t i, std::uint64_t j, std::uint64_t c) { return ownerWeight(geometry, i, j, c); });
        // The two sums are reduced before dividing, because quotients of separate slabs cannot be
        // combined without their weights: sums 2 / 1 and 30 / 10 belong to 32 / 11, about 2.91,
        // not to the mean 2.5 of the quotients.
        double both[2] = {sums.weightedSum, sums.weightSum};
        mpiAllReduce(nullptr, both, 2, 0, 0, 0);
        out << " " << both[0] / both[1];
    }
    out << std::endl;
}

}  // namespace tessaro::fft
