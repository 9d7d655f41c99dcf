/*
 * Turns the binding matrix, both shot sequences and the shifts into the shapes of a side view:
 * cross sections of the crossed threads, paths of the threads running along the view, stack marks
 * and a transform to widget pixels. The warp adapter draws warps across wefts, the weft adapter
 * wefts across warps. Shapes use stack numbers along the strip and levels across it, and
 * getTransform alone knows about pixels. Nothing is cached: each getter reads the models afresh,
 * and the signals wired in the base constructor are passed on as needUpdate.
 */
#include "generators/weaves/layered/widgets/ThreadViewAdapterBase.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/ViewModel.h"
#include "generators/weaves/layered/widgets/Visibility.h"

#include <QWidget>

#include <cmath>

namespace tessaro::Textavo::NewWeave {

namespace {

// Materials above 3 (unchecked from a key map) are shown, in grey.
bool shownMaterial(const Visibility& v, std::uint64_t m)
{
    return m > 3 || v.isMaterialVisible(std::size_t(m));
}

QColor materialColor(const MaterialColors& c, std::uint64_t m)
{
    // The colour table is not asked for an index above 3.
    return m > 3 ? QColor(Qt::gray) : c.color(std::size_t(m));
}

// The extents across the strip: levels 75 pixels apart from 37.5 inside the edge.
void strip(int extent, double& f, double& g)
{
    // For an extent of 200 this gives f = 162 and g = 87. Level 0 lies at f and level 1 at g, so g
    // - f = -75 is the scale of one level and higher levels lie further from the far edge.
    f = std::trunc(extent - 37.5);
    g = std::trunc(extent - 112.5);
}

}  // namespace

ThreadViewAdapterBase::ThreadViewAdapterBase(BindingModel* bindingModel, ModelBase* crossedModel, ModelBase* ownModel,
                                             ViewModel* viewModel, MaterialColors* weftColors,
                                             MaterialColors* warpColors, QObject* parent)
    : QObject(parent), m_bindingModel(bindingModel), m_crossedModel(crossedModel), m_ownModel(ownModel),
      m_viewModel(viewModel), m_weftColors(weftColors), m_warpColors(warpColors)
{
    connect(bindingModel, &BindingModel::matrixEntryChanged, this, &ThreadViewAdapterBase::needUpdate);
    connect(viewModel, &ViewModel::scrolled, this, &ThreadViewAdapterBase::needUpdate);
    connect(viewModel, &ViewModel::currentRowOrColumnChanged, this, &ThreadViewAdapterBase::needUpdate);
    connect(viewModel, &ViewModel::materialVisibilityChanged, this, &ThreadViewAdapterBase::needUpdate);
    connect(weftColors, &MaterialColors::changed, this, &ThreadViewAdapterBase::needUpdate);
    connect(warpColors, &MaterialColors::changed, this, &ThreadViewAdapterBase::needUpdate);
    // The crossed model's shifts and thread spacing feed the stack marks, so its changes must
    // redraw the view.
    connect(crossedModel, &ModelBase::changed, this, &ThreadViewAdapterBase::needUpdate);
    connect(crossedModel, &ModelBase::shiftsChanged, this, &ThreadViewAdapterBase::needUpdate);
}

std::uint64_t ThreadViewAdapterBase::bindingLevelCount() const
{
    // A warp can pass under, between or over the weft layers, which gives one level more than
    // there are layers: 2 layers have levels 0, 1 and 2. Both views share this count.
    return m_bindingModel->getWeftModel()->getLayers().size() + 1;
}

// Gives one mark per shift of the crossed model, placed around stack b. Only the part of the shift
// beyond whole thread spacings counts: shift 2.5 at spacing 2.0 is 1.25 spacings, so with b = 3
// the mark is at 3.25. Truncation keeps the sign, so a shift of -0.5 is marked at 2.75.
std::vector<float> ThreadViewAdapterBase::stackMarksAbout(int b) const
{
    std::vector<float> marks;
    const std::vector<double> shifts = m_crossedModel->getShifts();
    if (shifts.empty())
        return marks;
    const double t = m_crossedModel->minThreadSpacing();
    for (double e : shifts) {
        const double x = e / t;
        marks.push_back(float(x - std::trunc(x) + b));
    }
    return marks;
}

// --- warp view ---

WarpThreadViewAdapter::WarpThreadViewAdapter(BindingModel* bindingModel, ViewModel* viewModel,
                                             MaterialColors* weftColors, MaterialColors* warpColors, QObject* parent)
    : ThreadViewAdapterBase(bindingModel, bindingModel->getWeftModel(), bindingModel->getWarpModel(), viewModel,
                            weftColors, warpColors, parent)
{
}

std::uint64_t WarpThreadViewAdapter::getNumberOfCrossedStacks() const
{
    return m_bindingModel->getWeftModel()->positionCount();
}

int WarpThreadViewAdapter::getCurrentCrossedStack() const
{
    // This is a place among the visible rows, matching the positions of the cross sections,
    // whereas getNumberOfCrossedStacks also counts hidden stacks.
    return int(m_viewModel->currentVisibleRow());
}

std::uint64_t WarpThreadViewAdapter::getNumberOfLayers() const
{
    return bindingLevelCount();
}

std::vector<float> WarpThreadViewAdapter::getStackMarks() const
{
    return stackMarksAbout(int(m_viewModel->currentVisibleRow()));
}

std::uint64_t WarpThreadViewAdapter::getNumberOfStacks() const
{
    return m_bindingModel->getWarpModel()->positionCount();
}

int WarpThreadViewAdapter::getCurrentStack() const
{
    // This is the plain matrix column, and it is -1 while no cell is current.
    return m_viewModel->currentColumn();
}

std::vector<CrossSection> WarpThreadViewAdapter::getCrossSections() const
{
    std::vector<CrossSection> sections;
    const Visibility& vis = *m_viewModel->weftVisibility();
    const auto records = m_bindingModel->getWeftModel()->getSequence()->shotRecords(*m_viewModel);
    for (const ShotInfo& r : records) {
        if (!shownMaterial(vis, r.materialIndex))
            continue;
        CrossSection c;
        c.color = materialColor(*m_weftColors, r.materialIndex);
        // Hidden weft stacks leave no gap: the stacks after them move up, as the rows of the weft
        // table do.
        c.position = double(vis.visibleIndex(std::size_t(r.column)));
        c.offset = r.fraction;
        c.level = r.layerIndex;
        sections.push_back(c);
    }
    return sections;
}

// Builds the path of one warp thread over the visible weft stacks, with one point per stack at the
// level given by the matrix. The index serves both as the place in the warp records and as the
// matrix column. A warp of a hidden material gives no path.
std::vector<ThreadPath> WarpThreadViewAdapter::getThreadPaths(int index) const
{
    const auto warpRecords = m_bindingModel->getWarpModel()->getSequence()->shotRecords(*m_viewModel);
    // at() throws on an index outside the records, and a negative one becomes a huge unsigned
    // value and throws too.
    const ShotInfo& w = warpRecords.at(std::size_t(index));
    if (!shownMaterial(*m_viewModel->warpVisibility(), w.materialIndex))
        return {};
    ThreadPath path;
    path.color = materialColor(*m_warpColors, w.materialIndex);
    const Visibility& weftVis = *m_viewModel->weftVisibility();
    const auto weftRecords = m_bindingModel->getWeftModel()->getSequence()->shotRecords(*m_viewModel);
    const std::uint64_t n = getNumberOfCrossedStacks();
    const std::size_t k = std::size_t(index);
    for (std::uint64_t j = 0; j < n; ++j) {
        // Hidden stacks get no point, but they still count as neighbours in the matrix reads
        // below.
        if (!weftVis.isStackVisible(std::size_t(j)))
            continue;
        const int m = m_bindingModel->getMatrixEntry(std::size_t(j), k);
        // The weave repeats, so the neighbour before the first stack is the last one, and the one
        // after the last is the first.
        const int p = m_bindingModel->getMatrixEntry(std::size_t(j == 0 ? n - 1 : j - 1), k);
        const int q = m_bindingModel->getMatrixEntry(std::size_t(j == n - 1 ? 0 : j + 1), k);
        // The sign tells the bend: level 1 between two 2s gives 2, a dip; level 2 between two 1s
        // gives -2, a peak. A steady climb such as 0, 1, 2 gives 0, and the point then gets no
        // sideways offset.
        const int u = p + q - 2 * m;
        // A dip wraps the weft of its own level, a peak the one below it.
        double c = 0.0;
        for (const ShotInfo& r : weftRecords) {
            if (r.column != j)
                continue;
            if (u > 0 && std::int64_t(r.layerIndex) == m)
                c = r.fraction;
            else if (u < 0 && std::int64_t(r.layerIndex) == m - 1)
                c = r.fraction;
        }
        // The offset c moves the bend to where the wrapped weft really sits, so the path follows
        // the shifted cross section.
        path.points.emplace_back(double(weftVis.visibleIndex(std::size_t(j))) + c, double(m));
    }
    if (!path.points.empty()) {
        // The number of visible stacks is the period of the drawn path. Points at 0, 1 and 2 get a
        // copy of the first at 3 and of the last at -1, so the thread runs on past both ends of
        // the repeat.
        const double P = double(path.points.size());
        // Both ends are copied before the list grows, since growing may move its storage.
        const QPointF first = path.points.front();
        const QPointF last = path.points.back();
        path.points.emplace_back(first.x() + P, first.y());
        path.points.insert(path.points.begin(), QPointF(last.x() - P, last.y()));
    }
    return {path};
}

// Maps stack numbers upwards along the table rows and levels to the left, starting f pixels from
// the left edge of the widget.
QTransform WarpThreadViewAdapter::getTransform(const QWidget* visualizer) const
{
    double f = 0.0;
    double g = 0.0;
    strip(visualizer->width(), f, g);
    const auto [y, h] = m_viewModel->bottomRowGeometry();
    // The row geometry is in screen coordinates, so it is converted to the widget's own before
    // use.
    const QPoint local = visualizer->mapFromGlobal(QPoint(0, int(y)));
    QTransform t;
    // Qt applies the last call to a point first: scale, then rotate, then move. With a row height
    // of 20, stack 2 becomes (40, 0), turns to (0, -40) and so lies 40 pixels above the starting
    // point.
    t.translate(f, local.y());
    t.rotate(-90);
    t.scale(double(h), g - f);
    return t;
}

// --- weft view ---

WeftThreadViewAdapter::WeftThreadViewAdapter(BindingModel* bindingModel, ViewModel* viewModel,
                                             MaterialColors* weftColors, MaterialColors* warpColors, QObject* parent)
    : ThreadViewAdapterBase(bindingModel, bindingModel->getWarpModel(), bindingModel->getWeftModel(), viewModel,
                            weftColors, warpColors, parent)
{
}

std::uint64_t WeftThreadViewAdapter::getNumberOfCrossedStacks() const
{
    return m_bindingModel->getWarpModel()->positionCount();
}

int WeftThreadViewAdapter::getCurrentCrossedStack() const
{
    return int(m_viewModel->currentVisibleColumn());
}

std::uint64_t WeftThreadViewAdapter::getNumberOfLayers() const
{
    return bindingLevelCount();
}

std::vector<float> WeftThreadViewAdapter::getStackMarks() const
{
    return stackMarksAbout(int(m_viewModel->currentVisibleColumn()));
}

std::uint64_t WeftThreadViewAdapter::getNumberOfStacks() const
{
    return m_bindingModel->getWeftModel()->positionCount();
}

int WeftThreadViewAdapter::getCurrentStack() const
{
    return m_viewModel->currentRow();
}

// Shows each visible warp thread at its level in the current weft row, together with its move to
// the next row. The result is empty while no row is current or there are no weft stacks, which
// also keeps the modulo below from dividing by zero.
std::vector<CrossSection> WeftThreadViewAdapter::getCrossSections() const
{
    std::vector<CrossSection> sections;
    const int r = m_viewModel->currentRow();
    const std::uint64_t N = getNumberOfStacks();
    if (r < 0 || N == 0)
        return sections;
    // The row after the last is the first again: with 4 rows, row 3 is followed by row 0.
    const std::size_t next = std::size_t((std::uint64_t(r) + 1) % N);
    const ModelBase& warp = *m_bindingModel->getWarpModel();
    const std::vector<double> shifts = warp.getShifts();
    const double spacing = warp.minThreadSpacing();
    const Visibility& vis = *m_viewModel->warpVisibility();
    for (const ShotInfo& rec : warp.getSequence()->shotRecords(*m_viewModel)) {
        if (!shownMaterial(vis, rec.materialIndex))
            continue;
        CrossSection c;
        const std::int32_t level = m_bindingModel->getMatrixEntry(std::size_t(r), std::size_t(rec.stackIndex));
        const std::int32_t nextLevel = m_bindingModel->getMatrixEntry(next, std::size_t(rec.stackIndex));
        c.level = std::uint64_t(level);
        // Warp columns keep their number when others are hidden, as in the warp table.
        c.position = double(rec.column);
        c.offset = rec.fraction;
        c.color = materialColor(*m_warpColors, rec.materialIndex);
        c.levelStep = nextLevel - level;
        // The shifts are looked up by level, and at() throws if a matrix entry has no shift. The
        // sideways move is given in thread spacings: going from shift 0.0 to 0.5 at spacing 2.0
        // gives 0.25.
        c.shift = (shifts.at(std::size_t(nextLevel)) - shifts.at(std::size_t(level))) / spacing;
        sections.push_back(c);
    }
    // Two sections in the same column and on the same level are both marked as a conflict. Warps
    // of hidden materials are not in the list, so they cause no mark. Comparing the positions
    // exactly works because they come from whole column numbers.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        for (std::size_t j = i + 1; j < sections.size(); ++j) {
            if (sections[i].position == sections[j].position && sections[i].level == sections[j].level)
                sections[i].conflict = sections[j].conflict = true;
        }
    }
    return sections;
}

// Returns a path for each shown shot of the weft stack, so one stack can give several, and an
// index that matches no shot gives an empty list.
std::vector<ThreadPath> WeftThreadViewAdapter::getThreadPaths(int index) const
{
    std::vector<ThreadPath> paths;
    const Visibility& vis = *m_viewModel->weftVisibility();
    const std::uint64_t n = getNumberOfCrossedStacks();
    for (const ShotInfo& r : m_bindingModel->getWeftModel()->getSequence()->shotRecords(*m_viewModel)) {
        if (std::int64_t(r.stackIndex) != index || !shownMaterial(vis, r.materialIndex))
            continue;
        ThreadPath path;
        path.color = materialColor(*m_weftColors, r.materialIndex);
        // Wefts are drawn straight, at a fixed height one above their layer number: layer 0 lies
        // at 1.
        const double y = double(r.layerIndex + 1);
        // The points reach one stack past each end: 3 crossed stacks give x from -1 to 3.
        for (std::int64_t s = -1; s <= std::int64_t(n); ++s)
            path.points.emplace_back(double(s), y);
        paths.push_back(path);
    }
    return paths;
}

// Needs no rotation, unlike the warp view: stacks run to the right by the column width w, and
// levels rise from f by the strip's scale.
QTransform WeftThreadViewAdapter::getTransform(const QWidget* visualizer) const
{
    double f = 0.0;
    double g = 0.0;
    strip(visualizer->height(), f, g);
    const auto [x, w] = m_viewModel->firstColumnGeometry();
    const QPoint local = visualizer->mapFromGlobal(QPoint(int(x), 0));
    QTransform t;
    t.translate(local.x(), f);
    t.scale(double(w), g - f);
    return t;
}

}  // namespace tessaro::Textavo::NewWeave
