#pragma once

#include "view/vars/Vars.h"

namespace tessaro {

// The scale bar of the 2D slice image: plain line or striped bar, and the
// corner it sits in (0 bottom left, 1 bottom right, 2 top left, 3 top right).
class DimBox2DState : public RenderVars
{
    Q_OBJECT

public:
    explicit DimBox2DState(Vars* parent = nullptr);

    VarBool simple;
    Var<int> align;

    // Releases before "2015" had no dimension box: nothing is read.
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;

protected:
    DimBox2DState(const QString& name, Vars* parent);
};

}  // namespace tessaro
