/*
 * Piles objects along one axis on a work grid that is one layer longer than the domain, with label
 * 15 marking the floor in that extra layer and any solid of an existing structure. One after the
 * other, an object is drawn or cloned, settled by the TadPile engine, written by a Voxelizer and,
 * if generated, measured against the stopping criterion; all at once, passes over the file's
 * objects repeat until none moves. The engine works on the grid the voxelizers write, so an object
 * must be written before the next one falls. Labels are provisional until the floor is cut off and
 * assignMaterials() turns them into material IDs.
 */
#include "generators/objectediting/commands/TadPileCmd.h"

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/DirectionTensor.h"
#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectediting/ObjectDirections.h"
#include "generators/objectediting/TadPile.h"
#include "generators/objectgenerators/BoxGenerator.h"
#include "generators/objectgenerators/CombinedGenerator.h"
#include "generators/objectgenerators/EllipsoidGenerator.h"
#include "generators/objectgenerators/GenerationFunctions.h"
#include "generators/objectgenerators/PlanarPolyhedronGenerator.h"
#include "generators/objectgenerators/PyramidGenerator.h"
#include "generators/objectgenerators/ShortFiberGenerator.h"
#include "generators/objectgenerators/TADGenerator.h"
#include "generators/objectorder/ObjectOrder.h"
#include "structure/grid/VG.h"
#include "structure/materials/DensityProperty.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessaro {

namespace {

// Shared tail of two messages: run() puts the pile mode in front when the file's objects cannot be
// voxelized together, or when one of them finds no resting place.
const QString fileFailure = QStringLiteral(
    "Could not pile objects from file. Probably an overlap occurred, the structure is not periodic, or objects "
    "cross the bottom plane.");

// Caps the configured thread count at what a Voxelizer accepts; the voxelizers in this code are
// all built with it.
int pileThreads()
{
    return std::min(getNumberOfThreads(), Voxelizer::maxThreads);
}

// Decides by dynamic_cast, so classes derived from these generators count too and a null pointer
// gives false. The report loop in run() skips the direction tensor of other types.
bool reportsDirections(const TADGenerator* g)
{
    return dynamic_cast<const ShortFiberGenerator*>(g) || dynamic_cast<const CombinedGenerator*>(g) ||
           dynamic_cast<const EllipsoidGenerator*>(g) || dynamic_cast<const BoxGenerator*>(g) ||
           dynamic_cast<const PyramidGenerator*>(g) || dynamic_cast<const PlanarPolyhedronGenerator*>(g);
}

// The quantities the stopping criteria look at, after the last object and
// before it.
struct PileTally
{
    // Percentage of the domain's voxels filled by piled objects; floor, existing structure and
    // cavities are not in it.
    double svp = 0.0;
    // Starts at the grammage of a domain that holds matrix only, not at zero.
    double grammage = 0.0;
    // Starts at the matrix density, for the same reason.
    double density = 0.0;
    // One entry per generator: its share of the piled objects' voxels. The entries add up to 1, or
    // are all 0 while no object voxel exists.
    std::vector<double> fractions;
};

}  // namespace

// Labels the last layer along the pile axis. It expects the extended pile domain: for a domain 100
// voxels long the pile domain has 101 layers, the floor is index 100, and 0 to 99 stay free for
// objects. The pile axis and the two others must be three different axes, or some index would stay
// unset.
void TadPileCmd::fillFloor(VG& grid, unsigned char label, const Domain& pileDomain) const
{
    const int axis = m_direction;
    const std::array<int, 3> n = {pileDomain.getNX(), pileDomain.getNY(), pileDomain.getNZ()};
    for (int a = 0; a < n[std::size_t(m_secondAxis)]; ++a) {
        for (int b = 0; b < n[std::size_t(m_thirdAxis)]; ++b) {
            std::array<int, 3> i{};
            i[std::size_t(axis)] = n[std::size_t(axis)] - 1;
            i[std::size_t(m_secondAxis)] = a;
            i[std::size_t(m_thirdAxis)] = b;
            grid.set(i[0], i[1], i[2], label);
        }
    }
}

// Makes the work grid ready for piling and returns false only when a file object cannot be added
// in all-at-once mode. One after the other, the grid holds nothing but obstacles afterwards.
bool TadPileCmd::prepareGrid(VG& grid, const Domain& pileDomain)
{
    // Seeding comes before anything is drawn, so the objects, the choice of generator and the
    // order of the passes in run() all follow from m_randomSeed.
    seedRandom(std::uint64_t(std::int64_t(m_randomSeed)), true);
    markObstacles(grid, pileDomain);
    grid.gatherStatistics();
    if (allAtOnce()) {
        Voxelizer voxelizer(&grid, nullptr, &pileDomain, pileThreads());
        // The check is on here, unlike in run(), because these objects stand where the file put
        // them and no engine has yet found them a free place.
        voxelizer.setOverlapCheck(1);
        for (std::size_t i = 0; i < m_initialObjects.size(); ++i) {
            // Label 1 is provisional: the first pass in run() erases each object and writes it
            // back with its own material ID. The number i + 1 is the one the passes use for the
            // same object.
            if (!voxelizer.addToVG(m_initialObjects[i].get(), 1, std::int32_t(i + 1)))
                return false;
        }
    }
    return true;
}

// Can be called again on a grid that already holds objects, as run() does after taking out a
// cavity that shares label 15.
void TadPileCmd::markObstacles(VG& grid, const Domain& pileDomain) const
{
    if (m_inExisting) {
        if (const VG* current = TS::instance().getVG()) {
            // The structure in memory may differ in size from the work grid, so only the range
            // both have is copied: 100 against 80 voxels in x stops at 80.
            const int ex = std::min(grid.nx(), current->nx());
            const int ey = std::min(grid.ny(), current->ny());
            const int ez = std::min(grid.nz(), current->nz());
            for (int z = 0; z < ez; ++z)
                for (int y = 0; y < ey; ++y)
                    for (int x = 0; x < ex; ++x)
                        if (current->get(x, y, z) != 0)
                            grid.set(x, y, z, 15);
        }
    }
    fillFloor(grid, 15, pileDomain);
}

// Chooses a generator and has it create one object. The chosen index goes back through the
// reference, and run() derives the label from it. Null means failure with m_errorMessage set,
// which ends run().
std::unique_ptr<BaseTAD> TadPileCmd::generateObject(int& generator, const Domain& domain,
                                                    const std::vector<double>& volumeFractions,
                                                    const std::vector<double>& selection)
{
    const int n = int(m_generators.size());
    if (m_percentageType == 0) {
        // The draw works on a copy, so the probabilities stay as set for the next object and for
        // the report.
        std::vector<double> p = m_probability;
        generator = drawIndexByProbability(p);
    } else {
        // Takes the first type whose volume fraction lags behind its share, and the last type when
        // none before it does. With shares 0.5, 0.3, 0.2 and fractions 0.52, 0.28, 0.20, type 0 is
        // not behind but type 1 is, so index 1 is chosen. This steers the mix towards the shares
        // without a random draw.
        generator = n - 1;
        for (int g = 0; g < n - 1; ++g) {
            if (volumeFractions[std::size_t(g)] < selection[std::size_t(g)]) {
                generator = g;
                break;
            }
        }
    }
    // Keeps the index inside the list whatever the draw returned. It needs at least one generator,
    // since std::clamp requires the upper bound not to lie below the lower one.
    generator = std::clamp(generator, 0, n - 1);
    TADGenerator& source = *m_generators[std::size_t(generator)];
    std::unique_ptr<BaseTAD> object = source.createObject(domain);
    if (!object) {
        m_errorMessage = QStringLiteral("Generating TAD failed: ") + source.errorText;
        return nullptr;
    }
    // Piling shifts and rotates objects, so a type that does not allow this is refused before it
    // reaches the engine.
    if (!object->isResizable()) {
        m_errorMessage =
            QStringLiteral("Object type ") + object->typeName() + QStringLiteral(" cannot be packed (not moveable).");
        return nullptr;
    }
    return object;
}

// Replaces the provisional labels by material IDs in place. The grid must have lost its floor
// layer already, and it must run only once, because its output values cannot be told from labels.
void TadPileCmd::assignMaterials(VG& grid) const
{
    const std::vector<std::int32_t> ids = m_constituentMaterials.getMaterialIDs();
    // An index outside the list, such as the rank -1 of an unused material, gives 0 instead of
    // reading past the end.
    const auto id = [&ids](int k) { return k >= 0 && std::size_t(k) < ids.size() ? ids[std::size_t(k)] : 0; };
    const VG* current = TS::instance().getVG();
    const int cavityLabel = int(m_generators.size()) + 1;
    // The kept materials lead the ID list in the order of their IDs (0 and
    // every ID the structure uses), so a kept voxel's entry is the rank of
    // its ID among them, not the ID itself: a structure using 0 and 2 only
    // would otherwise hand its material-2 voxels to the first new material.
    std::array<int, 16> keptRank;
    keptRank.fill(-1);
    // For a structure that uses the IDs 0, 2 and 5 the ranks become 0, 1 and 2; the other entries
    // stay -1.
    if (m_keepStructure && current) {
        int rank = 0;
        for (int k = 0; k < 16; ++k)
            if (k == 0 || current->voxelCount(k) > 0)
                keptRank[std::size_t(k)] = rank++;
    }
    for (int z = 0; z < grid.nz(); ++z) {
        for (int y = 0; y < grid.ny(); ++y) {
            for (int x = 0; x < grid.nx(); ++x) {
                const int d = grid.get(x, y, z);
                // Empty voxels stay 0 here; run() gives them the matrix ID afterwards if that is
                // not zero.
                if (d == 0)
                    continue;
                int value = 0;
                // Label 15 is also a start-file material ID and the cavity
                // label of fourteen generators. The floor is gone and
                // existing material lies where the structure in memory is
                // solid, so any other 15 was written by an object.
                const bool existing = m_inExisting && current && current->contains(x, y, z) &&
                                      current->get(x, y, z) != 0;
                const bool sharedLabel = fromFile() || (m_needsCavityMaterial && cavityLabel == 15);
                // An obstacle voxel gets its former material back through its rank. If the
                // structure is not kept it becomes 0: it held the objects off but leaves nothing
                // in the result.
                if (d == 15 && (existing || !sharedLabel)) {
                    value = m_keepStructure && current && current->contains(x, y, z)
                                ? id(keptRank[std::size_t(current->get(x, y, z) & 15)])
                                : 0;
                } else if (fromFile()) {
                    // Labels from a file are material IDs already. With a kept structure they
                    // become positions in the ID list behind the kept entries instead: with
                    // m_keptMaterialCount 1, label 3 reads ids[4].
                    value = m_keepStructure ? id(m_keptMaterialCount + d) : d;
                } else if (d == cavityLabel) {
                    // Generator labels run from 1 to the number of generators and the cavity takes
                    // the next one: with three generators, 1 to 3 are objects and 4 is cavity.
                    value = m_domain.HollowMaterialID;
                } else {
                    value = id(m_keptMaterialCount + d);
                }
                grid.set(x, y, z, static_cast<unsigned char>(value & 15));
            }
        }
    }
}

// Returns false with m_errorMessage set when piling fails or is cancelled. The core's grid is
// replaced only after the last of these early returns, so such a run does not put a half-piled
// grid in its place.
bool TadPileCmd::run()
{
    // A start file that could not be read leaves no objects and its message:
    // piling nothing would report success for a failed read.
    if (fromFile() && m_initialObjects.empty() && !m_errorMessage.isEmpty())
        return false;
    ProgressScope scope(QStringLiteral("Pile tad-Objects"), 100);
    ProgressData& progress = ProgressData::instance();
    const int n = int(m_generators.size());
    const int axis = m_direction;
    std::vector<std::int64_t> counts(std::size_t(n), 0);
    DirectionDyadSums directions(std::size_t(std::max(n, 1)), std::array<double, 9>{});

    Domain pileDomain(m_domain);
    std::array<std::int32_t, 3> nPile = {m_domain.getNX(), m_domain.getNY(), m_domain.getNZ()};
    // The extra layer holds the floor. The pile axis is not periodic, so that objects cannot leave
    // through the floor and come back at the top; the other two axes wrap around.
    nPile[std::size_t(axis)] += 1;
    std::array<bool, 3> periodic = {true, true, true};
    periodic[std::size_t(axis)] = false;
    pileDomain.setByVoxelNumber(m_domain.origin, nPile[0], nPile[1], nPile[2], m_domain.voxelLength(), periodic);

    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> objectIDs;
    std::unique_ptr<VoxelStacks> stats;
    int objectState = 0;
    // Kept objects go first in the list and the piled ones follow, so `kept` is the index of the
    // first piled object.
    if (m_inExisting && m_keepStructure) {
        objectState = copyCoreTADObjects(objects, objectIDs);
        stats = copyCoreTADStats();
    }
    const std::size_t kept = objects.size();

    auto grid = std::make_unique<VG>();
    grid->resize(nPile[0], nPile[1], nPile[2]);
    if (!prepareGrid(*grid, pileDomain)) {
        m_errorMessage = QStringLiteral("Pile all objects at once: ") + fileFailure;
        return false;
    }
    // This one writer lives through the whole run: measure() reads its voxel counts, and its
    // stacks are installed with the objects at the end. Its overlap check is off because the
    // engine has already placed what it writes.
    Voxelizer writer(grid.get(), nullptr, &pileDomain, pileThreads());
    writer.setOverlapCheck(0);
    writer.setOverlapMode(2);
    // With fourteen generators the cavity label is 15, which the floor and
    // any existing structure already hold: only what is added after them
    // is cavity.
    const std::int64_t cavityBase = writer.materialCount(int(m_generators.size()) + 1);
    // Weight shares become volume shares, which the piled fractions are.
    const std::vector<double> selection = countProbabilities(m_percentageType, m_probability, m_specificWeight);

    // The path for intermediate files below is built from the current folder, so this has to come
    // first.
    if (!getResultName().isEmpty())
        QDir::setCurrent(getResultFolder());

    const Vec3<double> sides = m_domain.lengths();
    // Measured on m_domain, so the floor layer does not add to the height.
    const double height = axis == 0 ? sides.x : (axis == 1 ? sides.y : sides.z);
    // Grammage of the domain with matrix only; a matrix density of 1 and a height of 0.002 give
    // 2000. Progress for this criterion is counted from here.
    const double g0 = m_matrixDensity * 1e6 * height;
    // Objects lighter than the matrix lower density and grammage, so the comparison with the
    // target has to turn round. With matrix 1.0 and target 0.8, a density of 0.9 gives -0.9 >=
    // -0.8, which is false, and piling goes on; 0.79 gives -0.79 >= -0.8 and it stops.
    const double sigma = m_objectsDenserThanMatrix ? 1.0 : -1.0;
    PileTally now{0.0, g0, m_matrixDensity, std::vector<double>(std::size_t(n), 0.0)};
    PileTally last = now;

    // Translates the start position into the engine's number; any name not listed here gives 0.
    const int mode = m_initialParticlePosition == QLatin1String("InflowCenter") ? 1
                     : fromFile()                                                ? 2
                     : m_initialParticlePosition == QLatin1String("GivenPoints") ? 3
                                                                                 : 0;
    if (m_overlapMode == QLatin1String("ProhibitOverlap"))
        m_isolationDistance = 0.0;
    logDebug("The isolation distance is: %le.\n", m_isolationDistance);
    std::vector<Vec3<double>> points = m_startPoints;
    // The engine takes the isolation distance in voxels, so a length of 2e-6 at a voxel length of
    // 1e-6 becomes 2. A negative trial limit is raised to 0 first, as the unsigned conversion
    // would turn it into a huge number.
    TadPile engine(pileDomain, *grid, m_isolationDistance / pileDomain.voxelLength(), allAtOnce() ? 1 : 0,
                   m_numberOfShifts, m_numberOfRotations, m_shiftMaxAngle, m_rotationMaxAngle,
                   unsigned(std::max(0, m_maxNumberOfTrials)), mode, points, axis, m_secondAxis, m_thirdAxis);
    // The opposite conversion: the stability shift is set in voxels and handed over as a length.
    engine.setStabilityCheck(m_findStableMinimum, 36, m_checkStabilityShift * m_domain.voxelLength());

    // Intermediate files sit in the current folder under the result name
    // less its last suffix; the writer strips that suffix itself, so it gets
    // the whole name ("a.b.tsr" gives "a.b_IntermediateResult5.tad"). Without
    // a result name they are "_IntermediateResult5.tad".
    QString resultName = QFileInfo(getResultFileName()).fileName();
    if (resultName.isEmpty())
        resultName = QStringLiteral(".tsr");
    const QString resultPath = QDir::current().absoluteFilePath(resultName);
    const double voxels = double(m_domain.voxelCount());
    // File objects carry material IDs as labels, so their cavities take the hollow material's ID
    // directly; generated ones use the first label after the generators.
    const int cavityLabel = fromFile() ? m_domain.HollowMaterialID : n + 1;
    std::vector<int> generatorOf;  // per piled object, -1 for file objects
    std::vector<int> labelOf;
    std::int64_t count = 0;

    const auto cancelled = [&]() {
        if (!progress.isCancelled())
            return false;
        m_errorMessage = QStringLiteral("Cancelled.");
        return true;
    };
    // Call it exactly once per object: it moves the current tally to `last` before recounting, and
    // the removal of the last object relies on that pair. With 1000 voxels, two types of 150 and
    // 50 and a cavity of 20, the solid percentage is 20, the fractions are 0.75 and 0.25, and the
    // matrix share is 0.78.
    const auto measure = [&]() {
        last = now;
        double total = 0.0;
        std::vector<double> c(std::size_t(n), 0.0);
        for (int g = 0; g < n; ++g) {
            c[std::size_t(g)] = double(writer.materialCount(g + 1));
            total += c[std::size_t(g)];
        }
        for (int g = 0; g < n; ++g)
            now.fractions[std::size_t(g)] = total > 0.0 ? c[std::size_t(g)] / total : 0.0;
        const double cavity = m_needsCavityMaterial ? double(writer.materialCount(n + 1) - cavityBase) : 0.0;
        now.svp = total / voxels * 100.0;
        const double matrix = (voxels - total - cavity) / voxels;
        now.grammage = realizedGrammage(now.svp, now.fractions, height, m_specificWeight, matrix, m_matrixDensity);
        now.density = realizedDensity(now.svp, now.fractions, m_specificWeight, matrix, m_matrixDensity);
    };

    if (!allAtOnce()) {
        // The tests come before each object, so a target that already holds piles nothing more.
        for (;;) {
            const QString& c = m_stoppingCriterion;
            if (c == QLatin1String("NumberOfObjects") && count >= m_numberOfObjects)
                break;
            if (c == QLatin1String("SolidVolumePercentage") && now.svp >= m_solidVolumePercentage)
                break;
            // Also guards the index below: `count` selects the next file object, whatever the
            // stopping criterion still asks for.
            if (fromFile() && count >= std::int64_t(m_initialObjects.size()))
                break;
            if (c == QLatin1String("Density") && sigma * now.density >= sigma * m_density)
                break;
            if (c == QLatin1String("Grammage") && sigma * now.grammage >= sigma * m_grammage)
                break;
            int g = -1;
            int label = 0;
            std::unique_ptr<BaseTAD> object;
            if (fromFile()) {
                // A clone is piled, so the file's objects stay untouched until the loop is done.
                object = m_initialObjects[std::size_t(count)]->clone();
                label = int(m_initialIDs[std::size_t(count)]);
            } else {
                object = generateObject(g, pileDomain, now.fractions, selection);
                if (!object)
                    return false;
                // Shifted by one because label 0 means empty.
                label = g + 1;
            }
            QString error;
            bool moved = false;
            object = engine.pileObject(std::move(object), error, moved);
            if (!object) {
                // No object with an error text is a failure. Without a text it fails only for file
                // objects, which must all find a place; for generated ones it ends the piling
                // normally, and what lies there so far is the result.
                if (!error.isEmpty()) {
                    m_errorMessage = error;
                    return false;
                }
                if (fromFile()) {
                    m_errorMessage = QStringLiteral("Pile object after object: ") + fileFailure;
                    return false;
                }
                break;
            }
            // Counted before writing, so object numbers in the voxelizer start at 1.
            ++count;
            if (!fromFile()) {
                ++counts[std::size_t(g)];
                addDirectionDyads(*object, g, directions);
            }
            logDebug("Add object %d to VG.\n", int(count));
            writer.addToVG(object.get(), static_cast<unsigned char>(label), std::int32_t(count));
            // The inside of a hollow object gets its own label so that it can become the hollow
            // material later. Counting is switched off just for this filling and on again for the
            // next object.
            if (m_needsCavityMaterial && object->isHollow()) {
                if (std::unique_ptr<BaseTAD> inner = object->makeFilledObject()) {
                    writer.countStatistics = false;
                    writer.addToVG(inner.get(), static_cast<unsigned char>(cavityLabel), std::int32_t(count));
                    writer.countStatistics = true;
                }
            }
            // Has to follow the cavity, whose voxels are taken off the matrix share.
            if (!fromFile())
                measure();
            // These lists grow and shrink together, so their last entries belong to the same
            // object. The object and ID lists may also start with kept objects, the other two hold
            // piled ones only.
            generatorOf.push_back(g);
            labelOf.push_back(label);
            objectIDs.push_back(fromFile() ? label : generatorMaterialID(g));
            objects.push_back(std::move(object));
            int value = 0;
            if (fromFile())
                value = int(count * 100 / std::max<std::int64_t>(1, std::int64_t(m_initialObjects.size())));
            else
                value = generationProgress(m_stoppingCriterion, count, m_numberOfObjects, now.svp,
                                           m_solidVolumePercentage, now.grammage, m_grammage, g0, now.density,
                                           m_density, m_matrixDensity);
            progress.setValue(std::clamp(value, 0, 100));
            if (cancelled())
                return false;
            // With a step of 5 files appear after 5, 10 and 15 objects. The step is tested first,
            // as a modulo by zero is undefined.
            if (m_recordIntermediateResult && m_saveTadStep > 0 && count % m_saveTadStep == 0)
                writeIntermediateResult(resultPath, m_domain, m_constituentMaterials.getMaterials(), objects,
                                        objectIDs, getRelease(), int(count));
        }
        // The last object goes when the value before it was closer to the target.
        if (count >= 2 && !fromFile()) {
            const QString& c = m_stoppingCriterion;
            const char* format = nullptr;
            double before = 0.0, after = 0.0, target = 0.0;
            if (c == QLatin1String("SolidVolumePercentage")) {
                format = "SVF (last,current) = (%lf,%lf), target = %lf => remove last object.\n";
                before = last.svp, after = now.svp, target = m_solidVolumePercentage;
            } else if (c == QLatin1String("Grammage")) {
                format = "Grammage (last,current) = (%lf,%lf), target = %lf => remove last object.\n";
                before = last.grammage, after = now.grammage, target = m_grammage;
            } else if (c == QLatin1String("Density")) {
                format = "Density (last,current) = (%lf,%lf), target = %lf => remove last object.\n";
                before = last.density, after = now.density, target = m_density;
            }
            // With target 20, 19.8 before and 20.5 after, 0.2 < 0.5 removes the object; on a tie
            // it stays. When piling ended short of the target, the newer value is normally the
            // closer one and nothing is removed. A count criterion leaves the format null and
            // skips this.
            if (format && std::abs(before - target) < std::abs(after - target)) {
                logDebug(format, before, after, target);
                // A reference into the list: everything that needs the object must happen before
                // pop_back() destroys it.
                const BaseTAD& removed = *objects.back();
                writer.removeFromVG(&removed, std::int32_t(count), static_cast<unsigned char>(labelOf.back()));
                // Its cavity goes too, or it would stay behind as a bubble
                // without a shell.
                if (m_needsCavityMaterial && removed.isHollow()) {
                    if (std::unique_ptr<BaseTAD> inner = removed.makeFilledObject()) {
                        writer.countStatistics = false;
                        writer.removeFromVG(inner.get(), std::int32_t(count), static_cast<unsigned char>(cavityLabel));
                        writer.countStatistics = true;
                        // A cavity label of 15 is the obstacles' label as well.
                        if (cavityLabel == 15)
                            markObstacles(*grid, pileDomain);
                    }
                }
                const int g = generatorOf.back();
                --counts[std::size_t(g)];
                // Its directions leave the sums with it.
                DirectionDyadSums single(std::size_t(n), std::array<double, 9>{});
                // The object's own contribution is computed afresh and subtracted, so the sums
                // need not be rebuilt from all the remaining objects.
                if (addDirectionDyads(removed, g, single))
                    for (int k = 0; k < 9; ++k)
                        directions[std::size_t(g)][std::size_t(k)] -= single[std::size_t(g)][std::size_t(k)];
                objects.pop_back();
                objectIDs.pop_back();
                generatorOf.pop_back();
                labelOf.pop_back();
                --count;
                // The report then shows the values that belong to the remaining objects.
                now = last;
            }
        }
    } else {
        const std::size_t k = m_initialObjects.size();
        int value = 0;
        // Each pass lets every object fall once. One that came to rest may be free to move again
        // after its neighbours have, so only a whole pass without movement ends the loop.
        for (unsigned pass = 0;; ++pass) {
            bool movedInPass = false;
            unsigned movedCount = 0;
            // The order is drawn anew for each pass; its entries count from 1, hence the
            // subtraction below.
            const std::vector<int> order = randomPermutation(int(k));
            for (int entry : order) {
                const std::size_t j = std::size_t(entry - 1);
                std::unique_ptr<BaseTAD> object = m_initialObjects[j]->clone();
                {
                    // The object is taken out of the grid first, or it would be an obstacle to
                    // itself. Both branches below write it again; a path that did not would leave
                    // a hole where the list still has an object.
                    Voxelizer eraser(grid.get(), nullptr, &pileDomain, pileThreads());
                    eraser.setOverlapCheck(0);
                    eraser.setOverlapMode(1);
                    eraser.addToVG(object.get(), 0, std::int32_t(j + 1));
                }
                QString error;
                bool moved = false;
                object = engine.pileObject(std::move(object), error, moved);
                const auto id = static_cast<unsigned char>(m_initialIDs[j]);
                // Finding no new place is no error here, unlike in the other mode, since the
                // object already has a position.
                if (!object) {
                    // It goes back to where it was.
                    writer.addToVG(m_initialObjects[j].get(), id, std::int32_t(j + 1));
                } else {
                    writer.addToVG(object.get(), id, std::int32_t(j + 1));
                    if (moved) {
                        movedInPass = true;
                        ++movedCount;
                        m_initialObjects[j] = std::move(object);
                    }
                }
                progress.setValue(std::clamp(value, 0, 100));
                if (cancelled())
                    return false;
            }
            // Passes count from 0, so the first one is written whatever the step: a step of 5
            // gives 0, 5 and 10.
            if (m_recordIntermediateResult && m_saveTadStep > 0 && pass % unsigned(m_saveTadStep) == 0) {
                std::vector<int> ids(m_initialIDs.begin(), m_initialIDs.end());
                writeIntermediateResult(resultPath, m_domain, m_constituentMaterials.getMaterials(),
                                        m_initialObjects, ids, getRelease(), int(pass));
            }
            logDebug("%u.) Number of objects which have moved: %u\n", pass + 1, movedCount);
            // Share of objects at rest, shown during the next pass: 10 of 50 moved gives 80. It
            // can fall again when a later pass moves more.
            value = k ? int((k - movedCount) * 100 / k) : 100;
            if (!movedInPass)
                break;
        }
        for (std::size_t j = 0; j < k; ++j) {
            objectIDs.push_back(int(m_initialIDs[j]));
            objects.push_back(std::move(m_initialObjects[j]));
        }
        m_initialObjects.clear();
        m_initialIDs.clear();
        count = std::int64_t(k);
        // Cavities are filled only now that the objects have settled; filled earlier, they would
        // have had to be erased and rewritten with every move.
        if (m_needsCavityMaterial) {
            Voxelizer cavities(grid.get(), nullptr, &pileDomain, pileThreads());
            cavities.setOverlapCheck(0);
            cavities.setOverlapMode(2);
            cavities.countStatistics = false;
            for (std::size_t j = kept; j < objects.size(); ++j)
                if (objects[j]->isHollow())
                    if (std::unique_ptr<BaseTAD> inner = objects[j]->makeFilledObject())
                        cavities.addToVG(inner.get(), static_cast<unsigned char>(m_domain.HollowMaterialID),
                                         std::int32_t(j + 1));
        }
    }
    if (fromFile() && !allAtOnce()) {
        m_initialObjects.clear();
        m_initialIDs.clear();
    }

    // The floor layer goes.
    auto result = std::make_unique<VG>();
    // The floor has the highest index on its axis, so copying up to the domain's own size drops it
    // without shifting anything, whichever axis is piled along.
    const std::int32_t nx = m_domain.getNX(), ny = m_domain.getNY(), nz = m_domain.getNZ();
    result->resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                result->set(x, y, z, grid->get(x, y, z));
    // The engine and the writer were built on this grid, so neither may touch it from here on;
    // only the writer's stacks are still read.
    grid.reset();

    std::vector<double> countShare(std::size_t(n), 0.0), volumeShare(std::size_t(n), 0.0), weightShare;
    if (!allAtOnce() && !fromFile()) {
        // Shares of the piled objects' voxels: the writer's solid fraction
        // also holds the floor and any existing structure.
        double weightSum = 0.0;
        for (int g = 0; g < n; ++g) {
            countShare[std::size_t(g)] = count > 0 ? double(counts[std::size_t(g)]) / double(count) : 0.0;
            volumeShare[std::size_t(g)] = now.fractions[std::size_t(g)];
        }
        if (m_percentageType == 2) {
            // Volume shares times specific weight, scaled to a sum of 1: equal volumes with
            // weights 1 and 3 give 0.25 and 0.75.
            for (int g = 0; g < n; ++g) {
                weightShare.push_back(volumeShare[std::size_t(g)] * m_specificWeight[std::size_t(g)]);
                weightSum += weightShare.back();
            }
            for (double& w : weightShare)
                w = weightSum > 0.0 ? w / weightSum : 0.0;
        }
    }
    assignMaterials(*result);
    if (m_nonZeroMatrixID) {
        const auto matrix = static_cast<unsigned char>(m_domain.HollowMaterialID & 15);
        // Swaps 0 and the matrix ID: with ID 3, empty voxels become 3 and voxels that were 3
        // become 0. Both cases sit in one else-if chain, since two separate sweeps would turn the
        // first change back.
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const unsigned char v = result->get(x, y, z);
                    if (v == 0)
                        result->set(x, y, z, matrix);
                    else if (v == matrix)
                        result->set(x, y, z, 0);
                }
    }
    result->gatherStatistics();
    // Before the grid is installed: the core builds the new structure's
    // domain with the matrix material it finds in the settings.
    m_constituentMaterials.writeToSettings();
    TS::instance().setVG(std::move(result), m_domain.voxelLength());
    {
        std::vector<BaseTAD*> raw;
        // Borrowed pointers only; `objects` stays the owner and must outlive this call.
        for (auto& o : objects)
            raw.push_back(o.get());
        wrapObjectsIntoDomain(raw, m_domain);
    }
    // With a nonzero matrix ID just the grid is installed, without the analytic objects.
    if (!m_nonZeroMatrixID) {
        VoxelStacks stacks(nx, ny, nz);
        stacks.add(writer.getStacks());
        installGeneratedObjects(objectState, m_domain, objects, objectIDs, std::move(stats), &stacks);
    }
    if (m_saveStructure && !getResultName().isEmpty())
        saveResultStructure();
    TS::instance().setStructureFile(name(), getResultName());

    // An alias of the log map, emptied first so that no entry of an earlier run is left in it.
    SettingsMap& resultMap = m_logMap;
    resultMap = SettingsMap();
    resultMap.put(QStringLiteral("NumberOfObjects"), int(count));
    QString report;
    if (allAtOnce() || fromFile()) {
        report = QStringLiteral("Number of Objects: ") + QString::number(count);
    } else {
        writeCreationReport(report, m_stoppingCriterion, count, m_numberOfObjects, now.svp, m_solidVolumePercentage,
                            now.grammage, m_grammage, now.density, m_density, n, m_percentageType, countShare,
                            volumeShare, weightShare, m_probability);
        for (int g = 0; g < n; ++g) {
            // A type without objects has no direction sums to normalize, so it gets no tensor.
            if (counts[std::size_t(g)] < 1 || !reportsDirections(m_generators[std::size_t(g)].get()))
                continue;
            const std::vector<double> tensor = normalizeDirectionDyads(directions, g);
            double a1 = 0.0, a2 = 0.0, phi = 0.0, theta = 0.0, psi = 0.0;
            anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, tensor, 1e-5, 1e-4);
            const QString l = QString::number(g + 1);
            resultMap.put(QStringLiteral("Type") + l + QStringLiteral("OrientationTensor"),
                          orientationTensorEntries(tensor));
            report += QStringLiteral("<h3> Direction-Tensor Object Type ") + l + QStringLiteral(": </h3>");
            report += directionTensorHtmlCell(QStringLiteral("Realized Direction Tensor"), tensor);
            report += QStringLiteral("Anisotropy 1: Realized ") + QString::number(a1, 'f', 3) + QStringLiteral("<br>");
            report += QStringLiteral("Anisotropy 2: Realized ") + QString::number(a2, 'f', 3);
        }
        resultMap.put(QStringLiteral("SolidVolumePercentage"), now.svp, QStringLiteral("%"));
        resultMap.put(QStringLiteral("NumberOfObjectPerType"), std::vector<std::int32_t>(counts.begin(), counts.end()));
        resultMap.put(QStringLiteral("CountProbabilities"), countShare);
        resultMap.put(QStringLiteral("VolumeProbabilities"), volumeShare);
        if (m_percentageType == 2)
            resultMap.put(QStringLiteral("WeightProbabilities"), weightShare);
    }
    if (!m_saveStructure && !m_recordIntermediateResult)
        clearResultFolder();

    SettingsMap& settings = TS::instance().currentSettings();
    // The caller's prefix is remembered because the keys below must start at the root; setPrefix()
    // at the end undoes both the reset and the push.
    const QString prefix = settings.currentPrefix();
    settings.resetPrefix();
    settings.push(QStringLiteral("ConstituentMaterials"));
    for (int g = 0; g < n; ++g) {
        // Only manually defined materials get their density from the specific weight used here;
        // the others keep their own properties.
        if (!m_material[std::size_t(g)].isManual())
            continue;
        DensityProperty density;
        // The factor converts the unit: a specific weight of 1.2 is stored as 1200.
        density.setValue(m_specificWeight[std::size_t(g)] * 1000.0);
        // The ID is padded to two digits, so ID 3 gives the key "Material03:SolidProperties".
        density.write(settings,
                      QStringLiteral("Material%1:SolidProperties").arg(generatorMaterialID(g), 2, 10, QLatin1Char('0')));
    }
    settings.setPrefix(prefix);
    // The new structure is already installed at this point, so false from here means only that the
    // result file was not written.
    return writeResultFile(resultMap, report);
}

}  // namespace tessaro
