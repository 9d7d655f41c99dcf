#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>

namespace tessaro {

// "Ingrevo:LoadStl": shows an STL surface in the 3D view at the structure's
// voxel length, optionally coloured by its smoothed mean curvature. Needs a
// window that shows surfaces.
class LoadStlCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Ingrevo:LoadStl"); }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    QString fileName;
    bool showMeanCurvature = false;
    std::int32_t smoothSteps = 0;
    bool autoRange = false;
    float minNegCurvature = 0.0f;
    float maxPosCurvature = 0.0f;
};

}  // namespace tessaro
