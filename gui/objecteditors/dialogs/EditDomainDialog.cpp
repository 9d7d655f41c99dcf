/*
 * Edits one domain through a DomainWidget and a unit box that inform each other by signals: the
 * box passes on its unit, the widget its voxel length. buildWidgets creates both and has to run
 * before the map methods, which use them. writeToMap stores the widget's state together with the
 * unit index.
 */
#include "gui/objecteditors/dialogs/EditDomainDialog.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/inputs/LengthUnitBox.h"
#include "structure/objects/Domain.h"

#include <QGridLayout>

namespace tessaro {

EditDomainDialog::EditDomainDialog() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Edit Domain Options"));
    createButtons();
    loadCurrentSettings();
}

EditDomainDialog::~EditDomainDialog() = default;

QLayout* EditDomainDialog::buildWidgets()
{
    unitBox = new LengthUnitBox(true, false);
    domain = new DomainWidget(true, true);
    domain->setMaterialChooserVisible(true);
    domain->setOverlapVisible(true);
    domain->setHollowMaterialVisible(true);
    auto* grid = new QGridLayout;
    grid->addWidget(unitBox, 0, 1, Qt::AlignRight);
    grid->addWidget(domain, 1, 0, 1, 2);
    connect(unitBox, &LengthUnitBox::unitChanged, domain, &DomainWidget::setUnit);
    // The unit "Voxel" counts in the domain's own voxels.
    connect(domain, &DomainWidget::voxelLength, unitBox, &LengthUnitBox::setVoxelLength);
    return grid;
}

bool EditDomainDialog::readFromMap(SettingsMap& map)
{
    const int unit = map.getInt(QStringLiteral("Unit"), unitBox->currentIndex());
    domain->readFromMap(map);
    // The domain in memory is applied after the map, so it takes precedence over the stored
    // values.
    if (const Domain* inMemory = TS::instance().getDomain())
        domain->setDomain(*inMemory);
    // Selected last, so that a change of unit reaches the domain widget when its values are
    // already loaded.
    unitBox->setCurrentIndex(unit);
    return true;
}

bool EditDomainDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    domain->writeToMap(map);
    return true;
}

}  // namespace tessaro
