// The solver program's memory estimate against its real peak: a random
// sphere composite (fixed seed, about 30 % of E 10, nu 0.2 spheres in E 1,
// nu 0.3; edge 128 or the first argument) solved once per iterative method
// under a strain step, each run in a child process. Prints the estimate and
// the real use of the run's report, the child's peak resident set, and the
// peak of an 8 x 2 x 2 run (the program's own image, which no estimate of
// the fields holds).

#include "tools/fftsolver/driver/benchmark/SphereComposite.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The child process gets this environment unchanged through posix_spawn.
extern char** environ;

namespace fs = std::filesystem;
using tessaro::fft::ColorImage;
using tessaro::fft::benchmark::spheres;

namespace {

// The deck is the same for each run but for the method, with VTK, ZUR and effective-matrix output
// switched off. The thread count is appended by prepare.
std::string deck(const std::string& method)
{
    return "input:GeometryDescriptionFile structure.tst\ninput:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\n"
           "input:BoxelLengthZ 1e-06\ninput:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\n"
           "output:Verbose 1\ninput:IterativeMethod " +
           method +
           "\ninput:Scheme Basic\ninput:MaxIterationNumber 30\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-4\n"
           "input:EstimateMemory 0\noutput:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
           "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\n"
           "output:ComputeLoadCaseList none\noutput:StressComponents X\noutput:StrainComponents X\n"
           "output:DisplacementComponents L\noutput:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\n"
           "output:WriteZurFile 0\ninput:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\n"
           "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 0.01,0,0,0,0,0\ninput:MethodList VOX\n"
           "input:MaterParamValues:MaterParamFile materials.cff\n";
}

struct Run
{
    // Stays -1 when the program could not be started, which main reports like any other non-zero
    // status.
    int status = -1;
    long peakKB = 0;
    long estimateKB = 0;
    long realKB = 0;
};

// Reads the number right after the first occurrence of the label; strtol skips leading blanks and
// stops at the unit, so a label followed by "   2048 KB" gives 2048. A log without the label gives
// -1.
long reportedKB(const std::string& log, const std::string& label)
{
    const auto at = log.find(label);
    return at == std::string::npos ? -1 : std::strtol(log.c_str() + at + label.size(), nullptr, 10);
}

Run runProgram(const fs::path& folder)
{
    // Both strings must outlive the spawn call, because argv points into their buffers.
    std::string program = SOLVER_PROGRAM, argument = (folder / "deck.pde").string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's console output goes to files in its folder, which keeps the benchmark's own
    // table readable.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "console.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "console.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Run r;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. RUSAGE_CHILDREN would give the largest peak of all
    // children so far and hide a smaller later run.
    wait4(pid, &status, 0, &usage);
    // An exit code is kept as it is, and a signal is shifted out of the range of exit codes: a
    // child ended by signal 9 gives 1009.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    // On Linux ru_maxrss is in kilobytes, the unit of the reported values it is compared with.
    r.peakKB = usage.ru_maxrss;
    // The report is read from stdout.txt in the run's folder, not from the redirected console.out.
    std::ifstream in(folder / "stdout.txt");
    std::stringstream log;
    log << in.rdbuf();
    r.estimateKB = reportedKB(log.str(), " - Memory usage estimate");
    r.realKB = reportedKB(log.str(), " - Memory usage real");
    return r;
}

fs::path prepare(const fs::path& root, const std::string& name, const ColorImage<unsigned char>& structure,
                 const std::string& method, const std::string& threads)
{
    const fs::path folder = root / name;
    fs::create_directories(folder);
    // Swallows what the export prints to std::cout. The old buffer must be put back before quiet
    // is destroyed, or std::cout would point to a dead buffer.
    std::ostringstream quiet;
    auto* saved = std::cout.rdbuf(quiet.rdbuf());
    structure.exportTst((folder / "structure.tst").string());
    std::cout.rdbuf(saved);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the program is started. The type numbers 0 and 1 are the values stored in the
    // structure's voxels.
    std::ofstream(folder / "materials.cff") << "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                               "Type1 Isotropic\nYoung1 10\nPoisson1 0.2\n";
    std::ofstream(folder / "deck.pde") << deck(method) << "input:NumberOfThreads " << threads << "\n";
    return folder;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    const std::string threads = argc > 2 ? argv[2] : "4";
    // A writable array, since mkdtemp replaces the X characters in place; the root path is
    // therefore taken from it after the call.
    char pattern[] = "/tmp/tessaro-memory-benchmark-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path root = pattern;

    // Half of the 32 voxels are set to each material, so the small run uses both entries of the
    // material file as the large ones do.
    ColorImage<unsigned char> tiny(8, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 8; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                tiny.at(x, y, z) = x < 4 ? 0 : 1;
    const Run image = runProgram(prepare(root, "image", tiny, "NeumannSeries", threads));
    std::printf("program image (8 x 2 x 2 run): peak %ld KB\n", image.peakKB);

    const ColorImage<unsigned char> composite = spheres(n, 0.30);
    std::printf("grid %llu^3, %s threads\n", (unsigned long long)n, threads.c_str());
    // Each method has a folder of its own name, so no run reads the report of another.
    for (const char* method : {"NeumannSeries", "CG", "slowCG", "BiCGSTAB"}) {
        const Run r = runProgram(prepare(root, method, composite, method, threads));
        // A run that failed gets its status printed instead of ratios, and the other methods still
        // run.
        if (r.status != 0) {
            std::printf("%-14s exit %d\n", method, r.status);
            continue;
        }
        // For example, an estimate of 1000000 KB, a peak of 1100000 KB and an image of 50000 KB
        // print 1.100x and, less the image, 1.050x.
        std::printf("%-14s estimate %8ld KB, report's real %8ld KB, peak %8ld KB = %.3fx the estimate; "
                    "less the image %.3fx\n",
                    method, r.estimateKB, r.realKB, r.peakKB, double(r.peakKB) / double(r.estimateKB),
                    double(r.peakKB - image.peakKB) / double(r.estimateKB));
    }
    // A failed clean-up is ignored, since the results are already printed.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
