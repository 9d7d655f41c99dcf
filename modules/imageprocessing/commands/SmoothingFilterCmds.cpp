// The four smoothing and sharpening commands: parameters in, kernel run.
#include "modules/imageprocessing/commands/GaussFilterCmd.h"
#include "modules/imageprocessing/commands/MeanFilterCmd.h"
#include "modules/imageprocessing/commands/MedianFilterCmd.h"
#include "modules/imageprocessing/commands/SharpenFilterCmd.h"

#include "modules/imageprocessing/SmoothingFilters.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

namespace tessaro {

using namespace imagecommand;

// Every state passes, so a filter can be recorded before an image is
// loaded; the run refuses without one.
bool GaussFilterCmd::checkPreconditions() { return true; }

bool GaussFilterCmd::checkParameters()
{
    // The radius is judged first and && stops there, so Radius -1 with Sigma 0 reports only the
    // radius. The limits differ: a radius of 0 passes, a sigma of 0 does not.
    return requireNotNegative("Radius", radius, m_errorMessage) && requirePositive("Sigma", sigma, m_errorMessage);
}

// Reading only stores the values and returns true even for a negative radius. The ranges are
// judged in checkParameters, which therefore belongs between reading and running.
bool GaussFilterCmd::readParameters(SettingsMap& map)
{
    radius = map.getInt(QStringLiteral("Radius"));
    sigma = map.getDouble(QStringLiteral("Sigma"));
    return true;
}

bool GaussFilterCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Radius"), radius, QString());
    map.put(QStringLiteral("Sigma"), sigma, QString());
    return true;
}

bool GaussFilterCmd::run()
{
    if (!requireImage(m_errorMessage))
        return false;
    // The kernel's result is the command's result, and a failure text arrives through
    // m_errorMessage.
    return gaussFilterSeparable(GaussFilterParams{radius, sigma}, m_errorMessage);
}

bool MeanFilterCmd::checkPreconditions() { return true; }
// Radius 0 passes and is handed to the kernel; -1 is the first value refused.
bool MeanFilterCmd::checkParameters() { return requireNotNegative("Radius", radius, m_errorMessage); }

bool MeanFilterCmd::readParameters(SettingsMap& map)
{
    radius = map.getInt(QStringLiteral("Radius"));
    return true;
}

bool MeanFilterCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Radius"), radius, QString());
    return true;
}

// Without an image the && returns false before meanFilter is called, leaving the text from
// requireImage in place.
bool MeanFilterCmd::run() { return requireImage(m_errorMessage) && meanFilter(radius, m_errorMessage); }

bool MedianFilterCmd::checkPreconditions() { return true; }
bool MedianFilterCmd::checkParameters() { return requireNotNegative("Radius", radius, m_errorMessage); }

bool MedianFilterCmd::readParameters(SettingsMap& map)
{
    radius = map.getInt(QStringLiteral("Radius"));
    return true;
}

bool MedianFilterCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Radius"), radius, QString());
    return true;
}

// A cancelled filter also ends here as false, with the text medianFilter stored in m_errorMessage.
bool MedianFilterCmd::run() { return requireImage(m_errorMessage) && medianFilter(radius, m_errorMessage); }

bool SharpenFilterCmd::checkPreconditions() { return true; }

bool SharpenFilterCmd::checkParameters()
{
    // Sigma = radius: 0 would leave the blur's weights undefined.
    return requirePositive("Radius", radius, m_errorMessage);
}

// Of the three values only the radius is tested later, in checkParameters; strength and threshold
// go to the kernel with whatever the block gave. The key for strength is "FilterStrength".
bool SharpenFilterCmd::readParameters(SettingsMap& map)
{
    radius = map.getInt(QStringLiteral("Radius"));
    strength = map.getInt(QStringLiteral("FilterStrength"));
    threshold = map.getInt(QStringLiteral("Threshold"));
    return true;
}

bool SharpenFilterCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Radius"), radius, QString());
    map.put(QStringLiteral("FilterStrength"), strength, QString());
    map.put(QStringLiteral("Threshold"), threshold, QString());
    return true;
}

bool SharpenFilterCmd::run()
{
    if (!requireImage(m_errorMessage))
        return false;
    // The initialiser takes strength before radius, unlike the order of the keys and members. All
    // three are ints, so the compiler would accept a swap without a word.
    return sharpenFilter(SharpenFilterParams{strength, radius, threshold}, m_errorMessage);
}

}  // namespace tessaro
