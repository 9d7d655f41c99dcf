/*
 * Renders the grid slice by slice along z into grey PNG images, using the result file name of the
 * base class as the stem. run needs the grid that checkPreconditions tests for.
 */
#include "modules/export/commands/ExportStackCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace tessaro {

// For 120 slices, "foam.gdt" and z = 4 give "foam005.png". The fixed width makes the names sort in
// slice order. Folder and last suffix are dropped, so run must set the folder.
QString ExportStackCmd::sliceFileName(const QString& resultFileName, int z, int nz)
{
    const int width = static_cast<int>(QString::number(nz).size());
    return QFileInfo(resultFileName).completeBaseName() + QStringLiteral("%1").arg(z + 1, width, 10, QLatin1Char('0')) +
           QStringLiteral(".png");
}

bool ExportStackCmd::readParameters(SettingsMap& map)
{
    setResultFileName(map.getString(QStringLiteral("ResultFileName")));
    return true;
}

bool ExportStackCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    return true;
}

bool ExportStackCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No geometry to export.");
        return false;
    }
    return true;
}

bool ExportStackCmd::run()
{
    // Slice names carry no folder, so the current directory of the whole process is moved, and it
    // stays there afterwards.
    QDir::setCurrent(getResultFolder());
    const VG& vg = *TS::instance().getVG();
    const int nx = vg.nx();
    const int ny = vg.ny();
    const int nz = vg.nz();
    ProgressScope scope(QStringLiteral("Export Image Stack"), nz);
    for (int z = 0; z < nz; ++z) {
        ProgressData::instance().setValue(z);
        QImage image(nx, ny, QImage::Format_ARGB32);
        for (int y = 0; y < ny; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < nx; ++x) {
                // Material 15 gives grey 240; the modulo keeps larger IDs within a byte, so 16
                // gives 0 again.
                const int g = (vg.get(x, y, z) * 16) % 256;
                row[x] = qRgba(g, g, g, 255);
            }
        }
        const QString name = sliceFileName(getResultFileName(), z, nz);
        if (!image.save(name, "PNG")) {
            m_errorMessage =
                QStringLiteral("Could not write file '") + QFileInfo(name).absoluteFilePath() + QStringLiteral("'.");
            // Stops at the first failure; slices already saved remain on disk.
            return false;
        }
    }
    return true;
}

}  // namespace tessaro
