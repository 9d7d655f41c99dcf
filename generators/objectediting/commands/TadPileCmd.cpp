/*
 * Turns a settings map into a checked setup for piling objects into a voxel domain, and writes
 * that setup back. readParameters translates older releases' settings into the present names, so
 * the later steps and writeParameters deal with one form only. checkParameters tests the values on
 * their own, and checkPreconditions tests them against the domain, the structure in memory and the
 * material table. adjustParameters fills that table through setupMaterials, which also loads the
 * start objects when they come from a file. Per-generator data lies in parallel lists sharing one
 * index, and generatorMaterialID relies on the order in which setupMaterials lists the materials.
 */
#include "generators/objectediting/commands/TadPileCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "generators/objectgenerators/GenerationFunctions.h"
#include "generators/objectgenerators/TADGenerator.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/tadfile/TadFile.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// The spellings that checkParameters accepts; the comparison is case-sensitive. readParameters
// maps the short forms "SVP" and "Number" to these names beforehand, so they need no entry here.
const QStringList criteria{QStringLiteral("NumberOfObjects"), QStringLiteral("SolidVolumePercentage"),
                           QStringLiteral("Grammage"), QStringLiteral("Density"), QStringLiteral("FillToRim")};

// The callers pass numbers from 1, so the generator at list index 0 belongs to the block
// "Generator1".
QString generatorPrefix(int i)
{
    return QStringLiteral("Generator%1").arg(i);
}

// An axis other than 0 or 1 gives z, so callers reduce the direction to 0..2 first.
double axisValue(const Vec3<double>& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Counts per axis; in DomainMode "Length" the lengths over the voxel length,
// halves away from zero.
std::array<std::int32_t, 3> voxelCounts(const Domain& d)
{
    return {d.getNX(), d.getNY(), d.getNZ()};
}

}  // namespace

// Module 1 selects the Psammel name and any other value the Nemavo one. The number is kept because
// readParameters also needs it for creating generators and for the default result file name.
TadPileCmd::TadPileCmd(int module)
    : m_module(module), m_name(module == 1 ? QStringLiteral("Psammel:PileTAD") : QStringLiteral("Nemavo:PileTAD"))
{
}

TadPileCmd::~TadPileCmd()
{
    clearGenerators();
}

// Empties the parallel lists together, since a leftover entry in one of them would pair a
// generator with another one's weight or material. The objects read from a tad-file are not
// touched here; materialsFromTadFile resets those itself.
void TadPileCmd::clearGenerators()
{
    m_generators.clear();
    m_startPoints.clear();
    m_probability.clear();
    m_specificWeight.clear();
    m_materialID.clear();
    m_material.clear();
    m_numberOfGenerators = 0;
}

// The "or" binds tighter than the conditional, so either flag alone gives 1, and 2 is returned
// only when both are off.
int TadPileCmd::modifiesStructure()
{
    return m_inExisting || m_keepStructure ? 1 : 2;
}

QString TadPileCmd::name()
{
    return m_name;
}

// Reads the settings by the rules of the release they were written for. On failure it returns
// false with m_errorMessage set, and the members read up to then keep their new values. Most range
// checks are left to checkParameters; only what would stop the generator blocks from being read is
// refused here.
bool TadPileCmd::readParameters(SettingsMap& map)
{
    // The lists below are filled with push_back, so without this a second read would append to the
    // generators and start points of the first.
    clearGenerators();
    const int release = getRelease();
    if (release >= Release2015) {
        m_materialMode = map.getString(QStringLiteral("MaterialMode"), QString());
        m_materialIDMode = map.getString(QStringLiteral("MaterialIDMode"), QString());
    } else {
        // Releases before 2015 have no mode keys. Fixing the mode to "MaterialID" makes the rest
        // of the class treat their material bits as plain IDs.
        m_materialMode = QStringLiteral("MaterialID");
        m_materialIDMode = QStringLiteral("MaterialIDPerMaterial");
    }
    m_domain.read(map, release, QStringLiteral("automatic"));
    const bool idMode = m_materialMode == QLatin1String("MaterialID");
    // Stays 0 unless the IDs are given by hand, because setupMaterials takes a nonzero value as a
    // request for an extra matrix ID.
    m_matrixMaterialID = 0;
    if (idMode && release >= Release2015)
        m_matrixMaterialID = map.getInt(QStringLiteral("Domain:MaterialID"), 0);
    m_matrixDensity = release >= Release2015 ? map.getDouble(QStringLiteral("MatrixDensity"), 0.0) : 0.0;

    if (release >= Release2013) {
        m_overlapMode = map.getString(QStringLiteral("OverlapMode"), QString());
        m_stoppingCriterion = map.getString(QStringLiteral("StoppingCriterion"), QString());
        m_numberOfObjects = map.getInt(QStringLiteral("NumberOfObjects"), 0);
        m_solidVolumePercentage = map.getDouble(QStringLiteral("SolidVolumePercentage"), 0.0);
        m_grammage = map.getDouble(QStringLiteral("Grammage"), 0.0);
        m_density = release >= Release2014 ? map.getDouble(QStringLiteral("Density"), 0.0) : 0.0;
        m_inExisting = map.getBool(QStringLiteral("InExisting"), false);
        m_keepStructure = map.getBool(QStringLiteral("KeepStructure"), false);
        m_initialParticlePosition = map.getString(QStringLiteral("InitialParticlePosition"), QString());
        m_pileMode = map.getString(QStringLiteral("PileMode"), QString());
    } else {
        // From here to the end of the branch the switches and integers of releases before 2013 are
        // turned into the present mode names, so no later method has to know the old keys.
        m_overlapMode = map.getBool(QStringLiteral("UseIsolationDistance"), false) ? QStringLiteral("IsolationDistance")
                                                                                  : QStringLiteral("ProhibitOverlap");
        m_numberOfObjects = map.getInt(QStringLiteral("FixedNumberValue"), 0);
        m_solidVolumePercentage = map.getDouble(QStringLiteral("ExceedSVFValue"), 0.0);
        // Release2012R2 already knows the grammage and the pile mode. For other releases in this
        // branch the grammage is 0 and cannot become the stopping criterion, even if its key is
        // present.
        const bool r2 = release == Release2012R2;
        m_grammage = r2 ? map.getDouble(QStringLiteral("Grammage"), 0.0) : 0.0;
        m_density = 0.0;
        // A lone FixedNumber means a count, as the value beside it says.
        if (map.getBool(QStringLiteral("ExceedSVF"), false))
            m_stoppingCriterion = QStringLiteral("SolidVolumePercentage");
        else if (r2 && map.getBool(QStringLiteral("ExceedGrammage"), false))
            m_stoppingCriterion = QStringLiteral("Grammage");
        else if (map.getBool(QStringLiteral("FixedNumber"), false))
            m_stoppingCriterion = QStringLiteral("NumberOfObjects");
        else
            m_stoppingCriterion = QStringLiteral("FillToRim");
        m_keepStructure = map.getBool(QStringLiteral("KeepStructure"), false);
        // The old settings have one switch for both: keeping the structure also means piling into
        // it.
        m_inExisting = m_keepStructure;
        // Old integer codes: 1 is the inflow centre, 2 the tad-file, 3 given points. Zero, a
        // missing key and unknown numbers end up as "InflowPlane".
        const int start = map.getInt(QStringLiteral("InitialParticlePosition"), 0);
        m_initialParticlePosition = start == 1   ? QStringLiteral("InflowCenter")
                                    : start == 2 ? QStringLiteral("TadFile")
                                    : start == 3 ? QStringLiteral("GivenPoints")
                                                 : QStringLiteral("InflowPlane");
        // Needs the position mode set just above: where no pile mode key is read, start positions
        // from a file imply "AllObjectsAtOnce" and the other position modes "ObjectAfterObject".
        if (r2)
            m_pileMode = map.getInt(QStringLiteral("PileMode"), 0) == 1 ? QStringLiteral("AllObjectsAtOnce")
                                                                         : QStringLiteral("ObjectAfterObject");
        else
            m_pileMode = fromFile() ? QStringLiteral("AllObjectsAtOnce") : QStringLiteral("ObjectAfterObject");
    }
    // Runs after both branches, so it serves old code 3 as well as the new name. The keys count
    // from 1: with NumberOfStartPoints 2, StartPoint1 and StartPoint2 are read. A count of zero or
    // less leaves the list empty.
    if (m_initialParticlePosition == QLatin1String("GivenPoints")) {
        const int n = map.getInt(QStringLiteral("NumberOfStartPoints"), 0);
        for (int i = 1; i <= n; ++i)
            m_startPoints.push_back(map.getVec3(QStringLiteral("StartPoint%1").arg(i)));
    }
    // Before 2017 there were separate switches per file format; either of them now turns saving
    // on. "SaveAsTST" is looked at only from 2013 on.
    if (release >= Release2017)
        m_saveStructure = map.getBool(QStringLiteral("SaveStructure"), false);
    else
        m_saveStructure = map.getBool(QStringLiteral("SaveAsTAD"), false) ||
                          (release >= Release2013 && map.getBool(QStringLiteral("SaveAsTST"), false));
    m_percentageType = map.getInt(QStringLiteral("PercentageType"), 0);
    m_saveTadStep = map.getInt(QStringLiteral("SaveTadStep"), 0);
    m_maxNumberOfTrials = map.getInt(QStringLiteral("MaxNumberOfTrials"), 0);
    m_initTadFileName = map.getString(QStringLiteral("InitTadFileName"), QString());
    m_direction = map.getInt(QStringLiteral("Direction"), 0);
    m_shiftMaxAngle = map.getDouble(QStringLiteral("ShiftMaxAngle"), 0.0);
    m_numberOfShifts = map.getInt(QStringLiteral("NumberOfShifts"), 0);
    m_rotationMaxAngle = map.getDouble(QStringLiteral("RotationMaxAngle"), 0.0);
    m_numberOfRotations = map.getInt(QStringLiteral("NumberOfRotations"), 0);
    m_findStableMinimum = map.getBool(QStringLiteral("FindStableMinimum"), false);
    m_randomSeed = map.getInt(QStringLiteral("RandomSeed"), 0);
    m_numberOfGenerators = map.getInt(QStringLiteral("NumberOfGenerators"), 0);
    m_loosenInitialObjects = map.getDouble(QStringLiteral("LoosenInitialObjects"), 0.0);
    m_liftInitialObjects = map.getDouble(QStringLiteral("LiftInitialObjects"), 0.0);
    m_isolationDistance = map.getDouble(QStringLiteral("IsolationDistance"), 0.0);
    setResultFileName(map.getString(QStringLiteral("ResultFileName"),
                                    m_module == 1 ? QStringLiteral("PsammelPile.tsr")
                                                  : QStringLiteral("NemavoPile.tsr")));
    // Earlier settings get the fixed values 1 voxel and no intermediate results, whatever the map
    // holds.
    if (release >= Release2012R2) {
        m_checkStabilityShift = map.getInt(QStringLiteral("CheckStabilityShift"), 0);
        m_recordIntermediateResult = map.getBool(QStringLiteral("RecordIntermediateResult"), false);
    } else {
        m_checkStabilityShift = 1;
        m_recordIntermediateResult = false;
    }
    // The % operator keeps the sign of a negative number, so 3 is added before the second
    // remainder: -1 gives -1, then 2, then 2. This only keeps the axis numbers within 0..2;
    // m_direction itself is unchanged, and checkParameters still refuses -1.
    const int direction = ((m_direction % 3) + 3) % 3;
    // The other two axes follow in cyclic order: for direction 2 (Z) they are 0 (X) and 1 (Y).
    m_secondAxis = (direction + 1) % 3;
    m_thirdAxis = (direction + 2) % 3;

    // Without a file the generators are the only source of objects, so at least one is required.
    // With a file their number does not matter and is set to zero below, which also skips the
    // loop.
    if (m_numberOfGenerators < 1 && !fromFile()) {
        m_errorMessage = QStringLiteral("Number of generators must be >= 1.");
        return false;
    }
    if (fromFile())
        m_numberOfGenerators = 0;
    // Fifteen or more are refused by the check, which needs the count.
    const int count = m_numberOfGenerators;
    for (int i = 1; i <= count && i <= 15; ++i) {
        const QString prefix = generatorPrefix(i);
        // Each push needs its pop on every way out of the block, or later keys would be looked up
        // under the wrong prefix. Hence the pop before the early return for a bad material, and
        // the one placed before the test of the created generator.
        map.push(prefix);
        if (release < Release2015) {
            // In this branch and in the ID branch a manual solid is stored as a placeholder, so
            // that m_material has one entry per generator whichever mode is used.
            ConstituentMaterial manual;
            manual.setManualSolid();
            m_material.push_back(manual);
            const int bits = map.getInt(QStringLiteral("Material"), 0);
            // Old blocks name one of four material bits.
            if (bits < 1 || bits > 4) {
                map.pop(prefix);
                m_errorMessage = QStringLiteral("Generator %1: the material %2 must be 1, 2, 3 or 4.").arg(i).arg(bits);
                return false;
            }
            // Turns the number of the bit into its value: 1, 2, 3 and 4 become the IDs 1, 2, 4 and
            // 8.
            m_materialID.push_back(1 << (bits - 1));
        } else if (!idMode) {
            // With "Material" mode only m_material is filled and m_materialID stays empty, which
            // is why its readers check the length before indexing.
            ConstituentMaterial material;
            material.read(map, release, QStringLiteral("Material"));
            m_material.push_back(material);
        } else {
            ConstituentMaterial manual;
            manual.setManualSolid();
            m_material.push_back(manual);
            m_materialID.push_back(map.getInt(QStringLiteral("MaterialID"), 0));
        }
        // Probability and weight are stored before the generator exists. If its creation fails,
        // the lists are left with different lengths, but the read as a whole has then failed too.
        m_probability.push_back(map.getDouble(QStringLiteral("Probability"), 0.0));
        m_specificWeight.push_back(map.getDouble(QStringLiteral("SpecificWeight"), 0.0));
        std::unique_ptr<TADGenerator> generator = TADGenerator::create(map, release, m_module);
        map.pop(prefix);
        if (!generator) {
            m_errorMessage = QStringLiteral("Could not create generator no %1").arg(i);
            return false;
        }
        m_generators.push_back(std::move(generator));
    }
    // Brings the short names to the long ones that checkParameters and the later comparisons use.
    if (m_stoppingCriterion == QLatin1String("SVP"))
        m_stoppingCriterion = QStringLiteral("SolidVolumePercentage");
    else if (m_stoppingCriterion == QLatin1String("Number"))
        m_stoppingCriterion = QStringLiteral("NumberOfObjects");
    return true;
}

// Writes the present form of the settings whatever release they were read from, which works
// because readParameters has already translated old values. Keys that carry a unit pass it along
// as the last argument.
bool TadPileCmd::writeParameters(SettingsMap& map)
{
    const bool idMode = m_materialMode == QLatin1String("MaterialID");
    m_domain.write(map, PresentRelease, QStringLiteral("automatic"));
    // The matrix ID has a meaning only in ID mode; readParameters likewise ignores it in the other
    // mode.
    if (idMode)
        map.put(QStringLiteral("Domain:MaterialID"), int(m_matrixMaterialID));
    map.put(QStringLiteral("MatrixDensity"), m_matrixDensity, QStringLiteral("g/cm^3"));
    map.put(QStringLiteral("OverlapMode"), m_overlapMode);
    map.put(QStringLiteral("StoppingCriterion"), m_stoppingCriterion);
    map.put(QStringLiteral("NumberOfObjects"), m_numberOfObjects, QStringLiteral("1"));
    map.put(QStringLiteral("SolidVolumePercentage"), m_solidVolumePercentage, QStringLiteral("%"));
    map.put(QStringLiteral("Grammage"), m_grammage, QStringLiteral("g/m^2"));
    map.put(QStringLiteral("Density"), m_density, QStringLiteral("g/cm^3"));
    map.put(QStringLiteral("SaveStructure"), m_saveStructure);
    map.put(QStringLiteral("InExisting"), m_inExisting);
    map.put(QStringLiteral("KeepStructure"), m_keepStructure);
    map.put(QStringLiteral("InitialParticlePosition"), m_initialParticlePosition);
    map.put(QStringLiteral("PileMode"), m_pileMode);
    if (m_initialParticlePosition == QLatin1String("GivenPoints")) {
        // The count is taken from the list and not from the number once read, so it agrees with
        // the StartPoint entries that follow.
        map.put(QStringLiteral("NumberOfStartPoints"), int(m_startPoints.size()));
        for (std::size_t i = 0; i < m_startPoints.size(); ++i)
            map.put(QStringLiteral("StartPoint%1").arg(i + 1), m_startPoints[i]);
    }
    map.put(QStringLiteral("PercentageType"), m_percentageType);
    map.put(QStringLiteral("MaxNumberOfTrials"), m_maxNumberOfTrials);
    map.put(QStringLiteral("InitTadFileName"), m_initTadFileName);
    map.put(QStringLiteral("Direction"), m_direction);
    map.put(QStringLiteral("ShiftMaxAngle"), m_shiftMaxAngle, QStringLiteral("Deg"));
    map.put(QStringLiteral("NumberOfShifts"), m_numberOfShifts, QStringLiteral("1"));
    map.put(QStringLiteral("RotationMaxAngle"), m_rotationMaxAngle, QStringLiteral("Deg"));
    map.put(QStringLiteral("NumberOfRotations"), m_numberOfRotations, QStringLiteral("1"));
    map.put(QStringLiteral("FindStableMinimum"), m_findStableMinimum);
    map.put(QStringLiteral("SaveTadStep"), m_saveTadStep);
    map.put(QStringLiteral("LoosenInitialObjects"), m_loosenInitialObjects);
    map.put(QStringLiteral("LiftInitialObjects"), m_liftInitialObjects);
    map.put(QStringLiteral("IsolationDistance"), m_isolationDistance, QStringLiteral("m"));
    map.put(QStringLiteral("RandomSeed"), m_randomSeed, QStringLiteral("1"));
    map.put(QStringLiteral("NumberOfGenerators"), m_numberOfGenerators, QStringLiteral("1"));
    map.put(QStringLiteral("MaterialMode"), m_materialMode);
    map.put(QStringLiteral("MaterialIDMode"), m_materialIDMode);
    // Mirrors the read loop: same prefix counted from 1, and one pop for each push. An ID missing
    // from m_materialID is written as 0.
    for (std::size_t i = 0; i < m_generators.size(); ++i) {
        const QString prefix = generatorPrefix(int(i) + 1);
        map.push(prefix);
        if (idMode)
            map.put(QStringLiteral("MaterialID"), i < m_materialID.size() ? m_materialID[i] : 0);
        else
            m_material[i].write(map, QStringLiteral("Material"));
        map.put(QStringLiteral("Probability"), m_probability[i], QStringLiteral("1"));
        map.put(QStringLiteral("SpecificWeight"), m_specificWeight[i], QStringLiteral("g/cm^3"));
        m_generators[i]->writeToMap(map);
        map.pop(prefix);
    }
    map.put(QStringLiteral("CheckStabilityShift"), m_checkStabilityShift, QStringLiteral("Voxel"));
    map.put(QStringLiteral("RecordIntermediateResult"), m_recordIntermediateResult);
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    return true;
}

// Stops at the first violated rule and leaves its text in m_errorMessage. It looks at the
// parameters only, not at the structure in memory. As a side effect it sets
// m_objectsDenserThanMatrix when the criterion depends on densities.
bool TadPileCmd::checkParameters()
{
    // Stores the text and gives back false, so a failed rule can be left with a single return
    // statement.
    const auto fail = [this](const QString& message) {
        m_errorMessage = message;
        return false;
    };
    // Must come before the comparison of the list lengths: readParameters reads at most 15 blocks,
    // so a count of 20 would otherwise be reported as a mismatch with 15 probabilities. A count of
    // 14 is the largest that passes.
    if (m_numberOfGenerators >= 15)
        return fail(QStringLiteral("More than fourteen object types are not allowed."));
    if (m_isolationDistance < 0.0)
        return fail(QStringLiteral("The isolation distance is not allowed to be negative."));
    if (m_direction < 0 || m_direction > 2)
        return fail(QStringLiteral("Direction has to be either 0 (=X), 1 (=Y) or 2 (=Z)."));
    // Both limits are allowed: 0 and 90 degrees pass.
    if (m_shiftMaxAngle < 0.0 || m_shiftMaxAngle > 90.0 || m_rotationMaxAngle < 0.0 || m_rotationMaxAngle > 90.0)
        return fail(QStringLiteral("The maximal Shift / Rotation Angle must be between 0 and 90 degrees."));
    // For start positions from a file both sides are 0 after readParameters, so the rule holds
    // there without generators.
    if (m_numberOfGenerators != int(m_probability.size()))
        return fail(QStringLiteral("Number of generators and number of probabilities mismatch."));
    for (std::size_t i = 0; i < m_generators.size(); ++i) {
        if (!m_generators[i])
            return fail(QStringLiteral("Generator %1 could not be constructed.").arg(i + 1));
        // The generator explains a failure in its own errorText, which is passed on unchanged.
        if (!m_generators[i]->checkDistributions())
            return fail(m_generators[i]->errorText);
    }
    // Moving everything at once needs objects that already have positions, and only the file
    // provides those.
    if (allAtOnce() && !fromFile())
        return fail(QStringLiteral(
            "For the pile mode 'AllObjectsAtOnce' the initial particle position mode must be 'TadFile'."));
    if (!criteria.contains(m_stoppingCriterion))
        return fail(QStringLiteral("The 'StoppingCriterion' must be 'NumberOfObjects', 'SolidVolumePercentage', "
                                   "'Grammage', 'Density' or 'FillToRim'."));
    if (m_overlapMode != QLatin1String("ProhibitOverlap") && m_overlapMode != QLatin1String("IsolationDistance"))
        return fail(QStringLiteral("The overlap mode must be 'ProhibitOverlap' or 'IsolationDistance'."));
    if (m_initialParticlePosition != QLatin1String("InflowPlane") &&
        m_initialParticlePosition != QLatin1String("InflowCenter") && !fromFile() &&
        m_initialParticlePosition != QLatin1String("GivenPoints"))
        return fail(QStringLiteral("The initial particle position mode must be 'InflowPlane', 'InflowCenter', "
                                   "'TadFile' or 'GivenPoints'."));
    if (m_pileMode != QLatin1String("ObjectAfterObject") && !allAtOnce())
        return fail(QStringLiteral("The pile mode must be 'ObjectAfterObject' or 'AllObjectsAtOnce'."));
    QString domainMessage;
    if (!m_domain.check(domainMessage))
        return fail(domainMessage);
    if (m_materialMode != QLatin1String("MaterialID") && m_materialMode != QLatin1String("Material"))
        return fail(QStringLiteral("The 'MaterialMode' must be 'Material' or 'MaterialID'."));
    if (m_materialIDMode != QLatin1String("MaterialIDPerObjectType") &&
        m_materialIDMode != QLatin1String("MaterialIDPerMaterial"))
        return fail(QStringLiteral("The 'MaterialIDMode' must be 'MaterialIDPerObjectType' or 'MaterialIDPerMaterial'."));
    // Grammage and density are steered by the difference between object and matrix density, so the
    // objects must all lie on the same side of the matrix. Piling all objects at once is exempt,
    // and m_objectsDenserThanMatrix then keeps its old value.
    if (!allAtOnce() &&
        (m_stoppingCriterion == QLatin1String("Grammage") || m_stoppingCriterion == QLatin1String("Density"))) {
        for (std::size_t i = 0; i < m_specificWeight.size(); ++i) {
            const double w = m_specificWeight[i];
            // An object as dense as the matrix would change neither grammage nor density, so
            // adding it would never bring the target nearer.
            if (w == m_matrixDensity)
                return fail(QStringLiteral("If the 'StoppingCriterion' is 'Density' or 'Grammage' the density of the "
                                           "objects is not allowed to be equal to the 'MatrixDensity'."));
            // The first object type decides the side and the others have to agree. With a matrix
            // density of 1.0 the weights 2.5 and 1.4 pass, while 2.5 and 0.9 fail at the second
            // one.
            if (i == 0)
                m_objectsDenserThanMatrix = m_matrixDensity < w;
            else if (m_objectsDenserThanMatrix ? w < m_matrixDensity : w > m_matrixDensity)
                return fail(QStringLiteral("If the 'StoppingCriterion' is 'Density' or 'Grammage' the density of all "
                                           "objects must be larger or smaller than the 'MatrixDensity'."));
        }
    }
    return true;
}

// Tests the parameters against the domain, the structure in memory and the material table. It may
// ask the user a question, so it is not a silent check.
bool TadPileCmd::checkPreconditions()
{
    for (std::size_t i = 0; i < m_generators.size(); ++i) {
        TADGenerator& generator = *m_generators[i];
        // Removes the text of an earlier check, so that a failure below reports only its own
        // cause.
        generator.errorText.clear();
        if (!generator.prepareDomain(m_domain)) {
            m_errorMessage = generator.errorText;
            return false;
        }
        QString message;
        // Too small is a hard stop, whereas too large, tested next, is left to the user to decide.
        if (!generator.checkMinimalSize(m_domain, message)) {
            m_errorMessage = QStringLiteral("Objects of type %1 are too small to pile for the given voxel length:\n")
                                 .arg(i + 1) +
                             message;
            return false;
        }
        message.clear();
        if (!generator.checkMaximalSize(m_domain, true, m_direction, message)) {
            const unsigned answer =
                messageBoxQuestion(nullptr, QStringLiteral("Pile TAD"),
                                   message + QStringLiteral("\nDo you still want to pile?"), MsgYes | MsgNo, MsgYes);
            // Only an explicit No ends the check. Otherwise the loop goes on, so the question can
            // come up again for the next object type.
            if (answer == MsgNo) {
                m_errorMessage = QStringLiteral("The creation of the geometry was stopped!");
                return false;
            }
        }
    }
    if (m_inExisting && TS::instance().getVG() == nullptr) {
        m_errorMessage = QStringLiteral("'Pile in Current Domain' cannot be chosen because no structure is present.");
        return false;
    }
    // The start file has its own set of requirements. The limit on positioning trials in the other
    // branch concerns objects that still have to be placed.
    if (fromFile()) {
        // Zero passes as well and means no loosening: loosenInitialObjects then leaves the objects
        // where the file put them.
        if (m_loosenInitialObjects < 0.0) {
            m_errorMessage = QStringLiteral("The factor to loosen the objects must be positive.");
            return false;
        }
        if (m_saveTadStep < 1) {
            m_errorMessage = QStringLiteral("The number of steps after which to save results must be positive.");
            return false;
        }
        if (m_initTadFileName.isEmpty()) {
            m_errorMessage = QStringLiteral("No 'InitTadFileName' given for pile 'All Objects at Once'.");
            return false;
        }
    } else if (m_maxNumberOfTrials < 1) {
        m_errorMessage = QStringLiteral("The maximal number of positioning trials must be positive.");
        return false;
    }
    QString message;
    // Looks at the table built by setupMaterials, so the answer fits the current parameters only
    // after adjustParameters has run.
    if (!m_constituentMaterials.checkMaterialIDLimit(message)) {
        m_errorMessage = message;
        return false;
    }
    return true;
}

// Brings the parameters into a usable state, telling the user about changes to probabilities and
// periodicity. It builds the material table, scales the probabilities, takes over the domain of an
// existing structure and makes the domain periodic.
bool TadPileCmd::adjustParameters()
{
    setupMaterials();
    if (!fromFile()) {
        double sum = 0.0;
        for (double p : m_probability)
            sum += p;
        // Deviations up to 1e-5 count as rounding and are left alone. Otherwise each value is
        // divided by the sum: 1 and 3 become 0.25 and 0.75. A sum of zero is skipped, as there is
        // nothing to scale and the division would fail.
        if (std::abs(sum - 1.0) > 1e-5 && sum > 0.0) {
            QString text = QStringLiteral("Probabilities did not sum up to 1.0, adjusted them to\n(");
            for (double& p : m_probability) {
                p /= sum;
                text += QLatin1Char(' ') + QString::number(p, 'g', 6) + QLatin1Char(' ');
            }
            text += QStringLiteral(").\n");
            messageBoxWarning(nullptr, QStringLiteral("TadPile"), text);
        }
    }
    if (m_inExisting) {
        TS& core = TS::instance();
        if (core.getTADState() != 2) {
            const Domain* current = core.getDomain();
            if (current && !(current->periodic[0] && current->periodic[1] && current->periodic[2])) {
                messageBoxWarning(nullptr, QStringLiteral("TadPile"),
                                  QStringLiteral("The current geometry (domain) is not periodic!\n"
                                                 "This may lead to artifacts at the boundaries.\n"
                                                 "Tad-Data in memory is deleted."));
                core.clearTAD();
            }
            adoptCoreDomain(m_domain);
        }
        // When piling into an existing structure its voxel counts win over those in the settings,
        // so that the pile and the present grid have the same size.
        if (const Domain* current = core.getDomain()) {
            const auto a = voxelCounts(*current);
            if (a != voxelCounts(m_domain)) {
                m_domain.setNX(a[0]);
                m_domain.setNY(a[1]);
                m_domain.setNZ(a[2]);
            }
        }
    }
    // Comes after the domain has been taken over, since that may bring in a non-periodic one. All
    // three axes are made periodic, even if only one was not.
    if (!(m_domain.periodic[0] && m_domain.periodic[1] && m_domain.periodic[2])) {
        messageBoxWarning(nullptr, QStringLiteral("TadPile"),
                          QStringLiteral("The World is not periodic!\nThe periodicity is adjusted."));
        m_domain.periodic = {true, true, true};
    }
    return true;
}

// Replaces materials that the data base does not know by a manual solid, for the generators and
// for the matrix. The names are collected first, so the user gets one message for all of them.
void TadPileCmd::checkMaterialsInDataBase()
{
    const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
    QString message;
    // Type 0 and the name "Manual" are not looked up, so they are never reported as missing.
    const auto unknown = [&dataBase](const ConstituentMaterial& m) {
        return m.materialType != 0 && m.solidName != QLatin1String("Manual") &&
               !dataBaseContainsMaterial(m.solidName, dataBase);
    };
    for (ConstituentMaterial& m : m_material) {
        if (!unknown(m))
            continue;
        message += QStringLiteral("Object material '") + m.solidName +
                   QStringLiteral(" was not found in the selected data-base.\n");
        m.setManualSolid();
    }
    // Worked on as a copy, so a replacement has to be handed back through setMatrixMaterial.
    const ConstituentMaterial matrix = m_domain.getMatrixMaterial();
    if (unknown(matrix)) {
        message += QStringLiteral("Domain material '") + matrix.solidName +
                   QStringLiteral(" was not found in the selected data-base.\n");
        ConstituentMaterial manual;
        manual.setManualSolid();
        m_domain.setMatrixMaterial(manual);
    }
    if (!message.isEmpty()) {
        message += QStringLiteral("Set material(s) to 'Manual'.");
        messageBoxWarning(nullptr, QStringLiteral("TadPile"), message);
    }
}

// Rebuilds the material table from scratch, so it can be called repeatedly. The order of the list
// is the contract: the matrix first unless the structure is kept, then one entry per generator or
// file material, then an extra entry for cavities or the matrix ID. generatorMaterialID finds its
// entry by this position.
void TadPileCmd::setupMaterials()
{
    m_nonZeroMatrixID = false;
    m_constituentMaterials = ConstituentMaterials();
    ConstituentMaterial manual;
    manual.setManualSolid();
    ConstituentMaterial pore;
    pore.setPore();
    std::vector<ConstituentMaterial> materials;
    std::vector<std::int32_t> ids;
    // Counts the materials taken over from the kept structure without entry 0, the matrix, which
    // generatorMaterialID adds again. Three taken over give 2; the max keeps the result at 0 when
    // none were.
    const auto keptCount = [this](int taken) { m_keptMaterialCount = m_keepStructure ? std::max(0, taken - 1) : 0; };
    if (m_materialMode != QLatin1String("MaterialID")) {
        checkMaterialsInDataBase();
        m_needsCavityMaterial = false;
        // A kept structure brings its own matrix material through init, so adding it here would
        // shift the objects by one place.
        if (!m_keepStructure)
            materials.push_back(m_domain.getMatrixMaterial());
        if (fromFile()) {
            materialsFromTadFile(true, materials, ids);
        } else {
            for (std::size_t g = 0; g < m_generators.size(); ++g) {
                materials.push_back(m_material[g]);
                if (m_generators[g]->hasInnerMaterial())
                    m_needsCavityMaterial = true;
            }
        }
        const ConstituentMaterial matrix =
            m_keepStructure ? TS::instance().getConstituentMaterial(0) : m_domain.getMatrixMaterial();
        // With a matrix of type 0 no separate pore entry is added, and HollowMaterialID is then 0,
        // the matrix place.
        if (matrix.materialType == 0)
            m_needsCavityMaterial = false;
        // Has to be the last entry, because the ID of the cavities is read from the end of the
        // assigned list below.
        if (m_needsCavityMaterial)
            materials.push_back(pore);
        // Entries of type 0 or 2 take the fluid of the first one, so that the list does not mix
        // different fluids. The first entry is copied because the loop also writes to the element
        // it came from.
        if (!materials.empty() && materials.front().hasFluid) {
            const ConstituentMaterial first = materials.front();
            for (ConstituentMaterial& m : materials) {
                if (m.materialType == 0 || m.materialType == 2) {
                    m.hasFluid = first.hasFluid;
                    m.fluidName = first.fluidName;
                }
            }
        }
        keptCount(m_constituentMaterials.init(m_keepStructure));
        // Reserves a second ID when the cavities need one of their own.
        m_constituentMaterials.setReservedMaterialIDs(m_needsCavityMaterial ? 2 : 1);
        m_constituentMaterials.setMaterialIDMode(m_materialIDMode);
        m_constituentMaterials.assignMaterialIDs(materials);
        const std::vector<std::int32_t> assigned = m_constituentMaterials.getMaterialIDs();
        m_domain.HollowMaterialID = m_needsCavityMaterial && !assigned.empty() ? assigned.back() : 0;
        return;
    }
    m_needsCavityMaterial = false;
    // The matrix takes place 0 with ID 0 here too, so the positions of the objects match those in
    // material mode.
    if (!m_keepStructure) {
        ids.push_back(0);
        materials.push_back(manual);
    }
    if (fromFile()) {
        materialsFromTadFile(false, materials, ids);
    } else {
        for (std::size_t g = 0; g < m_generators.size(); ++g) {
            ids.push_back(g < m_materialID.size() ? m_materialID[g] : 0);
            materials.push_back(manual);
            if (m_generators[g]->hasInnerMaterial())
                m_needsCavityMaterial = true;
        }
    }
    // A nonzero matrix ID goes to the end, behind the objects, so it does not disturb their
    // positions. It also serves as the ID of the cavities.
    if (m_matrixMaterialID != 0) {
        ids.push_back(m_matrixMaterialID);
        materials.push_back(manual);
    }
    m_constituentMaterials.setMaterialIDMode(m_materialIDMode);
    keptCount(m_constituentMaterials.init(m_keepStructure));
    m_constituentMaterials.setMaterials(materials, ids);
    m_domain.HollowMaterialID = m_matrixMaterialID;
    if (m_matrixMaterialID != 0) {
        messageBoxWarning(nullptr, QStringLiteral("TadCreate"),
                          QStringLiteral("In this Tessaro version the matrix material ID in a tad-file is always 0.\n"
                                         "This is not compatible with your parameters!\n\n"
                                         "Therefore, no analytic data will be availabe after structure creation."));
        // Remembers that the matrix ID differs from the 0 used in a tad-file, which is why the
        // message above announces missing analytic data.
        m_nonZeroMatrixID = true;
    }
}

// Loads the start objects and appends their distinct materials to the lists of the caller. In
// material mode the IDs of the objects are renumbered to list positions; in ID mode they stay as
// they are in the file.
void TadPileCmd::materialsFromTadFile(bool materialMode, std::vector<ConstituentMaterial>& materials,
                                      std::vector<std::int32_t>& ids)
{
    m_initialObjects.clear();
    m_initialIDs.clear();
    std::vector<ConstituentMaterial> fileMaterials;
    bool found = false;
    // A failed read may have stored some objects already. Both lists are emptied so that no
    // partial pile remains; the reason stays in m_errorMessage.
    if (!m_initTadFileName.isEmpty() && !readInitialObjects(found, fileMaterials, m_errorMessage, m_domain)) {
        m_initialObjects.clear();
        m_initialIDs.clear();
    }
    std::vector<unsigned> distinct;
    for (std::size_t i = 0; i < m_initialObjects.size(); ++i) {
        if (std::find(distinct.begin(), distinct.end(), m_initialIDs[i]) == distinct.end())
            distinct.push_back(m_initialIDs[i]);
        // One hollow object is enough to ask for a cavity material.
        if (m_initialObjects[i]->isHollow())
            m_needsCavityMaterial = true;
    }
    ConstituentMaterial manual;
    manual.setManualSolid();
    if (materialMode) {
        // The order fixes the renumbering below, and lower_bound works only on a sorted list.
        std::sort(distinct.begin(), distinct.end());
        for (unsigned id : distinct) {
            logDebug("   - material ID from file: %d.\n", int(id));
            // A file without material data, or an ID beyond its table, gives a manual solid.
            materials.push_back(found && id < fileMaterials.size() ? fileMaterials[id] : manual);
        }
        // Replaces each ID by its rank, counted from 1 because 0 belongs to the matrix. File IDs
        // 5, 2, 5 give the sorted list 2, 5 and become 2, 1, 2.
        for (unsigned& id : m_initialIDs)
            id = unsigned(std::lower_bound(distinct.begin(), distinct.end(), id) - distinct.begin()) + 1;
    } else {
        for (unsigned id : distinct) {
            logDebug("   - material ID from file: %d.\n", int(id));
            ids.push_back(std::int32_t(id));
            materials.push_back(manual);
        }
    }
}

// Appends the objects and their IDs in step, so that both lists share one index. It does not clear
// them, neither before reading nor after a failure; the caller does both. The output arguments for
// the materials are set only on success.
bool TadPileCmd::readInitialObjects(bool& materialsFound, std::vector<ConstituentMaterial>& fileMaterials,
                                    QString& errorText, const Domain& domain)
{
    logDebug("Read the initial particle positions from the tad-file.\n");
    TadFile file(m_initTadFileName);
    if (!file.open(1, getRelease())) {
        errorText = QStringLiteral("Could not open .tad file for reading:") + file.getErrorMessage();
        return false;
    }
    // The file decides how many objects there are, so the criterion and the count from the
    // settings are overwritten as soon as it is open.
    m_stoppingCriterion = QStringLiteral("NumberOfObjects");
    m_numberOfObjects = file.numberOfObjects();
    bool found = false;
    const std::array<ConstituentMaterial, 16> materials = file.constituentMaterials(found);
    for (int i = 0; i < file.numberOfObjects(); ++i) {
        const int id = file.loadObjectBlock(i);
        // A negative ID marks a block that could not be loaded, so the object is not read from it.
        // Both kinds of failure end in the same message, with the object counted from 1.
        std::unique_ptr<BaseTAD> object = id < 0 ? nullptr : file.readObject(i);
        if (!object) {
            errorText = QStringLiteral("Could not read object %1 of the .tad file: ").arg(i + 1) + file.getErrorMessage();
            file.close();
            return false;
        }
        m_initialObjects.push_back(std::move(object));
        m_initialIDs.push_back(unsigned(id));
    }
    fileMaterials.assign(materials.begin(), materials.end());
    materialsFound = found;
    file.close();
    // Runs once, after all objects are in the list, as it moves every stored object.
    loosenInitialObjects(domain);
    return true;
}

// Spreads the objects along the pile direction by moving them away from the far end of the domain,
// in proportion to their distance from it, plus a fixed lift.
void TadPileCmd::loosenInitialObjects(const Domain& domain)
{
    // Written as a negation so that a NaN factor also returns. Without loosening the lift is not
    // applied either.
    if (!(m_loosenInitialObjects > 0.0))
        return;
    logDebug("Shake the pile.\n");
    const int axis = ((m_direction % 3) + 3) % 3;
    const double h = domain.voxelLength();
    const double extent = axisValue(domain.lengths(), axis);
    for (auto& object : m_initialObjects) {
        const double p = axisValue(object->position(), axis);
        // Both parts are cut to whole voxels, so the objects keep their position relative to the
        // grid. With extent 100, voxel length 1, factor 0.5 and lift 3, an object at 40 moves by
        // -30 - 3 = -33 to 7, and one at 50 by -25 - 3 = -28 to 22, so their gap grows from 10 to
        // 15.
        const double steps = std::trunc((p - extent) * m_loosenInitialObjects / h) - std::trunc(m_liftInitialObjects / h);
        Vec3<double> shift(0.0, 0.0, 0.0);
        (axis == 0 ? shift.x : (axis == 1 ? shift.y : shift.z)) = steps * h;
        object->translate(shift);
    }
}

// Finds the ID of generator g, counted from 0, by its place in the table, so setupMaterials must
// have run. Without kept materials generator 0 is at index 1, behind the matrix. With three
// materials taken over m_keptMaterialCount is 2 and generator 0 is at index 3. An index past the
// end gives 0.
int TadPileCmd::generatorMaterialID(int g) const
{
    const std::vector<std::int32_t> ids = m_constituentMaterials.getMaterialIDs();
    const std::size_t k = std::size_t(m_keptMaterialCount + g + 1);
    return k < ids.size() ? ids[k] : 0;
}

}  // namespace tessaro
