#pragma once

#include <cstdio>

#include "structure/objects/SphereBaseTAD.h"

#include <vector>

namespace tessaro {

// A straight prism over a star-shaped planar polygon given by rays from the
// centre (a length per ray and the angle in degrees to the next ray), with an
// axis and a thickness centred on the polygon plane.
class PlanarPolyhedronTAD : public SphereBaseTAD
{
public:
    PlanarPolyhedronTAD() = default;
    PlanarPolyhedronTAD(const Vec3<double>& position, const Vec3<double>& axis1, const Vec3<double>& axis2,
                        double thickness, const std::vector<double>& rayLengths,
                        const std::vector<double>& rayAngles);

    // Validates and stores the description, then derives the polygon.
    bool setGeometry(const Vec3<double>& position, const Vec3<double>& axis1, const Vec3<double>& axis2,
                     double thickness, const std::vector<double>& rayLengths, const std::vector<double>& rayAngles,
                     QString& errorText);
    void updateRadius();
    void buildPolygon();
    void setThickness(double t);
    const std::vector<Vec3<double>>& corners() const { return m_corners; }
    double thickness() const { return m_thickness; }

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
    bool canWriteVrml() const override;
    bool writeVrml(std::FILE* file, double red, double green, double blue, unsigned resolution,
                   double scale) const override;
    bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const override;
    bool providesOrientation() const override { return true; }
    bool canGrow() const override;
    void grow(double d) override;
    void setCenter(const Vec3<double>& p) override;

private:
    void reapply();

    std::vector<double> m_rayLengths;
    std::vector<double> m_rayAngles;
    double m_thickness = 0.0;
    Vec3<double> m_position;
    double m_radius = 0.0;
    Vec3<double> m_axis1;
    Vec3<double> m_axis2;
    Vec3<double> m_axis3;
    std::vector<Vec3<double>> m_corners;
    std::vector<Vec3<double>> m_edgeNormals;
    std::vector<Vec3<double>> m_spokeNormals;
};

}  // namespace tessaro
