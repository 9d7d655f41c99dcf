#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:LoadForVideoCMD": the per-frame load of a key-frame video. It
// loads the frame's structure file (TstFile, else TstStackFile) and the
// volume field of its container file (TufFile), each only when its name
// differs from the one this command loaded last, so a video over one
// structure loads it once. Names that are no existing regular file load
// nothing. TufStackFile is carried along but not used.
class LoadForVideoCMD : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    bool usesView() override { return false; }
    QString name() override { return QStringLiteral("Tessaro:LoadForVideoCMD"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The names loaded last, shared by every instance; a new video empties them.
    static QString& loadedStructureFile();
    static QString& loadedContainerFile();
    static void resetLoadedFiles();

    QString tstFile;
    QString tstStackFile;
    QString tufFile;
    QString tufStackFile;
};

}  // namespace tessaro
