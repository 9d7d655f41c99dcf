#pragma once

#include <cstdio>

#include "structure/objects/SphereBaseTAD.h"

#include <vector>

namespace tessaro {

// The convex hull of a cloud of points given relative to a reference point,
// found by testing every point triple and kept as triangular facets whose
// normals point into the body.
class ConvexPolyhedronTAD : public SphereBaseTAD
{
public:
    ConvexPolyhedronTAD() = default;
    ConvexPolyhedronTAD(const Vec3<double>& position, std::vector<Vec3<double>> points);

    // Fills facets with the hull triangles and returns the hull vertices in
    // the order first met.
    static std::vector<Vec3<double>> buildHull(const std::vector<Vec3<double>>& points, PolygonList& facets);
    static std::vector<Vec3<double>> hullVertices(const std::vector<Vec3<double>>& points);
    void updateRadius();
    // Smallest interior angle of all facets, radians; untouched without facets.
    void minFaceAngle(double& angle) const;
    const std::vector<Vec3<double>>& vertices() const { return m_vertices; }
    const PolygonList& facets() const { return m_facets; }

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
    std::vector<Vec3<double>> m_vertices;
    PolygonList m_facets;
    double m_radius = 0.0;
};

}  // namespace tessaro
