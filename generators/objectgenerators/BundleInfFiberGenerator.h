#pragma once

#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/FiberBundleSettings.h"
#include "generators/objectgenerators/FiberProfileSettings.h"
#include "generators/objectgenerators/TADGenerator.h"

namespace tessaro {

// Bundles of parallel infinite fibres crossing the (non-periodic) domain,
// returned as one combined object. Draws: frame, reference point in the disc
// about the domain centre, semi-axes, count, radii, then per fibre its
// position and profile angle.
class BundleInfFiberGenerator : public TADGenerator
{
public:
    explicit BundleInfFiberGenerator(const QString& profileType);
    ~BundleInfFiberGenerator() override;

    void setDefaults();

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

    double maxFiberRadius() const;
    // Zero before the first bundle.
    Vec3<double> lastAxis() const { return m_lastAxis; }

    OrientationDistribution orientationDistribution() const { return bundle.orientation; }

    FiberBundleSettings bundle;
    bool useDtex = false;
    ValueDistribution diameter;
    ValueDistribution dtex;
    // g/cm^3.
    double specificWeight = 1.37;
    FiberProfileSettings profile;

private:
    FiberSizeRange sizeRange() const;
    double placementRadius(const Domain& domain) const;

    QString m_profileType;
    Vec3<double> m_lastAxis;
};

}  // namespace tessaro
