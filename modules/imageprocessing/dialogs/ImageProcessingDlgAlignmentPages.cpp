// The alignment pages of the image-processing dialog: rotation with a
// principal-axes suggestion and orientation lines in the views,
// straightening of warped sheets, and the eight axis permutations.
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include "app/commands/Cmd.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/ImageRotation.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipXCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipXYCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipXZCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipYCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipYZCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipZCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingRotateLeftCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingRotateRightCmd.h"
#include "modules/imageprocessing/commands/ImageRotationCmd.h"
#include "modules/imageprocessing/commands/StraightenCmd.h"
#include "modules/import/widgets/PreviewWidget.h"
#include "structure/objects/TadGeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>
#include <memory>
#include <numbers>

namespace tessaro {

namespace {

// Shared by both suggestion buttons and the threshold check box, so the text has to describe the
// three together.
const QString suggestTip = QStringLiteral(
    "Automatic rotation angle calculation based on principal component analysis.\nSuggest - Full Image: tries to "
    "align the structure to all three coordinate axis.\nSuggest - Plane: aligns only two major axis. This can "
    "minimize unwanted rotations inside a planar structure.If automatic threshold is enabled: uses structure "
    "determined by OTSU threshold.\nIf automatic threshold is not enabled: uses structure determined by current "
    "thresholds.");

// atan in degrees, 90 where the denominator vanishes.
double guardedAtanDegrees(double num, double den)
{
    // Exactly zero is tested, so 0/0 also gives 90 instead of a NaN that would reach the view. The
    // result lies above -90 and up to 90, enough for a line without direction: (1, 1) gives 45 and
    // (-1, 1) gives -45.
    return den == 0.0 ? 90.0 : std::atan(num / den) * 180.0 / std::numbers::pi;
}

}  // namespace

// Builds the three angle rows from a table, then the resize option, the two suggestion buttons and
// the rotate button below them. The flag affects nothing but the group title. The box is returned
// without a parent, so the caller has to place it somewhere that takes ownership.
QGroupBox* ImageProcessingDlg::buildRotationPage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Rotation") : QString());
    auto* grid = new QGridLayout(page);
    const QString degree = QString(QChar(0x00b0));
    const struct
    {
        const char* name;
        const char* tip;
        // Address of the dialog's member pointer, which lets the loop below store the new edit in
        // m_phiEdit, m_thetaEdit or m_psiEdit.
        QLineEdit** edit;
    } rows[] = {{"Phi", "Rotation about z-axis.", &m_phiEdit},
                {"Theta", "Rotation about new x-axis.", &m_thetaEdit},
                {"Psi", "Rotation about new z-axis.", &m_psiEdit}};
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.name) + QStringLiteral(" [") + degree + QStringLiteral("]"));
        // The start text is passed to the constructor, before textChanged is connected, so
        // building the page does not run changeEulerAngles.
        auto* edit = new QLineEdit(QStringLiteral("0.0"));
        // The validator is a child of its edit and dies with it. It has no bounds, so negative
        // angles and angles beyond 360 can be typed.
        edit->setValidator(new QDoubleValidator(edit));
        label->setToolTip(QString::fromLatin1(r.tip));
        edit->setToolTip(QString::fromLatin1(r.tip));
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        *r.edit = edit;
        // Typed text and text set by suggestRotation both arrive here, which keeps the orientation
        // lines in step with the fields.
        connect(edit, &QLineEdit::textChanged, this, &ImageProcessingDlg::changeEulerAngles);
        ++row;
    }
    m_autoResize = new QCheckBox(QStringLiteral("Enlarge Image Automatically"));
    m_autoResize->setToolTip(
        QStringLiteral("Enlarge image automatically to avoid the cropping of the image after the rotation."));
    grid->addWidget(m_autoResize, 3, 0, 1, 2);
    auto* suggestions = new QHBoxLayout;
    auto* full = new QPushButton(QStringLiteral("Suggest - Full Image"));
    auto* plane = new QPushButton(QStringLiteral("Suggest - Plane"));
    suggestions->addWidget(full);
    suggestions->addWidget(plane);
    grid->addLayout(suggestions, 4, 0, 1, 2);
    m_rotationAutoThreshold = new QCheckBox(QStringLiteral("Automatic Threshold"));
    // While this is checked, suggestRotation takes the Otsu threshold; unchecked, it takes
    // m_threshold.
    m_rotationAutoThreshold->setChecked(true);
    grid->addWidget(m_rotationAutoThreshold, 5, 0, 1, 2);
    // The casts give the list one element type; a braced list of mixed button and check box
    // pointers would not compile in this loop.
    for (QWidget* w : {static_cast<QWidget*>(full), static_cast<QWidget*>(plane),
                       static_cast<QWidget*>(m_rotationAutoThreshold)})
        w->setToolTip(suggestTip);
    auto* rotateButton = new QPushButton(QStringLiteral("Rotate Image"));
    grid->addWidget(rotateButton, 6, 0, 1, 2);
    connect(full, &QPushButton::clicked, this, &ImageProcessingDlg::calculatePCA);
    connect(plane, &QPushButton::clicked, this, &ImageProcessingDlg::calculatePCAPlane);
    connect(rotateButton, &QPushButton::clicked, this, &ImageProcessingDlg::rotate);
    return page;
}

// Lays out the inputs that straightening() reads when Apply is clicked. Nothing is connected to
// the inputs themselves, so changing them has no effect until then.
QGroupBox* ImageProcessingDlg::buildStraighteningPage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Straighten") : QString());
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Sheet Plane")), 0, 0);
    m_sheetPlane = new QComboBox;
    // The order is a contract with the normals table in straightening(), which is indexed by the
    // position in this list. A new or moved entry has to be changed in both places.
    m_sheetPlane->addItems({QStringLiteral("Auto"), QStringLiteral("X-Y"), QStringLiteral("X-Z"), QStringLiteral("Y-Z")});
    m_sheetPlane->setToolTip(QStringLiteral("Straighten warp sheets.\nMedia can lie in x-y, x-z, or y-z plane."));
    grid->addWidget(m_sheetPlane, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Surface degree")), 1, 0);
    m_surfaceDegree = new QSpinBox;
    m_surfaceDegree->setRange(2, 10);
    m_surfaceDegree->setValue(2);
    m_surfaceDegree->setToolTip(QStringLiteral(
        "Set degree of the polynomial surface used for interpolation. Note that a degree higher then 3 increases the "
        "computation time significantly."));
    grid->addWidget(m_surfaceDegree, 1, 1);
    m_straightenAutoThreshold = new QCheckBox(QStringLiteral("Automatic Threshold"));
    m_straightenAutoThreshold->setChecked(true);
    grid->addWidget(m_straightenAutoThreshold, 2, 0, 1, 2);
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    grid->addWidget(apply, 3, 0, 1, 2);
    connect(apply, &QPushButton::clicked, this, &ImageProcessingDlg::straightening);
    return page;
}

// Creates eight radio buttons whose position is their meaning: permute() turns the index of the
// checked button into a command. Texts, buttons and the switch there must keep the same order.
QGroupBox* ImageProcessingDlg::buildPermutePage(bool titled)
{
    auto* page = new QGroupBox(titled ? QStringLiteral("Permute") : QString());
    auto* grid = new QGridLayout(page);
    const QString arrow = QStringLiteral("  -->  ");
    const QString swap = QStringLiteral(" <-->  ");
    const QString mirror = QStringLiteral(" <--> -");
    // The first two texts are the cyclic exchanges, such as X to Y to Z to X, the next three swap
    // two axes, and the last three mirror one axis.
    const QString texts[8] = {QStringList({"X", "Y", "Z", "X"}).join(arrow),
                              QStringList({"X", "Z", "Y", "X"}).join(arrow),
                              QStringLiteral("X") + swap + QStringLiteral("Y"),
                              QStringLiteral("X") + swap + QStringLiteral("Z"),
                              QStringLiteral("Y") + swap + QStringLiteral("Z"),
                              QStringLiteral("X") + mirror + QStringLiteral("X"),
                              QStringLiteral("Y") + mirror + QStringLiteral("Y"),
                              QStringLiteral("Z") + mirror + QStringLiteral("Z")};
    for (int i = 0; i < 8; ++i) {
        // Radio buttons with the same parent exclude one another, so placing them in this one grid
        // is enough and no button group is needed.
        m_permuteButtons[std::size_t(i)] = new QRadioButton(texts[i]);
        grid->addWidget(m_permuteButtons[std::size_t(i)], i, 0);
    }
    // One button is checked from the start, so a click on the permute button finds a choice.
    m_permuteButtons[0]->setChecked(true);
    auto* permuteButton = new QPushButton(QStringLiteral("Permute Axis"));
    grid->addWidget(permuteButton, 8, 0);
    connect(permuteButton, &QPushButton::clicked, this, &ImageProcessingDlg::permute);
    return page;
}

// Reads the angles, runs the rotation command with them and, on success, brings extents, slices,
// histogram and controls up to date in that order. If the command fails, the display is left as it
// was.
void ImageProcessingDlg::rotate()
{
    const double psi = m_psiEdit->text().toDouble();
    const double theta = m_thetaEdit->text().toDouble();
    const double phi = m_phiEdit->text().toDouble();
    logDebug("start rotation...\n");
    // Three zero angles would change nothing, so no command is started. The test is on the numbers
    // as typed: 360 still runs the command.
    if (psi == 0.0 && theta == 0.0 && phi == 0.0)
        return;
    ImageRotationCmd cmd;
    // The lambda refers to the local angles, so it may be used no longer than this call of
    // rotate() lasts.
    const bool ok = runPageCommand(cmd, [&](SettingsMap& map) {
        map.put(QStringLiteral("Psi"), psi);
        map.put(QStringLiteral("Theta"), theta);
        map.put(QStringLiteral("Phi"), phi);
        map.put(QStringLiteral("AutoResize"), m_autoResize->isChecked());
    });
    logDebug("... done.\n");
    if (!ok)
        return;
    // The slice boxes count from 1 and setSlices from 0. The positions are taken before the
    // extents are read again, so they are the ones the user was looking at.
    const int slices[3] = {m_sliceBox[0]->value() - 1, m_sliceBox[1]->value() - 1, m_sliceBox[2]->value() - 1};
    readExtents();
    updateImageSize();
    // The image may have become smaller along an axis, so the old position is limited to the last
    // slice. Box value 120 is index 119; with m_nx now 100 it becomes 99. This needs the extents
    // read above.
    setSlices(std::min(slices[0], m_nx - 1), std::min(slices[1], m_ny - 1), std::min(slices[2], m_nz - 1));
    // The counts follow the turned image, the ranges stay: the corners the
    // turn brings in would otherwise rescale the graphs and the grey window.
    GrayValueImage::computeHistogram(false);
    updateHistogramMarkers();
    setParametersFromHistogram(false);
    applyImageToControls(false);
    viewChanged(m_viewBox->currentIndex());
}

// Chooses a threshold, lets estimateOrientation fill in the angles and writes them into the three
// edits. The image is not turned here; the user still has to click the rotate button.
void ImageProcessingDlg::suggestRotation(bool planeMode)
{
    unsigned int t = m_threshold;
    if (m_rotationAutoThreshold->isChecked() && GrayValueImage::hasCurrent()) {
        // The counts are taken again first, because an Otsu threshold is derived from the
        // histogram and must fit the present image.
        GrayValueImage::computeHistogram(false);
        t = GrayValueImage::otsuThreshold();
    }
    // Without a current image the estimate keeps its initial values, and those are what the fields
    // show.
    OrientationEstimate estimate;
    if (GrayValueImage::hasCurrent())
        estimateOrientation(t, planeMode, estimate);
    // Every setText that changes its field runs changeEulerAngles, so the first two updates may
    // mix new and old angles; the last one sees the complete set. Six significant digits are kept,
    // so 12.3456789 becomes 12.3457, and rotate() later works with that rounded text.
    m_phiEdit->setText(QString::number(estimate.phi, 'g', 6));
    m_thetaEdit->setText(QString::number(estimate.theta, 'g', 6));
    m_psiEdit->setText(QString::number(estimate.psi, 'g', 6));
}

void ImageProcessingDlg::calculatePCA() { suggestRotation(false); }
void ImageProcessingDlg::calculatePCAPlane() { suggestRotation(true); }

// Returns one pair of line angles in degrees for each of the three view axes, indexed as
// changeEulerAngles indexes its views.
std::array<std::pair<double, double>, 3> ImageProcessingDlg::orientationLineAngles(double phi, double theta, double psi)
{
    // Degrees to radians with the sign reversed: the lines show where the
    // rotation brings the material, not where it takes the axes.
    const double k = -std::numbers::pi / 180.0;
    Vec3<double> a, b, c;
    eulerAnglesToAxes(phi * k, theta * k, psi * k, a, b, c);
    const double toDegrees = 180.0 / std::numbers::pi;
    // Entry i leaves out component i, the one along the line of sight, and uses the two vectors
    // other than the i-th. With a = (1,0,0), b = (0,1,0) and c = (0,0,1) the pairs are 0 and 90, 0
    // and 90, 90 and 0. The last pair uses atan2 and so covers the full circle, while the others
    // stay within a half turn.
    return {std::make_pair(guardedAtanDegrees(b[2], b[1]), guardedAtanDegrees(c[2], c[1])),
            std::make_pair(std::atan(a[2] / a[0]) * toDegrees, std::atan(c[2] / c[0]) * toDegrees),
            std::make_pair(std::atan2(a[0], a[1]) * toDegrees, std::atan2(b[0], b[1]) * toDegrees)};
}

// Runs on each text change, also while a number is half typed; a lone minus sign reads as 0. It
// moves the lines in the views and leaves the image alone.
void ImageProcessingDlg::changeEulerAngles()
{
    // All three edits are needed for one orientation, so nothing happens until the rotation page
    // has created them.
    if (!m_psiEdit || !m_thetaEdit || !m_phiEdit)
        return;
    const auto angles = orientationLineAngles(m_phiEdit->text().toDouble(), m_thetaEdit->text().toDouble(),
                                              m_psiEdit->text().toDouble());
    // There are two sets of three slice views, and a set may lack a view, hence the null test.
    for (int set = 0; set < 2; ++set)
        for (int axis = 0; axis < 3; ++axis)
            if (PreviewWidget* view = sliceView(set, axis))
                view->setAxesAngles(angles[std::size_t(axis)].first, angles[std::size_t(axis)].second);
    // Setting the slices to their present values redraws the views with the new lines. The boxes
    // count from 1, setSlices from 0.
    if (m_views[0])
        setSlices(m_sliceBox[0]->value() - 1, m_sliceBox[1]->value() - 1, m_sliceBox[2]->value() - 1);
}

void ImageProcessingDlg::straightening()
{
    // Indexed by the sheet plane list: a plane is passed on as the axis perpendicular to it. X-Y
    // is entry 1 and gives Z, X-Z gives Y, Y-Z gives X.
    static const char* const normals[4] = {"Auto", "Z", "Y", "X"};
    StraightenCmd cmd;
    if (!runPageCommand(cmd, [this](SettingsMap& map) {
            // A combo box without a selection reports -1; the clamp turns that into entry 0, Auto.
            map.put(QStringLiteral("Normal"), QString::fromLatin1(normals[std::clamp(m_sheetPlane->currentIndex(), 0, 3)]));
            map.put(QStringLiteral("SurfaceDegree"), m_surfaceDegree->value());
            // The same key carries either the word Auto or an integer, so a reader of the map has
            // to accept both.
            if (m_straightenAutoThreshold->isChecked())
                map.put(QStringLiteral("Threshold"), QStringLiteral("Auto"));
            else
                map.put(QStringLiteral("Threshold"), static_cast<int>(m_threshold));
        }))
        return;
    redrawAfterFilter();
}

// Maps the checked button to a command object, runs it and then rereads extents and histogram,
// since an exchange of axes also exchanges the image sizes.
void ImageProcessingDlg::permute()
{
    int row = -1;
    // The loop ends at the first checked button. If none is checked, row stays -1 and the switch
    // returns before anything runs.
    for (int i = 0; i < 8 && row < 0; ++i)
        if (m_permuteButtons[std::size_t(i)]->isChecked())
            row = i;
    std::unique_ptr<Cmd> cmd;
    switch (row) {
    case 0: cmd = std::make_unique<ImageProcessingRotateLeftCmd>(); break;
    case 1: cmd = std::make_unique<ImageProcessingRotateRightCmd>(); break;
    case 2: cmd = std::make_unique<ImageProcessingFlipXYCmd>(); break;
    case 3: cmd = std::make_unique<ImageProcessingFlipXZCmd>(); break;
    case 4: cmd = std::make_unique<ImageProcessingFlipYZCmd>(); break;
    case 5: cmd = std::make_unique<ImageProcessingFlipXCmd>(); break;
    case 6: cmd = std::make_unique<ImageProcessingFlipYCmd>(); break;
    case 7: cmd = std::make_unique<ImageProcessingFlipZCmd>(); break;
    default: return;
    }
    // These commands get no settings from the page, so they run directly and not through
    // runPageCommand. That is why the undo button is set here by hand; a failed run disables it.
    const bool ok = Cmd::runInGui(*cmd, true);
    m_undoButton->setEnabled(ok);
    if (!ok)
        return;
    readExtents();
    updateImageSize();
    // The old slice numbers belong to axes that may have changed places, so the views restart in
    // the middle: 100 slices give index 50.
    setSlices(m_nx / 2, m_ny / 2, m_nz / 2);
    // A permutation keeps every grey value: the counts are taken again, the
    // display ranges and the grey window stay as the user left them.
    GrayValueImage::computeHistogram(false);
    setParametersFromHistogram(false);
    applyImageToControls(false);
    // Copies the slider positions back into the graph ranges, so the graphs keep the section the
    // user had chosen.
    cropHistogram();
    viewChanged(m_viewBox->currentIndex());
}

}  // namespace tessaro
