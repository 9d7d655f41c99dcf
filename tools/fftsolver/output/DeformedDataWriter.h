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
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::fft {

class FFTImage;

// One decoded record: source and target voxel (x, y, z) and the weight.
struct DeformEntry
{
    std::array<std::uint64_t, 3> source{};
    std::array<std::uint64_t, 3> target{};
    double weight = 0.0;
};

class DeformDataFile
{
public:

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
    std::vector<DeformEntry> readEntries(const std::array<std::uint64_t, 3>& source);
    void close() { m_stream.close(); }
    bool isOpen() const { return m_stream.is_open(); }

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
    DeformEntry decodeEntry(const Record& r) const;

private:
    static constexpr std::uint64_t kNone = ~std::uint64_t(0);

    std::uint64_t linear(const std::array<std::uint64_t, 3>& v) const { return linearIndex(v[0], v[1], v[2]); }

    std::fstream m_stream;
    Record m_pending{kNone, kNone, 0.0};
    std::array<std::uint64_t, 3> m_size;
};

// Writes the moved fields on the grid of its inner writer: a cell of that
// grid takes the overlap-weighted mean of the moved values of the solver
// voxels it overlaps. "Materials" is read from the deformed structure file
// (".tst" or ".vti", on the inner writer's output grid). Other byte fields
// and integer or float fields cannot be moved (fatal). The inner writer
// must outlive write(); a deformed writer is used once.
class DeformedDataWriter : public DataWriter
{
public:
    // deformedField: scratch on the solver grid, at least as many components
    // as the largest component index of a field plus one.
    DeformedDataWriter(DataWriter& innerWriter, FFTImage& deformedField, const std::string& geometryFileName,
                       const std::string& deformDataFileName = "deformData.bin");

    // The data-grid x range [first, end) of a solver slab [slabStart,
    // slabEnd) when Nx solver planes are shown on nx data planes.
    static std::pair<std::uint64_t, std::uint64_t> processDataXRange(std::uint64_t slabStart, std::uint64_t slabEnd,
                                                                     std::uint64_t nx, std::uint64_t Nx);

    // The exchanges of the last write: message tag (10 on, one per moved
    // field) -> (registration index of the field, contributions sent to
    // other processes). With one process nothing is ever sent.
    const std::map<int, std::pair<int, int>>& exchangeTags() const { return m_exchangeTags; }
    // The buffers through which the averages of a data cell cut by a
    // process boundary go to and come from the neighbouring process: they
    // exist only while write() runs (null otherwise) and stay empty with
    // one process.
    const Image<double>* sendBuffer() const { return m_sendBuffer ? &*m_sendBuffer : nullptr; }
    const Image<double>* recvBuffer() const { return m_recvBuffer ? &*m_recvBuffer : nullptr; }

    // The grid the fields' value functions read through their output voxel
    // (the structure's colours of a reconstructed, resampled solve); see
    // scatterField. Zeros: the solver grid.
    void setOutputVoxelGrid(const std::array<std::uint64_t, 3>& grid) { m_outputVoxelGrid = grid; }

protected:
    void write() override;

private:
    void averagedValue(const std::vector<std::uint32_t>& components, std::uint64_t x, std::uint64_t y,
                       std::uint64_t z, double* values) const;
    // Prepare and finish of "Materials": this process's part of the
    // deformed structure on the output grid, and its release.
    void loadGeometryImage();
    void releaseGeometryImage();

    DataWriter& m_innerWriter;
    FFTImage& m_deformedField;
    std::string m_geometryFileName;
    std::string m_deformDataFileName;
    ColorImage<unsigned char> m_geometryImage;
    std::map<int, std::pair<int, int>> m_exchangeTags;
    std::optional<Image<double>> m_sendBuffer;
    std::optional<Image<double>> m_recvBuffer;
    std::array<std::uint64_t, 3> m_outputVoxelGrid{};
};

// Writes the moved fields value for value (its inner writer lies on the
// solver grid); "Materials" comes from a structure image in memory.
class DeformedDataWriterBoxel : public DataWriter
{
public:
    DeformedDataWriterBoxel(DataWriter& innerWriter, FFTImage& deformedField,
                            const ColorImage<unsigned char>& structureImage,
                            const std::string& deformDataFileName = "deformData.bin");

    // As DeformedDataWriter::setOutputVoxelGrid.
    void setOutputVoxelGrid(const std::array<std::uint64_t, 3>& grid) { m_outputVoxelGrid = grid; }

protected:
    void write() override;

private:
    DataWriter& m_innerWriter;
    FFTImage& m_deformedField;
    const ColorImage<unsigned char>& m_structureImage;
    std::string m_deformDataFileName;
    std::array<std::uint64_t, 3> m_outputVoxelGrid{};
};

// Moves one field into the scratch field: every solver voxel's values,
// times the weights of its records, added into their targets through an
// exchange with the given tag. Returns the contributions sent to other
// processes (0 with one process). A record file that cannot be opened is
// fatal ("Error opening file <name>"): all-zero moved fields would pass
// for results.
// A solver voxel's value is taken with the voxel itself as output voxel,
// unless outputVoxelGrid (non-zero, not the solver grid) names the grid the
// value functions look up through it: then it is the overlap-weighted mean
// of the values at the voxels of that grid the solver voxel covers, so that
// a composite voxel moves as a whole, its members by their volumes.
std::size_t scatterField(const DataWriter::FieldRecord& field, FFTImage& deformedField, const std::string& deformDataFileName,
                         int tag, const std::array<std::uint64_t, 3>& outputVoxelGrid = {});

}  // namespace tessaro::fft
