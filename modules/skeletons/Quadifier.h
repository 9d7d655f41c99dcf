#pragma once

#include "modules/skeletons/QuadTable.h"

#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tessaro {

class VG;

// The surface of a voxel structure as axis-aligned quads, one list per face
// direction and material. Every voxel, pore included, gets a face in its own
// material's list wherever its neighbour differs or the structure ends. With
// merging, equal faces of a slice combine greedily into rectangles, each
// slice swept row-first and column-first, keeping the sweep with fewer
// quads; without it each voxel face is one quad.
//
// The slices of the three axes (x first, then y, then z) are handed out one
// at a time to whichever worker is free, and every slice keeps its own quads;
// the output lists then take the slices in that order. So the result, order
// included, does not depend on the thread count, and a worker slowed down
// by other load does not hold up the rest. The lists are joined on several
// threads, one output list each. Cost: two sweeps of one byte mask per slice
// and direction. Extents above 65535 overflow the 16-bit corners.
class Quadifier
{
public:
    // threads < 1 takes the program's thread count.
    Quadifier(const VG& vg, bool merge, int threads = 0);

    // Appends to out; blocks until every worker is done. Progress level
    // "Constructing surface mesh".
    void quadify(QuadTable& out);

    // The quads of one slice: its two face directions' lists, material by
    // material, in one block; list 16 k + m begins at begin[16 k + m].
    struct SliceQuads
    {
        std::vector<Quad> quads;
        std::array<std::size_t, 2 * QuadMaterials + 1> begin{};
    };

    class Worker : public QThread
    {
    public:
        // Takes slices from next until none is left, counting them in done.
        Worker(const VG& vg, bool merge, std::vector<SliceQuads>& slices, std::atomic<int>& next,
               std::atomic<int>& done);
        ~Worker() override;

    protected:
        void run() override;

    private:
        // Meshes the slice's two directions into out, the first direction's
        // lists first.
        void meshSlice(int direction, int slice, SliceQuads& out, int part);

        const VG& m_vg;
        int m_nx;
        int m_ny;
        int m_nz;
        bool m_merge;
        std::vector<SliceQuads>& m_slices;
        std::atomic<int>& m_next;
        std::atomic<int>& m_done;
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
