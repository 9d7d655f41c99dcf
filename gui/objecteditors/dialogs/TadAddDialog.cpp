/*
 * Combines an editor for new objects with the options of the domain that will hold them, on two
 * tabs under one unit box. The checkbox for keeping the current structure drives the domain widget
 * through currentChanged. Loading has a fixed order: domain, objects, checkbox, then unit, so that
 * the signals of the last two meet widgets that are already filled.
 */
#include "gui/objecteditors/dialogs/TadAddDialog.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/objecteditors/TadSingleObjectWidget.h"
#include "structure/grid/VG.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QTabWidget>

namespace tessaro {

TadAddDialog::TadAddDialog() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Create / Add Tad Options"));
    createButtons();
    loadCurrentSettings();
}

TadAddDialog::~TadAddDialog() = default;

QLayout* TadAddDialog::buildWidgets()
{
    unitBox = new LengthUnitBox(true, false);
    objects = new TadSingleObjectWidget(false, 1);
    addToCurrent = new QCheckBox(QStringLiteral("Add to Current Structure"));
    domain = new DomainWidget(true, true);
    domain->setMaterialChooserVisible(true);
    domain->setOverlapVisible(true);

    auto* tabs = new QTabWidget;
    tabs->addTab(objects, QStringLiteral("Create / Add Tad Objects"));
    auto* general = new QWidget;
    auto* generalGrid = new QGridLayout(general);
    generalGrid->addWidget(addToCurrent, 0, 0);
    auto* domainBox = new QGroupBox(QStringLiteral("Domain"));
    (new QGridLayout(domainBox))->addWidget(domain, 0, 0);
    generalGrid->addWidget(domainBox, 1, 0);
    tabs->addTab(general, QStringLiteral("General Options"));

    auto* grid = new QGridLayout;
    grid->addWidget(unitBox, 0, 0, Qt::AlignRight);
    grid->addWidget(tabs, 1, 0);
    // Both tabs share the one unit box, so a change of unit reaches the objects and the domain
    // alike.
    connect(unitBox, &LengthUnitBox::unitChanged, objects, &TadSingleObjectWidget::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, domain, &DomainWidget::setUnit);
    connect(addToCurrent, &QCheckBox::toggled, this, &TadAddDialog::currentChanged);
    return grid;
}

void TadAddDialog::currentChanged(bool on)
{
    domain->useCurrentStructure(on, true);
}

bool TadAddDialog::readFromMap(SettingsMap& map)
{
    bool keep = map.getBool(QStringLiteral("KeepStructure"), false);
    domain->readFromMap(map);
    // A failure ends the loading here: the domain has been read by then, but the checkbox and the
    // unit keep their former state.
    if (!objects->readFromMap(map, message))
        return false;
    // Adding needs a structure in memory. Without one the box is disabled and unchecked, even if
    // the map holds KeepStructure as true.
    const bool present = TS::instance().getVG() != nullptr;
    addToCurrent->setEnabled(present);
    if (!present)
        keep = false;
    // If this changes the state, toggled calls currentChanged, which acts on the domain widget
    // after its values were read.
    addToCurrent->setChecked(keep);
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), unitBox->currentIndex()));
    return true;
}

bool TadAddDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    map.put(QStringLiteral("KeepStructure"), addToCurrent->isChecked());
    domain->writeToMap(map);
    objects->writeToMap(map);
    return true;
}

bool TadAddDialog::checkInputs()
{
    return domain->check(message);
}

}  // namespace tessaro
