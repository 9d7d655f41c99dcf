/*
 * Turns the weights of a size distribution into whole sphere numbers, measures the shares those
 * numbers give, and writes them to a file. The shares from countProbabilities are what
 * drawSphereNumbers expects as f, and achievedProbabilities goes the other way, from numbers back
 * to shares. Index i means the same sphere type in all the lists, so none of them may be reordered
 * alone. The functions keep no state of their own, but drawing at random reseeds the process-wide
 * generator.
 */
#include "generators/external/SphereNumbers.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <limits>

namespace tessaro {

namespace {

// Half away from zero, truncated toward zero.
std::int64_t roundHalfAway(double value)
{
    // The cast drops the fraction, so half is added on the side of the sign first: 2.5 becomes 3.0
    // and gives 3, 2.4 becomes 2.9 and gives 2, -2.5 gives -3.
    return static_cast<std::int64_t>(value >= 0.0 ? value + 0.5 : value - 0.5);
}

} // namespace

// Dividing a volume weight by d^3 gives a relative sphere count; the constant pi/6 cancels when
// the sum is normalised. Diameters 1 and 2 with weights 0.5 and 0.5 give 0.5 and 0.0625, hence
// shares of about 0.889 and 0.111.
std::vector<double> countProbabilities(bool volume, std::vector<double> diameters,
                                       std::vector<double> probabilities)
{
    const std::size_t n = diameters.size();
    std::vector<double> result(n, 0.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (volume) {
            const double d = diameters[i];
            // A type without volume keeps share 0; dividing by its d^3 would put an infinity or
            // NaN into the sum and spoil the other shares.
            if (d == 0.0)
                continue;
            result[i] = probabilities[i] / (d * d * d);
        } else {
            result[i] = probabilities[i];
        }
        sum += result[i];
    }
    // All weights zero: the callers prevent it; give zeros rather than NaN.
    if (sum == 0.0)
        return std::vector<double>(n, 0.0);
    for (double& value : result)
        value /= sum;
    return result;
}

std::vector<std::int32_t> drawSphereNumbers(std::uint32_t total, std::vector<double> diameters,
                                            std::vector<double> f, int drawType, bool volume,
                                            int seed)
{
    const std::size_t n = diameters.size();
    std::vector<std::int32_t> numbers(n, 0);
    if (drawType == 0) {
        logDebug("The used random seed to draw the spheres is %d.\n", seed);
        setRandomSeeding(true);
        // Widening through the signed type keeps the sign bits, so seed -1 becomes the largest
        // 64-bit value.
        seedRandom(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)), true);
        // f is a by-value copy and becomes a running sum here: 0.2, 0.3, 0.5 turn into 0.2, 0.5,
        // 1.0. A draw belongs to the first type whose sum reaches it, so u = 0.35 counts for type
        // 1.
        for (std::size_t i = 1; i < n; ++i)
            f[i] += f[i - 1];
        for (std::uint32_t k = 0; k < total; ++k) {
            const double u = randomUnit();
            for (std::size_t i = 0; i < n; ++i) {
                if (u <= f[i]) {
                    ++numbers[i];
                    break;
                }
            }
        }
        return numbers;
    }

    const double N = static_cast<double>(total);
    std::vector<std::uint32_t> m(n, 0);
    std::vector<double> e(n, 0.0);
    std::int64_t S = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Each type is rounded by itself, so the sum S can miss the total. With total 10 and
        // shares 0.25, 0.25, 0.5 the counts are 3, 3, 5 and S is 11. A positive e means the type
        // has too many spheres.
        m[i] = static_cast<std::uint32_t>(roundHalfAway(N * f[i]));
        e[i] = double(m[i]) - N * f[i];
        S += m[i];
    }
    const std::int64_t target = total;
    // Without types S stays 0 and could never reach a positive total, so both correction loops
    // need n > 0.
    if (n > 0 && volume) {
        logDebug("Draw sphere numbers with minimal error for volume fraction.\n");
        std::vector<double> r3(n);
        for (std::size_t l = 0; l < n; ++l) {
            const double r = diameters[l] * 0.5;
            r3[l] = r * r * r;
        }
        // Each pass tries the one-sphere change on every type and sums the r^3-weighted errors of
        // all types. With total 10, shares 0.26, 0.26, 0.48 and radii 1, 2, 1, the counts 3, 3, 5
        // are one too many; removing from type 0, 1 or 2 costs 4.0, 5.4 or 4.4, so type 0 loses
        // one.
        while (S != target) {
            const bool up = S < target;
            std::size_t best = 0;
            double bestCost = std::numeric_limits<double>::infinity();
            for (std::size_t j = 0; j < n; ++j) {
                // Unsigned on purpose: decrementing a zero count wraps to a
                // huge count whose cost loses against any real candidate.
                const std::uint32_t moved = up ? m[j] + 1u : m[j] - 1u;
                double cost = 0.0;
                for (std::size_t l = 0; l < n; ++l) {
                    const double err = l == j ? double(moved) - N * f[j] : e[l];
                    cost += std::fabs(r3[l] * err);
                }
                if (cost < bestCost) {
                    bestCost = cost;
                    best = j;
                }
            }
            m[best] = up ? m[best] + 1u : m[best] - 1u;
            S += up ? 1 : -1;
            e[best] = double(m[best]) - N * f[best];
        }
    } else if (n > 0) {
        logDebug("Draw sphere numbers with minimal error for sphere count.\n");
        while (S != target) {
            const bool up = S < target;
            std::size_t best = 0;
            for (std::size_t j = 1; j < n; ++j) {
                // Adding goes to the type furthest below its ideal, removing to the one furthest
                // above. Ties keep the lowest index, so 3, 3, 5 from the rounding example becomes
                // 2, 3, 5.
                if (up ? e[j] < e[best] : e[j] > e[best])
                    best = j;
            }
            m[best] = up ? m[best] + 1u : m[best] - 1u;
            S += up ? 1 : -1;
            e[best] = double(m[best]) - N * f[best];
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        numbers[i] = static_cast<std::int32_t>(m[i]);
    return numbers;
}

// Numbers 8 and 1 for diameters 1 and 2 have equal volumes, so volume mode gives 0.5 and 0.5. The
// numbers must cover each diameter and have a non-zero sum (in volume mode a non-zero volume), as
// that sum is the divisor.
std::vector<double> achievedProbabilities(bool volume, const std::vector<double>& diameters,
                                          const std::vector<std::uint32_t>& numbers)
{
    constexpr double pi = 3.141592653589793;
    const std::size_t n = diameters.size();
    std::vector<double> volumes(n, 0.0);
    double volumeSum = 0.0;
    double countSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = diameters[i] * 0.5;
        volumes[i] = ((double(numbers[i]) * 4.0) / 3.0) * pi * r * r * r;
        volumeSum += volumes[i];
        countSum += double(numbers[i]);
    }
    std::vector<double> result(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        result[i] = volume ? volumes[i] / volumeSum : double(numbers[i]) / countSum;
    return result;
}

std::string sizeDistributionLine(double diameter, std::int32_t number, int materialID)
{
    char line[128];
    std::snprintf(line, sizeof line, "%.20g %d %d\n", diameter, number, materialID);
    return line;
}

bool writeSizeDistributionFile(const QString& path, const std::vector<double>& diameters,
                               const std::vector<std::int32_t>& numbers,
                               const std::vector<int>& materialIDs, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("Could not open file \"%1\" ").arg(path);
        return false;
    }
    for (std::size_t i = 0; i < diameters.size(); ++i) {
        // With materialIDs {0, 5, 7}, type 0 gets 5, type 1 gets 7 and a third type falls back to
        // 0.
        const int id = i + 1 < materialIDs.size() ? materialIDs[i + 1] : 0;
        const std::string line =
            sizeDistributionLine(diameters[i], i < numbers.size() ? numbers[i] : 0, id);
        file.write(line.data(), static_cast<qint64>(line.size()));
    }
    // QSaveFile collects the lines in a temporary file and replaces the target only here. It also
    // remembers a failed write and then refuses to commit, which is why the results of the single
    // writes are not checked.
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Could not write file \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace tessaro
