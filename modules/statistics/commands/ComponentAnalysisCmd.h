#pragma once

#include "app/commands/Cmd.h"
#include "gui/util/HistogramSettings.h"

#include <vector>

namespace tessaro {

class VG;

// "Substrel:ComponentAnalysis": the connected components of the structure in
// memory (pore / solid or every material ID a phase), counted in the volume
// and in every slice of each axis, listed in "components.txt", painted into
// "components.tst" and optionally into a 32-bit label grid (.leS, .t32),
// with a histogram of their volumes. The twin
// "Substrel:ComponentAnalysis:PostProcessing" re-bins stored volumes.
// Reads the structure only. Cost: nx + ny + nz one-slice labellings and one
// labelling of the volume that writes the label grid, then one walk of the
// grid for the label files, whose sync to the disk overlaps the structure file.
class ComponentAnalysisCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Substrel:ComponentAnalysis"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;

    // Steps of the run after the structure is saved: counts, files and
    // result keys; false with the error text set.
    bool analyze(const QString& folder);
    // The component counts of every slice of one axis (0 x, 1 y, 2 z) into
    // counts; returns their mean.
    double countSliceComponents(int direction, int slices, VG& structure, std::vector<std::int32_t>& counts);

    const HistogramSettings& runHistogram() const { return m_histogram; }
    const HistogramSettings& postProcessingHistogram() const { return m_postHistogram; }

private:
    // The pore IDs of the structure in memory and the colours of their
    // components in the graph.
    void takePoreIDs();
    // The slice counts of the axes whose counts entry is given (slices[d]
    // slices each), in one loop over all their slices.
    void countSlices(VG& structure, const int slices[3], std::vector<std::int32_t>* counts[3]);

    bool m_periodic[3] = {false, false, false};
    int m_neighborhoodMode = 0;
    int m_componentMode = 0;
    bool m_countPore = false;
    bool m_writeVG32 = false;
    HistogramSettings m_histogram;
    HistogramSettings m_postHistogram;
    SettingsMap m_results;
    std::vector<int> m_poreIDs;
    // The colours of pore components in the graph.
    std::vector<int> m_poreColours;
};

}  // namespace tessaro
