/*
 * Computes a distance map by running one set of workers twice, with a full wait between the runs.
 * The public compute methods differ only in worker type and feature test; computeWith replaces the
 * arrays, gives all workers the same pointers and each its own part, and runWorkers drives the two
 * phases. The wait matters because the z scans read x and y results from the slabs of other
 * workers.
 */
#include "structure/grid/distancemap/NewDistanceMap.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "structure/grid/distancemap/Saito.h"

#include <cstdint>
#include <type_traits>

namespace tessaro {

namespace {

// Waits for every started worker on all ways out, so that no running thread
// is ever destroyed.
template <class Worker>
struct WaitForAll {
    std::vector<std::unique_ptr<Worker>>& workers;
    ~WaitForAll()
    {
        for (auto& w : workers)
            w->wait();
    }
};

// Starts every worker once and returns only when all have finished.
template <class Worker>
void runPhase(std::vector<std::unique_ptr<Worker>>& workers)
{
    {
        // The inner scope makes the guard wait before the failures are read below, so no worker
        // can still be writing its failure. If several workers failed, the first in part order is
        // rethrown.
        WaitForAll<Worker> guard{workers};
        for (auto& w : workers)
            w->start();
    }
    for (auto& w : workers)
        if (w->failure())
            std::rethrow_exception(w->failure());
}

}  // namespace

template <class T>
NewDistanceMap<T>::NewDistanceMap(int parts) : m_parts(parts < 1 ? 1 : parts)
{
}

template <class T>
NewDistanceMap<T>::~NewDistanceMap() = default;

template <class T>
bool NewDistanceMap<T>::compute(const VGBase<T>* grid, const std::array<bool, 3>& periodic,
                                const Functor<T>& functor)
{
    return computeWith<Saito<T>>(grid, periodic, functor);
}

template <class T>
bool NewDistanceMap<T>::computeWithNearestIndex(const VGBase<T>* grid, const std::array<bool, 3>& periodic)
{
    // Workers hold a reference to this local functor. They are destroyed before computeWith
    // returns, so it outlives them.
    const NonZero<T> nonZero;
    return computeWith<SaitoWithNearestIndex<T>>(grid, periodic, nonZero);
}

template <class T>
bool NewDistanceMap<T>::computeWithNearestValue(const VGBase<T>* grid, const std::array<bool, 3>& periodic)
{
    const NonZero<T> nonZero;
    return computeWith<SaitoWithNearestValue<T>>(grid, periodic, nonZero);
}

template <class T>
void NewDistanceMap<T>::clear()
{
    m_nx = m_ny = m_nz = 0;
    m_size = 0;
    m_distances.reset();
    m_nearestIndices.reset();
    m_nearestValues.reset();
}

template <class T>
void NewDistanceMap<T>::resize(int nx, int ny, int nz)
{
    clear();
    const std::int64_t size = std::int64_t(nx) * ny * nz;
    // Allocated before the extents are set: if this throws, the map stays empty with size 0.
    m_distances = std::make_unique_for_overwrite<unsigned int[]>(static_cast<std::size_t>(size));
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
    m_size = size;
}

template <class T>
template <class Worker>
bool NewDistanceMap<T>::computeWith(const VGBase<T>* grid, const std::array<bool, 3>& periodic,
                                    const Functor<T>& functor)
{
    if (!grid)
        return false;

    // The old arrays go first, which keeps the peak memory to one map.
    clear();
    const std::int64_t size = grid->size();
    const auto count = static_cast<std::size_t>(size);
    // The elements start uninitialised, so a row must not be read before the x scan has filled it.
    m_distances = std::make_unique_for_overwrite<unsigned int[]>(count);
    adviseHugePages(m_distances.get(), count * sizeof(unsigned int));
    if constexpr (std::is_same_v<Worker, SaitoWithNearestIndex<T>>) {
        m_nearestIndices = std::make_unique_for_overwrite<std::int64_t[]>(count);
        adviseHugePages(m_nearestIndices.get(), count * sizeof(std::int64_t));
    }
    if constexpr (std::is_same_v<Worker, SaitoWithNearestValue<T>>) {
        m_nearestValues = std::make_unique_for_overwrite<T[]>(count);
        adviseHugePages(m_nearestValues.get(), count * sizeof(T));
    }
    // Set after the last array allocation, so a throw above leaves the extents at 0.
    m_nx = grid->nx();
    m_ny = grid->ny();
    m_nz = grid->nz();
    m_size = size;

    // The workers get raw pointers into arrays this map owns, and the vector dies with this call,
    // before the arrays can be replaced.
    std::vector<std::unique_ptr<Worker>> workers;
    workers.reserve(static_cast<std::size_t>(m_parts));
    for (int i = 0; i < m_parts; ++i) {
        auto worker = std::make_unique<Worker>(*grid, periodic, functor);
        if constexpr (std::is_same_v<Worker, Saito<T>>)
            worker->setDistances(m_distances.get());
        else if constexpr (std::is_same_v<Worker, SaitoWithNearestIndex<T>>)
            worker->setArrays(m_distances.get(), m_nearestIndices.get());
        else
            worker->setArrays(m_distances.get(), m_nearestValues.get());
        worker->setPart(i, m_parts);
        workers.push_back(std::move(worker));
    }
    return runWorkers(workers);
}

template <class T>
template <class Worker>
bool NewDistanceMap<T>::runWorkers(std::vector<std::unique_ptr<Worker>>& workers)
{
    ProgressScope progress(QStringLiteral("Calculating distance map ..."), 100);
    ProgressData& data = ProgressData::instance();
    data.setValue(1);
    // A failure in this phase is rethrown here, so the second phase never starts on incomplete
    // distances.
    runPhase(workers);
    data.setValue(50);
    if (data.isCancelled())
        return false;
    // These must be the same worker objects: each remembers that its first run is done and now
    // takes the z scans, reusing its buffers.
    runPhase(workers);
    return true;
}

template class NewDistanceMap<unsigned char>;
template class NewDistanceMap<unsigned int>;

}  // namespace tessaro
