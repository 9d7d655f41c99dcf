// A solver program for the driver tests: the real deck and structure input,
// then for every equation one run that does what "Script..." keys of the deck
// ask (read directly from the deck map, without echo), so that the tests see
// the driver's phases, reports and error paths from outside, in a process of
// their own.

#include "tools/pdesolver/EquationRun.h"
#include "tools/pdesolver/IntVector.h"
#include "tools/pdesolver/PdeSolverEntry.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/s_field.h"

#include "core/TSUtilityLib/Logger.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::pdesolver {
namespace {

class ScriptedRun : public EquationRun
{
public:
    void initSolver(SolverRun& run) override
    {
        logDebug("script: solver of code %d built, stop file %s\n", run.equation,
                 std::filesystem::exists("stop") ? "present" : "absent");
        if (run.deck.getLong("ScriptPrintRecord", 0) != 0)
            printRecord(run);
        const std::uint64_t count = run.deck.getUInt("ScriptVectorCount", 0);
        const std::uint64_t length = run.deck.getUInt("ScriptVectorLength", 0);
        for (std::uint64_t i = 0; i < count; ++i)
            m_vectors.push_back(std::make_unique<Vector>(length));
        if (run.deck.getLong("ScriptFlagBytes", 0) > 0)
            m_flags.resize(run.deck.getUInt("ScriptFlagBytes", 0));
        m_phaseMilliseconds = run.deck.getLong("ScriptPhaseMilliseconds", 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(m_phaseMilliseconds));
    }

    double solve(SolverRun& run) override
    {
        if (run.deck.getLong("ScriptExhaustMemory", 0) != 0)
            m_vectors.push_back(std::make_unique<Vector>(std::uint64_t(1) << 60));
        const int timedSolves = run.deck.getLong("ScriptTimedSolves", 0);
        for (int i = 0; i < timedSolves; ++i) {
            TimerScope scope("FFTVolume::applyPoisson()");
        }
        // The input phase has closed: its end is the mark the solve counts from.
        m_markAtSolve = run.phaseMark;
        logDebug("script: phase mark at solve %s\n",
                 m_markAtSolve >= 0.001 * m_phaseMilliseconds ? "past input" : "before input ended");
        std::this_thread::sleep_for(std::chrono::milliseconds(m_phaseMilliseconds));
        return run.deck.getDouble("ScriptMemoryBytes", 0.0);
    }

    std::int64_t writeResults(SolverRun& run) override
    {
        // Measured against the solve's own sleep, so that a solve quicker than
        // the clock's resolution still prints the same line run after run.
        logDebug("script: results written, phase mark %s\n",
                 run.phaseMark >= m_markAtSolve + 0.001 * m_phaseMilliseconds ? "past solve" : "not moved");
        return run.deck.getLong("ScriptIterations", 0);
    }

private:
    // The record's values as the readers left them, for the tests to compare.
    static void printRecord(const SolverRun& run)
    {
        logDebug("record: direction %d mirror %d symmetric %d%d%d noSlip %d%d%d vinPout %d%d%d grid %d %d %d\n",
                 run.direction, run.mirrorDomain, run.symmetric[0], run.symmetric[1], run.symmetric[2],
                 run.noSlip[0], run.noSlip[1], run.noSlip[2], run.vinPout[0], run.vinPout[1], run.vinPout[2],
                 run.nx, run.ny, run.nz);
        logDebug("record: voxelLength %.6g boxel %.6g %.6g %.6g pressureDifference %.10g slipLength %.6g\n",
                 run.voxelLength, run.boxelLength[0], run.boxelLength[1], run.boxelLength[2],
                 run.pressureDifference, run.slipLength);
        logDebug("record: variant %d relaxations %.6g %.6g checkPoints %d checkInterval %d "
                 "permeabilityCheckInterval %d errorCriteria %d heatMode %d saveRestart '%s'\n",
                 run.simpleVariant, run.relaxationVelocity, run.relaxationPressure, run.numberOfCheckPoints,
                 run.checkInterval, run.permeabilityCheckInterval, run.errorCriteria ? 1 : 0, run.heatMode,
                 run.saveRestartFile.c_str());
        std::string table;
        for (const double v : run.materialTable)
            table += " " + std::to_string(v);
        logDebug("record: materialTable%s\n", table.c_str());
        std::string charges;
        for (const double q : run.surfaceCharge)
            charges += " " + std::to_string(q);
        logDebug("record: surfaceCharge%s\n", charges.c_str());
        std::string voxels;
        for (std::uint64_t i = 0; i < run.structure->size(); ++i)
            voxels += char('0' + run.structure->at(i));
        logDebug("record: voxels %s\n", voxels.c_str());
        for (int a = 0; a < 3; ++a) {
            std::string faces;
            char number[64];
            for (const double v : run.kinvFace[static_cast<std::size_t>(a)]) {
                std::snprintf(number, sizeof number, " %.10g", v);
                faces += number;
            }
            logDebug("record: kinvFace%d%s\n", a, faces.c_str());
        }
        if (run.forchheimer)
            logDebug("record: forchheimer %.6g\n", run.forchheimerCoefficient);
    }

    std::vector<std::unique_ptr<Vector>> m_vectors;
    IntVector m_flags;
    double m_markAtSolve = 0.0;
    long m_phaseMilliseconds = 0;
};

} // namespace
} // namespace tessaro::pdesolver

int main(int argc, char** argv)
{
    const tessaro::pdesolver::EquationRunFactory factory = [](int) {
        return std::make_unique<tessaro::pdesolver::ScriptedRun>();
    };
    // "--parsed-deck d.pde": the deck reaches the record as a map parsed from
    // the file's text, as the MPI build hands it to every process.
    if (argc == 3 && std::string(argv[1]) == "--parsed-deck") {
        return tessaro::pdesolver::runPdeSolver([&] {
            std::string text;
            if (std::FILE* file = std::fopen(argv[2], "rb")) {
                char buffer[4096];
                std::size_t n = 0;
                while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                    text.append(buffer, n);
                std::fclose(file);
            }
            tessaro::StringMap deck;
            deck.readBuffer(text.c_str(), static_cast<std::int32_t>(text.size()), true);
            return std::make_unique<tessaro::pdesolver::SolverRun>(deck, std::string(argv[2]), factory);
        });
    }
    return tessaro::pdesolver::runPdeSolver(argc, argv, factory);
}
