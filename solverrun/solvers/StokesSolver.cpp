#include "solverrun/solvers/StokesSolver.h"

#include "app/commands/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "solverrun/solvers/DeckText.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessaro {

StokesSolver::StokesSolver()
{
    FlowSolver::boxelLength = {voxelLength, voxelLength, voxelLength};
}

StokesSolver::~StokesSolver() = default;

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

QString equationWord(int solverType, int equation)
{
    static const char* const plain[4] = {"STOKES", "STOKES_BRINKMAN", "NAVIERSTOKES", "NAVIERSTOKES_BRINKMAN"};
    if (equation < STOKES || equation > NAVIERSTOKES_BRINKMAN)
        return QString();
    if (solverType == FlowSolverExplicitJump && equation >= NAVIERSTOKES)
        return QString();
    QString word = QString::fromLatin1(plain[equation]);
    if (solverType == FlowSolverSimpleFFT)
        word += QStringLiteral("_DUROZOZUV");
    return word;
}

}  // namespace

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
    if (!word.isEmpty())
        map.put(QStringLiteral("Equation"), word);
    map.put(QStringLiteral("OutputPrecisionFloat"), int(outputPrecisionFloat));
    map.put(QStringLiteral("GeometryDescriptionFile"), baseName + QStringLiteral(".tst"));
    map.put(QStringLiteral("VelocityInterpolation"),
            velocityInterpolation ? QStringLiteral("CENTER") : QStringLiteral("NONE"));
    map.put(QStringLiteral("SolutionOutputFile"), baseName + QStringLiteral(".vap"));
    if (ej)
        map.put(QStringLiteral("SaveRestartFile"), baseName + QStringLiteral(".ejr"));
    if (navierStokes) {
        map.put(QStringLiteral("DiscretizationType"),
                discretizationType == 1 ? QStringLiteral("PowerLaw") : QStringLiteral("Upwind"));
        map.put(QStringLiteral("SolveCorner"), int(solveCorner));
    }
    map.put(QStringLiteral("StoppingTolerance"), stoppingTolerance);
    if (sfft || tree) {
        map.put(QStringLiteral("StoppingErrorBound"), stoppingErrorBound);
        map.put(QStringLiteral("UseErrorBound"), int(useErrorBound));
    }
    map.put(QStringLiteral("MaxIterationNumber"), maxIterations);
    map.put(QStringLiteral("MaxRunTime"), maxRunTimeHours * 3600.0);
    map.put(QStringLiteral("UseTolerance"), int(useTolerance));
    map.put(QStringLiteral("UseMaxIterations"), int(useMaxIterations));
    map.put(QStringLiteral("UseMaxTime"), int(useMaxTime));
    map.put(QStringLiteral("RestartSaveIntervalTime"), restartSaveIntervalHours * 3600.0);
    map.put(QStringLiteral("FlowDirection"), dir);
    if (direction == DirectionZ && (std::fabs(flowAngleZX) > 1e-10 || std::fabs(flowAngleZY) > 1e-10)) {
        map.put(QStringLiteral("FlowAngleZX"), flowAngleZX);
        map.put(QStringLiteral("FlowAngleZY"), flowAngleZY);
    }
    deck::putTangentialBoundaries(map, direction, tangentialBoundary,
                                  {QStringLiteral("Periodic"), QStringLiteral("Symmetric"), QStringLiteral("NoSlip"),
                                   QStringLiteral("NoSlipFixedSize")});
    map.put(QStringLiteral("SlipLength"), slipLength);
    if (mirrorDomain)
        map.put(QStringLiteral("MirrorDomain"), dir);
    map.put(QStringLiteral("NumberOfProcesses"), parallel.getNumberOfProcesses());
    map.put(QStringLiteral("NumberOfThreads"), parallel.getNumberOfThreads());
    map.put(QStringLiteral("WriteLayeredPressure"), int(writeLayeredPressure));
    if (ej) {
        static const char* const types[5] = {"DORizize", "ZADIrurur", "DORizize2", "ZADIrurur2", "RIDAravir"};
        if (ruZeroriType >= 0 && ruZeroriType < 5)
            map.put(QStringLiteral("RUZeroriType"), QString::fromLatin1(types[ruZeroriType]));
    }
    if (sfft) {
        if (useTDMA)
            map.put(QStringLiteral("UseTDMA"), QStringLiteral("true"));
        map.put(QStringLiteral("ForchheimerCoefficient"), forchheimerCoefficient);
        if (addDivergencePeriodic)
            map.put(QStringLiteral("AddDivergencePeriodic"), QStringLiteral("true"));
        const bool simplec = simpleVariant != 0;
        map.put(QStringLiteral("DurozoZUVSolverType"), simplec ? QStringLiteral("SIMPLEC") : QStringLiteral("SIMPLE"));
        map.put(QStringLiteral("RelaxationVelocity"), simplec ? relaxationVelocitySimplec : relaxationVelocitySimple);
        map.put(QStringLiteral("RelaxationPressure"), simplec ? relaxationPressureSimplec : relaxationPressureSimple);
        if (automaticRelaxations)
            map.put(QStringLiteral("AutomaticRelaxations"), QStringLiteral("1"));
        if (writeIntermediateResidual)
            map.put(QStringLiteral("WriteIntermediateResidual"), intermediateResidualValue);
    }
    if (writeIntermediateResult)
        map.put(QStringLiteral("WriteIntermediateResult"), intermediateResultInterval);
    if (brinkman) {
        map.put(QStringLiteral("FlowResistivityFile"), baseName + QStringLiteral(".tfr"));
        map.put(QStringLiteral("KappaAverageType"), QStringLiteral("HARMONIC"));
    }
    if (loadRestart) {
        const QFileInfo restart(restartFile);
        QString path;
        if (!ej && restart.completeSuffix().endsWith(QLatin1String("vap")))
            path = restart.absoluteFilePath();
        else
            path = deck::restartDataPath(restartFile, dir, ej ? QStringLiteral(".ejr") : QStringLiteral(".vap"));
        map.put(QStringLiteral("LoadRestartFile"), path);
        if (restartRescale == 1 || restartRescale == 2)
            map.put(QStringLiteral("RestartRescale"),
                    restartRescale == 1 ? QStringLiteral("Velocity") : QStringLiteral("Pressure"));
        if (restartRescale != 0)
            map.put(QStringLiteral("RestartScaleFactor"), restartScaleFactor);
    }
    if (loadFromShrunk)
        map.put(QStringLiteral("LoadFromShrunkFile"), deck::restartDataPath(shrunkFile, dir, QStringLiteral(".vap")));
    map.put(QStringLiteral("ReferencePermeability"), referencePermeability);

    if (tree) {
        map.put(QStringLiteral("StoppingToleranceType"), stoppingCriterionType);
    } else {
        if (navierStokes && stoppingCriterionType == 0)
            stoppingCriterionType = 999;
        if (vinPout && stoppingCriterionType == 0)
            stoppingCriterionType = 999;
        QString criterion = QStringLiteral("Permeability");
        if (stoppingCriterionType == 1)
            criterion = sfft ? QStringLiteral("Residual") : QStringLiteral("ExplicitJump");
        else if (stoppingCriterionType == 999)
            criterion = QStringLiteral("Physics");
        map.put(QStringLiteral("StoppingToleranceType"), criterion);
    }
    if (tree) {
        map.put(QStringLiteral("StoreNeighbors"), int(storeNeighbors));
        map.put(QStringLiteral("RegularGrid"), int(regularGrid));
        map.put(QStringLiteral("Relaxation"), relaxation);
        map.put(QStringLiteral("Refinement"), refinement);
        map.put(QStringLiteral("Threshold"), threshold);
    }
    if (ej)
        map.put(QStringLiteral("NumberOfCheckPoints"), numberOfCheckPoints);
    if (ej || sfft)
        map.put(QStringLiteral("EstimateForFFTW"), int(estimateForFFTW));
    map.put(QStringLiteral("LogFileName"), baseName + QStringLiteral(".log"));
    map.put(QStringLiteral("ResultsFileName"), baseName + QStringLiteral(".txt"));
    map.put(QStringLiteral("ProjectDirectory"), projectFolder);
    if (anisotropicVoxels) {
        map.put(QStringLiteral("BoxelLengthX"), FlowSolver::boxelLength[0]);
        map.put(QStringLiteral("BoxelLengthY"), FlowSolver::boxelLength[1]);
        map.put(QStringLiteral("BoxelLengthZ"), FlowSolver::boxelLength[2]);
    } else {
        map.put(QStringLiteral("VoxelLength"), voxelLength);
    }
    map.put(QStringLiteral("PhysicalViscosity"), viscosity);
    map.put(QStringLiteral("PhysicalDensity"), density);
    map.put(QStringLiteral("PressureDifference"), pressureDifference);
    if (!estimateOnly && navierStokes && !pressureGiven && !vinPout)
        throw CmdError(QStringLiteral("Mean Velocity is not valid for Navier-Stokes periodic boundary!"));
    if (!pressureGiven)
        map.put(QStringLiteral("MeanVelocity"), meanVelocity);
    if (sfft && vinPout) {
        static const char* const normalKeys[3] = {"NormalBoundaryX", "NormalBoundaryY", "NormalBoundaryZ"};
        map.put(QString::fromLatin1(normalKeys[std::clamp(direction, 0, 2)]), QStringLiteral("VinPout"));
        if (vinPoutNeumannP)
            map.put(QStringLiteral("VinPoutNeumannP"), QStringLiteral("true"));
    }
    if (addInletOutlet) {
        map.put(QStringLiteral("AddInletOut"), QStringLiteral("1"));
        map.put(QStringLiteral("InletLength"), inletLength);
        map.put(QStringLiteral("OutletLength"), outletLength);
    }
    if (estimateOnly)
        map.put(QStringLiteral("EstimateMemoryOnly"), QStringLiteral("true"));
    map.put(QStringLiteral("Fluid"), FlowSolver::fluid);
    const QStringList& typeNames = ConstituentMaterial::materialTypeNames();
    for (int id = 0; id < 16; ++id) {
        const ConstituentMaterial& material = FlowSolver::materialTable[static_cast<std::size_t>(id)];
        const QString prefix = deck::materialPrefix(id);
        map.put(prefix + QStringLiteral("MaterialType"), typeNames.value(material.materialType, typeNames.value(3)));
        map.put(prefix + QStringLiteral("Fluid"), FlowSolver::fluidNames[static_cast<std::size_t>(id)]);
    }
    deck::writeDeckFile(map, baseName + QStringLiteral(".pde"));
}

}  // namespace tessaro
