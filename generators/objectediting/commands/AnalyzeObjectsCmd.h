#pragma once

#include "app/commands/Cmd.h"
#include "gui/util/HistogramSettings.h"
#include "structure/objects/Domain.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class VG;
class VG32;

// "Substrel:AnalyzeObjects": analyses analytic objects (of the core or of a
// .tad file) or a label grid file (.t32, .leS). The objects are voxelized
// into a 32-bit label grid, object i getting label i + 1 and, in overlap
// mode 0, every overlap region a label of its own counted down from
// 2^32 - 2; the run counts the labels, the overlap and the contacts between
// labels, measures each label's volume, and writes the contact, overlap,
// volume, label-grid, classification and orientation files into the result
// folder. The volume and contact histograms are made by postProcess, which
// also re-bins a stored result.
class AnalyzeObjectsCmd : public Cmd
{
public:
    AnalyzeObjectsCmd();
    ~AnalyzeObjectsCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Substrel:AnalyzeObjects"); }
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The distinct non-zero labels.
    static std::uint32_t countLabels(const VG32& labels);
    // 0 empty, 1 label up to threshold, 2 above it; overlapFraction is the
    // share of class 2 in the grid.
    static std::unique_ptr<VG> makeOverlapStructure(const VG32& labels, std::uint32_t threshold,
                                                    double& overlapFraction);

    const HistogramSettings& histogramSettings() const { return m_histogram; }

private:
    bool analyzeContacts(const VG32& labels, std::uint32_t numberOfObjects, double voxelLength);
    bool analyzeObjectVolumes(const VG32& labels, double voxelLength);
    bool saveOrientation(const std::vector<const BaseTAD*>& objects, const std::vector<int>& materialIDs);
    bool runLabelFile();
    bool runObjects();
    QString resultPath(const QString& suffix);
    // Records a file that could not be written; the run then fails.
    void fileFailed(const QString& fileName);

    unsigned m_objectMode = 0;
    int m_tadMode = 0;
    int m_overlapMode = 0;
    bool m_analyzeContacts = false;
    bool m_analyzeObjectVolume = false;
    bool m_saveOrientation = false;
    QString m_fileName;
    QString m_tadFileName;
    bool m_writeVG32 = false;
    int m_materialMode = 0;
    int m_materialID = 1;
    HistogramSettings m_histogram;
    std::unique_ptr<Domain> m_domain;
    double m_voxelLength = 0.0;
    bool m_failed = false;
};

}  // namespace tessaro
