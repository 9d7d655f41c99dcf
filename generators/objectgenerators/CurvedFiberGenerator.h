#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/FiberProfileSettings.h"
#include "generators/objectgenerators/FiberSizeSettings.h"
#include "generators/objectgenerators/TADGenerator.h"

#include <memory>

namespace tessaro {

class CurvedFiberTAD;

// Curved fibres of finite length with one cross-section along the chain.
// Draws: size (diameter or dtex, and length), centre, frame, then the curl
// mode's own values and the chain's noise.
class CurvedFiberGenerator : public TADGenerator, public FiberSizeSettings
{
public:
    explicit CurvedFiberGenerator(const QString& profileType);
    ~CurvedFiberGenerator() override;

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

    QString profileType() const { return m_profileType; }
    double lastMargin() const { return m_lastMargin; }

    OrientationDistribution orientation;
    CenterDistribution center;
    FiberProfileSettings profile;

    QString curlMode;
    ValueDistribution spiralDiameter;
    ValueDistribution spiralShift;
    ValueDistribution sineLength1;
    ValueDistribution sineLength2;
    ValueDistribution sineAmplitude1;
    ValueDistribution sineAmplitude2;
    // Step of the random walk; the spiral and sine modes store their own step
    // here for every fibre they draw.
    double segmentLength = 1e-5;
    bool isotropic = true;
    Vec3<double> localStraightness;
    Vec3<double> globalStraightness;
    Vec3<double> standardDeviation;

protected:
    // Size, half width and margin, centre and frame: the draws every curved
    // fibre starts with.
    struct Start {
        double r = 0.0;
        double L = 0.0;
        Vec3<double> c, g, u, w;
    };
    Start drawStart(const Domain& domain);
    // The spiral mode's draws: radius R and shift S per turn of n steps.
    // Sets segmentLength; valid is false for a helix without turns.
    struct Helix {
        double R = 0.0;
        double S = 0.0;
        double n = 0.0;
        double dPhi = 0.0;
        bool valid = false;
        // The point after k steps from the centre.
        Vec3<double> point(const Start& s, double k) const;
    };
    Helix drawHelix(const Start& s, double h);
    // The sine mode's draws: two wavelengths, two amplitudes, one phase.
    // Sets segmentLength; valid is false for a wave without step.
    struct Wave {
        double l1 = 0.0;
        double l2 = 0.0;
        double a1 = 0.0;
        double a2 = 0.0;
        double phi = 0.0;
        double step = 0.0;
        bool valid = false;
        // The point at t along the axis; sign -1 mirrors the axis and the
        // wavelengths, which continues the curve to negative t.
        Vec3<double> point(const Start& s, int sign, double t) const;
    };
    Wave drawWave(const Start& s, double h);
    // The step of the random walk per axis from the restoring term and one
    // Gaussian draw each, x, y, z: v'' = normalise(2v - v' + eta).
    Vec3<double> nextWalkDirection(const Vec3<double>& v, const Vec3<double>& previous,
                                   const Vec3<double>& axis) const;
    // Size keys and blocks, then the centre and orientation blocks.
    void readSizesAndFrame(SettingsMap& map, int release);
    void readCurl(SettingsMap& map, int release);
    // The keys up to the orientation and centre blocks, "Type" among them.
    void writeSizesAndFrame(SettingsMap& map);
    void writeCurl(SettingsMap& map);

    QString m_profileType;
    // Radius of the sphere about the last fibre's centre that holds it.
    double m_lastMargin = 0.0;

private:
    void spiral(CurvedFiberTAD& fibre, const Start& s, double h);
    void sine(CurvedFiberTAD& fibre, const Start& s, double h);
    void randomWalk(CurvedFiberTAD& fibre, const Start& s);
};

}  // namespace tessaro
