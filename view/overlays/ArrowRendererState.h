#pragma once

#include "view/overlays/ClipVars.h"
#include "view/vars/VarField.h"

#include <QTimer>

namespace tessaro {

// The settings of a vector-field arrow overlay, shared by the 3D renderer
// (3 clip axes) and the 2D slice overlay (2 clip axes). Arrows start hidden.
class ArrowRendererState : public ClipVars
{
    Q_OBJECT

public:
    // directionComponents: 3 for arrows, 6 for the tensor glyphs built on it.
    ArrowRendererState(const QString& name, int clipAxes, int directionComponents, Vars* parent = nullptr);

    VarBool useDistance;
    Var<int> minDist;
    Var<int> maxDist;
    VarIntVector color;
    Var<double> maxLength;
    VarField colorField;
    VarField lengthField;
    VarField direction;
    VarIntVector materialIDs;

    // Axes the clip box edits: 3 in the 3D view, 2 in the 2D view.
    int clipAxes() const { return m_clipAxes; }
    int directionComponents() const { return m_directionComponents; }
    virtual int dimensions() const { return m_clipAxes; }

    // Releases up to "2014" kept the members one group level deeper.
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;

    QTimer& buildTimer() { return m_buildTimer; }

signals:
    void signalBuild();

public slots:
    void buildDisplayList();

private:
    int m_clipAxes;
    int m_directionComponents;
    QTimer m_buildTimer;
};

}  // namespace tessaro
