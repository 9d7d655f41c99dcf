#include "tools/tracker/sortResultArray.h"

#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/testsupport/TestDir.h"
#include "tools/tracker/ParticlePositionRow.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/checkRunFileNames.h"
#include "core/TSUtilityLib/RunFilePaths.h"
#include "modules/particles/ParticleSimulationInput.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tessaro::tracker {
namespace {

namespace fs = std::filesystem;

fs::path folderOfTest()
{
    const fs::path dir = testing::testDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TufStructArray particleColumns(bool withNormals)
{
    TufStructArray a;
    a.addField<std::int64_t>("ID", "1");
    a.addField<std::int32_t>("Type", "1");
    std::vector<std::string> vectors = {"Position", "Velocity"};
    if (withNormals)
        vectors.push_back("Collision Normal");
    for (const std::string& v : vectors)
        for (const char* axis : {" X", " Y", " Z"})
            a.addField<double>(v + axis, "m");
    a.addField<double>("Time", "s");
    a.addField<std::int32_t>("Collision Count", "1");
    a.addField<std::int32_t>("Status", "1");
    a.addField<std::int32_t>("Multiplicity", "1");
    return a;
}

TufStructArray countColumns()
{
    TufStructArray a;
    a.addField<std::int64_t>("ID", "1");
    for (int k = 1; k <= 15; ++k)
        a.addField<std::int32_t>("Color" + std::to_string(k), "1");
    return a;
}

template <typename Row>
void writeContainer(const std::string& path, const std::string& tag, const std::string& array,
                    const TufStructArray& columns, std::vector<Row> rows)
{
    TufFile f(path);
    f.setHeaderLength(4096);  // room for the array description added after open
    ASSERT_NE(f.openTyped(TufFile::writeMode, tag), nullptr) << f.getErrorMessage();
    f.put("Comment", "kept as it is");
    auto w = f.makeArrayWriter(array, {columns});
    if (!rows.empty())
        w->write(rows.size(), {rows.data()});
    w->updateFileHeader();
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

std::uint64_t arrayOffset(const std::string& path, const std::string& tag)
{
    TufFile f(path);
    EXPECT_NE(f.openTyped(TufFile::readMode, tag), nullptr);
    std::FILE* at = f.seekToArray(1);
    EXPECT_NE(at, nullptr);
    return at ? static_cast<std::uint64_t>(::ftello(at)) : 0;
}

template <typename Row>
std::vector<Row> arrayRows(const std::string& bytes, std::uint64_t offset, std::size_t count)
{
    std::vector<Row> rows(count);
    EXPECT_GE(bytes.size(), offset + count * sizeof(Row));
    std::memcpy(rows.data(), bytes.data() + offset, count * sizeof(Row));
    return rows;
}

template <typename Row>
bool sameBytes(const std::vector<Row>& a, const std::vector<Row>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Row)) == 0;
}

std::vector<ParticlePositionRow> randomParticles(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    const double times[] = {0.5, 1.0, 1.5, std::numeric_limits<double>::quiet_NaN()};
    std::vector<ParticlePositionRow> rows(n);
    for (ParticlePositionRow& r : rows) {
        r.id = static_cast<std::int64_t>(random() % 26) - 5;
        r.type = static_cast<std::int32_t>(random() % 3);
        for (int k = 0; k < 3; ++k) {
            r.position[k] = static_cast<double>(random() % 4);
            r.velocity[k] = 0.25 * static_cast<double>(random() % 2);
            r.collisionNormal[k] = 0.0;
        }
        r.time = times[random() % 4];
        r.collisionCount = static_cast<std::int32_t>(random() % 2);
        r.status = 1;
        r.multiplicity = 1;
    }
    // Exact duplicates from different runs.
    for (std::size_t i = 0; i + 500 < n; i += 97)
        rows[i + 500] = rows[i];
    return rows;
}

TEST(sortResultArrayTest, MatchesStdSortOverManyRunsAndLeavesNothingBehind)
{
    const fs::path dir = folderOfTest();
    const std::string path = (dir / "particles.tpp").string();
    for (std::size_t runRows : {std::size_t(7), std::size_t(1000), std::size_t(5000)}) {
        SCOPED_TRACE(runRows);
        const std::vector<ParticlePositionRow> rows = randomParticles(1000, 3);
        writeContainer(path, "TPP1", "ParticlePositions", particleColumns(true), rows);
        const std::string before = testing::readFile(path);
        const std::uint64_t offset = arrayOffset(path, "TPP1");

        // 7 rows per run: 143 runs, more than are merged at once.
        sortResultArray(path, "TPP1", 1, ResultRowKind::ParticleWithNormals, runRows * sizeof(ParticlePositionRow));

        std::vector<ParticlePositionRow> expected = rows;
        std::sort(expected.begin(), expected.end(), particleRowLess<ParticlePositionRow>);
        const std::string after = testing::readFile(path);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.substr(0, offset), before.substr(0, offset));
        EXPECT_TRUE(sameBytes(arrayRows<ParticlePositionRow>(after, offset, rows.size()), expected));
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"particles.tpp"});

        TufFile reopened(path);
        EXPECT_NE(reopened.openTyped(TufFile::readMode, "TPP1"), nullptr);
        EXPECT_EQ(reopened.getInt64("Array1:NumberOfRows", 0), 1000);
    }
}

// Rows per run: particle and collision-count runs fit 2^28 - 16 bytes,
// trajectory runs 2^28 bytes.
TEST(sortResultArrayTest, RunsHoldTheRowsOfTheirKindsBudget)
{
    const struct {
        ResultRowKind kind;
        std::uint64_t rows;
    } cases[] = {
        {ResultRowKind::ParticleWithNormals, 2581110},
        {ResultRowKind::ParticleWithoutNormals, 3355443},
        {ResultRowKind::CollisionCounts, 3947580},
        {ResultRowKind::Trajectory, 9256395},
        {ResultRowKind::TrajectoryWithMultiplicity, 8134407},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sortRunRows(c.kind), c.rows) << int(c.kind);
}

TEST(sortResultArrayTest, OrdersByIdThenTimeForEveryRowKind)
{
    const fs::path dir = folderOfTest();

    // IDs 5, -1, 5 with Times 2, 9, 1.
    std::vector<ParticlePositionRowNoNormal> particles(3);
    std::memset(particles.data(), 0, particles.size() * sizeof(ParticlePositionRowNoNormal));
    const std::int64_t ids[] = {5, -1, 5};
    const double times[] = {2.0, 9.0, 1.0};
    for (int i = 0; i < 3; ++i) {
        particles[i].id = ids[i];
        particles[i].time = times[i];
        particles[i].position[0] = 10.0 - i;  // would win if the bytes decided first
    }
    const std::string particlePath = (dir / "plain.tpp").string();
    writeContainer(particlePath, "TPP1", "ParticlePositions", particleColumns(false), particles);
    sortResultArray(particlePath, "TPP1", 1, ResultRowKind::ParticleWithoutNormals, 2 * sizeof(particles[0]));
    const auto sorted = arrayRows<ParticlePositionRowNoNormal>(testing::readFile(particlePath),
                                                               arrayOffset(particlePath, "TPP1"), 3);
    // The rows are packed: "+" reads a member by value, as a reference to it
    // may be misaligned.
    EXPECT_EQ(+sorted[0].id, -1);
    EXPECT_EQ(+sorted[1].id, 5);
    EXPECT_EQ(+sorted[1].time, 1.0);
    EXPECT_EQ(+sorted[2].time, 2.0);

    // IDs 3, -2, 0: unsigned order puts -2 last.
    std::vector<CollisionCountRow> counts(3);
    std::memset(counts.data(), 0, counts.size() * sizeof(CollisionCountRow));
    counts[0].id = 3;
    counts[1].id = -2;
    counts[2].id = 0;
    counts[1].color[14] = 7;
    const std::string countPath = (dir / "counts.dci").string();
    writeContainer(countPath, "DCI1", "Collision Count", countColumns(), counts);
    sortResultArray(countPath, "DCI1", 1, ResultRowKind::CollisionCounts, sizeof(CollisionCountRow));
    const auto sortedCounts =
        arrayRows<CollisionCountRow>(testing::readFile(countPath), arrayOffset(countPath, "DCI1"), 3);
    EXPECT_EQ(+sortedCounts[0].id, 0);
    EXPECT_EQ(+sortedCounts[1].id, 3);
    EXPECT_EQ(+sortedCounts[2].id, -2);
    EXPECT_EQ(+sortedCounts[2].color[14], 7);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"counts.dci", "plain.tpp"}));
}

// Rows built byte by byte from the file layout, not from the row structs:
// ties of ID go by the double at byte 84 (with normals) or 60 (without),
// whatever the other doubles of the row hold.
template <std::size_t Bytes>
struct RawRow {
    unsigned char bytes[Bytes];
};

template <std::size_t Bytes>
void checkTimeColumnDecidesTies(const fs::path& dir, bool withNormals, ResultRowKind kind, std::size_t timeAt)
{
    SCOPED_TRACE(Bytes);
    const double times[] = {3.0, 1.0, 2.0};
    std::vector<RawRow<Bytes>> rows(3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::memset(rows[i].bytes, 0, Bytes);
        const std::int64_t id = 7;
        std::memcpy(rows[i].bytes, &id, sizeof id);
        // Every double column but Time falls where Time rises.
        for (std::size_t at = 12; at + 8 <= timeAt; at += 8) {
            const double decoy = 10.0 * static_cast<double>(i);
            std::memcpy(rows[i].bytes + at, &decoy, sizeof decoy);
        }
        std::memcpy(rows[i].bytes + timeAt, &times[i], sizeof(double));
    }
    const std::string path = (dir / ("raw" + std::to_string(Bytes) + ".tpp")).string();
    writeContainer(path, "TPP1", "ParticlePositions", particleColumns(withNormals), rows);
    sortResultArray(path, "TPP1", 1, kind, Bytes);
    const auto sorted = arrayRows<RawRow<Bytes>>(testing::readFile(path), arrayOffset(path, "TPP1"), 3);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        double time = 0.0;
        std::memcpy(&time, sorted[i].bytes + timeAt, sizeof time);
        EXPECT_EQ(time, static_cast<double>(i + 1)) << "row " << i;
    }
}

TEST(sortResultArrayTest, TiesOfIdGoByTheTimeColumnOfTheFileLayout)
{
    const fs::path dir = folderOfTest();
    checkTimeColumnDecidesTies<104>(dir, true, ResultRowKind::ParticleWithNormals, 84);
    checkTimeColumnDecidesTies<80>(dir, false, ResultRowKind::ParticleWithoutNormals, 60);
}

TEST(sortResultArrayTest, EmptyArrayIsLeftAlone)
{
    const fs::path dir = folderOfTest();
    const std::string path = (dir / "empty.tpp").string();
    writeContainer(path, "TPP1", "ParticlePositions", particleColumns(true), std::vector<ParticlePositionRow>{});
    // A header without any array, so without its row count.
    const std::string bare = (dir / "bare.tpp").string();
    {
        TufFile f(bare);
        ASSERT_NE(f.openTyped(TufFile::writeMode, "TPP1"), nullptr) << f.getErrorMessage();
        f.put("Comment", "no rows");
        ASSERT_TRUE(f.close()) << f.getErrorMessage();
    }
    for (const std::string& name : {path, bare}) {
        SCOPED_TRACE(name);
        const std::string before = testing::readFile(name);
        const auto stamp = fs::last_write_time(name);
        sortResultArray(name, "TPP1", 1, ResultRowKind::ParticleWithNormals);
        EXPECT_EQ(testing::readFile(name), before);
        EXPECT_EQ(fs::last_write_time(name), stamp);
    }
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"bare.tpp", "empty.tpp"}));
}

TEST(sortResultArrayTest, FailuresLeaveTheContainerUnchangedAndNoTemporaryFile)
{
    const fs::path dir = folderOfTest();
    const std::string path = (dir / "particles.tpp").string();
    const std::vector<ParticlePositionRow> rows = randomParticles(1000, 11);
    writeContainer(path, "TPP1", "ParticlePositions", particleColumns(true), rows);
    const std::string before = testing::readFile(path);

    // The sorted copy cannot be written past half the container's size.
    {
        struct rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = before.size() / 2;
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        bool threw = false;
        try {
            sortResultArray(path, "TPP1", 1, ResultRowKind::ParticleWithNormals, 10 * sizeof(ParticlePositionRow));
        } catch (const Error& e) {
            threw = true;
            EXPECT_NE(std::string(e.what()).find("Error while writing file"), std::string::npos) << e.what();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_TRUE(threw);
        EXPECT_EQ(testing::readFile(path), before);
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"particles.tpp"});
    }

    // A file that holds fewer rows than its header states.
    fs::resize_file(path, before.size() - 3 * sizeof(ParticlePositionRow));
    const std::string cut = testing::readFile(path);
    EXPECT_THROW(sortResultArray(path, "TPP1", 1, ResultRowKind::ParticleWithNormals), Error);
    EXPECT_EQ(testing::readFile(path), cut);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"particles.tpp"});

    // Another kind of container, or none.
    EXPECT_THROW(sortResultArray(path, "DCI1", 1, ResultRowKind::CollisionCounts), Error);
    EXPECT_THROW(sortResultArray((dir / "missing.tpp").string(), "TPP1", 1, ResultRowKind::ParticleWithNormals),
                 Error);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"particles.tpp"});
}

// A result is written and sorted under its unsorted name and takes the
// target's name only once sorted: a failed sort leaves the previous result.
// An input whose name looks like a stale temporary of a result is the deck's,
// not the sort's.
TEST(sortResultArrayTest, AnInputNamedLikeAStaleTemporaryOfAResultStays)
{
    const fs::path dir = folderOfTest();
    const fs::path start = fs::current_path();
    fs::current_path(dir);
    testing::writeFile("result.tpp.tmp2147483000_unsorted", "a structure");
    ParticleSimulationInput input;
    input.geometryFileName = QStringLiteral("result.tpp.tmp2147483000_unsorted");
    input.initialParticlesFileName = QStringLiteral("start.tpp");
    input.diffusionOnly = true;
    input.particlesFileName = QStringLiteral("result.tpp");
    checkRunFileNames(input, (dir / "tracker.pde").string());
    beginUnsortedResult("result.tpp");
    EXPECT_EQ(testing::readFile("result.tpp.tmp2147483000_unsorted"), "a structure");
    clearKeptRunFiles();
    fs::current_path(start);
}

TEST(sortResultArrayTest, APlacedResultReplacesTheTargetOnlyOnceSorted)
{
    const fs::path dir = folderOfTest();
    const std::string target = (dir / "result.tpp").string();
    testing::writeFile(target, "the previous result");
    // What an ended run left (a pid no process has) and what a live one is
    // writing (this process).
    const std::string dead = target + ".tmp2147483000_unsorted";
    testing::writeFile(dead, "left by a killed run");
    const std::string unsorted = beginUnsortedResult(target);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_EQ(unsorted, unsortedResultName(target));

    const std::vector<ParticlePositionRow> rows = randomParticles(1000, 5);
    writeContainer(unsorted, "TPP1", "ParticlePositions", particleColumns(true), rows);
    const std::string written = testing::readFile(unsorted);
    {
        struct rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = written.size() / 2;
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string failure;
        try {
            sortAndPlaceResult(unsorted, target, "TPP1", 1, ResultRowKind::ParticleWithNormals);
        } catch (const Error& e) {
            failure = e.what();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(failure.find("The result file '" + target + "' was not written, its previous content is kept: "), 0u)
            << failure;
    }
    EXPECT_EQ(testing::readFile(target), "the previous result");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"result.tpp"});

    writeContainer(unsorted, "TPP1", "ParticlePositions", particleColumns(true), rows);
    sortAndPlaceResult(unsorted, target, "TPP1", 1, ResultRowKind::ParticleWithNormals);
    const auto sorted = arrayRows<ParticlePositionRow>(testing::readFile(target), arrayOffset(target, "TPP1"), 1000);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), particleRowLess<ParticlePositionRow>));
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"result.tpp"});
}

}  // namespace
}  // namespace tessaro::tracker
