#pragma once

#include "view/overlays/pages/RendererControl.h"

class QComboBox;
class QPushButton;

namespace tessaro {

class ClipVarsRangeBox;
class EditSliderBox;
class LICState;
class RendererCheckBox;
class VolumeFieldComboBox;

// The "Schlieren" page of the 3D view controls: length, resolution, vector
// field, normalising and colouring of the convolution, the slice (plane and
// position), the filter type and the clip box. Plane and type only write
// into the state: they keep their own choice when a view state is restored.
class LICViewControl : public RendererControl
{
    Q_OBJECT

public:
    LICViewControl(LICState& state, const QString& title, QTabWidget* tabs);

    EditSliderBox* lengthBox() const { return m_length; }
    EditSliderBox* resolutionBox() const { return m_resolution; }
    EditSliderBox* positionBox() const { return m_position; }
    VolumeFieldComboBox* vectorBox() const { return m_vectors; }
    RendererCheckBox* normalizeBox() const { return m_normalize; }
    RendererCheckBox* colorizeBox() const { return m_colorize; }
    QPushButton* colorMapButton() const { return m_colorMap; }
    QComboBox* planeBox() const { return m_plane; }
    QComboBox* typeBox() const { return m_type; }
    ClipVarsRangeBox* clipBox() const { return m_clip; }

private slots:
    void changed();

private:
    LICState& m_state;
    EditSliderBox* m_length;
    EditSliderBox* m_resolution;
    EditSliderBox* m_position;
    VolumeFieldComboBox* m_vectors;
    RendererCheckBox* m_normalize;
    RendererCheckBox* m_colorize;
    QPushButton* m_colorMap;
    QComboBox* m_plane;
    QComboBox* m_type;
    ClipVarsRangeBox* m_clip;
};

}  // namespace tessaro
