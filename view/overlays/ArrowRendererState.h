#pragma once

#include "view/overlays/ClipVars.h"
#include "view/vars/VarField.h"

#include <QTimer>

#include <array>

namespace tessaro {

class VG;
class VolumeField;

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
    VarVector<int> color;
    Var<double> maxLength;
    VarField colorField;
    VarField lengthField;
    VarField direction;
    VarVector<int> materialIDs;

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

// Structure axis of role i (0 normal, 1 horizontal, 2 vertical of the
// picture) for a slice direction 0 x, 1 y, 2 z.
int sliceAxis(int direction, int role);

// The sampling spacing along a structure axis; missing or below 1 counts 1.
int arrowSpacing(const ClipVars& state, int axis);

// The component of a vector field along a structure axis (component codes 1,
// 2, 3 for x, y, z); null when the field has no such component.
const VolumeField* componentAlong(const VarField& field, int axis);

// One component trilinearly interpolated at p (voxel units), shifted by the
// component's grid offsets; periodic axes wrap, the others clamp.
float sampleComponent(const VolumeField& component, const std::array<float, 3>& p);

// The component's value at voxel (x, y, z), indices clamped to its extents.
float fieldValueAt(const VolumeField& component, int x, int y, int z);

// The four central voxels of block (bu, bv) of a slice carry visible
// material IDs. axes: normal, horizontal, vertical; offsets centre the block
// grid on the two in-plane axes.
bool blockCentreVisible(const ClipVars& state, const VG& vg, const std::array<int, 3>& axes, int layer,
                        const std::array<int, 2>& offsets, int bu, int bv, const std::array<bool, 16>& visible);

}  // namespace tessaro
