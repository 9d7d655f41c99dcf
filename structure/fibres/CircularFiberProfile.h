/*
 * Declares the circular profile, a SizedFiberProfile with a single size per end, so index 0 of
 * m_start and m_end is the radius there.
 */
#pragma once

#include "structure/fibres/SizedFiberProfile.h"

namespace tessaro {

// A circle; general profiles run from radius1 at the start to radius2 at the end.
class CircularFiberProfile : public SizedFiberProfile<1>
{
public:
    CircularFiberProfile();
    explicit CircularFiberProfile(double radius);
    CircularFiberProfile(double radius1, double radius2);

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
    bool canWriteBeam() const override;
    QString beamSectionType() const override;
    QString beamSectionData() const override;

    // For a constant profile built from a radius or read from a map, both accessors give the same
    // value.
    double radius1() const { return m_start[0]; }
    double radius2() const { return m_end[0]; }

protected:
    std::unique_ptr<SizedFiberProfile> makeEmpty() const override;
    void refreshSizes() override;

private:
    // Square of the start radius, used by contains only while the profile is constant.
    double m_radiusSquared = 0.0;
    // End radius minus start radius, negative for a fibre that narrows; contains adds t times this
    // to the start radius.
    double m_radiusDelta = 0.0;
};

}  // namespace tessaro
