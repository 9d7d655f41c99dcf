/*
 * Shows the parameters of a new empty structure as a unit box above a domain widget. Choosing a
 * unit is passed on to the widget, which changes how its lengths are shown. Reading and writing
 * use the same settings map, so the unit index is kept next to the domain's own values.
 */
#include "app/generalcommands/dialogs/MakeEmptyGeometryDlg.h"

#include "core/startup/MessageBox.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/inputs/LengthUnitBox.h"

#include <QGridLayout>

namespace tessaro {

MakeEmptyGeometryDlg::MakeEmptyGeometryDlg()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Voxel Geometry Parameters"));
    createButtons();
    loadCurrentSettings();
}

MakeEmptyGeometryDlg::~MakeEmptyGeometryDlg() = default;

QString MakeEmptyGeometryDlg::commandName()
{
    return QStringLiteral("Tessaro:MakeEmptyGeometry");
}

QLayout* MakeEmptyGeometryDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    unitBox = new LengthUnitBox(false, false);
    domainWidget = new DomainWidget(true, true);
    domainWidget->setMaterialChooserVisible(true);
    grid->addWidget(unitBox, 0, 0, Qt::AlignRight);
    grid->addWidget(domainWidget, 1, 0);
    // Connected as soon as both widgets exist, so a unit restored by readFromMap() reaches the
    // domain widget the same way as one the user picks.
    connect(unitBox, &LengthUnitBox::unitChanged, domainWidget, &DomainWidget::setUnit);
    return grid;
}

bool MakeEmptyGeometryDlg::readFromMap(SettingsMap& map)
{
    // Needs the widgets from buildWidgets(); both pointers are null before it has run.
    domainWidget->readFromMap(map);
    // An index the box does not have would leave it without a unit.
    const int unit = map.getInt(keys::Unit);
    if (unit >= 0 && unit < unitBox->count())
        unitBox->setCurrentIndex(unit);
    return true;
}

bool MakeEmptyGeometryDlg::writeToMap(SettingsMap& map)
{
    map.put(keys::Unit, unitBox->currentIndex());
    domainWidget->writeToMap(map);
    return true;
}

// The domain is checked when the command runs; OK stores whatever was entered.
bool MakeEmptyGeometryDlg::checkInputs()
{
    message.clear();
    return true;
}

}  // namespace tessaro
