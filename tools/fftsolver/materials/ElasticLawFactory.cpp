#include "tools/fftsolver/materials/ElasticLawFactory.h"

#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/RigidMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"

namespace tessaro::fft {

std::unique_ptr<DiscretizedElasticMaterial> createElasticLaw(const std::string& code, const ElasticLawArguments& a)
{
    // "LEH" is the elastic side of the isotropic elastic-heat law.
    if (code == "LE" || code == "LEH")
        return std::make_unique<IsotropicLinearElasticMaterial>(a.name, a.parameters, a.colour, a.geometry,
                                                                a.keywords, a.firstRule, a.secondRule);
    if (code == "RIGID")
        return std::make_unique<RigidMaterial>(a.name, a.colour, a.geometry, a.keywords, a.firstRule, a.secondRule);
    if (code == "SOFT")
        return std::make_unique<SoftMaterial>(a.name, a.parameters, a.colour, a.geometry, a.keywords, a.firstRule,
                                              a.secondRule);
    return nullptr;
}

}  // namespace tessaro::fft
