// The parameter set of the particle-tracking command: reading by release,
// writing in the current layout, materials and expert settings.
#include "modules/particles/commands/StratavoCmd.h"

#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"

#include <QLatin1Char>

namespace tessaro {

namespace {

// Pads the number to two digits, so 3 gives "Material03" and 12 gives "Material12". Reading and
// writing both build their keys here, which keeps them in step.
QString stratavoSlot(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

// The callers pass the member itself as the fallback, so a missing key leaves its present value.
Vec3<double> stratavoVec3(SettingsMap& map, const QString& key, const Vec3<double>& fallback)
{
    return map.contains(key) ? map.getVec3(key) : fallback;
}

}  // namespace

// The position in the list is the value stored in flowPde. writeFlowDeck, runFlowSolver and
// adjustParameters compare it with 1, so the order must not change.
const QStringList& StratavoCmd::flowPdeNames()
{
    static const QStringList names{"STOKES", "STOKES_BRINKMAN"};
    return names;
}

// The position is the value of flowSolver: 0, 1 and 2 select branches in the decks, the solver run
// and the parameter sections. Files hold the name and the code holds the number, so a new name
// belongs at the end.
const QStringList& StratavoCmd::flowSolverNames()
{
    static const QStringList names{"EJ", "SIMPLE_FFT", "Ramix"};
    return names;
}

// Translates the flags and solver sections of files before Release2017 into flowSolver, flowPde
// and the option members. It opens "Solver" itself, so the map must be at its top level on entry,
// and it is back there on return. Settings of both solvers are read, whichever is selected.
void StratavoCmd::readOlderFlow(SettingsMap& map, int release)
{
    map.push("Solver");
    const bool ej = map.getBool("ComputeWithRUZerori", false);
    const bool simple = map.getBool(release <= Release2013 ? "ComputeWithZAZSolver" : "ComputeWithDurozoZUVSolver",
                                    false);
    flowFromFile = map.getBool("FromFile", false);
    flowFileName = map.getString("FileName", QString());
    const bool brinkman = map.getBool("FlowPDE:StokesBrinkman", false);
    const bool stokes = map.getBool("FlowPDE:Stokes", false);

    // A path with a colon opens two levels, which is why the matching call is pop(2).
    map.push("FlowSolverSettings:EJ");
    // These files hold one accuracy value, so it fills both stopping criteria; the Use flags below
    // decide which of them apply. Here that is the tolerance, in the next section both.
    ejOptions.Tolerance = ejOptions.Residual = map.getDouble("Accuracy", 0.0);
    ejOptions.MaxNumberOfIterations = map.getInt("MaxNumberOfIterations", 0);
    ejOptions.MaximalSolverRunTime = map.getDouble("MaximalSolverRunTime", 0.0);
    ejOptions.UseTolerance = true;
    ejOptions.UseResidual = false;
    ejOptions.UseMaxIterations = true;
    ejOptions.UseMaxTime = true;
    ejRestartInterval = map.getDouble("RestartSaveIntervalTime", 8.0);
    ejVariant = map.getInt("SolverType", 0);
    ejSlipLength = map.getDouble("SlipLength", 0.0);
    map.pop(2);

    // The section was renamed after Release2013, as was the flag that selects this solver above.
    map.push(release <= Release2013 ? "FlowSolverSettings:ZAZ" : "FlowSolverSettings:DurozoZUV");
    durozoZUVOptions.Tolerance = durozoZUVOptions.Residual = map.getDouble("Accuracy", 0.0);
    durozoZUVOptions.MaxNumberOfIterations = map.getInt("MaxNumberOfIterations", 0);
    durozoZUVOptions.MaximalSolverRunTime = map.getDouble("MaximalSolverRunTime", 0.0);
    durozoZUVOptions.UseTolerance = true;
    durozoZUVOptions.UseResidual = true;
    durozoZUVOptions.UseMaxIterations = true;
    durozoZUVOptions.UseMaxTime = true;
    durozoZUVOptions.RelaxationPressure = map.getDouble("RelaxationPressure", 1.0);
    durozoZUVOptions.RelaxationVelocity = map.getDouble("RelaxationVelocity", 1.0);
    durozoZUVRestartInterval = map.getDouble("RestartSaveIntervalTime", 8.0);
    // SolverType is taken from files up to Release2013; newer ones get 0, which writeFlowDeck
    // turns into SIMPLE.
    simpleVariant = release > Release2013 ? 0 : map.getInt("SolverType", 0);
    durozoZUVSlipLength = map.getDouble("SlipLength", 0.0);
    map.pop(2);
    map.pop(1);

    // The tests are independent and the last match wins: with both solver flags set, flowSolver
    // ends as 1, and with both equation flags set, flowPde ends as 1. If no flag of a pair is set,
    // the member keeps its earlier value.
    if (ej)
        flowSolver = 0;
    if (simple)
        flowSolver = 1;
    if (stokes)
        flowPde = 0;
    if (brinkman)
        flowPde = 1;
}

// Fills the members from a file of any supported release; r decides which section and key hold a
// value and which fixed value replaces a missing one. The push and pop calls must balance in each
// branch, since later sections are opened relative to the top level. If the base class fails,
// nothing of this command is read.
bool StratavoCmd::readParameters(SettingsMap& map)
{
    if (!FilterCmdBase::readParameters(map))
        return false;
    const int r = getRelease();
    setResultFileName(map.getString("ResultFileName", QStringLiteral("StratavoResult.tsr")));

    if (r >= Release2017) {
        map.push("ConstituentMaterials");
        temperature = map.getDouble("Temperature", 293.15);
        for (int i = 0; i < 16; ++i) {
            const std::size_t s = std::size_t(i);
            // The material has to be read first, because its hasFluid and materialType decide what
            // is read next for the slot.
            materials[s].read(map, r, stratavoSlot(i));
            if (materials[s].hasFluid)
                fluidProperties[s].read(map, r, stratavoSlot(i) + ":FluidProperties");
            // Type 3 has no stored permeability. Resetting the slot keeps a value from an earlier
            // read from surviving.
            if (materials[s].materialType == 3)
                permeability[s] = PermeabilityProperty();
            else
                permeability[s].read(map, r, stratavoSlot(i) + ":Permeability");
        }
        // ChosenFluid lies inside ConstituentMaterials, so pop(2) below closes both.
        map.push("ChosenFluid");
        fluidName = map.getString("Fluid", QString());
        density = map.getDouble("Density", 0.0);
        viscosity = map.getDouble("Viscosity", 0.0);
        map.pop(2);
    } else {
        map.push("Process");
        // Files before Release2014 are not asked for a fluid name; density and viscosity count as
        // entered by hand.
        fluidName = r < Release2014 ? QStringLiteral("Manual") : map.getString("FluidType", "Manual");
        density = map.getDouble("Density", 0.0);
        viscosity = map.getDouble("Viscosity", 0.0);
        temperature = map.getDouble("Temperature", 293.15);
        map.pop(1);
        // The key prefix depends on the release, so material 3 is found as Color3, Material3 or
        // MaterialID3.
        const QString word = r < Release2014 ? "Color" : r == Release2014 ? "Material" : "MaterialID";
        map.push("Solver:Permeabilities");
        // Slot 0 is not read. Three values set the directions separately, any other non-empty list
        // uses its first value for all directions, and an empty one leaves the slot as it was.
        for (int n = 1; n < 16; ++n) {
            const std::vector<double> k = map.getDoubleVector(word + QString::number(n));
            if (k.size() == 3)
                permeability[std::size_t(n)].setAnisotropic(k[0], k[1], k[2]);
            else if (!k.empty())
                permeability[std::size_t(n)].setIsotropic(k[0]);
        }
        map.pop(2);
    }

    map.push("Process");
    maximalTime = map.getDouble("MaximalTime", 0.01);
    timeStep = map.getDouble("TimeStep", 1e-4);
    positionMode = map.getInt("PositionMode", 0);
    positionRadius = map.getDouble("PositionRadius", 1e-5);
    point1 = stratavoVec3(map, "Point1", point1);
    point2 = stratavoVec3(map, "Point2", point2);
    velocityMode = map.getInt("VelocityMode", 0);
    particleVelocity = stratavoVec3(map, "ParticleVelocity", particleVelocity);
    // Without the section, the start time distribution keeps its present content.
    if (map.contains("ParticleStartTime")) {
        map.push("ParticleStartTime");
        particleStartTime.read(map);
        map.pop(1);
    }
    velocity = map.getDouble("Velocity", 0.01);
    // These two values are in "Process" before Release2017 and in "Solver" from then on; the
    // second half of the pair is read further down.
    if (r < Release2017) {
        useDErozuv = map.getBool("UseDErozuv", false);
        electrostaticSurfaceCharge = map.getDouble("ElectrostaticSurfaceCharge", 1e-6);
    }
    particlesPerBatch = map.contains("ParticlesPerBatch") ? map.getULongLong("ParticlesPerBatch") : 10000;
    // A release after Release2015 but before Release2017 passes both this read and the one in the
    // DErozuvSolver section, and the later one decides.
    if (r < Release2017)
        dirichletBoundaryOffset = map.getInt("DirichletBoundaryOffset", 1);
    numberOfPositionTrials = map.getInt("NumberOfPositionTrials", 100);
    readParticleInitialValuesFromFile = map.getBool("ReadParticleInitialValuesFromFile", false);
    readParticleInitialValuesFileName = map.getString("ReadParticleInitialValuesFileName", QString());
    map.pop(1);

    map.push("Solver");
    writeParticleConcentration = map.getBool("WriteParticleConcentration", true);
    concentrationFromTrajectory = map.getBool("ConcentrationfromTrajectory", false);
    trajectoryResultFileName = map.getString("TrajectoryResultFileName", QString());
    brownianMotion = map.getBool("BrownianMotion", true);
    travelDistance = r < Release2014 ? true : map.getBool("TravelDistance", true);
    trajectoryPrecision = map.getDouble("TrajectoryPrecision", 10.0);
    writeCollisionPoints = map.getBool("WriteCollisionPoints", true);
    diffusionTest = map.getBool("DiffusionTest", false);
    randomSeed = map.getInt("RandomSeed", 10);
    // Before Release2013 the correction is on with a fixed length. From Release2013 on, a missing
    // key means off, so the two defaults differ on purpose of the release test and must not be
    // merged.
    cunninghamCorrection = r < Release2013 ? true : map.getBool("CunninghamCorrection", false);
    cunninghamLambda = r < Release2013 ? 6.6e-8 : map.getDouble("CunninghamLambda", 6.6e-8);
    if (r >= Release2017) {
        useDErozuv = map.getBool("UseDErozuv", false);
        electrostaticSurfaceCharge = map.getDouble("ElectrostaticSurfaceCharge", 1e-6);
    }
    useParticleMotionUDF = r < Release2017 ? false : map.getBool("UseParticleMotionUDF", false);
    particleMotionUDFFileName = r < Release2017 ? QString() : map.getString("ParticleMotionUDFFileName", QString());
    // Newer files have a section for each solver. Up to Release2014 the three objects read the
    // same keys directly under "Solver" and so share one setting.
    if (r > Release2014) {
        map.push("FlowSolver");
        flowParallel.read(map);
        map.pop(1);
        map.push("FilterSolver");
        trackerParallel.read(map);
        map.pop(1);
        map.push("DErozuvSolver");
        derozuvParallel.read(map);
        if (r > Release2015)
            dirichletBoundaryOffset = map.getInt("DirichletBoundaryOffset", 1);
        map.pop(1);
    } else {
        flowParallel.read(map);
        trackerParallel.read(map);
        derozuvParallel.read(map);
    }
    // Opens FlowSolver a second time, now for the equation and solver choice. A missing name
    // selects index 0, while an unknown one gives -1 from indexOf, and then none of the option
    // sections below is read.
    if (r >= Release2017) {
        map.push("FlowSolver");
        flowPde = int(flowPdeNames().indexOf(map.getString("FlowPDE", "STOKES")));
        flowSolver = int(flowSolverNames().indexOf(map.getString("FlowSolver", "EJ")));
        flowFromFile = map.getBool("FlowFromFile", false);
        flowFileName = map.getString("FlowFileName", QString());
        // Only the section of the selected solver is read; the options of the other solvers keep
        // their values.
        if (flowSolver == 0) {
            map.push("EJ");
            ejOptions.read(map, r);
            ejSlipLength = map.getDouble("SlipLength", 0.0);
            map.pop(1);
            // This layout has no entry for the restart interval or the variant, so both are set to
            // fixed values and nothing from an older file read before stays behind.
            ejRestartInterval = 8.0;
            ejVariant = 0;
        } else if (flowSolver == 1) {
            map.push("DurozoZUV");
            durozoZUVOptions.read(map, r);
            durozoZUVSlipLength = map.getDouble("SlipLength", 0.0);
            map.pop(1);
            durozoZUVRestartInterval = 8.0;
            simpleVariant = 0;
        } else if (flowSolver == 2) {
            map.push("Ramix");
            ramixOptions.read(map, r);
            map.pop(1);
        }
        map.pop(1);
    }
    // "Solver" must be closed here, because readOlderFlow opens it again from the top level.
    map.pop(1);
    if (r < Release2017)
        readOlderFlow(map, r);

    // The distribution has to be read before its charge is replaced. For files before Release2015
    // the charge comes from the value read in "Process" above, so the override must also stay
    // after that section.
    particleDistribution.read(map, r, true);
    if (r < Release2015)
        particleDistribution.surfaceCharge = electrostaticSurfaceCharge;
    return true;
}

// Writes the Release2017 layout whatever release the members were read from, so an older file is
// converted by reading and writing it. Restart intervals and solver variants have no key in this
// layout and don't survive that round trip. Section names and nesting must match the newest
// branches of readParameters.
bool StratavoCmd::writeParameters(SettingsMap& map)
{
    if (!FilterCmdBase::writeParameters(map))
        return false;
    map.put("ResultFileName", getResultFileName());
    map.push("ConstituentMaterials");
    map.put("Temperature", temperature, "K");
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        materials[s].write(map, stratavoSlot(i));
        // The same conditions as in readParameters, so a file has just those subsections the
        // reader asks for.
        if (materials[s].hasFluid)
            fluidProperties[s].write(map, stratavoSlot(i) + ":FluidProperties");
        if (materials[s].materialType != 3)
            permeability[s].write(map, stratavoSlot(i) + ":Permeability");
    }
    map.push("ChosenFluid");
    map.put("Fluid", fluidName);
    map.put("Density", density, "kg/m^3");
    map.put("Viscosity", viscosity, "kg/(ms)");
    map.pop(2);

    map.push("Process");
    map.put("MaximalTime", maximalTime, "s");
    map.put("TimeStep", timeStep, "s");
    map.put("PositionMode", positionMode);
    map.put("PositionRadius", positionRadius, "m");
    map.put("Point1", point1, "m");
    map.put("Point2", point2, "m");
    map.put("VelocityMode", velocityMode);
    map.put("ParticleVelocity", particleVelocity, "m/s");
    map.push("ParticleStartTime");
    particleStartTime.write(map);
    map.pop(1);
    map.put("Velocity", velocity, "m/s");
    map.put("ParticlesPerBatch", static_cast<unsigned long long>(particlesPerBatch));
    map.put("NumberOfPositionTrials", numberOfPositionTrials);
    map.put("ReadParticleInitialValuesFromFile", readParticleInitialValuesFromFile);
    map.put("ReadParticleInitialValuesFileName", readParticleInitialValuesFileName);
    map.pop(1);

    map.push("Solver");
    map.put("WriteParticleConcentration", writeParticleConcentration);
    map.put("ConcentrationfromTrajectory", concentrationFromTrajectory);
    map.put("TrajectoryResultFileName", trajectoryResultFileName);
    map.put("BrownianMotion", brownianMotion);
    map.put("TravelDistance", travelDistance);
    map.put("TrajectoryPrecision", trajectoryPrecision, "Voxel");
    map.put("WriteCollisionPoints", writeCollisionPoints);
    map.put("DiffusionTest", diffusionTest);
    map.put("RandomSeed", randomSeed);
    map.put("CunninghamCorrection", cunninghamCorrection);
    map.put("CunninghamLambda", cunninghamLambda, "m");
    map.put("UseDErozuv", useDErozuv);
    map.put("ElectrostaticSurfaceCharge", electrostaticSurfaceCharge, "C/m^2");
    map.put("UseParticleMotionUDF", useParticleMotionUDF);
    map.put("ParticleMotionUDFFileName", particleMotionUDFFileName);
    // FlowSolver is opened here for the parallel settings and again below for the solver choice;
    // readParameters visits it twice in the same way.
    map.push("FlowSolver");
    flowParallel.write(map);
    map.pop(1);
    map.push("FilterSolver");
    trackerParallel.write(map);
    map.pop(1);
    map.push("DErozuvSolver");
    derozuvParallel.write(map);
    map.put("DirichletBoundaryOffset", dirichletBoundaryOffset);
    map.pop(1);
    map.push("FlowSolver");
    // An index outside the list, such as the -1 left by an unknown name, is written as an empty
    // string instead of reaching past the list. The solver name below is treated alike.
    map.put("FlowPDE", flowPde >= 0 && flowPde < flowPdeNames().size() ? flowPdeNames()[flowPde] : QString());
    map.put("FlowSolver",
            flowSolver >= 0 && flowSolver < flowSolverNames().size() ? flowSolverNames()[flowSolver] : QString());
    map.put("FlowFromFile", flowFromFile ? 1 : 0);
    map.put("FlowFileName", flowFileName);
    if (flowSolver == 0) {
        map.push("EJ");
        ejOptions.write(map);
        map.put("SlipLength", ejSlipLength, "m");
        map.pop(1);
    } else if (flowSolver == 1) {
        map.push("DurozoZUV");
        durozoZUVOptions.write(map);
        map.put("SlipLength", durozoZUVSlipLength, "m");
        map.pop(1);
    } else if (flowSolver == 2) {
        map.push("Ramix");
        ramixOptions.write(map);
        map.pop(1);
    }
    // Closes FlowSolver and Solver together, so the particle distribution is written at the top
    // level, where readParameters looks for it.
    map.pop(2);
    particleDistribution.write(map, true);
    return true;
}

// Hands the materials of this command to two shared places, the current settings and the TS
// instance, so other code that uses them sees the change. It depends on flowPde and materials and
// therefore has to follow readParameters.
bool StratavoCmd::adjustParameters()
{
    PhysicsSelection physics = PhysicsSelection::all();
    physics.fluid = false;
    // The flag is switched off for index 1, STOKES_BRINKMAN; any other value, including -1, leaves
    // it on.
    physics.permeability = flowPde != 1;
    {
        SettingsMap& global = SettingsStore::instance().current;
        // The scope object lives until the end of the inner block, so its destructor has run
        // before the TS instance is updated. Removing the braces would change that order.
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, materials, MaterialIdSet().set(), physics);
    }
    TS::instance().setConstituentMaterials(materials);
    return true;
}

// Has to run after readParameters, since flowSolver decides whether the Ramix section is read. The
// options filled here reach the solver through writeFlowDeck, so the call must also come before
// the deck is written. Without a TimeStepScaling key the factor is 1.
void StratavoCmd::readExpertSettings(SettingsMap& map)
{
    timeStepScaling = map.getDouble("TimeStepScaling", 1.0);
    if (flowSolver == 2) {
        map.push("Ramix");
        ramixOptions.readCheckInterval(map);
        ramixExpertOptions.read(map);
        map.pop(1);
    }
}

}  // namespace tessaro
