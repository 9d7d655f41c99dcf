/*
 * Measures how far three watched flow values have settled, from their histories per axis. Each
 * check enters through update, which appends the values, takes differences over spaced samples and
 * extrapolates limits. Inflection points form a coarser series that is analysed the same way, up
 * to level 3. The change and deviation measures then read these series and fill the tolerance and
 * error histories. Evenly spaced inflections make a coarser level active for a while, which
 * switches the deviation measure to that level's estimates.
 */
#include "tools/adaptivesolver/driver/StoppingCriteria.h"

#include "tools/adaptivesolver/setup/Conversions.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tessaro::Ramix {

namespace {

// Entry k places before the newest; the caller checks the size.
double back(const StoppingCriteria::Series& s, std::uint64_t k) { return s[s.size() - 1 - k]; }

// Keeps the larger; a NaN never replaces the maximum.
void raise(double& maximum, double value)
{
    if (value > maximum) {
        maximum = value;
    }
}

}  // namespace

// Type 1 evaluates the second-order Taylor polynomial at distance b = |d2 / d3|. Any other type
// adds d1 * |d1 / d2|, the change an exponential decay still has ahead, enlarged by 1 + c. A zero
// divisor gives a zero step, so a flat series returns d0.
double extrapolateLimit(const DerivativeSet& d, int type)
{
    const double a = d.d2 != 0.0 ? std::fabs(d.d1 / d.d2) : 0.0;
    const double b = d.d3 != 0.0 ? std::fabs(d.d2 / d.d3) : 0.0;
    const double h = d.d1 * a;
    if (type == 1) {
        return d.d2 * 0.5 * b * b + d.d1 * b + d.d0;
    }
    // Order of magnitude of the step against the value: a step of 1 % gives lambda = -2 and c =
    // 0.3 - (0.6 - 0.7) = 0.4.
    const double lambda = (d.d0 != 0.0 && h != 0.0) ? std::log10(std::fabs(h / d.d0)) : 0.0;
    double c = 0.3 - (0.15 * lambda * lambda + 0.35 * lambda);
    if (c <= 0.0) {
        c = 0.0;
    } else if (c >= 1.0) {
        c = 1.0;
    }
    return d.d0 + (1.0 + c) * h;
}

// Each round replaces entry j by the slope to entry j + 1, placed at their midpoint; ascending j
// reads entry j + 1 before it is overwritten. Samples of t * t at 3, 2, 1, 0 give 5, 3, 1 and then
// 2, 2, so d2 is the derivative itself, not half of it. Neighbouring positions must differ.
DerivativeSet dividedDifference(const StoppingCriteria::SampleSet& s)
{
    std::array<double, 4> pos = s.t;
    std::array<double, 4> val = s.y;
    DerivativeSet d;
    d.d0 = s.y[0];
    double* orders[3] = {&d.d1, &d.d2, &d.d3};
    for (int a = 1; a <= 3; ++a) {
        for (int j = 0; j + a <= 3; ++j) {
            const double p = (pos[j] + pos[j + 1]) / 2;
            const double v = (val[j] - val[j + 1]) / (pos[j] - pos[j + 1]);
            pos[j] = p;
            val[j] = v;
        }
        *orders[a - 1] = val[0];
    }
    return d;
}

void StoppingCriteria::update(const std::array<double, 3>& x, double scale)
{
    scale_ = scale;
    const std::uint64_t count = mainCount();
    const double q = count == 0 ? 0.0 : static_cast<double>(static_cast<std::uint64_t>(currentPosition()) + step_);
    for (std::uint64_t i = 0; i < 3; ++i) {
        positions_[i][0].push_back(q);
        values_[i][0].push_back(x[i]);
        analyseLevel(i, 0);
    }
    std::array<double, 3> cm{1.0, 1.0, 1.0}, co{1.0, 1.0, 1.0}, dm{1.0, 1.0, 1.0}, dv{1.0, 1.0, 1.0};
    std::array<std::uint64_t, 3> level{0, 0, 0};
    // Measures are held at 1 until enough checks follow the last refinement.
    if (count >= checks_ + refinementMark_ && count >= cooldown_ + refinementMark_) {
        // Needs a loop of its own: the measures of each axis also read the series of the main
        // axis, which must already hold this check.
        for (std::uint64_t i = 0; i < 3; ++i) {
            std::tie(cm[i], co[i]) = changeMeasure(i);
            std::tie(dm[i], dv[i], level[i]) = deviationMeasure(i);
        }
    }
    std::array<double, 3> t{}, e{};
    for (std::size_t i = 0; i < 3; ++i) {
        t[i] = std::sqrt(cm[i] * co[i]);
        e[i] = std::sqrt(dm[i] * dv[i]);
    }
    if (useLateral_) {
        double tMax = t[0];
        double eMax = e[0];
        for (std::size_t i = 1; i < 3; ++i) {
            if (t[i] > tMax) {
                tMax = t[i];
            }
            if (e[i] > eMax) {
                eMax = e[i];
            }
        }
        toleranceHistory_.push_back(tMax);
        errorHistory_.push_back(eMax);
    } else {
        // Here the histories take the measure against the main value alone, not the geometric mean
        // held in t and e.
        toleranceHistory_.push_back(cm[dir_]);
        errorHistory_.push_back(dm[dir_]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        directionTolerance_[i].push_back(t[i]);
        directionError_[i].push_back(e[i]);
        directionLevel_[i].push_back(level[i]);
    }
}

// Keeps the largest change between the newest value and up to checks_ earlier ones. A lateral
// value going from 0.1 to 0.2 beside a main value of 10 gives 0.01 and 0.5, provided the reference
// is no larger than 10.
std::pair<double, double> StoppingCriteria::changeMeasure(std::uint64_t i) const
{
    const Series& v = values_[i][0];
    const double c = v.back();
    const double main = std::fabs(values_[dir_][0].back());
    const double magnitude = main > std::fabs(reference_) ? main : std::fabs(reference_);
    const std::uint64_t n = std::min<std::uint64_t>(v.size(), checks_ + 1);
    if (n <= 1) {
        return {0.0, 0.0};
    }
    double relativeToMain = 0.0;
    double relativeToSelf = 0.0;
    for (std::uint64_t k = 1; k < n; ++k) {
        const double u = back(v, k);
        raise(relativeToMain, std::fabs((c - u) / magnitude));
        raise(relativeToSelf, std::fabs((c - u) / c));
    }
    return {relativeToMain, relativeToSelf};
}

// Covers the last checks_ + 1 entries, or more if the latest period of level k reaches further
// back. With positions 0, 10, ... 100, checks_ = 2 and a period of 50, n grows from 3 to 5 and
// stops at position 50.
std::uint64_t StoppingCriteria::windowLength(std::uint64_t i, std::uint64_t k) const
{
    const Series& p = positions_[i][0];
    std::uint64_t n = std::min<std::uint64_t>(p.size(), checks_ + 1);
    if (k == 0 || periods_[i][k - 1].empty()) {
        return n;
    }
    const double period = periods_[i][k - 1].back();
    const double now = p.back();
    while (n < p.size() && back(p, n) > now - period) {
        ++n;
    }
    return n;
}

std::uint64_t StoppingCriteria::activeLevel(std::uint64_t i) const
{
    const double now = positions_[i][0].back();
    for (std::uint64_t j = 3; j >= 1; --j) {
        const Series& w = watchUntil_[i][j - 1];
        if (!w.empty() && w.back() > now) {
            return j;
        }
    }
    return 0;
}

std::tuple<double, double, std::uint64_t> StoppingCriteria::deviationMeasure(std::uint64_t i) const
{
    const std::uint64_t k = activeLevel(i);
    const std::uint64_t kMain = activeLevel(dir_);
    const std::uint64_t n = windowLength(i, k);
    const Series& v = values_[i][0];
    double relativeToMain = 0.0;
    double relativeToSelf = 0.0;
    const int types = k < 2 ? 2 : 1;
    for (int t = 0; t < types; ++t) {
        // Slots 0 to 3 hold the type 0 estimates by level, slots 4 to 7 those of type 1. An active
        // level has an estimate, because analyseLevel runs on it right after its watch is set.
        const double m = estimates_[i][static_cast<std::size_t>(t) * 4 + k].back();
        const double main = std::fabs(estimates_[dir_][static_cast<std::size_t>(t) * 4 + kMain].back());
        const double magnitude = main > std::fabs(reference_) ? main : std::fabs(reference_);
        for (std::uint64_t s = 0; s < n && s < v.size(); ++s) {
            const double u = back(v, s);
            raise(relativeToMain, std::fabs((m - u) / magnitude));
            raise(relativeToSelf, std::fabs((m - u) / m));
        }
    }
    return {relativeToMain, relativeToSelf, k};
}

// Takes the newest entry and those d, 2d and 3d before it, continuing a short history linearly. A
// single value 5 at position 0 with d = 2 and step_ = 10 gives four values of 5 at 0, -20, -40 and
// -60, hence zero differences.
StoppingCriteria::SampleSet StoppingCriteria::sampleLevel(std::uint64_t i, std::uint64_t level,
                                                          std::uint64_t kind) const
{
    const std::uint64_t d = delta_;
    const Series& t = positions_[i][level];
    const Series& x = values_[i][kind * 4 + level];
    const double start = -static_cast<double>(d * step_);
    SampleSet s;
    s.y[0] = x.back();
    s.t[0] = t.empty() ? start : t.back();
    s.y[1] = x.size() > d ? back(x, d) : s.y[0];
    s.t[1] = t.size() > d ? back(t, d) : start;
    s.y[2] = x.size() > 2 * d ? back(x, 2 * d) : 2 * s.y[1] - s.y[0];
    s.t[2] = t.size() > 2 * d ? back(t, 2 * d) : 2 * s.t[1] - s.t[0];
    s.y[3] = x.size() > 3 * d ? back(x, 3 * d) : 2 * s.y[2] - s.y[1];
    s.t[3] = t.size() > 3 * d ? back(t, 3 * d) : 2 * s.t[2] - s.t[1];
    return s;
}

void StoppingCriteria::analyseLevel(std::uint64_t i, std::uint64_t level)
{
    const SampleSet s = sampleLevel(i, level, 0);
    const DerivativeSet d = dividedDifference(s);
    values_[i][4 + level].push_back(d.d1);
    values_[i][8 + level].push_back(d.d2);
    values_[i][12 + level].push_back(d.d3);
    estimates_[i][level].push_back(extrapolateLimit(d, 0));
    estimates_[i][4 + level].push_back(extrapolateLimit(d, 1));

    const SampleSet second = sampleLevel(i, level, 2);
    const double s0 = second.y[0];
    const double s1 = second.y[1];
    if (level < 3 && s0 * s1 < 0) {
        // The second derivative changes sign between samples 1 and 2.
        const double alpha = s0 / (s0 - s1);
        // The weights add up to 1 and place the zero crossing linearly: s0 = 3 and s1 = -1 give
        // 0.75 for sample 2 and 0.25 for sample 1.
        const double beta = -s1 / (s0 - s1);
        values_[i][level + 1].push_back(s.y[2] * alpha + s.y[1] * beta);
        positions_[i][level + 1].push_back(s.t[2] * alpha + s.t[1] * beta);
        detectOscillation(i, level);
        analyseLevel(i, level + 1);
    }
}

// Compares the newest span e over d inflections with earlier spans, going back at most 2 * e.
// Spans of 10 and 15 agree (ratio 1.5), 10 and 25 do not. Nothing is decided until more than 3 * d
// inflections exist.
void StoppingCriteria::detectOscillation(std::uint64_t i, std::uint64_t level)
{
    const std::uint64_t d = delta_;
    const Series& q = positions_[i][level + 1];
    const std::uint64_t n = q.size();
    if (n <= 3 * d || positions_[i][level].empty() || 2 * d >= n) {
        return;
    }
    const double c = q.back();
    const double e = c - back(q, d);
    for (std::uint64_t s = d; s + d < n; s += d) {
        const double u = back(q, s);
        if (u < c - 2 * e) {
            break;
        }
        const double f = u - back(q, s + d);
        if (std::max(e / f, f / e) < 2.0) {
            // Consecutive groups of inflections agree: level + 1 stays
            // active for three spans beyond now.
            const double w = 3 * e + positions_[i][0].back();
            Series& watch = watchUntil_[i][level];
            const bool later = watch.empty() || w > watch.back();
            // A coarser level counts only if its period exceeds the latest one of the level below.
            const bool longer = level == 0 || watchUntil_[i][level - 1].empty() || e > periods_[i][level - 1].back();
            if (later && longer) {
                // Both series grow together, so a level with a watch also has a period;
                // windowLength and the test above read it.
                watch.push_back(w);
                periods_[i][level].push_back(e);
            }
        }
    }
}

// Averages the level 1 periods of the main axis; 0 means that fewer than 10 * delta_ are known.
double StoppingCriteria::meanPeriod() const
{
    const Series& p = periods_[dir_][0];
    if (p.size() < 10 * delta_) {
        return 0.0;
    }
    double sum = 0.0;
    for (const double v : p) {
        sum += v;
    }
    return sum / static_cast<double>(p.size());
}

std::string StoppingCriteria::historyTable(const std::string& title, const std::string& name,
                                           const std::string& unit, const Series& positions,
                                           const Series& values) const
{
    std::ostringstream out;
    out << title << "Names  " << "Iterations" << "," << name << " [" << unit << "]\n";
    // Scales a copy: the stored series stay unscaled, so the latest scale_ applies to old and new
    // entries alike.
    Series scaled(values);
    for (double& v : scaled) {
        v *= scale_;
    }
    out << title << "Steps  " << toString(positions) << "\n";
    out << title << "Values " << toString(scaled) << "\n";
    return out.str();
}

}  // namespace tessaro::Ramix
