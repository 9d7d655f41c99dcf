/*
 * Turns a set of weave settings into a voxel structure of a plain, twill or satin cloth with one
 * weft and one warp thread type. Settings go from a map into members and are checked in two
 * stages, words first and number ranges second; run() counts on both. It feeds them to a
 * WeaveModel, computes the thread points twice so that sideways deformation can build on the first
 * result, and hands the objects to installWeave. The height in voxels that comes back ends up in
 * the result file. Both thread types sit in one list, weft first, and reading, writing and running
 * rely on that order.
 */
#include "generators/weaves/commands/SimpleWeaveCmd.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/weaves/SimpleWeaveDiagram.h"
#include "generators/weaves/WeaveModel.h"
#include "generators/weaves/commands/WeaveInstall.h"
#include "generators/weaves/commands/WeaveMaterials.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/StructureHost.h"

#include <QDir>

#include <optional>

namespace tessaro::Textavo {

SimpleWeaveCmd::SimpleWeaveCmd(int kind) : weaveKind(kind) {}

SimpleWeaveCmd::~SimpleWeaveCmd() = default;

QString SimpleWeaveCmd::name()
{
    switch (weaveKind) {
    case 0: return QStringLiteral("Textavo:Plain");
    case 1: return QStringLiteral("Textavo:Twill");
    default: return QStringLiteral("Textavo:Satin");
    }
}

bool SimpleWeaveCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // Settings from before Release2015 are taken as "MaterialID" without looking for the key. The
    // mode has to be known here already, because both thread types and the materials below are
    // read by it.
    materialMode = release < Release2015 ? QStringLiteral("MaterialID") : map.getString(QStringLiteral("MaterialMode"));
    // Older settings carry two separate flags for saving; either one is enough. writeParameters
    // puts out the single newer key whatever was read.
    if (release < Release2017)
        saveStructure = map.getBool(QStringLiteral("SaveAsTST")) || map.getBool(QStringLiteral("SaveAsTAD"));
    else
        saveStructure = map.getBool(QStringLiteral("SaveStructure"));
    // Index 0 is the weft and 1 the warp. run() picks the types by these numbers, so the order
    // must not change. Assigning fresh entries also drops whatever an earlier read left behind.
    threadTypes.assign(2, ThreadType());
    // Each push needs its pop(1) before the next plain key, or the keys that follow would be
    // looked up inside the thread's own group.
    map.push(QStringLiteral("WeftThreadType"));
    threadTypes[0].readFromMap(map, release, materialMode);
    map.pop(1);
    map.push(QStringLiteral("WarpThreadType"));
    threadTypes[1].readFromMap(map, release, materialMode);
    map.pop(1);
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    weftPitch = map.getDouble(QStringLiteral("WeftPitch"));
    warpPitch = map.getDouble(QStringLiteral("WarpPitch"));
    randomSeed = map.getInt(QStringLiteral("RandomSeed"));
    crimpFactor = map.getDouble(QStringLiteral("CrimpFactor"));
    wireOverlap = map.getDouble(QStringLiteral("WireOverlap"));
    numberSymCellsX = map.getInt(QStringLiteral("NumberSymCellsX"));
    numberSymCellsY = map.getInt(QStringLiteral("NumberSymCellsY"));
    weftBroadening = map.getDouble(QStringLiteral("WeftBroadening"));
    warpBroadening = map.getDouble(QStringLiteral("WarpBroadening"));
    inflowRegion = map.getDouble(QStringLiteral("InflowRegion"));
    outflowRegion = map.getDouble(QStringLiteral("OutflowRegion"));
    weaveType = map.getString(QStringLiteral("WeaveType"));
    threadShift = map.getInt(QStringLiteral("ThreadShift"));
    // Keys that belong to another weave kind are not asked for; their members get the neutral
    // value 1, which still goes into the repeat and diagram calls of run().
    twillFactor1 = weaveKind == 1 ? map.getInt(QStringLiteral("TwillFactor1")) : 1;
    twillFactor2 = weaveKind == 1 ? map.getInt(QStringLiteral("TwillFactor2")) : 1;
    satinFactor = weaveKind == 2 ? map.getInt(QStringLiteral("SatinFactor")) : 1;
    if (weaveKind == 1 || weaveKind == 2) {
        weftShift = map.getInt(QStringLiteral("WeftShift"));
        weftAmplitudeLateral = map.getDouble(QStringLiteral("WeftAmplitudeLateral"));
        warpAmplitudeLateral = map.getDouble(QStringLiteral("WarpAmplitudeLateral"));
    } else {
        // A plain weave has no settings for these: the shift is fixed at 1 and zero amplitudes go
        // into the lateral deformation in run().
        weftShift = 1;
        weftAmplitudeLateral = 0.0;
        warpAmplitudeLateral = 0.0;
    }
    setResultFileName(map.getString(QStringLiteral("ResultFileName")));
    // Comes last since it works from the thread types and the material mode, which must both be
    // filled in by now.
    setUpWeaveMaterials(map, release, materialMode, nullptr, threadTypes, materials);
    return true;
}

// Mirrors readParameters key for key in the newer form, and leaves out the twill and satin keys
// that the weave kind does not read. Uses at() for the thread types, so calling it before they are
// set throws instead of reading past the end.
bool SimpleWeaveCmd::writeParameters(SettingsMap& map)
{
    map.push(QStringLiteral("WeftThreadType"));
    threadTypes.at(0).writeToMap(map, materialMode);
    map.pop(1);
    map.push(QStringLiteral("WarpThreadType"));
    threadTypes.at(1).writeToMap(map, materialMode);
    map.pop(1);
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    map.put(QStringLiteral("WeftPitch"), weftPitch);
    map.put(QStringLiteral("WarpPitch"), warpPitch);
    map.put(QStringLiteral("RandomSeed"), randomSeed);
    map.put(QStringLiteral("CrimpFactor"), crimpFactor);
    map.put(QStringLiteral("WireOverlap"), wireOverlap);
    map.put(QStringLiteral("NumberSymCellsX"), numberSymCellsX);
    map.put(QStringLiteral("NumberSymCellsY"), numberSymCellsY);
    map.put(QStringLiteral("WeftBroadening"), weftBroadening);
    map.put(QStringLiteral("WarpBroadening"), warpBroadening);
    map.put(QStringLiteral("InflowRegion"), inflowRegion);
    map.put(QStringLiteral("OutflowRegion"), outflowRegion);
    map.put(QStringLiteral("SaveStructure"), saveStructure);
    map.put(QStringLiteral("WeaveType"), weaveType);
    map.put(QStringLiteral("ThreadShift"), threadShift);
    if (weaveKind == 1) {
        map.put(QStringLiteral("TwillFactor1"), twillFactor1);
        map.put(QStringLiteral("TwillFactor2"), twillFactor2);
    }
    if (weaveKind == 2)
        map.put(QStringLiteral("SatinFactor"), satinFactor);
    if (weaveKind == 1 || weaveKind == 2) {
        map.put(QStringLiteral("WeftShift"), weftShift);
        map.put(QStringLiteral("WeftAmplitudeLateral"), weftAmplitudeLateral);
        map.put(QStringLiteral("WarpAmplitudeLateral"), warpAmplitudeLateral);
    }
    map.put(QStringLiteral("MaterialMode"), materialMode);
    if (materialMode == QLatin1String("Material")) {
        std::vector<ConstituentMaterial> list = materials.getMaterials();
        // Entry 0 is the matrix and entry 3 the overlap material, the same position run() uses for
        // the overlap ID. The size test keeps index 3 valid; a shorter list writes neither of
        // them.
        if (list.size() >= 4) {
            list[0].write(map, QStringLiteral("MatrixMaterial"));
            list[3].write(map, QStringLiteral("OverlapMaterial"));
        }
    }
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    return true;
}

// Looks only at words and types, not at numbers: material mode, thread types and the spelling of
// the weave type. run() compares the weave type with the two Dutch names alone, so a misspelt one
// would pass there as a regular weave.
bool SimpleWeaveCmd::checkParameters()
{
    if (!checkWeaveMaterialMode(materialMode, m_errorMessage))
        return false;
    for (const ThreadType& t : threadTypes) {
        if (!t.checkTypes(m_errorMessage))
            return false;
    }
    if (weaveType != QLatin1String("Regular") && weaveType != QLatin1String("DutchWeave") &&
        weaveType != QLatin1String("ReverseDutchWeave")) {
        m_errorMessage = QStringLiteral("The WeaveType must be 'Regular', 'DutchWeave' or 'ReverseDutchWeave'.");
        return false;
    }
    return true;
}

// Checks the number ranges, thread types first. The rows of the table are all evaluated up front,
// and the first failing one in table order gives the message. Rows tied to a weave kind start with
// that kind, so the filler values of the other kinds cannot fail them. Tests written as !(x > 0.0)
// reject NaN along with zero and negatives.
bool SimpleWeaveCmd::checkPreconditions()
{
    for (const ThreadType& t : threadTypes) {
        if (!t.check(m_errorMessage))
            return false;
    }
    // Only Dutch weaves limit the thread shift, because only they turn it into a shear in run().
    const bool dutch = weaveType == QLatin1String("DutchWeave") || weaveType == QLatin1String("ReverseDutchWeave");
    const struct
    {
        bool fails;
        const char* message;
    } checks[] = {
        {crimpFactor < -1.0 || crimpFactor > 1.0, "The crimp factor must be in the range from -1.0 to 1.0."},
        {numberSymCellsX < 1, "The number of periodicity cells in X-direction must be positive."},
        {numberSymCellsY < 1, "The number of periodicity cells in Y-direction must be positive."},
        {!(weftPitch > 0.0), "The weft pitch must be positive."},
        {!(warpPitch > 0.0), "The warp pitch must be positive."},
        {weftBroadening < 0.0 || weftBroadening > 1.0, "The weft broadening must be in the range from 0.0 to 1.0."},
        {warpBroadening < 0.0 || warpBroadening > 1.0, "The warp broadening must be in the range from 0.0 to 1.0."},
        {!(voxelLength > 0.0), "The voxel length must be positive."},
        {inflowRegion < 0.0, "A negative inflow region is not allowed."},
        {outflowRegion < 0.0, "A negative outflow region is not allowed."},
        {weaveKind == 1 && twillFactor1 < 1, "The float factor 1 must be positive."},
        {weaveKind == 1 && twillFactor2 < 1, "The float factor 2 must be positive."},
        {weaveKind == 1 && weftShift != -1 && weftShift != 1, "For a twill weave the thread shift must be -1 or 1."},
        {weaveKind == 2 && satinFactor < 4, "The float factor must be larger than 3."},
        // The diagram rule gives warps of a negative step no binding point.
        {weaveKind == 2 && weftShift < 0, "For a satin weave the thread shift must not be negative."},
        {dutch && (threadShift < -1 || threadShift > 1),
         "The thread shift for Dutch weaves must be in the range from -1 to 1."},
    };
    for (const auto& c : checks) {
        if (c.fails) {
            m_errorMessage = QLatin1String(c.message);
            return false;
        }
    }
    return materials.checkMaterialIDLimit(m_errorMessage);
}

bool SimpleWeaveCmd::run()
{
    // Makes the result folder the working directory, so relative file names from here on resolve
    // inside it.
    QDir::setCurrent(getResultFolder());
    seedRandom(static_cast<std::uint64_t>(randomSeed), true);
    logDebug("Creating Woven ...\n");
    // Ends once the structure is installed: saving it and writing the result
    // run outside the weave's level.
    std::optional<ProgressScope> progress;
    progress.emplace(QStringLiteral("Generating the Weave"), 4);
    ProgressData::instance().setValue(0);

    // The pattern repeats after n wefts and n warps, so per-thread lists below have n entries and
    // per-crossing lists n * n. A repeat of 3 gives 3 and 9.
    const int n = simpleWeaveRepeat(weaveKind, twillFactor1, twillFactor2, satinFactor);
    const std::size_t un = std::size_t(n);
    WeaveModel model(un, un, 1, simpleWeaveDiagram(weaveKind, twillFactor1, twillFactor2, satinFactor, weftShift),
                     std::vector<bool>(un, true), 0.0, {0.0}, {}, crimpFactor, wireOverlap,
                     std::vector<double>(un, weftPitch), std::vector<double>(un, warpPitch),
                     std::vector<double>(un * un, 0.0), std::vector<double>(un * un, 0.0),
                     std::uint32_t(numberSymCellsX), std::uint32_t(numberSymCellsY), voxelLength);
    // Wefts and warps both receive the whole type list plus one index per thread: 0 throughout for
    // the wefts, 1 throughout for the warps. The point edits are empty.
    model.setWeftThreads(threadTypes, std::vector<std::uint32_t>(un, 0), std::vector<double>(un, weftBroadening),
                         std::vector<ThreadPointEdits>(un));
    model.setWarpThreads(threadTypes, std::vector<std::uint32_t>(un, 1), std::vector<double>(un, warpBroadening),
                         std::vector<ThreadPointEdits>(un));
    // The steps build on one another inside the model, so their order is fixed. Kept as one lambda
    // because the same sequence has to run again after the lateral deformation is set.
    const auto compute = [&model] {
        model.adjustCrossingLevels();
        model.computeLevelDistances();
        model.computeWeftPoints();
        model.computeWarpPoints();
    };
    // The first pass lays the threads without sideways deformation. computeLateralDeformations
    // then works on that state, and the second compute() below redoes levels and points with the
    // deformation in place.
    compute();
    std::vector<double> weftLateral, warpLateral;
    model.computeLateralDeformations(weftAmplitudeLateral, warpAmplitudeLateral, weftLateral, warpLateral);
    // A Dutch weave keeps its warps straight sideways, a reverse one its wefts.
    if (weaveType != QLatin1String("DutchWeave"))
        model.warpLateralDeformation = warpLateral;
    if (weaveType != QLatin1String("ReverseDutchWeave"))
        model.weftLateralDeformation = weftLateral;
    compute();
    ProgressData::instance().setValue(1);

    // The shear is a whole number of repeats, so a thread leaving at one end meets an equal thread
    // of the next repeat. With a shift of 1, n = 3 and a weft pitch of 0.0002 m the wefts drift by
    // 0.0006 m. Only the direction named by the weave type is sheared; a regular weave gets zero
    // for both.
    const double weftShear = weaveType == QLatin1String("DutchWeave") ? threadShift * weftPitch * n : 0.0;
    const double warpShear = weaveType == QLatin1String("ReverseDutchWeave") ? threadShift * warpPitch * n : 0.0;
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<std::int32_t> ids;
    bool periodic = false;
    model.makeObjects(objects, ids, weftShear, warpShear, periodic);
    ProgressData::instance().setValue(2);

    WeaveInstallation settings;
    settings.voxelLength = voxelLength;
    settings.inflowRegion = inflowRegion;
    settings.outflowRegion = outflowRegion;
    settings.byMaterial = materialMode == QLatin1String("Material");
    const std::vector<std::int32_t> materialIDs = materials.getMaterialIDs();
    // Position 3 of the material list is the overlap material; with a shorter list the overlap
    // voxels are given ID 0.
    settings.overlapID = materialIDs.size() > 3 ? materialIDs[3] : 0;
    int weaveVoxels = 0;
    // Takes the objects over, so they are gone from here afterwards, and fills in the weave height
    // in voxels. A failure ends the run with its message and without a result file.
    if (!installWeave(model, std::move(objects), ids, periodic, settings, weaveVoxels, m_errorMessage))
        return false;
    progress.reset();
    materials.writeToSettings();
    if (saveStructure)
        saveResultStructure();
    StructureHost::current().setStructureFile(QStringLiteral("Textavo"), getResultName());
    SettingsMap result;
    // The height is reported in whole voxels: 40 voxels of 1e-6 m give 4e-5 m.
    result.put(QStringLiteral("WeaveHeight"), weaveVoxels * voxelLength, QStringLiteral("m"));
    const QString text = weaveHeightText(weaveVoxels, voxelLength);
    // Clearing stands before writing the result, so that the result file is not among what gets
    // cleared.
    if (!saveStructure)
        clearResultFolder();
    return writeResultFile(result, text);
}

}  // namespace tessaro::Textavo
