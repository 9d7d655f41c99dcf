/*
 * Loads a voxel grid of material numbers from a run-length binary file or a text file, and lets
 * callers query, mirror, halve and edit it. read() picks the reader by extension; both readers
 * check the header, have frame() allocate the zeroed grid with its border layers, store the mapped
 * voxels, reflect them if asked and turn the counts into running sums. Material 0 is pore. Memory
 * runs fastest along x, both file formats along z. m_created turns true only at the end of a
 * reader, and requireCreated() guards voxel access with it. Input errors go to the logger and are
 * thrown if it returns.
 */
#include "tools/pdesolver/s_field.h"

#include "tools/pdesolver/MemoryTracker.h"

#include "core/TSUtilityLib/Logger.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

namespace tessaro::pdesolver {

namespace {

// The error block of the structure field names the reporting line and the
// field's reporting unit; fatal like every input error, so the reason also
// lands in error.txt, which the desktop application shows for a failed run.
[[noreturn]] void fieldErrorAt(int line, const char* file, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void fieldErrorAt(int line, const char* file, const char* format, ...)
{
    // vsnprintf cuts a longer message at 2047 characters and still terminates it.
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text is passed as an argument, not as the format, so a percent sign in a file
    // name is printed as it is.
    logError("\nVOZO-ERROR on line %d of file %s\n%s\n\n", line, file, text);
    // Reached only when the logger was told to write errors and go on.
    throw std::runtime_error(text);
}

// This has to be a macro: __LINE__ must expand where the error is raised, not inside fieldErrorAt.
#define fieldError(...) fieldErrorAt(__LINE__, "EJs_field", __VA_ARGS__)

// Little-endian 32-bit integer at p.
std::int32_t readInt32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift, as a byte promoted to int could overflow
    // when shifted by 24. The bytes 10 27 00 00 (hex) give 0x2710 = 10000.
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
                                     | (std::uint32_t(p[3]) << 24));
}

// Buffered byte source over an open file.
class ByteReader
{
public:
    // The file is borrowed, not owned: it must stay open while the reader is in use. Reading
    // starts at the current file position, so the header has to be consumed first.
    explicit ByteReader(std::FILE* file)
        : m_file(file)
        , m_buffer(1 << 20)
    {
    }

    bool next(std::uint8_t& byte)
    {
        // Both positions start at 0, so the first call fills the buffer. fread returns 0 at the
        // end of the file and on a read error alike, and both are reported as false.
        if (m_pos == m_end) {
            m_end = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
            m_pos = 0;
            if (m_end == 0)
                return false;
        }
        byte = m_buffer[m_pos++];
        return true;
    }

private:
    std::FILE* m_file;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};

// unique_ptr calls this for a non-null pointer only, so a failed fopen needs no special care. It
// also closes the file when a reader leaves through an exception.
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

s_field::s_field()
{
    // Identity map for the 16 values a file may hold. The readers look up every voxel here before
    // storing it, so changes to the map take effect at the next read, not on a grid already
    // loaded.
    for (int i = 0; i < 16; ++i)
        materialMap[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
}

s_field::~s_field()
{
    // The tracker knows this object by its address, so the entry has to go before the address can
    // be reused. The voxels themselves are freed by m_data.
    MemoryTracker::instance().remove(this);
}

int s_field::read(const std::string& fileName, int mirrorAxis)
{
    return read(fileName, Border{}, mirrorAxis, AxisFlags{}, AxisFlags{}, AxisFlags{});
}

int s_field::read(const std::string& fileName, const Border& border, int mirrorAxis, const AxisFlags& wallLayers,
                  const AxisFlags& inletLayers, const AxisFlags& outletLayers)
{
    const std::size_t n = fileName.size();
    // The dot must stand exactly four characters from the end, so only three-letter extensions
    // pass. The length test comes first because n - 4 would wrap around for shorter names.
    if (n < 4 || fileName[n - 4] != '.') {
        logError("s_field::read error: irregular filename format\n");
        throw std::runtime_error("irregular filename format");
    }
    const std::string extension = fileName.substr(n - 3);
    // The comparison is case-sensitive: "leS" is accepted, "les" is not.
    if (extension == "tst") {
        readTst(fileName, border, mirrorAxis, wallLayers, inletLayers, outletLayers);
    } else if (extension == "leS") {
        readLes(fileName, border, mirrorAxis, wallLayers, inletLayers, outletLayers);
    } else {
        logError("s_field::read error: unknown file format: .%c%c%c\n", extension[0], extension[1], extension[2]);
        throw std::runtime_error("unknown file format");
    }
    return 1;
}

void s_field::allocate(const std::array<std::uint64_t, 3>& n, const char* label, const std::string& fileName)
{
    // One byte per voxel, so the voxel count is also the allocation size. Both multiplications are
    // checked, since a wrapped product would give a buffer smaller than the grid it is indexed
    // with.
    std::uint64_t total = 0;
    if (__builtin_mul_overflow(n[0], n[1], &total) || __builtin_mul_overflow(total, n[2], &total))
        fieldError("grid too large in: %s", fileName.c_str());
    // The old grid is freed before the new one is requested, so the two never take up memory
    // together. This also clears the size and m_created.
    release();
    // The nothrow form returns null on failure, which lets the error go through fieldError instead
    // of std::bad_alloc. The label comparison below must match the text readLes passes.
    m_data.reset(new (std::nothrow) std::uint8_t[total]);
    // The two readers word their allocation failure differently.
    if (!m_data && std::strcmp(label, "S-field (leS)") == 0)
        fieldError("could not allocate s-field");
    if (!m_data)
        fieldError("couldnt allocate s-field");
    // Zero is pore: border voxels keep this value unless a layer flag changes them, and the reader
    // overwrites the rest.
    std::memset(m_data.get(), 0, total);
    m_nx = n[0];
    m_ny = n[1];
    m_nz = n[2];
    MemoryTracker::instance().add(this, label, total);
}

// Allocates the framed (and mirrored) grid, counts its border voxels as pore
// and applies the layer flags; returns the low border, the file grid's offset.
std::array<std::uint64_t, 3> s_field::frame(const std::string& fileName, const std::array<std::uint64_t, 3>& own,
                                            const Border& border, int mirrorAxis, const AxisFlags& wallLayers,
                                            const AxisFlags& inletLayers, const AxisFlags& outletLayers,
                                            const char* label)
{
    // Grid with border layers, before and after mirroring.
    std::array<std::uint64_t, 3> low{};
    std::array<std::uint64_t, 3> framed{};
    for (std::size_t a = 0; a < 3; ++a) {
        // Entries 0 to 2 are the layers on the low side of x, y and z, entries 3 to 5 those on the
        // high side. A negative one would become a huge number in the unsigned sums below.
        if (border[a] < 0 || border[a + 3] < 0)
            fieldError("negative border layers for: %s", fileName.c_str());
        low[a] = static_cast<std::uint64_t>(border[a]);
        framed[a] = low[a] + own[a] + static_cast<std::uint64_t>(border[a + 3]);
    }
    std::array<std::uint64_t, 3> full = framed;
    // mirrorAxis counts from 1 for x to 3 for z, and any other value means no mirroring. The
    // border is doubled along with the file grid: 1 + 4 + 0 layers become 10.
    if (mirrorAxis >= 1 && mirrorAxis <= 3)
        full[static_cast<std::size_t>(mirrorAxis - 1)] *= 2;
    allocate(full, label, fileName);
    m_allPore = true;
    m_counts.fill(0);
    // Only the border is counted here; the readers add each file voxel as they store it. A 2 x 2 x
    // 2 file grid with one low x layer gives 3 * 2 * 2 - 8 = 4. The mirrored half is left out,
    // because the readers double the counts afterwards.
    m_counts[0] = framed[0] * framed[1] * framed[2] - own[0] * own[1] * own[2];

    // Layer flags act on the unmirrored part; the reflection below copies them.
    const auto setSlab = [&](std::size_t axis, std::uint64_t from, std::uint64_t to, std::uint8_t value) {
        // The slab covers the whole framed cross-section and is limited to [from, to) along its
        // own axis; equal limits leave it empty. Each voxel moves from its old count to the new
        // one, so the total stays the same and overlapping slabs are not counted twice.
        std::array<std::uint64_t, 3> begin{0, 0, 0};
        std::array<std::uint64_t, 3> end = framed;
        begin[axis] = from;
        end[axis] = to;
        for (std::uint64_t z = begin[2]; z < end[2]; ++z)
            for (std::uint64_t y = begin[1]; y < end[1]; ++y)
                for (std::uint64_t x = begin[0]; x < end[0]; ++x) {
                    std::uint8_t& voxel = m_data[index(x, y, z)];
                    --m_counts[voxel];
                    ++m_counts[value];
                    voxel = value;
                }
    };
    // The order decides who owns the edges where slabs overlap: walls are set first, then inlets
    // and outlets reopen their layers. With a wall on y and an inlet on x, the voxels in both
    // slabs become 1 and then 0 again.
    for (std::size_t a = 0; a < 3; ++a) {
        if (wallLayers[a]) {
            m_allPore = false;
            setSlab(a, 0, low[a], 1);
        }
    }
    for (std::size_t a = 0; a < 3; ++a) {
        if (inletLayers[a])
            setSlab(a, 0, low[a], 0);
    }
    for (std::size_t a = 0; a < 3; ++a) {
        if (outletLayers[a])
            setSlab(a, low[a] + own[a], framed[a], 0);
    }

    return low;
}

void s_field::readTst(const std::string& fileName, const Border& border, int mirrorAxis,
                      const AxisFlags& wallLayers, const AxisFlags& inletLayers, const AxisFlags& outletLayers)
{
    // Cleared first, so that a read that throws halfway leaves a field which get() and at()
    // refuse.
    m_created = false;
    FilePtr file(std::fopen(fileName.c_str(), "rb"));
    if (!file)
        fieldError("couldn't open input file: %s", fileName.c_str());

    unsigned char head[20];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head)
        fieldError("structure file ends before its grid size: %s", fileName.c_str());
    if (std::memcmp(head, "tst1", 4) != 0)
        fieldError("wrong magic (tst1 expected) in structure file: %s", fileName.c_str());
    // The magic takes bytes 0 to 3 and the grid size starts at byte 8; bytes 4 to 7 are not
    // examined.
    const std::int32_t fileN[3] = {readInt32(head + 8), readInt32(head + 12), readInt32(head + 16)};
    for (int a = 0; a < 3; ++a) {
        if (fileN[a] <= 0)
            fieldError("irregular grid size %d x %d x %d in structure file: %s", fileN[0], fileN[1], fileN[2],
                       fileName.c_str());
    }

    const std::array<std::uint64_t, 3> own{std::uint64_t(fileN[0]), std::uint64_t(fileN[1]), std::uint64_t(fileN[2])};

    // A pair covers at most 255 voxels, so every column takes at least
    // ceil(nz / 255) pairs: a file too short for that cannot hold the grid it
    // declares and is refused before the grid is allocated.
    struct stat st {};
    if (::fstat(::fileno(file.get()), &st) == 0) {
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        // Division rounded up: nz = 255 gives 509 / 255 = 1 pair, nz = 256 gives 510 / 255 = 2. A
        // 2 x 1 x 256 grid thus needs at least 2 * 1 * 2 * 2 + 20 = 28 bytes. Shorter runs need
        // more, so the loop below still checks for an early end.
        const std::uint64_t pairsPerColumn = (own[2] + 254) / 255;
        std::uint64_t needed = 0;
        const bool huge = __builtin_mul_overflow(own[0], own[1], &needed)
                          || __builtin_mul_overflow(needed, pairsPerColumn * 2, &needed)
                          || __builtin_add_overflow(needed, std::uint64_t(sizeof head), &needed);
        if (huge || size < needed) {
            logDebug("Structure file %s holds %llu bytes; its grid of %d x %d x %d voxels needs at least %llu.\n",
                     fileName.c_str(), static_cast<unsigned long long>(size), fileN[0], fileN[1], fileN[2],
                     static_cast<unsigned long long>(huge ? ~std::uint64_t(0) : needed));
            fieldError("structure file ends early: %s", fileName.c_str());
        }
    }

    const std::array<std::uint64_t, 3> low = frame(fileName, own, border, mirrorAxis, wallLayers, inletLayers,
                                                   outletLayers, "S-field (tst)");

    ByteReader bytes(file.get());
    for (std::uint64_t x = 0; x < own[0]; ++x) {
        for (std::uint64_t y = 0; y < own[1]; ++y) {
            std::uint64_t z = 0;
            // Each column is a sequence of (length, value) pairs that must add up to exactly nz.
            // With nz = 300, the pairs (255, 0) and (45, 1) fill it. A run cannot continue into
            // the next column, and a pair of length 0 stores nothing.
            while (z < own[2]) {
                std::uint8_t length = 0;
                std::uint8_t value = 0;
                if (!bytes.next(length) || !bytes.next(value))
                    fieldError("structure file ends early: %s", fileName.c_str());
                if (value > 15)
                    fieldError("material value %d above 15 in structure file: %s", value, fileName.c_str());
                if (z + length > own[2])
                    fieldError("run past nz at x = %llu, y = %llu in structure file: %s",
                               static_cast<unsigned long long>(x), static_cast<unsigned long long>(y),
                               fileName.c_str());
                // The pore test and the counts use the mapped material, so a file value mapped to
                // 0 counts as pore.
                const std::uint8_t stored = materialMap[value];
                if (stored != 0 && length > 0)
                    m_allPore = false;
                // The low border shifts file coordinates to grid coordinates: with two low x
                // layers, file voxel x = 0 is stored at x = 2.
                for (std::uint8_t k = 0; k < length; ++k, ++z)
                    m_data[index(x + low[0], y + low[1], z + low[2])] = stored;
                m_counts[stored] += length;
            }
        }
    }
    file.reset();

    if (mirrorAxis >= 1 && mirrorAxis <= 3) {
        // mirror() counts axes from 0. It has to wait until the lower half is complete, because it
        // copies whatever is there, border layers included.
        mirror(mirrorAxis - 1);
        for (std::uint64_t& c : m_counts)
            c *= 2;
    }
    finishCounts();
    m_created = true;
}

void s_field::readLes(const std::string& fileName, const Border& border, int mirrorAxis,
                      const AxisFlags& wallLayers, const AxisFlags& inletLayers, const AxisFlags& outletLayers)
{
    m_created = false;
    FilePtr file(std::fopen(fileName.c_str(), "r"));
    if (!file)
        fieldError("couldn't open file: %s", fileName.c_str());
    int n[3] = {0, 0, 0};
    // The text starts with the three edge lengths; fscanf skips blanks and line breaks, so the
    // layout of the numbers does not matter.
    if (std::fscanf(file.get(), "%d %d %d", &n[0], &n[1], &n[2]) != 3 || n[0] <= 0 || n[1] <= 0 || n[2] <= 0)
        fieldError("couldn't read edge-lengths from: %s", fileName.c_str());
    const std::array<std::uint64_t, 3> own{std::uint64_t(n[0]), std::uint64_t(n[1]), std::uint64_t(n[2])};
    // The counts are those of the grid held, as for the structure file: the
    // border voxels count as pore and a mirrored half counts again, so that
    // count() is the number of voxels of each material whatever the reader.
    // The layer flags act as well: a text structure would otherwise lose the
    // solid wall layers a no-slip run asks for.
    const std::array<std::uint64_t, 3> low = frame(fileName, own, border, mirrorAxis, wallLayers, inletLayers,
                                                   outletLayers, "S-field (leS)");
    for (int x = 0; x < n[0]; ++x) {
        for (int y = 0; y < n[1]; ++y) {
            for (int z = 0; z < n[2]; ++z) {
                int value = 0;
                // Anything but 1 means the numbers ran out or something else than a number
                // follows. The error reports file coordinates, without the border offset.
                if (std::fscanf(file.get(), "%d", &value) != 1)
                    fieldError("could not read value from s-field: %d, %d, %d", x, y, z);
                if (value < 0 || value > 15)
                    fieldError("material value %d at %d, %d, %d is not within 0 to 15 in: %s", value, x, y, z,
                               fileName.c_str());
                // The range check above has to come first, as value is the index into the 16
                // entries set up by the constructor.
                const std::uint8_t stored = materialMap[static_cast<std::size_t>(value)];
                if (stored != 0)
                    m_allPore = false;
                m_data[index(std::uint64_t(x) + low[0], std::uint64_t(y) + low[1], std::uint64_t(z) + low[2])] = stored;
                ++m_counts[stored];
            }
        }
    }
    file.reset();
    if (mirrorAxis >= 1 && mirrorAxis <= 3) {
        mirror(mirrorAxis - 1);
        for (std::uint64_t& c : m_counts)
            c *= 2;
    }
    finishCounts();
    m_created = true;
}

// The upper half along the axis takes the reflection of the lower half.
void s_field::mirror(int axis)
{
    const std::array<std::uint64_t, 3> n{m_nx, m_ny, m_nz};
    // The length is that of the grid already doubled, so it is even. For len = 6, layers 3, 4 and
    // 5 take layers 2, 1 and 0.
    const std::uint64_t len = n[static_cast<std::size_t>(axis)];
    for (std::uint64_t z = 0; z < m_nz; ++z)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t x = 0; x < m_nx; ++x) {
                std::array<std::uint64_t, 3> p{x, y, z};
                // i refers into p, so changing it moves p to the mirror position; the target index
                // has to be computed before that. Sources lie in the lower half, which is never
                // written, so no copy reads a voxel already replaced.
                std::uint64_t& i = p[static_cast<std::size_t>(axis)];
                if (i < len / 2)
                    continue;
                const std::uint64_t target = index(p[0], p[1], p[2]);
                i = len - 1 - i;
                m_data[target] = m_data[index(p[0], p[1], p[2])];
            }
}

void s_field::finishCounts()
{
    // Turns the counts per material into running sums, which count() takes apart again: 10, 3, 2
    // become 10, 13, 15, and material 2 gives 15 - 13 = 2. It must run once per read, as a second
    // pass would sum the sums.
    for (std::size_t i = 1; i < m_counts.size(); ++i)
        m_counts[i] += m_counts[i - 1];
}

std::uint64_t s_field::count(int material) const
{
    if (material < 0 || material > 255)
        return 0;
    const std::size_t i = static_cast<std::size_t>(material);
    // Material 0 has no predecessor to subtract, so its sum is already its count.
    return i == 0 ? m_counts[0] : m_counts[i] - m_counts[i - 1];
}

void s_field::requireCreated() const
{
    if (!m_created)
        fieldError("call to get without previous call to create.");
}

std::uint8_t s_field::get(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    requireCreated();
    // The range is checked by assert only, so a build with NDEBUG leaves it to the caller to stay
    // inside the grid.
    assert(x < m_nx && y < m_ny && z < m_nz);
    return m_data[index(x, y, z)];
}

std::uint8_t s_field::at(std::uint64_t i) const
{
    requireCreated();
    assert(i < size());
    return m_data[i];
}

bool s_field::isFacePore(int axis) const
{
    requireCreated();
    const std::array<std::uint64_t, 3> n{m_nx, m_ny, m_nz};
    std::array<std::uint64_t, 3> end = n;
    // An end of 1 limits the loops to layer 0 of the axis, the low face. For axis 1 on a 4 x 3 x 2
    // grid that is 4 * 1 * 2 = 8 voxels. The axis counts from 0.
    end[static_cast<std::size_t>(axis)] = 1;
    for (std::uint64_t z = 0; z < end[2]; ++z)
        for (std::uint64_t y = 0; y < end[1]; ++y)
            for (std::uint64_t x = 0; x < end[0]; ++x)
                if (m_data[index(x, y, z)] != 0)
                    return false;
    return true;
}

void s_field::setFaceSolid(int axis)
{
    requireCreated();
    std::array<std::uint64_t, 3> end{m_nx, m_ny, m_nz};
    end[static_cast<std::size_t>(axis)] = 1;
    for (std::uint64_t z = 0; z < end[2]; ++z)
        for (std::uint64_t y = 0; y < end[1]; ++y)
            for (std::uint64_t x = 0; x < end[0]; ++x)
                m_data[index(x, y, z)] = 1;
    // The low face now holds material 1, so the flag set while reading no longer applies.
    m_allPore = false;
}

void s_field::makeSymmetric(bool sx, bool sy, bool sz)
{
    if (sx && sy && sz) {
        logError("could not make symmetric in 3 directions!\n");
        throw std::runtime_error("could not make symmetric in 3 directions");
    }
    if (!sx && !sy && !sz)
        return;
    requireCreated();
    const std::uint64_t ox = m_nx;
    const std::uint64_t oy = m_ny;
    const std::uint64_t oz = m_nz;
    const std::uint64_t nx = sx ? 2 * ox : ox;
    const std::uint64_t ny = sy ? 2 * oy : oy;
    const std::uint64_t nz = sz ? 2 * oz : oz;
    // The new array is zeroed because the copy fills only its low corner, and mirror() walks the
    // whole grid, including parts not yet reflected.
    std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[nx * ny * nz]());
    for (std::uint64_t z = 0; z < oz; ++z)
        for (std::uint64_t y = 0; y < oy; ++y)
            for (std::uint64_t x = 0; x < ox; ++x)
                grown[x + nx * (y + ny * z)] = m_data[x + ox * (y + oy * z)];
    // Array and sizes are exchanged together before mirror(), which takes both from the members.
    m_data = std::move(grown);
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
    // One pass per axis is enough for two directions: doubling x and y of a 2 x 3 x 1 grid gives 4
    // x 6 x 1, where the x pass completes the rows y = 0 to 2 and the y pass copies these full
    // rows to y = 3 to 5.
    if (sx)
        mirror(0);
    if (sy)
        mirror(1);
    if (sz)
        mirror(2);
}

void s_field::halve(int axis)
{
    requireCreated();
    const std::uint64_t ox = m_nx;
    const std::uint64_t oy = m_ny;
    // Keeps the lower half along one axis, which for a mirrored grid is the part before
    // reflection. An odd length is rounded down, so 5 layers become 2. An axis outside 0 to 2
    // leaves the size as it is.
    const std::uint64_t nx = axis == 0 ? m_nx / 2 : m_nx;
    const std::uint64_t ny = axis == 1 ? m_ny / 2 : m_ny;
    const std::uint64_t nz = axis == 2 ? m_nz / 2 : m_nz;
    std::unique_ptr<std::uint8_t[]> half(new std::uint8_t[nx * ny * nz]);
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                half[x + nx * (y + ny * z)] = m_data[x + ox * (y + oy * z)];
    m_data = std::move(half);
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
}

void s_field::release()
{
    // Works on an empty field too, since allocate() calls it before the first grid exists. Sizes
    // and m_created are reset with the array, so that requireCreated() stops access to the freed
    // voxels.
    MemoryTracker::instance().remove(this);
    m_data.reset();
    m_nx = m_ny = m_nz = 0;
    m_created = false;
}

} // namespace tessaro::pdesolver
