#include "tools/fftsolver/driver/EffectiveMatrices.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro::fft {
namespace {

// A stress unknown of 4 x 3 x 2 voxels of lengths (1, 2, 0.5): the face
// forces are the first rule point's stress rows summed over the face times
// the voxel face area, with the outward normal's sign. With one point the
// uniform sxx = 1 gives -(3·2)·(2·0.5) and +6 on the x faces; with eight
// points only the first point's stress counts, whatever the others hold.
TEST(EffectiveMatricesTest, SurfaceForcesAreTheFirstPointsTractionsTimesTheFaceArea)
{
    for (const std::uint64_t perAxis : {1u, 2u}) {
        SCOPED_TRACE(perAxis);
        auto rule = perAxis == 1 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(perAxis);
        StressImage field(4, 3, 2, rule, rule, "Stress");
        for (std::uint64_t x = 0; x < 4; ++x)
            for (std::uint64_t y = 0; y < 3; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (std::uint64_t q = 0; q < rule->pointCount; ++q) {
                        // xx, yy, zz, yz, xz, xy
                        const double first[6] = {1.0, 2.0, 3.0, 0.25, 0.5, 0.75};
                        for (std::uint64_t m = 0; m < 6; ++m)
                            field.valueAt(q, m, x, y, z) = q == 0 ? first[m] : 10.0 * first[m] + 1.0;
                    }
        SchemeContext context;
        context.strainBased = false;
        context.lengths.h[0] = 1.0;
        context.lengths.h[1] = 2.0;
        context.lengths.h[2] = 0.5;
        const auto forces = surfaceForcesOf(field, context);
        // Voxels on a face times the area of one voxel face.
        const double x = 3 * 2 * (2.0 * 0.5), y = 4 * 2 * (1.0 * 0.5), z = 4 * 3 * (1.0 * 2.0);
        const std::array<std::array<double, 3>, 6> expected{{{-1.0 * x, -0.75 * x, -0.5 * x},
                                                             {1.0 * x, 0.75 * x, 0.5 * x},
                                                             {-0.75 * y, -2.0 * y, -0.25 * y},
                                                             {0.75 * y, 2.0 * y, 0.25 * y},
                                                             {-0.5 * z, -0.25 * z, -3.0 * z},
                                                             {0.5 * z, 0.25 * z, 3.0 * z}}};
        for (std::size_t face = 0; face < 6; ++face)
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_DOUBLE_EQ(forces[face][c], expected[face][c]) << "face " << face << ", component " << c;
    }
}

}  // namespace
}  // namespace tessaro::fft
