#include "tools/fftsolver/driver/SolverRun.h"

#include "core/results/BuildInfo.h"
#include "tools/fftsolver/driver/DeformedOutputs.h"
#include "tools/fftsolver/driver/EffectiveMatrices.h"
#include "tools/fftsolver/driver/FieldResults.h"
#include "tools/fftsolver/driver/FiniteStrainOutputs.h"
#include "tools/fftsolver/driver/FiniteStrainRun.h"
#include "tools/fftsolver/driver/Logger.h"
#include "tools/fftsolver/driver/NotAvailable.h"
#include "tools/fftsolver/driver/ResumeState.h"
#include "tools/fftsolver/driver/RunControl.h"
#include "tools/fftsolver/driver/RunFields.h"
#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/driver/RunIdentity.h"
#include "tools/fftsolver/driver/RuntimeReport.h"
#include "tools/fftsolver/driver/StepLoop.h"
#include "tools/fftsolver/driver/StepOutputs.h"
#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/EffectiveMatrix.h"
#include "tools/fftsolver/fields/LoadCaseSums.h"
#include "tools/fftsolver/fields/FiniteStrainGreen.h"
#include "tools/fftsolver/fields/FiniteStrainSteps.h"
#include "tools/fftsolver/fields/FrequencyFilters.h"
#include "tools/fftsolver/fields/NodalGreenOperator.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/geometry/DynamicGeometry.h"
#include "tools/fftsolver/geometry/InternalVariables.h"
#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/images/ExternalDataImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/kernels/StrainStressKernels.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/FftWisdom.h"
#include "tools/fftsolver/kernels/ProcessMemory.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/MaterialVector.h"
#include "tools/fftsolver/materials/QuadratureRule.h"
#include "tools/fftsolver/output/ReplacedFile.h"
#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/LoadCaseCG.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/FiniteStrainNewton.h"
#include "tools/fftsolver/schemes/NonlinearSchemes.h"
#include "tools/fftsolver/schemes/NonlinearTimeSteps.h"
#include "tools/fftsolver/schemes/SlowCG.h"

#include <Eigen/LU>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <streambuf>
#include <tuple>

namespace tessaro::fft {

namespace {

// Passes standard error through and notes whether the parameter reader
// reported a missing required key, which ends the run once all keys are read:
// run on the empty values, such a deck would end with code 0 having solved or
// written nothing it asked for (no method list, no output switches).
class MissingKeyWatch : public std::streambuf
{
public:
    explicit MissingKeyWatch(std::ostream& stream)
        : m_stream(stream)
        , m_target(stream.rdbuf(this))
    {
    }
    ~MissingKeyWatch() override { m_stream.rdbuf(m_target); }
    bool sawMissingKey() const { return m_sawMissingKey; }

protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof())
            return m_target->pubsync() == 0 ? 0 : traits_type::eof();
        m_line.push_back(static_cast<char>(c));
        if (c == '\n') {
            if (m_line.rfind("Problem reading the parameter ", 0) == 0)
                m_sawMissingKey = true;
            m_line.clear();
        }
        return m_target->sputc(static_cast<char>(c));
    }
    int sync() override { return m_target->pubsync(); }

private:
    std::ostream& m_stream;
    std::streambuf* m_target;
    std::string m_line;
    bool m_sawMissingKey = false;
};

// The run's record beside its restart file, for the end by the stop file.
struct CurrentRecord
{
    std::string path;
    RunRecord record;
};
CurrentRecord& currentRecord()
{
    static CurrentRecord current;
    return current;
}

using detail::notAvailable;

// The two integration rules of the discretisation scheme: the voxel centre
// unless the scheme integrates over 2 x 2 x 2 points.
std::pair<std::shared_ptr<QuadratureRule>, std::shared_ptr<QuadratureRule>> quadratureRulesOf(
    const std::string& scheme)
{
    if (scheme == "Q1FE")
        return {std::make_shared<QuadratureRule>(2), std::make_shared<QuadratureRule>(2)};
    if (scheme == "Hex8RHourGlassControl")
        return {std::make_shared<QuadratureRule>(), std::make_shared<QuadratureRule>(2)};
    return {std::make_shared<QuadratureRule>(), std::make_shared<QuadratureRule>()};
}

// The body force of the deck on the solver grid (3 components per voxel,
// real space): read from its tsj or VTI file and, on another grid,
// resampled onto the structure. An estimate only sizes it.
std::unique_ptr<ExternalDataImage> readExternalForce(const KeyWordsTessaro& keywords, const Geometry& geometry,
                                                     bool estimateOnly)
{
    const auto& grid = geometry.realVoxelImage();
    const std::uint64_t nx = grid.getGlobalExtentX(), ny = grid.getGlobalExtentY(), nz = grid.getGlobalExtentZ();
    auto force = std::make_unique<ExternalDataImage>("ExternalForce");
    if (estimateOnly) {
        auto sized = std::make_unique<ExternalDataImage>("NewExternalForce");
        sized->setExtents(3, nx, ny, nz);
        return sized;
    }
    const std::string file = keywords.getExternalForceFile();
    if (file.empty())
        fatalInputError("\nExternal force file not specified but necessary.\n");
    const std::string extension = extensionOf(file);
    if (extension == "tsj")
        force->loadFromTsj(file, outputPrefix(), nx);
    else if (extension == "vti" || extension == "pvti")
        force->loadFromVti(file, outputPrefix(), keywords.getExternalForceField(), nx);
    const std::uint64_t components = force->size() ? force->getComponents() : 0;
    if (components != 3)
        fatalInputError("\nExternal force file has " + std::to_string(components) + " components.\n");
    if (force->getGlobalExtentX() != nx || force->getExtentY() != ny || force->realSizeZ() != nz ||
        force->getSlabStartX() != 0 || force->getSlabEndX() != nx) {
        auto resampled = std::make_unique<ExternalDataImage>("NewExternalForce");
        force->resampleToGeometry(grid, *resampled);
        return resampled;
    }
    return force;
}

void logHeader()
{
    std::cout << "## Log file for Kestrane-VOX\n"
              << "## Precision: Double\n"
              << "## Revision:  " << BuildInfo::revision() << "\n"
              << "## Built on:  " << BuildInfo::buildDate() << "\n"
              << std::endl;
}

void logProgress(const std::string& text)
{
    stdoutLogger.writeToConsole("###PROGRESS### " + text + "\n");
}

// Laws that are not linear go through the nonlinear solves, unless they are
// linear in the small-strain sense and no linearisation is asked for.
bool nonlinearRoute(const RunFieldSettings& settings, const KeyWordsTessaro& keywords)
{
    return !settings.allLinear && !(settings.allLinearInGeometry && !keywords.getLinearizeWithNR());
}

// What the solve routines built so far cover: the fixed point, the
// conjugate gradients, BiCGSTAB and the accelerated fixed point (strain
// unknowns only) of linear strain or stress problems, also under mixed and
// rotated loads, MINRES and LSQR for their load cases, with the
// continuous, finite-difference, staggered and trilinear element
// discretisations and their filters; nonlinear laws by the fixed point
// (time steps and load cases), by Newton-Raphson time steps and load
// cases with fixed-point, CG, BiCGSTAB or accelerated fixed-point
// corrections under every convergence norm (time steps under those three
// methods take Newton steps also without the Newton keys) and by the load
// cases of CG, BiCGSTAB and the accelerated fixed point without them.
// The time steps take a macroscopic temperature change on every route.
// The Tikhonov regularisation of the strain and stress unknowns runs with
// every method. Anything else ends the run before the first step, naming
// it.
void refuseUnbuiltSchemes(const KeyWordsTessaro& keywords, const RunFieldSettings& settings, bool drivenStep)
{
    const std::string method = keywords.getIterativeMethod();
    static const char* const known[] = {"NeumannSeries", "CG", "slowCG", "BiCGSTAB", "MINRES", "LSQR"};
    if (std::find(std::begin(known), std::end(known), method) == std::end(known))
        fatalInputError("Unknown iterative method " + method);
    // MINRES and LSQR solve load cases only; a driven step needs another method.
    const bool loadCaseOnly = method == "MINRES" || method == "LSQR";
    if (loadCaseOnly && drivenStep)
        notAvailable("The solution of the load steps with " + method + " (input/IterativeMethod)");
    const bool polarizationFamily = settings.formulation == "Polarization" || settings.formulation == "Eigenstrain";
    if (settings.formulation != "Strain" && settings.formulation != "Stress" && !polarizationFamily)
        notAvailable("The " + settings.formulation + " formulation (input/PrimaryUnknown)");
    if (method == "slowCG" && settings.formulation != "Strain" && settings.formulation != "DeformationGradient")
        fatalInputError("The Nesterov method (slowCG) can only be used for the strain or deformation gradient "
                        "formulation.");
    // The polarization-type steps are not symmetric: CG, MINRES and LSQR
    // stall short of their solution (the material check says so first).
    if (polarizationFamily && method != "NeumannSeries")
        fatalInputError("\nFor the polarization scheme only the Neumann Series does make sense.\n");
    // The stress unknown's laws find their strain by a Newton iteration of
    // their own and keep it as their history (the polarization family's as
    // well, under the fixed point only, as checked above).
    if (!polarizationFamily && nonlinearRoute(settings, keywords)) {
        // The Krylov methods solve Newton corrections, with or without the
        // Newton keys.
        const bool newtonCorrection = method == "CG" || method == "slowCG" || method == "BiCGSTAB";
        if (method != "NeumannSeries" && !newtonCorrection)
            notAvailable("The solution with nonlinear laws by " + method + " (input/IterativeMethod)");
    }
    const int kind = static_cast<int>(keywords.getGreenOperator());
    // Kinds 8 and 9 reach the reference-medium choice, which refuses them.
    if (kind < 0 || kind > 9)
        notAvailable("The Green operator " + keywords.getGreenOperatorName() + " (input/Scheme)");
    // The polarization-type steps have no regulariser's term.
    if (keywords.getTikhonovRegularization() && polarizationFamily)
        notAvailable("The Tikhonov regularization in the " + settings.formulation +
                     " formulation (input/TikhonovRegularization)");
    if (keywords.getWriteEffectiveMatrix() && keywords.getComputeThermalExpansion() && !polarizationFamily &&
        settings.formulation != "Strain" && settings.formulation != "Stress")
        notAvailable("The effective thermal expansion (output/ComputeThermalExpansion)");
    if (keywords.getWriteEffectiveMatrix() && keywords.getComputeThermalExpansion() &&
        keywords.getMacroscopicTemperatureChangeIncrement() == 0.0)
        fatalInputError("The thermal load case needs a temperature change "
                        "(input/MacroscopicTemperatureChangeIncrement is 0)");
}

// A zero increment makes every load case the base step: the load-case
// matrix is singular and the effective matrix 0/0.
void refuseZeroLoadIncrement(const KeyWordsTessaro& keywords)
{
    if (keywords.getWriteEffectiveMatrix() && keywords.getLoadCaseSelection().any() &&
        keywords.getMacroscopicLoadIncrement() == 0.0)
        fatalInputError("The load cases need a load increment (" + keywords.getMacroscopicLoadIncrementKey() +
                        " is 0)");
}

// The body-force term exists for the small-strain strain unknown and the
// polarization and eigenstrain fields (not the stress unknown) with the
// continuous operator and the discrete ones
// (kinds 1 to 7), filtered or not, under every method that solves a load
// step; the residuum and the divergence test add the force to div sigma.
// The deformation gradient's steps add the force's displacement gradient
// under the same discretisations, and its divergence test adds it to div P.
void refuseUnbuiltBodyForce(const KeyWordsTessaro& keywords, const SchemeContext& context, bool polarizationType)
{
    if (!context.strainBased && !polarizationType)
        fatalInputError("falsch");
    const int kind = context.greenOperatorType;
    if (kind < 0 || kind > 7)
        notAvailable("The external force with the " + keywords.getGreenOperatorName() +
                     " discretisation (input/Scheme)");
}

// The strain a body force causes in the reference medium under a discrete
// operator: the displacement solves the discrete acoustic system K u = f at
// every non-zero frequency and the strain is its discrete symmetric
// gradient sym(g_q (x) u), engineering shears, at each point q of the rule
// (out holds six components per point); a frequency whose symbols vanish
// (the difference schemes' null modes) gets none; the hourglass element's
// system has its stabilising term. forceSpectrum holds the force in
// Fourier space.
void discreteBodyForceStrain(const FieldView& forceSpectrum, const SchemeContext& context,
                             const QuadratureRule& rule, const QuadratureRule& secondary, FFTImage& out)
{
    if (forceSpectrum.componentsPerPoint < 3)
        fatalInputError("External force file has " + std::to_string(forceSpectrum.componentsPerPoint) +
                        " components.");
    std::fill(out.data(), out.data() + out.size(), 0.0);
    const int kind = context.greenOperatorType;
    const double* h = context.lengths.h;
    const ReferenceMaterial reference = context.reference;
    const std::uint64_t points = rule.pointCount;
    FieldView view = out.fieldView();
    view.componentsPerPoint = 6;
    view.pointCount = points;
    view.weights = rule.weights.data();
    if (context.keywords != nullptr && kind != 0 &&
        specialisedPathPossible(context.filterType, context.keywords->getSpecializeOperators(), true, kind)) {
        // The closed forms of the difference schemes, on the symbols of the
        // general operator (its forward and backward differences swapped, as
        // for the Green operator: applySpecializedGreenOperator).
        const int symbols = kind == 1 ? 3 : kind == 3 ? 1 : kind;
        const double* weights = rule.weights.data();
        if (points == 1)
            kernels::StrainImage::externalForceSpecializedKernel(
                view, forceSpectrum, reference.record(), context.lengths, symbols, false,
                [&](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                    const CoefficientFactors& factors, const double* fRe, const double* fIm,
                    std::complex<double>* v) {
                    double re[6], im[6];
                    specializedForceStrainPoints(r, xi, factors, symbols, weights, 1, fRe, fIm, re, im);
                    for (int m = 0; m < 6; ++m)
                        v[m] = {re[m], im[m]};
                });
        else
            kernels::StrainImage::externalForceKernel(
                view, forceSpectrum, reference.record(), context.lengths, symbols, false,
                [&](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                    const CoefficientFactors& factors, const double* fRe, const double* fIm,
                    kernels::PointMatrix& re, kernels::PointMatrix& im) {
                    specializedForceStrainPoints(r, xi, factors, symbols, weights, points, fRe, fIm, re.data(),
                                                 im.data());
                });
        out.backwardFFT();
        return;
    }
    const int filter = context.filterType;
    const std::int64_t sizes[3] = {std::int64_t(view.slices), std::int64_t(view.rows), std::int64_t(view.columns)};
    kernels::StrainImage::externalForceKernel(
        view, forceSpectrum, reference.record(), context.lengths, kind, false,
        [&](const GreenConstants&, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
            const CoefficientFactors& factors, const double* fRe, const double* fIm,
            kernels::PointMatrix& re, kernels::PointMatrix& im) {
            // The hourglass element adds the vertex sums at the second rule's points.
            Complex3 g[8 + 8];
            const std::uint64_t entries = ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(
                kind, factors.axes, xi, h, rule, &secondary, g);
            HourglassPoints hourglass;
            if (entries > points)
                hourglass = {g + points, secondary.weights.data(), entries - points};
            double size = 0.0;
            for (std::uint64_t q = 0; q < points; ++q)
                size += rule.weights[q] * (std::norm(g[q][0]) + std::norm(g[q][1]) + std::norm(g[q][2]));
            const double xi2 = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
            if (!(size > 1e-20 * xi2))
                return;
            // The Q1FE vertex symbols go with exp(-i phi), against the
            // derivative's i xi: the Green operator does not feel the sign,
            // the force does, so its displacement takes the other sign.
            const double orientation = kind == 6 ? -1.0 : 1.0;
            const Eigen::Vector3cd f(std::complex<double>(fRe[0], fIm[0]), std::complex<double>(fRe[1], fIm[1]),
                                     std::complex<double>(fRe[2], fIm[2]));
            const Eigen::Vector3cd u = referenceSystemAtFrequency(reference, g, rule.weights.data(), points, hourglass)
                                           .partialPivLu()
                                           .solve(orientation * f);
            for (std::uint64_t q = 0; q < points; ++q) {
                const Complex3& G = g[q];
                const std::complex<double> v[6] = {G[0] * u(0),
                                                   G[1] * u(1),
                                                   G[2] * u(2),
                                                   G[1] * u(2) + G[2] * u(1),
                                                   G[0] * u(2) + G[2] * u(0),
                                                   G[0] * u(1) + G[1] * u(0)};
                for (int m = 0; m < 6; ++m) {
                    re(m, Eigen::Index(q)) = v[m].real();
                    im(m, Eigen::Index(q)) = v[m].imag();
                }
            }
            // The force's operator is filtered as the Green operator's
            // single-frequency form: both filters only scale it.
            if (filter != 0) {
                double w[3];
                const std::int64_t index[3] = {std::int64_t(i), std::int64_t(j), std::int64_t(kc)};
                for (int d = 0; d < 3; ++d)
                    ElasticityLaplaceStokesBrinkmanImage::filterWeight(index[d], 0, sizes[d], filter, w, d);
                const double product = w[0] * w[1] * w[2];
                for (std::uint64_t q = 0; q < points; ++q)
                    for (int m = 0; m < 6; ++m) {
                        re(m, Eigen::Index(q)) *= product;
                        im(m, Eigen::Index(q)) *= product;
                    }
            }
        });
    out.backwardFFT();
}

int runDeck(const std::string& deckPath)
{
    RunStopWatches watches;
    watches[RunPhase::Total].start();
    watches[RunPhase::ReadingInputFile].start();

    const ParameterFile deck = openParameterFile(deckPath, "kestrane");
    setRunFolder(deckPath);
    // Before any file of the run opens: another run may be writing them.
    lockRunNames(deck);

    // The inputs come from the deck itself: the stream copies must not
    // truncate one of them before the keyword table is read.
    const std::vector<std::string> inputs = runInputFilesOf(deck);
    startStreamRedirection(deck, deckPath, inputs);
    logHeader();
    registerExitHandler();
    // Progress lines go to the console only, behind what the stream holds.
    ElasticityLaplaceStokesBrinkmanImage::setProgressSink([](const std::string& line) {
        std::cout.flush();
        stdoutLogger.writeToConsole(line);
    });

    std::unique_ptr<KeyWordsTessaro> keywords;
    {
        MissingKeyWatch watch(std::cerr);
        keywords = std::make_unique<KeyWordsTessaro>(deck, deckPath);
        std::cerr.flush();
        if (watch.sawMissingKey())
            return 1;
    }
    keywords->checkValueRanges();
    keywords->checkLoadTypeWord();
    checkRunFileNames(runFileNamesOf(*keywords, deck), deckPath, inputs);
    // A leftover stop file goes only once no input and not the deck bears
    // its name.
    if (std::filesystem::exists(stopFileName()))
        std::filesystem::remove(stopFileName());
    // The restart states and results left beside the restart file count for
    // this run only when they belong to the same deck and inputs and only up
    // to the steps that run completed.
    const std::string recordPath = runRecordFileName(*keywords);
    const RunRecord previousRecord = readRunRecord(recordPath);
    const std::string identity = recordPath.empty() ? std::string() : runIdentity(deck, runInputFiles(*keywords, deck));
    int finishedLimit = std::numeric_limits<int>::max();
    if (previousRecord.present && previousRecord.identity != identity) {
        std::cout << "Warning: the restart states of " << recordPath
                  << " belong to another deck or other input files: the run starts afresh" << std::endl;
        finishedLimit = 0;
        for (int i = 0; i <= 6; ++i) {
            std::error_code ignored;
            std::filesystem::remove(getFinishedFileName(*keywords, i, Companion::None), ignored);
        }
    } else if (previousRecord.present) {
        finishedLimit = previousRecord.finishedSteps;
    }
    keywords->setVoigtReussBounds(true);

    logProgress("xCaption Iterations");
    logProgress("yCaption Error[-]");
    logProgress("0");
    if (keywords->getNoisy())
        keywords->printParameters(std::cout);
    watches[RunPhase::ReadingInputFile].stop();

    watches[RunPhase::ReadingTST].start();
    std::shared_ptr<Geometry> geometry;
    if (keywords->getGeometry() == "dynamic")
        geometry = std::make_shared<DynamicGeometry>();
    else
        geometry = std::make_shared<StaticGeometry>();
    geometry->writeVolumeInformation = keywords->getWriteVolumeInformation();
    geometry->writeNormalInformation = keywords->getWriteNormalInformation();
    // The solver grid from the structure's header first: a fast estimate
    // solves on a quarter of each size.
    std::array<std::uint64_t, 3> gridSize{static_cast<std::uint64_t>(keywords->getResamplingResolutionX()),
                                          static_cast<std::uint64_t>(keywords->getResamplingResolutionY()),
                                          static_cast<std::uint64_t>(keywords->getResamplingResolutionZ())};
    DynamicGeometry::readOriginalResolution(outputPrefix(), keywords->getInputTstFile(), gridSize,
                                            keywords->getFastEstimateSolution());
    geometry->readOriginalVoxelImage(outputPrefix(), keywords->getInputTstFile(), gridSize[0],
                                     keywords->getResamplingMode(), keywords->getNThreads());
    geometry->resample(gridSize[0], gridSize[1], gridSize[2], keywords->getResamplingMode());
    if (keywords->getChangeResolution())
        keywords->applyVoxelLength(*geometry);
    watches[RunPhase::ReadingTST].stop();

    // From here on field storage is only counted in an estimate.
    const bool estimateMemory = keywords->getEstimateMemory();
    estimateMemoryOnly = estimateMemory;
    // The reference material the mixing laws are given.
    const IsotropicLinearElasticMaterial referenceMaterial;
    // The reference medium of the step before: each new choice keeps the
    // one it replaces.
    ReferenceMaterial previousReferenceMaterial;
    // The two integration rules every law and field shares.
    std::shared_ptr<QuadratureRule> quadratureRuleA, quadratureRuleB;
    std::tie(quadratureRuleA, quadratureRuleB) =
        quadratureRulesOf(readParameter(deck, "input/Scheme", true, "", "value", "values"));

    watches[RunPhase::InitializeMaterials].start();
    const MaterialColours colours = MaterialColours::ofGeometry(*geometry, *keywords);
    const MaterialElasticVector materials(deckPath, deck, geometry.get(), &referenceMaterial, *keywords,
                                          quadratureRuleA, quadratureRuleB, outputPrefix());
    if (const int missing = materials.colourWithoutMaterial(colours); missing >= 0)
        refuseColourWithoutMaterial(missing);
    // The materials are asked whether they allow the formulation, method,
    // filter and bounds also without a voxel solve: the bounds are then all
    // the run gives, and a law that has none must not get one written.
    materials.checkSolutionScheme(*keywords, *geometry);
    // Laws in material axes read the voxels' orientations; the view must
    // live as long as the laws.
    FieldView orientations;
    // The structure's colours, not the grid's: a resampled grid can hold an
    // anisotropic colour only inside composite voxels, whose mixing laws
    // answer no orientation question of their own.
    const bool needsOrientation = materials.hasAnisotropicMaterial(colours);
    if (needsOrientation) {
        if (keywords->getInputTofFile().empty())
            fatalInputError("\nOrientation file (*.tof) not specified but necessary for anisotropic material "
                            "parameters.\n");
        // The orientation file counts as reading, not as the laws' set-up.
        watches[RunPhase::InitializeMaterials].stop();
        watches[RunPhase::ReadingTOF].start();
        // Transversely isotropic laws ignore the third angle: two per voxel
        // save a third of the field. Asked over the structure's colours, as
        // above: a law that lives only inside composite voxels still turns
        // by all three angles.
        geometry->readEulerAngles(materials.anisotropyByColour(), keywords->getInputTofFile(), outputPrefix(),
                                  materials.allTransversalIsotropic(colours));
        watches[RunPhase::ReadingTOF].stop();
        watches[RunPhase::InitializeMaterials].start();
        geometry->writeEulerAngles = true;
        if (!estimateMemory) {
            orientations = geometry->eulerAnglesImage().fieldView();
            materials.setOrientations(&orientations);
        }
    }
    materials.initializeLaws();
    materials.prepareLaws();
    // Affine-linear laws without a state need no Newton steps.
    const bool allLinearForKeywords = materials.allAffineLinear(*keywords, *geometry);
    if (keywords->getLinearizeWithNR() && allLinearForKeywords &&
        !materials.anyInternalVariables(*geometry, keywords->getProblemFormulation())) {
        std::cout << "\nWarning: All used materials are linear. Turning off Newton-Raphson-Iterations!"
                  << std::endl;
        keywords->setLinearizeWithNR(false);
        keywords->setMaxIterNR(1);
    }
    // Only the two elastic-heat laws: the field files are heat results.
    const bool nonlinearLawsQualify = materials.allHeatMaterials(*geometry);
    watches[RunPhase::InitializeMaterials].stop();

    // Laws that are not linear go on from the full-precision state kept
    // beside the restart file (ResumeState.h), not from the 32-bit result
    // files; a law whose state those files miss cannot resume at all.
    const std::string resumeFormulation = keywords->getProblemFormulation();
    // The polarization and eigenstrain unknowns are in no result file: they
    // go on from the kept state too.
    const bool familyFormulation = resumeFormulation == "Polarization" || resumeFormulation == "Eigenstrain";
    const bool nonlinearStrainRun = (resumeFormulation == "Strain" || familyFormulation) &&
                                    !materials.allLinear(colours, resumeFormulation) &&
                                    !(materials.allLinearInGeometry(colours) && !keywords->getLinearizeWithNR());
    const DiscretizedElasticMaterial* stateOutsideFiles =
        nonlinearStrainRun ? materials.lawWithStateOutsideFiles(*keywords, *geometry) : nullptr;
    const bool hasResumeStateName = keywords->getNumberOfTimeSteps() > 1 &&
                                    extensionOf(keywords->getSaveRestartFile()) == "zuz";
    // Step files with a selection of the strain or stress components lack
    // the full strain a resume reads from them: a linear run keeps its
    // solution beside the restart file instead.
    bool filesHoldFullFields = true;
    for (const char* word : {"X", "Y", "Z", "YZ", "XZ", "XY"})
        filesHoldFullFields = filesHoldFullFields && keywords->isStrainComponentSelected(word) &&
                              keywords->isStressComponentSelected(word);
    const bool linearStateRun = resumeFormulation == "Strain" && !nonlinearStrainRun && !filesHoldFullFields;
    const bool fromKeptState = (nonlinearStrainRun && !stateOutsideFiles) || linearStateRun;
    // The family's general scheme carries its auxiliary field from step to step.
    const bool generalPolarization = familyFormulation && !keywords->hasDefaultAlphaBeta();

    // Resume or fresh start, before the run writes anything. A law that
    // cannot resume is refused below rather than its results deleted.
    const int firstStep = resumeDecision(
        *keywords, [&materials](const std::string& vtiFile) { return materials.hasInternalVariablesInFile(vtiFile); },
        [&](int step) {
            return !fromKeptState ||
                (hasResumeStateName &&
                 resumeStateExists(*keywords, step, materials, generalPolarization, familyFormulation));
        },
        fromKeptState, finishedLimit);
    if (!estimateMemory) {
        currentRecord() = {recordPath, {true, identity, firstStep, "running"}};
        writeRunRecord(recordPath, currentRecord().record);
    }
    if (firstStep == 0 && (nonlinearStrainRun || linearStateRun) && hasResumeStateName)
        for (int step = 0; step < keywords->getNumberOfTimeSteps(); ++step)
            removeResumeState(*keywords, step, materials);

    watches[RunPhase::ExternalForce].start();
    std::unique_ptr<ExternalDataImage> externalForce;
    if (keywords->getExternalForce()) {
        externalForce = readExternalForce(*keywords, *geometry, estimateMemory);
    }
    watches[RunPhase::ExternalForce].stop();
    watches[RunPhase::ReadingTST].start();
    if (!keywords->getReconstructSolution())
        geometry->releaseOriginalVoxelImage();
    if (keywords->getResamplingMode() != "None" && keywords->getSaveResampledGeometry())
        geometry->createDominatingColorImage()->exportTst(inRunFolder(keywords->getResampledGeometryFilename()));
    watches[RunPhase::ReadingTST].stop();

    // The laws' states are laid out for the whole structure once the grid is
    // final; an estimate only counts them, so it starts none.
    watches[RunPhase::InternalVariables].start();
    materials.setUpInternalVariables(*keywords, *geometry);
    if (!estimateMemory) {
        materials.initializeInternalVariablesParallel(*keywords, *geometry);
        // A saved state replaces the fresh one; a resumed run later takes
        // the state of the step it resumes after.
        if (keywords->getLoadState())
            materials.readInternalVariables(outputPrefix() + keywords->getLoadStateFilename());
    }
    // The per-colour voxel lists served the layouts; a later layout rebuilds them.
    InternalVariables::clearVoxelsOfColor();
    watches[RunPhase::InternalVariables].stop();

    // The laws start with no step done and a unit time increment.
    watches[RunPhase::EigenstrainEigenstress].start();
    materials.setLoadStep(0);
    materials.setTimeIncrement(1.0);
    // A stress at zero strain (a pressurised pore, say) loads the run by
    // itself; an estimate asks too, so that it counts the fields of that solve.
    bool eigenstrainActive = materials.anyInitialStress(*keywords, *geometry);
    watches[RunPhase::EigenstrainEigenstress].stop();
    watches[RunPhase::ThermalExpansion].start();
    bool thermalActive = materials.hasThermalExpansion(colours) && !keywords->isMacroscopicTemperatureChangeZero();
    watches[RunPhase::ThermalExpansion].stop();
    if (!keywords->usesMethodVox()) {
        keywords->setTimeStepType("None");
        keywords->setMacroscopicStrainStressType("Zero");
        keywords->setWriteEffectiveMatrix(false);
        thermalActive = eigenstrainActive = false;
    }
    const bool loadZero = keywords->isMacroscopicLoadZero();
    const bool needsSolve = keywords->getNumberOfTimeSteps() > 1 || !loadZero || eigenstrainActive ||
                            thermalActive || keywords->getNumberOfLoadCasesWithThermal() > 0 ||
                            keywords->getExternalForce();
    // Every solve keeps its solution in a restart file: a name that cannot
    // be one ends the run now, not after the solve. An estimate solves nothing.
    if (needsSolve && !estimateMemory)
        checkRestartFileName(*keywords);
    // Steps that nothing loads, for want of the load type, have no solution
    // to carry from one to the next.
    if (keywords->getNumberOfTimeSteps() > 1 && loadZero && !eigenstrainActive && !thermalActive &&
        !keywords->getExternalForce() &&
        deck.childByPath(keywords->getMacroscopicStrainStressTypeKey(), false, '/').isEmpty())
        fatalInputError("The deck " + deckPath + " has " + std::to_string(keywords->getNumberOfTimeSteps()) +
                        " time steps but no load for them: the key " + keywords->getMacroscopicStrainStressTypeKey() +
                        " is missing (Constant or LinearInterpolation is expected)");

    watches[RunPhase::MemoryAllocAndFFTInitialize].start();
    // Measured plans are kept between runs; empty when there is no settings
    // folder to keep them in.
    std::string wisdomFile;
    std::array<std::uint64_t, 3> extents{0, 0, 0};
    if (needsSolve)
        extents = {geometry->realVoxelImage().getGlobalExtentX(), geometry->realVoxelImage().getGlobalExtentY(),
                   geometry->realVoxelImage().getGlobalExtentZ()};
    RunFieldSettings fieldSettings;
    fieldSettings.formulation = keywords->getProblemFormulation();
    fieldSettings.method = keywords->getIterativeMethod();
    fieldSettings.allLinear = materials.allLinear(colours, fieldSettings.formulation);
    fieldSettings.allLinearInGeometry = materials.allLinearInGeometry(colours);
    fieldSettings.linearizeWithNR = keywords->getLinearizeWithNR();
    fieldSettings.defaultAlphaBeta = keywords->hasDefaultAlphaBeta();
    fieldSettings.affinLinearExtrapolation = keywords->getExtrapolation() == ExtrapolationType::AffinLinear;
    fieldSettings.loadSteps = keywords->getNumberOfTimeSteps();
    fieldSettings.loadCasesWithThermal = keywords->getNumberOfLoadCasesWithThermal();
    RunFields fields(fieldSettings, extents, quadratureRuleA, quadratureRuleB);
    keywords->setSharesOldField(fields.createBasicSchemeFields());
    fields.createWorkFields();
    std::shared_ptr<ElasticityHyperelasticityImage> solution = fields.slot("E");
    const auto resumedAuxiliary = [&] {
        PolarizationResumeState kept;
        kept.auxiliary = generalPolarization ? fields.slot("EHat").get() : nullptr;
        kept.lawStrains = familyFormulation;
        return kept;
    };
    // The finite-strain Newton correction "deltaF" (and the conjugate
    // gradients' constant part when the run has none) before the estimate,
    // which counts them.
    const bool finiteStrainRoute = fieldSettings.formulation == "DeformationGradient";
    std::shared_ptr<ElasticityHyperelasticityImage> finiteStrainIncrement, finiteStrainOffset;
    const bool krylovCorrection =
        fieldSettings.method == "CG" || fieldSettings.method == "BiCGSTAB" || fieldSettings.method == "slowCG";
    if (needsSolve && finiteStrainRoute &&
        (krylovCorrection || (fieldSettings.linearizeWithNR && fieldSettings.method == "NeumannSeries"))) {
        finiteStrainIncrement = createSolutionField(fieldSettings.formulation, extents[0], extents[1], extents[2],
                                                    quadratureRuleA, quadratureRuleB, "deltaF");
        if ((fieldSettings.method == "CG" || fieldSettings.method == "BiCGSTAB") && !fields.slot("e0"))
            finiteStrainOffset = createSolutionField(fieldSettings.formulation, extents[0], extents[1], extents[2],
                                                     quadratureRuleA, quadratureRuleB, "e0");
    }
    if (needsSolve && keywords->getDeformGeometry())
        solution->allocateDeformationBuffers(colours.present.size(),
                                             keywords->getWriteVolumeInformationOnDeformedGeometry(),
                                             keywords->getWriteDeformedSolutionFields());
    // The strain the body force causes in the reference medium, and the
    // force's spectrum where an equilibrium residuum is asked for.
    FFTImage bodyForce("_bodyForceStrain");
    FFTImage bodyForceSpectrum("_bodyForceSpectrum");
    const bool forceSpectrumNeeded =
        externalForce && (keywords->useDivergenceConvergenceNorm() || keywords->getCalculateResiduum() ||
                          keywords->anyResiduumComponentSelected());
    // The deformation gradient takes the force's displacement gradient, nine
    // components per point.
    if (externalForce)
        bodyForce.setupLayout((finiteStrainRoute ? 9 : 6) * quadratureRuleA->pointCount, extents[0], extents[1],
                              extents[2]);
    if (forceSpectrumNeeded)
        bodyForceSpectrum.setupLayout(3, extents[0], extents[1], extents[2]);

    if (estimateMemory) {
        std::cout << "###EstimatedMemoryRequirement### " << trackedMemoryBytes / 1024 << " KB" << std::endl;
        std::cout << "Currently occupying " << currentWorkingSetKB() << std::endl;
        runFinished = true;
        fields.release();
        return 0;
    }
    SchemeContext context;
    int threadCount = keywords->getNThreads();
    // The deformation-gradient field has its own laws, reference medium and averages.
    const bool finiteStrain = fieldSettings.formulation == "DeformationGradient";
    // The nonlinear solves act on the strain, stress, polarization and
    // eigenstrain fields; the deformation gradient takes its laws its own way.
    const bool smallStrainNonlinear = !finiteStrain && nonlinearRoute(fieldSettings, *keywords);
    const bool familyNonlinear = smallStrainNonlinear && (fieldSettings.formulation == "Polarization" ||
                                                          fieldSettings.formulation == "Eigenstrain");
    // Deformation-gradient laws with a committed state (user routines).
    bool finiteStrainHistory = false;
    bool commitBeforeNextStep = false;
    // A run resumed from the kept state commits the solution it read before
    // its first step, as the uninterrupted run commits it before that step.
    bool commitResumedSolution = false;
    if (needsSolve) {
        refuseZeroLoadIncrement(*keywords);
        if (finiteStrain) {
            refuseUnbuiltFiniteStrainSchemes(*keywords, thermalActive);
        } else {
            // A body force loads every step.
            refuseUnbuiltSchemes(*keywords, fieldSettings,
                                 !loadZero || keywords->getNumberOfTimeSteps() > 1 || eigenstrainActive ||
                                     externalForce != nullptr);
        }
        context.strainBased = solution->isStrainBased();
        context.colours = geometry->realVoxelImage().byteView();
        context.lengths.h[0] = geometry->voxelLength[0];
        context.lengths.h[1] = geometry->voxelLength[1];
        context.lengths.h[2] = geometry->voxelLength[2];
        if (finiteStrain)
            fillFiniteStrainLaws(context, materials, colours);
        else if (dynamic_cast<PolarizationEigenstrainImage*>(solution.get()))
            fillPolarizationSchemeLaws(context, materials, colours);
        else
            fillSchemeLaws(context, materials, colours);
        setSchemeControl(context, *keywords);
        if (externalForce)
            refuseUnbuiltBodyForce(*keywords, context,
                                   dynamic_cast<PolarizationEigenstrainImage*>(solution.get()) != nullptr);
        if (smallStrainNonlinear) {
            if (firstStep > 0 && stateOutsideFiles)
                notAvailable("Resuming a run with the material " + stateOutsideFiles->name() +
                             ", whose state the restart files do not hold (output/SaveRestartFile)");
            useStartTangents(context);
        }
        if (finiteStrain)
            for (const SmallStrainLaw& entry : context.lawStorage)
                if (!entry.linear && entry.law->hasInternalVariables(*keywords)) {
                    if (firstStep > 0)
                        notAvailable("Resuming a run with nonlinear laws (output/SaveRestartFile)");
                    finiteStrainHistory = true;
                }
        if (keywords->getPlannerFlag() == "Measure") {
            wisdomFile = fftWisdomFile();
            loadFftWisdom(wisdomFile);
            limitPlanningTime(kMeasuredPlanningSeconds);
        }
        threadCount = solution->initThreads(keywords->getNThreads(), keywords->getPlannerFlag());
    }
    watches[RunPhase::MemoryAllocAndFFTInitialize].stop();
    keepPreviousReferenceMaterial(firstStep, firstStep, keywords->getUpdateReferenceMaterial(), context.reference,
                                  previousReferenceMaterial);
    if (needsSolve) {
        watches[RunPhase::ReferenceMaterial].start();
        if (finiteStrain) {
            // The reference medium is chosen at the start value F = I.
            solution->resetToZeroLoad();
            static_cast<DeformationGradientImage&>(*solution).setupReferenceMaterial(context, *keywords, std::cout);
        } else if (auto* family = dynamic_cast<PolarizationEigenstrainImage*>(solution.get())) {
            setupPolarizationReferenceMaterial(context, *keywords, std::cout);
            // The general scheme's auxiliary field is the run's "EHat" (its
            // "deltaEHat" unless Newton steps correct it; that is the
            // correction's then).
            if (!fieldSettings.defaultAlphaBeta) {
                family->setAuxiliaryField(fields.slot("EHat"));
                auto* correction = dynamic_cast<PolarizationEigenstrainImage*>(fields.slot("deltaE").get());
                if (correction != nullptr && correction != family)
                    correction->setAuxiliaryField(fields.slot("deltaEHat"));
            }
        } else {
            setupReferenceMaterial(context, *keywords, std::cout);
        }
        watches[RunPhase::ReferenceMaterial].stop();
    }
    // The strain (finite strain: the displacement gradient) the force causes
    // in the reference medium, from the force's spectrum in externalForce.
    const auto buildBodyForceStrain = [&] {
        // The closed form of the continuous operator has no filter.
        if (finiteStrain)
            finiteStrainBodyForceGradient(externalForce->fieldView(), context, *quadratureRuleA,
                                          quadratureRuleB.get(), bodyForce);
        else if (context.greenOperatorType == 0 && context.filterType == 0)
            bodyForceStrain(externalForce->fieldView(), context, bodyForce);
        else
            discreteBodyForceStrain(externalForce->fieldView(), context, *quadratureRuleA, *quadratureRuleB,
                                    bodyForce);
    };
    if (externalForce) {
        // Linear in the force and fixed with the reference medium: made
        // again when a step chooses another medium.
        watches[RunPhase::ExternalForce].start();
        externalForce->createPlans(keywords->getPlannerFlag());
        bodyForce.createPlans(keywords->getPlannerFlag());
        externalForce->forwardFFT();
        if (forceSpectrumNeeded) {
            if (bodyForceSpectrum.size() != externalForce->size())
                fatalInputError("The spectrum of the external force does not fit the grid");
            std::copy(externalForce->data(), externalForce->data() + externalForce->size(), bodyForceSpectrum.data());
            context.bodyForceSpectrum = &bodyForceSpectrum;
        }
        buildBodyForceStrain();
        externalForce->backwardFFT();
        externalForce->destroyPlans();
        bodyForce.destroyPlans();
        // Every step that takes the force adds its strain from here on.
        context.bodyForceStrain = &bodyForce;
        watches[RunPhase::ExternalForce].stop();
    }
    // A fresh run's previous step is the start value (F = I for the
    // deformation gradient), which the first predictor extrapolates from.
    if (needsSolve && firstStep == 0)
        if (const std::shared_ptr<ElasticityHyperelasticityImage> old = fields.slot("E_old");
            old && old != solution && old != fields.slot("deltaE"))
            old->resetToZeroLoad();
    // Read once the work fields' plans exist (below).
    const bool resumesFromState = needsSolve && (smallStrainNonlinear || linearStateRun) && firstStep > 0;
    if (needsSolve && !resumesFromState) {
        readResumedSolution(*keywords, firstStep, *solution,
                            fields.slot("E_old") != solution ? fields.slot("E_old").get() : nullptr);
        // The laws that keep a state take it from the step the run resumes after.
        if (firstStep > 0) {
            watches[RunPhase::InternalVariables].start();
            materials.loadInternalVariables(vtiStepFileName(*keywords, outputPrefix(), firstStep - 1), *keywords,
                                            *geometry);
            watches[RunPhase::InternalVariables].stop();
        }
    }

    logProgress("5");
    StepLoopFlags loopFlags;
    loopFlags.loadZero = loadZero;
    loopFlags.eigenstrainActive = eigenstrainActive;
    loopFlags.thermalActive = thermalActive;
    loopFlags.externalForce = keywords->getExternalForce();
    loopFlags.firstStep = firstStep;
    StepRoutines routines;
    // The laws' step number (the steps done: one per step from the first
    // step run, so the step's index) and the step's length, handed to the
    // laws as each step begins.
    const auto handStep = [&](int step) {
        materials.setLoadStep(step);
        materials.setTimeIncrement(keywords->getTimeStepWidth(step));
    };
    routines.beginStep = handStep;
    const auto heading = [&](std::ostream& out, int step) {
        VoigtMatrix::writeLoadStepParameters(out, *keywords, step);
    };
    StopEnvironment stopEnvironment;
    stopEnvironment.watch = &watches[RunPhase::Total];
    stopEnvironment.stopFile = stopFileName();
    stopEnvironment.out = &std::cout;
    stopEnvironment.err = &std::cerr;
    stopEnvironment.solutionFile = [&](int loadCase) { return getRestartFileName(*keywords, loadCase, Companion::None); };
    std::vector<std::string> restartFiles;
    const auto restartFile = [&](int loadCase) { return getRestartFileName(*keywords, loadCase, Companion::None); };
    const auto remember = [&](const std::string& name) {
        if (std::find(restartFiles.begin(), restartFiles.end(), name) == restartFiles.end())
            restartFiles.push_back(name);
    };
    // The stored fields of a solve: its solution, and beside it what the
    // homogenisation reads when a law is not linear (the dual; the stress
    // and strain of a deformation-gradient solve).
    const StoredFieldFile storedFieldFile = [&](int loadCase, int kind) {
        const std::string name = getRestartFileName(*keywords, loadCase, static_cast<Companion>(kind));
        remember(name);
        return name;
    };
    int solvedCasesStep = -1, solvedCases = 0;
    // The conjugate gradients' work fields, as the run made them.
    ConjugateGradientFields cgFields;
    if (keywords->getIterativeMethod() == "CG") {
        cgFields.iterate = fields.slot("Ad_k").get();
        cgFields.direction = fields.slot("d_k").get();
        cgFields.residual = fields.slot("g_k").get();
        cgFields.constantPart = fields.slot("e0").get();
    }
    LsqrFields lsqrFields;
    MinresFields minresFields;
    if (needsSolve && keywords->getIterativeMethod() == "LSQR") {
        lsqrFields = {fields.slot("u_k").get(), fields.slot("v_k").get(), fields.slot("w_k").get(),
                      fields.slot("Auv_k").get(), fields.slot("e0").get()};
        // The unloaded steps act on the work field: it needs its own plans.
        lsqrFields.work->createPlans(keywords->getPlannerFlag());
    }
    if (needsSolve && keywords->getIterativeMethod() == "MINRES") {
        minresFields = {fields.slot("s_k").get(),      fields.slot("r_k").get(),     fields.slot("p_k").get(),
                        fields.slot("p_k_old").get(),  fields.slot("s_k_old").get(), fields.slot("p_k_oldest").get(),
                        fields.slot("s_k_oldest").get(), fields.slot("e0").get()};
        minresFields.work->createPlans(keywords->getPlannerFlag());
    }
    BiCGStabFields bicgFields;
    ElasticityHyperelasticityImage* slowCGAuxiliary = nullptr;
    if (needsSolve && keywords->getIterativeMethod() == "BiCGSTAB") {
        bicgFields = {fields.slot("s_k").get(),  fields.slot("r_k").get(),  fields.slot("r_0").get(),
                      fields.slot("p_k").get(),  fields.slot("Ap_k").get(), fields.slot("As_k").get(),
                      fields.slot("e0").get()};
        // The unloaded steps act on the two images.
        bicgFields.Ap->createPlans(keywords->getPlannerFlag());
        bicgFields.As->createPlans(keywords->getPlannerFlag());
    }
    if (needsSolve && keywords->getIterativeMethod() == "slowCG")
        slowCGAuxiliary = fields.slot("Ad_k").get();
    // The general scheme's kept transform of its unknown goes stale when the
    // load cases leave their own in it: a step after them makes it again
    // from the step's solution.
    ElasticityHyperelasticityImage* schemeTransform = nullptr;
    if (needsSolve && generalPolarization && keywords->getWriteEffectiveMatrix()) {
        schemeTransform = fields.slot("EHat").get();
        schemeTransform->createPlans(keywords->getPlannerFlag());
    }
    // The previous step's field when the run keeps one of its own, and the
    // Newton correction.
    const bool nonlinear = needsSolve && smallStrainNonlinear;
    ElasticityHyperelasticityImage* previousStep = nullptr;
    ElasticityHyperelasticityImage* newtonCorrection = nullptr;
    if (nonlinear) {
        ElasticityHyperelasticityImage* old = fields.slot("E_old").get();
        ElasticityHyperelasticityImage* delta = fields.slot("deltaE").get();
        if (old != solution.get() && old != delta)
            previousStep = old;
        if (keywords->getLinearizeWithNR()) {
            newtonCorrection = delta;
            newtonCorrection->createPlans(keywords->getPlannerFlag());
        }
    }
    // Nonlinear time steps under a Krylov method run Newton steps with its
    // corrections; without the Newton keys the correction has no field of
    // the run's, so it gets one of its own.
    std::shared_ptr<ElasticityHyperelasticityImage> krylovStepCorrection;
    ElasticityHyperelasticityImage* stepCorrection = newtonCorrection;
    if (nonlinear && !stepCorrection && (cgFields.iterate || bicgFields.Ap || slowCGAuxiliary)) {
        krylovStepCorrection = createSolutionField(fieldSettings.formulation, extents[0], extents[1], extents[2],
                                                   quadratureRuleA, quadratureRuleB, "dE");
        krylovStepCorrection->createPlans(keywords->getPlannerFlag());
        stepCorrection = krylovStepCorrection.get();
    }
    // Conjugate-gradient corrections work on the CG fields; the product
    // takes the scheme steps and needs plans (a run field: its plans go with
    // the others at the end).
    CorrectionSolve newtonCorrectionSolve;
    const CorrectionCGFields cgCorrectionWork{cgFields.iterate, cgFields.direction, cgFields.residual,
                                              cgFields.constantPart};
    if (stepCorrection && cgFields.iterate && !cgFields.iterate->plansCreated())
        cgFields.iterate->createPlans(keywords->getPlannerFlag());
    if (newtonCorrection && cgFields.iterate) {
        const CorrectionCGFields work = cgCorrectionWork;
        if (!work.product->plansCreated())
            work.product->createPlans(keywords->getPlannerFlag());
        newtonCorrectionSolve = [&, work](ElasticityHyperelasticityImage& correction,
                                          ElasticityHyperelasticityImage* previous,
                                          ElasticityHyperelasticityImage& current, int step,
                                          const CorrectionTests& tests) {
            if (tests.timeStep())
                correction.solveTimeStepCorrectionCG(previous, current, context, *keywords, step, stopEnvironment,
                                                     work);
            else
                correction.solveCorrectionCG(previous, current, context, *keywords, tests.zeroLoadSuppressed,
                                             tests.loadCase, *tests.finishedSolves, step, stopEnvironment, work);
        };
    }
    if (newtonCorrection && bicgFields.Ap)
        newtonCorrectionSolve = [&](ElasticityHyperelasticityImage& correction,
                                    ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                                    int step, const CorrectionTests& tests) {
            if (tests.timeStep())
                correction.solveTimeStepCorrectionBiCGSTAB(previous, current, context, *keywords, step,
                                                           stopEnvironment, bicgFields);
            else
                correction.solveCorrectionBiCGSTAB(previous, current, context, *keywords, tests.zeroLoadSuppressed,
                                                   tests.loadCase, *tests.finishedSolves, step, stopEnvironment,
                                                   bicgFields);
        };
    if (newtonCorrection && slowCGAuxiliary)
        newtonCorrectionSolve = [&](ElasticityHyperelasticityImage& correction,
                                    ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current,
                                    int step, const CorrectionTests& tests) {
            if (tests.timeStep())
                solveTimeStepCorrectionSlowCG(correction, *slowCGAuxiliary, previous, current, context, *keywords,
                                              step, stopEnvironment);
            else
                solveCorrectionSlowCG(correction, *slowCGAuxiliary, previous, current, context, *keywords,
                                      tests.zeroLoadSuppressed, tests.loadCase, *tests.finishedSolves, step,
                                      stopEnvironment);
        };
    // Finite-strain steps under CG: Newton steps with conjugate-gradient
    // corrections on the CG fields, the correction in a field of its own.
    FiniteStrainCorrectionSolve finiteStrainCorrectionSolve;
    if (needsSolve && finiteStrain && cgFields.iterate) {
        ElasticityHyperelasticityImage* offset =
            cgFields.constantPart != nullptr ? cgFields.constantPart : finiteStrainOffset.get();
        const CorrectionCGFields work{cgFields.iterate, cgFields.direction, cgFields.residual, offset};
        if (!work.product->plansCreated())
            work.product->createPlans(keywords->getPlannerFlag());
        finiteStrainCorrectionSolve = [&, work](ElasticityHyperelasticityImage& correction,
                                                ElasticityHyperelasticityImage& base, int step) {
            solveFiniteStrainCorrectionCG(correction, base, context, *keywords, step, stopEnvironment, work);
        };
    }
    // BiCGSTAB and slowCG: Newton steps with their corrections, as CG.
    if (needsSolve && finiteStrain && bicgFields.Ap) {
        finiteStrainIncrement->createPlans(keywords->getPlannerFlag());
        BiCGStabFields work = bicgFields;
        if (work.e0 == nullptr)
            work.e0 = finiteStrainOffset.get();
        finiteStrainCorrectionSolve = [&, work](ElasticityHyperelasticityImage& correction,
                                                ElasticityHyperelasticityImage& base, int step) {
            solveFiniteStrainCorrectionBiCGSTAB(correction, base, context, *keywords, step, stopEnvironment, work);
        };
    }
    if (needsSolve && finiteStrain && slowCGAuxiliary) {
        finiteStrainIncrement->createPlans(keywords->getPlannerFlag());
        finiteStrainCorrectionSolve = [&](ElasticityHyperelasticityImage& correction,
                                          ElasticityHyperelasticityImage& base, int step) {
            solveFiniteStrainCorrectionSlowCG(correction, *slowCGAuxiliary, base, context, *keywords, step,
                                              stopEnvironment);
        };
    }
    // NeumannSeries under Newton-Raphson: fixed-point corrections (the
    // accelerated ones with input/Solution/accelerateWithEyreMilton).
    if (needsSolve && finiteStrain && !finiteStrainCorrectionSolve && keywords->getLinearizeWithNR() &&
        keywords->getIterativeMethod() == "NeumannSeries") {
        finiteStrainIncrement->createPlans(keywords->getPlannerFlag());
        finiteStrainCorrectionSolve = [&](ElasticityHyperelasticityImage& correction,
                                          ElasticityHyperelasticityImage& base, int step) {
            solveNewtonIncrementNeumannSeries(correction, base, context, *keywords, step, stopEnvironment);
        };
    }
    // Every field is planned: the next run on this machine reuses the plans.
    if (!wisdomFile.empty())
        saveFftWisdom(wisdomFile);
    std::function<void(std::ofstream&, int)> stepAverages;
    // The force, and the strain it causes, follow the load fraction of the
    // step when they are scaled.
    const bool scaledForce =
        externalForce && keywords->getScaleExternalForce() && keywords->getNumberOfTimeSteps() > 1;
    const auto scaleExternalForce = [&](int step) {
        watches[RunPhase::ExternalForce].start();
        const double factor = externalForceScaleFactor(*keywords, step, firstStep);
        for (FFTImage* image : {static_cast<FFTImage*>(externalForce.get()), &bodyForce, &bodyForceSpectrum})
            for (std::uint64_t i = 0; i < image->size(); ++i)
                (*image)[i] *= factor;
        watches[RunPhase::ExternalForce].stop();
    };
    // The laws read the temperature pair of the field they act on, and the
    // Krylov solves apply the scheme step to their work fields: those carry
    // the solution's pair, as do the finite-strain correction and offset.
    const auto setTemperatureChanges = [&](double start, double end) {
        solution->updateElasticity(start, end);
        for (const std::string& name : fields.workFieldNames())
            if (const std::shared_ptr<ElasticityHyperelasticityImage> work = fields.slot(name))
                work->updateElasticity(start, end);
        for (ElasticityHyperelasticityImage* extra :
             {krylovStepCorrection.get(), finiteStrainIncrement.get(), finiteStrainOffset.get()})
            if (extra)
                extra->updateElasticity(start, end);
    };
    // Only a run that can be resumed keeps the state: several steps with VTI
    // result files.
    const bool keepResumeState = needsSolve &&
                                 ((smallStrainNonlinear && (!familyNonlinear || nonlinearStrainRun) &&
                                   !stateOutsideFiles) ||
                                  linearStateRun) &&
                                 hasResumeStateName && keywords->getNumberOfTimeSteps() > 1 && keywords->writeVtk() &&
                                 extensionOf(keywords->getSolutionVtkFileName()) == "vti";
    // Commits the resumed solution with the step length and temperature
    // changes the uninterrupted run commits it with.
    const auto commitResumed = [&](int step) {
        watches[RunPhase::InternalVariables].start();
        for (const SmallStrainLaw& entry : context.lawStorage)
            entry.law->setTimeIncrement(keywords->getTimeStepWidth(step - 1));
        solution->updateInternalVariables(previousStep ? *previousStep : *solution, false, context);
        if (familyNonlinear)
            restoreStepStart(*keywords, step, materials, resumedAuxiliary());
        commitResumedSolution = false;
        watches[RunPhase::InternalVariables].stop();
    };
    // The homogenisation from each case's field while it is in the buffer
    // (LoadCaseSums), decided as each step begins, before its finished
    // cases are skipped. A case an earlier run finished counts with its
    // record; with a stored solution instead (an earlier run that kept
    // them) the step keeps the stored solutions; with neither the case has
    // lost what it left and is solved again.
    // An eigenstrain, thermal strain or body force acts in every case: the
    // cases are taken less the step's solution, as under a load.
    LoadCaseSums caseSums(*keywords, restartFile, storedFieldFile, thermalActive || eigenstrainActive || externalForce);
    int caseSumsStep = -1;
    bool caseSumsInMemory = false;
    const auto homogeniseInMemory = [&](int step) {
        if (caseSumsStep == step)
            return caseSumsInMemory;
        caseSumsStep = step;
        caseSums.clear();
        const bool newtonCases = newtonCorrection && !keywords->getUsingLinearizedMaterialLawForHomogenization();
        const bool caseFieldOutput = keywords->writeZur() || keywords->writeVtk() || keywords->getDeformGeometry();
        caseSumsInMemory =
            !newtonCases && LoadCaseSums::applies(*solution, context, *keywords, caseFieldOutput);
        if (!caseSumsInMemory)
            return false;
        std::vector<std::string> lost;
        for (int k = 0; k <= 6; ++k) {
            const std::string marker = getFinishedFileName(*keywords, k, Companion::None);
            if (!keywords->computeLoadCase(k) || !std::filesystem::exists(marker) || caseSums.readRecord(k))
                continue;
            if (std::filesystem::exists(restartFile(k))) {
                caseSums.clear();
                caseSumsInMemory = false;
                return false;
            }
            lost.push_back(marker);
        }
        for (const std::string& marker : lost)
            std::filesystem::remove(marker);
        for (int k = 0; k <= 6; ++k)
            if (keywords->computeLoadCase(k)) {
                remember(caseSums.recordFile(k));
                remember(caseSums.dualFile(k));
            }
        return true;
    };
    routines.beginStep = [&](int step) {
        handStep(step);
        if (needsSolve && keywords->getWriteEffectiveMatrix())
            homogeniseInMemory(step);
    };
    // A step after the first chooses the reference medium anew from the laws
    // at the state it starts from (a finite-strain law's tangent changes with
    // the gradient); the force's strain in the medium goes with it.
    const auto chooseStepReferenceMaterial = [&] {
        watches[RunPhase::IterativeSolver].stop();
        watches[RunPhase::ReferenceMaterial].start();
        if (finiteStrain)
            static_cast<DeformationGradientImage&>(*solution).setupReferenceMaterial(context, *keywords, std::cout);
        else if (dynamic_cast<PolarizationEigenstrainImage*>(solution.get()))
            setupPolarizationReferenceMaterial(context, *keywords, std::cout);
        else
            setupReferenceMaterial(context, *keywords, std::cout);
        watches[RunPhase::ReferenceMaterial].stop();
        const ReferenceMaterial& after = context.reference;
        const ReferenceMaterial& before = previousReferenceMaterial;
        const bool changed = before.lambda0 != after.lambda0 || before.mu0 != after.mu0 ||
                             before.lambdaHourglass != after.lambdaHourglass ||
                             before.muHourglass != after.muHourglass;
        if (changed && externalForce) {
            watches[RunPhase::ExternalForce].start();
            externalForce->createPlans(keywords->getPlannerFlag());
            bodyForce.createPlans(keywords->getPlannerFlag());
            externalForce->forwardFFT();
            buildBodyForceStrain();
            externalForce->backwardFFT();
            externalForce->destroyPlans();
            bodyForce.destroyPlans();
            watches[RunPhase::ExternalForce].stop();
        }
        watches[RunPhase::IterativeSolver].start();
    };
    // The step's solution as the homogenisation and the next step read it
    // back (the outputs may turn the field into its dual).
    const auto saveStepState = [&] {
        if (finiteStrain)
            static_cast<DeformationGradientImage&>(*solution)
                .saveStepRestartData(context, storedFieldFile, keywords->getWriteEffectiveMatrix(),
                                     fieldSettings.allLinear);
        else if (auto* elasticity = dynamic_cast<ElasticityImage*>(solution.get()))
            elasticity->saveStepRestartData(context, storedFieldFile, previousStep,
                                            keywords->getWriteEffectiveMatrix(), fieldSettings.allLinear);
        else
            solution->saveSolutionForStep(*keywords);
        remember(restartFile(-1));
    };
    if (needsSolve) {
        routines.solveStep = [&](int step) {
            if (step > firstStep && keepResumeState && familyNonlinear)
                keepStepStart(*keywords, step - 1, materials, resumedAuxiliary());
            if (scaledForce)
                scaleExternalForce(step);
            watches[RunPhase::IterativeSolver].start();
            if (solution->applyPendingUpdate() && step > firstStep && schemeTransform) {
                schemeTransform->copyValuesFrom(*solution);
                schemeTransform->forwardFFT();
            }
            // The commits below finish the step before: its laws see its
            // number and length until the solve.
            if (step > 0)
                handStep(step - 1);
            // The laws evaluate from F = I of their committed state: the
            // previous step's solution (in the buffer now) becomes that state.
            if (commitBeforeNextStep) {
                solution->updateInternalVariables(*solution, true, context);
                commitBeforeNextStep = false;
            }
            // With the effective matrix the solution is committed before the
            // previous step's load cases, at that step's temperature changes.
            if (commitResumedSolution && keywords->getWriteEffectiveMatrix()) {
                setTemperatureChanges(keywords->getTemperatureChange(keywords->getTime(step - 1)),
                                      keywords->getTemperatureChange(keywords->getTime(step)));
                commitResumed(step);
            }
            // The laws read the step's two temperature changes, not its times.
            setTemperatureChanges(keywords->getTemperatureChange(keywords->getTime(step)),
                                  keywords->getTemperatureChange(keywords->getTime(step + 1)));
            if (commitResumedSolution)
                commitResumed(step);
            if (auto* family = dynamic_cast<PolarizationEigenstrainImage*>(solution.get())) {
                const double t = keywords->getTemperatureChange(keywords->getTime(step + 1));
                family->setTemperatureChanges(t, t);
            }
            if (step > firstStep &&
                keepPreviousReferenceMaterial(step, firstStep, keywords->getUpdateReferenceMaterial(),
                                              context.reference, previousReferenceMaterial))
                chooseStepReferenceMaterial();
            // Where the previous step's field is the solution itself, the
            // step starts from it scaled by the load's ratio of the new
            // step's time to the previous one's.
            if (step > 0 && keywords->sharesOldField() && keywords->getExtrapolation() != ExtrapolationType::None) {
                std::vector<double> factors(std::size_t(keywords->getLoadSize()), 1.0);
                keywords->getLoadScalingFactors(keywords->getTime(step + 1), keywords->getTime(step), factors.data());
                solution->scaleComponents(factors.data());
            }
            const ExtrapolationType x = keywords->getExtrapolation();
            // The predictors of a previous step's field of its own: scaled by
            // the load's ratio, or extrapolated from the last two solutions
            // unless the load cases of the step before took the previous
            // field for their own start.
            const bool ownPrevious = step > 0 && !keywords->sharesOldField();
            const bool extrapolates = ownPrevious && x != ExtrapolationType::None &&
                                      x != ExtrapolationType::Linear &&
                                      (!keywords->getWriteEffectiveMatrix() || step == firstStep);
            const auto scaleByLoadRatio = [&] {
                std::vector<double> factors(std::size_t(keywords->getLoadSize()), 1.0);
                keywords->getLoadScalingFactors(keywords->getTime(step + 1), keywords->getTime(step),
                                                factors.data());
                solution->scaleComponents(factors.data());
            };
            // The previous field takes the newer solution in the same pass.
            const auto extrapolateFrom = [&](ElasticityHyperelasticityImage& old) {
                std::vector<double> factors(std::size_t(keywords->getLoadSize()), 1.0);
                keywords->getLoadExtrapolationFactors(keywords->getTime(step + 1), keywords->getTime(step),
                                                      keywords->getTime(step - 1), factors.data());
                solution->relax(old, factors.data());
            };
            if (nonlinear) {
                if (extrapolates && previousStep) {
                    // The laws commit the step before from the two fields as
                    // they stand, before the extrapolation moves them.
                    prepareNonlinearStep(*solution, previousStep, context, *keywords, firstStep, step);
                    extrapolateFrom(*previousStep);
                } else {
                    beginNonlinearStep(*solution, previousStep, context, *keywords, firstStep, step);
                    if (ownPrevious && previousStep && x != ExtrapolationType::None)
                        scaleByLoadRatio();
                }
            } else if (ElasticityHyperelasticityImage* old = fields.slot("E_old").get();
                       ownPrevious && old != nullptr && old != solution.get()) {
                if (extrapolates)
                    extrapolateFrom(*old);
                else {
                    old->copyValuesFrom(*solution);
                    if (x != ExtrapolationType::None)
                        scaleByLoadRatio();
                }
            }
            // The second field of the polarization family is carried over as it is.
            ElasticityHyperelasticityImage* hat = fields.slot("EHat").get();
            ElasticityHyperelasticityImage* hatOld = fields.slot("EHat_old").get();
            if (ownPrevious && hat != nullptr && hatOld != nullptr && hat != hatOld)
                hatOld->copyValuesFrom(*hat);
            handStep(step);
            if (nonlinear) {
                if (stepCorrection && cgFields.iterate)
                    solution->solveTimeStepCGNonlinear(previousStep, *stepCorrection, context, *keywords, firstStep,
                                                       step, stopEnvironment, cgCorrectionWork);
                else if (stepCorrection && bicgFields.Ap)
                    solution->solveTimeStepBiCGSTABNonlinear(previousStep, *stepCorrection, context, *keywords,
                                                             firstStep, step, stopEnvironment, bicgFields);
                else if (stepCorrection && slowCGAuxiliary)
                    solveTimeStepSlowCGNonlinear(*solution, previousStep, *stepCorrection, *slowCGAuxiliary, context,
                                                 *keywords, firstStep, step, stopEnvironment);
                else if (newtonCorrection)
                    solveNewtonRaphson(*solution, previousStep, *newtonCorrection, context, *keywords, firstStep, step,
                                       stopEnvironment, newtonCorrectionSolve);
                else
                    solveNonlinearNeumannSeries(*solution, previousStep, context, *keywords, step, stopEnvironment);
            } else if (finiteStrainCorrectionSolve)
                solveFiniteStrainNewtonRaphson(*solution, *finiteStrainIncrement, context, *keywords, firstStep,
                                               step, stopEnvironment, finiteStrainCorrectionSolve);
            else if (cgFields.iterate)
                solution->solveTimeStepCGLinear(context, *keywords, fieldSettings.allLinear, step, stopEnvironment,
                                                cgFields);
            else if (bicgFields.Ap)
                solution->solveTimeStepBiCGSTABLinear(context, *keywords, fieldSettings.allLinear, step,
                                                      stopEnvironment, bicgFields);
            else if (slowCGAuxiliary)
                solveTimeStepSlowCGLinear(*solution, *slowCGAuxiliary, context, *keywords, step, stopEnvironment);
            else
                solveLinearNeumannSeries(*solution, context, *keywords, step, stopEnvironment);
            // The next solve draws its convergence chart afresh.
            ElasticityLaplaceStokesBrinkmanImage::logProgressResetGraph();
            // The step's results are taken at the state the step began
            // from; the next step commits this solution first.
            commitBeforeNextStep = finiteStrainHistory;
            // Before the step's own files: a run stopped while writing them
            // resumes from this state or an earlier one.
            if (keepResumeState)
                writeResumeState(*keywords, step, *solution, materials, resumedAuxiliary());
            saveStepState();
            watches[RunPhase::IterativeSolver].stop();
        };
        // Written with the step's files, under their lock.
        stepAverages = [&](std::ofstream& matrixFile, int step) {
            if (keywords->getAverageInternalVariables()) {
                watches[RunPhase::AveragingInternalVariables].start();
                openEffectiveMatrixFile(matrixFile, *keywords, step, heading);
                writeInternalVariableAverages(matrixFile, context, *geometry);
                watches[RunPhase::AveragingInternalVariables].stop();
            }
            if (keywords->getMinMaxInternalVariables()) {
                watches[RunPhase::MinMaxInternalVariables].start();
                openEffectiveMatrixFile(matrixFile, *keywords, step, heading);
                writeInternalVariableMinMax(matrixFile, context, *geometry);
                watches[RunPhase::MinMaxInternalVariables].stop();
            }
            if (keywords->getAverageStrainStress() && finiteStrain) {
                watches[RunPhase::AveragingStrainStress].start();
                openEffectiveMatrixFile(matrixFile, *keywords, step, heading);
                std::vector<double> fractions;
                for (std::uint64_t count : colours.voxelCounts)
                    fractions.push_back(double(count) / double(solution->voxelCount()));
                // The formulation made the solution a deformation-gradient field.
                auto& gradient = static_cast<DeformationGradientImage&>(*solution);
                writeFiniteStrainAverages(matrixFile, gradient.computeAverageStrainStress(context, *keywords),
                                          colours.present, fractions);
                watches[RunPhase::AveragingStrainStress].stop();
            } else if (keywords->getAverageStrainStress()) {
                watches[RunPhase::AveragingStrainStress].start();
                openEffectiveMatrixFile(matrixFile, *keywords, step, heading);
                // The small-strain formulations made the solution a strain, stress,
                // polarization or eigenstrain field.
                const StrainStressAverages averages = static_cast<ElasticityImage&>(*solution).computeAverageStrainStress(
                    context, *keywords, previousStep);
                const bool strain = solution->isStrainBased();
                std::vector<double> fractions;
                const double voxels = double(solution->voxelCount());
                for (std::uint64_t count : colours.voxelCounts)
                    fractions.push_back(double(count) / voxels);
                writeStrainStressAverages(matrixFile, strain ? "Strain" : "Stress", averages, colours.present, fractions);
                watches[RunPhase::AveragingStrainStress].stop();
            }
            if (keywords->getAverageSurfaceForces()) {
                watches[RunPhase::AveragingStrainStress].start();
                openEffectiveMatrixFile(matrixFile, *keywords, step, heading);
                // Each formulation's own faces: the deformation-gradient field
                // is no small-strain field (its forces come from S of F).
                if (finiteStrain)
                    VoigtMatrix::writeSurfaceForces(
                        matrixFile, static_cast<DeformationGradientImage&>(*solution).computeAverageSurfaceForces(
                                        context, context.lengths));
                else
                    VoigtMatrix::writeSurfaceForces(
                        matrixFile, static_cast<ElasticityImage&>(*solution).computeAverageSurfaceForces(context));
                watches[RunPhase::AveragingStrainStress].stop();
            }
        };
        routines.solveLoadCase = [&](int step, int loadCase, int finishedCases) {
            watches[RunPhase::IterativeSolver].start();
            // Not from what the averages or the homogenisation left in the buffer.
            solution->ensureSolutionInBuffer();
            if (solvedCasesStep != step) {
                solvedCasesStep = step;
                solvedCases = 0;
                // The laws commit the step's solution before its load cases, at
                // the step's temperature changes, not those of the first case.
                if (nonlinear) {
                    solution->updateInternalVariables(previousStep ? *previousStep : *solution, false, context);
                    if (previousStep)
                        previousStep->copyValuesFrom(*solution);
                }
            }
            if (auto* family = dynamic_cast<PolarizationEigenstrainImage*>(solution.get())) {
                // The thermal case raises the step's temperature change by the increment.
                const double t = keywords->getTemperatureChange(keywords->getTime(step + 1));
                family->setTemperatureChanges(
                    t, t + (loadCase == 6 ? keywords->getMacroscopicTemperatureChangeIncrement() : 0.0));
            } else if (keywords->getComputeThermalExpansion() && !finiteStrain) {
                // The strain and stress laws see the end of the pair: the
                // cases start from the committed step end, and a pair from
                // the step's start would add the step's change once more.
                const double t = keywords->getTemperatureChange(keywords->getTime(step + 1));
                setTemperatureChanges(t,
                                      t + (loadCase == 6 ? keywords->getMacroscopicTemperatureChangeIncrement() : 0.0));
            }
            int finished = solvedCases + finishedCases;
            // A body force loads every case besides its increment, as a
            // temperature change does: the case starts from the field and the
            // homogenisation takes the step's solution off.
            const bool baseFlag = thermalActive || eigenstrainActive || externalForce || !fieldSettings.allLinear;
            const bool newtonCase = newtonCorrection && !keywords->getUsingLinearizedMaterialLawForHomogenization();
            // A case starts from the step's solution. From the case before,
            // whose mean has the same norm (yy to zz, yz to xz, xz to xy), the
            // first step keeps the field's norm to rounding: the reference of
            // the Simple and Stress tests is then rounding noise, and whether
            // the case passes at once with the previous case's fluctuation or
            // iterates depends on how the transforms round. Linear cases
            // under no load and nothing else start from the zero load anyway.
            const bool fromStepSolution = !dynamic_cast<PolarizationEigenstrainImage*>(solution.get()) &&
                                          (!fieldSettings.allLinear || !loadZero || baseFlag);
            // The family's nonlinear cases subtract the step's stored fields too.
            if ((fromStepSolution || newtonCase || familyNonlinear) && !solution->loadCaseMode()) {
                // A step left unsolved (no load) has no file to restore the start from.
                if (solution->stepFile().empty()) {
                    // With its dual, which the homogenisation subtracts as a base.
                    if (auto* elasticity = dynamic_cast<ElasticityImage*>(solution.get()))
                        elasticity->saveStepRestartData(context, storedFieldFile, previousStep, true,
                                                        fieldSettings.allLinear);
                    else
                        solution->setStepFile(restartFile(-1), true);
                    remember(restartFile(-1));
                } else {
                    solution->flushPendingStepSave();
                }
            }
            const auto toCaseStart = [&] {
                if (fromStepSolution && solution->loadCaseMode())
                    solution->restoreStepSolution();
                else
                    solution->ensureSolutionInBuffer();
            };
            toCaseStart();
            if (newtonCase) {
                if (!solveLoadCaseNewtonRaphson(*solution, previousStep, *newtonCorrection, context, *keywords,
                                                baseFlag, loadCase, finished, firstStep, step, stopEnvironment,
                                                newtonCorrectionSolve)) {
                    // Back to the case's start state, then the fixed point.
                    toCaseStart();
                    if (fieldSettings.allLinearInGeometry)
                        solveLoadCaseNeumannSeriesLinear(*solution, context, *keywords, baseFlag, loadCase, finished,
                                                         step, stopEnvironment);
                    else
                        solveLoadCaseNeumannSeriesNonlinear(*solution, previousStep, context, *keywords, baseFlag,
                                                            loadCase, finished, step, stopEnvironment);
                }
            } else if (nonlinear && bicgFields.Ap)
                solution->solveLoadCaseBiCGSTABNonlinear(previousStep, context, *keywords, baseFlag,
                                                         fieldSettings.allLinear, loadCase, finished, step,
                                                         stopEnvironment, bicgFields);
            else if (nonlinear && slowCGAuxiliary)
                solveLoadCaseSlowCGNonlinear(*solution, *slowCGAuxiliary, previousStep, context, *keywords, baseFlag,
                                             loadCase, finished, step, stopEnvironment);
            else if (nonlinear && cgFields.iterate)
                solution->solveLoadCaseLinearizedCG(previousStep, context, *keywords, baseFlag,
                                                    fieldSettings.allLinear, loadCase, finished, step, stopEnvironment,
                                                    cgFields);
            else if (nonlinear)
                solveLoadCaseNeumannSeriesNonlinear(*solution, previousStep, context, *keywords, baseFlag, loadCase,
                                                    finished, step, stopEnvironment);
            else if (cgFields.iterate)
                solution->solveLoadCaseCG(context, *keywords, baseFlag, fieldSettings.allLinear, loadCase, finished,
                                          step, stopEnvironment, cgFields);
            else if (lsqrFields.work)
                solution->solveLoadCaseLSQR(context, *keywords, baseFlag, fieldSettings.allLinear, loadCase,
                                            finished, step, stopEnvironment, lsqrFields);
            else if (minresFields.work)
                solution->solveLoadCaseMINRES(context, *keywords, baseFlag, fieldSettings.allLinear, loadCase,
                                              finished, step, stopEnvironment, minresFields);
            else if (bicgFields.Ap)
                solution->solveLoadCaseBiCGSTABLinear(context, *keywords, baseFlag, fieldSettings.allLinear,
                                                      loadCase, finished, step, stopEnvironment, bicgFields);
            else if (slowCGAuxiliary)
                solveLoadCaseSlowCGLinear(*solution, *slowCGAuxiliary, context, *keywords, baseFlag, loadCase,
                                          finished, step, stopEnvironment);
            else
                solveLoadCaseNeumannSeriesLinear(*solution, context, *keywords, baseFlag, loadCase, finished, step,
                                                 stopEnvironment);
            ++solvedCases;
            ElasticityLaplaceStokesBrinkmanImage::logProgressResetGraph();
            watches[RunPhase::IterativeSolver].stop();
            // The case's state for the homogenisation.
            watches[RunPhase::TemporaryFiles].start();
            if (homogeniseInMemory(step)) {
                caseSums.addCase(static_cast<ElasticityImage&>(*solution), context, loadCase);
                solution->keepLoadCaseSolutionInBuffer();
            } else if (finiteStrain)
                static_cast<DeformationGradientImage&>(*solution)
                    .saveLoadCaseRestartData(context, storedFieldFile, fieldSettings.allLinearInGeometry, loadCase);
            else if (auto* elasticity = dynamic_cast<ElasticityImage*>(solution.get()))
                elasticity->saveLoadCaseRestartData(context, storedFieldFile, previousStep,
                                                    fieldSettings.allLinearInGeometry, loadCase);
            else
                solution->saveLoadCaseSolution(*keywords, loadCase);
            remember(restartFile(loadCase));
            watches[RunPhase::TemporaryFiles].stop();
            if (keywords->getCalculateResiduum()) {
                // The residuum takes the buffer for the stress: a case kept
                // only there gets its file to come back from first.
                if (homogeniseInMemory(step))
                    solution->saveLoadCaseSolution(*keywords, loadCase);
                std::cout << "relative Residuum = "
                          << (finiteStrain ? finiteStrainRelativeResiduum(
                                                 static_cast<DeformationGradientImage&>(*solution), context)
                                           : relativeDivergence(*solution, context, previousStep))
                          << std::endl;
            }
        };
        // The thermal case, solved or skipped, hands the fields back with the
        // step's own temperature changes.
        routines.endThermalCase = [&](int step) {
            const double start = keywords->getTemperatureChange(keywords->getTime(step));
            const double end = keywords->getTemperatureChange(keywords->getTime(step + 1));
            if (auto* family = dynamic_cast<PolarizationEigenstrainImage*>(solution.get()))
                family->setTemperatureChanges(end, end);
            else if (!finiteStrain)
                setTemperatureChanges(start, end);
        };
        routines.homogenise = [&](std::ofstream& matrixFile, int step) {
            watches[RunPhase::Homogenization].start();
            openEffectiveMatrixFile(matrixFile, *keywords, step, heading);
            for (int k = 0; k < 6; ++k)
                if (keywords->computeLoadCase(k))
                    remember(restartFile(k));
            writeEffectiveMatrices(matrixFile, *solution, context, *keywords, step, restartFile,
                                   thermalActive || eigenstrainActive || externalForce, storedFieldFile,
                                   homogeniseInMemory(step) ? &caseSums : nullptr);
            watches[RunPhase::Homogenization].stop();
        };
    }
    StepOutputWriters writers;
    if (needsSolve) {
        if (finiteStrain)
            writers = finiteStrainStepWriters(static_cast<DeformationGradientImage&>(*solution), context, *keywords,
                                              *geometry, externalForce.get(), nonlinearLawsQualify);
        else
            writers = smallStrainStepWriters(*solution, context, *keywords, *geometry, externalForce.get(),
                                             previousStep, nonlinearLawsQualify);
        // Each writer under the stopwatch of its kind.
        const auto timed = [&](RunPhase phase, auto write) {
            return [&watches, phase, write](auto&&... arguments) {
                watches[phase].start();
                write(arguments...);
                watches[phase].stop();
            };
        };
        writers.writeZur = timed(RunPhase::OutputZUR, writers.writeZur);
        writers.writeVtk = timed(RunPhase::OutputVTK, writers.writeVtk);
        writers.deformGeometry = timed(RunPhase::Deformation, writers.deformGeometry);
        writers.writeDeformedZur = timed(RunPhase::OutputZUR, writers.writeDeformedZur);
        writers.writeDeformedVtk = timed(RunPhase::OutputVTK, writers.writeDeformedVtk);
    }
    // Steps that nothing loads are not solved; the loop still writes their
    // outputs when there are several.
    const bool stepsSolved = !loadZero || eigenstrainActive || thermalActive || loopFlags.externalForce;
    routines.writeStepOutputs = [&](std::ofstream& matrixFile, int step) {
        if (!needsSolve)
            return;
        if (!stepsSolved) {
            // The step keeps its state as a solved one does: the solution the
            // step before kept comes back first (its outputs left the dual).
            watches[RunPhase::TemporaryFiles].start();
            if (!solution->stepFile().empty())
                solution->applyPendingUpdate();
            saveStepState();
            watches[RunPhase::TemporaryFiles].stop();
        }
        if (keywords->getCalculateResiduum())
            std::cout << "relative Residuum = "
                      << (finiteStrain
                              ? finiteStrainRelativeResiduum(static_cast<DeformationGradientImage&>(*solution), context)
                              : relativeDivergence(*solution, context, previousStep))
                      << std::endl;
        StepOutputWriters withAverages = writers;
        withAverages.writeAverages = [&] { stepAverages(matrixFile, step); };
        writeStepOutputs(*keywords, step, nonlinearLawsQualify, withAverages);
        // A run stopped from here on resumes at this step at the earliest
        // (the lock of the next step's unfinished files takes one step more
        // back than those files): that needs the states of step - 2 on.
        if (keepResumeState && step >= 3)
            removeResumeState(*keywords, step - 3, materials);
    };
    // Field files per load case only for a pure homogenisation run.
    const bool loadCaseFiles =
        keywords->getNumberOfTimeSteps() == 1 && loadZero && !eigenstrainActive && !thermalActive;
    routines.writeLoadCaseOutputs = [&](int step, int loadCase) {
        if (!needsSolve || !loadCaseFiles)
            return;
        writeLoadCaseOutputs(*keywords, step, loadCase, nonlinearLawsQualify, writers);
    };
    routines.writeCostsAndBounds = [&](std::ofstream& matrixFile, int step) {
        if (keywords->getWriteNumberOfMatrixVectorProductsAndNewtonRaphsonSteps()) {
            openEffectiveMatrixFile(matrixFile, *keywords, step, heading);
            VoigtMatrix::writeComputationalCosts(matrixFile,
                                                 ElasticityHyperelasticityImage::getOperatorApplicationCount(),
                                                 ElasticityHyperelasticityImage::getNewtonRaphsonStepCount());
        }
        // The counters are per step.
        ElasticityHyperelasticityImage::resetOperatorApplicationCount();
        ElasticityHyperelasticityImage::resetNewtonRaphsonStepCount();
        if (keywords->getVoigtReussBounds()) {
            watches[RunPhase::VoigtReussBounds].start();
            openEffectiveMatrixFile(matrixFile, *keywords, step, heading);
            writeVoigtReussBounds(matrixFile, materials, colours, keywords->usesMethodVoigt(),
                                  keywords->usesMethodReuss());
            watches[RunPhase::VoigtReussBounds].stop();
        }
    };
    if (resumesFromState) {
        readResumeState(*keywords, firstStep, *solution, previousStep, materials, resumedAuxiliary());
        // As the uninterrupted run remakes the kept transform after the
        // step before's load cases.
        if (schemeTransform) {
            schemeTransform->copyValuesFrom(*solution);
            schemeTransform->forwardFFT();
        }
        // A linear law has nothing to commit.
        commitResumedSolution = smallStrainNonlinear;
    }
    routines.endStep = [&](int step) {
        currentRecord().record.finishedSteps = step + 1;
        writeRunRecord(currentRecord().path, currentRecord().record);
    };
    runStepLoop(*keywords, loopFlags, routines, std::cout);
    // The new results are all in place: what is left of older runs goes.
    // A resumed run wrote only its own steps and keeps the others.
    if (firstStep == 0)
        removeOldOutputs(*keywords, outputPrefix(), [](const std::string& path) { return replacedByThisRun(path); });
    currentRecord().record.status = "finished";
    writeRunRecord(currentRecord().path, currentRecord().record);

    RuntimeReportRecord record;
    record.threadCount = threadCount;
    if (solution)
        record.fftMilliseconds = solution->getFftMilliseconds();
    record.iterations = static_cast<int>(iterationCount());
    // The report's estimate is the material table's formula where it covers
    // the method; the log map's is what the field storage counted.
    if (hasAnalyticMemoryEstimate(keywords->getIterativeMethod()))
        record.analyticEstimateKB = materials.estimateMemoryKB(*keywords, *geometry);
    RunEndHooks hooks;
    hooks.allocatedStorageBytes = [] { return trackedMemoryBytes; };
    hooks.releaseFftPlans = [&] {
        // Every plan of the run goes before the library's clean-up, which
        // frees the planner data that destroying a plan still reads (a
        // measured plan's twiddles): a plan destroyed afterwards, by a field
        // going out of scope or by the static operator's scratch, is a read
        // of freed memory at exit.
        const bool planned = solution && solution->plansCreated();
        fields.destroyPlans();
        for (FFTImage* image : {static_cast<FFTImage*>(finiteStrainIncrement.get()),
                                static_cast<FFTImage*>(finiteStrainOffset.get()),
                                static_cast<FFTImage*>(krylovStepCorrection.get()),
                                static_cast<FFTImage*>(externalForce.get()), &bodyForce, &bodyForceSpectrum})
            if (image && image->plansCreated())
                image->destroyPlans();
        NodalGreenOperator::shared().releaseScratch();
        if (planned)
            cleanupFftThreads();
    };
    hooks.removeRestartFiles = [&] {
        RestartCleanup cleanup;
        cleanup.allLinear = fieldSettings.allLinear;
        cleanup.allLinearInGeometry = fieldSettings.allLinearInGeometry;
        cleanup.eigenstrainOrThermal = thermalActive || eigenstrainActive;
        removeRestartFiles(*keywords, cleanup);
        // Also the states of solves the rule above does not name (a body
        // force on a single unloaded step).
        for (const std::string& name : restartFiles)
            if (std::filesystem::exists(name))
                std::filesystem::remove(name);
        if (keepResumeState)
            for (int step = 0; step < keywords->getNumberOfTimeSteps(); ++step)
                removeResumeState(*keywords, step, materials);
    };
    hooks.writeToConsole = [](const std::string& text) { stdoutLogger.writeToConsole(text); };
    std::fflush(stdout);
    std::cout.flush();
    finishSolvingRun(watches, record, hooks, stdout);
    solution.reset();
    fields.release();
    std::fflush(stdout);
    runFinished = true;
    return 0;
}

}  // namespace

// The deck's voxel lengths replace those of the structure file.
void Keywords::applyVoxelLength(Geometry& geometry) const
{
    const double x = getResolutionX(), y = getResolutionY(), z = getResolutionZ();
    std::cout << "Resolution of original geometry will be set to " << x << "x" << y << "x" << z << std::endl;
    geometry.setResolution(x, y, z);
    geometry.voxelLength = {x, y, z};
}

int runSolverProgram(int argc, char** argv)
{
    // The process layer may take its own arguments off the command line.
    int provided = 0;
    mpiInitThread(&argc, &argv, 0, &provided);
    if (argc != 2) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "") << " pde-file" << std::endl;
        return 1;
    }
    installSignalHandlers();
    const std::string deckPath = argv[1];
    int code = 0;
    try {
        code = runDeck(deckPath);
    } catch (const FatalInputError& e) {
        // A stop request or a limit that wrote its own line ends without text.
        if (*e.what() != '\0')
            std::cerr << e.what() << std::endl;
        code = e.exitCode();
        // Only the stop file ends a run with code 0 from inside a solve: it
        // keeps its code and prints nothing, but the record may not read as
        // if the run had finished.
        if (code == 0 && *e.what() == '\0') {
            CurrentRecord& current = currentRecord();
            if (!current.path.empty()) {
                current.record.status = "stopped";
                try {
                    writeRunRecord(current.path, current.record);
                } catch (const FatalInputError& failed) {
                    std::cerr << failed.what() << std::endl;
                    code = 1;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "Memory allocation failed. You do not have enough free memory. Please close some "
                     "applications and try again."
                  << std::endl;
        code = 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        code = 1;
    }
    std::cout.flush();
    std::fflush(stdout);
    return code;
}

}  // namespace tessaro::fft
