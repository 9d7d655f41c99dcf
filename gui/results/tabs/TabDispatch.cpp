/*
 * Picks the visualisation tab for a result in two steps: command and module name are mapped to a
 * tab class name, and that name is looked up in a table of factories. The name mapping goes
 * through static rows mixed with single checks, and the first hit decides. Because the steps are
 * joined only by a string, a class name must be spelled the same in the mapping and in the table,
 * or no tab is created. Code outside can add factories to the shared table, which has to happen
 * before a tab of that class is requested.
 */
#include "gui/results/tabs/TabDispatch.h"

#include "gui/results/tabs/ElasticityTabs.h"
#include "gui/results/tabs/FieldTabs.h"
#include "gui/results/tabs/GeneratedTabs.h"
#include "gui/results/tabs/ParticleTabs.h"
#include "gui/results/tabs/PoreSpaceTabs.h"
#include "gui/results/tabs/TwoPhaseTabs.h"

#include <functional>
#include <initializer_list>
#include <map>

namespace tessaro {

namespace {

// Compares whole names with exact case, so "Hydrelo:SolveFluent" matches but "hydrelo:solvefluent"
// does not.
bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

const std::initializer_list<const char*> flowCommands = {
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
    "Rugamer:SolveParpacStokesBrinkman",
    "Rugamer:SolveParpacNavierStokesBrinkman",
    "Rugamer:SolveDORizizeBrinkman",
    "Hydrelo:SolveParpacStokes",
    "Hydrelo:SolveParpacNavierStokes",
    "Hydrelo:SolveParpacStokesBrinkman",
    "Hydrelo:SolveParpacNavierStokesBrinkman",
    "Hydrelo:SolveEFVSIMPLECStokes",
    "Hydrelo:SolveEFVSIMPLECStokesBrinkman",
    "Hydrelo:SolveEFVSIMPLECNavierStokes",
    "Hydrelo:SolveEFVSIMPLECNavierStokesBrinkman",
    "Rugamer:SolveEFVSIMPLECStokesBrinkman",
    "Rugamer:SolveEFVSIMPLECNavierStokesBrinkman",
};

// One row per command name; the first match wins.
struct Row
{
    // An initializer_list only refers to its elements. The braces in the static tables below keep
    // their arrays alive as long as the rows; a list assigned from a temporary later on would
    // dangle.
    std::initializer_list<const char*> commands;
    const char* tab;
};

// Checked before all other rules. A command listed here therefore never reaches the module checks
// further down.
const Row namedRows[] = {
    {{"Lacuvar:GeometricPSD", "Lacuvar:PorosimetryPSD"}, "PoreSizeVTab"},
    {{"Lacuvar:OpenAndClosedPorosity"}, "OpenClosedPVTab"},
    {{"Lacuvar:WaterShed"}, "WaShedVTab"},
    {{"Lacuvar:EDT"}, "EuclideanDistanceVTab"},
    {{"Lacuvar:ChordLengthDistribution"}, "ChordLengthDistributionVTab"},
    {{"Lacuvar:Path"}, "PercolationPathVTab"},
    {{"Substrel:ComponentAnalysis"}, "ConComVTab"},
    {{"Substrel:2DStatistics"}, "Stats2DVTab"},
    {{"Substrel:SaveStatistics"}, "Stats1DVTab"},
};

const Row laterRows[] = {
    {{"Osmivar:KnudsenDiffusion"}, "KnudsenDiffVTab"},
    {{"Osmivar:LaplaceDiffusion", "Osmivar:SimulateDiffusion", "Caldovar:SolveCalorvo", "Caldovar:SolveVoltavar"},
     "DiffusionVTab"},
    {{"Caldovar:KestraneThermo"}, "KestraneConVTab"},
};

const Row twoPhaseRows[] = {
    {{"Imbuvar:DynamicSaturation", "Imbuvar:CapillaryPressure"}, "ImbuvarVTab"},
    {{"Imbuvar:RelativePermeability", "Imbuvar:RelativeDiffusivity", "Imbuvar:RelativeConductivity",
      "Imbuvar:RelativeElectricConductivity"},
     "RelativePropVTab"},
};

const Row generationRows[] = {
    {{"Stratavo", "Stratavo:TrackParticles"}, "StratavoVTab"},
    {{"Tensivar:SolveAbaqus", "Tensivar:SolveKestraneLD", "Tensivar:SolveKestraneVOX"}, "KestraneVTab"},
    {{"Nemavo:CreateTAD", "Nemavo:PileTAD", "Psammel:CreateTAD", "Psammel:PileTAD", "Chartane:Random",
      "Chartane:LayDown"},
     "TadCreateVTab"},
    {{"Stipavo:Pile", "Stipavo:Pack", "Psammel:RozoDezovaz", "Psammel:PileSpheres"}, "StipavoVTab"},
    {{"RuziriDevo:RandomFoam"}, "SpumavoVTab"},
};

// Taking the table by reference lets the compiler deduce its length N, so rows can be added
// without changing a count. Null means that no row matched and the caller goes on with its next
// rule.
template <std::size_t N>
const char* match(const QString& command, const Row (&rows)[N])
{
    for (const Row& row : rows)
        if (isOneOf(command, row.commands))
            return row.tab;
    return nullptr;
}

// The unnamed int is ignored; it is there so that these tabs fit the same factory signature as
// FilterVTab, which needs the argument.
template <typename T>
VisualisationTab* make(ResultPage page, int)
{
    return new T(std::move(page));
}

using Factory = VisualisationTabFactory;

// The tab classes of this build.
std::map<QString, Factory>& factories()
{
    // A function-local static is built on the first call, so registration also works from static
    // initialisers of other source files, whatever order they run in.
    static std::map<QString, Factory> table = {
        {QStringLiteral("FlowVTab"), make<FlowVTab>},
        {QStringLiteral("DiffusionVTab"), make<DiffusionVTab>},
        {QStringLiteral("SonivarTab"), make<SonivarTab>},
        {QStringLiteral("KnudsenDiffVTab"), make<KnudsenDiffVTab>},
        {QStringLiteral("FilterEffVTab"), make<FilterEffVTab>},
        {QStringLiteral("FilterVTab"), [](ResultPage page, int mode) -> VisualisationTab* {
             // Needs a lambda of its own because this constructor takes the mode as a second
             // parameter, which make() would drop.
             return new FilterVTab(std::move(page), mode);
         }},
        {QStringLiteral("StratavoVTab"), make<StratavoVTab>},
        {QStringLiteral("PoreSizeVTab"), make<PoreSizeVTab>},
        {QStringLiteral("WaShedVTab"), make<WaShedVTab>},
        {QStringLiteral("OpenClosedPVTab"), make<OpenClosedPVTab>},
        {QStringLiteral("ConComVTab"), make<ConComVTab>},
        {QStringLiteral("PercolationPathVTab"), make<PercolationPathVTab>},
        {QStringLiteral("EuclideanDistanceVTab"), make<EuclideanDistanceVTab>},
        {QStringLiteral("ChordLengthDistributionVTab"), make<ChordLengthDistributionVTab>},
        {QStringLiteral("Stats1DVTab"), make<Stats1DVTab>},
        {QStringLiteral("Stats2DVTab"), make<Stats2DVTab>},
        {QStringLiteral("TadCreateVTab"), make<TadCreateVTab>},
        {QStringLiteral("AnaTadVTab"), make<AnaTadVTab>},
        {QStringLiteral("SpumavoVTab"), make<SpumavoVTab>},
        {QStringLiteral("StipavoVTab"), make<StipavoVTab>},
        {QStringLiteral("FiberOrientationVTab"), make<FiberOrientationVTab>},
        {QStringLiteral("KestraneVTab"), make<KestraneVTab>},
        {QStringLiteral("KestraneConVTab"), make<KestraneConVTab>},
        {QStringLiteral("ImbuvarVTab"), make<ImbuvarVTab>},
        {QStringLiteral("RelativePropVTab"), make<RelativePropVTab>},
    };
    return table;
}

}  // namespace

// The page is a by-value copy, so the references to its names below stay valid for the whole call.
// An empty result means that no tab fits.
QString visualisationTabClass(ResultPage page, int* argument)
{
    // Reset first, so that every return except the single-pass one leaves the caller with 0.
    if (argument)
        *argument = 0;
    const QString& command = page.commandName;
    const QString& module = page.moduleName;
    const auto found = [](const char* tab) { return QString::fromLatin1(tab); };
    if (const char* tab = match(command, namedRows))
        return found(tab);
    if (command == QLatin1String("Substrel:AnalyzeObjects")) {
        // A missing key reads as 0; any other mode has nothing to load.
        const QString key = QStringLiteral("ObjectMode");
        const unsigned mode = page.inputMap.contains(key) ? page.inputMap.getUInt(key) : 0u;
        return mode == 0 ? found("AnaTadVTab") : QString();
    }
    if (const char* tab = match(command, laterRows))
        return found(tab);
    if (isOneOf(command, flowCommands))
        return found("FlowVTab");
    if (const char* tab = match(command, twoPhaseRows))
        return found(tab);
    // The module alone is enough here: a command of "Colamer" other than "Colamer:Efficiency" gets
    // the life-time tab with argument 0.
    if (module == QLatin1String("Colamer"))
        return found(command == QLatin1String("Colamer:Efficiency") ? "FilterEffVTab" : "FilterVTab");
    // The same tab class as above, but argument 1 switches it to its single-pass form.
    if (command == QLatin1String("Colamer-Element:LifeTimeSinglePass")) {
        if (argument)
            *argument = 1;
        return found("FilterVTab");
    }
    if (const char* tab = match(command, generationRows))
        return found(tab);
    if (module == QLatin1String("Sonivar"))
        return found("SonivarTab");
    // This class has no entry in the built-in table, so creation yields null until a factory is
    // registered under exactly this name.
    if (command == QLatin1String("createMasterTsr.m"))
        return found("MasterTsrVisTab");
    if (command == QLatin1String("Filomant:FiberParameterEstimator"))
        return found("FiberOrientationVTab");
    return QString();
}

// Registering a name a second time replaces the earlier factory, including a built-in one.
void registerVisualisationTab(const QString& tabClass, VisualisationTabFactory factory)
{
    factories()[tabClass] = std::move(factory);
}

VisualisationTab* createVisualisationTab(ResultPage page)
{
    int argument = 0;
    // Passes a copy, since the page is still needed for the constructor and is moved only in the
    // last line.
    const QString tab = visualisationTabClass(page, &argument);
    const auto& table = factories();
    const auto it = table.find(tab);
    // Covers an empty class name, a name nobody registered and a registered but empty
    // std::function, which would throw when called.
    if (it == table.end() || !it->second)
        return nullptr;
    return it->second(std::move(page), argument);
}

}  // namespace tessaro
