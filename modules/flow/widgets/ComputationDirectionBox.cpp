/*
 * Shows one check box each for X, Y and Z in a single row and carries their states to and from the
 * settings map. The index 0 to 2 ties a box to its letter, its column and its key, so these orders
 * must stay the same.
 */
#include "modules/flow/widgets/ComputationDirectionBox.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QCheckBox>
#include <QGridLayout>

namespace tessaro {

ComputationDirectionBox::ComputationDirectionBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Computation Directions"), parent)
{
    auto* grid = new QGridLayout(this);
    const char* const names[3] = {"X", "Y", "Z"};
    for (int d = 0; d < 3; ++d) {
        // Created without a parent: the grid is installed on this group box, so addWidget() makes
        // the group box the owner.
        m_boxes[std::size_t(d)] = new QCheckBox(QString::fromLatin1(names[d]));
        grid->addWidget(m_boxes[std::size_t(d)], 0, d, Qt::AlignHCenter);
    }
}

ComputationDirectionBox::~ComputationDirectionBox() = default;

void ComputationDirectionBox::write(SettingsMap& map)
{
    for (std::size_t d = 0; d < 3; ++d)
        map.put(keys::DirectionEnabled[d], m_boxes[d]->isChecked() ? 1 : 0);
}

void ComputationDirectionBox::read(SettingsMap& map)
{
    for (std::size_t d = 0; d < 3; ++d)
        m_boxes[d]->setChecked(map.getBool(keys::DirectionEnabled[d]));
}

void ComputationDirectionBox::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 2);
}

}  // namespace tessaro
