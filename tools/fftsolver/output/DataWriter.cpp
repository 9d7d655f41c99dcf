/*
 * Writes the values of a field over a box of the output grid as packed rows, x running fastest,
 * then y, then z. When an output grid is set, ratios map each output layer to the source layer
 * under its centre, and extents are converted by the same mapping. For a computed row the field's
 * accessor fills a scratch buffer, and a typed encoder packs the listed components in the
 * requested byte order. With resampling and value buffering on, repeated source rows and slices
 * are copied, not computed again.
 */
#include "tools/fftsolver/output/DataWriter.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/output/MemoryFile.h"

#include <bit>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace tessaro::fft {

namespace {

// Words are stored from host order; the platform is little-endian.
static_assert(std::endian::native == std::endian::little);

// Converts one voxel's listed buffer entries into their written bytes. The
// element type and the byte order are template arguments, so that the row
// loop carries no per-value switch.
template <class T, bool Swap>
struct VoxelEncoder
{
    const std::uint32_t* components;
    std::size_t count;

    char* operator()(const char* buffer, char* out) const
    {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t c = components[k];
            if constexpr (std::is_same_v<T, unsigned char>) {
                *out++ = buffer[c];
            } else {
                T v;
                std::memcpy(&v, buffer + sizeof(T) * c, sizeof(T));
                std::uint32_t word;
                if constexpr (std::is_same_v<T, std::int32_t>)
                    word = static_cast<std::uint32_t>(v);
                else
                    word = std::bit_cast<std::uint32_t>(static_cast<float>(v));
                // Whatever the stored width, one 32-bit word is written: double and __float128
                // have been narrowed to float by now, so components {2, 0} of a double field give
                // eight bytes, component 2 first.
                if constexpr (Swap)
                    word = __builtin_bswap32(word);
                std::memcpy(out, &word, 4);
                out += 4;
            }
        }
        return out;
    }
};

// Calls body with the encoder of the field's type and the byte order.
template <class Body>
void withEncoder(const DataWriter::FieldRecord& field, bool bigEndian, Body&& body)
{
    const std::uint32_t* c = field.components.data();
    const std::size_t n = field.components.size();
    auto byOrder = [&](auto type) {
        using T = decltype(type);
        if (bigEndian)
            body(VoxelEncoder<T, true>{c, n});
        else
            body(VoxelEncoder<T, false>{c, n});
    };
    // An invalid code does not come this far from writeFieldValues, where bufferTypeSize throws
    // first, so the default may stand for code 4.
    switch (field.typeCode) {
    case 0:
        byOrder((unsigned char)0);
        break;
    case 1:
        byOrder(std::int32_t{});
        break;
    case 2:
        byOrder(float{});
        break;
    case 3:
        byOrder(double{});
        break;
    default:
        // Code 4: quadruple precision, not the x87 extended long double.
        byOrder(__float128{});
    }
}

}  // namespace

DataWriter::DataWriter(const std::string& fileName, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
    : m_fileName(fileName)
    , m_sourceSize{nx, ny, nz}
    , m_outputSize{nx, ny, nz}
{
}

void DataWriter::unsupportedType(const char* typeName)
{
    fatalInputError(std::string("Fields of type ") + typeName + " are not supported.");
}

void DataWriter::setGrid(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    const std::array<std::uint64_t, 3> size{nx, ny, nz};
    std::array<Ratio, 3> ratio;
    // Source layers per output layer: 10 source layers on 4 output layers give 5/2.
    for (int a = 0; a < 3; ++a)
        ratio[a] = Ratio(m_sourceSize[a], size[a]);
    m_outputSize = size;
    m_ratio = ratio;
    m_resampled = true;
}

void DataWriter::announceExport()
{
    std::cout << "###EXPORT### " << m_fileName << std::endl;
    write();
}

std::uint64_t DataWriter::typeSize(int typeCode)
{
    switch (typeCode) {
    case 0:
        return 1;
    case 1:
    case 2:
    case 3:
    case 4:
        return 4;
    default:
        throw std::invalid_argument("Invalid type specified");
    }
}

std::uint64_t DataWriter::bufferTypeSize(int typeCode)
{
    switch (typeCode) {
    case 0:
        return 1;
    case 1:
    case 2:
        return 4;
    case 3:
        return 8;
    case 4:
        return sizeof(__float128);
    default:
        throw std::invalid_argument("Invalid type specified");
    }
}

std::uint64_t DataWriter::sourceOf(int axis, std::uint64_t output) const
{
    if (!m_resampled)
        return output;
    // floor((output + 1/2) * ratio): the source layer holding the centre.
    const Ratio centre = Ratio(2 * output + 1, 2) * m_ratio[axis];
    // With a ratio of 5/2, output layers 0 to 3 have centres at 5/4, 15/4, 25/4 and 35/4 and so
    // read source layers 1, 3, 6 and 8.
    return centre.numerator() / centre.denominator();
}

std::array<std::uint64_t, 3> DataWriter::sourceIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    return {sourceOf(0, x), sourceOf(1, y), sourceOf(2, z)};
}

std::uint64_t DataWriter::outputBound(int axis, std::uint64_t bound) const
{
    // The smallest output layer whose centre lies at or after source layer b.
    const Ratio start = Ratio(bound) / m_ratio[axis];
    // The division gives only a first guess, as centres sit half a layer in; the loops settle it.
    // With a ratio of 5/2 and bound 4, 8/5 gives 1, but output layer 1 reads source layer 3, so c
    // moves up to 2, which reads 6.
    std::uint64_t c = start.numerator() / start.denominator();
    while (sourceOf(axis, c) < bound)
        ++c;
    while (c > 0 && sourceOf(axis, c - 1) >= bound)
        --c;
    return c;
}

Extent DataWriter::outputExtent(const Extent& sourceExtent) const
{
    if (!m_resampled)
        return sourceExtent;
    Extent out;
    // Begin and end go through the same function, so source extents that share a bound also share
    // it in the output, with neither gap nor overlap.
    for (int i = 0; i < 6; ++i)
        out[i] = outputBound(i / 2, sourceExtent[i]);
    return out;
}

void DataWriter::checkInRunFolder(const std::string& path)
{
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = path.size();
        // Only a whole path component counts: a/../b is refused, while a..b passes.
        if (path.compare(begin, end - begin, "..") == 0 && end - begin == 2)
            fatalInputError("The output file " + path + " lies outside the run folder.");
        begin = end + 1;
    }
}

void DataWriter::writeFieldValues(const FieldRecord& field, const Extent& extent, AbstractFile& target,
                                  bool bigEndian) const
{
    if (!field.valueAt)
        return;
    const std::uint64_t x0 = extent[0], x1 = extent[1], y0 = extent[2], y1 = extent[3], z0 = extent[4],
                        z1 = extent[5];
    if (x1 <= x0 || y1 <= y0 || z1 <= z0)
        return;

    // The encoder indexes the buffer by component number, so components {0, 4} need five elements
    // there although only two per voxel are written.
    std::uint32_t largest = 0;
    for (std::uint32_t c : field.components)
        largest = std::max(largest, c);
    const std::size_t elementBytes = bufferTypeSize(field.typeCode);
    std::vector<char> buffer((std::size_t(largest) + 1) * elementBytes, 0);
    const std::size_t rowBytes = (x1 - x0) * field.components.size() * typeSize(field.typeCode);
    std::vector<char> row(rowBytes);

    const std::array<std::uint64_t, 3> last{m_sourceSize[0] ? m_sourceSize[0] - 1 : 0,
                                            m_sourceSize[1] ? m_sourceSize[1] - 1 : 0,
                                            m_sourceSize[2] ? m_sourceSize[2] - 1 : 0};
    // Source voxel of the last accessor call, while buffering. It is kept
    // unclamped: the extra point layer past the grid is a voxel of its own
    // and gets its own call, with its own output index.
    bool havePrevious = false;
    std::array<std::uint64_t, 3> previous{};

    // The source layers of the x range are the same for every row.
    std::vector<std::uint64_t> sourceX(x1 - x0);
    for (std::uint64_t x = x0; x < x1; ++x)
        sourceX[x - x0] = sourceOf(0, x);

    withEncoder(field, bigEndian, [&](const auto encoder) {
        auto computeRow = [&](std::uint64_t y, std::uint64_t z, std::uint64_t sy, std::uint64_t sz) {
            char* out = row.data();
            for (std::uint64_t x = x0; x < x1; ++x) {
                const std::uint64_t sx = sourceX[x - x0];
                // A source voxel met again directly after itself keeps its buffer contents.
                // Without buffering every output voxel gets its own call, with its own output
                // indices.
                if (!m_bufferValues || !havePrevious || previous[0] != sx || previous[1] != sy || previous[2] != sz) {
                    field.valueAt(std::min(sx, last[0]), std::min(sy, last[1]), std::min(sz, last[2]), x, y, z,
                                  buffer.data());
                    previous = {sx, sy, sz};
                    havePrevious = m_bufferValues;
                }
                out = encoder(buffer.data(), out);
            }
        };

        // Without resampling neighbouring rows come from different source rows, and without
        // buffering each voxel must be computed, so there is no row to reuse and each goes
        // straight out.
        if (!(m_resampled && m_bufferValues)) {
            for (std::uint64_t z = z0; z < z1; ++z) {
                const std::uint64_t sz = sourceOf(2, z);
                for (std::uint64_t y = y0; y < y1; ++y) {
                    computeRow(y, z, sourceOf(1, y), sz);
                    target.write(row.data(), rowBytes);
                }
            }
            return;
        }

        MemoryFile slice("DataWriterMemoryFile", rowBytes * (y1 - y0));
        for (std::uint64_t z = z0; z < z1; ++z) {
            const std::uint64_t sz = sourceOf(2, z);
            // computeRow has left previous at the last voxel computed, so its z tells which source
            // slice the memory holds.
            if (havePrevious && previous[2] == sz) {
                // The buffer still holds the slice of this source slice.
                target.write(slice.data(), slice.size());
                continue;
            }
            slice.reset();
            for (std::uint64_t y = y0; y < y1; ++y) {
                const std::uint64_t sy = sourceOf(1, y);
                // The first row of a slice is excluded: nothing stands before it to copy, and
                // previous may still name the same source row in another slice.
                if (y != y0 && havePrevious && previous[1] == sy) {
                    // The preceding row is appended once more; source and destination are adjacent
                    // and do not overlap, as memcpy requires.
                    slice.write(slice.data() + slice.position() - rowBytes, rowBytes);
                    continue;
                }
                computeRow(y, z, sy, sz);
                slice.write(row.data(), rowBytes);
            }
            target.write(slice.data(), slice.position());
            slice.reset();
        }
    });
}

}  // namespace tessaro::fft
