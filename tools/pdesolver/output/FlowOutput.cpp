/*
 * Turns the numerical velocity and pressure fields of a finished flow solve into physical values
 * and writes them as VAP field files and a results file. The constructor settles grid counts, flow
 * axis and boundary names. writeFlowField then takes the means, derives the velocity factor m_sv
 * and the pressure factor m_sp, optionally averages over layers, and writes the regions through
 * solverFI. writeResults reads the means, factors, pressure difference and file status left
 * behind, so it has to run after writeFlowField. Velocities stay numerical in memory and are
 * scaled on output, whereas the layered step rewrites the pressure in place.
 */
#include "tools/pdesolver/output/FlowOutput.h"

#include "core/settings/vocabulary/KeyVocabulary.h"
#include "tools/pdesolver/IntVector.h"
#include "tools/pdesolver/StoppingCriteria.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/solvers/FieldInfo.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace tessaro::pdesolver {

namespace {

// Indexed by the flow axis, 0 to 2.
const char* const directionNames[3] = {"LeftToRightX", "FrontToBackY", "BottomToTopZ"};

// Logs before throwing, so the text is recorded even if a caller swallows the exception. The "%s"
// keeps a percent sign in a file name from being read as a format.
[[noreturn]] void fatal(const std::string& text)
{
    logError("%s", text.c_str());
    throw std::runtime_error(text);
}

// Joins the half-open range [first, end), cut to the size of the vector: {1, 0.5, 2.25} with 1 and
// 3 gives "0.5,2.25". QString::number uses a decimal point in every locale, so the comma can only
// be a separator. An empty range gives an empty text.
QString joinG6(const std::vector<double>& values, std::size_t first, std::size_t end)
{
    QString text;
    for (std::size_t i = first; i < end && i < values.size(); ++i) {
        if (i > first)
            text += QLatin1Char(',');
        text += QString::number(values[i], 'g', 6);
    }
    return text;
}

} // namespace

FlowOutput::GridFacts FlowOutput::gridFactsOf(const s_field& s)
{
    GridFacts facts;
    facts.extents = {s.nx(), s.ny(), s.nz()};
    facts.allPore = s.allPore();
    // Scanned, not counted at read: permeable voxels become pore after the read.
    facts.noPore = true;
    // Voxel value 0 is pore. The scan ends at the first one found, so it runs through the whole
    // grid only if nothing is pore.
    for (std::uint64_t i = 0, size = s.size(); i < size && facts.noPore; ++i)
        facts.noPore = s.at(i) != 0;
    return facts;
}

// Reads the facts from the structure, which must not be null. The other constructor takes them
// ready-made and does not touch the structure.
FlowOutput::FlowOutput(const Inputs& inputs)
    : FlowOutput(inputs, gridFactsOf(*inputs.structure))
{
}

FlowOutput::FlowOutput(const Inputs& inputs, const GridFacts& facts)
    : m_in(inputs)
{
    m_n = facts.extents;
    m_empty = facts.allPore;
    m_noPore = facts.noPore;
    m_count = m_n[0] * m_n[1] * m_n[2];
    m_averagingCount = 1;
    // A no-slip axis counts one layer less: 10 x 10 x 20 voxels with no-slip on x give 9 * 10 * 20
    // = 1800. Only the divisor of the means shrinks, as fieldSum still adds up all m_count voxels.
    for (std::size_t a = 0; a < 3; ++a)
        m_averagingCount *= m_n[a] - (m_in.noSlip[a] ? 1 : 0);
    // The last axis with a force above the threshold wins. If none has one, m_direction keeps the
    // value it had.
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(m_in.force[static_cast<std::size_t>(a)]) > 1e-13)
            m_direction = a;
    }
    const std::size_t d = static_cast<std::size_t>(m_direction);
    m_flowLength = static_cast<std::uint32_t>(m_n[d]);
    m_forceDriven = !m_in.forceFile.empty();
    // Starts as the input value and is replaced by the physical one in writeFlowField.
    m_pressureDifference = m_in.pressureDifference;
    for (std::size_t a = 0; a < 3; ++a) {
        if (a == d) {
            if (m_in.vinPout[a])
                m_boundary[a] = "VinPout";
            // Tested after VinPout, so a mirrored flow axis is reported as Symmetric even when
            // both hold.
            if (m_in.mirrorAxis != 0)
                m_boundary[a] = "Symmetric";
        } else {
            if (m_in.symmetric[a])
                m_boundary[a] = "Symmetric";
            // Likewise no-slip overrides symmetric on the axes across the flow.
            if (m_in.noSlip[a])
                m_boundary[a] = "NoSlip";
        }
    }
}

// Replaces the extension, or appends one if there is none. A dot ahead of the last slash belongs
// to a folder: "run.1/flow" becomes "run.1/flow.vap", while "flow.dat" becomes "flow.vap".
std::string FlowOutput::vapName(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return fileName + ".vap";
    return fileName.substr(0, dot) + ".vap";
}

// Unscaled sum over all voxels, where component must be 0, 1 or 2 for u, v or w.
double FlowOutput::fieldSum(int component) const
{
    const Vector* fields[3] = {m_in.u, m_in.v, m_in.w};
    return fields[component]->sum(0, m_count);
}

double FlowOutput::squaredSum() const
{
    double squares = 0.0;
    const double* u = m_in.u->data();
    const double* v = m_in.v->data();
    const double* w = m_in.w->data();
    for (std::uint64_t i = 0; i < m_count; ++i)
        squares += u[i] * u[i] + v[i] * v[i] + w[i] * w[i];
    return squares;
}

// Divides by all voxels, unlike the means, which use m_averagingCount. The result is still
// numerical, and writeResults multiplies it by m_sv squared.
void FlowOutput::meanSquaredVelocity(double& out) const
{
    out = m_count > 0 ? squaredSum() / static_cast<double>(m_count) : 0.0;
}

double FlowOutput::pressureMinimum() const
{
    // Solid voxels take part in the minimum. Without voxels min_element would return the end
    // pointer, which must not be read, hence the 0.
    const double* p = m_in.p->data();
    return m_count > 0 ? *std::min_element(p, p + m_count) : 0.0;
}

// Hands the pressure over by reference, so a visitor can rewrite the field in place;
// computeLayeredValues depends on that. Velocities are passed as copies.
void FlowOutput::visitVoxels(const VoxelVisitor& visit)
{
    double* p = m_in.p->data();
    const double* u = m_in.u->data();
    const double* w = m_in.w->data();
    for (std::uint64_t z = 0; z < m_n[2]; ++z)
        for (std::uint64_t y = 0; y < m_n[1]; ++y)
            for (std::uint64_t x = 0; x < m_n[0]; ++x) {
                const std::uint64_t i = index(x, y, z);
                visit(x, y, z, p[i], u[i], w[i]);
            }
}

// Nothing to combine here, since visitVoxels above passes over the whole grid and the layer sums
// are already complete.
void FlowOutput::combineLayers(std::vector<double>&, std::vector<double>&, std::vector<double>&,
                               std::vector<std::uint64_t>&) const
{
}

// Copies one z plane of pressure (field 0) or of u, v, w (1 to 3). It relies on z being the
// slowest index: with 4 x 3 voxels per plane, plane 2 is values 24 to 35.
void FlowOutput::zPlane(int field, std::uint64_t z, std::vector<double>& out) const
{
    const Vector* fields[4] = {m_in.p, m_in.u, m_in.v, m_in.w};
    const std::uint64_t plane = m_n[0] * m_n[1];
    const double* first = fields[field]->data() + plane * z;
    out.assign(first, first + plane);
}

void FlowOutput::computeNumericalMeans()
{
    for (int a = 0; a < 3; ++a)
        m_means[static_cast<std::size_t>(a)] =
            m_averagingCount > 0 ? fieldSum(a) / static_cast<double>(m_averagingCount) : 0.0;
}

// Call once per object: m_pressureDifference is read as input and overwritten with the physical
// value, so a second call could scale it again. An empty name still computes everything
// writeResults needs and just writes no field. A freeBytes of 0 switches the disk space test off.
void FlowOutput::writeFlowField(const std::string& fileName, bool singlePrecision, int velocityGrid,
                                bool zeroOnCorner, double targetMeanVelocity, bool meanVelocityExperiment,
                                bool layered, std::uint64_t freeBytes)
{
    m_meanVelocityExperiment = meanVelocityExperiment;
    m_targetMeanVelocity = targetMeanVelocity;
    m_sv = 1.0;
    m_sp = 1.0;
    const bool hasName = !fileName.empty();
    // The length test comes first because size() - 4 would wrap around for a shorter name. The
    // comparison is case-sensitive.
    if (fileName.size() < 4 || fileName.compare(fileName.size() - 4, 4, ".vap") != 0)
        logDebug("%s Flow output file is written in VAP format!\n", fileName.c_str());
    const std::string name = hasName ? vapName(fileName) : std::string();
    m_layered = layered;
    computeNumericalMeans();

    const std::size_t d = static_cast<std::size_t>(m_direction);
    const double n = static_cast<double>(m_flowLength);
    const double md = m_means[d];
    // Velocity scale of the pressure drop case: a drop of 8, force 0.01, density 2 and 100 layers
    // give sqrt(8 / 0.01 / 2 / 100) = 2.
    double c = std::sqrt(m_pressureDifference / m_in.force[d] / m_in.density / n);
    if (meanVelocityExperiment)
        c = targetMeanVelocity;
    if (m_noPore) {
        // Nothing can flow: zero fields and permeability, never a division by the zero mean.
        logDebug("structure has no pore space\n");
        m_sv = 0.0;
        m_sp = 0.0;
    } else {
        // Without a target velocity and without VinPout the mean is no divisor, so a zero mean is
        // allowed then. The negated test also rejects NaN and infinity.
        const bool dividesByMean = meanVelocityExperiment || anyVinPout();
        if (dividesByMean && !(md != 0.0 && std::isfinite(md)))
            fatal("no flow through the structure\n");
        // Scales so that the mean hits the target: target 0.1 and numerical mean 0.5 give m_sv =
        // 0.2 and m_sp = 2.
        if (meanVelocityExperiment) {
            m_sv = c / md;
            m_sp = 1.0 / md;
        } else {
            m_sv = c;
            m_sp = 1.0;
        }
        // Has to follow the block above, as it overrides both factors for either experiment. The
        // pressure scales with density times velocity squared: density 2 and m_sv 0.2 give 0.08.
        if (anyVinPout()) {
            m_sv = c / md;
            m_sp = m_in.density * m_sv * m_sv;
        }
    }
    // Must precede the layered step, which picks its reference layer by the sign of this value.
    if (m_empty || m_noPore)
        m_pressureDifference = 0.0;
    // With VinPout the input value stays for now; the layered step replaces it by the drop found
    // in the field.
    if (!anyVinPout())
        m_pressureDifference = m_sp * m_pressureDifference;
    if (layered)
        computeLayeredValues();
    if (meanVelocityExperiment) {
        logDebug("Rescaled Mean of U: %3.10e\n", m_sv * m_means[0]);
        logDebug("Rescaled Mean of V: %3.10e\n", m_sv * m_means[1]);
        logDebug("Rescaled Mean of W: %3.10e\n", m_sv * m_means[2]);
    }
    // Status 1 remains if no name was given, 2 means too little disk space, and writeVapRegions
    // sets 0 once its files are complete.
    m_fileStatus = 1;
    // Three velocity components and the pressure for each voxel, plus 1024 bytes for the header:
    // 1000000 voxels in single precision need 16001024 bytes.
    const std::uint64_t need = (singlePrecision ? 4u : 8u) * fieldVoxelCount() * 4u + 1024u;
    if (freeBytes > 0 && freeBytes < need) {
        m_fileStatus = 2;
        // The field file is skipped and the run goes on: the results file
        // says so (VolumeFieldNotSaved 2), which the desktop shows as a note.
        logDebug("Not enough disk space for storing .vap!\n");
        return;
    }
    if (hasName)
        writeVapRegions(name, singlePrecision, velocityGrid, zeroOnCorner);
}

// Converts the pressure field to physical values in place and averages pressure, u and w over the
// pore voxels of each layer across the flow. It must run before the field is written, and once
// only, since a second pass would convert converted values.
void FlowOutput::computeLayeredValues()
{
    const std::size_t d = static_cast<std::size_t>(m_direction);
    const std::uint64_t nd = m_flowLength;
    // For a periodic pressure this is the drop per layer. With 4 layers, a drop of 8 and force
    // 0.5, b is 2, and a voxel in layer 0 lying 1 above the minimum becomes (1 / 0.5 + 3) * 2 =
    // 10.
    const double b = anyVinPout() ? m_sp : m_pressureDifference / static_cast<double>(nd);
    m_layerP.assign(nd, 0.0);
    m_layerU.assign(nd, 0.0);
    m_layerW.assign(nd, 0.0);
    std::vector<std::uint64_t> counter(nd, 0);
    // Taken before the visit below, which overwrites the pressures it is computed from.
    const double pMin = pressureMinimum();
    const double fd = m_in.force[d];
    visitVoxels([&](std::uint64_t x, std::uint64_t y, std::uint64_t z, double& p, double u, double w) {
        const std::uint64_t pos[3] = {x, y, z};
        const std::uint64_t l = pos[d];
        // Periodic pressure plus the mean drop, falling to 0 at the last layer.
        p = anyVinPout() ? b * p : ((p - pMin) / fd + static_cast<double>(nd - l - 1)) * b;
        // Solid voxels are converted as well but stay out of the average.
        if (!solidAt(x, y, z)) {
            m_layerP[l] += p;
            m_layerU[l] += m_sv * u;
            m_layerW[l] += m_sv * w;
            ++counter[l];
        }
    });
    combineLayers(m_layerP, m_layerU, m_layerW, counter);
    for (std::uint64_t l = 0; l < nd; ++l) {
        // A layer without pore voxels keeps its 0 instead of dividing by zero.
        if (counter[l] > 0) {
            m_layerP[l] /= static_cast<double>(counter[l]);
            m_layerU[l] /= static_cast<double>(counter[l]);
            m_layerW[l] /= static_cast<double>(counter[l]);
        }
    }
    // The layer whose mean becomes the zero level: the last one before the outlet for a positive
    // drop, otherwise the first one after the inlet. With 100 layers and an outlet of 10 it is
    // layer 89.
    std::uint64_t reference = m_in.inletOutlet ? m_in.inletLength : 0;
    if (m_pressureDifference > 0)
        reference = nd - (m_in.inletOutlet ? m_in.outletLength : 0) - 1;
    const double g = m_layerP[reference];
    for (double& value : m_layerP)
        value -= g;
    // Shifts the voxels by the same amount as the layer means, so file and table agree, and sets
    // solid voxels to 0.
    visitVoxels([&](std::uint64_t x, std::uint64_t y, std::uint64_t z, double& p, double, double) {
        p = solidAt(x, y, z) ? 0.0 : p - g;
    });
    // The first layer's mean, now relative to the reference layer, is the physical drop.
    if (anyVinPout())
        m_pressureDifference = m_layerP[0];
}

// Splits the grid along the flow axis into one file per region. With 100 layers, an inlet of 10
// and an outlet of 20, the main file gets layers 10 to 79, .ivap the layers before and .ovap the
// layers after.
void FlowOutput::writeVapRegions(const std::string& fileName, bool singlePrecision, int velocityGrid,
                                 bool zeroOnCorner)
{
    std::array<std::uint64_t, 3> low{};
    // Layer 0 of a no-slip axis is left out of the files, matching the reduced m_averagingCount.
    for (std::size_t a = 0; a < 3; ++a)
        low[a] = m_in.noSlip[a] ? 1 : 0;
    const std::size_t d = static_cast<std::size_t>(m_direction);
    // Boxes hold three lower bounds followed by three exclusive upper bounds; only the flow axis
    // varies between regions.
    const auto box = [&](std::uint64_t from, std::uint64_t to) {
        std::array<std::uint64_t, 6> b{low[0], low[1], low[2], m_n[0], m_n[1], m_n[2]};
        b[d] = from;
        b[d + 3] = to;
        return b;
    };
    // An inlet or outlet of length 0 gives an empty box, and then no file is created for it.
    const auto nonEmpty = [](const std::array<std::uint64_t, 6>& b) {
        return b[0] < b[3] && b[1] < b[4] && b[2] < b[5];
    };
    if (!m_in.inletOutlet) {
        solverFI(fileName, singlePrecision, velocityGrid, zeroOnCorner, box(low[d], m_n[d]));
    } else {
        const std::uint64_t nd = m_n[d];
        const std::uint64_t inlet = m_in.inletLength;
        const std::uint64_t outlet = m_in.outletLength;
        solverFI(fileName, singlePrecision, velocityGrid, zeroOnCorner, box(inlet, nd - outlet));
        // The name comes from vapName, so there is a final ".vap" to cut off.
        const std::string stem = fileName.substr(0, fileName.rfind('.'));
        const auto inletBox = box(low[d], inlet);
        if (nonEmpty(inletBox))
            solverFI(stem + ".ivap", singlePrecision, velocityGrid, zeroOnCorner, inletBox);
        const auto outletBox = box(nd - outlet, nd);
        if (nonEmpty(outletBox))
            solverFI(stem + ".ovap", singlePrecision, velocityGrid, zeroOnCorner, outletBox);
    }
    // Reached only when every region was written, because solverFI throws on failure.
    m_fileStatus = 0;
}

// Writes one box as a header followed by two blocks: the three velocity components interleaved per
// voxel for the whole box, then the pressure. Neighbours for averaging come from the whole grid,
// so a region's border uses values from the region next to it.
void FlowOutput::solverFI(const std::string& fileName, bool singlePrecision, int velocityGrid, bool zeroOnCorner,
                          const std::array<std::uint64_t, 6>& box)
{
    // Checked before the file is opened, so a bad value leaves no file behind. It also guards the
    // lookup in grids below.
    if (velocityGrid < 0 || velocityGrid > 2)
        fatal("Error in solverFI: unknown type of averaging for stokes output!\n");
    // Corner output reads the whole solid mask on the writing process.
    std::vector<std::uint8_t> maskStorage;
    const std::uint8_t* mask = velocityGrid == 2 ? solidMask(maskStorage) : nullptr;
    const std::size_t d = static_cast<std::size_t>(m_direction);
    SettingsMap header;
    header.put(keys::DateOfCreation,
               QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy  hh:mm:ss")));
    header.put(QStringLiteral("NameOfCreator"), QString::fromStdString(m_in.creatorName));
    const char* sizeKeys[3] = {"Nx", "Ny", "Nz"};
    for (std::size_t a = 0; a < 3; ++a)
        header.put(QString::fromLatin1(sizeKeys[a]), static_cast<unsigned long long>(box[a + 3] - box[a]));
    header.put(keys::FlowDirection, directionNames[d]);
    // The keys are left out if both lengths are 0. Otherwise all three axes are written, with 0
    // across the flow.
    if (m_in.inletOutlet && (m_in.inletLength != 0 || m_in.outletLength != 0)) {
        const char* letters[3] = {"X", "Y", "Z"};
        for (std::size_t a = 0; a < 3; ++a) {
            header.put(keys::InletLength + letters[a], static_cast<int>(a == d ? m_in.inletLength : 0));
            header.put(keys::OutletLength + letters[a],
                       static_cast<int>(a == d ? m_in.outletLength : 0));
        }
    }
    header.put(QStringLiteral("BoundaryConditionX"), QString::fromStdString(m_boundary[0]));
    header.put(QStringLiteral("BoundaryConditionY"), QString::fromStdString(m_boundary[1]));
    header.put(QStringLiteral("BoundaryConditionZ"), QString::fromStdString(m_boundary[2]));
    // The key names tell which quantity was prescribed and which one followed from the solve, so
    // they swap between the two experiments.
    if (m_meanVelocityExperiment) {
        header.put(keys::Experiment, "MeanVelocity");
        header.put(QStringLiteral("MeanVelocityInput"), m_targetMeanVelocity);
        header.put(QStringLiteral("PressureDropOutput"), m_pressureDifference);
    } else {
        header.put(keys::Experiment, "PressureDrop");
        header.put(QStringLiteral("PressureDropInput"), m_pressureDifference);
        header.put(QStringLiteral("MeanVelocityOutput"), m_sv * m_means[d]);
    }
    // Without the layered step the stored pressure lacks the linear drop, and readers of the file
    // have to know that.
    if (!m_layered)
        header.put(QStringLiteral("Info:PressureIsPeriodic"), "true");
    header.put(keys::VoxelLength, QString::number(m_in.boxel[0] * m_in.voxelLength, 'g', 6) + ","
                                                  + QString::number(m_in.boxel[1] * m_in.voxelLength, 'g', 6) + ","
                                                  + QString::number(m_in.boxel[2] * m_in.voxelLength, 'g', 6));
    const char* type = singlePrecision ? "float" : "double";
    const QString t = QString::fromLatin1(type);
    const char* grids[3] = {"left,front,bottom", "center,center,center", "corner,corner,corner"};
    header.put(QStringLiteral("NumberOfImages"), "2");
    header.put(QStringLiteral("NamesOfImages"), "Velocity,Pressure");
    header.put(QStringLiteral("EntriesOfImages"), "3,1");
    header.put(QStringLiteral("Image1:Names"), "VelocityX,VelocityY,VelocityZ");
    header.put(QStringLiteral("Image1:Meaning"), "vector");
    header.put(QStringLiteral("Image1:Types"), t + "," + t + "," + t);
    header.put(QStringLiteral("Image1:Grids"), grids[velocityGrid]);
    header.put(QStringLiteral("Image1:Units"), "m/s,m/s,m/s");
    header.put(QStringLiteral("Image2:Names"), "Pressure");
    header.put(QStringLiteral("Image2:Types"), t);
    header.put(QStringLiteral("Image2:Grids"), "center");
    header.put(QStringLiteral("Image2:Units"), "Pa");

    TufFile tuf(fileName);
    tuf.setVersion("VAP1");
    tuf.setHeader(header);
    std::FILE* file = writesFiles() ? tuf.open(TufFile::writeMode) : nullptr;
    // A process that does not write has no file either, so the verdict is left to agreeOnSuccess
    // instead of testing the pointer here.
    if (!agreeOnSuccess(file != nullptr))
        fatal("Error occurred opening " + fileName + "\n");

    const std::uint64_t nx = m_n[0];
    const std::uint64_t ny = m_n[1];
    const std::uint64_t nz = m_n[2];
    // Periodic neighbours, except past the last layer of a VinPout axis.
    const auto next = [&](std::uint64_t i, std::size_t a, std::uint64_t n) {
        // For n = 5 the neighbour of 4 is 0, or 4 itself on a VinPout axis, where the centre
        // average then returns the layer's own value.
        return i + 1 < n ? i + 1 : (m_in.vinPout[a] ? i : 0);
    };
    // Wraps on every axis, VinPout included. The test for i > 0 keeps the unsigned subtraction
    // from wrapping.
    const auto prev = [](std::uint64_t i, std::uint64_t n) { return i > 0 ? i - 1 : n - 1; };
    // Once a write fails this stays false, and the short-circuit in flush skips the remaining
    // writes.
    bool ok = true;
    std::vector<double> row;
    const auto flush = [&]() {
        // A process without a file walks through the same planes and drops its rows here.
        if (!file) {
            row.clear();
            return;
        }
        if (singlePrecision) {
            std::vector<float> f(row.begin(), row.end());
            ok = ok && std::fwrite(f.data(), sizeof(float), f.size(), file) == f.size();
        } else {
            ok = ok && std::fwrite(row.data(), sizeof(double), row.size(), file) == row.size();
        }
        row.clear();
    };
    // The z planes a layer of the chosen grid needs: the layer itself, and
    // the next (centre) or the previous one (corner).
    std::vector<double> u, v, w, uBelow, vBelow, wAbove;
    const auto at = [nx](const std::vector<double>& plane, std::uint64_t x, std::uint64_t y) {
        return plane[x + nx * y];
    };
    const bool cornerTest = velocityGrid == 2 && zeroOnCorner;
    IntVector flags;
    // The flags are built just where a file is written, so they stay empty elsewhere.
    if (velocityGrid == 2 && file)
        cornerFlags(mask, flags);
    for (std::uint64_t z = box[2]; z < box[5]; ++z) {
        zPlane(1, z, u);
        zPlane(2, z, v);
        zPlane(3, z, w);
        if (velocityGrid == 1)
            zPlane(3, next(z, 2, nz), wAbove);
        // The lower plane is needed for u and v only; the corner average of w uses x and y
        // neighbours within its own plane.
        if (velocityGrid == 2) {
            zPlane(1, prev(z, nz), uBelow);
            zPlane(2, prev(z, nz), vBelow);
        }
        for (std::uint64_t y = box[1]; y < box[4]; ++y) {
            for (std::uint64_t x = box[0]; x < box[3]; ++x) {
                double value[3];
                if (velocityGrid == 0) {
                    value[0] = at(u, x, y);
                    value[1] = at(v, x, y);
                    value[2] = at(w, x, y);
                } else if (velocityGrid == 1) {
                    // Averages the two opposite faces of the voxel: 0.2 on the left and 0.4 on the
                    // right give 0.3 in the centre.
                    value[0] = 0.5 * (at(u, x, y) + at(u, next(x, 0, nx), y));
                    value[1] = 0.5 * (at(v, x, y) + at(v, x, next(y, 1, ny)));
                    value[2] = 0.5 * (at(w, x, y) + at(wAbove, x, y));
                } else {
                    // The corner is the one at the lower x, y and z side. Each component averages
                    // the four faces that meet there, which differ in the two axes across that
                    // component.
                    const std::uint64_t xm = prev(x, nx);
                    const std::uint64_t ym = prev(y, ny);
                    value[0] = 0.25 * (at(u, x, y) + at(u, x, ym) + at(uBelow, x, y) + at(uBelow, x, ym));
                    value[1] = 0.25 * (at(v, x, y) + at(v, xm, y) + at(vBelow, x, y) + at(vBelow, xm, y));
                    value[2] = 0.25 * (at(w, x, y) + at(w, xm, y) + at(w, x, ym) + at(w, xm, ym));
                    // The file test has to come before the flag is read, because the flags are
                    // empty without a file.
                    if (cornerTest && file && *flags.at(index(x, y, z)) != 0)
                        value[0] = value[1] = value[2] = 0.0;
                }
                for (double component : value)
                    row.push_back(component * m_sv);
            }
            flush();
        }
    }
    // The pressure pass does not use the flags, so their memory is released first.
    flags.clear();
    checkOutputFiles(false, fileName);
    std::vector<double> p;
    for (std::uint64_t z = box[2]; z < box[5]; ++z) {
        zPlane(0, z, p);
        for (std::uint64_t y = box[1]; y < box[4]; ++y) {
            for (std::uint64_t x = box[0]; x < box[3]; ++x) {
                const double value = at(p, x, y);
                // The layered conversion has already made it physical.
                row.push_back(m_layered ? value : value * m_sp);
            }
            flush();
        }
    }
    // close() runs only after successful writes, and its own failure counts as a failed file.
    // Having no file is no failure.
    const bool written = file == nullptr || (ok && tuf.close());
    checkOutputFiles(!written, fileName);
    maskStorage.clear();
    maskStorage.shrink_to_fit();
}

// Marks a voxel with 1 if any of the eight voxels around its lower corner is solid. The mask must
// cover the whole grid in index() order, and neighbours wrap around on all axes: for x = 0 the
// last x layer is looked at.
void FlowOutput::cornerFlags(const std::uint8_t* mask, IntVector& flags) const
{
    const std::uint64_t nx = m_n[0];
    const std::uint64_t ny = m_n[1];
    const std::uint64_t nz = m_n[2];
    flags.resize(nx * ny * nz);
    const auto prev = [](std::uint64_t i, std::uint64_t n) { return i > 0 ? i - 1 : n - 1; };
    for (std::uint64_t z = 0; z < nz; ++z) {
        const std::uint64_t zs[2] = {z, prev(z, nz)};
        for (std::uint64_t y = 0; y < ny; ++y) {
            const std::uint64_t ys[2] = {y, prev(y, ny)};
            for (std::uint64_t x = 0; x < nx; ++x) {
                const std::uint64_t xs[2] = {x, prev(x, nx)};
                bool solid = false;
                for (const std::uint64_t c : zs)
                    for (const std::uint64_t b : ys)
                        for (const std::uint64_t a : xs)
                            solid = solid || mask[index(a, b, c)] != 0;
                *flags.at(index(x, y, z)) = solid ? 1 : 0;
            }
        }
    }
}

void FlowOutput::checkOutputFiles(bool failed, const std::string& fileName) const
{
    if (failed)
        fatal("Error occurred writing " + fileName + "\n");
}

bool FlowOutput::solidAt(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    return m_in.structure->at(index(x, y, z)) != 0;
}

// Returns the structure's own data, so the storage argument stays unused and the caller must not
// free the result.
const std::uint8_t* FlowOutput::solidMask(std::vector<std::uint8_t>&) const
{
    return m_in.structure->data();
}

void FlowOutput::logPressureDrop(double drop) const
{
    logMessage("Physical pressure drop:    %14.6e Pa\n", drop);
}

// Means, factors and pressure difference must already come from writeFlowField. The convergence
// and criteria pointers may be null, in which case their entries are left out.
void FlowOutput::writeResults(const std::string& resultsFile, bool writeLayered, const FieldInfo* convergence,
                              const StoppingCriteria* criteria)
{
    logDebug("Numerical Mean of U: %3.10e\n", m_means[0]);
    logDebug("Numerical Mean of V: %3.10e\n", m_means[1]);
    logDebug("Numerical Mean of W: %3.10e\n", m_means[2]);
    const std::size_t d = static_cast<std::size_t>(m_direction);
    const double nd = static_cast<double>(m_flowLength);
    // Share of the flow length without inlet and outlet: 100 layers with an inlet of 10 and an
    // outlet of 20 give 0.7.
    const double fraction =
        m_in.inletOutlet ? (nd - static_cast<double>(m_in.outletLength) - static_cast<double>(m_in.inletLength)) / nd
                         : 1.0;
    std::array<double, 3> velocity{};
    std::array<double, 3> permeability{};
    std::array<double, 3> resistivity{};
    // Darcy's law, velocity * viscosity * length / drop. Velocity 0.001, viscosity 2e-5, drop 0.02
    // and 100 voxels of 1e-6 give 1e-10. The two cross components use the same drop and length,
    // that of the flow axis.
    for (std::size_t a = 0; a < 3; ++a) {
        velocity[a] = m_sv * m_means[a];
        // A structure without pore space lets nothing through: 0, not 0 / 0.
        permeability[a] = m_noPore ? 0.0
                                   : velocity[a] * m_in.viscosity / m_pressureDifference * m_in.voxelLength * nd
                                         * fraction;
    }
    // Stays 0 if the structure is all pore or has no pore, as well as on the axes across the flow.
    if (!m_empty && !m_noPore)
        resistivity[d] = m_in.viscosity / permeability[d];
    double meanSquared = 0.0;
    meanSquaredVelocity(meanSquared);
    // The sum holds squares of numerical velocities, so the factor enters squared.
    meanSquared *= m_sv * m_sv;

    logPressureDrop(m_pressureDifference);
    logMessage("Physical mean velocity:    %14.6e %14.6e %14.6e m/s\n", velocity[0], velocity[1], velocity[2]);
    if (m_empty)
        logMessage("Physical permeabilities:   inf           inf           inf            m^2\n");
    else
        logMessage("Physical permeabilities:   %14.6e %14.6e %14.6e m^2\n", permeability[0], permeability[1],
                   permeability[2]);
    if (!m_forceDriven)
        logMessage("Physical flow resistivity: %14.6e %14.6e %14.6e kg/m^3s\n", resistivity[0], resistivity[1],
                   resistivity[2]);
    // Processes that do not write leave here, after the logging but before the results are put
    // together.
    if (resultsFile.empty() || !writesFiles()) {
        checkResultsFile(false, std::string());
        return;
    }

    SettingsMap results;
    // With a force file the flow has no single prescribed direction or drop to report, so these
    // entries are omitted.
    if (!m_forceDriven) {
        results.put(keys::Direction, m_direction);
        results.put(QStringLiteral("PhysicalPressureDifference"), m_pressureDifference);
        results.put(QStringLiteral("PhysicalFlowResistivity"), resistivity[d]);
    }
    const char* letters[3] = {"X", "Y", "Z"};
    for (std::size_t a = 0; a < 3; ++a)
        results.put(QStringLiteral("PhysicalMeanVelocity") + letters[a], velocity[a]);
    results.put(QStringLiteral("PhysicalMeanSquaredVelocityMagnitude"), meanSquared);
    for (std::size_t a = 0; a < 3; ++a) {
        const QString key = QStringLiteral("PhysicalFlowPermeabilities") + letters[a];
        // Written as text for an all-pore structure, whatever number was computed above.
        if (m_empty)
            results.put(key, "inf");
        else
            results.put(key, permeability[a]);
    }
    results.put(keys::StoppingCriteriaFlag, static_cast<int>(m_in.stoppingFlag));
    results.put(keys::Iterations, static_cast<int>(m_in.iterations));
    results.put(keys::Runtime, m_in.runtime);
    results.put(QStringLiteral("MemoryUsage"), static_cast<unsigned long long>(m_in.memoryUsage));
    if (convergence)
        convergence->writeTo(results);
    if (criteria) {
        const std::vector<double>& recorded = criteria->levelValues(0);
        // The latest recorded estimate, or 0 if none was recorded.
        results.put(QStringLiteral("PhysicalEstimated") + criteria->name(), recorded.empty() ? 0.0 : recorded.back());
    }
    // The layer vectors are filled only if writeFlowField ran with layered set. Inlet and outlet
    // layers are cut off, so lengths 10 and 20 of 100 leave layers 10 to 79.
    if (writeLayered && !m_layerP.empty()) {
        const std::size_t first = m_in.inletOutlet ? m_in.inletLength : 0;
        const std::size_t end = m_flowLength - (m_in.inletOutlet ? m_in.outletLength : 0);
        results.put(keys::LayeredPressureValues, joinG6(m_layerP, first, end));
        results.put(QStringLiteral("LayeredVelocityUValues"), joinG6(m_layerU, first, end));
        results.put(QStringLiteral("LayeredVelocityWValues"), joinG6(m_layerW, first, end));
    }
    results.put(QStringLiteral("VolumeFieldNotSaved"), static_cast<int>(m_fileStatus));
    const bool written = results.writeFile(QString::fromLocal8Bit(resultsFile.c_str()), false, false);
    checkResultsFile(!written, written ? std::string() : results.errorText().toStdString());
}

// Logs without throwing, unlike checkOutputFiles: a results file that cannot be written does not
// end the run here.
void FlowOutput::checkResultsFile(bool failed, const std::string& text) const
{
    if (failed)
        logError("%s", text.c_str());
}

} // namespace tessaro::pdesolver
