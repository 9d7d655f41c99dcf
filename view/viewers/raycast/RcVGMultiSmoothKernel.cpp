/*
 * Builds one smoothed 16-bit node grid per visible material that occurs in the structure, so each
 * can be ray cast as its own isosurface. generate() does the heavy work: it smooths a material,
 * converts the cells to nodes, keeps the nodes in m_data and gives them to a grid in m_grids.
 * Isovalue, clip and colour changes are applied to the existing grids, while a changed structure
 * or visibility clears m_ready and emits invalid(), after which generate() has to run again. Both
 * maps are keyed by material ID, and m_tables is indexed by it.
 */
#include "view/viewers/raycast/RcVGMultiSmoothKernel.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fields/SmoothRepresentation.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/raycaster/SRRectilinearGrid.h"
#include "view/state/ColorOptions.h"

#include <algorithm>

namespace tessaro {

namespace {

// The 1-2-1 binomial kernel in each axis over 64, times 65535: a voxel whose
// whole neighbourhood is the material gets 65535.
constexpr std::array<double, 4> smoothWeights{65535.0 / 8, 65535.0 / 16, 65535.0 / 32, 65535.0 / 64};

}  // namespace

RcVGMultiSmoothKernel::RcVGMultiSmoothKernel(Vars* parent) : RcVGMultiSmoothKernel(nullptr, nullptr, parent) {}

RcVGMultiSmoothKernel::RcVGMultiSmoothKernel(TS* ts, ColorOptions* options, Vars* parent)
    : RcIsovalueKernel(QStringLiteral("MultiColorSmooth"), parent),
      transparency(QStringLiteral("Transparency"), false, this),
      transparencyColor(QStringLiteral("TransparencyColor"), 0.8, this),
      color(QStringLiteral("Color"), 1, this),
      drawOutlines(QStringLiteral("DrawOutlines"), false, this),
      depthDarkening(QStringLiteral("DepthDarkening"), false, this),
      drawHalo(QStringLiteral("DrawHalo"), false, this),
      globalLight(QStringLiteral("GlobalLight"), false, this),
      m_ts(ts),
      m_options(options)
{
    // The snapshot constructor delegates with two null pointers and ends here, so a snapshot
    // reacts to nothing.
    if (!ts || !options)
        return;
    connect(ts, &TS::VGChanged, this, &RcVGMultiSmoothKernel::slotVGChanged);
    connect(&options->colors, &TSColors::changed, this, &RcVGMultiSmoothKernel::setColorTable);
    connect(ts, &TS::MaterialsChanged, this, &RcVGMultiSmoothKernel::setColorTable);
    connect(&options->visibility, &TSVisibility::changed, this, &RcVGMultiSmoothKernel::slotVisibility);
    for (VarCondRange<int>& range : clipping)
        connect(&range, qOverload<int, int>(&VarCondRange<int>::changed), this,
                &RcVGMultiSmoothKernel::slotClipChanged);
    // The double overload is chosen because the slot passes the new value straight on to the
    // grids.
    connect(&isovalue, qOverload<double>(&VarBase::changed), this, &RcVGMultiSmoothKernel::slotIsovalueChanged);
    connect(&color, qOverload<>(&VarBase::changed), this, &RcVGMultiSmoothKernel::setColorTable);
    connect(&transparencyColor, qOverload<>(&VarBase::changed), this, &RcVGMultiSmoothKernel::setColorTable);
}

RcVGMultiSmoothKernel::~RcVGMultiSmoothKernel() = default;

void RcVGMultiSmoothKernel::read(SettingsMap& map, int version)
{
    readWithNewerFlags(map, version, {&drawHalo, &globalLight});
}

// Detaches the node arrays from the grids before destroying them. m_data is left alone, so a
// caller that also frees the arrays must do so after this call, as generate() does.
void RcVGMultiSmoothKernel::dropGrids()
{
    for (auto& [k, grid] : m_grids) {
        grid->setIsoData(static_cast<const std::uint16_t*>(nullptr), 16, 2);
        grid->setColorData(static_cast<const std::uint16_t*>(nullptr), 16, 2);
    }
    m_grids.clear();
}

std::unique_ptr<VolumeField> RcVGMultiSmoothKernel::smoothMaterial(int k) const
{
    const VG* vg = m_ts ? m_ts->getVG() : nullptr;
    if (!vg)
        return nullptr;
    const std::int64_t nx = vg->nx();
    const std::int64_t ny = vg->ny();
    const std::int64_t nz = vg->nz();
    // The sizes are 64-bit, so the product does not overflow int for large structures.
    std::vector<unsigned char> ids(std::size_t(nx * ny * nz));
#pragma omp parallel for schedule(static)
    // Each thread fills its own z slices of the array, so no locking is needed.
    for (std::int64_t z = 0; z < nz; ++z)
        for (std::int64_t y = 0; y < ny; ++y)
            for (std::int64_t x = 0; x < nx; ++x)
                ids[std::size_t((z * ny + y) * nx + x)] = vg->get(int(x), int(y), int(z));
    // Only material k is selected; the mask keeps the index within 0..15, so 17 would select
    // material 1.
    std::array<bool, 16> selected{};
    selected[std::size_t(k & 15)] = true;
    // The weights of the 27 voxels add up to the full value: centre 1/8, 6 faces at 1/16, 12 edges
    // at 1/32 and 8 corners at 1/64 give 1/8 + 3/8 + 3/8 + 1/8 = 1.
    return calculateSmoothRepresentation(ids.data(), nx, ny, nz, selected, smoothWeights);
}

void RcVGMultiSmoothKernel::generate()
{
    const VG* vg = m_ts ? m_ts->getVG() : nullptr;
    if (!vg || !m_options)
        return;
    // The old grids go first, also when the new structure is then refused, so none of them
    // outlives its structure here.
    dropGrids();
    m_data.clear();
    // A larger structure is refused, never wrapped to a smaller grid.
    if (!fitsTheRayCaster("Smooth: the structure", vg->nx(), vg->ny(), vg->nz(), "voxels", "smooth view")) {
        m_ready = false;
        return;
    }
    std::vector<int> materials;
    for (int k = 0; k < 16; ++k)
        if (vg->voxelCount(k) > 0 && m_options->visibility.isVisible(k))
            materials.push_back(k);
    const int n = int(materials.size());
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Generating %1 Smooth Representation%2").arg(n).arg(n > 1 ? "s" : ""), n);
    int j = 0;
    for (int k : materials) {
        progress.setValue(j);
        std::unique_ptr<VolumeField> field = smoothMaterial(k);
        // Narrowing the sizes to 16 bits relies on the size check above.
        auto grid = std::make_unique<SRRectilinearGrid>(std::uint16_t(vg->nx()), std::uint16_t(vg->ny()),
                                                        std::uint16_t(vg->nz()));
        grid->setThreadCount(getNumberOfThreads());
        std::unique_ptr<std::uint16_t[]> nodes = field->toCornerGrid16(0.0f, 65535.0f);
        // The same nodes serve as surface and colour data, so the colour table is indexed by the
        // value that is compared with the isovalue.
        grid->setIsoData(nodes.get(), 16, 2);
        grid->setColorData(nodes.get(), 16, 2);
        grid->setIsovalue(float(isovalue.value()));
        // Moving the pointer does not move the array, so the address given to the grid stays
        // valid.
        m_data[k] = std::move(nodes);
        m_grids[k] = std::move(grid);
        m_ready = true;
        ++j;
    }
    // Both calls loop over m_grids and therefore come after the last grid has been added.
    setColorTable();
    slotClipChanged();
    progress.finish();
    progress.pop();
}

// Fills 64 entries per material, entry i standing for the value i * 1024. The colour is the same
// in all of them; only alpha changes at the isovalue.
void RcVGMultiSmoothKernel::setColorTable()
{
    for (auto& [k, grid] : m_grids) {
        std::vector<float>& table = m_tables[std::size_t(k)];
        table.assign(64 * 4, 0.0f);
        // In double: a float cut-off rounds 1024.00001 down onto an entry.
        const double threshold = std::max(isovalue.value() - 0.5, 0.0);
        for (int i = 0; i < 64; ++i) {
            float* e = &table[std::size_t(4 * i)];
            for (int c = 0; c < 3; ++c)
                e[c] = m_options ? float(m_options->colors.getMaterialColor(k, c)) / 255.0f : 1.0f;
            // With isovalue 15000 the threshold is 14999.5: entry 14 (14336) gets alpha 0 and
            // entry 15 (15360) is the first with the set alpha.
            e[3] = double(i * 1024) >= threshold ? float(transparencyColor.value()) : 0.0f;
        }
        grid->setColorTable(table.data(), 64);
        grid->setOpacityDistance(0.1f);
    }
    emit changed();
}

void RcVGMultiSmoothKernel::slotIsovalueChanged(double value)
{
    for (auto& [k, grid] : m_grids)
        grid->setIsovalue(float(value));
    // The isovalue affects the tables only through the alpha cut-off, so they are rebuilt only
    // while transparency is on.
    if (transparency.value())
        setColorTable();
}

void RcVGMultiSmoothKernel::slotClipChanged()
{
    for (auto& [k, grid] : m_grids)
        grid->setClipBox(float(lower(0)), float(lower(1)), float(lower(2)), float(upper(0)), float(upper(1)),
                         float(upper(2)));
}

// Grids of the old structure are dropped at once; their node arrays stay in m_data until
// generate() clears them.
void RcVGMultiSmoothKernel::slotVGChanged()
{
    isovalue.set(15000.0);
    dropGrids();
    m_ready = false;
    emit invalid();
}

// Which materials get a grid is decided in generate(), so the present grids are kept but no longer
// count as ready.
void RcVGMultiSmoothKernel::slotVisibility()
{
    m_ready = false;
    emit invalid();
}

}  // namespace tessaro
