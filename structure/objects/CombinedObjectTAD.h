#pragma once

#include <cstdio>

#include "structure/objects/CompositeFrame.h"
#include "structure/objects/ListBaseTAD.h"

#include <vector>

namespace tessaro {

// The union of the additive parts minus the union of the subtractive ones,
// whatever their order. Each part is kept as a template in the composite's
// frame and as a placed copy in world coordinates (the part list).
class CombinedObjectTAD : public ListBaseTAD
{
public:
    CombinedObjectTAD();
    CombinedObjectTAD(const Vec3<double>& position, double scalingFactor, const Vec3<double>& axis1,
                      const Vec3<double>& axis2);
    ~CombinedObjectTAD() override;

    // Takes the object as a new template and appends its placed copy.
    void addObject(std::unique_ptr<BaseTAD> object, bool additive);
    // As addObject for each object in turn.
    void addObjects(std::vector<std::unique_ptr<BaseTAD>> list, bool additive);
    // Parts whose copies touch nothing shared (no random draws, as a sphere's
    // copy makes) may be placed side by side on the program's threads; off
    // by default. Copies of the composite keep the setting.
    void setParallelParts(bool on) { m_parallelParts = on; }
    bool parallelParts() const { return m_parallelParts; }
    std::unique_ptr<BaseTAD> placeObject(const BaseTAD& templ) const;
    // This object as a part placed by an enclosing composite's frame.
    std::unique_ptr<BaseTAD> placedCopy(const CompositeFrame& outer) const;
    void clearObjects();
    // Destroys part, template and flag at index; out-of-range indices are ignored.
    void removeObject(int index);
    // True while no part added since the list was last empty is subtractive.
    bool isUnion() const;
    bool isAdditive(int index) const;

    QString typeName() const override;
    Vec3<double> position() const override;
    bool contains(const Vec3<double>& p) const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    std::unique_ptr<BaseTAD> clone() const override;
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
    // The angles of the first additive part that holds p.
    bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const override;
    bool providesOrientation() const override { return true; }

private:
    void placeAgain();
    int partThreads() const;
    bool unionOfFlags() const;

    CompositeFrame m_frame;
    std::vector<bool> m_additive;
    bool m_isUnion = true;
    bool m_parallelParts = false;
};

}  // namespace tessaro
