/*
 * Computes the effective diffusivity tensor by solving one diffusion problem per enabled axis,
 * each of which fills one column. run configures a single DiffusionSolver, reuses it for the axes
 * in turn and gathers the outcome in one SettingsMap, from which reportText builds the page, also
 * for the unfinished results written after each axis. The parameters have to be read first, since
 * the checks and run work on the members they fill. adjustParameters publishes the materials that
 * run fetches back from the core. A memory estimate leaves run early, without solving for results.
 */
#include "modules/diffusion/commands/LaplaceDiffCmd.h"

#include "app/core/TS.h"
#include "core/results/plots/PlotData.h"
#include "core/results/plots/PlotGroup.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "solverrun/commands/RestartFileCheck.h"
#include "solverrun/solvers/DiffusionSolver.h"
#include "solverrun/solvers/Solver.h"
#include "solverrun/solvers/SolverEstimates.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// All three arrays are indexed by axis: the capitals go into the question about periodic
// boundaries, the words into the report note and the suffixes into file names.
const char* const laplaceAxisKeys[3] = {"X", "Y", "Z"};
const char* const laplaceAxisWords[3] = {"x", "y", "z"};
const char* const laplaceSuffixes[3] = {"_x", "_y", "_z"};

// ID 7 gives the block name ending in 07; reading and writing share this key.
QString laplaceMaterialBlock(int id)
{
    return keys::path(keys::ConstituentMaterials,
                      keys::Material + QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0')));
}

const QString laplaceChosenFluidKey = keys::path(keys::ConstituentMaterials, keys::ChosenFluid, keys::Fluid);

// Column j of the tensor is the gradient direction: Diffusivity(i)(j).
const QString& laplaceDiffusivityKey(int component, int direction)
{
    // Row-major: component 2 for a gradient along x is entry 6.
    return keys::Diffusivity[static_cast<std::size_t>(3 * component + direction)];
}

// Opens bold text that only laplaceWarningClose ends, so the two have to be used as a pair.
const QString laplaceWarningOpen = QStringLiteral("<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!<br>\n");
const QString laplaceWarningClose = QString(70, QLatin1Char('!')) + QStringLiteral("</b><br>\n");

}  // namespace

LaplaceDiffCmd::LaplaceDiffCmd() = default;
LaplaceDiffCmd::~LaplaceDiffCmd() = default;

QString LaplaceDiffCmd::name()
{
    return QStringLiteral("Osmivar:LaplaceDiffusion");
}

// The position in this list is the stored value: readParameters turns a text into an index,
// writeParameters turns it back. checkPreconditions accepts only 0 and 1, so the first two entries
// must stay where they are.
const QStringList& LaplaceDiffCmd::tangentialBoundaryNames()
{
    static const QStringList names{QStringLiteral("Periodic"), QStringLiteral("Symmetric"), QStringLiteral("NoSlip"),
                                   QStringLiteral("NoSlipFixedSize")};
    return names;
}

bool LaplaceDiffCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    m_estimateMemory = map.getBool(keys::EstimateMemory, false);
    const QString entered = map.getString(keys::FileName, QString());
    // An estimate gets a file name of its own: results/run1.tsr becomes run1_MemoryEstimate.tsr,
    // since completeBaseName drops the folder and the last suffix.
    setResultFileName(m_estimateMemory ? QFileInfo(entered).completeBaseName() + QStringLiteral("_MemoryEstimate.tsr")
                                       : entered);
    m_parallel.read(map);
    for (std::size_t d = 0; d < 3; ++d)
        m_directionEnabled[d] = map.getBool(keys::DirectionEnabled[d], false);
    // The record reads the stopping keys of every release: one accuracy
    // before 2017, "UseAccuracy" in 2015, all defaults on before that.
    m_stopping.read(map, release);
    m_restartSaveInterval = map.getDouble(keys::RestartSaveIntervalTime, 0.0);
    m_restart = map.getBool(keys::Restart, false);
    m_restartFileName = map.getString(keys::RestartFileName, QString());
    m_discardTemporaryFiles = map.getBool(keys::DiscardTemporaryFiles, false);
    m_mirrorVolume = map.getBool(keys::MirrorVolume, false);
    // Sets older than 2014 get fixed concentrations of 1 and 0 and no flux output. From 2014 on a
    // missing concentration reads as 0.
    if (release < Release2014) {
        m_writeFlux = false;
        m_concentrationIn = 1.0;
        m_concentrationOut = 0.0;
    } else {
        m_writeFlux = map.getBool(keys::WriteFlux, false);
        m_concentrationIn = map.getDouble(keys::ConcentrationIn, 0.0);
        m_concentrationOut = map.getDouble(keys::ConcentrationOut, 0.0);
    }
    for (std::size_t i = 0; i < m_tangentialBoundaries.size(); ++i) {
        // Unlike the test above, this one includes 2014: such a set reads its concentrations but
        // gets periodic sides.
        if (release <= Release2014) {
            m_tangentialBoundaries[i] = 0;
            continue;
        }
        const QString text = map.getString(keys::TangentialBc[i], QString());
        // An unknown text gives -1, which is kept so that checkPreconditions can refuse it and
        // name the key.
        m_tangentialBoundaries[i] = static_cast<int>(tangentialBoundaryNames().indexOf(text));
    }

    if (release < Release2015) {
        // Older sets knew one manual fluid in ID 0 and manual solids.
        m_chosenFluid = QStringLiteral("Manual");
        m_materials[0].makeFluid(QStringLiteral("Manual"));
        for (std::size_t i = 1; i < m_materials.size(); ++i)
            m_materials[i].setManualSolid();
        return true;
    }
    m_chosenFluid = map.getString(laplaceChosenFluidKey, QString());
    for (int i = 0; i < 16; ++i)
        m_materials[static_cast<std::size_t>(i)].read(map, release, laplaceMaterialBlock(i));
    return true;
}

bool LaplaceDiffCmd::writeParameters(SettingsMap& map)
{
    // The name of an estimate already carries its suffix, and reading it back with the flag set
    // would append the suffix a second time.
    if (!m_estimateMemory)
        map.put(keys::FileName, getResultFileName());
    map.put(keys::EstimateMemory, m_estimateMemory);
    m_parallel.write(map);
    for (std::size_t d = 0; d < 3; ++d)
        map.put(keys::DirectionEnabled[d], int(m_directionEnabled[d]));
    m_stopping.write(map);
    map.put(keys::RestartSaveIntervalTime, m_restartSaveInterval, QStringLiteral("h"));
    map.put(keys::Restart, int(m_restart));
    map.put(keys::RestartFileName, m_restartFileName);
    map.put(keys::DiscardTemporaryFiles, int(m_discardTemporaryFiles));
    map.put(keys::WriteFlux, int(m_writeFlux));
    map.put(keys::MirrorVolume, int(m_mirrorVolume));
    map.put(keys::ConcentrationIn, m_concentrationIn);
    map.put(keys::ConcentrationOut, m_concentrationOut);
    const QStringList& names = tangentialBoundaryNames();
    for (std::size_t i = 0; i < m_tangentialBoundaries.size(); ++i) {
        // An index outside the list, such as -1, is written as an empty text instead of being used
        // to address the list.
        const int index = m_tangentialBoundaries[i];
        map.put(keys::TangentialBc[i], index >= 0 && index < names.size() ? names[index] : QString());
    }
    map.put(laplaceChosenFluidKey, m_chosenFluid);
    for (int i = 0; i < 16; ++i)
        m_materials[static_cast<std::size_t>(i)].write(map, laplaceMaterialBlock(i));
    return true;
}

void LaplaceDiffCmd::readExpertSettings(SettingsMap& map)
{
    // Takes effect only with UseResidual off; run does not pass the count to the solver otherwise.
    m_numberOfCheckPoints = map.getInt(keys::NumberOfCheckPoints, 2);
}

bool LaplaceDiffCmd::checkParameters()
{
    if (!directionEnabled(0) && !directionEnabled(1) && !directionEnabled(2)) {
        m_errorMessage = QStringLiteral("You need to chose at least one diffusion direction.");
        return false;
    }
    return true;
}

// Lists the IDs that carry the chosen fluid and occur in the structure. An empty result can
// therefore mean no grid, no matching material, or a fluid without a single voxel.
std::vector<int> LaplaceDiffCmd::fluidIDs() const
{
    std::vector<int> ids;
    const VG* grid = TS::instance().getVG();
    if (!grid)
        return ids;
    for (int i = 0; i < 16; ++i)
        if (grid->voxelCount(i) > 0 && m_materials[static_cast<std::size_t>(i)].fluidName == m_chosenFluid)
            ids.push_back(i);
    return ids;
}

// Stops at the first problem. The grid test has to come first, since fluidIDs is also empty
// without a grid and would lead to the wrong message. The database update comes last, so a refused
// run does not reach it.
bool LaplaceDiffCmd::checkPreconditions()
{
    TS& core = TS::instance();
    if (!core.getVG()) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    const std::vector<int> fluid = fluidIDs();
    if (fluid.empty()) {
        m_errorMessage = QStringLiteral("Set at least one 'Material' to the chosen fluid.");
        return false;
    }
    if (m_restart && !checkRestartResultFile(m_restartFileName, static_cast<int>(core.getStructureHash()), getName(),
                                             QString(), m_errorMessage))
        return false;

    // One question covers all axes concerned: fractions of 0.123 along x and 0.4 along z are
    // listed as X,Z and 12%,40%. Answering No refuses the run; with a mirrored volume nothing is
    // asked.
    if (!m_mirrorVolume) {
        QStringList letters;
        QStringList percents;
        for (int d = 0; d < 3; ++d) {
            double fraction = 0.0;
            if (directionEnabled(d) && !Solver::periodicPoreFraction(d, fluid, fraction)) {
                letters << QString::fromLatin1(laplaceAxisKeys[d]);
                percents << QString::number(fraction * 100.0, 'g', 2) + QLatin1Char('%');
            }
        }
        if (!letters.isEmpty()) {
            const QString question =
                QStringLiteral("In computation direction (") + letters.join(QLatin1Char(','))
                + QStringLiteral(") less than 50% (") + percents.join(QLatin1Char(','))
                + QStringLiteral(") of the pore-space connects for 'Periodic' boundary conditions, 'Dirichlet' "
                                 "boundary conditions might be more accurate!\nDo you want to proceed with "
                                 "'Periodic' boundary conditions?");
            if (messageBoxQuestion(nullptr, QStringLiteral("Osmivar"), question, MsgYes | MsgNo, MsgYes) == MsgNo) {
                m_errorMessage = QStringLiteral("Cancelled.");
                return false;
            }
        }
    }

    // Only "Periodic" and "Symmetric" reach the solver; a text outside the
    // list (-1) is refused as well, since the deck would silently make it
    // periodic.
    for (int d = 0; d < 3; ++d) {
        if (!directionEnabled(d))
            continue;
        // Each axis owns the entries 2 * d and 2 * d + 1, so y uses 2 and 3. Axes that are
        // switched off may hold any value.
        for (std::size_t t = static_cast<std::size_t>(2 * d); t < static_cast<std::size_t>(2 * d + 2); ++t)
            if (m_tangentialBoundaries[t] < 0 || m_tangentialBoundaries[t] >= 2) {
                m_errorMessage = keys::TangentialBc[t] + QStringLiteral(" is not supported!");
                return false;
            }
    }

    SettingsMap& global = SettingsStore::instance().current;
    const MaterialsSectionScope scope(global);
    return updateConstituentMaterialsFromDataBase(global, m_materials, m_chosenFluid, m_errorMessage,
                                                  PhysicsSelection::none(), true);
}

bool LaplaceDiffCmd::adjustParameters()
{
    const PhysicsSelection all = PhysicsSelection::all();
    {
        SettingsMap& global = SettingsStore::instance().current;
        // The scope object ends with the inner block, before the core gets the materials.
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, m_materials, MaterialIdSet().set(), all);
    }
    TS::instance().setConstituentMaterials(m_materials);
    return true;
}

// The axes share one solver object. What is set before the loop holds for all of them; only base
// name, direction and side boundaries are set per axis.
bool LaplaceDiffCmd::run()
{
    TS& core = TS::instance();
    DiffusionSolver solver;
    solver.stoppingTolerance = m_stopping.Tolerance;
    solver.stoppingErrorBound = m_stopping.Tolerance;
    solver.maxIterations = m_stopping.MaxNumberOfIterations;
    solver.maxRunTimeHours = m_stopping.MaximalSolverRunTime;
    solver.restartSaveIntervalHours = m_restartSaveInterval;
    solver.useTolerance = m_stopping.UseTolerance;
    solver.useErrorBound = false;
    solver.useMaxIterations = m_stopping.UseMaxIterations;
    solver.useMaxTime = m_stopping.UseMaxTime;
    // Has to come after the assignments above, which it overrides: the residual takes the place of
    // the tolerance, and the test is switched on even if UseTolerance is off.
    if (m_stopping.UseResidual) {
        solver.stoppingCriterionType = 1;
        solver.stoppingTolerance = m_stopping.Residual;
        solver.useTolerance = true;
    } else {
        solver.stoppingCriterionType = 0;
        solver.numberOfCheckPoints = m_numberOfCheckPoints;
    }
    solver.parallel = m_parallel;
    solver.mirrorDomain = m_mirrorVolume;
    const QString resultFolder = getResultFolder();
    solver.projectFolder = resultFolder;
    solver.structure = core.getVG();
    solver.materials = core.getConstituentMaterials();
    solver.voxelLength = core.getVoxelLength();
    solver.writeFlux = m_writeFlux;
    solver.u0 = m_concentrationIn;
    solver.u1 = m_concentrationOut;
    solver.fluid = m_chosenFluid;
    solver.materialTable = m_materials;
    for (std::size_t i = 0; i < m_materials.size(); ++i)
        solver.fluidNames[i] = m_materials[i].fluidName;
    if (m_restart && !m_restartFileName.isEmpty()) {
        solver.loadRestart = true;
        // Made absolute before the current directory changes to the result folder below; after
        // that a relative name would point elsewhere.
        solver.restartFile = QFileInfo(m_restartFileName).absoluteFilePath();
    }

    const int enabled = static_cast<int>(std::count(m_directionEnabled.begin(), m_directionEnabled.end(), true));
    // One estimate along z stands for all axes. They are solved one after another, so memory
    // counts once, while disk use adds up: 3 GB per axis become 6 GB for two enabled axes.
    if (m_estimateMemory) {
        solver.estimateOnly = true;
        solver.direction = DirectionZ;
        Solver::runDiffusion(solver);
        const double freeDisk = static_cast<double>(freeDiskSpaceKB(resultFolder.toStdString()));
        showMemoryAndDiskEstimate(solver.memoryEstimate, solver.memoryEstimateUnit, solver.diskEstimate * enabled,
                                  solver.diskEstimateUnit, freeDisk, resultFolder);
        clearResultFolder();
        removeResultFile();
        return true;
    }

    QDir::setCurrent(resultFolder);
    saveResultStructure();
    SettingsMap results;
    QString note;
    ProgressScope level(QStringLiteral("Calculating Diffusivities"), enabled);
    int done = 0;
    for (int d = 0; d < 3; ++d) {
        if (!directionEnabled(d))
            continue;
        const std::size_t a = static_cast<std::size_t>(d);
        // Without a connected path the solver is not started and the column is set to 0, which the
        // report shows as a value, whereas axes that are off show as unknown. Tortuosity keys are
        // left out in both cases.
        if (Solver::fluidConnects(d, m_chosenFluid, m_materials)) {
            const QString base = getResultName() + QString::fromLatin1(laplaceSuffixes[d]);
            solver.baseName = base;
            solver.direction = d;
            solver.tangentialBoundary = {m_tangentialBoundaries[2 * a], m_tangentialBoundaries[2 * a + 1]};
            Solver::runDiffusion(solver);

            // The first three results form column d and result 3 + d is the tortuosity factor of
            // the axis. For y, results 0 to 2 go to entries 1, 4 and 7, and result 4 is the
            // factor.
            for (int i = 0; i < 3; ++i)
                results.put(laplaceDiffusivityKey(i, d), solver.results[static_cast<std::size_t>(i)],
                            QStringLiteral("1"));
            const double factor = solver.results[3 + a];
            // A factor of 2.25 gives a tortuosity of 1.5.
            results.put(keys::GeometricTortuosity[a], std::sqrt(factor), QStringLiteral("1"));
            results.put(keys::TortuosityFactor[a], factor, QStringLiteral("1"));
            results.put(keys::StoppingCriteria[a],
                        Solver::stopReason(solver.stoppingCriteriaFlag, solver.useTolerance, solver.useErrorBound));
            results.put(keys::IterationsXYZ[a], solver.iterations);
            results.put(keys::RuntimeXYZ[a], solver.runTimeMs, QStringLiteral("ms"));
            results.put(keys::VolumeFieldNotSaved[a], solver.volumeFieldNotSaved);
            // The plot loop below looks for the second key, so discarding the files also drops the
            // plots.
            if (!m_discardTemporaryFiles) {
                results.put(keys::PdeSolutionFile[a], base + QStringLiteral(".hht"));
                results.put(keys::SolverResultFile + keys::AxisLetters[a], base + QStringLiteral(".txt"));
            }
        } else {
            note += QStringLiteral("\n\n<b>No conduction computed in ") + QString::fromLatin1(laplaceAxisWords[d])
                    + QStringLiteral(" direction because no through path exists!</b><br>\n\n");
            for (int i = 0; i < 3; ++i)
                results.put(laplaceDiffusivityKey(i, d), 0.0, QStringLiteral("1"));
        }
        importSolverLog(d);
        // Written after each axis, so the finished columns can be read while the next axis is
        // still being solved. The final write at the end leaves out the mark.
        writeResultFile(results, QStringLiteral("<b>Unfinished:</b>\n\n") + reportText(results));
        ProgressData::instance().setValue(++done);
    }

    SettingsMap plots;
    QStringList files;
    QStringList layeredTitles;
    QStringList convergenceTitles;
    for (std::size_t a = 0; a < 3; ++a) {
        const QString fileKey = keys::SolverResultFile + keys::AxisLetters[a];
        // The key exists only for axes that were solved and whose files are kept. Files and titles
        // are matched by position, so the three lists have to grow together.
        if (!results.contains(fileKey))
            continue;
        const QString axis = keys::AxisLetters[a];
        files << resultFolder + QLatin1Char('/') + results.getString(fileKey);
        layeredTitles << QStringLiteral("Layered Concentration ") + axis + QStringLiteral("-Direction");
        convergenceTitles << QStringLiteral("Convergence ") + axis + QStringLiteral("-Direction");
    }
    if (!files.isEmpty()) {
        PlotGroup(files, layeredTitles, keys::LayeredConcentrationValues, QStringLiteral("Concentration"),
                  QStringLiteral("1"))
            .writePlots(plots);
        PlotData(files, convergenceTitles).writePlots(plots);
    }
    if (m_discardTemporaryFiles)
        clearResultFolder();
    return writeResultFileFull(results, nullptr, &plots, note + reportText(results));
}

// Works on whatever the map holds so far and recognises missing axes by their absent keys, which
// is why run can call it between two solves.
QString LaplaceDiffCmd::reportText(SettingsMap& results)
{
    const auto g6 = [](double value) { return QString::number(value, 'g', 6); };
    QString page = QStringLiteral("<h3> Effective diffusivity [%] </h3>\n");
    QStringList cells;
    for (const QString& k : keys::Diffusivity)
        cells << (results.contains(k) ? g6(results.getDouble(k) * 100.0) : QStringLiteral("unknown"));
    page += makeHtmlTable(3, 3, cells, false, 1, 5);

    page += QStringLiteral("<h3>Tortuosity factors and Tortuosity </h3>\n");
    // One heading row and three axis rows fill the 4 x 3 table, so each axis has to add exactly
    // three cells.
    QStringList rows{QStringLiteral(" "), QStringLiteral("Tortuosity Factor &kappa;"),
                     QStringLiteral("Tortuosity &tau;")};
    for (std::size_t a = 0; a < 3; ++a) {
        rows << keys::AxisLetters[a] + QStringLiteral(" Direction");
        if (results.contains(keys::GeometricTortuosity[a]))
            rows << g6(results.getDouble(keys::TortuosityFactor[a])) << g6(results.getDouble(keys::GeometricTortuosity[a]));
        else
            rows << QStringLiteral("unknown") << QStringLiteral("unknown");
    }
    page += makeHtmlTable(4, 3, rows, false, 1, 5);
    page += QStringLiteral("&kappa; = &tau;&sup2;.")
            + QStringLiteral("<i>On tortuosity and the tortuosity factor in flow and diffusion through porous "
                             "media</i>, ")
            + QStringLiteral("Chemical Engineering Science, Vol 44, No. 3, pp. 777-779, 1989.<br>");

    for (std::size_t a = 0; a < 3; ++a) {
        // Iterations are stored only after a solve, so axes that are off or have no through path
        // get no section.
        if (!results.contains(keys::IterationsXYZ[a]))
            continue;
        const QString stop = results.getString(keys::StoppingCriteria[a]);
        page += QStringLiteral("<h3>") + keys::AxisLetters[a] + QStringLiteral("-direction </h3>\n");
        page += QStringLiteral("---  Iterations: ") + results.getString(keys::IterationsXYZ[a])
                + QStringLiteral(", Runtime: ") + results.getString(keys::RuntimeXYZ[a])
                + QStringLiteral(" ms, and stopped for <b>") + stop + QStringLiteral("</b> ---<br>\n");
        // Compares with the text that Solver::stopReason returned to run; a different wording
        // there would raise this warning for each solved axis.
        if (stop != QLatin1String("tolerance"))
            page += laplaceWarningOpen + QStringLiteral("!!! Requested accuracy may not be reached!!!<br>\n")
                    + laplaceWarningClose;
        // A value of 2 reports lack of disk space, other positive values give the general text,
        // and 0 or a missing key gives no warning.
        if (results.contains(keys::VolumeFieldNotSaved[a]) && results.getInt(keys::VolumeFieldNotSaved[a]) > 0)
            page += laplaceWarningOpen
                    + (results.getInt(keys::VolumeFieldNotSaved[a]) == 2
                           ? QStringLiteral("!!! Volume field .hht file is not written due to not enough disk !!!<br>\n")
                           : QStringLiteral("!!! Volume field .hht file is not written !!!<br>\n"))
                    + laplaceWarningClose;
    }
    return page;
}

}  // namespace tessaro
