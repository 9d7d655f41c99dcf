#include "gui/mainwindow/RenderMenu.h"

#include "view/vars/RenderGroup.h"

#include <QAction>
#include <QActionGroup>
#include <QSignalMapper>

namespace tessaro {

RenderMenu::RenderMenu(const QString& title, RenderGroup& renderer, QObject* owner)
    : QMenu(title)
{
    // Made without a parent: the window that keeps the menu deletes it, for
    // the render group outlives both and a menu left behind would check
    // entries that are gone.
    m_mapper = new QSignalMapper(owner);
    m_group = new QActionGroup(owner);
    m_group->setExclusive(true);
    m_group->setEnabled(true);
    connect(m_mapper, &QSignalMapper::mappedString, &renderer, &RenderGroup::setRenderer);
    connect(&renderer, &RenderGroup::rendererChanged, this, &RenderMenu::changed);
}

void RenderMenu::addRenderer(const QString& name, const QString& text)
{
    auto* action = new QAction(text, m_group);
    action->setCheckable(true);
    m_mapper->setMapping(action, name);
    connect(action, &QAction::toggled, m_mapper, qOverload<>(&QSignalMapper::map));
    addAction(action);
    m_entries.insert(name, action);
}

void RenderMenu::changed(QString name)
{
    QAction* current = m_group->checkedAction();
    QAction* wanted = m_entries.value(name);
    if (current == wanted)
        return;
    if (current)
        current->setChecked(false);
    if (wanted)
        wanted->setChecked(true);
}

}  // namespace tessaro
