// Strong scaling of the MPI solver program on a random fibre structure (10 %
// solid, fixed seed): Stokes SIMPLE with the FFT pressure correction,
// Navier-Stokes SIMPLE and HEAT, each run for a fixed number of iterations
// by the serial program on one thread and by the MPI program on every rank
// count asked for. Each run goes twice, for N and for 2N iterations; per
// iteration is the difference of the iteration loop's timer row
// ("EFVsimple::EFVsolversource()", "Linear_system::bicgstab_solver", as rank 0
// prints them) over the difference of the log map's "Iterations", so the
// loop's own set-up (plans, coefficients, jump scan) does not count;
// efficiency is T1 / (P * TP) against the one-rank run. The log's "memory" figure is the
// solver's estimate; a line below compares it with the tracked peak ("MemoryUsage" of the
// results) and the largest resident set of any process of the run.
//
// Run it pinned, e.g. taskset -c 8-14 mpi_scaling_benchmark 256 1,2,4: the
// ranks inherit the pinning (mpirun binds nothing itself here).
//
// Usage: mpi_scaling_benchmark [edge, default 256] [ranks, default 1,2,4,8]
//        [SIMPLE iterations N, default 10] [HEAT iterations N, default 20]
//        [repeats, default 1: each run that often, the fastest loop counts]
#include "tools/pdesolver/explicitjump/benchmark/FibreStructure.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Run
{
    double perIteration = -1.0;
    double iterations = 0.0;
    double loopSeconds = 0.0;
    double memoryKB = 0.0;   // the log's "Memory" line: the solver's estimate
    double estimateKB = 0.0; // the solver's "Estimated memory" line
    double trackedBytes = 0.0; // "MemoryUsage" of a flow run: tracked peaks, summed
    long maxResidentKB = 0; // largest of the run's processes
    double result = 0.0;    // permeability or conductivity of the results file
    bool ok = false;
};

// The number after "  <key>" on a line of text, or -1.
double logValue(const std::string& text, const std::string& key)
{
    const std::size_t at = text.rfind("\n  " + key + " ");
    if (at == std::string::npos)
        return -1.0;
    return std::atof(text.c_str() + at + 3 + key.size());
}

// The seconds of a timer row ">>> name ... --  12.3s (n calls)", or -1.
double timerSeconds(const std::string& text, const std::string& name)
{
    std::size_t at = text.find(">>> " + name + " ");
    // The MPI build names its solver timers with the call's parentheses.
    if (at == std::string::npos)
        at = text.find(">>> " + name + "() ");
    if (at == std::string::npos)
        return -1.0;
    at = text.find("--", at);
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + 2);
}

double resultValue(const fs::path& file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + " ", 0) == 0)
            return std::atof(line.c_str() + key.size() + 1);
    return 0.0;
}

// The "Estimated memory: <n> GB|MB|KB" line in KB, or -1.
double estimatedKB(const std::string& text)
{
    const std::string key = "Estimated memory:";
    const std::size_t at = text.rfind(key);
    if (at == std::string::npos)
        return -1.0;
    char unit[3] = {};
    double value = 0.0;
    if (std::sscanf(text.c_str() + at + key.size(), "%lf %2s", &value, unit) != 2)
        return -1.0;
    const std::string u = unit;
    return u == "GB" ? value * 1048576.0 : u == "MB" ? value * 1024.0 : value;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double loadAverage()
{
    double load = -1.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(f);
    }
    return load;
}

// Runs the command in folder with its output in out.txt; the children's
// largest resident set comes from wait4.
Run runCommand(const fs::path& folder, const std::string& command, const std::string& resultKey,
               const std::string& loopTimer)
{
    Run run;
    const std::string line = "cd '" + folder.string() + "' && " + command + " > out.txt 2>&1";
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.maxResidentKB = usage.ru_maxrss;
    const std::string out = readText(folder / "out.txt");
    const double total = timerSeconds(out, loopTimer);
    run.iterations = logValue(out, "Iterations");
    run.memoryKB = logValue(out, "Memory");
    run.estimateKB = estimatedKB(out);
    run.loopSeconds = total;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && total > 0 && run.iterations > 0;
    if (!run.ok)
        std::fprintf(stderr, "%s failed (status %d):\n%s\n", command.c_str(), status,
                     out.substr(out.size() > 2000 ? out.size() - 2000 : 0).c_str());
    run.result = resultValue(folder / "results.txt", resultKey);
    run.trackedBytes = resultValue(folder / "results.txt", "MemoryUsage");
    return run;
}

// The deck with @N@ replaced by the iteration count and the process count.
std::string deckFor(const std::string& deck, int iterations, int processes)
{
    std::string text = deck;
    text.replace(text.find("@N@"), 3, std::to_string(iterations));
    return text + "NumberOfProcesses " + std::to_string(processes) + "\n";
}

// The runs for N and for 2N iterations, `repeats` times each: per iteration
// from the difference of the fastest loop of each count. On a shared machine
// other jobs only ever add time; the difference of single runs can even come
// out negative, and the least of such differences is biased low.
int repeats = 1;
Run timedRun(const fs::path& folder, const std::string& command, const std::string& deck, int iterations,
             int processes, const std::string& resultKey, const std::string& loopTimer)
{
    auto fastest = [&](int count) {
        Run best;
        for (int r = 0; r < repeats; ++r) {
            std::ofstream(folder / "run.pde") << deckFor(deck, count, processes);
            const Run run = runCommand(folder, command + " run.pde", resultKey, loopTimer);
            if (r == 0 || (run.ok && (!best.ok || run.loopSeconds < best.loopSeconds)))
                best = run;
        }
        return best;
    };
    const Run shorter = fastest(iterations);
    Run longer = fastest(2 * iterations);
    longer.ok = longer.ok && shorter.ok && longer.iterations > shorter.iterations;
    longer.perIteration = longer.ok ? (longer.loopSeconds - shorter.loopSeconds) / (longer.iterations - shorter.iterations)
                                    : -1.0;
    return longer;
}

// Memory against the solver's own estimate (the sum over the processes):
// the tracked peak of a flow run (also summed; HEAT reports none) and the
// largest process's resident set against its share of the estimate.
void printMemory(const Run& run, int processes)
{
    if (run.estimateKB <= 0)
        return;
    std::printf("%21s estimate %.0f MB:", "", run.estimateKB / 1024.0);
    if (run.trackedBytes > 0)
        std::printf(" tracked peak %.0f MB = %.3f of it,", run.trackedBytes / 1048576.0,
                    run.trackedBytes / 1024.0 / run.estimateKB);
    std::printf(" largest resident set %.2f of estimate / %d\n",
                static_cast<double>(run.maxResidentKB) * processes / run.estimateKB, processes);
}

struct Case
{
    const char* label;
    std::string deck;
    const char* resultKey;
    const char* loopTimer;
    bool heat = false;
};

} // namespace

int main(int argc, char** argv)
{
    using namespace tessaro::pdesolver::benchmark;
    const std::int64_t n = argc > 1 ? std::atoll(argv[1]) : 256;
    std::vector<int> ranks;
    {
        std::stringstream list(argc > 2 ? argv[2] : "1,2,4,8");
        std::string item;
        while (std::getline(list, item, ','))
            ranks.push_back(std::atoi(item.c_str()));
    }
    const int simpleIterations = argc > 3 ? std::atoi(argv[3]) : 10;
    const int heatIterations = argc > 4 ? std::atoi(argv[4]) : 20;
    repeats = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;

    const fs::path folder = fs::temp_directory_path() / "mpi_scaling_benchmark";
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeTst((folder / "s.tst").string(), fibreStructure(n, 10), static_cast<std::uint64_t>(n));
    std::ofstream(folder / "beta.txt") << "Materials 2\nBeta0 1\nBeta1 10\n";

    const std::string flow = "GeometryDescriptionFile s.tst\nFlowDirection z\nMaxIterationNumber @N@"
                             "\nUseMaxIterations true\nStoppingTolerance 1e-30\nStoppingToleranceType Residual\n"
                               "NumberOfCheckPoints 1\nVoxelLength 1e-6\nPhysicalViscosity 1e-3\n"
                               "PhysicalDensity 1000\nPressureDifference 0.2\nSolutionOutputFile out.vap\n"
                               "ResultsFileName results.txt\n";
    const std::vector<Case> cases = {
        {"Stokes SIMPLE-FFT", "Equation STOKES_DUROZOZUV\n" + flow, "PhysicalFlowPermeabilitiesZ", "EFVsimple::EFVsolversource()"},
        {"Navier-Stokes SIMPLE", "Equation NAVIERSTOKES_DUROZOZUV\nRelaxationVelocity 0.5\nRelaxationPressure 0.5\n" + flow,
         "PhysicalFlowPermeabilitiesZ", "EFVsimple::EFVsolversource()"},
        {"HEAT", "Equation HEAT\nGeometryDescriptionFile s.tst\nMaterialBetaFile beta.txt\nComputationDirection x\n"
                 "StoppingTolerance 1e-30\nStoppingToleranceType ExplicitJump\nUseMaxIterations true\nMaxIterationNumber @N@"
                 "\nSolutionOutputFile out.hht\nResultsFileName results.txt\n",
         "EffectiveCoefficient0", "Linear_system::bicgstab_solver", true},
    };

    std::printf("MPI scaling on a %lld^3 fibre structure (10 %% solid); load %.1f\n", static_cast<long long>(n),
                loadAverage());
    const std::string environment = "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 "
                                    "OMPI_MCA_rmaps_base_oversubscribe=1 OMP_NUM_THREADS=1 OMP_WAIT_POLICY=PASSIVE ";
    for (const Case& c : cases) {
        const int iterations = c.heat ? heatIterations : simpleIterations;
        const Run serial = timedRun(folder, environment + TESSARO_PDESOLVER_PROGRAM, c.deck, iterations, 1, c.resultKey,
                                    c.loopTimer);
        std::printf("%-21s serial, 1 thread: %.4f s per iteration (%g iterations), memory %.0f MB, max RSS %ld MB, "
                    "result %.9e; load %.1f\n",
                    c.label, serial.perIteration, serial.iterations, serial.memoryKB / 1024.0,
                    serial.maxResidentKB / 1024, serial.result, loadAverage());
        printMemory(serial, 1);
        double one = -1.0;
        for (int p : ranks) {
            const Run run = timedRun(folder,
                                     environment + "mpirun --bind-to none -np " + std::to_string(p) + " "
                                         TESSARO_PDESOLVER_MPI_PROGRAM,
                                     c.deck, iterations, p, c.resultKey, c.loopTimer);
            if (p == 1)
                one = run.perIteration;
            std::printf("%-21s %d rank%s: %.4f s per iteration (%g iterations)", c.label, p, p == 1 ? " " : "s",
                        run.perIteration, run.iterations);
            if (p == 1 && serial.perIteration > 0)
                std::printf(", %.2f x serial", run.perIteration / serial.perIteration);
            if (one > 0 && run.perIteration > 0)
                std::printf(", efficiency %.2f", one / (p * run.perIteration));
            std::printf(", memory %.0f MB, max RSS per process %ld MB, result %.9e; load %.1f\n",
                        run.memoryKB / 1024.0, run.maxResidentKB / 1024, run.result, loadAverage());
            printMemory(run, p);
            std::fflush(stdout);
        }
    }
    fs::remove_all(folder);
    return 0;
}
