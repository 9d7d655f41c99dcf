/*
 * Opens the restart data of an earlier run in either of two formats, checks it against the grid of
 * the present run and fills a plan with placement, scales and precision; the field values
 * themselves are left for the caller to read. openVapRestart takes everything from the header of
 * one container, while openLegacyRestart combines a deck, a result key file and a raw field file.
 * Both write their plan only after the last check has passed, so a refused file leaves it
 * unchanged. The region helpers name the separate inlet and outlet files and give the box of the
 * grid each one fills.
 */
#include "tools/pdesolver/simple/RestartInput.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/vocabulary/KeyVocabularyText.h"
#include "tools/generators/input/solverInput.h"
#include "tools/pdesolver/TufOpenError.h"
#include "tools/pdesolver/simple/SimpleServices.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tessaro::pdesolver {

// Gives the factors between stored physical fields and this run's numerical ones. Scales recorded
// in the file win over derived ones; otherwise they follow from a characteristic velocity U, and a
// velocity-inlet/pressure-outlet axis overrides whatever was derived before it. The force along
// flowDir must not be 0 unless a mean velocity is given.
void restartScaleFactors(const RestartRun& run, const StringMap& info, double& pressureScale, double& velocityScale,
                         double& numViscosity, double dpFile)
{
    const std::size_t a = static_cast<std::size_t>(run.flowDir);
    const double N = static_cast<double>(run.extents[a]);
    const double f = run.force[a];
    double U = std::sqrt(run.pressureDifference / f / run.density / N);
    if (run.meanVelocityGiven)
        U = run.meanVelocity;
    // Set before the early return below, so the viscosity is filled in for every kind of file.
    // With viscosity 0.001, U = 0.01, voxel length 1e-6 and density 1000 it becomes 100.
    numViscosity = run.viscosity / U / run.voxelLength / run.density;
    if (info.contains("Info:ScaleFactorPressure") && info.contains("Info:ScaleFactorVelocity")) {
        pressureScale = info.getDouble("Info:ScaleFactorPressure", 1.0);
        velocityScale = info.getDouble("Info:ScaleFactorVelocity", 1.0);
        return;
    }
    if (run.meanVelocityGiven) {
        // With a given mean velocity the two pressure differences need not agree, so their ratio
        // rescales both pressure and velocity; a mirrored domain doubles that ratio.
        pressureScale = dpFile / run.pressureDifference;
        if (run.mirrorDomain != 0)
            pressureScale *= 2.0;
        velocityScale = U * pressureScale;
    } else {
        velocityScale = U;
        pressureScale = 1.0;
    }
    if (run.vinPout[0] || run.vinPout[1] || run.vinPout[2]) {
        velocityScale = U;
        // Density times U squared: U = 0.02 and density 1000 give a pressure scale of 0.4.
        pressureScale = U * run.density * U;
    }
}

std::uint64_t restartHeaderCount(const TufFile& tuf, const char* key, const std::string& fileName)
{
    const char* text = tuf.get(key, "");
    std::uint64_t value = 0;
    // The limit is the largest 32-bit unsigned value. An absent key arrives here as empty text.
    if (!TufFile::parseCount(text, 0xFFFFFFFFULL, value))
        logError("Error reading %s: the key %s is not a count (found \"%s\").\n", fileName.c_str(), key, text);
    return value;
}

bool restartImageIsDouble(const TufFile& tuf, const char* key)
{
    const std::string types = tuf.get(key, "");
    // The first entry speaks for the whole image: "double,double,double" gives true. Without a
    // comma the entire text is compared, and an absent key gives false.
    return types.substr(0, types.find(',')) == "double";
}

bool restartBlockFits(const std::array<std::uint64_t, 3>& stored, const std::array<std::uint64_t, 3>& size)
{
    // The comparison goes axis by axis, so 10 x 20 x 30 does not fit 30 x 20 x 10 although the
    // cell counts agree.
    if (stored == size)
        return true;
    logError("The data size [%d %d %d] in .vap does not fit the asked domain [%d %d %d]!\n",
             static_cast<int>(stored[0]), static_cast<int>(stored[1]), static_cast<int>(stored[2]),
             static_cast<int>(size[0]), static_cast<int>(size[1]), static_cast<int>(size[2]));
    return false;
}

// The header decides in turn the stored size, the inlet and outlet layers, the flow axis, the
// position in the run's grid and the scaling. file is set before these checks, so when a later one
// returns false the open handle is still the caller's to close.
bool openVapRestart(TufFile& tuf, std::FILE*& file, const std::string& fileName, const RestartRun& run,
                    VapRestartPlan& plan)
{
    file = run.requiredTag.empty() ? tuf.open(TufFile::readMode) : tuf.openTyped(TufFile::readMode, run.requiredTag);
    if (!file) {
        const std::string text =
            tufOpenErrorText(fileName, tuf, "a velocity/pressure restart file (TUF container \"VAP1\")");
        logError("%s", text.c_str());
        return false;
    }
    logDebug("Loading velocities from file %s.\n", fileName.c_str());
    const std::array<std::uint64_t, 3> stored{restartHeaderCount(tuf, "Nx", fileName),
                                              restartHeaderCount(tuf, "Ny", fileName),
                                              restartHeaderCount(tuf, "Nz", fileName)};
    // Inlet lengths along x, y, z, then outlet lengths along x, y, z; the entries for axis a are
    // therefore a and a + 3.
    std::array<std::int64_t, 6> off{};
    if (tuf.contains("Info:InletOutOffset")) {
        const auto list = readIntList(tuf, "Info:InletOutOffset");
        if (!list || list->size() != 6) {
            logError("The size of Offset in %s is not right!", fileName.c_str());
            return false;
        }
        for (std::size_t i = 0; i < 6; ++i)
            off[i] = (*list)[i];
    }
    const char* keys[6] = {"InletLengthX", "InletLengthY", "InletLengthZ",
                           "OutletLengthX", "OutletLengthY", "OutletLengthZ"};
    // The single-length keys fill in when the offset list is absent, or replace it entry by entry
    // when the run asks for that; an entry without its own key keeps the list's value.
    const bool readKeys = run.lengthKeysReplaceOffsets || !tuf.contains("Info:InletOutOffset");
    for (std::size_t i = 0; i < 6; ++i)
        if (readKeys && tuf.contains(keys[i]))
            off[i] = static_cast<std::int64_t>(restartHeaderCount(tuf, keys[i], fileName));
    // The lengths become unsigned further down, where a negative one would turn into a huge
    // extent.
    for (std::int64_t value : off)
        if (value < 0) {
            logError("The size of Offset in %s is not right!", fileName.c_str());
            return false;
        }

    // A file of another flow axis is taken as it lies: its axis only picks
    // the layers and the force that undo its layered pressure.
    int fileAxis = 2;
    if (tuf.contains("Info:FlowDirection")) {
        fileAxis = tuf.getLong("Info:FlowDirection", 2);
    } else {
        // Text that names neither x nor y, or no text at all, leaves the axis at z.
        const std::string dir = tuf.get("FlowDirection", "");
        if (dir == "x" || dir == "x+" || dir == "LeftToRightX")
            fileAxis = 0;
        else if (dir == "y" || dir == "y+" || dir == "FrontToBackY")
            fileAxis = 1;
    }
    if (fileAxis < 0 || fileAxis > 2) {
        logError("Error reading %s: the key Info:FlowDirection is %d, expected 0, 1 or 2.\n", fileName.c_str(),
                 fileAxis);
        return false;
    }
    // The velocities must lie on the faces this solver stores them on.
    if (std::string(tuf.get("Image1:Grids", "")) != "left,front,bottom") {
        logError("Error reading %s: the restart velocities are not on the staggered faces.\n", fileName.c_str());
        return false;
    }

    const std::size_t d = static_cast<std::size_t>(run.flowDir);
    const std::array<std::uint64_t, 3>& current = run.extents;
    // expected starts as the stored size and grows by whatever the run adds around it, until it
    // must equal the run's extents exactly; start is where the stored block begins inside them.
    std::array<std::uint64_t, 3> expected = stored;
    std::array<std::uint64_t, 3> start{0, 0, 0};
    const std::uint64_t Lin = run.inletLength;
    const std::uint64_t Lout = run.outletLength;
    const bool fileLayers = std::any_of(off.begin(), off.end(), [](std::int64_t v) { return v > 0; });
    const std::uint64_t offIn = static_cast<std::uint64_t>(off[d]);
    const std::uint64_t offOut = static_cast<std::uint64_t>(off[d + 3]);
    bool readRegions = false;
    bool extrapolate = false;
    // Take 100 stored layers and lengths 10 and 20, so the run has 130 layers and the block starts
    // at 10. If the file has layers too, their lengths must match and region files supply them.
    if (run.addInletOut && fileLayers) {
        if (offIn != Lin || offOut != Lout) {
            logError("the inlet or outlet length in the restart results is not equal to the current settings.\n ");
            return false;
        }
        expected[d] += Lin + Lout;
        start[d] = Lin;
        readRegions = true;
    } else if (run.addInletOut) {
        // The file has no layers of its own, so the added ones are extrapolated, but only if they
        // account for the whole difference in size.
        if (stored[d] != current[d] && current[d] - Lout - Lin == stored[d]) {
            expected[d] += Lin + Lout;
            start[d] = Lin;
            extrapolate = true;
        }
    } else if (fileLayers) {
        // The run did not ask for layers, yet its grid may already contain the file's; then the
        // file's own lengths place the block. With equal sizes the layers are left out.
        if (stored[d] != current[d] && stored[d] + offIn + offOut == current[d]) {
            expected[d] += offIn + offOut;
            start[d] = offIn;
            readRegions = true;
        }
    }
    // A no-slip axis holds one extra layer on its minus side, which the file does not store.
    for (std::size_t a = 0; a < 3; ++a)
        if (run.noSlip[a]) {
            expected[a] += 1;
            start[a] = 1;
        }
    // Values 1 to 3 stand for x to z. Doubling comes after the no-slip layer is added, so 100
    // stored layers with both become 202. start is not touched, so the stored block lies in the
    // lower half.
    if (run.mirrorDomain >= 1 && run.mirrorDomain <= 3)
        expected[static_cast<std::size_t>(run.mirrorDomain - 1)] *= 2;
    if (expected != current) {
        logError("%sError reading %s: found nx=%d ny=%d nz=%d in file, but expected nx=%d ny=%d nz=%d.\n",
                 run.extentsMessagePrefix.c_str(), fileName.c_str(), static_cast<int>(stored[0]), static_cast<int>(stored[1]),
                 static_cast<int>(stored[2]), static_cast<int>(current[0]), static_cast<int>(current[1]),
                 static_cast<int>(current[2]));
        return false;
    }

    // Pressure counts as layered unless the file says otherwise. Info:WriteLayeredPressure is read
    // last and so overrides the periodic flag.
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
    // Each lookup passes the value so far as its default, so the last key present wins: with 1
    // under PressureDifference, 3 under Info:PressureDifference and no experiment-specific key, E
    // ends as 3.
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

    plan.stored = stored;
    plan.start = start;
    for (std::size_t i = 0; i < 6; ++i)
        plan.offsets[i] = static_cast<std::uint64_t>(off[i]);
    plan.readRegions = readRegions;
    plan.extrapolate = extrapolate;
    plan.layered = layered;
    plan.fileVinPout = fileVinPout;
    plan.fileAxis = fileAxis;
    plan.pressureDrop = E;
    const std::size_t b = static_cast<std::size_t>(fileAxis);
    // The length covers the layers of the stored run, for example 10 + 100 + 20 = 130, and is
    // taken along the file's axis, as is the force on the next line.
    plan.layeredLength = plan.offsets[b] + stored[b] + plan.offsets[b + 3];
    plan.layeredForce = run.force[b];
    restartScaleFactors(run, tuf, plan.pressureScale, plan.velocityScale, plan.viscosity, E);
    plan.velocityDouble = restartImageIsDouble(tuf, "Image1:Types");
    plan.pressureDouble = restartImageIsDouble(tuf, "Image2:Types");
    return true;
}

// Swaps the ending after the last dot: "run.vap" gives "run.ivap" for the inflow and "run.ovap"
// for the outflow; a name without a dot just gets the ending appended.
std::string restartRegionName(const std::string& fileName, bool inflow)
{
    const std::size_t dot = fileName.rfind('.');
    return (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + (inflow ? ".ivap" : ".ovap");
}

// Uses the run's own lengths; the longer overload serves layers whose lengths come from the stored
// run.
void restartRegionBox(const RestartRun& run, bool inflow, std::array<std::uint64_t, 3>& start,
                      std::array<std::uint64_t, 3>& size)
{
    restartRegionBox(run, inflow, run.inletLength, run.outletLength, start, size);
}

// Spans the full cross-section, less the no-slip layer, and one layer stack along flowDir.
// outflowLength must not exceed the extent there, since the unsigned subtraction would wrap.
void restartRegionBox(const RestartRun& run, bool inflow, std::uint64_t inflowLength, std::uint64_t outflowLength,
                      std::array<std::uint64_t, 3>& start, std::array<std::uint64_t, 3>& size)
{
    start = {0, 0, 0};
    size = run.extents;
    for (std::size_t a = 0; a < 3; ++a)
        if (run.noSlip[a]) {
            start[a] = 1;
            size[a] -= 1;
        }
    const std::size_t d = static_cast<std::size_t>(run.flowDir);
    // The flow axis is set last and replaces any no-slip shift on it. With an extent of 130 and an
    // outflow length of 20 the outflow box starts at 110.
    start[d] = inflow ? 0 : run.extents[d] - outflowLength;
    size[d] = inflow ? inflowLength : outflowLength;
}

namespace {

bool isVinPout(const char* text)
{
    return QString::fromUtf8(text).compare(QStringLiteral("VinPout"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Cuts four characters whatever they are, so the path is expected to end in a dot and three
// letters: "old.vap" with ".pde" gives "old.pde". A path shorter than four characters yields the
// bare ending.
std::string restartSetFileName(const std::string& path, const std::string& ending)
{
    return (path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string()) + ending;
}

// False means only that the file could not be opened; the content is not judged here.
bool readRestartKeyFile(StringMap& map, const std::string& name)
{
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (!file)
        return false;
    map.read(file, true);
    std::fclose(file);
    return true;
}

// Rebuilds the scaling of the earlier run from its deck and results, since the raw field file
// carries none. On failure no field file stays open; on success plan.file passes to the caller.
bool openLegacyRestart(const std::string& path, const RestartRun& run, LegacyRestartPlan& plan)
{
    const std::string deckName = restartSetFileName(path, ".pde");
    StringMap map;
    // The fallback name has no folder, so it is looked up in the working folder.
    if (!readRestartKeyFile(map, deckName) && !readRestartKeyFile(map, "pde.txt")) {
        logError("Error in solver: restart input file %s not found!\n", deckName.c_str());
        return false;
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
    // The lookup stands to the left of ||, so all three keys are read even after one has matched.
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
    // Only the bare axis letters are accepted here, in either case; "x+" is refused, unlike in the
    // container header.
    if (a < 0) {
        logError("solverInput error: error with FlowDirection\n");
        return false;
    }
    const std::string outputName = input.getString(keys::text::SolutionOutputFile, true, "");
    const double h = map.getDouble(keys::text::VoxelLength, 1.0);

    const std::array<std::uint64_t, 3>& N = run.extents;
    // The extent comes from the present run's grid, taken along the deck's flow axis.
    const double F = static_cast<double>(N[static_cast<std::size_t>(a)]);
    const double U = withMean ? m : std::sqrt(std::fabs(c / 0.01) / rho / F);
    const double nuOld = mu / U / h / rho;
    logDebug("%-30s: %7.5e\n", "Used Viscosity", nuOld);
    const double L = withMean ? rho * 0.01 * F * m * m : c;
    std::array<double, 3> f{0.0, 0.0, 0.0};
    // By construction the force has magnitude 0.01 in either case. With c = 0.02, rho = 1000 and F
    // = 100, U squared is 2e-5 and 0.02 / 1000 / 100 / 2e-5 = 0.01.
    f[static_cast<std::size_t>(a)] = L / rho / F / U / U;

    const std::string resultName = restartSetFileName(path, ".txt");
    // The results go into the same map as the deck. Every deck value needed was copied out above,
    // so a key present in both files cannot change it.
    if (!readRestartKeyFile(map, resultName)) {
        logError("Error in solver: restart input file %s not found!\n", resultName.c_str());
        return false;
    }
    if (!map.contains("PhysicalPressureDifference")) {
        logError("error happens when reading .txt file for restart file.\n");
        return false;
    }
    const double Pp = map.getDouble("PhysicalPressureDifference", 0.0);
    logDebug("%-30s: %7.5e\n", "Calculate PressureDifference", Pp);

    int k = a;
    // Only the entry for axis a was set, so the search ends at a, which is also the starting
    // value.
    for (int t = 2; t >= 0; --t)
        if (std::fabs(f[static_cast<std::size_t>(t)]) > 1e-13) {
            k = t;
            break;
        }
    const std::size_t kk = static_cast<std::size_t>(k);
    // Inverts the force formula above and so returns the velocity U.
    const double W = std::sqrt(L / f[kk] / static_cast<double>(N[kk]) / rho);
    // Otherwise the measured pressure difference over the nominal one scales both fields: Pp =
    // 0.04 and L = 0.02 give sP = 2 and sV = 2 W.
    const double sP = vinPout ? rho * m * m : Pp / L;
    const double sV = vinPout ? m : W * sP;
    logDebug("%-30s: %7.5e\n", "scaleFactor  was", sV);
    logDebug("%-30s: %7.5e\n", "scaleFactorP was ", sP);

    // Only the last four characters of the deck's output name are used: "flow.vel" with path
    // "old.vap" leads to "old.vel".
    std::string fieldName =
        restartSetFileName(path, outputName.size() >= 4 ? outputName.substr(outputName.size() - 4) : outputName);
    std::FILE* file = std::fopen(fieldName.c_str(), "rb");
    if (!file) {
        fieldName = restartSetFileName(path, "_end.ppc");
        file = std::fopen(fieldName.c_str(), "rb");
    }
    if (!file) {
        logError("No moment file found for restart!\n");
        return false;
    }
    // Header, then one record of pressure, u, v, w per cell of this grid.
    const std::uint64_t cells = N[0] * N[1] * N[2];
    const std::uint64_t valueSize = inFloat ? 4 : 8;
    // The file has no extents to check, so its exact size stands in for them: 1000 cells need
    // 16006 bytes in float and 32006 in double, which catches a wrong grid or precision.
    const std::uint64_t needed = 6 + 4 * valueSize * cells;
    std::error_code ec;
    // The error_code form reports failure without throwing, so the open file can still be closed
    // below.
    const std::uintmax_t size = std::filesystem::file_size(fieldName, ec);
    if (ec || size != needed) {
        std::fclose(file);
        logError("Error reading %s: the restart field file holds %llu bytes, but %llu are needed for %llu cells.\n",
                 fieldName.c_str(), static_cast<unsigned long long>(ec ? 0 : size),
                 static_cast<unsigned long long>(needed), static_cast<unsigned long long>(cells));
        return false;
    }
    // Leaves the file positioned at the first cell record.
    std::fseek(file, 6, SEEK_SET);
    plan.file = file;
    plan.fieldName = fieldName;
    plan.asFloat = inFloat;
    plan.layeredPressure = layeredPressure;
    plan.vinPout = vinPout;
    plan.pressureScale = sP;
    plan.velocityScale = sV;
    plan.viscosity = nuOld;
    plan.pressureDifference = L;
    // Extent and force follow the present run's flowDir, not the axis named in the deck.
    plan.flowExtent = N[static_cast<std::size_t>(run.flowDir)];
    plan.flowForce = run.force[static_cast<std::size_t>(run.flowDir)];
    return true;
}

} // namespace tessaro::pdesolver
