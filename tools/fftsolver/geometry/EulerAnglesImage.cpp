/*
 * Reads per-voxel material orientations from a binary file, keeps the file columns that this
 * process's solver slab touches, and brings them onto the solver grid when the two grids differ.
 * The path runs from fetchOrientationFile, which makes one shared copy, through
 * readOrientationFile, which checks the header and stores the angles in X-Z-X order, to
 * resampleEulerAngles, which hands the selection to a kernel. Images are addressed by grid-wide x,
 * so setSlab has to follow a resize before voxels are read or written. Bad input ends the run
 * through fatalInputError.
 */
#include "tools/fftsolver/geometry/EulerAnglesImage.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/kernels/ResamplingKernels.h"
#include "tools/fftsolver/output/DataWriter.h"
#include "tools/fftsolver/output/HeaderText.h"
#include "tools/fftsolver/tensors/EulerAngleSet.h"

#include <boost/rational.hpp>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace tessaro::fft {

namespace {

using Fraction = boost::rational<std::uint64_t>;

// Marked noreturn so that callers can use it as the last statement of a branch without returning a
// value.
[[noreturn]] void failedToRead(const std::string& path)
{
    fatalInputError("Failed to read the file " + path);
}

// A positive decimal that fits the header's 32-bit sizes (64 bits for the
// header length); anything else means the file is not what it claims.
std::uint64_t positiveDecimal(const std::string& text, const std::string& path)
{
    // At most 18 digits keeps the value below 10^18, which fits 64 bits, so std::stoull cannot
    // throw here. Signs, blanks and decimal points are refused as well.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        failedToRead(path);
    const std::uint64_t value = std::stoull(text);
    if (value == 0)
        failedToRead(path);
    return value;
}

// Builds the type entry that the header must match literally: "float" with 3 entries gives
// "float,float,float". With 1 entry or fewer the word stands alone.
std::string typeList(const char* word, long long entries)
{
    std::string list = word;
    for (long long i = 1; i < entries; ++i)
        list += std::string(",") + word;
    return list;
}

enum class ValueType { Float, Double, Quadruple };

std::size_t bytesOf(ValueType t)
{
    switch (t) {
    case ValueType::Float:
        return 4;
    case ValueType::Double:
        return 8;
    case ValueType::Quadruple:
        return 16;
    }
    return 0;
}

// Copies the bytes with memcpy because a position in the row buffer need not be aligned for the
// type. The bytes are taken in the machine's own order, and quadruple values are rounded to
// double.
double widen(const unsigned char* p, ValueType t)
{
    switch (t) {
    case ValueType::Float: {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f;
    }
    case ValueType::Double: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return d;
    }
    case ValueType::Quadruple: {
        __float128 q;
        std::memcpy(&q, p, sizeof q);
        return static_cast<double>(q);
    }
    }
    return 0.0;
}

}  // namespace

// The label is copied first, since the assignment replaces it together with the data, the slab
// offset and the full x extent.
void EulerAnglesImage::assignFrom(const EulerAnglesImage& other)
{
    const std::string keep = label();
    *this = other;
    setLabel(keep);
}

void EulerAnglesImage::readOrientationFile(const std::string& path, std::uint64_t solverNx, bool twoComponents)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        fatalInputError("File " + path + " can not be opened");

    const KeyValueHeader header =
        readKeyValueHeader(file, [&path](const std::string& text) { return positiveDecimal(text, path); });
    const std::uint64_t headerLength = header.length;
    // Returns a copy of the text, or ends the run naming the missing key.
    auto lookup = [&](const std::string& key) {
        if (const std::string* value = header.find(key))
            return *value;
        fatalInputError("Keyword " + key + " not found in the header");
    };
    // Every required key is looked up before any value is converted, so
    // that a missing key is named even when an earlier value is damaged.
    const std::string nxText = lookup("Nx");
    const std::string nyText = lookup("Ny");
    const std::string nzText = lookup("Nz");
    const std::string entriesText = lookup("EntriesOfImages");
    const std::string types = lookup("Image1:Types");
    const std::string format = lookup("Image1:Format");
    const std::string reference = lookup("Image1:ReferenceSystem");
    const std::string object = lookup("Image1:ObjectSystem");
    const std::uint64_t nx = positiveDecimal(nxText, path);
    const std::uint64_t ny = positiveDecimal(nyText, path);
    const std::uint64_t nz = positiveDecimal(nzText, path);
    if (nx > 0xffffffffu || ny > 0xffffffffu || nz > 0xffffffffu)
        failedToRead(path);
    // std::stoll throws on text without a number and on overflow; both become the same fatal
    // message with the file's path.
    long long entries = 0;
    try {
        entries = std::stoll(entriesText);
    } catch (const std::exception&) {
        failedToRead(path);
    }

    // The file columns this process's solver columns cover.
    std::uint64_t sizes[1] = {solverNx};
    std::uint64_t start = 0, end = 0;
    localSlabRange(sizes, &start, &end);
    // File columns per solver column, as an exact reduced fraction so that no rounding can shift a
    // slab border. The first column is rounded down and the last up, so partly covered columns are
    // included. With 10 file and 4 solver columns r is 5/2; solver columns 1 and 2 span 2.5 to
    // 7.5, which gives first = 2 and last = (15 + 1) / 2 = 8. Neighbouring slabs may therefore
    // both hold a border column.
    const Fraction r(nx, solverNx);
    const std::uint64_t first = (start * r.numerator()) / r.denominator();
    const std::uint64_t last =
        std::min<std::uint64_t>(nx, (end * r.numerator() + r.denominator() - 1) / r.denominator());
    const std::uint64_t components = twoComponents ? 2 : 3;
    resize(components, last - first, ny, nz);
    // From here on x counts in file columns, which is what the loop below passes to at().
    setSlab(first, nx);

    if (reference != "XYZ" || object != "TP1P2")
        fatalInputError("not implemented combination of reference and object system: " + reference + " - " + object);

    ValueType type;
    // The whole list has to match, so mixed types, blanks or a number of words that differs from
    // EntriesOfImages are refused.
    if (types == typeList("float", entries))
        type = ValueType::Float;
    else if (types == typeList("double", entries))
        type = ValueType::Double;
    else if (types == typeList("quadruple", entries))
        type = ValueType::Quadruple;
    else
        fatalInputError("unknown data type in tof file: " + types);

    // Float files spell the angle order with a prefix that double and quadruple files do not have.
    const bool isFloat = type == ValueType::Float;
    const bool xzx = format == (isFloat ? "Eul_AngXZX" : "XZX");
    const bool zxz = format == (isFloat ? "Eul_AngZXZ" : "ZXZ");
    // The order matters only where angles are stored, so a process without file columns passes
    // over it.
    if (!xzx && !zxz && last > first)
        fatalInputError("not implemented orientation format: " + format);

    // One x row at a time: rows outside the slab are still read, in order.
    file.clear();
    // A failed or ended header read leaves state flags that would make the seek fail, so they are
    // cleared first.
    file.seekg(static_cast<std::streamoff>(headerLength));
    const std::size_t valueBytes = bytesOf(type);
    // Holds one row over the file's full x extent, three values per voxel even when only two are
    // kept. For 10 float columns that is 120 bytes, and voxel x = 2 starts at byte 24.
    std::vector<unsigned char> row(static_cast<std::size_t>(nx) * 3 * valueBytes);
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y) {
            // A short read is fatal, so a truncated file cannot leave voxels unset unnoticed.
            if (!file.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size())))
                failedToRead(path);
            for (std::uint64_t x = first; x < last; ++x) {
                const unsigned char* p = row.data() + x * 3 * valueBytes;
                EulerAngleSet angles(widen(p, type), widen(p + valueBytes, type), widen(p + 2 * valueBytes, type),
                                     kEulerOrderXZXStatic);
                // The same three numbers mean another rotation in Z-X-Z order, so they go through
                // the rotation matrix and are extracted again as X-Z-X. This has to use all three
                // angles, before the third may be dropped below.
                if (zxz) {
                    const EulerAngleSet stored(angles.angles[0], angles.angles[1], angles.angles[2],
                                               kEulerOrderZXZStatic);
                    angles = EulerAngleSet(stored.toHomogeneousMatrix(), kEulerOrderXZXStatic);
                }
                for (std::uint64_t c = 0; c < components; ++c)
                    at(c, x, y, z) = angles.angles[c];
            }
        }
}

// Describes the image as x slices of y rows with z as the contiguous column. Slice numbers are
// grid-wide: sliceBegin and sliceEnd bound what is held, while slices is the full extent.
FieldView EulerAnglesImage::fieldView() const
{
    FieldView v;
    // The view has a mutable pointer and serves both source and target, so constness is cast away;
    // users of a const image's view must only read.
    v.data = const_cast<double*>(data());
    v.size = size();
    v.components = getComponents();
    v.componentsPerPoint = getComponents();
    v.rows = getExtentY();
    v.storedColumns = getExtentZ();
    v.columns = getExtentZ();
    v.rowStride = strideY();
    v.sliceStride = strideX();
    v.firstSlice = offsetX();
    v.sliceBegin = offsetX();
    v.sliceEnd = offsetX() + getExtentX();
    v.slices = m_fullExtentX;
    return v;
}

// The callback captures this, so the image must outlive the writer's use of the field.
void EulerAnglesImage::write(DataWriter& writer) const
{
    writer.addField<double>(
        "EulerAngles", nullptr, nullptr,
        // The angles of the data cell: on a finer output grid the output
        // cell lies outside the solver grid.
        [this](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               double* out) {
            const std::uint64_t held = std::min<std::uint64_t>(getComponents(), 3);
            for (std::uint64_t c = 0; c < 3; ++c)
                out[c] = c < held ? at(c, x, y, z) : 0.0;
        },
        {0, 1, 2}, "", "");
}

// All processes have to call this, because each one waits at the barrier. The folder is joined by
// plain concatenation and so must end with its separator.
void fetchOrientationFile(EulerAnglesImage& target, const std::string& fileName, const std::string& folder,
                          std::uint64_t solverNx, bool twoComponents)
{
    const std::string local = folder + fileNameOf(fileName);
    if (mpiRank() == 0)
        copyFile(makeAbsolutePath(folder, fileName), local);
    // Without the wait another process could open the copy before rank 0 has finished it.
    mpiBarrier(0);
    target.readOrientationFile(local, solverNx, twoComponents);
}

void resampleEulerAngles(const EulerAnglesImage& source, const Geometry& geometry,
                         const std::map<unsigned char, bool>& flagged, EulerAnglesImage& target)
{
    const auto& grid = geometry.realVoxelImage();
    const auto& colours = geometry.originalVoxelImage();
    const std::uint64_t nx = grid.getGlobalExtentX(), ny = grid.getGlobalExtentY(), nz = grid.getGlobalExtentZ();
    // The scan reads the structure as read at the file's cells: both grids
    // must be the same or the reads leave the image.
    if (colours.getGlobalExtentX() != source.fullExtentX() || colours.getGlobalExtentY() != source.getExtentY() ||
        colours.getGlobalExtentZ() != source.getExtentZ())
        fatalInputError("The orientation file has " + std::to_string(source.fullExtentX()) + "x" +
                        std::to_string(source.getExtentY()) + "x" + std::to_string(source.getExtentZ()) +
                        " voxels, the structure " + std::to_string(colours.getGlobalExtentX()) + "x" +
                        std::to_string(colours.getGlobalExtentY()) + "x" +
                        std::to_string(colours.getGlobalExtentZ()) + ".");
    const std::array<kernels::Fraction, 3> ratios{
        kernels::resamplingRatio(source.fullExtentX(), nx, "the orientation file", 0),
        kernels::resamplingRatio(source.getExtentY(), ny, "the orientation file", 1),
        kernels::resamplingRatio(source.getExtentZ(), nz, "the orientation file", 2)};

    std::uint64_t sizes[1] = {nx};
    // The target covers this process's columns of the solver grid, not of the file.
    std::uint64_t begin = 0, end = 0;
    localSlabRange(sizes, &begin, &end);
    target.resize(source.getComponents(), end - begin, ny, nz);
    target.setSlab(begin, nx);
    // Voxels that the kernel leaves unwritten, having no flagged cell in their block, keep zero
    // angles.
    std::fill(target.data(), target.data() + target.size(), 0.0);

    // One bit per possible colour replaces a map search per cell. Colours that are absent or
    // mapped to false stay clear.
    std::bitset<256> table;
    for (const auto& [colour, needs] : flagged)
        if (needs)
            table.set(colour);

    // Both views are taken after resize and setSlab, since they copy the pointer, strides and slab
    // bounds at the time of the call.
    kernels::EulerAnglesImage::resampleKernel(source.fieldView(), colours.byteView(), table, target.fieldView(), ny,
                                              nz, ratios,
                                              begin, end);
}

}  // namespace tessaro::fft
