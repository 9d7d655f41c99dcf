#pragma once

namespace tessaro {

// Adds the commands of the structure layer's command libraries to the
// registry: the volume-field commands and the material commands. Those
// libraries sit below the program, so the program names their classes here.
void addFieldCommands();
void addMaterialCommands();
// The random structure generation commands of the three generator modules,
// the result-folder commands and the voxel painting commands.
void addGenerationCommands();
// The conduction, diffusion, CFD-program, flow and elasticity solve commands.
void addSolverCommands();
// The result-norm command and the command that runs Matlab on results.
void addResultCommands();
// The pore space and structure statistics commands, and the export commands.
void addAnalysisCommands();
// The video commands the video dialog and macros run.
void addVideoCommands();
// Every command group of the program, in the order the start-up adds them.
void addEveryCommand();

}  // namespace tessaro
