#include "tools/fftsolver/schemes/StopTests.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/kernels/StopWatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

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
// the iteration's line. A value that is not finite ends the run (a NaN would
// pass the tolerance comparison and end the solve as converged): the Simple
// test names the iteration, the tests of a watched stress or residuum say
// that their measure is not a number.
double reportChange(double change, double denominator, int iteration, const StopEnvironment& env,
                    bool watchedMeasure)
{
    const double relative = change / denominator;
    *env.out << " - relative Error = " << relative << std::endl;
    if (!std::isfinite(relative)) {
        if (watchedMeasure)
            fatalInputError(kMeasureNotANumber);
        fatalInputError("Solution diverged (non-finite error) in iteration " + std::to_string(iteration));
    }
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

// The Simple tests add a point (iteration, relative error) to the graph of
// their channel; the Stress and Divergence tests move the bar alone.
void progressLine(bool points, int percent, int i, double rel)
{
    if (points)
        Field::logProgressPoint(percent, i, rel);
    else
        Field::logProgressPercent(percent);
}

void subProgressLine(bool points, int percent, int i, double rel)
{
    if (points)
        Field::logSubProgressPoint(percent, i, rel);
    else
        Field::logSubProgressPercent(percent);
}

}  // namespace

namespace {

// The progress of a time-step test that passed (true) or, unsatisfied, of
// iteration 0 or of a later one with the fraction phi.
void stepProgressSatisfied(const KeyWordsTessaro& keywords, int n, int i, double rel, bool points)
{
    const bool wem = keywords.getWriteEffectiveMatrix();
    const int L = keywords.getNumberOfLoadCasesWithThermal();
    const int T = std::max(1, keywords.getNumberOfTimeSteps());
    if (keywords.isTimeStepTypeNone()) {
        progressLine(points, wem ? 90 / (L + 1) + 5 : 95, i, rel);
    } else {
        const int p = wem ? ((n * (L + 1) + 1) * 90) / ((L + 1) * T) : ((n + 1) * 90) / T;
        progressLine(points, p + 5, i, rel);
        Field::logSubProgressPercent(100);
    }
}

void stepProgressUnsatisfied(const KeyWordsTessaro& keywords, int n, int i, double rel, double phi, bool points)
{
    const bool wem = keywords.getWriteEffectiveMatrix();
    const int L = keywords.getNumberOfLoadCasesWithThermal();
    const int T = std::max(1, keywords.getNumberOfTimeSteps());
    const bool single = keywords.isTimeStepTypeNone();
    if (i == 0) {
        if (single) {
            progressLine(points, 5, 0, rel);
        } else {
            const int p = wem ? n * (L + 1) * 90 / ((L + 1) * T) : n * 90 / T;
            progressLine(points, p + 5, 0, rel);
            Field::logSubProgressPercent(0);
        }
    } else if (single) {
        progressLine(points, wem ? truncated(double(90 / (L + 1)) * phi + 5) : truncated(90 * phi + 5), i, rel);
    } else {
        Field::logSubProgressPercent(truncated(100 * phi));
    }
}

// The limits of an unsatisfied test: the last permitted iteration passes.
bool stepLimits(const KeyWordsTessaro& keywords, int i, const StopEnvironment& env)
{
    if (i == keywords.getMaxIter() - 1) {
        *env.err << "Maximal number of iterations exceeded" << std::endl;
        return true;
    }
    return runLimits(keywords, env);
}

// The relative-change test of a time step on an already measured value.
bool stepChangeTest(double measure, const KeyWordsTessaro& keywords, int n, int i, StopStores& s, double r,
                    const StopEnvironment& env, bool watchedMeasure)
{
    s.previous = s.running;
    s.running = measure;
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
    const double rel = reportChange(e, d, i, env, watchedMeasure);
    const double tol = keywords.getConvergenceCriterion();
    const bool nr = keywords.getLinearizeWithNR();
    if (!(e > tol * d)) {
        if (!nr)
            stepProgressSatisfied(keywords, n, i, rel, !watchedMeasure);
        return true;
    }
    if (i == 0)
        s.firstError = e;
    if (!nr)
        stepProgressUnsatisfied(keywords, n, i, rel,
                                progressFraction(e, s.firstError, tol * d, i, keywords.getMaxIter()),
                                !watchedMeasure);
    return stepLimits(keywords, i, env);
}

}  // namespace

double simpleStopMeasure(ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords)
{
    return keywords.getLinearizeWithNR() ? field.totalWeightedComponentSum() : field.squaredDistanceFromZeroLoad();
}

bool ElasticityHyperelasticityImage::simpleStopTest(const KeyWordsTessaro& keywords, int n, int i, StopStores& s,
                                                    double r, const StopEnvironment& env)
{
    return fft::simpleStopTest(simpleStopMeasure(*this, keywords), keywords, n, i, s, r, env);
}

bool simpleStopTest(double squaredDistance, const KeyWordsTessaro& keywords, int n, int i, StopStores& s, double r,
                    const StopEnvironment& env)
{
    return stepChangeTest(squaredDistance, keywords, n, i, s, r, env, false);
}

bool stressStopTest(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                    const KeyWordsTessaro& keywords, int n, int i, StopStores& s, double r, const StopEnvironment& env,
                    ElasticityHyperelasticityImage* previous)
{
    const double measure =
        field.stressConvergenceMeasureFrom(context, previous, keywords.getUsingLinearizedMaterialLawForHomogenization());
    return stepChangeTest(measure, keywords, n, i, s, r, env, true);
}

namespace {

// The progress of a load-case test; c is the count of finished solves.
struct LoadCaseProgress
{
    const KeyWordsTessaro& keywords;
    int& c;
    bool zeroForm;
    int n;
    bool points;
    int L = std::max(1, keywords.getNumberOfLoadCasesWithThermal());
    int T = std::max(1, keywords.getNumberOfTimeSteps());
    bool single = keywords.isTimeStepTypeNone();

    bool counting() const
    {
        return !keywords.getLinearizeWithNR() || keywords.getUsingLinearizedMaterialLawForHomogenization();
    }
    int stepPercent() const
    {
        return zeroForm ? ((n * L + c) * 90) / (L * T) : ((c + n * (L + 1) + 1) * 90) / (T * (L + 1));
    }
    int singlePercent() const { return zeroForm ? 90 * c / L + 5 : (90 * c + 90) / (L + 1) + 5; }

    bool satisfied(int i, double rel)
    {
        if (counting())
            ++c;
        if (single) {
            progressLine(points, singlePercent(), i, rel);
        } else {
            progressLine(points, stepPercent() + 5, i, rel);
            subProgressLine(points, 100, i, rel);
        }
        return true;
    }
    void unsatisfied(int i, double rel, double phi)
    {
        if (!counting())
            return;
        if (i == 0) {
            if (single) {
                progressLine(points, singlePercent(), 0, rel);
            } else {
                progressLine(points, stepPercent() + 5, 0, rel);
                subProgressLine(points, 0, 0, rel);
            }
        } else if (single) {
            progressLine(points, zeroForm ? truncated(double(90 / L) * (phi + c) + 5)
                                             : truncated(double(90 / (L + 1)) * (phi + c + 1) + 5),
                                    i, rel);
        } else {
            subProgressLine(points, truncated(100 * phi), i, rel);
        }
    }
    bool limits(int i, const StopEnvironment& env)
    {
        if (i == keywords.getMaxIter() - 1) {
            if (!keywords.getLinearizeWithNR())
                ++c;
            *env.err << "Maximal number of iterations exceeded" << std::endl;
            return true;
        }
        return runLimits(keywords, env);
    }
};

bool loadCaseChangeTest(double measure, const KeyWordsTessaro& keywords, int& c, bool zeroLoadSuppressed, int n,
                        int i, StopStores& s, double r, const StopEnvironment& env, bool watchedMeasure)
{
    s.previous = s.running;
    s.running = measure;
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
        rel = reportChange(e, d, i, env, watchedMeasure);
    const double tol = keywords.getConvergenceCriterion();
    LoadCaseProgress progress{keywords, c, !zeroLoadSuppressed && keywords.isMacroscopicLoadZero(), n,
                              !watchedMeasure};
    if (!(e > tol * d) || !(d > 1e-16))
        return progress.satisfied(i, rel);
    if (i == 0)
        s.firstError = e;
    progress.unsatisfied(i, rel, progressFraction(e, s.firstError, tol * d, i, keywords.getMaxIter()));
    return progress.limits(i, env);
}

// The Divergence test on a residuum already measured. Iteration -1 only
// records the reference: the first residuum, or fixedReference when it is
// positive. meanChange is the relative change of the field's mean since the
// previous check (0 when the load prescribes that mean).
bool divergenceCore(double residuum, double meanChange, const KeyWordsTessaro& keywords, int i, DivergenceStores& s,
                    const StopEnvironment& env, const std::function<bool(double rel)>& satisfied,
                    const std::function<void(double rel, double phi)>& unsatisfied,
                    const std::function<bool()>& limits, double fixedReference = 0.0,
                    const std::function<void(double rel)>& setUpSatisfied = {})
{
    const double previous = s.previous;
    s.previous = residuum;
    const double h = std::fabs(std::fabs(previous) - std::fabs(residuum));
    if (fixedReference > 0.0)
        s.reference = fixedReference;
    else if (i < 1)
        s.reference = std::fabs(residuum);
    // A zero reference (a field already in equilibrium) reads as no change.
    const double rel = s.reference == 0.0 && h == 0.0 ? 0.0 : h / std::fabs(s.reference);
    const double tol = keywords.getConvergenceCriterion();
    // The set-up call prints no error line; its result is not used, but an
    // unsettled residuum already starts the bar where the solve begins and
    // meets the run-time limit and the stop request before the first step,
    // and a settled one moves the bar to where a passed check puts it.
    if (i == -1) {
        if (!std::isfinite(residuum))
            fatalInputError(kMeasureNotANumber);
        if (h > tol * s.reference) {
            unsatisfied(rel, progressFraction(h, s.reference, tol * s.reference, i, keywords.getMaxIter()));
            limits();
            return false;
        }
        if (!(meanChange > tol) && setUpSatisfied) {
            setUpSatisfied(rel);
            return true;
        }
        return false;
    }
    // Until the mean has settled the line shows the larger change; the mean
    // of the first check has nothing to compare with.
    const bool meanSettled = !(meanChange > tol);
    const double shown = !meanSettled && std::isfinite(meanChange) ? std::max(rel, meanChange) : rel;
    *env.out << " - relative Error Divergence = " << shown << std::endl;
    if (!std::isfinite(rel))
        fatalInputError(kMeasureNotANumber);
    const bool residuumSettled = !(h > tol * s.reference);
    if (residuumSettled && meanSettled)
        return satisfied(shown);
    // q on the log scale from the reference (1 for the mean's relative
    // change) down to the tolerance.
    double phi = 0.0;
    if (i != 0)
        phi = residuumSettled ? progressFraction(meanChange, 1.0, tol, i, keywords.getMaxIter())
                              : progressFraction(h, s.reference, tol * s.reference, i, keywords.getMaxIter());
    unsatisfied(shown, phi);
    return limits();
}

// The weighted mean of the field's six components.
std::array<double, 6> fieldMean(ElasticityHyperelasticityImage& field)
{
    const FieldView view = field.pointView();
    const double voxels = double(field.voxelCount());
    std::array<double, 6> mean{};
    for (std::size_t m = 0; m < 6; ++m)
        mean[m] = summedOverProcesses(kernels::sumOverPoints(
                      view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
                          return view.weights[l] * view.point(i, j, k, l)[m];
                      })) /
                  voxels;
    return mean;
}

// Whether the field's mean is reached only in the course of the iteration:
// a component of the strain field's mean that follows from the stress it
// gives (stress-controlled), one of the stress field's from its strain, or
// the polarization's (eigenstrain's) of the general scheme under a strain
// (stress) load, whose steps move the mean by beta times the reference
// medium times the distance of the response's mean from the load. The
// default scheme's field is left to its residuum: where all its iterates are
// in equilibrium (layers without lateral contraction, lambda0 0) the rule
// stops at its first check with the strain's mean still off the load, and
// its polarization's mean settles before the strain's does.
bool meanFollowsFromDual(const ElasticityHyperelasticityImage& field, const SchemeContext& context,
                         const KeyWordsTessaro& keywords)
{
    if (dynamic_cast<const PolarizationEigenstrainImage*>(&field))
        return keywords.hasStrainOrStressLoad() && !keywords.hasDefaultAlphaBeta();
    if (!dynamic_cast<const StrainImage*>(&field) && !dynamic_cast<const StressImage*>(&field))
        return false;
    return !(context.strainBased ? context.control.Q : context.control.P).isZero(0.0);
}

// The relative change of the field's mean since the previous check, kept
// in the stores: 0 when every step prescribes the mean, infinite at the
// first check.
double meanChangeOf(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                    const KeyWordsTessaro& keywords, DivergenceStores& s)
{
    if (!meanFollowsFromDual(field, context, keywords))
        return 0.0;
    const std::array<double, 6> mean = fieldMean(field);
    double change = 0.0, size = 0.0;
    for (std::size_t m = 0; m < 6; ++m) {
        change += (mean[m] - s.mean[m]) * (mean[m] - s.mean[m]);
        size += mean[m] * mean[m];
    }
    const bool first = !s.meanTaken;
    s.mean = mean;
    s.meanTaken = true;
    if (first)
        return std::numeric_limits<double>::infinity();
    return change == 0.0 ? 0.0 : std::sqrt(change / size);
}

// The file a measure parks a field in: the solve's solution file (or, for
// a correction, the file beside it, removed afterwards). Without a solution
// file a file of the measure's own in the current folder, made by mkstemps
// and removed afterwards: runs that share a folder never read each other's
// values.
class ParkingFile
{
public:
    ParkingFile(const StopEnvironment& env, int loadCase, bool besideSolution)
        : m_removeAfterwards(besideSolution || !env.solutionFile)
    {
        const std::string suffix = besideSolution ? ".correction" : "";
        if (env.solutionFile) {
            m_name = env.solutionFile(loadCase) + suffix;
            return;
        }
        const std::string pattern = "divergence-XXXXXX.zuz" + suffix;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemps(name.data(), static_cast<int>(pattern.size() - pattern.find('.')));
        if (fd < 0)
            fatalInputError("File " + pattern + " can not be opened");
        close(fd);
        m_name = name.data();
    }
    ParkingFile(const ParkingFile&) = delete;
    ParkingFile& operator=(const ParkingFile&) = delete;
    ~ParkingFile()
    {
        if (m_removeAfterwards) {
            std::error_code ignored;
            std::filesystem::remove(m_name, ignored);
        }
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    bool m_removeAfterwards;
};

// Keeps the field's values through the measure: they are parked in a file
// and read back. Without keepValues the buffer is the caller's copy and the
// measure may leave its divergence there. Either way the measure runs in
// the state of the field's own values (a divergence cached for earlier
// values is not taken), which is set back afterwards.
double measuredDivergence(ElasticityHyperelasticityImage& field, const StopEnvironment& env, int loadCase,
                          bool besideSolution, bool keepValues, const std::function<double()>& measure)
{
    const SolutionBufferState state = field.getStateCode();
    const SolutionBufferState own =
        field.loadCaseMode() ? SolutionBufferState::LoadCaseSolution : SolutionBufferState::Solution;
    std::optional<ParkingFile> file;
    if (keepValues) {
        file.emplace(env, loadCase, besideSolution);
        field.writeToFile(file->name());
    }
    field.setBufferState(own);
    const double r = measure();
    if (keepValues)
        field.readFromFile(file->name());
    field.setBufferState(state == SolutionBufferState::Divergence ? own : state);
    return r;
}

// The same for the field's own residuum. The stress field's iterates are in
// equilibrium whatever their error: its residuum is the incompatibility of
// their strain (a context without a colour grid has no laws to give it).
double measuredDivergence(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                          const StopEnvironment& env, int loadCase, bool keepValues,
                          ElasticityHyperelasticityImage* previous = nullptr)
{
    const bool incompatibility = dynamic_cast<StressImage*>(&field) && context.colours.data != nullptr;
    return measuredDivergence(field, env, loadCase, false, keepValues, [&] {
        return incompatibility ? relativeIncompatibility(field, context)
                               : relativeDivergence(field, context, previous);
    });
}

// The field's residuum measured in a scratch field whose values are lost:
// the strain field's from the scratch's forward coefficients, any other
// field's on a copy there.
double scratchDivergence(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& scratch,
                         const SchemeContext& context, const StopEnvironment& env, int loadCase)
{
    if (dynamic_cast<StrainImage*>(&field) != nullptr)
        return relativeDivergence(field, scratch, context);
    scratch = field;
    if (ElasticityHyperelasticityImage* partner = scratch.partnerField(context))
        *partner = *field.partnerField(context);
    return measuredDivergence(scratch, context, env, loadCase, false);
}

// The residuum of a correction is relative to the mean stress of the field
// being corrected; its changes are measured on that scale, not against its
// own first value, which near the Newton solution is rounding, and which is
// 0 at the set-up call of a correction starting from zero (the error then
// reads infinite and the test can never be met).
constexpr double kCorrectionDivergenceReference = 1.0;

// A correction is parked beside the solution's file, never in it: the
// solution file still holds the state a fallback restarts from.
double measuredDivergenceCorrection(ElasticityHyperelasticityImage& correction,
                                    ElasticityHyperelasticityImage* previous,
                                    ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                    const StopEnvironment& env, int loadCase)
{
    return measuredDivergence(correction, env, loadCase, true, true, [&] {
        return relativeDivergenceCorrection(correction, previous, current, context);
    });
}

bool stepDivergenceTest(double r, double change, const KeyWordsTessaro& keywords, int n, int i, DivergenceStores& s,
                        const StopEnvironment& env, double fixedReference = 0.0)
{
    const bool nr = keywords.getLinearizeWithNR();
    return divergenceCore(
        r, change, keywords, i, s, env,
        [&](double rel) {
            if (!nr)
                stepProgressSatisfied(keywords, n, i, rel, false);
            return true;
        },
        [&](double rel, double phi) {
            if (!nr)
                stepProgressUnsatisfied(keywords, n, i, rel, phi, false);
        },
        [&] { return stepLimits(keywords, i, env); }, fixedReference,
        [&](double rel) {
            if (!nr)
                stepProgressSatisfied(keywords, n, i, rel, false);
        });
}

// A set-up call that meets the rule does not count the solve: the loop's
// first check passes on the same residuum and counts it, and counting both
// would run the bar past its end.
bool loadCaseDivergenceTest(double r, double change, const KeyWordsTessaro& keywords, int& c,
                            bool zeroLoadSuppressed, int n, int i, DivergenceStores& s, const StopEnvironment& env,
                            double fixedReference = 0.0)
{
    LoadCaseProgress progress{keywords, c, !zeroLoadSuppressed && keywords.isMacroscopicLoadZero(), n, false};
    return divergenceCore(
        r, change, keywords, i, s, env, [&](double rel) { return progress.satisfied(i, rel); },
        [&](double rel, double phi) { progress.unsatisfied(i, rel, phi); }, [&] { return progress.limits(i, env); },
        fixedReference);
}

}  // namespace

bool divergenceStopTest(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                        const KeyWordsTessaro& keywords, int n, int i, DivergenceStores& s, const StopEnvironment& env,
                        bool keepValues, ElasticityHyperelasticityImage* previous)
{
    const double change = meanChangeOf(field, context, keywords, s);
    const double r = measuredDivergence(field, context, env, -1, keepValues, previous);
    return stepDivergenceTest(r, change, keywords, n, i, s, env);
}

bool divergenceStopTestLoadCase(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                const KeyWordsTessaro& keywords, int& c, bool zeroLoadSuppressed, int n, int i,
                                DivergenceStores& s, const StopEnvironment& env, int loadCase, bool keepValues,
                                ElasticityHyperelasticityImage* previous)
{
    const double change = meanChangeOf(field, context, keywords, s);
    const double r = measuredDivergence(field, context, env, loadCase, keepValues, previous);
    return loadCaseDivergenceTest(r, change, keywords, c, zeroLoadSuppressed, n, i, s, env);
}

bool divergenceStopTest(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& scratch,
                        const SchemeContext& context, const KeyWordsTessaro& keywords, int n, int i,
                        DivergenceStores& s, const StopEnvironment& env)
{
    const double change = meanChangeOf(field, context, keywords, s);
    const double r = scratchDivergence(field, scratch, context, env, -1);
    return stepDivergenceTest(r, change, keywords, n, i, s, env);
}

bool divergenceStopTestLoadCase(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage& scratch,
                                const SchemeContext& context, const KeyWordsTessaro& keywords, int& c,
                                bool zeroLoadSuppressed, int n, int i, DivergenceStores& s,
                                const StopEnvironment& env, int loadCase)
{
    const double change = meanChangeOf(field, context, keywords, s);
    const double r = scratchDivergence(field, scratch, context, env, loadCase);
    return loadCaseDivergenceTest(r, change, keywords, c, zeroLoadSuppressed, n, i, s, env);
}

// The corrections carry no load of their own: the load prescribes their
// mean (zero), so only the residuum decides.
bool divergenceStopTestCorrection(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage* previous,
                                  ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                  const KeyWordsTessaro& keywords, int n, int i, DivergenceStores& s,
                                  const StopEnvironment& env)
{
    const double r = measuredDivergenceCorrection(correction, previous, current, context, env, -1);
    return stepDivergenceTest(r, 0.0, keywords, n, i, s, env, kCorrectionDivergenceReference);
}

bool divergenceStopTestLoadCaseCorrection(ElasticityHyperelasticityImage& correction,
                                          ElasticityHyperelasticityImage* previous,
                                          ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                          const KeyWordsTessaro& keywords, int& c, bool zeroLoadSuppressed, int n,
                                          int i, DivergenceStores& s, const StopEnvironment& env, int loadCase)
{
    const double r = measuredDivergenceCorrection(correction, previous, current, context, env, loadCase);
    return loadCaseDivergenceTest(r, 0.0, keywords, c, zeroLoadSuppressed, n, i, s, env,
                                  kCorrectionDivergenceReference);
}

bool simpleStopTestLoadCase(ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords, int& c,
                            bool zeroLoadSuppressed, int n, int i, StopStores& s, double r, const StopEnvironment& env)
{
    return simpleStopTestLoadCase(simpleStopMeasure(field, keywords), keywords, c, zeroLoadSuppressed, n, i, s, r,
                                  env);
}

bool simpleStopTestLoadCase(double squaredDistance, const KeyWordsTessaro& keywords, int& c, bool zeroLoadSuppressed,
                            int n, int i, StopStores& s, double r, const StopEnvironment& env)
{
    return loadCaseChangeTest(squaredDistance, keywords, c, zeroLoadSuppressed, n, i, s, r, env, false);
}

bool stressStopTestLoadCase(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                            const KeyWordsTessaro& keywords, int& c, bool zeroLoadSuppressed, int n, int i,
                            StopStores& s, double r, const StopEnvironment& env,
                            ElasticityHyperelasticityImage* previous)
{
    const double measure =
        field.stressConvergenceMeasureFrom(context, previous, keywords.getUsingLinearizedMaterialLawForHomogenization());
    return loadCaseChangeTest(measure, keywords, c, zeroLoadSuppressed, n, i, s, r, env, true);
}

bool stressStopTestCorrection(ElasticityHyperelasticityImage& correction, ElasticityHyperelasticityImage* previous,
                              ElasticityHyperelasticityImage& current, const SchemeContext& context,
                              const KeyWordsTessaro& keywords, int n, int i, StopStores& s, double r,
                              const StopEnvironment& env)
{
    return stepChangeTest(correction.linearizedStressConvergenceMeasure(context, previous, current), keywords, n, i, s,
                          r, env, true);
}

bool stressStopTestLoadCaseCorrection(ElasticityHyperelasticityImage& correction,
                                      ElasticityHyperelasticityImage* previous,
                                      ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                      const KeyWordsTessaro& keywords, int& c, bool zeroLoadSuppressed, int n, int i,
                                      StopStores& s, double r, const StopEnvironment& env)
{
    return loadCaseChangeTest(correction.linearizedStressConvergenceMeasure(context, previous, current), keywords, c,
                              zeroLoadSuppressed, n, i, s, r, env, true);
}

}  // namespace tessaro::fft
