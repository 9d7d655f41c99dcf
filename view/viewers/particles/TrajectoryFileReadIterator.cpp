/*
 * Streams a trajectory file as one particle after another without loading it whole. Construction
 * opens the container, loads the type tables and then creates the reader for the point rows.
 * next() collects rows from a queue until the ID changes, and nextRecord() refills that queue in
 * blocks. The one row read too far goes back to the queue, so calls depend on each other and run
 * strictly forward.
 */
#include "view/viewers/particles/TrajectoryFileReadIterator.h"

#include "core/TSTufLib/TufArrayReader.h"
#include "core/TSTufLib/TufFile.h"
#include "core/errors/CmdError.h"
#include "structure/voxelizer/StructureHost.h"

#include <QString>

#include <stdexcept>
#include <string>

namespace tessaro::ParticleVis {

namespace {

constexpr std::uint64_t typeRowsPerRead = 1024;

}  // namespace

TrajectoryFileReadIterator::TrajectoryFileReadIterator(const std::string& path)
    : m_file(std::make_unique<TufFile>(path))
{
    if (m_file->open(TufFile::readMode) == nullptr)
        throw FileOpenError(QString::fromStdString(m_file->getErrorMessage()));
    // Needs the open file; next() relies on the tables filled here.
    readTypes();
    m_reader = m_file->makeArrayReader("ParticleTrajectories", {TrajectoryPointRecord::columns(false)});
}

// The reader goes before the file it reads; the file closes itself.
TrajectoryFileReadIterator::~TrajectoryFileReadIterator() = default;

void TrajectoryFileReadIterator::readTypes()
{
    ParticleTypeTable types = ParticleTypeTable::read(*m_file, StructureHost::current().getVoxelLength(), true);
    typeRadius = std::move(types.typeRadius);
    typeMaterial = std::move(types.typeMaterial);

    auto reader = m_file->makeArrayReader("ParticleTypes", {TypeRecord::columns()});
    std::vector<TypeRecord> rows(typeRowsPerRead);
    // The array is read in blocks until a read returns nothing; if an ID occurs twice, the later
    // row wins.
    for (;;) {
        const std::uint64_t n = reader->read(typeRowsPerRead, {rows.data()});
        if (n == 0)
            break;
        for (std::uint64_t i = 0; i < n; ++i)
            typeById[rows[i].id] = rows[i].type;
    }
}

bool TrajectoryFileReadIterator::nextRecord(TrajectoryPointRecord& row)
{
    if (pendingRecords.empty()) {
        if (m_buffer.empty())
            m_buffer.resize(refillRows);
        // Radius is optional: a file without it leaves the marker in every row.
        for (TrajectoryPointRecord& r : m_buffer) {
            // The buffer is reused, so without this reset a row could keep the radius of the
            // previous block.
            r = TrajectoryPointRecord{};
            r.radius = noRadius;
        }
        const std::uint64_t n = m_reader->read(refillRows, {m_buffer.data()});
        if (n == 0)
            return false;
        // The last block may be short; only the n rows just read are queued, not the reset rest.
        pendingRecords.insert(pendingRecords.end(), m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(n));
    }
    row = pendingRecords.front();
    pendingRecords.pop_front();
    return true;
}

void TrajectoryFileReadIterator::next(std::shared_ptr<ParticleTrajectory>& trajectory, std::int64_t& id)
{
    std::vector<TrajectoryPointRecord> rows;
    TrajectoryPointRecord row;
    if (!nextRecord(row)) {
        trajectory.reset();
        return;
    }
    rows.push_back(row);
    while (nextRecord(row)) {
        // Only a differing ID reveals the end of a particle, hence the read of one row too many.
        if (row.id != rows.front().id) {
            // It starts the next particle.
            pendingRecords.push_front(row);
            break;
        }
        rows.push_back(row);
    }
    id = rows.front().id;

    auto t = std::make_shared<ParticleTrajectory>();
    t->status = 0;
    // An ID that the type array does not list gets type 0.
    const int type = typeById[id];
    // The first row decides for the whole trajectory.
    const bool radiusPerPoint = rows.front().radius != noRadius;
    // The particle's rows are already consumed here, so a call after this exception continues with
    // the next particle.
    if (type < 0 || std::size_t(type) >= typeRadius.size())
        throw std::out_of_range("Particle " + std::to_string(id) + " has type " + std::to_string(type)
                                + ", but the file describes " + std::to_string(typeRadius.size())
                                + " particle type(s).");
    // One entry at time 0 stands for a constant radius; it is not divided by the voxel length as
    // the per-point radii are.
    if (!radiusPerPoint)
        t->radii.push_back({0.0, float(typeRadius[std::size_t(type)])});
    t->material = typeMaterial[std::size_t(type)];
    t->type = type;

    const double voxelLength = StructureHost::current().getVoxelLength();
    for (const TrajectoryPointRecord& r : rows) {
        t->points.push_back({r.time, {float(r.position[0] / voxelLength), float(r.position[1] / voxelLength),
                                      float(r.position[2] / voxelLength)}});
        // The first status above 7 is final: rows with 0, 3, 32, 1 give 32.
        if (t->status <= 7)
            t->status = r.status;
        if (radiusPerPoint)
            t->radii.push_back({r.time, float(r.radius / voxelLength)});
    }
    trajectory = std::move(t);
}

}  // namespace tessaro::ParticleVis
