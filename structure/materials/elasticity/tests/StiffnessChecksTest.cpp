#include "structure/materials/elasticity/StiffnessChecks.h"

#include "core/TSUtilityLib/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace tessaro {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double tolerance = 1e-6;  // the log prints six decimals

// Collects the debug text the checks log.
class StiffnessChecksTest : public ::testing::Test {
protected:
    struct Recorder : ILogCall {
        std::string text;
        void call(const char* t) override { text += t; }
    };

    void SetUp() override
    {
        m_id = addLogCallback(&m_recorder);
        setLogCallbacksEnabled(true);
        setNoDebugPrefix(true);
    }
    void TearDown() override
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(false);
        setNoDebugPrefix(false);
    }

    const std::string& logged() const { return m_recorder.text; }
    void clearLog() { m_recorder.text.clear(); }

    // The eigenvalues of the "eigenvalue N = V." lines, which must be
    // numbered 1, 2, ... in order.
    std::vector<double> loggedEigenvalues() const
    {
        std::vector<double> values;
        std::size_t pos = 0;
        const std::string head = "   - stiffness tensor eigenvalue ";
        while ((pos = m_recorder.text.find(head, pos)) != std::string::npos) {
            int number = 0;
            double value = 0.0;
            EXPECT_EQ(std::sscanf(m_recorder.text.c_str() + pos + head.size(), "%d = %lf.\n", &number, &value), 2);
            EXPECT_EQ(number, int(values.size()) + 1);
            values.push_back(value);
            pos += head.size();
        }
        return values;
    }

    void expectEigenvalues(std::vector<double> expected, const char* what) const
    {
        std::sort(expected.begin(), expected.end());
        const std::vector<double> values = loggedEigenvalues();
        ASSERT_EQ(values.size(), expected.size()) << what << "\n" << logged();
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], expected[i], tolerance * std::max(1.0, std::abs(expected[i]))) << what << " #" << i;
    }

private:
    Recorder m_recorder;
    int m_id = 0;
};

// Eigenvalues of the symmetric 2x2 matrix [[a, b], [b, d]].
std::vector<double> eigenvalues2(double a, double b, double d)
{
    const double mean = 0.5 * (a + d);
    const double radius = std::sqrt(0.25 * (a - d) * (a - d) + b * b);
    return {mean - radius, mean + radius};
}

TEST_F(StiffnessChecksTest, LogsEigenvaluesInFixedFormat)
{
    // Isotropic E = 1, nu = 0.25, G = E / (2 (1 + nu)) = 0.4: the Voigt
    // stiffness has 3K = E / (1 - 2 nu) = 2 once, 2G twice and G three times.
    EXPECT_TRUE(checkOrthotropicEigenvalues({1, 1, 1, 0.25, 0.25, 0.25, 0.4, 0.4, 0.4}));
    EXPECT_EQ(logged(),
              "   - stiffness tensor eigenvalue 1 = 0.400000.\n"
              "   - stiffness tensor eigenvalue 2 = 0.400000.\n"
              "   - stiffness tensor eigenvalue 3 = 0.400000.\n"
              "   - stiffness tensor eigenvalue 4 = 0.800000.\n"
              "   - stiffness tensor eigenvalue 5 = 0.800000.\n"
              "   - stiffness tensor eigenvalue 6 = 2.000000.\n");
}

TEST_F(StiffnessChecksTest, OrthotropicConstantsGiveKnownEigenvalues)
{
    // Where only nu12 couples, the normal block of the compliance is
    // [[1/E1, -nu12/E1], [-nu12/E1, 1/E2]] plus 1/E3; the stiffness
    // eigenvalues are the reciprocals of the compliance eigenvalues.
    auto coupled12 = [](double e1, double e2, double nu12) {
        std::vector<double> expected{1.0, 1.0, 1.0, 1.0};  // E3 and the shear moduli
        for (double s : eigenvalues2(1.0 / e1, -nu12 / e1, 1.0 / e2))
            expected.push_back(1.0 / s);
        return expected;
    };
    const double e = 210.0, nu = 0.3, g = e / (2.0 * (1.0 + nu));
    struct Case {
        const char* what;
        std::vector<double> constants;  // E1 E2 E3 nu12 nu13 nu23 G12 G13 G23
        bool valid;
        std::vector<double> eigenvalues;
    };
    const Case cases[] = {
        {"unit moduli, no coupling", {1, 1, 1, 0, 0, 0, 1, 1, 1}, true, {1, 1, 1, 1, 1, 1}},
        {"steel-like isotropic", {e, e, e, nu, nu, nu, g, g, g}, true,
         {g, g, g, 2 * g, 2 * g, e / (1 - 2 * nu)}},
        // 1.9 I - 0.9 J has the compliance eigenvalue -0.8 on (1, 1, 1).
        {"nu = 0.9 everywhere", {1, 1, 1, 0.9, 0.9, 0.9, 1, 1, 1}, false,
         {1, 1, 1, 1 / 1.9, 1 / 1.9, -1 / 0.8}},
        // |nu12| must stay below sqrt(E1 / E2) = 0.5.
        {"nu12 inside the bound", {1, 4, 1, 0.4, 0, 0, 1, 1, 1}, true, coupled12(1, 4, 0.4)},
        {"nu12 beyond the bound", {1, 4, 1, 0.8, 0, 0, 1, 1, 1}, false, coupled12(1, 4, 0.8)},
        {"negative shear modulus", {1, 1, 1, 0, 0, 0, 1, -2, 1}, false, {1, 1, 1, 1, 1, -2}},
    };
    for (const Case& c : cases) {
        clearLog();
        EXPECT_EQ(checkOrthotropicEigenvalues(c.constants), c.valid) << c.what;
        expectEigenvalues(c.eigenvalues, c.what);
    }

    // A positive definite set worked by hand: the leading minors of the
    // normal compliance block [[0.1, -0.03, -0.02], [-0.03, 0.2, -0.05],
    // [-0.02, -0.05, 0.5]] are 0.1, 0.0191 and 0.00916.
    clearLog();
    EXPECT_TRUE(checkOrthotropicEigenvalues({10, 5, 2, 0.3, 0.2, 0.25, 3, 2, 1}));
    const std::vector<double> values = loggedEigenvalues();
    ASSERT_EQ(values.size(), 6u);
    EXPECT_GT(values.front(), 0.0);
}

TEST_F(StiffnessChecksTest, ZeroModulusDropsDirectionUnlessCoupled)
{
    struct Case {
        const char* what;
        std::vector<double> constants;
        bool valid;
        std::vector<double> eigenvalues;  // empty: none logged
    };
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, true, {0, 0, 0, 0, 0, 0}},
        {"E3 zero, uncoupled", {1, 1, 0, 0, 0, 0, 1, 1, 1}, true, {0, 1, 1, 1, 1, 1}},
        {"G23 zero", {1, 1, 1, 0, 0, 0, 1, 1, 0}, true, {0, 1, 1, 1, 1, 1}},
        // S21 = -nu12/E1 stays finite; the limit E2 -> 0 drops direction 2.
        {"E2 zero, coupled only through E1", {1, 0, 1, 0.3, 0, 0, 1, 1, 1}, true, {0, 1, 1, 1, 1, 1}},
        // nu12/E1 with E1 -> 0 makes the compliance indefinite.
        {"E1 zero, coupled by nu12", {0, 1, 1, 0.3, 0, 0, 1, 1, 1}, false, {}},
        {"E2 zero, coupled by nu23", {1, 0, 1, 0, 0, 0.3, 1, 1, 1}, false, {}},
        // nu = 0.5 is incompressible: the compliance is singular.
        {"incompressible", {1, 1, 1, 0.5, 0.5, 0.5, 1.0 / 3, 1.0 / 3, 1.0 / 3}, false, {}},
        {"not a number", {1, 1, 1, 0, 0, 0, 1, 1, nan}, false, {}},
        {"infinite modulus", {1, 1, 1, 0, 0, 0, 1, 1, HUGE_VAL}, false, {}},
        {"too few constants", {1, 1, 1, 0, 0, 0, 1, 1}, false, {}},
    };
    for (const Case& c : cases) {
        clearLog();
        EXPECT_EQ(checkOrthotropicEigenvalues(c.constants), c.valid) << c.what;
        expectEigenvalues(c.eigenvalues, c.what);
    }
}

std::vector<double> identityUpperTriangle()
{
    std::vector<double> values(21, 0.0);
    for (std::size_t diagonal : {0u, 6u, 11u, 15u, 18u, 20u})
        values[diagonal] = 1.0;
    return values;
}

TEST_F(StiffnessChecksTest, AnisotropicTensorGivesKnownEigenvalues)
{
    // Isotropic with lambda = mu = 1: C11 = 3, C12 = 1, C44 = 1, eigenvalues
    // 3 lambda + 2 mu = 5, 2 mu twice and mu three times.
    std::vector<double> isotropic = identityUpperTriangle();
    isotropic[0] = isotropic[6] = isotropic[11] = 3.0;
    isotropic[1] = isotropic[2] = isotropic[7] = 1.0;

    std::vector<double> negativeC11 = identityUpperTriangle();
    negativeC11[0] = -1.0;
    // All entries non-negative, yet [[1, 2], [2, 1]] has the eigenvalue -1.
    std::vector<double> coupled16 = identityUpperTriangle();
    coupled16[5] = 2.0;
    std::vector<double> weakly16 = identityUpperTriangle();
    weakly16[5] = 0.5;
    // Only the first 21 values count.
    std::vector<double> longer = identityUpperTriangle();
    longer.resize(36, -100.0);

    struct Case {
        const char* what;
        std::vector<double> values;
        bool valid;
        std::vector<double> eigenvalues;
    };
    const Case cases[] = {
        {"identity", identityUpperTriangle(), true, {1, 1, 1, 1, 1, 1}},
        {"isotropic", isotropic, true, {1, 1, 1, 2, 2, 5}},
        {"negative C11", negativeC11, false, {-1, 1, 1, 1, 1, 1}},
        {"strong C16", coupled16, false, {-1, 1, 1, 1, 1, 3}},
        {"weak C16", weakly16, true, {0.5, 1, 1, 1, 1, 1.5}},
        {"36 values", longer, true, {1, 1, 1, 1, 1, 1}},
        {"20 values", std::vector<double>(20, 1.0), false, {}},
    };
    for (const Case& c : cases) {
        clearLog();
        EXPECT_EQ(checkStiffnessEigenvalues(c.values), c.valid) << c.what;
        expectEigenvalues(c.eigenvalues, c.what);
    }

    std::vector<double> withNan = identityUpperTriangle();
    withNan[3] = nan;
    EXPECT_FALSE(checkStiffnessEigenvalues(withNan));
}

TEST_F(StiffnessChecksTest, AnisotropicTensorMirrorsUpperTriangle)
{
    std::vector<double> values;
    for (int i = 1; i <= 21; ++i)
        values.push_back(i);
    checkStiffnessEigenvalues(values);
    const std::string matrix = logged().substr(0, logged().find("   -"));
    EXPECT_EQ(matrix,
              "1.000000, 2.000000, 3.000000, 4.000000, 5.000000, 6.000000, \n"
              "2.000000, 7.000000, 8.000000, 9.000000, 10.000000, 11.000000, \n"
              "3.000000, 8.000000, 12.000000, 13.000000, 14.000000, 15.000000, \n"
              "4.000000, 9.000000, 13.000000, 16.000000, 17.000000, 18.000000, \n"
              "5.000000, 10.000000, 14.000000, 17.000000, 19.000000, 20.000000, \n"
              "6.000000, 11.000000, 15.000000, 18.000000, 20.000000, 21.000000, \n");
    EXPECT_EQ(loggedEigenvalues().size(), 6u);
}

}  // namespace
}  // namespace tessaro
