#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/CompactSizes.h"
#include "generators/objectgenerators/TADGenerator.h"

#include <array>

namespace tessaro {

// What the ellipsoid and box generators share: three sizes (independent or
// one coupled row), an orientation and, in variant 0, a centre record; their
// keys, checks and size bounds. The kinds differ in the object they build and
// in the margin about its centre.
class CompactShapeGenerator : public TADGenerator
{
public:
    ~CompactShapeGenerator() override;

    bool checkDistributions() override;
    bool prepareDomain(const Domain& domain) override;
    bool hasInnerMaterial() const override;

    OrientationDistribution orientationDistribution() const { return orientation; }
    CenterDistribution centerDistribution() const { return center; }
    // The three smallest and largest sizes the distributions in use can yield.
    std::array<double, 3> minimalSizes() const;
    std::array<double, 3> maximalSizes() const;

    bool coupled = false;
    std::array<ValueDistribution, 3> sizes;
    CoupledDistribution coupledSizes;
    OrientationDistribution orientation;
    CenterDistribution center;

protected:
    CompactShapeGenerator(int variant, const CompactSizeKeys& keys);

    // Sizes, orientation, then the centre where the variant or the release has it.
    void readShape(SettingsMap& map, int release);
    // "Type", sizes, orientation, then the centre where the variant has it.
    void writeShape(SettingsMap& map);
    bool checkMinimalShape(const Domain& domain, const QString& tooSmall, QString& message) const;
    bool checkMaximalShape(const Domain& domain, bool planar, int axis, const QString& periodicMessage,
                           const QString& fillingMessage, QString& message) const;

    int m_variant;

private:
    CompactSizeKeys m_keys;
};

}  // namespace tessaro
