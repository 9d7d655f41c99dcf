#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tessaro::Ramix {

class SettingsNode;

// The first, second and third divided differences at the newest sample,
// with D0 the newest value.
struct DerivativeSet {
    double d0 = 0.0;
    double d1 = 0.0;
    double d2 = 0.0;
    double d3 = 0.0;
};

// Limit the history is heading for. Type 0 steps the remaining distance
// h = D1 |D1 / D2| on by up to 100 percent (more the farther the value
// still is from the limit, in decades); type 1 is a second-order step over
// the horizon |D2 / D3|.
double extrapolateLimit(const DerivativeSet& d, int type);

// The run monitor of a solve, built from the "termination" node. The driver
// hands it the flow quantity of the three directions once per check; it
// keeps the histories on up to four levels (each the inflection points of
// the level below, so that a damped oscillation becomes a smooth history),
// derives the change and deviation measures and answers: stop, refine,
// diverging, and which criterion ended the run. At destruction it appends
// the convergence history to "filename", unless it is destroyed while a
// fatal error unwinds.
class StoppingCriteria {
public:
    using Series = std::vector<double>;

    struct SampleSet {
        std::array<double, 4> t{};
        std::array<double, 4> y{};
    };

    explicit StoppingCriteria(const SettingsNode& termination);
    ~StoppingCriteria();

    StoppingCriteria(const StoppingCriteria&) = delete;
    StoppingCriteria& operator=(const StoppingCriteria&) = delete;

    void update(const std::array<double, 3>& values, double scale);
    void recordCheck(std::uint64_t cellCount);

    bool isReached() const;
    bool isRefinementDue() const;
    bool isDiverging() const;
    int stoppingFlag() const;
    std::uint64_t elapsedSeconds() const;

    void printIteration() const;
    void printRefinement() const;
    void printProgress() const;
    void printDebug() const;

    // (relative to the main magnitude, relative to itself)
    std::pair<double, double> changeMeasure(std::uint64_t direction) const;
    // (relative to the main magnitude, relative to itself, active level)
    std::tuple<double, double, std::uint64_t> deviationMeasure(std::uint64_t direction) const;
    std::uint64_t windowLength(std::uint64_t direction, std::uint64_t level) const;
    double meanPeriod() const;
    std::string historyTable(const std::string& title, const std::string& name, const std::string& unit,
                             const Series& positions, const Series& values) const;

    // Read access for the driver and the tests.
    const Series& positions(std::uint64_t direction, std::uint64_t level) const { return positions_[direction][level]; }
    const Series& values(std::uint64_t direction, std::uint64_t index) const { return values_[direction][index]; }
    const Series& estimates(std::uint64_t direction, std::uint64_t index) const { return estimates_[direction][index]; }
    const Series& watchUntil(std::uint64_t direction, std::uint64_t level) const { return watchUntil_[direction][level]; }
    const Series& periods(std::uint64_t direction, std::uint64_t level) const { return periods_[direction][level]; }
    const Series& toleranceHistory() const { return toleranceHistory_; }
    const Series& errorHistory() const { return errorHistory_; }
    const std::vector<std::uint64_t>& cellHistory() const { return cellHistory_; }
    const Series& growthHistory() const { return growthHistory_; }
    std::uint64_t refinementMark() const { return refinementMark_; }

private:
    void printCaptions() const;
    void analyseLevel(std::uint64_t direction, std::uint64_t level);
    SampleSet sampleLevel(std::uint64_t direction, std::uint64_t level, std::uint64_t kind) const;
    void detectOscillation(std::uint64_t direction, std::uint64_t level);
    std::uint64_t activeLevel(std::uint64_t direction) const;
    std::uint64_t mainCount() const { return positions_[dir_][0].size(); }
    double currentPosition() const;

    std::array<std::array<Series, 4>, 3> positions_;
    std::array<std::array<Series, 16>, 3> values_;
    std::array<std::array<Series, 8>, 3> estimates_;
    std::array<std::array<Series, 4>, 3> watchUntil_;
    std::array<std::array<Series, 4>, 3> periods_;
    Series toleranceHistory_;
    Series errorHistory_;
    std::array<Series, 3> directionTolerance_;
    std::array<Series, 3> directionError_;
    Series growthHistory_;
    std::vector<std::uint64_t> cellHistory_;
    std::array<std::vector<std::uint64_t>, 3> directionLevel_;

    bool verbose_ = false;
    bool debug_ = false;
    std::string filename_;
    std::string shortcut_;
    std::string unit_;
    std::string name_;
    double lower_ = 0.75;
    double reference_ = 0.0;
    double scale_ = 1.0;
    std::uint64_t dir_ = 0;
    std::uint64_t step_ = 1;
    std::uint64_t delta_ = 1;
    std::uint64_t checks_ = 2;
    std::uint64_t refinementMark_ = 0;
    std::uint64_t cooldown_ = 3;
    std::chrono::steady_clock::time_point startTime_;
    double tolerance_ = 0.0001;
    double error_ = 0.01;
    double growth_ = 0.01;
    std::uint64_t iterations_ = 1000000;
    std::uint64_t time_ = 864000;
    std::uint64_t refinements_ = 0;
    bool useTolerance_ = true;
    bool useError_ = false;
    bool useIterations_ = false;
    bool useTime_ = false;
    bool useLateral_ = true;
    int uncaughtAtStart_ = 0;
};

// D0 = the newest value; D1 to D3 the divided differences of orders 1 to
// 3 over the samples 0 to r, each order placed at the mean of the two
// positions it spans.
DerivativeSet dividedDifference(const StoppingCriteria::SampleSet& s);

}  // namespace tessaro::Ramix
