#pragma once

#include "app/commands/Cmd.h"
#include "core/settings/Vec3.h"
#include "generators/paper/TuftGeometry.h"

#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;

// "Chartane:Mask": an embossing mask over a periodic lattice of cells, a thick
// surface z(x, y) = base + one logistic bump per element (superellipse
// outlines, elements at the cell centres and, by pattern, at the corners or in
// pairs), made of triangle plates whose thickness follows the height and of
// seam cylinders. "Homogenous" makes the mask the structure; "Fiber" moves the
// fibres in memory in height into the mask material, each at a random level.
class PatternMaskCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Chartane:Mask"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    // Ends with the mask size and the element centres.
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // Fills the mask size and the element centre list.
    int computeElementCenters();
    // Metres in mask coordinates.
    double maskHeight(double x, double y) const;
    std::vector<MaskTriangle> createSupportingTriangles(const Domain& domain, std::vector<double>& thicknesses) const;
    // Tb at the base level, Tm halfway up the bumps, Tt on top.
    double triangleThickness(const MaskTriangle& t) const;
    // A point's height at level r inside the mask material of its column; its
    // own z in a column without material.
    double maskLayerHeight(const Vec3<double>& point, double r, const Domain& domain, const VG& mask,
                           bool* inMaterial = nullptr) const;
    // A fibre's points at level r, each keeping its height above the fibre's
    // mean unless the fibres lie on the mask; a point whose column holds no
    // mask material stays where it is.
    std::vector<Vec3<double>> pointsOnMask(std::vector<Vec3<double>> points, double r, const Domain& domain,
                                           const VG& mask) const;

    // The polyline of a curved or general fibre, the position of any other
    // object; setting them back re-aligns a fibre's profiles and joint planes
    // and moves other objects by their first point.
    static std::vector<Vec3<double>> fiberPoints(const BaseTAD& object);
    static void setFiberPoints(BaseTAD& object, const std::vector<Vec3<double>>& points);

    int maskNX() const { return m_nx; }
    int maskNY() const { return m_ny; }
    int maskNZ() const { return m_nz; }
    const std::vector<Vec3<double>>& elementCenters() const { return m_centers; }

private:
    bool fiberMode() const { return m_maskMode == QLatin1String("Fiber"); }
    bool smallCircle() const { return m_pattern == QLatin1String("SmallCircle"); }

    double m_voxelLength = 0.0;
    int m_cellsX = 0;
    int m_cellsY = 0;
    double m_pitchX = 0.0;
    double m_pitchY = 0.0;
    double m_height = 0.0;
    QString m_pattern;
    double m_maskLengthX = 0.0;  // MaskLengthX1 with "SmallCircle"
    double m_maskLengthX2 = 0.0;
    double m_distance = 0.0;
    double m_maskLengthY = 0.0;
    double m_maskHeight = 0.0;
    double m_thicknessBottom = 0.0;
    double m_thicknessMiddle = 0.0;
    double m_thicknessTop = 0.0;
    double m_steepness = 0.0;
    double m_deformationX = 0.0;
    double m_deformationY = 0.0;
    QString m_maskMode;
    bool m_fibersOnMask = false;

    int m_nx = 0;
    int m_ny = 0;
    int m_nz = 0;
    std::vector<Vec3<double>> m_centers;
    std::size_t m_latticeCenters = 0;
};

}  // namespace tessaro
