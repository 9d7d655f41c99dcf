/*
 * Voxelizes STL surfaces, shows them and computes curvatures on the ones shown. Display goes
 * through the installed StlSurfaceHost, and a command that needs one fails with a common text when
 * there is none. readStlSurface turns a file into a mesh, which ImportStlCmd voxelizes if the mode
 * asks for it; ownership of a mesh to be shown then moves to the host. ImportStlCmd works in file
 * units and applies the scaling factor only to the length it gives the core. ComputeCurvatureCmd
 * reads no surface and works on the host's meshes.
 */
#include "modules/import/commands/ComputeCurvatureCmd.h"
#include "modules/import/commands/ImportStlCmd.h"
#include "modules/import/commands/LoadStlCmd.h"
#include "modules/import/commands/StlSurfaceHost.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "structure/grid/VG.h"
#include "structure/mesh/STLmesh.h"
#include "structure/mesh/STMesh.h"
#include "structure/mesh/VoxelizeMesh.h"

#include <QFileInfo>

#include <cmath>
#include <utility>

namespace tessaro {

namespace {

// Not owned: install swaps the pointer without deleting the former host. A host must therefore
// stay alive until another one, or null, is installed.
StlSurfaceHost* g_stlSurfaceHost = nullptr;

bool stlFileExists(const QString& fileName, QString& error)
{
    if (QFileInfo::exists(fileName))
        return true;
    error = QStringLiteral("File \"") + fileName + QStringLiteral("\"does not exist.");
    return false;
}

// One NaN or infinite coordinate is enough to refuse the corner.
bool finiteCorner(const Vec3<float>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Null, with the error text, when the file holds no face it can read or a
// corner that is not a finite number: the binary reader refuses those, and an
// ASCII file can spell them as "nan" or "inf".
std::unique_ptr<STMesh<float>> readStlSurface(const QString& fileName, QString& error)
{
    // The soup is the plain list of triangles from the file; build makes the mesh from it, and the
    // soup is dropped on return.
    STLmesh<float> soup;
    auto mesh = std::make_unique<STMesh<float>>();
    if (!soup.readSTL(fileName)) {
        error = QStringLiteral("Unable to read file.");
        return nullptr;
    }
    // Tested before build, so that the merging of corners only meets finite coordinates.
    for (const Triangle<float>& t : soup.triangles)
        if (!finiteCorner(t.p0) || !finiteCorner(t.p1) || !finiteCorner(t.p2)) {
            error = QStringLiteral("Unable to read file: a vertex coordinate in '") + fileName +
                    QStringLiteral("' is not a finite number.");
            return nullptr;
        }
    // The automatic merge tolerance, as for every STL surface read.
    if (!mesh->build(soup, true, -1.0) || mesh->faceCount() == 0) {
        // A mesh without faces counts as unread too, so callers can rely on at least one face.
        error = QStringLiteral("Unable to read file.");
        return nullptr;
    }
    return mesh;
}

// The voxelizer takes lengths and offsets in single precision, so a value
// must stay finite there as well.
bool finiteInSinglePrecision(double value)
{
    // 1e39 is finite as a double but becomes infinity as a float, so the second test refuses it.
    return std::isfinite(value) && std::isfinite(float(value));
}

const QString kNoWindow = QStringLiteral("no MainWnd instance, can't access stl representation");

}  // namespace

StlSurfaceHost* StlSurfaceHost::current()
{
    return g_stlSurfaceHost;
}

// Installing null takes the host away; commands that ask for it afterwards report that there is no
// window.
void StlSurfaceHost::install(StlSurfaceHost* host)
{
    g_stlSurfaceHost = host;
}

bool ImportStlCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    originX = map.getDouble(QStringLiteral("OriginX"));
    originY = map.getDouble(QStringLiteral("OriginY"));
    originZ = map.getDouble(QStringLiteral("OriginZ"));
    dimensionX = map.getInt(QStringLiteral("DimensionX"));
    dimensionY = map.getInt(QStringLiteral("DimensionY"));
    dimensionZ = map.getInt(QStringLiteral("DimensionZ"));
    // Kept as a plain number, so a value outside the enum stays here until checkParameters refuses
    // it.
    mode = map.getInt(QStringLiteral("STLSurface"));
    // For older blocks the factor 1.0 makes the structure's voxel length equal to VoxelLength.
    scalingFactor = getRelease() >= Release2012R2 ? map.getDouble(QStringLiteral("ScalingFactor")) : 1.0;
    voxelizeComponents = getRelease() >= Release2014 && map.getBool(QStringLiteral("VoxelizeComponents"));
    return true;
}

bool ImportStlCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    map.put(QStringLiteral("OriginX"), originX);
    map.put(QStringLiteral("OriginY"), originY);
    map.put(QStringLiteral("OriginZ"), originZ);
    map.put(QStringLiteral("DimensionX"), dimensionX);
    map.put(QStringLiteral("DimensionY"), dimensionY);
    map.put(QStringLiteral("DimensionZ"), dimensionZ);
    map.put(QStringLiteral("STLSurface"), mode);
    if (getRelease() >= Release2012R2)
        map.put(QStringLiteral("ScalingFactor"), scalingFactor);
    map.put(QStringLiteral("VoxelizeComponents"), int(voxelizeComponents));
    return true;
}

bool ImportStlCmd::checkPreconditions()
{
    return stlFileExists(fileName, m_errorMessage);
}

bool ImportStlCmd::checkParameters()
{
    // The two-argument arg fills %1 and %2 in one step, and the number goes into %3 with the next
    // call.
    const QString notFinite =
        QStringLiteral("The %1 (%2) must be a finite number within single precision (below 3.4e38), not %3.");
    // Comes before the sign test, so NaN and infinities get this text and only zero and negative
    // lengths are left for the next one.
    if (!finiteInSinglePrecision(voxelLength)) {
        m_errorMessage = notFinite.arg(QStringLiteral("voxel length"), QStringLiteral("VoxelLength"))
                             .arg(voxelLength);
        return false;
    }
    if (!(voxelLength > 0.0)) {
        m_errorMessage = QStringLiteral("The voxel length must be larger than zero.");
        return false;
    }
    // 1e-40 is above zero but only a subnormal float, and 1e-50 becomes 0 as a float. The
    // voxelizer gets the length as a float, so both are refused.
    if (!std::isnormal(float(voxelLength))) {
        m_errorMessage = QStringLiteral("The voxel length (VoxelLength) is too small for single precision: %1.")
                             .arg(voxelLength);
        return false;
    }
    // Half a voxel is added before the test because run hands exactly this sum to the voxelizer.
    const std::pair<const char*, double> origins[] = {{"OriginX", originX}, {"OriginY", originY}, {"OriginZ", originZ}};
    for (const auto& [key, origin] : origins)
        if (!finiteInSinglePrecision(origin + voxelLength / 2)) {
            m_errorMessage = notFinite.arg(QStringLiteral("origin"), QLatin1String(key)).arg(origin);
            return false;
        }
    // Metres per file unit: the structure's voxel length is the product.
    const double metres = scalingFactor * voxelLength;
    // Both factors can be fine while the product is not: 1e300 times 1e30 overflows to infinity,
    // and 1e-300 times 1e-30 underflows to 0.
    if (!(std::isfinite(scalingFactor) && scalingFactor > 0.0 && std::isfinite(metres) && metres > 0.0)) {
        m_errorMessage = QStringLiteral("The scaling factor (ScalingFactor) must be a finite number larger than zero "
                                        "that gives a finite voxel length in metres, not %1.")
                             .arg(scalingFactor);
        return false;
    }
    // The grid is made before anything is read; the cut-out must hold a voxel.
    if (mode != ImportSurface && (dimensionX < 1 || dimensionY < 1 || dimensionZ < 1)) {
        // A surface alone is let through with any counts, since they matter only when no structure
        // exists; run tests that case.
        m_errorMessage = QStringLiteral("The voxel numbers must be larger than zero.");
        return false;
    }
    // run compares the mode with single values only, so a 3 would take the voxelizing branch and
    // then go on to show the surface.
    if (mode < ImportVoxels || mode > ImportSurface) {
        m_errorMessage = QStringLiteral("The 'STLSurface' must be 0, 1 or 2.");
        return false;
    }
    return true;
}

bool ImportStlCmd::run()
{
    StlSurfaceHost* host = StlSurfaceHost::current();
    // Fails before the structure changes, so no run ends half done.
    if (mode == ImportSurface && !host) {
        m_errorMessage = kNoWindow;
        return false;
    }
    TS& core = TS::instance();
    // Without a structure the surface gets a grid of the given counts, which
    // must then hold a voxel as in the other modes.
    if (mode == ImportSurface && !core.getVG() && (dimensionX < 1 || dimensionY < 1 || dimensionZ < 1)) {
        m_errorMessage = QStringLiteral("The voxel numbers must be larger than zero.");
        return false;
    }
    // Read before a grid is made or installed, so an unreadable file leaves the core as it was.
    std::unique_ptr<STMesh<float>> mesh = readStlSurface(fileName, m_errorMessage);
    if (!mesh)
        return false;
    // The voxel length in file units. The mesh is not scaled, so the voxelizer and the host get h
    // itself, while the core gets scalingFactor * h: 0.5 with a factor of 0.001 makes 0.0005
    // metres.
    const double h = voxelLength;
    if (mode != ImportSurface) {
        auto grid = std::make_unique<VG>();
        grid->resize(dimensionX, dimensionY, dimensionZ);
        // The centre of the first voxel: origin 10 and h = 2 give 11. The sum is formed in double
        // and rounded to float once.
        const Vec3<float> offset(float(originX + h / 2), float(originY + h / 2), float(originZ + h / 2));
        voxelizeMesh<float>(*mesh, *grid, float(h), offset, voxelizeComponents);
        // Must come before the move into the core, which leaves the local pointer empty.
        grid->gatherStatistics();
        core.setStructureFile(QStringLiteral("Ingrevo"), fileName);
        core.setVG(std::move(grid), scalingFactor * h);
    } else if (!core.getVG()) {
        // Gives the surface a structure to lie in, without voxelizing anything. If the core
        // already has a grid, it keeps that grid and its voxel length, and the counts and the
        // scaling factor are not used.
        auto grid = std::make_unique<VG>();
        grid->resize(dimensionX, dimensionY, dimensionZ);
        core.setVG(std::move(grid));
        // Set separately, as setVG was given the grid alone.
        core.setVoxelLength(scalingFactor * h);
    }
    // Mode 0 is complete here and needs no window.
    if (mode == ImportVoxels)
        return true;
    // The voxels are in; the surface half of the mode cannot be done. The
    // reason is given, as for the other runs that need a window.
    if (!host) {
        m_errorMessage = kNoWindow;
        return false;
    }
    // Gets the origin itself, without the half voxel added for the voxelizer. The mesh belongs to
    // the host afterwards and must not be used here again.
    host->showSurface(std::move(mesh), h, Vec3<double>(originX, originY, originZ));
    return true;
}

bool LoadStlCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    showMeanCurvature = map.getBool(QStringLiteral("ShowMeanCurvature"));
    smoothSteps = map.getInt(QStringLiteral("SmoothSteps"));
    autoRange = map.getBool(QStringLiteral("AutoRange"));
    minNegCurvature = float(map.getDouble(QStringLiteral("MinNegCurvature")));
    maxPosCurvature = float(map.getDouble(QStringLiteral("MaxPosCurvature")));
    return true;
}

bool LoadStlCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("ShowMeanCurvature"), int(showMeanCurvature));
    map.put(QStringLiteral("SmoothSteps"), smoothSteps);
    map.put(QStringLiteral("AutoRange"), int(autoRange));
    // Widened back from float, so 0.1 in the settings is put back as about 0.100000001.
    map.put(QStringLiteral("MinNegCurvature"), double(minNegCurvature));
    map.put(QStringLiteral("MaxPosCurvature"), double(maxPosCurvature));
    return true;
}

bool LoadStlCmd::checkPreconditions()
{
    // Covers the file only; a missing window is reported by run.
    return stlFileExists(fileName, m_errorMessage);
}

bool LoadStlCmd::run()
{
    StlSurfaceHost* host = StlSurfaceHost::current();
    // Tested before the file is read, as the mesh would have nowhere to go.
    if (!host) {
        m_errorMessage = kNoWindow;
        return false;
    }
    std::unique_ptr<STMesh<float>> mesh = readStlSurface(fileName, m_errorMessage);
    if (!mesh)
        return false;
    // The command has no length or origin of its own, so the surface is shown with the core's
    // voxel length and, without curvature, at origin zero.
    const double h = TS::instance().getVoxelLength();
    if (showMeanCurvature)
        host->showCurvature(std::move(mesh), h, smoothSteps, autoRange, minNegCurvature, maxPosCurvature);
    else
        host->showSurface(std::move(mesh), h, Vec3<double>(0.0, 0.0, 0.0));
    return true;
}

bool ComputeCurvatureCmd::readParameters(SettingsMap& map)
{
    colorAutoRange = map.getBool(QStringLiteral("ColorAutoRange"));
    colorMin = map.getDouble(QStringLiteral("ColorMin"));
    colorMax = map.getDouble(QStringLiteral("ColorMax"));
    drawPrincipalCurvatures = map.getBool(QStringLiteral("drawPrincipalCurvatures"));
    fileName = map.getString(QStringLiteral("FileName"));
    // The comparison is case-sensitive, so "none" fails as well. By then the other fields are
    // already set, while coloring keeps its former value.
    const QString text = map.getString(QStringLiteral("Coloring"));
    if (text == QLatin1String("NONE")) {
        coloring = NoColoring;
    } else if (text == QLatin1String("MEAN")) {
        coloring = MeanCurvature;
    } else {
        m_errorMessage = QStringLiteral("unknown Coloring identifier. expected NONE or MEAN");
        return false;
    }
    return true;
}

bool ComputeCurvatureCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ColorAutoRange"), colorAutoRange);
    map.put(QStringLiteral("ColorMin"), colorMin);
    map.put(QStringLiteral("ColorMax"), colorMax);
    // Anything but MeanCurvature is written as "NONE", so readParameters accepts what is put here.
    map.put(QStringLiteral("Coloring"), coloring == MeanCurvature ? QStringLiteral("MEAN") : QStringLiteral("NONE"));
    map.put(QStringLiteral("drawPrincipalCurvatures"), drawPrincipalCurvatures);
    map.put(QStringLiteral("FileName"), fileName);
    return true;
}

bool ComputeCurvatureCmd::checkPreconditions()
{
    // No file is looked up: fileName is the beginning of the output names, not an input.
    if (StlSurfaceHost::current())
        return true;
    m_errorMessage = kNoWindow + QLatin1Char('\n');
    return false;
}

bool ComputeCurvatureCmd::run()
{
    // Asked for again, because the host may have changed since checkPreconditions ran.
    StlSurfaceHost* host = StlSurfaceHost::current();
    if (!host) {
        m_errorMessage = kNoWindow + QLatin1Char('\n');
        return false;
    }
    // The meshes are not freed here and have to stay alive until the loop is done.
    const std::vector<STMesh<double>*> meshes = host->shownMeshes();
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        meshes[i]->computePointCurvature();
        // The index goes straight behind the name: "curv.txt" with two meshes gives "curv.txt0"
        // and "curv.txt1".
        const QString path = fileName + QString::number(i);
        // A file that cannot be written is a failed run, not a silent gap.
        if (!meshes[i]->writePointCurvatureData(path)) {
            // Files written for earlier meshes stay on disk, and the colouring below is not
            // applied.
            m_errorMessage = QStringLiteral("Couldn't open output file: ") + path;
            return false;
        }
    }
    // Comes after the loop, when the curvatures of each mesh have been computed. With no mesh
    // shown no file is written, yet the colouring is still set and the run succeeds.
    host->setCurvatureColoring(coloring, drawPrincipalCurvatures, colorAutoRange, colorMin, colorMax);
    return true;
}

}  // namespace tessaro
