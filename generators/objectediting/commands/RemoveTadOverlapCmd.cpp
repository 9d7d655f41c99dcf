#include "generators/objectediting/commands/RemoveTadOverlapCmd.h"

#include "core/startup/MessageBox.h"
#include "generators/objectediting/commands/CoreTad.h"
#include "structure/voxelizer/StructureHost.h"

namespace tessaro {

namespace {

const QString seedKey = QStringLiteral("RandomSeed");
const QString iterationsKey = QStringLiteral("Iterations");
const QString unchangedKey = QStringLiteral("SVPUnchanged");
const QString overlapSvpKey = QStringLiteral("OverlapSVP");
const QString allowShiftKey = QStringLiteral("AllowShift");
const QString allowRotationKey = QStringLiteral("AllowRotation");
const QString allowDeformationKey = QStringLiteral("AllowDeformation");
const QString shiftDistanceKey = QStringLiteral("ShiftDistance");
const QString numberOfShiftsKey = QStringLiteral("NumberOfShifts");
const QString numberOfRotationsKey = QStringLiteral("NumberOfRotations");
const QString maximalAngleKey = QStringLiteral("MaximalAngle");
const QString useIsolationKey = QStringLiteral("UseIsolationDistance");
const QString isolationKey = QStringLiteral("IsolationDistance");

// The command has no run-time limit of its own.
constexpr double kNoTimeLimit = 1e9;

}  // namespace

bool RemoveTadOverlapCmd::readParameters(SettingsMap& map)
{
    m_seed = map.getInt(seedKey, 0);
    m_iterations = map.getInt(iterationsKey, 0);
    m_unchanged = map.getInt(unchangedKey, 0);
    m_overlapSvp = map.getDouble(overlapSvpKey, 0.0);
    m_allowShift = map.getBool(allowShiftKey, false);
    m_allowRotation = map.getBool(allowRotationKey, false);
    m_allowDeformation = map.getBool(allowDeformationKey, false);
    m_shiftDistance = map.getInt(shiftDistanceKey, 0);
    m_numberOfShifts = map.getInt(numberOfShiftsKey, 0);
    m_numberOfRotations = map.getInt(numberOfRotationsKey, 0);
    m_maximalAngle = map.getDouble(maximalAngleKey, 0.0);
    // Blocks up to 2015 carry FiberShape, which no longer means anything.
    if (getRelease() <= Release2015)
        map.getBool(QStringLiteral("FiberShape"), false);
    if (getRelease() < Release2017) {
        m_useIsolationDistance = false;
        m_isolationDistance = 0.0;
    } else {
        m_useIsolationDistance = map.getBool(useIsolationKey, false);
        m_isolationDistance = map.getDouble(isolationKey, 0.0);
    }
    return true;
}

bool RemoveTadOverlapCmd::writeParameters(SettingsMap& map)
{
    map.put(seedKey, m_seed);
    map.put(iterationsKey, m_iterations);
    map.put(allowShiftKey, m_allowShift);
    map.put(allowDeformationKey, m_allowDeformation);
    map.put(allowRotationKey, m_allowRotation);
    map.put(shiftDistanceKey, m_shiftDistance);
    map.put(numberOfShiftsKey, m_numberOfShifts);
    map.put(numberOfRotationsKey, m_numberOfRotations);
    map.put(overlapSvpKey, m_overlapSvp);
    map.put(unchangedKey, m_unchanged);
    map.put(maximalAngleKey, m_maximalAngle);
    map.put(useIsolationKey, m_useIsolationDistance);
    map.put(isolationKey, m_isolationDistance);
    return true;
}

bool RemoveTadOverlapCmd::checkParameters()
{
    if (m_shiftDistance < 0) {
        m_errorMessage = QStringLiteral("The shift distance in voxel is not allowed to be negative.");
        return false;
    }
    if (m_numberOfRotations < 0) {
        m_errorMessage = QStringLiteral("The number of rotations is not allowed to be negative.");
        return false;
    }
    if (m_numberOfShifts < 0) {
        m_errorMessage = QStringLiteral("The number of shifts is not allowed to be negative.");
        return false;
    }
    return true;
}

bool RemoveTadOverlapCmd::checkPreconditions()
{
    switch (StructureHost::current().getTADState()) {
    case 0:
        break;
    case 1:
        m_errorMessage = QStringLiteral("TAD must match VG to do this (green dot).");
        return false;
    default:
        m_errorMessage = QStringLiteral("No TAD in memory.");
        return false;
    }
    if (!m_allowShift && !m_allowRotation && !m_allowDeformation) {
        m_errorMessage =
            QStringLiteral("One has to allow at least one of the options 'Shift', 'Rotation' or 'Deformation'.");
        return false;
    }
    if (!(m_overlapSvp >= 0.0 && m_overlapSvp <= 100.0)) {
        m_errorMessage = QStringLiteral("The stopping criterion 'OverlapSVP' must be in the range from 0.0 to 100.0.");
        return false;
    }
    if (m_allowDeformation && !(m_maximalAngle >= 0.0 && m_maximalAngle <= 90.0)) {
        m_errorMessage = QStringLiteral("The 'MaximalAngle' must be in the range from 0.0 to 90.0.");
        return false;
    }
    if (m_useIsolationDistance && !(m_isolationDistance >= 0.0)) {
        m_errorMessage = QStringLiteral("The 'IsolationDistance' must be positive.");
        return false;
    }
    return true;
}

bool RemoveTadOverlapCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    QString message;
    double finalFraction = 0.0;
    const bool ok = geometry.removeOverlap(
        m_seed, m_iterations, m_unchanged, m_overlapSvp / 100.0, kNoTimeLimit, m_allowShift, m_shiftDistance,
        m_numberOfShifts, {true, true, true}, m_allowRotation, m_numberOfRotations, m_allowDeformation,
        m_maximalAngle, false, nullptr, true, m_useIsolationDistance, m_isolationDistance, m_errorMessage, message,
        finalFraction);
    if (!message.isEmpty())
        messageBoxWarning(nullptr, QStringLiteral("Remove Overlap"), message);
    if (!ok)
        return false;
    return geometry.voxelizeAsCurrent(false, m_errorMessage);
}

}  // namespace tessaro
