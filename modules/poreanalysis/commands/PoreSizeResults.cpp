#include "modules/poreanalysis/commands/PoreSizeResults.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "structure/materials/DensityProperty.h"

#include <cmath>

namespace tessaro {

std::vector<double> geometricCharacteristicDiameters(const std::vector<PoreSizeBin>& bins,
                                                     const std::vector<double>& fractions)
{
    std::vector<double> diameters;
    for (double f : fractions) {
        const double target = f / 100.0;
        double below = 0.0, diameter = 0.0;
        for (const PoreSizeBin& bin : bins) {
            const double reached = below + bin.volumeFraction;
            if (target <= reached) {
                diameter = bin.minDiameter + (bin.maxDiameter - bin.minDiameter) * (target - below) / (reached - below);
                break;
            }
            below = reached;
        }
        diameters.push_back(diameter);
    }
    return diameters;
}

double structureWeight(const VG& grid, double voxelLength, const std::vector<ConstituentMaterial>& materials,
                       const std::array<double, 16>& densities)
{
    const double voxels = double(grid.nx()) * double(grid.ny()) * double(grid.nz());
    if (voxels == 0.0)
        return 0.0;
    double sum = 0.0;
    for (int id = 0; id < 16 && std::size_t(id) < materials.size(); ++id) {
        const int type = materials[std::size_t(id)].materialType;
        if (type == 1 || type == 2)
            sum += double(grid.voxelCount(id)) / voxels * densities[std::size_t(id)];
    }
    return voxels * voxelLength * voxelLength * voxelLength * sum;
}

std::array<double, 16> currentDensities()
{
    std::array<double, 16> densities{};
    SettingsMap& map = SettingsStore::instance().current;
    map.push(QStringLiteral("ConstituentMaterials"));
    for (int id = 0; id < 16; ++id) {
        DensityProperty density;
        density.read(map, PresentRelease,
                     QStringLiteral("Material%1:SolidProperties").arg(id, 2, 10, QLatin1Char('0')));
        densities[std::size_t(id)] = density.value();
    }
    map.pop(QStringLiteral("ConstituentMaterials"));
    return densities;
}

void writePoreSizeResults(const std::vector<double>& fractions, SettingsMap& resultMap,
                          const std::vector<PoreSizeBin>& bins, const std::vector<double>& characteristicDiameters,
                          double porosity, double weight)
{
    std::vector<double> minD, maxD, meanD, fraction, cumulative, absolute, saturation, dVdLogD;
    double running = 0.0;
    for (const PoreSizeBin& b : bins) {
        minD.push_back(b.minDiameter);
        maxD.push_back(b.maxDiameter);
        meanD.push_back((b.minDiameter + b.maxDiameter) * 0.5);
        fraction.push_back(b.volumeFraction);
        running += b.volumeFraction;
        cumulative.push_back(running);
        absolute.push_back(b.absoluteVolume);
        saturation.push_back(b.saturation);
        // cm^3 per unit of ln D (D in cm) per gram; ln 0 makes the last bin 0.
        dVdLogD.push_back(b.absoluteVolume * 1e6 /
                          (std::log(100.0 * b.maxDiameter) - std::log(100.0 * b.minDiameter)) / (weight * 1000.0));
    }
    resultMap.put(QStringLiteral("MinDiameter"), minD, QStringLiteral("m"));
    resultMap.put(QStringLiteral("MaxDiameter"), maxD, QStringLiteral("m"));
    resultMap.put(QStringLiteral("MeanDiameter"), meanD, QStringLiteral("m"));
    resultMap.put(QStringLiteral("VolumeFraction"), fraction, QStringLiteral("1"));
    resultMap.put(QStringLiteral("VolumeFractionCumulative"), cumulative, QStringLiteral("1"));
    resultMap.put(QStringLiteral("VolumeAbsolute"), absolute, QStringLiteral("m^3"));
    resultMap.put(QStringLiteral("Saturation"), saturation, QStringLiteral("1"));
    resultMap.put(QStringLiteral("dVdLogDiameter"), dVdLogD, QStringLiteral("cm^3/g"));
    resultMap.put(QStringLiteral("Fractions"), fractions, QStringLiteral("%"));
    resultMap.put(QStringLiteral("CharacteristicDiameters"), characteristicDiameters, QStringLiteral("m"));
    resultMap.put(QStringLiteral("Porosity"), porosity, QStringLiteral("1"));
    resultMap.put(QStringLiteral("Weight"), weight, QStringLiteral("kg"));
}

}  // namespace tessaro
