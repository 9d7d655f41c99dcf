/*
 * Declares a generator for flat polygonal plates that plugs into the TADGenerator interface, so
 * TADGenerator::create can return it for a matching type text and callers can use it through the
 * base class alone.
 */
#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/TADGenerator.h"

namespace tessaro {

// Flat polygonal plates: thickness, number of rays, one length per ray (the
// rays 360/n degrees apart), centre, frame.
class PlanarPolyhedronGenerator : public TADGenerator
{
public:
    explicit PlanarPolyhedronGenerator(int variant);
    ~PlanarPolyhedronGenerator() override;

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

    // Returns a copy, so changing the result leaves the generator as it was; to alter the setting,
    // write to the public member orientation.
    OrientationDistribution orientationDistribution() const { return orientation; }

    // A distribution rather than the fixed count of PyramidGenerator; a count of 5 puts
    // neighbouring rays 72 degrees apart.
    IntValueDistribution numberOfEdges;
    ValueDistribution thickness;
    ValueDistribution rayLength;
    OrientationDistribution orientation;
    CenterDistribution center;

private:
    int m_variant;
};

}  // namespace tessaro
