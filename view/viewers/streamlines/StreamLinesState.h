#pragma once

#include "view/overlays/ClipVars.h"
#include "view/vars/VarField.h"

namespace tessaro {

// The streamline display ("Streamline"): the fields traced and coloured,
// and the streamlet animation. The inherited spacing places the seeds and
// follows the structure.
class StreamLinesState : public ClipVars
{
    Q_OBJECT

public:
    explicit StreamLinesState(Vars* parent = nullptr);
    ~StreamLinesState() override;

    VarBool periodicity;
    VarField colorField;
    // The x, y and z velocity components.
    VarField velocity;
    // Kept and saved only; it does not enter the drawing.
    VarVector<int> color;
    VarBool useStreamlets;
    Var<int> currentFrame;
    Var<int> streamletsPerLine;
    Var<double> streamletLength;
    Var<int> streamletFrames;
    VarBool streamletScaleToVelocity;
    Var<double> minimalVelocity;
};

}  // namespace tessaro
