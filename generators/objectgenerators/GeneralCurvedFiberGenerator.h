#pragma once

#include "generators/objectgenerators/CurvedFiberGenerator.h"

namespace tessaro {

class GeneralFiberTAD;

// Curved fibres whose segments each carry their own cross-section, turning
// about the fibre by a twist per segment. Sizes, centre, frame, curl modes
// and all checks are those of the curved fibre generator; the spiral is built
// in one pass and then centred on the drawn centre.
class GeneralCurvedFiberGenerator : public CurvedFiberGenerator
{
public:
    explicit GeneralCurvedFiberGenerator(const QString& profileType);
    ~GeneralCurvedFiberGenerator() override;

    void setDefaults();

    QString name() const override;
    std::unique_ptr<BaseTAD> createObject(const Domain& domain) override;
    bool placeObject(BaseTAD& object, const Domain& domain) override;
    bool readFromMap(SettingsMap& map, int release) override;
    bool writeToMap(SettingsMap& map) override;

    // Same dimensions at both ends; the first axis runs from start to end.
    std::unique_ptr<FiberProfile> createSegmentProfile(double radius, double fraction, double innerDiameterFraction,
                                                       std::uint32_t count, const Vec3<double>& startAxis,
                                                       const Vec3<double>& endAxis) const;

    // Degrees.
    ValueDistribution torsionStartAngle;
    double torsionMaxChange = 0.0;

private:
    // One uniform draw in [-tau, tau); the twist stays within +-45 degrees.
    void updateTwist(double& twist) const;
    std::unique_ptr<FiberProfile> segmentProfile(double r, const Vec3<double>& startAxis,
                                                 const Vec3<double>& endAxis) const;
    void spiral(GeneralFiberTAD& fibre, const Start& s, double theta0, double h);
    void sine(GeneralFiberTAD& fibre, const Start& s, double theta0, double h);
    void randomWalk(GeneralFiberTAD& fibre, const Start& s, double theta0);
};

}  // namespace tessaro
