#pragma once

#include "view/overlays/VGRangeCheck.h"
#include "view/overlays/VarCondRange.h"
#include "view/vars/Vars.h"

namespace tessaro {

// A renderer group limited to a box: the sampling "Spacing" per axis and a
// switchable range "ClippingX", "ClippingY", "ClippingZ" per axis, all
// following the structure in memory.
class ClipVars : public RenderVars
{
    Q_OBJECT

public:
    ClipVars(const QString& name, bool spacingFollowsStructure, Vars* parent = nullptr);

    VarVector<int> spacing;
    VarCondRange<int> clipping[3];

    // The clip range in force on an axis: the pair when switched on, else the
    // limits.
    int lower(int axis) const;
    int upper(int axis) const;

private slots:
    void vgChanged();

private:
    bool m_spacingFollowsStructure;
};

}  // namespace tessaro
