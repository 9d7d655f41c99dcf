/*
 * Turns a solved small-strain field into what the result files need, and decides at which step a
 * run resumes. A result source bundles callbacks that evaluate the material law voxel by voxel on
 * the field's buffer; a shared file context adds internal variables, Euler angles and external
 * force; the step writers close over both. Residuum and displacement are computed in that same
 * buffer, so the solution has to be restored before strains or stresses are read again. On a
 * resume, the strains of earlier steps are read back from their VTI files and converted to the
 * solution's shear convention.
 */
#include "tools/fftsolver/driver/FieldResults.h"

#include "tools/fftsolver/driver/DeformedOutputs.h"
#include "tools/fftsolver/driver/RunControl.h"
#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/geometry/InternalVariables.h"
#include "tools/fftsolver/images/ExternalDataImage.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/Keywords.h"

#include <algorithm>
#include <cassert>
#include <memory>

namespace tessaro::fft {

void restoreSolutionToBuffer(ElasticityHyperelasticityImage& field)
{
    // The two kinds of solution come back by different routes, so the mode has to be asked first:
    // a load case is reloaded, whereas a step is rebuilt by applying the update still pending.
    if (field.loadCaseMode())
        field.ensureSolutionInBuffer();
    else
        field.applyPendingUpdate();
}

ResultSource fieldResultSourceBase(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                   const ColorImage<unsigned char>* structure)
{
    ResultSource s;
    // A field without a primary rule counts as one point per voxel with the full weight 1.
    s.weights = field.primaryRule() ? field.primaryRule()->weights : std::vector<double>{1.0};
    const SchemeContext* c = &context;
    // Both callbacks have the same signature: lower-case coordinates are the solver voxel,
    // upper-case ones the output voxel. With a structure image the output voxel decides the
    // colour, otherwise the solver voxel does, and the other triple is ignored.
    if (structure)
        s.colourOf = [structure](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t X, std::uint64_t Y,
                                 std::uint64_t Z) { return structure->at(X, Y, Z); };
    else
        s.colourOf = [c](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t,
                         std::uint64_t) { return c->colours.at(x, y, z); };
    // The callbacks hold plain pointers to the field, the context and the structure image, so
    // these must outlive the source and its copies.
    ElasticityHyperelasticityImage* f = &field;
    s.restoreSolution = [f] { restoreSolutionToBuffer(*f); };
    return s;
}

namespace {

// Engineering to tensor shears (indices 3, 4, 5) when the quantity is a strain.
void tensorShearsOf(const std::string& quantity, double* six)
{
    // Stresses have no factor in their shear components and pass unchanged; for a strain, an
    // engineering shear of 0.02 becomes the tensor shear 0.01.
    if (quantity != "Strain")
        return;
    for (int m = 3; m < 6; ++m)
        six[m] *= 0.5;
}

// Gathers the six components the buffer holds at one point. They are the solution's values only
// while the solution is in the buffer, not after a divergence or displacement has been computed
// there.
void ownValues(const ElasticityImage& field, std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
               double* six)
{
    for (std::uint64_t m = 0; m < 6; ++m)
        six[m] = field.valueAt(q, m, x, y, z);
}

}  // namespace

void primaryValueOfVoxel(ElasticityImage& field, const SchemeContext& context, unsigned char colour,
                         std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z, double* out)
{
    // The law is the solver voxel's, whatever colour the output shows; a
    // soft one is not asked.
    double own[6], response[6];
    ownValues(field, q, x, y, z, own);
    // For a soft voxel the stored values stand in for the law's response, and the member step
    // below still runs on them.
    if (ElasticityImage::softVoxel(context, x, y, z))
        std::copy(own, own + 6, response);
    else
        field.voxelPrimaryValue(context, q, x, y, z, own, response);
    // Nothing converts the shears after this call, unlike in the dual value, so its result is what
    // the files receive.
    field.voxelMemberValue(context, colour, q, x, y, z, response, out);
}

void dualValueOfVoxel(ElasticityImage& field, const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                      std::uint64_t y, std::uint64_t z, double* out)
{
    double own[6];
    ownValues(field, q, x, y, z, own);
    field.voxelDualValue(context, q, x, y, z, own, out);
    // Halves the shears when the dual quantity is the strain; with a stress as the dual quantity
    // this does nothing.
    tensorShearsOf(field.getDualFieldName(), out);
}

ResultSource smallStrainResultSource(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                     const std::string& calibration, const std::vector<std::int64_t>& referenceVoxel,
                                     const ColorImage<unsigned char>* structure,
                                     ElasticityHyperelasticityImage* previous)
{
    // The value callbacks and the displacement dereference this pointer, so the field passed in
    // has to be an ElasticityImage.
    auto* small = dynamic_cast<ElasticityImage*>(&field);
    assert(small != nullptr && "a small-strain field");
    ResultSource s = fieldResultSourceBase(field, context, structure);
    const bool strain = field.isStrainBased();
    s.primaryName = field.getFieldName();
    s.dualName = field.getDualFieldName();
    s.primaryIsStrain = strain;
    ElasticityHyperelasticityImage* f = &field;
    const SchemeContext* c = &context;
    auto* family = dynamic_cast<PolarizationEigenstrainImage*>(&field);
    // The laws of a polarization or eigenstrain answer relative to the
    // solve's reference medium.
    if (family)
        family->handOverReference(context);
    s.primaryValue = [small, c](std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                unsigned char colour,
                                double* six) { primaryValueOfVoxel(*small, *c, colour, q, x, y, z, six); };
    // The colour is dropped here because the dual value belongs to the whole solver voxel, whereas
    // the primary value is asked for one member of it.
    s.dualValue = [small, c](std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char,
                             double* six) { dualValueOfVoxel(*small, *c, q, x, y, z, six); };
    // The divergence of the stress in components 0 to 2, kept until the
    // solution returns.
    s.prepareResiduum = [f, c, previous] {
        if (f->getStateCode() != SolutionBufferState::Divergence)
            relativeDivergence(*f, *c, previous);
    };
    // The displacement of the solution's strain (engineering shears).
    std::shared_ptr<std::array<double, 6>> mean = s.displacementMean;
    // Calibration and reference voxel are captured as copies, since the caller's arguments may be
    // gone when this runs. The mean is written through the shared pointer, so copies of the source
    // see the same six values.
    s.prepareDisplacement = [small, c, calibration, referenceVoxel, mean] {
        *mean = small->computeDisplacement(calibration, referenceVoxel, *c);
    };
    s.buffer = field.pointView();
    return s;
}

ResultGrid stepResultGrid(const Keywords& keywords, const std::array<std::uint64_t, 3>& structure,
                          double voxelLength)
{
    ResultGrid grid;
    grid.voxelLength = voxelLength;
    // If neither key is set, output and bufferValues keep their defaults. For a resampled run,
    // values are buffered unless the solution is reconstructed, because a reconstruction evaluates
    // with the output voxel's own colour.
    if (keywords.getFastEstimateSolution() || keywords.getResamplingMode() != "None") {
        grid.output = structure;
        grid.bufferValues = !keywords.getReconstructSolution();
    }
    return grid;
}

namespace {

// Every variable set of the laws of the present colours, each law once, with
// its name and unit: in the order of the colours, or in the table's entry
// order where the context has it (the result files' order).
void forEachInternalVariableSet(
    const SchemeContext& context, bool entryOrdered,
    const std::function<void(InternalVariables&, const std::string& name, const std::string& unit)>& visit)
{
    // Several colours may share one law object, so laws are collected by pointer at their first
    // appearance. Colours 1, 2 and 5 with laws A, B and A give A, B, and A's variables are visited
    // once.
    std::vector<DiscretizedElasticMaterial*> laws;
    for (unsigned char colour : context.presentColours) {
        const SmallStrainLaw* entry = context.laws[colour];
        // A colour without a table entry, or with an entry that has no law, contributes no
        // variables.
        if (entry == nullptr || entry->law == nullptr)
            continue;
        if (std::find(laws.begin(), laws.end(), entry->law) == laws.end())
            laws.push_back(entry->law);
    }
    // Keeps the laws found in both lists, without repeats: present laws A, B and an entry order B,
    // C, A, B give B, A. An empty entry order leaves the order of the colours.
    if (entryOrdered && !context.entryOrder.empty()) {
        std::vector<DiscretizedElasticMaterial*> ordered;
        for (DiscretizedElasticMaterial* law : context.entryOrder)
            if (std::find(laws.begin(), laws.end(), law) != laws.end() &&
                std::find(ordered.begin(), ordered.end(), law) == ordered.end())
                ordered.push_back(law);
        laws = std::move(ordered);
    }
    for (DiscretizedElasticMaterial* law : laws) {
        std::vector<InternalVariables*> sets;
        std::vector<std::string> names, units;
        law->getOutputVariables(sets, names, units);
        // The three lists are read in parallel up to the shortest one, so a set without a name or
        // unit is not visited, and neither is a null set.
        for (std::size_t i = 0; i < sets.size() && i < names.size() && i < units.size(); ++i)
            if (sets[i])
                visit(*sets[i], names[i], units[i]);
    }
}

}  // namespace

std::function<void(DataWriter&, bool)> internalVariablesOf(const SchemeContext& context, const Geometry& geometry,
                                                           bool reconstruct)
{
    const SchemeContext* c = &context;
    const Geometry* g = &geometry;
    // The walk over the laws happens when the writer calls this, not when it is built, so the
    // files show the variables as they are at that moment. Context and geometry are borrowed until
    // then.
    return [c, g, reconstruct](DataWriter& writer, bool tensorExpansion) {
        forEachInternalVariableSet(*c, true, [&](InternalVariables& set, const std::string& name, const std::string& unit) {
            set.addInternalVariableToFile(writer, *g, name, unit, tensorExpansion, reconstruct);
        });
    };
}

void writeInternalVariableAverages(std::ostream& out, const SchemeContext& context, const Geometry& geometry)
{
    // Uses the order of the colours, not the table's entry order as the result files do. The least
    // and largest values below use the same order, so the two listings match set by set.
    forEachInternalVariableSet(context, false, [&](InternalVariables& set, const std::string& name, const std::string&) {
        set.writeAverage(out, geometry, name);
    });
}

void writeInternalVariableMinMax(std::ostream& out, const SchemeContext& context, const Geometry& geometry)
{
    forEachInternalVariableSet(context, false, [&](InternalVariables& set, const std::string& name, const std::string&) {
        set.writeMinMax(out, geometry, name);
    });
}

std::array<std::uint64_t, 3> stepStructureExtents(const Geometry& geometry,
                                                  const std::array<std::uint64_t, 3>& solver)
{
    const auto& original = geometry.originalVoxelImage();
    const std::array<std::uint64_t, 3> structure{original.getGlobalExtentX(), original.getGlobalExtentY(),
                                                 original.getGlobalExtentZ()};
    // One zero extent is enough to fall back: a structure of 0 x 0 x 0 with a solver grid of 64 x
    // 64 x 64 gives 64 x 64 x 64.
    if (structure[0] == 0 || structure[1] == 0 || structure[2] == 0)
        return solver;
    return structure;
}

void completeResultFileContext(ResultFileContext& out, const ElasticityHyperelasticityImage& field,
                               const SchemeContext& context, const KeywordsElasticity& keywords,
                               const Geometry& geometry, bool reconstruct, ExternalDataImage* externalForce,
                               bool heatAnalogy)
{
    // The flags are copied from the field as they stand now, so readOutputFlags must have run on
    // it before.
    out.selection = field.outputFlags();
    out.geometry = &geometry;
    out.reconstruct = reconstruct;
    out.heatAnalogy = heatAnalogy;
    // The scale is computed from the deck's keys, the resolution of the computational image and
    // the field's own grid size; without the heat analogy it is left as it came.
    if (heatAnalogy) {
        const ColorImage<unsigned char>& computational = geometry.realVoxelImage();
        out.temperatureScale = temperatureScale(
            keywords,
            {computational.getResolutionX(), computational.getResolutionY(), computational.getResolutionZ()},
            {field.getSize1(), field.getSize2(), field.getSize3()});
    }
    out.addInternalVariables = internalVariablesOf(context, geometry, reconstruct);
    // An empty Euler angle image sets no callback, and likewise a null external force below, so
    // out should come in without old ones.
    if (geometry.eulerAnglesImage().size() != 0) {
        const Geometry* g = &geometry;
        out.addEulerAngles = [g](DataWriter& writer) { g->addEulerAnglesToFile(writer); };
    }
    if (externalForce)
        out.addExternalForce = [externalForce](DataWriter& writer) {
            externalForce->addDataToFile(writer, nullptr, nullptr);
        };
}

StepOutputWriters smallStrainStepWriters(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                         const KeyWordsTessaro& keywords, const Geometry& geometry,
                                         ExternalDataImage* externalForce, ElasticityHyperelasticityImage* previous,
                                         bool heatAnalogy)
{
    const std::array<std::uint64_t, 3> solver{field.getSize1(), field.getSize2(), field.getSize3()};
    const auto& original = geometry.originalVoxelImage();
    const std::array<std::uint64_t, 3> structure = stepStructureExtents(geometry, solver);
    const double voxelLength = geometry.realVoxelImage().getVoxelLength();
    const bool reconstruct = keywords.getReconstructSolution();

    // The writers share this one context through the pointer, which keeps it alive as long as one
    // of them exists, even after this function has returned.
    auto contextOf = std::make_shared<ResultFileContext>();
    // The original structure is handed over only for a reconstruction; otherwise the null pointer
    // makes the source take the solver voxel's colour.
    contextOf->source = smallStrainResultSource(field, context, keywords.getDisplacementCalibration(),
                                                keywords.getDisplacementCalibrationVoxel(),
                                                reconstruct ? &original : nullptr, previous);
    // Has to come before the context is completed, which copies the field's output flags.
    field.readOutputFlags(keywords);
    completeResultFileContext(*contextOf, field, context, keywords, geometry, reconstruct, externalForce,
                              heatAnalogy);
    const ResultGrid grid = stepResultGrid(keywords, structure, voxelLength);
    // The writers capture by value, and capturing a reference that way would copy the object
    // behind it; pointers keep them on the caller's field, context and keywords.
    const KeyWordsTessaro* kw = &keywords;
    ElasticityHyperelasticityImage* f = &field;
    const SchemeContext* c = &context;

    StepOutputWriters w;
    w.writeZur = [=](const std::string& name) {
        f->writeZurFields(name, grid, *contextOf, kw->getBoxelUnits(), kw->getEModulUnit());
    };
    w.writeVtk = [=](const std::string& name, bool vti) {
        if (vti)
            f->writeVtiFields(name, grid, *contextOf, kw->getCompressFiles());
        else
            f->writeVtkFields(name, grid, *contextOf);
    };
    // Run this before the two deformed writers below: they take the deformed box and the moved
    // solution from the field, where this step leaves them. The geometry is captured by reference,
    // so it is not copied.
    w.deformGeometry = [=, &geometry](const std::string& name) {
        f->writeDeformedGeometry(contextOf->source, *c, *kw, geometry.realVoxelImage(), structure, name, &geometry);
    };
    w.writeDeformedZur = [=](const std::string& name, const std::string& geometryName) {
        writeDeformedResultFileOf(*f, ResultFileKind::Zur, name, geometryName, *kw, structure, solver, voxelLength,
                                  *contextOf);
    };
    w.writeDeformedVtk = [=](const std::string& name, bool vti, const std::string& geometryName) {
        writeDeformedResultFileOf(*f, vti ? ResultFileKind::Vti : ResultFileKind::Vtk, name, geometryName, *kw,
                                  structure, solver, voxelLength, *contextOf);
    };
    return w;
}

int resumeDecision(const KeyWordsTessaro& keywords, const std::function<bool(const std::string&)>& accepted,
                   const std::function<bool(int)>& stateKept, bool fromKeptState, int finishedLimit)
{
    const std::string folder = outputPrefix();
    // Seven finished steps on disk with a limit of 4 count as 4, so the later ones are computed
    // again.
    const int finished = std::min(countFinishedSteps(keywords, folder), finishedLimit);
    // A run that resumes from its kept state reads no field of the result
    // files: the polarization and eigenstrain unknowns come from there only,
    // whatever the formulation's solution quantity.
    const std::string formulation = keywords.getProblemFormulation();
    const std::string fieldName = formulation == "Strain" ||
            (fromKeptState && (formulation == "Polarization" || formulation == "Eigenstrain"))
        ? "Strain"
        : "";
    int first = resumeStep(keywords, folder, finished, fieldName, accepted, fromKeptState);
    // The kept state is asked for only when the files already allow a resume; a refusal turns the
    // whole run into a fresh start instead of trying an earlier step.
    if (first > 0 && stateKept && !stateKept(first))
        first = 0;
    // A fresh start leaves the old results until its own replace them
    // (removeOldOutputs at the run's end).
    return first > 0 ? first : 0;
}

void readResumedSolution(const KeyWordsTessaro& keywords, int first, ElasticityHyperelasticityImage& solution,
                         ElasticityHyperelasticityImage* previous)
{
    // A fresh start leaves both fields as they are.
    if (first <= 0)
        return;
    const std::string folder = outputPrefix();
    // The files hold tensor shears, the solution engineering ones.
    const double doubled[6] = {1.0, 1.0, 1.0, 2.0, 2.0, 2.0};
    solution.readFieldFromVti(vtiStepFileName(keywords, folder, first - 1), "Strain");
    solution.scaleComponents(doubled);
    // With first = 3 the solution gets step 2 and the previous field step 1. With first = 1 there
    // is just step 0 to read, so the previous field is not touched.
    if (first > 1 && previous) {
        previous->readFieldFromVti(vtiStepFileName(keywords, folder, first - 2), "Strain");
        previous->scaleComponents(doubled);
    }
}

int resumeOrStartFresh(const KeyWordsTessaro& keywords, ElasticityHyperelasticityImage& solution,
                       ElasticityHyperelasticityImage* previous,
                       const std::function<bool(const std::string&)>& accepted)
{
    // Decides by the result files alone, with no check of a kept state and no limit on the
    // finished steps.
    const int first = resumeDecision(keywords, accepted);
    readResumedSolution(keywords, first, solution, previous);
    return first;
}

std::uint64_t iterationCount()
{
    // Reads the run-wide counter at the time of the call, so the total is complete once the last
    // solve has ended.
    return runCounters().iterationCounter;
}

}  // namespace tessaro::fft
