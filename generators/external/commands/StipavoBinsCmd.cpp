/*
 * Packs spheres by running a packer, or takes a packing from an existing file, then voxelizes the
 * spheres and installs them as the current structure. The fields are filled from a settings map
 * whose keys depend on the release; run then writes the size distribution and the deck that names
 * it, starts the packer, reads the density it reached and hands the object file to the voxelizing
 * step. The steps are linked through files that share the result name, so their order is fixed.
 * The mode decides whether the voxel length or the height is reported as the outcome.
 */
#include "generators/external/commands/StipavoBinsCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/BuildInfo.h"
#include "core/results/plots/PlotData.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/external/SphereNumbers.h"
#include "generators/external/commands/GeneratorFolderGuard.h"
#include "generators/objectediting/ContactFile.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace tessaro {

namespace {

std::int32_t packingCount(double length, double h)
{
    const double n = length / h;
    return static_cast<std::int32_t>(n >= 0.0 ? n + 0.5 : n - 0.5);
}

// Pads the ID with zeros to two digits: 3 gives Material03 and 12 gives Material12. The blocks
// read and written under SizeDistribution are unpadded (Material1) and count diameters, not IDs.
QString twoDigitMaterialBlock(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

} // namespace

// Mode 0 selects the first command name and every other value the second. The same zero or nonzero
// test later picks the deck's PackMode, the reported results and the flow direction.
StipavoBinsCmd::StipavoBinsCmd(int m)
    : mode(m),
      commandName(m == 0 ? QStringLiteral("Psammel:RozoDezovaz") : QStringLiteral("Psammel:PileSpheres"))
{
}

// Entry 0 of the materials is the matrix, so there must be one more material than diameters: three
// diameters go with three probabilities and four materials. The test for zero types comes before
// types - 1, which would wrap around as an unsigned value.
bool StipavoBinsCmd::checkPreconditions()
{
    const std::size_t types = materials.getMaterials().size();
    if (diameters.size() != probabilities.size() || types == 0 || probabilities.size() != types - 1) {
        m_errorMessage = QStringLiteral("The number of probabilities, diameters and sphere materials must be equal.");
        return false;
    }
    // For a nonzero mode the height is an outcome, reported by run as LengthZ, so the spheres are
    // held against the x and y extents and not against z.
    if (mode != 0) {
        bool any = false;
        double largest = 0.0;
        for (std::size_t i = 0; i < probabilities.size(); ++i) {
            // A size that is never drawn may have any diameter, so it neither fails the check nor
            // counts as the largest. The negated comparison also skips a NaN probability.
            if (!(probabilities[i] > 0.0))
                continue;
            if (diameters[i] <= 0.0) {
                m_errorMessage = QStringLiteral("All aphere diameters must be positive.");
                return false;
            }
            if (!any || diameters[i] > largest)
                largest = diameters[i];
            any = true;
        }
        // With nx = 200, ny = 100 and a voxel length of 1e-6 m the limit is 1e-4 m. A sphere of
        // exactly that diameter still passes.
        const double limit = double(std::min(nx, ny)) * voxelLength;
        if (largest > limit) {
            m_errorMessage = QStringLiteral("The largest sphere diameter (") + QString::number(largest, 'g', 6)
                             + QStringLiteral(" m) is not allowed to be larger than the domain size in x- or "
                                              "y-direction (")
                             + QString::number(limit, 'g', 6) + QStringLiteral(" m).");
            return false;
        }
    }
    return materials.checkMaterialIDLimit(m_errorMessage);
}

// Fills the fields from the map, choosing key names by release, and returns true in every case;
// absent keys take the defaults given here. The two material modes must be known before the
// records are built, since they decide which blocks are read.
bool StipavoBinsCmd::readParameters(SettingsMap& map)
{
    const int r = getRelease();
    materials.compareManualByValue = r > Release2015;
    setResultFileName(map.getString(r > Release2012R2 ? QStringLiteral("ResultFileName") : QStringLiteral("FileName"),
                                    QString()));
    // The same two values sit under other key names up to Release2013, so both branches fill the
    // same fields.
    if (r > Release2013) {
        probabilityMode = map.getBool(QStringLiteral("ProbabilityMode"), false);
        restartFileName = map.getString(QStringLiteral("RestartFileName"), QString());
    } else {
        probabilityMode = map.getBool(QStringLiteral("UseProbabilityAsVolumeFraction"), false);
        restartFileName = map.getString(QStringLiteral("RestartResultFileName"), QString());
    }
    // Before Release2015 the modes are not read from the map. The fixed values lead to the branch
    // below that takes plain material IDs.
    if (r < Release2015) {
        materialMode = QStringLiteral("MaterialID");
        materialIDMode = QStringLiteral("MaterialIDPerMaterial");
    } else {
        materialMode = map.getString(QStringLiteral("MaterialMode"), QString());
        materialIDMode = map.getString(QStringLiteral("MaterialIDMode"), QString());
    }
    numberOfBalls = map.getInt(QStringLiteral("NumberOfBalls"), 0);
    maxSteps = map.getInt(QStringLiteral("NumberOfMaxSteps"), 0);
    maximalTime = map.getDouble(QStringLiteral("MaximalTime"), 0.0);
    packingDensity = map.getDouble(QStringLiteral("PackingDensity"), 0.0);
    randomSeed = map.getInt(QStringLiteral("RandomSeed"), 0);
    sphereDrawType = map.getInt(QStringLiteral("SphereDrawType"), 0);
    forceControl = map.getInt(QStringLiteral("ForceControl"), 0) != 0;
    gravity = map.getBool(QStringLiteral("Gravity"), false);
    trajectories = map.getBool(QStringLiteral("TrajectoriesFile"), false);
    randomStart = map.getBool(QStringLiteral("RandomStart"), false);
    packFromFile = map.getInt(QStringLiteral("PackFromFile"), 0);

    const bool byMaterial = r > Release2014 && materialMode == QLatin1String("Material");
    // Entry 0 of both lists is the matrix and sphere sizes start at entry 1. When materials are
    // given by record, ids keeps its single entry and goes unused, because assignMaterialIDs takes
    // the records alone.
    std::vector<ConstituentMaterial> records(1);
    std::vector<std::int32_t> ids(1, 0);
    if (byMaterial)
        records[0].read(map, r, QStringLiteral("MatrixMaterial"));
    else
        records[0].setPore();

    map.push(QStringLiteral("SizeDistribution"));
    probabilities = map.getDoubleVector(QStringLiteral("Probability"));
    diameters = map.getDoubleVector(QStringLiteral("Diameter"));
    // Material blocks are read just up to the shorter of the two lists. Unequal lengths are not
    // reported here but make checkPreconditions fail.
    const std::size_t n = std::min(probabilities.size(), diameters.size());
    if (!byMaterial) {
        const std::vector<std::int32_t> given = map.getIntVector(
            r < Release2015 ? QStringLiteral("Material") : QStringLiteral("MaterialIDs"));
        // Each listed ID adds a record, even beyond n, so a list that is too long or too short
        // shows up in checkPreconditions as a wrong number of materials.
        for (std::int32_t id : given) {
            ConstituentMaterial solid;
            solid.setManualSolid();
            records.push_back(solid);
            ids.push_back(id);
        }
    } else {
        for (std::size_t i = 1; i <= n; ++i) {
            ConstituentMaterial record;
            record.read(map, r, QStringLiteral("Material") + QString::number(i));
            records.push_back(record);
        }
    }
    map.pop(QStringLiteral("SizeDistribution"));

    // Passes the matrix's fluid on to the records of type 0 or 2, so that they name the same one.
    // This has to happen before the records are moved into materials below.
    if (records[0].hasFluid) {
        for (ConstituentMaterial& m : records) {
            if (m.materialType == 0 || m.materialType == 2) {
                m.hasFluid = 1;
                m.fluidName = records[0].fluidName;
            }
        }
    }
    materials = ConstituentMaterials();
    // The fresh object took the place of the one set up at the start of this method, so the
    // comparison flag has to be set again before the records go in.
    materials.compareManualByValue = r > Release2015;
    materials.setMaterialIDMode(materialIDMode);
    if (byMaterial)
        materials.assignMaterialIDs(std::move(records));
    else
        materials.setMaterials(std::move(records), std::move(ids));

    // Cleared first so that reading a second map into the same command cannot keep the paths or
    // the restart switch of the first.
    restart = false;
    packingFile.clear();
    restartTadFile.clear();
    restartTxtFile.clear();
    // Value 0 packs anew, 1 voxelizes an existing packing and any other nonzero value restarts the
    // packer from one. The files are looked for in a folder beside the named file that carries its
    // base name: "runs/a.b.x" gives "runs/a.b/a.b.tad", as completeBaseName cuts at the last dot.
    if (packFromFile != 0) {
        const QFileInfo info(restartFileName);
        const QString b = info.completeBaseName();
        const QString folder = info.path() + QLatin1Char('/') + b;
        if (packFromFile == 1) {
            packingFile = folder + QLatin1Char('/') + b + QStringLiteral(".tad");
            logDebug("The tad file name is %s\n", qPrintable(packingFile));
        } else {
            restartTadFile = folder + QLatin1Char('/') + b + QStringLiteral(".tad");
            restartTxtFile = folder + QStringLiteral("/restart.txt");
            logDebug("The restart tad-file name is %s\n", qPrintable(restartTadFile));
            restart = true;
        }
    }
    saveTpcFile = map.getBool(QStringLiteral("SaveTpcFile"), false);
    analyzeContacts = map.getBool(QStringLiteral("AnalyzeContacts"), false);
    analyzeCniContacts = map.getBool(QStringLiteral("AnalyzeCniContacts"), false);
    contactDistance = map.getDouble(QStringLiteral("ContactDistance"), 0.0);
    nx = map.getInt(QStringLiteral("NX"), 0);
    ny = map.getInt(QStringLiteral("NY"), 0);
    nz = map.getInt(QStringLiteral("NZ"), 0);
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"), 0.0);
    return true;
}

// Writes the newer key names whatever release the parameters were read under, for example
// ProbabilityMode. The nesting mirrors readParameters, so a block moved here must be moved there
// as well.
bool StipavoBinsCmd::writeParameters(SettingsMap& map)
{
    // Switches as 0 and 1, as the dialog writes them.
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("AnalyzeContacts"), analyzeContacts ? 1 : 0);
    map.put(QStringLiteral("AnalyzeCniContacts"), analyzeCniContacts ? 1 : 0);
    map.put(QStringLiteral("ContactDistance"), contactDistance, QStringLiteral("m"));
    map.put(QStringLiteral("NX"), nx);
    map.put(QStringLiteral("NY"), ny);
    map.put(QStringLiteral("NZ"), nz);
    map.put(QStringLiteral("VoxelLength"), voxelLength, QStringLiteral("m"));
    map.put(QStringLiteral("SaveTpcFile"), saveTpcFile ? 1 : 0);
    map.put(QStringLiteral("NumberOfBalls"), numberOfBalls);
    map.put(QStringLiteral("NumberOfMaxSteps"), maxSteps);
    map.put(QStringLiteral("MaximalTime"), maximalTime, QStringLiteral("h"));
    map.put(QStringLiteral("PackingDensity"), packingDensity, QStringLiteral("1"));
    map.put(QStringLiteral("RandomSeed"), randomSeed);
    map.put(QStringLiteral("ProbabilityMode"), probabilityMode ? 1 : 0);
    map.put(QStringLiteral("SphereDrawType"), sphereDrawType);
    map.put(QStringLiteral("ForceControl"), forceControl ? 1 : 0);
    map.put(QStringLiteral("Gravity"), gravity ? 1 : 0);
    map.put(QStringLiteral("TrajectoriesFile"), trajectories ? 1 : 0);
    map.put(QStringLiteral("PackFromFile"), packFromFile);
    map.put(QStringLiteral("RestartFileName"), restartFileName);
    map.put(QStringLiteral("RandomStart"), randomStart ? 1 : 0);
    map.put(QStringLiteral("MaterialMode"), materialMode);
    map.put(QStringLiteral("MaterialIDMode"), materialIDMode);
    std::vector<ConstituentMaterial> records = materials.getMaterials();
    const std::vector<std::int32_t> ids = materials.getMaterialIDs();
    const bool byMaterial = materialMode == QLatin1String("Material");
    // The matrix block belongs outside SizeDistribution, where readParameters looks for it, so it
    // is written before the push.
    if (byMaterial && !records.empty())
        records[0].write(map, QStringLiteral("MatrixMaterial"));
    map.push(QStringLiteral("SizeDistribution"));
    map.put(QStringLiteral("Probability"), probabilities, QStringLiteral("1"));
    map.put(QStringLiteral("Diameter"), diameters, QStringLiteral("m"));
    const std::size_t n = std::min(probabilities.size(), diameters.size());
    if (byMaterial) {
        // Block number and record index agree because entry 0 is the matrix: Material1 is
        // records[1]. The second bound keeps the index inside the list when there are fewer
        // records than diameters.
        for (std::size_t i = 1; i <= n && i < records.size(); ++i)
            records[i].write(map, QStringLiteral("Material") + QString::number(i));
    } else {
        std::vector<std::int32_t> sphereIDs;
        // Leaves out the matrix at entry 0: IDs {0, 1, 2} with two diameters are written as {1,
        // 2}, and readParameters puts the 0 back in front.
        for (std::size_t i = 1; i <= n && i < ids.size(); ++i)
            sphereIDs.push_back(ids[i]);
        map.put(QStringLiteral("MaterialIDs"), sphereIDs);
    }
    map.pop(QStringLiteral("SizeDistribution"));
    return true;
}

// Turns the probabilities into whole sphere numbers for numberOfBalls spheres, using randomSeed,
// and writes them to name + ".tsd", the file writeDeck refers to. A failure is shown in a box and
// does not set m_errorMessage, so the caller supplies its own text.
bool StipavoBinsCmd::writeSizeDistribution(const QString& name)
{
    const QString path = name + QStringLiteral(".tsd");
    // The opener shows the warning box; the lines go through the shared
    // writer so that the dialog's preview and the file agree.
    std::FILE* probe = openVolumeFile(path, "w", false);
    if (!probe)
        return false;
    // The probe has to be closed before the shared writer opens the same path. Opening it with "w"
    // has already emptied any earlier file of that name.
    std::fclose(probe);
    const std::vector<double> c = countProbabilities(probabilityMode, diameters, probabilities);
    const std::vector<std::int32_t> m = drawSphereNumbers(static_cast<std::uint32_t>(numberOfBalls), diameters, c,
                                                          sphereDrawType, probabilityMode, randomSeed);
    // The matrix ID at entry 0 is passed along, so after checkPreconditions ids is one entry
    // longer than diameters. The copy is there because the writer takes a vector of int.
    const std::vector<std::int32_t> ids32 = materials.getMaterialIDs();
    const std::vector<int> ids(ids32.begin(), ids32.end());
    QString error;
    if (!writeSizeDistributionFile(path, diameters, m, ids, &error)) {
        messageBoxWarning(nullptr, QStringLiteral("Tessaro"), error);
        return false;
    }
    return true;
}

// Writes name + ".pde" with values unquoted. The same name forms the distribution, output and log
// entries, so it must be the one given to writeSizeDistribution. On failure the writer's text
// becomes m_errorMessage.
bool StipavoBinsCmd::writeDeck(const QString& name, int seed)
{
    SettingsMap deck;
    deck.quoteValues = false;
    deck.put(QStringLiteral("PackMode"), mode == 0 ? 0 : 1);
    deck.put(QStringLiteral("Structure"), QStringLiteral("SpherePacking"));
    deck.put(QStringLiteral("SphereVolumeDistribution"), name + QStringLiteral(".tsd"));
    deck.put(QStringLiteral("SolutionOutputFile"), name);
    deck.put(QStringLiteral("NumberOfBalls"), numberOfBalls);
    deck.put(QStringLiteral("MaxNumberOfSteps"), maxSteps);
    deck.put(QStringLiteral("MaximalTime"), maximalTime);
    deck.put(QStringLiteral("PackingDensity"), packingDensity);
    deck.put(QStringLiteral("RandomSeed"), seed);
    deck.put(QStringLiteral("LogFileName"), name + QStringLiteral(".log"));
    deck.put(QStringLiteral("ProjectDirectory"), getResultFolder());
    deck.put(QStringLiteral("SaveTwoPointCorelationFile"), saveTpcFile ? 1 : 0);
    deck.put(QStringLiteral("ProbabilityVolume"), probabilityMode ? 1 : 0);
    deck.put(QStringLiteral("ForceControl"), forceControl ? 1 : 0);
    deck.put(QStringLiteral("Gravity"), gravity ? 1 : 0);
    deck.put(QStringLiteral("WriteTrajectory"), trajectories ? 1 : 0);
    deck.put(QStringLiteral("RandomStart"), randomStart ? 1 : 0);
    deck.put(QStringLiteral("AnalyzeCniContacts"), analyzeCniContacts ? 1 : 0);
    deck.put(QStringLiteral("ContactDistance"), contactDistance);
    deck.put(QStringLiteral("FileComment"), QStringLiteral("by Stipavo, Tessaro ")
                                                + QString::fromLatin1(BuildInfo::releaseText())
                                                + QStringLiteral(", Revision: ")
                                                + QString::number(Config::getRevisionNumber()) + QStringLiteral("."));
    deck.put(QStringLiteral("NX"), nx);
    deck.put(QStringLiteral("NY"), ny);
    deck.put(QStringLiteral("NZ"), nz);
    deck.put(QStringLiteral("VoxelLength"), voxelLength);
    // The two file names are written with or without a restart; readParameters sets the switch and
    // the names together, so they agree.
    deck.put(QStringLiteral("RestartFromFile"), restart ? 1 : 0);
    deck.put(QStringLiteral("RestartTADFileName"), restartTadFile);
    deck.put(QStringLiteral("RestartTXTFileName"), restartTxtFile);
    deck.push(QStringLiteral("ConstituentMaterial"));
    // The table is indexed by material ID and not by sphere size, so block Material05 describes ID
    // 5 whichever diameter uses it.
    MaterialTable table = materials.materialsByID();
    for (int id = 0; id < int(table.size()); ++id)
        table[std::size_t(id)].write(deck, twoDigitMaterialBlock(id));
    deck.pop(QStringLiteral("ConstituentMaterial"));
    const bool ok = deck.writeFile(name + QStringLiteral(".pde"), true, true);
    if (!ok)
        m_errorMessage = deck.errorText();
    return ok;
}

// Works in three stages: obtain an object file, install it, write the results. Each early return
// has m_errorMessage set, either here or by the method that failed. Installing comes before the
// result map is filled, because the voxel length and the height are read back from the installed
// structure.
bool StipavoBinsCmd::run()
{
    SettingsMap resultMap;
    const QString rn = getResultName();
    // Relative paths are made absolute while the caller's folder is still current; after the
    // folder guard below they would be resolved against the result folder.
    if (!packingFile.isEmpty())
        packingFile = QFileInfo(packingFile).absoluteFilePath();
    if (!restartTadFile.isEmpty())
        restartTadFile = QFileInfo(restartTadFile).absoluteFilePath();
    if (!restartTxtFile.isEmpty())
        restartTxtFile = QFileInfo(restartTxtFile).absoluteFilePath();
    const QString resultFolder = getResultFolder();
    // Must live until run returns: result.txt and the files named by rn are opened by relative
    // name further down.
    GeneratorFolderGuard folder(resultFolder);

    QString info;
    QString objectsFile;
    double achieved = 0.0;
    // Voxelizing an existing packing needs no distribution, deck or packer run. No density is read
    // then, and achieved stays 0, which is why the density check further down is under the same
    // condition.
    if (packFromFile == 1) {
        info = QStringLiteral("Packing discretized from tad-file ") + packingFile
               + QStringLiteral(", file information:\n - the *.oci file contains the sphere contact information");
        objectsFile = packingFile;
    } else {
        info = QStringLiteral("File information:\n - the *.tad file contains the analytic geometry data\n - the *.oci "
                              "file contains the sphere contact information");
        logDebug("Creating sphere distribution file\n");
        // A missing distribution or deck would only show as the packer's
        // own, vaguer failure: stop with the writer's message instead.
        if (!writeSizeDistribution(rn)) {
            m_errorMessage = QStringLiteral("Could not open file \"%1\" ").arg(rn + QStringLiteral(".tsd"));
            return false;
        }
        logDebug("Creating pde file\n");
        if (!writeDeck(rn, randomSeed))
            return false;
        logDebug("Calling StipavoBinsCmd\n");
        ScriptManager script(QStringList{QStringLiteral("local"), QStringLiteral("rozodezovaz"),
                                         rn + QStringLiteral(".pde"), QStringLiteral("1")});
        script.setModuleName(QStringLiteral("RozoDezovaz"));
        script.setProgressGraph(true);
        if (!script.run()) {
            m_errorMessage = script.getErrorMessage();
            return false;
        }
        objectsFile = rn + QStringLiteral(".tad");
        // Read before anything is installed, so that a packer that left no
        // density leaves the structure in memory as it was.
        std::FILE* result = std::fopen("result.txt", "r");
        // Succeeds only if the file opened and begins with a number; an empty file makes fscanf
        // return EOF instead of 1. The test on result comes first so that a null pointer never
        // reaches fscanf.
        const bool read = result && std::fscanf(result, "%lf\n", &achieved) == 1;
        if (result)
            std::fclose(result);
        if (!read) {
            m_errorMessage = QStringLiteral("Could not read the packing density from ") + resultFolder
                             + QStringLiteral("/result.txt");
            return false;
        }
    }

    bool fileHasMaterials = false;
    std::array<ConstituentMaterial, 16> fileMaterials;
    double h = 0.0;
    std::int32_t installedNZ = 0;
    {
        logDebug("Discretizing Packing\n");
        if (!installPacking(objectsFile, rn, fileHasMaterials, fileMaterials))
            return false;
        // Taken from the installed structure and not from the fields, since the object file's
        // domain decides the grid and may differ from the voxel length and nz given as input.
        h = TS::instance().getVoxelLength();
        const VG* vg = TS::instance().getVG();
        installedNZ = vg ? vg->nz() : 0;
    }

    if (packFromFile != 1) {
        // Falling short is a warning and not a failure: with 0.60 wanted and 0.58 reached the box
        // appears, and the packing stays installed and its results are written.
        if (achieved < packingDensity)
            messageBoxWarning(nullptr, QStringLiteral("warning"), QStringLiteral("Desired packing density not achieved!"));
        if (mode == 0) {
            resultMap.put(QStringLiteral("VoxelLength"), h, QStringLiteral("m"));
            resultMap.put(QStringLiteral("PackingDensity"), achieved, QStringLiteral("1"));
        } else {
            // The height follows from the installed layers: 250 layers of 2e-6 m give 5e-4 m.
            resultMap.put(QStringLiteral("LengthZ"), double(installedNZ) * h);
        }
        if (trajectories) {
            resultMap.put(QStringLiteral("Direction"), mode == 0 ? 3 : 2);
            resultMap.put(QStringLiteral("ParticlesFile"), QStringLiteral("particles.tpp"));
            resultMap.put(QStringLiteral("TrajectoriesFile"), QStringLiteral("trajectories.tpt"));
        }
    }
    resultMap.put(QStringLiteral("FlowDirection"), mode == 0 ? QStringLiteral("3") : QStringLiteral("2"));

    // The file's table is already ordered by ID, so entry i simply gets ID i for all 16 entries.
    // Without materials in the file the settings are left alone.
    if (fileHasMaterials) {
        ConstituentMaterials fromFile;
        std::vector<std::int32_t> ids(16);
        for (int i = 0; i < 16; ++i)
            ids[std::size_t(i)] = i;
        fromFile.setMaterials(std::vector<ConstituentMaterial>(fileMaterials.begin(), fileMaterials.end()),
                              std::move(ids));
        fromFile.writeToSettings();
    }

    SettingsMap plotMap;
    if (mode == 0) {
        const PlotData plots(QStringList{resultFolder + QStringLiteral("/convergence.txt")},
                             QStringList{QStringLiteral("Convergence")});
        plots.writePlots(plotMap);
    }
    // When an existing packing was voxelized, its object file lies elsewhere and there need not be
    // one under the result name.
    if (QFileInfo::exists(rn + QStringLiteral(".tad")))
        saveResultStructure();
    return writeResultFileFull(resultMap, nullptr, &plotMap, info);
}

// Reads the object file's domain, voxelizes its spheres one by one and hands the outcome to the
// core. Grid, spheres and column stacks stay in local owners until the last sphere has gone in, so
// an early return simply drops them. The two output arguments are filled as soon as the domain is
// known.
bool StipavoBinsCmd::installPacking(const QString& objectsFile, const QString& rn, bool& fileHasMaterials,
                                    std::array<ConstituentMaterial, 16>& fileMaterials)
{
    TadFile file(objectsFile);
    // A packing of millions of spheres is read as it is voxelized, never
    // held as text.
    file.setStreaming(std::max(1, getNumberOfThreads() - 1));
    if (!file.open(1, getRelease())) {
        m_errorMessage = QStringLiteral("Could not open .tad file ") + objectsFile;
        return false;
    }
    TS& core = TS::instance();
    core.setStructureFile(QStringLiteral("Stipavo"), objectsFile);
    std::unique_ptr<Domain> domain = file.domain();
    if (!domain) {
        m_errorMessage = QStringLiteral("The .tad file ") + objectsFile + QStringLiteral(" holds no domain.");
        file.close();
        return false;
    }
    fileMaterials = file.constituentMaterials(fileHasMaterials);
    // The matrix material is held by the domain, so it replaces whatever the material blocks gave
    // for ID 0.
    fileMaterials[0] = domain->getMatrixMaterial();

    // Voxelizes the same box at another resolution. The new voxel length comes from the x extent
    // alone: 100 voxels of 2e-6 m with nx = 200 give 1e-6 m. The y and z extents are kept when ny
    // and nz change by the same ratio as nx.
    if (packFromFile == 1) {
        // In this domain mode the counts are derived from the lengths, so 1e-4 m at 2e-6 m gives
        // 50; otherwise the stored counts are used. The y and z counts serve the log line only.
        const bool byLength = domain->DomainMode == 1;
        const double oldH = domain->voxelLength();
        const Vec3<double> lengths = domain->lengths();
        const std::int32_t ox = byLength ? packingCount(lengths.x, oldH) : domain->getNX();
        const std::int32_t oy = byLength ? packingCount(lengths.y, oldH) : domain->getNY();
        const std::int32_t oz = byLength ? packingCount(lengths.z, oldH) : domain->getNZ();
        logDebug("Old Domain: n=(%d,%d,%d), vl=%lf\n", ox, oy, oz, oldH);
        // A count of zero would divide by zero; the voxel length 0 set instead is turned into an
        // error message by the check below.
        const double newH = nx > 0 ? double(ox) * oldH / double(nx) : 0.0;
        domain->setVoxelLength(newH);
        domain->setNX(nx);
        domain->setNY(ny);
        domain->setNZ(nz);
        logDebug("New Domain: n=(%d,%d,%d), vl=%lf\n", domain->getNX(), domain->getNY(), domain->getNZ(), newH);
    }
    const std::int32_t gx = domain->getNX();
    const std::int32_t gy = domain->getNY();
    const std::int32_t gz = domain->getNZ();
    // Covers both the domain as read and the one rescaled above, before any grid is allocated. The
    // negated comparison also rejects a NaN voxel length.
    if (gx < 1 || gy < 1 || gz < 1 || !(domain->voxelLength() > 0.0)) {
        m_errorMessage = QStringLiteral("The .tad file %1 gives no voxels: n=(%2,%3,%4).")
                             .arg(objectsFile)
                             .arg(gx)
                             .arg(gy)
                             .arg(gz);
        file.close();
        return false;
    }

    const int count = file.numberOfObjects();
    auto grid = std::make_unique<VG>();
    std::unique_ptr<VG32> labels;
    std::vector<std::unique_ptr<BaseTAD>> spheres;
    std::vector<int> ids;
    bool overlaps = false;
    std::unique_ptr<VoxelStacks> stats;
    // Allocating the grid or the labels for a large domain can throw; the catch turns that into an
    // error message and a false return.
    try {
        grid->resize(gx, gy, gz);
        if (analyzeContacts)
            labels = std::make_unique<VG32>(gx, gy, gz);
        // The voxelizer works on raw pointers, so grid, labels and domain must outlive it. The
        // labels pointer is null when contacts are not analyzed.
        Voxelizer voxelizer(grid.get(), labels.get(), domain.get(),
                            std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads));
        for (int i = 0; i < count; ++i) {
            // The block has to be loaded before its object can be read. A negative ID skips the
            // read and leaves object null, so both failures end in the branch below, as does an
            // object that is not a sphere.
            const int id = file.loadObjectBlock(i);
            std::unique_ptr<BaseTAD> object = id < 0 ? nullptr : file.readObject(i);
            if (!object || !dynamic_cast<SphereTAD*>(object.get())) {
                m_errorMessage = QStringLiteral("Object %1 of the .tad file %2 is not a sphere or cannot be read.")
                                     .arg(i + 1)
                                     .arg(objectsFile);
                if (!object && !file.getErrorMessage().isEmpty())
                    m_errorMessage += QLatin1Char('\n') + file.getErrorMessage();
                file.close();
                return false;
            }
            // The counter runs over all spheres, so the difference gives this sphere's share: 40
            // before and 52 after means 12 cells already belonged to earlier spheres.
            const std::uint64_t before = voxelizer.overwrittenLabels();
            if (!voxelizer.addToVG(object.get(), static_cast<unsigned char>(id), i + 1)) {
                m_errorMessage = QStringLiteral("Object %1 of the .tad file %2 cannot be voxelized.")
                                     .arg(i + 1)
                                     .arg(objectsFile);
                file.close();
                return false;
            }
            const std::uint64_t hits = voxelizer.overwrittenLabels() - before;
            if (labels && hits != 0) {
                logMessage("Sphere %6i overlaps with %6u cells with lower index spheres\n", i + 1, unsigned(hits));
                overlaps = true;
            }
            // Both lists grow together, so spheres[i] has material ids[i]; the core receives them
            // as a pair at the end.
            spheres.push_back(std::move(object));
            ids.push_back(id);
        }
        // The column stacks are fetched here because the voxelizer ends with this block, while
        // stats is needed for the core afterwards.
        stats = std::make_unique<VoxelStacks>(gx, gy, gz);
        VoxelStacks columns = voxelizer.getStacks();
        stats->assign(columns);
    } catch (const std::exception& e) {
        m_errorMessage = QString::fromUtf8(e.what());
        file.close();
        return false;
    }
    if (overlaps)
        messageBoxInformation(nullptr, QStringLiteral("information"),
                              QStringLiteral("Overlapping Spheres detected.\nSee console output or log file for details."));
    file.close();

    // The contact search is optional: too little memory or a failed search is logged, and the
    // packing is installed all the same.
    if (labels) {
        std::uint64_t used = 0;
        std::uint64_t total = 0;
        memoryStatusKB(&used, &total);
        const long freeKB = long(total) - long(used);
        // Estimates 8 bytes per voxel, in KB: 512 x 512 x 512 voxels need 1048576 KB. The product
        // is formed in double because the voxel count of a large grid can exceed 32 bits.
        const long needed = long(double(gx) * 8.0 * double(gy) * double(gz) / 1024.0);
        logDebug("Free memory = %ld KB, needed memory = %ld KB\n", freeKB, needed);
        if (needed < freeKB) {
            ContactStatistics statistics;
            if (!writeContactFile(statistics, *labels, static_cast<std::uint32_t>(numberOfBalls),
                                  rn + QStringLiteral(".oci")))
                logMessage("Contact-analysis not possible.\n");
        } else {
            logMessage("Not enough free memory to check for contacts.\n");
        }
    }

    // Read before the domain is moved into the core below, after which the local pointer is null.
    // The grid's statistics are likewise gathered while it is still owned here.
    const double h = domain->voxelLength();
    grid->gatherStatistics();
    core.setVG(std::move(grid), h);
    core.setTADStats(std::move(stats));
    logDebug("Hold the tad-objects in memory.\n");
    core.setCurrentTad(std::move(spheres), ids, std::move(domain), 0);
    return true;
}

} // namespace tessaro
