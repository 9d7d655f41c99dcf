#pragma once

#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/fibresizes/FiberSizes.h"

#include <QString>

namespace tessaro {

class Domain;
class SettingsMap;
struct FiberProfileSettings;

// The size records of the finite fibre generators: a diameter or a linear
// density (dtex), and a length, drawn apart or as one coupled row. Only the
// records the two switches select are read, written, checked and drawn.
struct FiberSizeSettings {
    bool useDtex = false;
    bool coupled = false;
    ValueDistribution diameter;
    ValueDistribution length;
    ValueDistribution dtex;
    CoupledDistribution diameterLength;
    CoupledDistribution dtexLength;
    // g/cm^3.
    double specificWeight = 1.37;

    struct Size {
        double r = 0.0;
        double L = 0.0;
    };

    // The switches, "SpecificWeight" with dtex, then the selected blocks.
    void readSizes(SettingsMap& map);
    void writeSizes(SettingsMap& map) const;
    // The selected records can be drawn from; the first failure goes to errorText.
    bool checkSizes(QString& errorText) const;
    // The sizes they yield are ones a fibre in the domain can have
    // (checkFiberSizeValues); the first failure goes to errorText.
    bool checkSizeValues(const FiberProfileSettings& profile, const QString& profileType, const Domain& domain,
                         QString& errorText) const;
    // One fibre's radius and length; the draws of the selected records only.
    Size drawSize(const FiberProfileSettings& profile, const QString& profileType);
    FiberSizeRange sizeRange(const FiberProfileSettings& profile, const QString& profileType) const;
};

}  // namespace tessaro
