/*
 * Turns what is in memory into a surface file or a 3D view preview. Parameters are read from a
 * settings map, checked for range and then against the data in memory, and run() does the export.
 * It gathers meshes in member lists: objectMeshes from analytic objects, shownMeshes from
 * particles, trajectories and streamlines; voxel surfaces travel in a list local to run().
 * writeResults() merges them under one colour table and writes or previews them. Coordinates stay
 * in metres until a writer applies _lengthScaling, so readStructureGrid() and getLengthUnit() must
 * precede the export steps. Formats without a writer here are converted from the .wrl file.
 */
#include "modules/export/cad/commands/ExportToCADCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/export/cad/CadExportHost.h"
#include "modules/export/cad/FacetMesh.h"
#include "modules/export/cad/MeshFiles.h"
#include "modules/export/cad/VoxelLabels.h"
#include "modules/export/cad/VoxelSurfaces.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/mesh/MeshList.h"
#include "structure/objects/BaseTAD.h"

#include "core/startup/MessageBox.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <QFileInfo>

namespace tessaro {

namespace {

// Pops the pushed prefix however the reading ends.
struct PrefixScope
{
    // One push is matched by the single pop in the destructor, so keys read after the enclosing
    // brace are looked up without the prefix again, also after an early return.
    PrefixScope(SettingsMap& map, const QString& prefix) : map(map) { map.push(prefix); }
    ~PrefixScope() { map.pop(1); }
    // A copy would pop a second time and remove a prefix that belongs to an outer level.
    PrefixScope(const PrefixScope&) = delete;
    PrefixScope& operator=(const PrefixScope&) = delete;
    SettingsMap& map;
};

// Only stl, obj and VRML are written directly. The comparison is case-sensitive, so "STL" is
// refused.
const char* const kFileFormats[] = {"stl", "wrl", "vrml", "obj", "x_t", "igs", "stp", "sat"};

bool isKnownFormat(const QString& format)
{
    for (const char* f : kFileFormats)
        if (format == QLatin1String(f))
            return true;
    return false;
}

// The inverse of parseVoxelExportMode(). A number outside the enum is written as "ALL", which is
// also what the parser makes of unknown text.
QString voxelExportModeName(int mode)
{
    return mode == ExportToCADCmd::ExportSolid ? QStringLiteral("SOLID")
           : mode == ExportToCADCmd::ExportOne ? QStringLiteral("ONE")
                                               : QStringLiteral("ALL");
}

// Unknown or empty text silently selects ExportAll, unlike parseExportMode(), which logs it.
int parseVoxelExportMode(const QString& text)
{
    if (text == QLatin1String("SOLID"))
        return ExportToCADCmd::ExportSolid;
    if (text == QLatin1String("ONE"))
        return ExportToCADCmd::ExportOne;
    return ExportToCADCmd::ExportAll;
}

// The absolute path is shown because a relative result name depends on the current folder, which
// run() changes.
QString couldNotWrite(const QString& path)
{
    return QStringLiteral("Could not write file '") + QFileInfo(path).absoluteFilePath() + QStringLiteral("'.");
}

}  // namespace

ExportToCADCmd::ExportToCADCmd(bool preview) : preview(preview) {}

// run() already releases the copies after the analytic step; this covers prepareObjects() being
// called without a run.
ExportToCADCmd::~ExportToCADCmd()
{
    clearPreparedObjects();
}

// The argument is changed as well as read: text that is not recognised is replaced by "m", so the
// unit name passed to the writers agrees with the factor. A length of 0.002 m gives 2 in "mm" and
// 2000 in "micron".
double ExportToCADCmd::getLengthUnit(QString& unit)
{
    double scaling = 1.0;
    if (unit == QLatin1String("mm"))
        scaling = 1000.0;
    else if (unit == QLatin1String("micron"))
        scaling = 1000000.0;
    else
        unit = QStringLiteral("m");
    logDebug("ExportToCADCmd::getLengthUnit(): _lengthScaling = %le, unit = %s\n", scaling, unit.toUtf8().constData());
    return scaling;
}

// The numbers are the ones run() uses to pick the export step, so a new mode needs a branch there
// too. Unknown text does not stop the reading; it falls back to 0.
int ExportToCADCmd::parseExportMode(const QString& text)
{
    if (matchesExportModeName(0, text))
        return 0;
    if (text == QLatin1String("CutToDomain"))
        return 1;
    if (text == QLatin1String("PartitionOfUnity"))
        return 2;
    logMessage("Error: unknown export mode\n");
    return 0;
}

// The command owns the copies in preparedObjects. Emptying the list after the deletes makes a
// second call harmless, which matters because the destructor calls this again after run() has done
// so.
void ExportToCADCmd::clearPreparedObjects()
{
    for (BaseTAD* object : preparedObjects)
        delete object;
    preparedObjects.clear();
}

// Accepts the key names and layout of several releases and maps them onto one set of members.
// Values are not judged here, hence the constant true; checkParameters() and checkPreconditions()
// refuse bad ones.
bool ExportToCADCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // A command constructed for preview stays one whatever the map says. Before Release2017 the
    // key is not read, and the constructor's choice stands.
    if (!preview && release >= Release2017)
        preview = map.getBool(QStringLiteral("Preview"));
    // A preview writes no result file, and writeParameters() leaves the name out in the same case.
    if (!preview)
        setResultFileName(map.getString(QStringLiteral("ResultFileName")));

    fileFormat = map.getString(QStringLiteral("FileFormat"));
    unit = map.getString(QStringLiteral("Unit"));
    writeASCII = map.getBool(QStringLiteral("WriteASCII"));
    exportAnalytic = map.getBool(QStringLiteral("ExportAnalytic"));
    {
        PrefixScope analytic(map, QStringLiteral("Analytic"));
        // Older settings hold just a yes or no for cutting, which becomes mode 1 or 0, so mode 2
        // can only come from Release2017 or later.
        if (release >= Release2017)
            analyticExportMode = parseExportMode(map.getString(QStringLiteral("AnalyticExportMode")));
        else
            analyticExportMode = map.getBool(QStringLiteral("CutToDomain")) ? 1 : 0;
        // The value is read and dropped; it has no influence on the export.
        if (release <= Release2014)
            map.getString(QStringLiteral("Triangulation"));
        if (release >= Release2014) {
            qualityMode = map.getString(QStringLiteral("QualityMode"));
            fiberQuality1 = map.getInt(QStringLiteral("FiberQuality1"));
            ellipsoidQuality1 = map.getInt(QStringLiteral("EllipsoidQuality1"));
            fiberQuality2 = map.getInt(QStringLiteral("FiberQuality2"));
            ellipsoidQuality2 = map.getInt(QStringLiteral("EllipsoidQuality2"));
            // Together with the enclosing condition this applies to Release2014 alone, and the
            // value is dropped.
            if (release <= Release2014)
                map.getBool(QStringLiteral("DivideStraightFibers"));
        } else {
            // The older layout has one quality per kind. Setting both ends of the pair to it, for
            // example 12 and 12, together with mode "Fixed" keeps the quality independent of the
            // object's radius.
            fiberQuality1 = fiberQuality2 = map.getInt(QStringLiteral("FiberQuality"));
            ellipsoidQuality1 = ellipsoidQuality2 = map.getInt(QStringLiteral("EllipsoidQuality"));
            qualityMode = QStringLiteral("Fixed");
        }
        exportObjectNumber = map.getBool(QStringLiteral("ExportObjectNumber"));
        tadStartNumber = map.getUInt(QStringLiteral("TadStartNumber"));
        tadEndNumber = map.getUInt(QStringLiteral("TadEndNumber"));
        // The same two settings went by three names: MaterialID, Material and Color. The release
        // decides which pair is looked up.
        if (release >= Release2015) {
            onlyOneMaterialID = map.getBool(QStringLiteral("OnlyOneMaterialID"));
            analyticMaterialID = map.getInt(QStringLiteral("MaterialID"));
        } else if (release == Release2014) {
            onlyOneMaterialID = map.getBool(QStringLiteral("OnlyOneMaterial"));
            analyticMaterialID = map.getInt(QStringLiteral("Material"));
        } else {
            onlyOneMaterialID = map.getBool(QStringLiteral("OnlyOneColor"));
            analyticMaterialID = map.getInt(QStringLiteral("Color"));
        }
    }

    exportVoxels = map.getBool(QStringLiteral("ExportVoxels"));
    {
        PrefixScope voxels(map, QStringLiteral("Voxels"));
        isovalue = map.getInt(QStringLiteral("Isovalue"));
        stlMode = map.getInt(QStringLiteral("STLMode"));
        // The kernel is read just for the smooth surfaces of mode 2; in other modes the member
        // keeps its previous value. writeParameters() follows the same condition.
        if (stlMode == 2)
            kernel = map.getInt(QStringLiteral("Kernel"));
        avoidRepeatingEdges = map.getBool(QStringLiteral("AvoidRepeatingEdges"));
        stlShrinkOffset = map.getDouble(QStringLiteral("StlShrinkOffset"));
        voxelExportMode = parseVoxelExportMode(map.getString(QStringLiteral("ExportMode")));
        // A material ID belongs to the settings only in mode "ONE", under the name its release
        // used.
        if (voxelExportMode == ExportOne) {
            const char* key = release >= Release2015 ? "MaterialID" : release == Release2014 ? "Material" : "Color";
            voxelMaterialID = map.getInt(QLatin1String(key));
        }
    }

    withParticles = map.getBool(QStringLiteral("ExportParticles"));
    withTrajectories = map.getBool(QStringLiteral("ExportTrajectories"));
    trajectoryDiameterMode = map.getString(QStringLiteral("TrajectoryDiameterMode"));
    trajectoryDiameter = map.getDouble(QStringLiteral("TrajectoryDiameter"));
    withStreamlines = map.getBool(QStringLiteral("ExportStreamlines"));
    streamlineDiameter = map.getDouble(QStringLiteral("StreamlineDiameter"));
    // Older settings have no qualities for shown items. Spheres then borrow the ellipsoid quality
    // and tubes the fibre quality, so the Analytic group must have been read before this point.
    if (release >= Release2014) {
        particleQuality = map.getInt(QStringLiteral("ParticleQuality"));
        streamlineQuality = map.getInt(QStringLiteral("StreamlineQuality"));
        trajectoryQuality = map.getInt(QStringLiteral("TrajectoryQuality"));
    } else {
        particleQuality = ellipsoidQuality1;
        streamlineQuality = trajectoryQuality = fiberQuality1;
    }
    return true;
}

// Writes the newest key names whatever release the settings were read from. Keys, prefixes and
// conditions must stay in step with the newest branches of readParameters(), or a written command
// will not read back the same.
bool ExportToCADCmd::writeParameters(SettingsMap& map)
{
    if (!preview)
        map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("Preview"), preview);
    map.put(QStringLiteral("FileFormat"), fileFormat);
    map.put(QStringLiteral("WriteASCII"), writeASCII);
    map.put(QStringLiteral("Unit"), unit);
    map.put(QStringLiteral("ExportAnalytic"), exportAnalytic);
    {
        PrefixScope analytic(map, QStringLiteral("Analytic"));
        map.put(QStringLiteral("AnalyticExportMode"), exportModeName(analyticExportMode));
        map.put(QStringLiteral("QualityMode"), qualityMode);
        map.put(QStringLiteral("FiberQuality1"), fiberQuality1);
        map.put(QStringLiteral("EllipsoidQuality1"), ellipsoidQuality1);
        map.put(QStringLiteral("FiberQuality2"), fiberQuality2);
        map.put(QStringLiteral("EllipsoidQuality2"), ellipsoidQuality2);
        map.put(QStringLiteral("ExportObjectNumber"), exportObjectNumber);
        map.put(QStringLiteral("TadStartNumber"), tadStartNumber);
        map.put(QStringLiteral("TadEndNumber"), tadEndNumber);
        map.put(QStringLiteral("OnlyOneMaterialID"), onlyOneMaterialID);
        map.put(QStringLiteral("MaterialID"), analyticMaterialID);
    }
    map.put(QStringLiteral("ExportVoxels"), exportVoxels);
    {
        PrefixScope voxels(map, QStringLiteral("Voxels"));
        map.put(QStringLiteral("Isovalue"), isovalue);
        map.put(QStringLiteral("STLMode"), stlMode);
        if (stlMode == 2)
            map.put(QStringLiteral("Kernel"), kernel);
        map.put(QStringLiteral("AvoidRepeatingEdges"), avoidRepeatingEdges);
        map.put(QStringLiteral("StlShrinkOffset"), stlShrinkOffset);
        map.put(QStringLiteral("ExportMode"), voxelExportModeName(voxelExportMode));
        // The voxel export overwrites voxelMaterialID as it loops, so outside mode "ONE" the
        // member may hold a leftover of the last run rather than a setting.
        if (voxelExportMode == ExportOne)
            map.put(QStringLiteral("MaterialID"), voxelMaterialID);
    }
    map.put(QStringLiteral("ExportParticles"), withParticles);
    map.put(QStringLiteral("ExportTrajectories"), withTrajectories);
    map.put(QStringLiteral("TrajectoryDiameterMode"), trajectoryDiameterMode);
    map.put(QStringLiteral("TrajectoryDiameter"), trajectoryDiameter);
    map.put(QStringLiteral("ExportStreamlines"), withStreamlines);
    map.put(QStringLiteral("StreamlineDiameter"), streamlineDiameter);
    map.put(QStringLiteral("ParticleQuality"), particleQuality);
    map.put(QStringLiteral("StreamlineQuality"), streamlineQuality);
    map.put(QStringLiteral("TrajectoryQuality"), trajectoryQuality);
    return true;
}

// Checks values that can be judged without the data in memory. A value is checked only if its part
// of the export is switched on, so an unused setting cannot block the command. The first failure
// sets the error text and ends the check.
bool ExportToCADCmd::checkParameters()
{
    const auto fail = [this](const char* text) {
        m_errorMessage = QLatin1String(text);
        return false;
    };
    if (exportAnalytic && (fiberQuality1 < 4 || fiberQuality2 < 4))
        return fail("The minimal value for the 'FiberQuality' is 4.");
    if (exportAnalytic && (ellipsoidQuality1 < 0 || ellipsoidQuality2 < 0))
        return fail("The minimal value for the 'EllipsoidQuality' is 0.");
    if (exportAnalytic && qualityMode != QLatin1String("Fixed") && qualityMode != QLatin1String("SizeDependent"))
        return fail("The 'QualityMode' must be 'Fixed' or 'SizeDependent'.");
    if (withParticles && particleQuality < 0)
        return fail("The minimal value for the 'ParticleQuality' is 0.");
    if (withTrajectories && trajectoryQuality < 4)
        return fail("The minimal value for the 'TrajectoryQuality' is 4.");
    if (withStreamlines && streamlineQuality < 4)
        return fail("The minimal value for the 'StreamlineQuality' is 4.");
    // The label grid holds material IDs 0..15 only; another ID would export
    // nothing and still report success.
    if (exportVoxels && voxelExportMode == ExportOne && (voxelMaterialID < 0 || voxelMaterialID > 15))
        return fail("The 'MaterialID' of the voxel export must lie between 0 and 15.");
    return true;
}

// Checks the request against what is loaded and shown. The first unmet condition decides the
// message, so the order of the tests determines what the user is told.
bool ExportToCADCmd::checkPreconditions()
{
    const auto fail = [this](const QString& text) {
        m_errorMessage = text;
        return false;
    };
    const bool hasStructure = TS::instance().getVG() != nullptr;
    const QString noGeometry = QStringLiteral("No geometry in memory to export.");
    if (exportAnalytic) {
        const std::size_t count = getTadObjects().size();
        if (count == 0)
            return fail(QStringLiteral("No tad-data in memory to export."));
        // Object numbers count from 1 and both ends are included: with 5 objects, 1 to 5 passes
        // and 6 is refused. Start 0 with end 3 gets through the first two tests and is caught by
        // the last.
        if (exportObjectNumber) {
            if (tadStartNumber > count || tadEndNumber > count)
                return fail(QStringLiteral("The start number and the end number must be smaller than the number of "
                                           "tad-objects."));
            if (tadStartNumber > tadEndNumber)
                return fail(QStringLiteral("The start number is not allowed to be larger than the end number."));
            if (tadStartNumber == 0)
                return fail(QStringLiteral("The start number must be larger than zero."));
        }
    }
    if ((exportAnalytic || exportVoxels) && !hasStructure)
        return fail(noGeometry);
    // Shown particles and streamlines come from the 3D view through its host.
    const CadExportHost* host = CadExportHost::instance();
    // The structure is needed for shown items too, because run() refuses to start without one.
    if (withParticles || withTrajectories) {
        if (!(host && host->hasParticles()))
            return fail(QStringLiteral("no active particles to export!"));
        if (!hasStructure)
            return fail(noGeometry);
    }
    if (withStreamlines) {
        if (!(host && host->hasStreamlines()))
            return fail(QStringLiteral("No active streamlines to export."));
        if (!hasStructure)
            return fail(noGeometry);
    }
    // getLengthUnit() would quietly turn other text into "m"; refusing it here keeps a misspelt
    // unit from changing the scale of the file.
    if (unit != QLatin1String("m") && unit != QLatin1String("mm") && unit != QLatin1String("micron"))
        return fail(QStringLiteral("The unit must be m, mm or micron."));
    if (!isKnownFormat(fileFormat))
        return fail(QStringLiteral("The file format ") + fileFormat + QStringLiteral(" is not supported."));
    return true;
}

// Finds the radius range that the size-dependent quality is interpolated over. It spans all
// objects in memory, not just the chosen number range, so an object gets the same quality
// whichever part is exported.
bool ExportToCADCmd::adjustParameters()
{
    if (qualityMode == QLatin1String("SizeDependent")) {
        radiusMin = radiusMax = 0.0;
        bool first = true;
        for (const BaseTAD* object : getTadObjects()) {
            const double r = object->radius();
            // The first radius seeds both ends; starting from 0 would pin the minimum there. Radii
            // 3, 1 and 2 give the range 1 to 3, and no objects give 0 to 0.
            if (first) {
                radiusMin = radiusMax = r;
                first = false;
            } else {
                radiusMin = std::min(radiusMin, r);
                radiusMax = std::max(radiusMax, r);
            }
        }
        logDebug("The radius range = (%le,%le).\n", radiusMin, radiusMax);
    }
    return true;
}

// Requires a structure in memory, as the pointer is used untested; run() checks it first.
// voxelSurfaceOptions() and isUniformBlock() rely on the values copied here.
void ExportToCADCmd::readStructureGrid()
{
    const VG* structure = TS::instance().getVG();
    nx = static_cast<std::uint32_t>(structure->nx());
    ny = static_cast<std::uint32_t>(structure->ny());
    nz = static_cast<std::uint32_t>(structure->nz());
    voxelLength = TS::instance().getVoxelLength();
}

bool ExportToCADCmd::run()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No Geometry In Memory!");
        return false;
    }
    // The converter is given bare file names, which resolve against the current folder.
    if (!preview)
        QDir::setCurrent(getResultFolder());
    warningText.clear();
    const QString baseName = QFileInfo(getResultFileName()).completeBaseName();
    logDebug("The file format is = %s\n", fileFormat.toUtf8().constData());
    readStructureGrid();
    _lengthScaling = getLengthUnit(unit);
    // Every format besides stl and obj starts as a .wrl file, including those the converter makes
    // afterwards.
    const QString extension = fileFormat == QLatin1String("stl")   ? QStringLiteral(".stl")
                              : fileFormat == QLatin1String("obj") ? QStringLiteral(".obj")
                                                                   : QStringLiteral(".wrl");

    // The lists are members, so results of an earlier run of the same command must be dropped or
    // they would be written again.
    objectMeshes = MeshList<double>();
    objectMeshes.unit = unit;
    objectVrmlFile.clear();
    if (exportAnalytic) {
        // A failed preparation skips the export through the short circuit. The copies are released
        // below on success and failure alike, before the result is looked at.
        const bool ok = prepareObjects() && (analyticExportMode == 0   ? exportObjectsUnprocessed(extension)
                                             : analyticExportMode == 1 ? exportObjectsCutToDomain(extension)
                                                                       : exportObjectsPartitionOfUnity(extension));
        clearPreparedObjects();
        if (!ok)
            return false;
    }
    MeshList<double> voxels;
    voxels.unit = unit;
    if (exportVoxels && !exportVoxelSurfaces(voxels))
        return false;
    // These three belong together: the parts refer to colours by index, and the map finds those
    // indices, so they must be emptied together.
    shownMeshes = MeshList<double>();
    shownColours.clear();
    shownColourIds.clear();
    // To VRML the shown items follow the structure's shapes in the file;
    // otherwise they are gathered and written with them.
    const bool itemsAfter = writesVrmlItems(extension);
    // The structure has to be written before the shown items append to the same file. With shown
    // items alone there is nothing to write first, and the step is skipped.
    if (itemsAfter && (exportAnalytic || exportVoxels) && !writeResults(voxels))
        return false;
    if (withParticles && !exportParticles(extension))
        return false;
    if (withTrajectories && !exportTrajectories(extension))
        return false;
    if (withStreamlines && !exportStreamlines(extension))
        return false;
    const bool shown = withParticles || withTrajectories || withStreamlines;
    if (!itemsAfter && (exportAnalytic || exportVoxels || shown) && !writeResults(voxels))
        return false;

    // "vrml" is not among these names, so it goes through the converter as the CAD formats do.
    const bool ownFormat = fileFormat == QLatin1String("wrl") || fileFormat == QLatin1String("stl") ||
                           fileFormat == QLatin1String("obj");
    // A preview writes no VRML file to convert.
    if (!ownFormat && !preview && !runConverter(baseName))
        return false;
    // Reached only when every step succeeded; after a failure the error text stands alone.
    if (!warningText.isEmpty())
        messageBoxWarning(nullptr, QStringLiteral("Warning"), warningText, MsgOk, MsgOk);
    return true;
}

// The grid covers the whole structure whatever list is passed; the list only supplies the count.
// The leading :: reaches the free function, which the member of the same name would otherwise
// hide.
std::unique_ptr<VG32> ExportToCADCmd::createLabelGrid(const std::vector<int>& materials, std::size_t& count) const
{
    count = materials.size();
    return ::tessaro::createLabelGrid(*TS::instance().getVG());
}

int ExportToCADCmd::labelAt(const VG32& grid, int x, int y, int z)
{
    return ::tessaro::labelAt(grid, x, y, z);
}

// Doubled-grid indices run from 0 to 2n - 2, so with nx = 10 the value 18 is passed on and 19
// gives false. The unsigned parameters turn a negative index into a huge one, which the same test
// rejects.
bool ExportToCADCmd::isUniformBlock(const VG32& grid, unsigned material, unsigned b, unsigned c, unsigned d) const
{
    if (b >= 2u * nx - 1u || c >= 2u * ny - 1u || d >= 2u * nz - 1u)
        return false;
    return ::tessaro::isUniformBlock(grid, material, b, c, d);
}

Vec3<double> ExportToCADCmd::shrunkCellCorner(int a, int b, int c) const
{
    return ::tessaro::shrunkCellCorner(a, b, c, voxelLength, stlShrinkOffset);
}

// Built afresh for each call, so changes to the command's settings take effect with the next
// material. The voxel length is valid only after readStructureGrid().
VoxelSurfaceOptions ExportToCADCmd::voxelSurfaceOptions() const
{
    VoxelSurfaceOptions options;
    options.voxelLength = voxelLength;
    options.avoidRepeatingEdges = avoidRepeatingEdges;
    options.shrinkOffset = stlShrinkOffset;
    options.isovalue = isovalue;
    options.kernel = kernel;
    return options;
}

// Turns a false from the surface builders into the error text and passes the result through, which
// lets the callers return it in one expression.
bool ExportToCADCmd::cancelledUnless(bool ok)
{
    if (!ok)
        m_errorMessage = QStringLiteral("cancelled");
    return ok;
}

bool ExportToCADCmd::triangulateSquare(const VG32& grid, unsigned material, FacetList& facets)
{
    return cancelledUnless(::tessaro::triangulateSquare(grid, material, voxelSurfaceOptions(), facets));
}

bool ExportToCADCmd::triangulateRound(const VG32& grid, unsigned material, FacetList& facets)
{
    return cancelledUnless(::tessaro::triangulateRound(grid, material, voxelSurfaceOptions(), facets));
}

bool ExportToCADCmd::triangulateSmooth(const VG32* grid, unsigned material, FacetList& facets)
{
    // Without a label grid there is no field: false, and the caller names it.
    if (!grid || !grid->hasData())
        return false;
    return cancelledUnless(::tessaro::triangulateSmooth(grid, material, voxelSurfaceOptions(), facets));
}

// In the loop of exportVoxelSurfaces() both choices give the same ID, since voxelMaterialID is set
// to the current material first. They can differ for a caller that passes its own loopMaterial.
bool ExportToCADCmd::triangulateMultiMaterial(const VG32& grid, unsigned material, FacetList& facets,
                                              int loopMaterial)
{
    (void)material;
    const int cubeMaterial = voxelExportMode == ExportOne ? voxelMaterialID : loopMaterial;
    return cancelledUnless(::tessaro::triangulateMultiMaterial(grid, cubeMaterial, voxelSurfaceOptions(), facets));
}

// Builds one labelled mesh per exported material and adds it to the caller's list. Any failure
// ends the whole export, and run() then writes none of the meshes made so far.
bool ExportToCADCmd::exportVoxelSurfaces(MeshList<double>& meshes)
{
    const VG& structure = *TS::instance().getVG();
    // A mesh finds its colour by material ID, so the table has entries for all 16 IDs, including
    // materials that are absent or skipped.
    MaterialColourTable colours;
    for (int m = 0; m < 16; ++m)
        colours.push_back(getMaterialColor(m));

    std::vector<int> present;
    for (int m = 0; m < 16; ++m)
        if (structure.voxelCount(m) > 0)
            present.push_back(m);
    std::size_t labelCount = 0;
    std::unique_ptr<VG32> labels = createLabelGrid(present, labelCount);

    // Mode "ONE" narrows the range to a single ID, for example 3 to 3; the other modes visit 0 to
    // 15. The bounds are fixed before the loop because its body overwrites voxelMaterialID.
    const int first = voxelExportMode == ExportOne ? voxelMaterialID : 0;
    const int last = voxelExportMode == ExportOne ? voxelMaterialID : 15;
    {
        ProgressScope scope(QStringLiteral("Exporting Voxels"), static_cast<std::int64_t>(labelCount));
        std::int64_t done = 0;
        for (int m = first; m <= last; ++m) {
            // A material without voxels gets no mesh, so it does not count towards splitting the
            // STL output in writeResults().
            if (structure.voxelCount(m) == 0)
                continue;
            if (voxelExportMode == ExportSolid && TS::instance().getConstituentMaterial(m).materialType == 0)
                continue;
            voxelMaterialID = m;
            FacetList facets;
            bool ok = false;
            // A mode outside 0 to 3 leaves ok false and ends the export below.
            switch (stlMode) {
            case 0:
                ok = triangulateSquare(*labels, static_cast<unsigned>(m), facets);
                break;
            case 1:
                ok = triangulateRound(*labels, static_cast<unsigned>(m), facets);
                break;
            case 2:
                ok = triangulateSmooth(labels.get(), static_cast<unsigned>(m), facets);
                break;
            case 3:
                ok = triangulateMultiMaterial(*labels, static_cast<unsigned>(m), facets, m);
                break;
            default:
                break;
            }
            // Also supplies the text for triangulateSmooth(), which returns false without one when
            // it has no label field.
            if (!ok) {
                m_errorMessage = QStringLiteral("cancelled");
                return false;
            }
            // The facets are not needed again: hand them over rather than
            // copy them, so that one material's facets at most exist beside
            // the finished meshes.
            std::unique_ptr<STMesh<double>> mesh = fromFacets(std::move(facets));
            mesh->labelFaces(static_cast<std::uint16_t>(m));
            mesh->material = static_cast<std::uint16_t>(m);
            meshes.addMesh(std::move(mesh));
            ProgressData::instance().setValue(++done);
        }
    }
    // The surfaces no longer need the grid; releasing it here frees its memory before the meshes
    // are merged and written.
    labels.reset();
    meshes.setColors(std::move(colours));

    return true;
}

// Takes the parts out of the member lists and the voxel list, so it can deliver a run's results
// once. The order of the cases matters: preview first, then separate voxel files, then appending
// to an existing VRML file, and otherwise one new file.
bool ExportToCADCmd::writeResults(MeshList<double>& voxels)
{
    // Per-material voxel files stay apart; everything else goes into one
    // list, so that no step replaces the file of an earlier one.
    const bool splitVoxels = fileFormat == QLatin1String("stl") && voxels.size() > 1 && !preview;
    MeshList<double> all;
    all.unit = unit;
    all.colors.clear();
    // The voxel materials 0 to 15 need 16 entries; objects with higher IDs extend the table. A
    // part with material 20 makes it 21 long.
    std::size_t colourCount = 16;
    for (const auto& part : objectMeshes.meshes)
        colourCount = std::max<std::size_t>(colourCount, part->material + 1u);
    for (std::size_t m = 0; m < colourCount; ++m)
        all.colors.push_back(getMaterialColor(static_cast<int>(m)));
    for (auto& part : objectMeshes.meshes)
        all.addMesh(std::move(part));
    // The loop has moved the meshes out and left emptied pointers behind, which must not stay in
    // the list.
    objectMeshes.meshes.clear();
    // Spheres and tubes take colours after the materials'.
    for (auto& part : shownMeshes.meshes) {
        // Shifts the index from shownColours to its place in the joint table: with 16 material
        // colours, shown colour 2 becomes 18. This holds because shownColours is inserted directly
        // after the material colours below.
        part->material = static_cast<std::uint16_t>(colourCount + part->material);
        all.addMesh(std::move(part));
    }
    shownMeshes.meshes.clear();
    all.colors.insert(all.colors.end(), shownColours.begin(), shownColours.end());
    if (!splitVoxels)
        for (auto& part : voxels.meshes)
            all.addMesh(std::move(part));

    if (preview)
        return previewMeshes(std::move(all));
    if (splitVoxels) {
        const QString path = getResultName() + QStringLiteral(".stl");
        if (!voxels.writeSTL(path, writeASCII, _lengthScaling, true)) {
            m_errorMessage = couldNotWrite(path);
            return false;
        }
        // When the voxels were all there was, an additional file for the empty list is not
        // written.
        if (all.size() == 0)
            return true;
    }
    if (!objectVrmlFile.isEmpty()) {
        // The unprocessed objects are in the file already: the other shapes follow.
        std::FILE* file = std::fopen(QFile::encodeName(objectVrmlFile).constData(), "ab");
        // If the file could not be opened, the loop ends before its first write and the error text
        // is set below.
        bool ok = file != nullptr;
        for (const auto& part : all.meshes) {
            if (!ok)
                break;
            const Vec3<double>& c = all.colors[part->material];
            ok = part->writeVRML(file, c.x, c.y, c.z, _lengthScaling);
        }
        // fclose stands first in the expression so that the file is closed even after a failed
        // write. Its result counts too, since buffered data may only reach the disk at this point.
        if (file)
            ok = std::fclose(file) == 0 && ok;
        if (!ok)
            m_errorMessage = couldNotWrite(objectVrmlFile);
        return ok;
    }
    return writeMeshList(all);
}

// _lengthScaling is not applied, so the chosen unit has no effect on the preview. The list is
// taken by value and handed on to the host.
bool ExportToCADCmd::previewMeshes(MeshList<double> meshes)
{
    CadExportHost* host = CadExportHost::instance();
    if (!host) {
        m_errorMessage = QStringLiteral("No 3D view to show the preview in.");
        return false;
    }
    host->previewMeshes(std::move(meshes), TS::instance().getVoxelLength());
    return true;
}

bool ExportToCADCmd::writeStlFile(const std::vector<const STLmesh<double>*>& meshes)
{
    const QString path = getResultName() + QStringLiteral(".stl");
    if (::tessaro::writeStlFile(meshes, path, writeASCII, _lengthScaling, unit))
        return true;
    m_errorMessage = couldNotWrite(path);
    return false;
}

bool ExportToCADCmd::writeFacetGroupsSTL(FacetGroups& groups)
{
    const QString path = getResultName() + QStringLiteral(".stl");
    if (::tessaro::writeFacetGroupsSTL(groups, path, writeASCII, _lengthScaling, unit))
        return true;
    m_errorMessage = couldNotWrite(path);
    return false;
}

// The fallback to .wrl serves the converted formats as well: runConverter() takes its input from
// that file, so this step must have succeeded before it.
bool ExportToCADCmd::writeMeshList(MeshList<double>& meshes)
{
    const QString resultName = getResultName();
    QString path;
    bool ok = false;
    if (fileFormat == QLatin1String("stl")) {
        path = resultName + QStringLiteral(".stl");
        ok = meshes.writeSTL(path, writeASCII, _lengthScaling, false);
    } else if (fileFormat == QLatin1String("obj")) {
        path = resultName + QStringLiteral(".obj");
        ok = writeObjFile(meshes, path, _lengthScaling);
    } else {
        path = resultName + QStringLiteral(".wrl");
        ok = meshes.writeVRML(path, _lengthScaling);
    }
    if (!ok)
        m_errorMessage = couldNotWrite(path);
    return ok;
}

// Needs the finished .wrl file and the folder set in run(). For a result named "part.v2.stp" the
// base name is "part.v2", giving "part.v2.wrl" as input and "part.v2.stp" as output. The input
// file is not removed here.
bool ExportToCADCmd::runConverter(const QString& baseName)
{
    const QString input = baseName + QStringLiteral(".wrl");
    const QString output = baseName + QLatin1Char('.') + fileFormat;
    logDebug("Output file-name: %s.\n", output.toUtf8().constData());
    logDebug("Calling VODaziz\n");
    ScriptManager converter(QStringList{QStringLiteral("local"), QStringLiteral("vodaziz"), input, output});
    if (!converter.run()) {
        m_errorMessage = converter.getErrorMessage();
        return false;
    }
    return true;
}

}  // namespace tessaro
