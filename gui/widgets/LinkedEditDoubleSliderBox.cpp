/*
 * Joins two floating-point boxes so that the first never asks for more than the second without
 * moving it. Each box's signal runs one slot, which pushes the other box if needed and then
 * reports the pair. While a push is under way m_report is off, so the slot run by the pushed box
 * stays silent and the outer one reports once.
 */
#include "gui/widgets/LinkedEditDoubleSliderBox.h"

#include "gui/widgets/EditDoubleSliderBox.h"

#include <QDoubleSpinBox>

namespace tessaro {

LinkedEditDoubleSliderBox::LinkedEditDoubleSliderBox(const QString& firstLabel, const QString& secondLabel,
                                                     QGridLayout* layout, int row, int column, bool withSlider,
                                                     QWidget* parent)
    : m_first(std::make_unique<EditDoubleSliderBox>(firstLabel, layout, row + 1, column, withSlider, parent)),
      m_second(std::make_unique<EditDoubleSliderBox>(secondLabel, layout, row, column, withSlider, parent))
{
    connect(m_first.get(), &EditDoubleSliderBox::signalValueChanged, this,
            &LinkedEditDoubleSliderBox::slotValueChanged1);
    connect(m_second.get(), &EditDoubleSliderBox::signalValueChanged, this,
            &LinkedEditDoubleSliderBox::slotValueChanged2);
}

// Defined here, where EditDoubleSliderBox is complete; the unique_ptr members could not delete the
// type the header only declares.
LinkedEditDoubleSliderBox::~LinkedEditDoubleSliderBox() = default;

void LinkedEditDoubleSliderBox::slotValueChanged1(double value)
{
    // Equal values are allowed and push nothing. With 2.0 and 3.0, moving the first to 4.5 sets
    // the second to 4.5 as well.
    if (value > m_second->value()) {
        const bool report = m_report;
        m_report = false;
        m_second->spinBox()->setValue(value);
        m_report = report;
    }
    if (m_report)
        emit signalValueChanged(m_first->value(), m_second->value());
}

void LinkedEditDoubleSliderBox::slotValueChanged2(double value)
{
    if (value < m_first->value()) {
        const bool report = m_report;
        // The old state is put back afterwards, not simply true, so a nested push cannot switch
        // reporting on early.
        m_report = false;
        m_first->spinBox()->setValue(value);
        m_report = report;
    }
    if (m_report)
        emit signalValueChanged(m_first->value(), m_second->value());
}

void LinkedEditDoubleSliderBox::setVisible(bool visible)
{
    m_first->setVisible(visible);
    m_second->setVisible(visible);
}

}  // namespace tessaro
