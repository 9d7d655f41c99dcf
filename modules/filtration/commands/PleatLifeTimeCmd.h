#pragma once

#include "modules/filtration/commands/FilterLifeTimeCmd.h"
#include "modules/particles/ParticleRecord.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tessaro {

class ParticleFile;
class SettingsMap;
class TufFile;

// "Colamer-Element:LifeTimeSinglePass": the loading of a filter element
// section under a single-pass test. The batch loop, its folders, flow solves
// and deposit field are those of the media life-time command; this command
// has its own parameter set, checks, injection (with a particle-ID map) and
// can decide the deposition in porous voxels itself from the trajectories
// (HandlePassThroughModelInTracker false) instead of leaving it to the
// tracker.
//
// Lengths in m, times in s, pressures in Pa. Every file operation works in
// the current folder, the batch folder the run makes current.
class PleatLifeTimeCmd : public FilterLifeTimeCmd
{
public:
    // Positions of the parameter texts; -1 for a text outside the list.
    static const QStringList& pdeNames();
    static const QStringList& solverNames();

    PleatLifeTimeCmd();
    ~PleatLifeTimeCmd() override;

    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;

    // Decks and flow inputs of a batch.
    void writeFlowInputs(int batch);
    void writeFlowDeck(int solver, int pde);
    // As the media command's, but the solver's log goes under "Flow" beside
    // the solve's run time.
    void runFlowSolver(int batch);
    // PhysicalPressureDifference of "FlowResults.txt" in the current folder.
    double flowPressureDifference();
    double initialFlowPressureDifference() const;
    void prepareTrackerInput(ParticleSimulationInput& options, double time, double duration, int batch) const;
    void writeTrackerDeck(double time, double duration, int batch);
    void cleanUpBatchFiles(int batch, int vapMode, int tvfMode, int initMode, int finalMode);

    // Injection: false when a particle found no free place (the file then
    // holds the records written so far).
    bool injectParticles(const QString& file, double duration, double time,
                         const std::vector<ParticleRecord>& carriedOver);
    bool overlapsBlockedVoxel(const Vec3<double>& centre, double radius) const;

    // Deposition from the tracker's final particles.
    void updateVolumeFractions(const QString& file, std::vector<ParticleRecord>& carriedOver);
    void readCarriedParticles(const QString& file, std::vector<ParticleRecord>& carriedOver) const;
    void logActiveFilterVolume(const std::vector<double>& before, const std::vector<double>& after) const;

    // Deposition decided here along the trajectories (voxel units).
    struct TrackPoint
    {
        double time = 0.0;
        std::array<float, 3> position{};
        int multiplicity = 1;
    };
    struct Track
    {
        std::int32_t id = 0;
        std::int32_t status = 0;
        double radius = 0.0;  // voxels
        std::vector<TrackPoint> points;
    };
    bool constrainParticleTracks(std::uint64_t firstId, std::vector<ParticleRecord>& carriedOver);
    void refineTrajectory(Track& track) const;
    std::vector<TrackPoint> voxelCrossings(const std::array<float, 3>& p0, const std::array<float, 3>& p1, double t0,
                                           double t1, double tolerance) const;
    void distributeDeposit(double radius, int count, int point, const Track& track);
    // The deposit room of voxel v in particles of fraction g each.
    std::uint32_t freeRoom(const Vec3<std::int32_t>& v, double g) const;

    // Pass-through rate tables of CONST_ABSORPTION and CLOGGING.
    double lookUpRate(int row, int col, double speed, const Vec3<std::int32_t>& voxel) const;
    double cloggingFactor(const Vec3<std::int32_t>& voxel) const;
    double passProbability(int row, int col, const Vec3<double>& previous, double previousTime,
                           const Vec3<double>& current, double currentTime, const Vec3<std::int32_t>& voxel) const;

    // The HTML information page of the result map.
    QString htmlReport(SettingsMap& results) const;

    std::map<std::uint64_t, int> particleIdMap;
    std::vector<std::uint32_t> typeMultiplicities;
    bool handlePassThroughModelInTracker = true;
    int pleatInitialPDE = 0;
    int pleatIterativePDE = 0;
    int pleatInitialSolver = 0;
    int pleatIterativeSolver = 0;
    int tfrInputMode = 0;
    QString tfrFileName;
    bool loadTsf = false;
    QString tsfFileName;
    double flowAngleZX = 0.0;
    double flowAngleZY = 0.0;

    // The element's time points record the accuracy as the number 1 or 0.
    void putFlowAccuracy(SettingsMap& record, bool reached) const override;

private:
    void writeFinalParticle(ParticleFile& out, const Track& track, const std::vector<TrackPoint>& original,
                            int point, std::int32_t type, int count, int status,
                            std::vector<ParticleRecord>& carriedOver) const;
    // The "ParticleTypes" array of a trajectory file, ascending IDs.
    void writeParticleTypes(TufFile& file, const std::map<std::int32_t, std::int32_t>& types) const;
    void constrainTrack(Track& track, std::int32_t type, ParticleFile& finalFile,
                        std::vector<ParticleRecord>& carriedOver);
    // Maps the PDE and solver indices of this command's lists onto the
    // media command's, whose flow runs this command reuses.
    void mapFlowChoices();
    bool usesPleatSolver(int solver) const { return pleatInitialSolver == solver || pleatIterativeSolver == solver; }
};

}  // namespace tessaro
