#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:GaussFilter": the separable Gauss filter of the image store.
// Refuses a negative "Radius" and a "Sigma" of 0 or below.
class GaussFilterCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:GaussFilter"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int radius = 0;
    double sigma = 0.0;
};

}  // namespace tessaro
