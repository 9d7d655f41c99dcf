#pragma once

#include "modules/filtration/commands/FilterCmdBase.h"
#include "modules/flow/commands/RamixRecords.h"
#include "solverrun/inputs/DurozoZUVStoppingCriteria.h"
#include "solverrun/inputs/EJStoppingCriteria.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tessaro {

class VG;

// The fate of the particles of one tracker run, counted per particle type
// from its final particle file.
struct FilterEfficiencyCounts
{
    std::vector<double> efficiencyPerType;
    std::vector<std::int64_t> inflow;
    std::vector<std::int64_t> deposited;
    std::vector<std::int64_t> timeout;
    std::vector<std::int64_t> outflow;
    double efficiencyByCount = 0.0;
    double efficiencyByWeight = 0.0;
};

// "Colamer:Efficiency": the fractional efficiency of the clean structure in
// memory. It loads (and may rescale) or computes a steady Stokes flow,
// optionally an electrostatic field, starts particlesPerType particles of
// each type at the inlet (z = 0), runs the tracker once and counts from the
// final particle file which share of each type was deposited.
class FilterEfficiencyCmd : public FilterCmdBase
{
public:
    // Positions in flowSourceNames(); -1 for a name not in the list.
    enum FlowSource { Load = 0, EJ = 1, SimpleFFT = 2, Ramix = 3 };
    static const QStringList& flowSourceNames();

    FilterEfficiencyCmd();
    ~FilterEfficiencyCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Colamer:Efficiency"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;
    virtual bool writeInitialParticles(const QString& fileName);

    // The particle types of distribution, N of them: a type outside 0 to
    // N - 1 throws FileReadError. A type without inflow has nothing that
    // could pass, so its efficiency is 1.
    static FilterEfficiencyCounts countParticles(const QString& fileName, const ParticleDistribution& distribution);
    QString htmlReport(SettingsMap& results) const;
    // Throws CmdError when the lists are missing, empty or of unequal length.
    void readSurfaceChargeLists(SettingsMap& expert);

    // Sets meanVelocity, pressureDrop, flowFieldFile (rescaled with rescale)
    // and the fluid of 2015 efficiency results; FileReadError/FileWriteError.
    void loadFlowField(const QString& resultFile);
    // Velocity and pressure of a VAP1 file times factor, written as target
    // with the same header and value types.
    static void rescaleFlowFile(const QString& source, const QString& target, double factor);
    void writeStructureFile(const QString& fileName) const;
    void writeFlowDeck();
    void runFlowSolver();
    void writeDerozuvDecks();
    void setTrackerOptions(ParticleSimulationInput& options) const;
    void writeTrackerDeck();

    // Twice the mobility radius, m.
    static double diameter(const ParticleType& type) { return 2.0 * type.radius; }

    bool useDErozuv = false;
    QString loadDErozuvFileName;
    int nx = 0;
    int ny = 0;
    int nz = 0;
    QString flowResultFile;
    double meanVelocity = 0.0;      // m/s
    double pressureDrop = 0.0;      // Pa
    QString flowFieldFile;
    bool slidingOn = false;
    bool useParticleMotionUDF = false;
    QString particleMotionUDFFileName;
    double initialParticlePosition = 1e-6;  // m
    int dirichletBoundaryOffset = 50;       // voxels
    double electrostaticSurfaceCharge = 1e-6;  // C/m^2
    int particlesPerType = 1000;
    bool useInitialParticleFile = false;
    QString initialParticleFileName;
    bool writeTrajectoryFile = false;
    int trapCodeStalledParticles = 34;
    int outletLength = 0;
    bool useSurfaceChargePerID = false;
    QString surfaceChargeIDList;
    QString surfaceChargeList;
    bool rescale = false;
    double rescaledVelocity = 0.0;  // m/s
    const VG* structure = nullptr;
    int flowSource = Load;
    RamixSolverOptions ramixOptions;
    RamixExpertOptions ramixExpertOptions;
    EJStoppingCriteria ejOptions;
    DurozoZUVStoppingCriteria durozoZUVOptions;
    int numberOfCheckPoints = 10;

private:
    void readMaterials(SettingsMap& map, int release);
    bool checkLoadedFlow();
};

}  // namespace tessaro
