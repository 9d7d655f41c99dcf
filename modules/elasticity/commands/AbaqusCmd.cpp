/*
 * Carries solver settings and up to 16 materials from a settings map through adjustment and checks
 * into a finite-element run. Two tables indexed by the same material number travel together:
 * m_materials for the general data and m_mechanical for the elastic laws. adjustParameters
 * publishes the materials to the shared settings and to TS, and run reads them back from TS, so
 * that step has to come first. The run then turns the solver's single stiffness tensor into result
 * entries, equivalence tensors and a report.
 */
#include "modules/elasticity/commands/AbaqusCmd.h"

#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "modules/elasticity/commands/ElasticityCmdKeys.h"
#include "modules/elasticity/reports/WriteTensivarResults.h"
#include "modules/elasticity/solvers/AbaqusSolver.h"
#include "modules/elasticity/solvers/CurrentLaw.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "structure/grid/VG.h"

namespace tessaro {

namespace {

using detail::loadCaseWords;
using detail::solutionKeys;
using detail::key;
using detail::materialKey;

// Index i here must match m_loadCases[i] and solutionKeys[i]; changing the order would attach a
// solution file to the wrong load case.
const char* const suffixes[6] = {"_xx", "_yy", "_zz", "_yz", "_xz", "_xy"};

// Mechanics is left out because this command keeps the elastic laws in m_mechanical, apart from
// the material table being written.
PhysicsSelection blocksWithoutMechanics()
{
    PhysicsSelection physics = PhysicsSelection::all();
    physics.mechanics = false;
    return physics;
}

}  // namespace

AbaqusCmd::AbaqusCmd() = default;

AbaqusCmd::~AbaqusCmd() = default;

// The layout depends on the release: before 2013 single numbers per material under "Parameters",
// then whole law tables in the same section, and from 2015 on tables inside
// "ConstituentMaterials". Every push has its pop(1), so the map is back at the caller's level on
// each return.
bool AbaqusCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    map.push(key("SolverData"));
    m_solverType = map.getInt(key("SolverType"));
    m_accuracy = map.getDouble(key("Accuracy"));
    // Older settings have no such entry to rely on, so 0 is taken for them.
    m_abaqusVersion = release >= Release2014 ? map.getInt(key("AbaqusVersion")) : 0;
    m_displacement = map.getDouble(key("Displacement"));
    m_periodic = map.getBool(key("IsPeriodic"));
    setResultFileName(map.getString(key("FileName")));
    m_discardTemporaryFiles = map.getBool(key("DiscardTemporaryFiles"));
    for (int i = 0; i < 6; ++i)
        m_loadCases[std::size_t(i)] = map.getBool(QStringLiteral("LoadCaseEnabled") + QLatin1String(loadCaseWords[i]));
    map.pop(1);

    if (release < Release2015) {
        map.push(key("Parameters"));
        for (int i = 0; i < 16; ++i) {
            // Two digits with a leading zero: material 3 is read from "YoungModulus03" and
            // "PoissonRatio03".
            const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            if (release < Release2013) {
                MaterialLaw& law = currentLaw(m_mechanical[i]);
                // The triples are read first and only their first component is replaced, so the
                // other two keep the values the law already had.
                MaterialLaw::Triple e = law.youngsModuli();
                MaterialLaw::Triple nu = law.poissonRatios();
                e[0] = map.getDouble(QStringLiteral("YoungModulus") + number);
                nu[0] = map.getDouble(QStringLiteral("PoissonRatio") + number);
                law.setYoungsModuli(e);
                law.setPoissonRatios(nu);
            } else {
                m_mechanical[i].read(map, release, materialKey(i));
            }
        }
        map.pop(1);
        return true;
    }
    map.push(key("ConstituentMaterials"));
    for (int i = 0; i < 16; ++i) {
        ConstituentMaterial& material = m_materials[std::size_t(i)];
        material.read(map, release, materialKey(i));
        // From 2017 on, a material of type 3 has no mechanical block to read. Its table is reduced
        // to one law marked NotDefined, so values from an earlier read cannot linger, and
        // checkPreconditions refuses the run if such a material occurs in the structure.
        if (release >= Release2017 && material.materialType == 3) {
            MaterialLaw law;
            law.reset();
            law.setState(PropertyState::NotDefined);
            m_mechanical[i].clear();
            m_mechanical[i].add(law);
            m_mechanical[i].setCurrentIndex(0);
        } else {
            m_mechanical[i].read(map, release, materialKey(i) + QStringLiteral(":MechanicalProperties"));
        }
    }
    map.pop(1);
    return true;
}

bool AbaqusCmd::writeParameters(SettingsMap& map)
{
    map.push(key("SolverData"));
    map.put(key("SolverType"), m_solverType);
    map.put(key("Accuracy"), m_accuracy);
    map.put(key("AbaqusVersion"), m_abaqusVersion);
    map.put(key("Displacement"), m_displacement);
    map.put(key("IsPeriodic"), m_periodic);
    for (int i = 0; i < 6; ++i)
        map.put(QStringLiteral("LoadCaseEnabled") + QLatin1String(loadCaseWords[i]), m_loadCases[std::size_t(i)] ? 1 : 0);
    map.put(key("FileName"), getResultFileName());
    map.put(key("DiscardTemporaryFiles"), m_discardTemporaryFiles);
    map.pop(1);
    map.push(key("ConstituentMaterials"));
    for (int i = 0; i < 16; ++i) {
        ConstituentMaterial& material = m_materials[std::size_t(i)];
        material.write(map, materialKey(i));
        // Mirrors the reading side, which expects no mechanical block for type 3.
        if (material.materialType != 3)
            m_mechanical[i].write(map, materialKey(i) + QStringLiteral(":MechanicalProperties"));
    }
    map.pop(1);
    return true;
}

// Returns false when a value had to be raised, with the reason in m_errorMessage, and true when
// all were left as they were. The corrected values stay in m_mechanical, so a second call finds
// nothing more to change.
bool AbaqusCmd::adjustParameters()
{
    {
        SettingsMap& global = SettingsStore::instance().current;
        // The inner block ends the scope on the shared settings before TS is updated.
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, m_materials, MaterialIdSet().set(), blocksWithoutMechanics());
    }
    TS::instance().setConstituentMaterials(m_materials);
    const VG* grid = TS::instance().getVG();
    bool changed = false;
    // Without a structure the loop does not run at all; the missing geometry is reported by
    // checkPreconditions. Materials with no voxels are skipped, as their values have no effect on
    // the result.
    for (int i = 0; i < 16 && grid != nullptr; ++i) {
        if (grid->voxelCount(i) == 0)
            continue;
        MaterialLaw& law = currentLaw(m_mechanical[i]);
        MaterialLaw::Triple e = law.youngsModuli();
        MaterialLaw::Triple nu = law.poissonRatios();
        // A modulus of 0 becomes 1e-6, while a Poisson ratio of 0.3 passes the next test
        // unchanged.
        if (e[0] < 1e-6) {
            e[0] = 1e-6;
            law.setYoungsModuli(e);
            m_errorMessage = QStringLiteral("Needed to adjust elastic Parameters to be at least 1e-6.");
            changed = true;
        }
        if (nu[0] < 1e-6) {
            nu[0] = 1e-6;
            law.setPoissonRatios(nu);
            m_errorMessage = QStringLiteral("Needed to adjust elastic Parameters to be at least 1e-6.");
            changed = true;
        }
    }
    return !changed;
}

bool AbaqusCmd::checkPreconditions()
{
    const VG* grid = TS::instance().getVG();
    if (grid == nullptr) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    // Only materials that occur in the structure can stop the run, so an undefined law in an
    // unused slot does no harm. The law type is tested before the state, so a law that fails both
    // gets the message about isotropy.
    for (int i = 0; i < 16; ++i) {
        if (grid->voxelCount(i) == 0)
            continue;
        const MaterialLaw law = currentLaw(m_mechanical[i]);
        if (law.type() != MaterialLawType::Isotropic) {
            m_errorMessage = QStringLiteral("At the moment Abaqus started from Tessaro works only for isotropic materials.");
            return false;
        }
        if (law.state() == PropertyState::NotDefined) {
            m_errorMessage = QStringLiteral("The mechanical properties of material '") + m_materials[std::size_t(i)].solidName
                             + QStringLiteral("' are not defined.");
            return false;
        }
    }
    PhysicsSelection physics;
    physics.mechanics = true;
    SettingsMap& global = SettingsStore::instance().current;
    const MaterialsSectionScope scope(global);
    QString chosen;
    // The result of the database update decides the check, and its error text goes to
    // m_errorMessage.
    return updateConstituentMaterialsFromDataBase(global, m_materials, chosen, m_errorMessage, physics, false);
}

bool AbaqusCmd::run()
{
    TS& core = TS::instance();
    AbaqusSolver solver;
    solver.setAbaqusOptions(m_displacement, m_solverType, m_abaqusVersion, m_accuracy, m_periodic, true, m_loadCases);
    solver.projectFolder = getResultFolder();
    solver.structure = core.getVG();
    solver.voxelLength = core.getVoxelLength();
    solver.materials = core.getConstituentMaterials();
    solver.baseName = getResultName();
    solver.mechanicalProperties = m_mechanical;
    solver.constituentMaterials = m_materials;

    SettingsMap results;
    // Written before solving, so an interrupted run leaves a file that says it is unfinished. The
    // last call of this method replaces the text with the report.
    writeResultFile(results, QStringLiteral("Solver run unfinished"));
    solver.solve();
    const ElaTensor stiffness = solver.computeEffectiveTensor();
    results.put(key("RuntimeCostTotal"), solver.runTimeMs / 1000.0, QStringLiteral("s"));
    // Clearing comes before the tensors are stored, since the writer is given the same folder
    // further down. The solution entries are added only when the files are kept, so the result
    // names no deleted solution.
    if (m_discardTemporaryFiles) {
        clearResultFolder();
    } else {
        for (int i = 0; i < 6; ++i) {
            if (m_loadCases[std::size_t(i)])
                results.put(QLatin1String(solutionKeys[i]), getResultName() + QLatin1String(suffixes[i]) + QStringLiteral(".zur"));
        }
    }
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 6; ++i) {
            // An entry is stored if either its row or its column belongs to a computed case. With
            // only the first case enabled, that is row 1 and column 1: 6 + 6 - 1 = 11 of the 36
            // entries.
            if (m_loadCases[std::size_t(i)] || m_loadCases[std::size_t(j)])
                results.put(QStringLiteral("Elasticity%1%2").arg(j + 1).arg(i + 1),
                            QString::number(stiffness[j][i], 'g', results.precision));
        }
    }
    results.put(key("StructureFile"), getResultName() + QStringLiteral(".tst"));
    // The one stiffness stands for both equivalences, its inverse for both
    // compliances.
    const ElaTensor compliance(invertMatrix(stiffness));
    const WriteTensivarResults writer;
    writer.storeEquivalenceTensors(results, {stiffness, stiffness, compliance, compliance}, m_loadCases,
                                   QStringLiteral("Strain"), getResultFolder());
    const QString report = writer.writeEffectiveStiffnessReport(results, m_loadCases, QStringLiteral("Strain"), true,
                                                                true, true, true, 5.0, false);
    return writeResultFile(results, report);
}

}  // namespace tessaro
