#pragma once

#include <fstream>
#include <functional>
#include <ostream>

namespace tessaro::fft {

class Keywords;
class KeyWordsTessaro;
struct ReferenceMaterial;

// What the step loop runs but does not own: the solve routines of the
// iterative method, the field outputs and the effective-matrix blocks. An
// empty function is skipped.
struct StepRoutines
{
    // First in every step, solved or not: what the laws learn of the step.
    std::function<void(int step)> beginStep;
    std::function<void(int step)> solveStep;
    // The load case 0..6 of the step, with the count of cases found finished.
    std::function<void(int step, int loadCase, int finishedCases)> solveLoadCase;
    // The step's field files; its averages may join them under the lock.
    std::function<void(std::ofstream& matrixFile, int step)> writeStepOutputs;
    // The step's averages in its effective-matrix file, after the outputs.
    std::function<void(std::ofstream& matrixFile, int step)> writeStepAverages;
    std::function<void(int step, int loadCase)> writeLoadCaseOutputs;
    // After the thermal case and its outputs, also when it was found finished.
    std::function<void(int step)> endThermalCase;
    // The homogenisation after the load cases (only with an effective matrix).
    std::function<void(std::ofstream& matrixFile, int step)> homogenise;
    // Computational costs and the Voigt/Reuss bounds, every step.
    std::function<void(std::ofstream& matrixFile, int step)> writeCostsAndBounds;
    // Last in a step, once its files have their names.
    std::function<void(int step)> endStep;
};

// The run's state that decides what a step does.
struct StepLoopFlags
{
    bool loadZero = true;
    bool eigenstrainActive = false;
    bool thermalActive = false;
    bool externalForce = false;
    // The first step: the resume step of a resumed run, else 0.
    int firstStep = 0;
};

// The load steps from the first step on: per step the header, the step
// solve when a load or an eigen- or thermal strain drives it, the step
// outputs, the homogenisation load cases 0..6 that are computed (a case
// whose finished marker exists is counted and skipped; a solved case leaves
// a marker until the step ends), the effective-matrix blocks and the removal
// of the markers. Each step's effective-matrix file takes its name at the
// step's end (a step left by an exception discards it); then the output lock
// of the step's files goes, so that a run killed before that redoes the step.
// Returns the number of steps run.
// The factor by which a scaled external force is multiplied before step n:
// the load fraction of the first step run, then the quotient of the
// fractions of n and n - 1, so that the force of step n is its fraction of
// the force as read. A fraction of 0 before a later step is a fatal input
// error (the force could not be brought back).
double externalForceScaleFactor(const Keywords& keywords, int step, int firstStep);

// Before the reference medium is chosen for a step, the first step and,
// when the medium is chosen anew in every step, each later one, the current
// medium becomes the previous step's. Returns whether it was copied.
bool keepPreviousReferenceMaterial(int step, int firstStep, bool updateEveryStep, const ReferenceMaterial& current,
                                   ReferenceMaterial& previous);

int runStepLoop(const KeyWordsTessaro& keywords, const StepLoopFlags& flags, const StepRoutines& routines,
                std::ostream& log);

}  // namespace tessaro::fft
