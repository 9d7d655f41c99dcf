#pragma once

#include "modules/skeletons/QuadTable.h"

#include <QThread>

#include <atomic>

namespace tessaro {

class VG;

// The surface of a voxel structure as axis-aligned quads, one list per face
// direction and material. Every voxel, pore included, gets a face in its own
// material's list wherever its neighbour differs or the structure ends. With
// merging, equal faces of a slice combine greedily into rectangles, each
// slice swept row-first and column-first, keeping the sweep with fewer
// quads; without it each voxel face is one quad.
//
// Worker k of T meshes slices k, k + T, ... of every axis; the lists hold
// worker 0's quads first, so the result depends on T only in its order, not
// in its set of quads. The workers' lists are joined into the output on
// several threads, one output list each. Cost: two sweeps of one byte mask per slice and
// direction. Extents above 65535 overflow the 16-bit corners.
class Quadifier
{
public:
    // threads < 1 takes the program's thread count.
    Quadifier(const VG& vg, bool merge, int threads = 0);

    // Appends to out; blocks until every worker is done. Progress level
    // "Constructing surface mesh".
    void quadify(QuadTable& out);

    class Worker : public QThread
    {
    public:
        Worker(const VG& vg, int first, int step, bool merge);
        ~Worker() override;

        float progress() const { return m_progress.load(std::memory_order_relaxed); }
        const QuadTable& table() const { return m_table; }
        QuadTable& table() { return m_table; }

    protected:
        void run() override;

    private:
        void meshSlice(int direction, int slice);

        const VG& m_vg;
        int m_nx;
        int m_ny;
        int m_nz;
        int m_first;
        int m_step;
        bool m_merge;
        std::atomic<float> m_progress{0.0f};
        QuadTable m_table;
        // Reused from slice to slice: threads that allocate per slice wait
        // on each other in the allocator and the page-fault lock.
        std::vector<unsigned char> m_maskA;
        std::vector<unsigned char> m_maskB;
        QuadTable m_scanA;
        QuadTable m_scanB;
    };

private:
    const VG& m_vg;
    bool m_merge;
    int m_threads;
};

}  // namespace tessaro
