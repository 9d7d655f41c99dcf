#pragma once

#include "modules/acoustics/LayerAbsorption.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <vector>

namespace tessaro::Sonivar {

// One measurement entry of an acoustic material: a measured absorption curve
// at one thickness, a flow measurement, a flow resistivity value, or a curve
// predicted from those. Lists of entries share them.
class VliessData
{
public:
    enum Kind
    {
        Measured = 0,
        Compressed = 1,
        FlowVelocity = 2,
        FlowResistivity = 3,
        LayerStack = 4
    };

    // kg/(m^3 s), computed on every call: fitted to the curve of a measured
    // entry, from the pressure drop of a flow measurement, stored for a
    // resistivity entry, 0 for the predicted kinds.
    double flowResistivity() const;
    // Replaces the curve by the single-layer prediction at these frequencies.
    void predictCurve(const std::vector<int>& frequencies);

    int kind = Measured;
    // mm.
    double thickness = 10.0;
    AbsorptionCurve curve;
    QString name;
    double storedFlowResistivity = 100000.0;
    // Pa.
    double pressureDifference = 100.0;
    // mm/s.
    double flowVelocity = 120.0;
};

using VliessDataPtr = std::shared_ptr<VliessData>;
using VliessDataList = std::vector<VliessDataPtr>;

// The permeability (m^2) among 1e-12 .. 2e-10 in steps of 1e-12 whose
// single-layer curve at thickness (mm) is closest to the measured curve in
// least squares; ties keep the smaller one.
double fitPermeability(double thickness, const AbsorptionCurve& measured);

}  // namespace tessaro::Sonivar

// Entries ride in the item data of the editor's thickness list.
Q_DECLARE_METATYPE(tessaro::Sonivar::VliessDataPtr)
