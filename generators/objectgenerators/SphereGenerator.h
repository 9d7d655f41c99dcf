/*
 * Declares the sphere generator, which keeps its two distributions private and lets callers read
 * or replace them as whole values through the accessors below.
 */
#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/TADGenerator.h"

namespace tessaro {

// Solid spheres: a diameter, then a centre; the sphere object draws its own
// orientation angles after that.
class SphereGenerator : public TADGenerator
{
public:
    explicit SphereGenerator(int variant);
    ~SphereGenerator() override;

    QString name() const override;
    std::unique_ptr<BaseTAD> createObject(const Domain& domain) override;
    bool placeObject(BaseTAD& object, const Domain& domain) override;
    bool readFromMap(SettingsMap& map, int release) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkDistributions() override;
    bool prepareDomain(const Domain& domain) override;
    bool checkMinimalSize(const Domain& domain, QString& message) override;
    bool checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message) override;
    bool hasInnerMaterial() const override;

    // The getters return copies; to change a setting, take the copy, alter it and hand it back
    // through the setter.
    ValueDistribution diameterDistribution() const { return m_diameter; }
    CenterDistribution centerDistribution() const { return m_center; }
    // Takes over the distribution without checking it; prepareDomain and the size checks do that
    // later.
    void setDiameterDistribution(const ValueDistribution& d) { m_diameter = d; }
    void setCenterDistribution(const CenterDistribution& c) { m_center = c; }

private:
    int m_variant;
    // Holds diameters, not radii: createObject halves each draw, and the size checks compare the
    // full value.
    ValueDistribution m_diameter;
    CenterDistribution m_center;
};

}  // namespace tessaro
