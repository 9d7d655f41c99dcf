/*
 * Declares a generator that holds its distributions by value and hands them out as copies, so
 * changing a returned distribution affects the generator only after it is passed back through a
 * setter. The centre distribution has no setter and gets its settings from readFromMap.
 */
#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/TADGenerator.h"

namespace tessaro {

// Spherical shells: outer diameter, wall thickness, then a centre. A wall
// thicker than the radius gives a shell without cavity.
class HollowSphereGenerator : public TADGenerator
{
public:
    explicit HollowSphereGenerator(int variant);
    ~HollowSphereGenerator() override;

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

    ValueDistribution diameterDistribution() const { return m_diameter; }
    ValueDistribution wallThicknessDistribution() const { return m_wall; }
    CenterDistribution centerDistribution() const { return m_center; }
    void setDiameterDistribution(const ValueDistribution& d) { m_diameter = d; }
    void setWallThicknessDistribution(const ValueDistribution& d) { m_wall = d; }

private:
    // With 0 the centre block is written and the centre distribution is checked in prepareDomain;
    // other values skip both.
    int m_variant;
    // Outer diameter, halved in createObject.
    ValueDistribution m_diameter;
    ValueDistribution m_wall;
    // Rebound to the domain and the current outer radius before each draw, so createObject and
    // placeObject both change it.
    CenterDistribution m_center;
};

}  // namespace tessaro
