/*
 * Checks which image fields a solver run creates from its RunFieldSettings. One path asks for the
 * work fields of a method and reads back their names, order and concrete classes; the other
 * creates the fields of the basic scheme and looks at which slots hold the same object. In both, a
 * RunFields is built from settings, a grid and two quadrature rules, a create call follows, and
 * the fields are then fetched by name through slot().
 */
#include "tools/fftsolver/driver/RunFields.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace tessaro::fft {
namespace {

std::shared_ptr<const QuadratureRule> centre()
{
    return std::make_shared<QuadratureRule>();
}

// The names are joined in the order the list gives them, so a comparison with the result checks
// order as well as content. An empty list gives an empty string, which is what the rows without
// work fields expect.
std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

TEST(RunFieldsTest, WorkFieldsFollowMethodFormulationAndSchemeParameters)
{
    struct Case
    {
        const char* method;
        const char* formulation;
        bool allLinear;
        bool nr;
        bool defaultAlphaBeta;
        const char* names;
        // A reference, because type_info can't be copied; the objects typeid refers to live until
        // the program ends.
        const std::type_info& type;
    };
    // Outside the NeumannSeries row, e0 is expected when the laws are not all linear or
    // linearizeWithNR is set: LSQR has linear laws and still gets it. Non-default alpha and beta
    // add _polarization companions for Polarization and Eigenstrain, but not for Strain, as the
    // BiCGSTAB row shows.
    const Case cases[] = {
        {"NeumannSeries", "Strain", false, true, true, "", typeid(StrainImage)},
        {"cg", "Strain", true, false, true, "", typeid(StrainImage)},
        {"slowCG", "Strain", true, false, true, "Ad_k", typeid(StrainImage)},
        {"CG", "Polarization", true, false, true, "d_k g_k Ad_k", typeid(PolarizationImage)},
        {"CG", "Polarization", true, false, false,
         "d_k g_k Ad_k d_k_polarization g_k_polarization Ad_k_polarization", typeid(PolarizationImage)},
        {"BiCGSTAB", "Strain", true, false, false, "s_k r_k p_k Ap_k As_k r_0", typeid(StrainImage)},
        {"MINRES", "Eigenstrain", false, false, false,
         "s_k r_k p_k p_k_old s_k_old p_k_oldest s_k_oldest s_k_polarization r_k_polarization p_k_polarization "
         "p_k_old_polarization s_k_old_polarization p_k_oldest_polarization s_k_oldest_polarization e0 "
         "e0_polarization",
         typeid(EigenstrainImage)},
        {"LSQR", "DeformationGradient", true, true, true, "u_k v_k w_k Auv_k e0", typeid(DeformationGradientImage)},
        {"CG", "Stress", false, false, true, "d_k g_k Ad_k e0", typeid(StressImage)},
    };
    for (const Case& c : cases) {
        RunFieldSettings settings;
        settings.method = c.method;
        settings.formulation = c.formulation;
        settings.allLinear = c.allLinear;
        settings.linearizeWithNR = c.nr;
        settings.defaultAlphaBeta = c.defaultAlphaBeta;
        RunFields fields(settings, {2, 3, 4}, centre(), centre());
        fields.createWorkFields();
        EXPECT_EQ(joined(fields.workFieldNames()), c.names) << c.method << " " << c.formulation;
        for (const auto& name : fields.workFieldNames()) {
            const auto field = fields.slot(name);
            // A missing slot ends the test here, since the typeid below dereferences the pointer.
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(typeid(*field), c.type) << name;
            EXPECT_EQ(field->name(), name);
        }
    }
}

TEST(RunFieldsTest, LsqrCompanionsOfTheEigenstrainFormulationArePolarizationFields)
{
    RunFieldSettings settings;
    settings.method = "LSQR";
    settings.formulation = "Eigenstrain";
    settings.allLinear = false;
    settings.defaultAlphaBeta = false;
    RunFields fields(settings, {2, 2, 2}, centre(), centre());
    fields.createWorkFields();
    // Here u_k_polarization is a PolarizationImage, while the MINRES row above expects its
    // Eigenstrain companions to be EigenstrainImage. The e0 pair is EigenstrainImage in both.
    EXPECT_EQ(typeid(*fields.slot("u_k")), typeid(EigenstrainImage));
    EXPECT_EQ(typeid(*fields.slot("u_k_polarization")), typeid(PolarizationImage));
    EXPECT_EQ(typeid(*fields.slot("e0")), typeid(EigenstrainImage));
    EXPECT_EQ(typeid(*fields.slot("e0_polarization")), typeid(EigenstrainImage));
}

TEST(RunFieldsTest, IteratesShareTheMainFieldWhenTheSchemeAllows)
{
    struct Case
    {
        int steps;
        int cases;
        bool allLinearInGeometry;
        bool affin;
        bool nr;
        bool sharesOld;
        bool sharesCurrent;
    };
    const Case cases[] = {
        {1, 0, false, true, false, true, true},  // one static step, no load case
        {3, 0, true, false, false, true, true},  // linear laws, no affine extrapolation
        {3, 0, true, true, false, false, true},  // affine extrapolation needs the old iterate
        {1, 6, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        RunFieldSettings settings;
        settings.loadSteps = c.steps;
        settings.loadCasesWithThermal = c.cases;
        settings.allLinearInGeometry = c.allLinearInGeometry;
        settings.affinLinearExtrapolation = c.affin;
        settings.linearizeWithNR = c.nr;
        RunFields fields(settings, {4, 4, 4}, centre(), centre());
        EXPECT_EQ(fields.createBasicSchemeFields(), c.sharesOld);
        // Comparing the slots themselves tells sharing from equal content: one object under two
        // names means that writing one iterate changes the other.
        EXPECT_EQ(fields.slot("E_old") == fields.slot("deltaE"), c.sharesOld);
        EXPECT_EQ(fields.slot("E") == fields.slot("deltaE"), c.sharesCurrent);
        EXPECT_EQ(fields.slot("deltaEHat"), nullptr);
        // 6 components over 4 x 4 rows of 2 (4 / 2 + 1) doubles.
        EXPECT_EQ(fields.slot("deltaE")->size(), 4u * 4u * 6u * 6u);
    }
    RunFieldSettings twoParts;
    twoParts.formulation = "Polarization";
    twoParts.defaultAlphaBeta = false;
    // On the empty grid the row length would still be 2 (0 / 2 + 1) = 2 doubles, but with no rows
    // the size is 0.
    RunFields fields(twoParts, {0, 0, 0}, centre(), centre());
    fields.createBasicSchemeFields();
    ASSERT_NE(fields.slot("deltaEHat"), nullptr);
    EXPECT_EQ(fields.slot("EHat"), fields.slot("deltaEHat"));
    EXPECT_EQ(fields.slot("deltaE")->size(), 0u);
}

}  // namespace
}  // namespace tessaro::fft
