/*
 * Runs the weave generator and turns its objects into files and, for the final state, into the
 * structure held by the core. run() collects objects and IDs as two parallel lists and passes them
 * to writeStructure(), which builds the domain, writes the TAD file, voxelizes, writes the TST
 * file and then installs everything if asked. Solver snapshots take the same path without a TAD
 * file and without installing. File failures and empty domains leave as CmdError.
 */
#include "generators/weaves/layered/commands/NewWeaveCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/weaves/layered/GeneratorModel.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/StructureHost.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tessaro::Textavo::NewWeave {

namespace {

const QString kOrigin = QStringLiteral("NewWeaveCmd");

}  // namespace

NewWeaveCmd::NewWeaveCmd() = default;
NewWeaveCmd::~NewWeaveCmd() = default;

// The model handles its own keys in both directions, and run() builds the generator from this same
// model, so the parameters must be read before it.
bool NewWeaveCmd::readParameters(SettingsMap& map)
{
    m_model.readKeys(map);
    return true;
}

bool NewWeaveCmd::writeParameters(SettingsMap& map)
{
    m_model.writeKeys(map);
    return true;
}

bool NewWeaveCmd::run()
{
    // Without a result file there is no result folder: the files go into the
    // project folder under the command's own name, and no result file is
    // written (a nameless one would fail every run).
    const QString resultFile = getResultFileName();
    const QString folder = getResultFolder();
    // Must come before the generator and the writers, since the file names built below are
    // relative to the current folder.
    QDir::setCurrent(folder.isEmpty() ? getProjectFolder() : folder);
    // completeBaseName() strips only the last suffix: "weave.v2.res" gives "weave.v2.tad" and
    // "weave.v2.tst".
    const QString base = resultFile.isEmpty() ? QStringLiteral("NewWeave") : QFileInfo(resultFile).completeBaseName();
    const QString tadName = base + QStringLiteral(".tad");
    const QString tstName = base + QStringLiteral(".tst");

    int snapshot = 0;
    // Holds a reference to the local counter, so it may be called only while run() is active. The
    // files are numbered from 0 in call order, and each snapshot's objects are released when
    // writeStructure() returns.
    const SnapshotCallback callback = [this, &snapshot](Vec3<double> extent, std::vector<std::unique_ptr<BaseTAD>> objects,
                                                        std::vector<int> ids) {
        const QString name = QStringLiteral("iteration_%1.tst").arg(snapshot++);
        writeStructure(extent, QString(), name, false, std::move(objects), ids);
    };
    GeneratorModel generator(m_model, callback);
    seedRandom(42, true);

    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> ids;
    // Covers the same IDs 0 to 15 that makeTADObjects() fills. Every object adds one entry to ids,
    // so ids[i] stays the material of objects[i], which the writers and the voxelizer rely on.
    for (int id = 0; id < 16; ++id) {
        for (auto& o : generator.takeObjectsOfMaterial(id)) {
            objects.push_back(std::move(o));
            ids.push_back(id);
        }
    }
    const Vec3<double> extent = generator.domainSize();
    writeStructure(extent, tadName, tstName, true, std::move(objects), ids);
    if (resultFile.isEmpty())
        return true;
    SettingsMap result;
    return writeResultFile(result, QString());
}

// The box starts at the origin and is periodic in x and y but not in z. A voxel length too coarse
// for the extent shows up as a count of zero and is refused before a grid is sized from it.
std::unique_ptr<Domain> NewWeaveCmd::makeDomain(const Vec3<double>& extent, double h) const
{
    auto domain = std::make_unique<Domain>();
    domain->setByLength(Vec3<double>(0, 0, 0), extent, h, {true, true, false});
    if (domain->getNX() <= 0 || domain->getNY() <= 0 || domain->getNZ() <= 0)
        throw CmdError(QStringLiteral(
            "The length of the domain must be at least one voxel in each direction! Reduce the voxel length."));
    return domain;
}

void NewWeaveCmd::writeTadFile(const QString& tadName, const Domain& domain,
                               const std::vector<std::unique_ptr<BaseTAD>>& objects, const std::vector<int>& ids)
{
    // The materials of the structure in memory before this run's result.
    TadFile file(tadName);
    bool ok = file.open(0, getRelease()) && file.setDomain(domain) && file.setConstituentMaterials(structureMaterials());
    // Stops at the first object that fails; ok also skips the loop when opening or the header
    // steps failed.
    for (std::size_t i = 0; ok && i < objects.size(); ++i)
        ok = file.writeObject(*objects[i], static_cast<unsigned char>(ids[i]), true);
    // close() stands first so that it runs even after an earlier failure; with !ok in front, the
    // short circuit would skip it.
    if (!file.close() || !ok)
        throw CmdError(QStringLiteral("Could not write file '") + tadName + QStringLiteral("': ") +
                       file.getErrorMessage());
    StructureHost::current().setStructureFile(kOrigin, tadName);
}

std::unique_ptr<VoxelStacks> NewWeaveCmd::voxelize(VG& grid, const Domain& domain,
                                                   const std::vector<std::unique_ptr<BaseTAD>>& objects,
                                                   const std::vector<int>& ids) const
{
    Voxelizer voxelizer(&grid, nullptr, &domain, std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads));
    voxelizer.setOverlapCheck(0);
    voxelizer.setOverlapMode(0);
    // The object's list position goes in beside its material ID, so the column intervals refer to
    // indices in objects. The list must keep this order until it is installed.
    for (std::size_t i = 0; i < objects.size(); ++i)
        voxelizer.addToVG(objects[i].get(), static_cast<unsigned char>(ids[i]), std::int32_t(i));
    VoxelStacks columns = voxelizer.getStacks();
    auto stacks = std::make_unique<VoxelStacks>(grid.nx(), grid.ny(), grid.nz());
    stacks->assign(columns);
    return stacks;
}

// Takes the objects by value: with install they move on to the core, otherwise they are freed on
// return. ids must be as long as objects.
void NewWeaveCmd::writeStructure(const Vec3<double>& extent, const QString& tadName, const QString& tstName,
                                 bool install, std::vector<std::unique_ptr<BaseTAD>> objects,
                                 const std::vector<int>& ids)
{
    const double h = m_model.getGlobalSettings().voxelLength;
    std::unique_ptr<Domain> domain = makeDomain(extent, h);
    // "BitwiseOR": overlap mode 0 gives a voxel of several IDs their OR.
    domain->OverlapMode = 0;
    const int nx = domain->getNX();
    const int ny = domain->getNY();
    const int nz = domain->getNZ();
    StructureHost& core = StructureHost::current();

    if (!tadName.isEmpty())
        writeTadFile(tadName, *domain, objects, ids);

    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    std::unique_ptr<VoxelStacks> stacks = voxelize(*grid, *domain, objects, ids);

    if (!tstName.isEmpty()) {
        VolumeFileTST file(tstName);
        file.setConstituentMaterials(m_materials.materialsByID());
        if (!file.writeStructure(*grid, h))
            throw CmdError(QStringLiteral("Could not write file '") + tstName + QStringLiteral("'."));
        core.setStructureFile(kOrigin, tstName);
    }
    grid->gatherStatistics();

    if (!install)
        return;
    // Reached only after the files were written, so a failed write leaves the core's grid and
    // objects as they were. The objects and the domain are handed over last, once nothing here
    // needs them.
    core.setVG(std::move(grid), h);
    core.setTADStats(std::move(stacks));
    core.setCurrentTad(std::move(objects), ids, std::move(domain), 0);
    m_materials.writeToSettings();
}

}  // namespace tessaro::Textavo::NewWeave
