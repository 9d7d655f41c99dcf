#pragma once

#include "view/scene/Quaternion.h"
#include "view/vars/Vars.h"

#include <array>

namespace tessaro {

// The saved part of a movable scene object ("Camera" or "Light"): its
// orientation, translation and local rotations (degrees). Only the camera
// stores translation and local rotations.
class GLMovableState : public Vars
{
    Q_OBJECT

public:
    explicit GLMovableState(const QString& name, Vars* parent = nullptr);

    const Quaternion& getOrientation() const { return m_orientation; }
    const std::array<float, 3>& getTranslation() const { return m_translation; }
    const std::array<float, 3>& getLocalRotation() const { return m_localRotation; }
    // Each setter reports once, and only a real change (a NaN always counts
    // as one).
    void setOrientation(const Quaternion& orientation);
    void setTranslation(const std::array<float, 3>& translation);
    void setLocalRotation(const std::array<float, 3>& rotation);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    // The group has no members, so the transform is copied directly.
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

signals:
    void transformChanged();

private:
    bool isCamera() const;
    void announce();

    Quaternion m_orientation;
    std::array<float, 3> m_translation{};
    std::array<float, 3> m_localRotation{};
};

}  // namespace tessaro
