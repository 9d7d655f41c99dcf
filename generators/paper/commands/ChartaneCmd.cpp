/*
 * Turns the settings of a paper lay-down into checked, usable state: the domain, one generator per
 * fibre type and the table of material IDs. readParameters fills the members and the parallel
 * per-type vectors, and writeParameters puts them back. checkParameters looks at plain values,
 * while checkPreconditions also needs the generators and the structure in memory. Both
 * checkPreconditions and adjustParameters call setUpLayDownMaterials, which starts from an empty
 * table, so a repeated call does not pile up entries. fiberMaterialID reads that table and depends
 * on the order in which it was filled.
 */
#include "generators/paper/commands/ChartaneCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "generators/objectgenerators/PaperFiberGenerator.h"
#include "generators/objectgenerators/TADGenerator.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"

#include <cmath>

namespace tessaro {

namespace {

// Block numbers start at 1 while the vectors start at 0: the type at index 0 is read from and
// written to "FiberType1".
QString fiberTypeBlock(int n)
{
    return QStringLiteral("FiberType%1").arg(n);
}

// Stands in wherever only a material ID is known, and replaces a material that the data base does
// not have.
ConstituentMaterial manualSolid()
{
    ConstituentMaterial m;
    m.setManualSolid();
    return m;
}

// Serves as the domain's record when its ID is 0 and, in Material mode, as the extra entry for the
// inside of hollow fibres.
ConstituentMaterial poreRecord()
{
    ConstituentMaterial m;
    m.setPore();
    return m;
}

// Halves away from zero, as the stored counts are meant.
std::int32_t roundedCount(double v)
{
    // A plain cast would cut off: 0.3 / 0.1 is 2.9999999999999996 in doubles and would give 2
    // voxels instead of 3.
    return static_cast<std::int32_t>(std::round(v));
}

}  // namespace

ChartaneCmd::ChartaneCmd() = default;

// Defined here because the header only forward-declares TADGenerator, and destroying the vector of
// unique_ptr needs the complete type.
ChartaneCmd::~ChartaneCmd()
{
    clearGenerators();
}

// The five vectors are parallel, with index i for one fibre type, so they are emptied together.
// Without this a second readParameters would append its types behind those of the first.
// m_materialIDs remains empty in Material mode.
void ChartaneCmd::clearGenerators()
{
    m_generators.clear();
    m_probabilities.clear();
    m_specificWeights.clear();
    m_materials.clear();
    m_materialIDs.clear();
}

int ChartaneCmd::modifiesStructure()
{
    // KeepStructure counts as it was read until checkPreconditions or adjustParameters clears it
    // for a run without InExisting, so the answer can change from 1 to 2 between reading and
    // running.
    return m_inExisting || m_keepStructure ? 1 : 2;
}

int ChartaneCmd::fiberMaterialID(int type) const
{
    const std::vector<std::int32_t> ids = m_constituentMaterials.getMaterialIDs();
    // Index 0 belongs to the matrix, so type 0 normally reads ids[1]. With a kept structure no
    // matrix entry is added: if init returned 3, the offset is 2 and type 0 reads ids[3], the
    // first entry after the kept ones. An index past the end gives 0.
    const std::size_t k = std::size_t(m_materialIdOffset + 1 + type);
    return k < ids.size() ? ids[k] : 0;
}

bool ChartaneCmd::readParameters(SettingsMap& map)
{
    clearGenerators();
    const int release = getRelease();
    // Tested after the old generators are gone, so a refused read leaves no fibre types behind.
    if (release < Release2012R2) {
        m_errorMessage =
            QStringLiteral("Chartane in Tessaro2013 and later is not compatible with macros from the 12R1 release.");
        return false;
    }
    // Settings below Release2015 are not asked for the two modes; they get fixed values, and the
    // fibre loop below turns their material numbers into IDs.
    if (release < Release2015) {
        m_materialMode = QStringLiteral("MaterialID");
        m_materialIDMode = QStringLiteral("MaterialIDPerMaterial");
    } else {
        m_materialMode = map.getString("MaterialMode");
        m_materialIDMode = map.getString("MaterialIDMode");
    }
    // Only "Material" names the materials by block; fibre types of any other
    // mode carry material IDs.
    const bool idMode = m_materialMode == QLatin1String("MaterialID");
    const bool materialMode = m_materialMode == QLatin1String("Material");
    // Below Release2017 two flags stand for this one and either turns saving on; the second is
    // looked up only from Release2013 on.
    if (release >= Release2017)
        m_saveStructure = map.getBool("SaveStructure");
    else
        m_saveStructure = map.getBool("SaveAsTAD") || (release >= Release2013 && map.getBool("SaveAsTST"));

    m_domainMaterialID = 0;
    // This release gives lengths instead of a domain block, and the height is the mean of both
    // sides: 0.002 and 0.004 at a voxel length of 1e-5 give 200 x 400 x 300 voxels. A voxel length
    // of 0 or less gives counts of 0 rather than a division by zero.
    if (release == Release2012R2) {
        const double v = map.getDouble("VoxelLength");
        const double a = map.getDouble("LengthX");
        const double b = map.getDouble("LengthY");
        const auto count = [v](double length) { return v > 0.0 ? roundedCount(length / v) : 0; };
        m_domain.setByVoxelNumber(Vec3<double>(0, 0, 0), count(a), count(b), count((a + b) / 2.0), v,
                                  {true, true, false});
    } else {
        m_domain.read(map, release, QStringLiteral("automatic"));
        // The height from the settings is replaced by a single slice; without InExisting,
        // initDomainHeight chooses the working height later.
        m_domain.setNZ(1);
        // In all other cases the ID stays 0, which setUpLayDownMaterials takes as a domain of pore
        // space.
        if (idMode && release >= Release2015)
            m_domainMaterialID = map.getInt("Domain:MaterialID");
    }

    setResultFileName(map.getString("ResultFileName"));
    m_recordIntermediateResult = map.getBool("RecordIntermediateResult");
    m_saveTadStep = map.getInt("SaveTadStep");
    m_percentageType = map.getInt("PercentageType");
    logDebug("   The percentage type = %d.\n", m_percentageType);
    m_randomSeed = map.getInt("RandomSeed");
    m_numberOfFiberTypes = map.getInt("NumberOfFiberTypes");
    m_isolationDistance = map.getDouble("IsolationDistance");
    m_grammage = map.getDouble("Grammage");
    // For this release the target is always a grammage and overlap goes by isolation distance, so
    // neither is looked up; LayDownMode 1 means laying onto the structure in memory.
    if (release == Release2012R2) {
        m_numberOfObjects = 0;
        m_overlapMode = QStringLiteral("IsolationDistance");
        m_stoppingCriterion = QStringLiteral("Grammage");
        m_inExisting = map.getInt("LayDownMode") == 1;
    } else {
        m_numberOfObjects = map.getInt("NumberOfObjects");
        m_overlapMode = map.getString("OverlapMode");
        m_stoppingCriterion = map.getString("StoppingCriterion");
        m_inExisting = map.getBool("InExisting");
    }
    m_keepStructure = map.getBool("KeepStructure");
    m_deformFibers = map.getBool("DeformFibers");
    m_numberOfShifts = map.getInt("NumberOfShifts");
    m_numberOfRotations = map.getInt("NumberOfRotations");
    m_numberOfDeformations = map.getInt("NumberOfDeformations");
    m_shiftMaxAngle = map.getDouble("ShiftMaxAngle");
    m_rotationMaxAngle = map.getDouble("RotationMaxAngle");
    m_targetSvp = 0.0;

    // Set even when no overlap material is read, so that a value from an earlier read cannot
    // survive.
    m_overlapMaterial = manualSolid();
    if (release >= Release2015 && materialMode)
        m_overlapMaterial.read(map, release, QStringLiteral("OverlapMaterial"));

    for (int n = 1; n <= m_numberOfFiberTypes; ++n) {
        const QString block = fiberTypeBlock(n);
        // Keys are looked up inside the block from here on, including those that
        // TADGenerator::create reads, so the pop has to come after the generator is made.
        map.push(block);
        if (release < Release2015) {
            m_materials.push_back(manualSolid());
            const int m = map.getInt("Material");
            // The numbers 1 to 4 become the single bits 1, 2, 4 and 8, so material 3 gives 1 << 2
            // = 4. Anything outside that range gives 0 instead of an invalid shift.
            m_materialIDs.push_back(m >= 1 && m <= 4 ? 1 << (m - 1) : 0);
        } else if (materialMode) {
            ConstituentMaterial material;
            material.read(map, release, QStringLiteral("Material"));
            m_materials.push_back(material);
        } else {
            // The record is only a placeholder that keeps m_materials as long as the other
            // vectors; the ID on the next line is what counts in this mode.
            m_materials.push_back(manualSolid());
            m_materialIDs.push_back(map.getInt("MaterialID"));
        }
        m_probabilities.push_back(map.getDouble("Probability"));
        const double weight = map.getDouble("SpecificWeight");
        // Older settings hold the weight in a unit a thousand times smaller, so 1500 is stored as
        // 1.5.
        m_specificWeights.push_back(release < Release2015 ? weight / 1000.0 : weight);
        // The lay-down places the fibres itself: variant 3 keeps the compact
        // generators' centre distributions out of the block and the checks.
        std::unique_ptr<TADGenerator> generator = TADGenerator::create(map, release, 3);
        // Popped before the null test, so the map is also balanced when the method returns early.
        map.pop(block);
        if (!generator) {
            m_errorMessage = QStringLiteral("Could not create fiber generator no %1").arg(n);
            // The failing type has already entered the other vectors, so m_generators is now one
            // entry shorter than they are.
            return false;
        }
        m_generators.push_back(std::move(generator));
    }
    logDebug("The stopping criterion is: %s.\n", qPrintable(m_stoppingCriterion));
    logDebug("The aim SVP is: %le.\n", m_targetSvp);
    logDebug("The aim Grammage is: %le.\n", m_grammage);
    // Short names become the long ones that the rest of the code compares with. Only
    // NumberOfObjects and Grammage pass checkParameters, so SVP is turned down there.
    if (m_stoppingCriterion == QLatin1String("SVP"))
        m_stoppingCriterion = QStringLiteral("SolidVolumePercentage");
    else if (m_stoppingCriterion == QLatin1String("Number"))
        m_stoppingCriterion = QStringLiteral("NumberOfObjects");
    return true;
}

bool ChartaneCmd::writeParameters(SettingsMap& map)
{
    const bool idMode = m_materialMode == QLatin1String("MaterialID");
    const bool materialMode = m_materialMode == QLatin1String("Material");
    map.put("MaterialMode", m_materialMode);
    map.put("MaterialIDMode", m_materialIDMode);
    m_domain.write(map, getRelease(), QStringLiteral("automatic"));
    if (idMode && getRelease() >= Release2015)
        map.put("Domain:MaterialID", int(m_domainMaterialID));
    map.put("ResultFileName", getResultFileName());
    map.put("SaveStructure", m_saveStructure);
    map.put("RecordIntermediateResult", m_recordIntermediateResult);
    map.put("SaveTadStep", m_saveTadStep);
    map.put("PercentageType", m_percentageType);
    map.put("RandomSeed", m_randomSeed);
    map.put("NumberOfFiberTypes", m_numberOfFiberTypes);
    map.put("IsolationDistance", m_isolationDistance);
    map.put("Grammage", m_grammage);
    map.put("NumberOfObjects", m_numberOfObjects);
    map.put("OverlapMode", m_overlapMode);
    map.put("StoppingCriterion", m_stoppingCriterion);
    map.put("InExisting", m_inExisting);
    map.put("KeepStructure", m_keepStructure);
    map.put("DeformFibers", m_deformFibers);
    map.put("NumberOfShifts", m_numberOfShifts);
    map.put("NumberOfRotations", m_numberOfRotations);
    map.put("NumberOfDeformations", m_numberOfDeformations);
    map.put("ShiftMaxAngle", m_shiftMaxAngle);
    map.put("RotationMaxAngle", m_rotationMaxAngle);
    if (materialMode)
        m_overlapMaterial.write(map, QStringLiteral("OverlapMaterial"));
    // The generators are the last of the parallel vectors to be filled, so counting by them keeps
    // every index valid even after a read that stopped halfway.
    for (std::size_t i = 0; i < m_generators.size(); ++i) {
        const QString block = fiberTypeBlock(int(i) + 1);
        map.push(block);
        // The same split as in readParameters: Material mode has records but no IDs, MaterialID
        // mode has IDs and placeholder records.
        if (materialMode)
            m_materials[i].write(map, QStringLiteral("Material"));
        else
            map.put("MaterialID", i < m_materialIDs.size() ? m_materialIDs[i] : 0);
        map.put("Probability", m_probabilities[i]);
        map.put("SpecificWeight", m_specificWeights[i]);
        m_generators[i]->writeToMap(map);
        map.pop(block);
    }
    return true;
}

// Changes nothing but the error text and stops at the first failed test. It needs only the values
// from readParameters, neither the structure in memory nor the material table.
bool ChartaneCmd::checkParameters()
{
    // Returns false itself, so a test can set its message and leave in one statement.
    const auto fail = [this](const QString& message) {
        m_errorMessage = message;
        return false;
    };
    if (m_numberOfFiberTypes < 1 || m_numberOfFiberTypes > 3)
        return fail(QStringLiteral("The number of fiber types must be positive and is limited to 3."));
    if (m_materialIDMode != QLatin1String("MaterialIDPerObjectType") &&
        m_materialIDMode != QLatin1String("MaterialIDPerMaterial"))
        return fail(
            QStringLiteral("The 'MaterialIDMode' must be 'MaterialIDPerObjectType' or 'MaterialIDPerMaterial'."));
    if (m_materialMode != QLatin1String("MaterialID") && m_materialMode != QLatin1String("Material"))
        return fail(QStringLiteral("The 'MaterialMode' must be 'Material' or 'MaterialID'."));
    // Runs after readParameters has lengthened the short names, so Number is accepted here as
    // NumberOfObjects.
    if (m_stoppingCriterion != QLatin1String("NumberOfObjects") && m_stoppingCriterion != QLatin1String("Grammage"))
        return fail(QStringLiteral("The stopping criterium must be 'NumberOfObjects' or 'Grammage'."));
    if (m_overlapMode != QLatin1String("ProhibitOverlap") && m_overlapMode != QLatin1String("IsolationDistance"))
        return fail(QStringLiteral("The overlap mode must be 'ProhibitOverlap' or 'IsolationDistance'."));
    QString message;
    if (!m_domain.check(message))
        return fail(message);
    return true;
}

// Tests what depends on the generators, the domain and the structure in memory. It also prepares
// the generators for the domain and sets up the materials, so it is more than a query and has to
// follow readParameters.
bool ChartaneCmd::checkPreconditions()
{
    double longest = 0.0;
    // Infinite fibres have no length to compare and are left out. If nothing else remains, longest
    // stays 0 and any domain of positive size passes.
    for (const auto& g : m_generators)
        if (const auto* paper = dynamic_cast<const PaperFiberGenerator*>(g.get()); paper && !paper->isInfinite())
            longest = std::max(longest, paper->length.maxValue());
    const Vec3<double> lengths = m_domain.lengths();
    // The lay-down domain is periodic in x and y, so a fibre as long as the shorter side could
    // reach its own periodic image. Equality already fails: a 2 mm fibre needs more than 2 mm.
    if (longest >= std::min(lengths.x, lengths.y)) {
        m_errorMessage = QStringLiteral(
            "For lay-down the maximal fiber length must be smaller than the domain size in X- and Y-direction.");
        return false;
    }
    if (m_inExisting && !TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    for (std::size_t i = 0; i < m_generators.size(); ++i) {
        TADGenerator& generator = *m_generators[i];
        // Cleared so that a failure shows the text of this call and not one left over from an
        // earlier check.
        generator.errorText.clear();
        if (!generator.prepareDomain(m_domain)) {
            m_errorMessage = generator.errorText;
            return false;
        }
        QString message;
        if (!generator.checkMinimalSize(m_domain, message)) {
            m_errorMessage =
                QStringLiteral("Objects of type %1 are too small to pile for the given voxel length:\n").arg(i + 1) +
                message;
            return false;
        }
        message.clear();
        // Objects that are too large are a matter of judgement, unlike those that are too small:
        // the user is asked, yes is the default and only a plain no ends the check.
        if (!generator.checkMaximalSize(m_domain, true, 2, message)) {
            const unsigned answer =
                messageBoxQuestion(nullptr, QStringLiteral("Pile TAD"),
                                   message + QStringLiteral("\nDo you still want to pile?"), MsgYes | MsgNo, MsgYes);
            if (answer == MsgNo) {
                m_errorMessage = QStringLiteral("The creation of the geometry was stopped!");
                return false;
            }
        }
    }
    // The limit is checked on the materials the run will use; before this
    // they are not set up and every ID passed. adjustParameters sets them up
    // again and finds nothing left to replace in the data base.
    if (!m_inExisting)
        m_keepStructure = false;
    setUpLayDownMaterials();
    QString message;
    if (!m_constituentMaterials.checkMaterialIDLimit(message)) {
        m_errorMessage = message;
        return false;
    }
    return true;
}

// Corrects and warns instead of failing, so it always returns true. The domain can differ
// afterwards from the one that was read.
bool ChartaneCmd::adjustParameters()
{
    // Reset first: set up with KeepStructure and no structure to keep, the
    // material list would lose the matrix and the fibres would get ID 0.
    if (!m_inExisting)
        m_keepStructure = false;
    setUpLayDownMaterials();
    if (m_inExisting) {
        TS& core = TS::instance();
        const Domain* current = core.getDomain();
        // Only {true, true, false} fits a lay-down. With any other periodicity the analytic data
        // in memory is dropped after the warning; a missing domain is passed over.
        if (current && (!current->periodic[0] || !current->periodic[1] || current->periodic[2])) {
            messageBoxWarning(nullptr, QStringLiteral("Chartane"),
                              QStringLiteral("The periodicity of the current geometry domain is not compartible with "
                                             "Chartane.\nThis may lead to artifacts at the boundaries.\n"
                                             "Tad-Data in memory is deleted."));
            core.clearTAD();
        }
    }
    if (!m_domain.periodic[0] || !m_domain.periodic[1]) {
        messageBoxWarning(nullptr, QStringLiteral("Chartane"),
                          QStringLiteral("For the lay-down the geometry must be periodic in the paper-plane!\n"
                                         "The periodicity is adjusted."));
        // Sets all three directions, so a domain that was also periodic in z is corrected here and
        // skips the second warning: {true, false, true} brings one message, as does {true, true,
        // true} through the next test.
        m_domain.periodic = {true, true, false};
    }
    if (m_domain.periodic[2]) {
        messageBoxWarning(nullptr, QStringLiteral("Chartane"),
                          QStringLiteral("For Chartane the geometry is not allowed to be periodic perpendicular to "
                                         "the paper-plane!\nThe periodicity is adjusted."));
        m_domain.periodic[2] = false;
    }
    return true;
}

void ChartaneCmd::checkDataBaseMaterials()
{
    const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
    // A record of type 0 or one named Manual never counts as unknown. Since the replacement is
    // Manual, a second pass finds nothing more to replace and shows no second warning.
    const auto unknown = [&dataBase](const ConstituentMaterial& m) {
        return m.materialType != 0 && m.solidName != QLatin1String("Manual") &&
               !dataBaseContainsMaterial(m.solidName, dataBase);
    };
    QString message;
    for (ConstituentMaterial& m : m_materials) {
        if (!unknown(m))
            continue;
        message += QStringLiteral("Object material '") + m.solidName +
                   QStringLiteral(" was not found in the selected data-base.\n");
        m = manualSolid();
    }
    const ConstituentMaterial matrix = m_domain.getMatrixMaterial();
    // The matrix is held here as a copy, so the replacement has to go back through the domain's
    // setter.
    if (unknown(matrix)) {
        message += QStringLiteral("Domain material '") + matrix.solidName +
                   QStringLiteral(" was not found in the selected data-base.\n");
        m_domain.setMatrixMaterial(manualSolid());
    }
    // The overlap material takes part only with a negative isolation distance.
    // setUpLayDownMaterials uses the same condition to list it, and the two have to stay in step.
    if (m_overlapMode == QLatin1String("IsolationDistance") && m_isolationDistance < 0.0 &&
        unknown(m_overlapMaterial)) {
        message += QStringLiteral("Overlap material '") + m_overlapMaterial.solidName +
                   QStringLiteral(" was not found in the selected data-base.\n");
        m_overlapMaterial = manualSolid();
    }
    // The names are collected first so that the user gets one message box for all of them.
    if (!message.isEmpty()) {
        message += QStringLiteral("Set material(s) to 'Manual'.");
        messageBoxWarning(nullptr, QStringLiteral("TadPile"), message);
    }
}

// Rebuilds the material table and the domain's overlap and hollow IDs. The order of the list is
// fixed: matrix unless the structure is kept, fibre types, overlap material, inner pore.
// fiberMaterialID counts from the front and the overlap and hollow IDs are taken from the back.
// Callers clear m_keepStructure beforehand when there is nothing to keep.
void ChartaneCmd::setUpLayDownMaterials()
{
    m_constituentMaterials = ConstituentMaterials();
    m_innerMaterial = false;
    m_materialIdOffset = 0;
    if (m_materialMode != QLatin1String("MaterialID")) {
        checkDataBaseMaterials();
        std::vector<ConstituentMaterial> list;
        if (!m_keepStructure)
            list.push_back(m_domain.getMatrixMaterial());
        for (std::size_t i = 0; i < m_generators.size(); ++i) {
            list.push_back(m_materials[i]);
            m_innerMaterial = m_innerMaterial || m_generators[i]->hasInnerMaterial();
        }
        if (m_overlapMode == QLatin1String("IsolationDistance") && m_isolationDistance < 0.0)
            list.push_back(m_overlapMaterial);
        const ConstituentMaterial matrix =
            m_keepStructure ? TS::instance().getConstituentMaterial(0) : m_domain.getMatrixMaterial();
        // With a matrix of type 0 the inside of hollow fibres needs no entry of its own, and
        // HollowMaterialID becomes 0 below.
        if (matrix.materialType == 0)
            m_innerMaterial = false;
        if (m_innerMaterial)
            list.push_back(poreRecord());
        // Entries of type 0 and 2 take over the fluid of the front entry, so they all name the
        // same one. The front is the matrix, or the first fibre type when the structure is kept.
        if (!list.empty() && list.front().hasFluid) {
            const ConstituentMaterial first = list.front();
            for (ConstituentMaterial& m : list)
                if (m.materialType == 0 || m.materialType == 2) {
                    m.hasFluid = first.hasFluid;
                    m.fluidName = first.fluidName;
                }
        }
        // The kept materials come first in the table. The minus 1 makes up for the missing matrix
        // entry, because fiberMaterialID adds 1 for it.
        if (m_keepStructure)
            m_materialIdOffset = m_constituentMaterials.init(true) - 1;
        m_constituentMaterials.setReservedMaterialIDs(m_innerMaterial ? 2 : 1);
        m_constituentMaterials.setMaterialIDMode(m_materialIDMode);
        m_constituentMaterials.assignMaterialIDs(list);
        const std::vector<std::int32_t> ids = m_constituentMaterials.getMaterialIDs();
        m_domain.OverlapMode = 3;
        // Read from the end of the list: for ids {0, 1, 2, 3} the overlap ID is 3 and the hollow
        // ID 0 without an inner pore, but 2 and 3 with one, since the pore record was added last.
        if (m_innerMaterial && ids.size() >= 2) {
            m_domain.OverlapMaterialID = ids[ids.size() - 2];
            m_domain.HollowMaterialID = ids.back();
        } else {
            m_domain.OverlapMaterialID = ids.empty() ? 0 : ids.back();
            m_domain.HollowMaterialID = 0;
        }
        return;
    }
    std::vector<std::int32_t> ids;
    std::vector<ConstituentMaterial> list;
    // ID 0 leads the list whatever the domain's ID is, so the fibres start at index 1 as
    // fiberMaterialID expects.
    if (!m_keepStructure) {
        ids.push_back(0);
        list.push_back(m_domainMaterialID == 0 ? poreRecord() : manualSolid());
    }
    for (std::size_t i = 0; i < m_generators.size(); ++i) {
        ids.push_back(i < m_materialIDs.size() ? m_materialIDs[i] : 0);
        list.push_back(manualSolid());
        m_innerMaterial = m_innerMaterial || m_generators[i]->hasInnerMaterial();
    }
    // The domain's own ID goes behind the fibres: domain ID 3 with fibre IDs 1 and 2 gives {0, 1,
    // 2, 3}, with the pore record under 3 and a manual solid under 0.
    if (m_domainMaterialID != 0) {
        ids.push_back(m_domainMaterialID);
        list.push_back(poreRecord());
    }
    m_constituentMaterials.setMaterialIDMode(m_materialIDMode);
    if (m_keepStructure)
        m_materialIdOffset = m_constituentMaterials.init(true) - 1;
    m_constituentMaterials.setMaterials(list, ids);
    m_domain.OverlapMode = 0;
    m_domain.OverlapMaterialID = 15;
    // Hollow space shares the domain's ID, 0 included, so this mode adds no pore entry for it.
    m_domain.HollowMaterialID = m_domainMaterialID;
}

}  // namespace tessaro
