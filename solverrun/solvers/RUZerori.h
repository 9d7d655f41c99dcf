/*
 * Adds plain public settings with defaults, and the fields for the results of a run, to the
 * folder, structure and voxel length that the Solver base takes over at construction.
 */
#pragma once

#include "solverrun/solvers/ParallelData.h"
#include "solverrun/solvers/Solver.h"

namespace tessaro {

// The settings and results every explicit-jump and flow deck shares.
class RUZerori : public Solver
{
    Q_OBJECT

public:
    RUZerori();
    ~RUZerori() override;

    bool loadRestart = false;
    QString restartFile;
    bool loadFromShrunk = false;
    QString shrunkFile;
    double stoppingTolerance = 0.0001;
    double stoppingErrorBound = 0.01;
    int maxIterations = 1000;
    // Limits and save intervals are in hours while runTimeMs is in milliseconds: one hour is
    // 3600000.
    double maxRunTimeHours = 0.0;
    bool useTolerance = true;
    bool useErrorBound = false;
    bool useMaxIterations = false;
    bool useMaxTime = false;
    double restartSaveIntervalHours = 0.0;
    // Sequential with a count of 1 until set otherwise.
    ParallelData parallel;
    bool mirrorDomain = false;
    int stoppingCriterionType = 1;
    // A SolverDirection value; it is a plain int, so directionName() clamps it before indexing.
    int direction = DirectionZ;
    int numberOfCheckPoints = 5;

    // Results of the last run.
    int stoppingCriteriaFlag = 0;
    int iterations = 0;
    int runTimeMs = 0;

    bool estimateOnly = false;
    // Each estimate is only meaningful together with its unit text below.
    double memoryEstimate = 0.0;
    double diskEstimate = 0.0;
    QString memoryEstimateUnit;
    QString diskEstimateUnit;
    std::uint64_t memoryUsage = 0;

    bool estimateForFFTW = true;
    double flowAngleZX = 0.0;
    double flowAngleZY = 0.0;
    int volumeFieldNotSavedFlow = 0;
    // 0 "Upwind", 1 "PowerLaw".
    int discretizationType = 0;

    QString directionName() const;
};

}  // namespace tessaro
