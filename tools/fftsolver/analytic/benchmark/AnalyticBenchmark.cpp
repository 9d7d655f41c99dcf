// Times the analytic-approximation solver on two object files:
//  - 1,000 equal oblate ellipsoids of random orientation (one group: one
//    Eshelby quadrature, rotated per object) against one quadrature alone;
//  - 10,000 short fibres of distinct lengths (10,000 groups, closed-form
//    tensors).
// Usage: tessaro_fftanalytic_benchmark [work folder]  (default: a folder
// below the system's temporary folder, removed afterwards).

#include "tools/fftsolver/materials/EshelbyTensor.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; run() passes it on so that the child gets this
// process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Starts the solver on one deck, waits for it and returns its exit code, or -1 if it could not be
// started or was ended by a signal.
int run(const std::string& deck)
{
    // argv needs writable characters, so the path and the deck name are copied into local strings
    // that outlive the spawn call.
    std::string program = ANALYTIC_PROGRAM, argument = deck;
    char* argv[] = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 0, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, and it takes argv[0] as a path without
    // searching PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both benchmarks share these laws and fractions; only the method list differs. The stream
// temporaries close at the end of their statements, so the files are complete before the solver
// starts.
void writeDeck(const fs::path& folder, const std::string& methods)
{
    std::ofstream(folder / "materials.cff")
        << "Type0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 10\nPoisson1 0.2\n";
    std::ofstream(folder / "deck.pde") << "input:MaterParamValues:EModulUnit GPa\n"
                                       << "input:VolumeFractions 0.85 0.15\n"
                                       << "input:InputTadFile objects.tad\n"
                                       << "input:MatrixColor 0\n"
                                       << "output:Verbose 0\n"
                                       << "output:EffectiveMatrixFileName matrix.txt\n"
                                       << "input:MethodList " << methods << "\n"
                                       << "input:MaterParamValues:MaterParamFile materials.cff\n";
}

// The count has to equal the number of Object blocks the caller appends, which are numbered from
// 1.
std::string header(std::size_t count)
{
    return "NumberOfObjects " + std::to_string(count) +
           "\n<Domain>\nOriginX 0\nOriginY 0\nOriginZ 0\nPeriodicX 1\nPeriodicY 1\nPeriodicZ 1\n"
           "VoxelLength 1\nNX 1000\nNY 1000\nNZ 1000\n</Domain>\n";
}

// Wall time of the whole child process, so its start-up, reading and writing are included. A
// nonzero exit code is reported on stderr and the time is returned all the same.
double timedRun(const fs::path& folder, const char* what)
{
    const Clock::time_point start = Clock::now();
    const int code = run((folder / "deck.pde").string());
    const double seconds = secondsSince(start);
    if (code != 0)
        std::cerr << what << ": the program ended with " << code << "\n";
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    // Without an argument the folder is the benchmark's own and is removed at the end; the process
    // id in its name keeps simultaneous runs apart. A folder given by the user is kept.
    const bool own = argc < 2;
    const fs::path work = own ? fs::temp_directory_path() / ("tessaro_analytic_benchmark_" + std::to_string(getpid()))
                              : fs::path(argv[1]);
    fs::create_directories(work / "oblate");
    fs::create_directories(work / "fibres");
    // The fixed seed makes the engine deliver the same sequence in every run, so timings compare
    // like with like.
    std::mt19937_64 random(20171);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);

    {
        std::ostringstream tad;
        tad << header(1000);
        for (int i = 1; i <= 1000; ++i) {
            // A random axis pair: a random direction and a vector across it.
            double a[3], b[3];
            // Directions shorter than 0.1 are drawn again, so the division by na below never meets
            // a vanishing length.
            do {
                for (double& v : a)
                    v = unit(random);
            } while (a[0] * a[0] + a[1] * a[1] + a[2] * a[2] < 0.01);
            const double t[3] = {unit(random), unit(random), unit(random)};
            // The cross product of a and t is perpendicular to both, so Axis2 is at a right angle
            // to Axis1: a = (1, 0, 0) and t = (0, 1, 0) give b = (0, 0, 1).
            b[0] = a[1] * t[2] - a[2] * t[1];
            b[1] = a[2] * t[0] - a[0] * t[2];
            b[2] = a[0] * t[1] - a[1] * t[0];
            const double na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
            const double nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
            // Seventeen significant digits let a double be read back unchanged.
            tad.precision(17);
            tad << "<Object" << i << ">\nType Ellipsoid\nMaterialID 1\nDiameter1 2\nDiameter2 8\nDiameter3 8\n"
                << "Axis1 " << a[0] / na << "," << a[1] / na << "," << a[2] / na << "\nAxis2 " << b[0] / nb << ","
                << b[1] / nb << "," << b[2] / nb << "\nPosition 500,500,500\n</Object" << i << ">\n";
        }
        std::ofstream(work / "oblate" / "objects.tad") << tad.str();
        writeDeck(work / "oblate", "Mori-Tanaka");
    }
    {
        std::ostringstream tad;
        tad << header(10000);
        for (int i = 1; i <= 10000; ++i) {
            // Lengths run from 10.01 to 110. The end point uses the factors 0.6 and 0.8, whose
            // squares add to 1, so i = 1 gives (6.006, 8.008, 0) at distance 10.01 from Point1.
            const double length = 10.0 + 0.01 * i;  // distinct beyond the grouping tolerance
            tad.precision(17);
            tad << "<Object" << i << ">\nType ShortCircularFiber\nMaterialID 1\nDiameter 1\nPoint1 0,0,0\nPoint2 "
                << length * 0.6 << "," << length * 0.8 << ",0\nFiberEndType1 Flat\nFiberEndType2 Flat\n</Object" << i
                << ">\n";
        }
        std::ofstream(work / "fibres" / "objects.tad") << tad.str();
        writeDeck(work / "fibres", "Voigt,Reuss,Mori-Tanaka,IDD");
    }

    Clock::time_point start = Clock::now();
    // This must stay the same problem as the object file: 0.3 is the matrix Poisson's ratio in
    // materials.cff, and 1, 4, 4 are half the diameters 2, 8, 8. Printing s(0, 0) below keeps the
    // result in use.
    const tessaro::fft::EstimateMatrix s = tessaro::fft::eshelbyTensor(0.3, 1.0, 4.0, 4.0);
    const double quadrature = secondsSince(start);
    const double oblate = timedRun(work / "oblate", "oblate ellipsoids");
    const double fibres = timedRun(work / "fibres", "short fibres");

    std::printf("one Eshelby quadrature (oblate 1:4, S11 %.6f): %.3f s\n", s(0, 0), quadrature);
    // The ratio shows whether the quadrature is shared: one per object would push it towards
    // 1,000.
    std::printf("1,000 oblate ellipsoids, Mori-Tanaka: %.3f s = %.2f x the quadrature (target 1.2)\n", oblate,
                oblate / quadrature);
    std::printf("10,000 short fibres, all four estimates: %.3f s (target 5 s)\n", fibres);
    if (own)
        fs::remove_all(work);
    return 0;
}
