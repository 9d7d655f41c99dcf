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
#include "structure/tadfile/TadFile.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace tessaro {

ExportToTADCmd::ExportToTADCmd(bool mainName)
    : m_name(mainName ? QStringLiteral("Emitrex:TAD") : QStringLiteral("Emitrex:TADToTAD"))
{
}

bool ExportToTADCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    exportAnalytic = map.getBool(release == Release2012R2 ? QStringLiteral("ExportSolids") : QStringLiteral("ExportAnalytic"));
    const bool current = release >= Release2015;
    const bool r2014 = release == Release2014;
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
            if (startNumber > count || endNumber > count)
                return fail("The start number and the end number must be smaller than the number of tad-objects.");
            if (startNumber > endNumber)
                return fail("The start number is not allowed to be larger than the end number.");
            if (startNumber == 0)
                return fail("The start number must be larger than zero.");
        }
    }
    // The particle display belongs to the 3D view, which this command does not
    // reach: nothing is ever shown to it.
    if (exportParticles || exportTrajectories)
        return fail("No active particles to export.");
    if (exportStreamlines) {
        const CadExportHost* host = CadExportHost::instance();
        if (!host || !host->hasStreamlines())
            return fail("No active streamlines to export.");
        if (!TS::instance().getVG())
            return fail("No geometry in memory to export.");
    }
    return true;
}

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
    const std::size_t first = exportObjectNumber ? startNumber - 1 : 0;
    const std::size_t end = exportObjectNumber ? endNumber : objects.size();
    for (std::size_t i = first; i < end; ++i) {
        ProgressData::instance().setValue(static_cast<std::int64_t>(i));
        const int m = i < ids.size() ? ids[i] : 0;
        if (onlyOneMaterialID && m != materialID)
            continue;
        if (!file.writeObject(*objects[i], static_cast<unsigned char>(m & 0xFF), true)) {
            m_errorMessage = file.getErrorMessage();
            warning = m_errorMessage;
            return false;
        }
    }
    return true;
}

bool ExportToTADCmd::writeStreamlines(TadFile& file, QString& warning)
{
    std::vector<std::vector<Vec3<double>>> lines;
    if (const CadExportHost* host = CadExportHost::instance())
        lines = host->streamlines();
    ProgressScope scope(QStringLiteral("Saving Streamlines"), static_cast<std::int64_t>(lines.size()));
    ProgressData& progress = ProgressData::instance();
    const double radius = streamlineDiameter * 0.5;
    const double spacing = streamlineDiameter;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        progress.setValue(static_cast<std::int64_t>(i));
        if (progress.isCancelled()) {
            m_errorMessage = QStringLiteral("cancelled");
            return false;
        }
        const std::vector<Vec3<double>>& line = lines[i];
        if (line.size() < 2)
            continue;
        // A point joins the fibre only farther than one diameter from the
        // last one taken.
        CurvedFiberTAD fibre(0, 0, std::make_unique<CircularFiberProfile>(radius));
        const auto metres = [&](const Vec3<double>& p) {
            return Vec3<double>(p.x * voxelLength, p.y * voxelLength, p.z * voxelLength);
        };
        Vec3<double> a = metres(line.front());
        for (std::size_t k = 1; k < line.size(); ++k) {
            const Vec3<double> p = metres(line[k]);
            if (std::hypot(p.x - a.x, p.y - a.y, p.z - a.z) > spacing) {
                fibre.addSegment(a, p);
                a = p;
            }
        }
        if (fibre.getObjects().size() < 2)
            continue;
        if (!file.writeObject(fibre, 14, true)) {
            m_errorMessage = file.getErrorMessage();
            warning = m_errorMessage;
            return false;
        }
    }
    return true;
}

bool ExportToTADCmd::run()
{
    QDir::setCurrent(getResultFolder());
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
    if (ok && exportStreamlines)
        ok = writeStreamlines(file, warning);
    if (!file.close() && ok) {
        m_errorMessage = file.getErrorMessage();
        ok = false;
    }
    if (!warning.isEmpty())
        messageBoxWarning(nullptr, QStringLiteral("Warning"), warning, MsgOk, MsgOk);
    return ok;
}

}  // namespace tessaro
