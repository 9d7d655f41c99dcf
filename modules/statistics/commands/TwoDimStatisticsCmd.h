#pragma once

#include "app/commands/Cmd.h"
#include "modules/statistics/commands/StatisticsMaterials.h"

#include <QString>

#include <array>
#include <vector>

namespace tessaro {

class VG;
class VG32;

// "Substrel:2DStatistics": for every line of voxels along each selected axis
// its grammage (g/m^2), solid volume fraction or number of distinct analytic
// objects, as a 2D map per direction (optionally averaged over square pixel
// blocks), written as "2DStats_<d>.tvf" / ".num" and as a text file, with
// minimum, maximum, mean, standard deviation and a histogram. Reads only.
// Cost: one pass over the voxels per direction, rows on all cores.
class TwoDimStatisticsCmd : public Cmd
{
public:
    using Map = std::vector<std::vector<double>>;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Substrel:2DStatistics"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    Map computeGrammageMap(int nx, int ny, int nz, char direction, const VG& vg);
    Map computeSolidVolumeFractionMap(int nx, int ny, int nz, char direction, const VG& vg);
    Map computeObjectNumberMap(int nx, int ny, int nz, char direction, const VG32& labels, int labelCount);
    Map coarsenMap(Map map) const;
    static void computeMapStatistics(const Map& map, double& minimum, double& maximum, double& mean,
                                     double& standardDeviation);
    // Each writes one file into folder (the current directory unless given);
    // false when it cannot be written.
    bool writeMapFile(const Map& map, char direction, double voxelLength,
                      const QString& folder = QStringLiteral(".")) const;
    bool writeMapTextFile(const Map& map, char direction, double voxelLength,
                          const QString& folder = QStringLiteral(".")) const;

    StatisticsMaterials& materials() { return m_materials; }

private:
    // The per-material solid indicator and grammage weight (kg/m^2 per voxel).
    void prepareWeights(double voxelLength);
    template <class LineValue>
    Map computeMap(int nx, int ny, int nz, char direction, const QString& title, LineValue lineValue);

    QString m_statisticMode = QStringLiteral("Grammage");
    QString m_materialMode = QStringLiteral("AllMaterials");
    QString m_lengthMode = QStringLiteral("VoxelLength");
    std::vector<int> m_materialIDs{1};
    bool m_direction[3] = {true, true, true};
    int m_rasterLength = 1;
    int m_numberOfBins = 10;
    StatisticsMaterials m_materials;
    std::array<double, 16> m_solid{};
    std::array<double, 16> m_grammage{};
};

}  // namespace tessaro
