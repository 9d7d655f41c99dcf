#include "tools/fftsolver/schemes/StopTests.h"

#include "tools/fftsolver/fields/SolutionField.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/StopWatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace tessaro::fft {

namespace {

using Field = ElasticityLaplaceStokesBrinkmanImage;

// The share of the way from the first error down to the tolerance, on a
// logarithmic scale, never behind the share of the iteration budget used.
double progressFraction(double error, double first, double target, int iteration, int maxIter)
{
    double phi = (std::log(error) - std::log(first)) / (std::log(target) - std::log(first));
    if (!(phi >= 0.0))
        phi = 0.0;
    phi = std::min(phi, 1.0);
    const double used = maxIter > 0 ? double(iteration + 1) / double(maxIter) : 1.0;
    return used > phi ? used : phi;
}

int truncated(double v)
{
    return static_cast<int>(std::trunc(v));
}

// The change of this call relative to the denominator, written to finish
// the iteration's line. A value that is not finite ends the run.
double reportChange(double change, double denominator, int iteration, const StopEnvironment& env)
{
    const double relative = change / denominator;
    *env.out << " - relative Error = " << relative << std::endl;
    if (!std::isfinite(relative))
        fatalInputError("Solution diverged (non-finite error) in iteration " + std::to_string(iteration));
    return relative;
}

// Run-time limit and stop request of an unsatisfied test before the last
// permitted iteration.
bool runLimits(const KeyWordsTessaro& keywords, const StopEnvironment& env)
{
    const std::int64_t limit = std::int64_t(keywords.getMaxRunTime()) * 3600;
    if (env.watch != nullptr && env.watch->elapsed() > double(limit)) {
        *env.err << "Maximal runtime exceeded" << std::endl;
        fatalInputError("", 1);
    }
    if (std::ifstream(env.stopFile).is_open())
        fatalInputError("", 0);
    return false;
}

}  // namespace

bool simpleStopTest(SolutionField& field, const KeyWordsTessaro& keywords, int n, int i, StopStores& s, double r,
                    const StopEnvironment& env)
{
    s.previous = s.running;
    s.running = field.squaredDistanceFromZeroLoad();
    double d = 0.0;
    if (r != 0.0)
        d = r;
    else if (s.previous != 0.0)
        d = s.previous;
    else if (s.running != 0.0)
        d = s.running;
    else {
        *env.out << " - relative Error = " << 0 << std::endl;
        return true;
    }
    const double e = std::fabs(s.running - s.previous);
    const double rel = reportChange(e, d, i, env);
    const double tol = keywords.getConvergenceCriterion();
    const bool nr = keywords.getLinearizeWithNR();
    const bool wem = keywords.getWriteEffectiveMatrix();
    const bool single = keywords.isTimeStepTypeNone();
    const int L = keywords.getNumberOfLoadCasesWithThermal();
    const int T = std::max(1, keywords.getNumberOfTimeSteps());
    const int maxIter = keywords.getMaxIter();
    if (!(e > tol * d)) {
        if (nr)
            return true;
        if (single) {
            Field::logProgressPoint(wem ? 90 / (L + 1) + 5 : 95, i, rel);
        } else {
            const int p = wem ? ((n * (L + 1) + 1) * 90) / ((L + 1) * T) : ((n + 1) * 90) / T;
            Field::logProgressPoint(p + 5, i, rel);
            Field::logSubProgressPercent(100);
        }
        return true;
    }
    if (i == 0)
        s.firstError = e;
    if (!nr) {
        if (i == 0) {
            if (single) {
                Field::logProgressPoint(5, 0, rel);
            } else {
                const int p = wem ? n * (L + 1) * 90 / ((L + 1) * T) : n * 90 / T;
                Field::logProgressPoint(p + 5, 0, rel);
                Field::logSubProgressPercent(0);
            }
        } else {
            const double phi = progressFraction(e, s.firstError, tol * d, i, maxIter);
            if (single)
                Field::logProgressPoint(wem ? truncated(double(90 / (L + 1)) * phi + 5) : truncated(90 * phi + 5), i,
                                        rel);
            else
                Field::logSubProgressPercent(truncated(100 * phi));
        }
    }
    if (i == maxIter - 1) {
        *env.err << "Maximal number of iterations exceeded" << std::endl;
        return true;
    }
    return runLimits(keywords, env);
}

bool simpleStopTestLoadCase(SolutionField& field, const KeyWordsTessaro& keywords, int& c, bool zeroLoadSuppressed,
                            int n, int i, StopStores& s, double r, const StopEnvironment& env)
{
    s.previous = s.running;
    s.running = field.squaredDistanceFromZeroLoad();
    double d = 0.0;
    if (r != 0.0)
        d = r;
    else if (s.previous != 0.0)
        d = s.previous;
    else if (s.running != 0.0)
        d = s.running;
    const double e = std::fabs(s.running - s.previous);
    double rel = 0.0;
    if (d == 0.0)
        *env.out << " - relative Error = " << 0 << std::endl;
    else
        rel = reportChange(e, d, i, env);
    const double tol = keywords.getConvergenceCriterion();
    const bool nr = keywords.getLinearizeWithNR();
    const bool counting = !nr || keywords.getUsingLinearizedMaterialLawForHomogenization();
    const bool single = keywords.isTimeStepTypeNone();
    // Without load cases no load-case solve runs; one keeps the divisions defined.
    const int L = std::max(1, keywords.getNumberOfLoadCasesWithThermal());
    const int T = std::max(1, keywords.getNumberOfTimeSteps());
    const int maxIter = keywords.getMaxIter();
    const bool zeroForm = !zeroLoadSuppressed && keywords.isMacroscopicLoadZero();
    const auto stepPercent = [&] {
        return zeroForm ? ((n * L + c) * 90) / (L * T) : ((c + n * (L + 1) + 1) * 90) / (T * (L + 1));
    };
    const auto singlePercent = [&] { return zeroForm ? 90 * c / L + 5 : (90 * c + 90) / (L + 1) + 5; };
    if (!(e > tol * d) || !(d > 1e-16)) {
        if (counting)
            ++c;
        if (single) {
            Field::logProgressPoint(singlePercent(), i, rel);
        } else {
            Field::logProgressPoint(stepPercent() + 5, i, rel);
            Field::logSubProgressPoint(100, i, rel);
        }
        return true;
    }
    if (i == 0) {
        s.firstError = e;
        if (counting) {
            if (single) {
                Field::logProgressPoint(singlePercent(), 0, rel);
            } else {
                Field::logProgressPoint(stepPercent() + 5, 0, rel);
                Field::logSubProgressPoint(0, 0, rel);
            }
        }
    } else if (counting) {
        const double phi = progressFraction(e, s.firstError, tol * d, i, maxIter);
        if (single)
            Field::logProgressPoint(zeroForm ? truncated(double(90 / L) * (phi + c) + 5)
                                             : truncated(double(90 / (L + 1)) * (phi + c + 1) + 5),
                                    i, rel);
        else
            Field::logSubProgressPoint(truncated(100 * phi), i, rel);
    }
    if (i == maxIter - 1) {
        if (!nr)
            ++c;
        *env.err << "Maximal number of iterations exceeded" << std::endl;
        return true;
    }
    return runLimits(keywords, env);
}

StoppingChain::StoppingChain(bool useSimple, bool useDivergence, bool useStress, int intervalLength)
    : m_useSimple(useSimple)
    , m_useDivergence(useDivergence)
    , m_simpleDone(!useSimple)
    , m_divergenceDone(!useDivergence)
    , m_stressDone(!useStress)
    , m_interval(std::max(1, intervalLength))
{
}

}  // namespace tessaro::fft
