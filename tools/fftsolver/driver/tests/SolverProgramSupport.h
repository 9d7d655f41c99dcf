#pragma once

// The runs that the SolverProgram tests share: the solver program started on
// decks of two-phase structures, laminates, sphere composites and solid
// cubes, each in its own folder, and python checks of the files they write.
// Defined once, in SolverProgramSupport.cpp.

#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::fft::testing {

// An environment variable set for the scope and put back afterwards (the
// program runs inherit it).
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Runs the solver program in the folder with the given arguments, its
// console streams going to console.out and console.err there; returns the
// exit code.
int runProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
               const std::string& program = SOLVER_PROGRAM);

// As runProgram, but writes a "stop" file into the folder as soon as its
// stdout.txt holds marker (looked for every 5 ms, 30 s at most); stopped
// tells whether it was written.
int runProgramStoppedAt(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                        const std::string& marker, bool& stopped, const std::string& program = SOLVER_PROGRAM);

// nx x ny x nz voxels: colour 0 in the lower half of x, colour 1 above.
void writeTwoPhaseStructure(const std::filesystem::path& path, std::uint64_t nx = 4, std::uint64_t ny = 2,
                            std::uint64_t nz = 2);

// The keys every deck of these tests ends with; a deck's own keys come
// first, as the first of repeated keys wins.
extern const char* const kDeckKeys;

// A ".pde" deck with its ".cff" file and structure in a fresh folder.
std::filesystem::path twoPhaseRun(const std::string& name, const std::string& methods, const std::string& threads,
                                  const std::string& cff, const std::string& extraKeys = "", std::uint64_t n = 0);

extern const char* const kTwoIsotropicPhases;
extern const char* const kLaminatePhases;

// A NeumannSeries run of the laminate 8 x 2 x 2 (x-layers 4 + 4) with the
// given keys before the defaults.
std::filesystem::path laminateRun(const std::string& name, const std::string& threads, const std::string& keys,
                                  const std::string& methods = "VOX");

// The laminate's exact stiffness, M = lambda + 2 mu and r = <lambda / M>:
// C11 = 1/<1/M>, C12 = r C11, C22 = <M - lambda^2/M> + r^2 C11,
// C23 = <lambda - lambda^2/M> + r^2 C11, C44 = <mu>, C55 = 1/<1/mu>.
Matrix6 laminateStiffness();

// Overlapping spheres of radius 4 at random centres (fixed seed) on a
// periodic n^3 grid until the stiff colour 1 fills about `target`; returns
// the realised fraction.
double writeSphereComposite(const std::filesystem::path& path, std::uint64_t n, double target);

// A tsj force file of three doubles per voxel, x fastest.
void writeForceFile(const std::filesystem::path& path, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                    const std::function<double(std::uint64_t x, int c)>& value);

// Runs a python3 check in the folder; 77 means numpy or vtk is missing.
int runCheck(const std::filesystem::path& folder, const std::string& script, std::string& output);

extern const char* const kSolidCubePhases;

// A homogeneous cube of E 1, nu 0.3 (colour 1) of nx x ny x nz voxels in its own folder.
std::filesystem::path solidCubeRun(const std::string& name, const std::string& keys, std::uint64_t nx,
                                   std::uint64_t ny, std::uint64_t nz);

}  // namespace tessaro::fft::testing
