#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Lacuvar:BubblePoint": the largest sphere that passes through the pore
// space from one face to the opposite one along Direction gives the limiting
// throat diameter d; the bubble-point pressure follows the Young-Laplace law
// of a cylindrical throat, P = cos(theta) 2 sigma / r with r = d / 2. A
// structure without a through-pore reports d = 0 and P = +infinity.
class BubblePointCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:BubblePoint"); }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    // Pa, for a throat radius in metres and an angle in degrees.
    static double pressure(double contactAngle, double surfaceTension, double radius);

private:
    int m_direction = 2;
    double m_contactAngle = 0.0;
    double m_surfaceTension = 0.07275;
};

}  // namespace tessaro
