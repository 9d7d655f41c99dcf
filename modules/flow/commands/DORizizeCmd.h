#pragma once

#include "app/commands/Cmd.h"
#include "solverrun/inputs/EJStoppingCriteria.h"
#include "solverrun/solvers/ParallelData.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/FluidProperties.h"
#include "structure/materials/PermeabilityProperty.h"

#include <QString>
#include <QStringList>

#include <array>

namespace tessaro {

class VG;

// Permeability and flow through the structure in memory with the explicit-jump
// solver ("EJ") or the finite-volume solver with FFT pressure correction
// ("DurozoZUV"): one console run per enabled direction, evaluated into the
// permeability tensor, resistivity, Gurley value and Reynolds number.
class DORizizeCmd : public Cmd
{
public:
    enum FlowSolverKind
    {
        EJ = 0,
        DurozoZUV = 1
    };
    enum Equation
    {
        Stokes = 0,
        StokesBrinkman = 1,
        NavierStokes = 2,
        NavierStokesBrinkman = 3
    };

    DORizizeCmd(const QString& moduleWord, int solverKind, int equation);
    ~DORizizeCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override;
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool checkPostProcessingParameters() override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;

    // Texts of the boundary indices, in index order.
    static const QStringList& normalBoundaryNames();
    static const QStringList& tangentialBoundaryNames();

    bool isBrinkman() const { return m_equation == StokesBrinkman || m_equation == NavierStokesBrinkman; }
    bool isNavierStokes() const { return m_equation == NavierStokes || m_equation == NavierStokesBrinkman; }

    // The HTML report of the directions 0..lastDirection; rescales the stored
    // values to the media thicknesses and stores them back.
    QString resultReport(SettingsMap& results, int lastDirection);
    QString fullResultReport(SettingsMap& results) { return resultReport(results, 2); }

    // Whether a passable path joins the two faces of direction in grid; the
    // passable components that do not are relabelled with closedPoresId.
    bool checkFlowPossible(int direction, VG& grid, bool firstNotPeriodic, bool secondNotPeriodic,
                           int& closedPoresId);
    // Asks before a computational domain with a prime factor above 30;
    // true means stop.
    bool checkPrimeFactors(int direction);
    bool isInletLayerEmpty(int direction) const;
    bool isOutletLayerEmpty(int direction) const;

    // The label of each material ("Manual" + number for inline fluids) and
    // the chosen fluid's label; built after reading.
    const std::array<QString, 16>& fluidLabels() const { return m_fluidLabels; }
    const QString& chosenFluid() const { return m_chosenFluid; }
    void setMediaThickness(int direction, double metres) { m_mediaThickness[std::size_t(direction)] = metres; }
    void writeMediaThickness(SettingsMap& map) const;

private:
    void readCurrentMaterials(SettingsMap& map, int release);
    void readLegacyMaterials(SettingsMap& map, int release);
    void buildFluidLabels();
    void makePorousMaterial(int id);
    bool directionEnabled(int d) const { return m_directionEnabled[std::size_t(d)]; }
    // The tangential boundary of the t-th other axis (0, 1) of direction d.
    int tangential(int d, int t) const { return m_tangentialBoundaries[std::size_t(2 * d + t)]; }
    // The passable materials of the periodic-connection question.
    std::vector<int> passableMaterials() const;
    bool askQuestion(const QString& text);

    QString m_moduleWord;
    int m_solverKind;
    int m_equation;
    std::array<ConstituentMaterial, 16> m_materials;
    std::array<FluidProperties, 16> m_fluidProperties;
    std::array<QString, 16> m_fluidLabels;
    std::array<PermeabilityProperty, 16> m_permeabilities;
    QString m_experiment;
    QString m_chosenFluid;
    double m_viscosity = 0.0;
    double m_density = 0.0;
    double m_temperature = 0.0;
    double m_pressureDifference = 0.0;
    double m_meanVelocity = 0.0;
    double m_flowRate = 0.0;
    double m_flowArea = 0.0;
    double m_relaxationVelocity = 0.0;
    double m_relaxationVelocitySimplec = 0.0;
    double m_relaxationPressure = 0.0;
    double m_relaxationPressureSimplec = 0.0;
    int m_addedFreeSpace = 0;
    EJStoppingCriteria m_stopping;
    double m_errorBound = 0.0;
    bool m_useErrorBound = false;
    double m_restartSaveInterval = 0.0;
    int m_velocityInterpolation = 0;
    bool m_discardTemporaryFiles = false;
    std::array<bool, 3> m_directionEnabled{false, false, false};
    double m_flowAngleZX = 0.0;
    double m_flowAngleZY = 0.0;
    // Y in X, Z in X, X in Y, Z in Y, X in Z, Y in Z.
    std::array<int, 6> m_tangentialBoundaries{0, 0, 0, 0, 0, 0};
    int m_normalBoundary = 0;
    bool m_vinPoutNeumannP = false;
    bool m_sharpCorner = false;
    int m_numberOfCheckPoints = 0;
    double m_slipLength = 0.0;
    int m_charLengthMode = 0;
    double m_givenCharLength = 0.0;
    bool m_restart = false;
    QString m_restartFileName;
    bool m_fromShrunk = false;
    QString m_shrunkFileName;
    int m_restartScale = 0;
    double m_restartVelocityFactor = 0.0;
    double m_restartPressureFactor = 0.0;
    ParallelData m_parallel;
    int m_solverType = 0;
    int m_discretizationType = 0;
    bool m_addInletOutlet = false;
    int m_inletLength = 0;
    int m_outletLength = 0;
    bool m_analyzeGeometry = false;
    bool m_recordIntermediateResult = false;
    bool m_recordIntermediateResidual = false;
    int m_intermediateResultInterval = 0;
    int m_intermediateResidualInterval = 0;
    bool m_estimateMemory = false;
    bool m_estimateForFFTW = false;
    bool m_useTDMA = false;
    bool m_addDivergencePeriodic = false;
    bool m_loadDensityFile = false;
    bool m_automaticRelaxations = false;
    QString m_densityFile;
    int m_resistivityInputMode = 0;
    QString m_resistivityFile;
    double m_forchheimerCoefficient = 0.0;
    std::array<double, 3> m_estimatedPressureDrop{};
    std::array<double, 3> m_estimatedPermeability{};
    std::array<double, 3> m_estimatedMeanVelocity{};
    std::array<double, 3> m_boxelLengths{};
    bool m_useBoxels = false;
    std::array<double, 3> m_mediaThickness{};
};

}  // namespace tessaro
