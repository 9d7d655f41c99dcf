// The structure file, flow-resistivity file and solver decks of a
// particle-tracking run, and the flow solver run.
#include "modules/particles/commands/StratavoCmd.h"

#include "core/TSTufLib/TufFile.h"
#include "core/errors/CmdError.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>

#include <vector>

namespace tessaro {

// The list index is the material ID, so entry i of the command's list stays entry i in the file. A
// structure that is not set and a write that fails end in the same FileWriteError, so a caller
// can't tell the two apart by the exception type.
void StratavoCmd::writeStructureFile(const QString& fileName, const std::array<ConstituentMaterial, 16>& list) const
{
    VolumeFileTST file(fileName);
    VolumeFileTST::MaterialList materialList;
    // Both sizes bound the loop, so the copy ends with the shorter list and entries of
    // materialList beyond it keep their default values.
    for (std::size_t i = 0; i < materialList.size() && i < list.size(); ++i)
        materialList[i] = list[i];
    file.setConstituentMaterials(materialList);
    // The null test has to come first: the short circuit keeps *structure from being evaluated
    // when there is no structure.
    if (structure == nullptr || !file.writeStructure(*structure, voxelLength))
        throw FileWriteError(fileWriteErrorText(fileName));
}

// Turns the permeability of each material into a resistivity, viscosity / permeability, and writes
// one float per voxel with x running fastest, then y, then z. The raw data carries no sizes of its
// own, so Nx, Ny and Nz in the header must agree with the loops below. The structure has to be set
// before the call when the grid has voxels.
void StratavoCmd::writeFlowResistivityFile(const QString& fileName)
{
    TufFile container(fileName);
    SettingsMap header;
    header.put("Nx", nx);
    header.put("Ny", ny);
    header.put("Nz", nz);
    header.put("VoxelLength", voxelLength);
    header.put("NumberOfImages", 1);
    header.put("NamesOfImages", "Flow Resistivity");
    header.put("EntriesOfImages", "1");
    // The keys up to pop(1) belong to the section of the single image announced by NumberOfImages;
    // after the pop, the map is back at its top level.
    header.push("Image1");
    header.put("Names", "Isotropic Flow Resistivity");
    header.put("Types", "float");
    header.put("Units", "kg/s/m^3");
    header.put("Grids", "center");
    header.put("Meaning", "scalar");
    header.pop(1);
    container.setHeader(header);
    SettingsMap info;
    info.put("Info:Viscosity", viscosity);
    container.setHeader(info);
    std::FILE* out = container.openTyped(TufFile::writeMode, "TFR1");
    if (out == nullptr)
        throw FileOpenError(fileOpenErrorText(fileName, QString::fromStdString(container.getErrorMessage())));
    // Entry 0 stays at zero because the loop starts at 1. The table is filled once per material,
    // so the voxel loop needs a lookup and no division.
    std::array<float, 16> resistivity{};
    for (std::size_t m = 1; m < 16; ++m) {
        // Only the first component is used, which fits the isotropic scalar declared in the
        // header. With a viscosity of 1.8e-5 and a permeability of 1e-10 the entry becomes 1.8e5
        // kg/s/m^3. A permeability of zero or less gives 0 and avoids the division.
        const double k = permeability[m].component(0);
        resistivity[m] = k > 0.0 ? float(viscosity / k) : 0.0f;
    }
    // A negative nx would become a huge number when converted to size_t; max turns it into an
    // empty row.
    std::vector<float> row(std::size_t(std::max(nx, 0)));
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            // The mask keeps the low four bits of the voxel value, so the index stays within 0 to
            // 15 and fits the table: a value of 35 reads entry 3.
            for (int x = 0; x < nx; ++x)
                row[std::size_t(x)] = resistivity[std::size_t(structure->get(x, y, z) & 15)];
            // A short count, for instance on a full disk, stops the export at that row.
            if (std::fwrite(row.data(), sizeof(float), row.size(), out) != row.size())
                throw FileWriteError(fileWriteErrorText(fileName));
        }
    }
    container.close();
}

// Writes Flow.pde, the deck that runFlowSolver passes to its script, so it has to be called before
// that method. flowSolver and flowPde together choose the equation name: solver 0 gets STOKES
// whatever flowPde says, while the other branches also look at the Brinkman choice. Input and
// output names are relative to the current directory, which the deck records as ProjectDirectory.
void StratavoCmd::writeFlowDeck()
{
    // The value 1 is the index of STOKES_BRINKMAN in flowPdeNames.
    const bool brinkman = flowPde == 1;
    SettingsMap deck;
    if (flowSolver == 0)
        deck.put("Equation", "STOKES");
    else if (flowSolver == 1)
        deck.put("Equation", brinkman ? "STOKES_BRINKMAN_DUROZOZUV" : "STOKES_DUROZOZUV");
    else
        deck.put("Equation", brinkman ? "STOKES_BRINKMAN" : "STOKES");
    deck.put("GeometryDescriptionFile", "geometry.tst");
    deck.put("SolutionOutputFile", "moments.vap");
    if (flowSolver == 0) {
        ejOptions.writeDeck(deck);
        // The interval is held in hours and the deck gets seconds: the default of 8 becomes 28800.
        deck.put("RestartSaveIntervalTime", ejRestartInterval * 3600.0);
        deck.put("EstimateForFFTW", "1");
        static const char* variants[] = {"DORizize", "ZADIrurur", "DORizize2", "ZADIrurur2", "RIDAravir"};
        // The range test keeps the index inside the array. Variant 3 gives "ZADIrurur2", while 0,
        // a negative value or 7 fall back to the first name.
        deck.put("RUZeroriType", ejVariant >= 1 && ejVariant <= 4 ? variants[ejVariant] : variants[0]);
    } else if (flowSolver == 1) {
        durozoZUVOptions.writeDeck(deck);
        deck.put("RestartSaveIntervalTime", durozoZUVRestartInterval * 3600.0);
        // A file newer than Release2013 sets simpleVariant to 0 when read, which ends in SIMPLE
        // here.
        deck.put("DurozoZUVSolverType", simpleVariant != 0 ? "SIMPLEC" : "SIMPLE");
        if (brinkman) {
            // The name is a literal, so the resistivity file has to be written under exactly this
            // name before the solver starts.
            deck.put("FlowResistivityFile", "Flow.tfr");
            deck.put("KappaAverageType", "HARMONIC");
        }
    } else {
        ramixOptions.writeDeck(deck);
        ramixExpertOptions.writeDeck(deck);
        if (brinkman)
            deck.put("FlowResistivityFile", "Flow.tfr");
    }
    deck.put("FlowDirection", "z");
    deck.put("VelocityInterpolation", "CENTER");
    deck.put("NumberOfProcesses", flowParallel.getNumberOfProcesses());
    deck.put("LogFileName", "FlowSolver.log");
    deck.put("VoxelLength", voxelLength);
    deck.put("PhysicalViscosity", viscosity);
    deck.put("PhysicalDensity", density);
    deck.put("PressureDifference", "666");
    deck.put("MeanVelocity", velocity);
    deck.put("ResultsFileName", "FlowResults.txt");
    deck.put("WriteLayeredPressure", "1");
    deck.put("SlipLength", "0");
    deck.put("ProjectDirectory", QDir::currentPath());
    deck.put("OutputPrecisionFloat", "1");
    if (!deck.writeFile("Flow.pde", false, true))
        throw FileWriteError(fileWriteErrorText("Flow.pde", deck.errorText()));
}

// Picks script and module from flowSolver, runs the script on Flow.pde and files the runtime under
// "Flow" in the result map. A failed run throws before flowFieldFile or the result map is touched.
void StratavoCmd::runFlowSolver()
{
    // When no host file is written, the literal word SCRIPT takes the place of its name in the
    // argument list.
    const QString machines = flowParallel.writeHostFile("machines_flow.txt") ? QStringLiteral("machines_flow.txt")
                                                                             : QStringLiteral("SCRIPT");
    QString script;
    QString module;
    if (flowSolver == 0) {
        script = flowParallel.isMPI() ? "stokes_fi_parallel" : "stokes_fi";
        module = "DORizize";
    } else if (flowSolver == 1) {
        script = flowParallel.isMPI() ? "durozozuv_parallel" : "stokes_durozozuv";
        module = flowPde == 1 ? "DurozoZUVStokesBrinkman" : "DurozoZUVStokes";
    } else {
        // This branch has one script for parallel and serial runs; the process and machine counts
        // are still passed as arguments.
        script = "stokes_ramix";
        module = "RamixStokes";
    }
    ScriptManager manager({flowParallel.getHostMode(), script, "Flow.pde",
                           QString::number(flowParallel.getNumberOfProcesses()),
                           QString::number(flowParallel.getNumberOfMachines()), machines});
    manager.setModuleName(module);
    manager.setProgressGraph(true);
    if (!manager.run())
        throw CmdError(manager.getErrorMessage());
    // The file name must equal SolutionOutputFile in writeFlowDeck, and the current directory must
    // not change between writing the deck and this line.
    flowFieldFile = QDir::currentPath() + "/moments.vap";
    SettingsMap& log = getResultMap();
    // "Flow" stays the current section until the pop, so the runtime goes below it and later
    // entries don't.
    log.push("Flow");
    log.put("Runtime:Total", manager.runTime(), "s");
    importLogMap("FlowSolver.log");
    log.pop(1);
}

// Reads the same geometry.tst as the flow deck, so that file has to exist before the solver
// starts. Process count and log name are separate from those of the flow run, so the two runs
// don't overwrite each other's log.
void StratavoCmd::writeDerozuvDeck()
{
    SettingsMap deck;
    deck.put("Equation", "DEROZUV");
    deck.put("DirichletBoundaryOffset", dirichletBoundaryOffset);
    deck.put("NumberOfProcesses", derozuvParallel.getNumberOfProcesses());
    deck.put("VoxelLength", voxelLength);
    deck.put("SurfaceChargeDensity", electrostaticSurfaceCharge);
    deck.put("Permittivity", "8.854188e-12");
    deck.put("GeometryDescriptionFile", "geometry.tst");
    deck.put("SolutionOutputFile", "Derozuv.est");
    deck.put("LogFileName", "Derozuv.log");
    deck.put("ProjectDirectory", QDir::currentPath());
    if (!deck.writeFile("Derozuv.pde", false, true))
        throw FileWriteError(fileWriteErrorText("Derozuv.pde", deck.errorText()));
}

// fillTrackerInput collects the members into the input object, which then writes its own keys; a
// new tracker setting therefore belongs there and not in this method. A failed write is raised as
// CmdError with the text of the map.
void StratavoCmd::writeTrackerDeck()
{
    ParticleSimulationInput input;
    fillTrackerInput(input);
    SettingsMap deck;
    input.write(deck);
    if (!deck.writeFile("tracker.pde", true, false))
        throw CmdError(deck.errorText());
}

}  // namespace tessaro
