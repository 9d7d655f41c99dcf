#pragma once

#include "app/commands/Cmd.h"
#include "solverrun/inputs/EJStoppingCriteria.h"
#include "solverrun/solvers/ParallelData.h"
#include "solverrun/solvers/Solver.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/DiffusivityProperty.h"

#include <array>

namespace tessaro {

// Effective thermal conductivity (mode 0), electrical conductivity (mode 1)
// or diffusivity (mode 2) of the structure in memory, one explicit-jump
// conduction run per enabled direction.
class ZezizudoCmd : public Cmd
{
public:
    enum Mode
    {
        Thermal = 0,
        Electrical = 1,
        Diffusion = 2
    };

    explicit ZezizudoCmd(int mode);
    ~ZezizudoCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;

    // Texts of the tangential boundary indices, in index order.
    static const QStringList& tangentialBoundaryNames();

private:
    void readOldMaterials(SettingsMap& map, int release);
    bool directionEnabled(int d) const { return m_directionEnabled[static_cast<std::size_t>(d)]; }
    // The conducting material IDs of the connectivity question.
    std::vector<int> conductingMaterials();

    std::array<double, 3> m_boxelLengths{0.0, 0.0, 0.0};
    bool m_useBoxels = false;
    std::array<ConstituentMaterial, 16> m_materials;
    ConductivityTable m_conductivities;
    DiffusivityTable m_diffusivities;
    ParallelData m_parallel;
    // Tolerance and residual 0.001, 100000 iterations, 240 hours; only the
    // tolerance criterion on.
    EJStoppingCriteria m_stopping{0.001, 0.001, 100000, 240.0, true, false, false, false};
    // Hours.
    double m_restartSaveInterval = 6.0;
    bool m_discardTemporaryFiles = false;
    bool m_mirrorVolume = false;
    bool m_writeJumps = false;
    bool m_writeFlux = false;
    std::array<bool, 3> m_directionEnabled{false, false, true};
    bool m_restart = false;
    QString m_restartFileName;
    int m_numberOfCheckPoints = 2;
    int m_mode;
    bool m_estimateMemory = false;
    double m_valueIn = 1.0;
    double m_valueOut = 0.0;
    // Kelvin.
    double m_temperature = 293.15;
    // Y in X, Z in X, X in Y, Z in Y, X in Z, Y in Z.
    std::array<int, 6> m_tangentialBoundaries{0, 0, 0, 0, 0, 0};
};

}  // namespace tessaro
