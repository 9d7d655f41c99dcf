#pragma once

#include "tools/generators/input/solverInput.h"

#include <string>

namespace tessaro {
class StringMap;
}

namespace tessaro::pdesolver {

// The typed reader of the solver's deck: the console tools' getters, with
// booleans read as strictly as numbers. A boolean value must be "True" or
// "False" (any case), "1" or "0"; any other text ("nan", "inf", "yes", a
// cut-off line) is a fatal input error naming the key, where the shared
// getter would read it as false without a word.
class DeckInput : public solverInput
{
public:
    // inputFileName as the shared getters name the deck; deckPath, its
    // absolute name, in the texts of the boolean errors.
    DeckInput(const StringMap& map, std::string inputFileName, std::string deckPath);

    bool getBool(const char* key, bool required = false, bool defaultValue = false);

private:
    const StringMap& m_deck;
    std::string m_deckName;
};

} // namespace tessaro::pdesolver
