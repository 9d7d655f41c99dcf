/*
 * Paints one slice of the voxel structure into the caller's pixels, either in flat material
 * colours or with materials behind the slice fading into the background. Requests go through
 * moveTo, which clamps them, refreshes the colour tables and keeps the line cursors in step with
 * m_slice. With an empty weight table the voxels are read directly; otherwise buildRays encodes
 * the lines when first needed, and later slices move the existing cursors. A new direction,
 * structure or geometry makes the encoding invalid, and the next shaded paint builds it again.
 */
#include "view/view2d/EMSliceRenderer.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "view/state/ColorOptions.h"
#include "view/view2d/Renderer2D.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>

namespace tessaro {

namespace {

int extentOf(const VG& vg, int axis)
{
    return axis == 0 ? vg.nx() : axis == 1 ? vg.ny() : vg.nz();
}

// Clears a flag on every way out of the scope.
struct FlagScope
{
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    bool& m_flag;
};

}  // namespace

EMSliceRenderer::EMSliceRenderer(Vars* parent)
    : EMSliceRendererState(parent)
{
    connect(&depth, qOverload<int>(&VarBase::changed), this, &EMSliceRenderer::setDepth);
    connect(&TS::instance(), &TS::GeometryChanged, this, &EMSliceRenderer::geometryChanged);
    setDepth(depth.value());
}

void EMSliceRenderer::setDepth(int n)
{
    // A negative depth shows nothing behind the slice; a decay that is not
    // positive has no logarithm and leaves every depth at full colour.
    n = std::max(0, n);
    // The table's length is also the depth limit for painting, and an empty table selects the flat
    // path in fillEMImage and flatColours.
    m_weights.assign(static_cast<std::size_t>(n), 1.0f);
    const double d = decay.value();
    if (n == 0 || !(d > 0.0))
        return;
    // The weight at index i is d^(-i/n). With n = 8 and a decay of 256, w is -ln(256) / 8 =
    // -0.693, so the weight halves per voxel: 1, 0.5, 0.25, down to 1/128 at index 7.
    const float w = std::log(1.0f / static_cast<float>(d)) / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        m_weights[static_cast<std::size_t>(i)] = std::exp(static_cast<float>(i) * w);
}

void EMSliceRenderer::geometryChanged()
{
    // The cursors index into the runs, so the two are dropped together. shrink_to_fit asks for the
    // memory back as well, since clear alone keeps the capacity.
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_built = false;
}

int EMSliceRenderer::materialAt(int direction, int h, int v, int layer) const
{
    const VG* vg = TS::instance().getVG();
    if (!vg || vg->size() == 0)
        return 0;
    int p[3];
    // sliceAxis turns a role into a grid axis: 0 is the normal of the slice, 1 its horizontal and
    // 2 its vertical axis.
    p[sliceAxis(direction, 0)] = layer;
    p[sliceAxis(direction, 1)] = h;
    p[sliceAxis(direction, 2)] = v;
    return vg->get(std::clamp(p[0], 0, vg->nx() - 1), std::clamp(p[1], 0, vg->ny() - 1),
                   std::clamp(p[2], 0, vg->nz() - 1));
}

void EMSliceRenderer::refreshColours()
{
    const TSColors& colors = ColorOptions::instance().colors;
    const TSVisibility& visibility = ColorOptions::instance().visibility;
    const std::array<int, 3> background = {colors.getBackgroundRed(), colors.getBackgroundGreen(),
                                           colors.getBackgroundBlue()};
    // An invisible material gets the background's colour here, so the table can be read without a
    // visibility test.
    for (int m = 0; m < 16; ++m) {
        m_visible[static_cast<std::size_t>(m)] = visibility.isVisible(m);
        for (int c = 0; c < 3; ++c)
            m_colours[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)] =
                m_visible[static_cast<std::size_t>(m)] ? colors.getMaterialColor(m, c)
                                                       : background[static_cast<std::size_t>(c)];
    }
    // The extra entry 16 is the background itself, used for invisible materials and as the colour
    // that blend fades into.
    m_colours[16] = background;
}

QRgb EMSliceRenderer::colourOf(int material) const
{
    // The mask keeps the index within the 16 materials, whatever value comes in.
    const auto& c = m_colours[static_cast<std::size_t>(m_visible[static_cast<std::size_t>(material & 15)] ? material & 15 : 16)];
    return qRgb(c[0], c[1], c[2]);
}

QRgb EMSliceRenderer::blend(int material, float weight) const
{
    // fillEMImage calls this for visible materials, so from there the fallback to entry 0 is not
    // taken.
    const int m = m_visible[static_cast<std::size_t>(material & 15)] ? material & 15 : 0;
    const auto& c = m_colours[static_cast<std::size_t>(m)];
    const auto& b = m_colours[16];
    // Weight 1 gives the material and 0 the background: 200 over a background of 100 at weight
    // 0.25 gives 50 + 75 = 125. The cast drops the fraction.
    int out[3];
    for (int k = 0; k < 3; ++k)
        out[k] = std::clamp(static_cast<int>(static_cast<float>(c[static_cast<std::size_t>(k)]) * weight
                                             + static_cast<float>(b[static_cast<std::size_t>(k)]) * (1.0f - weight)),
                            0, 255);
    return qRgb(out[0], out[1], out[2]);
}

void EMSliceRenderer::buildRays(const VG& vg)
{
    // Lowered again even when an error is rethrown below; otherwise later paints would all stop at
    // their m_building test.
    FlagScope building(m_building);
    m_runs.clear();
    m_lines.clear();
    // Stays false until the joined buffers are complete, so an exception on the way leaves the
    // encoding marked as not built.
    m_built = false;

    const int a = sliceAxis(m_direction, 0);
    const int u = sliceAxis(m_direction, 1);
    const int v = sliceAxis(m_direction, 2);
    const int width = extentOf(vg, u);
    const int height = extentOf(vg, v);
    const int depthExtent = extentOf(vg, a);

    // Along z the depth would be the slowest axis in memory: a copy with x and
    // z exchanged makes it the fastest. There the depth is x, the horizontal
    // axis z and the vertical axis y.
    std::unique_ptr<VG> flipped;
    if (m_direction == 2)
        flipped = VGOperations(false).swappedXZCopy(vg);
    const VG& source = flipped ? *flipped : vg;
    int da = a, du = u, dv = v;
    if (flipped) {
        da = 0;
        du = 2;
        dv = 1;
    }

    ProgressScope progress(QStringLiteral("Calculating EM-view"), height);
    const int threads = std::max(1, getNumberOfThreads());
    // Each thread appends to its own buffers, so the loop needs no lock for them.
    std::vector<std::vector<Run>> threadRuns(static_cast<std::size_t>(threads));
    std::vector<std::vector<Cursor>> threadLines(static_cast<std::size_t>(threads));
    std::atomic<int> rowsDone{0};
    // An exception must not leave an OpenMP region. The first one is kept here and rethrown once
    // the threads have joined.
    std::exception_ptr error;

    // Static schedule: each thread takes one block of consecutive rows, in
    // thread order, so joining the buffers in thread order keeps the rows in
    // order.
#pragma omp parallel num_threads(threads)
    {
        const int t = omp_get_thread_num();
        std::vector<Run>& runs = threadRuns[static_cast<std::size_t>(t)];
        std::vector<Cursor>& lines = threadLines[static_cast<std::size_t>(t)];
#pragma omp for schedule(static)
        for (int i = 0; i < height; ++i) {
            try {
                // Thread 0 of the team is the thread that entered the parallel region; it alone
                // reports, but rowsDone counts the rows of all threads.
                if (t == 0)
                    ProgressData::instance().setValue(rowsDone.load());
                lines.reserve(lines.size() + static_cast<std::size_t>(width));
                int p[3];
                p[dv] = i;
                for (int j = 0; j < width; ++j) {
                    p[du] = j;
                    // The index refers to this thread's buffer; the join below adds the offset
                    // that makes it valid in m_runs.
                    lines.push_back({static_cast<std::int64_t>(runs.size()), 0});
                    p[da] = 0;
                    int material = depthExtent > 0 ? source.get(p[0], p[1], p[2]) : 0;
                    int count = 0;
                    for (int d = 0; d < depthExtent; ++d) {
                        p[da] = d;
                        const int m = source.get(p[0], p[1], p[2]);
                        // A run ends where the material changes or at 255 voxels, the most its
                        // byte can count: 600 equal voxels become runs of 255, 255 and 90.
                        if (m != material || count == 255) {
                            runs.push_back({static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(material)});
                            material = m;
                            count = 0;
                        }
                        ++count;
                    }
                    if (count > 0)
                        runs.push_back({static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(material)});
                    // The end pair. Its count of 0 stops the forward walk in moveToSlice and the
                    // search in fillEMImage, neither of which knows the line's length.
                    runs.push_back({0, static_cast<std::uint8_t>(material)});
                }
            } catch (...) {
#pragma omp critical(emSliceError)
                if (!error)
                    error = std::current_exception();
            }
            rowsDone.fetch_add(1);
        }
    }
    if (error) {
        m_runs.clear();
        m_lines.clear();
        std::rethrow_exception(error);
    }
    // The exchanged copy is as large as the structure, so it is freed before the join allocates
    // more memory.
    flipped.reset();

    // The sizes are summed first so that each joined vector is allocated once.
    std::size_t pairCount = 0, lineCount = 0;
    for (int t = 0; t < threads; ++t) {
        pairCount += threadRuns[static_cast<std::size_t>(t)].size();
        lineCount += threadLines[static_cast<std::size_t>(t)].size();
    }
    m_runs.reserve(pairCount);
    m_lines.reserve(lineCount);
    for (int t = 0; t < threads; ++t) {
        // If the buffers before this one held 1000 runs, its cursor at run 5 becomes 1005.
        const auto offset = static_cast<std::int64_t>(m_runs.size());
        auto& runs = threadRuns[static_cast<std::size_t>(t)];
        m_runs.insert(m_runs.end(), runs.begin(), runs.end());
        // Swapping with an empty vector frees the buffer at once, so joined and unjoined data do
        // not both stay in memory to the end.
        std::vector<Run>().swap(runs);
        for (Cursor cursor : threadLines[static_cast<std::size_t>(t)]) {
            cursor.pair += offset;
            m_lines.push_back(cursor);
        }
        std::vector<Cursor>().swap(threadLines[static_cast<std::size_t>(t)]);
    }

    m_vg = &vg;
    m_extents = {vg.nx(), vg.ny(), vg.nz()};
    // New cursors stand at layer 0, so the whole slice index is the distance to move. moveTo has
    // clamped m_slice to the structure before this is reached.
    const int target = m_slice;
    m_slice = 0;
    m_built = true;
    moveToSlice(target);
    m_slice = target;
}

void EMSliceRenderer::moveToSlice(int delta)
{
    if (delta == 0 || !TS::instance().getVG())
        return;
    // The slice is clamped to the line before any move, so a cursor never
    // steps past the last run onto the end pair or before the first run.
    const Run* runs = m_runs.data();
    for (Cursor& cursor : m_lines) {
        // Runs of 3, 2 and 4 with the cursor at place 1 of the first: delta 5 gives place 6, and
        // taking off 3 and 2 leaves place 1 in the third run, which is slice 6.
        cursor.position += delta;
        if (delta > 0) {
            while (cursor.position >= runs[cursor.pair].count && runs[cursor.pair].count > 0) {
                cursor.position -= runs[cursor.pair].count;
                ++cursor.pair;
            }
        } else {
            // The way back from there with delta -4: place -3, plus 2, plus 3, ends at place 2 of
            // the first run, slice 2.
            while (cursor.position < 0) {
                --cursor.pair;
                cursor.position += runs[cursor.pair].count;
            }
        }
    }
}

// Writes the clamped direction and slice back to the caller and returns the structure, or null
// without one.
const VG* EMSliceRenderer::moveTo(int& direction, int& slice)
{
    direction = std::clamp(direction, 0, 2);
    if (direction != m_direction) {
        m_built = false;
        m_direction = direction;
    }
    const VG* vg = TS::instance().getVG();
    // The extents are compared besides the address, because a new structure may be allocated where
    // the old one was.
    if (m_built && (vg != m_vg || !vg || std::array<int, 3>{vg->nx(), vg->ny(), vg->nz()} != m_extents))
        m_built = false;
    refreshColours();
    if (!vg)
        return nullptr;
    // An axis without voxels gives 0 instead of -1, as clamp needs a lower bound that is not above
    // the upper one.
    const int last = std::max(0, extentOf(*vg, sliceAxis(direction, 0)) - 1);
    slice = std::clamp(slice, 0, last);
    // The cursors move before m_slice is overwritten, as the step is the difference of the two.
    // Without an encoding the slice is just noted, and buildRays moves to it later.
    if (slice != m_slice) {
        if (m_built)
            moveToSlice(slice - m_slice);
        m_slice = slice;
    }
    return vg;
}

bool EMSliceRenderer::flatColours(int direction, int slice, QRgb* table)
{
    // The weights are tested last, so with depth shading the move to the slice has taken place
    // even though the answer is false.
    if (m_building || !table || !moveTo(direction, slice) || !m_weights.empty())
        return false;
    for (int id = 0; id < 16; ++id)
        table[id] = colourOf(id);
    return true;
}

void EMSliceRenderer::fillEMImage(QRgb* pixels, int direction, int slice)
{
    if (m_building || !pixels)
        return;
    const VG* vg = moveTo(direction, slice);
    if (!vg)
        return;
    const int u = sliceAxis(direction, 1);
    const int v = sliceAxis(direction, 2);
    const int width = extentOf(*vg, u);
    const int height = extentOf(*vg, v);

    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (m_weights.empty()) {
        // One table lookup a voxel: the colours of the 16 IDs once.
        QRgb table[16];
        for (int id = 0; id < 16; ++id)
            table[id] = colourOf(id);
        int p[3];
        p[sliceAxis(direction, 0)] = slice;
        for (int iv = 0; iv < height; ++iv) {
            QRgb* row = pixels + static_cast<std::size_t>(height - 1 - iv) * static_cast<std::size_t>(width);
            p[v] = iv;
            for (int ih = 0; ih < width; ++ih) {
                p[u] = ih;
                row[ih] = table[vg->get(p[0], p[1], p[2]) & 15];
            }
        }
        return;
    }
    if (!m_built)
        buildRays(*vg);
    // The loops below read one cursor per pixel; with any other number of lines the pixels stay as
    // they are.
    if (!m_built || m_lines.size() != pixelCount)
        return;

    const auto weightCount = static_cast<int>(m_weights.size());
    const QRgb backgroundPixel = qRgb(m_colours[16][0], m_colours[16][1], m_colours[16][2]);
    for (int iv = 0; iv < height; ++iv) {
        QRgb* row = pixels + static_cast<std::size_t>(height - 1 - iv) * static_cast<std::size_t>(width);
        // buildRays stored the lines row by row with the vertical index outermost, so row iv
        // starts at iv * width.
        const Cursor* line = m_lines.data() + static_cast<std::size_t>(iv) * static_cast<std::size_t>(width);
        for (int ih = 0; ih < width; ++ih) {
            const Run* p = m_runs.data() + line[ih].pair;
            // A visible material on the slice itself gets its full colour; the weights apply to
            // what lies behind it.
            if (m_visible[p->material & 15u]) {
                row[ih] = colourOf(p->material);
                continue;
            }
            // d: depth of the next run's first voxel behind the slice.
            int d = p->count - line[ih].position;
            QRgb pixel = backgroundPixel;
            for (const Run* q = p + 1;; ++q) {
                // The search ends at the end pair or where no weight is left, and the pixel stays
                // background. With 8 weights a material can start at most 7 voxels behind the
                // slice.
                if (q->count == 0 || d >= weightCount)
                    break;
                if (m_visible[q->material & 15u]) {
                    pixel = blend(q->material, m_weights[static_cast<std::size_t>(d)]);
                    break;
                }
                // Invisible runs are skipped whole: from d = 3, a run of 5 puts the next one at
                // depth 8.
                d += q->count;
            }
            row[ih] = pixel;
        }
    }
}

}  // namespace tessaro
