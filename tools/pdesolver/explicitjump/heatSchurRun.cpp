// The run of the explicit-jump heat solver: restart input, the Krylov solve,
// the solution and restart files and the results file.
#include "tools/pdesolver/explicitjump/heatSchur.h"
#include "tools/pdesolver/explicitjump/HeatSchurFiles.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/solvers/Linear_system.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace tessaro::pdesolver {

std::string heatSchur::restartFileName() const
{
    return heatRestartFileName(saveRestartFile, solutionFile);
}

// Returns 0 both for an estimate-only run and after a Krylov solve, so a caller learns how the
// solve ended from stopFlag, iterations and relativeResidual. On the return of 1 those members
// keep the values they had before the call.
int heatSchur::solve(int maxIterationsIn, double maxTime, int toleranceTypeIn, bool useTolerance,
                     bool useMaxIterations, bool useMaxTime, int checkInterval,
                     int numberOfCheckPoints, bool doNotSaveRestart, double restartSaveInterval)
{
    if (estimateOnly)
        return 0;
    toleranceType = toleranceTypeIn;
    // Stays 0 until the field has been computed; both exits that leave a field set it to
    // mirrorAxis, and the writers then halve that axis.
    outputMirror = 0;
    jumps.resize(faceCount);
    if (!loadRestartFile.empty()) {
        const int met = TufFile::isTufFile(loadRestartFile)
                            ? readRestartTuf(loadRestartFile, toleranceType)
                            : readRestartBinary(loadRestartFile, toleranceType);
        // With another return value the loaded jumps still serve, as the start vector x0 of the
        // solve below.
        if (met == 1) {
            // computeField overwrites the jumps with v = -x, so it may run only once for each set
            // of unknowns.
            computeField();
            outputMirror = mirrorAxis;
            return 1;
        }
    }

    Linear_system system;
    // Without a restart the jumps are zeros: an empty x0 says so, and the
    // solver then skips the operator on them.
    if (!loadRestartFile.empty())
        assignInParallel(system.x0, jumps);
    // The system borrows the right-hand side and the jumps' buffer (of x's
    // length) instead of copies into fresh vectors; the right-hand side is
    // handed back however the solve ends.
    struct Borrowed
    {
        Vector& own;
        Vector& lent;
        Borrowed(Vector& a, Vector& b) : own(a), lent(b) { own.swap(lent); }
        ~Borrowed() { own.swap(lent); }
        // A copy's destructor would swap a second time and put the right-hand side back into the
        // system.
        Borrowed(const Borrowed&) = delete;
        Borrowed& operator=(const Borrowed&) = delete;
    };
    // Declared after system and therefore destroyed before it, so system.b still exists when the
    // destructor swaps the buffers back.
    Borrowed borrowedRhs(rhs, system.b);
    // From here until the swap after the solve, the member jumps does not hold the unknowns. Code
    // reached during the solve has to use the vector passed to it, as saveRestart does with x.
    system.x.swap(jumps);
    system.tolerance = tolerance;
    system.maxIterations = maxIterationsIn;
    system.maxTime = maxTime;
    system.monitorType = toleranceType;
    system.useTolerance = useTolerance;
    system.useIterations = useMaxIterations;
    system.useTime = useMaxTime;
    system.checkInterval = checkInterval;
    system.window = numberOfCheckPoints;
    system.restartSaves = doNotSaveRestart ? 0 : 1;
    system.restartInterval = restartSaveInterval;
    system.startIteration = 0;
    system.relativeChange = 1.0;
    system.status = 1;
    system.reportedChange = tolerance;
    system.op = this;
    system.ready = true;
    iterations = 0;
    runtime = 0.0;

    system.bicgstab_solver();

    jumps.swap(system.x);
    // The restart writer is told there are faceCount values and the jump and flux output index
    // that many, so the length is restored if the solver left x with another one.
    if (jumps.count() != faceCount)
        jumps.resize(faceCount);
    stopFlag = system.status;
    relativeResidual = system.relativeResidual;
    iterations = system.iterations;
    runtime += system.elapsed;
    relativeChange = system.relativeChange;
    // The history is copied out because system ends with this method, while writeResults later
    // passes the address of convergence on.
    convergence = system.history;

    logDebug("Lin. sys. solve iterations         : %d\n", iterations);
    logDebug("Lin. sys. stopping criteria flag   : %d\n", stopFlag);
    logDebug("Lin. sys. relative residual        : %7.5e\n", relativeResidual);
    logDebug("Lin. sys. runtime                  : %7.5e\n", runtime);

    // The restart has to be written before computeField, which flips the sign of the jumps; saved
    // afterwards, it would hold v instead of x. Status 16 forces the save even when
    // doNotSaveRestart is set, but without a solution file name nothing is saved here.
    if ((stopFlag == 16 || !doNotSaveRestart) && !solutionFile.empty())
        saveRestart(jumps, relativeResidual, relativeChange);
    computeField();
    outputMirror = mirrorAxis;
    return 0;
}

// Collects what the restart readers are told about the present run: grid, direction, number of
// jumps and stopping criterion. The tolerance type comes from the argument, not from the member.
HeatRestartTarget heatSchur::restartTarget(int toleranceTypeIn) const
{
    HeatRestartTarget target;
    target.nx = nx;
    target.ny = ny;
    target.nz = nz;
    target.gradientDirection = gradientDirection;
    target.jumpCount = faceCount;
    target.tolerance = tolerance;
    target.toleranceType = toleranceTypeIn;
    return target;
}

int heatSchur::readRestartTuf(const std::string& fileName, int toleranceTypeIn)
{
    // The reader gets only a raw pointer, so the buffer must already have the faceCount entries
    // that the target announces as jumpCount.
    jumps.resize(faceCount);
    return readHeatRestartTuf(fileName, restartTarget(toleranceTypeIn), jumps.data());
}

int heatSchur::readRestartBinary(const std::string& fileName, int toleranceTypeIn)
{
    jumps.resize(faceCount);
    return readHeatRestartBinary(fileName, restartTarget(toleranceTypeIn), jumps.data());
}

// Expects the unknowns x themselves, not the v that computeField leaves in jumps.
void heatSchur::saveRestart(const Vector& x, double relativeResidualIn, double monitoredError)
{
    HeatRestartHeader header;
    header.equation = equation;
    header.nx = nx;
    header.ny = ny;
    header.nz = nz;
    header.geometryFile = geometryFile;
    header.gradientDirection = gradientDirection;
    header.toleranceType = toleranceType;
    // The stored value belongs to the criterion in use. With a residual of 3e-5 and a monitored
    // error of 8e-4, type 0 stores 3e-5 and another type stores 8e-4.
    header.toleranceReached = toleranceType == 0 ? relativeResidualIn : monitoredError;
    header.jumpCount = faceCount;
    writeHeatRestart(restartFileName(), header, x.data());
}

// Adds up the same heatFieldValue results that writeSolutionFile writes, sorted by their index
// along the gradient. The extents may be smaller than the grid but must not be 0, because the
// layer size is found by dividing by out[g].
std::vector<double> heatSchur::layerMeans(std::uint64_t outX, std::uint64_t outY,
                                          std::uint64_t outZ, double planeMean,
                                          double rampStep) const
{
    const std::uint64_t out[3] = {outX, outY, outZ};
    const int g = gradientDirection;
    std::vector<double> sums(out[g], 0.0);
    const double difference = U1 - U0;
    for (std::uint64_t k = 0; k < outZ; ++k)
        for (std::uint64_t j = 0; j < outY; ++j)
            for (std::uint64_t i = 0; i < outX; ++i) {
                const std::uint64_t c[3] = {i, j, k};
                const double u = field[slotOf(i, j, k)];
                sums[c[g]] += heatFieldValue(u, planeMean, difference, c[g], rampStep, U0);
            }
    // Cells in one layer: for a 40 x 30 x 20 output with the gradient along z, 24000 / 20 = 1200.
    const double perLayer = static_cast<double>(outX * outY * outZ / out[g]);
    for (double& s : sums)
        s /= perLayer;
    return sums;
}

// Needs the field of a finished solve, and estimate() before it for the disk check. The solution
// file comes before the results file because the latter records whether the field was saved.
void heatSchur::writeResults()
{
    double coefficients[3] = {0.0, 0.0, 0.0};
    effectiveCoefficients(coefficients);
    const int g = gradientDirection;
    std::uint64_t out[3] = {nx, ny, nz};
    const bool symmetricFlags[3] = {symmetricX, symmetricY, symmetricZ};
    // Mirroring and the symmetric flag each doubled the axis.
    for (int d = 0; d < 3; ++d) {
        // Both halvings can hit the same axis: 200 cells that are mirrored and symmetric give 200
        // / 2 / 2 = 50 written cells.
        if (outputMirror == d + 1)
            out[d] /= 2;
        if (symmetricFlags[d])
            out[d] /= 2;
    }

    // Mean of u over the inlet plane of the written grid.
    const std::uint64_t plane = U1 > U0 ? 0 : out[g] - 1;
    double sum = 0.0;
    std::uint64_t count = 0;
    for (std::uint64_t k = 0; k < out[2]; ++k)
        for (std::uint64_t j = 0; j < out[1]; ++j)
            for (std::uint64_t i = 0; i < out[0]; ++i) {
                const std::uint64_t c[3] = {i, j, k};
                if (c[g] != plane)
                    continue;
                sum += field[slotOf(i, j, k)];
                ++count;
            }
    const double planeMean = count > 0 ? sum / static_cast<double>(count) : 0.0;
    // Change of the written value from one layer to the next: U0 = 0, U1 = 1 and a scaled voxel of
    // 0.01 give 0.01.
    const double rampStep = (U1 - U0) * scaledVoxel[g];

    // 1 means not written, 2 skipped for lack of disk space; writeSolutionFile sets 0 at its end.
    volumeFieldNotSaved = 1;
    const std::optional<std::uint64_t> freeBytes = freeDiskBytes();
    // When the free space is unknown the check is passed over and the write is attempted.
    if (freeBytes && diskEstimate > static_cast<double>(*freeBytes)) {
        volumeFieldNotSaved = 2;
        // The solution file is skipped and the run goes on: the results file
        // says so, which the desktop shows as a note.
        logDebug("Not enough disk space for storing .hht: availableDisk is %llu needed is %.0f!\n",
                 static_cast<unsigned long long>(*freeBytes), diskEstimate);
    }
    if (!solutionFile.empty() && volumeFieldNotSaved != 2)
        writeSolutionFile(coefficients, nx, ny, nz, planeMean, rampStep);

    if (!resultsFile.empty()) {
        HeatResultKeys results;
        results.equation = equation;
        results.gradientDirection = g;
        results.coefficients = {coefficients[0], coefficients[1], coefficients[2]};
        results.stopFlag = stopFlag;
        results.iterations = iterations;
        results.runtime = runtime;
        results.volumeFieldNotSaved = volumeFieldNotSaved;
        results.poreBeta = beta.empty() ? 0.0 : beta[0];
        results.convergence = &convergence;
        // The layer means come from the field in memory, so they are reported even when the
        // solution file was skipped.
        results.layers = layerMeans(out[0], out[1], out[2], planeMean, rampStep);
        writeHeatResults(resultsFile, results);
    }
    if (!estimateOnly && m_extraRegistered) {
        MemoryTracker::instance().remove(this);
        // Clearing the flag keeps a second call from removing the entry again.
        m_extraRegistered = false;
    }
}

// Writes the header, then the field, then the optional flux images and jumps, in that order on one
// stream. The header carries the flags and counts that describe these blocks.
void heatSchur::writeSolutionFile(const double coefficients[3], std::uint64_t /*strideX*/,
                                  std::uint64_t /*strideY*/, std::uint64_t /*strideZ*/,
                                  double planeMean, double rampStep)
{
    const bool asFloat = outputFloat != 0;
    const int g = gradientDirection;
    HeatFieldHeader header;
    header.equation = equation;
    header.out = {nx, ny, nz};
    const bool symmetricFlags[3] = {symmetricX, symmetricY, symmetricZ};
    for (int d = 0; d < 3; ++d) {
        if (outputMirror == d + 1)
            header.out[static_cast<std::size_t>(d)] /= 2;
        if (symmetricFlags[d])
            header.out[static_cast<std::size_t>(d)] /= 2;
    }
    // A reference to the halved extents, so the loops below write just as many values as the
    // header states.
    const std::array<std::uint64_t, 3>& out = header.out;
    header.gradientDirection = g;
    header.boundaryLabels = {boundaryLabelX, boundaryLabelY, boundaryLabelZ};
    header.voxelLength = {voxelLength[0], voxelLength[1], voxelLength[2]};
    header.scaledVoxel = {scaledVoxel[0], scaledVoxel[1], scaledVoxel[2]};
    header.asFloat = asFloat;
    header.writeFlux = writeFlux;
    header.writeJumps = writeJumps;
    header.faceCount = faceCount;
    header.facesX = facesX;
    header.facesY = facesY;
    header.facesZ = facesZ;
    header.coefficients = {coefficients[0], coefficients[1], coefficients[2]};
    header.stopFlag = stopFlag;
    header.relativeResidual = relativeResidual;
    header.iterations = iterations;

    TufFile file(solutionFile);
    putHeatFieldHeader(file, header);
    std::FILE* stream = file.openTyped(TufFile::writeMode, "HHT1");
    if (stream == nullptr) {
        // A logger that does not stop on errors returns here; the field
        // stays marked as not saved.
        logError("Error occurred writing %s\n", solutionFile.c_str());
        return;
    }

    const double difference = U1 - U0;
    for (std::uint64_t k = 0; k < out[2]; ++k)
        for (std::uint64_t j = 0; j < out[1]; ++j)
            for (std::uint64_t i = 0; i < out[0]; ++i) {
                const std::uint64_t c[3] = {i, j, k};
                const double u = field[slotOf(i, j, k)];
                writeHeatValue(stream, heatFieldValue(u, planeMean, difference, c[g], rampStep, U0), asFloat);
            }
    if (writeFlux)
        writeFluxImages(stream, out[0], out[1], out[2]);
    if (writeJumps) {
        // A record holds the from cell, numbered in the full grid, and the value, but no axis.
        // That follows from the face order and the header's counts: with facesX = 10 and facesY =
        // 6, record 12 is a y face.
        for (std::uint64_t f = 0; f < faceCount; ++f) {
            const auto from = static_cast<std::int32_t>(m_from[f]);
            std::fwrite(&from, sizeof from, 1, stream);
            writeHeatValue(stream, *jumps.at(f), asFloat);
        }
    }
    if (!file.close())
        logError("Error occurred writing %s\n", solutionFile.c_str());
    volumeFieldNotSaved = 0;
}

// Builds each flux component on the full grid, since the differences wrap around the periodic box,
// and then writes only the output part. The jumps must already be v, as computeField leaves them.
void heatSchur::writeFluxImages(std::FILE* file, std::uint64_t outX, std::uint64_t outY,
                                std::uint64_t outZ)
{
    Vector q(cellCount);
    const int g = gradientDirection;
    // Turns the flux of the dimensionless unit-gradient problem into physical units, with the sign
    // for flow towards the lower value. U0 = 0, U1 = 1, a scaled voxel of 0.01 and a voxel length
    // of 2e-6 give -5000.
    const double scale = (U0 - U1) * scaledVoxel[g] / voxelLength[g];
    const bool asFloat = outputFloat != 0;
    for (int d = 0; d < 3; ++d) {
        const std::uint64_t n = extent(d);
        const double h = scaledVoxel[d];
        for (std::uint64_t k = 0; k < nz; ++k)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t i = 0; i < nx; ++i) {
                    const std::uint64_t l = i + nx * (j + ny * k);
                    const std::uint64_t position = d == 0 ? i : d == 1 ? j : k;
                    std::uint64_t up[3] = {i, j, k}, down[3] = {i, j, k};
                    // Periodic neighbours: with n = 4, position 3 has 0 above it and position 0
                    // has 3 below it. On an axis of one cell both are the cell itself and the
                    // difference is 0.
                    up[d] = position + 1 == n ? 0 : position + 1;
                    down[d] = position == 0 ? n - 1 : position - 1;
                    // Central difference plus the unit mean gradient, which u does not contain.
                    // With beta 2, h 0.01 and neighbours 0.003 and 0.001 along the gradient axis:
                    // 2 * (0.1 + 1) = 2.2.
                    const double uUp = field[slotOf(up[0], up[1], up[2])];
                    const double uDown = field[slotOf(down[0], down[1], down[2])];
                    *q.at(l) = beta[material(l)]
                               * ((uUp - uDown) / h * 0.5
                                  + (d == g ? 1.0 : 0.0));
                }
        // The central difference ignores the kink at a material face. The derivative is v / 2
        // higher on the from side and v / 2 lower on the to side, and one face counts half in a
        // cell's mean, hence 0.25. For v = 0.4 and beta 1 and 3, the from cell gains 0.1 and the
        // to cell loses 0.3.
        for (std::uint64_t f = groupBegin(d); f < groupEnd(d); ++f) {
            const double v = *jumps.at(f);
            // q has no FFT padding, so it takes cell indices here, not the slots used for field.
            const auto from = static_cast<std::uint64_t>(m_from[f]);
            const auto to = static_cast<std::uint64_t>(m_to[f]);
            *q.at(from) += beta[material(from)] * v * 0.25;
            *q.at(to) -= beta[material(to)] * v * 0.25;
        }
        for (std::uint64_t k = 0; k < outZ; ++k)
            for (std::uint64_t j = 0; j < outY; ++j)
                for (std::uint64_t i = 0; i < outX; ++i)
                    writeHeatValue(file, scale * *q.at(i + nx * (j + ny * k)), asFloat);
        q.fill(0.0);
    }
}

} // namespace tessaro::pdesolver
