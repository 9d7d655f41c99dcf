/*
 * Checks the three filter test rigs: creating them by name, passing their parameters through a
 * settings map, and converting between batch duration and particle count. A rig gets its
 * parameters first and then setUp with a distribution and a domain, which supplies the inflow area
 * and, for the multi-pass rig, the starting concentrations. The multi-pass tests then move the
 * reservoir forward with advance and compare it with the analytic solution of a well-mixed tank.
 * Expected values are built from the formulas in rig units (l/min, cm^2, g/l), so many of the
 * constants are unit conversions.
 */
#include "modules/filtration/FilterExperiment.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/tests/LogCapture.h"
#include "modules/filtration/FilterExperiments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

// Voxel edge in m. Ten voxels make 1e-5 m, hence the face of 1e-10 m^2.
constexpr double kRigH = 1e-6;

// A 10 x 10 voxel inflow face: 1e-10 m^2.
Domain rigDomain()
{
    Domain d;
    d.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), 10, 10, 4, kRigH, {true, true, false});
    return d;
}

double rigMass(double radius, double density)
{
    return 4.0 / 3.0 * std::numbers::pi * radius * radius * radius * density;
}

// Types of radius 1 and 2 um, density 1000 and 2000 g/l, count shares.
ParticleDistribution rigDistribution(std::vector<double> shares = {0.5, 0.5})
{
    ParticleDistribution d;
    d.probabilityType = ProbabilityType::Count;
    const double radius[] = {1e-6, 2e-6};
    const double density[] = {1000.0, 2000.0};
    for (std::size_t i = 0; i < shares.size(); ++i) {
        ParticleType t;
        t.radius = radius[i];
        t.collisionRadius = radius[i];
        t.density = density[i];
        t.probability = shares[i];
        d.types.push_back(t);
    }
    return d;
}

TEST(FilterExperimentTest, CreatesTheThreeTestsByName)
{
    EXPECT_EQ(FilterExperiment::create("MultiPass")->name(), "MultiPass");
    EXPECT_EQ(FilterExperiment::create("SinglePassConstFlow")->name(), "SinglePassConstFlow");
    EXPECT_EQ(FilterExperiment::create("SinglePassConstPressure")->name(), "SinglePassConstPressure");
    // Names are case-sensitive, and an unknown one gives null instead of an exception. The same
    // holds below for an unknown Type in a map.
    EXPECT_EQ(FilterExperiment::create("multipass"), nullptr);

    MultiPassExperiment written;
    written.suspensionVolume = 1.5;
    written.reservoirVolume = 2.0;
    written.particleMass = 3.0;
    written.pumpFlowRate = 10.0;
    written.upstreamOut = 20.0;
    written.downstreamOut = 30.0;
    written.filterArea = 100.0;
    SettingsMap map;
    written.writeParameters(map);
    const auto read = FilterExperiment::fromMap(map, 5);
    ASSERT_NE(read, nullptr);
    const auto* multi = dynamic_cast<const MultiPassExperiment*>(read.get());
    ASSERT_NE(multi, nullptr);
    // The two sample streams add up: 20 + 30 ml/min = 0.05 l/min.
    EXPECT_DOUBLE_EQ(multi->sampleFlow(), 0.05);
    EXPECT_DOUBLE_EQ(multi->reservoirVolume, 2.0);
    // Half of 2 l is 1 l, which takes 0.1 min at 10 l/min, so 6 s.
    EXPECT_DOUBLE_EQ(multi->maxBatchDuration(), 6.0) << "half the reservoir at 10 l/min";
    SettingsMap none;
    none.put("Type", "Other");
    EXPECT_EQ(FilterExperiment::fromMap(none, 5), nullptr);
}

TEST(FilterExperimentTest, WritesTheTypeAndItsKeysWithUnitsInOrder)
{
    const struct
    {
        const char* type;
        const char* keys;
    } cases[] = {
        {"SinglePassConstFlow", "Type PumpFlowRate[l/min] FilterArea[cm^2] TestDustConcentration[g/l]"},
        {"SinglePassConstPressure",
         "Type FluidPressure[Pa] OutletPressure[Pa] FilterArea[cm^2] TestDustConcentration[g/l]"},
        {"MultiPass", "Type SuspensionVolume[l] ReservoirVolume[l] ParticleMass[g] PumpFlowRate[l/min] "
                      "UpstreamOut[ml/min] DownstreamOut[ml/min] FilterArea[cm^2]"},
    };
    for (const auto& c : cases) {
        SettingsMap map;
        FilterExperiment::create(c.type)->writeParameters(map);
        QStringList written;
        for (const QString& key : map.keys(false)) {
            const QString unit = map.getUnit(key);
            written << (unit.isEmpty() ? key : key + "[" + unit + "]");
        }
        // The joined string fixes the order of the keys as well as their names and units. Type
        // comes first and has no unit, so it gets no brackets.
        EXPECT_EQ(written.join(' ').toStdString(), c.keys);
        EXPECT_EQ(map.getString("Type"), c.type);
    }
}

TEST(FilterExperimentTest, SinglePassSizesBatchesFromTheRig)
{
    SinglePassExperiment rig;
    rig.pumpFlowRate = 30.0;
    rig.filterArea = 100.0;
    rig.testDustConcentration = 1.0;
    // 30 l/min is 5e-4 m^3/s, and through 100 cm^2 = 0.01 m^2 that gives 0.05 m/s.
    EXPECT_DOUBLE_EQ(rig.meanVelocity(), 0.05);
    const ParticleDistribution d = rigDistribution({1.0});
    rig.setUp(d, rigDomain());
    EXPECT_DOUBLE_EQ(rig.inflowArea(), 1e-10);
    // n = A 1e4 (t/60 Q) / F c / (m 1000); choose c for n = 10.2 at t = 60 s.
    const double m = rigMass(1e-6, 1000.0);
    // The concentration is set after setUp and must still take effect, so the rig has to read it
    // when the count is asked for. The factor t/60 is 1 here and drops out. 1e4 turns m^2 into
    // cm^2 and 1000 turns kg into g.
    rig.testDustConcentration = 10.2 * m * 1000.0 / (1e-10 * 1e4 * 30.0 / 100.0);
    EXPECT_EQ(rig.particlesForDuration(60.0), 11u) << "the constant-flow test rounds up";
    // 102 particles are ten times the 10.2 released in 60 s. The duration comes from the unrounded
    // rate; using the rounded 11 would give about 556 s.
    EXPECT_NEAR(rig.durationForParticles(102), 600.0, 1e-9);

    SinglePassConstPExperiment constP;
    constP.fluidPressure = 150.0;
    constP.outletPressure = 50.0;
    constP.filterArea = 100.0;
    constP.testDustConcentration = 2.0;
    constP.setUp(d, rigDomain());
    EXPECT_DOUBLE_EQ(constP.pressureDifference(), 100.0);
    EXPECT_FALSE(constP.isConstantFlow());
    // n = A t v c / m = 10.2 at t = 1 s.
    constP.measuredVelocity = 10.2 * m / (1e-10 * 2.0);
    EXPECT_EQ(constP.particlesForDuration(1.0), 10u) << "truncated";
    EXPECT_NEAR(constP.durationForParticles(102), 10.0, 1e-9);
    SettingsMap results;
    constP.writeResults(results);
    // 6000 turns m/s into cm/min, times 100 cm^2 gives cm^3/min, and 1000 of those are a litre.
    // The tolerance is relative because the map rounds to 10 digits.
    const double flowRate = constP.measuredVelocity * 6000.0 * 100.0 / 1000.0;
    EXPECT_NEAR(results.getDouble("FlowRate"), flowRate, 1e-9 * flowRate) << "10 digits in the map";
}

TEST(FilterExperimentTest, OldSinglePassSetsAreConverted)
{
    SettingsMap map;
    map.put("Velocity", 0.1);
    map.put("ParticleConcentration", 1e9);
    SinglePassExperiment rig;
    rig.readParameters(map, 1);
    QString message;
    const ParticleDistribution d = rigDistribution({1.0});
    // False reports that the parameters were replaced and the message filled. Version 2 below
    // returns true and leaves the message alone.
    EXPECT_FALSE(rig.convertOldParameters(1, d, message));
    // 0.1 m/s through the assumed 100 cm^2 is 0.001 m^3/s, that is 60 l/min.
    EXPECT_DOUBLE_EQ(rig.pumpFlowRate, 60.0);
    EXPECT_DOUBLE_EQ(rig.filterArea, 100.0);
    // The same particle flux: c = m n v 60 / Q / 1e4 A 1e3.
    EXPECT_NEAR(rig.testDustConcentration, d.massPerParticle() * 1e9 * 0.1 * 60.0 / 60.0 / 1e4 * 100.0 * 1e3, 1e-15);
    EXPECT_TRUE(message.startsWith("Velocity and particle concentration have been tranferred to\n  Filter Area is 100 "
                                   "cm^2\n  Pump flow rate is 60 l/min\n"))
        << message.toStdString();
    QString untouched = "kept";
    EXPECT_TRUE(rig.convertOldParameters(2, d, untouched));
    EXPECT_EQ(untouched, "kept");
}

TEST(FilterExperimentTest, ChecksTheQuantitiesTheRigDividesBy)
{
    SinglePassExperiment single;
    single.filterArea = 100.0;
    single.pumpFlowRate = 0.0;
    single.testDustConcentration = 1.0;
    QString message;
    // The other two quantities are positive, so the zero flow rate alone must cause the rejection.
    EXPECT_FALSE(single.check(message));
    EXPECT_TRUE(message.contains("PumpFlowRate")) << message.toStdString();
    single.pumpFlowRate = 10.0;
    EXPECT_TRUE(single.check(message));
    MultiPassExperiment multi;
    multi.filterArea = 100.0;
    multi.pumpFlowRate = 10.0;
    multi.particleMass = -1.0;
    EXPECT_FALSE(multi.check(message));
    EXPECT_TRUE(message.contains("ParticleMass")) << message.toStdString();
}

// The parameters have to be assigned before setUp, which derives the starting concentrations and
// the mode from them. Volumes are in l, the dust mass is 1 g and both sample flows are in ml/min.
MultiPassExperiment rigMultiPass(double suspension, double upstream, double downstream)
{
    MultiPassExperiment rig;
    rig.suspensionVolume = suspension;
    rig.reservoirVolume = 2.0;
    rig.particleMass = 1.0;
    rig.pumpFlowRate = 10.0;
    rig.upstreamOut = upstream;
    rig.downstreamOut = downstream;
    rig.filterArea = 100.0;
    rig.setUp(rigDistribution(), rigDomain());
    return rig;
}

TEST(FilterExperimentTest, MultiPassStartsWithAllDustInTheReservoirWithoutSuspension)
{
    // Must exist before the rig is built, since the mode is logged while the helper runs.
    testing::LogCapture log;
    const MultiPassExperiment rig = rigMultiPass(0.0, 0.0, 0.0);
    EXPECT_NE(log.text().find("MultiPass: running in KDRM(TM) mode\n"), std::string::npos);
    EXPECT_FALSE(rig.suspensionMode);
    // Without a suspension nothing can run out, and a huge constant volume says so.
    EXPECT_EQ(rig.remainingVolume(100.0), 1e10);
    EXPECT_EQ(rig.injectionConcentration, (std::vector<double>{0.0, 0.0}));
    // Mass shares of equal counts: 1 : 16.
    const ParticleDistribution d = rigDistribution();
    // Volume in l: 1 g of dust divided by its density in g/l, plus 2 l of fluid. The mass ratio 1
    // : 16 comes from 8 times the volume at twice the density.
    const double v = 1.0 / d.meanDensity() + 2.0;
    EXPECT_NEAR(rig.upstreamConcentration[0], 1.0 / 17.0 / v, 1e-12);
    EXPECT_NEAR(rig.upstreamConcentration[1], 16.0 / 17.0 / v, 1e-12);
    // Released by count: the reservoir's equal counts.
    const ParticleDistribution released = rig.particleDistribution();
    EXPECT_NEAR(released.types[0].probability, 0.5, 1e-12);
    EXPECT_NEAR(released.types[1].probability, 0.5, 1e-12);

    log.clear();
    MultiPassExperiment suspension = rigMultiPass(1.0, 10.0, 10.0);
    EXPECT_EQ(log.text().find("KDRM"), std::string::npos);
    EXPECT_TRUE(suspension.suspensionMode);
    EXPECT_EQ(suspension.upstreamConcentration, (std::vector<double>{0.0, 0.0})) << "the reservoir starts clean";
    const double initial = 1.0 / d.meanDensity() + 1.0;
    EXPECT_DOUBLE_EQ(suspension.initialVolume(), initial);
    // Both samples draw 10 ml/min, so one minute takes 0.02 l out of the suspension.
    EXPECT_NEAR(suspension.remainingVolume(60.0), initial - 0.02, 1e-12);
}

TEST(FilterExperimentTest, MultiPassReleasesTheReservoirInTheDistributionsUnit)
{
    // Reservoir 1 g/l of type 0 (1 um, 1000 g/l) and 3 g/l of type 1 (2 um, 2000 g/l).
    const double m0 = rigMass(1e-6, 1000.0);
    const double m1 = rigMass(2e-6, 2000.0);
    // The reservoir stores mass concentrations, so a volume share divides by density and a count
    // share by particle mass. For volume, 0.001 : 0.0015 gives 0.4 and 0.6. For count, m1 is 16
    // m0, so 1 : 3/16 gives 16/19 and 3/19.
    const struct
    {
        ProbabilityType unit;
        double share0, share1;
    } cases[] = {
        {ProbabilityType::Mass, 1.0, 3.0},
        {ProbabilityType::Volume, 1.0 / 1000.0, 3.0 / 2000.0},
        {ProbabilityType::Count, 1.0 / m0, 3.0 / m1},
    };
    for (const auto& c : cases) {
        MultiPassExperiment rig = rigMultiPass(0.0, 0.0, 0.0);
        rig.distribution.probabilityType = c.unit;
        // Overwrites what setUp computed, so this has to come after the helper.
        rig.upstreamConcentration = {1.0, 3.0};
        const ParticleDistribution released = rig.particleDistribution();
        ASSERT_EQ(released.types.size(), 2u);
        const double total = c.share0 + c.share1;
        EXPECT_NEAR(released.types[0].probability, c.share0 / total, 1e-12) << int(c.unit);
        EXPECT_NEAR(released.types[1].probability, c.share1 / total, 1e-12) << int(c.unit);
        EXPECT_EQ(released.probabilityType, c.unit);
    }
}

// C(t) of the well-mixed reservoir: dC/dt = -Q/V C + q/V c_in + (Q - q)/V (1 - e) C.
double tankSolution(double c0, double cin, double q, double pump, double v, double e, double minutes)
{
    const double k = (pump - (pump - q) * (1.0 - e)) / v;
    const double steady = q * cin / (v * k);
    return steady + (c0 - steady) * std::exp(-k * minutes);
}

TEST(FilterExperimentTest, MultiPassFollowsTheWellMixedTankToFirstOrder)
{
    const double e = 0.6;
    const double total = 60.0;  // s, 1 min
    for (const bool withSuspension : {false, true}) {
        double previous = 0.0;
        // Doubling the step count shows the order of the scheme, which a single error bound could
        // not. In the first mode k = 10 x 0.6 / 2 = 3/min, so 200 steps of 1/200 min give a
        // relative error near 9 / 200 / 2 = 0.0225, under the bound of 0.03.
        for (const int steps : {200, 400, 800}) {
            MultiPassExperiment rig = withSuspension ? rigMultiPass(1.0, 50.0, 50.0) : rigMultiPass(0.0, 0.0, 0.0);
            const double c0 = rig.upstreamConcentration[1];
            for (int s = 0; s < steps; ++s)
                rig.advance(total / steps, {e, e});
            const double exact = tankSolution(c0, rig.injectionConcentration[1], rig.sampleFlow(), 10.0, 2.0, e, 1.0);
            const double error = std::abs(rig.upstreamConcentration[1] - exact);
            // Explicit steps: the error is about k^2 dt t / 2 of the value, k = 3/min here.
            EXPECT_LT(error, 0.03 * exact * 200.0 / steps) << steps;
            // The first step count has nothing to compare with. The value is reset for each mode,
            // so the two modes are never mixed.
            if (previous > 0.0) {
                EXPECT_NEAR(previous / error, 2.0, 0.1) << "halving dt halves the error, steps " << steps;
            }
            previous = error;
        }
    }
}

TEST(FilterExperimentTest, MultiPassBatchLongerThanTheReservoirEmptiesItFirst)
{
    MultiPassExperiment rig = rigMultiPass(0.0, 100.0, 100.0);
    const double c = rig.upstreamConcentration[0];
    // 15 s at 10 l/min pumps 2.5 l out of the 2 l reservoir.
    rig.advance(15.0, {0.25, 0.25});
    EXPECT_DOUBLE_EQ(rig.downstreamConcentration[0], 0.75 * c);
    // A plain explicit step would leave c (1 - 2.5 / 2) = -0.25 c of the old content. Instead the
    // old content is gone and what remains is the filtered return flow, less 0.2 l/min of samples:
    // 9.8 x 0.25 x 0.75 / 2 = 0.919 c.
    EXPECT_NEAR(rig.upstreamConcentration[0], (10.0 - 0.2) * 0.25 * 0.75 * c / 2.0, 1e-15);
}

TEST(FilterExperimentTest, MultiPassDurationAndCountAgree)
{
    MultiPassExperiment rig = rigMultiPass(0.0, 0.0, 0.0);
    // With type 0 absent, the mean particle mass is that of type 1, and the formula below needs no
    // mixture.
    rig.upstreamConcentration = {0.0, 1.0};
    const std::uint64_t n = rig.particlesForDuration(30.0);
    ASSERT_GT(n, 0u);
    const double m = rigMass(2e-6, 2000.0);
    // 5e-8 g over 6.70e-11 g per particle is 746.04, truncated to 746. Truncation loses less than
    // one particle, hence the tolerance of 30 / n seconds below.
    EXPECT_EQ(n, std::uint64_t(1e-10 * 1e4 * 10.0 * 0.5 / 100.0 * 1.0 / (m * 1000.0)));
    EXPECT_NEAR(rig.durationForParticles(n), 30.0, 30.0 / double(n));
}

}  // namespace
}  // namespace tessaro
