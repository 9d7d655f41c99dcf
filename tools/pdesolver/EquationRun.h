#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace tessaro::pdesolver {

class SolverRun;

// The equation-specific half of one solver run. SolverRun calls these in its
// fixed order, after it has read the deck and the structure into the record,
// and prints the timestamps, the LogMap lines and the finish reports around
// them; an implementation owns the solver object it builds and writes its
// result files. Errors are fatal through logError, which throws to the
// program's entry.
class EquationRun
{
public:
    virtual ~EquationRun() = default;

    // Reads the structure in its own way (the MPI build: slabs only) and
    // sets the run's extents and structure summary; false leaves the
    // reading of the whole structure into run.structure to the run.
    virtual bool readStructure(SolverRun& /*run*/) { return false; }
    // Reads the Brinkman resistivity of each cell in its own way (the MPI
    // build: into its slabs), where the deck reader would read it into the
    // whole structure; false leaves it to that reader. The face values
    // follow once the deck's averaging type is known.
    virtual bool loadResistivityCells(SolverRun& /*run*/) { return false; }
    virtual void buildResistivityFaces(SolverRun& /*run*/) {}
    // Builds the solver object.
    virtual void initSolver(SolverRun& run) = 0;
    // Runs the solver once; the result is the run's memory figure in bytes
    // (not above 0: none). In estimate-only runs this only estimates.
    virtual double solve(SolverRun& run) = 0;
    // Writes the result files (never called in estimate-only runs); the
    // result is the run's iteration figure (not above 0: none).
    virtual std::int64_t writeResults(SolverRun& run) = 0;
    // Whether the run writes the results file that ResultsFileName names, so
    // that a deck without that key is refused before anything is read.
    virtual bool writesResultsFile() const { return false; }
    // Whether the solve ended on the user's stop request (the "stop" file)
    // rather than on its criteria or limits.
    virtual bool stopped() const { return false; }
};

// Makes the run of an equation code (the codes of the equation table), or
// null when this program has no solver for it.
using EquationRunFactory = std::function<std::unique_ptr<EquationRun>(int equationCode)>;

// The runs built into this program. Each equation family adds its run here
// once its solver exists; SolverRun refuses an equation that has none.
std::unique_ptr<EquationRun> createEquationRun(int equationCode);

} // namespace tessaro::pdesolver
