/*
 * Declares a generator that turns three drawn diameters, a centre and a frame into an ellipsoid,
 * building on the shared compact shape settings for its distributions and their storage.
 */
#pragma once

#include "generators/objectgenerators/CompactShapeGenerator.h"

namespace tessaro {

// Ellipsoids: three diameters (independent or one coupled row), a centre,
// then a frame.
class EllipsoidGenerator : public CompactShapeGenerator
{
public:
    explicit EllipsoidGenerator(int variant);
    ~EllipsoidGenerator() override;

    QString name() const override;
    std::unique_ptr<BaseTAD> createObject(const Domain& domain) override;
    bool placeObject(BaseTAD& object, const Domain& domain) override;
    bool readFromMap(SettingsMap& map, int release) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkMinimalSize(const Domain& domain, QString& message) override;
    bool checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message) override;

    // These accessors return copies, so changing a result leaves the generator as it was; sizes
    // and coupledSizes have to be changed themselves.
    ValueDistribution diameterDistribution1() const { return sizes[0]; }
    ValueDistribution diameterDistribution2() const { return sizes[1]; }
    ValueDistribution diameterDistribution3() const { return sizes[2]; }
    CoupledDistribution coupledDiameterDistribution() const { return coupledSizes; }
};

}  // namespace tessaro
