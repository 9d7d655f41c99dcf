#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/TADGenerator.h"

namespace tessaro {

// Pyramids over a regular polygon, built as a straight fibre segment whose
// angular cross-section shrinks to the apex: diameter, height, frame, centre.
class PyramidGenerator : public TADGenerator
{
public:
    explicit PyramidGenerator(int variant);
    ~PyramidGenerator() override;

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

    ValueDistribution diameterDistribution() const { return diameter; }
    ValueDistribution lengthDistribution() const { return length; }
    OrientationDistribution orientationDistribution() const { return orientation; }
    CenterDistribution centerDistribution() const { return center; }
    double lastMargin() const { return m_lastMargin; }

    ValueDistribution diameter;
    ValueDistribution length;
    OrientationDistribution orientation;
    CenterDistribution center;
    int numberOfEdges = 5;

private:
    int m_variant;
    // Centre to base vertex of the most recent pyramid; 0 before the first.
    double m_lastMargin = 0.0;
};

}  // namespace tessaro
