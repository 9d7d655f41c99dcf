// The view area of the image-processing dialog: the View Options page, the
// stacked and tiled slice views, the slice controls, zoom and grey window.
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include "core/TSUtilityLib/Logger.h"
#include "gui/plots/GraphWidget.h"
#include "gui/widgets/EditRangeSlider.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/widgets/ImageProcessing3dWidget.h"
#include "modules/import/widgets/PreviewWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>

namespace tessaro {

namespace {

// Indexed by the position in m_zoomBox, whose entries stand in the same order; initialZoomIndex
// returns such a position too. Adding or moving a factor means changing the box texts, the bounds
// in initialZoomIndex and the index limits in the zoom slots together.
constexpr double kZoomFactors[6] = {0.125, 0.25, 0.5, 1.0, 2.0, 4.0};
// stepSlice divides the reported wheel movement by this, so 120 moves one slice on and -240 moves
// two back.
constexpr int kWheelNotch = 120;
const char kAxisLetters[3] = {'X', 'Y', 'Z'};

}  // namespace

// Returns a position in kZoomFactors for an image whose longest side has the given number of
// voxels. The first bound that g does not exceed wins, so the bounds must ascend: 2000 voxels give
// g = 0.4 and position 2 (50 %), 1000 give 0.8 and position 3 (100 %), 100 give 8 and fall through
// to 400 %.
int ImageProcessingDlg::initialZoomIndex(int largestExtent)
{
    // An extent of 0 must not reach the division below; it gets the largest zoom, as a tiny image
    // does.
    if (largestExtent <= 0)
        return 5;
    // Upper bounds of g = 800 / extent for 12.5 % to 200 %; above them 400 %.
    const double g = 800.0 / largestExtent;
    // Each bound is 1.5 times the zoom factor that it selects, for example 0.75 for 50 %.
    constexpr double bounds[5] = {0.1875, 0.375, 0.75, 1.5, 3.0};
    for (int i = 0; i < 5; ++i)
        if (g <= bounds[i])
            return i;
    return 5;
}

// Sets the start choices before the connects at the end, so that none of the slots runs while the
// page is half built. The item order in each box matters, because the slots work on indices and
// not on the texts.
QGroupBox* ImageProcessingDlg::buildViewOptionsPage()
{
    auto* page = new QGroupBox;
    auto* grid = new QGridLayout(page);

    grid->addWidget(new QLabel(QStringLiteral("View")), 0, 0);
    m_viewBox = new QComboBox;
    m_viewBox->addItems({QStringLiteral("Stacked View"), QStringLiteral("Tile View (2d/Histogram)")});
    grid->addWidget(m_viewBox, 0, 1, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Zoom")), 1, 0);
    m_zoomBox = new QComboBox;
    m_zoomBox->addItems({QStringLiteral("12.5"), QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("100"),
                         QStringLiteral("200"), QStringLiteral("400")});
    // Position 3 is 100 %; it holds until chooseInitialZoom picks one from the image extents.
    m_zoomBox->setCurrentIndex(3);
    grid->addWidget(m_zoomBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%")), 1, 2);

    const QString grayTip = QStringLiteral("Set the range of visible gray values.");
    auto* grayLabel = new QLabel(QStringLiteral("View Gray Values"));
    grayLabel->setToolTip(grayTip);
    grid->addWidget(grayLabel, 2, 0);
    auto* rangeGrid = new QGridLayout;
    m_grayRange = new EditRangeSlider(QStringLiteral("Gray Value Range"), rangeGrid, 0, 0, 0, false, page);
    m_grayRange->setToolTip(grayTip);
    grid->addLayout(rangeGrid, 2, 1, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Axes")), 3, 0);
    m_axesBox = new QComboBox;
    m_axesBox->addItems({QStringLiteral("None"), QStringLiteral("Centered RGB"), QStringLiteral("Synced")});
    m_axesBox->setCurrentIndex(2);
    grid->addWidget(m_axesBox, 3, 1, 1, 2);

    m_showCoordinates = new QCheckBox(QStringLiteral("Show Coordinates"));
    m_showCoordinates->setChecked(true);
    grid->addWidget(m_showCoordinates, 4, 1, 1, 2);

    connect(m_viewBox, &QComboBox::currentIndexChanged, this, &ImageProcessingDlg::viewChanged);
    connect(m_axesBox, &QComboBox::currentIndexChanged, this, &ImageProcessingDlg::axesChanged);
    connect(m_showCoordinates, &QCheckBox::stateChanged, this, &ImageProcessingDlg::showCoordinatesChanged);
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, &ImageProcessingDlg::zoomChanged);
    connect(m_grayRange, &EditRangeSlider::signalValueChanged, this, &ImageProcessingDlg::grayValuesChanged);
    return page;
}

// Creates two sets of three slice views, numbered set * 3 + axis: 0 to 2 are for the stacked tabs,
// 3 to 5 for the tiled splitters. The slice boxes hold the current position: clicks, wheel steps
// and slider moves all end up there, and the valueChanged signal of the box then redraws through
// sliceChanged.
QWidget* ImageProcessingDlg::buildViewArea()
{
    for (int set = 0; set < 2; ++set)
        for (int axis = 0; axis < 3; ++axis) {
            const std::size_t k = std::size_t(set * 3 + axis);
            m_views[k] = new PreviewWidget(100, 100, kAxisLetters[axis]);
            m_views[k]->setMouseTracking(true);
            m_scrolls[k] = new QScrollArea;
            m_scrolls[k]->setWidget(m_views[k]);
        }
    // The stacked views wait, owned by the dialog, until their tabs are shown.
    for (int axis = 0; axis < 3; ++axis) {
        m_scrolls[std::size_t(axis)]->setParent(this);
        m_scrolls[std::size_t(axis)]->hide();
    }

    const auto histogramGraph = [] {
        return new GraphWidget(QStringLiteral("gray value"), QStringLiteral("voxel number"), 8, -5, 10,
                               QStringLiteral("adapted"), QStringLiteral("adapted"));
    };
    // One graph for each view mode, since a widget can have only one parent at a time.
    m_stackedGraph = histogramGraph();
    m_tileGraph = histogramGraph();
    // Owned by the dialog while the stacked view shows no histogram tab.
    m_stackedGraph->setParent(this);
    m_stackedGraph->hide();
    setUpHistogramGraph(m_stackedGraph);
    setUpHistogramGraph(m_tileGraph);
    updateHistogramMarkers();

    m_tabs = new QTabWidget;
    m_upper = new QSplitter(Qt::Horizontal);
    m_upper->addWidget(m_scrolls[3]);
    m_upper->addWidget(m_scrolls[4]);
    m_lower = new QSplitter(Qt::Horizontal);
    m_lower->addWidget(m_scrolls[5]);
    m_lower->addWidget(m_tileGraph);
    m_tile = new QSplitter(Qt::Vertical);
    m_tile->addWidget(m_upper);
    m_tile->addWidget(m_lower);
    connect(m_tabs, &QTabWidget::currentChanged, this, &ImageProcessingDlg::dirChanged);
    connect(m_upper, &QSplitter::splitterMoved, this, &ImageProcessingDlg::upperSplitChanged);
    connect(m_lower, &QSplitter::splitterMoved, this, &ImageProcessingDlg::lowerSplitChanged);

    auto* area = new QWidget;
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    // Both views share one grid cell; viewChanged hides both and then shows the chosen one.
    grid->addWidget(m_tabs, 0, 0);
    grid->addWidget(m_tile, 0, 0);

    const int extent[3] = {m_nx, m_ny, m_nz};
    for (int axis = 0; axis < 3; ++axis) {
        m_sliceLabel[axis] = new QLabel(QString(QChar::fromLatin1(kAxisLetters[axis])) + QStringLiteral("-Slice"));
        m_sliceBox[axis] = new QSpinBox;
        m_sliceSlider[axis] = new QSlider(Qt::Horizontal);
        // The ranges come before the connects: a fresh Qt spin box or slider holds 0, and lifting
        // it to 1 would otherwise already fire the slots. The max keeps a valid range of 1 to 1
        // while an extent is 0.
        m_sliceBox[axis]->setRange(1, std::max(1, extent[axis]));
        m_sliceSlider[axis]->setRange(1, std::max(1, extent[axis]));
        // Box and slider drive each other. The loop ends because Qt emits valueChanged only when
        // the value really changes.
        connect(m_sliceBox[axis], &QSpinBox::valueChanged, m_sliceSlider[axis], &QSlider::setValue);
        connect(m_sliceSlider[axis], &QSlider::valueChanged, m_sliceBox[axis], &QSpinBox::setValue);
    }
    // Connected after the slider, and Qt calls slots in the order of connection, so the slider is
    // in step with the box before sliceChanged redraws.
    connect(m_sliceBox[0], &QSpinBox::valueChanged, this, &ImageProcessingDlg::xSliceChanged);
    connect(m_sliceBox[1], &QSpinBox::valueChanged, this, &ImageProcessingDlg::ySliceChanged);
    connect(m_sliceBox[2], &QSpinBox::valueChanged, this, &ImageProcessingDlg::zSliceChanged);

    for (int set = 0; set < 2; ++set) {
        PreviewWidget* x = sliceView(set, 0);
        PreviewWidget* y = sliceView(set, 1);
        PreviewWidget* z = sliceView(set, 2);
        connect(x, &PreviewWidget::sliceChanged, this, &ImageProcessingDlg::xSliceChanged2);
        connect(y, &PreviewWidget::sliceChanged, this, &ImageProcessingDlg::ySliceChanged2);
        connect(z, &PreviewWidget::sliceChanged, this, &ImageProcessingDlg::zSliceChanged2);
        // A click reports 0-based voxel coordinates; the sliders count from 1.
        const auto moveTo = [this](int axis) { return [this, axis](int c) { m_sliceSlider[axis]->setValue(c + 1); }; };
        // The two signals stand for the axes that lie in the plane of the view, in ascending
        // order: y and z for the X view, x and z for the Y view, x and y for the Z view.
        connect(x, &PreviewWidget::changeSlice1, this, moveTo(1));
        connect(x, &PreviewWidget::changeSlice2, this, moveTo(2));
        connect(y, &PreviewWidget::changeSlice1, this, moveTo(0));
        connect(y, &PreviewWidget::changeSlice2, this, moveTo(2));
        connect(z, &PreviewWidget::changeSlice1, this, moveTo(0));
        connect(z, &PreviewWidget::changeSlice2, this, moveTo(1));
        for (PreviewWidget* view : {x, y, z}) {
            connect(view, &PreviewWidget::zoomIn, this, &ImageProcessingDlg::zoomIn);
            connect(view, &PreviewWidget::zoomOut, this, &ImageProcessingDlg::zoomOut);
        }
    }
    return area;
}

// Ignores its argument and reads the box, so a direct call rebuilds the tabs for the current
// extents and histogram. A direction gets a tab only if both extents of its plane differ from 1:
// an image of 512 x 512 x 1 voxels has just the Z tab.
void ImageProcessingDlg::viewChanged(int)
{
    m_tabs->hide();
    m_tile->hide();
    if (m_viewBox->currentIndex() == 0) {
        const bool showX = m_ny != 1 && m_nz != 1;
        const bool showY = m_nx != 1 && m_nz != 1;
        const bool showZ = m_nx != 1 && m_ny != 1;
        {
            // Removing the current tab changes the index, and each such change would reach
            // dirChanged. Qt does not delete a removed page, so the scroll areas can be added
            // again below.
            const QSignalBlocker blocker(m_tabs);
            while (m_tabs->count() > 0)
                m_tabs->removeTab(0);
        }
        if (showX)
            m_tabs->addTab(m_scrolls[0], QStringLiteral("X Direction"));
        if (showY)
            m_tabs->addTab(m_scrolls[1], QStringLiteral("Y Direction"));
        if (showZ)
            m_tabs->addTab(m_scrolls[2], QStringLiteral("Z Direction"));
        if (GrayValueImage::histogram().size() > 1) {
            m_tabs->addTab(m_stackedGraph, QStringLiteral("Histogram"));
            m_stackedGraph->show();
        }
        m_tabs->show();
        // The export axis follows the first direction tab. Index 0 always:
        // the tabs and the axis box list only the offered axes, so the first
        // offered one is entry 0 of both (dirChanged falls through to it); an
        // index of 1 or 2 would select the histogram tab or no axis entry.
        dirChanged(0);
    } else if (m_viewBox->currentIndex() == 1) {
        m_tile->show();
    }
    updateSliceControlsVisibility();
}

// An image that is one voxel thick along some axis has no stack to page through, so the controls
// of all three axes disappear together, not only those of the thin axis.
void ImageProcessingDlg::updateSliceControlsVisibility()
{
    const bool visible = m_nx != 1 && m_ny != 1 && m_nz != 1;
    for (int axis = 0; axis < 3; ++axis) {
        m_sliceLabel[axis]->setVisible(visible);
        m_sliceBox[axis]->setVisible(visible);
        m_sliceSlider[axis]->setVisible(visible);
    }
}

// Needs the image extents to be set. The value g is worked out again here only for the log line.
void ImageProcessingDlg::chooseInitialZoom()
{
    const int largest = std::max({m_nx, m_ny, m_nz});
    const double g = largest > 0 ? 800.0 / largest : 0.0;
    const int index = initialZoomIndex(largest);
    m_zoomBox->setCurrentIndex(index);
    // Set directly as well, because the box emits no signal if the index is already the current
    // one, and zoomChanged then does not run.
    m_zoom = kZoomFactors[index];
    logDebug("The Zoom-Factor is: %le (%le)\n", m_zoom, g);
}

// Serves the signal of the box as well as direct calls from zoomIn and zoomOut. An index outside
// the table, such as the -1 that Qt reports for no selection, leaves the zoom as it is.
void ImageProcessingDlg::zoomChanged(int index)
{
    if (index < 0 || index > 5)
        return;
    m_zoom = kZoomFactors[index];
    for (PreviewWidget* view : m_views)
        view->setZoom(static_cast<float>(m_zoom));
    // After a call from zoomIn or zoomOut the box still shows the old entry; without the blocker,
    // setting it would run this slot a second time.
    const QSignalBlocker blocker(m_zoomBox);
    m_zoomBox->setCurrentIndex(index);
}

// Steps from the position of the box, which zoomChanged keeps up to date. At 400 % nothing
// happens, just as zoomOut stops at 12.5 %.
void ImageProcessingDlg::zoomIn()
{
    const int index = m_zoomBox->currentIndex();
    if (index >= 0 && index < 5)
        zoomChanged(index + 1);
}

void ImageProcessingDlg::zoomOut()
{
    const int index = m_zoomBox->currentIndex();
    if (index > 0 && index <= 5)
        zoomChanged(index - 1);
}

// The item position is the mode itself; an index other than 1 or 2, including -1, becomes mode 0.
void ImageProcessingDlg::axesChanged(int index)
{
    const int mode = index == 1 || index == 2 ? index : 0;
    for (PreviewWidget* view : m_views)
        view->setAxesMode(mode);
}

void ImageProcessingDlg::showCoordinatesChanged(int state)
{
    // Qt::Unchecked is 0, so a checked box turns the coordinates on.
    for (PreviewWidget* view : m_views)
        view->setShowCoordinates(state != 0);
}

// Keeps the window in m_grayLow and m_grayHigh, which applyImageToControls reads, and passes it to
// the views of both sets, so that switching between stacked and tiled needs no update.
void ImageProcessingDlg::grayValuesChanged()
{
    m_grayLow = m_grayRange->lowValue();
    m_grayHigh = m_grayRange->highValue();
    for (PreviewWidget* view : m_views)
        view->setGrayWindow(static_cast<std::uint16_t>(m_grayLow), static_cast<std::uint16_t>(m_grayHigh), true);
}

// Copies the column widths to the other row, so that the divider of the tiled view runs straight
// through. The blocker keeps the copy from coming back through lowerSplitChanged.
void ImageProcessingDlg::upperSplitChanged()
{
    const QSignalBlocker blocker(m_lower);
    m_lower->setSizes(m_upper->sizes());
}

void ImageProcessingDlg::lowerSplitChanged()
{
    const QSignalBlocker blocker(m_upper);
    m_upper->setSizes(m_lower->sizes());
}

void ImageProcessingDlg::splitTileEvenly()
{
    // Only the equality of the two sizes counts: QSplitter scales them to the space it has, so the
    // width of the handle need not be subtracted.
    const int half = m_tile->width() / 2;
    m_upper->setSizes({half, half});
    m_lower->setSizes({half, half});
}

// The slots without an argument follow the slice boxes, those ending in 2 take wheel movements
// from the views; both kinds only add the axis number.
void ImageProcessingDlg::xSliceChanged() { sliceChanged(0); }
void ImageProcessingDlg::ySliceChanged() { sliceChanged(1); }
void ImageProcessingDlg::zSliceChanged() { sliceChanged(2); }
void ImageProcessingDlg::xSliceChanged2(int delta) { stepSlice(0, delta); }
void ImageProcessingDlg::ySliceChanged2(int delta) { stepSlice(1, delta); }
void ImageProcessingDlg::zSliceChanged2(int delta) { stepSlice(2, delta); }

// Only the two views along the changed axis need another plane, but the cursor position has
// changed for all six. The boxes count from 1 and the image from 0, hence s - 1.
void ImageProcessingDlg::sliceChanged(int axis)
{
    const int s = m_sliceBox[axis]->value();
    if (GrayValueImage::hasCurrent())
        for (int set = 0; set < 2; ++set)
            sliceView(set, axis)->setImage(GrayValueImage::current8(), GrayValueImage::current16(), true, s - 1, 0, 0,
                                           0, m_nx, m_ny, m_nz);
    for (PreviewWidget* view : m_views)
        view->setCursorPosition(m_sliceBox[0]->value() - 1, m_sliceBox[1]->value() - 1, m_sliceBox[2]->value() - 1);
    redrawOrientationView();
}

void ImageProcessingDlg::stepSlice(int axis, int delta)
{
    // One slice per wheel notch; a step that leaves the image does nothing.
    const int s = m_sliceBox[axis]->value() + delta / kWheelNotch;
    const int extent[3] = {m_nx, m_ny, m_nz};
    if (s < 1 || s > extent[axis])
        return;
    // This already moves the slider and triggers sliceChanged, so the slider call below finds its
    // value in place.
    m_sliceBox[axis]->setValue(s);
    m_sliceSlider[axis]->setValue(s);
}

void ImageProcessingDlg::redrawOrientationView()
{
    m_orientation->nx = m_nx;
    m_orientation->ny = m_ny;
    m_orientation->nz = m_nz;
    const int x = m_sliceBox[0]->value() - 1, y = m_sliceBox[1]->value() - 1, z = m_sliceBox[2]->value() - 1;
    // The position is taken over for all three axes or for none.
    if (x >= 0 && y >= 0 && z >= 0) {
        m_orientation->sliceX = x;
        m_orientation->sliceY = y;
        m_orientation->sliceZ = z;
    }
    if (GrayValueImage::hasCurrent())
        m_orientation->updateSlices(GrayValueImage::current8(), GrayValueImage::current16(), m_grayRange->lowValue(),
                                    m_grayRange->highValue());
}

// Takes slices counted from 1. The range goes before the value, because Qt clamps a value to the
// range in force: slice 200 would become 100 if the former image had 100 slices. With the signals
// blocked nothing is redrawn, which is left to the caller.
void ImageProcessingDlg::setSliceControls(int x, int y, int z)
{
    const int value[3] = {x, y, z};
    const int extent[3] = {m_nx, m_ny, m_nz};
    for (int axis = 0; axis < 3; ++axis) {
        const QSignalBlocker boxBlocker(m_sliceBox[axis]);
        const QSignalBlocker sliderBlocker(m_sliceSlider[axis]);
        m_sliceBox[axis]->setRange(1, std::max(1, extent[axis]));
        m_sliceSlider[axis]->setRange(1, std::max(1, extent[axis]));
        m_sliceBox[axis]->setValue(value[axis]);
        m_sliceSlider[axis]->setValue(value[axis]);
    }
}

// Takes indices counted from 0 and redraws once for all three axes, where setting the boxes one by
// one would pass through sliceChanged each time. The indices must lie inside the image: the boxes
// clamp their values, but setImage receives the numbers as passed.
void ImageProcessingDlg::setSlices(int x, int y, int z)
{
    setSliceControls(x + 1, y + 1, z + 1);
    const int index[3] = {x, y, z};
    if (GrayValueImage::hasCurrent())
        for (int set = 0; set < 2; ++set)
            for (int axis = 0; axis < 3; ++axis)
                sliceView(set, axis)->setImage(GrayValueImage::current8(), GrayValueImage::current16(), true,
                                               index[axis], 0, 0, 0, m_nx, m_ny, m_nz);
    for (PreviewWidget* view : m_views)
        view->setCursorPosition(m_sliceBox[0]->value() - 1, m_sliceBox[1]->value() - 1, m_sliceBox[2]->value() - 1);
    redrawOrientationView();
}

// Call it after the extents have changed. It resets the crop to the whole image with signals
// blocked, so that cropChanged runs once, when all three axes have their final ranges.
void ImageProcessingDlg::updateImageSize()
{
    const int extent[3] = {m_nx, m_ny, m_nz};
    for (int axis = 0; axis < 3; ++axis) {
        m_cropLength[axis]->setText(QString::number(extent[axis]));
        const QSignalBlocker blocker(m_cropRange[axis]);
        m_cropRange[axis]->setRange(0, extent[axis]);
        m_cropRange[axis]->setValue(0, extent[axis]);
    }
    cropChanged();
    for (PreviewWidget* view : m_views)
        view->setZoom(static_cast<float>(m_zoom));
}

// Brings the controls in line with the stored image. Most values change with signals blocked, and
// the two slot calls at the end then do the work once with the final state.
void ImageProcessingDlg::applyImageToControls(bool resetRanges)
{
    if (GrayValueImage::hasCurrent())
        showVoxelLength(GrayValueImage::voxelLength());
    {
        const QSignalBlocker blocker(m_grayRange);
        m_grayRange->setRange(0, static_cast<int>(m_maxGray));
    }
    if (resetRanges) {
        // The image's lowest and highest grey value, from the histogram.
        int lowest = 0, highest = 0;
        // Needed because 0 is itself a possible lowest value. The bins must come in ascending grey
        // value, as the last filled one gives the highest: counts 0, 5, 0, 7 for the values 0 to 3
        // yield 1 and 3. An empty histogram yields 0 and 0.
        bool any = false;
        for (const GrayValueImage::HistogramEntry& bin : GrayValueImage::histogram())
            if (bin.second > 0) {
                if (!any)
                    lowest = static_cast<int>(bin.first);
                highest = static_cast<int>(bin.first);
                any = true;
            }
        // Not blocked, unlike setRange above: the lines below read m_grayLow and m_grayHigh, which
        // grayValuesChanged fills from this control.
        m_grayRange->setValue(lowest, highest);
        for (PreviewWidget* view : m_views)
            view->setGrayWindow(static_cast<std::uint16_t>(m_grayLow), static_cast<std::uint16_t>(m_grayHigh), false);
        m_thresholdBox->setRange(m_grayLow, m_grayHigh);
        m_thresholdSlider->setRange(m_grayLow, m_grayHigh);
    }
    {
        const QSignalBlocker boxBlocker(m_thresholdBox);
        const QSignalBlocker sliderBlocker(m_thresholdSlider);
        m_thresholdSlider->setValue(static_cast<int>(m_threshold));
        m_thresholdBox->setValue(static_cast<int>(m_threshold));
        // The box holds a whole number and the suffix shows the half: a threshold of 100 reads
        // 100.5, between the grey values 100 and 101.
        m_thresholdBox->setSuffix(QStringLiteral(".5"));
    }
    std::vector<std::uint32_t> thresholds;
    std::vector<std::int32_t> ids;
    segmentationLists(false, thresholds, ids);
    for (PreviewWidget* view : m_views)
        view->setThresholds(thresholds, ids, false);
    {
        // These two boxes return to the full range on each call, whatever resetRanges says.
        const QSignalBlocker minBlocker(m_minGrayBox);
        const QSignalBlocker maxBlocker(m_maxGrayBox);
        m_minGrayBox->setRange(0, static_cast<int>(m_maxGray));
        m_maxGrayBox->setRange(0, static_cast<int>(m_maxGray));
        m_minGrayBox->setValue(0);
        m_maxGrayBox->setValue(static_cast<int>(m_maxGray));
    }
    m_imageTypeLabel->setText(GrayValueImage::hasCurrent() && GrayValueImage::is16Bit()
                                  ? QStringLiteral("Image has 16-bit gray values")
                                  : QStringLiteral("Image has 8-bit gray values"));
    thresholdChanged();
    grayValuesChanged();
}

}  // namespace tessaro
