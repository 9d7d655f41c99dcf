/*
 * Turns the widest sphere that can cross the pore space along one axis into a throat diameter and
 * a capillary pressure. run asks PercolationPathFinder for the radius in voxels, scales it to
 * metres, passes it to pressure and writes both values to the result map and the report. The angle
 * and the axis index are limited by checkParameters, which run does not repeat.
 */
#include "modules/poreanalysis/commands/BubblePointCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "modules/poreanalysis/PercolationPathFinder.h"
#include "structure/grid/VG.h"

#include <cmath>

namespace tessaro {

// Expects the radius in metres and gives pascals for a tension in N/m. An angle of 0, a tension of
// 0.07275 and a radius of 1e-6 give 0.1455 / 1e-6 = 145500 Pa. A radius of 0 is not caught: with a
// positive numerator the floating-point division gives infinity.
double BubblePointCmd::pressure(double contactAngle, double surfaceTension, double radius)
{
    return std::cos(contactAngle * 0.017453292519943295) * (2.0 * surfaceTension) / radius;
}

bool BubblePointCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    return true;
}

bool BubblePointCmd::checkParameters()
{
    if (m_contactAngle > 90.0 || m_contactAngle < 0.0) {
        m_errorMessage = QStringLiteral("Wetting phase contact angle must be between 0 and 90 degrees.");
        return false;
    }
    // The cast turns a negative index into a very large number, so one comparison refuses both
    // ends of the range.
    if (static_cast<unsigned>(m_direction) > 2u) {
        m_errorMessage = QStringLiteral("Direction must be either 0,1 or 2.");
        return false;
    }
    return true;
}

bool BubblePointCmd::readParameters(SettingsMap& map)
{
    // The key of the file name depends on the release the command is read for. writeParameters
    // uses only the newer name, so what it writes has to be read back as Release2015 or later.
    setResultFileName(map.getString(getRelease() < Release2015 ? QStringLiteral("FileName")
                                                               : QStringLiteral("ResultFileName"),
                                    QString()));
    m_contactAngle = map.getDouble(QStringLiteral("ContactAngle"), 0.0);
    m_surfaceTension = map.getDouble(QStringLiteral("SurfaceTension"), 0.0);
    m_direction = map.getInt(QStringLiteral("Direction"), 0);
    return true;
}

bool BubblePointCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("ContactAngle"), m_contactAngle, QStringLiteral("Deg"));
    map.put(QStringLiteral("SurfaceTension"), m_surfaceTension, QStringLiteral("N/m"));
    map.put(QStringLiteral("Direction"), m_direction);
    return true;
}

bool BubblePointCmd::run()
{
    const VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    double radius = 0.0;
    {
        // The finder lives in its own block so that its working grids are released before the
        // report is built. It searches the unrefined grid, so its radius counts whole structure
        // voxels: 2.5 voxels of 2e-6 m give 5e-6 m and a diameter of 1e-5 m.
        PercolationPathFinder finder(*vg, m_direction, {false, false, false}, structurePoreIDs(), false);
        radius = finder.maxParticleRadius() * TS::instance().getVoxelLength();
    }
    const double p = pressure(m_contactAngle, m_surfaceTension, radius);
    const double d = 2.0 * radius;

    SettingsMap resultMap;
    resultMap.put(QStringLiteral("Diameter"), d, QStringLiteral("m"));
    resultMap.put(QStringLiteral("Pressure"), p, QStringLiteral("Pa"));
    const QString report = QStringLiteral("Maximum through pore diameter: %1 m<br>\n").arg(d) +
                           QStringLiteral("Bubble point: %1 Pa<br>\n").arg(p);
    return writeResultFile(resultMap, report);
}

}  // namespace tessaro
