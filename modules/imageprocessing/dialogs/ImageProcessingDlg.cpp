/*
 * Assembles the image-processing window around the one image that GrayValueImage holds: a tree of
 * tool pages with an orientation widget on the left, the view with its slice controls on the
 * right. The constructor derives extents, grey window and threshold from the image before it
 * builds the pages, and restores the tree's state at the end. Page tools go through
 * runPageCommand, which puts their parameters into the current settings and runs the command;
 * undoProcessing reverts the last one and brings the controls back in line with the image. Window
 * size and tree state are saved on reject, and the destructor drops the image.
 */
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include "app/commands/Cmd.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/TSTreeWidget.h"
#include "gui/windowhost/WindowHost.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/commands/ImageProcessingUndoCmd.h"
#include "modules/imageprocessing/widgets/ImageProcessing3dWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace tessaro {

namespace {

const QString widthKey = QStringLiteral("ImageProcessingDlg:Width");
const QString heightKey = QStringLiteral("ImageProcessingDlg:Height");
const QString treeViewKey = QStringLiteral("ImageProcessingDlg:TreeView");
const QString autoCollapseKey = QStringLiteral("ImageProcessingDlg:AutoCollapse");
const QString menuTreeWidthKey = QStringLiteral("ImageProcessingDlg:MenuTreeWidth");

// The window keys sit at the top of the maps, whatever prefix a page left.
class TopLevelPrefix
{
public:
    // The old prefix is copied before the reset and put back by the destructor, so early returns
    // in the using scope restore it too. The map must outlive this object.
    explicit TopLevelPrefix(SettingsMap& map)
        : m_map(map),
          m_saved(map.currentPrefix())
    {
        m_map.resetPrefix();
    }
    ~TopLevelPrefix() { m_map.setPrefix(m_saved); }
    // A copy would restore the prefix a second time, possibly after other code has changed it.
    TopLevelPrefix(const TopLevelPrefix&) = delete;
    TopLevelPrefix& operator=(const TopLevelPrefix&) = delete;

private:
    SettingsMap& m_map;
    QString m_saved;
};

// Every item of the tree, each top-level group followed by its descendants.
void collectPreOrder(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out)
{
    // Parents come before their children: a group A with child a, followed by a group B, gives A,
    // a, B. The saved expansion flags are matched by this position alone, so adding or moving a
    // page shifts the meaning of flags stored earlier.
    out.push_back(item);
    for (int i = 0; i < item->childCount(); ++i)
        collectPreOrder(item->child(i), out);
}

std::vector<QTreeWidgetItem*> preOrderItems(QTreeWidget* tree)
{
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        collectPreOrder(tree->topLevelItem(i), items);
    return items;
}

}  // namespace

// Two thirds of the screen, but never below the minimum. The multiplication comes first because 2
// / 3 is 0 in integers; a 1920 x 1080 screen gives 1280 x 720 before the minimum is applied.
std::pair<int, int> ImageProcessingDlg::defaultSize(int screenWidth, int screenHeight)
{
    return {std::max(kMinWidth, 2 * screenWidth / 3), std::max(kMinHeight, 2 * screenHeight / 3)};
}

ImageProcessingDlg::ImageProcessingDlg(const QString& fileName, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags),
      m_fileName(fileName)
{
    setWindowTitle(QStringLiteral("3D Image Processing - ") + fileName);
    readExtents();
    setMinimumSize(kMinWidth, kMinHeight);

    QScreen* shown = screen();
    // Without a screen the minimum size stands in, and defaultSize raises its two thirds back to
    // that minimum.
    const QRect geometry = shown ? shown->geometry() : QRect(0, 0, kMinWidth, kMinHeight);
    auto [width, height] = defaultSize(geometry.width(), geometry.height());
    SettingsMap& current = SettingsStore::instance().current;
    {
        TopLevelPrefix top(current);
        if (current.contains(widthKey))
            width = current.getInt(widthKey);
        if (current.contains(heightKey))
            height = current.getInt(heightKey);
        // Read before buildLayout, which applies the width to the left splitter.
        if (current.contains(menuTreeWidthKey))
            m_menuTreeWidth = current.getInt(menuTreeWidthKey);
    }
    resize(width, height);
    move(100, 100);

    // The order matters: the parameters are taken from the histogram, and pages such as the
    // hysteresis page ask this dialog for its grey window and threshold while they are being
    // built.
    if (GrayValueImage::hasCurrent())
        GrayValueImage::computeHistogram(true);
    setParametersFromHistogram(true);
    fillColorTables();

    buildLayout();

    chooseInitialZoom();
    updateImageSize();
    applyImageToControls(true);
    zoomChanged(m_zoomBox->currentIndex());
    // Starts at the middle planes; an extent of 101 gives plane 50, and without an image all three
    // are 0.
    setSlices(m_nx / 2, m_ny / 2, m_nz / 2);
    splitTileEvenly();
    restoreTreeState();
}

ImageProcessingDlg::~ImageProcessingDlg()
{
    // The image lives only as long as the dialog that processes it.
    GrayValueImage::clear();
}

void ImageProcessingDlg::readExtents()
{
    const bool loaded = GrayValueImage::hasCurrent();
    m_nx = loaded ? GrayValueImage::nx() : 0;
    m_ny = loaded ? GrayValueImage::ny() : 0;
    m_nz = loaded ? GrayValueImage::nz() : 0;
}

// Needs an up-to-date histogram. withThreshold is true at construction, where the Otsu threshold
// becomes the suggestion, and false after a processing step, so that the present threshold is
// kept. The int grey window drops fractions, while the m_hist members keep the exact ranges.
void ImageProcessingDlg::setParametersFromHistogram(bool withThreshold)
{
    m_maxGray = GrayValueImage::hasCurrent() && GrayValueImage::is16Bit() ? 65535u : 255u;
    const auto [xMin, xMax] = GrayValueImage::grayRange();
    const auto [yMin, yMax] = GrayValueImage::countRange();
    m_grayLow = static_cast<int>(xMin);
    m_grayHigh = static_cast<int>(xMax);
    if (withThreshold)
        m_threshold = GrayValueImage::hasCurrent() ? GrayValueImage::otsuThreshold() : 0u;
    logDebug("   - setParametersFromHistogram threshold is %d.\n", static_cast<int>(m_threshold));
    m_histXMin = xMin;
    m_histXMax = xMax;
    m_histYMin = yMin;
    m_histYMax = yMax;
}

void ImageProcessingDlg::buildLayout()
{
    auto* grid = new QGridLayout(this);

    auto* left = new QWidget;
    buildPageTree(left);
    m_orientation = new ImageProcessing3dWidget;
    m_orientation->setMinimumHeight(300);
    // The side follows the font: a caption 170 pixels wide gives 340, one of 120 pixels falls back
    // to 300.
    const int side = std::max(300, 2 * QFontMetrics(QLabel().font()).horizontalAdvance(QStringLiteral("Image Orientation")));
    m_orientation->resize(side, side);
    m_leftSplitter = new QSplitter(Qt::Vertical);
    m_leftSplitter->addWidget(left);
    m_leftSplitter->addWidget(m_orientation);
    // Extra height goes to the page tree, and the orientation widget keeps its own.
    m_leftSplitter->setStretchFactor(0, 1);
    m_leftSplitter->setStretchFactor(1, 0);
    if (m_menuTreeWidth > 0)
        m_leftSplitter->resize(m_menuTreeWidth, m_leftSplitter->height());

    auto* right = new QWidget;
    auto* rightGrid = new QGridLayout(right);
    rightGrid->addWidget(buildViewArea(), 0, 0, 1, 3);
    for (int axis = 0; axis < 3; ++axis) {
        rightGrid->addWidget(m_sliceLabel[axis], 1, axis);
        rightGrid->addWidget(m_sliceBox[axis], 2, axis);
        rightGrid->addWidget(m_sliceSlider[axis], 3, axis);
    }

    auto* mainSplitter = new QSplitter(Qt::Horizontal);
    mainSplitter->addWidget(m_leftSplitter);
    mainSplitter->addWidget(right);
    mainSplitter->setStretchFactor(0, 0);
    mainSplitter->setStretchFactor(1, 1);
    grid->addWidget(mainSplitter, 2, 0, 1, 9);
    grid->setRowStretch(2, 2);

    auto* line = new QLabel;
    line->setFrameStyle(QFrame::HLine | QFrame::Raised);
    line->setLineWidth(1);
    line->setMidLineWidth(1);
    grid->addWidget(line, 4, 0, 1, 9, Qt::AlignBottom);

    m_volumeField = new QCheckBox(QStringLiteral("Additionally Load Gray-Values as Volume-Field"));
    m_importButton = new QPushButton(QStringLiteral("Import Image"));
    m_importButton->setToolTip(QStringLiteral("Threshold and import the gray-value image into Tessaro."));
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    for (QPushButton* button : {m_importButton, m_cancelButton}) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    grid->addWidget(m_volumeField, 5, 6);
    grid->addWidget(m_importButton, 5, 7);
    grid->addWidget(m_cancelButton, 5, 8);
    grid->setRowStretch(4, -1);
    grid->setRowStretch(5, -1);
    // Column 4 takes the spare width and so pushes the check box and buttons to the right edge.
    grid->setColumnStretch(4, 1);
    connect(m_importButton, &QPushButton::clicked, this, &ImageProcessingDlg::createVG);
    connect(m_cancelButton, &QPushButton::clicked, this, &ImageProcessingDlg::clickedCancel);

    // setCurrentIndex emits nothing if index 1 is already current, so the view is set up by an
    // explicit call.
    m_viewBox->setCurrentIndex(1);
    viewChanged(1);
}

void ImageProcessingDlg::buildPageTree(QWidget* leftColumn)
{
    // The pages are built before the tree exists and join it below. m_hysteresis must have been
    // created by the time its filter page is added.
    m_viewPage = buildViewOptionsPage();
    QGroupBox* histogramOptions = buildHistogramOptionsPage();
    QGroupBox* crop = buildCropPage(false);
    QGroupBox* embed = buildEmbedPage(false);
    QGroupBox* thresholding = buildThresholdingPage();
    QGroupBox* visibility = buildVisibilityPage();
    QGroupBox* rotation = buildRotationPage(false);
    QGroupBox* scalePage = buildScalePage(false);
    QGroupBox* downsample = buildDownsamplePage(false);
    QGroupBox* straighten = buildStraighteningPage(false);
    QGroupBox* permutePage = buildPermutePage(false);
    QGroupBox* grayValues = buildGrayValuesPage();
    QGroupBox* median = buildMedianFilterPage(false);
    QGroupBox* mean = buildMeanFilterPage(false);
    QGroupBox* gauss = buildGaussFilterPage(false);
    QGroupBox* sharpen = buildSharpeningPage(false);
    QGroupBox* nlm = buildNlmFilterPage(false);
    QGroupBox* watershed = buildWaterShedPage(false);
    QGroupBox* saveStack = buildSaveStackPage();
    QGroupBox* saveRaw = buildSaveRawPage();
    QGroupBox* phansalkar = buildPhansalkarPage();

    m_tree = new TSTreeWidget(0);
    m_tree->setColumnCount(1);
    m_tree->header()->hide();
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The tree's background takes the window colour. Child widgets inherit this palette, which is
    // why addPageItem gives the pages their normal Base colour back.
    QPalette palette = m_tree->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    m_tree->setPalette(palette);

    // Groups in the tree's order; the pages of this dialog hang below them.
    auto* viewGroup = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("View Options")));
    addPage(viewGroup, QString(), m_viewPage);
    // The item is kept so that title and page can be hidden together when the histogram has fewer
    // than two bins.
    m_histogramOptionsItem = addPageItem(viewGroup, QStringLiteral("Histogram Options"), histogramOptions);
    auto* sizeGroup = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("Image Size")));
    addPage(sizeGroup, QStringLiteral("Crop"), crop);
    addPage(sizeGroup, QStringLiteral("Embed"), embed);
    addPage(sizeGroup, QStringLiteral("Scale"), scalePage);
    addPage(sizeGroup, QStringLiteral("Downsample"), downsample);
    addPage(sizeGroup, QStringLiteral("3D Image Gray Values"), grayValues);
    auto* alignmentGroup = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("Image Alignment")));
    addPage(alignmentGroup, QStringLiteral("Rotation"), rotation);
    addPage(alignmentGroup, QStringLiteral("Straighten"), straighten);
    addPage(alignmentGroup, QStringLiteral("Permute"), permutePage);
    auto* filterGroup = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("Image Filters")));
    addPage(filterGroup, QStringLiteral("Median Filter"), median);
    addPage(filterGroup, QStringLiteral("Mean Filter"), mean);
    addPage(filterGroup, QStringLiteral("Gauss Filter"), gauss);
    addPage(filterGroup, QStringLiteral("Sharpen Filter"), sharpen);
    addPage(filterGroup, QStringLiteral("Non-Local Means Filter"), nlm);
    auto* thresholdFilterGroup = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("Thresholding Filters")));
    addPage(thresholdFilterGroup, QStringLiteral("Phansalkar Filter"), phansalkar);
    addPage(thresholdFilterGroup, QStringLiteral("Hysteresis Filter"), m_hysteresis->filterPage());
    auto* thresholdGroup = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("Thresholding")));
    addPage(thresholdGroup, QString(), visibility);
    addPage(thresholdGroup, QStringLiteral("Global Methods"), thresholding);
    auto* fileGroup = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("File Handling")));
    addPage(fileGroup, QStringLiteral("Save Image Stack"), saveStack);
    addPage(fileGroup, QStringLiteral("Save RAW Image"), saveRaw);
    auto* watershedGroup = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("Doridudez")));
    addPage(watershedGroup, QStringLiteral("Watershed"), watershed);

    m_tree->collapseAll();
    m_tree->resizeColumnToContents(0);
    // Nothing to range over without two bins.
    if (GrayValueImage::histogram().size() < 2)
        m_histogramOptionsItem->setHidden(true);

    m_autoCollapse = new QCheckBox(QStringLiteral("Auto collapse tree"));
    m_undoButton = new QPushButton(QStringLiteral("Undo Processing"));
    m_undoButton->setEnabled(false);
    connect(m_undoButton, &QPushButton::clicked, this, &ImageProcessingDlg::undoProcessing);
    connect(m_tree, &QTreeWidget::itemExpanded, m_tree, &TSTreeWidget::setToCurrentItem);
    connect(m_autoCollapse, &QCheckBox::stateChanged, this, &ImageProcessingDlg::setTreeMode);

    auto* grid = new QGridLayout(leftColumn);
    grid->addWidget(m_tree, 0, 0);
    grid->addWidget(m_autoCollapse, 1, 0);
    grid->addWidget(m_undoButton, 2, 0);
}

void ImageProcessingDlg::addPage(QTreeWidgetItem* group, const QString& title, QWidget* page)
{
    addPageItem(group, title, page);
}

// A titled page hangs two levels below its group, as in Image Size, Crop, page; with an empty
// title it hangs directly below. The return value is the item that holds the page, which is the
// group itself for an empty title, so hiding it would then hide the whole group.
QTreeWidgetItem* ImageProcessingDlg::addPageItem(QTreeWidgetItem* group, const QString& title, QWidget* page)
{
    QTreeWidgetItem* holder = group;
    if (!title.isEmpty())
        holder = new QTreeWidgetItem(group, QStringList(title));
    auto* item = new QTreeWidgetItem(holder);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    page->setPalette(palette);
    // The tree takes ownership of the page. The group must already belong to m_tree, or the item
    // has no place for the widget.
    m_tree->setItemWidget(item, 0, page);
    return holder;
}

void ImageProcessingDlg::restoreTreeState()
{
    SettingsMap& current = SettingsStore::instance().current;
    TopLevelPrefix top(current);
    // Expansion first, while auto-collapse is still off, so that it collapses nothing.
    if (current.contains(treeViewKey)) {
        // Flags and items are paired by position up to the shorter list: with 10 flags for 12
        // items, the last two stay collapsed.
        const std::vector<bool> expanded = current.getBoolVector(treeViewKey);
        const std::vector<QTreeWidgetItem*> items = preOrderItems(m_tree);
        for (std::size_t i = 0; i < items.size() && i < expanded.size(); ++i)
            items[i]->setExpanded(expanded[i]);
    }
    // A new check box is unchecked, so restoring the checked state emits stateChanged, and
    // setTreeMode switches the tree without a direct call.
    if (current.contains(autoCollapseKey))
        m_autoCollapse->setCheckState(static_cast<Qt::CheckState>(current.getInt(autoCollapseKey)));
}

// The flags are collected in the order in which restoreTreeState hands them out. Both maps receive
// the values, while the constructor and restoreTreeState read the current one.
void ImageProcessingDlg::saveWindowSettings()
{
    std::vector<bool> expanded;
    for (QTreeWidgetItem* item : preOrderItems(m_tree))
        expanded.push_back(item->isExpanded());
    SettingsStore& store = SettingsStore::instance();
    for (SettingsMap* map : {&store.startupSettings, &store.current}) {
        // Created inside the loop, so that each map gets its own prefix back.
        TopLevelPrefix top(*map);
        map->put(widthKey, width());
        map->put(heightKey, height());
        // An empty list is written as the map's "NONE".
        map->put(treeViewKey, expanded);
        map->put(autoCollapseKey, static_cast<int>(m_autoCollapse->checkState()));
        map->put(menuTreeWidthKey, m_tree->width());
    }
}

void ImageProcessingDlg::clickedCancel()
{
    reject();
}

// Cancel, Escape and the window's close button all end here, so the window settings are saved in
// each case.
void ImageProcessingDlg::reject()
{
    saveWindowSettings();
    QDialog::reject();
    // Nothing was imported: the main window's controls follow the structure
    // that is still in memory.
    if (WindowHost* host = WindowHost::instance())
        host->refreshStructureControls();
}

void ImageProcessingDlg::setTreeMode(int state)
{
    // The partly checked state leaves the mode as it is.
    if (state == Qt::Checked)
        m_tree->setSingleBranchMode(1);
    else if (state == Qt::Unchecked)
        m_tree->setSingleBranchMode(0);
}

// The command's name becomes a prefix level, so a key such as LowerThreshold that writeKeys puts
// is stored below that name. The prefix is cleared completely before the run, so the command
// starts at the top of the map; a prefix the caller had set is not restored. Returns whether the
// command succeeded, and leaves the redraw to the caller.
bool ImageProcessingDlg::runPageCommand(Cmd& cmd, const std::function<void(SettingsMap&)>& writeKeys)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.push(cmd.name());
    writeKeys(current);
    current.resetPrefix();
    const bool ok = Cmd::runInGui(cmd, true);
    // Works both ways: a failed command also disables an undo that an earlier one had enabled.
    m_undoButton->setEnabled(ok);
    return ok;
}

// The histogram is recomputed first, because the parameters and then the controls are derived from
// it.
void ImageProcessingDlg::refreshAfterProcessing(bool resetRanges)
{
    if (GrayValueImage::hasCurrent())
        GrayValueImage::computeHistogram(true);
    setParametersFromHistogram(false);
    applyImageToControls(resetRanges);
}

void ImageProcessingDlg::undoProcessing()
{
    // Disabled before anything else, so one undo is offered per successful command, and the button
    // stays off if there is nothing to restore.
    m_undoButton->setEnabled(false);
    if (!GrayValueImage::hasPrevious())
        return;
    // Undoing "Sample to 8-bit" brings 16-bit values back: the ranges follow.
    const bool resetRanges = GrayValueImage::previousIs16Bit() && !GrayValueImage::is16Bit();
    // The depths were compared before this step, since it changes the current image. Going from 8
    // bits back to 16 resets the ranges; going from 16 to 16 keeps them.
    ImageProcessingUndoCmd undo;
    if (!Cmd::runInGui(undo, true))
        return;
    refreshAfterProcessing(resetRanges);
    // Emitted after every successful undo, even if the depth did not change, with the histogram
    // range just refreshed.
    emit switchTo8bit(static_cast<std::uint32_t>(m_histXMin), static_cast<std::uint32_t>(m_histXMax));
    resetHistogramControls();
    // The restored image can have another size, for instance after a crop, so the extents are read
    // before the size display and the slice positions that depend on them.
    readExtents();
    updateImageSize();
    showVoxelLength(GrayValueImage::voxelLength());
    setSlices(m_nx / 2, m_ny / 2, m_nz / 2);
    updateHistogramMarkers();
    // The index has not changed and the combo box emits nothing, so the view is rebuilt by a
    // direct call.
    viewChanged(m_viewBox->currentIndex());
}

}  // namespace tessaro
