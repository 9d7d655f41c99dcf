#include "tools/fftsolver/fields/NodalGreenOperator.h"

#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/materials/QuadratureRule.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

struct Kind
{
    const char* keys;
    std::uint64_t primaryPoints, secondaryPoints;  // per direction
};

const Kind kKinds[] = {
    {"input:Scheme ForwardDifference\n", 1, 1},
    {"input:Scheme CentralDifference\n", 1, 1},
    {"input:Scheme BackwardDifference\n", 1, 1},
    {"input:Scheme StaggeredGrid\n", 1, 1},
    {"input:Scheme TrilinearFE\n", 1, 1},
    {"input:Scheme StaggeredGrid\ninput:Solution:SpecializeOperators 1\n", 1, 1},
    {"input:Scheme TrilinearFE\ninput:Solution:SpecializeOperators 1\n", 1, 1},
    {"input:Scheme Q1FE\n", 2, 2},
    {"input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n", 1, 2},
};

std::shared_ptr<QuadratureRule> ruleOf(std::uint64_t points)
{
    return points == 1 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(points);
}

class NodalGreenOperatorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initFftThreads()); }
    void TearDown() override
    {
        NodalGreenOperator::setRoad(NodalRoad::Automatic);
        setBasicOperatorInTransforms(true);
        setFftThreadCount(3);
    }

    // Three scheme steps from a random field on a two-phase grid of
    // unequal voxel lengths, through the road the switch selects; returns
    // the field's values. `taken` tells whether the nodal road applied.
    std::vector<double> steps(const Kind& kind, const std::string& formulation, std::uint64_t nx, std::uint64_t ny,
                              std::uint64_t nz, bool nodal, bool& taken)
    {
        const auto keywords =
            keywordsOf(std::string(kind.keys) + "input:ProblemFormulation " + formulation +
                       "\ninput:PrimaryUnknown " + formulation + "\n");
        SchemeGrid grid(nx, ny, nz);
        for (std::uint64_t i = 0; i < nx; ++i)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    grid.at(i, j, k) = (i * 5 + j * 3 + k * 7 + i * j) % 3 == 0 ? 1 : 0;
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.laws.push_back(isotropic(10.0, 0.2));
        grid.finish(*keywords);
        grid.context.lengths.h[0] = 1.0;
        grid.context.lengths.h[1] = 0.5;
        grid.context.lengths.h[2] = 2.0;
        auto field = createSolutionField(formulation, nx, ny, nz, ruleOf(kind.primaryPoints),
                                         ruleOf(kind.secondaryPoints), "E");
        field->createPlans("Estimate");
        std::mt19937 random(7);
        std::uniform_real_distribution<double> value(-0.01, 0.01);
        const FieldView view = field->pointView();
        for (std::uint64_t i = 0; i < nx; ++i)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    for (std::uint64_t m = 0; m < view.components; ++m)
                        view.point(i, j, k)[m] = value(random);
        NodalGreenOperator::setRoad(nodal ? NodalRoad::Always : NodalRoad::Never);
        taken = NodalGreenOperator::applies(*field, grid.context);
        const std::vector<double> load{0.01, -0.002, 0.003, 0.004, 0.0, 0.001};
        for (int step = 0; step < 3; ++step)
            field->linearSchemeStep(grid.context, load.data());
        std::vector<double> out;
        for (std::uint64_t i = 0; i < nx; ++i)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    out.insert(out.end(), view.point(i, j, k), view.point(i, j, k) + view.components);
        return out;
    }
};

double relativeDifference(const std::vector<double>& a, const std::vector<double>& b, double& scale)
{
    double largest = 0.0;
    scale = 0.0;
    for (std::size_t m = 0; m < a.size(); ++m) {
        largest = std::max(largest, std::abs(a[m] - b[m]));
        scale = std::max(scale, std::abs(b[m]));
    }
    return largest / scale;
}

// Every difference and element kind, both formulations, odd and even
// extents (the Nyquist planes of the even ones), one and four threads: the
// nodal road's steps give the transformed road's field to rounding. The
// switch really changes the road (the nodal road applies only with it on).
TEST_F(NodalGreenOperatorTest, GivesTheTransformedRoadsFieldForEveryKind)
{
    struct Grid
    {
        std::uint64_t nx, ny, nz;
    };
    for (const Kind& kind : kKinds)
        for (const char* formulation : {"Strain", "Stress"})
            for (const Grid& g : {Grid{6, 4, 8}, Grid{5, 7, 3}, Grid{4, 5, 6}})
                for (int threads : {1, 4}) {
                    SCOPED_TRACE(::testing::Message() << kind.keys << formulation << " " << g.nx << "x" << g.ny
                                                      << "x" << g.nz << ", " << threads << " threads");
                    setFftThreadCount(threads);
                    bool nodalTaken = false, transformedTaken = true;
                    const std::vector<double> nodal = steps(kind, formulation, g.nx, g.ny, g.nz, true, nodalTaken);
                    const std::vector<double> transformed =
                        steps(kind, formulation, g.nx, g.ny, g.nz, false, transformedTaken);
                    EXPECT_TRUE(nodalTaken);
                    EXPECT_FALSE(transformedTaken);
                    double scale = 0.0;
                    EXPECT_LT(relativeDifference(nodal, transformed, scale), 1e-12);
                    EXPECT_GT(scale, 1e-3);
                }
}

// The Basic operator on the x pass's columns against its own pass between
// the transforms: both formulations, even extents (the Nyquist planes and
// the zero frequency's means) and odd ones, grids whose frequencies straddle
// the pass's column blocks and one whose columns fit one block, one and four
// threads: the same bits.
TEST_F(NodalGreenOperatorTest, BasicOperatorInTheTransformsGivesTheBitsOfItsOwnPass)
{
    const Kind basic{"input:Scheme Basic\n", 1, 1};
    struct Grid
    {
        std::uint64_t nx, ny, nz;
    };
    for (const char* formulation : {"Strain", "Stress"})
        for (const Grid& g : {Grid{6, 4, 8}, Grid{5, 7, 3}, Grid{8, 6, 6}, Grid{3, 1, 2}})
            for (int threads : {1, 4}) {
                SCOPED_TRACE(::testing::Message() << formulation << " " << g.nx << "x" << g.ny << "x" << g.nz << ", "
                                                  << threads << " threads");
                setFftThreadCount(threads);
                bool taken = true;
                setBasicOperatorInTransforms(true);
                const std::vector<double> inTransforms = steps(basic, formulation, g.nx, g.ny, g.nz, false, taken);
                setBasicOperatorInTransforms(false);
                const std::vector<double> ownPass = steps(basic, formulation, g.nx, g.ny, g.nz, false, taken);
                EXPECT_FALSE(taken);
                ASSERT_EQ(inTransforms.size(), ownPass.size());
                EXPECT_EQ(0, std::memcmp(inTransforms.data(), ownPass.data(), ownPass.size() * sizeof(double)));
                double scale = 0.0;
                relativeDifference(inTransforms, ownPass, scale);
                EXPECT_GT(scale, 1e-3);
            }
}

// The same field on one and on four threads, bit for bit.
TEST_F(NodalGreenOperatorTest, ThreadCountLeavesTheFieldUnchanged)
{
    for (const Kind& kind : {kKinds[4], kKinds[7], kKinds[8]}) {
        SCOPED_TRACE(kind.keys);
        bool taken = false;
        setFftThreadCount(1);
        const std::vector<double> one = steps(kind, "Stress", 6, 5, 4, true, taken);
        setFftThreadCount(4);
        const std::vector<double> four = steps(kind, "Stress", 6, 5, 4, true, taken);
        EXPECT_TRUE(taken);
        EXPECT_EQ(one, four);
    }
}

// The roads the nodal one leaves to the transformed operator: the
// continuous symbol, the filters, the stored inverses and a mixed control.
TEST_F(NodalGreenOperatorTest, LeavesTheOtherSchemesToTheTransformedRoad)
{
    const char* decks[] = {
        "input:Scheme Basic\n",
        "input:Scheme StaggeredGrid\ninput:Filter Periodize\n",
        "input:Scheme TrilinearFE\ninput:Solution:PrecalculateG0 1\n",
        "input:Scheme TrilinearFE\ninput:ProblemFormulation Mixed\ninput:StrainList XX\n",
    };
    for (const char* deck : decks) {
        SCOPED_TRACE(deck);
        const auto keywords = keywordsOf(deck);
        SchemeGrid grid(4, 4, 4);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        const auto rule = std::make_shared<QuadratureRule>();
        auto field = createSolutionField("Strain", 4, 4, 4, rule, rule, "E");
        NodalGreenOperator::setRoad(NodalRoad::Always);
        EXPECT_FALSE(NodalGreenOperator::applies(*field, grid.context));
    }
}

// Left to itself the choice takes the multi-point elements and the
// one-point trilinear strain field, and leaves the other one-point kinds
// (and the trilinear stress field) to the transformed road.
TEST_F(NodalGreenOperatorTest, AutomaticRoadTakesTheMultiPointElementsAndTheTrilinearStrainField)
{
    struct Case
    {
        const Kind* kind;
        const char* formulation;
        bool expected;
    };
    const Case cases[] = {{&kKinds[4], "Strain", true},  {&kKinds[4], "Stress", false},
                          {&kKinds[3], "Strain", false}, {&kKinds[7], "Strain", true},
                          {&kKinds[8], "Strain", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind->keys << c.formulation);
        const auto keywords = keywordsOf(std::string(c.kind->keys) + "input:ProblemFormulation " + c.formulation +
                                         "\ninput:PrimaryUnknown " + c.formulation + "\n");
        SchemeGrid grid(4, 4, 4);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        auto field = createSolutionField(c.formulation, 4, 4, 4, ruleOf(c.kind->primaryPoints),
                                         ruleOf(c.kind->secondaryPoints), "E");
        NodalGreenOperator::setRoad(NodalRoad::Automatic);
        EXPECT_EQ(NodalGreenOperator::applies(*field, grid.context), c.expected);
        NodalGreenOperator::setRoad(NodalRoad::Always);
        EXPECT_TRUE(NodalGreenOperator::applies(*field, grid.context));
    }
}

}  // namespace
