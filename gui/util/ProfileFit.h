#pragma once

#include <vector>

namespace tessaro {

// The piecewise-linear model of a per-layer profile: the polyline through
// (x1, y1) .. (x4, y4), break points as 0-based layer indices.
struct ProfileFit
{
    int x1 = 0, x2 = 0, x3 = 0, x4 = 0;
    double y1 = 0, y2 = 0, y3 = 0, y4 = 0;
    // Layers between the middles of the rising and the falling ramp.
    double t = 0;
    int n = 0;
    // Sum of squared differences between model and profile.
    double err = 0;
};

// Methods: 0 constant, 1 trapezoid (x2, x3 searched), 2 as 1 with x1, x4
// searched too, 3 straight line, 4 trapezoid with a sloped plateau, 5 as 4
// with all break points searched. Throws std::out_of_range for an empty profile.
ProfileFit fitLayerProfile(const std::vector<double>& profile, int method);
ProfileFit evaluateProfileModel(int x1, int x2, int x3, int x4, const std::vector<double>& profile, int method);
ProfileFit fitOneAmplitude(int x1, int x2, int x3, int x4, const std::vector<double>& profile, int method);
ProfileFit fitTwoAmplitudes(int x1, int x2, int x3, int x4, const std::vector<double>& profile, int method);

}  // namespace tessaro
