#pragma once

#include <QWidget>

class QTabWidget;

namespace tessaro {

class RenderVars;

// One page of a renderer's control tabs. The tab is usable exactly while
// its renderer is shown: the page follows the renderer's "Shown" flag (or,
// with the second constructor, whichever flag the subclass connects).
class RendererControl : public QWidget
{
    Q_OBJECT

public:
    // Adds itself to tabs under the title; the tab starts disabled.
    RendererControl(RenderVars& state, const QString& title, QTabWidget* tabs);
    RendererControl(const QString& title, QTabWidget* tabs);

    QTabWidget* tabs() const { return m_tabs; }
    int tabIndex() const { return m_index; }

public slots:
    // Disabling the current tab first moves the tab widget to tab 0.
    void slotSetEnabled(bool enabled);

private:
    QTabWidget* m_tabs;
    int m_index;
};

}  // namespace tessaro
