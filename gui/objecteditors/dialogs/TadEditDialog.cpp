/*
 * Edits the objects in memory without touching them: deletions, material changes and changed
 * objects are collected in lists and written to the settings map. The lists are keyed by object
 * number, which starts at 1 and does not depend on the rows shown. Only the range from first to
 * last is displayed, so objectNumber turns a row into a number when an edit arrives, and
 * showTadData turns numbers back into rows when it applies the edits to a new range. Reset empties
 * the lists and rebuilds the rows.
 */
#include "gui/objecteditors/dialogs/TadEditDialog.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/objecteditors/TadSingleObjectWidget.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/BaseTAD.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>

#include <algorithm>

namespace tessaro {

namespace {

// Largest number of objects listed when the dialog opens; with more objects than this, the range
// row appears.
constexpr int shownAtOnce = 1000;

QString numberList(const std::vector<int>& numbers)
{
    // An empty list is written as the word NONE, otherwise the numbers are joined by commas: 3 and
    // 8 give "3,8".
    if (numbers.empty())
        return QStringLiteral("NONE");
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

int objectsInMemory()
{
    return static_cast<int>(getTadObjects().size());
}

}  // namespace

TadEditDialog::TadEditDialog() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("TAD Object Modification"));
    createButtons();
    loadCurrentSettings();
}

TadEditDialog::~TadEditDialog() = default;

QLayout* TadEditDialog::buildWidgets()
{
    unitBox = new LengthUnitBox(true, false);
    objects = new TadSingleObjectWidget(true, 1);
    auto* reset = new QPushButton(QStringLiteral("Reset"));
    auto* grid = new QGridLayout;
    grid->addWidget(unitBox, 0, 3, Qt::AlignRight);
    grid->addWidget(objects, 1, 0, 1, 4);
    grid->addWidget(reset, 2, 3);
    connect(reset, &QPushButton::clicked, this, &TadEditDialog::resetTad);
    connect(objects, &TadSingleObjectWidget::deleteDemanded, this, &TadEditDialog::removeTad);
    connect(objects, &TadSingleObjectWidget::materialChanged, this, &TadEditDialog::changeTadMaterialID);
    connect(objects, &TadSingleObjectWidget::objectEdited, this, &TadEditDialog::changeTadObject);
    connect(unitBox, &LengthUnitBox::unitChanged, objects, &TadSingleObjectWidget::setUnit);

    const int n = objectsInMemory();
    rangeRow = new QWidget;
    auto* range = new QGridLayout(rangeRow);
    auto* show = new QPushButton(QStringLiteral("Show Objects"));
    firstBox = new QSpinBox;
    // The first number ends at n - 1 because showSelectedTad wants it below the last one. The max
    // keeps the range valid for zero or one object.
    firstBox->setRange(1, std::max(1, n - 1));
    firstBox->setValue(1);
    lastBox = new QSpinBox;
    lastBox->setRange(1, std::max(1, n));
    // The spin box limits this to its range: with 300 objects it shows 300, with 5000 it shows
    // 1000.
    lastBox->setValue(shownAtOnce);
    countLabel = new QLabel(QStringLiteral("(Number of Objects: %1)").arg(n));
    range->addWidget(show, 0, 0);
    range->addWidget(firstBox, 0, 1);
    range->addWidget(new QLabel(QStringLiteral("-")), 0, 2);
    range->addWidget(lastBox, 0, 3);
    range->addWidget(countLabel, 0, 4);

    // showTadData below depends on first and last, so they have to be set before it is called.
    first = 1;
    last = n;
    if (n > shownAtOnce) {
        last = shownAtOnce;
        grid->addWidget(rangeRow, 2, 0);
    } else {
        // The row is not put into the layout here, so the dialog becomes its parent and thereby
        // its owner.
        rangeRow->setParent(this);
        rangeRow->hide();
    }
    connect(show, &QPushButton::clicked, this, &TadEditDialog::showSelectedTad);
    showTadData();
    return grid;
}

void TadEditDialog::showTadData()
{
    const std::vector<int> ids = getTadMaterialIds();
    // The list keeps copies: it builds a row's widgets only when the row is
    // shown, and the objects in memory may be replaced before that.
    std::vector<std::unique_ptr<BaseTAD>> shown;
    {
        const std::vector<BaseTAD*> inMemory = getTadObjects();
        if (inMemory.empty())
            return;
        // Object numbers start at 1 and the vector at 0, hence k - 1. The second condition guards
        // against a range that reaches past the objects now in memory.
        for (int k = first; k <= last && k <= int(inMemory.size()); ++k) {
            const BaseTAD* object = inMemory[std::size_t(k - 1)];
            // An object edited earlier is shown in its edited form, so edits survive a change of
            // range. The two lists are parallel: changedObjects[i] belongs to changedNumbers[i].
            for (std::size_t i = 0; i < changedNumbers.size(); ++i) {
                if (changedNumbers[i] == k) {
                    logDebug("Object number %d was changed.\n", k);
                    object = changedObjects[i].get();
                }
            }
            shown.push_back(object ? object->clone() : nullptr);
        }
    }
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Add tad-Objects to Dialog"), last - first + 1);
    QString problems;
    for (int k = first; k < first + int(shown.size()); ++k) {
        progress.setValue(k - first);
        std::unique_ptr<BaseTAD>& object = shown[std::size_t(k - first)];
        // Objects beyond the end of the ID list get material ID 0.
        const int id = k - 1 < int(ids.size()) ? ids[std::size_t(k - 1)] : 0;
        // Taken before the object is moved into the list, since the warning below still needs the
        // name.
        const QString type = object ? object->typeName() : QString();
        if (!objects->addObjectWhenShown(std::move(object), id, false)) {
            problems += QStringLiteral("Tad object %1 with type %2 can not be shown in the GUI!\n").arg(k).arg(type);
            messageBoxWarning(this, QStringLiteral("warning"), problems);
            // The gap keeps row r standing for object first + r.
            objects->addGapRow(QStringLiteral("Object %1: type has no editor").arg(k));
        }
    }
    progress.finish();
    progress.pop();
    objects->setRowNumbering(first);
    // Applies the stored material changes to the new rows. With first = 1001 and last = 2000,
    // object 1005 is row 4, while object 7 gives row -994 and is skipped; its change stays stored
    // for when it is shown.
    for (std::size_t i = 0; i < materialNumbers.size(); ++i) {
        const int row = materialNumbers[i] - first;
        if (row >= 0 && row <= last - first)
            objects->setMaterialID(row, materialIds[i]);
    }
    // Rows of objects already marked for deletion are disabled again, as the rebuilt list knows
    // nothing of them.
    for (int number : removed) {
        const int row = number - first;
        if (row >= 0 && row <= last - first)
            objects->disableRow(row);
    }
}

void TadEditDialog::showSelectedTad()
{
    // Equal numbers are refused too, so a chosen range covers at least two objects. On refusal the
    // range and the rows stay unchanged.
    if (firstBox->value() < lastBox->value()) {
        first = firstBox->value();
        last = lastBox->value();
        objects->hide();
        // showTadData appends rows, so the old ones have to go first. The edit lists are kept, and
        // the list is hidden during the rebuild.
        objects->clear(true);
        showTadData();
        objects->show();
    } else {
        messageBoxCritical(this, QStringLiteral("Error"),
                           QStringLiteral("The upper object index must be larger than the lower!"));
    }
}

int TadEditDialog::objectNumber(int row) const
{
    // Returns 0 for a row without an object, which is unambiguous because numbers start at 1. With
    // first = 1001, row 4 is object 1005.
    if (row < 0 || row >= objectsInMemory() || row >= objects->rowCount())
        return 0;
    return first + row;
}

void TadEditDialog::removeTad(int row)
{
    const int number = objectNumber(row);
    if (number == 0)
        return;
    logDebug("Delete object %d from row %d.\n", number, row);
    // Only the number is noted and the row disabled. The row stays in place, so the rows below it
    // still match their object numbers.
    removed.push_back(number);
    objects->disableRow(row);
}

void TadEditDialog::changeTadMaterialID(int row)
{
    const int number = objectNumber(row);
    if (number == 0)
        return;
    logDebug("Change material of object %d from row %d.\n", number, row);
    const int id = objects->materialID(row);
    // Each object has at most one entry, so a second change replaces the first ID. The base of a
    // reverse iterator points one past the element found, hence the - 1: for 7 in 4, 7, 9 the
    // distance is 2 and the index 1.
    const auto it = std::find(materialNumbers.rbegin(), materialNumbers.rend(), number);
    if (it != materialNumbers.rend())
        materialIds[std::size_t(std::distance(materialNumbers.begin(), it.base()) - 1)] = id;
    else {
        // Both lists grow together, because an ID belongs to the number at the same index.
        materialNumbers.push_back(number);
        materialIds.push_back(id);
    }
    logDebug("Object %d: Change material to %d.\n", number, id);
}

void TadEditDialog::changeTadObject(int row)
{
    const int number = objectNumber(row);
    if (number == 0)
        return;
    logDebug("Change object %d from row %d.\n", number, row);
    // The row is turned into settings, and the object factory builds a separate object from them;
    // the one in memory is not changed.
    SettingsMap block;
    objects->rowToMap(row, block);
    QString errors;
    std::unique_ptr<BaseTAD> copy = createTAD(block, errors);
    // If no object results, an earlier change of the same object stays in the list.
    if (!copy)
        return;
    // Same search as for the materials: a repeated edit replaces the stored object, so each number
    // occurs once.
    const auto it = std::find(changedNumbers.rbegin(), changedNumbers.rend(), number);
    if (it != changedNumbers.rend()) {
        changedObjects[std::size_t(std::distance(changedNumbers.begin(), it.base()) - 1)] = std::move(copy);
    } else {
        changedNumbers.push_back(number);
        changedObjects.push_back(std::move(copy));
    }
}

void TadEditDialog::resetTad()
{
    // All five lists are emptied together, as the parallel ones must keep equal lengths. Then the
    // rows are rebuilt from memory for the range still selected.
    removed.clear();
    materialNumbers.clear();
    materialIds.clear();
    changedNumbers.clear();
    changedObjects.clear();
    objects->hide();
    objects->clear(true);
    showTadData();
    objects->show();
}

bool TadEditDialog::readFromMap(SettingsMap& map)
{
    // Only the unit is taken from the map; the edit lists are written but not read back.
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), unitBox->currentIndex()));
    return true;
}

bool TadEditDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    // The numbers are positions in memory counted from 1, whatever range was shown. Index and ID
    // lists match by position: "3,8" with "1,4" gives object 3 the material 1 and object 8 the
    // material 4.
    map.put(QStringLiteral("RemoveTadObjects"), numberList(removed));
    map.put(QStringLiteral("ChangeMaterialIndex"), numberList(materialNumbers));
    map.put(QStringLiteral("ChangeToMaterialID"), numberList(materialIds));
    map.put(QStringLiteral("ChangeObjectIndex"), numberList(changedNumbers));
    for (std::size_t i = 0; i < changedObjects.size(); ++i) {
        // The block number is the position in ChangeObjectIndex, not the object number: for "5,2",
        // Object1 holds object 5 and Object2 holds object 2. Each push needs its pop, or the next
        // block would be nested in this one.
        map.push(QStringLiteral("Object%1").arg(i + 1));
        changedObjects[i]->writeToMap(map);
        map.pop(1);
    }
    return true;
}

}  // namespace tessaro
