/*
 * Turns the deck into the settings of an analytic run, in a base keyword set and a derived one
 * that adds the list of estimate methods. Key names are set in the constructors and partly
 * replaced just before reading, so one base read serves both sets of names. Reading does not stop
 * at a bad entry: missing keys and unusable values are collected for the driver, which must look
 * at them before it uses the settings. Volume fractions are scaled to sum to 1, and their position
 * in the list is the material ID.
 */
#include "tools/fftsolver/analytic/KeyWordsTessaroAF.h"

#include "tools/fftsolver/analytic/TadParser.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <ostream>

#include <sched.h>

namespace tessaro::fft {

namespace {

// The last '/'-separated part of a key name.
std::string labelOf(const std::string& key)
{
    const std::size_t slash = key.rfind('/');
    // For example "input/VolumeFractions" gives "VolumeFractions"; a key without a slash is
    // returned whole.
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

// Counts the processors the calling thread may run on, not those installed, so a run pinned to 2
// of 16 gets 2. A failed query counts as 1, which keeps the result at 1 or more.
int processorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

}  // namespace

// Only these four exact spellings are false; any other text, including an empty one or "fALSE",
// gives true.
bool textIsNotFalse(const std::string& text)
{
    return !(text == "false" || text == "False" || text == "FALSE" || text == "0");
}

KeywordsAF::KeywordsAF()
{
    setKeyNames();
}

// Delegates first because the read looks values up by the key names that the default constructor
// sets.
KeywordsAF::KeywordsAF(const ParameterFile& deck)
    : KeywordsAF()
{
    read(deck);
}

void KeywordsAF::setKeyNames()
{
    volumeFractionsKey = "input/VolumeFractions";
    inputTadFileKey = "input/InputTadFile";
    matrixColorKey = "input/MatrixColor";
    m_eModulUnit.key = "input/MaterialData/EModulUnit";
    m_effectiveMatrixFilename.key = "Postprocessing/EffectiveMatrixFilename";
    m_noisy.key = "input/Solution/Noisy";
    m_nThreads.key = "input/NumberOfThreads";
}

// Notes a missing key and carries on with an empty text, so that one pass over the deck collects
// all missing keys instead of the first.
std::string KeywordsAF::readRequired(const ParameterFile& deck, const std::string& key)
{
    if (deck.childByPath(key, false, '/').isEmpty())
        m_missingKeys.push_back(key);
    return readParameter(deck, key, false, "", "value", "values");
}

void KeywordsAF::read(const ParameterFile& deck)
{
    m_eModulUnit.value = readRequired(deck, m_eModulUnit.key);

    volumeFractions.clear();
    double sum = 0.0;
    const std::vector<std::string> tokens = splitString(readRequired(deck, volumeFractionsKey), kListSeparators);
    bool allNumbers = true;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // An entry is stored even when the strict test below rejects it, so later entries keep
        // their index and with it their material ID.
        volumeFractions.push_back(toDouble(tokens[i], 0.0));
        sum += volumeFractions.back();
        const std::optional<double> strict = wholeFiniteNumber(tokens[i]);
        if (!strict || *strict < 0.0) {
            allNumbers = false;
            // The message counts from 1, so the fraction of material 0 is reported as entry 1.
            m_invalidValues.push_back({volumeFractionsKey, "'" + tokens[i] + "' as entry " + std::to_string(i + 1),
                                       "a finite decimal number of 0 or more"});
        }
    }
    // Fractions of sum 0 stay as read and leave every estimate undefined.
    if (allNumbers && !tokens.empty() && sum == 0.0)
        m_invalidValues.push_back({volumeFractionsKey, std::to_string(tokens.size()) + " fractions that sum to 0",
                                   "at least one fraction above 0"});
    // Guards the division. Entries 1 and 3 sum to 4 and become 0.25 and 0.75.
    if (sum != 0.0)
        for (double& f : volumeFractions)
            f /= sum;

    inputTadFile = readRequired(deck, inputTadFileKey);
    matrixColor = toInt(readRequired(deck, matrixColorKey), 0);
    m_noisy.value = toBool(readRequired(deck, m_noisy.key));
    m_effectiveMatrixFilename.value = readRequired(deck, m_effectiveMatrixFilename.key);
    // Not read through readRequired, so a deck without a thread count does not end up in the list
    // of missing keys.
    m_nThreads.value = toInt(readParameter(deck, m_nThreads.key, true, "1", "value", "values"), 0);
    // A count of 0 selects half the available processors, rounded up: 8 give 4, 5 give 3, and 1
    // still gives 1.
    if (m_nThreads.value == 0)
        m_nThreads.value = (processorCount() + 1) / 2;
    m_primaryUnknown.value = "Strain";
}

// Labels are the last parts of the keys in force, so renamed keys print under their new names. The
// fractions are printed after scaling, not as the deck has them.
void KeywordsAF::print(std::ostream& out) const
{
    out << "\n            Material parameters \n";
    out << labelOf(m_eModulUnit.key) << " " << m_eModulUnit.value << "\n";
    out << labelOf(volumeFractionsKey) << " ";
    for (std::size_t i = 0; i < volumeFractions.size(); ++i)
        out << (i ? "," : "") << volumeFractions[i];
    out << "\n                 End material parameters \n\n";
    out << "                 Solution parameters \n";
    out << labelOf(m_noisy.key) << " " << (m_noisy.value ? 1 : 0) << "\n";
    out << "                 End solution parameters \n\n";
    out << "                 Postprocessing parameters \n";
    out << labelOf(m_effectiveMatrixFilename.key) << " " << m_effectiveMatrixFilename.value << "\n";
    out << "                 End postprocessing parameters \n";
}

KeyWordsTessaroAF::KeyWordsTessaroAF()
{
    setKeyNames();
}

// The base part is built by its default constructor, not by the one taking a deck; otherwise the
// deck would be read once under the base key names and their absence recorded as missing keys.
KeyWordsTessaroAF::KeyWordsTessaroAF(const ParameterFile& deck)
    : KeyWordsTessaroAF()
{
    read(deck);
}

void KeyWordsTessaroAF::setKeyNames()
{
    methodListKey = "input/MethodList";
    methods = {{"Voigt", false}, {"Reuss", false}, {"Mori-Tanaka", false}, {"IDD", false}};
}

// Only these three keys move; the fractions, the object file, the matrix colour and the thread
// count keep their base names.
void KeyWordsTessaroAF::renameBaseKeys()
{
    m_noisy.key = "output/Verbose";
    m_effectiveMatrixFilename.key = "output/EffectiveMatrixFileName";
    m_eModulUnit.key = "input/MaterParamValues/EModulUnit";
}

void KeyWordsTessaroAF::read(const ParameterFile& deck)
{
    // Must precede the base read, which looks up whatever the key fields hold at that moment.
    renameBaseKeys();
    KeywordsAF::read(deck);
    // Clears the choices of an earlier read, since the loop below only ever switches methods on.
    for (auto& method : methods)
        method.second = false;
    methodList = splitString(readRequired(deck, methodListKey), kListSeparators);
    // Names must match exactly, including case and the hyphen of "Mori-Tanaka". A repeated name
    // has no further effect, a name that matches none switches nothing on, and the order in the
    // deck does not matter.
    for (const std::string& token : methodList)
        for (auto& method : methods)
            if (token == method.first)
                method.second = true;
}

void KeyWordsTessaroAF::print(std::ostream& out) const
{
    out << "                 Tessaro parameters \n";
    for (const auto& method : methods)
        out << method.first << " " << (method.second ? 1 : 0) << "\n";
    out << "                 End Tessaro parameters \n\n";
    KeywordsAF::print(out);
}

}  // namespace tessaro::fft
