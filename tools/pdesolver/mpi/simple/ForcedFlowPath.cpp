/*
 * Finds out whether fluid can circulate along a forced axis, using a union-find whose nodes carry
 * integer lifts that count periodic crossings. Each process joins the pore voxels of its own
 * planes and reduces the result to component numbers and lifts on its first and last plane. Rank 0
 * stitches these planes together in rank order and closes the ring if x is periodic. Winding found
 * on a forced axis at any stage sets one flag, which a final reduction shares, so all processes
 * must make the call together and get the same answer.
 */
#include "tools/pdesolver/mpi/simple/ForcedFlowPath.h"

#include "tools/pdesolver/mpi/core/MpiMessages.h"
#include "tools/pdesolver/simple/ForcedFlowPath.h"

#include <mpi.h>

#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace tessaro::pdesolver::mpi {

namespace {

// All three messages of a process share this tag, so rank 0 has to receive them in the order sent:
// count, first plane, last plane.
constexpr int boundaryTag = 12;

// A boundary-plane voxel: its component (-1 for solid) and its lift
// relative to that component's root.
struct PlaneEntry
{
    // Counts from 0 within one process until rank 0 moves it into its own numbering. Entries
    // travel as raw bytes, so the struct must stay free of pointers and owning members.
    std::int64_t node = -1;
    Lift lift{0, 0, 0};
};

} // namespace

bool forcedFlowPathExists(const OverlapVolumeB& structure, const std::array<bool, 3>& periodic,
                          const std::array<bool, 3>& forced)
{
    const std::uint64_t ny = structure.ny(), nz = structure.nz();
    const std::uint64_t own = structure.ownPlanes();
    const std::uint64_t plane = ny * nz;
    const int rank = structure.rank();
    const int processes = structure.processCount();
    bool found = false;
    // The sign does not matter, only that the winding is nonzero on a forced axis: {0, 1, 0} is
    // ignored when only x is forced.
    const auto consider = [&](const Lift& winding) {
        for (std::size_t a = 0; a < 3; ++a)
            if (forced[a] && winding[a] != 0)
                found = true;
    };
    const auto pore = [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        return *structure.at(structure.lowerOverlap() + i, j, k) == 0;
    };

    // The own planes, voxel (i, j, k) as node (i ny + j) nz + k. Without
    // room for them on some process the check is left out: a path is
    // assumed, and the run stops as without the check.
    std::unique_ptr<LiftedUnionFind> work;
    int allocated = 1;
    try {
        work = std::make_unique<LiftedUnionFind>(own * plane);
    } catch (const std::bad_alloc&) {
        allocated = 0;
    }
    // The minimum makes one failed allocation count for all, so no process goes on to an exchange
    // the others have left.
    MPI_Allreduce(MPI_IN_PLACE, &allocated, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    if (allocated == 0)
        return true;

    std::vector<PlaneEntry> firstPlane, lastPlane;
    std::uint64_t roots = 0;
    {
        LiftedUnionFind& voxels = *work;
        // Along x the own block closes on itself only when it is the whole ring.
        const bool wrapX = processes == 1 && periodic[0];
        joinPoreBlock(voxels, own, ny, nz, {wrapX, periodic[1], periodic[2]}, pore, consider);
        if (processes > 1 && own > 0) {
            // The boundary planes by component, numbered in order of
            // appearance.
            std::unordered_map<std::size_t, std::int64_t> number;
            // Both calls share the map, so a component touching both planes has one number in
            // each. This is how rank 0 learns that the block connects them.
            const auto entries = [&](std::uint64_t i) {
                std::vector<PlaneEntry> out(plane);
                for (std::uint64_t e = 0; e < plane; ++e) {
                    if (!pore(i, e / nz, e % nz))
                        continue;
                    const auto [root, lift] = voxels.find(i * plane + e);
                    // A known root keeps its number; a new one gets the map size before insertion,
                    // so numbers run 0, 1, 2 without gaps.
                    const auto [at, added] = number.emplace(root, static_cast<std::int64_t>(number.size()));
                    out[e] = {at->second, lift};
                }
                return out;
            };
            firstPlane = entries(0);
            lastPlane = entries(own - 1);
            roots = number.size();
        }
        // The planes now use compact numbers, so the large voxel table can go before the exchange.
        work.reset();
    }

    if (processes > 1) {
        const std::vector<std::uint64_t>& bounds = structure.bounds();
        // A process without planes sends nothing; rank 0 skips it through bounds, and the two
        // tests must agree or rank 0 would wait forever.
        if (rank != 0 && own > 0) {
            sendBytes(&roots, sizeof roots, 0, boundaryTag);
            sendBytes(firstPlane.data(), plane * sizeof(PlaneEntry), 0, boundaryTag);
            sendBytes(lastPlane.data(), plane * sizeof(PlaneEntry), 0, boundaryTag);
        } else if (rank == 0) {
            // The components met so far; only those of the first plane of
            // the ring and of the last plane joined are kept between
            // processes.
            LiftedUnionFind components;
            std::vector<PlaneEntry> ringStart, front;
            bool started = false;
            // Rank order is the order of the slabs along x, so front is always the plane just
            // before the next slab.
            for (int r = 0; r < processes; ++r) {
                if (bounds[static_cast<std::size_t>(r) + 1] == bounds[static_cast<std::size_t>(r)])
                    continue;
                std::uint64_t count = roots;
                std::vector<PlaneEntry> first = firstPlane, last = lastPlane;
                if (r != 0) {
                    receiveBytes(&count, sizeof count, r, boundaryTag);
                    receiveBytes(first.data(), plane * sizeof(PlaneEntry), r, boundaryTag);
                    receiveBytes(last.data(), plane * sizeof(PlaneEntry), r, boundaryTag);
                }
                // If 3 components are kept as 0 to 2, a process with 2 gets 3 and 4, so base is 3
                // and its number 1 becomes 4. With a count of 0 all entries are solid and base is
                // not used.
                std::int64_t base = -1;
                for (std::uint64_t c = 0; c < count; ++c) {
                    const std::size_t added = components.add();
                    if (c == 0)
                        base = static_cast<std::int64_t>(added);
                }
                for (auto* entries : {&first, &last})
                    for (PlaneEntry& e : *entries)
                        if (e.node >= 0)
                            e.node += base;
                if (!started) {
                    ringStart = first;
                    started = true;
                } else {
                    // Touching voxels of adjacent slabs lie in the same period, so their lifts
                    // must agree. The difference of the entry lifts is therefore the offset
                    // between the two component roots.
                    for (std::uint64_t e = 0; e < plane; ++e)
                        if (front[e].node >= 0 && first[e].node >= 0)
                            consider(components.join(static_cast<std::size_t>(front[e].node),
                                                     static_cast<std::size_t>(first[e].node),
                                                     front[e].lift - first[e].lift));
                }
                front = std::move(last);
                // Renumber the kept planes by their roots.
                LiftedUnionFind kept;
                std::unordered_map<std::size_t, std::size_t> number;
                for (auto* entries : {&ringStart, &front})
                    for (PlaneEntry& e : *entries) {
                        if (e.node < 0)
                            continue;
                        const auto [root, lift] = components.find(static_cast<std::size_t>(e.node));
                        auto at = number.find(root);
                        if (at == number.end())
                            at = number.emplace(root, kept.add()).first;
                        // The lift is now measured from the root, so the entry's own lift and that
                        // of its component add up: {0, 1, 0} and {0, -1, 0} give zero.
                        e = {static_cast<std::int64_t>(at->second), e.lift + lift};
                    }
                // Components on neither kept plane can meet no later slab, and their loops have
                // already been considered, so dropping them loses nothing.
                components = std::move(kept);
            }
            // Stepping from the last plane to the first enters the next period, hence the extra 1
            // along x. A straight channel with zero lifts at both ends thus closes with a nonzero
            // x winding.
            if (periodic[0])
                for (std::uint64_t e = 0; e < plane; ++e)
                    if (front[e].node >= 0 && ringStart[e].node >= 0)
                        consider(components.join(static_cast<std::size_t>(front[e].node),
                                                 static_cast<std::size_t>(ringStart[e].node),
                                                 front[e].lift + Lift{1, 0, 0} - ringStart[e].lift));
        }
    }
    // Loops inside a block are known only to its process and those across slabs only to rank 0, so
    // the maximum combines both.
    int any = found ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return any != 0;
}

} // namespace tessaro::pdesolver::mpi
