/*
 * Turns a parameter deck into a file of analytic objects that form a foam, either by tiling one
 * Kelvin cell or by deriving nodes, connections and faces from the objects of an existing .tad
 * file. run() drives it in a fixed order: the deck fills one FoamParameters, the parameters are
 * checked, the random generator is seeded, and one of the two generators runs. Both write through
 * FoamOutput, walls before struts and struts before cavities, because a later object replaces an
 * earlier one where they overlap. Reading the deck also changes the working folder and opens the
 * log, so relative file names depend on when they are resolved.
 */
#include "tools/generators/foam/FoamRun.h"

#include "tools/generators/foam/FoamNetwork.h"
#include "tools/generators/foam/FoamObjects.h"
#include "tools/generators/foam/KelvinCell.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/TSUtilityLib/RunFilePaths.h"
#include "core/errors/FatalError.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG32.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"
#include "tools/generators/input/GuardedRun.h"
#include "tools/generators/input/RunFileNames.h"
#include "tools/generators/input/StagedFiles.h"

#include <QString>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace tessaro::foam {

namespace {

// Length of the material list given to the output file, so material IDs from 0 to 15 have an
// entry.
constexpr int kMaterialCount = 16;
constexpr int kOverlapNewMaterial = 1;

// Names come out in the local 8-bit encoding; FoamOutput and readBasisObjects turn them back with
// fromLocal8Bit, so both directions have to use the same encoding.
std::string textOf(SettingsMap& map, const char* key)
{
    return map.getString(QLatin1String(key)).toLocal8Bit().toStdString();
}

// The prefix applies to the keys read between push and pop. It has to be popped again before the
// next plain key is read, or that key would be looked up below the distribution.
void readDistribution(SettingsMap& map, const char* key, ValueDistribution& d)
{
    const QString prefix = QLatin1String(key);
    map.push(prefix);
    d.read(map, ValueDistribution::ReadMode::Older);
    map.pop(prefix);
}

void writeBanner()
{
    const std::string rule(64, '#');
    const std::time_t now = std::time(nullptr);
    // ctime ends its text with a newline, so the last format string below has none after the date;
    // the fallback for a null result supplies that newline instead.
    const char* started = std::ctime(&now);
    logMessage("%s\n#\n# RuziriDevo for Windows version 1.1.\n#\n%s\n#\n", rule.c_str(), rule.c_str());
    logMessage("# Revision of %s %s\n#\n%s\n#\n", __DATE__, __TIME__, rule.c_str());
    logMessage("# Foam generator of the Tessaro structure generators.\n#\n");
    logMessage("# Regular Kelvin-cell foams and random foams from pore objects.\n#\n");
    logMessage("%s\n# Start of run: %s%s\n", rule.c_str(), started ? started : "\n", rule.c_str());
}

// Slots 0, 1 and 2 take the matrix, strut and face material; the other 13 keep their
// default-constructed value.
std::vector<ConstituentMaterial> outputMaterials(const FoamParameters& p)
{
    std::vector<ConstituentMaterial> materials(kMaterialCount);
    materials[0] = p.matrixMaterial;
    materials[1] = p.strutMaterial;
    materials[2] = p.faceMaterial;
    return materials;
}

// Only the low 8 bits of an ID reach the file: 256 becomes 0 and -1 becomes 255.
// warnOfMatrixStruts uses the same conversion, so it judges the ID as it is written.
unsigned char materialByte(std::int32_t id)
{
    return static_cast<unsigned char>(id & 0xff);
}

// Writes to a temporary beside the target, so a failed run leaves no foam
// file that looks complete.
class FoamOutput
{
public:
    // The domain is handed over here, so both generators set its overlap mode and matrix material
    // before they construct the output.
    FoamOutput(const FoamParameters& p, const Domain& domain) : m_name(p.outputFile), m_file(QString::fromLocal8Bit(p.outputFile.c_str()))
    {
        std::vector<ConstituentMaterial> materials = outputMaterials(p);
        // The chain stops at the first step that fails, so the error message read in fail()
        // belongs to that step.
        if (!m_file.open(0, Release2017) || !m_file.setDomain(domain) || !m_file.setConstituentMaterials(materials))
            fail();
    }

    void write(const BaseTAD& object, std::int32_t materialID)
    {
        if (!m_file.writeObject(object, materialByte(materialID), true))
            fail();
    }

    // Called once after the last object. A failure while the file is being finished ends the run
    // just as a failed write does.
    void close()
    {
        if (!m_file.close())
            fail();
    }

private:
    [[noreturn]] void fail()
    {
        // The same text goes to the log and into the exception. It is passed as an argument of
        // "%s", so a percent sign in a file name is not taken for a format.
        const std::string text = "RuziriDevo error: could not write the output file " + m_name + ": " +
                                 m_file.getErrorMessage().toLocal8Bit().toStdString() + "\n";
        logError("%s", text.c_str());
        // Reached only with exit on error off; the foam must not go on.
        throw FatalError(text);
    }

    std::string m_name;
    TadFile m_file;
};

// The struts first, then the cavities of hollow struts with ID 0: with the
// domain's "NewMaterial" overlap a cavity written later carves its strut.
void writeStrutObjects(FoamOutput& out, const ObjectList& objects, const std::vector<int>& kinds,
                       const FoamParameters& p)
{
    // kinds[i] describes objects[i], so both lists must have the same length and order. Two full
    // passes are needed because struts meet at nodes: if each cavity followed its own strut, the
    // next strut would fill the end of the cavity again.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (kinds[i] == StrutOuter)
            out.write(*objects[i], p.strutMaterialID);
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (kinds[i] == StrutCavity)
            out.write(*objects[i], 0);
}

void appendObjects(ObjectList& all, ObjectList&& more)
{
    // Moves the pointers over in order. makeStrutObjects extends kinds on its own, so its whole
    // result must be appended straight away to keep the two lists aligned.
    for (auto& object : more)
        all.push_back(std::move(object));
}

void generateRegularFoam(FoamParameters& p)
{
    logProgress(0, 0.0, 0.0);
    const Vec3<double>& g = p.gridLengths;
    const bool layers = p.layers();
    Domain domain;
    // Inlet and outlet add height in z only. Two cells of 0.001 with an inlet of 0.0005 and no
    // outlet give a height of 0.0025.
    const Vec3<double> lengths(p.cellsX * g.x, p.cellsY * g.y, p.cellsZ * g.z + p.inlet + p.outlet);
    // The three flags make the axes periodic. With an inlet or outlet the foam ends in z, so only
    // x and y stay periodic.
    domain.setByLength(Vec3<double>(0.0, 0.0, 0.0), lengths, p.voxelLength, {true, true, !layers});
    logDebug("Kelvin-Structure domain size = (%le, %le, %le).\n", lengths.x, lengths.y, lengths.z);
    domain.OverlapMode = kOverlapNewMaterial;
    domain.setMatrixMaterial(p.matrixMaterial);

    std::vector<Vec3<double>> vertices = kelvinCellVertices();
    logProgress(10, 0.0, 0.0);
    PolylineList mainStruts;
    PolylineList topStruts;
    // This call empties the vertex list. The faces below do not need it, as they come from tables
    // of their own.
    kelvinCellStruts(mainStruts, topStruts, vertices, g, p.inlet, p.outlet);
    logProgress(20, 0.0, 0.0);
    PolylineList mainFaces;
    PolylineList topFaces;
    kelvinCellFaces(mainFaces, topFaces, g);
    logProgress(30, 0.0, 0.0);

    FoamOutput out(p, domain);
    // Lower corner of cell (i, j, k) in the domain. The inlet lifts all layers, so the cells with
    // k = 0 start at z = inlet.
    const auto offsetOf = [&](int i, int j, int k) {
        return Vec3<double>(i * g.x, j * g.y, k * g.z + p.inlet);
    };
    // Faces 11 and 12 of the bottom layer reach into the empty inlet layer.
    constexpr std::size_t kBelowFaceA = 11;
    // The lowest corners of both faces have lattice z = -3, which maps to -0.25 * g.z, a quarter
    // cell below the first layer. Face 13 lies at mid-height and is kept.
    constexpr std::size_t kBelowFaceB = 12;
    // Walls are written before any strut, so a strut replaces the wall material where the two
    // overlap.
    if (p.closedCells) {
        for (int i = 0; i < p.cellsX; ++i) {
            for (int j = 0; j < p.cellsY; ++j) {
                for (int k = 0; k < p.cellsZ; ++k) {
                    const Vec3<double> offset = offsetOf(i, j, k);
                    const auto closeFace = [&](const Polyline& face) {
                        // One number is drawn for each candidate face, whether or not it is
                        // closed. Changing the loop order therefore changes which faces a given
                        // seed closes.
                        if (randomUnit() < p.closedProbability) {
                            // The face lists are reused for every cell, so the object is built
                            // from a copy; a function such as polygonFrame leaves the polygon it
                            // is given empty.
                            Polyline polygon = face;
                            out.write(*makeKelvinFaceObject(p, polygon, offset), p.faceMaterialID);
                        }
                    };
                    for (std::size_t l = 0; l < mainFaces.size(); ++l) {
                        // Skipped before the draw, so these faces use up no random number.
                        if ((l == kBelowFaceA || l == kBelowFaceB) && k == 0 && layers)
                            continue;
                        closeFace(mainFaces[l]);
                    }
                    // In a periodic foam the top square of a cell is face 2 of the cell above. The
                    // last layer has no cell above it once z is not periodic, so it brings the
                    // square itself.
                    if (k == p.cellsZ - 1 && layers)
                        for (const Polyline& face : topFaces)
                            closeFace(face);
                }
            }
        }
    }
    logProgress(70, 0.0, 0.0);

    // All struts are collected first, because writeStrutObjects can only put every cavity after
    // every strut when it has the complete list.
    ObjectList struts;
    std::vector<int> kinds;
    for (int i = 0; i < p.cellsX; ++i) {
        for (int j = 0; j < p.cellsY; ++j) {
            for (int k = 0; k < p.cellsZ; ++k) {
                const Vec3<double> offset = offsetOf(i, j, k);
                for (const Polyline& s : mainStruts)
                    appendObjects(struts, makeStrutObjects(p, s[0], s[1], offset, kinds));
                // The same rule as for the top faces: the edges of the top square are missing from
                // mainStruts and are added only where no cell above supplies them.
                if (k == p.cellsZ - 1 && layers)
                    for (const Polyline& s : topStruts)
                        appendObjects(struts, makeStrutObjects(p, s[0], s[1], offset, kinds));
            }
        }
    }
    writeStrutObjects(out, struts, kinds, p);
    out.close();
}

// What is read from the .tad file for a random foam. Entry i of objects and of materialIDs both
// belong to object i of the file, and the later cell labels depend on that order.
struct BasisObjects
{
    std::unique_ptr<Domain> domain;
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> materialIDs;
};

BasisObjects readBasisObjects(const FoamParameters& p)
{
    const char* name = p.basisFile.c_str();
    // The first argument of open below is 1 for reading; FoamOutput passes 0 for writing.
    TadFile tad(QString::fromLocal8Bit(name));
    BasisObjects basis;
    // The domain is fetched inside the condition, so it is asked for only after a successful open.
    // A null domain counts as a failure too, since generateRandomFoam dereferences it without a
    // test.
    if (!tad.open(1, Release2017) || !(basis.domain = tad.domain()))
        logError("RuziriDevo error: could not open .tad file %s!\n", name);
    const int n = tad.numberOfObjects();
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<BaseTAD> object = tad.readObject(i);
        // The return value is the material ID of the object, and a negative one signals failure.
        // The message below counts objects from 1.
        const int id = tad.loadObjectBlock(i);
        // A missing block would leave its cell without a seed and every later
        // label shifted; refused rather than guessed.
        if (!object || id < 0)
            logError("RuziriDevo error: could not read object %d of .tad file %s: %s\n", i + 1, name,
                     tad.getErrorMessage().toLocal8Bit().constData());
        basis.objects.push_back(std::move(object));
        basis.materialIDs.push_back(id);
    }
    tad.close();
    return basis;
}

// "results.txt" goes to a temporary that replaces the old file only after
// the foam file is complete, so the two always belong to one run.
void stageResults(StagedFiles& files, std::size_t nodes, std::size_t connections, std::size_t faces)
{
    SettingsMap results;
    results.put(QStringLiteral("NumberOfNodes"), static_cast<unsigned int>(nodes));
    results.put(QStringLiteral("NumberOfConnections"), static_cast<unsigned int>(connections));
    // Each connection ends at two nodes, so the mean is twice the connections over the nodes: 6
    // connections between 4 nodes give 3.
    const double perNode = 2.0 * static_cast<double>(static_cast<unsigned int>(connections)) /
                           static_cast<double>(static_cast<unsigned int>(nodes));
    // At most ten significant digits are kept: 10 connections between 3 nodes are written as
    // 6.666666667.
    results.put(QStringLiteral("ConnectionsPerNode"), QString::number(perNode, 'g', 10));
    results.put(QStringLiteral("NumberOfPoreConnections"), static_cast<unsigned int>(faces));
    std::FILE* file = files.add("results.txt");
    if (!file)
        logError("RuziriDevo error: could not open results.txt for writing!\n");
    const bool written = results.write(file, false, false);
    // flush stands first so that it runs even when the write has failed. failure() may be empty in
    // that case, and the message then falls back to the plain file name.
    if (!files.flush() || !written)
        logError("RuziriDevo error: could not write %s!\n",
                 files.failure().empty() ? "results.txt" : files.failure().c_str());
}

// Works in stages that each consume the result of the one before: basis objects, elevation map,
// labelled cells, nodes, then connections and faces. The objects are written only after the whole
// network is known.
void generateRandomFoam(FoamParameters& p)
{
    logProgress(0, 0.0, 0.0);
    BasisObjects basis = readBasisObjects(p);
    Domain& domain = *basis.domain;
    // The deck gives no voxel length for a random foam and readFoamDeck leaves it at 0; the value
    // of the basis file replaces it before anything uses it.
    p.voxelLength = domain.voxelLength();
    domain.OverlapMode = kOverlapNewMaterial;
    domain.setMatrixMaterial(p.matrixMaterial);

    unsigned int maximum = 0;
    // buildElevationMap also sets maximum, which labelCells needs, so the map has to be built
    // before the labelling.
    std::unique_ptr<ElevationMap> elevation =
        buildElevationMap(domain, basis.objects, basis.materialIDs, p.numberOfThreads, maximum);
    logProgress(10, 0.0, 0.0);
    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> ys;
    std::vector<std::int32_t> zs;
    seedVoxels(basis.objects, domain, xs, ys, zs);
    logProgress(20, 0.0, 0.0);
    std::unique_ptr<VG32> labels = labelCells(*elevation, maximum, domain, basis.objects.size(), xs, ys, zs);
    // The map is not used after the labelling. Releasing it here, and the labels once the nodes
    // are found, keeps large grids from staying in memory through the later steps.
    elevation.reset();
    logProgress(40, 0.0, 0.0);
    std::vector<FoamNode> nodes = findNodes(*labels, domain);
    labels.reset();
    logProgress(60, 0.0, 0.0);
    const std::vector<FoamTouchingPair> touching = findTouchingNodes(nodes, domain);
    // The list of nodes to delete refers to the present node list, so nodes must not be changed or
    // reordered between here and removeNodes.
    const std::vector<std::int32_t> del = findDelNodes(nodes, touching);
    logProgress(70, 0.0, 0.0);
    removeNodes(del, nodes);
    logProgress(80, 0.0, 0.0);
    // Centres are computed for the nodes that remain after the removal, and before the connections
    // are built, because the strut loop reads both end points through the connections.
    computeNodeCentres(nodes, domain);
    std::vector<FoamConnection> connections = findConnections(nodes);
    logProgress(90, 0.0, 0.0);
    std::vector<FoamFace> faces = findFaces(nodes);

    FoamOutput out(p, domain);
    if (p.closedCells) {
        for (FoamFace& face : faces) {
            if (p.closedProbability > randomUnit()) {
                // The copy is given away by the move below; faces itself stays intact, since its
                // size is reported in the results.
                FoamFace copy = face;
                bool accepted = false;
                // When accepted comes back false the triangles are dropped and no wall is written,
                // yet the face still counts in NumberOfPoreConnections.
                const ObjectList triangles = makeFaceTriangles(p, std::move(copy), domain, accepted);
                if (accepted)
                    for (const auto& triangle : triangles)
                        out.write(*triangle, p.faceMaterialID);
            }
        }
    }
    ObjectList struts;
    std::vector<int> kinds;
    for (const FoamConnection& c : connections) {
        const Vec3<double> a = c.first.centre;
        Vec3<double> b = c.second.centre;
        // Shifts b to the periodic copy closest to a, so that a strut across the border stays
        // short. In a domain of length 10 with a at 9.5 and b at 0.5, b moves to 10.5 and the
        // strut has length 1 instead of 9.
        nearestImage(b, a, domain);
        // The offset is zero because node centres are already domain coordinates, unlike the cell
        // coordinates of the regular foam.
        appendObjects(struts, makeStrutObjects(p, a, b, Vec3<double>(), kinds));
    }
    writeStrutObjects(out, struts, kinds, p);
    StagedFiles results;
    // Staged before out.close(), so a failure to write the results ends the run while the foam
    // file is still unfinished. The commit follows only after the close has succeeded.
    stageResults(results, nodes.size(), connections.size(), faces.size());
    out.close();
    if (!results.commit())
        logError("RuziriDevo error: could not write %s!\n", results.failure().c_str());
    logProgress(100, 0.0, 0.0);
}

// Struts written with the matrix's ID 0 (a deck without StrutMaterialID
// reads as 0) vanish into the matrix: the foam loads as 100 % pore.
void warnOfMatrixStruts(const FoamParameters& p)
{
    if (materialByte(p.strutMaterialID) != 0)
        return;
    logMessage("RuziriDevo warning: StrutMaterialID %d in input file %s is the material ID of the matrix (0): the "
               "struts are written as matrix and the foam has no solid voxels; a strut material ID from 1 to 15 is "
               "expected.\n",
               static_cast<int>(p.strutMaterialID), p.deckName.c_str());
}

int run(int argc, char** argv)
{
    if (argc < 2) {
        logMessage("No input file specified!\n");
        logError("No input file specified!\n");
    }
    FoamParameters p;
    p.deckName = argv[1];
    logDebug("The input file is: %s!\n", p.deckName.c_str());
    // The deck is registered and its name checked before readFoamDeck, which already deletes a
    // stop file and the old log.
    keepRunFile(p.deckName);
    if (const std::string problem = reservedDeckNameProblem(p.deckName, true); !problem.empty())
        logError("RuziriDevo error: %s!\n", problem.c_str());
    readFoamDeck(p.deckName.c_str(), p);
    checkFoamParameters(p);
    warnOfMatrixStruts(p);
    // The detour through the signed 64-bit type extends the sign, so a seed of -1 becomes the
    // largest unsigned 64-bit value. Seeding has to precede the generators, as both draw numbers.
    seedRandom(static_cast<std::uint64_t>(static_cast<std::int64_t>(p.randomSeed)), true);
    if (p.regular)
        generateRegularFoam(p);
    else
        generateRandomFoam(p);
    logProgress(100, 0.0, 0.0);
    return 0;
}

// The log is emptied, the foam file and "results.txt" replaced: none of them
// may be the deck, the basis file, another of them, or lie outside the
// folder of the run.
void checkOutputNames(SettingsMap& map, const std::filesystem::path& deck)
{
    // Runs after the change into ProjectDirectory, so the current folder is the one in which
    // relative output names resolve. The deck path is absolute and unaffected by that change.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    std::vector<RunFile> outputs = {{"TADFileName", textOf(map, "TADFileName"), folder}};
    if (map.contains(QStringLiteral("LogFileName")))
        outputs.push_back({"LogFileName", textOf(map, "LogFileName"), folder});
    std::vector<RunFile> inputs;
    // A regular foam reads no basis file and writes no results, so these two names are checked for
    // random foams only.
    if (!map.getBool(QStringLiteral("RegularFoam"))) {
        outputs.push_back({"results file", "results.txt", folder});
        inputs.push_back({"InputFileName", textOf(map, "InputFileName"), folder});
    }
    // Errors left by these early lookups are dropped so that they do not carry over into the
    // reading of the parameters.
    map.clearError();
    keepRunFiles(outputs, deck, inputs);
    const std::string problem = runOutputProblem(outputs, deck, inputs);
    if (!problem.empty())
        logError("RuziriDevo error: %s!\n", problem.c_str());
}

// The stop file of the start folder, left by an earlier run, goes before the
// run changes folder; the basis file of a random foam, which may be that
// very file, is refused instead.
void removeStaleStopFile(SettingsMap& map)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path start = fs::current_path(ec);
    const fs::path stop = start / "stop";
    // With an error code, exists returns false when the lookup itself fails, which is treated like
    // an absent file.
    if (!fs::exists(stop, ec))
        return;
    if (!map.getBool(QStringLiteral("RegularFoam"))) {
        fs::path folder = start;
        // The folder has not been changed yet, so the later run folder is worked out by hand.
        // Start folder /a/b with ProjectDirectory ../c gives /a/c; an absolute ProjectDirectory
        // replaces the start folder altogether.
        if (map.contains(QStringLiteral("ProjectDirectory")))
            folder = (start / textOf(map, "ProjectDirectory")).lexically_normal();
        const std::string problem = staleStopProblem(stop, {{"InputFileName", textOf(map, "InputFileName"), folder}});
        map.clearError();
        if (!problem.empty())
            logError("RuziriDevo error: %s!\n", problem.c_str());
    }
    fs::remove(stop, ec);
    logDebug("Old stop file found and deleted.\n");
}

// Empty when every value d can draw is a finite number above 0, else why not.
std::string positiveDrawProblem(const ValueDistribution& d)
{
    QString message;
    if (!d.check(QString(), message)) {
        message = message.mid(2); // without the ": " of the empty name
        // The text continues a sentence after "but" in checkFoamParameters, hence the lower-case
        // first letter.
        return message.left(1).toLower().toStdString() + message.mid(1).toStdString();
    }
    std::vector<double> parameters;
    // A type without a case of its own, such as a constant, keeps value as both ends of the range.
    double lo = d.value;
    double hi = d.value;
    switch (d.type) {
    case ValueDistribution::Uniform:
        // The bounds may be given in either order.
        lo = std::min(d.lowerBound, d.upperBound);
        hi = std::max(d.lowerBound, d.upperBound);
        break;
    case ValueDistribution::Gaussian:
        // Draws are the mean plus a deviate clamped to the bound.
        lo = d.mean - std::abs(d.bound);
        // A mean of 10 with a bound of 4 gives 6 to 14 and passes; a bound of 12 takes lo to -2,
        // which is refused below.
        hi = d.mean + std::abs(d.bound);
        // The deviation does not show in lo and hi, so it is handed to the separate test for
        // finite numbers.
        parameters = {d.standardDeviation};
        break;
    case ValueDistribution::Table:
        lo = *std::min_element(d.values.begin(), d.values.begin() + d.entryCount());
        hi = *std::max_element(d.values.begin(), d.values.begin() + d.entryCount());
        // All entries are tested again, because comparisons with NaN are false and can hide it:
        // for 1, NaN, 2 the minimum is 1 and the maximum 2, and only the test for finite numbers
        // finds the NaN.
        parameters.assign(d.values.begin(), d.values.begin() + d.entryCount());
        break;
    case ValueDistribution::LogNormal:
    case ValueDistribution::TruncatedLogNormal:
        lo = d.logLowerBound;
        hi = d.logUpperBound;
        parameters = {d.logMean, d.logStandardDeviation};
        break;
    default:
        break;
    }
    if (!(std::isfinite(lo) && std::isfinite(hi) && lo > 0.0)) {
        char text[128];
        std::snprintf(text, sizeof(text), "it draws values from %g to %g", lo, hi);
        return text;
    }
    if (!std::all_of(parameters.begin(), parameters.end(), [](double v) { return std::isfinite(v); }))
        return "one of its parameters is not a finite number";
    return {};
}

}  // namespace

void readFoamDeck(const char* deckName, FoamParameters& p)
{
    SettingsMap map;
    const bool read = map.readFile(QString::fromLocal8Bit(deckName));
    // The leftover stop file goes also when the deck cannot be read.
    removeStaleStopFile(map);
    if (!read)
        logError("RuziriDevo error: input file %s not found!\n", deckName);
    map.clearError();

    std::error_code noDeckPath;
    // Made absolute before the folder changes. Otherwise a relative deck name would afterwards be
    // resolved against ProjectDirectory and the comparison with the output names would miss the
    // deck.
    const std::filesystem::path deck = std::filesystem::absolute(deckName, noDeckPath);
    if (map.contains(QStringLiteral("ProjectDirectory"))) {
        std::error_code ignored;
        std::filesystem::current_path(textOf(map, "ProjectDirectory"), ignored);
    } else {
        logMessage("No working directory specified.\n");
    }
    // Has to come after the folder change and before the old log is removed below, or a log name
    // equal to the deck would delete the deck.
    checkOutputNames(map, deck);
    if (map.contains(QStringLiteral("LogFileName"))) {
        const std::string name = textOf(map, "LogFileName");
        std::remove(name.c_str());
        setLogFile(name.c_str());
        setDebugToConsole(true);
        logMessage("Log file name: %s\n", name.c_str());
    } else {
        setLogFile(nullptr);
        setDebugToConsole(false);
        logMessage("No log file specified!\n");
    }
    // Printed only now, so that the banner goes to the log selected above.
    writeBanner();

    p.numberOfThreads = map.getInt(QStringLiteral("NumberOfThreads"));
    p.regular = map.getBool(QStringLiteral("RegularFoam"));
    p.closedCells = map.getBool(QStringLiteral("ClosedCellFoam"));
    p.closedProbability = map.getDouble(QStringLiteral("ClosedProbability"));
    p.randomSeed = map.getInt(QStringLiteral("RandomSeed"));
    p.edgeThinning = map.getDouble(QStringLiteral("EdgeThinning"));
    p.profileShape = textOf(map, "ProfileShape");
    readDistribution(map, "DiameterDistribution", p.diameter);
    readDistribution(map, "CellWallThicknessDistribution", p.cellWallThickness);
    readDistribution(map, "EdgeWallThicknessDistribution", p.edgeWallThickness);
    p.strutMaterialID = map.getInt(QStringLiteral("StrutMaterialID"));
    p.faceMaterialID = map.getInt(QStringLiteral("FaceMaterialID"));
    p.matrixMaterial.read(map, Release2017, QStringLiteral("MatrixMaterial"));
    p.strutMaterial.read(map, Release2017, QStringLiteral("StrutMaterial"));
    p.faceMaterial.read(map, Release2017, QStringLiteral("FaceMaterial"));
    p.outputFile = textOf(map, "TADFileName");
    if (p.regular) {
        p.gridLengths = Vec3<double>(map.getDouble(QStringLiteral("GridLengthX")),
                                     map.getDouble(QStringLiteral("GridLengthY")),
                                     map.getDouble(QStringLiteral("GridLengthZ")));
        p.voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
        p.inlet = map.getDouble(QStringLiteral("Inlet"));
        p.outlet = map.getDouble(QStringLiteral("Outlet"));
        p.cellsX = map.getInt(QStringLiteral("NumberSymCellsX"));
        p.cellsY = map.getInt(QStringLiteral("NumberSymCellsY"));
        p.cellsZ = map.getInt(QStringLiteral("NumberSymCellsZ"));
        p.basisFile.clear();
        // A NaN passes this comparison; checkFoamParameters refuses it with its test for finite
        // lengths.
        if (p.inlet < 0.0 || p.outlet < 0.0)
            logError("The inlet and the outlet are not allowed to be negative!\n");
    } else {
        p.basisFile = textOf(map, "InputFileName");
        p.gridLengths = Vec3<double>();
        // The values that belong to a regular foam are reset, so p carries nothing over from
        // earlier contents.
        p.voxelLength = p.inlet = p.outlet = 0.0;
        p.cellsX = p.cellsY = p.cellsZ = 0;
    }
}

void checkFoamParameters(const FoamParameters& p)
{
    if (!(p.numberOfThreads > 0))
        logError("The number of threads must be larger than 0.\n");
    // Written so that a NaN is outside the range as well.
    if (!(p.edgeThinning >= 0.0 && p.edgeThinning <= 1.0))
        logError("The thinning factor must be in the range [0,1].\n");
    if (p.regular) {
        if (!(p.gridLengths.x > 0.0 && p.gridLengths.y > 0.0 && p.gridLengths.z > 0.0))
            logError("The grid length must be positive.\n");
        if (!(p.voxelLength > 0.0))
            logError("The voxel length must be positive.\n");
        if (!(p.cellsX > 0 && p.cellsY > 0 && p.cellsZ > 0))
            logError("The number of symmetry cells must be positive.\n");
        const std::pair<const char*, double> lengths[] = {{"GridLengthX", p.gridLengths.x},
                                                          {"GridLengthY", p.gridLengths.y},
                                                          {"GridLengthZ", p.gridLengths.z},
                                                          {"VoxelLength", p.voxelLength},
                                                          {"Inlet", p.inlet},
                                                          {"Outlet", p.outlet}};
        // Infinity passes the tests for positive values above, and inlet and outlet have not been
        // tested for NaN at all. This loop catches both and names the key.
        for (const auto& [key, value] : lengths) {
            if (!std::isfinite(value))
                logError("RuziriDevo error: value %g of key %s in input file %s is not a finite length!\n", value,
                         key, p.deckName.c_str());
        }
    }
    // A strut or wall that is not a positive length has no voxels: the foam
    // would come out empty or with holes. Walls count only where drawn.
    const auto checkDraws = [&p](const ValueDistribution& d, const char* key, const char* what) {
        const std::string problem = positiveDrawProblem(d);
        if (!problem.empty())
            logError("RuziriDevo error: the %s %s in input file %s must be a finite length above 0, but %s!\n", what,
                     key, p.deckName.c_str(), problem.c_str());
    };
    checkDraws(p.diameter, "DiameterDistribution", "strut diameter");
    // With a probability of 0 no wall is ever drawn, so an unusable thickness distribution is then
    // no reason to stop.
    if (p.closedCells && p.closedProbability > 0.0)
        checkDraws(p.cellWallThickness, "CellWallThicknessDistribution", "cell wall thickness");
    if (p.hollow())
        checkDraws(p.edgeWallThickness, "EdgeWallThicknessDistribution", "strut wall thickness");
}

int runFoamGenerator(int argc, char** argv)
{
    // Fixes the decimal point and the English date of the C library functions, whatever the system
    // settings, and so has to precede all reading and printing.
    std::setlocale(LC_ALL, "C");
    return runGuarded("RuziriDevo", [&] { return run(argc, argv); });
}

}  // namespace tessaro::foam
