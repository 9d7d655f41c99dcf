#include "tools/pdesolver/PdeSolverEntry.h"

#include "tools/pdesolver/SolverRun.h"

#include "core/TSUtilityLib/Logger.h"

#include <QLocale>

#include <clocale>
#include <exception>
#include <memory>
#include <new>

namespace tessaro::pdesolver {

int runPdeSolver(int argc, char** argv, const EquationRunFactory& factory)
{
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
    try {
        run = std::make_unique<SolverRun>(argc, argv, factory);
        run->solveEquation();
        run->writeResults();
        run.reset();
    } catch (const std::bad_alloc&) {
        abandonRun();
        logError("Could not allocate enough memory.");
        return 1;
    } catch (const std::exception& e) {
        abandonRun();
        logError("Error in solver: %s\n", e.what());
        return 1;
    } catch (...) {
        abandonRun();
        logError("Error in solver: unknown failure\n");
        return 1;
    }
    return 0;
}

} // namespace tessaro::pdesolver
