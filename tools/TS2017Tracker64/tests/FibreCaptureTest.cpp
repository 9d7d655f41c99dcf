// Capture by one fibre of a square fibre array: the flow solver's Stokes flow
// through a periodic cell, then the tracker's particles released across the
// whole cell width upstream of the fibre, caught on first touch.

#include "tools/tracker/tests/TinyTrackerDeck.h"

#include "core/settings/SettingsMap.h"
#include "modules/particles/VelocityGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tessaro::tracker::fibrecapture {
namespace {

namespace fs = std::filesystem;

const char* const trackerProgram = TESSARO_TRACKER_PROGRAM;
const char* const solverProgram = TESSARO_PDESOLVER_PROGRAM;

// The cell: fibre axis along x, flow along z, the fibre's centre on the
// middle voxel corner of the y-z section. A fibre of 20 voxels across keeps
// the diffusion layer at Pe = 1000 two voxels thick; with 10 the staircase
// surface and the half-voxel slip of the interpolated flow lift the
// efficiency there by 70 %.
constexpr int nx = 8;
constexpr int cell = 56;              // voxels along y and z
constexpr double fibreRadius = 10.0;  // voxels
constexpr double h = 0.5e-6;          // m
constexpr double airDensity = 1.2;    // kg/m³
constexpr double airNu = 1.5e-5;      // m²/s
constexpr double meanVelocity = 0.01; // m/s: Re = U·d/ν below 0.01
constexpr int perVoxel = 5;           // start lines per voxel of cell width

bool inFibre(int y, int z)
{
    const double dy = y + 0.5 - 0.5 * cell;
    const double dz = z + 0.5 - 0.5 * cell;
    return dy * dy + dz * dz <= fibreRadius * fibreRadius;
}

struct FlowCell
{
    fs::path folder;
    double solidFraction = 0.0;
    double superficialVelocity = 0.0;  // mean of the flow component over the whole cell
    std::vector<double> startSpeed;    // flow component per y voxel of the first layer, mean over x
};

// Solves the cell's flow once for every test of the file.
const FlowCell& flowCell()
{
    static const FlowCell solved = [] {
        FlowCell c;
        c.folder = fs::absolute("fibreCell");
        fs::create_directories(c.folder);
        VG grid;
        grid.resize(nx, cell, cell);
        int solid = 0;
        for (int z = 0; z < cell; ++z)
            for (int y = 0; y < cell; ++y)
                if (inFibre(y, z)) {
                    ++solid;
                    for (int x = 0; x < nx; ++x)
                        grid.set(x, y, z, 1);
                }
        c.solidFraction = double(solid) / (cell * cell);
        VolumeFileTST file(QString::fromStdString((c.folder / "structure.tst").string()));
        EXPECT_TRUE(file.writeStructure(grid, h));

        SettingsMap deck;
        deck.put("Equation", "STOKES");
        deck.put("GeometryDescriptionFile", "structure.tst");
        deck.put("SolutionOutputFile", "flow.vap");
        deck.put("ResultsFileName", "FlowResults.txt");
        deck.put("FlowDirection", "z");
        deck.put("VelocityInterpolation", "CENTER");
        deck.put("VoxelLength", h);
        deck.put("PhysicalViscosity", airNu * airDensity);
        deck.put("PhysicalDensity", airDensity);
        deck.put("PressureDifference", "1");
        deck.put("MeanVelocity", meanVelocity);
        deck.put("MaxIterationNumber", "3000");
        deck.put("StoppingTolerance", "1e-6");
        deck.put("StoppingToleranceType", "ExplicitJump");
        deck.put("NumberOfThreads", "2");
        deck.put("OutputPrecisionFloat", "1");
        EXPECT_TRUE(deck.writeFile(QString::fromStdString((c.folder / "Flow.pde").string()), false, true));
        const tinydeck::ProgramRun run =
            tinydeck::run(QString::fromUtf8(solverProgram), {QStringLiteral("Flow.pde")}, c.folder);
        EXPECT_EQ(run.exitCode, 0) << run.output;

        VelocityGrid velocity;
        QString message;
        EXPECT_TRUE(velocity.readVAP(QString::fromStdString((c.folder / "flow.vap").string()), message))
            << message.toStdString();
        double sum = 0.0;
        for (const VelocityGrid::Value& v : velocity.values)
            sum += v.v[2];
        c.superficialVelocity = velocity.values.empty() ? 0.0 : sum / double(velocity.values.size());
        c.startSpeed.assign(cell, 0.0);
        if (velocity.nx == nx && velocity.ny == cell && velocity.nz == cell)
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < nx; ++x)
                    c.startSpeed[y] += velocity.values[std::size_t(velocity.index(x, y, 0))].v[2] / nx;
        return c;
    }();
    return solved;
}

// Kuwabara's hydrodynamic factor and the cell model's interception efficiency.
double kuwabara(double alpha)
{
    return -0.5 * std::log(alpha) - 0.75 + alpha - 0.25 * alpha * alpha;
}

double interceptionEfficiency(double R, double alpha)
{
    const double a = 1.0 + R;
    return (1.0 / a - a + 2.0 * a * std::log(a)) / (2.0 * kuwabara(alpha));
}

struct Capture
{
    // Caught share of the particle flux that reached the fibre (caught or
    // passed), times cell width over fibre diameter.
    double efficiency = 0.0;
    int passed = 0;
    int caught = 0;
    int upstream = 0;  // diffused back out through the inlet
};

// Spheres (radius > 0) with inertia, or Brownian points of a given
// diffusivity (radius 0).
struct Particles
{
    double radius = 0.0;       // m
    double density = 1000.0;   // kg/m³
    double diffusivity = 0.0;  // m²/s, points only
    int lines = perVoxel * cell;
};

// The flux a start line at y (voxels) carries: the start layer's flow
// component, linear between voxel centres, periodic. The lanes between the
// in-line fibres carry more of the particles than the wakes behind them.
double startFlux(double y)
{
    const std::vector<double>& speed = flowCell().startSpeed;
    const double s = y - 0.5;
    const int below = int(std::floor(s));
    const double t = s - below;
    const auto at = [&speed](int j) { return speed[std::size_t((j % cell + cell) % cell)]; };
    return (1.0 - t) * at(below) + t * at(below + 1);
}

// Tracks the particles released with the fluid on evenly spaced start lines
// across the cell, and returns the single-fibre efficiency.
Capture track(const std::string& name, const Particles& kind)
{
    const FlowCell& c = flowCell();
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    fs::copy_file(c.folder / "structure.tst", folder / "structure.tst", fs::copy_options::overwrite_existing);
    fs::copy_file(c.folder / "flow.vap", folder / "flow.vap", fs::copy_options::overwrite_existing);

    const int lines = kind.lines;
    {
        ParticleFile file(QString::fromStdString((folder / "initial.tpp").string()));
        file.open(ParticleFile::writeMode, true);
        for (int i = 0; i < lines; ++i) {
            ParticleRecord record{};
            record.id = i + 1;
            record.type = 0;
            record.position[0] = 0.5 * nx * h;
            record.position[1] = (i + 0.5) * cell * h / lines;
            record.position[2] = 0.5 * h;
            record.status = -1;
            record.multiplicity = 1;
            file.writeParticle(record);
        }
        file.close();
    }

    ParticleSimulationInput in;
    in.voxelLength = h;
    in.flowDirection = 2;
    in.fluidDensity = airDensity;
    in.kinematicViscosity = airNu;
    in.temperature = 293.0;
    in.materials[1].makeSolid(QStringLiteral("Fibre"));
    in.maximalNumberOfTimeSteps = 1000000;
    in.geometryFileName = QStringLiteral("structure.tst");
    in.momentsFileName = QStringLiteral("flow.vap");
    in.initialParticlesFileName = QStringLiteral("initial.tpp");
    in.particlesFileName = QStringLiteral("TrackerFinalParticles.tpp");
    in.trajectoriesFileName = QStringLiteral("Trajectories.tpt");
    in.collisionsFileName = QStringLiteral("CollisionCount.dci");
    in.projectDirectory = QString::fromStdString(folder.string());
    in.numberOfProcesses = 1;
    in.numberOfThreads = 2;
    in.randomSeed = 7;
    ParticleType type;
    type.probability = 1.0;
    if (kind.radius > 0.0) {
        in.distribution.radiusMode = ParticleVarMode::PerType;
        in.distribution.diffusivityMode = ParticleVarMode::Calculated;
        type.radius = kind.radius;
        type.collisionRadius = kind.radius;
        type.depositionRadius = kind.radius;
        type.density = kind.density;
    } else {
        in.brownianMotion = true;
        in.distribution.radiusMode = ParticleVarMode::None;
        in.distribution.diffusivityMode = ParticleVarMode::PerType;
        type.diffusivity = {kind.diffusivity};
    }
    in.distribution.types = {type};
    in.distribution.materialIDs = {1};
    in.distribution.collisionModel[1] = CollisionModel::Caught;
    SettingsMap map;
    in.write(map);
    EXPECT_TRUE(map.writeFile(QString::fromStdString((folder / "tracker.pde").string()), true, false));

    const tinydeck::ProgramRun run =
        tinydeck::run(QString::fromUtf8(trackerProgram), {QStringLiteral("tracker.pde")}, folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;

    Capture result;
    const auto particles = tinydeck::readParticles(folder / "TrackerFinalParticles.tpp");
    EXPECT_EQ(particles.size(), static_cast<std::size_t>(lines));
    double caughtFlux = 0.0;
    double flux = 0.0;
    for (const ParticleRecord& p : particles) {
        const double weight = startFlux((p.id - 0.5) * cell / lines);
        if (p.status == 8) {
            ++result.passed;
            flux += weight;
        } else if (p.status == 35) {
            ++result.caught;
            caughtFlux += weight;
            flux += weight;
        } else if (p.status == 9) {
            ++result.upstream;
        }
    }
    EXPECT_EQ(result.passed + result.caught + result.upstream, lines) << "every particle passes, is caught or goes back";
    result.efficiency = flux > 0.0 ? caughtFlux / flux * cell / (2.0 * fibreRadius) : 0.0;
    return result;
}

// Slip-corrected relaxation time over the flow time across the fibre:
// St = ρ_p·d_p²·Cu·U / (18·μ·d_f).
double densityForStokes(double stokes, double radius)
{
    const double lambda = ParticleSimulationInput{}.cunninghamLambda;
    const double cu = 1.0 + lambda / radius * (1.17 + 0.525 * std::exp(-0.78 * radius / lambda));
    const double mu = airNu * airDensity;
    const double d = 2.0 * radius;
    return stokes * 18.0 * mu * 2.0 * fibreRadius * h / (d * d * cu * flowCell().superficialVelocity);
}

TEST(FibreCaptureTest, TheFlowHasTheAskedMeanVelocity)
{
    const FlowCell& c = flowCell();
    EXPECT_NEAR(c.solidFraction, 0.1, 0.005);
    EXPECT_NEAR(c.superficialVelocity, meanVelocity, 0.02 * meanVelocity);
}

// At a small Stokes number the particle centres follow the streamlines; a
// sphere is caught when one comes within its radius of the fibre.
TEST(FibreCaptureTest, InterceptionMatchesTheCellModel)
{
    const double alpha = flowCell().solidFraction;
    const double R = 0.5;
    const double radius = R * fibreRadius * h;
    const Capture capture = track("interception", {radius, densityForStokes(0.01, radius)});
    EXPECT_EQ(capture.upstream, 0);
    const double expected = interceptionEfficiency(R, alpha);
    std::printf("R %g: efficiency %g, cell model %g\n", R, capture.efficiency, expected);
    EXPECT_NEAR(capture.efficiency / expected, 1.0, 0.25) << capture.efficiency << " vs " << expected;
}

// Inertia adds impaction to interception: the efficiency grows with the
// Stokes number and exceeds one half at St = 10.
TEST(FibreCaptureTest, EfficiencyRisesWithTheStokesNumber)
{
    const double radius = 0.2 * fibreRadius * h;
    std::vector<double> efficiencies;
    for (double stokes : {0.05, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0}) {
        const Capture capture =
            track("stokes" + std::to_string(efficiencies.size()), {radius, densityForStokes(stokes, radius)});
        efficiencies.push_back(capture.efficiency);
        std::printf("St %g: efficiency %g\n", stokes, capture.efficiency);
    }
    for (std::size_t i = 1; i < efficiencies.size(); ++i)
        EXPECT_GE(efficiencies[i], efficiencies[i - 1]) << i;
    EXPECT_GT(efficiencies.back(), efficiencies.front());
    EXPECT_GE(efficiencies.back(), 0.5);
}

// Brownian points reach the fibre across a diffusion layer of thickness
// d·Pe^(−1/3): the efficiency falls as Pe^(−2/3) (fitted exponent within 0.1)
// and stays within 30 % of 2.6·((1−α)/Ku)^(1/3)·Pe^(−2/3), Pe = U·d/D.
TEST(FibreCaptureTest, DiffusionEfficiencyFallsWithPecletToTheMinusTwoThirds)
{
    const double alpha = flowCell().solidFraction;
    const double u = flowCell().superficialVelocity;
    const double d = 2.0 * fibreRadius * h;
    struct Case
    {
        double peclet;
        int lines;  // more where fewer are caught
    };
    const Case cases[] = {{10, 1000}, {30, 1500}, {100, 3000}, {300, 5000}, {1000, 8000}};
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int k = 0;
    for (const Case& c : cases) {
        Particles points;
        points.diffusivity = u * d / c.peclet;
        points.lines = c.lines;
        const Capture capture = track("peclet" + std::to_string(k++), points);
        const double expected = 2.6 * std::cbrt((1.0 - alpha) / kuwabara(alpha)) * std::pow(c.peclet, -2.0 / 3.0);
        std::printf("Pe %g: efficiency %g, correlation %g, %d back upstream\n", c.peclet, capture.efficiency,
                    expected, capture.upstream);
        EXPECT_NEAR(capture.efficiency / expected, 1.0, 0.3) << "Pe " << c.peclet;
        const double x = std::log(c.peclet);
        const double y = std::log(capture.efficiency);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = k;
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    EXPECT_NEAR(slope, -2.0 / 3.0, 0.1);
}

}  // namespace
}  // namespace tessaro::tracker::fibrecapture
