/*
 * Shares target volumes out among objects of the same colour in proportion to their estimated
 * ellipsoid volumes, and derives a Poisson ratio from a stiffness matrix. The weights take two
 * passes, since a colour's sum is final only after the last object.
 */
#include "tools/fftsolver/fields/EstimateWeights.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <string>

namespace tessaro::fft {

std::vector<double> objectVolumeWeights(const std::vector<double>& targetVolumes,
                                        const std::vector<unsigned>& colourOfObject,
                                        const std::vector<std::array<double, 3>>& extents,
                                        const std::vector<std::vector<std::uint32_t>>& entries)
{
    const std::size_t n = std::min(colourOfObject.size(), extents.size());
    // Runs over all objects before any sum is formed, because the colour indexes the 16 entries of
    // sums below.
    for (std::size_t i = 0; i < n; ++i)
        if (colourOfObject[i] > 15)
            fatalInputError("The object " + std::to_string(i) + " has the colour " + std::to_string(colourOfObject[i])
                            + "; object colours lie in 0 to 15");
    std::vector<double> weights(n, 0.0);
    std::array<double, 16> sums{};
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = extents[i];
        const double count = i < entries.size() ? double(entries[i].size()) : 0.0;
        weights[i] = count * (4.0 / 3.0) * M_PI * (e[0] / 2.0) * (e[1] / 2.0) * (e[2] / 2.0);
        sums[colourOfObject[i]] += weights[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned c = colourOfObject[i];
        // A colour past the end of the list gets target 0 and so zero weights. Raw weights 1 and 3
        // with target 8 become 2 and 6.
        const double target = c < targetVolumes.size() ? targetVolumes[c] : 0.0;
        // A colour without volume keeps its zero weights (no 0/0).
        weights[i] = sums[c] == 0.0 ? 0.0 : weights[i] * target / sums[c];
    }
    return weights;
}

double poissonRatioOfStiffness(const Eigen::Matrix<double, 6, 6>& stiffness)
{
    // The stiffness has to be invertible; an isotropic one gives S11 = 1/E and S21 = -nu/E, hence
    // nu.
    const Eigen::Matrix<double, 6, 6> s = stiffness.inverse();
    return -s(1, 0) / s(0, 0);
}

}  // namespace tessaro::fft
