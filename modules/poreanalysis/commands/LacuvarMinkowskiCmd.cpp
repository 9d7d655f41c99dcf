/*
 * Reports volume, surface and curvature measures of one material, or volume and surface totals
 * over all 16 material IDs, as HTML text in the result file. run() takes the values from one
 * MinkowskiEstimator per ID and formats them with minkowskiNumber(). The material has to be read
 * before checkPreconditions(), which tests its range, and the value -1 selects the totals.
 */
#include "modules/poreanalysis/commands/LacuvarMinkowskiCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "modules/poreanalysis/MinkowskiEstimator.h"
#include "structure/grid/VG.h"

#include <QStringList>

#include <cmath>

namespace tessaro {

namespace {

// Six significant digits, with an exponent for very small or large values: 0.000012345678 becomes
// 1.23457e-05. Volumes in cubic metres are often that small.
QString minkowskiNumber(double v) { return QString::number(v, 'g', 6); }

}  // namespace

LacuvarMinkowskiCmd::LacuvarMinkowskiCmd() { setResultFileName(QStringLiteral("MinkowskiResults")); }

bool LacuvarMinkowskiCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No object created yet.");
        return false;
    }
    // One unsigned comparison covers both ends of the range -1 to 15: -1 becomes 0 and 15 becomes
    // 16, which pass, while 16 becomes 17 and -2 wraps to a huge number, which fail.
    if (unsigned(m_material + 1) > 16u) {
        m_errorMessage = QStringLiteral("Material out of range.");
        return false;
    }
    return true;
}

// The key for the material depends on the release, the one for the file name does not. Without a
// material key, ID 0 is measured; the totals have to be asked for with -1.
bool LacuvarMinkowskiCmd::readParameters(SettingsMap& map)
{
    m_material = map.getInt(getRelease() < Release2014 ? QStringLiteral("Color") : QStringLiteral("Material"), 0);
    setResultFileName(map.getString(QStringLiteral("FileName"), QString()));
    return true;
}

bool LacuvarMinkowskiCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Material"), m_material);
    map.put(QStringLiteral("FileName"), getResultFileName());
    return true;
}

bool LacuvarMinkowskiCmd::run()
{
    const VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No object created yet.");
        return false;
    }
    const double h = TS::instance().getVoxelLength();
    QString report;
    // Only quantities that add up over the materials are given here; the curvatures and Euler
    // numbers are left to the single-material report.
    if (m_material == -1) {
        double volume = 0.0, density = 0.0, area = 0.0, specific = 0.0;
        for (int id = 0; id < 16; ++id) {
            MinkowskiEstimator e(*vg, h, id, true);
            volume += e.volume();
            density += e.volumeDensity();
            area += e.surfaceArea();
            specific += e.specificSurfaceArea();
        }
        // Every interface is seen from both of its sides.
        area *= 0.5;
        // An interface of 5 square metres between two materials enters the sum once for each of
        // them, as 10, and is halved back to 5. Volumes need no such step, since a voxel belongs
        // to one ID.
        specific *= 0.5;
        report += QStringLiteral("Volume: %1 m<sup>3</sup><br>\n").arg(minkowskiNumber(volume));
        report += QStringLiteral("Volume Density: %1<br>\n").arg(minkowskiNumber(density));
        report += QStringLiteral("Surface Area: %1 m<sup>2</sup><br>\n").arg(minkowskiNumber(area));
        report += QStringLiteral("Specific Surface Area: %1 m<sup>-1</sup><br>\n").arg(minkowskiNumber(specific));
    } else {
        MinkowskiEstimator e(*vg, h, m_material, true);
        report += QStringLiteral("Volume: %1 m<sup>3</sup><br>\n").arg(minkowskiNumber(e.volume()));
        report += QStringLiteral("Volume Density: %1 <br>\n").arg(minkowskiNumber(e.volumeDensity()));
        report += QStringLiteral("Surface Area: %1 m<sup>2</sup><br>\n").arg(minkowskiNumber(e.surfaceArea()));
        report += QStringLiteral("Specific Surface Area: %1 m<sup>-1</sup><br><br>\n")
                      .arg(minkowskiNumber(e.specificSurfaceArea()));
        // arg() returns a new string and leaves its template unchanged, so both unit texts can be
        // used for several cells.
        const QString perArea = QStringLiteral("%1 m<sup>-2</sup>");
        const QString perVolume = QStringLiteral("%1 m<sup>-3</sup>");
        // Labels and values alternate and fill the table row by row. The nine pairs have to match
        // the 9 rows and 2 columns passed to makeHtmlTable(), so a new quantity needs a higher row
        // count as well.
        const QStringList cells = {
            QStringLiteral("Specific Integral of Mean Curvature"),
            perArea.arg(minkowskiNumber(e.specificIntegralOfMeanCurvature())),
            QStringLiteral("Euler Number (6-Connectivity, Z-Direction)"),
            QString::number(e.eulerNumber6Z()),
            QStringLiteral("Euler Number (26-Connectivity, Z-Direction)"),
            QString::number(e.eulerNumber26Z()),
            QStringLiteral("Directional Averaged Euler Number (6-Connectivity)"),
            minkowskiNumber(e.averagedEulerNumber6()),
            QStringLiteral("Directional Averaged Euler Number (26-Connectivity)"),
            minkowskiNumber(e.averagedEulerNumber26()),
            QStringLiteral("Euler Number Density (6-Connectivity, Z-Direction)"),
            perVolume.arg(minkowskiNumber(e.eulerNumberDensity6Z())),
            QStringLiteral("Euler Number Density (26-Connectivity, Z-Direction)"),
            perVolume.arg(minkowskiNumber(e.eulerNumberDensity26Z())),
            QStringLiteral("Specific Integral of Total Curvature (6-Connectivity)"),
            perVolume.arg(minkowskiNumber(e.specificIntegralOfTotalCurvature6())),
            QStringLiteral("Specific Integral of Total Curvature (26-Connectivity)"),
            perVolume.arg(minkowskiNumber(e.specificIntegralOfTotalCurvature26())),
        };
        report += makeHtmlTable(9, 2, cells, false, 1, 5);
    }
    // The numbers are in the report text alone, so the map of result values stays empty.
    SettingsMap none;
    return writeResultFile(none, report);
}

}  // namespace tessaro
