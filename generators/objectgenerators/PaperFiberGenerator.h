#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/TADGenerator.h"

#include "core/settings/Vec3.h"

#include <memory>

namespace tessaro {

class FiberProfile;
class GeneralFiberTAD;

// Fibres of paper-like sheets: directions in the XY plane, centres in a
// horizontal band about mid-height, laid down as a random walk, two sine
// waves or straight; short or running through the whole domain. Draws:
// sizes, centre, direction, cross-section turn, start twist, then the mode's
// own values and the chain's twist and noise.
class PaperFiberGenerator : public TADGenerator
{
public:
    PaperFiberGenerator(const QString& profileType, const QString& kind, int variant);
    ~PaperFiberGenerator() override;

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

    std::unique_ptr<FiberProfile> createSegmentProfile(double r1, double r2, double inner1, double inner2,
                                                       const Vec3<double>& startAxis,
                                                       const Vec3<double>& endAxis) const;
    // One uniform draw; the twist stays within +-45 degrees. The axis turned
    // about the direction by the new twist.
    Vec3<double> twistAxis(double& twist, const Vec3<double>& direction, const Vec3<double>& axis) const;
    bool isNearDomain(double margin, const Vec3<double>& point, const Domain& domain) const;

    bool isInfinite() const { return m_kind == QLatin1String("Infinite"); }
    double lastMargin() const { return m_lastMargin; }
    const CenterDistribution& placement() const { return m_placement; }

    // Metres; set by the generation command, not a settings key.
    double layerHeight = 1e-4;

    // Diameter, first diameter or first side by the profile type.
    ValueDistribution size1;
    ValueDistribution size2;
    ValueDistribution wallThickness;
    CenterDistribution center;
    ValueDistribution length;
    bool roundedEnd = true;
    // Degrees.
    ValueDistribution torsionStartAngle;
    double torsionMaxChange = 0.0;
    ValueDistribution rotationAngle;
    unsigned orientationMode = 0;
    ValueDistribution orientationAngle;
    double anisotropy = 1.0;
    unsigned oscillationMode = 0;
    double segmentLength = 5e-5;
    double randomnessInPlane = 0.3;
    double randomnessPerpendicular = 0.1;
    double straightnessInPlane = 0.1;
    double forceInPlane = 0.2;
    ValueDistribution lateralLength;
    ValueDistribution verticalLength;
    ValueDistribution lateralAmplitude;
    ValueDistribution verticalAmplitude;
    double stiffness = 1e-5;

    // A pass of an infinite fibre ends after this many segments even if its
    // walk stays near the domain.
    static constexpr int MaxSegmentsPerPass = 1000000;

private:
    struct Draft {
        double r1 = 0.0, r2 = 0.0, inner1 = 0.0, inner2 = 0.0, L = 0.0;
        Vec3<double> c, d, lateral, vertical;
        double theta0 = 0.0;
        double radius = 0.0;
    };
    void walk(GeneralFiberTAD& fibre, const Draft& f, const Domain& domain);
    void sine(GeneralFiberTAD& fibre, const Draft& f, const Domain& domain);
    // Whether a pass goes on after its segments of summed length sum, the
    // last ending at point; radius is the segment profiles' largest radius.
    bool goesOn(double sum, double L, double radius, const Vec3<double>& point, const Domain& domain,
                int segments) const;
    void readSizes(SettingsMap& map);
    void writeSizes(SettingsMap& map) const;
    bool usesCenter() const { return m_variant == 4; }
    double infiniteRadius(double profileRadius, const Domain& domain) const;

    QString m_profileType;
    QString m_kind;
    int m_variant;
    CenterDistribution m_placement;
    double m_lastMargin = 0.0;
};

}  // namespace tessaro
