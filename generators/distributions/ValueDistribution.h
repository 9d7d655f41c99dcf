#pragma once

#include <QString>

#include <cstddef>
#include <vector>

namespace tessaro {

class SettingsMap;

// A real value drawn per object: constant, uniform, gaussian, probability
// table, or log-normal clamped or truncated to its bounds. Reads and writes
// itself at the map's current prefix; the owner pushes the block key. Every
// draw consumes a fixed number of steps of the global random generator.
class ValueDistribution
{
public:
    enum Type { Constant = 0, Uniform = 1, Gaussian = 2, Table = 3, LogNormal = 4, TruncatedLogNormal = 5 };

    // Attempts of a truncated log-normal draw before it gives up.
    static constexpr int MaxTruncatedAttempts = 1000000;

    // Older decks: table probabilities used as written (not rescaled to sum
    // 1), and a type beyond log-normal reads nothing and draws 0 for ever.
    enum class ReadMode { Current, Older };

    bool read(SettingsMap& map, ReadMode mode = ReadMode::Current);
    bool write(SettingsMap& map) const;

    double draw();
    // True after a truncated log-normal draw ran out of attempts; that draw
    // returned the clamped value.
    bool drawFailed() const { return m_drawFailed; }

    double minValue() const;
    double maxValue() const;
    double maxMagnitude() const;
    bool checkPositive(const QString& name, QString& message) const;
    // The parameters of the current type can be drawn from: table
    // probabilities non-negative with a positive sum, log-normal parameters
    // positive and ordered, a truncated interval that draws can reach.
    bool check(const QString& name, QString& message) const;

    void transform(double factor, double exponent);

    void setConstant(double v);
    void setUniform(double lower, double upper);
    void setGaussian(double mean, double standardDeviation, double bound);
    void setTable(const std::vector<double>& probabilities, const std::vector<double>& values);
    void setLogNormal(double mean, double standardDeviation, double lower, double upper);

    int entryCount() const;

    int type = Constant;
    double value = 0.0;
    double lowerBound = 0.0;
    double upperBound = 0.0;
    double mean = 0.0;
    double standardDeviation = 0.0;
    double bound = 0.0;
    std::vector<double> probabilities;
    std::vector<double> values;
    double logMean = 0.0;
    double logStandardDeviation = 0.0;
    double logLowerBound = 0.0;
    double logUpperBound = 0.0;

private:
    double drawLogNormal() const;

    bool m_drawFailed = false;
};

// An integer drawn per object: constant, uniform integer, rounded gaussian or
// probability table.
class IntValueDistribution
{
public:
    enum Type { Constant = 0, Uniform = 1, Gaussian = 2, Table = 3 };

    bool read(SettingsMap& map);
    bool write(SettingsMap& map) const;

    int draw();
    int minValue() const;
    // Table probabilities non-negative with a positive sum.
    bool check(const QString& name, QString& message) const;

    void setConstant(int v);
    void setUniform(int lower, int upper);
    void setGaussian(double mean, double standardDeviation, double bound);
    void setTable(const std::vector<double>& probabilities, const std::vector<int>& values);

    int entryCount() const;

    int type = Constant;
    int value = 0;
    int lowerBound = 0;
    int upperBound = 0;
    double mean = 0.0;
    double standardDeviation = 0.0;
    double bound = 0.0;
    std::vector<double> probabilities;
    std::vector<int> values;
};

namespace distribution {

// Divides by the sum when it is positive and finite; otherwise leaves the
// list as it is for the check to report.
void normalizeProbabilities(std::vector<double>& probabilities);
// Empty when the list is usable, else the reason.
QString probabilityProblem(const std::vector<double>& probabilities);
// Box-Muller deviate cos(2 pi u2) sqrt(-2 ln u1) from two generator steps,
// u1 first; a u1 of 0 is taken as the smallest step 2^-48.
double boxMuller();
double boxMullerDeviate(double u1, double u2);
// Index of the first entry whose running sum of probabilities reaches u;
// -1 when none does.
int tableIndex(const std::vector<double>& probabilities, std::size_t count, double u);

}  // namespace distribution

}  // namespace tessaro
