#include "tools/fftsolver/fields/LoadCaseSums.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/HomogenizationWindow.h"
#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <fstream>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tessaro::fft {

namespace {

using homogenization::Window;

constexpr std::size_t kRecordDoubles = 24;

// A POSIX descriptor closed with its scope; the sweep's threads read and
// write it at their own offsets.
class Descriptor
{
public:
    Descriptor(const std::string& name, int flags) : m_name(name), m_fd(::open(name.c_str(), flags, 0644)) {}
    ~Descriptor()
    {
        unmap();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept
        : m_name(std::move(other.m_name))
        , m_fd(std::exchange(other.m_fd, -1))
        , m_mapped(std::exchange(other.m_mapped, nullptr))
        , m_mappedBytes(std::exchange(other.m_mappedBytes, 0))
    {
    }

    bool isOpen() const { return m_fd >= 0; }
    const std::string& name() const { return m_name; }
    // Whole blocks only: a short transfer fails the kernel naming the file.
    void readAt(double* data, std::uint64_t count, std::uint64_t offset) const
    {
        transferInParts(m_fd, m_name, reinterpret_cast<char*>(data), count * sizeof(double), offset * sizeof(double),
                        false);
    }
    void writeAt(const double* data, std::uint64_t count, std::uint64_t offset) const
    {
        transferInParts(m_fd, m_name, reinterpret_cast<char*>(const_cast<double*>(data)), count * sizeof(double),
                        offset * sizeof(double), true);
    }
    // The file's blocks taken at once before the threads write it: blocks
    // allocated write by write under the file's lock cost several times the
    // copy. A system that cannot reserve them still takes the writes.
    //
    // With `mapped` the reserved file is mapped for writing. Plain calls
    // are the cheaper road while the system takes the writes as they come
    // (through the mapping every page's first write faults into the file
    // system: 0.30 s against 0.08 s for six cases at 128^3). Once a run's
    // unwritten pages pass the share of memory at which the system starts
    // holding writers back, a writer held back inside its call keeps the
    // file's lock and every other thread queues behind it, where through
    // the mapping each is held back on its own (at 256^3 the case ends took
    // 3.8-5.2 s by calls against 1.3-1.6 s mapped).
    void reserve(std::uint64_t count, bool mapped)
    {
        if (count > 0 && ::fallocate(m_fd, 0, 0, off_t(count * sizeof(double))) == 0 && mapped)
            map(count, PROT_READ | PROT_WRITE);
    }
    // Where values at offset go: in the mapping, or the buffer, which
    // store() then writes.
    double* destination(double* buffer, std::uint64_t offset) const { return m_mapped ? m_mapped + offset : buffer; }
    void store(const double* buffer, std::uint64_t count, std::uint64_t offset) const
    {
        if (!m_mapped)
            writeAt(buffer, count, offset);
    }
    bool isMapped() const { return m_mapped != nullptr; }
    // The mapping's pages within count values at offset dropped from the
    // process once used: they stay in the file's cache (written ones too),
    // but a sweep that kept them would hold every stored dual in its
    // working set.
    void release(std::uint64_t count, std::uint64_t offset) const
    {
        if (!m_mapped)
            return;
        const auto page = std::uint64_t(::sysconf(_SC_PAGESIZE));
        const std::uint64_t begin = (offset * sizeof(double) + page - 1) / page * page;
        const std::uint64_t end = (offset + count) * sizeof(double) / page * page;
        if (end > begin)
            (void)::madvise(reinterpret_cast<char*>(m_mapped) + begin, end - begin, MADV_DONTNEED);
    }
    // Closes and reports a failed close (a write the system could not keep).
    void close()
    {
        unmap();
        const int fd = std::exchange(m_fd, -1);
        if (fd >= 0 && ::close(fd) != 0)
            fatalInputError("Failed to write the file " + m_name);
    }

private:
    void map(std::uint64_t count, int protection)
    {
        void* at = ::mmap(nullptr, count * sizeof(double), protection, MAP_SHARED, m_fd, 0);
        if (at == MAP_FAILED)
            return;
        m_mapped = static_cast<double*>(at);
        m_mappedBytes = count * sizeof(double);
    }
    void unmap()
    {
        if (m_mapped)
            ::munmap(m_mapped, m_mappedBytes);
        m_mapped = nullptr;
        m_mappedBytes = 0;
    }

    std::string m_name;
    int m_fd = -1;
    double* m_mapped = nullptr;
    std::uint64_t m_mappedBytes = 0;
};

// Stored duals of a step beyond this many bytes in all go through the
// mapping: a twentieth of the memory, half the share of it (a tenth by
// default) at which the system starts holding writers back.
std::uint64_t g_plainWriteLimit = 0;

std::uint64_t plainWriteLimit()
{
    if (g_plainWriteLimit == 0) {
        const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
        return pages > 0 && page > 0 ? std::uint64_t(pages) * std::uint64_t(page) / 20 : 0;
    }
    return g_plainWriteLimit;
}

// What one window slice adds: the component sums of the solution and its
// dual, the case's own energy and its pairs with the earlier cases' duals.
struct SlicePartial
{
    std::array<double, 6> primary{};
    std::array<double, 6> dual{};
    std::array<double, 6> energy{};
    std::array<double, 6> regularized{};
};

}  // namespace

bool plainIsotropicStiffness(const SchemeContext& context, std::vector<IsotropicRowEntries>& table)
{
    // Every colour with a law, not only the present ones: a composite
    // voxel's colour answers through its own law.
    table.assign(256, IsotropicRowEntries{});
    for (std::size_t c = 0; c < 256; ++c) {
        const SmallStrainLaw* law = context.laws[c];
        if (law == nullptr)
            continue;
        if (law->law == nullptr || typeid(*law->law) != typeid(IsotropicLinearElasticMaterial))
            return false;
        const VoigtMatrix stiffness = law->law->getCVoigt();
        const auto& m = stiffness.entries();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                table[c].normal[3 * i + j] = m(i, j);
            table[c].shear[i] = m(3 + i, 3 + i);
        }
    }
    return true;
}

void isotropicStress(const IsotropicRowEntries& c, const double* strain, double* stress)
{
    for (int i = 0; i < 3; ++i) {
        double s = 0.0;
        s += c.normal[3 * i] * strain[0];
        s += c.normal[3 * i + 1] * strain[1];
        s += c.normal[3 * i + 2] * strain[2];
        stress[i] = s;
    }
    for (int i = 0; i < 3; ++i)
        stress[3 + i] = c.shear[i] * strain[3 + i];
}

void transferInParts(int fd, const std::string& name, char* data, std::uint64_t bytes, std::uint64_t offset,
                     bool write, std::uint64_t part)
{
    while (bytes > 0) {
        const std::uint64_t piece = std::min(bytes, part);
        const ssize_t done = write ? ::pwrite(fd, data, piece, off_t(offset)) : ::pread(fd, data, piece, off_t(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            failKernel((write ? "Failed to write the file " : "Failed to read the file ") + name);
        data += done;
        bytes -= std::uint64_t(done);
        offset += std::uint64_t(done);
    }
}

bool LoadCaseSums::applies(const ElasticityHyperelasticityImage& field, const SchemeContext& context,
                           const KeyWordsTessaro& keywords, bool caseFieldOutput)
{
    const bool family = dynamic_cast<const PolarizationEigenstrainImage*>(&field) != nullptr;
    if (dynamic_cast<const StrainStressImage*>(&field) == nullptr && !family)
        return false;
    // The family converts its thermal case apart.
    if (family && keywords.getComputeThermalExpansion())
        return false;
    if (caseFieldOutput)
        return false;
    // A law with an offset under a base subtracts the step's stored dual,
    // which the step keeps beside its solution.
    return homogenization::lawLinearityOf(context).linG;
}

LoadCaseSums::LoadCaseSums(const KeyWordsTessaro& keywords, CaseFiles files, StoredFiles stored, bool baseActing)
    : m_keywords(keywords)
    , m_files(std::move(files))
    , m_stored(std::move(stored))
    , m_baseActing(baseActing)
{
}

void LoadCaseSums::clear()
{
    m_records = {};
}

bool LoadCaseSums::pairs() const
{
    const std::string principle = m_keywords.getEquivalencePrinciple();
    return principle == "Energy" || principle == "EnergyAndStrain";
}

int LoadCaseSums::storedDuals() const
{
    int count = 0;
    for (int j = 0; j < 6; ++j)
        count += m_keywords.computeLoadCase(j) && laterCaseAfter(j) ? 1 : 0;
    return count;
}

void LoadCaseSums::setPlainWriteLimit(std::uint64_t bytes)
{
    g_plainWriteLimit = bytes;
}

bool LoadCaseSums::laterCaseAfter(int loadCase) const
{
    for (int j = loadCase + 1; j < 6; ++j)
        if (m_keywords.computeLoadCase(j))
            return true;
    return false;
}

namespace {

// The family's values converted at the case's temperature change while the
// sweep runs; the field's own comes back after it.
class ConversionScope
{
public:
    ConversionScope(PolarizationEigenstrainImage* family, const KeyWordsTessaro& keywords, int loadCase, bool base)
        : m_family(family)
        , m_kept(family ? family->setCaseConversionTemperature(keywords, loadCase, base) : 0.0)
    {
    }
    ~ConversionScope()
    {
        if (m_family)
            m_family->restoreConversionTemperature(m_kept);
    }
    ConversionScope(const ConversionScope&) = delete;
    ConversionScope& operator=(const ConversionScope&) = delete;

private:
    PolarizationEigenstrainImage* m_family;
    double m_kept;
};

// The field's temperature pair turned into (0, end - start) while the
// sweep runs, the pair back after it.
class IncrementScope
{
public:
    explicit IncrementScope(ElasticityHyperelasticityImage* field) : m_field(field)
    {
        if (m_field) {
            m_field->getStepTimes(m_start, m_end);
            m_field->updateElasticity(0.0, m_end - m_start);
        }
    }
    ~IncrementScope()
    {
        if (m_field)
            m_field->updateElasticity(m_start, m_end);
    }
    IncrementScope(const IncrementScope&) = delete;
    IncrementScope& operator=(const IncrementScope&) = delete;

private:
    ElasticityHyperelasticityImage* m_field;
    double m_start = 0.0, m_end = 0.0;
};

}  // namespace

void LoadCaseSums::addCase(ElasticityImage& field, const SchemeContext& context, int k)
{
    auto* family = dynamic_cast<PolarizationEigenstrainImage*>(&field);
    auto* strainStress = dynamic_cast<StrainStressImage*>(&field);
    if (family == nullptr && strainStress == nullptr)
        fatalInputError("The load-case sums need a strain, stress, polarization or eigenstrain field");
    const Window w = homogenization::windowOf(field, m_keywords);
    const std::uint64_t points = field.pointCount();
    const std::vector<double>& weights = field.primaryRule()->weights;
    // One window row of a stored dual: columns, points, six values. The
    // sweep reads the stored duals row by row and writes its own a window
    // slice at a time, so that its buffers stay a slice per thread.
    const std::uint64_t rowDoubles = (w.z1 - w.z0) * points * 6;
    const std::uint64_t rows = w.y1 - w.y0;
    // The thermal case pairs with nothing.
    const bool pairing = pairs() && k < 6;
    std::vector<int> earlier;
    std::vector<Descriptor> stored;
    if (pairing)
        for (int j = 0; j < k; ++j)
            if (m_keywords.computeLoadCase(j)) {
                earlier.push_back(j);
                stored.emplace_back(dualFile(j), O_RDONLY);
                if (!stored.back().isOpen())
                    fatalInputError("Could not open the image file " + dualFile(j));
            }
    std::optional<Descriptor> own;
    if (pairing && laterCaseAfter(k)) {
        // Read and write: a shared mapping for writing needs both.
        own.emplace(dualFile(k), O_RDWR | O_CREAT | O_TRUNC);
        if (!own->isOpen())
            fatalInputError("Could not open the image file " + dualFile(k));
    }
    // The step's solution under a load, in the layout of the field's raw
    // file: a window row is the run of values from column z0 to z1.
    const FilesystemImage::Layout layout = homogenization::layoutOf(field);
    const std::uint64_t baseRowDoubles = (w.z1 - w.z0) * layout.pointCount * layout.componentsPerPoint;
    std::optional<Descriptor> base, stepDual;
    if (m_baseActing || !m_keywords.isMacroscopicLoadZero()) {
        base.emplace(m_files(-1), O_RDONLY);
        if (!base->isOpen())
            fatalInputError("Could not open the image file " + m_files(-1));
        // The family converts the difference (at no temperature change), as
        // does the thermal case (at its increment alone).
        if (!family && !homogenization::lawLinearityOf(context).linK && k < 6) {
            const std::string name = m_stored ? m_stored(-1, 1) : m_files(-1) + ".stress";
            stepDual.emplace(name, O_RDONLY);
            if (!stepDual->isOpen())
                fatalInputError("Could not open the image file " + name);
        }
    }
    // The family has no regulariser's term.
    const std::bitset<256> regularized = family ? std::bitset<256>() : regularizedColours(context);
    const double alpha = regularized.any() ? m_keywords.getTikhonovRegularizationAlpha() : 0.0;
    const IsotropicLinearElasticMaterial* reference = family ? &family->handOverReference(context) : nullptr;
    const ConversionScope conversion(family, m_keywords, k, base.has_value());
    // The thermal case under a base: the dual of its difference to the step
    // at the temperature increment alone, which for affine laws is the
    // case's dual less the step's.
    const IncrementScope increment(k == 6 && base ? strainStress : nullptr);

    // The strain field's duals at no temperature change without the law's
    // call where every law is a plain isotropic solid.
    std::vector<IsotropicRowEntries> isotropic;
    bool fastDual = false;
    if (strainStress != nullptr && strainStress->isStrainBased()) {
        double start = 0.0, end = 0.0;
        strainStress->getStepTimes(start, end);
        fastDual = end == 0.0 && plainIsotropicStiffness(context, isotropic);
    }
    const FieldView view = field.pointView();

    // The stored duals are read with plain calls: their mapped pages' release
    // after use interrupts every thread of the process.
    if (own) {
        const std::uint64_t count = (w.x1 - w.x0) * rows * rowDoubles;
        own->reserve(count, storedDuals() * count * sizeof(double) > plainWriteLimit());
    }
    IndexPartials<SlicePartial> partials(w.x0, w.x1, SlicePartial{});
    runKernel(w.x0, w.x1, [&](const Block& b) {
        // A slice's dual rows lie together in the file: one write a slice,
        // as writes of a row each queue the threads on the file's lock.
        std::vector<double> slice(own && own->isMapped() ? 0 : own ? rows * rowDoubles : rowDoubles);
        std::vector<double> step(base ? baseRowDoubles : 0);
        std::vector<double> stepDuals(stepDual ? baseRowDoubles : 0);
        std::vector<std::vector<double>> other(earlier.size(), std::vector<double>(rowDoubles));
        for (std::uint64_t x = b.begin; x < b.end; ++x) {
            SlicePartial& s = partials[x];
            const std::uint64_t sliceOffset = (x - w.x0) * rows * rowDoubles;
            double* const sliceDual = own ? own->destination(slice.data(), sliceOffset) : slice.data();
            // The loops and the order of the stored-field sums: rows,
            // columns, points; the six products of a point first.
            for (std::uint64_t y = w.y0; y < w.y1; ++y) {
                const std::uint64_t offset = sliceOffset + (y - w.y0) * rowDoubles;
                for (std::size_t e = 0; e < earlier.size(); ++e)
                    stored[e].readAt(other[e].data(), rowDoubles, offset);
                const std::uint64_t baseOffset =
                    (((x - layout.firstSlice) * layout.rows + y) * layout.storedColumns + w.z0) * layout.pointCount *
                    layout.componentsPerPoint;
                if (base)
                    base->readAt(step.data(), baseRowDoubles, baseOffset);
                if (stepDual)
                    stepDual->readAt(stepDuals.data(), baseRowDoubles, baseOffset);
                double* const dual = sliceDual + (own ? (y - w.y0) * rowDoubles : 0);
                std::uint64_t n = 0;
                for (std::uint64_t z = w.z0; z < w.z1; ++z) {
                    const unsigned char colour = context.colours.at(x, y, z);
                    const bool regular = regularized.any() && regularized.test(colour);
                    for (std::uint64_t q = 0; q < points; ++q, n += 6) {
                        double raw[6], value[6];
                        const double* at = view.point(x, y, z, q);
                        for (std::uint64_t m = 0; m < 6; ++m)
                            raw[m] = value[m] = at[m];
                        const std::uint64_t stepAt = ((z - w.z0) * layout.pointCount + q) * layout.componentsPerPoint;
                        if (base)
                            for (std::uint64_t m = 0; m < 6; ++m)
                                value[m] -= step[stepAt + m];
                        double* d = dual + n;
                        if (family) {
                            // The solution quantity takes the value's place.
                            double quantity[6];
                            family->pointCaseValues(*reference, context, q, x, y, z, value, quantity, d);
                            std::copy(quantity, quantity + 6, value);
                        } else {
                            // With an offset the case's own dual less the step's.
                            if (fastDual)
                                isotropicStress(isotropic[colour], stepDual ? raw : value, d);
                            else
                                strainStress->materialResponseWithIncrementAtVoxel(context, q, x, y, z, stepDual ? raw : value, d);
                            if (stepDual)
                                for (std::uint64_t m = 0; m < 6; ++m)
                                    d[m] -= stepDuals[stepAt + m];
                        }
                        const double wq = weights[q];
                        for (std::size_t m = 0; m < 6; ++m) {
                            s.primary[m] += wq * value[m];
                            s.dual[m] += wq * d[m];
                        }
                        // The regulariser's answer joins the dual the energies
                        // pair with, not the dual mean.
                        if (regular) {
                            double r[6];
                            strainStress->referenceMaterialResponseAtVoxel(context.reference, value, r);
                            for (std::size_t m = 0; m < 6; ++m) {
                                s.regularized[m] += alpha * wq * r[m];
                                d[m] += alpha * r[m];
                            }
                        }
                        for (std::size_t e = 0; e < earlier.size(); ++e) {
                            const double* o = other[e].data() + n;
                            double p = 0.0;
                            for (std::size_t m = 0; m < 6; ++m)
                                p += o[m] * value[m];
                            s.energy[std::size_t(earlier[e])] += wq * p;
                        }
                        if (k < 6) {
                            double p = 0.0;
                            for (std::size_t m = 0; m < 6; ++m)
                                p += d[m] * value[m];
                            s.energy[std::size_t(k)] += wq * p;
                        }
                    }
                }
            }
            if (own) {
                own->store(slice.data(), rows * rowDoubles, sliceOffset);
                own->release(rows * rowDoubles, sliceOffset);
            }
        }
    });
    if (own)
        own->close();

    // Slice partials added in slice order, each sum on its own, as the
    // stored-field forms add theirs.
    Record r;
    for (std::uint64_t x = w.x0; x < w.x1; ++x) {
        const SlicePartial& s = partials[x];
        for (std::size_t m = 0; m < 6; ++m) {
            r.primary[m] += s.primary[m];
            r.dual[m] += s.dual[m];
            r.regularized[m] += s.regularized[m];
        }
        for (int j : earlier)
            r.energy[std::size_t(j)] += s.energy[std::size_t(j)];
        if (k < 6)
            r.energy[std::size_t(k)] += s.energy[std::size_t(k)];
    }

    // The record last: a case with a record has its dual stored. The other
    // processes' slabs hold the rest of every sum.
    double values[kRecordDoubles];
    std::copy(r.primary.begin(), r.primary.end(), values);
    std::copy(r.dual.begin(), r.dual.end(), values + 6);
    std::copy(r.energy.begin(), r.energy.end(), values + 12);
    std::copy(r.regularized.begin(), r.regularized.end(), values + 18);
    mpiAllReduce(nullptr, values, int(kRecordDoubles), 0, 0, 0);
    std::copy(values, values + 6, r.primary.begin());
    std::copy(values + 6, values + 12, r.dual.begin());
    std::copy(values + 12, values + 18, r.energy.begin());
    std::copy(values + 18, values + 24, r.regularized.begin());
    std::ofstream out(recordFile(k), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(values), sizeof values);
    out.close();
    if (!out)
        fatalInputError("Failed to write the file " + recordFile(k));
    m_records[std::size_t(k)] = r;
}

bool LoadCaseSums::readRecord(int k)
{
    std::ifstream in(recordFile(k), std::ios::binary);
    double values[kRecordDoubles + 1];
    in.read(reinterpret_cast<char*>(values), sizeof values);
    if (in.gcount() != std::streamsize(kRecordDoubles * sizeof(double)))
        return false;
    Record r;
    std::copy(values, values + 6, r.primary.begin());
    std::copy(values + 6, values + 12, r.dual.begin());
    std::copy(values + 12, values + 18, r.energy.begin());
    std::copy(values + 18, values + 24, r.regularized.begin());
    m_records[std::size_t(k)] = r;
    return true;
}

}  // namespace tessaro::fft
