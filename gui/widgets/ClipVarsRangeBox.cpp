/*
 * Couples a direction choice and one range slider to the clip ranges of a ClipVars group, showing
 * one axis at a time. An edit goes from the slider to the range of the current axis, and that
 * range's changed signal brings the stored values back through showRange. Values are put into the
 * slider and the spacing box with their signals blocked, so that showing an axis does not edit it.
 * When the direction changes, the limits of the new axis are set before its values.
 */
#include "gui/widgets/ClipVarsRangeBox.h"

#include "app/core/TS.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/EditSliderBox.h"
#include "view/overlays/ClipVars.h"
#include "view/view2d/Renderer2D.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

namespace tessaro {

namespace {

QStringList axisItems(bool threeD)
{
    if (threeD)
        return {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    return {QStringLiteral("horizontal"), QStringLiteral("vertical")};
}

}  // namespace

ClipVarsRangeBox::ClipVarsRangeBox(ClipVars* group, QGridLayout* layout, int row, int column, int dimension,
                                   bool withSpacing, QWidget* parent, bool /*compact*/)
    : m_group(group), m_3d(dimension == 3), m_direction(new QComboBox(parent))
{
    layout->addWidget(new QLabel(QStringLiteral("Clip Direction"), parent), row, column, Qt::AlignLeft);
    // The items go in before the connections below, because the first one moves the combo box from
    // index -1 to 0, which would call planeChanged while the slider does not exist yet.
    m_direction->addItems(axisItems(m_3d));
    layout->addWidget(m_direction, row, column + 1, Qt::AlignLeft);
    m_slider = new EditRangeSlider(QStringLiteral("Clip"), layout, row, column + 2, 1, false, parent, true);
    m_slider->setToolTip(QStringLiteral("Front and Back clipping plane"));
    if (withSpacing) {
        layout->addWidget(new QLabel(QStringLiteral("Spacing"), parent), row + 1, column, Qt::AlignLeft);
        m_spacingDirection = new QComboBox(parent);
        m_spacingDirection->addItems(axisItems(m_3d));
        layout->addWidget(m_spacingDirection, row + 1, column + 1, Qt::AlignLeft);
        m_spacing = new EditSliderBox(QString(), layout, row + 1, column + 2, true, parent, nullptr, false);
        m_spacing->setParent(this);
        // Nothing listens to the box yet, so neither the limits nor the start value reach the
        // group's spacing.
        m_spacing->setRange(1, 999);
        m_spacing->setValue(3);
    }

    connect(&TS::instance(), &TS::GeometryChanged, this, &ClipVarsRangeBox::vgChanged);
    for (VarCondRange<int>& range : m_group->clipping)
        connect(&range, qOverload<int, int>(&VarBase::changed), this,
                qOverload<int, int>(&ClipVarsRangeBox::changed));
    // In 2D the same index means another axis once the slice direction changes, so this is handled
    // like a new choice in the box.
    connect(&Renderer2D::instance().state().direction, qOverload<int>(&VarBase::changed), this,
            &ClipVarsRangeBox::planeChanged);
    connect(m_direction, &QComboBox::currentIndexChanged, this, &ClipVarsRangeBox::planeChanged);
    connect(m_slider, &EditRangeSlider::signalValueChanged, this, &ClipVarsRangeBox::clipChanged);
    connect(m_slider->checkBox(), &QCheckBox::toggled, this, &ClipVarsRangeBox::clipUseChanged);
    if (m_spacing) {
        connect(m_spacingDirection, &QComboBox::currentIndexChanged, this, &ClipVarsRangeBox::plane2Changed);
        connect(m_spacing, &EditSliderBox::signalValueChanged, this, &ClipVarsRangeBox::spacingChanged);
    }
    connect(&m_group->spacing, qOverload<std::vector<int>>(&VarBase::changed), this,
            qOverload<std::vector<int>>(&ClipVarsRangeBox::changed));
}

ClipVarsRangeBox::~ClipVarsRangeBox()
{
    // Without a parent widget nothing else would free it.
    if (m_slider && !m_slider->parent())
        delete m_slider.data();
}

// In 3D the index is the axis itself. In 2D it counts from 0 while sliceAxis is asked from 1, so
// "vertical" (1) becomes 2. The clamp turns -1, the index of a combo box without a selection, into
// the first entry.
int ClipVarsRangeBox::axisOf(int index) const
{
    if (m_3d)
        return std::clamp(index, 0, 2);
    return sliceAxis(Renderer2D::instance().state().direction.value(), std::clamp(index, 0, 1) + 1);
}

int ClipVarsRangeBox::currentAxis() const
{
    return axisOf(m_direction->currentIndex());
}

int ClipVarsRangeBox::spacingAxis() const
{
    return m_spacingDirection ? axisOf(m_spacingDirection->currentIndex()) : currentAxis();
}

void ClipVarsRangeBox::clipChanged(int lo, int hi)
{
    m_group->clipping[currentAxis()].set(lo, hi);
}

void ClipVarsRangeBox::clipUseChanged(bool use)
{
    m_group->clipping[currentAxis()].set(use);
}

void ClipVarsRangeBox::showRange()
{
    const VarCondRange<int>& range = m_group->clipping[currentAxis()];
    // A range that is not in use is shown with its full extent, whatever lo and hi it still holds.
    showValues(range.isUsed() ? range.lo() : range.min(), range.isUsed() ? range.hi() : range.max());
}

void ClipVarsRangeBox::showValues(int lo, int hi)
{
    const QSignalBlocker block(m_slider.data());
    // A switched-off slider ignores new values, yet it has to show the
    // extent of the axis now chosen; its check box is ticked only for the call.
    QCheckBox* check = m_slider->checkBox();
    const bool off = check && !check->isChecked();
    // Without this block the temporary tick would run clipUseChanged and switch the range on in
    // the group.
    const QSignalBlocker blockCheck(check);
    if (off)
        check->setChecked(true);
    m_slider->setValue(lo, hi);
    if (off)
        check->setChecked(false);
}

void ClipVarsRangeBox::showSpacing()
{
    if (!m_spacing)
        return;
    const std::vector<int>& spacing = m_group->spacing.value();
    const auto axis = static_cast<std::size_t>(spacingAxis());
    // The vector may have no entry for this axis; the box then keeps its number.
    if (axis >= spacing.size())
        return;
    const QSignalBlocker block(m_spacing);
    m_spacing->setValue(spacing[axis]);
}

// Whichever range changed, the slider shows the current axis.
void ClipVarsRangeBox::changed(int, int)
{
    showRange();
}

void ClipVarsRangeBox::planeChanged(int)
{
    // This comes first, since the slider still has the limits of the previous axis, which could
    // cut the stored values.
    vgChanged();
    {
        const QSignalBlocker block(m_slider.data());
        // Only the slider's own signals are blocked. If the tick changes, the check box still
        // reports it, and clipUseChanged writes back the flag just read from the same axis.
        m_slider->setUse(m_group->clipping[currentAxis()].isUsed());
    }
    showRange();
}

void ClipVarsRangeBox::vgChanged()
{
    if (TS::instance().getVG()) {
        const int count = TS::getVGDim(currentAxis());
        {
            const QSignalBlocker block(m_slider.data());
            m_slider->setRange(0, count);
        }
        // The full extent is only displayed, not stored in the group. After a change of direction,
        // planeChanged replaces it with the stored range.
        showValues(0, count);
    }
    vgSpacingChanged();
}

void ClipVarsRangeBox::vgSpacingChanged()
{
    if (!TS::instance().getVG() || !m_spacing)
        return;
    // A number altered by the new limits must not pass for an edit that spacingChanged would
    // store.
    const QSignalBlocker block(m_spacing);
    m_spacing->setRange(1, TS::getVGDim(spacingAxis()));
}

void ClipVarsRangeBox::plane2Changed(int)
{
    // Limits before value, as in planeChanged.
    vgSpacingChanged();
    showSpacing();
}

void ClipVarsRangeBox::changed(std::vector<int>)
{
    showSpacing();
}

void ClipVarsRangeBox::spacingChanged(int value)
{
    m_group->spacing.set(spacingAxis(), value);
}

}  // namespace tessaro
