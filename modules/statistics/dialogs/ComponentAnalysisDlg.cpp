/*
 * Builds a dialog of plain Qt widgets and copies their state to and from a settings map.
 * buildWidgets creates the widgets and keeps pointers to those that hold settings; readFromMap and
 * writeToMap then use these pointers with the same keys, so a key changed in one has to change in
 * the other. The histogram widget handles its own values inside a nested "Histogram" section. It
 * is also the only part that checkInputs consults.
 */
#include "modules/statistics/dialogs/ComponentAnalysisDlg.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/PoreMaterialInfo.h"
#include "gui/widgets/HistogramWidget.h"
#include "gui/windowhost/WindowHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace tessaro {

ComponentAnalysisDlg::ComponentAnalysisDlg()
    : TDialog(WindowHost::instance(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Connected Components"));
    createButtons();
    // Comes last because readFromMap dereferences widget pointers that stay null until
    // buildWidgets has run. Virtual calls made from this body reach the overrides of this class,
    // which they would not do from the base constructor.
    loadCurrentSettings();
}

ComponentAnalysisDlg::~ComponentAnalysisDlg() = default;

QLayout* ComponentAnalysisDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Result File (*.tsr)")), 0, 0);
    m_resultFile = new QLineEdit;
    grid->addWidget(m_resultFile, 0, 1);

    auto* tabs = new QTabWidget;
    auto* general = new QWidget;
    auto* options = new QGridLayout(general);
    auto* periodicity = new QGroupBox(QStringLiteral("Periodicity"));
    auto* axes = new QHBoxLayout(periodicity);
    const char* names[3] = {"X", "Y", "Z"};
    // The array index is the axis number, 0 for X to 2 for Z, and readFromMap and writeToMap rely
    // on the same order.
    for (int a = 0; a < 3; ++a) {
        m_periodic[a] = new QCheckBox(QString::fromLatin1(names[a]));
        axes->addWidget(m_periodic[a]);
    }
    options->addWidget(periodicity, 0, 0, 1, 2);

    const QString modeTip = QStringLiteral(
        "Pore / Solid: distinguish only between Pore and Solid to computer the components.\n"
        "Material ID: distinguish between all Material ID's to computer the components.");
    auto* modeLabel = new QLabel(QStringLiteral("Component Mode"));
    modeLabel->setToolTip(modeTip);
    m_componentMode = new QComboBox;
    // The item index is what gets stored as "ComponentMode", 0 for "Pore / Solid" and 1 for
    // "Material ID", so reordering the items would change the meaning of saved settings.
    m_componentMode->addItems({QStringLiteral("Pore / Solid"), QStringLiteral("Material ID")});
    m_componentMode->setToolTip(modeTip);
    options->addWidget(modeLabel, 1, 0);
    options->addWidget(m_componentMode, 1, 1);

    auto* neighbourhood = new QGroupBox(QStringLiteral("Neighborhood Mode"));
    auto* buttons = new QGridLayout(neighbourhood);
    const char* texts[3] = {"Voxel sharing a face", "Voxel sharing a face, edge", "Voxel sharing a face, edge, vertex"};
    // The layout places the buttons under the same group box, which makes them mutually exclusive.
    // The index m is the stored "NeighborhoodMode".
    for (int m = 0; m < 3; ++m) {
        m_neighbourhood[m] = new QRadioButton(QString::fromLatin1(texts[m]));
        buttons->addWidget(m_neighbourhood[m], m + 1, 1);
    }
    // Gives the group a selection from the start; after that, checking one button unchecks the
    // previous one.
    m_neighbourhood[0]->setChecked(true);
    options->addWidget(neighbourhood, 2, 0, 1, 2);

    m_countPore = new QCheckBox(QStringLiteral("Count Pore Components"));
    options->addWidget(m_countPore, 3, 0, 1, 2);
    m_writeVG32 = new QCheckBox(QStringLiteral("Write Voxel Geometry with Object Indices (*.t32 and *.leS)"));
    options->addWidget(m_writeVG32, 4, 0, 1, 2);
    tabs->addTab(general, QStringLiteral("General Options"));

    auto* post = new QGroupBox(QStringLiteral("Histogram"));
    auto* postLayout = new QGridLayout(post);
    m_histogram = new HistogramWidget;
    postLayout->addWidget(m_histogram, 0, 0);
    tabs->addTab(post, QStringLiteral("Post-Processing"));
    grid->addWidget(tabs, 1, 0, 1, 2);
    grid->addWidget(new PoreMaterialInfo, 2, 0, 1, 2);
    // The grid has no parent yet. Qt gives the added widgets their parent once the layout is
    // installed on a widget.
    return grid;
}

QString ComponentAnalysisDlg::commandName()
{
    return QStringLiteral("Substrel:ComponentAnalysis");
}

bool ComponentAnalysisDlg::readFromMap(SettingsMap& map)
{
    m_resultFile->setText(map.getString(QStringLiteral("ResultFileName"), QString()));
    const char* keys[3] = {"PeriodicX", "PeriodicY", "PeriodicZ"};
    for (int a = 0; a < 3; ++a)
        m_periodic[a]->setChecked(map.getBool(QString::fromLatin1(keys[a]), false));
    const int mode = map.getInt(QStringLiteral("NeighborhoodMode"), 0);
    // Maps any number onto one of the three buttons, so the array index stays in range: 0 and 1
    // select their own button, while 2, 7 or -1 select the last one. A stored 7 is therefore
    // written back as 2.
    m_neighbourhood[mode == 0 ? 0 : mode == 1 ? 1 : 2]->setChecked(true);
    // A value beyond the items selects none and is written back as -1, which
    // the command, like the stored value, takes as "Material ID".
    m_componentMode->setCurrentIndex(map.getInt(QStringLiteral("ComponentMode"), 0));
    m_writeVG32->setChecked(map.getBool(QStringLiteral("WriteVG32"), false));
    m_countPore->setChecked(map.getBool(QStringLiteral("CountPore"), false));
    // The histogram reads its keys inside this section. The push needs its matching pop, or the
    // caller would get the map back at a different level.
    map.push(QStringLiteral("Histogram"));
    m_histogram->setSettings(map);
    map.pop(1);
    return true;
}

bool ComponentAnalysisDlg::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), m_resultFile->text());
    map.put(QStringLiteral("PeriodicX"), m_periodic[0]->isChecked());
    map.put(QStringLiteral("PeriodicY"), m_periodic[1]->isChecked());
    map.put(QStringLiteral("PeriodicZ"), m_periodic[2]->isChecked());
    // Tests only the second and third buttons; 0 covers the first one and also the case that none
    // is checked.
    map.put(QStringLiteral("NeighborhoodMode"), m_neighbourhood[1]->isChecked() ? 1 : m_neighbourhood[2]->isChecked() ? 2 : 0);
    map.put(QStringLiteral("ComponentMode"), m_componentMode->currentIndex());
    map.put(QStringLiteral("WriteVG32"), m_writeVG32->isChecked());
    map.put(QStringLiteral("CountPore"), m_countPore->isChecked());
    map.push(QStringLiteral("Histogram"));
    m_histogram->getSettings(map);
    map.pop(1);
    return true;
}

bool ComponentAnalysisDlg::checkInputs()
{
    // Clears the text of an earlier check so that it cannot show up again with this result.
    message.clear();
    return m_histogram->check(message);
}

}  // namespace tessaro
