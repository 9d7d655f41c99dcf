/*
 * Runs the two Krylov solvers of the record within one process. Each solver wraps the record in a
 * SerialKrylovSpace and hands it to the shared loop, which reaches vectors, kernels, operator,
 * clock and stop request through that space. The space keeps a reference and works directly on the
 * record's x and b, so results land in the record without a copy back. The length of b sets the
 * length of the work vectors, so b has to be filled before a solver is called.
 */
#include "tools/pdesolver/solvers/Linear_system.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/SignalWindUp.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/solvers/ApplyMatrix.h"
#include "tools/pdesolver/solvers/KrylovKernels.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace tessaro::pdesolver {

namespace krylovloop {

// Counts from an arbitrary start, so only differences between two calls mean anything; the steady
// clock does not jump when the system time is changed.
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
    // Only a file asks: a folder of that name (a result folder, say) stays
    // and would otherwise end every solve started beside it.
    std::error_code error;
    // The error_code overload reports a failure instead of throwing, so a missing file simply
    // gives a status that does not exist and the solve goes on.
    const auto status = std::filesystem::status("stop", error);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status))
        return false;
    logDebug("###############################\n");
    logDebug("Warning: user interrupt:\n");
    logDebug("Stop file detected and removed.\n");
    logDebug("Gracefully exiting.\n");
    logDebug("###############################\n");
    std::filesystem::remove("stop", error);
    return true;
}

} // namespace krylovloop

void assignInParallel(Vector& target, const Vector& source)
{
    if (&target == &source)
        return;
    // Vector's own copy runs on one thread.
    if (target.count() != source.count() || source.count() == 0) {
        // An empty source goes through assign, so the kernel below is not called for zero values.
        if (source.count() == 0) {
            target.assign(source);
            return;
        }
        // Only a target of another length is resized; one that already fits is overwritten in
        // place.
        target.resize(source.count());
    }
    kernels::copyValues(target.data(), source.data(), static_cast<std::int64_t>(source.count()));
}

namespace {

// The vectors of one process, with the record's operator.
class SerialKrylovSpace
{
public:
    using V = Vector;

    // The length is read from b once, here; changing b's size while the space is in use would
    // leave m_n wrong for the kernels.
    explicit SerialKrylovSpace(Linear_system& system)
        : m_system(system)
        , m_n(system.b.count())
    {
    }

    Vector& x() { return m_system.x; }
    const Vector& b() const { return m_system.b; }
    std::uint64_t localLength() const { return m_n; }
    Vector make() const { return Vector(m_n); }
    static void copy(Vector& target, const Vector& source) { assignInParallel(target, source); }
    // Zeroing relies on resize leaving zeros, as does the zero start in setInitialGuess.
    void zero(Vector& v) const { v.resize(m_n); }
    void setInitialGuess()
    {
        // An absent (or mismatched) initial guess starts from zero.
        m_zeroStart = m_system.x0.count() != m_n;
        // With 1000 values in b, an x0 of 0 or 999 values gives a zero start, and one of 1000 is
        // copied.
        if (m_zeroStart)
            m_system.x.resize(m_n);
        else
            assignInParallel(m_system.x, m_system.x0);
    }
    // Meaningful only after setInitialGuess, which sets the flag.
    bool startsFromZero() const { return m_zeroStart; }
    double residualSquares(Vector& r, const Vector& b, const Vector& t) const
    {
        return kernels::addScaledSquares(r.data(), b.data(), -1.0, t.data(), length());
    }
    kernels::HalfStepSums halfStep(Vector& h, const Vector& x, const Vector& p, Vector& s, const Vector& r,
                                   const Vector& v, double alpha, bool ratio) const
    {
        return kernels::bicgstabHalfStep(h.data(), x.data(), p.data(), s.data(), r.data(), v.data(), alpha,
                                         ratio, length());
    }
    kernels::PairSums squaresAndDot(const Vector& t, const Vector& s) const
    {
        return kernels::squaresAndDot(t.data(), s.data(), length());
    }
    kernels::FullStepSums fullStep(Vector& x, const Vector& h, const Vector& s, Vector& r, const Vector& t,
                                   const Vector& rHat, double omega, bool ratio) const
    {
        return kernels::bicgstabFullStep(x.data(), h.data(), s.data(), r.data(), t.data(), rHat.data(), omega,
                                         ratio, length());
    }
    void apply(const Vector& in, Vector& out)
    {
        // Without an operator out keeps its old contents and the loop gets no error back, only the
        // printed line.
        if (m_system.op == nullptr) {
            std::fputs("call null function to apply matrix!\n", stdout);
            std::fflush(stdout);
            return;
        }
        m_system.op->apply(in, out);
    }
    bool hasOperator() const { return m_system.op != nullptr; }
    // Needs an operator: op is used here without a test, so hasOperator has to be asked first.
    double effectiveValue(const Vector& iterate) { return m_system.op->effectiveValue(iterate); }
    void saveRestart(const Vector& iterate, double residual, double change)
    {
        if (m_system.op != nullptr)
            m_system.op->saveRestart(iterate, residual, change);
    }
    double maxRatio(const Vector& a, const Vector& d) const
    {
        return kernels::maxRatio(a.data(), d.data(), static_cast<std::int64_t>(m_n));
    }
    static double clock() { return krylovloop::wallSeconds(); }
    static bool takeStop() { return krylovloop::takeStopFile(); }

private:
    std::int64_t length() const { return static_cast<std::int64_t>(m_n); }

    Linear_system& m_system;
    std::uint64_t m_n;
    bool m_zeroStart = false;
};

} // namespace

int Linear_system::bicgstab_solver()
{
    // Tested before the timer is created, so a skipped call opens no timer scope.
    if (!ready)
        return 0;
    TimerScope timer("Linear_system::bicgstab_solver");
    SerialKrylovSpace space(*this);
    return bicgstabLoop(space);
}

int Linear_system::minres_solver()
{
    // Does not look at ready; b and the settings must already be in place.
    TimerScope timer("Linear_system::minres_solver");
    SerialKrylovSpace space(*this);
    return minresLoop(space);
}

} // namespace tessaro::pdesolver
