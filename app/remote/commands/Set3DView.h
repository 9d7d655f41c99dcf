#pragma once

#include "app/commands/Cmd.h"

#include <array>

namespace tessaro {

// What the pose command needs of the 3D view's camera. The window installs
// it at start-up; without a window there is none and the command does
// nothing.
class CameraPoseHost
{
public:
    virtual ~CameraPoseHost() = default;
    static CameraPoseHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(CameraPoseHost* host);

    virtual std::array<float, 3> position() = 0;
    virtual void setPosition(const std::array<float, 3>& position) = 0;
    // (w, x, y, z)
    virtual std::array<double, 4> orientation() = 0;
    virtual void setOrientation(const std::array<double, 4>& orientation) = 0;
};

// "Doridudez:Set3DView": puts the camera at a position and a heading,
// attitude and bank in degrees (heading about y, attitude about z, bank
// about x, applied in that order).
class Set3DView : public Cmd
{
public:
    explicit Set3DView(bool apply = true) : m_apply(apply) {}

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Doridudez:Set3DView"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool adjustParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    void apply();
    // The camera's present pose as a macro block of this command; empty
    // without a camera.
    QString toMacroText();

    // Quaternion (w, x, y, z) of heading, attitude and bank in radians, and
    // back; near the poles (|xy + zw| > 0.49999) bank is 0.
    static std::array<double, 4> quaternionFromEuler(double heading, double attitude, double bank);
    static std::array<double, 3> eulerFromQuaternion(const std::array<double, 4>& q);

    float X = 0, Y = 0, Z = 0;
    float BNK = 0, HDG = 0, ATT = 0;

private:
    bool m_apply;
};

}  // namespace tessaro
