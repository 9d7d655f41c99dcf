#pragma once

#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/FiberProfileSettings.h"
#include "generators/objectgenerators/TADGenerator.h"

namespace tessaro {

// Straight fibres crossing the whole (non-periodic) domain. Draws: size,
// frame, then a point of the axis uniform in a disc about the domain centre
// perpendicular to the axis.
class InfFiberGenerator : public TADGenerator
{
public:
    explicit InfFiberGenerator(const QString& profileType);
    ~InfFiberGenerator() override;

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

    // The length of the domain's diagonal from its voxel counts.
    static double domainDiagonal(const Domain& domain);

    bool useDtex = false;
    ValueDistribution diameter;
    ValueDistribution dtex;
    // g/cm^3.
    double specificWeight = 1.37;
    OrientationDistribution orientation;
    FiberProfileSettings profile;

private:
    FiberSizeRange sizeRange() const;

    QString m_profileType;
};

}  // namespace tessaro
