/*
 * Offers three criteria for deleting objects, each a switch with a value beside it. The list of
 * types is collected from the objects in memory while the widgets are built; after that the
 * InputGroup does the reading, writing and checking. The group is created in buildWidgets, which
 * has to run before the other methods.
 */
#include "gui/objecteditors/dialogs/TadDeleteDialog.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/objects/BaseTAD.h"

#include <QGridLayout>
#include <QStringList>

namespace tessaro {

namespace {

// The type names in memory in the order of first appearance.
QString typesInMemory()
{
    const std::vector<BaseTAD*> inMemory = getTadObjects();
    QStringList types;
    // Leaves before the progress entry is pushed, so that push and pop stay paired. The combo box
    // then gets an empty list.
    if (inMemory.empty())
        return {};
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Find tad-Types in Memory"), std::int64_t(inMemory.size()));
    for (std::size_t i = 0; i < inMemory.size(); ++i) {
        progress.setValue(std::int64_t(i));
        const QString name = inMemory[i]->typeName();
        // Keeps each name once and in order of first appearance: objects of types A, B, A give
        // "A;B".
        if (!types.contains(name))
            types << name;
    }
    // The entry pushed above has to be popped again, or it would remain on the shared progress
    // object.
    progress.finish();
    progress.pop();
    return types.join(QLatin1Char(';'));
}

}  // namespace

TadDeleteDialog::TadDeleteDialog() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("TAD Delete"));
    createButtons();
    loadCurrentSettings();
}

TadDeleteDialog::~TadDeleteDialog() = default;

QLayout* TadDeleteDialog::buildWidgets()
{
    group = new InputGroup(this);
    // The switch has the label and the value input next to it has an empty one, so each row of the
    // grid reads as one criterion. Both have their own settings key.
    deleteMaterialId = new BoolInput(group, QStringLiteral("Delete Objects with MaterialID"),
                                     QStringLiteral("DeleteMaterialID"), QString());
    materialId = new MaterialIDInput(group, QString(), QStringLiteral("MaterialID"), QString());
    deleteMaterial = new BoolInput(group, QStringLiteral("Delete Objects with Material"),
                                   QStringLiteral("DeleteMaterial"), QString());
    material = new MaterialChooserInput(group, QString(), QStringLiteral("Material"), false, true, true, true,
                                        QString());
    deleteType = new BoolInput(group, QStringLiteral("Delete Objects with Type"), QStringLiteral("DeleteType"),
                               QString());
    // Collected once and passed for both list arguments of the combo box, so the two lists agree
    // in length and order.
    const QString types = typesInMemory();
    type = new ComboInput(group, QString(), QStringLiteral("Type"), types, types, QString());
    auto* grid = new QGridLayout;
    // Switches go into column 0 and their values into column 2, one criterion per row.
    deleteMaterialId->addToLayout(grid, 0, 0);
    materialId->addToLayout(grid, 0, 2);
    deleteMaterial->addToLayout(grid, 1, 0);
    material->addToLayout(grid, 1, 2);
    deleteType->addToLayout(grid, 2, 0);
    type->addToLayout(grid, 2, 2);
    return grid;
}

bool TadDeleteDialog::readFromMap(SettingsMap& map)
{
    group->read(map);
    return true;
}

bool TadDeleteDialog::writeToMap(SettingsMap& map)
{
    group->write(map);
    return true;
}

bool TadDeleteDialog::checkInputs()
{
    return group->check(message);
}

}  // namespace tessaro
