/*
 * Presents the settings of a two-dimensional statistic on two tabs and shows only the inputs that
 * the chosen modes need. An InputGroup moves most values to and from the settings map, while the
 * unit box is read and written separately. Three combo boxes drive slots that hide inputs or
 * disable the density tab. The same slots are called directly after a load, so the display matches
 * the stored modes even when no index change is signalled. Hiding an input affects its display;
 * writing still goes through the whole group.
 */
#include "modules/statistics/dialogs/TwoDimStatisticsDlg.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/MultiMaterialIDInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "gui/windowhost/WindowHost.h"
#include "modules/materialdb/panels/PhysicsInput.h"

#include <QGridLayout>
#include <QTabWidget>
#include <QWidget>

namespace tessaro {

TwoDimStatisticsDlg::TwoDimStatisticsDlg()
    : TDialog(WindowHost::instance(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("2D Statistics"));
    createButtons();
    loadCurrentSettings();
}

TwoDimStatisticsDlg::~TwoDimStatisticsDlg() = default;

QLayout* TwoDimStatisticsDlg::buildWidgets()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    (new TextInput(m_group, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(grid, 0, 0);
    tabs = new QTabWidget;
    grid->addWidget(tabs, 1, 0, 1, 3);

    auto* options = new QWidget;
    auto* page = new QGridLayout(options);
    // The box is created without the group, so readFromMap and writeToMap have to handle its index
    // themselves.
    unitBox = new LengthUnitBox(false, false);
    page->addWidget(unitBox, 0, 2, Qt::AlignRight);
    // The first list holds the labels and the second the stored keys, matched by position. The
    // order matters beyond the display: statsModeChanged takes index 0 to be the grammage.
    statisticMode = new ComboInput(m_group, QStringLiteral("Compute"), QStringLiteral("StatisticMode"),
                                   QStringLiteral("Grammage;Solid Volume Fraction;Number of Objects"),
                                   QStringLiteral("Grammage;SolidVolumeFraction;NumberOfObjects"), QString());
    statisticMode->addToLayout(page, 1, 0);
    // Index 0 must remain the choice that needs no IDs, because materialModeChanged hides the ID
    // input for it.
    materialMode = new ComboInput(
        m_group, QStringLiteral("Compute Statistics for"), QStringLiteral("MaterialMode"),
        QStringLiteral("All Solid Materials;Selected Material IDs"), QStringLiteral("AllMaterials;SelectedMaterials"),
        QStringLiteral("All Solid Materials: all solid materials without pores and fluids.\n"
                       "Selected Material IDs: select the material IDs you are interested in."));
    materialMode->addToLayout(page, 2, 0);
    materialIDs = new MultiMaterialIDInput(m_group, QStringLiteral("Choose Material IDs"), QStringLiteral("MaterialIDs"),
                                           QString());
    materialIDs->addToLayout(page, 3, 0);
    const char* axes[3] = {"X", "Y", "Z"};
    // The three axes take rows 4 to 6 and the keys DirectionX, DirectionY and DirectionZ. For a =
    // 1 the label is "Compute in Y-Direction" and the row is 5, so the next free row is 7.
    for (int a = 0; a < 3; ++a)
        (new BoolInput(m_group, QStringLiteral("Compute in %1-Direction").arg(QLatin1String(axes[a])),
                       QStringLiteral("Direction") + QLatin1String(axes[a]), QString()))
            ->addToLayout(page, 4 + a, 0);
    // As with the materials, index 0 is the choice that hides the dependent input below.
    lengthMode = new ComboInput(m_group, QStringLiteral("Raster Length"), QStringLiteral("LengthMode"),
                                QStringLiteral("Voxel Length;Given Length"), QStringLiteral("VoxelLength;GivenLength"),
                                QString());
    lengthMode->addToLayout(page, 7, 0);
    length = new UintInput(m_group, QStringLiteral("Length"), QStringLiteral("Length"), QStringLiteral("Voxel"),
                           QString(), QStringLiteral("min1"));
    length->addToLayout(page, 8, 0);
    (new UintInput(m_group, QStringLiteral("Histogram Bins"), QStringLiteral("NumberOfBins"), QString(),
                   QStringLiteral("Number of bins, which is used to create the SVF / Object-Number histogram."),
                   QStringLiteral("min2")))
        ->addToLayout(page, 9, 0);
    tabs->addTab(options, QStringLiteral("Statistic Options"));

    auto* density = new QWidget;
    auto* densityGrid = new QGridLayout(density);
    // Solid densities only: the first property flag.
    m_materials = new PhysicsInput(m_group, QStringLiteral("ConstituentMaterials"), true, false, false, false, false,
                                   false, false, false, false, false, false);
    m_materials->addToLayout(densityGrid, 1, 0);
    m_materials->readMaterialDataBase();
    // This must stay the second tab added, since statsModeChanged addresses it by index 1.
    tabs->addTab(density, QStringLiteral("Material Density"));

    // The connections come after all widgets exist, because the slots dereference tabs,
    // materialIDs and length.
    connect(statisticMode, &QComboBox::currentIndexChanged, this, &TwoDimStatisticsDlg::statsModeChanged);
    connect(materialMode, &QComboBox::currentIndexChanged, this, &TwoDimStatisticsDlg::materialModeChanged);
    connect(lengthMode, &QComboBox::currentIndexChanged, this, &TwoDimStatisticsDlg::lengthModeChanged);
    return grid;
}

QString TwoDimStatisticsDlg::commandName()
{
    return QStringLiteral("Substrel:2DStatistics");
}

void TwoDimStatisticsDlg::statsModeChanged(int index)
{
    // Disabling the tab keeps its contents, so the materials are still there when the user returns
    // to the grammage.
    tabs->setTabEnabled(1, index == 0);
}

void TwoDimStatisticsDlg::materialModeChanged(int index)
{
    materialIDs->setGUIMode(index == 0 ? Hidden : Active);
}

void TwoDimStatisticsDlg::lengthModeChanged(int index)
{
    length->setGUIMode(index == 0 ? Hidden : Active);
}

bool TwoDimStatisticsDlg::readFromMap(SettingsMap& map)
{
    m_group->read(map);
    // QComboBox signals an index only when it changes. If the stored mode equals the one already
    // selected, no slot runs, so the three are called here with the indices just loaded. They must
    // follow the group's read.
    materialModeChanged(materialMode->currentIndex());
    lengthModeChanged(lengthMode->currentIndex());
    statsModeChanged(statisticMode->currentIndex());
    // A map without a unit selects index 2.
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), 2));
    return true;
}

bool TwoDimStatisticsDlg::writeToMap(SettingsMap& map)
{
    m_group->write(map);
    // The unit is stored as the position in the box, not as a name, so reordering its entries
    // would change the meaning of stored settings.
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    return true;
}

void TwoDimStatisticsDlg::writeMaterialsToMap(SettingsMap& map)
{
    m_materials->dialogToMap(map);
}

bool TwoDimStatisticsDlg::checkInputs()
{
    // Cleared so that the group's messages from an earlier check do not mix with the new ones.
    message.clear();
    return m_group->check(message);
}

bool TwoDimStatisticsDlg::applySettings()
{
    // The materials are applied whichever statistic is chosen, even while the density tab is
    // disabled.
    m_materials->applyConstituentMaterials();
    return true;
}

}  // namespace tessaro
