/*
 * Holds the temperature, the 16 constituent materials and their densities for the statistics
 * commands. It reads and writes them as settings, passes them on to the global settings and the
 * structure, and checks that the materials a grid uses have a usable density. Materials and
 * densities share the material ID as index.
 */
#include "modules/statistics/commands/StatisticsMaterials.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "structure/grid/VG.h"

#include <vector>

namespace tessaro {

namespace {

const QString kMaterialsBlock = QStringLiteral("ConstituentMaterials");

// Pads the ID to two digits, so 3 gives "Material03".
QString materialBlock(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

}  // namespace

StatisticsMaterials::StatisticsMaterials()
{
    for (DensityProperty& d : densities)
        d.reset();
}

// Types 1 and 2 go by their solid name; any type other than 0, 1 and 2 reads as undefined.
QString StatisticsMaterials::groupName(const ConstituentMaterial& material)
{
    switch (material.materialType) {
    case 0:
        return QStringLiteral("Pore");
    case 1:
    case 2:
        return material.solidName;
    default:
        return QStringLiteral("Undefined");
    }
}

void StatisticsMaterials::read(SettingsMap& map, int release)
{
    // Settings from before this release have no materials block, so the temperature is fixed and
    // every ID becomes a manual solid. This path returns before the push and needs no pop.
    if (release < Release2015) {
        temperature = 293.15;
        const std::vector<double> density = map.getDoubleVector(QStringLiteral("Density"));
        for (std::size_t id = 0; id < 16; ++id) {
            materials[id].setManualSolid();
            densities[id].reset();
            // A shorter list leaves the missing IDs at density 0.
            densities[id].setValue(id < density.size() ? density[id] : 0.0);
        }
        return;
    }
    map.push(kMaterialsBlock);
    temperature = map.getDouble(QStringLiteral("Temperature"));
    for (int id = 0; id < 16; ++id) {
        ConstituentMaterial& material = materials[std::size_t(id)];
        material.read(map, release, materialBlock(id));
        // Newer settings hold no density for type 3, matching write. Those of Release2015 itself
        // are read for every type.
        if (release > Release2015 && material.materialType == 3)
            densities[std::size_t(id)].setState(PropertyState::NotDefined);
        else
            densities[std::size_t(id)].read(map, release, materialBlock(id) + QStringLiteral(":SolidProperties"));
    }
    map.pop(kMaterialsBlock);
}

void StatisticsMaterials::write(SettingsMap& map)
{
    map.push(kMaterialsBlock);
    map.put(QStringLiteral("Temperature"), temperature, QStringLiteral("K"));
    for (int id = 0; id < 16; ++id) {
        ConstituentMaterial& material = materials[std::size_t(id)];
        material.write(map, materialBlock(id));
        // An undefined material gets no density entry, and read restores it as NotDefined.
        if (material.materialType != 3)
            densities[std::size_t(id)].write(map, materialBlock(id) + QStringLiteral(":SolidProperties"));
    }
    map.pop(kMaterialsBlock);
}

void StatisticsMaterials::adjust()
{
    {
        // Density is left out of what goes to the global settings. The inner block ends the
        // section scope before the structure receives the materials.
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        PhysicsSelection physics = PhysicsSelection::all();
        physics.density = false;
        writeConstituentMaterials(global, materials, MaterialIdSet().set(), physics);
    }
    TS::instance().setConstituentMaterials(materials);
}

bool StatisticsMaterials::check(const VG& vg, QString& error)
{
    for (int id = 0; id < 16; ++id) {
        // An ID without voxels cannot fail the check, so material 5 may stay undefined in a grid
        // of 0 and 1.
        if (vg.voxelCount(id) == 0)
            continue;
        const ConstituentMaterial& material = materials[std::size_t(id)];
        const PropertyState state = densities[std::size_t(id)].state();
        if (material.materialType == 3) {
            error = QStringLiteral("The 'Type' of material %1 is 'Undefined'.").arg(id);
            return false;
        }
        // The density state matters for type 1 only; types 0 and 2 pass whatever it is.
        if (material.materialType == 1 && state == PropertyState::NotDefined) {
            error = QStringLiteral("The 'Density' of material '%1' is not defined.").arg(material.solidName);
            return false;
        }
        if (material.materialType == 1 && state == PropertyState::OutOfRange) {
            error = QStringLiteral("The 'Temperature' is out of the range for which the density is defined for "
                                   "material '%1'.")
                        .arg(material.solidName);
            return false;
        }
    }
    // Reached only when every ID in use has passed. The database update then decides the result
    // and receives error for its message.
    SettingsMap& global = SettingsStore::instance().current;
    const MaterialsSectionScope scope(global);
    QString chosenFluid;
    PhysicsSelection physics;
    physics.density = true;
    return updateConstituentMaterialsFromDataBase(global, materials, chosenFluid, error, physics, false);
}

}  // namespace tessaro
