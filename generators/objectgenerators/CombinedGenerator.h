#pragma once

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/objectgenerators/TADGenerator.h"

namespace tessaro {

// Copies of the composite object stored first in an analytic-object file,
// read anew for every object, then scaled, moved to a drawn centre and
// turned to a drawn frame (draws: centre, scale, frame).
class CombinedGenerator : public TADGenerator
{
public:
    explicit CombinedGenerator(int variant);
    ~CombinedGenerator() override;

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
    // The name as given and the absolute path derived from it.
    void setFileName(const QString& name);
    QString fileName() const { return m_fileName; }
    QString absolutePath() const { return m_absolutePath; }

    ValueDistribution scale;
    OrientationDistribution orientation;
    CenterDistribution center;

private:
    int m_variant;
    QString m_fileName;
    QString m_absolutePath;
    // Largest side of the domain of the last created object; 0 before.
    double m_largestLength = 0.0;
};

}  // namespace tessaro
