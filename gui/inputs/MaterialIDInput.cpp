/*
 * Offers the material IDs as combo rows whose index is the ID itself, so write and read pass the
 * index straight through. Picks made by code go through setCurrentIndex, which also refreshes the
 * mirror.
 */
#include "gui/inputs/MaterialIDInput.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/MaterialIcon.h"
#include "gui/util/TextMetrics.h"

namespace tessaro {

MaterialIDInput::MaterialIDInput(InputGroup* group, const QString& labelText, const QString& keyText,
                                 const QString& toolTip)
    : MaterialComboInput(group, labelText, keyText, toolTip)
{
    addItems16();
}

MaterialIDInput::MaterialIDInput(const QString& labelText, const QString& keyText, const QString& toolTip)
    : MaterialIDInput(nullptr, labelText, keyText, toolTip)
{
}

void MaterialIDInput::addItems16()
{
    // Items first: the icon size builds the popup view, and every item added
    // after that restarts the view's layout timer.
    for (int id = 0; id < TS::MaterialCount; ++id)
        addItem(QIcon(makeMaterialIcon(id)), QStringLiteral(" ") + structureMaterial(id).displayName(true));
    setIconSize(getNumberLabelSize());
}

void MaterialIDInput::write(SettingsMap& map)
{
    map.put(key, currentIndex());
}

void MaterialIDInput::read(SettingsMap& map)
{
    setCurrentIndex(map.getInt(key));
}

// Hides the non-virtual base method. An index without an item, such as -1 or 16, leaves pick and
// mirror as they were.
void MaterialIDInput::setCurrentIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    QComboBox::setCurrentIndex(index);
    updateMirror(index);
}

void MaterialIDInput::updateMaterialIDs()
{
    // The pick is saved first because clear() resets the index to -1.
    const int current = currentIndex();
    clear();
    addItems16();
    if (current >= 0)
        setCurrentIndex(current);
}

void MaterialIDInput::updateFixedMirror()
{
    // A pick made by the user bypasses the setCurrentIndex above, so the mirror is brought up to
    // date here.
    if (currentIndex() >= 0)
        updateMirror(currentIndex());
}

}  // namespace tessaro
