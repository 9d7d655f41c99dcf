// Structures and runs shared by the flow and Stokes tests of the driver.
#pragma once

#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/EFVsimple.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::pdesolver::simpletest {

inline constexpr double kL = 1e-6;

// A structure of nx*ny*nz voxels; solid(i, j, k) gives the solid ones.
inline std::unique_ptr<s_field> makeStructure(int nx, int ny, int nz,
                                              const std::function<bool(int, int, int)>& solid)
{
    std::string text = std::to_string(nx) + " " + std::to_string(ny) + " " + std::to_string(nz) + "\n";
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k)
                text += solid(i, j, k) ? "1 " : "0 ";
    const auto name = tessaro::testing::testDir() / "grid.leS";
    tessaro::testing::writeFile(name, text);
    auto s = std::make_unique<s_field>();
    s->read(name.string(), 0);
    return s;
}

// Plates normal to z: layer k = 0 solid, H fluid layers above it.
inline std::unique_ptr<s_field> plates(int H)
{
    return makeStructure(2, 1, H + 1, [](int, int, int k) { return k == 0; });
}

// Square obstacles in a periodic cell, flat along y.
inline std::unique_ptr<s_field> obstacles()
{
    return makeStructure(8, 1, 8, [](int i, int, int k) { return i >= 2 && i <= 4 && k >= 3 && k <= 5; });
}

// Stops at the tolerance with one check point, or after 20000 iterations.
inline DurozoZUVParams runParams(double nu, double relaxationVelocity, double relaxationPressure, double tolerance)
{
    DurozoZUVParams params;
    params.numericalViscosity = nu;
    params.relaxationVelocity = relaxationVelocity;
    params.relaxationPressure = relaxationPressure;
    params.stoppingToleranceType = 1;
    params.stoppingTolerance = tolerance;
    params.numberOfCheckPoints = 1;
    params.useMaxIterations = true;
    params.maxIterations = 20000;
    return params;
}

// One structure with its solver and driver parameters.
struct DriverRun
{
    std::unique_ptr<s_field> grid;
    std::unique_ptr<EFVsimple> solver;
    DurozoZUVParams params;

    explicit DriverRun(std::unique_ptr<s_field> g)
        : grid(std::move(g))
    {
    }

    double permeability()
    {
        runDurozoZUV(*solver, *grid, params);
        return solver->evaluateCheckQuantity();
    }
};

// The same inverse permeability on every face of a Brinkman run of count
// voxels; the run points at these lists, so they outlive it.
struct UniformKinv
{
    std::array<std::vector<double>, 3> faces;

    UniformKinv(std::size_t count, double value)
    {
        for (auto& f : faces)
            f.assign(count, value);
    }

    void attach(DurozoZUVParams& params) { params.kinvFace = {&faces[0], &faces[1], &faces[2]}; }
};

// 12 fluid layers between solid plates at k = 0 and k = 13, nx voxels long.
inline std::unique_ptr<s_field> channel(int nx)
{
    return makeStructure(nx, 1, 14, [](int, int, int k) { return k == 0 || k == 13; });
}

// Velocity inlet at x = 0 with the mean velocity 0.1 given, run to 1e-9.
inline void runWithVelocityInlet(DriverRun& run)
{
    run.solver->vinPoutX = true;
    run.solver->inletVelocity = 1.0;
    run.solver->meanVelocity = 0.1;
    run.solver->meanVelocityGiven = true;
    run.params.stoppingTolerance = 1e-9;
    runDurozoZUV(*run.solver, *run.grid, run.params);
}

// The flux of the inlet of a channel() run crosses every plane along x.
inline void expectInletFluxThroughEveryPlane(const EFVsimple& s)
{
    for (std::uint64_t i = 0; i < s.nx; ++i) {
        double flux = 0.0;
        for (std::uint64_t k = 0; k < s.nz; ++k)
            flux += *s.u.at(i + s.nx * k);
        EXPECT_NEAR(flux, 14.0, 1e-6) << "plane " << i;
    }
}

}  // namespace tessaro::pdesolver::simpletest
