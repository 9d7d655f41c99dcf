/*
 * Moves the settings and results of a flow computation between settings maps, typed fields and the
 * solver's input deck. RamixSolverParameters drives the smaller option groups: readParameters()
 * fills them from a map of a given release, check() refuses unusable combinations, and writeDeck()
 * lets the groups put their keys into one .pde file for a direction. readExpertKeys() relies on
 * the fluid fraction that readParameters() computes, and with Brinkman writeFlowResistivityFile()
 * has to run before writeDeck(), which names its file. RamixFlowResults goes the other way: it
 * takes solver output per direction and stores it in a result map or restores it from one.
 */
#include "modules/flow/commands/RamixRecords.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "modules/flow/commands/FlowCmdDetail.h"
#include "solverrun/commands/RestartFileCheck.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/TSTufLib/TufFile.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>

namespace tessaro {

namespace {

using detail::letters;
using detail::suffixes;
using detail::letter;
using detail::chosenFluidBlock;
using detail::materialBlock;

// Indexed by the flow direction, 0 to 2; the word goes into the deck as the value of
// FlowDirection.
const char* const directionWords[3] = {"x", "y", "z"};

}  // namespace

// --- boundary ---

double RamixBoundaryOptions::velocity() const
{
    // The flow rate is in l/min and the area in cm^2, and 1 l/min through 1 cm^2 is 1/6 m/s, hence
    // the division by 6. For example, 6 l/min through 2 cm^2 gives 6 / 2 / 6 = 0.5 m/s. The area
    // has to be non-zero here, which check() ensures for the FlowRate experiment.
    return experiment == QLatin1String("FlowRate") ? flowRate / flowArea / 6.0 : meanVelocity;
}

// Expects the map to be positioned inside the solver data block already; readParameters() pushes
// that prefix before the call. Missing keys fall back to zero, false or an empty string, and
// check() later decides whether the combination can be used.
void RamixBoundaryOptions::read(SettingsMap& map, int release)
{
    pressureDifference = map.getDouble(keys::PressureDifference, 0.0);
    meanVelocity = map.getDouble(keys::MeanVelocity, 0.0);
    flowRate = map.getDouble(keys::FlowRate, 0.0);
    flowArea = map.getDouble(keys::FlowArea, 0.0);
    experiment = map.getString(keys::ExperimentIO, QString());
    addInletOutlet = map.getBool(keys::AddInletOutlet, false);
    inletLength = map.getInt(keys::InletLength, 0);
    // Maps older than Release2015 are given no outlet length, so for them only the inlet length
    // can satisfy the inlet/outlet rule in check().
    outletLength = release >= Release2015 ? map.getInt(keys::OutletLength, 0) : 0;
    normalBc = map.getString(keys::NormalBcType, QString());
    // An older map without a boundary type means periodic. From Release2015 on the string stays
    // empty when the key is absent.
    if (normalBc.isEmpty() && release < Release2015)
        normalBc = QStringLiteral("Periodic");
    for (std::size_t i = 0; i < 6; ++i)
        tangentialBc[i] = map.getString(keys::TangentialBc[i], QString());
}

// Puts the values in the units that velocity() counts on, so a change of unit here has to be
// matched by its conversion factor. Both lengths are stored even while addInletOutlet is off,
// which keeps the numbers when the option is switched on again.
void RamixBoundaryOptions::write(SettingsMap& map) const
{
    map.put(keys::PressureDifference, pressureDifference, QStringLiteral("Pa"));
    map.put(keys::MeanVelocity, meanVelocity, QStringLiteral("m/s"));
    map.put(keys::FlowRate, flowRate, QStringLiteral("l/min"));
    map.put(keys::FlowArea, flowArea, QStringLiteral("cm^2"));
    map.put(keys::ExperimentIO, experiment);
    map.put(keys::AddInletOutlet, addInletOutlet);
    map.put(keys::InletLength, inletLength);
    map.put(keys::OutletLength, outletLength);
    map.put(keys::NormalBcType, normalBc);
    for (std::size_t i = 0; i < 6; ++i)
        map.put(keys::TangentialBc[i], tangentialBc[i]);
}

// Tests the rules one after the other and stops at the first that fails, so error holds a single
// message. On success error is left untouched.
bool RamixBoundaryOptions::check(QString& error, bool navier) const
{
    const bool pressureDrop = experiment == QLatin1String("PressureDrop");
    // VinPout is combined only with experiments that give a velocity, either directly or from a
    // flow rate.
    if (normalBc == QLatin1String("VinPout") && pressureDrop) {
        error = QStringLiteral("VinPout flow boundary conditions requires a mean velocity or flow rate experiment");
        return false;
    }
    if (navier && (normalBc == QLatin1String("Periodic") || normalBc == QLatin1String("Symmetric")) && !pressureDrop) {
        error = QStringLiteral("Navier-Stokes requires a pressure drop experiment for periodic or symmetric flow "
                               "boundary conditions");
        return false;
    }
    if (addInletOutlet && inletLength == 0 && outletLength == 0) {
        error = QStringLiteral("If inlet/outlet is enabled then the inlet length or the outlet length has to be "
                               "greater than zero.");
        return false;
    }
    // The flow rate becomes a velocity over the area.
    if (experiment == QLatin1String("FlowRate") && !(flowArea > 0.0)) {
        // The negated comparison above also catches NaN, and it keeps velocity() from dividing by
        // zero.
        error = QStringLiteral("Flow area has to be > 0");
        return false;
    }
    return true;
}

void RamixBoundaryOptions::writeDeck(SettingsMap& deck, int direction) const
{
    // The direction has to be 0, 1 or 2, since it indexes the word table and the tangential
    // arrays.
    deck.put(keys::FlowDirection, QString::fromLatin1(directionWords[direction]));
    deck.put(keys::PressureDifference, pressureDifference);
    // With a PressureDrop experiment the velocity key is left out of the deck, so that the
    // pressure difference alone drives the flow. The other experiments put the velocity in m/s,
    // converted from the flow rate where needed.
    if (experiment != QLatin1String("PressureDrop"))
        deck.put(keys::MeanVelocity, velocity());
    deck.put(keys::FlowBoundary, normalBc);
    // Each direction owns two neighbouring entries of the tangential arrays, one for each
    // remaining axis in x, y, z order. For direction 1 (y) the loop skips axis 1 and uses entry 2
    // for x and entry 3 for z.
    int t = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == direction)
            continue;
        deck.put(keys::TangentialBoundary[std::size_t(2 * direction + t)], tangentialBc[std::size_t(2 * direction + t)]);
        ++t;
    }
    // The lengths count only while the option is on; otherwise the deck gets zeros, whatever
    // lengths are still stored in the fields.
    deck.put(keys::InletLength, addInletOutlet ? inletLength : 0);
    deck.put(keys::OutletLength, addInletOutlet ? outletLength : 0);
}

// --- solver options ---

const QStringList& RamixSolverOptions::stoppingCriterionNames()
{
    // The length of this list is the upper limit for checkInterval in check(), so adding or
    // removing a name also changes the accepted range.
    static const QStringList names{QStringLiteral("HIGH_PERMEABILITY"), QStringLiteral("PERMEABILITY"),
                                   QStringLiteral("LOW_PERMEABILITY")};
    return names;
}

const QStringList& RamixSolverOptions::refinementNames()
{
    // The position in this list is the value of the refinement field: 0 for ENABLED, 1 for
    // DISABLED, 2 for MANUAL. Code below compares with the literal 2, so the order must not
    // change.
    static const QStringList names{QStringLiteral("ENABLED"), QStringLiteral("DISABLED"), QStringLiteral("MANUAL")};
    return names;
}

// Brings three generations of maps to one set of fields. Options that a generation does not have
// get fixed values, so that check() and writeDeck() need not know the release.
void RamixSolverOptions::read(SettingsMap& map, int release)
{
    // Before Release2017 the same value was stored under the key Accuracy.
    tolerance = release >= Release2017 ? map.getDouble(keys::Tolerance, 0.0) : map.getDouble(keys::Accuracy, 0.0);
    maxIterations = map.getInt(keys::MaxNumberOfIterations, 0);
    maxRunTime = map.getDouble(keys::MaximalSolverRunTime, 0.0);
    if (release < Release2015) {
        // Older maps carry no switches for the stopping criteria. The tolerance is turned on for
        // them, which also satisfies the rule in check() that at least one criterion is active.
        useTolerance = true;
        useErrorBound = useMaxIterations = useMaxTime = useLateral = false;
        threshold = 0.1;
        checkInterval = 1;
        // In these maps Optimization and Regular are booleans. From Release2015 on the choices are
        // words, which are read after the branches.
        speed = map.getBool(keys::Optimization, false);
        regularGrid = map.getBool(keys::Regular, false);
        numberOfRefinements = 0;
        // These maps carry no refinement mode; their refinement is the manual one.
        refinement = 2;
    } else if (release == Release2015) {
        useMaxIterations = map.getBool(keys::UseMaxIterations, false);
        useMaxTime = map.getBool(keys::UseMaxTime, false);
        useTolerance = map.getBool(keys::UseAccuracy, false);
        useErrorBound = false;
        errorBound = 0.01;
        // The map counts from 0 while checkInterval counts from 1: a stored 0 becomes 1 and a
        // stored 2 becomes 3, the largest value check() accepts.
        checkInterval = map.getInt(keys::StoppingCriterion, 0) + 1;
        useLateral = false;
        refinement = 2;
        numberOfRefinements = map.getInt(keys::Refinement, 0);
        threshold = map.getDouble(keys::Threshold, 0.0);
    } else {
        useMaxIterations = map.getBool(keys::UseMaxIterations, false);
        useMaxTime = map.getBool(keys::UseMaxTime, false);
        useTolerance = map.getBool(keys::UseTolerance, false);
        useErrorBound = map.getBool(keys::UseErrorBound, false);
        errorBound = map.getDouble(keys::ErrorBound, 0.0);
        // No interval is read from the map here; readCheckInterval() can replace this value with
        // one from the expert keys.
        checkInterval = 2;
        useLateral = map.getBool(keys::UseLateral, false);
        // An unknown or missing name gives -1. check() refuses it, while write() would store it as
        // DISABLED.
        refinement = int(refinementNames().indexOf(map.getString(keys::Refinement, QString())));
        if (refinement == 2) {
            numberOfRefinements = map.getInt(keys::NumberOfRefinements, 0);
            threshold = map.getDouble(keys::Threshold, 0.0);
        } else {
            // Outside the manual mode the two values are fixed. write() leaves them out in that
            // case, and reading the map again arrives at the same numbers.
            numberOfRefinements = 10;
            threshold = 0.1;
        }
    }
    if (release >= Release2015) {
        // Only the exact word "Speed" selects speed; any other text, or a missing key, means
        // memory. The grid type below works the same way.
        speed = map.getString(keys::Optimization, QString()) == QLatin1String("Speed");
        regularGrid = map.getString(keys::GridType, QString()) == QLatin1String("RegularGrid");
    }
    relaxation = map.getDouble(keys::Relaxation, 0.0);
}

// Stores the layout that the last branch of read() understands, whatever release the values came
// from. A map written here therefore has to be read back with a release after 2015, and for the
// tolerance key with Release2017 or later.
void RamixSolverOptions::write(SettingsMap& map) const
{
    map.put(keys::Tolerance, tolerance);
    map.put(keys::ErrorBound, errorBound);
    map.put(keys::MaxNumberOfIterations, maxIterations);
    map.put(keys::MaximalSolverRunTime, maxRunTime, QStringLiteral("h"));
    map.put(keys::UseTolerance, useTolerance);
    map.put(keys::UseErrorBound, useErrorBound);
    map.put(keys::UseMaxIterations, useMaxIterations);
    map.put(keys::UseMaxTime, useMaxTime);
    map.put(keys::UseLateral, useLateral);
    map.put(keys::Optimization, speed ? QStringLiteral("Speed") : QStringLiteral("Memory"));
    map.put(keys::GridType, regularGrid ? QStringLiteral("RegularGrid") : QStringLiteral("Ramix-Tree"));
    map.put(keys::Relaxation, relaxation);
    map.put(keys::Refinement, refinement >= 0 && refinement < 3 ? refinementNames()[refinement]
                                                                 : QStringLiteral("DISABLED"));
    // The count and the threshold belong to the manual mode only, matching the test in read().
    if (refinement == 2) {
        map.put(keys::NumberOfRefinements, numberOfRefinements);
        map.put(keys::Threshold, threshold);
    }
}

bool RamixSolverOptions::check(QString& error) const
{
    // Without an active criterion the deck would name no condition for ending the iterations, even
    // if the limits themselves have values.
    if (!useTolerance && !useErrorBound && !useMaxIterations && !useMaxTime) {
        error = QStringLiteral("Please choose at least one stopping criterion!");
        return false;
    }
    if (numberOfRefinements < 0) {
        error = QStringLiteral("Number of Refinements has to be greater than zero!");
        return false;
    }
    if (threshold < 0.0) {
        error = QStringLiteral("Threshold for Refinement has to be between 0 and 1!");
        return false;
    }
    // A map without the relaxation key gives 0.0 from read(), so it is refused here instead of
    // reaching the solver.
    if (relaxation < 0.0001 || relaxation > 1.5) {
        error = QStringLiteral("Relaxation value should be between 0.001 and 1.5!");
        return false;
    }
    if (checkInterval < 1 || checkInterval > stoppingCriterionNames().size()) {
        error = QStringLiteral("Please choose one of the stopping criterions for the key \"StoppingCriterion\": ")
                + stoppingCriterionNames().join(QStringLiteral(", ")) + QStringLiteral(" !");
        return false;
    }
    // This is where the -1 for an unknown refinement name is caught. It comes last, so other
    // problems are reported first.
    if (refinement < 0 || refinement > 2) {
        error = QStringLiteral("Please choose one of the Refinement modes: ") + refinementNames().join(QStringLiteral(", "))
                + QStringLiteral(" !");
        return false;
    }
    return true;
}

void RamixSolverOptions::readCheckInterval(SettingsMap& expert)
{
    // The present value serves as the default, so an expert map without the key changes nothing.
    // It has to run after read(), which sets checkInterval anew.
    checkInterval = expert.getInt(keys::CheckInterval, checkInterval);
}

void RamixSolverOptions::writeDeck(SettingsMap& deck) const
{
    deck.put(keys::StoppingTolerance, tolerance);
    deck.put(keys::StoppingErrorBound, errorBound);
    deck.put(keys::MaxIterationNumber, maxIterations);
    // The field holds hours and the deck gets seconds: 2.5 h becomes 9000.
    deck.put(keys::MaxRunTime, maxRunTime * 3600.0);
    // Switches go into the deck as 0 or 1 instead of words for true and false, hence the
    // conversions to int.
    deck.put(keys::UseTolerance, int(useTolerance));
    deck.put(keys::UseErrorBound, int(useErrorBound));
    deck.put(keys::UseMaxIterations, int(useMaxIterations));
    deck.put(keys::UseMaxTime, int(useMaxTime));
    deck.put(keys::UseLateral, int(useLateral));
    deck.put(keys::CheckInterval, checkInterval);
    deck.put(keys::Optimization, int(speed));
    deck.put(keys::Regular, int(regularGrid));
    deck.put(keys::Relaxation, relaxation);
    // Guards the list access: an index outside 0 to 2 gives an empty value rather than reading
    // beyond the list.
    deck.put(keys::Refinement, refinement >= 0 && refinement < 3 ? refinementNames()[refinement] : QString());
    deck.put(keys::NumberOfRefinements, numberOfRefinements);
    deck.put(keys::Threshold, threshold);
}

// --- expert ---

void RamixExpertOptions::read(SettingsMap& expert)
{
    // Several defaults below depend on navier and fluidVolumeFraction, which are not read here.
    // The owner has to set both fields first, or the defaults follow stale values.
    levels = expert.getInt(keys::Levels, 0);
    writeStructure = expert.getBool(keys::WriteStructure, false);
    showResidual = expert.getBool(keys::ShowResidual, false);
    shiftToCenter = expert.getBool(keys::ShiftToCenter, true);
    useLongIndex = expert.getBool(keys::UseLongIndex, false);
    interfaceDistance = expert.getInt(keys::InterfaceDistance, 1);
    neighborhood = expert.getInt(keys::Neighborhood, 1);
    // The default depends on the equation: 4 with Navier-Stokes and 0 otherwise. A value in the
    // map takes precedence over either.
    maxAspectRatio = expert.getInt(keys::MaxAspectRatio, navier ? 4 : 0);
    maxCellSize = expert.getInt(keys::MaxCellSize, 0);
    const std::vector<double> velocity =
        expert.contains(keys::RelaxationVelocity) ? expert.getDoubleVector(keys::RelaxationVelocity) : std::vector<double>();
    // Only a vector of exactly three numbers is taken. A missing key or any other length gives 1.0
    // for all three components.
    relaxationVelocity = velocity.size() == 3 ? std::array<double, 3>{velocity[0], velocity[1], velocity[2]}
                                              : std::array<double, 3>{1.0, 1.0, 1.0};
    relaxationPressure = expert.getDouble(keys::RelaxationPressure, 1.0);
    referenceMemoryUsage = expert.getInt(keys::ReferenceMemoryUsage, 0);
    alternating = expert.getBool(keys::Alternating, true);
    // Sparse blocks are the default when the chosen fluid fills less than half of the volume. A
    // fraction of 0.3 turns them on, 0.5 does not. With no structure loaded the fraction is 0,
    // which turns them on as well.
    useSparseBlocks = expert.getBool(keys::UseSparseBlocks, fluidVolumeFraction < 0.5);
    equalization = expert.getBool(keys::Equalization, true);
    volumetricRatio = expert.getBool(keys::VolumetricRatio, navier);
    checkInterval = expert.getInt(keys::CheckInterval, navier ? 4 : 2);
}

void RamixExpertOptions::writeDeck(SettingsMap& deck) const
{
    deck.put(keys::Levels, levels);
    deck.put(keys::WriteStructure, int(writeStructure));
    deck.put(keys::ShowResidual, int(showResidual));
    deck.put(keys::Alternating, int(alternating));
    deck.put(keys::ShiftToCenter, int(shiftToCenter));
    deck.put(keys::UseLongIndex, int(useLongIndex));
    deck.put(keys::InterfaceDistance, interfaceDistance);
    deck.put(keys::Neighborhood, neighborhood);
    deck.put(keys::MaxAspectRatio, maxAspectRatio);
    deck.put(keys::MaxCellSize, maxCellSize);
    deck.put(keys::RelaxationVelocity, std::vector<double>(relaxationVelocity.begin(), relaxationVelocity.end()));
    deck.put(keys::RelaxationPressure, relaxationPressure);
    deck.put(keys::ReferenceMemoryUsage, referenceMemoryUsage);
    deck.put(keys::UseSparseBlocks, int(useSparseBlocks));
    deck.put(keys::Equalization, int(equalization));
    deck.put(keys::VolumetricRatio, int(volumetricRatio));
    deck.put(keys::CheckInterval, checkInterval);
}

// --- run options ---

void RamixRunOptions::read(SettingsMap& map, int release)
{
    parallel.read(map);
    discardTemporaryFiles = map.getBool(keys::DiscardTemporaryFiles, false);
    // The release test comes first, so for older maps the option is off without the key being
    // looked up.
    doNotAnalyzeGeometry = release >= Release2017 && map.getBool(keys::DoNotAnalyzeGeometry, false);
    restartFileName = map.getString(keys::RestartFileName, QString());
    restart = map.getBool(keys::Restart, false);
}

void RamixRunOptions::write(SettingsMap& map) const
{
    parallel.write(map);
    map.put(keys::DiscardTemporaryFiles, discardTemporaryFiles);
    map.put(keys::DoNotAnalyzeGeometry, doNotAnalyzeGeometry);
    map.put(keys::Restart, int(restart));
    map.put(keys::RestartFileName, restartFileName);
}

bool RamixRunOptions::checkRestart(const QString& resultFileName, QString& error) const
{
    // A restart counts only when it is switched on and a file is named. writeDeck() uses the same
    // condition, so a name left over from an earlier run is neither checked nor passed on.
    if (!restart || restartFileName.isEmpty())
        return true;
    return checkRestartResultFile(restartFileName, std::nullopt, QString(), resultFileName, error);
}

void RamixRunOptions::writeDeck(SettingsMap& deck, const QString& /*resultName*/, int direction) const
{
    // The thread count of the parallel settings is what the solver receives as its number of
    // processes.
    deck.put(keys::NumberOfProcesses, parallel.getNumberOfThreads());
    if (restart && !restartFileName.isEmpty()) {
        // A relative name is resolved against the project folder, while an absolute one is kept as
        // it is.
        const QFileInfo file(QDir(getProjectFolder()).absoluteFilePath(restartFileName));
        // Only the last extension is removed, so "run.1.abc" gives "run.1". The solution is then
        // expected in a folder of that name beside the result file, as "run.1" plus the suffix of
        // the direction and ".vap".
        const QString base = file.completeBaseName();
        deck.put(keys::LoadRestartFile, file.absolutePath() + QLatin1Char('/') + base + QLatin1Char('/') + base
                                            + QString::fromLatin1(suffixes[direction]) + QStringLiteral(".vap"));
    }
    deck.put(keys::DiscardTemporaryFiles, int(discardTemporaryFiles));
    deck.put(keys::DoNotAnalyzeGeometry, int(doNotAnalyzeGeometry));
}

// --- parameters ---

void RamixSolverParameters::readParameters(SettingsMap& map, int release)
{
    // Newer maps describe each of the 16 material ids in a block of its own; older ones have a
    // single fluid and a list of permeabilities.
    if (release >= Release2015) {
        temperature = map.getDouble(keys::path(keys::ConstituentMaterials, keys::Temperature), 0.0);
        for (int i = 0; i < 16; ++i) {
            const std::size_t s = std::size_t(i);
            const QString prefix = materialBlock(i);
            materials[s].read(map, release, prefix);
            // Fluid values are read only for materials that carry a fluid; writeParameters()
            // applies the same test, so both sides agree on which blocks exist.
            if (materials[s].hasFluid)
                fluidProperties[s].read(map, release, prefix + QStringLiteral(":FluidProperties"));
            if (!brinkman)
                continue;
            // Type 3 has no permeability in maps after Release2015, and writeParameters() stores
            // none for it. Marking it as not defined avoids reading a block that is not there.
            if (release > Release2015 && materials[s].materialType == 3)
                permeabilities[s].setState(PropertyState::NotDefined);
            else
                permeabilities[s].read(map, release, prefix + QStringLiteral(":Permeability"));
        }
        chosenFluid = map.getString(keys::path(chosenFluidBlock, keys::Fluid), QString());
        density = map.getDouble(keys::path(chosenFluidBlock, keys::Density), 0.0);
        viscosity = map.getDouble(keys::path(chosenFluidBlock, keys::Viscosity), 0.0);
    } else {
        // Every push in this function has its own pop(1). Leaving one out would make all later
        // keys resolve under the wrong prefix.
        map.push(keys::Parameters);
        chosenFluid = QStringLiteral("Manual");
        viscosity = map.getDouble(keys::FluidViscosity, 0.0);
        density = map.getDouble(keys::FluidDensity, 0.0);
        temperature = map.getDouble(keys::FluidTemperature, 0.0);
        map.pop(1);
        // Id 0 is the fluid itself in older maps, with the one density and viscosity they hold.
        // Ids 1 to 15 start as solids and may become porous below.
        materials[0].makeFluid(QStringLiteral("Manual"));
        fluidProperties[0].setValues(density, viscosity);
        map.push(keys::Permeabilities);
        permeabilities[0].setIsotropic(0.0);
        for (int i = 1; i < 16; ++i) {
            const std::size_t s = std::size_t(i);
            materials[s].makeSolid(QStringLiteral("Manual"));
            if (!brinkman)
                continue;
            const QString k = keys::Material + QString::number(i);
            const std::vector<double> v = map.contains(k) ? map.getDoubleVector(k) : std::vector<double>();
            // Three numbers are the x, y and z permeabilities and one number stands for all of
            // them. Any other count, including a missing key, gives zero, which leaves the
            // material solid.
            if (v.size() == 3)
                permeabilities[s].setAnisotropic(v[0], v[1], v[2]);
            else
                permeabilities[s].setIsotropic(v.size() == 1 ? v[0] : 0.0);
            // A single non-zero component is enough to make the solid porous. It then takes the
            // same fluid values as id 0, because these maps know no second fluid.
            if (permeabilities[s].component(0) != 0.0 || permeabilities[s].component(1) != 0.0
                || permeabilities[s].component(2) != 0.0) {
                materials[s].setManualPorous();
                fluidProperties[s].setValues(density, viscosity);
            }
        }
        map.pop(1);
    }
    // Has to come before poreIds() is used below, as that compares the labels with the chosen
    // fluid.
    buildFluidLabels();

    map.push(keys::SolverData);
    boundary.read(map, release);
    run.read(map, release);
    solver.read(map, release);
    map.pop(1);

    expert.navier = navier;
    // Reset before summing, so that reading a second time does not add to the old fraction.
    // Without a loaded structure it stays zero.
    expert.fluidVolumeFraction = 0.0;
    if (const VG* grid = TS::instance().getVG()) {
        for (int id : poreIds())
            expert.fluidVolumeFraction += grid->volumeFraction(id);
    }
}

// Gives each material id a label for its fluid. Named fluids keep their name; manual ones are
// numbered by distinct pairs of viscosity and density, in the order of the ids. If ids 0 and 3
// share one pair and id 1 has another, all three manual, the labels are Manual1 for 0 and 3 and
// Manual2 for 1.
void RamixSolverParameters::buildFluidLabels()
{
    std::map<std::pair<double, double>, int> numbers;
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        if (materials[s].fluidName != QLatin1String("Manual")) {
            fluidLabels[s] = materials[s].fluidName;
            continue;
        }
        // The pair is compared exactly, so two manual fluids that differ in the last digit get
        // different numbers.
        const std::pair<double, double> pair{fluidProperties[s].viscosity(), fluidProperties[s].density()};
        const auto found = numbers.find(pair);
        const int number = found != numbers.end() ? found->second : int(numbers.size());
        if (found == numbers.end())
            numbers.emplace(pair, number);
        fluidLabels[s] = QStringLiteral("Manual") + QString::number(number + 1);
    }
    // A bare "Manual" means the first manual fluid. Adding the number makes it comparable with the
    // labels; a name that already has one is left alone.
    if (chosenFluid == QLatin1String("Manual"))
        chosenFluid += QLatin1Char('1');
}

// Returns, in ascending order, the ids of type 0 whose label is the chosen fluid. Materials of
// that type holding a different fluid are left out, so they do not count towards the fluid
// fraction.
std::vector<int> RamixSolverParameters::poreIds() const
{
    std::vector<int> ids;
    for (int i = 0; i < 16; ++i)
        if (materials[std::size_t(i)].materialType == 0 && fluidLabels[std::size_t(i)] == chosenFluid)
            ids.push_back(i);
    return ids;
}

// Stores the block layout that readParameters() expects from Release2015 on, also for values that
// came from an older map. The expert options are not part of it.
void RamixSolverParameters::writeParameters(SettingsMap& map)
{
    map.put(keys::path(keys::ConstituentMaterials, keys::Temperature), temperature, QStringLiteral("K"));
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        const QString prefix = materialBlock(i);
        materials[s].write(map, prefix);
        if (materials[s].hasFluid)
            fluidProperties[s].write(map, prefix + QStringLiteral(":FluidProperties"));
        if (brinkman && materials[s].materialType != 3)
            permeabilities[s].write(map, prefix + QStringLiteral(":Permeability"));
    }
    // The label as read, so that "Manual2" does not come back as "Manual1".
    map.put(keys::path(chosenFluidBlock, keys::Fluid), chosenFluid);
    map.put(keys::path(chosenFluidBlock, keys::Density), density, QStringLiteral("kg/m^3"));
    map.put(keys::path(chosenFluidBlock, keys::Viscosity), viscosity, QStringLiteral("kg/(ms)"));
    map.push(keys::SolverData);
    boundary.write(map);
    run.write(map);
    solver.write(map);
    map.pop(1);
}

// Works on the labels and the chosen fluid as readParameters() leaves them, so it must run after
// it. The first failing rule fills error and ends the check.
bool RamixSolverParameters::check(const QString& resultFileName, QString& error)
{
    if (chosenFluid.isEmpty()) {
        error = QStringLiteral("Set at least one fluid in your constituent materials and select it for the simulation.");
        return false;
    }
    if (std::find(fluidLabels.begin(), fluidLabels.end(), chosenFluid) == fluidLabels.end()) {
        error = QStringLiteral("Set at least one material to the chosen fluid.");
        return false;
    }
    // Written as negated comparisons so that NaN fails too. A value missing from the map was read
    // as zero and is refused as well.
    if (!(viscosity > 0.0) || !(density > 0.0)) {
        error = QStringLiteral("Viscosity and Density have to be >0");
        return false;
    }
    if (brinkman) {
        // The resistivity file holds one scalar per voxel, computed from the x component alone, so
        // the three components have to be equal.
        for (PermeabilityProperty& k : permeabilities)
            if (k.component(0) != k.component(1) || k.component(1) != k.component(2)) {
                error = QStringLiteral("Only isotropic permeabilites are supported.");
                return false;
            }
    }
    // The order decides which message the user sees when several groups have a problem: solver
    // options, then restart, then boundary.
    return solver.check(error) && run.checkRestart(resultFileName, error) && boundary.check(error, navier);
}

// Call it after readParameters(), which computes the fluid fraction behind one of the expert
// defaults and sets the solver's own interval. The interval key is then read by both groups, each
// with its own fallback.
void RamixSolverParameters::readExpertKeys(SettingsMap& map)
{
    expert.navier = navier;
    expert.read(map);
    solver.readCheckInterval(map);
}

// Writes the flow resistivity of each voxel as float, viscosity divided by permeability, and
// remembers the file name for writeDeck(). A failure to open or close throws FileOpenError and
// leaves the remembered name as it was.
void RamixSolverParameters::writeFlowResistivityFile(const VG& grid, double voxelLength, double mu,
                                                     const QString& fileName)
{
    TufFile file(fileName);
    file.put("Nx", std::int32_t(grid.nx()));
    file.put("Ny", std::int32_t(grid.ny()));
    file.put("Nz", std::int32_t(grid.nz()));
    file.put("VoxelLength", QString::number(voxelLength, 'g', 10).toStdString());
    file.put("NumberOfImages", "1");
    file.put("NamesOfImages", "Flow Resistivity");
    file.put("EntriesOfImages", "1");
    file.put("Image1:Names", "Isotropic Flow Resistivity");
    file.put("Image1:Types", "float");
    file.put("Image1:Units", "kg/s/m^3");
    file.put("Image1:Grids", "center");
    file.put("Image1:Meaning", "scalar");
    file.put("Info:Viscosity", QString::number(mu, 'g', 10).toStdString());
    // The header entries are put before the file is opened, and the voxel data follows through the
    // returned stream.
    std::FILE* stream = file.openTyped(TufFile::writeMode, "TFR1");
    if (!stream)
        throw FileOpenError(QStringLiteral("Could not open file '") + fileName + QStringLiteral("'.\n")
                            + QString::fromStdString(file.getErrorMessage()));
    // The resistivity depends only on the material id, so it is computed once for each of the 16
    // ids and looked up per voxel. With a viscosity of 1.8e-5 and a permeability of 1e-10 the
    // entry is 1.8e5. A permeability of zero gives 0 instead of a division by zero.
    std::array<float, 16> resistivity{};
    for (std::size_t id = 0; id < 16; ++id) {
        const double kx = permeabilities[id].component(0);
        resistivity[id] = kx > 0.0 ? float(mu / kx) : 0.0f;
    }
    // The maximum keeps a negative size from turning into a huge unsigned one. One row is reused
    // for the whole grid, so memory stays small for large structures.
    std::vector<float> row(std::size_t(std::max(grid.nx(), 0)));
    // Fixes the order of the data: x runs fastest, then y, then z. The mask with 15 keeps the
    // lowest four bits of the voxel value, so the index cannot leave the 16 entries.
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y) {
            for (int x = 0; x < grid.nx(); ++x)
                row[std::size_t(x)] = resistivity[grid.get(x, y, z) & 15u];
            std::fwrite(row.data(), sizeof(float), row.size(), stream);
        }
    if (!file.close())
        throw FileOpenError(QStringLiteral("Could not open file '") + fileName + QStringLiteral("'.\n")
                            + QString::fromStdString(file.getErrorMessage()));
    // Set only after the file has closed without error, so that the deck does not name a file that
    // failed.
    flowResistivityFile = fileName;
}

// Collects the keys of all groups in a fresh map and writes it beside the result as a .pde file.
// With Brinkman the resistivity file must have been written before, since its name goes into the
// deck.
void RamixSolverParameters::writeDeck(const QString& resultName, int direction, bool estimate,
                                      const QString& resultFolder, double voxelLength)
{
    // The suffix of the direction goes into the name of each file derived from this base, which
    // keeps the runs for x, y and z apart.
    const QString base = resultName + QString::fromLatin1(suffixes[direction]);
    SettingsMap deck;
    deck.quoteValues = false;
    // The name is put together from up to three parts: with both flags set it reads
    // NAVIERSTOKES_BRINKMAN, with neither just STOKES.
    deck.put(keys::Equation, QString::fromLatin1(navier ? "NAVIER" : "") + QStringLiteral("STOKES")
                                 + QString::fromLatin1(brinkman ? "_BRINKMAN" : ""));
    deck.put(keys::GeometryDescriptionFile, base + QStringLiteral(".tst"));
    deck.put(keys::PhysicalViscosity, viscosity);
    deck.put(keys::PhysicalDensity, density);
    deck.put(keys::Fluid, chosenFluid);
    const QStringList& typeNames = ConstituentMaterial::materialTypeNames();
    for (int i = 0; i < 16; ++i) {
        // The id is padded to two digits, so 3 becomes "03". The keys of the older permeability
        // maps use the plain number instead.
        const QString prefix = keys::Material + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        // A type outside the list is written with the name of type 3.
        deck.put(keys::path(prefix, keys::MaterialType),
                 typeNames.value(materials[std::size_t(i)].materialType, typeNames.value(3)));
        deck.put(keys::path(prefix, keys::Fluid), fluidLabels[std::size_t(i)]);
    }
    if (brinkman)
        deck.put(keys::FlowResistivityFile, flowResistivityFile);
    boundary.writeDeck(deck, direction);
    run.writeDeck(deck, resultName, direction);
    solver.writeDeck(deck);
    // The expert group also puts CheckInterval, after the solver group has done so. Swapping the
    // calls can change which of the two values the deck carries.
    expert.writeDeck(deck);
    deck.put(keys::ResultsFileName, base + QStringLiteral(".txt"));
    deck.put(keys::LogFileName, base + QStringLiteral(".log"));
    deck.put(keys::ProjectDirectory, resultFolder);
    deck.put(keys::VoxelLength, voxelLength);
    // Without this key the deck asks for no solution file. A later restart looks for a .vap file
    // with the same direction suffix, so discarding temporary files gives that up.
    if (!run.discardTemporaryFiles)
        deck.put(keys::SolutionOutputFile, base + QStringLiteral(".vap"));
    // The key is present only for an estimate; a normal run does not get it with the value false.
    if (estimate)
        deck.put(keys::EstimateMemoryOnly, QStringLiteral("true"));
    if (!deck.writeFile(base + QStringLiteral(".pde"), false, false))
        throw CmdError(deck.errorText());
}

// --- results ---

QString RamixFlowResults::stoppingText(int flag)
{
    // Turns the solver's numeric flag into the text kept in the result map. Flags without a text
    // of their own become "others".
    switch (flag) {
    case 0:
        return QStringLiteral("tolerance");
    case 1:
        return QStringLiteral("iterations");
    case 2:
        return QStringLiteral("time");
    case 3:
        return QStringLiteral("error bound");
    default:
        return QStringLiteral("others");
    }
}

// Takes over the solver's output for one direction and marks that direction as evaluated.
// domainLength has to be set before, because the Gurley value is computed from it. Runtime,
// Reynolds number and file names are not set here.
void RamixFlowResults::readSolverResults(int d, SettingsMap& results)
{
    const std::size_t a = std::size_t(d);
    evaluated[a] = true;
    flowPossible[a] = true;
    pressureDifference[a] = results.getDouble(QStringLiteral("PhysicalPressureDifference"), 0.0);
    for (std::size_t i = 0; i < 3; ++i) {
        // The first index is the component and the second the flow direction, so one run fills a
        // column of the permeability tensor. The mean velocity below is indexed the other way
        // round, direction first.
        permeability[i][a] = results.getDouble(QStringLiteral("PhysicalFlowPermeabilities") + letter(int(i)), 0.0);
        meanVelocity[a][i] = results.getDouble(QStringLiteral("PhysicalMeanVelocity") + letter(int(i)), 0.0);
    }
    flowResistivity[a] = results.getDouble(QStringLiteral("PhysicalFlowResistivity"), 0.0);
    meanSquaredVelocity[a] = results.getDouble(QStringLiteral("PhysicalMeanSquaredVelocityMagnitude"), 0.0);
    const double k = permeability[a][a];
    // One millidarcy is 9.86923e-16 m^2, so 1e-12 m^2 comes out as about 1013 mD.
    permeabilityMilliDarcy[a] = k / (1e-16 * 9.86923);
    // No finite Gurley value without a permeability.
    gurley[a] = k != 0.0 ? domainLength[a] * 2.3426e-9 / k : 0.0;
    estimatedPressureDrop[a] = results.getDouble(QStringLiteral("PhysicalEstimatedPressureDrop"), 0.0);
    estimatedMeanVelocity[a] = results.getDouble(QStringLiteral("PhysicalEstimatedMeanVelocity"), 0.0);
    estimatedPermeability[a] = results.getDouble(QStringLiteral("PhysicalEstimatedPermeability"), 0.0);
    stoppingCriterion[a] = stoppingText(results.getInt(QStringLiteral("StoppingCriteriaFlag"), 0));
    iterations[a] = results.getInt(QStringLiteral("Iterations"), 0);
    memoryUsage[a] = results.getDouble(QStringLiteral("MemoryUsage"), 0.0);
    // Read as a double because the number of cells can exceed the range of int. Whole numbers up
    // to 2^53 come through exactly.
    numberOfCells[a] = std::int64_t(results.getDouble(QStringLiteral("NumberOfCells"), 0.0));
    volumeFieldNotSaved[a] = results.getInt(QStringLiteral("VolumeFieldNotSaved"), 0);
    layeredPressure[a] = results.contains(keys::LayeredPressureValues)
                             ? results.getDoubleVector(keys::LayeredPressureValues)
                             : std::vector<double>();
}

// Stores only estimates that are not zero. readEstimates() gives zero for a missing key, so the
// values survive the round trip. For direction 1 the permeability key ends in "22", the diagonal
// position counted from 1.
void RamixFlowResults::writeEstimates(int d, SettingsMap& map) const
{
    const std::size_t a = std::size_t(d);
    const QString r = QString::number(d + 1);
    if (estimatedPressureDrop[a] != 0.0)
        map.put(QStringLiteral("EstimatedPressureDrop") + letter(d), estimatedPressureDrop[a], QStringLiteral("Pa"));
    if (estimatedMeanVelocity[a] != 0.0)
        map.put(QStringLiteral("EstimatedAverageVelocity") + letter(d) + r, estimatedMeanVelocity[a],
                QStringLiteral("m/s"));
    if (estimatedPermeability[a] != 0.0)
        map.put(QStringLiteral("EstimatedPermeability") + r + r, estimatedPermeability[a], QStringLiteral("m^2"));
}

// Builds the same keys as writeEstimates(); a change to one has to be made in the other.
void RamixFlowResults::readEstimates(int d, SettingsMap& map)
{
    const std::size_t a = std::size_t(d);
    const QString r = QString::number(d + 1);
    estimatedPressureDrop[a] = map.getDouble(QStringLiteral("EstimatedPressureDrop") + letter(d), 0.0);
    estimatedMeanVelocity[a] = map.getDouble(QStringLiteral("EstimatedAverageVelocity") + letter(d) + r, 0.0);
    estimatedPermeability[a] = map.getDouble(QStringLiteral("EstimatedPermeability") + r + r, 0.0);
}

void RamixFlowResults::writeResultMap(SettingsMap& map) const
{
    for (int d = 0; d < 3; ++d) {
        const std::size_t a = std::size_t(d);
        // Directions that were not computed leave no keys behind, and readResultMap() recognises
        // them by that.
        if (!evaluated[a])
            continue;
        map.put(keys::ClosedPoresMaterialID[a], closedPoresMaterialID[a]);
        map.put(keys::FlowPossible[a], int(flowPossible[a]));
        // The nine keys are ordered row by row, so component i for direction a sits at 3 * i + a.
        // Direction 1 fills entries 1, 4 and 7.
        for (std::size_t i = 0; i < 3; ++i)
            map.put(keys::Permeability[3 * i + a], permeability[i][a], QStringLiteral("m^2"));
        map.put(keys::MediaThicknessForPost[a], domainLength[a], QStringLiteral("m"));
        map.put(keys::PermeabilityInMD[a], permeabilityMilliDarcy[a], QStringLiteral("mD"));
        map.put(keys::Gurley[a], gurley[a], QStringLiteral("s"));
        map.put(keys::FlowResistivity[a], flowResistivity[a], QStringLiteral("kg/(m^3s)"));
        for (std::size_t i = 0; i < 3; ++i)
            map.put(keys::AverageVelocity[3 * a + i], meanVelocity[a][i], QStringLiteral("m/s"));
        // A velocity of 1 m/s carries 1000 l/s through each square metre, so 0.002 m/s is stored
        // as 2.
        map.put(keys::FlowRateUnitArea[a], 1000.0 * meanVelocity[a][a], QStringLiteral("(l/s)/m^2"));
        map.put(keys::ReynoldsNumber[a], reynoldsNumber[a]);
        map.put(keys::CharLength[a], characteristicLength[a], QStringLiteral("m"));
        map.put(keys::StoppingCriteria[a], stoppingCriterion[a]);
        map.put(keys::IterationsXYZ[a], iterations[a]);
        map.put(keys::RuntimeXYZ[a], runtime[a], QStringLiteral("s"));
        // Divided by 1000 for the map and multiplied by 1000 again in readResultMap(), so both
        // places have to use the same factor.
        map.put(keys::MemoryUsage[a], memoryUsage[a] / 1000.0, QStringLiteral("KB"));
        map.put(keys::VolumeFieldNotSaved[a], volumeFieldNotSaved[a]);
        // An empty list is stored as the word NONE, so the key exists for every evaluated
        // direction. The reader turns the word back into an empty list.
        if (layeredPressure[a].empty())
            map.put(keys::LayeredPressureValues + letter(d), QStringLiteral("NONE"));
        else
            map.put(keys::LayeredPressureValues + letter(d), layeredPressure[a]);
        if (!velocityFile[a].isEmpty())
            map.put(keys::PdeSolutionFile[a], velocityFile[a]);
        if (!resultsFile[a].isEmpty())
            map.put(keys::SolverResultFile + letter(d), resultsFile[a]);
        map.put(keys::PressureDrop + letter(d), pressureDifference[a], QStringLiteral("Pa"));
        writeEstimates(d, map);
        map.put(keys::NumberOfCells[a], static_cast<long long>(numberOfCells[a]));
    }
}

// Restores one direction from a map written by writeResultMap(). If the direction is missing, only
// the evaluated flag changes and the other fields keep what they held.
void RamixFlowResults::readResultMap(int d, SettingsMap& map)
{
    const std::size_t a = std::size_t(d);
    // Entry 4 * a is the diagonal permeability, 3 * a + a in the row order of the writer: 0, 4 and
    // 8. Its presence tells whether the direction was computed.
    evaluated[a] = map.contains(keys::Permeability[4 * a]);
    if (!evaluated[a])
        return;
    closedPoresMaterialID[a] = map.getInt(keys::ClosedPoresMaterialID[a], 0);
    flowPossible[a] = map.getBool(keys::FlowPossible[a], true);
    for (std::size_t i = 0; i < 3; ++i)
        permeability[i][a] = map.getDouble(keys::Permeability[3 * i + a], 0.0);
    domainLength[a] = map.getDouble(keys::MediaThicknessForPost[a], 0.0);
    permeabilityMilliDarcy[a] = map.getDouble(keys::PermeabilityInMD[a], 0.0);
    gurley[a] = map.getDouble(keys::Gurley[a], 0.0);
    flowResistivity[a] = map.getDouble(keys::FlowResistivity[a], 0.0);
    for (std::size_t i = 0; i < 3; ++i)
        meanVelocity[a][i] = map.getDouble(keys::AverageVelocity[3 * a + i], 0.0);
    // The component along the flow is taken from the flow rate per area, replacing what the loop
    // has just read. It has to stay after the loop: a stored 2 (l/s)/m^2 gives 0.002 m/s.
    meanVelocity[a][a] = map.getDouble(keys::FlowRateUnitArea[a], 0.0) / 1000.0;
    reynoldsNumber[a] = map.getDouble(keys::ReynoldsNumber[a], 0.0);
    characteristicLength[a] = map.getDouble(keys::CharLength[a], 0.0);
    stoppingCriterion[a] = map.getString(keys::StoppingCriteria[a], QString());
    iterations[a] = map.getInt(keys::IterationsXYZ[a], 0);
    runtime[a] = map.getDouble(keys::RuntimeXYZ[a], 0.0);
    memoryUsage[a] = map.getDouble(keys::MemoryUsage[a], 0.0) * 1000.0;
    volumeFieldNotSaved[a] = map.getInt(keys::VolumeFieldNotSaved[a], 0);
    const QString layered = keys::LayeredPressureValues + letter(d);
    // The text is compared before the numbers are read, so that the word NONE is not parsed as a
    // vector.
    layeredPressure[a] = map.contains(layered) && map.getString(layered) != QLatin1String("NONE")
                             ? map.getDoubleVector(layered)
                             : std::vector<double>();
    velocityFile[a] = map.getString(keys::PdeSolutionFile[a], QString());
    resultsFile[a] = map.getString(keys::SolverResultFile + letter(d), QString());
    pressureDifference[a] = map.getDouble(keys::PressureDrop + letter(d), 0.0);
    readEstimates(d, map);
    numberOfCells[a] = std::int64_t(map.getDouble(keys::NumberOfCells[a], 0.0));
}

}  // namespace tessaro
