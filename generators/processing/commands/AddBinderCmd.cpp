/*
 * Turns a binder request into an amount in percent of the volume and puts that binder into the
 * structure in memory. Reading the settings comes first, since it also builds the materials model
 * that the preconditions check. A run computes the aim, caps it at the pore share, builds a
 * separate grid of solid and pore, lets the growth mark binder voxels there and merges the marks
 * with the old IDs before that grid replaces the one in the core. The plain command and the test
 * variant share this path but differ in what counts as solid, in the weight formula and in storing
 * a material.
 */
#include "generators/processing/commands/AddBinderCmd.h"
#include "generators/processing/commands/AddBinderTestCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/processing/commands/BinderGrowth.h"
#include "generators/processing/commands/ProcessingSupport.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// The comparisons with these texts are exact, so a criterion read from settings has to pass
// through currentStoppingCriterion before it is checked or used.
const QString kSolidVolumePercentage = QStringLiteral("SolidVolumePercentage");
const QString kWeightPercentage = QStringLiteral("WeightPercentage");
const QString kGrammage = QStringLiteral("Grammage");

// Counts voxels of ID 0 only, whatever material that ID has. The result is a fraction from 0 to 1,
// and an empty grid gives 0 instead of a division by zero.
double poreFraction(const VG& vg)
{
    return vg.size() > 0 ? double(vg.voxelCount(0)) / double(vg.size()) : 0.0;
}

ConstituentMaterial manualSolid()
{
    ConstituentMaterial m;
    m.setManualSolid();
    return m;
}

// The new structure in the solid grid: binder voxels (8 or 10) take the
// binder's ID, all others keep theirs; with poreIdOnly binder replaces only
// voxels of ID 0.
void composeStructure(VG& solid, const VG& structure, int binderId, bool poreIdOnly)
{
    const auto id = static_cast<unsigned char>(binderId);
    for (int z = 0; z < solid.nz(); ++z)
        for (int y = 0; y < solid.ny(); ++y)
            for (int x = 0; x < solid.nx(); ++x) {
                const unsigned char s = solid.get(x, y, z);
                const unsigned char old = structure.get(x, y, z);
                // The && binds before the ?:, so both conditions must hold for the binder ID. A
                // binder voxel over old ID 3 becomes binder in the plain command but stays 3 with
                // poreIdOnly. Voxels that were solid only for the growth, such as filled cavities,
                // get their old ID back.
                solid.set(x, y, z, (s == 8 || s == 10) && (!poreIdOnly || old == 0) ? id : old);
            }
    solid.gatherStatistics();
}

// Grows the binder in a solid grid built from the core and installs the
// composed structure; the objects stay, not matching. The test variant's
// rules with anyMaterialIsSolid; otherwise false with the "No pores" text
// when the pore space is empty.
bool addBinderToCore(double aim, const std::array<bool, 3>& periodic, int anisotropy, int binderId,
                     bool anyMaterialIsSolid, QString& errorText)
{
    TS& core = TS::instance();
    // This refers to the grid inside the core, so everything that reads it has to happen before
    // setVG replaces that grid.
    const VG& structure = *core.getVG();
    auto solid = std::make_unique<VG>();
    solid->resize(structure.nx(), structure.ny(), structure.nz());
    buildBinderSolid(*solid, anyMaterialIsSolid);
    if (!anyMaterialIsSolid) {
        // A positive aim does not prove that there is room: the aim counts voxels of ID 0, while
        // the solid grid also fills cavities and voxels covered by objects. The scan ends at the
        // first free voxel.
        bool anyPore = false;
        for (int z = 0; z < solid->nz() && !anyPore; ++z)
            for (int y = 0; y < solid->ny() && !anyPore; ++y)
                for (int x = 0; x < solid->nx() && !anyPore; ++x)
                    anyPore = solid->get(x, y, z) == 0;
        if (!anyPore) {
            errorText = QStringLiteral("No pores to place the binder!");
            return false;
        }
    }
    BinderGrowth growth;
    growth.periodic = periodic;
    growth.aim = aim;
    growth.anisotropy = anisotropy;
    growth.threads = getNumberOfThreads();
    // So far only the local grid has changed, so leaving by exception keeps the structure and the
    // objects in memory as they were.
    if (!growth.run(*solid))
        throw CmdCancelled(QStringLiteral("Cancelled."));

    // The objects and their stacks are copied while the old structure is still current and put
    // back after setVG. Without a copy there is nothing to put back, and the stacks are not
    // fetched either.
    std::unique_ptr<TadGeometry> copy = copyCoreObjects();
    std::unique_ptr<VoxelStacks> stats = copy ? TadGeometry::copyCoreStats() : nullptr;
    composeStructure(*solid, structure, binderId, anyMaterialIsSolid);
    // The grid is moved into the core here, so neither solid nor the structure reference may be
    // used from this point on.
    core.setVG(std::move(solid), core.getVoxelLength());
    if (copy)
        copy->setAsCurrent(kObjectsNotMatching, std::move(stats));
    return true;
}

}  // namespace

// Texts outside these spellings pass through unchanged, so an unknown criterion reaches
// checkParameters as it was entered.
QString currentStoppingCriterion(const QString& criterion)
{
    if (criterion == QLatin1String("grammage"))
        return kGrammage;
    if (criterion == QLatin1String("svp") || criterion == QLatin1String("Svp") || criterion == QLatin1String("SVP"))
        return kSolidVolumePercentage;
    return criterion;
}

// Works in percent, while phi is a fraction from 0 to 1. A criterion that matches none of the
// three leaves b at 0, which the run methods treat as nothing to do.
double BinderAim::percentage(double lx, double ly, double lz, double phi) const
{
    double b = 0.0;
    if (criterion == kSolidVolumePercentage) {
        b = solidVolumePercentage;
    } else if (criterion == kWeightPercentage) {
        const double w = weightPercentage;
        // Here w is relative to the solid already present. With w = 20, phi = 0.8 and equal
        // densities, b is 0.2 * 20 = 4 percent of the volume.
        if (plainWeight)
            b = materialDensity / binderDensity * (1.0 - phi) * w;
        else if (w >= 100.0)
            // All binder and no fibre: the whole pore space, also where
            // there is no solid and the formula would give 0 times infinity.
            b = std::numeric_limits<double>::infinity();
        else
            b = w * (1.0 - phi) * materialDensity / ((1.0 - w / 100.0) * binderDensity);
    } else if (criterion == kGrammage) {
        // The area lx * ly cancels out, so only the height lz matters. Grammage 50, lz 0.001 and
        // binder density 1 give 50 / 1000, so b is 5 percent.
        const double m = lx * grammage * ly;
        const double M = lx * ly * lz * binderDensity * 1e6;
        logDebug("The weight is = (%le,%le).\n", m, M);
        b = 100.0 * m / M;
    }
    // The cap turns the infinite value of the all-binder case into the whole pore share, and it
    // makes the aim 0 when there is no voxel of ID 0.
    const double aim = std::min(b, 100.0 * phi);
    logDebug("The aim SVP is: %lf.\n", aim);
    return aim;
}

// The caller must have given solid the size of the structure. Objects are entered first and the
// voxel pass then only adds to them, so a place is solid if either source says so.
void buildBinderSolid(VG& solid, bool anyMaterial)
{
    TS& core = TS::instance();
    const VG& structure = *core.getVG();
    const std::vector<BaseTAD*> objects = core.getTADObjects();
    const std::vector<int> ids = core.getTADMaterialIDs();
    const Domain* domain = core.getDomain();
    if (domain && !objects.empty()) {
        Voxelizer voxelizer(&solid, nullptr, domain, getNumberOfThreads());
        voxelizer.setOverlapCheck(0);
        voxelizer.setOverlapHandling(3);
        voxelizer.setOverlapMode(1);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // Objects and IDs are matched by index; an object beyond the end of the ID list is
            // treated as having ID 0.
            const int id = i < ids.size() ? ids[i] : 0;
            if (!anyMaterial && core.isPoreMaterial(id))
                continue;
            // The label is the index in the full object list, so skipped pore objects leave gaps
            // and do not shift the labels after them.
            const auto label = static_cast<std::int32_t>(i);
            if (objects[i]->isHollow()) {
                // Shell and cavity: the cavity must never take binder.
                const std::unique_ptr<BaseTAD> filled = objects[i]->makeFilledObject();
                // If no filled body could be made, the object adds nothing here and counts only
                // through its voxel IDs in the pass below.
                if (filled)
                    voxelizer.addToVG(filled.get(), 1, label);
            } else {
                voxelizer.addToVG(objects[i], 1, label);
            }
        }
    }
    for (int z = 0; z < solid.nz(); ++z)
        for (int y = 0; y < solid.ny(); ++y)
            for (int x = 0; x < solid.nx(); ++x) {
                // A 1 set by an object must survive even where the structure has ID 0, otherwise a
                // filled cavity would open again and take binder.
                if (solid.get(x, y, z) == 1)
                    continue;
                const unsigned char id = structure.get(x, y, z);
                // The two rules differ both ways: a voxel of ID 3 with a pore material is solid
                // only under anyMaterial, and a voxel of ID 0 with a non-pore material is solid
                // only without it.
                const bool isSolid = anyMaterial ? id != 0 : !core.isPoreMaterial(id);
                solid.set(x, y, z, isSolid ? 1 : 0);
            }
}

// --- AddBinderCmd ---

AddBinderCmd::AddBinderCmd(const QString& word) : moduleWord(word) {}

double AddBinderCmd::aimPercentage()
{
    TS& core = TS::instance();
    const VG* vg = core.getVG();
    const double h = core.getVoxelLength();
    lengthX = vg ? vg->nx() * h : 0.0;
    lengthY = vg ? vg->ny() * h : 0.0;
    lengthZ = vg ? vg->nz() * h : 0.0;
    // The values are matched by position and five in a row are doubles, so a swapped pair would
    // still compile. The order is that of the BinderAim fields, not that of the command's members.
    // The final false selects the formula in which w is the binder's share of the total weight: w
    // = 20, phi = 0.8 and equal densities give 20 * 0.2 / 0.8 = 5 percent.
    BinderAim aim{stoppingCriterion, solidVolumePercentage, weightPercentage, grammage, materialDensity,
                  binderDensity, false};
    return aim.percentage(lengthX, lengthY, lengthZ, vg ? poreFraction(*vg) : 0.0);
}

bool AddBinderCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("You need a structure in memory to add binder.");
        return false;
    }
    // This looks at the model that readParameters has built, so the settings must have been read
    // before.
    return materials.checkMaterialIDLimit(m_errorMessage);
}

// Only the values that the chosen criterion uses are checked; the others may hold anything.
bool AddBinderCmd::checkParameters()
{
    const auto fail = [this](const char* text) {
        m_errorMessage = QString::fromLatin1(text);
        return false;
    };
    if (stoppingCriterion != kSolidVolumePercentage && stoppingCriterion != kWeightPercentage &&
        stoppingCriterion != kGrammage)
        return fail("The stopping criterion must be 'SolidVolumePercentage', 'WeightPercentage' or 'Grammage'.");
    if (stoppingCriterion == kSolidVolumePercentage && (solidVolumePercentage < 0.0 || solidVolumePercentage > 100.0))
        return fail("The solid volume percentage must be in the range from 0 to 100.");
    if (stoppingCriterion == kWeightPercentage) {
        if (weightPercentage < 0.0 || weightPercentage > 100.0)
            return fail("The weight percentage must be in the range from 0 to 100.");
        if (materialDensity <= 0.0)
            return fail("The material density has to be larger than 0.");
        // The weight formula divides by this density. A weight percentage of exactly 100 is
        // allowed because BinderAim handles it apart.
        if (binderDensity <= 0.0)
            return fail("The binder density has to be larger than 0.");
    }
    // The material density is not checked, as the grammage formula does not use it.
    if (stoppingCriterion == kGrammage) {
        if (grammage < 0.0)
            return fail("A negative grammage is not allowed.");
        if (binderDensity <= 0.0)
            return fail("The binder density has to be larger than 0.");
    }
    if (materialMode != QLatin1String("MaterialID") && materialMode != QLatin1String("Material"))
        return fail("The 'MaterialMode' must be 'Material' or 'MaterialID'.");
    return true;
}

bool AddBinderCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // From this release on the material mode comes from the settings. Older settings know only a
    // plain ID, which is read further down under a key that depends on release and module.
    if (release >= Release2015) {
        materialMode = map.getString(QStringLiteral("MaterialMode"), QString());
        if (materialMode == QLatin1String("Material")) {
            binderMaterial.read(map, release, QStringLiteral("BinderMaterial"));
        } else {
            binderMaterialId = map.getInt(QStringLiteral("BinderMaterialID"), 0);
            binderMaterial = manualSolid();
        }
    } else {
        materialMode = QStringLiteral("MaterialID");
        binderMaterial = manualSolid();
    }
    if (release <= Release2013) {
        if (moduleWord == QLatin1String("Morvane")) {
            weightPercentage = map.getDouble(QStringLiteral("DesiredWeightPercentage"), 0.0);
            binderDensity = map.getDouble(QStringLiteral("BinderWeight"), 0.0);
            materialDensity = map.getDouble(QStringLiteral("FiberWeight"), 0.0);
            binderMaterialId = map.getInt(QStringLiteral("BinderColor"), 0);
            // This old form knows only the weight criterion, so the other amounts and the
            // periodicity are set to fixed values instead of being read.
            stoppingCriterion = kWeightPercentage;
            solidVolumePercentage = 0.0;
            grammage = 0.0;
            periodic = {false, false, false};
        } else if (moduleWord == QLatin1String("Chartane")) {
            stoppingCriterion = map.getString(QStringLiteral("StoppingCriterion"), QString());
            grammage = map.getDouble(QStringLiteral("Grammage"), 0.0);
            solidVolumePercentage = map.getDouble(QStringLiteral("SolidVolumePercentage"), 0.0);
            const double density = map.getDouble(QStringLiteral("Density"), 0.0);
            binderMaterialId = map.getInt(QStringLiteral("Color"), 0);
            // One density serves both materials, scaled down by 1000, so 1500 is stored as 1.5.
            binderDensity = materialDensity = density / 1000.0;
            weightPercentage = 0.0;
            // Periodicity is taken from the domain in memory at the time of reading; without a
            // domain no axis is periodic.
            const Domain* domain = TS::instance().getDomain();
            periodic = domain ? domain->periodic : std::array<bool, 3>{false, false, false};
        }
    } else {
        stoppingCriterion = map.getString(QStringLiteral("StoppingCriterion"), QString());
        solidVolumePercentage = map.getDouble(QStringLiteral("SolidVolumePercentage"), 0.0);
        grammage = map.getDouble(QStringLiteral("Grammage"), 0.0);
        weightPercentage = map.getDouble(QStringLiteral("WeightPercentage"), 0.0);
        materialDensity = map.getDouble(QStringLiteral("MaterialDensity"), 0.0);
        binderDensity = map.getDouble(QStringLiteral("BinderDensity"), 0.0);
        periodic[0] = map.getBool(QStringLiteral("PeriodicX"), false);
        periodic[1] = map.getBool(QStringLiteral("PeriodicY"), false);
        periodic[2] = map.getBool(QStringLiteral("PeriodicZ"), false);
        // In this release the key holds an integer ID; from Release2015 on the same key names a
        // material.
        if (release == Release2014)
            binderMaterialId = map.getInt(QStringLiteral("BinderMaterial"), 0);
    }
    stoppingCriterion = currentStoppingCriterion(stoppingCriterion);

    // Starting from a fresh model keeps a second read from building on the materials of the first.
    materials = ConstituentMaterials();
    materials.init(true);
    materials.setMaterialIDMode(QStringLiteral("MaterialIDPerObjectType"));
    if (materialMode == QLatin1String("Material")) {
        materials.assignMaterialIDs({binderMaterial});
        // The first ID of the model that holds no voxel of the structure.
        binderMaterialId = 0;
        // The result depends on the structure in memory while the settings are read. The ID stays
        // 0 if there is no structure or if no ID of the model is free. The range test comes first
        // so that voxelCount is asked only about material IDs.
        if (const VG* vg = TS::instance().getVG())
            for (const std::int32_t id : materials.getMaterialIDs())
                if (isMaterialId(id) && vg->voxelCount(id) == 0) {
                    binderMaterialId = id;
                    break;
                }
    } else {
        materials.setMaterials({binderMaterial}, {binderMaterialId});
    }
    return true;
}

// Writes the current keys whatever release was read, so older settings come out in the new form
// with densities already converted.
bool AddBinderCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("MaterialMode"), materialMode);
    if (materialMode == QLatin1String("Material"))
        binderMaterial.write(map, QStringLiteral("BinderMaterial"));
    else
        map.put(QStringLiteral("BinderMaterialID"), binderMaterialId);
    map.put(QStringLiteral("StoppingCriterion"), stoppingCriterion);
    map.put(QStringLiteral("Grammage"), grammage);
    map.put(QStringLiteral("SolidVolumePercentage"), solidVolumePercentage);
    map.put(QStringLiteral("WeightPercentage"), weightPercentage);
    map.put(QStringLiteral("MaterialDensity"), materialDensity);
    map.put(QStringLiteral("BinderDensity"), binderDensity);
    map.put(QStringLiteral("PeriodicX"), periodic[0]);
    map.put(QStringLiteral("PeriodicY"), periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), periodic[2]);
    return true;
}

bool AddBinderCmd::run()
{
    const double aim = aimPercentage();
    // From here on the field holds the capped aim instead of the input: a request of 60 with 45
    // percent pores becomes 45.
    solidVolumePercentage = aim;
    if (aim == 0.0)
        return true;
    if (!addBinderToCore(aim, periodic, 1, binderMaterialId, false, m_errorMessage))
        return false;
    // Stored only after the new grid is in place, so a failed or cancelled run leaves the
    // materials alone.
    setConstituentMaterial(binderMaterialId, binderMaterial);
    return true;
}

// --- AddBinderTestCmd ---

bool AddBinderTestCmd::checkPreconditions()
{
    // Must come first: run uses the structure without testing for null.
    if (!processedStructure(m_errorMessage))
        return false;
    if (anisotropy < 1) {
        m_errorMessage = QStringLiteral("The binder anisotropy must be at least 1.");
        return false;
    }
    return true;
}

bool AddBinderTestCmd::readParameters(SettingsMap& map)
{
    stoppingCriterion = currentStoppingCriterion(map.getString(QStringLiteral("StoppingCriterion"), QString()));
    solidVolumePercentage = map.getDouble(QStringLiteral("SolidVolumePercentage"), 0.0);
    grammage = map.getDouble(QStringLiteral("Grammage"), 0.0);
    weightPercentage = map.getDouble(QStringLiteral("WeightPercentage"), 0.0);
    materialDensity = map.getDouble(QStringLiteral("MaterialDensity"), 0.0);
    binderDensity = map.getDouble(QStringLiteral("BinderDensity"), 0.0);
    // The key holds an integer ID here in every release; this command does not look at the release
    // at all.
    binderMaterialId = map.getInt(QStringLiteral("BinderMaterial"), 0);
    periodic[0] = map.getBool(QStringLiteral("PeriodicX"), false);
    periodic[1] = map.getBool(QStringLiteral("PeriodicY"), false);
    periodic[2] = map.getBool(QStringLiteral("PeriodicZ"), false);
    anisotropy = map.getInt(QStringLiteral("BinderAnisotropy"), 1);
    return true;
}

bool AddBinderTestCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("StoppingCriterion"), stoppingCriterion);
    map.put(QStringLiteral("SolidVolumePercentage"), solidVolumePercentage);
    map.put(QStringLiteral("Grammage"), grammage);
    map.put(QStringLiteral("WeightPercentage"), weightPercentage);
    map.put(QStringLiteral("MaterialDensity"), materialDensity);
    map.put(QStringLiteral("BinderDensity"), binderDensity);
    map.put(QStringLiteral("BinderMaterial"), binderMaterialId);
    map.put(QStringLiteral("PeriodicX"), periodic[0]);
    map.put(QStringLiteral("PeriodicY"), periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), periodic[2]);
    map.put(QStringLiteral("BinderAnisotropy"), anisotropy);
    return true;
}

bool AddBinderTestCmd::run()
{
    TS& core = TS::instance();
    const VG& vg = *core.getVG();
    const double h = core.getVoxelLength();
    lengthX = vg.nx() * h;
    lengthY = vg.ny() * h;
    lengthZ = vg.nz() * h;
    // The final true selects the plain weight formula. Since checkParameters accepts everything,
    // an unknown criterion ends here with an aim of 0 and a successful run that changes nothing.
    BinderAim aim{stoppingCriterion, solidVolumePercentage, weightPercentage, grammage, materialDensity,
                  binderDensity, true};
    const double target = aim.percentage(lengthX, lengthY, lengthZ, poreFraction(vg));
    solidVolumePercentage = target;
    if (target == 0.0)
        return true;
    return addBinderToCore(target, periodic, anisotropy, binderMaterialId, true, m_errorMessage);
}

}  // namespace tessaro
