/*
 * Holds a voxel image with one colour byte per voxel, distributed over the processes in slabs
 * along x, and moves it between memory and the .tst, .rek, .vti and .vtk formats. Each reader
 * checks the sizes in the header against the file before it allocates, sets the size and slab,
 * fills the voxels of its own slab and then updates the colour statistics. The load functions
 * first copy the file into the run folder and then read the copy. Statistics, loading and the .tst
 * export involve all processes, so every process must call them in the same order.
 */
#include "tools/fftsolver/images/ColorImage.h"

#include "tools/fftsolver/images/RationalRounding.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/kernels/ElementKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/output/DataWriter.h"
#include "tools/fftsolver/output/ReplacedFile.h"
#include "tools/fftsolver/output/VtiReader.h"
#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/output/VtkWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>
#include <unordered_set>

namespace tessaro::fft {

namespace {

// The token of the structure export, passed from process to process.
constexpr int kExportTag = 7;

[[noreturn]] void damaged(const std::string& path, const std::string& what)
{
    fatalInputError("The structure file " + path + " is damaged: " + what + ".");
}

// The path on the error stream without a line end; the line ends on the
// standard output, and the program adds nothing.
[[noreturn]] void cannotOpen(const std::string& path)
{
    std::cerr << "COULD NOT OPEN THE FILE!" << path << std::flush;
    std::cout << std::endl;
    fatalInputError("", 1);
}

// The error_code overload reports a failure as a value, so no exception leaves here; a size that
// cannot be found comes back as 0.
std::uint64_t fileSizeOf(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : std::uint64_t(size);
}

// Puts the word together from single bytes, so the result does not depend on the byte order of the
// machine or on the alignment of b.
std::uint32_t littleEndian32(const unsigned char* b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// Counterpart of littleEndian32. It writes at the stream's current position, which lets the export
// go back and overwrite a word of the header.
void putLittleEndian32(std::ostream& out, std::uint32_t v)
{
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    out.write(b, 4);
}

// A whole word as a double: "2e-6" is a number, "abc" and "2x" are not.
bool parseDouble(const std::string& word, double& value)
{
    // Needed because strtod reads nothing from an empty word and leaves end at its start, which is
    // also its end: the check below would take it for a number.
    if (word.empty())
        return false;
    // strtod sets errno on a range error but does not reset it on success, so an old ERANGE would
    // otherwise reject a good number. A value such as 1e999 is refused through it.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end == word.c_str() + word.size() && errno != ERANGE;
}

// The x range of this process as first and exclusive end, in global columns.
std::array<std::uint64_t, 2> localSlab(std::uint64_t extent)
{
    std::uint64_t first = 0, end = 0;
    localSlabRange(&extent, &first, &end);
    return {first, end};
}

// Runs of one colour, at most 255 long, never across a z row: onRun(count,
// colour) for each, rows in storage order.
template <class T, class OnRun>
void forEachRun(const T* v, std::uint64_t rows, std::uint64_t nz, OnRun&& onRun)
{
    // A row of 300 equal voxels gives two runs, 255 and 45, since the count must fit in one byte.
    // The export calls this twice, to count the runs and to write them, and relies on both passes
    // giving the same runs.
    for (std::uint64_t r = 0; r < rows; ++r) {
        const T* row = v + r * nz;
        std::uint64_t z = 0;
        while (z < nz) {
            std::uint64_t count = 1;
            // The bound on z comes first, so the voxel behind the row's end is not looked at.
            while (z + count < nz && row[z + count] == row[z] && count < 255)
                ++count;
            onRun(static_cast<unsigned char>(count), static_cast<unsigned char>(row[z]));
            z += count;
        }
    }
}

}  // namespace

// Starts with no voxels, yet goes through setSize so that extents, slab and storage agree from the
// beginning.
template <class T>
ColorImage<T>::ColorImage(const std::string& label)
    : Image<T>(label)
{
    setSize(0, 0, 0);
}

// Without a voxel length the voxels are unit cubes.
template <class T>
ColorImage<T>::ColorImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::string& label,
                          T specialColor)
    : ColorImage(nx, ny, nz, 1.0, 1.0, 1.0, label, specialColor)
{
}

template <class T>
ColorImage<T>::ColorImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double voxelLength,
                          const std::string& label, T specialColor)
    : ColorImage(nx, ny, nz, voxelLength, voxelLength, voxelLength, label, specialColor)
{
}

// The other sized constructors end here. The lengths are members of this class, while setSize
// reaches into the base, which is complete by the time the body runs.
template <class T>
ColorImage<T>::ColorImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double rx, double ry, double rz,
                          const std::string& label, T specialColor)
    : Image<T>(label)
    , m_resolution{rx, ry, rz}
    , m_specialColor(specialColor)
{
    setSize(nx, ny, nz);
}

// Splits the image's own nx columns over the processes. This suits an image that is used on its
// own grid.
template <class T>
void ColorImage<T>::setSize(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    const auto slab = localSlab(nx);
    setSizeAndSlab(nx, slab[0], slab[1], ny, nz);
}

// Chooses the slab by another grid: the process gets the columns that lie under its slab of the
// reference grid, so later resampling finds its source locally. Without a reference, with equal
// sizes or with mode "None", the image is split by its own columns.
template <class T>
void ColorImage<T>::setSize(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t referenceNx,
                            const std::string& resamplingMode)
{
    if (referenceNx == nx || referenceNx == 0 || resamplingMode == "None") {
        setSize(nx, ny, nz);
        return;
    }
    const auto reference = localSlab(referenceNx);
    const Ratio r(nx, referenceNx);
    // The lower end is rounded down and the upper end up so that partly covered columns are
    // included. With nx = 10 and a reference of 4, the reference slab [1, 3) becomes [2.5, 7.5)
    // and is stored as [2, 8). Neighbouring slabs can therefore share a column.
    setSizeAndSlab(nx, detail::floorTimes(r, reference[0]), detail::ceilTimes(r, reference[1]), ny, nz);
}

// The one place where extents, slab and storage are set together. Extents stay global while
// storage holds only the slab's planes; the offset lets at() take global x. z runs fastest and x
// slowest, so voxel (x, y, z) lies at ((x - slabStart) * ny + y) * nz + z.
template <class T>
void ColorImage<T>::setSizeAndSlab(std::uint64_t nx, std::uint64_t slabStart, std::uint64_t slabEnd,
                                   std::uint64_t ny, std::uint64_t nz)
{
    m_globalExtentX = nx;
    m_globalExtentY = ny;
    m_globalExtentZ = nz;
    m_slabStartX = slabStart;
    m_slabEndX = slabEnd;
    this->setOffsetX(slabStart);
    const std::uint64_t planes = slabEnd - slabStart;
    this->resizeLayout(1, planes, ny, nz, planes * ny * nz);
}

template <class T>
void ColorImage<T>::setResolution(double rx, double ry, double rz)
{
    m_resolution = {rx, ry, rz};
}

template <class T>
void ColorImage<T>::setOrigin(double ox, double oy, double oz)
{
    m_origin = {ox, oy, oz};
}

// For callers that assume cubic voxels. The lengths are compared exactly; if they differ, a
// warning is printed and the x length is still returned.
template <class T>
double ColorImage<T>::getVoxelLength() const
{
    if (m_resolution[0] != m_resolution[1] || m_resolution[0] != m_resolution[2])
        std::cout << "Warning: Resolution is anisotropic. This function returns rx only!" << std::endl;
    return m_resolution[0];
}

// Gives the kernels access to the storage without copying. The view takes global slice numbers, as
// firstSlice is the slab's start. The const_cast makes it writable even from a const image, which
// fill uses, so a kernel given this view must itself know whether it may write. Take a new view
// after a resize, because the storage may have moved.
template <class T>
ByteImageView ColorImage<T>::byteView() const
{
    ByteImageView v;
    v.data = const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(this->data()));
    v.rowStride = m_globalExtentZ;
    v.sliceStride = m_globalExtentY * m_globalExtentZ;
    v.firstSlice = m_slabStartX;
    v.sliceBegin = m_slabStartX;
    v.sliceEnd = m_slabEndX;
    v.rows = m_globalExtentY;
    v.columns = m_globalExtentZ;
    return v;
}

namespace {

// Voxel counts of every colour byte, added slice by slice.
struct ColourHistogram
{
    std::array<std::uint64_t, 256> count{};
    // Whole-number sums do not depend on the order in which the slices are added, so the result is
    // the same for any number of threads.
    ColourHistogram& operator+=(const ColourHistogram& other)
    {
        for (std::size_t c = 0; c < 256; ++c)
            count[c] += other.count[c];
        return *this;
    }
};

}  // namespace

template <class T>
void ColorImage<T>::updateColorStatistics()
{
    // One pass for all colours: a pass (and a parallel region) per present
    // colour made the statistics the serial part of every resampling.
    const ByteImageView view = byteView();
    // One histogram for each x slice: no two loop steps touch the same counter, so no locking is
    // needed. They are added up after the loop.
    IndexPartials<ColourHistogram> partials(view.sliceBegin, view.sliceEnd, ColourHistogram{});
    runKernelDynamic(view.sliceBegin, view.sliceEnd, [&](std::uint64_t i) {
        ColourHistogram& h = partials[i];
        for (std::uint64_t j = 0; j < view.rows; ++j)
            for (std::uint64_t k = 0; k < view.columns; ++k)
                ++h.count[view.at(i, j, k)];
    });
    updateColorStatistics(partials.sum().count);
}

// Also lets code that has counted while setting voxels hand over its counts and save a pass. The
// counts must cover this process's slab only, as they are summed over the processes here; every
// process has to make the call, even with an empty slab.
template <class T>
void ColorImage<T>::updateColorStatistics(const std::array<std::uint64_t, 256>& slabCounts)
{
    m_presentColors.clear();
    m_colorCounts.clear();
    // Summed over the processes as one histogram: a colour that only
    // another slab holds is present too, and every process makes the same
    // single call.
    std::array<std::uint64_t, 256> counts = slabCounts;
    mpiAllReduce(nullptr, counts.data(), 256, 0, 0, 0);
    // Going upwards keeps m_presentColors sorted. Colours without voxels are stored nowhere, and
    // countColor reads that absence as 0.
    for (int c = 0; c < 256; ++c) {
        const std::uint64_t count = counts[std::size_t(c)];
        if (count == 0)
            continue;
        m_presentColors.push_back(T(c));
        m_colorCounts[T(c)] = count;
    }
    m_colorStatisticsValid = true;
}

// Looks the number up in the statistics and counts nothing, so after a change of voxels it gives
// the old number until the statistics are updated.
template <class T>
std::uint64_t ColorImage<T>::countColor(T color) const
{
    const auto it = m_colorCounts.find(color);
    return it == m_colorCounts.end() ? 0 : it->second;
}

// Global voxels less those of the special colour. It needs up-to-date statistics: before the first
// update countColor gives 0 and all voxels are returned.
template <class T>
std::uint64_t ColorImage<T>::countNonSpecialVoxels() const
{
    return m_globalExtentX * m_globalExtentY * m_globalExtentZ - countColor(m_specialColor);
}

// Sets the voxels of this process's slab and leaves the colour statistics as they were.
template <class T>
void ColorImage<T>::fill(T color)
{
    colourFillKernel(byteView(), static_cast<unsigned char>(color));
}

// ---- .tst -------------------------------------------------------------------

template <class T>
std::array<std::uint64_t, 3> ColorImage<T>::readTstSize(const std::string& path)
{
    // The size query reads only the 20 header bytes: a 4-byte mark, a word with the settings
    // offset, then nx, ny and nz as 32-bit words from byte 8 on.
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        cannotOpen(path);
    unsigned char header[20];
    in.read(reinterpret_cast<char*>(header), 20);
    if (!in)
        damaged(path, "the header is shorter than 20 bytes");
    std::int32_t n[3];
    for (int a = 0; a < 3; ++a)
        n[a] = static_cast<std::int32_t>(littleEndian32(header + 8 + 4 * a));
    // The words are taken as signed, so a size of 2^31 or more appears negative and is refused
    // together with 0.
    if (n[0] <= 0 || n[1] <= 0 || n[2] <= 0)
        damaged(path, "the sizes " + std::to_string(n[0]) + " x " + std::to_string(n[1]) + " x "
                          + std::to_string(n[2]) + " are not all positive");
    // Runs never cross an x slice: each slice needs its own pairs.
    const unsigned __int128 plane = (unsigned __int128)n[1] * std::uint64_t(n[2]);
    // The fewest bytes the voxels can take, before memory is set aside for them. A plane of 300
    // voxels needs (300 + 254) / 255 = 2 pairs, or 4 bytes, for each x. The 128-bit type is needed
    // because three sizes of 31 bits can multiply to 93 bits. Short runs take more, so
    // readTstVoxels still watches for the end.
    const unsigned __int128 needed = (unsigned __int128)n[0] * 2 * ((plane + 254) / 255);
    if (needed > fileSizeOf(path) - 20)
        damaged(path, "its voxel data end before the " + std::to_string(n[0]) + " x " + std::to_string(n[1])
                          + " x " + std::to_string(n[2]) + " image is full");
    std::cout << "Size is: " << n[0] << " " << n[1] << " " << n[2] << std::endl;
    return {std::uint64_t(n[0]), std::uint64_t(n[1]), std::uint64_t(n[2])};
}

// Reads the size, sets the slab, then decodes. The order matters: readTstVoxels takes the extents
// and the slab from the members and not from the header.
template <class T>
ColorImage<T>& ColorImage<T>::readTst(const std::string& path, std::uint64_t referenceNx,
                                      const std::string& resamplingMode, T specialColor)
{
    m_specialColor = specialColor;
    const auto n = readTstSize(path);
    setSize(n[0], n[1], n[2], referenceNx, resamplingMode);
    std::cout << std::endl << "Size of Geometry: " << n[0] << " x " << n[1] << " x " << n[2] << std::endl;
    readTstVoxels(path);
    return *this;
}

// Decodes pairs of a count byte and a colour byte. A run has no position of its own, so every
// process walks through the whole file and stores only what falls into its slab.
template <class T>
void ColorImage<T>::readTstVoxels(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        cannotOpen(path);
    in.seekg(20);
    if (!in)
        damaged(path, "the header is shorter than 20 bytes");

    const std::uint64_t nx = m_globalExtentX;
    const std::uint64_t slice = m_globalExtentY * m_globalExtentZ;
    std::uint64_t x = 0;
    std::uint64_t p = 0;  // position in the current x slice
    // File position just behind the last pair used. Each round seeks back to it, so an odd byte at
    // the end of the buffer, or bytes read beyond the voxels, are simply read again.
    std::uint64_t consumed = 20;
    std::vector<unsigned char> buffer(std::size_t(1) << 20);
    T* v = this->data();
    while (x < nx) {
        // A short read near the end of the file sets the end and fail flags, and a failed stream
        // ignores seekg.
        in.clear();
        in.seekg(std::streamoff(consumed));
        in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
        const std::uint64_t got = std::uint64_t(in.gcount());
        // One byte alone is no pair, so fewer than two means the file has ended while voxels are
        // still open.
        if (got < 2)
            damaged(path, "its voxel data end before the " + std::to_string(nx) + " x "
                              + std::to_string(m_globalExtentY) + " x " + std::to_string(m_globalExtentZ)
                              + " image is full");
        std::uint64_t i = 0;
        for (; i + 1 < got && x < nx; i += 2) {
            const std::uint64_t count = buffer[i];
            // A count of 0 covers no voxel, but its two bytes are still passed over.
            if (count == 0)
                continue;
            // Cuts the run at the end of the x slice. In a slice of 6 voxels with p = 4, a count
            // of 5 fills 2, and the next pair starts the next slice. This also keeps memset inside
            // the slab.
            const std::uint64_t run = std::min(count, slice - p);
            // Only the write is skipped for columns of other slabs; x and p must move on in every
            // case.
            if (x >= m_slabStartX && x < m_slabEndX)
                std::memset(v + (x - m_slabStartX) * slice + p, buffer[i + 1], run);
            p += run;
            if (p == slice) {  // the rest of the count is dropped
                ++x;
                p = 0;
            }
        }
        consumed += i;
    }

    // Settings words behind the voxels, up to VoxelLength and its value.
    in.clear();
    // The settings are looked for right behind the last voxel pair, not at the offset given in the
    // header.
    in.seekg(std::streamoff(consumed));
    std::string word;
    bool found = false;
    while (in >> word) {
        if (word == "VoxelLength") {
            std::string valueWord;
            double length = 0.0;
            if (!(in >> valueWord) || !parseDouble(valueWord, length))
                damaged(path, "its VoxelLength \"" + valueWord + "\" is not a number");
            m_resolution = {length, length, length};
            std::cout << "Resolution of Geometry: " << length << std::endl << std::endl;
            found = true;
            break;
        }
        // Reading by words loses the line ends, so the text is put together again: a word that
        // starts with ConstituentMaterials opens a new line, any other is joined on with a blank.
        // The export writes this text back.
        if (word.rfind("ConstituentMaterials", 0) == 0)
            m_headerText = m_headerText.empty() ? word : m_headerText + "\n" + word;
        else
            m_headerText += " " + word;
    }
    // A structure without a voxel length is accepted with unit voxels and a message.
    if (!found) {
        std::cout << "No resolution found in tst-File. Setting resolution to 1" << std::endl;
        m_resolution = {1.0, 1.0, 1.0};
    }
    updateColorStatistics();
}

// ---- .rek -------------------------------------------------------------------

namespace {

// Holds the sizes as 64-bit numbers, so products of them need no further casts.
struct RekHeader
{
    std::uint64_t nx, ny, nz, bytesPerVoxel;
};

RekHeader readRekHeader(std::ifstream& in, const std::string& path)
{
    unsigned char w[8];
    in.read(reinterpret_cast<char*>(w), 8);
    if (!in)
        damaged(path, "the header is shorter than 8 bytes");
    auto word = [&w](int i) { return std::uint64_t(w[2 * i]) | std::uint64_t(w[2 * i + 1]) << 8; };
    // The four 16-bit words are nx, ny, a word that tells one byte per voxel (8) from two (any
    // other value), and nz. Sizes end at 65535, so the byte count of all voxels stays below 2^49
    // and cannot overflow 64 bits.
    RekHeader h{word(0), word(1), word(3), word(2) == 8 ? 1u : 2u};
    if (h.nx == 0 || h.ny == 0 || h.nz == 0)
        damaged(path, "the sizes " + std::to_string(h.nx) + " x " + std::to_string(h.ny) + " x "
                          + std::to_string(h.nz) + " are not all positive");
    return h;
}

}  // namespace

template <class T>
std::array<std::uint64_t, 3> ColorImage<T>::readRekSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        cannotOpen(path);
    const RekHeader h = readRekHeader(in, path);
    return {h.nx, h.ny, h.nz};
}

template <class T>
ColorImage<T>& ColorImage<T>::readRek(const std::string& path, std::uint64_t referenceNx,
                                      const std::string& resamplingMode, T specialColor)
{
    m_specialColor = specialColor;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        cannotOpen(path);
    const RekHeader h = readRekHeader(in, path);
    const std::uint64_t voxels = h.nx * h.ny * h.nz;
    // The voxels start at byte 2048 whatever the short header holds. This is checked before
    // setSize, so a false size is refused before memory is taken for it.
    if (fileSizeOf(path) < 2048 + voxels * h.bytesPerVoxel)
        damaged(path, "it ends before its " + std::to_string(voxels) + " voxels");
    std::cout << "Size of Geometry: " << h.nx << " x " << h.ny << " x " << h.nz << std::endl;
    setSize(h.nx, h.ny, h.nz, referenceNx, resamplingMode);
    in.seekg(2048);
    if (!in)
        damaged(path, "the seek to its voxels failed");

    // One z plane at a time, x fastest in the file; the colour is the low byte.
    const std::uint64_t planeBytes = h.nx * h.ny * h.bytesPerVoxel;
    // The buffer holds one z plane of the whole image, not of the slab: the file has x fastest, so
    // every process reads all planes and picks its own columns.
    std::vector<unsigned char> plane(planeBytes);
    for (std::uint64_t z = 0; z < h.nz; ++z) {
        in.read(reinterpret_cast<char*>(plane.data()), std::streamsize(planeBytes));
        if (!in)
            damaged(path, "it ends before its " + std::to_string(voxels) + " voxels");
        for (std::uint64_t y = 0; y < h.ny; ++y)
            for (std::uint64_t x = m_slabStartX; x < m_slabEndX; ++x)
                this->at(x, y, z) = plane[xFastestIndex(x, y, 0, h.nx, h.ny) * h.bytesPerVoxel];
    }
    std::cout << "Setting resolution to 1" << std::endl;
    m_resolution = {1.0, 1.0, 1.0};
    updateColorStatistics();
    return *this;
}

// ---- .vti / .pvti -----------------------------------------------------------

namespace {

// The first array named as a material array, or none.
const VtiReader::DataArrayInfo* materialArray(const VtiReader& reader)
{
    // The names are the outer loop, so their order decides and not the order in the file: with
    // both Material and Materials present, Materials is taken. The result points into the reader's
    // list and must not outlive the reader.
    for (const char* name : {"Materials", "Material", "Substance"})
        for (const auto& info : reader.arrays())
            if (info.name == name)
                return &info;
    return nullptr;
}

}  // namespace

// Opens the file twice: first to check the extent and the material array before any memory is set
// aside, then in readVtiVoxels for the voxels.
template <class T>
ColorImage<T>& ColorImage<T>::readVti(const std::string& path, std::uint64_t referenceNx,
                                      const std::string& resamplingMode, T specialColor)
{
    m_specialColor = specialColor;
    std::array<std::uint64_t, 6> e;
    {
        // The reader has checked its arrays against the file: once the
        // material array exists, the extent is bounded by the file's size.
        VtiReader reader(path);
        e = reader.wholeExtent();
        if (!materialArray(reader))
            fatalInputError("vti-File " + path + " does not contain material information.");
    }
    // The extent counts grid points, as first and last for each axis, so the number of cells is
    // the difference. The test comes before the subtractions because these are unsigned and would
    // wrap.
    if (e[1] <= e[0] || e[3] <= e[2] || e[5] <= e[4])
        damaged(path, "its extent holds no cells");
    setSize(e[1] - e[0], e[3] - e[2], e[5] - e[4], referenceNx, resamplingMode);
    readVtiVoxels(path);
    return *this;
}

// Fills an image that already has its size. The first points of the extent are kept, and origin
// and spacing are taken over from the file.
template <class T>
void ColorImage<T>::readVtiVoxels(const std::string& path)
{
    VtiReader reader(path);
    const auto& e = reader.wholeExtent();
    m_extentStartX = e[0];
    m_extentStartY = e[2];
    m_extentStartZ = e[4];
    const std::uint64_t nx = e[1] - e[0], ny = e[3] - e[2], nz = e[5] - e[4];
    // The size was set by an earlier step, so the file is compared with it again; otherwise at()
    // could be called beyond the storage.
    if (nx != m_globalExtentX || ny != m_globalExtentY || nz != m_globalExtentZ)
        damaged(path, "its extent differs from the " + std::to_string(m_globalExtentX) + " x "
                          + std::to_string(m_globalExtentY) + " x " + std::to_string(m_globalExtentZ)
                          + " image it is read into");
    m_origin = reader.origin();
    m_resolution = reader.spacing();
    std::cout << "Size of Geometry: " << nx << " x " << ny << " x " << nz << std::endl;

    const VtiReader::DataArrayInfo* chosen = materialArray(reader);
    if (!chosen)
        fatalInputError("vti-File " + path + " does not contain material information.");
    // A vector array has several values per cell and no single one of them is the colour.
    if (chosen->components != 1)
        damaged(path, "its array " + chosen->name + " has " + std::to_string(chosen->components)
                          + " components, a material array has 1");
    // Has to come before valueAt, which reads from the selected array.
    reader.selectArray(*chosen);
    // The reader walks its blocks once when asked in file order (x fastest).
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = m_slabStartX; x < m_slabEndX; ++x)
                this->at(x, y, z) = reader.valueAt<unsigned char>(0, x, y, z);
    updateColorStatistics();
}

// ---- legacy VTK -------------------------------------------------------------

namespace {

// dims counts grid points as the file does, one more than the cells along each axis. dataStart is
// the file position of the first value.
struct VtkHeader
{
    std::uint64_t dims[3];
    double origin[3];
    double spacing[3];
    bool pointData;
    std::streamoff dataStart;
};

VtkHeader readVtkHeader(std::ifstream& in, const std::string& path)
{
    std::string line, word;
    // Passes over four lines up to the DIMENSIONS line; their contents are not checked.
    for (int i = 0; i < 4; ++i)
        std::getline(in, line);
    // Signed numbers let a negative size be recognised and named in the message, where an unsigned
    // type would turn it into a huge one.
    long long d[3] = {0, 0, 0};
    VtkHeader h{};
    in >> word >> d[0] >> d[1] >> d[2];
    in >> word >> h.origin[0] >> h.origin[1] >> h.origin[2];
    in >> word >> h.spacing[0] >> h.spacing[1] >> h.spacing[2];
    // The extractions above stop before the line end, so this takes the rest of the spacing line.
    std::getline(in, line);
    std::string keyword;
    in >> keyword;
    // The rest of the keyword's line and two more lines; the values follow directly after them.
    for (int i = 0; i < 3; ++i)
        std::getline(in, line);
    // One check is enough: once an extraction fails, the stream stays failed and all later reads
    // do nothing.
    if (!in)
        damaged(path, "its header is incomplete");
    if (d[0] < 2 || d[1] < 2 || d[2] < 2)
        damaged(path, "its DIMENSIONS " + std::to_string(d[0]) + " " + std::to_string(d[1]) + " "
                          + std::to_string(d[2]) + " are not all at least 2");
    for (int a = 0; a < 3; ++a)
        h.dims[a] = std::uint64_t(d[a]);
    h.pointData = keyword == "POINT_DATA";
    // Taken while the stream stands on the first value byte. The caller continues to read from
    // here without a seek.
    h.dataStart = in.tellg();
    return h;
}

}  // namespace

template <class T>
std::array<std::uint64_t, 3> ColorImage<T>::readVtkSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        fatalInputError(path + " can not be opened ");
    const VtkHeader h = readVtkHeader(in, path);
    return {h.dims[0] - 1, h.dims[1] - 1, h.dims[2] - 1};
}

// Reads one byte per value, for cell data or for point data. Point data have one more value per
// axis than there are voxels, so the points are mapped to voxels while reading.
template <class T>
ColorImage<T>& ColorImage<T>::readVtk(const std::string& path, std::uint64_t referenceNx,
                                      const std::string& resamplingMode, T specialColor)
{
    m_specialColor = specialColor;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        fatalInputError(path + " can not be opened ");
    const VtkHeader h = readVtkHeader(in, path);
    const std::uint64_t nx = h.dims[0] - 1, ny = h.dims[1] - 1, nz = h.dims[2] - 1;
    // The number of values in the file per axis: the points for point data, otherwise the cells.
    const std::uint64_t fx = h.pointData ? h.dims[0] : nx;
    const std::uint64_t fy = h.pointData ? h.dims[1] : ny;
    const std::uint64_t fz = h.pointData ? h.dims[2] : nz;
    const unsigned __int128 values = (unsigned __int128)fx * fy * fz;
    // The product is compared in 128 bits first, so that the second test may narrow it to 64. That
    // test counts only the bytes behind the header.
    if (values > fileSizeOf(path) || fileSizeOf(path) - std::uint64_t(h.dataStart) < std::uint64_t(values))
        damaged(path, "it ends before its " + std::to_string(std::uint64_t(values)) + " values");
    m_origin = {h.origin[0], h.origin[1], h.origin[2]};
    m_resolution = {h.spacing[0], h.spacing[1], h.spacing[2]};
    std::cout << "Size of Geometry: " << nx << " x " << ny << " x " << nz << std::endl;
    setSize(nx, ny, nz, referenceNx, resamplingMode);

    // Point data: the last voxel along an axis holds that axis's last point.
    std::vector<unsigned char> plane(fx * fy);
    for (std::uint64_t pz = 0; pz < fz; ++pz) {
        in.read(reinterpret_cast<char*>(plane.data()), std::streamsize(plane.size()));
        if (!in)
            damaged(path, "it ends before its " + std::to_string(fx * fy * fz) + " values");
        // With 5 points on 4 voxels, points 3 and 4 both go to voxel 3; planes are read upwards,
        // so point 4 is written last and stays. y and x work the same way below.
        const std::uint64_t z = std::min(pz, nz - 1);
        for (std::uint64_t py = 0; py < fy; ++py) {
            const std::uint64_t y = std::min(py, ny - 1);
            for (std::uint64_t px = 0; px < fx; ++px) {
                const std::uint64_t x = std::min(px, nx - 1);
                if (x >= m_slabStartX && x < m_slabEndX)
                    this->at(x, y, z) = plane[xFastestIndex(px, py, 0, fx, fy)];
            }
        }
    }
    updateColorStatistics();
    return *this;
}

// ---- loaders ----------------------------------------------------------------

namespace {

// One process copies; every process reads the copy after the barrier.
std::string copyIntoFolder(const std::string& fileName, const std::string& folder)
{
    // The folder is joined directly to the name, so it must end with a separator.
    const std::string target = folder + fileNameOf(fileName);
    if (mpiRank() == 0)
        copyFile(makeAbsolutePath(folder, fileName), target);
    // Holds the other processes back until the copy is complete. All processes must call this
    // function, or those that do will wait here.
    mpiBarrier(0);
    return target;
}

}  // namespace

// The original is left alone and later steps find the structure in the run folder. A relative name
// is resolved against that folder, not against the working directory.
template <class T>
ColorImage<T>& ColorImage<T>::loadTst(const std::string& fileName, const std::string& folder,
                                      std::uint64_t referenceNx, const std::string& resamplingMode, T specialColor)
{
    return readTst(copyIntoFolder(fileName, folder), referenceNx, resamplingMode, specialColor);
}

template <class T>
ColorImage<T>& ColorImage<T>::loadRek(const std::string& fileName, const std::string& folder,
                                      std::uint64_t referenceNx, const std::string& resamplingMode, T specialColor)
{
    return readRek(copyIntoFolder(fileName, folder), referenceNx, resamplingMode, specialColor);
}

template <class T>
ColorImage<T>& ColorImage<T>::loadVtk(const std::string& fileName, const std::string& folder,
                                      std::uint64_t referenceNx, const std::string& resamplingMode, T specialColor)
{
    return readVtk(copyIntoFolder(fileName, folder), referenceNx, resamplingMode, specialColor);
}

// Differs from the other loaders because a .pvti file names further files that hold the voxels.
// They are copied too, since the copied main file is the one that gets read.
template <class T>
ColorImage<T>& ColorImage<T>::loadVti(const std::string& fileName, const std::string& folder,
                                      std::uint64_t referenceNx, const std::string& resamplingMode, T specialColor)
{
    const std::string source = makeAbsolutePath(folder, fileName);
    std::vector<std::string> pieces;
    {
        // The block closes the reader before copying starts; only the piece names are kept.
        VtiReader reader(source);
        for (const auto& piece : reader.pieces())
            pieces.push_back(piece.reader->fileName());
    }
    const std::string target = folder + fileNameOf(fileName);
    if (mpiRank() == 0) {
        copyFile(source, target);
        for (const std::string& piece : pieces)
            copyFile(piece, folder + fileNameOf(piece));
    }
    mpiBarrier(0);
    return readVti(target, referenceNx, resamplingMode, specialColor);
}

// ---- export -----------------------------------------------------------------

template <class T>
void ColorImage<T>::exportTst(const std::string& path) const
{
    std::cout << "###EXPORT### " << path << std::endl;
    const int rank = mpiRank(), processes = mpiSize();
    const std::uint64_t nz = m_globalExtentZ;
    const std::uint64_t rows = (m_slabEndX - m_slabStartX) * m_globalExtentY;
    const T* v = this->data();
    std::uint64_t pairs = 0;
    // A first pass only counts the runs, as their number decides where the settings start.
    forEachRun(v, rows, nz, [&pairs](unsigned char, unsigned char) { ++pairs; });
    // The whole file's settings offset, known to every process before a
    // byte is written, so that all refuse alike.
    std::uint64_t allPairs = pairs;
    mpiAllReduce(nullptr, &allPairs, 1, 0, 0, 0);
    // 20 header bytes and 2 for each run in all slabs: 1000 runs put the settings at byte 2020.
    const std::uint64_t offset = 20 + 2 * allPairs;
    if (offset > std::numeric_limits<std::uint32_t>::max())
        fatalInputError("The structure file " + path + " can not be written: its settings would start at byte "
                        + std::to_string(offset) + ", beyond what the 32-bit header word holds.");

    // The slabs follow each other in rank order: a process takes the running
    // offset from the one before it, appends its runs and hands it on.
    std::uint64_t running = 20;
    // The message is also the permission to write: it arrives only after the previous process has
    // closed its part.
    if (rank != 0)
        mpiRecv(&running, 1, 0, rank - 1, kExportTag, 0, nullptr);
    // Through a temporary: a run ended half-way keeps the previous file whole.
    std::ofstream out(temporaryFileName(path), std::ios::binary | (rank == 0 ? std::ios::trunc : std::ios::app));
    if (!out.is_open())
        fatalInputError(rank == 0 ? "COULD NOT OPEN THE FILE!" + path : "Could not open the file " + path);
    // Removes the temporary file when the function is left early by stack unwinding. It is
    // disarmed where this process is done with the file, and it keeps only a reference to the
    // path.
    struct Discard
    {
        const std::string& path;
        bool armed = true;
        ~Discard()
        {
            if (armed)
                discardTemporary(path);
        }
    } discard{path};
    if (rank == 0) {
        out.write("tst1", 4);
        // Fills the place of the settings offset for now; it is overwritten once the last slab is
        // written.
        putLittleEndian32(out, 20);
        for (std::uint64_t n : {m_globalExtentX, m_globalExtentY, m_globalExtentZ})
            putLittleEndian32(out, static_cast<std::uint32_t>(n));
    }
    std::vector<char> buffer;
    buffer.reserve(1 << 20);
    forEachRun(v, rows, nz, [&](unsigned char count, unsigned char color) {
        buffer.push_back(char(count));
        buffer.push_back(char(color));
        // Writes in blocks of 1 MiB to avoid a stream call for each pair. The limit is even and
        // pairs go in whole, so the reserved buffer does not grow.
        if (buffer.size() >= (1u << 20)) {
            out.write(buffer.data(), std::streamsize(buffer.size()));
            buffer.clear();
        }
    });
    out.write(buffer.data(), std::streamsize(buffer.size()));
    running += 2 * pairs;
    if (processes > 1) {
        // The next process appends to the same file, so this part must have left the stream's
        // buffer before the offset is passed on. The state is checked after close, as a write
        // error may show only then.
        out.close();
        if (!out)
            fatalInputError("Error while writing the structure file " + path);
        // The modulo closes the ring: the last process sends its offset to rank 0, which waits for
        // it below.
        mpiSsend(&running, 1, 0, (rank + 1) % processes, kExportTag, 0);
        if (rank != 0) {
            // From here on the file belongs to the next process and at last to rank 0, so this one
            // must not delete it.
            discard.armed = false;
            std::cout << "Export o.k." << std::endl;
            return;
        }
        // Rank 0 finishes the header once the last slab is in.
        mpiRecv(&running, 1, 0, processes - 1, kExportTag, 0, nullptr);
        // Opened with in and out together because out alone would empty the file with all slabs in
        // it.
        out.open(temporaryFileName(path), std::ios::binary | std::ios::in | std::ios::out);
        if (!out.is_open())
            fatalInputError("COULD NOT OPEN THE FILE!" + path);
    }
    // Byte 4 follows the mark "tst1". The offset written is the running sum passed through all
    // processes.
    out.seekp(4);
    putLittleEndian32(out, static_cast<std::uint32_t>(running));
    std::cout << "Offset " << running << std::endl;
    // Back behind the last run, where the settings text begins.
    out.seekp(0, std::ios::end);
    char text[64];
    std::ostringstream settings;
    std::snprintf(text, sizeof text, "\nNX %d\n", int(m_globalExtentX));
    settings << text;
    std::snprintf(text, sizeof text, "NY %d\n", int(m_globalExtentY));
    settings << text;
    std::snprintf(text, sizeof text, "NZ %d\n", int(m_globalExtentZ));
    settings << text << m_headerText << "\n";
    // The text has a single length, the x one, with seven significant digits: a length of 1/3 is
    // stored as 3.333333e-01.
    std::snprintf(text, sizeof text, "VoxelLength %1.6e\n", m_resolution[0]);
    settings << text;
    out << settings.str();
    out.close();
    if (!out)
        fatalInputError("Error while writing the structure file " + path);
    discard.armed = false;
    // The old file is replaced only after the new one is closed without error, so a failed export
    // leaves the old one in place.
    if (!replaceByTemporary(path))
        fatalInputError("Error while writing the structure file " + path);
    std::cout << "Export o.k." << std::endl;
}

// Describes a raw file written separately: the size, origin and spacing here belong to the bytes
// that exportRaw writes with x fastest. rawFileName goes into the header as given.
template <class T>
void ColorImage<T>::writeMhdHeader(const std::string& headerPath, const std::string& rawFileName) const
{
    std::cout << "EXPORT DAT: " << headerPath << std::endl;
    // A header or raw file that cannot be written is an error, not a
    // silently missing export.
    std::ofstream out(headerPath);
    if (!out.is_open())
        fatalInputError("COULD NOT OPEN THE FILE!" + headerPath);
    out << std::fixed << std::setprecision(6);
    out << "NDims = 3\n";
    out << "DimSize = " << m_globalExtentX << " " << m_globalExtentY << " " << m_globalExtentZ << "\n";
    out << "Offset = " << m_origin[0] << " " << m_origin[1] << " " << m_origin[2] << "\n";
    out << "ElementSize  = " << m_resolution[0] << " " << m_resolution[1] << " " << m_resolution[2] << "\n";
    out << "ElementSpacing  = " << m_resolution[0] << " " << m_resolution[1] << " " << m_resolution[2] << "\n";
    out << "ElementType = MET_UCHAR\n";
    out << "ElementByteOrderMSB = False\n";
    out << "ElementDataFile = " << rawFileName << "\n";
    out.close();
    if (!out)
        fatalInputError("COULD NOT OPEN THE FILE!" + headerPath);
}

// Turns the storage order, z fastest, into x fastest with a buffer of one z plane. The loops cover
// all nx columns, so the calling process must hold the whole image.
template <class T>
void ColorImage<T>::exportRaw(const std::string& path) const
{
    std::cout << "EXPORT DAT: " << path << std::endl;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        fatalInputError("COULD NOT OPEN THE FILE!" + path);
    const std::uint64_t nx = m_globalExtentX, ny = m_globalExtentY, nz = m_globalExtentZ;
    std::vector<char> plane(nx * ny);
    for (std::uint64_t z = 0; z < nz; ++z) {
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                plane[xFastestIndex(x, y, 0, nx, ny)] = static_cast<char>(this->at(x, y, z));
        out.write(plane.data(), std::streamsize(plane.size()));
    }
    out.close();
    if (!out)
        fatalInputError("COULD NOT OPEN THE FILE!" + path);
}

template <class T>
void ColorImage<T>::setOriginMembersForWriter(DataWriter& writer) const
{
    for (int a = 0; a < 3; ++a) {
        const auto& s = writer.ratio()[a];
        // Converted to double before dividing, since a whole-number division would turn 1/2 into
        // 0. With that ratio a voxel length of 4.0 gives an output spacing of 2.0.
        const double scale = double(s.numerator()) / double(s.denominator());
        writer.origin[a] = scale * m_origin[a];
        writer.spacing[a] = scale * m_resolution[a];
    }
}

// The writer asks the lambda for values when it needs them, and the lambda holds only a pointer to
// this image, so the image must outlive the writer and keep its voxels until the output is done.
template <class T>
void ColorImage<T>::addMaterialsField(DataWriter& writer) const
{
    setOriginMembersForWriter(writer);
    writer.addField<unsigned char>(
        "Materials", nullptr, nullptr,
        [this](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               unsigned char* out) { out[0] = static_cast<unsigned char>(this->at(x, y, z)); },
        {0}, "", "");
}

// Uses the second set of indices, those of the output cell, so this image must itself have the
// size of the output grid. The first set, the data cell, is ignored.
template <class T>
void ColorImage<T>::addMaterialsFieldOnOutputGrid(DataWriter& writer) const
{
    setOriginMembersForWriter(writer);
    writer.addField<unsigned char>(
        "Materials", nullptr, nullptr,
        [this](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t x, std::uint64_t y, std::uint64_t z,
               unsigned char* out) { out[0] = static_cast<unsigned char>(this->at(x, y, z)); },
        {0}, "", "");
}

// Writes 0 for voxels whose colour is in the list and 1 for all others. The list is captured by
// reference and must live until the writer has finished. Origin and spacing are not set here,
// unlike in the material fields.
template <class T>
void ColorImage<T>::addHybridMarkerField(DataWriter& writer, const std::vector<T>& colors) const
{
    writer.addField<unsigned char>(
        "HybridMarker", nullptr, nullptr,
        [this, &colors](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t,
                        std::uint64_t, unsigned char* out) {
            const T c = this->at(x, y, z);
            out[0] = std::find(colors.begin(), colors.end(), c) == colors.end() ? 1 : 0;
        },
        {0}, "", "");
}

// The writer is local, so the image is sure to outlive the field that refers to it.
template <class T>
void ColorImage<T>::exportVti(const std::string& path, bool pointData, bool compressed) const
{
    VtiWriter writer(path, compressed, pointData, m_globalExtentX, m_globalExtentY, m_globalExtentZ);
    addMaterialsField(writer);
    writer.announceExport();
}

template <class T>
void ColorImage<T>::exportVtk(const std::string& path, bool pointData) const
{
    std::cout << "###EXPORT### " << path << std::endl;
    VtkWriter writer(path, pointData, m_globalExtentX, m_globalExtentY, m_globalExtentZ);
    addMaterialsField(writer);
    writer.announceExport();
}

// The member functions are defined in this source file, so only the types named here can be
// linked. byteView and the memset in readTstVoxels count on a one-byte T.
template class ColorImage<unsigned char>;

}  // namespace tessaro::fft
