/*
 * Carries three numbers between a settings block and the non-local means filter. The ranges are
 * tested in checkParameters and not again in run, so the check has to come first. run adds the one
 * test that the checks leave out, for a loaded image, and passes on the filter's own result and
 * message.
 */
#include "modules/imageprocessing/commands/NLMFilterCmd.h"

#include "modules/imageprocessing/NonLocalMeansFilter.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

namespace tessaro {

using namespace imagecommand;

// Every state passes, so the filter can be recorded before an image is
// loaded; the run refuses without one.
bool NLMFilterCmd::checkPreconditions() { return true; }

// Stops at the first refusal, so the message names one parameter: a patch radius of -1 with a
// strength of 0 reports "PatchRadius".
bool NLMFilterCmd::checkParameters()
{
    // h = 0 leaves every weight undefined.
    return requireNotNegative("PatchRadius", patchRadius, m_errorMessage) &&
           requireNotNegative("WindowRadius", windowRadius, m_errorMessage) &&
           requirePositive("FilterStrength", filterStrength, m_errorMessage);
}

bool NLMFilterCmd::readParameters(SettingsMap& map)
{
    patchRadius = map.getInt(QStringLiteral("PatchRadius"));
    windowRadius = map.getInt(QStringLiteral("WindowRadius"));
    filterStrength = map.getDouble(QStringLiteral("FilterStrength"));
    return true;
}

bool NLMFilterCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("PatchRadius"), patchRadius, QString());
    map.put(QStringLiteral("WindowRadius"), windowRadius, QString());
    map.put(QStringLiteral("FilterStrength"), filterStrength, QString());
    return true;
}

bool NLMFilterCmd::run()
{
    if (!requireImage(m_errorMessage))
        return false;
    NLMFilterParams params(patchRadius, windowRadius, filterStrength);
    return nlmFilter(params, m_errorMessage);
}

}  // namespace tessaro
