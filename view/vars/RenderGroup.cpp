/*
 * Keeps one of several renderers selected and its shown flag in step with the group's. Control
 * runs both ways: a renderer's flag selects it through flagChanged and setRenderer, and the
 * group's flag reaches the selected renderer through setEnabled. The flags set on the way signal
 * back into setRenderer, which stops because the name is already the selected one.
 */
#include "view/vars/RenderGroup.h"

namespace tessaro {

RenderGroup::RenderGroup(const QString& name, Vars* parent)
    : Vars(name, parent),
      m_shown(name + QStringLiteral("Shown"), true, this),
      m_renderer(name + QStringLiteral("Renderer"), QString(), this)
{
    connect(&m_shown, qOverload<bool>(&VarBase::changed), this, &RenderGroup::setEnabled);
}

void RenderGroup::add(RenderVars* renderer)
{
    Vars::add(renderer);
    renderer->dropShownKey();
    const QString name = renderer->name();
    // The name is captured by value, so the slot looks the renderer up again and holds no pointer
    // to it.
    connect(&renderer->shown(), qOverload<bool>(&VarBase::changed), this, [this, name] { flagChanged(name); });
}

void RenderGroup::flagChanged(const QString& name)
{
    if (!m_assigning)
        setRenderer(name);
}

RenderVars* RenderGroup::findRenderer(const QString& name) const
{
    for (VarBase* child : children())
        if (child->name() == name)
            return dynamic_cast<RenderVars*>(child);
    return nullptr;
}

void RenderGroup::setRenderer(QString name)
{
    if (name == m_renderer.value())
        return;
    // The old flag must go down before m_renderer changes. Its signal calls setRenderer with the
    // old name, which returns early only while that name is still selected; afterwards it would
    // select the old renderer again.
    if (RenderVars* active = findRenderer(m_renderer.value()))
        active->shown().set(false);
    m_renderer.set(name);
    if (RenderVars* selected = findRenderer(m_renderer.value()))
        selected->shown().set(m_shown.value());
    emit rendererChanged(name);
}

void RenderGroup::setEnabled(bool enabled)
{
    if (RenderVars* active = findRenderer(m_renderer.value()))
        active->shown().set(enabled);
}

// The group has no block of its own: its keys and the renderers' blocks lie
// at the parent's level.
void RenderGroup::write(SettingsMap& map)
{
    m_shown.write(map);
    m_renderer.write(map);
    if (writeAllViewKeys) {
        for (VarBase* child : children())
            child->write(map);
    } else if (RenderVars* active = findRenderer(m_renderer.value())) {
        active->write(map);
    }
}

void RenderGroup::read(SettingsMap& map, int version)
{
    m_shown.read(map, version);
    // Goes through setRenderer, not m_renderer.read, so that the flags and rendererChanged follow
    // the stored name.
    setRenderer(map.getString(m_renderer.name(), QString()));
    if (writeAllViewKeys) {
        for (VarBase* child : children())
            if (child != &m_renderer)
                child->read(map, version);
    } else if (RenderVars* active = findRenderer(m_renderer.value())) {
        active->read(map, version);
    }
}

VarBase* RenderGroup::clone() const
{
    auto* copy = new RenderGroup(name());
    // The constructor has already made the copy's own m_shown and m_renderer, so only the
    // renderers are cloned; add connects their flags to the copy.
    for (const VarBase* child : children())
        if (const auto* renderer = dynamic_cast<const RenderVars*>(child)) {
            VarBase* cloned = renderer->clone();
            copy->own(cloned);
            if (auto* clonedRenderer = dynamic_cast<RenderVars*>(cloned))
                copy->add(clonedRenderer);
        }
    return copy;
}

// Member by member the flags would select each renderer in turn, so the
// selection is left alone until every value is copied.
void RenderGroup::assign(const VarBase& other)
{
    const auto* group = dynamic_cast<const RenderGroup*>(&other);
    if (!group || group->name() != name())
        return;
    m_assigning = true;
    // m_assigning holds back flagChanged only; setEnabled stays connected to m_shown.
    Vars::assign(other);
    m_assigning = false;
}

}  // namespace tessaro
