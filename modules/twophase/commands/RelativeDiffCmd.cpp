/*
 * Computes the effective diffusivity of one fluid phase in a given saturation state. The base
 * class reads the shared settings and assigns phases to material IDs; this class adds the mirror
 * option and runs the diffusion solver on the resulting fluid table. The phase index passed to
 * solveState selects the diffusing fluid.
 */
#include "modules/twophase/commands/RelativeDiffCmd.h"

#include "solverrun/solvers/DiffusionSolver.h"
#include "solverrun/solvers/Solver.h"

namespace tessaro {

RelativeDiffCmd::RelativeDiffCmd()
    : RelativePropCmd({QStringLiteral("Imbuvar:RelativeDiffusivity"), QStringLiteral("Diffusivity"),
                       QStringLiteral("RelativeDiffusivity"), QStringLiteral("1"), QStringLiteral("1"),
                       QStringLiteral("D"), false, true, false},
                      0.001, true, QStringLiteral("RelDiffusivity.tsr"))
{
}

bool RelativeDiffCmd::readParameters(SettingsMap& map)
{
    RelativePropCmd::readParameters(map);
    mirrorVolume = map.getBool(QStringLiteral("SolverParameters:MirrorVolume"), true);
    // Comes after the base read, since it needs the fluids, wettability and saturation source from
    // there.
    assignPhases();
    return true;
}

bool RelativeDiffCmd::writeParameters(SettingsMap& map)
{
    RelativePropCmd::writeParameters(map);
    map.put(QStringLiteral("SolverParameters:MirrorVolume"), mirrorVolume);
    return true;
}

void RelativeDiffCmd::solveState(int p, int i, int k, VG& state, double& out0, double& out1, double& out2,
                                 SettingsMap&)
{
    DiffusionSolver diffusion;
    configureSolver(diffusion, p, i, k, state, 2);
    diffusion.stoppingErrorBound = 0.0;
    diffusion.useErrorBound = false;
    diffusion.mirrorDomain = mirrorVolume;
    diffusion.fluid = phaseFluid(p);
    // fluidMaterials has Manual fluids renamed by role, so the invading and replaced fluid keep
    // different names here.
    for (std::size_t id = 0; id < 16; ++id) {
        diffusion.materialTable[id] = fluidMaterials[id];
        diffusion.fluidNames[id] = fluidMaterials[id].fluidName;
    }
    Solver::runDiffusion(diffusion);
    out0 = diffusion.results[0];
    out1 = diffusion.results[1];
    out2 = diffusion.results[2];
}

}  // namespace tessaro
