#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/FiberProfileSettings.h"
#include "generators/objectgenerators/TADGenerator.h"

#include <memory>

namespace tessaro {

class CurvedFiberTAD;

// Curved fibres of finite length with one cross-section along the chain.
// Draws: size (diameter or dtex, and length), centre, frame, then the curl
// mode's own values and the chain's noise.
class CurvedFiberGenerator : public TADGenerator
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

    bool useDtex = false;
    bool coupled = false;
    ValueDistribution diameter;
    ValueDistribution length;
    ValueDistribution dtex;
    CoupledDistribution diameterLength;
    CoupledDistribution dtexLength;
    // g/cm^3.
    double specificWeight = 1.37;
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
    // The step of the random walk per axis from the restoring term and one
    // Gaussian draw each, x, y, z: v'' = normalise(2v - v' + eta).
    Vec3<double> nextWalkDirection(const Vec3<double>& v, const Vec3<double>& previous,
                                   const Vec3<double>& axis) const;
    FiberSizeRange sizeRange() const;
    // Size keys and blocks, then the centre and orientation blocks.
    void readSizes(SettingsMap& map, int release);
    void readCurl(SettingsMap& map, int release);
    // The keys up to the orientation and centre blocks, "Type" among them.
    void writeSizes(SettingsMap& map);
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
