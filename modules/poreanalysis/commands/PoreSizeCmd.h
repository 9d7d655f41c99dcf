#pragma once

#include "app/commands/Cmd.h"
#include "modules/poreanalysis/commands/PoreHistogramOptions.h"

namespace tessaro {

// What the two pore size distribution commands share: their parameters and
// the post-processing twin that re-plots a stored distribution with new
// histogram options without computing it again.
class PoreSizeCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override { return true; }
    bool run() override;

    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool checkPostProcessingParameters() override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;

    const PoreHistogramOptions& histogramOptions() const { return m_options; }

protected:
    // "MIP" or "PSD": selects the report heading and the diameter label.
    virtual QString kind() const = 0;
    void resetHistogramOptions() { m_options.setDefaults(); }

private:
    // The distribution's own parameters travel unchanged: the computation
    // that reads them is not part of this library.
    SettingsMap m_parameters;
    PoreHistogramOptions m_options;
};

}  // namespace tessaro
