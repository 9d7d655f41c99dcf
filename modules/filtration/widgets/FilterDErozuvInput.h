#pragma once

#include "gui/inputs/InputGroup.h"

namespace tessaro {

class BoolInput;
class DoubleInput;

// Electrostatic effects on or off, and the surface charge of the filter
// (C/m^2): "UseDErozuv" and "ElectrostaticSurfaceCharge". The charge is shown
// only while the effects are on but is written either way.
class FilterDErozuvInput : public InputGroup
{
    Q_OBJECT

public:
    // forParticles labels the charge as the particle-tracking dialog does.
    FilterDErozuvInput(QObject* parent, bool forParticles);
    ~FilterDErozuvInput() override;

    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 2; }
    void setGUIMode(Mode mode) override;

    BoolInput* switchInput() const { return useDErozuv; }
    DoubleInput* chargeInput() const { return charge; }

signals:
    void derozuvChanged(bool enabled);

public slots:
    void inputChanged();
    void emitDerozuvChanged();

private:
    BoolInput* useDErozuv = nullptr;
    DoubleInput* charge = nullptr;
};

}  // namespace tessaro
