#pragma once

#include "solverrun/solvers/FlowSolver.h"
#include "solverrun/solvers/Solver.h"
#include "structure/materials/ConductivityProperty.h"

#include <vector>

namespace tessaro {

// A flow (mode 0) or heat (mode 1) run of the external CFD program: the
// structure goes out as a CFD case with a journal, the program's report and
// field export come back as results and a "VAP1" velocity file.
class FluentSolver : public Solver, public FlowSolver
{
    Q_OBJECT

public:
    explicit FluentSolver(int mode);
    ~FluentSolver() override;

    // Parse base name + ".out" into the results; throw CmdError.
    void readFlowReport();
    void readConductivityReport();
    // Reads base name + ".dat" and writes the velocity file; throws
    // FileOpenError or CmdError.
    void importFieldData();
    void writeVelocityFile(const std::vector<double>& u, const std::vector<double>& v, const std::vector<double>& w,
                           const std::vector<double>& p);

    int flowDirection = DirectionZ;
    int heatDirection = DirectionZ;
    int mode = 0;
    // Node option: every array axis one cell longer.
    bool periodic = true;
    int programVersion = 2;
    bool writeNeutral = false;
    bool writeBinary = true;
    int solverType = 3;
    double accuracy = 1e-6;
    int maxSteps = 2000;
    bool pressureGiven = true;
    // Pa and m/s, prescribed for the CFD program.
    double prescribedPressureDifference = 0.02;
    double prescribedMeanVelocity = 0.01;
    ConductivityTable conductivities;
    double conductivityResult = 0.0;
    double pressureDifferenceResult = 0.0;
    int runTimeMs = 0;

private:
    QString readReport() const;
};

}  // namespace tessaro
