/*
 * Drives the load steps of a run by calling the functions in StepRoutines, which do the solving
 * and writing. runStepLoop hands each step to runStep, which leaves the homogenisation cases to
 * runLoadCases and lends one effective-matrix stream to the writers. Progress is kept on disk as
 * load case markers, the output lock and the matrix file, so the order in which these appear and
 * vanish matters.
 */
#include "tools/fftsolver/driver/StepLoop.h"

#include "tools/fftsolver/driver/RunControl.h"
#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <filesystem>

namespace tessaro::fft {

namespace {

bool markerExists(const KeyWordsTessaro& keywords, int loadCase)
{
    return std::filesystem::exists(getFinishedFileName(keywords, loadCase, Companion::None));
}

void runLoadCases(const KeyWordsTessaro& keywords, const StepRoutines& routines, int step, std::ostream& log)
{
    // Counts the cases found finished, not those solved here: with markers for cases 0 and 1, case
    // 2 is solved with finished = 2, and case 3 still gets 2.
    int finished = 0;
    for (int i = 0; i <= 6; ++i) {
        if (!keywords.computeLoadCase(i))
            continue;
        if (markerExists(keywords, i)) {
            ++finished;
        } else {
            log << "\n\nLoadcase = " << i + 1 << "\n" << std::endl;
            if (routines.solveLoadCase)
                routines.solveLoadCase(step, i, finished);
            if (routines.writeLoadCaseOutputs)
                routines.writeLoadCaseOutputs(step, i);
            // Every process has stored its share of the case before it
            // counts as finished.
            mpiBarrier(0);
            // The marker comes after the solve and its outputs, so a run killed during either
            // finds no marker and solves the case again.
            const std::string marker = getFinishedFileName(keywords, i, Companion::None);
            std::ofstream file(marker, std::ios::out | std::ios::trunc);
            if (!file)
                fatalInputError("The load case marker " + marker + " can not be created");
        }
        if (i == 6 && routines.endThermalCase)
            routines.endThermalCase(step);
    }
}

void runStep(const KeyWordsTessaro& keywords, const StepRoutines& routines, std::ostream& log, bool driven, int n,
             std::ofstream& matrixFile)
{
    const int steps = keywords.getNumberOfTimeSteps();
    keywords.printLoadStep(n, log);
    if (routines.beginStep)
        routines.beginStep(n);
    if (driven && routines.solveStep)
        routines.solveStep(n);
    // A single step that nothing drives was not solved above, so it gets neither outputs nor
    // averages.
    if ((steps > 1 || driven) && routines.writeStepOutputs)
        routines.writeStepOutputs(matrixFile, n);
    if ((steps > 1 || driven) && routines.writeStepAverages)
        routines.writeStepAverages(matrixFile, n);
    if (keywords.getWriteEffectiveMatrix()) {
        runLoadCases(keywords, routines, n, log);
        if (routines.homogenise)
            routines.homogenise(matrixFile, n);
    }
    if (routines.writeCostsAndBounds)
        routines.writeCostsAndBounds(matrixFile, n);
    // The marker is named without the step, so one left behind would make the next step skip that
    // case.
    for (int i = 0; i <= 6; ++i)
        if (keywords.computeLoadCase(i) && markerExists(keywords, i))
            std::filesystem::remove(getFinishedFileName(keywords, i, Companion::None));
}

}  // namespace

bool keepPreviousReferenceMaterial(int step, int firstStep, bool updateEveryStep, const ReferenceMaterial& current,
                                   ReferenceMaterial& previous)
{
    if (step != firstStep && !updateEveryStep)
        return false;
    previous = current;
    return true;
}

// With fractions 0.25, 0.5 and 1 from step 0 on, the factors are 0.25, 2 and 2, and their running
// product is again the fraction. The first step needs no predecessor, as the force is then still
// unscaled.
double externalForceScaleFactor(const Keywords& keywords, int step, int firstStep)
{
    const double fraction = keywords.getRelativeTime(step);
    if (step == firstStep)
        return fraction;
    const double previous = keywords.getRelativeTime(step - 1);
    if (previous == 0.0)
        fatalInputError("The scaled external force is 0 in step " + std::to_string(step) +
                        " and cannot grow again (input/Mesh/ScaleExternalForce)");
    return fraction / previous;
}

int runStepLoop(const KeyWordsTessaro& keywords, const StepLoopFlags& flags, const StepRoutines& routines,
                std::ostream& log)
{
    const int steps = keywords.getNumberOfTimeSteps();
    const bool driven = !flags.loadZero || flags.eigenstrainActive || flags.thermalActive || flags.externalForce;
    int run = 0;
    for (int n = flags.firstStep; n < steps; ++n, ++run) {
        // Declared outside the try, so that both the discard and the commit can reach the step's
        // stream.
        std::ofstream matrixFile;
        try {
            runStep(keywords, routines, log, driven, n, matrixFile);
        } catch (...) {
            // The step's file never takes its name half written.
            discardEffectiveMatrixFile(matrixFile, keywords, n);
            // Passing the exception on ends the loop: no commit, no endStep, and the output lock
            // is not removed here.
            throw;
        }
        commitEffectiveMatrixFile(matrixFile, keywords, n);
        // The step's files are all in place: the lock the outputs took goes.
        removeOutputLock(outputPrefix());
        if (routines.endStep)
            routines.endStep(n);
    }
    return run;
}

}  // namespace tessaro::fft
