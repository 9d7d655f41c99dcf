/*
 * Adds spheres at random places to the structure in memory until they reach a volume share or a
 * grammage. run copies the objects of the core, makeFillerWorkGrid reduces the structure to a few
 * work codes, generateFillers draws spheres into that grid, and run turns the codes back into
 * material IDs and installs the result. The codes 1 (solid), 2 (centre material), 8 and 10 tie
 * these three steps together and can only be changed in all of them at once. In mode 0 a sphere
 * must pass the overlap check; otherwise its centre must lie in the centre material.
 */
#include "generators/paper/commands/ChartaneFillerCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/objectgenerators/GenerationFunctions.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// Work-grid values of a filler (8) over free space, and (OR-ed, mode 1) over
// the centre material (10); over other solid it gives 9, which stays solid.
constexpr unsigned char kFiller = 8;
constexpr unsigned char kFillerOverCenter = 10;
// Draws for one filler before the run gives up; a full pore space (or no
// centre voxel left) would otherwise keep drawing for ever.
constexpr std::int64_t kMaxDraws = 2000000;
// Limits how many spheres in a row may leave the filler share unchanged. In the centre mode the
// draws for a single sphere count towards it too.
constexpr int kMaxTrials = 5000;

int fillerThreads()
{
    // At least one thread even if the setting gives 0, and no more than the voxelizer allows.
    return std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads);
}

}  // namespace

ChartaneFillerCmd::ChartaneFillerCmd() = default;
ChartaneFillerCmd::~ChartaneFillerCmd() = default;

// Also builds the material table, for which it looks at the structure in memory: that structure
// should be loaded before the settings are read, not just before run.
bool ChartaneFillerCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // Set first because in MaterialID mode nothing else fills the record, and it still enters the
    // table below.
    m_material.setManualSolid();
    if (release < Release2015) {
        m_materialMode = QStringLiteral("MaterialID");
    } else {
        m_materialMode = map.getString("MaterialMode");
        if (m_materialMode == QLatin1String("Material"))
            m_material.read(map, release, QStringLiteral("Material"));
        else
            m_materialID = map.getInt("MaterialID");
    }
    // The same two values have different keys by release. Below Release2015 the filler's own ID is
    // read here, as the block above only fixes the mode.
    if (release == Release2014) {
        m_centerMaterialID = map.getInt("CenterMaterial");
        m_materialID = map.getInt("Material");
    } else if (release < Release2014) {
        m_centerMaterialID = map.getInt("CenterColor");
        m_materialID = map.getInt("Color");
    } else {
        m_centerMaterialID = map.getInt("CenterMaterialID");
    }
    m_fillerMode = map.getInt("FillerMode");
    m_stoppingCriterion = map.getString("StoppingCriterion");
    m_grammage = map.getDouble("Grammage");
    m_solidVolumePercentage = map.getDouble("SolidVolumePercentage");
    m_density = map.getDouble("Density");
    map.push(QStringLiteral("FillingDiameter"));
    m_diameter.read(map);
    map.pop(QStringLiteral("FillingDiameter"));
    // Three spellings of the short name become the long one that checkPreconditions compares with.
    if (m_stoppingCriterion == QLatin1String("svp") || m_stoppingCriterion == QLatin1String("Svp") ||
        m_stoppingCriterion == QLatin1String("SVP"))
        m_stoppingCriterion = QStringLiteral("SolidVolumePercentage");

    m_constituentMaterials = ConstituentMaterials();
    // Loads the materials of the structure first, so that the filler's entry joins them instead of
    // replacing them.
    m_constituentMaterials.init(true);
    m_constituentMaterials.setMaterialIDMode(QStringLiteral("MaterialIDPerObjectType"));
    if (m_materialMode == QLatin1String("Material")) {
        m_constituentMaterials.assignMaterialIDs({m_material});
        m_materialID = 0;
        // The filler's ID is taken to be the first listed one from 1 to 15 that has no voxels yet:
        // with IDs 0 to 3 listed and voxels in 0, 1 and 2, it is 3. Without a structure the ID
        // stays 0.
        if (const VG* structure = TS::instance().getVG())
            for (std::int32_t id : m_constituentMaterials.getMaterialIDs())
                if (id > 0 && id < 16 && structure->voxelCount(id) == 0) {
                    m_materialID = id;
                    break;
                }
    } else {
        m_constituentMaterials.setMaterials({m_material}, {m_materialID});
    }
    return true;
}

bool ChartaneFillerCmd::writeParameters(SettingsMap& map)
{
    map.put("MaterialMode", m_materialMode);
    if (m_materialMode == QLatin1String("Material"))
        m_material.write(map, QStringLiteral("Material"));
    else
        map.put("MaterialID", m_materialID);
    map.put("FillerMode", m_fillerMode);
    map.put("CenterMaterialID", m_centerMaterialID);
    map.put("StoppingCriterion", m_stoppingCriterion);
    map.put("Grammage", m_grammage);
    map.put("SolidVolumePercentage", m_solidVolumePercentage);
    map.put("Density", m_density);
    map.push(QStringLiteral("FillingDiameter"));
    m_diameter.write(map);
    map.pop(QStringLiteral("FillingDiameter"));
    return true;
}

bool ChartaneFillerCmd::checkParameters()
{
    if (m_materialMode == QLatin1String("MaterialID") || m_materialMode == QLatin1String("Material"))
        return true;
    m_errorMessage = QStringLiteral("The 'MaterialMode' must be 'Material' or 'MaterialID'.");
    return false;
}

// Has to pass before run, which uses the structure without testing for null. Apart from a warning
// box it only reads.
bool ChartaneFillerCmd::checkPreconditions()
{
    TS& core = TS::instance();
    const VG* structure = core.getVG();
    if (!structure) {
        m_errorMessage = QStringLiteral("You need a structure to add filler.");
        return false;
    }
    // Only a warning: the run goes on with the voxels alone. The inside of hollow fibres, which
    // makeFillerWorkGrid closes by means of the objects, then counts as free space in mode 0.
    if (core.getTADState() == 2)
        messageBoxWarning(nullptr, QStringLiteral("warning"),
                          QStringLiteral("To add fillers properly to cellulose fibers the analytic data is needed."));
    // Written as a negated comparison so that NaN fails as well.
    if (!(m_diameter.minValue() > 0.0)) {
        m_errorMessage = QStringLiteral("The minimal filling diameter must be larger than 0.");
        return false;
    }
    // The range test comes first so that voxelCount is asked only for IDs from 0 to 15. Mode 0
    // needs no centre material.
    const bool noCenter = m_fillerMode == 1 && (m_centerMaterialID < 0 || m_centerMaterialID > 15 ||
                                                structure->voxelCount(m_centerMaterialID) == 0);
    if (m_stoppingCriterion == QLatin1String("SolidVolumePercentage")) {
        if (m_solidVolumePercentage < 0.0 || m_solidVolumePercentage > 100.0) {
            m_errorMessage = QStringLiteral("The solid volume percentage must be in the range 0 to 100.");
            return false;
        }
        // A target of 0 draws no sphere, so a missing centre material does not matter then; the
        // grammage branch makes the same exception.
        if (m_solidVolumePercentage != 0.0 && noCenter) {
            m_errorMessage = QStringLiteral("No material with 'CenterMaterial' in geometry.");
            return false;
        }
    } else {
        if (m_grammage < 0.0) {
            m_errorMessage = QStringLiteral("A negative grammage is not allowed.");
            return false;
        }
        // A density of 0 passes here. Together with a positive grammage it becomes an infinite
        // target, which generateFillers refuses.
        if (m_density < 0.0) {
            m_errorMessage = QStringLiteral("A negative density is not allowed.");
            return false;
        }
        if (m_grammage != 0.0 && noCenter) {
            m_errorMessage = QStringLiteral("No material with 'CenterMaterial' in geometry.");
            return false;
        }
    }
    QString message;
    if (!m_constituentMaterials.checkMaterialIDLimit(message)) {
        m_errorMessage = message;
        return false;
    }
    return true;
}

// Gives the target in percent of the whole grid volume, the measure in which generateFillers
// counts. lz is the height of the structure in metres.
double ChartaneFillerCmd::fillerVolumePercentage(double lz) const
{
    logDebug("Total relative volume-probability: ");
    logDebug("fiber %d = %le, ", 1, 1.0);
    logDebug("\n");
    if (m_stoppingCriterion == QLatin1String("Grammage")) {
        logDebug("Volume height (lengthZ): %le\n", lz);
        // g/m^2 over kg/m^3: the filler's share of the height, in percent.
        // Fillers without mass never reach a grammage: the target is the
        // infinite share that the formula gives.
        double svp = 0.0;
        // For 10 g/m^2, a height of 1e-4 m and 2500 kg/m^3 this is 0.01 / 0.25 * 100 = 4 percent.
        if (lz > 0.0 && m_density > 0.0)
            svp = m_grammage / 1000.0 / (lz * m_density) * 100.0;
        else if (lz > 0.0 && m_grammage > 0.0)
            svp = std::numeric_limits<double>::infinity();
        logDebug("For a given grammage: the fiber SVF = %le\n", svp);
        return svp;
    }
    logDebug("The SVP is given: %le.\n", m_solidVolumePercentage);
    return m_solidVolumePercentage;
}

// Writes 1 for solid and 2 for centre material and leaves 0 for free space. The objects go in
// first and the structure's voxels over them, so where both say something the voxels decide.
std::unique_ptr<VG> ChartaneFillerCmd::makeFillerWorkGrid(const Domain& domain, int fillerMode, int centerMaterialID)
{
    auto grid = std::make_unique<VG>();
    grid->resize(domain.getNX(), domain.getNY(), domain.getNZ());
    {
        Voxelizer voxelizer(grid.get(), nullptr, &domain, fillerThreads());
        voxelizer.setOverlapMode(1);
        voxelizer.setOverlapCheck(0);
        voxelizer.setOverlapHandling(3);
        const std::vector<BaseTAD*> objects = getTadObjects();
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // A hollow object is entered in its filled form, so its inside is marked 1 and mode 0
            // treats it as occupied. If no filled form results, the object is skipped.
            if (objects[i]->isHollow()) {
                if (std::unique_ptr<BaseTAD> cavity = objects[i]->makeFilledObject())
                    voxelizer.addToVG(cavity.get(), 1, std::int32_t(i));
            } else {
                voxelizer.addToVG(objects[i], 1, std::int32_t(i));
            }
        }
    }
    if (const VG* structure = TS::instance().getVG()) {
        // The grid takes its size from the domain, so the loops stop at the smaller extent of the
        // two and never index outside either.
        const int nx = std::min(grid->nx(), structure->nx()), ny = std::min(grid->ny(), structure->ny()),
                  nz = std::min(grid->nz(), structure->nz());
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const int v = structure->get(x, y, z);
                    // With a centre material, IDs 0 and 1 that are not the centre leave the cell
                    // as the objects made it: for centre ID 0, a voxel of 0 gives 2, one of 3
                    // gives 1 and one of 1 changes nothing. In mode 0 every ID other than 0 is
                    // solid.
                    if (fillerMode != 0) {
                        if (v == centerMaterialID)
                            grid->set(x, y, z, 2);
                        else if (v > 1)
                            grid->set(x, y, z, 1);
                    } else if (v != 0) {
                        grid->set(x, y, z, 1);
                    }
                }
    }
    // The voxels were set one by one, so the counts are gathered again before the grid is handed
    // on.
    grid->gatherStatistics();
    return grid;
}

// Draws one sphere per turn until the filler share reaches the target in percent. On failure it
// returns false with the error text set; objects and ids may then already hold some spheres, so
// the caller has to discard them.
bool ChartaneFillerCmd::generateFillers(VG& work, const Domain& domain, double target,
                                        std::vector<std::unique_ptr<BaseTAD>>& objects, std::vector<int>& ids,
                                        VoxelStacks& stats)
{
    // Catches NaN as well as 0. No sphere is drawn and stats remains as it came in.
    if (!(target > 0.0))
        return true;
    // Filling the whole pore space would only end in the same failure.
    if (std::isinf(target)) {
        m_errorMessage = QStringLiteral("Unable to reach the specified stopping criterion!");
        return false;
    }
    ProgressScope scope(QStringLiteral("Generating Filler"), 100);
    ProgressData& progress = ProgressData::instance();
    logDebug("Generate the filler ...");
    Voxelizer voxelizer(&work, nullptr, &domain, fillerThreads());
    voxelizer.setOverlapCheck(0);
    voxelizer.setOverlapHandling(3);
    voxelizer.setOverlapMode(m_fillerMode == 0 ? 2 : 0);
    const double h = domain.voxelLength();
    const Vec3<double> o = domain.origin;
    const Vec3<double> l = domain.lengths();
    const int nx = work.nx(), ny = work.ny(), nz = work.nz();
    double svp = 0.0;
    int trials = 0;
    // The share is tested only between spheres and the last one is kept, so the target can be
    // passed: going from 3.9 to 4.2 percent ends a run for 4.
    while (svp < target) {
        // At least one voxel length, since a smaller sphere could miss every voxel centre: a
        // diameter of 1.5 h gives a radius of h, not 0.75 h.
        const double radius = std::max(m_diameter.draw() / 2.0, h);
        SphereTAD sphere(Vec3<double>(0, 0, 0), radius);
        std::int64_t draws = 0;
        double fraction = 0.0;
        const auto drawPosition = [&](Vec3<double>& p) {
            p = Vec3<double>(o.x + randomUnit() * l.x, o.y + randomUnit() * l.y, o.z + randomUnit() * l.z);
        };
        // translate moves by a difference, so the present position is subtracted. The same sphere
        // can then be tried at many places.
        const auto moveTo = [&sphere](const Vec3<double>& p) {
            const Vec3<double> at = sphere.position();
            sphere.translate(Vec3<double>(p.x - at.x, p.y - at.y, p.z - at.z));
        };
        if (m_fillerMode != 0) {
            // Draws over the whole box until the centre hits a voxel of code 2. A placed filler
            // turns 2 into 10, so its voxels no longer qualify and later centres fall outside it.
            for (;;) {
                Vec3<double> p;
                drawPosition(p);
                ++draws;
                // The clamp covers a position that rounding puts on the upper face, where the
                // division would give nx, one past the last cell.
                const int x = std::clamp(int((p.x - o.x) / h), 0, nx - 1);
                const int y = std::clamp(int((p.y - o.y) / h), 0, ny - 1);
                const int z = std::clamp(int((p.z - o.z) / h), 0, nz - 1);
                // Asked at each draw, because the search for a single sphere can take up to
                // kMaxDraws turns.
                if (progress.isCancelled()) {
                    m_errorMessage = QStringLiteral("Cancelled!");
                    return false;
                }
                if (work.get(x, y, z) == 2) {
                    moveTo(p);
                    break;
                }
                if (draws > kMaxDraws) {
                    m_errorMessage = QStringLiteral("Unable to reach the specified stopping criterion!");
                    return false;
                }
            }
            // Draws count as trials in this mode.
            trials = int(std::min<std::int64_t>(draws, kMaxTrials + 1));
            voxelizer.addToVG(&sphere, kFiller, 1);
            // Counts fillers over centre material and over free space. Voxels of code 9 are left
            // out since they stay with the solid that was there.
            fraction = voxelizer.materialFraction(kFillerOverCenter) + voxelizer.materialFraction(kFiller);
        } else {
            // Set again for each sphere, because placing the one before left the check at 2.
            voxelizer.setOverlapCheck(1);
            for (;;) {
                Vec3<double> p;
                drawPosition(p);
                ++draws;
                moveTo(p);
                if (progress.isCancelled()) {
                    m_errorMessage = QStringLiteral("Cancelled!");
                    return false;
                }
                // A true result means that the place is accepted, so the loop ends with the sphere
                // lying there.
                if (voxelizer.checkOverlap(&sphere))
                    break;
                if (draws > kMaxDraws) {
                    m_errorMessage = QStringLiteral("Unable to reach the specified stopping criterion!");
                    return false;
                }
            }
            voxelizer.setOverlapCheck(2);
            voxelizer.setIsolationDistance(-1.0);
            voxelizer.addToVG(&sphere, kFiller, 1);
            // Only code 8 is counted here, as mode 0 does not work with centre voxels and so has
            // no code 10.
            fraction = voxelizer.materialFraction(kFiller);
        }
        const double next = fraction * 100.0;
        // A sphere that leaves the share as it was is not recorded as an object. In mode 0 the
        // 5,001st such sphere in a row ends the run; in the centre mode a single one does if
        // finding its place took 5,000 draws or more.
        if (next != svp) {
            // Stored as a clone because the sphere itself ends with this turn of the loop. objects
            // and ids grow together, so that equal indices belong to each other.
            objects.push_back(sphere.clone());
            ids.push_back(m_materialID);
            trials = 0;
        } else if (++trials > kMaxTrials) {
            m_errorMessage = QStringLiteral("Unable to reach the specified stopping criterion!");
            return false;
        }
        svp = next;
        // The clamp keeps the bar at 100 when the last sphere overshoots: 4.2 of 4 percent would
        // be 105.
        progress.setValue(std::clamp(int(svp * 100.0 / target), 0, 100));
    }
    // Added once at the end, so a cancelled or failed run leaves the caller's statistics
    // untouched.
    stats.add(voxelizer.getStacks());
    logDebug("... done.\n");
    return true;
}

bool ChartaneFillerCmd::run()
{
    TS& core = TS::instance();
    // Refers to the structure held by the core, which setVG replaces further down. Nothing may
    // read it after that call.
    const VG& structure = *core.getVG();
    const double h = core.getVoxelLength();
    const double lx = structure.nx() * h, ly = structure.ny() * h, lz = structure.nz() * h;
    logDebug("Domain size = (%le,%le,%le).\n", lx, ly, lz);

    // Everything is worked on as a copy, so a run that fails in generateFillers returns with the
    // core's structure and objects as they were.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> ids;
    int state = copyCoreTADObjects(objects, ids);
    std::unique_ptr<VoxelStacks> stats = copyCoreTADStats();
    std::unique_ptr<Domain> domain = copyCoreDomain();
    if (m_fillerMode == 1 && state == 0)
        state = 1;
    // The work grid and the merge follow the structure's voxels: a domain of
    // other counts would index beyond them.
    if (!domain || domain->getNX() != structure.nx() || domain->getNY() != structure.ny() ||
        domain->getNZ() != structure.nz()) {
        // Only the voxel counts and the voxel length are taken from the structure; origin and
        // periodicity of an existing domain are kept.
        const Vec3<double> origin = domain ? domain->origin : Vec3<double>(0, 0, 0);
        const std::array<bool, 3> periodic = domain ? domain->periodic : std::array<bool, 3>{false, false, false};
        domain = std::make_unique<Domain>();
        domain->setByVoxelNumber(origin, structure.nx(), structure.ny(), structure.nz(), h, periodic);
    }
    // Objects without statistics start with empty ones of the structure's size.
    if (!stats)
        stats = std::make_unique<VoxelStacks>(structure.nx(), structure.ny(), structure.nz());

    const double target = fillerVolumePercentage(lz);
    // The member takes over the computed share, so after a grammage run writeParameters puts out
    // the percentage that was aimed at.
    m_solidVolumePercentage = target;
    std::unique_ptr<VG> work = makeFillerWorkGrid(*domain, m_fillerMode, m_centerMaterialID);
    // The fillers have their own statistics, which are handed over beside those of the earlier
    // objects rather than mixed into them here.
    VoxelStacks fillerStats(structure.nx(), structure.ny(), structure.nz());
    if (!generateFillers(*work, *domain, target, objects, ids, fillerStats))
        return false;

    // A voxel value has four bits for the material, hence the mask.
    const auto filler = static_cast<unsigned char>(m_materialID & 15);
    for (int z = 0; z < work->nz(); ++z)
        for (int y = 0; y < work->ny(); ++y)
            for (int x = 0; x < work->nx(); ++x) {
                const int w = work->get(x, y, z);
                // Turns work codes into IDs: with filler ID 5, code 8 over free space gives 5,
                // while code 9 over a solid 3 gives 0 at first and gets its 3 back from the
                // structure below.
                unsigned char value = w == kFiller || w == kFillerOverCenter ? filler : 0;
                const int s = structure.get(x, y, z);
                if (s != 0 && (m_fillerMode == 0 || s != m_centerMaterialID))
                    value = static_cast<unsigned char>(s);
                // The work grid becomes the new structure in place. This is possible because each
                // cell is read before it is overwritten and no cell looks at its neighbours.
                work->set(x, y, z, value);
            }
    work->gatherStatistics();
    // Moves the grid into the core, so work is null from here on. The statistics are gathered
    // before that because the cells were set directly.
    core.setVG(std::move(work), h);
    installGeneratedObjects(state, *domain, objects, ids, std::move(stats), &fillerStats);
    // Comes last, so the settings name the filler's material only after voxels and objects are
    // installed.
    m_constituentMaterials.writeToSettings();
    return true;
}

}  // namespace tessaro
