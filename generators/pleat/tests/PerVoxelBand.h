#pragma once

#include "structure/objects/BaseTAD.h"

#include <memory>

namespace tessaro {

// Forwards to the band behind the interface only, so that the sampling asks
// it once per voxel: the reference for the segment-wise answer (the tests
// and the benchmark compare with it).
class PerVoxelBand : public BaseTAD
{
public:
    explicit PerVoxelBand(const BaseTAD& band) : m_band(band) {}
    QString typeName() const override { return m_band.typeName(); }
    Vec3<double> position() const override { return m_band.position(); }
    bool contains(const Vec3<double>& p) const override { return m_band.contains(p); }
    bool readFromMap(SettingsMap&, QString&) override { return false; }
    bool writeToMap(SettingsMap& map) const override { return m_band.writeToMap(map); }
    std::unique_ptr<BaseTAD> clone() const override { return m_band.clone(); }
    double radius() const override { return m_band.radius(); }
    bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const override
    {
        return m_band.orientationAt(p, phi, theta, psi);
    }

private:
    const BaseTAD& m_band;
};

} // namespace tessaro
