#include "view/viewers/raycast/RcVGKernel.h"

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/grid/VG.h"
#include "view/raycaster/SRBitField.h"
#include "view/state/ColorOptions.h"
#include "view/viewers/raycast/RangeCheck.h"

#include <omp.h>

#include <algorithm>
#include <string>
#include <utility>

namespace tessaro {

namespace {

constexpr std::size_t materialCount = 16;
constexpr double defaultOpacity = 0.5;

}  // namespace

RcVGKernel::RcVGKernel(Vars* parent) : RcVGKernel(nullptr, nullptr, parent) {}

RcVGKernel::RcVGKernel(TS* ts, ColorOptions* options, Vars* parent)
    : RcKernel(QStringLiteral("Raycast"), parent),
      transparencyMethod(QStringLiteral("TransparencyMethod"), 0, RangeCheck<int>{0, 2}, this),
      transparencies(QStringLiteral("Transparencies"), std::vector<double>(materialCount, defaultOpacity),
                     RangeCheck<double>{0.0, 1.0}, this),
      transparencyScaling(QStringLiteral("TransparencyScaling"), 0.1, RangeCheck<double>{0.05, 1.0}, this),
      drawOutlines(QStringLiteral("DrawOutlines"), false, this),
      depthDarkening(QStringLiteral("DepthDarkening"), false, this),
      drawHalo(QStringLiteral("DrawHalo"), false, this),
      globalLight(QStringLiteral("GlobalLight"), false, this),
      m_ts(ts),
      m_options(options)
{
    if (!ts || !options)
        return;
    connect(ts, &TS::VGChanged, this, &RcVGKernel::slotVGChanged);
    for (VarCondRange<int>& range : clipping)
        connect(&range, qOverload<int, int>(&VarCondRange<int>::changed), this, &RcVGKernel::slotClipChanged);
    connect(&options->visibility, &TSVisibility::changed, this, &RcVGKernel::slotVGChanged);
    connect(&options->colors, &TSColors::changed, this, &RcVGKernel::slotFiberColorsChanged);
    connect(ts, &TS::MaterialsChanged, this, &RcVGKernel::slotFiberColorsChanged);
    connect(&transparencyMethod, qOverload<>(&VarBase::changed), this, &RcVGKernel::slotTMethodChanged);
    connect(&transparencies, qOverload<>(&VarBase::changed), this, &RcVGKernel::slotFiberColorsChanged);
    connect(&transparencyScaling, qOverload<>(&VarBase::changed), this, &RcVGKernel::slotTLengthChanged);
}

RcVGKernel::~RcVGKernel() = default;

void RcVGKernel::read(SettingsMap& map, int version)
{
    readWithNewerFlags(map, version, {&drawHalo, &globalLight});
    std::vector<double> opacities = transparencies.value();
    if (opacities.size() != materialCount) {
        opacities.resize(materialCount, defaultOpacity);
        transparencies.set(opacities);
    }
}

SRBitField* RcVGKernel::bitField()
{
    if (!m_field)
        buildBitField();
    return m_field.get();
}

void RcVGKernel::slotVGChanged()
{
    setValid(m_ts && m_ts->getVG());
    m_field.reset();
    m_words.clear();
    m_ready = false;
    emit invalid();
}

void RcVGKernel::slotFiberColorsChanged()
{
    fillColorTable();
    if (m_field)
        m_field->setColorTable(m_colorTable.data(), int(materialCount));
    emit changed();
}

void RcVGKernel::slotTMethodChanged()
{
    if (!m_field)
        return;
    const int method = transparencyMethod.value();
    if (method == 1)
        m_field->setTransparencyMethod(true);
    else if (method == 2)
        m_field->setTransparencyMethod(false);
}

void RcVGKernel::slotTLengthChanged()
{
    if (m_field)
        m_field->setOpacityDistance(float(transparencyScaling.value()));
}

void RcVGKernel::slotClipChanged()
{
    if (m_field)
        m_field->setClipBox(float(lower(0)), float(lower(1)), float(lower(2)), float(upper(0)), float(upper(1)),
                            float(upper(2)));
}

void RcVGKernel::fillColorTable()
{
    m_colorTable.assign(materialCount * 4, 0.0f);
    if (!m_options)
        return;
    const std::vector<double>& alpha = transparencies.value();
    for (int i = 0; i < int(materialCount); ++i) {
        const int s = i == m_poreCode ? 0 : (i != 0 ? i : m_poreCode);
        float* e = &m_colorTable[std::size_t(4 * i)];
        for (int c = 0; c < 3; ++c)
            e[c] = float(m_options->colors.getMaterialColor(s, c)) / 255.0f;
        e[3] = std::size_t(s) < alpha.size() ? float(alpha[std::size_t(s)]) : float(defaultOpacity);
    }
}

void RcVGKernel::buildBitField()
{
    const VG* vg = m_ts ? m_ts->getVG() : nullptr;
    if (!vg || !m_options)
        return;
    const std::int64_t nx = vg->nx();
    const std::int64_t ny = vg->ny();
    const std::int64_t nz = vg->nz();
    // The bit kernel addresses voxels with 16-bit coordinates: a larger
    // structure is refused, never cut.
    if (!fitsTheRayCaster("Raycast: the structure", nx, ny, nz, "voxels", "voxel view")) {
        m_field.reset();
        m_words.clear();
        m_ready = false;
        return;
    }
    m_words.assign(std::size_t((nx * ny * nz * 4 + 31) / 32), 0u);
    bool visible[materialCount];
    bool allVisible = true;
    for (int m = 0; m < int(materialCount); ++m) {
        visible[m] = m_options->visibility.isVisible(m);
        allVisible = allVisible && visible[m];
    }
    m_poreCode = 0;
    if (!allVisible)
        for (int m = int(materialCount) - 1; m >= 1; --m)
            if (!visible[m]) {
                m_poreCode = m;
                break;
            }
    fillColorTable();
    // Label of each material shifted to each of the 8 places of a word.
    std::uint32_t shifted[8][materialCount];
    for (int m = 0; m < int(materialCount); ++m) {
        const std::uint32_t label = !visible[m] ? 0u : (m != 0 ? std::uint32_t(m) : std::uint32_t(m_poreCode));
        for (int p = 0; p < 8; ++p)
            shifted[p][m] = label << (4 * p);
    }
    // Rows may start and end inside a word: each thread stores the words it
    // completes and keeps its partial row ends for an OR after the loop.
    std::vector<std::vector<std::pair<std::int64_t, std::uint32_t>>> partial{std::size_t(omp_get_max_threads())};
    std::uint32_t* words = m_words.data();
#pragma omp parallel
    {
        auto& own = partial[std::size_t(omp_get_thread_num())];
        std::vector<unsigned char> row(static_cast<std::size_t>(nx));
#pragma omp for schedule(static)
        for (std::int64_t z = 0; z < nz; ++z)
            for (std::int64_t y = 0; y < ny; ++y) {
                for (std::int64_t x = 0; x < nx; ++x)
                    row[std::size_t(x)] = vg->get(int(x), int(y), int(z));
                const std::int64_t v = nx * (z * ny + y);
                std::int64_t w = v / 8;
                int p = int(v % 8);
                std::uint32_t bits = 0;
                for (std::int64_t x = 0; x < nx; ++x) {
                    bits |= shifted[p][row[std::size_t(x)] & 15];
                    if (p == 7) {
                        // Only the row that completes a word stores it; the
                        // row before left its part to the OR below.
                        words[w] = bits;
                        ++w;
                        p = 0;
                        bits = 0;
                    } else {
                        ++p;
                    }
                }
                if (p != 0)
                    own.emplace_back(w, bits);
            }
    }
    for (const auto& list : partial)
        for (const auto& [w, bits] : list)
            m_words[std::size_t(w)] |= bits;

    m_field = std::make_unique<SRBitField>();
    m_field->setThreadCount(getNumberOfThreads());
    m_field->setData(int(nx), int(ny), int(nz), m_words.data(), 4);
    slotTMethodChanged();
    m_field->setOpacityDistance(float(transparencyScaling.value()));
    m_field->setAllSolid(allVisible);
    m_field->setIndexedColors(true);
    m_field->setColorTable(m_colorTable.data(), int(materialCount));
    slotClipChanged();
    m_ready = true;
}

}  // namespace tessaro
