// The flow field, structure files and solver decks of the efficiency command.
#include "modules/filtration/commands/FilterEfficiencyCmd.h"

#include "core/results/ResultInfo.h"
#include "core/TSTufLib/TufFile.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1Char>

#include <cstdio>
#include <memory>
#include <vector>

namespace tessaro {

namespace {

// One text for two refusals in loadFlowField: a result of another module, and a release that is
// too old or unknown.
const QString kWrongFlowResult = QStringLiteral(
    "Cannot load flow from given flow result file.\n"
    "Only Hydrelo or Colamer result files from Tessaro 2015 or Tessaro 2017 can be used.");

// Deleter for the unique_ptr in rescaleFlowFile, so the output stream is closed on each throw
// between opening it and the explicit close at the end.
struct FileCloser
{
    void operator()(std::FILE* f) const
    {
        if (f != nullptr)
            std::fclose(f);
    }
};

// Reads count values of type T from in, scales them and writes them to out;
// the two streams stand at the same image. Chunked so that a large field
// needs no second full copy.
template <typename T>
bool scaleValues(std::FILE* in, std::FILE* out, std::uint64_t count, double factor)
{
    // 65536 values per pass: 512 KiB of doubles or 256 KiB of floats, however large the field is.
    constexpr std::uint64_t kChunk = 1 << 16;
    // A small field gets a buffer of just its own size. With count 0 the buffer is empty, the loop
    // body does not run and the result is true.
    std::vector<T> buffer(static_cast<std::size_t>(std::min(count, kChunk)));
    for (std::uint64_t done = 0; done < count;) {
        // The last pass takes the rest: 100000 values go through as 65536 and then 34464.
        const std::size_t n = static_cast<std::size_t>(std::min(kChunk, count - done));
        // A short read, whether from an error or from the end of the file, ends the work at once.
        // The values written so far stay in the output, so the caller has to treat false as a
        // failed file.
        if (std::fread(buffer.data(), sizeof(T), n, in) != n)
            return false;
        // The product is formed in double and then converted back to T, so a float field is
        // rounded to float after the scaling, not before it.
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = static_cast<T>(buffer[i] * factor);
        if (std::fwrite(buffer.data(), sizeof(T), n, out) != n)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

// All checks of the source come before the target is touched, so a refused source leaves an
// existing target as it was. After that the source is copied as a whole and the two images are
// overwritten in place. The first loop collects the type and offset that the second loop relies
// on. Failures are reported by exceptions, and a target left by a failed write stage is
// incomplete.
void FilterEfficiencyCmd::rescaleFlowFile(const QString& source, const QString& target, double factor)
{
    TufFile container(source);
    if (container.openTyped(TufFile::readMode, "VAP1") == nullptr)
        throw FileReadError(QString::fromStdString(container.getErrorMessage()));
    // The default of -1 sends a missing extent into the same refusal as a negative one. An extent
    // of 0 is accepted and gives zero cells.
    const std::int64_t n[3] = {container.getInt64("Nx", -1), container.getInt64("Ny", -1),
                               container.getInt64("Nz", -1)};
    if (n[0] < 0 || n[1] < 0 || n[2] < 0)
        throw FileReadError(fileReadErrorText(source, QString("extents %1 x %2 x %3").arg(n[0]).arg(n[1]).arg(n[2]),
                                              "non-negative counts Nx, Ny and Nz"));
    // The conversion to unsigned has to follow the sign check: a -1 would turn into a huge count
    // here.
    const std::uint64_t cells = std::uint64_t(n[0]) * std::uint64_t(n[1]) * std::uint64_t(n[2]);

    // What the copy needs to know of one image. The first three members are given in the table
    // below; isDouble and offset are filled in while the source is checked.
    struct Image
    {
        int index;
        int components;
        const char* wrongType;
        bool isDouble = false;
        long offset = 0;
    };
    // Velocity has three values per cell and pressure one. Both get the same factor, because in a
    // Stokes flow both are proportional to the mean velocity.
    Image images[2] = {{1, 3, "Velocity is neither float or double."}, {2, 1, "Pressure is neither float or double."}};
    for (Image& image : images) {
        const std::string key = "Image" + std::to_string(image.index) + ":Types";
        // Only the first entry of the type list counts. An empty list becomes an empty string and
        // is refused by the next test.
        const std::vector<std::string> types = container.getStringVector(key.c_str(), {});
        const std::string type = types.empty() ? std::string() : types.front();
        if (type != "double" && type != "float")
            throw FileReadError(fileReadErrorText(source, image.wrongType));
        image.isDouble = type == "double";
        // Worked example: 100 x 100 x 100 cells of float velocity need 1000000 * 3 * 4 = 12000000
        // bytes.
        const std::uint64_t bytes =
            cells * std::uint64_t(image.components) * (image.isDouble ? sizeof(double) : sizeof(float));
        // The image may be larger than needed, but not smaller: scaleValues would run past its end
        // into whatever follows.
        if (container.imageByteSize(image.index) < bytes)
            throw FileReadError(fileReadErrorText(source,
                                                  QString("%1 bytes in image %2").arg(container.imageByteSize(image.index)).arg(image.index),
                                                  QString("%1 bytes for %2 cells").arg(bytes).arg(cells)));
        std::FILE* in = container.seekToImage(image.index);
        if (in == nullptr)
            throw FileReadError(QString::fromStdString(container.getErrorMessage()));
        // The position is taken from the source but used in the copy. That works because the copy
        // is identical byte for byte until the scaling starts.
        image.offset = std::ftell(in);
    }

    // The copy keeps the header and the layout as they are; only the values
    // of the two images are replaced by their scaled values.
    QFile::remove(target);
    // QFile::copy does not overwrite an existing file, which is why the target is removed first.
    if (!QFile::copy(source, target))
        throw FileWriteError(fileWriteErrorText(target, "The flow field could not be copied."));
    // Mode "r+b" opens the copy for update without truncating it; a "w" mode would wipe the header
    // that was just copied. The "b" keeps platforms with text translation from altering the binary
    // values.
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(QFile::encodeName(target).constData(), "r+b"));
    if (!out)
        throw FileWriteError(fileWriteErrorText(target));
    for (const Image& image : images) {
        // The source has to be positioned again, since the first loop left it at the last image
        // and each scaling pass moves it on.
        std::FILE* in = container.seekToImage(image.index);
        if (in == nullptr || std::fseek(out.get(), image.offset, SEEK_SET) != 0)
            throw FileWriteError(fileWriteErrorText(target));
        // Counts single values, not cells: the velocity of 1000 cells is 3000 values.
        const std::uint64_t count = cells * std::uint64_t(image.components);
        const bool ok = image.isDouble ? scaleValues<double>(in, out.get(), count, factor)
                                       : scaleValues<float>(in, out.get(), count, factor);
        if (!ok)
            throw FileWriteError(fileWriteErrorText(target, "The scaled flow field could not be written."));
    }
    // Buffered data may reach the disk only on closing, so the result of fclose must be checked
    // and cannot be left to the deleter. release() gives up ownership first; otherwise the stream
    // would be closed twice.
    if (std::fclose(out.release()) != 0)
        throw FileWriteError(fileWriteErrorText(target));
    container.close();
}

// Takes mean velocity, pressure drop and flow field file from an existing result instead of a
// solver run, and so fills the members that writeTrackerDeck and the evaluation build on. Where
// the values stand depends on module and release. Rescaling comes last, because it needs the mean
// velocity and the file name read before.
void FilterEfficiencyCmd::loadFlowField(const QString& resultFile)
{
    const ResultInfo info(resultFile);
    const QString module = info.getModuleName();
    SettingsMap results = info.getResultMap();
    SettingsMap parameters = info.getParameterMap();
    const int release = info.getHeader().getReleaseNumber();
    const QString folder = info.getDataFolder();
    if (module == "Hydrelo") {
        meanVelocity = results.getDouble("AverageVelocityZ3");
        pressureDrop = results.getDouble("PressureDropZ");
        // Only the file name of the stored path is used and joined to the data folder of this
        // result. A stored "/old/place/Flow.vap" is thus looked up as "Flow.vap" in the present
        // folder, so a result moved together with its data still loads.
        flowFieldFile = folder + "/" + QFileInfo(results.getString("PdeSolutionFileZ")).fileName();
    } else if (module == "Colamer") {
        // Colamer results before this release have both values in the parameter map, not in the
        // result map.
        if (release >= Release2017) {
            meanVelocity = results.getDouble("MeanVelocity");
            pressureDrop = results.getDouble("PressureDrop");
        } else {
            meanVelocity = parameters.getDouble("Velocity");
            pressureDrop = parameters.getDouble("PressureDrop");
        }
        flowFieldFile = folder + "/" + QFileInfo(results.getString("MomentsFile")).fileName();
    } else {
        throw FileReadError(fileReadErrorText(resultFile, kWrongFlowResult));
    }

    // This applies to both modules. The unknown release is tested by name, so the refusal does not
    // depend on how its value compares with the real releases.
    if (release < Release2015 || release == UnknownRelease)
        throw FileReadError(fileReadErrorText(resultFile, kWrongFlowResult));
    // Only for this module and release is the fluid taken from the result file; in the other cases
    // the fluid members keep the values they have.
    if (release == Release2015 && module == "Colamer") {
        fluidName = parameters.contains("Fluid") ? parameters.getString("Fluid") : QStringLiteral("Manual");
        viscosity = parameters.getDouble("Viscosity");
        density = parameters.getDouble("Density");
        SettingsMap input = info.getInputMap();
        // The push enters the section and the pop below leaves it again. Temperature is optional,
        // and without it the member is left unchanged.
        input.push("FlowSolver");
        if (input.contains("Temperature"))
            temperature = input.getDouble("Temperature");
        input.pop(1);
    }

    if (rescale) {
        // A Stokes flow scales linearly with its mean velocity; a field at
        // rest has no scale to start from.
        if (meanVelocity == 0.0)
            throw CmdError("Cannot rescale a flow field with mean velocity 0.");
        // Example: going from a mean velocity of 0.1 to 0.25 gives the factor 2.5, and a pressure
        // drop of 40 becomes 100.
        const double factor = rescaledVelocity / meanVelocity;
        // The absolute path stays valid if the working directory changes later. The original field
        // is not modified; from here on flowFieldFile names the rescaled copy.
        const QString target = QDir::current().absoluteFilePath("RescaledFlow.vap");
        rescaleFlowFile(flowFieldFile, target, factor);
        flowFieldFile = target;
        meanVelocity = rescaledVelocity;
        pressureDrop *= factor;
    }
}

void FilterEfficiencyCmd::writeStructureFile(const QString& fileName) const
{
    if (structure == nullptr)
        throw CmdError("You need a structure in memory to do this.");
    VolumeFileTST file(fileName);
    VolumeFileTST::MaterialList list;
    // The list has a fixed size. If there are fewer materials, the remaining entries keep their
    // defaults; surplus materials are ignored.
    for (std::size_t i = 0; i < list.size() && i < materials.size(); ++i)
        list[i] = materials[i];
    file.setConstituentMaterials(list);
    if (!file.writeStructure(*structure, voxelLength))
        throw FileWriteError(fileWriteErrorText(fileName));
}

// Writes Flow.pde for runFlowSolver into the current directory. The names given here for the
// solution, the log and the results are the ones runFlowSolver reads afterwards, so they have to
// be changed in both places together.
void FilterEfficiencyCmd::writeFlowDeck()
{
    SettingsMap deck;
    deck.put("Equation", flowSource == SimpleFFT ? "STOKES_DUROZOZUV" : "STOKES");
    deck.put("GeometryDescriptionFile", "Flow.tst");
    deck.put("SolutionOutputFile", "FlowField.vap");
    // Each solver adds its own options; the keys after this chain are common to all of them.
    if (flowSource == EJ) {
        ejOptions.writeDeck(deck);
        deck.put("DoNotSaveRestart", 1);
        deck.put("EstimateForFFTW", "1");
        deck.put("RUZeroriType", "DORizize");
        deck.put("NumberOfCheckPoints", numberOfCheckPoints);
        deck.put("SlipLength", "0.0");
    } else if (flowSource == Ramix) {
        ramixOptions.writeDeck(deck);
        ramixExpertOptions.writeDeck(deck);
    } else if (flowSource == SimpleFFT) {
        durozoZUVOptions.writeDeck(deck);
        deck.put("RestartSaveIntervalTime", 21600);
        deck.put("DurozoZUVSolverType", "SIMPLE");
        deck.put("NumberOfCheckPoints", numberOfCheckPoints);
        deck.put("SlipLength", "0.0");
    }
    deck.put("FlowDirection", "z");
    deck.put("VelocityInterpolation", "NONE");
    deck.put("NumberOfProcesses", flowParallel.getNumberOfProcesses());
    deck.put("LogFileName", "FlowSolver.log");
    deck.put("VoxelLength", voxelLength);
    deck.put("PhysicalViscosity", viscosity);
    deck.put("PhysicalDensity", density);
    deck.put("MeanVelocity", meanVelocity);
    // The solver drives the flow by the mean velocity; the pressure
    // difference is only its start value.
    deck.put("PressureDifference", 666);
    deck.put("ResultsFileName", "FlowResults.txt");
    deck.put("WriteLayeredPressure", "1");
    deck.put("ProjectDirectory", QDir::currentPath());
    deck.put("OutputPrecisionFloat", "1");
    if (!deck.writeFile("Flow.pde", false, false))
        throw FileWriteError(fileWriteErrorText("Flow.pde", deck.errorText()));
}

// Needs the deck from writeFlowDeck in the current directory. On success pressureDrop and
// flowFieldFile describe the new field, just as they do after loadFlowField, so the tracking does
// not depend on where the field came from.
void FilterEfficiencyCmd::runFlowSolver()
{
    // If no host file is written, the word SCRIPT takes its place, so the argument list below
    // keeps its length and order.
    const QString machines = flowParallel.writeHostFile("machines_flow.txt") ? QStringLiteral("machines_flow.txt")
                                                                             : QStringLiteral("SCRIPT");
    QString script;
    QString title = "DurozoZUV";
    QString module;
    // EJ and SimpleFFT have separate scripts for MPI runs, while Ramix uses one script in both
    // cases.
    if (flowSource == EJ) {
        script = flowParallel.isMPI() ? "stokes_fi_parallel" : "stokes_fi";
        module = "DORizize";
    } else if (flowSource == SimpleFFT) {
        script = flowParallel.isMPI() ? "durozozuv_parallel" : "stokes_durozozuv";
        module = "DurozoZUVStokes";
    } else {
        script = "stokes_ramix";
        title = "Ramix-Stokes";
        module = "RamixStokes";
    }
    ScriptManager manager({flowParallel.getHostMode(), script, "Flow.pde",
                           QString::number(flowParallel.getNumberOfProcesses()),
                           QString::number(flowParallel.getNumberOfMachines()), machines},
                          title, flowParallel.getNumberOfCores());
    manager.setModuleName(module);
    manager.setProgressGraph(true);
    if (!manager.run())
        throw CmdError(manager.getErrorMessage());

    SettingsMap results;
    if (!results.readFile("FlowResults.txt"))
        throw CmdError(results.errorText());
    // The computed pressure difference replaces the earlier value of the member; the figure in the
    // deck was only a start value.
    pressureDrop = results.getDouble("PhysicalPressureDifference");
    flowFieldFile = QDir::currentPath() + "/FlowField.vap";
    SettingsMap& log = getResultMap();
    // The push and the pop further down form a pair, so the figures and the imported solver log
    // end up in the section Flow and later entries do not.
    log.push("Flow");
    log.put("Iterations", results.getInt("Iterations"), "1");
    log.put("Runtime:Total", manager.runTime(), "s");
    importLogMap("FlowSolver.log");
    log.pop(1);
}

// Writes one deck, or two if derozuvForce is set. In that case both decks name Derozuv.esf as
// force file, and this shared name is what links them.
void FilterEfficiencyCmd::writeDerozuvDecks()
{
    // Both decks take their charges through this one function, so they cannot differ in them.
    const auto charges = [this](SettingsMap& deck) {
        if (!useSurfaceChargePerID) {
            deck.put("SurfaceChargeDensity", electrostaticSurfaceCharge);
            return;
        }
        const QStringList ids = surfaceChargeIDList.split(',', Qt::SkipEmptyParts);
        const QStringList values = surfaceChargeList.split(',', Qt::SkipEmptyParts);
        // The lists are paired by position and the longer one is cut. IDs "1, 3" with values
        // "2e-6, 5e-6" give Material01:SurfaceChargeDensity = 2e-6 and
        // Material03:SurfaceChargeDensity = 5e-6.
        for (qsizetype i = 0; i < ids.size() && i < values.size(); ++i)
            deck.put(QStringLiteral("Material%1:SurfaceChargeDensity").arg(ids[i].trimmed().toInt(), 2, 10,
                                                                             QLatin1Char('0')),
                     values[i].trimmed().toDouble());
    };
    SettingsMap deck;
    if (derozuvForce) {
        deck.put("Equation", "DEROZUV");
        deck.put("DirichletBoundaryOffset", dirichletBoundaryOffset);
        deck.put("VoxelLength", voxelLength);
        charges(deck);
        deck.put("Permittivity", 8.854188e-12);
        deck.put("GeometryDescriptionFile", "Tracker.tst");
        deck.put("LogFileName", "DerozuvForce.log");
        deck.put("ForceFile", "Derozuv.esf");
        deck.put("ProjectDirectory", QDir::currentPath());
        if (!deck.writeFile("DerozuvForce.pde", false, false))
            throw FileWriteError(fileWriteErrorText("DerozuvForce.pde", deck.errorText()));
        // The second deck starts empty, so it holds just the keys put below.
        deck.clear();
    }
    deck.put("Equation", "DEROZUV");
    deck.put("DirichletBoundaryOffset", dirichletBoundaryOffset);
    deck.put("NumberOfProcesses", derozuvParallel.getNumberOfProcesses());
    deck.put("VoxelLength", voxelLength);
    charges(deck);
    deck.put("Permittivity", 8.854188e-12);
    deck.put("GeometryDescriptionFile", "Tracker.tst");
    deck.put("SolutionOutputFile", "Derozuv.est");
    deck.put("LogFileName", "Derozuv.log");
    deck.put("ProjectDirectory", QDir::currentPath());
    if (derozuvForce)
        deck.put("ForceFile", "Derozuv.esf");
    if (!deck.writeFile("Derozuv.pde", false, false))
        throw FileWriteError(fileWriteErrorText("Derozuv.pde", deck.errorText()));
}

// The general options come first and the assignments below override them, so the order matters.
// The names Tracker.tst and Derozuv.est have to match the ones in writeDerozuvDecks.
void FilterEfficiencyCmd::setTrackerOptions(ParticleSimulationInput& options) const
{
    fillTrackerOptions(options);
    // Axis 2, counted from 0, is z, the same direction as in the flow deck.
    options.flowDirection = 2;
    options.diffusionOnly = false;
    options.maximalTime = maximalTime;
    options.slidingOn = slidingOn;
    options.withDerozuv = useDErozuv;
    options.derozuvFileName = "Derozuv.est";
    options.geometryFileName = "Tracker.tst";
    options.outletLength = outletLength;
    // Set by loadFlowField or runFlowSolver, one of which has to come before this call.
    options.momentsFileName = flowFieldFile;
    // Without the flag the name stays as fillTrackerOptions left it.
    if (useInitialParticleFile)
        options.initialParticlesFileName = initialParticleFileName;
    options.particleMotionUDFFileName = particleMotionUDFFileName;
    options.storeTrajectories = writeTrajectoryFile;
    options.storeCollisions = true;
    options.useParticleMotionUDF = useParticleMotionUDF;
    options.trapCodeStalledParticles = trapCodeStalledParticles;
    options.writeAtDistance = true;
    options.writeAtFixedTimes = false;
    options.timeStep = 0.0;
    options.randomSeed = randomSeed;
    options.distribution = particleDistribution;
    options.usePassThroughModel = false;
}

void FilterEfficiencyCmd::writeTrackerDeck()
{
    ParticleSimulationInput options;
    setTrackerOptions(options);
    SettingsMap deck;
    options.write(deck);
    if (!deck.writeFile("tracker.pde", false, false))
        throw CmdError(deck.errorText());
}

}  // namespace tessaro
