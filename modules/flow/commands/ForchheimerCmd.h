#pragma once

#include "app/commands/Cmd.h"

#include <QStringList>

#include <array>
#include <vector>

namespace tessaro {

// Fits the Forchheimer law dP = a u + b u^2 to velocity/pressure-drop pairs,
// typed in or read from flow result files, and predicts one operating point.
// Starts no solver.
class ForchheimerCmd : public Cmd
{
public:
    ForchheimerCmd();
    ~ForchheimerCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Hydrelo:SolveForchheimer"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // Least squares of dP = a u + b u^2 without a constant term; (a, b).
    static std::array<double, 2> fitCoefficients(const std::vector<double>& u, const std::vector<double>& dp);
    // 0 when no point lies in the linear (Stokes) region, else the 1-based
    // number of the first that does.
    static int checkStokesRegion(const std::vector<double>& u, const std::vector<double>& dp);

private:
    bool fromPairs() const { return m_inputType == 0; }
    bool collectPoints(std::vector<double>& u, std::vector<double>& dp);

    QString m_experiment;
    double m_pressureDifference = 0.0;
    double m_meanVelocity = 0.0;
    double m_flowRate = 0.0;
    double m_flowArea = 0.0;
    int m_inputType = 0;
    // Entries as typed, empty ones kept, so that pairs stay in their rows.
    QStringList m_velocities;
    QStringList m_pressureDrops;
    QStringList m_resultFiles;
};

}  // namespace tessaro
