/*
 * Carries a conductivity run from a settings map to a written result file. readParameters fills
 * the solver settings and two tables of 16 entries, materials and conductivities, joined by index;
 * writeParameters is its mirror. adjustParameters publishes the material table, checkPreconditions
 * compares both tables with the voxels in memory, and run copies the settings into a solver and
 * stores the nine tensor entries. Since run takes its materials from TS and not from the member
 * table, adjustParameters has to come first.
 */
#include "modules/elasticity/commands/KestraneConCmd.h"

#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "modules/elasticity/commands/ElasticityCmdKeys.h"
#include "modules/elasticity/solvers/KestraneConductivitySolver.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"

namespace tessaro {

namespace {

using detail::key;
using detail::materialKey;

// Everything but the thermal block, as the conductivity command keeps it.
PhysicsSelection blocksWithoutThermal()
{
    PhysicsSelection physics = PhysicsSelection::all();
    physics.thermal = false;
    return physics;
}

}  // namespace

KestraneConCmd::KestraneConCmd()
{
    for (ConductivityProperty& c : m_conductivities)
        c.reset();
}

KestraneConCmd::~KestraneConCmd() = default;

// Keys are read relative to a pushed section, and each push is matched by pop(1), so the caller's
// prefix is back in place on return. The return value is always true; the values are judged later
// by checkParameters and checkPreconditions.
bool KestraneConCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    map.push(key("SolverData"));
    setResultFileName(map.getString(key("ResultFileName")));
    m_parallel.read(map);
    m_tolerance = map.getDouble(key("Tolerance"));
    m_maxIterations = map.getInt(key("MaxNumberOfIterations"));
    m_maxRunTime = map.getDouble(key("MaximalSolverRunTime"));
    m_loadTofFile = map.getBool(key("LoadTOFFile"));
    m_tofFileName = map.getString(key("TOFFileName"));
    map.pop(1);
    map.push(key("ConstituentMaterials"));
    for (int i = 0; i < 16; ++i) {
        ConstituentMaterial& material = m_materials[std::size_t(i)];
        ConductivityProperty& conductivity = m_conductivities[std::size_t(i)];
        // The material goes first because its type decides whether a conductivity block is read at
        // all.
        material.read(map, release, materialKey(i));
        if (material.materialType == 3) {
            // An entry of type 3 gets the NotDefined state instead of a value from the map.
            // checkPreconditions turns that into an error only if the grid has voxels of this
            // index.
            conductivity.setUnit(QStringLiteral("W/(m K)"));
            conductivity.setState(PropertyState::NotDefined);
        } else {
            conductivity.read(map, release, materialKey(i) + QStringLiteral(":ThermalConductivity"));
        }
    }
    map.pop(1);
    return true;
}

bool KestraneConCmd::writeParameters(SettingsMap& map)
{
    map.push(key("SolverData"));
    map.put(key("ResultFileName"), getResultFileName());
    m_parallel.write(map);
    map.put(key("Tolerance"), m_tolerance);
    map.put(key("MaxNumberOfIterations"), m_maxIterations);
    map.put(key("MaximalSolverRunTime"), m_maxRunTime);
    map.put(key("LoadTOFFile"), m_loadTofFile);
    map.put(key("TOFFileName"), m_tofFileName);
    map.pop(1);
    map.push(key("ConstituentMaterials"));
    for (int i = 0; i < 16; ++i) {
        ConstituentMaterial& material = m_materials[std::size_t(i)];
        material.write(map, materialKey(i));
        // Leaves out the same entries for which readParameters reads no conductivity, so a written
        // set reads back in the same shape.
        if (material.materialType != 3)
            m_conductivities[std::size_t(i)].write(map, materialKey(i) + QStringLiteral(":ThermalConductivity"));
    }
    map.pop(1);
    return true;
}

// Publishes the material table in two places: the current settings, without the thermal block, and
// TS, from which run fetches it.
bool KestraneConCmd::adjustParameters()
{
    {
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, m_materials, MaterialIdSet().set(), blocksWithoutThermal());
    }
    TS::instance().setConstituentMaterials(m_materials);
    return true;
}

bool KestraneConCmd::checkParameters()
{
    return m_parallel.checkMode({true, true, false, false, false, false, false}, m_errorMessage);
}

// Stops at the first failure and leaves its text in m_errorMessage. The grid test comes first
// because the later tests ask the grid for voxel counts. Materials without voxels are passed over
// in the loops: an undefined conductivity at index 5 does not matter while voxelCount(5) is 0.
bool KestraneConCmd::checkPreconditions()
{
    const VG* grid = TS::instance().getVG();
    if (grid == nullptr) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    auto present = [&](int i) { return grid->voxelCount(i) > 0; };
    // An anisotropic conductivity needs directions from the objects or from a file. With state 2
    // and no file to load, one present anisotropic material is enough to refuse the run; with
    // LoadTOFFile set the loop is skipped.
    if (TS::instance().getTADState() == 2 && !m_loadTofFile) {
        for (int i = 0; i < 16; ++i) {
            if (present(i) && m_conductivities[std::size_t(i)].isAnisotropic()) {
                m_errorMessage = QStringLiteral("For trans. isotropic or orthotropic conductivities analytic object-data "
                                                "(tad-data) or an orientation file is required .");
                return false;
            }
        }
    }
    for (int i = 0; i < 16; ++i) {
        if (!present(i))
            continue;
        const QString name = m_materials[std::size_t(i)].solidName;
        const PropertyState state = m_conductivities[std::size_t(i)].state();
        if (state == PropertyState::NotDefined) {
            m_errorMessage = QStringLiteral("The conductivity of material '") + name + QStringLiteral("' is not defined.");
            return false;
        }
        if (state == PropertyState::OutOfRange) {
            m_errorMessage = QStringLiteral("The temperature is out of the range for which the conductivity is defined "
                                            "for material '")
                             + name + QStringLiteral("'.");
            return false;
        }
    }
    // Values are checked only after the states of all present materials have passed, so a
    // complaint about a value never hides a missing definition.
    for (int i = 0; i < 16; ++i) {
        QString message;
        if (present(i) && !m_conductivities[std::size_t(i)].check(message)) {
            m_errorMessage = QStringLiteral("Conductivity of Material ") + QString::number(i + 1) + QStringLiteral(": ")
                             + message;
            return false;
        }
    }
    PhysicsSelection physics;
    physics.thermal = true;
    SettingsMap& global = SettingsStore::instance().current;
    // Must stay alive through the return statement, because the database update works on the
    // global map within this scope.
    const MaterialsSectionScope scope(global);
    QString chosen;
    return updateConstituentMaterialsFromDataBase(global, m_materials, chosen, m_errorMessage, physics, false);
}

bool KestraneConCmd::run()
{
    TS& core = TS::instance();
    KestraneConductivitySolver solver;
    solver.structureName = QStringLiteral("structure") + QString::number(core.getStructureHash());
    solver.conductivities = m_conductivities;
    solver.parallel = m_parallel;
    // The run time is kept as a double but passed as an int, so the fraction is dropped: 2.5
    // arrives as 2.
    solver.setStoppingCriteria(m_tolerance, m_maxIterations, int(m_maxRunTime));
    solver.projectFolder = getResultFolder();
    solver.structure = core.getVG();
    solver.voxelLength = core.getVoxelLength();
    // This is the table that adjustParameters handed to TS, while the conductivities above come
    // straight from the member.
    solver.materials = core.getConstituentMaterials();
    solver.baseName = getResultName();
    solver.setTofFile(m_loadTofFile, m_tofFileName);
    for (BaseTAD* object : getTadObjects())
        solver.orientationObjects.push_back(object);
    solver.orientationDomain = core.getDomain();

    SettingsMap results;
    // Written before the solve, so an interrupted run leaves a result file that says it is
    // unfinished. The call at the end writes it again with the finished table.
    writeResultFile(results, QStringLiteral("Solver run unfinished"));
    results.put(key("StructureFile"), solver.structureName + QStringLiteral(".tst"));
    solver.solve();
    // The solver counts milliseconds and the result holds seconds: 2500 is stored as 2.5.
    results.put(key("RuntimeKestrane"), solver.runTimeMs / 1000.0, QStringLiteral("s"));
    results.put(key("SolutionFile"), getResultName() + QStringLiteral(".hht"));
    SettingsMap log = solver.readLog();
    m_logMap.merge(&log);

    std::vector<double> values;
    solver.readConductivity(values);
    QStringList cells;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QString name = QStringLiteral("Conductivity") + QString::number(r + 1) + QString::number(c + 1);
            // The nine values are row-major: r = 1 and c = 2 take values[5], stored as
            // Conductivity23.
            results.put(name, values[std::size_t(3 * r + c)], QStringLiteral("W/mK"));
            // The cell is read back from the result map, so the page shows what the map holds, cut
            // to six significant digits.
            cells << (results.contains(name) ? QString::number(results.getDouble(name), 'g', 6)
                                             : QStringLiteral("unknown"));
        }
    }
    const QString description =
        QStringLiteral("<h3> Thermal Conductivity [W/mK] </h3>\n") + makeHtmlTable(3, 3, cells, false, 1, 5);
    return writeResultFile(results, description);
}

}  // namespace tessaro
