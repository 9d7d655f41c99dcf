// The airway generator's deck through the program. The log and the object
// file are pinned inside the scratch folder, the sampling accuracy (cubic in
// the cost of every branch) is capped and the flow threshold that ends the
// branches is kept at 0.05 or above (below it a tree grows to its limit of
// 60,000 tubes, seconds of work): what is fuzzed is the reading.
#include "fuzz/ConfinedDeck.h"
#include "fuzz/FuzzSupport.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "tools/generators/airway/BronviaRun.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QString deck = fuzz::confinedStringDeck(data, size, "airway.pde", " \t\r", [](StringMap& map) {
        map.put("LogFileName", "airway.log");
        map.put("OutputFileName", "airway.tad");
        if (map.contains("Accuracy") && !(std::fabs(std::strtod(map.get("Accuracy", "0"), nullptr)) <= 4.0))
            map.put("Accuracy", "4");
        if (!(std::strtod(map.get("ThresholdValue", "0"), nullptr) >= 0.05))
            map.put("ThresholdValue", "0.05");
    }, {"LogFileName", "OutputFileName"});
    if (deck.isEmpty())
        return 0;
    std::string program = "bronvia";
    std::string deckName = deck.toStdString();
    char* argv[] = {program.data(), deckName.data(), nullptr};
    // As the program runs: a fatal error ends the run at its entry.
    setExitOnError(true);
    airway::runBronvia(2, argv);
    setExitOnError(false);
    setLogFile(nullptr);
    return 0;
}
