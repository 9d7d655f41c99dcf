/*
 * Measures the contact line of three material IDs by visiting the voxel edges inside the grid and
 * looking at the four voxels around each. run takes the grid and voxel length from TS, has
 * countEdges count per axis with the IDs that readParameters stored, and writes the total length
 * and a short report. countEdges is static and uses only its arguments, so it can be called on a
 * grid without setting up a command.
 */
#include "modules/poreanalysis/commands/ThreePhaseLineCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "structure/grid/VG.h"

namespace tessaro {

// Every state is accepted; a run without a structure fails on its own.
bool ThreePhaseLineCmd::checkPreconditions()
{
    return true;
}

bool ThreePhaseLineCmd::readParameters(SettingsMap& map)
{
    // The key names depend on the release: the IDs are "Color1" to "Color3" before 2014,
    // "Material1" to "Material3" in 2014 and "MaterialID1" to "MaterialID3" from 2015 on. A
    // missing ID becomes 0, not the member's initial value.
    const int release = getRelease();
    setResultFileName(map.getString(release < Release2015 ? QStringLiteral("FileName") : QStringLiteral("ResultFileName"),
                                    QString()));
    const QString base = release >= Release2015   ? QStringLiteral("MaterialID")
                         : release == Release2014 ? QStringLiteral("Material")
                                                  : QStringLiteral("Color");
    for (int i = 0; i < 3; ++i)
        m_ids[std::size_t(i)] = map.getInt(base + QString::number(i + 1), 0);
    return true;
}

bool ThreePhaseLineCmd::writeParameters(SettingsMap& map)
{
    // Writes the key names of 2015 and later, whichever release the parameters were read from.
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    for (int i = 0; i < 3; ++i)
        map.put(QStringLiteral("MaterialID") + QString::number(i + 1), m_ids[std::size_t(i)]);
    return true;
}

std::array<std::int32_t, 3> ThreePhaseLineCmd::countEdges(const VG& grid, const std::array<int, 3>& ids)
{
    const int n[3] = {grid.nx(), grid.ny(), grid.nz()};
    std::array<std::int32_t, 3> counts{};
    for (int axis = 0; axis < 3; ++axis) {
        // The four voxels around an edge along axis differ in the other two.
        const int b = (axis + 1) % 3, c = (axis + 2) % 3;
        // i and j start at 1 because an edge needs a voxel on both sides; an axis of size 1 thus
        // rules out edges along the other two. A 2 x 2 x 1 grid holding 0, 1, 2, 0 gives one edge
        // along z and none along x or y.
        for (int k = 0; k < n[axis]; ++k)
            for (int j = 1; j < n[c]; ++j)
                for (int i = 1; i < n[b]; ++i) {
                    bool found[3] = {false, false, false};
                    // The two bits of q pick the lower or upper neighbour in b and c, which visits
                    // the four voxels once each.
                    for (int q = 0; q < 4; ++q) {
                        int p[3];
                        p[axis] = k;
                        p[b] = i - 1 + (q & 1);
                        p[c] = j - 1 + (q >> 1);
                        const int id = grid.get(p[0], p[1], p[2]);
                        // A voxel is compared with all three IDs, so a repeated ID sets both of
                        // its flags: {0, 0, 1} counts the edges where 0 and 1 meet.
                        for (int m = 0; m < 3; ++m)
                            found[m] = found[m] || id == ids[std::size_t(m)];
                    }
                    if (found[0] && found[1] && found[2])
                        ++counts[std::size_t(axis)];
                }
    }
    return counts;
}

bool ThreePhaseLineCmd::run()
{
    const VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No structure created yet.");
        return false;
    }
    const std::array<std::int32_t, 3> n = countEdges(*vg, m_ids);
    const double length = TS::instance().getVoxelLength() * double(n[1] + n[2] + n[0]);
    SettingsMap resultMap;
    resultMap.put(QStringLiteral("Length"), length, QStringLiteral("m"));
    const QString report = QStringLiteral("Number of voxel edges in x-direction: %1<br>\n").arg(n[0]) +
                           QStringLiteral("Number of voxel edges in y-direction: %1<br>\n").arg(n[1]) +
                           QStringLiteral("Number of voxel edges in z-direction: %1<br><br>\n").arg(n[2]) +
                           QStringLiteral("Total length of three phase contact edges %1 m<br>\n")
                               .arg(QString::number(length, 'g', 6));
    return writeResultFile(resultMap, report);
}

}  // namespace tessaro
