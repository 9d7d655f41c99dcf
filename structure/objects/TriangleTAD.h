#pragma once

#include <cstdio>

#include "structure/objects/SphereBaseTAD.h"

#include <array>

namespace tessaro {

// A thick triangle: the slab of the given thickness centred on the
// triangle's plane, cut by three side planes, each containing one edge and
// the side direction. The corners are relative to the reference point,
// which lies inside the triangle.
class TriangleTAD : public SphereBaseTAD
{
public:
    TriangleTAD();
    TriangleTAD(const Vec3<double>& position, const Vec3<double>& corner1, const Vec3<double>& corner2,
                const Vec3<double>& corner3, double thickness, const Vec3<double>& normal);

    void updateGeometry();
    const std::array<Vec3<double>, 3>& corners() const { return m_corners; }
    double thickness() const { return m_thickness; }

    QString typeName() const override;
    Vec3<double> position() const override;
    bool contains(const Vec3<double>& p) const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    std::unique_ptr<BaseTAD> clone() const override;
    double radius() const override;
    bool isResizable() const override;
    // The closed surface as triangles (Polygon records with zero normals).
    bool canTriangulate(QString& reason) const override;
    void triangulate(PolygonList& list, unsigned resolution) const override;
    bool canWriteVrml() const override;
    bool writeVrml(std::FILE* file, double red, double green, double blue, unsigned resolution,
                   double scale) const override;
    void translate(const Vec3<double>& v) override;
    void scale(double factor) override;
    void rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                const Vec3<double>& centre) override;
    void setCenter(const Vec3<double>& p) override;

private:
    Vec3<double> m_position;
    std::array<Vec3<double>, 3> m_corners{};
    double m_thickness = 0.0;
    Vec3<double> m_normal{1, 0, 0};
    double m_radius = 0.0;
    double m_halfThickness = 0.0;
    Vec3<double> m_planeNormal;
    std::array<Vec3<double>, 3> m_edgeNormals{};
    std::array<double, 3> m_edgeOffsets{};
};

}  // namespace tessaro
