#pragma once

#include <cstdio>

#include "structure/objects/SphereBaseTAD.h"

#include <array>
#include <cstdint>

namespace tessaro {

// A box with half side lengths a, b, c along the orthonormal right-handed axes
// A1, A2, A3, optionally with rounded edges of radius rc: corner mode 0 sharp,
// 1 only the four edges parallel to A3, anything else all edges and corners.
// Faces belong to the box.
class BoxTAD : public SphereBaseTAD
{
public:
    BoxTAD();
    // Lengths are full side lengths.
    BoxTAD(const Vec3<double>& centre, const Vec3<double>& axis1, const Vec3<double>& axis2, double length1,
           double length2, double length3, double cornerRadius, std::int32_t cornerMode);

    QString typeName() const override;
    Vec3<double> position() const override;
    bool contains(const Vec3<double>& p) const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    std::unique_ptr<BaseTAD> clone() const override;
    // The half diagonal; rounding is ignored.
    double radius() const override;
    bool isResizable() const override;
    void translate(const Vec3<double>& v) override;
    // Lengths and corner radius scale.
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
    // Each side length grows by 2d; the corner radius stays.
    void grow(double d) override;
    void setCenter(const Vec3<double>& p) override;

    // Maps the three points from box coordinates to world coordinates
    // (centre + x·A1 + y·A2 + z·A3), in place.
    void boxToWorld(Vec3<double>& p, Vec3<double>& q, Vec3<double>& s) const;
    // Maps the three points (overwriting them) and appends the triangle with
    // a zero normal.
    void addBoxTriangle(PolygonList& list, Vec3<double>& p1, Vec3<double>& p2, Vec3<double>& p3) const;

private:
    void setCornerRadius(double r);

    std::array<double, 3> m_halfLengths{};
    double m_cornerRadius = 0.0;
    double m_cornerRadiusSquared = 0.0;
    Vec3<double> m_centre;
    std::array<Vec3<double>, 3> m_axes{Vec3<double>(1.0, 0.0, 0.0), Vec3<double>(0.0, 1.0, 0.0),
                                       Vec3<double>(0.0, 0.0, 1.0)};
    std::int32_t m_cornerMode = 0;
};

}  // namespace tessaro
