#pragma once

#include "app/commands/Cmd.h"
#include "gui/util/HistogramSettings.h"

#include <array>
#include <vector>

namespace tessaro {

// "Lacuvar:WaterShed": splits the pore space into single pores by a
// watershed of its distance map. The maxima of the distance to the solid
// seed the pores; a seed radius (half the minimal pore diameter) sets the
// smallest distance a seed may have and merges maxima closer than it.
//
// Writes "pores.tst" (pores cycling through the IDs 1..15) and, on request,
// the 32-bit label grid as ".leS" and ".t32". The post-processing twin
// re-bins the stored pore volumes.
//
// Memory per voxel: half a byte of feature grid, four bytes of squared
// distance and four bytes of label.
class WaterShedCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:WaterShed"); }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& report) override;
    bool run() override;

    const HistogramSettings& runHistogram() const { return m_histogram; }
    const HistogramSettings& postProcessingHistogram() const { return m_postHistogram; }

private:
    bool computePores(SettingsMap& resultMap);

    double m_minimalDiameter = 0.0;
    std::array<bool, 3> m_periodic{false, false, false};
    bool m_writeVG32 = false;
    HistogramSettings m_histogram;
    HistogramSettings m_postHistogram;
};

}  // namespace tessaro
