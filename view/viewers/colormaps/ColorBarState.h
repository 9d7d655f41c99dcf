#pragma once

#include "view/vars/Vars.h"

namespace tessaro {

// The saved settings of a colour bar. Kind 2 serves the 2D view and also
// saves the background behind its picture; kind 3 serves the 3D view.
class ColorBarState : public RenderVars
{
    Q_OBJECT

public:
    explicit ColorBarState(int kind, Vars* parent = nullptr);

    VarVector<int> color;
    // 0 left, 1 right, 2 top, 3 bottom.
    Var<int> align;
    Var<int> textSize;
    // Bar length as a fraction of the image side.
    Var<float> stretch;
    // Not a member of the group for kind 3.
    VarVector<int> background;

    int kind() const { return m_kind; }

    // Up to release "2014" only the shown flag was saved; the rest takes the
    // settings of that time.
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;

private:
    int m_kind;
};

}  // namespace tessaro
