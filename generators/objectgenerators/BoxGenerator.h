#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/TADGenerator.h"

#include <array>

namespace tessaro {

// Boxes: three side lengths (independent or one coupled row), a centre,
// then a frame; edges optionally rounded.
class BoxGenerator : public TADGenerator
{
public:
    explicit BoxGenerator(int variant);
    ~BoxGenerator() override;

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

    ValueDistribution lengthDistribution1() const { return sizes[0]; }
    ValueDistribution lengthDistribution2() const { return sizes[1]; }
    ValueDistribution lengthDistribution3() const { return sizes[2]; }
    CoupledDistribution coupledLengthDistribution() const { return coupledSizes; }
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
    double cornerRadius = 0.0;
    int cornerMode = 0;

private:
    int m_variant;
};

}  // namespace tessaro
