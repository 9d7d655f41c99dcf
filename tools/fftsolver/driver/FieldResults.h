#pragma once

#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/output/ResultFields.h"
#include "tools/fftsolver/output/ResultFiles.h"

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace tessaro::fft {

class ElasticityHyperelasticityImage;
class ElasticityImage;
struct SchemeContext;

// The result values of a small-strain field at point q of voxel (x, y, z),
// six Voigt components each: the quantity getFieldName names (primary) and
// the one getDualFieldName names (dual), from the solver voxel's law. A
// strain comes with tensor shears (the solution keeps engineering ones), so
// that the nine-component tensors of the files are the strain tensor. A
// soft law that is not hybrid has no strain to show: its primary value is
// zero, and the law is not asked. A voxel without a law has the values the
// field's per-voxel operations give it (a zero dual value).
// The primary value is the one of the member of `colour` in the voxel (the
// output voxel's colour in the structure image when the solution is
// reconstructed): the strain of a strain field goes through the law's
// phaseStrain, which only a mixed voxel's law answers with another strain
// than the voxel's. The dual value is the law's response at the voxel.
void primaryValueOfVoxel(ElasticityImage& field, const SchemeContext& context, unsigned char colour,
                         std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z, double* out);
void dualValueOfVoxel(ElasticityImage& field, const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                      std::uint64_t y, std::uint64_t z, double* out);

// The result source of a small-strain solution field: its values are
// primaryValueOfVoxel and dualValueOfVoxel. Before strains and stresses the
// solution is brought back into the buffer; the displacement is integrated in the
// buffer from the strain (a stress field is turned into strains first),
// once per solution: the buffer state marks it until the solution returns.
// The step solution must be saved (or savable) in the field's step file.
// The residuum is the divergence of the stress (relativeDivergence, the
// laws answering relative to `previous`, the previous step's field, when
// given), left in the buffer's first three components.
// With the structure image (the reconstruct option) the evaluation sees the
// colour of the output voxel in it; the law stays the solver voxel's.
ResultSource smallStrainResultSource(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                     const std::string& calibration, const std::vector<std::int64_t>& referenceVoxel,
                                     const ColorImage<unsigned char>* structure = nullptr,
                                     ElasticityHyperelasticityImage* previous = nullptr);

// What every solution field's result source shares: the primary rule's
// weights, the colour an evaluation sees (the structure image's output
// voxel, else the solver voxel's) and the return of the solution to the
// buffer after derived results.
ResultSource fieldResultSourceBase(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                   const ColorImage<unsigned char>* structure);
// The solution back in the buffer: a load case's from its file, a step's by
// its pending update.
void restoreSolutionToBuffer(ElasticityHyperelasticityImage& field);

class Keywords;

// Where a step's result files lie: on the input structure's grid (value
// buffering unless the solution is reconstructed) when the solve ran on a
// downsampled or resampled copy, else on the solution field's grid.
ResultGrid stepResultGrid(const Keywords& keywords, const std::array<std::uint64_t, 3>& structure,
                          double voxelLength);

// The iterations of the whole run, for the run summary.
std::uint64_t iterationCount();

}  // namespace tessaro::fft

#include "tools/fftsolver/driver/StepOutputs.h"

namespace tessaro::fft {

class DataWriter;
class ExternalDataImage;
class Geometry;
class KeyWordsTessaro;

// The internal variables of the laws of the present colours as result
// fields, in the table's entry order (the order of the colours when the
// context has none): every variable set a law hands out,
// with its name and unit (six-component sets as full tensors when asked).
std::function<void(DataWriter&, bool tensorExpansion)> internalVariablesOf(const SchemeContext& context,
                                                                           const Geometry& geometry, bool reconstruct);

// The lines of the laws' internal variables in a step's effective-matrix
// file, one walk over the laws of the present colours as for the result
// fields: per variable set its mean over the law's voxels (weighted by the
// owner's volume in composite voxels), or its least and largest value.
void writeInternalVariableAverages(std::ostream& out, const SchemeContext& context, const Geometry& geometry);
void writeInternalVariableMinMax(std::ostream& out, const SchemeContext& context, const Geometry& geometry);

// The extents of the input structure the step files are written on (the
// solver grid's when the geometry keeps none).
std::array<std::uint64_t, 3> stepStructureExtents(const Geometry& geometry,
                                                  const std::array<std::uint64_t, 3>& solver);
// What every step's result-file context takes besides its source: the
// field's output flags, the geometry, the laws' state variables, the
// external force when there is one, and the heat analogy (every law a heat
// conductor: the displacement is written as temperatures, scaled by the
// deck's temperature keys).
void completeResultFileContext(ResultFileContext& out, const ElasticityHyperelasticityImage& field,
                               const SchemeContext& context, const KeywordsElasticity& keywords,
                               const Geometry& geometry, bool reconstruct, ExternalDataImage* externalForce,
                               bool heatAnalogy);

// The step writers of a small-strain field under the deck's keys: result
// files on the solver grid (or the input structure's, for a resampled run),
// the deformed geometry and the result files on it. The averages are left
// to the caller. Everything given is borrowed while the writers live.
// The external force, when given, is written as it is stored (real space).
// The residuum is measured relative to `previous` (the previous step's field).
StepOutputWriters smallStrainStepWriters(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                         const KeyWordsTessaro& keywords, const Geometry& geometry,
                                         ExternalDataImage* externalForce = nullptr,
                                         ElasticityHyperelasticityImage* previous = nullptr,
                                         bool heatAnalogy = false);

// The start of a run of several steps: the step a previous run's result
// files let it resume at, with the strain of the step before read into the
// solution and of the one before that into the previous field (may be
// null); otherwise the old results are deleted and the run starts at 0.
// `accepted` is the material table's judgement of the VTI file.
int resumeOrStartFresh(const KeyWordsTessaro& keywords, ElasticityHyperelasticityImage& solution,
                       ElasticityHyperelasticityImage* previous,
                       const std::function<bool(const std::string&)>& accepted);
// The same in the two stages of a run: the decision before anything of the
// run is written, the reading once the fields exist; a first step of 0
// reads nothing. A fresh start deletes nothing: its files replace the old
// ones as they are written, and the run removes the rest at its end.
// `finishedLimit` caps the steps taken as finished (those the run record
// says the same inputs wrote, RunIdentity.h).
// `stateKept`, when given, must also confirm that the state a resume at
// that step needs is on disk (a run of laws with memory), else the run
// starts fresh. A run that takes its solution from that state
// (`fromKeptState`) asks nothing of the result files' fields.
int resumeDecision(const KeyWordsTessaro& keywords, const std::function<bool(const std::string&)>& accepted,
                   const std::function<bool(int)>& stateKept = nullptr, bool fromKeptState = false,
                   int finishedLimit = std::numeric_limits<int>::max());
void readResumedSolution(const KeyWordsTessaro& keywords, int first, ElasticityHyperelasticityImage& solution,
                         ElasticityHyperelasticityImage* previous);

}  // namespace tessaro::fft
