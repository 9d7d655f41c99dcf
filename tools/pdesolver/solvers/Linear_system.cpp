#include "tools/pdesolver/solvers/Linear_system.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/SignalWindUp.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/solvers/ApplyMatrix.h"
#include "tools/pdesolver/solvers/KrylovKernels.h"
#include "tools/pdesolver/solvers/SolverProgress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace tessaro::pdesolver {

namespace {

constexpr double machineEpsilon = 2.220446049250313e-16; // 2^-52

double wallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The user asks a running solve to end by creating "stop" in the working
// folder; the solver removes it so that the next run starts clean. SIGINT
// and SIGTERM ask the same.
bool takeStopFile()
{
    if (takeWindUpSignal())
        return true;
    std::error_code error;
    if (!std::filesystem::exists("stop", error))
        return false;
    logDebug("###############################\n");
    logDebug("Warning: user interrupt:\n");
    logDebug("Stop file detected and removed.\n");
    logDebug("Gracefully exiting.\n");
    logDebug("###############################\n");
    std::filesystem::remove("stop", error);
    return true;
}

void reportIterationLimit()
{
    logDebug("###### Maximal iteration number is reached. And    #####\n");
    logDebug("###### the stopping criterion may NOT be achieved! #####\n");
}

void reportTimeLimit()
{
    logDebug("###### Maximal run time is reached. And    #####\n");
    logDebug("###### the stopping criterion may NOT be achieved! #####\n");
}

const char* bicgstabCaption(std::int32_t monitorType)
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

const char* shortLabel(std::int32_t monitorType)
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

const char* minresCaption(std::int32_t monitorType)
{
    return monitorType == 2 ? "Permeability" : "Residual";
}

} // namespace

void Linear_system::applyOperator(const Vector& in, Vector& out)
{
    if (op == nullptr) {
        std::fputs("call null function to apply matrix!\n", stdout);
        std::fflush(stdout);
        return;
    }
    op->apply(in, out);
}

void Linear_system::setInitialGuess(std::uint64_t n)
{
    // An absent (or mismatched) initial guess starts from zero.
    if (x0.count() == n)
        x.assign(x0);
    else
        x.resize(n);
}

void Linear_system::announceCaptions(const char* yCaption)
{
    history.xCaption = QStringLiteral("Iterations");
    history.yCaption = QString::fromLatin1(yCaption);
    logProgress("xCaption", "Iterations");
    logProgress("yCaption", yCaption);
}

Linear_system::Clock Linear_system::startClock() const
{
    Clock clock;
    clock.start = wallSeconds();
    clock.lastSave = clock.start;
    return clock;
}

double Linear_system::effectiveValueOf(const Vector& iterate)
{
    return op != nullptr ? op->effectiveValue(iterate) : effectiveValue;
}

void Linear_system::returnZeroSolution(std::uint64_t n, const char* solverName, const Clock& clock)
{
    x.resize(n);
    status = 0;
    relativeResidual = 0.0;
    iterations = startIteration;
    logDebug("The right hand side vector is all zero so %s                        "
             "returned an all zero solution without iterating. \n",
             solverName);
    elapsed = wallSeconds() - clock.start;
}

void Linear_system::acceptInitialGuess(double residual, double bNorm, const Clock& clock)
{
    status = 0;
    relativeResidual = residual / bNorm;
    iterations = startIteration;
    elapsed = wallSeconds() - clock.start;
}

Linear_system::Halt Linear_system::afterIteration(std::int32_t i, Clock& clock, double residual, double change,
                                                  bool iterationCapFirst)
{
    const double now = wallSeconds();
    clock.runTime = now - clock.start;
    if (restartSaves > 0 && now - clock.lastSave >= restartInterval) {
        // The residual of the iterate saved, not that of an earlier call:
        // a resume compares it with its tolerance to decide whether to
        // iterate at all.
        if (op != nullptr)
            op->saveRestart(x, residual, change);
        logDebug("Linear solver has been running for %1.2e seconds. Restart file is saved.\n",
                 now - clock.lastSave);
        clock.lastSave = now;
    }
    if (takeStopFile()) {
        status = 16;
        restartSaves += 1;
        return Halt::StopFile;
    }
    if (pauseEnabled && i == startIteration + pauseInterval) {
        status = 10;
        return Halt::Pause;
    }
    const bool iterationCap = useIterations && i >= maxIterations;
    const bool timeCap = clock.runTime >= maxTime;
    if (iterationCap && (iterationCapFirst || !timeCap))
        return Halt::IterationLimit;
    if (timeCap)
        return Halt::TimeLimit;
    return Halt::None;
}

void Linear_system::settleLimits(std::int32_t lastIteration, bool iterationLimit, const Clock& clock)
{
    iterations = lastIteration;
    if (iterationLimit && status != 0) {
        reportIterationLimit();
        iterations = maxIterations;
    }
    if (status != 0 && clock.runTime >= maxTime) {
        status = 9;
        reportTimeLimit();
    }
}

int Linear_system::bicgstab_solver()
{
    if (!ready)
        return 0;
    TimerScope timer("Linear_system::bicgstab_solver");
    const bool residualMonitor = monitorType == 0;
    const char* label = shortLabel(monitorType);
    announceCaptions(bicgstabCaption(monitorType));
    Clock clock = startClock();
    const std::uint64_t n = b.count();
    const auto len = static_cast<std::int64_t>(n);

    const double bNorm = b.norm();
    if (bNorm == 0.0) {
        returnZeroSolution(n, "BICGSTAB", clock);
        return 1;
    }

    Vector xBest(n), r(n), rHat(n), v(n), p(n), h(n), s(n), t(n);
    setInitialGuess(n);
    status = 1;
    xBest.assign(x);
    const double tau = bNorm * tolerance;

    applyOperator(x, t);
    kernels::addScaled(r.data(), b.data(), -1.0, t.data(), len);
    const double rho0 = r.norm();
    if (residualMonitor && rho0 <= tau) {
        acceptInitialGuess(rho0, bNorm, clock);
        return 0;
    }
    if (!residualMonitor && startIteration == 0) {
        lastCheckIteration = 0;
        lastCheckResidual = rho0;
        effectiveValue = referenceEffective = effectiveValueOf(x);
    }
    rHat.assign(r);
    if (startIteration == 0) {
        if (residualMonitor)
            logMessage("BiCGSTAB it %4d   norm of res. %1.2e   scaled res. %1.2e\n", 0, rho0,
                       rho0 / bNorm);
        else
            logMessage("BiCGSTAB it %4d Norm  red. %1.2e %s %1.6e (%1.2e)\n", 0, rho0, label,
                       referenceEffective, reportedChange);
    }

    double best = rho0;
    double rhoOld = 1.0;
    double alpha = 0.0;
    double omega = 1.0;
    bool stagnant = false;
    std::int32_t i = startIteration;
    // The most recent residual norm and the iterate it belongs to (x or h).
    double lastNorm = rho0;
    const Vector* lastIterate = &x;
    double sigmaS = 0.0;
    bool iterationLimit = false;
    bool acceptedHalfStep = false;

    for (;;) {
        ++i;
        const double rho = rHat.dot(r);
        if (rho == 0.0 || !std::isfinite(rho)) {
            status = 4;
            break;
        }
        if (i == startIteration + 1) {
            p.assign(r);
        } else {
            const double betaK = (rho / rhoOld) * (alpha / omega);
            if (betaK == 0.0 || !std::isfinite(betaK)) {
                status = 4;
                break;
            }
            kernels::updateDirection(p.data(), r.data(), betaK, omega, v.data(), len);
        }
        applyOperator(p, v);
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
        // Stagnation: the step no longer changes x in any digit.
        if (alpha == 0.0)
            stagnant = true;
        else if (!stagnant
                 && std::fabs(alpha) * kernels::maxRatio(p.data(), x.data(), len) < machineEpsilon)
            stagnant = true;

        kernels::addScaled(h.data(), x.data(), alpha, p.data(), len);
        kernels::addScaled(s.data(), r.data(), -alpha, v.data(), len);
        sigmaS = s.norm();
        lastNorm = sigmaS;
        lastIterate = &h;
        if (!std::isfinite(sigmaS)) {
            status = 4;
            break;
        }
        if (stagnant) {
            status = 3;
            break;
        }
        if (sigmaS < best) {
            xBest.assign(h);
            best = sigmaS;
        }

        applyOperator(s, t);
        const double theta = t.dot(t);
        if (theta == 0.0 || !std::isfinite(theta)) {
            status = 4;
            break;
        }
        omega = t.dot(s) / theta;
        if (!std::isfinite(omega)) {
            status = 4;
            break;
        }
        if (omega == 0.0)
            stagnant = true;
        else if (!stagnant
                 && std::fabs(omega) * kernels::maxRatio(s.data(), h.data(), len) < machineEpsilon)
            stagnant = true;

        kernels::addScaled(x.data(), h.data(), omega, s.data(), len);
        kernels::addScaled(r.data(), s.data(), -omega, t.data(), len);
        const double rhoR = r.norm();
        lastNorm = rhoR;
        lastIterate = &x;
        if (!std::isfinite(rhoR)) {
            status = 4;
            break;
        }

        if (residualMonitor) {
            logMessage("BiCGSTAB it %4d   norm of res. %1.2e   scaled res. %1.2e\n", i, rhoR,
                       rhoR / bNorm);
            // The status always tells whether the latest check was met.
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
            effectiveValue = effectiveValueOf(h);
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
        } else {
            logMessage("BiCGSTAB it %4d Norm  red. %1.2e \n", i, rhoR);
        }

        if (useTolerance && status == 0) {
            // The settled effective value was measured on the half step.
            if (acceptedHalfStep) {
                x.assign(h);
                lastNorm = sigmaS;
            }
            break;
        }
        if (stagnant) {
            status = 3;
            break;
        }
        if (rhoR < best) {
            xBest.assign(x);
            best = rhoR;
        }

        const Halt halt = afterIteration(i, clock, rhoR / bNorm, relativeChange, false);
        if (halt == Halt::IterationLimit) {
            iterationLimit = true;
            break;
        }
        if (halt != Halt::None) {
            // Stopped from outside or by the clock: the latest iterate is the answer.
            xBest.assign(x);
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
        if (lastIterate != &x)
            x.assign(*lastIterate);
    }
    settleLimits(i, iterationLimit, clock);
    if (status == 0) {
        relativeResidual = lastNorm / bNorm;
    } else {
        x.assign(xBest);
        relativeResidual = best / bNorm;
    }
    elapsed = wallSeconds() - clock.start;
    return 1;
}

int Linear_system::minres_solver()
{
    TimerScope timer("Linear_system::minres_solver");
    const bool residualMonitor = monitorType == 0;
    announceCaptions(minresCaption(monitorType));
    Clock clock = startClock();
    const std::uint64_t n = b.count();
    const auto len = static_cast<std::int64_t>(n);

    const double bNorm = b.norm();
    if (bNorm == 0.0) {
        returnZeroSolution(n, "MINRES", clock);
        return 1;
    }

    setInitialGuess(n);
    // Lanczos vectors r1 (previous), r2 (current) and the work vector y are
    // rotated by pointer, as are the directions w, w1, w2.
    Vector lanczos[3] = {Vector(n), Vector(n), Vector(n)};
    Vector directions[3] = {Vector(n), Vector(n), Vector(n)};
    Vector v(n);
    Vector* r1 = &lanczos[0];
    Vector* r2 = &lanczos[1];
    Vector* y = &lanczos[2];
    Vector* w = &directions[0];
    Vector* w1 = &directions[1];
    Vector* w2 = &directions[2];

    applyOperator(x, *y);
    kernels::addScaled(r2->data(), b.data(), -1.0, y->data(), len);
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
        acceptInitialGuess(beta1, bNorm, clock);
        return 0;
    }
    if (!residualMonitor && startIteration == 0) {
        lastCheckIteration = 0;
        lastCheckResidual = beta1;
        effectiveValue = effectiveValueOf(x);
    }
    double previousEffective = effectiveValue;
    status = 1;
    if (startIteration == 0)
        logMessage("MINRES %d   norm of res. %1.2e   relative res. %1.2e\n", 0, beta1,
                   beta1 / bNorm);

    std::int32_t k = startIteration;
    bool iterationLimit = false;
    for (;;) {
        // beta 0: the Krylov space is exhausted and x is exact in it.
        if (beta == 0.0 || !std::isfinite(beta))
            break;
        ++k;
        kernels::divided(v.data(), r2->data(), beta, len);
        applyOperator(v, *y);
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
        Vector* spare = r1;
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
        kernels::addScaled(x.data(), x.data(), phi, w->data(), len);

        logMessage("MINRES %d   norm of res. %1.2e   relative res. %1.2e\n", k, phiBar,
                   phiBar / bNorm);
        if (residualMonitor) {
            if (phiBar < tau)
                status = 0;
            reportSolverProgress(history, phiBar / bNorm, tolerance, clock.runTime, maxTime, k,
                                 maxIterations, useTolerance, useIterations, useTime,
                                 phiBar / bNorm);
        } else if (k - lastCheckIteration >= checkInterval || phiBar < 0.1 * lastCheckResidual) {
            logMessage("Norm  Red. = %1.2e   ", phiBar / bNorm);
            effectiveValue = effectiveValueOf(x);
            lastCheckIteration = k;
            lastCheckResidual = phiBar;
            reportedChange = std::fabs(effectiveValue - previousEffective) / std::fabs(previousEffective);
            logMessage("Perm. Red. = %1.2e  Perm.= %1.6e\n", reportedChange, effectiveValue);
            previousEffective = effectiveValue;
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
        const Halt halt = afterIteration(k, clock, phiBar / bNorm, reportedChange, true);
        // A pause counts towards the restart saves here as the stop file does.
        if (halt == Halt::Pause)
            restartSaves += 1;
        iterationLimit = halt == Halt::IterationLimit;
        if (halt != Halt::None)
            break;
    }

    relativeResidual = phiBar / bNorm;
    settleLimits(k, iterationLimit, clock);
    elapsed = wallSeconds() - clock.start;
    return 1;
}

} // namespace tessaro::pdesolver
