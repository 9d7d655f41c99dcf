/*
 * Checks the Voigt, Reuss, Mori-Tanaka and IDD estimates against closed forms, against averages
 * assembled here from Eshelby tensors, and against each other. Except for the row-order test, a
 * test builds AnalyticRunInputs from a deck text and an object text, then calls an estimate on the
 * model or reads the printed blocks of file() back with readMatrixFile. Matrices are 6x6 in the
 * Voigt order 11, 22, 33, 23, 13, 12, counted from 0. Every AnalyticRunInputs rewrites objects.tad
 * in the working folder, so tests sharing that folder must run one after another.
 */
#include "tools/fftsolver/analytic/AnalyticEstimates.h"

#include "tools/fftsolver/analytic/KeyWordsTessaroAF.h"
#include "tools/fftsolver/analytic/tests/AnalyticFixtures.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace tessaro::fft {
namespace {

using namespace tessaro::fft::testing;

constexpr double kPi = 3.14159265358979323846;

// One run's inputs: deck, material table and objects, as the driver builds them.
struct AnalyticRunInputs
{
    // Members initialise in the order of their declaration, and deck has to come first because
    // keywords and table are built from it. objects and model follow in the body, once the file
    // they depend on exists.
    AnalyticRunInputs(const std::string& deckText, const std::string& tadText)
        : deck(XmlNode::parse(deckText, "deck.xml"))
        , keywords(deck)
        , table("deck.xml", deck, nullptr, nullptr, KeyWordsTessaro(), nullptr, nullptr, "")
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the next line opens it.
        std::ofstream("objects.tad") << tadText;
        objects = std::make_unique<TadMicrostructure>("objects.tad");
        model = std::make_unique<AnalyticModel>(
            AnalyticModel{table, keywords.volumeFractions, keywords.matrixColor, *objects});
    }
    // The text written for the estimates that the deck's method list requests; messages on stderr
    // are not part of it.
    std::string file() const
    {
        std::ostringstream out;
        writeRequestedEstimates(out, keywords, *model);
        return out.str();
    }

    ParameterFile deck;
    KeyWordsTessaroAF keywords;
    MaterialElasticVector table;
    std::unique_ptr<TadMicrostructure> objects;
    std::unique_ptr<AnalyticModel> model;
};

// Phase 0 has E 1 and nu 0.3, phase 1 has E 10 and nu 0.2. Moduli and the literals in the tests
// repeat these numbers, so they have to change together.
const std::string kTwoPhases = isotropicBlock(0, 1.0, 0.3) + isotropicBlock(1, 10.0, 0.2);

struct Moduli
{
    // The phases of kTwoPhases through k = E / (3 (1 - 2 nu)) and g = E / (2 (1 + nu)): k0 =
    // 0.8333, g0 = 0.3846, k1 = 5.5556, g1 = 4.1667.
    double k0 = 1.0 / (3 * (1 - 0.6)), g0 = 1.0 / 2.6, k1 = 10.0 / (3 * (1 - 0.4)), g1 = 10.0 / 2.4;
};

// The shear diagonal is g and not 2 g because Voigt stiffness works on engineering shear strains.
// For k 0.8333 and g 0.3846 the normal diagonal is 1.3462 and its neighbours are 0.5769.
Matrix6 fromBulkShear(double k, double g)
{
    Matrix6 c = Matrix6::Zero();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            c(i, j) = i == j ? k + 4.0 * g / 3.0 : k - 2.0 * g / 3.0;
        c(i + 3, i + 3) = g;
    }
    return c;
}

TEST(AnalyticEstimates, SpheresGiveTheHashinShtrikmanLowerBound)
{
    // One sphere holding 20 % of a 10^3 domain, and the deck's 0.8 / 0.2.
    const double d = std::cbrt(6.0 * 200.0 / kPi);
    // d is about 7.256, so the sphere's volume is 200 out of 1000. The geometric fraction has to
    // equal the deck's 0.2, or the comparison of IDD with Mori-Tanaka at the end would set two
    // different fractions against each other.
    AnalyticRunInputs run(xmlDeck("0.8 0.2", "Mori-Tanaka IDD", kTwoPhases), tadFile({sphereObject(1, 1, d)}, 10.0));
    const Moduli m;
    const double f = 0.2;
    // The matrix is the softer phase, which makes this the lower of the two bounds. With the
    // numbers: 0.8333 + 0.2 / (0.2118 + 0.5943) = 1.0815.
    const double k = m.k0 + f / (1.0 / (m.k1 - m.k0) + 3.0 * (1 - f) / (3 * m.k0 + 4 * m.g0));
    const double g =
        m.g0 + f / (1.0 / (m.g1 - m.g0) + 6.0 * (1 - f) * (m.k0 + 2 * m.g0) / (5 * m.g0 * (3 * m.k0 + 4 * m.g0)));
    // The literals pin the two formulas above, so that a slip in typing them is not mistaken for
    // an error of the estimate.
    EXPECT_NEAR(k, 1.081456769530164, 1e-15);
    EXPECT_NEAR(g, 0.5439927965011576, 1e-15);

    const EstimateResult mt = moriTanakaResult(*run.model);
    // A result that was not computed ends the test here, before its stiffness is compared.
    ASSERT_EQ(mt.outcome, EstimateOutcome::Computed);
    EXPECT_LT(maxDifference(mt.stiffness, fromBulkShear(k, g)), 1e-10);
    // IDD with the sphere as its own distribution sphere, at the geometric 20 %.
    const EstimateResult idd = iddResult(*run.model);
    ASSERT_EQ(idd.outcome, EstimateOutcome::Computed);
    EXPECT_LT(maxDifference(idd.stiffness, mt.stiffness), 1e-10);
}

// Aligned continuous fibres: the composite-cylinder forms, which Mori-Tanaka
// reproduces for isotropic phases.
struct FibreConstants
{
    // In order: plane-strain bulk modulus across the fibres, shear modulus along them, shear
    // modulus across them, Young's modulus along them and the Poisson's ratio for a pull along
    // them.
    double kT, gLT, gTT, eL, nuLT;
};

// Takes E and nu of the matrix, then E and nu of the fibre, then the fibre fraction. The formulas
// divide by kf - km and gf - gm, so the phases must differ in both moduli.
FibreConstants continuousFibres(double em, double num, double ef, double nuf, double f)
{
    const double gm = em / (2 * (1 + num)), gf = ef / (2 * (1 + nuf));
    // km and kf are plane-strain bulk moduli, k + g / 3, not the three-dimensional k: the matrix
    // of kTwoPhases gives 0.8333 + 0.1282 = 0.9615.
    const double km = em / (3 * (1 - 2 * num)) + gm / 3.0, kf = ef / (3 * (1 - 2 * nuf)) + gf / 3.0;
    const double c = 1 - f;
    FibreConstants out;
    out.kT = km + f / (1.0 / (kf - km) + c / (km + gm));
    out.gLT = gm + f / (1.0 / (gf - gm) + c / (2 * gm));
    out.gTT = gm + f / (1.0 / (gf - gm) + c * (km + 2 * gm) / (2 * gm * (km + gm)));
    // The last terms of eL and nuLT vanish for equal Poisson's ratios and leave the plain mixture.
    // In the test below the denominator is 0.208 + 0.1152 + 2.6 = 2.9232, so eL = 2.8 + 0.0064 /
    // 2.9232 = 2.8022.
    const double denominator = f / km + c / kf + 1.0 / gm;
    out.eL = f * ef + c * em + 4 * f * c * (nuf - num) * (nuf - num) / denominator;
    out.nuLT = f * nuf + c * num + f * c * (nuf - num) * (1.0 / km - 1.0 / kf) / denominator;
    return out;
}

TEST(AnalyticEstimates, InfiniteFibresMatchTheContinuousFibreForms)
{
    AnalyticRunInputs run(xmlDeck("0.8 0.2", "Mori-Tanaka", kTwoPhases), tadFile({fibreObject(1, 1, 1.0, "1,0,0")}));
    const Matrix6 c = moriTanakaResult(*run.model).stiffness;
    const Matrix6 s = c.inverse();
    const FibreConstants expected = continuousFibres(1.0, 0.3, 10.0, 0.2, 0.2);
    // The fibre lies along x, so directions 2 and 3 are transverse and half of C22 + C23 is kT.
    // Indices 5 (12) and 4 (13) both shear along the fibre and must agree, while index 3 (23)
    // shears across it.
    EXPECT_NEAR((c(1, 1) + c(1, 2)) / 2.0, expected.kT, 1e-7);
    EXPECT_NEAR(c(5, 5), expected.gLT, 1e-7);
    EXPECT_NEAR(c(4, 4), expected.gLT, 1e-7);
    EXPECT_NEAR(c(3, 3), expected.gTT, 1e-7);
    // Young's modulus and Poisson's ratio describe uniaxial stress with free sides, so they are
    // read from the compliance; c(0, 0) would belong to blocked lateral strain.
    EXPECT_NEAR(1.0 / s(0, 0), expected.eL, 1e-7);
    EXPECT_NEAR(-s(0, 1) / s(0, 0), expected.nuLT, 1e-7);
}

// The Voigt stiffness of the fourth-order tensor turned by q (x' = q x).
Matrix6 turned(const Matrix6& c, const Eigen::Matrix3d& q)
{
    // first and second give the tensor index pair of a Voigt index and voigt leads back: index 4
    // is the pair (0, 2), and voigt[0][2] is 4.
    const int first[6] = {0, 1, 2, 1, 0, 0}, second[6] = {0, 1, 2, 2, 2, 1};
    const int voigt[3][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}};
    Matrix6 out;
    for (int p = 0; p < 6; ++p)
        for (int r = 0; r < 6; ++r) {
            // Each Voigt stiffness entry equals a tensor component without any factor, so the
            // plain fourfold sum is enough. A Voigt compliance carries factors 2 and 4 in its
            // shear entries and must not be passed to this function.
            double sum = 0.0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    for (int e = 0; e < 3; ++e)
                        for (int h = 0; h < 3; ++h)
                            sum += q(first[p], a) * q(second[p], b) * q(first[r], e) * q(second[r], h) *
                                   c(voigt[a][b], voigt[e][h]);
            out(p, r) = sum;
        }
    return out;
}

TEST(AnalyticEstimates, FibresAlongADirectionAreTheTurnedAxialResult)
{
    const std::string methods = "Mori-Tanaka IDD";
    AnalyticRunInputs alongX(xmlDeck("0.8 0.2", methods, kTwoPhases), tadFile({fibreObject(1, 1, 1.0, "1,0,0")}));
    AnalyticRunInputs along123(xmlDeck("0.8 0.2", methods, kTwoPhases), tadFile({fibreObject(1, 1, 1.0, "1,2,3")}));
    // Any rotation taking x to the fibre direction: the fibre is transversely
    // isotropic about its axis.
    const Eigen::Vector3d n = Eigen::Vector3d(1, 2, 3).normalized();
    const Eigen::Vector3d t = Eigen::Vector3d(-2, 1, 0).normalized();
    Eigen::Matrix3d q;
    // The columns are the images of x, y and z. (1, 2, 3) and (-2, 1, 0) have the scalar product
    // 0, and the cross product completes a right-handed orthonormal set, so q is a rotation
    // without reflection.
    q.col(0) = n;
    q.col(1) = t;
    q.col(2) = n.cross(t);
    EXPECT_LT(maxDifference(moriTanakaResult(*along123.model).stiffness,
                            turned(moriTanakaResult(*alongX.model).stiffness, q)),
              1e-10);
    EXPECT_LT(maxDifference(iddResult(*along123.model).stiffness, turned(iddResult(*alongX.model).stiffness, q)),
              1e-10);
}

TEST(AnalyticEstimates, MixedShapesAreNonSymmetricAndLineCHoldsColumnC)
{
    // 10:1 spheroids of E 10 (0.15) and spheres of E 50, nu 0.25 (0.1).
    AnalyticRunInputs run(xmlDeck("0.75 0.15 0.1", "Mori-Tanaka", kTwoPhases + isotropicBlock(2, 50.0, 0.25)),
            tadFile({ellipsoidObject(1, 1, 10.0, 1.0, 1.0, "1,0,0", "0,1,0"), sphereObject(2, 2, 3.0)}));
    const Matrix6 c = moriTanakaResult(*run.model).stiffness;
    // The asymmetry has to be well above the printing error, or the comparison with the file below
    // could not tell a block from its transpose.
    EXPECT_GT((c - c.transpose()).cwiseAbs().maxCoeff(), 2.5e-3);

    // Independently: the mean stress over the phases for each unit mean
    // strain, from the dilute concentrations.
    const Matrix6 cm = isotropicStiffness(1.0, 0.3), c1 = isotropicStiffness(10.0, 0.2),
                  c2 = isotropicStiffness(50.0, 0.25);
    const Matrix6 i6 = Matrix6::Identity();
    // The dilute concentration is the strain in a phase per unit strain in the matrix. The half
    // axes passed here are half the diameters in the object file: 10, 1, 1 become 5, 0.5, 0.5, and
    // the sphere's 3 becomes 1.5.
    const Matrix6 a1 = (i6 + eshelbyTensor(0.3, 5.0, 0.5, 0.5) * cm.inverse() * (c1 - cm)).inverse();
    const Matrix6 a2 = (i6 + eshelbyTensor(0.3, 1.5, 1.5, 1.5) * cm.inverse() * (c2 - cm)).inverse();
    // The matrix strain per unit mean strain: it solves 0.75 e0 + 0.15 a1 e0 + 0.1 a2 e0 =
    // identity. The weights are the deck's fractions.
    const Matrix6 e0 = (0.75 * i6 + 0.15 * a1 + 0.1 * a2).inverse();
    const Matrix6 expected = 0.75 * cm * e0 + 0.15 * c1 * a1 * e0 + 0.1 * c2 * a2 * e0;
    EXPECT_LT(maxDifference(c, expected), 1e-12);

    const MatrixFile file = readMatrixFile(run.file());
    ASSERT_EQ(file.keys, (std::vector<std::string>{"Matrix:Stiffness:Mori-Tanaka", "Matrix:Compliance:Mori-Tanaka"}));
    // Six significant digits; line c of the block is column c.
    const Matrix6& written = file.matrices.at("Matrix:Stiffness:Mori-Tanaka");
    // Six digits move a value between 1 and 10 by at most 5e-6 and one between 10 and 100 by at
    // most 5e-5, which the factor |c| covers. Below 1 the bound stays at 5e-6.
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(written(r, k), c(r, k), 5e-6 * std::max(1.0, std::abs(c(r, k)))) << r << "," << k;
    // The reference is the inverse of the unrounded stiffness; inverting the printed block instead
    // would bring its rounding into the comparison.
    EXPECT_LT(maxDifference(file.matrices.at("Matrix:Compliance:Mori-Tanaka"), c.inverse()), 5e-6);
}

TEST(AnalyticEstimates, AGroupOfDifferentlyTurnedObjectsSharesItsFraction)
{
    // Two equal spheroids, along x and along y, form one group of two
    // pieces with 0.1 each; the y piece's tensor is computed directly (by
    // quadrature) instead of turned.
    AnalyticRunInputs run(xmlDeck("0.8 0.2", "Mori-Tanaka", kTwoPhases),
                          tadFile({ellipsoidObject(1, 1, 6.0, 2.0, 2.0, "1,0,0", "0,1,0"),
                                   ellipsoidObject(2, 1, 6.0, 2.0, 2.0, "0,1,0", "-1,0,0")}));
    // One group is the premise of this test: with two, each orientation would stand alone and the
    // sharing of the fraction would go unchecked.
    ASSERT_EQ(run.objects->groups.size(), 1u);
    const Matrix6 cm = isotropicStiffness(1.0, 0.3), c1 = isotropicStiffness(10.0, 0.2);
    const Matrix6 i6 = Matrix6::Identity();
    // Half the diameters 6, 2, 2 are 3, 1, 1. For the second object the long half axis moves to
    // the y place, so ay needs no rotation.
    const Matrix6 ax = (i6 + eshelbyTensor(0.3, 3.0, 1.0, 1.0) * cm.inverse() * (c1 - cm)).inverse();
    const Matrix6 ay = (i6 + eshelbyTensor(0.3, 1.0, 3.0, 1.0) * cm.inverse() * (c1 - cm)).inverse();
    const Matrix6 b = (0.8 * i6 + 0.1 * ax + 0.1 * ay).inverse();
    // Because the fractions add to 1, this equals the sum of the phase stresses used in the
    // mixed-shape test: the matrix part 0.8 cm b is rewritten through the definition of b. The
    // factor 0.1 is half of the deck's 0.2.
    const Matrix6 expected = cm + 0.1 * (c1 - cm) * (ax + ay) * b;
    EXPECT_LT(maxDifference(moriTanakaResult(*run.model).stiffness, expected), 1e-6);
}

// Runs each deck through file() and checks which blocks appear, in which order, and what reaches
// stderr. The blocks do not follow the order of the deck's list: "IDD,Voigt" still prints Voigt
// first. A block can also be left out alone, as the stiffness under Voigt is for a rigid phase.
TEST(AnalyticEstimates, BlocksPerCase)
{
    const std::string sphere = tadFile({sphereObject(1, 1, 10.0)});
    struct Case
    {
        // keys lists the expected blocks in printing order. stderrText is the expected start of
        // the messages, and an empty one demands that nothing is written.
        const char* name;
        std::string deck;
        std::string tad;
        std::vector<std::string> keys;
        std::string stderrText;
    } cases[] = {
        {"two isotropic phases", xmlDeck("0.7 0.3", "Voigt", kTwoPhases), sphere,
         {"Matrix:Stiffness:Voigt", "Matrix:Compliance:Voigt"}, ""},
        {"listed out of order", xmlDeck("0.7 0.3", "IDD,Voigt", kTwoPhases), sphere,
         {"Matrix:Stiffness:Voigt", "Matrix:Compliance:Voigt", "Matrix:Stiffness:IDD", "Matrix:Compliance:IDD"},
         ""},
        {"rigid phase", xmlDeck("0.8 0.2", "Voigt,Reuss", isotropicBlock(0, 1.0, 0.3) + materialBlock(1, "RIGID")),
         sphere, {"Matrix:Compliance:Voigt", "Matrix:Stiffness:Reuss", "Matrix:Compliance:Reuss"}, ""},
        {"soft phase", xmlDeck("0.8 0.2", "Reuss", isotropicBlock(0, 1.0, 0.3) + materialBlock(1, "SOFT")), sphere,
         {"Matrix:Stiffness:Reuss"}, ""},
        {"soft matrix", xmlDeck("0.8 0.2", "Mori-Tanaka,IDD", materialBlock(0, "SOFT") + isotropicBlock(1, 10, 0.2)),
         sphere, {"Matrix:Stiffness:Mori-Tanaka", "Matrix:Stiffness:IDD"}, ""},
        {"rigid matrix", xmlDeck("0.8 0.2", "Mori-Tanaka", materialBlock(0, "RIGID") + isotropicBlock(1, 10, 0.2)),
         sphere, {"Matrix:Compliance:Mori-Tanaka"}, ""},
        {"unsupported object", xmlDeck("0.7 0.3", "Voigt Reuss Mori-Tanaka IDD", kTwoPhases),
         "NumberOfObjects 1\n<Object1>\nType Box\n</Object1>\n",
         {"Matrix:Stiffness:Voigt", "Matrix:Compliance:Voigt", "Matrix:Stiffness:Reuss", "Matrix:Compliance:Reuss"},
         "Mori-Tanaka prediction is not available for this microstructure : Matrix must be isotropic | all fibers "
         "must at least be transveral isotropic | current available fiber types are Sphere, Ellipsoid, "
         "ShortCircularFiber \nIDD prediction is not available for this microstructure : Matrix must be isotropic "
         "| all fibers must at least be transveral isotropic | current available fiber types are Sphere, "
         "Ellipsoid, ShortCircularFiber \n"},
        // Mean-field forms need an isotropic matrix; the group means do not.
        {"transversely isotropic matrix",
         xmlDeck("0.8 0.2", "Voigt Reuss Mori-Tanaka IDD",
                 materialBlock(0, "LETI",
                               "<E1><value>20</value></E1><E2><value>5</value></E2><nu12><value>0.25</value></nu12>"
                               "<nu23><value>0.3</value></nu23><G12><value>3</value></G12>") +
                     isotropicBlock(1, 10, 0.2)),
         sphere,
         {"Matrix:Stiffness:Voigt", "Matrix:Compliance:Voigt", "Matrix:Stiffness:Reuss", "Matrix:Compliance:Reuss"},
         "Mori-Tanaka prediction is not available for this microstructure : Matrix must be isotropic | all fibers "
         "must at least be transveral isotropic | current available fiber types are Sphere, Ellipsoid, "
         "ShortCircularFiber \nIDD prediction is not available for this microstructure : Matrix must be isotropic "
         "| all fibers must at least be transveral isotropic | current available fiber types are Sphere, "
         "Ellipsoid, ShortCircularFiber \n"},
        {"zero diameter", xmlDeck("0.7 0.3", "Mori-Tanaka", kTwoPhases), tadFile({sphereObject(1, 1, 0.0)}), {},
         "Mori-Tanaka prediction is not available"},
        {"matrix colour without law", xmlDeck("0.7 0.3", "IDD", kTwoPhases, 5), sphere, {},
         "IDD prediction is not available"},
    };
    for (const Case& c : cases) {
        AnalyticRunInputs run(c.deck, c.tad);
        ::testing::internal::CaptureStderr();
        // Capturing starts after the inputs are built, so err holds only what writing the
        // estimates reports.
        const std::string text = run.file();
        const std::string err = ::testing::internal::GetCapturedStderr();
        const MatrixFile file = readMatrixFile(text);
        EXPECT_EQ(file.keys, c.keys) << c.name;
        EXPECT_EQ(file.lines, static_cast<int>(6 * c.keys.size())) << c.name;
        // Searching backwards from position 0 can match only at the start, so a non-empty
        // stderrText is a prefix and the cases may cut it short.
        if (c.stderrText.empty())
            EXPECT_EQ(err, "") << c.name;
        else
            EXPECT_EQ(err.rfind(c.stderrText, 0), 0u) << c.name << ": " << err;
        for (const auto& [key, m] : file.matrices)
            if (key == "Matrix:Compliance:Voigt" && c.keys.size() == 3) {
                // Only the rigid-phase case has three keys. Its mean stiffness is unbounded, so
                // the compliance is exactly zero and no stiffness block is expected.
                EXPECT_EQ(m, Matrix6::Zero()) << c.name;
            }
        // Computed stiffness blocks are the group or table means, never zero.
        if (c.keys.size() >= 2 && c.keys[0] == "Matrix:Stiffness:Voigt") {
            // For kTwoPhases at 0.7 and 0.3 the entry is 0.7 * 1.3462 + 0.3 * 11.1111 = 4.2756,
            // well clear of the bound.
            EXPECT_GT(file.matrices.at("Matrix:Stiffness:Voigt")(0, 0), 1.0) << c.name;
        }
    }
}

TEST(AnalyticEstimates, MeansOfTheMaterialTable)
{
    AnalyticRunInputs run(xmlDeck("0.7 0.3", "Voigt Reuss", kTwoPhases), tadFile({sphereObject(1, 1, 10.0)}));
    const Matrix6 c0 = isotropicStiffness(1.0, 0.3), c1 = isotropicStiffness(10.0, 0.2);
    // Voigt averages the stiffnesses and Reuss the compliances, both weighted with the deck's
    // fractions; the size and place of the sphere do not enter.
    const Matrix6 voigt = 0.7 * c0 + 0.3 * c1;
    const Matrix6 reuss = (0.7 * c0.inverse() + 0.3 * c1.inverse()).inverse();
    EXPECT_LT(maxDifference(voigtResult(*run.model).stiffness, voigt), 1e-13);
    EXPECT_LT(maxDifference(reussResult(*run.model).stiffness, reuss), 1e-13);
    const MatrixFile file = readMatrixFile(run.file());
    // The rounding of the printed digits grows with the entry, so the bound is scaled by the
    // largest one.
    EXPECT_LT(maxDifference(file.matrices.at("Matrix:Stiffness:Voigt"), voigt), 5e-6 * voigt.maxCoeff());
    EXPECT_LT(maxDifference(file.matrices.at("Matrix:Compliance:Reuss"), reuss.inverse()), 5e-6);

    // The group forms of the same microstructure: spheres take the deck's 0.3.
    EXPECT_LT(maxDifference(voigtEstimateOfGroups(*run.model), voigt), 1e-13);
    EXPECT_LT(maxDifference(reussEstimateOfGroups(*run.model), reuss), 1e-13);
}

TEST(AnalyticEstimates, ARigidLawWithoutVolumeLeavesTheGroupMeansAlone)
{
    // Transversely isotropic fibres make the group forms apply; a rigid law
    // of fraction 0 beside them adds nothing to either mean.
    const std::string fibres = materialBlock(1, "LETI",
                                             "<E1><value>20</value></E1><E2><value>5</value></E2><nu12><value>0.25"
                                             "</value></nu12><nu23><value>0.3</value></nu23><G12><value>3</value>"
                                             "</G12>");
    const std::string tad = tadFile({fibreObject(1, 1, 1.0, "1,0,0")});
    // The two runs share the object file and the first two laws; they differ in the rigid third
    // law and its fraction 0, so a difference in the means can come from nowhere else.
    AnalyticRunInputs without(xmlDeck("0.8 0.2", "Voigt Reuss", isotropicBlock(0, 1.0, 0.3) + fibres), tad);
    AnalyticRunInputs with(
        xmlDeck("0.8 0.2 0", "Voigt Reuss", isotropicBlock(0, 1.0, 0.3) + fibres + materialBlock(2, "RIGID")), tad);
    // If every law counted as isotropic, the means would come from the material table and the
    // group forms would go untested.
    ASSERT_FALSE(with.model->allIsotropic());
    const Matrix6 voigt = voigtResult(*without.model).stiffness;
    const Matrix6 reuss = reussResult(*without.model).stiffness;
    // A zero matrix stands for a mean that has no applicable form. This bound keeps two such
    // results from passing as equal below.
    ASSERT_GT(voigt(0, 0), 1.0);
    EXPECT_LT(maxDifference(voigtResult(*with.model).stiffness, voigt), 1e-13);
    EXPECT_LT(maxDifference(reussResult(*with.model).stiffness, reuss), 1e-13);
    const MatrixFile file = readMatrixFile(with.file());
    // A fraction of 0 times an infinite entry would be NaN, which must not reach the printed
    // block.
    EXPECT_TRUE(file.matrices.at("Matrix:Compliance:Voigt").allFinite());
}

TEST(AnalyticEstimates, ACompositeVoxelLawIsNotIsotropic)
{
    // A composite-voxel law in the table is asked like any other law: it is
    // transversely isotropic but not isotropic, so the table means give way
    // to the group forms, or to nothing when the objects have no group form.
    const std::string blocks =
        kTwoPhases + materialBlock(2, "MHE", "<mixingFormula><value>arithmeticMean</value></mixingFormula>");
    AnalyticRunInputs spheres(xmlDeck("0.7 0.3", "Voigt Reuss", blocks), tadFile({sphereObject(1, 1, 10.0)}));
    // Both answers matter: not isotropic rules out the table means, and transversely isotropic
    // keeps the group forms open. The comparisons below therefore test the group forms.
    EXPECT_FALSE(spheres.model->allIsotropic());
    EXPECT_TRUE(spheres.model->allTransverselyIsotropic());
    const Matrix6 c0 = isotropicStiffness(1.0, 0.3), c1 = isotropicStiffness(10.0, 0.2);
    // The third law has neither a fraction in the deck nor an object of its material, so the
    // expected means are those of the first two phases.
    EXPECT_LT(maxDifference(voigtResult(*spheres.model).stiffness, 0.7 * c0 + 0.3 * c1), 1e-13);
    EXPECT_LT(maxDifference(reussResult(*spheres.model).stiffness,
                            (0.7 * c0.inverse() + 0.3 * c1.inverse()).inverse()),
              1e-13);

    const std::string box = "<Object1>\nType Box\nMaterialID 1\nPosition 5,5,5\n</Object1>\n";
    AnalyticRunInputs boxes(xmlDeck("0.7 0.3", "Voigt Reuss", blocks), tadFile({box}));
    ASSERT_FALSE(boxes.objects->allTypesSupported);
    // With a Box among the objects the group forms are closed too. The comparison is exact because
    // zero here means no estimate, not a small computed value.
    EXPECT_EQ(voigtResult(*boxes.model).stiffness, Matrix6::Zero());
    EXPECT_EQ(reussResult(*boxes.model).stiffness, Matrix6::Zero());
}

TEST(AnalyticEstimates, WrittenRowsAreColumns)
{
    Matrix6 m;
    // Each entry names its own place, so row 2, column 3 holds 23.5 and a transposed block cannot
    // pass. Three digits at most survive the printing unchanged, which allows the exact comparison
    // at the end.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            m(r, c) = 10 * r + c + 0.5;
    std::ostringstream out;
    writeRows(out, "Matrix:Stiffness:Voigt", m);
    std::istringstream lines(out.str());
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, "Matrix:Stiffness:Voigt:1  0.5,10.5,20.5,30.5,40.5,50.5");
    // readMatrixFile puts each line back as a column, so the round trip has to return m itself and
    // not its transpose.
    EXPECT_EQ(readMatrixFile(out.str()).matrices.at("Matrix:Stiffness:Voigt"), m);
}

}  // namespace
}  // namespace tessaro::fft
