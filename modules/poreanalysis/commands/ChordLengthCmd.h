#pragma once

#include "app/commands/Cmd.h"

#include <array>

namespace tessaro {

// "Lacuvar:ChordLengthDistribution": chord lengths of one material along up
// to 13 lattice directions (three axes, six face diagonals, four volume
// diagonals). Built here: the direction table, the name and the plot
// selection of the post-processing twin; the computation and the re-plotting
// of a stored result refuse with a message and leave result files alone.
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
    bool checkPreconditions() override { return true; }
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

private:
    std::array<QString, directionCount> m_directionName;
    std::array<double, directionCount> m_stepFactor{};
    SettingsMap m_parameters;
    QString m_plotQuantity;
    std::array<bool, directionCount> m_plotFlags{};
};

}  // namespace tessaro
