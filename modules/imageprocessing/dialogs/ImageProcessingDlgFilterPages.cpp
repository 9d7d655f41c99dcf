// The smoothing, sharpening and watershed pages of the image-processing
// dialog: a few inputs, "Apply" runs the page's filter command, "Preview"
// opens the filter's parameter gallery.
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include "core/settings/SettingsMap.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/LocalDeviationFilter.h"
#include "modules/imageprocessing/commands/GaussFilterCmd.h"
#include "modules/imageprocessing/commands/MeanFilterCmd.h"
#include "modules/imageprocessing/commands/MedianFilterCmd.h"
#include "modules/imageprocessing/commands/NLMFilterCmd.h"
#include "modules/imageprocessing/commands/SharpenFilterCmd.h"
#include "modules/imageprocessing/commands/WaterShedFilterCmd.h"
#include "modules/imageprocessing/dialogs/FilterPreview.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <initializer_list>

namespace tessaro {

namespace {

// FilterPreview's filter types.
enum GalleryType { GalleryMedian = 0, GalleryGauss = 1, GalleryMean = 2, GallerySharpen = 3, GalleryNlm = 4 };

// Shown on the three sharpening inputs, their labels and the Apply button, so it explains the
// inputs together.
const QString sharpenTip = QStringLiteral(
    "Sharpening a 3D scan. Can preserve details when applying before smoothing.\nAmount: percentage of filter "
    "strength.\nRadius: Area around edges that will be sharpened.\nThreshold: Minimal difference before getting "
    "sharpened. Preserve smooth areas.");
// Shown on the three non-local means inputs and their labels.
const QString nlmTip = QStringLiteral(
    "Smoothing a 3D scan with non-local means filter. Voxels are smoothed based on similarity of "
    "neighborhood.\nPatch Radius: Patch size of regions to be compared.\nSearch Window Radius: Neighborhood around "
    "a voxel for which regions are compared.\nFilter Strength: Amount of smoothing applied.");

// Makes an integer input without a parent; the layout it is added to supplies one.
QSpinBox* filterSpinBox(int minimum, int maximum, int value)
{
    auto* box = new QSpinBox;
    // The range has to come before the value: a new QSpinBox spans 0 to 99 and would clamp a start
    // value outside that.
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

// Makes an input for a number from 0 to the given maximum with at most two decimals. The validator
// restrains typing, but text() can still return an unfinished entry such as an empty field, so
// readers of the text have to cope with that.
QLineEdit* filterNumberEdit(const QString& text, double maximum)
{
    auto* edit = new QLineEdit(text);
    auto* validator = new QDoubleValidator(0.0, maximum, 2, edit);
    // Standard notation keeps exponents out, so 10 can be typed but 1e1 cannot.
    validator->setNotation(QDoubleValidator::StandardNotation);
    edit->setValidator(validator);
    return edit;
}

// One input row: label in column 0, input in column 1, both with the tooltip.
QLabel* addFilterRow(QGridLayout* grid, int row, const QString& text, QWidget* input, const QString& tip)
{
    auto* label = new QLabel(text);
    grid->addWidget(label, row, 0);
    grid->addWidget(input, row, 1);
    // An empty tip leaves label and input without a tooltip; the watershed page uses this.
    if (!tip.isEmpty()) {
        label->setToolTip(tip);
        input->setToolTip(tip);
    }
    return label;
}

}  // namespace

// Builds one radius input with a preview and an apply button. Apply reads the radius at the time
// of the click, so no signal of the spin box is connected.
QGroupBox* ImageProcessingDlg::buildMedianFilterPage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Median Filter") : QString());
    auto* grid = new QGridLayout(page);
    m_medianRadius = filterSpinBox(1, 10, 1);
    addFilterRow(grid, 0, QStringLiteral("Sphere Radius [Voxel]"), m_medianRadius,
                 QStringLiteral("The radius of the mask used for the median filter."));
    auto* preview = new QPushButton(QStringLiteral("Preview"));
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    grid->addWidget(preview, 1, 0);
    grid->addWidget(apply, 1, 1);
    connect(preview, &QPushButton::clicked, this, &ImageProcessingDlg::medianPreview);
    connect(apply, &QPushButton::clicked, this, &ImageProcessingDlg::medianFilter);
    return page;
}

// Has the same layout and radius limits as the median page, but its own spin box, so the two radii
// are independent of each other.
QGroupBox* ImageProcessingDlg::buildMeanFilterPage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Mean Filter") : QString());
    auto* grid = new QGridLayout(page);
    m_meanRadius = filterSpinBox(1, 10, 1);
    addFilterRow(grid, 0, QStringLiteral("Sphere Radius [Voxel]"), m_meanRadius,
                 QStringLiteral("The radius of the mask used for the mean filter."));
    auto* preview = new QPushButton(QStringLiteral("Preview"));
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    grid->addWidget(preview, 1, 0);
    grid->addWidget(apply, 1, 1);
    connect(preview, &QPushButton::clicked, this, &ImageProcessingDlg::meanPreview);
    connect(apply, &QPushButton::clicked, this, &ImageProcessingDlg::meanFilter);
    return page;
}

// Adds a second input, Sigma, and allows a larger radius than the median and mean pages. By the
// rule in the tooltip a Sigma of 10 calls for a radius of 30, which a limit of 10 would not admit.
QGroupBox* ImageProcessingDlg::buildGaussFilterPage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Gauss Filter") : QString());
    auto* grid = new QGridLayout(page);
    m_gaussRadius = filterSpinBox(1, 100, 1);
    addFilterRow(grid, 0, QStringLiteral("Sphere Radius [Voxel]"), m_gaussRadius,
                 QStringLiteral("The radius of the mask used for the gauss filter (cut-of of the Gaussian).\nTry R = "
                                "3*Sigma if you are not sure what value to use."));
    // Sigma is a text field because it may have decimals. gaussFilter() passes its text on, so the
    // maximum of 100 is enforced by the validator while typing and not when the value is read.
    m_gaussSigma = filterNumberEdit(QStringLiteral("1.0"), 100.0);
    addFilterRow(grid, 1, QStringLiteral("Sigma [Voxel]"), m_gaussSigma,
                 QStringLiteral("Sigma is the standard deviation of the Gaussian filter."));
    auto* preview = new QPushButton(QStringLiteral("Preview"));
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    grid->addWidget(preview, 2, 0);
    grid->addWidget(apply, 2, 1);
    connect(preview, &QPushButton::clicked, this, &ImageProcessingDlg::gaussPreview);
    connect(apply, &QPushButton::clicked, this, &ImageProcessingDlg::gaussFilter);
    return page;
}

// Builds three integer inputs with one common tooltip. The rows are shown as strength, radius and
// threshold; sharpenFilter() writes them by key, so their order on the page is free.
QGroupBox* ImageProcessingDlg::buildSharpeningPage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Sharpening") : QString());
    auto* grid = new QGridLayout(page);
    // A percentage that may be negative, starting at 25. It is handed to the command as this whole
    // number, not as a fraction.
    m_sharpenStrength = filterSpinBox(-100, 100, 25);
    m_sharpenRadius = filterSpinBox(1, 10, 1);
    m_sharpenThreshold = filterSpinBox(1, 32768, 1);
    addFilterRow(grid, 0, QStringLiteral("Strength [%]"), m_sharpenStrength, sharpenTip);
    addFilterRow(grid, 1, QStringLiteral("Radius [Voxel]"), m_sharpenRadius, sharpenTip);
    addFilterRow(grid, 2, QStringLiteral("Threshold"), m_sharpenThreshold, sharpenTip);
    auto* preview = new QPushButton(QStringLiteral("Preview"));
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    apply->setToolTip(sharpenTip);
    grid->addWidget(preview, 3, 0);
    grid->addWidget(apply, 3, 1);
    connect(preview, &QPushButton::clicked, this, &ImageProcessingDlg::sharpenPreview);
    connect(apply, &QPushButton::clicked, this, &ImageProcessingDlg::sharpenFilter);
    return page;
}

// Builds two radii and a decimal strength. The search window starts at 3 and the patch at 1, so by
// default patches are compared over an area wider than the patch itself.
QGroupBox* ImageProcessingDlg::buildNlmFilterPage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Non-Local Means Filter") : QString());
    auto* grid = new QGridLayout(page);
    m_nlmPatch = filterSpinBox(1, 10, 1);
    m_nlmWindow = filterSpinBox(1, 10, 3);
    m_nlmStrength = filterNumberEdit(QStringLiteral("0.5"), 10.0);
    addFilterRow(grid, 0, QStringLiteral("Patch Radius [Voxel]"), m_nlmPatch, nlmTip);
    addFilterRow(grid, 1, QStringLiteral("Search Window Radius [Voxel]"), m_nlmWindow, nlmTip);
    addFilterRow(grid, 2, QStringLiteral("Filter Strength"), m_nlmStrength, nlmTip);
    auto* preview = new QPushButton(QStringLiteral("Preview"));
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    grid->addWidget(preview, 3, 0);
    grid->addWidget(apply, 3, 1);
    connect(preview, &QPushButton::clicked, this, &ImageProcessingDlg::nlmPreview);
    connect(apply, &QPushButton::clicked, this, &ImageProcessingDlg::nlmFilter);
    return page;
}

// Has no preview button: GalleryType has no entry for this filter. The radius set here is also the
// one vwMedianFilter() reads.
QGroupBox* ImageProcessingDlg::buildWaterShedPage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Water Shed") : QString());
    auto* grid = new QGridLayout(page);
    m_watershedRadius = filterSpinBox(1, 10, 1);
    addFilterRow(grid, 0, QStringLiteral("Sphere Radius [Voxel]"), m_watershedRadius, QString());
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    grid->addWidget(apply, 1, 0);
    connect(apply, &QPushButton::clicked, this, &ImageProcessingDlg::waShedFilter);
    return page;
}

// Common path of the filters that leave the grey range alone: runPageCommand gets the command and
// the function that fills in its settings, and the views are redrawn if it reports success. After
// a failure nothing is redrawn. The command belongs to the caller and has to outlive this call.
void ImageProcessingDlg::applyFilter(Cmd& cmd, const std::function<void(SettingsMap&)>& writeKeys)
{
    if (runPageCommand(cmd, writeKeys))
        redrawAfterFilter();
}

// Redraws the views, then counts the histogram again and moves its markers; the counts have to be
// new before the markers are updated. The sliders and display ranges are not touched, which suits
// results on the same grey scale. Straightening on the alignment pages ends here too.
void ImageProcessingDlg::redrawAfterFilter()
{
    // Filters keep the extents: the views redraw at the slices they show.
    setSlices(m_sliceBox[0]->value() - 1, m_sliceBox[1]->value() - 1, m_sliceBox[2]->value() - 1);
    GrayValueImage::computeHistogram(false);
    updateHistogramMarkers();
}

// The command lives on the stack for the length of the run. The lambda reads the spin box when the
// settings are written, so the value used is the one shown then.
void ImageProcessingDlg::medianFilter()
{
    MedianFilterCmd cmd;
    applyFilter(cmd, [this](SettingsMap& map) { map.put(QStringLiteral("Radius"), m_medianRadius->value()); });
}

// Differs from medianFilter() in the command and the spin box; the settings key is the same.
void ImageProcessingDlg::meanFilter()
{
    MeanFilterCmd cmd;
    applyFilter(cmd, [this](SettingsMap& map) { map.put(QStringLiteral("Radius"), m_meanRadius->value()); });
}

// Passes the radius as an integer and Sigma as text under separate keys. The radius is not derived
// from Sigma, so keeping the two in proportion is up to the user.
void ImageProcessingDlg::gaussFilter()
{
    GaussFilterCmd cmd;
    applyFilter(cmd, [this](SettingsMap& map) {
        map.put(QStringLiteral("Radius"), m_gaussRadius->value());
        // The text as typed; the command reads it as a number.
        map.put(QStringLiteral("Sigma"), m_gaussSigma->text());
    });
}

// Writes strength as the percentage from the page: the default arrives as 25, not 0.25.
void ImageProcessingDlg::sharpenFilter()
{
    SharpenFilterCmd cmd;
    applyFilter(cmd, [this](SettingsMap& map) {
        map.put(QStringLiteral("Radius"), m_sharpenRadius->value());
        map.put(QStringLiteral("Threshold"), m_sharpenThreshold->value());
        map.put(QStringLiteral("FilterStrength"), m_sharpenStrength->value());
    });
}

// Uses the key FilterStrength as the sharpening filter does, but with a decimal number on its own
// scale, 0.5 by default, and not a percentage.
void ImageProcessingDlg::nlmFilter()
{
    NLMFilterCmd cmd;
    applyFilter(cmd, [this](SettingsMap& map) {
        map.put(QStringLiteral("PatchRadius"), m_nlmPatch->value());
        map.put(QStringLiteral("WindowRadius"), m_nlmWindow->value());
        // Text that is no number is written as 0, which the command refuses.
        map.put(QStringLiteral("FilterStrength"), m_nlmStrength->text().toDouble());
    });
}

// Does not go through applyFilter(), because redrawAfterFilter() would leave the old grey ranges
// in place. It refreshes those first and then redraws the views.
void ImageProcessingDlg::waShedFilter()
{
    WaterShedFilterCmd cmd;
    if (!runPageCommand(cmd, [this](SettingsMap& map) {
            map.put(QStringLiteral("Radius"), m_watershedRadius->value());
        }))
        return;
    // The watershed result has grey values of its own: ranges and window
    // follow, while the graphs keep the ranges of the histogram options.
    refreshAfterProcessing(true);
    updateHistogramMarkers();
    setSlices(m_sliceBox[0]->value() - 1, m_sliceBox[1]->value() - 1, m_sliceBox[2]->value() - 1);
    // Comes last so that the slider positions overwrite the graph ranges set by the refresh;
    // called earlier, its effect would be lost.
    cropHistogram();
}

// Calls the filter function directly instead of running a command, so the undo button is switched
// here according to the result. It takes its radius from the watershed page, which therefore has
// to be built first.
void ImageProcessingDlg::vwMedianFilter()
{
    QString error;
    const bool ok = varianceWeightedMedianFilter(m_watershedRadius->value(), error);
    m_undoButton->setEnabled(ok);
    if (!ok)
        return;
    // Deviations replace the grey values: ranges and window follow.
    refreshAfterProcessing(true);
    updateHistogramMarkers();
    // The filter keeps the extents, so the present slice numbers remain valid and are shown again,
    // converted from counting from 1 to counting from 0.
    setSlices(m_sliceBox[0]->value() - 1, m_sliceBox[1]->value() - 1, m_sliceBox[2]->value() - 1);
}

// Opens the gallery as a modal dialog: exec() returns when the user closes it, and the object on
// the stack is destroyed right after. The number has to be one of the GalleryType values.
void ImageProcessingDlg::openPreview(int filterType)
{
    FilterPreview preview(filterType, this);
    preview.exec();
}

// The five preview slots differ in the gallery type alone. They pass no values from the page,
// since the gallery receives just the type and this dialog as parent.
void ImageProcessingDlg::medianPreview() { openPreview(GalleryMedian); }
void ImageProcessingDlg::meanPreview() { openPreview(GalleryMean); }
void ImageProcessingDlg::gaussPreview() { openPreview(GalleryGauss); }
void ImageProcessingDlg::sharpenPreview() { openPreview(GallerySharpen); }
void ImageProcessingDlg::nlmPreview() { openPreview(GalleryNlm); }

}  // namespace tessaro
