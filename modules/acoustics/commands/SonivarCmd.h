#pragma once

#include "app/commands/Cmd.h"
#include "solverrun/inputs/EJStoppingCriteria.h"
#include "solverrun/solvers/ParallelData.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/FluidProperties.h"

#include <array>

namespace tessaro::Sonivar {

// The parameters of a porous sound absorber from the structure in memory:
// "Sonivar:DelaneyBazley" (model 0) gives the porosity and the flow
// resistivity of one explicit-jump Stokes run per direction;
// "Sonivar:AllardJohnson" (model 1) adds the static tortuosity
// alpha_0 = phi <|u|^2> / <u_d>^2 of that run, the high-frequency
// tortuosity alpha_inf of a Laplace run, the thermal characteristic length
// 2 V / S of the pore surface estimate and the viscous characteristic length
// of the Laplace field. No absorption curve is computed here.
class SonivarCmd : public Cmd
{
public:
    explicit SonivarCmd(int model);
    ~SonivarCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    const std::array<QString, 16>& fluidLabels() const { return m_fluidLabels; }
    const QString& chosenFluid() const { return m_chosenFluid; }

private:
    void readOldFluid(SettingsMap& map, int release);
    void buildFluidLabels();
    bool directionEnabled(int d) const { return m_directionEnabled[std::size_t(d)]; }

    int m_model;
    std::array<ConstituentMaterial, 16> m_materials;
    std::array<FluidProperties, 16> m_fluidProperties;
    ParallelData m_parallel;
    EJStoppingCriteria m_stopping{0.001, 0.001, 100000, 240.0, true, false, false, false};
    // Hours.
    double m_restartSaveInterval = 6.0;
    bool m_discardTemporaryFiles = false;
    std::array<bool, 3> m_directionEnabled{false, false, true};
    // kg/(m s), kg/m^3, K.
    double m_viscosity = 0.0;
    double m_density = 0.0;
    double m_temperature = 293.15;
    QString m_chosenFluid;
    std::array<QString, 16> m_fluidLabels;
};

}  // namespace tessaro::Sonivar
