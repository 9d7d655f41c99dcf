// The rotation and the principal-axes commands.
#include "modules/imageprocessing/commands/ImageRotatePCACmd.h"
#include "modules/imageprocessing/commands/ImageRotationCmd.h"

#include "modules/imageprocessing/ImageRotation.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

#include <numbers>

namespace tessaro {

// Every state passes the checks; the runs refuse without an image.
bool ImageRotationCmd::checkPreconditions() { return true; }

bool ImageRotationCmd::readParameters(SettingsMap& map)
{
    psi = map.getDouble(QStringLiteral("Psi"));
    theta = map.getDouble(QStringLiteral("Theta"));
    phi = map.getDouble(QStringLiteral("Phi"));
    // Before release 2015 the && stops ahead of the map, so the flag becomes false even if the
    // block says "AutoResize 1", and an old macro keeps the image extents.
    autoResize = getRelease() >= Release2015 && map.getBool(QStringLiteral("AutoResize"));
    return true;
}

bool ImageRotationCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Psi"), psi);
    map.put(QStringLiteral("Theta"), theta);
    map.put(QStringLiteral("Phi"), phi);
    // Written as 1 or 0 instead of a word; a fresh command writes "0".
    map.put(QStringLiteral("AutoResize"), autoResize ? 1 : 0);
    return true;
}

bool ImageRotationCmd::run()
{
    if (!imagecommand::requireImage(m_errorMessage))
        return false;
    // The members and the recorded block stay in degrees and only the kernel call gets radians, so
    // writing a block back involves no conversion: phi 45 is passed as about 0.785.
    const double toRadians = std::numbers::pi / 180.0;
    return rotateImage(psi * toRadians, theta * toRadians, phi * toRadians, autoResize, m_errorMessage);
}

bool ImageRotatePCACmd::checkPreconditions() { return true; }

bool ImageRotatePCACmd::readParameters(SettingsMap& map)
{
    threshold = map.getInt(QStringLiteral("Threshold"));
    return true;
}

bool ImageRotatePCACmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Threshold"), threshold);
    return true;
}

bool ImageRotatePCACmd::run()
{
    if (!imagecommand::requireImage(m_errorMessage))
        return false;
    // This call is given no error message and its outcome is not looked at, so a missing image is
    // the one failure this command reports.
    pcaOrientation(threshold);
    return true;
}

}  // namespace tessaro
