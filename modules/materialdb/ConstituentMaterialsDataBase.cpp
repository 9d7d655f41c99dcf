/*
 * Fills the property blocks of the constituent materials in a settings section from the material
 * data base, and checks materials already stored there against it. Writing handles the property
 * blocks first, then the colours, then the chosen fluid, and finally merges the section into the
 * start-up settings. Updating turns a material that disagrees with the data base into 'Manual',
 * remembers which ids changed and can then test the chosen fluid against the fluid names from
 * before the change. A solid or fluid named 'Manual' is not looked up in the data base.
 */
#include "modules/materialdb/ConstituentMaterialsDataBase.h"

#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialConsistency.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/PropertyBlockReaders.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConductivityList.h"
#include "structure/materials/DensityProperty.h"
#include "structure/materials/DiffusivityProperty.h"
#include "structure/materials/FluidProperties.h"
#include "structure/materials/MechanicalProperties.h"
#include "structure/materials/PermeabilityProperty.h"
#include "structure/materials/PropertyMapAccess.h"

#include <array>
#include <memory>
#include <vector>

namespace tessaro {

namespace {

using A = PropertyMapAccess;

constexpr double celsiusOffset = 273.15;
// Ids run from 0 to 15 and index the material table directly; messages to the user show id + 1.
constexpr int materialIdCount = 16;
const QString manual = QStringLiteral("Manual");
const QString sectionName = QStringLiteral("ConstituentMaterials");

// The first three values equal the numbers in materialType, which lets kindOf cast them, so they
// must not be reordered. Undefined is the answer for anything else: -1 and 7 both end up there.
enum Kind { Pore = 0, Solid = 1, Porous = 2, Undefined = 3 };

Kind kindOf(const ConstituentMaterial& m)
{
    return m.materialType >= 0 && m.materialType <= 2 ? Kind(m.materialType) : Undefined;
}

// Null for a material without a solid as well as for a 'Manual' one. Callers that must leave
// 'Manual' values alone therefore test the name themselves. The caller owns the returned entry.
std::unique_ptr<SettingsMap> solidEntryOf(const ConstituentMaterial& m, const MaterialDataBaseMap& dataBase)
{
    return m.hasSolid && m.solidName != manual ? getDataBaseMaterial(m.solidName, dataBase) : nullptr;
}

std::unique_ptr<SettingsMap> fluidEntryOf(const ConstituentMaterial& m, const MaterialDataBaseMap& dataBase)
{
    return m.hasFluid && m.fluidName != manual ? getDataBaseMaterial(m.fluidName, dataBase) : nullptr;
}

// No entry, or an entry without the key, counts as release 2013. The conductivity reader is given
// the result along with the entry.
int releaseOf(SettingsMap* entry)
{
    const QString key = QStringLiteral("Release");
    const QString text = entry && entry->contains(key) ? entry->getString(key) : QStringLiteral("2013");
    return parseRelease(text.toStdString());
}

// A record of a kind that has no such property: the fixed value 0.
template <typename Record, typename SetZero>
Record zeroRecord(SetZero setZero)
{
    // The setter is passed in because the property types differ: density and diffusivity take
    // setValue, conductivity and permeability take setIsotropic.
    Record r;
    r.setState(PropertyState::FixedTemp);
    setZero(r);
    return r;
}

// Says that nothing is known about the property, in contrast to zeroRecord, which states a
// definite value of 0.
template <typename Record>
Record notDefinedRecord()
{
    Record r;
    r.setState(PropertyState::NotDefined);
    return r;
}

// The record is taken by value, so setting the temperature changes only this copy. It is set
// before the write because the block is written from the record as it stands.
template <typename Record>
void writeRecord(SettingsMap& section, const QString& key, Record record, double celsius)
{
    record.setTemperature(celsius);
    record.write(section, key);
}

// A scalar block read from an entry, NotDefined when there is none.
template <typename Record, typename Reader>
Record fromDataBase(SettingsMap* entry, Reader reader)
{
    Record r;
    if (!entry || !reader(entry, r)) {
        // A reader that fails may already have filled part of the record, so a new one replaces
        // it; otherwise half-read values would be written under the NotDefined state.
        r = Record();
        r.setState(PropertyState::NotDefined);
    }
    return r;
}

// Serves the thermal and the electrical block, told apart by the block name. A pore without fluid
// gets 0 and an undefined material gets NotDefined. Otherwise a pore is looked up by its fluid,
// and a solid or porous material by its solid.
void writeConductivity(SettingsMap& section, const MaterialDataBaseMap& dataBase, const ConstituentMaterial& m,
                       const QString& entryKey, const QString& block, double celsius)
{
    const QString key = A::key(entryKey, block + QStringLiteral("Conductivity"));
    const Kind kind = kindOf(m);
    SettingsMap* entry = nullptr;
    // Owns the entry that the plain pointer above refers to, so it has to live as long as that
    // pointer is used.
    std::unique_ptr<SettingsMap> held;
    ConductivityProperty record;
    if (kind == Pore && !m.hasFluid) {
        record = zeroRecord<ConductivityProperty>([](ConductivityProperty& r) { r.setIsotropic(0.0); });
    } else if (kind == Undefined) {
        record = notDefinedRecord<ConductivityProperty>();
        record.setName(m.fluidName);
    } else {
        const bool byFluid = kind == Pore;
        // The return must come before the remove and the write at the end of the function, which
        // would otherwise replace the user's values.
        if ((byFluid ? m.fluidName : m.solidName) == manual)
            return;  // the manual values in the section stay
        held = byFluid ? fluidEntryOf(m, dataBase) : solidEntryOf(m, dataBase);
        entry = held.get();
        ConductivityList list;
        const QString typeText = ConstituentMaterial::materialTypeNames().value(int(kind));
        if (!entry || !readConductivityFromDataBase(block, entry, list, releaseOf(entry), typeText)) {
            record = notDefinedRecord<ConductivityProperty>();
            if (kind == Porous)
                record.setName(m.fluidName);
        } else if (kind == Porous) {
            // A porous material conducts as the fluid in its pores.
            record = list.findOrAdd(m.fluidName);
        } else if (list.count() > 0 && list.currentIndex() >= 0 && list.currentIndex() < list.count()) {
            // The range check before this line covers an empty list and an index of -1; the
            // default-constructed record is then written instead.
            record = list.entry(list.currentIndex());
        }
    }
    // Clearing the old block keeps keys that the new record does not write from lingering. The
    // block of a porous material is not cleared, so whatever the write does not touch is kept.
    if (kind != Porous)
        section.remove(key);
    writeRecord(section, key, record, celsius);
}

// Touches only the blocks whose physics flag is set. Within a block, the kind of the material
// decides between a fixed 0, a value from the data base, NotDefined, and leaving the section as it
// is.
void writeMaterialPropertyBlocks(SettingsMap& section, const MaterialDataBaseMap& dataBase, const ConstituentMaterial& m, int id,
                                 const PhysicsSelection& physics)
{
    const double celsius = A::number(section, keys::Temperature) - celsiusOffset;
    const QString entryKey = constituentMaterialKey(id);
    auto key = [&](const char* block) { return A::key(entryKey, QLatin1String(block)); };
    const Kind kind = kindOf(m);
    const std::unique_ptr<SettingsMap> solidEntry = solidEntryOf(m, dataBase);
    const std::unique_ptr<SettingsMap> fluidEntry = fluidEntryOf(m, dataBase);
    const bool manualSolid = m.solidName == manual;
    const bool manualFluid = m.fluidName == manual;

    // A pore gets the value 0 whatever its solidName says. For the other kinds, Undefined
    // included, 'Manual' leaves the block alone and a missing entry is written as NotDefined.
    if (physics.density) {
        if (kind == Pore)
            writeRecord(section, key("SolidProperties"),
                        zeroRecord<DensityProperty>([](DensityProperty& r) { r.setValue(0.0); }), celsius);
        else if (!manualSolid)
            writeRecord(section, key("SolidProperties"),
                        fromDataBase<DensityProperty>(solidEntry.get(), readSolidDensityFromDataBase), celsius);
    }
    // This does not depend on the kind: a solid without a fluid has no fluid entry and gets a
    // NotDefined block, unless its fluid name is 'Manual'.
    if (physics.fluid && !manualFluid)
        writeRecord(section, key("FluidProperties"),
                    fromDataBase<FluidProperties>(fluidEntry.get(), readFlowFromDataBase), celsius);
    // Pore and undefined materials match neither branch, so their permeability block stays as the
    // section has it.
    if (physics.permeability) {
        if (kind == Solid)
            writeRecord(section, key("Permeability"),
                        zeroRecord<PermeabilityProperty>([](PermeabilityProperty& r) { r.setIsotropic(0.0); }),
                        celsius);
        else if (kind == Porous && !manualSolid)
            writeRecord(section, key("Permeability"),
                        fromDataBase<PermeabilityProperty>(solidEntry.get(), readPermeabilityFromDataBase),
                        celsius);
    }
    // The law list is built first and written once at the end. The order of the tests matters:
    // pore and undefined materials get their laws even when solidName is 'Manual', and only after
    // them does 'Manual' suppress the write.
    if (physics.mechanics) {
        MechanicalProperties laws;
        bool write = true;
        if (kind == Pore) {
            laws.add(MaterialLaw());  // isotropic, all constants 0
        } else if (kind == Undefined) {
            laws.findOrAdd(QString());
        } else if (manualSolid) {
            write = false;
        } else if (!readMechanicsFromDataBase(solidEntry.get(), laws)) {
            // Drops whatever a failed read had already added, so the list starts again from empty.
            laws = MechanicalProperties();
            laws.findOrAdd(QString());
        }
        if (write) {
            // A negative index, meaning that no law is selected, is raised to the first law before
            // the block is written.
            laws.setCurrentIndex(std::max(laws.currentIndex(), 0));
            laws.write(section, key("MechanicalProperties"));
        }
    }
    if (physics.thermal)
        writeConductivity(section, dataBase, m, entryKey, QStringLiteral("Thermal"), celsius);
    if (physics.electrical)
        writeConductivity(section, dataBase, m, entryKey, QStringLiteral("Electrical"), celsius);
    // Only solid and undefined materials are written here; the block of a pore or porous material
    // is left as it is.
    if (physics.diffusion) {
        if (kind == Solid)
            writeRecord(section, key("DiffusionCoefficient"),
                        zeroRecord<DiffusivityProperty>([](DiffusivityProperty& r) { r.setValue(0.0); }), celsius);
        else if (kind == Undefined)
            writeRecord(section, key("DiffusionCoefficient"), notDefinedRecord<DiffusivityProperty>(), celsius);
    }
}

// Keeps HasColor and the Color block in step: either true with an RGB triple, or false with the
// block removed. An undefined material, or a solid or porous one without a solid, returns early
// and keeps both keys unchanged.
void writeMaterialColor(SettingsMap& section, const MaterialDataBaseMap& dataBase, const ConstituentMaterial& m, int id)
{
    const QString entryKey = constituentMaterialKey(id);
    const QString hasColor = A::key(entryKey, QStringLiteral("HasColor"));
    const QString color = A::key(entryKey, keys::Color);
    const Kind kind = kindOf(m);
    QString name;
    // An empty pore has no data base entry to take a colour from, so it is always white.
    if (kind == Pore && !m.hasFluid) {
        section.put(hasColor, true, QString());
        section.put(A::key(color, QStringLiteral("RGB")), std::vector<std::int32_t>{255, 255, 255}, QString());
        return;
    }
    if (kind == Pore)
        name = m.fluidName;
    else if ((kind == Solid || kind == Porous) && m.hasSolid)
        name = m.solidName;
    else
        return;

    std::vector<std::int32_t> rgb;
    bool found = false;
    // For 'Manual' and for names the data base does not hold, found stays false, and a colour left
    // from an earlier material is removed below.
    if (name != manual && dataBaseContainsMaterial(name, dataBase)) {
        const std::unique_ptr<SettingsMap> entry = getDataBaseMaterial(name, dataBase);
        found = readMaterialColor(entry.get(), rgb);
    }
    section.put(hasColor, found, QString());
    if (found)
        section.put(A::key(color, QStringLiteral("RGB")), rgb, QString());
    else
        section.remove(color);
}

// With a structure in memory: the only fluid of its pores, or the empty pore.
void setChosenFluid(SettingsMap& section, const MaterialTable& materials)
{
    // Without a loaded structure there is no telling which materials are in use, so the stored
    // chosen fluid is not touched.
    const ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    const VG* structure = host ? host->structure() : nullptr;
    if (!structure)
        return;
    struct Fluid {
        QString name;
        double density;
        double viscosity;
    };
    std::vector<Fluid> fluids;
    bool emptyPore = false;
    for (int id = 0; id < materialIdCount; ++id) {
        const ConstituentMaterial& m = materials[std::size_t(id)];
        // Only pore materials that occur in the structure count; an id without voxels cannot
        // influence the choice.
        if (structure->voxelCount(id) == 0 || m.materialType != 0)
            continue;
        FluidProperties stored;
        // Density and viscosity come from the section, not from the data base, so the
        // FluidProperties blocks have to be written before this function runs.
        stored.read(section, 5, A::key(constituentMaterialKey(id), QStringLiteral("FluidProperties")));
        const Fluid fluid{m.fluidName, stored.density(), stored.viscosity()};
        if (fluid.name == QLatin1String("Undefined")) {
            emptyPore = true;
            continue;
        }
        // Other fluids are the same when their names match, but the name 'Manual' says nothing
        // about the values. Two 'Manual' fluids with densities 1000 and 800 therefore count as
        // two, and neither is chosen.
        const bool known = std::any_of(fluids.begin(), fluids.end(), [&](const Fluid& f) {
            if (fluid.name == manual)
                return f.name == manual && f.density == fluid.density && f.viscosity == fluid.viscosity;
            return f.name == fluid.name;
        });
        if (!known)
            fluids.push_back(fluid);
    }
    // The choice is made only when it is unambiguous. Two fluids, a fluid next to an empty pore,
    // or no pore material at all leave the stored keys unchanged.
    if (fluids.size() == 1 && !emptyPore) {
        logDebug("   - set chosen fluid because only one fluid exists.\n");
        section.put(keys::path(keys::ChosenFluid, keys::Fluid), fluids.front().name, QString());
        section.put(keys::path(keys::ChosenFluid, keys::Density), fluids.front().density, QString());
        section.put(keys::path(keys::ChosenFluid, keys::Viscosity), fluids.front().viscosity, QString());
    } else if (fluids.empty() && emptyPore) {
        logDebug("   - set chosen fluid to pore because only pore exists.\n");
        section.put(keys::path(keys::ChosenFluid, keys::Fluid), QStringLiteral("Undefined"), QString());
        section.put(keys::path(keys::ChosenFluid, keys::Density), 0.0, QString());
        section.put(keys::path(keys::ChosenFluid, keys::Viscosity), 0.0, QString());
    }
}

// The section (below its current prefix) into "ConstituentMaterials" of a
// store map; the section may itself live in that map.
void mergeSection(SettingsMap& target, const SettingsMap& section)
{
    // The copy is made before the target is touched, because the prefix change and the merge below
    // could otherwise alter their own source.
    SettingsMap copy = section;
    // A copy starts at the root; the merge renders below the section's prefix.
    copy.setPrefix(section.currentPrefix());
    // The prefix is put back at the end, so a caller that was working somewhere in the target map
    // finds its position unchanged.
    const QString saved = target.currentPrefix();
    target.resetPrefix();
    target.push(sectionName);
    target.merge(&copy);
    target.setPrefix(saved);
}

// A failed save is only logged. The merged values stay in the store in memory, and the caller gets
// no result to test.
void storeAsStartupSettings(const SettingsMap& section)
{
    SettingsStore& store = SettingsStore::instance();
    mergeSection(store.startupSettings, section);
    if (!store.saveStartupSettings())
        logDebug("   - the start-up settings could not be saved: %s\n",
                 store.startupSettings.errorText().toUtf8().constData());
}

// One material against the data base; false (with the material set to
// "Manual" and the text appended) when it disagrees.
bool updateConstituentMaterial(SettingsMap& section, const MaterialDataBaseMap& dataBase, ConstituentMaterial& m, int id,
                               QString& message, const PhysicsSelection& physics)
{
    // Three stages run in turn, each only if the one before it passed: the material's own check,
    // the names in the data base, and the stored values against the entries. The names come first
    // because the last stage compares with the entries found under them.
    QString reason;
    bool agrees = m.check(reason);
    if (agrees) {
        if (m.hasSolid && m.solidName != manual && !dataBaseContainsMaterial(m.solidName, dataBase)) {
            reason += QStringLiteral("The solid material '") + m.solidName +
                      QStringLiteral("' was not found in the selected data-base!\n");
            agrees = false;
        }
        // Tested independently of the solid, so a missing solid and a missing fluid both appear in
        // the same message.
        if (m.hasFluid && m.fluidName != manual && !dataBaseContainsMaterial(m.fluidName, dataBase)) {
            reason += QStringLiteral("The fluid material '") + m.fluidName +
                      QStringLiteral("' was not found in the selected data-base!\n");
            agrees = false;
        }
    }
    if (agrees) {
        const std::unique_ptr<SettingsMap> solidEntry = solidEntryOf(m, dataBase);
        const std::unique_ptr<SettingsMap> fluidEntry = fluidEntryOf(m, dataBase);
        agrees = checkMaterialConsistency(section, id, m, solidEntry.get(), fluidEntry.get(), physics, reason);
    }
    if (agrees)
        return true;

    message += QStringLiteral("Material ") + QString::number(id + 1) + QStringLiteral(": ") + reason +
               QStringLiteral("Set material to 'Manual'.\n");
    // Only the parts the material has are renamed. The write that follows brings the section in
    // line with the table, which was changed through the reference.
    if (m.hasSolid)
        m.solidName = manual;
    if (m.hasFluid)
        m.fluidName = manual;
    m.write(section, constituentMaterialKey(id));
    return false;
}

// False with the error set when a changed material carried the chosen fluid
// and the fluid cannot simply become "Manual".
bool checkChosenFluidAgainst(SettingsMap& section, const std::array<QString, materialIdCount>& oldFluids,
                             const std::array<bool, materialIdCount>& changed, QString& chosenFluid,
                             QString& message, QString& error)
{
    const QString chosen = A::text(section, keys::path(keys::ChosenFluid, keys::Fluid));
    // A chosen fluid that is already 'Manual' needs no check against the data base. Any text
    // containing the word is accepted, not just an exact match.
    if (chosen.contains(manual))
        return true;
    logDebug("   - chosen fluid: %s (%s).\n", chosen.toUtf8().constData(), chosenFluid.toUtf8().constData());
    for (int id = 0; id < materialIdCount; ++id) {
        if (!changed[std::size_t(id)] || oldFluids[std::size_t(id)] != chosen)
            continue;
        logDebug("   - the chosen fluid %s was changed!\n", chosen.toUtf8().constData());
        // An unchanged material with the same fluid still agrees with the data base, so the chosen
        // fluid cannot follow both. If ids 0 and 1 both hold Water and only id 0 changed, the
        // function stops with an error.
        bool sharedWithUnchanged = false;
        for (int other = 0; other < materialIdCount; ++other) {
            if (other != id && !changed[std::size_t(other)] && oldFluids[std::size_t(other)] == chosen)
                sharedWithUnchanged = true;
        }
        if (sharedWithUnchanged) {
            error = QStringLiteral("The 'ChosenFluid' '") + chosen +
                    QStringLiteral("' is assigned to more than one 'MaterialID'\nand has values for 'Density' "
                                   "and/or 'Viscosity' which do not agree with each other.");
            return false;
        }
        // A material that was 'Manual' before the update may have values of its own, so the name
        // 'Manual' would no longer identify one fluid.
        if (std::find(oldFluids.begin(), oldFluids.end(), manual) != oldFluids.end()) {
            error = QStringLiteral("The 'ChosenFluid' ") + chosen +
                    QStringLiteral(" does not agree with the data-base.\nIt is not set it to 'Manual', because "
                                   "other 'Manual' fluids exist.");
            return false;
        }
        message += QStringLiteral("\nThe 'ChosenFluid' ") + chosen +
                   QStringLiteral(" does not agree with the data-base\nand is set to 'Manual'.");
        // The section and the caller's string are changed together so that they keep naming the
        // same fluid.
        section.put(keys::path(keys::ChosenFluid, keys::Fluid), manual, QString());
        chosenFluid = manual;
    }
    return true;
}

}  // namespace

// The order of the steps matters: the chosen fluid is worked out from the blocks just written, and
// the start-up settings must receive the finished section. Ids outside the set keep their blocks
// and colours, but setChosenFluid still looks at all 16 materials.
void writeConstituentMaterials(SettingsMap& section, const MaterialTable& materials, const MaterialIdSet& ids,
                               const PhysicsSelection& physics)
{
    const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
    for (int id = 0; id < materialIdCount; ++id) {
        if (ids.test(std::size_t(id)))
            writeMaterialPropertyBlocks(section, dataBase, materials[std::size_t(id)], id, physics);
    }
    for (int id = 0; id < materialIdCount; ++id) {
        if (ids.test(std::size_t(id)))
            writeMaterialColor(section, dataBase, materials[std::size_t(id)], id);
    }
    setChosenFluid(section, materials);
    storeAsStartupSettings(section);
}

// Returns false only when the chosen fluid cannot be resolved, with the reason in error. Materials
// that became 'Manual' still give true and are reported in a message box. On false, the table and
// section already carry the 'Manual' names, but nothing has been merged into the settings store.
bool updateConstituentMaterialsFromDataBase(SettingsMap& section, MaterialTable& materials, QString& chosenFluid,
                                            QString& error, const PhysicsSelection& physics, bool checkChosenFluid)
{
    const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
    QString message;
    error.clear();
    // Taken before the loop below, which overwrites fluidName with 'Manual'; afterwards it would
    // be impossible to tell which changed material had carried the chosen fluid.
    std::array<QString, materialIdCount> oldFluids;
    for (int id = 0; id < materialIdCount; ++id)
        oldFluids[std::size_t(id)] = materials[std::size_t(id)].fluidName;

    std::array<bool, materialIdCount> changed{};
    bool allUnchanged = true;
    for (int id = 0; id < materialIdCount; ++id) {
        if (!updateConstituentMaterial(section, dataBase, materials[std::size_t(id)], id, message, physics)) {
            changed[std::size_t(id)] = true;
            allUnchanged = false;
        }
    }
    // Runs for all 16 ids and after the renaming, so a material just set to 'Manual' also loses
    // the colour it had from the data base.
    for (int id = 0; id < materialIdCount; ++id)
        writeMaterialColor(section, dataBase, materials[std::size_t(id)], id);

    if (checkChosenFluid && !checkChosenFluidAgainst(section, oldFluids, changed, chosenFluid, message, error))
        return false;

    if (!allUnchanged) {
        message += QStringLiteral("\nThe new constituent materials are stored as start-up settings.");
        // The preference for self-closing boxes closes this one after 20 s.
        const bool savedWaitMode = messageBoxWaitMode;
        const int savedWaitingTime = waitingTime;
        if (useWaitingTime) {
            messageBoxWaitMode = true;
            waitingTime = 20;
        }
        messageBoxInformation(nullptr, QStringLiteral("Constituent Materials"), message, MsgOk, MsgOk);
        messageBoxWaitMode = savedWaitMode;
        waitingTime = savedWaitingTime;
        // The changed materials go into the current settings as well as the start-up settings, so
        // the running session and the next start agree.
        mergeSection(SettingsStore::instance().current, section);
        storeAsStartupSettings(section);
    }
    return true;
}

// While the object lives, keys can be given relative to the materials section. It holds only a
// reference, so the map must outlive it.
MaterialsSectionScope::MaterialsSectionScope(SettingsMap& map)
    : m_map(map)
{
    m_map.setPrefix(keys::ConstituentMaterials);
}

MaterialsSectionScope::~MaterialsSectionScope()
{
    // Goes back to the root and not to the prefix that was set before, so code after the scope has
    // to set its own prefix again.
    m_map.resetPrefix();
}

}  // namespace tessaro
