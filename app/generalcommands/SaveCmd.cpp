/*
 * Saves the structure to a file, choosing the route by the suffix that readParameters cut from the
 * file name. "tad" goes to the analytic writer and "inc" to the 3D view's host; other suffixes go
 * to a VolumeFile writer, which is first given material or colour data where its format takes
 * them. Only this last route touches the core's record of the structure's file.
 */
#include "app/generalcommands/SaveCmd.h"

#include "app/core/TS.h"
#include "app/core/ProjectPath.h"
#include "app/core/TadFileWriting.h"
#include "app/generalcommands/MapValues.h"
#include "app/generalcommands/SceneExportHost.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/files/VolumeFile.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/files/VolumeFileTVS.h"
#include "structure/grid/VG.h"

namespace tessaro {

namespace {

// A local static is built on first use, so colours can be installed even while other static
// objects are being initialised.
SaveCmd::MaterialColors& installedMaterialColors()
{
    static SaveCmd::MaterialColors colors;
    return colors;
}

}  // namespace

void SaveCmd::installMaterialColors(MaterialColors colors)
{
    installedMaterialColors() = std::move(colors);
}

bool SaveCmd::readParameters(SettingsMap& map)
{
    fileName = mapvalues::text(map, keys::FileName);
    // The text after the last dot, case kept: "part.v2.tst" gives "tst". Code that sets fileName
    // directly has to set suffix too, since checkPreconditions and run look at suffix.
    suffix = fileName.contains(QLatin1Char('.')) ? fileName.section(QLatin1Char('.'), -1) : QString();
    return true;
}

bool SaveCmd::writeParameters(SettingsMap& map)
{
    // toProjectRelativePath rewrites its argument, so it gets a copy and fileName stays as it was
    // for run.
    QString name = fileName;
    if (!name.isEmpty())
        toProjectRelativePath(name);
    map.put(keys::FileName, name);
    return true;
}

bool SaveCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No structure to export.");
        return false;
    }
    if (suffix == QLatin1String("tad") && getTadObjects().empty()) {
        m_errorMessage = QStringLiteral("No analytic data in memory to save.");
        return false;
    }
    return true;
}

bool SaveCmd::checkParameters()
{
    if (fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file name given.");
        return false;
    }
    return true;
}

bool SaveCmd::run()
{
    logDebug("The file suffix is: %s.\n", suffix.toUtf8().constData());
    if (suffix == QLatin1String("tad"))
        return writeTadFile(fileName, getRelease(), m_errorMessage);
    if (suffix == QLatin1String("inc")) {
        // The scene include file is written by the 3D view.
        SceneExportHost* view = SceneExportHost::instance();
        if (!view) {
            m_errorMessage = QStringLiteral("Saving '.inc' files needs the 3D view, which this run does not have.");
            return false;
        }
        if (view->writeSceneInclude(fileName))
            return true;
        m_errorMessage = QStringLiteral("Could not write file '") + fileName + QStringLiteral("'.");
        return false;
    }
    TS& core = TS::instance();
    // Origin, folder and name are remembered before the writer runs, to be put back when the write
    // fails. With an empty name only the origin is restored, because folder plus "/" would not
    // name a file.
    const QString previousOrigin = core.getStructureOrigin();
    const QString previousFolder = core.getStructureFolder();
    const QString previousName = core.getStructureFileName();
    std::unique_ptr<VolumeFile> writer = VolumeFile::create(fileName);
    if (!writer) {
        m_errorMessage = QStringLiteral("Saving file '") + fileName + QStringLiteral("' failed.");
        return false;
    }
    if (suffix == QLatin1String("tst")) {
        VolumeFileTST::MaterialList materials;
        for (int i = 0; i < TS::MaterialCount; ++i)
            materials[static_cast<std::size_t>(i)] = core.getConstituentMaterial(i);
        if (auto* tst = dynamic_cast<VolumeFileTST*>(writer.get()))
            tst->setConstituentMaterials(materials);
    }
    if (auto* tvs = dynamic_cast<VolumeFileTVS*>(writer.get())) {
        const MaterialColors& source = installedMaterialColors();
        // Without an installed source setMaterialColors is not called at all. With one, each value
        // has to lie in 0..255, as the cast would turn 256 into 0.
        if (source) {
            VolumeFileTVS::MaterialColors colors{};
            for (int m = 0; m < 16; ++m)
                for (int c = 0; c < 3; ++c)
                    colors[std::size_t(m)][std::size_t(c)] = static_cast<unsigned char>(source(m, c));
            tvs->setMaterialColors(colors);
        }
    }
    if (!writer->writeStructure(*core.getVG(), core.getVoxelLength())) {
        m_errorMessage = QStringLiteral("Could not write file '") + fileName + QStringLiteral("'.");
        // The structure still belongs to the file it came from.
        if (previousName.isEmpty())
            core.setStructureFile(previousOrigin, QString());
        else
            core.setStructureFile(previousOrigin, previousFolder + QLatin1Char('/') + previousName);
        return false;
    }
    core.setStructureFile(QStringLiteral("SaveFile"), fileName);
    return true;
}

}  // namespace tessaro
