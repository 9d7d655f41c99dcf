/*
 * Turns the bins of a pore size distribution into what its result reports: characteristic
 * diameters, the weight of the structure, a structure file per step and the arrays of the result
 * map. The functions keep no state between calls; only currentDensities reads the shared current
 * settings. Its densities have the form structureWeight takes, and a weight in kg is what
 * writePoreSizeResults needs to scale dVdLogDiameter, so the three fit together in that order.
 */
#include "modules/poreanalysis/commands/PoreSizeResults.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/errors/CmdError.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/materials/DensityProperty.h"

#include <cmath>

namespace tessaro {

std::vector<double> porosimetryCharacteristicDiameters(const std::vector<PoreSizeBin>& bins,
                                                       const std::vector<double>& fractions)
{
    // The fractions must ascend, because c, previous and next carry on from one fraction to the
    // next and are never reset. For a fraction of 0 or more the loop takes at least one bin, which
    // keeps next - 1 a valid index.
    std::vector<double> diameters;
    double c = 0.0, previous = 0.0;
    std::size_t next = 0;  // bins taken so far; the current one is next - 1
    for (double f : fractions) {
        // The test is <= so that c ends strictly above f, which keeps the divisor c - previous
        // from being 0. With bins of 30 % and 50 %, f = 30 moves on to the second bin (previous =
        // 30, c = 80), and f = 80 runs out of bins and ends the list.
        while (c <= f) {
            if (next == bins.size())
                return diameters;
            previous = c;
            c += 100.0 * bins[next].volumeFraction;
            ++next;
        }
        const PoreSizeBin& bin = bins[next - 1];
        diameters.push_back(bin.minDiameter + (bin.maxDiameter - bin.minDiameter) * (f - previous) / (c - previous));
    }
    return diameters;
}

double structureWeight(const VG& grid, double voxelLength, const std::vector<ConstituentMaterial>& materials,
                       const std::array<double, 16>& densities)
{
    // Multiplied as doubles because the product of three int sizes can overflow: 2048^3 is already
    // 2^33. An empty grid returns 0 before the division below.
    const double voxels = double(grid.nx()) * double(grid.ny()) * double(grid.nz());
    if (voxels == 0.0)
        return 0.0;
    double sum = 0.0;
    for (int id = 0; id < 16 && std::size_t(id) < materials.size(); ++id) {
        const int type = materials[std::size_t(id)].materialType;
        if (type == 1 || type == 2)
            sum += double(grid.voxelCount(id)) / voxels * densities[std::size_t(id)];
    }
    // For 100^3 voxels of 1e-6 m, 40 % of them at 2000 kg/m^3, sum is 800 and the weight 1e6 *
    // 1e-18 * 800 = 8e-10 kg.
    return voxels * voxelLength * voxelLength * voxelLength * sum;
}

std::array<double, 16> currentDensities()
{
    // The map is the shared one, so the push must be matched by the pop at the end, or later
    // readers would start inside this block. ID 7 is read from "Material07:SolidProperties".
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

void writePoreStepStructure(const VG& grid, const std::vector<bool>& covered, const bool isPore[16], int poreID,
                            int secondPoreID, int filledID, std::vector<ConstituentMaterial>& materials,
                            const ConstituentMaterial& smallPores, const ConstituentMaterial& largePores,
                            double diameter, int digits, double voxelLength)
{
    const int nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    VG copy;
    copy.copyFrom(grid);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                // The 64-bit factor keeps the index from overflowing int on large grids. With nx =
                // 4 and ny = 3, voxel (1, 2, 1) has index 1 + 4 * (2 + 3 * 1) = 21.
                const std::size_t i = std::size_t(x + std::int64_t(nx) * (y + std::int64_t(ny) * z));
                if (covered[i])
                    copy.set(x, y, z, static_cast<unsigned char>(filledID));
                else if (isPore[copy.get(x, y, z) & 0x0F])
                    copy.set(x, y, z, static_cast<unsigned char>(poreID));
            }
    // With digits = 2 a diameter of 7.5 gives "07.50", hence "Pores_Diam_07.50_Voxels.tst"; the
    // equal width makes the files sort by diameter.
    const QString name =
        QStringLiteral("Pores_Diam_%1_Voxels.tst").arg(diameter, digits + 3, 'f', 2, QLatin1Char('0'));
    // The resize must come before the indexing and the copy of 16 entries. It acts on the caller's
    // list, which keeps the new size and both fluids after the call.
    materials.resize(16);
    materials[std::size_t(poreID)] = smallPores;
    materials[std::size_t(secondPoreID)] = largePores;
    VolumeFileTST file(name);
    VolumeFileTST::MaterialList list;
    std::copy(materials.begin(), materials.begin() + 16, list.begin());
    file.setConstituentMaterials(list);
    if (!file.writeStructure(copy, voxelLength))
        throw FileWriteError(QStringLiteral("Could not open file '") + name + QStringLiteral("' for writing."));
}

void writePoreSizeResults(const std::vector<double>& fractions, SettingsMap& resultMap,
                          const std::vector<PoreSizeBin>& bins, const std::vector<double>& characteristicDiameters,
                          double porosity, double weight, bool porosimetryOrder)
{
    std::vector<double> minD, maxD, meanD, fraction, cumulative, absolute, saturation, dVdLogD;
    double running = 0.0;
    // All arrays get one entry per bin, so index i means the same bin in each. As an example for
    // dVdLogD, 2e-12 m^3 between 1e-6 m and 2e-6 m at 1e-9 kg is 2e-6 cm^3 / ln 2 / 1e-6 g, about
    // 2.89 cm^3/g.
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
    if (!porosimetryOrder)
        resultMap.put(QStringLiteral("dVdLogDiameter"), dVdLogD, QStringLiteral("cm^3/g"));
    resultMap.put(QStringLiteral("Fractions"), fractions, QStringLiteral("%"));
    // This list can be shorter than "Fractions"; its entries then belong to the leading fractions.
    resultMap.put(QStringLiteral("CharacteristicDiameters"), characteristicDiameters, QStringLiteral("m"));
    if (porosimetryOrder)
        resultMap.put(QStringLiteral("dVdLogDiameter"), dVdLogD, QStringLiteral("cm^3/g"));
    resultMap.put(QStringLiteral("Porosity"), porosity, QStringLiteral("1"));
    resultMap.put(QStringLiteral("Weight"), weight, QStringLiteral("kg"));
}

}  // namespace tessaro
