/*
 * Ties a settings string to the volume fields loaded under that name. A new name drops the
 * connections to the old components, looks up the new ones, announces the range of a single
 * component (0 to 0 when the count is wrong) and connects to them, so that a signalChanged from
 * one of them clears the name. A clone carries only the name until refresh finds its components.
 */
#include "view/vars/VarField.h"

#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"

namespace tessaro {

VarField::VarField(const QString& name, int requiredComponents, Vars* parent)
    : VarString(name, QString(), parent), m_required(requiredComponents)
{
}

void VarField::set(QString value)
{
    if (value == m_value)
        return;
    // The old components are still listed here; refresh replaces the list, so disconnecting has to
    // come first.
    for (VolumeField* component : m_components)
        if (component)
            disconnect(component, &VolumeField::signalChanged, this, &VarField::fieldDeleted);
    m_value = value;
    refresh();
    if (componentCount() != m_required)
        emit range(0.0, 0.0);
    else if (componentCount() == 1 && m_components[0])
        emit range(m_components[0]->min, m_components[0]->max);
    for (VolumeField* component : m_components)
        if (component)
            connect(component, &VolumeField::signalChanged, this, &VarField::fieldDeleted);
    emit changed(m_value);
    emit changed();
}

void VarField::refresh()
{
    m_components = m_value.isEmpty() ? std::vector<VolumeField*>() : TS::findVolumeFields(m_value, m_required);
}

bool VarField::isValid() const
{
    if (componentCount() != m_required)
        return false;
    for (const VolumeField* component : m_components)
        if (!component || !component->values)
            return false;
    return true;
}

VarBase* VarField::clone() const
{
    auto* copy = new VarField(name(), m_required);
    copy->m_value = m_value;
    return copy;
}

void VarField::fieldDeleted() { set(QString()); }

}  // namespace tessaro
