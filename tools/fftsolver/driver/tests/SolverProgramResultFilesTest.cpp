// The files of a solver run: stopped runs resumed from their restart and
// step files, and the fields its step and result files hold.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::laminateRun;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;
using tessaro::fft::testing::runCheck;
using tessaro::fft::testing::runProgram;
using tessaro::fft::testing::runProgramStoppedAt;
using tessaro::fft::testing::solidCubeRun;
using tessaro::fft::testing::twoPhaseRun;
using tessaro::fft::testing::writeSphereComposite;
using tessaro::fft::testing::writeTwoPhaseStructure;
using tessaro::fft::testing::xmlDeckOf;
using tessaro::fft::testing::kDeckKeys;
using tessaro::fft::testing::kLaminatePhases;

// A run stopped by the stop file while it solves load case 4 ends with 0 and
// keeps the markers and restart files of cases 1 to 3; started again it
// skips them, reads their solutions and writes the matrices of an
// uninterrupted run; afterwards no restart file, marker or output lock is
// left. The load makes each run solve and write a step before its load
// cases, under the lock; the step's field file keeps the cases' solutions
// on disk (without it their sums are taken in memory).
TEST(SolverProgram, StoppedRunResumesFromTheFinishedLoadCases)
{
    const std::string keys = "input:Solution:PlannerFlag Measure\ninput:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
                             "input:StoppingTolerance 1e-13\ninput:MaxIterationNumber 5000\n"
                             "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                             "input:MacroscopicStrainIncrement 0.01\n"
                             "input:MacroscopicLoad 0.002,0,0,0,0,0\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName step.vti\n";
    // Fresh folders: the poll below must not read an earlier run's log.
    fs::remove_all("whole");
    fs::remove_all("stopped");
    const fs::path whole = twoPhaseRun("whole", "VOX", "2", kLaminatePhases, keys);
    writeSphereComposite(whole / "structure.tst", 24, 0.30);
    ASSERT_EQ(runProgram(whole, {(whole / "deck.pde").string()}), 0) << readFile(whole / "error.txt");

    const fs::path folder = twoPhaseRun("stopped", "VOX", "2", kLaminatePhases, keys);
    fs::copy_file(whole / "structure.tst", folder / "structure.tst", fs::copy_options::overwrite_existing);
    // Started in the background; the stop file appears once case 4 is running.
    bool stopped = false;
    EXPECT_EQ(runProgramStoppedAt(folder, {(folder / "deck.pde").string()}, "Loadcase = 4", stopped), 0);
    ASSERT_TRUE(stopped);
    int markers = 0, restartFiles = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        markers += name.size() > 9 && name.substr(name.size() - 9) == ".finished";
        restartFiles += name.size() > 4 && name.substr(name.size() - 4) == ".zuz";
    }
    ASSERT_EQ(markers, 3) << readFile(folder / "stdout.txt").substr(0, 2000);
    EXPECT_GE(restartFiles, 3);
    EXPECT_FALSE(fs::exists(folder / "matrix.krf"));

    fs::remove(folder / "stop");
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::string log = readFile(folder / "stdout.txt");
    EXPECT_EQ(log.find("Loadcase = 1\n"), std::string::npos);
    EXPECT_NE(log.find("Loadcase = 4\n"), std::string::npos);
    const auto resumed = matricesOf(readFile(folder / "matrix.krf"));
    const auto reference = matricesOf(readFile(whole / "matrix.krf"));
    ASSERT_TRUE(resumed.count("Matrix:Stiffness:Energy"));
    EXPECT_LT(maxDifference(resumed.at("Matrix:Stiffness:Energy"), reference.at("Matrix:Stiffness:Energy")), 1e-12);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".zuz"), std::string::npos) << name;
        EXPECT_EQ(name.find(".finished"), std::string::npos) << name;
    }
    EXPECT_FALSE(fs::exists(folder / "outputLock"));
    EXPECT_FALSE(fs::exists(whole / "outputLock"));
}

// Restart files are ".zuz" files: a load-case run naming another kind ends
// with exit code 1 and the text for that kind, as a line of its own, when
// the first case would be stored, leaving no matrix, restart file or marker.
TEST(SolverProgram, RestartFilesOfAnotherKindEndTheRun)
{
    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"r.ksr", "Restart is supported only for zuz files.\n"},
        {"r.zur", "Saving in ZUR format for restart is not supported anymore...\n"},
        {"r", "Restart is supported only for zuz files.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path folder = laminateRun(std::string("restartKind") + c.file, "2",
                                            std::string("output:SaveRestartFile ") + c.file +
                                                "\noutput:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                                "input:MacroscopicStrainIncrement 0.01\n");
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1);
        const std::string err = readFile(folder / "console.err");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(readFile(folder / "error.txt"), err);
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".finished"), std::string::npos) << name;
            for (const char* kind : {".zuz", ".ksr", ".zur"})
                EXPECT_EQ(name.find(kind), std::string::npos) << name;
        }
    }
}

// A step of a homogeneous cube under a mixed strain writes exactly the
// selected fields into its .vti and .zur, as vtk and numpy read them: the
// strain is the load in every voxel (tensor shears, half the engineering
// shears of the load), the stress C eps, the residuum zero
// and the displacement's gradient the load; the face forces are the stress
// times the face areas; no lock is left behind.
TEST(SolverProgram, StepFilesHoldTheSelectedFields)
{
    const fs::path folder = solidCubeRun("stepfiles",
                                         "input:MacroscopicLoad 0.01,-0.002,0.003,0.004,-0.005,0.006\n"
                                         "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                                         "output:WriteZurFile 1\noutput:SolutionOutputFile result.zur\n"
                                         "output:StrainComponents X Y Z YZ XZ XY\n"
                                         "output:StressComponents X XY Mises\n"
                                         "output:DisplacementComponents X Y Z\n"
                                         "input:Solution:CalculateResiduum 1\n"
                                         "Postprocessing:ResiduumComponents X Y Z\n"
                                         "output:AverageSurfaceForces 1\n",
                                         6, 4, 3);
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    EXPECT_FALSE(fs::exists(folder / "outputLock"));
    EXPECT_NE(readFile(folder / "stdout.txt").find("relative Residuum = "), std::string::npos);
    // The face forces of the uniform stress: its rows times the face areas,
    // outward normals.
    {
        const double e[6] = {0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
        const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6, trace = e[0] + e[1] + e[2];
        const double s[3][3] = {{lambda * trace + 2 * mu * e[0], mu * e[5], mu * e[4]},
                                {mu * e[5], lambda * trace + 2 * mu * e[1], mu * e[3]},
                                {mu * e[4], mu * e[3], lambda * trace + 2 * mu * e[2]}};
        const double area[3] = {4 * 3 * 1e-12, 6 * 3 * 1e-12, 6 * 4 * 1e-12};
        const std::string matrix = readFile(folder / "matrix.krf");
        const std::pair<const char*, int> faces[6] = {{"X+", 0}, {"X-", 0}, {"Y-", 1}, {"Y+", 1}, {"Z-", 2}, {"Z+", 2}};
        for (const auto& [face, axis] : faces) {
            const std::vector<double> f = lineValues(matrix, std::string("Vector:AverageSurfaceForce") + face);
            ASSERT_EQ(f.size(), 3u) << face << "\n" << matrix;
            // "X+" is the lower x face (outward normal -x), "X-" the upper one.
            const double sign = (face[1] == '+') != (face[0] == 'X') ? 1.0 : -1.0;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(f[std::size_t(c)], sign * s[axis][c] * area[axis], 1e-12 * 1e-12) << face << c;
        }
    }
    std::string output;
    const int rc = runCheck(folder, R"(
e = np.array([0.01, -0.002, 0.003, 0.004, -0.005, 0.006])
lam, mu = 0.3 / (1.3 * 0.4), 1 / 2.6
s = np.concatenate([lam * e[:3].sum() + 2 * mu * e[:3], mu * e[3:]])
mises = np.sqrt(abs(s[0]**2 + s[1]**2 + s[2]**2 - (s[0] * s[1] + s[1] * s[2] + s[0] * s[2])
                    + 3 * (s[3]**2 + s[4]**2 + s[5]**2)))
img, names, a = cells("result.vti")
assert names == ["Materials", "Residuum", "Strain", "StressXX", "StressXY", "vonMisesStress", "Displacement"], names
assert img.GetDimensions() == (7, 5, 4), img.GetDimensions()
h = img.GetSpacing()[0]
assert abs(h - 1e-6) < 1e-18, h
# Row by row xx, xy, xz / yx, yy, yz / zx, zy, zz of the Voigt values; the
# strain tensor's shears are half the engineering ones.
et = np.concatenate([e[:3], e[3:] / 2])
t = et[[0, 5, 4, 5, 1, 3, 4, 3, 2]]
assert a["Strain"].shape == (72, 9)
assert np.allclose(a["Strain"], t, rtol=1e-6, atol=0), a["Strain"][0]
assert np.allclose(a["StressXX"], s[0], rtol=1e-6, atol=0)
assert np.allclose(a["StressXY"], s[5], rtol=1e-6, atol=0)
assert np.allclose(a["vonMisesStress"], mises, rtol=1e-6, atol=0)
assert np.abs(a["Residuum"]).max() < 1e-9, np.abs(a["Residuum"]).max()
u = a["Displacement"].reshape(3, 4, 6, 3).astype(float)
dx = (u[:, :, 1:, :] - u[:, :, :-1, :]) / h
dy = (u[:, 1:, :, :] - u[:, :-1, :, :]) / h
dz = (u[1:, :, :, :] - u[:-1, :, :, :]) / h
assert np.allclose(dx[..., 0], e[0], rtol=1e-4) and np.allclose(dy[..., 1], e[1], rtol=1e-4)
assert np.allclose(dz[..., 2], e[2], rtol=1e-4)
assert np.allclose(dy[:-1, :, :, 2] + dz[:, :-1, :, 1], e[3], rtol=1e-4)
assert np.allclose(dx[:-1, :, :, 2] + dz[:, :, :-1, 0], e[4], rtol=1e-4)
assert np.allclose(dx[:, :-1, :, 1] + dy[:, :, :-1, 0], e[5], rtol=1e-4)

raw = open("result.zur", "rb").read()
keys = {}
for line in raw.split(b"\n\n\n")[0].decode().split("\n"):
    keys[line[:16].strip()] = line[16:].strip()
zn = keys["NamesOfImages"].split(",")
assert zn == ["Residuum", "Strain", "StressXX", "StressXY", "vonMisesStress", "Displacement"], zn
entries = [int(x) for x in keys["EntriesOfImages"].split(",")]
assert entries == [3, 6, 1, 1, 1, 3], entries
data = np.frombuffer(raw[int(keys["HeaderLength"]):], dtype="<f4")
assert data.size == 72 * sum(entries), data.size
strain = data[72 * 3:72 * 9].reshape(72, 6)
assert np.allclose(strain, et, rtol=1e-6, atol=0), strain[0]
assert np.allclose(data[72 * 9:72 * 10], s[0], rtol=1e-6, atol=0)
print("ok")
)",
                            output);
    if (rc == 77)
        GTEST_SKIP() << "numpy or python3 vtk is not installed";
    EXPECT_EQ(rc, 0) << output;
}

// The strain of a result file is the strain tensor whatever the unknown: a
// homogeneous cube under the shear stress tau (stress formulation) writes
// tau / (2 mu) off the diagonal of "Strain" and tau in "Stress"; a solid
// layer beside a pore layer (normal to x) under the in-plane shear gamma_yz,
// whose uniform strain is exact, shows gamma / 2 and mu gamma in the solid
// and no strain in the pore.
TEST(SolverProgram, ResultFilesHoldTheStrainTensor)
{
    const std::string files = "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                              "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY\n";
    const fs::path stress = solidCubeRun("shearstress",
                                         "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                                         "input:MacroscopicLoad 0,0,0,0.002,-0.001,0.003\n" + files,
                                         4, 3, 2);
    ASSERT_EQ(runProgram(stress, {(stress / "deck.pde").string()}), 0) << readFile(stress / "error.txt");
    const fs::path pore = fs::absolute("shearpore");
    fs::create_directories(pore);
    writeTwoPhaseStructure(pore / "structure.tst");
    const std::string poreKeys = "input:MacroscopicLoad 0,0,0,0.004,0,0\n"
                                 "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n" +
                                 files + kDeckKeys + "input:MethodList VOX\ninput:NumberOfThreads 1\n";
    std::ofstream(pore / "deck.xml") << xmlDeckOf(poreKeys, materialBlock(0, "LE", "<E>1</E><nu>0.3</nu>") +
                                                                materialBlock(1, "SOFT", ""));
    ASSERT_EQ(runProgram(pore, {(pore / "deck.xml").string()}), 0) << readFile(pore / "error.txt");
    for (const auto& [folder, script] : {std::pair{stress, std::string(R"(
mu = 1 / 2.6
s = np.array([0, 0, 0, 0.002, -0.001, 0.003])
e = np.concatenate([s[:3], s[3:] / (2 * mu)])
img, names, a = cells("result.vti")
order = [0, 5, 4, 5, 1, 3, 4, 3, 2]
assert np.allclose(a["Strain"], e[order], rtol=1e-6, atol=1e-12), a["Strain"][0]
assert np.allclose(a["Stress"], s[order], rtol=1e-6, atol=1e-12), a["Stress"][0]
print("ok")
)")},
                                         std::pair{pore, std::string(R"(
mu, g = 1 / 2.6, 0.004
img, names, a = cells("result.vti")
e = a["Strain"].reshape(2, 2, 4, 9).astype(float)
s = a["Stress"].reshape(2, 2, 4, 9).astype(float)
yz = [5, 7]
others = [0, 1, 2, 3, 4, 6, 8]
assert np.allclose(e[:, :, :2][..., yz], g / 2, rtol=1e-6, atol=0), e[0, 0]
assert np.allclose(s[:, :, :2][..., yz], mu * g, rtol=1e-6, atol=0), s[0, 0]
assert np.abs(e[:, :, :2][..., others]).max() < 1e-12 and np.abs(s[:, :, :2][..., others]).max() < 1e-12
assert np.abs(e[:, :, 2:]).max() == 0 and np.abs(s[:, :, 2:]).max() < 1e-12, e[0, 0, 2]
print("ok")
)")}}) {
        SCOPED_TRACE(folder.string());
        std::string output;
        const int rc = runCheck(folder, script, output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// An 8^3 homogeneous cube is solved exactly in every voxel of the step's
// .vti, with one point per voxel and with the trilinear elements: the strain
// and the stress formulation after their one allowed iteration,
// polarization and eigenstrain on convergence. The file holds float32 values: the exact forms must equal the
// float32 of the closed form (to 1e-12 where it is zero); the others lie
// within half a float32 step plus 1e-10 of it.
TEST(SolverProgram, HomogeneousCubeFieldsAreExactInEveryVoxel)
{
    const char* const kStrainLoad = "0.01,0,0,0,0,0";
    const char* const kStressLoad = "0.01346154,0.00576923,0.00576923,0,0,0";
    const struct
    {
        const char* formulation;
        const char* keys;
        const char* load;
        bool strainDriven;
        bool oneIteration;
    } cases[] = {
        {"Strain", "input:ProblemFormulation Strain\n", kStrainLoad, true, true},
        {"Stress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n", kStressLoad, false, true},
        {"Polarization", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n",
         kStrainLoad, true, false},
        {"Eigenstrain", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Stress\n",
         kStressLoad, false, false},
    };
    for (const auto& k : cases)
        for (const std::string scheme : {"Basic", "Q1FE"}) {
            SCOPED_TRACE(std::string(k.formulation) + " " + scheme);
            const std::string limit = k.oneIteration ? "input:MaxIterationNumber 1\n"
                                                     : "input:MaxIterationNumber 3000\n";
            const fs::path folder = solidCubeRun(std::string("exactcube") + k.formulation + scheme,
                                                 std::string(k.keys) + limit + "input:Scheme " + scheme +
                                                     "\ninput:StoppingTolerance 1e-13\n"
                                                     "input:MacroscopicLoad " + k.load +
                                                     "\noutput:WriteSolutionVtk 1\n"
                                                     "output:SolutionVtkFileName result.vti\n"
                                                     "output:StrainComponents X Y Z YZ XZ XY\n"
                                                     "output:StressComponents X Y Z YZ XZ XY\n",
                                                 8, 8, 8);
            ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
                << readFile(folder / "console.err") << readFile(folder / "error.txt");
            std::ostringstream script;
            script << "load = np.array([" << k.load << "])\nstrainDriven = " << (k.strainDriven ? "True" : "False")
                   << "\nexact = " << (k.oneIteration ? "True" : "False") << "\n"
                   << R"(
lam, mu = 0.3 / (1.3 * 0.4), 1 / 2.6
C = np.zeros((6, 6))
C[:3, :3] = lam
C[range(3), range(3)] += 2 * mu
C[range(3, 6), range(3, 6)] = mu
e = load if strainDriven else np.linalg.solve(C, load)
s = C @ e if strainDriven else load
order = [0, 5, 4, 5, 1, 3, 4, 3, 2]
img, names, a = cells("result.vti")
tol = 1e-12 if exact else 1e-10
for name, want in (("Strain", np.concatenate([e[:3], e[3:] / 2])[order]), ("Stress", s[order])):
    got = a[name]
    assert got.dtype == np.float32 and got.shape == (512, 9), (name, got.dtype, got.shape)
    f = want.astype(np.float32)
    err = np.abs(got.astype(float) - want)
    bound = tol + np.spacing(np.abs(f)).astype(float) / 2
    assert (err <= bound).all(), (name, err.max(axis=0))
    if exact:
        nz = want != 0
        assert (got[:, nz] == f[nz]).all(), (name, got[0], f)
print("ok")
)";
            std::string output;
            const int rc = runCheck(folder, script.str(), output);
            if (rc == 77)
                GTEST_SKIP() << "numpy or python3 vtk is not installed";
            EXPECT_EQ(rc, 0) << output;
        }
}

// The strain array of a step's VTI file, file order.
std::vector<double> vtiStrain(const fs::path& file)
{
    tessaro::fft::VtiReader reader(file.string());
    reader.readField("Strain");
    std::vector<double> values;
    const auto extent = reader.wholeExtent();
    for (std::uint64_t z = 0; z < extent[5]; ++z)
        for (std::uint64_t y = 0; y < extent[3]; ++y)
            for (std::uint64_t x = 0; x < extent[1]; ++x)
                for (std::uint64_t c = 0; c < 9; ++c)
                    values.push_back(reader.valueAt<double>(c, x, y, z));
    return values;
}

// A run of three steps whose last step's files are missing (as a run
// stopped during that step leaves them) resumes at that step from the
// strain of the step before and solves it alone: its fields and averages
// equal those of the uninterrupted run (averages to 1e-12), with the same
// number of iterations; the earlier steps' files stay as they were and no
// restart state is left. A run whose steps are all written starts afresh.
TEST(SolverProgram, RunResumesAtTheFirstStepWithoutFiles)
{
    const std::string keys = "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
                             "input:StoppingTolerance 1e-12\ninput:MaxIterationNumber 5000\n"
                             "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3\n"
                             "input:MacroscopicLoadType LinearInterpolation\n"
                             "input:MacroscopicLoad 0,0,0,0,0,0,0;3,0.03,0,-0.006,0.009,0,0.012\n"
                             "output:AverageStrainStress 1\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                             "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY\n";
    const fs::path whole = twoPhaseRun("uninterrupted", "VOX", "2", kLaminatePhases, keys);
    writeSphereComposite(whole / "structure.tst", 10, 0.25);
    ASSERT_EQ(runProgram(whole, {(whole / "deck.pde").string()}), 0) << readFile(whole / "error.txt");
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(fs::exists(whole / ("result_" + std::to_string(step) + ".vti"))) << step;

    const fs::path folder = twoPhaseRun("resumed", "VOX", "2", kLaminatePhases, keys);
    for (const char* name : {"structure.tst", "result_0.vti", "result_1.vti", "matrix_0.krf", "matrix_1.krf"})
        fs::copy_file(whole / name, folder / name, fs::copy_options::overwrite_existing);
    const auto written = fs::last_write_time(folder / "result_1.vti");
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::string log = readFile(folder / "stdout.txt");
    EXPECT_EQ(log.find("Timestep = 1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Timestep = 2\n"), std::string::npos);
    EXPECT_NE(log.find("Timestep = 3\n"), std::string::npos);
    EXPECT_EQ(fs::last_write_time(folder / "result_1.vti"), written);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".zuz") << entry.path();

    const auto iterations = [](const std::string& text) {
        std::size_t count = 0;
        for (auto at = text.find("Iteration "); at != std::string::npos; at = text.find("Iteration ", at + 1))
            ++count;
        return count;
    };
    const std::string wholeLog = readFile(whole / "stdout.txt");
    EXPECT_EQ(iterations(log), iterations(wholeLog.substr(wholeLog.find("Timestep = 3\n"))));
    for (const char* key : {"Vector:AverageStrain", "Vector:AverageStress"}) {
        const auto resumed = lineValues(readFile(folder / "matrix_2.krf"), key);
        const auto reference = lineValues(readFile(whole / "matrix_2.krf"), key);
        ASSERT_EQ(resumed.size(), 6u) << key;
        ASSERT_EQ(reference.size(), 6u) << key;
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(resumed[i], reference[i], 1e-12) << key << i;
    }
    const auto a = vtiStrain(folder / "result_2.vti"), b = vtiStrain(whole / "result_2.vti");
    ASSERT_EQ(a.size(), b.size());
    double difference = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = std::max(difference, std::fabs(a[i] - b[i]));
    EXPECT_LT(difference, 1e-8);  // 32-bit floats in the file

    // Every step written: a fresh start that first removes the old series.
    std::ofstream(folder / "result_7.vti") << "stale";
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    EXPECT_NE(readFile(folder / "stdout.txt").find("Timestep = 1\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "result_7.vti"));  // past the series' first gap
    EXPECT_NE(fs::last_write_time(folder / "result_1.vti"), written);
}

// Steps that nothing loads are not solved, but each writes its field file and
// averages: a step's stress output turns the field into its dual, and the
// next step reads the solution back from what its step kept.
TEST(SolverProgram, UnloadedStepsWriteTheirFilesEveryStep)
{
    for (const char* formulation : {"Strain", "Stress"}) {
        SCOPED_TRACE(formulation);
        const fs::path folder = laminateRun(
            std::string("unloaded") + formulation, "2",
            std::string("input:PrimaryUnknown ") + formulation + "\ninput:ProblemFormulation " + formulation +
                "\ninput:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3\n"
                "output:AverageStrainStress 1\noutput:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY\n");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
            << readFile(folder / "console.err") << readFile(folder / "error.txt");
        const std::string log = readFile(folder / "stdout.txt");
        EXPECT_NE(log.find("Timestep = 3\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("Iteration "), std::string::npos) << log;
        for (int step = 0; step < 3; ++step) {
            const std::string n = std::to_string(step);
            ASSERT_TRUE(fs::exists(folder / ("result_" + n + ".vti"))) << step;
            for (const double v : vtiStrain(folder / ("result_" + n + ".vti")))
                ASSERT_EQ(v, 0.0) << step;
            const std::string matrix = readFile(folder / ("matrix_" + n + ".krf"));
            for (const char* key : {"Vector:AverageStrain", "Vector:AverageStress"}) {
                const auto values = lineValues(matrix, key);
                ASSERT_EQ(values.size(), 6u) << key << step << matrix;
                for (const double v : values)
                    EXPECT_EQ(v, 0.0) << key << step;
            }
        }
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_NE(entry.path().extension(), ".zuz") << entry.path();
    }
}

// Step files with a selection of the strain or stress components hold no
// full strain to resume from. A linear run stopped inside the lock of its
// third step's files (a folder stands in the place of that step's averages
// file) resumes at that step from the solution it kept in full precision:
// the third and fourth steps' files equal the uninterrupted run's byte for
// byte, and no kept solution is left.
TEST(SolverProgram, LinearRunWithAComponentSelectionResumesExactly)
{
    const std::string keys = "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
                             "input:StoppingTolerance 1e-10\ninput:MaxIterationNumber 5000\n"
                             "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3,4\n"
                             "input:MacroscopicLoadType LinearInterpolation\n"
                             "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0.03,0,-0.006,0.009,0,0.012;"
                             "4,0.01,0.005,0,0,0.004,0\n"
                             "output:AverageStrainStress 1\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n";
    struct Case
    {
        const char* name;
        const char* components;
        const char* missing;  // the full field the step files lack
    };
    const Case cases[] = {
        {"strainSelected", "output:StrainComponents X XY\noutput:StressComponents Mises\n", "Strain"},
        {"stressSelected", "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Hydrostatic\n",
         "Stress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path whole = twoPhaseRun(std::string(c.name) + "Whole", "VOX", "2", kLaminatePhases,
                                           c.components + keys);
        writeSphereComposite(whole / "structure.tst", 10, 0.25);
        ASSERT_EQ(runProgram(whole, {(whole / "deck.pde").string()}), 0) << readFile(whole / "error.txt");
        ASSERT_FALSE(tessaro::fft::vtiFileHasField((whole / "result_2.vti").string(), c.missing));

        const fs::path folder = twoPhaseRun(std::string(c.name) + "Resumed", "VOX", "2", kLaminatePhases,
                                            c.components + keys);
        fs::copy_file(whole / "structure.tst", folder / "structure.tst", fs::copy_options::overwrite_existing);
        fs::create_directory(folder / "matrix_2.krf");
        ASSERT_NE(runProgram(folder, {(folder / "deck.pde").string()}), 0);
        ASSERT_TRUE(fs::exists(folder / "outputLock"));
        fs::remove(folder / "matrix_2.krf");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");

        const std::string log = readFile(folder / "stdout.txt");
        EXPECT_EQ(log.find("Timestep = 2\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Timestep = 3\n"), std::string::npos) << log;
        for (const char* file : {"matrix_2.krf", "matrix_3.krf", "result_2.vti", "result_3.vti"})
            EXPECT_TRUE(readFile(folder / file) == readFile(whole / file)) << file;
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_NE(entry.path().extension(), ".zuz") << entry.path();
    }
}

// A solid 20^3 cube strained 10 % along x: the run writes a deformed
// structure of 22 x 20 x 20 solid voxels and the strain on it, and removes
// its record file.
TEST(SolverProgram, StretchedCubeWritesItsDeformedGeometry)
{
    const fs::path folder = solidCubeRun("deformed",
                                         "input:MacroscopicLoad 0.1,0,0,0,0,0\n"
                                         "input:WriteDeformedGeometry 1\ninput:DeformedGeometryFileName deformed.tst\n"
                                         "input:WriteDeformedSolutionFields 1\n"
                                         "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n",
                                         20, 20, 20);
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    tessaro::fft::ColorImage<unsigned char> back(22, 20, 20, "back", 0);
    back.readTstVoxels((folder / "deformed.tst").string());
    back.updateColorStatistics();
    EXPECT_EQ(back.countColor(1), 22u * 20u * 20u);
    tessaro::fft::VtiReader deformed((folder / "result_deformed.vti").string());
    EXPECT_EQ(deformed.wholeExtent(), (std::array<std::uint64_t, 6>{0, 22, 0, 20, 0, 20}));
    deformed.readField("StrainXX");
    EXPECT_NEAR(deformed.valueAt<double>(0, 11, 10, 10), 0.1, 1e-7);
    EXPECT_FALSE(fs::exists(folder / "deformData.bin"));
    EXPECT_FALSE(fs::exists(folder / "outputLock"));
}

}  // namespace
