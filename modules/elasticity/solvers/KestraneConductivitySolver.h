#pragma once

#include "solverrun/solvers/ParallelData.h"
#include "solverrun/solvers/Solver.h"
#include "structure/materials/ConductivityProperty.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class SettingsMap;

// One run of the FFT solver's thermal mode for the conductivity command: the
// conductivity file, a deck whose values are mostly fixed, the structure and
// orientation files, the dispatcher run ("kestraneVOX") and the readers of
// the effective conductivity and the log.
class KestraneConductivitySolver : public Solver
{
    Q_OBJECT

public:
    KestraneConductivitySolver();
    ~KestraneConductivitySolver() override;

    void reset();
    // Throws CmdError (FileOpenError for the structure file).
    void solve();
    // Whether a material with voxels has a conductivity other than isotropic.
    bool orientationNeeded() const;

    SettingsMap materialFileMap() const;
    SettingsMap deckMap(bool orientation) const;
    // base + ".pde"; throws CmdError.
    void writeDeck(bool orientation) const;
    // base + ".cff"; throws CmdError.
    void writeMaterialFile() const;
    void prepareOrientationFile(const QString& startFolder) const;

    // The 9 values of the effective tensor, row by row, from the current folder.
    void readConductivity(std::vector<double>& values) const;
    SettingsMap readLog() const;

    // The run-time limit is a whole number of hours.
    void setStoppingCriteria(double tolerance, int maxIterations, int maxRunTime);
    void setTofFile(bool use, const QString& fileName);

    ConductivityTable conductivities;
    ParallelData parallel;
    QString structureName;
    int maxIterations = 1000;
    double tolerance = 0.001;
    double maxRunTime = 1.0;
    bool useOrientationFile = false;
    QString orientationFileName;
    // Borrowed: the objects and domain an orientation file is built from.
    std::vector<const BaseTAD*> orientationObjects;
    const Domain* orientationDomain = nullptr;
    int runTimeMs = 0;
    QStringList lastArguments;
};

}  // namespace tessaro
