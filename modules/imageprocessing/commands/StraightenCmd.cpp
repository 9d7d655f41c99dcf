/*
 * Turns a settings block into the parameters of the sheet-straightening kernel and back. Where the
 * block allows the word Auto, a flag is kept beside the number, and both are passed on so that the
 * kernel can tell a chosen value from a requested automatic one. Reading stores, checkParameters
 * judges the degree, and run needs an image.
 */
#include "modules/imageprocessing/commands/StraightenCmd.h"

#include "modules/imageprocessing/SheetStraightening.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

#include <cstdio>

namespace tessaro {

// Recording needs no image; the run refuses without one.
bool StraightenCmd::checkPreconditions() { return true; }

bool StraightenCmd::checkParameters()
{
    // Degree 0 leaves no coefficient to evaluate.
    if (surfaceDegree < 1) {
        m_errorMessage = QStringLiteral("'SurfaceDegree' must be at least 1, but is %1.").arg(surfaceDegree);
        return false;
    }
    return true;
}

bool StraightenCmd::readParameters(SettingsMap& map)
{
    const QString normal = map.getString(QStringLiteral("Normal"));
    automaticPlane = normal == QLatin1String("Auto");
    // "Auto" also ends as plane 0; only automaticPlane tells it from "X".
    plane = normal == QLatin1String("Y") ? 1 : normal == QLatin1String("Z") ? 2 : 0;
    surfaceDegree = map.getInt(QStringLiteral("SurfaceDegree"));
    automaticThreshold = map.getString(QStringLiteral("Threshold")) == QLatin1String("Auto");
    // One key holds either a word or a number, so the integer is asked for only when the text is
    // not "Auto".
    threshold = automaticThreshold ? 0 : map.getInt(QStringLiteral("Threshold"));
    return true;
}

void StraightenCmd::readExpertSettings(SettingsMap& map)
{
    // Not written by writeParameters, so the recorded block does not carry it.
    debug = map.getBool(QStringLiteral("Debug"), false);
}

bool StraightenCmd::writeParameters(SettingsMap& map)
{
    // The whole map it writes into goes to standard output first, as map
    // text followed by a line break.
    map.write(stdout, true, false);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    static const char* const names[3] = {"X", "Y", "Z"};
    // The member is public and may hold any int; outside 0 to 2 it is written as "X" instead of
    // indexing past the table.
    map.put(QStringLiteral("Normal"), automaticPlane ? "Auto" : names[plane >= 0 && plane < 3 ? plane : 0]);
    map.put(QStringLiteral("SurfaceDegree"), surfaceDegree);
    if (automaticThreshold)
        map.put(QStringLiteral("Threshold"), "Auto");
    else
        map.put(QStringLiteral("Threshold"), threshold);
    return true;
}

bool StraightenCmd::run()
{
    if (!imagecommand::requireImage(m_errorMessage))
        return false;
    // Three bools stand in a row here, so a mixed-up order would still compile.
    const StraightenParams params(plane, surfaceDegree, debug, automaticPlane, automaticThreshold, threshold);
    return straightenImage(params, m_errorMessage);
}

}  // namespace tessaro
