/*
 * Vets the text of a boolean entry before the shared getter sees it, so a misspelled word is
 * reported with its key and deck. File-local helpers decide which words count; defaults and
 * conversion stay with solverInput.
 */
#include "tools/pdesolver/DeckInput.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"

#include <utility>

namespace tessaro::pdesolver {

namespace {

bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(*a);
        const unsigned char cb = static_cast<unsigned char>(*b);
        if ((ca >= 'A' && ca <= 'Z' ? ca - 'A' + 'a' : ca) != (cb >= 'A' && cb <= 'Z' ? cb - 'A' + 'a' : cb))
            return false;
    }
    // Both texts must end together: "Tru" against "True" leaves the 'e' over and fails.
    return *a == *b;
}

bool isBooleanWord(const char* text)
{
    return equalsIgnoringCase(text, "True") || equalsIgnoringCase(text, "False") || (text[0] == '1' && !text[1])
           || (text[0] == '0' && !text[1]);
}

} // namespace

DeckInput::DeckInput(const StringMap& map, std::string inputFileName, std::string deckPath)
    : solverInput(map, std::move(inputFileName))
    , m_deck(map)
    , m_deckName(std::move(deckPath))
{
}

bool DeckInput::getBool(const char* key, bool required, bool defaultValue)
{
    const char* text = m_deck.get(key);
    // A null text skips the check, so the base getter alone applies required and defaultValue.
    if (text && !isBooleanWord(text))
        logError("solverInput error: value '%s' of key %s in %s is not a boolean (True, False, 1 or 0 expected)\n",
                 text, key, m_deckName.c_str());
    return solverInput::getBool(key, required, defaultValue);
}

} // namespace tessaro::pdesolver
