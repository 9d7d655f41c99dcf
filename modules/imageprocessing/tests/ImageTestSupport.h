#pragma once

#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <omp.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro::imagetest {

using Pattern = std::function<int(int, int, int)>;

// Loads an image of the given depth whose voxels follow the pattern.
inline void loadImage(int nx, int ny, int nz, bool wide, const Pattern& f, double voxelLength = 1e-6)
{
    if (wide) {
        auto g = std::make_unique<VG16>(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    g->set(x, y, z, static_cast<unsigned short>(f(x, y, z)));
        GrayValueImage::loadFromVG16(std::move(g), 16, voxelLength, QStringLiteral("image.raw"));
    } else {
        auto g = std::make_unique<VG8>(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    g->set(x, y, z, static_cast<unsigned char>(f(x, y, z)));
        GrayValueImage::loadFromVG8(std::move(g), voxelLength, QStringLiteral("image.raw"));
    }
}

// The current image, x fastest.
inline std::vector<int> currentValues()
{
    std::vector<int> v;
    for (int z = 0; z < GrayValueImage::nz(); ++z)
        for (int y = 0; y < GrayValueImage::ny(); ++y)
            for (int x = 0; x < GrayValueImage::nx(); ++x)
                v.push_back(GrayValueImage::value(x, y, z));
    return v;
}

inline std::vector<int> previousValues()
{
    std::vector<int> v;
    for (int z = 0; z < GrayValueImage::previousNz(); ++z)
        for (int y = 0; y < GrayValueImage::previousNy(); ++y)
            for (int x = 0; x < GrayValueImage::previousNx(); ++x)
                v.push_back(GrayValueImage::previousValue(x, y, z));
    return v;
}

// Keeps Cancel pressed while it lives. The outer level is opened first (the
// member is built before the constructor's body), so the kernel's own level
// does not start a new task, which would clear the flag. Only the master
// thread sees a cancel, and on a small image the other threads may take every
// slice before it starts one: the kernels run on one thread meanwhile.
class PressedCancel
{
public:
    PressedCancel() : m_threads(omp_get_max_threads())
    {
        omp_set_num_threads(1);
        ProgressData::instance().requestCancel();
    }
    ~PressedCancel() { omp_set_num_threads(m_threads); }

private:
    int m_threads;
    ProgressScope m_outer{QStringLiteral("Test"), 1};
};

// The reference pattern of the peer tables (6 x 5 x 4).
inline int pattern8(int x, int y, int z)
{
    return (x * 47 + y * 29 + z * 13 + x * y * z * 7) % 256;
}

inline int pattern16(int x, int y, int z)
{
    return pattern8(x, y, z) * 250 + (x + y + z) * 3;
}

}  // namespace tessaro::imagetest
