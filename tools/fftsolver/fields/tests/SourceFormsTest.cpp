/*
 * Checks that the two operations taking a separate source field, the homogeneous scheme step and
 * the conversion to stress, give exactly what the in-place forms give on a copy of that source.
 * Each test fills a source with reproducible random values, runs the in-place form on the copy and
 * the source form on a third field, and compares the two without a tolerance. A snapshot taken
 * beforehand shows that the source itself is left as it was.
 */
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/materials/QuadratureRule.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

using test::isotropic;
using test::keywordsOf;
using test::layerAlongX;
using test::SchemeGrid;

// The first component lies within 0.1 of the mean, the others within 0.1 of zero. The generator is
// passed by reference and moves on, so successive calls give different fields.
void fillRandom(ElasticityHyperelasticityImage& f, std::mt19937& random, double mean)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const FieldView v = f.pointView();
    for (std::uint64_t i = v.sliceBegin; i < v.sliceEnd; ++i)
        for (std::uint64_t j = 0; j < v.rows; ++j)
            for (std::uint64_t k = 0; k < v.columns; ++k)
                for (std::uint64_t l = 0; l < v.pointCount; ++l)
                    for (std::uint64_t m = 0; m < v.componentsPerPoint; ++m)
                        v.point(i, j, k, l)[m] = (m == 0 ? mean : 0.0) + 0.1 * u(random);
}

// The values of the voxels, padding left out.
std::vector<double> voxelValues(ElasticityHyperelasticityImage& f)
{
    // Reads only quadrature point 0 of each voxel. The index order is fixed, with the component
    // running fastest, so two fields of equal size can be compared as vectors.
    std::vector<double> out;
    for (std::uint64_t i = 0; i < f.getSize1(); ++i)
        for (std::uint64_t j = 0; j < f.getSize2(); ++j)
            for (std::uint64_t k = 0; k < f.getSize3(); ++k)
                for (std::uint64_t m = 0; m < 6; ++m)
                    out.push_back(f.valueAt(0, m, i, j, k));
    return out;
}

// The homogeneous step from a source gives the bits of the step of a copy,
// for the strain and the stress field and a closed-form and a general
// discretisation, leaves the source alone and takes over its step times.
TEST(SourceFormsTest, StepFromASourceIsTheStepOfACopy)
{
    // The seed is fixed and the generator outlives the loops: the four cases see different values,
    // the same ones in every run.
    std::mt19937 random(23);
    for (const char* scheme : {"Basic", "StaggeredGrid"})
        for (const bool strain : {true, false}) {
            SCOPED_TRACE(std::string(scheme) + (strain ? " strain" : " stress"));
            const auto keywords =
                keywordsOf(std::string("input:Scheme ") + scheme + "\n" +
                           (strain ? "" : "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"));
            SchemeGrid g(5, 4, 6);
            layerAlongX(g, 2);
            g.laws.push_back(isotropic(10.0, 0.3));
            g.laws.push_back(isotropic(1.0, 0.2));
            g.finish(*keywords);
            auto source = g.field(*keywords);
            auto copy = g.field(*keywords);
            auto target = g.field(*keywords);
            fillRandom(*source, random, 0.01);
            // Gives the source the step times 0 and 0.5 that the target is asked for at the end.
            // It comes before the snapshot, so that the snapshot holds the source exactly as the
            // steps find it.
            source->updateElasticity(0.0, 0.5);
            const std::vector<double> before = voxelValues(*source);
            *copy = *source;
            copy->applyLinearSchemeStepHomogeneous(g.context);
            target->applyLinearSchemeStepHomogeneous(g.context, *source);
            EXPECT_EQ(voxelValues(*target), voxelValues(*copy));
            // Excludes a step that merely hands the source through, which the comparison with the
            // copy alone would not notice if both forms did so.
            EXPECT_NE(voxelValues(*target), before);
            EXPECT_EQ(voxelValues(*source), before);
            // Both start at 1, which is neither expected time, so a call that sets nothing fails
            // the test.
            double start = 1.0, end = 1.0;
            target->getStepTimes(start, end);
            EXPECT_EQ(start, 0.0);
            EXPECT_EQ(end, 0.5);
        }
}

// convertToStress from a source is convertToStress of a copy, to the bit,
// and leaves the source alone.
TEST(SourceFormsTest, StressFromASourceIsTheStressOfACopy)
{
    std::mt19937 random(5);
    SchemeGrid grid(5, 4, 3);
    grid.laws.push_back(isotropic(10.0, 0.3));
    grid.laws.push_back(isotropic(1.0, 0.2));
    layerAlongX(grid, 2);
    grid.finish(*keywordsOf(""));
    auto rule = std::make_shared<QuadratureRule>(2);
    StrainImage source(5, 4, 3, rule, rule, "E"), copy(5, 4, 3, rule, rule, "copy"),
        target(5, 4, 3, rule, rule, "target");
    fillRandom(source, random, 0.02);
    // Covers the whole buffer, unlike voxelValues, so every stored value takes part in the
    // comparisons below.
    const std::vector<double> before(source.data(), source.data() + source.size());
    copy = source;
    // Overwrites the strains in the copy with their stresses; the form below reads the source and
    // writes to the target.
    copy.convertToStress(grid.context);
    target.convertToStress(grid.context, source);
    EXPECT_EQ(std::vector<double>(target.data(), target.data() + target.size()),
              std::vector<double>(copy.data(), copy.data() + copy.size()));
    EXPECT_EQ(std::vector<double>(source.data(), source.data() + source.size()), before);
    EXPECT_EQ(target.getStateCode(), SolutionBufferState::Derived);
    // A stress field is its own stress: the copy.
    StressImage stress(5, 4, 3, rule, rule, "S"), into(5, 4, 3, rule, rule, "into");
    fillRandom(stress, random, 1.0);
    into.convertToStress(grid.context, stress);
    EXPECT_EQ(std::vector<double>(into.data(), into.data() + into.size()),
              std::vector<double>(stress.data(), stress.data() + stress.size()));
}

}  // namespace
}  // namespace tessaro::fft
