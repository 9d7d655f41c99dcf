#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

#include <memory>
#include <string>

namespace tessaro::fft {

class IsotropicLinearElasticMaterial;
class MaterialVector;

// What every law constructor takes besides its code.
struct ElasticLawArguments
{
    std::string name;
    const XmlNode& parameters;
    unsigned char colour = 0;
    Geometry* geometry = nullptr;
    const KeywordsElasticity* keywords = nullptr;
    DiscretizedMaterial::RulePtr firstRule;
    DiscretizedMaterial::RulePtr secondRule;
    // User material routines: the compiler command and options of the deck
    // and the run folder, where copies and libraries go.
    std::string compiler;
    std::string compilerOptions;
    std::string runFolder;
    // The table the law will belong to (hybrid laws find their members there).
    const MaterialVector* table = nullptr;
    // The run's reference material, for the mixing laws (not owned).
    const IsotropicLinearElasticMaterial* reference = nullptr;
};

// The law of a material-table code ("LE", "SOFT", ...), or null when this
// release has no law for the code. One line per code: a new law adds its line.
std::unique_ptr<DiscretizedElasticMaterial> createElasticLaw(const std::string& code,
                                                             const ElasticLawArguments& arguments);

}  // namespace tessaro::fft
