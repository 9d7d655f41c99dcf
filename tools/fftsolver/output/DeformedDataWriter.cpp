/*
 * Moves fields from the solver grid onto the deformed structure and hands them to an inner writer,
 * which produces the output. A record file lists target voxels and weights for each source voxel;
 * it is read once per moved field, strictly forwards. Both writers replace the callbacks of their
 * registered fields: the prepare step scatters one field into a shared scratch image, and the
 * value callback then reads that image. Since the scratch image holds one field at a time, a field
 * has to be written out before the next one is prepared.
 */
#include "tools/fftsolver/output/DeformedDataWriter.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/images/MpiExchange.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <typeinfo>

namespace tessaro::fft {

namespace {

// Each component is accumulated once per voxel, so a repeated index would be added twice. {2, 0,
// 2} becomes {0, 2}, and the last element is the largest index, which callers use to size their
// buffers.
std::vector<std::uint32_t> sortedUnique(const std::vector<std::uint32_t>& components)
{
    const std::set<std::uint32_t> s(components.begin(), components.end());
    return {s.begin(), s.end()};
}

[[noreturn]] void cannotDeform(const DataWriter::FieldRecord& field)
{
    fatalInputError(std::string("Cannot deform and save field of type ") + typeid(unsigned char).name() +
                    " and fieldname " + field.name);
}

// x is taken from the global extent because a process holds only its own slab along x. Record
// indices and overlap ratios need the size of the whole grid.
std::array<std::uint64_t, 3> solverGrid(const FFTImage& f)
{
    return {f.getGlobalExtentX(), f.getExtentY(), f.realSizeZ()};
}

void checkScratch(const DataWriter::FieldRecord& field, const FFTImage& f)
{
    std::uint32_t largest = 0;
    for (std::uint32_t c : field.components)
        largest = std::max(largest, c);
    // The test is on the largest index, not on the number of components: {0, 5} lists two but
    // needs a scratch field with six.
    if (largest >= f.getComponents())
        fatalInputError("The field " + field.name + " has more components than the deformed field " + f.label() +
                        " holds");
}

}  // namespace

// The sizes turn voxels into linear indices and back, so a file has to be read with the same grid
// it was written with.
DeformDataFile::DeformDataFile(const std::string& fileName, bool forWriting, const std::array<std::uint64_t, 3>& sizes)
    : m_size(sizes)
{
    if (forWriting) {
        m_stream.open(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!m_stream.is_open())
            fatalInputError("Error opening file " + fileName);
    } else {
        m_stream.open(fileName, std::ios::in | std::ios::binary);
    }
}

void DeformDataFile::addEntry(const std::array<std::uint64_t, 3>& source, const std::array<std::uint64_t, 3>& target,
                              double weight)
{
    if (!m_stream.good())
        return;
    const Record r{linear(source), linear(target), weight};
    // The members are written one by one as 24 bytes in the machine's own byte order. readEntries
    // takes them apart at offsets 0, 8 and 16, so both places have to change together.
    m_stream.write(reinterpret_cast<const char*>(&r.source), 8);
    m_stream.write(reinterpret_cast<const char*>(&r.target), 8);
    m_stream.write(reinterpret_cast<const char*>(&r.weight), 8);
}

DeformEntry DeformDataFile::decodeEntry(const Record& r) const
{
    DeformEntry e;
    // On a 4 x 3 x 2 grid a slice has 12 voxels, so index 17 leaves 5 within slice 1 and decodes
    // to x = 1, y = 1, z = 1.
    coordinates(r.source, e.source);
    coordinates(r.target, e.target);
    e.weight = r.weight;
    return e;
}

// Works like a merge with one record of look-ahead. With sources 3, 3, 7 in the file, asking for 3
// returns two records and leaves 7 pending; asking for 5 returns nothing and reads nothing; asking
// for 7 starts with the pending record. An earlier source cannot be reached again.
std::vector<DeformEntry> DeformDataFile::readEntries(const std::array<std::uint64_t, 3>& source)
{
    const std::uint64_t wanted = linear(source);
    std::vector<DeformEntry> result;
    if (m_pending.source == wanted)
        result.push_back(decodeEntry(m_pending));
    while (m_stream.is_open() && m_stream.good()) {
        // kNone is the largest 64-bit value, so without the first test the initial state would
        // look like a later source and no record would ever be read.
        if (m_pending.source != kNone && m_pending.source > wanted)
            break;
        char bytes[24];
        m_stream.read(bytes, 24);
        // A short read means the end of the file or an incomplete last record; the pending record
        // is left as it was.
        if (m_stream.gcount() < 24)
            break;
        std::memcpy(&m_pending.source, bytes, 8);
        std::memcpy(&m_pending.target, bytes + 8, 8);
        std::memcpy(&m_pending.weight, bytes + 16, 8);
        if (m_pending.source == wanted)
            result.push_back(decodeEntry(m_pending));
    }
    return result;
}

namespace {

// The voxels of another grid that one solver voxel covers, with their
// overlap weights normalised to a sum of 1.
class CoveredVoxels
{
public:
    CoveredVoxels(const std::array<std::uint64_t, 3>& solver, const std::array<std::uint64_t, 3>& other)
        : m_other(other)
    {
        // The ratio is the number of other voxels per solver voxel. With 4 solver and 6 other
        // voxels it is 3/2, so solver voxel 1 spans 1.5 to 3: half of voxel 1 and the whole of
        // voxel 2, weighted 1/3 and 2/3 after normalising.
        for (int a = 0; a < 3; ++a)
            m_ratio[a] = OverlapRatio(other[a], solver[a]);
    }

    template <class Visit>
    void forEach(std::uint64_t x, std::uint64_t y, std::uint64_t z, Visit&& visit) const
    {
        std::array<std::uint64_t, 3> lo, hi;
        std::array<std::vector<OverlapRatio>, 3> w;
        computeOverlapWeights({x, y, z}, m_ratio, lo, hi, w);
        // Voxels beyond the other grid are cut off before the sum is formed, so the remaining
        // weights still add up to 1.
        for (int a = 0; a < 3; ++a)
            hi[a] = std::min(hi[a], m_other[a]);
        OverlapRatio total(0);
        for (std::uint64_t i = lo[0]; i < hi[0]; ++i)
            for (std::uint64_t j = lo[1]; j < hi[1]; ++j)
                for (std::uint64_t k = lo[2]; k < hi[2]; ++k)
                    total += w[0][i - lo[0]] * w[1][j - lo[1]] * w[2][k - lo[2]];
        // The sum is an exact fraction, so comparing with zero is reliable. Dividing by a zero
        // total would throw boost::bad_rational; instead no voxel is visited.
        if (total.numerator() == 0)
            return;
        for (std::uint64_t i = lo[0]; i < hi[0]; ++i)
            for (std::uint64_t j = lo[1]; j < hi[1]; ++j)
                for (std::uint64_t k = lo[2]; k < hi[2]; ++k) {
                    const OverlapRatio weight = w[0][i - lo[0]] * w[1][j - lo[1]] * w[2][k - lo[2]];
                    if (weight.numerator() != 0)
                        visit(i, j, k, boost::rational_cast<double>(weight / total));
                }
    }

private:
    std::array<std::uint64_t, 3> m_other;
    std::array<OverlapRatio, 3> m_ratio;
};

}  // namespace

std::size_t scatterField(const DataWriter::FieldRecord& field, FFTImage& deformedField, const std::string& deformDataFileName,
                         int tag, const std::array<std::uint64_t, 3>& outputVoxelGrid)
{
    // The field's own prepare runs here because the deformed writers replace it with a call to
    // this function. It has to come before the first valueAt.
    if (field.prepare)
        field.prepare();
    const std::vector<std::uint32_t> S = sortedUnique(field.components);
    // The buffer is addressed by component index, not by position in S: components {1, 4} need
    // five entries. An empty list still gets one.
    std::vector<double> buffer(std::size_t(S.empty() ? 1 : S.back() + 1), 0.0);
    const auto n = solverGrid(deformedField);
    const bool otherGrid = outputVoxelGrid != std::array<std::uint64_t, 3>{} && outputVoxelGrid != n;
    std::optional<CoveredVoxels> covered;
    if (otherGrid)
        covered.emplace(n, outputVoxelGrid);
    std::vector<double> part(buffer.size(), 0.0);
    DeformDataFile file(deformDataFileName, false, n);
    // Without the records every moved field would be written as zeros.
    if (!file.isOpen())
        fatalInputError("Error opening file " + deformDataFileName);
    // Contributions are added to the targets, so values left from the previously moved field have
    // to be cleared first.
    deformedField.fill(0.0);
    MpiExchange exchange(deformedField, tag);
    // z outermost and x innermost visits the sources in ascending linear index, as readEntries
    // requires; another nesting would lose records. Only this process's x slab is visited, and the
    // records of other slabs are skipped while reading.
    for (std::uint64_t z = 0; z < n[2]; ++z)
        for (std::uint64_t y = 0; y < n[1]; ++y)
            for (std::uint64_t x = deformedField.getSlabStartX(); x < deformedField.getSlabEndX(); ++x) {
                const std::vector<DeformEntry> entries = file.readEntries({x, y, z});
                if (entries.empty())
                    continue;
                if (!covered) {
                    field.valueAt(x, y, z, x, y, z, buffer.data());
                } else {
                    for (std::uint32_t c : S)
                        buffer[c] = 0.0;
                    // The source voxel stays the same and only the output voxel varies, since the
                    // value function looks up the other grid through its output index.
                    covered->forEach(x, y, z, [&](std::uint64_t X, std::uint64_t Y, std::uint64_t Z, double w) {
                        field.valueAt(x, y, z, X, Y, Z, part.data());
                        for (std::uint32_t c : S)
                            buffer[c] += w * part[c];
                    });
                }
                // Several sources may share a target, so each adds its part: a value of 8 with
                // weight 0.25 contributes 2. Targets may lie in another process's slab, so the
                // additions go through the exchange and not directly into the field.
                for (const auto& e : entries)
                    for (std::uint32_t c : S)
                        exchange.at(c, e.target[0], e.target[1], e.target[2]) += buffer[c] * e.weight;
            }
    // Counted while the contributions are still pending, before the exchange delivers them.
    std::size_t sent = 0;
    for (int rank = 0; rank < mpiSize(); ++rank)
        sent += exchange.pendingFor(rank).size();
    exchange.exchange();
    return sent;
}

DeformedDataWriter::DeformedDataWriter(DataWriter& innerWriter, FFTImage& deformedField,
                                       const std::string& geometryFileName, const std::string& deformDataFileName)
    : DataWriter(innerWriter.fileName(), innerWriter.dataSize()[0], innerWriter.dataSize()[1],
                 innerWriter.dataSize()[2])
    , m_innerWriter(innerWriter)
    , m_deformedField(deformedField)
    , m_geometryFileName(geometryFileName)
    , m_deformDataFileName(deformDataFileName)
    , m_geometryImage("deformedDataWriterGeometry")
{
}

void DeformedDataWriter::averagedValue(const std::vector<std::uint32_t>& components, std::uint64_t x,
                                       std::uint64_t y, std::uint64_t z, double* values) const
{
    const auto N = solverGrid(m_deformedField);
    const auto& n = dataSize();
    const std::array<OverlapRatio, 3> r{OverlapRatio(N[0], n[0]), OverlapRatio(N[1], n[1]), OverlapRatio(N[2], n[2])};
    std::array<std::uint64_t, 3> lo, hi;
    std::array<std::vector<OverlapRatio>, 3> w;
    computeOverlapWeights({x, y, z}, r, lo, hi, w);
    for (std::uint32_t c : components)
        values[c] = 0.0;
    OverlapRatio total(0);
    for (std::uint64_t i = lo[0]; i < std::min(hi[0], N[0]); ++i)
        for (std::uint64_t j = lo[1]; j < std::min(hi[1], N[1]); ++j)
            for (std::uint64_t k = lo[2]; k < std::min(hi[2], N[2]); ++k) {
                const OverlapRatio weight = w[0][i - lo[0]] * w[1][j - lo[1]] * w[2][k - lo[2]];
                total += weight;
                if (weight.numerator() == 0)
                    continue;
                const double d = boost::rational_cast<double>(weight);
                for (std::uint32_t c : components)
                    values[c] += d * m_deformedField.at(c, i, j, k);
            }
    // Dividing by the sum of the weights actually used keeps a constant field constant, even where
    // the range was cut at the grid's edge. With no overlap the values stay 0.
    if (total.numerator() != 0)
        for (std::uint32_t c : components)
            values[c] /= boost::rational_cast<double>(total);
}

// Neighbouring slabs share a bound, so the resulting ranges join without gap or overlap. With Nx =
// 8 and nx = 4, the slabs [0, 3), [3, 6) and [6, 8) give [0, 2), [2, 3) and [3, 4).
std::pair<std::uint64_t, std::uint64_t> DeformedDataWriter::processDataXRange(std::uint64_t slabStart,
                                                                             std::uint64_t slabEnd,
                                                                             std::uint64_t nx, std::uint64_t Nx)
{
    // ceil(s nx / Nx): the first data plane whose start lies in the slab.
    auto up = [nx, Nx](std::uint64_t s) { return (s * nx + Nx - 1) / Nx; };
    return {up(slabStart), up(slabEnd)};
}

void DeformedDataWriter::loadGeometryImage()
{
    const auto& n = m_innerWriter.dataSize();
    const std::size_t rank = std::size_t(mpiRank());
    // Without a range for this process the whole x extent is loaded.
    const auto xRange = rank < processXRanges.size() ? processXRanges[rank]
                                                     : std::pair<std::uint64_t, std::uint64_t>{0, n[0]};
    // The range is in data planes while the structure lies on the output grid, so it is converted
    // before the slab is set. y and z are complete, so their upper bounds serve as sizes.
    const Extent out = m_innerWriter.outputExtent({xRange.first, xRange.second, 0, n[1], 0, n[2]});
    m_geometryImage.setSizeAndSlab(m_innerWriter.outputSize()[0], out[0], out[1], out[3], out[5]);
    const std::string& name = m_geometryFileName;
    // A name shorter than three characters is taken whole, because size() - 3 would wrap around;
    // it then ends in the fatal error below. The comparison is case-sensitive.
    const std::string suffix = name.size() >= 3 ? name.substr(name.size() - 3) : name;
    if (suffix == "tst")
        m_geometryImage.readTstVoxels(name);
    else if (suffix == "vti")
        m_geometryImage.readVtiVoxels(name);
    else
        fatalInputError("Cannot read the geometry from file " + name);
}

void DeformedDataWriter::releaseGeometryImage() { m_geometryImage.release(); }

void DeformedDataWriter::write()
{
    const auto N = solverGrid(m_deformedField);
    // The ranges of all processes are computed on each process and handed to the inner writer.
    // They have to be in place before "Materials" is prepared, as loadGeometryImage reads them.
    processXRanges.clear();
    for (int p = 0; p < mpiSize(); ++p) {
        std::uint64_t first = 0, end = 0;
        localSlabRange(N.data(), &first, &end, p);
        processXRanges.push_back(processDataXRange(first, end, dataSize()[0], N[0]));
    }
    m_innerWriter.processXRanges = processXRanges;
    if (m_innerWriter.outputSize() != m_innerWriter.dataSize())
        setGrid(m_innerWriter.outputSize()[0], m_innerWriter.outputSize()[1], m_innerWriter.outputSize()[2]);
    // This overwrites whatever origin and spacing the inner writer had. Its ratios are 1 unless a
    // grid was set, and then the values pass through unchanged.
    for (int a = 0; a < 3; ++a) {
        const double scale = boost::rational_cast<double>(m_innerWriter.ratio()[a]);
        m_innerWriter.origin[a] = origin[a] * scale;
        m_innerWriter.spacing[a] = spacing[a] * scale;
    }
    m_sendBuffer.emplace("DeformedDataWriter_sendBuffer");
    m_recvBuffer.emplace("DeformedDataWriter_recvBuffer");
    // Every field is checked before anything is moved or written.
    for (const FieldRecord& field : fields()) {
        if (field.typeCode == 3)
            checkScratch(field, m_deformedField);
        else if (!(field.typeCode == 0 && field.name == "Materials"))
            cannotDeform(field);
    }
    m_exchangeTags.clear();
    int nextTag = 10;
    int index = 0;
    for (const FieldRecord& field : fields()) {
        // The copy keeps name, components, unit and finish. For a moved field the original finish
        // therefore still pairs with the original prepare that scatterField calls.
        FieldRecord wrapped = field;
        if (!field.valueAt) {
            // Nothing to move: the field stays without values.
        } else if (field.typeCode == 3) {
            const std::vector<std::uint32_t> S = sortedUnique(field.components);
            const int tag = nextTag++;
            // The original record is captured by value, so its accessor remains available after
            // the wrapped one replaces it. The callbacks also hold this writer's address and stay
            // in the inner writer, so they must not be called once this writer is gone.
            wrapped.prepare = [this, field, tag, index] {
                const std::size_t sent =
                    scatterField(field, m_deformedField, m_deformDataFileName, tag, m_outputVoxelGrid);
                // Tags count moved fields only, while index counts all of them: with "Materials"
                // first and a double field second, tag 10 maps to index 1.
                m_exchangeTags[tag] = {index, int(sent)};
            };
            // Moved values are looked up by the source index on the data grid, whereas "Materials"
            // below uses the output index, because its image lies on the output grid.
            wrapped.valueAt = [this, S](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t,
                                         std::uint64_t, std::uint64_t, void* values) {
                averagedValue(S, x, y, z, static_cast<double*>(values));
            };
        } else {
            wrapped.prepare = [this] { loadGeometryImage(); };
            wrapped.valueAt = [this](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t x, std::uint64_t y,
                                      std::uint64_t z, void* values) {
                static_cast<unsigned char*>(values)[0] = m_geometryImage.at(x, y, z);
            };
            wrapped.finish = [this] { releaseGeometryImage(); };
        }
        m_innerWriter.appendField(std::move(wrapped));
        ++index;
    }
    m_innerWriter.announceExport();
    m_sendBuffer.reset();
    m_recvBuffer.reset();
}

DeformedDataWriterBoxel::DeformedDataWriterBoxel(DataWriter& innerWriter, FFTImage& deformedField,
                                                 const ColorImage<unsigned char>& structureImage,
                                                 const std::string& deformDataFileName)
    : DataWriter(innerWriter.fileName(), innerWriter.dataSize()[0], innerWriter.dataSize()[1],
                 innerWriter.dataSize()[2])
    , m_innerWriter(innerWriter)
    , m_deformedField(deformedField)
    , m_structureImage(structureImage)
    , m_deformDataFileName(deformDataFileName)
{
}

// Values are read from the scratch field at the source index without averaging, so the inner
// writer's data grid has to match the solver grid.
void DeformedDataWriterBoxel::write()
{
    for (int a = 0; a < 3; ++a) {
        const double scale = boost::rational_cast<double>(m_innerWriter.ratio()[a]);
        const double resolution[3] = {m_structureImage.getResolutionX(), m_structureImage.getResolutionY(),
                                      m_structureImage.getResolutionZ()};
        const double originOf[3] = {m_structureImage.getOriginX(), m_structureImage.getOriginY(),
                                    m_structureImage.getOriginZ()};
        // Origin and spacing come from the structure image; values set on this writer itself are
        // not used.
        m_innerWriter.origin[a] = originOf[a] * scale;
        m_innerWriter.spacing[a] = resolution[a] * scale;
    }
    if (m_innerWriter.outputSize() != m_innerWriter.dataSize())
        setGrid(m_innerWriter.outputSize()[0], m_innerWriter.outputSize()[1], m_innerWriter.outputSize()[2]);
    // All fields are checked before the first one is handed over, so an unsupported field stops
    // the run before the inner writer starts.
    for (const FieldRecord& field : fields()) {
        if (field.typeCode == 3)
            checkScratch(field, m_deformedField);
        else if (!(field.typeCode == 0 && field.name == "Materials"))
            cannotDeform(field);
    }
    int nextTag = 10;
    for (const FieldRecord& field : fields()) {
        FieldRecord wrapped = field;
        if (!field.valueAt) {
            // Nothing to move: the field stays without values.
        } else if (field.typeCode == 3) {
            const std::vector<std::uint32_t> S = sortedUnique(field.components);
            const int tag = nextTag++;
            wrapped.prepare = [this, field, tag] {
                scatterField(field, m_deformedField, m_deformDataFileName, tag, m_outputVoxelGrid);
            };
            wrapped.valueAt = [this, S](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t,
                                         std::uint64_t, std::uint64_t, void* values) {
                for (std::uint32_t c : S)
                    static_cast<double*>(values)[c] = m_deformedField.at(c, x, y, z);
            };
        } else {
            // Only the value function is replaced: the image is already in memory, and the prepare
            // and finish registered with the field are passed on as they are. The image is indexed
            // by output voxel, so it has to cover the output grid.
            wrapped.valueAt = [this](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t x, std::uint64_t y,
                                      std::uint64_t z, void* values) {
                static_cast<unsigned char*>(values)[0] = m_structureImage.at(x, y, z);
            };
        }
        m_innerWriter.appendField(std::move(wrapped));
    }
    m_innerWriter.announceExport();
}

}  // namespace tessaro::fft
