#include "tools/pdesolver/PdeSolverEntry.h"

#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/SignalWindUp.h"
#include "tools/pdesolver/SolverRun.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/errors/FatalError.h"

#include <QLocale>

#include <clocale>
#include <exception>
#include <memory>
#include <new>
#include <string>

namespace tessaro::pdesolver {

int runPdeSolver(int argc, char** argv, const EquationRunFactory& factory)
{
    return runPdeSolver([&] { return std::make_unique<SolverRun>(argc, argv, factory); });
}

int runPdeSolver(const std::function<std::unique_ptr<SolverRun>()>& makeRun)
{
    // First, before the solver's threads exist: they all keep the two
    // signals blocked.
    installSignalWindUp();
    // Decks, logs and files use the decimal point whatever the user's locale.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());

    std::unique_ptr<SolverRun> run;
    // The record is released before the error is logged, so that the memory
    // it held is free again and no finish banner claims a completed run.
    const auto abandonRun = [&run] {
        if (run) {
            run->abandon();
            run.reset();
        }
    };
    // The one place where a fatal error of the run is reported: library code
    // throws, so destructors run on the way here.
    try {
        run = makeRun();
        run->solveEquation();
        run->writeResults();
        run.reset();
    } catch (const FatalError& e) {
        abandonRun();
        reportFatalError(e.what());
        return 1;
    } catch (const RunEnded& e) {
        abandonRun();
        return e.exitCode();
    } catch (const std::bad_alloc&) {
        abandonRun();
        reportFatalError("Could not allocate enough memory.");
        return 1;
    } catch (const std::exception& e) {
        abandonRun();
        reportFatalError(std::string("Error in solver: ") + e.what() + "\n");
        return 1;
    } catch (...) {
        abandonRun();
        reportFatalError("Error in solver: unknown failure\n");
        return 1;
    }
    return 0;
}

} // namespace tessaro::pdesolver
