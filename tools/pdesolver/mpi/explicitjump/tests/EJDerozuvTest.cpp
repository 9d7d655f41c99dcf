#include "tools/pdesolver/mpi/explicitjump/EJDerozuv.h"

#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tessaro::pdesolver::mpi {
namespace {

// A container that cannot be created on rank 0 ends every process, and the
// reported text is the file's name alone.
TEST(EJDerozuvTest, AnOutputThatCannotBeOpenedIsReportedByItsName)
{
    const std::uint64_t nx = 4, ny = 3, nz = 5;
    DerozuvSolver::Setup setup;
    setup.dims = {nx, ny, nz};
    setup.baseOffset = 2;
    setup.surfaceCharge.fill(0.3);
    setup.outputFile = (tessaro::testing::testDir() / "absent" / "field.est").string();
    // A charged column (material 1) in insulation (material 0).
    EJDerozuv solver(setup, [&](std::uint64_t x) {
        auto slice = std::make_unique<Slice>(ny, nz);
        slice->fill(0);
        if (x == 1)
            for (std::uint64_t z = 1; z + 1 < nz; ++z)
                slice->at(1, z) = 1;
        return slice;
    });
    solver.solve();
    std::string report;
    try {
        solver.writeOutput();
        ADD_FAILURE() << "no error";
    } catch (const CollectiveError& e) {
        report = e.what();
    }
    if (worldRank() == 0) {
        EXPECT_NE(report.find("Proc 0 error: " + setup.outputFile + "\n"), std::string::npos) << report;
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
