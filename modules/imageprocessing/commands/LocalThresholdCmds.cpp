// The image-mode commands of the hysteresis and Phansalkar thresholds.
#include "modules/imageprocessing/commands/HysteresisFilterCmd.h"
#include "modules/imageprocessing/commands/PhansalkarFilterCmd.h"

#include "modules/imageprocessing/LocalThresholds.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

namespace tessaro {

using namespace imagecommand;

// Every state passes, so a threshold can be recorded before an image is
// loaded; the run refuses without one.
bool HysteresisFilterCmd::checkPreconditions() { return true; }

// Equal thresholds are accepted: 100 and 100 pass, a lower one of 120 with an upper one of 100
// does not.
bool HysteresisFilterCmd::checkParameters()
{
    if (lowerThreshold <= upperThreshold)
        return true;
    m_errorMessage = QStringLiteral("'LowerThreshold' has to be smaller than or equal to 'UpperThreshold'.");
    return false;
}

bool HysteresisFilterCmd::readParameters(SettingsMap& map)
{
    upperThreshold = map.getInt(QStringLiteral("UpperThreshold"));
    lowerThreshold = map.getInt(QStringLiteral("LowerThreshold"));
    return true;
}

bool HysteresisFilterCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("LowerThreshold"), lowerThreshold);
    map.put(QStringLiteral("UpperThreshold"), upperThreshold);
    return true;
}

bool HysteresisFilterCmd::run()
{
    if (!requireImage(m_errorMessage))
        return false;
    // With false as the last argument no grid is collected from the parameters; the thresholding
    // command passes true and takes one.
    HysteresisParameters params(lowerThreshold, upperThreshold, false);
    return hysteresisThreshold(params, m_errorMessage);
}

// Tests a parameter, not the state of the program, so K has to be set before this is called. Both
// ends belong to the range: 0.2 and 0.5 pass, 0.19 is refused.
bool PhansalkarFilterCmd::checkPreconditions()
{
    if (phansalkarK < 0.2 || phansalkarK > 0.5) {
        m_errorMessage = QStringLiteral("For parameter K only the range from 0.2 to 0.5 is allowed.");
        return false;
    }
    return true;
}

// Covers the radius only; the range of K is tested in checkPreconditions.
bool PhansalkarFilterCmd::checkParameters() { return requireNotNegative("Radius", radius, m_errorMessage); }

// The radius is read as an integer here, while the thresholding command reads the same key as a
// floating-point number and cuts it.
bool PhansalkarFilterCmd::readParameters(SettingsMap& map)
{
    radius = map.getInt(QStringLiteral("Radius"));
    phansalkarK = map.getDouble(QStringLiteral("PhansalkarK"));
    phansalkarR = map.getDouble(QStringLiteral("PhansalkarR"));
    return true;
}

bool PhansalkarFilterCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Radius"), radius);
    map.put(QStringLiteral("PhansalkarK"), phansalkarK);
    map.put(QStringLiteral("PhansalkarR"), phansalkarR);
    return true;
}

bool PhansalkarFilterCmd::run()
{
    // Comes before the filter, since the checks accept the command without an image.
    if (!requireImage(m_errorMessage))
        return false;
    PhansalkarParameters params(radius, phansalkarK, phansalkarR, false);
    return phansalkarThreshold(params, m_errorMessage);
}

}  // namespace tessaro
