/*
 * Turns the analytic objects of a *.tad file into a voxel grid and hands grid, objects and
 * materials to the core. The data travels in an ImportedTad: reading fills it, voxelizing derives
 * grid and stacks from it and may shrink it, and installing moves its objects and domain out, so
 * the stages must run in that order. Objects and material IDs are parallel vectors, and whatever
 * drops an entry from one drops it from the other. Reading and voxelizing return false with a
 * reason in errorText; installing has no failure result and therefore comes last.
 */
#include "modules/import/TadImport.h"

#include "structure/voxelizer/StructureHost.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "generators/objectediting/EditableGeometry.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "structure/grid/VG.h"
#include "structure/objects/TadGeometry.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>

namespace tessaro {

namespace {

const QString materialsSection = QStringLiteral("ConstituentMaterials");

// Fills out object by object, so a false return can leave it partly filled.
bool readObjects(const QString& fileName, int release, const Domain* given, ImportedTad& out, bool& hasMaterials,
                 QString& errorText)
{
    TadFile file(fileName);
    if (!file.open(1, release)) {
        errorText = file.getErrorMessage();
        return false;
    }
    // Fetched even when the caller gives a domain, because the file's matrix material may be
    // needed further down.
    std::unique_ptr<Domain> fileDomain = file.domain();
    if (given)
        out.domain = std::make_unique<Domain>(*given);
    else
        out.domain = std::move(fileDomain);
    // Only reachable without a given domain, since a given one is copied.
    if (!out.domain) {
        errorText = QStringLiteral("The file '") + fileName + QStringLiteral("' holds no domain.");
        return false;
    }
    const int n = file.numberOfObjects();
    ProgressScope progress(QStringLiteral("Import *.tad File"), n);
    for (int i = 0; i < n; ++i) {
        ProgressData::instance().setValue(i);
        // The block is loaded before its object is read. A negative ID skips readObject, so both
        // failures end in the same error path.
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
    out.materials = file.constituentMaterials(hasMaterials);
    // The file keeps material 0 as the matrix material of its own domain only.
    if (hasMaterials) {
        // With a given domain, out.domain is a copy of the caller's, so entry 0 has to come from
        // fileDomain. Without one, fileDomain was moved into out.domain and is null by now.
        const Domain* matrixHolder = given ? fileDomain.get() : out.domain.get();
        if (matrixHolder)
            out.materials[0] = matrixHolder->getMatrixMaterial();
    }
    file.close();
    return true;
}

// After the structure is in place: without material information in the
// file the question decides between pore and manual solids and the current
// materials; the chosen table is reconciled with the stored settings and the
// material data base before the core takes it.
void installTadMaterials(const ImportedTad& geometry)
{
    MaterialTable materials = geometry.materials;
    if (!geometry.hasMaterials) {
        const unsigned answer = messageBoxQuestion(
            nullptr, QStringLiteral("Open *.tad file"),
            QStringLiteral("The tad-file does not contain 'Material' information!\nDo you want to set ID 00 to 'Pore' "
                           "and the other IDs to 'Manual' 'Solid'?\n\n(No: keep the current Tessaro 'Constituent "
                           "Materials'.)"),
            MsgYes | MsgNo, MsgYes);
        // Any answer but Yes leaves the settings and the core's materials as they are.
        if (answer != MsgYes)
            return;
        materials = MaterialTable{};
        materials[0].setPore();
        for (std::size_t i = 1; i < materials.size(); ++i)
            materials[i].setManualSolid();
    }
    SettingsMap& map = SettingsStore::instance().current;
    // The prefix is set on the shared settings map, so the pop below has to follow on every path
    // from here.
    map.setPrefix(materialsSection);
    const MaterialIdSet written = updateMaterialsInMap(map, materials);
    QString chosenFluid;
    QString error;
    updateConstituentMaterialsFromDataBase(map, materials, chosenFluid, error, PhysicsSelection::none(), false);
    writeConstituentMaterials(map, materials, written, PhysicsSelection::all());
    map.pop(1);
    StructureHost::current().setConstituentMaterials(materials);
}

// Objects get the numbers firstNumber, firstNumber + 1 and so on. A non-null kept receives one
// flag per object and switches on the fraction measurement. The caller's grid is replaced only on
// success, as the work is done on a local one.
bool voxelizeObjects(const ImportedTad& geometry, const QString& fileName, std::int32_t firstNumber,
                     std::vector<bool>* kept, std::unique_ptr<VG>& grid, VoxelStacks& stacks, QString& errorText,
                     bool showProgress = false)
{
    const Domain& domain = *geometry.domain;
    auto result = std::make_unique<VG>();
    try {
        result->resize(domain.getNX(), domain.getNY(), domain.getNZ());
        Voxelizer voxelizer(result.get(), nullptr, &domain, StructureHost::current().numberOfThreads());
        const int mode = domain.OverlapMode;
        // Modes 1 to 3 pass through and anything else becomes 0, so a stored 7 acts as 0. Only
        // mode 3 uses the domain's overlap material.
        voxelizer.setOverlapMode(mode >= 1 && mode <= 3 ? mode : 0);
        if (mode == 3)
            voxelizer.setGivenMaterial(unsigned(domain.OverlapMaterialID));
        // Material IDs 0..14: an object that changes none of them left no trace.
        auto fractions = [&voxelizer] {
            std::array<double, 15> f{};
            for (int id = 0; id < 15; ++id)
                f[std::size_t(id)] = voxelizer.materialFraction(id);
            return f;
        };
        std::array<double, 15> reference{};
        // The first snapshot is taken before any object is added, so that object 0 has a state to
        // be compared with.
        if (kept) {
            kept->assign(geometry.objects.size(), true);
            reference = fractions();
        }
        std::unique_ptr<ProgressScope> progress;
        if (showProgress)
            progress = std::make_unique<ProgressScope>(QStringLiteral("Create Geometry"),
                                                       std::int64_t(geometry.objects.size()));
        for (std::size_t i = 0; i < geometry.objects.size(); ++i) {
            // With a range that starts at the file's fifth object, firstNumber is 5 and i = 0
            // gives 5, so error messages name the object by its place in the file.
            const std::int32_t number = firstNumber + std::int32_t(i);
            // The value is the object's index in the file, not in the range.
            if (showProgress)
                ProgressData::instance().setValue(number - 1);
            if (!voxelizer.addToVG(geometry.objects[i].get(), static_cast<unsigned char>(geometry.materialIDs[i]),
                                   number)) {
                errorText = QStringLiteral("Object ") + QString::number(number) + QStringLiteral(" of '") + fileName
                            + QStringLiteral("' cannot be voxelized.");
                return false;
            }
            if (kept) {
                // Compared exactly with the state after the previous object, not with the empty
                // grid. If material 1 goes from 0.25 to 0.30 the object is kept; if all 15 values
                // stay equal it is flagged false.
                const std::array<double, 15> now = fractions();
                (*kept)[i] = now != reference;
                reference = now;
            }
            if (isProgressCancelled()) {
                errorText = QStringLiteral("Cancelled.");
                return false;
            }
        }
        // Taken inside the try block because the voxelizer ends with it.
        stacks = voxelizer.getStacks();
    } catch (const std::exception& e) {
        // std::bad_alloc is a std::exception too, so a failed allocation above ends as an error
        // text instead of leaving the import.
        errorText = QString::fromUtf8(e.what());
        return false;
    }
    if (kept) {
        // Objects flagged false must not carve cavities, as the caller drops them. The others are
        // cloned because the geometry is const and still owns its objects.
        std::vector<std::unique_ptr<BaseTAD>> hollow;
        for (std::size_t i = 0; i < geometry.objects.size(); ++i)
            if ((*kept)[i])
                hollow.push_back(geometry.objects[i]->clone());
        voxelizeCavities(*result, domain, hollow);
    } else {
        voxelizeCavities(*result, domain, geometry.objects);
    }
    // Runs after the cavities, so that the statistics describe the finished grid.
    result->gatherStatistics();
    grid = std::move(result);
    return true;
}

}  // namespace

// Gives 0 when used reaches total, as the unsigned difference would otherwise wrap to a huge
// amount. Both start at 0, so a query that fills neither also gives 0.
std::uint64_t freeMemoryKB()
{
    std::uint64_t used = 0;
    std::uint64_t total = 0;
    memoryStatusKB(&used, &total);
    return total > used ? total - used : 0;
}

bool enoughMemoryForImport(const Domain& domain, std::uint64_t freeKB, QString& errorText)
{
    // The product is formed in double because int would overflow: 2000 voxels a side are already
    // 8e9. For 1000 a side, 1e9 * 0.5 / 1024 gives 488281 KB; the fraction is cut off, so fewer
    // than 2048 voxels need 0 KB.
    const auto needed = static_cast<std::uint64_t>(double(domain.getNX()) * double(domain.getNY())
                                                   * double(domain.getNZ()) * 0.5 / 1024.0);
    logDebug("Free memory = %lu KB, needed memory = %lu KB\n", static_cast<unsigned long>(freeKB),
             static_cast<unsigned long>(needed));
    if (freeKB < needed) {
        errorText = QStringLiteral("Not enough free memory to import the *.tad file.");
        return false;
    }
    return true;
}

bool readTadGeometry(const QString& fileName, int release, const Domain* domain, ImportedTad& out,
                     QString& errorText, std::uint64_t freeKB)
{
    // Clears what an earlier read left in out, since readObjects appends to the vectors.
    out = ImportedTad{};
    if (!readObjects(fileName, release, domain, out, out.hasMaterials, errorText))
        return false;
    // The domain check comes first, as the memory estimate relies on its voxel counts.
    return out.domain->check(errorText) && enoughMemoryForImport(*out.domain, freeKB, errorText);
}

bool voxelizeTadGeometry(const ImportedTad& geometry, const QString& fileName, std::unique_ptr<VG>& grid,
                         VoxelStacks& stacks, QString& errorText)
{
    return voxelizeObjects(geometry, fileName, 1, nullptr, grid, stacks, errorText);
}

// Changes the geometry in place: range first, then rotation, then voxelization, and at last the
// removal of objects without a trace.
bool voxelizeTadSelection(ImportedTad& geometry, const TadImportParameters& parameters, const QString& fileName,
                          std::unique_ptr<VG>& grid, VoxelStacks& stacks, QString& errorText)
{
    std::size_t first = 0;
    if (!parameters.importComplete && !geometry.objects.empty()) {
        // A start beyond the file selects its last object.
        const std::size_t count = geometry.objects.size();
        // With 10 objects, 4 to 7 gives first = 3 and end = 7, which keeps indices 3 to 6. A start
        // of 50 gives first = 9 and end = 10. An end before the start still keeps one object: 5 to
        // 2 gives first = 4 and end = 5.
        first = std::min(std::size_t(std::max(parameters.startNumber, 1)) - 1, count - 1);
        const std::size_t end = std::clamp(std::size_t(std::max(parameters.endNumber, 1)), first + 1, count);
        // The tail goes first; erasing the head before it would shift the elements and make end
        // point too far.
        geometry.objects.erase(geometry.objects.begin() + std::ptrdiff_t(end), geometry.objects.end());
        geometry.materialIDs.erase(geometry.materialIDs.begin() + std::ptrdiff_t(end), geometry.materialIDs.end());
        geometry.objects.erase(geometry.objects.begin(), geometry.objects.begin() + std::ptrdiff_t(first));
        geometry.materialIDs.erase(geometry.materialIDs.begin(), geometry.materialIDs.begin() + std::ptrdiff_t(first));
    }
    if (parameters.psi != 0.0 || parameters.theta != 0.0 || parameters.phi != 0.0) {
        const double toRadians = M_PI / 180.0;
        Vec3<double> u, v, w;
        eulerAnglesToAxes(parameters.phi * toRadians, parameters.theta * toRadians, parameters.psi * toRadians, u, v,
                          w);
        const Domain& domain = *geometry.domain;
        // Half the extent from the coordinate origin: the domain origin is not added.
        const Vec3<double> extent =
            domain.DomainMode == 0
                ? Vec3<double>(domain.getNX() * domain.voxelLength(), domain.getNY() * domain.voxelLength(),
                               domain.getNZ() * domain.voxelLength())
                : domain.lengths();
        // In mode 0, 200 voxels of length 0.5 give an extent of 100 and a centre at 50.
        const Vec3<double> centre(extent.x / 2.0, extent.y / 2.0, extent.z / 2.0);
        for (auto& object : geometry.objects)
            object->rotate(u, v, w, false, centre);
    }
    std::vector<bool> kept;
    if (!voxelizeObjects(geometry, fileName, std::int32_t(first + 1),
                         parameters.keepOnlyObjectsInStructure ? &kept : nullptr, grid, stacks, errorText, true))
        return false;
    if (parameters.keepOnlyObjectsInStructure) {
        // Moves the kept objects forward in their old order; flags true, false, true put object 2
        // into slot 1 and shrink both vectors to 2. j never passes i, so no unread entry is
        // overwritten, and while they are equal the unique_ptr survives its move onto itself.
        std::size_t j = 0;
        for (std::size_t i = 0; i < geometry.objects.size(); ++i)
            if (kept[i]) {
                geometry.objects[j] = std::move(geometry.objects[i]);
                geometry.materialIDs[j] = geometry.materialIDs[i];
                ++j;
            }
        geometry.objects.resize(j);
        geometry.materialIDs.resize(j);
    }
    return true;
}

void installTadGeometry(ImportedTad& geometry, std::unique_ptr<VG> grid, VoxelStacks& stacks,
                        const QString& origin, const QString& fileName, bool recordFileFirst)
{
    StructureHost& core = StructureHost::current();
    if (recordFileFirst)
        core.setStructureFile(origin, fileName);
    // This reference ends its use before setCurrentTad, which takes the domain away from the
    // geometry. The extents are copied to locals for the statistics.
    const Domain& domain = *geometry.domain;
    const int nx = domain.getNX();
    const int ny = domain.getNY();
    const int nz = domain.getNZ();
    core.setVG(std::move(grid), domain.voxelLength());
    auto statistics = std::make_unique<VoxelStacks>(nx, ny, nz);
    statistics->assign(stacks);
    StructureHost::current().setCurrentTad(std::move(geometry.objects), geometry.materialIDs, std::move(geometry.domain), 0);
    core.setTADStats(std::move(statistics));
    // Reads only the materials and their flag, which the moves above left in place.
    installTadMaterials(geometry);
    if (!recordFileFirst)
        core.setStructureFile(origin, fileName);
}

// Grid, stacks and geometry are locals, so a failed stage discards them without reaching the
// install step.
bool importTadFile(const TadImportParameters& parameters, const QString& fileName, int release, const Domain& domain,
                   QString& errorText)
{
    ImportedTad geometry;
    std::unique_ptr<VG> grid;
    VoxelStacks stacks;
    if (!readTadGeometry(fileName, release, &domain, geometry, errorText)
        || !voxelizeTadSelection(geometry, parameters, fileName, grid, stacks, errorText))
        return false;
    // The import names its file before the grid arrives, so that whoever
    // reacts to the new grid already sees where it came from.
    installTadGeometry(geometry, std::move(grid), stacks, QStringLiteral("ImportTad"), fileName, true);
    return true;
}

}  // namespace tessaro
