/*
 * Converts between the number in the spin box and a stored value that does not depend on the unit.
 * Typing updates the stored value and emits it; choosing a unit only rewrites the number shown.
 */
#include "gui/widgets/EditDoubleComboBox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace tessaro {

EditDoubleComboBox::EditDoubleComboBox(const QString& label, int kind, QGridLayout* layout, int row, int column,
                                       QWidget* parent)
    : m_label(new QLabel(label, parent)), m_spin(new QDoubleSpinBox(parent)), m_units(new QComboBox(parent))
{
    m_spin->setDecimals(4);
    m_spin->setRange(0, 1000000);
    if (kind == 0) {
        m_units->addItem(QStringLiteral("ms"));
        m_factors.push_back(0.001);
        m_units->addItem(QStringLiteral("s"));
        m_factors.push_back(1.0);
    }
    layout->addWidget(m_label, row, column);
    layout->addWidget(m_spin, row, column + 1);
    layout->addWidget(m_units, row, column + 2);
    connect(m_spin, &QDoubleSpinBox::valueChanged, this, &EditDoubleComboBox::slotSpinValueChanged);
    connect(m_units, &QComboBox::currentIndexChanged, this, &EditDoubleComboBox::slotCurrentIndexChanged);
}

// An empty unit box has the index -1, which gives the neutral factor 1.
double EditDoubleComboBox::factor(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_factors.size()))
        return 1.0;
    return m_factors[static_cast<std::size_t>(index)];
}

void EditDoubleComboBox::slotSpinValueChanged(double value)
{
    m_value = value * factor(m_units->currentIndex());
    emit signalValueChanged(m_value);
}

void EditDoubleComboBox::slotCurrentIndexChanged(int index)
{
    // Blocked so that the four decimals of the box do not round the stored value: 0.04 ms is shown
    // as 0 in seconds, yet returns as 0.04 when "ms" is chosen again.
    const QSignalBlocker block(m_spin);
    m_spin->setValue(m_value / factor(index));
}

}  // namespace tessaro
