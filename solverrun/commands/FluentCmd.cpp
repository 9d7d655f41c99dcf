/*
 * Runs an external CFD program once per enabled axis and turns the answers into a permeability
 * tensor or into conductivities along the axes. readParameters maps the layouts of several
 * releases onto the same members, and writeParameters stores them in one layout.
 * checkPreconditions tests the materials against the current geometry and the global settings.
 * adjustParameters then hands them to TS, from where run fetches them, so it has to come before
 * run. run drives a single FluentSolver through the directions, copies its answers out after each
 * one, and builds the result map and the HTML page from those copies.
 */
#include "solverrun/commands/FluentCmd.h"

#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/text/TextFormat.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "solverrun/commands/ConductivityResultPage.h"
#include "solverrun/commands/DirectionWords.h"
#include "solverrun/solvers/FluentSolver.h"
#include "structure/grid/VG.h"

#include <algorithm>

namespace tessaro {

namespace {

using detail::letters;
using detail::suffixes;

// Reading and writing both build the fluid, density and viscosity keys on this path, so the two
// sides stay in step.
const QString chosenFluid = keys::path(keys::ConstituentMaterials, keys::ChosenFluid);

// Six significant digits, with an exponent where needed: 1.23456789e-12 becomes 1.23457e-12. This
// serves the page alone; the result map receives the full double.
QString g6(double value)
{
    return QString::number(value, 'g', 6);
}


}  // namespace

FluentCmd::FluentCmd(int mode)
    : m_mode(mode)
{
    for (ConductivityProperty& k : m_conductivities)
        k.reset();
}

FluentCmd::~FluentCmd() = default;

QString FluentCmd::name()
{
    return m_mode == 0 ? QStringLiteral("Hydrelo:SolveFluent") : QStringLiteral("Caldovar:SolveFluent");
}

// Pads the id to two digits: material 3 ends in 03, material 12 in 12. Sets before 2015 use the
// bare number, which is why that branch of readParameters builds its keys without this method.
QString FluentCmd::materialPrefix(int id) const
{
    const QString number = QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0'));
    return keys::path(keys::ConstituentMaterials, keys::Material + number);
}

// Fills the members from a stored set of the release that getRelease reports. In the solver
// section the layouts differ by single keys. After that, sets before 2015 take a branch of their
// own and return early, while later ones read one block per material.
bool FluentCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // Keys up to the matching pop are relative to this section. The paths further down start from
    // the outer level, so push and pop have to stay balanced.
    map.push(keys::SolverData);
    setResultFileName(map.getString(keys::FileName, QString()));
    m_directionEnabled = {map.getBool(keys::DirectionEnabled[0], false),
                          map.getBool(keys::DirectionEnabled[1], false),
                          map.getBool(keys::DirectionEnabled[2], false)};
    m_discardTemporaryFiles = map.getBool(keys::DiscardTemporaryFiles, false);
    m_periodic = map.getBool(keys::IsPeriodic, false);
    // Sets older than 2013 hold a yes/no switch, which becomes 1 or 0 on the integer scale that
    // later sets store directly.
    if (release >= Release2013)
        m_programVersion = map.getInt(keys::FluentVersion, 0);
    else
        m_programVersion = map.getBool(keys::IsFluent63, false) ? 1 : 0;
    m_writeNeutral = map.getBool(keys::WriteNeutral, false);
    m_writeBinary = map.getBool(keys::WriteBinary, false);
    m_accuracy = map.getDouble(keys::Accuracy, 0.0);
    m_maxSteps = map.getInt(keys::NumberOfMaxSteps, 0);
    // In heat mode these four members keep their initial values, and run doesn't pass them to the
    // solver.
    if (m_mode == 0) {
        m_solverType = map.getInt(keys::SolverType, 0);
        m_pressureGiven = map.getBool(keys::PressureEnabled, false);
        m_pressureDifference = map.getDouble(keys::PressureDifference, 0.0);
        m_meanVelocity = map.getDouble(keys::MeanVelocity, 0.0);
    }
    map.pop(1);
    // From 2015 on the boxel keys sit in the grid part of the solver section, before that under
    // the general parameters. The path is spelled out in full because the solver section has just
    // been closed.
    const QString gridBlock = release >= Release2015 ? keys::path(keys::SolverData, keys::Grid) : keys::Parameters;
    m_useBoxels = map.getBool(keys::path(gridBlock, keys::UseBoxels), false);
    m_boxelLengths = {map.getDouble(keys::path(gridBlock, keys::BoxelLength[0]), 0.0),
                      map.getDouble(keys::path(gridBlock, keys::BoxelLength[1]), 0.0),
                      map.getDouble(keys::path(gridBlock, keys::BoxelLength[2]), 0.0)};

    // The old layout has one number per material or one fluid. For sets up to 2013 the temperature
    // and the names are not looked up but fixed at 293.15 and Manual. The pop before the return
    // brings the map back to the level at which the caller passed it in.
    if (release < Release2015) {
        map.push(keys::Parameters);
        if (m_mode == 1) {
            m_temperature =
                release <= Release2013 ? 293.15 : map.getDouble(keys::Temperature, 0.0);
            for (int i = 0; i < 16; ++i) {
                const QString name = release <= Release2013
                                         ? QStringLiteral("Manual")
                                         : map.getString(keys::Material + QString::number(i), QString());
                m_materials[static_cast<std::size_t>(i)].makeSolid(name);
                // One number per material id, stored as an isotropic conductivity; this layout
                // supplies no values per direction.
                m_conductivities[static_cast<std::size_t>(i)].setIsotropic(
                    map.getDouble(keys::Beta + QString::number(i), 0.0));
            }
        } else {
            m_temperature =
                release <= Release2013 ? 293.15 : map.getDouble(keys::FluidTemperature, 0.0);
            m_fluidName = release <= Release2013 ? QStringLiteral("Manual")
                                                 : map.getString(keys::FluidType, QString());
            m_viscosity = map.getDouble(keys::FluidViscosity, 0.0);
            m_density = map.getDouble(keys::FluidDensity, 0.0);
        }
        map.pop(1);
        return true;
    }

    m_temperature = map.getDouble(keys::path(keys::ConstituentMaterials, keys::Temperature), 0.0);
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        const QString prefix = materialPrefix(i);
        // The material has to be read first, because its type and its fluid flag decide which
        // property block is looked at next.
        m_materials[s].read(map, release, prefix);
        if (m_mode == 1) {
            // From 2017 on the conductivity block of a type 3 material is not looked up. The state
            // NotDefined makes checkPreconditions refuse the material if the geometry has voxels
            // of it.
            if (release >= Release2017 && m_materials[s].materialType == 3)
                m_conductivities[s].setState(PropertyState::NotDefined);
            else
                m_conductivities[s].read(map, release, prefix + QStringLiteral(":ThermalConductivity"));
            // The heat records of this command carry their own unit text.
            m_conductivities[s].setUnit(QStringLiteral("W/(mK)"));
        } else if (m_materials[s].hasFluid) {
            m_fluidProperties[s].read(map, release, prefix + QStringLiteral(":FluidProperties"));
        }
    }
    // The density and viscosity that run gives the solver come from the chosen fluid, not from the
    // records of the single materials.
    if (m_mode == 0) {
        m_fluidName = map.getString(keys::path(chosenFluid, keys::Fluid), QString());
        m_density = map.getDouble(keys::path(chosenFluid, keys::Density), 0.0);
        m_viscosity = map.getDouble(keys::path(chosenFluid, keys::Viscosity), 0.0);
    }
    return true;
}

// Writes one layout whatever release was read: the program version as an integer and the boxels in
// the grid part of the solver section. Those are the places where readParameters looks in sets
// from 2015 on.
bool FluentCmd::writeParameters(SettingsMap& map)
{
    map.push(keys::SolverData);
    map.put(keys::DirectionEnabled[0], int(m_directionEnabled[0]));
    map.put(keys::DirectionEnabled[1], int(m_directionEnabled[1]));
    map.put(keys::DirectionEnabled[2], int(m_directionEnabled[2]));
    map.put(keys::DiscardTemporaryFiles, m_discardTemporaryFiles);
    map.put(keys::IsPeriodic, m_periodic);
    map.put(keys::FluentVersion, m_programVersion);
    map.put(keys::WriteNeutral, m_writeNeutral);
    map.put(keys::WriteBinary, m_writeBinary);
    map.put(keys::Accuracy, m_accuracy);
    map.put(keys::NumberOfMaxSteps, m_maxSteps);
    map.put(keys::FileName, getResultFileName());
    if (m_mode == 0) {
        map.put(keys::SolverType, m_solverType);
        map.put(keys::PressureDifference, m_pressureDifference);
        map.put(keys::MeanVelocity, m_meanVelocity);
        map.put(keys::PressureEnabled, m_pressureGiven);
    }
    // The solver section is still open, so this shorter path reaches the same keys that
    // readParameters addresses in full from the outer level.
    map.put(keys::path(keys::Grid, keys::UseBoxels), m_useBoxels);
    map.put(keys::path(keys::Grid, keys::BoxelLength[0]), m_boxelLengths[0], QStringLiteral("m"));
    map.put(keys::path(keys::Grid, keys::BoxelLength[1]), m_boxelLengths[1], QStringLiteral("m"));
    map.put(keys::path(keys::Grid, keys::BoxelLength[2]), m_boxelLengths[2], QStringLiteral("m"));
    map.pop(1);

    map.put(keys::path(keys::ConstituentMaterials, keys::Temperature), m_temperature, QStringLiteral("K"));
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        const QString prefix = materialPrefix(i);
        m_materials[s].write(map, prefix);
        // The second condition repeats the mode test for a reason: without it, a type 3 material
        // with a fluid would fall through in heat mode and get a fluid block.
        if (m_mode == 1 && m_materials[s].materialType != 3)
            m_conductivities[s].write(map, prefix + QStringLiteral(":ThermalConductivity"));
        else if (m_mode == 0 && m_materials[s].hasFluid)
            m_fluidProperties[s].write(map, prefix + QStringLiteral(":FluidProperties"));
    }
    if (m_mode == 0) {
        map.put(keys::path(chosenFluid, keys::Fluid), m_fluidName);
        map.put(keys::path(chosenFluid, keys::Density), m_density, QStringLiteral("kg/m^3"));
        map.put(keys::path(chosenFluid, keys::Viscosity), m_viscosity, QStringLiteral("kg/(ms)"));
    }
    return true;
}

// Stops at the first problem and leaves its text in m_errorMessage. The heat tests need only the
// members and the voxel counts, so they come before the comparison with the material database,
// which works on the global settings.
bool FluentCmd::checkPreconditions()
{
    const VG* grid = TS::instance().getVG();
    if (!grid) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    if (m_mode == 1) {
        for (int i = 0; i < 16; ++i) {
            // An id without voxels has no part in the solve, so an undefined conductivity there
            // doesn't block the run.
            if (grid->voxelCount(i) == 0)
                continue;
            const std::size_t s = static_cast<std::size_t>(i);
            const QString solid = m_materials[s].solidName;
            // The state is tested before the type, so an undefined or out-of-range record gets its
            // own message instead of being judged as not isotropic.
            if (m_conductivities[s].state() == PropertyState::NotDefined) {
                m_errorMessage = QStringLiteral("The conductivity of material '") + solid
                                 + QStringLiteral("' is not defined.");
                return false;
            }
            if (m_conductivities[s].state() == PropertyState::OutOfRange) {
                m_errorMessage = QStringLiteral("The temperature is out of the range for which the conductivity is "
                                                "defined for material '")
                                 + solid + QStringLiteral("'.");
                return false;
            }
            if (m_conductivities[s].type() != QLatin1String("Isotropic")) {
                m_errorMessage = QStringLiteral("At the moment only constituent materials with isotropic "
                                                "conductivity are allowed.\nTo use transversal isotropic or "
                                                "anisotropic conductivities, choose the Kestrane-Thermo solver.");
                return false;
            }
        }
    }
    PhysicsSelection physics;
    physics.fluid = m_mode == 0;
    physics.thermal = m_mode == 1;
    SettingsMap& global = SettingsStore::instance().current;
    // The scope needs a name so that it lives until the return and covers the whole update call;
    // an unnamed temporary would end with its own statement.
    const MaterialsSectionScope scope(global);
    return updateConstituentMaterialsFromDataBase(global, m_materials, m_fluidName, m_errorMessage, physics,
                                                  m_mode == 0);
}

// The flags are the reverse of those in checkPreconditions: heat mode writes the blocks of every
// physics except the thermal one, flow mode those of every physics except the fluid one. The inner
// braces end the section scope before the materials go to TS.
bool FluentCmd::adjustParameters()
{
    PhysicsSelection physics = PhysicsSelection::all();
    physics.fluid = m_mode != 0;
    physics.thermal = m_mode != 1;
    {
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, m_materials, MaterialIdSet().set(), physics);
    }
    TS::instance().setConstituentMaterials(m_materials);
    return true;
}

bool FluentCmd::run()
{
    TS& core = TS::instance();
    FluentSolver solver(m_mode);
    solver.projectFolder = getResultFolder();
    // The materials come from TS, where adjustParameters put m_materials, and not from the member
    // itself.
    solver.materials = core.getConstituentMaterials();
    solver.structure = core.getVG();
    solver.voxelLength = core.getVoxelLength();
    // The qualified name selects the member of the FlowSolver base, here and wherever it is used
    // below.
    solver.FlowSolver::boxelLength = m_boxelLengths;
    solver.FlowSolver::anisotropicVoxels = m_useBoxels;
    solver.density = m_density;
    solver.viscosity = m_viscosity;
    solver.periodic = m_periodic;
    solver.programVersion = m_programVersion;
    solver.writeNeutral = m_writeNeutral;
    solver.writeBinary = m_writeBinary;
    solver.accuracy = m_accuracy;
    solver.maxSteps = m_maxSteps;
    if (m_mode == 1) {
        solver.conductivities = m_conductivities;
    } else {
        solver.solverType = m_solverType;
        solver.pressureGiven = m_pressureGiven;
        solver.prescribedPressureDifference = m_pressureDifference;
        solver.prescribedMeanVelocity = m_meanVelocity;
    }

    // Holds what one run yields, copied out because the next run reuses the same solver object.
    // The zero defaults don't reach the output, since the code below passes over directions that
    // weren't run.
    struct DirectionResult
    {
        double conductivity = 0.0;
        double resistivity = 0.0;
        std::array<double, 3> meanVelocity{};
        std::array<double, 3> permeability{};
        double pressureDifference = 0.0;
        double runTime = 0.0;
    };
    std::array<DirectionResult, 3> found;
    const int enabled = static_cast<int>(std::count(m_directionEnabled.begin(), m_directionEnabled.end(), true));
    // checkParameters accepts a set without directions, so the count can be 0 here. Then no
    // progress level opens, and in flow mode the tensor table shows unknown in its nine cells.
    if (enabled > 0) {
        ProgressScope level(QStringLiteral("Running Fluent"), enabled);
        int done = 0;
        for (int i = 0; i < 3; ++i) {
            if (!m_directionEnabled[static_cast<std::size_t>(i)])
                continue;
            if (m_mode == 0)
                solver.flowDirection = i;
            else
                solver.heatDirection = i;
            // The suffix gives each direction its own files: a result named foam runs as foam_x,
            // foam_y and foam_z. The solution file names stored further down are built the same
            // way and must match.
            solver.baseName = getResultName() + QString::fromLatin1(suffixes[i]);
            Solver::runFluent(solver);
            DirectionResult& r = found[static_cast<std::size_t>(i)];
            r.conductivity = solver.conductivityResult;
            r.resistivity = solver.flowResistivity;
            r.meanVelocity = solver.FlowSolver::meanVelocity;
            r.permeability = solver.permeability;
            r.pressureDifference = solver.pressureDifferenceResult;
            // Milliseconds to seconds: 2500 is stored as 2.5.
            r.runTime = solver.runTimeMs / 1000.0;
            ProgressData::instance().setValue(++done);
        }
    }
    // Clearing waits until the last run is over. The numbers needed from here on are already in
    // found.
    if (m_discardTemporaryFiles)
        clearResultFolder();

    SettingsMap results;
    QString page;
    if (m_mode == 1) {
        for (int i = 0; i < 3; ++i) {
            if (!m_directionEnabled[static_cast<std::size_t>(i)])
                continue;
            const QString n = QString::number(i + 1);
            // The index appears twice because each run contributes a diagonal entry: the Y run, i
            // = 1, fills Conductivity22.
            results.put(QStringLiteral("Conductivity") + n + n, found[static_cast<std::size_t>(i)].conductivity);
            results.put(keys::Runtime + QString::fromLatin1(letters[i]),
                        found[static_cast<std::size_t>(i)].runTime, QStringLiteral("s"));
        }
        // The page counts modes differently from this command: thermal is 0 there, while heat
        // conduction is mode 1 here. Passing m_mode would select the electrical page.
        page = conductivityResultPage(results, 0);
    } else {
        // The keys follow the runs, one column of the tensor per direction;
        // the table is filled row by row.
        for (int k = 0; k < 3; ++k) {
            if (!m_directionEnabled[static_cast<std::size_t>(k)])
                continue;
            // The component comes first in the key and the direction second, so the Z run (k = 2)
            // fills Permeability13, 23 and 33.
            for (int j = 0; j < 3; ++j)
                results.put(QStringLiteral("Permeability") + QString::number(j + 1) + QString::number(k + 1),
                            found[static_cast<std::size_t>(k)].permeability[static_cast<std::size_t>(j)]);
        }
        QStringList cells;
        // Here the row j is the outer loop, as the table needs. With only Y enabled, cells 1, 4
        // and 7, counted from 0, hold numbers and the other six read unknown.
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                cells << (m_directionEnabled[static_cast<std::size_t>(k)]
                              ? g6(found[static_cast<std::size_t>(k)].permeability[static_cast<std::size_t>(j)])
                              : QStringLiteral("unknown"));
        page = QStringLiteral("<h3> Permeability tensor (unit: m<sup>2</sup>) </h3>\n")
               + makeHtmlTable(3, 3, cells, true, 1, 5);
        for (int d = 0; d < 3; ++d) {
            if (!m_directionEnabled[static_cast<std::size_t>(d)])
                continue;
            const DirectionResult& r = found[static_cast<std::size_t>(d)];
            const QString letter = QString::fromLatin1(letters[d]);
            for (int c = 0; c < 3; ++c)
                results.put(QStringLiteral("AverageVelocity") + letter + QString::number(c + 1),
                            r.meanVelocity[static_cast<std::size_t>(c)]);
            page += QStringLiteral("<h3>") + letter + QStringLiteral("-direction </h3>\n");
            // The page shows just the component along the driven axis. The map holds the other two
            // as well, for the X run as AverageVelocityX2 and AverageVelocityX3.
            page += QStringLiteral("Average flow velocity at ") + g6(r.pressureDifference) + QStringLiteral(" Pa: ")
                    + g6(r.meanVelocity[static_cast<std::size_t>(d)]) + QStringLiteral(" m/s<br>\n");
            page += QStringLiteral("Flow resistivity:  ") + g6(r.resistivity)
                    + QStringLiteral(" kg /m<sup>3</sup>s<br>\n");
            page += QStringLiteral("Runtime: ") + g6(r.runTime) + QStringLiteral(" s\n");
            results.put(QStringLiteral("FlowResistivity") + letter, r.resistivity);
            results.put(keys::PressureDrop + letter, r.pressureDifference);
            results.put(keys::Runtime + letter, r.runTime, QStringLiteral("s"));
            // The file name is recorded only if the folder wasn't cleared above; otherwise the key
            // would point to a deleted file.
            if (!m_discardTemporaryFiles)
                results.put(QStringLiteral("PdeSolutionFile") + letter,
                            getResultName() + QString::fromLatin1(suffixes[d]) + QStringLiteral(".vap"));
        }
    }
    saveResultStructure();
    return writeResultFile(results, page);
}

}  // namespace tessaro
