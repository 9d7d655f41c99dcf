/*
 * Reads, checks and runs a weave whose warps and wefts each pick a thread type and can carry point
 * edits. The parameter map fills the weave model, the thread types and the per-thread lists, and
 * these members are the state that the checks and the run share. Reading has to come first, since
 * it sizes those lists to the thread counts and hands them to the model. The value checks then
 * need no geometry, while the check of the edited threads waits until the run has computed the
 * thread points. The run turns the model into objects, installs them as the structure and reports
 * the weave height.
 */
#include "generators/weaves/commands/TextavoCmd2.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/weaves/commands/WeaveInstall.h"
#include "generators/weaves/commands/WeaveMaterials.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/StructureHost.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace tessaro::Textavo {

namespace {

// Builds the map key of a numbered group. Callers pass numbers that start at 1, so the thread at
// index 2 is found under "WarpThread3".
QString numbered(const char* prefix, std::size_t n)
{
    return QLatin1String(prefix) + QString::number(n);
}

// The check text of a dialog input with a range: "'label' must be >= n".
QString rangeMessage(const char* label, bool below, int limit)
{
    return QStringLiteral("'") + QLatin1String(label) + (below ? QStringLiteral("' must be >= ") : QStringLiteral("' must be <= ")) +
           QString::number(limit);
}

}  // namespace

TextavoCmd2::TextavoCmd2() = default;
TextavoCmd2::~TextavoCmd2() = default;

// Fills the members in order of need: release and material mode first, then the model, whose
// thread counts size the lists below, and the threads last, since they are built from those lists.
// Keys that depend on the release are looked up only for the releases that use them.
bool TextavoCmd2::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    randomSeed = release == Release2012R1 ? 0 : map.getInt(QStringLiteral("RandomSeed"));
    inflowRegion = map.getDouble(QStringLiteral("InflowRegion"));
    outflowRegion = map.getDouble(QStringLiteral("OutflowRegion"));
    // Releases before 2015 get fixed modes without a lookup. The material mode has to be settled
    // by this point because the thread types below are read according to it.
    if (release < Release2015) {
        materialMode = QStringLiteral("MaterialID");
        materialIDMode = QStringLiteral("MaterialIDPerMaterial");
    } else {
        materialMode = map.getString(QStringLiteral("MaterialMode"));
        materialIDMode = map.getString(QStringLiteral("MaterialIDMode"));
    }
    // Each push needs its pop before the next key outside the group is read; otherwise that key
    // would be looked up inside the group.
    map.push(QStringLiteral("Weave"));
    model.readFromMap(map, release);
    map.pop(1);
    // Cleared first, so that reading a second map replaces the thread types instead of appending
    // to them. A count of zero or less leaves the list empty and is refused later by checkModel.
    threadTypes.clear();
    numberOfThreadTypes = map.getInt(QStringLiteral("NumberOfThreadTypes"));
    for (int i = 1; i <= numberOfThreadTypes; ++i) {
        ThreadType t;
        map.push(numbered("ThreadType", std::size_t(i)));
        t.readFromMap(map, release, materialMode);
        map.pop(1);
        threadTypes.push_back(t);
    }
    // Wefts are counted over all layers: 4 weft threads in 2 layers make 8 entries in each weft
    // list, layer after layer.
    const std::size_t warps = model.numberWarpThreads;
    const std::size_t wefts = std::size_t(model.numberWeftThreads) * model.numberWeftLayers;
    warpThreadType = map.getUIntVector(QStringLiteral("WarpThreadType"));
    weftThreadType = map.getUIntVector(QStringLiteral("WeftThreadType"));
    warpBroadening = map.getDoubleVector(QStringLiteral("WarpBroadening"));
    weftBroadening = map.getDoubleVector(QStringLiteral("WeftBroadening"));
    // Short lists are filled up, with type 0 (the first thread type) or broadening 0.0, so that
    // later loops can index them by thread number. Longer lists keep their surplus entries.
    if (warpThreadType.size() < warps)
        warpThreadType.resize(warps, 0);
    if (weftThreadType.size() < wefts)
        weftThreadType.resize(wefts, 0);
    if (warpBroadening.size() < warps)
        warpBroadening.resize(warps, 0.0);
    if (weftBroadening.size() < wefts)
        weftBroadening.resize(wefts, 0.0);
    // One entry per thread, reset to empty edits before reading, so nothing remains from an
    // earlier map.
    warpPointEdits.assign(warps, ThreadPointEdits());
    for (std::size_t i = 1; i <= warps; ++i) {
        map.push(numbered("WarpThread", i));
        warpPointEdits[i - 1].readFromMap(map);
        map.pop(1);
    }
    weftPointEdits.assign(wefts, ThreadPointEdits());
    for (std::size_t i = 1; i <= wefts; ++i) {
        map.push(numbered("WeftThread", i));
        weftPointEdits[i - 1].readFromMap(map);
        map.pop(1);
    }
    // Takes the material modes and the thread types, so it has to follow the reading of both.
    setUpWeaveMaterials(map, release, materialMode, &materialIDMode, threadTypes, materials);
    // The threads are set up from the thread types, the padded lists and the point edits, hence
    // only after all of these have been read.
    model.setWeftThreads(threadTypes, weftThreadType, weftBroadening, weftPointEdits);
    model.setWarpThreads(threadTypes, warpThreadType, warpBroadening, warpPointEdits);
    // Before release 2017 either of two flags asks for saving, and the second is looked up only
    // from 2013 on. Later releases have a single flag.
    if (release < Release2017)
        saveStructure = map.getBool(QStringLiteral("SaveAsTAD")) ||
                        (release >= Release2013 && map.getBool(QStringLiteral("SaveAsTST")));
    else
        saveStructure = map.getBool(QStringLiteral("SaveStructure"));
    // Before release 2013 the result name is derived from the file name: the folder is dropped and
    // the rest cut at the first dot, so "out/weave.v2.tad" becomes "weave.tsr".
    if (release < Release2013) {
        const QString base = QFileInfo(map.getString(QStringLiteral("FileName"))).fileName();
        setResultFileName(base.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".tsr"));
    } else {
        setResultFileName(map.getString(QStringLiteral("ResultFileName")));
    }
    return true;
}

// Writes the newest set of keys whatever release was read: a flag that came in as SaveAsTAD goes
// out as SaveStructure. Numbered groups count from 1, as readParameters expects them.
bool TextavoCmd2::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("SaveStructure"), saveStructure);
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    map.put(QStringLiteral("InflowRegion"), inflowRegion);
    map.put(QStringLiteral("OutflowRegion"), outflowRegion);
    map.put(QStringLiteral("RandomSeed"), randomSeed);
    map.push(QStringLiteral("Weave"));
    model.writeToMap(map);
    map.pop(1);
    map.put(QStringLiteral("NumberOfThreadTypes"), numberOfThreadTypes);
    map.put(QStringLiteral("WeftThreadType"), weftThreadType);
    map.put(QStringLiteral("WarpThreadType"), warpThreadType);
    map.put(QStringLiteral("WeftBroadening"), weftBroadening);
    map.put(QStringLiteral("WarpBroadening"), warpBroadening);
    for (std::size_t i = 0; i < threadTypes.size(); ++i) {
        map.push(numbered("ThreadType", i + 1));
        threadTypes[i].writeToMap(map, materialMode);
        map.pop(1);
    }
    for (std::size_t i = 0; i < warpPointEdits.size(); ++i) {
        map.push(numbered("WarpThread", i + 1));
        warpPointEdits[i].writeToMap(map);
        map.pop(1);
    }
    for (std::size_t i = 0; i < weftPointEdits.size(); ++i) {
        map.push(numbered("WeftThread", i + 1));
        weftPointEdits[i].writeToMap(map);
        map.pop(1);
    }
    map.put(QStringLiteral("MaterialMode"), materialMode);
    map.put(QStringLiteral("MaterialIDMode"), materialIDMode);
    // Slot 0 holds the matrix material, and the overlap material follows after one slot per thread
    // type: with 3 thread types it is slot 4, so the list needs at least 5 entries. A shorter list
    // writes neither of the two.
    if (materialMode == QLatin1String("Material")) {
        std::vector<ConstituentMaterial> list = materials.getMaterials();
        const std::size_t overlap = std::size_t(numberOfThreadTypes) + 1;
        if (list.size() > overlap) {
            list[0].write(map, QStringLiteral("MatrixMaterial"));
            list[overlap].write(map, QStringLiteral("OverlapMaterial"));
        }
    }
    return true;
}

// Stops at the first failure, whose text is left in m_errorMessage. The material mode and the
// kinds chosen in the thread types are checked before any numbers, and the thread types' own
// values come last.
bool TextavoCmd2::checkParameters()
{
    if (!checkWeaveMaterialMode(materialMode, m_errorMessage))
        return false;
    for (const ThreadType& t : threadTypes) {
        if (!t.checkTypes(m_errorMessage))
            return false;
    }
    // The free-weave dialog's checks: values only, so a macro's pre-check
    // refuses a bad model before anything runs.
    if (!(voxelLength > 0.0)) {
        m_errorMessage = QStringLiteral("The voxel length must be positive.");
        return false;
    }
    if (inflowRegion < 0.0) {
        m_errorMessage = QStringLiteral("A negative inflow is not allowed.");
        return false;
    }
    if (outflowRegion < 0.0) {
        m_errorMessage = QStringLiteral("A negative outflow is not allowed.");
        return false;
    }
    if (!checkModel())
        return false;
    for (const ThreadType& t : threadTypes) {
        if (!t.check(m_errorMessage))
            return false;
    }
    return true;
}

// Covers only the limit on material IDs and relies on the materials set up by readParameters; the
// values of the weave are left to checkParameters.
bool TextavoCmd2::checkPreconditions()
{
    return materials.checkMaterialIDLimit(m_errorMessage);
}

// The counts are checked first because the loops below use them as bounds and compare thread types
// against them. A thread type count below 1 would otherwise turn into a huge number in the
// unsigned comparisons.
bool TextavoCmd2::checkModel()
{
    const WeaveModel& m = model;
    const struct
    {
        const char* label;
        std::int64_t value;
        int low, high;
    } counts[] = {
        {"Number of Warp Threads", m.numberWarpThreads, 2, 100},
        {"Number of Weft Threads", m.numberWeftThreads, 2, 100},
        {"Number of Weft Layers", m.numberWeftLayers, 1, 10},
        {"Number of Thread Types", numberOfThreadTypes, 1, 10},
        {"Unit Cells in X- / Weft-Direction", m.numberSymCellsX, 1, 25},
        {"Unit Cells in Y- / Warp-Direction", m.numberSymCellsY, 1, 25},
    };
    // The message names the limit that was broken: 1 warp thread gives "must be >= 2", 101 give
    // "must be <= 100". Both limits themselves are allowed.
    for (const auto& c : counts) {
        if (c.value < c.low || c.value > c.high) {
            m_errorMessage = rangeMessage(c.label, c.value < c.low, c.value < c.low ? c.low : c.high);
            return false;
        }
    }
    if (m.crimpFactor < -1.0) {
        m_errorMessage = rangeMessage("Crimp Factor", true, -1);
        return false;
    }
    if (m.crimpFactor > 1.0) {
        m_errorMessage = rangeMessage("Crimp Factor", false, 1);
        return false;
    }
    const std::uint32_t nWeft = m.numberWeftThreads;
    const QString typeCount = QString::number(numberOfThreadTypes);
    double firstSum = 0.0;
    for (std::uint32_t t = 0; t < m.numberWeftLayers; ++t) {
        double sum = 0.0;
        for (std::uint32_t j = 0; j < nWeft; ++j) {
            // Position in the flat weft lists, layer by layer: with 4 wefts per layer, thread 2 of
            // layer 1 (both counted from 0) is entry 6.
            const std::size_t r = j + std::size_t(t) * nWeft;
            // Written as a negated comparison so that NaN is refused too; a plain "<= 0.0" would
            // let it pass.
            if (!(m.weftPitch[r] > 0.0)) {
                m_errorMessage = QStringLiteral("The weft pitch must be larger than 0.0.");
                return false;
            }
            sum += m.weftPitch[r];
            // Types are stored from 0 but reported from 1: with 3 thread types the values 0 to 2
            // pass, and the message speaks of 1 to 3.
            if (weftThreadType[r] >= std::uint32_t(numberOfThreadTypes)) {
                m_errorMessage = QStringLiteral("The weft thread types must be in the range from 1 to ") + typeCount;
                return false;
            }
            if (!(weftBroadening[r] >= 0.0 && weftBroadening[r] <= 1.0)) {
                m_errorMessage = QStringLiteral("The weft thread broadening must be in the range from 0 to 1.");
                return false;
            }
        }
        // The first layer sets the length that the others have to match. The tolerance of a
        // thousandth of a voxel absorbs rounding in the sums: at a voxel length of 1e-6 m, layers
        // may differ by 1e-9 m.
        if (t == 0) {
            firstSum = sum;
        } else if (std::fabs(firstSum - sum) > 0.001 * voxelLength) {
            logDebug("   layer difference: %le.\n", firstSum - sum);
            m_errorMessage = QStringLiteral("The sum of the pitch must be equal for all weft layers:\nfirst layer ") +
                             QString::number(firstSum, 'g', 6) + QStringLiteral(" m, layer") + QString::number(t + 1) +
                             QStringLiteral(" ") + QString::number(sum, 'g', 6) + QStringLiteral(" m.");
            return false;
        }
    }
    for (std::uint32_t i = 0; i < m.numberWarpThreads; ++i) {
        if (!(m.warpPitch[i] > 0.0)) {
            m_errorMessage = QStringLiteral("The warp pitch must be larger than 0.0");
            return false;
        }
        if (warpThreadType[i] >= std::uint32_t(numberOfThreadTypes)) {
            m_errorMessage = QStringLiteral("The warp thread types must be in the range from 1 to ") + typeCount;
            return false;
        }
        if (!(warpBroadening[i] >= 0.0 && warpBroadening[i] <= 1.0)) {
            m_errorMessage = QStringLiteral("The warp thread broadening must be in the range from 0 to 1");
            return false;
        }
    }
    // One entry per crossing of a weft and a warp. The number of layers is itself a valid level,
    // so 2 layers allow the levels 0, 1 and 2.
    for (std::size_t k = 0; k < std::size_t(nWeft) * m.numberWarpThreads; ++k) {
        if (m.weaveDiagram[k] < 0 || m.weaveDiagram[k] > std::int32_t(m.numberWeftLayers)) {
            m_errorMessage = QStringLiteral("The levels of the weave diagram must be in the range from 0 to ") +
                             QString::number(m.numberWeftLayers) + QStringLiteral(".");
            return false;
        }
    }
    // The X list decides how many points are added. Missing Y or Z values are refused, surplus
    // ones are accepted, and a thread without added points passes.
    const auto checkAdded = [this](const std::vector<ThreadPointEdits>& edits, const char* kind) {
        for (std::size_t i = 0; i < edits.size(); ++i) {
            const ThreadPointEdits& e = edits[i];
            if (e.addedPointsY.size() < e.addedPointsX.size() || e.addedPointsZ.size() < e.addedPointsX.size()) {
                m_errorMessage = QStringLiteral("The added points of ") + QLatin1String(kind) +
                                 QStringLiteral(" thread ") + QString::number(i + 1) +
                                 QStringLiteral(" need as many Y and Z values as X values.");
                return false;
            }
        }
        return true;
    };
    return checkAdded(warpPointEdits, "warp") && checkAdded(weftPointEdits, "weft");
}

// Asks the computed threads whether their edits left a usable course. It belongs in the run, after
// the point computation, and cannot move to checkParameters, which sees only the input values.
bool TextavoCmd2::checkEditedThreads()
{
    const auto report = [this](const WeaveThread& t, const char* kind, std::size_t number) {
        const int problem = t.editProblem();
        if (problem == 0)
            return true;
        m_errorMessage = QStringLiteral("The point edits of ") + QLatin1String(kind) + QStringLiteral(" thread ") +
                         QString::number(number) +
                         (problem == 1 ? QStringLiteral(" leave it without a control point.")
                                       : QStringLiteral(" spread its points over more than one period."));
        return false;
    };
    for (std::size_t i = 0; i < model.warpThreads.size(); ++i)
        if (!report(model.warpThreads[i], "warp", i + 1))
            return false;
    // Inactive wefts are skipped, so their edits cannot stop the run. The reported number matches
    // the WeftThread group in the map: index 1 in layer 1 with 4 wefts per layer is thread 6.
    for (std::uint32_t t = 0; t < model.weftThreads.size(); ++t)
        for (std::uint32_t j = 0; j < model.weftThreads[t].size(); ++j)
            if (model.weftActive(j, t) &&
                !report(model.weftThreads[t][j], "weft", j + std::size_t(t) * model.numberWeftThreads + 1))
                return false;
    return true;
}

// Computes the threads, makes the objects, installs them and writes the results. A refused edit or
// a failed installation ends the run with false before any result is saved.
bool TextavoCmd2::run()
{
    // Changes the working directory of the whole process, so relative file names used from here on
    // resolve to the result folder.
    QDir::setCurrent(getResultFolder());
    seedRandom(static_cast<std::uint64_t>(randomSeed), true);
    logDebug("Creating Woven\n");
    ProgressScope progress(QStringLiteral("Generating the Weave"), 4);
    ProgressData::instance().setValue(0);
    // The model keeps its own voxel length, which is set before its computing steps. Those steps
    // take no arguments and pass their results on through the model, so their order here must be
    // kept.
    model.voxelLength = voxelLength;
    model.adjustCrossingLevels();
    model.computeLevelDistances();
    model.computeWeftPoints();
    model.computeWarpPoints();
    if (!checkEditedThreads())
        return false;
    ProgressData::instance().setValue(1);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<std::int32_t> ids;
    bool periodic = false;
    model.makeObjects(objects, ids, 0.0, 0.0, periodic);
    ProgressData::instance().setValue(2);

    WeaveInstallation settings;
    settings.voxelLength = voxelLength;
    settings.inflowRegion = inflowRegion;
    settings.outflowRegion = outflowRegion;
    settings.byMaterial = materialMode == QLatin1String("Material");
    const std::vector<std::int32_t> materialIDs = materials.getMaterialIDs();
    // The same slot as in writeParameters: with 2 thread types the overlap is entry 3. If the list
    // is too short, ID 0 is used instead of reading past its end.
    const std::size_t overlap = std::size_t(numberOfThreadTypes) + 1;
    settings.overlapID = overlap < materialIDs.size() ? materialIDs[overlap] : 0;
    settings.logSlices = true;
    int weaveVoxels = 0;
    // Ownership of the objects passes on here, so the local list must not be used afterwards. The
    // call also supplies the weave height in voxels, needed for the results below.
    if (!installWeave(model, std::move(objects), ids, periodic, settings, weaveVoxels, m_errorMessage))
        return false;
    logDebug("Hold the tad-objects in memory.\n");
    materials.writeToSettings();
    if (saveStructure)
        saveResultStructure();
    StructureHost::current().setStructureFile(QStringLiteral("Textavo"), getResultName());
    SettingsMap result;
    // Height in metres from whole voxels: 120 voxels of 1e-6 m give 1.2e-4 m.
    result.put(QStringLiteral("WeaveHeight"), weaveVoxels * voxelLength, QStringLiteral("m"));
    const QString text = weaveHeightText(weaveVoxels, voxelLength);
    // Clearing comes before the result file is written, so that file is not among what gets
    // cleared. With saving switched on the folder keeps the structure stored above.
    if (!saveStructure)
        clearResultFolder();
    return writeResultFile(result, text);
}

}  // namespace tessaro::Textavo
