/*
 * Builds three mutually exclusive radio buttons and carries the choice to and from a settings map.
 * The visible label doubles as the stored value, so rewording or translating one stops read() from
 * matching maps written earlier.
 */
#include "modules/elasticity/widgets/BoundaryInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace tessaro {

namespace {
const QString kBoundaryKey = QStringLiteral("BoundaryConditionType");
}

BoundaryInput::BoundaryInput(InputGroup* group, QWidget* parent, bool allowMixed, bool allowPeriodic,
                             bool allowDirichlet)
    : QObject(parent)
{
    // The button group belongs to this object, but the buttons are children of the parent widget.
    auto* exclusive = new QButtonGroup(this);
    const QString texts[3] = {QStringLiteral("Mixed"), QStringLiteral("Periodic"), QStringLiteral("Dirichlet")};
    const bool allowed[3] = {allowMixed, allowPeriodic, allowDirichlet};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QRadioButton(texts[i], parent);
        m_buttons[i]->setEnabled(allowed[i]);
        exclusive->addButton(m_buttons[i], i);
    }
    // With only Periodic and Dirichlet allowed this picks index 1; with none allowed it still
    // checks 2, so checkedText() has a label to return.
    m_buttons[allowMixed ? 0 : allowPeriodic ? 1 : 2]->setChecked(true);
    if (group)
        group->add(this);
}

BoundaryInput::~BoundaryInput() = default;

QString BoundaryInput::checkedText() const
{
    for (QRadioButton* b : m_buttons)
        if (b->isChecked())
            return b->text();
    return QString();
}

void BoundaryInput::write(SettingsMap& map)
{
    map.put(kBoundaryKey, checkedText(), QString());
}

void BoundaryInput::read(SettingsMap& map)
{
    const QString value = map.getString(kBoundaryKey);
    // Checking the match unchecks the previous button through the exclusive group.
    for (QRadioButton* b : m_buttons)
        if (b->text() == value)
            b->setChecked(true);
}

void BoundaryInput::addToLayout(QGridLayout* grid, int row, int column)
{
    // Takes three adjacent cells: column 1 fills 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        grid->addWidget(m_buttons[i], row, column + i);
}

}  // namespace tessaro
