#pragma once

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/solvers/FieldInfo.h"
#include "tools/pdesolver/solvers/KrylovKernels.h"
#include "tools/pdesolver/solvers/SolverProgress.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>

namespace tessaro::pdesolver {

// The settings, results and check state of one Krylov solve, and the two
// iterations, BiCGSTAB for any operator and MINRES for a symmetric one,
// generic over where the vectors live. The space hands out the unknowns and
// the right-hand side and does what depends on the vector type:
//   using V; V& x(); const V& b(); std::uint64_t localLength(); V make();
//   copy(dst, src); zero(v); setInitialGuess(); apply(in, out);
//   hasOperator(); effectiveValue(x); saveRestart(x, residual, change);
//   maxRatio(a, b) (max |a/b| over the whole vector); clock() (seconds);
//   takeStop() (a "stop" file or wind-up signal, taken once).
// V provides data(), dot() and norm() over the whole vector. A distributed
// space makes every reduction global and lets one process decide clock and
// stop for all, so that every process takes the same branch.
//
// A space may also fuse BiCGSTAB's updates with the sums that follow them
// (krylovloop::FusedBicgstabSpace): each sum must equal the separate dot()
// or norm()^2 bit for bit, so that both roads give the same iterates. Its
// make() gives zeros, and startsFromZero() (optional) tells that
// setInitialGuess() left zeros in x().
//
// A space with a static constexpr bool mpiTexts set words three console
// lines as the MPI build does: the MINRES iteration line, the blank run of
// the all-zero right-hand side notice and the end of BiCGSTAB's unchecked
// effective-value line; it also sets the chart captions only for a solve
// that iterates, after BiCGSTAB's row 0 and before MINRES's. One with stopBeforeSave set looks
// for the stop file before it reads the clock, as the MPI build does, so that
// a stopped iteration makes no interval save of its own. One with
// holdMetReference set keeps MINRES's reference effective value through the
// checks that meet the tolerance, as the MPI build does: each change is then
// measured against the last estimate that did not meet it. One with
// reportsBothLimits set lets a BiCGSTAB iteration that meets the iteration
// and the run-time cap at once report both, as MINRES does. One with
// pauseAddsRestartSave set lets a BiCGSTAB pause allow one more restart
// save, as the stop file and a MINRES pause do.
//
// See Linear_system for the meaning of the fields and of status.
class KrylovRecord
{
public:
    std::int32_t maxIterations = 20;
    std::int32_t startIteration = 0;
    std::int32_t acceptCount = 0;
    double tolerance = 0.0;
    double relativeResidual = 0.0;
    std::int32_t iterations = 0;
    std::int32_t status = 0;
    std::int32_t checkInterval = 10;
    std::int32_t window = 1;
    std::int32_t restartSaves = 0; // periodic restart saves when above 0
    double restartInterval = 21600.0;
    double elapsed = 0.0;
    double maxTime = 864000.0; // ends the solve only with useTime
    double lastCheckResidual = 1000.0;
    double effectiveValue = 10000.0;
    std::int32_t lastCheckIteration = 0;
    FieldInfo history;
    bool pauseEnabled = false;
    std::int32_t pauseInterval = 10;
    double referenceEffective = 1.0;
    double relativeChange = 1.0;
    bool useTolerance = true;
    bool useIterations = false;
    bool useTime = false;
    bool useReference = false;
    double referenceValue = 1.0;
    std::int32_t monitorType = 0;
    double reportedChange = 0.0; // starts as the constructor's tolerance

    template <class Space>
    int bicgstabLoop(Space& sp);
    template <class Space>
    int minresLoop(Space& sp);

private:
    // Wall-clock seconds of one call: its start, the last restart save and
    // the run time as measured at the end of the previous iteration.
    struct Clock {
        double start = 0.0;
        double lastSave = 0.0;
        double runTime = 0.0;
    };
    // Why the bookkeeping after an iteration ends the loop.
    enum class Halt { None, StopFile, Pause, TimeLimit, IterationLimit };

    void announceCaptions(const char* yCaption);
    template <class Space>
    Clock startClock(Space& sp) const;
    template <class Space>
    double effectiveValueOf(Space& sp, const typename Space::V& iterate);
    // b = 0: x = 0 without iterating.
    template <class Space>
    void returnZeroSolution(Space& sp, bool minres, const Clock& clock);
    template <class Space>
    static void logMinresLine(std::int32_t i, double residual, double relative);
    // The initial guess meets the residual tolerance.
    template <class Space>
    void acceptInitialGuess(Space& sp, double residual, double bNorm, const Clock& clock);
    // After iteration i: run time, timed restart save (residual, the relative
    // residual of the saved iterate, and change are the values handed to the
    // save), stop file or wind-up signal (status 16), pause (status 10), then
    // the run-time and iteration caps, the iteration cap first when asked.
    template <class Space>
    Halt afterIteration(Space& sp, std::int32_t i, Clock& clock, double residual, double change,
                        bool iterationCapFirst);
    // iterations, and the limit lines and status 9 of an unconverged solve.
    void settleLimits(std::int32_t lastIteration, bool iterationLimit, const Clock& clock);
};

namespace krylovloop {

// Seconds of a steady clock.
double wallSeconds();
// Whether the user asked the solve to end: a wind-up signal, or a "stop"
// file in the working folder, which is removed with a notice.
bool takeStopFile();

inline constexpr double machineEpsilon = 2.220446049250313e-16; // 2^-52

// r = b - t with sum r^2; the half step h = x + alpha p, s = r - alpha v with
// sum s^2 (and maxRatio(p, x) when asked); sum t^2 with sum t s; the full
// step x = h + omega s, r = s - omega t with sum r^2 and sum rHat r (and
// maxRatio(s, h) when asked). One pass over the vectors each.
template <class Space>
concept FusedBicgstabSpace = requires(Space& sp, typename Space::V& out, typename Space::V& out2,
                                      const typename Space::V& in, double scale, bool ratio) {
    { sp.residualSquares(out, in, in) } -> std::convertible_to<double>;
    sp.halfStep(out, in, in, out2, in, in, scale, ratio);
    sp.squaresAndDot(in, in);
    sp.fullStep(out, in, in, out2, in, in, scale, ratio);
};

inline void reportIterationLimit()
{
    logDebug("###### Maximal iteration number is reached. And    #####\n");
    logDebug("###### the stopping criterion may NOT be achieved! #####\n");
}

inline void reportTimeLimit()
{
    logDebug("###### Maximal run time is reached. And    #####\n");
    logDebug("###### the stopping criterion may NOT be achieved! #####\n");
}

inline const char* bicgstabCaption(std::int32_t monitorType)
{
    switch (monitorType) {
    case 2: return "Permeability[m^2]";
    case 3: return "Conductivity[W/(m K)]";
    case 4: return "Conductivity[S/m]";
    case 5: return "Diffusivity";
    case 6: return "Diffusivity[m^2/s]";
    default: return "Residual";
    }
}

inline const char* shortLabel(std::int32_t monitorType)
{
    switch (monitorType) {
    case 2: return "perm.";
    case 3:
    case 4: return "cond.";
    case 5:
    case 6: return "diff.";
    default: return "resi.";
    }
}

inline const char* minresCaption(std::int32_t monitorType)
{
    return monitorType == 2 ? "Permeability" : "Residual";
}

} // namespace krylovloop

inline void KrylovRecord::announceCaptions(const char* yCaption)
{
    history.xCaption = QStringLiteral("Iterations");
    history.yCaption = QString::fromLatin1(yCaption);
    logProgress("xCaption", "Iterations");
    logProgress("yCaption", yCaption);
}

template <class Space>
KrylovRecord::Clock KrylovRecord::startClock(Space& sp) const
{
    Clock clock;
    clock.start = sp.clock();
    clock.lastSave = clock.start;
    return clock;
}

template <class Space>
double KrylovRecord::effectiveValueOf(Space& sp, const typename Space::V& iterate)
{
    return sp.hasOperator() ? sp.effectiveValue(iterate) : effectiveValue;
}

namespace krylovloop {

template <class Space>
constexpr bool mpiTexts()
{
    if constexpr (requires { Space::mpiTexts; })
        return Space::mpiTexts;
    else
        return false;
}

template <class Space>
constexpr bool stopBeforeSave()
{
    if constexpr (requires { Space::stopBeforeSave; })
        return Space::stopBeforeSave;
    else
        return false;
}

template <class Space>
constexpr bool reportsBothLimits()
{
    if constexpr (requires { Space::reportsBothLimits; })
        return Space::reportsBothLimits;
    else
        return false;
}

template <class Space>
constexpr bool pauseAddsRestartSave()
{
    if constexpr (requires { Space::pauseAddsRestartSave; })
        return Space::pauseAddsRestartSave;
    else
        return false;
}

template <class Space>
constexpr bool holdMetReference()
{
    if constexpr (requires { Space::holdMetReference; })
        return Space::holdMetReference;
    else
        return false;
}

} // namespace krylovloop

template <class Space>
void KrylovRecord::returnZeroSolution(Space& sp, bool minres, const Clock& clock)
{
    sp.zero(sp.x());
    status = 0;
    relativeResidual = 0.0;
    iterations = startIteration;
    if constexpr (krylovloop::mpiTexts<Space>())
        logDebug(minres ? "The right hand side vector is all zero so MINRES               "
                          "returned an all zero solution without iterating. \n"
                        : "The right hand side vector is all zero so BICGSTAB                     "
                          "returned an all zero solution without iterating. \n");
    else
        logDebug("The right hand side vector is all zero so %s                        "
                 "returned an all zero solution without iterating. \n",
                 minres ? "MINRES" : "BICGSTAB");
    elapsed = sp.clock() - clock.start;
}

template <class Space>
void KrylovRecord::logMinresLine(std::int32_t i, double residual, double relative)
{
    if constexpr (krylovloop::mpiTexts<Space>())
        logMessage("MINRES iteration %d   norm of res. %1.2e   relative res. %1.2e\n", i, residual, relative);
    else
        logMessage("MINRES %d   norm of res. %1.2e   relative res. %1.2e\n", i, residual, relative);
}

template <class Space>
void KrylovRecord::acceptInitialGuess(Space& sp, double residual, double bNorm, const Clock& clock)
{
    status = 0;
    relativeResidual = residual / bNorm;
    iterations = startIteration;
    elapsed = sp.clock() - clock.start;
}

template <class Space>
KrylovRecord::Halt KrylovRecord::afterIteration(Space& sp, std::int32_t i, Clock& clock, double residual,
                                                double change, bool iterationCapFirst)
{
    const auto stopped = [&] {
        if (!sp.takeStop())
            return false;
        status = 16;
        restartSaves += 1;
        return true;
    };
    if constexpr (krylovloop::stopBeforeSave<Space>()) {
        if (stopped())
            return Halt::StopFile;
    }
    const double now = sp.clock();
    clock.runTime = now - clock.start;
    if (restartSaves > 0 && now - clock.lastSave >= restartInterval) {
        // The residual of the iterate saved, not that of an earlier call:
        // a resume compares it with its tolerance to decide whether to
        // iterate at all.
        sp.saveRestart(sp.x(), residual, change);
        logDebug("Linear solver has been running for %1.2e seconds. Restart file is saved.\n",
                 now - clock.lastSave);
        clock.lastSave = now;
    }
    if constexpr (!krylovloop::stopBeforeSave<Space>()) {
        if (stopped())
            return Halt::StopFile;
    }
    if (pauseEnabled && i == startIteration + pauseInterval) {
        status = 10;
        return Halt::Pause;
    }
    const bool iterationCap = useIterations && i >= maxIterations;
    const bool timeCap = useTime && clock.runTime >= maxTime;
    if (iterationCap && (iterationCapFirst || !timeCap))
        return Halt::IterationLimit;
    if (timeCap)
        return Halt::TimeLimit;
    return Halt::None;
}

inline void KrylovRecord::settleLimits(std::int32_t lastIteration, bool iterationLimit, const Clock& clock)
{
    iterations = lastIteration;
    if (iterationLimit && status != 0) {
        krylovloop::reportIterationLimit();
        iterations = maxIterations;
    }
    if (status != 0 && clock.runTime >= maxTime) {
        status = 9;
        krylovloop::reportTimeLimit();
    }
}

template <class Space>
int KrylovRecord::bicgstabLoop(Space& sp)
{
    const bool residualMonitor = monitorType == 0;
    const char* label = krylovloop::shortLabel(monitorType);
    // The MPI build sets the captions with the first iteration row.
    if constexpr (!krylovloop::mpiTexts<Space>())
        announceCaptions(krylovloop::bicgstabCaption(monitorType));
    Clock clock = startClock(sp);
        const auto len = static_cast<std::int64_t>(sp.localLength());

    const double bNorm = sp.b().norm();
    if (bNorm == 0.0) {
        returnZeroSolution(sp, false, clock);
        return 1;
    }

    using V = typename Space::V;
    constexpr bool fused = krylovloop::FusedBicgstabSpace<Space>;
    V r = sp.make(), rHat = sp.make(), v = sp.make(), p = sp.make(), h = sp.make(), s = sp.make(),
      t = sp.make();
    sp.setInitialGuess();
    status = 1;
    // The best iterate is kept where it was formed until that vector is
    // about to be overwritten, instead of being copied whenever it improves
    // (nearly every step): in h, whose buffer then changes places with
    // xBest's, or in sp.x(), which is then copied into xBest. xBest is made
    // only then: a solve whose residual keeps falling never needs it.
    enum class BestAt { Own, Half, Iterate };
    BestAt bestAt = BestAt::Iterate;
    V* hp = &h;
    struct Maker
    {
        Space& sp;
        operator V() const { return sp.make(); }
    };
    std::optional<V> xBest;
    V* bestp = nullptr;
    auto bestBuffer = [&]() -> V& {
        if (bestp == nullptr) {
            xBest.emplace(Maker{sp});
            bestp = &*xBest;
        }
        return *bestp;
    };
    const double tau = bNorm * tolerance;

    // A space that knows its initial guess to be zeros (startsFromZero())
    // skips A x0: t keeps the zeros make() gave it, the exact image of
    // zeros under a linear operator.
    bool zeroStart = false;
    if constexpr (requires { sp.startsFromZero(); })
        zeroStart = sp.startsFromZero();
    if (!zeroStart)
        sp.apply(sp.x(), t);
    double rho0 = 0.0;
    // rHat . r of the next iteration when the last pass over r formed it.
    double rhoNext = 0.0;
    bool haveRhoNext = false;
    if constexpr (fused) {
        // rHat starts as a copy of r: rHat . r is the sum of r^2.
        rhoNext = sp.residualSquares(r, sp.b(), t);
        rho0 = std::sqrt(rhoNext);
        haveRhoNext = true;
    } else {
        kernels::addScaled(r.data(), sp.b().data(), -1.0, t.data(), len);
        rho0 = r.norm();
    }
    if (residualMonitor && rho0 <= tau) {
        acceptInitialGuess(sp, rho0, bNorm, clock);
        return 0;
    }
    if (!residualMonitor && startIteration == 0) {
        lastCheckIteration = 0;
        lastCheckResidual = rho0;
        effectiveValue = referenceEffective = effectiveValueOf(sp, sp.x());
    }
    sp.copy(rHat, r);
    if (startIteration == 0) {
        if (residualMonitor)
            logMessage("BiCGSTAB it %4d   norm of res. %1.2e   scaled res. %1.2e\n", 0, rho0,
                       rho0 / bNorm);
        else
            logMessage("BiCGSTAB it %4d Norm  red. %1.2e %s %1.6e (%1.2e)\n", 0, rho0, label,
                       referenceEffective, reportedChange);
    }
    if constexpr (krylovloop::mpiTexts<Space>())
        announceCaptions(krylovloop::bicgstabCaption(monitorType));

    double best = rho0;
    double rhoOld = 1.0;
    double alpha = 0.0;
    double omega = 1.0;
    bool stagnant = false;
    std::int32_t i = startIteration;
    // The most recent residual norm and the iterate it belongs to (sp.x() or h).
    double lastNorm = rho0;
    const V* lastIterate = &sp.x();
    double sigmaS = 0.0;
    bool iterationLimit = false;
    bool acceptedHalfStep = false;

    for (;;) {
        ++i;
        const double rho = haveRhoNext ? rhoNext : rHat.dot(r);
        if (rho == 0.0 || !std::isfinite(rho)) {
            status = 4;
            break;
        }
        if (i == startIteration + 1) {
            sp.copy(p, r);
        } else {
            const double betaK = (rho / rhoOld) * (alpha / omega);
            if (betaK == 0.0 || !std::isfinite(betaK)) {
                status = 4;
                break;
            }
            kernels::updateDirection(p.data(), r.data(), betaK, omega, v.data(), len);
        }
        sp.apply(p, v);
        const double sigma = rHat.dot(v);
        if (sigma == 0.0) {
            status = 4;
            break;
        }
        alpha = rho / sigma;
        if (!std::isfinite(alpha)) {
            status = 4;
            break;
        }
        if (bestAt == BestAt::Half) {
            bestBuffer();
            std::swap(hp, bestp);
            bestAt = BestAt::Own;
        }
        // Stagnation: the step no longer changes sp.x() in any digit.
        if constexpr (fused) {
            const bool ratio = alpha != 0.0 && !stagnant;
            const auto sums = sp.halfStep(*hp, sp.x(), p, s, r, v, alpha, ratio);
            if (alpha == 0.0)
                stagnant = true;
            else if (ratio && std::fabs(alpha) * sums.ratio < krylovloop::machineEpsilon)
                stagnant = true;
            sigmaS = std::sqrt(sums.sSquares);
        } else {
            if (alpha == 0.0)
                stagnant = true;
            else if (!stagnant
                     && std::fabs(alpha) * sp.maxRatio(p, sp.x()) < krylovloop::machineEpsilon)
                stagnant = true;
            kernels::addScaled(hp->data(), sp.x().data(), alpha, p.data(), len);
            kernels::addScaled(s.data(), r.data(), -alpha, v.data(), len);
            sigmaS = s.norm();
        }
        V& hv = *hp;
        lastNorm = sigmaS;
        lastIterate = hp;
        if (!std::isfinite(sigmaS)) {
            status = 4;
            break;
        }
        if (stagnant) {
            status = 3;
            break;
        }
        if (sigmaS < best) {
            bestAt = BestAt::Half;
            best = sigmaS;
        }

        sp.apply(s, t);
        double theta = 0.0;
        double ts = 0.0;
        if constexpr (fused) {
            const auto sums = sp.squaresAndDot(t, s);
            theta = sums.tt;
            ts = sums.ts;
        } else {
            theta = t.dot(t);
        }
        if (theta == 0.0 || !std::isfinite(theta)) {
            status = 4;
            break;
        }
        if constexpr (!fused)
            ts = t.dot(s);
        omega = ts / theta;
        if (!std::isfinite(omega)) {
            status = 4;
            break;
        }
        if (bestAt == BestAt::Iterate) {
            sp.copy(bestBuffer(), sp.x());
            bestAt = BestAt::Own;
        }
        double rhoR = 0.0;
        if constexpr (fused) {
            const bool ratio = omega != 0.0 && !stagnant;
            const auto sums = sp.fullStep(sp.x(), hv, s, r, t, rHat, omega, ratio);
            if (omega == 0.0)
                stagnant = true;
            else if (ratio && std::fabs(omega) * sums.ratio < krylovloop::machineEpsilon)
                stagnant = true;
            rhoR = std::sqrt(sums.rSquares);
            rhoNext = sums.rHatR;
        } else {
            if (omega == 0.0)
                stagnant = true;
            else if (!stagnant
                     && std::fabs(omega) * sp.maxRatio(s, hv) < krylovloop::machineEpsilon)
                stagnant = true;
            kernels::addScaled(sp.x().data(), hv.data(), omega, s.data(), len);
            kernels::addScaled(r.data(), s.data(), -omega, t.data(), len);
            rhoR = r.norm();
        }
        lastNorm = rhoR;
        lastIterate = &sp.x();
        if (!std::isfinite(rhoR)) {
            status = 4;
            break;
        }

        if (residualMonitor) {
            logMessage("BiCGSTAB it %4d   norm of res. %1.2e   scaled res. %1.2e\n", i, rhoR,
                       rhoR / bNorm);
            // The status always tells whether the latest check was met. The
            // accepted iterate is the full step whose residual was tested,
            // not the half step h: the relative residual reported is its own.
            if (rhoR > tau) {
                acceptCount = 0;
                status = 1;
            } else if (acceptCount + 1 < window) {
                acceptCount += 1;
            } else {
                status = 0;
            }
            reportSolverProgress(history, rhoR / bNorm, tolerance, clock.runTime, maxTime, i,
                                 maxIterations, useTolerance, useIterations, useTime,
                                 rhoR / bNorm);
        } else if (rhoR < 0.1 * lastCheckResidual || i - lastCheckIteration >= checkInterval) {
            effectiveValue = effectiveValueOf(sp, hv);
            lastCheckIteration = i;
            lastCheckResidual = rhoR;
            acceptCount += 1;
            if (acceptCount < window) {
                logMessage("BiCGSTAB it %4d Norm  red. %1.2e %s %1.6e \n", i, rhoR, label,
                           effectiveValue);
            } else {
                const double scale = useReference ? referenceValue : referenceEffective;
                relativeChange =
                    history.maxRelativeChange(window, effectiveValue, scale, referenceEffective);
                acceptCount -= 1;
                acceptedHalfStep = relativeChange <= tolerance;
                status = acceptedHalfStep ? 0 : 1;
                logMessage("BiCGSTAB it %4d Norm  red. %1.2e %s %1.6e (%1.2e)\n", i, rhoR, label,
                           effectiveValue, relativeChange);
            }
            reportSolverProgress(history, relativeChange, tolerance, clock.runTime, maxTime, i,
                                 maxIterations, useTolerance, useIterations, useTime,
                                 effectiveValue);
        } else if constexpr (krylovloop::mpiTexts<Space>()) {
            logMessage("BiCGSTAB it %4d Norm  red. %1.2e\n", i, rhoR);
        } else {
            logMessage("BiCGSTAB it %4d Norm  red. %1.2e \n", i, rhoR);
        }

        if (useTolerance && status == 0) {
            // The settled effective value was measured on the half step.
            if (acceptedHalfStep) {
                sp.copy(sp.x(), hv);
                lastNorm = sigmaS;
            }
            break;
        }
        if (stagnant) {
            status = 3;
            break;
        }
        if (rhoR < best) {
            bestAt = BestAt::Iterate;
            best = rhoR;
        }

        const Halt halt =
            afterIteration(sp, i, clock, rhoR / bNorm, relativeChange, krylovloop::reportsBothLimits<Space>());
        if (halt == Halt::IterationLimit) {
            iterationLimit = true;
            // The run-time cap met in the same iteration hands back the latest iterate.
            if (useTime && clock.runTime >= maxTime) {
                bestAt = BestAt::Iterate;
                best = rhoR;
            }
            break;
        }
        if constexpr (krylovloop::pauseAddsRestartSave<Space>()) {
            if (halt == Halt::Pause)
                restartSaves += 1;
        }
        if (halt != Halt::None) {
            // Stopped from outside or by the clock: the latest iterate is the answer.
            bestAt = BestAt::Iterate;
            best = rhoR;
            break;
        }
        rhoOld = rho;
    }

    // A breakdown right at the solution is a success; the test is relative to
    // b so that a small right-hand side cannot pass unconverged.
    if ((status == 3 || status == 4) && std::isfinite(lastNorm)
        && lastNorm < tolerance * bNorm / 100.0) {
        status = 0;
        logDebug("BICGSTAB stagnated and the residual is less than  1/100 of stopping criterion.\n");
        if (lastIterate != &sp.x())
            sp.copy(sp.x(), *lastIterate);
    }
    settleLimits(i, iterationLimit, clock);
    if (status == 0) {
        relativeResidual = lastNorm / bNorm;
    } else {
        if (bestAt == BestAt::Half)
            sp.copy(sp.x(), *hp);
        else if (bestAt == BestAt::Own)
            sp.copy(sp.x(), *bestp);
        relativeResidual = best / bNorm;
    }
    elapsed = sp.clock() - clock.start;
    return 1;
}

template <class Space>
int KrylovRecord::minresLoop(Space& sp)
{
    const bool residualMonitor = monitorType == 0;
    if constexpr (!krylovloop::mpiTexts<Space>())
        announceCaptions(krylovloop::minresCaption(monitorType));
    Clock clock = startClock(sp);
        const auto len = static_cast<std::int64_t>(sp.localLength());

    const double bNorm = sp.b().norm();
    if (bNorm == 0.0) {
        returnZeroSolution(sp, true, clock);
        return 1;
    }

    sp.setInitialGuess();
    // Lanczos vectors r1 (previous), r2 (current) and the work vector y are
    // rotated by pointer, as are the directions w, w1, w2.
    using V = typename Space::V;
    V lanczos[3] = {sp.make(), sp.make(), sp.make()};
    V directions[3] = {sp.make(), sp.make(), sp.make()};
    V v = sp.make();
    V* r1 = &lanczos[0];
    V* r2 = &lanczos[1];
    V* y = &lanczos[2];
    V* w = &directions[0];
    V* w1 = &directions[1];
    V* w2 = &directions[2];

    sp.apply(sp.x(), *y);
    kernels::addScaled(r2->data(), sp.b().data(), -1.0, y->data(), len);
    const double beta1 = r2->norm();
    double beta = beta1;
    double phiBar = beta1;
    double oldBeta = 0.0;
    double c = -1.0;
    double sn = 0.0;
    double deltaBar = 0.0;
    double eps = 0.0;
    const double tau = bNorm * tolerance;

    if (residualMonitor && beta1 <= tau) {
        acceptInitialGuess(sp, beta1, bNorm, clock);
        return 0;
    }
    if (!residualMonitor && startIteration == 0) {
        lastCheckIteration = 0;
        lastCheckResidual = beta1;
        effectiveValue = effectiveValueOf(sp, sp.x());
    }
    double previousEffective = effectiveValue;
    status = 1;
    if constexpr (krylovloop::mpiTexts<Space>())
        announceCaptions(krylovloop::minresCaption(monitorType));
    if (startIteration == 0)
        logMinresLine<Space>(0, beta1, beta1 / bNorm);

    std::int32_t k = startIteration;
    bool iterationLimit = false;
    for (;;) {
        // beta 0: the Krylov space is exhausted and sp.x() is exact in it.
        if (beta == 0.0 || !std::isfinite(beta))
            break;
        ++k;
        kernels::divided(v.data(), r2->data(), beta, len);
        sp.apply(v, *y);
        if (k > startIteration + 1)
            kernels::addScaled(y->data(), y->data(), -(beta / oldBeta), r1->data(), len);
        const double alpha = v.dot(*y);
        kernels::addScaled(y->data(), y->data(), -(alpha / beta), r2->data(), len);
        const double newBeta = y->norm();
        if (!std::isfinite(newBeta)) {
            // The operator gave no finite values: keep the last good iterate.
            --k;
            break;
        }
        V* spare = r1;
        r1 = r2;
        r2 = y;
        y = spare;
        oldBeta = beta;
        beta = newBeta;
        if (k == startIteration + 1 && beta / bNorm < 1e-15)
            status = -1;

        const double epsOld = eps;
        const double delta = c * deltaBar + sn * alpha;
        const double gammaBar = sn * deltaBar - c * alpha;
        eps = sn * beta;
        deltaBar = -c * beta;
        const double gamma = std::max(std::sqrt(gammaBar * gammaBar + beta * beta), 1e-15);
        c = gammaBar / gamma;
        sn = beta / gamma;
        const double phi = c * phiBar;
        phiBar = sn * phiBar;

        std::swap(w1, w2);
        std::swap(w2, w);
        kernels::minresDirection(w->data(), v.data(), epsOld, w1->data(), delta, w2->data(), gamma,
                                 len);
        kernels::addScaled(sp.x().data(), sp.x().data(), phi, w->data(), len);

        logMinresLine<Space>(k, phiBar, phiBar / bNorm);
        if (residualMonitor) {
            if (phiBar < tau)
                status = 0;
            reportSolverProgress(history, phiBar / bNorm, tolerance, clock.runTime, maxTime, k,
                                 maxIterations, useTolerance, useIterations, useTime,
                                 phiBar / bNorm);
        // At least the interval, not exactly it: a resumed call that starts past it would never check again.
        } else if (k - lastCheckIteration >= checkInterval || phiBar < 0.1 * lastCheckResidual) {
            logMessage("Norm  Red. = %1.2e   ", phiBar / bNorm);
            effectiveValue = effectiveValueOf(sp, sp.x());
            lastCheckIteration = k;
            lastCheckResidual = phiBar;
            reportedChange = std::fabs(effectiveValue - previousEffective) / std::fabs(previousEffective);
            logMessage("Perm. Red. = %1.2e  Perm.= %1.6e\n", reportedChange, effectiveValue);
            if (!krylovloop::holdMetReference<Space>() || !(reportedChange < tolerance))
                previousEffective = effectiveValue;
            // As in BiCGSTAB the status tells whether the latest check was
            // met, also when the solve goes on past convergence.
            if (reportedChange < tolerance)
                status = 0;
            else if (status == 0)
                status = 1;
            reportSolverProgress(history, reportedChange, tolerance, clock.runTime, maxTime, k,
                                 maxIterations, useTolerance, useIterations, useTime,
                                 effectiveValue);
        }

        if (useTolerance && status == 0)
            break;
        const Halt halt = afterIteration(sp, k, clock, phiBar / bNorm, reportedChange, true);
        // A pause counts towards the restart saves here as the stop file does.
        if (halt == Halt::Pause)
            restartSaves += 1;
        iterationLimit = halt == Halt::IterationLimit;
        if (halt != Halt::None)
            break;
    }

    relativeResidual = phiBar / bNorm;
    settleLimits(k, iterationLimit, clock);
    elapsed = sp.clock() - clock.start;
    return 1;
}

} // namespace tessaro::pdesolver
