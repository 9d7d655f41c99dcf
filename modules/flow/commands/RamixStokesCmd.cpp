/*
 * Runs an external flow solver once per enabled axis direction and gathers permeability, velocity
 * and resource figures in one result record. Per direction, control passes from a connectivity
 * check on a copy of the grid through structure file, resistivity file (Brinkman), deck and solver
 * script to the solver's text output. These steps find each other's files by a shared base name,
 * and the deck goes to the current folder, so the result folder must be made current first. The
 * result file is rewritten after a direction ends, so finished directions outlast a later failure.
 * Estimate mode asks for memory and disk figures along x instead, and post-processing rescales
 * stored results to another media thickness.
 */
#include "modules/flow/commands/RamixStokesCmd.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "modules/flow/commands/FlowCmdDetail.h"
#include "modules/flow/commands/FlowReport.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/statistics/components/Connectivity.h"
#include "solverrun/process/ScriptManager.h"
#include "solverrun/solvers/Solver.h"
#include "solverrun/solvers/SolverEstimates.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using detail::letters;
using detail::suffixes;
using detail::letter;
using detail::g6;

// The blocks compared with the data base before a run: fluid in both cases, permeability just for
// Brinkman, where it enters the solver input through the resistivity file. For these two blocks
// the selection is the complement of writtenPhysics, so change both together.
PhysicsSelection flowPhysics(bool brinkman)
{
    PhysicsSelection physics;
    physics.fluid = true;
    physics.permeability = brinkman;
    return physics;
}

// The blocks the check does not compare come from the data base.
PhysicsSelection writtenPhysics(bool brinkman)
{
    // Starts from everything and takes out what flowPhysics selects: with Brinkman both fluid and
    // permeability are left out, without it just fluid.
    PhysicsSelection physics = PhysicsSelection::all();
    physics.fluid = false;
    physics.permeability = !brinkman;
    return physics;
}

}  // namespace

// Composes the command name from the two variant flags: the module word "Flow" with navier set and
// brinkman unset gives "Flow:SolveRamixNavierStokes".
RamixStokesCmd::RamixStokesCmd(const QString& moduleWord, bool brinkman, bool navier)
    : m_commandName(moduleWord + QStringLiteral(":SolveRamix") + QString::fromLatin1(navier ? "Navier" : "")
                    + QStringLiteral("Stokes") + QString::fromLatin1(brinkman ? "Brinkman" : ""))
    , m_moduleWord(moduleWord)
{
    m_parameters.brinkman = brinkman;
    m_parameters.navier = navier;
    // The expert record keeps its own copy of the flag, because its writeDeck receives just the
    // deck and cannot see the outer record.
    m_parameters.expert.navier = navier;
}

RamixStokesCmd::~RamixStokesCmd() = default;

// Stem of one direction's .tst, .pde, .tfr, .txt and .vap files; writers and readers must all go
// through it to meet at the same file. The direction is 0, 1 or 2 and indexes the suffix table
// directly.
QString RamixStokesCmd::baseName(int direction) const
{
    return getResultName() + QString::fromLatin1(suffixes[direction]);
}

// --- parameters ---

bool RamixStokesCmd::readParameters(SettingsMap& map)
{
    // This key lies outside the "SolverData" section, so it is read before the section is entered.
    m_estimateMemory = map.getBool(keys::EstimateMemory, false);
    map.push(keys::SolverData);
    setResultFileName(map.getString(keys::FileName, QString()));
    for (int d = 0; d < 3; ++d)
        m_directionEnabled[std::size_t(d)] = map.getBool(keys::DirectionEnabled[std::size_t(d)], false);
    // The section is left again first, so that the parameter record starts reading from the same
    // level as this method did.
    map.pop(1);
    m_parameters.readParameters(map, getRelease());
    return true;
}

// Mirrors readParameters key by key and section by section; a key added to one belongs in the
// other. Flags are stored as 0 or 1.
bool RamixStokesCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::EstimateMemory, int(m_estimateMemory));
    map.push(keys::SolverData);
    map.put(keys::FileName, getResultFileName());
    for (int d = 0; d < 3; ++d)
        map.put(keys::DirectionEnabled[std::size_t(d)], int(m_directionEnabled[std::size_t(d)]));
    map.pop(1);
    m_parameters.writeParameters(map);
    return true;
}

void RamixStokesCmd::readExpertSettings(SettingsMap& map)
{
    m_parameters.readExpertKeys(map);
}

// Publishes the command's materials in two places: the global settings and the application core.
// Fluid data, and for Brinkman permeability, are not written to the settings here, since
// checkPreconditions compares those blocks.
bool RamixStokesCmd::adjustParameters()
{
    {
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, m_parameters.materials, MaterialIdSet().set(),
                                  writtenPhysics(m_parameters.brinkman));
    }
    TS::instance().setConstituentMaterials(m_parameters.materials);
    return true;
}

// --- checks ---

bool RamixStokesCmd::checkPreconditions()
{
    // The run methods dereference the grid in memory without testing it again, so nothing may go
    // on without one.
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No geometry in memory.");
        return false;
    }
    {
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        // A manually entered fluid can carry a numbered choice such as "Manual1", while the
        // material itself is named "Manual". The comparison therefore gets the bare word; other
        // fluid names pass unchanged.
        QString chosen = m_parameters.chosenFluid.startsWith(QLatin1String("Manual")) ? QStringLiteral("Manual")
                                                                                      : m_parameters.chosenFluid;
        if (!updateConstituentMaterialsFromDataBase(global, m_parameters.materials, chosen, m_errorMessage,
                                                    flowPhysics(m_parameters.brinkman), true))
            return false;
    }
    // A "No" from the user ends the command through the normal error path, with "Cancelled." as
    // its message.
    if (!confirmPeriodicConnectivity()) {
        m_errorMessage = QStringLiteral("Cancelled.");
        return false;
    }
    return m_parameters.check(getResultFileName(), m_errorMessage);
}

// Returns true to go on. The pore space is measured for the enabled directions, and the user is
// asked just once, with the poorly connected ones listed together.
bool RamixStokesCmd::confirmPeriodicConnectivity()
{
    const RamixBoundaryOptions& b = m_parameters.boundary;
    // An added region of positive length on either side makes the question pointless. With inlet 0
    // and outlet 10 the method returns here; with the option on but both lengths 0 it goes on to
    // measure.
    if (b.normalBc != QLatin1String("Periodic") || (b.addInletOutlet && (b.inletLength > 0 || b.outletLength > 0)))
        return true;
    // Only pores filled with the chosen fluid count here. Porous materials are not included, even
    // for Brinkman, unlike in checkFlowPossible.
    const std::vector<int> pores = m_parameters.poreIds();
    QStringList directions;
    QStringList percents;
    for (int d = 0; d < 3; ++d) {
        double fraction = 0.0;
        // The enabled test comes first, so disabled directions are not measured. The fraction is
        // read just when the test fails: 0.372 is shown as "37%", 0.004 as "0.4%".
        if (m_directionEnabled[std::size_t(d)] && !Solver::periodicPoreFraction(d, pores, fraction)) {
            directions << letter(d);
            percents << QString::number(fraction * 100.0, 'g', 2) + QLatin1Char('%');
        }
    }
    if (directions.isEmpty())
        return true;
    const QString question =
        QStringLiteral("In computation direction (") + directions.join(QLatin1Char(',')) + QStringLiteral(") less than 50% (")
        + percents.join(QLatin1Char(','))
        + QStringLiteral(") of the pore-space connects for 'Periodic' boundary conditions, 'Symmetric' or 'Periodic' "
                         "boundary conditions with a implicit in- or out-flow might be more accurate!\nDo you want to "
                         "proceed with 'Periodic' boundary conditions?");
    // Yes is the default, and any answer other than No counts as consent.
    return messageBoxQuestion(nullptr, QStringLiteral("Hydrelo"), question, MsgYes | MsgNo, MsgYes) != MsgNo;
}

// Tells whether the chosen fluid connects the two faces across the flow direction. The grid passed
// in gets changed: closed pores are marked in it, and their material ID is stored per direction
// for writeStructureFile. Callers must therefore hand over a copy, not the grid in memory.
bool RamixStokesCmd::checkFlowPossible(VG& copy, int direction)
{
    const TimerScope timer("RamixStokesCmd::checkFlowPossible");
    std::array<bool, 16> fluid{};
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        const ConstituentMaterial& m = m_parameters.materials[s];
        fluid[s] = m.materialType == 0 && m_parameters.fluidLabels[s] == m_parameters.chosenFluid;
        // Porous materials by label too: an inline fluid's name "Manual"
        // never equals the chosen fluid's "Manual1".
        if (m_parameters.brinkman && m.materialType == 2 && m_parameters.fluidLabels[s] == m_parameters.chosenFluid) {
            // A porous material lets flow through just when all three permeability components are
            // positive. With (1e-12, 1e-12, 0) it stays blocked, even for a run along x.
            PermeabilityProperty& k = m_parameters.permeabilities[s];
            if (k.component(0) > 0.0 && k.component(1) > 0.0 && k.component(2) > 0.0)
                fluid[s] = true;
        }
    }
    // Two codes per axis, low face then high face. Codes 2 and 3 go to the faces of the flow axis;
    // for direction 1 these are entries 2 and 3.
    std::array<int, 6> codes{};
    codes[std::size_t(2 * direction)] = 2;
    codes[std::size_t(2 * direction + 1)] = 3;
    int t = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == direction)
            continue;
        // The conditions are stored in pairs per flow direction, and t counts just the tangential
        // axes. For direction 1, axis 0 takes entry 2 (X in Y) and axis 2 takes entry 3 (Z in Y).
        // Advancing t for the flow axis too would shift the pairs.
        const bool periodic =
            m_parameters.boundary.tangentialBc[std::size_t(2 * direction + t)] == QLatin1String("Periodic");
        codes[std::size_t(2 * axis)] = codes[std::size_t(2 * axis + 1)] = periodic ? 0 : 1;
        ++t;
    }
    return checkConnectivityMarkClosed(copy, codes, fluid, 0,
                                       m_results.closedPoresMaterialID[std::size_t(direction)]);
}

// Tests the first voxel layer along the direction for material ID 0. The ID decides, not the
// material type, so a pore stored under another ID makes the inlet count as not empty.
bool RamixStokesCmd::isInletEmpty(const VG& structure, int direction)
{
    const std::array<int, 3> n{structure.nx(), structure.ny(), structure.nz()};
    // The two axes spanning the inlet layer, found cyclically: direction 2 gives axes 0 and 1.
    const int a = (direction + 1) % 3;
    const int b = (direction + 2) % 3;
    std::array<int, 3> p{};
    for (int i = 0; i < n[std::size_t(a)]; ++i)
        for (int j = 0; j < n[std::size_t(b)]; ++j) {
            p[std::size_t(a)] = i;
            p[std::size_t(b)] = j;
            p[std::size_t(direction)] = 0;
            if (structure.get(p[0], p[1], p[2]) != 0)
                return false;
        }
    return true;
}

// VinPout needs a free inlet, either from an added inlet region or from an empty first layer. Only
// the inlet length matters here; an option switched on with inlet length 0 still leads to the
// layer test.
bool RamixStokesCmd::checkVinPoutInlet(const VG& structure, int direction)
{
    const RamixBoundaryOptions& b = m_parameters.boundary;
    if (b.normalBc != QLatin1String("VinPout") || (b.addInletOutlet && b.inletLength > 0))
        return true;
    if (isInletEmpty(structure, direction))
        return true;
    m_errorMessage = QStringLiteral("An empty inlet region is required for VinPout boundary condition.");
    return false;
}

// --- run ---

void RamixStokesCmd::writeStructureFile(const VG& grid, int direction)
{
    // Works on a local list, because the closed-pore entry changed below holds for this
    // direction's file alone.
    std::vector<ConstituentMaterial> materials = structureMaterials();
    const int closed = m_results.closedPoresMaterialID[std::size_t(direction)];
    // The ID is -1 when no closed pores were marked or the analysis was skipped, and the list then
    // stays as it is. Otherwise the ID needs a pore description, or the marked voxels would be
    // written with whatever material the list holds there.
    if (closed >= 0 && closed <= 15 && std::size_t(closed) < materials.size()) {
        materials[std::size_t(closed)].setPore();
        materials[std::size_t(closed)].information = QStringLiteral("Closed Pores");
    }
    const QString fileName = baseName(direction) + QStringLiteral(".tst");
    VolumeFileTST file(fileName);
    VolumeFileTST::MaterialList list;
    // The file's list has a fixed size, so copying stops at the shorter of the two; entries beyond
    // the given materials keep their defaults.
    for (std::size_t i = 0; i < list.size() && i < materials.size(); ++i)
        list[i] = materials[i];
    file.setConstituentMaterials(list);
    // Throwing ends the whole run, so the solver is not started without its structure file.
    if (!file.writeStructure(grid, TS::instance().getVoxelLength()))
        throw FileOpenError(QStringLiteral("Could not open file '") + fileName + QStringLiteral("'."));
}

// Creates the script for one direction and hands its ownership to the caller. The deck must
// already be written under the base name before the script is run.
std::unique_ptr<ScriptManager> RamixStokesCmd::solverScript(int direction) const
{
    const ParallelData& parallel = m_parameters.run.parallel;
    // The arguments are positional, so their order is part of the contract with the script.
    const QStringList arguments{parallel.getHostMode(),
                                QStringLiteral("stokes_ramix"),
                                baseName(direction) + QStringLiteral(".pde"),
                                QString::number(parallel.getNumberOfProcesses()),
                                QString::number(parallel.getNumberOfMachines()),
                                QStringLiteral("SCRIPT")};
    auto manager = std::make_unique<ScriptManager>(arguments, QStringLiteral("Ramix-Stokes"),
                                                   parallel.getNumberOfCores());
    manager->setModuleName(QStringLiteral("Ramix") + QString::fromLatin1(m_parameters.navier ? "Navier" : "")
                           + QStringLiteral("Stokes") + QString::fromLatin1(m_parameters.brinkman ? "Brinkman" : ""));
    return manager;
}

// Runs the script and throws CmdError with its message on failure. The deck carries the request
// for an estimate; the flag here just selects which figures are collected.
void RamixStokesCmd::runSolver(int direction)
{
    const std::unique_ptr<ScriptManager> script = solverScript(direction);
    ScriptManager& manager = *script;
    const std::size_t a = std::size_t(direction);
    if (m_estimateMemory) {
        const bool ok = manager.run();
        // The estimates are copied before success is tested, so they are kept even if the script
        // reports an error.
        m_results.memoryUsage[a] = manager.memoryEstimate();
        m_results.postProcessingEstimate[a] = manager.postProcessingMemoryEstimate();
        m_results.diskEstimate[a] = manager.diskEstimate();
        if (!ok)
            throw CmdError(manager.getErrorMessage());
        return;
    }
    manager.setProgressGraph(true);
    QElapsedTimer clock;
    clock.start();
    const bool ok = manager.run();
    // Wall-clock seconds around the whole script, also set for a failed run. Dividing by 1000.0
    // keeps the fraction: 83500 ms becomes 83.5 s.
    m_results.runtime[a] = clock.elapsed() / 1000.0;
    if (!ok)
        throw CmdError(manager.getErrorMessage());
}

void RamixStokesCmd::readDirectionResults(int direction)
{
    const std::size_t a = std::size_t(direction);
    SettingsMap results;
    const QString fileName = baseName(direction) + QStringLiteral(".txt");
    if (!results.readFile(fileName))
        throw CmdError(results.errorText());
    // The solver writes its convergence history into this file while it
    // iterates and adds the result keys only when the run ends normally: a
    // run ended by the stop file leaves the history alone, which must not
    // read as a permeability of 0.
    if (!results.contains(QStringLiteral("PhysicalFlowPermeabilities") + letter(direction)))
        throw CmdError(QStringLiteral("The solver wrote no results into '") + fileName
                       + QStringLiteral("': the run was stopped or ended early."));
    // Must come before the derived values below, which use the permeability and mean velocity
    // filled in here.
    m_results.readSolverResults(direction, results);
    // File names are recorded just when the files are kept; otherwise the results would point to
    // files that the end of the run clears away.
    if (!m_parameters.run.discardTemporaryFiles && !m_estimateMemory) {
        m_results.velocityFile[a] = baseName(direction) + QStringLiteral(".vap");
        m_results.resultsFile[a] = baseName(direction) + QStringLiteral(".txt");
    }
    // The two records index direction and component in opposite order, which makes no difference
    // on the diagonal used here. The root of the permeability serves as length: 1e-12 m2 gives
    // 1e-6 m. A value of zero or below gives length 0 instead of a NaN, and so a Reynolds number
    // of 0.
    const double k = m_results.permeability[a][a];
    m_results.characteristicLength[a] = k > 0.0 ? std::sqrt(k) : 0.0;
    // Length times density times velocity over viscosity: 1e-6 m, 1000 kg/m3, 0.001 m/s and 0.001
    // Pa s give 0.001.
    m_results.reynoldsNumber[a] =
        m_results.characteristicLength[a] * m_parameters.density * m_results.meanVelocity[a][a] / m_parameters.viscosity;
}

// Prepares and runs the x direction whether or not it is enabled. The connectivity check is
// skipped, so the structure goes out unchanged and without marked closed pores.
bool RamixStokesCmd::runEstimate()
{
    const VG& structure = *TS::instance().getVG();
    writeStructureFile(structure, 0);
    if (m_parameters.brinkman)
        m_parameters.writeFlowResistivityFile(structure, TS::instance().getVoxelLength(), m_parameters.viscosity,
                                              getResultName() + QStringLiteral("_x.tfr"));
    m_parameters.writeDeck(getResultName(), 0, true, getResultFolder(), TS::instance().getVoxelLength());
    runSolver(0);
    const QString folder = getResultFolder();
    // The estimates are those of the x run the solver was asked about.
    showSolverAndPostProcessingEstimate(m_results.memoryUsage[0], QStringLiteral("KB"), m_results.postProcessingEstimate[0],
                                        QStringLiteral("KB"), m_results.diskEstimate[0], QStringLiteral("KB"),
                                        double(freeDiskSpaceKB(folder.toStdString())), folder);
    // An estimate leaves no results behind: the solver input and the result file go once the
    // figures have been shown.
    clearResultFolder();
    removeResultFile();
    return true;
}

bool RamixStokesCmd::run()
{
    QDir::setCurrent(getResultFolder());
    if (m_estimateMemory)
        return runEstimate();

    TS& core = TS::instance();
    const double voxelLength = core.getVoxelLength();
    for (int a = 0; a < 3; ++a) {
        // Extent in metres, such as 200 voxels of 1e-6 m giving 2e-4 m. The media thickness starts
        // out equal to the domain length, which corresponds to a scaling factor of 1 in
        // post-processing.
        m_mediaThickness[std::size_t(a)] = TS::getVGDim(a) * voxelLength;
        m_results.domainLength[std::size_t(a)] = m_mediaThickness[std::size_t(a)];
    }
    // Written before the first direction, so that a failure there still leaves a result file,
    // whose report says the run is unfinished.
    writeResults();

    std::vector<int> directions;
    for (int d = 0; d < 3; ++d)
        if (m_directionEnabled[std::size_t(d)])
            directions.push_back(d);
    ProgressScope level(QStringLiteral("Calculating Flow"), std::int64_t(directions.size()));
    int done = 0;
    for (int d : directions) {
        const std::size_t a = std::size_t(d);
        // A fresh copy per direction, since the check marks closed pores in it and pores closed
        // along one axis may be open along another.
        VG copy(*core.getVG());
        bool flowPossible = true;
        if (!m_parameters.run.doNotAnalyzeGeometry)
            flowPossible = checkFlowPossible(copy, d);
        if (!flowPossible) {
            // A blocked direction counts as evaluated: the report then explains the missing path
            // instead of calling the run unfinished. No solver is started and no files are written
            // for it.
            m_results.evaluated[a] = true;
            m_results.flowPossible[a] = false;
        } else {
            // Looks at the grid in memory and not at the copy, where closed pores touching the
            // inlet may carry another ID and would make an empty layer look filled.
            if (!checkVinPoutInlet(*core.getVG(), d))
                return false;
            writeStructureFile(copy, d);
            if (m_parameters.brinkman)
                m_parameters.writeFlowResistivityFile(copy, voxelLength, m_parameters.viscosity,
                                                      baseName(d) + QStringLiteral(".tfr"));
            m_parameters.writeDeck(getResultName(), d, false, getResultFolder(), voxelLength);
            runSolver(d);
            readDirectionResults(d);
            importSolverLog(d);
        }
        // Also reached for blocked directions, so both the result file and the progress count
        // cover them.
        writeResults();
        ProgressData::instance().setValue(++done);
    }
    if (m_parameters.run.discardTemporaryFiles)
        clearResultFolder();
    else
        saveResultStructure();
    // Written once more after the folder has been cleared, because writeResults also puts the flow
    // plots into that folder.
    return writeResults();
}

// --- results ---

bool RamixStokesCmd::writeResults()
{
    SettingsMap results;
    m_results.writeResultMap(results);
    SettingsMap postProcessing;
    QString report;
    // Has to run before the file is written, as it fills both the report and the post-processing
    // map stored with the results.
    postProcess(results, postProcessing, report);
    return writeResultFileFull(results, nullptr, &postProcessing, report);
}

bool RamixStokesCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    for (std::size_t a = 0; a < 3; ++a)
        m_mediaThickness[a] = map.getDouble(keys::MediaThicknessForPost[a], 0.0);
    // A missing thickness is read as 0, which checkPostProcessingParameters then refuses.
    return true;
}

bool RamixStokesCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    for (std::size_t a = 0; a < 3; ++a)
        map.put(keys::MediaThicknessForPost[a], m_mediaThickness[a], QStringLiteral("m"));
    return true;
}

// All three thicknesses must be nonzero, including those of directions that are not enabled. A
// zero would make the scaling factor 0, by which postProcess divides the flow resistivity.
bool RamixStokesCmd::checkPostProcessingParameters()
{
    for (double t : m_mediaThickness)
        if (t == 0.0) {
            m_errorMessage = QStringLiteral("The media thickness can not be zero");
            return false;
        }
    return true;
}

// Serves both a normal run and a later post-processing pass. The rescaling belongs to the latter;
// report, thickness values and plots are produced in both.
bool RamixStokesCmd::postProcess(SettingsMap& resultMap, SettingsMap& postProcessing, QString& infoPage)
{
    if (isPostProcessing()) {
        for (int d = 0; d < 3; ++d) {
            const std::size_t a = std::size_t(d);
            if (!m_directionEnabled[a])
                continue;
            m_results.readResultMap(d, resultMap);
            // Directions not evaluated have nothing to scale, and a domain length of 0 cannot be
            // divided by.
            if (!m_results.evaluated[a] || m_results.domainLength[a] == 0.0)
                continue;
            // At a fixed pressure drop and velocity, permeability grows with thickness and
            // resistivity falls. A domain of 0.001 m taken as 0.002 m thick gives b = 2: the
            // permeabilities double and the resistivity halves.
            const double b = m_mediaThickness[a] / m_results.domainLength[a];
            m_results.flowResistivity[a] /= b;
            m_results.permeabilityMilliDarcy[a] *= b;
            // The second index is the run direction, so this scales the whole column belonging to
            // that run and leaves the other runs alone.
            for (std::size_t i = 0; i < 3; ++i)
                m_results.permeability[i][a] *= b;
            m_results.estimatedPermeability[a] *= b;
            // The figures now refer to the new thickness. Keeping the old length beside them would
            // let a further pass apply the factor again.
            m_results.domainLength[a] = m_mediaThickness[a];
        }
        // The plots below read from this map, so the scaled values must be back in it before they
        // are made.
        m_results.writeResultMap(resultMap);
    }
    infoPage += htmlReport();

    postProcessing.clear();
    postProcessing.push(keys::Parameters);
    for (std::size_t a = 0; a < 3; ++a)
        postProcessing.put(keys::MediaThicknessForPost[a], m_mediaThickness[a]);
    postProcessing.pop(1);

    writeFlowPlots(resultMap, getResultFolder(), postProcessing, LayeredSource::ResultMap);
    return true;
}

// Builds the report from the stored results alone, so it can be called at any stage of a run.
// Directions not yet evaluated appear as "unknown" in the tensor and get no section of their own.
QString RamixStokesCmd::htmlReport() const
{
    const RamixFlowResults& r = m_results;
    QString text;
    bool differs = false;
    bool any = false;
    for (std::size_t a = 0; a < 3; ++a) {
        // With x and y enabled and just x done, y differs, so "Unfinished:" heads the partial
        // figures. With none done, the plain sentence appears instead.
        differs = differs || r.evaluated[a] != m_directionEnabled[a];
        any = any || r.evaluated[a];
    }
    if (differs)
        text += any ? QStringLiteral("<b>Unfinished:</b>\n\n") : QStringLiteral("Solver run unfinished");
    // With the Navier term, velocity is in general not proportional to pressure, so one tensor
    // does not describe the medium.
    if (!m_parameters.navier) {
        QStringList cells;
        // Cells are filled row by row: rows are velocity components, columns are run directions. A
        // pending run therefore leaves a whole column "unknown".
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t d = 0; d < 3; ++d)
                cells << (r.evaluated[d] ? g6(r.permeability[i][d]) : QStringLiteral("unknown"));
        text += QStringLiteral("<h3> Permeability tensor (unit: m<sup>2</sup>) </h3>\n")
                + makeHtmlTable(3, 3, cells, true, 1, 5);
    }
    for (int d = 0; d < 3; ++d) {
        const std::size_t a = std::size_t(d);
        if (!r.evaluated[a])
            continue;
        // A direction without a through path ran no solver: its stop text and
        // field flag are unset, so it gets no run warnings either.
        if (!r.flowPossible[a]) {
            text += QStringLiteral("<br><b>No flow computed in ") + letter(d)
                    + QStringLiteral(" direction because no through path exists!</b><br>");
            continue;
        }
        const double v = r.meanVelocity[a][a];
        text += QStringLiteral("<h3>") + letter(d) + QStringLiteral("-direction </h3>\n");
        // The quantity in bold is the computed one: velocity when the pressure drop is prescribed,
        // pressure otherwise. The factor 1000 turns cubic metres into litres, so 0.002 m/s reads
        // as 2 l/s per unit area.
        if (m_parameters.boundary.experiment == QLatin1String("PressureDrop"))
            text += QStringLiteral("Average flow velocity at ") + g6(r.pressureDifference[a]) + QStringLiteral(" Pa: <b>")
                    + g6(v) + QStringLiteral(" m/s</b>.<br>\n") + QStringLiteral("Volume flow rate: ") + g6(1000.0 * v)
                    + QStringLiteral(" l/s per unit area.<br>\n");
        else
            text += QStringLiteral("Pressure is <b>") + g6(r.pressureDifference[a])
                    + QStringLiteral(" Pa</b> at mean flow velocity: ") + g6(v) + QStringLiteral(" m/s.<br>")
                    + QStringLiteral("volume flow rate: ") + g6(1000.0 * v) + QStringLiteral(" l/s per unit area.<br>\n");
        text += QStringLiteral("Reynolds number ") + g6(r.reynoldsNumber[a]) + QStringLiteral(" for characteristic length ")
                + g6(r.characteristicLength[a]) + QStringLiteral(" m.<br>\n");
        if (!m_parameters.navier)
            text += QStringLiteral("Flow resistivity:  ") + g6(r.flowResistivity[a])
                    + QStringLiteral(" kg/(m<sup>3</sup>s).<br>\n") + QStringLiteral("Permeability:  ")
                    + g6(r.permeabilityMilliDarcy[a]) + QStringLiteral(" mDarcy.<br>\n") + QStringLiteral("Gurley value:  ")
                    + g6(r.gurley[a]) + QStringLiteral(" s.<br>\n");
        appendAsymptoticEstimates(r.estimatedPressureDrop[a], r.estimatedMeanVelocity[a], r.estimatedPermeability[a],
                                  text);
        text += QStringLiteral("---  Iterations: ") + QString::number(r.iterations[a]) + QStringLiteral(", Runtime: ")
                + durationToText(r.runtime[a]) + QStringLiteral(", Number of Cells: ")
                + QString::number(r.numberOfCells[a]) + QStringLiteral(", Memory usage: ")
                + byteSizeToText(r.memoryUsage[a]) + QStringLiteral(", <br>and stopped for <b>") + r.stoppingCriterion[a]
                + QStringLiteral("</b> ---<br>\n");
        appendRunWarnings(r.stoppingCriterion[a], r.volumeFieldNotSaved[a], 66, text);
    }
    return text;
}

}  // namespace tessaro
