#pragma once

#include <QMap>
#include <QMenu>

class QAction;
class QActionGroup;
class QSignalMapper;

namespace tessaro {

class RenderGroup;

// "3D Structure Mode": one exclusive entry per renderer of a render group.
// Toggling an entry hands its renderer name to the group; the group's own
// changes check the matching entry.
class RenderMenu : public QMenu
{
    Q_OBJECT

public:
    RenderMenu(const QString& title, RenderGroup& renderer, QObject* owner);

    void addRenderer(const QString& name, const QString& text);
    QActionGroup* group() const { return m_group; }
    QAction* entry(const QString& name) const { return m_entries.value(name); }

public slots:
    void changed(QString name);

private:
    QMap<QString, QAction*> m_entries;
    QSignalMapper* m_mapper = nullptr;
    QActionGroup* m_group = nullptr;
};

}  // namespace tessaro
