/*
 * Declares the box variant of the compact shape generators, adding a corner radius and mode to the
 * sizes, centre and orientation kept by the base class.
 */
#pragma once

#include "generators/objectgenerators/CompactShapeGenerator.h"

namespace tessaro {

// Boxes: three side lengths (independent or one coupled row), a centre,
// then a frame; edges optionally rounded.
class BoxGenerator : public CompactShapeGenerator
{
public:
    explicit BoxGenerator(int variant);
    ~BoxGenerator() override;

    QString name() const override;
    std::unique_ptr<BaseTAD> createObject(const Domain& domain) override;
    bool placeObject(BaseTAD& object, const Domain& domain) override;
    bool readFromMap(SettingsMap& map, int release) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkMinimalSize(const Domain& domain, QString& message) override;
    bool checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message) override;

    // These accessors return copies, so changing a returned distribution leaves the generator as
    // it was.
    ValueDistribution lengthDistribution1() const { return sizes[0]; }
    ValueDistribution lengthDistribution2() const { return sizes[1]; }
    ValueDistribution lengthDistribution3() const { return sizes[2]; }
    CoupledDistribution coupledLengthDistribution() const { return coupledSizes; }

    // Both corner values are passed unchanged to each new box; boxes already created keep theirs.
    // Zero is also what reading falls back to when the keys are absent.
    double cornerRadius = 0.0;
    int cornerMode = 0;
};

}  // namespace tessaro
