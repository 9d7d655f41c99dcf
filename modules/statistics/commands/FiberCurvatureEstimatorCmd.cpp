/*
 * Brings the fibre geometry into the form the analysis script needs, then starts that script with
 * the command's own settings. The flag useTAD picks the route: the objects in memory are written
 * to a file, or the voxel structure is thinned in place. The flag also decides which preconditions
 * apply, so the parameters have to be read before the preconditions are checked. A missing script
 * or a failed object file ends the run with an exception instead of a false return.
 */
#include "modules/statistics/commands/FiberCurvatureEstimatorCmd.h"

#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "app/scripting/PyAPI.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "modules/skeletons/Skeletonizer.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace tessaro {

namespace {

// Values of TS::getTADState() that rule out the route through the objects.
constexpr int kObjectsDoNotMatch = 1;
constexpr int kNoObjects = 2;

}  // namespace

bool FiberCurvatureEstimatorCmd::readParameters(SettingsMap& map)
{
    setResultFileName(map.getString(QStringLiteral("ResultFileName"), QString()));
    fiberDiameter = map.getDouble(QStringLiteral("FiberDiameter"), 0.0);
    generateReport = map.getBool(QStringLiteral("GenerateReport"), false);
    useTAD = map.getBool(QStringLiteral("UseTAD"), false);
    return true;
}

bool FiberCurvatureEstimatorCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("FiberDiameter"), fiberDiameter);
    map.put(QStringLiteral("GenerateReport"), generateReport);
    map.put(QStringLiteral("UseTAD"), useTAD);
    return true;
}

bool FiberCurvatureEstimatorCmd::checkPreconditions()
{
    const TS& ts = TS::instance();
    if (!ts.getVG()) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    // The state of the objects matters only when they are the input; the thinning route needs just
    // the structure.
    if (useTAD && ts.getTADState() == kObjectsDoNotMatch) {
        m_errorMessage = QStringLiteral("The TAD data in memory does not match the voxel structure.");
        return false;
    }
    if (useTAD && ts.getTADState() == kNoObjects) {
        m_errorMessage = QStringLiteral("No TAD data in memory to do this.");
        return false;
    }
    return true;
}

QString FiberCurvatureEstimatorCmd::scriptPath()
{
    return getInstallationFolder() + QStringLiteral("/Python/tsmodules/skeletonAnalyzer.py");
}

bool FiberCurvatureEstimatorCmd::run()
{
    // A missing script would otherwise be found only after the structure
    // was thinned.
    const QString script = scriptPath();
    if (!QFileInfo(script).isFile())
        throw std::runtime_error("The script '" + script.toStdString() + "' does not exist.");
    if (useTAD) {
        // The result folder has to exist before the object file is written into it; mkpath also
        // creates missing parents and accepts a folder that is already there.
        QDir().mkpath(getResultName());
        QString error;
        if (!writeTadFile(getResultName() + QStringLiteral("/structure.tad"), getRelease(), error))
            throw std::runtime_error(error.toStdString());
    } else {
        // thin() drops the objects, regathers the statistics and announces
        // the changed structure.
        Skeletonizer(*TS::instance().getVG()).thin();
    }
    // The script receives the same four keys that writeParameters stores, so a key added there
    // reaches the script as well.
    SettingsMap parameters;
    writeParameters(parameters);
    PyAPI::instance().runScript(script, &parameters);
    return true;
}

}  // namespace tessaro
