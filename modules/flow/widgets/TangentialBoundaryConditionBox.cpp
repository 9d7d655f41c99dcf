/*
 * Offers three radio buttons for the condition across the flow and maps the checked one to a word
 * in the settings. Writing spreads that word over several keys, while reading takes it back from
 * the first of them.
 */
#include "modules/flow/widgets/TangentialBoundaryConditionBox.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/flow/widgets/RadioChoice.h"

#include <QGridLayout>
#include <QRadioButton>

namespace tessaro {

TangentialBoundaryConditionBox::TangentialBoundaryConditionBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Boundary Conditions in Tangential Direction"), parent)
{
    // Adding the buttons to the box's layout makes them children of the box. Radio buttons with
    // the same parent exclude one another, so no button group is needed. None is checked at first.
    m_periodic = new QRadioButton(QStringLiteral("Periodic"));
    m_symmetric = new QRadioButton(QStringLiteral("Symmetric"));
    m_noSlip = new QRadioButton(QStringLiteral("No-Slip"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_periodic, 0, 0, Qt::AlignHCenter);
    grid->addWidget(m_symmetric, 0, 1, Qt::AlignHCenter);
    grid->addWidget(m_noSlip, 0, 2, Qt::AlignHCenter);
}

TangentialBoundaryConditionBox::~TangentialBoundaryConditionBox() = default;

void TangentialBoundaryConditionBox::write(SettingsMap& map)
{
    // The words must stay the same as in read(), or a saved choice would not be found again.
    const QString word =
        radiochoice::checkedWord({{m_periodic, "Periodic"}, {m_symmetric, "Symmetric"}, {m_noSlip, "NoSlip"}});
    for (const QString& key : keys::TangentialBc)
        map.put(key, word);
}

void TangentialBoundaryConditionBox::read(SettingsMap& map)
{
    // Keys that differ from the first are not noticed, and the next write() gives them all one
    // word.
    radiochoice::select({{m_periodic, "Periodic"}, {m_symmetric, "Symmetric"}, {m_noSlip, "NoSlip"}},
                        map.getString(keys::TangentialBc[0]));
}

void TangentialBoundaryConditionBox::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column);
}

}  // namespace tessaro
