#pragma once

#include "core/settings/Vec3.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tessaro {

class FiberBaseTAD;

// The voxels of a straight fibre of constant circular profile along one grid
// row, from the row's line against the fibre: a quadratic for the mantle (and
// for each rounded cap), a linear bound for each flat or cut end. Each row
// gives two index ranges: `outer` holds every voxel centre the fibre's own
// inside test can accept, `inner` only centres at least a margin inside, which
// that test accepts whatever its rounding. The voxelizer takes the inner range
// as it stands and asks the inside test only for the few centres between the
// two, so it finds the same voxels as testing every candidate.
//
// The margin is 1e-7 of the scene's coordinate scale, far above the rounding
// of either computation and far below a voxel. Rows run along an axis that is
// not the fibre's main axis, so the mantle's quadratic has a leading
// coefficient of at least 1/2 and stays well conditioned. Read-only after
// construction; the voxelization threads share it. Cost: O(1) per row.
class RoundFibreRows
{
public:
    // Index ranges along the row, ascending; a range with lo > hi is empty.
    struct Row
    {
        std::int64_t outerLo = 0;
        std::int64_t outerHi = -1;
        std::int64_t innerLo = 0;
        std::int64_t innerHi = -1;
    };

    // For a finite or infinite straight fibre with a constant circular profile
    // (and cut ends not parallel to the axis); nothing for any other object.
    // rowAxis is the axis the rows run along, origin the grid's origin along
    // it, h its voxel length and extent its largest coordinate magnitude.
    static std::optional<RoundFibreRows> of(const FiberBaseTAD& fibre, int rowAxis, double origin, double h,
                                            double extent);

    // The row through the voxel centres at coordinate x1 along the axis
    // after the row axis ((rowAxis + 1) mod 3) and x2 along the one after
    // that, clipped to [lo, hi]. Plain doubles, not a vector: the voxelizer
    // has just written them one by one.
    Row row(double x1, double x2, std::int64_t lo, std::int64_t hi) const;

private:
    enum class End
    {
        Flat,
        Cut,
        Rounded
    };

    RoundFibreRows() = default;

    Vec3<double> m_centre;
    Vec3<double> m_axis;
    double m_halfLength = 0.0;
    double m_radius = 0.0;
    bool m_finite = false;
    std::array<End, 2> m_ends{End::Flat, End::Flat};
    std::array<Vec3<double>, 2> m_endPoints;
    // Unit normals of the cut ends, pointing out of the fibre.
    std::array<Vec3<double>, 2> m_normals;
    // The row's span for radius rho and a margin m added to every bound.
    void span(const Vec3<double>& x0, double g0, double b, double c, double rho, double m, double& lo,
              double& hi) const;

    int m_rowAxis = 0;
    // The centre's and the axis' components along the row axis k and the
    // two others.
    double m_c1 = 0.0;
    double m_c2 = 0.0;
    double m_a1 = 0.0;
    double m_a2 = 0.0;
    double m_ak = 0.0;
    double m_margin = 0.0;
    // Per fibre, so that a row costs no division but by nothing: the
    // across-axis quadratic's leading coefficient 1 - D_k^2 and its inverse,
    // D_k's inverse (0 for D_k = 0), the cut normals' inverse k-components,
    // and u -> (c_k + u - o) / h - 0.5 as u * m_invH + m_base.
    double m_a = 1.0;
    double m_invA = 1.0;
    double m_invD = 0.0;
    std::array<double, 2> m_invNormal{};
    // Flat ends or none; a and the squared radii, widened and narrowed.
    bool m_plain = false;
    double m_outerA = 0.0;
    double m_innerA = 0.0;
    double m_invH = 1.0;
    double m_base = 0.0;
};

}  // namespace tessaro
