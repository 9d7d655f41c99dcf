/*
 * Groups view-state variables so that a whole tree of them is written, read, checked, cloned and
 * assigned through one call. A group pushes its name on the map's key prefix, hands the call to
 * its members in list order and pops the prefix again. Each member's changed signal without
 * arguments is passed on, so a change climbs through nested groups. A renderer's group adds a flag
 * that decides whether its members take part in writing, reading and checking.
 */
#include "view/vars/Vars.h"

#include <algorithm>

namespace tessaro {

bool writeAllViewKeys = false;

Vars::Vars(const QString& name, Vars* parent)
    : VarBase(name)
{
    attachToGroup(this, parent);
}

Vars::~Vars() = default;

void Vars::add(VarBase* child)
{
    m_children.push_back(child);
    connect(child, qOverload<>(&VarBase::changed), this, &Vars::forward);
}

void Vars::removeChild(VarBase* child)
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    disconnect(child, qOverload<>(&VarBase::changed), this, &Vars::forward);
    m_children.erase(it);
}

void Vars::forward() { emit changed(); }

void Vars::pushName(SettingsMap& map) const
{
    if (!name().isEmpty())
        map.push(name());
}

void Vars::popName(SettingsMap& map) const
{
    // A name with colons counts as several prefix levels: "A:B" has one colon and pops two.
    if (!name().isEmpty())
        map.pop(static_cast<int>(name().count(QLatin1Char(':'))) + 1);
}

void Vars::own(VarBase* child) { m_owned.emplace_back(child); }

void Vars::writeChildren(SettingsMap& map)
{
    pushName(map);
    for (VarBase* child : m_children)
        child->write(map);
    popName(map);
}

void Vars::readChildren(SettingsMap& map, int version)
{
    pushName(map);
    for (VarBase* child : m_children)
        child->read(map, version);
    popName(map);
}

void Vars::write(SettingsMap& map) { writeChildren(map); }

void Vars::read(SettingsMap& map, int version) { readChildren(map, version); }

bool Vars::checkPreconditions(QString& message)
{
    for (VarBase* child : m_children)
        if (!child->checkPreconditions(message))
            return false;
    return true;
}

bool Vars::checkParameters(QString& message)
{
    for (VarBase* child : m_children)
        if (!child->checkParameters(message))
            return false;
    return true;
}

VarBase* Vars::clone() const
{
    auto* copy = new Vars(name());
    for (const VarBase* child : m_children) {
        copy->m_owned.emplace_back(child->clone());
        copy->add(copy->m_owned.back().get());
    }
    return copy;
}

void Vars::assign(const VarBase& other)
{
    const auto* group = dynamic_cast<const Vars*>(&other);
    if (!group || group->name() != name())
        return;
    // Members pair up by position and a surplus on either side is left alone. A Var also ignores a
    // partner of another name, so lists in different order do not mix their values.
    const std::size_t n = std::min(m_children.size(), group->m_children.size());
    for (std::size_t i = 0; i < n; ++i)
        m_children[i]->assign(*group->m_children[i]);
}

RenderVars::RenderVars(const QString& name, Vars* parent)
    : Vars(name, parent), m_shown(name + QStringLiteral("Shown"), true)
{
    // The flag is not in the child list, because its key lies outside the group's prefix. Its
    // changes therefore need a connection of their own.
    connect(&m_shown, qOverload<>(&VarBase::changed), this, &Vars::forward);
}

void RenderVars::write(SettingsMap& map)
{
    if (m_shownKeyed)
        m_shown.write(map);
    if (m_shown.value() || writeAllViewKeys)
        writeChildren(map);
}

void RenderVars::read(SettingsMap& map, int version)
{
    // The flag comes first because its fresh value decides whether the members are read. When it
    // reads as false and writeAllViewKeys is off, they keep the values they had.
    if (m_shownKeyed)
        m_shown.read(map, version);
    if (m_shown.value() || writeAllViewKeys)
        readChildren(map, version);
}

bool RenderVars::checkPreconditions(QString& message) { return !m_shown.value() || Vars::checkPreconditions(message); }

bool RenderVars::checkParameters(QString& message) { return !m_shown.value() || Vars::checkParameters(message); }

VarBase* RenderVars::clone() const
{
    auto* copy = new RenderVars(name());
    for (const VarBase* child : children()) {
        VarBase* cloned = child->clone();
        copy->own(cloned);
        copy->add(cloned);
    }
    return copy;
}

void RenderVars::assign(const VarBase& other)
{
    const auto* group = dynamic_cast<const RenderVars*>(&other);
    if (!group || group->name() != name())
        return;
    m_shown.set(group->m_shown.value());
    Vars::assign(other);
}

void RenderVars::setValid(bool valid)
{
    if (valid == m_valid)
        return;
    m_valid = valid;
    emit validated(m_valid);
}

}  // namespace tessaro
