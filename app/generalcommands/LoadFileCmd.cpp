#include "app/generalcommands/LoadFileCmd.h"

#include "app/core/TS.h"
#include "app/core/ProjectPath.h"
#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QFileInfo>

namespace tessaro {

bool loadStructureFile(const QString& fileName)
{
    TS& core = TS::instance();
    core.setStructureFile(QStringLiteral("LoadTst"), fileName);
    VolumeFileTST file(fileName);
    std::unique_ptr<VG> vg = file.readVG();
    if (!vg) {
        core.setStructureFile(QString(), QString());
        return false;
    }
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:SetVoxelLength:VoxelLength"), file.voxelLength());
    core.setVG(std::move(vg), file.voxelLength());

    std::array<ConstituentMaterial, TS::MaterialCount> materials;
    if (file.hasConstituentMaterials()) {
        materials = file.getConstituentMaterials();
    } else {
        const unsigned answer = messageBoxQuestion(
            nullptr, QStringLiteral("Open *.tst file"),
            QStringLiteral("The tst-file does not contain 'Material' information!\nDo you want to set ID 00 to 'Pore' "
                           "and the other IDs to 'Manual' 'Solid'?\n\n(No: keep the current Tessaro 'Constituent "
                           "Materials'.)"),
            MsgYes | MsgNo, MsgYes);
        if (answer != MsgYes)
            return true;
        materials[0].setPore();
        for (std::size_t i = 1; i < materials.size(); ++i)
            materials[i].setManualSolid();
    }
    // The global block is what the solve and analysis commands read their
    // materials from (their blocks are assigned to it), so it must describe
    // the structure just loaded, checked against the data base.
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(QStringLiteral("ConstituentMaterials"));
    const MaterialIdSet written = core.updateMaterialsInMap(current, materials);
    core.updateConstituentMaterialsFromDataBase(current, materials);
    core.writeConstituentMaterials(current, materials, written);
    current.pop(1);
    core.setConstituentMaterials(materials);
    return true;
}

bool LoadFileCmd::readParameters(SettingsMap& map)
{
    fileName = mapvalues::text(map, keys::FileName);
    return true;
}

bool LoadFileCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::FileName, fileName);
    return true;
}

bool LoadFileCmd::adjustParameters()
{
    toProjectRelativePath(fileName);
    return true;
}

bool LoadFileCmd::checkPreconditions()
{
    if (!QFileInfo::exists(fileName)) {
        m_errorMessage = QStringLiteral("The file \"") + fileName + QStringLiteral("\" does not exist.");
        return false;
    }
    if (!fileName.contains(QLatin1String(".tst"), Qt::CaseInsensitive)) {
        m_errorMessage = QStringLiteral("Select a .tst file.");
        return false;
    }
    return true;
}

bool LoadFileCmd::run()
{
    if (loadStructureFile(fileName))
        return true;
    m_errorMessage = QStringLiteral("Error while loading ") + fileName + QLatin1Char('.');
    return false;
}

}  // namespace tessaro
