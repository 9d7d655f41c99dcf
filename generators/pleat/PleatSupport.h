#pragma once

#include <functional>
#include <memory>

namespace tessaro {

class BaseTAD;
struct PleatProfile;

// The kind of one pleat support, inner or outer; a pair selects one of the
// nine pleat commands. Any other value counts as none.
enum PleatSupportMode : int
{
    PleatNetting = 0,
    PleatWeave = 1,
    PleatNoSupport = 2
};

// The undulation of a warp or weft along its length s for the weave type (0
// plain, 1 twill 2/1, 2 twill 2/2; 0 for any other type), in [-1, 1].
double weaveWave(int type, double s, double period);

// The values of one support as its parameter lists hold them. The first
// family is the inward wires (warp), the second the outward wires (weft).
// Lengths in metres, angles in degrees.
struct PleatSupportParams
{
    bool weave = false;
    bool inner = true;
    double alpha = 90.0;  // angle between the families
    double tau = 0.0;     // tilt of the pair about the medium normal
    double p1 = 0.0, p2 = 0.0;
    double a1 = 0.0, b1 = 0.0;  // first family diameter in-plane, out-of-plane
    double a2 = 0.0, b2 = 0.0;
    double w = 0.0;   // interpenetration of the families
    double e = 0.0;   // penetration into the medium
    double rb = 0.0;  // bend line position between the families, 0 to 1
    double m = 0.0;   // shift of the first family across the pleat top
    double sx = 0.0, sy = 0.0;
    int type = 0;
};

// Where the wires of one support lie: the families' angles to the fold
// direction y, their spacings along y (A, B), the second family's shift along
// y (C), the distance of the family axes (D) and the bend line's offset g
// from the profile against its normal (positive towards the inflow side).
struct PleatSupportPlacement
{
    double tau = 0.0;
    double beta1 = 0.0, beta2 = 0.0;
    double A = 0.0, B = 0.0, C = 0.0, D = 0.0, g = 0.0;
};

// t is the total medium thickness.
PleatSupportPlacement placePleatSupport(const PleatSupportParams& p, double t);

// What the wires follow: the pleat and the domain.
struct PleatFrame
{
    double H = 0.0;  // pleat height
    double t = 0.0;  // total medium thickness
    double v = 0.0;
    double r1 = 0.0, r2 = 0.0;  // profile's bottom and top arc radii
    double L = 0.0;
    double f = 0.0;  // half opening angle, radians
    double depth = 0.0;
    double z0 = 0.0;  // bottom of the medium: the inflow region in whole voxels
    int NX = 0, NY = 0, NZ = 0;
};

// Builds every wire of one support that reaches the domain and hands it to
// sink with its family (0 first, 1 second), in the order first wire k, second
// wire k for k from -kmax to kmax. Returns the number of wires.
int generatePleatSupport(const PleatFrame& frame, const PleatSupportParams& p, const PleatSupportPlacement& place,
                         const std::function<void(std::unique_ptr<BaseTAD>, int family)>& sink);

}  // namespace tessaro
