#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

namespace tessaro::fft {

namespace {

// The laws of the present colours, in the geometry's order, that keep
// internal variables in the keywords' formulation.
template <typename Visit>
void forLawsWithInternalVariables(const MaterialVector& table, const KeywordsElasticity& keywords,
                                  const Geometry& geometry, Visit&& visit)
{
    for (unsigned char c : geometry.coloursPresent()) {
        DiscretizedElasticMaterial* law = table.elasticLaw(c);
        if (law && law->hasInternalVariables(keywords))
            visit(*law);
    }
}

}  // namespace

std::vector<unsigned char>
MaterialVector::coloursWithProperty(const std::function<bool(const DiscretizedElasticMaterial&)>& question) const
{
    std::vector<unsigned char> colours;
    for (std::size_t c = 0; c < lookupLength(); ++c) {
        const DiscretizedElasticMaterial* law = elasticLaw(static_cast<unsigned char>(c));
        if (law && question(*law))
            colours.push_back(static_cast<unsigned char>(c));
    }
    return colours;
}

void MaterialVector::setUpInternalVariables(const KeywordsElasticity& keywords, const Geometry& geometry) const
{
    const std::vector<unsigned char> composite =
        coloursWithProperty([](const DiscretizedElasticMaterial& law) { return law.isHybrid(); });
    forLawsWithInternalVariables(*this, keywords, geometry, [&](DiscretizedElasticMaterial& law) {
        law.initInternalVariables(keywords, composite);
    });
}

void MaterialVector::initializeInternalVariablesParallel(const KeywordsElasticity& keywords,
                                                         const Geometry& geometry) const
{
    forLawsWithInternalVariables(*this, keywords, geometry,
                                 [&](DiscretizedElasticMaterial& law) { law.initializeInternalVariables(keywords); });
}

void MaterialVector::loadInternalVariables(const std::string& file, const KeywordsElasticity& keywords,
                                           const Geometry& geometry) const
{
    forLawsWithInternalVariables(*this, keywords, geometry,
                                 [&](DiscretizedElasticMaterial& law) { law.loadInternalVariables(file, keywords); });
}

bool MaterialVector::internalVariablesPresentInFile(const std::string& file) const
{
    for (DiscretizedElasticMaterial* law : collectMaterials())
        if (law && !law->fileHasOutputVariables(file))
            return false;
    return true;
}

}  // namespace tessaro::fft
