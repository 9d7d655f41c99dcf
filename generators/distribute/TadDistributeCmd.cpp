/*
 * Takes objects from a file or from the structure in memory, shakes them and installs the
 * voxelized result in the core. Parameters are read first, since the mode decides whether a domain
 * is read, which preconditions hold and where the objects come from. The run works on local
 * objects, a local domain and a local grid. Each step that can refuse comes before the first
 * change to the core, so a failed run leaves the old structure in place.
 */
#include "generators/distribute/TadDistributeCmd.h"

#include "app/core/TS.h"
#include "app/startup/MessageBox.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/settings/SettingsMap.h"
#include "generators/distribute/Distributor.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <array>
#include <exception>

namespace tessaro {

namespace {

// Reading and writing must pass the same text, or a written domain might not be read back.
const QString automaticPrefix = QStringLiteral("automatic");

// Objects of an analytic-object file with their material IDs and materials,
// read without touching the core: the run installs them only at its end.
struct ImportedObjects {
    // Runs parallel to materialIDs: entry i of both belongs to object i of the file.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> materialIDs;
    std::array<ConstituentMaterial, 16> materials;
    // Set by the file when its materials are fetched; while false, the array above is not used.
    bool hasMaterials = false;
};

// On failure the output may hold the objects read so far, so the caller has to discard it.
bool importObjects(const QString& fileName, int release, ImportedObjects& out, QString& errorText)
{
    TadFile file(fileName);
    if (!file.open(1, release)) {
        errorText = file.getErrorMessage();
        return false;
    }
    const int n = file.numberOfObjects();
    ProgressScope progress(QStringLiteral("Import *.tad File"), n);
    for (int i = 0; i < n; ++i) {
        ProgressData::instance().setValue(i);
        // The block has to be loaded before its object is read. A negative ID means the load
        // failed, and readObject is then skipped.
        const int id = file.loadObjectBlock(i);
        std::unique_ptr<BaseTAD> object = id < 0 ? nullptr : file.readObject(i);
        if (!object) {
            errorText = file.getErrorMessage();
            return false;
        }
        out.objects.push_back(std::move(object));
        out.materialIDs.push_back(id);
        if (ProgressData::instance().isCancelled()) {
            errorText = QStringLiteral("Cancelled.");
            return false;
        }
    }
    // Fetched before the file is closed; the call also reports whether the file had materials.
    out.materials = file.constituentMaterials(out.hasMaterials);
    file.close();
    return true;
}

// The file's materials; without any, the import's question decides between
// pore and manual solids and the current materials.
void installFileMaterials(const ImportedObjects& imported)
{
    if (imported.hasMaterials) {
        TS::instance().setConstituentMaterials(
            std::vector<ConstituentMaterial>(imported.materials.begin(), imported.materials.end()));
        return;
    }
    const QString question =
        QStringLiteral("The tad-file does not contain 'Material' information!\nDo you want to set ID 00 to 'Pore' and "
                       "the other IDs to 'Manual' 'Solid'?\n\n(No: keep the current Tessaro 'Constituent "
                       "Materials'.)");
    // An answer other than Yes leaves the current materials as they are.
    if (messageBoxQuestion(nullptr, QStringLiteral("Open *.tad file"), question, MsgYes | MsgNo, MsgYes) != MsgYes)
        return;
    // One entry for each of the IDs 0 to 15; ID 0 becomes the pore.
    std::vector<ConstituentMaterial> materials(16);
    materials[0].setPore();
    for (int i = 1; i < 16; ++i)
        materials[std::size_t(i)].setManualSolid();
    TS::instance().setConstituentMaterials(materials);
}

} // namespace

TadDistributeCmd::TadDistributeCmd(const QString& modulePrefix)
    : m_name(modulePrefix + QStringLiteral(":DistributeTAD"))
{
}

// The answer follows the mode, so it is meaningful after readParameters; before that the member's
// initial mode counts.
int TadDistributeCmd::modifiesStructure()
{
    return m_mode == 0 ? 2 : 1;
}

QString TadDistributeCmd::name()
{
    return m_name;
}

bool TadDistributeCmd::readParameters(SettingsMap& map)
{
    // The value is read and dropped; writeParameters does not put the key back.
    if (getRelease() < Release2017)
        map.getString(QStringLiteral("TADOutputFileName"), QString());
    m_fileName = map.getString(QStringLiteral("TADFileName"), QString());
    m_iterations = map.getInt(QStringLiteral("NumberOfIterations"), 0);
    m_shiftDistance = map.getInt(QStringLiteral("ShiftDistance"), 0);
    m_mode = map.getInt(QStringLiteral("TadMode"), 0);
    m_randomSeed = map.getInt(QStringLiteral("RandomSeed"), 0);
    // Needs the mode read above. In memory mode the domain comes from the core, so the settings
    // need not hold one.
    if (m_mode == 0)
        m_domain.read(map, getRelease(), automaticPrefix);
    // Errors are asked for once, after all keys, so on failure the members already hold what was
    // read.
    if (map.hasError()) {
        m_errorMessage = map.errorText();
        return false;
    }
    return true;
}

bool TadDistributeCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("TADFileName"), m_fileName);
    map.put(QStringLiteral("NumberOfIterations"), m_iterations);
    map.put(QStringLiteral("ShiftDistance"), m_shiftDistance);
    map.put(QStringLiteral("TadMode"), m_mode);
    map.put(QStringLiteral("RandomSeed"), m_randomSeed);
    if (m_mode == 0)
        m_domain.write(map, getRelease(), automaticPrefix);
    return true;
}

bool TadDistributeCmd::checkPreconditions()
{
    if (m_mode == 1) {
        // Memory mode needs a TAD state of 0 and a domain; any other state is refused, even if
        // objects are present.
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
    ImportedObjects imported;
    Domain domain;
    if (fromFile) {
        if (!importObjects(m_fileName, getRelease(), imported, m_errorMessage))
            return false;
        // The file delivers objects and materials here; the domain they are placed in comes from
        // the parameters.
        domain.assignFrom(m_domain);
    } else {
        // Repeated from the preconditions because the pointer is dereferenced below and modes
        // other than 0 and 1 also reach this branch.
        if (core.getDomain() == nullptr) {
            m_errorMessage = QStringLiteral("The TAD data does not match the VG.");
            return false;
        }
        // Clones are shaken, so a cancel or an error leaves the objects of the core where they
        // were.
        for (BaseTAD* object : core.getTADObjects())
            imported.objects.push_back(object->clone());
        imported.materialIDs = core.getTADMaterialIDs();
        // Brings the IDs to one per object, filling gaps with 1, because the voxelizing loop below
        // indexes them without a check.
        imported.materialIDs.resize(imported.objects.size(), 1);
        domain.assignFrom(*core.getDomain());
    }
    std::vector<std::unique_ptr<BaseTAD>>& objects = imported.objects;
    for (const auto& object : objects) {
        if (!object->isResizable()) {
            m_errorMessage = QStringLiteral("TAD file contained non-resizeable objects.");
            return false;
        }
    }
    // The change goes to the local domain; m_domain keeps its own periodicity and is what
    // writeParameters writes.
    if (!domain.periodic[0] || !domain.periodic[1] || !domain.periodic[2]) {
        messageBoxWarning(nullptr, QStringLiteral("Warning"),
                          QStringLiteral("Periodicity in all three dimensions will be applied"), MsgOk, MsgOk);
        domain.periodic = {true, true, true};
    }

    Distributor distributor;
    distributor.iterations = m_iterations;
    distributor.shiftDistance = m_shiftDistance;
    distributor.domain = domain;
    distributor.randomSeed = m_randomSeed;
    distributor.threads = core.numberOfThreads();
    if (!distributeObjects(distributor, m_errorMessage, objects, imported.materialIDs))
        return false;

    // Voxelized anew with the real material IDs. The grid used for shaking held marks, in which a
    // pore object counts as 1, and is already gone.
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
        // Copied out here because the voxelizer ends with this block while the stacks are needed
        // for the statistics below.
        stacks = voxelizer.getStacks();
    } catch (const std::exception& e) {
        m_errorMessage = QString::fromUtf8(e.what());
        return false;
    }
    // Cavities come after all objects are in the grid, and the statistics last, so that they
    // describe the final voxels.
    voxelizeCavities(*grid, domain, objects);
    grid->gatherStatistics();

    // Nothing of the core has changed up to here.
    if (fromFile) {
        installFileMaterials(imported);
        core.setStructureFile(QStringLiteral("ImportTad"), m_fileName);
    }
    // The grid is handed over here and must not be used afterwards, which is why the sizes below
    // come from the domain.
    core.setVG(std::move(grid), domain.voxelLength());
    setCurrentTad(std::move(objects), imported.materialIDs, std::make_unique<Domain>(domain), 0);
    auto statistics = std::make_unique<VoxelStacks>(domain.getNX(), domain.getNY(), domain.getNZ());
    statistics->assign(stacks);
    core.setTADStats(std::move(statistics));
    return true;
}

} // namespace tessaro
