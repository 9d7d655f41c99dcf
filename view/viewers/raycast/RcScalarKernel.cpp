#include "view/viewers/raycast/RcScalarKernel.h"

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/raycaster/SRRectilinearGrid.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <string>

namespace tessaro {

namespace {

// A larger field must not wrap around to a smaller grid.
bool fieldFitsTheGrid(const VolumeField& f)
{
    return RcKernel::fitsTheRayCaster("Isosurface: the field " + f.getName().toStdString(), f.nx, f.ny, f.nz, "cells",
                                      "scalar view");
}

// The grid takes its counts from the clip field and reads the colour and
// lines data with them: a field of other counts would be read past its end.
bool fieldMatchesTheGrid(const VolumeField& f, const VolumeField& clip)
{
    if (f.nx == clip.nx && f.ny == clip.ny && f.nz == clip.nz)
        return true;
    LoggerPriv::instance().writeMessage("Isosurface: the field " + f.getName().toStdString() + " has " +
                                        std::to_string(f.nx) + " x " + std::to_string(f.ny) + " x " +
                                        std::to_string(f.nz) + " cells, the clip field " +
                                        clip.getName().toStdString() + " " + std::to_string(clip.nx) + " x " +
                                        std::to_string(clip.ny) + " x " + std::to_string(clip.nz) +
                                        "; the scalar view draws fields of one size only.\n");
    return false;
}

}  // namespace

RcScalarKernel::RcScalarKernel(TS* ts, Vars* parent) : RcScalarKernelState(parent), m_ts(ts)
{
    TVFColorSettings& colors = colorSettings();
    connect(&colors, &TVFColorSettings::vfClipChanged, this, &RcScalarKernel::slotVfClipChanged);
    for (VarBase* var : std::initializer_list<VarBase*>{&transparency, &interpolate, &clipMode, &colorField,
                                                        &linesField})
        connect(var, qOverload<>(&VarBase::changed), this, &RcKernel::invalidate);
    connect(&clipField, qOverload<>(&VarBase::changed), this, &RcScalarKernel::slotClipField);
    connect(&materialIDs, qOverload<>(&VarBase::changed), this, &RcKernel::invalidate);
    connect(&colors, &TVFColorSettings::vfColorsChanged, this, &RcScalarKernel::slotVfColorsChanged);
    connect(&numberOfLines, qOverload<>(&VarBase::changed), this, &RcScalarKernel::updateLines);
    for (VarCondRange<int>& range : clipping)
        connect(&range, qOverload<int, int>(&VarCondRange<int>::changed), this, &RcScalarKernel::slotClipChanged);
    connect(&isovalue, qOverload<double>(&VarBase::changed), this, &RcScalarKernel::slotIsovalue);
    if (ts) {
        connect(ts, &TS::VGChanged, this, &RcScalarKernel::slotVGChanged);
        connect(ts, &TS::MaterialsChanged, this, &RcScalarKernel::slotVGChanged);
    }
}

RcScalarKernel::~RcScalarKernel()
{
    m_grid.reset();
    releaseBuffers();
}

void RcScalarKernel::releaseBuffers()
{
    m_dataBuffers.clear();
    m_owned.clear();
    m_mask.clear();
    m_colorData = m_lineData = m_clipData = nullptr;
}

std::uint16_t* RcScalarKernel::keep(std::unique_ptr<std::uint16_t[]> data)
{
    std::uint16_t* raw = data.get();
    if (raw)
        m_owned.push_back(std::move(data));
    return raw;
}

std::vector<float> RcScalarKernel::colorTableRGBA()
{
    // The map's own opacities shape the transparent volume (a surface hit
    // takes only the colour); a table set without opacities is opaque.
    const TVFColorSettings& colors = colorSettings();
    const std::vector<float>& alphas = colors.alphas();
    std::vector<float> table;
    for (std::size_t i = 0; i < colors.colors().size(); ++i) {
        const std::array<float, 3>& c = colors.colors()[i];
        table.insert(table.end(), {c[0], c[1], c[2], i < alphas.size() ? alphas[i] : 1.0f});
    }
    return table;
}

void RcScalarKernel::prepare()
{
    m_grid.reset();
    colorField.refresh();
    clipField.refresh();
    linesField.refresh();
    if (!colorField.isValid())
        return;
    VolumeField* color = colorField.components().front();
    VolumeField* clip = clipField.isValid() ? clipField.components().front() : nullptr;
    // Refused before any conversion: nothing is built and the kernel stays
    // not ready.
    VolumeField* lines = linesField.isValid() ? linesField.components().front() : nullptr;
    if (!fieldFitsTheGrid(*color) || (clip && clip != color && !fieldFitsTheGrid(*clip)) ||
        (clip && !fieldMatchesTheGrid(*color, *clip)) || (clip && lines && !fieldMatchesTheGrid(*lines, *clip))) {
        releaseBuffers();
        return;
    }
    TVFColorSettings& colors = colorSettings();
    {
        // The range is this kernel's to set here; the rebuild is this one.
        const QSignalBlocker blocker(colors);
        colors.setClip(color->displayMin, color->displayMax);
    }
    emit colors.vfColorsChanged();
    emit colors.vfClipChanged();
    releaseBuffers();
    const bool nodes = interpolate.value();
    const float lo = float(colors.lowerClip());
    const float hi = float(colors.upperClip());
    m_colorData = keep(nodes ? color->toCornerGrid16(lo, hi) : color->toCellGrid16(lo, hi));
    if (lines)
        m_lineData = keep(lines->toCornerGrid16());
    if (clip)
        m_clipData = transparency.value() ? m_colorData
                                          : keep(nodes ? clip->toCornerGrid16() : clip->toCellGrid16());
    for (std::uint16_t* data : {m_colorData, m_clipData, m_lineData})
        if (data)
            m_dataBuffers.insert(data);
    if (!m_colorData || !m_clipData)
        return;
    m_grid = std::make_unique<SRRectilinearGrid>(std::uint16_t(clip->nx), std::uint16_t(clip->ny),
                                                 std::uint16_t(clip->nz));
    m_grid->setThreadCount(getNumberOfThreads());
    const int layout = nodes ? 2 : 1;
    m_grid->setIsoData(m_clipData, 16, layout);
    m_grid->setLineData(m_lineData, 16);
    m_grid->setColorData(m_colorData, 16, layout);
    m_grid->setOpacityDistance(0.25f);
    m_grid->setTransparent(transparency.value());
    bool shown[16] = {};
    for (int id : materialIDs.value())
        if (id >= 0 && id < 16)
            shown[id] = true;
    const bool all = std::all_of(std::begin(shown), std::end(shown), [](bool s) { return s; });
    const VG* vg = m_ts ? m_ts->getVG() : nullptr;
    // Without a structure there is nothing to choose materials from: all
    // voxels are shown.
    if (!all && vg) {
        // One bit per cell of the grid, which has the field's counts; a field
        // may have been loaded onto a structure of another size. Cells the
        // structure does not cover have no material and stay hidden.
        const std::int64_t nx = clip->nx;
        const std::int64_t ny = clip->ny;
        const std::int64_t nz = clip->nz;
        const std::int64_t sx = std::min<std::int64_t>(nx, vg->nx());
        const std::int64_t sy = std::min<std::int64_t>(ny, vg->ny());
        const std::int64_t sz = std::min<std::int64_t>(nz, vg->nz());
        m_mask.assign(std::size_t((nx * ny * nz + 31) / 32 + 1), 0u);
        for (std::int64_t z = 0; z < sz; ++z)
            for (std::int64_t y = 0; y < sy; ++y)
                for (std::int64_t x = 0; x < sx; ++x)
                    if (shown[vg->get(int(x), int(y), int(z))]) {
                        const std::uint64_t v = std::uint64_t(x + nx * (y + ny * z));
                        m_mask[v >> 5] |= 1u << (v & 31u);
                    }
        m_grid->setMask(m_mask.data(), 1);
    }
    updateLines();
    slotIsovalue();
    slotVfColorsChanged();
    slotClipChanged();
    m_ready = true;
}

void RcScalarKernel::slotVGChanged()
{
    if (m_ts)
        m_ts->clearVolumeFields();
}

void RcScalarKernel::slotClipChanged()
{
    if (m_grid)
        m_grid->setClipBox(float(lower(0)), float(lower(1)), float(lower(2)), float(upper(0)), float(upper(1)),
                           float(upper(2)));
}

void RcScalarKernel::updateLines()
{
    if (!m_grid)
        return;
    const double n = numberOfLines.value();
    const double spacing = 65536.0 / n;
    m_grid->setLineSpacing(float(spacing * 0.5), float(spacing));
}

void RcScalarKernel::slotIsovalue()
{
    if (!m_grid)
        return;
    clipField.refresh();
    // Without the field (deleted, grid not rebuilt yet) the grid keeps its
    // isovalue.
    if (clipField.isValid()) {
        const VolumeField* f = clipField.components().front();
        const double range = double(f->max) - double(f->min);
        if (range > 0.0)
            m_grid->setIsovalue(float((isovalue.value() - f->min) / range * 65535.0));
    }
    switch (clipMode.index()) {
    case GREATER_EQUAL:
        m_grid->setSolidBelow(false);
        m_grid->setSolidAbove(true);
        break;
    case SMALLER_EQUAL:
        m_grid->setSolidBelow(true);
        m_grid->setSolidAbove(false);
        break;
    case EQUAL:
        m_grid->setSolidBelow(false);
        m_grid->setSolidAbove(false);
        break;
    default:
        break;
    }
}

void RcScalarKernel::slotClipField()
{
    clipField.refresh();
    if (clipField.isValid())
        isovalue.set(double(clipField.components().front()->min));
    m_ready = false;
    emit invalid();
}

void RcScalarKernel::slotVfColorsChanged()
{
    if (!m_grid)
        return;
    const std::vector<float> table = colorTableRGBA();
    m_grid->setColorTable(table.data(), int(table.size() / 4));
}

void RcScalarKernel::slotVfClipChanged()
{
    if (!m_grid)
        return;
    colorField.refresh();
    if (colorField.isValid()) {
        VolumeField* f = colorField.components().front();
        f->displayMin = float(colorSettings().lowerClip());
        f->displayMax = float(colorSettings().upperClip());
    }
    m_ready = false;
    emit invalid();
}

}  // namespace tessaro
