#pragma once

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::fft {

// The weights of the analytic estimate's objects: per object its entry
// count times the volume of the ellipsoid with its three extents as
// diameters, scaled per colour so that the weights of a colour add up to
// the colour's target volume. Objects beyond the shorter of the colour and
// extent lists are left out; an object without an entry list weighs 0, and
// so does every object of a colour whose weights sum to 0. Colour indices
// above 15 are a fatal input error.
std::vector<double> objectVolumeWeights(const std::vector<double>& targetVolumes,
                                        const std::vector<unsigned>& colourOfObject,
                                        const std::vector<std::array<double, 3>>& extents,
                                        const std::vector<std::vector<std::uint32_t>>& entries);

// -S21 / S11 of the compliance S = C^-1.
double poissonRatioOfStiffness(const Eigen::Matrix<double, 6, 6>& stiffness);

}  // namespace tessaro::fft
