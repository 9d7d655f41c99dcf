/*
 * Runs a random structure generation from its settings to the installed result. readParameters
 * fills the members, checkParameters validates them and sets m_denser, checkPreconditions looks at
 * the current structure, and run seeds the random numbers, prepares the generators and calls
 * generate. There, objects are placed one at a time in a working grid, where each generator owns
 * one bit, and a tally of the measured quantities decides when to stop. The accepted objects are
 * then voxelized into a fresh grid with their material IDs, reported and handed to the
 * application. A step that fails leaves its text in m_errorMessage.
 */
#include "generators/randomstructure/TadCreateCmd.h"

#include "app/core/TS.h"
#include "app/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/objectgenerators/GenerationFunctions.h"
#include "generators/objectgenerators/PaperFiberGenerator.h"
#include "generators/objectgenerators/TADGenerator.h"
#include "generators/randomstructure/GenerationTally.h"
#include "generators/randomstructure/LargestComponent.h"
#include "generators/randomstructure/TadCreateChecks.h"
#include "generators/randomstructure/TadCreateRules.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QElapsedTimer>
#include <QFileInfo>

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
    // svp is in percent, grammage in g/m^2, density in g/cm^3 and isolation in metres, the units
    // writeParameters stores with these values.
    double svp;
    double grammage;
    double density;
    double isolation;
    int seed;
    const char* resultFile;
};

// A variant that is neither Psammel nor Chartane gets the last row, so an unknown number is not
// refused here.
VariantDefaults defaultsOf(int variant)
{
    if (variant == int(TadCreateVariant::Psammel))
        return {"SolidVolumePercentage", 100, 35.0, 10.0, 1.0, 0.0, 45, "PsammelCreate.tsr"};
    if (isChartane(variant))
        return {"Grammage", 1000, 15.0, 40.0, 0.0, -1.2e-05, 62, "CreatePaper.tsr"};
    return {"SolidVolumePercentage", 100, 10.0, 10.0, 0.0, 0.0, 47, "Nemavo.tsr"};
}

} // namespace

TadCreateCmd::TadCreateCmd(int variant) : m_variant(variant) {}

TadCreateCmd::~TadCreateCmd()
{
    clearGenerators();
}

// The five vectors are parallel: index i means the same generator in each of them. They have to be
// emptied together, or a second read would pair old values with new generators.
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

// i counts from 0 but the keys count from 1, so index 0 reads Generator1, or FiberType1 for
// Chartane.
QString TadCreateCmd::generatorKey(int i) const
{
    return isChartane(m_variant) ? QStringLiteral("FiberType%1").arg(i + 1) : QStringLiteral("Generator%1").arg(i + 1);
}

bool TadCreateCmd::readParameters(SettingsMap& map)
{
    clearGenerators();
    const bool chartane = isChartane(m_variant);
    const VariantDefaults def = defaultsOf(m_variant);
    m_domain.read(map, getRelease(), QStringLiteral("Domain"));
    if (chartane)
        m_layerHeight = map.getDouble(QStringLiteral("LayerHeight"), 0.0001);
    m_maximalTime = map.getDouble(QStringLiteral("MaximalTime"), 6.0);
    m_overlapMode = map.getString(QStringLiteral("OverlapMode"), QStringLiteral("AllowOverlap"));
    m_stoppingCriterion = map.getString(QStringLiteral("StoppingCriterion"), QString::fromLatin1(def.criterion));
    // Whole numbers are read as double and cut toward zero, so 99.9 becomes 99.
    m_numberOfObjects = int(map.getDouble(QStringLiteral("NumberOfObjects"), def.count));
    m_svpTarget = map.getDouble(QStringLiteral("SolidVolumePercentage"), def.svp);
    m_grammageTarget = map.getDouble(QStringLiteral("Grammage"), def.grammage);
    if (!chartane)
        m_densityTarget = map.getDouble(QStringLiteral("Density"), def.density);
    m_saveTadStep = int(map.getDouble(QStringLiteral("SaveTadStep"), 1));
    m_recordIntermediate = map.getBool(QStringLiteral("RecordIntermediateResult"), false);
    m_inExisting = map.getBool(QStringLiteral("InExisting"), false);
    m_keepStructure = map.getBool(QStringLiteral("KeepStructure"), false);
    m_isolationDistance = map.getDouble(QStringLiteral("IsolationDistance"), def.isolation);
    m_percentageType = int(map.getDouble(QStringLiteral("PercentageType"), 1));
    m_saveStructure = map.getBool(QStringLiteral("SaveStructure"), true);
    m_randomSeed = int(map.getDouble(QStringLiteral("RandomSeed"), def.seed));
    m_resultFileName = map.getString(QStringLiteral("ResultFileName"), QString::fromLatin1(def.resultFile));
    m_materialMode = map.getString(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    m_materialIDMode = map.getString(QStringLiteral("MaterialIDMode"), QStringLiteral("MaterialIDPerObjectType"));
    // Done in both material modes, because the overlap material is read from the map only when
    // materials are not given by ID.
    m_overlapMaterial.setManualSolid();
    m_matrixDensity = map.getDouble(QStringLiteral("MatrixDensity"), 0.0);
    const bool idMode = m_materialMode == QLatin1String("MaterialID");
    if (!idMode)
        m_overlapMaterial.read(map, getRelease(), QStringLiteral("OverlapMaterial"));
    // A count of zero or less skips the loop and leaves m_generators empty, which checkParameters
    // then refuses.
    const int n = int(map.getDouble(countKey(), 2));
    for (int i = 0; i < n; ++i) {
        const QString key = generatorKey(i);
        map.push(key);
        if (idMode) {
            m_materialID.push_back(int(map.getDouble(QStringLiteral("MaterialID"), 1)));
            // An unused entry that keeps m_material as long as m_generators, so that one index
            // fits both.
            m_material.push_back(ConstituentMaterial());
        } else {
            ConstituentMaterial material;
            material.read(map, getRelease(), QStringLiteral("Material"));
            m_material.push_back(material);
        }
        m_probability.push_back(map.getDouble(QStringLiteral("Probability"), 0.5));
        m_specificWeight.push_back(map.getDouble(QStringLiteral("SpecificWeight"), 2.58));
        auto generator = TADGenerator::create(map, getRelease(), m_variant);
        // The group is left before the generator is tested, so the map is back at its outer level
        // on the failing path too.
        map.pop(key);
        if (!generator) {
            m_errorMessage = (chartane ? QStringLiteral("Could not create fiber generator no %1")
                                       : QStringLiteral("Could not create generator no %1"))
                                 .arg(i + 1);
            return false;
        }
        m_generators.push_back(std::move(generator));
    }
    // Must happen before the criterion is compared with the known names in checkParameters.
    // writeParameters stores the normalized form, not the text that was read.
    m_stoppingCriterion = normalizedStopCriterion(m_stoppingCriterion);
    // The map is asked for errors once, after all values have been requested, instead of after
    // each one.
    if (map.hasError()) {
        m_errorMessage = map.errorText();
        return false;
    }
    return true;
}

bool TadCreateCmd::writeParameters(SettingsMap& map)
{
    const bool chartane = isChartane(m_variant);
    m_domain.write(map, getRelease(), QStringLiteral("Domain"));
    // Both branches store the shared keys, only in a different order. LayerHeight belongs to
    // Chartane alone and Density to the other variants, just as in readParameters.
    if (chartane) {
        map.put(QStringLiteral("LayerHeight"), m_layerHeight, QStringLiteral("m"));
        map.put(QStringLiteral("StoppingCriterion"), m_stoppingCriterion);
        map.put(QStringLiteral("SolidVolumePercentage"), m_svpTarget, QStringLiteral("%"));
        map.put(QStringLiteral("Grammage"), m_grammageTarget, QStringLiteral("g/m^2"));
        map.put(QStringLiteral("SaveTadStep"), m_saveTadStep);
        map.put(QStringLiteral("RecordIntermediateResult"), m_recordIntermediate);
        map.put(QStringLiteral("InExisting"), m_inExisting);
        map.put(QStringLiteral("KeepStructure"), m_keepStructure);
        map.put(QStringLiteral("MaximalTime"), m_maximalTime, QStringLiteral("h"));
        map.put(QStringLiteral("OverlapMode"), m_overlapMode);
        map.put(QStringLiteral("NumberOfObjects"), m_numberOfObjects);
    } else {
        map.put(QStringLiteral("MaximalTime"), m_maximalTime, QStringLiteral("h"));
        map.put(QStringLiteral("OverlapMode"), m_overlapMode);
        map.put(QStringLiteral("StoppingCriterion"), m_stoppingCriterion);
        map.put(QStringLiteral("NumberOfObjects"), m_numberOfObjects);
        map.put(QStringLiteral("SolidVolumePercentage"), m_svpTarget, QStringLiteral("%"));
        map.put(QStringLiteral("Grammage"), m_grammageTarget, QStringLiteral("g/m^2"));
        map.put(QStringLiteral("Density"), m_densityTarget, QStringLiteral("g/cm^3"));
        map.put(QStringLiteral("SaveTadStep"), m_saveTadStep);
        map.put(QStringLiteral("RecordIntermediateResult"), m_recordIntermediate);
        map.put(QStringLiteral("InExisting"), m_inExisting);
        map.put(QStringLiteral("KeepStructure"), m_keepStructure);
    }
    map.put(QStringLiteral("IsolationDistance"), m_isolationDistance, QStringLiteral("m"));
    map.put(QStringLiteral("PercentageType"), m_percentageType);
    map.put(QStringLiteral("SaveStructure"), m_saveStructure);
    map.put(QStringLiteral("RandomSeed"), m_randomSeed);
    map.put(QStringLiteral("ResultFileName"), m_resultFileName);
    map.put(QStringLiteral("MaterialMode"), m_materialMode);
    map.put(QStringLiteral("MaterialIDMode"), m_materialIDMode);
    map.put(QStringLiteral("MatrixDensity"), m_matrixDensity, QStringLiteral("g/cm^3"));
    const bool idMode = m_materialMode == QLatin1String("MaterialID");
    if (!idMode)
        m_overlapMaterial.write(map, QStringLiteral("OverlapMaterial"));
    // The count comes from the generators actually held, so it agrees with the number of groups
    // written below.
    map.put(countKey(), int(m_generators.size()));
    for (std::size_t i = 0; i < m_generators.size(); ++i) {
        const QString key = generatorKey(int(i));
        map.push(key);
        if (idMode)
            map.put(QStringLiteral("MaterialID"), m_materialID[i]);
        else
            m_material[i].write(map, QStringLiteral("Material"));
        map.put(QStringLiteral("Probability"), m_probability[i], QStringLiteral("1"));
        map.put(QStringLiteral("SpecificWeight"), m_specificWeight[i], QStringLiteral("g/cm^3"));
        m_generators[i]->writeToMap(map);
        map.pop(key);
    }
    return true;
}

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
    // This call also sets m_denser, which generate passes to continueGeneration, so the check has
    // to run before the generation.
    const QString message = checkTadCreateSettings(in, m_denser);
    if (!message.isEmpty()) {
        m_errorMessage = message;
        return false;
    }
    // checkTadCreateSettings knows this mode and accepts it for variants other than Chartane, so
    // it needs its own refusal here.
    if (m_overlapMode == QLatin1String("RemoveOverlap")) {
        m_errorMessage = QStringLiteral("The overlap mode \"RemoveOverlap\" is not available in this build.");
        return false;
    }
    for (auto& generator : m_generators) {
        if (!generator->checkDistributions()) {
            m_errorMessage = generator->errorText;
            return false;
        }
    }
    return true;
}

bool TadCreateCmd::checkPreconditions()
{
    const QString message = checkTadCreateStart(m_variant, m_layerHeight, m_inExisting, m_overlapMode,
                                                TS::instance().getVG() != nullptr);
    if (!message.isEmpty()) {
        m_errorMessage = message;
        return false;
    }
    return true;
}

bool TadCreateCmd::run()
{
    // Seeding comes before prepareDomain and createObject, so that random numbers drawn there
    // depend on the seed. A negative seed is sign-extended first: -1 becomes the largest 64-bit
    // value.
    seedRandom(std::uint64_t(std::int64_t(m_randomSeed)), true);
    // Tested before the generation, so that a name that is not allowed does not cost a long run.
    if (!isSafeResultName(m_resultFileName)) {
        m_errorMessage = QStringLiteral("Result name \"%1\" is not allowed.").arg(m_resultFileName);
        return false;
    }
    QString check;
    if (!m_domain.check(check)) {
        m_errorMessage = check;
        return false;
    }
    for (auto& generator : m_generators) {
        if (!generator->prepareDomain(m_domain)) {
            m_errorMessage = generator->errorText;
            return false;
        }
    }
    return generate();
}

// Places objects until the criterion is met or the time is up, voxelizes them anew, then writes
// and installs the result. The application's structure is replaced only after the result file has
// been written, so a return of false happens before that replacement.
bool TadCreateCmd::generate()
{
    const int n = int(m_generators.size());
    const std::int32_t nx = m_domain.getNX(), ny = m_domain.getNY(), nz = m_domain.getNZ();
    const bool existing = needsExistingStructure(m_keepStructure, m_inExisting, m_overlapMode);
    auto grid = createGenerationGrid(nx, ny, nz, false, existing);
    const int threads = TS::instance().numberOfThreads();
    const bool idModeRun = m_materialMode == QLatin1String("MaterialID");
    // With materials given by ID the generator's own ID is used; otherwise generator i gets i + 1,
    // so the first one writes ID 1.
    auto materialIDOf = [&](int i) { return idModeRun ? m_materialID[std::size_t(i)] : i + 1; };
    // A voxelizer is needed again after the grid has been cut down to one component, so its setup
    // is kept in one place. The lambda uses the local grid by reference and must not outlive it.
    auto makeVoxelizer = [&]() {
        auto v = std::make_unique<Voxelizer>(grid.get(), nullptr, &m_domain, threads);
        v->setOverlapHandling(0);
        v->setOverlapCheck(voxelizerOverlapCheck(m_overlapMode));
        // The distance is given in metres and the voxelizer gets it in voxels: -1.2e-05 m at a
        // voxel length of 1e-06 m gives -12.
        if (m_overlapMode == QLatin1String("IsolationDistance"))
            v->setIsolationDistance(m_isolationDistance / m_domain.voxelLength());
        if (m_overlapMode == QLatin1String("ProhibitWithExisting"))
            v->setCheckMask(TS::instance().getVG());
        return v;
    };
    auto voxelizer = makeVoxelizer();
    std::vector<std::vector<std::unique_ptr<BaseTAD>>> lists(static_cast<std::size_t>(n));
    const std::vector<double> targetFractions =
        countProbabilities(m_percentageType, m_probability, m_specificWeight);
    const double height = double(nz) * m_domain.voxelLength();
    GenerationTally tally;
    // An empty domain already has the weight of its matrix. The factor 1e6 turns g/cm^3 into
    // g/m^3, and the height in metres makes it g/m^2: a density of 1 over 0.0001 m starts at 100
    // g/m^2.
    tally.start(m_matrixDensity, m_matrixDensity * 1e6 * height);
    GenerationTargets target{m_numberOfObjects, m_svpTarget, m_grammageTarget, m_densityTarget};
    const double voxels = double(m_domain.voxelCount());
    QElapsedTimer timer;
    timer.start();

    // Reads the quantities from the voxelizer's present state and records them as one more object
    // of type g. It must therefore run after the object has been added, once per object.
    auto measure = [&](int g) {
        double svp = 0.0;
        double pore = 0.0;
        const std::vector<double> shares = volumeShares(*voxelizer, n, existing, m_keepStructure, pore);
        if (m_keepStructure) {
            std::int64_t solid = 0;
            // With a kept structure at most three generators are allowed, using the bits 1, 2 and
            // 4. Their combinations are the values 1 to 7; from 8 on the bit of the current
            // structure is set, and those voxels do not count as new solid.
            for (int k = 1; k <= 7; ++k)
                solid += voxelizer->materialCount(k);
            svp = 100.0 * double(solid) / voxels;
        } else {
            svp = 100.0 * voxelizer->solidVolumeFraction();
        }
        std::array<double, 4> f{};
        for (int k = 0; k < n && k < 4; ++k)
            f[std::size_t(k)] = shares[std::size_t(k)];
        const double density = realizedDensity(svp, shares, m_specificWeight, pore, m_matrixDensity);
        const double grammage = realizedGrammage(svp, shares, height, m_specificWeight, pore, m_matrixDensity);
        tally.accept(g, svp, f, density, grammage);
    };

    bool stop = false;
    while (!stop && continueGeneration(m_stoppingCriterion, tally.now(), target, m_denser)) {
        // The tally has four slots, so n must not exceed 4; checkTadCreateSettings ensures this.
        std::vector<double> realized(tally.fractions().begin(), tally.fractions().begin() + n);
        const int g = chooseObjectType(m_percentageType, m_probability, realized, targetFractions);
        TADGenerator& generator = *m_generators[std::size_t(g)];
        // The layer height is a setting of the whole run, so it is handed over before the object
        // is created. Generators of another type are left alone by the cast.
        if (isChartane(m_variant))
            if (auto* paper = dynamic_cast<PaperFiberGenerator*>(&generator))
                paper->layerHeight = m_layerHeight;
        std::unique_ptr<BaseTAD> object = generator.createObject(m_domain);
        if (!object) {
            m_errorMessage = QStringLiteral("Generating TAD failed: ") + generator.errorText;
            return false;
        }
        // Tries the same object at new positions until it fits, instead of drawing a new one. The
        // loop ends when the object is placed, when the time is up, or when no new position can be
        // found, which fails the run.
        for (;;) {
            // The limit is in hours and the timer in milliseconds: 6 hours are 21,600,000 ms. It
            // is tested before each attempt, so a limit of 0 places nothing. Reaching it is no
            // failure: the objects placed so far still become the result.
            if (timer.elapsed() >= m_maximalTime * 3600.0 * 1000.0) {
                messageBoxWarning(nullptr, QStringLiteral("CreateTad"),
                                  QStringLiteral("Maximum run-time is reached, desired SVF / Object Number not "
                                                 "achieved."));
                stop = true;
                break;
            }
            std::array<double, 4> before{};
            for (int k = 0; k < 4; ++k)
                before[std::size_t(k)] = voxelizer->bitMaterialFraction(k);
            // Generator g marks its voxels with bit g, so the third one writes 4. The object
            // number starts at 1.
            bool placed = voxelizer->addToVG(object.get(), static_cast<unsigned char>(1 << g),
                                             std::int32_t(tally.now().count + 1));
            if (placed) {
                // Being accepted by the voxelizer is not enough: the share of at least one bit
                // must have grown. An object that adds nothing to the grid is moved and tried
                // again instead of being counted.
                bool grew = false;
                for (int k = 0; k < 4; ++k)
                    grew = grew || voxelizer->bitMaterialFraction(k) > before[std::size_t(k)];
                placed = grew;
            }
            if (placed)
                break;
            if (!generator.placeObject(*object, m_domain)) {
                m_errorMessage = QStringLiteral("Repositioning TAD failed: ") + generator.errorText;
                return false;
            }
        }
        // The object that found no place in time is dropped here, so the lists and the tally still
        // describe the same objects.
        if (stop)
            break;
        lists[std::size_t(g)].push_back(std::move(object));
        measure(g);
        // The test for a positive step also prevents a division by zero in the remainder. A step
        // of 5 writes after objects 5, 10, 15 and so on.
        if (m_recordIntermediate && m_saveTadStep > 0 && tally.now().count % m_saveTadStep == 0) {
            std::vector<std::unique_ptr<BaseTAD>> placed;
            std::vector<int> placedIDs;
            for (int i = 0; i < n; ++i)
                for (const auto& o : lists[std::size_t(i)]) {
                    // Copies are passed on because the lists must keep their objects for the rest
                    // of the run.
                    placed.push_back(o->clone());
                    placedIDs.push_back(materialIDOf(i));
                }
            const QString base = QFileInfo(m_resultFileName).completeBaseName() + QStringLiteral(".tad");
            writeIntermediateResult(base, m_domain, TS::instance().getConstituentMaterials(), placed, placedIDs,
                                    getRelease(), int(tally.now().count));
        }
        // Runs only once the target is reached. Cutting the grid down can push the quantities
        // below the target again; the outer loop then tests the rebuilt tally and goes on placing
        // objects.
        if (m_overlapMode == QLatin1String("ForceConnection")
            && !continueGeneration(m_stoppingCriterion, tally.now(), target, m_denser)) {
            keepLargestGridComponent(*grid, m_domain.periodic[0], m_domain.periodic[1], m_domain.periodic[2]);
            voxelizer = makeVoxelizer();
            voxelizer->setOverlapCheck(1);
            GenerationTally rebuilt;
            rebuilt.start(m_matrixDensity, m_matrixDensity * 1e6 * height);
            for (int i = 0; i < n; ++i) {
                auto& list = lists[std::size_t(i)];
                // Walking backwards lets an entry be erased without moving those still to be
                // visited: a list of 3 is visited as 2, 1, 0.
                for (std::size_t j = list.size(); j-- > 0;)
                    if (voxelizer->checkOverlap(list[j].get()))
                        list.erase(list.begin() + std::ptrdiff_t(j));
            }
            voxelizer = makeVoxelizer();
            tally = rebuilt;
            // Counts the kept objects again by measuring the reduced grid once for each. The last
            // generator becomes the highest one that still has objects, so the end of its list is
            // again the object the tally regards as last.
            for (int i = 0; i < n; ++i)
                for (std::size_t j = 0; j < lists[std::size_t(i)].size(); ++j)
                    measure(i);
        }
    }
    // The tally only restores its numbers; the object itself must be removed here. It is the last
    // entry of its generator's list, because each placed object is appended there.
    if (tally.removeLastIfFarther(m_stoppingCriterion, m_overlapMode, target))
        lists[std::size_t(tally.lastGenerator())].pop_back();

    // The final structure: the objects voxelized anew with their material IDs.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> ids;
    std::vector<std::int64_t> counts;
    const bool idMode = m_materialMode == QLatin1String("MaterialID");
    for (int i = 0; i < n; ++i) {
        // Taken before the objects move to the common list, which groups them by generator; ids
        // runs parallel to it.
        counts.push_back(std::int64_t(lists[std::size_t(i)].size()));
        for (auto& object : lists[std::size_t(i)]) {
            ids.push_back(materialIDOf(i));
            objects.push_back(std::move(object));
        }
    }
    voxelizer.reset();
    auto result = std::make_unique<VG>();
    result->resize(nx, ny, nz);
    {
        // The block ends this voxelizer's life before the statistics are gathered and before the
        // grid is given away. Voxels now receive the material ID itself instead of the generator
        // bit.
        Voxelizer final(result.get(), nullptr, &m_domain, threads);
        final.setOverlapMode(0);
        for (std::size_t k = 0; k < objects.size(); ++k)
            final.addToVG(objects[k].get(), static_cast<unsigned char>(ids[k]), std::int32_t(k + 1));
    }
    result->gatherStatistics();
    // Computed from the pore voxels of the final grid, not taken from the tally: 900,000 pore
    // voxels out of 1,000,000 give 10 percent.
    const double svp = 100.0 * (1.0 - double(result->voxelCount(0)) / voxels);

    m_logMap.put(QStringLiteral("SolidVolumePercentage"), svp, QStringLiteral("%"));
    m_logMap.put(QStringLiteral("NumberOfObjects"), int(objects.size()));
    QString html;
    std::vector<double> volume(tally.fractions().begin(), tally.fractions().begin() + n);
    std::vector<double> volumeOut, weightOut;
    weightShares(n, volume, m_specificWeight, volumeOut, weightOut);
    const std::vector<double> countOut = countShares(counts, std::int64_t(objects.size()));
    std::vector<std::int32_t> perType(counts.begin(), counts.end());
    m_logMap.put(QStringLiteral("NumberOfObjectsPerType"), perType);
    m_logMap.put(QStringLiteral("CountProbabilities"), countOut);
    m_logMap.put(QStringLiteral("VolumeProbabilities"), volumeOut);
    if (m_percentageType == 2)
        m_logMap.put(QStringLiteral("WeightProbabilities"), weightOut);
    writeCreationReport(html, m_stoppingCriterion, std::int64_t(objects.size()), m_numberOfObjects, svp, m_svpTarget,
                        tally.now().grammage, m_grammageTarget, tally.now().density, m_densityTarget, n,
                        m_percentageType, countOut, volumeOut, weightOut,
                        m_probability);
    // The result file comes first: once the structure is installed the run
    // must not fail any more.
    setResultFileName(m_resultFileName);
    if (!writeResultFile(m_logMap, html))
        return false;
    // Material i goes to ID i + 1, the same ID that materialIDOf gave the voxels of generator i.
    // With materials given by ID, the application's materials stay as they are.
    if (!idMode)
        for (int i = 0; i < n; ++i)
            TS::instance().setConstituentMaterial(i + 1, m_material[std::size_t(i)]);
    // result is empty after this move, so whatever is needed from the grid has to be read before.
    TS::instance().setVG(std::move(result), m_domain.voxelLength());
    installGeneratedObjects(2, m_domain, objects, ids);
    TS::instance().setStructureFile(name(), getResultName());
    // Saving reports its own errors; the run has installed its structure and
    // succeeds with a warning.
    if (m_saveStructure && !getResultFolder().isEmpty()) {
        try {
            saveResultStructure();
        } catch (const CmdError& error) {
            // The run still returns true, so no text of the failed save may remain as its error.
            m_errorMessage.clear();
            logMessage("Warning: the structure could not be saved: %s\n", qPrintable(error.getMessage()));
        }
    }
    return true;
}

} // namespace tessaro
