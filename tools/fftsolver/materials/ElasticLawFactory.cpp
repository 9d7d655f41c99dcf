/*
 * Turns a material-table code into a newly built law object. The code is compared with one word
 * after another, and the matching branch passes the shared argument bundle to its class and hands
 * ownership of the result to the caller. Most branches pass the same seven values; the rigid,
 * user-routine and hybrid laws differ. Nothing is kept between calls, and a code that matches no
 * word gives null, which the caller has to test for.
 */
#include "tools/fftsolver/materials/ElasticLawFactory.h"

#include "tools/fftsolver/materials/AnisotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/AnisotropicPolynomialNeoHooke.h"
#include "tools/fftsolver/materials/ElasticHeatLaws.h"
#include "tools/fftsolver/materials/FluidMaterials.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticDamageMaterial.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/IsotropicLinearViscoElasticMaterial.h"
#include "tools/fftsolver/materials/KnowlesMaterial.h"
#include "tools/fftsolver/materials/MixedHybridElasticMaterial.h"
#include "tools/fftsolver/materials/MooneyRivlinMaterial.h"
#include "tools/fftsolver/materials/NeoHookeMaterial.h"
#include "tools/fftsolver/materials/OrthotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/PolynomialNeoHooke.h"
#include "tools/fftsolver/materials/RigidMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/materials/ThermalExpansionLaws.h"
#include "tools/fftsolver/materials/TransversalIsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/umat/UMAT.h"

namespace tessaro::fft {

// Words are compared whole and with their case, so "le" finds nothing and "LETE" is not caught by
// the test for "LE". No word is tested twice, so the order of the branches does not affect the
// result; a new word must differ from all the present ones or the earlier branch wins. The bundle
// is const, so nothing is moved out of it and it can serve another call. It holds the parameters
// by reference, so that node must still exist when this runs.
std::unique_ptr<DiscretizedElasticMaterial> createElasticLaw(const std::string& code, const ElasticLawArguments& a)
{
    // "LEH" is the elastic side of the isotropic elastic-heat law.
    if (code == "LE" || code == "LEH")
        return std::make_unique<IsotropicLinearElasticMaterial>(a.name, a.parameters, a.colour, a.geometry,
                                                                a.keywords, a.firstRule, a.secondRule);
    // The one branch that does not pass a.parameters on: entries under a rigid material's node do
    // not reach its constructor from here.
    if (code == "RIGID")
        return std::make_unique<RigidMaterial>(a.name, a.colour, a.geometry, a.keywords, a.firstRule, a.secondRule);
    if (code == "SOFT")
        return std::make_unique<SoftMaterial>(a.name, a.parameters, a.colour, a.geometry, a.keywords, a.firstRule,
                                              a.secondRule);
    // "LEHTI" is the elastic side of the transversely isotropic elastic-heat law.
    if (code == "LETI" || code == "LEHTI")
        return std::make_unique<TransversalIsotropicLinearElasticMaterial>(a.name, a.parameters, a.colour, a.geometry,
                                                                           a.keywords, a.firstRule, a.secondRule);
    if (code == "LEORTH")
        return std::make_unique<OrthotropicLinearElasticMaterial>(a.name, a.parameters, a.colour, a.geometry,
                                                                  a.keywords, a.firstRule, a.secondRule);
    if (code == "LEANISO")
        return std::make_unique<AnisotropicLinearElasticMaterial>(a.name, a.parameters, a.colour, a.geometry,
                                                                  a.keywords, a.firstRule, a.secondRule);
    // The plain word selects the incompressible fluid. Compressibility is chosen by the code
    // alone, not by the parameters given.
    if (code == "FLUID")
        return std::make_unique<IncompressibleFluid>(a.name, a.parameters, a.colour, a.geometry, a.keywords,
                                                     a.firstRule, a.secondRule);
    if (code == "COMPRESSIBLE_FLUID")
        return std::make_unique<CompressibleFluid>(a.name, a.parameters, a.colour, a.geometry, a.keywords,
                                                   a.firstRule, a.secondRule);
    // Here the thermal-expansion ending carries an underscore, while the other words append "TE"
    // directly, as in "NHTE" or "MRTE". "COMPRESSIBLE_FLUIDTE" would give null.
    if (code == "COMPRESSIBLE_FLUID_TE")
        return std::make_unique<CompressibleFluidWithThermalExpansion>(a.name, a.parameters, a.colour, a.geometry,
                                                                       a.keywords, a.firstRule, a.secondRule);
    if (code == "MR")
        return std::make_unique<MooneyRivlinMaterial>(a.name, a.parameters, a.colour, a.geometry, a.keywords,
                                                      a.firstRule, a.secondRule);
    if (code == "NH")
        return std::make_unique<NeoHookeMaterial>(a.name, a.parameters, a.colour, a.geometry, a.keywords,
                                                  a.firstRule, a.secondRule);
    if (code == "NHTE")
        return std::make_unique<NeoHookeMaterialWithThermalExpansion>(a.name, a.parameters, a.colour, a.geometry,
                                                                      a.keywords, a.firstRule, a.secondRule);
    // This law and the two polynomial ones below have no word with thermal expansion: "NHPTE", for
    // example, falls through to null.
    if (code == "KNOWLES")
        return std::make_unique<KnowlesMaterial>(a.name, a.parameters, a.colour, a.geometry, a.keywords,
                                                 a.firstRule, a.secondRule);
    if (code == "NHP")
        return std::make_unique<NeoHookeMaterialPolynomial>(a.name, a.parameters, a.colour, a.geometry, a.keywords,
                                                            a.firstRule, a.secondRule);
    if (code == "ANHP")
        return std::make_unique<AnisotropicNeoHookeMaterialPolynomial>(a.name, a.parameters, a.colour, a.geometry,
                                                                       a.keywords, a.firstRule, a.secondRule);
    // Thermal expansion is a class of its own, picked by the word. Expansion parameters given
    // under "LE" do not lead to this class.
    if (code == "LETE")
        return std::make_unique<IsotropicLinearElasticMaterialWithThermalExpansion>(
            a.name, a.parameters, a.colour, a.geometry, a.keywords, a.firstRule, a.secondRule);
    // "LETI" is transversely isotropic without expansion, "LETE" isotropic with it, and "LETITE"
    // has both, so one changed letter selects another class without any message from here.
    if (code == "LETITE")
        return std::make_unique<TransversalIsotropicLinearElasticMaterialWithThermalExpansion>(
            a.name, a.parameters, a.colour, a.geometry, a.keywords, a.firstRule, a.secondRule);
    if (code == "LEORTHTE")
        return std::make_unique<OrthotropicLinearElasticMaterialWithThermalExpansion>(
            a.name, a.parameters, a.colour, a.geometry, a.keywords, a.firstRule, a.secondRule);
    if (code == "LEANISOTE")
        return std::make_unique<AnisotropicLinearElasticMaterialWithThermalExpansion>(
            a.name, a.parameters, a.colour, a.geometry, a.keywords, a.firstRule, a.secondRule);
    if (code == "MRTE")
        return std::make_unique<MooneyRivlinMaterialWithThermalExpansion>(a.name, a.parameters, a.colour, a.geometry,
                                                                          a.keywords, a.firstRule, a.secondRule);
    // Only the two user-routine branches pass on the compiler, its options and the run folder; for
    // other codes these may stay empty. All three are strings, so a swapped order would still
    // compile: keep compiler, options, folder.
    if (code == "UMAT")
        return std::make_unique<UMAT>(a.name, a.parameters, a.colour, a.geometry, a.keywords, a.firstRule,
                                      a.secondRule, a.compiler, a.compilerOptions, a.runFolder);
    if (code == "UMATTE")
        return std::make_unique<UMATWithThermalExpansion>(a.name, a.parameters, a.colour, a.geometry, a.keywords,
                                                          a.firstRule, a.secondRule, a.compiler, a.compilerOptions,
                                                          a.runFolder);
    if (code == "LVE")
        return std::make_unique<IsotropicLinearViscoElasticMaterial>(a.name, a.parameters, a.colour, a.geometry,
                                                                     a.keywords, a.firstRule, a.secondRule);
    if (code == "LED")
        return std::make_unique<IsotropicLinearElasticDamageMaterial>(a.name, a.parameters, a.colour, a.geometry,
                                                                      a.keywords, a.firstRule, a.secondRule);
    // Heat conductors solved through the deformation-gradient schemes; the
    // empty word is the orthotropic one.
    if (code == "LHTI")
        return std::make_unique<TransversalIsotropicElasticHeatMaterial>(a.name, a.parameters, a.colour, a.geometry,
                                                                         a.keywords, a.firstRule, a.secondRule);
    // An empty code is a valid choice and builds a heat conductor, not null. A caller that takes a
    // blank entry to mean "no law" must test for it before calling.
    if (code.empty())
        return std::make_unique<OrthotropicElasticHeatMaterial>(a.name, a.parameters, a.colour, a.geometry,
                                                                a.keywords, a.firstRule, a.secondRule);
    // The only branch that passes on a.reference and a.table. Both are null in a default bundle,
    // so the caller has to set them before asking for this code. They stand between the geometry
    // and the keywords in the argument order.
    if (code == "MHE")
        return std::make_unique<MixedHybridElasticMaterial>(a.name, a.parameters, a.colour, a.geometry, a.reference,
                                                            a.table, a.keywords, a.firstRule, a.secondRule);
    // Reached only by a non-empty word without a branch. No error is raised or reported here; that
    // is left to the caller.
    return nullptr;
}

}  // namespace tessaro::fft
