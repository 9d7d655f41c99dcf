// Times whole scheme iterations (law sweep and transform pair) through the
// solver program: a seeded two-phase structure of n³ voxels (128, or the edge
// given as the first argument; the thread count is the second, default 4,
// and the iteration limit of a load step the third, default 50),
// about 30 % spheres of E 10, nu 0.2 in E 1, nu 0.3, strain formulation,
// ten load steps of uniaxial strain up to 0.01 in one run, for "LE", "LVE"
// (three branches), "LED" and a linear user routine in Fortran compiled by
// the run. Each run reports its iterations and iterative-solver time from
// the program's log map; the figure is their quotient, and the ratio to
// "LE" per iteration.

#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/materials/umat/tests/UserRoutineSources.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; run passes it on, so the solver inherits the
// benchmark's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Drops spheres at random centres until 30 % of the voxels have colour 1. Spheres may overlap and
// continue periodically through the faces of the box.
void writeStructure(const fs::path& file, std::uint64_t n)
{
    tessaro::fft::ColorImage<unsigned char> image(n, n, n, 1e-6, "structure", 0);
    // The fixed seed gives all cases of a run the same structure, so their times can be compared.
    std::mt19937 random(20261220);
    std::uniform_real_distribution<double> position(0.0, double(n));
    // For n = 128 the radius is 12.8 and a sphere holds about 8,800 voxels, so at least 72 spheres
    // are needed for the 629,146 voxels wanted.
    const double radius = double(n) / 10.0;
    std::uint64_t filled = 0;
    // The remainder of a negative number is negative or zero in C++, hence the added n and second
    // remainder: for n = 128, -3 becomes 125 and 130 becomes 2.
    const auto wrap = [n](std::int64_t i) { return std::uint64_t((i % std::int64_t(n) + std::int64_t(n)) % std::int64_t(n)); };
    // Tested only between spheres, so the last one may overshoot the share by up to its own
    // volume.
    while (double(filled) < 0.3 * double(n * n * n)) {
        const double c[3] = {position(random), position(random), position(random)};
        const std::int64_t r = std::int64_t(std::ceil(radius));
        for (std::int64_t x = std::int64_t(c[0]) - r; x <= std::int64_t(c[0]) + r; ++x)
            for (std::int64_t y = std::int64_t(c[1]) - r; y <= std::int64_t(c[1]) + r; ++y)
                for (std::int64_t z = std::int64_t(c[2]) - r; z <= std::int64_t(c[2]) + r; ++z) {
                    // The distance uses the unwrapped voxel centre and only the access below is
                    // wrapped; that is what carries a sphere over to the opposite face.
                    const double d2 = (x + 0.5 - c[0]) * (x + 0.5 - c[0]) + (y + 0.5 - c[1]) * (y + 0.5 - c[1]) +
                                      (z + 0.5 - c[2]) * (z + 0.5 - c[2]);
                    unsigned char& v = image.at(wrap(x), wrap(y), wrap(z));
                    // Counting only voxels still 0 keeps the filled number exact where spheres
                    // overlap.
                    if (d2 <= radius * radius && v == 0) {
                        v = 1;
                        ++filled;
                    }
                }
    }
    image.exportTst(file.string());
}

// Builds the first part of the deck and leaves the input element open; deck appends the materials
// and closes it.
std::string keys(int threads, int maxIterations)
{
    std::ostringstream k;
    // The load table holds a time followed by six components. Linear interpolation between time 0
    // and time 10 puts the first component at 0.003 in step 3 and at 0.01 in the last step.
    k << "<input><GeometryDescriptionFile>structure.tst</GeometryDescriptionFile><BoxelLengthX>1e-06</BoxelLengthX>"
         "<BoxelLengthY>1e-06</BoxelLengthY><BoxelLengthZ>1e-06</BoxelLengthZ><BoxelUnits>m</BoxelUnits>"
         "<MaterParamValues><EModulUnit>GPa</EModulUnit></MaterParamValues><Scheme>Basic</Scheme>"
         "<IterativeMethod>NeumannSeries</IterativeMethod><StoppingTolerance>1e-4</StoppingTolerance>"
         "<MaxIterationNumber>"
      << maxIterations << "</MaxIterationNumber><MaxRunTime>24</MaxRunTime><EstimateMemory>0</EstimateMemory>"
         "<MethodList>VOX</MethodList><ProblemFormulation>Strain</ProblemFormulation>"
         "<SolverTimeStepType>UserDefined</SolverTimeStepType><SolverTimeSteps>0,1,2,3,4,5,6,7,8,9,10"
         "</SolverTimeSteps><MacroscopicLoadType>LinearInterpolation</MacroscopicLoadType>"
         "<MacroscopicLoad>0,0,0,0,0,0,0;10,0.01,0,0,0,0,0</MacroscopicLoad><NumberOfThreads>"
      << threads
      << "</NumberOfThreads><Solution><maxIterNR>20</maxIterNR><ConvergenceCriterionNR>1e-8"
         "</ConvergenceCriterionNR></Solution>";
    return k.str();
}

std::string material(int number, const std::string& type, const std::string& parameters)
{
    return "<Material><MaterNumber>" + std::to_string(number) + "</MaterNumber><MaterName>Material " +
           std::to_string(number) + "</MaterName><Type>" + type + "</Type><MaterialParameters>" + parameters +
           "</MaterialParameters></Material>";
}

// The Material elements from material are concatenated by the caller and wrapped here in one outer
// Material element.
std::string deck(int threads, int maxIterations, const std::string& materials)
{
    return "<kestrane>" + keys(threads, maxIterations) + "<MaterialData><MaterParamFile>unused.xml</MaterParamFile><Material>" +
           materials +
           "</Material></MaterialData></input><output><Verbose>0</Verbose><SaveRestartFile>restart.zuz"
           "</SaveRestartFile><WriteEffectiveMatrix>0</WriteEffectiveMatrix><EffectiveMatrixFileName>matrix.krf"
           "</EffectiveMatrixFileName><ComputeAllLoadCases>0</ComputeAllLoadCases><ComputeLoadCaseList>none"
           "</ComputeLoadCaseList><StressComponents>X</StressComponents><StrainComponents>X</StrainComponents>"
           "<DisplacementComponents>L</DisplacementComponents><EquivalencePrinciple>Strain</EquivalencePrinciple>"
           "<WriteZurFile>0</WriteZurFile><WriteSolutionVtk>0</WriteSolutionVtk>"
           "</output></kestrane>";
}

// Starts the solver on the folder's deck and waits for it. Returns its exit code, -1 if it could
// not be started, or 1000 plus the signal number if a signal ended it, so 1011 for signal 11; exit
// codes end at 255 and cannot collide with these.
int run(const fs::path& folder)
{
    // The strings must outlive the spawn call, because argv points into their buffers.
    std::string program = SOLVER_PROGRAM, argument = (folder / "deck.xml").string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to a file because main reads the iteration count and solver time from
    // it afterwards.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "console.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "console.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Reads the number after the first occurrence of a key, or gives -1 if the key is absent. The tab
// before and the space after the key keep it from matching part of a longer key, and the 2 skips
// just these two characters: a match at 5 for the ten letters of Iterations puts the number at 17.
double logValue(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find("\t" + key + " ");
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + key.size() + 2);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 4;
    const int maxIterations = argc > 3 ? std::atoi(argv[3]) : 50;
    // The process id separates the folders of benchmarks running at the same time.
    const fs::path root = fs::temp_directory_path() / ("tessaro-lawiteration-" + std::to_string(getpid()));
    fs::create_directories(root);
    const std::string matrix = "<E>1</E><nu>0.3</nu>", sphere = "<E>10</E><nu>0.2</nu>";
    const std::string branches = "<gamma>0.5,0.3,0.2</gamma><tau>1,2,5</tau>";
    const std::string damage = "<DamageThreshold>0.008</DamageThreshold><DamageHardeningModulus>20"
                               "</DamageHardeningModulus>";
    struct Case
    {
        const char* name;
        std::string materials;
    };
    // LE must stay first, since the loop takes entry 0 as the reference for the ratios.
    const Case cases[] = {
        {"LE", material(0, "LE", matrix) + material(1, "LE", sphere)},
        {"LVE", material(0, "LVE", matrix + branches) + material(1, "LVE", sphere + branches)},
        {"LED", material(0, "LED", matrix + damage) + material(1, "LED", sphere + damage)},
        {"UMAT (Fortran, linear)",
         material(0, "UMAT", "<UMat>linear.f</UMat><Parameters>E,1;nu,0.3</Parameters>") +
             material(1, "UMAT", "<UMat>linear.f</UMat><Parameters>E,10;nu,0.2</Parameters>")},
    };
    std::printf("%llu^3 voxels, %d threads, ten load steps\n", static_cast<unsigned long long>(n), threads);
    // Stays 0 if the LE run fails; the ratio of the other cases then prints as 0.00 instead of
    // dividing by it.
    double reference = 0.0;
    int status = 0;
    for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const fs::path folder = root / ("case" + std::to_string(i));
        fs::create_directories(folder);
        writeStructure(folder / "structure.tst", n);
        // Each temporary stream is closed at the end of its statement, so both files are complete
        // on disk before run starts the solver. The routine is written for all cases, though only
        // the UMAT materials name it.
        std::ofstream(folder / "linear.f") << tessaro::fft::testing::kFortranLinearRoutine;
        std::ofstream(folder / "deck.xml") << deck(threads, maxIterations, cases[i].materials);
        // A failure is noted in the exit code and the remaining cases still run.
        if (run(folder) != 0) {
            std::printf("%-24s run failed, see %s\n", cases[i].name, folder.c_str());
            status = 1;
            continue;
        }
        std::ifstream in(folder / "console.out");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const double iterations = logValue(text, "Iterations"), solver = logValue(text, "Runtime:IterativeSolver");
        // A log without an iteration count gives -1 here, which shows as -1000.0 ms below; 12.5 s
        // over 400 iterations would show as 31.2 or 31.3 ms.
        const double perIteration = iterations > 0 ? solver / iterations : -1.0;
        if (i == 0)
            reference = perIteration;
        std::printf("%-24s %6.0f iterations %8.2f s  %8.1f ms per iteration  %5.2fx LE\n", cases[i].name,
                    iterations, solver, 1e3 * perIteration, reference > 0 ? perIteration / reference : 0.0);
        // Shows each result as soon as its case is done, also when the output goes to a pipe or
        // file and is block buffered.
        std::fflush(stdout);
        // Frees the structure and solver output before the next case writes its own.
        fs::remove_all(folder);
    }
    // A failed run keeps its folder for a look.
    if (status == 0)
        fs::remove_all(root);
    return status;
}
