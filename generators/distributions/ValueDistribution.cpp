/*
 * Draws real and integer random values from a selectable distribution and moves its parameters to
 * and from a settings map. The stored type steers everything: reading and writing touch just the
 * parameters of that type, and drawing, range queries and checks switch on the same number.
 * Templates serve the types that the real and the integer class have in common, while the
 * log-normal types are handled in the real class alone. Drawing does not validate, so check()
 * belongs between reading or setting the parameters and the first draw.
 */
#include "generators/distributions/ValueDistribution.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tessaro {

namespace {

// Several keys serve more than one type: "Value" holds a single number for a constant and a list
// for a table, and the mean, deviation and bound keys are shared by uniform, gaussian and
// log-normal. The type therefore has to be known before the other entries can be interpreted.
const QString kType = QStringLiteral("Type");
const QString kValue = QStringLiteral("Value");
const QString kLower = QStringLiteral("LowerBound");
const QString kUpper = QStringLiteral("UpperBound");
const QString kMean = QStringLiteral("MeanValue");
const QString kStd = QStringLiteral("StandardDeviation");
const QString kBound = QStringLiteral("Bound");
const QString kProbability = QStringLiteral("Probability");

// Below this share of draws inside its interval a truncated log-normal is
// refused: with the attempt bound a draw then practically never gives up.
constexpr double kMinTruncatedMass = 1e-4;

// Values outside the bound are moved onto it instead of being redrawn, so one deviate is enough:
// with bound 2, 3.1 becomes 2. A bound of 0 turns the gaussian into its mean.
double clampGaussian(double g, double bound)
{
    if (g > bound)
        g = bound;
    if (g < -bound)
        g = -bound;
    return g;
}

// Written with erfc rather than 1 + erf, which keeps small results accurate far down the lower
// tail. For x = 0 it gives 0.5.
double standardNormalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}

// The overloads pick the map getter from the type of the target field, which lets one template
// read both double and int parameters.
void take(SettingsMap& map, const QString& key, double& out)
{
    out = map.getDouble(key);
}

void take(SettingsMap& map, const QString& key, int& out)
{
    out = map.getInt(key);
}

void take(SettingsMap& map, const QString& key, std::vector<double>& out)
{
    out = map.getDoubleVector(key);
}

void take(SettingsMap& map, const QString& key, std::vector<int>& out)
{
    out = map.getIntVector(key);
}

// The constant, uniform, gaussian and table types are kept alike by the real
// and the integer distribution; only the value type differs.
template <typename Distribution>
void readSharedType(Distribution& d, SettingsMap& map, bool normalize = true)
{
    // Fields of the other types keep their earlier contents, and an unknown type reads nothing.
    switch (d.type) {
    case Distribution::Constant:
        take(map, kValue, d.value);
        break;
    case Distribution::Uniform:
        take(map, kLower, d.lowerBound);
        take(map, kUpper, d.upperBound);
        break;
    case Distribution::Gaussian:
        take(map, kMean, d.mean);
        take(map, kStd, d.standardDeviation);
        take(map, kBound, d.bound);
        break;
    case Distribution::Table:
        take(map, kProbability, d.probabilities);
        take(map, kValue, d.values);
        if (normalize)
            distribution::normalizeProbabilities(d.probabilities);
        break;
    default:
        break;
    }
}

template <typename Distribution>
void writeSharedType(const Distribution& d, SettingsMap& map)
{
    // The type entry is left to the caller. Probabilities go out as stored, so a table read as 1,
    // 3 with rescaling is written back as 0.25, 0.75.
    switch (d.type) {
    case Distribution::Constant:
        map.put(kValue, d.value, QString());
        break;
    case Distribution::Uniform:
        map.put(kLower, d.lowerBound, QString());
        map.put(kUpper, d.upperBound, QString());
        break;
    case Distribution::Gaussian:
        map.put(kMean, d.mean, QString());
        map.put(kStd, d.standardDeviation, QString());
        map.put(kBound, d.bound, QString());
        break;
    case Distribution::Table:
        map.put(kProbability, d.probabilities, QString());
        map.put(kValue, d.values, QString());
        break;
    default:
        break;
    }
}

// A table entry picked with one generator step; 0 when no entry is reached.
template <typename Distribution>
auto drawTableValue(const Distribution& d)
{
    using Value = typename decltype(d.values)::value_type;
    // The index is -1 for an empty table or when the probabilities add up to less than the random
    // number: 0.2, 0.3 with 0.7 yields the value 0, even if 0 is not in the table.
    const int i = distribution::tableIndex(d.probabilities, std::size_t(d.entryCount()), randomUniform(0.0, 1.0));
    return i < 0 ? Value(0) : d.values[std::size_t(i)];
}

template <typename Distribution>
auto minTableValue(const Distribution& d)
{
    using Value = typename decltype(d.values)::value_type;
    // min_element on an empty range returns its end, which must not be dereferenced.
    if (d.entryCount() == 0)
        return Value(0);
    return *std::min_element(d.values.begin(), d.values.begin() + d.entryCount());
}

}  // namespace

namespace distribution {

void normalizeProbabilities(std::vector<double>& probabilities)
{
    double sum = 0.0;
    for (double p : probabilities)
        sum += p;
    // The negated comparison also catches a NaN sum, which a plain "sum <= 0" would let through to
    // the division.
    if (!(sum > 0.0) || !std::isfinite(sum))
        return;
    for (double& p : probabilities)
        p /= sum;
}

QString probabilityProblem(const std::vector<double>& probabilities)
{
    double sum = 0.0;
    for (double p : probabilities) {
        // NaN fails p >= 0 and infinity fails the second test; both are reported with the same
        // text as a negative entry.
        if (!(p >= 0.0) || !std::isfinite(p))
            return QStringLiteral("The probabilities must not be negative");
        sum += p;
    }
    // An empty list ends up here too, since its sum stays 0.
    if (!(sum > 0.0))
        return QStringLiteral("The probabilities must have a positive sum");
    return QString();
}

double boxMuller()
{
    // Two separate statements fix the order of the generator steps; as arguments of one call their
    // evaluation order would be unspecified and results might differ between compilers.
    const double u1 = randomUnit();
    const double u2 = randomUnit();
    return boxMullerDeviate(u1, u2);
}

double boxMullerDeviate(double u1, double u2)
{
    // The logarithm of 0 is minus infinity. With 2^-48 the root is about 8.16, which limits the
    // size of the deviate in this case.
    if (u1 <= 0.0)
        u1 = std::ldexp(1.0, -48);
    return std::cos(2.0 * std::numbers::pi * u2) * std::sqrt(-2.0 * std::log(u1));
}

int tableIndex(const std::vector<double>& probabilities, std::size_t count, double u)
{
    // With probabilities 0.2, 0.5, 0.3 and u = 0.6 the running sums are 0.2 and 0.7, so index 1 is
    // returned. count must not exceed the length of the list.
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += probabilities[i];
        if (sum >= u)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace distribution

bool ValueDistribution::read(SettingsMap& map, ReadMode mode)
{
    type = map.getInt(kType);
    if (mode == ReadMode::Older) {
        // Resetting the whole object leaves a constant 0, and the type number that was read is
        // dropped, so a later write stores a constant. The truncated log-normal falls under this
        // as well.
        if (type < Constant || type > LogNormal) {
            *this = ValueDistribution();
            return true;
        }
        // A log-normal goes on to the common code below, as it has no probabilities that the mode
        // could affect.
        if (type != LogNormal) {
            readSharedType(*this, map, false);
            return true;
        }
    }
    if (type == LogNormal || type == TruncatedLogNormal) {
        logMean = map.getDouble(kMean);
        logStandardDeviation = map.getDouble(kStd);
        logLowerBound = map.getDouble(kLower);
        logUpperBound = map.getDouble(kUpper);
    } else {
        readSharedType(*this, map);
    }
    return true;
}

bool ValueDistribution::write(SettingsMap& map) const
{
    map.put(kType, type, QString());
    if (type == LogNormal || type == TruncatedLogNormal) {
        map.put(kMean, logMean, QString());
        map.put(kStd, logStandardDeviation, QString());
        map.put(kLower, logLowerBound, QString());
        map.put(kUpper, logUpperBound, QString());
    } else {
        writeSharedType(*this, map);
    }
    return true;
}

double ValueDistribution::drawLogNormal() const
{
    // The parameters are the mean and deviation of the drawn value itself, not of its logarithm,
    // so they are converted first. Mean 1 and deviation 1 give sigma = sqrt(ln 2) = 0.83 and mu =
    // -0.35; a deviate of 0 then yields exp(-0.35) = 0.71. A positive mean is required.
    const double sigma = std::sqrt(std::log(logStandardDeviation * logStandardDeviation / (logMean * logMean) + 1.0));
    const double mu = std::log(logMean) - sigma * sigma / 2.0;
    return std::exp(distribution::boxMuller() * sigma + mu);
}

double ValueDistribution::draw()
{
    // Cleared on each call, so drawFailed() speaks of the latest draw and has to be asked before
    // the next one.
    m_drawFailed = false;
    switch (type) {
    case Uniform:
        return randomUniform(lowerBound, upperBound);
    case Gaussian:
        // The bound limits the distance from the mean, not the value: mean 10, deviation 2, bound
        // 3 and a deviate of 2 give 4, clamped to 3, hence 13.
        return clampGaussian(distribution::boxMuller() * standardDeviation, bound) + mean;
    case Table:
        return drawTableValue(*this);
    case LogNormal:
    case TruncatedLogNormal: {
        // A plain log-normal returns in its single pass; the truncated one repeats until a value
        // falls within the bounds, both ends included.
        for (int attempt = 0; attempt < (type == LogNormal ? 1 : MaxTruncatedAttempts); ++attempt) {
            double x = drawLogNormal();
            if (type == TruncatedLogNormal) {
                if (logLowerBound <= x && x <= logUpperBound)
                    return x;
                continue;
            }
            if (x > logUpperBound)
                x = logUpperBound;
            if (x < logLowerBound)
                x = logLowerBound;
            return x;
        }
        m_drawFailed = true;
        // std::clamp needs its lower limit not above the upper one, so the bounds are sorted here
        // even if they were given in reverse.
        return std::clamp(logMean, std::min(logLowerBound, logUpperBound), std::max(logLowerBound, logUpperBound));
    }
    default:
        return value;
    }
}

double ValueDistribution::minValue() const
{
    switch (type) {
    case Uniform:
        return std::min(lowerBound, upperBound);
    case Gaussian:
        // Exact because draw() clamps the deviation to the bound; an unbounded gaussian would have
        // no minimum.
        return mean - bound;
    case Table:
        return minTableValue(*this);
    case LogNormal:
    case TruncatedLogNormal:
        return logLowerBound;
    default:
        return value;
    }
}

double ValueDistribution::maxValue() const
{
    switch (type) {
    case Uniform:
        return std::max(lowerBound, upperBound);
    case Gaussian:
        return mean + bound;
    case Table: {
        if (entryCount() == 0)
            return 0.0;
        return *std::max_element(values.begin(), values.begin() + entryCount());
    }
    case LogNormal:
    case TruncatedLogNormal:
        return logUpperBound;
    default:
        return value;
    }
}

double ValueDistribution::maxMagnitude() const
{
    switch (type) {
    case Uniform:
        return std::max(std::abs(lowerBound), std::abs(upperBound));
    case Gaussian:
        // The farthest a clamped value can lie from zero: mean -4 and bound 3 reach -7, so the
        // result is 7.
        return std::abs(mean) + bound;
    case Table: {
        double m = 0.0;
        for (int i = 0; i < entryCount(); ++i)
            m = std::max(m, values[std::size_t(i)]);
        return m;
    }
    case LogNormal:
    case TruncatedLogNormal:
        return logUpperBound;
    default:
        return value;
    }
}

bool ValueDistribution::checkPositive(const QString& name, QString& message) const
{
    // Testing the smallest possible value covers the whole range. Zero is refused too, so a
    // uniform range from 0 to 5 fails.
    if (minValue() <= 0.0) {
        message = name + QStringLiteral(" must always be positive");
        return false;
    }
    if (maxMagnitude() >= std::numeric_limits<double>::max()) {
        message = name + QStringLiteral(" cannot be infinite.");
        return false;
    }
    return true;
}

bool ValueDistribution::check(const QString& name, QString& message) const
{
    // Returns false so that a test can set the message and leave in one statement. On success the
    // message is not touched.
    const auto fail = [&](const QString& text) {
        message = name + QStringLiteral(": ") + text;
        return false;
    };
    if (type == Table) {
        if (entryCount() == 0)
            return fail(QStringLiteral("The probability table must not be empty"));
        const QString problem = distribution::probabilityProblem(probabilities);
        if (!problem.isEmpty())
            return fail(problem);
    }
    if (type == LogNormal || type == TruncatedLogNormal) {
        // The editor's tests and texts, in its order.
        if (!(logMean > 0.0))
            return fail(QStringLiteral("The mean value must be positive"));
        if (!(logStandardDeviation > 0.0))
            return fail(QStringLiteral("The standard deviation must be positive"));
        if (!(logLowerBound > 0.0))
            return fail(QStringLiteral("The lower bound must be positive"));
        if (!(logUpperBound > 0.0))
            return fail(QStringLiteral("The upper bound must be positive"));
        if (logLowerBound > logUpperBound)
            return fail(QStringLiteral("The lower bound must not be larger than the upper bound"));
        if (type == TruncatedLogNormal) {
            // Must stay the same conversion as in drawLogNormal(), or the share computed here
            // would not describe the actual draws. Mean 1, deviation 1 and bounds 0.5 and 2 give a
            // share of about 0.56.
            const double sigma =
                std::sqrt(std::log(logStandardDeviation * logStandardDeviation / (logMean * logMean) + 1.0));
            const double mu = std::log(logMean) - sigma * sigma / 2.0;
            const double mass = standardNormalCdf((std::log(logUpperBound) - mu) / sigma)
                                - standardNormalCdf((std::log(logLowerBound) - mu) / sigma);
            // At the limit of 1e-4, a million attempts hit the interval about 100 times on
            // average. Equal bounds pass the order test above but have share 0 and are refused
            // here, as is a NaN share.
            if (!(mass >= kMinTruncatedMass))
                return fail(QStringLiteral("The interval between the lower and the upper bound is too far in the "
                                           "tail of the log-normal distribution to be drawn from"));
        }
    }
    return true;
}

void ValueDistribution::transform(double factor, double exponent)
{
    // Applied to the parameters of all types, whichever is selected; the probabilities stay as
    // they are. Factor 2 and exponent 3 turn 2 into 16.
    const auto t = [&](double& v) { v = factor * std::pow(v, exponent); };
    t(value);
    for (double& v : values)
        t(v);
    t(lowerBound);
    t(upperBound);
    t(mean);
    t(standardDeviation);
    t(bound);
    t(logMean);
    t(logStandardDeviation);
    t(logLowerBound);
    t(logUpperBound);
}

void ValueDistribution::setConstant(double v)
{
    // Like the other setters, this changes the type and its own parameters and leaves those of the
    // other types in place.
    type = Constant;
    value = v;
}

void ValueDistribution::setUniform(double lower, double upper)
{
    type = Uniform;
    lowerBound = lower;
    upperBound = upper;
}

void ValueDistribution::setGaussian(double m, double s, double b)
{
    type = Gaussian;
    mean = m;
    standardDeviation = s;
    bound = b;
}

void ValueDistribution::setTable(const std::vector<double>& p, const std::vector<double>& v)
{
    // Unlike read(), this does not rescale the probabilities; they are expected to sum to 1
    // already.
    type = Table;
    probabilities = p;
    values = v;
}

void ValueDistribution::setLogNormal(double m, double s, double lower, double upper)
{
    type = LogNormal;
    logMean = m;
    logStandardDeviation = s;
    logLowerBound = lower;
    logUpperBound = upper;
}

int ValueDistribution::entryCount() const
{
    // Entries are paired by index and a surplus in the longer list is ignored: 3 probabilities
    // with 2 values count as 2. This keeps table access within both lists.
    return static_cast<int>(std::min(probabilities.size(), values.size()));
}

bool IntValueDistribution::read(SettingsMap& map)
{
    type = map.getInt(kType);
    readSharedType(*this, map);
    return true;
}

bool IntValueDistribution::write(SettingsMap& map) const
{
    map.put(kType, type, QString());
    writeSharedType(*this, map);
    return true;
}

int IntValueDistribution::draw()
{
    switch (type) {
    case Uniform:
        // Widening by 0.5 on both sides gives the end values the same share as the inner ones: for
        // 2 to 4 the range is 1.5 to 4.5, one unit wide per integer.
        return static_cast<int>(std::round(randomUniform(lowerBound - 0.5, upperBound + 0.5)));
    case Gaussian:
        // Rounded after the mean is added, so a fractional mean counts in full.
        return static_cast<int>(std::round(clampGaussian(distribution::boxMuller() * standardDeviation, bound) + mean));
    case Table:
        return drawTableValue(*this);
    default:
        return value;
    }
}

int IntValueDistribution::minValue() const
{
    switch (type) {
    case Uniform:
        return std::min(lowerBound, upperBound);
    case Gaussian:
        // Rounding keeps order, so the rounded lower limit is the smallest result: mean 5 and
        // bound 1.2 give 3.8, hence 4.
        return static_cast<int>(std::round(mean - bound));
    case Table:
        return minTableValue(*this);
    default:
        return value;
    }
}

bool IntValueDistribution::check(const QString& name, QString& message) const
{
    if (type != Table)
        return true;
    // The entry count is tested first because probabilityProblem() sees the probabilities alone
    // and would accept a table that has no values.
    QString problem = entryCount() == 0 ? QStringLiteral("The probability table must not be empty")
                                        : distribution::probabilityProblem(probabilities);
    if (problem.isEmpty())
        return true;
    message = name + QStringLiteral(": ") + problem;
    return false;
}

void IntValueDistribution::setConstant(int v)
{
    type = Constant;
    value = v;
}

void IntValueDistribution::setUniform(int lower, int upper)
{
    type = Uniform;
    lowerBound = lower;
    upperBound = upper;
}

void IntValueDistribution::setGaussian(double m, double s, double b)
{
    // The parameters stay real numbers; rounding happens in draw().
    type = Gaussian;
    mean = m;
    standardDeviation = s;
    bound = b;
}

void IntValueDistribution::setTable(const std::vector<double>& p, const std::vector<int>& v)
{
    type = Table;
    probabilities = p;
    values = v;
}

int IntValueDistribution::entryCount() const
{
    return static_cast<int>(std::min(probabilities.size(), values.size()));
}

}  // namespace tessaro
