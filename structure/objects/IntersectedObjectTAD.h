#pragma once

#include "structure/objects/CompositeFrame.h"
#include "structure/objects/ListBaseTAD.h"

namespace tessaro {

// The intersection of its parts; without parts it holds every point. Parts are
// kept as templates and placed copies as in CombinedObjectTAD.
class IntersectedObjectTAD : public ListBaseTAD
{
public:
    IntersectedObjectTAD();
    IntersectedObjectTAD(const Vec3<double>& position, double scalingFactor, const Vec3<double>& axis1,
                         const Vec3<double>& axis2);
    ~IntersectedObjectTAD() override;

    void addObject(std::unique_ptr<BaseTAD> object);
    std::unique_ptr<BaseTAD> placeObject(const BaseTAD& templ) const;
    // This object as a part placed by an enclosing composite's frame.
    std::unique_ptr<BaseTAD> placedCopy(const CompositeFrame& outer) const;
    void clearObjects();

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
    // Inside the intersection: the angles of the first part that answers.
    bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const override;
    bool providesOrientation() const override { return true; }

private:
    void placeAgain();

    CompositeFrame m_frame;
};

}  // namespace tessaro
