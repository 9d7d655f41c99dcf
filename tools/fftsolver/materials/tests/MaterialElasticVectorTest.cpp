/*
 * Tests the table that owns the elastic laws by colour, mostly without a parameter file: Table
 * lets a test store laws one by one. The Spheres tests feed a two-phase composite through the
 * mean-field estimates and compare them with closed formulas, with each other and with limiting
 * cases. Further tests cover the isotropic projection of a stiffness, the passing of time
 * increment and load step to the laws, and the sizing of stress variables for hybrid colours. The
 * last test builds tables from parsed material blocks and checks which mixing law a hybrid colour
 * receives.
 */
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/MixedHybridElasticMaterial.h"
#include "tools/fftsolver/materials/MaterialVector.h"
#include "tools/fftsolver/materials/RigidMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace tessaro::fft {
namespace {

class Table : public MaterialElasticVector
{
public:
    // Hands ownership to the table and returns a plain pointer for later checks, valid as long as
    // the table keeps the law.
    DiscretizedElasticMaterial* add(std::unique_ptr<DiscretizedElasticMaterial> law)
    {
        auto material = std::make_unique<Material>();
        // The colour has to be read first, because law is empty once it has been moved into the
        // material.
        const unsigned char colour = law->colour();
        material->elastic = std::move(law);
        DiscretizedElasticMaterial* raw = material->elastic.get();
        store(std::move(material), colour);
        return raw;
    }
    // Leaves a material in the table whose elastic pointer is unset, for walks that have to step
    // over it.
    void addWithoutElasticLaw(unsigned char colour) { store(std::make_unique<Material>(), colour); }
};

// std::to_string writes six decimals, so 0.3 becomes 0.300000 and finer digits of an argument
// would be lost.
XmlNode isotropic(double E, double nu)
{
    return XmlNode::parse("<P><E><value>" + std::to_string(E) + "</value></E><nu><value>" + std::to_string(nu) +
                              "</value></nu></P>",
                          "test");
}

// Spheres (E 10, nu 0.2) at 0.3 in a matrix (E 1, nu 0.3).
struct Spheres : ::testing::Test
{
    Spheres()
    {
        table.add(std::make_unique<IsotropicLinearElasticMaterial>("matrix", isotropic(1, 0.3), 0, nullptr, nullptr,
                                                                   nullptr, nullptr));
        table.add(std::make_unique<IsotropicLinearElasticMaterial>("spheres", isotropic(10, 0.2), 1, nullptr,
                                                                   nullptr, nullptr, nullptr));
    }
    // In these calls fractions is indexed by colour and includes the matrix, while colours,
    // diameters, orientations and pieces hold one entry per inclusion. Adding an inclusion
    // therefore means extending those four lists together.
    Table table;
    const int matrix = 0;
    std::vector<int> colours{1};
    std::vector<double> fractions{0.7, 0.3};
    MaterialElasticVector::Triples diameters{{1, 1, 1}};
    MaterialElasticVector::Triples orientations{{0, 0, 0}};
    MaterialElasticVector::PieceLists pieces{{0}};
};

// Valid for isotropic and cubic stiffness. The matrix phase has C11 = 1.346154 and C12 = 0.576923,
// which gives 0.833333 = 1 / (3 x 0.4).
double bulk(const VoigtMatrix& c)
{
    return (c(0, 0) + 2 * c(0, 1)) / 3;
}

TEST_F(Spheres, VoigtReussAndMoriTanakaOfSpheres)
{
    VoigtMatrix c;
    // Voigt averages the stiffnesses by volume. For C11 that is 0.7 x 1.346154 + 0.3 x 11.111111 =
    // 4.275641.
    table.voigtEstimate(c, &matrix, colours, fractions, diameters, orientations, pieces);
    EXPECT_NEAR(c(0, 0), 4.275641, 1e-6);
    EXPECT_NEAR(c(0, 1), 1.237179, 1e-6);
    EXPECT_NEAR(c(3, 3), 1.519231, 1e-6);
    // Reuss averages the compliances instead. For shear, 1 / (0.7 x 2.6 + 0.3 x 0.24) = 1 / 1.892
    // = 0.528541. The matrix c is reused, so the call has to replace the Voigt values.
    table.reussEstimate(c, &matrix, colours, fractions, diameters, orientations, pieces);
    EXPECT_NEAR(c(0, 0), 1.823290, 1e-6);
    EXPECT_NEAR(c(0, 1), 0.766207, 1e-6);
    EXPECT_NEAR(c(3, 3), 0.528541, 1e-6);

    // Mori-Tanaka of spheres is the lower Hashin-Shtrikman bound.
    const double K1 = 1 / (3 * (1 - 0.6)), G1 = 1 / 2.6, K2 = 10 / (3 * (1 - 0.4)), G2 = 10 / 2.4;
    const double K = K1 + 0.3 / (1 / (K2 - K1) + 3 * 0.7 / (3 * K1 + 4 * G1));
    const double G = G1 + 0.3 / (1 / (G2 - G1) + 6 * 0.7 * (K1 + 2 * G1) / (5 * G1 * (3 * K1 + 4 * G1)));
    EXPECT_NEAR(K, 1.243301, 1e-6);
    VoigtMatrix mt;
    table.moriTanakaEstimate(mt, &matrix, colours, fractions, diameters, orientations, pieces);
    EXPECT_NEAR(bulk(mt), K, 1e-9);
    EXPECT_NEAR(mt(3, 3), G, 1e-9);
    // Together with the two checks before it this fixes C11, C12 and C44 of an isotropic result,
    // where C11 - C12 = 2 G.
    EXPECT_NEAR(mt(0, 0) - mt(0, 1), 2 * G, 1e-9);
    VoigtMatrix unoriented;
    table.moriTanakaEstimateUnoriented(unoriented, &matrix, colours, fractions, diameters, pieces);
    EXPECT_LT((unoriented.entries() - mt.entries()).cwiseAbs().maxCoeff(), 1e-15);

    // IDD with a distribution ellipsoid equal to the inclusion is Mori-Tanaka.
    VoigtMatrix idd;
    // Unlike the calls above, this one takes one fraction per inclusion, without the matrix.
    table.iddEstimate(idd, &matrix, colours, {0.3}, diameters, diameters, orientations, pieces);
    EXPECT_LT((idd.entries() - mt.entries()).cwiseAbs().maxCoeff(), 1e-12);
}

TEST_F(Spheres, TurnedFibresEqualTheFibresAlongTheTurnedAxis)
{
    VoigtMatrix turned, along;
    const double half = std::acos(0.0);
    // half is pi / 2. Turning by it about the middle angle brings the long axis from x to y, so
    // the result must match an ellipsoid that is long in y and not turned.
    table.moriTanakaEstimate(turned, &matrix, colours, fractions, {{4, 1, 1}}, {{0, half, 0}}, pieces);
    table.moriTanakaEstimate(along, &matrix, colours, fractions, {{1, 4, 1}}, orientations, pieces);
    // The two Eshelby tensors come from different axis orders of the
    // quadrature, which is good to 1e-6.
    EXPECT_LT((turned.entries() - along.entries()).cwiseAbs().maxCoeff(), 1e-6);
    // Guards the comparison above: two isotropic results would agree as well, without showing that
    // the turn had any effect.
    EXPECT_GT(along(1, 1) - along(0, 0), 0.05);  // stiffer along the fibres
    // Two inclusions of one colour, equal in size, share its fraction.
    VoigtMatrix two, one;
    // Each inclusion counts with 0.15. Giving both the full 0.3 of their colour would add the
    // sphere stiffness twice and miss the single-inclusion result.
    table.voigtEstimate(two, &matrix, {1, 1}, fractions, {{1, 1, 1}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}}, {{0}, {1}});
    table.voigtEstimate(one, &matrix, colours, fractions, diameters, orientations, pieces);
    EXPECT_LT((two.entries() - one.entries()).cwiseAbs().maxCoeff(), 1e-14);
}

TEST_F(Spheres, RigidAndSoftPhasesAndMissingLaws)
{
    table.add(std::make_unique<RigidMaterial>("rigid", 2, nullptr, nullptr, nullptr, nullptr));
    table.add(std::make_unique<SoftMaterial>("pore", XmlNode::parse("<P/>", "t"), 3, nullptr, nullptr, nullptr,
                                             nullptr));
    VoigtMatrix c, plain;
    // Without volume the rigid and soft phases change nothing.
    table.voigtEstimate(c, &matrix, colours, {0.7, 0.3, 0.0, 0.0}, diameters, orientations, pieces);
    table.voigtEstimate(plain, &matrix, colours, fractions, diameters, orientations, pieces);
    EXPECT_EQ(c.entries(), plain.entries());
    // The cases below answer with a zero matrix, so this rules out that the equality above merely
    // compared two zero matrices.
    EXPECT_GT(c(0, 0), 4.0);
    // A rigid phase with volume leaves the stiffness average without a finite value, and the
    // estimate answers with a zero matrix. Callers must not read that zero as a soft composite.
    table.voigtEstimate(c, &matrix, {1, 2}, {0.6, 0.3, 0.1}, {{1, 1, 1}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}},
                        {{0}, {1}});
    EXPECT_EQ(c.entries().cwiseAbs().maxCoeff(), 0.0);
    // Here the zero is the actual limit: a pore with volume makes the averaged compliance
    // unbounded, so the stiffness vanishes.
    table.reussEstimate(c, &matrix, {1, 3}, {0.6, 0.3, 0.0, 0.1}, {{1, 1, 1}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}},
                        {{0}, {1}});
    EXPECT_EQ(c.entries().cwiseAbs().maxCoeff(), 0.0);
    // An inclusion of a colour without a law is passed over.
    table.voigtEstimate(c, &matrix, {1, 9}, {0.7, 0.3}, {{1, 1, 1}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}}, {{0}, {1}});
    EXPECT_EQ(c.entries(), plain.entries());
}

// The nearest isotropic stiffness in the fourth-order norm keeps the bulk
// modulus (C11 + 2 C12) / 3 and takes mu = (C11 - C12 + 3 C44) / 5 of a cubic
// stiffness; nu = lambda / (2 (lambda + mu)).
TEST(MaterialElasticVectorTest, IsotropicPoissonRatioProjectsTheStiffnessInPlace)
{
    struct Case
    {
        double c11, c12, c44;
    };
    // The first case is isotropic already, as 3 = (10 - 4) / 2, and must come back unchanged. The
    // second gives kappa = 6, mu = (6 + 6) / 5 = 2.4, lambda = 4.4 and nu = 4.4 / 13.6 = 0.323529,
    // with C11 moving from 10 to 9.2.
    for (const Case& k : {Case{10.0, 4.0, 3.0}, Case{10.0, 4.0, 2.0}, Case{200.0, 120.0, 90.0}}) {
        VoigtMatrix c;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                c(i, j) = i == j ? k.c11 : k.c12;
            c(i + 3, i + 3) = k.c44;
        }
        const double kappa = (k.c11 + 2.0 * k.c12) / 3.0;
        const double mu = (k.c11 - k.c12 + 3.0 * k.c44) / 5.0;
        const double lambda = kappa - 2.0 * mu / 3.0;
        // Besides returning nu, the call overwrites c with the projected stiffness, which the loop
        // below reads. A caller that still needs the original has to copy it first.
        const double nu = MaterialElasticVector::isotropicPoissonRatio(c);
        EXPECT_NEAR(nu, lambda / (2.0 * (lambda + mu)), 1e-12) << k.c44;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(c(i, i), lambda + 2.0 * mu, 1e-9 * k.c11) << k.c44;
            // The wrap-around index visits (0, 1), (1, 2) and (2, 0), so one entry below the
            // diagonal is covered too.
            EXPECT_NEAR(c(i, (i + 1) % 3), lambda, 1e-9 * k.c11) << k.c44;
            EXPECT_NEAR(c(i + 3, i + 3), mu, 1e-9 * k.c11) << k.c44;
            EXPECT_NEAR(c(i, i + 3), 0.0, 1e-9 * k.c11) << k.c44;
        }
    }
}

TEST(MaterialElasticVectorTest, BroadcastsReachEveryElasticLaw)
{
    Table table;
    DiscretizedElasticMaterial* a = table.add(std::make_unique<IsotropicLinearElasticMaterial>(
        "a", isotropic(1, 0.3), 0, nullptr, nullptr, nullptr, nullptr));
    // Sits between the two laws, so a broadcast that stopped at a material without an elastic law
    // would never reach b.
    table.addWithoutElasticLaw(1);
    DiscretizedElasticMaterial* b = table.add(std::make_unique<IsotropicLinearElasticMaterial>(
        "b", isotropic(2, 0.3), 2, nullptr, nullptr, nullptr, nullptr));
    // Before the first load step a law has no time increment.
    EXPECT_EQ(a->getTimeIncrement(), 0.0);
    table.setTimeIncrement(0.25);
    table.setLoadStep(7);
    for (const DiscretizedElasticMaterial* law : {a, b}) {
        EXPECT_EQ(law->getTimeIncrement(), 0.25);
        EXPECT_EQ(law->getLoadStep(), 7);
    }
    // The increment is stored as given, without a check.
    for (const double dt : {-0.5, 0.0}) {
        table.setTimeIncrement(dt);
        EXPECT_EQ(b->getTimeIncrement(), dt);
    }
}

// A composite-voxel stand-in, and a law that keeps stress variables and
// notes the hybrid colours it is sized for.
class HybridStandIn : public testing::CubicLaw
{
public:
    HybridStandIn(unsigned char colour) : CubicLaw(1.0, 0.0, 0.0, 0.0, colour) {}
    bool isHybrid() const override { return true; }
    bool hasInternalVariablesStress() const override { return false; }
};

class StressStateLaw : public testing::CubicLaw
{
public:
    StressStateLaw(unsigned char colour) : CubicLaw(1.0, 0.0, 0.0, 0.0, colour) {}
    bool hasInternalVariablesStress() const override { return withVariables; }
    // Records every call instead of allocating, so a test can check both how often the law was
    // sized and with which colours.
    void initInternalVariablesStress(const Colours& colours) override { sizedFor.push_back(colours); }
    bool withVariables = true;
    std::vector<Colours> sizedFor;
};

// The hybrid colours come in ascending order, whatever the order of the
// material list; only present laws with stress variables are sized.
TEST(MaterialElasticVectorTest, StressVariablesAreSizedWithTheHybridColoursAscending)
{
    auto g = testing::makeGeometry(4, 1, 1, {1, 7, 4, 2});
    Table table;
    table.add(std::make_unique<HybridStandIn>(7));
    auto* present = static_cast<StressStateLaw*>(table.add(std::make_unique<StressStateLaw>(1)));
    table.add(std::make_unique<HybridStandIn>(4));
    auto* without = static_cast<StressStateLaw*>(table.add(std::make_unique<StressStateLaw>(2)));
    // Switched off after the law is stored, so the table has to ask when it sizes the variables,
    // not when it receives the law.
    without->withVariables = false;
    auto* absent = static_cast<StressStateLaw*>(table.add(std::make_unique<StressStateLaw>(9)));
    table.initStressInternalVariables(*g);
    ASSERT_EQ(present->sizedFor.size(), 1u);
    EXPECT_EQ(present->sizedFor[0], (DiscretizedElasticMaterial::Colours{4, 7}));
    EXPECT_TRUE(without->sizedFor.empty());
    EXPECT_TRUE(absent->sizedFor.empty());
}

// A deck asking for the automatic mixing laws of hybrid colours.
class FastEstimateKeywords : public KeyWordsTessaro
{
public:
    explicit FastEstimateKeywords(const std::string& formula)
    {
        // Sets the keyword values directly, so no input has to be parsed to request the fast
        // estimate.
        m_fastEstimateSolution.value = true;
        m_hybridMixingFormula.value = formula;
    }
};

// "MHE" blocks of hybrid colours build mixing laws over the table.
TEST(MaterialElasticVectorTest, HybridBlocksBuildMixingLawsOverTheTable)
{
    const auto block = [](int number, const std::string& type, const std::string& parameters) {
        return "<Material><MaterNumber>" + std::to_string(number) + "</MaterNumber><MaterName>m" +
               std::to_string(number) + "</MaterName><Type>" + type + "</Type><MaterialParameters>" + parameters +
               "</MaterialParameters></Material>";
    };
    const auto deck = [](const std::string& blocks) {
        return XmlNode::parse("<kestrane><input><MaterialData><MaterParamFile>m.xml</MaterParamFile><Material>" +
                                  blocks + "</Material></MaterialData></input></kestrane>",
                              "deck.xml");
    };
    // Two voxels of the solids; 200 is the structure's hybrid colour.
    auto g = testing::makeGeometry(2, 1, 1, {0, 1});
    g->setHybridTables({}, {200});
    const IsotropicLinearElasticMaterial reference;
    const KeyWordsTessaro keywords;
    const std::string solids = block(0, "LE", "<E><value>1</value></E><nu><value>0.3</value></nu>") +
                               block(1, "LE", "<E><value>10</value></E><nu><value>0.2</value></nu>");
    const MaterialElasticVector table(
        "deck.xml", deck(solids + block(200, "MHE", "<mixingFormula><value>arithmeticMean</value></mixingFormula>")),
        g.get(), &reference, keywords, nullptr, nullptr, "");
    const auto* mixed = dynamic_cast<const MixedHybridElasticMaterial*>(table.elasticLaw(200));
    ASSERT_NE(mixed, nullptr);
    EXPECT_TRUE(mixed->isHybrid() && mixed->isMixedHybrid());
    EXPECT_EQ(mixed->mixingRule(), MixedHybridElasticMaterial::MixingRule::ArithmeticMean);
    // Compares addresses: the law must refer to this very table, not to a copy of it.
    EXPECT_EQ(mixed->materialTable(), &table);

    try {
        // The table reads the blocks in its constructor, so that is where the error must appear;
        // the next line runs only if none was thrown.
        const MaterialElasticVector broken("deck.xml", deck(solids + block(200, "MHE", "")), g.get(), &reference,
                                           keywords, nullptr, nullptr, "");
        ADD_FAILURE() << "a hybrid block without a mixing formula was accepted";
    } catch (const FatalInputError& e) {
        // The two blanks after "formula" are intended: the missing formula is inserted between
        // them as empty text.
        EXPECT_STREQ(e.what(), "Could not convert the mixing formula  to a known mixing rule");
    }

    // With the fast estimate every hybrid colour without a law gets the
    // automatic one; the file's block for that colour is not used.
    const struct
    {
        const char* formula;
        MixedHybridElasticMaterial::MixingRule rule;
    } automatic[] = {{"rotatedLaminate", MixedHybridElasticMaterial::MixingRule::RotatedLaminate},
                     {"harmonicMean", MixedHybridElasticMaterial::MixingRule::HarmonicMean}};
    for (const auto& c : automatic) {
        SCOPED_TRACE(c.formula);
        const FastEstimateKeywords fast(c.formula);
        const MaterialElasticVector table(
            "deck.xml", deck(solids + block(200, "LE", "<E><value>5</value></E><nu><value>0.3</value></nu>")),
            g.get(), &reference, fast, nullptr, nullptr, "");
        // Two solids and one automatic law. The LE block for colour 200 must not add a fourth.
        EXPECT_EQ(table.createdCount(), 3u);
        const auto* mixed = dynamic_cast<const MixedHybridElasticMaterial*>(table.elasticLaw(200));
        ASSERT_NE(mixed, nullptr);
        EXPECT_EQ(mixed->name(), "AutoHybrid");
        EXPECT_EQ(mixed->colour(), 200);
        EXPECT_EQ(mixed->mixingRule(), c.rule);
        // This is the table declared inside the loop, which hides the outer one of the same name.
        EXPECT_EQ(mixed->materialTable(), &table);
    }
}

}  // namespace
}  // namespace tessaro::fft
