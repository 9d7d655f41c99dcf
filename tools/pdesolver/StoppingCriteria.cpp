#include "tools/pdesolver/StoppingCriteria.h"

#include "tools/pdesolver/SettingsNode.h"

#include "core/TSUtilityLib/Logger.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tessaro::pdesolver {

namespace {

std::int64_t systemTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::uint64_t parseCount(const QString& text)
{
    const int value = parseInt(text);
    return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

// Entry k places before the newest; the caller checks k < list.size().
double back(const std::vector<double>& list, std::uint64_t k)
{
    return list[list.size() - 1 - k];
}

} // namespace

StoppingCriteria::StoppingCriteria(const SettingsNode& root)
{
    // Read in the documented order, each with its default text.
    m_verbose = parseBool(root.value("verbose", "false"));
    m_debug = parseBool(root.value("debug", "false"));
    m_filename = root.value("filename", QString());
    m_shortcut = root.value("shortcut", QString());
    m_unit = root.value("unit", QString());
    m_name = root.value("name", QString());
    m_lower = parseDouble(root.value("lower", "0.75"));
    m_reference = parseDouble(root.value("reference", "0.0"));
    m_dir = parseCount(root.value("dir", "0"));
    m_step = parseCount(root.value("step", "1"));
    m_delta = parseCount(root.value("delta", "1"));
    m_checks = parseCount(root.value("checks", "2"));
    m_cooldown = parseCount(root.value("cooldown", "3"));
    m_tolerance = parseDouble(root.value("tolerance", "0.0001"));
    m_error = parseDouble(root.value("error", "0.01"));
    m_growth = parseDouble(root.value("growth", "0.01"));
    m_iterations = parseCount(root.value("iterations", "1000000"));
    m_time = parseCount(root.value("time", "864000"));
    m_refinements = parseCount(root.value("refinements", "0"));
    m_useTolerance = parseBool(root.value("use_tolerance", "true"));
    m_useError = parseBool(root.value("use_error", "false"));
    m_useIterations = parseBool(root.value("use_iterations", "false"));
    m_useTime = parseBool(root.value("use_time", "false"));
    m_useLateral = parseBool(root.value("use_lateral", "true"));

    m_startTicks = systemTicks();
    if (m_verbose) {
        logProgress("xCaption", "Iterations");
        logProgress("yCaption", (m_name + " [" + m_unit + "]").toUtf8().constData());
    }
    for (int level = 1; level < levels; ++level) {
        m_steps[level].assign(m_delta, 0.0);
        m_values[level].assign(m_delta, 0.0);
        m_estimates[0][level].assign(m_delta, 0.0);
        m_estimates[1][level].assign(m_delta, 0.0);
    }
}

double StoppingCriteria::currentStep() const
{
    return m_steps[0].empty() ? 0.0 : m_steps[0].back();
}

void StoppingCriteria::update(double value, double scale)
{
    m_scale = scale;
    const double x = m_steps[0].empty()
                         ? 0.0
                         : static_cast<double>(static_cast<std::uint64_t>(m_steps[0].back()) + m_step);
    const std::uint64_t n = m_steps[0].size();
    m_steps[0].push_back(x);
    m_values[0].push_back(value);
    analyseLevel(0);

    double relD = 1.0;
    double relCur = 1.0;
    double relScale = 1.0;
    double relSelf = 1.0;
    if (n >= m_checks + m_lastCheckIndex && n >= m_cooldown + m_lastCheckIndex) {
        changeWindow(relD, relCur);
        errorWindow(relScale, relSelf, m_settledLevel);
    }
    m_changeEstimates.push_back(m_useLateral ? std::sqrt(relD * relCur) : relD);
    m_errorEstimates.push_back(m_useLateral ? std::sqrt(relScale * relSelf) : relScale);
}

StoppingCriteria::Samples StoppingCriteria::sampleLevel(int level, const std::vector<double>& list) const
{
    const std::vector<double>& steps = m_steps[level];
    const std::uint64_t lag = m_delta;
    const double firstMissing = -static_cast<double>(m_delta * m_step);
    Samples s{};
    s.x[0] = steps.empty() ? firstMissing : steps.back();
    s.x[1] = lag < steps.size() ? back(steps, lag) : firstMissing;
    s.x[2] = 2 * lag < steps.size() ? back(steps, 2 * lag) : 2 * s.x[1] - s.x[0];
    s.x[3] = 3 * lag < steps.size() ? back(steps, 3 * lag) : 2 * s.x[2] - s.x[1];
    s.y[0] = list.back();
    s.y[1] = lag < list.size() ? back(list, lag) : s.y[0];
    s.y[2] = 2 * lag < list.size() ? back(list, 2 * lag) : 2 * s.y[1] - s.y[0];
    s.y[3] = 3 * lag < list.size() ? back(list, 3 * lag) : 2 * s.y[2] - s.y[1];
    return s;
}

StoppingCriteria::Differences StoppingCriteria::dividedDifferences(const Samples& s)
{
    // Order m at i: midpoint of the two points of order m - 1 at i and i + 1,
    // and the difference quotient of their values.
    std::array<double, 4> x = s.x;
    std::array<double, 4> y = s.y;
    Differences d{};
    d.d[0] = y[0];
    for (int order = 1; order < 4; ++order) {
        for (int i = 0; i + order < 4; ++i) {
            const double xm = (x[i] + x[i + 1]) * 0.5;
            const double ym = (y[i] - y[i + 1]) / (x[i] - x[i + 1]);
            x[i] = xm;
            y[i] = ym;
        }
        d.d[order] = y[0];
    }
    return d;
}

double StoppingCriteria::extrapolate(int kind, const Differences& diff)
{
    const double d0 = diff.d[0];
    const double d1 = diff.d[1];
    const double d2 = diff.d[2];
    const double d3 = diff.d[3];
    if (kind == 0) {
        // For samples of A + B exp(-x/t), D0 + D1 |D1/D2| is exactly A; the
        // empirical factor f stretches that step while it is still large
        // against the value (f is 0 once |g/D0| <= 1e-3).
        const double b = d2 != 0.0 ? std::fabs(d1 / d2) : 0.0;
        const double g = d1 * b;
        const double h = (d0 != 0.0 && g != 0.0) ? std::log10(std::fabs(g / d0)) : 0.0;
        const double f = std::clamp(0.3 - (0.15 * h * h + 0.35 * h), 0.0, 1.0);
        return d0 + (1.0 + f) * g;
    }
    // Second-order Taylor step over the length |D2/D3|.
    const double d = d3 != 0.0 ? std::fabs(d2 / d3) : 0.0;
    return d0 + d1 * d + 0.5 * d2 * d * d;
}

void StoppingCriteria::analyseLevel(int level)
{
    const Samples s = sampleLevel(level, m_values[level]);
    const Differences d = dividedDifferences(s);
    m_slopes[level].push_back(d.d[1]);
    m_curvatures[level].push_back(d.d[2]);
    m_thirdDifferences[level].push_back(d.d[3]);
    m_estimates[0][level].push_back(extrapolate(0, d));
    m_estimates[1][level].push_back(extrapolate(1, d));
    if (level == levels - 1)
        return;

    const std::vector<double>& curvatures = m_curvatures[level];
    const double c0 = curvatures.back();
    const double c1 = m_delta < curvatures.size() ? back(curvatures, m_delta) : c0;
    // Strict sign change: a zero or a NaN product is none.
    if (!(c0 * c1 < 0.0))
        return;
    // The curvatures belong to the middle samples; the inflection point lies
    // between them where the linear interpolation of the curvature vanishes.
    const double wA = c0 / (c0 - c1);
    const double wB = -(c1 / (c0 - c1));
    m_values[level + 1].push_back(s.y[2] * wA + s.y[1] * wB);
    m_steps[level + 1].push_back(s.x[2] * wA + s.x[1] * wB);
    detectPeriod(level);
    analyseLevel(level + 1);
}

void StoppingCriteria::detectPeriod(int level)
{
    const std::vector<double>& p = m_steps[level + 1];
    const std::uint64_t n = p.size();
    if (n <= 3 * m_delta || m_steps[level].empty())
        return;
    const double f = p[n - 1] - p[n - 1 - m_delta];
    const double threshold = p[n - 1] - 2.0 * f;
    for (std::uint64_t e = m_delta; e + m_delta < n; e += m_delta) {
        if (p[n - 1 - e] < threshold)
            break;
        const double g = p[n - 1 - e] - p[n - 1 - e - m_delta];
        if (std::max(f / g, g / f) < 2.0) {
            const double h = 3.0 * f + m_steps[0].back();
            const bool later = m_validUntil[level].empty() || h > m_validUntil[level].back();
            const bool longer = level == 0 || m_validUntil[level - 1].empty() || f > m_periods[level - 1].back();
            if (later && longer) {
                m_validUntil[level].push_back(h);
                m_periods[level].push_back(f);
            }
        }
    }
}

void StoppingCriteria::changeWindow(double& relD, double& relCur) const
{
    const std::vector<double>& values = m_values[0];
    const double cur = values.back();
    const double scaleD = std::max(std::fabs(cur), std::fabs(m_reference));
    const std::uint64_t n = std::min<std::uint64_t>(m_steps[0].size(), m_checks + 1);
    relD = 0.0;
    relCur = 0.0;
    for (std::uint64_t j = 1; j < n; ++j) {
        const double change = std::fabs(cur - back(values, j));
        if (change / std::fabs(cur) > relCur)
            relCur = change / std::fabs(cur);
        if (change / scaleD > relD)
            relD = change / scaleD;
    }
}

void StoppingCriteria::errorWindow(double& relScale, double& relSelf, int& level) const
{
    const double step = currentStep();
    level = 0;
    for (int k = levels - 1; k >= 1; --k) {
        const std::vector<double>& valid = m_validUntil[k - 1];
        if (!valid.empty() && valid.back() > step) {
            level = k;
            break;
        }
    }
    const std::vector<double>& steps = m_steps[0];
    const std::uint64_t size = steps.size();
    std::uint64_t window = std::min<std::uint64_t>(size, m_checks + 1);
    if (level >= 1) {
        // A settled level widens the window to its last period.
        const double threshold = step - m_periods[level - 1].back();
        while (window < size && back(steps, window) > threshold)
            ++window;
    }
    relScale = 0.0;
    relSelf = 0.0;
    const int kinds = level < 2 ? 2 : 1;
    for (int kind = 0; kind < kinds; ++kind) {
        const double m = m_estimates[kind][level].back();
        const double scale = std::max(std::fabs(m), std::fabs(m_reference));
        for (std::uint64_t i = 0; i < window; ++i) {
            const double deviation = std::fabs(m - back(m_values[0], i));
            if (deviation / std::fabs(m) > relSelf)
                relSelf = deviation / std::fabs(m);
            if (deviation / scale > relScale)
                relScale = deviation / scale;
        }
    }
}

void StoppingCriteria::recordCheck(std::uint64_t mark)
{
    m_checkMarks.push_back(mark);
    const std::size_t count = m_checkMarks.size();
    if (count < 2)
        return;
    const double last = static_cast<double>(m_checkMarks[count - 1]);
    const double previous = static_cast<double>(m_checkMarks[count - 2]);
    const double change = (last - previous) / last;
    m_checkChanges.push_back(change);
    if (change != 0.0)
        m_lastCheckIndex = m_steps[0].empty() ? 0 : m_steps[0].size() - 1;
}

bool StoppingCriteria::isReached() const
{
    const bool gateOpen = m_refinements == 0 || m_checkMarks.size() > m_refinements
                          || (!m_checkChanges.empty() && std::fabs(m_checkChanges.back()) <= m_growth);
    if (!m_useTolerance && !m_useError && !m_useIterations && !m_useTime)
        return true;
    if (m_useTolerance && gateOpen && !m_changeEstimates.empty() && m_tolerance >= m_changeEstimates.back())
        return true;
    if (m_useError && gateOpen && !m_errorEstimates.empty() && m_error >= m_errorEstimates.back())
        return true;
    if (m_useIterations && !m_steps[0].empty() && m_steps[0].back() >= static_cast<double>(m_iterations))
        return true;
    if (m_useTime) {
        const std::int64_t seconds = (systemTicks() - m_startTicks) / 10000000;
        if (seconds >= 0 && static_cast<std::uint64_t>(seconds) >= m_time)
            return true;
    }
    return false;
}

double StoppingCriteria::lastResidual() const
{
    return m_errorEstimates.empty() ? 1.0 : m_errorEstimates.back();
}

} // namespace tessaro::pdesolver
