#include "tools/fftsolver/materials/HybridHeatLaws.h"

#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/materials/MaterialVector.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

using Rule = MixedHybridHeatMaterial::MixingRule;

Matrix3x3 diag(double a, double b, double c)
{
    Matrix3x3 m = Matrix3x3::Zero();
    m.diagonal() << a, b, c;
    return m;
}

Matrix3x3 scalar(double k)
{
    return diag(k, k, k);
}

Point3 v(double a, double b, double c)
{
    Point3 p;
    p << a, b, c;
    return p;
}

void expectNear(const Matrix3x3& actual, const Matrix3x3& expected, double tolerance, const std::string& what)
{
    EXPECT_LT((actual - expected).cwiseAbs().maxCoeff(), tolerance) << what << "\n" << actual;
}

std::string block(int number, const std::string& type, const std::string& parameters)
{
    return "<Material><MaterNumber>" + std::to_string(number) + "</MaterNumber><MaterName>m" +
           std::to_string(number) + "</MaterName><Type>" + type + "</Type><MaterialParameters>" + parameters +
           "</MaterialParameters></Material>";
}

std::string kappa(double k)
{
    return "<kappa><value>" + std::to_string(k) + "</value></kappa>";
}

XmlNode deckWith(const std::string& blocks)
{
    return XmlNode::parse("<kestrane><input><MaterialData><MaterParamFile>m.xml</MaterParamFile><Material>" +
                              blocks + "</Material></MaterialData></input></kestrane>",
                          "deck.xml");
}

// One hybrid voxel (colour 3) shared by materials 1 and 2 with the given
// fractions (any scale) and interface normal; a third material colour 4 can
// take a share too.
std::unique_ptr<StaticGeometry> hybridVoxel(double f1, double f2, double f4 = 0.0,
                                            std::array<double, 3> normal = {0.0, 0.0, 2.0})
{
    auto g = testing::makeGeometry(1, 1, 1, {3});
    g->setMaterialTables({{1, 0}, {2, 1}, {4, 2}}, {1, 2, 4});
    g->setHybridTables({{3, {1, 2}}}, {3});
    g->initVolumeInformation({3}, 3);
    g->initNormalInformation({3}, 3);
    g->setVolume(0, 0, 0, 0, f1);
    g->setVolume(0, 0, 0, 1, f2);
    g->setVolume(0, 0, 0, 2, f4);
    g->setNormalVector(0, 0, 0, normal);
    return g;
}

// The heat table of conductors k1 (colour 1) and k2 (colour 2), with the
// "MHH" law of the hybrid colour 3 made from the given parameter text
// beside it (the table's own law of colour 3 is its automatic one).
struct HeatTable
{
    std::unique_ptr<MaterialVector> table;
    std::unique_ptr<MixedHybridHeatMaterial> law;
};

std::unique_ptr<HeatTable> heatTable(Geometry* g, double k1, double k2, const std::string& mhh,
                                     const DiscretizedHeatMaterial* reference = nullptr)
{
    auto made = std::make_unique<HeatTable>();
    made->table = std::make_unique<MaterialVector>(
        "deck.xml", deckWith(block(1, "LH", kappa(k1)) + block(2, "LH", kappa(k2))), g, reference, nullptr,
        nullptr, nullptr);
    const XmlNode parameters = XmlNode::parse("<MaterialParameters>" + mhh + "</MaterialParameters>", "m3");
    made->law = std::make_unique<MixedHybridHeatMaterial>("m3", parameters, 3, g, reference, made->table.get(),
                                                          nullptr, nullptr, nullptr);
    return made;
}

std::string formula(const std::string& word)
{
    return "<mixingFormula><value>" + word + "</value></mixingFormula>";
}

const MixedHybridHeatMaterial& mixedLaw(const MaterialVector& table)
{
    return dynamic_cast<const MixedHybridHeatMaterial&>(*table.heatLaw(3));
}

const MixedHybridHeatMaterial& mixedLaw(const HeatTable& made)
{
    return *made.law;
}

TEST(HybridHeatLawsTest, EveryRuleMixesTwoIsotropicConductorsAsItsFormulaSays)
{
    auto g = hybridVoxel(0.5, 0.5);
    const IsotropicLinearHeatMaterial reference(4.0);
    const struct
    {
        const char* word;
        Matrix3x3 conductivity;
        Matrix3x3 resistivity;  // the rule applied to the members' resistivities
    } cases[] = {
        {"arithmeticMean", scalar(2.0), scalar(2.0 / 3.0)},
        {"harmonicMean", scalar(1.5), scalar(0.5)},
        {"avgHarmonicArithmeticMean", scalar(1.75), scalar(0.5 * (2.0 / 3.0 + 0.5))},
        {"rotatedLaminate", diag(2.0, 2.0, 1.5), diag(2.0 / 3.0, 2.0 / 3.0, 0.5)},
        {"boundsPreserving", scalar(2.5), scalar(0.4)},
    };
    for (const auto& c : cases) {
        const auto table = heatTable(g.get(), 1.0, 3.0, formula(c.word), &reference);
        const MixedHybridHeatMaterial& law = mixedLaw(*table);
        expectNear(law.getMatrixOfVoxel(0, 0, 0, 0), c.conductivity, 1e-14, c.word);
        expectNear(law.getMatrixInverseOfVoxel(0, 0, 0, 0), c.resistivity, 1e-14, c.word);
        // Without a homogenization word both sets of operations use the rule.
        expectNear(law.getMatrixOfVoxelForHomogenization(0, 0, 0, 0), c.conductivity, 1e-14, c.word);
        QVector f;
        law.Q(0, 0, 0, 0, v(1, 2, 3), f);
        EXPECT_LT((f - c.conductivity * v(1, 2, 3)).norm(), 1e-13) << c.word;
        TVector t;
        law.T(0, 0, 0, 0, v(1, 2, 3), t);
        EXPECT_LT((t - c.resistivity * v(1, 2, 3)).norm(), 1e-13) << c.word;
    }
}

// The eight means of a composite voxel: the gradient formulation sums the
// point conductivity K and inverts it for its inverse mean, the flux
// formulation sums the point resistivity R and inverts it for its mean, the
// polarization and eigengradient ones sum K and R directly. With the
// arithmetic rule over conductors 1 and 3, K = 2 and R = 2/3: each route
// has its own answer.
TEST(HybridHeatLawsTest, MeansTakeThePointTensorOfTheirFormulation)
{
    auto g = hybridVoxel(0.5, 0.5);
    const auto table = heatTable(g.get(), 1.0, 3.0, formula("arithmeticMean"));
    const MixedHybridHeatMaterial& law = mixedLaw(*table);
    const struct
    {
        const char* name;
        Matrix3x3 (DiscretizedHeatMaterial::*mean)() const;
        double expected;
    } cases[] = {
        {"AverageGradient", &DiscretizedHeatMaterial::getMatrixAverageGradient, 2.0},
        {"InverseAverageGradient", &DiscretizedHeatMaterial::getMatrixInverseAverageGradient, 0.5},
        {"InverseAverageFlux", &DiscretizedHeatMaterial::getMatrixInverseAverageFlux, 2.0 / 3.0},
        {"AverageFlux", &DiscretizedHeatMaterial::getMatrixAverageFlux, 1.5},
        {"AveragePolarization", &DiscretizedHeatMaterial::getMatrixAveragePolarization, 2.0},
        {"InverseAveragePolarization", &DiscretizedHeatMaterial::getMatrixInverseAveragePolarization, 2.0 / 3.0},
        {"AverageEigengradient", &DiscretizedHeatMaterial::getMatrixAverageEigengradient, 2.0},
        {"InverseAverageEigengradient", &DiscretizedHeatMaterial::getMatrixInverseAverageEigengradient, 2.0 / 3.0},
    };
    for (const auto& c : cases)
        expectNear((law.*c.mean)(), scalar(c.expected), 1e-14, c.name);
}

TEST(HybridHeatLawsTest, ClosedFormsForGeneralFractionsOnAnyScale)
{
    // Shares 30 and 70 of conductivities 2 and 5, the interface normal along x.
    const double k1 = 2.0, k2 = 5.0, f = 0.3;
    auto g = hybridVoxel(30.0, 70.0, 0.0, {-3.0, 0.0, 0.0});
    const double arithmetic = f * k1 + (1 - f) * k2, harmonic = 1.0 / (f / k1 + (1 - f) / k2);
    const auto check = [&](const char* word, const Matrix3x3& expected) {
        const auto table = heatTable(g.get(), k1, k2, formula(word));
        expectNear(mixedLaw(*table).getMatrixOfVoxel(0, 0, 0, 0), expected, 1e-12, word);
    };
    check("arithmeticMean", scalar(arithmetic));
    check("harmonicMean", scalar(harmonic));
    // Layers normal to x: in series along the normal, in parallel across it.
    check("rotatedLaminate", diag(harmonic, arithmetic, arithmetic));

    // A third material's share whose colour has no law is left out: 40, 40
    // and 20 act as one half each.
    auto shared = hybridVoxel(40.0, 40.0, 20.0);
    const auto table = heatTable(shared.get(), 1.0, 3.0, formula("arithmeticMean"));
    expectNear(mixedLaw(*table).getMatrixOfVoxel(0, 0, 0, 0), scalar(2.0), 1e-14, "40/40/20");
}

// The textbook laminate: with a = n.K.n, across the layers the flux and
// along them the gradient are shared:
//   K* = <K> - <K n n^T K / a> + <K n / a><n^T K / a> / <1 / a>.
Matrix3x3 laminate(const std::vector<Matrix3x3>& k, const std::vector<double>& phi, const Point3& n)
{
    Matrix3x3 mean = Matrix3x3::Zero(), correction = Matrix3x3::Zero();
    Point3 kn = Point3::Zero();
    double inverse = 0.0;
    for (std::size_t i = 0; i < k.size(); ++i) {
        const double a = n.dot(k[i] * n);
        mean += phi[i] * k[i];
        correction += (phi[i] / a) * (k[i] * n) * (k[i] * n).transpose();
        kn += (phi[i] / a) * (k[i] * n);
        inverse += phi[i] / a;
    }
    return Matrix3x3(mean - correction + kn * kn.transpose() / inverse);
}

TEST(HybridHeatLawsTest, RotatedLaminateIsTheLaminateOfTurnedAnisotropicMembers)
{
    // A turned transversely isotropic member and an isotropic one, layers
    // normal to (1, 2, 2), shares 0.3 and 0.7.
    auto g = hybridVoxel(0.3, 0.7, 0.0, {1.0, 2.0, 2.0});
    EulerAnglesImage& angles = g->eulerAnglesImage();
    angles.resize(2, 1, 1, 1);
    angles.setSlab(0, 1);
    angles.at(0, 0, 0, 0) = 0.3;
    angles.at(1, 0, 0, 0) = 0.7;
    // The automatic law of the hybrid colour mixes by the default rotatedLaminate.
    const MaterialVector table("deck.xml",
                               deckWith(block(1, "LHTI", "<kappa1>1</kappa1><kappa2>4</kappa2>") +
                                        block(2, "LH", kappa(3))),
                               g.get(), nullptr, nullptr, nullptr, nullptr);
    const Matrix3x3 k1 = table.heatLaw(1)->getMatrixOfVoxel(0, 0, 0, 0);
    ASSERT_GT(std::abs(k1(0, 1)), 0.1);  // really turned
    Point3 n = v(1, 2, 2) / 3.0;
    const Matrix3x3 expected = laminate({k1, scalar(3.0)}, {0.3, 0.7}, n);
    expectNear(mixedLaw(table).getMatrixOfVoxel(0, 0, 0, 0), expected, 1e-12, "laminate");
    // Along the normal the members act in series: n.K*.n is their harmonic mean.
    const double a1 = n.dot(k1 * n);
    EXPECT_NEAR(n.dot(mixedLaw(table).getMatrixOfVoxel(0, 0, 0, 0) * n), 1.0 / (0.3 / a1 + 0.7 / 3.0), 1e-12);
}

TEST(HybridHeatLawsTest, OneMemberGivesItsOwnMatrixAndNoMemberTheZeroMatrix)
{
    auto single = hybridVoxel(0.0, 1.0);
    const IsotropicLinearHeatMaterial reference(4.0);
    for (const char* word :
         {"boundsPreserving", "harmonicMean", "arithmeticMean", "avgHarmonicArithmeticMean", "rotatedLaminate"}) {
        const auto table = heatTable(single.get(), 1.0, 3.0, formula(word), &reference);
        expectNear(mixedLaw(*table).getMatrixOfVoxel(0, 0, 0, 0), scalar(3.0), 1e-14, word);
        expectNear(mixedLaw(*table).getMatrixInverseOfVoxel(0, 0, 0, 0), scalar(1.0 / 3.0), 1e-14, word);
    }
    auto empty = hybridVoxel(0.0, 0.0);
    for (const char* word :
         {"boundsPreserving", "harmonicMean", "arithmeticMean", "avgHarmonicArithmeticMean", "rotatedLaminate"}) {
        const auto table = heatTable(empty.get(), 1.0, 3.0, formula(word), &reference);
        EXPECT_EQ(mixedLaw(*table).getMatrixOfVoxel(0, 0, 0, 0), Matrix3x3::Zero().eval()) << word;
    }
}

TEST(HybridHeatLawsTest, TwoRulesAndTheFlagsTheyRaise)
{
    auto g = hybridVoxel(0.5, 0.5);
    const auto table = heatTable(
        g.get(), 1.0, 3.0,
        formula("harmonicMean") +
            "<mixingFormulaForHomogenization><value>rotatedLaminate</value></mixingFormulaForHomogenization>");
    const MixedHybridHeatMaterial& law = mixedLaw(*table);
    EXPECT_EQ(law.mixingRule(), Rule::harmonicMean);
    EXPECT_EQ(law.mixingRuleForHomogenization(), Rule::rotatedLaminate);
    expectNear(law.getMatrixOfVoxel(0, 0, 0, 0), scalar(1.5), 1e-14, "scheme rule");
    expectNear(law.getMatrixOfVoxelForHomogenization(0, 0, 0, 0), diag(2, 2, 1.5), 1e-14, "homogenization rule");
    QVector f;
    law.QForHomogenization(0, 0, 0, 0, v(0, 0, 1), f);
    EXPECT_NEAR(f[2], 1.5, 1e-14);
    TVector t;
    law.TForHomogenization(0, 0, 0, 0, v(0, 0, 1), t);
    EXPECT_NEAR(t[2], 0.5, 1e-14);
    EXPECT_TRUE(law.usesRotatedLaminateMixing());
    EXPECT_FALSE(law.usesBoundsPreservingMixing());
    EXPECT_TRUE(law.isMixedHybrid());
    EXPECT_TRUE(law.isHybrid());
    EXPECT_FALSE(law.isIsotropic() || law.isAnisotropic() || law.isIsolating() || law.isPerfectConducting());

    // The homogenization solves use the homogenization matrix: against a
    // reference of 1, (1.5 - 1) g = p across, (2 - 1) g = p along.
    const IsotropicLinearHeatMaterial one(1.0);
    TVector gScheme, gHom;
    law.gradientFromPolarization(one, 0, 0, 0, 0, v(1, 1, 1), gScheme);
    law.gradientFromPolarizationForHomogenization(one, 0, 0, 0, 0, v(1, 1, 1), gHom);
    EXPECT_LT((gScheme - v(2, 2, 2)).norm(), 1e-13);
    EXPECT_LT((gHom - v(1, 1, 2)).norm(), 1e-13);
    // (R - R0)^-1 (e - 0): R = 0.5 under the harmonic rule.
    QVector flux;
    law.fluxFromEigengradient(one, 0, 0, 0, 0, v(1, 0, 0), flux);
    EXPECT_NEAR(flux[0], -2.0, 1e-13);

    // The law's mean over its one voxel is its mixed matrix.
    expectNear(law.getMatrixAveragePolarization(), scalar(1.5), 1e-14, "mean");
    expectNear(law.getMatrixInverseAverageEigengradient(), scalar(0.5), 1e-14, "inverse mean");
}

class MixingKeywords : public KeywordsElasticity
{
public:
    explicit MixingKeywords(const std::string& word) { m_hybridMixingFormula.value = word; }
};

TEST(HybridHeatLawsTest, RefusalsEndTheRunWithTheirTexts)
{
    auto g = hybridVoxel(0.5, 0.5);
    const struct
    {
        std::string parameters;
        const char* message;
    } words[] = {
        {"", "Could not convert the mixing formula  to a known mixing rule"},
        {formula("ArithmeticMean"), "Could not convert the mixing formula ArithmeticMean to a known mixing rule"},
        {formula("maximum"), "Could not convert the mixing formula maximum to a known mixing rule"},
        {formula("arithmeticMean") +
             "<mixingFormulaForHomogenization><value>x</value></mixingFormulaForHomogenization>",
         "Could not convert the mixing formula x to a known mixing rule"},
        {formula("boundsPreserving"), "The mixing formula boundsPreserving of material m3 needs a reference material"},
    };
    for (const auto& w : words)
        EXPECT_EQ(testing::stopMessage([&] { heatTable(g.get(), 1.0, 3.0, w.parameters); }), w.message)
            << w.parameters;

    // A member that cannot give its matrix ends the run with its own text.
    const MixingKeywords arithmetic("arithmeticMean");
    const MaterialVector table("deck.xml", deckWith(block(1, "ISOLATE", "") + block(2, "LH", kappa(3))), g.get(),
                               nullptr, &arithmetic, nullptr, nullptr);
    expectNear(mixedLaw(table).getMatrixOfVoxel(0, 0, 0, 0), scalar(1.5), 1e-14, "isolator and conductor");
    EXPECT_FATAL_EXIT(mixedLaw(table).getMatrixInverseOfVoxel(0, 0, 0, 0),
                      "It is not allowed to call the function IsolatingMaterial::getMatrixInverseOfVoxel\\(\\)");
}

TEST(HybridHeatLawsTest, HybridColoursWithoutABlockGetTheAutomaticLaw)
{
    auto g = hybridVoxel(0.5, 0.5);
    const XmlNode deck = deckWith(block(1, "LH", kappa(1)) + block(2, "LH", kappa(3)));
    const auto rule = std::make_shared<QuadratureRule>();
    const MaterialVector byDefault("deck.xml", deck, g.get(), nullptr, nullptr, rule, rule);
    EXPECT_EQ(byDefault.heatLaw(1)->quadratureRule(), rule);
    EXPECT_EQ(byDefault.heatLaw(3)->quadratureRule(), rule);
    EXPECT_EQ(byDefault.heatLaw(3)->name(), "AutoHybrid");
    EXPECT_EQ(mixedLaw(byDefault).mixingRule(), Rule::rotatedLaminate);
    expectNear(byDefault.heatLaw(3)->getMatrixOfVoxel(0, 0, 0, 0), diag(2, 2, 1.5), 1e-14, "auto");
    EXPECT_EQ(byDefault.hybridHeatColours(), std::vector<unsigned char>{3});
    EXPECT_TRUE(byDefault.hybridColours().empty());  // no elastic laws in the heat table
    const std::map<unsigned char, bool> anisotropy{{1, false}, {2, false}, {3, true}};
    EXPECT_EQ(byDefault.heatAnisotropyByColour(), anisotropy);
    const auto heatLaws = byDefault.collectHeatMaterials();
    ASSERT_EQ(heatLaws.size(), 3u);
    EXPECT_EQ(heatLaws[0], byDefault.getHeatMaterial(1));

    const MixingKeywords keywords("harmonicMean");
    const MaterialVector chosen("deck.xml", deck, g.get(), nullptr, &keywords, nullptr, nullptr);
    EXPECT_EQ(mixedLaw(chosen).mixingRuleForHomogenization(), Rule::harmonicMean);
    // A block of a hybrid colour is not read: its colour is not one of the
    // structure's, and the automatic law takes the keywords' rule.
    const MaterialVector withBlock("deck.xml",
                                   deckWith(block(1, "LH", kappa(1)) + block(2, "LH", kappa(3)) +
                                            block(3, "MHH", formula("arithmeticMean"))),
                                   g.get(), nullptr, &keywords, nullptr, nullptr);
    EXPECT_EQ(withBlock.heatLaw(3)->name(), "AutoHybrid");
    EXPECT_EQ(mixedLaw(withBlock).mixingRule(), Rule::harmonicMean);
    EXPECT_EQ(withBlock.createdCount(), 3u);
    // A hybrid law never mixes another hybrid law, and the table lists it.
    EXPECT_EQ(chosen.materialList().back()->heat.get(), chosen.heatLaw(3));
}

// A composite law whose voxel matrices are given per voxel, to check the
// walks of the hybrid base.
class GivenHybridLaw : public HybridHeatMaterial
{
public:
    GivenHybridLaw(Geometry* g, std::map<std::uint64_t, Matrix3x3> matrices)
        : HybridHeatMaterial("given", 1, g, nullptr, nullptr, nullptr, nullptr)
        , m_matrices(std::move(matrices))
    {
    }
    bool isIsotropic() const override { return false; }
    bool isIsolating() const override { return false; }
    bool isPerfectConducting() const override { return m_perfect; }
    void Q(Index q, Index x, Index y, Index z, const TVector& g, QVector& f) const override
    {
        ++m_qCalls;
        f = getMatrixOfVoxel(q, x, y, z) * g;
    }
    void T(Index q, Index x, Index y, Index z, const QVector& f, TVector& g) const override
    {
        g = getMatrixInverseOfVoxel(q, x, y, z) * f;
    }
    Matrix3x3 getMatrixOfVoxel(Index, Index x, Index, Index) const override { return m_matrices.at(x); }
    Matrix3x3 getMatrixInverseOfVoxel(Index, Index x, Index, Index) const override
    {
        return Matrix3x3(m_matrices.at(x).inverse());
    }

    bool m_perfect = false;
    mutable int m_qCalls = 0;

private:
    std::map<std::uint64_t, Matrix3x3> m_matrices;
};

class RaisedGradientBound : public GivenHybridLaw
{
public:
    using GivenHybridLaw::GivenHybridLaw;
    Matrix3x3 getMatrixMaxGradient() const override { return scalar(7.0); }
};

TEST(HybridHeatLawsTest, BoundsAndExtremesWalkTheVoxelsOfTheColour)
{
    // Colour 1 at x = 0 and 2; x = 1 has colour 2 and a matrix that would win.
    auto g = testing::makeGeometry(3, 1, 1, {1, 2, 1});
    Matrix3x3 skew = diag(3, 1, 2);
    skew(0, 1) = skew(1, 0) = -0.5;
    const GivenHybridLaw law(g.get(), {{0, diag(1, 2, 3)}, {1, scalar(100.0)}, {2, skew}});
    Matrix3x3 max = diag(3, 2, 3), min = diag(1, 1, 2);
    min(0, 1) = min(1, 0) = -0.5;
    EXPECT_EQ(law.getMatrixMaxGradient(), max);
    EXPECT_EQ(law.getMatrixMaxFlux(), max);
    EXPECT_EQ(law.getMatrixMinGradient(), min);
    EXPECT_EQ(law.getMatrixMinFlux(), min);
    EXPECT_EQ(law.getMatrixMaxEigengradient(), max);

    const GivenHybridLaw plain(g.get(), {{0, diag(1, 2, 3)}, {1, scalar(100.0)}, {2, diag(3, 1, 2)}});
    for (auto extremes : {&DiscretizedHeatMaterial::getMinMaxEigenvalueGradient,
                                 &DiscretizedHeatMaterial::getMinMaxEigenvaluePolarization}) {
        double lo = 0.0, hi = 0.0;
        (plain.*extremes)(0, lo, hi);
        EXPECT_NEAR(lo, 1.0, 1e-14);
        EXPECT_NEAR(hi, 3.0, 1e-14);
    }
    double lo = 0.0, hi = 0.0;
    plain.getMinMaxEigenvalueFlux(0, lo, hi);
    EXPECT_NEAR(lo, 1.0 / 3.0, 1e-14);
    EXPECT_NEAR(hi, 1.0, 1e-14);
    // The mean divides by the colour's two voxels.
    expectNear(plain.getMatrixAveragePolarization(), diag(2, 1.5, 2.5), 1e-14, "mean");

    // Without a voxel of the colour: zero bounds, the caller's extremes.
    auto other = testing::makeGeometry(1, 1, 1, {2});
    const GivenHybridLaw absent(other.get(), {{0, scalar(5.0)}});
    EXPECT_EQ(absent.getMatrixInverseMinFlux(), Matrix3x3::Zero().eval());
    lo = -7.0, hi = 9.0;
    absent.getMinMaxEigenvalueEigengradient(0, lo, hi);
    EXPECT_EQ(lo, -7.0);
    EXPECT_EQ(hi, 9.0);

    // The polarization bound asks the gradient bound through the law.
    const RaisedGradientBound raised(g.get(), {{0, scalar(1.0)}, {2, scalar(1.0)}});
    EXPECT_EQ(raised.getMatrixMaxPolarization(), scalar(7.0));
}

TEST(HybridHeatLawsTest, PolarizationSolveUsesTheVoxelMatrix)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    GivenHybridLaw law(g.get(), {{0, diag(2, 3, 5)}});
    const IsotropicLinearHeatMaterial reference(1.0);
    TVector t;
    law.gradientFromPolarization(reference, 0, 0, 0, 0, v(1, 4, 8), t);
    EXPECT_LT((t - v(1, 2, 2)).norm(), 1e-14);
    EXPECT_EQ(law.m_qCalls, 1);
    law.m_perfect = true;
    law.gradientFromPolarization(reference, 0, 0, 0, 0, v(1, 4, 8), t);
    EXPECT_EQ(t, TVector::Zero().eval());
    EXPECT_EQ(law.m_qCalls, 1);  // not asked
}

}  // namespace
}  // namespace tessaro::fft
