#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/materials/AnisotropicPolynomialNeoHooke.h"
#include "tools/fftsolver/materials/HeatLaws.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/RigidMaterial.h"
#include "tools/fftsolver/materials/TransversalIsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"
#include "tools/fftsolver/output/VtiWriter.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

std::string block(int number, const std::string& type, const std::string& parameters = "")
{
    return "<Material><MaterNumber>" + std::to_string(number) + "</MaterNumber><MaterName>m" +
           std::to_string(number) + "</MaterName><Type>" + type + "</Type><MaterialParameters>" + parameters +
           "</MaterialParameters></Material>";
}

std::string elastic(double e, double nu)
{
    return "<E><value>" + std::to_string(e) + "</value></E><nu><value>" + std::to_string(nu) + "</value></nu>";
}

XmlNode deckWith(const std::string& blocks)
{
    return XmlNode::parse("<kestrane><input><MaterialData><MaterParamFile>m.xml</MaterParamFile><Material>" +
                              blocks + "</Material></MaterialData></input></kestrane>",
                          "deck.xml");
}

MaterialColours coloursOf(const Geometry& g)
{
    MaterialColours c;
    c.present = g.coloursPresent();
    for (unsigned char colour : c.present)
        c.voxelCounts.push_back(g.colourEntry(colour));
    return c;
}

// A composite-voxel stand-in: soft, rigid, incompressible and anisotropic
// at once, so every question that skips hybrid laws shows whether it does.
class HybridStandIn : public RigidMaterial
{
public:
    explicit HybridStandIn(unsigned char colour)
        : RigidMaterial("hybrid", colour, nullptr, nullptr, nullptr, nullptr)
    {
    }
    bool isHybrid() const override { return true; }
    bool isSoft() const override { return true; }
    bool isIsotropic() const override { return false; }
    bool isMixedHybrid() const override { return true; }
    bool isRotatedLaminateMixing() const override { return true; }
};

// The table built from blocks, with hand-made laws added where no block
// builds them.
class Table : public MaterialElasticVector
{
public:
    Table(const std::string& blocks, const KeyWordsTessaro& keywords, Geometry* geometry)
        : MaterialElasticVector("deck.xml", deckWith(blocks), geometry, nullptr, keywords, nullptr, nullptr, "")
    {
    }
    void add(unsigned char colour, std::unique_ptr<DiscretizedElasticMaterial> law)
    {
        auto material = std::make_unique<Material>();
        material->elastic = std::move(law);
        store(std::move(material), colour);
    }
};

TEST(MaterialTableQueriesTest, AnEmptyColourListAnswersTheNeutralValues)
{
    auto g = testing::makeGeometry(0, 0, 0, {});
    const KeyWordsTessaro keywords;
    // Without a geometry the table holds both laws.
    Table table(block(0, "RIGID") + block(1, "SOFT"), keywords, nullptr);
    ASSERT_TRUE(g->coloursPresent().empty());
    EXPECT_FALSE(table.anyRigid(*g) || table.anyZeroStiffness(*g) || table.anyIncompressible(*g) ||
                 table.anyAnisotropic(*g) || table.anyHybrid(*g) || table.anyThermalExpansion(*g) ||
                 table.anyInitialStress(keywords, *g) || table.anyInternalVariables(*g, "Nonsense"));
    EXPECT_TRUE(table.allIsotropic(*g) && table.allIncompressible(*g) && table.allSmallDeformations(*g) &&
                table.allLargeDeformations(*g) && table.allHeatMaterials(*g) && table.allLinear(keywords, *g) &&
                table.allColoursDefined(*g));
    EXPECT_EQ(table.totalNumberOfInternalVariables(*g, "Nonsense", 0), 0u);
    const FieldView none;
    EXPECT_TRUE(table.getCVoigtAverageStress(*g, none, none).entries().isZero(0));
    // The table flavour still sees both laws.
    EXPECT_TRUE(table.anyRigidInTable());
    EXPECT_TRUE(table.anyZeroStiffnessInTable());
    EXPECT_FALSE(table.allIncompressibleInTable());
}

TEST(MaterialTableQueriesTest, GeometryQueriesPassOverHybridLawsWhereTheySaySo)
{
    // Colours 1 (isotropic), 2 (rigid) and the hybrid colour 3.
    auto g = testing::makeGeometry(3, 1, 1, {1, 2, 3});
    const KeyWordsTessaro keywords;
    Table table(block(1, "LE", elastic(1, 0.3)) + block(2, "RIGID"), keywords, g.get());
    table.add(3, std::make_unique<HybridStandIn>(3));
    EXPECT_TRUE(table.anyRigid(*g));
    EXPECT_FALSE(table.anyZeroStiffness(*g));  // only the hybrid law is soft
    EXPECT_FALSE(table.allIsotropic(*g));      // but the hybrid law is asked here
    EXPECT_TRUE(table.anyAnisotropic(*g));
    EXPECT_TRUE(table.anyHybrid(*g));
    EXPECT_TRUE(table.anyMixedHybrid(*g));
    EXPECT_TRUE(table.anyRotatedLaminateMixing(*g));
    EXPECT_FALSE(table.anyBoundsPreservingMixing(*g));
    EXPECT_EQ(table.rigidColours(*g), std::vector<unsigned char>{2});
    EXPECT_TRUE(table.zeroStiffnessColours(*g).empty());
    EXPECT_EQ(table.infiniteContrastColours(*g), std::set<unsigned char>{2});
    EXPECT_EQ(table.hybridColours(), std::vector<unsigned char>{3});
    const std::map<unsigned char, bool> anisotropy{{1, false}, {2, false}, {3, true}};
    EXPECT_EQ(table.anisotropyByColour(), anisotropy);
    EXPECT_TRUE(table.allColoursDefined(*g));
    const auto laws = table.collectMaterials();
    ASSERT_EQ(laws.size(), 3u);
    EXPECT_EQ(laws[2], table.getElasticMaterial(3));
    EXPECT_EQ(table.getElasticMaterial(7), nullptr);

    // A colour of the geometry without a law.
    auto wider = testing::makeGeometry(2, 1, 1, {1, 9});
    EXPECT_FALSE(table.allColoursDefined(*wider));

    // Each colour once, ascending, whatever the geometry's order.
    auto contrast = testing::makeGeometry(3, 1, 1, {2, 1, 0});
    Table soft(block(0, "SOFT") + block(1, "LE", elastic(1, 0.3)) + block(2, "RIGID"), keywords,
               contrast.get());
    EXPECT_EQ(soft.infiniteContrastColours(*contrast), (std::set<unsigned char>{0, 2}));
    EXPECT_EQ(soft.zeroStiffnessColours(*contrast), std::vector<unsigned char>{0});
}

// Halving a 4-voxel grid whose first layer is colour 1 leaves colour 1 only
// inside the composite voxels (code 4); its law still needs the orientations
// and, when it is not transversely isotropic, all three angles.
TEST(MaterialTableQueriesTest, ColoursOnlyInCompositeVoxelsAskForTheirOrientations)
{
    ColorImage<unsigned char> structure(4, 4, 4, 2.0, "s", 0);
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 4; ++y)
            for (std::uint64_t z = 0; z < 4; ++z)
                structure.at(x, y, z) = x == 0 ? 1 : 3;
    ::testing::internal::CaptureStdout();
    std::filesystem::create_directories("decks");
    structure.exportTst("decks/layer.tst");
    StaticGeometry g;
    g.readOriginalVoxelImage("decks/", "layer.tst", 0, "None", 1);
    g.resample(2, 2, 2, "HybridVoxels");
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(g.coloursPresent(), (std::vector<unsigned char>{3, 4}));

    const std::string mixing = block(4, "MHE", "<mixingFormula><value>arithmeticMean</value></mixingFormula>");
    const std::string matrix = block(3, "LE", elastic(1, 0.3));
    const auto value = [](const std::string& name, double v) {
        return "<" + name + "><value>" + std::to_string(v) + "</value></" + name + ">";
    };
    const std::string fibre = value("E1", 100) + value("E2", 10) + value("nu12", 0.3) + value("nu23", 0.3) +
                              value("G12", 5);
    const std::string orthotropic = value("E1", 100) + value("E2", 10) + value("E3", 20) + value("nu12", 0.3) +
                                    value("nu13", 0.3) + value("nu23", 0.2) + value("G12", 5) + value("G13", 6) +
                                    value("G23", 4);
    const IsotropicLinearElasticMaterial reference;
    const KeyWordsTessaro keywords;
    const struct {
        std::string layer;
        bool twoAngles;
    } cases[] = {{block(1, "LETI", fibre), true}, {block(1, "LEORTH", orthotropic), false}};
    for (const auto& c : cases) {
        const MaterialElasticVector table("deck.xml", deckWith(c.layer + matrix + mixing), &g, &reference, keywords,
                                          nullptr, nullptr, "");
        const MaterialColours colours = MaterialColours::ofGeometry(g, keywords);
        EXPECT_TRUE(table.hasAnisotropicMaterial(colours)) << c.layer;
        EXPECT_EQ(table.allTransversalIsotropic(colours), c.twoAngles) << c.layer;
    }
}

TEST(MaterialTableQueriesTest, TheFractionsFlavourLooksAtTheFirstColoursWithPositiveFractions)
{
    auto g = testing::makeGeometry(2, 1, 1, {1, 2});
    const KeyWordsTessaro keywords;
    Table table(block(1, "LE", elastic(1, 0.3)) + block(2, "RIGID"), keywords, g.get());
    // Two holders, two fractions: colours 0 (no holder) and 1; colour 2 is never looked at.
    EXPECT_FALSE(table.anyRigidInFractions({0.5, 0.5}));
    // The two holders bound the colours looked at, whatever the fractions.
    EXPECT_FALSE(table.anyRigidInFractions({0.5, 0.5, 0.5}));
    // A zero fraction does not count, even for the rigid colour.
    Table first(block(0, "RIGID") + block(1, "LE", elastic(1, 0.3)), keywords,
                nullptr);
    EXPECT_FALSE(first.anyRigidInFractions({0.0, 1.0}));
    EXPECT_TRUE(first.anyRigidInFractions({0.2, 0.8}));
    EXPECT_TRUE(first.allStrictlyLinearStrainInFractions({0.0, 1.0}));
    EXPECT_TRUE(first.allTransversalIsotropicInFractions({0.3, 0.7}));
}

Voigt6x6 isotropicStiffness(double e, double nu)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    Voigt6x6 c = Voigt6x6::Zero();
    c.topLeftCorner<3, 3>().setConstant(lambda);
    for (int i = 0; i < 3; ++i) {
        c(i, i) += 2 * mu;
        c(i + 3, i + 3) = mu;
    }
    return c;
}

TEST(MaterialTableQueriesTest, BoundsAndMeanModuliOfIsotropicPhases)
{
    const KeyWordsTessaro keywords;
    // One Poisson ratio: Voigt is the stiffness of the mean E, Reuss that of
    // the harmonic mean E.
    Table table(block(0, "LE", elastic(2, 0.25)) + block(1, "LE", elastic(8, 0.25)), keywords, nullptr);
    EXPECT_LT((table.voigtBound({0.25, 0.75}).entries() - isotropicStiffness(0.25 * 2 + 0.75 * 8, 0.25))
                  .cwiseAbs()
                  .maxCoeff(),
              1e-12);
    EXPECT_LT((table.reussBound({0.25, 0.75}).entries() - isotropicStiffness(1 / (0.25 / 2 + 0.75 / 8), 0.25))
                  .cwiseAbs()
                  .maxCoeff(),
              1e-12);
    // A soft phase with a share: Reuss is zero, never the inverse of nothing.
    Table withSoft(block(0, "LE", elastic(2, 0.25)) + block(1, "SOFT"), keywords,
                   nullptr);
    EXPECT_TRUE(withSoft.reussBound({0.5, 0.5}).entries().isZero(0));
    EXPECT_TRUE(withSoft.reussBound({1.0, 0.0}).entries().isApprox(isotropicStiffness(2, 0.25), 1e-12));
    Table withRigid(block(0, "LE", elastic(2, 0.25)) + block(1, "RIGID"), keywords, nullptr);
    EXPECT_TRUE(withRigid.voigtBound({0.5, 0.5}).entries().isZero(0));

    // Means over a 4 x 1 x 1 grid: three voxels of E 2, one of E 8.
    auto g = testing::makeGeometry(4, 1, 1, {0, 0, 0, 1});
    Table onGrid(block(0, "LE", elastic(2, 0.25)) + block(1, "LE", elastic(8, 0.25)), keywords,
                 g.get());
    std::vector<double> data(fftFieldLayout(nullptr, 6, 4, 1, 1).size, 0.0);
    const FieldView field = fftFieldLayout(data.data(), 6, 4, 1, 1);
    const Voigt6x6 expected = (3 * isotropicStiffness(2, 0.25) + isotropicStiffness(8, 0.25)) / 4;
    EXPECT_LT((onGrid.getCVoigtAverageStrain(*g, field, field).entries() - expected).cwiseAbs().maxCoeff(), 1e-12);
    const Voigt6x6 compliance =
        (3 * isotropicStiffness(2, 0.25).inverse() + isotropicStiffness(8, 0.25).inverse()) / 4;
    EXPECT_LT((onGrid.getCVoigtInverseAverageStress(*g, field, field).entries() - compliance).cwiseAbs().maxCoeff(),
              1e-12);
    // One rigid colour present: the stiffness mean is zero, not a scaled sum.
    auto rigidGrid = testing::makeGeometry(2, 1, 1, {0, 1});
    Table rigidOnGrid(block(0, "LE", elastic(2, 0.25)) + block(1, "RIGID"), keywords,
                      rigidGrid.get());
    std::vector<double> small(fftFieldLayout(nullptr, 6, 2, 1, 1).size, 0.0);
    const FieldView two = fftFieldLayout(small.data(), 6, 2, 1, 1);
    EXPECT_TRUE(rigidOnGrid.getCVoigtAverageStrain(*rigidGrid, two, two).entries().isZero(0));
    EXPECT_FALSE(rigidOnGrid.getCVoigtInverseAverageStrain(*rigidGrid, two, two).entries().isZero(0));
}

// The fibre law with a stiffness and compliance of its own (a run leaves
// them zero), so that its bounds show which matrices they take.
struct FilledFibre : AnisotropicNeoHookeMaterialPolynomial
{
    FilledFibre(Geometry* geometry, int colour, const XmlNode& parameters, const VoigtMatrix& c,
                const VoigtMatrix& d)
        : AnisotropicNeoHookeMaterialPolynomial("fibre", parameters, colour, geometry, nullptr, nullptr, nullptr)
    {
        m_stiffness = c;
        m_compliance = d;
    }
};

// A law that turns per voxel has no one matrix: its share of the volume
// splits by orientation. A laminate of one transversely isotropic material,
// half its voxels with the fibre along x and half turned by 90 degrees about
// z (fibre along y, the matrix with the indices 1, 2 and 23, 13 swapped):
// the Voigt bound is the mean of the two stiffnesses, the Reuss bound the
// inverse of the mean of the two compliances, in both the fractions and the
// present-colours flavours. Beside an isotropic colour in voxel (0, 0, 0),
// whose angles the oriented law never met, the bounds are the
// fraction-weighted sums.
TEST(MaterialTableQueriesTest, BoundsOfOrientedLawsSplitTheirShareByOrientation)
{
    const KeyWordsTessaro keywords;
    const XmlNode fibreParameters = XmlNode::parse(
        "<MaterParams><E1><value>120</value></E1><E2><value>40</value></E2><nu><value>0.3</value></nu><nu12><value>"
        "0.28</value></nu12><nu23><value>0.4</value></nu23><G12><value>25</value></G12></MaterParams>",
        "test");
    const TransversalIsotropicLinearElasticMaterial reference("fibre", fibreParameters, 0, nullptr, nullptr, nullptr,
                                                              nullptr);
    const Voigt6x6 c0 = reference.getCVoigt().entries(), d0 = reference.getCVoigtInverse().entries();
    Eigen::PermutationMatrix<6> swap;
    swap.indices() << 1, 0, 2, 4, 3, 5;
    const Voigt6x6 c90 = swap * c0 * swap.transpose(), d90 = swap * d0 * swap.transpose();
    ASSERT_GT((c90 - c0).cwiseAbs().maxCoeff(), 50.0);
    const Voigt6x6 cIso = isotropicStiffness(2, 0.25), dIso = cIso.inverse();

    auto near = [](const Voigt6x6& a, const Voigt6x6& b) { return (a - b).cwiseAbs().maxCoeff() < 1e-12 * b.norm(); };
    struct Grid
    {
        std::vector<int> colours;
        std::vector<std::array<double, 3>> angles;
        std::vector<double> fractions;
        Voigt6x6 voigt, reussCompliance;
        std::string blocks;
    };
    const double quarterTurn = std::numbers::pi / 2;
    const Grid grids[] = {
        {{0, 0, 0, 0},
         {{0, 0, 0}, {0, 0, 0}, {0, quarterTurn, 0}, {0, quarterTurn, 0}},
         {1.0},
         (c0 + c90) / 2,
         (d0 + d90) / 2,
         ""},
        {{0, 1, 1},
         {{0.3, 0.7, 0}, {0, 0, 0}, {0, quarterTurn, 0}},
         {1.0 / 3, 2.0 / 3},
         cIso / 3 + (c0 + c90) / 3,
         dIso / 3 + (d0 + d90) / 3,
         block(0, "LE", elastic(2, 0.25))},
    };
    for (const Grid& grid : grids)
        for (const bool fibreLaw : {false, true}) {
            SCOPED_TRACE(std::to_string(grid.colours.size()) + (fibreLaw ? " fibre law" : " linear law"));
            const std::uint64_t n = grid.colours.size();
            auto g = testing::makeGeometry(n, 1, 1, grid.colours);
            EulerAnglesImage& angles = g->eulerAnglesImage();
            angles.resize(3, n, 1, 1);
            angles.setSlab(0, n);
            for (std::uint64_t x = 0; x < n; ++x)
                for (int k = 0; k < 3; ++k)
                    angles.at(k, x, 0, 0) = grid.angles[x][k];
            const unsigned char colour = static_cast<unsigned char>(grid.colours.back());
            Table table(grid.blocks, keywords, g.get());
            if (fibreLaw)
                table.add(colour, std::make_unique<FilledFibre>(g.get(), colour, fibreParameters,
                                                                reference.getCVoigt(), reference.getCVoigtInverse()));
            else
                table.add(colour, std::make_unique<TransversalIsotropicLinearElasticMaterial>(
                                      "fibre", fibreParameters, colour, g.get(), nullptr, nullptr, nullptr));
            const FieldView view = angles.fieldView();
            table.setOrientations(&view);
            table.initializeLaws();

            VoigtMatrix voigt, reuss;
            ASSERT_EQ(testing::stopMessage([&] { voigt = table.voigtBound(grid.fractions); }), "");
            ASSERT_EQ(testing::stopMessage([&] { reuss = table.reussBound(grid.fractions); }), "");
            EXPECT_TRUE(near(voigt.entries(), grid.voigt)) << voigt.entries();
            EXPECT_TRUE(near(reuss.entries(), grid.reussCompliance.inverse())) << reuss.entries();
            EXPECT_TRUE(near(table.voigtStiffness(coloursOf(*g)), grid.voigt));
            EXPECT_TRUE(near(table.reussCompliance(coloursOf(*g)), grid.reussCompliance));
        }
}

// Stressed at zero strain but not at the undeformed state, so that the two
// initial-stress questions give different answers.
class StressedAtZeroStrain : public RigidMaterial
{
public:
    explicit StressedAtZeroStrain(unsigned char colour)
        : RigidMaterial("prestressed", colour, nullptr, nullptr, nullptr, nullptr)
    {
    }
    bool hasStressAtZeroStrain() const override { return true; }
};

TEST(MaterialTableQueriesTest, FormulationWordsAndInternalVariableCounts)
{
    // Damage law on three voxels, an isotropic one on one.
    auto g = testing::makeGeometry(4, 1, 1, {0, 0, 0, 1});
    const KeyWordsTessaro keywords;
    const std::string damage = elastic(10, 0.2) +
                               "<DamageHardeningModulus><value>1</value></DamageHardeningModulus>"
                               "<DamageThreshold><value>0.1</value></DamageThreshold>";
    Table table(block(0, "LED", damage) + block(1, "LE", elastic(1, 0.3)), keywords, g.get());
    const DiscretizedElasticMaterial* led = table.elasticLaw(0);
    ASSERT_TRUE(led->hasInternalVariablesStrain());
    EXPECT_TRUE(table.anyInternalVariables(*g, "Strain"));
    EXPECT_EQ(table.totalNumberOfInternalVariables(*g, "Strain", 0),
              3 * led->totalNumberOfInternalVariablesPerVoxelStrain(0));
    EXPECT_GT(table.totalNumberOfInternalVariables(*g, "Strain", 0), 0u);
    EXPECT_FALSE(table.allSmallDeformations(*g) && table.allLargeDeformations(*g));
    EXPECT_FALSE(table.allLinearElastic(*g));
    EXPECT_EQ(testing::stopMessage([&] { table.anyInternalVariables(*g, "Strains"); }),
              "Unknown problem formulation Strains");
    EXPECT_EQ(testing::stopMessage([&] { table.totalNumberOfInternalVariables(*g, "strain", 0); }),
              "Unknown problem formulation strain");

    // Initial stress follows the type of deformation; thermal expansion and heat laws.
    testing::FormulationKeywords small("Strain"), large("DeformationGradient");
    auto one = testing::makeGeometry(1, 1, 1, {0});
    Table plain(block(0, "LE", elastic(1, 0.3)), keywords, one.get());
    EXPECT_FALSE(plain.anyInitialStress(small, *one) || plain.anyInitialStress(large, *one));
    Table prestressed(block(0, "LE", elastic(1, 0.3)), keywords, one.get());
    prestressed.add(0, std::make_unique<StressedAtZeroStrain>(0));
    EXPECT_TRUE(prestressed.anyInitialStress(small, *one));
    EXPECT_FALSE(prestressed.anyInitialStress(large, *one));
    EXPECT_TRUE(plain.allLinear(small, *one));
    EXPECT_FALSE(plain.allLinear(large, *one));  // Saint Venant-Kirchhoff in F
    EXPECT_FALSE(plain.allHeatMaterials(*one));
    Table heat(block(0, "LHTI", "<kappa1>2</kappa1><kappa2>1</kappa2>"), keywords, one.get());
    EXPECT_TRUE(heat.allHeatMaterials(*one));
    EXPECT_TRUE(heat.allAffineLinear(large, *one));
    EXPECT_FALSE(heat.allLinear(large, *one));
    Table expanding(block(0, "LETE", elastic(1, 0.3) + "<alpha><value>1e-5</value></alpha>"), keywords, one.get());
    EXPECT_TRUE(expanding.anyThermalExpansion(*one));
    EXPECT_FALSE(plain.anyThermalExpansion(*one));
}

// A composite-voxel stand-in that keeps a state: hybrid laws are passed
// over by the nonlinearity list whatever they answer.
class NonlinearHybridStandIn : public HybridStandIn
{
public:
    using HybridStandIn::HybridStandIn;
    bool isLinearElastic() const override { return false; }
};

TEST(MaterialTableQueriesTest, NonlinearColoursAreThePresentNonHybridLawsWithMemory)
{
    const std::string damage = elastic(10, 0.2) +
                               "<DamageHardeningModulus><value>1</value></DamageHardeningModulus>"
                               "<DamageThreshold><value>0.1</value></DamageThreshold>";
    const KeyWordsTessaro keywords;
    // Geometry order 5, 2, 0, 7, 4: damage on 5 and 0, elastic on 2, a
    // hybrid colour 7; colour 4 has no law. Damage on 9 is not present.
    auto g = testing::makeGeometry(5, 1, 1, {5, 2, 0, 7, 4});
    Table table(block(0, "LED", damage) + block(2, "LE", elastic(1, 0.3)) + block(5, "LED", damage) +
                    block(9, "LED", damage),
                keywords, g.get());
    table.add(7, std::make_unique<NonlinearHybridStandIn>(7));
    EXPECT_EQ(table.listNonlinear(*g), (std::set<unsigned char>{0, 5}));
    EXPECT_FALSE(table.allLinearElastic(*g));

    // Linear laws only (the soft and rigid phases included): nothing listed.
    Table linear(block(0, "SOFT") + block(2, "LE", elastic(1, 0.3)) + block(5, "RIGID"), keywords,
                 g.get());
    linear.add(7, std::make_unique<NonlinearHybridStandIn>(7));
    EXPECT_TRUE(linear.listNonlinear(*g).empty());
    EXPECT_TRUE(linear.allLinearElastic(*g));
}

// A composite-voxel stand-in of finite stiffness: only the hybrid test
// passes it over.
class StiffHybridStandIn : public HybridStandIn
{
public:
    using HybridStandIn::HybridStandIn;
    bool isRigid() const override { return false; }
    bool isSoft() const override { return false; }
};

// Each voxel's deformation gradient is a turned stretch R diag(a, b, c), so
// its reciprocal principal stretches are 1/a, 1/b and 1/c.
TEST(MaterialTableQueriesTest, TraceRangeCombinesTheLawsThatHaveAFiniteStiffness)
{
    // x = 0, 1: colour 1; x = 2: colour 0; x = 3: rigid 2; x = 4: soft 3;
    // x = 5: hybrid 4. Two voxels in z each.
    const std::uint64_t nx = 6, ny = 1, nz = 2;
    auto g = testing::makeGeometry(nx, ny, nz, {1, 1, 1, 1, 0, 0, 2, 2, 3, 3, 4, 4});
    const KeyWordsTessaro keywords;
    const std::string le = elastic(1, 0.3);
    Table table(block(0, "LE", le) + block(1, "LE", le) + block(2, "RIGID") + block(3, "SOFT"), keywords, g.get());
    table.add(4, std::make_unique<StiffHybridStandIn>(4));

    std::vector<double> data(nx * ny * nz * 9, 0.0);
    FieldView field;
    field.data = data.data();
    field.size = data.size();
    field.components = field.componentsPerPoint = 9;
    field.rows = ny;
    field.storedColumns = field.columns = nz;
    field.rowStride = 9 * nz;
    field.sliceStride = 9 * nz * ny;
    field.slices = field.sliceEnd = nx;
    const double turn = 0.3, cs = std::cos(turn), sn = std::sin(turn);
    const auto set = [&](std::uint64_t x, std::uint64_t z, double a, double b, double c) {
        const double F[9] = {cs * a, -sn * b, 0, sn * a, cs * b, 0, 0, 0, c};
        std::copy(F, F + 9, field.point(x, 0, z));
    };
    // Colour 1: reciprocals {0.5, 2, 1}, {1, 1, 0.8}, {0.25, 1, 1}, {1, 1, 1}.
    set(0, 0, 2, 0.5, 1);
    set(0, 1, 1, 1, 1.25);
    set(1, 0, 4, 1, 1);
    set(1, 1, 1, 1, 1);
    // Colour 0: {0.8, 1.25, 1} and {1, 1.6, 1}.
    set(2, 0, 1.25, 0.8, 1);
    set(2, 1, 1, 0.625, 1);
    // The skipped laws' voxels would widen every result.
    for (std::uint64_t x = 3; x < nx; ++x)
        for (std::uint64_t z = 0; z < nz; ++z)
            set(x, z, x == 4 ? 100 : 0.01, 1, 1);

    double minOfMin = 0, maxOfMin = 0, minOfMax = 0, maxOfMax = 0;
    table.getMinMaxTraceDeformationGradient(*g, field, minOfMin, maxOfMin, minOfMax, maxOfMax);
    // Colour 1 ranges over [0.25, 2], colour 0 over [0.8, 1.6].
    EXPECT_NEAR(minOfMin, 0.25, 1e-14);
    EXPECT_NEAR(maxOfMin, 0.8, 1e-14);
    EXPECT_NEAR(minOfMax, 1.6, 1e-14);
    EXPECT_NEAR(maxOfMax, 2.0, 1e-14);

    // One law sets all four: the minima alike and the maxima alike.
    auto single = testing::makeGeometry(nx, ny, nz, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});
    Table one(block(1, "LE", le) + block(2, "RIGID") + block(3, "SOFT"), keywords,
              single.get());
    one.getMinMaxTraceDeformationGradient(*single, field, minOfMin, maxOfMin, minOfMax, maxOfMax);
    EXPECT_NEAR(minOfMin, 0.25, 1e-14);
    EXPECT_NEAR(maxOfMin, 0.25, 1e-14);
    EXPECT_NEAR(minOfMax, 2.0, 1e-14);
    EXPECT_NEAR(maxOfMax, 2.0, 1e-14);

    // Rigid, soft and hybrid laws only.
    auto none = testing::makeGeometry(3, 1, 1, {2, 3, 4});
    Table rigid(block(2, "RIGID") + block(3, "SOFT"), keywords, none.get());
    rigid.add(4, std::make_unique<StiffHybridStandIn>(4));
    EXPECT_EQ(testing::stopMessage([&] {
                  rigid.getMinMaxTraceDeformationGradient(*none, field, minOfMin, maxOfMin, minOfMax, maxOfMax);
              }),
              "Only rigid Materials. The function MaterialVector::getMinMaxTraceDeformationGradient() should not be "
              "called in this case!");
}

// Laws that note their destruction.
class NotedRigid : public RigidMaterial
{
public:
    explicit NotedRigid(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    ~NotedRigid() override { m_log.push_back("elastic"); }

private:
    std::vector<std::string>& m_log;
};

class NotedIsolator : public IsolatingMaterial
{
public:
    explicit NotedIsolator(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    ~NotedIsolator() override { m_log.push_back("heat"); }

private:
    std::vector<std::string>& m_log;
};

// A VTI result file holding zero-valued scalar fields of these names.
void writeVtiWith(const std::string& file, const std::vector<std::string>& fields)
{
    VtiWriter writer(file, false, false, 2, 1, 1);
    for (const std::string& name : fields)
        writer.addField<double>(
            name, nullptr, nullptr,
            [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
               double* b) { b[0] = 0.0; },
            {0}, "", "");
    writer.announceExport();
}

TEST(MaterialTableQueriesTest, AResultFileServesAResumeWhenItHoldsEveryLawsVariables)
{
    auto g = testing::makeGeometry(2, 1, 1, {3, 1});
    const KeyWordsTessaro keywords;
    const std::string damage = elastic(10, 0.2) +
                               "<DamageHardeningModulus><value>1</value></DamageHardeningModulus>"
                               "<DamageThreshold><value>0.1</value></DamageThreshold>";
    Table withDamage(block(3, "LED", damage) + block(1, "LE", elastic(1, 0.3)), keywords, g.get());
    Table linear(block(3, "LE", elastic(10, 0.2)) + block(1, "LE", elastic(1, 0.3)), keywords,
                 g.get());
    writeVtiWith("damage3.vti", {"Strain", "Stress", "Damage_3"});
    writeVtiWith("damage1.vti", {"Strain", "Stress", "Damage_1"});
    writeVtiWith("plain.vti", {"Strain", "Stress"});
    const struct
    {
        const Table& table;
        const char* file;
        bool holds;
    } cases[] = {
        {withDamage, "damage3.vti", true},
        // The variable of another colour, or none.
        {withDamage, "damage1.vti", false},
        {withDamage, "plain.vti", false},
        // Linear laws keep no variables: any result file will do.
        {linear, "plain.vti", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.table.hasInternalVariablesInFile(c.file), c.holds) << c.file;
}

TEST(MaterialHolderTest, DestroysTheElasticLawBeforeTheHeatLaw)
{
    std::vector<std::string> log;
    {
        Material both;
        both.heat = std::make_unique<NotedIsolator>(log);
        both.elastic = std::make_unique<NotedRigid>(log);
        const Material empty;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"elastic", "heat"}));
}

}  // namespace
}  // namespace tessaro::fft
