#include "tools/fftsolver/output/DeformedDataWriter.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/input/FatalInputError.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <typeinfo>

namespace tessaro::fft {

namespace {

std::vector<std::uint32_t> sortedUnique(const std::vector<std::uint32_t>& components)
{
    const std::set<std::uint32_t> s(components.begin(), components.end());
    return {s.begin(), s.end()};
}

[[noreturn]] void cannotDeform(const FieldRecord& field)
{
    fatalInputError(std::string("Cannot deform and save field of type ") + typeid(unsigned char).name() +
                    " and fieldname " + field.name);
}

std::array<std::uint64_t, 3> solverGrid(const FFTImage& f)
{
    return {f.getGlobalExtentX(), f.getExtentY(), f.getRealExtentZ()};
}

void checkScratch(const FieldRecord& field, const FFTImage& f)
{
    std::uint32_t largest = 0;
    for (std::uint32_t c : field.components)
        largest = std::max(largest, c);
    if (largest >= f.getComponents())
        fatalInputError("The field " + field.name + " has more components than the deformed field " + f.label() +
                        " holds");
}

}  // namespace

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
    m_stream.write(reinterpret_cast<const char*>(&r.source), 8);
    m_stream.write(reinterpret_cast<const char*>(&r.target), 8);
    m_stream.write(reinterpret_cast<const char*>(&r.weight), 8);
}

DeformDataFile::Entry DeformDataFile::decodeRecord(const Record& r) const
{
    Entry e;
    coordinates(r.source, e.source);
    coordinates(r.target, e.target);
    e.weight = r.weight;
    return e;
}

std::vector<DeformDataFile::Entry> DeformDataFile::readRecordsOfVoxel(const std::array<std::uint64_t, 3>& source)
{
    const std::uint64_t wanted = linear(source);
    std::vector<Entry> result;
    if (m_pending.source == wanted)
        result.push_back(decodeRecord(m_pending));
    while (m_stream.is_open() && m_stream.good()) {
        if (m_pending.source != kNone && m_pending.source > wanted)
            break;
        char bytes[24];
        m_stream.read(bytes, 24);
        if (m_stream.gcount() < 24)
            break;
        std::memcpy(&m_pending.source, bytes, 8);
        std::memcpy(&m_pending.target, bytes + 8, 8);
        std::memcpy(&m_pending.weight, bytes + 16, 8);
        if (m_pending.source == wanted)
            result.push_back(decodeRecord(m_pending));
    }
    return result;
}

void scatterField(const FieldRecord& field, FFTImage& deformedField, const std::string& deformDataFileName)
{
    if (field.beforeWrite)
        field.beforeWrite();
    const std::vector<std::uint32_t> S = sortedUnique(field.components);
    std::vector<double> buffer(std::size_t(S.empty() ? 1 : S.back() + 1), 0.0);
    const auto n = solverGrid(deformedField);
    DeformDataFile file(deformDataFileName, false, n);
    deformedField.fill(0.0);
    for (std::uint64_t z = 0; z < n[2]; ++z)
        for (std::uint64_t y = 0; y < n[1]; ++y)
            for (std::uint64_t x = deformedField.getSlabStartX(); x < deformedField.getSlabEndX(); ++x) {
                const std::vector<DeformDataFile::Entry> entries = file.readRecordsOfVoxel({x, y, z});
                field.accessor(x, y, z, x, y, z, buffer.data());
                for (const auto& e : entries)
                    for (std::uint32_t c : S)
                        deformedField.at(c, e.target[0], e.target[1], e.target[2]) += buffer[c] * e.weight;
            }
}

DeformedDataWriter::DeformedDataWriter(DataWriter& target, FFTImage& deformedField,
                                       const std::string& geometryFileName, const std::string& deformDataFileName)
    : DataWriter(target.fileName(), target.dataSize()[0], target.dataSize()[1], target.dataSize()[2])
    , m_target(target)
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
    if (total.numerator() != 0)
        for (std::uint32_t c : components)
            values[c] /= boost::rational_cast<double>(total);
}

void DeformedDataWriter::write()
{
    if (m_target.outputSize() != m_target.dataSize())
        setGrid(m_target.outputSize()[0], m_target.outputSize()[1], m_target.outputSize()[2]);
    for (int a = 0; a < 3; ++a) {
        const double scale = boost::rational_cast<double>(m_target.ratio()[a]);
        m_target.origin[a] = origin[a] * scale;
        m_target.spacing[a] = spacing[a] * scale;
    }
    // Every field is checked before anything is moved or written.
    for (const FieldRecord& field : fields()) {
        if (field.valueType == 3)
            checkScratch(field, m_deformedField);
        else if (!(field.valueType == 0 && field.name == "Materials"))
            cannotDeform(field);
    }
    for (const FieldRecord& field : fields()) {
        FieldRecord wrapped = field;
        if (!field.accessor) {
            // Nothing to move: the field stays without values.
        } else if (field.valueType == 3) {
            const std::vector<std::uint32_t> S = sortedUnique(field.components);
            wrapped.beforeWrite = [this, field] { scatterField(field, m_deformedField, m_deformDataFileName); };
            wrapped.accessor = [this, S](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t,
                                         std::uint64_t, std::uint64_t, void* values) {
                averagedValue(S, x, y, z, static_cast<double*>(values));
            };
        } else {
            wrapped.beforeWrite = [this] {
                const Extent out = m_target.outputExtent(
                    {0, m_target.dataSize()[0], 0, m_target.dataSize()[1], 0, m_target.dataSize()[2]});
                m_geometryImage.setSizeAndSlab(m_target.outputSize()[0], out[0], out[1], out[3], out[5]);
                const std::string& name = m_geometryFileName;
                const std::string suffix = name.size() >= 3 ? name.substr(name.size() - 3) : name;
                if (suffix == "tst")
                    m_geometryImage.readTstVoxels(name);
                else if (suffix == "vti")
                    m_geometryImage.readVtiVoxels(name);
                else
                    fatalInputError("Cannot read the geometry from file " + name);
            };
            wrapped.accessor = [this](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t x, std::uint64_t y,
                                      std::uint64_t z, void* values) {
                static_cast<unsigned char*>(values)[0] = m_geometryImage.at(x, y, z);
            };
            wrapped.afterWrite = [this] { m_geometryImage.release(); };
        }
        m_target.appendField(std::move(wrapped));
    }
    m_target.announceExport();
}

DeformedDataWriterBoxel::DeformedDataWriterBoxel(DataWriter& target, FFTImage& deformedField,
                                                 const ColorImage<unsigned char>& structure,
                                                 const std::string& deformDataFileName)
    : DataWriter(target.fileName(), target.dataSize()[0], target.dataSize()[1], target.dataSize()[2])
    , m_target(target)
    , m_deformedField(deformedField)
    , m_structure(structure)
    , m_deformDataFileName(deformDataFileName)
{
}

void DeformedDataWriterBoxel::write()
{
    for (int a = 0; a < 3; ++a) {
        const double scale = boost::rational_cast<double>(m_target.ratio()[a]);
        const double resolution[3] = {m_structure.getResolutionX(), m_structure.getResolutionY(),
                                      m_structure.getResolutionZ()};
        const double originOf[3] = {m_structure.getOriginX(), m_structure.getOriginY(), m_structure.getOriginZ()};
        m_target.origin[a] = originOf[a] * scale;
        m_target.spacing[a] = resolution[a] * scale;
    }
    if (m_target.outputSize() != m_target.dataSize())
        setGrid(m_target.outputSize()[0], m_target.outputSize()[1], m_target.outputSize()[2]);
    for (const FieldRecord& field : fields()) {
        if (field.valueType == 3)
            checkScratch(field, m_deformedField);
        else if (!(field.valueType == 0 && field.name == "Materials"))
            cannotDeform(field);
    }
    for (const FieldRecord& field : fields()) {
        FieldRecord wrapped = field;
        if (!field.accessor) {
            // Nothing to move: the field stays without values.
        } else if (field.valueType == 3) {
            const std::vector<std::uint32_t> S = sortedUnique(field.components);
            wrapped.beforeWrite = [this, field] { scatterField(field, m_deformedField, m_deformDataFileName); };
            wrapped.accessor = [this, S](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t,
                                         std::uint64_t, std::uint64_t, void* values) {
                for (std::uint32_t c : S)
                    static_cast<double*>(values)[c] = m_deformedField.at(c, x, y, z);
            };
        } else {
            wrapped.accessor = [this](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t x, std::uint64_t y,
                                      std::uint64_t z, void* values) {
                static_cast<unsigned char*>(values)[0] = m_structure.at(x, y, z);
            };
        }
        m_target.appendField(std::move(wrapped));
    }
    m_target.announceExport();
}

}  // namespace tessaro::fft
