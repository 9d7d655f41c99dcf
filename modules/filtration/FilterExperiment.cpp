/*
 * Converts between batch duration and particle count for three kinds of filter test and keeps the
 * state of the circulating one. create picks the class from a type name and fromMap also fills its
 * parameters; setUp then supplies the distribution and the domain, from which the conversions take
 * particle mass and inflow area. The single pass classes work with a fixed dust concentration,
 * whereas MultiPassExperiment::advance rewrites the upstream concentrations that its next
 * conversion and particleDistribution use. Restart values have to be read after setUp, which
 * resets those concentrations.
 */
#include "modules/filtration/FilterExperiment.h"

#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/filtration/FilterExperiments.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace tessaro {

namespace {

// kg, from the mobility radius (m) and density (g/l = kg/m^3).
double experimentParticleMass(const ParticleType& type)
{
    return 4.0 / 3.0 * std::numbers::pi * type.radius * type.radius * type.radius * type.density;
}

// Testing for value > 0.0 makes a NaN fail as well. On success the message stays untouched, so the
// check methods can chain calls with && and report the first key that fails.
bool experimentPositive(double value, const char* key, QString& message)
{
    if (value > 0.0)
        return true;
    message = QString("Value of key %1 must be greater than 0 (found %2).").arg(key).arg(value);
    return false;
}

}  // namespace

FilterExperiment::FilterExperiment(const Domain& domain)
    : m_domain(domain)
{
}

FilterExperiment::~FilterExperiment() = default;

std::unique_ptr<FilterExperiment> FilterExperiment::create(const QString& typeName)
{
    if (typeName == "MultiPass")
        return std::make_unique<MultiPassExperiment>();
    if (typeName == "SinglePassConstFlow")
        return std::make_unique<SinglePassExperiment>();
    if (typeName == "SinglePassConstPressure")
        return std::make_unique<SinglePassConstPExperiment>();
    return nullptr;
}

// An unknown type gives null before any parameter is read, so the caller has to test the result.
// The values are not validated here; that is left to check.
std::unique_ptr<FilterExperiment> FilterExperiment::fromMap(SettingsMap& map, int version)
{
    std::unique_ptr<FilterExperiment> experiment = create(map.getString("Type"));
    if (experiment)
        experiment->readParameters(map, version);
    return experiment;
}

// The counts become doubles before they are multiplied, so a large cross-section cannot overflow
// an int. For example, 200 by 100 voxels of 1e-6 m give 2e-8 m^2.
double FilterExperiment::inflowArea() const
{
    const double h = m_domain.voxelLength();
    return double(m_domain.getNX()) * double(m_domain.getNY()) * h * h;
}

// --- single pass, constant flow ---

void SinglePassExperiment::writeParameters(SettingsMap& map) const
{
    map.put("Type", name());
    map.put("PumpFlowRate", pumpFlowRate, "l/min");
    map.put("FilterArea", filterArea, "cm^2");
    map.put("TestDustConcentration", testDustConcentration, "g/l");
}

// Below version 2 only velocity and particleConcentration are filled. The quantities used by the
// formulas are then still unset until convertOldParameters derives them, so that call has to come
// before check.
void SinglePassExperiment::readParameters(SettingsMap& map, int version)
{
    if (version < 2) {
        velocity = map.getDouble("Velocity");
        particleConcentration = map.getDouble("ParticleConcentration");
    } else {
        testDustConcentration = map.getDouble("TestDustConcentration");
        pumpFlowRate = map.getDouble("PumpFlowRate");
        filterArea = map.getDouble("FilterArea");
    }
}

// For example, 6 l/min over 100 cm^2 gives 6 / 100 * 10 / 60 = 0.01 m/s.
double SinglePassExperiment::meanVelocity() const
{
    // l/min over cm^2: 1e-3 m^3 / 60 s / 1e-4 m^2.
    return pumpFlowRate / filterArea * 10.0 / 60.0;
}

void SinglePassExperiment::setUp(ParticleDistribution d, Domain domain)
{
    distribution = std::move(d);
    m_domain = std::move(domain);
}

void SinglePassExperiment::writeResults(SettingsMap& map) const
{
    map.put("FlowRate", pumpFlowRate, "l/min");
    map.put("MeanVelocity", meanVelocity(), "m/s");
}

// Scales the pumped litres down to the domain by the ratio of the areas, both in cm^2, then goes
// to grams of dust and divides by the grams of a mean particle. With 6 l/min for 60 s, a filter of
// 100 cm^2 and a domain of 1e-4 cm^2, the domain sees 6e-6 l. Rounding up yields at least one
// particle for any positive amount of dust.
std::uint64_t SinglePassExperiment::particlesForDuration(double duration) const
{
    const double m = distribution.massPerParticle();
    return std::uint64_t(std::ceil(inflowArea() * 10000.0 * (duration / 60.0 * pumpFlowRate) / filterArea
                                   * testDustConcentration / (m * 1000.0)));
}

// Solves the formula of particlesForDuration for the time. As that method rounds up, going from a
// duration to a count and back can return a slightly longer time.
double SinglePassExperiment::durationForParticles(std::uint64_t count) const
{
    const double m = distribution.massPerParticle();
    return m * (double(count) / testDustConcentration * 1000.0) / pumpFlowRate * filterArea
           / (inflowArea() * 10000.0) * 60.0;
}

bool SinglePassExperiment::check(QString& message) const
{
    return experimentPositive(filterArea, "FilterArea", message)
           && experimentPositive(pumpFlowRate, "PumpFlowRate", message)
           && experimentPositive(testDustConcentration, "TestDustConcentration", message);
}

bool SinglePassExperiment::convertOldParameters(int version, ParticleDistribution d, QString& message)
{
    if (version >= 2)
        return true;
    // Old sets carry no filter area, so 100 cm^2 is fixed and the flow rate follows from it: 0.1
    // m/s becomes 60 l/min, from which meanVelocity gets 0.1 m/s again.
    pumpFlowRate = velocity * 100.0 * 60.0 / 10.0;
    filterArea = 100.0;
    // Flow rate and area must be set before this line. They cancel the velocity, which leaves mass
    // per particle times particles per m^3, that is kg/m^3 or g/l. The distribution is a
    // parameter, so the conversion does not depend on setUp.
    testDustConcentration =
        d.massPerParticle() * (particleConcentration * 60.0 * velocity / pumpFlowRate / 10000.0 * filterArea * 1000.0);
    message = QString("Velocity and particle concentration have been tranferred to\n  Filter Area is %1 cm^2\n"
                      "  Pump flow rate is %2 l/min\n  Test dust concentration is %3 g/l\n")
                  .arg(filterArea)
                  .arg(pumpFlowRate)
                  .arg(testDustConcentration);
    return false;
}

// --- single pass, constant pressure ---

void SinglePassConstPExperiment::writeParameters(SettingsMap& map) const
{
    map.put("Type", name());
    map.put("FluidPressure", fluidPressure, "Pa");
    map.put("OutletPressure", outletPressure, "Pa");
    map.put("FilterArea", filterArea, "cm^2");
    map.put("TestDustConcentration", testDustConcentration, "g/l");
}

void SinglePassConstPExperiment::readParameters(SettingsMap& map, int)
{
    testDustConcentration = map.getDouble("TestDustConcentration");
    fluidPressure = map.getDouble("FluidPressure");
    outletPressure = map.getDouble("OutletPressure");
    filterArea = map.getDouble("FilterArea");
}

void SinglePassConstPExperiment::setUp(ParticleDistribution d, Domain domain)
{
    distribution = std::move(d);
    m_domain = std::move(domain);
}

// Restores the velocity that writeResults stored, so flowRate and the conversions continue from
// the last known flow.
void SinglePassConstPExperiment::readRestartState(SettingsMap& map)
{
    measuredVelocity = map.getDouble("MeanVelocity");
}

void SinglePassConstPExperiment::writeResults(SettingsMap& map) const
{
    map.put("FlowRate", flowRate(), "l/min");
    map.put("MeanVelocity", measuredVelocity, "m/s");
}

// Area times distance travelled is a volume in m^3, and g/l equals kg/m^3, so no unit factors are
// needed. The filter area does not enter because the velocity already is a flow per area. The
// fraction is cut off here, not rounded up as in the constant flow case.
std::uint64_t SinglePassConstPExperiment::particlesForDuration(double duration) const
{
    return std::uint64_t(inflowArea() * (duration * measuredVelocity) * testDustConcentration
                         / distribution.massPerParticle());
}

double SinglePassConstPExperiment::durationForParticles(std::uint64_t count) const
{
    return distribution.massPerParticle() * (double(count) / testDustConcentration) / measuredVelocity
           / inflowArea();
}

bool SinglePassConstPExperiment::check(QString& message) const
{
    return experimentPositive(filterArea, "FilterArea", message)
           && experimentPositive(testDustConcentration, "TestDustConcentration", message);
}

// --- multi pass ---

void MultiPassExperiment::writeParameters(SettingsMap& map) const
{
    map.put("Type", name());
    map.put("SuspensionVolume", suspensionVolume, "l");
    map.put("ReservoirVolume", reservoirVolume, "l");
    map.put("ParticleMass", particleMass, "g");
    map.put("PumpFlowRate", pumpFlowRate, "l/min");
    map.put("UpstreamOut", upstreamOut, "ml/min");
    map.put("DownstreamOut", downstreamOut, "ml/min");
    map.put("FilterArea", filterArea, "cm^2");
}

void MultiPassExperiment::readParameters(SettingsMap& map, int)
{
    suspensionVolume = map.getDouble("SuspensionVolume");
    reservoirVolume = map.getDouble("ReservoirVolume");
    particleMass = map.getDouble("ParticleMass");
    pumpFlowRate = map.getDouble("PumpFlowRate");
    upstreamOut = map.getDouble("UpstreamOut");
    downstreamOut = map.getDouble("DownstreamOut");
    filterArea = map.getDouble("FilterArea");
}

// The sample is given in ml/min, hence the 1000: 2 l/min less 500 ml/min leaves 1.5 l/min, which
// over 10 cm^2 is 0.025 m/s.
double MultiPassExperiment::meanVelocity() const
{
    // The upstream sample leaves before the filter.
    return (pumpFlowRate - upstreamOut / 1000.0) / filterArea * 10.0 / 60.0;
}

double MultiPassExperiment::sampleFlow() const
{
    return (downstreamOut + upstreamOut) / 1000.0;
}

// Grams over a density in g/l give litres. The density comes from the distribution, so setUp has
// to come first.
double MultiPassExperiment::dustVolume() const
{
    return particleMass / distribution.meanDensity();
}

double MultiPassExperiment::initialVolume() const
{
    return suspensionMode ? dustVolume() + suspensionVolume : 1e10;
}

// Splits the dust mass among the types by mass share, the number fraction times particle mass over
// mean mass. Two types with fractions 0.5 each and masses 1 and 3 get the shares 0.25 and 0.75.
// The concentrations are all reset, so a further call starts the test afresh.
void MultiPassExperiment::setUp(ParticleDistribution d, Domain domain)
{
    distribution = std::move(d);
    m_domain = std::move(domain);
    const std::vector<double> w = distribution.numberFractions();
    const std::size_t n = distribution.types.size();
    injectionConcentration.assign(n, 0.0);
    upstreamConcentration.assign(n, 0.0);
    downstreamConcentration.assign(n, 0.0);
    // initialVolume and remainingVolume go by this flag and not by the volume itself, so they need
    // setUp to have run.
    suspensionMode = suspensionVolume != 0.0;
    const double mean = distribution.massPerParticle();
    std::vector<double> share(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        share[i] = mean > 0.0 ? experimentParticleMass(distribution.types[i]) * w[i] / mean : 0.0;
    if (suspensionMode) {
        // The reservoir starts clean; the dust comes with the fresh suspension.
        const double v = dustVolume() + suspensionVolume;
        for (std::size_t i = 0; i < n; ++i)
            injectionConcentration[i] = share[i] * particleMass / v;
    } else {
        logDebug("MultiPass: running in KDRM(TM) mode\n");
        // The injection concentrations stay zero in this mode, so the fluid that replaces the
        // samples in advance brings no dust.
        const double v = dustVolume() + reservoirVolume;
        for (std::size_t i = 0; i < n; ++i)
            upstreamConcentration[i] = share[i] * particleMass / v;
    }
}

// The concentrations are masses per litre and are brought to the distribution's probability unit
// before normalising. At equal concentration, a type with twice the particle mass gets the count
// probability 1/3 and the lighter one 2/3.
ParticleDistribution MultiPassExperiment::particleDistribution() const
{
    ParticleDistribution d = distribution;
    double total = 0.0;
    for (std::size_t i = 0; i < d.types.size(); ++i) {
        const double c = i < upstreamConcentration.size() ? upstreamConcentration[i] : 0.0;
        double p = c;
        if (d.probabilityType == ProbabilityType::Volume)
            p = c / d.types[i].density;
        else if (d.probabilityType == ProbabilityType::Count)
            p = c / experimentParticleMass(d.types[i]);
        d.types[i].probability = p;
        total += p;
    }
    // With no dust left in the reservoir the probabilities stay at zero and the division is
    // skipped.
    if (total > 0.0)
        for (ParticleType& t : d.types)
            t.probability /= total;
    return d;
}

// Reads back what writeResults stored. A vector shorter than the type list leaves the remaining
// types without dust, since particleDistribution and particlesForDuration bound their index by
// both sizes.
void MultiPassExperiment::readRestartState(SettingsMap& map)
{
    upstreamConcentration = map.getDoubleVector("UpstreamConcentrations");
}

void MultiPassExperiment::writeBatchState(SettingsMap& map) const
{
    map.put("DownstreamConcentrations", downstreamConcentration, "g/l");
}

void MultiPassExperiment::writeResults(SettingsMap& map) const
{
    map.put("FlowRate", pumpFlowRate, "l/min");
    map.put("MeanVelocity", meanVelocity(), "m/s");
    map.put("UpstreamConcentrations", upstreamConcentration, "g/l");
}

// The filtrate is computed from the concentrations at the start of the batch, so the first loop
// must finish before the reservoir is changed. A type without an efficiency counts as 0 and passes
// the filter entirely.
void MultiPassExperiment::advance(double duration, const std::vector<double>& efficiencyPerType)
{
    const std::size_t n = upstreamConcentration.size();
    downstreamConcentration.resize(n, 0.0);
    injectionConcentration.resize(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double e = i < efficiencyPerType.size() ? efficiencyPerType[i] : 0.0;
        downstreamConcentration[i] = (1.0 - e) * upstreamConcentration[i];
    }
    const double t = duration / 60.0;
    const double q = pumpFlowRate;
    const double v = reservoirVolume;
    const double sample = sampleFlow();
    // One explicit step of the well-mixed reservoir: the pumped volume
    // leaves, fresh suspension replaces the samples, the filtrate returns.
    for (std::size_t i = 0; i < n; ++i) {
        double& c = upstreamConcentration[i];
        // Pumping the whole reservoir volume or more would drive the explicit step below zero, so
        // the old content is then set to zero. Durations within maxBatchDuration stay clear of
        // this. With 10 l, 2 l/min and 60 s, c loses a fifth.
        if (v - t * q <= 0.0)
            c = 0.0;
        else
            c -= t * q * c / v;
        // The two returns add up to the pumped flow q, the sampled part at injection concentration
        // and the rest at filtrate concentration, which is why v can stay constant.
        c += sample * t * injectionConcentration[i] / v;
        c += (q - sample) * t * downstreamConcentration[i] / v;
    }
}

// Uses the same reduced flow as meanVelocity and divides each type's dust by its own particle
// mass. The sum stays a double until the end, so fractions of a particle from several types can
// add up to whole ones.
std::uint64_t MultiPassExperiment::particlesForDuration(double duration) const
{
    double count = 0.0;
    for (std::size_t i = 0; i < distribution.types.size() && i < upstreamConcentration.size(); ++i)
        count += inflowArea() * 10000.0 * ((pumpFlowRate - upstreamOut / 1000.0) * (duration / 60.0)) / filterArea
                 * upstreamConcentration[i] / (experimentParticleMass(distribution.types[i]) * 1000.0);
    return std::uint64_t(count);
}

// Takes the mean particle mass from the reservoir's present mixture, because advance shifts the
// proportions away from the initial distribution. Apart from the cut-off fraction, this inverts
// particlesForDuration.
double MultiPassExperiment::durationForParticles(std::uint64_t count) const
{
    const double s = std::accumulate(upstreamConcentration.begin(), upstreamConcentration.end(), 0.0);
    const double m = particleDistribution().massPerParticle();
    return m * (double(count) / s * 1000.0) / (pumpFlowRate - upstreamOut / 1000.0) * filterArea
           / (inflowArea() * 10000.0) * 60.0;
}

// The time to pump half the reservoir, which limits the change in one step of advance: 10 l at 2
// l/min give 150 s.
double MultiPassExperiment::maxBatchDuration() const
{
    return reservoirVolume * 0.5 / pumpFlowRate * 60.0;
}

// Only the samples use up suspension: 0.25 l/min over 120 s take 0.5 l. The result is not clamped
// and goes below zero once more was drawn than there was.
double MultiPassExperiment::remainingVolume(double time) const
{
    if (!suspensionMode)
        return 1e10;
    return dustVolume() + suspensionVolume - sampleFlow() * (time / 60.0);
}

bool MultiPassExperiment::check(QString& message) const
{
    return experimentPositive(filterArea, "FilterArea", message)
           && experimentPositive(pumpFlowRate, "PumpFlowRate", message)
           && experimentPositive(particleMass, "ParticleMass", message);
}

}  // namespace tessaro
