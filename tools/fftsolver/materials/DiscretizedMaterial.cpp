/*
 * Sets up the state common to the material laws so that both quadrature rules are non-null after
 * either constructor, which lets derived laws dereference them without a test.
 */
#include "tools/fftsolver/materials/DiscretizedMaterial.h"

#include "tools/fftsolver/input/KeywordsElasticity.h"

namespace tessaro::fft {

DiscretizedMaterial::DiscretizedMaterial()
    : m_quadratureRule(std::make_shared<QuadratureRule>())
    , m_secondQuadratureRule(std::make_shared<QuadratureRule>())
{
}

// The colour is narrowed to unsigned char, which keeps its low eight bits: 255 is preserved, but
// 256 would become 0.
DiscretizedMaterial::DiscretizedMaterial(std::string name, int colour, Geometry* geometry,
                                         const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule)
    : m_name(std::move(name))
    , m_colour(static_cast<unsigned char>(colour))
    , m_quadratureRule(firstRule ? std::move(firstRule) : std::make_shared<QuadratureRule>())
    , m_secondQuadratureRule(secondRule ? std::move(secondRule) : std::make_shared<QuadratureRule>())
    , m_geometry(geometry)
    , m_keywords(keywords)
{
    if (keywords) {
        m_maxIterNRMaterialLaw = keywords->getMaxIterNRMaterialLaw();
        m_convergenceCriterionNRMaterialLaw = keywords->getConvergenceCriterionNRMaterialLaw();
    }
}

}  // namespace tessaro::fft
