#pragma once

#include "view/vars/Vars.h"

namespace tessaro {

// The material legend of a view (dimension 2 or 3): only its shown flag is
// saved.
class MaterialLegendState : public RenderVars
{
    Q_OBJECT

public:
    explicit MaterialLegendState(int dimension, Vars* parent = nullptr);

    int dimension() const { return m_dimension; }

    // The shown flag only: there are no members to open a block for.
    void write(SettingsMap& map) override;
    // Releases before "2015" had no legend: nothing is read.
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;

private:
    int m_dimension;
};

}  // namespace tessaro
