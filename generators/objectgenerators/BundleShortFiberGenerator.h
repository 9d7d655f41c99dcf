/*
 * Holds the settings and state of a generator for bundles of short fibres. The public members are
 * the settings that reading, checking and drawing share, while the private profile type and
 * variant decide which of them apply.
 */
#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/objectgenerators/FiberBundleSettings.h"
#include "generators/objectgenerators/FiberProfileSettings.h"
#include "generators/objectgenerators/FiberSizeSettings.h"
#include "generators/objectgenerators/TADGenerator.h"

namespace tessaro {

// Bundles of parallel short fibres in an elliptical cross-section, returned
// as one combined object. Draws: reference point, frame, semi-axes, count,
// the fibres' sizes, then per fibre its position and profile angle.
class BundleShortFiberGenerator : public TADGenerator, public FiberSizeSettings
{
public:
    BundleShortFiberGenerator(const QString& profileType, int variant);
    ~BundleShortFiberGenerator() override;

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

    OrientationDistribution orientationDistribution() const { return bundle.orientation; }
    double maxFiberRadius() const;
    double maxFiberLength() const;
    // Distance from the reference point within which the last created bundle was assumed to stay;
    // 0 before the first createObject call.
    double lastMargin() const { return m_lastMargin; }

    FiberBundleSettings bundle;
    CenterDistribution center;
    // Selects the end shape of the fibres and enters both size checks through the profile shape.
    bool isRounded = false;
    FiberProfileSettings profile;

private:
    // In other variants the centre is neither checked nor written, and is read only from maps
    // older than Release2015.
    bool usesCenter() const { return m_variant == 0 || m_variant == 2; }

    QString m_profileType;
    int m_variant;
    // Written by createObject and reused by placeObject, so a bundle is moved under the margin of
    // the latest creation.
    double m_lastMargin = 0.0;
};

}  // namespace tessaro
