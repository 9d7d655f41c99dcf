#include "tools/pdesolver/simple/SimpleServices.h"
#include "tools/pdesolver/TufOpenError.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/vocabulary/KeyVocabularyText.h"
#include "tools/generators/input/solverInput.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/output/FlowOutput.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/EFVsimple.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>
#include <memory>

namespace tessaro::pdesolver {

void readClock(ClockReading& reading)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    reading.seconds = ms / 1000;
    reading.milliseconds = ms % 1000;
}

void setUpInlet(EFVsimple& s, const s_field& grid, std::uint64_t& inletCount)
{
    const bool flags[3] = {s.vinPoutX, s.vinPoutY, s.vinPoutZ};
    const std::array<std::uint64_t, 3> size{s.nx, s.ny, s.nz};
    const std::array<std::uint64_t, 3> stride{1, s.nx, s.nx * s.ny};
    Vector* comp[3] = {&s.u, &s.v, &s.w};
    for (int a = 0; a < 3; ++a) {
        if (!flags[a])
            continue;
        const int b = a == 0 ? 1 : 0;
        const int c = a == 2 ? 1 : 2;
        double* phi = comp[a]->data();
        auto planeCount = [&](std::uint64_t t) {
            std::uint64_t count = 0;
            for (std::uint64_t jc = 0; jc < size[c]; ++jc)
                for (std::uint64_t jb = 0; jb < size[b]; ++jb)
                    if (grid.at(t * stride[a] + jb * stride[b] + jc * stride[c]) == 0)
                        ++count;
            return count;
        };
        const std::uint64_t n0 = planeCount(0);
        inletCount = n0;
        if (n0 == 0)
            logError("The velocity inlet plane (index 0 of the %c axis) has no fluid voxel, so no flow can "
                     "enter the domain.\n",
                     "xyz"[a]);
        s.inletVelocity = static_cast<double>(size[b] * size[c]) / static_cast<double>(n0) * s.inletVelocity;
        for (std::uint64_t t = 0; t < size[a]; ++t) {
            const std::uint64_t ni = t == 0 ? n0 : planeCount(t);
            for (std::uint64_t jc = 0; jc < size[c]; ++jc)
                for (std::uint64_t jb = 0; jb < size[b]; ++jb) {
                    const std::uint64_t l = t * stride[a] + jb * stride[b] + jc * stride[c];
                    if (grid.at(l) != 0)
                        continue;
                    if (t == 0)
                        phi[l] = s.inletVelocity;
                    else if (grid.at(l - stride[a]) == 0)
                        phi[l] = static_cast<double>(n0) * s.inletVelocity / static_cast<double>(ni);
                }
        }
        for (std::uint64_t jc = 0; jc < size[c]; ++jc)
            for (std::uint64_t jb = 0; jb < size[b]; ++jb)
                *s.p.at((size[a] - 1) * stride[a] + jb * stride[b] + jc * stride[c]) = s.outletPressure;
    }
}

namespace {

// A strict decimal count of the header; fatal when missing or malformed.
std::uint64_t headerCount(const TufFile& tuf, const char* key, const std::string& fileName)
{
    const char* text = tuf.get(key, "");
    std::uint64_t value = 0;
    if (!TufFile::parseCount(text, 0xFFFFFFFFULL, value))
        logError("Error reading %s: the key %s is not a count (found \"%s\").\n", fileName.c_str(), key, text);
    return value;
}

// Reads the two images of an open container into the box [start, start + size)
// of the solver's grid.
void readVapData(EFVsimple& s, const TufFile& tuf, std::FILE* file, const std::string& fileName,
                 const std::array<std::uint64_t, 3>& stored, const std::array<std::uint64_t, 3>& start,
                 const std::array<std::uint64_t, 3>& size)
{
    if (stored != size)
        logError("The data size [%d %d %d] in .vap does not fit the asked domain [%d %d %d]!\n",
                 static_cast<int>(stored[0]), static_cast<int>(stored[1]), static_cast<int>(stored[2]),
                 static_cast<int>(size[0]), static_cast<int>(size[1]), static_cast<int>(size[2]));
    // The writer lists one type per component ("double,double,double").
    auto isDouble = [&](const char* key) {
        const std::string types = tuf.get(key, "");
        return types.substr(0, types.find(',')) == "double";
    };
    Vector* velocity[3] = {&s.u, &s.v, &s.w};
    const bool doubles[2] = {isDouble("Image1:Types"), isDouble("Image2:Types")};
    for (int image = 0; image < 2; ++image) {
        const std::size_t width = image == 0 ? 3 : 1;
        std::vector<double> row(size[0] * width);
        std::vector<float> rowf(size[0] * width);
        for (std::uint64_t k = 0; k < size[2]; ++k)
            for (std::uint64_t j = 0; j < size[1]; ++j) {
                const bool ok = doubles[image]
                                    ? std::fread(row.data(), sizeof(double), row.size(), file) == row.size()
                                    : std::fread(rowf.data(), sizeof(float), rowf.size(), file) == rowf.size();
                if (!ok) {
                    logError("Error reading %s: the file is shorter than its header says.\n", fileName.c_str());
                    return;
                }
                if (!doubles[image])
                    std::copy(rowf.begin(), rowf.end(), row.begin());
                for (std::uint64_t i = 0; i < size[0]; ++i) {
                    const std::uint64_t l = (start[0] + i) + s.nx * ((start[1] + j) + s.ny * (start[2] + k));
                    if (image == 0)
                        for (std::size_t c = 0; c < 3; ++c)
                            *velocity[c]->at(l) = row[3 * i + c];
                    else
                        *s.p.at(l) = row[i];
                }
            }
    }
}

// The layer file of a restart; extrapolation when it does not open.
void readRestartRegion(EFVsimple& s, const std::string& fileName, bool inflow)
{
    const std::size_t dot = fileName.rfind('.');
    const std::string name = (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + (inflow ? ".ivap" : ".ovap");
    TufFile tuf(name);
    std::FILE* file = fileExists(name) ? tuf.open(TufFile::readMode) : nullptr;
    if (!file) {
        logDebug(inflow ? ".ivap from the restat files is not read. Extrapolation is made for inflow region.\n"
                        : ".ovap from the restat files is not read. Extrapolation is made for outflow region.\n");
        if (inflow)
            s.extrapolateInletLayers();
        else
            s.extrapolateOutletLayers();
        return;
    }
    const std::array<std::uint64_t, 3> stored{headerCount(tuf, "Nx", name), headerCount(tuf, "Ny", name),
                                              headerCount(tuf, "Nz", name)};
    std::array<std::uint64_t, 3> start{0, 0, 0};
    std::array<std::uint64_t, 3> size{s.nx, s.ny, s.nz};
    const bool noSlip[3] = {s.noSlipX, s.noSlipY, s.noSlipZ};
    for (int a = 0; a < 3; ++a)
        if (noSlip[a]) {
            start[static_cast<std::size_t>(a)] = 1;
            size[static_cast<std::size_t>(a)] -= 1;
        }
    const std::size_t d = static_cast<std::size_t>(s.flowDir);
    const std::uint64_t extent = d == 0 ? s.nx : (d == 1 ? s.ny : s.nz);
    start[d] = inflow ? 0 : extent - s.outletLength;
    size[d] = inflow ? s.inletLength : s.outletLength;
    readVapData(s, tuf, file, name, stored, start, size);
    tuf.close();
}

} // namespace

std::optional<std::vector<std::int32_t>> readIntList(const StringMap& map, const char* key)
{
    std::vector<std::int32_t> values;
    for (const std::string& text : map.getStringVector(key)) {
        std::int32_t value = 0;
        const char* first = text.data();
        const char* last = first + text.size();
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc() || end != last)
            return std::nullopt;
        values.push_back(value);
    }
    return values;
}

namespace {

std::string withEnding(const std::string& path, const std::string& ending)
{
    return (path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string()) + ending;
}

bool readMap(StringMap& map, const std::string& name)
{
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (!file)
        return false;
    map.read(file, true);
    std::fclose(file);
    return true;
}

bool isVinPout(const char* text)
{
    return QString::fromUtf8(text).compare(QStringLiteral("VinPout"), Qt::CaseInsensitive) == 0;
}

} // namespace

void loadLegacyRestart(EFVsimple& s, const std::string& path, int rescale, double scaleFactor)
{
    const std::string deckName = withEnding(path, ".pde");
    StringMap map;
    if (!readMap(map, deckName) && !readMap(map, "pde.txt")) {
        logError("Error in solver: restart input file %s not found!\n", deckName.c_str());
        return;
    }
    logDebug("################ The Information of Restart File ################\n");
    double c = 1.0;
    if (map.contains(keys::text::PressureDifference)) {
        c = map.getDouble(keys::text::PressureDifference, 0.0);
        if (c != 0.0)
            logDebug("%-30s: %7.5e\n",
                     map.contains(keys::text::MeanVelocity) ? "Used PressureDifference" : "PressureDifference", c);
        else
            logDebug("PressureDifference in restart file is zero!!!\n");
    } else {
        logDebug("No PressureDifference is given in restart file: either in non-Batch node or file is modified.\n");
    }
    const bool withMean = map.contains(keys::text::MeanVelocity);
    const double m = withMean ? map.getDouble(keys::text::MeanVelocity, 0.0) : std::nan("");
    if (withMean)
        logDebug("%-30s: %7.5e\n", "MeanVelocity", m);

    solverInput input(map, deckName);
    const bool inFloat = input.getInt(keys::text::OutputPrecisionFloat, false, 0) != 0;
    bool vinPout = false;
    for (const char* key : {"NormalBoundaryX", "NormalBoundaryY", "NormalBoundaryZ"})
        vinPout = isVinPout(input.getString(key, false, "Periodic")) || vinPout;
    const double rho = input.getDouble(keys::text::PhysicalDensity, true, 0.0);
    const double mu = input.getDouble(keys::text::PhysicalViscosity, true, 0.0);
    const bool layeredPressure = input.getBool(keys::text::WriteLayeredPressure, false, false);
    const QString direction = QString::fromUtf8(input.getString(keys::text::FlowDirection, true, "")).toLower();
    int a = -1;
    if (direction == QStringLiteral("x"))
        a = 0;
    else if (direction == QStringLiteral("y"))
        a = 1;
    else if (direction == QStringLiteral("z"))
        a = 2;
    if (a < 0) {
        logError("solverInput error: error with FlowDirection\n");
        return;
    }
    const std::string outputName = input.getString(keys::text::SolutionOutputFile, true, "");
    const double h = map.getDouble(keys::text::VoxelLength, 1.0);

    const std::array<std::uint64_t, 3> N{s.nx, s.ny, s.nz};
    const double F = static_cast<double>(N[static_cast<std::size_t>(a)]);
    const double U = withMean ? m : std::sqrt(std::fabs(c / 0.01) / rho / F);
    const double nuOld = mu / U / h / rho;
    logDebug("%-30s: %7.5e\n", "Used Viscosity", nuOld);
    const double L = withMean ? rho * 0.01 * F * m * m : c;
    std::array<double, 3> f{0.0, 0.0, 0.0};
    f[static_cast<std::size_t>(a)] = L / rho / F / U / U;

    const std::string resultName = withEnding(path, ".txt");
    if (!readMap(map, resultName)) {
        logError("Error in solver: restart input file %s not found!\n", resultName.c_str());
        return;
    }
    if (!map.contains("PhysicalPressureDifference")) {
        logError("error happens when reading .txt file for restart file.\n");
        return;
    }
    const double Pp = map.getDouble("PhysicalPressureDifference", 0.0);
    logDebug("%-30s: %7.5e\n", "Calculate PressureDifference", Pp);

    int k = a;
    for (int t = 2; t >= 0; --t)
        if (std::fabs(f[static_cast<std::size_t>(t)]) > 1e-13) {
            k = t;
            break;
        }
    const std::size_t kk = static_cast<std::size_t>(k);
    const double W = std::sqrt(L / f[kk] / static_cast<double>(N[kk]) / rho);
    const double sP = vinPout ? rho * m * m : Pp / L;
    const double sV = vinPout ? m : W * sP;
    logDebug("%-30s: %7.5e\n", "scaleFactor  was", sV);
    logDebug("%-30s: %7.5e\n", "scaleFactorP was ", sP);

    std::string fieldName =
        withEnding(path, outputName.size() >= 4 ? outputName.substr(outputName.size() - 4) : outputName);
    std::FILE* file = std::fopen(fieldName.c_str(), "rb");
    if (!file) {
        fieldName = withEnding(path, "_end.ppc");
        file = std::fopen(fieldName.c_str(), "rb");
    }
    if (!file) {
        logError("No moment file found for restart!\n");
        return;
    }
    // Header, then one record of pressure, u, v, w per cell of this grid.
    const std::uint64_t valueSize = inFloat ? 4 : 8;
    const std::uint64_t needed = 6 + 4 * valueSize * s.n;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(fieldName, ec);
    if (ec || size != needed) {
        std::fclose(file);
        logError("Error reading %s: the restart field file holds %llu bytes, but %llu are needed for %llu cells.\n",
                 fieldName.c_str(), static_cast<unsigned long long>(ec ? 0 : size),
                 static_cast<unsigned long long>(needed), static_cast<unsigned long long>(s.n));
        return;
    }
    std::fseek(file, 6, SEEK_SET);
    Vector* fields[4] = {&s.p, &s.u, &s.v, &s.w};
    for (Vector* field : fields)
        field->resize(s.n);
    for (std::uint64_t l = 0; l < s.n; ++l) {
        for (Vector* field : fields) {
            double value = 0.0;
            bool ok = false;
            if (inFloat) {
                float x = 0.0F;
                ok = std::fread(&x, 4, 1, file) == 1;
                value = x;
            } else {
                ok = std::fread(&value, 8, 1, file) == 1;
            }
            if (!ok) {
                std::fclose(file);
                logError("Error reading %s: the file ended early.\n", fieldName.c_str());
                return;
            }
            *field->at(l) = value;
        }
    }
    std::fclose(file);

    const std::array<double, 3> fCurrent{s.forceX, s.forceY, s.forceZ};
    const std::uint64_t Nd = N[static_cast<std::size_t>(s.flowDir)];
    const std::uint64_t strideD = s.flowDir == 0 ? 1 : (s.flowDir == 1 ? s.nx : s.nx * s.ny);
    for (std::uint64_t l = 0; l < s.n; ++l) {
        double& pv = *s.p.at(l);
        if (!layeredPressure || vinPout) {
            pv /= sP;
        } else {
            const double b = static_cast<double>((l / strideD) % Nd);
            pv = (pv / (sP * L / static_cast<double>(Nd)) - (static_cast<double>(Nd) - b - 1.0)) *
                 fCurrent[static_cast<std::size_t>(s.flowDir)];
        }
        pv /= nuOld;
        *s.u.at(l) /= sV;
        *s.v.at(l) /= sV;
        *s.w.at(l) /= sV;
    }
    if (rescale == 1 || rescale == 2)
        for (Vector* vel : {&s.u, &s.v, &s.w}) {
            if (rescale == 1)
                vel->scale(scaleFactor);
            else
                vel->scaleInverse(scaleFactor);
        }
    logDebug("############## The End of Restart File Information ##############\n");
}

void loadRestart(EFVsimple& s, const std::string& fileName, int rescale, double scaleFactor)
{
    if (!fileExists(fileName)) {
        logError("%s file does not exist!\n", fileName.c_str());
        return;
    }
    if (fileName.size() < 4 || fileName.compare(fileName.size() - 4, 4, ".vap") != 0) {
        loadLegacyRestart(s, fileName, rescale, scaleFactor);
        return;
    }
    logDebug("################ Start of reading restart File ################\n");
    TufFile tuf(fileName);
    std::FILE* file = tuf.open(TufFile::readMode);
    if (!file) {
        const std::string text =
            tufOpenErrorText(fileName, tuf, "a velocity/pressure restart file (TUF container \"VAP1\")");
        logError("%s", text.c_str());
        return;
    }
    logDebug("Loading velocities from file %s.\n", fileName.c_str());
    const std::array<std::uint64_t, 3> stored{headerCount(tuf, "Nx", fileName), headerCount(tuf, "Ny", fileName),
                                              headerCount(tuf, "Nz", fileName)};
    std::array<std::int64_t, 6> off{};
    if (tuf.contains("Info:InletOutOffset")) {
        const auto list = readIntList(tuf, "Info:InletOutOffset");
        if (!list || list->size() != 6) {
            logError("The size of Offset in %s is not right!", fileName.c_str());
            return;
        }
        for (std::size_t i = 0; i < 6; ++i)
            off[i] = (*list)[i];
    } else {
        const char* keys[6] = {"InletLengthX", "InletLengthY", "InletLengthZ",
                               "OutletLengthX", "OutletLengthY", "OutletLengthZ"};
        for (std::size_t i = 0; i < 6; ++i)
            off[i] = tuf.contains(keys[i]) ? static_cast<std::int64_t>(headerCount(tuf, keys[i], fileName)) : 0;
    }
    for (std::int64_t value : off)
        if (value < 0) {
            logError("The size of Offset in %s is not right!", fileName.c_str());
            return;
        }

    // The file's flow axis and velocity grid must be those of this run.
    int fileAxis = 2;
    if (tuf.contains("Info:FlowDirection")) {
        fileAxis = tuf.getLong("Info:FlowDirection", 2);
    } else {
        const std::string dir = tuf.get("FlowDirection", "");
        if (dir == "x" || dir == "x+" || dir == "LeftToRightX")
            fileAxis = 0;
        else if (dir == "y" || dir == "y+" || dir == "FrontToBackY")
            fileAxis = 1;
    }
    if (fileAxis != s.flowDir) {
        logError("Error reading %s: the restart field is for flow axis %d, this run flows along axis %d.\n",
                 fileName.c_str(), fileAxis, s.flowDir);
        return;
    }
    if (std::string(tuf.get("Image1:Grids", "")) != "left,front,bottom") {
        logError("Error reading %s: the restart velocities are not on the staggered faces.\n", fileName.c_str());
        return;
    }

    const std::size_t d = static_cast<std::size_t>(s.flowDir);
    const std::array<std::uint64_t, 3> current{s.nx, s.ny, s.nz};
    std::array<std::uint64_t, 3> expected = stored;
    std::array<std::uint64_t, 3> start{0, 0, 0};
    const std::uint64_t Lin = s.inletLength;
    const std::uint64_t Lout = s.outletLength;
    const bool fileLayers = std::any_of(off.begin(), off.end(), [](std::int64_t v) { return v > 0; });
    const std::uint64_t offIn = static_cast<std::uint64_t>(off[d]);
    const std::uint64_t offOut = static_cast<std::uint64_t>(off[d + 3]);
    bool readRegions = false;
    bool extrapolate = false;
    if (s.addInletOut && fileLayers) {
        if (offIn != Lin || offOut != Lout) {
            logError("the inlet or outlet length in the restart results is not equal to the current settings.\n ");
            return;
        }
        expected[d] += Lin + Lout;
        start[d] = Lin;
        readRegions = true;
    } else if (s.addInletOut) {
        if (stored[d] != current[d] && current[d] - Lout - Lin == stored[d]) {
            expected[d] += Lin + Lout;
            start[d] = Lin;
            extrapolate = true;
        }
    } else if (fileLayers) {
        if (stored[d] != current[d] && stored[d] + offIn + offOut == current[d]) {
            expected[d] += offIn + offOut;
            start[d] = offIn;
            readRegions = true;
        }
    }
    const bool noSlip[3] = {s.noSlipX, s.noSlipY, s.noSlipZ};
    for (std::size_t a = 0; a < 3; ++a)
        if (noSlip[a]) {
            expected[a] += 1;
            start[a] = 1;
        }
    if (s.mirrorDomain >= 1 && s.mirrorDomain <= 3)
        expected[static_cast<std::size_t>(s.mirrorDomain - 1)] *= 2;
    if (expected != current) {
        logError("Error reading %s: found nx=%d ny=%d nz=%d in file, but expected nx=%d ny=%d nz=%d.\n",
                 fileName.c_str(), static_cast<int>(stored[0]), static_cast<int>(stored[1]),
                 static_cast<int>(stored[2]), static_cast<int>(current[0]), static_cast<int>(current[1]),
                 static_cast<int>(current[2]));
        return;
    }

    bool layered = true;
    if (tuf.contains("Info:PressureIsPeriodic")) {
        // The writer puts the word "true"; a number counts when not 0.
        const QString text = QString::fromUtf8(tuf.get("Info:PressureIsPeriodic", "")).trimmed();
        bool isNumber = false;
        const long number = text.toLong(&isNumber);
        layered = !(text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || (isNumber && number != 0));
    }
    if (tuf.contains("Info:WriteLayeredPressure"))
        layered = tuf.getLong("Info:WriteLayeredPressure", 1) != 0;
    double E = 0.02;
    E = tuf.getDouble("PressureDifference", E);
    E = tuf.getDouble("Info:PressureDifference", E);
    const std::string experiment = tuf.get("Experiment", "");
    if (experiment == "PressureDrop")
        E = tuf.getDouble("PressureDropInput", E);
    else if (experiment == "MeanVelocity")
        E = tuf.getDouble("PressureDropOutput", E);
    const char* boundaryKeys[3] = {"BoundaryConditionX", "BoundaryConditionY", "BoundaryConditionZ"};
    const bool fileVinPout = std::string(tuf.get(boundaryKeys[fileAxis], "")) == "VinPout";

    double sP = 1.0, sV = 1.0, nu = 1.0;
    s.restartScaleFactors(tuf, sP, sV, nu, E);
    logDebug("%-30s: %7.5e\n", "scaleFactor  was", sV);
    logDebug("%-30s: %7.5e\n", "scaleFactorP was ", sP);
    // Stored box: the stored extents placed at the start corner (along the
    // mirror axis only the stored half).
    readVapData(s, tuf, file, fileName, stored, start, stored);
    tuf.close();
    if (readRegions) {
        if (offIn != 0)
            readRestartRegion(s, fileName, true);
        if (offOut != 0)
            readRestartRegion(s, fileName, false);
    } else if (extrapolate) {
        s.extrapolateInletLayers();
        s.extrapolateOutletLayers();
    }

    const std::array<double, 3> force{s.forceX, s.forceY, s.forceZ};
    const std::uint64_t T = static_cast<std::uint64_t>(off[static_cast<std::size_t>(fileAxis)]) +
                            stored[static_cast<std::size_t>(fileAxis)] +
                            static_cast<std::uint64_t>(off[static_cast<std::size_t>(fileAxis) + 3]);
    for (std::uint64_t k = 0; k < s.nz; ++k)
        for (std::uint64_t j = 0; j < s.ny; ++j)
            for (std::uint64_t i = 0; i < s.nx; ++i) {
                const std::uint64_t l = i + s.nx * (j + s.ny * k);
                double pv = *s.p.at(l);
                if (!layered || fileVinPout)
                    pv /= sP;
                *s.u.at(l) /= sV;
                *s.v.at(l) /= sV;
                *s.w.at(l) /= sV;
                if (layered && !fileVinPout) {
                    const double c = static_cast<double>(d == 0 ? i : (d == 1 ? j : k));
                    const double Td = static_cast<double>(T);
                    pv = (pv / (E / Td) - Td + 1.0 + c) * force[static_cast<std::size_t>(fileAxis)];
                }
                *s.p.at(l) = pv / nu;
            }
    if (s.mirrorDomain >= 1 && s.mirrorDomain <= 3) {
        const std::size_t m = static_cast<std::size_t>(s.mirrorDomain - 1);
        Vector* comp[3] = {&s.u, &s.v, &s.w};
        for (std::uint64_t k = 0; k < s.nz; ++k)
            for (std::uint64_t j = 0; j < s.ny; ++j)
                for (std::uint64_t i = 0; i < s.nx; ++i) {
                    std::array<std::uint64_t, 3> x{i, j, k};
                    if (x[m] < current[m] / 2)
                        continue;
                    std::array<std::uint64_t, 3> y = x;
                    y[m] = current[m] - 1 - x[m];
                    const std::uint64_t to = x[0] + s.nx * (x[1] + s.ny * x[2]);
                    const std::uint64_t from = y[0] + s.nx * (y[1] + s.ny * y[2]);
                    for (std::size_t c = 0; c < 3; ++c)
                        *comp[c]->at(to) = c == m ? *comp[c]->at(from) : -*comp[c]->at(from);
                    *s.p.at(to) = -*s.p.at(from);
                }
    }
    if (rescale == 1 || rescale == 2)
        for (Vector* f : {&s.u, &s.v, &s.w}) {
            if (rescale == 1)
                f->scale(scaleFactor);
            else
                f->scaleInverse(scaleFactor);
        }
    logDebug("############## End of reading restart file ##############\n");
}

void readControlFile(EFVsimple& /*solver*/, const std::string& fileName, double& relaxVelocity,
                     double& relaxPressure)
{
    std::FILE* file = std::fopen(fileName.c_str(), "r");
    if (!file) {
        logDebug("Couldn't open control file: %s\n", fileName.c_str());
        logDebug("RelaxationVelocity and RelaxationPressure are not changed.\n");
        logDebug("Please try again.\n");
        return;
    }
    logDebug("################ The Information of Control File ################\n");
    StringMap map;
    map.read(file, true);
    std::fclose(file);
    solverInput input(map, fileName);
    const double velocity = input.getDouble(keys::text::RelaxationVelocity, false, relaxVelocity);
    const double pressure = input.getDouble(keys::text::RelaxationPressure, false, relaxPressure);
    // A factor outside (0, 2] would stall or blow up the running solve.
    auto take = [](const char* key, double value, double& factor) {
        if (std::isfinite(value) && value > 0.0 && value <= 2.0)
            factor = value;
        else
            logDebug("%s %g of the control file is ignored: it must lie in (0, 2].\n", key, value);
    };
    take(keys::text::RelaxationVelocity, velocity, relaxVelocity);
    take(keys::text::RelaxationPressure, pressure, relaxPressure);
}

void EFVsimple::saveRestart(Vector& pf, const Vector& uf, const Vector& vf, const Vector& wf,
                            const std::string& fileName, const s_field& grid) const
{
    if (fileName.empty())
        return;
    FlowOutput::Inputs in;
    in.creatorName = solverName;
    in.p = &pf;
    in.u = &uf;
    in.v = &vf;
    in.w = &wf;
    in.stoppingFlag = flag;
    in.iterations = static_cast<std::int32_t>(iterations);
    in.runtime = runtime;
    in.memoryUsage = MemoryTracker::instance().peak();
    in.structure = &grid;
    in.force = {forceX, forceY, forceZ};
    in.voxelLength = voxelLength;
    in.viscosity = viscosity;
    in.density = density;
    in.pressureDifference = pressureDifference;
    in.boxel = {dx, dy, dz}; // relative lengths; the writer multiplies by voxelLength
    in.forceFile.assign(1, ' '); // one blank: no force file
    in.mirrorAxis = mirrorDomain;
    in.symmetric = {symmetricX, symmetricY, symmetricZ};
    in.vinPout = {vinPoutX, vinPoutY, vinPoutZ};
    in.noSlip = {noSlipX, noSlipY, noSlipZ};
    in.inletOutlet = addInletOut;
    in.inletLength = static_cast<std::uint32_t>(inletLength);
    in.outletLength = static_cast<std::uint32_t>(outletLength);
    FlowOutput output(in);
    output.writeFlowField(fileName, outputPrecisionFloat != 0, velocityInterpolation, false, meanVelocity,
                          meanVelocityGiven, false, 0);
}

} // namespace tessaro::pdesolver
