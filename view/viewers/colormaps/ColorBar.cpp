/*
 * Ties a colour bar to the signals of its colour map and field, so that a change in either marks
 * the pictures stale and is passed on, until markRebuilt() takes the new title and clears the
 * mark.
 */
#include "view/viewers/colormaps/ColorBar.h"

#include "structure/fields/VolumeField.h"
#include "view/vars/TVFColorSettings.h"
#include "view/vars/VarField.h"

namespace tessaro {

ColorBar::ColorBar(int kind, TVFColorSettings* colors, VarField* field, int steps, Vars* parent)
    : ColorBarState(kind, parent), m_colors(colors), m_field(field), m_steps(steps)
{
    if (colors)
        connect(colors, &TVFColorSettings::vfColorsChanged, this, &ColorBar::slotColorBarChanged);
    if (field)
        connect(field, qOverload<>(&VarBase::changed), this, &ColorBar::slotColorBarChanged);
    connect(this, qOverload<>(&VarBase::changed), this, &ColorBar::slotUpdate);
}

void ColorBar::slotColorBarChanged()
{
    // Set before the signal goes out, so that a listener asking isDirty() from its slot already
    // sees true.
    m_dirty = true;
    emit changed();
}

void ColorBar::markRebuilt()
{
    m_title = fieldTitle();
    m_dirty = false;
}

QString ColorBar::fieldTitle() const
{
    if (!m_field || m_field->components().empty() || !m_field->components().front())
        return QString();
    const VolumeField* f = m_field->components().front();
    return f->getName() + QStringLiteral(" [") + f->getUnit() + QStringLiteral("]");
}

}  // namespace tessaro
