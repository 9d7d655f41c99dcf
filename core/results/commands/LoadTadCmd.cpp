#include "core/results/commands/LoadTadCmd.h"

#include "app/core/ProjectPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/import/TadImport.h"
#include "structure/grid/VG.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <QFileInfo>

namespace tessaro {

bool loadTadFile(const QString& fileName, int release, QString& errorText)
{
    ImportedTad tad;
    std::unique_ptr<VG> grid;
    VoxelStacks stacks;
    if (!readTadGeometry(fileName, release, nullptr, tad, errorText)
        || !voxelizeTadGeometry(tad, fileName, grid, stacks, errorText))
        return false;
    // Nothing of the core has changed up to here.
    installTadGeometry(tad, std::move(grid), stacks, QStringLiteral("LoadTAD"), fileName);
    return true;
}

bool LoadTadCmd::readParameters(SettingsMap& map)
{
    // Parameter sets before 2015 carry further keys of the old loader; only
    // the file name still has a meaning.
    fileName = map.getString(keys::TADFileName);
    return true;
}

bool LoadTadCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::TADFileName, fileName);
    return true;
}

bool LoadTadCmd::adjustParameters()
{
    toProjectRelativePath(fileName);
    return true;
}

bool LoadTadCmd::checkPreconditions()
{
    if (!QFileInfo::exists(fileName)) {
        m_errorMessage = QStringLiteral("File '") + fileName + QStringLiteral("' does not exist.");
        return false;
    }
    return true;
}

bool LoadTadCmd::run()
{
    return loadTadFile(fileName, getRelease(), m_errorMessage);
}

}  // namespace tessaro
