/*
 * Builds a dialog that tries one image filter with a series of parameter values and shows the
 * results side by side. The constructor lays out the view controls and the page for the filter
 * type, then fills the gallery once; later changes show up when Update is pressed. For a tile, the
 * static image store is switched to a small box around the chosen plane, the kernel runs on that
 * box, the tile is made from the result, and the store returns to the full image. The parameter
 * rows are addressed by index, so their order, the order of the chooser's entries and the indices
 * used when running the series must agree.
 */
#include "modules/imageprocessing/dialogs/FilterPreview.h"

#include "core/TSUtilityLib/Logger.h"
#include "gui/widgets/EditRangeSlider.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/NonLocalMeansFilter.h"
#include "modules/imageprocessing/SmoothingFilters.h"
#include "modules/import/widgets/PreviewWidget.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cstdint>
#include <exception>

namespace tessaro {

namespace {

// The values come in as the constructor's filterType and also index kFilterNames, so the numbering
// and the order of the names belong together.
enum FilterType { Median = 0, Gauss = 1, Mean = 2, Sharpen = 3, NonLocalMeans = 4 };

const char* const kFilterNames[] = {"Median filter", "Gauss filter", "Mean filter", "Sharpen filter",
                                    "Non-Local Means filter"};

const char* const kMedianTip = "Filtering a 3D scan with the median filter.\nRadius: The radius of the mask used "
                               "for the median filter.";
const char* const kMeanTip = "Smoothing a 3D scan with the mean filter.\nRadius: The radius of the mask used for "
                             "the mean filter.";
const char* const kGaussTip = "Smoothing a 3D scan with the Gauss filter.\nThe radius of the mask used for the "
                              "gauss filter (cut-of of the Gaussian).\nTry R = 3*Sigma if you are not sure what "
                              "value to use.";
const char* const kNlmTip =
    "Smoothing a 3D scan with non-local means filter. Voxels are smoothed based on similarity of "
    "neighborhood.\nPatch Radius: Patch size of regions to be compared.\nSearch Window Radius: Neighborhood around "
    "a voxel for which regions are compared.\nFilter Strength: Amount of smoothing applied.";
const char* const kSharpenTip =
    "Sharpening a 3D scan. Can preserve details when applying before smoothing.\nAmount: percentage of filter "
    "strength.\nRadius: Area around edges that will be sharpened.\nThreshold: Minimal difference before getting "
    "sharpened. Preserve smooth areas.";

// The range is set before the value because a spin box clamps to its current range, and Qt's
// default ends at 99: a start value of 100 would otherwise become 99. The box has no parent yet;
// the layout it is added to gives it one.
QSpinBox* intBox(int minimum, int maximum, int value)
{
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

QDoubleSpinBox* decimalBox(double minimum, double maximum, double value)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(minimum, maximum);
    // The minimum doubles as the arrow step, so a box starting at 0.1 moves by 0.1 and one
    // starting at 0.01 by 0.01.
    box->setSingleStep(minimum);
    box->setValue(value);
    return box;
}

// Reads either kind of box through the common base. Whatever is not a QDoubleSpinBox is taken to
// be a QSpinBox, so a third kind must not be put into a row, and the pointer must not be null.
double boxValue(const QAbstractSpinBox* box)
{
    if (const auto* d = qobject_cast<const QDoubleSpinBox*>(box))
        return d->value();
    return static_cast<const QSpinBox*>(box)->value();
}

// Drops any fraction, although the rows read this way hold integer boxes.
int intValue(const QAbstractSpinBox* box)
{
    return static_cast<int>(boxValue(box));
}

QString decimalText(double value)
{
    // Six significant digits hide the rounding that builds up when a step is added repeatedly: 0.1
    // + 0.1 + 0.1 is shown as 0.3.
    return QString::number(value, 'g', 6);
}

QFrame* raisedLine()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Raised);
    return line;
}

// Ends the store's preview on every path, so that a kernel or allocation
// error in the middle of a tile never leaves the box as the current image.
class PreviewScope
{
public:
    // beginPreview can only fail after the full store is saved, in the
    // box's allocation, so ending the preview is right on that path too.
    PreviewScope(int x0, int x1, int y0, int y1, int z0, int z1)
    {
        // A destructor does not run for an object whose constructor threw, so the full image has
        // to be restored here before the error is passed on.
        try {
            GrayValueImage::beginPreview(x0, x1, y0, y1, z0, z1);
        } catch (...) {
            GrayValueImage::endPreview();
            throw;
        }
    }
    ~PreviewScope() { GrayValueImage::endPreview(); }
    // A copy would end the same preview a second time.
    PreviewScope(const PreviewScope&) = delete;
    PreviewScope& operator=(const PreviewScope&) = delete;
};

}  // namespace

FilterPreview::FilterPreview(int filterType, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_type(filterType)
{
    // Only the title uses the clamped index. m_type keeps the value as given, so an unknown type
    // such as 7 gets the last name in its title but a page without rows and a gallery with just
    // the original.
    const int nameIndex = std::clamp(filterType, 0, 4);
    setWindowTitle(QStringLiteral("Parameter Gallery for ") + QString::fromLatin1(kFilterNames[nameIndex]));
    // The image size is read once, here. The slider ranges and the box limits rely on it for as
    // long as the dialog lives.
    m_n = {GrayValueImage::nx(), GrayValueImage::ny(), GrayValueImage::nz()};

    auto* dialogGrid = new QGridLayout(this);
    auto* inner = new QGridLayout;
    m_viewGrid = new QGridLayout;
    m_paramGrid = new QGridLayout;
    inner->addLayout(m_viewGrid, 0, 0);
    inner->addLayout(m_paramGrid, 1, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_tileHost = new QWidget;
    m_tileHost->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_tileGrid = new QGridLayout(m_tileHost);
    scroll->setWidget(m_tileHost);
    inner->addWidget(scroll, 0, 1, 2, 1);
    // The inner grids are attached to the dialog before they are filled, so widgets added later
    // receive their parent at once.
    dialogGrid->addLayout(inner, 0, 0, 1, 9);
    dialogGrid->setRowStretch(0, 2);
    dialogGrid->addWidget(raisedLine(), 1, 0, 1, 9);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setDefault(false);
    // In a QDialog the Enter key presses an auto-default button. With that switched off here and
    // on the Update button, Enter in a spin box does not close the dialog or start a calculation.
    close->setAutoDefault(false);
    dialogGrid->addWidget(close, 5, 8);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    buildViewGrid();
    buildPage();
    auto* updateButton = new QPushButton(QStringLiteral("Update"));
    updateButton->setAutoDefault(false);
    // Row 10 lies below the longest page, whose last row is 6.
    m_paramGrid->addWidget(updateButton, 10, 0, 1, 4);
    connect(updateButton, &QPushButton::clicked, this, &FilterPreview::update);
    // Comes last because it reads the direction, the sliders and the parameter rows built above.
    update();
}

FilterPreview::~FilterPreview() = default;

void FilterPreview::buildViewGrid()
{
    m_viewGrid->addWidget(new QLabel(QStringLiteral("View Direction")), 0, 0);
    m_direction = new QComboBox;
    m_direction->addItems(
        {QStringLiteral("X-Direction"), QStringLiteral("Y-Direction"), QStringLiteral("Z-Direction")});
    m_viewGrid->addWidget(m_direction, 0, 1);
    m_viewGrid->addWidget(new QLabel(QStringLiteral("Zoom Factor")), 1, 0);
    m_zoom = new QComboBox;
    m_zoom->addItems({QStringLiteral("100%"), QStringLiteral("200%"), QStringLiteral("400%"), QStringLiteral("800%")});
    m_viewGrid->addWidget(m_zoom, 1, 1);
    const char* const labels[] = {"x Range:", "y Range:", "z Range:"};
    for (int a = 0; a < 3; ++a) {
        // Each axis takes two rows, a label and its controls: rows 2 and 3 for x, 4 and 5 for y, 6
        // and 7 for z. The separator follows in row 8.
        const int row = 2 + 2 * a;
        const int n = m_n[static_cast<std::size_t>(a)];
        // An image with no voxels gives 0 here instead of -1, so the ranges stay valid.
        const int last = std::max(0, n - 1);
        m_viewGrid->addWidget(new QLabel(QString::fromLatin1(labels[a])), row, 0);
        // The range slider and the single-slice controls share a row; directionChanged shows one
        // or the other.
        auto* range = new EditRangeSlider(QString(), m_viewGrid, row + 1, 0, 0, false, this);
        range->setRange(0, last);
        // Starts with the middle quarter of the axis: for n = 80 that is 30 to 50, with the slice
        // at 40. A small box keeps the first gallery quick to compute.
        range->setValue(3 * n / 8, 5 * n / 8);
        auto* box = intBox(0, last, n / 2);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        slider->setRange(0, last);
        slider->setValue(n / 2);
        // Box and slider drive each other. This does not loop, because setValue emits valueChanged
        // only when the value really changes.
        connect(box, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
        m_viewGrid->addWidget(box, row + 1, 0);
        m_viewGrid->addWidget(slider, row + 1, 1);
        m_range[static_cast<std::size_t>(a)] = range;
        m_sliceBox[static_cast<std::size_t>(a)] = box;
        m_sliceSlider[static_cast<std::size_t>(a)] = slider;
    }
    m_viewGrid->addWidget(raisedLine(), 8, 0, 1, 4);
    connect(m_direction, &QComboBox::currentIndexChanged, this, &FilterPreview::directionChanged);
    // The combo box reached index 0 while it was being filled, before the signal was connected, so
    // the first layout has to be set by hand.
    directionChanged(0);
}

// Adds one parameter to the page and to m_rows. Its index in m_rows follows from the order of the
// calls, not from the grid row, and that index is what relabel and runSeries use. The returned
// reference points into the vector and is valid only while the vector does not reallocate. The
// last box is optional.
FilterPreview::ParamRow& FilterPreview::addRow(int row, const QString& varyingText, const QString& fixedText,
                                               QAbstractSpinBox* first, QAbstractSpinBox* last)
{
    ParamRow param;
    param.varyingText = varyingText;
    param.fixedText = fixedText;
    param.label = new QLabel(varyingText);
    param.first = first;
    m_paramGrid->addWidget(param.label, row, 0);
    m_paramGrid->addWidget(first, row, 1);
    if (last) {
        param.lastLabel = new QLabel(QStringLiteral(" last: "));
        param.last = last;
        m_paramGrid->addWidget(param.lastLabel, row, 2);
        m_paramGrid->addWidget(last, row, 3);
    }
    m_rows.push_back(param);
    return m_rows.back();
}

// The step goes into a grid row of its own below the parameter, so the caller must leave that row
// free.
void FilterPreview::addStep(ParamRow& param, int row, const QString& text, QAbstractSpinBox* step)
{
    param.stepLabel = new QLabel(text);
    param.step = step;
    m_paramGrid->addWidget(param.stepLabel, row, 0);
    m_paramGrid->addWidget(step, row, 1);
}

void FilterPreview::buildPage()
{
    const auto title = [this](const char* text) {
        m_paramGrid->addWidget(new QLabel(QString::fromLatin1(text)), 0, 0, 1, 4);
    };
    const auto chooser = [this](const QStringList& items) {
        m_paramGrid->addWidget(new QLabel(QStringLiteral("Varying Parameter:")), 1, 0);
        // Pages without a chooser leave m_varying null, which the other methods take to mean that
        // the first row varies.
        m_varying = new QComboBox;
        m_varying->addItems(items);
        m_paramGrid->addWidget(m_varying, 1, 1, 1, 3);
    };
    // m_rows must not reallocate while a row reference is in use.
    m_rows.reserve(3);
    QString tip;
    switch (m_type) {
    case Median:
    case Mean:
        title(m_type == Median ? "Parameters for Median filter" : "Parameters for Mean filter");
        tip = QString::fromLatin1(m_type == Median ? kMedianTip : kMeanTip);
        // The radius is the only parameter here and therefore always varies, so both texts are the
        // same and relabel is not needed.
        addRow(1, QStringLiteral("Radius, first:"), QStringLiteral("Radius, first:"), intBox(1, 10, 1),
               intBox(1, 10, 1));
        m_rows.back().lastLabel->setText(QStringLiteral(" last:"));
        break;
    case Gauss: {
        title("Parameters for Gauss filter");
        tip = QString::fromLatin1(kGaussTip);
        // Entries must be in the order of the addRow calls below, since the chosen index is
        // compared with the row index.
        chooser({QStringLiteral("Radius"), QStringLiteral("Sigma")});
        // A radius has no step box because integer series advance by 1.
        addRow(2, QStringLiteral("Radius first:"), QStringLiteral("Radius:"), intBox(1, 10, 1), intBox(1, 10, 1));
        ParamRow& sigma = addRow(3, QStringLiteral("Sigma first:"), QStringLiteral("Sigma:"),
                                 decimalBox(0.1, 10, 0.1), decimalBox(0.1, 10, 0.1));
        addStep(sigma, 4, QStringLiteral("Sigma step:"), decimalBox(0.1, 10, 0.1));
        connect(m_varying, &QComboBox::currentIndexChanged, this, &FilterPreview::gaussComboChanged);
        break;
    }
    case Sharpen: {
        title("Parameters for Sharpen filter");
        tip = QString::fromLatin1(kSharpenTip);
        chooser({QStringLiteral("Strength"), QStringLiteral("Radius"), QStringLiteral("Threshold")});
        ParamRow& strength = addRow(2, QStringLiteral("Strength first:"), QStringLiteral("Strength:"),
                                    intBox(1, 100, 100), intBox(1, 100, 100));
        addStep(strength, 3, QStringLiteral("Strength step:"), intBox(1, 100, 25));
        addRow(4, QStringLiteral("Radius first:"), QStringLiteral("Radius:"), intBox(1, 10, 1), intBox(1, 10, 3));
        // With these start values the series is 1, 26, 51, 76; the next value, 101, is beyond the
        // last box.
        ParamRow& threshold = addRow(5, QStringLiteral("Threshold first:"), QStringLiteral("Threshold:"),
                                     intBox(1, 65536, 1), intBox(1, 65536, 100));
        addStep(threshold, 6, QStringLiteral("Threshold step:"), intBox(1, 65536, 25));
        connect(m_varying, &QComboBox::currentIndexChanged, this, &FilterPreview::sharpenComboChanged);
        break;
    }
    case NonLocalMeans: {
        title("Parameters for NLM filter");
        tip = QString::fromLatin1(kNlmTip);
        chooser({QStringLiteral("Patch Radius"), QStringLiteral("Window Radius"), QStringLiteral("Strength")});
        addRow(2, QStringLiteral("Patch Radius first:"), QStringLiteral("Patch Radius:"), intBox(1, 10, 1),
               intBox(1, 10, 3));
        addRow(3, QStringLiteral("Window Radius first:"), QStringLiteral("Window Radius:"), intBox(1, 10, 3),
               intBox(1, 10, 5));
        ParamRow& strength = addRow(4, QStringLiteral("Strength first:"), QStringLiteral("Strength:"),
                                    decimalBox(0.01, 5, 0.1), decimalBox(0.01, 5, 0.5));
        addStep(strength, 5, QStringLiteral("Strength step:"), decimalBox(0.01, 1, 0.1));
        connect(m_varying, &QComboBox::currentIndexChanged, this, &FilterPreview::nlmComboChanged);
        break;
    }
    default:
        break;
    }
    for (ParamRow& param : m_rows) {
        // A row may lack a last or step box, so null pointers are skipped.
        for (QAbstractSpinBox* box : {param.first, param.last, param.step})
            if (box)
                box->setToolTip(tip);
        if (m_varying) {
            param.label->setToolTip(tip);
            if (param.lastLabel)
                param.lastLabel->setToolTip(tip);
            if (param.stepLabel)
                param.stepLabel->setToolTip(tip);
        }
    }
    if (m_varying) {
        m_varying->setToolTip(tip);
        // The signal was connected after the chooser had been filled, so the start state is set
        // here.
        relabel(m_varying);
    }
}

// Shows which parameter varies. The chosen row gets its "first" text together with its last and
// step boxes; in the other rows these are hidden and the first box holds the fixed value. With
// Sigma chosen on the Gauss page, the radius row reads "Radius:" and shows a single box.
void FilterPreview::relabel(QComboBox* chooser)
{
    const int chosen = chooser->currentIndex();
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        ParamRow& param = m_rows[static_cast<std::size_t>(i)];
        const bool varying = i == chosen;
        param.label->setText(varying ? param.varyingText : param.fixedText);
        for (QWidget* w : {static_cast<QWidget*>(param.lastLabel), static_cast<QWidget*>(param.last),
                           static_cast<QWidget*>(param.stepLabel), static_cast<QWidget*>(param.step)})
            if (w)
                w->setVisible(varying);
    }
}

// Changes only labels and visibility; the tiles stay as they are until the next update.
void FilterPreview::gaussComboChanged()
{
    relabel(m_varying);
}

void FilterPreview::sharpenComboChanged()
{
    relabel(m_varying);
}

void FilterPreview::nlmComboChanged()
{
    relabel(m_varying);
}

// The axis looked along needs a single plane, the other two a range. The hidden controls keep
// their values, so switching back restores the earlier choice.
void FilterPreview::directionChanged(int index)
{
    for (int a = 0; a < 3; ++a) {
        const bool view = a == index;
        m_range[static_cast<std::size_t>(a)]->setVisible(!view);
        m_sliceBox[static_cast<std::size_t>(a)]->setVisible(view);
        m_sliceSlider[static_cast<std::size_t>(a)]->setVisible(view);
    }
}

int FilterPreview::viewAxis() const
{
    // A combo box without a selection reports -1, which counts as the x axis here.
    return std::clamp(m_direction->currentIndex(), 0, 2);
}

// Counted in the full image, not in the preview box; addTile converts it.
int FilterPreview::selectedPlane() const
{
    return m_sliceBox[static_cast<std::size_t>(viewAxis())]->value();
}

// Reads the captions back from row 1 of the tile grid, in column order. A column without a label
// gives an empty string, so the list has as many entries as there are tiles.
QStringList FilterPreview::tileCaptions() const
{
    QStringList captions;
    for (int column = 0; column < static_cast<int>(m_tiles.size()); ++column) {
        QLayoutItem* item = m_tileGrid->itemAtPosition(1, column);
        const auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        captions << (label ? label->text() : QString());
    }
    return captions;
}

// Sets the inclusive bounds of the box to be filtered. The two in-plane axes take their slider
// ranges; the view axis takes the chosen plane plus margin slices on both sides.
void FilterPreview::computeBox(int margin)
{
    for (int a = 0; a < 3; ++a) {
        m_lo[static_cast<std::size_t>(a)] = m_range[static_cast<std::size_t>(a)]->lowValue();
        m_hi[static_cast<std::size_t>(a)] = m_range[static_cast<std::size_t>(a)]->highValue();
    }
    const int a = viewAxis();
    const int s = selectedPlane();
    const int n = m_n[static_cast<std::size_t>(a)];
    // Both ends are held inside the image. For n = 100 and a margin of 3, plane 50 gives 47 to 53,
    // plane 2 gives 0 to 5, and plane 98 gives 95 to 99.
    m_lo[static_cast<std::size_t>(a)] = s - margin < 1 ? 0 : s - margin;
    m_hi[static_cast<std::size_t>(a)] = s + margin >= n - 1 ? n - 1 : s + margin;
}

// Must run while the preview is active, because it takes the voxels and the gray range from the
// store, and the extents computed here are those of the box.
void FilterPreview::addTile(const QString& direction, const QString& caption, int column)
{
    const int ex = m_hi[0] - m_lo[0] + 1;
    const int ey = m_hi[1] - m_lo[1] + 1;
    const int ez = m_hi[2] - m_lo[2] + 1;
    const int a = viewAxis();
    // The plane's index inside the box: plane 50 in a box starting at 47 is slice 3. Near the
    // image border the box is cut off, so this is not simply the margin.
    const int p = selectedPlane() - m_lo[static_cast<std::size_t>(a)];
    // The zoom entries double from one to the next, so index 2 gives 1 << 2 = 4, or 400%.
    const int zoom = 1 << std::clamp(m_zoom->currentIndex(), 0, 3);
    // Looking along x shows y by z, along y shows x by z, and along z shows x by y.
    const int w = (a == 0 ? ey : ex) * zoom;
    const int h = (a == 2 ? ey : ez) * zoom;
    const char letter = direction.isEmpty() ? 'X' : direction.at(0).toLatin1();
    auto* tile = new PreviewWidget(w, h, letter, m_tileHost);
    tile->setImage(GrayValueImage::current8(), GrayValueImage::current16(), true, p, 0, 0, 0, ex, ey, ez);
    tile->setZoom(static_cast<float>(zoom));
    tile->setThresholds({1}, {0, 1}, false);
    tile->setOverlayOpacity(0);
    const auto [low, high] = GrayValueImage::grayRange();
    // The clamp comes before the narrowing to 16 bits, so 70000 becomes 65535 instead of wrapping
    // around.
    const auto toGray = [](double v) { return static_cast<std::uint16_t>(std::clamp(static_cast<int>(v), 0, 65535)); };
    tile->setGrayWindow(toGray(low), toGray(high), false);
    tile->setShowAxes(false);
    tile->setShowCropRectangle(false);
    tile->setShowCoordinates(false);
    m_tileGrid->addWidget(tile, 0, column);
    // Row 1 of the tile's column is where tileCaptions and clearTiles look for the caption.
    m_tileGrid->addWidget(new QLabel(caption), 1, column, 5, 1, Qt::AlignTop);
    m_tiles.push_back(tile);
}

// Deletes the tiles together with their captions. The captions are found by column, which works
// because columns are handed out from 0 without gaps.
void FilterPreview::clearTiles()
{
    const int count = static_cast<int>(m_tiles.size());
    for (PreviewWidget* tile : m_tiles) {
        m_tileGrid->removeWidget(tile);
        delete tile;
    }
    for (int column = 0; column < count; ++column)
        if (QLayoutItem* item = m_tileGrid->itemAtPosition(1, column))
            delete item->widget();
    m_tiles.clear();
}

// Makes one tile. The margin is how many slices the kernel reaches away from a voxel, so that the
// shown plane is computed from its real neighbors. The scope object lives until the end of the
// function: kernel and addTile both work on the box, and the full image returns afterwards, also
// when one of them throws.
template <class Kernel>
void FilterPreview::filteredTile(int margin, const QString& caption, Kernel&& kernel)
{
    computeBox(margin);
    PreviewScope preview(m_lo[0], m_hi[0], m_lo[1], m_hi[1], m_lo[2], m_hi[2]);
    QString error;
    // A cancelled kernel leaves the unfiltered box: its tile shows that.
    kernel(error);
    // The column is taken only after the kernel has returned, so a kernel that throws leaves no
    // gap.
    addTile(m_direction->currentText(), caption, m_nextColumn++);
}

void FilterPreview::update()
{
    // Done before the image is tested, so that old tiles disappear even when nothing new can be
    // shown.
    clearTiles();
    // Without an image there is no box to show.
    if (m_n[0] <= 0 || m_n[1] <= 0 || m_n[2] <= 0 || !GrayValueImage::hasCurrent())
        return;
    try {
        m_nextColumn = 0;
        // The reference tile: a margin of 0 makes the box a single slice, and the empty kernel
        // leaves it unfiltered.
        filteredTile(0, QStringLiteral("original"), [](QString&) {});
        runSeries();
    } catch (const std::exception& e) {
        // The store is back to the full image (PreviewScope); the tiles made so far stay.
        logError("%s\n", e.what());
    }
}

// Makes one tile for each value of the varying parameter. The other parameters come from the first
// box of their rows, the only one still visible there.
void FilterPreview::runSeries()
{
    const auto first = [this](int row) { return m_rows[static_cast<std::size_t>(row)].first; };
    const auto last = [this](int row) { return m_rows[static_cast<std::size_t>(row)].last; };
    const auto step = [this](int row) { return m_rows[static_cast<std::size_t>(row)].step; };
    const int varying = m_varying ? m_varying->currentIndex() : 0;

    // Integer series first, first + 1, ..., last and decimal series first,
    // then previous + step while <= last; the bounds are read before every step.
    const auto integerSeries = [&](int row, auto&& tile) {
        // If first is larger than last the loop does not run, and the gallery shows only the
        // original.
        for (int v = intValue(first(row)); v <= intValue(last(row)); ++v)
            tile(v);
    };
    const auto decimalSeries = [&](int row, auto&& tile) {
        // The loop ends because the step boxes have minimums above 0.
        for (double v = boxValue(first(row)); v <= boxValue(last(row)); v += boxValue(step(row)))
            tile(v);
    };

    switch (m_type) {
    case Median:
    case Mean:
        // The mask reaches r voxels, so r slices are needed on each side of the plane.
        integerSeries(0, [&](int r) {
            const QString name = m_type == Median ? QStringLiteral("Median") : QStringLiteral("Mean");
            const QString caption = QStringLiteral("%1, radius %2 vx").arg(name).arg(r);
            filteredTile(r, caption, [&](QString& error) {
                return m_type == Median ? medianFilter(r, error) : meanFilter(r, error);
            });
        });
        break;
    case Gauss: {
        const auto tile = [&](int r, double sigma) {
            const QString caption = QStringLiteral("Gauss, radius %1vx, sigma: %2vx").arg(r).arg(decimalText(sigma));
            filteredTile(r, caption, [&](QString& error) {
                GaussFilterParams params;
                params.radius = r;
                params.sigma = sigma;
                return gaussFilterSeparable(params, error);
            });
        };
        // The numbers are indices into m_rows: 0 is the radius and 1 is sigma.
        if (varying == 0)
            integerSeries(0, [&](int r) { tile(r, boxValue(first(1))); });
        else
            decimalSeries(1, [&](double sigma) { tile(intValue(first(0)), sigma); });
        break;
    }
    case Sharpen: {
        const auto tile = [&](int a, int r, int t) {
            const QString caption =
                QStringLiteral("Sharpen, strength %1%\nRadius: %2vx\nThreshold: %3").arg(a).arg(r).arg(t);
            filteredTile(r, caption, [&](QString& error) {
                SharpenFilterParams params;
                params.strength = a;
                params.radius = r;
                params.threshold = t;
                return sharpenFilter(params, error);
            });
        };
        // Strength and threshold are integers but have a step box, so they use the stepping series
        // and are cast back. The start values 100 to 100 give a single tile.
        if (varying == 0)
            decimalSeries(0, [&](double v) { tile(static_cast<int>(v), intValue(first(1)), intValue(first(2))); });
        else if (varying == 1)
            integerSeries(1, [&](int v) { tile(intValue(first(0)), v, intValue(first(2))); });
        else
            decimalSeries(2, [&](double v) { tile(intValue(first(0)), intValue(first(1)), static_cast<int>(v)); });
        break;
    }
    case NonLocalMeans: {
        const auto tile = [&](int p, int w, double h) {
            const QString caption = QStringLiteral("NLM, Patch Radius: %1vx\nWindow Radius: %2vx\nStrength: %3")
                                        .arg(p)
                                        .arg(w)
                                        .arg(decimalText(h));
            // The search window reaches w voxels, and the patch compared at its edge reaches p
            // further. A patch radius of 1 with a window radius of 3 needs 4 slices on each side.
            filteredTile(p + w, caption, [&](QString& error) {
                NLMFilterParams params(p, w, h);
                return nlmFilter(params, error);
            });
        };
        if (varying == 0)
            integerSeries(0, [&](int v) { tile(v, intValue(first(1)), boxValue(first(2))); });
        else if (varying == 1)
            integerSeries(1, [&](int v) { tile(intValue(first(0)), v, boxValue(first(2))); });
        else
            decimalSeries(2, [&](double v) { tile(intValue(first(0)), intValue(first(1)), v); });
        break;
    }
    default:
        break;
    }
}

}  // namespace tessaro
