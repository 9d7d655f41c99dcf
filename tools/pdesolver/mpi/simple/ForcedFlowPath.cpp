#include "tools/pdesolver/mpi/simple/ForcedFlowPath.h"

#include "tools/pdesolver/mpi/core/MpiMessages.h"

#include <mpi.h>

#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace tessaro::pdesolver::mpi {

namespace {

constexpr int boundaryTag = 12;

// Periods along x, y, z by which one voxel's unwrapped position lies beyond
// another's.
using Lift = std::array<std::int32_t, 3>;

Lift operator+(const Lift& a, const Lift& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

Lift operator-(const Lift& a, const Lift& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Union-find over voxels (or components) that keeps each node's lift
// relative to its parent, so that a join of two nodes of one component tells
// the winding of the closed path it completes.
class LiftedUnionFind
{
public:
    explicit LiftedUnionFind(std::size_t n = 0)
        : m_parent(n)
        , m_lift(n, Lift{0, 0, 0})
    {
        for (std::size_t i = 0; i < n; ++i)
            m_parent[i] = i;
    }

    std::size_t add()
    {
        m_parent.push_back(m_parent.size());
        m_lift.push_back({0, 0, 0});
        return m_parent.size() - 1;
    }

    // The root of n and n's lift relative to it; compresses the path.
    std::pair<std::size_t, Lift> find(std::size_t n)
    {
        Lift total{0, 0, 0};
        std::size_t root = n;
        while (m_parent[root] != root) {
            total = total + m_lift[root];
            root = m_parent[root];
        }
        Lift rest = total;
        for (std::size_t m = n; m_parent[m] != m;) {
            const std::size_t next = m_parent[m];
            const Lift own = m_lift[m];
            m_parent[m] = root;
            m_lift[m] = rest;
            rest = rest - own;
            m = next;
        }
        return {root, total};
    }

    // Joins a and b, b lying w periods beyond a; the winding of the closed
    // path when both already belong to one component, else zero.
    Lift join(std::size_t a, std::size_t b, const Lift& w)
    {
        const auto [ra, la] = find(a);
        const auto [rb, lb] = find(b);
        if (ra == rb)
            return la + w - lb;
        m_parent[rb] = ra;
        m_lift[rb] = la + w - lb;
        return {0, 0, 0};
    }

private:
    std::vector<std::size_t> m_parent;
    std::vector<Lift> m_lift;
};

// A boundary-plane voxel: its component (-1 for solid) and its lift
// relative to that component's root.
struct PlaneEntry
{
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
    MPI_Allreduce(MPI_IN_PLACE, &allocated, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    if (allocated == 0)
        return true;

    std::vector<PlaneEntry> firstPlane, lastPlane;
    std::uint64_t roots = 0;
    {
        LiftedUnionFind& voxels = *work;
        const bool wrapX = processes == 1 && periodic[0];
        for (std::uint64_t i = 0; i < own; ++i)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k) {
                    if (!pore(i, j, k))
                        continue;
                    const std::uint64_t id = (i * ny + j) * nz + k;
                    // The +z, +y and +x neighbours, the periodic ones one
                    // period on (a voxel can be its own neighbour).
                    if (k + 1 < nz) {
                        if (pore(i, j, k + 1))
                            consider(voxels.join(id, id + 1, {0, 0, 0}));
                    } else if (periodic[2] && pore(i, j, 0)) {
                        consider(voxels.join(id, id - k, {0, 0, 1}));
                    }
                    if (j + 1 < ny) {
                        if (pore(i, j + 1, k))
                            consider(voxels.join(id, id + nz, {0, 0, 0}));
                    } else if (periodic[1] && pore(i, 0, k)) {
                        consider(voxels.join(id, id - j * nz, {0, 1, 0}));
                    }
                    if (i + 1 < own) {
                        if (pore(i + 1, j, k))
                            consider(voxels.join(id, id + plane, {0, 0, 0}));
                    } else if (wrapX && pore(0, j, k)) {
                        consider(voxels.join(id, id - i * plane, {1, 0, 0}));
                    }
                }
        if (processes > 1 && own > 0) {
            // The boundary planes by component, numbered in order of
            // appearance.
            std::unordered_map<std::size_t, std::int64_t> number;
            const auto entries = [&](std::uint64_t i) {
                std::vector<PlaneEntry> out(plane);
                for (std::uint64_t e = 0; e < plane; ++e) {
                    if (!pore(i, e / nz, e % nz))
                        continue;
                    const auto [root, lift] = voxels.find(i * plane + e);
                    const auto [at, added] = number.emplace(root, static_cast<std::int64_t>(number.size()));
                    out[e] = {at->second, lift};
                }
                return out;
            };
            firstPlane = entries(0);
            lastPlane = entries(own - 1);
            roots = number.size();
        }
        work.reset();
    }

    if (processes > 1) {
        const std::vector<std::uint64_t>& bounds = structure.bounds();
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
                        e = {static_cast<std::int64_t>(at->second), e.lift + lift};
                    }
                components = std::move(kept);
            }
            if (periodic[0])
                for (std::uint64_t e = 0; e < plane; ++e)
                    if (front[e].node >= 0 && ringStart[e].node >= 0)
                        consider(components.join(static_cast<std::size_t>(front[e].node),
                                                 static_cast<std::size_t>(ringStart[e].node),
                                                 front[e].lift + Lift{1, 0, 0} - ringStart[e].lift));
        }
    }
    int any = found ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return any != 0;
}

} // namespace tessaro::pdesolver::mpi
