#pragma once

#include "modules/filtration/commands/FilterCmdBase.h"
#include "modules/flow/commands/RamixRecords.h"
#include "modules/particles/EnterParticleUDF.h"
#include "modules/particles/ParticleRecord.h"
#include "solverrun/inputs/DurozoZUVStoppingCriteria.h"
#include "solverrun/inputs/EJStoppingCriteria.h"
#include "structure/objects/Domain.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class FilterExperiment;
class FilterScaleMedia;
class PressureGrid;
class VelocityGrid;
class ResistivityModel;
class ScriptManager;
class VG;
class VG8;
class VolumeFractionField;

// "Colamer:LifeTimeSinglePass" and "Colamer:LifeTimeMultiPass": the loading
// of a filter medium over time. Batch after batch the flow through the
// structure in memory is solved, a batch of test dust is tracked through it,
// the trapped particles become deposit volume fractions, and the deposit
// model turns them into flow resistivity or clogged voxels for the next
// flow, until a stopping criterion is met.
//
// Every file operation works in the current folder, which the run makes the
// batch folder ("Batch00001", ...) below the result folder first. Lengths in
// m, times in s, pressures in Pa; rig quantities in the experiment's units.
class FilterLifeTimeCmd : public FilterCmdBase
{
public:
    // Positions in flowEquationNames() and flowSolverNames(); -1 for a text
    // outside the list.
    enum FlowEquation { Stokes = 0, StokesBrinkman = 1, NavierStokes = 2, NavierStokesBrinkman = 3 };
    enum FlowSolver { SolverEJ = 0, SolverSimpleFFT = 1, SolverRamix = 2 };
    static const QStringList& flowEquationNames();
    static const QStringList& flowSolverNames();

    explicit FilterLifeTimeCmd(bool multiPass);
    ~FilterLifeTimeCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;
    // Throws CmdError when the lists are missing, empty or of unequal length.
    void readSurfaceChargeLists(SettingsMap& expert);

    // "Batch" + five-digit batch number + "/" + fileName.
    static QString batchFilePath(int batch, const QString& fileName);
    // Makes the batch folder below the result folder current, creating it.
    void enterBatchFolder(int batch);
    void setLifeTimeTrackerOptions(ParticleSimulationInput& options, double time, double duration, int batch) const;

    // Decks and runs of a batch, in the current folder.
    void prepareFlow(int batch);
    void writeFlowDeck(int solver, int equation);
    void runFlowSolver(int batch);
    double readPressureDrop();
    double readInitialFlowPressureDrop();
    void writeDerozuvDeck();
    void writeTrackerDeck(double time, double duration, int batch);
    // Dispatcher arguments of the flow solver; the module name goes to module.
    QStringList flowSolverArguments(int solver, int equation, QString& module) const;
    // The flow solver's dispatcher run of a batch: its arguments, the solver's
    // title, the cores of the flow parallelisation, the module name and the
    // progress graph.
    std::unique_ptr<ScriptManager> flowSolverScript(int batch) const;

    // Batch particles and deposits.
    bool writeBatchParticles(const QString& file, double duration, double time,
                             const std::vector<ParticleRecord>& carriedOver);
    // Voxels within radius of centre whose deposit field blocks collisions;
    // with a list every such voxel is collected, else the first ends it.
    bool findBlockedVoxels(std::vector<Vec3<std::int32_t>>* list, const Vec3<double>& centre, double radius) const;
    void depositParticles(const QString& file, std::vector<ParticleRecord>& carriedOver);
    void readCarriedOverParticles(const QString& file, std::vector<ParticleRecord>& list) const;
    void updateDepositedParticleFiles(const QString& finalFile, const QString& stillFile, const QString& allFile) const;
    // m^3 of the filter between the slices that hold 5 % and 95 % of the
    // batch's deposit.
    double activeFilterVolume(const std::vector<double>& before, const std::vector<double>& after) const;
    void cleanBatchFolder(int batch, int vapMode, int estMode, int tvfMode, int initTppMode, int tppMode,
                          int tstMode);

    // Flow force on a deposited particle (N): pressure difference across it
    // and the viscous stress of six probes beside it.
    Vec3<double> depositedParticleForce(const ParticleRecord& record, const PressureGrid& pressure,
                                        const VelocityGrid& velocity) const;
    Vec3<double> surfaceStressProbe(const Vec3<double>& centre, double radius, const Vec3<double>& direction,
                                    const VelocityGrid& velocity) const;

    // Duration (s) of the batch that starts at time; packing is the
    // deposit's packing density for the adaptive mode.
    double batchDuration(double packing, double time, double activeVolume) const;
    // Tears off the deposited particles of allFile whose flow force beats
    // their adhesion; true when any was.
    bool reEntrainParticles(const QString& allFile, const QString& stillFile, const QString& flowFieldFile,
                            std::vector<ParticleRecord>& reEntrained);

    // The HTML information page of a result record.
    QString lifeTimeReport(SettingsMap& results) const;

    EnterParticleUDF enterParticleUDF;
    bool multiPass = false;
    // Whether adjusting writes the permeability blocks of the materials from the data base.
    bool writesPermeability = true;
    bool usePassThroughModel = false;
    bool reEntrainment = false;
    double reEntrainmentHamaker = 1e-20;
    bool reEntrainSieved = false;
    bool slidingOn = false;
    std::uint64_t nextParticleId = 0;
    int batchesPerFlowField = 1;
    bool checkPercolate = true;
    int batchesPerPercolateCheck = 10;
    double percolationDiameter = 0.0;  // m
    int timeStepMode = 2;
    double timePerBatch = 0.0;         // s
    std::uint64_t particlesPerBatch = 0;
    double desiredVFPerBatch = 0.0;
    int boundaryConditionType = 0;
    std::unique_ptr<FilterExperiment> experiment;
    bool useDErozuv = false;
    double maxFlowRateDecay = 0.0;        // %
    double maxPressureDropIncrease = 0.0;  // Pa
    bool useMaxFlowRateDecay = false;
    bool useMaxTime = false;
    bool useMaxPressureDropIncrease = false;
    int initialFlowPDE = Stokes;
    int iterativeFlowPDE = Stokes;
    bool initialFlowFromFile = false;
    QString initialFlowFileName;
    QString loadInitialDErozuvFileName;
    double maxDiameterOfSmallParticles = 0.5;
    bool useFixedParticleMultiplicity = false;
    int fixedParticleMultiplicity = 1;
    std::unique_ptr<ResistivityModel> resistivityModel;
    std::unique_ptr<FilterScaleMedia> filterScaleMedia;
    int initialFlowSolver = SolverEJ;
    int iterativeFlowSolver = SolverSimpleFFT;
    EJStoppingCriteria ejOptions;
    double ejSlipLength = 0.0;
    int ejNumberOfCheckPoints = 10;
    DurozoZUVStoppingCriteria durozoZUVOptions;
    double durozoZUVSlipLength = 0.0;
    int durozoZUVNumberOfCheckPoints = 100;
    RamixSolverOptions ramixOptions;
    RamixExpertOptions ramixExpertOptions;
    bool useParticleMotionUDF = false;
    QString particleMotionUDFFileName;
    double initialParticlePosition = 1e-6;  // m
    bool writeTrajectoryFile = false;
    int dirichletBoundaryOffset = 50;
    bool keepAllFiles = false;
    int keepVAPMode = 0;
    int keepTVFMode = 0;
    int keepInitTPPMode = 0;
    int keepTPPMode = 0;
    int keepTSTMode = 0;
    int keepESTMode = 0;
    int particlePositioningTrials = 100;
    int trapCodeStalledParticles = 34;
    bool particleMultiplicity = false;
    int maxNumberOfTrajectoriesPerType = 10000;
    bool useEnterParticleUDF = false;
    QString enterParticleUDFFileName;
    bool useSurfaceChargePerID = false;
    QString surfaceChargeIDList;
    QString surfaceChargeList;
    int outletLength = 0;
    bool doNotRunFinalFlow = false;
    bool keepFlowInputFiles = false;
    bool useGhostParticles = false;
    int numberOfGhostParticles = 0;
    std::unique_ptr<VolumeFractionField> volumeFractionField;
    const VG* structure = nullptr;
    Domain domain;
    std::unique_ptr<VG8> enterParticleGrid;
    double surfaceCharge = 1e-6;  // C/m^2
    QString currentFlowFieldFile;
    QString currentVolumeFractionFile;

protected:
    // The fluid, particle and model checks both life-time commands share,
    // in the order they report.
    bool checkFluidParticlesAndModels();
    void readMaterials(SettingsMap& map, int release);
    void writeSolverBlocks(SettingsMap& map) const;
    void readSolverBlocks(SettingsMap& map, int release);
    // The pressure drop and flow keys of a time point after a flow solve.
    void recordFlow(SettingsMap& record, int timePoint, int batch, double pressureDrop, bool fromFile);
    // How a time point records whether the flow solve reached its accuracy.
    virtual void putFlowAccuracy(SettingsMap& record, bool reached) const;
    void writeIntermediateResult(SettingsMap& record);
    void updateProgress(double t, double p, double p0, double u0) const;
    bool usesSolver(int solver) const { return initialFlowSolver == solver || iterativeFlowSolver == solver; }
    int batchSolver(int batch) const { return batch == 1 ? initialFlowSolver : iterativeFlowSolver; }
    int batchEquation(int batch) const { return batch == 1 ? initialFlowPDE : iterativeFlowPDE; }
};

}  // namespace tessaro
