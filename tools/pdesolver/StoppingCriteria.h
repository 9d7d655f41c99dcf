#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::pdesolver {

class SettingsNode;

// Convergence monitor of one series of monitored values (a permeability, a
// mean velocity, a pressure drop). It finds the inflection points of the
// oscillating sequence and of the sequences of inflection points (up to three
// levels of smoothing), extrapolates the converged value from divided
// differences at the newest end of each level, and estimates the relative
// error of the recent values against that extrapolation. isReached says when
// an enabled criterion holds: change bound, error bound, step limit or wall
// time. Nothing is ever removed from its history.
class StoppingCriteria
{
public:
    // Reads its settings from the children of root (tags and defaults as
    // listed in the .cpp); with "verbose" it announces the chart captions.
    explicit StoppingCriteria(const SettingsNode& root);

    // Feeds the newest value; scale is stored and takes no part in the tests.
    void update(double value, double scale);
    void recordCheck(std::uint64_t mark);
    bool isReached() const;
    // The newest error estimate; 1.0 before the first update.
    double lastResidual() const;
    double getTolerance() const { return m_tolerance; }
    double getErrorBound() const { return m_error; }

    // History, for the progress report and for tests.
    const std::vector<double>& changeEstimates() const { return m_changeEstimates; }
    const std::vector<double>& errorEstimates() const { return m_errorEstimates; }
    const std::vector<double>& levelSteps(int level) const { return m_steps[level]; }
    const std::vector<double>& levelValues(int level) const { return m_values[level]; }
    const std::vector<double>& estimates(int kind, int level) const { return m_estimates[kind][level]; }
    const std::vector<double>& validUntil(int level) const { return m_validUntil[level]; }
    const std::vector<double>& periods(int level) const { return m_periods[level]; }
    std::uint64_t lastCheckIndex() const { return m_lastCheckIndex; }
    // The settled level of the last error estimate (0 when none).
    int settledLevel() const { return m_settledLevel; }

    // Settings that tests and reports read back.
    const QString& name() const { return m_name; }
    const QString& unit() const { return m_unit; }
    double reference() const { return m_reference; }
    std::uint64_t delta() const { return m_delta; }
    std::uint64_t checks() const { return m_checks; }
    std::uint64_t cooldown() const { return m_cooldown; }
    bool useTolerance() const { return m_useTolerance; }
    bool useError() const { return m_useError; }

    static constexpr int levels = 4;

private:
    struct Samples
    {
        std::array<double, 4> x;
        std::array<double, 4> y;
    };
    struct Differences
    {
        std::array<double, 4> d; // value, first, second, third divided difference
    };

    Samples sampleLevel(int level, const std::vector<double>& list) const;
    static Differences dividedDifferences(const Samples& s);
    static double extrapolate(int kind, const Differences& d);
    void analyseLevel(int level);
    void detectPeriod(int level);
    void changeWindow(double& relD, double& relCur) const;
    void errorWindow(double& relScale, double& relSelf, int& level) const;
    double currentStep() const;

    // Settings.
    bool m_verbose = false;
    bool m_debug = false;
    QString m_filename;
    QString m_shortcut;
    QString m_unit;
    QString m_name;
    double m_lower = 0.75;
    double m_reference = 0.0;
    std::uint64_t m_dir = 0;
    std::uint64_t m_step = 1;
    std::uint64_t m_delta = 1;
    std::uint64_t m_checks = 2;
    std::uint64_t m_cooldown = 3;
    double m_tolerance = 1e-4;
    double m_error = 0.01;
    double m_growth = 0.01;
    std::uint64_t m_iterations = 1000000;
    std::uint64_t m_time = 864000;
    std::uint64_t m_refinements = 0;
    bool m_useTolerance = true;
    bool m_useError = false;
    bool m_useIterations = false;
    bool m_useTime = false;
    bool m_useLateral = true;

    // State.
    double m_scale = 1.0;
    std::int64_t m_startTicks = 0; // 100 ns, system clock
    std::array<std::vector<double>, levels> m_steps;
    std::array<std::vector<double>, levels> m_values;
    std::array<std::vector<double>, levels> m_slopes;
    std::array<std::vector<double>, levels> m_curvatures;
    std::array<std::vector<double>, levels> m_thirdDifferences;
    std::array<std::array<std::vector<double>, levels>, 2> m_estimates;
    std::array<std::vector<double>, levels - 1> m_validUntil;
    std::array<std::vector<double>, levels - 1> m_periods;
    std::vector<double> m_changeEstimates;
    std::vector<double> m_errorEstimates;
    std::vector<std::uint64_t> m_checkMarks;
    std::vector<double> m_checkChanges;
    std::uint64_t m_lastCheckIndex = 0;
    int m_settledLevel = 0;
};

} // namespace tessaro::pdesolver
