#pragma once

#include "view/overlays/pages/RendererControl.h"

namespace tessaro {

class ArrowRendererState;
class ClipVarsRangeBox;
class EditRangeSlider;
class MultiMaterialIDInput;
class VolumeFieldComboBox;

// The control page of an arrow renderer: the length, direction and colour
// fields, the scaling factor, the materials that count, the clip box and
// the distance filter, all bound to the renderer's state.
class ArrowViewControl : public RendererControl
{
    Q_OBJECT

public:
    ArrowViewControl(ArrowRendererState& state, const QString& title, QTabWidget* tabs);

    EditRangeSlider* distanceSlider() const { return m_distance; }
    MultiMaterialIDInput* materialInput() const { return m_materials; }
    ClipVarsRangeBox* clipBox() const { return m_clip; }
    VolumeFieldComboBox* lengthBox() const { return m_lengths; }

public slots:
    void updateMaterial();
    void vgChanged();

private:
    ArrowRendererState& m_state;
    ClipVarsRangeBox* m_clip;
    EditRangeSlider* m_distance;
    MultiMaterialIDInput* m_materials;
    VolumeFieldComboBox* m_lengths;
};

}  // namespace tessaro
