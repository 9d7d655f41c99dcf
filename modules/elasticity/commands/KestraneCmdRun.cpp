/*
 * Runs the elasticity command in its three variants and rebuilds its report later from stored
 * results. A run first checks that the materials carry load along each loaded direction, then
 * fills a solver record, solves, and reads the solver's output back through it. A writer object
 * puts these values into a result map and turns that map into a report, so storing has to come
 * before reporting. The post-processing methods share the load settings and plot texts with the
 * run, and call the same report writers without solving again.
 */
#include "modules/elasticity/commands/KestraneCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/elasticity/commands/ElasticityCmdKeys.h"
#include "modules/elasticity/reports/WriteTensivarResults.h"
#include "modules/elasticity/solvers/KestraneSolver.h"
#include "solverrun/solvers/SolverEstimates.h"
#include "structure/grid/VG.h"

#include <QDir>

namespace tessaro {

namespace {

using detail::solutionKeys;
using detail::key;

// Indexed like loadCaseEnabled and solutionKeys, so the three orders must stay in step: load case
// 5 is XY and gets _xy.
const char* const solutionSuffixes[6] = {"_xx", "_yy", "_zz", "_yz", "_xz", "_xy"};

// Components of a load step that load each direction; small: XX, YY, ZZ, YZ,
// XZ, XY; large: XX, YY, ZZ, YZ, XZ, XY, ZY, ZX, YX.
bool loadsDirection(const std::vector<double>& step, int direction, bool large)
{
    // A shear component counts for one direction only in the small case: a step {0, 0, 0, 0, 0,
    // 0.5} loads XY, which sits in the Y list, so Y needs a path and X does not. With nine
    // components ZX and YX are separate values and count for X.
    static const std::vector<int> small[3] = {{0}, {1, 5}, {2, 3, 4}};
    static const std::vector<int> big[3] = {{0, 7, 8}, {1, 5, 6}, {2, 3, 4}};
    for (int index : (large ? big : small)[direction]) {
        // The size test lets a step that has fewer values than the list expects pass without
        // reading beyond its end; the missing components count as unloaded.
        if (std::size_t(index) < step.size() && step[std::size_t(index)] != 0.0)
            return true;
    }
    return false;
}

}  // namespace

// Returns false with m_errorMessage set when a needed path is missing, otherwise true after a
// memory estimate, or the outcome of writing the final result file.
bool KestraneCmd::run()
{
    const KestraneLoad& l = m_load;
    const QString methods = methodList();
    logDebug("Kestrane method-list: %s.\n", methods.toUtf8().constData());

    // Which directions need a path through the materials with stiffness.
    std::array<bool, 3> needed{};
    // VOX groups its unit load cases in the same way as the small component lists: XX needs X, YY
    // or XY needs Y, and ZZ, YZ or XZ needs Z. AF matches neither branch, so nothing is needed and
    // no path is checked.
    if (m_variant == VOX) {
        const auto& on = l.loadCaseEnabled;
        needed = {on[0], on[1] || on[5], on[2] || on[3] || on[4]};
    } else if (m_variant == LD) {
        const bool large = l.deformationType == QLatin1String("Large");
        const auto& steps = l.loadType == QLatin1String("Force") ? l.stresses : l.strains;
        // The needs add up over the whole sequence: one step with a nonzero component is enough to
        // demand a path, while a sequence of zero steps demands none.
        for (const auto& step : steps) {
            for (int d = 0; d < 3; ++d)
                needed[std::size_t(d)] = needed[std::size_t(d)] || loadsDirection(step, d, large);
        }
    }
    static const char* const pathLines[3] = {
        " - in X-direction (cannot compute load-case XX, YX or ZX).\n",
        " - in Y-direction (cannot compute load-case YY, XY or ZY).\n",
        " - in Z-direction (cannot compute load-case ZZ, XZ or YZ).\n"};
    QString missing;
    // All three directions are tested before the run gives up, so the message names every missing
    // path at once. A direction that carries no load skips the path check.
    for (int d = 0; d < 3; ++d) {
        if (needed[std::size_t(d)] && !checkThroughPath(d))
            missing += QLatin1String(pathLines[d]);
    }
    if (!missing.isEmpty()) {
        m_errorMessage = QStringLiteral("No (periodic) through path for materials with E>0 exists:\n") + missing;
        if (m_variant == LD)
            m_errorMessage += QStringLiteral("To compute a deformed geometry you can apply a soft matrix material.");
        return false;
    }

    KestraneSolver solver;
    fillSolver(solver);
    const int loadCaseCount = int(std::count(l.loadCaseEnabled.begin(), l.loadCaseEnabled.end(), true));

    // An estimate ends here, before a preliminary result is written. The flag is set after
    // fillSolver, so the filled record cannot override it, and the result folder and file are
    // cleared away because no results are kept.
    if (l.estimateMemory) {
        solver.estimateMemory = true;
        solver.solve();
        showMemoryEstimate(solver.estimatedMemory, solver.estimatedMemoryUnit);
        clearResultFolder();
        removeResultFile();
        return true;
    }

    // Written ahead of the solve, so that a run that stops midway leaves a result marked as
    // unfinished; the full write at the end takes its place.
    SettingsMap results;
    writeResultFile(results, QStringLiteral("Solver run unfinished"));
    results.put(key("StructureFile"), solver.structureName + QStringLiteral(".tst"));

    const bool anyBound = m_bounds[0] || m_bounds[1] || m_bounds[2];
    // LD always solves. A run with no load case, no thermal expansion and no bound skips the
    // solver and gets no RuntimeKestrane entry.
    if (loadCaseCount > 0 || l.thermalExpansion || anyBound || m_variant == LD) {
        solver.solve();
        // The solver counts milliseconds, the result holds seconds: 1500 becomes 1.5.
        results.put(key("RuntimeKestrane"), solver.runTimeMs / 1000.0, QStringLiteral("s"));
    }
    QString description;

    const WriteTensivarResults writer;
    SettingsMap postProcessing;
    if (m_variant == AF) {
        // All six are read, whichever bounds were asked for.
        static const char* const methodsRead[3] = {"Voigt", "Reuss", "Mori-Tanaka"};
        // Stiffness and compliance alternate per method, so Voigt takes positions 0 and 1, Reuss 2
        // and 3, Mori-Tanaka 4 and 5. m_bounds tells the writer which of them were asked for.
        std::vector<ElaTensor> tensors;
        for (const char* method : methodsRead) {
            tensors.push_back(solver.readBoundMatrix(key("Stiffness"), QLatin1String(method)));
            tensors.push_back(solver.readBoundMatrix(key("Compliance"), QLatin1String(method)));
        }
        writer.storeEffectiveTensors(results, m_bounds, tensors);
        description += writer.writeApproximationReport(results, m_bounds, l.directionStiffness, l.angleResolution);
    } else if (m_variant == LD) {
        std::vector<std::vector<double>> strain, deformation, stress, firstPK, cauchy;
        std::vector<double> temperatures;
        solver.readAverages(strain, deformation, stress, firstPK, cauchy, temperatures);
        // The loop goes over pointers, so the five series are changed in place before they are
        // stored; temperatures are left as read.
        for (auto* series : {&strain, &deformation, &stress, &firstPK, &cauchy}) {
            for (auto& values : *series)
                values = cleanSmallValues(values);
        }
        std::vector<std::vector<std::vector<double>>> internals;
        solver.readInternalVariables(internals);
        // A run replaces plot texts read earlier. They must be set before plotOptions passes them
        // to the report below.
        m_plotTexts = {QStringLiteral("Nominal"), QString(), QStringLiteral("GPa"), QStringLiteral("Percentage"),
                       QString(), QString()};
        // A uniaxial run along X plots StressXDir over StrainXDir; a direction other than X or Y
        // is taken as Z. Other experiments plot StressZDir over time.
        if (l.experiment == QLatin1String("Uniaxial")) {
            const QString letter = l.loadDirection == QLatin1String("X") || l.loadDirection == QLatin1String("Y")
                                       ? l.loadDirection
                                       : QStringLiteral("Z");
            m_plotTexts[4] = QStringLiteral("Strain") + letter + QStringLiteral("Dir");
            m_plotTexts[5] = QStringLiteral("Stress") + letter + QStringLiteral("Dir");
        } else {
            m_plotTexts[4] = QStringLiteral("Time");
            m_plotTexts[5] = QStringLiteral("StressZDir");
        }
        writer.storeAverageStrainStress(results, l.timeStepMode, l.deformationType, solver.timePoints,
                                        solver.deformedGeometryFileName, getResultName(), strain, deformation, stress,
                                        firstPK, cauchy, temperatures, m_mechanical, internals,
                                        solver.coordinateSystem());
        description += writer.writeAverageStrainStressReport(results, postProcessing, l.timeStepMode,
                                                             l.deformationType, l.loadAngle, plotOptions());
    } else {
        // Stays empty when only thermal expansion was computed; the tensors are then not stored,
        // but the report is still written.
        std::vector<ElaTensor> tensors;
        if (loadCaseCount > 0) {
            for (const char* kind : {"Stiffness:Strain", "Stiffness:Energy", "Compliance:Strain", "Compliance:Energy"})
                tensors.push_back(solver.readEffectiveMatrix(QLatin1String(kind), l.loadCaseEnabled));
        }
        if (l.thermalExpansion) {
            std::vector<double> stress;
            std::vector<double> expansion;
            solver.readThermalTensors(stress, expansion);
            results.put(key("ThermalStress"), stress, QStringLiteral("GPa/K"));
            // The expansion is stored only as a full set of nine values; otherwise the result has
            // no such entry, while the thermal stress is stored regardless.
            if (expansion.size() == 9)
                results.put(key("ThermalExpansion"), expansion, QStringLiteral("1/K"));
        }
        // Solution files are named in the result only if they are kept, since a discarding run
        // empties the folder further down and the entries would point to nothing.
        if (!l.discardTemporaryFiles) {
            for (int i = 0; i < 6; ++i) {
                if (l.loadCaseEnabled[std::size_t(i)])
                    results.put(QLatin1String(solutionKeys[i]),
                                getResultName() + QLatin1String(solutionSuffixes[i]) + QStringLiteral(".zur"));
            }
            if (l.thermalExpansion)
                results.put(key("TensivarSolutionFileTE"), getResultName() + QStringLiteral("_te.zur"));
        }
        if (loadCaseCount > 0)
            writer.storeEquivalenceTensors(results, tensors, l.loadCaseEnabled, l.loadType, getResultFolder());
        if (loadCaseCount > 0 || l.thermalExpansion)
            description += writer.writeEffectiveStiffnessReport(results, l.loadCaseEnabled, l.loadType, l.norris,
                                                                l.pma, l.originalSystem, l.directionStiffness,
                                                                l.angleResolution, l.thermalExpansion);
    }

    // The log goes before a discarding run empties the folder.
    SettingsMap log = solver.readLog();
    if (l.discardTemporaryFiles)
        clearResultFolder();
    log.resetPrefix();
    m_logMap.merge(&log);

    // For LD the report writer received this map above; the other variants fill it here with the
    // settings their report used.
    if (m_variant != LD) {
        postProcessing.push(key("Parameters"));
        if (m_variant == VOX) {
            postProcessing.put(key("PMA"), l.pma);
            postProcessing.put(key("OriginalSystem"), l.originalSystem);
            postProcessing.put(key("Norris"), l.norris);
        }
        postProcessing.put(key("DirectionStiffness"), l.directionStiffness);
        // Stored as text with up to ten significant digits, so 5.0 is written as 5.
        postProcessing.put(key("AngleResolution"), QString::number(l.angleResolution, 'g', 10), QStringLiteral("Deg"));
        postProcessing.resetPrefix();
    }
    return writeResultFileFull(results, nullptr, &postProcessing, description);
}

// --- post-processing ---

bool KestraneCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(key("PostProcessingFile")));
    KestraneLoad& l = m_load;
    if (m_variant == VOX) {
        l.pma = map.getBool(key("PMA"));
        l.originalSystem = map.getBool(key("OriginalSystem"));
        l.norris = map.getBool(key("Norris"));
    }
    // VOX and AF share these two settings and have no plot texts, so they return before the LD
    // part.
    if (m_variant != LD) {
        l.directionStiffness = map.getBool(key("DirectionStiffness"));
        l.angleResolution = map.getDouble(key("AngleResolution"));
        return true;
    }
    // The position of a key is its index in m_plotTexts, which run and plotOptions also rely on.
    static const char* const plotKeys[6] = {"StressDefinition", "StrainDefinition", "StressUnit",
                                            "StrainUnit",       "XAxis",            "YAxis"};
    for (int i = 0; i < 6; ++i)
        m_plotTexts[std::size_t(i)] = map.getString(QLatin1String(plotKeys[i]));
    return true;
}

bool KestraneCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(key("PostProcessingFile"), getPostProcessingFile());
    const KestraneLoad& l = m_load;
    if (m_variant == VOX) {
        map.put(key("PMA"), l.pma);
        map.put(key("OriginalSystem"), l.originalSystem);
        map.put(key("Norris"), l.norris);
    }
    if (m_variant != LD) {
        map.put(key("DirectionStiffness"), l.directionStiffness);
        map.put(key("AngleResolution"), QString::number(l.angleResolution, 'g', 10), QStringLiteral("Deg"));
        return true;
    }
    // Written in the order strain definition, strain unit, stress
    // definition, stress unit, x and y axis.
    static const int order[6] = {1, 3, 0, 2, 4, 5};
    static const char* const plotKeys[6] = {"StressDefinition", "StrainDefinition", "StressUnit",
                                            "StrainUnit",       "XAxis",            "YAxis"};
    // The index picks both key and text, so the changed order cannot mix them up: the first pass
    // takes index 1 for both, the strain definition.
    for (int i : order)
        map.put(QLatin1String(plotKeys[i]), m_plotTexts[std::size_t(i)]);
    return true;
}

bool KestraneCmd::checkPostProcessingParameters()
{
    // Zero is rejected as well as negative values. LD does not use the angle resolution and
    // passes.
    if (m_variant != LD && m_load.angleResolution <= 0.0) {
        m_errorMessage = QStringLiteral("The angle resolution must be positive");
        return false;
    }
    return true;
}

// Works from the stored result map and appends to infoPage, keeping what is already there. The
// post-processing map is emptied first, so no settings from an earlier pass remain; LD leaves
// filling it to the report writer.
bool KestraneCmd::postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage)
{
    const KestraneLoad& l = m_load;
    const WriteTensivarResults writer;
    postProcessingMap.clear();
    if (m_variant == LD) {
        infoPage += writer.writeAverageStrainStressReport(resultMap, postProcessingMap, l.timeStepMode,
                                                          l.deformationType, l.loadAngle, plotOptions());
        return true;
    }
    postProcessingMap.push(key("Parameters"));
    writePostProcessingParameters(postProcessingMap);
    postProcessingMap.resetPrefix();
    if (m_variant == AF)
        infoPage += writer.writeApproximationReport(resultMap, m_bounds, l.directionStiffness, l.angleResolution);
    else
        infoPage += writer.writeEffectiveStiffnessReport(resultMap, l.loadCaseEnabled, l.loadType, l.norris, l.pma,
                                                         l.originalSystem, l.directionStiffness, l.angleResolution,
                                                         l.thermalExpansion);
    return true;
}

AverageReportOptions KestraneCmd::plotOptions() const
{
    // Filled by position, so the order of m_plotTexts must match the field order of
    // AverageReportOptions.
    return {m_plotTexts[0], m_plotTexts[1], m_plotTexts[2], m_plotTexts[3], m_plotTexts[4], m_plotTexts[5]};
}

}  // namespace tessaro
