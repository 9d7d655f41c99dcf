/*
 * Checks the result output of a solver whose stored unknown is neither the strain nor the stress.
 * A uniform field with a known answer is filled in by hand, so no solver iteration runs, and is
 * written through a result source that derives strain, stress and displacement from it. The .vti
 * file is then read back and compared with closed-form values. Finally the field itself must hold
 * the unknown again after restoreSolution.
 */
#include "tools/fftsolver/driver/FieldResults.h"

#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/output/ResultFiles.h"
#include "tools/fftsolver/output/VtiReader.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace tessaro::fft {
namespace {

// The solved polarization (eigenstrain) of a homogeneous cube of E 1, nu 0.3
// under exx 0.01, x = 2 C e (2 e), written as a .vti: the strain and the
// stress are those of the load, and the displacement is that of the mean
// strain, not of the stored unknown.
TEST(PolarizationResultsTest, ResultFieldsAreTheStrainAndStressOfTheUnknown)
{
    ASSERT_TRUE(initFftThreads());
    // Lamé constants from E 1 and nu 0.3: lambda is about 0.5769 and mu about 0.3846, so the
    // expected stress is about 0.01346 in xx and 0.00577 in yy and zz.
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1.0 / 2.6;
    const double strain[6] = {0.01, 0, 0, 0, 0, 0};
    const double stress[6] = {(lambda + 2 * mu) * 0.01, lambda * 0.01, lambda * 0.01, 0, 0, 0};
    for (const bool polarization : {true, false}) {
        SCOPED_TRACE(polarization ? "polarization" : "eigenstrain");
        auto keywords = test::keywordsOf(std::string("input:PrimaryUnknown PolarizationEigenstrain\n") +
                                         "input:ProblemFormulation " + (polarization ? "Strain" : "Stress") + "\n");
        test::SchemeGrid grid(4, 3, 2);
        grid.laws.push_back(test::isotropic(1.0, 0.3));
        grid.finish(*keywords);
        grid.context.strainBased = polarization;
        std::ostringstream quiet;
        setupPolarizationReferenceMaterial(grid.context, *keywords, quiet);
        auto rule = std::make_shared<QuadratureRule>();
        std::unique_ptr<ElasticityHyperelasticityImage> field;
        if (polarization)
            field = std::make_unique<PolarizationImage>(4, 3, 2, rule, rule, "E");
        else
            field = std::make_unique<EigenstrainImage>(4, 3, 2, rule, rule, "E");
        // Each voxel gets the same value: xx is about 0.0269 for the polarization and 0.02 for the
        // eigenstrain.
        for (std::uint64_t i = 0; i < 4; ++i)
            for (std::uint64_t j = 0; j < 3; ++j)
                for (std::uint64_t k = 0; k < 2; ++k)
                    for (std::uint64_t c = 0; c < 6; ++c)
                        field->valueAt(0, c, i, j, k) = 2 * (polarization ? stress[c] : strain[c]);
        field->setStepFile("step.zuz", true);

        ResultFileContext context;
        context.source = smallStrainResultSource(*field, grid.context, "Average", {});
        context.selection.primary.fill(true);
        context.selection.dual.fill(true);
        context.selection.displacement = {true, false, false, false};
        field->writeVtiFields("res.vti", ResultGrid{}, context, false);

        const auto read = [](const char* name, std::uint64_t c, std::uint64_t x) {
            VtiReader r("res.vti");
            r.readField(name);
            return r.valueAt<double>(c, x, 1, 1);
        };
        // Row by row: xx, xy, xz / yx, yy, yz / zx, zy, zz.
        const int diagonal[3] = {0, 4, 8};
        // The file has nine components per tensor, while the expected arrays hold xx, yy, zz
        // first, hence the index map. The field is uniform, so the voxel read does not matter.
        for (int d = 0; d < 3; ++d) {
            EXPECT_NEAR(read("Strain", std::uint64_t(diagonal[d]), 2), strain[d], 1e-9) << d;
            EXPECT_NEAR(read("Stress", std::uint64_t(diagonal[d]), 1), stress[d], 1e-8) << d;
        }
        EXPECT_NEAR(read("Stress", 1, 1), 0.0, 1e-12);
        // The displacement is zero at x = 2 and runs from -0.02 to 0.01. Taking the stored unknown
        // for the strain would give a slope of 0.02 or about 0.0269 instead of 0.01.
        for (std::uint64_t x = 0; x < 4; ++x)
            EXPECT_NEAR(read("DisplacementX", 0, x), 0.01 * (double(x) - 2.0), 1e-9) << x;
        // The last voxel must hold twice the stress or strain again, not a derived result.
        context.source.restoreSolution();
        EXPECT_DOUBLE_EQ(field->valueAt(0, 0, 3, 2, 1), 2 * (polarization ? stress[0] : strain[0]));
    }
}

}  // namespace
}  // namespace tessaro::fft
