/*
 * Shows three clip ranges at once, so no current axis has to be tracked. Slider and check box
 * write straight into the range of their axis, and its changed signals write back into them. New
 * geometry resets the limits of the sliders and opens the ticked ones to the full extent.
 */
#include "gui/widgets/ClipVarsRangeBox3.h"

#include "app/core/TS.h"
#include "gui/widgets/EditRangeSlider.h"
#include "view/overlays/ClipVars.h"

#include <QCheckBox>
#include <QGridLayout>

namespace tessaro {

ClipVarsRangeBox3::ClipVarsRangeBox3(ClipVars* group, QGridLayout* layout, int row, int column)
{
    connect(&TS::instance(), &TS::GeometryChanged, this, &ClipVarsRangeBox3::vgChanged);
    static const char* const axisNames[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        auto* slider = new EditRangeSlider(QStringLiteral("Clip") + QLatin1String(axisNames[axis]), layout,
                                           row + axis, column + 2, 1, true, nullptr, true);
        slider->setToolTip(QStringLiteral("Front and Back clipping plane"));
        VarCondRange<int>& range = group->clipping[axis];
        // EditRangeSlider::setValue emits even when nothing moved, so the circle from slider to
        // range and back has to end in the range.
        connect(slider, &EditRangeSlider::signalValueChanged, &range, qOverload<int, int>(&VarBase::set));
        connect(slider->checkBox(), &QCheckBox::toggled, &range, qOverload<bool>(&VarBase::set));
        connect(&range, qOverload<int, int>(&VarBase::changed), slider, &EditRangeSlider::setValue);
        connect(&range, qOverload<bool>(&VarBase::changed), slider->checkBox(), &QCheckBox::setChecked);
        m_sliders[axis] = slider;
    }
    // The slider row starts at column + 2 and puts its bar two columns further, so the bar takes
    // the spare width.
    layout->setColumnStretch(column + 4, 1);
}

ClipVarsRangeBox3::~ClipVarsRangeBox3()
{
    // The sliders have no parent widget. A QPointer whose slider is already gone gives null, which
    // delete ignores.
    for (QPointer<EditRangeSlider>& slider : m_sliders)
        delete slider.data();
}

// The sliders' signals stay on, so the ranges follow as well.
void ClipVarsRangeBox3::vgChanged()
{
    if (!TS::instance().getVG())
        return;
    for (int axis = 0; axis < 3; ++axis) {
        const int count = TS::getVGDim(axis);
        // This emits even for an unticked slider, whose setValue below does nothing.
        m_sliders[axis]->setRange(0, count);
        m_sliders[axis]->setValue(0, count);
    }
}

}  // namespace tessaro
