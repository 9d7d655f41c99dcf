/*
 * Checks how particle and trajectory files become a ParticleBatch: units, sorting, fallbacks,
 * ranges and failures. A typical test writes a small file with the fixtures, keeps a
 * StructureStandIn alive while the file is read, and compares particles and ranges with values
 * worked out by hand. StructureStandIn is given the voxel length by which metres become voxels.
 * The last tests are built only where TESSARO_TRACKER_PROGRAM is defined; they run that program
 * once per fixture and load its output. Files go to the working directory, so each test uses file
 * names of its own.
 */
#include "view/viewers/particles/ParticleBatch.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/tests/ParticleFileFixtures.h"
#include "view/viewers/particles/TrajectoryFileReadIterator.h"
#include "view/viewers/particles/tests/StructureStandIn.h"
#ifdef TESSARO_TRACKER_PROGRAM
#include "tools/tracker/tests/TinyTrackerDeck.h"
#endif

#include "core/TSUtilityLib/ProgressData.h"
#include "core/errors/CmdError.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro::ParticleVis {
namespace {

using testing::FileOptions;
using testing::PointRow;
using testing::PositionRow;
using testing::StructureStandIn;
using testing::TypeBlock;
using testing::TypeRow;
using testing::point;

// Lengths in metres divided by this give voxels, so 2e-6 in a file is expected as 2.
constexpr double h = 1e-6;  // voxel length, m

// Exceptions of readFile pass through, which errorOf relies on; a test that needs the batch after
// a failure calls readFile itself.
ParticleBatch load(const std::string& path)
{
    ParticleBatch batch;
    batch.readFile(QString::fromStdString(path));
    return batch;
}

PositionRow positionRow(std::int64_t id, std::int32_t type, double x, double time, std::int32_t status)
{
    PositionRow r;
    r.id = id;
    r.type = type;
    // Three different multiples, so swapped axes show up.
    r.position = {x, 2 * x, 3 * x};
    r.time = time;
    r.status = status;
    return r;
}

// The end time of a particle is the time of its last point, here t.
ParticleTrajectory endingAt(double t)
{
    ParticleTrajectory p;
    p.points.push_back({0.0, {0, 0, 0}});
    p.points.push_back({t, {0, 0, 0}});
    return p;
}

TEST(ParticleFileReadTest, ShortEndTimeIsMedianPlusThreeMadsAtMostTheEnd)
{
    struct Case
    {
        std::vector<double> ends;
        double endTime;
        double shortEnd;
    };
    // Ends 1, 2, 3, 4, 100: the median is 3, the deviations 2, 1, 0, 1, 97 have the median 1, and
    // 3 + 3 * 1 = 6, so the late 100 has no pull. Ends 1 to 4 would give more than 4 and are held
    // at the end time. A single end has deviation 0, and no ends at all give 0.
    const Case cases[] = {
        {{1, 2, 3, 4, 100}, 100, 6},
        {{4, 1, 3, 2}, 4, 4},
        {{7}, 7, 7},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        ParticleBatch batch;
        for (std::size_t i = 0; i < c.ends.size(); ++i)
            batch.addParticle(i, endingAt(c.ends[i]));
        // A particle without points takes no part.
        batch.addParticle(99, ParticleTrajectory{});
        // computeShortEndTime uses endTime as its upper limit, so it has to be set first.
        batch.endTime = c.endTime;
        batch.computeShortEndTime();
        EXPECT_DOUBLE_EQ(batch.shortEndTime, c.shortEnd) << c.ends.size() << " particles";
    }
}

TEST(ParticleFileReadTest, ParticleFileTakesTypesFromTheHeaderBlocks)
{
    StructureStandIn structure(h);
    FileOptions o;
    o.tag = "TPP1";
    // The first type has all three keys, and Material 3 wins over ParticleMaterial 5. The second
    // has only ParticleMaterial, which is then used. The third has none and gets material 14. The
    // two without a Radius get radius 1.
    o.types = {TypeBlock{2e-6, 3, 5}, TypeBlock{std::nullopt, std::nullopt, 5}, TypeBlock{}};
    o.withRadius = true;  // ignored in "TPP1"
    std::vector<PositionRow> rows = {positionRow(10, 0, 1e-6, 0.5, 35), positionRow(11, 1, 2e-6, 0.25, 8),
                                     positionRow(12, 2, 3e-6, 2.0, 40)};
    for (PositionRow& r : rows)
        r.radius = 7e-6;
    testing::writeParticleFile("p1.tpp", o, rows);

    const ParticleBatch b = load("p1.tpp");
    ASSERT_EQ(b.particles.size(), 3u);
    EXPECT_EQ(b.ids, (std::vector<std::uint64_t>{10, 11, 12}));
    const float radius[] = {2.0f, 1.0f, 1.0f};
    const int material[] = {3, 5, 14};
    for (std::size_t k = 0; k < 3; ++k) {
        const ParticleTrajectory& t = b.particles[k];
        SCOPED_TRACE(k);
        ASSERT_EQ(t.points.size(), 1u);
        EXPECT_FLOAT_EQ(t.points[0].value[0], float(k + 1));
        EXPECT_FLOAT_EQ(t.points[0].value[2], float(3 * (k + 1)));
        EXPECT_EQ(t.points[0].time, rows[k].time);
        ASSERT_EQ(t.radii.size(), 1u);
        EXPECT_FLOAT_EQ(t.radii[0].value, radius[k]);
        EXPECT_EQ(t.material, material[k]);
        EXPECT_EQ(t.type, int(k));
        EXPECT_EQ(t.status, rows[k].status);
        ASSERT_EQ(t.multiplicities.size(), 1u);
        EXPECT_EQ(t.multiplicities[0].value, 1u);
        EXPECT_FALSE(t.zeroMultiplicity);
    }
    EXPECT_EQ(b.startTime, 0.25);
    EXPECT_EQ(b.endTime, 2.0);
    EXPECT_EQ(b.minRadius, 1.0);
    EXPECT_EQ(b.maxRadius, 2.0);
    EXPECT_EQ(b.minMultiplicity, 1u);
    EXPECT_EQ(b.maxMultiplicity, 1u);
    // Indices into particles, not ids: statuses 35 and 40 count as deposited, 8 doesn't.
    EXPECT_EQ(b.depositedIndices, (std::vector<std::size_t>{0, 2}));
}

TEST(ParticleFileReadTest, SpherePackerParticlesTakeRadiusAndMultiplicityFromTheRow)
{
    StructureStandIn structure(h);
    FileOptions o;
    o.tag = "TPP2";
    o.withRadius = true;
    o.withMultiplicity = true;
    std::vector<PositionRow> rows = {positionRow(1, 0, 0, 0, 0), positionRow(2, 0, 0, 0, 0)};
    rows[0].radius = 4e-6;
    // A multiplicity of 0 is kept as read: it sets zeroMultiplicity of the particle and becomes
    // the minimum of the batch.
    rows[0].multiplicity = 0;
    rows[1].radius = 6e-6;
    rows[1].multiplicity = 3;
    testing::writeParticleFile("p2.tpp", o, rows);

    const ParticleBatch b = load("p2.tpp");
    ASSERT_EQ(b.particles.size(), 2u);
    EXPECT_FLOAT_EQ(b.particles[0].radii[0].value, 4.0f);
    EXPECT_FLOAT_EQ(b.particles[1].radii[0].value, 6.0f);
    EXPECT_TRUE(b.particles[0].zeroMultiplicity);
    EXPECT_FALSE(b.particles[1].zeroMultiplicity);
    EXPECT_EQ(b.minMultiplicity, 0u);
    EXPECT_EQ(b.maxMultiplicity, 3u);
}

TEST(ParticleFileReadTest, TrajectoryHistoriesAreSortedAndKeepTheirFinalStatus)
{
    StructureStandIn structure(h);
    FileOptions o;
    o.tag = "TPT4";
    o.types = {TypeBlock{3e-6, 2, std::nullopt}};
    o.withMultiplicity = true;
    // Statuses in file order 1, 5, 32, 8 while the times fall.
    std::vector<PointRow> points = {point(5, 3.0, 3e-6, 1), point(5, 2.0, 2e-6, 5), point(5, 1.0, 1e-6, 32),
                                    point(5, 0.0, 0.0, 8),  point(6, 0.5, 0.0, 0),   point(6, 1.0, 0.0, 3),
                                    point(6, 1.5, 0.0, 7),  point(6, 4.0, 0.0, 12)};
    points[5].multiplicity = 0;  // one point of 6 only
    points[7].multiplicity = 2;
    // Particle 9 is listed but has no points: it is left out of the time ranges.
    testing::writeTrajectoryFile("t4.tpt", o, {{5, 0}, {6, 0}, {9, 0}}, points);

    const ParticleBatch b = load("t4.tpt");
    ASSERT_EQ(b.particles.size(), 3u);
    const ParticleTrajectory& p5 = b.particle(5);
    ASSERT_EQ(p5.points.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p5.points[i].time, double(i));
        EXPECT_FLOAT_EQ(p5.points[i].value[2], float(i));
    }
    // 32 is neither the status at the latest time, 1, nor that of the last row, 8, so the status
    // can't simply be taken from the last point, before or after sorting.
    EXPECT_EQ(p5.status, 32);
    ASSERT_EQ(p5.radii.size(), 1u);
    // Without a radius column the one radius of the header block holds from time 0.
    EXPECT_EQ(p5.radii[0].time, 0.0);
    EXPECT_FLOAT_EQ(p5.radii[0].value, 3.0f);
    EXPECT_EQ(p5.material, 2);
    EXPECT_FALSE(p5.zeroMultiplicity);
    const ParticleTrajectory& p6 = b.particle(6);
    EXPECT_EQ(p6.status, 12);
    EXPECT_TRUE(p6.zeroMultiplicity);
    ASSERT_EQ(p6.multiplicities.size(), 4u);
    EXPECT_EQ(p6.multiplicities.back().value, 2u);
    EXPECT_TRUE(b.particle(9).points.empty());

    EXPECT_EQ(b.startTime, 0.0);
    EXPECT_EQ(b.endTime, 4.0);
    // The 0 at a middle point of particle 6 sets its flag but not the minimum of the batch.
    EXPECT_EQ(b.minMultiplicity, 1u);
    EXPECT_EQ(b.maxMultiplicity, 2u);
    EXPECT_DOUBLE_EQ(b.shortEndTime, 4.0);
    EXPECT_EQ(b.depositedIndices, (std::vector<std::size_t>{0}));
}

TEST(ParticleFileReadTest, RadiusPerPointFromTheColumnOrTheSpherePackerTag)
{
    StructureStandIn structure(h);
    for (const std::string tag : {"TPT1", "TPT2", "TPT4"}) {
        FileOptions o;
        o.tag = tag;
        o.types = {TypeBlock{9e-6, std::nullopt, std::nullopt}};
        // With the column, the radius of each point counts and the 9e-6 of the header isn't used;
        // without it, the header radius stands for the whole trajectory.
        o.withRadius = tag != "TPT4";
        // Later point first: the radii have to be sorted along with the points to come out as 1,
        // 2.
        std::vector<PointRow> points = {point(1, 1.0, 0.0), point(1, 0.0, 0.0)};
        points[0].radius = 2e-6;
        points[1].radius = 1e-6;
        testing::writeTrajectoryFile(tag + ".tpt", o, {{1, 0}}, points);
        const ParticleBatch b = load(tag + ".tpt");
        SCOPED_TRACE(tag);
        const auto& radii = b.particles.at(0).radii;
        if (o.withRadius) {
            ASSERT_EQ(radii.size(), 2u);
            EXPECT_FLOAT_EQ(radii[0].value, 1.0f);
            EXPECT_FLOAT_EQ(radii[1].value, 2.0f);
            EXPECT_EQ(b.minRadius, 1.0);
            EXPECT_EQ(b.maxRadius, 2.0);
        } else {
            ASSERT_EQ(radii.size(), 1u);
            EXPECT_FLOAT_EQ(radii[0].value, 9.0f);
        }
    }
}

TEST(ParticleFileReadTest, AParticleWithoutPointsCountsAsMultiplicityOne)
{
    StructureStandIn structure(h);
    FileOptions o;
    o.tag = "TPT4";
    o.withMultiplicity = true;
    std::vector<PointRow> points = {point(5, 0.0, 0.0), point(5, 1.0, 1e-6)};
    for (PointRow& p : points)
        p.multiplicity = 3;
    testing::writeTrajectoryFile("m3.tpt", o, {{5, 0}, {9, 0}}, points);
    const ParticleBatch b = load("m3.tpt");
    // The points all say 3; the 1 comes from particle 9, which has no points.
    EXPECT_EQ(b.minMultiplicity, 1u);
    EXPECT_EQ(b.maxMultiplicity, 3u);
    EXPECT_EQ(b.endTime, 1.0);
}

TEST(ParticleFileReadTest, ParticleIdsFrom2To31OnStayApart)
{
    StructureStandIn structure(h);
    FileOptions o;
    o.tag = "TPT4";
    // Differs from 5 only in bit 31. If ids lost that bit, both particles would share an entry and
    // 5 would have three points.
    const std::int64_t big = (std::int64_t(1) << 31) + 5;
    testing::writeTrajectoryFile("big.tpt", o, {{5, 0}, {big, 0}}, {point(5, 0, 0), point(big, 1, 1e-6), point(big, 2, 2e-6)});
    const ParticleBatch b = load("big.tpt");
    EXPECT_EQ(b.particle(5).points.size(), 1u);
    EXPECT_EQ(b.particle(std::uint64_t(big)).points.size(), 2u);
}

TEST(ParticleFileReadTest, AFileWithoutRowsLeavesTheBatchEmpty)
{
    StructureStandIn structure(h);
    FileOptions o;
    o.tag = "TPT4";
    testing::writeTrajectoryFile("empty.tpt", o, {}, {});
    const ParticleBatch b = load("empty.tpt");
    EXPECT_TRUE(b.particles.empty());
    // With no rows the ranges keep their start values, minimum above maximum, so code that uses
    // them has to check for an empty batch first. shortEndTime is 0 instead.
    EXPECT_EQ(b.startTime, std::numeric_limits<double>::max());
    EXPECT_EQ(b.endTime, std::numeric_limits<double>::lowest());
    EXPECT_EQ(b.minMultiplicity, std::numeric_limits<unsigned int>::max());
    EXPECT_EQ(b.shortEndTime, 0.0);
    EXPECT_TRUE(b.depositedIndices.empty());
}

// Runs f and turns the outcome into text that a table of cases can compare. The message is added
// only for the two kinds whose text the tests fix. std::exception has to be caught last, since its
// handler would also take out_of_range and whatever else derives from it.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CmdCancelled& e) {
        return "CmdCancelled: " + std::string(e.what());
    } catch (const FileReadError& e) {
        return "FileReadError: " + std::string(e.what());
    } catch (const FileOpenError&) {
        return "FileOpenError";
    } catch (const std::out_of_range&) {
        return "out_of_range";
    } catch (const std::exception&) {
        return "other";
    }
    return "none";
}

TEST(ParticleFileReadTest, FailuresNameTheirKind)
{
    StructureStandIn structure(h);
    FileOptions vap;
    vap.tag = "VAP1";
    testing::writeParticleFile("flow.vap", vap, {positionRow(1, 0, 0, 0, 0)});
    FileOptions noTag;
    testing::writeParticleFile("untagged.tpp", noTag, {positionRow(1, 0, 0, 0, 0)});
    // The header has one type block, so type 0 of the first row is valid and type 1 of the second
    // isn't.
    FileOptions badType;
    badType.tag = "TPP1";
    testing::writeParticleFile("badtype.tpp", badType, {positionRow(1, 0, 0, 0, 0), positionRow(2, 1, 0, 0, 0)});
    FileOptions noTypes = badType;
    // Without the count no type is known, so even type 0 is out of range.
    noTypes.withTypeCount = false;
    testing::writeParticleFile("notypes.tpp", noTypes, {positionRow(1, 0, 0, 0, 0)});
    FileOptions traj;
    traj.tag = "TPT4";
    testing::writeTrajectoryFile("unlisted.tpt", traj, {{1, 0}}, {point(1, 0, 0), point(2, 0, 0)});

    struct Case
    {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"flow.vap", "FileReadError: Wrong TUF file version."},
        {"untagged.tpp", "FileReadError: Wrong TUF file version."},
        {"missing.tpp", "FileOpenError"},
        {"badtype.tpp", "out_of_range"},
        {"notypes.tpp", "out_of_range"},
        {"unlisted.tpt", "out_of_range"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { load(c.file); }), c.error) << c.file;

    // What was read before the failure stays.
    ParticleBatch partial;
    EXPECT_THROW(partial.readFile(QStringLiteral("badtype.tpp")), std::out_of_range);
    EXPECT_EQ(partial.particles.size(), 1u);
    // The first row was stored before the second one threw. The time range isn't updated row by
    // row, so startTime still has its start value.
    EXPECT_EQ(partial.startTime, std::numeric_limits<double>::max());
}

TEST(ParticleFileReadTest, CancelIsNoticedWhereTheRowCountIsAMultipleOf1000)
{
    StructureStandIn structure(h);
    ProgressData& progress = ProgressData::instance();
    for (const std::size_t n : {std::size_t(1000), std::size_t(3000), std::size_t(3500)}) {
        FileOptions o;
        o.tag = "TPP1";
        std::vector<PositionRow> rows;
        for (std::size_t i = 0; i < n; ++i)
            rows.push_back(positionRow(std::int64_t(i), 0, 0, 0, 0));
        const std::string path = "rows" + std::to_string(n) + ".tpp";
        testing::writeParticleFile(path, o, rows);

        // An outer level keeps the flag through the reader's own level.
        progress.push(QStringLiteral("Loading"), 1);
        progress.requestCancel();
        ParticleBatch b;
        // errorOf catches the exception, so pop is reached after a cancelled read too and the
        // shared progress object stays balanced for the next round.
        const std::string error = errorOf([&] { b.readFile(QString::fromStdString(path)); });
        progress.pop();
        SCOPED_TRACE(n);
        // 1000 and 3000 leave no remainder, and the read ends before a particle is stored. 3500
        // leaves 500, and the file loads in full.
        if (n % 1000 == 0) {
            EXPECT_EQ(error, "CmdCancelled: Cancelled.");
            EXPECT_TRUE(b.particles.empty());
        } else {
            EXPECT_EQ(error, "none");
            EXPECT_EQ(b.particles.size(), n);
        }
    }
}

TEST(ParticleFileReadTest, AddFileAppendsTheBatchAndTheEditionKeyDescribesTheLastFile)
{
    StructureStandIn structure(h);
    FileOptions o;
    o.tag = "TPP1";
    testing::writeParticleFile("a.tpp", o, {positionRow(1, 0, 0, 0.0, 0), positionRow(2, 0, 0, 2.0, 0)});
    {
        // The expected value is read from the file itself, so the test holds whether or not the
        // writer adds the key. The file is closed again before addFile reads it.
        TufFile f(std::string("a.tpp"));
        ASSERT_NE(f.open(TufFile::readMode), nullptr);
        f.setPrefix("");
        const bool edition = f.contains("TessaroEdition");
        f.close();
        ParticlesState s;
        // Set to the opposite first, so that the check below passes only if addFile has written
        // it. The file is added to s, but the flag goes to the shared instance.
        ParticlesState::instance().hasEditionKey = !edition;
        s.addFile(QStringLiteral("a.tpp"));
        EXPECT_EQ(ParticlesState::instance().hasEditionKey, edition);
        ASSERT_EQ(s.batches.size(), 1u);
        EXPECT_EQ(s.batches[0].particles.size(), 2u);
        // The times run from 0 to 2, and the speed is a tenth of that.
        EXPECT_DOUBLE_EQ(s.speed, 0.2);
        EXPECT_THROW(s.addFile(QStringLiteral("nothing.tpp")), FileOpenError);
        // The batch is added before its file is read and stays after a failure, so the caller
        // finds one batch more.
        EXPECT_EQ(s.batches.size(), 2u);
    }
}

#ifdef TESSARO_TRACKER_PROGRAM

// Particles on straight lines along z into a wall at z = 10 voxels, run by
// the tracker program: every one is caught touching the wall at the same time.
class TrackerOutputTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite, so the tests share one run of the program and must leave its
    // files unchanged.
    static void SetUpTestSuite()
    {
        folder = std::filesystem::absolute("tracked");
        options.wallAt = 10;
        tracker::tinydeck::writeCase(folder, options);
        const auto run = tracker::tinydeck::run(QString::fromUtf8(TESSARO_TRACKER_PROGRAM),
                                                {QStringLiteral("tracker.pde")}, folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }

    static std::string file(const char* name) { return (folder / name).string(); }

    // Static because SetUpTestSuite fills them before a test object exists.
    static inline std::filesystem::path folder;
    static inline tracker::tinydeck::Options options;
};

TEST_F(TrackerOutputTest, ParticleAndTrajectoryFilesLoadWithTheirRanges)
{
    // Hides the constant h above: the deck has its own voxel length.
    const double h = options.voxelLength;
    StructureStandIn structure(h);
    ParticlesState s;
    s.addFile(QString::fromStdString(file("TrackerFinalParticles.tpp")));
    s.addFile(QString::fromStdString(file("Trajectories.tpt")));
    ASSERT_EQ(s.batches.size(), 2u);

    const double radius = 1e-6 / h;  // voxels
    // Centre of a particle that touches the wall. With a radius of 0.1 voxels that is 9.9, and the
    // path from the start at 0.5 is 9.4 voxels.
    const double wallZ = 10.0 - radius;
    const double arrival = (wallZ - 0.5) * h / options.flowSpeed;
    for (const ParticleBatch& b : s.batches) {
        ASSERT_EQ(b.particles.size(), std::size_t(options.particles));
        EXPECT_EQ(b.depositedIndices.size(), b.particles.size());
        EXPECT_EQ(b.minId, 1u);
        EXPECT_EQ(b.maxId, std::uint64_t(options.particles));
        EXPECT_NEAR(b.endTime, arrival, 1e-6 * arrival);
        // Every particle ends at the same time: no deviation, no shortening.
        EXPECT_DOUBLE_EQ(b.shortEndTime, b.endTime);
        EXPECT_NEAR(b.minRadius, radius, 1e-6);
        EXPECT_NEAR(b.maxRadius, radius, 1e-6);
        EXPECT_EQ(b.minMultiplicity, 1u);
        EXPECT_EQ(b.maxMultiplicity, 1u);
        for (const ParticleTrajectory& t : b.particles) {
            EXPECT_EQ(t.status, 35);
            EXPECT_NEAR(t.points.back().value[2], wallZ, 1e-4);
            EXPECT_NEAR(t.points.back().time, arrival, 1e-6 * arrival);
        }
    }
    const ParticleBatch& particles = s.batches[0];
    const ParticleBatch& trajectories = s.batches[1];
    // The particle file holds the final state only, so its batch starts as well as ends at the
    // arrival; the trajectories begin at 0.
    EXPECT_NEAR(particles.startTime, arrival, 1e-6 * arrival);
    EXPECT_EQ(trajectories.startTime, 0.0);
    for (std::size_t k = 0; k < trajectories.particles.size(); ++k) {
        const ParticleTrajectory& t = trajectories.particles[k];
        ASSERT_GE(t.points.size(), 2u);
        EXPECT_NEAR(t.points.front().value[2], 0.5, 1e-5);
        for (std::size_t i = 1; i < t.points.size(); ++i)
            EXPECT_LE(t.points[i - 1].time, t.points[i].time);
        // The x and y of a particle stay those of its start in the particle file.
        const ParticleTrajectory& p = particles.particle(trajectories.ids[k]);
        EXPECT_NEAR(t.points.front().value[0], p.points[0].value[0], 1e-4);
        EXPECT_NEAR(t.points.front().value[1], p.points[0].value[1], 1e-4);
    }
}

TEST_F(TrackerOutputTest, TheIteratorGivesEachParticleThePointsOfTheFullReader)
{
    StructureStandIn structure(options.voxelLength);
    ParticleBatch full;
    full.readFile(QString::fromStdString(file("Trajectories.tpt")));

    TrajectoryFileReadIterator it(file("Trajectories.tpt"));
    std::shared_ptr<ParticleTrajectory> t;
    std::int64_t id = -1;
    std::size_t count = 0;
    // next leaves t null when there are no more particles, which ends the loop.
    for (it.next(t, id); t; it.next(t, id)) {
        ++count;
        const ParticleTrajectory& expected = full.particle(std::uint64_t(id));
        ASSERT_EQ(t->points.size(), expected.points.size()) << id;
        for (std::size_t i = 0; i < t->points.size(); ++i) {
            // Compared exactly, not nearly: both readers have to convert the values in the same
            // way.
            EXPECT_EQ(t->points[i].time, expected.points[i].time);
            EXPECT_EQ(t->points[i].value, expected.points[i].value);
        }
        EXPECT_EQ(t->status, expected.status);
        EXPECT_EQ(t->radii.size(), expected.radii.size());
        EXPECT_EQ(t->material, expected.material);
    }
    // The loop checks only what the iterator gives; the count shows that it left no particle out.
    EXPECT_EQ(count, full.particles.size());
}

// The same channel with particles started at different heights: seven
// spread over 2.4 to 5.4 voxels before the wall and two far back at 9.4.
// In units of a voxel's crossing time the end times' median is 4.4 and
// their median absolute deviation 1, so the short end time is 7.4, before
// the two late ones.
class TrackerSpreadOutputTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::filesystem::absolute("tracked-spread");
        options.wallAt = 10;
        // Set before writeCase, so that the deck is written for as many particles as the file
        // below holds.
        options.particles = int(std::size(starts));
        tracker::tinydeck::writeCase(folder, options);
        // Replaces the deck's inlet particles.
        ParticleFile file(QString::fromStdString((folder / "initial.tpp").string()));
        file.open(ParticleFile::writeMode, true);
        for (int i = 0; i < options.particles; ++i) {
            ParticleRecord record{};
            record.id = i + 1;
            // Fills the cross-section row by row at voxel centres: with nx = 5, i = 7 would give x
            // = 2.5 and y = 1.5 voxels.
            record.position[0] = (0.5 + (i % options.nx)) * options.voxelLength;
            record.position[1] = (0.5 + (i / options.nx)) * options.voxelLength;
            record.position[2] = starts[i] * options.voxelLength;
            record.status = -1;
            record.multiplicity = 1;
            file.writeParticle(record);
        }
        // Closed before the run, so that the program finds the complete file.
        file.close();
        const auto run = tracker::tinydeck::run(QString::fromUtf8(TESSARO_TRACKER_PROGRAM),
                                                {QStringLiteral("tracker.pde")}, folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }

    static std::string file(const char* name) { return (folder / name).string(); }

    // Start heights in voxels. The paths to 9.9 are 5.4, 4.9, 4.4, 3.9, 3.4, 2.9, 2.4, 9.4 and
    // 9.4. The deviations from their median 4.4 sort to 0, 0.5, 0.5, 1, 1, 1.5, 2, 5, 5, and the
    // fifth of these is 1. A changed start can change the 9.4, the 7.4 and the count of 2 expected
    // in the test.
    static constexpr double starts[] = {4.5, 5.0, 5.5, 6.0, 6.5, 7.0, 7.5, 0.5, 0.5};
    static inline std::filesystem::path folder;
    static inline tracker::tinydeck::Options options;
};

TEST_F(TrackerSpreadOutputTest, ShortEndTimeLeavesOutTheLateParticles)
{
    StructureStandIn structure(options.voxelLength);
    ParticlesState s;
    s.addFile(QString::fromStdString(file("TrackerFinalParticles.tpp")));
    s.addFile(QString::fromStdString(file("Trajectories.tpt")));
    ASSERT_EQ(s.batches.size(), 2u);
    // Touching the wall at 10 voxels with a radius of 0.1 voxels.
    const double unit = options.voxelLength / options.flowSpeed;  // s a voxel
    for (const ParticleBatch& b : s.batches) {
        ASSERT_EQ(b.particles.size(), std::size(starts));
        EXPECT_EQ(b.depositedIndices.size(), b.particles.size());
        EXPECT_NEAR(b.endTime, 9.4 * unit, 1e-5 * unit);
        EXPECT_NEAR(b.shortEndTime, 7.4 * unit, 1e-4 * unit);
        std::size_t late = 0;
        // Counts the two particles from 0.5, whose 9.4 lies beyond 7.4; the slowest of the other
        // seven arrives at 5.4.
        for (const ParticleTrajectory& t : b.particles)
            late += t.points.back().time > b.shortEndTime ? 1 : 0;
        EXPECT_EQ(late, 2u);
    }
}

#endif

}  // namespace
}  // namespace tessaro::ParticleVis
