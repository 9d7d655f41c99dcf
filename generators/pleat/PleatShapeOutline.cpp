/*
 * Turns the values of the pleat preview into a polyline around the medium band. The radii given
 * for the middle line become those of the inflow face, the profile routine samples that face, and
 * a second walk backwards along the normals adds the other face. isPleatShapeDrawable is a
 * separate test that computeShapeOutline does not make itself.
 */
#include "generators/pleat/PleatShapeOutline.h"

#include "generators/pleat/PleatGeometry.h"

#include <cmath>

namespace tessaro {

double PleatShape::halfAngle() const
{
    return openingAngle * 0.5 * M_PI / 180.0;
}

int PleatShape::voxelCountX() const
{
    // The inflow face lies inside the top fold and outside the bottom one, so half the thickness
    // is taken from one radius and added to the other.
    return computePleatNX(height, thickness, voxelLength, topRadius - thickness / 2.0,
                          bottomRadius + thickness / 2.0, halfAngle(), topLength);
}

bool isPleatShapeDrawable(const PleatShape& shape)
{
    for (const double layer : shape.layerThicknesses)
        if (layer < 0.0)
            return false;
    const double halfThickness = shape.thickness / 2.0;
    if (shape.topRadius < halfThickness || shape.bottomRadius < halfThickness)
        return false;
    if (shape.openingAngle > 90.0 || shape.openingAngle < -20.0)
        return false;
    // With radii of 2 and 2 and a thickness of 1 the height must be above 5; 5 itself is refused.
    return shape.height > shape.topRadius + shape.bottomRadius + shape.thickness;
}

std::vector<std::pair<double, double>> computeShapeOutline(const PleatShape& shape, double unitFactor)
{
    const double t = shape.thickness;
    const double width = shape.voxelCountX() * shape.voxelLength;
    PleatProfile p;
    computePleatProfile(shape.topRadius - t / 2.0, shape.bottomRadius + t / 2.0, shape.topLength,
                        shape.height - t, shape.halfAngle(), 20, 20, 20, 20, p, width / 2.0, false);
    const std::size_t n = p.size();
    std::vector<std::pair<double, double>> outline;
    outline.reserve(2 * n);
    // The last point is put exactly on the domain edge, x = NX v and z = 0, whatever rounding the
    // profile carries.
    for (std::size_t i = 0; i < n; ++i)
        outline.emplace_back(i + 1 == n ? width : p.x[i], i + 1 == n ? 0.0 : p.z[i]);
    // The normals are unit vectors already; dividing by their length keeps
    // the offset exact whatever the profile routine returns.
    for (std::size_t i = n; i-- > 0;) {
        if (i + 1 == n) {
            outline.emplace_back(width, t);
            continue;
        }
        const double d = std::hypot(p.nx[i], p.nz[i]);
        outline.emplace_back(p.x[i] + t * p.nx[i] / d, p.z[i] + t * p.nz[i] / d);
    }
    for (auto& [x, y] : outline) {
        x *= unitFactor;
        y *= unitFactor;
    }
    return outline;
}

}  // namespace tessaro
