/*
 * Shakes the objects of a file or of the core and replaces the structure in memory with the
 * result. File mode leaves reading and installing to the import functions, which pass one geometry
 * along; memory mode clones the core's objects and installs the pieces itself. Both meet in
 * between for the shaking and the voxelizing. The command's own domain is updated on the way, so
 * parameters written after a run describe the domain that was used, not the one that was read.
 */
#include "generators/distribute/commands/TadDistributeCmd.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/distribute/Distributor.h"
#include "generators/objectediting/EditableGeometry.h"
#include "modules/import/TadImport.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <exception>

namespace tessaro {

namespace {

// Shared by reading and writing of the domain, which have to agree on it.
const QString automaticPrefix = QStringLiteral("automatic");

} // namespace

TadDistributeCmd::TadDistributeCmd(const QString& modulePrefix)
    : m_name(modulePrefix + QStringLiteral(":DistributeTAD"))
{
}

int TadDistributeCmd::modifiesStructure()
{
    // Depends on the mode, so ask after readParameters.
    return m_mode == 0 ? 2 : 1;
}

QString TadDistributeCmd::name()
{
    return m_name;
}

bool TadDistributeCmd::readParameters(SettingsMap& map)
{
    // Kept for older sets: the value is dropped and not written again.
    if (getRelease() < Release2017)
        map.getString(keys::TADOutputFileName, QString());
    m_fileName = map.getString(keys::TADFileName, QString());
    m_iterations = map.getInt(keys::NumberOfIterations, 0);
    m_shiftDistance = map.getInt(keys::ShiftDistance, 0);
    m_mode = map.getInt(keys::TadMode, 0);
    m_randomSeed = map.getInt(keys::RandomSeed, 0);
    // The mode must be known by now; the domain keys are read in file mode alone.
    if (m_mode == 0)
        m_domain.read(map, getRelease(), automaticPrefix);
    // One check covers all reads above, so a refusal can leave members partly changed.
    if (map.hasError()) {
        m_errorMessage = map.errorText();
        return false;
    }
    return true;
}

bool TadDistributeCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::TADFileName, m_fileName);
    map.put(keys::NumberOfIterations, m_iterations);
    map.put(keys::ShiftDistance, m_shiftDistance);
    map.put(keys::TadMode, m_mode);
    map.put(keys::RandomSeed, m_randomSeed);
    // Mirrors readParameters: a domain written in memory mode would not be read again.
    if (m_mode == 0)
        m_domain.write(map, getRelease(), automaticPrefix);
    return true;
}

bool TadDistributeCmd::checkPreconditions()
{
    if (m_mode == 1) {
        // Both are needed: a state of 0 and a domain that places the objects.
        if (TS::instance().getTADState() != 0 || TS::instance().getDomain() == nullptr) {
            m_errorMessage = QStringLiteral("The TAD data does not match the VG.");
            return false;
        }
        return true;
    }
    QString message;
    if (!m_domain.check(message)) {
        m_errorMessage = message;
        return false;
    }
    return true;
}

bool TadDistributeCmd::run()
{
    TS& core = TS::instance();
    const bool fromFile = m_mode == 0;
    // A file is read into a local geometry; the core changes only at the end.
    ImportedTad imported;
    Domain domain;
    if (fromFile) {
        // The parameters' domain goes in with the request; the one to work with comes back in
        // imported.domain and is used from here on.
        if (!readTadGeometry(m_fileName, getRelease(), &m_domain, imported, m_errorMessage))
            return false;
        domain.assignFrom(*imported.domain);
    } else {
        if (core.getDomain() == nullptr) {
            m_errorMessage = QStringLiteral("The TAD data does not match the VG.");
            return false;
        }
        // Clones keep the core's objects unchanged if the run is refused or cancelled later.
        for (BaseTAD* object : core.getTADObjects())
            imported.objects.push_back(object->clone());
        imported.materialIDs = core.getTADMaterialIDs();
        // Gives each object an ID, 1 where the core has none, since the voxelizing loop indexes
        // without a check.
        imported.materialIDs.resize(imported.objects.size(), 1);
        domain.assignFrom(*core.getDomain());
    }
    // The command works on, and afterwards holds, the domain of its objects.
    m_domain.assignFrom(domain);
    std::vector<std::unique_ptr<BaseTAD>>& objects = imported.objects;
    // Checked before the shaking, so one unsuitable object stops the run before any work on the
    // grid.
    for (const auto& object : objects) {
        if (!object->isResizable()) {
            m_errorMessage = QStringLiteral("TAD file contained non-resizeable objects.");
            return false;
        }
    }
    if (!domain.periodic[0] || !domain.periodic[1] || !domain.periodic[2]) {
        messageBoxWarning(nullptr, QStringLiteral("Warning"),
                          QStringLiteral("Periodicity in all three dimensions will be applied"), MsgOk, MsgOk);
        domain.periodic = {true, true, true};
        // Both copies change together: the local one drives this run, the member is what
        // writeParameters writes.
        m_domain.periodic = domain.periodic;
    }

    Distributor distributor;
    distributor.iterations = m_iterations;
    distributor.shiftDistance = m_shiftDistance;
    distributor.domain = domain;
    distributor.randomSeed = m_randomSeed;
    distributor.threads = core.numberOfThreads();
    // A refusal here may leave the local objects partly moved, which does no harm to the core
    // because they are copies or file data.
    if (!distributeObjects(distributor, m_errorMessage, objects, imported.materialIDs))
        return false;

    // A fresh grid takes the real material IDs; the shaking used a grid of marks of its own.
    auto grid = std::make_unique<VG>();
    VoxelStacks stacks;
    try {
        grid->resize(domain.getNX(), domain.getNY(), domain.getNZ());
        Voxelizer voxelizer(grid.get(), nullptr, &domain, core.numberOfThreads());
        voxelizer.setOverlapCheck(0);
        voxelizer.setOverlapMode(0);
        for (std::size_t i = 0; i < objects.size(); ++i)
            voxelizer.addToVG(objects[i].get(), static_cast<unsigned char>(imported.materialIDs[i]),
                              std::int32_t(i));
        // Taken before the voxelizer goes out of scope; both ways of installing need the stacks.
        stacks = voxelizer.getStacks();
    } catch (const std::exception& e) {
        m_errorMessage = QString::fromUtf8(e.what());
        return false;
    }
    voxelizeCavities(*grid, domain, objects);
    // Has to follow the cavities, which would otherwise be absent from the counts.
    grid->gatherStatistics();

    // Nothing of the core has changed up to here.
    if (fromFile) {
        // Replaces the domain that came with the file by the periodic one, so that the installed
        // objects and their domain match the grid.
        imported.domain = std::make_unique<Domain>(domain);
        // Installs everything for file mode, hence the return: the steps below serve memory mode.
        installTadGeometry(imported, std::move(grid), stacks, QStringLiteral("ImportTad"), m_fileName);
        return true;
    }
    core.setVG(std::move(grid), domain.voxelLength());
    // Objects and domain go over together with state 0, which a later memory run asks for in its
    // preconditions.
    setCurrentTad(std::move(objects), imported.materialIDs, std::make_unique<Domain>(domain), 0);
    auto statistics = std::make_unique<VoxelStacks>(domain.getNX(), domain.getNY(), domain.getNZ());
    statistics->assign(stacks);
    core.setTADStats(std::move(statistics));
    return true;
}

} // namespace tessaro
