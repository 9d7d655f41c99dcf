#pragma once

#include "app/commands/Cmd.h"

#include <array>
#include <optional>

namespace tessaro {

// "Osmivar:BosanquetApproximation": the diffusivities of the transition
// regime from a finished Laplace (bulk) and a free-molecular (Knudsen)
// result of the structure in memory and a gas's mean free path and mean
// thermal speed. Reciprocal diffusivities add: O = (B^-1 + K^-1)^-1 with
// B = b lambda v / 3 and K = k l v / 3 (m^2/s). Only the diagonal is
// combined when the bulk result lacks a direction or either tensor is
// singular; -1 marks an unknown entry.
class BosanquetCmd : public Cmd
{
public:
    using Tensor = std::array<double, 9>;

    BosanquetCmd();
    ~BosanquetCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Osmivar:BosanquetApproximation"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The inverse by cofactors; none for a zero or non-finite determinant.
    static std::optional<Tensor> invert3x3(const Tensor& m);
    // The overall tensor of the bulk and Knudsen tensors (m^2/s); diagonal
    // only when full is false. The diagonal takes the entries whose
    // dimensionless values b and k are known and not 0: a characteristic
    // length of 0 makes K 0 and so the overall entry 0.
    static Tensor combine(const Tensor& bulk, const Tensor& knudsen, bool full, const Tensor& b, const Tensor& k);

    QString laplaceFileName;
    QString knudsenFileName;
    // m and m/s.
    double meanFreePath = 6.8e-08;
    double meanThermalVelocity = 464.0;
};

}  // namespace tessaro
