/*
 * Puts the analytic objects in memory, and the spheres and lines shown in the 3D view, into one
 * tad file. The precondition check tests the selection against the object list and the host that
 * the writers read later. The run then opens the file, writes the domain first and calls the
 * selected writers in a fixed order, stopping at the first that returns false. The writers share
 * the voxel length, which has to be taken from the structure before them, and the command's error
 * message. A rejected object also fills a warning text, which is shown once the file is closed.
 */
#include "modules/export/commands/ExportToTADCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/MessageBox.h"
#include "modules/export/cad/CadExportHost.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessaro {

namespace {

// Float to double is exact, so the sphere keeps the centre the host gave. No voxel length is
// applied here, unlike for streamline points.
Vec3<double> widened(const Vec3<float>& p)
{
    return Vec3<double>(static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
}

// The fibre along a polyline in metres: a point joins only farther than the
// spacing from the last one taken, so a final point close to it is dropped.
// None for a line of fewer than two segments.
std::unique_ptr<CurvedFiberTAD> shownFibre(const std::vector<Vec3<double>>& points, double radius, double spacing)
{
    // Also protects front() below, which needs at least one point.
    if (points.size() < 2)
        return nullptr;
    auto fibre = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(radius));
    Vec3<double> a = points.front();
    for (std::size_t k = 1; k < points.size(); ++k) {
        const Vec3<double>& p = points[k];
        // The distance counts from the last point taken, not from the neighbour in the list, so
        // short steps add up until they exceed the spacing. With spacing 2 and points at x = 0, 1,
        // 2, 3, 4, the points 1 and 2 are passed over (2 is not farther than 2), 3 closes a
        // segment from 0, and 4 is dropped as it is 1 away from 3.
        if (std::hypot(p.x - a.x, p.y - a.y, p.z - a.z) > spacing) {
            fibre->addSegment(a, p);
            // Moves on only together with an added segment, so that the next segment starts where
            // this one ended and the chain has no gaps.
            a = p;
        }
    }
    // Counts the segments taken, not the points given: the five points of the example above leave
    // one segment and therefore no fibre.
    if (fibre->getObjects().size() < 2)
        return nullptr;
    return fibre;
}

}  // namespace

// The flag selects the name and nothing else; both names run the same code.
ExportToTADCmd::ExportToTADCmd(bool mainName)
    : m_name(mainName ? QStringLiteral("Emitrex:TAD") : QStringLiteral("Emitrex:TADToTAD"))
{
}

bool ExportToTADCmd::readParameters(SettingsMap& map)
{
    // The release decides which keys are looked up, so it has to be known before the first read.
    const int release = getRelease();
    exportAnalytic = map.getBool(release == Release2012R2 ? QStringLiteral("ExportSolids") : QStringLiteral("ExportAnalytic"));
    const bool current = release >= Release2015;
    const bool r2014 = release == Release2014;
    // Three generations of names, for the flag here and the number below: Release2015 and later
    // use MaterialID, exactly Release2014 uses Material, and whatever is left falls through to
    // Color. The two selections must stay in step, or the flag and its number would come from
    // different generations.
    onlyOneMaterialID = map.getBool(current  ? QStringLiteral("OnlyOneMaterialID")
                                    : r2014 ? QStringLiteral("OnlyOneMaterial")
                                            : QStringLiteral("OnlyOneColor"));
    materialID = map.getInt(current ? QStringLiteral("MaterialID") : r2014 ? QStringLiteral("Material") : QStringLiteral("Color"));
    exportObjectNumber = map.getBool(QStringLiteral("ExportObjectNumber"));
    startNumber = map.getUInt(QStringLiteral("TadStartNumber"));
    endNumber = map.getUInt(QStringLiteral("TadEndNumber"));
    exportParticles = map.getBool(QStringLiteral("ExportParticles"));
    exportTrajectories = map.getBool(QStringLiteral("ExportTrajectories"));
    trajectoryDiameterMode = map.getString(QStringLiteral("TrajectoryDiameterMode"));
    trajectoryDiameter = map.getDouble(QStringLiteral("TrajectoryDiameter"));
    exportStreamlines = map.getBool(QStringLiteral("ExportStreamlines"));
    streamlineDiameter = map.getDouble(QStringLiteral("StreamlineDiameter"));
    setResultFileName(map.getString(QStringLiteral("ResultFileName")));
    return true;
}

// Uses the key names that readParameters expects from Release2015 on, without asking for the
// release.
bool ExportToTADCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ExportAnalytic"), exportAnalytic);
    map.put(QStringLiteral("OnlyOneMaterialID"), onlyOneMaterialID);
    map.put(QStringLiteral("MaterialID"), materialID);
    map.put(QStringLiteral("ExportObjectNumber"), exportObjectNumber);
    map.put(QStringLiteral("TadStartNumber"), startNumber);
    map.put(QStringLiteral("TadEndNumber"), endNumber);
    map.put(QStringLiteral("ExportParticles"), exportParticles);
    map.put(QStringLiteral("ExportTrajectories"), exportTrajectories);
    map.put(QStringLiteral("TrajectoryDiameterMode"), trajectoryDiameterMode);
    map.put(QStringLiteral("TrajectoryDiameter"), trajectoryDiameter);
    map.put(QStringLiteral("ExportStreamlines"), exportStreamlines);
    map.put(QStringLiteral("StreamlineDiameter"), streamlineDiameter);
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    return true;
}

bool ExportToTADCmd::checkPreconditions()
{
    // Stores the text and returns false, so that a check can report and leave in one statement.
    const auto fail = [this](const char* text) {
        m_errorMessage = QLatin1String(text);
        return false;
    };
    if (!exportAnalytic && !exportParticles && !exportTrajectories && !exportStreamlines)
        return fail("Nothing selected for export.");
    if (exportAnalytic) {
        const std::size_t count = getTadObjects().size();
        if (count == 0)
            return fail("No tad-data in memory to export.");
        if (exportObjectNumber) {
            // The numbers are one-based and the end is included: with 5 objects the range 1 to 5
            // passes and 1 to 6 does not. writeAnalyticObjects indexes the list with this range
            // unchecked and relies on this test.
            if (startNumber > count || endNumber > count)
                return fail("The start number and the end number must be smaller than the number of tad-objects.");
            if (startNumber > endNumber)
                return fail("The start number is not allowed to be larger than the end number.");
            // writeAnalyticObjects subtracts one from this unsigned number; zero would wrap to a
            // huge index and the loop would write nothing. With a start of at least one, the check
            // above also keeps the end from being zero.
            if (startNumber == 0)
                return fail("The start number must be larger than zero.");
        }
    }
    // Shown particles, trajectories and streamlines come from the 3D view
    // through the host the window installs; without one none are shown.
    const CadExportHost* host = CadExportHost::instance();
    // Trajectories depend on the same host query as particles; there is no separate one for them.
    if (exportParticles || exportTrajectories) {
        if (!host || !host->hasParticles())
            return fail("No active particles to export.");
        if (!TS::instance().getVG())
            return fail("No geometry in memory to export.");
    }
    if (exportStreamlines) {
        if (!host || !host->hasStreamlines())
            return fail("No active streamlines to export.");
        if (!TS::instance().getVG())
            return fail("No geometry in memory to export.");
    }
    return true;
}

// Has to run before writeDomain and the line writers, which use these members. The counts become
// zero without a structure, which is possible because an export of analytic objects alone does not
// ask for one.
void ExportToTADCmd::takeStructureExtents()
{
    const VG* vg = TS::instance().getVG();
    nx = vg ? vg->nx() : 0;
    ny = vg ? vg->ny() : 0;
    nz = vg ? vg->nz() : 0;
    voxelLength = TS::instance().getVoxelLength();
}

bool ExportToTADCmd::writeDomain(TadFile& file)
{
    // The domain in memory has priority. Otherwise one is made from the voxel counts, with its
    // origin at zero and not periodic in any direction.
    if (const Domain* domain = TS::instance().getDomain())
        return file.setDomain(*domain);
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), nx, ny, nz, voxelLength, {false, false, false});
    return file.setDomain(domain);
}

bool ExportToTADCmd::writeAnalyticObjects(TadFile& file, QString& warning)
{
    const std::vector<BaseTAD*> objects = getTadObjects();
    const std::vector<int> ids = getTadMaterialIds();
    ProgressScope scope(QStringLiteral("Save tad-file"), static_cast<std::int64_t>(objects.size()));
    // Turns the one-based range with its end included into a zero-based one with its end excluded:
    // 2 to 4 becomes first = 1 and end = 4, which visits the indices 1, 2 and 3.
    const std::size_t first = exportObjectNumber ? startNumber - 1 : 0;
    const std::size_t end = exportObjectNumber ? endNumber : objects.size();
    for (std::size_t i = first; i < end; ++i) {
        ProgressData::instance().setValue(static_cast<std::int64_t>(i));
        // Ids belong to objects by position. An object beyond the end of the id list counts as
        // material 0 and is filtered as such.
        const int m = i < ids.size() ? ids[i] : 0;
        if (onlyOneMaterialID && m != materialID)
            continue;
        // The filter above compares the whole id, while the file receives its low eight bits: 300
        // is passed on as 44.
        if (!file.writeObject(*objects[i], static_cast<unsigned char>(m & 0xFF), true)) {
            m_errorMessage = file.getErrorMessage();
            warning = m_errorMessage;
            return false;
        }
    }
    return true;
}

bool ExportToTADCmd::writeShownObject(TadFile& file, const BaseTAD& object, QString& warning)
{
    if (file.writeObject(object, 14, true))
        return true;
    // The same text goes to two places: the error stays with the command, and the warning makes
    // run open a message box.
    m_errorMessage = file.getErrorMessage();
    warning = m_errorMessage;
    return false;
}

bool ExportToTADCmd::writeParticles(TadFile& file, QString& warning)
{
    std::vector<Vec3<float>> positions;
    std::vector<float> radii;
    std::vector<Vec3<float>> colours;
    // Without a host the lists stay empty and the loop below has nothing to do. The colours are
    // filled by the same call but not used, since shown items share one material.
    if (const CadExportHost* host = CadExportHost::instance())
        host->shownSpheres(positions, radii, colours);
    // The shorter list sets the count, so neither index below can run past its end.
    const std::size_t count = std::min(positions.size(), radii.size());
    ProgressScope scope(QStringLiteral("Save particles"), static_cast<std::int64_t>(count));
    ProgressData& progress = ProgressData::instance();
    for (std::size_t i = 0; i < count; ++i) {
        progress.setValue(static_cast<std::int64_t>(i));
        // A cancel sets the error but leaves the warning empty, so the run fails without a message
        // box.
        if (progress.isCancelled()) {
            m_errorMessage = QStringLiteral("cancelled");
            return false;
        }
        const SphereTAD sphere(widened(positions[i]), static_cast<double>(radii[i]));
        if (!writeShownObject(file, sphere, warning))
            return false;
    }
    return true;
}

bool ExportToTADCmd::writeTrajectories(TadFile& file, QString& warning)
{
    // Any other mode text, an empty one included, counts as not fixed.
    const bool fixed = trajectoryDiameterMode == QLatin1String("FixedDiameter");
    return forEachShownTrajectoryPiece(
        voxelLength, fixed, trajectoryDiameter, m_errorMessage,
        [&](const std::vector<Vec3<double>>& points, double radius, const Vec3<float>&) {
            // The spacing is one diameter, as for streamlines, but here the radius comes with the
            // piece.
            const std::unique_ptr<CurvedFiberTAD> fibre = shownFibre(points, radius, 2.0 * radius);
            // A piece too short for a fibre reports success, so that it is passed over and not
            // taken for a failed write.
            return !fibre || writeShownObject(file, *fibre, warning);
        });
}

bool ExportToTADCmd::writeStreamlines(TadFile& file, QString& warning)
{
    std::vector<std::vector<Vec3<double>>> lines;
    if (const CadExportHost* host = CadExportHost::instance())
        lines = host->streamlines();
    ProgressScope scope(QStringLiteral("Saving Streamlines"), static_cast<std::int64_t>(lines.size()));
    ProgressData& progress = ProgressData::instance();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        progress.setValue(static_cast<std::int64_t>(i));
        if (progress.isCancelled()) {
            m_errorMessage = QStringLiteral("cancelled");
            return false;
        }
        std::vector<Vec3<double>> points;
        points.reserve(lines[i].size());
        // Scaling comes before shownFibre because the diameter is compared with these distances
        // and must have the same unit. A coordinate of 10 with a voxel length of 2e-6 becomes
        // 2e-5.
        for (const Vec3<double>& p : lines[i])
            points.emplace_back(p.x * voxelLength, p.y * voxelLength, p.z * voxelLength);
        // Radius and spacing come from one diameter: 4e-6 gives a radius of 2e-6 and passes over
        // points not farther than 4e-6 from the last one taken.
        const std::unique_ptr<CurvedFiberTAD> fibre = shownFibre(points, streamlineDiameter * 0.5, streamlineDiameter);
        if (fibre && !writeShownObject(file, *fibre, warning))
            return false;
    }
    return true;
}

bool ExportToTADCmd::run()
{
    // The file name below has no folder, so it is resolved against this directory. The change
    // holds for the whole process and is not undone at the end.
    QDir::setCurrent(getResultFolder());
    // Only the last suffix is replaced: "a.b.txt" becomes "a.b.tad". A folder in the result name
    // is dropped.
    const QString fileName = QFileInfo(getResultFileName()).completeBaseName() + QStringLiteral(".tad");
    takeStructureExtents();
    TadFile file(fileName);
    if (!file.open(0, getRelease())) {
        m_errorMessage = file.getErrorMessage().isEmpty()
                             ? QStringLiteral("Could not write file '") + QFileInfo(fileName).absoluteFilePath() +
                                   QStringLiteral("'.")
                             : file.getErrorMessage();
        return false;
    }
    QString warning;
    bool ok = writeDomain(file);
    if (ok && exportAnalytic)
        ok = writeAnalyticObjects(file, warning);
    if (ok && exportParticles)
        ok = writeParticles(file, warning);
    if (ok && exportTrajectories)
        ok = writeTrajectories(file, warning);
    if (ok && exportStreamlines)
        ok = writeStreamlines(file, warning);
    // close() stands first in the condition so that it also runs after a failed writer. Its own
    // error is taken over only when everything before went well, which keeps the first error
    // message.
    if (!file.close() && ok) {
        m_errorMessage = file.getErrorMessage();
        ok = false;
    }
    // Comes after close(), so the file is not held open while the box waits for the user. The
    // result is still false in this case.
    if (!warning.isEmpty())
        messageBoxWarning(nullptr, QStringLiteral("Warning"), warning, MsgOk, MsgOk);
    return ok;
}

}  // namespace tessaro
