/*
 * Turns the settings of a flow run into the deck that the external solver reads. writeDeck()
 * gathers all keys in one map, where solver type, equation and boundary choices decide which keys
 * appear, and writes the file as its last step, so an exception from its own checks leaves no new
 * deck. For a pressure-driven run with a velocity inlet it takes the velocity from
 * inletVelocityForPressure(), which reads the structure's current extent. Writing the deck can
 * also change the stored stopping criterion.
 */
#include "solverrun/solvers/StokesSolver.h"

#include "app/commands/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "solverrun/solvers/DeckText.h"
#include "structure/grid/VG.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessaro {

StokesSolver::StokesSolver()
{
    // Starts with cubic voxels. Later changes to voxelLength are not followed here, so the three
    // lengths must be set separately for an anisotropic run.
    FlowSolver::boxelLength = {voxelLength, voxelLength, voxelLength};
}

StokesSolver::~StokesSolver() = default;

// Giving a pressure also makes it the driving quantity. To prescribe the mean velocity,
// pressureGiven has to be set to false after this call.
void StokesSolver::setPressureDifference(double value)
{
    FlowSolver::setPressureDifference(value);
    pressureGiven = true;
}

void StokesSolver::setMaterialPermeability(int id, double kx, double ky, double kz)
{
    if (id >= 0 && id < 16)
        materialPermeability[static_cast<std::size_t>(id)] = {kx, ky, kz};
}

namespace {

// An empty result tells writeDeck() to leave the equation key out. That happens for unknown
// equations and for Navier-Stokes with the explicit-jump solver. SIMPLE-FFT adds its suffix, so
// equation 2 becomes NAVIERSTOKES_DUROZOZUV; the tree solver gets the plain word.
QString equationWord(int solverType, int equation)
{
    static const char* const plain[4] = {"STOKES", "STOKES_BRINKMAN", "NAVIERSTOKES", "NAVIERSTOKES_BRINKMAN"};
    if (equation < STOKES || equation > NAVIERSTOKES_BRINKMAN)
        return QString();
    // Relies on the two Navier-Stokes equations having the highest enum values.
    if (solverType == FlowSolverExplicitJump && equation >= NAVIERSTOKES)
        return QString();
    QString word = QString::fromLatin1(plain[equation]);
    if (solverType == FlowSolverSimpleFFT)
        word += QStringLiteral("_DUROZOZUV");
    return word;
}

}  // namespace

double StokesSolver::inletVelocityForPressure() const
{
    if (!structure || direction < 0 || direction > 2)
        return meanVelocity;
    // The length counts voxels, not metres. During a flow run the grid still contains the added
    // layers at this point, so they count too.
    int n = direction == 0 ? structure->nx() : direction == 1 ? structure->ny() : structure->nz();
    if (addInletOutlet)
        n += inletLength + outletLength;
    // Guards the division below. With a pressure difference of 0.02, density 1 and n = 200 the
    // result is sqrt(0.02 / 0.01 / 1 / 200) = 0.1. The absolute value keeps the root real for a
    // negative difference.
    if (n <= 0)
        return meanVelocity;
    // The solver's own velocity scale U = sqrt(|dP| / (0.01 rho n)): given as
    // the inlet velocity it turns the pressure scale back into dP.
    return std::sqrt(std::fabs(pressureDifference) / 0.01 / density / static_cast<double>(n));
}

void StokesSolver::writeDeck()
{
    const bool ej = solverType == FlowSolverExplicitJump;
    const bool sfft = solverType == FlowSolverSimpleFFT;
    const bool tree = solverType == FlowSolverAdaptiveTree;
    const bool navierStokes = equation == NAVIERSTOKES || equation == NAVIERSTOKES_BRINKMAN;
    const bool brinkman = equation == STOKES_BRINKMAN || equation == NAVIERSTOKES_BRINKMAN;
    const QString dir = directionName();

    SettingsMap map;
    const QString word = equationWord(solverType, equation);
    // No key at all is written in place of an empty word.
    if (!word.isEmpty())
        map.put(keys::Equation, word);
    map.put(keys::OutputPrecisionFloat, int(outputPrecisionFloat));
    map.put(keys::GeometryDescriptionFile, baseName + QStringLiteral(".tst"));
    map.put(keys::VelocityInterpolation,
            velocityInterpolation ? QStringLiteral("CENTER") : QStringLiteral("NONE"));
    map.put(keys::SolutionOutputFile, baseName + QStringLiteral(".vap"));
    // Explicit jump has a restart file of its own; the others restart from a .vap file, as the
    // restart branch below shows.
    if (ej)
        map.put(keys::SaveRestartFile, baseName + QStringLiteral(".ejr"));
    // These settings concern the convective term, which the Stokes equations do not have.
    if (navierStokes) {
        map.put(keys::DiscretizationType,
                discretizationType == 1 ? QStringLiteral("PowerLaw") : QStringLiteral("Upwind"));
        map.put(keys::SolveCorner, int(solveCorner));
    }
    map.put(keys::StoppingTolerance, stoppingTolerance);
    if (sfft || tree) {
        map.put(keys::StoppingErrorBound, stoppingErrorBound);
        map.put(keys::UseErrorBound, int(useErrorBound));
    }
    map.put(keys::MaxIterationNumber, maxIterations);
    // The setting is in hours, the deck in seconds: 2.5 hours become 9000.
    map.put(keys::MaxRunTime, maxRunTimeHours * 3600.0);
    map.put(keys::UseTolerance, int(useTolerance));
    map.put(keys::UseMaxIterations, int(useMaxIterations));
    map.put(keys::UseMaxTime, int(useMaxTime));
    map.put(keys::RestartSaveIntervalTime, restartSaveIntervalHours * 3600.0);
    map.put(keys::FlowDirection, dir);
    // The angles apply to flow along z only, and the threshold keeps rounding noise around zero
    // from counting as a tilt.
    if (direction == DirectionZ && (std::fabs(flowAngleZX) > 1e-10 || std::fabs(flowAngleZY) > 1e-10)) {
        map.put(keys::FlowAngleZX, flowAngleZX);
        map.put(keys::FlowAngleZY, flowAngleZY);
    }
    deck::putTangentialBoundaries(map, direction, tangentialBoundary,
                                  {QStringLiteral("Periodic"), QStringLiteral("Symmetric"), QStringLiteral("NoSlip"),
                                   QStringLiteral("NoSlipFixedSize")});
    map.put(keys::SlipLength, slipLength);
    if (mirrorDomain)
        map.put(keys::MirrorDomain, dir);
    map.put(keys::NumberOfProcesses, parallel.getNumberOfProcesses());
    map.put(keys::NumberOfThreads, parallel.getNumberOfThreads());
    map.put(keys::WriteLayeredPressure, int(writeLayeredPressure));
    if (ej) {
        static const char* const types[5] = {"DORizize", "ZADIrurur", "DORizize2", "ZADIrurur2", "RIDAravir"};
        // A type outside the table writes no key.
        if (ruZeroriType >= 0 && ruZeroriType < 5)
            map.put(keys::RUZeroriType, QString::fromLatin1(types[ruZeroriType]));
    }
    if (sfft) {
        // Written only when switched on; the off state is expressed by the missing key.
        if (useTDMA)
            map.put(keys::UseTDMA, QStringLiteral("true"));
        map.put(keys::ForchheimerCoefficient, forchheimerCoefficient);
        if (addDivergencePeriodic)
            map.put(keys::AddDivergencePeriodic, QStringLiteral("true"));
        // Any non-zero variant means SIMPLEC. Each variant has its own pair of relaxation factors,
        // so switching back and forth does not overwrite the other pair.
        const bool simplec = simpleVariant != 0;
        map.put(keys::DurozoZUVSolverType, simplec ? QStringLiteral("SIMPLEC") : QStringLiteral("SIMPLE"));
        map.put(keys::RelaxationVelocity, simplec ? relaxationVelocitySimplec : relaxationVelocitySimple);
        map.put(keys::RelaxationPressure, simplec ? relaxationPressureSimplec : relaxationPressureSimple);
        if (automaticRelaxations)
            map.put(keys::AutomaticRelaxations, QStringLiteral("1"));
        if (writeIntermediateResidual)
            map.put(keys::WriteIntermediateResidual, intermediateResidualValue);
    }
    if (writeIntermediateResult)
        map.put(keys::WriteIntermediateResult, intermediateResultInterval);
    // runFlow() has this file written from the same base name, except for an estimate run, where
    // the deck just names it.
    if (brinkman) {
        map.put(keys::FlowResistivityFile, baseName + QStringLiteral(".tfr"));
        map.put(keys::KappaAverageType, QStringLiteral("HARMONIC"));
    }
    if (loadRestart) {
        const QFileInfo restart(restartFile);
        QString path;
        // A file given directly as .vap is used as it stands. The complete suffix of "run.z.vap"
        // is "z.vap", hence the test of its end. Other names, and explicit jump in general, go
        // through the lookup by flow direction.
        if (!ej && restart.completeSuffix().endsWith(QLatin1String("vap")))
            path = restart.absoluteFilePath();
        else
            path = deck::restartDataPath(restartFile, dir, ej ? QStringLiteral(".ejr") : QStringLiteral(".vap"));
        map.put(keys::LoadRestartFile, path);
        if (restartRescale == 1 || restartRescale == 2)
            map.put(keys::RestartRescale,
                    restartRescale == 1 ? QStringLiteral("Velocity") : QStringLiteral("Pressure"));
        // With 0 the restart is loaded unscaled and neither rescaling key appears.
        if (restartRescale != 0)
            map.put(keys::RestartScaleFactor, restartScaleFactor);
    }
    if (loadFromShrunk)
        map.put(QStringLiteral("LoadFromShrunkFile"), deck::restartDataPath(shrunkFile, dir, QStringLiteral(".vap")));
    map.put(keys::ReferencePermeability, referencePermeability);

    // The tree solver takes the criterion as its number, the other two as a word.
    if (tree) {
        map.put(keys::StoppingToleranceType, stoppingCriterionType);
    } else {
        // Criterion 0 would select the permeability, so for Navier-Stokes or a velocity inlet it
        // is replaced by 999. The member itself changes, so the new value also holds for later
        // decks of this object.
        if (navierStokes && stoppingCriterionType == 0)
            stoppingCriterionType = 999;
        if (vinPout && stoppingCriterionType == 0)
            stoppingCriterionType = 999;
        // Type 0 on a periodic Stokes run stays "Permeability", as does any number not handled
        // here; 1 depends on the solver and 999 gives "Physics".
        QString criterion = QStringLiteral("Permeability");
        if (stoppingCriterionType == 1)
            criterion = sfft ? QStringLiteral("Residual") : QStringLiteral("ExplicitJump");
        else if (stoppingCriterionType == 999)
            criterion = QStringLiteral("Physics");
        map.put(keys::StoppingToleranceType, criterion);
    }
    if (tree) {
        map.put(QStringLiteral("StoreNeighbors"), int(storeNeighbors));
        map.put(QStringLiteral("RegularGrid"), int(regularGrid));
        map.put(keys::Relaxation, relaxation);
        map.put(keys::Refinement, refinement);
        map.put(keys::Threshold, threshold);
    }
    if (ej)
        map.put(keys::NumberOfCheckPoints, numberOfCheckPoints);
    if (ej || sfft)
        map.put(keys::EstimateForFFTW, int(estimateForFFTW));
    map.put(keys::LogFileName, baseName + QStringLiteral(".log"));
    // Must stay base name + ".txt", the file runFlow() reads the results from.
    map.put(keys::ResultsFileName, baseName + QStringLiteral(".txt"));
    map.put(keys::ProjectDirectory, projectFolder);
    // The deck holds either three lengths or one, not both.
    if (anisotropicVoxels) {
        map.put(keys::BoxelLength[0], FlowSolver::boxelLength[0]);
        map.put(keys::BoxelLength[1], FlowSolver::boxelLength[1]);
        map.put(keys::BoxelLength[2], FlowSolver::boxelLength[2]);
    } else {
        map.put(keys::VoxelLength, voxelLength);
    }
    map.put(keys::PhysicalViscosity, viscosity);
    map.put(keys::PhysicalDensity, density);
    map.put(keys::PressureDifference, pressureDifference);
    // A periodic Navier-Stokes run must be driven by a pressure difference. Estimates are exempt,
    // and a velocity inlet may prescribe the mean velocity.
    if (!estimateOnly && navierStokes && !pressureGiven && !vinPout)
        throw CmdError(QStringLiteral("Mean Velocity is not valid for Navier-Stokes periodic boundary!"));
    // A prescribed velocity goes in unchanged. A pressure-driven run gets a velocity only for a
    // SIMPLE-FFT inlet with a linear equation; otherwise the key is absent and the pressure
    // difference alone drives the flow.
    if (!pressureGiven)
        map.put(keys::MeanVelocity, meanVelocity);
    else if (sfft && vinPout && !navierStokes)
        map.put(keys::MeanVelocity, inletVelocityForPressure());
    if (sfft && vinPout) {
        static const char* const normalKeys[3] = {"NormalBoundaryX", "NormalBoundaryY", "NormalBoundaryZ"};
        // The inlet condition belongs to the flow axis; the clamp keeps the index inside the three
        // keys.
        map.put(QString::fromLatin1(normalKeys[std::clamp(direction, 0, 2)]), QStringLiteral("VinPout"));
        if (vinPoutNeumannP)
            map.put(keys::VinPoutNeumannP, QStringLiteral("true"));
    }
    // The same two lengths enter inletVelocityForPressure(), so both places must use the same
    // switch.
    if (addInletOutlet) {
        map.put(keys::AddInletOut, QStringLiteral("1"));
        map.put(keys::InletLength, inletLength);
        map.put(keys::OutletLength, outletLength);
    }
    // Makes the solver stop at the estimate, matching runScript(), which then collects only the
    // memory and disk figures.
    if (estimateOnly)
        map.put(keys::EstimateMemoryOnly, QStringLiteral("true"));
    map.put(keys::Fluid, FlowSolver::fluid);
    const QStringList& typeNames = ConstituentMaterial::materialTypeNames();
    for (int id = 0; id < 16; ++id) {
        const ConstituentMaterial& material = FlowSolver::materialTable[static_cast<std::size_t>(id)];
        const QString prefix = deck::materialPrefix(id);
        // A type number outside the list falls back to the name at index 3 instead of an empty
        // string.
        map.put(prefix + keys::MaterialType, typeNames.value(material.materialType, typeNames.value(3)));
        map.put(prefix + keys::Fluid, FlowSolver::fluidNames[static_cast<std::size_t>(id)]);
    }
    // Last on purpose: the checks above may still throw, and the file should hold the complete set
    // of keys.
    deck::writeDeckFile(map, baseName + QStringLiteral(".pde"));
}

}  // namespace tessaro
