/*
 * Roughens a material by placing spheres at randomly chosen voxels of it. Centres are drawn
 * throughout the material, but its own voxels are kept in the merge, so only the parts of a sphere
 * that stick out become grain. The spheres go into a scratch grid first, which then becomes the
 * new structure, while the sphere objects are put in front of the objects already in the core. Up
 * to that exchange the core's structure is only read, so a cancel leaves it as it was.
 */
#include "generators/processing/commands/RoughenSurfaceCmd.h"

#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/processing/commands/ProcessingSupport.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/voxelizer/Voxelizer.h"

namespace tessaro {

RoughenSurfaceCmd::RoughenSurfaceCmd(const QString& moduleWord) : m_name(moduleWord + QStringLiteral(":RoughenSurface"))
{
}

int RoughenSurfaceCmd::freeGrainMaterialId()
{
    // Returns the lowest ID from 1 to 15 without voxels, or 16 when all are taken, which
    // checkPreconditions turns into an error. Without a structure the answer does not matter,
    // since the same check fails first.
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return 1;
    for (int id = 1; id <= 15; ++id)
        if (vg->volumeFraction(id) == 0.0)
            return id;
    return 16;
}

bool RoughenSurfaceCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // The key of the roughened material depends on the release; the last name serves the releases
    // before 2013.
    const char* materialKey = release >= Release2015   ? "MaterialID"
                              : release == Release2014 ? "Material1"
                              : release == Release2013 ? "Color1"
                                                       : "Color";
    materialId = map.getInt(QLatin1String(materialKey), 0);
    // From 2015 on the map holds the grain material but no ID for it, so the ID is chosen from the
    // structure in memory at the time of reading. Older maps give an ID, or mean 1, and the
    // material is a manual solid.
    if (release >= Release2015) {
        grainMaterial.read(map, release, QStringLiteral("GrainMaterial"));
        grainMaterialId = freeGrainMaterialId();
    } else {
        grainMaterial = ConstituentMaterial();
        grainMaterial.setManualSolid();
        if (release == Release2014)
            grainMaterialId = map.getInt(QStringLiteral("Material2"), 0);
        else if (release == Release2013)
            grainMaterialId = map.getInt(QStringLiteral("Color2"), 0);
        else
            grainMaterialId = 1;
    }
    // Releases 0 and 1 carry periodicity and origin keys that nothing uses.
    grainsPerCubicMeter = map.getDouble(QStringLiteral("GrainsPerCubicMeter"), 0.0);
    saveAsTad = map.getBool(QStringLiteral("SaveAsTAD"), false);
    tadFileName = map.getString(QStringLiteral("TADFileName"), QString());
    randomSeed = map.getInt(QStringLiteral("RandomSeed"), 0);
    // Each push needs its pop, or later reads would look in the wrong section.
    map.push(QStringLiteral("RadiusDistribution"));
    radiusDistribution.read(map);
    map.pop(1);
    return true;
}

bool RoughenSurfaceCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("GrainsPerCubicMeter"), grainsPerCubicMeter);
    // The grain ID is not written, because readParameters finds a free one again.
    map.put(QStringLiteral("MaterialID"), materialId);
    grainMaterial.write(map, QStringLiteral("GrainMaterial"));
    map.put(QStringLiteral("SaveAsTAD"), saveAsTad);
    map.put(QStringLiteral("TADFileName"), tadFileName);
    map.put(QStringLiteral("RandomSeed"), randomSeed);
    map.push(QStringLiteral("RadiusDistribution"));
    radiusDistribution.write(map);
    map.pop(1);
    return true;
}

bool RoughenSurfaceCmd::checkPreconditions()
{
    const VG* vg = processedStructure(m_errorMessage);
    if (!vg)
        return false;
    // The range is tested before the ID is used to ask for a voxel count.
    if (!isMaterialId(materialId)) {
        m_errorMessage = QStringLiteral(
            "The 'MaterialID' of the 'Material' you want to roughen must be in the rage from 0 to 15.");
        return false;
    }
    if (vg->voxelCount(materialId) == 0) {
        m_errorMessage = QStringLiteral(
            "The chosen 'MaterialID' of the 'Material' you want to roughen is not present in the voxel geometry.");
        return false;
    }
    if (grainMaterialId >= 16) {
        m_errorMessage = QStringLiteral("No free 'MaterialID' for the grain 'Material'.");
        return false;
    }
    // Older parameter sets name the grain ID themselves.
    if (grainMaterialId < 0) {
        m_errorMessage = QStringLiteral("The grain 'MaterialID' must be in the range from 0 to 15.");
        return false;
    }
    return true;
}

std::unique_ptr<VG> RoughenSurfaceCmd::generateGrains(std::vector<std::unique_ptr<BaseTAD>>& objects,
                                                      std::vector<int>& ids)
{
    // The cast through 32 bits keeps a negative seed from being sign-extended: -1 becomes
    // 4294967295. Results repeat for a seed only while the order of loops and draws below stays
    // the same.
    seedRandom(static_cast<std::uint64_t>(static_cast<std::uint32_t>(randomSeed)), true);
    TS& core = TS::instance();
    const VG& structure = *core.getVG();
    const Domain& domain = *core.getDomain();
    const double h = domain.voxelLength();
    const int nx = structure.nx(), ny = structure.ny(), nz = structure.nz();
    const Vec3<double> o = domain.origin;
    // Expected number of grains per voxel: with h = 1e-6 and 1e17 grains per cubic meter it is
    // 0.1, about one sphere for ten roughened voxels. A voxel gets one sphere at most, however
    // large the value.
    const double p = h * grainsPerCubicMeter * h * h;

    ProgressScope progress(QStringLiteral("Roughen Surface..."), nx);
    ProgressData& data = ProgressData::instance();
    auto grains = std::make_unique<VG>();
    grains->resize(nx, ny, nz);
    Voxelizer voxelizer(grains.get(), nullptr, &domain, getNumberOfThreads());
    voxelizer.setOverlapCheck(0);
    voxelizer.setOverlapMode(1);
    const auto roughened = static_cast<unsigned char>(materialId);
    std::int32_t number = 0;
    for (int x = 0; x < nx; ++x) {
        data.setValue(x + 1);
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                // Tests the structure and not the scratch grid, so grains already placed do not
                // influence later choices.
                if (structure.get(x, y, z) != roughened)
                    continue;
                if (!(p > randomUnit()))
                    continue;
                const double r = radiusDistribution.draw();
                auto sphere = std::make_unique<SphereTAD>(
                    Vec3<double>(o.x + (x + 0.5) * h, o.y + (y + 0.5) * h, o.z + (z + 0.5) * h), r);
                // Grains are marked with 1 whatever their final ID; the merge below looks for this
                // mark.
                voxelizer.addToVG(sphere.get(), 1, ++number);
                objects.push_back(std::move(sphere));
                // Objects and IDs are paired by index, so both lists must grow together.
                ids.push_back(grainMaterialId);
            }
        // Tested once per x layer. Clearing both lists and returning null makes run stop before it
        // changes the core.
        if (data.isCancelled()) {
            m_errorMessage = QStringLiteral("Cancelled!");
            objects.clear();
            ids.clear();
            return nullptr;
        }
    }
    // Grains replace every material but the roughened one.
    const auto grainId = static_cast<unsigned char>(grainMaterialId);
    // The scratch grid is turned into the result in place, which works because each mark is read
    // before its voxel is overwritten. With roughened ID 2 and grain ID 3, a marked voxel of ID 0
    // becomes 3, a marked voxel of ID 2 stays 2, and an unmarked one keeps its ID.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const unsigned char old = structure.get(x, y, z);
                grains->set(x, y, z, grains->get(x, y, z) == 1 && old != roughened ? grainId : old);
            }
    return grains;
}

bool RoughenSurfaceCmd::run()
{
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> ids;
    std::unique_ptr<VG> grid = generateGrains(objects, ids);
    if (!grid)
        return false;
    TS& core = TS::instance();
    // State, objects, IDs and domain are all taken from the core before its structure is deleted.
    const int state = core.getTADState();
    for (BaseTAD* o : core.getTADObjects())
        objects.push_back(o->clone());
    const std::vector<int> formerIds = core.getTADMaterialIDs();
    // Former IDs follow the grain IDs, in the same order as the cloned objects.
    ids.insert(ids.end(), formerIds.begin(), formerIds.end());
    auto domain = std::make_unique<Domain>(*core.getDomain());
    const double h = domain->voxelLength();
    core.deleteVG();
    // The grid was filled by plain writes, so its statistics are gathered before the core receives
    // it.
    grid->gatherStatistics();
    core.setVG(std::move(grid), h);
    // If the core had no objects, the list now holds grains alone and cannot describe the whole
    // structure, hence not matching. Otherwise the former state is kept.
    setCurrentTad(std::move(objects), ids, std::move(domain),
                  state == kNoObjectsInCore ? kObjectsNotMatching : state);
    setConstituentMaterial(grainMaterialId, grainMaterial);
    // Written last, so the file can draw on the new state of the core. The result of the write
    // becomes that of the command, with the roughened structure already in place.
    if (saveAsTad)
        return writeTadFile(tadFileName, getRelease(), m_errorMessage);
    return true;
}

}  // namespace tessaro
