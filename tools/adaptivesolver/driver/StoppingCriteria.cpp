/*
 * Decides from recorded histories when an adaptive solve should stop, refine its grid or count as
 * diverging. The constructor turns the settings into limits and switches, and recordCheck turns
 * successive cell counts into relative growth and marks the sample at which the grid last changed.
 * The const queries combine those limits with the newest history entries, so each answer is as
 * current as the last recorded check. Refinement and stopping share the growth history: tolerance
 * and error can end the run once refinement is over, while the iteration and time limits end it
 * regardless.
 */
#include "tools/adaptivesolver/driver/StoppingCriteria.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <cmath>
#include <exception>
#include <fstream>

namespace tessaro::Ramix {

namespace {

double readDouble(const SettingsNode& node, const char* key, const char* defaultValue)
{
    return fromString<double>(node.value(key, defaultValue));
}

std::uint64_t readCount(const SettingsNode& node, const char* key, const char* defaultValue)
{
    return fromString<std::uint64_t>(node.value(key, defaultValue));
}

bool readFlag(const SettingsNode& node, const char* key, const char* defaultValue)
{
    return parseBool(node.value(key, defaultValue));
}

// Needs a positive x, since the logarithm of a negative one gives NaN and every comparison with it
// fails. power(0.0001, 0.75) is 0.001.
double power(double x, double exponent) { return std::exp(exponent * std::log(x)); }

}  // namespace

StoppingCriteria::StoppingCriteria(const SettingsNode& node)
{
    // The defaults given here override the member initialisers in the header, so a default has to
    // be changed here to take effect.
    verbose_ = readFlag(node, "verbose", "false");
    debug_ = readFlag(node, "debug", "false");
    filename_ = node.value("filename", "");
    shortcut_ = node.value("shortcut", "");
    unit_ = node.value("unit", "");
    name_ = node.value("name", "");
    // Sets how early refinement starts before a limit: an exponent on tolerance and error, a plain
    // factor on iterations and time. A smaller value refines earlier in both uses, as limits below
    // 1 grow when raised to a smaller exponent.
    lower_ = readDouble(node, "lower", "0.75");
    reference_ = readDouble(node, "reference", "0.0");
    dir_ = readCount(node, "dir", "0");
    step_ = readCount(node, "step", "1");
    delta_ = readCount(node, "delta", "1");
    checks_ = readCount(node, "checks", "2");
    cooldown_ = readCount(node, "cooldown", "3");
    tolerance_ = readDouble(node, "tolerance", "0.0001");
    error_ = readDouble(node, "error", "0.01");
    growth_ = readDouble(node, "growth", "0.01");
    iterations_ = readCount(node, "iterations", "1000000");
    // Compared with whole elapsed seconds, so the default is ten days.
    time_ = readCount(node, "time", "864000");
    refinements_ = readCount(node, "refinements", "0");
    useTolerance_ = readFlag(node, "use_tolerance", "true");
    useError_ = readFlag(node, "use_error", "false");
    useIterations_ = readFlag(node, "use_iterations", "false");
    useTime_ = readFlag(node, "use_time", "false");
    useLateral_ = readFlag(node, "use_lateral", "true");

    // A direction beyond z would index past the histories, a spacing of 0
    // would never end the oscillation scan, and the result file keys are
    // formed from the quantity's name; without a name they are left unnamed.
    reportError(dir_ > 2, "The termination direction must be 0, 1 or 2, not " + toString(dir_));
    reportError(delta_ == 0, "The termination sample spacing (delta) must not be zero");
    reportError(!name_.empty() && name_ != "Permeability" && name_ != "MeanVelocity" && name_ != "PressureDrop",
                "The termination quantity must be Permeability, MeanVelocity or PressureDrop, not \"" + name_
                    + "\"");

    scale_ = 1.0;
    refinementMark_ = 0;
    startTime_ = std::chrono::steady_clock::now();
    // The destructor compares against this count, so a monitor created while another exception is
    // already unwinding still writes its history.
    uncaughtAtStart_ = std::uncaught_exceptions();
    for (std::uint64_t i = 0; i < 3; ++i) {
        // Levels 1 to 3 start with delta_ zeros as padding. Level 0 stays empty, because its size
        // is the sample count that mainCount and the destructor's empty test rely on.
        for (std::uint64_t level = 1; level < 4; ++level) {
            positions_[i][level].assign(delta_, 0.0);
            values_[i][level].assign(delta_, 0.0);
            estimates_[i][level].assign(delta_, 0.0);
            estimates_[i][4 + level].assign(delta_, 0.0);
        }
    }
    if (verbose_) {
        printCaptions();
    }
}

StoppingCriteria::~StoppingCriteria()
{
    // No history is appended while a fatal error unwinds the run.
    if (std::uncaught_exceptions() > uncaughtAtStart_ || filename_.empty() || positions_[0][0].empty()) {
        return;
    }
    try {
        std::ofstream file(filename_, std::ios::out | std::ios::app);
        if (file) {
            file << historyTable("Convergence", name_, unit_, positions_[dir_][0], values_[dir_][0]);
            file << historyTable("Inflections", name_, unit_, positions_[dir_][1], values_[dir_][1]);
            if (!estimates_[dir_][0].empty()) {
                file << "PhysicalEstimated" << name_ << " " << scale_ * estimates_[dir_][0].back() << "\n";
            }
            file << "OscillationPeriodLength " << meanPeriod() << "\n";
            file.close();
        }
        // The results file then lacks the history the application reads back.
        reportWarning(!file, "Could not append the convergence history to " + filename_);
    } catch (...) {
        // A destructor never throws; the history is lost at worst.
    }
}

// Zero before the first sample, so the iteration tests work on an empty history.
double StoppingCriteria::currentPosition() const
{
    const Series& p = positions_[dir_][0];
    return p.empty() ? 0.0 : p.back();
}

std::uint64_t StoppingCriteria::elapsedSeconds() const
{
    const auto elapsed = std::chrono::steady_clock::now() - startTime_;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

void StoppingCriteria::recordCheck(std::uint64_t cellCount)
{
    cellHistory_.push_back(cellCount);
    if (cellHistory_.size() < 2) {
        return;
    }
    const double previous = static_cast<double>(cellHistory_[cellHistory_.size() - 2]);
    // Growth is relative to the new count: 1000 to 1250 cells gives 0.2. Converting to double
    // first keeps a shrinking grid negative instead of wrapping around, which is why readers take
    // the absolute value.
    const double g = (static_cast<double>(cellCount) - previous) / static_cast<double>(cellCount);
    growthHistory_.push_back(g);
    if (!(g == 0.0)) {
        // Index of the newest main sample, from which the cooldown counts. With 10 samples the
        // mark is 9, and a cooldown of 3 holds off the next refinement until there are 12.
        refinementMark_ = mainCount() == 0 ? 0 : mainCount() - 1;
    }
}

bool StoppingCriteria::isReached() const
{
    // Over when no refinements are requested, when more cell counts than refinements are recorded
    // (three for a setting of 2), or when the last growth was negligible.
    const bool refinementOver = refinements_ == 0 || cellHistory_.size() > refinements_
        || (!growthHistory_.empty() && growth_ >= std::fabs(growthHistory_.back()));
    // With every criterion switched off the run counts as finished at once, and isRefinementDue
    // likewise declines.
    if (!useTolerance_ && !useError_ && !useIterations_ && !useTime_) {
        return true;
    }
    if (useTolerance_ && !toleranceHistory_.empty() && tolerance_ >= toleranceHistory_.back() && refinementOver) {
        return true;
    }
    if (useError_ && !errorHistory_.empty() && error_ >= errorHistory_.back() && refinementOver) {
        return true;
    }
    if (useIterations_ && currentPosition() >= static_cast<double>(iterations_)) {
        return true;
    }
    return useTime_ && elapsedSeconds() >= time_;
}

bool StoppingCriteria::isRefinementDue() const
{
    if (!useTolerance_ && !useError_ && !useIterations_ && !useTime_) {
        return false;
    }
    if (mainCount() < cooldown_ + refinementMark_) {
        return false;
    }
    if (!growthHistory_.empty() && growth_ >= std::fabs(growthHistory_.back())) {
        return false;
    }
    if (cellHistory_.size() > refinements_) {
        return false;
    }
    if (useTolerance_ && !toleranceHistory_.empty()) {
        const double t = toleranceHistory_.back();
        // The looser of two thresholds applies. A tolerance of 0.000001 alone would wait for about
        // 0.00003, but the fixed term already triggers at 0.001 with the default exponent.
        if (power(tolerance_, lower_) >= t || power(0.0001, lower_) >= t) {
            return true;
        }
    }
    if (useError_ && !errorHistory_.empty()) {
        const double e = errorHistory_.back();
        if (power(error_, lower_) >= e || power(0.01, lower_) >= e) {
            return true;
        }
    }
    if (useIterations_
        && currentPosition() >= static_cast<double>(static_cast<std::int32_t>(static_cast<double>(iterations_) * lower_))) {
        return true;
    }
    return useTime_ && elapsedSeconds() >= static_cast<std::uint64_t>(static_cast<double>(time_) * lower_);
}

bool StoppingCriteria::isDiverging() const
{
    if (mainCount() < 3) {
        return false;
    }
    const double t = toleranceHistory_.back();
    // NaN compares false with 1e12 and needs its own test, whereas infinity is caught by the
    // magnitude.
    if (std::fabs(t) > 1e12 || std::isnan(t)) {
        return true;
    }
    const double v = values_[dir_][0].back();
    return std::isnan(v) || std::isinf(v);
}

// Returns 0 for tolerance, 3 for error, 1 for iterations and 2 for anything else, including the
// time limit. The first match wins, so meeting tolerance and iteration limit together gives 0.
int StoppingCriteria::stoppingFlag() const
{
    if (useTolerance_ && !toleranceHistory_.empty() && tolerance_ >= toleranceHistory_.back()) {
        return 0;
    }
    if (useError_ && !errorHistory_.empty() && error_ >= errorHistory_.back()) {
        return 3;
    }
    if (useIterations_ && currentPosition() >= static_cast<double>(iterations_)) {
        return 1;
    }
    return 2;
}

}  // namespace tessaro::Ramix
