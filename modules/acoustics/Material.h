#pragma once

#include "modules/acoustics/VliessData.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <utility>

namespace tessaro::Sonivar {

// One material of the acoustic database with its measurement entries and
// the figures derived from them when its file is read.
struct Material
{
    // Sets the power-law fit, the thickness range and the mean flow
    // resistivity from grammage, density and the entries (at least one).
    void computeFigures();

    QString name;
    // mm.
    double minThickness = 0.0;
    double maxThickness = 0.0;
    // g/m^2 and kg/m^3.
    int grammage = 0;
    int density = 0;
    // kg/(m^3 s); 0 unless every entry has the same thickness.
    double meanFlowResistivity = 0.0;
    // k(phi) = K0 phi^n, K0 in m^2.
    double permeabilityFactor = 0.0;
    double permeabilityExponent = 0.0;
    // False when the entries admit no power law (one porosity only, or a
    // porosity at or below 0): compressed predictions are then unavailable.
    bool hasFit = false;
    VliessDataList entries;
};

using MaterialPtr = std::shared_ptr<Material>;

// Least-squares line of ln k over ln phi: (K0, n). Non-finite when every
// entry has the same porosity or a porosity is not above 0. Doubles, so that
// the database editor fits with its constants as typed.
std::pair<double, double> fitPermeabilityPowerLaw(double grammage, double density, VliessDataList entries);
// ceil(max(1, grammage / density)) mm: where the porosity reaches 0.
double minimumThickness(int grammage, int density);

}  // namespace tessaro::Sonivar

// Materials ride in the item data of the dialogs' lists and combo boxes.
Q_DECLARE_METATYPE(tessaro::Sonivar::MaterialPtr)
