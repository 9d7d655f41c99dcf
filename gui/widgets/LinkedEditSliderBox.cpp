/*
 * Joins two integer boxes so that the first stays below the second. A change in either box runs
 * its slot, which moves the other box when the two meet or cross, and then emits the pair read
 * back from both boxes. m_report silences the slot that the moved box triggers in turn.
 */
#include "gui/widgets/LinkedEditSliderBox.h"

#include "gui/widgets/EditSliderBox.h"

#include <QSpinBox>

namespace tessaro {

LinkedEditSliderBox::LinkedEditSliderBox(const QString& firstLabel, const QString& secondLabel,
                                         QGridLayout* layout, int row, int column, bool withSlider, QWidget* parent,
                                         int gap, bool firstOnTop)
    : m_first(std::make_unique<EditSliderBox>(firstLabel, layout, firstOnTop ? row : row + 1, column, withSlider,
                                              parent, nullptr, true)),
      m_second(std::make_unique<EditSliderBox>(secondLabel, layout, firstOnTop ? row + 1 : row, column,
                                               withSlider, parent, nullptr, true)),
      m_gap(gap)
{
    connect(m_first.get(), &EditSliderBox::signalValueChanged, this, &LinkedEditSliderBox::slotValueChanged1);
    connect(m_second.get(), &EditSliderBox::signalValueChanged, this, &LinkedEditSliderBox::slotValueChanged2);
}

// The unique_ptr members need the complete EditSliderBox to delete it, which the header does not
// have.
LinkedEditSliderBox::~LinkedEditSliderBox() = default;

void LinkedEditSliderBox::setLabels(const QString& first, const QString& second)
{
    m_first->setLabel(first);
    m_second->setLabel(second);
}

void LinkedEditSliderBox::setToolTips(const QString& first, const QString& second)
{
    m_first->setToolTip(first);
    m_second->setToolTip(second);
}

// The switch is restored rather than set, so that the push of a nested call
// cannot report before the outer one does.
void LinkedEditSliderBox::slotValueChanged1(int value)
{
    // The gap is the distance after a push, not a minimum distance kept at other times. With a gap
    // of 5 and the pair 3 and 8, moving the first to 7 leaves 8 alone, while moving it to 8 sends
    // the second to 13.
    if (value >= m_second->getValue()) {
        const bool report = m_report;
        m_report = false;
        m_second->spinBox()->setValue(value + m_gap);
        m_report = report;
    }
    if (m_report)
        emit signalValueChanged(m_first->getValue(), m_second->getValue());
}

void LinkedEditSliderBox::slotValueChanged2(int value)
{
    // The mirror case moves the first box down: with a gap of 1 and the pair 5 and 8, setting the
    // second to 5 puts the first at 4.
    if (m_first->getValue() >= value) {
        const bool report = m_report;
        m_report = false;
        m_first->spinBox()->setValue(value - m_gap);
        m_report = report;
    }
    if (m_report)
        emit signalValueChanged(m_first->getValue(), m_second->getValue());
}

void LinkedEditSliderBox::setVisible(bool visible)
{
    m_first->setVisible(visible);
    m_second->setVisible(visible);
}

}  // namespace tessaro
