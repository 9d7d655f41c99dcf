#pragma once

#include "view/viewers/raycast/RcIsovalueKernel.h"
#include "view/vars/TVFColorSettings.h"
#include "view/vars/VarField.h"

namespace tessaro {

// The scalar-field kernel ("Isosurface"): the colour, clip and lines fields,
// the material choice and the colour map, which lies in the block
// "ColorMaps:Isosurface_ColorMap" beside the group.
class RcScalarKernelState : public RcIsovalueKernel
{
    Q_OBJECT

public:
    explicit RcScalarKernelState(Vars* parent = nullptr);

    VarField colorField;
    VarField clipField;
    VarField linesField;
    VarBool transparency;
    VarBool interpolate;
    Var<int> numberOfLines;
    VarVector<int> materialIDs;

    TVFColorSettings& colorSettings() { return m_colorSettings; }
    // Both the colour and the clip field name loaded one-component fields
    // with values.
    bool fieldsValid();

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    // The colour map is no member, so the kernel copies it itself.
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

private:
    TVFColorSettings m_colorSettings;
};

}  // namespace tessaro
