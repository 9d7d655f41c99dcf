/*
 * Runs the scheme checks of a material table and compares their fatal message, stdout and stderr
 * with the expected text, character for character. A Scheme holds the settings of a case, and
 * SchemeKeywords turns it into the key words a check reads. The function run builds the table from
 * XML blocks and a row of coloured voxels, calls the check and returns an Outcome. Some checks
 * also write to the key words, clearing the Voigt/Reuss request or switching the filter, so a case
 * gets its own SchemeKeywords and some tests read it again afterwards.
 */
#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

// The parameters are pasted in as XML, not escaped, so they must be complete elements. The number
// is what a voxel colour refers to, and the name is made from it: number 1 gives m1.
std::string block(int number, const std::string& type, const std::string& parameters = "")
{
    return "<Material><MaterNumber>" + std::to_string(number) + "</MaterNumber><MaterName>m" +
           std::to_string(number) + "</MaterName><Type>" + type + "</Type><MaterialParameters>" + parameters +
           "</MaterialParameters></Material>";
}

const std::string isotropic = "<E><value>1</value></E><nu><value>0.3</value></nu>";
// The elastic constants are those of the isotropic block, with a hardening modulus and a threshold
// added, so the cases using it differ from the plain LE cases by the damage law.
const std::string damage = "<E><value>1</value></E><nu><value>0.3</value></nu>"
                           "<DamageHardeningModulus><value>1</value></DamageHardeningModulus>"
                           "<DamageThreshold><value>0.1</value></DamageThreshold>";

// The blocks go inside an outer Material element, so one deck can hold several laws side by side.
XmlNode deckWith(const std::string& blocks)
{
    return XmlNode::parse("<kestrane><input><MaterialData><MaterParamFile>m.xml</MaterParamFile><Material>" +
                              blocks + "</Material></MaterialData></input></kestrane>",
                          "deck.xml");
}

// The settings the checks read.
struct Scheme
{
    // The case tables fill a Scheme by position, so the order of these fields matters: a new one
    // belongs at the end, or the existing rows change meaning. {"Strain", "Strain", false, 6,
    // "CG", true} sets newton last and leaves the operator, filter and bounds at their defaults.
    std::string formulation = "Strain";
    std::string load = "Strain";  // strain/stress load type
    bool effectiveMatrix = false;
    // Six stands for all load cases; another number becomes a list of that many.
    int loadCases = 6;
    std::string method = "NeumannSeries";
    bool newton = false;
    GreenOperatorType green = GreenOperatorType::Basic;
    FilterType filter = FilterType::Periodize;
    bool voigtReuss = false;
};

// Sets the inherited key word members directly, so no solver input has to be parsed to reach a
// setting. The checks take the object by non-const reference and may change it.
class SchemeKeywords : public testing::FormulationKeywords
{
public:
    explicit SchemeKeywords(const Scheme& s)
        : FormulationKeywords(s.formulation)
    {
        m_typeOfMacroscopicLoadStrainStress.value = s.load;
        m_writeEffectiveMatrix.value = s.effectiveMatrix;
        // Six sets the flag and leaves the list empty. Three clears the flag and makes a list of
        // three entries "x"; their number is what the case sets, not their text.
        m_computeAllLoadCases.value = s.loadCases == 6;
        m_computeLoadCaseList.words.assign(static_cast<std::size_t>(s.loadCases == 6 ? 0 : s.loadCases), "x");
        m_iterativeMethod.value = s.method;
        m_linearizeWithNR.value = s.newton;
        // The key words hold the enum settings as integers, hence the casts here and for the
        // filter.
        m_greenOperator.value = static_cast<int>(s.green);
        m_filter.value = static_cast<int>(s.filter);
        m_voigtReussBounds.value = s.voigtReuss;
    }
};

// What one check did. Both streams are filled even when the check refuses, so a test can see what
// was printed before the stop.
struct Outcome
{
    std::string refusal;  // the fatal message, "" when the check returns
    std::string out;
    std::string err;
};

// The laws of the blocks on a row of voxels with the given colours.
template <class Check>
Outcome run(const std::string& blocks, const std::vector<int>& colours, Check&& check)
{
    // One voxel per colour along x, so {0, 5} is a row of two voxels, the second with a colour
    // that none of the blocks in that case defines.
    auto g = testing::makeGeometry(colours.size(), 1, 1, colours);
    const KeyWordsTessaro deckKeywords;
    ::testing::internal::CaptureStderr();
    // Anything the constructor prints to stderr is caught and dropped, so err holds the output of
    // the check alone. This capture has to end before the next begins, as GoogleTest allows one
    // capture per stream at a time.
    const MaterialElasticVector table("deck.xml", deckWith(blocks), g.get(), nullptr, deckKeywords, nullptr, nullptr,
                                      "");
    ::testing::internal::GetCapturedStderr();
    Outcome o;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // A refusal comes back as text instead of leaving this function, so both captures below are
    // ended on either path and the next case can start its own.
    o.refusal = testing::stopMessage([&] { check(table, *g); });
    o.err = ::testing::internal::GetCapturedStderr();
    o.out = ::testing::internal::GetCapturedStdout();
    return o;
}

// Expected on stdout for a soft or rigid phase beside an elastic one under the Basic operator with
// filter None or NonConsistent. The same soft phase on the staggered grid stays silent.
const std::string infinite =
    "\nInfinite contrast of materials. Using variational scheme in case of convergence problems.\n\n";
const std::string softAndRigid = block(0, "SOFT") + block(1, "RIGID");

// Several rows break two rules at once to pin the order. The undefined colour comes with CG on the
// polarization scheme, which is refused elsewhere, and the colour message wins. The rigid phase in
// the strain formulation prints the contrast notice and is then refused as incompressible, so the
// notice must come first.
TEST(SchemeChecksTest, TheSolutionSchemeCheckRefusesWarnsAndInformsInItsOrder)
{
    const std::string le = block(0, "LE", isotropic);
    // Rows may stop early: a missing out or err is empty, which demands silence on that stream. An
    // empty refusal means the check has to return.
    const struct
    {
        const char* what;
        Scheme scheme;
        std::string blocks;
        // One voxel for each entry, matched to the MaterNumber of a block. A phase has to appear
        // here to be present in the geometry, so the two-phase rows use {0, 1}.
        std::vector<int> colours;
        std::string refusal;
        std::string out = "";
        std::string err = "";
    } cases[] = {
        {"effective matrix of three deformation-gradient cases",
         {"DeformationGradient", "Strain", true, 3},
         le,
         {0},
         "\nIt is not possible to calculate the effective Matrix (or parts of it) for prescribed polarization, "
         "eigenstrain or deformationGradient \nif not all six mechanical loadcases are computed.\n"},
        {"all six deformation-gradient cases", {"DeformationGradient", "Strain", true, 6}, le, {0}, ""},
        {"mixed load in the strain formulation",
         {"Strain", "Mixed", true, 3},
         le,
         {0},
         "\nIt is not possible to calculate the effective Matrix (or parts of it) for prescribed stress/strain if "
         "the primary unknown is strain/stress \nunless all six mechanical loadcases are computed.\n"},
        {"strain load in the strain formulation", {"Strain", "Strain", true, 3}, le, {0}, ""},
        {"a colour without a law comes before the formulation tests",
         {"Polarization", "Strain", false, 6, "CG"},
         le,
         {0, 5},
         "\nNot for all colors are the material parameters defined!"},
        {"damage in the deformation-gradient formulation",
         {"DeformationGradient"},
         block(0, "LED", damage),
         {0},
         "\nNot all materials can be used in the regime of large deformations!"},
        {"a heat conductor in the strain formulation",
         {"Strain"},
         block(0, "LHTI", "<kappa1>1</kappa1><kappa2>2</kappa2>"),
         {0},
         "\nNot all materials can be used in the regime of small deformations!"},
        {"CG for the polarization scheme",
         {"Polarization", "Strain", false, 6, "CG"},
         le,
         {0},
         "\nFor the polarization scheme only the Neumann Series does make sense.\n"},
        {"slowCG in the stress formulation",
         {"Stress", "Stress", false, 6, "slowCG"},
         le,
         {0},
         "\nThe Nesterov method (slowCG) can only be used for the strain or deformation gradient formulation.\n"},
        {"slowCG in the deformation-gradient formulation", {"DeformationGradient", "Strain", false, 6, "slowCG", true},
         le, {0}, ""},
        {"soft and rigid together",
         {"Stress", "Stress"},
         softAndRigid,
         {0, 1},
         "\nIt is not possible to solve a problem with both soft (E=0) and rigid (E=infinity) materials, when "
         "applying macroscopic strain, stress, or deformationGradient.\n"},
        {"a rigid phase in the strain formulation (it is incompressible too)",
         {"Strain", "Strain", false, 6, "NeumannSeries", false, GreenOperatorType::Basic, FilterType::None},
         le + block(1, "RIGID"),
         {0, 1},
         "\nIncompressible material (nu = 0.5) used.\nThis is not possible for the strain or deformationGradient "
         "formulation, because the stiffness Matrix C is not defined for incompressible materials.\n",
         infinite},
        {"a soft phase in the stress formulation",
         {"Stress", "Stress", false, 6, "NeumannSeries", false, GreenOperatorType::Basic, FilterType::NonConsistent},
         le + block(1, "SOFT"),
         {0, 1},
         "\nSoft material (E=0) used.\nThis is not possible for the stress formulation, because the compliance "
         "matrix is not defined for soft materials.\n",
         infinite},
        {"a soft phase in the strain formulation",
         {"Strain", "Strain", false, 6, "NeumannSeries", false, GreenOperatorType::Basic, FilterType::None},
         le + block(1, "SOFT"),
         {0, 1},
         "",
         infinite},
        {"no information with another discretisation",
         {"Strain", "Strain", false, 6, "NeumannSeries", false, GreenOperatorType::StaggeredGrid, FilterType::None},
         le + block(1, "SOFT"),
         {0, 1},
         ""},
        {"a non-affine law under CG",
         {"Strain", "Strain", false, 6, "CG"},
         block(0, "LED", damage),
         {0},
         "",
         "",
         "\nFor a non-affin-linear problem, the convergence of the CG or BiCGSTAB iteration is not clear\n"
         "Use the Neummann Series iteration or the NR-linearization\n"},
        {"a non-affine law under CG with Newton", {"Strain", "Strain", false, 6, "CG", true}, block(0, "LED", damage),
         {0}, ""},
        {"a non-affine law with the Neumann series", {"Strain"}, block(0, "LED", damage), {0}, ""},
    };
    for (const auto& c : cases) {
        // Made anew for each row, because the check may change the key words and a later row must
        // not inherit that.
        SchemeKeywords keywords(c.scheme);
        const Outcome o = run(c.blocks, c.colours,
                              [&](const MaterialVector& t, const Geometry& g) { t.checkSolutionScheme(keywords, g); });
        EXPECT_EQ(o.refusal, c.refusal) << c.what;
        EXPECT_EQ(o.out, c.out) << c.what;
        EXPECT_EQ(o.err, c.err) << c.what;
    }
}

// The method check alone: refusals of the method against the formulation,
// the warning about a Krylov method on a law that is not affine linear, and
// none of the table's other checks (an effective matrix of three cases of
// the deformation gradient passes here).
TEST(SchemeChecksTest, TheIterativeMethodCheck)
{
    const std::string le = block(0, "LE", isotropic), led = block(0, "LED", damage);
    const std::string polarization = "\nFor the polarization scheme only the Neumann Series does make sense.\n";
    const std::string nesterov =
        "\nThe Nesterov method (slowCG) can only be used for the strain or deformation gradient formulation.\n";
    const std::string warning =
        "\nFor a non-affin-linear problem, the convergence of the CG or BiCGSTAB iteration is not clear\n"
        "Use the Neummann Series iteration or the NR-linearization\n";
    // A row can expect a warning and a refusal together. Eigenstrain with CG on the damage law
    // does, which shows that the warning is printed before the method is refused. With LE the same
    // kind of refusal comes without a warning.
    const struct
    {
        Scheme scheme;
        std::string blocks, refusal, err;
    } cases[] = {
        {{"Polarization", "Strain", false, 6, "CG"}, le, polarization, ""},
        {{"Eigenstrain", "Strain", false, 6, "BiCGSTAB"}, le, polarization, ""},
        {{"Polarization", "Strain", false, 6, "slowCG"}, le, polarization, ""},
        {{"Polarization"}, le, "", ""},
        {{"Stress", "Stress", false, 6, "slowCG"}, le, nesterov, ""},
        {{"Strain", "Strain", false, 6, "slowCG"}, le, "", ""},
        // The linear law is not affine in the deformation gradient.
        {{"DeformationGradient", "Strain", true, 3, "slowCG"}, le, "", warning},
        {{"Strain", "Strain", false, 6, "BiCGSTAB"}, led, "", warning},
        {{"Strain", "Strain", false, 6, "BiCGSTAB", true}, led, "", ""},
        {{"Eigenstrain", "Strain", false, 6, "CG"}, led, polarization, warning},
    };
    for (const auto& c : cases) {
        SchemeKeywords keywords(c.scheme);
        // A single voxel of colour 0 is enough, since each row has one law.
        const Outcome o = run(c.blocks, {0},
                              [&](const MaterialVector& t, const Geometry& g) { t.checkIterativeMethod(keywords, g); });
        const std::string what = c.scheme.formulation + " " + c.scheme.method;
        EXPECT_EQ(o.refusal, c.refusal) << what;
        EXPECT_EQ(o.err, c.err) << what;
        // The method check has nothing to say on stdout, unlike the full scheme check with its
        // contrast notice.
        EXPECT_EQ(o.out, "") << what;
    }
}

TEST(SchemeChecksTest, VoigtReussOutputIsClearedForANonlinearLaw)
{
    Scheme s;
    s.voigtReuss = true;
    SchemeKeywords nonlinear(s);
    // The damage law does not stop the run: the check reports on stderr, returns, and turns the
    // request off in the key words it was given.
    const Outcome o = run(block(0, "LED", damage), {0},
                          [&](const MaterialVector& t, const Geometry& g) { t.checkSolutionScheme(nonlinear, g); });
    EXPECT_EQ(o.refusal, "");
    EXPECT_EQ(o.err, "\nVoigt/Reuss bounds can only be calculated for linear elastic materials.\n\n");
    EXPECT_FALSE(nonlinear.getVoigtReussBounds());

    // Built again from the same settings, because the request in the first object has been
    // cleared. The Scheme itself is only read, so voigtReuss is still true here.
    SchemeKeywords linear(s);
    const Outcome kept = run(block(0, "LE", isotropic), {0},
                             [&](const MaterialVector& t, const Geometry& g) { t.checkSolutionScheme(linear, g); });
    EXPECT_EQ(kept.err, "");
    EXPECT_TRUE(linear.getVoigtReussBounds());
}

TEST(SchemeChecksTest, TheStressSchemeCheckSwitchesToThePeriodizedFilter)
{
    // Each row gives the filter before and after the check. Only the rigid phase with the
    // NonConsistent filter ends with another one; a refusal leaves the setting as it was, and a
    // filter that is Periodize already brings no notice.
    const struct
    {
        const char* what;
        std::string blocks;
        std::vector<int> colours;
        FilterType filter;
        std::string refusal;
        std::string out;
        FilterType after;
    } cases[] = {
        {"undefined colour", block(0, "RIGID"), {0, 3}, FilterType::None,
         "\nNot for all colors are the material parameters defined!", "", FilterType::None},
        {"soft phase", block(0, "SOFT"), {0}, FilterType::None,
         "\nSoft material (E=0) used.\nThis is not possible for the stress formulation, because the flexibility "
         "matrix is not defined for soft materials.\n",
         "", FilterType::None},
        {"rigid phase, no filter", block(0, "RIGID"), {0}, FilterType::NonConsistent, "",
         "\nInfinite contrast of materials too high for basic scheme. Using variational scheme.\n\n",
         FilterType::Periodize},
        {"rigid phase, periodized already", block(0, "RIGID"), {0}, FilterType::Periodize, "", "",
         FilterType::Periodize},
        {"no rigid phase", block(0, "LE", isotropic), {0}, FilterType::None, "", "", FilterType::None},
    };
    for (const auto& c : cases) {
        // The formulation stays at its default, "Strain", so the rows differ by their phases,
        // colours and filter alone.
        Scheme s;
        s.filter = c.filter;
        SchemeKeywords keywords(s);
        const Outcome o = run(c.blocks, c.colours,
                              [&](const MaterialVector& t, const Geometry& g) { t.checkStressScheme(keywords, g); });
        EXPECT_EQ(o.refusal, c.refusal) << c.what;
        EXPECT_EQ(o.out, c.out) << c.what;
        EXPECT_EQ(keywords.getFilter(), c.after) << c.what;
    }
}

TEST(SchemeChecksTest, AnalyticBoundsNeedLinearTransverselyIsotropicPhases)
{
    const std::string refusal =
        "All materials need to be linear and transversal isotropic to calculate analytically the Voigt/Reuss bounds...";
    // Three different Young's moduli leave no axis of symmetry, so the law is linear but not
    // transversely isotropic. It fails the second condition, as the damage law fails the first.
    const std::string orthotropic = "<E1>1</E1><E2>2</E2><E3>3</E3><nu12>0.1</nu12><nu13>0.2</nu13><nu23>0.3</nu23>"
                                    "<G12>1</G12><G13>1</G13><G23>1</G23>";
    const struct
    {
        const char* what;
        std::string blocks;
        bool requested;
        // One share per block, in block order. A phase with share 0 does not count: {1.0, 0.0}
        // lets the damage law pass, while {0.5, 0.5} refuses it.
        std::vector<double> fractions;
        std::string refusal;
    } cases[] = {
        {"isotropic phases", block(0, "LE", isotropic) + block(1, "SOFT"), true, {0.5, 0.5}, ""},
        {"a damage phase", block(0, "LE", isotropic) + block(1, "LED", damage), true, {0.5, 0.5}, refusal},
        {"a damage phase without a share", block(0, "LE", isotropic) + block(1, "LED", damage), true, {1.0, 0.0}, ""},
        {"an orthotropic phase", block(0, "LEORTH", orthotropic), true, {1.0}, refusal},
        {"bounds not asked for", block(0, "LEORTH", orthotropic), false, {1.0}, ""},
    };
    for (const auto& c : cases) {
        // This check takes the request and the shares but no geometry. The fixed colours {0, 1}
        // therefore do no harm in rows with one block, where colour 1 has no law.
        const Outcome o = run(c.blocks, {0, 1}, [&](const MaterialVector& t, const Geometry&) {
            t.checkAnalyticBounds(c.requested, c.fractions);
        });
        EXPECT_EQ(o.refusal, c.refusal) << c.what;
    }
}

}  // namespace
}  // namespace tessaro::fft
