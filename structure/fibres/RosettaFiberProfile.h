#pragma once

#include "structure/fibres/SizedFiberProfile.h"

#include <cstdint>

namespace tessaro {

// A rosette: a base circle modulated by a sine, the outline swinging between
// (1 - amplitude) and (1 + amplitude) times the base radius. Sizes: 0 the
// base radius, 1 the relative amplitude.
class RosettaFiberProfile : public SizedFiberProfile<2>
{
public:
    RosettaFiberProfile();
    RosettaFiberProfile(double radius, double amplitudeFraction, std::int32_t numberOfLeaves,
                        Vec3<double>& perpendicular);
    RosettaFiberProfile(double radius1, double radius2, double amplitudeFraction1, double amplitudeFraction2,
                        std::int32_t numberOfLeaves, Vec3<double>& perpendicular1,
                        Vec3<double>& perpendicular2);

    QString typeName() const override;
    double maxRadius() const override;
    double meanRadius() const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    bool contains(const Vec3<double>& p, double t, double s, double g, const Vec3<double>& a) const override;
    bool canTriangulate() const override;
    void boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u, const Vec3<double>& a,
                        const Vec3<double>& n, int count, std::vector<Vec3<double>>& outer,
                        std::vector<Vec3<double>>& inner) const override;
    bool isContinuousWith(const FiberProfile& next) const override;
    // Only the radius takes part; the result keeps this profile's start
    // amplitude at both ends.
    std::unique_ptr<FiberProfile> blendWithNext(const FiberProfile& next) override;
    bool extendTo(const FiberProfile& next) override;

    std::int32_t numberOfLeaves() const { return m_numberOfLeaves; }

protected:
    std::unique_ptr<SizedFiberProfile> makeEmpty() const override;
    void refreshSizes() override;
    bool isLength(int i) const override { return i == 0; }
    void copyCountsFrom(const SizedFiberProfile& other) override;

private:
    std::int32_t m_numberOfLeaves = 3;
    double m_quickAcceptRadiusSquared = 0.0;
};

}  // namespace tessaro
