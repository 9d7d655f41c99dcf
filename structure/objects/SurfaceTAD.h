#pragma once

#include "structure/objects/ListBaseTAD.h"

#include <vector>

namespace tessaro {

// A triangulated sheet with one thickness per triangle. The parts are one
// thick triangle per facet and a rounded fibre along every edge that two
// facets share, so the sheet has no gaps at its creases.
class SurfaceTAD : public ListBaseTAD
{
public:
    SurfaceTAD() = default;
    SurfaceTAD(PolygonList facets, std::vector<double> thicknesses);

    // Appends the parts for the current facets.
    void buildParts();
    const PolygonList& facets() const { return m_facets; }

    QString typeName() const override;
    bool contains(const Vec3<double>& p) const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    std::unique_ptr<BaseTAD> clone() const override;
    bool isResizable() const override;
    // The transforms act on the facets and rebuild the parts, so that a
    // saved surface is the transformed one.
    void translate(const Vec3<double>& v) override;
    void scale(double factor) override;
    void rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                const Vec3<double>& centre) override;

private:
    void rebuild();

    PolygonList m_facets;
    std::vector<double> m_thicknesses;
};

}  // namespace tessaro
