/*
 * Computes effective thermal or electric conductivity for partly saturated structures, with one
 * constructor flag choosing between the two. Reading fills a table of conductivities per material
 * ID plus separate values for the invading and replaced fluid. It then builds solveConductivities,
 * a copy in which the invading phase's ID carries the invading fluid's value. solveState hands
 * that copy to the heat solver, which also serves the electric case as a potential equation. The
 * phases must be assigned after the tables are read and before the copy is made.
 */
#include "modules/twophase/commands/RelativeConductCmd.h"

#include "app/core/TS.h"
#include "solverrun/solvers/HeatSolver.h"
#include "solverrun/solvers/Solver.h"

namespace tessaro {

namespace {

// The three flags at the end stand for relative values, two phases and resistivity index, in that
// order.
RelativePropCmd::Property conductProperty(bool electric)
{
    if (electric)
        return {QStringLiteral("Imbuvar:RelativeElectricConductivity"), QStringLiteral("ElectricalConductivity"),
                QStringLiteral("RelativeConductivity"), QStringLiteral("S/m"), QStringLiteral("S/m"),
                QStringLiteral("Beta"), true, false, true};
    return {QStringLiteral("Imbuvar:RelativeConductivity"), QStringLiteral("ThermalConductivity"),
            QStringLiteral("RelativeConductivity"), QStringLiteral("W/(m K)"), QStringLiteral("W/(m K)"),
            QStringLiteral("Beta"), false, false, false};
}

// Manual values name a phase when the material's value table, read as rows
// of (temperature, three components), is the phase's row by row; an empty
// table names every phase.
bool sameValueTable(const ConductivityProperty& material, const ConductivityProperty& phase)
{
    // A longer phase table still matches if its first rows agree: a material with two rows can
    // name a phase with three, but not the reverse.
    const auto& rows = material.table().table();
    const auto& other = phase.table().table();
    if (other.size() < rows.size())
        return false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].first != other[i].first || rows[i].second != other[i].second)
            return false;
    }
    return true;
}

QString conductMaterialKey(int id)
{
    // Pads to two digits, so ID 3 gives "Material03" and ID 12 gives "Material12".
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The base class is built before the member electric exists, so the parameter itself has to select
// the property and file name.
RelativeConductCmd::RelativeConductCmd(bool electricity)
    : RelativePropCmd(conductProperty(electricity), 0.001, true,
                      electricity ? QStringLiteral("RelElectricConductivity.tsr") : QStringLiteral("RelConductivity.tsr"))
    , electric(electricity)
{
}

bool RelativeConductCmd::isExtraZezizudor(int id) const
{
    // Uses the solver's table, so the invading ID is judged by the invading fluid's value and not
    // by the material listed there.
    ConductivityProperty conductivity = solveConductivities[std::size_t(id)];
    return conductivity.value(0) != 0.0;
}

bool RelativeConductCmd::matchesInvadingManual(int id) const
{
    return sameValueTable(conductivities[std::size_t(id)], invadingConductivity);
}

bool RelativeConductCmd::matchesReplacedManual(int id) const
{
    return sameValueTable(conductivities[std::size_t(id)], replacedConductivity);
}

bool RelativeConductCmd::readParameters(SettingsMap& map)
{
    RelativePropCmd::readParameters(map);
    const int release = getRelease();
    const QString& quantity = property().quantity;
    mirrorVolume = map.getBool(QStringLiteral("SolverParameters:MirrorVolume"), true);
    // Older settings hold one isotropic number per ID, Beta0 to Beta15, and no temperature.
    if (release >= Release2015) {
        const QString block = QStringLiteral("ConstituentMaterials");
        map.push(block);
        temperature = map.getDouble(QStringLiteral("Temperature"), 293.15);
        for (int id = 0; id < 16; ++id) {
            ConductivityProperty& c = conductivities[std::size_t(id)];
            // Type 3 has no conductivity entry from this release on; writeParameters leaves out
            // the same type, so reading and writing agree.
            if (release >= Release2017 && materials[std::size_t(id)].materialType == 3) {
                c.setState(PropertyState::NotDefined);
                continue;
            }
            c.read(map, release, conductMaterialKey(id) + QLatin1Char(':') + quantity);
            c.setUnit(property().unit);
        }
        if (release >= Release2017) {
            invadingConductivity.read(map, release, QStringLiteral("InvadingFluid:") + quantity);
            replacedConductivity.read(map, release, QStringLiteral("ReplacedFluid:") + quantity);
        }
        map.pop(block);
    } else {
        const QString block = QStringLiteral("Conductivities");
        map.push(block);
        temperature = 293.15;
        for (int id = 0; id < 16; ++id)
            conductivities[std::size_t(id)].setIsotropic(map.getDouble(QStringLiteral("Beta") + QString::number(id), 0.0));
        map.pop(block);
    }
    // Has to follow the reads above, because matching Manual materials compares these tables, and
    // has to precede the lines below, which need invadingId.
    assignPhases();
    // These releases have no entries for the two fluids, so their values come from the material
    // table: the invading fluid from its assigned ID, the replaced one from ID 0, which the base
    // class sets to Air.
    if (release < Release2017 && invadingId >= 0) {
        invadingConductivity = conductivities[std::size_t(invadingId)];
        replacedConductivity = conductivities[0];
    }
    // The substitution goes into a copy so that writeParameters still writes the material values
    // as they were read.
    solveConductivities = conductivities;
    if (invadingId >= 0)
        solveConductivities[std::size_t(invadingId)] = invadingConductivity;
    return true;
}

bool RelativeConductCmd::writeParameters(SettingsMap& map)
{
    RelativePropCmd::writeParameters(map);
    const QString& quantity = property().quantity;
    map.put(QStringLiteral("SolverParameters:MirrorVolume"), mirrorVolume);
    const QString block = QStringLiteral("ConstituentMaterials");
    map.push(block);
    map.put(QStringLiteral("Temperature"), temperature, QStringLiteral("K"));
    for (int id = 0; id < 16; ++id)
        if (materials[std::size_t(id)].materialType != 3)
            conductivities[std::size_t(id)].write(map, conductMaterialKey(id) + QLatin1Char(':') + quantity);
    invadingConductivity.write(map, QStringLiteral("InvadingFluid:") + quantity);
    replacedConductivity.write(map, QStringLiteral("ReplacedFluid:") + quantity);
    map.pop(block);
    return true;
}

bool RelativeConductCmd::checkParameters()
{
    // Looks at all table entries, including IDs that do not occur in the structure.
    bool isotropic = !invadingConductivity.isAnisotropic() && !replacedConductivity.isAnisotropic();
    for (const ConductivityProperty& c : conductivities)
        isotropic = isotropic && !c.isAnisotropic();
    if (isotropic)
        return true;
    m_errorMessage =
        QStringLiteral("In Imbuvar only materials with isotropic conductivity are supported at the moment.");
    return false;
}

void RelativeConductCmd::solveState(int p, int i, int k, VG& state, double& out0, double& out1, double& out2,
                                    SettingsMap&)
{
    HeatSolver heat;
    configureSolver(heat, p, i, k, state, 2);
    heat.stoppingErrorBound = 0.0;
    heat.useErrorBound = false;
    heat.mirrorDomain = mirrorVolume;
    heat.conductivities = solveConductivities;
    // The temperature is set on the solver's own table, which leaves solveConductivities unchanged
    // for the next state.
    for (ConductivityProperty& c : heat.conductivities)
        c.setTemperature(temperature);
    heat.setEquation(electric ? HeatSolver::POTENTIAL : HeatSolver::HEAT);
    const double h = TS::instance().getVoxelLength();
    heat.boxelLength = {h, h, h};
    Solver::runConductivity(heat);
    out0 = heat.effectiveCoefficients[0];
    out1 = heat.effectiveCoefficients[1];
    out2 = heat.effectiveCoefficients[2];
}

}  // namespace tessaro
