#include "tools/pdesolver/mpi/explicitjump/EJDerozuv.h"

#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"

#include <mpi.h>

#include <cstdint>
#include <vector>

namespace tessaro::pdesolver::mpi {

EJDerozuv::EJDerozuv(const DerozuvSolver::Setup& setup)
    : m_rank(worldRank())
    , m_size(worldSize())
    , m_nx(setup.dims[0])
    , m_ny(setup.dims[1])
{
    std::uint64_t layers = 0;
    onRootChecked([&] {
        DerozuvSolver::Setup own = setup;
        own.threads = 1;
        m_serial = std::make_unique<DerozuvSolver>(own);
        layers = m_serial->nz + static_cast<std::uint64_t>(m_serial->l1) + static_cast<std::uint64_t>(m_serial->l2);
    });
    MPI_Bcast(&layers, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
    m_layers = layers;
    if (m_ny * m_layers > static_cast<std::uint64_t>(INT32_MAX))
        failOnEveryRank(m_rank, "Error in solver: a plane of %llu values is too large for one message\n",
                        static_cast<unsigned long long>(m_ny * m_layers));
    m_volume = std::make_unique<FFTVolume>(m_nx, m_ny, m_layers, setup.voxelLength, setup.voxelLength,
                                           setup.voxelLength, true, 0, 0, 1, 0);
}

EJDerozuv::~EJDerozuv() = default;

void EJDerozuv::sendPlanes()
{
    std::vector<std::uint64_t> offsets;
    m_volume->slabOffsets(offsets);
    const std::uint64_t count = m_ny * m_layers;
    std::vector<double> plane(count);
    if (m_rank == 0) {
        const double* cells = m_serial->potentialCells();
        for (int r = 0; r < m_size; ++r)
            for (std::uint64_t x = offsets[static_cast<std::size_t>(r)]; x < offsets[static_cast<std::size_t>(r) + 1];
                 ++x) {
                for (std::uint64_t y = 0; y < m_ny; ++y)
                    for (std::uint64_t z = 0; z < m_layers; ++z)
                        plane[z + m_layers * y] = cells[2 * (x + m_nx * (y + m_ny * z))];
                if (r == 0) {
                    for (std::uint64_t y = 0; y < m_ny; ++y)
                        for (std::uint64_t z = 0; z < m_layers; ++z)
                            m_volume->at(x, y, z) = plane[z + m_layers * y];
                } else {
                    MPI_Send(plane.data(), static_cast<int>(count), MPI_DOUBLE, r, tagPlanes, MPI_COMM_WORLD);
                }
            }
        return;
    }
    for (std::uint64_t i = 0; i < m_volume->localCount(); ++i) {
        MPI_Recv(plane.data(), static_cast<int>(count), MPI_DOUBLE, 0, tagPlanes, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_layers; ++z)
                m_volume->at(i, y, z) = plane[z + m_layers * y];
    }
}

void EJDerozuv::collectPlanes()
{
    std::vector<std::uint64_t> offsets;
    m_volume->slabOffsets(offsets);
    const std::uint64_t count = m_ny * m_layers;
    std::vector<double> plane(count);
    if (m_rank != 0) {
        for (std::uint64_t i = 0; i < m_volume->localCount(); ++i) {
            for (std::uint64_t y = 0; y < m_ny; ++y)
                for (std::uint64_t z = 0; z < m_layers; ++z)
                    plane[z + m_layers * y] = m_volume->at(i, y, z);
            MPI_Send(plane.data(), static_cast<int>(count), MPI_DOUBLE, 0, tagPlanes, MPI_COMM_WORLD);
        }
        return;
    }
    double* cells = m_serial->potentialCells();
    // Own planes first, then the others in rank order.
    for (int r = 0; r < m_size; ++r)
        for (std::uint64_t x = offsets[static_cast<std::size_t>(r)]; x < offsets[static_cast<std::size_t>(r) + 1]; ++x) {
            if (r == 0) {
                for (std::uint64_t y = 0; y < m_ny; ++y)
                    for (std::uint64_t z = 0; z < m_layers; ++z)
                        plane[z + m_layers * y] = m_volume->at(x, y, z);
            } else {
                MPI_Recv(plane.data(), static_cast<int>(count), MPI_DOUBLE, r, tagPlanes, MPI_COMM_WORLD,
                         MPI_STATUS_IGNORE);
            }
            for (std::uint64_t y = 0; y < m_ny; ++y)
                for (std::uint64_t z = 0; z < m_layers; ++z)
                    cells[2 * (x + m_nx * (y + m_ny * z))] = plane[z + m_layers * y];
        }
}

void EJDerozuv::solve()
{
    const TimerScope timer("EJDerozuv::solve()");
    onRootChecked([&] { m_serial->prepareSource(); });
    m_volume->clear();
    sendPlanes();
    m_volume->applyPoisson();
    collectPlanes();
    onRootChecked([&] { m_serial->finishSolve(); });
}

void EJDerozuv::writeOutput()
{
    // This build writes the field components one after another.
    onRootChecked([&] { m_serial->writeOutput(true); });
}

} // namespace tessaro::pdesolver::mpi
