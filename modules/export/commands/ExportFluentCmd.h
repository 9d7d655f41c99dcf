#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConductivityProperty.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/materials/FluidProperties.h"

#include <array>

namespace tessaro {

// "Emitrex:FluentFlow" (mode 0) and "Emitrex:FluentHeat" (mode 1): the
// structure in memory as a CFD mesh with the journal of a flow or a heat
// computation at "FileName"; the CFD program is not started.
class ExportFluentCmd : public Cmd
{
public:
    explicit ExportFluentCmd(int mode);

    int modifiesStructure() override { return 0; }
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The mean velocity the writer gets: FlowRate / FlowArea / 6 for the
    // experiment "FlowRate", else MeanVelocity.
    double velocityValue() const;

    int mode = 0;
    QString fileName;
    double temperature = 293.15;
    MaterialTable materials;
    std::array<FluidProperties, 16> fluidProperties;
    ConductivityTable conductivities;
    QString fluidName;
    double density = 0.0;
    double viscosity = 0.0;
    int inFlowLength = 0;
    int outFlowLength = 0;
    bool userJournalBody = false;
    QString journalBodyFileName;
    bool periodic = false;
    int fluentVersion = 0;
    bool writeNeutral = false;
    bool writeBinary = false;
    double accuracy = 0.0;
    int maxSteps = 0;
    int heatDirection = 0;
    int flowDirection = 0;
    int solverType = 0;
    double pressureDifference = 0.0;
    double meanVelocity = 0.0;
    double flowRate = 0.0;
    double flowArea = 0.0;
    QString experimentIO;
    bool pressureDrop = false;
    bool useBoxels = false;
    std::array<double, 3> boxelLengths{0.0, 0.0, 0.0};
};

}  // namespace tessaro
