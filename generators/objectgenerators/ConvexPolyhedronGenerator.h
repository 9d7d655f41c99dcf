#pragma once

#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/TADGenerator.h"

namespace tessaro {

// Convex hulls of random points inside an enclosing object (sphere,
// ellipsoid, box or pyramid) drawn by a generator it owns; size, shape and
// place all come from that generator. A threshold angle refuses hulls with
// too sharp triangles.
class ConvexPolyhedronGenerator : public TADGenerator
{
public:
    static constexpr int MaxAttempts = 100000;
    // Bounds on the points of one attempt: a flat or degenerate enclosing
    // object can keep the hull below its vertex count for ever.
    static constexpr int MaxPointDraws = 100000;

    explicit ConvexPolyhedronGenerator(int variant);
    ~ConvexPolyhedronGenerator() override;

    // A sphere generator with its defaults, 20 points, threshold 0.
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

    // Null when the settings named no known generator.
    TADGenerator* enclosingGenerator() const { return m_enclosing.get(); }
    void setEnclosingGenerator(std::unique_ptr<TADGenerator> g);

    IntValueDistribution numberOfPoints;
    // Degrees.
    double thresholdAngle = 0.0;

private:
    std::unique_ptr<BaseTAD> drawEnclosingObject(const Domain& domain);
    QString enclosingName() const;

    int m_variant;
    std::unique_ptr<TADGenerator> m_enclosing;
    // The "Type" read for the enclosing generator, kept for the messages.
    QString m_enclosingType;
};

}  // namespace tessaro
