// The run of the explicit-jump heat solver: restart input, the Krylov solve,
// the solution and restart files and the results file.
#include "tools/pdesolver/explicitjump/heatSchur.h"
#include "tools/pdesolver/TufOpenError.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/solvers/Linear_system.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace tessaro::pdesolver {

namespace {

const char* const toleranceNames[8] = {"ExplicitJump", "Residual", "Permeability",
                                       "ThermalConductivity", "ElectricConductivity",
                                       "Diffusivity", "Diffusivity2", "Physics"};

const char* toleranceName(int type)
{
    return type >= 0 && type < 8 ? toleranceNames[type] : "unknown";
}

struct EquationNames
{
    const char* creator;
    const char* restartCreator;
    const char* scalar;
    const char* scalarUnit;
    const char* flux;
    const char* fluxUnit;
    const char* restartEquation;
};

const EquationNames& namesOf(int equation)
{
    static const EquationNames names[4] = {
        {"RURore", "RURore", "Temperature", "K", "HeatFlux", "W/m2", "HEAT"},
        {"EJPotential", "EJPotential", "Potential", "V", "ElectricFlux", "V/m", "Potential"},
        {"EJDiffusion", "EJDiffusion", "Concentration", "1", "DiffusionFlux", "1/m", "DIFFUSION"},
        {"EJConcentration", "EJConcnetraion", "Concentration", "mol/m3", "DiffusionFlux",
         "mol/m2s", "CONCENTRATION"}};
    return names[equation >= 0 && equation < 4 ? equation : 0];
}

const char* directionText(int axis)
{
    return axis == 0 ? "LeftToRightX" : axis == 1 ? "FrontToBackY" : "BottomToTopZ";
}

std::string dateOfCreation()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy  hh:mm:ss")).toStdString();
}

std::string text(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

std::string shortText(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

void writeValue(std::FILE* file, double value, bool asFloat)
{
    if (asFloat) {
        const float f = static_cast<float>(value);
        std::fwrite(&f, sizeof f, 1, file);
    } else {
        std::fwrite(&value, sizeof value, 1, file);
    }
}

// Axis named by a GradientDirection text, -1 for none.
int gradientAxisOf(const char* value)
{
    if (value == nullptr)
        return -1;
    const char* forms[3][3] = {{"x", "x+", "LeftToRightX"},
                               {"y", "y+", "FrontToBackY"},
                               {"z", "z+", "BottomToTopZ"}};
    for (int axis = 0; axis < 3; ++axis) {
        for (const char* form : forms[axis]) {
            if (std::strcmp(value, form) == 0)
                return axis;
        }
    }
    return -1;
}

bool readExactly(std::FILE* file, void* target, std::size_t bytes)
{
    return bytes == 0 || std::fread(target, 1, bytes, file) == bytes;
}

} // namespace

std::string heatSchur::restartFileName() const
{
    if (!saveRestartFile.empty())
        return saveRestartFile;
    // Only a "." within the last path component starts an extension.
    const std::size_t slash = solutionFile.find_last_of('/');
    const std::size_t dot = solutionFile.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return solutionFile + ".ejr";
    return solutionFile.substr(0, dot) + ".ejr";
}

int heatSchur::solve(int maxIterationsIn, double maxTime, int toleranceTypeIn, bool useTolerance,
                     bool useMaxIterations, bool useMaxTime, int checkInterval,
                     int numberOfCheckPoints, bool doNotSaveRestart, double restartSaveInterval)
{
    if (estimateOnly)
        return 0;
    toleranceType = toleranceTypeIn;
    outputMirror = 0;
    jumps.resize(faceCount);
    if (!loadRestartFile.empty()) {
        const int met = TufFile::isTufFile(loadRestartFile)
                            ? readRestartTuf(loadRestartFile, toleranceType)
                            : readRestartBinary(loadRestartFile, toleranceType);
        if (met == 1) {
            computeField();
            outputMirror = mirrorAxis;
            return 1;
        }
    }

    Linear_system system;
    system.x0.assign(jumps);
    system.b.assign(rhs);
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

    jumps.assign(system.x);
    if (jumps.count() != faceCount)
        jumps.resize(faceCount);
    stopFlag = system.status;
    relativeResidual = system.relativeResidual;
    iterations = system.iterations;
    runtime += system.elapsed;
    relativeChange = system.relativeChange;
    convergence = system.history;

    logDebug("Lin. sys. solve iterations         : %d\n", iterations);
    logDebug("Lin. sys. stopping criteria flag   : %d\n", stopFlag);
    logDebug("Lin. sys. relative residual        : %7.5e\n", relativeResidual);
    logDebug("Lin. sys. runtime                  : %7.5e\n", runtime);

    if ((stopFlag == 16 || !doNotSaveRestart) && !solutionFile.empty())
        saveRestart(jumps, relativeResidual, relativeChange);
    computeField();
    outputMirror = mirrorAxis;
    return 0;
}

int heatSchur::readRestartTuf(const std::string& fileName, int toleranceTypeIn)
{
    TufFile file(fileName);
    std::FILE* stream = file.open(TufFile::readMode);
    if (stream == nullptr)
        logError("%s",
                 tufOpenErrorText(fileName, file, "an explicit-jump restart file (TUF container \"EJR1\")").c_str());
    logDebug("################ The Information of Restart File ################\n");
    const std::int64_t fileX = file.getInt64("Nx", -1);
    const std::int64_t fileY = file.getInt64("Ny", -1);
    const std::int64_t fileZ = file.getInt64("Nz", -1);
    logDebug("%-30s: %s\n", "Equations", file.get("Equation", ""));
    logDebug("%-30s: %s\n", "LinearSolverType", file.get("LinearSolverType", ""));
    logDebug("%-30s: %s\n", "GeometryDescriptionFile", file.get("TstFileName", ""));
    logDebug("%-30s: %d\n", "Voxels in x-direction", static_cast<int>(fileX));
    logDebug("%-30s: %d\n", "Voxels in y-direction", static_cast<int>(fileY));
    logDebug("%-30s: %d\n", "Voxels in z-direction", static_cast<int>(fileZ));
    if (fileX != static_cast<std::int64_t>(nx) || fileY != static_cast<std::int64_t>(ny)
        || fileZ != static_cast<std::int64_t>(nz))
        logError("the size of structure in %s is not compatible.", fileName.c_str());
    if (file.contains("ComputationDirection")) {
        const int axis = file.getLong("ComputationDirection", 0);
        logDebug("%-30s: %c\n", "ComputationDirection", axis == 0 ? 'x' : axis == 1 ? 'y' : 'z');
    } else {
        const char* direction = file.get("GradientDirection", "");
        logDebug("%-30s: %s\n", "GradientDirection", direction);
        if (gradientAxisOf(direction) != gradientDirection)
            logError("the jump gradient direction of structure in %s is not compatible.",
                     fileName.c_str());
    }
    const int storedType = file.getLong("ToleranceType", -1);
    const double reached = file.getDouble("ToleranceReached", 1e300);
    logDebug("%-30s: %7.5e\n", "PrecisionObtained", reached);
    logDebug("%-30s: %s\n", "StoppingToleranceType", toleranceName(storedType));
    const std::int64_t rows = file.getInt64("Array1:NumberOfRows", -1);
    if (rows != static_cast<std::int64_t>(faceCount))
        logError("The size of restartfile %s is not compatible with the geometry or the Solver!!\n",
                 fileName.c_str());
    jumps.resize(faceCount);
    if (!readExactly(stream, jumps.data(), faceCount * sizeof(double)))
        logError("The size of restartfile %s is not compatible with the geometry or the Solver!!\n",
                 fileName.c_str());
    file.close();
    logDebug("############## The End of Restart File Information ##############\n");
    if (storedType == toleranceTypeIn && reached <= tolerance) {
        logDebug("The stopping criteria has been reached by the restart File data!\n");
        return 1;
    }
    return 0;
}

int heatSchur::readRestartBinary(const std::string& fileName, int toleranceTypeIn)
{
    // Read-only: an input file of the run is never modified.
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr)
        logError("couldn't open restart file: %s\n", fileName.c_str());
    std::fseek(file, 0, SEEK_END);
    const long fileSize = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    auto fail = [&]() {
        std::fclose(file);
        logError("The size of restartfile %s is not compatible with the geometry or the Solver!!\n",
                 fileName.c_str());
    };
    auto readText = [&](std::string& out) {
        std::int32_t length = 0;
        if (!readExactly(file, &length, sizeof length) || length < 0 || length > fileSize)
            fail();
        out.assign(static_cast<std::size_t>(length), '\0');
        if (!readExactly(file, out.data(), out.size()))
            fail();
    };
    logDebug("################ The Information of Restart File ################\n");
    std::string solveName, solverType, geometry;
    readText(solveName);
    readText(solverType);
    readText(geometry);
    std::int16_t dims[4] = {0, 0, 0, 0};
    double precision = 0.0;
    std::int16_t storedType = 0;
    std::int64_t count = 0;
    if (!readExactly(file, dims, sizeof dims) || !readExactly(file, &precision, sizeof precision)
        || !readExactly(file, &storedType, sizeof storedType)
        || !readExactly(file, &count, sizeof count))
        fail();
    logDebug("The SolveName is %s\n", solveName.c_str());
    logDebug("The SolverType is %s\n", solverType.c_str());
    logDebug("The geometry file is %s\n", geometry.c_str());
    logDebug("Dimensions of Geometry are : nx =%d ny= %d nz=%d\n", dims[0], dims[1], dims[2]);
    logDebug("Direction: %c \n", dims[3] == 0 ? 'x' : dims[3] == 1 ? 'y' : 'z');
    logDebug("The Obtained Precision is %7.5e \n", precision);
    logDebug("The stoppingTolerence was for %s", toleranceName(storedType));
    if (count != static_cast<std::int64_t>(faceCount))
        fail();
    jumps.resize(faceCount);
    if (!readExactly(file, jumps.data(), faceCount * sizeof(double)))
        fail();
    std::fclose(file);
    logDebug("############## The End of Restart File Information ##############\n");
    if (storedType == toleranceTypeIn && precision <= tolerance) {
        logDebug("The stopping criteria has been reached by the restart File data!\n");
        return 1;
    }
    return 0;
}

void heatSchur::saveRestart(const Vector& x, double relativeResidualIn, double monitoredError)
{
    const EquationNames& names = namesOf(equation);
    const std::string name = restartFileName();
    TufFile file(name);
    file.setVersion("EJR1");
    file.put("DateOfCreation", dateOfCreation());
    file.put("NameOfCreator", names.restartCreator);
    file.put("Equation", names.restartEquation);
    file.put("LinearSolverType", "BICGSTAB");
    file.put("Nx", static_cast<std::uint64_t>(nx));
    file.put("Ny", static_cast<std::uint64_t>(ny));
    file.put("Nz", static_cast<std::uint64_t>(nz));
    file.put("TstFileName", geometryFile);
    file.put("GradientDirection", directionText(gradientDirection));
    file.put("ToleranceType", static_cast<std::int32_t>(toleranceType));
    file.put("ToleranceReached", text(toleranceType == 0 ? relativeResidualIn : monitoredError));
    file.put("NumberOfArrays", static_cast<std::int32_t>(1));
    file.put("NamesOfArrays", "ExplicitJump");
    file.put("Array1:NumberOfColumns", static_cast<std::int32_t>(1));
    file.put("Array1:NumberOfRows", static_cast<std::uint64_t>(faceCount));
    std::FILE* stream = file.openTyped(TufFile::writeMode, "EJR1");
    if (stream == nullptr)
        logError("Error occurred writing %s\n", name.c_str());
    if (x.count() > 0)
        std::fwrite(x.data(), sizeof(double), x.count(), stream);
    if (!file.close())
        logError("Error occurred writing %s\n", name.c_str());
}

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
                const double u = field[2 * (i + nx * (j + ny * k))];
                sums[c[g]] += (u - planeMean) * difference
                              + (static_cast<double>(c[g]) + 0.5) * rampStep + U0;
            }
    const double perLayer = static_cast<double>(outX * outY * outZ / out[g]);
    for (double& s : sums)
        s /= perLayer;
    return sums;
}

void heatSchur::writeResults()
{
    double coefficients[3] = {0.0, 0.0, 0.0};
    effectiveCoefficients(coefficients);
    const int g = gradientDirection;
    std::uint64_t out[3] = {nx, ny, nz};
    const bool symmetricFlags[3] = {symmetricX, symmetricY, symmetricZ};
    for (int d = 0; d < 3; ++d) {
        if (outputMirror == d + 1 || symmetricFlags[d])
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
                sum += field[2 * (i + nx * (j + ny * k))];
                ++count;
            }
    const double planeMean = count > 0 ? sum / static_cast<double>(count) : 0.0;
    const double rampStep = (U1 - U0) * scaledVoxel[g];

    volumeFieldNotSaved = 1;
    const std::optional<std::uint64_t> freeBytes = freeDiskBytes();
    if (freeBytes && diskEstimate > static_cast<double>(*freeBytes)) {
        volumeFieldNotSaved = 2;
        // A solution file the deck asks for and that cannot be written ends
        // the run: it must not end as a success beside a stale file of that
        // name. The results file is left as it was; the restart is saved.
        if (!solutionFile.empty())
            logError("Not enough disk space for storing .hht: availableDisk is %llu needed is %.0f! The solution "
                     "file %s (SolutionOutputFile) is not written.\n",
                     static_cast<unsigned long long>(*freeBytes), diskEstimate, solutionFile.c_str());
        logDebug("Not enough disk space for storing .hht: availableDisk is %llu needed is %.0f!\n",
                 static_cast<unsigned long long>(*freeBytes), diskEstimate);
    }
    if (!solutionFile.empty())
        writeSolutionFile(coefficients, nx, ny, nz, planeMean, rampStep);

    if (!resultsFile.empty()) {
        SettingsMap map;
        // Round-trip digits: readers compare the coefficients closely.
        map.precision = 17;
        map.put(keys::Direction, g);
        map.put(QStringLiteral("EffectiveCoefficient0"), coefficients[0]);
        map.put(QStringLiteral("EffectiveCoefficient1"), coefficients[1]);
        map.put(QStringLiteral("EffectiveCoefficient2"), coefficients[2]);
        map.put(keys::StoppingCriteriaFlag, stopFlag);
        map.put(keys::Iterations, iterations);
        map.put(keys::Runtime, runtime);
        map.put(QStringLiteral("VolumeFieldNotSaved"), volumeFieldNotSaved);
        if (equation == 1) {
            map.put(QStringLiteral("ElectricalResistivity"), 1.0 / coefficients[g]);
            const double poreBeta = beta.empty() ? 0.0 : beta[0];
            map.put(QStringLiteral("FormationFactor"), poreBeta / coefficients[g]);
        }
        convergence.writeTo(map);
        const std::vector<double> layers = layerMeans(out[0], out[1], out[2], planeMean, rampStep);
        map.put(QStringLiteral("Layered") + QString::fromLatin1(namesOf(equation).scalar)
                    + QStringLiteral("Values"),
                layers.data(), 0u, static_cast<std::uint32_t>(layers.size()));
        if (!map.writeFile(QString::fromStdString(resultsFile), false, false))
            logError("%s", map.errorText().toUtf8().constData());
    }
    if (!estimateOnly && m_extraRegistered) {
        MemoryTracker::instance().remove(this);
        m_extraRegistered = false;
    }
}

void heatSchur::writeSolutionFile(const double coefficients[3], std::uint64_t strideX,
                                  std::uint64_t strideY, std::uint64_t /*strideZ*/,
                                  double planeMean, double rampStep)
{
    const EquationNames& names = namesOf(equation);
    const bool asFloat = outputFloat != 0;
    const char* type = asFloat ? "float" : "double";
    const int g = gradientDirection;
    std::uint64_t out[3] = {nx, ny, nz};
    const bool symmetricFlags[3] = {symmetricX, symmetricY, symmetricZ};
    for (int d = 0; d < 3; ++d) {
        if (outputMirror == d + 1 || symmetricFlags[d])
            out[d] /= 2;
    }

    TufFile file(solutionFile);
    file.setVersion("HHT1");
    file.put("DateOfCreation", dateOfCreation());
    file.put("NameOfCreator", names.creator);
    file.put("Nx", out[0]);
    file.put("Ny", out[1]);
    file.put("Nz", out[2]);
    file.put("GradientDirection", directionText(g));
    file.put("BoundaryConditionX", boundaryLabelX);
    file.put("BoundaryConditionY", boundaryLabelY);
    file.put("BoundaryConditionZ", boundaryLabelZ);
    file.put("VoxelLength", shortText(voxelLength[0]) + "," + shortText(voxelLength[1]) + ","
                                + shortText(voxelLength[2]));
    file.put("NumberOfImages", static_cast<std::int32_t>(writeFlux ? 2 : 1));
    file.put("NamesOfImages",
             writeFlux ? std::string(names.scalar) + "," + names.flux : std::string(names.scalar));
    file.put("EntriesOfImages", writeFlux ? "1,3" : "1");
    file.put("Image1:Names", names.scalar);
    file.put("Image1:Types", type);
    file.put("Image1:Grids", "center");
    file.put("Image1:Units", names.scalarUnit);
    if (writeFlux) {
        const std::string flux = names.flux;
        const std::string unit = names.fluxUnit;
        const std::string t = type;
        file.put("Image2:Names", flux + "X," + flux + "Y," + flux + "Z");
        file.put("Image2:Meaning", "vector");
        file.put("Image2:Order", "field");
        file.put("Image2:Types", t + "," + t + "," + t);
        file.put("Image2:Grids", "center,center,center");
        file.put("Image2:Units", unit + "," + unit + "," + unit);
    }
    if (writeJumps) {
        file.put("NumberOfArrays", static_cast<std::int32_t>(1));
        file.put("NamesOfArrays", "Jump");
        file.put("Array1:NumberOfColumns", static_cast<std::int32_t>(2));
        file.put("Array1:NumberOfRows", faceCount);
        file.put("Array1:ColumnNames", "ExplicitJump,JumpGradient");
        file.put("Array1:Types", asFloat ? "int32,float" : "int32,double");
        file.put("Array1:Units", "1,1");
    }
    for (int i = 0; i < 3; ++i)
        file.put("Info:beta_" + std::to_string(g) + "_" + std::to_string(i), text(coefficients[i]));
    file.put("Info:StoppingCriterion", static_cast<std::int32_t>(stopFlag));
    file.put("Info:RelativeResidual", text(relativeResidual));
    file.put("Info:Iterations", static_cast<std::int32_t>(iterations));
    if (writeJumps) {
        file.put("Info:NumberOfJumpsX", facesX);
        file.put("Info:NumberOfJumpsY", facesY);
        file.put("Info:NumberOfJumpsZ", facesZ);
        file.put("Info:DimensionlessBoxelX", text(scaledVoxel[0]));
        file.put("Info:DimensionlessBoxelY", text(scaledVoxel[1]));
        file.put("Info:DimensionlessBoxelZ", text(scaledVoxel[2]));
    }
    std::FILE* stream = file.openTyped(TufFile::writeMode, "HHT1");
    if (stream == nullptr)
        logError("Error occurred writing %s\n", solutionFile.c_str());

    const double difference = U1 - U0;
    for (std::uint64_t k = 0; k < out[2]; ++k)
        for (std::uint64_t j = 0; j < out[1]; ++j)
            for (std::uint64_t i = 0; i < out[0]; ++i) {
                const std::uint64_t c[3] = {i, j, k};
                const double u = field[2 * (i + strideX * (j + strideY * k))];
                writeValue(stream,
                           (u - planeMean) * difference
                               + (static_cast<double>(c[g]) + 0.5) * rampStep + U0,
                           asFloat);
            }
    if (writeFlux)
        writeFluxImages(stream, out[0], out[1], out[2]);
    if (writeJumps) {
        for (std::uint64_t f = 0; f < faceCount; ++f) {
            const auto from = static_cast<std::int32_t>(m_from[f]);
            std::fwrite(&from, sizeof from, 1, stream);
            writeValue(stream, *jumps.at(f), asFloat);
        }
    }
    if (!file.close())
        logError("Error occurred writing %s\n", solutionFile.c_str());
    volumeFieldNotSaved = 0;
}

void heatSchur::writeFluxImages(std::FILE* file, std::uint64_t outX, std::uint64_t outY,
                                std::uint64_t outZ)
{
    Vector q(cellCount);
    const int g = gradientDirection;
    const double scale = (U0 - U1) * scaledVoxel[g] / voxelLength[g];
    const bool asFloat = outputFloat != 0;
    for (int d = 0; d < 3; ++d) {
        const std::uint64_t n = extent(d);
        const std::uint64_t stride = d == 0 ? 1 : d == 1 ? nx : nx * ny;
        const double h = scaledVoxel[d];
        for (std::uint64_t k = 0; k < nz; ++k)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t i = 0; i < nx; ++i) {
                    const std::uint64_t l = i + nx * (j + ny * k);
                    const std::uint64_t position = d == 0 ? i : d == 1 ? j : k;
                    const std::uint64_t up = position + 1 == n ? l - position * stride : l + stride;
                    const std::uint64_t down = position == 0 ? l + (n - 1) * stride : l - stride;
                    *q.at(l) = beta[material(l)]
                               * ((field[2 * up] - field[2 * down]) / h * 0.5
                                  + (d == g ? 1.0 : 0.0));
                }
        for (std::uint64_t f = groupBegin(d); f < groupEnd(d); ++f) {
            const double v = *jumps.at(f);
            const auto from = static_cast<std::uint64_t>(m_from[f]);
            const auto to = static_cast<std::uint64_t>(m_to[f]);
            *q.at(from) += beta[material(from)] * v * 0.25;
            *q.at(to) -= beta[material(to)] * v * 0.25;
        }
        for (std::uint64_t k = 0; k < outZ; ++k)
            for (std::uint64_t j = 0; j < outY; ++j)
                for (std::uint64_t i = 0; i < outX; ++i)
                    writeValue(file, scale * *q.at(i + nx * (j + ny * k)), asFloat);
        q.fill(0.0);
    }
}

} // namespace tessaro::pdesolver
