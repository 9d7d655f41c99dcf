// The sphere packer's inputs. The first byte picks a size distribution
// (.tsd) through its reader, with the box and pack mode of the next byte, or
// a deck through the program on a fixed distribution of ten spheres. The
// deck's folder, log, distribution and output files are pinned inside the
// scratch folder, and its box, steps and time are capped so that a run stays
// short: what is fuzzed is the reading, not the packing.
#include "fuzz/ConfinedDeck.h"
#include "fuzz/FuzzSupport.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/errors/FatalError.h"
#include "core/settings/SettingsMap.h"
#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/SpherePackerRun.h"
#include "tools/generators/spherepacker/readSizeDistribution.h"

#include <algorithm>
#include <string>

namespace {

void cap(tessaro::SettingsMap& map, const char* key, double largest)
{
    const QString name = QLatin1String(key);
    if (map.contains(name) && !(map.getDouble(name) <= largest))
        map.put(name, largest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    if (size < 2)
        return 0;
    if (data[0] % 2 == 0) {
        const std::string path = fuzz::inputFile(data + 2, size - 2, "tsd").toStdString();
        packer::PackerSettings settings;
        settings.packMode = data[1] % 2;
        settings.nx = settings.ny = settings.nz = 1 + data[1] % 32;
        settings.voxelLength = 1e-6;
        settings.boxX = settings.packMode == 0 ? 1.0 : settings.nx * settings.voxelLength;
        settings.boxY = settings.boxX;
        settings.boxZ = settings.boxX;
        settings.targetDensity = 0.5;
        setExitOnError(true);
        try {
            packer::readSizeDistribution(settings, path);
        } catch (const FatalError&) {
        }
        setExitOnError(false);
        return 0;
    }
    static const char distribution[] = "2e-6 4 1\n1e-6 6 2\n";
    fuzz::scratchFile("spheres.tsd", reinterpret_cast<const std::uint8_t*>(distribution), sizeof distribution - 1);
    const QStringList pinned{"ProjectDirectory", "LogFileName", "SphereVolumeDistribution", "SolutionOutputFile",
                             "RestartTADFileName", "RestartTXTFileName"};
    const QString deck = fuzz::confinedSettingsDeck(data + 1, size - 1, "packer.pde", [](SettingsMap& map) {
        map.put(QStringLiteral("ProjectDirectory"), fuzz::scratchFolder());
        map.put(QStringLiteral("LogFileName"), QStringLiteral("packer.log"));
        map.put(QStringLiteral("SphereVolumeDistribution"), QStringLiteral("spheres.tsd"));
        map.put(QStringLiteral("SolutionOutputFile"), QStringLiteral("packed"));
        map.put(QStringLiteral("RestartTADFileName"), QStringLiteral("restart.tad"));
        map.put(QStringLiteral("RestartTXTFileName"), QStringLiteral("restart.txt"));
        for (const char* key : {"NX", "NY", "NZ"})
            cap(map, key, 24);
        cap(map, "MaxNumberOfSteps", 40);
        cap(map, "MaximalTime", 1e-5);  // hours
    }, pinned);
    if (deck.isEmpty())
        return 0;
    std::string program = "TS2017SpherePacker64";
    std::string deckName = deck.toStdString();
    char* argv[] = {program.data(), deckName.data(), nullptr};
    // As the program runs: a fatal error ends the run at its entry.
    setExitOnError(true);
    packer::runSpherePacker(2, argv);
    setExitOnError(false);
    setLogFile(nullptr);
    return 0;
}
