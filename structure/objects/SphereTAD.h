#pragma once

#include <cstdio>

#include "structure/objects/SphereBaseTAD.h"

#include <array>

namespace tessaro {

// A solid sphere; the boundary belongs to it. Every constructor draws a random
// orientation from the program-wide generator, so orientationAt is uniform
// over all rotations; the angles are never stored in the parameter block.
class SphereTAD : public SphereBaseTAD
{
public:
    SphereTAD();
    SphereTAD(const Vec3<double>& centre, double radius);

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
    bool canWriteSolidModel() const override;
    bool writeSolidModel(unsigned long body, unsigned long first, unsigned long& next,
                         std::FILE* file) const override;
    bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const override;
    bool providesOrientation() const override { return true; }
    bool canGrow() const override;
    void grow(double d) override;
    void setCenter(const Vec3<double>& p) override;

private:
    void setRadius(double r);

    double m_radius = 0.0;
    double m_radiusSquared = 0.0;
    Vec3<double> m_centre;
    std::array<double, 3> m_orientationAngles{};
};

// Draws phi, theta, psi of a uniformly random rotation, in this order.
std::array<double, 3> drawOrientationAngles();

}  // namespace tessaro
