#pragma once

#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/EffectiveMatrix.h"
#include "tools/fftsolver/fields/ElasticityLaplaceImage.h"
#include "tools/fftsolver/fields/FiniteStrainStoredFields.h"
#include "tools/fftsolver/fields/FrequencyOperators.h"
#include "tools/fftsolver/kernels/GreenConstants.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/materials/MaterialVector.h"
#include "tools/fftsolver/output/ResultFields.h"
#include "tools/fftsolver/output/ResultFiles.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::fft {

class SchemeContext;
class DataWriter;
class Geometry;
class FFTImage;
template <class T>
class ColorImage;
struct SmallStrainLaw;
class KeyWordsTessaro;
class LoadCaseSums;
struct StrainStressAverages;
struct StopEnvironment;
struct StopStores;
struct ConjugateGradientFields;
struct LsqrFields;
struct MinresFields;
struct BiCGStabFields;
struct CorrectionCGFields;
namespace kernels {
struct HomogenizationBox;
}

// What the buffer of a solution field holds at the moment. Only Solution
// (outside load-case mode) and LoadCaseSolution (inside it) are the solve's
// own values; any other state is reloaded from the field's file before the
// solution is used again.
enum class SolutionBufferState : int {
    Solution = 0,
    LoadCaseSolution = 1,
    Divergence = 2,
    Displacement = 3,
    Derived = 4,
};

// The run's counters, shared by every solution field: one per scheme
// iteration, per Newton-Raphson step and per application of a scheme step.
// Constructing a field zeroes them when no other field is alive, so each
// run starts its counts afresh; work fields made during a solve (the
// polarization family's, made lazily) find the solution alive and leave the
// counts alone. The run zeroes the costs of each step itself.
struct RunCounters
{
    std::uint64_t iterationCounter = 0;
    std::uint64_t newtonRaphsonStepCounter = 0;
    std::uint64_t matrixVectorProductCounter = 0;
};
RunCounters& runCounters();

// Counts the fields alive; the first one of a run zeroes the counters.
class LiveFieldToken
{
public:
    LiveFieldToken();
    LiveFieldToken(const LiveFieldToken&);
    LiveFieldToken& operator=(const LiveFieldToken&) { return *this; }
    ~LiveFieldToken();
    static int liveFields();
};

// A solution or work field of the elasticity solver: the components of the
// formulation at every point of the primary integration rule, the buffer
// bookkeeping that lets the solve park its solution in files while the
// buffer holds other data, and the scheme operations of the formulation.
// Zero extents give no storage. The names of the effective matrices the
// field's homogenisation yields depend on whether its unknown is a strain or
// a stress.
class ElasticityHyperelasticityImage : public ElasticityLaplaceImage
{
public:
    // An empty field (no storage, default rules); the sized forms, with
    // every stored double zero or set to `value`.
    explicit ElasticityHyperelasticityImage(const std::string& name);
    ElasticityHyperelasticityImage(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                                   std::shared_ptr<const QuadratureRule> ruleA,
                                   std::shared_ptr<const QuadratureRule> ruleB, const std::string& name);
    ElasticityHyperelasticityImage(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                                   std::shared_ptr<const QuadratureRule> ruleA,
                                   std::shared_ptr<const QuadratureRule> ruleB, double value, const std::string& name);

    const std::string& name() const { return label(); }

    // The two costs the run log writes per step, read and zeroed.
    static std::uint64_t getNewtonRaphsonStepCount() { return runCounters().newtonRaphsonStepCounter; }
    static void resetNewtonRaphsonStepCount() { runCounters().newtonRaphsonStepCounter = 0; }
    static std::uint64_t getOperatorApplicationCount() { return runCounters().matrixVectorProductCounter; }
    static void resetOperatorApplicationCount() { runCounters().matrixVectorProductCounter = 0; }

    // Takes a field stored with writeToFile off this one (this minus stored),
    // a block of 32768 doubles at a time; a file that cannot be opened or is
    // not exactly this field's length is fatal.
    void subtractStoredField(const std::string& fileName) { subtractFile(fileName); }

    // Copies the values (fields of one storage length only: else "can not
    // use operator=() for ElasticityLaplaceTensors of different length"),
    // the integration rule, the step times and the output flags but the
    // displacement magnitude, the internal variables and the three
    // information flags. The buffer state, the load-case mode, the pending
    // save, the file names and the cached value stay the target's own: a
    // work field copied into a solution field does not take over where the
    // solution keeps its step. Strain flags go to strain flags also from a
    // field of the other formulation.
    ElasticityHyperelasticityImage& operator=(const ElasticityHyperelasticityImage& other);
    // The same with the formulations' relation given: a field being
    // constructed has no formulation to ask yet.
    ElasticityHyperelasticityImage& assignFrom(const ElasticityHyperelasticityImage& other, bool acrossFormulations);
    ElasticityHyperelasticityImage& operator=(const double& value)
    {
        ElasticityLaplaceImage::operator=(value);
        return *this;
    }

    // The result names of the formulation: the unknown's field and its dual,
    // and the two thermal quantities.
    virtual std::string getFieldName() const = 0;
    virtual std::string getDualFieldName() const = 0;
    virtual bool isStrainBased() const = 0;
    virtual std::string getThermalFieldName() const = 0;
    virtual std::string getDualThermalFieldName() const = 0;

    // The discretisations with a closed-form operator at one frequency:
    // kinds 0 ("Basic") to 5 ("TrilinearFE").
    virtual bool supportsDiscretisation(int kind) const { return kind >= 0 && kind <= 5; }
    // Sum of the squared real and imaginary parts of a complex 3-vector.
    virtual double squaredNormOfComplexVector(const std::complex<double>* v) const;
    // N = K^-1 as real and imaginary parts (symmetric, antisymmetric), K the
    // acoustic tensor u -> -D(C0 G(u)) of the small-strain gradient and divergence,
    // so that G N D is a projection. Closed forms for StaggeredGrid (K =
    // mu0|k|^2 I + (lambda0 + mu0) k (x) conj(k)) and for the difference and
    // trilinear kinds (K = mu0|k|^2 I + lambda0 conj(k) (x) k + mu0 k (x)
    // conj(k), first point); Basic, Q1FE, Helmholtz and Bilaplacian sum K over
    // the points with their weights and invert it. With stored values (nine:
    // the real part in Voigt order, then s6, s7, s8 of Im N = [[0, -s8, -s7],
    // [s8, 0, -s6], [s7, s6, 0]]) those are returned. Hex8RHourGlassControl
    // (7): the products and weights hold the element's point first and the
    // points of the hourglass rule after it (points counts both); K is the
    // single-point K of the difference kinds at the first, with lambda0 -
    // lambda_hg and mu0 - mu_hg, plus the assembled K of the hourglass points
    // with lambda_hg and mu_hg. Kinds above 9 are refused.
    virtual void inverseAcousticTensor(const GreenConstants& reference, const frequency::WaveProducts* products,
                                       const double* weights, std::size_t points, int discretisation,
                                       frequency::Real3x3& nRe, frequency::Real3x3& nIm,
                                       const double* stored = nullptr) const;
    // The complex 3-vector z = x + i y replaced by N z, N = A + i B from
    // inverseAcousticTensor with the arguments passed through (N(i, j) at
    // position 3i + j); every sum is formed from the old x and y, and both
    // vectors leave with three entries. The same for every formulation.
    void solveAtFrequency(const GreenConstants& reference, const frequency::WaveProducts* products,
                          const double* weights, std::size_t points, int discretisation, const double* stored,
                          frequency::SmallVector3& x, frequency::SmallVector3& y) const;
    // The displacement coefficient u of the reference system at one
    // frequency: referenceSystemAtFrequency(...) u = f (solveHermitian), the
    // points' gradient symbols g. The same for every formulation; called per
    // coefficient, so no virtual call.
    static Eigen::Vector3cd solveReferenceSystemAtFrequency(const ReferenceMaterial& reference, const Complex3* g,
                                                            const double* weights, std::uint64_t points,
                                                            const Eigen::Vector3cd& f,
                                                            const HourglassPoints& hourglass = {});
    // The reference medium's operators at one non-zero frequency, on the P
    // points of a coefficient (six complex values per point) with the points'
    // gradient symbols g (and the hourglass points of that kind).
    // delta0AtFrequency replaces a block of strain-type values eta
    // (engineering shears) by the stress -Delta0 eta = C0 Gamma0 C0 eta - C0 eta;
    // omega0AtFrequency fills the block with the stress C0 sym(g (x) u), u the
    // reference system's displacement under the body force f. A symbol that
    // vanishes against the wave vector gives no Green term (-C0 eta, resp. 0).
    // With `inverse` (the reference system's inverse stored for the
    // frequency) Delta0 solves no system. The deformation gradient has no
    // small-strain reference medium and refuses both.
    virtual void delta0AtFrequency(const ReferenceMaterial& reference, const Complex3* g, const double* weights,
                                   std::uint64_t points, const double* xi, const HourglassPoints& hourglass,
                                   ComplexValue* block, const Eigen::Matrix3cd* inverse = nullptr) const = 0;
    virtual void omega0AtFrequency(const ReferenceMaterial& reference, const Complex3* g, const double* weights,
                                   std::uint64_t points, const double* xi, const HourglassPoints& hourglass,
                                   const Complex3& force, ComplexValue* block) const = 0;

    // Which result fields the field's files get: the strain or stress
    // components as the primary block by isStrainBased, the displacement,
    // residuum and information flags. Until readOutputFlags fills them from
    // the keywords, all 24 component flags (and the internal variables) are
    // set and the three information flags clear. Returns the last flag read,
    // whether the external force is written.
    virtual bool readOutputFlags(const KeywordsElasticity& keywords);
    const ResultFieldSelection& outputFlags() const { return m_outputFlags; }

    // The result files of the solved field. The context is what the field
    // sets register (the field's result source and output flags, the
    // geometry, the laws' variables, the external force), borrowed until
    // the file is written.
    // A step's files on this field's grid, or on the input structure's
    // (grid.output) when the solve ran on a resampled copy: a .zur file with
    // the deck's units, VTK image data (zlib blocks on request) or legacy VTK.
    void writeZurFields(const std::string& fileName, const ResultGrid& grid, const ResultFileContext& context,
                        const std::string& lengthUnit, const std::string& modulusUnit);
    void writeVtiFields(const std::string& fileName, const ResultGrid& grid, const ResultFileContext& context,
                        bool compress);
    void writeVtkFields(const std::string& fileName, const ResultGrid& grid, const ResultFileContext& context);
    // The field sets on a writer of the caller's, which they write:
    // .zur: residuum, tensors, displacement, internal variables, units as
    // given; VTK: materials, Euler angles, external force, residuum,
    // tensors, displacement, internal variables, composite-voxel fields,
    // always "m" and "GPa". A writer that wraps a target announcing the file
    // itself writes unannounced (announce false), so the file is announced
    // once.
    void writeZurFields(DataWriter& writer, const ResultFileContext& context, const std::string& stressUnit,
                        const std::string& lengthUnit, bool announce = true);
    void writeVtkFields(DataWriter& writer, const ResultFileContext& context, bool announce = true);
    // The result files on the deformed geometry: the fields are moved along
    // the records of the deformation (deformDataFile) into the scratch field
    // and averaged onto the deformed box; "Materials" comes from the
    // deformed structure file. Announced once. With the solution
    // reconstructed a solver voxel moves the mean of its values over the
    // structure voxels it covers (see scatterField).
    void writeDeformedZurFile(const std::string& fileName, const DeformedResultGrid& grid,
                              const std::string& deformedGeometryFile, FFTImage& deformedField,
                              const ResultFileContext& context, const std::string& stressUnit,
                              const std::string& lengthUnit, const std::string& deformDataFile = "deformData.bin");
    void writeDeformedVtiFile(const std::string& fileName, const DeformedResultGrid& grid,
                              const std::string& deformedGeometryFile, FFTImage& deformedField,
                              const ResultFileContext& context, bool compress,
                              const std::string& deformDataFile = "deformData.bin");
    void writeDeformedVtkFile(const std::string& fileName, const DeformedResultGrid& grid,
                              const std::string& deformedGeometryFile, FFTImage& deformedField,
                              const ResultFileContext& context,
                              const std::string& deformDataFile = "deformData.bin");
    // The .vti file of the moved fields value for value on this field's grid
    // (on the structure's grid when grid.output is set, with value
    // buffering), "Materials" from the deformed structure image in memory.
    // The run writes the averaged files above; this one is for callers that
    // keep the grid.
    void writeDeformedBoxelVtiFile(const std::string& fileName, const ResultGrid& grid,
                                   const ColorImage<unsigned char>& deformedStructure, FFTImage& deformedField,
                                   const ResultFileContext& context, bool compress,
                                   const std::string& deformDataFile = "deformData.bin");
    // The cell-data array of that name of a .vti (or its .pvti master) into
    // this field's slab, componentsPerPoint values per voxel. A nine-component
    // tensor read into six components takes xx, yy, zz, zy, zx, yx (file
    // components 0, 4, 8, 7, 6, 3); otherwise component c takes component c.
    // A missing file or array, too few components or a smaller grid end the
    // run.
    void readFieldFromVti(const std::string& fileName, const std::string& fieldName);

    // The deformed geometry's buffers, named after the field and empty until
    // allocateDeformationBuffers: the accumulators of the colours the
    // solution's free components cannot hold, the scratch field of the moved
    // result fields and the deformed cells' colours. deformedExtents is the
    // deformed box of the last deposit (in undeformed voxels),
    // writtenDeformedGrid the grid of the last deformed structure written.
    FFTImage& colorPercentages() { return m_colorPercentages; }
    FFTImage& deformedSolution() { return m_deformedSolution; }
    ColorImage<unsigned char>& deformedGeometry() { return m_deformedGeometry; }
    const std::array<std::uint64_t, 3>& deformedExtents() const { return m_deformedExtents; }
    const std::array<std::uint64_t, 3>& writtenDeformedGrid() const { return m_deformedGridSize; }
    // Sized once, at set-up, on this field's grid for `colours` present
    // colours (the structure route writes every cell and the moved fields
    // read its grid: deformedGeometry is always sized).
    void allocateDeformationBuffers(std::uint64_t colours, bool writeVolumeInformation,
                                    bool writeDeformedSolutionFields);
    // The deformed geometry of the solved field under the deck's keys: the
    // displacement (through the source's preparation), the deformed box, the
    // deposit with its records in the run folder and the structure file or
    // composite-voxel file. structureGrid is the input structure's grid;
    // geometry, when given, the solver's geometry: its composite colours (none:
    // made anew) and the fractions of its hybrid voxels. The buffer holds
    // accumulators afterwards (Derived).
    void writeDeformedGeometry(const ResultSource& source, const SchemeContext& context,
                               const KeyWordsTessaro& keywords, const ColorImage<unsigned char>& computational,
                               const std::array<std::uint64_t, 3>& structureGrid, const std::string& fileName,
                               const Geometry* geometry = nullptr);
    // The same with the deformed box given (extents and origin), for a field
    // whose mean gradient the small-strain box cannot read; the displacement
    // must be in the field's buffer already.
    void writeDeformedGeometry(const SchemeContext& context, const KeyWordsTessaro& keywords,
                               const ColorImage<unsigned char>& computational,
                               const std::array<std::uint64_t, 3>& structureGrid, const std::string& fileName,
                               const Geometry* geometry, const std::array<std::uint64_t, 3>& deformedExtents,
                               const std::array<double, 3>& deformedOrigin);

    // The Krylov solves on this field (the solution field, left holding the
    // solution; the correction for the two correction solves),
    // built on the stop tests and the Krylov vector operations of the
    // schemes, where their bodies are.
    // The Simple test of a time-step solve on this field: finishes the
    // iteration's line with the relative change of its simple stop measure,
    // writes the progress lines and enforces the iteration limit (true), the
    // run-time limit (exit 1) and the stop file (exit 0). A change that is
    // not finite ends the run (exit 1) instead of passing as converged.
    bool simpleStopTest(const KeyWordsTessaro& keywords, int step, int iteration, StopStores& stores,
                        double reference, const StopEnvironment& env);
    // Load case K after time step M by conjugate gradients on y = E + S(y),
    // S the unloaded scheme step, started from one loaded fixed-point step of
    // the field as the caller leaves it (from zero under a zero load unless
    // baseFlag). A vanishing p.Ap (relative to |p| |Ap|) ends the solve as
    // finished; with a residual left it also writes "breakdown in iteration
    // i" on standard error.
    void solveLoadCaseCG(const SchemeContext& context, const KeyWordsTessaro& keywords, bool baseFlag, bool linearLaws,
                         int loadCase, int& finishedSolves, int step, const StopEnvironment& env,
                         const ConjugateGradientFields& work);
    // Load case K with laws that are not linear, by conjugate gradients
    // without Newton steps: y = E + S(y) with S the nonlinear scheme step
    // under a zero load, the laws answering relative to `previous` (the
    // previous step's field, null for zeros) from the states the iterate last
    // gave them. One loaded nonlinear step starts the solve; the laws' states
    // follow every update of the iterate, and the residual is formed anew
    // from the iterate after each (the states change the operator); with
    // !linearLaws the constant part S(0) joins every product. No step counts
    // as an operator application.
    void solveLoadCaseLinearizedCG(ElasticityHyperelasticityImage* previous, const SchemeContext& context,
                                   const KeyWordsTessaro& keywords, bool baseFlag, bool linearLaws, int loadCase,
                                   int& finishedSolves, int step, const StopEnvironment& env,
                                   const ConjugateGradientFields& work);
    // The Newton correction of load case K (this field) by conjugate
    // gradients on (I + K) dE = c, the linearised scheme step at `current`
    // being T(dE) = c - K dE, with the load case's tests.
    void solveCorrectionCG(ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                           const SchemeContext& context, const KeyWordsTessaro& keywords, bool zeroLoadSuppressed,
                           int loadCase, int& finishedSolves, int step, const StopEnvironment& env,
                           const CorrectionCGFields& work);
    // Load case K by LSQR (Golub-Kahan bidiagonalisation with Givens
    // updates) and by MINRES (three-term minimal residual) on the operator
    // y - S(y); the field is the iterate, updated in place. A bidiagonal
    // entry or image norm below 1e-16 ends the solve as finished.
    void solveLoadCaseLSQR(const SchemeContext& context, const KeyWordsTessaro& keywords, bool baseFlag,
                           bool linearLaws, int loadCase, int& finishedSolves, int step, const StopEnvironment& env,
                           const LsqrFields& work);
    void solveLoadCaseMINRES(const SchemeContext& context, const KeyWordsTessaro& keywords, bool baseFlag,
                             bool linearLaws, int loadCase, int& finishedSolves, int step, const StopEnvironment& env,
                             const MinresFields& work);
    // Load case K by BiCGSTAB on A v = v - S(v) + e0, S the unloaded scheme
    // step and e0 = S(0) (only without linearLaws), started from one loaded
    // fixed-point step of the field as the caller leaves it (from zero under
    // a zero load unless zeroLoadSuppressed). A breakdown (relative to the
    // sizes of the product's factors, see runBiCGStab) ends the solve
    // quietly as finished.
    void solveLoadCaseBiCGSTABLinear(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                     bool zeroLoadSuppressed, bool linearLaws, int loadCase, int& finishedSolves,
                                     int step, const StopEnvironment& env, const BiCGStabFields& work);
    // Load case K with nonlinear laws, no linearisation: the same iteration
    // with the nonlinear scheme step (unloaded: zero load) as S, started from
    // one loaded nonlinear step of the field; the laws' states (relative to
    // `previous`) follow every step and every update of the field. No step
    // counts as an operator application.
    void solveLoadCaseBiCGSTABNonlinear(ElasticityHyperelasticityImage* previous, const SchemeContext& context,
                                        const KeyWordsTessaro& keywords, bool zeroLoadSuppressed, bool linearLaws,
                                        int loadCase, int& finishedSolves, int step, const StopEnvironment& env,
                                        const BiCGStabFields& work);
    // The Newton correction of load case K (this field) by the same iteration
    // on the problem linearised at `current`: A v = v - (T(v) - e0), T the
    // linearised scheme step and e0 = T(0), started from x0 = T(0), with the
    // load case's tests in their correction variants; a breakdown ends the
    // solve without a line end.
    void solveCorrectionBiCGSTAB(ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                                 const SchemeContext& context, const KeyWordsTessaro& keywords,
                                 bool zeroLoadSuppressed, int loadCase, int& finishedSolves, int step,
                                 const StopEnvironment& env, const BiCGStabFields& work);
    // Time step M by conjugate gradients on y = E + S(y) with the step's
    // load: started from zero at the first step, else from the previous
    // step's solution. A vanishing d.Ad (relative to |d| |Ad|) ends the
    // solve; with a residual left it also writes "breakdown in iteration i"
    // on standard error.
    void solveTimeStepCGLinear(const SchemeContext& context, const KeyWordsTessaro& keywords, bool linearLaws,
                               int step, const StopEnvironment& env, const ConjugateGradientFields& work);
    // A time step with nonlinear laws: Newton steps whose corrections (in
    // `correction`) the conjugate gradients solve on the problem linearised
    // at the field (a Krylov recursion needs a linear operator; the laws'
    // secant response of a search direction is none). The limits are
    // timeStepNewtonLimits'; the bookkeeping before the step
    // (beginNonlinearStep) is the caller's. True when the Newton steps
    // converged.
    bool solveTimeStepCGNonlinear(ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& correction,
                                  const SchemeContext& context, const KeyWordsTessaro& keywords, int firstTimeStep,
                                  int step, const StopEnvironment& env, const CorrectionCGFields& work);
    // The Newton correction of time step M (this field) as solveCorrectionCG
    // with the time step's tests.
    void solveTimeStepCorrectionCG(ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                                   const SchemeContext& context, const KeyWordsTessaro& keywords, int step,
                                   const StopEnvironment& env, const CorrectionCGFields& work);
    // Time step M by BiCGSTAB on A v = v - S(v) + e0, S the unloaded scheme
    // step and e0 = S(0) (only without linearLaws), under the step's load:
    // started from the zero load at the first step, else from the previous
    // step's solution. A breakdown (relative, see runBiCGStab) ends the
    // solve; with a residual left it also writes "breakdown in iteration i"
    // on standard error.
    void solveTimeStepBiCGSTABLinear(const SchemeContext& context, const KeyWordsTessaro& keywords, bool linearLaws,
                                     int step, const StopEnvironment& env, const BiCGStabFields& work);
    // A time step with nonlinear laws: Newton steps whose corrections (in
    // `correction`) BiCGSTAB solves on the problem linearised at the field,
    // as solveTimeStepCGNonlinear. True when the Newton steps converged.
    bool solveTimeStepBiCGSTABNonlinear(ElasticityHyperelasticityImage* previous,
                                        ElasticityHyperelasticityImage& correction, const SchemeContext& context,
                                        const KeyWordsTessaro& keywords, int firstTimeStep, int step,
                                        const StopEnvironment& env, const BiCGStabFields& work);
    // The Newton correction of time step M (this field) as
    // solveCorrectionBiCGSTAB with the time step's tests.
    void solveTimeStepCorrectionBiCGSTAB(ElasticityHyperelasticityImage* previous,
                                         ElasticityHyperelasticityImage& current, const SchemeContext& context,
                                         const KeyWordsTessaro& keywords, int step, const StopEnvironment& env,
                                         const BiCGStabFields& work);

    // Buffer bookkeeping.
    SolutionBufferState getStateCode() const { return m_state; }
    void setBufferState(SolutionBufferState state) { m_state = state; }
    bool loadCaseMode() const { return m_loadCaseMode; }
    // Names the step file; saves the buffer there now or marks the save
    // pending. Clears the load-case mode.
    void setStepFile(const std::string& fileName, bool saveNow);
    // The step file reset to the restart file of the step's single solve (no
    // load-case or companion suffix), the buffer holding the solution:
    // written at once when the effective matrix follows (its load cases
    // reload the step from it), otherwise only marked unsaved.
    void saveSolutionForStep(const Keywords& keywords);
    const std::string& stepFile() const { return m_stepFile; }
    bool stepSavePending() const { return m_stepSavePending; }
    void flushPendingStepSave();
    // Reloads the step solution unless the buffer holds it.
    bool applyPendingUpdate();
    // The same in load-case mode for the load-case file.
    bool ensureSolutionInBuffer();
    // The step's solution back in the buffer, in load-case mode too.
    void restoreStepSolution();
    // The case's solution to the run's restart file of that case.
    void saveLoadCaseSolution(const Keywords& keywords, int loadCase);
    // Load-case mode with the case's solution kept in the buffer alone (no
    // file): a later reload of it fails rather than reading another case.
    void keepLoadCaseSolutionInBuffer();
    const std::string& loadCaseFile() const { return m_loadCaseFile; }
    void updateElasticity(double start, double end)
    {
        m_stepStart = start;
        m_stepEnd = end;
    }
    void getStepTimes(double& start, double& end) const
    {
        start = m_stepStart;
        end = m_stepEnd;
    }
    double cachedValue() const { return m_cachedValue; }
    void setCachedValue(double v) { m_cachedValue = v; }
    // The macroscopic values computeDisplacement returned, valid while the
    // buffer holds that displacement.
    const std::array<double, 9>& cachedMacroscopicValues() const { return m_cachedMacroscopic; }
    void setCachedMacroscopicValues(const std::array<double, 9>& v) { m_cachedMacroscopic = v; }

    // Quadrature-weighted sums over every voxel, point and component of the
    // squares of this field and of its products with another of the layout.
    double totalWeightedComponentSum();
    double totalWeightedInnerProduct(ElasticityHyperelasticityImage& other);

    // The scheme operations; a formulation without them ends the run.
    // One basic-scheme step of the linear problem under the macroscopic load
    // (componentsPerPoint values), in place.
    virtual void linearSchemeStep(const SchemeContext& context, const double* load);
    // The scheme step with an all-zero load (one zero per stored value of a
    // point, made afresh for each call), the wrappers the Krylov and
    // accelerated solves take as their operator. "Unloaded" keeps the body
    // force as configured (the steps of the right-hand side); "Homogeneous"
    // switches it off for the call (BodyForceOff: the product A v of the
    // operator, linear in v). The strain field's steps add the force's
    // strain (specializedOperatorPath2) while it is on. The
    // ForHomogenization forms pass the laws' linearisation flag
    // (Postprocessing/UsingLinearizedMaterialLawForHomogenization); the
    // others pass false.
    void applyLinearSchemeStepUnloaded(const SchemeContext& context);
    void applyLinearSchemeStepHomogeneous(const SchemeContext& context);
    // The same step of the source's values, written into this field, which
    // takes over the source's step times; the source is left alone: the
    // step of a copy without making the copy first. One layout.
    virtual void applyLinearSchemeStepHomogeneous(const SchemeContext& context, ElasticityHyperelasticityImage& source);
    // The same, calling finish(i, j, values) for every row once its values
    // are formed (a slice's rows in order on one thread), or false, nothing
    // done, where the step cannot. `values` is the row itself or a buffer
    // of its columns (no padding), whose values the finish stores.
    virtual bool applyLinearSchemeStepHomogeneous(const SchemeContext&, ElasticityHyperelasticityImage&,
                                                  const std::function<void(std::uint64_t, std::uint64_t, double*)>&)
    {
        return false;
    }
    // The same, calling prepare(i, j, row) first on every row of the source
    // (its stored row, padding included) just before the step reads it, so
    // that a pass over the source can ride on the step's; false, nothing
    // done, where the step cannot.
    virtual bool applyLinearSchemeStepHomogeneous(const SchemeContext&, ElasticityHyperelasticityImage&,
                                                  const std::function<void(std::uint64_t, std::uint64_t, double*)>&,
                                                  const std::function<void(std::uint64_t, std::uint64_t, double*)>&)
    {
        return false;
    }
    void applyNonlinearSchemeStepUnloaded(const SchemeContext& context, ElasticityHyperelasticityImage* previous);
    void applyNonlinearSchemeStepHomogeneous(const SchemeContext& context, ElasticityHyperelasticityImage* previous);
    void applyNonlinearSchemeStepUnloadedForHomogenization(const SchemeContext& context,
                                                           ElasticityHyperelasticityImage* previous);
    void applyNonlinearSchemeStepHomogeneousForHomogenization(const SchemeContext& context,
                                                              ElasticityHyperelasticityImage* previous);
    // The means the macroscopic load (componentsPerPoint values) prescribes
    // for the points of the field, componentsPerPoint values per point, point
    // after point. Taken while the field is in Fourier space after its
    // polarization: under mixed or rotated control, and for the
    // polarization family, they depend on the field's current means.
    virtual std::vector<double> readMacroscopicLoad(const SchemeContext& context, const double* load) = 0;
    // The start of a solve: the zero-load state (0 here).
    virtual void resetToZeroLoad();
    // The mean of a Krylov solve under the load (componentsPerPoint values):
    // the uniform field by which the loaded step exceeds the unloaded one,
    // so that the solve is y = mean + S(y). Here the load itself when the
    // formulation controls every component; a mixed or rotated load ends
    // the run.
    virtual void macroscopicMeanValue(const SchemeContext& context, const double* load, double* out);
    // The field the Krylov solves carry along with this one (every copy,
    // fill and linear combination applies to both; norms read this one
    // alone): the Fourier-space companion of the general polarization
    // scheme, which its steps read. None here.
    virtual ElasticityHyperelasticityImage* partnerField(const SchemeContext&) { return nullptr; }
    // Quadrature-weighted sum of the squared distance from the zero-load state.
    virtual double squaredDistanceFromZeroLoad();
    // Whether that distance is totalWeightedComponentSum to the bit, so that
    // a pass writing the field may take it on the way.
    virtual bool distanceIsComponentSum() const { return false; }
    // The squared distance of one point value (componentsPerPoint doubles)
    // from the zero-load state; squaredDistanceFromZeroLoad sums it with the weights.
    virtual double squaredNormOfValue(const double* value) const = 0;
    // Every point value replaced by the material response (the dual field).
    virtual void applyMaterialLaw(const SchemeContext& context);
    // The law of voxel (x, y, z) at point q, as the nonlinear scheme steps
    // evaluate it: its response to this field's value there with the
    // previous field's value as history (null: the zero-load state), and the
    // first-order expansion of that response about the base field's value
    // in the direction of this field's value. componentsPerPoint doubles out.
    virtual void evaluateMaterialAtPoint(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                         std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                         double* out) = 0;
    virtual void evaluateLinearizedMaterialAtPoint(const SchemeContext& context,
                                                   ElasticityHyperelasticityImage* previous,
                                                   ElasticityHyperelasticityImage& base, std::uint64_t q,
                                                   std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                                   double* out) = 0;
    // Every point value d of this correction field replaced by the laws'
    // answer to it at the base field's value b, both evaluated by this field
    // (its step temperatures, its reference medium): the expansion about b
    // less the response at b (the tangent times d); the step solution is
    // saved first when its save is pending, the buffer is left Derived.
    virtual void applyIncrementalMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                             ElasticityHyperelasticityImage& base) = 0;
    // Every point value replaced by its strain or its stress counterpart (the
    // buffer is left Derived when a value changes).
    virtual void convertToStrain(const SchemeContext& context);
    virtual void convertToStress(const SchemeContext& context);
    // This field's values replaced by the stress of the source's values (with
    // the source's step times, which it takes over), the source left alone:
    // convertToStress of a copy without making the copy first. One layout.
    virtual void convertToStress(const SchemeContext& context, ElasticityHyperelasticityImage& source);
    // convertToStrain, then the three shears of every point halved
    // (engineering to tensor shear strain); six-component fields only.
    virtual void convertToTensorStrain(const SchemeContext& context);
    // The quadrature-weighted sum of squares of the stress the field stands
    // for (the field itself when it is a stress).
    virtual double stressConvergenceMeasure(const SchemeContext& context);
    // The same with the laws answering from `previous` (the previous step's
    // field, null for zero), as the scheme steps evaluate them: laws that
    // step from a reference strain measure the stress of the step, not the
    // whole strain on top of their committed state. With useLinearizedLaw
    // the laws answer in their first-order form about `previous`, as the
    // homogenisation's steps do under that flag; without a previous field
    // its zeros stand for it, the flag as given.
    // Fields whose laws take no reference strain measure as above.
    virtual double stressConvergenceMeasureFrom(const SchemeContext& context,
                                                ElasticityHyperelasticityImage* /*previous*/,
                                                bool /*useLinearizedLaw*/)
    {
        return stressConvergenceMeasure(context);
    }
    // The same for a Newton correction held in this field: the quadrature-
    // weighted sum of squares of the stress increment the laws linearised at
    // `current` give for it (the correction itself when it is a stress).
    virtual double linearizedStressConvergenceMeasure(const SchemeContext& context,
                                                      ElasticityHyperelasticityImage* previous,
                                                      ElasticityHyperelasticityImage& current);

    // The effective stiffness (strain-type unknown) or compliance
    // (stress-type unknown) from the stored load-case solutions, by the
    // energy and by the strain equivalence. Rows and columns of absent load
    // cases stay zero. With a non-zero macroscopic load (or baseFlag) the
    // step's own solution is subtracted first. The field's buffer is used
    // for the work and left in the Derived state. A matrix that must be
    // inverted and is singular ends the run. With every law linear elastic
    // the duals are formed from the solutions (under a base with a law that
    // has an offset, a thermal expansion, the case's dual less the step's
    // stored one, both at the temperature change they share); otherwise the
    // strain and stress fields read the duals their solves stored (kind 1 of
    // `stored`), so a law with history gives its incremental answer at the
    // step's state, (dual of the case - dual of the step) / increment, the
    // step's dual subtracted under a base when a law is not linear for the
    // formulation. The deformation-gradient field reads the stress and
    // strain kinds (1, 2) of its solves. By default the kinds lie beside
    // each solution file, with ".stress" and ".strain" appended.
    virtual Voigt6x6 computeEffectiveTensorByEnergy(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                                    const LoadCaseFiles& files, bool baseFlag,
                                                    const StoredFieldFile& stored = {}) = 0;
    virtual Voigt6x6 computeEffectiveTensorByStrain(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                                    const LoadCaseFiles& files, bool baseFlag,
                                                    const StoredFieldFile& stored = {}) = 0;
    // The same from the sums taken from each case's field in memory
    // (LoadCaseSums::applies), for the cases computed: the bits of the forms
    // above on the same cases.
    Voigt6x6 computeEffectiveTensorByEnergy(const LoadCaseSums& sums, const SchemeContext& context,
                                            const KeyWordsTessaro& keywords) const;
    Voigt6x6 computeEffectiveTensorByStrain(const LoadCaseSums& sums, const SchemeContext& context,
                                            const KeyWordsTessaro& keywords) const;
    // The effective thermal quantity per unit temperature change from the
    // stored thermal load case (6), zero without it, m the effective tensor
    // of the run; the field's buffer is left Derived.
    virtual std::array<double, 6> computeEffectiveThermalExpansion(const SchemeContext& context,
                                                                   const KeyWordsTessaro& keywords,
                                                                   const LoadCaseFiles& files, bool baseFlag,
                                                                   const Voigt6x6& m,
                                                                   const StoredFieldFile& stored = {}) = 0;

    // The sweeps that hand the field to the laws of its voxels.
    // The volume average of the laws' stiffnesses (compliances for a stress
    // field), each law's average weighted by its voxel count; zero when a
    // rigid law is present. The reference field and this one go to the laws.
    virtual Voigt6x6 getCVoigtAverage(ElasticityHyperelasticityImage& reference, const SchemeContext& context);
    // The same for the laws' compliances; zero when a soft law is present.
    virtual Voigt6x6 getCVoigtInverseAverage(ElasticityHyperelasticityImage& reference, const SchemeContext& context);
    // The internal variables of every point whose law keeps them, from this
    // field and the other (zeros in its place with zeroOther).
    virtual void updateInternalVariables(ElasticityHyperelasticityImage& other, bool zeroOther,
                                         const SchemeContext& context);
    // The linearisation of the laws that are not linear in the formulation.
    virtual void initMaterialStates(const SchemeContext& context);
    virtual void updateLinearizations(ElasticityHyperelasticityImage& other, const SchemeContext& context);

    // The scheme operations of nonlinear laws. `previous` is the previous
    // step's field, the laws' reference (null reads as zeros).
    // One basic-scheme step under the load with the laws' responses relative
    // to the previous field, in place.
    virtual void nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                                 const double* load);
    // The same with the laws' linearisation flag: set, the laws answer with
    // their stress at the previous field corrected by their tangent there in
    // the direction of the change. Here: clear runs the step above, set ends
    // the run (a field without a linearised step).
    virtual void nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                     const double* load, bool useLinearizedLaw);
    // The laws' current (uncommitted) states from this field.
    virtual void updateMaterialStates(ElasticityHyperelasticityImage* previous, const SchemeContext& context);
    // One basic-scheme step of the problem linearised at `current`, in place
    // on this correction field: the polarization is the laws' stress at the
    // current field plus their tangent's answer to the correction, and the
    // mean is zero, since the current field already carries the load; under
    // a mixed or rotated load the prescribed components of the other kind
    // get the mean that makes the corrected field meet them.
    virtual void linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                                ElasticityHyperelasticityImage& current);
    // The same step for the formulations whose increment step needs the
    // macroscopic load of the step (componentsPerPoint values, read only):
    // the polarization family, whose step sets the mean from it, and the
    // deformation gradient (the load increment). A field without that form
    // ends the run.
    virtual void linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                      ElasticityHyperelasticityImage& current, const double* load);
    // True when the increment step needs that load (the fixed-point
    // corrections then pass it).
    virtual bool incrementStepTakesLoad() const { return false; }
    // True when the laws' first-order form expands about their current
    // state, so that a homogenisation by that form must leave the states
    // at the committed ones rather than update them while it iterates.
    virtual bool linearisedFormReadsCurrentState() const { return false; }
    // The accelerated (Eyre-Milton) step of that correction under the load
    // increment (componentsPerPoint values). Only the deformation gradient
    // has it: here it writes "Eyre-Milton scheme not implemented." on standard output
    // and ends the run with exit status 1.
    virtual void linearizedSchemeStepEyreMilton(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                                ElasticityHyperelasticityImage& current, const double* loadIncrement);
    // Every value set to the other field's (same layout) or increased by it.
    void copyValuesFrom(ElasticityHyperelasticityImage& other);
    void addValuesOf(ElasticityHyperelasticityImage& other);

private:
    static ResultFieldSelection allComponentsSelected();
    std::vector<double> zeroLoad() const;
    bool linearizedLawForHomogenization(const SchemeContext& context) const;

    LiveFieldToken m_live;
    ResultFieldSelection m_outputFlags = allComponentsSelected();
    FFTImage m_colorPercentages;
    FFTImage m_deformedSolution;
    ColorImage<unsigned char> m_deformedGeometry;
    std::array<std::uint64_t, 3> m_deformedGridSize{};
    std::array<std::uint64_t, 3> m_deformedExtents{};
    SolutionBufferState m_state = SolutionBufferState::Solution;
    bool m_loadCaseMode = false;
    bool m_stepSavePending = false;
    std::string m_stepFile;
    std::string m_loadCaseFile;
    double m_stepStart = 0.0;
    double m_stepEnd = 0.0;
    double m_cachedValue = 0.0;
    std::array<double, 9> m_cachedMacroscopic{};
};

// Every stored double of the field (the padding of each row too) set to
// *value; returns the field.
ElasticityHyperelasticityImage& fillValue(ElasticityHyperelasticityImage& field, const double* value);

// The small-strain fields: six Voigt components per point (11, 22, 33, 23,
// 13, 12; strains with engineering shears).
class ElasticityImage : public ElasticityHyperelasticityImage
{
public:
    explicit ElasticityImage(const std::string& name)
        : ElasticityHyperelasticityImage(name)
    {}
    ElasticityImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::shared_ptr<const QuadratureRule> a,
                    std::shared_ptr<const QuadratureRule> b, const std::string& name)
        : ElasticityHyperelasticityImage(6, nx, ny, nz, std::move(a), std::move(b), name)
    {}
    ElasticityImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::shared_ptr<const QuadratureRule> a,
                    std::shared_ptr<const QuadratureRule> b, double value, const std::string& name)
        : ElasticityHyperelasticityImage(6, nx, ny, nz, std::move(a), std::move(b), value, name)
    {}
    // A field of the other's extents, rules and name holding its values (the
    // assignment's part of it); without transform plans of its own yet.
    ElasticityImage(const ElasticityImage& other)
        : ElasticityHyperelasticityImage(6, other.getSize1(), other.getSize2(), other.getSize3(), other.primaryRule(),
                                         other.secondaryRule(), other.name())
    {
        assignFrom(other, false);
    }
    // This field becomes a copy of the other (values, layout, base members
    // and output switches); returns this field. Copy assignment is this.
    ElasticityImage& assign(const ElasticityImage& other)
    {
        ElasticityHyperelasticityImage::operator=(other);
        return *this;
    }
    ElasticityImage& operator=(const ElasticityImage& other) { return assign(other); }
    ElasticityImage& operator=(const double& value)
    {
        ElasticityHyperelasticityImage::operator=(value);
        return *this;
    }
    // The quantity getFieldName names and the one getDualFieldName names
    // of one point value (six doubles each) at point q of voxel (x, y, z),
    // from the voxel's law (zeros without one).
    virtual void voxelPrimaryValue(const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                                   std::uint64_t y, std::uint64_t z, const double* value, double* out) = 0;
    virtual void voxelDualValue(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                                std::uint64_t z, const double* value, double* out) = 0;
    // The part of the member of `colour` of the quantity getFieldName names
    // (six values `in`, engineering shears) at point q of voxel (x, y, z):
    // only the strain field asks the voxel's law (a mixed voxel's law finds
    // its member's strain); a copy here and where there is no law.
    virtual void materialResponseAtVoxel(const SchemeContext& context, unsigned char colour, std::uint64_t q,
                                         std::uint64_t x, std::uint64_t y, std::uint64_t z, const double* in,
                                         double* out);
    // The member's result value: zeros for a soft law that is not hybrid
    // (which has no strain to show; the law is not asked), else
    // materialResponseAtVoxel, a strain with tensor shears.
    void voxelMemberValue(const SchemeContext& context, unsigned char colour, std::uint64_t q, std::uint64_t x,
                          std::uint64_t y, std::uint64_t z, const double* in, double* out);
    // The law's linearised dual at point q of voxel (x, y, z) (as
    // evaluateLinearizedMaterial; six doubles each) in the result files'
    // form: tensor shears where the dual is a strain.
    void voxelDualTangent(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                          std::uint64_t z, const double* previous, const double* base, const double* increment,
                          double* out);
    // The resultant forces on the six faces of the cell, lower x, upper x,
    // lower y, upper y, lower z, upper z: the stress of the solution at each
    // voxel's first rule point (unweighted; the finite-strain field weights
    // all its points), summed over the face's voxels times the voxel face
    // area of context.lengths, with the sign of the outward normal. The
    // buffer holds the stress afterwards (Derived unless the unknown is the
    // stress itself); the solution comes back from its file when next used.
    std::array<std::array<double, 3>, 6> computeAverageSurfaceForces(const SchemeContext& context);
    // The displacement of a strain buffer (engineering shears), in place, in
    // real space. strainToDisplacement turns components 0 to 2 of every
    // point into the periodic displacement fluctuation (zero mean; the other
    // components are left spoilt) and returns the quadrature-weighted mean
    // strain, each point's mean in `meanPerPoint` when given.
    // calibrateDisplacement fixes the rigid translation: "Average" (zero
    // mean, then the displacement of the point's mean strain added at
    // positions i - n/2), "SingleVoxel" (zero at the reference voxel; outside
    // the grid (0, 0, 0)), anything else leaves it. computeDisplacement runs
    // the two, marks the buffer as holding the displacement and returns the
    // weighted mean strain; while the buffer holds it, it returns that mean
    // again without touching the field.
    std::array<double, 6> strainToDisplacement(const kernels::VoxelLengths& h,
                                               std::vector<std::array<double, 6>>* meanPerPoint = nullptr);
    void calibrateDisplacement(const std::string& calibration, const std::vector<std::int64_t>& referenceVoxel,
                               const std::vector<std::array<double, 6>>& meanPerPoint, const kernels::VoxelLengths& h);
    std::array<double, 6> computeDisplacement(const kernels::VoxelLengths& h, const std::string& calibration,
                                              const std::vector<std::int64_t>& referenceVoxel);
    // The displacement of the solution itself, whatever the buffer holds: a
    // pending save of the step solution is written first (the integration
    // spoils the buffer), the solution (the load case's in load-case mode)
    // comes back, turns into its strain and is integrated as above with the
    // context's voxel lengths; while the buffer holds the displacement, the
    // kept mean again. (The context comes last: a call of the form above
    // with braced lengths stays that form.)
    std::array<double, 6> computeDisplacement(const std::string& calibration,
                                              const std::vector<std::int64_t>& referenceVoxel,
                                              const SchemeContext& context);
    // The extents of the deformed box in voxels of the given lengths and its
    // origin, from the mean displacement gradient H over n voxels of lengths
    // h (Voigt order, the upper triangle: xy and xz feed x, yz feeds y).
    static std::array<std::uint64_t, 3> deformedGridSize(const std::array<double, 6>& H,
                                                         const std::array<std::uint64_t, 3>& n,
                                                         const std::array<double, 3>& h,
                                                         const std::array<double, 3>& voxel);
    static std::array<double, 3> deformedGridOrigin(const std::array<double, 6>& H,
                                                    const std::array<std::uint64_t, 3>& n,
                                                    const std::array<double, 3>& h,
                                                    const std::array<double, 3>& origin);
    // A load case's start: every value 0, and under the general scheme of
    // the polarization and eigenstrain formulations the companion (the
    // auxiliary field) too; any other formulation leaves the companion.
    void resetForLoadCase(ElasticityHyperelasticityImage* companion, const KeywordsElasticity& keywords);
    // The law of voxel (x, y, z) is soft and not hybrid.
    static bool softVoxel(const SchemeContext& context, std::uint64_t x, std::uint64_t y, std::uint64_t z);
    // Every point value replaced by the quantity getFieldName names.
    virtual void convertToSolutionField(const SchemeContext& context) = 0;
    // The volume averages of the solved field and of its dual, over the cell
    // and per present colour, expressed in the load coordinate system under
    // the "User" averaging frame; the field is left holding the dual.
    // previous is the previous step's field, null where the run keeps none.
    virtual StrainStressAverages computeAverageStrainStress(const SchemeContext& context,
                                                            const KeyWordsTessaro& keywords,
                                                            ElasticityHyperelasticityImage* previous = nullptr) = 0;
    // The law's response at point q of voxel (x, y, z) to one value (six
    // doubles) with the previous value as its history, and its first-order
    // expansion about the base value in the direction of the increment.
    virtual void evaluateMaterial(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                                  std::uint64_t z, const double* previous, const double* value, double* out) = 0;
    virtual void evaluateLinearizedMaterial(const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                                            std::uint64_t y, std::uint64_t z, const double* previous,
                                            const double* base, const double* increment, double* out) = 0;
    // Every point value replaced by evaluateMaterial of it with the previous
    // field's value as history (null: zeros); the step solution is saved
    // first when its save is pending, the buffer is left Derived.
    virtual void applySecondaryMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous) = 0;
    // The same as a load case's solve evaluates the laws: with useLinearized
    // by their first-order form at the previous field's value.
    virtual void applySecondaryMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                           bool useLinearized)
    {
        (void)useLinearized;
        applySecondaryMaterialLaw(context, previous);
    }
    using ElasticityHyperelasticityImage::applyMaterialLaw;
    // Every point value replaced by its dual as the solve that left it
    // evaluates the laws: relative to the previous field (none with
    // singleStep), or with useLinearized by the laws linearised at the
    // previous field's value. Here the one-state dual of applyMaterialLaw
    // (laws without history); the buffer is left Derived.
    virtual void applyMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                  bool singleStep, bool useLinearized);

    // The stored fields of a solve beside its solution (kind 0): its dual
    // (kind 1) when a law is not linear, and for the polarization and
    // eigenstrain fields under a load of their own quantity or of the
    // solution quantity the solution quantity (kind 2). The solution is in
    // the buffer after. previous is the field the solve started from.
    // The single solve: kind 0 now with the effective matrices, else its save
    // pending; kinds 1 and 2 with the effective matrices and a law not
    // linear for the formulation (allLinear), evaluated with history.
    void saveStepRestartData(const SchemeContext& context, const StoredFieldFile& file,
                             ElasticityHyperelasticityImage* previous, bool writeEffectiveMatrix, bool allLinear);
    // One load case: kind 0 (the field enters load-case mode), kinds 1 and 2
    // when a law is not linear elastic (allLinearInGeometry), with the
    // linearised laws when Postprocessing/UsingLinearizedMaterialLawForHomogenization
    // is set.
    void saveLoadCaseRestartData(const SchemeContext& context, const StoredFieldFile& file,
                                 ElasticityHyperelasticityImage* previous, bool allLinearInGeometry, int loadCase);
    // Through evaluateMaterial and evaluateLinearizedMaterial.
    void applyIncrementalMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                     ElasticityHyperelasticityImage& base) override;
    void evaluateMaterialAtPoint(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                 std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                 double* out) override;
    void evaluateLinearizedMaterialAtPoint(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                           ElasticityHyperelasticityImage& base, std::uint64_t q, std::uint64_t x,
                                           std::uint64_t y, std::uint64_t z, double* out) override;
    // The sum of squares of the six components (shears counted once).
    double squaredNormOfValue(const double* value) const override;
    // The building blocks of the Green operators at one non-zero frequency:
    // the discrete symmetric gradient and divergence of a discretisation's
    // wave vectors k_p (one per quadrature point, weights w_p) and the
    // inverse N = K^-1 of the reference acoustic tensor; -Gamma0 tau is then
    // G(N D(tau)). Discretisations: 0 Basic, 1 ForwardDifference,
    // 2 CentralDifference, 3 BackwardDifference, 4 StaggeredGrid,
    // 5 TrilinearFE, 6 Q1FE, 7 Hex8RHourGlassControl, 8 Helmholtz,
    // 9 Bilaplacian. Gradients give engineering shears, the divergence takes
    // tensor shears.
    //
    // eps_p = sym grad of u at each point: k_i u_i on the normal entries
    // (StaggeredGrid: -conj(k_i) u_i), k_j u_i + k_i u_j on the shears.
    virtual void symmetricGradientAtFrequency(const frequency::Vector3* k, std::size_t points, int discretisation,
                                              const frequency::Vector3& u, frequency::Voigt* eps) const;
    // f = sum_p w_p D_p(tau_p), the negative adjoint of the gradient:
    // -sum_j conj(k_j) tau_ij (StaggeredGrid: k_i tau_ii on the diagonal).
    virtual frequency::Vector3 divergenceAtFrequency(const frequency::Vector3* k, const double* weights,
                                                     std::size_t points, int discretisation,
                                                     const frequency::Voigt* tau) const;
    // The Green kernels, one point (fixed values, no allocation) or a block
    // of P points: -Gamma0 tau = G(N D(tau)) at every point, through the
    // closed-form N of the discretisation (the assembled one for Basic);
    // the strain G(N f) of a complex body force f; C times that strain; and
    // C Gamma0 (C e) - C e of a strain-type e (engineering shears), -Delta0 e
    // for C = C0, formed as -C (greenOperator of C e) - C e. Kinds 6 to 9 end
    // the run with "Operator not specialized. ": Q1FE runs through the
    // fields' general application, the hourglass kind's points are not one
    // rule, and 8 and 9 have no kernels.
    void greenOperator(const GreenConstants& reference, const frequency::Vector3& k, int discretisation,
                       const frequency::Voigt& tau, frequency::Voigt& eps) const;
    void greenOperatorBlock(const GreenConstants& reference, const frequency::Vector3* k, const double* weights,
                            std::size_t points, int discretisation, const frequency::Voigt* tau,
                            frequency::Voigt* eps) const;
    void greenStrainFromForce(const GreenConstants& reference, const frequency::Vector3& k, int discretisation,
                              const frequency::Vector3& force, frequency::Voigt& eps) const;
    void greenStrainFromForceBlock(const GreenConstants& reference, const frequency::Vector3* k,
                                   const double* weights, std::size_t points, int discretisation,
                                   const frequency::Vector3& force, frequency::Voigt* eps) const;
    void greenStressFromForce(const GreenConstants& reference, const frequency::Vector3& k, int discretisation,
                              const VoigtMatrix& C, const frequency::Vector3& force, frequency::Voigt& sigma) const;
    void greenStressFromForceBlock(const GreenConstants& reference, const frequency::Vector3* k,
                                   const double* weights, std::size_t points, int discretisation,
                                   const VoigtMatrix& C, const frequency::Vector3& force,
                                   frequency::Voigt* sigma) const;
    void greenOperatorStress(const GreenConstants& reference, const frequency::Vector3& k, int discretisation,
                             const VoigtMatrix& C, const frequency::Voigt& e, frequency::Voigt& out) const;
    void greenOperatorStressBlock(const GreenConstants& reference, const frequency::Vector3* k,
                                  const double* weights, std::size_t points, int discretisation,
                                  const VoigtMatrix& C, const frequency::Voigt* e, frequency::Voigt* out) const;
    // Final: the general Green operator forms this Delta0 inline.
    void delta0AtFrequency(const ReferenceMaterial& reference, const Complex3* g, const double* weights,
                           std::uint64_t points, const double* xi, const HourglassPoints& hourglass,
                           ComplexValue* block, const Eigen::Matrix3cd* inverse = nullptr) const final;
    void omega0AtFrequency(const ReferenceMaterial& reference, const Complex3* g, const double* weights,
                           std::uint64_t points, const double* xi, const HourglassPoints& hourglass,
                           const Complex3& force, ComplexValue* block) const override;
    // The strain is the solution quantity of a strain-type field and the
    // dual of a stress-type one; the stress the other way round.
    void convertToStrain(const SchemeContext& context) override;
    using ElasticityHyperelasticityImage::convertToStress;
    void convertToStress(const SchemeContext& context) override;
};

// The fields whose unknown is the strain or the stress itself.
class StrainStressImage : public ElasticityImage
{
public:
    using ElasticityImage::ElasticityImage;
    StrainStressImage& operator=(const double& value)
    {
        ElasticityImage::operator=(value);
        return *this;
    }
    // The value itself, and the law's stress of a strain or strain of a
    // stress.
    void voxelPrimaryValue(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                           std::uint64_t z, const double* value, double* out) override;
    void voxelDualValue(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                        std::uint64_t z, const double* value, double* out) override;
    // The law's response at point q of voxel (x, y, z) to one value alone,
    // as applyMaterialLaw(context) forms it in the buffer (the law of the
    // voxel's colour, the end of the field's temperature pair): the same
    // bits, the buffer left alone.
    virtual void materialResponseWithIncrementAtVoxel(const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                                                      std::uint64_t y, std::uint64_t z, const double* value,
                                                      double* out) const;
    // The part of the member of `colour` of the value `in` at point q of
    // voxel (x, y, z), as materialResponseAtVoxel, with the previous value as the
    // member's history: the strain field asks the voxel's law (a mixed
    // voxel's law finds its member's strain), here a copy.
    virtual void materialResponseAtVoxel2(const SchemeContext& context, unsigned char colour, std::uint64_t q,
                                          std::uint64_t x, std::uint64_t y, std::uint64_t z, const double* previous,
                                          const double* in, double* out);
    // The law's response at point q of voxel (x, y, z) to the value with the
    // previous value as its history, or with `linearised` its first-order
    // expansion about the previous value in the direction of the change
    // (value - previous); zeros where the colour has no law.
    virtual void dualValueAtVoxel(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                                  std::uint64_t z, const double* previous, const double* value, double* out,
                                  bool linearised);
    // The law's first-order expansion at point q of voxel (x, y, z) about the
    // base value in the direction of the increment, with the previous value
    // as its history (evaluateLinearizedMaterial); zeros where the colour has
    // no law.
    virtual void linearizedDualValueAtVoxel(const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                                            std::uint64_t y, std::uint64_t z, const double* previous,
                                            const double* base, const double* increment, double* out);
    // The values already are the solution quantity.
    void convertToSolutionField(const SchemeContext&) override {}
    // A strain or stress field's dual is the laws' response from `previous`,
    // as the step's stored dual: laws that step from a reference strain
    // (user routines, composite voxels) answer the step's increment, not the
    // whole strain on top of their state.
    StrainStressAverages computeAverageStrainStress(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                                    ElasticityHyperelasticityImage* previous = nullptr) override;
    // The law's reference form: the stress of a strain (the strain of a
    // stress) relative to the previous value, and the increment form, the
    // reference form at the base plus the tangent times the increment. A
    // colour without a law answers zeros.
    void evaluateMaterial(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                          std::uint64_t z, const double* previous, const double* value, double* out) override;
    void evaluateLinearizedMaterial(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                                    std::uint64_t z, const double* previous, const double* base,
                                    const double* increment, double* out) override;
    void applySecondaryMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous) override;
    // The history form of the solves (applySecondaryMaterialLaw), or with
    // useLinearized the increment form about the previous value p: the
    // response at p plus the tangent there times (value - p).
    using ElasticityImage::applyMaterialLaw;
    void applyMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous, bool singleStep,
                          bool useLinearized) override;
    using ElasticityHyperelasticityImage::computeEffectiveTensorByEnergy;
    using ElasticityHyperelasticityImage::computeEffectiveTensorByStrain;
    Voigt6x6 computeEffectiveTensorByEnergy(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                            const LoadCaseFiles& files, bool baseFlag,
                                            const StoredFieldFile& stored = {}) override;
    Voigt6x6 computeEffectiveTensorByStrain(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                            const LoadCaseFiles& files, bool baseFlag,
                                            const StoredFieldFile& stored = {}) override;
    // The effective thermal stress (strain field) or thermal expansion (stress
    // field) per unit temperature change from the stored solution of the
    // thermal load case (6), zero without it. With every law linear elastic
    // the dual is formed from the solution: with a non-zero macroscopic load or
    // baseFlag the step's solution is subtracted first and the difference is
    // turned into its dual at the temperature increment alone (the field's pair
    // of temperature changes, as the thermal case left it, reset to
    // (0, end - start) and restored afterwards). Otherwise the solution and the
    // dual the thermal case's solve stored are read (kinds 0 and 1 of
    // `stored`), less the step's stored kinds under a base when a law is not
    // linear for the formulation. When the load type is the formulation's the
    // result is the mean dual over N_w dT; otherwise the mean dual less m^T
    // applied to the mean primary field, m the effective tensor of the run.
    // The vector is expressed in the load coordinate system; the field's
    // buffer is left Derived.
    std::array<double, 6> computeEffectiveThermalExpansion(const SchemeContext& context,
                                                           const KeyWordsTessaro& keywords, const LoadCaseFiles& files,
                                                           bool baseFlag, const Voigt6x6& m,
                                                           const StoredFieldFile& stored = {}) override;
    // The same from the thermal case's sums taken from its field in memory
    // (LoadCaseSums::applies: every law linear elastic; under a base the sums
    // of its difference to the step at the increment alone): the bits of the
    // stored-solution form.
    std::array<double, 6> computeEffectiveThermalExpansion(const LoadCaseSums& sums, const KeyWordsTessaro& keywords,
                                                           const Voigt6x6& m) const;
    // The load itself when every component is the formulation's own, else
    // the mixed control's means from the current mean polarization.
    std::vector<double> readMacroscopicLoad(const SchemeContext& context, const double* load) override;
    // Under a mixed or rotated load the mean rule of the step evaluated at a
    // zero field (its remaining part is linear in the field's mean).
    void macroscopicMeanValue(const SchemeContext& context, const double* load, double* out) override;

    // The reference medium's tensor on six values: C0 in (strain field, the
    // stiffness on engineering shears) or S0 in (stress field, the
    // compliance).
    virtual void referenceMaterialResponseAtVoxel(const ReferenceMaterial& reference, const double* in,
                                                  double* out) const = 0;
    // Every point inside the box replaced by that product of it, in one
    // parallel pass; the points outside keep theirs. The buffer is left
    // Derived.
    void referenceResponseInBox(const ReferenceMaterial& reference, const kernels::HomogenizationBox& box);
    // The same product in the slot of a voxel's law and colour, which it
    // does not read.
    virtual void referenceDualValueAtVoxel(const SmallStrainLaw* law, unsigned char colour,
                                           const ReferenceMaterial& reference, const double* in,
                                           double* out) const = 0;
    // The Green operator of the reference medium on the field in Fourier
    // space (zero frequency left alone): -Gamma0 tau (strain field) or
    // -Delta0 eta (stress field), through the closed forms of the Basic
    // discretisation without filter, else through the general operator.
    virtual void specializedOperatorPath(const SchemeContext& context, FieldView& view) = 0;
    // The external force's term of a scheme step, after the Green operator's:
    // the strain field adds the context's body-force strain to every point
    // while the force is on (nothing without one); the stress field has no
    // such term and refuses ("falsch", as the run does for a force with the
    // stress unknown).
    virtual void specializedOperatorPath2(const SchemeContext& context) = 0;
    // Zeroes the load components the formulation does not control: the
    // strain field those the strain-controlled mask sets, the stress field
    // those it clears.
    virtual void applyLoadComponentMask(const KeywordsElasticity& keywords, double* load) const = 0;
    // The Tikhonov mean correction of this field (tikhonovMeanCorrection,
    // with the companion's values added in the second form), six per point.
    void prepareLoadCase(const SchemeContext& context, const double* target, double* out);
    void prepareLoadCase2(ElasticityHyperelasticityImage& companion, const SchemeContext& context,
                          const double* target, double* out);
    // The macroscopic load of the field's last loaded scheme step. A Newton
    // correction linearised at this field takes the stress it prescribes
    // under a mixed or rotated load; false before any such step.
    void recordStepLoad(const double* load);
    bool stepLoad(double* out) const;

private:
    std::array<double, 6> m_stepLoad{};
    bool m_hasStepLoad = false;
    void tikhonovTerms(ElasticityHyperelasticityImage* companion, const SchemeContext& context, const double* target,
                       double* out);
};

// The unknown is the strain: the stiffness is homogenised first.
class StrainImage : public StrainStressImage
{
public:
    using StrainStressImage::StrainStressImage;
    std::string getMaterialTensorName() const override { return "Stiffness"; }
    std::string getDualMaterialTensorName() const override { return "Compliance"; }
    std::string getFieldName() const override { return "Strain"; }
    std::string getDualFieldName() const override { return "Stress"; }
    bool isStrainBased() const override { return true; }
    std::string getThermalFieldName() const override { return "ThermalStress"; }
    std::string getDualThermalFieldName() const override { return "ThermalExpansion"; }
    void linearSchemeStep(const SchemeContext& context, const double* load) override;
    using ElasticityHyperelasticityImage::applyLinearSchemeStepHomogeneous;
    // The polarization of the source's values goes straight into this field.
    void applyLinearSchemeStepHomogeneous(const SchemeContext& context,
                                          ElasticityHyperelasticityImage& source) override;
    bool applyLinearSchemeStepHomogeneous(const SchemeContext& context, ElasticityHyperelasticityImage& source,
                                          const std::function<void(std::uint64_t, std::uint64_t, double*)>& finish) override;
    // The Basic step in the transforms only, without a regularisation.
    bool applyLinearSchemeStepHomogeneous(const SchemeContext& context, ElasticityHyperelasticityImage& source,
                                          const std::function<void(std::uint64_t, std::uint64_t, double*)>& prepare,
                                          const std::function<void(std::uint64_t, std::uint64_t, double*)>& finish) override;
    double squaredDistanceFromZeroLoad() final;
    bool distanceIsComponentSum() const final { return getComponents() == 6; }
    using StrainStressImage::applyMaterialLaw;
    void applyMaterialLaw(const SchemeContext& context) override;
    double stressConvergenceMeasure(const SchemeContext& context) override;
    double stressConvergenceMeasureFrom(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                        bool useLinearizedLaw) override;
    double linearizedStressConvergenceMeasure(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                              ElasticityHyperelasticityImage& current) override;
    // The law's phaseStrain at the field's temperature pair from the
    // previous value to the value.
    void materialResponseAtVoxel2(const SchemeContext& context, unsigned char colour, std::uint64_t q,
                                  std::uint64_t x, std::uint64_t y, std::uint64_t z, const double* previous,
                                  const double* in, double* out) override;
    // The law's phaseStrain at the field's temperature pair, the value as
    // the voxel's state.
    void materialResponseAtVoxel(const SchemeContext& context, unsigned char colour, std::uint64_t q, std::uint64_t x,
                                 std::uint64_t y, std::uint64_t z, const double* in, double* out) override;
    using ElasticityImage::convertToStress;
    // The law's stress of the source's strain in one sweep.
    void convertToStress(const SchemeContext& context, ElasticityHyperelasticityImage& source) override;
    Voigt6x6 getCVoigtAverage(ElasticityHyperelasticityImage& reference, const SchemeContext& context) override;
    Voigt6x6 getCVoigtInverseAverage(ElasticityHyperelasticityImage& reference,
                                     const SchemeContext& context) override;
    void updateInternalVariables(ElasticityHyperelasticityImage& other, bool zeroOther,
                                 const SchemeContext& context) override;
    void initMaterialStates(const SchemeContext& context) override;
    void updateLinearizations(ElasticityHyperelasticityImage& other, const SchemeContext& context) override;
    void nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                         const double* load) override;
    // Set, the laws answer by their first-order form about the previous field.
    void nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                             const double* load, bool useLinearizedLaw) override;
    void updateMaterialStates(ElasticityHyperelasticityImage* previous, const SchemeContext& context) override;
    void linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                        ElasticityHyperelasticityImage& current) override;
    // The same with the step's load, which the Tikhonov regularisation of
    // the correction needs (alpha C0 (d + current - E)); the form above
    // refuses the regularisation.
    void linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                              ElasticityHyperelasticityImage& current, const double* load) override;
    void referenceMaterialResponseAtVoxel(const ReferenceMaterial& reference, const double* in,
                                          double* out) const override;
    void referenceDualValueAtVoxel(const SmallStrainLaw* law, unsigned char colour, const ReferenceMaterial& reference,
                                   const double* in, double* out) const override;
    void specializedOperatorPath(const SchemeContext& context, FieldView& view) override;
    void specializedOperatorPath2(const SchemeContext& context) override;
    void applyLoadComponentMask(const KeywordsElasticity& keywords, double* load) const override;
};

// The unknown is the stress: the compliance is homogenised first.
class StressImage : public StrainStressImage
{
public:
    using StrainStressImage::StrainStressImage;
    std::string getMaterialTensorName() const override { return "Compliance"; }
    std::string getDualMaterialTensorName() const override { return "Stiffness"; }
    std::string getFieldName() const override { return "Stress"; }
    std::string getDualFieldName() const override { return "Strain"; }
    bool isStrainBased() const override { return false; }
    std::string getThermalFieldName() const override { return "ThermalExpansion"; }
    std::string getDualThermalFieldName() const override { return "ThermalStress"; }
    void linearSchemeStep(const SchemeContext& context, const double* load) override;
    using ElasticityHyperelasticityImage::applyLinearSchemeStepHomogeneous;
    // The polarization of the source's values goes straight into this field.
    void applyLinearSchemeStepHomogeneous(const SchemeContext& context,
                                          ElasticityHyperelasticityImage& source) override;
    double squaredDistanceFromZeroLoad() final;
    bool distanceIsComponentSum() const final { return getComponents() == 6; }
    using StrainStressImage::applyMaterialLaw;
    void applyMaterialLaw(const SchemeContext& context) override;
    double stressConvergenceMeasure(const SchemeContext& context) override;
    double linearizedStressConvergenceMeasure(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                              ElasticityHyperelasticityImage& current) override;
    Voigt6x6 getCVoigtAverage(ElasticityHyperelasticityImage& reference, const SchemeContext& context) override;
    Voigt6x6 getCVoigtInverseAverage(ElasticityHyperelasticityImage& reference,
                                     const SchemeContext& context) override;
    void updateInternalVariables(ElasticityHyperelasticityImage& other, bool zeroOther,
                                 const SchemeContext& context) override;
    void initMaterialStates(const SchemeContext& context) override;
    void updateLinearizations(ElasticityHyperelasticityImage& other, const SchemeContext& context) override;
    void nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                         const double* load) override;
    // Set, the laws answer by their first-order form about the previous field.
    void nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                             const double* load, bool useLinearizedLaw) override;
    void updateMaterialStates(ElasticityHyperelasticityImage* previous, const SchemeContext& context) override;
    void linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                        ElasticityHyperelasticityImage& current) override;
    // The same with the step's load, which the Tikhonov regularisation of
    // the correction needs (alpha C0 (d + current - E)); the form above
    // refuses the regularisation.
    void linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                              ElasticityHyperelasticityImage& current, const double* load) override;
    void referenceMaterialResponseAtVoxel(const ReferenceMaterial& reference, const double* in,
                                          double* out) const override;
    void referenceDualValueAtVoxel(const SmallStrainLaw* law, unsigned char colour, const ReferenceMaterial& reference,
                                   const double* in, double* out) const override;
    void specializedOperatorPath(const SchemeContext& context, FieldView& view) override;
    void specializedOperatorPath2(const SchemeContext& context) override;
    void applyLoadComponentMask(const KeywordsElasticity& keywords, double* load) const override;
};

// The body force's spectrum for the equilibrium residuum of a field (no
// data without a force); the run keeps it only when a residuum is asked for.
FieldView bodyForceSpectrumView(ElasticityHyperelasticityImage& field, const SchemeContext& context);

// The relative equilibrium residuum of a solved strain or stress field:
// the norm of the divergence of its stress (plus the context's body force,
// when there is one: div sigma + f) over the norm of the mean stress
// times the voxel count (Nyquist planes of even extents left out); under a
// force alone (a mean stress that is rounding beside the stress the force
// balances over the cell) over the norm of the force instead. The
// buffer is left holding the divergence (state Divergence) and the value is
// kept; a field in that state answers the kept value. With `previous` (the
// previous step's field) the laws of a strain-type field answer relative to
// it, as in the nonlinear scheme steps, unless the run is a single step
// without load cases; without it they answer from a zero previous state
// (the identity for a deformation gradient).
double relativeDivergence(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                          ElasticityHyperelasticityImage* previous = nullptr);
// The same measure of the source's values, worked out in `scratch` (a field
// of the source's layout whose values are lost; the source is not touched):
// the stress of the source goes there (convertToStress from the source),
// and the norm of the divergence is taken from the forward coefficients
// (Parseval), without the backward transform and the sweep over the
// divergence in real space. Equal to relativeDivergence of a copy of the
// source to round-off. The scratch is left holding the stress coefficients,
// state Derived.
double relativeDivergence(ElasticityHyperelasticityImage& source, ElasticityHyperelasticityImage& scratch,
                          const SchemeContext& context);
// The same measure for a Newton correction of a strain or stress field: the
// divergence of the stress increment the laws linearised at `current` give
// for it (plus the body force while it is on, as in the field's own
// measure), over the norm of the mean stress of `current` (near the Newton
// solution the correction's own mean is rounding, and so would be the
// quotient). The correction's buffer is left as relativeDivergence leaves a
// field's.
double relativeDivergenceCorrection(ElasticityHyperelasticityImage& correction,
                                    ElasticityHyperelasticityImage* previous,
                                    ElasticityHyperelasticityImage& current, const SchemeContext& context);

// The relative compatibility error of a solved stress field: the root mean
// square of the part of its strain that no displacement gives (per
// frequency the distance to the nearest sym(xi (x) u), Nyquist planes of
// even extents left out) over the norm of the mean strain, tensor shears.
// The buffer is left holding that part (state Derived).
double relativeIncompatibility(ElasticityHyperelasticityImage& field, const SchemeContext& context);

// A field of the class of the formulation ("Strain", "Stress",
// "Polarization", "Eigenstrain", "DeformationGradient"); null for another word.
std::shared_ptr<ElasticityHyperelasticityImage> createSolutionField(const std::string& formulation, std::uint64_t nx,
                                                                    std::uint64_t ny, std::uint64_t nz,
                                                                    const std::shared_ptr<const QuadratureRule>& ruleA,
                                                                    const std::shared_ptr<const QuadratureRule>& ruleB,
                                                                    const std::string& name);

}  // namespace tessaro::fft

// The polarization, eigenstrain and deformation-gradient fields belong to
// the same class tree.
#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/PolarizationField.h"
