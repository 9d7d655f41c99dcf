// The foam generator's deck through its reader and its checks. The folder,
// the log and the output are pinned inside the scratch folder; FatalError
// (exit on error, as in the program) is how the generator refuses.
#include "fuzz/ConfinedDeck.h"
#include "fuzz/FuzzSupport.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/errors/FatalError.h"
#include "core/settings/SettingsMap.h"
#include "tools/generators/foam/FoamRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QStringList pinned{"ProjectDirectory", "LogFileName", "TADFileName"};
    const QString deck = fuzz::confinedSettingsDeck(data, size, "foam.pde", [](SettingsMap& map) {
        map.put(QStringLiteral("ProjectDirectory"), fuzz::scratchFolder());
        map.put(QStringLiteral("LogFileName"), QStringLiteral("foam.log"));
        map.put(QStringLiteral("TADFileName"), QStringLiteral("foam.tad"));
    }, pinned);
    if (deck.isEmpty())
        return 0;
    setExitOnError(true);
    try {
        foam::FoamParameters parameters;
        foam::readFoamDeck(deck.toLocal8Bit().constData(), parameters);
        foam::checkFoamParameters(parameters);
    } catch (const FatalError&) {
    }
    setExitOnError(false);
    setLogFile(nullptr);
    return 0;
}
