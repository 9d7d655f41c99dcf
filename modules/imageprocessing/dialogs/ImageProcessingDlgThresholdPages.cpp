// The thresholding pages of the image-processing dialog: the segmentation
// preview with SVF and grammage ("Global Methods"), the overlay options
// ("Visibility"), the Phansalkar page, and the import that runs the
// thresholding command on the page's state.
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "gui/plots/GraphWidget.h"
#include "gui/widgets/TSTreeWidget.h"
#include "modules/imageprocessing/AutomaticThresholds.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/ThresholdMode.h"
#include "modules/imageprocessing/commands/ImageThresholdingCmd.h"
#include "modules/imageprocessing/commands/PhansalkarFilterCmd.h"
#include "modules/imageprocessing/dialogs/HysteresisDlg.h"
#include "modules/import/widgets/MultiThresholdSubwidget.h"
#include "modules/import/widgets/PreviewWidget.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/materials/ConstituentMaterial.h"
#include "view/state/ColorOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedLayout>

namespace tessaro {

namespace {

const QString multiThresholdValueKey = QStringLiteral("Ingrevo:Threshold:ThresholdValue");
const QString grammageTip =
    QStringLiteral("Calculation of grammage based on SVF and density.\nMedia can lie in x-y, x-z, or y-z plane.");

// The list the multiple-threshold widget keeps in the current settings.
std::vector<double> storedMultiThresholds()
{
    SettingsMap& map = SettingsStore::instance().current;
    const QString saved = map.currentPrefix();
    map.resetPrefix();
    std::vector<double> values;
    if (map.contains(multiThresholdValueKey))
        values = map.getDoubleVector(multiThresholdValueKey);
    map.setPrefix(saved);
    return values;
}

QLineEdit* phansalkarEdit(const QString& text, const QString& tip)
{
    auto* edit = new QLineEdit(text);
    auto* validator = new QDoubleValidator(0.0, 10.0, 2, edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    edit->setValidator(validator);
    edit->setToolTip(tip);
    return edit;
}

}  // namespace

void ImageProcessingDlg::fillColorTables()
{
    for (int k = 0; k < 16; ++k)
        for (int c = 0; c < 3; ++c)
            m_materialColors[std::size_t(k)][std::size_t(c)] = TSColors::getBuiltinMaterialColor(k, c);
    // Hysteresis shows its uncertain band (ID 2) in the colour of ID 1 and
    // what survives (ID 1) in that of ID 2, so that the band stands out.
    m_hysteresisColors = m_materialColors;
    std::swap(m_hysteresisColors[1], m_hysteresisColors[2]);
}

QGroupBox* ImageProcessingDlg::buildThresholdingPage()
{
    auto* page = new QGroupBox;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Threshold Mode")), 0, 0);
    m_thresholdMode = new QComboBox;
    m_thresholdMode->addItems({QStringLiteral("Single Threshold"), QStringLiteral("Multiple Thresholds")});
    m_thresholdMode->setToolTip(QStringLiteral("Single Threshold: Segmentation based on one threshold value.\n"
                                               "Multiple Thresholds: Allows to define a set of different thresholds."));
    grid->addWidget(m_thresholdMode, 0, 1, 1, 2);
    m_thresholdStack = new QStackedLayout;
    grid->addLayout(m_thresholdStack, 1, 0, 1, 3);

    m_singlePanel = new QWidget;
    auto* single = new QGridLayout(m_singlePanel);
    m_methodLabel = new QLabel(QStringLiteral("Method"));
    m_thresholdMethod = new QComboBox;
    m_thresholdMethod->addItems({QStringLiteral("Manual Threshold"), QStringLiteral("OTSU"), QStringLiteral("KMeans"),
                                 QStringLiteral("Hysteresis")});
    single->addWidget(m_methodLabel, 0, 0);
    single->addWidget(m_thresholdMethod, 0, 1, 1, 2);

    const auto chooser = [this](int id, const QString& tip) {
        const auto& rgb = m_materialColors[std::size_t(id)];
        auto* input = new MaterialChooserInput(QStringLiteral("Material %1 (ID %2)").arg(id + 1).arg(zeroPaddedNumber(id, 2)),
                                               QStringLiteral("Material") + zeroPaddedNumber(id, 2), rgb[0], rgb[1],
                                               rgb[2], true, true, true, true, tip);
        input->setMaterialID(true, id);
        ConstituentMaterial start;
        if (id == 0)
            start.setPore();
        else
            start.setManualSolid();
        input->slotSetMaterial(start);
        return input;
    };
    m_material0 = chooser(0, QStringLiteral("This material is assigned to all voxels with a gray-value <= the "
                                            "threshold value."));
    m_material0->addToLayout(single, 1, 0);

    m_thresholdLabel = new QLabel(QStringLiteral("Threshold"));
    m_thresholdBox = new QSpinBox;
    m_thresholdBox->setSuffix(QStringLiteral(".5"));
    m_thresholdSlider = new QSlider(Qt::Horizontal);
    single->addWidget(m_thresholdLabel, 2, 0);
    single->addWidget(m_thresholdBox, 2, 1);
    single->addWidget(m_thresholdSlider, 2, 2);

    m_material1 = chooser(1, QStringLiteral("This material is assigned to all voxels with a gray-value >  the "
                                            "threshold value."));
    m_material1->addToLayout(single, 4, 0);

    m_svfTitle = new QLabel(QStringLiteral("SVF:"));
    m_svfValue = new QLabel;
    m_svfValue->setToolTip(grammageTip);
    single->addWidget(m_svfTitle, 5, 0);
    single->addWidget(m_svfValue, 5, 1, 1, 2);
    m_densityLabel = new QLabel(QStringLiteral("Density [kg/m\u00b3]"));
    m_densityEdit = new QLineEdit(QStringLiteral("0.0"));
    m_densityEdit->setValidator(new QDoubleValidator(m_densityEdit));
    single->addWidget(m_densityLabel, 6, 0);
    single->addWidget(m_densityEdit, 6, 1);
    m_planeLabel = new QLabel(QStringLiteral("Grammage Plane"));
    m_grammagePlane = new QComboBox;
    m_grammagePlane->addItems({QStringLiteral("X-Y"), QStringLiteral("X-Z"), QStringLiteral("Y-Z")});
    single->addWidget(m_planeLabel, 7, 0);
    single->addWidget(m_grammagePlane, 7, 1);
    m_grammageTitle = new QLabel(QStringLiteral("Grammage [g/m\u00b2]"));
    m_grammageValue = new QLabel(QStringLiteral("0.0"));
    single->addWidget(m_grammageTitle, 8, 0);
    single->addWidget(m_grammageValue, 8, 1);
    for (QWidget* w : {static_cast<QWidget*>(m_densityLabel), static_cast<QWidget*>(m_densityEdit),
                       static_cast<QWidget*>(m_planeLabel), static_cast<QWidget*>(m_grammagePlane),
                       static_cast<QWidget*>(m_grammageTitle), static_cast<QWidget*>(m_grammageValue)})
        w->setToolTip(grammageTip);

    m_multiPanel = new QWidget;
    auto* multiGrid = new QGridLayout(m_multiPanel);
    m_multi = new MultiThresholdSubwidget(multiGrid, static_cast<std::uint32_t>(m_grayLow),
                                          static_cast<std::uint32_t>(m_grayHigh), false, 2);
    m_multi->setParent(m_multiPanel);
    m_multi->hide();
    m_thresholdStack->addWidget(m_singlePanel);
    m_thresholdStack->addWidget(m_multiPanel);

    m_hysteresis = new HysteresisDlg(this);
    m_hysteresis->addThresholdingControls(
        single, {m_methodLabel, m_thresholdLabel, m_thresholdBox, m_thresholdSlider, m_svfTitle, m_svfValue,
                 m_densityLabel, m_densityEdit, m_planeLabel, m_grammagePlane, m_grammageTitle, m_grammageValue});

    connect(m_thresholdBox, &QSpinBox::valueChanged, this, qOverload<int>(&ImageProcessingDlg::thresholdChanged));
    connect(m_thresholdSlider, &QSlider::valueChanged, this, qOverload<int>(&ImageProcessingDlg::thresholdChanged));
    connect(m_thresholdMethod, &QComboBox::currentIndexChanged, this, &ImageProcessingDlg::thresholdMethodChanged);
    connect(m_thresholdMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_thresholdStack->setCurrentIndex(index);
        thresholdChanged();
    });
    connect(m_densityEdit, &QLineEdit::textEdited, this, [this] { thresholdChanged(); });
    connect(m_grammagePlane, &QComboBox::currentIndexChanged, this, [this] { thresholdChanged(); });
    connect(m_multi, &MultiThresholdSubwidget::changeThreshold, this, [this] { thresholdChanged(); });
    return page;
}

QGroupBox* ImageProcessingDlg::buildVisibilityPage()
{
    auto* page = new QGroupBox;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Threshold Visibility")), 0, 0);
    m_opacitySlider = new QSlider(Qt::Horizontal);
    m_opacitySlider->setRange(0, 255);
    m_opacitySlider->setValue(0);
    grid->addWidget(m_opacitySlider, 0, 1, 1, 2);
    m_outlineBox = new QCheckBox(QStringLiteral("Outline Segmentation"));
    grid->addWidget(m_outlineBox, 1, 1, 1, 2);
    connect(m_opacitySlider, &QSlider::valueChanged, this, &ImageProcessingDlg::opacityChanged);
    connect(m_outlineBox, &QCheckBox::toggled, this, &ImageProcessingDlg::outlineChanged);
    return page;
}

QGroupBox* ImageProcessingDlg::buildPhansalkarPage()
{
    auto* page = new QGroupBox;
    auto* grid = new QGridLayout(page);
    const QString radiusTip = QStringLiteral("The radius of the mask used for the mean filter.");
    auto* radiusLabel = new QLabel(QStringLiteral("Sphere Radius [Voxel]"));
    radiusLabel->setToolTip(radiusTip);
    m_phansalkarRadius = new QSpinBox;
    m_phansalkarRadius->setRange(1, 10);
    m_phansalkarRadius->setValue(1);
    m_phansalkarRadius->setToolTip(radiusTip);
    grid->addWidget(radiusLabel, 0, 0);
    grid->addWidget(m_phansalkarRadius, 0, 1);
    m_phansalkarK = phansalkarEdit(QStringLiteral("0.25"),
                                   QStringLiteral("Strictness of noise removal in low contrast bright regions (value "
                                                  "range [0.2,0.5])."));
    m_phansalkarR = phansalkarEdit(QStringLiteral("0.5"), QStringLiteral("Phansalkar thresholding parameter r (this "
                                                                         "parameter should stay at 0.5)."));
    auto* kLabel = new QLabel(QStringLiteral("K"));
    kLabel->setToolTip(m_phansalkarK->toolTip());
    auto* rLabel = new QLabel(QStringLiteral("R"));
    rLabel->setToolTip(m_phansalkarR->toolTip());
    grid->addWidget(kLabel, 1, 0);
    grid->addWidget(m_phansalkarK, 1, 1);
    grid->addWidget(rLabel, 2, 0);
    grid->addWidget(m_phansalkarR, 2, 1);
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    grid->addWidget(apply, 3, 1);
    connect(apply, &QPushButton::clicked, this, &ImageProcessingDlg::phansalkarFilter);
    return page;
}

void ImageProcessingDlg::phansalkarFilter()
{
    PhansalkarFilterCmd cmd;
    if (!runPageCommand(cmd, [this](SettingsMap& map) {
            map.put(QStringLiteral("Radius"), m_phansalkarRadius->value());
            // Text that is no number counts as 0, which the range check refuses.
            map.put(QStringLiteral("PhansalkarK"), m_phansalkarK->text().toDouble());
            map.put(QStringLiteral("PhansalkarR"), m_phansalkarR->text().toDouble());
        }))
        return;
    redrawAfterFilter();
}

bool ImageProcessingDlg::multipleThresholdMode() const
{
    return m_thresholdMode && m_thresholdMode->currentIndex() == 1;
}

void ImageProcessingDlg::segmentationLists(bool withHysteresis, std::vector<std::uint32_t>& thresholds,
                                           std::vector<std::int32_t>& ids) const
{
    thresholds.clear();
    ids.clear();
    if (multipleThresholdMode()) {
        for (double t : storedMultiThresholds())
            thresholds.push_back(static_cast<std::uint32_t>(t));
        for (std::int32_t id = 0; id <= std::int32_t(thresholds.size()); ++id)
            ids.push_back(id);
        return;
    }
    if (withHysteresis && m_hysteresis->isActive()) {
        m_hysteresis->segmentationLists(thresholds, ids);
        return;
    }
    thresholds = {static_cast<std::uint32_t>(m_thresholdBox->value())};
    ids = {0, 1};
}

void ImageProcessingDlg::thresholdChanged(int value)
{
    {
        const QSignalBlocker sliderBlocker(m_thresholdSlider);
        const QSignalBlocker boxBlocker(m_thresholdBox);
        const QSignalBlocker densityBlocker(m_densityEdit);
        m_thresholdSlider->setValue(value);
        m_thresholdBox->setValue(value);
    }
    thresholdChanged();
}

void ImageProcessingDlg::thresholdChanged()
{
    const QSignalBlocker sliderBlocker(m_thresholdSlider);
    const QSignalBlocker boxBlocker(m_thresholdBox);
    const QSignalBlocker densityBlocker(m_densityEdit);

    const bool multi = multipleThresholdMode();
    if (multi) {
        m_singlePanel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Ignored);
        m_multiPanel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        m_multiPanel->update();
        if (m_multiUninitialised) {
            m_multi->applyAutomaticThresholds(KMeans);
            m_multi->writeToMap(SettingsStore::instance().current);
            m_multiUninitialised = false;
        }
        const std::vector<double> stored = storedMultiThresholds();
        if (!stored.empty())
            m_threshold = static_cast<unsigned int>(stored.front());
    } else {
        m_threshold = static_cast<unsigned int>(m_thresholdSlider->value());
        m_singlePanel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        m_multiPanel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Ignored);
    }
    if (m_tree)
        m_tree->doItemsLayout();

    std::vector<std::uint32_t> thresholds;
    std::vector<std::int32_t> ids;
    segmentationLists(true, thresholds, ids);
    const bool hysteresis = !multi && m_hysteresis->isActive();
    const ColorTable& colors = hysteresis ? m_hysteresisColors : m_materialColors;
    for (PreviewWidget* view : m_views)
        if (view) {
            view->setMaterialColors(colors);
            view->setThresholds(thresholds, ids, true);
        }
    calculateSVF();
    calculateGrammage();
    updateHistogramMarkers();
}

void ImageProcessingDlg::thresholdMethodChanged(int index)
{
    m_hysteresis->hideHysteresisControls();
    switch (index) {
    case 0:
        m_thresholdBox->setEnabled(true);
        m_thresholdSlider->setEnabled(true);
        updateHistogramMarkers();
        break;
    case 1:
        calculateOTH();
        thresholdChanged();
        m_thresholdBox->setEnabled(false);
        m_thresholdSlider->setEnabled(false);
        break;
    case 2: {
        const std::vector<double> values = kMeansThresholds(2).thresholds;
        if (!values.empty())
            m_thresholdBox->setValue(static_cast<int>(values.front()));
        thresholdChanged();
        m_thresholdBox->setEnabled(false);
        m_thresholdSlider->setEnabled(false);
        break;
    }
    case 3:
        m_hysteresis->showHysteresisControls();
        updateHistogramMarkers();
        break;
    default:
        break;
    }
}

void ImageProcessingDlg::opacityChanged(int value)
{
    for (PreviewWidget* view : m_views)
        view->setOverlayOpacity(value);
}

void ImageProcessingDlg::outlineChanged(bool on)
{
    for (PreviewWidget* view : m_views)
        view->setOutlineMode(on);
}

void ImageProcessingDlg::calculateSVF()
{
    if (multipleThresholdMode() || !GrayValueImage::hasCurrent()) {
        m_svfValue->setText(QStringLiteral("0"));
        return;
    }
    m_svfValue->setText(QString::number(GrayValueImage::fractionAbove(m_threshold), 'g', 6));
}

void ImageProcessingDlg::calculateGrammage()
{
    const double density = m_densityEdit->text().toDouble();
    const double svf = m_svfValue->text().toDouble();
    // The sheet's thickness is the extent across the chosen plane.
    const int across[3] = {m_nz, m_ny, m_nx};
    const int plane = std::clamp(m_grammagePlane->currentIndex(), 0, 2);
    const double length = GrayValueImage::hasCurrent() ? GrayValueImage::voxelLength() : 0.0;
    const double thickness = length * across[plane];
    // kg/m^2 to g/m^2.
    m_grammageValue->setText(QString::number(thickness * density * 1000.0 * svf, 'g', 6));
}

void ImageProcessingDlg::calculateOTH()
{
    const unsigned int t = GrayValueImage::hasCurrent() ? GrayValueImage::otsuThreshold() : 0u;
    logDebug("Calculate OTSU Threshold = %u\n", t);
    m_thresholdBox->setValue(static_cast<int>(t));
}

void ImageProcessingDlg::updateHistogramMarkers()
{
    GraphWidget::Curve histogramCurve;
    for (const GrayValueImage::HistogramEntry& bin : GrayValueImage::histogram())
        histogramCurve.push_back({bin.first, bin.second});
    const bool multi = multipleThresholdMode();
    const bool hysteresis = !multi && m_hysteresis && m_hysteresis->isActive();
    CurveStyle marker;
    marker.showMarkers = false;
    marker.useColorTable = true;
    for (const auto& rgb : hysteresis ? m_hysteresisColors : m_materialColors)
        marker.colorTable.push_back({rgb[0], rgb[1], rgb[2]});

    for (GraphWidget* graph : {m_stackedGraph, m_tileGraph}) {
        if (!graph)
            continue;
        graph->setRanges(false, false, m_histXMin, m_histXMax, m_histYMin, m_histYMax);
        graph->clearCurves();
        graph->addCurve(histogramCurve);
        graph->setCurveName(0, QStringLiteral("Histogram"));
        const auto addMarker = [&](double x, const QString& name) {
            graph->addStyledCurve({{x, 0.0}, {x, m_histYMax}}, marker);
            graph->setCurveName(graph->curveCount() - 1, name);
        };
        if (multi) {
            int i = 0;
            for (double t : storedMultiThresholds())
                addMarker(t + m_binCentreOffset, QStringLiteral("Threshold%1").arg(++i));
        } else if (hysteresis) {
            m_hysteresis->addHistogramMarkers(*graph, marker, m_histYMax, m_binCentreOffset);
        } else if (m_thresholdBox) {
            addMarker(m_thresholdBox->value() + m_binCentreOffset, QStringLiteral("Threshold"));
        }
        graph->update();
    }
}

bool ImageProcessingDlg::runThresholdingCommand(bool loadVolumeField)
{
    ImageThresholdingCmd cmd;
    SettingsMap& map = SettingsStore::instance().current;
    if (multipleThresholdMode()) {
        std::vector<double> thresholds;
        std::vector<ConstituentMaterial> materials;
        readThresholdSettings(thresholds, materials);
        map.push(cmd.name());
        map.put(QStringLiteral("LoadVolumeField"), loadVolumeField);
        map.put(QStringLiteral("ThresholdMethod"), QStringLiteral("MultipleThresholds"));
        map.put(QStringLiteral("ThresholdValue"), thresholds);
        map.put(QStringLiteral("NumberOfThresholds"), static_cast<int>(thresholds.size()));
        map.put(QStringLiteral("ThresholdMode"), thresholdModeName(m_multi->methodBox()->currentIndex()));
        for (std::size_t i = 0; i < materials.size(); ++i)
            materials[i].write(map, QStringLiteral("Material") + zeroPaddedNumber(static_cast<int>(i), 2));
    } else {
        map.push(cmd.name());
        map.put(QStringLiteral("LoadVolumeField"), loadVolumeField);
        if (m_hysteresis->isActive())
            m_hysteresis->writeThresholds(map);
        else
            map.put(QStringLiteral("ThresholdValue"), std::vector<double>{double(m_thresholdBox->value())});
        map.put(QStringLiteral("ThresholdMethod"), QStringLiteral("SingleThreshold"));
        map.put(QStringLiteral("ThresholdMode"), thresholdModeName(m_thresholdMethod->currentIndex()));
        m_material0->write(map);
        m_material1->write(map);
    }
    map.resetPrefix();
    const bool ok = Cmd::runInGui(cmd, true);
    // A failed run installed nothing: the structure in memory keeps its file.
    if (ok)
        TS::instance().setStructureFile(QStringLiteral("ImageProcessing"), m_fileName);
    return ok;
}

void ImageProcessingDlg::createVG()
{
    // A refused or cancelled thresholding keeps the dialog, and with it the
    // processed image, open: closing would throw the image away unimported.
    if (!runThresholdingCommand(m_volumeField->isChecked()))
        return;
    saveWindowSettings();
    accept();
}

}  // namespace tessaro
