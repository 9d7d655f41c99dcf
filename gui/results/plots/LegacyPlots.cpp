/*
 * Picks a plot page for a result from its command name, in places also from its module name or
 * input settings, and builds it. buildLegacyPlots walks a chain of exact comparisons in which the
 * first match returns, so a row placed earlier hides later ones that would match too. The pore
 * size and break-through pages are assembled here from number lists in the result map, while the
 * other matches hand the page data to a tab class or builder. Nothing is kept between calls except
 * the fixed set of solver commands.
 */
#include "gui/results/plots/LegacyPlots.h"

#include "gui/plots/GraphWidget.h"
#include "gui/results/plots/AreaHistoVTab.h"
#include "gui/results/plots/ChordLengthGraphTab.h"
#include "gui/results/plots/CurvePoints.h"
#include "gui/results/plots/FilomantDiaTab.h"
#include "gui/results/plots/FilterEffGraphTab.h"
#include "gui/results/plots/FilterGraphTab.h"
#include "gui/results/plots/ForchheimerTab.h"
#include "gui/results/plots/GraphTab.h"
#include "gui/results/plots/KestraneLDPlotTab.h"
#include "gui/results/plots/LayeredVariableTab.h"
#include "gui/results/plots/Stats1GraphTab.h"
#include "gui/results/plots/VolumeHistoVTab.h"

#include <QGridLayout>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>

namespace tessaro {

namespace {

// The set is built on the first call and lives until the program ends, so the returned reference
// stays valid. Lookups are exact and case-sensitive; a name added here reaches LayeredVariableTab
// unless an earlier row of buildLegacyPlots claims it.
const QSet<QString>& layeredSolveCommands()
{
    static const QSet<QString> names = {
        "Hydrelo:SolveDORizize",
        "Hydrelo:SolveDORizizeBrinkman",
        "Hydrelo:SolveDurozoZUVStokes",
        "Hydrelo:SolveDurozoZUVStokesBrinkman",
        "Hydrelo:SolveDurozoZUVNavierStokes",
        "Hydrelo:SolveDurozoZUVNavierStokesBrinkman",
        "Hydrelo:SolveRamixStokes",
        "Hydrelo:SolveRamixStokesBrinkman",
        "Hydrelo:SolveRamixNavierStokes",
        "Hydrelo:SolveRamixNavierStokesBrinkman",
        "Hydrelo:SolveFluent",
        "Hydrelo:SolveZAZStokes",
        "Hydrelo:SolveZAZStokesBrinkman",
        "Hydrelo:SolveZAZNavierStokes",
        "Hydrelo:SolveZAZNavierStokesBrinkman",
        "Rugamer:SolveZAZStokesBrinkman",
        "Rugamer:SolveZAZNavierStokesBrinkman",
        "Rugamer:SolveDORizizeBrinkman",
        "Hydrelo:SolveEFVSIMPLECStokes",
        "Hydrelo:SolveEFVSIMPLECStokesBrinkman",
        "Hydrelo:SolveEFVSIMPLECNavierStokes",
        "Hydrelo:SolveEFVSIMPLECNavierStokesBrinkman",
        "Rugamer:SolveEFVSIMPLECStokesBrinkman",
        "Rugamer:SolveEFVSIMPLECNavierStokesBrinkman",
        "Osmivar:LaplaceDiffusion",
        "Caldovar:SolveCalorvo",
        "Caldovar:SolveVoltavar",
    };
    return names;
}

// Gives the graphs built here the same numeric and "adapted" settings. The graph has no parent
// yet, so the calling code must place or return it.
GraphWidget* legacyGraph(const QString& xCaption, const QString& yCaption)
{
    return new GraphWidget(xCaption, yCaption, 12, 5, 10, QStringLiteral("adapted"), QStringLiteral("adapted"));
}

// Stacks two graphs over the same diameters: the fraction at each diameter above, the cumulative
// fraction and its complement below. Both pore size commands come here and differ only in the x
// caption.
QWidget* poreSizePage(QWidget* viewer, ResultPage& page)
{
    const QString xCaption = page.commandName == QLatin1String("Lacuvar:PorosimetryPSD")
                                 ? QStringLiteral("Pore Throat Diameter [m]")
                                 : QStringLiteral("Pore Diameter [m]");
    SettingsMap result = page.resultMap;
    const std::vector<double> d = result.getDoubleVector(QStringLiteral("MaxDiameter"));
    const std::vector<double> f = result.getDoubleVector(QStringLiteral("VolumeFraction"));
    const std::vector<double> c = result.getDoubleVector(QStringLiteral("VolumeFractionCumulative"));
    GraphWidget::Curve a;
    GraphWidget::Curve b;
    GraphWidget::Curve rest;
    // Points stop at the shortest of the three lists.
    for (std::size_t i = 0; i < std::min({d.size(), f.size(), c.size()}); ++i) {
        a.push_back({d[i], 100.0 * f[i]});
        b.push_back({d[i], 100.0 * c[i]});
        // The complement comes from the cumulative value, so the two lower curves add up to 100 at
        // each diameter. With f = 0.2 and c = 0.75 the three points are 20, 75 and 25 percent.
        rest.push_back({d[i], 100.0 - 100.0 * c[i]});
    }
    GraphWidget* first = legacyGraph(xCaption, QStringLiteral("Volume Fraction [%]"));
    first->addCurve(a);
    GraphWidget* second = legacyGraph(xCaption, QStringLiteral("Cumulative Volume Fraction [%]"));
    second->addCurve(b);
    second->addCurve(rest);
    // Index 0 is the cumulative curve and 1 its complement, following the order of the addCurve
    // calls above; reordering those calls would swap the names.
    second->setCurveName(0, QStringLiteral("pores <= diameter"));
    second->setCurveName(1, QStringLiteral("pores  >  diameter"));
    auto* widget = new QWidget;
    auto* grid = new QGridLayout(widget);
    // The viewer is only the first parent: adding the splitter to the grid below makes it a child
    // of the returned widget, which then deletes it.
    auto* splitter = new QSplitter(Qt::Vertical, viewer);
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    splitter->addWidget(first);
    splitter->addWidget(second);
    grid->addWidget(splitter, 0, 0);
    return widget;
}

// Lists of different lengths can't be paired point by point, so they give an empty curve; the page
// with its axes is still returned rather than null.
QWidget* breakThroughGraph(ResultPage& page)
{
    SettingsMap result = page.resultMap;
    const std::vector<double> times = result.getDoubleVector(QStringLiteral("Times"));
    const std::vector<double> relative = result.getDoubleVector(QStringLiteral("RelativeBreakThrough"));
    GraphWidget* graph = legacyGraph(QStringLiteral("Time [s]"), QStringLiteral("Relative Particle Number"));
    graph->addCurve(times.size() == relative.size() ? makeCurvePoints(times, relative) : GraphWidget::Curve());
    return graph;
}

// The mode is "TimeSeries" unless the experiment is "ComplexLoad", where the stored time step mode
// decides. A complex load without that entry yields an empty mode, and so no page.
QString kestraneLoadMode(ResultPage& page)
{
    SettingsMap input = page.inputMap;
    input.push(QStringLiteral("SolverData"));
    QString mode = QStringLiteral("TimeSeries");
    if (input.getString(QStringLiteral("Experiment"), QString()) == QLatin1String("ComplexLoad"))
        mode = input.getString(QStringLiteral("TimeStepMode"), QString());
    input.pop(1);
    return mode;
}

}  // namespace

QWidget* buildLegacyPlots(QWidget* viewer, ResultPage page)
{
    // This refers into the local page, so page must not be moved from while later rows still
    // compare the command.
    const QString& command = page.commandName;
    if (command == QLatin1String("Lacuvar:WaterShed") || command == QLatin1String("Substrel:ComponentAnalysis"))
        return new VolumeHistoVTab(page);
    if (command == QLatin1String("Lacuvar:GeometricPSD") || command == QLatin1String("Lacuvar:PorosimetryPSD"))
        return poreSizePage(viewer, page);
    if (command == QLatin1String("Stratavo") || command == QLatin1String("Stratavo:TrackParticles"))
        return breakThroughGraph(page);
    if (command == QLatin1String("Hydrelo:SolveForchheimer"))
        return new ForchheimerTab(page);
    if (command == QLatin1String("Substrel:AnalyzeObjects")) {
        auto* tabs = new QTabWidget;
        tabs->addTab(new AreaHistoVTab(page), QStringLiteral("Contact Area Histogram"));
        tabs->addTab(new VolumeHistoVTab(page), QStringLiteral("Volume Histogram"));
        return tabs;
    }
    // One lookup stands for the whole family of solvers; the tab also gets the command, since the
    // solvers share this row.
    if (layeredSolveCommands().contains(command))
        return new LayeredVariableTab(page.resultMap, page.resultFolderPath, command);
    if (command == QLatin1String("Tensivar:SolveKestraneLD")) {
        // Another load mode matches no later row.
        if (kestraneLoadMode(page) == QLatin1String("TimeSeries"))
            return new KestraneLDPlotTab(page);
        return nullptr;
    }
    if (command == QLatin1String("Filomant:FiberDiameterEstimator"))
        return new FilomantDiaTab(page);
    if (command == QLatin1String("Substrel:SaveStatistics"))
        return new Stats1GraphTab(page);
    // This is the one row that tests the module, so it takes whatever Colamer commands the rows
    // above left over. Efficiency is excluded here to reach its own row below.
    if (page.moduleName == QLatin1String("Colamer") && command != QLatin1String("Colamer:Efficiency"))
        return new FilterGraphTab(page);
    if (command == QLatin1String("Colamer:Efficiency"))
        return new FilterEffGraphTab(page);
    if (command == QLatin1String("Colamer-Element:LifeTimeSinglePass"))
        return new FilterGraphTab(page);
    if (command == QLatin1String("Lacuvar:ChordLengthDistribution"))
        return new ChordLengthGraphTab(page);
    if (command == QLatin1String("Imbuvar:CapillaryPressure")) {
        auto* tab = new GraphTab(page, QStringLiteral("Saturation"), QStringLiteral("Pressure"),
                                 QStringLiteral("Saturation"), QStringLiteral("Pressure"));
        // Pa to cm of water and to psi.
        tab->addYUnit(QStringLiteral("cm H2O"), 0.010197162129779282);
        tab->addYUnit(QStringLiteral("psi"), 0.0001450376807894691);
        // The factor turns a fraction into percent, so a saturation of 0.25 reads as 25. In the
        // same way 10000 Pa reads as about 102 cm H2O or 1.45 psi.
        tab->addXUnit(QStringLiteral("%"), 100.0);
        return tab;
    }
    if (command == QLatin1String("Imbuvar:RelativePermeability"))
        return makeRelativePropertyTabs(page, QStringLiteral("RelativePermeability"));
    // Both conductivity commands use the same "RelativeConductivity" name, so the page doesn't
    // tell them apart by it.
    if (command == QLatin1String("Imbuvar:RelativeConductivity") ||
        command == QLatin1String("Imbuvar:RelativeElectricConductivity"))
        return makeRelativePropertyTabs(page, QStringLiteral("RelativeConductivity"));
    if (command == QLatin1String("Imbuvar:RelativeDiffusivity"))
        return makeRelativePropertyTabs(page, QStringLiteral("RelativeDiffusivity"));
    return nullptr;
}

}  // namespace tessaro
