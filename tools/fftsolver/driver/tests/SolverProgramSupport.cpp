/*
 * Prepares solver runs on disk, starts the solver as a child process and hands its exit code back
 * to the tests. A run is a folder holding a structure image, a material file and a deck that names
 * both by relative name; twoPhaseRun builds it, and the laminate and cube variants call it and
 * then replace the structure. The folder it returns goes to runProgram or runProgramStoppedAt, and
 * afterwards to runCheck, which examines the results with Python. The folder is the only state
 * these steps share, so it must be built before a program starts in it.
 */
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is read at spawn time, so variables set before
// a run reach the child.
extern char** environ;

namespace tessaro::fft::testing {

namespace fs = std::filesystem;
using tessaro::testing::readFile;

namespace {

// The program started with its console streams in the folder; 0 when it
// could not be started.
pid_t spawnProgram(const fs::path& folder, const std::vector<std::string>& arguments, const std::string& program)
{
    // The strings must all be in place before their pointers are taken below, since growing this
    // vector could move them.
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The path is copied by this call, so the temporary may go. Only the two streams are
    // redirected: the child keeps the working directory of the test.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "console.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "console.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A real child never has pid 0, which leaves 0 free to mean failure.
    return spawned == 0 ? pid : 0;
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit codes stay within 0 to 255, so adding 1000 keeps signals apart from them: a child
    // killed by signal 11 gives 1011.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

}  // namespace

int runProgram(const fs::path& folder, const std::vector<std::string>& arguments, const std::string& program)
{
    const pid_t pid = spawnProgram(folder, arguments, program);
    // -1 means that nothing was started, so there is no child to wait for.
    return pid == 0 ? -1 : exitCodeOf(pid);
}

int runProgramStoppedAt(const fs::path& folder, const std::vector<std::string>& arguments, const std::string& marker,
                        bool& stopped, const std::string& program)
{
    stopped = false;
    const pid_t pid = spawnProgram(folder, arguments, program);
    if (pid == 0)
        return -1;
    // 6000 polls of 5 ms make the 30 s. Without the marker the loop just runs out, and the wait
    // after it has no time limit.
    for (int poll = 0; poll < 6000 && !stopped; ++poll) {
        if (readFile(folder / "stdout.txt").find(marker) != std::string::npos) {
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the wait begins.
            std::ofstream(folder / "stop") << "\n";
            stopped = true;
        }
        usleep(5000);
    }
    return exitCodeOf(pid);
}

// The halving is an integer division: nx = 4 gives colour 0 to x = 0 and 1, while nx = 5 gives it
// two layers and colour 1 three.
void writeTwoPhaseStructure(const fs::path& path, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    tessaro::fft::ColorImage<unsigned char> image(nx, ny, nz, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < nx; ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z)
                image.at(x, y, z) = x < nx / 2 ? 0 : 1;
    image.exportTst(path.string());
}

// Every line ends with a newline because twoPhaseRun writes more keys straight after. The grid
// size is not among the keys, so a structure can be replaced without touching the deck.
const char* const kDeckKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\n"
    "input:BoxelLengthY 1e-06\n"
    "input:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\n"
    "input:MaterParamValues:EModulUnit GPa\n"
    "output:Verbose 1\n"
    "input:IterativeMethod CG\n"
    "input:MaxIterationNumber 250\n"
    "input:MaxRunTime 24\n"
    "input:StoppingTolerance 1e-05\n"
    "input:EstimateMemory 0\n"
    "input:Scheme StaggeredGrid\n"
    "output:SaveRestartFile restart.zuz\n"
    "output:WriteEffectiveMatrix 0\n"
    "output:EffectiveMatrixFileName matrix.krf\n"
    "output:ComputeAllLoadCases 0\n"
    "output:ComputeLoadCaseList none\n"
    "output:StressComponents X Mises\n"
    "output:StrainComponents X\n"
    "output:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\n"
    "output:WriteSolutionVtk 0\n"
    "output:WriteZurFile 0\n"
    "input:ProblemFormulation Strain\n"
    "input:MacroscopicLoadType Constant\n"
    "input:MacroscopicLoad 0,0,0,0,0,0\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n";

// extraKeys must be empty or end with a newline, or its last key would run into the first of
// kDeckKeys. It can override the method, thread and material keys too, as these come last. With n
// = 0 the structure has its default 4 x 2 x 2 voxels. An existing folder is reused.
fs::path twoPhaseRun(const std::string& name, const std::string& methods, const std::string& threads,
                     const std::string& cff, const std::string& extraKeys, std::uint64_t n)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    if (n > 0)
        writeTwoPhaseStructure(folder / "structure.tst", n, n, n);
    else
        writeTwoPhaseStructure(folder / "structure.tst");
    std::ofstream(folder / "materials.cff") << cff;
    // Extra keys come first: the first of repeated keys wins.
    std::ofstream(folder / "deck.pde") << extraKeys << kDeckKeys << "input:MethodList " << methods << "\n"
                                       << "input:NumberOfThreads " << threads << "\n"
                                       << "input:MaterParamValues:MaterParamFile materials.cff\n";
    return folder;
}

const char* const kTwoIsotropicPhases = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.25\n"
                                        "Type1 Isotropic\nYoung1 10\nPoisson1 0.25\n";

// laminateStiffness holds numbers worked out from these values, so both must change together.
const char* const kLaminatePhases = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                    "Type1 Isotropic\nYoung1 10\nPoisson1 0.2\n";

fs::path laminateRun(const std::string& name, const std::string& threads, const std::string& keys,
                     const std::string& methods)
{
    const fs::path folder =
        twoPhaseRun(name, methods, threads, kLaminatePhases,
                    keys + "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\ninput:StoppingTolerance 1e-13\n"
                           "input:MaxIterationNumber 1000\n");
    // Replaces the 4 x 2 x 2 structure that twoPhaseRun has just written.
    writeTwoPhaseStructure(folder / "structure.tst", 8, 2, 2);
    return folder;
}

Matrix6 laminateStiffness()
{
    // Worked from kLaminatePhases with equal layer shares: mu is 1/2.6 = 0.3846 and 10/2.4 =
    // 4.1667. Their mean 2.2756 is c(3, 3), the shear within the layers; their harmonic mean
    // 0.7042 is c(4, 4) and c(5, 5), the shear across them.
    Matrix6 c = Matrix6::Zero();
    c(0, 0) = 2.4013722126929675;
    c(0, 1) = c(1, 0) = c(0, 2) = c(2, 0) = 0.8147512864493998;
    c(1, 1) = c(2, 2) = 6.034217354972071;
    c(1, 2) = c(2, 1) = 1.4829353036900206;
    c(3, 3) = 2.2756410256410255;
    c(4, 4) = c(5, 5) = 0.7042253521126761;
    return c;
}

void writeForceFile(const fs::path& path, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                    const std::function<double(std::uint64_t x, int c)>& value)
{
    std::string header = "Nx " + std::to_string(nx) + "\nNy " + std::to_string(ny) + "\nNz " + std::to_string(nz) +
                         "\nEntriesOfImages 3\nImage1:Types double,double,double\n";
    // The data starts at byte 512 whatever the length of the text, which must fit into that. A 2 x
    // 2 x 2 file has 512 + 8 * 24 = 704 bytes.
    header.resize(512, '\0');
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double v = value(x, c);
                    out.write(reinterpret_cast<const char*>(&v), sizeof v);
                }
}

// The target must not exceed 1, or the loop would never end. The last sphere may overshoot it, and
// the standard does not fix how the distribution turns random numbers into positions, so tests
// should compare with the returned fraction.
double writeSphereComposite(const fs::path& path, std::uint64_t n, double target)
{
    tessaro::fft::ColorImage<unsigned char> image(n, n, n, 1e-6, "structure", 0);
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> position(0.0, double(n));
    const double radius = 4.0;
    std::uint64_t filled = 0;
    while (double(filled) < target * double(n * n * n)) {
        const double c[3] = {position(random), position(random), position(random)};
        for (std::uint64_t x = 0; x < n; ++x)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t z = 0; z < n; ++z) {
                    const double p[3] = {x + 0.5, y + 0.5, z + 0.5};
                    double d2 = 0.0;
                    for (int k = 0; k < 3; ++k) {
                        double d = std::fabs(p[k] - c[k]);
                        // Takes the shorter way round the periodic cell: with n = 16, a voxel
                        // centre at 0.5 and a sphere centre at 15.5 are 1 apart, not 15.
                        d = std::min(d, double(n) - d);
                        d2 += d * d;
                    }
                    // Voxels already covered by an earlier sphere are not counted again, which
                    // keeps filled equal to the number of voxels of colour 1.
                    if (d2 <= radius * radius && image.at(x, y, z) == 0) {
                        image.at(x, y, z) = 1;
                        ++filled;
                    }
                }
    }
    image.exportTst(path.string());
    return double(filled) / double(n * n * n);
}

int runCheck(const fs::path& folder, const std::string& script, std::string& output)
{
    // The script is appended at top level, so it starts unindented and can use np and cells, which
    // returns the image, its cell array names and the arrays by name.
    std::ofstream(folder / "check.py") << "import sys\ntry:\n    import numpy as np\n    import vtk\n"
                                          "    from vtk.util.numpy_support import vtk_to_numpy\n"
                                          "except ImportError:\n    sys.exit(77)\n"
                                          "def cells(name):\n"
                                          "    r = vtk.vtkXMLImageDataReader()\n    r.SetFileName(name)\n"
                                          "    r.Update()\n    cd = r.GetOutput().GetCellData()\n"
                                          "    names = [cd.GetArrayName(i) for i in range(cd.GetNumberOfArrays())]\n"
                                          "    return r.GetOutput(), names, {n: vtk_to_numpy(cd.GetArray(n)) for n in names}\n"
                                       << script;
    const std::string command =
        "cd \"" + folder.string() + "\" && \"" + std::string(TESSARO_PYTHON) + "\" check.py > check.out 2>&1";
    const int rc = std::system(command.c_str());
    output = readFile(folder / "check.out");
    // system returns a wait status, not an exit code; -1 stands for a shell that did not exit
    // normally.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Both phases are equal, so the colour of a voxel makes no difference to the material.
const char* const kSolidCubePhases = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                     "Type1 Isotropic\nYoung1 1\nPoisson1 0.3\n";

fs::path solidCubeRun(const std::string& name, const std::string& keys, std::uint64_t nx, std::uint64_t ny,
                      std::uint64_t nz)
{
    const fs::path folder = twoPhaseRun(name, "VOX", "2", kSolidCubePhases,
                                        keys + "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n");
    // Overwrites the two-phase structure from twoPhaseRun, whose deck and material file stay in
    // use.
    tessaro::fft::ColorImage<unsigned char> image(nx, ny, nz, 1e-6, "structure", 0);
    image.fill(1);
    image.exportTst((folder / "structure.tst").string());
    return folder;
}

}  // namespace tessaro::fft::testing
