// Whole runs of the solver program on a sphere composite (about 30 % of
// E 10, nu 0.2 spheres in E 1, nu 0.3; edge 128 or the first argument), a
// fixed number of basic-scheme iterations (20 or the third argument) on the
// given threads (7 or the second argument), each run a child process:
//  - the planner: estimated against measured plans (measured afresh, and
//    from the plans a run before kept), the planning time apart and the
//    iterative solver's seconds per iteration;
//  - the wait policy: the program started bare (the runtime's spinning
//    default) and through the dispatcher (which chooses the policy), alone
//    and with a second copy running at the same time.
//  - with "cases" as the fourth argument instead: the six homogenisation load
//    cases of the unloaded composite (tolerance 1e-4, EnergyAndStrain),
//    the whole run's wall time, its solver, temporary-file and
//    homogenisation seconds, the split of the solver's time (transforms,
//    real-space work) and of the run's (I/O: reading the inputs, temporary
//    and output files), the tracked fields and the peak working set, and
//    the stiffness; further arguments name other solver programs (earlier
//    builds) to time the same way, whose stiffness is compared with the
//    first's, and "Estimate" or "Measure" among them sets the deck's
//    planner (the program's default unless given), "contrast=<E>" the
//    spheres' Young's modulus (10 unless given), "scheme=<word>" (Basic),
//    "method=<word>" (NeumannSeries) and "tolerance=<value>" (1e-4) the
//    deck's, "program=<path>" the first program (a copy of this build's,
//    say, while the tree is rebuilt); "loadedcases" the same under a
//    macroscopic strain (0.01 in XX), whose cases are taken less the step's
//    solution; "thermalcases" the same with both phases expanding (the
//    spheres twice as much) under a temperature change of 2 acting in every
//    case, whose cases are taken less the step's solution and dual;
//    "thermalbasecases" the same with the thermal case besides (increment
//    2), whose dual is that of its difference to the step's solution at the
//    increment alone; "polarizationcases" the unloaded cases of the
//    polarization field.
//  - with "composite <file>" instead: the composite's colours, one byte a
//    voxel, z fastest then y then x, written to the file (for a peer's input).
// Every figure carries the load average. Pin the run with taskset.

#include "tools/fftsolver/driver/benchmark/SphereComposite.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using tessaro::fft::ColorImage;

namespace {

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string deck(int iterations, const std::string& threads, const std::string& extraKeys)
{
    // A tolerance no run reaches: every run makes the same iterations.
    return extraKeys +
           "input:GeometryDescriptionFile structure.tst\ninput:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\n"
           "input:BoxelLengthZ 1e-06\ninput:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\n"
           "output:Verbose 1\ninput:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
           "input:MaxIterationNumber " +
           std::to_string(iterations) +
           "\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-30\n"
           "input:EstimateMemory 0\noutput:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
           "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\n"
           "output:ComputeLoadCaseList none\noutput:StressComponents X\noutput:StrainComponents X\n"
           "output:DisplacementComponents L\noutput:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\n"
           "output:WriteZurFile 0\ninput:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\n"
           "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 0.01,0,0,0,0,0\ninput:MethodList VOX\n"
           "input:MaterParamValues:MaterParamFile materials.cff\ninput:NumberOfThreads " +
           threads + "\n";
}

std::string phases(const std::string& sphereYoung)
{
    return "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 " + sphereYoung +
           "\nPoisson1 0.2\n";
}
const char* const kExpandingPhases = "Materials 2\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 1e-5\n"
                                     "Type1 IsotropicTE\nYoung1 10\nPoisson1 0.2\nAlpha1 2e-5\n";

fs::path prepare(const fs::path& folder, const ColorImage<unsigned char>& structure, const std::string& deckText,
                 const std::string& phaseText = phases("10"))
{
    fs::create_directories(folder);
    std::ostringstream quiet;
    auto* saved = std::cout.rdbuf(quiet.rdbuf());
    structure.exportTst((folder / "structure.tst").string());
    std::cout.rdbuf(saved);
    std::ofstream(folder / "materials.cff") << phaseText;
    std::ofstream(folder / "deck.pde") << deckText;
    return folder;
}

// The run's report values: "\t<key> <value> [unit]" lines of its stdout file.
double reported(const fs::path& folder, const std::string& key)
{
    std::ifstream in(folder / "stdout.txt");
    std::string line;
    const std::string tag = "\t" + key + " ";
    while (std::getline(in, line))
        if (line.rfind(tag, 0) == 0)
            return std::strtod(line.c_str() + tag.size(), nullptr);
    return -1.0;
}

// Started bare or through the dispatcher ("local kestraneVOX deck 1 1 SCRIPT
// folder"); the console goes to files in the folder.
pid_t start(const fs::path& folder, bool viaDispatcher)
{
    std::vector<std::string> args;
    if (viaDispatcher)
        args = {DISPATCHER, "local", "kestraneVOX", (folder / "deck.pde").string(), "1", "1", "SCRIPT",
                folder.string()};
    else
        args = {SOLVER_PROGRAM, (folder / "deck.pde").string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "console.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "console.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

bool finished(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Solve
{
    bool ok = false;
    double planSeconds = -1.0;
    double solverSeconds = -1.0;
    double iterations = -1.0;
};

// The six load cases of the unloaded composite; the deck's tolerance is
// reached well before the iteration limit.
enum class CaseRun { Unloaded, Loaded, Thermal, ThermalBase, Polarization };

// The deck's choices a case run may change (the first occurrence of a key
// in a deck counts, so these stand before the common keys).
struct CaseSettings
{
    std::string planner;  // the program's default when empty
    std::string sphereYoung = "10";
    std::string scheme = "Basic";
    std::string method = "NeumannSeries";
    std::string tolerance = "1e-4";
};

std::string caseDeck(const std::string& threads, CaseRun run, const CaseSettings& settings)
{
    const std::string& planner = settings.planner;
    // The stiffness to the last bit, so that two builds compare closely.
    return (planner.empty() ? std::string() : "input:Solution:PlannerFlag " + planner + "\n") +
           "input:Scheme " + settings.scheme + "\ninput:IterativeMethod " + settings.method +
           "\ninput:StoppingTolerance " + settings.tolerance + "\n" +
           std::string("Postprocessing:EffectiveMatrixPrecision 17\noutput:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                       "output:WriteComputationalCosts 1\n"
                       "output:EquivalencePrinciple EnergyAndStrain\n") +
           (run == CaseRun::Loaded ? "input:MacroscopicLoad 0.01,0,0,0,0,0\n" : "input:MacroscopicLoad 0,0,0,0,0,0\n") +
           (run == CaseRun::Thermal || run == CaseRun::ThermalBase ? "input:MacroscopicTemperatureChange 2\n" : "") +
           (run == CaseRun::ThermalBase
                ? "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n"
                : "") +
           (run == CaseRun::Polarization ? "input:PrimaryUnknown PolarizationEigenstrain\n" : "") +
           deck(1000, threads, "");
}

// Runs the program on the folder's deck, returns its wall seconds and peak
// resident kilobytes (-1 on failure).
std::pair<double, long> timedRun(const fs::path& folder, const std::string& program)
{
    std::vector<std::string> args{program, (folder / "deck.pde").string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "console.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "console.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1.0, -1};
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return {seconds, usage.ru_maxrss};
}

// Every number of the energy stiffness rows ("Matrix:Stiffness:Energy:<row>
// v,v,...") in file order.
std::vector<double> stiffnessValues(const std::string& text)
{
    std::vector<double> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Matrix:Stiffness:Energy:", 0) != 0 || line.find(' ') == std::string::npos)
            continue;
        std::istringstream row(line.substr(line.find(' ') + 1));
        std::string value;
        while (std::getline(row, value, ','))
            values.push_back(std::strtod(value.c_str(), nullptr));
    }
    return values;
}

// The largest difference of two stiffness lists relative to the largest
// entry of the first; -1 when they do not pair up.
double relativeDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.empty() || a.size() != b.size())
        return -1.0;
    double largest = 0.0, difference = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(a[i]));
        difference = std::max(difference, std::abs(a[i] - b[i]));
    }
    return largest > 0.0 ? difference / largest : difference;
}

int runCases(const ColorImage<unsigned char>& composite, const fs::path& root, const std::string& threads,
             CaseRun run, const std::vector<std::string>& programs, const CaseSettings& settings)
{
    const std::string& planner = settings.planner;
    std::string firstMatrix;
    for (const std::string& program : programs) {
        const fs::path folder = prepare(root / "cases", composite, caseDeck(threads, run, settings),
                                        run == CaseRun::Thermal || run == CaseRun::ThermalBase
                                            ? std::string(kExpandingPhases)
                                            : phases(settings.sphereYoung));
        const auto [seconds, peakKB] = timedRun(folder, program);
        // The energy stiffness's C11 and C44, and whether the whole file
        // matches the first program's.
        std::ifstream matrix(folder / "matrix.krf");
        std::string line, text;
        double c11 = 0.0, c44 = 0.0;
        while (std::getline(matrix, line)) {
            text += line + "\n";
            for (int row : {1, 4})
                if (line.rfind("Matrix:Stiffness:Energy:" + std::to_string(row) + " ", 0) == 0) {
                    std::istringstream values(line.substr(line.find(' ')));
                    std::string value;
                    for (int c = 0; c < row && std::getline(values, value, ','); ++c)
                        (row == 1 ? c11 : c44) = std::strtod(value.c_str(), nullptr);
                }
        }
        if (firstMatrix.empty())
            firstMatrix = text;
        const double tracked = reported(folder, "Memory:Estimate");
        std::printf("%s\n  six cases %s wall %7.2f s  solver %7.2f s  temporary files %6.2f s  homogenisation %6.2f s"
                    "  iterations %g\n  tracked %7.0f MB  peak working set %7.0f MB (%.2fx)  C11 %.17g C44 %.17g  matrix file %s  load %s\n",
                    program.c_str(), seconds > 0 ? "ok  " : "FAIL", seconds, reported(folder, "Runtime:IterativeSolver"),
                    reported(folder, "Runtime:TemporaryFiles"), reported(folder, "Runtime:Homogenization"),
                    reported(folder, "Iterations"), tracked / 1024.0, double(peakKB) / 1024.0,
                    tracked > 0 ? double(peakKB) / tracked : 0.0, c11, c44,
                    text == firstMatrix ? "identical to the first" : "DIFFERS from the first", loadAverage().c_str());
        // Where the time goes: the transforms and the rest of the solver,
        // and the run's file work (inputs, temporary files, outputs).
        const double iterations = reported(folder, "Iterations");
        const double fft = reported(folder, "Runtime:IterativeSolverFFT");
        // Every operator application is a transform pair, the iterations'
        // and each case's start (the first fixed-point step, the start
        // residual).
        double products = -1.0;
        {
            const std::string tag = "Scalar:ComputationalCosts:NumberOfMatrixVectorProducts ";
            const auto at = text.find(tag);
            if (at != std::string::npos)
                products = std::strtod(text.c_str() + at + tag.size(), nullptr);
        }
        double io = 0.0;
        for (const char* key : {"Runtime:ReadingInputFile", "Runtime:ReadingTST", "Runtime:ReadingTOF",
                                "Runtime:TemporaryFiles", "Runtime:OutputVTK", "Runtime:OutputZUR"})
            io += std::max(reported(folder, key), 0.0);
        std::printf("  planner %s  transforms %7.2f s (%6.3f s per iteration, %6.3f s per pair of %g)  real-space work"
                    " %7.2f s  I/O %6.2f s  plan+allocation %6.2f s  stiffness vs the first %.2e relative\n",
                    planner.empty() ? "(default)" : planner.c_str(), fft, iterations > 0 ? fft / iterations : 0.0,
                    products > 0 ? fft / products : 0.0, products,
                    reported(folder, "Runtime:IterativeSolverWithoutFFT"), io,
                    reported(folder, "Runtime:MemoryAllocAndFFTInitialize"),
                    relativeDifference(stiffnessValues(firstMatrix), stiffnessValues(text)));
        fs::remove_all(folder);
    }
    return 0;
}

Solve resultOf(const fs::path& folder, bool ok)
{
    Solve s;
    s.ok = ok;
    s.planSeconds = reported(folder, "Runtime:MemoryAllocAndFFTInitialize");
    s.solverSeconds = reported(folder, "Runtime:IterativeSolver");
    s.iterations = reported(folder, "Iterations");
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    const std::string threads = argc > 2 ? argv[2] : "7";
    const std::string mode = argc > 3 ? argv[3] : "";
    const CaseRun run = mode == "loadedcases"         ? CaseRun::Loaded
                        : mode == "thermalcases"      ? CaseRun::Thermal
                        : mode == "thermalbasecases"  ? CaseRun::ThermalBase
                        : mode == "polarizationcases" ? CaseRun::Polarization
                                                      : CaseRun::Unloaded;
    const bool cases =
        mode == "cases" || mode == "loadedcases" || mode == "thermalcases" || mode == "thermalbasecases" ||
        mode == "polarizationcases";
    if (mode == "composite") {
        if (argc < 5 || n < 2) {
            std::fprintf(stderr, "usage: %s edge threads composite <file>\n", argv[0]);
            return 1;
        }
        const ColorImage<unsigned char> composite = tessaro::fft::benchmark::spheres(n, 0.30);
        std::vector<unsigned char> bytes;
        bytes.reserve(n * n * n);
        for (std::uint64_t x = 0; x < n; ++x)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t z = 0; z < n; ++z)
                    bytes.push_back(composite.at(x, y, z));
        std::ofstream out(argv[4], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return out ? 0 : 1;
    }
    const int iterations = cases ? 1 : argc > 3 ? std::atoi(argv[3]) : 20;
    if (n < 2 || iterations < 1 || std::atoi(threads.c_str()) < 1) {
        std::fprintf(stderr,
                     "usage: %s [edge >= 2] [threads >= 1] [iterations >= 1 | cases | loadedcases | thermalcases | "
                     "thermalbasecases | polarizationcases [other program ...] [Estimate | Measure] [contrast=E] "
                     "[scheme=word] [method=word] [tolerance=value] [program=path] | composite file]\n",
                     argv[0]);
        return 1;
    }
    char pattern[] = "/tmp/tessaro-solverrun-benchmark-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path root = pattern;
    // A settings folder of the benchmark's own: it exists only once the
    // planner runs below create it.
    setenv("TESSARO_SETTINGS_DIR", (root / "settings").c_str(), 1);

    const ColorImage<unsigned char> composite = tessaro::fft::benchmark::spheres(n, 0.30);
    if (cases) {
        std::printf("grid %llu^3, %s threads, six load cases%s, load %s\n", (unsigned long long)n, threads.c_str(),
                    run == CaseRun::Loaded         ? " under a macroscopic strain"
                    : run == CaseRun::Thermal      ? " under an acting temperature change"
                    : run == CaseRun::ThermalBase  ? " and the thermal case under an acting temperature change"
                    : run == CaseRun::Polarization ? " of the polarization field"
                                                   : "",
                    loadAverage().c_str());
        std::vector<std::string> programs{SOLVER_PROGRAM};
        CaseSettings settings;
        for (int a = 4; a < argc; ++a) {
            const std::string word = argv[a];
            const auto value = [&](const char* key) {
                const std::string prefix = std::string(key) + "=";
                return word.rfind(prefix, 0) == 0 ? word.substr(prefix.size()) : std::string();
            };
            if (word == "Estimate" || word == "Measure")
                settings.planner = word;
            else if (!value("contrast").empty())
                settings.sphereYoung = value("contrast");
            else if (!value("scheme").empty())
                settings.scheme = value("scheme");
            else if (!value("method").empty())
                settings.method = value("method");
            else if (!value("tolerance").empty())
                settings.tolerance = value("tolerance");
            else if (!value("program").empty())
                programs.front() = value("program");
            else
                programs.push_back(word);
        }
        std::printf("spheres' Young's modulus %s, scheme %s, method %s, tolerance %s\n", settings.sphereYoung.c_str(),
                    settings.scheme.c_str(), settings.method.c_str(), settings.tolerance.c_str());
        const int status = runCases(composite, root, threads, run, programs, settings);
        std::error_code ignored;
        fs::remove_all(root, ignored);
        return status;
    }
    std::printf("grid %llu^3, %s threads, %d iterations, load %s\n", (unsigned long long)n, threads.c_str(),
                iterations, loadAverage().c_str());

    // The planner, with the dispatcher's wait policy. Measured plans are kept
    // in the settings folder once it exists.
    unsetenv("OMP_WAIT_POLICY");
    unsetenv("GOMP_SPINCOUNT");
    struct Planner
    {
        const char* label;
        const char* keys;
        bool settingsFolder;
    };
    for (const Planner& p : {Planner{"Estimate", "input:Solution:PlannerFlag Estimate\n", false},
                             Planner{"default, nothing kept", "", false},
                             Planner{"default, first kept", "", true},
                             Planner{"default, kept plans", "", true}}) {
        if (p.settingsFolder)
            fs::create_directories(root / "settings");
        const fs::path folder = prepare(root / "plan", composite, deck(iterations, threads, p.keys));
        const Solve s = resultOf(folder, finished(start(folder, true)));
        std::printf("planner %-22s %s plan+allocation %6.2f s  solver %6.2f s  %6.3f s per iteration (%g)  "
                    "load %s\n",
                    p.label, s.ok ? "ok  " : "FAIL", s.planSeconds, s.solverSeconds,
                    s.iterations > 0 ? s.solverSeconds / s.iterations : 0.0, s.iterations, loadAverage().c_str());
        fs::remove_all(folder);
    }

    // The wait policy: bare start is the runtime's default.
    for (bool viaDispatcher : {false, true}) {
        const char* how = viaDispatcher ? "dispatcher" : "bare      ";
        const fs::path alone = prepare(root / (std::string("alone") + how), composite, deck(iterations, threads, ""));
        const Solve quiet = resultOf(alone, finished(start(alone, viaDispatcher)));
        std::printf("%s alone         solver %6.2f s %s  load %s\n", how, quiet.solverSeconds,
                    quiet.ok ? "" : "FAIL", loadAverage().c_str());
        const fs::path a = prepare(root / (std::string("pairA") + how), composite, deck(iterations, threads, ""));
        const fs::path b = prepare(root / (std::string("pairB") + how), composite, deck(iterations, threads, ""));
        const pid_t pa = start(a, viaDispatcher);
        const pid_t pb = start(b, viaDispatcher);
        const bool okA = finished(pa);
        const bool okB = finished(pb);
        const Solve first = resultOf(a, okA), second = resultOf(b, okB);
        std::printf("%s two at once   solver %6.2f s / %6.2f s %s  load %s\n", how, first.solverSeconds,
                    second.solverSeconds, okA && okB ? "" : "FAIL", loadAverage().c_str());
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
