/*
 * Declares a command that keeps its parameters as plain members between reading, checking and
 * running, for flow and heat alike. The mode set at construction decides which of them are used.
 */
#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConductivityProperty.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/FluidProperties.h"

#include <array>

namespace tessaro {

// Flow (mode 0, permeability) or heat conduction (mode 1) computed per
// direction with the external CFD program.
class FluentCmd : public Cmd
{
public:
    explicit FluentCmd(int mode);
    ~FluentCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

private:
    QString materialPrefix(int id) const;

    int m_mode;
    QString m_fluidName;
    // The initial values here and below hold until readParameters runs, which brings its own
    // fallbacks: a set without a step limit leaves m_maxSteps at 0, not 2000.
    double m_temperature = 293.15;
    double m_density = 0.0;
    double m_viscosity = 0.0;
    // The index in this and the next two tables is the material id, 0 to 15, which is also the id
    // used to count voxels.
    std::array<ConstituentMaterial, 16> m_materials;
    std::array<FluidProperties, 16> m_fluidProperties;
    ConductivityTable m_conductivities;
    std::array<bool, 3> m_directionEnabled{false, false, false};
    bool m_discardTemporaryFiles = false;
    bool m_periodic = true;
    int m_programVersion = 2;
    bool m_writeNeutral = false;
    bool m_writeBinary = true;
    int m_solverType = 3;
    double m_accuracy = 1e-6;
    int m_maxSteps = 2000;
    bool m_pressureGiven = true;
    double m_pressureDifference = 0.02;
    double m_meanVelocity = 0.1;
    std::array<double, 3> m_boxelLengths{0.0, 0.0, 0.0};
    bool m_useBoxels = false;
};

}  // namespace tessaro
