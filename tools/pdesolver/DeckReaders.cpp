/*
 * Turns the text entries of a solver deck into the fields of one SolverRun, which the readers
 * share and fill in place, steered by run.equation. readStructure takes the keys that shape the
 * geometry (pore flags, direction, boundaries, added layers) and loads the voxel field.
 * readEquationKeys then picks the readers of one equation family, which build on the direction,
 * boundary flags and structure set before. computeNumericalViscosity and
 * checkNavierStokesBoundaries use values stored by readFlowKeys, so they belong after it. Bad
 * values go to logError, while some unknown option words only log a warning and take a fallback.
 */
#include "tools/pdesolver/DeckReaders.h"

#include "core/settings/vocabulary/KeyVocabularyText.h"
#include "tools/pdesolver/FlowResistivity.h"
#include "tools/pdesolver/SettingsNode.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/StoppingCriteria.h"
#include "tools/pdesolver/s_field.h"

#include "tools/pdesolver/DeckInput.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"

#include <QBuffer>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tessaro::pdesolver {

namespace {

const char axisLetters[3] = {'x', 'y', 'z'};
const char upperAxisLetters[3] = {'X', 'Y', 'Z'};

// Codes whose decks pass through readFlowKeys. Keep it in step with the branches of
// readEquationKeys, because FlowDirection and the flow boundary flags are read only for these
// codes.
bool isFlow(int code)
{
    return code == 0 || code == 1 || (code >= 7 && code <= 10);
}

// Codes that take their axis from ComputationDirection: 2 to 4 go on to readHeatKeys and 6 to
// readDiffusionKeys. Code 5 is in neither group.
bool isScalar(int code)
{
    return code == 2 || code == 3 || code == 4 || code == 6;
}

// A subset of the flow codes. They also load a flow resistivity, which is why readFlowKeys lets
// them run on an all-pore structure.
bool isBrinkman(int code)
{
    return code == 1 || code == 8 || code == 10;
}

// Compares whole words and folds only A to Z, so the result does not depend on the locale. Neither
// argument may be null.
bool sameWord(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(*a);
        const unsigned char cb = static_cast<unsigned char>(*b);
        if ((ca >= 'A' && ca <= 'Z' ? ca - 'A' + 'a' : ca) != (cb >= 'A' && cb <= 'Z' ? cb - 'A' + 'a' : cb))
            return false;
    }
    return *a == *b;
}

// The first character of the value: 'x' 0, 'y' 1, 'z' 2; -1 otherwise.
int axisOfLetter(const char* value)
{
    if (!value)
        return -1;
    // Case matters here, unlike in the option words: "z" gives 2 but "Z" gives -1, which callers
    // later report as a missing direction.
    switch (value[0]) {
    case 'x':
        return 0;
    case 'y':
        return 1;
    case 'z':
        return 2;
    default:
        return -1;
    }
}

// An option word outside the accepted list takes its fallback, said in the log.
void warnUnknownWord(const char* key, const char* value, const char* used)
{
    logDebug("Warning: %s is no known value of %s; %s is used.\n", value, key, used);
}

// Index of value in words (case ignored), or quietly the fallback.
int wordIndex(const char* value, const std::initializer_list<const char*>& words, int fallback)
{
    // The position in the list becomes the stored code, so reordering a caller's list changes its
    // meaning: in {"NONE", "CENTER", "CORNER"} the word "corner" gives 2.
    int i = 0;
    for (const char* word : words) {
        if (sameWord(value, word))
            return i;
        ++i;
    }
    return fallback;
}

// Keeps six significant digits, so 0.0123456789 becomes "0.0123457". That is the precision with
// which numbers reach the stopping criteria text.
std::string gFormat(double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// Accepts a text only if all of it, apart from spaces and tabs at the ends, is one finite number.
// " 1.5 " gives 1.5, while "", "1.5abc", "nan" and "1e999" fail. value may have been written even
// on failure, so use it only after true.
bool parseWholeDouble(const std::string& text, double& value)
{
    std::string_view view(text);
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t'))
        view.remove_prefix(1);
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t'))
        view.remove_suffix(1);
    // from_chars does not accept a leading plus sign. A lone "+" is left in place and fails there.
    if (view.size() > 1 && view.front() == '+')
        view.remove_prefix(1);
    // from_chars ignores the locale, so the decimal sign is a point whatever the system setting.
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return !view.empty() && error == std::errc() && end == view.data() + view.size() && std::isfinite(value);
}

// Any axis other than 0 and 1 yields nz, so callers must have a valid direction first.
std::uint64_t axisSize(const SolverRun& run, int axis)
{
    return axis == 0 ? std::uint64_t(run.nx) : axis == 1 ? std::uint64_t(run.ny) : std::uint64_t(run.nz);
}

// MeanVelocity prescribes the flow: only a positive speed makes sense.
double readMeanVelocity(SolverRun& run)
{
    // NaN stands for an absent key. Since !(value > 0) also holds for NaN, the check below asks
    // whether the key is present: a missing key passes, while 0 or -1 in the deck is reported.
    const double value = run.input->getDouble(keys::text::MeanVelocity, false, std::nan(""));
    if (run.deck.contains(keys::text::MeanVelocity) && !(value > 0))
        logError("solverInput error: MeanVelocity must be > 0\n");
    return value;
}

// Pore flags of the 16 structure IDs from the material keys of the deck.
void readMaterials(SolverRun& run)
{
    // Without any material keys only ID 0 is pore. A MaterialType key overrides this for its ID,
    // ID 0 included, and only the exact spelling "Pore" makes it pore.
    std::array<bool, 16> pore{};
    pore[0] = true;
    char key[64];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(key, sizeof key, "Material%02d:MaterialType", i);
        if (run.deck.contains(key))
            pore[static_cast<std::size_t>(i)] = std::strcmp(run.input->getString(key), "Pore") == 0;
    }
    bool anyFluid = false;
    for (int i = 0; i < 16 && !anyFluid; ++i) {
        std::snprintf(key, sizeof key, "Material%02d:Fluid", i);
        anyFluid = run.deck.contains(key);
    }
    // As soon as one material names a fluid, the deck must also say which Fluid flows. A pore
    // material holding a different fluid then counts as solid, while a pore material without a
    // fluid key stays pore.
    if (anyFluid) {
        const std::string fluid = run.input->getString(keys::text::Fluid, true);
        for (int i = 0; i < 16; ++i) {
            std::snprintf(key, sizeof key, "Material%02d:Fluid", i);
            if (pore[static_cast<std::size_t>(i)] && run.deck.contains(key))
                pore[static_cast<std::size_t>(i)] = fluid == run.input->getString(key);
        }
    }
    run.zeroIsSolid = !pore[0];
    // Pores collapse to 0 and solids keep their ID. A solid ID 0 cannot keep its number, since 0
    // now means pore, so it becomes 1. With 0 solid, 3 pore and 5 solid, the map sends 0 to 1, 3
    // to 0 and 5 to 5.
    run.materialMap[0] = pore[0] ? 0 : 1;
    for (int i = 1; i < 16; ++i)
        run.materialMap[static_cast<std::size_t>(i)] = pore[static_cast<std::size_t>(i)] ? 0 : static_cast<std::uint8_t>(i);
}

// axis must be 0 to 2, as it indexes the letter table: kind "NormalBoundary" and axis 2 give
// "NormalBoundaryZ".
std::string boundaryKey(const char* kind, int axis)
{
    return std::string(kind) + upperAxisLetters[axis];
}

void readFlowBoundaries(SolverRun& run)
{
    const int d = run.direction;
    if (d < 0 || d > 2) {
        logError("Wrong input of direction: %d\n", -1);
        return;
    }
    // The flow axis reads the normal key and the other two the tangential one. With direction 2
    // the keys are NormalBoundaryZ, TangentialBoundaryX and TangentialBoundaryY.
    const std::string normalKey = boundaryKey("NormalBoundary", d);
    const char* normal = run.input->getString(normalKey.c_str(), false, "Periodic");
    // A no-slip word on the flow axis is an error in the MPI build. In the other build it falls
    // through to the warning, and the side stays periodic.
    if (sameWord(normal, "VinPout"))
        run.vinPout[static_cast<std::size_t>(d)] = true;
    else if (run.mpiBuild() && (sameWord(normal, "NoSlip") || sameWord(normal, "NoSlipFixedSize")))
        logError("No-slip boundary condition only allowed on tangential sides!\n");
    else if (!sameWord(normal, "Periodic"))
        warnUnknownWord(normalKey.c_str(), normal, "Periodic");
    // The key matters only for a VinPout side; in other runs it is not read and the field keeps
    // its value.
    if (run.vinPout[static_cast<std::size_t>(d)])
        run.vinPoutNeumannP = run.input->getBool(keys::text::VinPoutNeumannP, false, false);
    for (int a = 0; a < 3; ++a) {
        if (a == d)
            continue;
        const std::string key = boundaryKey("TangentialBoundary", a);
        const char* value = run.input->getString(key.c_str(), false, "Periodic");
        const std::size_t i = static_cast<std::size_t>(a);
        // Periodic has no flag of its own: it is the state in which none of the three flags is set
        // for the axis. The two no-slip words differ later, as NoSlip adds a layer and
        // NoSlipFixedSize does not.
        if (sameWord(value, "Symmetric"))
            run.symmetric[i] = true;
        else if (sameWord(value, "NoSlip"))
            run.noSlip[i] = true;
        else if (sameWord(value, "NoSlipFixedSize"))
            run.noSlipFixedSize[i] = true;
        else if (!sameWord(value, "Periodic"))
            warnUnknownWord(key.c_str(), value, "Periodic");
    }
    if ((run.equation == 0 || run.equation == 1) && run.vinPout[static_cast<std::size_t>(d)])
        logError("VinPout boundary condition not available for EJ\n");
}

// Symmetric is the only word with an effect here. NoSlip is refused, and NoSlipFixedSize counts as
// unknown and leaves the side periodic. If the direction is -1 no axis is skipped; readDirection
// reports that case later.
void readScalarBoundaries(SolverRun& run)
{
    for (int a = 0; a < 3; ++a) {
        if (a == run.direction)
            continue;
        const std::string key = boundaryKey("TangentialBoundary", a);
        const char* value = run.input->getString(key.c_str(), false, "Periodic");
        if (sameWord(value, "Symmetric"))
            run.symmetric[static_cast<std::size_t>(a)] = true;
        else if (sameWord(value, "NoSlip"))
            logError("No-slip in normal boundary is not supported yet!\n");
        else if (!sameWord(value, "Periodic"))
            warnUnknownWord(key.c_str(), value, "Periodic");
    }
}

// Reads without checking. The range check is separate because readSimpleKeys postpones it to
// checkSimpleKeys, which a pure memory estimate never reaches.
int readCheckPoints(SolverRun& run, int defaultValue)
{
    return run.input->getInt(keys::text::NumberOfCheckPoints, false, defaultValue);
}

void checkCheckPoints(int value)
{
    if (value < 1)
        logError("solverInput error: Check Points <= 0\n");
}

void readDirection(SolverRun& run, const char* message)
{
    // readStructureKeys has already read this key for the scalar codes but lets a bad letter pass.
    // Here it becomes an error, in the caller's wording.
    run.direction = axisOfLetter(run.input->getString(keys::text::ComputationDirection, true));
    if (run.direction < 0)
        logError("%s", message);
}

// Checks that combine several keys with the loaded structure, so readStructure must have run. A
// VinPout side needs a given MeanVelocity and pore faces on its axis.
void checkSimpleKeys(SolverRun& run)
{
    checkCheckPoints(run.numberOfCheckPoints);
    const bool anyVinPout = run.vinPout[0] || run.vinPout[1] || run.vinPout[2];
    if (anyVinPout && !run.deck.contains(keys::text::MeanVelocity))
        logError("The inlet velocity is not given!\n");
    if (run.vinPout[0] && !run.structureFacePore(0))
        logError("Empty layers in X direction required for VinPout b.c.!\n");
    if (run.vinPout[1] && !run.structureFacePore(1))
        logError("Empty layers in Y direction required for VinPout b.c.!\n");
    if (run.vinPout[2] && !run.structureFacePore(2))
        logError("Empty layers in Z direction required for VinPout b.c.!\n");
    // The factor is read only when a restart file is loaded, so it is judged only then.
    if (!run.loadRestartFile.empty() && run.restartScaleFactor == 0.0)
        logError("Rescaling factor for restart cannot be zero!\n");
}

} // namespace

std::string replaceExtension(const std::string& name, const char* extension)
{
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("/\\");
    // A dot before the last slash belongs to a folder, not to an extension: "out.d/result" with
    // ".vap" becomes "out.d/result.vap", while "out.d/result.dat" also becomes "out.d/result.vap".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + extension;
    return name.substr(0, dot) + extension;
}

void readSaveRestartFile(SolverRun& run, const char* extension)
{
    // Without a solution file there is no name to derive a default from, and SaveRestartFile is
    // not read at all.
    if (run.solutionOutputFile.empty())
        return;
    const std::string defaultName = replaceExtension(run.solutionOutputFile, extension);
    run.saveRestartFile = run.input->getString(keys::text::SaveRestartFile, false, defaultName.c_str());
}

// Reads only the keys that must be known before the geometry is loaded, and returns the layers to
// add around it. It does not touch run.structure, but it sets the direction, the boundary flags
// and the material map in run.
StructureLayers readStructureKeys(SolverRun& run)
{
    StructureLayers layers;
    // Code 5 takes the geometry as it is: no mirroring, no added layers and no boundary keys.
    if (run.equation == 5) {
        run.mirrorDomain = 0;
        return layers;
    }
    const int code = run.equation;
    // Codes 2 to 4 are left out because they need the material IDs themselves: readHeatKeys looks
    // up one Beta per ID.
    if (isFlow(code) || code == 6)
        readMaterials(run);

    if (isFlow(code)) {
        run.addInletOut = run.input->getBool(keys::text::AddInletOut, false, false);
        run.inletLength = run.input->getInt(keys::text::InletLength, false, 0);
        run.outletLength = run.input->getInt(keys::text::OutletLength, false, 0);
        if (run.inletLength < 0 || run.outletLength < 0)
            logError("solverInput error: InletLength and OutletLength must not be < 0\n");
        // A bad letter gives -1, which readFlowBoundaries reports at once before it would use the
        // value as an index.
        run.direction = axisOfLetter(run.input->getString(keys::text::FlowDirection, true));
        readFlowBoundaries(run);
    } else if (isScalar(code)) {
        run.direction = axisOfLetter(run.input->getString(keys::text::ComputationDirection, true));
        readScalarBoundaries(run);
    }

    // Entries 0 to 2 of border are the inlet side of each axis and 3 to 5 the outlet side. With
    // direction 1, InletLength 10 and OutletLength 20, border[1] is 10 and border[4] is 20.
    // Without AddInletOut both lengths are read and checked but add nothing.
    if (isFlow(code) && run.addInletOut && run.direction >= 0) {
        const std::size_t d = static_cast<std::size_t>(run.direction);
        layers.border[d] = run.inletLength;
        layers.border[d + 3] = run.outletLength;
        layers.inlet[d] = run.inletLength > 0;
        layers.outlet[d] = run.outletLength > 0;
    }
    // A no-slip axis gets one extra layer, in its first border entry only. These are tangential
    // axes, so the entry was still 0 and never mixes with an inlet length.
    for (std::size_t a = 0; a < 3; ++a) {
        if (run.noSlip[a])
            layers.border[a] += 1;
    }
    return layers;
}

void readStructure(SolverRun& run)
{
    // The keys come first, because the read below needs the layers, the mirror setting and the
    // flags they produce.
    const StructureLayers layers = readStructureKeys(run);
    run.structure = std::make_unique<s_field>();
    if (run.equation == 5) {
        run.structure->read(run.geometryFile, 0);
        return;
    }
    const int code = run.equation;
    // The map has to be in place before read is called. Only these codes fill it, so for 2 to 4
    // the structure keeps its own default.
    if (isFlow(code) || code == 6)
        run.structure->materialMap = run.materialMap;
    run.structure->read(run.geometryFile, layers.border, run.mirrorDomain, run.noSlip, layers.inlet, layers.outlet);
    // Codes 7 to 10 skip this step. For them the symmetric flags stay in run and do not change the
    // structure here.
    if (code <= 4 || code == 6)
        run.structure->makeSymmetric(run.symmetric[0], run.symmetric[1], run.symmetric[2]);
    // No layer was added for these axes, so an existing face is turned solid instead.
    for (int a = 0; a < 3; ++a) {
        if (run.noSlipFixedSize[static_cast<std::size_t>(a)])
            run.structure->setFaceSolid(a);
    }
}

void readDoRizizeKeys(SolverRun& run)
{
    const char* type = run.input->getString(keys::text::RUZeroriType, false, "DORizize");
    // Gives 0 to 4 by position. An unknown word falls back to 1, the same as an absent key,
    // without a warning.
    run.ruZeroriType =
        wordIndex(type, {"RIDAravir", "DORizize", "ZADIrurur", "DORizize2", "ZADIrurur2"}, 1);
    run.numberOfCheckPoints = readCheckPoints(run, run.stoppingToleranceType == 0 ? 5 : 10);
    checkCheckPoints(run.numberOfCheckPoints);
    // A default that readFlowKeys may replace from the deck, so this reader has to run before it.
    run.permeabilityCheckInterval = 10;
}

// Reads the keys of codes 7 to 10. It relies on the boundary flags and the loaded structure, and
// must run before readFlowKeys, which may override the check interval set here.
void readSimpleKeys(SolverRun& run)
{
    const char* variant = run.input->getString(keys::text::DurozoZUVSolverType, false, "SIMPLE");
    run.simpleVariant =
        wordIndex(variant, {"SIMPLE", "SIMPLEC", "SIMPLER"}, 0);
    // The MPI build has no SIMPLER: it runs SIMPLE, with SIMPLE's defaults.
    if (run.mpiBuild() && run.simpleVariant == 2)
        run.simpleVariant = 0;
    // SIMPLEC and SIMPLER start from relaxations 0.8 and 1.0, SIMPLE from 0.5 and 0.8. A value in
    // the deck replaces either default.
    const bool corrected = run.simpleVariant == 1 || run.simpleVariant == 2;
    run.relaxationVelocity = run.input->getDouble(keys::text::RelaxationVelocity, false, corrected ? 0.8 : 0.5);
    run.relaxationPressure = run.input->getDouble(keys::text::RelaxationPressure, false, corrected ? 1.0 : 0.8);
    run.automaticRelaxations = run.input->getBool(keys::text::AutomaticRelaxations, false, false);
    const char* discretization = run.input->getString(keys::text::DiscretizationType, false, "");
    run.powerLaw = sameWord(discretization, "PowerLaw") ? 1 : 0;
    // "Upwind", the desktop's word for the default, is no unknown word.
    if (!run.powerLaw && *discretization && !sameWord(discretization, "Upwind"))
        warnUnknownWord(keys::text::DiscretizationType, discretization, "the default discretisation");
    // Defaults to 5 check points for tolerance type 1 and to 100 for the others.
    run.numberOfCheckPoints = readCheckPoints(run, run.stoppingToleranceType == 1 ? 5 : 100);
    const double errorBound = run.input->getDouble(keys::text::StoppingErrorBound, false, 0.01);

    const bool anyVinPout = run.vinPout[0] || run.vinPout[1] || run.vinPout[2];
    // VinPout takes precedence over the Navier-Stokes choice: its velocity is prescribed, so the
    // pressure drop is the quantity left to watch.
    const char* monitored = anyVinPout ? "PressureDrop" : run.navierStokes ? "MeanVelocity" : "Permeability";
    double reference = 0.0;
    if (run.useErrorBound)
        reference = run.input->getDouble(keys::text::ReferencePermeability, false, 0.0);
    if (anyVinPout) {
        const double velocity = readMeanVelocity(run);
        run.inletVelocity = velocity / velocity;
    }
    // The presence of the key switches the output on; its value is only the interval.
    if (run.deck.contains(keys::text::WriteIntermediateResidual)) {
        run.writeIntermediateResidualInterval = run.input->getInt(keys::text::WriteIntermediateResidual);
        if (run.writeIntermediateResidualInterval < 0)
            logError("WriteIntermediateResidual must be greater than zero!\n");
        run.writeIntermediateResidual = true;
    }
    if (!run.loadRestartFile.empty()) {
        const char* rescale = run.input->getString(keys::text::RestartRescale, false, "");
        // Velocity is stored as 1, Pressure as 2 and no rescaling as 0. An absent or empty word
        // gives 0 silently, and any other word gives 0 with a warning.
        run.restartRescale = sameWord(rescale, "Velocity") ? 1 : sameWord(rescale, "Pressure") ? 2 : 0;
        if (run.restartRescale == 0 && *rescale)
            warnUnknownWord(keys::text::RestartRescale, rescale, "no rescaling");
        run.restartScaleFactor = run.input->getDouble(keys::text::RestartScaleFactor, false, 1.0);
    }
    run.flowAngleZX = run.input->getDouble(keys::text::FlowAngleZX, false, 0.0);
    run.flowAngleZY = run.input->getDouble(keys::text::FlowAngleZY, false, 0.0);
    run.useTDMA = run.input->getBool(keys::text::UseTDMA, false, false);
    run.addDivergencePeriodic = run.input->getBool(keys::text::AddDivergencePeriodic, false, false);
    run.referencePressureAtZero = run.input->getBool("ReferencePressureAtZero", false, false);
    run.solveCorner = run.input->getBool(keys::text::SolveCorner, false, false);

    if (run.useErrorBound) {
        // StoppingCriteria is built from a settings node, so the deck values are first written as
        // XML text. An error bound of 0.01 for a periodic Stokes run gives <error>0.01</error> and
        // the name Permeability. The monitored names contain no characters that would need
        // escaping.
        const std::string settings = "<use_tolerance>false</use_tolerance><use_error>true</use_error><error>"
                                     + gFormat(errorBound)
                                     + "</error><delta>50</delta><checks>100</checks><cooldown>100</cooldown>"
                                       "<step>1</step><name>"
                                     + monitored + "</name><reference>" + gFormat(reference) + "</reference>";
        const SettingsNode root(QString(), QString::fromStdString(settings));
        run.errorCriteria = std::make_unique<StoppingCriteria>(root);
    } else {
        // Drops criteria left in run, so their presence tells whether an error bound is in use.
        run.errorCriteria.reset();
    }
    readSaveRestartFile(run, ".vap");
    // Overrides what was in run before; readFlowKeys uses it as the default of
    // PermeabilityCheckInterval.
    run.permeabilityCheckInterval = 1;
    run.simpleFixedIntegers = {5, 1, 1};
    // A memory estimate needs neither a consistent inlet nor a valid restart, so it skips these
    // checks.
    if (!run.estimateMemoryOnly)
        checkSimpleKeys(run);
}

// Reads what codes 0, 1 and 7 to 10 have in common: units, fluid data, driving pressure and
// output. The solver-specific reader must have run before, and the structure must be loaded for
// the all-pore check.
void readFlowKeys(SolverRun& run)
{
    // The direction indexes arrays below, so nothing more is read without a valid one.
    if (run.direction < 0 || run.direction > 2) {
        logError("solverInput error: error with FlowDirection\n");
        return;
    }
    const std::size_t d = static_cast<std::size_t>(run.direction);
    // The MPI build writes single precision unless the deck says otherwise.
    run.outputPrecisionFloat = run.input->getInt(keys::text::OutputPrecisionFloat, false, run.mpiBuild() ? 1 : 0);
    const char* interpolation = run.input->getString(keys::text::VelocityInterpolation, false, "NONE");
    run.velocityInterpolation =
        wordIndex(interpolation, {"NONE", "CENTER", "CORNER"}, 0);
    // Only CORNER (2) reads this key; NONE and CENTER force it to 0 even when the deck sets it.
    run.enforceZeroOnCorner =
        run.velocityInterpolation == 2 ? run.input->getInt("EnforceZeroOnCorner", false, 0) : 0;
    run.estimateForFFTW = run.input->getBool(keys::text::EstimateForFFTW, false, true);
    run.meanVelocity = readMeanVelocity(run);
    // meanVelocity is NaN when the key is absent, so later code must test this flag before using
    // it.
    run.meanVelocityFixed = run.deck.contains(keys::text::MeanVelocity);
    // For types 0 and 1 the key is ignored and the interval set by the solver-specific reader
    // stands: 10 for codes 0 and 1, and 1 for codes 7 to 10.
    if (run.stoppingToleranceType > 1) {
        run.permeabilityCheckInterval =
            run.input->getInt(keys::text::PermeabilityCheckInterval, false, run.permeabilityCheckInterval);
        if (run.permeabilityCheckInterval < 1)
            logError("solverInput error: Permeability Check Interval <= 0\n");
    }
    run.boxelLength[0] = run.input->getDouble(keys::text::BoxelLength[0], false, 0.0);
    run.boxelLength[1] = run.input->getDouble(keys::text::BoxelLength[1], false, 0.0);
    run.boxelLength[2] = run.input->getDouble(keys::text::BoxelLength[2], false, 0.0);
    if (run.boxelLength[0] < 0 || run.boxelLength[1] < 0 || run.boxelLength[2] < 0)
        logError("solverInput error for Stokes: BoxelLengthX, BoxelLengthY, and BoxelLengthZ must be > 0 \n");
    run.voxelLength = run.input->getDouble(keys::text::VoxelLength, false, 0.0);
    if (run.voxelLength < 0)
        logError("solverInput error for STOKES: VoxelLength must be > 0 \n");
    // The three lengths count only together. If one of them is 0 the set is treated as not given,
    // and VoxelLength is needed instead.
    const bool allBoxels = run.boxelLength[0] > 0 && run.boxelLength[1] > 0 && run.boxelLength[2] > 0;
    if (run.voxelLength != 0.0) {
        if (allBoxels)
            logError("solverInput error for STOKES: VoxelLength conflicts with BoxelLengths! \n");
        // A single VoxelLength means cubic cells, so the relative edge lengths are all 1.
        run.boxelLength = {1.0, 1.0, 1.0};
    } else if (allBoxels) {
        // The edge along the flow becomes the unit, and the others turn into ratios. With
        // direction 2 and edges 2e-6, 2e-6 and 4e-6, voxelLength is 4e-6 and the ratios are 0.5,
        // 0.5 and 1. Dividing by the stored copy matters, since boxelLength[d] itself becomes 1
        // during the loop.
        run.voxelLength = run.boxelLength[d];
        for (double& length : run.boxelLength)
            length /= run.voxelLength;
    } else {
        logError("solverInput error for STOKES: no key VoxelLength or BoxelLength required for batch mode\n");
    }
    run.viscosity = run.input->getDouble(keys::text::PhysicalViscosity, true);
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!(run.viscosity > 0))
        logError("solverInput error for STOKES: physicalViscosity must be > 0 \n");
    run.density = run.input->getDouble(keys::text::PhysicalDensity, true);
    if (!(run.density > 0))
        logError("solverInput error for STOKES: PhysicalDensity must be > 0 \n");
    run.pressureDifference = run.input->getDouble(keys::text::PressureDifference, true);
    // Only zero is refused. A negative difference is allowed, and its sign carries over to the
    // numerical force.
    if (run.pressureDifference == 0.0)
        logError("solverInput error for STOKES: PressureDifference must be nonzero\n");
    if (run.meanVelocityFixed)
        logDebug("Used pressure difference: %16.8e\n", run.pressureDifference);
    // Any mirroring doubles the value. The log line above comes first and so shows the deck's own
    // figure.
    if (run.mirrorDomain != 0)
        run.pressureDifference *= 2.0;
    const double slip = run.input->getDouble(keys::text::SlipLength, false, 0.0);
    if (slip < 0)
        logError("solverInput error: FractionalSlipFactor is < 0\n");
    // Stored in units of the voxel length, which must therefore be settled above: a slip of 1e-7
    // with voxels of 1e-6 gives 0.1.
    run.slipLength = slip / run.voxelLength;
    run.forceFile = run.input->getString("ForceFile", false, "");
    run.writeLayeredPressure = run.input->getBool(keys::text::WriteLayeredPressure, false, false);
    // With no solid there is nothing to slow a pressure-driven flow. The Brinkman codes have their
    // resistivity and a fixed velocity sets its own limit, so both are exempt.
    if (run.structureAllPore() && !isBrinkman(run.equation) && !run.meanVelocityFixed)
        logError("For this empty structure, the velocity would be infinity!\n");
    if (run.deck.contains(keys::text::WriteIntermediateResult)) {
        run.writeIntermediateResultInterval = run.input->getInt(keys::text::WriteIntermediateResult);
        if (run.writeIntermediateResultInterval < 0)
            logError("WriteIntermediateResult must be greater than zero!\n");
        run.writeIntermediateResult = true;
    }
    if (run.deck.contains(keys::text::ReferencePermeability)) {
        run.referencePermeability = run.input->getDouble(keys::text::ReferencePermeability);
        run.useReferencePermeability = true;
        // A value that is zero, negative or NaN is not an error: the flag is withdrawn and the run
        // goes on without a reference.
        if (!(run.referencePermeability > 0)) {
            logDebug(run.mpiBuild()
                         ? "Reference Permeability not greater than zero detected, ReferencePermeability is not used!\n"
                         : "Reference Permeability not greather than zero detected, ReferencePermeability is not "
                           "used!\n");
            run.useReferencePermeability = false;
        }
    }
    // Mirror values 1 to 3 stand for the axes x to z, hence the minus one: mirrorDomain 2 looks at
    // symmetric[1].
    if (run.mirrorDomain >= 1 && run.mirrorDomain <= 3 && run.symmetric[static_cast<std::size_t>(run.mirrorDomain - 1)])
        logError("Normal and tangential boundary conditions cannot be set to the one direction at the same time!\n");
    // A memory estimate does not load the resistivity data.
    if (isBrinkman(run.equation) && !run.estimateMemoryOnly) {
        if (!readFlowResistivity(run))
            logError("Error happens when reading kinv file!\n");
    }
}

// Shared by codes 2, 3, 4 and 6. It must run before readHeatKeys or readDiffusionKeys, which
// compare the u0 and u1 stored here.
void readExplicitJumpKeys(SolverRun& run)
{
    run.outputPrecisionFloat = run.input->getInt(keys::text::OutputPrecisionFloat, false, 1);
    // WriteGradientToFile wins whenever it is present, even as False; WriteJumpsToFile is looked
    // at only in its absence.
    if (run.deck.contains("WriteGradientToFile"))
        run.writeGradient = run.input->getBool("WriteGradientToFile", false, false);
    else
        run.writeGradient = run.input->getBool(keys::text::WriteJumpsToFile, false, false);
    run.writeFlux = run.input->getBool(keys::text::WriteFluxToFile, false, false);
    // Unlike in the flow reader the edges default to 1, so a deck without them means cubic cells.
    run.boxelLength[0] = run.input->getDouble(keys::text::BoxelLength[0], false, 1.0);
    run.boxelLength[1] = run.input->getDouble(keys::text::BoxelLength[1], false, 1.0);
    run.boxelLength[2] = run.input->getDouble(keys::text::BoxelLength[2], false, 1.0);
    if (run.boxelLength[0] < 0 || run.boxelLength[1] < 0 || run.boxelLength[2] < 0)
        logError("solverInput error for Stokes: BoxelLengthX, BoxelLengthY, and BoxelLengthZ must be > 0 \n");
    run.u0 = run.input->getDouble(keys::text::U0, false, 0.0);
    run.u1 = run.input->getDouble(keys::text::U1, false, 1.0);
    // Indexed by equation code: 2 gives 0, 3 gives 1, 4 gives 3 and 6 gives 2. The -1 entries
    // belong to codes without a heat mode.
    const std::array<int, 7> modes{-1, -1, 0, 1, 3, -1, 2};
    if (run.equation >= 0 && run.equation < 7)
        run.heatMode = modes[static_cast<std::size_t>(run.equation)];
}

void readHeatKeys(SolverRun& run)
{
    // Equal end values leave nothing to drive a flux. The defaults 0 and 1 pass.
    if (run.u0 == run.u1)
        logError("No temperature difference between inlet and outlet! \n");
    const std::string betaFile = run.input->getString(keys::text::MaterialBetaFile, true);
    SettingsMap betas;
    const QString betaName = QString::fromLocal8Bit(betaFile.c_str());
    const char* const missingBetas = "solverInput error for HEAT: Material Beta file not found\n";
    // When the driver supplies this function, the file content comes from it and is parsed from
    // memory; otherwise the file is opened directly. Both ways end in the same betas map.
    if (const auto& rootFileBytes = run.driverVariant().rootFileBytes) {
        const std::string bytes = rootFileBytes(betaFile, missingBetas);
        QByteArray content(bytes.data(), static_cast<qsizetype>(bytes.size()));
        // The buffer refers to content instead of copying it, so content must stay alive until the
        // read is done.
        QBuffer buffer(&content);
        buffer.open(QIODevice::ReadOnly);
        if (!betas.read(buffer))
            logError("solverInput error for HEAT: Material Beta file %s cannot be read: %s\n", betaFile.c_str(),
                     betas.errorText().trimmed().toLocal8Bit().constData());
    } else if (!betas.readFile(betaName)) {
        // A file that is there but does not parse is no missing file.
        if (QFileInfo::exists(betaName))
            logError("solverInput error for HEAT: Material Beta file %s cannot be read: %s\n", betaFile.c_str(),
                     betas.errorText().trimmed().toLocal8Bit().constData());
        else
            logError("%s", missingBetas);
    }
    // If the file has no Materials entry the count stays 0, the table is empty, and each material
    // found in the structure is reported below.
    int materials = 0;
    if (betas.contains(QStringLiteral("Materials"))) {
        double count = 0.0;
        // Parsed as a double so that "12.5" is refused instead of being cut to 12. The upper limit
        // matches the 256 IDs, 0 to 255, of the loop below.
        if (!parseWholeDouble(betas.getString(QStringLiteral("Materials")).toStdString(), count) || count < 0
            || count > 256 || count != std::floor(count))
            logError("solverInput error for HEAT: Materials in %s is not a count of materials\n", betaFile.c_str());
        materials = static_cast<int>(count);
    }
    run.materialTable.assign(static_cast<std::size_t>(materials), 0.0);
    constexpr double maximalBeta = 1e100;
    bool anyConducting = false;
    // Runs over all 256 IDs and not just the declared ones, so a structure material beyond the
    // count is caught. With Materials 3, an ID 7 in the structure is an error, while an unused ID
    // 7 is skipped.
    for (int i = 0; i < 256; ++i) {
        const bool used = run.materialPresent(i);
        const QString key = QStringLiteral("Beta%1").arg(i);
        if (i >= materials || !betas.contains(key)) {
            // Without its coefficient a material in the structure has no meaning.
            if (used)
                logError("solverInput error for HEAT: no Beta%d for material %d in %s\n", i, i, betaFile.c_str());
            continue;
        }
        double beta = 0.0;
        const std::string text = betas.getString(key).toStdString();
        if (!parseWholeDouble(text, beta))
            logError("solverInput error for HEAT: Beta%d in %s is not a number\n", i, betaFile.c_str());
        // A conductivity is not negative; 0 is an insulating material, whose
        // faces the explicit-jump scheme handles as the diffusion run's solid.
        // The bound keeps every flux sum of the run finite.
        if (used && !(beta >= 0.0 && beta <= maximalBeta))
            logError("solverInput error for HEAT: Beta%d %s of material %d in %s is out of range (a finite value "
                     "from 0 to %g expected)\n",
                     i, text.c_str(), i, betaFile.c_str(), maximalBeta);
        // The range was checked only for materials in the structure; an unused one keeps whatever
        // number the file gives.
        run.materialTable[static_cast<std::size_t>(i)] = beta;
        if (used) {
            anyConducting = anyConducting || beta > 0.0;
            logDebug("Beta(%2d)                      : %7.5e\n", i, beta);
        }
    }
    // Single insulating materials are fine, but if all of them are, nothing conducts. Betas of
    // materials that do not occur in the structure do not count.
    if (!anyConducting)
        logError("solverInput error for HEAT: no material of the structure has a positive Beta in %s (at least one "
                 "expected)\n",
                 betaFile.c_str());
    if (run.stoppingToleranceType == 3 || run.stoppingToleranceType == 4) {
        run.conductivityCheckInterval = run.input->getInt("ConductivityCheckInterval", false, 10);
        if (run.conductivityCheckInterval < 1)
            logError("solverInput error: Conductivity Check Interval <= 0\n");
    }
    if (run.stoppingToleranceType == 6) {
        run.diffusivityCheckInterval = run.input->getInt("DiffusivityCheckInterval", false, 10);
        if (run.diffusivityCheckInterval < 1)
            logError("solverInput error: Diffusivity Check Interval <= 0\n");
    }
    run.numberOfCheckPoints = readCheckPoints(run, 2);
    checkCheckPoints(run.numberOfCheckPoints);
    // Type 6 uses the diffusivity interval and all other types the conductivity one, which is read
    // from the deck only for types 3 and 4.
    run.checkInterval =
        run.stoppingToleranceType == 6 ? run.diffusivityCheckInterval : run.conductivityCheckInterval;
    readDirection(run, "solverInput error for HEAT: Heat gradient direction is not set\n");
}

void readDiffusionKeys(SolverRun& run)
{
    if (run.u0 == run.u1)
        logError("No concentration difference between inlet and outlet! \n");
    // Only ID 0 conducts, with coefficient 1. This fits the map from readMaterials, which has
    // turned each pore ID into 0 and a solid ID 0 into 1.
    run.materialTable.assign(256, 0.0);
    run.materialTable[0] = 1.0;
    readDirection(run, "solverInput error for DIFFUSION: Diffusion gradient direction is not set\n");
    // Here type 5 reads the diffusivity interval, whereas readHeatKeys does so for type 6.
    if (run.stoppingToleranceType == 5) {
        run.diffusivityCheckInterval = run.input->getInt("DiffusivityCheckInterval", false, 10);
        if (run.diffusivityCheckInterval < 1)
            logError("solverInput error: Diffusivity Check Interval <= 0\n");
    }
    run.numberOfCheckPoints = readCheckPoints(run, 2);
    checkCheckPoints(run.numberOfCheckPoints);
    run.checkInterval = run.diffusivityCheckInterval;
    // The MPI build has no obstacle marking: it does not read the key.
    if (!run.mpiBuild())
        run.markDiffusionObstacles = run.input->getBool("MarkDiffusionObstaclesInSolution", false, false);
}

void readSurfaceCharge(SolverRun& run)
{
    // One general value fills the whole table, ID 0 included, and any per-material keys are then
    // ignored.
    if (run.deck.contains("SurfaceChargeDensity")) {
        run.surfaceCharge.fill(run.input->getDouble("SurfaceChargeDensity"));
        return;
    }
    bool any = false;
    char key[64];
    // ID 0 has no key of its own here. One key such as Material07:SurfaceChargeDensity is enough,
    // and IDs without a key keep the value they had.
    for (int i = 1; i < 16; ++i) {
        std::snprintf(key, sizeof key, "Material%02d:SurfaceChargeDensity", i);
        if (run.deck.contains(key)) {
            run.surfaceCharge[static_cast<std::size_t>(i)] = run.input->getDouble(key);
            any = true;
        }
    }
    if (!any)
        logError("Error in reading SurfaceChargeDensity. \n");
}

// Reads the keys of code 5, which has no direction and no boundary keys. Offset, voxel length,
// permittivity and a surface charge must be given; the force file and the colours are optional.
void readDerozuvKeys(SolverRun& run)
{
    run.outputPrecisionFloat = run.input->getInt(keys::text::OutputPrecisionFloat, false, 1);
    run.dirichletBoundaryOffset = run.input->getInt(keys::text::DirichletBoundaryOffset, true);
    if (run.dirichletBoundaryOffset < 1)
        logError("solverInput error for DEROZUV: DirichletBoundaryOffset <= 0\n");
    // The field is scaled by both: a zero would make it infinite.
    run.voxelLength = run.input->getDouble(keys::text::VoxelLength, true);
    if (!(run.voxelLength > 0))
        logError("solverInput error for DEROZUV: VoxelLength must be > 0 \n");
    run.permittivity = run.input->getDouble("Permittivity", true);
    if (!(run.permittivity > 0))
        logError("solverInput error for DEROZUV: Permittivity must be > 0 \n");
    readSurfaceCharge(run);
    run.forceFile = run.input->getString("ForceFile", false, "");
    // Kept as text; the list is not split or checked here.
    run.insulationColors = run.input->getString("InsulationColors", false, "0,14");
}

void readEquationKeys(SolverRun& run)
{
    const int code = run.equation;
    // Codes 7 to 10 are left out because readSimpleKeys does the same with the extension ".vap".
    if (code >= 0 && code <= 6)
        readSaveRestartFile(run, ".ejr");
    // In both flow branches the solver's own reader goes first, because it sets the check interval
    // that readFlowKeys takes as its default.
    if (code == 0 || code == 1) {
        readDoRizizeKeys(run);
        readFlowKeys(run);
    } else if (code >= 7 && code <= 10) {
        readSimpleKeys(run);
        readFlowKeys(run);
    } else if (code == 2 || code == 3 || code == 4) {
        readExplicitJumpKeys(run);
        readHeatKeys(run);
    } else if (code == 6) {
        readExplicitJumpKeys(run);
        readDiffusionKeys(run);
    } else if (code == 5) {
        readDerozuvKeys(run);
    } else {
        logError("Error in reading .pde file.\n");
    }
}

// Rescales the problem so that the force along the flow has size 0.01. Needs a valid direction, a
// nonzero pressure difference or a fixed velocity, and the positive density and voxel length
// checked in readFlowKeys.
void computeNumericalViscosity(SolverRun& run)
{
    const double n = static_cast<double>(axisSize(run, run.direction));
    // Solves p = density * 0.01 * n * u * u for u. With p 0.02, density 1 and 200 cells, u is the
    // root of 0.02 / 0.01 / 200, which is 0.1. fabs keeps the root real for a negative p.
    double u = std::sqrt(std::fabs(run.pressureDifference) / 0.01 / run.density / n);
    if (run.meanVelocityFixed) {
        // A prescribed velocity turns the relation round: the pressure difference read from the
        // deck is replaced by the one that belongs to u.
        u = run.meanVelocity;
        run.pressureDifference = run.density * 0.01 * n * u * u;
    }
    run.numericalViscosity = run.viscosity / u / run.voxelLength / run.density;
    run.numericalForce = {0.0, 0.0, 0.0};
    // In the example above this is 0.02 / 200 / 0.01, again 0.01. A negative pressure difference
    // gives -0.01.
    run.numericalForce[static_cast<std::size_t>(run.direction)] = run.pressureDifference / run.density / n / u / u;
    // The MPI build frames the block with a shorter line.
    const std::string line(run.mpiBuild() ? 64 : 72, '#');
    logDebug("%s\n", line.c_str());
    logDebug("Numerical viscosity is %7.5e\n", run.numericalViscosity);
    logDebug("Numerical scalar forces are %7.5e %7.5e %7.5e\n", run.numericalForce[0], run.numericalForce[1],
             run.numericalForce[2]);
    logDebug("%s\n", line.c_str());
}

// Codes 9 and 10 allow two pairings only: a fixed velocity with a VinPout side, or a fixed
// pressure drop without one. Needs vinPout from readStructure and meanVelocityFixed from
// readFlowKeys.
void checkNavierStokesBoundaries(SolverRun& run)
{
    if (run.equation != 9 && run.equation != 10)
        return;
    const bool anyVinPout = run.vinPout[0] || run.vinPout[1] || run.vinPout[2];
    if (run.meanVelocityFixed && !anyVinPout)
        logError("For Navier-Stokes with fixed velocity, it cannot be peroidic bounday condition!\n");
    if (!run.meanVelocityFixed && anyVinPout)
        logError("For Navier-Stokes with fixed pressure drop, it cannot be VinPout bounday condition.\n");
}

} // namespace tessaro::pdesolver
