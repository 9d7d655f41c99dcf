#pragma once

#include "tools/fftsolver/output/AbstractFile.h"

#include <boost/rational.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tessaro::fft {

class VtiWriter;

// Half-open index ranges x0, x1, y0, y1, z0, z1.
using Extent = std::array<std::uint64_t, 6>;

// Fills the buffer with every value of one voxel: source index (clamped to the
// source grid), output index, buffer of the field's element type.
using FieldAccessor = std::function<void(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                                         std::uint64_t, std::uint64_t, void*)>;

// Accessors that may be empty: std::function and function pointers.
template <class F>
struct isNullable : std::is_pointer<F>
{
};
template <class R, class... A>
struct isNullable<std::function<R(A...)>> : std::true_type
{
};

// The base of the field writers: one object per output file (or file family).
// The owner of the data registers fields with an accessor that delivers one
// voxel's values; the writer walks the output grid, pulls the values, converts
// them (floating point always to 32-bit float) and hands the bytes to a sink.
//
// The output grid may be a resampling of the source grid by exact fractions:
// an output voxel shows the source voxel that holds its centre. With value
// buffering on, a repeated source voxel, row or slice is not asked for again,
// so a finer output grid calls each accessor once per source voxel.
//
// Usage: construct; set origin and spacing; optionally setGrid and
// setBufferValues; addField; announceExport; destroy.
class DataWriter
{
public:
    using Ratio = boost::rational<std::uint64_t>;

    // One registered field of a writer.
    struct FieldRecord
    {
        std::string name;
        std::function<void()> prepare;
        std::function<void()> finish;
        // Empty: the field has no values and no data block.
        FieldAccessor valueAt;
        // Buffer entries written, in this order; their count is the component count.
        std::vector<std::uint32_t> components;
        int typeCode = 0;
        // One entry per component, separated by commas (the ZUR header).
        std::string unit;
        // Component names separated by commas; empty means the field name.
        std::string componentNames;
    };

    DataWriter(const std::string& fileName, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz);
    virtual ~DataWriter() = default;
    DataWriter(const DataWriter&) = delete;
    DataWriter& operator=(const DataWriter&) = delete;

    // Registers a field of element type T (unsigned char, int, float or
    // double). accessor(sx, sy, sz, ox, oy, oz, T* buffer) may be empty.
    template <class T, class Accessor>
    void addField(const std::string& name, std::function<void()> prepare, std::function<void()> finish,
                  Accessor accessor, std::vector<std::uint32_t> components, const std::string& unit,
                  const std::string& componentNames);

    // Output grid nx' x ny' x nz'; a zero size throws boost::bad_rational.
    void setGrid(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz);
    void setBufferValues(bool buffer) { m_bufferValues = buffer; }

    // Prints "###EXPORT### " and the file name on standard output, then writes.
    void announceExport();
    // Writes without the announcement: a wrapper whose target announces the
    // same file itself.
    void writeUnannounced() { write(); }
    // Appends a field record as it stands (the wrappers of other writers).
    void appendField(FieldRecord field) { m_fields.push_back(std::move(field)); }

    // Bytes of one written value and of one buffer element of a type code;
    // an unknown code throws std::invalid_argument "Invalid type specified".
    static std::uint64_t typeSize(int typeCode);
    static std::uint64_t bufferTypeSize(int typeCode);

    // A 32-bit count through the stream's array write, least significant
    // byte first unless swap is set.
    template <class Stream>
    static void writeCount(std::uint32_t value, Stream& stream, bool swap)
    {
        char bytes[4];
        encodeWord32(value, bytes, swap);
        stream.write(bytes, 4);
    }

    // The source voxel (unclamped) that an output voxel shows.
    std::array<std::uint64_t, 3> sourceIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    // The output voxels whose centres fall inside a source extent.
    Extent outputExtent(const Extent& sourceExtent) const;

    // Writes one field's values over an output extent, x fastest, the listed
    // components of a voxel together.
    void writeFieldValues(const FieldRecord& field, const Extent& extent, AbstractFile& target,
                          bool bigEndian) const;

    // The ".vti" piece files of a VTI writer (its write): every header
    // first, then each field's block in every piece, then the ".pvti"
    // master of a split grid. Stream is BufferedFile (raw appended data) or
    // zstream (zlib blocks; a file gets its final offsets when its stream
    // closes).
    template <class Stream>
    static void writeVti(VtiWriter& writer);

    const std::vector<FieldRecord>& fields() const { return m_fields; }
    const std::string& fileName() const { return m_fileName; }
    const std::array<std::uint64_t, 3>& dataSize() const { return m_sourceSize; }
    const std::array<std::uint64_t, 3>& outputSize() const { return m_outputSize; }
    const std::array<Ratio, 3>& ratio() const { return m_ratio; }
    bool gridSet() const { return m_resampled; }
    bool bufferValues() const { return m_bufferValues; }

    std::array<double, 3> origin{0.0, 0.0, 0.0};
    std::array<double, 3> spacing{1.0, 1.0, 1.0};
    // Per process the data-grid x range [first, end) it holds; empty
    // unless a wrapper that moves fields between processes sets it.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> processXRanges;

protected:
    virtual void write() = 0;

    // A file of the run stays in the run folder: a ".." folder is a fatal
    // input error, raised before any file is opened.
    static void checkInRunFolder(const std::string& path);

private:
    std::uint64_t sourceOf(int axis, std::uint64_t output) const;
    std::uint64_t outputBound(int axis, std::uint64_t bound) const;
    [[noreturn]] static void unsupportedType(const char* typeName);

    std::vector<FieldRecord> m_fields;
    std::string m_fileName;
    std::array<std::uint64_t, 3> m_sourceSize;
    std::array<std::uint64_t, 3> m_outputSize;
    bool m_resampled = false;
    bool m_bufferValues = true;
    std::array<Ratio, 3> m_ratio{Ratio(1), Ratio(1), Ratio(1)};
};

template <class T, class Accessor>
void DataWriter::addField(const std::string& name, std::function<void()> prepare,
                          std::function<void()> finish, Accessor accessor,
                          std::vector<std::uint32_t> components, const std::string& unit,
                          const std::string& componentNames)
{
    int code = 0;
    if constexpr (std::is_same_v<T, unsigned char>)
        code = 0;
    else if constexpr (std::is_same_v<T, int>)
        code = 1;
    else if constexpr (std::is_same_v<T, float>)
        code = 2;
    else if constexpr (std::is_same_v<T, double>)
        code = 3;
    else
        unsupportedType(typeid(T).name());
    FieldRecord field;
    field.name = name;
    field.prepare = std::move(prepare);
    field.finish = std::move(finish);
    // One call level per voxel: the accessor is wrapped as it is.
    bool present = true;
    if constexpr (std::is_same_v<std::decay_t<Accessor>, std::nullptr_t>)
        present = false;
    else if constexpr (isNullable<std::decay_t<Accessor>>::value)
        present = static_cast<bool>(accessor);
    if constexpr (!std::is_same_v<std::decay_t<Accessor>, std::nullptr_t>) {
        if (present) {
            field.valueAt = [accessor = std::move(accessor)](std::uint64_t sx, std::uint64_t sy, std::uint64_t sz,
                                                              std::uint64_t ox, std::uint64_t oy, std::uint64_t oz,
                                                              void* buffer) {
                accessor(sx, sy, sz, ox, oy, oz, static_cast<T*>(buffer));
            };
        }
    }
    field.components = std::move(components);
    field.typeCode = code;
    field.unit = unit;
    field.componentNames = componentNames;
    m_fields.push_back(std::move(field));
}

}  // namespace tessaro::fft
