// One life-time batch on n^3 voxels (default 256) with the real tracker: about
// 10^5 particles of 0.2 um radius carried by a uniform 0.1 m/s flow into a
// solid layer that catches them. The application's own share of the run (the
// run's wall time, timed here, less the tracker's run time from the run's log
// map) against the tracker's time. That share holds the batch body
// (placement, deposit, clamp, collision structure, volume-fraction file,
// result rewrite) and the next flow point's input, and besides them the
// set-up, the copy of the initial flow field and the final result write, so
// it bounds the batch's own share from above. The next flow point's input is
// timed once more on its own by calling prepareFlow after the run.
//
// Usage: tessaro_lifetime_benchmark [n] [folder] [particles]
#include "modules/filtration/commands/FilterLifeTimeCmd.h"

#include "app/core/TS.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "modules/particles/ParticleFile.h"
#include "structure/grid/VG.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tessaro;

// 2 mg/l of dust at 60 l/min over 100 cm^2 through an n x n um inlet: about
// 3.9e5 particles of 0.2 um radius per second and 256^2 um^2.
QString block(double batchTime)
{
    return QString(R"(
<Colamer>
<LifeTimeSinglePass>
  <ConstituentMaterials>
    Temperature 293.15
    <Material00>
      Type Fluid
      Name Air
    </Material00>
    <Material01>
      Type Solid
      Name Glass
    </Material01>
    <ChosenFluid>
      Fluid Air
      Density 1.204
      Viscosity 1.834e-05
    </ChosenFluid>
  </ConstituentMaterials>
  <ProcessData>
    BatchesPerFlowField 1
    Type SinglePassConstFlow
    FilterArea 100
    PumpFlowRate 60
    TestDustConcentration 0.002
    TimeStepMode 0
    TimePerBatch %1
    MaxTime %1
    UseMaxTime true
  </ProcessData>
  <ResistivityModel>
    Type Linear
    RhoMin 0.1
    RhoMax 0.5
    SigmaMax 1e9
  </ResistivityModel>
  <FlowSolver>
    InitialFlowPDE STOKES
    IterativeFlowPDE STOKES_BRINKMAN
    InitialFlowSolver EJ
    IterativeFlowSolver SIMPLE_FFT
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
  </FlowSolver>
  <FilterSolver>
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
  </FilterSolver>
  <DErozuvSolver>
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
  </DErozuvSolver>
  <ParticleDistribution>
    NumberOfParticleTypes 1
    ProbabilityType COUNT
    MaterialIDs 1,14
    ParticleMaterialID 14
    Charge NONE
    Density CONST
    DensityValue 1000
    Radius PER_TYPE
    CollisionRadius CALCULATED
    CollisionRadiusFactor 1
    DepositionRadius NONE
    Diffusivity CALCULATED
    <MaterialID1>
      CollisionModel COLLISION_CAUGHT
      CollisionParameters NONE
      PassThroughModel IMPASSABLE
    </MaterialID1>
    <MaterialID14>
      CollisionModel COLLISION_CAUGHT
      CollisionParameters NONE
      PassThroughModel ALL_PASS
    </MaterialID14>
    <ParticleType1>
      Probability 1
      Radius 2e-7
    </ParticleType1>
  </ParticleDistribution>
  InitialParticlePosition 1e-06
  RandomSeed 11
  KeepAllFiles true
</LifeTimeSinglePass>
</Colamer>
)")
        .arg(batchTime, 0, 'g', 17);
}

// A uniform flow along z at cell centres, with its pressure difference.
bool writeUniformFlow(const QString& path, int n, double pressureDifference)
{
    TufFile f(path);
    f.setHeaderLength(4096);
    f.put("Info:PressureDifference", std::to_string(pressureDifference).c_str());
    if (f.openTyped(TufFile::writeMode, "VAP1") == nullptr)
        return false;
    for (const char* key : {"Nx", "Ny", "Nz"})
        f.put(key, std::to_string(n).c_str());
    const std::size_t slice = std::size_t(n) * std::size_t(n);
    std::vector<float> values(3 * slice, 0.0f);
    for (std::size_t i = 0; i < slice; ++i)
        values[3 * i + 2] = 0.1f;
    TufStructArray v(3 * sizeof(float));
    v.addField<float>("VelocityX", "m/s");
    v.addField<float>("VelocityY", "m/s");
    v.addField<float>("VelocityZ", "m/s");
    auto w = f.makeImageWriter("Velocity", {v}, n, n, n, {"center"}, true);
    for (int z = 0; z < n; ++z)
        w->write(slice, {values.data()});
    w->updateFileHeader();
    TufStructArray p(sizeof(float));
    p.addField<float>("Pressure", "Pa");
    auto wp = f.makeImageWriter("Pressure", {p}, n, n, n, {"center"}, true);
    for (int z = 0; z < n; ++z) {
        std::fill(values.begin(), values.begin() + std::ptrdiff_t(slice), float(n - z));
        wp->write(slice, {values.data()});
    }
    wp->updateFileHeader();
    return f.close();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(32, std::atoi(argv[1])) : 256;
    QTemporaryDir temporary;
    const QString project = argc > 2 && argv[2][0] != '\0' ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : temporary.path();
    QDir().mkpath(project);
    QDir::setCurrent(project);
    qputenv("PATH", QByteArray(TESSARO_PROGRAM_DIR) + ":" + qgetenv("PATH"));
    TS::instance().setProjectFolder(project);

    // A solid layer 10 voxels thick, 30 voxels before the outlet.
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                vg->set(x, y, z, z >= n - 40 && z < n - 30 ? 1 : 0);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    std::vector<ConstituentMaterial> table(16);
    table[0].makeFluid("Air");
    for (std::size_t i = 1; i < 16; ++i)
        table[i].makeSolid("Glass");
    TS::instance().setConstituentMaterials(table);
    if (!writeUniformFlow(project + "/Initial.vap", n, 100.0)) {
        std::fprintf(stderr, "cannot write the flow field\n");
        return 1;
    }

    // The batch that brings the particles (10^5 unless given).
    const double particles = argc > 3 ? std::atof(argv[3]) : 1e5;
    const double batchTime = particles / (3.9e5 * double(n) * double(n) / (256.0 * 256.0));
    SettingsMap map;
    if (!map.readString(block(batchTime)))
        return 1;
    FilterLifeTimeCmd cmd(false);
    map.push(cmd.name());
    cmd.readParameters(map);
    SettingsMap expert;
    expert.put("DoNotRunFinalFlow", true);
    expert.put("FlowSolver:InitialFlowFromFile", true);
    expert.put("FlowSolver:InitialFlowFileName", project + "/Initial.vap");
    cmd.readExpertSettings(expert);
    cmd.setResultFileName("Benchmark.tsr");
    if (!cmd.checkParameters() || !cmd.checkPreconditions() || !cmd.adjustParameters()) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(cmd.getErrorMessage()));
        return 1;
    }
    QElapsedTimer wall;
    wall.start();
    const bool ran = cmd.run();
    const double total = double(wall.nsecsElapsed()) * 1e-9;
    QDir::setCurrent(project);
    if (!ran) {
        std::fprintf(stderr, "run failed: %s\n", qPrintable(cmd.getErrorMessage()));
        return 1;
    }

    SettingsMap log = ResultInfo(project + "/Benchmark.tsr").getLogMap();
    log.push("Computation");
    const double tracker = log.getDouble("Batch1:Tracker:Runtime:Total", -1.0);
    std::int64_t deposited = 0;
    {
        ParticleFile file(project + "/Benchmark/" + FilterLifeTimeCmd::batchFilePath(1, "TrackerFinalParticles.tpp"));
        file.open(ParticleFile::readMode, false);
        ParticleRecord p{};
        while (file.readParticle(p) == 1)
            deposited += p.status >= 32 ? p.multiplicity : 0;
        file.close();
    }

    // The final step wrote the next flow point's input into batch 2's folder;
    // the same call again on the same deposit field, timed here.
    QDir::setCurrent(project + "/Benchmark/" + FilterLifeTimeCmd::batchFilePath(2, QString()));
    QElapsedTimer input;
    input.start();
    cmd.prepareFlow(2);
    const double flowInput = double(input.nsecsElapsed()) * 1e-9;
    QDir::setCurrent(project);

    const double own = total - tracker;
    std::printf("structure %d^3, batch time %.4g s, %lld particles deposited\n", n, batchTime, (long long)deposited);
    std::printf("run %.3f s, tracker %.3f s (its own run time), next flow input %.3f s (prepareFlow timed after the "
                "run)\n",
                total, tracker, flowInput);
    std::printf("application share (run less tracker: set-up, initial flow copy, batch body, next flow input, final "
                "result) %.3f s = %.1f %% of the tracker's time (limit 10 %% for the batch body and next flow input, "
                "which this bounds from above)\n",
                own, tracker > 0.0 ? 100.0 * own / tracker : 0.0);
    return tracker < 0.0 ? 1 : 0;
}
