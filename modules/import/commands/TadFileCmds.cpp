/*
 * Two commands that bring objects from a tad file into the program. ImportTadCmd hands its
 * settings to importTadFile in one call, while AddTadFileCmd loads the objects into a local
 * TadGeometry, turns and shifts them, and voxelizes them over the domain of the structure already
 * in memory. In both, readParameters fills the members that the checks and run then work on, and a
 * step that fails leaves its text in m_errorMessage and returns false.
 */
#include "modules/import/commands/AddTadFileCmd.h"
#include "modules/import/commands/ImportTadCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "generators/objectediting/EditableGeometry.h"
#include "modules/import/TadImport.h"

#include <QFileInfo>

#include <array>

namespace tessaro {

namespace {

bool tadFileExists(const QString& fileName, QString& error)
{
    if (QFileInfo::exists(fileName))
        return true;
    error = QStringLiteral("File '") + fileName + QStringLiteral("' does not exist.");
    return false;
}

}  // namespace

bool ImportTadCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("TADFileName"));
    deleteNotVgTad = map.getBool(QStringLiteral("DeleteNotVgTad"));
    psi = map.getDouble(QStringLiteral("Psi"));
    theta = map.getDouble(QStringLiteral("Theta"));
    phi = map.getDouble(QStringLiteral("Phi"));
    // Before 2012R2 the range keys are not read: importComplete is forced to true, so
    // checkParameters passes over the numbers, which keep the values they had.
    if (getRelease() >= Release2012R2) {
        importComplete = map.getBool(QStringLiteral("ImportCompleteTad"));
        startNumber = map.getInt(QStringLiteral("TadStartNumber"));
        endNumber = map.getInt(QStringLiteral("TadEndNumber"));
    } else {
        importComplete = true;
    }
    // writeParameters passes the same word to domain.write; change both together, or a written
    // block may not read back.
    domain.read(map, getRelease(), QStringLiteral("automatic"));
    return true;
}

bool ImportTadCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("TADFileName"), fileName);
    map.put(QStringLiteral("DeleteNotVgTad"), deleteNotVgTad);
    map.put(QStringLiteral("Psi"), psi);
    map.put(QStringLiteral("Theta"), theta);
    map.put(QStringLiteral("Phi"), phi);
    // Written for every release, although readParameters looks at these three keys only from
    // 2012R2 on.
    map.put(QStringLiteral("ImportCompleteTad"), importComplete);
    map.put(QStringLiteral("TadStartNumber"), startNumber);
    map.put(QStringLiteral("TadEndNumber"), endNumber);
    domain.write(map, getRelease(), QStringLiteral("automatic"));
    return true;
}

bool ImportTadCmd::checkPreconditions()
{
    return tadFileExists(fileName, m_errorMessage);
}

bool ImportTadCmd::checkParameters()
{
    // The numbers count from 1 and matter only for a partial import: 3 to 3 passes, 3 to 2 is
    // refused, and so is 0 to 5.
    if (!importComplete) {
        if (startNumber <= 0) {
            m_errorMessage = QStringLiteral("The tad start number must be larger than 0.");
            return false;
        }
        if (endNumber <= 0) {
            m_errorMessage = QStringLiteral("The tad end number must be larger than 0.");
            return false;
        }
        if (endNumber < startNumber) {
            m_errorMessage = QStringLiteral("The tad end number must be larger than or equal to the tad start number.");
            return false;
        }
    }
    // The domain is checked for complete imports too, but only once the range has passed, so the
    // first problem found is the one reported.
    return domain.check(m_errorMessage);
}

bool ImportTadCmd::run()
{
    // Filled by position: the three angles share a type, so swapping two of them would still
    // compile and turn the objects wrongly.
    const TadImportParameters parameters{psi, theta, phi, importComplete, startNumber, endNumber, deleteNotVgTad};
    return importTadFile(parameters, fileName, getRelease(), domain, m_errorMessage);
}

bool AddTadFileCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("TADFileName"));
    psi = map.getDouble(QStringLiteral("Psi"));
    theta = map.getDouble(QStringLiteral("Theta"));
    phi = map.getDouble(QStringLiteral("Phi"));
    shiftX = map.getDouble(QStringLiteral("ShiftX"));
    shiftY = map.getDouble(QStringLiteral("ShiftY"));
    shiftZ = map.getDouble(QStringLiteral("ShiftZ"));
    return true;
}

bool AddTadFileCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("TADFileName"), fileName);
    map.put(QStringLiteral("Psi"), psi);
    map.put(QStringLiteral("Theta"), theta);
    map.put(QStringLiteral("Phi"), phi);
    map.put(QStringLiteral("ShiftX"), shiftX);
    map.put(QStringLiteral("ShiftY"), shiftY);
    map.put(QStringLiteral("ShiftZ"), shiftZ);
    return true;
}

bool AddTadFileCmd::checkPreconditions()
{
    if (!tadFileExists(fileName, m_errorMessage))
        return false;
    // run dereferences the domain without a test of its own and relies on this one.
    if (!TS::instance().getVG() || !TS::instance().getDomain()) {
        m_errorMessage = QStringLiteral("No structure in memory.");
        return false;
    }
    return true;
}

bool AddTadFileCmd::run()
{
    // A copy, so the steps below work on a domain of their own and not on the object TS holds.
    const Domain domain(*TS::instance().getDomain());
    TadGeometry geometry;
    bool hasMaterials = false;
    std::array<ConstituentMaterial, 16> materials;
    if (!geometry.importTadFile(fileName, getRelease(), m_errorMessage, hasMaterials, materials, false, &domain))
        return false;
    if (!enoughMemoryForImport(domain, freeMemoryKB(), m_errorMessage))
        return false;
    QString reason;
    // Rotation comes before the shift; the other way round, the shift vector would be turned by
    // the angles as well. As geometry is local, a failure in either step simply drops the loaded
    // objects.
    if (!geometry.rotate(psi, theta, phi, reason)) {
        m_errorMessage = QStringLiteral("Not all objects in tad-data can be rotated.\n");
        return false;
    }
    if (!geometry.translate(Vec3<double>(shiftX, shiftY, shiftZ), reason)) {
        m_errorMessage = QStringLiteral("Not all objects in tad-data can be shifted.\n");
        return false;
    }
    return geometry.voxelizeAsCurrent(true, m_errorMessage);
}

}  // namespace tessaro
