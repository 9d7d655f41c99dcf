/*
 * Carries the physics parameters of the structure's materials between a settings map and a set of
 * parallel arrays, checks them, and hands the materials to the structure. One zero-based number n
 * selects the same material in each array and in the map keys. The record in materials is handled
 * before the others, because its materialType and hasFluid decide which property blocks are read
 * or written.
 */
#include "structure/materials/commands/SetPhysicsCmd.h"

#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/PhysicsSelection.h"
#include "structure/materials/PropertyMapAccess.h"

namespace tessaro {

namespace {

// Compared with materialType only; it is not a PropertyState, although NotDefined there has the
// same number.
constexpr int undefinedType = 3;

// For example, sub(2, "Permeability") gives "Material02:Permeability".
QString sub(int n, const char* block)
{
    return PropertyMapAccess::key(SetPhysicsCmd::materialKey(n), QLatin1String(block));
}

}  // namespace

// Pads to two digits in base 10: 0 gives "Material00" and 12 gives "Material12". Reading and
// writing both use this form, so a change here would leave existing blocks unfound.
QString SetPhysicsCmd::materialKey(int n)
{
    return QStringLiteral("Material%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool SetPhysicsCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::Temperature, temperature, QStringLiteral("K"));
    for (int n = 0; n < MaterialCount; ++n) {
        const auto i = std::size_t(n);
        materials[i].write(map, materialKey(n));
        // An undefined material has only its own record written; readParameters() fills in
        // NotDefined properties for it from Release2017 on.
        if (materials[i].materialType == undefinedType)
            continue;
        density[i].write(map, sub(n, "SolidProperties"));
        if (materials[i].hasFluid == 1)
            fluid[i].write(map, sub(n, "FluidProperties"));
        mechanics[i].write(map, sub(n, "MechanicalProperties"));
        permeability[i].write(map, sub(n, "Permeability"));
        electricalConductivity[i].write(map, sub(n, "ElectricalConductivity"));
        thermalConductivity[i].write(map, sub(n, "ThermalConductivity"));
        diffusivity[i].write(map, sub(n, "DiffusionCoefficient"));
    }
    return true;
}

bool SetPhysicsCmd::readParameters(SettingsMap& map)
{
    // Kept as a parameter of its own; it is not passed on to the temperature-dependent records
    // here.
    temperature = PropertyMapAccess::number(map, keys::Temperature);
    const int release = getRelease();
    for (int n = 0; n < MaterialCount; ++n) {
        materials[std::size_t(n)].read(map, release, materialKey(n));
        // Older parameter texts carried property blocks for undefined
        // materials too, and those are still read.
        if (release >= Release2017 && materials[std::size_t(n)].materialType == undefinedType)
            markUndefined(n);
        else
            readProperties(map, n);
    }
    return true;
}

// Changes only the state of the single records; their old values remain but are not used while the
// state is NotDefined.
void SetPhysicsCmd::markUndefined(int n)
{
    const auto i = std::size_t(n);
    density[i].setState(PropertyState::NotDefined);
    fluid[i].setState(PropertyState::NotDefined);
    permeability[i].setState(PropertyState::NotDefined);
    electricalConductivity[i].setState(PropertyState::NotDefined);
    thermalConductivity[i].setState(PropertyState::NotDefined);
    diffusivity[i].setState(PropertyState::NotDefined);

    // The laws form a list, so the list is replaced as a whole: one NotDefined law with the
    // current index on it, and earlier laws dropped.
    MaterialLaw law;
    law.setState(PropertyState::NotDefined);
    MechanicalProperties laws;
    laws.setCurrentIndex(0);
    laws.add(law);
    mechanics[i] = laws;
}

// Needs materials[n] to be read already, since hasFluid is taken from it.
void SetPhysicsCmd::readProperties(SettingsMap& map, int n)
{
    const auto i = std::size_t(n);
    const int release = getRelease();
    density[i].read(map, release, sub(n, "SolidProperties"));
    if (materials[i].hasFluid == 1)
        fluid[i].read(map, release, sub(n, "FluidProperties"));
    else
        fluid[i].setState(PropertyState::NotDefined);
    mechanics[i].read(map, release, sub(n, "MechanicalProperties"));
    permeability[i].read(map, release, sub(n, "Permeability"));
    electricalConductivity[i].read(map, release, sub(n, "ElectricalConductivity"));
    thermalConductivity[i].read(map, release, sub(n, "ThermalConductivity"));
    diffusivity[i].read(map, release, sub(n, "DiffusionCoefficient"));
}

// Adds one line per failing material to m_errorMessage: faults in materials 0 and 3 give a line
// starting "Material00: " and one starting "Material03: ".
bool SetPhysicsCmd::checkPreconditions()
{
    bool valid = true;
    for (int n = 0; n < MaterialCount; ++n) {
        const auto i = std::size_t(n);
        QString line = materialKey(n) + QStringLiteral(": ");
        QString message;
        bool failed = false;
        // Every check runs, so that one line names all faults of a material.
        auto note = [&](bool ok) {
            if (!ok) {
                line += message + QLatin1Char(' ');
                failed = true;
            }
        };
        note(materials[i].check(message));
        note(density[i].check(message));
        note(fluid[i].check(message));
        note(permeability[i].check(message));
        note(electricalConductivity[i].check(message));
        note(thermalConductivity[i].check(message));
        note(diffusivity[i].check(message));
        if (failed) {
            m_errorMessage += line + QLatin1Char('\n');
            valid = false;
        }
    }
    return valid;
}

bool SetPhysicsCmd::run()
{
    SettingsMap& current = SettingsStore::instance().current;
    // The update works on the block at this prefix; one level is popped again afterwards, as the
    // map is shared through the settings store.
    current.setPrefix(keys::ConstituentMaterials);
    QString chosenFluid;
    // The update compares the blocks held in the map, which are this
    // command's parameters; its result only matters with the chosen-fluid
    // check, which is off here.
    updateConstituentMaterialsFromDataBase(current, materials, chosenFluid, m_errorMessage,
                                           PhysicsSelection::all(), false);
    current.pop(1);
    // Follows the update, which is given the same materials array.
    TS::instance().setConstituentMaterials(materials);
    return true;
}

}  // namespace tessaro
