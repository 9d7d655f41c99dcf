/*
 * Registers a page as a tab and switches that tab with a flag; without a tab widget the index is
 * -1 and slotSetEnabled() does nothing.
 */
#include "view/overlays/pages/RendererControl.h"

#include "view/vars/Vars.h"

#include <QTabWidget>

namespace tessaro {

RendererControl::RendererControl(RenderVars& state, const QString& title, QTabWidget* tabs)
    : RendererControl(title, tabs)
{
    connect(&state.shown(), qOverload<bool>(&VarBase::changed), this, &RendererControl::slotSetEnabled);
}

RendererControl::RendererControl(const QString& title, QTabWidget* tabs)
    : QWidget(tabs),
      m_tabs(tabs),
      m_index(tabs ? tabs->addTab(this, title) : -1)
{
    if (m_tabs)
        m_tabs->setTabEnabled(m_index, false);
    hide();
}

void RendererControl::slotSetEnabled(bool enabled)
{
    if (!m_tabs || m_index < 0)
        return;
    // Done before disabling, so the next tab is chosen here and not by QTabWidget.
    if (!enabled && m_tabs->currentIndex() == m_index && m_index != 0)
        m_tabs->setCurrentIndex(0);
    m_tabs->setTabEnabled(m_index, enabled);
}

}  // namespace tessaro
