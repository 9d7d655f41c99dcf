// The solver program under body forces: closed-form and discrete answers,
// force files and the fields of load cases.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::laminateRun;
using tessaro::fft::testing::laminateStiffness;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;
using tessaro::fft::testing::runCheck;
using tessaro::fft::testing::runProgram;
using tessaro::fft::testing::solidCubeRun;
using tessaro::fft::testing::twoPhaseRun;
using tessaro::fft::testing::writeForceFile;
using tessaro::fft::testing::kSolidCubePhases;
using tessaro::fft::testing::kTwoIsotropicPhases;

// A homogeneous periodic cube under the body force b0 sin(2 pi x / L) along
// x has the displacement b0 (L / 2 pi)^2 / (lambda + 2 mu) sin(2 pi x / L),
// the strain exx = b0 L cos(2 pi x / L) / (2 pi (lambda + 2 mu)) and zero
// mean strain; the fixed point, the conjugate gradients, BiCGSTAB and
// slowCG give it, and the force is written as read.
TEST(SolverProgram, BodyForceGivesTheClosedFormDisplacement)
{
    const double pi = 3.141592653589793, b0 = 5000.0;
    const std::uint64_t n = 16;
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        const fs::path folder =
            solidCubeRun(std::string("force") + method,
                         std::string("input:IterativeMethod ") + method +
                             "\ninput:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                             "Postprocessing:WriteExternalForce 1\ninput:StoppingTolerance 1e-14\n"
                             "output:AverageStrainStress 1\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                             "output:StrainComponents X Y Z YZ XZ XY\noutput:DisplacementComponents X Y Z\n",
                         n, 4, 2);
        writeForceFile(folder / "force.tsj", n, 4, 2, [&](std::uint64_t x, int c) {
            return c == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n)) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const std::vector<double> strain = lineValues(readFile(folder / "matrix.krf"), "Vector:AverageStrain");
        ASSERT_EQ(strain.size(), 6u);
        for (double e : strain)
            EXPECT_NEAR(e, 0.0, 1e-15);
        std::string output;
        const int rc = runCheck(folder, R"(
b0, n, h = 5000.0, 16, 1e-6
L = n * h
m = 0.3 / (1.3 * 0.4) + 2 / 2.6
img, names, a = cells("result.vti")
assert names[:2] == ["Materials", "ExternalForce"], names
x = (np.arange(n) + 0.5) * h
f = a["ExternalForce"].reshape(2, 4, n, 3)
assert np.allclose(f[..., 0], b0 * np.sin(2 * np.pi * x / L), rtol=1e-6, atol=1e-3)
assert np.abs(f[..., 1:]).max() == 0
e = a["Strain"].reshape(2, 4, n, 9).astype(float)
exx = b0 * L * np.cos(2 * np.pi * x / L) / (2 * np.pi * m)
assert np.allclose(e[..., 0], exx, rtol=0, atol=1e-6 * abs(exx).max()), e[0, 0, :, 0] - exx
assert np.abs(e[..., 1:]).max() < 1e-12, np.abs(e[..., 1:]).max()
u = a["Displacement"].reshape(2, 4, n, 3).astype(float)
ux = b0 * (L / (2 * np.pi))**2 / m * np.sin(2 * np.pi * x / L)
d = u[..., 0] - u[..., 0].mean()
assert np.allclose(d, ux, rtol=0, atol=1e-6 * abs(ux).max()), d[0, 0] - ux
assert np.abs(u[..., 1:] - u[..., 1:].mean()).max() < 1e-20
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// Under a filter the force's strain is filtered as the Green operator's
// single-frequency form is: scaled by the filter's weight w of the force's
// frequency (1 along y and z). The fixed point of the filtered scheme on
// the homogeneous cube, eps = w (g - (M / M0 - 1) eps) with g = M / M0 times
// the closed-form strain and M = lambda + 2 mu (M0 the reference's), is
// w M / (M0 + w (M - M0)) times the closed form. "NonConsistent" adds the
// alias along x to the Green operator, whose two cosine weights add to 1:
// there the strain is w times the closed form whatever the reference;
// "Periodize" scales the operator too, and M0 = M with the bounds flag (the
// default), M0 = sqrt(2 mu 3 K) (mu0 = sqrt(a d) / 2, lambda0 = 0) without.
TEST(SolverProgram, FilteredBodyForceGivesTheFilteredClosedForm)
{
    const double pi = 3.141592653589793, b0 = 5000.0;
    const std::uint64_t n = 16;
    const struct
    {
        const char* method;
        const char* filter;
        const char* keys;
        const char* factor;  // python: the factor on the closed form
    } cases[] = {
        {"NeumannSeries", "NonConsistent", "", "np.cos(np.pi / (2 * n))**2"},
        {"CG", "NonConsistent", "", "np.cos(np.pi / (2 * n))**2"},
        {"NeumannSeries", "Periodize", "", "np.sinc(1 / n)**2"},
        {"CG", "Periodize", "input:Solution:CalculateBounds 0\n", "w * m / (m0 + w * (m - m0))"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.filter + " " + c.keys);
        const fs::path folder =
            solidCubeRun("filteredforce" + std::to_string(run++),
                         std::string(c.keys) + "input:IterativeMethod " + c.method + "\ninput:Filter " + c.filter +
                             "\ninput:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                             "input:StoppingTolerance 1e-14\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                             "output:StrainComponents X Y Z YZ XZ XY\n",
                         n, 4, 2);
        writeForceFile(folder / "force.tsj", n, 4, 2, [&](std::uint64_t x, int comp) {
            return comp == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n)) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        std::string output;
        const int rc = runCheck(folder, R"(
b0, n, h = 5000.0, 16, 1e-6
L = n * h
m = 0.3 / (1.3 * 0.4) + 2 / 2.6
m0 = np.sqrt(2.5 / 1.3)
w = np.sinc(1 / n)**2
factor = )" + std::string(c.factor) + R"(
x = (np.arange(n) + 0.5) * h
img, names, a = cells("result.vti")
e = a["Strain"].reshape(2, 4, n, 9).astype(float)
exx = factor * b0 * L * np.cos(2 * np.pi * x / L) / (2 * np.pi * m)
assert np.allclose(e[..., 0], exx, rtol=0, atol=1e-6 * abs(exx).max()), (e[0, 0, :, 0] - exx) / abs(exx).max()
assert np.abs(e[..., 1:]).max() < 1e-12, np.abs(e[..., 1:]).max()
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// The same cube over the steps 0, 1, 2, 4 with the force scaled by the load
// fraction: step n carries (t(n+1) - t0) / (t_last - t0) = 1/4, 1/2 and 1
// of the force as read, so its force and strain are those fractions of the
// closed form; without scaling every step carries the whole force.
TEST(SolverProgram, ScaledBodyForceFollowsTheLoadFraction)
{
    const double pi = 3.141592653589793, b0 = 5000.0;
    const std::uint64_t n = 16;
    const struct
    {
        const char* method;
        const char* scale;
        const char* fractions;
    } cases[] = {{"NeumannSeries", "1", "0.25, 0.5, 1.0"}, {"CG", "1", "0.25, 0.5, 1.0"},
                 {"NeumannSeries", "0", "1.0, 1.0, 1.0"}};
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " scale " + c.scale);
        const fs::path folder =
            solidCubeRun("scaledforce" + std::to_string(k++),
                         std::string("input:IterativeMethod ") + c.method +
                             "\ninput:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                             "input:Mesh:ScaleExternalForce " + c.scale +
                             "\ninput:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,4\n"
                             "Postprocessing:WriteExternalForce 1\ninput:StoppingTolerance 1e-14\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                             "output:StrainComponents X Y Z YZ XZ XY\n",
                         n, 4, 2);
        writeForceFile(folder / "force.tsj", n, 4, 2, [&](std::uint64_t x, int comp) {
            return comp == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n)) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        std::string output;
        const int rc = runCheck(folder, std::string("fractions = [") + c.fractions + "]\n" + R"(
b0, n, h = 5000.0, 16, 1e-6
L = n * h
m = 0.3 / (1.3 * 0.4) + 2 / 2.6
x = (np.arange(n) + 0.5) * h
for step, s in enumerate(fractions):
    img, names, a = cells("result_%d.vti" % step)
    f = a["ExternalForce"].reshape(2, 4, n, 3)
    assert np.allclose(f[..., 0], s * b0 * np.sin(2 * np.pi * x / L), rtol=1e-6, atol=1e-3), (step, f[0, 0, :, 0])
    e = a["Strain"].reshape(2, 4, n, 9).astype(float)
    exx = s * b0 * L * np.cos(2 * np.pi * x / L) / (2 * np.pi * m)
    assert np.allclose(e[..., 0], exx, rtol=0, atol=1e-6 * abs(exx).max()), (step, e[0, 0, :, 0] - exx)
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// Under the difference operators the homogeneous cube's strain satisfies
// the discrete equilibrium of its scheme, D(m exx) + f = 0 with D the
// negative adjoint of the strain's difference of the displacement (m =
// lambda + 2 mu); the mean strain is zero. The symbol of "ForwardDifference",
// (1 - exp(-i xi h)) / h, differences a voxel with the one before it, as do
// the Q1FE vertices, so their divergence looks forward; "BackwardDifference",
// the staggered grid and the trilinear element difference with the voxel
// after it; central with central. d + f = 0 is equilibrium, div sigma + f = 0,
// with the sign it has in the continuum.
// Along x alone the eight points of Q1FE and of the hourglass element see
// the centre's strain, so neither the eight-point sum nor the stabilising
// term changes the answer.
TEST(SolverProgram, BodyForceUnderDifferenceOperatorsMeetsTheDiscreteEquilibrium)
{
    const double pi = 3.141592653589793, b0 = 5000.0;
    const std::uint64_t n = 16;
    const struct
    {
        const char* scheme;
        const char* divergence;
        const char* keys;
    } cases[] = {{"ForwardDifference", "forward", ""},   {"CentralDifference", "central", ""},
                 {"BackwardDifference", "backward", ""}, {"StaggeredGrid", "backward", ""},
                 {"TrilinearFE", "backward", ""},        {"Q1FE", "forward", ""},
                 {"Hex8RHourGlassControl", "backward", "input:Solution:HourGlassControl 0.5\n"},
                 // The closed-form operators of the difference schemes.
                 {"ForwardDifference", "forward", "input:Solution:SpecializeOperators 1\n"},
                 {"CentralDifference", "central", "input:Solution:SpecializeOperators 1\n"},
                 {"BackwardDifference", "backward", "input:Solution:SpecializeOperators 1\n"},
                 {"StaggeredGrid", "backward", "input:Solution:SpecializeOperators 1\n"},
                 {"TrilinearFE", "backward", "input:Solution:SpecializeOperators 1\n"}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + c.keys);
        const fs::path folder =
            solidCubeRun(std::string("discreteforce") + c.scheme + std::to_string(run++),
                         std::string(c.keys) + "input:Scheme " + c.scheme +
                             "\ninput:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                             "input:StoppingTolerance 1e-14\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                             "output:StrainComponents X Y Z YZ XZ XY\n",
                         n, 4, 2);
        writeForceFile(folder / "force.tsj", n, 4, 2, [&](std::uint64_t x, int comp) {
            return comp == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n)) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        std::string output;
        const int rc = runCheck(folder, std::string("divergence = '") + c.divergence + "'\n" + R"(
b0, n, h = 5000.0, 16, 1e-6
m = 0.3 / (1.3 * 0.4) + 2 / 2.6
x = np.arange(n)
f = b0 * np.sin(2 * np.pi * (x + 0.5) / n)
img, names, a = cells("result.vti")
e = a["Strain"].reshape(2, 4, n, 9).astype(float)
exx = e[0, 0, :, 0]
assert np.abs(e - e[:1, :1]).max() <= 1e-9 * np.abs(exx).max(), "not constant across y and z"
s = m * exx
if divergence == "backward":
    d = (s - np.roll(s, 1)) / h
elif divergence == "forward":
    d = (np.roll(s, -1) - s) / h
else:
    d = (np.roll(s, -1) - np.roll(s, 1)) / (2 * h)
assert np.abs(d + f).max() <= 1e-5 * b0, np.abs(d + f).max()
assert abs(exx.mean()) <= 1e-6 * np.abs(exx).max(), exx.mean()
# No alternating part (the central scheme's null mode).
assert abs((exx * (-1.0) ** x).sum()) <= 1e-6 * np.abs(exx).sum()
others = np.delete(e, [0], axis=3)
assert np.abs(others).max() <= 1e-9 * np.abs(exx).max(), np.abs(others).max()
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// The polarization field under a body force, in the default and the general
// (alpha, beta) scheme: the homogeneous cube's strain is the closed form of
// the continuous operator under "Basic" and meets the discrete equilibrium
// of "Q1FE" (along x its eight points see the centre's strain).
TEST(SolverProgram, BodyForceOnThePolarizationFieldInBothSchemes)
{
    const double pi = 3.141592653589793, b0 = 5000.0;
    const std::uint64_t n = 16;
    const struct
    {
        const char* scheme;
        const char* keys;
    } cases[] = {{"Basic", ""},
                 {"Basic", "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n"},
                 {"Q1FE", ""},
                 {"Q1FE", "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n"}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + c.keys);
        const fs::path folder = solidCubeRun(
            std::string("polarizationforce") + std::to_string(run++),
            std::string(c.keys) + "input:Scheme " + c.scheme +
                "\ninput:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"
                "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 500\n"
                "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                "output:StrainComponents X Y Z YZ XZ XY\n",
            n, 4, 2);
        writeForceFile(folder / "force.tsj", n, 4, 2, [&](std::uint64_t x, int comp) {
            return comp == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n)) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        std::string output;
        const int rc = runCheck(folder, std::string("scheme = '") + c.scheme + "'\n" + R"(
b0, n, h = 5000.0, 16, 1e-6
L = n * h
m = 0.3 / (1.3 * 0.4) + 2 / 2.6
x = np.arange(n)
img, names, a = cells("result.vti")
e = a["Strain"].reshape(2, 4, n, 9).astype(float)
exx = e[0, 0, :, 0]
assert np.abs(e - e[:1, :1]).max() <= 1e-9 * np.abs(exx).max(), "not constant across y and z"
if scheme == "Basic":
    closed = b0 * L * np.cos(2 * np.pi * (x + 0.5) * h / L) / (2 * np.pi * m)
    assert np.abs(exx - closed).max() <= 1e-6 * np.abs(closed).max(), np.abs(exx - closed).max()
else:
    f = b0 * np.sin(2 * np.pi * (x + 0.5) / n)
    s = m * exx
    d = (np.roll(s, -1) - s) / h
    assert np.abs(d + f).max() <= 1e-5 * b0, np.abs(d + f).max()
others = np.delete(e, [0], axis=3)
assert np.abs(others).max() <= 1e-9 * np.abs(exx).max(), np.abs(others).max()
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// The eigenstrain field under a body force along x, in the default and the
// general (alpha, beta) scheme (also with alpha other than -beta), under the
// stress load (0.01, 0, ...):
// - a uniform force has only the zero frequency, which carries no force
//   term: the homogeneous cube keeps the load's stress everywhere;
// - b0 sin(2 pi x / L) on the homogeneous cube gives, under "Basic", the
//   closed form sxx = 0.01 + b0 L cos(2 pi x / L) / (2 pi) of the continuous
//   operator, with exx = sxx / M less the lateral term, M = lambda + 2 mu;
// - the laminate of "Q1FE" (x-layers 4 + 4, E 1 and 10) under +b0 in the
//   first layer and -b0 in the second meets its discrete closed form:
//   sxx(x + 1) - sxx(x) = -h f(x) with the mean of the load, the lateral
//   strain et = eyy = ezz one for all layers with <syy> = 0, and in each
//   layer exx = (sxx - 2 lambda et) / M.
TEST(SolverProgram, BodyForceOnTheEigenstrainFieldInBothSchemes)
{
    const double pi = 3.141592653589793;
    const char* const general = "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n";
    const char* const unequal = "input:Solution:Alpha 1\ninput:Solution:Beta -1.5\n";
    enum Kind { Uniform, Sine, Laminate };
    const struct
    {
        Kind kind;
        const char* scheme;
    } cases[] = {{Uniform, ""}, {Uniform, general}, {Sine, ""},          {Sine, general},
                 {Sine, unequal}, {Laminate, ""},   {Laminate, general}, {Laminate, unequal}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.kind)) + " " + c.scheme);
        const std::string keys =
            std::string(c.scheme) + "input:Scheme " + (c.kind == Laminate ? "Q1FE" : "Basic") +
            "\ninput:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Stress\n"
            "input:MacroscopicLoad 0.01,0,0,0,0,0\n"
            "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
            "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 1000\n"
            "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
            "output:StressComponents X Y Z YZ XZ XY\noutput:StrainComponents X Y Z YZ XZ XY\n";
        const std::string name = "eigenstrainforce" + std::to_string(run++);
        const std::uint64_t n = c.kind == Sine ? 16 : 8, ny = c.kind == Sine ? 4 : 2;
        const fs::path folder = c.kind == Laminate ? laminateRun(name, "2", keys) : solidCubeRun(name, keys, n, ny, 2);
        const double b0 = c.kind == Sine ? 5000.0 : 1000.0;
        writeForceFile(folder / "force.tsj", n, ny, 2, [&](std::uint64_t x, int comp) {
            if (comp != 0)
                return 0.0;
            if (c.kind == Uniform)
                return b0;
            if (c.kind == Sine)
                return b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n));
            return x < n / 2 ? b0 : -b0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        std::string output;
        const int rc = runCheck(folder, "kind, b0, n, ny = " + std::to_string(int(c.kind)) + ", " + std::to_string(b0) +
                                            ", " + std::to_string(n) + ", " + std::to_string(ny) + "\n" + R"(
h = 1e-6
img, names, a = cells("result.vti")
# The cells hold the full tensors, row by row: taken in Voigt order.
voigt = [0, 4, 8, 5, 2, 1]
s = a["Stress"].reshape(2, ny, n, 9)[:, :, :, voigt].astype(float)
e = a["Strain"].reshape(2, ny, n, 9)[:, :, :, voigt].astype(float)
assert np.abs(s - s[:1, :1]).max() <= 1e-9 and np.abs(e - e[:1, :1]).max() <= 1e-12, "not constant across y and z"
s, e = s[0, 0], e[0, 0]
x = np.arange(n)
if kind == 2:
    lam = np.where(x < n // 2, 0.3 / (1.3 * 0.4), 10 * 0.2 / (1.2 * 0.6))
    mu = np.where(x < n // 2, 1 / 2.6, 10 / 2.4)
    f = np.where(x < n // 2, b0, -b0)
else:
    lam, mu = np.full(n, 0.3 / (1.3 * 0.4)), np.full(n, 1 / 2.6)
    f = b0 * np.sin(2 * np.pi * (x + 0.5) / n) if kind == 1 else np.zeros(n)
M = lam + 2 * mu
if kind == 1:
    sxx = 0.01 + b0 * n * h * np.cos(2 * np.pi * (x + 0.5) / n) / (2 * np.pi)
else:
    c = np.concatenate(([0.0], np.cumsum(-h * f)[:-1]))
    sxx = 0.01 + c - c.mean()
et = -np.mean(lam * sxx / M) / np.mean(2 * (lam + mu) - 2 * lam ** 2 / M)
exx = (sxx - 2 * lam * et) / M
syy = lam * exx + 2 * (lam + mu) * et
tol = 1e-7 * max(1.0, b0 * n * h)
assert np.abs(s[:, 0] - sxx).max() <= tol, (s[:, 0], sxx)
assert np.abs(s[:, 1] - syy).max() <= tol and np.abs(s[:, 2] - syy).max() <= tol, (s[:, 1], syy)
assert np.abs(s[:, 3:]).max() <= tol, s[:, 3:]
assert np.abs(e[:, 0] - exx).max() <= tol, (e[:, 0], exx)
assert np.abs(e[:, 1] - et).max() <= tol and np.abs(e[:, 2] - et).max() <= tol, (e[:, 1], et)
assert np.abs(e[:, 3:]).max() <= tol, e[:, 3:]
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// The laminate under a body force along x (whose response has a mean stress:
// the force does not cancel within a layer) and no load, homogenised by
// BiCGSTAB under the Divergence norm and by the polarization field's fixed
// point: the stiffness is the laminate's exact one (the force's response,
// the same in the step and in every load case, is taken off with the step's
// solution), and the step's residuum div sigma + f, without a mean stress
// taken relative to the force, is rounding.
TEST(SolverProgram, BodyForceRunHomogenisesToTheExactLaminate)
{
    const double pi = 3.141592653589793;
    const struct
    {
        const char* name;
        const char* keys;
    } cases[] = {{"BiCGSTAB",
                  "input:IterativeMethod BiCGSTAB\ninput:Solution:ConvergenceNorm Divergence\n"
                  "input:Solution:CalculateResiduum 1\n"},
                 {"polarization", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder =
            laminateRun(std::string("forcelaminate") + c.name, "2",
                        std::string(c.keys) +
                            "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                            "input:MacroscopicLoad 0,0,0,0,0,0\n"
                            "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                            "output:EquivalencePrinciple EnergyAndStrain\ninput:MacroscopicStrainIncrement 0.01\n");
        writeForceFile(folder / "force.tsj", 8, 2, 2, [&](std::uint64_t x, int comp) {
            return comp == 0 ? 0.2 * std::cos(2 * pi * (double(x) + 0.5) / 8.0) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        for (const char* principle : {"Energy", "Strain"}) {
            const std::string stiffness = std::string("Matrix:Stiffness:") + principle;
            ASSERT_TRUE(matrices.count(stiffness)) << readFile(folder / "matrix.krf");
            EXPECT_LT(maxDifference(matrices.at(stiffness), laminateStiffness()), 1e-8)
                << principle << "\n" << matrices.at(stiffness);
        }
        if (std::string(c.name) != "BiCGSTAB")
            continue;
        const std::string log = readFile(folder / "stdout.txt");
        const std::string tag = "relative Residuum = ";
        const auto at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_LT(std::stod(log.substr(at + tag.size())), 1e-5) << log.substr(at, 60);
    }
}

// Force files the run cannot use end it before the solve with their texts
// and code 1, as do the combinations the body force has no term for.
TEST(SolverProgram, ExternalForcesItCannotUseEndTheRun)
{
    struct Case
    {
        const char* what;
        std::string keys;
        const char* error;
    };
    const std::string force = "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n";
    const Case cases[] = {
        {"no file", "input:Mesh:ExternalForce 1\n", "\nExternal force file not specified but necessary.\n\n"},
        {"other extension", "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.dat\n",
         "\nExternal force file has 0 components.\n\n"},
        {"stress unknown", force + "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n", "falsch\n"},
        {"discretisation", force + "input:Scheme Helmholtz\n", "~(input/Scheme) is not available yet"},
        // A force scaled to nothing in the first step could not grow again:
        // the step of no length that would do it is refused with its times.
        {"scaled to zero", force + "input:Mesh:ScaleExternalForce 1\ninput:SolverTimeStepType UserDefined\n"
                                   "input:SolverTimeSteps 0,0,1\n",
         "~The value '0,0,1' of input/SolverTimeSteps in "},
        // MINRES and LSQR solve load cases only, and a force loads the step.
        {"MINRES", force + "input:IterativeMethod MINRES\n",
         "~The solution of the load steps with MINRES (input/IterativeMethod) is not available yet"},
        // The deformation gradient's closed-form operators have no force term.
        {"deformation gradient, closed form",
         force + "input:PrimaryUnknown DeformationGradient\ninput:ProblemFormulation DeformationGradient\n"
                 "input:TypeOfDeformation Large\ninput:MacroscopicLoad 1,0,0,0,1,0,0,0,1\n"
                 "input:Solution:SpecializeOperators 1\n",
         "~Psi0OperatorSpecialized is not implemented yet"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = solidCubeRun("force" + std::to_string(n++), c.keys, 4, 2, 2);
        writeForceFile(folder / "force.tsj", 4, 2, 2, [](std::uint64_t, int) { return 1.0; });
        std::ofstream(folder / "force.dat") << "1 2 3\n";
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1);
        const std::string err = readFile(folder / "error.txt");
        if (c.error[0] == '~') {
            EXPECT_NE(err.find(c.error + 1), std::string::npos) << err;
        }
        else
            EXPECT_EQ(err, c.error);
    }
}

// A pure homogenisation run writes one field file per load case, named by
// its suffix, with the load case's strain (the shear case's engineering
// 0.01 as the tensor's 0.005), and no step file or lock.
TEST(SolverProgram, LoadCasesWriteTheirOwnFieldFiles)
{
    const fs::path folder = solidCubeRun("loadcasefiles",
                                         "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1,6\n"
                                         "output:ComputeAllLoadCases 0\ninput:MacroscopicStrainIncrement 0.01\n"
                                         "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                                         "output:StrainComponents X XY\n",
                                         4, 3, 2);
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    EXPECT_FALSE(fs::exists(folder / "result.vti"));
    EXPECT_FALSE(fs::exists(folder / "outputLock"));
    const std::pair<const char*, std::array<double, 2>> cases[] = {{"result_xx.vti", {0.01, 0.0}},
                                                                    {"result_xy.vti", {0.0, 0.005}}};
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(folder / name));
        tessaro::fft::VtiReader xx((folder / name).string()), xy((folder / name).string());
        xx.readField("StrainXX");
        xy.readField("StrainXY");
        for (std::uint64_t x = 0; x < 4; ++x) {
            EXPECT_NEAR(xx.valueAt<double>(0, x, 2, 1), expected[0], 1e-9);
            EXPECT_NEAR(xy.valueAt<double>(0, x, 1, 0), expected[1], 1e-9);
        }
    }
}

// A force file on a grid half as fine along x is refined onto the solver
// grid: each voxel takes its parent's force, as the written field shows.
TEST(SolverProgram, CoarserForceFileIsRefinedOntoTheGrid)
{
    const fs::path folder =
        solidCubeRun("coarseforce",
                     "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                     "Postprocessing:WriteExternalForce 1\n"
                     "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n",
                     8, 2, 2);
    writeForceFile(folder / "force.tsj", 4, 2, 2,
                   [](std::uint64_t x, int c) { return c == 1 ? 100.0 * double(x + 1) : 0.0; });
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    tessaro::fft::VtiReader reader((folder / "result.vti").string());
    reader.readField("ExternalForce");
    for (std::uint64_t x = 0; x < 8; ++x) {
        EXPECT_EQ(reader.valueAt<double>(1, x, 1, 0), 100.0 * double(x / 2 + 1)) << x;
        EXPECT_EQ(reader.valueAt<double>(0, x, 0, 1), 0.0) << x;
    }
}

// An estimate with an external force reads no force file and counts the
// force (3 components) and its strain (6 components) on the padded 16^3
// grid: 9 * 16 * 16 * 18 * 8 bytes = 324 KB more.
TEST(SolverProgram, EstimateCountsTheExternalForce)
{
    std::map<bool, long> estimates;
    for (bool force : {false, true}) {
        const fs::path folder =
            twoPhaseRun(std::string("estimateForce") + (force ? "1" : "0"), "VOX", "2", kTwoIsotropicPhases,
                        std::string("input:EstimateMemory 1\noutput:ComputeAllLoadCases 1\n"
                                    "output:WriteEffectiveMatrix 1\ninput:IterativeMethod CG\ninput:Scheme Basic\n") +
                            (force ? "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile missing.tsj\n" : ""),
                        16);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "console.err");
        const std::string log = readFile(folder / "stdout.txt");
        const std::string tag = "###EstimatedMemoryRequirement### ";
        const auto at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        estimates[force] = std::stol(log.substr(at + tag.size()));
    }
    EXPECT_EQ(estimates[true] - estimates[false], 324);
}

// Without "VOX" in the method list the run solves no macroscopic load: the
// load type becomes "Zero", so a body force alone loads the solve and the
// constant strain the deck gives is not applied (zero mean strain).
TEST(SolverProgram, WithoutVoxTheBodyForceSolvesWithoutTheDeckLoad)
{
    const fs::path folder = twoPhaseRun(
        "novoxforce", "Voigt", "2", kSolidCubePhases,
        "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
        "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 0.01,0,0,0,0,0\n"
        "input:MacroscopicTemperatureChange 5\noutput:AverageStrainStress 1\n"
        "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n");
    tessaro::fft::ColorImage<unsigned char> image(8, 2, 2, 1e-6, "structure", 0);
    image.fill(1);
    image.exportTst((folder / "structure.tst").string());
    writeForceFile(folder / "force.tsj", 8, 2, 2, [](std::uint64_t x, int c) {
        return c == 0 ? 5000.0 * std::sin(2 * 3.141592653589793 * (double(x) + 0.5) / 8.0) : 0.0;
    });
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::vector<double> strain = lineValues(readFile(folder / "matrix.krf"), "Vector:AverageStrain");
    ASSERT_EQ(strain.size(), 6u) << readFile(folder / "matrix.krf");
    for (double e : strain)
        EXPECT_NEAR(e, 0.0, 1e-15);
}

}  // namespace
