/*
 * Describes an endless fibre by a point, an axis vector and a cross-section profile it owns.
 * Callers work through the FiberBaseTAD overrides for settings, inside tests, movement and
 * orientation, while profile() gives read access to the cross-section.
 */
#pragma once

#include "structure/fibres/FiberProfile.h"
#include "structure/objects/FiberBaseTAD.h"

#include <memory>

namespace tessaro {

// An unbounded straight fibre: a line through a point with a cross-section.
class InfiniteFiberTAD : public FiberBaseTAD
{
public:
    // The unique_ptr is taken by value, so the caller moves the profile in and gives up ownership.
    InfiniteFiberTAD(const Vec3<double>& position, const Vec3<double>& direction,
                     std::unique_ptr<FiberProfile> profile);
    explicit InfiniteFiberTAD(const QString& profileName);
    ~InfiniteFiberTAD() override;

    QString typeName() const override;
    Vec3<double> position() const override;
    bool contains(const Vec3<double>& p) const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    std::unique_ptr<BaseTAD> clone() const override;
    double radius() const override;
    bool isResizable() const override;
    void translate(const Vec3<double>& v) override;
    void scale(double factor) override;
    void rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                const Vec3<double>& centre) override;
    bool hasVolume() const override;
    bool orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const override;
    // Answers true without asking the profile whether it has an orientation of its own.
    bool providesOrientation() const override { return true; }
    bool isHollow() const override;
    std::unique_ptr<BaseTAD> makeFilledObject() const override;
    Vec3<double> direction() const override;
    double axialExtent() const override;
    void setPosition(const Vec3<double>& p) override;

    // Stored as given, not normalised.
    void setDirection(const Vec3<double>& v);
    // Dereferences without a test, so m_profile must be set by then; the reference is valid only
    // while the fibre holds that profile.
    const FiberProfile& profile() const { return *m_profile; }

private:
    Vec3<double> m_position;
    Vec3<double> m_axis{1, 0, 0};
    // Sole ownership rules out the implicit copy constructor, so duplicates are made through
    // clone().
    std::unique_ptr<FiberProfile> m_profile;
};

}  // namespace tessaro
