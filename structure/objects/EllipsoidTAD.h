#pragma once

#include <cstdio>

#include "structure/objects/SphereBaseTAD.h"

#include <array>

namespace tessaro {

// An ellipsoid with semi-axes r1, r2, r3 along the orthonormal right-handed
// axes A1, A2, A3; A3 is always derived from A1 and A2. The boundary belongs
// to it.
class EllipsoidTAD : public SphereBaseTAD
{
public:
    EllipsoidTAD();
    EllipsoidTAD(const Vec3<double>& centre, const Vec3<double>& axis1, const Vec3<double>& axis2, double r1,
                 double r2, double r3);

    QString typeName() const override;
    Vec3<double> position() const override;
    bool contains(const Vec3<double>& p) const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    std::unique_ptr<BaseTAD> clone() const override;
    // The largest semi-axis.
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
    bool canWriteVrml() const override;
    bool writeVrml(std::FILE* file, double red, double green, double blue, unsigned resolution,
                   double scale) const override;
    bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const override;
    bool providesOrientation() const override { return true; }
    bool canGrow() const override;
    void grow(double d) override;
    void setCenter(const Vec3<double>& p) override;

private:
    std::array<double, 3> m_semiAxes{};
    Vec3<double> m_centre;
    std::array<Vec3<double>, 3> m_axes{Vec3<double>(1.0, 0.0, 0.0), Vec3<double>(0.0, 1.0, 0.0),
                                       Vec3<double>(0.0, 0.0, 1.0)};
};

}  // namespace tessaro
