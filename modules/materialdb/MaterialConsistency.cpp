/*
 * Decides whether the property values stored for a material still agree with the data base. For
 * one material ID, each selected physics block is read from the section, compared with the solid's
 * or fluid's entry at the stored temperature, and the outcome is judged together with the state of
 * the stored property. Pores and solids also have fixed zero rules that need no data base. The
 * separate flow check takes plain numbers and walks the data base itself. Temperatures arrive in
 * kelvin and are turned into degrees Celsius before a table is evaluated, and failures are
 * reported as text for the user.
 */
#include "modules/materialdb/MaterialConsistency.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/PropertyBlockReaders.h"
#include "structure/materials/ConductivityList.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/DensityProperty.h"
#include "structure/materials/DiffusivityProperty.h"
#include "structure/materials/FluidProperties.h"
#include "structure/materials/MechanicalProperties.h"
#include "structure/materials/PermeabilityProperty.h"
#include "structure/materials/PropertyMapAccess.h"
#include "structure/materials/ValueAgreement.h"

namespace tessaro {

namespace {

// Subtracted from kelvin values, so 293.15 K is looked up at 20 °C.
constexpr double celsiusOffset = 273.15;
// "%degC" and "%pow3" after the unit markup is turned into characters.
const QString degC = QStringLiteral("\u00B0C");
const QString kgPerM3 = QStringLiteral(" kg/m\u00B3");

QString number(double v)
{
    // Six significant digits, for messages only: 1234.5678 prints as 1234.57. Comparisons use the
    // unrounded values, so two numbers reported as different can look the same in the text.
    return QString::number(v, 'g', 6);
}

// What a comparison with the data base found.
struct Finding {
    // The comparisons set these flags in this order and return at the first obstacle, so inRange
    // implies found, and equal implies both.
    bool found = false;
    bool inRange = false;
    bool equal = false;
    QString text;
};

QString outOfRangeText(double celsius, const QString& what, const QString& name, double low, double high)
{
    return QStringLiteral("Temperature ") + number(celsius) + degC + QStringLiteral(" for ") + what +
           QStringLiteral(" '") + name + QStringLiteral("' out of range (") + number(low) + degC +
           QStringLiteral(", ") + number(high) + degC + QStringLiteral(")!\n");
}

QString noneExpected(const QString& label, const QString& name)
{
    return QStringLiteral("No ") + label + QStringLiteral(" expected for material '") + name +
           QStringLiteral("' in the selected data-base!\n");
}

QString outOfRangeExpected(const QString& label, const QString& name)
{
    return label + QStringLiteral(" expected to be out of range for material '") + name +
           QStringLiteral("' in the selected data-base!\n");
}

QString corrupted(const QString& lead, const QString& name, const QString& text)
{
    return lead + QStringLiteral(" of material '") + name + QStringLiteral("' could not be read properly: \n") + text +
           QStringLiteral("\n\nThe data-base file is probably corrupted!\n");
}

// The decision for properties with a temperature table.
bool decide(PropertyState stored, const Finding& f, const QString& label, const QString& name, QString& reason)
{
    // The stored state says what the data base is expected to show. Not defined agrees only with
    // nothing found, out of range only with an entry that is out of range too, and any other state
    // needs an entry in range with equal values. For example, a property stored as out of range
    // fails once the data base table covers the temperature.
    switch (stored) {
    case PropertyState::NotDefined:
        if (!f.found)
            return true;
        reason += noneExpected(label, name);
        return false;
    case PropertyState::OutOfRange:
        if (!f.found) {
            // Nothing to compare with: the comparison's own text already names the cause, so it is
            // used instead of a new one.
            reason += f.text;
            return false;
        }
        if (!f.inRange)
            return true;
        reason += outOfRangeExpected(label, name);
        return false;
    default:
        // Reached by single values as well as by values from a temperature table.
        if (f.found && f.inRange && f.equal)
            return true;
        reason += f.text;
        return false;
    }
}

bool usesDataBaseSolid(const ConstituentMaterial& m)
{
    // "Manual" marks values that belong to no data base entry, so there is nothing to compare them
    // with.
    return m.hasSolid && m.solidName != QLatin1String("Manual");
}

bool isExactlyZero(double v)
{
    // No tolerance on purpose of the zero rules: 1e-30 already fails, while -0.0 passes.
    return v == 0.0;
}

Finding compareDensity(SettingsMap* entry, const QString& name, DensityProperty& stored, double celsius)
{
    // Only the data base side is moved to the given temperature; the stored density is evaluated
    // as it was read from the section.
    Finding f;
    DensityProperty dataBase;
    if (!readSolidDensityFromDataBase(entry, dataBase)) {
        f.text = QStringLiteral("No 'Solid' properties found for material '") + name +
                 QStringLiteral("' in the selected data-base!\n");
        return f;
    }
    f.found = true;
    dataBase.setTemperature(celsius);
    // The value is evaluated before the state is read, an order that all comparisons with a
    // temperature table keep.
    const double reference = dataBase.value();
    if (dataBase.state() == PropertyState::OutOfRange) {
        f.text = outOfRangeText(celsius, QStringLiteral("material"), name, dataBase.minTemperature(),
                                dataBase.maxTemperature());
        return f;
    }
    f.inRange = true;
    const double value = stored.value();
    f.equal = valuesAgree(value, reference);
    if (!f.equal)
        f.text = QStringLiteral("The 'Solid' property density ") + number(value) + kgPerM3 +
                 QStringLiteral(" of material '") + name + QStringLiteral("' does not match with the value ") +
                 number(reference) + kgPerM3 + QStringLiteral(" from the selected data-base!\n");
    return f;
}

Finding compareFluid(SettingsMap* entry, const QString& name, FluidProperties& stored, double celsius)
{
    // Density and viscosity are judged as one property: they share one temperature range, and a
    // mismatch in either makes the whole flow block differ.
    Finding f;
    FluidProperties dataBase;
    if (!readFlowFromDataBase(entry, dataBase)) {
        f.text = QStringLiteral("No 'Fluid' properties found for material '") + name +
                 QStringLiteral("' in the selected data-base!\n");
        return f;
    }
    f.found = true;
    dataBase.setTemperature(celsius);
    const double density = dataBase.density();
    const double viscosity = dataBase.viscosity();
    if (dataBase.state() == PropertyState::OutOfRange) {
        f.text = outOfRangeText(celsius, QStringLiteral("fluid"), name, dataBase.minTemperature(),
                                dataBase.maxTemperature());
        return f;
    }
    f.inRange = true;
    const double storedDensity = stored.density();
    const double storedViscosity = stored.viscosity();
    f.equal = valuesAgree(storedDensity, density) && valuesAgree(storedViscosity, viscosity);
    if (!f.equal)
        f.text = QStringLiteral("The 'Flow' properties (") + number(storedDensity) + QStringLiteral("kg/m^3, ") +
                 number(storedViscosity) + QStringLiteral("kg/(ms)) of material '") + name +
                 QStringLiteral("' do not match with your data-base (") + number(density) +
                 QStringLiteral("kg/m^3, ") + number(viscosity) + QStringLiteral("kg/(ms))!\n");
    return f;
}

Finding comparePermeability(SettingsMap* entry, const QString& name, const PermeabilityProperty& stored,
                            double celsius)
{
    Finding f;
    PermeabilityProperty dataBase;
    if (!readPermeabilityFromDataBase(entry, dataBase)) {
        f.text = QStringLiteral("No 'Permeability' found for material '") + name +
                 QStringLiteral("' in the selected data-base!\n");
        return f;
    }
    QString checkText;
    // The check comes before found is set, so a corrupted block counts as not found and its text
    // tells the user why.
    if (!dataBase.check(checkText)) {
        f.text = corrupted(QStringLiteral("The 'Permeability' properties"), name, checkText);
        return f;
    }
    f.found = true;
    dataBase.setTemperature(celsius);
    // The returned number is not needed; the component is evaluated so that the state read next
    // belongs to this temperature.
    dataBase.component(0);
    if (dataBase.state() == PropertyState::OutOfRange) {
        f.text = outOfRangeText(celsius, QStringLiteral("material"), name, dataBase.minTemperature(),
                                dataBase.maxTemperature());
        return f;
    }
    f.inRange = true;
    // The comparison is asked of the data base side, which receives f.text for the reason, so no
    // message is put together here.
    f.equal = dataBase.matchesDataBase(stored, f.text, name);
    return f;
}

Finding compareMechanics(SettingsMap* entry, const QString& name, const MaterialLaw& stored)
{
    Finding f;
    MechanicalProperties dataBase;
    if (!readMechanicsFromDataBase(entry, dataBase)) {
        f.text = QStringLiteral("No 'Mechanical' properties found for material '") + name +
                 QStringLiteral("' in the selected data-base!\n");
        return f;
    }
    QString checkText;
    if (!dataBase.check(checkText)) {
        f.text = corrupted(QStringLiteral("The 'Mechanical' properties"), name, checkText);
        return f;
    }
    f.found = true;
    // Mechanical properties are compared without a temperature, so an entry that was read and
    // passed its check counts as in range at once.
    f.inRange = true;
    // The stored side is a single law, and it is enough that the entry's properties contain it.
    f.equal = dataBase.contains(stored);
    if (!f.equal)
        f.text = QStringLiteral("The 'Mechanical' properties of material '") + name +
                 QStringLiteral("' do not match with the selected data-base!\n");
    return f;
}

Finding compareConductivity(SettingsMap* entry, const QString& block, const QString& name,
                            const QString& materialType, ConductivityProperty& stored)
{
    Finding f;
    // Holds only the closing quote; the messages add the opening one. For "Thermal" the text
    // reads: No 'Thermal Conductivity' found.
    const QString label = block + QStringLiteral(" Conductivity'");
    const QString releaseKey = QStringLiteral("Release");
    // The reader needs the release the entry was written with; an entry without that key is read
    // as release 2013.
    const QString releaseText =
        entry && entry->contains(releaseKey) ? entry->getString(releaseKey) : QStringLiteral("2013");
    ConductivityList list;
    if (!readConductivityFromDataBase(block, entry, list, parseRelease(releaseText.toStdString()), materialType)) {
        // A stored conductivity named "Manual" gets no message here, though it is still reported
        // as not found.
        if (stored.name() != QLatin1String("Manual"))
            f.text = QStringLiteral("No '") + label + QStringLiteral(" found for material '") + name +
                     QStringLiteral("' in the selected data-base!\n");
        return f;
    }
    QString checkText;
    if (!list.check(checkText)) {
        f.text = corrupted(QStringLiteral("The '") + label, name, checkText);
        return f;
    }
    const ConductivityProperty* chosen = nullptr;
    // A porous material can list several conductivities told apart by name, and the first one with
    // the stored name is taken. For other types the list's current entry counts, provided its
    // index lies within the list.
    if (materialType == QLatin1String("Porous")) {
        for (const ConductivityProperty& p : list.entries()) {
            if (p.name() == stored.name()) {
                chosen = &p;
                break;
            }
        }
    } else if (list.currentIndex() >= 0 && list.currentIndex() < list.count()) {
        chosen = &list.entry(list.currentIndex());
    }
    if (!chosen || chosen->state() == PropertyState::NotDefined)
        return f;
    // Works on a copy, because setting the temperature changes the property and chosen points to a
    // const entry of the list.
    ConductivityProperty dataBase = *chosen;
    f.found = true;
    // Uses the temperature held by the stored property, so the caller must set it before this
    // comparison.
    dataBase.setTemperature(stored.temperature());
    dataBase.value(0);
    if (dataBase.state() == PropertyState::OutOfRange) {
        f.text = outOfRangeText(stored.temperature(), QStringLiteral("material"), name, dataBase.minTemperature(),
                                dataBase.maxTemperature());
        return f;
    }
    f.inRange = true;
    f.equal = dataBase.matches(stored);
    if (!f.equal)
        f.text = QStringLiteral("The '") + label + QStringLiteral(" of material '") + name +
                 QStringLiteral("' does not match with the selected data-base!\n");
    return f;
}

// The current law stored under "MechanicalProperties" of the entry.
MaterialLaw storedLaw(SettingsMap& section, const QString& entry, int release)
{
    using A = PropertyMapAccess;
    const QString block = A::key(entry, QStringLiteral("MechanicalProperties"));
    const QString current = A::key(block, QStringLiteral("Current"));
    MaterialLaw law;
    // With "Current" equal to 2 the law is read from the sub-block "MaterialLaw2"; without that
    // key the block itself is read as the law.
    if (section.contains(current))
        law.read(section, release, A::key(block, QStringLiteral("MaterialLaw") + A::text(section, current)));
    else
        law.read(section, release, block);
    return law;
}

}  // namespace

bool checkMaterialConsistency(SettingsMap& section, int id, const ConstituentMaterial& m, SettingsMap* solidEntry,
                              SettingsMap* fluidEntry, const PhysicsSelection& physics, QString& reason)
{
    using A = PropertyMapAccess;
    constexpr int release = 5;
    // For ID 3 every block below is read under "Material03".
    const QString entry = constituentMaterialKey(id);
    const double celsius = A::number(section, keys::Temperature) - celsiusOffset;
    const int type = m.materialType;
    const bool pore = type == 0, solid = type == 1, porous = type == 2;
    // Starts true and is only ever lowered. No check returns early, so the reason collects the
    // texts of all failing blocks.
    bool valid = true;
    auto fail = [&](const QString& text) {
        reason += text;
        valid = false;
    };

    if (physics.density) {
        DensityProperty stored;
        stored.read(section, release, A::key(entry, keys::SolidProperties));
        // The zero rule for pores needs no data base entry and applies whatever names the material
        // carries.
        if (pore) {
            if (!isExactlyZero(stored.value()))
                fail(QStringLiteral("Material 'Pore' is supposed to have zero density!\n"));
        } else if ((solid || porous) && usesDataBaseSolid(m)) {
            const Finding f = compareDensity(solidEntry, m.solidName, stored, celsius);
            // decide() stands to the left of && so that it runs, and adds its reason, even when an
            // earlier block has already failed.
            valid = decide(stored.state(), f, QStringLiteral("'Solid' properties"), m.solidName, reason) && valid;
        }
    }
    if (physics.permeability) {
        PermeabilityProperty stored;
        stored.read(section, release, A::key(entry, QStringLiteral("Permeability")));
        // Solids must be impermeable whatever their name. Porous materials are compared with the
        // data base, and pores are not checked here.
        if (solid) {
            if (!isExactlyZero(stored.component(0)))
                fail(QStringLiteral("'Solid' materials are supposed to have zero permeability!\n"));
        } else if (porous && usesDataBaseSolid(m)) {
            const Finding f = comparePermeability(solidEntry, m.solidName, stored, celsius);
            valid = decide(stored.state(), f, QStringLiteral("'Permeability'"), m.solidName, reason) && valid;
        }
    }
    // The material type plays no part here: any material with a fluid that is not "Manual" has its
    // flow values compared.
    if (physics.fluid && m.hasFluid && m.fluidName != QLatin1String("Manual")) {
        FluidProperties stored;
        stored.read(section, release, A::key(entry, keys::FluidProperties));
        const Finding f = compareFluid(fluidEntry, m.fluidName, stored, celsius);
        valid = decide(stored.state(), f, QStringLiteral("'Fluid' properties"), m.fluidName, reason) && valid;
    }
    if (physics.mechanics) {
        const MaterialLaw stored = storedLaw(section, entry, release);
        if (pore) {
            // The type is tested first, so the first element of each list is read only for an
            // isotropic law, where it is the value that counts.
            const bool zeroIsotropic = stored.type() == MaterialLawType::Isotropic &&
                                       isExactlyZero(stored.youngsModuli()[0]) &&
                                       isExactlyZero(stored.poissonRatios()[0]) &&
                                       isExactlyZero(stored.thermalExpansions()[0]);
            if (!zeroIsotropic)
                fail(QStringLiteral("Material 'Pore' is supposed to have the following mechanical properties: "
                                    "isotropic, E = 0 GPa, nu = 0 and a = 0 1/K.\n"));
        } else if (usesDataBaseSolid(m)) {
            const Finding f = compareMechanics(solidEntry, m.solidName, stored);
            const QString label = QStringLiteral("'Mechanical Properties'");
            // Judged here instead of in decide(), since there is no temperature range to weigh: a
            // law stored as out of range fails in either case, and only the text depends on
            // whether the entry was found.
            switch (stored.state()) {
            case PropertyState::NotDefined:
                if (f.found)
                    fail(noneExpected(label, m.solidName));
                break;
            case PropertyState::OutOfRange:
                fail(f.found ? outOfRangeExpected(label, m.solidName) : f.text);
                break;
            default:
                if (!(f.found && f.equal))
                    fail(f.text);
                break;
            }
        }
    }
    // Both conductivities go through the same steps; the block name selects the physics flag, the
    // stored key and the wording of the messages.
    for (const QString& block : {QStringLiteral("Thermal"), QStringLiteral("Electrical")}) {
        if (!(block == QLatin1String("Thermal") ? physics.thermal : physics.electrical))
            continue;
        ConductivityProperty stored;
        stored.read(section, release, A::key(entry, block + QStringLiteral("Conductivity")));
        // Must precede the comparison, which takes its temperature from the stored property.
        stored.setTemperature(celsius);
        const QString label = QStringLiteral("'") + block + QStringLiteral(" Conductivity'");
        // A type number outside the list of names gives "Undefined" instead of an invalid access.
        const QString typeText = ConstituentMaterial::materialTypeNames().value(type, QStringLiteral("Undefined"));
        if (pore) {
            // A pore conducts only through its fluid: without one the value must be zero, with a
            // data base fluid it is compared with the fluid's entry, and with a "Manual" fluid
            // nothing is checked.
            if (!m.hasFluid) {
                if (!isExactlyZero(stored.value(0)))
                    fail(QStringLiteral("Material 'Pore' without a fluid is supposed to have zero ") +
                         block.toLower() + QStringLiteral(" conductivity!\n"));
            } else if (m.fluidName != QLatin1String("Manual")) {
                // Replaces whatever name was stored, so that a leftover "Manual" cannot suppress
                // the message about a missing conductivity.
                stored.setName(QStringLiteral("Undefined"));
                const Finding f = compareConductivity(fluidEntry, block, m.fluidName, typeText, stored);
                valid = decide(stored.state(), f, label, m.fluidName, reason) && valid;
            }
        } else if ((solid || porous) && usesDataBaseSolid(m)) {
            // For porous materials the name selects the list entry, which depends on the fluid in
            // the pores. A fluid "Water" looks for the entry "Water", and an "Undefined" fluid
            // looks for "None".
            if (porous)
                stored.setName(m.fluidName == QLatin1String("Undefined") ? QStringLiteral("None") : m.fluidName);
            const Finding f = compareConductivity(solidEntry, block, m.solidName, typeText, stored);
            valid = decide(stored.state(), f, label, m.solidName, reason) && valid;
        }
    }
    // Diffusivity is not compared with the data base; the only rule is that solids have none.
    if (physics.diffusion && solid) {
        DiffusivityProperty stored;
        stored.read(section, release, A::key(entry, QStringLiteral("DiffusionCoefficient")));
        if (!isExactlyZero(stored.value()))
            fail(QStringLiteral("'Solid' materials are supposed to have zero diffusivity!\n"));
    }
    return valid;
}

bool checkFlowPropertiesInDataBase(const QString& fluidName, double temperature, double density, double viscosity,
                                   SettingsMap& dataBase, QString& error)
{
    // The walk needs full keys, so it starts from an empty prefix. The caller's prefix is put back
    // after the loop, before either return, and the loop body must therefore never return by
    // itself.
    const QString saved = dataBase.currentPrefix();
    dataBase.resetPrefix();
    bool found = false;
    bool result = true;
    const double t = temperature - celsiusOffset;
    // Goes on after a match, so every entry with this name is checked. One failing entry is enough
    // for a false result, even if another one agrees.
    for (int k = 1; dataBase.contains(keys::Material + QString::number(k)); ++k) {
        const QString entryKey = keys::Material + QString::number(k);
        if (PropertyMapAccess::text(dataBase, entryKey + QStringLiteral(":Name")) != fluidName)
            continue;
        found = true;
        FluidProperties fluid;
        // The reader expects the entry's keys at the top level. The prefix is popped before the
        // result is tested, since the next pass builds its keys from an empty prefix again.
        dataBase.push(entryKey);
        const bool read = readFlowFromDataBase(&dataBase, fluid);
        dataBase.pop(1);
        if (!read) {
            error = QStringLiteral("No flow properties found for material '") + fluidName +
                    QStringLiteral("' in your data-base!");
            result = false;
            continue;
        }
        fluid.setTemperature(t);
        // A value without a temperature table is never out of range.
        const bool table = fluid.state() == PropertyState::TempRange || fluid.state() == PropertyState::OutOfRange;
        // Both limits belong to the range: a table from 0 to 100 °C accepts exactly 100 °C.
        if (table && !(fluid.minTemperature() <= t && t <= fluid.maxTemperature())) {
            error = outOfRangeText(t, QStringLiteral("fluid"), fluidName, fluid.minTemperature(),
                                   fluid.maxTemperature());
            error.chop(1);  // no line end here
            result = false;
            continue;
        }
        const double rho = fluid.density();
        const double mu = fluid.viscosity();
        // Density and viscosity must both agree; the message shows both pairs whichever one
        // differs.
        if (!valuesAgree(density, rho) || !valuesAgree(viscosity, mu)) {
            error = QStringLiteral("Flow properties (") + number(density) + QStringLiteral("kg/m^3, ") +
                    number(viscosity) + QStringLiteral("kg/(ms)) of material '") + fluidName +
                    QStringLiteral("' do not match with your data-base (") + number(rho) +
                    QStringLiteral("kg/m^3, ") + number(mu) + QStringLiteral("kg/(ms))!");
            result = false;
        }
    }
    dataBase.setPrefix(saved);
    // Tells an unknown fluid from one whose values differ; result is still true here, as no entry
    // was examined.
    if (!found) {
        error = QStringLiteral("The fluid '") + fluidName + QStringLiteral("' was not found in your data-base!");
        return false;
    }
    return result;
}

}  // namespace tessaro
