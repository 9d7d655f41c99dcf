#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "ImageProcessing:Undo": swaps the image store's previous image back. One
// step only; without a previous image it fails with "Nothing to undo. ".
class ImageProcessingUndoCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("ImageProcessing:Undo"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
