#include "tools/fftsolver/fields/EffectiveMatrix.h"
#include "tools/fftsolver/input/FatalInputError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tessaro::fft {
namespace {

constexpr const char* kSingular = "Effective matrix can not be computed: the load-case matrix is singular.";

std::string failureOf(const Voigt6x6& m, unsigned mask)
{
    try {
        invertLoadCaseMatrix(m, mask);
    } catch (const FatalInputError& e) {
        return e.what();
    }
    return "(no error)";
}

// A symmetric positive definite matrix with couplings between all cases.
Voigt6x6 coupled()
{
    Voigt6x6 m;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            m(r, c) = r == c ? 4.0 + r : 1.0 / (1.0 + r + c);
    return m;
}

// The inverse covers the present cases only: the rows and columns of the
// absent ones may hold anything (zeros or NaN of cases that never ran) and
// stay zero; the present block is the block's own inverse.
TEST(LoadCaseInversion, InvertsThePresentBlockOnly)
{
    const Voigt6x6 full = coupled();
    const Voigt6x6 inverse = invertLoadCaseMatrix(full, 0x3F);
    EXPECT_LT((inverse * full - Voigt6x6::Identity()).cwiseAbs().maxCoeff(), 1e-14);

    // Cases XX (0) and XZ (4): the 2 x 2 inverse in closed form.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double absent : {0.0, nan}) {
        SCOPED_TRACE(absent);
        Voigt6x6 m = Voigt6x6::Constant(absent);
        m(0, 0) = 2.0;
        m(0, 4) = 0.5;
        m(4, 0) = 0.25;
        m(4, 4) = 3.0;
        const Voigt6x6 out = invertLoadCaseMatrix(m, 0b010001);
        ASSERT_TRUE(out.allFinite()) << out;
        const double det = 2.0 * 3.0 - 0.5 * 0.25;
        EXPECT_DOUBLE_EQ(out(0, 0), 3.0 / det);
        EXPECT_DOUBLE_EQ(out(0, 4), -0.5 / det);
        EXPECT_DOUBLE_EQ(out(4, 0), -0.25 / det);
        EXPECT_DOUBLE_EQ(out(4, 4), 2.0 / det);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                if (!((r == 0 || r == 4) && (c == 0 || c == 4))) {
                    EXPECT_EQ(out(r, c), 0.0) << r << " " << c;
                }
            }
    }
    EXPECT_EQ(invertLoadCaseMatrix(Voigt6x6::Constant(nan), 0), Voigt6x6::Zero());
}

TEST(LoadCaseInversion, SingularOrNonFiniteBlockEndsTheRun)
{
    Voigt6x6 equalColumns = coupled();
    equalColumns.col(2) = equalColumns.col(1);
    Voigt6x6 nanInside = coupled();
    nanInside(3, 3) = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* what;
        Voigt6x6 m;
        unsigned mask;
    } cases[] = {
        {"two equal load-case columns", equalColumns, 0b000110},
        {"a zero increment's zero block", Voigt6x6::Zero(), 0x3F},
        {"a NaN inside the block", nanInside, 0b001000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.m, c.mask), kSingular) << c.what;
    // The same equal columns outside the present cases do not matter.
    EXPECT_EQ(failureOf(equalColumns, 0b111001), "(no error)");
}

}  // namespace
}  // namespace tessaro::fft
