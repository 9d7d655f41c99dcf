#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:Straightening": flattens a curved sheet along a fitted
// polynomial surface. "Normal" X, Y, Z or Auto (other texts count as X),
// "SurfaceDegree" at least 1, "Threshold" an integer or Auto (Otsu); the
// expert setting "Debug" writes the label image instead.
class StraightenCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:Straightening"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int plane = 0;
    bool automaticPlane = false;
    int surfaceDegree = 2;
    // A fresh block asks for the Otsu threshold.
    bool automaticThreshold = true;
    int threshold = 0;
    bool debug = false;
};

}  // namespace tessaro
