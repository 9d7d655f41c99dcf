/*
 * Solves conduction or diffusion along each enabled axis with one HeatSolver, in the thermal,
 * electrical or diffusion mode chosen at construction. readParameters brings stored sets of
 * several releases into the same members and leaves the materials of sets up to 2014 to
 * readOldMaterials. checkPreconditions compares the members with the geometry, and
 * adjustParameters passes the materials to TS, where run expects them. run either just estimates
 * memory and disk or loops over the directions, writing an interim result after each, then adds
 * plots and writes the final file. The mode, clamped to 0 to 2, indexes the key, unit and title
 * tables.
 */
#include "solverrun/commands/ZezizudoCmd.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/ResultInfo.h"
#include "core/results/plots/PlotData.h"
#include "core/results/plots/PlotGroup.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "solverrun/commands/ConductivityResultPage.h"
#include "solverrun/commands/DirectionWords.h"
#include "solverrun/commands/RestartFileCheck.h"
#include "solverrun/solvers/HeatSolver.h"
#include "solverrun/solvers/Solver.h"
#include "solverrun/solvers/SolverEstimates.h"
#include "structure/grid/VG.h"

#include <QFileInfo>

#include <algorithm>

namespace tessaro {

namespace {

using detail::suffixes;

const char* const keyLetters[3] = {"X", "Y", "Z"};
const char* const textLetters[3] = {"x", "y", "z"};

QString key(const char* text)
{
    return QString::fromLatin1(text);
}


// Id 7 gives a block that ends in 07. readOldMaterials needs the number without the leading zero
// and builds its keys itself.
QString materialBlock(int id)
{
    const QString number = QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0'));
    return keys::path(keys::ConstituentMaterials, keys::Material + number);
}

}  // namespace

ZezizudoCmd::ZezizudoCmd(int mode)
    : m_mode(mode)
{
    // Both tables are reset whatever the mode, although a run uses just one of them.
    for (ConductivityProperty& k : m_conductivities)
        k.reset();
    for (DiffusivityProperty& d : m_diffusivities)
        d.reset();
}

ZezizudoCmd::~ZezizudoCmd() = default;

// The position in this list is what m_tangentialBoundaries holds, while stored sets hold the name.
// checkPreconditions relies on the order as well, since it refuses indices from 2 on. Moving or
// inserting a name therefore changes both what is refused and what the solver receives.
const QStringList& ZezizudoCmd::tangentialBoundaryNames()
{
    static const QStringList names{QStringLiteral("Periodic"), QStringLiteral("Symmetric"), QStringLiteral("NoSlip"),
                                   QStringLiteral("NoSlipFixedSize")};
    return names;
}

QString ZezizudoCmd::name()
{
    switch (m_mode) {
    case Thermal:
        return QStringLiteral("Caldovar:SolveCalorvo");
    case Electrical:
        return QStringLiteral("Caldovar:SolveVoltavar");
    default:
        return QStringLiteral("Osmivar:SimulateDiffusion");
    }
}

namespace {

// One entry per mode in the order thermal, electrical, diffusion. A single index serves all of
// these tables, so they have to keep the same order.
const QString* const inKeys[3] = {&keys::TemperatureIn, &keys::PotentialIn, &keys::ConcentrationIn};
const QString* const outKeys[3] = {&keys::TemperatureOut, &keys::PotentialOut, &keys::ConcentrationOut};
const char* const valueUnits[3] = {"K", "V", "mol/m^3"};
const char* const propertyBlocks[3] = {"ThermalConductivity", "ElectricalConductivity", "DiffusionCoefficient"};
// The unit texts under which the command reads its conductivity records.
const char* const conductivityUnits[2] = {"W/(mK)", "S/m"};

}  // namespace

// Reads the solver section first and the materials after it. Each release test picks the key or
// the fallback that fits the age of the set, so the rest of the class needs almost no knowledge of
// releases.
bool ZezizudoCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // The clamp keeps the lookups inside the tables of three entries.
    const std::size_t m = static_cast<std::size_t>(std::clamp(m_mode, 0, 2));
    m_estimateMemory = map.getBool(keys::EstimateMemory, false);

    map.push(keys::SolverData);
    m_parallel.read(map);
    m_stopping.read(map, release);
    m_restartSaveInterval = map.getDouble(keys::RestartSaveIntervalTime, 0.0);
    m_discardTemporaryFiles = map.getBool(keys::DiscardTemporaryFiles, false);
    m_mirrorVolume = map.getBool(keys::MirrorVolume, false);
    // In a 2014 set both of these switches are read. Older sets get no flux output, and for later
    // ones readExpertSettings sets m_writeJumps.
    if (release <= Release2014)
        m_writeJumps = map.getBool(keys::WriteGradients, false);
    m_writeFlux = release >= Release2014 && map.getBool(keys::WriteFlux, false);
    for (int d = 0; d < 3; ++d)
        m_directionEnabled[static_cast<std::size_t>(d)] =
            map.getInt(keys::DirectionEnabled[static_cast<std::size_t>(d)], 0) != 0;

    const QString entered = map.getString(keys::FileName, QString());
    // An estimate runs under a name of its own: runs/foam.tsr becomes foam_MemoryEstimate.tsr,
    // without the folder. When run removes the result file after an estimate, it is thus this one
    // and not the result the user named.
    setResultFileName(m_estimateMemory ? QFileInfo(entered).completeBaseName() + QStringLiteral("_MemoryEstimate.tsr")
                                       : entered);
    m_restart = map.getBool(keys::Restart, false);
    m_restartFileName = map.getString(keys::RestartFileName, QString());
    // The value is read and dropped; no member keeps it.
    if (release <= Release2012R2)
        (void)map.getInt(keys::CheckInterval, 0);
    // For sets before 2014 the boundary values are not looked up but fixed as a drop from 1 to 0.
    if (release >= Release2014) {
        m_valueIn = map.getDouble(*inKeys[m], 0.0);
        m_valueOut = map.getDouble(*outKeys[m], 0.0);
    } else {
        m_valueIn = 1.0;
        m_valueOut = 0.0;
    }
    // Entries 2d and 2d + 1 belong to direction d. A missing key or a name that isn't in the list
    // gives -1, while sets before 2015 get 0, which is Periodic.
    for (std::size_t i = 0; i < m_tangentialBoundaries.size(); ++i) {
        if (release >= Release2015) {
            const QString& k = keys::TangentialBc[i];
            m_tangentialBoundaries[i] =
                map.contains(k) ? static_cast<int>(tangentialBoundaryNames().indexOf(map.getString(k))) : -1;
        } else {
            m_tangentialBoundaries[i] = 0;
        }
    }
    // For older sets the boxels come from the general parameters, where readOldMaterials picks
    // them up.
    if (release >= Release2015) {
        m_useBoxels = map.getBool(keys::path(keys::Grid, keys::UseBoxels), false);
        for (std::size_t a = 0; a < 3; ++a)
            m_boxelLengths[a] = map.getDouble(keys::path(keys::Grid, keys::BoxelLength[a]), 0.0);
    }
    map.pop(1);

    // The solver section must be closed by now, because readOldMaterials opens its own section
    // from the outer level.
    if (release <= Release2014) {
        readOldMaterials(map, release);
        return true;
    }
    m_temperature = map.getDouble(keys::path(keys::ConstituentMaterials, keys::Temperature), 0.0);
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        const QString prefix = materialBlock(i);
        m_materials[s].read(map, release, prefix);
        const QString block = prefix + QLatin1Char(':') + key(propertyBlocks[m]);
        // The type comes from the material read just above, so that read has to stay first. From
        // 2017 on a type 3 material gets the state NotDefined without a lookup, in line with
        // writeParameters, which stores no coefficient for it.
        const bool undefined = release >= Release2017 && m_materials[s].materialType == 3;
        if (m_mode == Diffusion) {
            if (undefined)
                m_diffusivities[s].setState(PropertyState::NotDefined);
            else
                m_diffusivities[s].read(map, release, block);
        } else if (undefined) {
            m_conductivities[s].setState(PropertyState::NotDefined);
        } else {
            m_conductivities[s].read(map, release, block);
            // The block's own prefix would give every record the thermal unit.
            m_conductivities[s].setUnit(key(conductivityUnits[m == 1 ? 1 : 0]));
        }
    }
    return true;
}

// Rebuilds the 16 materials from a name and one number each. The database serves only to tell
// whether a name is a solid or a fluid. Void becomes a pore; Manual, a name that isn't found and
// an entry of neither type all stay the manual solid set at the top of the loop.
void ZezizudoCmd::readOldMaterials(SettingsMap& map, int release)
{
    const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
    map.push(keys::Parameters);
    // For sets up to 2013 the temperature is fixed at 293.15 and not looked up.
    m_temperature = release <= Release2013 ? 293.15 : map.getDouble(keys::Temperature, 0.0);
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        const QString number = QString::number(i);
        ConstituentMaterial& material = m_materials[s];
        material.setManualSolid();
        const QString materialName = map.getString(keys::Material + number, QString());
        if (materialName == QLatin1String("Void")) {
            material.setPore();
        } else if (materialName != QLatin1String("Manual")) {
            std::unique_ptr<SettingsMap> entry = getDataBaseMaterial(materialName, dataBase);
            QString type;
            if (entry && readMaterialType(entry.get(), type)) {
                if (type == QLatin1String("Solid"))
                    material.makeSolid(materialName);
                else if (type == QLatin1String("Fluid"))
                    material.makeFluid(materialName);
            }
        }
        // The coefficient comes from the set even if the database knows the material, so the
        // record is marked Manual. The reset comes first, because after the value is set it would
        // wipe it out.
        const double beta = map.getDouble(keys::Beta + number, 0.0);
        if (m_mode == Diffusion) {
            m_diffusivities[s].reset();
            m_diffusivities[s].setValue(beta);
            m_diffusivities[s].setState(PropertyState::Manual);
        } else {
            m_conductivities[s].reset();
            m_conductivities[s].setIsotropic(beta);
            m_conductivities[s].setState(PropertyState::Manual);
        }
    }
    m_useBoxels = map.getBool(keys::UseBoxels, false);
    for (std::size_t a = 0; a < 3; ++a)
        m_boxelLengths[a] = map.getDouble(keys::BoxelLength[a], 0.0);
    map.pop(1);
}

// Writes the layout that readParameters expects from 2015 on, whatever release the set came from.
bool ZezizudoCmd::writeParameters(SettingsMap& map)
{
    const std::size_t m = static_cast<std::size_t>(std::clamp(m_mode, 0, 2));
    map.put(keys::EstimateMemory, int(m_estimateMemory));
    map.push(keys::SolverData);
    m_parallel.write(map);
    // The stopping keys in this command's own order (the residual pair comes
    // last), which its stored parameter sets keep; the record's write orders
    // them differently.
    map.put(keys::Tolerance, m_stopping.Tolerance);
    map.put(keys::MaxNumberOfIterations, static_cast<int>(m_stopping.MaxNumberOfIterations));
    map.put(keys::MaximalSolverRunTime, m_stopping.MaximalSolverRunTime, QStringLiteral("h"));
    map.put(keys::UseTolerance, m_stopping.UseTolerance);
    map.put(keys::UseMaxIterations, m_stopping.UseMaxIterations);
    map.put(keys::UseMaxTime, m_stopping.UseMaxTime);
    map.put(keys::RestartSaveIntervalTime, m_restartSaveInterval);
    map.put(keys::DiscardTemporaryFiles, m_discardTemporaryFiles);
    map.put(keys::MirrorVolume, m_mirrorVolume);
    map.put(keys::WriteFlux, m_writeFlux);
    map.put(keys::Residual, m_stopping.Residual);
    map.put(keys::UseResidual, m_stopping.UseResidual);
    // During an estimate the file name already carries the _MemoryEstimate ending. Storing it
    // would lose the name the user entered, and reading it back would add the ending a second
    // time.
    if (!m_estimateMemory)
        map.put(keys::FileName, getResultFileName());
    for (int d = 0; d < 3; ++d)
        map.put(keys::DirectionEnabled[static_cast<std::size_t>(d)], int(directionEnabled(d)));
    map.put(keys::Restart, m_restart);
    map.put(keys::RestartFileName, m_restartFileName);
    map.put(*inKeys[m], m_valueIn, key(valueUnits[m]));
    map.put(*outKeys[m], m_valueOut, key(valueUnits[m]));
    const QStringList& names = tangentialBoundaryNames();
    for (std::size_t i = 0; i < m_tangentialBoundaries.size(); ++i) {
        const int index = m_tangentialBoundaries[i];
        // The bounds test guards the list access: -1, which stands for an unknown boundary, is
        // stored without a name.
        map.put(keys::TangentialBc[i], index >= 0 && index < names.size() ? names[index] : QString());
    }
    map.put(keys::path(keys::Grid, keys::UseBoxels), m_useBoxels);
    for (std::size_t a = 0; a < 3; ++a)
        map.put(keys::path(keys::Grid, keys::BoxelLength[a]), m_boxelLengths[a], QStringLiteral("m"));
    map.pop(1);

    map.put(keys::path(keys::ConstituentMaterials, keys::Temperature), m_temperature, QStringLiteral("K"));
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        const QString prefix = materialBlock(i);
        m_materials[s].write(map, prefix);
        // Type 3 has no coefficient block. This skip is the counterpart of the NotDefined state
        // that readParameters sets.
        if (m_materials[s].materialType == 3)
            continue;
        const QString block = prefix + QLatin1Char(':') + key(propertyBlocks[m]);
        if (m_mode == Diffusion)
            m_diffusivities[s].write(map, block);
        else
            m_conductivities[s].write(map, block);
    }
    return true;
}

// Has to run after readParameters. For sets up to 2014 the switch read there is the fallback here;
// in the reverse order this method would fall back on an old member value and then be overwritten.
void ZezizudoCmd::readExpertSettings(SettingsMap& map)
{
    m_numberOfCheckPoints = map.getInt(keys::NumberOfCheckPoints, 2);
    // Parameter sets before 2015 carry the switch themselves.
    m_writeJumps = map.getBool(keys::WriteJumps, getRelease() <= Release2014 ? m_writeJumps : false);
}

// Because of this test, run can count on at least one direction for its progress level and for the
// disk estimate.
bool ZezizudoCmd::checkParameters()
{
    if (!directionEnabled(0) && !directionEnabled(1) && !directionEnabled(2)) {
        m_errorMessage = QStringLiteral("You need to chose at least one diffusion direction.");
        return false;
    }
    return true;
}

// Lists the ids whose coefficient isn't exactly zero; for a conductivity its value at index 0
// decides. The geometry isn't consulted, so ids without voxels can be in the list too.
std::vector<int> ZezizudoCmd::conductingMaterials()
{
    std::vector<int> ids;
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        const double value = m_mode == Diffusion ? m_diffusivities[s].value() : m_conductivities[s].value(0);
        if (value != 0.0)
            ids.push_back(i);
    }
    return ids;
}

// Returns at the first failure with the text in m_errorMessage. The question to the user comes
// after the tests of geometry, restart file, boundaries and conductivities, so nobody is asked
// about a run that those tests would refuse anyway.
bool ZezizudoCmd::checkPreconditions()
{
    TS& core = TS::instance();
    const VG* grid = core.getVG();
    if (!grid) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }

    // The check writes its own text into m_errorMessage, so none is set here. The hash ties the
    // restart file to the current structure.
    if (m_restart && !checkRestartResultFile(m_restartFileName, static_cast<int>(core.getStructureHash()), getName(),
                                             QString(), m_errorMessage))
        return false;

    for (int d = 0; d < 3; ++d) {
        if (!directionEnabled(d))
            continue;
        // For Z, d = 2, this visits entries 4 and 5. Indices 2 and 3 are the two NoSlip names,
        // which are refused. Disabled directions are passed over, so a leftover choice there
        // doesn't block the run.
        for (int t = 2 * d; t < 2 * d + 2; ++t)
            if (m_tangentialBoundaries[static_cast<std::size_t>(t)] >= 2) {
                m_errorMessage = keys::TangentialBc[static_cast<std::size_t>(t)] + QStringLiteral(" is not supported!");
                return false;
            }
    }

    if (m_mode != Diffusion) {
        for (int i = 0; i < 16; ++i) {
            // Only ids that occur in the grid are judged; an undefined conductivity on an unused
            // id does no harm.
            if (grid->voxelCount(i) == 0)
                continue;
            const std::size_t s = static_cast<std::size_t>(i);
            const QString solid = m_materials[s].solidName;
            const PropertyState state = m_conductivities[s].state();
            if (state == PropertyState::NotDefined) {
                m_errorMessage =
                    QStringLiteral("The conductivity of material '") + solid + QStringLiteral("' is not defined.");
                return false;
            }
            if (state == PropertyState::OutOfRange) {
                m_errorMessage = QStringLiteral("The temperature is out of the range for which the conductivity is "
                                                "defined for material '")
                                 + solid + QStringLiteral("'.");
                return false;
            }
            if (m_conductivities[s].type() != QLatin1String("Isotropic")) {
                m_errorMessage =
                    m_mode == Thermal
                        ? QStringLiteral("At the moment only constituent materials with isotropic conductivity are "
                                         "allowed in Calorvo.\nTo use transversal isotropic or anisotropic "
                                         "conductivities, choose the Kestrane-Thermo solver.")
                        : QStringLiteral("At the moment one cannot use transversal isotropic or anisotropic "
                                         "conductivities in Voltavar.");
                return false;
            }
        }
    }

    // The question concerns periodic connection across the volume, so it isn't asked when the
    // volume is mirrored.
    if (!m_mirrorVolume) {
        const std::vector<int> conducting = conductingMaterials();
        QStringList letters;
        QStringList percents;
        for (int d = 0; d < 3; ++d) {
            double fraction = 0.0;
            // A false return marks a direction whose connected share is too small. The share is
            // shown with two digits, so 0.123 reads 12%. The letters and percents grow together,
            // which keeps their order the same in the question.
            if (directionEnabled(d) && !Solver::periodicPoreFraction(d, conducting, fraction)) {
                letters << key(keyLetters[d]);
                percents << QString::number(fraction * 100.0, 'g', 2) + QLatin1Char('%');
            }
        }
        if (!letters.isEmpty()) {
            const QString question =
                QStringLiteral("In computation direction (") + letters.join(QLatin1Char(',')) +
                QStringLiteral(") less than 50% (") + percents.join(QLatin1Char(',')) +
                QStringLiteral(") of the conducting materials connect for 'Periodic' boundary conditions, 'Dirichlet' "
                               "boundary conditions might be more accurate!\nDo you want to proceed with 'Periodic' "
                               "boundary conditions?");
            // No ends the check like a failed test, with false and a text, so the refusal needs no
            // separate path.
            if (messageBoxQuestion(nullptr, QStringLiteral("Caldovar"), question, MsgYes | MsgNo, MsgYes) == MsgNo) {
                m_errorMessage = QStringLiteral("Cancelled.");
                return false;
            }
        }
    }

    PhysicsSelection physics;
    physics.thermal = m_mode == Thermal;
    physics.electrical = m_mode == Electrical;
    physics.diffusion = m_mode == Diffusion;
    // Only the call needs this variable: the command has no fluid of its own, so whatever arrives
    // in it is dropped.
    QString chosenFluid;
    SettingsMap& global = SettingsStore::instance().current;
    const MaterialsSectionScope scope(global);
    return updateConstituentMaterialsFromDataBase(global, m_materials, chosenFluid, m_errorMessage, physics, false);
}

bool ZezizudoCmd::adjustParameters()
{
    // Every block but the one the check compared: that one stays as the run reads it.
    PhysicsSelection physics = PhysicsSelection::all();
    physics.thermal = m_mode != Thermal;
    physics.electrical = m_mode != Electrical;
    physics.diffusion = m_mode != Diffusion;
    {
        // The braces end the section scope before the materials go to TS.
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, m_materials, MaterialIdSet().set(), physics);
    }
    TS::instance().setConstituentMaterials(m_materials);
    return true;
}

bool ZezizudoCmd::run()
{
    TS& core = TS::instance();
    HeatSolver solver;
    solver.voxelLength = core.getVoxelLength();
    if (m_mode == Diffusion)
        solver.diffusivities = m_diffusivities;
    else
        solver.conductivities = m_conductivities;
    solver.boxelLength = m_boxelLengths;
    solver.anisotropicVoxels = m_useBoxels;
    solver.setEquation(m_mode == Thermal      ? HeatSolver::HEAT
                       : m_mode == Electrical ? HeatSolver::POTENTIAL
                                              : HeatSolver::CONCENTRATION);
    solver.stoppingTolerance = m_stopping.Tolerance;
    solver.stoppingErrorBound = m_stopping.Tolerance;
    solver.useTolerance = m_stopping.UseTolerance;
    // The residual replaces the tolerance assigned above, so the order matters. With a tolerance
    // of 0.01 and a residual of 1e-4, stoppingTolerance ends at 1e-4 while stoppingErrorBound
    // stays 0.01. useTolerance is forced on here, whatever the stored switch says, because the
    // residual travels in the tolerance field.
    if (m_stopping.UseResidual) {
        solver.stoppingCriterionType = 1;
        solver.stoppingTolerance = m_stopping.Residual;
        solver.useTolerance = true;
    } else {
        solver.stoppingCriterionType = 0;
    }
    solver.maxIterations = m_stopping.MaxNumberOfIterations;
    solver.maxRunTimeHours = m_stopping.MaximalSolverRunTime;
    solver.useErrorBound = false;
    solver.useMaxIterations = m_stopping.UseMaxIterations;
    solver.useMaxTime = m_stopping.UseMaxTime;
    solver.restartSaveIntervalHours = m_restartSaveInterval;
    solver.numberOfCheckPoints = m_numberOfCheckPoints;
    solver.parallel = m_parallel;
    solver.mirrorDomain = m_mirrorVolume;
    const QString resultFolder = getResultFolder();
    solver.projectFolder = resultFolder;
    // Taken from TS, where adjustParameters put them, so that step has to come before the run.
    solver.materials = core.getConstituentMaterials();
    solver.structure = core.getVG();
    solver.writeJumps = m_writeJumps;
    solver.writeFlux = m_writeFlux;
    solver.u0 = m_valueIn;
    solver.u1 = m_valueOut;
    if (m_restart) {
        // An absolute path keeps the restart file independent of the current folder. Without a
        // name the solver's restart fields stay as they were constructed.
        const QString absolute = m_restartFileName.isEmpty() ? QString() : QFileInfo(m_restartFileName).absoluteFilePath();
        if (!absolute.isEmpty()) {
            solver.loadRestart = true;
            solver.restartFile = absolute;
        }
    }

    const int enabled = static_cast<int>(std::count(m_directionEnabled.begin(), m_directionEnabled.end(), true));
    // One solver call stands for the whole run. The disk need is multiplied by the number of
    // directions, so 2 GB each with three enabled shows as 6 GB. Memory isn't multiplied, because
    // the directions run one after another. The folder and the result file are cleared afterwards,
    // since an estimate yields no result to keep.
    if (m_estimateMemory) {
        solver.estimateOnly = true;
        Solver::runConductivity(solver);
        const double freeDisk = static_cast<double>(freeDiskSpaceKB(resultFolder.toStdString()));
        showMemoryAndDiskEstimate(solver.memoryEstimate, solver.memoryEstimateUnit, solver.diskEstimate * enabled,
                                  solver.diskEstimateUnit, freeDisk, resultFolder);
        clearResultFolder();
        removeResultFile();
        return true;
    }

    SettingsMap results;
    SettingsMap postProcessing;
    static const char* const titles[3] = {"Calculating Thermal Conductivities", "Calculating Electrical Conductivities",
                                          "Calculating Concentration Field."};
    static const char* const coefficientUnits[3] = {"W/mK", "S/m", "m^2/s"};
    const std::size_t m = static_cast<std::size_t>(std::clamp(m_mode, 0, 2));
    // Row-major 3 x 3 coefficient keys: row d + 1 is the direction, column the component.
    const std::array<QString, 9>& coefficientKeys = m_mode == Diffusion ? keys::Diffusivity : keys::Conductivity;
    ProgressScope level(key(titles[m]), enabled);
    QString message;
    int done = 0;
    for (int d = 0; d < 3; ++d) {
        if (!directionEnabled(d))
            continue;
        const std::size_t a = static_cast<std::size_t>(d);
        // Without a through path the solver isn't called: the three coefficients are stored as 0
        // and a note goes into message. No log file key is set either, so the plots further down
        // leave this axis out. Diffusion goes straight to the solver without this test.
        if (m_mode != Diffusion && !Solver::zezizudorsConnect(d, m_conductivities)) {
            message += QStringLiteral("\n\n<b>No conduction computed in ") + key(textLetters[d])
                       + QStringLiteral(" direction because no through path exists!</b><br>\n\n");
            for (std::size_t c = 0; c < 3; ++c)
                results.put(coefficientKeys[3 * a + c], QStringLiteral("0"));
        } else {
            const QString base = getResultName() + key(suffixes[d]);
            solver.baseName = base;
            solver.direction = d;
            solver.tangentialBoundary = {m_tangentialBoundaries[static_cast<std::size_t>(2 * d)],
                                         m_tangentialBoundaries[static_cast<std::size_t>(2 * d + 1)]};
            // The same solver object serves each direction, so its answers have to go into the map
            // before the next pass overwrites them.
            Solver::runConductivity(solver);

            for (std::size_t c = 0; c < 3; ++c)
                results.put(coefficientKeys[3 * a + c], solver.effectiveCoefficients[c], key(coefficientUnits[m]));
            if (m_mode == Electrical) {
                results.put(keys::ElectricalResistivity[a], solver.electricalResistivity);
                results.put(keys::FormationFactor[a], solver.formationFactor);
            }
            results.put(keys::StoppingCriteria[a],
                        Solver::stopReason(solver.stoppingCriteriaFlag, solver.useTolerance, solver.useErrorBound));
            results.put(keys::IterationsXYZ[a], solver.iterations);
            results.put(keys::RuntimeXYZ[a], solver.runTimeMs / 1000.0, QStringLiteral("s"));
            results.put(keys::VolumeFieldNotSaved[a], solver.volumeFieldNotSaved);
            // These names are stored only if the files outlive the run. The log name is also what
            // the plot step looks for, so discarding the temporary files means that no plots are
            // made.
            if (!m_discardTemporaryFiles) {
                results.put(keys::PdeSolutionFile[a], base + QStringLiteral(".hht"));
                results.put(keys::SolverResultFile + keys::AxisLetters[a], base + QStringLiteral(".txt"));
            }
        }
        importSolverLog(d);
        // Writing after each direction keeps the finished ones on disk, marked as unfinished,
        // should a later one break off. The last statement of the method writes the page without
        // that mark.
        writeResultFile(results, QStringLiteral("<b>Unfinished:</b>\n\n") + conductivityResultPage(results, m_mode));
        ProgressData::instance().setValue(++done);
    }

    static const char* const quantities[3] = {"Temperature", "Potential", "Concentration"};
    const QString quantity = key(quantities[m]);
    QStringList files;
    QStringList convergenceTitles;
    QStringList layeredTitles;
    for (const char* axis : keyLetters) {
        const QString fileKey = keys::SolverResultFile + key(axis);
        // The key is tested rather than the direction flag, because an enabled direction may have
        // had no through path or no log to keep. The three lists grow together, so titles and
        // files match by index.
        if (!results.contains(fileKey))
            continue;
        files << resultFolder + QLatin1Char('/') + results.getString(fileKey);
        convergenceTitles << QStringLiteral("Convergence ") + key(axis) + QStringLiteral("-Direction");
        layeredTitles << QStringLiteral("Layered ") + quantity + QLatin1Char(' ') + key(axis)
                             + QStringLiteral("-Direction");
    }
    if (!files.isEmpty()) {
        PlotGroup(files, layeredTitles, QStringLiteral("Layered") + quantity + QStringLiteral("Values"), quantity,
                  key(valueUnits[m]))
            .writePlots(postProcessing);
        PlotData(files, convergenceTitles).writePlots(postProcessing);
    }

    // The folder is either cleared or given the structure to go with its files. This comes after
    // the plots, which are given files from that folder.
    if (m_discardTemporaryFiles)
        clearResultFolder();
    else
        saveResultStructure();
    // The notes about missing through paths appear only here, ahead of the tables; the interim
    // pages leave them out.
    return writeResultFileFull(results, nullptr, &postProcessing, message + conductivityResultPage(results, m_mode));
}

}  // namespace tessaro
