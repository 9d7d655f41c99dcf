/*
 * Collects the settings of a flow or heat export, checks them against the voxel grid in memory and
 * passes them to VolumeFileFluent as one options object. readParameters accepts several settings
 * layouts and picks one by release, while writeParameters produces a single layout apart from the
 * key of the solver version. The mode set at construction decides which keys, material data and
 * solver options count. run dereferences the grid without a test, so checkPreconditions must have
 * succeeded first. adjustParameters shares the materials with the global settings and the core.
 */
#include "modules/export/commands/ExportFluentCmd.h"

#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "structure/files/VolumeFileFluent.h"
#include "structure/grid/VG.h"

#include <QFileInfo>

namespace tessaro {

namespace {

// Pads the number to two digits: 3 gives "Material03" and 12 gives "Material12". Reader and writer
// both build their keys here, so the padding must stay the same for saved settings to be found
// again.
QString fluentMaterialKey(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

// The index is the axis, as in boxelLengths; the loops that read and write the lengths rely on
// both having the same order.
const char* const kBoxelKeys[3] = {"BoxelLengthX", "BoxelLengthY", "BoxelLengthZ"};

}  // namespace

ExportFluentCmd::ExportFluentCmd(int mode) : mode(mode)
{
    for (ConductivityProperty& k : conductivities)
        k.reset();
}

QString ExportFluentCmd::name()
{
    return mode == 0 ? QStringLiteral("Emitrex:FluentFlow") : QStringLiteral("Emitrex:FluentHeat");
}

// A flow rate of 12 through an area of 2 gives 12 / 2 / 6 = 1. The result is computed on demand
// and meanVelocity stays as read, so writeParameters gives back the value the user entered.
double ExportFluentCmd::velocityValue() const
{
    return experimentIO == QLatin1String("FlowRate") ? flowRate / flowArea / 6.0 : meanVelocity;
}

// Settings below Release2015 keep materials, fluid and boxels together under "Parameters"; later
// ones split them between "ConstituentMaterials" and "SolverData:Grid". Each push is matched by a
// pop(1), which has to stay so on both branches, or the keys that follow would be looked up in the
// wrong section.
bool ExportFluentCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    fileName = map.getString(QStringLiteral("FileName"));
    if (release < Release2015) {
        map.push(QStringLiteral("Parameters"));
        useBoxels = map.getBool(QStringLiteral("UseBoxels"));
        for (std::size_t a = 0; a < 3; ++a)
            boxelLengths[a] = map.getDouble(QLatin1String(kBoxelKeys[a]));
        if (mode == 1) {
            // Only Release2014 has a temperature key in this layout; the other releases handled
            // here get 293.15, the same value the member starts with.
            temperature = release == Release2014 ? map.getDouble(QStringLiteral("Temperature")) : 293.15;
            for (int i = 0; i < 16; ++i) {
                // These keys carry the plain number, "Material3", unlike the padded "Material03"
                // of the later layout, so fluentMaterialKey cannot be used here.
                const QString solid =
                    release == Release2014 ? map.getString(QStringLiteral("Material") + QString::number(i))
                                           : QStringLiteral("Manual");
                materials[std::size_t(i)].makeSolid(solid);
                // This layout holds one number per material, so the conductivity is the same in
                // all directions.
                conductivities[std::size_t(i)].setIsotropic(map.getDouble(QStringLiteral("Beta") + QString::number(i)));
            }
        } else {
            temperature = release == Release2014 ? map.getDouble(QStringLiteral("FluidTemperature")) : 293.15;
            fluidName = release == Release2014 ? map.getString(QStringLiteral("FluidType")) : QStringLiteral("Manual");
            viscosity = map.getDouble(QStringLiteral("FluidViscosity"));
            density = map.getDouble(QStringLiteral("FluidDensity"));
        }
        map.pop(1);
    } else {
        map.push(QStringLiteral("ConstituentMaterials"));
        temperature = map.getDouble(QStringLiteral("Temperature"));
        for (int i = 0; i < 16; ++i) {
            const std::size_t s = std::size_t(i);
            const QString key = fluentMaterialKey(i);
            materials[s].read(map, release, key);
            if (mode == 1) {
                // writeParameters stores no conductivity for material type 3, so after Release2015
                // none is looked for and the state is set explicitly. A heat export is then
                // refused by checkPreconditions if such a material has voxels in the grid.
                if (release > Release2015 && materials[s].materialType == 3)
                    conductivities[s].setState(PropertyState::NotDefined);
                else
                    conductivities[s].read(map, release, key + QStringLiteral(":ThermalConductivity"));
                // Set after both branches, so the unit does not depend on whether a conductivity
                // was read.
                conductivities[s].setUnit(QStringLiteral("W/(mK)"));
            } else if (release < Release2017 || materials[s].hasFluid) {
                // Before Release2017 the fluid block is read for each of the 16 materials; from
                // then on only where hasFluid is set, which is the condition under which
                // writeParameters stores it. materials[s] must therefore be read first.
                fluidProperties[s].read(map, release, key + QStringLiteral(":FluidProperties"));
            } else {
                fluidProperties[s].setState(PropertyState::NotDefined);
            }
        }
        if (mode == 0) {
            // The chosen fluid lies inside "ConstituentMaterials", so it has to be read before the
            // pop below.
            fluidName = map.getString(QStringLiteral("ChosenFluid:Fluid"));
            density = map.getDouble(QStringLiteral("ChosenFluid:Density"));
            viscosity = map.getDouble(QStringLiteral("ChosenFluid:Viscosity"));
        }
        map.pop(1);
    }

    map.push(QStringLiteral("SolverData"));
    inFlowLength = map.getInt(QStringLiteral("InFlowLength"));
    outFlowLength = map.getInt(QStringLiteral("OutFlowLength"));
    userJournalBody = map.getBool(QStringLiteral("UserJBFEnabled"));
    journalBodyFileName = map.getString(QStringLiteral("JournalBodyFileName"));
    periodic = map.getBool(QStringLiteral("IsPeriodic"));
    // Before Release2013 the version is a yes/no key that becomes index 1 or 0; later it is the
    // index itself.
    fluentVersion = release < Release2013 ? (map.getBool(QStringLiteral("IsFluent63")) ? 1 : 0)
                                          : map.getInt(QStringLiteral("FluentVersion"));
    writeNeutral = map.getBool(QStringLiteral("WriteNeutral"));
    writeBinary = map.getBool(QStringLiteral("WriteBinary"));
    accuracy = map.getDouble(QStringLiteral("Accuracy"));
    maxSteps = map.getInt(QStringLiteral("NumberOfMaxSteps"));
    if (mode == 1) {
        heatDirection = map.getInt(QStringLiteral("HeatDirection"));
    } else {
        flowDirection = map.getInt(QStringLiteral("FlowDirection"));
        solverType = map.getInt(QStringLiteral("SolverType"));
        // Older settings know just a pressure switch, which is translated to the experiment names
        // used later. The flow rate and area are left untouched, since "FlowRate" cannot be the
        // outcome here.
        if (release < Release2014) {
            experimentIO = map.getBool(QStringLiteral("PressureEnabled")) ? QStringLiteral("PressureDrop")
                                                                          : QStringLiteral("MeanVelocity");
        } else {
            flowRate = map.getDouble(QStringLiteral("FlowRate"));
            flowArea = map.getDouble(QStringLiteral("FlowArea"));
            experimentIO = map.getString(QStringLiteral("ExperimentIO"));
        }
        // Derived from the experiment name and not stored under a key of its own, so the two agree
        // after reading. Code that changes experimentIO later must update this flag too, because
        // run passes the flag to the writer.
        pressureDrop = experimentIO == QLatin1String("PressureDrop");
        pressureDifference = map.getDouble(QStringLiteral("PressureDifference"));
        meanVelocity = map.getDouble(QStringLiteral("MeanVelocity"));
    }
    // "Grid" is nested in "SolverData", so this must come before the pop that leaves that section.
    if (release >= Release2015) {
        map.push(QStringLiteral("Grid"));
        useBoxels = map.getBool(QStringLiteral("UseBoxels"));
        for (std::size_t a = 0; a < 3; ++a)
            boxelLengths[a] = map.getDouble(QLatin1String(kBoxelKeys[a]));
        map.pop(1);
    }
    map.pop(1);
    return true;
}

// Writes the sectioned layout whatever the release, and so does not reproduce the "Parameters"
// section that readParameters accepts for older settings. Sections nest as they do in the reader:
// "Grid" is pushed while "SolverData" is still open.
bool ExportFluentCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.push(QStringLiteral("ConstituentMaterials"));
    map.put(QStringLiteral("Temperature"), temperature, QStringLiteral("K"));
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        const QString key = fluentMaterialKey(i);
        materials[s].write(map, key);
        // Data that does not apply is left out instead of being written empty: a heat export skips
        // material type 3, a flow export skips materials without a fluid. The conditions in
        // readParameters have to follow any change here.
        if (mode == 1 && materials[s].materialType != 3)
            conductivities[s].write(map, key + QStringLiteral(":ThermalConductivity"));
        else if (mode == 0 && materials[s].hasFluid)
            fluidProperties[s].write(map, key + QStringLiteral(":FluidProperties"));
    }
    if (mode == 0) {
        map.put(QStringLiteral("ChosenFluid:Fluid"), fluidName);
        map.put(QStringLiteral("ChosenFluid:Density"), density, QStringLiteral("kg/m^3"));
        map.put(QStringLiteral("ChosenFluid:Viscosity"), viscosity, QStringLiteral("kg/(ms)"));
    }
    map.pop(1);
    map.push(QStringLiteral("SolverData"));
    map.put(QStringLiteral("InFlowLength"), inFlowLength);
    map.put(QStringLiteral("OutFlowLength"), outFlowLength);
    map.put(QStringLiteral("UserJBFEnabled"), userJournalBody ? 1 : 0);
    map.put(QStringLiteral("JournalBodyFileName"), journalBodyFileName);
    map.put(QStringLiteral("IsPeriodic"), periodic ? 1 : 0);
    // Mirrors the reader: a nonzero index becomes 1 under the old key, so an index of 2 would come
    // back as 1 there.
    if (getRelease() < Release2013)
        map.put(QStringLiteral("IsFluent63"), fluentVersion != 0 ? 1 : 0);
    else
        map.put(QStringLiteral("FluentVersion"), fluentVersion);
    map.put(QStringLiteral("WriteNeutral"), writeNeutral ? 1 : 0);
    map.put(QStringLiteral("WriteBinary"), writeBinary ? 1 : 0);
    map.put(QStringLiteral("Accuracy"), accuracy);
    map.put(QStringLiteral("NumberOfMaxSteps"), maxSteps);
    if (mode == 1) {
        map.put(QStringLiteral("HeatDirection"), heatDirection);
    } else {
        map.put(QStringLiteral("FlowDirection"), flowDirection);
        map.put(QStringLiteral("SolverType"), solverType);
        map.put(QStringLiteral("PressureDifference"), pressureDifference);
        map.put(QStringLiteral("MeanVelocity"), meanVelocity);
        map.put(QStringLiteral("FlowRate"), flowRate);
        map.put(QStringLiteral("FlowArea"), flowArea);
        map.put(QStringLiteral("ExperimentIO"), experimentIO);
    }
    map.push(QStringLiteral("Grid"));
    map.put(QStringLiteral("UseBoxels"), useBoxels);
    for (std::size_t a = 0; a < 3; ++a)
        map.put(QLatin1String(kBoxelKeys[a]), boxelLengths[a], QStringLiteral("m"));
    map.pop(1);
    map.pop(1);
    return true;
}

bool ExportFluentCmd::checkParameters()
{
    if (fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file name given.");
        return false;
    }
    return true;
}

bool ExportFluentCmd::checkPreconditions()
{
    const VG* grid = TS::instance().getVG();
    if (!grid) {
        m_errorMessage = QStringLiteral("No object created yet.");
        return false;
    }
    // Conductivities matter only for materials that occur in the grid; an unused one may stay
    // undefined without blocking the export. An undefined value and a temperature outside the
    // defined range get separate messages, as the user has to correct different inputs.
    if (mode == 1) {
        for (int i = 0; i < 16; ++i) {
            if (grid->voxelCount(i) == 0)
                continue;
            const std::size_t s = std::size_t(i);
            const QString solid = materials[s].solidName;
            if (conductivities[s].state() == PropertyState::NotDefined) {
                m_errorMessage = QStringLiteral("The conductivity of material '") + solid +
                                 QStringLiteral("' is not defined.");
                return false;
            }
            if (conductivities[s].state() == PropertyState::OutOfRange) {
                m_errorMessage = QStringLiteral("The temperature is out of the range for which the conductivity is "
                                                "defined for material '") +
                                 solid + QStringLiteral("'.");
                return false;
            }
        }
    }
    // Exactly one kind of physics is requested from the database, the one this mode computes. The
    // outcome of that update decides the result, and m_errorMessage is handed over so that it can
    // receive the reason.
    PhysicsSelection physics;
    physics.fluid = mode == 0;
    physics.thermal = mode == 1;
    SettingsMap& global = SettingsStore::instance().current;
    const MaterialsSectionScope scope(global);
    return updateConstituentMaterialsFromDataBase(global, materials, fluidName, m_errorMessage, physics, mode == 0);
}

// Publishes the materials in two places, the global settings and the core. The inner block ends
// the section scope on the global settings before the core receives the table.
bool ExportFluentCmd::adjustParameters()
{
    {
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        // Starts from all physics and switches off this command's own, fluid for flow and thermal
        // for heat. The conditional yields a reference to the chosen member, so the assignment
        // clears that member itself.
        PhysicsSelection physics = PhysicsSelection::all();
        (mode == 0 ? physics.fluid : physics.thermal) = false;
        writeConstituentMaterials(global, materials, MaterialIdSet().set(), physics);
    }
    TS::instance().setConstituentMaterials(materials);
    return true;
}

bool ExportFluentCmd::run()
{
    TS& core = TS::instance();
    const double h = core.getVoxelLength();
    VolumeFileFluent writer(fileName, mode == 1);
    VolumeFileFluent::Options o;
    o.versionIndex = fluentVersion;
    o.neutral = writeNeutral;
    o.binary = writeBinary;
    o.solverType = solverType;
    // In a heat run the flow axis is the one after the heat axis, wrapping round: heat direction 2
    // gives axis 0, direction 0 gives axis 1. The two axes thus differ.
    o.flowAxis = mode == 1 ? (heatDirection + 1) % 3 : flowDirection;
    // Periodicity and the inflow and outflow layers belong to flow runs; a heat run overrides
    // whatever the shared settings hold.
    o.periodic = mode == 1 ? false : periodic;
    o.inflowLayers = mode == 1 ? 0 : inFlowLength;
    o.outflowLayers = mode == 1 ? 0 : outFlowLength;
    o.pressureDifference = pressureDifference;
    o.meanVelocity = velocityValue();
    o.pressureDriven = pressureDrop;
    // A journal body named but switched off is not used.
    o.journalBodyFileName = userJournalBody ? journalBodyFileName : QString();
    o.accuracy = accuracy;
    o.maxIterations = maxSteps;
    o.fluidDensity = density;
    o.fluidViscosity = viscosity;
    // Boxel lengths allow a different edge length per axis; without them the three edges equal the
    // core's voxel length.
    o.hx = useBoxels ? boxelLengths[0] : h;
    o.hy = useBoxels ? boxelLengths[1] : h;
    o.hz = useBoxels ? boxelLengths[2] : h;
    o.heatAxis = heatDirection;
    o.conductivities = conductivities;
    writer.setOptions(o);
    // The cell size reaches the writer through hx, hy and hz in the options, and the length
    // argument is a constant 1.0.
    if (!writer.writeStructure(*core.getVG(), 1.0)) {
        // The writer's own text is more specific and wins; the general message is used only when
        // it left none.
        m_errorMessage = writer.errorText().isEmpty() ? QStringLiteral("Could not write file '") +
                                                            QFileInfo(fileName).absoluteFilePath() + QStringLiteral("'.")
                                                      : writer.errorText();
        return false;
    }
    return true;
}

}  // namespace tessaro
