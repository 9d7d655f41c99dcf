#pragma once

#include "view/vars/Vars.h"

namespace tessaro {

// The product logo in a corner of a view: bit 0 of "Align" right, bit 1 top.
class LogoState : public RenderVars
{
    Q_OBJECT

public:
    explicit LogoState(Vars* parent = nullptr);

    Var<int> align;

    VarBase* clone() const override;
};

// The logo of the 2D view, whose state predates "2015" without a corner.
class Logo2D : public LogoState
{
    Q_OBJECT

public:
    explicit Logo2D(Vars* parent = nullptr);

    // Before "2015" only the shown flag is read and the corner is bottom left.
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;
};

}  // namespace tessaro
