/*
 * Exports the surface triangulation held by the 3D view, scaled to the CAD length unit and
 * coloured like the view. run gathers colours, unit and suffix first, then borrows the view's mesh
 * parts in a LentParts object and lets its mesh list write the file. While the parts are lent, the
 * view's own vector must not be used; they go back when run returns.
 */
#include "app/generalcommands/SaveTriangulationCmd.h"

#include "app/core/ProjectPath.h"
#include "app/generalcommands/MapValues.h"
#include "app/generalcommands/SceneExportHost.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/mesh/MeshList.h"

namespace tessaro {

namespace {

// Without a host there is no view, which counts like an empty triangulation.
bool hasTriangulation()
{
    SceneExportHost* host = SceneExportHost::instance();
    return host && !host->triangulation().empty();
}

// Lends the view's parts to a mesh list for one write and hands them back
// however the write ends.
struct LentParts
{
    // owner has to refer to the view's vector itself, not to a copy, since the destructor moves
    // the parts back into it. That vector must outlive this object.
    explicit LentParts(SceneExportHost::Triangulation& parts) : owner(parts), list(std::move(parts)) {}
    ~LentParts() { owner = std::move(list.meshes); }
    // A copy would hand parts back a second time, and the later assignment would overwrite the
    // first.
    LentParts(const LentParts&) = delete;
    LentParts& operator=(const LentParts&) = delete;

    SceneExportHost::Triangulation& owner;
    MeshList<double> list;
};

}  // namespace

double SaveTriangulationCmd::cadLengthScaling(QString& unit)
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString key = QStringLiteral("Emitrex:CAD:Unit");
    // The CAD export's own default when it has never been set.
    unit = current.contains(key) ? current.getString(key) : QStringLiteral("micron");
    // Lengths are in metres, so 0.002 becomes 2 for mm and 2000 for micron. For another text such
    // as "cm" the factor stays 1 and the unit name is changed to match it.
    double scaling = 1.0;
    if (unit == QLatin1String("mm"))
        scaling = 1000.0;
    else if (unit == QLatin1String("micron"))
        scaling = 1000000.0;
    else
        unit = QStringLiteral("m");
    logDebug("ExportToCADCmd::getLengthUnit(): _lengthScaling = %le, unit = %s\n", scaling,
             unit.toUtf8().constData());
    return scaling;
}

bool SaveTriangulationCmd::readParameters(SettingsMap& map)
{
    fileName = mapvalues::text(map, QStringLiteral("FileName"));
    writeASCII = mapvalues::flag(map, QStringLiteral("WriteASCII"));
    writeMultipleFiles = mapvalues::flag(map, QStringLiteral("WriteMultipleFiles"));
    return true;
}

bool SaveTriangulationCmd::writeParameters(SettingsMap& map)
{
    // The relative form goes to the map only; run still opens fileName as it was read.
    QString name = fileName;
    if (!name.isEmpty())
        toProjectRelativePath(name);
    map.put(QStringLiteral("FileName"), name);
    map.put(QStringLiteral("WriteASCII"), writeASCII);
    map.put(QStringLiteral("WriteMultipleFiles"), writeMultipleFiles);
    return true;
}

bool SaveTriangulationCmd::checkPreconditions()
{
    if (!hasTriangulation()) {
        m_errorMessage = QStringLiteral("No triangulation to export.");
        return false;
    }
    return true;
}

bool SaveTriangulationCmd::checkParameters()
{
    if (fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file name given.");
        return false;
    }
    return true;
}

bool SaveTriangulationCmd::run()
{
    SceneExportHost* host = SceneExportHost::instance();
    if (!host)
        return true;
    std::vector<Vec3<double>> colours;
    // Dividing by 255.0 rather than 255 gives fractions: 51 becomes 0.2, where integer division
    // would give 0.
    for (int m = 0; m < 16; ++m)
        colours.emplace_back(host->materialColor(m, 0) / 255.0, host->materialColor(m, 1) / 255.0,
                             host->materialColor(m, 2) / 255.0);
    QString unit;
    const double scale = cadLengthScaling(unit);
    const QString suffix = fileName.contains(QLatin1Char('.')) ? fileName.section(QLatin1Char('.'), -1) : QString();

    LentParts parts(host->triangulation());
    parts.list.unit = unit;
    parts.list.setColors(std::move(colours));
    bool written = true;
    if (suffix == QLatin1String("stl"))
        written = parts.list.writeSTL(fileName, writeASCII, scale, writeMultipleFiles);
    else if (suffix == QLatin1String("wrl"))
        written = parts.list.writeVRML(fileName, scale);
    else if (suffix == QLatin1String("obj"))
        written = parts.list.writeOBJ(fileName, scale);
    // A macro must not go on as if the surface had been exported.
    if (!written) {
        m_errorMessage = QStringLiteral("Could not write file '") + fileName + QStringLiteral("'.");
        return false;
    }
    return true;
}

}  // namespace tessaro
