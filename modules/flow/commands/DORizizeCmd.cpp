/*
 * Computes the flow through a voxel structure along up to three axes and turns the solver's output
 * into permeability, resistivity, Gurley and Reynolds values with an HTML report. Settings of
 * several releases are read into one set of members, which writing, checking and running share.
 * Fluid labels tie the materials to the chosen fluid, so they are rebuilt after the materials
 * change. Expert settings depend on the parameters and are read after them; the run relies on the
 * checks having passed. The same report serves post-processing, where stored results are rescaled
 * to a new media thickness.
 */
#include "modules/flow/commands/DORizizeCmd.h"

#include "app/core/TS.h"
#include "core/numerics/PrimeFactors.h"
#include "core/results/ResultInfo.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "modules/flow/commands/FlowCmdDetail.h"
#include "modules/flow/commands/FlowReport.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/statistics/components/Connectivity.h"
#include "solverrun/commands/ConductivityResultPage.h"
#include "solverrun/commands/RestartFileCheck.h"
#include "solverrun/solvers/Solver.h"
#include "solverrun/solvers/SolverEstimates.h"
#include "solverrun/solvers/StokesSolver.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessaro {

namespace {

using detail::letters;
using detail::suffixes;
using detail::letter;
using detail::g6;
using detail::chosenFluidBlock;
using detail::materialBlock;

// Darcy in m^2 and the Gurley constant of 100 ml through 6.45 cm^2 at 1.22 kPa.
constexpr double milliDarcy = 9.869233e-16;
// Multiplied by the thickness and divided by the permeability this gives seconds: 1e-4 m at 1e-12
// m^2 gives 2.3426e-09 * 1e-4 / 1e-12 = 0.23426 s.
constexpr double gurleyFactor = 2.3426e-09;

// Both tables are indexed by the solver and equation numbers in name(), so their order must follow
// those numbers. The words become part of the command name, and changing one changes the name
// under which settings are found.
const char* const solverWords[2] = {"EJ", "DurozoZUV"};
const char* const equationWords[4] = {"Stokes", "StokesBrinkman", "NavierStokes", "NavierStokesBrinkman"};
}  // namespace

DORizizeCmd::DORizizeCmd(const QString& moduleWord, int solverKind, int equation)
    : m_moduleWord(moduleWord)
    , m_solverKind(solverKind)
    , m_equation(equation)
{
}

DORizizeCmd::~DORizizeCmd() = default;

// The position in the list is the value kept in m_normalBoundary: 0 periodic, 1 symmetric, 2
// VinPout. The checks and the solver setup compare with these numbers, so entries must not be
// reordered.
const QStringList& DORizizeCmd::normalBoundaryNames()
{
    static const QStringList names{QStringLiteral("Periodic"), QStringLiteral("Symmetric"), QStringLiteral("VinPout")};
    return names;
}

// Positions are used as numbers here too. 2 and 3 both count as no-slip in the checks, but only 2
// makes the computational domain one voxel larger in checkPrimeFactors.
const QStringList& DORizizeCmd::tangentialBoundaryNames()
{
    static const QStringList names{QStringLiteral("Periodic"), QStringLiteral("Symmetric"), QStringLiteral("NoSlip"),
                                   QStringLiteral("NoSlipFixedSize")};
    return names;
}

// The numbers are clamped so that the word tables are never read out of range; solver kind 2,
// which checkParameters accepts, gets the second solver word. Kind 1 with equation 1 yields
// ":SolveDurozoZUVStokesBrinkman" after the module word.
QString DORizizeCmd::name()
{
    const int s = std::clamp(m_solverKind, 0, 1);
    const int e = std::clamp(m_equation, 0, 3);
    // The explicit-jump names keep their historic spelling.
    if (s == EJ)
        return m_moduleWord + (e == StokesBrinkman ? QStringLiteral(":SolveDORizizeBrinkman")
                                                   : QStringLiteral(":SolveDORizize"));
    return m_moduleWord + QStringLiteral(":Solve") + QString::fromLatin1(solverWords[s])
           + QString::fromLatin1(equationWords[e]);
}

// --- parameters ---

bool DORizizeCmd::readParameters(SettingsMap& map)
{
    // The release of the settings decides which keys exist and where they sit. Each branch fills
    // the same members, giving a fixed value where an old release had no such key, so that later
    // steps need not know the release. EstimateMemory is read before the push because it lies
    // outside the solver block.
    const int release = getRelease();
    const bool durozo = m_solverKind == DurozoZUV;
    m_estimateMemory = map.contains(keys::EstimateMemory) && map.getBool(keys::EstimateMemory, false);

    map.push(keys::SolverData);
    m_parallel.read(map);
    m_stopping.read(map, release);
    // The error bound is read for one solver and from one release on. In the other cases it is
    // switched off, and the 0.01 is only a filler.
    if (release >= Release2017 && durozo) {
        m_errorBound = map.getDouble(keys::ErrorBound, 0.0);
        m_useErrorBound = map.getBool(keys::UseErrorBound, false);
    } else {
        m_errorBound = 0.01;
        m_useErrorBound = false;
    }
    m_restartSaveInterval = map.getDouble(keys::RestartSaveIntervalTime, 0.0);
    m_velocityInterpolation = map.getInt(keys::VelocityInterpolation, 0);
    m_discardTemporaryFiles = map.getBool(keys::DiscardTemporaryFiles, false);
    m_solverType = map.getInt(keys::SolverType, 0);
    // Newer settings name the boundary, and its list position is stored. Older ones have flags:
    // MirrorVolume gives 1, the VinPout flag of Z gives 2, and neither gives 0. The X and Y flags
    // are still read, because any of the three conflicts with mirroring.
    if (release >= Release2014) {
        m_normalBoundary = int(normalBoundaryNames().indexOf(map.getString(keys::NormalBcType, QString())));
    } else {
        const bool mirror = map.getBool(keys::MirrorVolume, false);
        bool vinPout = false;
        bool vinPoutZ = false;
        if (durozo) {
            for (int d = 0; d < 3; ++d) {
                const bool on = map.getBool(keys::VinPout[std::size_t(d)], false);
                vinPout = vinPout || on;
                if (d == 2)
                    vinPoutZ = on;
            }
        }
        // The block opened by the push above is closed before throwing, so the caller gets its map
        // back at the position it passed in.
        if (mirror && vinPout) {
            map.pop(1);
            throw CmdError(QStringLiteral("MirrorVolume and VinPout cannot co-exist."));
        }
        m_normalBoundary = mirror ? 1 : vinPoutZ ? 2 : 0;
    }
    m_discretizationType = release >= Release2015 && isNavierStokes() ? map.getInt(keys::DiscretizationType, 0) : 0;
    m_slipLength = map.getDouble(keys::SlipLength, 0.0);
    if (release >= Release2015) {
        m_charLengthMode = map.getInt(keys::CharLengthMode, 0);
        m_givenCharLength = map.getDouble(keys::GivenCharLength, 0.0);
    } else {
        m_charLengthMode = 0;
        m_givenCharLength = 1.0;
    }
    for (int d = 0; d < 3; ++d)
        m_directionEnabled[std::size_t(d)] = map.getBool(keys::DirectionEnabled[std::size_t(d)], false);
    const QString fileName = map.getString(keys::FileName, QString());
    m_restart = map.getBool(keys::Restart, false);
    m_restartFileName = map.getString(keys::RestartFileName, QString());
    // Up to 2014 the rescaling keys stand beside the restart keys and matter only with a restart.
    // Without one the neutral values are set: mode 0 and factors of 1.
    if (release <= Release2014) {
        if (m_restart) {
            m_restartScale = map.getInt(keys::RestartScale, 0);
            m_restartVelocityFactor = map.getDouble(keys::RestartScaleVFactor, 1.0);
            m_restartPressureFactor = map.getDouble(keys::RestartScalePFactor, 1.0);
        } else {
            m_restartScale = 0;
            m_restartVelocityFactor = 1.0;
            m_restartPressureFactor = 1.0;
        }
    }
    if (durozo) {
        m_relaxationVelocity = map.getDouble(keys::RelaxationVelocity, 0.0);
        m_relaxationPressure = map.getDouble(keys::RelaxationPressure, 0.0);
        m_relaxationVelocitySimplec = map.getDouble(keys::RelaxationVelocitySIMPLEC, 0.0);
        m_relaxationPressureSimplec = map.getDouble(keys::RelaxationPressureSIMPLEC, 0.0);
    }
    // The entries come in pairs, two tangential boundaries for each flow direction. A missing or
    // unknown name becomes -1, which checkPreconditions refuses if the direction is enabled. Old
    // settings of the DurozoZUV solver know only a symmetric flag, which gives 1 or 0; for the
    // other solver the value stays 0, periodic.
    for (std::size_t i = 0; i < m_tangentialBoundaries.size(); ++i) {
        int index = 0;
        if (release >= Release2014) {
            const QString& k = keys::TangentialBc[i];
            index = map.contains(k) ? int(tangentialBoundaryNames().indexOf(map.getString(k))) : -1;
        } else if (durozo) {
            index = map.getBool(keys::Symmetric[i], false) ? 1 : 0;
        }
        m_tangentialBoundaries[i] = index;
    }
    if (release >= Release2012R2) {
        m_addInletOutlet = map.getBool(keys::AddInletOutlet, false);
        m_inletLength = map.getInt(keys::InletLength, 0);
    } else {
        m_addInletOutlet = false;
        m_inletLength = 0;
    }
    m_outletLength = release >= Release2015 ? map.getInt(keys::OutletLength, 0) : 0;
    m_addedFreeSpace = release == Release2012R1 ? map.getInt(keys::AddedFreeSpace, 0) : 0;
    // The key is negative and the member positive, hence the negation here and again in
    // writeParameters.
    m_analyzeGeometry = release >= Release2014 ? !map.getBool(keys::DoNotAnalyzeGeometry, false) : true;
    m_pressureDifference = map.getDouble(keys::PressureDifference, 0.0);
    m_meanVelocity = map.getDouble(keys::MeanVelocity, 0.0);
    // The experiment is kept as a word, and run() compares it with "PressureDrop" and
    // "MeanVelocity". Older settings have a single flag that chooses between those two, so the
    // flow-rate experiment cannot arise from them.
    if (release >= Release2014) {
        m_experiment = map.getString(keys::ExperimentIO, QString());
        m_flowRate = map.getDouble(keys::FlowRate, 0.0);
        m_flowArea = map.getDouble(keys::FlowArea, 0.0);
    } else {
        m_experiment = map.getBool(keys::PressureEnabled, false) ? QStringLiteral("PressureDrop")
                                                                 : QStringLiteral("MeanVelocity");
    }
    if (release >= Release2015) {
        m_useBoxels = map.getBool(keys::path(keys::Grid, keys::UseBoxels), false);
        for (std::size_t a = 0; a < 3; ++a)
            m_boxelLengths[a] = map.getDouble(keys::path(keys::Grid, keys::BoxelLength[a]), 0.0);
    }
    map.pop(1);

    // Boxels of 2013 (explicit jump only) and 2014 sit in the parameters block.
    if (release == Release2014 || (release == Release2013 && m_solverKind == EJ)) {
        m_useBoxels = map.getBool(keys::path(keys::Parameters, keys::UseBoxels), false);
        for (std::size_t a = 0; a < 3; ++a)
            m_boxelLengths[a] = map.getDouble(keys::path(keys::Parameters, keys::BoxelLength[a]), 0.0);
    }

    // This has to follow the pop above, because the material blocks lie beside the solver block
    // and not inside it.
    if (release >= Release2015)
        readCurrentMaterials(map, release);
    else
        readLegacyMaterials(map, release);

    // An estimate gets a file name of its own, so that removing its result file at the end of
    // run() does not hit the file the user named. The labels come last, since they need the
    // materials, the fluid values and the chosen fluid.
    setResultFileName(m_estimateMemory ? QStringLiteral("MemoryEstimate.tsr") : fileName);
    buildFluidLabels();
    return true;
}

// Fills the sixteen material slots from their blocks. A material is read first, because its
// hasFluid and materialType decide whether fluid properties and a permeability are looked up at
// all. Permeabilities are read for the Brinkman equations only.
void DORizizeCmd::readCurrentMaterials(SettingsMap& map, int release)
{
    m_temperature = map.getDouble(keys::path(keys::ConstituentMaterials, keys::Temperature), 0.0);
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        const QString prefix = materialBlock(i);
        m_materials[s].read(map, release, prefix);
        if (m_materials[s].hasFluid)
            m_fluidProperties[s].read(map, release, prefix + QStringLiteral(":FluidProperties"));
        if (!isBrinkman())
            continue;
        // From 2017 on, type 3 carries no permeability block, so the property is marked as not
        // defined instead of being read. writeParameters leaves the block out for the same type.
        if (release >= Release2017 && m_materials[s].materialType == 3)
            m_permeabilities[s].setState(PropertyState::NotDefined);
        else
            m_permeabilities[s].read(map, release, prefix + QStringLiteral(":Permeability"));
    }
    m_chosenFluid = map.getString(keys::path(chosenFluidBlock, keys::Fluid), QString());
    m_density = map.getDouble(keys::path(chosenFluidBlock, keys::Density), 0.0);
    m_viscosity = map.getDouble(keys::path(chosenFluidBlock, keys::Viscosity), 0.0);
}

// Builds the material table that old settings lack. They describe one fluid by density and
// viscosity, so slot 0 becomes that fluid and the other fifteen become solid. With a Brinkman
// equation, a slot with a permeability other than zero is then turned into a porous material
// filled with the same fluid.
void DORizizeCmd::readLegacyMaterials(SettingsMap& map, int release)
{
    map.push(keys::Parameters);
    m_temperature = release == Release2014 ? map.getDouble(keys::FluidTemperature, 0.0) : 293.15;
    m_chosenFluid = QStringLiteral("Manual");
    m_viscosity = map.getDouble(keys::FluidViscosity, 0.0);
    m_density = map.getDouble(keys::FluidDensity, 0.0);
    map.pop(1);
    // All slots are reset before the permeabilities are looked at, so a command object that is
    // read a second time keeps no porous material from the first.
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        if (i == 0) {
            m_materials[s].makeFluid(QStringLiteral("Manual"));
            m_fluidProperties[s].setValues(m_density, m_viscosity);
        } else {
            m_materials[s].makeSolid(QStringLiteral("Manual"));
        }
    }
    if (!isBrinkman())
        return;
    map.push(keys::Permeabilities);
    for (int i = 1; i < 16; ++i) {
        const QString k = (release == Release2014 ? keys::Material : keys::Color) + QString::number(i);
        std::vector<double> values = map.contains(k) ? map.getDoubleVector(k) : std::vector<double>();
        // One value stands for all three axes; shorter lists are padded with zeros.
        if (values.size() == 1)
            values.resize(3, values[0]);
        values.resize(3, 0.0);
        PermeabilityProperty& permeability = m_permeabilities[std::size_t(i)];
        // After the padding the list has three entries. "1e-12" has become three equal values and
        // is stored as isotropic, while "1e-12,2e-12" has become 1e-12, 2e-12, 0 and is stored as
        // anisotropic.
        if (values[0] == values[1] && values[1] == values[2])
            permeability.setIsotropic(values[0]);
        else
            permeability.setAnisotropic(values[0], values[1], values[2]);
        // One component other than zero is enough to make the slot porous. Whether flow can pass
        // it is decided later in checkFlowPossible, which wants all three above zero.
        if (values[0] != 0.0 || values[1] != 0.0 || values[2] != 0.0) {
            makePorousMaterial(i);
            m_fluidProperties[std::size_t(i)].setValues(m_density, m_viscosity);
        }
    }
    if (release < Release2014) {
        m_resistivityInputMode = map.getInt(keys::KinvInputMode, 0);
        m_resistivityFile = map.getString(keys::KinvFromFileName, QString());
    }
    map.pop(1);
}

// Type 2 is the number by which checkFlowPossible recognises a porous material. The fluid name is
// taken from the chosen fluid, which is still the plain "Manual" at this point, so
// buildFluidLabels gives the slot the same label as slot 0 once both hold the same density and
// viscosity.
void DORizizeCmd::makePorousMaterial(int id)
{
    ConstituentMaterial& material = m_materials[std::size_t(id)];
    material.setManualPorous();
    material.materialType = 2;
    material.hasSolid = 1;
    material.hasFluid = 1;
    material.solidName = QStringLiteral("Manual");
    material.fluidName = m_chosenFluid;
    material.information.clear();
}

// Gives each slot the label by which fluids are compared. A named fluid keeps its name; inline
// fluids are numbered by their distinct pairs of density and viscosity, in order of slot. With
// inline fluids of (1.2, 1.8e-5) in slots 0 and 3 and (998, 1e-3) in slot 2, slots 0 and 3 get
// "Manual1" and slot 2 gets "Manual2". A chosen fluid without a number means the first pair; one
// that already has a number is left alone, so the method can be called again.
void DORizizeCmd::buildFluidLabels()
{
    std::vector<std::pair<double, double>> pairs;
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        const ConstituentMaterial& material = m_materials[s];
        if (material.fluidName != QLatin1String("Manual")) {
            m_fluidLabels[s] = material.fluidName;
            continue;
        }
        // The pairs are compared exactly, so two viscosities that differ in the last digit count
        // as two fluids.
        const std::pair<double, double> pair{m_fluidProperties[s].density(), m_fluidProperties[s].viscosity()};
        auto at = std::find(pairs.begin(), pairs.end(), pair);
        if (at == pairs.end())
            at = pairs.insert(pairs.end(), pair);
        m_fluidLabels[s] = QStringLiteral("Manual") + QString::number(at - pairs.begin() + 1);
    }
    if (m_chosenFluid == QLatin1String("Manual"))
        m_chosenFluid = QStringLiteral("Manual1");
}

// Writes the newest layout whatever release was read, so old settings come out converted:
// boundaries by name, boxels in the grid block and materials in full. A key added to
// readParameters needs its partner here, inside the same push, or the value is lost when settings
// are saved and read again.
bool DORizizeCmd::writeParameters(SettingsMap& map)
{
    const bool durozo = m_solverKind == DurozoZUV;
    map.put(keys::EstimateMemory, int(m_estimateMemory));
    map.push(keys::SolverData);
    m_parallel.write(map);
    map.put(keys::Tolerance, m_stopping.Tolerance);
    map.put(keys::MaxNumberOfIterations, int(m_stopping.MaxNumberOfIterations));
    map.put(keys::MaximalSolverRunTime, m_stopping.MaximalSolverRunTime, QStringLiteral("h"));
    map.put(keys::UseTolerance, m_stopping.UseTolerance);
    map.put(keys::UseMaxIterations, m_stopping.UseMaxIterations);
    map.put(keys::UseMaxTime, m_stopping.UseMaxTime);
    map.put(keys::RestartSaveIntervalTime, m_restartSaveInterval);
    map.put(keys::VelocityInterpolation, m_velocityInterpolation);
    map.put(keys::DiscardTemporaryFiles, m_discardTemporaryFiles);
    map.put(keys::SolverType, m_solverType);
    // The list position is turned back into the name. For a position outside the list, value()
    // returns an empty string rather than failing.
    map.put(keys::NormalBcType, normalBoundaryNames().value(m_normalBoundary));
    if (isNavierStokes())
        map.put(keys::DiscretizationType, m_discretizationType);
    map.put(keys::Residual, m_stopping.Residual);
    map.put(keys::UseResidual, m_stopping.UseResidual);
    if (durozo) {
        map.put(keys::ErrorBound, m_errorBound);
        map.put(keys::UseErrorBound, m_useErrorBound);
    }
    map.put(keys::SlipLength, m_slipLength);
    map.put(keys::CharLengthMode, m_charLengthMode);
    map.put(keys::GivenCharLength, m_givenCharLength);
    for (int d = 0; d < 3; ++d)
        map.put(keys::DirectionEnabled[std::size_t(d)], int(directionEnabled(d)));
    // For an estimate the name was replaced while reading, so it is left out here instead of being
    // saved as if the user had chosen it.
    if (!m_estimateMemory)
        map.put(keys::FileName, getResultFileName());
    map.put(keys::Restart, m_restart);
    map.put(keys::RestartFileName, m_restartFileName);
    if (durozo) {
        map.put(keys::RelaxationVelocity, m_relaxationVelocity);
        map.put(keys::RelaxationPressure, m_relaxationPressure);
        map.put(keys::RelaxationVelocitySIMPLEC, m_relaxationVelocitySimplec);
        map.put(keys::RelaxationPressureSIMPLEC, m_relaxationPressureSimplec);
    }
    for (std::size_t i = 0; i < m_tangentialBoundaries.size(); ++i)
        map.put(keys::TangentialBc[i], tangentialBoundaryNames().value(m_tangentialBoundaries[i]));
    map.put(keys::AddInletOutlet, m_addInletOutlet);
    map.put(keys::InletLength, m_inletLength);
    map.put(keys::OutletLength, m_outletLength);
    map.put(keys::DoNotAnalyzeGeometry, !m_analyzeGeometry);
    map.put(keys::PressureDifference, m_pressureDifference, QStringLiteral("Pa"));
    map.put(keys::MeanVelocity, m_meanVelocity, QStringLiteral("m/s"));
    map.put(keys::FlowRate, m_flowRate, QStringLiteral("l/min"));
    map.put(keys::FlowArea, m_flowArea, QStringLiteral("cm^2"));
    map.put(keys::ExperimentIO, m_experiment);
    map.put(keys::path(keys::Grid, keys::UseBoxels), m_useBoxels);
    for (std::size_t a = 0; a < 3; ++a)
        map.put(keys::path(keys::Grid, keys::BoxelLength[a]), m_boxelLengths[a], QStringLiteral("m"));
    map.pop(1);

    map.put(keys::path(keys::ConstituentMaterials, keys::Temperature), m_temperature, QStringLiteral("K"));
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        const QString prefix = materialBlock(i);
        m_materials[s].write(map, prefix);
        if (m_materials[s].hasFluid)
            m_fluidProperties[s].write(map, prefix + QStringLiteral(":FluidProperties"));
        if (isBrinkman() && m_materials[s].materialType != 3)
            m_permeabilities[s].write(map, prefix + QStringLiteral(":Permeability"));
    }
    // The chosen fluid keeps its label: "Manual2" written as "Manual" would
    // read back as the first inline fluid.
    map.put(keys::path(chosenFluidBlock, keys::Fluid), m_chosenFluid);
    map.put(keys::path(chosenFluidBlock, keys::Density), m_density, QStringLiteral("kg/m^3"));
    map.put(keys::path(chosenFluidBlock, keys::Viscosity), m_viscosity, QStringLiteral("kg/(ms)"));
    return true;
}

// Needs readParameters to have run, since the stopping criterion decides a default below. The two
// restart factors and the flow angles, among others, are read for the DurozoZUV solver only,
// because the explicit-jump branch returns early.
void DORizizeCmd::readExpertSettings(SettingsMap& map)
{
    const bool durozo = m_solverKind == DurozoZUV;
    // The default is 5 with the residual criterion, whichever solver runs. Without it, DurozoZUV
    // gets 100 and explicit jump 10.
    const int checkPointDefault = m_stopping.UseResidual ? 5 : durozo ? 100 : 10;
    m_numberOfCheckPoints = map.getInt(keys::NumberOfCheckPoints, checkPointDefault);
    m_estimateForFFTW = map.getBool(keys::EstimateForFFTW, true);
    m_fromShrunk = map.getBool(keys::FromShrunk, false);
    m_shrunkFileName = map.getString(keys::FromShrunkFileName, QString());
    // The explicit-jump runs read only the keys above and these two.
    if (!durozo) {
        m_intermediateResultInterval = map.getInt(keys::IntermediateResultIterations, 10);
        m_recordIntermediateResult = map.getBool(keys::RecordIntermediateResult, false);
        return;
    }
    m_restartScale = map.getInt(keys::RestartScale, 0);
    m_restartVelocityFactor = map.getDouble(keys::RestartScaleVFactor, 1.0);
    m_restartPressureFactor = map.getDouble(keys::RestartScalePFactor, 1.0);
    m_flowAngleZX = map.getDouble(keys::FlowAngleZX, 0.0);
    m_flowAngleZY = map.getDouble(keys::FlowAngleZY, 0.0);
    m_useTDMA = map.getBool(keys::UseTDMA, false);
    m_addDivergencePeriodic = map.getBool(keys::AddDivergencePeriodic, false);
    m_loadDensityFile = map.getBool(keys::LoadTsf, false);
    m_densityFile = map.getString(keys::TsfFileName, QString());
    m_automaticRelaxations = map.getBool(keys::AutomaticRelaxtions, false);
    m_intermediateResultInterval = map.getInt(keys::IntermediateResultIterations, 10);
    m_recordIntermediateResult = map.getBool(keys::RecordIntermediateResult, false);
    m_intermediateResidualInterval = map.getInt(keys::IntermediateResidualIterations, 10);
    m_recordIntermediateResidual = map.getBool(keys::RecordIntermediateResidual, false);
    m_vinPoutNeumannP = map.getBool(keys::VinPoutNeumannP, false);
    // Only the key names differ between the releases; both pairs fill the same two members, which
    // checkFlowPossible and run() use.
    if (getRelease() >= Release2017) {
        m_resistivityInputMode = map.getInt(keys::path(keys::Permeabilities, keys::TfrInputMode), 0);
        m_resistivityFile = map.getString(keys::path(keys::Permeabilities, keys::TfrFileName), QString());
    } else {
        m_resistivityInputMode = map.getInt(keys::path(keys::Permeabilities, keys::KinvInputMode), 0);
        m_resistivityFile = map.getString(keys::path(keys::Permeabilities, keys::KinvFromFileName), QString());
    }
    if (m_equation == NavierStokesBrinkman)
        m_forchheimerCoefficient = map.getDouble(keys::ForchheimerCoefficient, 0.0);
    if (isNavierStokes())
        m_sharpCorner = map.getBool(keys::SharpCorner, false);
}

// Puts the command's materials into the global settings and then into the structure. Fluid blocks
// are left out, as checkPreconditions handles them, and permeabilities are written only for a
// Brinkman equation, the case in which they were read.
bool DORizizeCmd::adjustParameters()
{
    // The fluid blocks are the check's; the others come from the data base.
    PhysicsSelection physics = PhysicsSelection::all();
    physics.fluid = false;
    physics.permeability = isBrinkman();
    {
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, m_materials, MaterialIdSet().set(), physics);
    }
    TS::instance().setConstituentMaterials(m_materials);
    return true;
}

// --- checks ---

bool DORizizeCmd::checkParameters()
{
    if (m_solverKind != EJ && m_solverKind != DurozoZUV && m_solverKind != 2) {
        m_errorMessage = QStringLiteral("DORizizeCmd can only be for EJ, DurozoZUV or Ramix right now!");
        return false;
    }
    return m_parallel.checkMode(std::vector<bool>(7, true), m_errorMessage);
}

// Any answer but No counts as consent, and Yes is the preselected button. Callers set their own
// error text when this returns false.
bool DORizizeCmd::askQuestion(const QString& text)
{
    return messageBoxQuestion(nullptr, QStringLiteral("Hydrelo"), text, MsgYes | MsgNo, MsgYes) != MsgNo;
}

std::vector<int> DORizizeCmd::passableMaterials() const
{
    // Comparing labels instead of fluid names keeps two inline fluids apart: both are called
    // "Manual", but only the one whose number matches the chosen fluid is passable. Porous
    // materials are not included.
    std::vector<int> ids;
    for (int i = 0; i < 16; ++i)
        if (m_materials[std::size_t(i)].materialType == 0 && m_fluidLabels[std::size_t(i)] == m_chosenFluid)
            ids.push_back(i);
    return ids;
}

bool DORizizeCmd::checkPreconditions()
{
    // The checks stop at the first failure, with its text in m_errorMessage. Cheap tests and
    // questions to the user are mixed, so the order also decides which question appears before
    // which error. The materials are compared with the data base near the end, which may change
    // them and therefore rebuilds the labels.
    TS& core = TS::instance();
    VG* grid = core.getVG();
    if (!grid) {
        m_errorMessage = QStringLiteral("No geometry in memory.");
        return false;
    }
    if (std::find(m_fluidLabels.begin(), m_fluidLabels.end(), m_chosenFluid) == m_fluidLabels.end()) {
        m_errorMessage = QStringLiteral("Set at least one material to the chosen fluid.");
        return false;
    }

    // An explicit-jump restart is checked against the structure's hash and the command's name. For
    // the other solver both are left empty.
    if (m_restart
        && !checkRestartResultFile(m_restartFileName,
                                   m_solverKind == EJ ? std::optional<int>(static_cast<int>(core.getStructureHash()))
                                                      : std::nullopt,
                                   m_solverKind == EJ ? getName() : QString(), getResultFileName(), m_errorMessage))
        return false;

    // Boundaries are judged for enabled directions only, so a missing name in a disabled
    // direction, stored as -1, does no harm. The same loop notes whether a no-slip boundary is in
    // use, for the question below.
    bool noSlip = false;
    for (int d = 0; d < 3; ++d) {
        if (!directionEnabled(d))
            continue;
        for (int t = 0; t < 2; ++t) {
            const int value = tangential(d, t);
            if (value < 0 || value >= tangentialBoundaryNames().size()) {
                m_errorMessage = keys::TangentialBc[std::size_t(2 * d + t)] + QStringLiteral(" must be in {")
                                 + tangentialBoundaryNames().join(QLatin1Char(',')) + QLatin1Char('}');
                return false;
            }
            noSlip = noSlip || value == 2 || value == 3;
        }
    }
    // The switch alone is not enough: with both lengths 0 no layer is added, and the rules on
    // implicit layers below do not apply.
    const bool addedLayers = m_addInletOutlet && (m_inletLength > 0 || m_outletLength > 0);
    if (noSlip && addedLayers
        && !askQuestion(QStringLiteral("You have chosen adding implicit inflow/outflow in the flow direction and "
                                       "no-slip in the tangential direction, please be aware that no-slip boundary "
                                       "condition is not applied in the implicitly added inflow/outflow region!\nDo "
                                       "you want to proceed?"))) {
        m_errorMessage = QStringLiteral("Cancelled.");
        return false;
    }
    // Each end needs an empty region, either added implicitly or present in the structure. With an
    // inlet length of 10 and an outlet length of 0, the inlet passes at once, while the last layer
    // of the structure must consist of material 0.
    if (m_solverKind == DurozoZUV && m_normalBoundary == 2) {
        for (int d = 0; d < 3; ++d) {
            if (!directionEnabled(d))
                continue;
            if (!(m_addInletOutlet && m_inletLength != 0) && !isInletLayerEmpty(d)) {
                m_errorMessage = QStringLiteral("An empty inlet region is required for VinPout boundary condition.");
                return false;
            }
            if (!(m_addInletOutlet && m_outletLength != 0) && !isOutletLayerEmpty(d)) {
                m_errorMessage = QStringLiteral("An empty outlet region is required for VinPout boundary condition!");
                return false;
            }
        }
    }
    if (m_normalBoundary == 1 && addedLayers) {
        m_errorMessage = QStringLiteral("MirrorDomain and AddInletOutlet at the same time is not allowed!");
        return false;
    }
    if (m_normalBoundary == 2 && m_solverKind == EJ) {
        m_errorMessage = QStringLiteral("EJ-Solver donnot solve VinPout. Please choose DurozoZUV");
        return false;
    }
    if (m_addedFreeSpace < 0) {
        m_errorMessage = QStringLiteral("Cannot add inflow region of negative size.");
        return false;
    }
    // Written as "not greater than" so that NaN is refused as well, which a plain comparison with
    // <= 0 would let through.
    if (!(m_viscosity > 0.0) || !(m_density > 0.0)) {
        m_errorMessage = QStringLiteral("Viscosity and Density have to be >0");
        return false;
    }
    if (m_solverKind == EJ && isNavierStokes()) {
        m_errorMessage = QStringLiteral("The current version of EJ can not solve Navier-Stokes Equations!");
        return false;
    }
    if (m_solverKind == DurozoZUV && (std::fabs(m_flowAngleZX) > 1e-10 || std::fabs(m_flowAngleZY) > 1e-10)
        && !directionEnabled(2)) {
        m_errorMessage = QStringLiteral("The option of AngleZX or AngleZY is only for Z direction! _flowAngleZX = ")
                         + g6(m_flowAngleZX) + QStringLiteral("_flowAngleZY = ") + g6(m_flowAngleZY);
        return false;
    }
    // A flow-rate experiment turns the rate into a mean velocity over the area.
    if (m_experiment == QLatin1String("FlowRate") && !(m_flowArea > 0.0)) {
        m_errorMessage = QStringLiteral("Flow area has to be > 0");
        return false;
    }
    // Asked only for periodic ends without added layers, where pores must meet across the two
    // ends. Directions below the limit are collected first, so the user gets one question for all
    // of them. The share is shown with two digits: 0.437 appears as 44%.
    if (m_normalBoundary == 0 && !addedLayers) {
        const std::vector<int> passable = passableMaterials();
        QStringList directions;
        QStringList percents;
        for (int d = 0; d < 3; ++d) {
            double fraction = 0.0;
            if (directionEnabled(d) && !Solver::periodicPoreFraction(d, passable, fraction)) {
                directions << letter(d);
                percents << QString::number(fraction * 100.0, 'g', 2) + QLatin1Char('%');
            }
        }
        if (!directions.isEmpty()
            && !askQuestion(QStringLiteral("In computation direction (") + directions.join(QLatin1Char(','))
                            + QStringLiteral(") less than 50% (") + percents.join(QLatin1Char(','))
                            + QStringLiteral(") of the pore-space connects for 'Periodic' boundary conditions, "
                                             "'Symmetric' or 'Periodic' boundary conditions with a implicit in- or "
                                             "out-flow might be more accurate!\nDo you want to proceed with "
                                             "'Periodic' boundary conditions?"))) {
            m_errorMessage = QStringLiteral("Cancelled.");
            return false;
        }
    }
    // Mode 3 is the one that uses the given length; in the other modes its value is not looked at.
    if (m_charLengthMode == 3 && !(m_givenCharLength > 0.0)) {
        m_errorMessage = QStringLiteral("Characteristic length must be positive.");
        return false;
    }
    {
        PhysicsSelection physics;
        physics.fluid = true;
        physics.permeability = isBrinkman();
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        // Numbered labels exist only inside this command, so "Manual2" is passed on as plain
        // "Manual". The test after the call keeps such a result from overwriting m_chosenFluid,
        // which would lose the number.
        QString chosen = m_chosenFluid.startsWith(QLatin1String("Manual")) ? QStringLiteral("Manual") : m_chosenFluid;
        if (!updateConstituentMaterialsFromDataBase(global, m_materials, chosen, m_errorMessage, physics, true))
            return false;
        // Materials that disagreed with the data base became "Manual".
        if (!chosen.startsWith(QLatin1String("Manual")))
            m_chosenFluid = chosen;
        // The update may have changed names and fluid values, and the run compares labels, so they
        // have to be computed again.
        buildFluidLabels();
    }
    if (m_parallel.getMode() == 2 && m_parallel.getNumberOfProcesses() > TS::getVGDim(0)) {
        m_errorMessage = QStringLiteral("Number of processes cannot be more than NX. Please change!");
        return false;
    }
    return true;
}

bool DORizizeCmd::checkFlowPossible(int direction, VG& grid, bool firstNotPeriodic, bool secondNotPeriodic,
                                    int& closedPoresId)
{
    // Decides whether a path through passable material joins the two ends in the given direction.
    // Passable are pores with the chosen fluid's label and, for the Brinkman equations, porous
    // materials of that fluid. The grid is taken by non-const reference, and run() hands in a copy
    // so that the structure itself stays as it is. The last argument returns the id used for
    // closed pores.
    const TimerScope timer("DORizizeCmd::checkFlowPossible");
    std::array<bool, 16> passable{};
    for (int i = 0; i < 16; ++i)
        passable[std::size_t(i)] =
            m_materials[std::size_t(i)].materialType == 0 && m_fluidLabels[std::size_t(i)] == m_chosenFluid;
    if (isBrinkman()) {
        // With resistivities taken from a file, the material table does not tell where flow can
        // pass, so the analysis is skipped. closedPoresId then keeps the value the caller gave it.
        if (m_resistivityInputMode == 1)
            return true;
        for (int i = 0; i < 16; ++i) {
            const std::size_t s = std::size_t(i);
            // By label, as for pores: an inline fluid is named "Manual" while
            // the chosen fluid reads "Manual1", so a porous material of an
            // inline fluid would never pass by its fluid name.
            if (m_materials[s].materialType != 2 || m_fluidLabels[s] != m_chosenFluid)
                continue;
            // One component at zero is enough to shut the material out: (1e-12, 0, 1e-12) does not
            // count as passable.
            PermeabilityProperty& k = m_permeabilities[s];
            if (k.component(0) > 0.0 && k.component(1) > 0.0 && k.component(2) > 0.0)
                passable[s] = true;
        }
    }
    // Two entries per axis, one for each end. The flow axis gets 2 and 3, the others 1 if closed
    // and 0 if periodic. For flow along Y with the first tangential axis closed and the second
    // periodic the codes are 1, 1, 2, 3, 0, 0.
    std::array<int, 6> codes{0, 0, 0, 0, 0, 0};
    codes[std::size_t(2 * direction)] = 2;
    codes[std::size_t(2 * direction + 1)] = 3;
    int t = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == direction)
            continue;
        const bool closed = t == 0 ? firstNotPeriodic : secondNotPeriodic;
        codes[std::size_t(2 * axis)] = codes[std::size_t(2 * axis + 1)] = closed ? 1 : 0;
        ++t;
    }
    return checkConnectivityMarkClosed(grid, codes, passable, 0, closedPoresId);
}

bool DORizizeCmd::checkPrimeFactors(int direction)
{
    // Works out the domain size the solver will use and asks the user if it contains a large
    // prime. The return value is true when the user wants to stop, so run() ends on true and not
    // on false.
    const std::array<int, 3> structure{TS::getVGDim(0), TS::getVGDim(1), TS::getVGDim(2)};
    std::array<int, 3> counts = structure;
    int t = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == direction)
            continue;
        // The counter t numbers the two axes other than the flow direction in ascending order,
        // matching the pairs read from the settings. Symmetric doubles the count, so 31 voxels
        // become 62; no-slip adds one, so 61 become 62. The other two boundaries leave it alone.
        const int boundary = tangential(direction, t++);
        if (boundary == 1)
            counts[std::size_t(axis)] *= 2;
        else if (boundary == 2)
            counts[std::size_t(axis)] += 1;
    }
    int& along = counts[std::size_t(direction)];
    if (m_normalBoundary == 1 && m_solverKind == EJ)
        along *= 2;
    // Added layers are counted as they are, after any doubling. A length of 100 with 10 inlet and
    // 14 outlet layers becomes 124 = 2 x 2 x 31 and triggers the question.
    if (m_addInletOutlet)
        along += m_inletLength + m_outletLength;
    logDebug("Structure size: [%d %d %d]; Flow computational domain: [%d %d %d]\n", structure[0], structure[1],
             structure[2], counts[0], counts[1], counts[2]);

    QString lines;
    for (int axis = 0; axis < 3; ++axis) {
        const int n = counts[std::size_t(axis)];
        if (n < 1)
            continue;
        // The last factor is taken as the largest, which relies on an ascending list. A size of 58
        // = 2 x 29 passes, while 62 = 2 x 31 is reported.
        const std::vector<std::uint64_t> factors = primeFactors(std::uint64_t(n));
        if (factors.empty() || factors.back() <= 30)
            continue;
        QStringList texts;
        for (std::uint64_t f : factors)
            texts << QString::number(f);
        lines += QStringLiteral("Number of voxels in ") + letter(axis) + QStringLiteral("-direction is ")
                 + QString::number(n) + QStringLiteral(" = ") + texts.join(QStringLiteral(" x ")) + QStringLiteral(".\n");
    }
    if (lines.isEmpty())
        return false;
    const QString question = lines + QStringLiteral("Prime factorization contains a number > 30.")
                             + QStringLiteral("This will slow down the computation. Please consider to change the "
                                              "structure size or boundary settings.\n\n")
                             + QStringLiteral("Do you still want to run the computation?\n")
                             + QStringLiteral("('No' stops the solver and you can modify the structure size or the "
                                              "boundary settings.)\n");
    return !askQuestion(question);
}

namespace {

// Whether every voxel of layer `index` across direction holds material 0.
bool layerEmpty(const VG* grid, int direction, bool last)
{
    // Without a grid, or with an empty one, there is no voxel that could block the layer, so it
    // counts as empty.
    if (!grid)
        return true;
    const std::array<int, 3> n{grid->nx(), grid->ny(), grid->nz()};
    if (n[std::size_t(direction)] <= 0 || n[0] <= 0 || n[1] <= 0 || n[2] <= 0)
        return true;
    const int layer = last ? n[std::size_t(direction)] - 1 : 0;
    std::array<int, 3> p{};
    // The two remaining axes follow the direction cyclically: direction 1 gives 2 and 0. Only
    // their positions change in the loops, while the one along the direction stays fixed.
    const int a = (direction + 1) % 3;
    const int b = (direction + 2) % 3;
    p[std::size_t(direction)] = layer;
    for (int i = 0; i < n[std::size_t(a)]; ++i)
        for (int j = 0; j < n[std::size_t(b)]; ++j) {
            p[std::size_t(a)] = i;
            p[std::size_t(b)] = j;
            if (grid->get(p[0], p[1], p[2]) != 0)
                return false;
        }
    return true;
}

}  // namespace

bool DORizizeCmd::isInletLayerEmpty(int direction) const
{
    return layerEmpty(TS::instance().getVG(), direction, false);
}

bool DORizizeCmd::isOutletLayerEmpty(int direction) const
{
    return layerEmpty(TS::instance().getVG(), direction, true);
}

// --- run ---

bool DORizizeCmd::run()
{
    // One solver object is configured from the members and then reused for each enabled direction,
    // so whatever a direction changes in it is still there for the next. An estimate ends early
    // and leaves no result. Otherwise the result file is written before the first direction, after
    // each one, and in full at the end, so a run that is interrupted leaves the directions
    // finished so far.
    TS& core = TS::instance();
    const bool durozo = m_solverKind == DurozoZUV;
    const double voxelLength = core.getVoxelLength();
    for (int a = 0; a < 3; ++a)
        m_mediaThickness[std::size_t(a)] = TS::getVGDim(a) * voxelLength;

    StokesSolver solver;
    solver.solverType = durozo ? FlowSolverSimpleFFT : FlowSolverExplicitJump;
    solver.equation = m_equation;
    solver.useTDMA = m_useTDMA;
    solver.addDivergencePeriodic = m_addDivergencePeriodic;
    solver.estimateForFFTW = m_estimateForFFTW;
    solver.mirrorDomain = m_normalBoundary == 1;
    if (durozo) {
        solver.vinPout = m_normalBoundary == 2;
        solver.vinPoutNeumannP = m_vinPoutNeumannP;
    }
    if (m_equation == NavierStokesBrinkman)
        solver.forchheimerCoefficient = m_forchheimerCoefficient;
    if (isNavierStokes()) {
        solver.discretizationType = m_discretizationType;
        solver.solveCorner = m_sharpCorner;
    }
    solver.stoppingTolerance = m_stopping.Tolerance;
    solver.stoppingErrorBound = m_errorBound;
    solver.maxIterations = m_stopping.MaxNumberOfIterations;
    solver.maxRunTimeHours = m_stopping.MaximalSolverRunTime;
    solver.restartSaveIntervalHours = m_restartSaveInterval;
    solver.useTolerance = m_stopping.UseTolerance;
    solver.useErrorBound = m_useErrorBound;
    solver.useMaxIterations = m_stopping.UseMaxIterations;
    solver.useMaxTime = m_stopping.UseMaxTime;
    // With the residual criterion the tolerance set above is replaced by the residual, and the
    // tolerance switch is forced on, because the solver has one field for both. This must come
    // after the plain assignments or they would undo it.
    if (m_stopping.UseResidual) {
        solver.stoppingCriterionType = 1;
        solver.stoppingTolerance = m_stopping.Residual;
        solver.useTolerance = true;
    } else {
        solver.stoppingCriterionType = 0;
    }
    solver.numberOfCheckPoints = m_numberOfCheckPoints;
    solver.parallel = m_parallel;
    solver.slipLength = m_slipLength;
    solver.reynoldsLengthType = static_cast<ReynoldsLengthType>(m_charLengthMode);
    solver.userLength = m_givenCharLength;
    solver.layers = m_addedFreeSpace;
    solver.FlowSolver::fluid = m_chosenFluid;
    for (std::size_t i = 0; i < 16; ++i) {
        solver.FlowSolver::materialTable[i] = m_materials[i];
        solver.FlowSolver::fluidNames[i] = m_fluidLabels[i];
    }
    solver.ruZeroriType = m_solverType;
    solver.simpleVariant = m_solverType;
    solver.outputPrecisionFloat = true;
    solver.density = m_density;
    solver.viscosity = m_viscosity;
    solver.writeLayeredPressure = true;
    if (m_experiment == QLatin1String("PressureDrop")) {
        solver.pressureGiven = true;
        solver.setPressureDifference(m_pressureDifference);
    } else {
        // A flow rate in l/min over an area in cm^2 needs the factor 0.001 / 60 / 0.0001 = 1/6 to
        // become m/s. For 60 l/min through 100 cm^2 that is 60 / 100 / 6 = 0.1 m/s.
        // checkPreconditions has made sure that the area is above zero.
        solver.pressureGiven = false;
        solver.meanVelocity = m_experiment == QLatin1String("MeanVelocity") ? m_meanVelocity
                                                                            : m_flowRate / m_flowArea / 6.0;
    }
    const QString resultFolder = getResultFolder();
    solver.projectFolder = resultFolder;
    // A local copy, because a material id for closed pores may be entered below and must not end
    // up in the command's own table.
    std::vector<ConstituentMaterial> materials = structureMaterials();
    solver.materials = materials;
    solver.structure = core.getVG();
    solver.voxelLength = voxelLength;
    solver.structureHash = core.getStructureHash();
    solver.FlowSolver::boxelLength = m_boxelLengths;
    solver.FlowSolver::anisotropicVoxels = m_useBoxels;
    if (m_restart && !m_restartFileName.isEmpty()) {
        solver.loadRestart = true;
        solver.restartFile = QFileInfo(m_restartFileName).absoluteFilePath();
    }
    solver.restartRescale = m_restartScale;
    // The solver has one factor, so the mode decides which of the two is handed over: mode 2 takes
    // the pressure factor, any other the velocity factor.
    solver.restartScaleFactor = m_restartScale == 2 ? m_restartPressureFactor : m_restartVelocityFactor;
    if (m_fromShrunk && !m_shrunkFileName.isEmpty()) {
        solver.loadFromShrunk = true;
        solver.shrunkFile = QFileInfo(m_shrunkFileName).absoluteFilePath();
    }
    solver.velocityInterpolation = m_velocityInterpolation != 0;
    if (durozo) {
        solver.relaxationVelocitySimple = m_relaxationVelocity;
        solver.relaxationPressureSimple = m_relaxationPressure;
        solver.relaxationVelocitySimplec = m_relaxationVelocitySimplec;
        solver.relaxationPressureSimplec = m_relaxationPressureSimplec;
        solver.writeIntermediateResidual = m_recordIntermediateResidual;
        solver.intermediateResidualValue = m_intermediateResidualInterval;
    } else {
        solver.writeIntermediateResidual = false;
        solver.intermediateResidualValue = 10;
    }
    solver.writeIntermediateResult = m_recordIntermediateResult;
    solver.intermediateResultInterval = m_intermediateResultInterval;
    if (isBrinkman()) {
        for (int i = 0; i < 16; ++i) {
            PermeabilityProperty& k = m_permeabilities[std::size_t(i)];
            solver.setMaterialPermeability(i, k.component(0), k.component(1), k.component(2));
        }
    }
    solver.resistivityFromFile = m_resistivityInputMode != 0;
    solver.resistivityFile =
        m_resistivityFile.isEmpty() ? QString() : QFileInfo(m_resistivityFile).absoluteFilePath();
    solver.loadDensity = m_loadDensityFile;
    solver.densityFile = m_densityFile;
    solver.automaticRelaxations = m_automaticRelaxations;
    solver.addInletOutlet = m_addInletOutlet;
    solver.inletLength = m_inletLength;
    solver.outletLength = m_outletLength;
    logDebug("      - save interations: %d.\n", m_intermediateResultInterval);
    const int enabled = int(std::count(m_directionEnabled.begin(), m_directionEnabled.end(), true));

    // The solver is run once with the estimate switch on. Its disk figure is for one direction and
    // is multiplied by the number enabled: 2 GB with three directions are shown as 6 GB. The
    // folder and the result file are then removed, so an estimate leaves nothing behind.
    if (m_estimateMemory) {
        solver.estimateOnly = true;
        Solver::runFlow(solver);
        const double freeDisk = double(freeDiskSpaceKB(resultFolder.toStdString()));
        showMemoryAndDiskEstimate(solver.memoryEstimate, solver.memoryEstimateUnit, solver.diskEstimate * enabled,
                                  solver.diskEstimateUnit, freeDisk, resultFolder);
        clearResultFolder();
        removeResultFile();
        return true;
    }

    SettingsMap results;
    writeResultFile(results, QStringLiteral("Solver run unfinished"));
    if (enabled > 0) {
        ProgressScope level(QStringLiteral("Calculating Flow"), enabled);
        ProgressData::instance().setValue(0);
        int done = 0;
        for (int d = 0; d < 3; ++d) {
            const std::size_t a = std::size_t(d);
            solver.tangentialBoundary = {tangential(d, 0), tangential(d, 1)};
            if (!directionEnabled(d))
                continue;
            // True means that the user chose to stop. The directions done before this one remain
            // in the result file, marked as unfinished.
            if (checkPrimeFactors(d)) {
                m_errorMessage = QStringLiteral(
                    "You chose to modify the geometry size / boundary conditions. Solver was stopped!");
                return false;
            }
            std::unique_ptr<VG> copy;
            bool flowPossible = true;
            if (m_analyzeGeometry) {
                // The analysis is given a copy to work on, and the solver later runs on that same
                // copy. This costs the memory of a second grid for the time of one direction.
                copy = std::make_unique<VG>(*core.getVG());
                // 16 lies outside the material ids, so it stands for "no closed pores marked". If
                // the check leaves it as it is, the range test below skips the change to the
                // material tables, and 16 is what the results show.
                int closedPores = 16;
                flowPossible = checkFlowPossible(d, *copy, tangential(d, 0) != 0, tangential(d, 1) != 0, closedPores);
                results.put(keys::ClosedPoresMaterialID[a], closedPores);
                results.put(keys::FlowPossible[a], int(flowPossible));
                if (closedPores >= 0 && closedPores <= 15) {
                    ConstituentMaterial pore;
                    pore.setPore();
                    if (std::size_t(closedPores) < materials.size())
                        materials[std::size_t(closedPores)] = pore;
                    solver.FlowSolver::materialTable[std::size_t(closedPores)] = pore;
                }
            }

            // The values start at zero so that a direction without a through path still writes a
            // full set of keys. The report and the later rescaling can then treat it like the
            // others.
            std::array<double, 3> permeability{};
            std::array<double, 3> velocity{};
            double milliDarcyValue = 0.0, gurley = 0.0, resistivity = 0.0, flowRate = 0.0, pressure = 0.0;
            double reynolds = 0.0, charLength = 0.0, runTime = 0.0;
            QString stopText = QStringLiteral("tolerance");
            int iterations = 0;
            double memory = 0.0;
            int notSaved = 0;
            const QString base = getResultName() + QString::fromLatin1(suffixes[d]);
            if (flowPossible) {
                VG* grid = copy ? copy.get() : core.getVG();
                solver.structure = grid;
                solver.voxelLength = voxelLength;
                solver.materials = materials;
                solver.baseName = base;
                solver.direction = d;
                // Z is the last direction of the loop, so setting the angles on the shared solver
                // cannot affect X or Y.
                if (d == 2 && (std::fabs(m_flowAngleZX) > 1e-10 || std::fabs(m_flowAngleZY) > 1e-10)) {
                    solver.flowAngleZX = m_flowAngleZX;
                    solver.flowAngleZY = m_flowAngleZY;
                }
                Solver::runFlow(solver);
                permeability = solver.permeability;
                // 1e-12 m^2 divided by 9.869233e-16 gives about 1013 mD.
                milliDarcyValue = permeability[a] / milliDarcy;
                gurley = gurleyFactor * TS::getVGDim(d) * voxelLength / permeability[a];
                resistivity = solver.flowResistivity;
                velocity = solver.FlowSolver::meanVelocity;
                // A velocity in m/s is also m^3/s per m^2, and 1000 litres make a cubic metre: 0.1
                // m/s is 100 l/s per m^2.
                flowRate = velocity[a] * 1000.0;
                pressure = solver.pressureDifferenceResult;
                reynolds = solver.computeReynoldsNumber(grid, voxelLength, d);
                charLength = solver.characteristicLength;
                stopText = Solver::stopReason(solver.stoppingCriteriaFlag, solver.useTolerance, solver.useErrorBound);
                iterations = solver.iterations;
                runTime = solver.runTimeMs / 1000.0;
                // Stored in KB; resultReport multiplies by 1024 again before it formats the size.
                memory = double(solver.memoryUsage) / 1024.0;
                notSaved = solver.volumeFieldNotSavedFlow;
                m_estimatedPressureDrop[a] = solver.estimatedPressureDrop;
                m_estimatedPermeability[a] = solver.estimatedPermeability;
                m_estimatedMeanVelocity[a] = solver.estimatedMeanVelocity;
            } else {
                m_estimatedPressureDrop[a] = m_estimatedPermeability[a] = m_estimatedMeanVelocity[a] = 0.0;
            }
            // A zero diagonal permeability has no finite Gurley value.
            if (!std::isfinite(gurley))
                gurley = 0.0;

            for (std::size_t c = 0; c < 3; ++c)
                results.put(keys::Permeability[3 * a + c], permeability[c], QStringLiteral("m^2"));
            results.put(keys::MediaThicknessForPost[a], m_mediaThickness[a], QStringLiteral("m"));
            results.put(keys::PermeabilityInMD[a], milliDarcyValue, QStringLiteral("mD"));
            results.put(keys::Gurley[a], gurley, QStringLiteral("s"));
            results.put(keys::FlowResistivity[a], resistivity, QStringLiteral("kg/(m^3s)"));
            for (std::size_t c = 0; c < 3; ++c)
                results.put(keys::AverageVelocity[3 * a + c], velocity[c], QStringLiteral("m/s"));
            results.put(keys::FlowRateUnitArea[a], flowRate, QStringLiteral("(l/s)/m^2"));
            results.put(keys::ReynoldsNumber[a], reynolds);
            results.put(keys::CharLength[a], charLength, QStringLiteral("m"));
            results.put(keys::StoppingCriteria[a], stopText);
            results.put(keys::IterationsXYZ[a], iterations);
            results.put(keys::RuntimeXYZ[a], runTime, QStringLiteral("s"));
            results.put(keys::MemoryUsage[a], memory, QStringLiteral("KB"));
            results.put(keys::VolumeFieldNotSaved[a], notSaved);
            QStringList layered;
            for (double p : solver.layeredPressure)
                layered << QString::number(p, 'g', 10);
            // The solver is reused, so its list may still hold the pressures of an earlier
            // direction. Testing flowPossible keeps them out of the results of a blocked one.
            results.put(keys::LayeredPressureValues + letter(d),
                        flowPossible && !layered.isEmpty() ? layered.join(QLatin1Char(',')) : QStringLiteral("NONE"));
            if (!m_discardTemporaryFiles && flowPossible) {
                results.put(keys::PdeSolutionFile[a], base + QStringLiteral(".vap"));
                results.put(keys::SolverResultFile + letter(d), base + QStringLiteral(".txt"));
            }
            results.put(keys::PressureDrop + letter(d), pressure, QStringLiteral("Pa"));
            // Estimates of zero are left out of the results. postProcess reads a missing key as 0,
            // so both forms mean that there is no estimate.
            if (m_estimatedPressureDrop[a] != 0.0)
                results.put(QStringLiteral("EstimatedPressureDrop") + letter(d), m_estimatedPressureDrop[a],
                            QStringLiteral("Pa"));
            const QString r = QString::number(d + 1);
            if (m_estimatedMeanVelocity[a] != 0.0)
                results.put(QStringLiteral("EstimatedAverageVelocity") + letter(d) + r, m_estimatedMeanVelocity[a],
                            QStringLiteral("m/s"));
            if (m_estimatedPermeability[a] != 0.0)
                results.put(QStringLiteral("EstimatedPermeability") + r + r, m_estimatedPermeability[a],
                            QStringLiteral("m^2"));

            // The solver still points to the copy. After freeing it the pointer must go back to
            // the structure, or the next use of the solver would read freed memory.
            copy.reset();
            solver.structure = core.getVG();
            // A direction without a through path ran no solver, so any log
            // of its name is an older run's.
            if (flowPossible)
                importSolverLog(d);
            // The stored thickness was put into the results a few lines above and equals
            // m_mediaThickness, so the ratios in the report are 1 and nothing is rescaled during a
            // run. Calling it for each direction is therefore harmless.
            const QString report = resultReport(results, d);
            writeResultFile(results, QStringLiteral("<b>Unfinished:</b>\n\n") + report);
            ProgressData::instance().setValue(++done);
        }
    }

    // The final report is built before the folder is dealt with, so it is complete whether the
    // temporary files are then cleared or the structure is saved beside them.
    SettingsMap postProcessing;
    QString report;
    postProcess(results, postProcessing, report);
    if (m_discardTemporaryFiles)
        clearResultFolder();
    else
        saveResultStructure();
    return writeResultFileFull(results, nullptr, &postProcessing, report);
}

// --- report and post-processing ---

void DORizizeCmd::writeMediaThickness(SettingsMap& map) const
{
    for (std::size_t a = 0; a < 3; ++a)
        map.put(keys::MediaThicknessForPost[a], m_mediaThickness[a], QStringLiteral("m"));
}

bool DORizizeCmd::readPostProcessingParameters(SettingsMap& map)
{
    // A missing thickness reads as 0, which checkPostProcessingParameters refuses. The report can
    // therefore divide and scale without meeting an unset value.
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    for (std::size_t a = 0; a < 3; ++a)
        m_mediaThickness[a] = map.getDouble(keys::MediaThicknessForPost[a], 0.0);
    return true;
}

bool DORizizeCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    writeMediaThickness(map);
    return true;
}

bool DORizizeCmd::checkPostProcessingParameters()
{
    for (double t : m_mediaThickness)
        if (t == 0.0) {
            m_errorMessage = QStringLiteral("The media thickness can not be zero");
            return false;
        }
    return true;
}

QString DORizizeCmd::resultReport(SettingsMap& results, int lastDirection)
{
    // Rescales the stored results to the current thickness and returns the report as HTML. The
    // results map is changed in place: permeability grows with the ratio of new to stored
    // thickness, resistivity shrinks with it, and the Gurley value stays. The current thickness is
    // stored in the same pass, so a second call finds a ratio of 1 and does not scale again.
    // Directions beyond lastDirection are not rescaled, since during a run they have no results
    // yet.
    std::array<double, 3> ratio{1.0, 1.0, 1.0};
    for (int d = 0; d < 3; ++d) {
        const std::size_t a = std::size_t(d);
        const double stored = results.contains(keys::MediaThicknessForPost[a])
                                  ? results.getDouble(keys::MediaThicknessForPost[a], 0.0)
                                  : 0.0;
        // A missing or zero stored thickness leaves the values as they are.
        ratio[a] = stored != 0.0 && std::isfinite(m_mediaThickness[a] / stored) ? m_mediaThickness[a] / stored : 1.0;
        if (directionEnabled(d) && d <= lastDirection)
            results.put(keys::MediaThicknessForPost[a], m_mediaThickness[a], QStringLiteral("m"));
    }
    std::array<double, 3> storedDiagonal{};
    for (int d = 0; d <= lastDirection && d < 3; ++d) {
        const std::size_t a = std::size_t(d);
        // The diagonal has to be remembered before the loop below scales it, because the Gurley
        // value is corrected further down from the old and the new one. The tensor is stored row
        // by row, so 4 * a picks entries 0, 4 and 8.
        storedDiagonal[a] = results.getDouble(keys::Permeability[4 * a], 0.0);
        if (!directionEnabled(d))
            continue;
        for (std::size_t c = 0; c < 3; ++c) {
            const QString& k = keys::Permeability[3 * a + c];
            if (results.contains(k))
                results.put(k, results.getDouble(k, 0.0) * ratio[a], QStringLiteral("m^2"));
        }
        // The member is scaled as well as the map, because the text below prints the estimates
        // from the members. The estimated pressure drop and velocity are written back unscaled.
        m_estimatedPermeability[a] *= ratio[a];
        const QString r = QString::number(d + 1);
        if (m_estimatedPressureDrop[a] != 0.0)
            results.put(QStringLiteral("EstimatedPressureDrop") + letter(d), m_estimatedPressureDrop[a],
                        QStringLiteral("Pa"));
        if (m_estimatedMeanVelocity[a] != 0.0)
            results.put(QStringLiteral("EstimatedAverageVelocity") + letter(d) + r, m_estimatedMeanVelocity[a],
                        QStringLiteral("m/s"));
        if (m_estimatedPermeability[a] != 0.0)
            results.put(QStringLiteral("EstimatedPermeability") + r + r, m_estimatedPermeability[a],
                        QStringLiteral("m^2"));
    }

    QString text;
    bool blocked = false;
    for (int d = 0; d < 3; ++d) {
        const QString& k = keys::FlowPossible[std::size_t(d)];
        if (results.contains(k) && !results.getBool(k, true)) {
            text += QStringLiteral("\n\n<b>No flow computed in ") + letter(d)
                    + QStringLiteral(" direction because no through path exists!</b>\n\n");
            blocked = true;
        }
    }
    // The tensor is printed for the two Stokes equations only, where flow is proportional to the
    // pressure drop. Entries of directions that have not been computed appear as "unknown".
    if (m_equation == Stokes || m_equation == StokesBrinkman) {
        QStringList cells;
        for (const QString& k : keys::Permeability)
            cells << (results.contains(k) ? g6(results.getDouble(k, 0.0)) : QStringLiteral("unknown"));
        text += QStringLiteral("<h3> Permeability tensor (unit: m<sup>2</sup>) </h3>\n")
                + makeHtmlTable(3, 3, cells, true, 1, 5);
    }

    // Rescaled even when a direction had no through path: the tensor rows
    // were, and the mD, resistivity and Gurley values must stay in step with
    // them. A direction without a path keeps its zero keys.
    for (int d = 0; d <= lastDirection && d < 3; ++d) {
        const std::size_t a = std::size_t(d);
        if (!directionEnabled(d))
            continue;
        if (results.contains(keys::PermeabilityInMD[a]))
            results.put(keys::PermeabilityInMD[a], results.getDouble(keys::PermeabilityInMD[a], 0.0) * ratio[a],
                        QStringLiteral("mD"));
        // Resistivity is the inverse of permeability up to the viscosity, so it is divided where
        // permeability is multiplied. If the thickness is doubled from 1e-4 to 2e-4 m, a
        // permeability of 1e-12 becomes 2e-12 and the resistivity is halved.
        if (results.contains(keys::FlowResistivity[a]))
            results.put(keys::FlowResistivity[a], results.getDouble(keys::FlowResistivity[a], 0.0) / ratio[a],
                        QStringLiteral("kg/(m^3s)"));
        if (results.contains(keys::Gurley[a])) {
            const double rescaled = results.getDouble(keys::Permeability[4 * a], 0.0);
            double gurley = results.getDouble(keys::Gurley[a], 0.0);
            // The Gurley value goes with thickness over permeability. Both double in the example
            // above, so the factor is 2 * 1e-12 / 2e-12 = 1 and the value stays. A zero
            // permeability is skipped here, as it would divide by zero.
            if (rescaled != 0.0)
                gurley = gurley * ratio[a] * storedDiagonal[a] / rescaled;
            results.put(keys::Gurley[a], std::isfinite(gurley) ? gurley : 0.0, QStringLiteral("s"));
        }
    }

    // With a direction blocked the report ends with the no-flow lines and
    // the tensor.
    if (blocked)
        return text;

    const bool plainFlow = m_moduleWord != QLatin1String("Rugamer") && !isNavierStokes();
    for (int d = 0; d < 3; ++d) {
        const std::size_t a = std::size_t(d);
        const QString l = letter(d);
        // The pressure key is written for each direction that the run has dealt with, so its
        // absence marks one that was disabled or is still to come.
        if (!results.contains(keys::PressureDrop + l))
            continue;
        const QString velocity = g6(results.getDouble(keys::AverageVelocity[4 * a], 0.0));
        const QString rate = g6(results.getDouble(keys::FlowRateUnitArea[a], 0.0));
        const QString pressure = results.getString(keys::PressureDrop + l);
        text += QStringLiteral("<h3>") + l + QStringLiteral("-direction </h3>\n");
        if (m_experiment == QLatin1String("PressureDrop"))
            text += QStringLiteral("Average flow velocity at ") + pressure + QStringLiteral(" Pa: <b>") + velocity
                    + QStringLiteral(" m/s</b>.<br>\nVolume flow rate: ") + rate
                    + QStringLiteral(" l/s per unit area.<br>\n");
        else
            text += QStringLiteral("Pressure is <b>") + pressure + QStringLiteral(" Pa</b> at mean flow velocity: ")
                    + velocity + QStringLiteral(" m/s.<br>\nVolume flow rate: ") + rate
                    + QStringLiteral(" l/s per unit area.<br>\n");
        text += QStringLiteral("Reynolds number ") + g6(results.getDouble(keys::ReynoldsNumber[a], 0.0))
                + QStringLiteral(" for characteristic length ") + g6(results.getDouble(keys::CharLength[a], 0.0))
                + QStringLiteral(" m.<br>\n");
        // These three lines are left out for the Navier-Stokes equations and for one module word,
        // although the keys are in the results all the same.
        if (plainFlow) {
            text += QStringLiteral("Flow resistivity:  ") + g6(results.getDouble(keys::FlowResistivity[a], 0.0))
                    + QStringLiteral(" kg/(m<sup>3</sup>s).<br>\n");
            text += QStringLiteral("Permeability:  ") + g6(results.getDouble(keys::PermeabilityInMD[a], 0.0))
                    + QStringLiteral(" mDarcy.<br>\n");
            text += QStringLiteral("Gurley value:  ") + g6(results.getDouble(keys::Gurley[a], 0.0))
                    + QStringLiteral(" s.<br>\n");
        }
        appendAsymptoticEstimates(m_estimatedPressureDrop[a], m_estimatedMeanVelocity[a], m_estimatedPermeability[a], text);
        const QString stop = results.getString(keys::StoppingCriteria[a]);
        text += QStringLiteral("---  Iterations: ") + results.getString(keys::IterationsXYZ[a])
                + QStringLiteral(", Runtime: ") + durationToText(results.getDouble(keys::RuntimeXYZ[a], 0.0))
                + QStringLiteral(", Memory usage: ")
                + byteSizeToText(results.getDouble(keys::MemoryUsage[a], 0.0) * 1024.0)
                + QStringLiteral(", <br>and stopped for <b>") + stop + QStringLiteral("</b> ---<br>\n");
        const QString& notSavedKey = keys::VolumeFieldNotSaved[a];
        appendRunWarnings(stop, results.contains(notSavedKey) ? results.getInt(notSavedKey, 0) : 0, 70, text);
    }
    return text;
}

bool DORizizeCmd::postProcess(SettingsMap& results, SettingsMap& postProcessing, QString& infoPage)
{
    // When stored results are processed again no solver has run in this object, so the estimates
    // are fetched from the results, where a missing key means 0. Right after a run the members
    // already hold them. This must come before the report, which scales and prints the members.
    if (isPostProcessing()) {
        for (int d = 0; d < 3; ++d) {
            if (!directionEnabled(d))
                continue;
            const std::size_t a = std::size_t(d);
            const QString r = QString::number(d + 1);
            m_estimatedPressureDrop[a] = results.getDouble(QStringLiteral("EstimatedPressureDrop") + letter(d), 0.0);
            m_estimatedMeanVelocity[a] =
                results.getDouble(QStringLiteral("EstimatedAverageVelocity") + letter(d) + r, 0.0);
            m_estimatedPermeability[a] = results.getDouble(QStringLiteral("EstimatedPermeability") + r + r, 0.0);
        }
    }
    // The map is emptied first and then holds the thickness that was used, in a parameters block.
    // The plots come after the report, so they are drawn from the rescaled results.
    postProcessing.clear();
    postProcessing.push(keys::Parameters);
    writeMediaThickness(postProcessing);
    postProcessing.pop(1);
    infoPage += fullResultReport(results);

    writeFlowPlots(results, getResultFolder(), postProcessing);
    return true;
}

}  // namespace tessaro
