/*
 * Solves small elasticity problems with different discretisations, filters and transform roads,
 * and compares the resulting stiffness with exact values, with bounds or between schemes. A test
 * turns keyword text into settings, colours a grid by phase, adds the laws before finish(), builds
 * fields with their plans and solves by conjugate gradients or the fixed point. In the stiffness
 * tests applyMaterialLaw then turns the solved strain into stress in the same field, whose mean
 * over the voxels is related to the applied strain of 0.01. The run counters, the progress sink
 * and the road of the nodal operator are process-wide, so tests reset them around their solves.
 */
#include "tools/fftsolver/fields/NodalGreenOperator.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/schemes/LoadCaseCG.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

// GoogleTest builds a new fixture for each test, so out and err start empty there. Within one test
// they accumulate: text that one scheme writes to err also fails the checks of the schemes after
// it in the loop.
class DiscretisationTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the thread count is in place before any
    // field here creates its plans.
    static void SetUpTestSuite()
    {
        // A failed assertion returns from this function at once, so the thread count is set only
        // after a successful initialisation.
        ASSERT_TRUE(initFftThreads());
        setFftThreadCount(3);
    }
    void SetUp() override
    {
        // The sink is a static setting, not part of a field. The empty function swallows progress
        // text, and TearDown takes it back so that it does not reach into other suites.
        ElasticityLaplaceStokesBrinkmanImage::setProgressSink([](const std::string&) {});
        // env stores plain pointers to members of the fixture. They stay valid because the solves
        // run inside the test body, while the fixture is alive.
        env.watch = &watch;
        env.stopFile = "stop";
        env.out = &out;
        env.err = &err;
    }
    void TearDown() override { ElasticityLaplaceStokesBrinkmanImage::setProgressSink(nullptr); }

    // Builds a strain field that uses one rule object as both primary and secondary quadrature,
    // with its transform plans already created. The caller owns the field. Schemes whose two point
    // counts differ cannot use this helper and build their fields themselves.
    std::unique_ptr<ElasticityHyperelasticityImage> fieldOf(const SchemeGrid& grid,
                                                            const std::shared_ptr<QuadratureRule>& rule)
    {
        auto f = std::make_unique<StrainImage>(grid.nx, grid.ny, grid.nz, rule, rule, "E");
        f->createPlans("Estimate");
        return f;
    }

    // Declared before env, which points at them.
    StopWatch watch;
    std::ostringstream out, err;
    StopEnvironment env;
};

// In a laminate every compatible discretisation holds the exact solution
// (strain constant in each layer), so each kind gives the exact column of
// load case xx (C11 2.401372, C12 0.814751) and of the shear across the
// layers (C55 = 1/<1/mu>); the eight-point element kind as well.
TEST_F(DiscretisationTest, EveryKindSolvesTheLaminateExactly)
{
    // Exact values for equal shares of the two phases. C11 of the layers is 0.7/(1.3*0.4) =
    // 1.346154 and 10*0.8/(1.2*0.6) = 11.111111, with the harmonic mean 2.401372. C12 is that mean
    // times the average of 0.3/0.7 and 0.2/0.8, 2.401372 * 0.339286 = 0.814751. The shear value is
    // 2/(2.6 + 0.24) = 0.704225, from 1/mu = 2(1 + nu)/E of each phase.
    const double c11 = 2.4013722126929675, c12 = 0.8147512864493998, c66 = 0.7042253521126761;
    struct Kind {
        const char* word;
        std::uint64_t rulePoints;  // per direction
    };
    // Q1FE is the one kind here with two points per direction, hence eight per voxel; the others
    // take a single point.
    const Kind kinds[] = {{"ForwardDifference", 1}, {"CentralDifference", 1}, {"BackwardDifference", 1},
                          {"StaggeredGrid", 1},     {"TrilinearFE", 1},       {"Q1FE", 2}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.word);
        const auto keywords =
            keywordsOf(std::string("input:Scheme ") + kind.word +
                       "\ninput:IterativeMethod CG\ninput:MacroscopicLoadType Zero\n"
                       "input:MacroscopicStrainIncrement 0.01\ninput:StoppingTolerance 1e-14\n"
                       "input:MaxIterationNumber 400\n");
        SchemeGrid grid(8, 4, 2);
        layerAlongX(grid, 4);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.laws.push_back(isotropic(10.0, 0.2));
        grid.finish(*keywords);
        auto rule = kind.rulePoints == 1 ? std::make_shared<QuadratureRule>()
                                         : std::make_shared<QuadratureRule>(kind.rulePoints);
        // Load case 0 is compared with the three entries of its column; load case 5 is compared
        // with c66 in the branch below. Both run on the same grid, but each gets new fields, so
        // the second solve does not start from the first one's result.
        for (const auto& [loadCase, column] : {std::pair<int, std::array<double, 3>>{0, {c11, c12, c12}},
                                                std::pair<int, std::array<double, 3>>{5, {0, 0, 0}}}) {
            auto field = fieldOf(grid, rule);
            std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> work;
            for (int i = 0; i < 4; ++i)
                work.push_back(fieldOf(grid, rule));
            // Holds plain pointers only; work owns the four fields and has to outlive the solve.
            // They share the solution's grid size and rule.
            const ConjugateGradientFields cg{work[0].get(), work[1].get(), work[2].get(), work[3].get()};
            int finished = 0;
            field->solveLoadCaseCG(grid.context, *keywords, false, true, loadCase, finished, 0, env, cg);
            EXPECT_EQ(err.str(), "") << loadCase;
            field->applyMaterialLaw(grid.context);
            // Mean stress over the 8*4*2 = 64 voxels. weightedComponentSum takes no point index,
            // so the same loop serves the one-point and the eight-point kinds.
            std::array<double, 6> mean{};
            for (std::uint64_t i = 0; i < grid.nx; ++i)
                for (std::uint64_t j = 0; j < grid.ny; ++j)
                    for (std::uint64_t k = 0; k < grid.nz; ++k)
                        for (int m = 0; m < 6; ++m)
                            mean[m] += field->weightedComponentSum(std::uint64_t(m), i, j, k) / 64.0;
            if (loadCase == 0) {
                // With a strain of 0.01 the expected xx stress is 0.02401372, so the tolerance of
                // 1e-11 asks for about nine correct digits.
                for (int m = 0; m < 3; ++m)
                    EXPECT_NEAR(mean[m], 0.01 * column[m], 1e-11) << m;
            } else {
                EXPECT_NEAR(mean[5], 0.01 * c66, 1e-11);
                // A shear across the layers must not cause a mean normal stress.
                EXPECT_NEAR(mean[0], 0.0, 1e-11);
            }
        }
    }
}

// A homogeneous cube needs no fluctuation whatever the kind: one fixed-point
// iteration reports no change and every point holds the load.
TEST_F(DiscretisationTest, HomogeneousCubeIsExactForEveryKind)
{
    for (const char* word : {"StaggeredGrid", "Q1FE", "TrilinearFE"}) {
        SCOPED_TRACE(word);
        // No load is given in these keywords: the 0.01 expected below is the strain the solver
        // applies without one, in component 0.
        const auto keywords = keywordsOf(std::string("input:Scheme ") + word + "\ninput:StoppingTolerance 1e-14\n");
        SchemeGrid grid(8, 8, 8);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        auto rule = std::string(word) == "Q1FE" ? std::make_shared<QuadratureRule>(2) : std::make_shared<QuadratureRule>();
        auto field = fieldOf(grid, rule);
        // The counters are global and keep counting across solves; without this reset the check
        // for exactly one iteration would fail from the second kind on.
        runCounters() = RunCounters{};
        solveLinearNeumannSeries(*field, grid.context, *keywords, 0, env);
        EXPECT_EQ(runCounters().iterationCounter, 1u);
        // Samples components 0 and 1 at every quadrature point of the plane j = 3. Both deviations
        // are added before the maximum is taken, so the limit holds for each of them as well.
        double worst = 0.0;
        for (std::uint64_t q = 0; q < field->pointCount(); ++q)
            for (std::uint64_t i = 0; i < 8; ++i)
                for (std::uint64_t k = 0; k < 8; ++k)
                    worst = std::max(worst, std::fabs(field->valueAt(q, 0, i, 3, k) - 0.01) +
                                                std::fabs(field->valueAt(q, 1, i, 3, k)));
        EXPECT_LT(worst, 1e-12);
    }
}

// The filters damp the high frequencies of the operator: on a random
// two-phase grid each filtered scheme converges to a C11 other than the
// unfiltered one, all below the Voigt value of the mixture and near or above
// its Reuss value; the fixed point and the conjugate gradients agree.
TEST_F(DiscretisationTest, FiltersChangeTheOperatorWithinTheBounds)
{
    // This grid only carries the colours, which every run copies into a grid of its own. Since 7k
    // runs through all four remainders modulo 4 for k = 0..3, each column (i, j) holds exactly one
    // stiff voxel: 48 of 192, a fraction of 0.25.
    SchemeGrid grid(8, 6, 4);
    for (std::uint64_t i = 0; i < 8; ++i)
        for (std::uint64_t j = 0; j < 6; ++j)
            for (std::uint64_t k = 0; k < 4; ++k)
                grid.at(i, j, k) = (i * 5 + j * 3 + k * 7 + i * j) % 4 == 0 ? 1 : 0;
    std::vector<double> c11;
    for (const char* filter : {"None", "Periodize", "NonConsistent"}) {
        SCOPED_TRACE(filter);
        std::vector<double> byMethod;
        // The order matters: byMethod[0] is the fixed point and byMethod[1] the conjugate
        // gradients, and the code after this loop relies on these positions.
        for (const char* method : {"NeumannSeries", "CG"}) {
            const auto keywords = keywordsOf(std::string("input:Filter ") + filter + "\ninput:IterativeMethod " +
                                             method + "\ninput:MacroscopicLoadType Zero\n"
                                             "input:MacroscopicStrainIncrement 0.01\ninput:StoppingTolerance 1e-14\n"
                                             "input:MaxIterationNumber 3000\n");
            SchemeGrid g(8, 6, 4);
            g.colours = grid.colours;
            g.laws.push_back(isotropic(1.0, 0.3));
            g.laws.push_back(isotropic(10.0, 0.2));
            // The grid is finished with the keywords of this run, filter included, which is why g
            // is rebuilt for each combination instead of being shared.
            g.finish(*keywords);
            auto rule = std::make_shared<QuadratureRule>();
            auto field = fieldOf(g, rule);
            std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> work;
            for (int i = 0; i < 4; ++i)
                work.push_back(fieldOf(g, rule));
            int finished = 0;
            if (std::string(method) == "CG")
                field->solveLoadCaseCG(g.context, *keywords, false, true, 0, finished, 0, env,
                                       {work[0].get(), work[1].get(), work[2].get(), work[3].get()});
            else
                solveLoadCaseNeumannSeriesLinear(*field, g.context, *keywords, false, 0, finished, 0, env);
            // Also covers conjugate gradients with "NonConsistent": that solve has to end without
            // a message, although its stiffness is not compared below.
            EXPECT_EQ(err.str(), "");
            field->applyMaterialLaw(g.context);
            // Dividing by 192 voxels and the strain of 0.01 yields the stiffness directly. Reading
            // point 0 alone is enough because the rule has a single point.
            double mean = 0.0;
            for (std::uint64_t i = 0; i < 8; ++i)
                for (std::uint64_t j = 0; j < 6; ++j)
                    for (std::uint64_t k = 0; k < 4; ++k)
                        mean += field->valueAt(0, 0, i, j, k) / (192.0 * 0.01);
            byMethod.push_back(mean);
        }
        // The aliased sum of "NonConsistent" pairs a frequency with shifts
        // that are not the conjugates of its partner's: the operator is not
        // symmetric, which conjugate gradients need; only the fixed point
        // stands for it.
        if (std::string(filter) != "NonConsistent") {
            EXPECT_NEAR(byMethod[0], byMethod[1], 1e-6 * byMethod[0]);
        }
        // Keeps the fixed point's value, the one valid for all three filters. The entries follow
        // the filter list: 0 is "None", 1 "Periodize", 2 "NonConsistent".
        c11.push_back(byMethod[0]);
    }
    // Voigt and Reuss of C11 for the realised fraction.
    double f = 0.0;
    for (unsigned char c : grid.colours)
        f += c;
    f /= double(grid.colours.size());
    // C11 of an isotropic material from Young's modulus and Poisson's ratio: m(1, 0.3) = 1.346154
    // and m(10, 0.2) = 11.111111.
    const auto m = [](double e, double nu) { return e * (1 - nu) / ((1 + nu) * (1 - 2 * nu)); };
    // For f = 0.25 this is 0.75 * 1.346154 + 0.25 * 11.111111 = 3.787393.
    const double voigt = (1 - f) * m(1.0, 0.3) + f * m(10.0, 0.2);
    // Harmonic mean of the Young's moduli times the C11 factor for nu = 0.3: 1/(0.75 + 0.025) *
    // 1.346154 = 1.736973. The loop below uses 0.9 of it, so the accepted range is about 1.563 to
    // 3.787.
    const double reuss = 1.0 / ((1 - f) / 1.0 + f / 10.0) * (1 - 0.3) / ((1 + 0.3) * (1 - 0.6));
    for (std::size_t k = 0; k < c11.size(); ++k) {
        EXPECT_LT(c11[k], voigt) << k;
        EXPECT_GT(c11[k], 0.9 * reuss) << k;
    }
    // Guards against a filter keyword without effect, which would give the unfiltered value again
    // up to the solver's tolerance.
    EXPECT_GT(std::fabs(c11[1] - c11[0]), 1e-6);
    EXPECT_GT(std::fabs(c11[2] - c11[0]), 1e-6);
}

// Every discretisation of the strain unknown, and the two filters of the
// continuous one, approximates one and the same continuum problem: on a
// centred sphere (E 10, nu 0.3, radius 0.3 of the cell) in a matrix (E 1,
// nu 0.3) the effective C11 of the kinds Basic to Hex8RHourGlassControl
// and of the filtered Basic operator draw together as the grid is refined.
TEST_F(DiscretisationTest, EveryKindAndFilterConvergesToOneStiffnessOnASphere)
{
    // The position in the table matters: the spread without the squared-sinc filter is formed from
    // entries 0 to 7 and 9, so a new or moved entry needs those indices adapted.
    struct Scheme
    {
        const char* keys;
        std::uint64_t primaryPoints, secondaryPoints;  // per direction
        bool fixedPoint;
    };
    // The aliased "NonConsistent" operator is not symmetric: the fixed
    // point solves it.
    const Scheme schemes[] = {
        {"input:Scheme Basic\n", 1, 1, false},
        {"input:Scheme ForwardDifference\n", 1, 1, false},
        {"input:Scheme CentralDifference\n", 1, 1, false},
        {"input:Scheme BackwardDifference\n", 1, 1, false},
        {"input:Scheme StaggeredGrid\n", 1, 1, false},
        {"input:Scheme TrilinearFE\n", 1, 1, false},
        {"input:Scheme Q1FE\n", 2, 2, false},
        {"input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n", 1, 2, false},
        {"input:Scheme Basic\ninput:Filter Periodize\n", 1, 1, false},
        {"input:Scheme Basic\ninput:Filter NonConsistent\n", 1, 1, true},
    };
    std::vector<double> spreads;
    // Overwritten for every grid size, so the final check sees the value of the finest grid.
    double unfilteredSpread = 1.0;
    for (std::uint64_t n : {8u, 16u, 32u}) {
        SchemeGrid grid(n, n, n);
        // A voxel is stiff if its centre lies within the radius. For n = 8 the radius is 2.4 and
        // the centre offsets are 0.5, 1.5 and so on: (1.5, 1.5, 0.5) gives 4.75 <= 5.76 and is
        // inside, (1.5, 1.5, 1.5) gives 6.75 and is not. That leaves 56 of 512 voxels, a fraction
        // of 0.109.
        const double radius = 0.3 * double(n), centre = 0.5 * double(n);
        for (std::uint64_t i = 0; i < n; ++i)
            for (std::uint64_t j = 0; j < n; ++j)
                for (std::uint64_t k = 0; k < n; ++k) {
                    const double x = double(i) + 0.5 - centre, y = double(j) + 0.5 - centre,
                                 z = double(k) + 0.5 - centre;
                    grid.at(i, j, k) = x * x + y * y + z * z <= radius * radius ? 1 : 0;
                }
        std::vector<double> c11;
        std::ostringstream log;
        for (const Scheme& scheme : schemes) {
            const auto keywords = keywordsOf(std::string(scheme.keys) + "input:IterativeMethod " +
                                             (scheme.fixedPoint ? "NeumannSeries" : "CG") +
                                             "\ninput:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                             "input:StoppingTolerance 1e-8\ninput:MaxIterationNumber 3000\n");
            SchemeGrid g(n, n, n);
            g.colours = grid.colours;
            g.laws.push_back(isotropic(1.0, 0.3));
            g.laws.push_back(isotropic(10.0, 0.3));
            g.finish(*keywords);
            const auto rule = [](std::uint64_t points) {
                return points == 1 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(points);
            };
            const auto primary = rule(scheme.primaryPoints), secondary = rule(scheme.secondaryPoints);
            // The solution and its work fields come from the same two rules, so their layouts
            // match. Primary and secondary counts differ for Hex8RHourGlassControl, which fieldOf
            // cannot express.
            const auto make = [&] {
                auto f = std::make_unique<StrainImage>(n, n, n, primary, secondary, "E");
                f->createPlans("Estimate");
                return f;
            };
            auto field = make();
            std::vector<std::unique_ptr<StrainImage>> work;
            for (int i = 0; i < 4; ++i)
                work.push_back(make());
            int finished = 0;
            runCounters() = RunCounters{};
            if (scheme.fixedPoint)
                solveLoadCaseNeumannSeriesLinear(*field, g.context, *keywords, false, 0, finished, 0, env);
            else
                field->solveLoadCaseCG(g.context, *keywords, false, true, 0, finished, 0, env,
                                       {work[0].get(), work[1].get(), work[2].get(), work[3].get()});
            EXPECT_EQ(err.str(), "") << scheme.keys;
            field->applyMaterialLaw(g.context);
            double mean = 0.0;
            for (std::uint64_t i = 0; i < n; ++i)
                for (std::uint64_t j = 0; j < n; ++j)
                    for (std::uint64_t k = 0; k < n; ++k)
                        mean += field->weightedComponentSum(0, i, j, k);
            c11.push_back(mean / (double(n * n * n) * 0.01));
            // No line break is written here because the keys end with one.
            log << "  " << c11.back() << " (" << runCounters().iterationCounter << " iterations) " << scheme.keys;
        }
        const auto [low, high] = std::minmax_element(c11.begin(), c11.end());
        // Relative to the smallest value: stiffnesses between 1.50 and 1.62 would give a spread of
        // 0.08.
        spreads.push_back((*high - *low) / *low);
        // Entries 0 to 7 are the kinds without a filter; entry 9, the aliased filter, joins them.
        // Entry 8, "Periodize", is left out because it converges last and would dominate the
        // spread.
        std::vector<double> unfiltered(c11.begin(), c11.begin() + 8);
        unfiltered.push_back(c11[9]);
        const auto [lowest, highest] = std::minmax_element(unfiltered.begin(), unfiltered.end());
        unfilteredSpread = (*highest - *lowest) / *lowest;
        std::cout << n << "^3: spread " << spreads.back() << "\n" << log.str();
        // Between the matrix and the Voigt mean of the phases.
        double fraction = 0.0;
        for (unsigned char c : grid.colours)
            fraction += c;
        fraction /= double(grid.colours.size());
        // Both phases have nu = 0.3, so the sphere's C11 is exactly ten times the matrix's
        // 1.346154. At n = 8 the upper limit is 1.346154 * (0.890625 + 1.09375) = 2.671.
        const double matrix = 1.0 * 0.7 / (1.3 * 0.4);
        for (double c : c11) {
            EXPECT_GT(c, matrix);
            EXPECT_LT(c, (1.0 - fraction) * matrix + fraction * 10.0 * matrix);
        }
    }
    // The squared-sinc filter smooths the interface most and approaches the
    // common value last (3.3 % above the others at 32^3, 7 % at 16^3); the
    // unfiltered kinds and the aliased filter lie within 1 % at 32^3.
    EXPECT_LT(spreads[1], spreads[0]);
    // The spread must fall with each refinement and not merely end up small; the limit of 0.04
    // leaves room for the "Periodize" value, which the tighter limit below excludes.
    EXPECT_LT(spreads[2], spreads[1]);
    EXPECT_LT(spreads[2], 0.04);
    EXPECT_LT(unfilteredSpread, 0.01);
}

// A whole solve through the nodal road (three-component transforms) and
// through the transformed one: the effective stiffness column of load case
// xx on a sphere in an odd and even cell, conjugate gradients to 1e-10, the
// same to 1e-12 relative for every difference and element kind.
TEST_F(DiscretisationTest, NodalRoadSolvesToTheTransformedRoadsStiffness)
{
    struct Scheme
    {
        const char* keys;
        std::uint64_t primaryPoints, secondaryPoints;  // per direction
    };
    const Scheme schemes[] = {
        {"input:Scheme ForwardDifference\n", 1, 1},
        {"input:Scheme StaggeredGrid\n", 1, 1},
        {"input:Scheme TrilinearFE\n", 1, 1},
        {"input:Scheme Q1FE\n", 2, 2},
        {"input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n", 1, 2},
    };
    // With 9, 8 and 7 voxels the cell has odd and even directions: a voxel centre falls on the
    // sphere's centre along x and z (i = 4, k = 3), while along y the nearest ones are 0.5 away.
    // The radius of 3 stays inside the shortest half length of 3.5.
    const std::uint64_t nx = 9, ny = 8, nz = 7;
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.keys);
        const auto keywords = keywordsOf(std::string(scheme.keys) +
                                         "input:IterativeMethod CG\ninput:MacroscopicLoadType Zero\n"
                                         "input:MacroscopicStrainIncrement 0.01\ninput:StoppingTolerance 1e-10\n"
                                         "input:MaxIterationNumber 2000\n");
        // Index 0 is the transformed road and index 1 the nodal one, in both arrays.
        std::array<double, 6> columns[2];
        unsigned iterations[2] = {};
        for (int nodal = 0; nodal < 2; ++nodal) {
            // A static setting that applies to every field, so it is chosen before this pass
            // builds and solves anything.
            NodalGreenOperator::setRoad(nodal ? NodalRoad::Always : NodalRoad::Never);
            SchemeGrid grid(nx, ny, nz);
            for (std::uint64_t i = 0; i < nx; ++i)
                for (std::uint64_t j = 0; j < ny; ++j)
                    for (std::uint64_t k = 0; k < nz; ++k) {
                        const double x = double(i) + 0.5 - 4.5, y = double(j) + 0.5 - 4.0, z = double(k) + 0.5 - 3.5;
                        grid.at(i, j, k) = x * x + y * y + z * z <= 9.0 ? 1 : 0;
                    }
            grid.laws.push_back(isotropic(1.0, 0.3));
            grid.laws.push_back(isotropic(10.0, 0.2));
            grid.finish(*keywords);
            const auto rule = [](std::uint64_t points) {
                return points == 1 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(points);
            };
            const auto primary = rule(scheme.primaryPoints), secondary = rule(scheme.secondaryPoints);
            const auto make = [&] {
                auto f = std::make_unique<StrainImage>(nx, ny, nz, primary, secondary, "E");
                f->createPlans("Estimate");
                return f;
            };
            auto field = make();
            // Proves that the setting took effect for this scheme. Otherwise the test could
            // compare one road with itself and pass.
            EXPECT_TRUE(NodalGreenOperator::applies(*field, grid.context) == (nodal == 1));
            std::vector<std::unique_ptr<StrainImage>> work;
            for (int i = 0; i < 4; ++i)
                work.push_back(make());
            int finished = 0;
            runCounters() = RunCounters{};
            field->solveLoadCaseCG(grid.context, *keywords, false, true, 0, finished, 0, env,
                                   {work[0].get(), work[1].get(), work[2].get(), work[3].get()});
            EXPECT_EQ(err.str(), "");
            iterations[nodal] = runCounters().iterationCounter;
            field->applyMaterialLaw(grid.context);
            columns[nodal] = {};
            for (std::uint64_t i = 0; i < nx; ++i)
                for (std::uint64_t j = 0; j < ny; ++j)
                    for (std::uint64_t k = 0; k < nz; ++k)
                        for (int m = 0; m < 6; ++m)
                            columns[nodal][std::size_t(m)] +=
                                field->weightedComponentSum(std::uint64_t(m), i, j, k) / (0.01 * double(nx * ny * nz));
        }
        // Puts the automatic choice back, because the setting outlives this test and would steer
        // later solves.
        NodalGreenOperator::setRoad(NodalRoad::Automatic);
        // Both roads apply the same operator up to rounding, so the conjugate gradients should
        // take the same number of steps. The lower limit rules out a trivial solve in which the
        // roads would hardly be exercised.
        EXPECT_EQ(iterations[0], iterations[1]);
        EXPECT_GT(iterations[0], 5u);
        // C11 of the composite lies above the matrix's (1.346).
        EXPECT_GT(columns[0][0], 1.4);
        double largest = 0.0;
        for (std::size_t m = 0; m < 6; ++m)
            largest = std::max(largest, std::fabs(columns[1][m] - columns[0][m]));
        // The largest difference of the six components is measured against C11 and not against
        // each component itself, since the shear entries of this load case are close to zero and a
        // relative error there would mean nothing.
        EXPECT_LT(largest, 1e-12 * columns[0][0]);
    }
}

}  // namespace
