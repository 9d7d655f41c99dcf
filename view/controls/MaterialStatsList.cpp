#include "view/controls/MaterialStatsList.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tessaro {

namespace {

// A swatch outlined in black, as the legends draw theirs: a white material
// on the list's white would otherwise look like an empty box.
QIcon materialColorIcon(int material)
{
    const TSColors& colors = ColorOptions::instance().colors;
    QPixmap pixmap(12, 12);
    pixmap.fill(QColor(colors.getMaterialColor(material, 0), colors.getMaterialColor(material, 1),
                       colors.getMaterialColor(material, 2)));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

// "Pore", the material's name, or "Undefined".
QString statsName(const ConstituentMaterial& material)
{
    if (material.materialType == 0)
        return QStringLiteral("Pore");
    if (material.materialType == 3)
        return QStringLiteral("Undefined");
    const QString name = material.name();
    return name.isEmpty() ? QStringLiteral("Undefined") : name;
}

}  // namespace

void fillMaterialStats(QComboBox* box, bool svf3D, int direction, int slice, int mode)
{
    const VG* vg = TS::instance().getVG();
    if (!vg || !box)
        return;
    const int d = std::clamp(direction, 0, 2);
    const int extent = d == 0 ? vg->nx() : d == 1 ? vg->ny() : vg->nz();
    const int s = std::max(0, std::min(slice, extent - 1));
    double total = double(vg->nx()) * vg->ny() * vg->nz();
    if (!svf3D)
        total /= extent;
    std::vector<std::pair<QString, std::uint64_t>> sums;
    const auto text = [mode, total](std::uint64_t n, bool withBlank) {
        if (mode != 0)
            return (withBlank ? QStringLiteral(" : %1") : QStringLiteral(": %1")).arg(n);
        return (withBlank ? QStringLiteral(" : %1") : QStringLiteral(":%1"))
            .arg(double(n) * 100.0 / total, withBlank ? 0 : 6, 'f', 2);
    };
    for (int id = 0; id < 16; ++id) {
        const std::uint64_t n = svf3D ? vg->voxelCount(id) : vg->sliceCount("XYZ"[d], s, id);
        if (n == 0)
            continue;
        box->addItem(materialColorIcon(id), text(n, false));
        const QString name = statsName(TS::instance().getConstituentMaterial(id));
        auto found = std::find_if(sums.begin(), sums.end(), [&name](const auto& e) { return e.first == name; });
        if (found == sums.end())
            sums.emplace_back(name, n);
        else
            found->second += n;
    }
    for (const auto& [name, sum] : sums)
        box->addItem(name + text(sum, true));
}

}  // namespace tessaro
