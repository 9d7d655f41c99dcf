/*
 * Lets the user cut an image's grey values into ranges over a histogram, and stores the cuts with
 * one material per range in the current settings. The constructor first takes the points and their
 * ranges, then builds the threshold panel and the graph. Later changes in the panel reach
 * viewChanged, which redraws all curves. Loading writes the settings and closes the dialog; the
 * import itself is left to the caller, who can ask isAccepted().
 */
#include "modules/imageprocessing/dialogs/ImageLoadDlg.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "gui/plots/GraphWidget.h"
#include "modules/import/widgets/MultiThresholdSubwidget.h"
#include "structure/files/Histogram.h"
#include "structure/materials/ConstituentMaterial.h"
#include "view/state/ColorOptions.h"

#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>

#include <limits>

namespace tessaro {

ImageLoadDlg::ImageLoadDlg(const QString& fileName, const Histogram& histogram, QWidget* parent,
                           Qt::WindowFlags flags)
    : QDialog(parent, flags), m_fileName(fileName), m_grayLow(std::numeric_limits<double>::max()),
      m_grayHigh(-std::numeric_limits<double>::max()), m_countLow(std::numeric_limits<double>::max()),
      m_countHigh(-std::numeric_limits<double>::max())
{
    setWindowTitle(QStringLiteral("3D Image Load - ") + fileName);
    setMinimumSize(840, 680);

    m_points = histogram.toPoints();
    // The ranges start inverted, so the first point sets both ends: (10, 5) and (30, 2) give grey
    // values 10 to 30 and counts 2 to 5.
    for (const Point& p : m_points) {
        m_grayLow = std::min(m_grayLow, p.first);
        m_grayHigh = std::max(m_grayHigh, p.first);
        m_countLow = std::min(m_countLow, p.second);
        m_countHigh = std::max(m_countHigh, p.second);
    }

    auto* panelHost = new QWidget;
    auto* panelGrid = new QGridLayout(panelHost);
    // An empty histogram leaves the ranges inverted; the panel then gets 0 to 0.
    const auto grayMin = m_points.empty() ? 0u : static_cast<std::uint32_t>(m_grayLow);
    const auto grayMax = m_points.empty() ? 0u : static_cast<std::uint32_t>(m_grayHigh);
    m_panel = new MultiThresholdSubwidget(panelGrid, grayMin, grayMax, true, 2);
    // A controller only: its controls live in the panel's grid.
    m_panel->setParent(this);
    m_panel->hide();
    m_panel->setMethodIndex(0);
    m_panel->setMethodChoiceDisabled(true);
    m_panel->setNoAutoStore(true);
    m_panel->readThresholdsFromSettings();
    // Connected after the panel has read its thresholds, because viewChanged uses m_graph, which
    // is still null here. The explicit call further down makes the first drawing.
    connect(m_panel, &MultiThresholdSubwidget::changeThreshold, this, &ImageLoadDlg::viewChanged);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(panelHost);
    auto* topSplitter = new QSplitter(Qt::Horizontal);
    topSplitter->addWidget(scroll);

    m_tabs = new QTabWidget;
    m_tabs->hide();
    m_graph = new GraphWidget(QStringLiteral("gray value"), QStringLiteral("voxel number"), 8, -5, 10,
                              QStringLiteral("adapted"), QStringLiteral("adapted"));
    // Kept hidden, owned by the dialog, when there is no histogram tab.
    m_graph->setParent(this);
    m_graph->hide();
    m_graph->setRanges(false, false, m_grayLow, m_grayHigh, m_countLow, m_countHigh);
    m_graph->clearCurves();
    viewChanged();
    auto* bottomSplitter = new QSplitter(Qt::Horizontal);
    // One point makes no curve, so the tab appears from two points on. addTab passes the graph
    // from the dialog to the tab widget.
    if (m_points.size() >= 2) {
        m_tabs->addTab(m_graph, QStringLiteral("Histogram"));
        m_graph->show();
        m_tabs->show();
        bottomSplitter->addWidget(m_tabs);
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(topSplitter, 0, 0, 1, 9);
    grid->addWidget(bottomSplitter, 1, 0, 1, 9);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Raised);
    grid->addWidget(line, 2, 0, 1, 9);
    m_loadButton = new QPushButton(QStringLiteral("Load Image"));
    m_loadButton->setToolTip(QStringLiteral("Threshold and import the gray-value image into Tessaro."));
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    // Push buttons in a QDialog are auto-default; without this, Enter in a threshold field could
    // press one of them.
    for (QPushButton* button : {m_loadButton, m_cancelButton}) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    grid->addWidget(m_loadButton, 3, 7);
    grid->addWidget(m_cancelButton, 3, 8);
    grid->setRowStretch(0, 2);
    grid->setRowStretch(1, 2);
    grid->setColumnStretch(4, 1);
    connect(m_loadButton, &QPushButton::clicked, this, &ImageLoadDlg::createVG);
    connect(m_cancelButton, &QPushButton::clicked, this, &ImageLoadDlg::clickedCancel);
}

ImageLoadDlg::~ImageLoadDlg() = default;

void ImageLoadDlg::viewChanged()
{
    m_graph->clearCurves();
    GraphWidget::Curve histogram;
    histogram.reserve(m_points.size());
    for (const Point& p : m_points)
        histogram.push_back({p.first, p.second});
    m_graph->addCurve(histogram);
    m_graph->setCurveName(0, QStringLiteral("Histogram"));

    // The copy below keeps the low byte of each colour component, so 300 would become 44.
    const TSColors& colors = ColorOptions::instance().colors;
    CurveStyle style;
    style.useColorTable = true;
    style.colorTable.resize(16);
    // The user's colours, not those of the views' current scheme.
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            style.colorTable[i][c] = static_cast<unsigned char>(colors.userColors[i][c] & 0xff);

    const std::vector<double> thresholds = m_panel->thresholdValues();
    // Each line stands half a step above its threshold, so 100 is drawn at 100.5, between the grey
    // values 100 and 101. Curve 0 is the histogram, hence the names start at curve 1.
    for (std::size_t k = 0; k < thresholds.size(); ++k) {
        const double x = thresholds[k] + 0.5;
        m_graph->addStyledCurve({{x, 0.0}, {x, m_countHigh}}, style);
        m_graph->setCurveName(static_cast<int>(k + 1), QStringLiteral("Threshold%1").arg(k + 1));
    }
    m_graph->update();
}

// Two thresholds make three ranges and so the entries Material00 to Material02. The materials are
// read from the map before they are written back, so that stored properties are the starting
// point.
void ImageLoadDlg::writeThresholdSettings(SettingsMap& map)
{
    map.setPrefix(settingsKey);
    const std::vector<double> thresholds = m_panel->thresholdValues();
    std::vector<ConstituentMaterial> materials(thresholds.size() + 1);
    for (std::size_t i = 0; i < materials.size(); ++i)
        materials[i].read(map, PresentRelease, QStringLiteral("Material") + zeroPaddedNumber(static_cast<int>(i), 2));
    // Set afresh, so that the keys below land under settingsKey whatever prefix the reads left.
    map.resetPrefix();
    map.setPrefix(settingsKey);
    map.put(QStringLiteral("ThresholdMethod"), QStringLiteral("MultipleThresholds"));
    map.put(QStringLiteral("ThresholdValue"), thresholds);
    map.put(QStringLiteral("NumberOfThresholds"), static_cast<unsigned int>(thresholds.size()));
    map.put(QStringLiteral("ThresholdMode"), QStringLiteral("FixedThreshold"));
    for (std::size_t i = 0; i < materials.size(); ++i)
        materials[i].write(map, QStringLiteral("Material") + zeroPaddedNumber(static_cast<int>(i), 2));
    // The map is left without a prefix; a caller that had one set must set it again.
    map.resetPrefix();
}

// Settings and flag are set before accept(), because that call ends the dialog and its caller may
// read both at once.
void ImageLoadDlg::createVG()
{
    writeThresholdSettings(SettingsStore::instance().current);
    m_accepted = true;
    accept();
}

// Escape does not pass through here but goes straight to reject(); m_accepted is then still false
// from its initial value.
void ImageLoadDlg::clickedCancel()
{
    m_accepted = false;
    reject();
}

}  // namespace tessaro
