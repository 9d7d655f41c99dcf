/*
 * Drives the Kestrane elasticity solver in its variants LD, VOX and AF: settings become member
 * state, which is checked against the current geometry and materials and then copied into a
 * KestraneSolver. Reading resets m_load, hands over to the variant's own reader and then fills
 * m_materials and m_mechanical, which share one material index from 0 to 15. The readers branch on
 * the release of the settings and translate older layouts, while the writers know a single layout.
 * Both check stages stop at the first problem and leave its text in m_errorMessage. fillSolver
 * belongs after adjustParameters and the precondition checks, since it uses what they leave
 * behind.
 */
#include "modules/elasticity/commands/KestraneCmd.h"

#include "app/core/TadFileWriting.h"
#include "app/core/TS.h"
#include "app/generalcommands/RunShellCommandCmd.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/elasticity/commands/ElasticityCmdKeys.h"
#include "modules/elasticity/solvers/CurrentLaw.h"
#include "modules/elasticity/solvers/KestraneSolver.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/statistics/components/Connectivity.h"
#include "solverrun/solvers/SolverEstimates.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

using detail::loadCaseWords;
using detail::key;
using detail::materialKey;

// Indexed by m_variant in the constructor, so the order here has to follow the numbers behind LD,
// VOX and AF.
const char* const commandNames[3] = {"Tensivar:SolveKestraneLD", "Tensivar:SolveKestraneVOX",
                                     "Tensivar:SolveKestraneAF"};
// The position is the component index used in load.stress, load.strain and the solver's output
// flags. The words are also the endings of the settings keys, for strain as well as stress, so
// changing one breaks the reading of stored settings.
const char* const stressWords[7] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY", "VonMises"};
const char* const displacementWords[3] = {"U", "V", "W"};

// Numbers the layout stores as text follow the map's own precision.
QString numberText(const SettingsMap& map, double value)
{
    return QString::number(value, 'g', map.precision);
}

// Fills a short list up with zeros: {0.01} with n = 6 becomes {0.01, 0, 0, 0, 0, 0}. A longer list
// passes through uncut, so n is a minimum length and not an exact one.
std::vector<double> padTo(std::vector<double> values, std::size_t n)
{
    if (values.size() < n)
        values.resize(n, 0.0);
    return values;
}

// "Load type" of an older LD set: (load type, deformation type).
std::pair<QString, QString> convertedLoadType(const QString& old)
{
    // Only these two words lead to "Path". Any other text, an empty one included, ends as a
    // small-deformation "Force" load, so an unknown word is not reported here.
    if (old == QLatin1String("DisplacementGradient"))
        return {QStringLiteral("Path"), QStringLiteral("Large")};
    if (old == QLatin1String("Strain"))
        return {QStringLiteral("Path"), QStringLiteral("Small")};
    return {QStringLiteral("Force"), QStringLiteral("Small")};
}

// Builds each key from a fixed start and a component word, for example "DisplacementEnabledU" or
// "StressEnabledVonMises". It reads from the section the caller has pushed, which has to be
// "OutputData".
void readOutputFlags(SettingsMap& map, KestraneLoad& load)
{
    for (int i = 0; i < 3; ++i)
        load.displacement[std::size_t(i)] = map.getBool(QStringLiteral("DisplacementEnabled") + QLatin1String(displacementWords[i]));
    for (int i = 0; i < 7; ++i) {
        load.stress[std::size_t(i)] = map.getBool(QStringLiteral("StressEnabled") + QLatin1String(stressWords[i]));
        load.strain[std::size_t(i)] = map.getBool(QStringLiteral("StrainEnabled") + QLatin1String(stressWords[i]));
    }
}

// Counterpart of readOutputFlags and bound to the same keys. Stress and strain run in separate
// loops, so all stress keys are put before the first strain key.
void writeOutputFlags(SettingsMap& map, const KestraneLoad& load)
{
    for (int i = 0; i < 3; ++i)
        map.put(QStringLiteral("DisplacementEnabled") + QLatin1String(displacementWords[i]), load.displacement[std::size_t(i)]);
    for (int i = 0; i < 7; ++i)
        map.put(QStringLiteral("StressEnabled") + QLatin1String(stressWords[i]), load.stress[std::size_t(i)]);
    for (int i = 0; i < 7; ++i)
        map.put(QStringLiteral("StrainEnabled") + QLatin1String(stressWords[i]), load.strain[std::size_t(i)]);
}

// Older layouts hold one switch per quantity instead of one per component. Each switch is spread
// over all components, so "Stress" = true turns on the six stress components and VonMises
// together.
void readGroupFlags(SettingsMap& map, KestraneLoad& load)
{
    const bool displacement = map.getBool(key("Displacement"));
    const bool stress = map.getBool(key("Stress"));
    const bool strain = map.getBool(key("Strain"));
    load.displacement.fill(displacement);
    load.stress.fill(stress);
    load.strain.fill(strain);
}

}  // namespace

// Clamps the variant to 0..2, because it indexes commandNames right below: 7 becomes 2 and -1
// becomes 0.
KestraneCmd::KestraneCmd(int variant)
    : m_variant(std::clamp(variant, 0, 2))
{
    // Every material slot starts with exactly one law, selected as the current one. Reading the
    // oldest layouts changes the current law in place and the checks query it for each slot, so no
    // slot may be left without a law.
    for (int i = 0; i < 16; ++i) {
        MechanicalProperties& properties = m_mechanical[i];
        properties.clear();
        MaterialLaw law;
        law.reset();
        properties.add(law);
        properties.setCurrentIndex(0);
    }
    m_name = QLatin1String(commandNames[m_variant]);
    resetSolverParameters();
}

KestraneCmd::~KestraneCmd() = default;

QString KestraneCmd::name()
{
    return m_name;
}

// --- parameters ---

void KestraneCmd::resetSolverParameters()
{
    // The scheme is not reset: only old layouts carry it.
    const QString scheme = m_load.scheme;
    // Drops everything an earlier read left behind. The LD reader appends its load cases with
    // push_back, so without this a second read would add its cases to those of the first.
    m_load = KestraneLoad();
    m_load.scheme = scheme;
    // These values stay in force wherever a layout has no key for them. LD settings before
    // Release2015, for instance, have no "Experiment" and run as "ComplexLoad", and layouts
    // without "AngleResolution" keep 5.0.
    m_load.timeStepMode = QStringLiteral("OneStep");
    m_load.iterativeMethod = QStringLiteral("CG");
    m_load.loadType = QStringLiteral("Strain");
    m_load.deformationType = QStringLiteral("Small");
    m_load.resampling = QStringLiteral("Mass");
    m_load.loadDirection = QStringLiteral("Z");
    m_load.loadPlane = QStringLiteral("XY");
    m_load.tangentialBC = QStringLiteral("Confined");
    m_load.experiment = QStringLiteral("ComplexLoad");
    m_load.angleResolution = 5.0;
}

bool KestraneCmd::readParameters(SettingsMap& map)
{
    // Has to come before the variant readers, which set only the fields their layout knows and
    // count on defaults in the others.
    resetSolverParameters();
    const int release = getRelease();
    map.push(key("SolverData"));
    // The key was renamed with Release2013. The name is only held here, because whether it needs
    // the memory-estimate ending is known after the variant reader has run.
    QString fileName = map.getString(release >= Release2013 ? key("ResultFileName") : key("FileName"));
    map.pop(1);

    if (m_variant == AF)
        readAFParameters(map);
    else if (m_variant == LD)
        readLDParameters(map);
    else
        readVOXParameters(map);

    // An estimate gets a result file of its own: "out/run.a.tsr" becomes
    // "run.a_MemoryEstimate.tsr". completeBaseName drops the folder and only the last extension.
    if (m_load.estimateMemory)
        fileName = QFileInfo(fileName).completeBaseName() + QStringLiteral("_MemoryEstimate.tsr");
    setResultFileName(fileName);
    readMaterials(map);
    return true;
}

void KestraneCmd::readMaterials(SettingsMap& map)
{
    // Handles three generations of material blocks. Before Release2013 there are only two numbers
    // per material, up to Release2014 a mechanical block with at most a material name, and from
    // Release2015 a full constituent material with the mechanical properties nested inside it.
    const int release = getRelease();
    if (release < Release2015) {
        map.push(key("Parameters"));
        for (int i = 0; i < 16; ++i) {
            // Two digits with a leading zero, as in materialKey: material 3 is read from
            // "YoungModulus03" and "PoissonRatio03".
            const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            if (release < Release2013) {
                // A reference, so the setters below change the law stored in m_mechanical. The
                // triples are fetched first and only entry 0 is replaced, which leaves the other
                // two entries as the law had them.
                MaterialLaw& law = currentLaw(m_mechanical[i]);
                MaterialLaw::Triple e = law.youngsModuli();
                MaterialLaw::Triple nu = law.poissonRatios();
                e[0] = map.getDouble(QStringLiteral("YoungModulus") + number);
                nu[0] = map.getDouble(QStringLiteral("PoissonRatio") + number);
                law.setYoungsModuli(e);
                law.setPoissonRatios(nu);
                continue;
            }
            m_mechanical[i].read(map, release, materialKey(i));
            // The starting point for both Release2013 and Release2014. The name lookup below
            // replaces it only when the name is "Void" or is found in the database as a solid or a
            // fluid; an unknown name therefore stays a manual solid.
            m_materials[std::size_t(i)].setManualSolid();
            if (release != Release2014)
                continue;
            const QString materialName = map.getString(materialKey(i) + QStringLiteral(":Name"));
            if (materialName == QLatin1String("Void")) {
                m_materials[std::size_t(i)].setPore();
            } else if (materialName != QLatin1String("Manual") && !materialName.isEmpty()) {
                // The database is consulted only for a real name, as "Void", "Manual" and an empty
                // name are settled without it.
                const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
                if (dataBaseContainsMaterial(materialName, dataBase)) {
                    const auto entry = getDataBaseMaterial(materialName, dataBase);
                    QString type;
                    readMaterialType(entry.get(), type);
                    if (type == QLatin1String("Solid"))
                        m_materials[std::size_t(i)].makeSolid(materialName);
                    else if (type == QLatin1String("Fluid"))
                        m_materials[std::size_t(i)].makeFluid(materialName);
                }
            }
        }
        // The early return needs its own pop, otherwise "Parameters" would stay pushed and later
        // keys would be looked up inside it.
        map.pop(1);
        return;
    }
    map.push(key("ConstituentMaterials"));
    for (int i = 0; i < 16; ++i) {
        ConstituentMaterial& material = m_materials[std::size_t(i)];
        material.read(map, release, materialKey(i));
        // From Release2017 on, a material of type 3 comes without mechanical properties. It
        // receives a law marked NotDefined, which makes checkMaterialsPreconditions refuse the run
        // if voxels of this material exist, while an unused slot does no harm.
        if (release >= Release2017 && material.materialType == 3) {
            MaterialLaw law;
            law.reset();
            law.setState(PropertyState::NotDefined);
            m_mechanical[i].clear();
            m_mechanical[i].add(law);
            m_mechanical[i].setCurrentIndex(0);
        } else {
            m_mechanical[i].read(map, release, materialKey(i) + QStringLiteral(":MechanicalProperties"));
        }
    }
    map.pop(1);
}

// Writes the current key names whatever release was read, so old settings come out in the new
// layout. The sections and keys have to stay in step with the newest branches of the readers.
bool KestraneCmd::writeParameters(SettingsMap& map)
{
    // On an estimate the name set in readParameters already has the "_MemoryEstimate" ending.
    // Writing it back would make the next read append the ending a second time, so the key is left
    // out.
    if (!m_load.estimateMemory) {
        map.push(key("SolverData"));
        map.put(key("ResultFileName"), getResultFileName());
        map.pop(1);
    }
    if (m_variant == AF)
        writeAFParameters(map);
    else if (m_variant == LD)
        writeLDParameters(map);
    else
        writeVOXParameters(map);
    map.push(key("ConstituentMaterials"));
    for (int i = 0; i < 16; ++i) {
        ConstituentMaterial& material = m_materials[std::size_t(i)];
        material.write(map, materialKey(i));
        // The same split as in readMaterials: type 3 has no "MechanicalProperties" block, and its
        // placeholder law is not stored.
        if (material.materialType != 3)
            m_mechanical[i].write(map, materialKey(i) + QStringLiteral(":MechanicalProperties"));
    }
    map.pop(1);
    return true;
}

void KestraneCmd::readAFParameters(SettingsMap& map)
{
    // The three bounds live in m_bounds and not in m_load, so resetSolverParameters does not touch
    // them; this reader assigns all three on each call. "MoriTanaka" exists from Release2014 on
    // and is false before that.
    const int release = getRelease();
    map.push(key("SolverData"));
    m_bounds[0] = map.getBool(key("Voigt"));
    m_bounds[1] = map.getBool(key("Reuss"));
    m_bounds[2] = release >= Release2014 ? map.getBool(key("MoriTanaka")) : false;
    map.pop(1);
    map.push(key("PostProcessing"));
    if (release >= Release2015) {
        m_load.directionStiffness = map.getBool(key("DirectionStiffness"));
        m_load.angleResolution = map.getDouble(key("AngleResolution"));
    } else {
        // Older layouts have no direction stiffness. The angle resolution is left at the 5.0 from
        // the reset, so a later write still has a usable number.
        m_load.directionStiffness = false;
    }
    map.pop(1);
}

void KestraneCmd::writeAFParameters(SettingsMap& map)
{
    map.push(key("SolverData"));
    map.put(key("Voigt"), m_bounds[0]);
    map.put(key("Reuss"), m_bounds[1]);
    map.put(key("MoriTanaka"), m_bounds[2]);
    map.pop(1);
    map.push(key("PostProcessing"));
    map.put(key("DirectionStiffness"), m_load.directionStiffness);
    // Stored as text together with the unit "Deg", unlike the flags around it.
    map.put(key("AngleResolution"), numberText(map, m_load.angleResolution), QStringLiteral("Deg"));
    map.pop(1);
}

void KestraneCmd::readLDParameters(SettingsMap& map)
{
    const int release = getRelease();
    KestraneLoad& l = m_load;
    // "EstimateMemory" lies outside "SolverData" and has to be read before the push.
    l.estimateMemory = map.getBool(key("EstimateMemory"));
    map.push(key("SolverData"));
    m_parallel.read(map);
    l.tolerance = map.getDouble(release >= Release2017 ? key("Tolerance") : key("Accuracy"));
    l.maxIterations = map.getInt(key("MaxNumberOfIterations"));
    l.maxRunTime = map.getDouble(key("MaximalSolverRunTime"));

    // Appends one load case to six parallel vectors, so entry k of each belongs to the same case.
    // Going through this one function keeps their lengths equal; timePoints and writeLDParameters
    // pair them by index.
    auto appendCase = [&](int scenario, double time, int steps, double temperature, std::vector<double> strain,
                          std::vector<double> stress, std::size_t n) {
        l.loadScenarios.push_back(scenario);
        l.times.push_back(time);
        l.timeStepsPerLoad.push_back(steps);
        l.temperatureIncrements.push_back(temperature);
        l.strains.push_back(padTo(std::move(strain), n));
        l.stresses.push_back(padTo(std::move(stress), n));
    };

    // These layouts know a single load case without time stepping, which becomes scenario 2 with
    // one step. The time-step mode stays "OneStep" and the experiment "ComplexLoad" from the
    // reset, and six components suffice because the whole set is read as one constant strain or
    // stress.
    if (release < Release2014) {
        l.iterativeMethod = map.getString(key("IterativeMethod"));
        l.scheme = map.getString(key("Scheme"));
        const auto [type, deformation] = convertedLoadType(map.getString(key("ProblemFormation")));
        l.loadType = type;
        l.deformationType = deformation;
        appendCase(2, 0.0, 1, 0.0, map.getDoubleVector(key("MacroscopicStrain")),
                   map.getDoubleVector(key("MacroscopicStress")), 6);
    } else {
        l.iterativeMethod = map.getString(key("IterativeMethod"));
        if (release >= Release2015)
            l.experiment = map.getString(key("Experiment"));
        l.loadTofFile = map.getBool(key("LoadTOFFile"));
        l.tofFileName = map.getString(key("TOFFileName"));
        l.loadType = map.getString(key("LoadType"));
        // Before Release2017 one word held both the load type and the deformation type, so it is
        // split here. "DisplacementGradient" gives "Path" and "Large", for example. Periodic
        // deformation has no key in those layouts.
        if (release < Release2017) {
            const auto [type, deformation] = convertedLoadType(l.loadType);
            l.loadType = type;
            l.deformationType = deformation;
        } else {
            l.deformationType = map.getString(key("DeformationType"));
            l.deformPeriodic = map.getBool(key("DeformPeriodic"));
        }
        l.resampling = map.getString(key("Resampling"));
        // "Symmetry" is mapped to "Mass", because checkMaterialsPreconditions accepts only
        // "Volume" and "Mass" and would refuse such a set.
        if (l.resampling == QLatin1String("Symmetry"))
            l.resampling = QStringLiteral("Mass");
        // Needs the final deformation type, so it has to follow the conversion above. Large
        // deformations use nine components per load, small ones six.
        const std::size_t n = l.deformationType == QLatin1String("Large") ? 9 : 6;
        if (l.experiment == QLatin1String("Uniaxial")) {
            l.times = map.getDoubleVector(key("TimeSteps"));
            l.loadSteps = map.getDoubleVector(key("LoadSteps"));
            l.temperatureSteps = map.getDoubleVector(key("TemperatureSteps"));
            l.loadDirection = map.getString(key("LoadDirection"));
            l.loadPlane = map.getString(key("LoadPlane"));
            l.loadAngle = map.getDouble(key("LoadAngle"));
            l.tangentialBC = map.getString(key("TangentialBC"));
            l.timeStepMode = QStringLiteral("TimeSeries");
            // A load step counts only if it has a time: 5 load steps and 3 times give 3 cases. The
            // list l.loadSteps itself keeps all 5 and is written back that way.
            const std::size_t count = std::min(l.loadSteps.size(), l.times.size());
            // Times past the last load step would give the solver time
            // points without a load.
            l.times.resize(count);
            l.sequenceLength = int(count);
            l.timeStepsPerLoad.assign(count, 1);
            // Index of the loaded axis: X is 0, Y is 1, Z is 2. An unknown direction also falls to
            // 0 here and is turned down later by checkParameters.
            const std::size_t dir = l.loadDirection == QLatin1String("Y") ? 1 : l.loadDirection == QLatin1String("Z") ? 2 : 0;
            for (std::size_t i = 0; i < count; ++i) {
                // A short temperature list is allowed and counts as no change for the remaining
                // steps.
                l.temperatureIncrements.push_back(i < l.temperatureSteps.size() ? l.temperatureSteps[i] : 0.0);
                std::vector<double> values(n, 0.0);
                // The same numbers go into strain and stress, and the load type tells which of
                // them is meant. Direction "Y" with a load step of 0.02 and small deformation
                // gives {0, 0.02, 0, 0, 0, 0} in both.
                values[dir] = l.loadSteps[i];
                l.strains.push_back(values);
                l.stresses.push_back(values);
            }
        } else {
            l.timeStepMode = map.getString(key("TimeStepMode"));
            l.sequenceLength = map.getInt(key("LengthLoadSequence"));
            // In "OneStep" mode only "LoadCase1" is read, whatever the stored sequence length is.
            // A "TimeSeries" of length 0 reads no case and is refused in
            // checkMaterialsPreconditions.
            const int count = l.timeStepMode == QLatin1String("TimeSeries") ? l.sequenceLength : 1;
            for (int i = 1; i <= count; ++i) {
                // The sections count from 1 while the vectors count from 0, so "LoadCase1" becomes
                // entry 0.
                map.push(QStringLiteral("LoadCase") + QString::number(i));
                const int scenario = map.getInt(key("LoadScenario"));
                const double time = map.getDouble(key("Time"));
                const int steps = map.getInt(key("NumberOfTimeSteps"));
                const double temperature = map.getDouble(key("TemperatureIncrement"));
                appendCase(scenario, time, steps, temperature, map.getDoubleVector(key("MacroscopicStrain")),
                           map.getDoubleVector(key("MacroscopicStress")), n);
                map.pop(1);
            }
        }
    }
    map.pop(1);

    map.push(key("OutputData"));
    if (release >= Release2017) {
        l.writeDeformedGeometry = map.getBool(key("WriteDeformedGeometry"));
        l.writeDeformedField = map.getBool(key("WriteDeformedField"));
    } else {
        // Settings from before Release2017 have no such keys and are read as geometry on, field
        // off.
        l.writeDeformedGeometry = true;
        l.writeDeformedField = false;
    }
    if (release < Release2014) {
        l.stateVariables = false;
        readGroupFlags(map, l);
    } else {
        l.stateVariables = map.getBool(key("StateVariables"));
        readOutputFlags(map, l);
    }
    l.printVtkFile = map.getBool(key("PrintVtkFile"));
    map.pop(1);
}

// Mirrors the newest branch of readLDParameters. Changes to a key, a section or the choice between
// the two experiments have to be made in both.
void KestraneCmd::writeLDParameters(SettingsMap& map)
{
    const KestraneLoad& l = m_load;
    map.put(key("EstimateMemory"), l.estimateMemory);
    map.push(key("SolverData"));
    m_parallel.write(map);
    map.put(key("Experiment"), l.experiment);
    map.put(key("Tolerance"), l.tolerance);
    map.put(key("MaxNumberOfIterations"), l.maxIterations);
    map.put(key("MaximalSolverRunTime"), l.maxRunTime);
    map.put(key("IterativeMethod"), l.iterativeMethod);
    map.put(key("LoadType"), l.loadType);
    map.put(key("DeformationType"), l.deformationType);
    map.put(key("Resampling"), l.resampling);
    map.put(key("LoadTOFFile"), l.loadTofFile);
    map.put(key("TOFFileName"), l.tofFileName);
    map.put(key("DeformPeriodic"), l.deformPeriodic);
    if (l.experiment == QLatin1String("Uniaxial")) {
        // l.times was cut to the number of load steps on reading, so the list written here can be
        // shorter than the one that was read.
        map.put(key("TimeSteps"), l.times);
        map.put(key("LoadSteps"), l.loadSteps);
        map.put(key("TemperatureSteps"), l.temperatureSteps);
        map.put(key("LoadDirection"), l.loadDirection);
        map.put(key("LoadPlane"), l.loadPlane);
        map.put(key("LoadAngle"), l.loadAngle);
        map.put(key("TangentialBC"), l.tangentialBC);
    } else {
        map.put(key("TimeStepMode"), l.timeStepMode);
        map.put(key("LengthLoadSequence"), l.sequenceLength);
        const int count = l.timeStepMode == QLatin1String("TimeSeries") ? l.sequenceLength : 1;
        for (int i = 1; i <= count; ++i) {
            const std::size_t k = std::size_t(i - 1);
            map.push(QStringLiteral("LoadCase") + QString::number(i));
            // The stored length and the vectors are separate values, so each access is checked. A
            // case without data is written with zeros and empty lists instead of reading past the
            // end.
            map.put(key("LoadScenario"), k < l.loadScenarios.size() ? l.loadScenarios[k] : 0);
            map.put(key("Time"), k < l.times.size() ? l.times[k] : 0.0);
            map.put(key("NumberOfTimeSteps"), k < l.timeStepsPerLoad.size() ? l.timeStepsPerLoad[k] : 0);
            map.put(key("TemperatureIncrement"), k < l.temperatureIncrements.size() ? l.temperatureIncrements[k] : 0.0);
            map.put(key("MacroscopicStrain"), k < l.strains.size() ? l.strains[k] : std::vector<double>());
            map.put(key("MacroscopicStress"), k < l.stresses.size() ? l.stresses[k] : std::vector<double>());
            map.pop(1);
        }
    }
    map.pop(1);
    map.push(key("OutputData"));
    map.put(key("WriteDeformedGeometry"), l.writeDeformedGeometry);
    map.put(key("WriteDeformedField"), l.writeDeformedField);
    map.put(key("StateVariables"), l.stateVariables);
    map.put(key("PrintVtkFile"), l.printVtkFile);
    writeOutputFlags(map, l);
    map.pop(1);
}

void KestraneCmd::readVOXParameters(SettingsMap& map)
{
    // Three layouts meet here: from Release2014 on the named keys, Release2013 with its own names
    // for the same things, and before that numeric codes. All end in the same words in m_load, so
    // nothing after reading depends on the release.
    const int release = getRelease();
    KestraneLoad& l = m_load;
    l.estimateMemory = map.getBool(key("EstimateMemory"));
    map.push(key("SolverData"));
    m_parallel.read(map);
    l.tolerance = map.getDouble(release >= Release2017 ? key("Tolerance") : key("Accuracy"));
    l.maxIterations = map.getInt(key("MaxNumberOfIterations"));
    l.maxRunTime = map.getDouble(key("MaximalSolverRunTime"));
    // One switch per unit load, from "LoadCaseEnabledXX" to "LoadCaseEnabledXY", in the order of
    // loadCaseWords. loadCaseList turns these positions into numbers for the solver.
    for (int i = 0; i < 6; ++i)
        l.loadCaseEnabled[std::size_t(i)] = map.getBool(QStringLiteral("LoadCaseEnabled") + QLatin1String(loadCaseWords[i]));
    if (release >= Release2013) {
        l.iterativeMethod = map.getString(key("IterativeMethod"));
        l.strainIncrement = map.getDouble(key("MacroscopicStrainIncrement"));
        l.stressIncrement = map.getDouble(key("MacroscopicStressIncrement"));
        if (release == Release2013) {
            l.scheme = map.getString(key("Scheme"));
            l.loadType = map.getString(key("ProblemFormation"));
            // The two values are looked up and dropped, since bounds are not computed in this
            // variant.
            map.getBool(key("Voigt"));
            map.getBool(key("Reuss"));
            l.bounds = {false, false, false};
        } else {
            l.loadTofFile = map.getBool(key("LoadTOFFile"));
            l.tofFileName = map.getString(key("TOFFileName"));
            l.loadType = map.getString(key("LoadType"));
            l.thermalExpansion = map.getBool(key("ThermalExpansion"));
            l.temperatureIncrement = map.getDouble(key("TemperatureIncrement"));
        }
        if (release >= Release2017)
            l.useDownSampling = map.getBool(key("UseDownSampling"));
    } else {
        // Looked up but unused: no restart of the old solver is offered.
        map.getString(key("Restart"));
        map.getString(key("RestartFileName"));
        l.discardTemporaryFiles = map.getBool(key("DiscardTemporaryFiles"));
        // The numeric codes are turned into the words used later. Only 1 selects the second
        // choice; every other number, including 0, gives "CG", "Strain" and "Basic".
        l.iterativeMethod = map.getInt(key("IterativeMethod")) == 1 ? QStringLiteral("NeumannSeries") : QStringLiteral("CG");
        l.loadType = map.getInt(key("ProblemFormation")) == 1 ? QStringLiteral("Stress") : QStringLiteral("Strain");
        l.scheme = map.getInt(key("Scheme")) == 1 ? QStringLiteral("Variational") : QStringLiteral("Basic");
        if (release == Release2012R2) {
            map.getString(key("BoundaryConditionType"));
            map.getString(key("PrintVtkFileName"));
            l.printVtkFile = map.getBool(key("PrintVtkFile"));
            // One stored number serves both increments in Release2012R2. Still older layouts have
            // none, and 0.005 is used for both.
            const double homogenization = map.getDouble(key("Homogenization"));
            l.strainIncrement = homogenization;
            l.stressIncrement = homogenization;
        } else {
            l.strainIncrement = 0.005;
            l.stressIncrement = 0.005;
        }
    }
    map.pop(1);

    map.push(key("OutputData"));
    if (release >= Release2014) {
        l.discardTemporaryFiles = map.getBool(key("DiscardTemporaryFiles"));
        l.stateVariables = map.getBool(key("StateVariables"));
        l.printVtkFile = map.getBool(key("PrintVtkFile"));
        readOutputFlags(map, l);
    } else if (release == Release2013) {
        l.discardTemporaryFiles = map.getBool(key("DiscardTemporaryFiles"));
        l.printVtkFile = map.getBool(key("PrintVtkFile"));
        readGroupFlags(map, l);
    } else {
        // Looked up without using the result; the flags for the single components decide.
        map.getString(key("AllDispStressStrainEnabled"));
        readOutputFlags(map, l);
    }
    map.pop(1);

    map.push(key("PostProcessing"));
    if (release >= Release2015) {
        l.pma = map.getBool(key("PMA"));
        l.originalSystem = map.getBool(key("OriginalSystem"));
        l.norris = map.getBool(key("Norris"));
        l.directionStiffness = map.getBool(key("DirectionStiffness"));
        l.angleResolution = map.getDouble(key("AngleResolution"));
    } else {
        // Layouts before Release2015 have no such keys. They get both "PMA" and "Norris" on and
        // the rest off, with the angle resolution left at its reset value.
        l.pma = true;
        l.originalSystem = false;
        l.norris = true;
        l.directionStiffness = false;
    }
    map.pop(1);
}

void KestraneCmd::writeVOXParameters(SettingsMap& map)
{
    const KestraneLoad& l = m_load;
    map.put(key("EstimateMemory"), l.estimateMemory);
    map.push(key("SolverData"));
    m_parallel.write(map);
    map.put(key("Tolerance"), l.tolerance);
    map.put(key("MaxNumberOfIterations"), l.maxIterations);
    map.put(key("MaximalSolverRunTime"), l.maxRunTime);
    for (int i = 0; i < 6; ++i)
        map.put(QStringLiteral("LoadCaseEnabled") + QLatin1String(loadCaseWords[i]), l.loadCaseEnabled[std::size_t(i)]);
    map.put(key("IterativeMethod"), l.iterativeMethod);
    map.put(key("LoadType"), l.loadType);
    // Strain, stress and temperature increments go out as text through numberText, so their digits
    // follow the precision of the map.
    map.put(key("MacroscopicStrainIncrement"), numberText(map, l.strainIncrement));
    map.put(key("MacroscopicStressIncrement"), numberText(map, l.stressIncrement));
    map.put(key("ThermalExpansion"), l.thermalExpansion);
    map.put(key("TemperatureIncrement"), numberText(map, l.temperatureIncrement));
    map.put(key("LoadTOFFile"), l.loadTofFile);
    map.put(key("TOFFileName"), l.tofFileName);
    map.put(key("UseDownSampling"), l.useDownSampling);
    map.pop(1);
    map.push(key("OutputData"));
    map.put(key("StateVariables"), l.stateVariables);
    map.put(key("PrintVtkFile"), l.printVtkFile);
    map.put(key("DiscardTemporaryFiles"), l.discardTemporaryFiles);
    writeOutputFlags(map, l);
    map.pop(1);
    map.push(key("PostProcessing"));
    map.put(key("PMA"), l.pma);
    map.put(key("OriginalSystem"), l.originalSystem);
    map.put(key("Norris"), l.norris);
    map.put(key("DirectionStiffness"), l.directionStiffness);
    map.put(key("AngleResolution"), numberText(map, l.angleResolution), QStringLiteral("Deg"));
    map.pop(1);
}

void KestraneCmd::readExpertSettings(SettingsMap& map)
{
    // The scheme set here outlives resetSolverParameters, so it still holds after settings of a
    // newer layout are read. Layouts that carry a "Scheme" of their own overwrite it when they are
    // read later.
    m_load.scheme = map.getString(key("Scheme"), QStringLiteral("Discretized"));
    m_tikhonov = map.getBool(key("TikhonovRegularisierung"), false);
    m_tikhonovAlpha = map.getDouble(key("TikhonovAlpha"), 0.005);
    // Only LD has this switch; in the other variants m_volumeFractions keeps its value.
    if (m_variant == LD)
        m_volumeFractions = map.getBool(key("VolumeFractions"), false);
}

bool KestraneCmd::adjustParameters()
{
    // Every physics group except mechanics is switched on here. The mechanical side is kept in
    // m_mechanical and reaches the solver directly through fillSolver.
    PhysicsSelection physics;
    physics.density = true;
    physics.fluid = true;
    physics.permeability = true;
    physics.thermal = true;
    physics.electrical = true;
    physics.diffusion = true;
    {
        // The braces end the section scope before the materials go to TS, so the global settings
        // are out of the materials section by then.
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, m_materials, MaterialIdSet().set(), physics);
    }
    // fluidColour and fillSolver take the materials from TS and not from m_materials. Without this
    // call they would work with whatever was set there before.
    TS::instance().setConstituentMaterials(m_materials);
    return true;
}

// --- checks ---

bool KestraneCmd::checkParameters()
{
    const KestraneLoad& l = m_load;
    // The words are compared exactly, case included. VOX computes with "Strain" or "Stress", while
    // LD accepts only "Path" or "Force", so a load type cannot be carried from one variant to the
    // other.
    if (m_variant == VOX && l.loadType != QLatin1String("Strain") && l.loadType != QLatin1String("Stress")) {
        m_errorMessage = QStringLiteral("The 'LoadType' must be 'Strain' or 'Stress' for Kestrane-VOX.");
        return false;
    }
    if (m_variant == LD) {
        if (l.loadType != QLatin1String("Path") && l.loadType != QLatin1String("Force")) {
            m_errorMessage = QStringLiteral("The 'LoadType' must be 'Path' or 'Force' for Kestrane-LD.");
            return false;
        }
        if (l.deformationType != QLatin1String("Small") && l.deformationType != QLatin1String("Large")) {
            m_errorMessage = QStringLiteral("The 'DeformationType' must be 'Small' or 'Large' for Kestrane-LD.");
            return false;
        }
        if (l.experiment != QLatin1String("Uniaxial") && l.experiment != QLatin1String("ComplexLoad")) {
            m_errorMessage = QStringLiteral("The 'Experiment' must be 'Uniaxial' or 'ComplexLoad' for Kestrane-LD.");
            return false;
        }
        // Direction, plane and tangential condition matter only in a uniaxial experiment, so a
        // complex load passes with any values in them.
        if (l.experiment == QLatin1String("Uniaxial")) {
            const QString& d = l.loadDirection;
            const QString& p = l.loadPlane;
            if (d != QLatin1String("X") && d != QLatin1String("Y") && d != QLatin1String("Z")) {
                m_errorMessage = QStringLiteral(
                    "For an 'Uniaxial' experiment the 'LoadDirection' must be 'X', 'Y' or 'Z' for Kestrane-LD.");
                return false;
            }
            // The first letter of the plane has to be the load direction. "XZ" and "ZX" are
            // therefore not interchangeable: with direction "Z" only "ZX" and "ZY" pass.
            if (d == QLatin1String("X") && p != QLatin1String("XY") && p != QLatin1String("XZ")) {
                m_errorMessage = QStringLiteral(
                    "If the 'LoadDirection' is 'X' the 'LoadPlane' must be 'XY' or 'XZ' for Kestrane-LD.");
                return false;
            }
            if (d == QLatin1String("Y") && p != QLatin1String("YX") && p != QLatin1String("YZ")) {
                m_errorMessage = QStringLiteral(
                    "If the 'LoadDirection' is 'Y' the 'LoadPlane' must be 'YX' or 'YZ' for Kestrane-LD.");
                return false;
            }
            if (d == QLatin1String("Z") && p != QLatin1String("ZX") && p != QLatin1String("ZY")) {
                m_errorMessage = QStringLiteral(
                    "If the 'LoadDirection' is 'Z' the 'LoadPlane' must be 'ZX' or 'ZY' for Kestrane-LD.");
                return false;
            }
            if (l.tangentialBC != QLatin1String("Confined") && l.tangentialBC != QLatin1String("Free")) {
                m_errorMessage = QStringLiteral(
                    "For an 'Uniaxial' experiment the 'TangentialBC' must be 'Confined' or 'Free' for Kestrane-LD.");
                return false;
            }
        }
    }
    // AF never reads the parallel settings, so there is no mode to check.
    if (m_variant == AF)
        return true;
    return m_parallel.checkMode({true, true, false, false, false, false, false}, m_errorMessage);
}

// Tells for each material index whether the grid has at least one voxel of it. Without a grid
// every entry is false, which makes the loops that use it skip everything.
std::array<bool, 16> KestraneCmd::presentMaterials() const
{
    std::array<bool, 16> present{};
    const VG* grid = TS::instance().getVG();
    for (int i = 0; i < 16 && grid != nullptr; ++i)
        present[std::size_t(i)] = grid->voxelCount(i) > 0;
    return present;
}

bool KestraneCmd::checkPreconditions()
{
    // Comes first, because the material checks would find no material present without a grid and
    // pass for the wrong reason.
    if (TS::instance().getVG() == nullptr) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    // A user law is code the solver compiles and loads: not from a macro
    // that came over the network.
    if (RunShellCommandCmd::remoteMacroActive()) {
        // Looks at all 16 slots, including those without voxels, unlike the checks that follow.
        for (int i = 0; i < 16; ++i) {
            if (currentLaw(m_mechanical[i]).type() == MaterialLawType::UMAT) {
                m_errorMessage = QStringLiteral("User material laws (UMAT) are not allowed in macros received over "
                                                "the network.");
                return false;
            }
        }
    }
    return checkMaterialsPreconditions();
}

// The order runs from general to special: first that each present material is defined, then what
// the variant and its method can handle, and last the database. Materials without voxels are
// mostly ignored, so leftovers in unused slots do not block a run.
bool KestraneCmd::checkMaterialsPreconditions()
{
    const std::array<bool, 16> present = presentMaterials();
    const KestraneLoad& l = m_load;
    auto solidName = [&](int i) { return m_materials[std::size_t(i)].solidName; };

    for (int i = 0; i < 16; ++i) {
        if (!present[std::size_t(i)])
            continue;
        const QString prefix = QStringLiteral("For '") + materialKey(i) + QStringLiteral("': ");
        QString message;
        if (!m_mechanical[i].check(message)) {
            m_errorMessage = prefix + message;
            return false;
        }
        if (currentLaw(m_mechanical[i]).state() == PropertyState::NotDefined) {
            m_errorMessage = prefix + QStringLiteral("The mechanical properties of material '") + solidName(i)
                             + QStringLiteral("' are not defined.");
            return false;
        }
    }

    // Direction-dependent laws need a local orientation, taken from analytic objects or from an
    // orientation file. Loading such a file skips this whole block.
    if (TS::instance().getTADState() == 2 && !l.loadTofFile) {
        for (int i = 0; i < 16; ++i) {
            if (!present[std::size_t(i)])
                continue;
            const MaterialLaw law = currentLaw(m_mechanical[i]);
            if (law.type() == MaterialLawType::TransverseIsotropic) {
                m_errorMessage = QStringLiteral(
                    "For transverse isotropic materials analytic object-data (tad-data) or an orientation file is "
                    "required .");
                return false;
            }
            if (law.type() == MaterialLawType::Orthotropic) {
                m_errorMessage = QStringLiteral(
                    "For orthotropic materials analytic object-data (tad-data) or an orientation file is required.");
                return false;
            }
            // An isotropic UMAT needs no orientation and passes.
            if (law.type() == MaterialLawType::UMAT && law.anisotropicUmat()) {
                m_errorMessage = QStringLiteral(
                    "For transverse isotropic UMATs analytic object-data (tad-data) or an orientation file is "
                    "required.");
                return false;
            }
        }
        if (m_bounds[2]) {
            m_errorMessage = QStringLiteral("Analytic object-data is required for the Mori-Tanaka approximation.");
            return false;
        }
    }

    // Together with the LD branch this leaves one way to use hyperelastic laws: LD, "Large"
    // deformation and a method other than "CG".
    if (m_variant != LD) {
        for (int i = 0; i < 16; ++i) {
            if (present[std::size_t(i)] && currentLaw(m_mechanical[i]).isHyperelastic()) {
                m_errorMessage = QStringLiteral("The hyperelastic materials 'Neo Hook' and 'Mooney Rivlin' are allowed "
                                                "only in Kestrane-LD for 'DeformationType' 'Large'.");
                return false;
            }
        }
    } else {
        if (l.resampling != QLatin1String("Volume") && l.resampling != QLatin1String("Mass")) {
            m_errorMessage = QStringLiteral("The resampling must be 'Volume' or 'Mass'.");
            return false;
        }
        if (l.timeStepMode != QLatin1String("OneStep") && l.timeStepMode != QLatin1String("TimeSeries")) {
            m_errorMessage = QStringLiteral("The time-step mode must be 'OneStep' or 'TimeSeries'.");
            return false;
        }
        if (l.timeStepMode == QLatin1String("TimeSeries")) {
            if (l.sequenceLength < 1) {
                m_errorMessage = QStringLiteral("At least one load step has to be specified.");
                return false;
            }
            if (l.sequenceLength >= 2) {
                // Compares neighbours only, so the last time is covered by the increase: times 1,
                // 2, 2 fail at the second pair. A sequence of one step has no pair and its time is
                // not looked at. Both tests are written with a negation so that NaN is refused
                // too.
                for (std::size_t j = 0; j + 1 < l.times.size() && j + 1 < std::size_t(l.sequenceLength); ++j) {
                    if (!(l.times[j] > 0.0)) {
                        m_errorMessage = QStringLiteral("The 'Time' of the load steps must be positive.");
                        return false;
                    }
                    if (!(l.times[j] < l.times[j + 1])) {
                        m_errorMessage =
                            QStringLiteral("The 'Time' of the load steps must strictly increase (time1<time2<..).");
                        return false;
                    }
                }
            }
            // With zero steps timePoints would add no point for this load, and its end time would
            // be missing from the list.
            for (int steps : l.timeStepsPerLoad) {
                if (steps == 0) {
                    m_errorMessage = QStringLiteral("At least one time step must be given for each load step.");
                    return false;
                }
            }
        }
        if (l.deformationType == QLatin1String("Large")) {
            if (l.iterativeMethod == QLatin1String("CG")) {
                m_errorMessage = QStringLiteral(
                    "The 'Method' 'Fast (Conjugate Gradient)' works only for linear materials.\nFor large "
                    "deformations use 'Memory Efficient (Neumann Series)'.");
                return false;
            }
        } else {
            for (int i = 0; i < 16; ++i) {
                if (!present[std::size_t(i)])
                    continue;
                const MaterialLawType type = currentLaw(m_mechanical[i]).type();
                if (type == MaterialLawType::NeoHookIsotropic) {
                    m_errorMessage = QStringLiteral(
                        "The 'DeformationType' 'Large' must be checked for 'Neo Hookean' materials.");
                    return false;
                }
                if (type == MaterialLawType::MooneyRivlinIsotropic) {
                    m_errorMessage = QStringLiteral(
                        "The 'DeformationType' 'Large' must be checked for 'Mooney Rivlin' materials.");
                    return false;
                }
            }
        }
    }

    for (int i = 0; i < 16; ++i) {
        const MaterialLaw law = currentLaw(m_mechanical[i]);
        if (!present[std::size_t(i)] || law.type() != MaterialLawType::UMAT)
            continue;
        if (m_variant == AF) {
            m_errorMessage =
                QStringLiteral("Kestrane-AF works only for linear materials, for (nonlinear) UMATs use Kestrane-VOX.");
            return false;
        }
        // Applies to VOX and LD, as AF has already returned above. CG is also the default method,
        // so a set with a UMAT has to name another one.
        if (l.iterativeMethod == QLatin1String("CG")) {
            m_errorMessage = QStringLiteral(
                "The 'Method' 'Fast (Conjugate Gradient)' works only for linear materials, for (nonlinear) UMATs use "
                "'Memory Efficient (Neumann Series)'.");
            return false;
        }
    }

    // Only VOX can get here with "Stress": LD is limited to "Path" and "Force", and AF keeps the
    // "Strain" from the reset.
    if (l.loadType == QLatin1String("Stress")) {
        for (int i = 0; i < 16; ++i) {
            if (present[std::size_t(i)] && !currentLaw(m_mechanical[i]).hasStiffness()) {
                m_errorMessage = QStringLiteral(
                    "Porous materials (E=0) are not allowed for 'LoadType' 'Stress' (computation of the compliance "
                    "matrix).\nSwitch to 'LoadType' 'Strain', or use a small E (e.g. factor 1000 smaller than other "
                    "materials) to approximate the pore material.");
                return false;
            }
        }
    }

    if (m_variant == AF) {
        // Material 0 is taken as the matrix and is checked whether or not it has voxels.
        if (currentLaw(m_mechanical[0]).type() != MaterialLawType::Isotropic) {
            m_errorMessage = QStringLiteral("To use Kestrane-AF the matrix material has to be linear isotropic.");
            return false;
        }
        // Starts as true and is cleared by the first object of another type; a null object has an
        // empty type name and clears it as well. An empty object list leaves it true. fillSolver
        // passes the flag on, so this check has to run before it.
        m_analyticAllowed = true;
        for (BaseTAD* object : getTadObjects()) {
            const QString type = object ? object->typeName() : QString();
            if (type != QLatin1String("Sphere") && type != QLatin1String("Ellipsoid")
                && type != QLatin1String("ShortCircularFiber") && type != QLatin1String("InfiniteCircularFiber")) {
                m_analyticAllowed = false;
                break;
            }
        }
        if (m_bounds[2] && !m_analyticAllowed) {
            m_errorMessage = QStringLiteral("The Mori-Tanaka approximation works only for the types 'Sphere', "
                                            "'Ellipsoid', 'ShortCircularFiber' and 'InfiniteCircularFiber'.");
            return false;
        }
    }

    for (int i = 0; i < 16; ++i) {
        if (!present[std::size_t(i)])
            continue;
        QString message;
        if (!currentLaw(m_mechanical[i]).check(message)) {
            // The number in this text counts from 1, so index 3 is reported as material 4.
            m_errorMessage = QStringLiteral("Mechanical Properties of Material ") + QString::number(i + 1)
                             + QStringLiteral(": ") + message;
            return false;
        }
    }

    // The database step stands last because it works on the global settings and m_materials; a
    // command refused by a check above returns before reaching it. The scope object lives until
    // the call has returned.
    PhysicsSelection physics;
    physics.mechanics = true;
    SettingsMap& global = SettingsStore::instance().current;
    const MaterialsSectionScope scope(global);
    QString chosen;
    return updateConstituentMaterialsFromDataBase(global, m_materials, chosen, m_errorMessage, physics, false);
}

// --- run values ---

QString KestraneCmd::methodList() const
{
    // VOX and LD share the one word "VOX". AF lists its chosen bounds, for example "Voigt,Reuss".
    if (m_variant != AF)
        return QStringLiteral("VOX");
    QString list;
    if (m_bounds[0])
        list += QStringLiteral("Voigt,");
    if (m_bounds[1])
        list += QStringLiteral("Reuss,");
    if (m_bounds[2])
        list += QStringLiteral("Mori-Tanaka,");
    // Each name brings its own comma, so one is cut at the end. With no bound chosen the list is
    // empty and nothing is cut.
    list.chop(list.endsWith(QLatin1Char(',')) ? 1 : 0);
    return list;
}

// Turns the switches into numbers counted from 1 in the order XX, YY, ZZ, YZ, XZ, XY. With XX and
// YZ enabled the result is "1,4", and with none it is empty.
QString KestraneCmd::loadCaseList() const
{
    QStringList list;
    for (int i = 0; i < 6; ++i) {
        if (m_load.loadCaseEnabled[std::size_t(i)])
            list << QString::number(i + 1);
    }
    return list.join(QLatin1Char(','));
}

// Splits each load interval evenly into its number of steps, starting at 0. Times {1, 3} with
// steps {2, 4} give 0, 0.5, 1, 1.5, 2, 2.5, 3. Without any times the list is empty and has no
// leading 0 either.
std::vector<double> KestraneCmd::timePoints() const
{
    std::vector<double> points;
    if (m_load.times.empty())
        return points;
    points.push_back(0.0);
    double previous = 0.0;
    for (std::size_t i = 0; i < m_load.times.size(); ++i) {
        const double end = m_load.times[i];
        const int n = i < m_load.timeStepsPerLoad.size() ? m_load.timeStepsPerLoad[i] : 0;
        // With n = 0 the loop does not run, so the division by n is never reached. The next
        // interval still starts at this end time.
        for (int k = 1; k <= n; ++k)
            points.push_back(previous + k * (end - previous) / n);
        previous = end;
    }
    return points;
}

// Picks the present material with the lowest index whose type is 0, and otherwise the softest one
// present. The types come from TS, so adjustParameters has to have run.
int KestraneCmd::fluidColour()
{
    const std::array<bool, 16> present = presentMaterials();
    for (int i = 0; i < 16; ++i) {
        if (present[std::size_t(i)] && TS::instance().getConstituentMaterial(i).materialType == 0)
            return i;
    }
    int best = 0;
    double smallest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 16; ++i) {
        if (!present[std::size_t(i)])
            continue;
        const double e = currentLaw(m_mechanical[i]).minStiffness();
        // The strict comparison keeps the lower index when two materials are equally soft. If no
        // material is present, the result stays 0.
        if (e < smallest) {
            smallest = e;
            best = i;
        }
    }
    return best;
}

// Derives the interval from the stiffness contrast and the share of the softest material. Moduli
// of 70 and 3 give a contrast of about 23 and an interval of 2. With a zero-stiffness material the
// share decides: 0.6 gives 10, 0.3 gives 5 and 0.1 gives 2.
int KestraneCmd::checkIntervalLength()
{
    const std::array<bool, 16> present = presentMaterials();
    const VG* grid = TS::instance().getVG();
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
    bool umat = false;
    for (int i = 0; i < 16; ++i) {
        if (!present[std::size_t(i)])
            continue;
        const MaterialLaw law = currentLaw(m_mechanical[i]);
        minimum = std::min(minimum, law.minStiffness());
        maximum = std::max(maximum, law.maxStiffness());
        umat = umat || law.type() == MaterialLawType::UMAT;
    }
    // A pore has stiffness 0, so the quotient is replaced by a huge number, which also covers the
    // case where all materials have stiffness 0.
    const double contrast = minimum == 0.0 ? 1e20 : maximum / minimum;
    logDebug("The approximation of the contrast is: %lf.\n", contrast);
    if (umat)
        logDebug("The simulation is done with at least one UMAT.\n");
    double softFraction = 0.0;
    for (int i = 0; i < 16; ++i) {
        // Exact comparison works here because the minimum was taken from these same values.
        // Several materials that share it add up their fractions.
        if (present[std::size_t(i)] && currentLaw(m_mechanical[i]).minStiffness() == minimum)
            softFraction += grid->volumeFraction(i);
    }
    logDebug("The fraction of the soft material is: %lf.\n", softFraction);
    // A UMAT gets the longest interval whatever the contrast is, so this test has to stand before
    // the others.
    if (umat)
        return 10;
    if (contrast < 1000.0)
        return 2;
    if (softFraction >= 0.5)
        return 10;
    if (softFraction >= 0.25)
        return 5;
    return 2;
}

// Asks whether material with stiffness connects the two faces across one axis. The direction has
// to be 0, 1 or 2, as it indexes the face array.
bool KestraneCmd::checkThroughPath(int direction)
{
    VG* grid = TS::instance().getVG();
    if (grid == nullptr)
        return false;
    std::array<bool, 16> passable{};
    for (int i = 0; i < 16; ++i)
        passable[std::size_t(i)] = !currentLaw(m_mechanical[i]).hasZeroStiffness();
    std::array<int, 6> roles{PeriodicFace, PeriodicFace, PeriodicFace, PeriodicFace, PeriodicFace, PeriodicFace};
    // Faces come in pairs per axis: direction 1 makes face 2 the inlet and face 3 the outlet, and
    // the other four stay periodic.
    roles[std::size_t(2 * direction)] = PeriodicInlet;
    roles[std::size_t(2 * direction + 1)] = PeriodicOutlet;
    return checkConnectivity(*grid, roles, passable, 0);
}

// Copies the checked state into the solver. It appends to the orientation objects, so a solver
// should be filled only once, or the objects would be listed twice.
void KestraneCmd::fillSolver(KestraneSolver& solver)
{
    const KestraneLoad& l = m_load;
    TS& core = TS::instance();
    solver.variant = m_variant;
    solver.fluidColour = fluidColour();
    solver.checkIntervalLength = checkIntervalLength();
    solver.mechanicalProperties = m_mechanical;
    solver.parallel = m_parallel;
    // The run time is cut to a whole number, so 99.9 becomes 99.
    solver.setStoppingCriteria(l.tolerance, l.maxIterations, int(l.maxRunTime));
    solver.setLoadSequence(l.timeStepMode, l.times, timePoints());
    solver.setIncrements(l.strainIncrement, l.stressIncrement);
    solver.setLoads(l.strains, l.stresses);
    solver.setDeformedOutput(l.writeDeformedGeometry, QStringLiteral("deformedGeometry.tst"), l.writeDeformedField);
    solver.setUniaxialLoad(l.experiment, l.tangentialBC, l.loadDirection, l.loadPlane, l.loadAngle);
    solver.projectFolder = getResultFolder();
    // The grid is passed as the pointer held by TS and has to stay alive while the solver uses it.
    solver.structure = core.getVG();
    solver.voxelLength = core.getVoxelLength();
    solver.materials = core.getConstituentMaterials();
    solver.baseName = getResultName();
    solver.iterativeMethod = l.iterativeMethod;
    solver.loadType = l.loadType;
    solver.deformationType = l.deformationType;
    solver.scheme = l.scheme;
    solver.resampling = l.resampling;
    solver.methodList = methodList();
    solver.structureName = QStringLiteral("structure") + QString::number(core.getStructureHash());
    solver.loadCaseList = loadCaseList();
    solver.deformPeriodic = l.deformPeriodic;
    solver.writeSolutionVtk = l.printVtkFile;
    solver.setTikhonovRegularization(m_tikhonov, m_tikhonovAlpha);
    solver.analyticApproximationAllowed = m_analyticAllowed;
    solver.downSampling = l.useDownSampling;
    solver.writeVolumeInformation = m_volumeFractions;
    solver.thermalExpansion = l.thermalExpansion ? 1 : 0;
    solver.temperatureIncrement = l.temperatureIncrement;
    solver.temperatureIncrements = l.temperatureIncrements;
    solver.setTofFile(l.loadTofFile, l.tofFileName);
    for (BaseTAD* object : getTadObjects())
        solver.orientationObjects.push_back(object);
    solver.orientationDomain = core.getDomain();
    for (int i = 0; i < 3; ++i)
        solver.setOutputFlag(KestraneSolver::DisplacementOutput, i, l.displacement[std::size_t(i)]);
    // The solver has a fourth displacement flag with no counterpart in m_load, so it is switched
    // off explicitly.
    solver.setOutputFlag(KestraneSolver::DisplacementOutput, 3, false);
    for (int i = 0; i < 7; ++i) {
        solver.setOutputFlag(KestraneSolver::StressOutput, i, l.stress[std::size_t(i)]);
        solver.setOutputFlag(KestraneSolver::StrainOutput, i, l.strain[std::size_t(i)]);
    }
    solver.stateVariables = l.stateVariables;
    // Captures nothing, so it does not depend on this command staying alive. A failed write is
    // thrown as CmdError and thus leaves the solver as an exception; if the writer gave no reason,
    // a text with the file name is used.
    solver.analyticObjectWriter = [](const QString& fileName) {
        QString error;
        if (!writeTadFile(fileName, Release2017, error))
            throw CmdError(error.isEmpty() ? QStringLiteral("Could not write the analytic objects to '") + fileName
                                                 + QStringLiteral("'.")
                                           : error);
    };
}

}  // namespace tessaro
