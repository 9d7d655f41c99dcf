#pragma once

#include <utility>
#include <vector>

namespace tessaro {

// What the pleat preview draws from, all lengths in one unit: the used layer
// thicknesses and their sum t, the height H, the radii of the medium's middle
// line in the bottom and the top fold, the straight length at top and bottom,
// the full opening angle in degrees and the voxel length.
struct PleatShape
{
    std::vector<double> layerThicknesses;
    double thickness = 0.0;
    double height = 0.0;
    double bottomRadius = 0.0;
    double topRadius = 0.0;
    double topLength = 0.0;
    double openingAngle = 0.0;
    double voxelLength = 0.0;

    double halfAngle() const;
    // computePleatNX for these values.
    int voxelCountX() const;
};

// False when the values cannot form a pleat: a negative layer, a radius below
// half the thickness, an opening angle outside -20 to 90 degrees, or a height
// not above both radii and the thickness (the dialog's own limits).
bool isPleatShapeDrawable(const PleatShape& shape);

// The outline of the medium band over one period, times unitFactor: along
// the inflow face to the right domain edge at NX v, up that edge by t and
// back along the face offset by t. Not closed; the last point is the offset
// of the first. The profile is sampled with 20 points per part.
std::vector<std::pair<double, double>> computeShapeOutline(const PleatShape& shape, double unitFactor);

}  // namespace tessaro
