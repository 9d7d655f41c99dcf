/*
 * Makes a TSVisibility object usable as a variable of a view state, passing its change signal on.
 * The object is either shared with the caller or owned, and a clone gets one of its own, so later
 * changes to the shared one do not reach it.
 */
#include "view/overlays/MaterialVisibilityVar.h"

#include "view/state/ColorOptions.h"

namespace tessaro {

MaterialVisibilityVar::MaterialVisibilityVar(TSVisibility* shared)
    : VarBase(QStringLiteral("MaterialVisibility")),
      m_own(shared ? nullptr : std::make_unique<TSVisibility>()),
      m_visibility(shared ? shared : m_own.get())
{
    connect(m_visibility, &TSVisibility::changed, this, qOverload<>(&VarBase::changed));
}

MaterialVisibilityVar::~MaterialVisibilityVar() = default;

void MaterialVisibilityVar::write(SettingsMap& map) { m_visibility->write(map); }

void MaterialVisibilityVar::read(SettingsMap& map, int) { m_visibility->read(map); }

VarBase* MaterialVisibilityVar::clone() const
{
    auto* copy = new MaterialVisibilityVar;
    copy->assign(*this);
    return copy;
}

void MaterialVisibilityVar::assign(const VarBase& other)
{
    const auto* same = dynamic_cast<const MaterialVisibilityVar*>(&other);
    if (!same || same->name() != name() || same->m_visibility == m_visibility)
        return;
    // Copies flag by flag through setVisible, which leaves the target object in place for others
    // that hold it.
    for (int id = 0; id < 16; ++id)
        m_visibility->setVisible(id, same->m_visibility->isVisible(id));
}

}  // namespace tessaro
