/*
 * Smooths all visible materials together into one field, so that only the outside of their union
 * appears as a surface. prepare() runs the chain: smoothVisible() yields cell values, these become
 * 16-bit nodes in m_data, and m_field is set up on them and coloured. The slots do not rebuild the
 * field; changes of structure or visibility reach it with the next prepare().
 */
#include "view/viewers/raycast/RcVGSmoothKernel.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fields/SmoothRepresentation.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/raycaster/SRScalarsField.h"
#include "view/state/ColorOptions.h"

#include <array>

namespace tessaro {

RcVGSmoothKernel::RcVGSmoothKernel(TS* ts, ColorOptions* options, Vars* parent)
    : RcIsovalueKernel(QStringLiteral("Smooth"), parent),
      m_ts(ts),
      m_options(options)
{
    // Structure and options are optional independently of each other, and each is connected only
    // if present.
    if (ts) {
        connect(ts, &TS::VGChanged, this, &RcVGSmoothKernel::slotVGChanged);
        connect(ts, &TS::MaterialsChanged, this, &RcVGSmoothKernel::setColorTable);
    }
    if (options) {
        connect(&options->visibility, &TSVisibility::changed, this, &RcVGSmoothKernel::slotVisibility);
        connect(&options->colors, &TSColors::changed, this, &RcVGSmoothKernel::setColorTable);
    }
}

RcVGSmoothKernel::~RcVGSmoothKernel() = default;

std::unique_ptr<VolumeField> RcVGSmoothKernel::smoothVisible() const
{
    const VG* vg = m_ts ? m_ts->getVG() : nullptr;
    if (!vg)
        return nullptr;
    const std::int64_t nx = vg->nx();
    const std::int64_t ny = vg->ny();
    const std::int64_t nz = vg->nz();
    std::vector<unsigned char> ids(std::size_t(nx * ny * nz));
    for (std::int64_t z = 0; z < nz; ++z)
        for (std::int64_t y = 0; y < ny; ++y)
            for (std::int64_t x = 0; x < nx; ++x)
                ids[std::size_t((z * ny + y) * nx + x)] = vg->get(int(x), int(y), int(z));
    std::array<bool, 16> selected{};
    // Without options every material counts as visible.
    for (int m = 0; m < 16; ++m)
        selected[std::size_t(m)] = !m_options || m_options->visibility.isVisible(m);
    // Neighbouring visible materials add up, so a border between two of them leaves no dip: the
    // value there is still 65535. At a flat border to hidden material the last visible layer gets
    // 3/4 of that, about 49151.
    return calculateSmoothRepresentation(ids.data(), nx, ny, nz, selected,
                                         {65535.0 / 8, 65535.0 / 16, 65535.0 / 32, 65535.0 / 64});
}

void RcVGSmoothKernel::prepare()
{
    // Dropped before m_data is replaced, and also on the early returns, after which field() is
    // null.
    m_field.reset();
    const VG* vg = m_ts ? m_ts->getVG() : nullptr;
    if (!vg)
        return;
    // Refused before its smooth version is computed.
    if (!fitsTheRayCaster("Smooth: the structure", vg->nx(), vg->ny(), vg->nz(), "voxels", "smooth view"))
        return;
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Preparing raycast rendering"), vg->nz() + 1);
    progress.setValue(0);
    std::unique_ptr<VolumeField> smooth = smoothVisible();
    m_data = smooth->toCornerGrid16(0.0f, 65535.0f);
    // Nodes sit on the voxel corners, one more than voxels along each axis: 100 voxels need 101
    // nodes.
    m_field = std::make_unique<SRScalarsField>(vg->nx() + 1, vg->ny() + 1, vg->nz() + 1);
    m_field->setThreadCount(getNumberOfThreads());
    m_field->setData(16, m_data.get());
    m_field->setColorData(16, m_data.get());
    m_field->setSliceMode(false);
    // Needs m_field to exist, otherwise the table is only stored.
    setColorTable();
    progress.finish();
    progress.pop();
}

void RcVGSmoothKernel::setColorTable()
{
    // A single RGBA entry, opaque white unless the options supply the colour of material 1; alpha
    // stays 1.
    m_table.assign(4, 1.0f);
    if (m_options)
        for (int c = 0; c < 3; ++c)
            m_table[std::size_t(c)] = float(m_options->colors.getMaterialColor(1, c)) / 255.0f;
    if (m_field)
        m_field->setColorTable(m_table.data(), 1);
}

void RcVGSmoothKernel::slotVGChanged()
{
    // A new structure starts at isovalue 15000, whatever was set before.
    isovalue.set(15000.0);
    m_ready = false;
}

}  // namespace tessaro
