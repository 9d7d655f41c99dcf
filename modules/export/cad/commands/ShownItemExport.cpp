/*
 * Exports the items shown in the view: spheres, trajectory tubes and streamline tubes. They take
 * one of two paths: for VRML they are written one by one to the run's shared file, otherwise their
 * triangles are grouped by colour and end as one mesh per colour in shownMeshes. The steps share
 * the colour table shownColours, and those meshes carry a position in it as their material. The
 * append flags rely on the order particles, trajectories, streamlines, after objects and voxels.
 */
#include "modules/export/cad/commands/ExportToCADCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/export/cad/CadExportHost.h"
#include "modules/export/cad/FacetMesh.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/mesh/MeshFileHeaders.h"
#include "structure/objects/SphereTAD.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>

namespace tessaro {

namespace {

double shownDistance(const Vec3<double>& a, const Vec3<double>& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The tube along a polyline in metres. A point is taken only when it lies
// farther than the spacing from the last point taken, so a final point close
// to it is dropped; a tube of fewer than two segments is not exported.
bool shownTubeFacets(const std::vector<Vec3<double>>& points, double radius, double spacing, int quality,
                     FacetList& facets)
{
    if (points.size() < 2)
        return false;
    CurvedFiberTAD tube(Flat, Flat, std::make_unique<CircularFiberProfile>(radius));
    Vec3<double> last = points.front();
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Measuring from the last point taken lets short steps add up. With spacing 2 and points
        // at x = 0, 1, 2.5, 4 and 5, the points 1 and 4 are passed over and the segments 0 to 2.5
        // and 2.5 to 5 remain, just enough for a tube.
        if (shownDistance(last, points[i]) > spacing) {
            tube.addSegment(last, points[i]);
            last = points[i];
        }
    }
    if (tube.getObjects().size() < 2)
        return false;
    QString reason;
    if (!tube.canTriangulate(reason))
        return false;
    tube.triangulate(facets, static_cast<unsigned>(std::max(quality, 0)));
    return true;
}

Vec3<double> widened(const Vec3<float>& c)
{
    return Vec3<double>(static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.z));
}

// Closes the file when a StepVrmlFile is destroyed without finish. unique_ptr does not call its
// deleter for null, so fclose gets no null pointer after a failed open.
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// One step's share of the run's VRML file: appended to when an earlier step
// of the run was on, created otherwise. Items go in one at a time, so a step
// holds one item's facets at most; what was written stays on a cancel.
class StepVrmlFile
{
public:
    // A failed open throws nothing and leaves get() null; callers test that before writing, and
    // finish reports the failure.
    StepVrmlFile(const QString& path, bool append)
        : m_path(path), m_file(std::fopen(QFile::encodeName(path).constData(), append ? "ab" : "wb"))
    {
    }
    std::FILE* get() const { return m_file.get(); }
    // False (the error text set) when the file could not be opened or written.
    bool finish(QString& error)
    {
        // The error flag must be read before the stream is closed. release() gives up ownership so
        // that the deleter does not close the file a second time, and fclose stands left of && so
        // that it runs even after a write error.
        bool ok = m_file && std::ferror(m_file.get()) == 0;
        if (m_file)
            ok = std::fclose(m_file.release()) == 0 && ok;
        if (!ok)
            error = QStringLiteral("Could not write file '") + QFileInfo(m_path).absoluteFilePath() +
                    QStringLiteral("'.");
        return ok;
    }

private:
    QString m_path;
    std::unique_ptr<std::FILE, FileCloser> m_file;
};

bool writeShape(std::FILE* file, FacetList&& facets, const Vec3<double>& colour, double scale)
{
    // No facets means no shape, which counts as success. The callers here drop the result, because
    // a write error stays flagged on the stream until finish asks ferror.
    if (facets.empty())
        return true;
    return fromFacets(std::move(facets))->writeVRML(file, colour.x, colour.y, colour.z, scale);
}

}  // namespace

// One part per colour: the STL file ignores the colours, and a VRML shape
// per colour looks as one shape per item would.
void ExportToCADCmd::addShownFacets(std::map<std::size_t, FacetList>& byColour)
{
    // Moves the facets out, so the caller's map is spent afterwards. The key is a position in
    // shownColours, which stays below 60000 and so survives the cast to 16 bits.
    for (auto& [colour, facets] : byColour) {
        if (facets.empty())
            continue;
        std::unique_ptr<STMesh<double>> mesh = fromFacets(std::move(facets));
        mesh->material = static_cast<std::uint16_t>(colour);
        shownMeshes.addMesh(std::move(mesh));
    }
}

std::size_t ExportToCADCmd::shownColourIndex(const Vec3<double>& colour)
{
    // Part materials are 16-bit: past this many colours an item takes the
    // nearest colour already in the table.
    constexpr std::size_t kMaxShownColours = 60000;
    // Colours share an entry only when all three channels are exactly equal; the slightest
    // difference makes a new one while there is room.
    const std::array<double, 3> key{colour.x, colour.y, colour.z};
    if (const auto it = shownColourIds.find(key); it != shownColourIds.end())
        return it->second;
    if (shownColours.size() < kMaxShownColours) {
        shownColours.push_back(colour);
        shownColourIds.emplace(key, shownColours.size() - 1);
        return shownColours.size() - 1;
    }
    // Reached only when the table is full. The strict comparison below gives a tie to the lower
    // index. The match is not remembered in shownColourIds, so the same colour searches the table
    // again next time.
    std::size_t nearest = 0;
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < shownColours.size(); ++i) {
        const double d = shownDistance(shownColours[i], colour);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

bool ExportToCADCmd::exportParticles(const QString& extension)
{
    // OBJ has no particle output of its own: refused like the tubes.
    if (extension != QLatin1String(".wrl") && extension != QLatin1String(".stl")) {
        m_errorMessage = QStringLiteral("particle export only supported for .wrl and .stl!");
        return false;
    }
    if (extension == QLatin1String(".stl") && preview) {
        m_errorMessage = QStringLiteral("preview for trajectories not yet implemented");
        return false;
    }
    std::vector<Vec3<float>> positions;
    std::vector<float> radii;
    std::vector<Vec3<float>> colours;
    if (CadExportHost* host = CadExportHost::instance())
        host->shownSpheres(positions, radii, colours);
    // The shortest list sets the count, so no index runs past an end. Without a host the three
    // lists are empty, and the step succeeds with no spheres.
    const std::size_t count = std::min({positions.size(), radii.size(), colours.size()});
    std::unique_ptr<StepVrmlFile> vrml;
    if (writesVrmlItems(extension)) {
        vrml = std::make_unique<StepVrmlFile>(getResultName() + extension, exportAnalytic || exportVoxels);
        if (vrml->get())
            writeVRMLHeader(vrml->get(), _lengthScaling, unit);
    }
    // Unprocessed objects to VRML keep the objects' own VRML spheres.
    const bool ownVrml = vrml && analyticExportMode == 0;

    ProgressScope scope(QStringLiteral("Save particles"), static_cast<std::int64_t>(count));
    ProgressData& progress = ProgressData::instance();
    std::map<std::size_t, FacetList> byColour;
    for (std::size_t i = 0; i < count; ++i) {
        progress.setValue(static_cast<std::int64_t>(i));
        if (progress.isCancelled()) {
            m_errorMessage = QStringLiteral("cancelled");
            // The file is closed, but its own error goes to a throwaway string so that the message
            // stays "cancelled".
            if (vrml) {
                QString ignored;
                vrml->finish(ignored);
            }
            return false;
        }
        const Vec3<double> centre = widened(positions[i]);
        const auto radius = static_cast<double>(radii[i]);
        const Vec3<double> colour = widened(colours[i]);
        SphereTAD sphere(centre, radius);
        // The sphere's own VRML writer takes ellipsoidQuality1, while the triangles below take
        // particleQuality.
        if (ownVrml) {
            if (vrml->get())
                sphere.writeVrml(vrml->get(), colour.x, colour.y, colour.z,
                                 static_cast<unsigned>(std::max(ellipsoidQuality1, 0)), _lengthScaling);
            continue;
        }
        FacetList facets;
        sphere.triangulate(facets, static_cast<unsigned>(std::max(particleQuality, 0)));
        if (vrml) {
            if (vrml->get())
                writeShape(vrml->get(), std::move(facets), colour, _lengthScaling);
            continue;
        }
        // Meshes are made only after the loop, so a cancel leaves shownMeshes as it was, though
        // colours already added stay in the table.
        FacetList& group = byColour[shownColourIndex(colour)];
        group.insert(group.end(), facets.begin(), facets.end());
    }
    if (vrml)
        return vrml->finish(m_errorMessage);
    addShownFacets(byColour);
    return true;
}

bool ExportToCADCmd::exportTrajectories(const QString& extension)
{
    if (extension != QLatin1String(".wrl") && extension != QLatin1String(".stl")) {
        m_errorMessage = QStringLiteral("trajectory export only supported for .wrl and .stl!");
        return false;
    }
    // A preview is skipped with a log message and counts as success, unlike in exportParticles,
    // where it is an error.
    if (extension == QLatin1String(".stl") && preview) {
        logMessage("Preview for trajectories not available!\n");
        return true;
    }
    std::unique_ptr<StepVrmlFile> vrml;
    if (writesVrmlItems(extension)) {
        // The particle step comes earlier in the run, so withParticles also means that the file is
        // to be continued.
        vrml = std::make_unique<StepVrmlFile>(getResultName() + extension,
                                              exportAnalytic || exportVoxels || withParticles);
        if (vrml->get())
            writeVRMLHeader(vrml->get(), _lengthScaling, unit);
    }
    std::map<std::size_t, FacetList> byColour;
    const bool fixed = trajectoryDiameterMode == QLatin1String("FixedDiameter");
    // Each piece brings its own radius and colour. The spacing of 2 * radius is the tube's
    // diameter, so points closer together than that are thinned out. A piece too short for a tube
    // is passed over with true, the same answer as for an exported one.
    const bool walked = forEachShownTrajectoryPiece(
        voxelLength, fixed, trajectoryDiameter, m_errorMessage,
        [&](const std::vector<Vec3<double>>& points, double radius, const Vec3<float>& colour) {
            FacetList facets;
            if (points.size() < 2 || !shownTubeFacets(points, radius, 2.0 * radius, trajectoryQuality, facets))
                return true;
            if (vrml) {
                if (vrml->get())
                    writeShape(vrml->get(), std::move(facets), widened(colour), _lengthScaling);
                return true;
            }
            FacetList& group = byColour[shownColourIndex(widened(colour))];
            group.insert(group.end(), facets.begin(), facets.end());
            return true;
        });
    if (vrml) {
        QString error;
        // The file is finished even when the walk failed. Its error goes to a local string first,
        // so that it cannot replace the message of a failed walk.
        const bool written = vrml->finish(error);
        if (walked && !written)
            m_errorMessage = error;
        return walked && written;
    }
    if (!walked)
        return false;
    addShownFacets(byColour);
    return true;
}

bool ExportToCADCmd::exportStreamlines(const QString& extension)
{
    if (extension != QLatin1String(".wrl") && extension != QLatin1String(".stl")) {
        m_errorMessage = QStringLiteral("streamline export only supported for .wrl and .stl!");
        return false;
    }
    if (extension == QLatin1String(".stl") && preview) {
        logMessage("Preview for Streamlines not available\n");
        return true;
    }
    std::vector<std::vector<Vec3<double>>> lines;
    // Without a host there are no lines, and the step still succeeds.
    if (CadExportHost* host = CadExportHost::instance())
        lines = host->streamlines();

    std::unique_ptr<StepVrmlFile> vrml;
    if (writesVrmlItems(extension)) {
        // Only a file the step creates gets a header.
        const bool append = exportAnalytic || exportVoxels || withParticles || withTrajectories;
        vrml = std::make_unique<StepVrmlFile>(getResultName() + extension, append);
        if (vrml->get() && !append)
            writeVRMLHeader(vrml->get(), _lengthScaling, unit);
    }

    ProgressScope scope(QStringLiteral("Saving Streamlines"), static_cast<std::int64_t>(lines.size()));
    ProgressData& progress = ProgressData::instance();
    std::map<std::size_t, FacetList> byColour;
    const Vec3<double> blueColour(0.0, 0.0, 1.0);
    // shownColourIndex adds blue to the table when it is missing, so it is called only when meshes
    // will use it. The 0 for VRML is not read.
    const std::size_t blue = vrml ? 0 : shownColourIndex(blueColour);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        progress.setValue(static_cast<std::int64_t>(i));
        if (progress.isCancelled()) {
            m_errorMessage = QStringLiteral("cancelled");
            if (vrml) {
                QString ignored;
                vrml->finish(ignored);
            }
            return false;
        }
        if (lines[i].size() < 2)
            continue;
        // Streamline points come in voxels and are scaled to metres: x = 250 with a voxel length
        // of 1e-6 becomes 2.5e-4. The tube's diameter is not scaled, so it has to be in metres
        // already.
        std::vector<Vec3<double>> points;
        points.reserve(lines[i].size());
        for (const Vec3<double>& p : lines[i])
            points.emplace_back(p.x * voxelLength, p.y * voxelLength, p.z * voxelLength);
        FacetList facets;
        // The diameter serves twice, halved as the radius and whole as the spacing: at 4e-6 the
        // radius is 2e-6, and the next point must lie more than 4e-6 away. Lines too short for two
        // segments are left out without a message.
        if (!shownTubeFacets(points, streamlineDiameter / 2.0, streamlineDiameter, streamlineQuality, facets))
            continue;
        if (vrml) {
            if (vrml->get())
                writeShape(vrml->get(), std::move(facets), blueColour, _lengthScaling);
            continue;
        }
        FacetList& group = byColour[blue];
        group.insert(group.end(), facets.begin(), facets.end());
    }
    // finish sets m_errorMessage only on failure. Nothing goes to shownMeshes on this path, since
    // the shapes are already in the file.
    if (vrml)
        return vrml->finish(m_errorMessage);
    addShownFacets(byColour);
    return true;
}

}  // namespace tessaro
