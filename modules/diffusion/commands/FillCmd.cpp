/*
 * Merges a material ID into each grid column along z, from one face through the first solid run it
 * meets. The parameters hold the ID and the starting face; checkParameters limits the ID to four
 * bits, and run applies fill to the grid held by TS, changing it in place.
 */
#include "modules/diffusion/commands/FillCmd.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"

namespace tessaro {

bool FillCmd::readParameters(SettingsMap& map)
{
    color = map.getInt(QStringLiteral("Color"), 0);
    fillFromTop = map.getBool(QStringLiteral("FillFromTop"), false);
    return true;
}

bool FillCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Color"), color);
    map.put(QStringLiteral("FillFromTop"), fillFromTop);
    return true;
}

bool FillCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    return true;
}

bool FillCmd::checkParameters()
{
    // A wider value would spill into the neighbouring voxel's four bits.
    if (color < 0 || color > 15) {
        m_errorMessage = QStringLiteral("Color must be a material ID from 0 to 15, found ") + QString::number(color) +
                         QLatin1Char('.');
        return false;
    }
    return true;
}

void FillCmd::fill(VG& grid, int colorBits, bool fromTop)
{
    const int nz = grid.nz();
    const unsigned char bits = static_cast<unsigned char>(colorBits & 15);
    for (int y = 0; y < grid.ny(); ++y)
        for (int x = 0; x < grid.nx(); ++x) {
            // Example from the bottom with colorBits 2: for a column 0, 0, 1, 1, 0 the first loop
            // stops at z = 2 and the second at 3, then 2 is OR-ed into voxels 3 down to 0, giving
            // 2, 2, 3, 3, 0.
            int z = fromTop ? nz - 1 : 0;
            const int step = fromTop ? -1 : 1;
            while (z >= 0 && z < nz && grid.get(x, y, z) == 0)
                z += step;
            // A column without any solid voxel is left as it is.
            if (z < 0 || z >= nz)
                continue;
            while (z + step >= 0 && z + step < nz && grid.get(x, y, z + step) != 0)
                z += step;
            // z is the far end of the first solid run; fill back to the face.
            for (int k = z; k >= 0 && k < nz; k -= step)
                grid.orVoxelCounted(x, y, k, bits);
        }
}

bool FillCmd::run()
{
    VG* grid = TS::instance().getVG();
    if (!grid)
        return false;
    fill(*grid, color, fillFromTop);
    return true;
}

}  // namespace tessaro
