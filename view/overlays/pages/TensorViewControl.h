#pragma once

#include "view/overlays/pages/RendererControl.h"

class QComboBox;

namespace tessaro {

class ClipVarsRangeBox;
class EditSliderBox;
class LineDoubleSliderBox;
class TensorRendererState;
class VolumeFieldComboBox;

// The control page of a tensor glyph renderer: the glyph length, the
// six-component field, the glyph shape and the clip box with its spacing.
class TensorViewControl : public RendererControl
{
    Q_OBJECT

public:
    TensorViewControl(TensorRendererState& state, const QString& title, QTabWidget* tabs);

    LineDoubleSliderBox* lengthBox() const { return m_length; }
    VolumeFieldComboBox* fieldBox() const { return m_field; }
    QComboBox* glyphBox() const { return m_glyph; }
    EditSliderBox* scalingBox() const { return m_scaling; }
    ClipVarsRangeBox* clipBox() const { return m_clip; }

private:
    LineDoubleSliderBox* m_length;
    VolumeFieldComboBox* m_field;
    QComboBox* m_glyph;
    EditSliderBox* m_scaling;
    ClipVarsRangeBox* m_clip;
};

}  // namespace tessaro
