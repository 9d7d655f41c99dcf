/*
 * Collects the settings for the watershed pore identification on two tab pages, one for the
 * general options and one for the histogram. Most values travel through the input group, while the
 * length unit and the histogram are read and written separately. The unit box drives the unit of
 * the diameter field by a signal, which makes the order of steps in readFromMap matter.
 */
#include "modules/poreanalysis/dialogs/WaterShedDlg.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/PoreMaterialInfo.h"
#include "gui/inputs/TextInput.h"
#include "gui/widgets/HistogramWidget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QTabWidget>

namespace tessaro {

WaterShedDlg::WaterShedDlg() : TDialog(nullptr, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Identify Pores (Watershed)"));
    createButtons();
    loadCurrentSettings();
}

WaterShedDlg::~WaterShedDlg() = default;

QLayout* WaterShedDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    auto* tabs = new QTabWidget;
    inputs = new InputGroup(this);

    auto* general = new QWidget;
    auto* page = new QGridLayout(general);
    (new TextInput(inputs, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(page, 0, 0);
    unitBox = new LengthUnitBox(true, true);
    // The voxel length exists only with a structure in memory; without one the unit box is left as
    // built.
    if (TS::instance().getVG())
        unitBox->setVoxelLength(TS::instance().getVoxelLength());
    page->addWidget(unitBox, 1, 2);
    minimalDiameter = new DoubleInput(inputs, QStringLiteral("Minimal Pore Diameter"),
                                      QStringLiteral("MinimalPoreDiameter"), QStringLiteral("m"),
                                      QStringLiteral("This parameter helps to indentify the pores."),
                                      QStringLiteral("min0"));
    minimalDiameter->addToLayout(page, 2, 0);
    auto* box = new QGroupBox(QStringLiteral("Periodicity"));
    auto* bl = new QGridLayout(box);
    const char* const axes[3] = {"X", "Y", "Z"};
    // The axis letter makes both the label and the key: "X" gives "X-Direction" and PeriodicX.
    for (int a = 0; a < 3; ++a)
        (new BoolInput(inputs, QLatin1String(axes[a]) + QStringLiteral("-Direction"),
                       QStringLiteral("Periodic") + QLatin1String(axes[a]), QString()))
            ->addToLayout(bl, a, 0);
    page->addWidget(box, 3, 0, 1, 3);
    (new BoolInput(inputs, QStringLiteral("Save pores as *.leS and *.t32"), QStringLiteral("WriteVG32"), QString()))
        ->addToLayout(page, 4, 0);
    page->addWidget(new PoreMaterialInfo, 5, 0, 1, 3);
    tabs->addTab(general, QStringLiteral("General Options"));

    auto* post = new QGroupBox(QStringLiteral("Histogram"));
    auto* postLayout = new QGridLayout(post);
    histogram = new HistogramWidget;
    postLayout->addWidget(histogram, 0, 0);
    tabs->addTab(post, QStringLiteral("Post-Processing"));

    grid->addWidget(tabs, 0, 0);
    // Also serves readFromMap: setting the unit index there passes the unit on to the diameter
    // field before its value is read.
    connect(unitBox, &LengthUnitBox::unitChanged, minimalDiameter, &DoubleInput::setUnit);
    return grid;
}

bool WaterShedDlg::readFromMap(SettingsMap& map)
{
    // The unit first, so that the diameter is shown in it.
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), 2));
    inputs->read(map);
    // The histogram keeps its keys in a nested block, PostProcessing:Histogram. The two pushes
    // need the pop(2) to bring the map back to the level it was handed over at.
    map.push(QStringLiteral("PostProcessing"));
    map.push(QStringLiteral("Histogram"));
    histogram->setSettings(map);
    map.pop(2);
    return true;
}

bool WaterShedDlg::writeToMap(SettingsMap& map)
{
    inputs->write(map);
    map.push(QStringLiteral("PostProcessing"));
    map.push(QStringLiteral("Histogram"));
    histogram->getSettings(map);
    map.pop(2);
    // Written after the pop, since Unit belongs beside the other keys of the command and not
    // inside the histogram block.
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    return true;
}

bool WaterShedDlg::checkInputs()
{
    // Clearing drops the text of an earlier failed check. The histogram is checked only once the
    // inputs have passed, so the message comes from the first part that fails.
    message.clear();
    return inputs->check(message) && histogram->check(message);
}

}  // namespace tessaro
