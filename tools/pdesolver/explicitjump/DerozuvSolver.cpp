/*
 * Computes the potential and field of charges on insulation interfaces and writes them as an EST1
 * file. The constructor lists the charged voxel pairs, derives l1 and l2 from them, and only then
 * sizes, allocates and clears the extended grid. A solve puts the source into that one buffer,
 * from the pairs or from a force file, lets the Poisson solver turn it into the potential, and
 * derives statistics and field from it. The pair lists serve the centring, the source and the
 * field correction alike.
 */
#include "tools/pdesolver/explicitjump/DerozuvSolver.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "tools/pdesolver/explicitjump/HeatSchurKernels.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tessaro::pdesolver {

namespace {

// Caps l1 and l2, as each added layer costs nx * ny * 16 bytes. Where the cap takes effect, the
// charges are centred only in part.
constexpr int maxLayers = 1500;

// Smallest integer not below a / 2.
std::int64_t halfUp(std::int64_t a)
{
    // Integer division truncates toward zero, which already rounds negative values up: 5 gives 3,
    // -5 gives -2.
    return a >= 0 ? (a + 1) / 2 : a / 2;
}

void writeNumber(std::FILE* file, double value, bool asFloat)
{
    if (asFloat) {
        const float f = static_cast<float>(value);
        std::fwrite(&f, sizeof f, 1, file);
    } else {
        std::fwrite(&value, sizeof value, 1, file);
    }
}

} // namespace

// Checks the text item by item. For "0,14" the second item starts at 2, min turns the npos of the
// failed search into the length 4, and start becomes 5, which ends the loop. The <= in the loop
// test lets an empty last item be seen, so "0," is refused.
std::set<int> parseInsulationColors(const std::string& text)
{
    std::set<int> ids;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        char* end = nullptr;
        const long id = std::strtol(item.c_str(), &end, 10);
        // strtol skips leading blanks, so " 14" passes, while "14 " fails because end stops at the
        // blank. A number too large for long comes back as a limit of long and fails the range
        // test.
        if (item.empty() || end == item.c_str() || *end != '\0' || id < 0 || id > 255)
            logError("solverInput error for DEROZUV: InsulationColors %s is not a list of material "
                     "IDs\n",
                     text.c_str());
        ids.insert(static_cast<int>(id));
        start = comma + 1;
    }
    return ids;
}

// Uses twice the mean layer number to stay in integers. With nz = 10, baseOffset = 1 and all
// charges in layer number 2, f = 1 + 4 = 5 and g = halfUp(5 - 1 - 10) = -3, so l1 = 7 and l2 = 1.
// The charges then lie in extended layer 8 of 0 to 17, next to the middle.
void derozuvBoundaryOffsets(int baseOffset, std::uint64_t nz, std::int64_t pairEntries, std::int64_t layerSum,
                            int& l1, int& l2, const char* limitWarning)
{
    const std::int64_t e = baseOffset;
    std::int64_t g = 0;
    // Without a charged pair the charges need no centring.
    if (pairEntries > 0) {
        const std::int64_t f = (pairEntries * e + 2 * layerSum) / pairEntries;
        g = halfUp(f - e - static_cast<std::int64_t>(nz));
    }
    // One side at most grows, by twice the shift, because 2 * |g| layers added at one end move the
    // middle of the grid by |g|.
    std::int64_t low = e, high = e;
    if (g < 0)
        low = e - 2 * g;
    else if (g > 0)
        high = e + 2 * g;
    l1 = static_cast<int>(std::min<std::int64_t>(low, maxLayers));
    l2 = static_cast<int>(std::min<std::int64_t>(high, maxLayers));
    logDebug("%s", limitWarning);
    logDebug("Center correction d = %d\n", static_cast<int>(g));
    logDebug("   Boundary offset l1 = %d\n", l1);
    logDebug("   Boundary offset l2 = %d\n", l2);
}

// pop(1) leaves the group of one image before the next is opened, so Image2 does not end up inside
// Image1. Types and Order must agree with what writeEST1 writes after the header.
void putDerozuvFieldHeader(TufFile& file, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, bool writeFloat,
                           bool componentsApart)
{
    const char* type = writeFloat ? "float" : "double";
    const QString types = writeFloat ? QStringLiteral("float,float,float")
                                     : QStringLiteral("double,double,double");
    SettingsMap header;
    header.put(QStringLiteral("Nx"), static_cast<unsigned long long>(nx));
    header.put(QStringLiteral("Ny"), static_cast<unsigned long long>(ny));
    header.put(QStringLiteral("Nz"), static_cast<unsigned long long>(nz));
    header.put(QStringLiteral("NumberOfImages"), 2);
    header.put(QStringLiteral("NamesOfImages"), "Potential,Electric Field");
    header.put(QStringLiteral("EntriesOfImages"), "1,3");
    header.push(QStringLiteral("Image1"));
    header.put(QStringLiteral("Names"), "Potential");
    header.put(QStringLiteral("Types"), type);
    header.put(QStringLiteral("Units"), "V");
    header.put(QStringLiteral("Grids"), "center");
    header.pop(1);
    header.push(QStringLiteral("Image2"));
    header.put(QStringLiteral("Names"), "X,Y,Z");
    header.put(QStringLiteral("Types"), types);
    header.put(QStringLiteral("Units"), "V/m,V/m,V/m");
    header.put(QStringLiteral("Meaning"), "vector");
    header.put(QStringLiteral("Order"), componentsApart ? "field" : "position");
    header.put(QStringLiteral("Grids"), "center,center,center");
    header.pop(1);
    file.setHeader(header);
}

DerozuvSolver::DerozuvSolver(const Setup& setup)
    : nx(setup.dims[0]), ny(setup.dims[1]), nz(setup.dims[2]), baseOffset(setup.baseOffset),
      h(setup.voxelLength), writeFloat(setup.writeFloat), outputFile(setup.outputFile),
      forceFile(setup.forceFile), insulation(parseInsulationColors(setup.insulationColors)),
      m_voxels(setup.voxels)
{
    if (nx * ny * nz == 0 || m_voxels == nullptr)
        logError("Error in solver: the structure is empty!\n");
    for (std::size_t m = 0; m < 16; ++m)
        chargeTable[m] = setup.surfaceCharge[m] / setup.permittivity;
    // The order is fixed: centerCorrection needs all three lists, and cellsExtended needs the l1
    // and l2 it sets.
    buildPairsX();
    buildPairsY();
    buildPairsZ();
    centerCorrection();

    cellsExtended = nx * ny * (nz + static_cast<std::uint64_t>(l1) + static_cast<std::uint64_t>(l2));
    potential = static_cast<double*>(fftw_malloc(cellsExtended * 16));
    if (potential == nullptr)
        throw std::bad_alloc();
    m_poisson = std::make_unique<PoissonSolver>();
    poisson_init(*m_poisson, {nx, ny, nz}, {0, 0, 0, 0, l1, l2}, {h, h, h}, {kindX, kindY, kindZ},
                 1.0, setup.threads, potential, FFTW_ESTIMATE);
    // fftw_malloc leaves memory uninitialised, assembleCharges subtracts from what it finds, and
    // readForceFile fills only nz + 2 layers, so both rely on these zeros. Clearing follows the
    // planning because FFTW planning may overwrite its arrays under flags other than
    // FFTW_ESTIMATE.
    kernels::clearCells(potential, static_cast<std::int64_t>(cellsExtended));
}

DerozuvSolver::~DerozuvSolver()
{
    if (m_poisson)
        m_poisson->release();
    if (potential != nullptr)
        fftw_free(potential);
}

int DerozuvSolver::materialOf(std::int64_t l) const
{
    // The empty layers outside the structure are material 0.
    if (l < 0 || l >= static_cast<std::int64_t>(nx * ny * nz))
        return 0;
    return m_voxels[l];
}

// Takes the faces inside each row first, then the face that closes the periodic row. With
// insulation 0, a row of materials 0, 1, 1, 0 gives the pairs (1, 0) and (3, 2); its closing face
// joins two insulation voxels and gives none.
void DerozuvSolver::buildPairsX()
{
    auto charged = [this](std::int64_t a, std::int64_t b) {
        return isInsulation(materialOf(a)) != isInsulation(materialOf(b));
    };
    const auto sx = static_cast<std::int64_t>(nx), sy = static_cast<std::int64_t>(ny),
               sz = static_cast<std::int64_t>(nz);
    for (std::int64_t z = 0; z < sz; ++z)
        for (std::int64_t y = 0; y < sy; ++y)
            for (std::int64_t x = 1; x < sx; ++x) {
                const std::int64_t l = x + sx * (y + sy * z);
                if (charged(l, l - 1)) {
                    pairsX.push_back(l);
                    pairsX.push_back(l - 1);
                }
            }
    for (std::int64_t z = 0; z < sz; ++z)
        for (std::int64_t y = 0; y < sy; ++y) {
            const std::int64_t first = sx * (y + sy * z);
            const std::int64_t last = first + sx - 1;
            if (sx > 1 && charged(first, last)) {
                // The lower neighbour of x = 0 is x = nx - 1, so first goes ahead of last. The
                // order matters: computeFields subtracts from the first entry and adds to the
                // second.
                pairsX.push_back(first);
                pairsX.push_back(last);
            }
        }
}

// Works as buildPairsX does, with a stride of sx between neighbours.
void DerozuvSolver::buildPairsY()
{
    auto charged = [this](std::int64_t a, std::int64_t b) {
        return isInsulation(materialOf(a)) != isInsulation(materialOf(b));
    };
    const auto sx = static_cast<std::int64_t>(nx), sy = static_cast<std::int64_t>(ny),
               sz = static_cast<std::int64_t>(nz);
    for (std::int64_t z = 0; z < sz; ++z)
        for (std::int64_t y = 1; y < sy; ++y)
            for (std::int64_t x = 0; x < sx; ++x) {
                const std::int64_t l = x + sx * (y + sy * z);
                if (charged(l, l - sx)) {
                    pairsY.push_back(l);
                    pairsY.push_back(l - sx);
                }
            }
    for (std::int64_t z = 0; z < sz; ++z)
        for (std::int64_t x = 0; x < sx; ++x) {
            const std::int64_t first = x + sx * sy * z;
            const std::int64_t last = first + sx * (sy - 1);
            if (sy > 1 && charged(first, last)) {
                pairsY.push_back(first);
                pairsY.push_back(last);
            }
        }
}

// z is not periodic: the end layers are compared with the empty layers outside, which count as
// material 0. With nx = ny = 2 and nz = 3, bottom voxel 1 is paired with -3 and top voxel 9 with
// 13.
void DerozuvSolver::buildPairsZ()
{
    const auto sx = static_cast<std::int64_t>(nx), sy = static_cast<std::int64_t>(ny),
               sz = static_cast<std::int64_t>(nz);
    const std::int64_t plane = sx * sy;
    const bool outsideInsulation = isInsulation(0);
    for (std::int64_t z = 1; z < sz; ++z)
        for (std::int64_t l = z * plane; l < (z + 1) * plane; ++l) {
            if (isInsulation(materialOf(l)) != isInsulation(materialOf(l - plane))) {
                pairsZ.push_back(l);
                pairsZ.push_back(l - plane);
            }
        }
    for (std::int64_t l = 0; l < plane; ++l) {
        if (isInsulation(materialOf(l)) != outsideInsulation) {
            pairsZ.push_back(l);
            pairsZ.push_back(l - plane);
        }
        const std::int64_t top = l + (sz - 1) * plane;
        if (isInsulation(materialOf(top)) != outsideInsulation) {
            pairsZ.push_back(top);
            pairsZ.push_back(top + plane);
        }
    }
}

void DerozuvSolver::centerCorrection()
{
    const auto plane = static_cast<std::int64_t>(nx * ny);
    std::int64_t d = 0;
    std::int64_t s = 0;
    for (const std::vector<std::int64_t>* list : {&pairsX, &pairsY, &pairsZ}) {
        for (std::int64_t index : *list) {
            // Gives z + 1. Adding plane before the division keeps the layer below the structure
            // apart: with plane 4, index -1 gives 3 / 4 = 0, while -1 / 4 + 1 would give 1, the
            // number of layer z = 0.
            const std::int64_t m = (index + plane) / plane;
            d += 1;
            s += m;
        }
    }
    derozuvBoundaryOffsets(baseOffset, nz, d, s, l1, l2);
}

void DerozuvSolver::assembleCharges()
{
    for (const std::vector<std::int64_t>* list : {&pairsX, &pairsY, &pairsZ}) {
        for (std::size_t k = 0; k + 1 < list->size(); k += 2) {
            const std::int64_t i1 = (*list)[k];
            const std::int64_t i2 = (*list)[k + 1];
            const int a = materialOf(i1);
            const int b = materialOf(i2);
            // Exactly one voxel of a pair is insulation, so testing a is enough. The mask keeps
            // the index inside the 16 entries: ID 17 reads entry 1.
            const double q = isInsulation(a) ? chargeTable[b & 15] : chargeTable[a & 15];
            // Each voxel takes half of q / h: q = 3 and h = 0.5 put -3 on both. Voxels with
            // several charged faces add them up. Pairs at the z ends write into the empty layers,
            // which needs l1 and l2 of at least 1.
            potential[2 * extendedIndex(i1)] -= q / (2.0 * h);
            potential[2 * extendedIndex(i2)] -= q / (2.0 * h);
        }
    }
}

// Can run only once per object, since it gives up m_poisson; the solver is released before
// computeFields allocates the field arrays.
void DerozuvSolver::solve()
{
    prepareSource();
    m_poisson->solve(potential);
    m_poisson->release();
    m_poisson.reset();
    finishSolve();
}

// A force file replaces the charges, but the pairs still decide l1, l2 and the correction in
// computeFields.
void DerozuvSolver::prepareSource()
{
    if (forceFile.empty())
        assembleCharges();
    else
        readForceFile();
}

void DerozuvSolver::finishSolve()
{
    boundaryFieldStatistics();
    computeFields();
}

void DerozuvSolver::boundaryFieldStatistics()
{
    const std::uint64_t plane = nx * ny;
    const std::uint64_t layers = nz + static_cast<std::uint64_t>(l1) + static_cast<std::uint64_t>(l2);
    auto stats = [&](std::uint64_t lower, double& mean, double& deviation) {
        double sum = 0.0, squares = 0.0;
        for (std::uint64_t c = 0; c < plane; ++c) {
            const double e = (potential[2 * (c + (lower + 1) * plane)] - potential[2 * (c + lower * plane)]) / h;
            sum += e;
            squares += e * e;
        }
        mean = sum / static_cast<double>(plane);
        // Rounding can make the variance of a nearly uniform layer slightly negative, and sqrt
        // would then give NaN.
        deviation = std::sqrt(std::max(0.0, squares / static_cast<double>(plane) - mean * mean));
    };
    double deviationLow = 0.0, deviationHigh = 0.0;
    stats(0, meanFieldLow, deviationLow);
    stats(layers - 2, meanFieldHigh, deviationHigh);
    logMessage("Mean for EZ(1): %3.8e\nStandard Deviation for EZ(1): %3.8e\n", meanFieldLow,
               deviationLow);
    logMessage("Mean for EZ(end): %3.8e\nStandard Deviation for EZ(end): %3.8e\n", meanFieldHigh,
               deviationHigh);
}

void DerozuvSolver::computeFields()
{
    const auto sx = static_cast<std::int64_t>(nx), sy = static_cast<std::int64_t>(ny),
               sz = static_cast<std::int64_t>(nz);
    const std::int64_t plane = sx * sy;
    const std::int64_t cells = plane * sz;
    fieldX.assign(static_cast<std::size_t>(cells), 0.0);
    fieldY.assign(static_cast<std::size_t>(cells), 0.0);
    fieldZ.assign(static_cast<std::size_t>(cells), 0.0);
    auto phi = [this](std::int64_t l) { return potential[2 * extendedIndex(l)]; };
    // Rounds before the correction, so even a file written as double carries gradients of float
    // precision.
    auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    for (std::int64_t z = 0; z < sz; ++z)
        for (std::int64_t y = 0; y < sy; ++y)
            for (std::int64_t x = 0; x < sx; ++x) {
                const std::int64_t l = x + sx * (y + sy * z);
                // Periodic wrap: with nx = 4, x = 3 goes to l - 3 and x = 0 to l + 3. With nx = 1
                // both neighbours are l itself and fieldX is 0.
                const std::int64_t east = x + 1 < sx ? l + 1 : l - (sx - 1);
                const std::int64_t west = x > 0 ? l - 1 : l + (sx - 1);
                const std::int64_t north = y + 1 < sy ? l + sx : l - sx * (sy - 1);
                const std::int64_t south = y > 0 ? l - sx : l + sx * (sy - 1);
                // In z the empty layers of the extended grid are the neighbours.
                const std::int64_t top = l + plane;
                // Negative for z = 0; extendedIndex maps it to layer l1 - 1, so at least one empty
                // layer must exist there, as one must above for top.
                const std::int64_t bottom = l - plane;
                const auto i = static_cast<std::size_t>(l);
                fieldX[i] = single((phi(east) - phi(west)) / (2.0 * h));
                fieldY[i] = single((phi(north) - phi(south)) / (2.0 * h));
                fieldZ[i] = single((phi(top) - phi(bottom)) / (2.0 * h));
            }
    // The fixed correction on the charged pairs.
    auto correct = [cells](std::vector<double>& component, const std::vector<std::int64_t>& pairs) {
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
            // The field arrays cover the structure only, so entries in the outside layers are
            // passed over. A voxel with charged faces on both x sides is first in one pair and
            // second in the other, and its two changes cancel.
            if (pairs[k] >= 0 && pairs[k] < cells)
                component[static_cast<std::size_t>(pairs[k])] -= 0.25;
            if (pairs[k + 1] >= 0 && pairs[k + 1] < cells)
                component[static_cast<std::size_t>(pairs[k + 1])] += 0.25;
        }
    };
    correct(fieldX, pairsX);
    correct(fieldY, pairsY);
    correct(fieldZ, pairsZ);
}

void DerozuvSolver::writeOutput(bool componentsApart)
{
    if (outputFile.empty())
        return;
    writeEST1(outputFile, componentsApart);
}

// Writes the structure's voxels without the empty layers. Two voxels give p0 p1 x0 y0 z0 x1 y1 z1,
// or p0 p1 x0 x1 y0 y1 z0 z1 with componentsApart.
void DerozuvSolver::writeEST1(const std::string& fileName, bool componentsApart)
{
    TufFile file(fileName);
    putDerozuvFieldHeader(file, nx, ny, nz, writeFloat, componentsApart);
    std::FILE* stream = file.openTyped(TufFile::writeMode, "EST1");
    if (stream == nullptr)
        logError("%s", file.getErrorMessage().c_str());
    const auto cells = static_cast<std::int64_t>(nx * ny * nz);
    for (std::int64_t l = 0; l < cells; ++l)
        writeNumber(stream, potentialAt(l), writeFloat);
    if (componentsApart) {
        for (const std::vector<double>* component : {&fieldX, &fieldY, &fieldZ})
            for (std::int64_t l = 0; l < cells; ++l)
                writeNumber(stream, (*component)[static_cast<std::size_t>(l)], writeFloat);
    } else {
        for (std::int64_t l = 0; l < cells; ++l) {
            const auto i = static_cast<std::size_t>(l);
            writeNumber(stream, fieldX[i], writeFloat);
            writeNumber(stream, fieldY[i], writeFloat);
            writeNumber(stream, fieldZ[i], writeFloat);
        }
    }
    if (!file.close())
        logError("%s", file.getErrorMessage().c_str());
}

void DerozuvSolver::readForceFile()
{
    logDebug("################ Reading Derozuv Force File: %s ################\n", forceFile.c_str());
    TufFile file(forceFile);
    std::FILE* stream = file.open(TufFile::readMode);
    if (stream == nullptr)
        logError("Error opening %s", forceFile.c_str());
    const std::int64_t fileX = file.getLong("Nx", 0);
    const std::int64_t fileY = file.getLong("Ny", 0);
    const std::int64_t fileZ = file.getLong("Nz", 0);
    if (fileX != static_cast<std::int64_t>(nx) || fileY != static_cast<std::int64_t>(ny)
        || fileZ != static_cast<std::int64_t>(nz) + 2)
        logError("The field size in %s is not compatible with the geometry!\n", forceFile.c_str());
    const char* types = file.get("Image1:Types", "");
    // Only the start of the first type counts; text that does not begin with "double" means 4-byte
    // floats.
    const bool doubles = std::strncmp(types, "double", 6) == 0;
    const std::uint64_t plane = nx * ny;
    for (std::uint64_t layer = 0; layer < nz + 2; ++layer) {
        // File layer 0 lies one layer below the structure.
        const std::uint64_t extendedLayer = static_cast<std::uint64_t>(l1) - 1 + layer;
        for (std::uint64_t c = 0; c < plane; ++c) {
            double value = 0.0;
            bool ok;
            if (doubles) {
                ok = std::fread(&value, sizeof value, 1, stream) == 1;
            } else {
                float f = 0.0f;
                ok = std::fread(&f, sizeof f, 1, stream) == 1;
                value = f;
            }
            // A short data section is refused rather than read as garbage.
            if (!ok)
                logError("The field size in %s is not compatible with the geometry!\n",
                         forceFile.c_str());
            // With l1 = 7 and nz = 10, file layers 0 to 11 go to extended layers 6 to 17, so l1
            // and l2 must be at least 1. Layers beyond these keep the constructor's zeros.
            potential[2 * (c + extendedLayer * plane)] = value;
        }
    }
    file.close();
    logDebug("################ End of reading Derozuv Force File ################\n");
}

} // namespace tessaro::pdesolver
