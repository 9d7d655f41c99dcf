#include "tools/pdesolver/mpi/explicitjump/EJDerozuv.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/errors/FatalError.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"
#include "tools/pdesolver/mpi/solvers/ScatterGatherMap.h"

#include <mpi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

EJDerozuv::EJDerozuv(const DerozuvSolver::Setup& setup, StructureSlices slices)
    : m_setup(setup)
    , m_slices(std::move(slices))
    , m_rank(worldRank())
    , m_size(worldSize())
    , m_nx(setup.dims[0])
    , m_ny(setup.dims[1])
    , m_nz(setup.dims[2])
    , m_h(setup.voxelLength)
{
    // The setup is the same on every process: its faults are found alike.
    if (m_nx * m_ny * m_nz == 0 || !m_slices)
        failOnEveryRank(m_rank, "Error in solver: the structure is empty!\n");
    try {
        m_insulation = parseInsulationColors(setup.insulationColors);
    } catch (const FatalError& error) {
        failOnEveryRank(m_rank, "%s", error.what());
    }
    for (std::size_t m = 0; m < m_charge.size(); ++m)
        m_charge[m] = setup.surfaceCharge[m] / setup.permittivity;
    const std::vector<std::uint64_t> bounds = partitionBounds(m_nx, m_size);
    m_x0 = bounds[static_cast<std::size_t>(m_rank)];
    m_x1 = bounds[static_cast<std::size_t>(m_rank) + 1];

    scanPairs(false);
    derozuvBoundaryOffsets(setup.baseOffset, m_nz, m_pairEntries, m_layerSum, m_l1, m_l2,
                           "Warning: l1 and l2 are limited to 1500!\n");
    m_layers = m_nz + static_cast<std::uint64_t>(m_l1) + static_cast<std::uint64_t>(m_l2);

    m_volume = std::make_unique<FFTVolume>(m_nx, m_ny, m_layers, m_h, m_h, m_h, true, 0, 0, 1, 0);
    m_volume->clear();
    for (std::size_t l = 0; l < m_lists.size(); ++l)
        m_lists[l] = std::make_unique<IndexVector>(m_listCounts[l]);
    if (m_pairCount > 0) {
        m_mapL = std::make_unique<ScatterGatherMap>(*m_volume, m_pairCount, 0, m_pairCount);
        m_mapU = std::make_unique<ScatterGatherMap>(*m_volume, m_pairCount, 0, m_pairCount);
        m_mapL->keepValues(true);
        m_mapU->keepValues(true);
    }
    scanPairs(true);
}

EJDerozuv::~EJDerozuv() = default;

void EJDerozuv::scanPairs(bool store)
{
    const TimerScope timer(store ? "EJDerozuv::scanPairs() : full" : "EJDerozuv::scanPairs() : count only");
    std::array<std::uint64_t, 6> filled{};
    const auto nz = static_cast<std::int64_t>(m_nz);
    // The serial solver's pairs: first a voxel, second its lower neighbour
    // along the axis (periodic in x and y; below the bottom and above the
    // top layer the empty layers of material 0, the top pair naming the
    // layer above second). The first voxel goes to the axis's minus list
    // and map U, the second to its plus list and map L. Naming the top pair
    // the other way round would move the field correction of every charged
    // top voxel from -0.25 to +0.25, and the field file would no longer be
    // the serial program's for the same deck.
    auto pair = [&](int d, std::uint64_t xa, std::uint64_t ya, std::int64_t za, int a, std::uint64_t xb,
                    std::uint64_t yb, std::int64_t zb, int b) {
        if (isInsulation(a) == isInsulation(b))
            return;
        if (!store) {
            ++m_pairCount;
            m_pairEntries += 2;
            m_layerSum += (za + 1) + (zb + 1);
        }
        // Only structure voxels are listed, so the z correction touches layers
        // 0 … nz − 1 as the serial solver's does, the bottom layer included.
        auto own = [&](std::uint64_t x, std::int64_t z) { return x >= m_x0 && x < m_x1 && z >= 0 && z < nz; };
        const auto minus = static_cast<std::size_t>(2 * d);
        if (own(xa, za)) {
            if (store)
                (*m_lists[minus])[filled[minus]] = positionOf(xa, ya, za);
            ++filled[minus];
        }
        if (own(xb, zb)) {
            if (store)
                (*m_lists[minus + 1])[filled[minus + 1]] = positionOf(xb, yb, zb);
            ++filled[minus + 1];
        }
        if (store) {
            // The charge of the material that is not insulation, spread over
            // both voxels.
            const double q = isInsulation(a) ? m_charge[static_cast<std::size_t>(b & 15)]
                                             : m_charge[static_cast<std::size_t>(a & 15)];
            const double value = q / (2.0 * m_h);
            m_mapU->addEntry(xa, ya, static_cast<std::uint64_t>(za + m_l1), value);
            m_mapL->addEntry(xb, yb, static_cast<std::uint64_t>(zb + m_l1), value);
        }
    };

    // Every process streams every slice in the same order: the reader is
    // collective. Slice 0 is kept for the periodic x pair of the last plane.
    const std::unique_ptr<Slice> slice0 = m_slices(0);
    std::unique_ptr<Slice> previous;
    for (std::uint64_t x = 0; x < m_nx; ++x) {
        std::unique_ptr<Slice> current = x == 0 ? nullptr : m_slices(x);
        const Slice& here = x == 0 ? *slice0 : *current;
        const Slice* below = x == 0 ? nullptr : (x == 1 ? slice0.get() : previous.get());
        for (std::int64_t z = 0; z < nz; ++z)
            for (std::uint64_t y = 0; y < m_ny; ++y) {
                const auto zu = static_cast<std::uint64_t>(z);
                const int a = here.at(y, zu);
                if (m_nx > 1) {
                    if (below != nullptr)
                        pair(0, x, y, z, a, x - 1, y, z, below->at(y, zu));
                    if (x + 1 == m_nx)
                        pair(0, 0, y, z, slice0->at(y, zu), x, y, z, a);
                }
                if (m_ny > 1) {
                    const std::uint64_t south = y == 0 ? m_ny - 1 : y - 1;
                    pair(1, x, y, z, a, x, south, z, here.at(south, zu));
                }
                if (z > 0)
                    pair(2, x, y, z, a, x, y, z - 1, here.at(y, zu - 1));
                if (z == 0)
                    pair(2, x, y, 0, a, x, y, -1, 0);
                if (z + 1 == nz)
                    pair(2, x, y, z, a, x, y, nz, 0);
            }
        if (x > 0)
            previous = std::move(current);
    }
    if (!store)
        m_listCounts = filled;
}

void EJDerozuv::readForceFile()
{
    const std::string& name = m_setup.forceFile;
    // Rank 0 alone reads the file, so only its log announces the reading.
    if (m_rank == 0)
        logDebug("################ Reading Derozuv Force File: %s ################\n", name.c_str());
    std::unique_ptr<TufFile> file;
    std::FILE* stream = nullptr;
    unsigned long long dims[3] = {0, 0, 0};
    int doubles = 0;
    if (m_rank == 0) {
        file = std::make_unique<TufFile>(name);
        stream = file->open(TufFile::readMode);
        if (stream != nullptr) {
            dims[0] = static_cast<unsigned long long>(std::max<std::int64_t>(0, file->getLong("Nx", 0)));
            dims[1] = static_cast<unsigned long long>(std::max<std::int64_t>(0, file->getLong("Ny", 0)));
            dims[2] = static_cast<unsigned long long>(std::max<std::int64_t>(0, file->getLong("Nz", 0)));
            doubles = std::strncmp(file->get("Image1:Types", ""), "double", 6) == 0 ? 1 : 0;
        }
    }
    mpiCheckError(m_rank, m_rank == 0 && stream == nullptr ? 1 : 0, "Error opening %s", name.c_str());
    MPI_Bcast(dims, 3, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    MPI_Bcast(&doubles, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (dims[0] != m_nx || dims[1] != m_ny || dims[2] != m_nz + 2)
        failOnEveryRank(m_rank, "The field size in %s is not compatible with the geometry!\n", name.c_str());
    const std::uint64_t plane = m_nx * m_ny;
    if (plane > static_cast<std::uint64_t>(INT_MAX))
        failOnEveryRank(m_rank, "Error in solver: a plane of %llu values is too large for one message\n",
                        static_cast<unsigned long long>(plane));
    std::vector<double> values(plane, 0.0);
    std::vector<float> floats(m_rank == 0 && doubles == 0 ? plane : 0);
    // File layer 0 lies one layer below the structure.
    for (std::uint64_t layer = 0; layer < m_nz + 2; ++layer) {
        int complete = 1;
        if (m_rank == 0) {
            if (doubles != 0) {
                complete = std::fread(values.data(), sizeof(double), plane, stream) == plane ? 1 : 0;
            } else {
                complete = std::fread(floats.data(), sizeof(float), plane, stream) == plane ? 1 : 0;
                std::copy(floats.begin(), floats.end(), values.begin());
            }
        }
        // A short data section is refused rather than read as garbage.
        MPI_Bcast(&complete, 1, MPI_INT, 0, MPI_COMM_WORLD);
        if (complete == 0)
            failOnEveryRank(m_rank, "The field size in %s is not compatible with the geometry!\n", name.c_str());
        MPI_Bcast(values.data(), static_cast<int>(plane), MPI_DOUBLE, 0, MPI_COMM_WORLD);
        const std::uint64_t z = static_cast<std::uint64_t>(m_l1) - 1 + layer;
        for (std::uint64_t i = 0; i < m_volume->localCount(); ++i)
            for (std::uint64_t y = 0; y < m_ny; ++y)
                m_volume->at(i, y, z) = values[m_x0 + i + m_nx * y];
    }
    if (m_rank == 0)
        file->close();
    logDebug("################ End of reading Derozuv Force File ################\n");
}

void EJDerozuv::solve()
{
    const TimerScope timer("EJDerozuv::solve()");
    m_volume->clear();
    if (!m_setup.forceFile.empty()) {
        readForceFile();
    } else if (m_pairCount > 0) {
        // Each pair puts -s / (2 h) at both of its voxels.
        m_mapL->scatterKept(-1.0);
        m_mapU->scatterKept(-1.0);
    }
    m_volume->applyPoisson();
    boundaryStatistics();
}

void EJDerozuv::boundaryStatistics()
{
    // E_z next to the low and the high end of the extended grid. The
    // deviation sums the squares about the reduced mean: the difference of
    // the mean square and the squared mean keeps only half the digits.
    const double plane = static_cast<double>(m_nx * m_ny);
    auto reduced = [](double local) {
        double total = 0.0;
        MPI_Allreduce(&local, &total, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
        return total;
    };
    auto statistics = [&](std::uint64_t lower, double& mean, double& deviation) {
        auto field = [&](std::uint64_t i, std::uint64_t y) {
            return (m_volume->at(i, y, lower + 1) - m_volume->at(i, y, lower)) / m_h;
        };
        double sum = 0.0;
        for (std::uint64_t i = 0; i < m_volume->localCount(); ++i)
            for (std::uint64_t y = 0; y < m_ny; ++y)
                sum += field(i, y);
        mean = reduced(sum) / plane;
        double squares = 0.0;
        for (std::uint64_t i = 0; i < m_volume->localCount(); ++i)
            for (std::uint64_t y = 0; y < m_ny; ++y)
                squares += (field(i, y) - mean) * (field(i, y) - mean);
        deviation = std::sqrt(reduced(squares) / plane);
    };
    double meanLow = 0.0, deviationLow = 0.0, meanHigh = 0.0, deviationHigh = 0.0;
    statistics(0, meanLow, deviationLow);
    statistics(m_layers - 2, meanHigh, deviationHigh);
    logMessage("Mean for EZ(1): %3.8e\nStandard Deviation for EZ(1): %3.8e\n", meanLow, deviationLow);
    logMessage("Mean for EZ(end): %3.8e\nStandard Deviation for EZ(end): %3.8e\n", meanHigh, deviationHigh);
}

void EJDerozuv::fieldComponent(int k, const OverlapVolumeD& potential)
{
    const std::uint64_t lower = potential.lowerOverlap();
    const std::uint64_t own = m_volume->localCount();
    const std::uint64_t base = static_cast<std::uint64_t>(m_l1);
    auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    for (std::uint64_t i = 0; i < own; ++i) {
        // One process: the x neighbours wrap within the slab.
        const std::uint64_t l = lower + i;
        const std::uint64_t east = lower == 0 ? (i + 1 == m_nx ? 0 : i + 1) : l + 1;
        const std::uint64_t west = lower == 0 ? (i == 0 ? m_nx - 1 : i - 1) : l - 1;
        for (std::uint64_t y = 0; y < m_ny; ++y) {
            const std::uint64_t north = y + 1 == m_ny ? 0 : y + 1;
            const std::uint64_t south = y == 0 ? m_ny - 1 : y - 1;
            for (std::uint64_t z = 0; z < m_nz; ++z) {
                // Slab layer z + 1 holds structure layer z; its z neighbours
                // are the empty layers at both ends.
                const std::uint64_t s = z + 1;
                double difference = 0.0;
                if (k == 0)
                    difference = *potential.at(east, y, s) - *potential.at(west, y, s);
                else if (k == 1)
                    difference = *potential.at(l, north, s) - *potential.at(l, south, s);
                else
                    difference = *potential.at(l, y, s + 1) - *potential.at(l, y, s - 1);
                m_volume->at(i, y, base + z) = single(difference / (2.0 * m_h));
            }
        }
    }
    // The fixed correction on the voxels of the charged pairs.
    for (int side = 0; side < 2; ++side) {
        const IndexVector& list = *m_lists[static_cast<std::size_t>(2 * k + side)];
        const double correction = side == 0 ? -0.25 : 0.25;
        for (std::uint64_t e = 0; e < list.count(); ++e) {
            const auto position = static_cast<std::uint64_t>(list[e]);
            const std::uint64_t s = position % (m_nz + 2);
            const std::uint64_t column = position / (m_nz + 2);
            m_volume->at(column / m_ny, column % m_ny, base + s - 1) += correction;
        }
    }
}

void EJDerozuv::writeOutput()
{
    const std::string& name = m_setup.outputFile;
    if (name.empty())
        return;
    const TimerScope timer("EJDerozuv::writeOutput()");
    // The potential of the structure's layers and the empty layer at each
    // end, with the neighbours' planes for the x differences.
    const std::uint64_t width = m_size > 1 ? 1 : 0;
    OverlapVolumeD potential(m_nx, m_ny, m_nz + 2, width, width);
    const std::uint64_t first = static_cast<std::uint64_t>(m_l1) - 1;
    for (std::uint64_t i = 0; i < m_volume->localCount(); ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t s = 0; s < m_nz + 2; ++s)
                *potential.at(width + i, y, s) = m_volume->at(i, y, first + s);
    potential.exchangeOverlap();

    const bool asFloat = m_setup.writeFloat;
    std::unique_ptr<TufFile> file;
    std::FILE* stream = nullptr;
    std::string problem;
    if (m_rank == 0) {
        file = std::make_unique<TufFile>(name);
        putDerozuvFieldHeader(*file, m_nx, m_ny, m_nz, asFloat, true);
        stream = file->openTyped(TufFile::writeMode, "EST1");
    }
    // The report of a container that does not open is its name.
    mpiCheckError(m_rank, m_rank == 0 && stream == nullptr ? 1 : 0, "%s", name.c_str());
    const std::uint64_t z0 = static_cast<std::uint64_t>(m_l1);
    // A failed write discards rank 0's container while the collective
    // error unwinds: an old file of the name stays.
    // The field components are the field slab's writes in the profiling
    // table, the potential the FFT volume's.
    auto writeLayers = [&](const char* timerName) {
        if (!m_volume->write(stream, asFloat, 0, m_nx, 0, m_ny, z0, z0 + m_nz, timerName))
            failOnEveryRank(m_rank, "Error occurred writing %s\n", name.c_str());
    };
    writeLayers("FFTVolume::write()");
    for (int k = 0; k < 3; ++k) {
        fieldComponent(k, potential);
        writeLayers("OverlapVolume<T>::write()");
    }
    int failed = 0;
    if (m_rank == 0 && !file->close()) {
        failed = 1;
        problem = file->getErrorMessage();
    }
    mpiCheckError(m_rank, failed, "%s", problem.c_str());
}

} // namespace tessaro::pdesolver::mpi
