#pragma once

#include "solverrun/solvers/ParallelData.h"
#include "solverrun/solvers/Solver.h"
#include "structure/materials/MechanicalPropertiesTable.h"
#include "structure/materials/elasticity/ElaTensor.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class SettingsMap;

// One run of the FFT elasticity solver for the elasticity command: variant 0
// "LD" (a load sequence), 1 "VOX" (unit load cases) or 2 "AF" (analytic
// estimates). The command fills the members, solve() writes the material
// file, the deck, the structure or analytic-object file and the orientation
// file into the working folder and runs the solver through the dispatcher;
// the readers then take the results from that folder (the current folder
// after solve()).
class KestraneSolver : public Solver
{
    Q_OBJECT

public:
    enum Variant
    {
        LD = 0,
        VOX = 1,
        AF = 2
    };

    KestraneSolver();
    ~KestraneSolver() override;

    void reset();

    // Throws CmdError (FileOpenError for the structure file).
    void solve();

    // Whether a material with voxels has a law that needs an orientation.
    bool orientationNeeded() const;

    // Deck values.
    QString displacementComponents() const;
    QString stressComponents() const;
    QString strainComponents() const;
    bool writesFieldFile() const;
    QString coordinateSystem() const;
    std::vector<double> materialVolumeFractions() const;

    // The files of a run, each checked before anything is written: a value
    // the solver cannot read back is a CmdError naming its key.
    SettingsMap materialFileMap() const;
    SettingsMap deckMap(bool orientation, bool userLaw) const;
    SettingsMap analyticDeckMap() const;
    void writeMaterialFile() const;
    void writeDeck(bool orientation, bool userLaw) const;
    void writeAnalyticDeck() const;
    // The macroscopic load keys; loaded tells whether a load other than zero
    // is prescribed.
    void writeLoadBlock(SettingsMap& map, bool& loaded) const;
    // Copies or writes base + ".tof"; relative names against startFolder.
    void prepareOrientationFile(const QString& startFolder) const;

    // Readers of the result files in the current folder.
    ElaTensor readBoundMatrix(const QString& kind, const QString& method) const;
    ElaTensor readEffectiveMatrix(const QString& kind, const std::array<bool, 6>& loadCases) const;
    void readThermalTensors(std::vector<double>& thermalStress, std::vector<double>& thermalExpansion) const;
    void readAverages(std::vector<std::vector<double>>& strain, std::vector<std::vector<double>>& deformation,
                      std::vector<std::vector<double>>& stress, std::vector<std::vector<double>>& firstPK,
                      std::vector<std::vector<double>>& cauchy, std::vector<double>& temperatureChanges) const;
    void readInternalVariables(std::vector<std::vector<std::vector<double>>>& averages) const;
    SettingsMap readLog() const;

    // Group setters the commands fill a run with. The run-time limit is a
    // whole number of hours, so a fraction given by the caller is cut off.
    void setStoppingCriteria(double tolerance, int maxIterations, int maxRunTime);
    void setUniaxialLoad(const QString& experiment, const QString& tangentialBC, const QString& direction,
                         const QString& plane, double angle);
    void setLoadSequence(const QString& timeStepMode, std::vector<double> times, std::vector<double> timePoints);
    void setLoads(std::vector<std::vector<double>> strains, std::vector<std::vector<double>> stresses);
    void setIncrements(double strain, double stress);
    void setDeformedOutput(bool geometry, const QString& fileName, bool fields);
    void setTikhonovRegularization(bool on, double alpha);
    void setTofFile(bool use, const QString& fileName);
    enum OutputGroup
    {
        DisplacementOutput,
        StressOutput,
        StrainOutput
    };
    // Index as in the flag arrays below; one outside the group throws
    // std::out_of_range.
    void setOutputFlag(OutputGroup group, int index, bool value);

    int variant = VOX;
    MechanicalPropertiesTable mechanicalProperties;
    int maxIterations = 100;
    // X, Y, Z, L.
    std::array<bool, 4> displacementFlags{};
    // X, Y, Z, YZ, XZ, XY, Mises.
    std::array<bool, 7> stressFlags{};
    std::array<bool, 7> strainFlags{};
    bool stateVariables = false;
    QString loadCaseList;
    double tolerance = 0.001;
    double maxRunTime = 1.0;
    double strainIncrement = 0.005;
    double stressIncrement = 0.0;
    ParallelData parallel;
    bool writeSolutionVtk = false;
    QString iterativeMethod;
    QString loadType;
    QString deformationType;
    QString scheme;
    QString resampling;
    bool estimateMemory = false;
    double estimatedMemory = 0.0;
    QString estimatedMemoryUnit;
    QString methodList;
    QString timeStepMode;
    QString experiment;
    QString tangentialBC;
    QString loadDirection;
    QString loadPlane;
    double loadAngle = 0.0;
    int fluidColour = 0;
    int checkIntervalLength = 2;
    bool analyticApproximationAllowed = false;
    bool deformPeriodic = false;
    bool downSampling = false;
    bool writeVolumeInformation = false;
    std::vector<double> times;
    std::vector<double> timePoints;
    std::vector<std::vector<double>> strains;
    std::vector<std::vector<double>> stresses;
    bool writeDeformedGeometry = false;
    bool writeDeformedFields = false;
    QString deformedGeometryFileName;
    QString structureName;
    int tikhonovRegularization = 1;
    double tikhonovAlpha = 0.005;
    int thermalExpansion = 0;
    double temperatureIncrement = 0.0;
    std::vector<double> temperatureIncrements;
    bool useOrientationFile = false;
    QString orientationFileName;
    // Milliseconds of the last run.
    int runTimeMs = 0;

    // The analytic objects and the domain of the current structure
    // (borrowed): an orientation file is built from them when none is given,
    // and the analytic deck names the domain's matrix material ID.
    std::vector<const BaseTAD*> orientationObjects;
    const Domain* orientationDomain = nullptr;

    // Writes the analytic-object file of an AF run (throws CmdError); the
    // command supplies it, the objects live in the application core.
    std::function<void(const QString&)> analyticObjectWriter;

    // The dispatcher arguments of the last solve().
    QStringList lastArguments;
};

// The flat settings-map text of map, each key left-aligned in 30 columns,
// one blank, the value. Throws CmdError when the file cannot be written.
void writeFlatFile(SettingsMap& map, const QString& fileName);

// The deck text of map in the settings map's block form ("<input>" ...
// "</input>"), keys in the order first put. Throws CmdError with the map's
// error text when the file cannot be written.
void writeDeckFile(SettingsMap& map, const QString& fileName);

// An empty map for a solver file: the solvers read values verbatim, so
// quoting (which would alter a "//" or '"') is off for every put.
SettingsMap solverFileMap();

// Copies the given orientation file (a relative name against startFolder) to
// base + ".tof", or writes it from the objects; a material of needed whose
// voxels are not all inside objects fails. Throws CmdError.
void provideOrientationFile(const QString& baseName, bool useGiven, const QString& givenName,
                            const QString& startFolder, const VG* structure, const Domain* domain,
                            const std::vector<const BaseTAD*>& objects, const std::array<bool, 16>& needed);

// A copy of values with every magnitude below 1e-12 set to 0.
std::vector<double> cleanSmallValues(const std::vector<double>& values);

// The text values of map whose characters the solvers cannot read back:
// "#" or a line break anywhere, and a blank when blanks is set. Throws
// CmdError naming what and the key.
void refuseUnreadableValues(const SettingsMap& map, const QString& what, bool blanks);

// Splits a log's tag block "LogMap" into map under "Computation"; false when
// the file cannot be opened.
bool readLogMapFile(const QString& fileName, SettingsMap& map, SettingsMap* own);

}  // namespace tessaro
