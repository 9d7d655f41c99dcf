/*
 * Glues a stored structure to one side of the structure in memory. The checks need a structure and
 * an existing file; the run then has LayerInput provide a readable path, compares the file's
 * extents with the grid's and lets VGOperations do the joining. A failing step puts its reason in
 * m_errorMessage and returns false before the core is notified.
 */
#include "generators/layers/commands/AttachCmd.h"

#include "app/core/TS.h"
#include "generators/layers/commands/LayerInput.h"
#include "structure/files/VolumeFile.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"

#include <QFileInfo>

#include <memory>

namespace tessaro {

bool AttachCmd::checkPreconditions()
{
    if (!structurePresent(m_errorMessage))
        return false;
    // An empty name fails here as well and is reported as The file "" does not exist.
    if (!QFileInfo::exists(m_fileName)) {
        m_errorMessage = QStringLiteral("The file \"%1\" does not exist.").arg(m_fileName);
        return false;
    }
    return true;
}

bool AttachCmd::adjustParameters()
{
    return sameVoxelLength(m_fileName, getRelease(), m_errorMessage);
}

bool AttachCmd::readParameters(SettingsMap& map)
{
    m_fileName = map.getString("FileName");
    m_direction = map.getInt("Direction");
    return true;
}

bool AttachCmd::writeParameters(SettingsMap& map)
{
    map.put("FileName", m_fileName);
    map.put("Direction", m_direction);
    return true;
}

bool AttachCmd::run()
{
    TS& core = TS::instance();
    LayerInput input(m_fileName);
    if (!input.prepare(getRelease(), core.getVoxelLength(), m_errorMessage))
        return false;
    VG* grid = core.getVG();
    if (m_direction >= 0 && m_direction <= 5) {
        // Direction 4 (Y+) gives axis 1 and atEnd true; direction 2 (Z-) gives axis 2 and atEnd
        // false.
        const int axis = m_direction % 3;
        const bool atEnd = m_direction >= 3;
        int f[3] = {0, 0, 0};
        // The extents are read ahead of attachFile, so a mismatch ends the run while the grid is
        // still untouched and both sizes can be named.
        const std::unique_ptr<VolumeFile> file = VolumeFile::create(input.path());
        if (!file || !file->readFileExtents(f[0], f[1], f[2])) {
            m_errorMessage = QStringLiteral("Could not read the structure file '%1'.").arg(m_fileName);
            return false;
        }
        const int n[3] = {grid->nx(), grid->ny(), grid->nz()};
        // The attached axis is left out of the comparison. With direction 5, a 10 x 9 x 2 file
        // fails on a 10 x 10 x 5 grid because of Y (9 against 10), not because of Z.
        for (int i = 0; i < 3; ++i)
            if (i != axis && f[i] != n[i]) {
                static const char* const sides[] = {"X-", "Y-", "Z-", "X+", "Y+", "Z+"};
                m_errorMessage = QStringLiteral("Cannot attach '%1' at %2: the file has %3 x %4 x %5 voxels, the "
                                                "structure %6 x %7 x %8; the extents across the %9 axis must agree.")
                                     .arg(m_fileName, QLatin1String(sides[m_direction]))
                                     .arg(f[0]).arg(f[1]).arg(f[2])
                                     .arg(n[0]).arg(n[1]).arg(n[2])
                                     .arg(QChar('X' + axis));
                return false;
            }
        if (!VGOperations(true).attachFile(grid, char('x' + axis), atEnd, input.path())) {
            m_errorMessage = QStringLiteral("Could not read the structure file '%1'.").arg(m_fileName);
            return false;
        }
    }
    core.notifyVGModified(false);
    return true;
}

}  // namespace tessaro
