#pragma once

#include "structure/objects/SphereBaseTAD.h"

#include <array>

namespace tessaro {

// A spherical shell between the inner (cavity) and the outer radius, both
// boundaries included. Random orientation as for SphereTAD.
class HollowSphereTAD : public SphereBaseTAD
{
public:
    HollowSphereTAD();
    HollowSphereTAD(const Vec3<double>& centre, double outerRadius, double innerRadius);

    QString typeName() const override;
    Vec3<double> position() const override;
    bool contains(const Vec3<double>& p) const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    std::unique_ptr<BaseTAD> clone() const override;
    double radius() const override;
    bool isResizable() const override;
    void translate(const Vec3<double>& v) override;
    void scale(double factor) override;
    void rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                const Vec3<double>& centre) override;
    bool hasVolume() const override;
    // The closed surface as triangles (Polygon records with zero normals).
    bool canTriangulate(QString& reason) const override;
    void triangulate(PolygonList& list, unsigned resolution) const override;
    bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const override;
    bool providesOrientation() const override { return true; }
    bool isHollow() const override;
    // The solid sphere of the outer radius.
    std::unique_ptr<BaseTAD> makeFilledObject() const override;
    bool canGrow() const override;
    // The shell thickens on both sides; the cavity closes at radius 0.
    void grow(double d) override;
    void setCenter(const Vec3<double>& p) override;

private:
    void setRadii(double outer, double inner);

    double m_outerRadius = 0.0;
    double m_innerRadius = 0.0;
    double m_outerSquared = 0.0;
    double m_innerSquared = 0.0;
    Vec3<double> m_centre;
    std::array<double, 3> m_orientationAngles{};
};

}  // namespace tessaro
