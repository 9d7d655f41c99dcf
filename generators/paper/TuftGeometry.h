#pragma once

#include "core/numerics/BezierCurve.h"
#include "core/settings/Vec3.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;

// The geometry of a tuft mask cell: profile curves across (width, y) and
// along (length, x) a raised element, the inner and outer surfaces they span
// as triangles, the analytic plates that voxelize those surfaces, and the
// element a point belongs to. Lengths in metres; a curve's first coordinate
// is the horizontal position across the cell (0 = cell border), its second
// the height.

// The outline and the pattern of one cell.
struct TuftShape
{
    QString pattern;       // "Ridge", "Regular" or "Staggered"
    QString elementShape;  // "Ellipse", "Rectangle" or "Diamond"
    double cornerRadius = 0.0;
    double length = 0.0;  // cell size in x
    double width = 0.0;   // cell size in y
    int cellsX = 1;
    int cellsY = 1;
};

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

// The larger of the two curves' largest heights over t in [0.3, 1] (10001
// samples each).
double tuftHeight(const BezierCurve& outerWidth, const BezierCurve& outerLength);

// Points (x, y, 0) on the outline about the element centre, half sizes a (x)
// and b (y), angle theta in [0, 2 pi] from +x, corners rounded by r in [0, 1].
Vec3<double> rectanglePoint(double a, double b, double theta, double r);
Vec3<double> diamondPoint(double a, double b, double theta, double r);

// False when on some axis all three vertices lie below the domain's origin or
// all three above origin + length.
bool triangleTouchesDomain(const MaskTriangle& t, const Domain& domain);

// One surface of one cell from a width and a length curve; empty for an
// unknown pattern.
std::vector<MaskTriangle> createMaskTriangles(const BezierCurve& widthCurve, const BezierCurve& lengthCurve,
                                              const Domain& domain, const TuftShape& shape);

// A plate 2 v thick per triangle, then a cylinder of radius v along every
// edge that two triangles share exactly (two equal vertices), in pair order.
// Shared vertices are found through a vertex index, not by comparing all
// pairs; the result is the same.
std::vector<std::unique_ptr<BaseTAD>> createTriangleObjects(const std::vector<MaskTriangle>& triangles,
                                                            double voxelLength);
// The same with a thickness per triangle: a seam's diameter is the larger of
// its two triangles' thicknesses.
std::vector<std::unique_ptr<BaseTAD>> createTriangleObjects(const std::vector<MaskTriangle>& triangles,
                                                            const std::vector<double>& thicknesses);

// The mask grid of one cell (the mask domain's extents): 1 below the inner
// surface, 0 in the paper layer between the surfaces, 2 above the outer one.
// Each surface's plates are voxelized and closed (dilated and eroded by the
// squared radius K, from 6 on) until no pore path crosses them along z; K
// beyond the cell's squared diagonal in voxels gives up. None when the layer
// does not separate the bottom from the top.
std::unique_ptr<VG> createMaskGrid(const Domain& maskDomain, const BezierCurve& innerWidth,
                                   const BezierCurve& innerLength, const BezierCurve& outerWidth,
                                   const BezierCurve& outerLength, const TuftShape& shape, double voxelLength);

// The element of a point: x and y are wrapped into the cell in place (about
// the domain's origin), ix and iy count cells modulo the cell counts; with
// "Staggered" the corner elements have ix from cellsX on.
void elementIndex(Vec3<double>& p, const Domain& domain, const TuftShape& shape, int& ix, int& iy);

}  // namespace tessaro
