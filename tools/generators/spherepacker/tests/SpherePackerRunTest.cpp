/*
 * Runs the sphere packer program on small generated input decks and checks its exit code, console
 * output and result files. The fixture gives each test its own folder and a default deck, held as
 * a map of keys plus a size distribution text. A test edits these and calls run(), which writes
 * both files, starts the program through runPacker() and waits; the test then reads back the
 * packing, density, restart and error files. Tests that must act while the program works drive the
 * process themselves, and one test calls the deck reader inside its own process. Edits to keys and
 * tsd count only if made before the files are written.
 */
#include "tools/generators/spherepacker/tests/PackerTestSupport.h"

#include "core/TSTufLib/TufFile.h"
#include "tools/generators/input/tests/FileSizeLimit.h"
#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/SpherePackerRun.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace tessaro::packer {
namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// The path comes from a macro set at compile time, so the tests start the executable the build
// names and do not search PATH.
const char* const packerProgram = TESSARO_SPHERE_PACKER_PROGRAM;

struct ProgramRun
{
    // Stays -1 unless the program ended by itself, so a crash cannot pass for exit code 0 or 1.
    int exitCode = -1;
    // Standard output and standard error together, since runPacker() merges the channels.
    std::string output;
};

// fileSizeLimit: 0 for none, else the largest file in bytes the run may write.
ProgramRun runPacker(const fs::path& folder, const QStringList& arguments, int timeoutMs = 120000,
                     rlim_t fileSizeLimit = 0)
{
    QProcess process;
    // The limit has to be set up before start(), because it concerns the child process only and
    // must not restrict the test's own files.
    if (fileSizeLimit > 0)
        testing::limitFileSize(process, fileSizeLimit);
    // The file names in the decks are mostly relative, so the working directory decides where the
    // program reads its inputs and puts its results.
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    // Merging lets a test find a message without knowing which of the two streams carries it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(packerProgram), arguments);
    // A run that exceeds the timeout is recorded as a failure but does not end this function; the
    // QProcess destructor then kills a child that is still running.
    EXPECT_TRUE(process.waitForFinished(timeoutMs));
    ProgramRun run;
    // exitCode() is meaningful only after a normal exit, hence the -1 for a crash.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAll().toStdString();
    return run;
}

// A fresh folder with a pack mode 0 deck of equal spheres and its .tsd.
class PackerRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together give each test a folder of its own, so tests run in
        // parallel by separate processes do not overwrite each other's files.
        folder = fs::current_path() / (std::string(info->test_suite_name()) + "_" + info->name());
        // Clearing happens before the test and not after it: old results cannot satisfy a check,
        // and the files of a failed test stay for inspection.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The default deck, which tests change key by key. MaximalTime is in hours, as the
        // program's range message says, so 0.02 means 72 seconds and stays below the default wait
        // of 120 seconds in run().
        keys = {{"PackMode", "0"},
                {"SphereVolumeDistribution", "spheres.tsd"},
                {"SolutionOutputFile", "packing"},
                {"NumberOfBalls", "300"},
                {"RandomSeed", "11"},
                {"SaveTwoPointCorelationFile", "0"},
                {"AnalyzeCniContacts", "0"},
                {"NX", "100"},
                {"NY", "100"},
                {"NZ", "100"},
                {"MaximalTime", "0.02"},
                {"MaxNumberOfSteps", "100000"},
                {"PackingDensity", "0.55"},
                {"FileComment", "a test packing"},
                {"ConstituentMaterial:Material01:Type", "Solid"},
                {"ConstituentMaterial:Material01:Name", "Glass"}};
        // One line per size class: diameter in metres, number of spheres, material. The counts
        // must add up to NumberOfBalls, here 300, or the program refuses the deck; a test that
        // changes one has to change the other.
        tsd = "0.0001 300 1\n";
    }

    // Writes both input files anew on each call, so a test can change keys or tsd and run again in
    // the same folder. Files left by the previous run stay there, and the restart tests build on
    // that.
    ProgramRun run(int timeoutMs = 120000, rlim_t fileSizeLimit = 0)
    {
        writeText(folder / "deck.pde", deckText(keys));
        writeText(folder / "spheres.tsd", tsd);
        return runPacker(folder, {QStringLiteral("deck.pde")}, timeoutMs, fileSizeLimit);
    }

    // std::stod throws on text that does not begin with a number, so tests assert the exit code
    // before they ask for the density.
    double resultDensity() const { return std::stod(readText(folder / "result.txt")); }

    fs::path folder;
    // Deck keys and values, both as text, turned into the deck by deckText() at the time of
    // writing.
    std::map<std::string, std::string> keys;
    std::string tsd;
};

TEST_F(PackerRunTest, PacksEqualSpheresOverlapFreeToTheTarget)
{
    keys["NumberOfBalls"] = "1000";
    keys["PackingDensity"] = "0.60";
    keys["MaximalTime"] = "0.05";
    tsd = "0.0001 1000 1\n";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Packing p = readPacking(folder / "packing.tad");
    ASSERT_EQ(p.centres.size(), 1000u);
    // The packer may overshoot the target but must not stop short of it.
    EXPECT_GE(resultDensity(), 0.60);
    // result.txt is the solid fraction of the written file; the closest pair
    // touches and none overlaps.
    EXPECT_NEAR(resultDensity(), solidFraction(p), 1e-6);
    // The flags say which axes are periodic, here all three. The two bounds below pin the closest
    // pair to contact: at most 1e-7 of overlap and less than 1e-6 of gap, both relative.
    const double closest = smallestContactRatio(p, {true, true, true});
    EXPECT_GE(closest, 1.0 - 1e-7);
    EXPECT_LT(closest, 1.0 + 1e-6);
    // Every sphere keeps its diameter in metres; the box follows the packing.
    for (const double r : p.radii)
        ASSERT_NEAR(r, 5e-5, 1e-15);
    EXPECT_EQ(p.voxels, (std::array<int, 3>{100, 100, 100}));
    const std::string convergence = readText(folder / "convergence.txt");
    // rfind(text, 0) can match at position 0 only, so a result of 0 means "starts with". The
    // prefix ends in a comma after the first time, so at least a second step must have been
    // recorded.
    EXPECT_EQ(convergence.rfind("ConvergenceNames time, packing-density\nConvergenceUnits s, 1\nConvergenceSteps "
                                "0.000000e+00, ",
                                0),
              0u);
}

TEST_F(PackerRunTest, WritesTheTsdCountsPerMaterialAndKeepsANonCubicBoxOverlapFree)
{
    keys["NumberOfBalls"] = "400";
    keys["NX"] = "100";
    keys["NY"] = "50";
    keys["NZ"] = "150";
    keys["AnalyzeCniContacts"] = "1";
    keys["ContactDistance"] = "1e-5";
    // Two classes of 250 and 150 spheres make up the 400 of the deck. Materials 1 and 3 are not
    // consecutive, so a class index written in place of the material would show up.
    tsd = "0.0001 250 1\n0.00005 150 3\n";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Packing p = readPacking(folder / "packing.tad");
    ASSERT_EQ(p.centres.size(), 400u);
    EXPECT_EQ(std::count(p.materials.begin(), p.materials.end(), 1), 250);
    EXPECT_EQ(std::count(p.materials.begin(), p.materials.end(), 3), 150);
    // The box edges must keep the proportions of NX, NY and NZ: 50/100 gives 0.5 and 150/100 gives
    // 1.5.
    EXPECT_NEAR(p.box[1] / p.box[0], 0.5, 1e-9);
    EXPECT_NEAR(p.box[2] / p.box[0], 1.5, 1e-9);
    EXPECT_GE(smallestContactRatio(p, {true, true, true}), 1.0 - 1e-7);
    EXPECT_NEAR(resultDensity(), solidFraction(p), 1e-6);

    // The contact file lists exactly the pairs closer than the contact
    // distance, the nearest image taken with each axis's own edge.
    std::vector<std::vector<int>> expected(p.centres.size());
    // Counts each pair once, while the lists in expected hold it twice, once under either sphere.
    // The header of the contact file is compared with this single count.
    int pairs = 0;
    for (std::size_t i = 0; i < p.centres.size(); ++i) {
        for (std::size_t j = i + 1; j < p.centres.size(); ++j) {
            double d2 = 0.0;
            for (int a = 0; a < 3; ++a) {
                double d = std::fabs(p.centres[i][a] - p.centres[j][a]);
                // Takes the shorter way round the periodic box. With an edge of 1 and coordinates
                // 0.1 and 0.9, the direct distance is 0.8 and the distance through the boundary
                // 0.2, so 0.2 counts.
                d = std::min(d, p.box[static_cast<std::size_t>(a)] - d);
                d2 += d * d;
            }
            // What is compared is the gap between the surfaces, the centre distance less both
            // radii, not the centre distance itself.
            if (1e-5 > std::sqrt(d2) - p.radii[i] - p.radii[j]) {
                // Sphere numbers in the file start at 1. The loop order leaves each list
                // ascending: sphere j first collects its smaller partners while i runs up to it,
                // then its larger ones in its own turn. The comparison with the file depends on
                // that order.
                expected[i].push_back(static_cast<int>(j) + 1);
                expected[j].push_back(static_cast<int>(i) + 1);
                ++pairs;
            }
        }
    }
    std::istringstream cni(readText(folder / "packing.cni"));
    std::string line;
    std::getline(cni, line);
    EXPECT_EQ(line.rfind("// .cni file recorded on ", 0), 0u);
    std::getline(cni, line);
    EXPECT_EQ(line, "// a test packing");
    std::getline(cni, line);
    EXPECT_EQ(line, "contactDistance        = 1.00e-05");
    std::getline(cni, line);
    EXPECT_EQ(line, "numberOfContactst      = " + std::to_string(pairs));
    // Guards against an empty comparison: with more than one contact per sphere on average, the
    // lists below have something to check.
    ASSERT_GT(pairs, 400);
    // The line between the count and the column heading is read and dropped, so its content is not
    // checked.
    std::getline(cni, line);
    std::getline(cni, line);
    EXPECT_EQ(line, "sphere: contacts");
    for (std::size_t i = 0; i < p.centres.size(); ++i) {
        ASSERT_TRUE(std::getline(cni, line));
        char head[32];
        // Rebuilds the line as the program prints it. Widths are minimums of three characters, so
        // sphere 1 with contacts 12 and 250 gives "  1:  12 250", and a sphere without contacts
        // gives only its number and the colon.
        std::snprintf(head, sizeof head, "%3zu:", i + 1);
        std::string want = head;
        for (const int j : expected[i]) {
            std::snprintf(head, sizeof head, " %3d", j);
            want += head;
        }
        ASSERT_EQ(line, want);
    }
}

TEST_F(PackerRunTest, ARestartWithoutStepsGivesTheSameSpheres)
{
    ASSERT_EQ(run().exitCode, 0);
    const Packing first = readPacking(folder / "packing.tad");
    // The second run writes packing.tad and restart.txt again, so the first results are moved to
    // other names, which then serve as restart input.
    fs::rename(folder / "packing.tad", folder / "first.tad");
    fs::rename(folder / "restart.txt", folder / "first.txt");
    keys["RestartFromFile"] = "1";
    keys["RestartTADFileName"] = "first.tad";
    keys["RestartTXTFileName"] = "first.txt";
    // Without steps nothing may move, so a difference in the spheres can come only from writing
    // and reading the restart files.
    keys["MaxNumberOfSteps"] = "0";
    // Differs from the first run's 11 on purpose: the last check can then tell whether the seed
    // came from the restart file or from the deck.
    keys["RandomSeed"] = "99";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Packing again = readPacking(folder / "packing.tad");
    ASSERT_EQ(again.centres.size(), first.centres.size());
    for (std::size_t i = 0; i < first.centres.size(); ++i) {
        for (int a = 0; a < 3; ++a)
            ASSERT_NEAR(again.centres[i][a], first.centres[i][a], 1e-9 * first.box[0]) << i;
        ASSERT_NEAR(again.radii[i], first.radii[i], 1e-12);
        ASSERT_EQ(again.materials[i], first.materials[i]);
    }
    // The restart keeps the seed of the run it continues.
    EXPECT_EQ(readText(folder / "restart.txt").rfind("Stipavo-Restart-Informations: 11 ", 0), 0u);
}

TEST_F(PackerRunTest, PilesSpheresAtRestOnTheFloor)
{
    // Sequential deposition of equal spheres on a floor 10 diameters square.
    keys = {{"PackMode", "1"},           {"SphereVolumeDistribution", "spheres.tsd"},
            {"SolutionOutputFile", "pile"}, {"NumberOfBalls", "2000"},
            {"RandomSeed", "5"},          {"NX", "100"},
            {"NY", "100"},                 {"VoxelLength", "1e-5"},
            {"RandomStart", "1"}};
    // The diameter of 1e-4 against a floor of 100 voxels of 1e-5, which is 1e-3, gives the 10
    // diameters.
    tsd = "0.0001 2000 2\n";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // A pile reports density zero in result.txt, so the bulk density has to be worked out below
    // from the sphere positions.
    EXPECT_EQ(readText(folder / "result.txt"), "0.000000\n");
    EXPECT_FALSE(fs::exists(folder / "convergence.txt"));
    const Packing p = readPacking(folder / "pile.tad");
    ASSERT_EQ(p.centres.size(), 2000u);
    const double d = 1e-4;
    // Periodic in x and y only; the lift of each landing keeps a gap of a
    // fraction of a per mille.
    EXPECT_GE(smallestContactRatio(p, {true, true, false}), 1.0 - 1e-7);
    double top = 0.0;
    for (std::size_t i = 0; i < p.centres.size(); ++i) {
        // No sphere may reach below the floor at z = 0; the small negative bound leaves room for
        // rounding only.
        ASSERT_GE(p.centres[i].z - p.radii[i], -1e-12);
        top = std::max(top, p.centres[i].z + p.radii[i]);
    }
    // The box has to enclose the highest sphere: the voxels are cut to a whole number and one is
    // added. A top at 0.002345 is 234.5 voxels, which gives 234 + 1 = 235.
    EXPECT_EQ(p.voxels[2], static_cast<int>(top / 1e-5) + 1);
    // Bulk density between 2 d above the floor and 2 d below the top: the
    // volume of the spheres' parts inside the slab over the slab.
    const double z0 = 2 * d;
    const double z1 = top - 2 * d;
    // The slab must be thicker than two diameters, or the density below would be an average over
    // too few layers; a flat or collapsed pile ends the test here.
    ASSERT_GT(z1 - z0, 2 * d);
    double inside = 0.0;
    for (std::size_t i = 0; i < p.centres.size(); ++i) {
        const double r = p.radii[i];
        // Volume of a spherical cap of height h. It is 0 for h = 0 and the full sphere, 4/3 pi
        // r^3, for h = 2r.
        const auto cap = [r](double h) { return 3.14159265358979323846 * h * h * (3 * r - h) / 3.0; };
        // Heights of the two slab planes above the sphere's lowest point, clamped to the sphere.
        // Wholly inside the slab, lo is 0 and hi is 2r and the full volume counts; wholly below or
        // above, both are equal and the difference of the caps is 0.
        const double lo = std::clamp(z0 - (p.centres[i].z - r), 0.0, 2 * r);
        const double hi = std::clamp(z1 - (p.centres[i].z - r), 0.0, 2 * r);
        inside += cap(hi) - cap(lo);
    }
    // Floor area times slab height. Spheres cut by the x and y faces count in full, which is right
    // because these axes are periodic.
    const double bulk = inside / (p.box[0] * p.box[1] * (z1 - z0));
    std::printf("bulk density %f, height %f d\n", bulk, top / d);
    EXPECT_GT(bulk, 0.56);
    EXPECT_LT(bulk, 0.60);
}

// A loop that ends before its first iteration reports iteration 0 at the
// density it started from; the output still gets its spheres to contact.
TEST_F(PackerRunTest, ALoopWithoutIterationsReportsIterationZeroAtDensityZero)
{
    // (A target density of 0 gives spheres of no size, which the bins refuse.)
    const std::map<std::string, std::string> cases[] = {{{"MaxNumberOfSteps", "0"}}, {{"MaximalTime", "0"}}};
    // Each case starts again from the unchanged deck, so the zero of the first case does not carry
    // over into the second.
    const auto base = keys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.begin()->first);
        keys = base;
        keys[c.begin()->first] = c.begin()->second;
        const ProgramRun r = run();
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The iteration number is padded to seven characters, hence the run of blanks in the
        // searched text.
        const std::size_t line = r.output.find("it       0, force ");
        ASSERT_NE(line, std::string::npos) << r.output;
        const std::string text = r.output.substr(line, r.output.find('\n', line) - line);
        EXPECT_NE(text.find(", step 1.00e-03, vol 0.00e+00, "), std::string::npos) << text;
        // Looks for another iteration line after this one; there must be none, since the loop
        // never got to run.
        EXPECT_EQ(r.output.find("it ", line + 1), std::string::npos) << r.output;
        EXPECT_EQ(readText(folder / "convergence.txt"),
                  "ConvergenceNames time, packing-density\nConvergenceUnits s, 1\nConvergenceSteps 0.000000e+00\n"
                  "ConvergenceValues 0.000000e+00\n");
        // Density zero describes the loop's start only; the written packing still has spheres of
        // full size and must be free of overlap.
        EXPECT_GE(smallestContactRatio(readPacking(folder / "packing.tad"), {true, true, true}), 1.0 - 1e-7);
        // Without LogFileName no log is written and the run says so.
        EXPECT_NE(r.output.find("No log file specified!\n"), std::string::npos);
    }
}

TEST_F(PackerRunTest, SettlesAPackingUnderGravity)
{
    keys["Gravity"] = "1";
    keys["PackingDensity"] = "0.5";
    keys["LogFileName"] = "run.log";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Shows that the settling stage really ran, which the density check alone could not tell.
    EXPECT_NE(r.output.find("[DEBUG] it       0 for sedimentation"), std::string::npos);
    const Packing p = readPacking(folder / "packing.tad");
    ASSERT_EQ(p.centres.size(), 300u);
    // result.txt keeps the density of the packing before it settled.
    EXPECT_GE(resultDensity(), 0.5);
    // The written, settled packing must still have the reported density, so settling may move the
    // spheres but not change the solid fraction.
    EXPECT_NEAR(resultDensity(), solidFraction(p), 1e-6);
    EXPECT_GE(smallestContactRatio(p, {true, true, true}), 1.0 - 1e-7);
    // Settling moves spheres down: the mean height falls below the middle.
    double meanZ = 0.0;
    // Heights are divided by the box height; spheres spread evenly would average about 0.5.
    for (const auto& c : p.centres)
        meanZ += c.z / p.box[2];
    EXPECT_LT(meanZ / 300.0, 0.5);
    EXPECT_TRUE(fs::exists(folder / "run.log"));
}

TEST_F(PackerRunTest, ConvertsTrajectoriesIntoTheTwoContainers)
{
    keys["NumberOfBalls"] = "30";
    keys["WriteTrajectory"] = "1";
    keys["PackingDensity"] = "0.4";
    tsd = "0.0001 10 1\n0.00008 20 2\n";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The per-sphere text files are intermediate: once their contents are in the two containers,
    // none may remain in the folder.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind("SphereTrajectory", 0), std::string::npos);

    TufFile tpt(folder / "trajectories.tpt");
    ASSERT_TRUE(tpt.openTyped(TufFile::readMode, "TPT2")) << tpt.getErrorMessage();
    EXPECT_EQ(tpt.getLong("Array1:NumberOfRows"), 30);
    // The number of trajectory rows depends on how the run goes, so it is read from the header and
    // only bounded below: 30 spheres recorded twice make 60.
    const std::int64_t rows = tpt.getLong("Array2:NumberOfRows");
    EXPECT_GE(rows, 60); // iteration 1 and the end record every sphere
    // The probability of a class is its share of the spheres, 10 of 30, written with ten decimals.
    EXPECT_EQ(std::string(tpt.get("Info:ParticleType1:Probability")), "0.3333333333");
    EXPECT_EQ(std::string(tpt.get("Info:ParticleType2:Material")), "2");
    EXPECT_EQ(std::string(tpt.get("Array2:ColumnNames")), "ID,Position X,Position Y,Position Z,Time,Status,Radius");
    // Has to be read while the file is open; the size check after close() needs it.
    const std::uint64_t header = static_cast<std::uint64_t>(tpt.getHeaderLength());
    tpt.close();
    // The file must consist of the header, 30 rows of 8 bytes and the trajectory rows of 48 bytes
    // with nothing else, so a truncated array or trailing bytes would fail here.
    EXPECT_EQ(fs::file_size(folder / "trajectories.tpt"), header + 30 * 8 + static_cast<std::uint64_t>(rows) * 48);

    TufFile tpp(folder / "particles.tpp");
    ASSERT_TRUE(tpp.openTyped(TufFile::readMode, "TPP2")) << tpp.getErrorMessage();
    EXPECT_EQ(tpp.getLong("Array1:NumberOfRows"), 30);
    std::FILE* f = tpp.seekToArray(1);
    ASSERT_TRUE(f);
    // One row of the particle array takes 80 bytes: the number at offset 0, the type at 4 and the
    // radius in the last eight bytes from 72.
    unsigned char row[80];
    ASSERT_EQ(std::fread(row, 1, sizeof row, f), sizeof row);
    std::int32_t id = 0;
    std::int32_t type = 0;
    double radius = 0.0;
    // The byte buffer has no alignment suited to int or double, so the values are copied out
    // instead of read through a cast pointer.
    std::memcpy(&id, row, 4);
    std::memcpy(&type, row + 4, 4);
    std::memcpy(&radius, row + 72, 8);
    // The first row belongs to sphere 1 of the first class, whose diameter of 0.0001 gives the
    // radius 5e-5 expected below.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(type, 1);
    // The text records hold six decimals of the internal unit.
    EXPECT_NEAR(radius, 5e-5, 5e-9);
    tpp.close();
}

// A single sphere never grows, so the density stagnates at every second
// check: alpha rises by 1.25 there, the step halves at each rise once alpha
// is above 1024, and the run ends early, with results, at the rise that
// takes alpha beyond 2,000,000.
TEST_F(PackerRunTest, StagnationRaisesAlphaAtEverySecondCheckUntilTheEarlyEnd)
{
    // Large enough that its density (about 0.065) counts as a rise.
    keys["NumberOfBalls"] = "1";
    keys["MaximalTime"] = "0.05";
    // The diameter of 0.5 has to come back unchanged as radius 0.25 at the end of the test.
    tsd = "0.5 1 1\n";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> lines;
    // The first search has no newline, as the first iteration line may open the output; later ones
    // demand it, so "it " in the middle of a line is not taken. The match then starts on the
    // newline, which is skipped.
    for (std::size_t at = r.output.find("it "); at != std::string::npos; at = r.output.find("\nit ", at + 1)) {
        const std::size_t from = r.output[at] == '\n' ? at + 1 : at;
        // Only the part before the volume is kept, because that much can be predicted exactly by
        // the loop below.
        lines.push_back(r.output.substr(from, r.output.find(", vol ", from) - from));
    }
    double alpha = 8.0;
    double step = 0.001;
    std::vector<std::string> expected;
    // Replays the schedule, one line per check, 64 iterations apart. The line is formed before
    // alpha changes: checks 0 and 1 show alpha 8, checks 2 and 3 show 10.
    for (int check = 0;; ++check) {
        char line[96];
        std::snprintf(line, sizeof line, "it %7d, force %1.2e, step %1.2e", 64 * check, alpha, step);
        expected.emplace_back(line);
        if (check % 2 == 0)
            continue;
        // The end is tested before the step is halved, so the last rise leaves no line. Alpha
        // first passes 1024 at rise 22, going from about 867 to 1084, and the step halves from
        // there on.
        alpha *= 1.25;
        if (alpha > 2000000.0)
            break;
        if (alpha > 1024.0)
            step *= 0.5;
    }
    // From 8, alpha needs 56 rises by 1.25 to exceed 2,000,000. They fall on the odd checks 1 to
    // 111, so with check 0 there are 112 lines.
    ASSERT_EQ(expected.size(), 112u);
    EXPECT_EQ(lines, expected);
    EXPECT_NE(r.output.find("Early termination due to alpha - in case of questions, contact "), std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(folder / "convergence.txt"));
    // Never rescaled: the sphere keeps its diameter.
    const Packing p = readPacking(folder / "packing.tad");
    ASSERT_EQ(p.radii.size(), 1u);
    EXPECT_NEAR(p.radii[0], 0.25, 1e-12);
}

TEST_F(PackerRunTest, AStopFileEndsTheRunWithResults)
{
    keys["NumberOfBalls"] = "2000";
    keys["PackingDensity"] = "0.64";
    keys["MaximalTime"] = "0.05";
    tsd = "0.0001 2000 1\n";
    // A stop file left from an earlier run does not stop this one.
    writeText(folder / "stop", "");
    // The program is told to use the test folder by its full path. run() is not used here, because
    // it returns only after the program has ended and the stop file must appear while it works.
    keys["ProjectDirectory"] = folder.string();
    writeText(folder / "deck.pde", deckText(keys));
    writeText(folder / "spheres.tsd", tsd);
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(QString::fromUtf8(packerProgram), {QStringLiteral("deck.pde")});
    ASSERT_TRUE(process.waitForStarted());
    std::string output;
    // The stop file may be created only once the packing is under way; earlier, the program could
    // still take it for a leftover and delete it. The state check keeps the loop from waiting
    // forever on a program that has already ended.
    while (output.find("###PROGRESS### 0") == std::string::npos && output.find("it      64") == std::string::npos &&
           process.state() == QProcess::Running) {
        // Returns after a second at the latest even without new output, so the loop looks at the
        // process state again.
        process.waitForReadyRead(1000);
        output += process.readAllStandardOutput().toStdString();
    }
    writeText(folder / "stop", "");
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0);
    // The program removes the stop file it obeyed, so the next run in this folder does not find
    // it.
    EXPECT_FALSE(fs::exists(folder / "stop"));
    EXPECT_FALSE(fs::exists(folder / "convergence.txt"));
    const Packing p = readPacking(folder / "packing.tad");
    ASSERT_EQ(p.centres.size(), 2000u);
    // A density below the target shows that the run was cut short and did not finish by itself.
    EXPECT_LT(resultDensity(), 0.64);
    EXPECT_GE(smallestContactRatio(p, {true, true, true}), 1.0 - 1e-7);
}

TEST_F(PackerRunTest, AStopFileDuringSedimentationEndsThePileWithResults)
{
    keys = {{"PackMode", "1"},           {"SphereVolumeDistribution", "spheres.tsd"},
            {"SolutionOutputFile", "pile"}, {"NumberOfBalls", "20000"},
            {"RandomSeed", "5"},          {"NX", "200"},
            {"NY", "200"},                 {"VoxelLength", "1e-5"},
            {"RandomStart", "1"},          {"LogFileName", "pile.log"}};
    // Many more spheres than in the other pile test, so that enough of them are still to fall when
    // the stop file arrives.
    tsd = "0.0001 20000 2\n";
    writeText(folder / "deck.pde", deckText(keys));
    writeText(folder / "spheres.tsd", tsd);
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(packerProgram), {QStringLiteral("deck.pde")});
    ASSERT_TRUE(process.waitForStarted());
    std::string output;
    // Once a hundred spheres have come to rest the pass is surely running, and the stop file then
    // tests the pass and not the start.
    while (output.find("sphere 100 sedimented") == std::string::npos && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        output += process.readAll().toStdString();
    }
    // Separates a pile that was done too soon from a stop file that was ignored; without this
    // check both would look alike further down.
    ASSERT_EQ(process.state(), QProcess::Running) << "the pile was finished before the stop: " << output;
    writeText(folder / "stop", "");
    ASSERT_TRUE(process.waitForFinished(120000));
    // Collects what was written after the loop, where the stop message and the end-of-run line are
    // expected.
    output += process.readAll().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << output;
    EXPECT_FALSE(fs::exists(folder / "stop"));
    EXPECT_NE(output.find("Stop file detected and removed."), std::string::npos) << output;
    EXPECT_NE(output.find("# RozoDezovaz: End of run: "), std::string::npos);
    // The pass ended before its last sphere.
    EXPECT_EQ(output.find("sphere 20000 sedimented"), std::string::npos);
    // The results hold every sphere, those still to fall where they were.
    const Packing p = readPacking(folder / "pile.tad");
    EXPECT_EQ(p.centres.size(), 20000u);
    EXPECT_EQ(readText(folder / "result.txt"), "0.000000\n");
}

// Long (run by its own ctest entry, labelled "long"): equal spheres asked for
// more than any random packing holds jam near random close packing, about
// 0.64, before the alpha rule or the time limit ends the run; above 0.65
// would mean ordering.
TEST_F(PackerRunTest, DISABLED_EqualSpheresJamAtRandomClosePacking)
{
    // The DISABLED_ prefix makes googletest skip the test unless disabled tests are asked for
    // explicitly.
    keys["NumberOfBalls"] = "4000";
    keys["PackingDensity"] = "0.70";
    keys["MaximalTime"] = "0.1";
    // Close to the largest 32-bit int, 2147483647, so the step count does not end the run before
    // the other limits.
    keys["MaxNumberOfSteps"] = "2000000000";
    tsd = "0.0001 4000 1\n";
    // The time limit of 0.1 hours is 360 seconds, longer than the default wait, so the wait is
    // raised to 900 seconds.
    const ProgramRun r = run(900000);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Packing p = readPacking(folder / "packing.tad");
    ASSERT_EQ(p.centres.size(), 4000u);
    const double density = resultDensity();
    std::printf("final density %f\n", density);
    EXPECT_GE(density, 0.625);
    EXPECT_LE(density, 0.65);
    EXPECT_NEAR(density, solidFraction(p), 1e-6);
    EXPECT_GE(smallestContactRatio(p, {true, true, true}), 1.0 - 1e-7);
}

// One row of a table of decks: changes are laid over the default keys, and message is what
// error.txt must begin with. In the tables of accepted and refused values an empty message means
// that the run has to succeed.
struct ErrorCase
{
    const char* name;
    std::map<std::string, std::string> changes;
    // Used only by the first table test, which copies it into the deck's size distribution; the
    // others keep the default sizes.
    std::string tsd;
    std::string message;
};

TEST_F(PackerRunTest, ReportsErrorsThroughErrorTxtWithExitCode1)
{
    // The "no class" row shows that a line with diameter 0 or with count 0 yields no class, so a
    // file of nothing else is refused. The two unwritable rows differ in cause: one folder does
    // not exist, the other name is a file.
    const std::vector<ErrorCase> cases = {
        {"unequal count", {{"NumberOfBalls", "301"}}, "0.0001 300 1\n",
         "RozoDezovaz error: NumberOfBalls is 301, but the size distribution spheres.tsd holds 300 spheres!\n"},
        {"no class", {}, "0 300 1\n0.0001 0 1\n", "RozoDezovaz error: size distribution file spheres.tsd holds no size class!\n"},
        {"no tsd", {{"SphereVolumeDistribution", "missing.tsd"}}, "",
         "RozoDezovaz error: size distribution file missing.tsd not found!\n"},
        {"no restart", {{"RestartFromFile", "1"}, {"RestartTXTFileName", "none.txt"}}, "0.0001 300 1\n",
         "RozoDezovaz error: Could not open restart file none.txt for reading\n"},
        {"short restart",
         {{"RestartFromFile", "1"}, {"RestartTXTFileName", "r.txt"}, {"RestartTADFileName", "r.tad"}},
         "0.0001 300 1\n", "RozoDezovaz error: restart file r.tad holds 2 objects, 300 spheres expected\n"},
        // Found out before the packing; root writes into read-only folders,
        // so the unwritable places are a missing folder and a regular file.
        {"unwritable result", {{"SolutionOutputFile", "no/such/folder/packing"}}, "0.0001 300 1\n",
         "RozoDezovaz error: output file no/such/folder/packing.tad (SolutionOutputFile) cannot be written (No such "
         "file or directory); a name the run can write is expected!\n"},
        {"result below a file", {{"SolutionOutputFile", "plain/packing"}}, "0.0001 300 1\n",
         "RozoDezovaz error: output file plain/packing.tad (SolutionOutputFile) cannot be written (Not a "
         "directory); a name the run can write is expected!\n"},
    };
    // A regular file where the output name expects a folder provokes "Not a directory", even for a
    // user who may write everywhere.
    writeText(folder / "plain", "a regular file");
    // A restart .tad with two spheres for the short-restart case.
    {
        TadFile tad(QString::fromStdString((folder / "r.tad").string()));
        ASSERT_TRUE(tad.open(0, 5));
        Domain domain;
        domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, 1e-5, {true, true, true});
        ASSERT_TRUE(tad.setDomain(domain));
        // Two valid spheres of radius 1e-5 at x = 2e-5 and 6e-5, apart from each other and inside
        // the box of edge 1e-4, so that only their number is wrong.
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE(tad.writeObject(SphereTAD(Vec3<double>(2e-5 + k * 4e-5, 5e-5, 5e-5), 1e-5), 1, true));
        ASSERT_TRUE(tad.close());
        // Gives the case a restart text file to open, so the error it reports is the sphere count
        // of r.tad and not a missing file.
        writeText(folder / "r.txt", "Stipavo-Restart-Informations: 1 0.001 1.0 1.0\n8 8 ");
    }
    const auto base = keys;
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        keys = base;
        for (const auto& [k, v] : c.changes)
            keys[k] = v;
        tsd = c.tsd;
        // Without this, the report of the previous case could be taken for that of a run that
        // wrote none.
        fs::remove(folder / "error.txt");
        const ProgramRun r = run();
        EXPECT_EQ(r.exitCode, 1) << r.output;
        const std::string error = readText(folder / "error.txt");
        // Compares the beginning only, so the report may go on after the expected message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_NE(r.output.find(c.message), std::string::npos);
    }
    // The old report is not removed here; the exact comparison fails unless the run replaced it.
    const ProgramRun none = runPacker(folder, {});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(readText(folder / "error.txt"), "No input file specified!\n");
    const ProgramRun missing = runPacker(folder, {QStringLiteral("absent.pde")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(readText(folder / "error.txt"), "RozoDezovaz error: input file absent.pde not found!\n");
}

// In the test's own process with exit on error off: the reader answers true
// for a deck that does not open and leaves the settings as they were; a
// readable deck gives false and its keys.
TEST_F(PackerRunTest, ReadInputAnswersWhetherTheDeckFailed)
{
    writeText(folder / "deck.pde", deckText(keys));
    writeText(folder / "spheres.tsd", tsd);
    const fs::path start = fs::current_path();
    // readInput() looks for the deck and writes error.txt in the current directory, so the test
    // moves into its folder and returns at the end.
    fs::current_path(folder);
    // Otherwise the failing read would end the test process itself. Between here and the restoring
    // lines the checks are EXPECT and not ASSERT, because a failed ASSERT would leave the function
    // before the settings are put back.
    setExitOnError(false);
    PackerSettings missing;
    EXPECT_TRUE(readInput(missing, "absent.pde"));
    EXPECT_EQ(missing.sphereCount, 0);
    EXPECT_EQ(missing.nx, 0);
    EXPECT_EQ(readText(folder / "error.txt"), "RozoDezovaz error: input file absent.pde not found!\n");
    PackerSettings s;
    EXPECT_FALSE(readInput(s, "deck.pde"));
    EXPECT_EQ(s.sphereCount, 300);
    EXPECT_EQ(s.nz, 100);
    EXPECT_DOUBLE_EQ(s.targetDensity, 0.55);
    // The last cumulative count is the total over all classes and so must equal the number of
    // spheres.
    EXPECT_EQ(s.classes.cumulative.back(), 300);
    // The exit flag, the log file and the current directory belong to the whole process; left
    // changed, they would affect tests that run after this one.
    setExitOnError(true);
    setLogFile(nullptr);
    fs::current_path(start);
}

// The leftover stop file is deleted at start and "error.txt" replaced by a
// failure: a deck of either name would be lost.
TEST_F(PackerRunTest, RefusesADeckNamedLikeItsStopFileOrErrorReportAndKeepsIt)
{
    // The files are written by hand, as run() would use the deck name deck.pde.
    writeText(folder / "spheres.tsd", tsd);
    for (const char* name : {"stop", "error.txt"}) {
        SCOPED_TRACE(name);
        writeText(folder / name, deckText(keys));
        const ProgramRun r = runPacker(folder, {QString::fromLatin1(name)});
        EXPECT_EQ(r.exitCode, 1);
        const std::string which = std::string(name) == "stop" ? "the stop file of the run folder"
                                                              : "the run's error report error.txt";
        // The message is looked for in the output, because writing error.txt would destroy the
        // deck of that name, the very thing the test forbids.
        EXPECT_NE(r.output.find("RozoDezovaz error: the deck " + (folder / name).string() + " is " + which +
                                "; a deck of another name is expected!\n"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(readText(folder / name), deckText(keys));
        EXPECT_FALSE(fs::exists(folder / "result.txt"));
        // Both names are cleared for the next round and for the cases below; fs::remove does not
        // mind a missing file.
        fs::remove(folder / name);
        fs::remove(folder / "error.txt");
    }

    // A size distribution of that name would be gone before it is read.
    keys["SphereVolumeDistribution"] = "stop";
    writeText(folder / "deck.pde", deckText(keys));
    writeText(folder / "stop", tsd);
    const ProgramRun r = runPacker(folder, {QStringLiteral("deck.pde")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("RozoDezovaz error: input file stop (SphereVolumeDistribution) is the stop file of the "
                            "run folder; a file of another name is expected!\n"),
              std::string::npos)
        << r.output;
    // The refusal must come before the leftover stop file is deleted, or the sizes would be lost.
    EXPECT_EQ(readText(folder / "stop"), tsd);

    // Nor the stop file that the packing polls for in its project folder.
    fs::create_directories(folder / "sub");
    keys["ProjectDirectory"] = "sub";
    writeText(folder / "deck.pde", deckText(keys));
    // The size distribution now lies under the stop file's name in the project folder, and this
    // copy must survive the refusal too.
    writeText(folder / "sub" / "stop", tsd);
    const ProgramRun inProject = runPacker(folder, {QStringLiteral("deck.pde")});
    EXPECT_EQ(inProject.exitCode, 1);
    EXPECT_NE(inProject.output.find("RozoDezovaz error: input file stop (SphereVolumeDistribution) is the stop file "
                                    "of the run folder"),
              std::string::npos)
        << inProject.output;
    EXPECT_EQ(readText(folder / "sub" / "stop"), tsd);
}

// Values the deck may hold but that pack nothing (a target or limit that is
// not a number, or negative) are refused with key and deck; 0, which a
// missing key reads as, keeps meaning no packing step.
TEST_F(PackerRunTest, RefusesValuesThatGiveNoPacking)
{
    // Few steps are enough, since only acceptance or refusal matters; rows that set the key
    // themselves override this.
    keys["MaxNumberOfSteps"] = "20";
    const std::string range = " in input file deck.pde is out of range; ";
    // In the last row, 100 voxels of 1 m give a floor of 100 m. Divided into 909090 bins, each is
    // about 1.1e-4 m wide, slightly more than the diameter of 1e-4. The stated memory equals 48
    // bytes per cell. A pile accepts "nan" as PackingDensity because it does not use that key.
    const std::vector<ErrorCase> cases = {
        {"density nan", {{"PackingDensity", "nan"}}, "",
         "RozoDezovaz error: value 'nan' of key PackingDensity" + range + "a solid volume fraction from 0 to 1"},
        {"density -1", {{"PackingDensity", "-1"}}, "", "RozoDezovaz error: value '-1' of key PackingDensity" + range},
        {"density above 1", {{"PackingDensity", "1.5"}}, "",
         "RozoDezovaz error: value '1.5' of key PackingDensity" + range},
        {"time nan", {{"MaximalTime", "nan"}}, "",
         "RozoDezovaz error: value 'nan' of key MaximalTime" + range + "a finite time of at least 0 hours"},
        {"time -1", {{"MaximalTime", "-1"}}, "", "RozoDezovaz error: value '-1' of key MaximalTime" + range},
        {"time inf", {{"MaximalTime", "inf"}}, "", "RozoDezovaz error: value 'inf' of key MaximalTime" + range},
        {"steps -1", {{"MaxNumberOfSteps", "-1"}}, "",
         "RozoDezovaz error: value '-1' of key MaxNumberOfSteps" + range + "a step count of at least 0"},
        {"no steps", {{"MaxNumberOfSteps", "0"}}, "", ""},
        {"pile ignores packing keys", {{"PackMode", "1"}, {"VoxelLength", "1e-6"}, {"PackingDensity", "nan"}}, "", ""},
        // Metre voxels: bins of the spheres' size, about a million a side,
        // would take far more memory than any machine has.
        {"pile of tiny spheres", {{"PackMode", "1"}, {"VoxelLength", "1"}}, "",
         "RozoDezovaz error: the sedimentation grid of 866590002354585600 cells (909090 x 909090 x 1048576) would "
         "need 39669342148800 MiB"},
    };
    const auto base = keys;
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        keys = base;
        for (const auto& [k, v] : c.changes)
            keys[k] = v;
        fs::remove(folder / "error.txt");
        // An accepted row leaves a packing and a result file, so they are deleted before each run;
        // their absence afterwards then shows that the refused run wrote nothing.
        fs::remove(folder / "packing.tad");
        fs::remove(folder / "result.txt");
        const ProgramRun r = run();
        // Accepted decks have no report to compare, only the exit code.
        if (c.message.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.output;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.output;
        const std::string error = readText(folder / "error.txt");
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_FALSE(fs::exists(folder / "packing.tad"));
        EXPECT_FALSE(fs::exists(folder / "result.txt"));
    }
}

// Every name the run writes, derived ones included, stays in the run folder
// and off the deck and the inputs; the chain of restarts, which replaces the
// .tad and restart.txt it read, stays allowed.
TEST_F(PackerRunTest, RefusesOutputNamesThatLeaveTheRunFolderOrNameAnInput)
{
    keys["MaxNumberOfSteps"] = "20";
    // An absolute name next to the test folder, used to check that a full path is held to the same
    // rule as "../".
    const std::string outside = (folder.parent_path() / "elsewhere").string();
    // With ProjectDirectory "sub", "../packing" would land in the test folder itself and is still
    // refused, because the project folder then counts as the run folder. first.txt is never
    // created, so its refusal has to come before the restart file is opened.
    const std::vector<ErrorCase> cases = {
        {"parent", {{"SolutionOutputFile", "../packing"}}, "",
         "RozoDezovaz error: output file ../packing.tad (SolutionOutputFile) lies outside the run folder "},
        {"absolute", {{"SolutionOutputFile", outside}}, "",
         "RozoDezovaz error: output file " + outside + ".tad (SolutionOutputFile) lies outside the run folder "},
        {"contacts outside", {{"AnalyzeCniContacts", "1"}, {"SolutionOutputFile", "../packing"}}, "",
         "RozoDezovaz error: output file ../packing.cni (SolutionOutputFile) lies outside"},
        {"out of the project folder", {{"ProjectDirectory", "sub"}, {"SolutionOutputFile", "../packing"}}, "",
         "RozoDezovaz error: output file ../packing.tad (SolutionOutputFile) lies outside the run folder " +
             (folder / "sub").string()},
        {"log on the deck", {{"LogFileName", "deck.pde"}}, "",
         "RozoDezovaz error: output file deck.pde (LogFileName) is the deck "},
        {"log on the sizes", {{"LogFileName", "spheres.tsd"}}, "",
         "RozoDezovaz error: output file spheres.tsd (LogFileName) is the input file spheres.tsd "
         "(SphereVolumeDistribution)"},
        {"log on the packing", {{"LogFileName", "packing.tad"}}, "",
         "RozoDezovaz error: output file packing.tad (SolutionOutputFile) is also the output file packing.tad "
         "(LogFileName)"},
        {"deck named result.txt", {}, "", "RozoDezovaz error: output file result.txt (result file) is the deck "},
        {"log on the restart read",
         {{"RestartFromFile", "1"}, {"RestartTXTFileName", "first.txt"}, {"LogFileName", "first.txt"}}, "",
         "RozoDezovaz error: output file first.txt (LogFileName) is the input file first.txt (RestartTXTFileName)"},
        {"trajectories on the sizes",
         {{"WriteTrajectory", "1"}, {"SphereVolumeDistribution", "SphereTrajectory7.txt"}}, "",
         "RozoDezovaz error: the trajectory text file SphereTrajectory7.txt of WriteTrajectory is the input file "},
        {"restart chain", {{"RestartFromFile", "1"}}, "", ""},
    };
    const auto base = keys;
    keys["RestartTXTFileName"] = "restart.txt";
    keys["RestartTADFileName"] = "packing.tad";
    fs::create_directories(folder / "sub");
    // The restart names are set for every row but take effect only where RestartFromFile is 1.
    const auto chainBase = keys;
    // Produces the packing.tad and restart.txt that the restart chain row reads and that the
    // refused rows must leave alone.
    ASSERT_EQ(run().exitCode, 0);
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        keys = chainBase;
        for (const auto& [k, v] : c.changes)
            keys[k] = v;
        // The deck's own name is not a key, so the one row that needs another name is recognised
        // by its label.
        std::string deckName = std::string(c.name) == "deck named result.txt" ? "result.txt" : "deck.pde";
        const std::string deck = deckText(keys);
        writeText(folder / deckName, deck);
        // Written under the name the row asks for, so the trajectory row finds its sizes in
        // SphereTrajectory7.txt and fails for the name clash alone.
        writeText(folder / keys["SphereVolumeDistribution"], tsd);
        // Taken before each run and not once, so the comparison holds whatever an earlier row has
        // done to the file.
        const std::string restart = readText(folder / "restart.txt");
        fs::remove(folder / "error.txt");
        const ProgramRun r = runPacker(folder, {QString::fromStdString(deckName)});
        if (c.message.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.output;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.output;
        const std::string error = readText(folder / "error.txt");
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(readText(folder / deckName), deck);
        EXPECT_EQ(readText(folder / "restart.txt"), restart);
        EXPECT_FALSE(fs::exists(folder.parent_path() / "packing.tad"));
        EXPECT_FALSE(fs::exists(outside + ".tad"));
    }
    keys = base;
}

// A run that cannot write its results (a file-size limit, as a full disk:
// first on restart.txt, then only on the .tad) leaves the results of the
// previous run whole, all of them, and ends with exit code 1.
TEST_F(PackerRunTest, KeepsThePreviousResultsWhenTheDiskIsFull)
{
    keys["MaxNumberOfSteps"] = "20";
    // The unrestricted run supplies the results that both restricted runs must leave untouched.
    ASSERT_EQ(run().exitCode, 0);
    const std::vector<std::string> names = {"result.txt", "restart.txt", "convergence.txt", "packing.tad"};
    std::map<std::string, std::string> previous;
    for (const std::string& name : names)
        previous[name] = readText(folder / name);
    // These sizes make the two limits hit different files. At 2048 bytes restart.txt no longer
    // fits; at 16384 it does and the packing.tad fails. If the formats change in size, the limits
    // have to change with them.
    ASSERT_GT(previous["restart.txt"].size(), 2048u);
    ASSERT_GT(previous["packing.tad"].size(), 16384u);
    ASSERT_LT(previous["restart.txt"].size(), 16384u);

    // Another seed gives another packing, so a file that was replaced after all would differ from
    // the stored text.
    keys["RandomSeed"] = "12";
    for (const rlim_t limit : {rlim_t(2048), rlim_t(16384)}) {
        SCOPED_TRACE(limit);
        const ProgramRun r = run(120000, limit);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // Checks every result and not just the file that failed, since a mix of old and new files
        // would not belong to one run.
        for (const std::string& name : names)
            EXPECT_EQ(readText(folder / name), previous[name]) << name;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // No partly written file may remain. The pattern ".tad." needs something after the
            // extension, so packing.tad itself does not match.
            EXPECT_TRUE(name.find(".tmp") == std::string::npos && name.find(".tad.") == std::string::npos) << name;
        }
    }
}

} // namespace
} // namespace tessaro::packer
