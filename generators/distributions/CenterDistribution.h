#pragma once

#include "core/settings/Vec3.h"
#include "core/numerics/PWiseLinearFunc.h"

#include <QString>

#include <utility>
#include <vector>

namespace tessaro {

class Domain;
class SettingsMap;

// Where object centres are drawn: uniformly in the domain, on the solid
// voxels of the structure in memory, uniformly in a box, or by a density
// function along one axis. The generator binds its domain and the object's
// margin before every draw; the domain is not owned.
class CenterDistribution
{
public:
    enum Mode { InDomain = 0, OnStructure = 1, InBox = 2, ByDensity = 3 };

    bool read(SettingsMap& map, int release);
    bool write(SettingsMap& map) const;
    bool check(const QString& name, QString& message, const Domain& domain) const;
    void setDomain(const Domain* domain, double margin);
    Vec3<double> draw();
    // True after an "on structure" draw ran out of attempts without meeting a
    // solid voxel, or after a draw without a bound domain.
    bool drawFailed() const { return m_drawFailed; }

    void transform(double factor, double exponent);
    void setBox(double xMin, double xMax, double yMin, double yMax, double zMin, double zMax);
    void setDensityFunction(int direction, const std::vector<std::pair<double, double>>& table, bool relative);
    // A copy of the (position, density) points of the density function.
    std::vector<std::pair<double, double>> densityPoints() const;
    void clear();

    int mode = InDomain;
    const Domain* domain = nullptr;
    double margin = 0.0;
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
    double zMin = 0.0;
    double zMax = 0.0;
    PWiseLinearFunc<double> densityFunction;
    int direction = 2;
    bool relativeDensity = false;

private:
    double low(int axis) const;
    double high(int axis) const;
    double drawWidened(int axis) const;

    bool m_drawFailed = false;
};

}  // namespace tessaro
