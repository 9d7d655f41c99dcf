/*
 * Keeps a check box and its disabled mirror in step and moves the state to and from a settings
 * map. Both occupy the same grid cells, so setGUIMode() must leave at most one of them visible.
 * Reading goes through this class's setChecked(), which also updates the mirror.
 */
#include "gui/inputs/BoolInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/ModeToggles.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace tessaro {

BoolInput::BoolInput(InputGroup* group, const QString& label, const QString& keyStr, const QString& toolTip)
{
    init(label, keyStr, toolTip);
    if (group)
        group->add(this);
}

BoolInput::BoolInput(const QString& label, const QString& keyStr, const QString& toolTip)
{
    init(label, keyStr, toolTip);
}

BoolInput::~BoolInput()
{
    // The guard is a QPointer and turns null once the mirror is destroyed, so a mirror already
    // deleted elsewhere is not deleted again.
    deleteUnplacedPart(m_mirrorGuard);
}

void BoolInput::init(const QString& label, const QString& keyStr, const QString& toolTip)
{
    setText(label);
    key = keyStr;
    setToolTip(toolTip);
    mirror = new QCheckBox(label);
    mirror->setEnabled(false);
    mirror->setToolTip(toolTip);
    m_mirrorGuard = mirror;
    setFixed(isChecked());
}

void BoolInput::write(SettingsMap& map)
{
    map.put(key, isChecked());
}

void BoolInput::read(SettingsMap& map)
{
    setChecked(map.getBool(key));
}

void BoolInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(this), row, column, 1, 3);
    grid->addLayout(makeLayout(mirror), row, column, 1, 3);
    mirror->setVisible(false);
}

void BoolInput::setGUIMode(Mode mode)
{
    setPartVisible(this, true);
    mirror->setVisible(false);
    if (mode == Fixed) {
        QCheckBox::setVisible(false);
        setPartVisible(mirror, true);
        // A user's click does not pass through this class's setChecked(), so the mirror may lag
        // behind until it is refreshed here.
        setFixed(isChecked());
    }
    setPalette(makeInactiveEditPalette(mode));
    // Has to come after the start of this method, which shows the box for every mode.
    if (mode == Hidden)
        QCheckBox::setVisible(false);
}

void BoolInput::setChecked(bool checked)
{
    // The box changes first because setFixed() takes its colours from isChecked(), not from its
    // argument.
    QCheckBox::setChecked(checked);
    setFixed(checked);
}

void BoolInput::setFixed(bool checked)
{
    mirror->setChecked(checked);
    QPalette p = mirror->palette();
    const QColor window = p.color(QPalette::Window);
    const QColor ownText = palette().color(QPalette::WindowText);
    // The mirror is disabled and so is drawn with the Disabled group; setting all three keeps its
    // look the same in any state.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (isChecked()) {
            p.setBrush(group, QPalette::Text, QBrush(Qt::darkGreen));
            p.setBrush(group, QPalette::Base, QBrush(window));
            p.setBrush(group, QPalette::Shadow, QBrush(window));
        } else {
            p.setBrush(group, QPalette::Shadow, QBrush(Qt::darkRed));
            p.setBrush(group, QPalette::Base, QBrush(window));
        }
        p.setBrush(group, QPalette::WindowText, QBrush(ownText));
    }
    mirror->setPalette(p);
}

TESSARO_DEFINE_MODE_TOGGLES(BoolInput)

}  // namespace tessaro
