#pragma once

#include "app/commands/Cmd.h"
#include "solverrun/inputs/EJStoppingCriteria.h"
#include "solverrun/solvers/ParallelData.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QStringList>

#include <array>
#include <vector>

namespace tessaro {

// Effective diffusivity of the pore space in the continuum regime: one
// explicit-jump Laplace solve per enabled direction over the pores filled
// with the chosen fluid, reported as the dimensionless tensor D_eff / D_0,
// the tortuosity factors kappa = porosity / D_dd and the tortuosities
// tau = sqrt(kappa).
class LaplaceDiffCmd : public Cmd
{
public:
    LaplaceDiffCmd();
    ~LaplaceDiffCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;

    // "Periodic", "Symmetric", "NoSlip", "NoSlipFixedSize" in index order.
    static const QStringList& tangentialBoundaryNames();
    // The HTML report from the result map alone.
    static QString reportText(SettingsMap& results);

private:
    bool directionEnabled(int d) const { return m_directionEnabled[static_cast<std::size_t>(d)]; }
    // IDs present in the structure whose fluid is the chosen one.
    std::vector<int> fluidIDs() const;

    bool m_estimateMemory = false;
    ParallelData m_parallel;
    std::array<bool, 3> m_directionEnabled{false, false, true};
    EJStoppingCriteria m_stopping{0.001, 0.001, 100000, 240.0, true, false, false, false};
    // Hours.
    double m_restartSaveInterval = 6.0;
    bool m_restart = false;
    QString m_restartFileName;
    bool m_discardTemporaryFiles = false;
    bool m_writeFlux = false;
    bool m_mirrorVolume = false;
    double m_concentrationIn = 1.0;
    double m_concentrationOut = 0.0;
    // Y in X, Z in X, X in Y, Z in Y, X in Z, Y in Z; -1 for a text not in
    // the list.
    std::array<int, 6> m_tangentialBoundaries{0, 0, 0, 0, 0, 0};
    QString m_chosenFluid;
    std::array<ConstituentMaterial, 16> m_materials;
    int m_numberOfCheckPoints = 2;
};

}  // namespace tessaro
