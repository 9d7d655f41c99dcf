/*
 * Computes acoustic quantities of the structure in memory from flow and diffusion solves, and
 * writes them as a result map and an HTML report. Reading the parameters also builds fluid labels,
 * which the precondition check uses to insist on a single fluid and which the flow solver later
 * receives as names. The run solves Stokes flow per enabled direction for resistivity and low
 * frequency tortuosity. A nonzero model adds surface analysis and diffusion solves, whose field
 * files feed the viscous length estimate. Temporary files may be cleared only after those
 * estimates, and the report is assembled last.
 */
#include "modules/acoustics/commands/SonivarCmd.h"

#include "app/core/TS.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "modules/acoustics/ViscousLengthEstimator.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/poreanalysis/MinkowskiEstimator.h"
#include "solverrun/solvers/DiffusionSolver.h"
#include "solverrun/solvers/Solver.h"
#include "solverrun/solvers/StokesSolver.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace tessaro::Sonivar {

namespace {

// Both tables are indexed by direction 0 to 2. The letters end the result map keys, the suffixes
// end the solver base names, so the files of different directions do not overwrite one another.
const char* const sonivarAxes[3] = {"X", "Y", "Z"};
const char* const sonivarSuffixes[3] = {"_x", "_y", "_z"};
const QString flowBlock = QStringLiteral("FlowSolverData");
const QString chosenFluidBlock = keys::path(keys::ConstituentMaterials, keys::ChosenFluid);

// The id is padded to two digits, so material 3 ends in "03" and material 12 in "12". Reading and
// writing both build their paths here and therefore stay in step.
QString sonivarMaterialBlock(int id)
{
    return keys::path(keys::ConstituentMaterials,
                      keys::Material + QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0')));
}

// Six significant digits, for the report text only; the result map receives the unrounded doubles.
QString sonivarG6(double value)
{
    return QString::number(value, 'g', 6);
}

// Gives names to the seven positional booleans of PhysicsSelection. The order here must match the
// order of its members, since a swapped pair would still compile.
PhysicsSelection flags(bool density, bool fluid, bool permeability, bool mechanics, bool thermal, bool electrical,
                       bool diffusion)
{
    return PhysicsSelection{density, fluid, permeability, mechanics, thermal, electrical, diffusion};
}

}  // namespace

SonivarCmd::SonivarCmd(int model)
    : m_model(model)
{
}

SonivarCmd::~SonivarCmd() = default;

QString SonivarCmd::name()
{
    // Zero selects Delany-Bazley, any other value Allard-Johnson. The same test decides in run()
    // whether surface analysis and diffusion solves take place.
    return m_model != 0 ? QStringLiteral("Sonivar:AllardJohnson") : QStringLiteral("Sonivar:DelaneyBazley");
}

bool SonivarCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // Keys up to the matching pop are relative to this block. The material paths further down
    // start at the outer level, so the pop has to come before them.
    map.push(flowBlock);
    m_parallel.read(map);
    m_stopping.read(map, release);
    m_restartSaveInterval = map.getDouble(keys::RestartSaveIntervalTime, 0.0);
    m_discardTemporaryFiles = map.getBool(keys::DiscardTemporaryFiles, false);
    setResultFileName(map.getString(keys::FileName, QString()));
    for (std::size_t d = 0; d < 3; ++d)
        m_directionEnabled[d] = map.getBool(keys::DirectionEnabled[d], false);
    map.pop(flowBlock);

    // The release decides the layout: before Release2015 a single fluid is given by its physical
    // values, from then on there are sixteen material blocks plus a chosen fluid.
    if (release < Release2015) {
        readOldFluid(map, release);
    } else {
        m_temperature = map.getDouble(keys::path(keys::ConstituentMaterials, keys::Temperature), 0.0);
        for (int i = 0; i < 16; ++i) {
            const std::size_t s = std::size_t(i);
            m_materials[s].read(map, release, sonivarMaterialBlock(i));
            // Inline fluid properties are read only for materials that have a fluid;
            // writeParameters applies the same condition, so both sides agree on which blocks
            // exist.
            if (m_materials[s].hasFluid == 1)
                m_fluidProperties[s].read(map, release, sonivarMaterialBlock(i) + QStringLiteral(":FluidProperties"));
        }
        m_chosenFluid = map.getString(keys::path(chosenFluidBlock, keys::Fluid), QString());
        m_density = map.getDouble(keys::path(chosenFluidBlock, keys::Density), 0.0);
        m_viscosity = map.getDouble(keys::path(chosenFluidBlock, keys::Viscosity), 0.0);
    }
    // Has to follow both branches, because the labels are formed from the material names and fluid
    // properties that either branch fills in.
    buildFluidLabels();
    return true;
}

void SonivarCmd::readOldFluid(SettingsMap& map, int release)
{
    map.push(QStringLiteral("FlowPhysParameters"));
    m_viscosity = map.getDouble(keys::FluidViscosity, 0.0);
    m_density = map.getDouble(keys::FluidDensity, 0.0);
    // Only Release2014 takes the temperature from the file; still older input gets 293.15 K, which
    // is 20 degrees Celsius.
    m_temperature = release == Release2014 ? map.getDouble(keys::FluidTemperature, 0.0) : 293.15;
    map.pop(QStringLiteral("FlowPhysParameters"));
    m_chosenFluid = QStringLiteral("Manual");
    // The old layout is mapped to the new one: material 0 becomes the one fluid with the values
    // just read, and the remaining materials become solids.
    m_materials[0].makeFluid(QStringLiteral("Manual"));
    m_fluidProperties[0].setValues(m_density, m_viscosity);
    for (std::size_t i = 1; i < m_materials.size(); ++i)
        m_materials[i].makeSolid(QStringLiteral("Manual"));
}

void SonivarCmd::buildFluidLabels()
{
    // Equal manual fluids (same density and viscosity) count as one.
    std::map<std::pair<double, double>, int> known;
    // For example, if materials 0 and 2 are manual with viscosity 1.8e-5 and density 1.2, and
    // material 1 is manual with 1e-3 and 998, the labels are Manual1, Manual2, Manual1. The
    // doubles are compared exactly, so values differing in the last digit count as separate
    // fluids.
    for (std::size_t i = 0; i < m_materials.size(); ++i) {
        if (m_materials[i].fluidName != QLatin1String("Manual")) {
            m_fluidLabels[i] = m_materials[i].fluidName;
            continue;
        }
        const std::pair<double, double> pair{m_fluidProperties[i].viscosity(), m_fluidProperties[i].density()};
        // emplace leaves an existing pair alone and returns its entry, so a repeated fluid gets
        // its first number back. A new pair stores the map size before insertion, 0 for the first,
        // hence the + 1 in the label.
        const auto at = known.emplace(pair, int(known.size())).first;
        m_fluidLabels[i] = QStringLiteral("Manual") + QString::number(at->second + 1);
    }
    // A bare "Manual" means the first inline fluid. A name that already carries a number, as
    // written by writeParameters, fails this comparison and does not gain a second digit.
    if (m_chosenFluid == QLatin1String("Manual"))
        m_chosenFluid += QLatin1Char('1');
}

bool SonivarCmd::writeParameters(SettingsMap& map)
{
    // Mirrors the block read in readParameters: a key added on one side needs its counterpart on
    // the other, or the setting falls back to its default when read again.
    map.push(flowBlock);
    m_parallel.write(map);
    map.put(keys::Tolerance, m_stopping.Tolerance);
    map.put(keys::MaxNumberOfIterations, int(m_stopping.MaxNumberOfIterations));
    map.put(keys::MaximalSolverRunTime, m_stopping.MaximalSolverRunTime, QStringLiteral("h"));
    map.put(keys::UseTolerance, m_stopping.UseTolerance);
    map.put(keys::UseMaxIterations, m_stopping.UseMaxIterations);
    map.put(keys::UseMaxTime, m_stopping.UseMaxTime);
    map.put(keys::RestartSaveIntervalTime, m_restartSaveInterval);
    map.put(keys::DiscardTemporaryFiles, int(m_discardTemporaryFiles));
    map.put(keys::Residual, m_stopping.Residual);
    map.put(keys::UseResidual, m_stopping.UseResidual);
    map.put(keys::FileName, getResultFileName());
    for (std::size_t d = 0; d < 3; ++d)
        map.put(keys::DirectionEnabled[d], m_directionEnabled[d]);
    map.pop(flowBlock);

    map.put(keys::path(keys::ConstituentMaterials, keys::Temperature), m_temperature, QStringLiteral("K"));
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        m_materials[s].write(map, sonivarMaterialBlock(i));
        if (m_materials[s].hasFluid == 1)
            m_fluidProperties[s].write(map, sonivarMaterialBlock(i) + QStringLiteral(":FluidProperties"));
    }
    // The chosen fluid keeps its label: "Manual2" written as "Manual" would
    // read back as the first inline fluid.
    map.put(keys::path(chosenFluidBlock, keys::Fluid), m_chosenFluid);
    map.put(keys::path(chosenFluidBlock, keys::Density), m_density, QStringLiteral("kg/m^3"));
    map.put(keys::path(chosenFluidBlock, keys::Viscosity), m_viscosity, QStringLiteral("kg/(ms)"));
    return true;
}

bool SonivarCmd::checkParameters()
{
    // Without a direction the loops in run() would skip all solves and leave a report with no
    // directional results.
    if (!directionEnabled(0) && !directionEnabled(1) && !directionEnabled(2)) {
        m_errorMessage = QStringLiteral("No solver direction chosen.");
        return false;
    }
    return true;
}

bool SonivarCmd::checkPreconditions()
{
    const VG* grid = TS::instance().getVG();
    if (!grid) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    // Collects the distinct fluid labels of materials that occupy at least one voxel. Unused
    // materials do not count, and two materials with equal manual fluids share a label and pass. A
    // structure without fluid voxels yields an empty list and passes too.
    QStringList labels;
    for (int i = 0; i < 16; ++i)
        if (grid->voxelCount(i) > 0 && structureMaterial(i).materialType == 0
            && !labels.contains(m_fluidLabels[std::size_t(i)]))
            labels << m_fluidLabels[std::size_t(i)];
    if (labels.size() > 1) {
        m_errorMessage = QStringLiteral("For Sonivar only structures with one fluid are allowed.");
        return false;
    }
    // The density is in kg/m^3; air has about 1.2, water about 1000. The question is asked only
    // above the limit, and any answer other than No lets the run go on.
    if (m_density > 5.0
        && messageBoxQuestion(nullptr, QStringLiteral("Sonivar"),
                              QStringLiteral("The Sonivar models work for the fluid 'Air'!\nThe density of the chosen "
                                             "fluid is much larger than the 'Air' density.\nDo you still want to start "
                                             "the simulation (not recommended)?"),
                              MsgYes | MsgNo, MsgYes)
               == MsgNo) {
        m_errorMessage = QStringLiteral("Sonivar was stopped (fluid density to large).");
        return false;
    }
    SettingsMap& global = SettingsStore::instance().current;
    const MaterialsSectionScope scope(global);
    // The lookup works on a local copy in which "Manual2" is shortened to "Manual"; the member
    // keeps its number.
    QString chosen = m_chosenFluid.startsWith(QLatin1String("Manual")) ? QStringLiteral("Manual") : m_chosenFluid;
    if (!updateConstituentMaterialsFromDataBase(global, m_materials, chosen, m_errorMessage,
                                                flags(false, true, false, false, false, false, false), true))
        return false;
    // Only a named fluid takes over the name left by the update. Overwriting a numbered manual
    // label would cut its link to the entries of m_fluidLabels.
    if (!m_chosenFluid.startsWith(QLatin1String("Manual")))
        m_chosenFluid = chosen;
    return true;
}

bool SonivarCmd::adjustParameters()
{
    m_errorMessage.clear();
    {
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        // The selection is the complement of the one in checkPreconditions: there only the fluid
        // flag is set, here all flags but the fluid one.
        writeConstituentMaterials(global, m_materials, MaterialIdSet().set(),
                                  flags(true, false, true, true, true, true, true));
    }
    TS::instance().setConstituentMaterials(m_materials);
    return true;
}

bool SonivarCmd::run()
{
    // The order of the stages matters: flow solves, pore surface, diffusion solves with their
    // estimates, clean-up, then the report and the result file.
    TS& core = TS::instance();
    VG* structure = core.getVG();
    const double h = core.getVoxelLength();
    SettingsMap results;
    const QString resultFolder = getResultFolder();

    StokesSolver flow;
    flow.solverType = FlowSolverExplicitJump;
    flow.equation = STOKES;
    flow.ruZeroriType = 0;
    flow.stoppingTolerance = m_stopping.Tolerance;
    flow.stoppingErrorBound = m_stopping.Tolerance;
    flow.maxIterations = m_stopping.MaxNumberOfIterations;
    flow.maxRunTimeHours = m_stopping.MaximalSolverRunTime;
    flow.restartSaveIntervalHours = m_restartSaveInterval;
    flow.useTolerance = m_stopping.UseTolerance;
    flow.useErrorBound = false;
    flow.useMaxIterations = m_stopping.UseMaxIterations;
    flow.useMaxTime = m_stopping.UseMaxTime;
    // Has to come after the general stopping settings, as it overrides two of them. In residual
    // mode the tolerance field carries the residual and its test is switched on even if
    // UseTolerance is off.
    if (m_stopping.UseResidual) {
        flow.stoppingCriterionType = 1;
        flow.stoppingTolerance = m_stopping.Residual;
        flow.useTolerance = true;
    } else {
        flow.stoppingCriterionType = 0;
        flow.numberOfCheckPoints = 10;
    }
    flow.parallel = m_parallel;
    flow.mirrorDomain = false;
    flow.pressureGiven = true;
    // Stokes flow is linear, so velocity scales with the pressure drop. Resistivity and alpha_0
    // are ratios in which the size of the drop cancels.
    flow.setPressureDifference(0.02);
    flow.density = m_density;
    flow.viscosity = m_viscosity;
    flow.FlowSolver::fluid = m_chosenFluid;
    flow.addInletOutlet = true;
    flow.inletLength = 16;
    flow.outletLength = 0;
    flow.writeLayeredPressure = true;
    flow.slipLength = 0.0;
    flow.projectFolder = resultFolder;
    flow.structure = structure;
    flow.voxelLength = h;
    flow.structureHash = core.getStructureHash();
    flow.materials = structureMaterials();
    // The flow solver gets the numbered labels, matching the chosen fluid set above, which may
    // read "Manual2". The fluid and the name table must use the same naming.
    for (std::size_t i = 0; i < 16; ++i) {
        flow.FlowSolver::materialTable[i] = m_materials[i];
        flow.FlowSolver::fluidNames[i] = m_fluidLabels[i];
    }

    // Adds the volume fractions of all pore materials, since the pore space may consist of several
    // material ids.
    double porosity = 0.0;
    for (int id : structurePoreIDs())
        porosity += structure->volumeFraction(id);

    // Entries of disabled directions keep their initial values. The report loop applies the same
    // direction test, so these placeholders are not written out.
    std::array<double, 3> resistivity{};
    std::array<std::optional<double>, 3> alpha0;
    for (int d = 0; d < 3; ++d) {
        if (!directionEnabled(d))
            continue;
        const std::size_t a = std::size_t(d);
        const QString base = QStringLiteral("StokesResult") + QString::fromLatin1(sonivarSuffixes[d]);
        // One solver object serves all directions; only base name and direction change. Its
        // results must therefore be copied out before the next pass runs it again.
        flow.baseName = base;
        flow.direction = d;
        Solver::runFlow(flow);
        resistivity[a] = flow.flowResistivity;
        // alpha_0 is porosity * <u^2> / <u>^2 with means over the whole volume. Example: at
        // porosity 0.5 a uniform pore velocity of 2 gives <u> = 1 and <u^2> = 2, so alpha_0 = 0.5
        // * 2 / 1 = 1, the value for straight plug flow.
        const double u = flow.FlowSolver::meanVelocity[a];
        // Without mean flow along the direction alpha_0 has no meaning.
        if (u != 0.0)
            alpha0[a] = porosity * flow.meanSquaredVelocity / (u * u);
        // The field is listed in the results only if it is kept; otherwise the entry would name a
        // file that the clean-up removes.
        if (!m_discardTemporaryFiles)
            results.put(QStringLiteral("FlowField") + sonivarAxes[d], base + QStringLiteral(".vap"));
        m_logMap.put(QStringLiteral("Computation:Flow:") + keys::StoppingCriteria[a],
                     Solver::stopReason(flow.stoppingCriteriaFlag, flow.useTolerance, flow.useErrorBound));
    }

    double surface = 0.0;
    double volume = 0.0;
    std::array<double, 3> alphaInf{};
    std::array<std::optional<double>, 3> viscousLength;
    if (m_model != 0) {
        const std::vector<int> poreIDs = structurePoreIDs();
        std::unique_ptr<VGT<unsigned char>> ownGrid;
        const VGBase<unsigned char>* poreGrid = structure;
        // The surface and length estimates expect pores as value 0. The structure itself meets
        // this only if material 0 is the sole pore material; otherwise a separate grid with 0 for
        // pore and 1 for solid is built. ownGrid owns that copy, and poreGrid merely points to it
        // or to the structure, so ownGrid must outlive the diffusion loop.
        if (poreIDs != std::vector<int>{0}) {
            ownGrid = std::make_unique<VGT<unsigned char>>(structure->nx(), structure->ny(), structure->nz());
            // Pore flags are looked up once per material rather than per voxel. The mask in the
            // loop below keeps the low four bits of a voxel value, so the index stays within 0 to
            // 15; a value of 19 would be looked up as 3.
            std::array<bool, 16> pore{};
            for (int i = 0; i < 16; ++i)
                pore[std::size_t(i)] = structureMaterial(i).materialType == 0;
            for (int z = 0; z < structure->nz(); ++z)
                for (int y = 0; y < structure->ny(); ++y)
                    for (int x = 0; x < structure->nx(); ++x)
                        ownGrid->set(x, y, z, pore[structure->get(x, y, z) & 15u] ? 0 : 1);
            poreGrid = ownGrid.get();
        }
        // Runs once, as surface and volume do not depend on direction. The surface also enters
        // each viscous length estimate as the correction for the voxel staircase.
        MinkowskiEstimator minkowski(*poreGrid, h, 0, true);
        surface = minkowski.surfaceArea();
        volume = minkowski.volume();

        DiffusionSolver diffusion;
        diffusion.stoppingTolerance = m_stopping.Tolerance;
        diffusion.stoppingErrorBound = m_stopping.Tolerance;
        diffusion.maxIterations = m_stopping.MaxNumberOfIterations;
        diffusion.maxRunTimeHours = m_stopping.MaximalSolverRunTime;
        diffusion.restartSaveIntervalHours = m_restartSaveInterval;
        diffusion.useTolerance = m_stopping.UseTolerance;
        diffusion.useErrorBound = false;
        diffusion.useMaxIterations = m_stopping.UseMaxIterations;
        diffusion.useMaxTime = m_stopping.UseMaxTime;
        // Same override as for the flow solver: the residual replaces the tolerance, so this block
        // has to stay behind the general settings.
        if (m_stopping.UseResidual) {
            diffusion.stoppingCriterionType = 1;
            diffusion.stoppingTolerance = m_stopping.Residual;
            diffusion.useTolerance = true;
        } else {
            diffusion.stoppingCriterionType = 0;
            diffusion.numberOfCheckPoints = 2;
        }
        diffusion.parallel = m_parallel;
        diffusion.mirrorDomain = false;
        diffusion.u0 = 0.0;
        diffusion.u1 = 1.0;
        diffusion.tangentialBoundary = {0, 0};
        // The estimator corrects its gradients with the jumps at the material interfaces, so they
        // have to be in the field file. It works from the potential, so the flux is left out.
        diffusion.writeJumps = true;
        diffusion.writeFlux = false;
        diffusion.volumeFieldNotSaved = 0;
        diffusion.projectFolder = resultFolder;
        diffusion.structure = structure;
        diffusion.voxelLength = h;
        diffusion.materials = structureMaterials();
        // Here the plain material names are passed as fluid names, so a numbered label is cut back
        // to "Manual" to match them, unlike in the flow solver.
        diffusion.fluid = m_chosenFluid.contains(QLatin1String("Manual")) ? QStringLiteral("Manual") : m_chosenFluid;
        diffusion.materialTable = m_materials;
        for (std::size_t i = 0; i < 16; ++i)
            diffusion.fluidNames[i] = m_materials[i].fluidName;
        for (int d = 0; d < 3; ++d) {
            if (!directionEnabled(d))
                continue;
            const std::size_t a = std::size_t(d);
            const QString base = QStringLiteral("DiffusionResult") + QString::fromLatin1(sonivarSuffixes[d]);
            diffusion.baseName = base;
            diffusion.direction = d;
            Solver::runDiffusion(diffusion);
            // The factor for the solved direction sits at index 3, 4 or 5 for X, Y or Z. It must
            // be fetched before the estimator is built, which scales its surface term with the
            // square root of this value.
            alphaInf[a] = diffusion.results[3 + a];
            // Reads the field file the solve has just written. A missing or mismatched file raises
            // an exception that is not caught here and ends the run without a result file.
            const ViscousLengthEstimator estimator(resultFolder + QLatin1Char('/') + base + QStringLiteral(".hht"),
                                                   *poreGrid, h, surface, alphaInf[a]);
            viscousLength[a] = estimator.viscousLength();
            if (!m_discardTemporaryFiles)
                results.put(QStringLiteral("DiffusionField") + sonivarAxes[d], base + QStringLiteral(".hht"));
            m_logMap.put(QStringLiteral("Computation:Diffusion:") + keys::StoppingCriteria[a],
                         Solver::stopReason(diffusion.stoppingCriteriaFlag, diffusion.useTolerance,
                                            diffusion.useErrorBound));
        }
    }

    // Must wait until the last estimator has read its field, and must precede the saving at the
    // end, so that the final results are not cleared as well.
    if (m_discardTemporaryFiles)
        clearResultFolder();

    QString report = m_model == 0 ? QStringLiteral("<h2> Delany-Bazley model </h2>\n")
                                  : QStringLiteral("<h2> Allard-Johnson model </h2>\n");
    report += QStringLiteral("Porosity: %1 <br>\n").arg(sonivarG6(porosity));
    results.put(keys::Porosity, porosity, QStringLiteral("1"));
    results.put(keys::VoxelLength, h, QStringLiteral("m"));
    const QString noSurface = QStringLiteral("not computed, the structure has no pore surface");
    if (m_model != 0) {
        report += unitMarkupToHtml(QStringLiteral("Volume: %1 m%pow3 <br>\n").arg(sonivarG6(volume)));
        report += unitMarkupToHtml(QStringLiteral("Surface Area: %1 m%pow2 <br>\n").arg(sonivarG6(surface)));
        results.put(QStringLiteral("SurfaceArea"), surface, QStringLiteral("m^2"));
        results.put(QStringLiteral("Volume"), volume, QStringLiteral("m^3"));
        // Lambda' = 2 V / S needs a pore surface.
        if (surface > 0.0) {
            // Example: a pore volume of 3e-10 m^3 with a surface of 6e-5 m^2 gives 2 * 3e-10 /
            // 6e-5 = 1e-5 m. Without surface the report says so and the map gets no key.
            const double thermal = 2.0 * volume / surface;
            report += QStringLiteral("Thermal characteristic length: %1 m<br>\n").arg(sonivarG6(thermal));
            results.put(QStringLiteral("ThermalCharLength"), thermal, QStringLiteral("m"));
        } else {
            report += QStringLiteral("Thermal characteristic length: ") + noSurface + QStringLiteral("<br>\n");
        }
    }
    for (int d = 0; d < 3; ++d) {
        if (!directionEnabled(d))
            continue;
        const std::size_t a = std::size_t(d);
        const QString axis = QString::fromLatin1(sonivarAxes[d]);
        report += QStringLiteral("<h3>") + axis + QStringLiteral("-direction </h3>\n");
        report += QStringLiteral("Flow resistivity:  %1 kg /(m<sup>3</sup>s)<br>\n").arg(sonivarG6(resistivity[a]));
        if (m_model != 0) {
            if (alpha0[a])
                report += QStringLiteral("Tortuosity (&alpha;<sub>o</sub>):  %1<br>\n").arg(sonivarG6(*alpha0[a]));
            else
                report += QStringLiteral("Tortuosity (&alpha;<sub>o</sub>):  not computed, there is no mean flow "
                                         "in this direction<br>\n");
            report += QStringLiteral("Tortuosity (&alpha;<sub>&infin;</sub>):  %1<br>\n").arg(sonivarG6(alphaInf[a]));
            results.put(keys::TortuosityFactor[a], alphaInf[a], QStringLiteral("1"));
            // An undefined alpha_0 leaves its key out of the map, so a reader of the results has
            // to expect it to be absent.
            if (alpha0[a])
                results.put(keys::Alpha0[a], *alpha0[a], QStringLiteral("1"));
            report += QStringLiteral("<br>\nFor cylindrical pores and slit pores:<br>\n");
            if (viscousLength[a]) {
                report += QStringLiteral("  Viscous characteristic length:  %1 m <br>\n").arg(sonivarG6(*viscousLength[a]));
                results.put(QStringLiteral("ViscousCharLength") + axis, *viscousLength[a], QStringLiteral("m"));
            } else {
                report += QStringLiteral("  Viscous characteristic length:  ") + noSurface + QStringLiteral(" <br>\n");
            }
            report += QStringLiteral("(For all other structural geometries, the calculated value may be up to a "
                                     "factor of 2 too large.)<br>\n");
        }
        // Stands outside the model branch because both models deliver the flow resistivity.
        results.put(keys::FlowResistivity[a], resistivity[a], QStringLiteral("kg/(m^3s)"));
    }
    report += QStringLiteral("<br>\n");
    if (m_model != 0)
        report += QStringLiteral(
            "<h3> References </h3>\n"
            "&alpha;<sub>&infin;</sub> is the high frequency limit of the tortuosity, called T<sub>&infin;</sub> in "
            "reference [1], and is determined from the diffusion field.<br>\n"
            "&alpha;<sub>0</sub> is the low frequency limit of the tortuosity, called T<sub>0</sub> in reference "
            "[1], and is determined from the flow field.<br>\n"
            "<br>[1] Viscodynamic operator in Biot's equations of poroelasticity, Journal of Wave-Material "
            "Interaction 1, no 4, pp 365-380, 1986.<br>\n");

    saveResultStructure();
    // The outcome of the whole run is that of writing the result file.
    return writeResultFile(results, report);
}

}  // namespace tessaro::Sonivar
