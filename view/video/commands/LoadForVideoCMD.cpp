#include "view/video/commands/LoadForVideoCMD.h"

#include "app/commands/CmdQueue.h"
#include "core/settings/SettingsMap.h"

#include <QFileInfo>

namespace tessaro {

namespace {

bool isRegularFile(const QString& name)
{
    const QFileInfo info(name);
    return info.exists() && info.isFile();
}

}  // namespace

QString& LoadForVideoCMD::loadedStructureFile()
{
    static QString name;
    return name;
}

QString& LoadForVideoCMD::loadedContainerFile()
{
    static QString name;
    return name;
}

void LoadForVideoCMD::resetLoadedFiles()
{
    loadedStructureFile().clear();
    loadedContainerFile().clear();
}

bool LoadForVideoCMD::readParameters(SettingsMap& map)
{
    tstFile = map.getString(QStringLiteral("TstFile"));
    tstStackFile = map.getString(QStringLiteral("TstStackFile"));
    tufFile = map.getString(QStringLiteral("TufFile"));
    tufStackFile = map.getString(QStringLiteral("TufStackFile"));
    return true;
}

bool LoadForVideoCMD::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("TstFile"), tstFile);
    map.put(QStringLiteral("TstStackFile"), tstStackFile);
    map.put(QStringLiteral("TufFile"), tufFile);
    map.put(QStringLiteral("TufStackFile"), tufStackFile);
    return true;
}

bool LoadForVideoCMD::run()
{
    // A failing load throws its CmdError out of here; the remembered name
    // stays, so the next frame tries again.
    const QString structure = tstFile.isEmpty() ? tstStackFile : tstFile;
    if (!structure.isEmpty() && structure != loadedStructureFile() && isRegularFile(structure)) {
        SettingsMap block;
        block.put(QStringLiteral("FileName"), structure);
        CmdQueue queue;
        queue.addCommand(QStringLiteral("Tessaro:LoadFile"), block, 2);
        queue.executeAll(QStringLiteral("Load File ..."));
        loadedStructureFile() = structure;
    }
    if (tufFile.isEmpty())
        return true;
    if (tufFile != loadedContainerFile() && isRegularFile(tufFile)) {
        SettingsMap block;
        block.put(QStringLiteral("FileName"), tufFile);
        block.put(QStringLiteral("FileName2"), QString());
        block.put(QStringLiteral("ComponentsToLoad"), QStringLiteral("ALL"));
        CmdQueue queue;
        queue.addCommand(QStringLiteral("Tessaro:LoadVolumeField"), block, 2);
        queue.executeAll(QStringLiteral("Load File ..."));
        loadedContainerFile() = tufFile;
    }
    return true;
}

}  // namespace tessaro
