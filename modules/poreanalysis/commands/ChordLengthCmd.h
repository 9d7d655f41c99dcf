#pragma once

#include "app/commands/Cmd.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

// "Lacuvar:ChordLengthDistribution": chord lengths of one material along up
// to 13 lattice directions (three axes, six face diagonals, four volume
// diagonals), each with optional periodic wrap per axis. Per direction the
// result holds the histogram (bin 0: infinite chords of closed periodic
// rays), the density per metre of test line, the cumulative curve, the mean
// and the percentile lengths; optionally the per-voxel minimum or maximum
// chord length goes to "PerVoxelChordLengths.tcf". The post-processing twin
// rebuilds the report and the plot of a stored result.
//
// One ray caster per direction; the rays of all directions are counted in
// blocks over the threads of the preferences (a direction whose rays can run
// into each other, periodic in only some of its axes, in one block). The
// histograms are sums and do not depend on the thread count.
class ChordLengthCmd : public Cmd
{
public:
    static constexpr int directionCount = 13;

    ChordLengthCmd();

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:ChordLengthDistribution"); }
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // Index order of the direction table: X, Y, Z, +X+Y, -X+Y, +X+Z, -X+Z,
    // +Y+Z, -Y+Z, +X+Y+Z, -X+Y+Z, +X-Y+Z, +X+Y-Z.
    const QString& directionName(int index) const { return m_directionName[std::size_t(index)]; }
    // Length of one voxel step in voxel lengths: 1, sqrt(2) or sqrt(3).
    double stepFactor(int index) const { return m_stepFactor[std::size_t(index)]; }

    // The plot flag keys in graph order, and the direction each one names.
    static const std::array<const char*, directionCount>& plotFlagKeys();
    static const std::array<int, directionCount>& plotFlagDirections();

    const QString& plotQuantity() const { return m_plotQuantity; }
    bool plotFlag(int flag) const { return m_plotFlags[std::size_t(flag)]; }
    bool enabled(int index) const { return m_enabled[std::size_t(index)]; }
    int material() const { return m_material; }

    // Fraction lengths from a histogram (bin 0 left out): interpolated within
    // the bins, and the chord of rank floor(f N / 100) in whole steps.
    static void fractionLengths(const std::vector<std::uint64_t>& histogram, const std::vector<double>& fractions,
                                double unitLength, std::vector<double>& interpolated,
                                std::vector<double>& percentile);

private:
    void computeHistograms(double voxelLength);
    bool writePerVoxelField(double voxelLength);

    std::array<QString, directionCount> m_directionName;
    std::array<double, directionCount> m_stepFactor{};
    std::array<bool, directionCount> m_enabled{};
    bool m_periodic[3] = {false, false, false};
    int m_material = 0;
    QString m_perVoxelMode;
    std::vector<double> m_fractions;
    std::array<std::vector<std::uint64_t>, directionCount> m_histogram;
    std::array<std::uint64_t, directionCount> m_voxelVisits{};
    QString m_plotQuantity;
    std::array<bool, directionCount> m_plotFlags{};
};

}  // namespace tessaro
