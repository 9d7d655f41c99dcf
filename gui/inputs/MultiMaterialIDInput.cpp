/*
 * Keeps a set of material IDs as the check states of a 16-row item model, which is the only place
 * the set is stored. Row and ID are the same number, so checkedIDs and setChecked translate
 * between the rows and a list, and write and read pass that list to and from the map. The closed
 * combo is painted by hand from the checked rows, since the base class would show the current item
 * instead.
 */
#include "gui/inputs/MultiMaterialIDInput.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/MaterialIcon.h"
#include "gui/util/TextMetrics.h"
#include "view/state/ColorOptions.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>

namespace tessaro {

namespace {

// Guards each index that comes from outside before it reaches the items vector, which is not
// range-checked.
bool validId(int id)
{
    return id >= 0 && id < TS::MaterialCount;
}

}  // namespace

MultiMaterialIDInput::MultiMaterialIDInput(InputGroup* group, const QString& labelText, const QString& keyText,
                                           const QString& toolTip)
    : MaterialComboInput(group, labelText, keyText, toolTip)
{
    model = new QStandardItemModel(TS::MaterialCount, 1, this);
    for (int id = 0; id < TS::MaterialCount; ++id) {
        auto* item = new QStandardItem(QIcon(makeMaterialIcon(id)), structureMaterial(id).displayName(false));
        // Without the selectable flag a row serves for ticking, not for being picked as the one
        // current item.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // A view draws a check box only for items that hold check state data, so even the
        // unchecked state is set explicitly.
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        model->setItem(id, 0, item);
        items.push_back(item);
    }
    setModel(model);
    setIconSize(getNumberLabelSize());
    connect(&TS::instance(), &TS::MaterialsChanged, this, &MultiMaterialIDInput::slotColorsChanged);
    connect(&ColorOptions::instance().colors, &TSColors::changed, this, &MultiMaterialIDInput::slotColorsChanged);
    // The closed combo shows the checked IDs, so it repaints on every tick.
    connect(model, &QStandardItemModel::itemChanged, this, [this] { update(); });
}

MultiMaterialIDInput::MultiMaterialIDInput(const QString& labelText, const QString& keyText, const QString& toolTip)
    : MultiMaterialIDInput(nullptr, labelText, keyText, toolTip)
{
}

MultiMaterialIDInput::MultiMaterialIDInput(const QString& labelText, const QString& keyText, const QString& toolTip,
                                           const std::vector<int>& checkedIDs)
    : MultiMaterialIDInput(nullptr, labelText, keyText, toolTip)
{
    setChecked(checkedIDs);
}

std::vector<int> MultiMaterialIDInput::checkedIDs() const
{
    std::vector<int> ids;
    // Scanning by ID makes the result ascending and free of duplicates, whatever the order of
    // ticking: 7 ticked before 2 gives {2, 7}.
    for (int id = 0; id < TS::MaterialCount; ++id) {
        if (items[id]->checkState() == Qt::Checked)
            ids.push_back(id);
    }
    return ids;
}

void MultiMaterialIDInput::setChecked(const std::vector<int>& ids)
{
    // Clearing first makes the list replace the old set instead of adding to it. With 4 checked,
    // the list {2, 2, 99} leaves only 2 checked.
    for (QStandardItem* item : items)
        item->setCheckState(Qt::Unchecked);
    for (int id : ids) {
        if (validId(id))
            items[id]->setCheckState(Qt::Checked);
    }
}

void MultiMaterialIDInput::write(SettingsMap& map)
{
    const std::vector<int> ids = checkedIDs();
    map.put(key, std::vector<std::int32_t>(ids.begin(), ids.end()));
}

void MultiMaterialIDInput::read(SettingsMap& map)
{
    const std::vector<std::int32_t> ids = map.getIntVector(key);
    setChecked(std::vector<int>(ids.begin(), ids.end()));
}

QString MultiMaterialIDInput::closedText() const
{
    QStringList parts;
    for (int id : checkedIDs())
        parts << QString::number(id);
    return parts.isEmpty() ? QStringLiteral("<none>") : parts.join(QStringLiteral(", "));
}

// Moves the current row and recolours the mirror; the check states, and so the stored set, stay as
// they are.
void MultiMaterialIDInput::setCurrentIndex(int index)
{
    if (!validId(index))
        return;
    QComboBox::setCurrentIndex(index);
    updateMirror(index);
}

void MultiMaterialIDInput::slotColorsChanged()
{
    // Each setData can emit itemChanged and ask for a repaint, up to 32 for one colour change. The
    // closed combo shows only ID numbers, which do not change here.
    const bool blocked = model->blockSignals(true);
    for (int id = 0; id < TS::MaterialCount; ++id) {
        items[id]->setData(QIcon(makeMaterialIcon(id)), Qt::DecorationRole);
        items[id]->setData(structureMaterial(id).displayName(false), Qt::DisplayRole);
    }
    // Restores the earlier state rather than false, so a block set by a caller stays in force.
    model->blockSignals(blocked);
}

void MultiMaterialIDInput::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(palette().currentColorGroup(), QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // initStyleOption has filled in the current item's text and icon; both are replaced before the
    // style draws the frame and then the label over it.
    option.currentText = closedText();
    option.currentIcon = QIcon();
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
}

void MultiMaterialIDInput::updateFixedMirror()
{
    if (validId(currentIndex()))
        updateMirror(currentIndex());
}

}  // namespace tessaro
