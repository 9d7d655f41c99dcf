#pragma once

#include "core/numerics/BezierCurve.h"
#include "core/settings/Vec3.h"

#include <array>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;

// What the tuft and height-field masks share: the profile curves across
// (width, y) and along (length, x) a raised element, the triangles of a
// surface and the analytic plates that voxelize them. Lengths in metres; a
// curve's first coordinate is the horizontal position across the cell (0 =
// cell border), its second the height.

struct MaskTriangle
{
    std::array<Vec3<double>, 3> v;
    // (V2 - V1) x (V0 - V1), normalised; zero for a degenerate triangle.
    Vec3<double> normal() const;
};

// The control polygon spans three neighbouring cells so that the curve goes
// on periodically: (-size, 0), then per cell centre c the flank points
// (c - w_j/2, h_j) upwards and (c + w_j/2, h_j) downwards, each `repetitions`
// times, then (2 size, 0). Widths and heights pair by position; the shorter
// list decides.
BezierCurve makeTuftCurve(double size, const std::vector<double>& widths, const std::vector<double>& heights,
                          int repetitions);
// The control polygon of that curve.
std::vector<Point2> tuftControlPoints(double size, const std::vector<double>& widths,
                                      const std::vector<double>& heights, int repetitions);

// False when on some axis all three vertices lie below the domain's origin or
// all three above origin + length.
bool triangleTouchesDomain(const MaskTriangle& t, const Domain& domain);

// A plate per triangle of its own thickness, then a cylinder along every
// edge that two triangles share exactly (two equal vertices), in pair order,
// its diameter the larger of the two triangles' thicknesses. Shared vertices
// are found through a vertex index, not by comparing all pairs; the result
// is the same.
std::vector<std::unique_ptr<BaseTAD>> createTriangleObjects(const std::vector<MaskTriangle>& triangles,
                                                            const std::vector<double>& thicknesses);

}  // namespace tessaro
