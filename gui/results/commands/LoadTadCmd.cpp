/*
 * Loads a tad file into the core as the current structure. run() passes the file name to
 * loadTadFile, which reads the file into a TadContents, checks the domain and the free memory, and
 * voxelizes the objects into a grid of its own. Then grid, objects, statistics, materials and file
 * name are handed over; a failure before that returns false and leaves the core as it was.
 * installTadMaterials may ask the user when the file brings no materials.
 */
#include "gui/results/commands/LoadTadCmd.h"

#include "app/core/TS.h"
#include "app/filedialogs/ProjectPath.h"
#include "app/startup/MessageBox.h"
#include "app/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "generators/objectediting/EditableGeometry.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QFileInfo>

#include <exception>

namespace tessaro {

namespace {

// Holds what was read until it can be handed over. objects and materialIDs run in parallel: entry
// i of both belongs to object i of the file.
struct TadContents {
    std::unique_ptr<Domain> domain;
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> materialIDs;
    MaterialTable materials;
    bool hasMaterials = false;
};

bool readTadContents(const QString& fileName, int release, TadContents& out, QString& errorText)
{
    TadFile file(fileName);
    if (!file.open(1, release)) {
        errorText = file.getErrorMessage();
        return false;
    }
    out.domain = file.domain();
    if (!out.domain) {
        errorText = QStringLiteral("The file '") + fileName + QStringLiteral("' holds no domain.");
        return false;
    }
    for (int i = 0; i < file.numberOfObjects(); ++i) {
        // The block must be loaded before its object is read. The call gives the material ID, or a
        // negative value on failure, which shares the error path of a failed readObject.
        const int id = file.loadObjectBlock(i);
        std::unique_ptr<BaseTAD> object = id < 0 ? nullptr : file.readObject(i);
        if (!object) {
            errorText = file.getErrorMessage();
            return false;
        }
        out.objects.push_back(std::move(object));
        out.materialIDs.push_back(id);
    }
    out.materials = file.constituentMaterials(out.hasMaterials);
    // The file keeps material 0 as the matrix material of its domain only.
    if (out.hasMaterials)
        out.materials[0] = out.domain->getMatrixMaterial();
    file.close();
    return true;
}

// Half a byte a voxel: only the 4-bit grid is counted.
bool enoughMemory(const Domain& domain, QString& errorText)
{
    // The product is formed in double because an int product could overflow: 2048 voxels a side
    // are 2^33 in total. They need 2^33 * 0.5 / 1024 = 4194304 KB.
    const auto needed = static_cast<unsigned long>(double(domain.getNX()) * double(domain.getNY())
                                                   * double(domain.getNZ()) * 0.5 / 1024.0);
    std::uint64_t used = 0;
    std::uint64_t total = 0;
    memoryStatusKB(&used, &total);
    const auto available = static_cast<unsigned long>(total - used);
    logDebug("Free memory = %lu KB, needed memory = %lu KB\n", available, needed);
    if (available < needed) {
        errorText = QStringLiteral("Not enough free memory to import the *.tad file.");
        return false;
    }
    return true;
}

}  // namespace

// Brings the materials into the current settings and the core. When the file has none, an answer
// other than Yes returns before the prefix is set, so settings and core keep their materials.
void installTadMaterials(bool hasMaterials, const MaterialTable& fileMaterials)
{
    MaterialTable table = fileMaterials;
    if (!hasMaterials) {
        const unsigned answer = messageBoxQuestion(
            nullptr, QStringLiteral("Open *.tad file"),
            QStringLiteral("The tad-file does not contain 'Material' information!\nDo you want to set ID 00 to 'Pore' "
                           "and the other IDs to 'Manual' 'Solid'?\n\n(No: keep the current Tessaro 'Constituent "
                           "Materials'.)"),
            MsgYes | MsgNo, MsgYes);
        if (answer != MsgYes)
            return;
        table = MaterialTable{};
        table[0].setPore();
        for (std::size_t i = 1; i < table.size(); ++i)
            table[i].setManualSolid();
    }
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(QStringLiteral("ConstituentMaterials"));
    // The database step runs between the two writes to the map, so writeConstituentMaterials and
    // the core see the table as it stands after that step.
    const MaterialIdSet written = updateMaterialsInMap(map, table);
    QString chosenFluid;
    QString error;
    updateConstituentMaterialsFromDataBase(map, table, chosenFluid, error, PhysicsSelection::none(), false);
    writeConstituentMaterials(map, table, written, PhysicsSelection::all());
    // Takes back the one prefix level set above; later users of the shared map would otherwise
    // look up their keys under it.
    map.pop(1);
    TS::instance().setConstituentMaterials(table);
}

bool loadTadFile(const QString& fileName, int release, QString& errorText)
{
    TadContents tad;
    if (!readTadContents(fileName, release, tad, errorText))
        return false;
    const Domain& domain = *tad.domain;
    if (!domain.check(errorText) || !enoughMemory(domain, errorText))
        return false;

    TS& core = TS::instance();
    auto grid = std::make_unique<VG>();
    VoxelStacks stacks;
    // resize() allocates the whole grid and may throw; the exception ends here as an error text,
    // and the local grid is dropped.
    try {
        grid->resize(domain.getNX(), domain.getNY(), domain.getNZ());
        Voxelizer voxelizer(grid.get(), nullptr, &domain, core.numberOfThreads());
        const int mode = domain.OverlapMode;
        // Modes 1 to 3 pass through, and another value such as 5 falls back to 0. Mode 3 alone is
        // given a material for the overlaps.
        voxelizer.setOverlapMode(mode >= 1 && mode <= 3 ? mode : 0);
        if (mode == 3)
            voxelizer.setGivenMaterial(unsigned(domain.OverlapMaterialID));
        for (std::size_t i = 0; i < tad.objects.size(); ++i) {
            if (!voxelizer.addToVG(tad.objects[i].get(), static_cast<unsigned char>(tad.materialIDs[i]),
                                   std::int32_t(i + 1))) {
                errorText = QStringLiteral("Object ") + QString::number(i + 1) + QStringLiteral(" of '") + fileName
                            + QStringLiteral("' cannot be voxelized.");
                return false;
            }
        }
        stacks = voxelizer.getStacks();
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
        return false;
    }
    // Needs the objects and the domain, so it must run before both are moved away below; the
    // statistics come after it to include the cavities.
    voxelizeCavities(*grid, domain, tad.objects);
    grid->gatherStatistics();

    // Nothing of the core has changed up to here.
    core.setVG(std::move(grid), domain.voxelLength());
    auto statistics = std::make_unique<VoxelStacks>(domain.getNX(), domain.getNY(), domain.getNZ());
    statistics->assign(stacks);
    // Passes on the ownership of the objects and the domain. The reference domain still points to
    // the moved object, so its sizes are read before this call.
    setCurrentTad(std::move(tad.objects), tad.materialIDs, std::move(tad.domain), 0);
    core.setTADStats(std::move(statistics));
    // The structure is already in place, so a No to the question keeps it and the load still
    // succeeds.
    installTadMaterials(tad.hasMaterials, tad.materials);
    core.setStructureFile(QStringLiteral("LoadTAD"), fileName);
    return true;
}

bool LoadTadCmd::readParameters(SettingsMap& map)
{
    // Parameter sets before 2015 carry further keys of the old loader; only
    // the file name still has a meaning.
    fileName = map.getString(QStringLiteral("TADFileName"));
    return true;
}

bool LoadTadCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("TADFileName"), fileName);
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
