/*
 * Holds what the relative property commands share: reading and writing settings, deciding which
 * material IDs form the wetting and non-wetting phase, and checking that a run can start. Derived
 * commands call the base readParameters first, load their own values and then call assignPhases.
 * That step takes the phases from the parameters or from a saturation result file and builds two
 * material tables, one with role labels and one with the fluids themselves. checkPreconditions
 * later relies on the IDs it found, where -1 means that none was assigned.
 */
#include "modules/twophase/commands/RelativePropCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/SettingsStore.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "structure/grid/VG.h"

namespace tessaro {

namespace {

const QString relativeMaterialsBlock = QStringLiteral("ConstituentMaterials");
const QString relativeWettingBlock = QStringLiteral("WettingParameters");
const QString relativeSolverBlock = QStringLiteral("SolverParameters");

QString relativeMaterialKey(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

ConstituentMaterial fluidMaterial(const QString& fluid)
{
    ConstituentMaterial material;
    material.makeFluid(fluid);
    return material;
}

}  // namespace

// The defaults are kept as members because readParameters needs them again for missing keys. The
// unit index starts at 2 for a property with a resistivity index and at 0 otherwise.
RelativePropCmd::RelativePropCmd(Property property, double defaultTolerance, bool defaultUseTolerance,
                                 QString defaultFileName)
    : tolerance(defaultTolerance)
    , residual(defaultTolerance)
    , useTolerance(defaultUseTolerance)
    , m_unitIndex(property.resistivityIndex ? 2 : 0)
    , m_phaseSelection(QStringLiteral("NWP"))
    , m_saturationUnit(QStringLiteral("1"))
    , m_property(std::move(property))
    , m_defaultTolerance(defaultTolerance)
    , m_defaultUseTolerance(defaultUseTolerance)
    , m_defaultFileName(std::move(defaultFileName))
{
    phaseShort[0] = QStringLiteral("WP");
    if (m_property.twoPhase) {
        phaseShort[1] = QStringLiteral("NWP");
        phaseLong = {QStringLiteral("wetting phase"), QStringLiteral("non-wetting phase")};
    }
    // Copied after the short names are set, so the tags start out equal to them.
    phaseTag = phaseShort;
    setResultFileName(m_defaultFileName);
}

bool RelativePropCmd::isExtraZezizudor(int) const
{
    return false;
}

// Without a value table to compare, a Manual material matches a phase by its name alone. Commands
// that have such tables override this and the next method.
bool RelativePropCmd::matchesInvadingManual(int) const
{
    return true;
}

bool RelativePropCmd::matchesReplacedManual(int) const
{
    return true;
}

// Information from a result file takes precedence over the parameters. Otherwise Manual materials
// are compared by value and the rest by fluid name. The answer depends on phaseInfoFromFile, so it
// is meaningful once assignPhases has set that flag.
bool RelativePropCmd::isInvadingMaterial(int id) const
{
    const std::size_t i = std::size_t(id);
    if (phaseInfoFromFile)
        return invadingInFile[i];
    if (materials[i].fluidName == QLatin1String("Manual"))
        return matchesInvadingManual(id);
    return materials[i].fluidName == invadingFluid.fluidName;
}

// Decided independently of isInvadingMaterial, so one ID can belong to both, for example a Manual
// material when both matching methods return true.
bool RelativePropCmd::isReplacedMaterial(int id) const
{
    const std::size_t i = std::size_t(id);
    if (phaseInfoFromFile)
        return replacedInFile[i];
    if (materials[i].fluidName == QLatin1String("Manual"))
        return matchesReplacedManual(id);
    return materials[i].fluidName == replacedFluid.fluidName;
}

bool RelativePropCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    map.push(relativeWettingBlock);
    selection.read(map, release);
    // Older settings and one-phase properties compute the first phase alone. With two phases and
    // no keys present, the non-wetting phase is the one enabled.
    if (release >= Release2015 && m_property.twoPhase) {
        phaseEnabled[0] = map.getBool(QStringLiteral("WettingPhaseEnabled"), false);
        phaseEnabled[1] = map.getBool(QStringLiteral("NonWettingPhaseEnabled"), true);
    } else {
        phaseEnabled = {true, false};
    }
    // A disabled phase keeps the saturations it already had.
    for (std::size_t p = 0; p < 2; ++p)
        if (phaseEnabled[p])
            saturations[p] = selection.saturations;
    map.pop(relativeWettingBlock);

    if (release >= Release2017) {
        map.push(relativeMaterialsBlock);
        for (int i = 0; i < 16; ++i)
            materials[std::size_t(i)].read(map, release, relativeMaterialKey(i));
        invadingFluid = fluidMaterial(map.getString(QStringLiteral("InvadingFluid:Fluid"), QString()));
        replacedFluid = fluidMaterial(map.getString(QStringLiteral("ReplacedFluid:Fluid"), QString()));
        invadingWettability.read(map, release, QStringLiteral("InvadingFluid"));
        map.pop(relativeMaterialsBlock);
    } else {
        // Settings before this release imply a fixed layout: ID 0 is air, ID 15 is water, the IDs
        // between are solids, and water is the invading, wetting fluid.
        for (int i = 1; i < 15; ++i)
            materials[std::size_t(i)].setManualSolid();
        materials[0] = fluidMaterial(QStringLiteral("Air"));
        materials[15] = fluidMaterial(QStringLiteral("Water"));
        replacedFluid = fluidMaterial(QStringLiteral("Air"));
        invadingFluid = fluidMaterial(QStringLiteral("Water"));
        invadingWettability.setIndex(0);
    }

    map.push(relativeSolverBlock);
    parallelization.read(map);
    if (release >= Release2017) {
        tolerance = map.getDouble(QStringLiteral("Tolerance"), m_defaultTolerance);
        residual = map.getDouble(QStringLiteral("Residual"), m_defaultTolerance);
    } else {
        // One accuracy value used to control both criteria, so it fills both members.
        tolerance = residual = map.getDouble(QStringLiteral("Accuracy"), m_defaultTolerance);
    }
    maxIterations = map.getInt(QStringLiteral("MaxNumberOfIterations"), 100000);
    maxRunTime = map.getDouble(QStringLiteral("MaximalSolverRunTime"), 240.0);
    if (release >= Release2017) {
        useTolerance = map.getBool(QStringLiteral("UseTolerance"), m_defaultUseTolerance);
        useResidual = map.getBool(QStringLiteral("UseResidual"), false);
    } else if (release == Release2015) {
        useTolerance = map.getBool(QStringLiteral("UseAccuracy"), m_defaultUseTolerance);
        useResidual = false;
    }
    if (release >= Release2015) {
        useMaxIterations = map.getBool(QStringLiteral("UseMaxIterations"), false);
        useMaxTime = map.getBool(QStringLiteral("UseMaxTime"), false);
    } else {
        // The oldest settings have no switches for stopping: the tolerance is on, and residual,
        // iteration and time limits are off.
        useTolerance = true;
        useResidual = useMaxIterations = useMaxTime = false;
    }
    discardTemporaryFiles = map.getBool(QStringLiteral("DiscardTemporaryFiles"), false);
    setResultFileName(map.getString(QStringLiteral("FileName"), m_defaultFileName));
    // If the keys are missing, the third direction alone is computed.
    for (std::size_t d = 0; d < 3; ++d)
        directionEnabled[d] = map.getBool(keys::DirectionEnabled[d], d == 2);
    map.pop(relativeSolverBlock);
    return true;
}

// Writes the newest key names regardless of the release that was read, so an old "Accuracy" comes
// out as "Tolerance" and "Residual".
bool RelativePropCmd::writeParameters(SettingsMap& map)
{
    map.push(relativeWettingBlock);
    if (m_property.twoPhase) {
        map.put(QStringLiteral("WettingPhaseEnabled"), phaseEnabled[0]);
        map.put(QStringLiteral("NonWettingPhaseEnabled"), phaseEnabled[1]);
    }
    selection.write(map);
    map.pop(relativeWettingBlock);

    map.push(relativeMaterialsBlock);
    for (int i = 0; i < 16; ++i)
        materials[std::size_t(i)].write(map, relativeMaterialKey(i));
    map.put(QStringLiteral("InvadingFluid:Fluid"), invadingFluid.fluidName);
    map.put(QStringLiteral("ReplacedFluid:Fluid"), replacedFluid.fluidName);
    invadingWettability.write(map, QStringLiteral("InvadingFluid"));
    map.pop(relativeMaterialsBlock);

    map.push(relativeSolverBlock);
    parallelization.write(map);
    map.put(QStringLiteral("Tolerance"), tolerance);
    map.put(QStringLiteral("Residual"), residual);
    map.put(QStringLiteral("MaxNumberOfIterations"), maxIterations);
    // Hours, so the default of 240 allows ten days.
    map.put(QStringLiteral("MaximalSolverRunTime"), maxRunTime, QStringLiteral("h"));
    map.put(QStringLiteral("UseTolerance"), useTolerance);
    map.put(QStringLiteral("UseResidual"), useResidual);
    map.put(QStringLiteral("UseMaxIterations"), useMaxIterations);
    map.put(QStringLiteral("UseMaxTime"), useMaxTime);
    map.put(QStringLiteral("DiscardTemporaryFiles"), discardTemporaryFiles);
    map.put(QStringLiteral("FileName"), getResultFileName());
    for (std::size_t d = 0; d < 3; ++d)
        map.put(keys::DirectionEnabled[d], directionEnabled[d]);
    map.pop(relativeSolverBlock);
    return true;
}

void RelativePropCmd::readExpertSettings(SettingsMap& map)
{
    order = map.getInt(QStringLiteral("Order"), 0);
}

// Decides which IDs hold the fluids and prepares the tables for the solvers. Call it after the
// values used by the Manual matching have been read, since it calls those virtual methods. It can
// run repeatedly, as the flags and IDs are reset first.
void RelativePropCmd::assignPhases()
{
    invadingInFile.fill(false);
    replacedInFile.fill(false);
    phaseInfoFromFile = false;
    // A file that cannot be read keeps the parameters' phases, so that the
    // preconditions name the missing file rather than the phase IDs.
    const ResultInfo info(selection.fromFile ? selection.resultFile : QString());
    if (selection.fromFile && info.isValid()) {
        SettingsMap results = info.getResultMap();
        // The result names its solution file relative to its own data folder, so the folder is put
        // in front.
        solutionFile = info.getDataFolder() + QLatin1Char('/') +
                       results.getString(QStringLiteral("SolutionFile"), QString());
        SettingsMap input = info.getInputMap();
        input.push(relativeMaterialsBlock);
        // The wettability stored with the result replaces the one from the parameters, because the
        // saturation states were made with it.
        invadingWettability.read(input, getRelease(), QStringLiteral("InvadingFluid"));
        const QString invading = input.getString(QStringLiteral("InvadingFluid:Fluid"), QString());
        const QString replaced = input.getString(QStringLiteral("ReplacedFluid:Fluid"), QString());
        for (int i = 0; i < 16; ++i) {
            ConstituentMaterial stored;
            stored.read(input, getRelease(), relativeMaterialKey(i));
            // Compares names within the stored input, so several IDs can be marked for the same
            // fluid. The current material list plays no part.
            invadingInFile[std::size_t(i)] = stored.fluidName == invading;
            replacedInFile[std::size_t(i)] = stored.fluidName == replaced;
        }
        input.pop(relativeMaterialsBlock);
        phaseInfoFromFile = true;
    }

    // Without a structure the IDs stay at -1 and the material tables are left as they were;
    // checkPreconditions then reports the missing object.
    wettingId = nonWettingId = invadingId = -1;
    const VG* grid = TS::instance().getVG();
    if (!grid)
        return;
    const int wettability = invadingWettability.index();
    // Counting down lets the lowest fitting ID win. With index 0, voxels of the replaced fluid in
    // ID 0, a solid in ID 1 and all others unused, the wetting phase gets ID 2 and the non-wetting
    // phase ID 0. The invading fluid needs an unused ID, so a structure that uses all 16 leaves it
    // at -1.
    for (int id = 15; id >= 0; --id) {
        const bool present = grid->voxelCount(id) > 0;
        if (wettability == 0) {
            if (!present)
                wettingId = id;
            else if (isReplacedMaterial(id))
                nonWettingId = id;
        } else if (wettability == 1) {
            // With index 1 the roles are swapped: the unused ID becomes the non-wetting phase. Any
            // other index assigns neither.
            if (!present)
                nonWettingId = id;
            else if (isReplacedMaterial(id))
                wettingId = id;
        }
    }
    invadingId = wettability == 0 ? wettingId : nonWettingId;
    for (int id = 0; id < 16; ++id)
        isPhase[std::size_t(id)] = isReplacedMaterial(id) || isInvadingMaterial(id);
    // The invading ID is an unused one whose listed material may be something else, so it has to
    // be marked explicitly.
    if (wettingId >= 0 && nonWettingId >= 0)
        isPhase[std::size_t(wettingId)] = isPhase[std::size_t(nonWettingId)] = true;

    // Both tables start from the read materials, which stay unchanged for writing. solverMaterials
    // gets labels for the roles, while fluidMaterials gets the fluids under distinct names.
    solverMaterials = materials;
    fluidMaterials = materials;
    const bool invadingWets = wettability == 0;
    // Both fluids may be called "Manual". Giving them different names by role keeps them apart in
    // tables that identify a fluid by name.
    if (invadingFluid.fluidName == QLatin1String("Manual")) {
        invadingMaterial = fluidMaterial(QStringLiteral("ManualInvading"));
        for (int id = 0; id < 16; ++id)
            if (isInvadingMaterial(id)) {
                fluidMaterials[std::size_t(id)] = invadingMaterial;
                // Invading fluid that already has an ID of its own is labelled residual, in
                // contrast to the fluid placed in the unused ID further down.
                solverMaterials[std::size_t(id)].information =
                    invadingWets ? QStringLiteral("Residual Wetting") : QStringLiteral("Residual Non-Wetting");
            }
    } else {
        invadingMaterial = invadingFluid;
    }
    // Runs after the invading loop, so an ID that matches both fluids ends up with the replaced
    // fluid's name and label.
    if (replacedFluid.fluidName.startsWith(QLatin1String("Manual"))) {
        replacedMaterial = fluidMaterial(QStringLiteral("ManualReplaced"));
        for (int id = 0; id < 16; ++id)
            if (isReplacedMaterial(id)) {
                fluidMaterials[std::size_t(id)] = replacedMaterial;
                solverMaterials[std::size_t(id)].information =
                    invadingWets ? QStringLiteral("Non-Wetting") : QStringLiteral("Wetting");
            }
    } else {
        replacedMaterial = replacedFluid;
    }
    // Done last so that the loops above cannot overwrite the placed fluid. Whatever material was
    // listed under this unused ID is replaced in both tables.
    if (invadingId >= 0) {
        ConstituentMaterial placed = invadingFluid;
        placed.information = invadingWets ? QStringLiteral("Wetting") : QStringLiteral("Non-Wetting");
        solverMaterials[std::size_t(invadingId)] = placed;
        fluidMaterials[std::size_t(invadingId)] = invadingMaterial;
    }
}

bool RelativePropCmd::adjustParameters()
{
    // Conductivity commands restrict what is written to their own kind of physics, heat or
    // electric; other properties write all of it.
    PhysicsSelection physics = PhysicsSelection::all();
    if (m_property.quantity == QLatin1String("ThermalConductivity"))
        physics = PhysicsSelection{false, false, false, false, true, false, false};
    else if (m_property.quantity == QLatin1String("ElectricalConductivity"))
        physics = PhysicsSelection{false, false, false, false, false, true, false};
    {
        // The inner block ends the section scope on the global settings before the materials are
        // passed on to the core.
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, materials, MaterialIdSet().set(), physics);
    }
    TS::instance().setConstituentMaterials(std::vector<ConstituentMaterial>(materials.begin(), materials.end()));
    return true;
}

// Stops at the first failed check and leaves its text in m_errorMessage. The structure is tested
// first because later checks read its voxel counts.
bool RelativePropCmd::checkPreconditions()
{
    TS& core = TS::instance();
    const VG* grid = core.getVG();
    if (!grid) {
        m_errorMessage = QStringLiteral("No object created yet.");
        return false;
    }
    // Happens when no ID is unused, when no present material matches the replaced fluid, or when
    // the wettability index is neither 0 nor 1.
    if (wettingId < 0 || nonWettingId < 0) {
        m_errorMessage = QStringLiteral("Invalid material IDs for the non-wetting and wetting phase.");
        return false;
    }
    // assignPhases passes over a result file it cannot read, so the file is examined here in
    // detail.
    if (selection.fromFile) {
        const QString& file = selection.resultFile;
        ResultInfo info(file);
        if (!info.isValid()) {
            m_errorMessage = QStringLiteral("Saturation result file '") + file + QStringLiteral("' not found");
            return false;
        }
        if (info.getCommandName() != QLatin1String("Imbuvar:DynamicSaturation")
            && info.getCommandName() != QLatin1String("Imbuvar:CapillaryPressure")) {
            m_errorMessage = QStringLiteral("Saturation result file is not from Command 'Imbuvar:DynamicSaturation' "
                                            "or 'Imbuvar:CapillaryPressure'");
            return false;
        }
        // Compared as unsigned 32-bit numbers, so a stored -1 equals 4294967295.
        if (std::uint32_t(info.getGeometryHash()) != core.getStructureHash()) {
            m_errorMessage = QStringLiteral("Saturation result file belongs to different structure.");
            return false;
        }
        SettingsMap input = info.getInputMap();
        if (!input.contains(relativeMaterialsBlock)) {
            m_errorMessage = QStringLiteral("Saturation result file does not have a constituent material section.");
            return false;
        }
        SettingsMap results = info.getResultMap();
        // Returns true and sets the message if the result names another ID: with 2 assigned and 3
        // stored it says that the ID is '2' but has to be '3'. A result without the key raises no
        // objection.
        const auto idDiffers = [&](const QString& key, int id, const QString& what) {
            if (!results.contains(key))
                return false;
            const QString stored = results.getString(key, QString());
            if (stored.toInt() == id)
                return false;
            m_errorMessage = what + QStringLiteral(" Fluid ID is '") + QString::number(id) +
                             QStringLiteral("' but has to be '") + stored + QStringLiteral("'.");
            return true;
        };
        // The second comparison is skipped once the first has failed, so the wetting phase's
        // message is not overwritten.
        if (idDiffers(QStringLiteral("WettingPhaseID"), wettingId, QStringLiteral("Wetting"))
            || idDiffers(QStringLiteral("NonWettingPhaseID"), nonWettingId, QStringLiteral("Non-Wetting")))
            return false;
    }
    if (!phaseEnabled[0] && !phaseEnabled[1]) {
        m_errorMessage = QStringLiteral("Choose at least one active phase.");
        return false;
    }
    // A porous material matters if its ID has voxels in the structure; an unused entry of type 2
    // passes.
    for (int id = 0; id < 16; ++id)
        if (grid->voxelCount(id) > 0 && materials[std::size_t(id)].materialType == 2) {
            m_errorMessage = QStringLiteral("Porous materials are not allowed.");
            return false;
        }
    return true;
}

}  // namespace tessaro
