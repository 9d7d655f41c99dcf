/*
 * Stops the run with one descriptive fatal error when the deck or the material table cannot feed
 * the requested estimates. The checks build on each other in the order the driver calls them: deck
 * values, then the material file key before the table is built from it, then the laws of the
 * phases, then their compressibility. The last two treat the index in the normalised fraction list
 * as the colour to look up in the table. They change neither the keywords nor the table, so
 * passing a check leaves no trace.
 */
#include "tools/fftsolver/analytic/AnalyticInputChecks.h"

#include "tools/fftsolver/analytic/KeyWordsTessaroAF.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <vector>

namespace tessaro::fft {

namespace {

const char* const kCffKey = "input/MaterParamValues/MaterParamFile";

// Where the laws came from: the ".cff" file of a ".pde" deck, the deck
// itself for an XML deck with its own material list, else the XML material
// file.
std::string materialSource(const MaterialVector& table, const ParameterFile& deck, const std::string& deckPath)
{
    if (extensionOf(deckPath) == "xml" && !deck.childByPath("input/MaterialData/Material", false, '/').isEmpty())
        return "deck '" + deckPath + "'";
    return "material parameter file '" + table.paramFilePath() + "'";
}

// The colours whose stiffness the Voigt, Mori-Tanaka and IDD estimates
// take: the matrix colour when it has a law, then every colour of positive
// volume fraction.
std::vector<int> coloursInUse(const KeyWordsTessaroAF& keywords, const MaterialVector& table)
{
    // The matrix goes first and is skipped in the loop, so it is listed once at most. With
    // fractions 0.7, 0, 0.3 and matrix colour 0 the result is 0, 2; with matrix colour 5 that has
    // a law it is 5, 0, 2, although 5 has no fraction.
    std::vector<int> colours;
    const int matrix = keywords.matrixColor;
    // The range test must come before the cast: 256 would wrap to 0 and -1 to 255, and the law of
    // another material would be found.
    if (matrix >= 0 && matrix <= 255 && table.elasticLaw(static_cast<unsigned char>(matrix)))
        colours.push_back(matrix);
    for (std::size_t c = 0; c < keywords.volumeFractions.size(); ++c)
        if (keywords.volumeFractions[c] > 0.0 && static_cast<int>(c) != matrix)
            colours.push_back(static_cast<int>(c));
    return colours;
}

}  // namespace

void requireValidDeckValues(const KeyWordsTessaroAF& keywords, const std::string& deckPath)
{
    // All bad values are gathered into one message, separated by newlines, so that a single run
    // shows every entry to correct.
    std::string message;
    for (const InvalidDeckValue& v : keywords.invalidValues())
        message += std::string(message.empty() ? "" : "\n") + "Invalid value of " + v.key + " (deck '" + deckPath +
                   "', found " + v.found + ", expected " + v.expected + ")";
    if (!message.empty())
        fatalInputError(message);
}

void requireMaterialParameterFileKey(const ParameterFile& deck, const std::string& deckPath)
{
    if (extensionOf(deckPath) != "pde")
        return;
    // The key's presence is tested apart from its value, because the read below falls back to an
    // empty text and could not tell a missing key from an empty name.
    const XmlNode node = deck.childByPath(kCffKey, false, '/');
    if (node.isEmpty())
        fatalInputError(std::string("Problem reading the parameter ") + kCffKey + " (deck '" + deckPath +
                        "', found no such key, expected the name of the material parameter file (.cff))");
    if (readParameter(deck, kCffKey, true, "", "value", "values").empty())
        fatalInputError(std::string("Problem reading the parameter ") + kCffKey + " (deck '" + deckPath +
                        "', found an empty name, expected the name of the material parameter file (.cff))");
}

void requireLawsOfPhases(const KeyWordsTessaroAF& keywords, const MaterialVector& table, const ParameterFile& deck,
                         const std::string& deckPath)
{
    for (std::size_t c = 0; c < keywords.volumeFractions.size(); ++c) {
        // Written as a negated comparison so that a NaN fraction is passed over like a zero one.
        if (!(keywords.volumeFractions[c] > 0.0))
            continue;
        // Index 256 cast to unsigned char would ask for material 0, so larger indices count as
        // having no law.
        if (c <= 255 && table.elasticLaw(static_cast<unsigned char>(c)))
            continue;
        const std::string colour = toString(static_cast<int>(c));
        // The first colour without a law ends the loop. The fraction shown is the normalised one:
        // deck entries 1 and 3 appear as 0.25 and 0.75.
        fatalInputError("Not for all colors are the material parameters defined! (" +
                        materialSource(table, deck, deckPath) + ", found no material " + colour +
                        " for its volume fraction " + toString(keywords.volumeFractions[c]) + " in " +
                        keywords.volumeFractionsKey + " of deck '" + deckPath + "', expected the type and the " +
                        "parameters of material " + colour + ", such as Type" + colour + " in a .cff file)");
    }
}

void requireCompressiblePhases(const KeyWordsTessaroAF& keywords, const MaterialVector& table,
                               const ParameterFile& deck, const std::string& deckPath)
{
    // A run that asks for Reuss alone, or for no method, leaves here and may use incompressible
    // laws.
    if (!keywords.useVoigt() && !keywords.useMoriTanaka() && !keywords.useIDD())
        return;
    for (int c : coloursInUse(keywords, table)) {
        const DiscretizedElasticMaterial* law = c <= 255 ? table.elasticLaw(static_cast<unsigned char>(c)) : nullptr;
        // A colour without a law has no compressibility to ask about; requireLawsOfPhases, called
        // earlier, is what reports it.
        if (!law || !law->isIncompressible())
            continue;
        fatalInputError("Incompressible material (nu = 0.5) used.\n"
                        "This is not possible for the Voigt, Mori-Tanaka and IDD estimates, because the stiffness "
                        "matrix C is not defined for incompressible materials. (" +
                        materialSource(table, deck, deckPath) + ", found material " + toString(c) + " '" +
                        law->name() + "' incompressible, expected a Poisson ratio below 0.5, or the Reuss estimate "
                        "alone)");
    }
}

}  // namespace tessaro::fft
