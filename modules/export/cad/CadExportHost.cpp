#include "modules/export/cad/CadExportHost.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"

#include <algorithm>
#include <utility>

namespace tessaro {

namespace {

CadExportHost* g_cadExportHost = nullptr;

CadExportHost::MaterialColors& installedMaterialColors()
{
    static CadExportHost::MaterialColors colors;
    return colors;
}

}  // namespace

CadExportHost* CadExportHost::instance()
{
    return g_cadExportHost;
}

void CadExportHost::install(CadExportHost* host)
{
    g_cadExportHost = host;
}

const CadExportHost::MaterialColors& CadExportHost::materialColors()
{
    return installedMaterialColors();
}

void CadExportHost::installMaterialColors(MaterialColors colors)
{
    installedMaterialColors() = std::move(colors);
}

bool forEachShownTrajectoryPiece(double voxelLength, bool fixedDiameter, double diameter, QString& error,
                                 const ShownPieceVisitor& visit)
{
    const CadExportHost* host = CadExportHost::instance();
    std::vector<std::uint64_t> ids;
    std::vector<Vec3<float>> colours;
    if (host)
        host->shownTrajectoryIds(ids, colours);
    const std::size_t count = std::min(ids.size(), colours.size());
    ProgressScope scope(QStringLiteral("Saving Trajectories"), static_cast<std::int64_t>(count));
    ProgressData& progress = ProgressData::instance();
    // The views keep paths in single precision: scaled as such, then widened.
    const auto h = static_cast<float>(voxelLength);
    for (std::size_t i = 0; i < count; ++i) {
        progress.setValue(static_cast<std::int64_t>(i));
        if (progress.isCancelled()) {
            error = QStringLiteral("cancelled");
            return false;
        }
        std::vector<std::vector<Vec3<float>>> pieces;
        std::vector<float> sampleRadii;
        if (!host->trajectoryPolylines(ids[i], pieces, sampleRadii)) {
            error = QStringLiteral("No trajectory with the ID %1.").arg(qulonglong(ids[i]));
            return false;
        }
        if (!fixedDiameter && sampleRadii.empty())
            continue;
        const double radius = fixedDiameter ? diameter / 2.0 : static_cast<double>(sampleRadii.front()) * voxelLength;
        for (const std::vector<Vec3<float>>& piece : pieces) {
            std::vector<Vec3<double>> points;
            points.reserve(piece.size());
            for (const Vec3<float>& p : piece)
                points.emplace_back(static_cast<double>(p.x * h), static_cast<double>(p.y * h),
                                    static_cast<double>(p.z * h));
            if (!visit(points, radius, colours[i]))
                return false;
        }
    }
    return true;
}

}  // namespace tessaro
