#include "tools/tracker/tests/TinyTrackerDeck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::tracker {
namespace {

namespace fs = std::filesystem;

const char* const trackerProgram = TESSARO_TRACKER_PROGRAM;

tinydeck::ProgramRun runTracker(const fs::path& folder)
{
    return tinydeck::run(QString::fromUtf8(trackerProgram), {QStringLiteral("tracker.pde")}, folder);
}

TEST(TrackerProgramTest, EveryParticleThroughAnOpenChannelPasses)
{
    const fs::path folder = fs::absolute("open");
    tinydeck::Options options;
    tinydeck::writeCase(folder, options);
    const tinydeck::ProgramRun run = runTracker(folder);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto particles = tinydeck::readParticles(folder / "TrackerFinalParticles.tpp");
    ASSERT_EQ(particles.size(), static_cast<std::size_t>(options.particles));
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const ParticleRecord& p = particles[i];
        EXPECT_EQ(+p.id, static_cast<std::int64_t>(i + 1)) << "sorted by ID";
        EXPECT_EQ(+p.status, 8) << +p.id;
        EXPECT_EQ(+p.collisionCount, 0);
        const double outlet = options.nz * options.voxelLength;
        EXPECT_NEAR(+p.position[2], outlet, 1e-9 * outlet);
        EXPECT_NEAR(+p.time, (outlet - 0.5 * options.voxelLength) / options.flowSpeed, 1e-9);
    }
    const auto counts = tinydeck::readCounts(folder / "CollisionCount.dci");
    ASSERT_EQ(counts.size(), particles.size());
    for (const CollisionCountRow& row : counts)
        for (int c = 0; c < 15; ++c)
            EXPECT_EQ(+row.color[c], 0);
    EXPECT_TRUE(fs::exists(folder / "Trajectories.tpt"));
    EXPECT_FALSE(fs::exists(folder / "error.txt"));

    const std::string log = testing::readFile(folder / "Tracker.log");
    EXPECT_NE(log.find("Particle and trajectory system set up, now starting the simulation.\n"), std::string::npos);
    EXPECT_NE(log.find("  Runtime:SolveTotal "), std::string::npos);
    EXPECT_NE(run.output.find("###PROGRESS### 100 "), std::string::npos) << run.output;
}

TEST(TrackerProgramTest, ParticlesOnAStraightLineIntoAWallAreCaughtOnIt)
{
    const fs::path folder = fs::absolute("wall");
    tinydeck::Options options;
    options.wallAt = 10;
    tinydeck::writeCase(folder, options);
    const tinydeck::ProgramRun run = runTracker(folder);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto particles = tinydeck::readParticles(folder / "TrackerFinalParticles.tpp");
    ASSERT_EQ(particles.size(), static_cast<std::size_t>(options.particles));
    const double radius = 1e-6;
    for (const ParticleRecord& p : particles) {
        EXPECT_EQ(+p.status, 35) << +p.id;
        EXPECT_EQ(+p.collisionCount, 1);
        // The sphere touches the wall's face z = 10h with its collision radius.
        EXPECT_NEAR(+p.position[2], 10 * options.voxelLength - radius, 1e-12);
    }
    const auto counts = tinydeck::readCounts(folder / "CollisionCount.dci");
    ASSERT_EQ(counts.size(), particles.size());
    for (const CollisionCountRow& row : counts)
        EXPECT_EQ(+row.color[0], 1) << "one contact with material 1";
}

TEST(TrackerProgramTest, ADeckForMoreProcessesFailsWithCode1AndItsMessage)
{
    const fs::path folder = fs::absolute("count");
    tinydeck::Options options;
    options.processes = 4;
    tinydeck::writeCase(folder, options);
    const tinydeck::ProgramRun run = runTracker(folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(testing::readFile(folder / "error.txt").find("4 MPI processes are requested but 1 started"), 0u)
        << run.output;
    EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
}

// A result name that would replace what the run reads, or land outside its
// folder, is refused before any file is opened: the inputs keep their bytes.
TEST(TrackerProgramTest, AResultNameOnAnInputOrOutsideTheRunFolderIsRefused)
{
    struct Case
    {
        const char* key;
        std::string name;
        const char* expected;
        std::vector<std::pair<const char*, const char*>> inputKeys = {};  // the inputs some runs read besides
    };
    const fs::path outside = fs::absolute("outsideRunFolder.tpp");
    const std::vector<Case> cases = {
        {"ParticlesFileName", "structure.tst", "is the input file 'structure.tst' (GeometryFileName)"},
        {"ParticlesFileName", "flow.vap", "is the input file 'flow.vap' (MomentsFileName)"},
        {"ParticlesFileName", "initial.tpp", "is the input file 'initial.tpp' (InitialParticlesFileName)"},
        {"ParticlesFileName", "./tracker.pde", "is the deck "},
        {"ParticlesFileName", "../escaped.tpp", "lies outside the run folder"},
        {"ParticlesFileName", outside.string(), "lies outside the run folder"},
        {"CollisionsFileName", "initial.tpp", "(CollisionsFileName) is the input file 'initial.tpp'"},
        {"TrajectoriesFileName", "TrackerFinalParticles.tpp", "is also the output file of ParticlesFileName"},
        {"ParticlesFileName", "e.vap", "is the input file 'e.vap' (DerozuvFileName)",
         {{"WithDerozuv", "true"}, {"DerozuvFileName", "e.vap"}}},
        {"ParticlesFileName", "fractions.vap", "is the input file 'fractions.vap' (VolumeFractionFileName)",
         {{"UsePassThroughModel", "true"}, {"VolumeFractionFileName", "fractions.vap"}}},
        {"ParticlesFileName", "motion.so", "is the input file 'motion.so' (ParticleMotionUDFFileName)",
         {{"UseParticleMotionUDF", "true"}, {"ParticleMotionUDFFileName", "motion.so"}}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.name);
        const fs::path folder = fs::absolute("names") / std::to_string(index++);
        tinydeck::Options options;
        options.particles = 2;
        const fs::path deck = tinydeck::writeCase(folder, options);
        tinydeck::setDeckValue(deck, QString::fromUtf8(c.key), QString::fromStdString(c.name));
        for (const auto& [key, value] : c.inputKeys)
            tinydeck::setDeckValue(deck, QString::fromUtf8(key), QString::fromUtf8(value));
        std::vector<std::string> before;
        for (const char* input : {"structure.tst", "flow.vap", "initial.tpp", "tracker.pde"})
            before.push_back(testing::readFile(folder / input));

        const tinydeck::ProgramRun run = runTracker(folder);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const std::string error = testing::readFile(folder / "error.txt");
        EXPECT_NE(error.find(std::string("(") + c.key + ")"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        int i = 0;
        for (const char* input : {"structure.tst", "flow.vap", "initial.tpp", "tracker.pde"})
            EXPECT_TRUE(testing::readFile(folder / input) == before[static_cast<std::size_t>(i++)]) << input << " changed";
        EXPECT_FALSE(fs::exists(folder.parent_path() / "escaped.tpp"));
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
    }
}

// The previous result stays whole, and no temporary is left, when the sort
// of the new one does not fit on the disk.
TEST(TrackerProgramTest, AResultThatCannotBeSortedOnAFullDiskKeepsThePreviousOne)
{
    const fs::path folder = fs::absolute("fullDisk");
    tinydeck::Options options;
    options.threads = 1;
    const tinydeck::FullDiskRun full = tinydeck::runOnAFullDisk(folder, options, {QString::fromUtf8(trackerProgram)});
    if (full.run.exitCode == 77 || full.run.exitCode == -1)
        GTEST_SKIP() << "no private mount of a small file system here: " << full.run.output;
    EXPECT_EQ(full.run.exitCode, 1) << full.run.output;
    EXPECT_TRUE(testing::readFile(folder / "after.tpp") == full.previous) << "the previous result was replaced";
    EXPECT_NE(testing::readFile(folder / "error.txt").find("TrackerFinalParticles.tpp"), std::string::npos);
    const std::string listing = testing::readFile(folder / "listing.txt");
    EXPECT_EQ(listing, ".\n..\nTracker.log\nTrackerFinalParticles.tpp\nerror.txt\n") << "temporaries left";
}

// A deck value the run would use that is not finite or not physical ends
// the run before any particle moves, naming the key and the deck; the type
// count is checked before the types are allocated.
TEST(TrackerProgramTest, ANonFiniteOrUnphysicalDeckValueIsRefusedWithItsKey)
{
    struct Case
    {
        const char* key;
        const char* value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"KinematicViscosity", "nan", "KinematicViscosity is nan; a finite number above 0"},
        {"FluidDensity", "nan", "FluidDensity is nan; a finite number above 0"},
        {"FluidDensity", "inf", "FluidDensity is inf; a finite number above 0"},
        {"FluidDensity", "-1", "FluidDensity is -1; a finite number above 0"},
        {"VoxelLength", "inf", "VoxelLength is inf; a finite number above 0"},
        {"ParticleDistribution:ParticleType1:Radius", "nan", "ParticleDistribution:ParticleType1:Radius is nan"},
        {"ParticleDistribution:ParticleType1:Density", "nan", "ParticleDistribution:ParticleType1:Density is nan"},
        {"ParticleDistribution:NumberOfParticleTypes", "2e9",
         "ParticleDistribution:NumberOfParticleTypes is 2e9; at most 10000 particle types are expected"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        const fs::path folder = fs::absolute("values") / std::to_string(index++);
        tinydeck::Options options;
        options.particles = 2;
        const fs::path deck = tinydeck::writeCase(folder, options);
        tinydeck::setDeckValue(deck, QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        const tinydeck::ProgramRun run = runTracker(folder);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const std::string error = testing::readFile(folder / "error.txt");
        EXPECT_NE(error.find("Error in tracker deck " + deck.string() + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
    }
}

// The map keeps the last of two values silently; the tracker says so, with
// both lines, and runs with the last one.
TEST(TrackerProgramTest, AKeySetTwiceIsReportedWithBothLines)
{
    const fs::path folder = fs::absolute("twice");
    tinydeck::Options options;
    options.particles = 2;
    const fs::path deck = tinydeck::writeCase(folder, options);
    std::string text = testing::readFile(deck);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    text += "<ParticleDistribution>\n  <ParticleType1> // again\n    Density 1500\n  </ParticleType1>\n"
            "</ParticleDistribution>\n";
    testing::writeFile(deck, text);
    // The type's own density line of the written deck.
    int first = 0;
    std::istringstream written(text);
    std::string line;
    bool inType = false;
    for (int number = 1; first == 0 && std::getline(written, line); ++number) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        if (line.compare(start, 15, "<ParticleType1>") == 0)
            inType = true;
        else if (inType && line.compare(start, 8, "Density ") == 0)
            first = number;
    }
    ASSERT_GT(first, 0);

    const tinydeck::ProgramRun run = runTracker(folder);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string expected = "Warning: key ParticleDistribution:ParticleType1:Density is set again in line " +
                                 std::to_string(lines + 3) + " of deck " + deck.string() + " (first in line " +
                                 std::to_string(first) + "); the value of line " + std::to_string(lines + 3) +
                                 " is used.";
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("is set again", run.output.find(expected) + expected.size()), std::string::npos)
        << "one warning only";
}

// An initial particle file that is cut short, whose header claims more rows
// than it holds, or whose start is not finite ends the run with a message
// that names the file and what is wrong with it, before any particle moves.
TEST(TrackerProgramTest, ABrokenInitialParticleFileIsRefusedNamingFileAndRow)
{
    struct Case
    {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* expected;
    };
    const auto replace = [](std::string& bytes, const std::string& from, const std::string& to) {
        const std::size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to);
    };
    // The rows end the file; their size follows from its header.
    std::size_t rowBytes = 0;
    const auto rowsStart = [&rowBytes](const std::string& b) {
        const std::size_t at = b.find("HeaderLength ");
        const std::size_t header = std::stoul(b.substr(at + 13));
        rowBytes = (b.size() - header) / 18;
        return header;
    };
    const std::vector<Case> cases = {
        {"cut", [&](std::string& b) { rowsStart(b), b.resize(b.size() - rowBytes - rowBytes / 2); }, "ends in row 17"},
        {"claims more", [&](std::string& b) { replace(b, "Array1:NumberOfRows 18", "Array1:NumberOfRows 19"); },
         "ends in row 19"},
        {"not finite",
         [&](std::string& b) {
             // Position Y of row 3 (offset 20 in the row): NaN.
             const double nan = std::nan("");
             std::memcpy(&b[rowsStart(b) + 2 * rowBytes + 20], &nan, sizeof nan);
         },
         "row 3 (particle ID 3) has Position Y nan"},
        {"key missing", [&](std::string& b) { replace(b, "Array1:Units", "Array1:Unitz"); }, "Units not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::absolute("broken") / c.name;
        tinydeck::Options options;
        tinydeck::writeCase(folder, options);
        std::string bytes = testing::readFile(folder / "initial.tpp");
        c.damage(bytes);
        testing::writeFile(folder / "initial.tpp", bytes);
        const tinydeck::ProgramRun run = runTracker(folder);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const std::string error = testing::readFile(folder / "error.txt");
        EXPECT_NE(error.find("initial.tpp"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.find("unknown error"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
    }
}

// A flow field whose header was edited alone, or that holds a value that is
// not finite, is refused with the file and the place named; before, its
// particles ran to NaN positions or read another field.
TEST(TrackerProgramTest, ABrokenFlowFieldIsRefusedNamingFileAndCell)
{
    struct Case
    {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* expected;
    };
    // Keeps the header's length: the text is padded with blanks to it.
    const auto edit = [](std::string& bytes, const std::string& from, const std::string& to) {
        const std::size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to);
        const std::size_t pad = bytes.find("  ", at);
        if (to.size() > from.size())
            bytes.erase(pad, to.size() - from.size());
        else
            bytes.insert(pad, from.size() - to.size(), ' ');
    };
    tinydeck::Options options;
    const std::size_t cells = static_cast<std::size_t>(options.nx) * options.ny * options.nz;
    const std::vector<Case> cases = {
        {"entries 1", [&](std::string& b) { edit(b, "EntriesOfImages 3\n", "EntriesOfImages 1\n"); },
         "EntriesOfImages gives 1 entries for image 1 (velocity); 3 are expected"},
        {"entries 3000000", [&](std::string& b) { edit(b, "EntriesOfImages 3\n", "EntriesOfImages 3000000\n"); },
         "EntriesOfImages gives 3000000 entries for image 1 (velocity)"},
        {"types", [&](std::string& b) { edit(b, "Image1:Types float,float,float\n", "Image1:Types float,float,float,float\n"); },
         "Image1:Types names 4 entries; 3 of one type are expected"},
        {"cut", [&](std::string& b) { b.resize(b.size() - 12); }, "too few for its velocity image"},
        {"nan",
         [&](std::string& b) {
             // VelocityZ of the cell x=1, y=2, z=3.
             const std::size_t cell = (3 * options.ny + 2) * options.nx + 1;
             const float nan = std::nanf("");
             std::memcpy(&b[b.size() - 3 * sizeof(float) * (cells - cell) + 2 * sizeof(float)], &nan, sizeof nan);
         },
         "velocity entry 2 of cell x=1 y=2 z=3; finite values are expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::absolute("flow") / c.name;
        tinydeck::writeCase(folder, options);
        std::string bytes = testing::readFile(folder / "flow.vap");
        c.damage(bytes);
        testing::writeFile(folder / "flow.vap", bytes);
        const tinydeck::ProgramRun run = runTracker(folder);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const std::string error = testing::readFile(folder / "error.txt");
        EXPECT_NE(error.find("flow.vap"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
    }
}

}  // namespace
}  // namespace tessaro::tracker
