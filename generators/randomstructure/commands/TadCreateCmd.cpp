/*
 * Generates a random structure: a parameter set becomes generators, their objects are placed one
 * after the other in a working grid until a stop criterion is met, and the placed objects are
 * written as the new structure with a report. The steps build on each other in the order
 * readParameters, checkParameters, checkPreconditions, adjustParameters, run. While objects are
 * placed, a voxel holds one bit per generator; assembleResult voxelizes again with material IDs.
 * m_lists keeps the objects by generator, m_voxelLists their voxels in the same order. The core's
 * structure is replaced late, so a failed placing leaves it as it was.
 */
#include "generators/randomstructure/commands/TadCreateCmd.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/TSUtilityLib/Timer.h"
#include "core/results/Release.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectediting/ObjectDirections.h"
#include "generators/objectgenerators/BoxGenerator.h"
#include "generators/objectgenerators/BundleInfFiberGenerator.h"
#include "generators/objectgenerators/BundleShortFiberGenerator.h"
#include "generators/objectgenerators/CombinedGenerator.h"
#include "generators/objectgenerators/EllipsoidGenerator.h"
#include "generators/objectgenerators/GenerationFunctions.h"
#include "generators/objectgenerators/InfFiberGenerator.h"
#include "generators/objectgenerators/PaperFiberGenerator.h"
#include "generators/objectgenerators/PlanarPolyhedronGenerator.h"
#include "generators/objectgenerators/PyramidGenerator.h"
#include "generators/objectgenerators/ShortFiberGenerator.h"
#include "generators/objectgenerators/TADGenerator.h"
#include "core/text/TextFormat.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "generators/randomstructure/GenerationTally.h"
#include "generators/randomstructure/LargestComponent.h"
#include "generators/randomstructure/TadCreateChecks.h"
#include "generators/randomstructure/TadCreateMaterials.h"
#include "generators/randomstructure/TadCreateOldReleases.h"
#include "generators/randomstructure/TadCreateRules.h"
#include "structure/grid/VG.h"
#include "structure/materials/DensityProperty.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <optional>

namespace tessaro {

namespace {

bool isChartane(int variant)
{
    return variant == int(TadCreateVariant::Chartane);
}

// Built-in defaults of the three modules.
struct VariantDefaults {
    const char* criterion;
    int count;
    double svp;
    double grammage;
    double density;
    double isolation;
    int seed;
    const char* resultFile;
};

// Used where a set lacks the key, in the units writeParameters names: percent, g/m^2, g/cm^3 and
// m. The last return also serves a variant value that is neither Psammel nor Chartane, so an
// unknown value gets the Nemavo numbers.
VariantDefaults defaultsOf(int variant)
{
    if (variant == int(TadCreateVariant::Psammel))
        return {"SolidVolumePercentage", 100, 35.0, 10.0, 1.0, 0.0, 45, "PsammelCreate.tsr"};
    if (isChartane(variant))
        return {"Grammage", 1000, 15.0, 40.0, 0.0, -1.2e-05, 62, "CreatePaper.tsr"};
    return {"SolidVolumePercentage", 100, 10.0, 10.0, 0.0, 0.0, 47, "Nemavo.tsr"};
}

// Beyond this the placed objects' voxel lists are given up and the result is
// sampled afresh: a large run would otherwise hold several times its grid.
constexpr std::size_t kVoxelListByteLimit = std::size_t(1) << 30;

// Counts the list object and its elements, not spare capacity. m_voxelListBytes is raised and
// lowered by this same sum, so a list must keep its length between the two calls or the total
// drifts.
std::size_t voxelListBytes(const std::vector<VoxelCoord>& list)
{
    return sizeof(list) + list.size() * sizeof(VoxelCoord);
}

// Objects drawn in the loop's order ahead of their placing and sampled side
// by side on the voxelizer's threads. Where the loop would not have drawn
// them, they are taken back, so the stream stays that of one object after
// the other.
class DrawAhead
{
public:
    // At least one thread is assumed, so a batch never has size 0. The first batch has 16 objects
    // per thread, 128 for 8 threads; fill sets later sizes from the voxel counts it finds.
    explicit DrawAhead(int threads) : m_threads(std::size_t(std::max(threads, 1))), m_count(16 * m_threads) {}

    // One object drawn ahead. The state before creation lies after the choice of type, so
    // redrawCurrent can repeat the creation without choosing again; the state after creation is
    // where the stream stood before the next type was chosen.
    struct Drawn {
        int type = 0;
        std::unique_ptr<BaseTAD> object;
        RandomNumberGenerator beforeCreate;
        RandomNumberGenerator afterCreate;
        std::vector<VoxelCoord> voxels;
        bool sampled = false;
        std::exception_ptr error;
    };

    // Also true before the first batch and after redrawCurrent or dropRest, when both numbers are
    // 0; the loop then calls fill.
    bool exhausted() const { return m_next == m_drawn.size(); }

    // choose() draws a type, create(type) its object. A failed object ends
    // the batch: the loop reports it when it gets there.
    template <class Choose, class Create>
    void fill(Choose choose, Create create, Voxelizer& voxelizer)
    {
        m_drawn.clear();
        m_next = 0;
        std::vector<const BaseTAD*> objects;
        for (std::size_t i = 0; i < m_count; ++i) {
            Drawn d;
            d.type = choose();
            d.beforeCreate = randomGeneratorState();
            d.object = create(d.type);
            d.afterCreate = randomGeneratorState();
            const bool failed = !d.object;
            if (!failed)
                objects.push_back(d.object.get());
            // The failed entry is stored too, with its null object, but it is missing from the
            // list to be sampled. As it is the last one, index i still means the same object in
            // both lists below.
            m_drawn.push_back(std::move(d));
            if (failed)
                break;
        }
        std::vector<std::vector<VoxelCoord>> lists;
        std::vector<char> ok;
        std::vector<std::exception_ptr> errors;
        voxelizer.sampleObjects(objects, lists, ok, errors);
        std::size_t voxels = 0;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            voxels += lists[i].size();
            m_drawn[i].voxels = std::move(lists[i]);
            m_drawn[i].sampled = ok[i] != 0;
            m_drawn[i].error = errors[i];
        }
        // Each batch costs a parallel region, which on a loaded machine
        // waits for descheduled threads: batches as long as their lists stay
        // near kVoxels.
        constexpr std::size_t kVoxels = std::size_t(1) << 22;
        const std::size_t perObject = std::max<std::size_t>(voxels / std::max<std::size_t>(objects.size(), 1), 1);
        // Cases for 8 threads: 500 voxels per object would allow 8388 objects, cut to 1024; 100000
        // allow 41; 1000000 allow 4, raised to 16. The upper limit grows with the threads as well,
        // because std::clamp needs it not to lie below the lower one.
        m_count = std::clamp(kVoxels / perObject, 2 * m_threads, std::max<std::size_t>(1024, 2 * m_threads));
    }

    // Call it only while exhausted() is false. The reference points into the batch and is valid
    // until fill, redrawCurrent or dropRest clears it; m_current remembers the entry for the
    // latter two.
    Drawn& take()
    {
        m_current = m_next++;
        return m_drawn[m_current];
    }

    // The object taken last is to be placed anew: the stream goes back to
    // just before it was created and it is created again, so that its
    // generator holds what placing needs; the objects after it are dropped.
    template <class Create>
    std::unique_ptr<BaseTAD> redrawCurrent(Create create)
    {
        if (m_drawn.empty())
            return nullptr;
        const Drawn& d = m_drawn[m_current];
        // Starting from the saved state repeats the draws of the first creation, and the stream
        // then stands where it would without drawing ahead. d refers into the batch, so the
        // clearing has to wait until the object is created.
        setRandomGeneratorState(d.beforeCreate);
        std::unique_ptr<BaseTAD> object = create(d.type);
        m_drawn.clear();
        m_next = 0;
        return object;
    }

    // The loop ends: the stream goes back to just after the object taken last.
    void dropRest()
    {
        if (!m_drawn.empty())
            setRandomGeneratorState(m_drawn[m_current].afterCreate);
        m_drawn.clear();
        m_next = 0;
    }

    // Tells the loop whether the object in hand comes from a batch still held. It is false without
    // drawing ahead and after redrawCurrent, so an object is created a second time at most once.
    bool holdsDraws() const { return !m_drawn.empty(); }

private:
    std::size_t m_threads;
    std::size_t m_count;
    std::vector<Drawn> m_drawn;
    std::size_t m_next = 0;
    std::size_t m_current = 0;
};

} // namespace

TadCreateCmd::TadCreateCmd(int variant) : m_variant(variant) {}

TadCreateCmd::~TadCreateCmd()
{
    clearGenerators();
}

// Entry i of these lists belongs to generator i. They are emptied together, so reading a second
// set cannot leave entries of the first behind.
void TadCreateCmd::clearGenerators()
{
    m_generators.clear();
    m_probability.clear();
    m_specificWeight.clear();
    m_materialID.clear();
    m_material.clear();
}

int TadCreateCmd::modifiesStructure()
{
    return tadCreateModifiesStructure(m_inExisting, m_keepStructure);
}

QString TadCreateCmd::name()
{
    return tadCreateCommandName(m_variant);
}

QString TadCreateCmd::countKey() const
{
    return isChartane(m_variant) ? QStringLiteral("NumberOfFiberTypes") : QStringLiteral("NumberOfGenerators");
}

QString TadCreateCmd::generatorKey(int i) const
{
    return isChartane(m_variant) ? QStringLiteral("FiberType%1").arg(i + 1) : QStringLiteral("Generator%1").arg(i + 1);
}

// Fills the members from the map and builds one generator per block. The map's own error state is
// asked once, after the last read, so a faulty value does not stop the reading at once. A false
// return can leave the members half filled; the next call starts from empty lists.
bool TadCreateCmd::readParameters(SettingsMap& map)
{
    clearGenerators();
    // Has to live as long as the map is read. Its destructor gives the older keys back, on the
    // early returns as well.
    const OlderTadCreateParameters older(map, getRelease(), m_variant);
    if (!older.converted()) {
        m_errorMessage = older.errorText();
        return false;
    }
    const bool chartane = isChartane(m_variant);
    const VariantDefaults def = defaultsOf(m_variant);
    // Sets before 2014 keep the domain in a "World" block; converted older
    // sets and the present ones in "Domain".
    const QString domainBlock = getRelease() < Release2014 && map.contains(QStringLiteral("World:VoxelLength"))
        ? QStringLiteral("World")
        : QString(keys::Domain);
    m_domain.read(map, getRelease(), domainBlock);
    if (chartane)
        m_layerHeight = map.getDouble(keys::LayerHeight, 0.0001);
    m_maximalTime = map.getDouble(keys::MaximalTime, 6.0);
    m_overlapMode = map.getString(keys::OverlapMode, QStringLiteral("AllowOverlap"));
    m_stoppingCriterion = map.getString(keys::StoppingCriterion, QString::fromLatin1(def.criterion));
    m_numberOfObjects = int(map.getDouble(keys::NumberOfObjects, def.count));
    m_svpTarget = map.getDouble(keys::SolidVolumePercentage, def.svp);
    m_grammageTarget = map.getDouble(keys::Grammage, def.grammage);
    if (!chartane)
        m_densityTarget = map.getDouble(keys::Density, def.density);
    m_saveTadStep = int(map.getDouble(keys::SaveTadStep, 1));
    m_recordIntermediate = map.getBool(keys::RecordIntermediateResult, false);
    m_inExisting = map.getBool(keys::InExisting, false);
    m_keepStructure = map.getBool(keys::KeepStructure, false);
    // Set back first, so that options of an earlier set do not linger. The angle of 60 holds
    // unless the block is read, which happens only outside Chartane and when the block has an
    // iteration count.
    m_removeOverlap = RemoveOverlapOptions();
    m_removeOverlap.MaximalAngle = 60.0;
    if (!chartane && map.contains(keys::path(keys::RemoveOverlap, keys::Iterations)))
        m_removeOverlap.read(map, getRelease());
    m_isolationDistance = map.getDouble(keys::IsolationDistance, def.isolation);
    m_percentageType = int(map.getDouble(keys::PercentageType, 1));
    m_saveStructure = map.getBool(keys::SaveStructure, true);
    m_randomSeed = int(map.getDouble(keys::RandomSeed, def.seed));
    m_resultFileName = map.getString(keys::ResultFileName, QString::fromLatin1(def.resultFile));
    m_materialMode = map.getString(keys::MaterialMode, QStringLiteral("Material"));
    m_materialIDMode = map.getString(keys::MaterialIDMode, QStringLiteral("MaterialIDPerObjectType"));
    m_overlapMaterial.setManualSolid();
    m_matrixDensity = map.getDouble(keys::MatrixDensity, 0.0);
    const bool idMode = m_materialMode == QLatin1String("MaterialID");
    // legacyMaterialID comes from the domain, so this line must follow m_domain.read. In ID mode
    // it is merely the fallback when the domain block has no material ID.
    m_matrixMaterialID = m_domain.legacyMaterialID;
    if (idMode)
        m_matrixMaterialID = int(map.getDouble(keys::path(keys::Domain, keys::MaterialID), m_matrixMaterialID));
    else if (map.contains(keys::path(keys::OverlapMaterial, keys::Type))
             || map.contains(keys::path(keys::OverlapMaterial, keys::Name)))
        // Without a block the manual solid stays, rather than an undefined
        // material that the data-base check would then report.
        m_overlapMaterial.read(map, getRelease(), keys::OverlapMaterial);
    // IDs assigned for an earlier set no longer fit. Until setUpMaterials has run again,
    // generatorMaterialID answers -1; run calls it if adjustParameters has not.
    m_materialsReady = false;
    const int n = int(map.getDouble(countKey(), 2));
    for (int i = 0; i < n; ++i) {
        const QString key = generatorKey(i);
        map.push(key);
        // m_material gets an entry in both modes, a default one in ID mode, because
        // writeManualDensities walks it by generator index; m_materialID is filled in ID mode
        // only.
        if (idMode) {
            m_materialID.push_back(int(map.getDouble(keys::MaterialID, 1)));
            m_material.push_back(ConstituentMaterial());
        } else {
            ConstituentMaterial material;
            material.read(map, getRelease(), keys::Material);
            m_material.push_back(material);
        }
        m_probability.push_back(map.getDouble(keys::Probability, 0.5));
        m_specificWeight.push_back(map.getDouble(keys::SpecificWeight, 2.58));
        auto generator = TADGenerator::create(map, getRelease(), m_variant);
        // Popped before the null test, so the error return leaves the map's prefix as it was.
        map.pop(key);
        if (!generator) {
            m_errorMessage = (chartane ? QStringLiteral("Could not create fiber generator no %1")
                                       : QStringLiteral("Could not create generator no %1"))
                                 .arg(i + 1);
            return false;
        }
        m_generators.push_back(std::move(generator));
    }
    m_stoppingCriterion = normalizedStopCriterion(m_stoppingCriterion);
    if (map.hasError()) {
        m_errorMessage = map.errorText();
        return false;
    }
    return true;
}

// Writes what readParameters reads back. Chartane has its own order of keys and a layer height,
// and leaves out the density and the remove-overlap block, which readParameters does not read for
// it either. Depending on the material mode, either IDs or material blocks are written for the
// generators, never both.
bool TadCreateCmd::writeParameters(SettingsMap& map)
{
    const bool chartane = isChartane(m_variant);
    m_domain.write(map, getRelease(), keys::Domain);
    if (chartane) {
        map.put(keys::LayerHeight, m_layerHeight, QStringLiteral("m"));
        map.put(keys::StoppingCriterion, m_stoppingCriterion);
        map.put(keys::SolidVolumePercentage, m_svpTarget, QStringLiteral("%"));
        map.put(keys::Grammage, m_grammageTarget, QStringLiteral("g/m^2"));
        map.put(keys::SaveTadStep, m_saveTadStep);
        map.put(keys::RecordIntermediateResult, m_recordIntermediate);
        map.put(keys::InExisting, m_inExisting);
        map.put(keys::KeepStructure, m_keepStructure);
        map.put(keys::MaximalTime, m_maximalTime, QStringLiteral("h"));
        map.put(keys::OverlapMode, m_overlapMode);
        map.put(keys::NumberOfObjects, m_numberOfObjects);
    } else {
        map.put(keys::MaximalTime, m_maximalTime, QStringLiteral("h"));
        map.put(keys::OverlapMode, m_overlapMode);
        map.put(keys::StoppingCriterion, m_stoppingCriterion);
        map.put(keys::NumberOfObjects, m_numberOfObjects);
        map.put(keys::SolidVolumePercentage, m_svpTarget, QStringLiteral("%"));
        map.put(keys::Grammage, m_grammageTarget, QStringLiteral("g/m^2"));
        map.put(keys::Density, m_densityTarget, QStringLiteral("g/cm^3"));
        map.put(keys::SaveTadStep, m_saveTadStep);
        map.put(keys::RecordIntermediateResult, m_recordIntermediate);
        map.put(keys::InExisting, m_inExisting);
        map.put(keys::KeepStructure, m_keepStructure);
        m_removeOverlap.write(map);
    }
    const bool idMode = m_materialMode == QLatin1String("MaterialID");
    if (idMode && getRelease() > 3)
        map.put(keys::path(keys::Domain, keys::MaterialID), m_matrixMaterialID);
    map.put(keys::IsolationDistance, m_isolationDistance, QStringLiteral("m"));
    map.put(keys::PercentageType, m_percentageType);
    map.put(keys::SaveStructure, m_saveStructure);
    map.put(keys::RandomSeed, m_randomSeed);
    map.put(keys::ResultFileName, m_resultFileName);
    map.put(keys::MaterialMode, m_materialMode);
    map.put(keys::MaterialIDMode, m_materialIDMode);
    map.put(keys::MatrixDensity, m_matrixDensity, QStringLiteral("g/cm^3"));
    if (!idMode)
        m_overlapMaterial.write(map, keys::OverlapMaterial);
    map.put(countKey(), int(m_generators.size()));
    for (std::size_t i = 0; i < m_generators.size(); ++i) {
        const QString key = generatorKey(int(i));
        map.push(key);
        if (idMode)
            map.put(keys::MaterialID, m_materialID[i]);
        else
            m_material[i].write(map, keys::Material);
        map.put(keys::Probability, m_probability[i], QStringLiteral("1"));
        map.put(keys::SpecificWeight, m_specificWeight[i], QStringLiteral("g/cm^3"));
        m_generators[i]->writeToMap(map);
        map.pop(key);
    }
    return true;
}

namespace {

// An object that covers no voxel centre in this many placements in a row is
// too small for the voxel length; the run ends instead of trying until the
// time limit, whatever the size question was answered.
constexpr int kEmptyPlacementLimit = 1000;

bool yesToQuestion(const QString& text)
{
    return messageBoxQuestion(nullptr, QStringLiteral("Create TAD"), text, MsgYes | MsgNo, MsgYes) == MsgYes;
}

// The orientation distribution of the generator kinds that have one.
std::optional<OrientationDistribution> orientationOf(const TADGenerator& g)
{
    if (auto* s = dynamic_cast<const ShortFiberGenerator*>(&g))
        return s->orientationDistribution();
    if (auto* s = dynamic_cast<const InfFiberGenerator*>(&g))
        return s->orientationDistribution();
    if (auto* s = dynamic_cast<const EllipsoidGenerator*>(&g))
        return s->orientationDistribution();
    if (auto* s = dynamic_cast<const BoxGenerator*>(&g))
        return s->orientationDistribution();
    if (auto* s = dynamic_cast<const PyramidGenerator*>(&g))
        return s->orientationDistribution();
    if (auto* s = dynamic_cast<const PlanarPolyhedronGenerator*>(&g))
        return s->orientationDistribution();
    if (auto* s = dynamic_cast<const BundleShortFiberGenerator*>(&g))
        return s->orientationDistribution();
    if (auto* s = dynamic_cast<const BundleInfFiberGenerator*>(&g))
        return s->orientationDistribution();
    if (auto* s = dynamic_cast<const CombinedGenerator*>(&g))
        return s->orientationDistribution();
    // For a kind not listed, assembleResult leaves out the direction tensor. A new generator kind
    // with orientations needs a branch above to show up in the report.
    return std::nullopt;
}

// The deviation is in percentage points, not relative to the target: 0.35 realized for a target of
// 1/3 gives 1.67%. The sign is kept, and the colour is chosen from the same signed value.
QString errorTensorCell(double realized, double target)
{
    const double e = (realized - target) * 100.0;
    return QStringLiteral("<font color=") + deviationColour(e) + QStringLiteral(">") + QString::number(e, 'f', 2)
        + QStringLiteral("%</font>");
}

} // namespace

// m_firstNew is the index of the last material before the generators' own: the matrix for a new
// structure, the last one taken over for a kept structure. In the first case it is 0 and generator
// 0 gets ids[1]; with 3 materials taken over it is 2 and generator 0 gets ids[3]. -1 means that no
// ID is known.
int TadCreateCmd::generatorMaterialID(int i) const
{
    const std::vector<std::int32_t> ids = m_materials.getMaterialIDs();
    const std::size_t index = std::size_t(m_firstNew + i + 1);
    if (!m_materialsReady || m_firstNew + i + 1 < 0 || index >= ids.size())
        return -1;
    return ids[index];
}

// Tests the set on its own, without asking for the core's structure, and stops at the first
// problem with its text in m_errorMessage. The generator count comes first, then the
// distributions, the domain and the settings across generators; the grid size is last because it
// needs a domain that has passed its check.
bool TadCreateCmd::checkParameters()
{
    TadCreateCheckInput in;
    in.variant = m_variant;
    in.keepStructure = m_keepStructure;
    in.generatorCount = int(m_generators.size());
    in.stoppingCriterion = m_stoppingCriterion;
    in.overlapMode = m_overlapMode;
    in.materialIDMode = m_materialIDMode;
    in.materialMode = m_materialMode;
    in.matrixDensity = m_matrixDensity;
    in.probabilities = m_probability;
    in.specificWeights = m_specificWeight;
    in.svpTarget = m_svpTarget;
    QString message = checkTadCreateGeneratorCount(in);
    if (!message.isEmpty()) {
        m_errorMessage = message;
        return false;
    }
    for (auto& generator : m_generators) {
        if (!generator->checkDistributions()) {
            m_errorMessage = generator->errorText;
            return false;
        }
    }
    QString domainMessage;
    if (!m_domain.check(domainMessage)) {
        m_errorMessage = domainMessage;
        return false;
    }
    message = checkTadCreateSettings(in, m_denser);
    if (!message.isEmpty()) {
        m_errorMessage = message;
        return false;
    }
    // Kilobytes to bytes, multiplied in 64 bits: 16777216 KB, that is 16 GB, are 17179869184
    // bytes, more than 32 bits can hold.
    domainMessage =
        domainGridProblem(m_domain.getNX(), m_domain.getNY(), m_domain.getNZ(), totalMemoryKB() * std::uint64_t(1024));
    if (!domainMessage.isEmpty()) {
        m_errorMessage = domainMessage;
        return false;
    }
    return true;
}

// Checks what depends on the structure present and on the domain. The two size checks can be
// overruled by the user's Yes; the other problems end the command. A generator is prepared for the
// domain before its sizes are judged.
bool TadCreateCmd::checkPreconditions()
{
    const bool chartane = isChartane(m_variant);
    QString message;
    if (!chartane && !m_removeOverlap.check(message)) {
        m_errorMessage = message;
        return false;
    }
    const bool structurePresent = TS::instance().getVG() != nullptr;
    message = checkTadCreateStart(m_variant, m_layerHeight, m_inExisting, m_overlapMode, structurePresent);
    // Without a structure the kept materials would be none, and the first
    // generator would take the pore ID.
    if (message.isEmpty() && m_keepStructure && !structurePresent)
        message = QStringLiteral("'Keep Current Objects / Structure' cannot be chosen because no structure is present.");
    if (!message.isEmpty()) {
        m_errorMessage = message;
        return false;
    }
    for (std::size_t i = 0; i < m_generators.size(); ++i) {
        TADGenerator& generator = *m_generators[i];
        if (!generator.prepareDomain(m_domain)) {
            m_errorMessage = generator.errorText;
            return false;
        }
        QString reason;
        if (!generator.checkMinimalSize(m_domain, reason) && !yesToQuestion(minimalSizeQuestion(int(i) + 1, reason))) {
            m_errorMessage = minimalSizeRefusal();
            return false;
        }
        reason.clear();
        if (!generator.checkMaximalSize(m_domain, chartane, chartane ? 2 : 0, reason)
            && !yesToQuestion(maximalSizeQuestion(reason, m_overlapMode))) {
            m_errorMessage = maximalSizeRefusal();
            return false;
        }
    }
    if (!chartane && m_overlapMode == QLatin1String("RemoveOverlap") && m_removeOverlap.UseIsolationDistance
        && !checkIsolationSamples())
        return false;
    // run repeats this test, because adjustParameters sets the materials up in between.
    if (!m_materials.checkMaterialIDLimit(message)) {
        m_errorMessage = message;
        return false;
    }
    return true;
}

// Creates one object per generator, passes them through TadGeometry and asks the objects left
// after cutting whether they can grow. An unsuitable type is thus refused before the long placing
// instead of after it, when the removal would need to grow it.
bool TadCreateCmd::checkIsolationSamples()
{
    // The samples draw from the global generator; the run seeds it afresh.
    std::vector<std::unique_ptr<BaseTAD>> samples;
    for (auto& generator : m_generators) {
        std::unique_ptr<BaseTAD> sample = generator->createObject(m_domain);
        if (!sample) {
            m_errorMessage = QStringLiteral("Generating TAD failed: ") + generator->errorText;
            return false;
        }
        samples.push_back(std::move(sample));
    }
    TadGeometry geometry(m_domain, std::vector<int>(samples.size(), 1), samples);
    samples.clear();
    geometry.cutFibersToDomain();
    for (const auto& object : geometry.getObjects()) {
        if (!object->canGrow()) {
            m_errorMessage = QStringLiteral("The tad-object type ") + object->typeName()
                + QStringLiteral(" does not allow to use remove overlap with isolation distance.");
            return false;
        }
    }
    return true;
}

// The last step before run changes members rather than testing them: material IDs, probabilities
// and, where the run works with the present structure, the domain. It returns true in every case;
// problems are shown as warnings.
bool TadCreateCmd::adjustParameters()
{
    setUpMaterials();
    QString warning;
    if (normalizeProbabilities(m_probability, warning) && !warning.isEmpty())
        messageBoxWarning(nullptr, QStringLiteral("TadCreate"), warning);
    logDebug("   - adjust 3: overlap material ID: %d.\n", int(m_domain.OverlapMaterialID));
    // Must come before the periodicity warning, which reads m_domain.periodic and should judge the
    // domain the run will use.
    if (TS::instance().getVG() && (m_overlapMode == QLatin1String("ProhibitWithExisting") || m_inExisting))
        adoptCoreDomain(m_domain);
    QString title;
    const QString periodic = nonPeriodicWarning(m_variant, m_overlapMode, m_domain.periodic[0], m_domain.periodic[1],
                                                m_domain.periodic[2], title);
    if (!periodic.isEmpty())
        messageBoxWarning(nullptr, title, periodic);
    logDebug("   - adjust 4: overlap material ID: %d.\n", int(m_domain.OverlapMaterialID));
    return true;
}

// Called only when the set gives materials instead of IDs, so ID mode works without a data-base.
// The matrix is a copy, which replaceUnknownMaterials may change, so it has to be set back into
// the domain. One warning covers the generators, the matrix and the overlap material together.
void TadCreateCmd::checkMaterialsInDataBase()
{
    const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
    ConstituentMaterial matrix = m_domain.getMatrixMaterial();
    const QString message = replaceUnknownMaterials(
        m_material, matrix, m_overlapMaterial,
        [&dataBase](const QString& name) { return dataBaseContainsMaterial(name, dataBase); });
    m_domain.setMatrixMaterial(matrix);
    if (!message.isEmpty())
        messageBoxWarning(nullptr, QStringLiteral("TadPile"), message);
}

// Rebuilds the material list from scratch, and from it the IDs that the domain holds for overlaps
// and cavities. m_materialsReady is set last, after both branches, since generatorMaterialID
// trusts the list and m_firstNew from then on.
void TadCreateCmd::setUpMaterials()
{
    m_matrixIDFlag = false;
    m_materials = ConstituentMaterials();
    std::vector<bool> inner;
    for (const auto& generator : m_generators)
        inner.push_back(generator->hasInnerMaterial());
    const int taken = m_materials.init(m_keepStructure);
    // Nothing to take over (no structure reachable): the run's materials
    // start with the matrix as for a new structure.
    const bool keep = m_keepStructure && taken > 0;
    m_firstNew = keep ? taken - 1 : 0;
    if (m_materialMode == QLatin1String("MaterialID")) {
        const MaterialIDSetUp s = setUpMaterialIDs(m_materialID, inner, m_matrixMaterialID, keep);
        m_hollow = s.hollow;
        m_materials.setMaterialIDMode(m_materialIDMode);
        m_materials.setMaterials(s.materials, s.ids);
        m_domain.OverlapMode = s.overlapMode;
        m_domain.OverlapMaterialID = s.overlapMaterialID;
        m_domain.HollowMaterialID = s.hollowMaterialID;
        if (!s.warning.isEmpty())
            messageBoxWarning(nullptr, QStringLiteral("TadCreate"), s.warning);
        // When set, assembleResult exchanges the matrix ID in the finished grid and does not
        // install the objects.
        m_matrixIDFlag = s.matrixIDFlag;
    } else {
        checkMaterialsInDataBase();
        const int matrixType = keep ? TS::instance().getConstituentMaterial(0).materialType
                                    : m_domain.getMatrixMaterial().materialType;
        const MaterialListSetUp list = setUpMaterialList(m_domain.getMatrixMaterial(), m_material, inner,
                                                         m_overlapMaterial, matrixType, keep);
        m_hollow = list.hollow;
        // One ID is held back for each of the two flags: both set reserve 2, neither reserves 0.
        m_materials.setReservedMaterialIDs(int(m_inExisting) + int(m_hollow));
        m_materials.setMaterialIDMode(m_materialIDMode);
        m_materials.assignMaterialIDs(list.materials);
        const std::vector<std::int32_t> ids = m_materials.getMaterialIDs();
        m_domain.OverlapMode = 3;
        // The overlap material and, with hollow objects, the cavity material stand at the end of
        // the list. With IDs 0, 1, 2, 3 a hollow run takes 2 for overlaps and 3 for cavities;
        // otherwise 3 is the overlap ID and the cavity ID is 0.
        if (m_hollow && ids.size() >= 2) {
            m_domain.OverlapMaterialID = ids[ids.size() - 2];
            m_domain.HollowMaterialID = ids.back();
        } else if (!ids.empty()) {
            m_domain.OverlapMaterialID = ids.back();
            m_domain.HollowMaterialID = 0;
        }
    }
    m_materialsReady = true;
}

// Prepares folder, materials and generators, then lets generate do the work. A step that fails
// sets m_errorMessage and returns false; from generate on, the working data are also released, and
// an exception is passed on to the caller after that.
bool TadCreateCmd::run()
{
    // The level closes on every way out, success or failure.
    ProgressScope progress(QStringLiteral("Generating structure ..."), 100);
    // Seeding comes first, because isolation samples or an earlier run may have drawn from the
    // global generator; the same seed then starts the same stream. A negative seed is widened with
    // its sign, so -1 becomes 2^64 - 1.
    seedRandom(std::uint64_t(std::int64_t(m_randomSeed)), true);
    if (!isSafeResultName(m_resultFileName)) {
        m_errorMessage = QStringLiteral("Result name \"%1\" is not allowed.").arg(m_resultFileName);
        return false;
    }
    setResultFileName(m_resultFileName);
    m_folderExisted = false;
    m_folderEntries.clear();
    if (!getResultName().isEmpty()) {
        const QString project = TS::instance().getProjectFolder();
        const QDir folder((project.isEmpty() ? QDir::currentPath() : project) + QLatin1Char('/') + getResultName());
        // Recorded before getResultFolder is called, so that clearCreatedResultFiles can tell
        // files that were there from those of the run.
        m_folderExisted = folder.exists();
        if (m_folderExisted)
            m_folderEntries = folder.entryList(QDir::Files | QDir::NoDotAndDotDot);
        getResultFolder();
    }
    if (!m_materialsReady)
        setUpMaterials();
    QString message;
    // Too many IDs would be cut to 4 bits and land on other materials.
    if (!m_materials.checkMaterialIDLimit(message)) {
        m_errorMessage = message;
        return false;
    }
    if (!m_domain.check(message)) {
        m_errorMessage = message;
        return false;
    }
    // Done again after checkPreconditions, because adjustParameters may since have put the core's
    // domain in place of the set's.
    for (auto& generator : m_generators) {
        if (!generator->prepareDomain(m_domain)) {
            m_errorMessage = generator->errorText;
            return false;
        }
    }
    bool ok = false;
    try {
        ok = generate();
    } catch (...) {
        discardGeneration();
        throw;
    }
    if (!ok)
        discardGeneration();
    return ok;
}

// Releases the working data of a run that failed. It touches no core data, so a structure that
// assembleResult has already handed over stays installed even when the result file could not be
// written.
void TadCreateCmd::discardGeneration()
{
    m_grid.reset();
    m_objects.clear();
    m_objectIDs.clear();
    m_stats.reset();
    m_lists.clear();
    dropVoxelLists();
}

// Also switches the keeping off, so that objects placed later do not start lists whose indices no
// longer match m_lists. Whoever wants the lists has to set m_keepVoxels after this call, as
// generate does.
void TadCreateCmd::dropVoxelLists()
{
    m_voxelLists.clear();
    m_voxelListBytes = 0;
    m_keepVoxels = false;
}

// Removes files whose names were not in the folder when the run began; a file that was there
// stays, even if the run has overwritten it. Subfolders are left alone, and the folder itself goes
// only when the run did not find it there and it is empty now.
void TadCreateCmd::clearCreatedResultFiles()
{
    if (getResultName().isEmpty())
        return;
    const QString path = getResultFolder();
    QDir folder(path);
    if (path.isEmpty() || !folder.exists())
        return;
    for (const QString& entry : folder.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (!m_folderEntries.contains(entry))
            folder.remove(entry);
    }
    if (!m_folderExisted && folder.isEmpty())
        QDir().rmdir(folder.absolutePath());
}

// Saves the objects placed so far whenever the count is a multiple of the step: with 10, at 10, 20
// and so on. The test for a step below 1 has to precede the modulo, which would otherwise divide
// by 0. The objects are cloned because m_lists goes on using them.
void TadCreateCmd::writeIntermediateResult(std::int64_t count)
{
    if (!m_recordIntermediate || m_saveTadStep < 1 || count % m_saveTadStep != 0)
        return;
    std::vector<std::unique_ptr<BaseTAD>> placed;
    std::vector<int> ids;
    for (std::size_t i = 0; i < m_lists.size(); ++i)
        for (const auto& o : m_lists[i]) {
            placed.push_back(o->clone());
            ids.push_back(generatorMaterialID(int(i)));
        }
    const MaterialTable table = m_materials.materialsByID();
    const std::vector<ConstituentMaterial> materials(table.begin(), table.end());
    const QString base = QFileInfo(m_resultFileName).completeBaseName() + QStringLiteral(".tad");
    // The namespace is spelled out because the member of the same name hides the free function.
    tessaro::writeIntermediateResult(base, m_domain, materials, placed, ids, getRelease(), int(count));
}

bool TadCreateCmd::needsExistingStructure() const
{
    return tessaro::needsExistingStructure(m_keepStructure, m_inExisting, m_overlapMode);
}

// Builds a voxelizer on the present m_grid with the test the overlap mode asks for. It is given
// pointers to the grid and the domain, so it has to be dropped before m_grid is replaced or handed
// over. generate builds a new one whenever the grid was changed by other means.
std::unique_ptr<Voxelizer> TadCreateCmd::makeVoxelizer() const
{
    auto v = std::make_unique<Voxelizer>(m_grid.get(), nullptr, &m_domain, TS::instance().numberOfThreads());
    v->setOverlapHandling(0);
    v->setOverlapCheck(voxelizerOverlapCheck(m_overlapMode));
    // Metres to voxels: 5e-6 m at a voxel length of 1e-6 m are 5.
    if (m_overlapMode == QLatin1String("IsolationDistance"))
        v->setIsolationDistance(m_isolationDistance / m_domain.voxelLength());
    if (m_overlapMode == QLatin1String("ProhibitWithExisting"))
        v->setCheckMask(TS::instance().getVG());
    return v;
}

// With a kept structure the share is summed from the voxel counts of the materials 1 to 7 and set
// against all voxels of the domain: 6400000 of 64000000 give 10 %. Otherwise the voxelizer's own
// fraction is turned into percent.
double TadCreateCmd::currentSolidVolumePercentage(const Voxelizer& voxelizer) const
{
    if (m_keepStructure) {
        std::int64_t solid = 0;
        for (int k = 1; k <= 7; ++k)
            solid += voxelizer.materialCount(k);
        return 100.0 * double(solid) / double(m_domain.voxelCount());
    }
    return 100.0 * voxelizer.solidVolumeFraction();
}

// Searches for the largest component only once the target is reached; false means that placing
// simply goes on. Objects that do not touch the remaining voxels are dropped from the lists. True
// tells generate that grid and lists have changed, so it measures again, and if the target is now
// missed the loop continues.
bool TadCreateCmd::keepLargestComponent(const GenerationQuantities& now, const GenerationTargets& target)
{
    if (continueGeneration(m_stoppingCriterion, now, target, m_denser))
        return false;
    keepLargestGridComponent(*m_grid, m_domain.periodic[0], m_domain.periodic[1], m_domain.periodic[2]);
    logDebug("old Number = %d ...", int(now.count));
    std::unique_ptr<Voxelizer> voxelizer = makeVoxelizer();
    // The run's own mode, ForceConnection, tests nothing. With 1, checkOverlap reports any set
    // voxel, that is, contact with the component kept.
    voxelizer->setOverlapCheck(1);
    std::int64_t count = 0;
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        auto& list = m_lists[i];
        // Backwards, so that erasing an entry shifts only those already visited.
        for (std::size_t j = list.size(); j-- > 0;) {
            if (!voxelizer->checkOverlap(list[j].get()))
                continue;
            // Free of set voxels: the object lay outside the kept component.
            list.erase(list.begin() + std::ptrdiff_t(j));
            // The voxel list at the same index has to go too, or the later ones would belong to
            // the wrong objects.
            if (m_keepVoxels) {
                auto& voxelLists = m_voxelLists[i];
                m_voxelListBytes -= voxelListBytes(voxelLists[j]);
                voxelLists.erase(voxelLists.begin() + std::ptrdiff_t(j));
            }
        }
        count += std::int64_t(list.size());
    }
    logDebug("... new Number = %d.\n", int(count));
    return true;
}

// Draws an object, places it, measures, and repeats until the criterion is met or time is up; then
// it takes back a last object that overshot, separates overlaps if asked and passes on to
// assembleResult. The tally holds the running quantities and must match m_lists: whenever objects
// are dropped or moved, it is corrected or started anew.
bool TadCreateCmd::generate()
{
    const int n = int(m_generators.size());
    const std::int32_t nx = m_domain.getNX(), ny = m_domain.getNY(), nz = m_domain.getNZ();
    const bool existing = needsExistingStructure();
    m_grid = createGenerationGrid(nx, ny, nz, false, existing);
    auto voxelizer = makeVoxelizer();
    m_lists.clear();
    m_lists.resize(std::size_t(n));
    const bool remove = m_overlapMode == QLatin1String("RemoveOverlap");
    // The removal moves the objects, so their lists would be of no use.
    dropVoxelLists();
    m_keepVoxels = !remove;
    if (m_keepVoxels)
        m_voxelLists.resize(std::size_t(n));
    const std::vector<double> targetFractions = countProbabilities(m_percentageType, m_probability, m_specificWeight);
    m_objects.clear();
    m_objectIDs.clear();
    m_stats.reset();
    // Freshly generated objects describe the whole structure.
    m_objectState = 0;
    // Taken over now, so that the kept objects stand before the new ones in m_objects;
    // assembleResult counts on that order.
    if (m_keepStructure) {
        m_objectState = copyCoreTADObjects(m_objects, m_objectIDs);
        m_stats = copyCoreTADStats();
    }
    ProgressData& progress = ProgressData::instance();
    progress.setValue(0);
    const double height = double(nz) * m_domain.voxelLength();
    // g/cm^3 times 1e6 is g/m^3, and times the height in m it is g/m^2: a matrix of 1 g/cm^3 and a
    // height of 1e-4 m start at 100 g/m^2.
    const double startGrammage = m_matrixDensity * 1e6 * height;
    GenerationTally tally;
    tally.start(m_matrixDensity, startGrammage);
    const GenerationTargets target{m_numberOfObjects, m_svpTarget, m_grammageTarget, m_densityTarget};
    const double voxels = double(m_domain.voxelCount());
    // The run's entry in the timing log; the run time itself is measured here.
    Timer::addRecord();
    QElapsedTimer timer;
    timer.start();

    // Holds the unique_ptr by reference, so it reads the voxelizer in use at the time, also after
    // one has been replaced.
    auto gridSVP = [&]() { return currentSolidVolumePercentage(*voxelizer); };
    // Enters one more object of generator g in the tally, with shares, density and grammage
    // derived for the whole grid. Rebuilding the tally therefore takes one call per object still
    // in m_lists, although the grid values are the same in each.
    auto measure = [&](int g, double svp) {
        double pore = 0.0;
        const std::vector<double> shares = volumeShares(*voxelizer, n, existing, m_keepStructure, pore);
        std::array<double, 4> f{};
        for (int k = 0; k < n && k < 4; ++k)
            f[std::size_t(k)] = shares[std::size_t(k)];
        const double density = realizedDensity(svp, shares, m_specificWeight, pore, m_matrixDensity);
        const double grammage = realizedGrammage(svp, shares, height, m_specificWeight, pore, m_matrixDensity);
        tally.accept(g, svp, f, density, grammage);
    };

    auto chooseType = [&]() {
        std::vector<double> realized(tally.fractions().begin(), tally.fractions().begin() + n);
        return chooseObjectType(m_percentageType, m_probability, realized, targetFractions);
    };
    // Paper fibre generators get the layer height just before creating, as it is read with the
    // command's own keys and not with the generator's block.
    auto createOfType = [&](int g) {
        TADGenerator& generator = *m_generators[std::size_t(g)];
        if (isChartane(m_variant))
            if (auto* paper = dynamic_cast<PaperFiberGenerator*>(&generator))
                paper->layerHeight = m_layerHeight;
        return generator.createObject(m_domain);
    };
    // Without overlap checks sampling reads no grid, and with the type drawn
    // by probability alone no placing changes what is drawn next: objects
    // can then be sampled ahead on all threads.
    const bool ahead = m_overlapMode == QLatin1String("AllowOverlap") && (m_percentageType == 0 || n == 1)
        && voxelizer->numberOfThreads() > 1;
    DrawAhead drawAhead(voxelizer->numberOfThreads());

    bool stop = false;
    while (!stop && continueGeneration(m_stoppingCriterion, tally.now(), target, m_denser)) {
        int g = 0;
        std::unique_ptr<BaseTAD> object;
        // Voxels sampled ahead, for the first placing only.
        DrawAhead::Drawn* sampled = nullptr;
        if (ahead) {
            if (drawAhead.exhausted())
                drawAhead.fill(chooseType, createOfType, *voxelizer);
            DrawAhead::Drawn& d = drawAhead.take();
            g = d.type;
            object = std::move(d.object);
            sampled = &d;
        } else {
            g = chooseType();
            object = createOfType(g);
        }
        TADGenerator& generator = *m_generators[std::size_t(g)];
        if (!object) {
            m_errorMessage = QStringLiteral("Generating TAD failed: ") + generator.errorText;
            return false;
        }
        int emptyPlacements = 0;
        std::vector<VoxelCoord> voxelList;
        // The same object is tried at new positions until it is placed. Progress, cancelling and
        // the time limit are tested at each try, because a dense grid can refuse an object many
        // times.
        for (;;) {
            const GenerationQuantities& now = tally.now();
            progress.setValue(generationProgress(m_stoppingCriterion, now.count, m_numberOfObjects, now.svp,
                                                 m_svpTarget, now.grammage, m_grammageTarget, startGrammage,
                                                 now.density, m_densityTarget, m_matrixDensity));
            if (progress.isCancelled()) {
                m_errorMessage = QStringLiteral("Cancelled.");
                return false;
            }
            // Hours to milliseconds: 2 h are 7200000. Running out of time is no failure: the
            // object in hand is given up and the result is built from those already placed.
            if (double(timer.elapsed()) >= m_maximalTime * 3600.0 * 1000.0) {
                messageBoxWarning(nullptr, QStringLiteral("CreateTad"),
                                  QStringLiteral("Maximum run-time is reached, desired SVF / Object Number not "
                                                 "achieved."));
                stop = true;
                break;
            }
            std::array<double, 4> before{};
            for (int k = 0; k < 4; ++k)
                before[std::size_t(k)] = voxelizer->bitMaterialFraction(k);
            // Generators 0 to 3 write 1, 2, 4 and 8, so one voxel can record several of them.
            const auto bit = static_cast<unsigned char>(1 << g);
            const auto label = std::int32_t(tally.now().count + 1);
            bool placed = false;
            // Thrown when the loop reaches the object, as if it had been sampled just now.
            if (sampled && sampled->error)
                std::rethrow_exception(sampled->error);
            if (sampled && sampled->sampled) {
                voxelList = std::move(sampled->voxels);
                placed = voxelizer->addVoxelsToVG(voxelList, bit, label);
            } else {
                // Refused objects too: addToVG refuses them as it would have.
                placed = m_keepVoxels ? voxelizer->addToVG(object.get(), bit, label, voxelList)
                                      : voxelizer->addToVG(object.get(), bit, label);
            }
            // A new position makes the sampled voxels useless, and redrawCurrent below clears the
            // batch this points into.
            sampled = nullptr;
            if (placed) {
                bool grew = false;
                // An object that raises none of the four shares, such as one lying wholly inside
                // others of its type, is tried elsewhere. Only one that covers no voxel at all
                // raises the counter, which ends the run at 1000.
                for (int k = 0; k < 4; ++k)
                    grew = grew || voxelizer->bitMaterialFraction(k) > before[std::size_t(k)];
                // Counted only on this rare path, so placing costs nothing more.
                if (!grew && voxelizer->countObjectVoxels(object.get()) == 0
                    && ++emptyPlacements >= kEmptyPlacementLimit) {
                    m_errorMessage = QStringLiteral("Generating TAD failed: the objects of type %1 cover no voxel "
                                                    "centre; they are too small for the voxel length.")
                                         .arg(g + 1);
                    return false;
                }
                placed = grew;
            }
            if (placed)
                break;
            // fill has let the generators create later objects in the meantime, so this one has to
            // be created again before placeObject moves it. This happens at the first refusal
            // only; after that the batch is gone.
            if (drawAhead.holdsDraws()) {
                object = drawAhead.redrawCurrent(createOfType);
                if (!object) {
                    m_errorMessage = QStringLiteral("Generating TAD failed: ") + generator.errorText;
                    return false;
                }
            }
            if (!generator.placeObject(*object, m_domain)) {
                m_errorMessage = QStringLiteral("Repositioning TAD failed: ") + generator.errorText;
                return false;
            }
        }
        if (stop)
            break;
        // Objects to be moved apart count with their overlaps, so that the
        // target is met once they no longer overlap.
        const double svp = remove
            ? tally.now().svp + 100.0 * double(voxelizer->countObjectVoxels(object.get())) / voxels
            : gridSVP();
        m_lists[std::size_t(g)].push_back(std::move(object));
        if (m_keepVoxels) {
            // The size is taken before the list is moved away. Once the total passes 1 GiB, the
            // lists are dropped for the rest of the run and assembleResult samples the objects
            // again.
            m_voxelListBytes += voxelListBytes(voxelList);
            if (m_voxelListBytes > kVoxelListByteLimit)
                dropVoxelLists();
            else
                m_voxelLists[std::size_t(g)].push_back(std::move(voxelList));
        }
        measure(g, svp);
        writeIntermediateResult(tally.now().count);
        if (m_overlapMode == QLatin1String("ForceConnection") && keepLargestComponent(tally.now(), target)) {
            logDebug("old SVP = %lf ...", tally.now().svp);
            // The component search changed the grid directly, so a new voxelizer is set on it and
            // the tally is replayed from the objects left.
            voxelizer = makeVoxelizer();
            tally.start(m_matrixDensity, startGrammage);
            const double svp = gridSVP();
            for (int i = 0; i < n; ++i)
                for (std::size_t j = 0; j < m_lists[std::size_t(i)].size(); ++j)
                    measure(i, svp);
            logDebug("... new SVP = %lf.\n", tally.now().svp);
        }
    }
    drawAhead.dropRest();
    const GenerationQuantities last = tally.now();
    const GenerationQuantities previous = tally.before();
    if (tally.removeLastIfFarther(m_stoppingCriterion, m_overlapMode, target)) {
        if (m_stoppingCriterion == QLatin1String("SolidVolumePercentage"))
            logDebug("SVF (last,current) = (%lf,%lf), target = %lf => remove last object.\n", previous.svp, last.svp,
                     m_svpTarget);
        else if (m_stoppingCriterion == QLatin1String("Grammage"))
            logDebug("Grammage (last,current) = (%lf,%lf), target = %lf => remove last object.\n", previous.grammage,
                     last.grammage, m_grammageTarget);
        else
            logDebug("Density (last,current) = (%lf,%lf), target = %lf => remove last object.\n", previous.density,
                     last.density, m_densityTarget);
        // The object placed last is the last entry of its generator's list. Its bits stay in the
        // working grid, which does not matter, as the grid is rebuilt or cleared before material
        // IDs are written.
        const auto g = std::size_t(tally.lastGenerator());
        m_lists[g].pop_back();
        if (m_keepVoxels) {
            m_voxelListBytes -= voxelListBytes(m_voxelLists[g].back());
            m_voxelLists[g].pop_back();
        }
    }
    double remainingOverlap = 0.0;
    if (remove) {
        // Placing and removal share one time limit: of 2 h, or 7200 s, a placing of 5400 s leaves
        // 1800 s. With nothing left the removal is skipped.
        const double seconds = m_maximalTime * 3600.0 - double(timer.elapsed()) / 1000.0;
        logDebug("The remove-overlap stop-time: %lf s.\n", seconds);
        if (seconds > 0.0 && !removeOverlap(seconds, remainingOverlap))
            return false;
        // The grid is rebuilt from the moved objects, so the SVP no longer
        // counts overlaps twice.
        logDebug("old SVP = %lf ...", tally.now().svp);
        voxelizer.reset();
        m_grid = createGenerationGrid(nx, ny, nz, false, existing);
        voxelizer = makeVoxelizer();
        const auto label = std::int32_t(tally.now().count + 1);
        std::vector<VoxelizeItem> items;
        for (int i = 0; i < n; ++i)
            for (const auto& object : m_lists[std::size_t(i)])
                items.push_back({object.get(), static_cast<unsigned char>(1 << i), label});
        voxelizer->addObjectsToVG(items);
        // The lists may hold more objects than before if fibres were cut, so the tally is replayed
        // from them rather than corrected.
        tally.start(m_matrixDensity, startGrammage);
        const double svp = gridSVP();
        for (int i = 0; i < n; ++i)
            for (std::size_t j = 0; j < m_lists[std::size_t(i)].size(); ++j)
                measure(i, svp);
        logDebug("... new SVP = %lf.\n", tally.now().svp);
    }
    // assembleResult clears the grid and gives it away, so nothing may point to it any more.
    voxelizer.reset();
    const std::vector<double> fractions(tally.fractions().begin(), tally.fractions().begin() + n);
    return assembleResult(tally.now().svp, tally.now().grammage, tally.now().density, fractions, remainingOverlap);
}

// Flattens m_lists into one sequence for TadGeometry and sorts the moved objects back to their
// generators. places remembers how many objects each generator had, which is enough as long as
// their total number is unchanged. On failure m_lists stays empty, and run discards the rest.
bool TadCreateCmd::removeOverlap(double seconds, double& remainingOverlap)
{
    const int n = int(m_generators.size());
    std::vector<std::unique_ptr<BaseTAD>> flat;
    std::vector<int> ids;
    std::vector<std::size_t> places;
    for (int i = 0; i < n; ++i) {
        auto& list = m_lists[std::size_t(i)];
        places.push_back(list.size());
        for (auto& object : list) {
            flat.push_back(std::move(object));
            ids.push_back(generatorMaterialID(i));
        }
        list.clear();
    }
    // The geometry works on its own clones.
    TadGeometry geometry(m_domain, ids, flat);
    flat.clear();
    const RemoveOverlapOptions& o = m_removeOverlap;
    QString message;
    remainingOverlap = 0.0;
    // OverlapSVP is a percentage in the set and a fraction here, 2 becoming 0.02; remainingOverlap
    // is a fraction too, and assembleResult turns it into percent.
    const bool ok = geometry.removeOverlap(m_randomSeed, o.Iterations, o.SVPUnchanged, o.OverlapSVP / 100.0, seconds,
                                           o.AllowShift, o.ShiftDistance, o.NumberOfShifts, {true, true, true},
                                           o.AllowRotation, o.NumberOfRotations, o.AllowDeformation, o.MaximalAngle,
                                           m_inExisting, TS::instance().getVG(), true, o.UseIsolationDistance,
                                           o.IsolationDistance, m_errorMessage, message, remainingOverlap);
    if (!ok) {
        if (m_errorMessage.isEmpty())
            m_errorMessage = QStringLiteral("Cancelled.");
        return false;
    }
    if (!message.isEmpty())
        messageBoxWarning(nullptr, QStringLiteral("Remove Overlap"), message);
    std::vector<std::unique_ptr<BaseTAD>>& moved = geometry.objects;
    if (moved.size() == ids.size()) {
        std::size_t next = 0;
        for (int i = 0; i < n; ++i)
            for (std::size_t j = 0; j < places[std::size_t(i)]; ++j)
                m_lists[std::size_t(i)].push_back(std::move(moved[next++]));
    } else {
        // Fibres were cut at an open domain's faces: the pieces follow in
        // generator order and carry their generator's material ID.
        int g = 0;
        for (std::size_t k = 0; k < moved.size(); ++k) {
            const int id = k < geometry.materialIds.size() ? geometry.materialIds[k] : -1;
            // Searches forward from the present generator, never back. With IDs 1, 2, 3, pieces
            // marked 1, 1, 2, 3 go to generators 0, 0, 1, 2; a piece whose ID is not found stays
            // with the present generator.
            int h = g;
            while (h < n && generatorMaterialID(h) != id)
                ++h;
            if (h < n)
                g = h;
            m_lists[std::size_t(g)].push_back(std::move(moved[k]));
        }
    }
    return true;
}

// Writes the placed objects into the grid again, now with material IDs, installs it in the core
// and reports. The order matters: objects, cavities, matrix ID, statistics, then materials and
// structure into the core, then the files. Until setVG the core keeps its former structure, from
// which kept voxels may still be copied.
bool TadCreateCmd::assembleResult(double svp, double grammage, double density, const std::vector<double>& fractions,
                                  double remainingOverlap)
{
    const int n = int(m_generators.size());
    const std::int32_t nx = m_domain.getNX(), ny = m_domain.getNY(), nz = m_domain.getNZ();
    DirectionDyadSums directions(std::size_t(n), std::array<double, 9>{});
    // The number of objects taken over. New ones follow from this index, and object i has its
    // voxels at voxelLists[i - k0].
    const std::size_t k0 = m_objects.size();
    std::vector<std::int64_t> counts;
    std::int64_t count = 0;
    // The voxel lists in the order of m_objects from k0 on.
    std::vector<std::vector<VoxelCoord>> voxelLists;
    for (int i = 0; i < n; ++i) {
        auto& list = m_lists[std::size_t(i)];
        counts.push_back(std::int64_t(list.size()));
        count += std::int64_t(list.size());
        for (auto& object : list) {
            addDirectionDyads(*object, i, directions);
            m_objectIDs.push_back(generatorMaterialID(i));
            m_objects.push_back(std::move(object));
        }
        if (m_keepVoxels) {
            assert(m_voxelLists[std::size_t(i)].size() == list.size());
            for (auto& voxels : m_voxelLists[std::size_t(i)])
                voxelLists.push_back(std::move(voxels));
        }
        list.clear();
    }
    // Only after the loop, since it clears m_keepVoxels, which the loop tests.
    dropVoxelLists();
    const std::vector<double> countOut = countShares(counts, count);
    std::vector<double> volumeOut, weightOut;
    weightShares(n, fractions, m_specificWeight, volumeOut, weightOut);

    // The generation grid becomes the final structure.
    m_grid->resize(nx, ny, nz);
    // The generator bits must go before material IDs are written into the same voxels.
    m_grid->clear();
    const bool idMode = m_materialMode == QLatin1String("MaterialID");
    // The first object to voxelize: 0 includes those taken over, k0 leaves them out when their
    // voxels are copied instead.
    std::size_t k = 0;
    if (m_keepStructure && m_objectState != 0) {
        // The kept voxels are not described by objects: copy them, within the
        // extent both grids share.
        k = k0;
        if (const VG* current = TS::instance().getVG()) {
            // The two grids may differ in size; outside the part they share, the voxels stay 0.
            const int ex = std::min<int>(nx, int(current->nx()));
            const int ey = std::min<int>(ny, int(current->ny()));
            const int ez = std::min<int>(nz, int(current->nz()));
            for (int z = 0; z < ez; ++z)
                for (int y = 0; y < ey; ++y)
                    for (int x = 0; x < ex; ++x)
                        m_grid->set(x, y, z, current->get(x, y, z));
        }
    }
    Voxelizer final(m_grid.get(), nullptr, &m_domain, TS::instance().numberOfThreads());
    if (idMode) {
        final.setOverlapMode(0);
    } else {
        final.setOverlapMode(3);
        final.setGivenMaterial(unsigned(m_domain.OverlapMaterialID));
    }
    std::vector<VoxelizeItem> items;
    for (std::size_t i = k; i < m_objects.size(); ++i) {
        // The loop's voxels for its own objects; the taken-over ones are sampled.
        const std::vector<VoxelCoord>* voxels = i >= k0 && i - k0 < voxelLists.size() ? &voxelLists[i - k0] : nullptr;
        items.push_back({m_objects[i].get(), static_cast<unsigned char>(m_objectIDs[i]), std::int32_t(i + 1), voxels});
    }
    final.addObjectsToVG(items);
    items.clear();
    voxelLists.clear();
    voxelLists.shrink_to_fit();
    const VoxelStacks stacks = final.getStacks();
    if (m_objectState == 0)
        m_stats.reset();
    // Cavities come after the last object, so a filled body cannot take a voxel that a wall or
    // another object covers. The cavity carries the label of its own object.
    if (m_hollow) {
        final.setOverlapCheck(0);
        final.setOverlapMode(2);
        const auto hollowID = static_cast<unsigned char>(m_domain.HollowMaterialID);
        for (std::size_t i = k; i < m_objects.size(); ++i) {
            if (!m_objects[i]->isHollow())
                continue;
            // The filled body, written only where voxels still hold 0, is the cavity.
            if (std::unique_ptr<BaseTAD> filled = m_objects[i]->makeFilledObject())
                final.addToVG(filled.get(), hollowID, std::int32_t(i + 1));
        }
    }
    // Not earlier, because the cavities rely on free voxels holding 0.
    if (m_matrixIDFlag)
        swapMatrixMaterialID(*m_grid, m_matrixMaterialID);
    m_grid->gatherStatistics();

    // The materials go to the core before the structure is saved, so that
    // the saved file carries them.
    m_materials.writeToSettings();
    writeManualDensities();
    // m_grid is given away here, so voxel changes and statistics have to be finished.
    TS::instance().setVG(std::move(m_grid), m_domain.voxelLength());
    if (!m_matrixIDFlag)
        installGeneratedObjects(m_objectState, m_domain, m_objects, m_objectIDs, std::move(m_stats), &stacks);
    m_objects.clear();
    m_objectIDs.clear();
    // From here on the structure is installed and the run succeeds; a file
    // that cannot be written is a warning.
    if (m_saveStructure && !getResultName().isEmpty()) {
        try {
            saveResultStructure();
        } catch (const CmdError& error) {
            m_errorMessage.clear();
            messageBoxWarning(nullptr, name(), QStringLiteral("The structure could not be saved: ") + error.getMessage());
        }
    }
    TS::instance().setStructureFile(name(), getResultName());

    m_logMap.put(keys::SolidVolumePercentage, svp, QStringLiteral("%"));
    m_logMap.put(keys::NumberOfObjects, std::int32_t(count));
    m_logMap.put(QStringLiteral("NumberOfObjectsPerType"), std::vector<std::int32_t>(counts.begin(), counts.end()));
    m_logMap.put(QStringLiteral("CountProbabilities"), countOut);
    m_logMap.put(QStringLiteral("VolumeProbabilities"), volumeOut);
    if (m_percentageType == 2)
        m_logMap.put(QStringLiteral("WeightProbabilities"), weightOut);
    const bool removed = m_overlapMode == QLatin1String("RemoveOverlap");
    if (removed)
        m_logMap.put(QStringLiteral("RemoveOverlap:RemainingSVP"), remainingOverlap * 100.0, QStringLiteral("%"));
    QString html;
    writeCreationReport(html, m_stoppingCriterion, count, m_numberOfObjects, svp, m_svpTarget, grammage,
                        m_grammageTarget, density, m_densityTarget, n, m_percentageType, countOut, volumeOut,
                        weightOut, m_probability);
    const std::vector<std::vector<double>> realized = [&] {
        std::vector<std::vector<double>> t;
        for (int i = 0; i < n; ++i)
            t.push_back(normalizeDirectionDyads(directions, i));
        return t;
    }();
    for (int i = 0; i < n; ++i) {
        std::optional<OrientationDistribution> source = orientationOf(*m_generators[std::size_t(i)]);
        if (!source)
            continue;
        OrientationDistribution& orientation = *source;
        std::vector<double> targetTensor(6, 0.0);
        bool showAnisotropy = false;
        double a1 = 0.0, a2 = 0.0;
        // targetTensor lists xx, yy, zz, xy, xz, yz. Anisotropies are shown for isotropic objects
        // and where the distribution's mode is 0; a type without a case keeps a tensor of zeros.
        switch (orientation.type) {
        case OrientationDistribution::Isotropic:
            targetTensor = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 0.0, 0.0, 0.0};
            showAnisotropy = true;
            a1 = a2 = 1.0;
            break;
        case OrientationDistribution::AnisotropicDirection:
            targetTensor = orientation.directionTensor();
            showAnisotropy = orientation.directionMode == 0;
            a1 = orientation.anisotropy1;
            a2 = orientation.anisotropy2;
            break;
        case OrientationDistribution::AnisotropicOrientation:
            targetTensor = orientation.orientationTensor();
            showAnisotropy = orientation.orientationMode == 0;
            a1 = orientation.orientationAnisotropy1;
            a2 = orientation.orientationAnisotropy2;
            break;
        case OrientationDistribution::GivenDirection: {
            const Vec3<double>& d = orientation.givenDirection;
            // The products of the components with each other: the direction (0, 0, 1) gives 0, 0,
            // 1, 0, 0, 0.
            targetTensor = {d[0] * d[0], d[1] * d[1], d[2] * d[2], d[0] * d[1], d[0] * d[2], d[1] * d[2]};
            break;
        }
        default: break;
        }
        // Six entries are read below, so a shorter list is filled up with 0.
        targetTensor.resize(6, 0.0);
        std::vector<double> real = realized[std::size_t(i)];
        real.resize(6, 0.0);
        const QString l = QString::number(i + 1);
        m_logMap.put(keys::Type + l + QStringLiteral("OrientationTensor"), real);
        html += QStringLiteral("<h3> Direction-Tensor Object Type ") + l + QStringLiteral(": </h3>");
        if (showAnisotropy) {
            html += QStringLiteral("Anisotropy 1: Target ") + QString::number(a1, 'f', 3) + QStringLiteral("<br>");
            html += QStringLiteral("Anisotropy 2: Target ") + QString::number(a2, 'f', 3);
        }
        html += directionTensorHtmlCell(QStringLiteral("Realized Direction Tensor"), real);
        html += directionTensorHtmlCell(QStringLiteral("Target Direction Tensor"), targetTensor);
        // Row by row the upper half of a 3 x 3 table: xx, xy, xz, then yy, yz, then zz, hence the
        // indices 0, 3, 4, 1, 5, 2. The lower half would repeat it, the tensor being symmetric,
        // and shows dashes.
        const QStringList cells{errorTensorCell(real[0], targetTensor[0]), errorTensorCell(real[3], targetTensor[3]),
                                errorTensorCell(real[4], targetTensor[4]), QStringLiteral("-"),
                                errorTensorCell(real[1], targetTensor[1]), errorTensorCell(real[5], targetTensor[5]),
                                QStringLiteral("-"), QStringLiteral("-"),
                                errorTensorCell(real[2], targetTensor[2])};
        html += QStringLiteral("<div style=\"float:left\"> Error Tensor:") + makeHtmlTable(3, 3, cells, true, 1, 5)
            + QStringLiteral("</div>");
    }
    if (removed) {
        const double reached = remainingOverlap * 100.0;
        html += QStringLiteral("<h3> Remove Overlap: </h3>");
        html += QStringLiteral("The remaining overlap SVP: ") + QString::number(reached, 'g', 6)
            + QStringLiteral("<br>");
        html += QStringLiteral("The desired overlap SVP: ") + QString::number(m_removeOverlap.OverlapSVP, 'g', 6)
            + QStringLiteral("<br>");
        if (reached > m_removeOverlap.OverlapSVP)
            html += QStringLiteral("<b>Warning:</b> desired overlap SVP was not reached.");
    }
    // Comes before writeResultFile, so that the report of this run is not among the files removed.
    if (!m_saveStructure && !m_recordIntermediate)
        clearCreatedResultFiles();
    // The structure is installed by now; a run whose result file is missing
    // still fails, so that a macro stops rather than read a stale result.
    m_errorMessage.clear();
    try {
        if (!writeResultFile(m_logMap, html)) {
            m_errorMessage = QStringLiteral("The result file could not be written.");
            return false;
        }
    } catch (const CmdError& error) {
        m_errorMessage = error.getMessage();
        return false;
    }
    return true;
}

// Stores the specific weight of a generator as the density of its material ID, provided its solid
// or fluid is named Manual and an ID is known. The core's settings are shared, so the prefix found
// at the start is put back at the end.
void TadCreateCmd::writeManualDensities()
{
    SettingsMap& map = TS::instance().currentSettings();
    const QString prefix = map.currentPrefix();
    map.resetPrefix();
    map.push(keys::ConstituentMaterials);
    for (std::size_t i = 0; i < m_generators.size() && i < m_material.size(); ++i) {
        const ConstituentMaterial& m = m_material[i];
        const int id = generatorMaterialID(int(i));
        if (id < 0 || (m.solidName != QLatin1String("Manual") && m.fluidName != QLatin1String("Manual")))
            continue;
        DensityProperty density;
        // g/cm^3 to kg/m^3: 2.58 becomes 2580.
        density.setValue(m_specificWeight[i] * 1000.0);
        // The ID takes two digits with a leading zero, so 3 goes to Material03.
        density.write(map, QStringLiteral("Material%1:SolidProperties").arg(id, 2, 10, QLatin1Char('0')));
    }
    map.setPrefix(prefix);
}

} // namespace tessaro
