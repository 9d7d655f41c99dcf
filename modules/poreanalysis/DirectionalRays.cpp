#include "modules/poreanalysis/DirectionalRays.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"

#include <QElapsedTimer>

#include <exception>
#include <vector>
#include <stdexcept>

namespace tessaro {

DirectionalRays::DirectionalRays(const VG& grid, int dx, int dy, int dz) : m_grid(grid), m_d{dx, dy, dz}
{
    for (int a = 0; a < 3; ++a)
        if (m_d[a] < -1 || m_d[a] > 1)
            throw std::invalid_argument("DirectionalRays: direction components must be -1, 0 or 1");
    if (dx == 0 && dy == 0 && dz == 0)
        throw std::invalid_argument("DirectionalRays: zero direction");
}

void DirectionalRays::addStarLengthTensor(const std::array<VGT<float>*, 6>& tensor, int target) const
{
    const int n[3] = {m_grid.nx(), m_grid.ny(), m_grid.nz()};
    for (VGT<float>* t : tensor)
        if (!t || t->nx() != n[0] || t->ny() != n[1] || t->nz() != n[2])
            throw std::invalid_argument("DirectionalRays: tensor grids must have the structure's extents");
    logDebug("doing direction: %d %d %d\n", m_d[0], m_d[1], m_d[2]);

    QElapsedTimer timer;
    timer.start();
    // A ray enters at the face where p - d first leaves the grid; a voxel on
    // the entry faces of two axes is taken by the first of them only.
    std::vector<std::array<int, 3>> starts;
    if (n[0] > 0 && n[1] > 0 && n[2] > 0) {
        int entry[3];
        for (int a = 0; a < 3; ++a)
            entry[a] = m_d[a] > 0 ? 0 : n[a] - 1;
        for (int a = 0; a < 3; ++a) {
            if (m_d[a] == 0)
                continue;
            const int b = (a + 1) % 3;
            const int c = (a + 2) % 3;
            for (int j = 0; j < n[c]; ++j) {
                for (int i = 0; i < n[b]; ++i) {
                    std::array<int, 3> p{};
                    p[std::size_t(a)] = entry[a];
                    p[std::size_t(b)] = i;
                    p[std::size_t(c)] = j;
                    bool earlier = false;
                    for (int e = 0; e < a; ++e)
                        if (m_d[e] != 0 && p[std::size_t(e)] == entry[e])
                            earlier = true;
                    if (!earlier)
                        starts.push_back(p);
                }
            }
        }
    }
    logDebug("Finding all rays: %d ms\n", int(timer.restart()));

    const unsigned char material = static_cast<unsigned char>(target == -1 ? 1 : target);
    const float dd[6] = {float(m_d[0] * m_d[0]), float(m_d[0] * m_d[1]), float(m_d[0] * m_d[2]),
                         float(m_d[1] * m_d[1]), float(m_d[1] * m_d[2]), float(m_d[2] * m_d[2])};
    const auto inside = [&n](int x, int y, int z) {
        return x >= 0 && y >= 0 && z >= 0 && x < n[0] && y < n[1] && z < n[2];
    };
    const auto count = static_cast<std::int64_t>(starts.size());
    std::exception_ptr failure;
#pragma omp parallel for schedule(dynamic, 64)
    for (std::int64_t r = 0; r < count; ++r) {
        try {
            const std::array<int, 3>& s = starts[std::size_t(r)];
            int x = s[0], y = s[1], z = s[2];
            while (inside(x, y, z)) {
                if (m_grid.get(x, y, z) != material) {
                    x += m_d[0];
                    y += m_d[1];
                    z += m_d[2];
                    continue;
                }
                // Measure the run, then walk it again to add L^2 d d^T.
                int length = 0;
                int ex = x, ey = y, ez = z;
                while (inside(ex, ey, ez) && m_grid.get(ex, ey, ez) == material) {
                    ++length;
                    ex += m_d[0];
                    ey += m_d[1];
                    ez += m_d[2];
                }
                const float l2 = float(length) * float(length);
                for (int k = 0; k < length; ++k) {
                    for (std::size_t c = 0; c < 6; ++c)
                        if (dd[c] != 0.0f)
                            tensor[c]->set(x, y, z, tensor[c]->get(x, y, z) + l2 * dd[c]);
                    x += m_d[0];
                    y += m_d[1];
                    z += m_d[2];
                }
            }
        } catch (...) {
#pragma omp critical(directionalRaysFailure)
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    logDebug("Updating tensor fields: %d ms\n", int(timer.elapsed()));
}

}  // namespace tessaro
