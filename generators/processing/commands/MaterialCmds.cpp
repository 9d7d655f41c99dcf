/*
 * Implements the commands that give voxels another material: by ID, by distance, or by the size or
 * boundary contact of connected components. The parameter and precondition checks come first, and
 * run relies on the ranges they establish. Each run changes the current grid in place and ends
 * with finishStructureChange, which gets a copy of the objects where they are to be kept as not
 * matching. That copy is made before finishStructureChange is called. Component decisions are made
 * on the labels of a ComponentGraph or by the connectivity service, with the neighbourhood stored
 * as 0, 1 or 2 for 6, 18 or 26 neighbours.
 */
#include "generators/processing/commands/CleanseCmd.h"
#include "generators/processing/commands/ConnectivityCheckCmd.h"
#include "generators/processing/commands/DilateCmd.h"
#include "generators/processing/commands/MarkComponentsCmd.h"
#include "generators/processing/commands/ReassignIDCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/processing/commands/ProcessingSupport.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "modules/statistics/components/Connectivity.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/voxelizer/VoxelStacks.h"

namespace tessaro {

namespace {

// The name a key had in the release of the parameter set: from 2015 on,
// in 2014, and before.
QString keyOfRelease(int release, const char* current, const char* in2014, const char* older)
{
    if (release >= Release2015)
        return QLatin1String(current);
    return QLatin1String(release == Release2014 ? in2014 : older);
}

void readPeriodic(SettingsMap& map, std::array<bool, 3>& periodic)
{
    periodic[0] = map.getBool(QStringLiteral("PeriodicX"), false);
    periodic[1] = map.getBool(QStringLiteral("PeriodicY"), false);
    periodic[2] = map.getBool(QStringLiteral("PeriodicZ"), false);
}

// The array is changed only if the list has exactly six entries, so a malformed list leaves the
// former selection in place. The entries are taken over in order.
bool readSixFaces(SettingsMap& map, std::array<bool, 6>& faces)
{
    const std::vector<bool> list = map.getBoolVector(QStringLiteral("FaceConnected"));
    if (list.size() != 6)
        return false;
    std::copy(list.begin(), list.end(), faces.begin());
    return true;
}

bool inMaterialRange(int material, int newMaterial, QString& errorText)
{
    // -1 stands for every material and is accepted only for the material to look for. The new
    // material has to be a real ID, as it is written into voxels.
    if (material >= -1 && material <= 15 && isMaterialId(newMaterial))
        return true;
    errorText = QStringLiteral("Material value out of range.");
    return false;
}

}  // namespace

// --- Reassign ---

bool ReassignIDCmd::checkPreconditions()
{
    return processedStructure(m_errorMessage);
}

bool ReassignIDCmd::checkParameters()
{
    if (isMaterialId(oldId) && isMaterialId(newId))
        return true;
    m_errorMessage = QStringLiteral("Material IDs must be in the range [0,15].");
    return false;
}

bool ReassignIDCmd::readParameters(SettingsMap& map)
{
    const int r = getRelease();
    oldId = map.getInt(keyOfRelease(r, "OldMaterialID", "OldMaterial", "OldColor"), 0);
    newId = map.getInt(keyOfRelease(r, "NewMaterialID", "NewMaterial", "NewColor"), 0);
    return true;
}

bool ReassignIDCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("OldMaterialID"), oldId);
    map.put(QStringLiteral("NewMaterialID"), newId);
    return true;
}

bool ReassignIDCmd::run()
{
    std::unique_ptr<TadGeometry> copy = copyCoreObjects();
    // Copied along with the objects before the grid changes, and handed back with them at the end;
    // without objects there is nothing to copy.
    std::unique_ptr<VoxelStacks> stats = copy ? TadGeometry::copyCoreStats() : nullptr;
    VGOperations(true).changeColor(TS::instance().getVG(), oldId, newId);
    finishStructureChange(nullptr);
    if (copy) {
        QString ignored;
        // The grid has been changed by now, so a failure on the objects does not fail the command.
        copy->changeMaterial(oldId, newId, ignored);
        // Has to follow finishStructureChange(nullptr), which drops the current objects. The state
        // is not matching even though the copy received the same change of ID.
        copy->setAsCurrent(kObjectsNotMatching, std::move(stats));
    }
    return true;
}

// --- Dilate ---

bool DilateCmd::checkPreconditions()
{
    if (!processedStructure(m_errorMessage))
        return false;
    // The distance is a parameter but is tested here; a distance of 0 is refused as well.
    if (distance.inMetres() <= 0.0) {
        m_errorMessage = QStringLiteral("Distance must be positive.");
        return false;
    }
    return true;
}

bool DilateCmd::checkParameters()
{
    // reassignMaterialId has to be in range even when reassignOnly is off and it has no effect.
    if (isMaterialId(dilateMaterialId) && isMaterialId(coatingMaterialId) && isMaterialId(reassignMaterialId))
        return true;
    m_errorMessage = QStringLiteral("The 'MaterialID' values must be in [0,15].");
    return false;
}

bool DilateCmd::readParameters(SettingsMap& map)
{
    const int r = getRelease();
    // A missing ID is read as 0, which replaces the initial values 1 and 2 of the members.
    dilateMaterialId = map.getInt(keyOfRelease(r, "DilateMaterialID", "DilateMaterial", "DilateColor"), 0);
    reassignMaterialId = map.getInt(keyOfRelease(r, "ReassignMaterialID", "ReassignMaterial", "ReassignColor"), 0);
    coatingMaterialId = map.getInt(keyOfRelease(r, "CoatingMaterialID", "CoatingMaterial", "CoatingColor"), 0);
    // The voxel length of the current structure is passed along for distances given in voxels.
    distance = map.getLength(QStringLiteral("Distance"), TS::instance().getVoxelLength());
    reassignOnly = map.getBool(QStringLiteral("ReassignOnly"), false);
    readPeriodic(map, periodic);
    return true;
}

bool DilateCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Distance"), distance.toText(map.precision));
    map.put(QStringLiteral("DilateMaterialID"), dilateMaterialId);
    map.put(QStringLiteral("ReassignMaterialID"), reassignMaterialId);
    map.put(QStringLiteral("CoatingMaterialID"), coatingMaterialId);
    map.put(QStringLiteral("ReassignOnly"), reassignOnly);
    map.put(QStringLiteral("PeriodicX"), periodic[0]);
    map.put(QStringLiteral("PeriodicY"), periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), periodic[2]);
    return true;
}

bool DilateCmd::run()
{
    TS& core = TS::instance();
    std::unique_ptr<TadGeometry> copy = copyCoreObjects();
    // Works on a copy, so the distance the user entered keeps its own voxel length and is written
    // back unchanged.
    LengthValue d = distance;
    d.setVoxelLength(core.getVoxelLength());
    const double voxels = d.inVoxels();
    VG* vg = core.getVG();
    // The reach is passed as a squared number of voxels. For 3 voxels that is 9: an offset of (2,
    // 2, 0) has 8 and is within reach, (3, 1, 0) has 10 and is not.
    VGOperations(true).dilate(periodic, vg, dilateMaterialId, voxels * voxels, coatingMaterialId, reassignOnly,
                              reassignMaterialId);
    vg->gatherStatistics();
    finishStructureChange(copy.get());
    return true;
}

// --- Cleanse ---

bool CleanseCmd::checkPreconditions()
{
    return processedStructure(m_errorMessage);
}

bool CleanseCmd::checkParameters()
{
    if (!inMaterialRange(materialId, newMaterialId, m_errorMessage))
        return false;
    // The lower limit also makes the casts to unsigned types in run valid; a negative size would
    // turn into a huge one.
    if (minComponentSize <= 0) {
        m_errorMessage = QStringLiteral("Select a value greater than zero.");
        return false;
    }
    if (neighborhood < 0 || neighborhood > 2) {
        m_errorMessage = QStringLiteral("NeighborhoodMode must be 0 (6 neighbours), 1 (18) or 2 (26).");
        return false;
    }
    return true;
}

bool CleanseCmd::readParameters(SettingsMap& map)
{
    const int r = getRelease();
    materialId = map.getInt(keyOfRelease(r, "MaterialID", "Material", "Color"), 0);
    newMaterialId = map.getInt(keyOfRelease(r, "NewMaterialID", "NewMaterial", "NewColor"), 0);
    minComponentSize = map.getInt(QStringLiteral("MinComponentSize"), 0);
    neighborhood = map.getInt(QStringLiteral("NeighborhoodMode"), 0);
    readPeriodic(map, periodic);
    return true;
}

bool CleanseCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("MaterialID"), materialId);
    map.put(QStringLiteral("NewMaterialID"), newMaterialId);
    map.put(QStringLiteral("MinComponentSize"), minComponentSize);
    map.put(QStringLiteral("NeighborhoodMode"), neighborhood);
    map.put(QStringLiteral("PeriodicX"), periodic[0]);
    map.put(QStringLiteral("PeriodicY"), periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), periodic[2]);
    return true;
}

bool CleanseCmd::run()
{
    VG* vg = TS::instance().getVG();
    // Has to stay ahead of all changes so that it shows the counts of the untouched grid; its
    // counterpart closes the method.
    vg->printVoxelCountsBefore(name());
    ComponentGraph graph(*vg, periodic[0], periodic[1], periodic[2], neighborhood);
    const auto maxVolume = static_cast<std::uint64_t>(minComponentSize);
    // With -1 small components of every material are absorbed and newMaterialId plays no part.
    // Otherwise only components of materialId are changed, and they all get newMaterialId.
    if (materialId == -1) {
        graph.build(true);
        // Every decision rests on the labels before the cleaning.
        VG cleaned(*vg);
        graph.absorbSmallComponents(static_cast<std::uint32_t>(minComponentSize), -1, cleaned);
        // Copied back only after all components are handled, since the graph was built on vg
        // itself.
        vg->copyFrom(cleaned);
    } else {
        graph.build(false);
        // The size limit is inclusive: with minComponentSize = 5 a component of 5 voxels is
        // replaced and one of 6 stays.
        for (const ComponentGraph::Component& c : graph.getComponents())
            if (c.colour == materialId && c.volume <= maxVolume)
                graph.assignComponent(c, newMaterialId, nullptr);
    }
    std::unique_ptr<TadGeometry> copy = copyCoreObjects();
    vg->gatherStatistics();
    finishStructureChange(copy.get());
    vg->printVoxelCountsAfter(name());
    return true;
}

// --- ConnectivityCheck ---

bool ConnectivityCheckCmd::checkPreconditions()
{
    return processedStructure(m_errorMessage);
}

bool ConnectivityCheckCmd::checkParameters()
{
    return inMaterialRange(material, newMaterial, m_errorMessage);
}

bool ConnectivityCheckCmd::readParameters(SettingsMap& map)
{
    material = map.getInt(QStringLiteral("Material"), 0);
    newMaterial = map.getInt(QStringLiteral("NewMaterial"), 0);
    readPeriodic(map, periodic);
    // A failure here or at the mode below leaves the members read so far changed, so the command
    // should not be run after a false result.
    if (!readSixFaces(map, faces))
        return false;
    const QString mode = map.getString(QStringLiteral("NeighborhoodMode"), QString());
    // Only 6 and 26 neighbours are accepted for this command. Any other text, 18 included, makes
    // the reading fail.
    if (mode == QLatin1String("6"))
        neighborhood = 0;
    else if (mode == QLatin1String("26"))
        neighborhood = 2;
    else
        return false;
    return true;
}

bool ConnectivityCheckCmd::writeParameters(SettingsMap& map)
{
    // Tested before the first put, so a refused neighbourhood leaves no half-written parameter
    // set.
    if (neighborhood != 0 && neighborhood != 2)
        return false;
    map.put(QStringLiteral("Material"), material);
    map.put(QStringLiteral("NewMaterial"), newMaterial);
    map.put(QStringLiteral("FaceConnected"), std::vector<bool>(faces.begin(), faces.end()));
    map.put(QStringLiteral("PeriodicX"), QString::number(periodic[0] ? 1 : 0));
    map.put(QStringLiteral("PeriodicY"), QString::number(periodic[1] ? 1 : 0));
    map.put(QStringLiteral("PeriodicZ"), QString::number(periodic[2] ? 1 : 0));
    map.put(QStringLiteral("NeighborhoodMode"), neighborhood == 0 ? QStringLiteral("6") : QStringLiteral("26"));
    return true;
}

bool ConnectivityCheckCmd::run()
{
    std::unique_ptr<TadGeometry> copy = copyCoreObjects();
    VG* vg = TS::instance().getVG();
    // A single material, pore included, needs just one pass. Only -1 takes the two passes below.
    if (material >= 0) {
        reassignUnconnectedComponents(*vg, faces, static_cast<std::uint32_t>(material), newMaterial, neighborhood,
                                      periodic[0], periodic[1], periodic[2]);
    } else {
        // -1 is every material, pore included, but the service's "every
        // material" leaves pore out. Pore goes through it on a copy of the
        // grid as it stands, so both passes judge the same components. With
        // newMaterial 0 the pore pass changes nothing.
        std::unique_ptr<VG> pore;
        if (newMaterial != 0) {
            // The copy has to be made before the solid pass changes vg, or the pore pass would
            // judge components that have already been altered.
            pore = std::make_unique<VG>(*vg);
            reassignUnconnectedComponents(*pore, faces, 0, newMaterial, neighborhood, periodic[0], periodic[1],
                                          periodic[2]);
        }
        // 16 lies just beyond the valid IDs and selects every material but pore in the service.
        reassignUnconnectedComponents(*vg, faces, 16, newMaterial, neighborhood, periodic[0], periodic[1],
                                      periodic[2]);
        // With newMaterial = 4, an unconnected pore voxel is 4 in the copy and still 0 in vg, so
        // it becomes 4. A solid voxel is not 0 in vg and keeps what the solid pass gave it.
        if (pore) {
            // A voxel still 0 was pore before (the solid pass writes a
            // non-zero newMaterial); the pore pass says whether it moves.
            for (int z = 0; z < vg->nz(); ++z)
                for (int y = 0; y < vg->ny(); ++y)
                    for (int x = 0; x < vg->nx(); ++x)
                        if (vg->get(x, y, z) == 0 && pore->get(x, y, z) != 0)
                            vg->set(x, y, z, pore->get(x, y, z));
        }
    }
    vg->gatherStatistics();
    finishStructureChange(copy.get());
    return true;
}

// --- MarkComponents ---

const QStringList& MarkComponentsCmd::neighborhoodNames()
{
    // The position in the list is the stored neighbourhood code, so the order must not change. The
    // last two names can be read and written but are refused by checkParameters. The list is built
    // once, on the first call.
    static const QStringList names{QStringLiteral("6"), QStringLiteral("18"), QStringLiteral("26"),
                                   QStringLiteral("COUNT"), QStringLiteral("UNDEF")};
    return names;
}

bool MarkComponentsCmd::checkPreconditions()
{
    return processedStructure(m_errorMessage);
}

bool MarkComponentsCmd::checkParameters()
{
    if (!inMaterialRange(material, newMaterial, m_errorMessage))
        return false;
    // The component graph knows 6, 18 and 26 neighbours only.
    if (neighborhood < 0 || neighborhood > 2) {
        m_errorMessage = QStringLiteral("NeighborhoodMode must be 6, 18 or 26.");
        return false;
    }
    return true;
}

bool MarkComponentsCmd::readParameters(SettingsMap& map)
{
    material = map.getInt(QStringLiteral("Material"), 0);
    newMaterial = map.getInt(QStringLiteral("NewMaterial"), 0);
    // Only the exact text AND asks for all faces. Any other value, a missing one included, means
    // that one face is enough.
    allFaces = map.getString(QStringLiteral("ConnectionMode"), QString()) == QLatin1String("AND");
    // An unknown text gives -1 and does not fail the reading; checkParameters refuses it later.
    neighborhood =
        static_cast<int>(neighborhoodNames().indexOf(map.getString(QStringLiteral("NeighborhoodMode"), QString())));
    return readSixFaces(map, faces);
}

bool MarkComponentsCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Material"), material);
    map.put(QStringLiteral("NewMaterial"), newMaterial);
    map.put(QStringLiteral("ConnectionMode"), allFaces ? QStringLiteral("AND") : QStringLiteral("OR"));
    map.put(QStringLiteral("FaceConnected"), std::vector<bool>(faces.begin(), faces.end()));
    // A code outside the list is written as a number instead of indexing past its end. Reading
    // that number back gives -1, unless it matches one of the names.
    map.put(QStringLiteral("NeighborhoodMode"), neighborhood >= 0 && neighborhood < neighborhoodNames().size()
                                                    ? neighborhoodNames()[neighborhood]
                                                    : QString::number(neighborhood));
    return true;
}

bool MarkComponentsCmd::run()
{
    VG* vg = TS::instance().getVG();
    ComponentGraph graph(*vg, false, false, false, neighborhood);
    graph.build(false);
    const std::array<bool, 6>& f = faces;
    // Components are collected first and assigned together after the loop, so every boundary test
    // sees the grid as it was labelled.
    std::vector<ComponentGraph::Component> selected;
    for (const ComponentGraph::Component& c : graph.getComponents()) {
        // -1 selects the components of every material.
        if (material != -1 && c.colour != material)
            continue;
        // With only z- and z+ selected, a component reaching just z- is skipped when allFaces is
        // set and taken when it is not.
        const bool take = allFaces ? graph.touchesAllBoundaries(c, f[0], f[1], f[2], f[3], f[4], f[5])
                                   : graph.touchesBoundary(c, f[0], f[1], f[2], f[3], f[4], f[5]);
        if (take)
            selected.push_back(c);
    }
    graph.assignComponents(std::move(selected), newMaterial);
    vg->gatherStatistics();
    // Unlike the other component commands, this one passes no objects, so they are dropped.
    finishStructureChange(nullptr);
    return true;
}

}  // namespace tessaro
