/*
 * Declares the generator for straight finite fibres, which joins the drawing interface of
 * TADGenerator with the size settings of FiberSizeSettings, so one object holds all that is needed
 * to draw, store and check such a fibre.
 */
#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/objectgenerators/FiberProfileSettings.h"
#include "generators/objectgenerators/FiberSizeSettings.h"
#include "generators/objectgenerators/TADGenerator.h"

namespace tessaro {

// Straight fibres of finite length with one cross-section type. Draws: size
// (diameter or dtex, and length), frame, centre.
class ShortFiberGenerator : public TADGenerator, public FiberSizeSettings
{
public:
    // The profile type is fixed for the life of the generator, as no setter exists; it takes part
    // in the name, the size draw and the checks.
    ShortFiberGenerator(const QString& profileType, int variant);
    ~ShortFiberGenerator() override;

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

    OrientationDistribution orientationDistribution() const { return orientation; }
    QString profileType() const { return m_profileType; }
    double lastMargin() const { return m_lastMargin; }

    OrientationDistribution orientation;
    CenterDistribution center;
    // Applies to both ends at once: createObject passes the same end type twice.
    bool isRounded = false;
    FiberProfileSettings profile;

private:
    // Tells whether the centre settings are checked and written; createObject draws a centre for
    // every variant.
    bool usesCenter() const { return m_variant == 0 || m_variant == 2; }

    QString m_profileType;
    int m_variant;
    // Radius of the sphere about the last fibre's centre that holds it.
    double m_lastMargin = 0.0;
};

}  // namespace tessaro
