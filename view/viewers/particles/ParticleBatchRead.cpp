/*
 * Fills a batch from a TUF container, with the version tag choosing the route. Position files
 * yield one complete particle per row. Trajectory files take two passes: the type array creates
 * the particles, then the point array is attached to them through indexById. Both routes read in
 * chunks and convert lengths to voxel units, and the ranges, the short end time and the deposited
 * list are derived once all rows are in.
 */
#include "view/viewers/particles/ParticleBatch.h"

#include "core/TSTufLib/TufArrayReader.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufKeys.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/errors/CmdError.h"
#include "structure/voxelizer/StructureHost.h"
#include "view/viewers/particles/ParticleFileRecords.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace tessaro::ParticleVis {

namespace {

constexpr std::uint64_t rowChunk = 8192;
constexpr std::uint64_t typeChunk = 1024;

double structureVoxelLength() { return StructureHost::current().getVoxelLength(); }

// Divides in double and narrows to float last. With a voxel length of 1e-6, a coordinate of 2.5e-6
// m becomes 2.5.
ParticleTrajectory::Position toVoxels(const std::array<double, 3>& metres, double voxelLength)
{
    return {float(metres[0] / voxelLength), float(metres[1] / voxelLength), float(metres[2] / voxelLength)};
}

// Progress and cancel only where the running row count is a multiple of
// 1000, before the chunk's rows are inserted.
void publishRowCount(std::uint64_t total)
{
    if (total % 1000 != 0)
        return;
    ProgressData& progress = ProgressData::instance();
    progress.setValue(std::int64_t(total));
    if (progress.isCancelled())
        throw CmdCancelled("Cancelled.");
}

}  // namespace

void ParticleBatch::readFile(const QString& path)
{
    TufFile file(path);
    if (file.open(TufFile::readMode) == nullptr)
        throw FileOpenError(QString::fromStdString(file.getErrorMessage()));

    file.setPrefix("");
    // Recorded before the version tag is examined, so the display state changes even when the file
    // is then rejected.
    ParticlesState::instance().hasEditionKey = file.contains(TufKeys::TessaroEdition);

    const std::string& tag = file.getVersionTag();
    if (tag == "TPT1" || tag == "TPT2" || tag == "TPT4") {
        // Must come first: it creates the particles, and readTrajectories throws on a point whose
        // ID it can't find.
        readTypes(file);
        readTrajectories(file);
    } else if (tag == "TPP1" || tag == "TPP2") {
        readPositions(file);
    } else {
        throw FileReadError("Wrong TUF file version.");
    }

    // Has to precede computeShortEndTime, which caps its result at endTime; until this call a
    // fresh batch still has the lowest double there.
    computeRanges();
    computeShortEndTime();
    // Built last because a trajectory's status can change up to its final row. The entries are
    // positions in particles, so reordering that list would invalidate them.
    depositedIndices.clear();
    for (std::size_t k = 0; k < particles.size(); ++k)
        if (particles[k].status >= 32)
            depositedIndices.push_back(k);
    file.close();
}

void ParticleBatch::computeRanges()
{
    // Particles without points or radii have no times or radii to give.
    bool firstTime = true;
    // The flags let the first usable particle replace the initial extremes, whatever they hold,
    // instead of being merged with them.
    bool firstRadius = true;
    for (const ParticleTrajectory& t : particles) {
        if (!t.points.empty()) {
            // Takes the first and last entries as earliest and latest, which relies on the points
            // being sorted by time.
            const double first = t.points.front().time;
            const double last = t.points.back().time;
            startTime = firstTime ? first : std::min(startTime, first);
            endTime = firstTime ? last : std::max(endTime, last);
            firstTime = false;
        }
        // Every particle has a multiplicity: 1 where it has no entries.
        const unsigned int m = t.multiplicities.empty() ? 1u : t.multiplicities.back().value;
        minMultiplicity = std::min(minMultiplicity, m);
        maxMultiplicity = std::max(maxMultiplicity, m);
        if (!t.radii.empty()) {
            const double first = t.radii.front().value;
            const double last = t.radii.back().value;
            minRadius = firstRadius ? first : std::min(minRadius, first);
            maxRadius = firstRadius ? last : std::max(maxRadius, last);
            firstRadius = false;
        }
    }
}

// For last times 1, 2, 3, 4 and 100 the median is 3, the sorted squared deviations are 0, 1, 1, 4
// and 9409, and their middle gives a deviation of 1. The short end time is then 3 + 3 * 1 = 6, and
// one particle counts as longer. If more than half of the particles end together, the deviation is
// 0 and the result is the median itself.
void ParticleBatch::computeShortEndTime()
{
    std::vector<double> ends;
    ends.reserve(particles.size());
    for (const ParticleTrajectory& t : particles)
        if (!t.points.empty())
            ends.push_back(t.points.back().time);
    // Without any end time there is no middle element to read, so the result is fixed at 0.
    if (ends.empty()) {
        shortEndTime = 0.0;
        return;
    }
    const std::size_t n = ends.size();
    std::sort(ends.begin(), ends.end());
    // For even n the upper of the two middle values.
    const double median = ends[n / 2];
    // Squares sort in the same order as absolute deviations, so the root of the middle square is
    // the median absolute deviation.
    std::vector<double> squares(n);
    for (std::size_t i = 0; i < n; ++i)
        squares[i] = (ends[i] - median) * (ends[i] - median);
    std::sort(squares.begin(), squares.end());
    const double mad = std::sqrt(squares[n / 2]);
    shortEndTime = std::min(median + 3.0 * mad, endTime);

    logDebug("max time : %f, shortened time : %f\n", endTime, shortEndTime);
    const auto longer = std::count_if(ends.begin(), ends.end(), [this](double e) { return e > shortEndTime; });
    logDebug("%d particles with shortened time\n", int(longer));
}

// Each row becomes a particle with a single point, radius and multiplicity, all stamped with the
// row's time, so no sorting is needed afterwards.
void ParticleBatch::readPositions(TufFile& file)
{
    const double voxelLength = structureVoxelLength();
    // "TPP1" takes the radius of the type even where a Radius column exists.
    const bool radiusFromRow = file.getVersionTag() == "TPP2";
    const bool hasMultiplicity = columnListContains(file, "Array1:ColumnNames", "Multiplicity");
    const ParticleTypeTable types = ParticleTypeTable::read(file, voxelLength, false);

    auto reader = file.makeArrayReader("ParticlePositions", {PositionRecord::columns()});
    ProgressScope progress(QStringLiteral("Reading Particle Positions"), std::int64_t(reader->numberOfElements()));

    // A file without the Multiplicity column never overwrites the 1.
    std::vector<PositionRecord> rows(rowChunk);
    std::uint64_t total = 0;
    for (;;) {
        // The buffer holds rowChunk rows and is reused. A read may return fewer, so just the first
        // n are valid; the rest can be left over from the chunk before. Zero ends the loop.
        const std::uint64_t n = reader->read(rowChunk, {rows.data()});
        if (n == 0)
            break;
        total += n;
        publishRowCount(total);
        for (std::uint64_t i = 0; i < n; ++i) {
            const PositionRecord& row = rows[i];
            ParticleTrajectory t;
            // The row's radius is divided here, while the table was given the voxel length when it
            // was read, so its radius must not be divided again.
            const double radius = radiusFromRow ? row.radius / voxelLength : types.radiusOf(row.type);
            t.radii.push_back({row.time, float(radius)});
            t.points.push_back({row.time, toVoxels(row.position, voxelLength)});
            t.multiplicities.push_back({row.time, static_cast<unsigned int>(row.multiplicity)});
            t.zeroMultiplicity = hasMultiplicity && row.multiplicity == 0;
            t.material = types.materialOf(row.type);
            t.type = row.type;
            t.status = row.status;
            addParticle(static_cast<std::uint64_t>(row.id), t);
        }
    }
}

namespace {

// Both trajectory readers ask this, and their answers must agree: either readTypes stores one
// radius per particle or readTrajectories stores one per point. If they differed, particles would
// end up with no radius or with both kinds mixed.
bool radiusPerPoint(TufFile& file)
{
    // "TPT2" qualifies by its tag alone; the other trajectory kinds need a Radius column in the
    // point array.
    return file.getVersionTag() == "TPT2" || columnListContains(file, "Array2:ColumnNames", "Radius");
}

}  // namespace

void ParticleBatch::readTypes(TufFile& file)
{
    const ParticleTypeTable types = ParticleTypeTable::read(file, structureVoxelLength(), false);
    const bool perPoint = radiusPerPoint(file);

    auto reader = file.makeArrayReader("ParticleTypes", {TypeRecord::columns()});
    // Adds to the current size, so particles already held are counted in the reservation.
    particles.reserve(particles.size() + std::size_t(reader->numberOfElements()));
    std::vector<TypeRecord> rows(typeChunk);
    for (;;) {
        const std::uint64_t n = reader->read(typeChunk, {rows.data()});
        if (n == 0)
            break;
        logDebug("adding %d pts\n", int(n));
        for (std::uint64_t i = 0; i < n; ++i) {
            const TypeRecord& row = rows[i];
            ParticleTrajectory t;
            if (!perPoint)
                t.radii.push_back({0.0, float(types.radiusOf(row.type))});
            t.material = types.materialOf(row.type);
            t.type = row.type;
            // Starts at or below 7, so the first trajectory row of the particle can replace it.
            t.status = 0;
            addParticle(static_cast<std::uint64_t>(row.id), t);
        }
    }
}

// Rows may mix particles in any order, as each one is matched by ID. The status is settled in row
// order, not by time: rows with 3, 9 and 2 leave 9, because 9 blocks later changes.
void ParticleBatch::readTrajectories(TufFile& file)
{
    const double voxelLength = structureVoxelLength();
    const bool perPoint = radiusPerPoint(file);
    const bool hasMultiplicity = columnListContains(file, "Array2:ColumnNames", "Multiplicity");

    auto reader = file.makeArrayReader("ParticleTrajectories", {TrajectoryPointRecord::columns()});
    ProgressScope progress(QStringLiteral("Reading Particle Trajectories"), std::int64_t(reader->numberOfElements()));

    std::vector<TrajectoryPointRecord> rows(rowChunk);
    std::uint64_t total = 0;
    for (;;) {
        const std::uint64_t n = reader->read(rowChunk, {rows.data()});
        if (n == 0)
            break;
        total += n;
        publishRowCount(total);
        for (std::uint64_t i = 0; i < n; ++i) {
            const TrajectoryPointRecord& row = rows[i];
            const auto found = indexById.find(static_cast<std::uint64_t>(row.id));
            if (found == indexById.end()) {
                std::ostringstream text;
                text << "Trajectory point of particle " << row.id << ", which the particle type array does not list.";
                throw std::out_of_range(text.str());
            }
            // The reference stays valid because this loop adds no particles and the vector can't
            // reallocate.
            ParticleTrajectory& t = particles[found->second];
            t.points.push_back({row.time, toVoxels(row.position, voxelLength)});
            // Codes above 7 are final.
            if (t.status <= 7)
                t.status = row.status;
            if (perPoint)
                t.radii.push_back({row.time, float(row.radius / voxelLength)});
            // Without the column the list stays empty, which computeRanges counts as multiplicity
            // 1. A single zero row marks the particle for good; later nonzero rows don't clear it.
            if (hasMultiplicity) {
                t.multiplicities.push_back({row.time, static_cast<unsigned int>(row.multiplicity)});
                if (row.multiplicity == 0)
                    t.zeroMultiplicity = true;
            }
        }
    }
    // Sorting waits until every row is in, and it must happen before readFile derives its ranges,
    // which read the first and last entries as the time limits.
    for (ParticleTrajectory& t : particles)
        t.sortByTime();
}

}  // namespace tessaro::ParticleVis
