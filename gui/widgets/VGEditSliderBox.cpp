/*
 * Keeps the slice range in step with the structure and the chosen axis; a GeometryChanged signal
 * and an accepted axis change both end in vgChanged.
 */
#include "gui/widgets/VGEditSliderBox.h"

#include "app/core/TS.h"

#include <QSlider>
#include <QSpinBox>

namespace tessaro {

VGEditSliderBox::VGEditSliderBox(const QString& label, QGridLayout* layout, int row, int column, bool withSlider,
                                 QWidget* parent)
    : EditSliderBox(label, layout, row, column, withSlider, parent, nullptr, true)
{
    connect(&TS::instance(), &TS::GeometryChanged, this, &VGEditSliderBox::vgChanged);
}

void VGEditSliderBox::vgChanged()
{
    const bool loaded = TS::instance().getVG() != nullptr;
    // Without a structure the count is 0 and the range stays [1, 1].
    setRange(1, TS::getVGDim(m_axis));
    spinBox()->setEnabled(loaded);
    if (slider())
        slider()->setEnabled(loaded);
}

void VGEditSliderBox::dimChanged(int axis)
{
    if (axis == m_axis || !TS::instance().getVG())
        return;
    // Stored first, because vgChanged reads it to find the new maximum.
    m_axis = axis;
    vgChanged();
}

}  // namespace tessaro
