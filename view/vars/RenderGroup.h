#pragma once

#include "view/vars/Vars.h"

namespace tessaro {

// Alternative renderers of which one is selected: "<name>Shown" and
// "<name>Renderer" at the parent's level, then the selected renderer only
// (every renderer while all view keys are written). A renderer is shown
// when it is selected and the group is shown.
class RenderGroup : public Vars
{
    Q_OBJECT

public:
    explicit RenderGroup(const QString& name, Vars* parent = nullptr);

    VarBool& shown() { return m_shown; }
    VarString& renderer() { return m_renderer; }
    // The renderer's own flag loses its key; any change of the flag selects
    // the renderer.
    void add(RenderVars* renderer);
    RenderVars* findRenderer(const QString& name) const;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    // A group of the same name with clones of the renderers; values follow
    // by assign.
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

public slots:
    void setRenderer(QString name);
    void setEnabled(bool enabled);

signals:
    void rendererChanged(QString name);

private:
    void flagChanged(const QString& name);

    RendererEnabled m_shown;
    VarString m_renderer;
    // While values are copied member by member the flags must not select.
    bool m_assigning = false;
};

}  // namespace tessaro
