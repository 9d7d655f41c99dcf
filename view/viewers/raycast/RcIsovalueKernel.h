#pragma once

#include "view/viewers/raycast/RcKernel.h"
#include "view/viewers/raycast/VarEnum.h"

namespace tessaro {

// A ray-cast kernel that shows an isosurface: the isovalue and which side
// of it is solid.
class RcIsovalueKernel : public RcKernel
{
    Q_OBJECT

public:
    enum ClipModes
    {
        GREATER_EQUAL = 0,
        SMALLER_EQUAL = 1,
        EQUAL = 2
    };
    // "GREATER_EQUAL", "SMALLER_EQUAL", "EQUAL" in enumerator order.
    static const QStringList& clipModeTexts();

    explicit RcIsovalueKernel(const QString& name, Vars* parent = nullptr);

    VarEnum clipMode;
    Var<double> isovalue;
};

}  // namespace tessaro
