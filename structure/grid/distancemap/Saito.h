#pragma once

#include "structure/grid/distancemap/SaitoScan.h"
#include "structure/grid/predicates/Functor.h"
#include "structure/grid/VGBase.h"

#include <QThread>

#include <array>
#include <cstdint>
#include <exception>
#include <vector>

namespace tessaro {

// One worker of a distance-map computation, run twice by NewDistanceMap: the
// first run scans x rows and y columns of the z slab z0..z1, the second the z
// columns of the y slab y0..y1. Workers write only voxels of their own slab.
// The grid, the functor and the shared arrays are not owned. N is the kind of
// nearest-feature record kept: none, a linear index or a voxel value.
template <class T, class N>
class SaitoWorker : public QThread
{
public:
    SaitoWorker(const VGBase<T>& grid, const std::array<bool, 3>& periodic, const Functor<T>& functor);
    ~SaitoWorker() override;

    // Worker i of parts: slices floor(i n / parts) up to floor((i + 1) n /
    // parts) of each axis; slabs are empty where parts exceeds n.
    void setPart(int i, int parts);

    // An exception a run threw (an allocation failure), for the controller to
    // rethrow on its own thread; null after a clean run.
    std::exception_ptr failure() const { return m_failure; }

protected:
    void run() override;

    void attach(std::uint32_t* distances, N* nearest)
    {
        m_distances = distances;
        m_nearest = nearest;
    }

private:
    void allocateBuffers();
    void releaseBuffers();
    void firstPhase();
    void secondPhase();
    // Gathers `width` (at most kTile) neighbouring lines of n voxels `stride`
    // apart, the first voxel of the first line at `first`, runs the envelope
    // scan on each and stores the result.
    void scanLines(std::int64_t first, int width, int n, int lineLength, std::int64_t stride);

    static constexpr int kTile = 16;

    const VGBase<T>& m_grid;
    std::uint32_t* m_distances = nullptr;
    N* m_nearest = nullptr;
    const Functor<T>& m_functor;
    int m_z0 = 0;
    int m_z1 = -1;
    int m_y0 = 0;
    int m_y1 = -1;
    int m_nx;
    int m_ny;
    int m_nz;
    int m_lx;
    int m_ly;
    int m_lz;
    bool m_firstPhaseDone = false;
    // kTile lines of L values each, L = 2 * max(nx, ny, nz): the buffered
    // lines the scans compare with and the lines they lower.
    std::vector<std::uint32_t> m_column;
    std::vector<std::uint32_t> m_line;
    std::vector<N> m_nearestColumn;
    std::vector<N> m_nearestLine;
    std::vector<std::int32_t> m_odd;
    // The feature flags and the voxel values of one x row.
    std::vector<unsigned char> m_rowFeature;
    std::vector<T> m_rowValue;
    std::exception_ptr m_failure;
};

template <class T>
class Saito final : public SaitoWorker<T, saito::NoNearest>
{
public:
    using SaitoWorker<T, saito::NoNearest>::SaitoWorker;
    ~Saito() override;

    void setDistances(unsigned int* distances) { this->attach(distances, nullptr); }
};

template <class T>
class SaitoWithNearestIndex final : public SaitoWorker<T, std::int64_t>
{
public:
    using SaitoWorker<T, std::int64_t>::SaitoWorker;
    ~SaitoWithNearestIndex() override;

    void setArrays(unsigned int* distances, std::int64_t* nearest) { this->attach(distances, nearest); }
};

template <class T>
class SaitoWithNearestValue final : public SaitoWorker<T, T>
{
public:
    using SaitoWorker<T, T>::SaitoWorker;
    ~SaitoWithNearestValue() override;

    void setArrays(unsigned int* distances, T* nearest) { this->attach(distances, nearest); }
};

extern template class SaitoWorker<unsigned char, saito::NoNearest>;
extern template class SaitoWorker<unsigned char, std::int64_t>;
extern template class SaitoWorker<unsigned char, unsigned char>;
extern template class SaitoWorker<unsigned int, saito::NoNearest>;
extern template class SaitoWorker<unsigned int, std::int64_t>;
extern template class SaitoWorker<unsigned int, unsigned int>;
extern template class Saito<unsigned char>;
extern template class Saito<unsigned int>;
extern template class SaitoWithNearestIndex<unsigned char>;
extern template class SaitoWithNearestIndex<unsigned int>;
extern template class SaitoWithNearestValue<unsigned char>;
extern template class SaitoWithNearestValue<unsigned int>;

}  // namespace tessaro
