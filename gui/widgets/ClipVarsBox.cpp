#include "gui/widgets/ClipVarsBox.h"

#include "app/core/TS.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LinkedEditSliderBox.h"
#include "view/overlays/ClipVars.h"
#include "view/view2d/Renderer2D.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

namespace tessaro {

ClipVarsBox::ClipVarsBox(ClipVars* group, QGridLayout* layout, int row, int column, int dimension,
                         bool withSpacing, QWidget* parent)
    : m_group(group), m_direction(new QComboBox(parent)), m_3d(dimension == 3)
{
    connect(&TS::instance(), &TS::GeometryChanged, this, &ClipVarsBox::vgChanged);
    for (VarCondRange<int>& range : m_group->clipping)
        connect(&range, qOverload<int, int>(&VarBase::changed), this, qOverload<int, int>(&ClipVarsBox::changed));
    connect(&Renderer2D::instance().state().direction, qOverload<int>(&VarBase::changed), this,
            &ClipVarsBox::planeChanged);

    layout->addWidget(new QLabel(QStringLiteral("Direction"), parent), row, column, Qt::AlignRight);
    if (m_3d)
        m_direction->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    else
        m_direction->addItems({QStringLiteral("horizontal"), QStringLiteral("vertical")});
    layout->addWidget(m_direction, row, column + 1, Qt::AlignLeft);
    connect(m_direction, &QComboBox::currentIndexChanged, this, &ClipVarsBox::planeChanged);

    m_planes = std::make_unique<LinkedEditSliderBox>(QStringLiteral("Front"), QStringLiteral("Back"), layout,
                                                     row + 1, column, true, nullptr, 1, false);
    m_planes->setToolTips(QStringLiteral("Front clipping plane"), QStringLiteral("Back clipping plane"));
    connect(m_planes.get(), &LinkedEditSliderBox::signalValueChanged, this, &ClipVarsBox::clipChanged);

    if (withSpacing) {
        auto* nested = new QGridLayout;
        layout->addLayout(nested, row, column + 2);
        m_spacing = std::make_unique<EditSliderBox>(QStringLiteral("Spacing"), nested, 0, 0, false, parent, nullptr,
                                                    true);
        m_spacing->setRange(1, 999);
        m_spacing->setValue(3);
        connect(m_spacing.get(), &EditSliderBox::signalValueChanged, this, &ClipVarsBox::spacingChanged);
        connect(&m_group->spacing, qOverload<std::vector<int>>(&VarBase::changed), this,
                qOverload<std::vector<int>>(&ClipVarsBox::changed));
    }
}

ClipVarsBox::~ClipVarsBox() = default;

int ClipVarsBox::currentAxis() const
{
    const int index = m_direction->currentIndex();
    if (m_3d)
        return std::clamp(index, 0, 2);
    return sliceAxis(Renderer2D::instance().state().direction.value(), std::clamp(index, 0, 1) + 1);
}

void ClipVarsBox::showRange()
{
    const VarCondRange<int>& range = m_group->clipping[currentAxis()];
    const QSignalBlocker block(m_planes.get());
    m_planes->first()->setValue(range.isUsed() ? range.lo() : range.min());
    m_planes->second()->setValue(range.isUsed() ? range.hi() : range.max());
}

void ClipVarsBox::showSpacing()
{
    if (!m_spacing)
        return;
    const std::vector<int>& spacing = m_group->spacing.value();
    const auto axis = static_cast<std::size_t>(currentAxis());
    if (axis >= spacing.size())
        return;
    const QSignalBlocker block(m_spacing.get());
    m_spacing->setValue(spacing[axis]);
}

void ClipVarsBox::planeChanged(int index)
{
    if (m_3d)
        m_planes->setLabels(QStringLiteral("Front"), QStringLiteral("Back"));
    else if (index == 0)
        m_planes->setLabels(QStringLiteral("Left"), QStringLiteral("Right"));
    else if (index == 1)
        m_planes->setLabels(QStringLiteral("Up"), QStringLiteral("Bottom"));
    vgChanged();
    showRange();
    showSpacing();
}

void ClipVarsBox::vgChanged()
{
    if (!TS::instance().getVG())
        return;
    const int count = TS::getVGDim(currentAxis());
    {
        const QSignalBlocker block(m_planes.get());
        // The gap is 1, so the front plane stops one before the back one.
        m_planes->first()->setRange(0, count - 1);
        m_planes->second()->setRange(1, count);
        m_planes->first()->setValue(0);
        m_planes->second()->setValue(count);
    }
    if (m_spacing) {
        const QSignalBlocker block(m_spacing.get());
        m_spacing->setRange(1, count);
    }
}

void ClipVarsBox::clipChanged(int lo, int hi)
{
    m_group->clipping[currentAxis()].set(lo, hi);
}

void ClipVarsBox::changed(int, int)
{
    showRange();
}

void ClipVarsBox::changed(std::vector<int>)
{
    showSpacing();
}

void ClipVarsBox::spacingChanged(int value)
{
    m_group->spacing.set(currentAxis(), value);
}

}  // namespace tessaro
