#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Imbuvar:CapillaryPressure": the pressure-saturation curve of the
// structure by pore morphology. What is built here is the command's name and
// its post-processing options (axis order, phase, units of a stored curve);
// the computation and the re-plotting of a stored curve are not part of this
// build, and both refuse with a message instead of touching a result file.
class CapillaryPressureCmd : public Cmd
{
public:
    CapillaryPressureCmd();

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Imbuvar:CapillaryPressure"); }
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // 0: saturation on the x axis; any other value: pressure on the x axis.
    int graphType() const { return m_graphType; }
    const QString& phaseSelection() const { return m_phaseSelection; }
    const QString& pressureUnit() const { return m_pressureUnit; }
    const QString& saturationUnit() const { return m_saturationUnit; }

private:
    // The run's parameters travel unchanged between reading and writing.
    SettingsMap m_parameters;
    int m_graphType = 0;
    QString m_phaseSelection;
    QString m_pressureUnit;
    QString m_saturationUnit;
};

}  // namespace tessaro
