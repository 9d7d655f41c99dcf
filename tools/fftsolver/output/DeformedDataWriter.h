#pragma once

// Fields written on the deformed structure. The deformation stores, per
// solver voxel, the voxels of the deformed grid it covers and with which
// weight ("deformData.bin", records of 24 bytes: source and target index
// x + nx (y + ny z) as 64-bit integers, then the weight as a double, sources
// ascending). Moving a field multiplies each voxel's values by the weights
// of its records and adds them into the targets; the moved field is then
// written through an ordinary writer.

#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/output/DataWriter.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tessaro::fft {

class FFTImage;

class DeformDataFile
{
public:
    struct Entry
    {
        std::array<std::uint64_t, 3> source{};
        std::array<std::uint64_t, 3> target{};
        double weight = 0.0;
    };

    // For writing the file is truncated; one that cannot be opened is fatal
    // ("Error opening file <name>"). For reading a missing file gives no
    // entries and no message.
    DeformDataFile(const std::string& fileName, bool forWriting, const std::array<std::uint64_t, 3>& sizes);
    virtual ~DeformDataFile() = default;

    void addEntry(const std::array<std::uint64_t, 3>& source, const std::array<std::uint64_t, 3>& target,
                  double weight);
    // The records of that source, in file order. Sources are asked for in
    // ascending order: records of sources passed over are skipped, one of a
    // later source stays pending for its call.
    std::vector<Entry> readRecordsOfVoxel(const std::array<std::uint64_t, 3>& source);
    void close() { m_stream.close(); }

    // A stored record: source index, target index, weight.
    struct Record
    {
        std::uint64_t source;
        std::uint64_t target;
        double weight;
    };
    // (z ny + y) nx + x, and back.
    std::uint64_t linearIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return (z * m_size[1] + y) * m_size[0] + x;
    }
    void coordinates(std::uint64_t index, std::array<std::uint64_t, 3>& out) const
    {
        const std::uint64_t slice = m_size[0] * m_size[1];
        out = {(index % slice) % m_size[0], (index % slice) / m_size[0], index / slice};
    }
    Entry decodeRecord(const Record& r) const;

private:
    static constexpr std::uint64_t kNone = ~std::uint64_t(0);

    std::uint64_t linear(const std::array<std::uint64_t, 3>& v) const { return linearIndex(v[0], v[1], v[2]); }

    std::fstream m_stream;
    Record m_pending{kNone, kNone, 0.0};
    std::array<std::uint64_t, 3> m_size;
};

// Writes the moved fields on the grid of its target writer: a target voxel
// takes the overlap-weighted mean of the moved values of the solver voxels
// it overlaps. "Materials" is read from the deformed structure file (".tst"
// or ".vti", on the target's output grid). Other byte fields and integer or
// float fields cannot be moved (fatal).
class DeformedDataWriter : public DataWriter
{
public:
    // deformedField: scratch on the solver grid, at least as many components
    // as the largest component index of a field plus one.
    DeformedDataWriter(DataWriter& target, FFTImage& deformedField, const std::string& geometryFileName,
                       const std::string& deformDataFileName = "deformData.bin");

protected:
    void write() override;

private:
    void averagedValue(const std::vector<std::uint32_t>& components, std::uint64_t x, std::uint64_t y,
                       std::uint64_t z, double* values) const;

    DataWriter& m_target;
    FFTImage& m_deformedField;
    std::string m_geometryFileName;
    std::string m_deformDataFileName;
    ColorImage<unsigned char> m_geometryImage;
};

// Writes the moved fields value for value (its target lies on the solver
// grid); "Materials" comes from a structure image in memory.
class DeformedDataWriterBoxel : public DataWriter
{
public:
    DeformedDataWriterBoxel(DataWriter& target, FFTImage& deformedField, const ColorImage<unsigned char>& structure,
                            const std::string& deformDataFileName = "deformData.bin");

protected:
    void write() override;

private:
    DataWriter& m_target;
    FFTImage& m_deformedField;
    const ColorImage<unsigned char>& m_structure;
    std::string m_deformDataFileName;
};

// Moves one field into the scratch field: every solver voxel's values,
// times the weights of its records, added into their targets.
void scatterField(const FieldRecord& field, FFTImage& deformedField, const std::string& deformDataFileName);

}  // namespace tessaro::fft
