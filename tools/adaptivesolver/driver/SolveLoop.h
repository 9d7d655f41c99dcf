#pragma once

#include "tools/adaptivesolver/driver/StoppingCriteria.h"
#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace tessaro::Ramix {

// What the loop asks of the rest of the run: the tree's cell count, one
// flow sample (x, y, z) and a refinement attempt (the threshold search
// first when no refinement was recorded yet, then the flow analysis and,
// when the tree changed, the rebuild of balance, lists, schemes and
// matrices).
struct SolveLoopHooks {
    std::function<std::uint64_t()> cellCount;
    std::function<std::array<double, 3>()> sample;
    std::function<void(bool firstRefinement)> refine;
};

inline bool stopFileExists(const std::string& path) { return std::ifstream(path).is_open(); }

// The solve: one cycle of the stage per pass, a sample and an iteration
// line after it, refinements when the criteria ask, until they are met or
// the stop file appears. Records "Iterations" and "Debug:StoppingFlag",
// releases the stage, and returns false when the stop file ended the run
// (it is deleted then, and no result action may run).
template <typename Stage>
bool runSolveLoop(std::unique_ptr<Stage>& stage, StoppingCriteria& criteria, const std::string& stopFile,
                  const SolveLoopHooks& hooks)
{
    {
        RuntimeTimer solving("Solving", "SolveTotal");
        criteria.recordCheck(hooks.cellCount());
        criteria.update({0.0, 0.0, 0.0}, 1.0);
        criteria.printRefinement();
        criteria.printIteration();
        while (!criteria.isReached() && !stopFileExists(stopFile)) {
            if (criteria.isRefinementDue()) {
                solving.stop();
                hooks.refine(criteria.cellHistory().size() == 1);
                criteria.recordCheck(hooks.cellCount());
                criteria.printRefinement();
                solving.start();
            }
            stage->iterate();
            criteria.update(hooks.sample(), 1.0);
            criteria.printIteration();
            reportError(criteria.isDiverging(), "Divergent behavior detected! Please decrease relaxation parameter");
        }
        setLogValue("Iterations", std::to_string(static_cast<std::uint64_t>(stage->passCount)));
        setLogValue("Debug:StoppingFlag", std::to_string(criteria.stoppingFlag()));
    }
    stage.reset();
    if (stopFileExists(stopFile)) {
        std::cout << "Stopfile found! Exiting gracefully .." << std::endl;
        std::error_code ignored;
        std::filesystem::remove(stopFile, ignored);
        return false;
    }
    return true;
}

}  // namespace tessaro::Ramix
