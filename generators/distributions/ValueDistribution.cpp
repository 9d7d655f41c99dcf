#include "generators/distributions/ValueDistribution.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tessaro {

namespace {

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

double clampGaussian(double g, double bound)
{
    if (g > bound)
        g = bound;
    if (g < -bound)
        g = -bound;
    return g;
}

double standardNormalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}

}  // namespace

namespace distribution {

void normalizeProbabilities(std::vector<double>& probabilities)
{
    double sum = 0.0;
    for (double p : probabilities)
        sum += p;
    if (!(sum > 0.0) || !std::isfinite(sum))
        return;
    for (double& p : probabilities)
        p /= sum;
}

QString probabilityProblem(const std::vector<double>& probabilities)
{
    double sum = 0.0;
    for (double p : probabilities) {
        if (!(p >= 0.0) || !std::isfinite(p))
            return QStringLiteral("The probabilities must not be negative");
        sum += p;
    }
    if (!(sum > 0.0))
        return QStringLiteral("The probabilities must have a positive sum");
    return QString();
}

double boxMuller()
{
    const double u1 = randomUnit();
    const double u2 = randomUnit();
    return boxMullerDeviate(u1, u2);
}

double boxMullerDeviate(double u1, double u2)
{
    if (u1 <= 0.0)
        u1 = std::ldexp(1.0, -48);
    return std::cos(2.0 * std::numbers::pi * u2) * std::sqrt(-2.0 * std::log(u1));
}

int tableIndex(const std::vector<double>& probabilities, std::size_t count, double u)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += probabilities[i];
        if (sum >= u)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace distribution

bool ValueDistribution::read(SettingsMap& map)
{
    type = map.getInt(kType);
    switch (type) {
    case Constant:
        value = map.getDouble(kValue);
        break;
    case Uniform:
        lowerBound = map.getDouble(kLower);
        upperBound = map.getDouble(kUpper);
        break;
    case Gaussian:
        mean = map.getDouble(kMean);
        standardDeviation = map.getDouble(kStd);
        bound = map.getDouble(kBound);
        break;
    case Table:
        probabilities = map.getDoubleVector(kProbability);
        values = map.getDoubleVector(kValue);
        distribution::normalizeProbabilities(probabilities);
        break;
    case LogNormal:
    case TruncatedLogNormal:
        logMean = map.getDouble(kMean);
        logStandardDeviation = map.getDouble(kStd);
        logLowerBound = map.getDouble(kLower);
        logUpperBound = map.getDouble(kUpper);
        break;
    default:
        break;
    }
    return true;
}

bool ValueDistribution::write(SettingsMap& map) const
{
    map.put(kType, type, QString());
    switch (type) {
    case Constant:
        map.put(kValue, value, QString());
        break;
    case Uniform:
        map.put(kLower, lowerBound, QString());
        map.put(kUpper, upperBound, QString());
        break;
    case Gaussian:
        map.put(kMean, mean, QString());
        map.put(kStd, standardDeviation, QString());
        map.put(kBound, bound, QString());
        break;
    case Table:
        map.put(kProbability, probabilities, QString());
        map.put(kValue, values, QString());
        break;
    case LogNormal:
    case TruncatedLogNormal:
        map.put(kMean, logMean, QString());
        map.put(kStd, logStandardDeviation, QString());
        map.put(kLower, logLowerBound, QString());
        map.put(kUpper, logUpperBound, QString());
        break;
    default:
        break;
    }
    return true;
}

double ValueDistribution::drawLogNormal() const
{
    const double sigma = std::sqrt(std::log(logStandardDeviation * logStandardDeviation / (logMean * logMean) + 1.0));
    const double mu = std::log(logMean) - sigma * sigma / 2.0;
    return std::exp(distribution::boxMuller() * sigma + mu);
}

double ValueDistribution::draw()
{
    m_drawFailed = false;
    switch (type) {
    case Uniform:
        return randomUniform(lowerBound, upperBound);
    case Gaussian:
        return clampGaussian(distribution::boxMuller() * standardDeviation, bound) + mean;
    case Table: {
        const int i = distribution::tableIndex(probabilities, std::size_t(entryCount()), randomUniform(0.0, 1.0));
        return i < 0 ? 0.0 : values[std::size_t(i)];
    }
    case LogNormal:
    case TruncatedLogNormal: {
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
        return mean - bound;
    case Table: {
        if (entryCount() == 0)
            return 0.0;
        return *std::min_element(values.begin(), values.begin() + entryCount());
    }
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
            const double sigma =
                std::sqrt(std::log(logStandardDeviation * logStandardDeviation / (logMean * logMean) + 1.0));
            const double mu = std::log(logMean) - sigma * sigma / 2.0;
            const double mass = standardNormalCdf((std::log(logUpperBound) - mu) / sigma)
                                - standardNormalCdf((std::log(logLowerBound) - mu) / sigma);
            if (!(mass >= kMinTruncatedMass))
                return fail(QStringLiteral("The interval between the lower and the upper bound is too far in the "
                                           "tail of the log-normal distribution to be drawn from"));
        }
    }
    return true;
}

void ValueDistribution::transform(double factor, double exponent)
{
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
    return static_cast<int>(std::min(probabilities.size(), values.size()));
}

bool IntValueDistribution::read(SettingsMap& map)
{
    type = map.getInt(kType);
    switch (type) {
    case Constant:
        value = map.getInt(kValue);
        break;
    case Uniform:
        lowerBound = map.getInt(kLower);
        upperBound = map.getInt(kUpper);
        break;
    case Gaussian:
        mean = map.getDouble(kMean);
        standardDeviation = map.getDouble(kStd);
        bound = map.getDouble(kBound);
        break;
    case Table:
        probabilities = map.getDoubleVector(kProbability);
        values = map.getIntVector(kValue);
        distribution::normalizeProbabilities(probabilities);
        break;
    default:
        break;
    }
    return true;
}

bool IntValueDistribution::write(SettingsMap& map) const
{
    map.put(kType, type, QString());
    switch (type) {
    case Constant:
        map.put(kValue, value, QString());
        break;
    case Uniform:
        map.put(kLower, lowerBound, QString());
        map.put(kUpper, upperBound, QString());
        break;
    case Gaussian:
        map.put(kMean, mean, QString());
        map.put(kStd, standardDeviation, QString());
        map.put(kBound, bound, QString());
        break;
    case Table:
        map.put(kProbability, probabilities, QString());
        map.put(kValue, values, QString());
        break;
    default:
        break;
    }
    return true;
}

int IntValueDistribution::draw()
{
    switch (type) {
    case Uniform:
        return static_cast<int>(std::round(randomUniform(lowerBound - 0.5, upperBound + 0.5)));
    case Gaussian:
        return static_cast<int>(std::round(clampGaussian(distribution::boxMuller() * standardDeviation, bound) + mean));
    case Table: {
        const int i = distribution::tableIndex(probabilities, std::size_t(entryCount()), randomUniform(0.0, 1.0));
        return i < 0 ? 0 : values[std::size_t(i)];
    }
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
        return static_cast<int>(std::round(mean - bound));
    case Table:
        if (entryCount() == 0)
            return 0;
        return *std::min_element(values.begin(), values.begin() + entryCount());
    default:
        return value;
    }
}

bool IntValueDistribution::check(const QString& name, QString& message) const
{
    if (type != Table)
        return true;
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
