/*
 * Lays fibres one at a time into a voxel grid until a fibre count or a grammage is reached, then
 * turns the pile into the final structure. Each fibre starts near the bottom face and is piled in
 * a grid whose top slice is a plane, so the free room lies below the pile. When a fibre finds no
 * room, the grid doubles in height and the fibres laid so far move up and are voxelized again.
 * Voxels hold type bits during this phase; a second voxelization writes material IDs, then plane
 * and empty slices are cropped and the core receives the result.
 */
#include "generators/paper/commands/ChartaneCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "generators/objectediting/TadPile.h"
#include "generators/objectgenerators/GenerationFunctions.h"
#include "generators/objectgenerators/PaperFiberGenerator.h"
#include "generators/objectgenerators/TADGenerator.h"
#include "structure/fibres/FiberChainTAD.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/materials/DensityProperty.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tessaro {

namespace {

// Shares the voxel value with the fibre type bits, which are 1 << type: types 0, 1 and 2 give 1, 2
// and 4. A type 3 would also give 8 and could not be told from the plane.
constexpr unsigned char kPlane = 8;

int layDownThreads()
{
    return std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads);
}

// Percent of the work grid that fibres cover: the plane and the structure
// laid onto hold 8, which is no paper, and a fibre crossing them holds 8 plus
// its type bits.
double fibreVolumePercentage(const Voxelizer& voxelizer)
{
    // With 12 % of the grid solid and 2 % holding exactly 8, the fibres cover 10 %.
    return (voxelizer.solidVolumeFraction() - voxelizer.materialFraction(kPlane)) * 100.0;
}

// The paper generator reads its centre table as relative heights within a band
// of layerHeight about mid-height; a band of the domain's whole height makes
// them relative heights of the domain. Negative window positions count down
// from the top face.
void installLayerWindow(PaperFiberGenerator& paper, const CenterDistribution& window, double lz)
{
    // With lz = 200, a position of -190 becomes (-190 + 200) / 200 = 0.05, while 0 stays 0 and 200
    // becomes 1.
    std::vector<std::pair<double, double>> relative;
    for (const auto& [position, weight] : window.densityFunction.table())
        relative.emplace_back((position < 0.0 ? position + lz : position) / lz, weight);
    paper.layerHeight = lz;
    // The whole window is copied first, then its table is replaced by the relative one; in the
    // other order the copy would bring the absolute positions back.
    paper.center = window;
    paper.center.setDensityFunction(window.direction, relative, true);
}

}  // namespace

// Tells whether the paper was closer to the target before its last fibre. With a target of 80,
// going from 78 to 83 drops the fibre (3 > 2), going from 77 to 83 is a tie and keeps it. A single
// fibre is kept however far it overshoots, so this step does not empty the paper.
bool removesLastFiber(double previous, double current, double target, int fibres)
{
    return fibres >= 2 && std::abs(current - target) > std::abs(previous - target);
}

// Picks the starting height of the lay-down grid: half the mean side length in voxels, at most 200
// slices. A base of 100 by 200 voxels gives 75. It is only a start, as enlargeGrid() doubles it on
// demand. With an existing structure, run() has already set the height.
void ChartaneCmd::initDomainHeight()
{
    if (m_inExisting)
        return;
    const Vec3<double> l = m_domain.lengths();
    const double d = std::round((l.x + l.y) * 0.25 / m_domain.voxelLength());
    m_domain.setNZ(static_cast<std::int32_t>(std::min(d, 200.0)));
}

// The voxelizer works on the caller's grid and on m_domain through raw pointers. It therefore has
// to be dropped before the grid is replaced, and created anew once m_domain has its new height.
std::unique_ptr<Voxelizer> ChartaneCmd::createVoxelizer(VG& grid) const
{
    auto voxelizer = std::make_unique<Voxelizer>(&grid, nullptr, &m_domain, layDownThreads());
    voxelizer->setOverlapMode(0);
    voxelizer->setOverlapHandling(3);
    voxelizer->setOverlapCheck(0);
    voxelizer->setGivenMaterial(3);
    return voxelizer;
}

// Takes over the old grid and returns one of twice the height, with the plane in the new top
// slice. Fibres are not carried over: run() moves them up by the old height and voxelizes them
// again. m_domain is changed here too, so heights read from it afterwards are the new ones.
std::unique_ptr<VG> ChartaneCmd::enlargeGrid(std::unique_ptr<VG> grid)
{
    const int nz = m_domain.getNZ();
    m_domain.setNZ(2 * nz);
    auto larger = std::make_unique<VG>();
    larger->resize(m_domain.getNX(), m_domain.getNY(), 2 * nz);
    for (int y = 0; y < larger->ny(); ++y)
        for (int x = 0; x < larger->nx(); ++x)
            larger->set(x, y, 2 * nz - 1, kPlane);
    // The structure laid onto moves up with the pile: with nz = 200, a voxel at z = 150 goes to
    // 350. The old top slice is skipped, since it held the plane, which is already set at 2 * nz -
    // 1.
    if (m_inExisting && grid)
        for (int z = 0; z + 1 < std::min(nz, grid->nz()); ++z)
            for (int y = 0; y < grid->ny(); ++y)
                for (int x = 0; x < grid->nx(); ++x)
                    if (grid->get(x, y, z) == kPlane)
                        larger->set(x, y, z + nz, kPlane);
    larger->gatherStatistics();
    return larger;
}

// Removes the empty slices at the bottom and the plane slice at the top, and moves the objects
// down by the same distance so that they still match the voxels. With 400 slices of which the
// lowest 250 are empty, 149 remain and the objects drop by 250 voxel lengths. Expects the plane in
// the top slice.
void ChartaneCmd::cropToPaperHeight(VG& grid, const std::vector<BaseTAD*>& objects)
{
    logDebug("Crop the VG to the paper-height ... ");
    grid.gatherStatistics();
    int empty = 0;
    while (empty < grid.nz() && grid.sliceFraction('Z', empty, 0) >= 1.0)
        ++empty;
    // The plane is the top slice; what is left under it may be nothing.
    const int keep = std::max(0, grid.nz() - 1 - empty);
    // Nothing but the plane is left, so the grid gets zero slices without going through crop().
    // run() tests for this height before it voxelizes for the statistics.
    if (keep == 0) {
        grid.resize(grid.nx(), grid.ny(), 0);
    } else {
        VGOperations(true).crop(&grid, 0, 0, 0, 0, empty, 1);
    }
    m_domain.setNZ(grid.nz());
    logDebug("... new nz = %d\n.", grid.nz());
    const Vec3<double> down(0.0, 0.0, -empty * m_domain.voxelLength());
    for (BaseTAD* object : objects)
        object->translate(down);
    logDebug("... done.\n");
}

// Builds a window one voxel high around height r above the bottom face, r being half the largest
// fibre size, so a fibre starts just resting on that face. The two edges are given as negative
// positions, counted from the top: with r = 10, v = 1 and lz = 200 they are -190.5 and -189.5,
// which installLayerWindow() turns into 9.5 / 200 and 10.5 / 200. The edges stay negative as long
// as r + v / 2 is below lz.
CenterDistribution ChartaneCmd::layerCenterDistribution(int type) const
{
    double r = 0.0;
    if (const auto* paper = dynamic_cast<const PaperFiberGenerator*>(m_generators[std::size_t(type)].get()))
        r = std::max(paper->size1.maxValue(), paper->size2.maxValue()) / 2.0;
    const double v = m_domain.voxelLength();
    const double lz = m_domain.lengths().z;
    const double z1 = r - (v / 2.0 + lz);
    const double z2 = r + v / 2.0 - lz;
    CenterDistribution window;
    window.setDensityFunction(2, {{0.0, 0.0}, {z1, 0.0}, {z1, 1.0}, {z2, 1.0}, {z2, 0.0}, {lz, 0.0}}, false);
    return window;
}

// Mode 1 discards the previous fibre and generates a new one; other modes try to place the
// previous fibre again. A null result always comes with m_errorMessage set.
std::unique_ptr<BaseTAD> ChartaneCmd::createFiber(std::unique_ptr<BaseTAD> previous, int type, int mode)
{
    TADGenerator& generator = *m_generators[std::size_t(type)];
    std::unique_ptr<BaseTAD> fibre;
    if (mode == 1) {
        previous.reset();
        // The window is installed for each new fibre because it depends on the domain height,
        // which changes whenever the grid is doubled.
        if (auto* paper = dynamic_cast<PaperFiberGenerator*>(&generator))
            installLayerWindow(*paper, layerCenterDistribution(type), m_domain.lengths().z);
        fibre = generator.createObject(m_domain);
    } else if (previous && generator.placeObject(*previous, m_domain)) {
        fibre = std::move(previous);
    }
    if (!fibre)
        m_errorMessage = QStringLiteral("Could not create fiber: ") + generator.name();
    return fibre;
}

// Moves the fibre to its place in the pile and returns it, or null. run() tells two kinds of null
// apart by m_errorMessage: an empty message means no room and leads to a larger grid, a filled one
// ends the run. The message must therefore be cleared before the call.
std::unique_ptr<BaseTAD> ChartaneCmd::pileFiber(std::unique_ptr<BaseTAD> fibre, int type, VG& grid)
{
    // The pile engine gets the distance in voxels: 2 length units at a voxel length of 0.5 are 4.
    // Other overlap modes pass 0.
    const double isolation =
        m_overlapMode == QLatin1String("IsolationDistance") ? m_isolationDistance / m_domain.voxelLength() : 0.0;
    logDebug("Isolation Voxels = %le\n", isolation);
    std::vector<Vec3<double>> noPoints;
    TadPile engine(m_domain, grid, isolation, 0, m_numberOfShifts, m_numberOfRotations, m_shiftMaxAngle,
                   m_rotationMaxAngle, 1, 0, noPoints, 2, 1, 0);
    // A negative count is raised to 0 first, as the unsigned conversion would turn it into a huge
    // number.
    engine.setDeformation(m_deformFibers, std::uint64_t(std::max(0, m_numberOfDeformations)));
    const auto* paper = dynamic_cast<const PaperFiberGenerator*>(m_generators[std::size_t(type)].get());
    const int oscillation = paper ? int(paper->oscillationMode) : 0;
    logDebug("Oszillation Mode: %d.\n", oscillation);
    // Stiffness and rest angles have to be on the chain before pileObject() takes the fibre over.
    // Fibres that are not chains, and those of oscillation mode 2, are piled without this step.
    if (paper && oscillation != 2)
        if (auto* chain = dynamic_cast<FiberChainTAD*>(fibre.get())) {
            chain->setBendStiffness(paper->stiffness);
            chain->storeRestAngles();
        }
    bool moved = false;
    return engine.pileObject(std::move(fibre), m_errorMessage, moved);
}

// Works on its own grid and on copies of the core's objects. The core's structure is first
// replaced at setVG(), so each early return before that leaves it as it was.
bool ChartaneCmd::run()
{
    TS& core = TS::instance();
    const int n = int(m_generators.size());
    // This branch needs a structure in memory. Only the domain may be absent, in which case the
    // origin is zero.
    if (m_inExisting) {
        const VG* current = core.getVG();
        const Domain* currentDomain = core.getDomain();
        const Vec3<double> origin = currentDomain ? currentDomain->origin : Vec3<double>(0, 0, 0);
        // Only the geometry follows the structure: the overlap and hollow IDs
        // of the material set-up and the matrix material stay.
        const Domain options(m_domain);
        // One slice more than the structure has, to hold the plane: a structure of 300 slices
        // gives a domain of 301.
        m_domain.setByVoxelNumber(origin, current->nx(), current->ny(), current->nz() + 1, core.getVoxelLength(),
                                  m_domain.periodic);
        m_domain.OverlapMode = options.OverlapMode;
        m_domain.OverlapMaterialID = options.OverlapMaterialID;
        m_domain.HollowMaterialID = options.HollowMaterialID;
        m_domain.setMatrixMaterial(options.getMatrixMaterial());
    }
    {
        const Vec3<double> l = m_domain.lengths();
        logDebug("Domain size = (%le,%le,%le).\n", l.x, l.y, l.z);
    }
    const QString folder = getResultName().isEmpty() ? QString() : getResultFolder();
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
    const TimerScope timer("ChartaneCmd::_execute()");
    // Has to come before the first type is chosen and the first fibre is generated.
    seedRandom(std::uint64_t(std::int64_t(m_randomSeed)), true);
    initDomainHeight();
    const std::vector<double> targetShares = countProbabilities(m_percentageType, m_probabilities, m_specificWeights);

    std::vector<std::unique_ptr<BaseTAD>> copied;
    std::vector<int> copiedIDs;
    std::unique_ptr<VoxelStacks> copiedStats;
    int objectState = 0;
    if (m_inExisting && m_keepStructure) {
        objectState = copyCoreTADObjects(copied, copiedIDs);
        copiedStats = copyCoreTADStats();
    }

    std::unique_ptr<VG> grid =
        createGenerationGrid(m_domain.getNX(), m_domain.getNY(), m_domain.getNZ(), true, m_inExisting);
    std::unique_ptr<Voxelizer> voxelizer = createVoxelizer(*grid);

    // previousShares and previousGrammage hold the state before the latest fibre, so that this
    // fibre can be taken back after the loop.
    std::vector<double> shares(std::size_t(n), 0.0), previousShares = shares;
    std::vector<std::int64_t> counts(std::size_t(n), 0);
    std::vector<std::unique_ptr<BaseTAD>> placed;
    std::vector<int> placedIDs;
    std::vector<int> placedTypes;
    double grammage = 0.0, previousGrammage = 0.0;
    int count = 0;
    int next = chooseObjectType(m_percentageType, m_probabilities, shares, targetShares);
    const bool byGrammage = m_stoppingCriterion == QLatin1String("Grammage");
    int doublings = 0;

    ProgressScope scope(QStringLiteral("Generating the paper structure"), 100);
    ProgressData& progress = ProgressData::instance();
    for (;;) {
        // Tested before a fibre is made, so a target of zero lays none.
        if (byGrammage ? grammage >= m_grammage : count >= m_numberOfObjects)
            break;
        // After a fibre found no room, next is unchanged: a new fibre of the same type is tried in
        // the larger grid, so failures do not shift the mix of types.
        std::unique_ptr<BaseTAD> fibre = createFiber(nullptr, next, 1);
        if (!fibre)
            return false;
        m_errorMessage.clear();
        fibre = pileFiber(std::move(fibre), next, *grid);
        double newGrammage = grammage;
        const bool laid = fibre != nullptr;
        if (laid) {
            // The limit applies to doublings in a row, so each fibre that finds room starts the
            // count again.
            doublings = 0;
            voxelizer->addToVG(fibre.get(), static_cast<unsigned char>(1 << next), count);
            previousShares = shares;
            ++count;
            double pore = 0.0;
            shares = volumeShares(*voxelizer, n, m_inExisting, m_keepStructure, pore);
            // The percentage refers to the current grid height, so it has to be paired with the
            // current domain height. After a doubling, 10 % becomes 5 % while the height doubles,
            // and the grammage stays the same.
            const double svp = fibreVolumePercentage(*voxelizer);
            // The pores weigh nothing: the paper is fibre alone.
            newGrammage = realizedGrammage(svp, shares, m_domain.lengths().z, m_specificWeights, 0.0, 0.0);
            logDebug("   - SVP = %lf, grammage = %lf.\n", svp, newGrammage);
            placedIDs.push_back(fiberMaterialID(next));
            placedTypes.push_back(next);
            placed.push_back(std::move(fibre));
            ++counts[std::size_t(next)];
            next = chooseObjectType(m_percentageType, m_probabilities, shares, targetShares);
        } else {
            if (!m_errorMessage.isEmpty())
                return false;
            // A doubled grid leaves its whole lower half free: when fibres keep
            // finding no room there, no further doubling will help.
            if (++doublings > 3 || 2 * std::int64_t(m_domain.getNZ()) > Voxelizer::maxAxisVoxels) {
                m_errorMessage = QStringLiteral("No fiber finds room in the lay-down grid of %1 slices.")
                                     .arg(m_domain.getNZ());
                return false;
            }
            // The voxelizer points into the old grid, which enlargeGrid() destroys.
            voxelizer.reset();
            grid = enlargeGrid(std::move(grid));
            logDebug("\n Vg to small: create a new VG with nz = %u\n\n", unsigned(m_domain.getNZ()));
            voxelizer = createVoxelizer(*grid);
            // m_domain already has the doubled height, so half of it is the old height, the same
            // shift that enlargeGrid() gives the structure.
            const Vec3<double> up(0.0, 0.0, (m_domain.getNZ() / 2) * m_domain.voxelLength());
            // Each fibre gets the type bit and index it was first laid with; the index equals its
            // position in placed.
            for (std::size_t i = 0; i < placed.size(); ++i) {
                placed[i]->translate(up);
                voxelizer->addToVG(placed[i].get(), static_cast<unsigned char>(1 << placedTypes[i]),
                                   std::int32_t(i));
            }
            // The copied objects have to follow as well, or they would no longer match the
            // structure's voxels.
            for (auto& object : copied)
                object->translate(up);
        }
        // Also after a doubling, so that the file shows the grid the run goes on with.
        if (m_recordIntermediateResult && m_saveTadStep > 0 && count != 0 && count % m_saveTadStep == 0)
            writeIntermediateResult(folder + QStringLiteral("/") + QFileInfo(getResultFileName()).fileName(),
                                    m_domain, m_constituentMaterials.getMaterials(), placed, placedIDs, getRelease(),
                                    count);
        const int percent = byGrammage ? int(m_grammage > 0.0 ? grammage * 100.0 / m_grammage : 100.0)
                                       : (m_numberOfObjects > 0 ? count * 100 / m_numberOfObjects : 100);
        // The last fibre may pass the target grammage, which would give more than 100.
        progress.setValue(std::clamp(percent, 0, 100));
        if (progress.isCancelled()) {
            m_errorMessage = QStringLiteral("Canceled!");
            return false;
        }
        // Skipped after a doubling: previousGrammage would otherwise become equal to grammage, and
        // removesLastFiber() would lose the value before the last fibre.
        if (laid) {
            previousGrammage = grammage;
            grammage = newGrammage;
        }
    }

    double finalGrammage = grammage;
    // Takes the last fibre out of the lists, the counts and the shares alike. This has to precede
    // the merge with the copied objects, while the end of placed is still the last fibre and
    // placedTypes matches it.
    if (byGrammage && removesLastFiber(previousGrammage, grammage, m_grammage, count)) {
        logDebug("Grammage (last,current) = (%lf,%lf), target = %lf => remove last object.\n", previousGrammage,
                 grammage, m_grammage);
        placed.pop_back();
        placedIDs.pop_back();
        --counts[std::size_t(placedTypes.back())];
        placedTypes.pop_back();
        --count;
        shares = previousShares;
        finalGrammage = previousGrammage;
    }
    // Copied objects come first in the merged list, so indices from keptObjects on are the new
    // fibres.
    const std::size_t keptObjects = m_keepStructure ? copied.size() : 0;
    if (m_keepStructure) {
        for (std::size_t i = 0; i < placed.size(); ++i) {
            copied.push_back(std::move(placed[i]));
            copiedIDs.push_back(placedIDs[i]);
        }
        placed = std::move(copied);
        placedIDs = std::move(copiedIDs);
    }

    // The lay-down grid holds type bits, not material IDs, so the final structure is voxelized
    // into a fresh grid of the same size. The voxelizer goes first because it refers to the old
    // grid.
    voxelizer.reset();
    const int nx = grid->nx(), ny = grid->ny(), nz = grid->nz();
    grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    Voxelizer final(grid.get(), nullptr, &m_domain, layDownThreads());
    final.setOverlapMode(m_materialMode == QLatin1String("Material") ? 3 : 0);
    final.setGivenMaterial(unsigned(m_domain.OverlapMaterialID));
    std::size_t firstVoxelized = 0;
    // Here the existing voxels are taken over as they are and only new fibres are voxelized.
    // Otherwise the voxels of the copied objects come from their geometry, and the copied
    // statistics are dropped.
    if (m_keepStructure && objectState != 0) {
        const VG& current = *core.getVG();
        // Equals the sum of the shifts from all doublings. For 300 slices the grid starts at 301
        // and the shift is 0; after one doubling it is 602 - 300 - 1 = 301, the old grid height.
        const int shift = nz - current.nz() - 1;
        for (int z = 0; z < current.nz(); ++z)
            for (int y = 0; y < current.ny(); ++y)
                for (int x = 0; x < current.nx(); ++x)
                    if (z + shift >= 0 && z + shift < nz)
                        grid->set(x, y, z + shift, current.get(x, y, z));
        grid->gatherStatistics();
        firstVoxelized = keptObjects;
    } else {
        copiedStats.reset();
    }
    for (std::size_t i = firstVoxelized; i < placed.size(); ++i)
        final.addToVG(placed[i].get(), static_cast<unsigned char>(placedIDs[i]), std::int32_t(i + 1));
    // Runs after all walls are in the grid and fills the inside of the new hollow fibres only. The
    // filled object is a temporary that serves the voxelization and does not join the object list.
    if (m_innerMaterial) {
        final.setOverlapCheck(0);
        final.setOverlapMode(2);
        for (std::size_t i = keptObjects; i < placed.size(); ++i)
            if (placed[i]->isHollow())
                if (std::unique_ptr<BaseTAD> inner = placed[i]->makeFilledObject())
                    final.addToVG(inner.get(), static_cast<unsigned char>(m_domain.HollowMaterialID),
                                  std::int32_t(i + 1));
    }
    // The plane slice is filled so that the crop sees it as the top.
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            grid->set(x, y, nz - 1, kPlane);
    {
        // Non-owning pointers, valid while placed is unchanged; the crop moves the objects through
        // them.
        std::vector<BaseTAD*> raw;
        for (auto& o : placed)
            raw.push_back(o.get());
        cropToPaperHeight(*grid, raw);
    }
    // Object statistics of the cropped grid.
    VoxelStacks stacks(grid->nx(), grid->ny(), grid->nz());
    // The objects have moved and the grid has shrunk, so the statistics come from voxelizing once
    // more into a scratch grid, which leaves the result untouched. The objects keep the numbers i
    // + 1 they had before. An ID of 0 is replaced by 1, since 0 marks an empty voxel.
    if (grid->nz() > 0) {
        VG scratch;
        scratch.resize(grid->nx(), grid->ny(), grid->nz());
        Voxelizer counter(&scratch, nullptr, &m_domain, layDownThreads());
        for (std::size_t i = firstVoxelized; i < placed.size(); ++i)
            counter.addToVG(placed[i].get(), static_cast<unsigned char>(placedIDs[i] ? placedIDs[i] : 1),
                            std::int32_t(i + 1));
        stacks = counter.getStacks();
    }
    grid->gatherStatistics();

    // The material inside hollow fibres does not count as solid: with 30 % fibre and 5 % hollow
    // material the result is 30. A HollowMaterialID of 0 excludes nothing.
    double svp = 0.0;
    for (int id = 1; id < 16; ++id)
        if (m_domain.HollowMaterialID == 0 || id != m_domain.HollowMaterialID)
            svp += grid->volumeFraction(id) * 100.0;
    const double density = realizedDensity(svp, shares, m_specificWeights, 0.0, 0.0);

    // Gives the grid away, so everything measured on it has to be computed above.
    core.setVG(std::move(grid), m_domain.voxelLength());
    installGeneratedObjects(objectState, m_domain, placed, placedIDs, std::move(copiedStats), &stacks);
    if (m_saveStructure && !getResultName().isEmpty())
        saveResultStructure();
    core.setStructureFile(QStringLiteral("Chartane"), getResultName());

    std::vector<double> volumeShare, weightShare;
    weightShares(n, shares, m_specificWeights, volumeShare, weightShare);
    std::vector<double> countShare(std::size_t(n), 0.0);
    // Uses the counts after a possible removal: 30 of 120 fibres give 0.25. Without fibres the
    // shares are 0, which avoids a division by zero.
    for (int i = 0; i < n; ++i)
        countShare[std::size_t(i)] = count > 0 ? double(counts[std::size_t(i)]) / count : 0.0;
    QString report;
    writeCreationReport(report, m_stoppingCriterion, count, m_numberOfObjects, svp, m_targetSvp, finalGrammage,
                        m_grammage, density, 0.0, n, m_percentageType, countShare, volumeShare, weightShare,
                        m_probabilities);
    SettingsMap& result = m_logMap;
    result = SettingsMap();
    result.put(QStringLiteral("NumberOfFibers"), count);
    result.put(QStringLiteral("SolidVolumePercentage"), svp);
    result.put(QStringLiteral("VolumeProbabilities"), volumeShare);
    result.put(QStringLiteral("WeightProbabilities"), weightShare);
    result.put(QStringLiteral("CountProbabilities"), countShare);
    result.put(QStringLiteral("Grammage"), finalGrammage);
    if (!m_saveStructure && !m_recordIntermediateResult)
        clearResultFolder();

    m_constituentMaterials.writeToSettings();
    SettingsMap& settings = core.currentSettings();
    // The settings object belongs to the core and keeps a current prefix. It is saved, reset so
    // that the keys start at the root, and put back at the end for later users.
    const QString prefix = settings.currentPrefix();
    settings.resetPrefix();
    settings.push(QStringLiteral("ConstituentMaterials"));
    for (int i = 0; i < n; ++i) {
        // Only manual materials get their density written here.
        if (!m_materials[std::size_t(i)].isManual())
            continue;
        DensityProperty solid;
        // A specific weight of 1.5 is stored as 1500. The ID in the key is padded to two digits,
        // so ID 3 gives Material03.
        solid.setValue(m_specificWeights[std::size_t(i)] * 1000.0);
        solid.write(settings,
                    QStringLiteral("Material%1:SolidProperties").arg(fiberMaterialID(i), 2, 10, QLatin1Char('0')));
    }
    settings.setPrefix(prefix);
    return writeResultFile(result, report);
}

}  // namespace tessaro
