#pragma once

#include "tools/generators/foam/FoamNetwork.h"
#include "tools/generators/foam/FoamParameters.h"
#include "tools/generators/foam/KelvinCell.h"

#include <memory>
#include <vector>

namespace tessaro {
class BaseTAD;
class Domain;
}  // namespace tessaro

namespace tessaro::foam {

// What a strut object stands for; the driver writes kind 1 with the strut
// material and kind 4, the cavity of a hollow strut, with ID 0 after them.
enum StrutKind { StrutOuter = 1, StrutCavity = 4 };

using ObjectList = std::vector<std::unique_ptr<BaseTAD>>;

// The fibre objects of the strut A-B shifted by offset: one rounded fibre of
// the drawn diameter, then for hollow struts its cavity (wall thickness drawn
// too, also for solid struts, so the stream of draws does not depend on the
// profile). EdgeThinning > 0 gives ten tapered segments with the radius
// r (1 - (1 - q^2) t), q from -1 at A to 1 at B. Appends one kind per object.
ObjectList makeStrutObjects(FoamParameters& p, const Vec3<double>& a, const Vec3<double>& b,
                            const Vec3<double>& offset, std::vector<int>& kinds);

// A plate of drawn thickness on a Kelvin face, shifted by offset. Takes over
// the polygon.
std::unique_ptr<BaseTAD> makeKelvinFaceObject(FoamParameters& p, Polyline& polygon, const Vec3<double>& offset);

// A fan of thick triangles from the centroid of a random-foam face over its
// node centres sorted by angle about the mean normal. accepted is false when
// a triangle tilts more than 60 degrees against that normal: the face is not
// planar enough to stand for a wall and the caller drops it whole.
ObjectList makeFaceTriangles(FoamParameters& p, FoamFace&& face, const Domain& domain, bool& accepted);

}  // namespace tessaro::foam
