#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tessaro::pdesolver {

// Periods along x, y, z by which one voxel's unwrapped position lies beyond
// another's.
using Lift = std::array<std::int32_t, 3>;

inline Lift operator+(const Lift& a, const Lift& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Lift operator-(const Lift& a, const Lift& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Union-find over voxels (or components) that keeps each node's lift
// relative to its parent, so that a join of two nodes of one component tells
// the winding of the closed path it completes.
class LiftedUnionFind
{
public:
    explicit LiftedUnionFind(std::size_t n = 0) : m_parent(n), m_lift(n, Lift{0, 0, 0})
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

    // Joins a to b, b lying w beyond a. Returns the winding of the closed
    // path when both were already one component, else zero.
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

// Joins the neighbouring pore voxels of a block of planes x = 0 .. planes-1
// of ny x nz voxels, voxel (i, j, k) as node (i ny + j) nz + k; wrap[a] joins
// across the block's periodic face of axis a. consider sees the winding of
// every closed path a join completes.
template <typename Pore, typename Consider>
void joinPoreBlock(LiftedUnionFind& voxels, std::uint64_t planes, std::uint64_t ny, std::uint64_t nz,
                   const std::array<bool, 3>& wrap, const Pore& pore, const Consider& consider)
{
    const std::uint64_t plane = ny * nz;
    for (std::uint64_t i = 0; i < planes; ++i)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                if (!pore(i, j, k))
                    continue;
                const std::uint64_t id = (i * ny + j) * nz + k;
                // The +z, +y and +x neighbours, the periodic ones one period
                // on (a voxel can be its own neighbour).
                if (k + 1 < nz) {
                    if (pore(i, j, k + 1))
                        consider(voxels.join(id, id + 1, {0, 0, 0}));
                } else if (wrap[2] && pore(i, j, 0)) {
                    consider(voxels.join(id, id - k, {0, 0, 1}));
                }
                if (j + 1 < ny) {
                    if (pore(i, j + 1, k))
                        consider(voxels.join(id, id + nz, {0, 0, 0}));
                } else if (wrap[1] && pore(i, 0, k)) {
                    consider(voxels.join(id, id - j * nz, {0, 1, 0}));
                }
                if (i + 1 < planes) {
                    if (pore(i + 1, j, k))
                        consider(voxels.join(id, id + plane, {0, 0, 0}));
                } else if (wrap[0] && pore(0, j, k)) {
                    consider(voxels.join(id, id - i * plane, {1, 0, 0}));
                }
            }
}

// Whether the pore space (structure value 0; x fastest, nx x ny x nz) holds
// a closed path that winds around a periodic axis a along which the body
// force pushes (forced[a]). Without one, every pocket of fluid is held still
// by its own pressure (the force is the gradient of a potential there): the
// flow is exactly zero, and a permeability of zero has a relative change
// that never settles. periodic[a] false closes axis a at its ends. Without
// room for the work (20 bytes a voxel) a path is assumed.
bool forcedFlowPathExists(const std::uint8_t* structure, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                          const std::array<bool, 3>& periodic, const std::array<bool, 3>& forced);

}  // namespace tessaro::pdesolver
