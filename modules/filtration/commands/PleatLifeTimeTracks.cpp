// Deposition decided along the trajectories: every trajectory of a batch is
// refined at the faces of collision voxels, cut where the pass-through model
// catches its particle (or part of its bundle), and written back together
// with the final particle file.

#include "modules/filtration/commands/PleatLifeTimeCmd.h"

#include "core/TSTufLib/TufArrayReader.h"
#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/filtration/FilterScaleMedia.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/particles/ParticleFile.h"

#include <QFile>

#include <cstddef>

namespace tessaro {

namespace {

#pragma pack(push, 1)
// Packed, so that the size and offsets given to the column description are those of the bare
// fields: 8 + 4 = 12 bytes, without padding at the end.
struct PlTypeRow
{
    std::int64_t id;
    std::int32_t type;
};
// One trajectory point in memory, 48 bytes when packed. It serves both reading and writing; the
// column description decides which fields take part and how they are stored.
struct PlPointRow
{
    std::int64_t id;
    double position[3];
    double time;
    std::int32_t status;
    std::int32_t multiplicity;
};
#pragma pack(pop)

TufStructArray plTypeColumns()
{
    TufStructArray columns(sizeof(PlTypeRow));
    columns.addField<std::int64_t>(offsetof(PlTypeRow, id), "ID", "1");
    columns.addField<std::int32_t>(offsetof(PlTypeRow, type), "Type", "1");
    return columns;
}

// Reader and writer share the row layout and differ in the stored types. For writing, positions
// shrink to float and the status to one byte, while the row in memory keeps its full width.
// Without the multiplicity column that field of the row is neither read nor written.
TufStructArray plPointColumns(bool withMultiplicity, bool forWriting)
{
    TufStructArray columns(sizeof(PlPointRow));
    columns.addField<std::int64_t>(offsetof(PlPointRow, id), "ID", "1");
    const char* axes[] = {"X", "Y", "Z"};
    for (std::size_t a = 0; a < 3; ++a) {
        // The step of 8 bytes is the size of one double in the position array.
        const auto field = columns.addField<double>(offsetof(PlPointRow, position) + 8 * a,
                                               std::string("Position ") + axes[a], "m");
        if (forWriting)
            field.setTargetType<float>();
    }
    columns.addField<double>(offsetof(PlPointRow, time), "Time", "s");
    const auto status = columns.addField<std::int32_t>(offsetof(PlPointRow, status), "Status", "1");
    if (forWriting)
        status.setTargetType<std::int8_t>();
    if (withMultiplicity)
        columns.addField<std::int32_t>(offsetof(PlPointRow, multiplicity), "Multiplicity", "1");
    return columns;
}

// QFile::rename() refuses to replace an existing file, hence the removal first. A failure throws,
// so the caller does not go on with half the files exchanged.
void plRename(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::rename(from, to))
        throw CmdError("Could not rename " + from + " to " + to);
}

}  // namespace

// Builds the record from the refined but uncut points, so the index stays valid even when the
// track itself is shortened. Positions go from voxels to metres. The velocity is the difference to
// the point before: 2 voxels of 1e-6 m in 1e-3 s give 0.002 m/s.
void PleatLifeTimeCmd::writeFinalParticle(ParticleFile& out, const Track& track, const std::vector<TrackPoint>& original,
                                          int point, std::int32_t type, int count, int status,
                                          std::vector<ParticleRecord>& carriedOver) const
{
    const float h = float(domain.voxelLength());
    const TrackPoint& p = original[std::size_t(point)];
    ParticleRecord r{};
    r.id = track.id;
    r.type = type;
    for (std::size_t a = 0; a < 3; ++a)
        r.position[a] = double(p.position[a] * h);
    // The first point has no predecessor, and two points at the same time give no speed; in both
    // cases the velocity stays zero.
    if (point > 0) {
        const TrackPoint& q = original[std::size_t(point - 1)];
        const float dt = float(p.time) - float(q.time);
        if (dt != 0.0f)
            for (std::size_t a = 0; a < 3; ++a)
                r.velocity[a] = double((p.position[a] - q.position[a]) * h / dt);
    }
    r.time = double(float(p.time));
    r.collisionCount = 1;
    r.status = status;
    r.multiplicity = particleMultiplicity ? count : 1;
    out.writeParticle(r);
    // Status 12 marks a particle that goes on in the next batch, so it is handed over as well as
    // written.
    if (status == 12)
        carriedOver.push_back(r);
}

// Walks the refined track piece by piece and asks, for the voxel at the middle of each piece,
// whether the particle is held there. A catch adds volume to the deposit field at once, so later
// pieces and later tracks meet the changed field, and the order of the tracks matters. An empty
// track writes no final particle.
void PleatLifeTimeCmd::constrainTrack(Track& track, std::int32_t type, ParticleFile& finalFile,
                                      std::vector<ParticleRecord>& carriedOver)
{
    refineTrajectory(track);
    // Copied after the refinement, so both lists share their indices. Below, only the
    // multiplicities and the length of the working list change.
    const std::vector<TrackPoint> original = track.points;
    std::vector<TrackPoint>& p = track.points;
    const int n = int(p.size());
    if (n == 0)
        return;
    const double h = domain.voxelLength();
    const float hf = float(h);
    const double r = track.radius * h;
    const auto scaled = [&](int i) {
        return Vec3<double>{double(p[std::size_t(i)].position[0] * hf), double(p[std::size_t(i)].position[1] * hf),
                            double(p[std::size_t(i)].position[2] * hf)};
    };
    const auto mid = [](const Vec3<double>& a, const Vec3<double>& b) {
        return Vec3<double>{double(0.5f * (float(a.x) + float(b.x))), double(0.5f * (float(a.y) + float(b.y))),
                            double(0.5f * (float(a.z) + float(b.z)))};
    };
    const bool bundles = particleMultiplicity;
    int status = track.status;
    int kept = n;  // points that stay
    int end = n - 1;
    // Both start at point 0, so a particle stopped on its very first piece is deposited at its
    // starting point.
    Vec3<double> prev = scaled(0);
    Vec3<double> prev2 = prev;
    double tprev = p[0].time;
    bool done = false;
    bool caught = false;
    for (int i = 1; i < n && !done; ++i) {
        const Vec3<double> cur = scaled(i);
        const double t = p[std::size_t(i)].time;
        const int mi = p[std::size_t(i)].multiplicity;
        // The tracker itself ended this particle with a status above 31. Its volume goes to the
        // last point, and no chance of passing is drawn for that piece.
        if (i == n - 1 && status > 31) {
            done = true;
            end = i;
            if (bundles && mi != 1)
                distributeDeposit(r, mi, i, track);
            else
                volumeFractionField->addParticle(cur, r, 1);
        } else if (t != tprev) {
            const Vec3<double> m = mid(prev, cur);
            Vec3<double> scratch = m;
            Vec3<std::int32_t> v = domain.toVoxelCoordinates(scratch);
            // A middle outside the domain even after wrapping counts as state 0, where nothing is
            // held back.
            const int c = domain.wrapIndex(v) ? filterScaleMedia->porousState(v.x, v.y, v.z, *volumeFractionField) : 0;
            if (c != 0) {
                double pass = 0.0;
                switch (particleDistribution.types.at(std::size_t(type)).passThroughModel[std::size_t(c)]) {
                case PassThroughModel::AllPass:
                    pass = 1.0;
                    break;
                case PassThroughModel::Impassable:
                    caught = true;
                    break;
                case PassThroughModel::ConstAbsorption:
                case PassThroughModel::Clogging:
                    pass = passProbability(type, c, prev, tprev, cur, t, v);
                    break;
                // A model not listed above keeps a pass chance of 0, but without the caught mark,
                // so the particle stops inside the voxel and not in front of it.
                default:
                    break;
                }
                // A particle wider than a voxel cannot enter porous material, whatever the model
                // says: with voxels of 1 micrometre, a radius of 0.6 gives a width of 1.2 and is
                // stopped.
                if (2.0 * r > h) {
                    caught = true;
                    pass = 0.0;
                }
                if (bundles && mi != 1) {
                    // Each particle of the bundle gets its own draw, and k counts those held back.
                    // If 3 of 10 are held, the remaining points carry 7, and the next porous piece
                    // draws for 7.
                    int k = 0;
                    for (int d = 0; d < mi; ++d)
                        k += randomUnit() > pass ? 1 : 0;
                    for (int q = i; q < n; ++q)
                        p[std::size_t(q)].multiplicity = mi - k;
                    const int left = mi - k;
                    if (caught) {
                        done = true;
                        end = i;
                        status = 36;
                        // The particles cannot enter, so they are deposited at the point before
                        // this piece.
                        distributeDeposit(r, k, i - 1, track);
                        kept = i;
                        if (left > 0 && k > 0)
                            writeFinalParticle(finalFile, track, original, i, type, k, 36, carriedOver);
                    } else {
                        if (k > 0)
                            distributeDeposit(r, k, i, track);
                        if (left == 0) {
                            done = true;
                            end = i;
                            kept = i + 1;
                        } else if (k > 0) {
                            // The held part leaves as a final particle of its own with status 36,
                            // while the rest moves on under the same ID.
                            writeFinalParticle(finalFile, track, original, i, type, k, 36, carriedOver);
                        }
                    }
                } else if (randomUnit() > pass || caught) {
                    status = 36;
                    done = true;
                    end = i;
                    // A caught particle is deposited in the middle of the piece before, as it may
                    // not enter this voxel; otherwise it settles in the middle of this one. For i
                    // = 5 the track keeps 4 points in the first case and 6 in the second.
                    if (caught) {
                        volumeFractionField->addParticle(mid(prev2, prev), r, 1);
                        kept = i - 1;
                    } else {
                        volumeFractionField->addParticle(m, r, 1);
                        kept = i + 1;
                    }
                }
            }
        }
        prev2 = prev;
        prev = cur;
        tprev = t;
    }
    // Must come before the list is cut, because the end point can lie beyond the points that are
    // kept.
    writeFinalParticle(finalFile, track, original, end, type, bundles ? p[std::size_t(end)].multiplicity : 1, status,
                       carriedOver);
    p.resize(std::size_t(std::max(kept, 0)));
    track.status = status;
}

// The map yields the rows in ascending order of ID. An empty map still leaves a table, with a row
// count of 0 in its header.
void PleatLifeTimeCmd::writeParticleTypes(TufFile& file, const std::map<std::int32_t, std::int32_t>& types) const
{
    std::vector<PlTypeRow> rows;
    for (const auto& [id, type] : types)
        rows.push_back({std::int64_t(id), type});
    auto writer = file.makeArrayWriter("ParticleTypes", {plTypeColumns()});
    if (!rows.empty())
        writer->write(rows.size(), {rows.data()});
    writer->updateFileHeader(rows.size());
}

// Reads the type of each injected particle, then all trajectories, decides the deposition track by
// track, and finally swaps the new files in. Problems are reported by exceptions; the return value
// is always true. The deposit field has changed even if writing fails afterwards.
bool PleatLifeTimeCmd::constrainParticleTracks(std::uint64_t /*firstId*/, std::vector<ParticleRecord>& carriedOver)
{
    if (!volumeFractionField || !filterScaleMedia)
        throw CmdError("No deposit field: the run has not been set up.");
    logDebug("begin constrainParticleTracks\n");
    const double h = domain.voxelLength();

    std::map<std::int32_t, std::int32_t> types;
    {
        ParticleFile initial("TrackerInitialParticles.tpp");
        initial.open(ParticleFile::readMode, false);
        ParticleRecord rec{};
        while (initial.readParticle(rec) == 1)
            types[std::int32_t(rec.id)] = rec.type;
        initial.close();
    }

    // The tracker's points, grouped by particle in file order.
    std::vector<Track> tracks;
    {
        TufFile in("Trajectories.tpt");
        if (in.openTyped(TufFile::readMode, "TPT4") == nullptr)
            throw FileOpenError(fileOpenErrorText("Trajectories.tpt", QString::fromStdString(in.getErrorMessage())));
        auto reader = in.makeArrayReader("ParticleTrajectories", {plPointColumns(false, false)});
        constexpr std::size_t kChunk = 65536;
        std::vector<PlPointRow> rows(kChunk);
        for (;;) {
            const std::uint64_t got = reader->read(kChunk, {rows.data()});
            if (got == 0)
                break;
            for (std::size_t i = 0; i < got; ++i) {
                const std::int32_t id = std::int32_t(rows[i].id);
                // A new track begins whenever the ID changes, so the points of a particle must
                // follow each other in the file. A track may run across two chunks, as the list
                // outlives the read buffer.
                if (tracks.empty() || tracks.back().id != id) {
                    tracks.emplace_back();
                    tracks.back().id = id;
                }
                TrackPoint q;
                q.time = rows[i].time;
                for (std::size_t a = 0; a < 3; ++a) {
                    const double x = rows[i].position[a];
                    // Tracks are held in voxel units: 1.25e-5 m with voxels of 1e-6 m becomes
                    // 12.5.
                    q.position[a] = float(x / h);
                }
                tracks.back().points.push_back(q);
                // Overwritten point by point, so the track ends up with the status of its last
                // point.
                tracks.back().status = rows[i].status;
            }
        }
        in.close();
    }

    // New files beside the old ones first; the renames follow only when
    // both are complete.
    const QString newTrajectories = "Trajectories.tpt.new";
    const QString newFinal = "TrackerFinalParticles.tpp.new";
    {
        ParticleFile finalFile(newFinal, particleDistribution);
        finalFile.open(ParticleFile::writeMode, false);
        std::vector<PlPointRow> out;
        for (Track& track : tracks) {
            // An ID not found among the initial particles is taken as type 0 and entered in the
            // map, so the type table written below covers it too.
            auto it = types.find(track.id);
            if (it == types.end())
                it = types.emplace(track.id, 0).first;
            const std::int32_t type = it->second;
            // Checked here because the type is used as an index right after and again in
            // constrainTrack().
            if (type < 0 || std::size_t(type) >= particleDistribution.types.size())
                throw FileReadError(fileReadErrorText(
                    "TrackerInitialParticles.tpp",
                    QString("Update volume fractions: found particle with type no %1 (but only %2 types defined)")
                        .arg(type)
                        .arg(particleDistribution.types.size())));
            // In voxels like the positions; constrainTrack() multiplies it by the voxel length
            // again.
            track.radius = particleDistribution.types[std::size_t(type)].radius / h;
            constrainTrack(track, type, finalFile, carriedOver);
            for (std::size_t q = 0; q < track.points.size(); ++q) {
                PlPointRow row{};
                row.id = track.id;
                for (std::size_t a = 0; a < 3; ++a)
                    row.position[a] = double(track.points[q].position[a] * float(h));
                row.time = track.points[q].time;
                // Just the last remaining point carries the status of the track, and those before
                // it get 0.
                row.status = q + 1 == track.points.size() ? track.status : 0;
                row.multiplicity = track.points[q].multiplicity;
                out.push_back(row);
            }
        }
        finalFile.close();

        TufFile file(newTrajectories);
        SettingsMap header;
        header.push("Info");
        particleDistribution.write(header, false);
        header.pop(1);
        file.setHeader(header);
        file.setHeaderLength(1024);
        if (file.openTyped(TufFile::writeMode, "TPT4") == nullptr)
            throw FileOpenError(fileOpenErrorText("Trajectories.tpt", QString::fromStdString(file.getErrorMessage())));
        writeParticleTypes(file, types);
        auto pointWriter = file.makeArrayWriter("ParticleTrajectories", {plPointColumns(particleMultiplicity, true)});
        if (!out.empty())
            pointWriter->write(out.size(), {out.data()});
        pointWriter->updateFileHeader(out.size());
        // The writer is released before the file it writes to is closed.
        pointWriter.reset();
        if (!file.close())
            throw FileWriteError(fileWriteErrorText(newTrajectories, QString::fromStdString(file.getErrorMessage())));
    }
    // The tracker's file has to move aside first, since the new one takes its name. The
    // computation of the statistics in run() then finds the new final particles under the usual
    // name.
    plRename("Trajectories.tpt", "Trajectories_Orig.tpt");
    plRename(newTrajectories, "Trajectories.tpt");
    plRename(newFinal, "TrackerFinalParticles.tpp");
    logDebug("constrainParticleTracks ends.\n");
    return true;
}

}  // namespace tessaro
