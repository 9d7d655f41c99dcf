#pragma once

#include "core/settings/SettingsMap.h"

#include <QString>
#include <QStringList>

namespace tessaro {

// What the command line asks for. Window mode means gui; command-line mode
// means !interactive.
struct StartupOptions
{
    bool gui = true;
    bool interactive = true;
    bool progressBars = true;
    int stereoMode = -1;
    bool checkOnly = false;
    bool enableRendering = false;
    QString structureFile;
    QString objectFile;
    QString resultFilePath;
    QStringList macroFiles;
    SettingsMap variables;
    QString createStructureFile;
    QString logFile;
};

}  // namespace tessaro
