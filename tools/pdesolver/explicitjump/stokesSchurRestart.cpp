// Restart input of the explicit-jump Stokes run: stored unknowns ("EJR1" or
// the older binary layout) and stored velocity/pressure files.
#include "tools/pdesolver/explicitjump/stokesSchur.h"
#include "tools/pdesolver/TufOpenError.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/output/VapReader.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro::pdesolver {

namespace {

// The position in this table is the numeric tolerance type, so reordering entries would mislabel
// the types stored in restart files.
const char* const toleranceNames[8] = {"ExplicitJump", "Residual", "Permeability", "ThermalConductivity",
                                       "ElectricConductivity", "Diffusivity", "Diffusivity2", "Physics"};

// The type comes from a file and may be out of range; a missing one arrives as -1 and is shown as
// "unknown".
const char* toleranceName(int type)
{
    return type >= 0 && type < 8 ? toleranceNames[type] : "unknown";
}

[[noreturn]] void fatal(const std::string& text)
{
    // The text is passed as an argument, not as the format, because it can contain a file name
    // with a percent sign.
    logError("%s", text.c_str());
    throw std::runtime_error(text);
}

// A request for zero bytes succeeds without touching the file, which lets empty texts in the
// binary layout pass.
bool readExactly(std::FILE* file, void* target, std::size_t bytes)
{
    return bytes == 0 || std::fread(target, 1, bytes, file) == bytes;
}

// Axis of a FlowDirection text, -1 for none; the comparison is exact.
int axisOfDirection(const char* value)
{
    const char* forms[3][4] = {{"0", "x", "x+", "LeftToRightX"},
                               {"1", "y", "y+", "FrontToBackY"},
                               {"2", "z", "z+", "BottomToTopZ"}};
    for (int axis = 0; axis < 3; ++axis)
        for (const char* form : forms[axis])
            if (value && std::strcmp(value, form) == 0)
                return axis;
    // Since -1 matches no axis, an unrecognised direction fails a comparison with flowAxis.
    return -1;
}

// Strips the extension only if the last dot lies in the file name itself: "out.d/flow.vap" gives
// "out.d/flow", while "out.d/flow" is returned unchanged.
std::string stemOf(const std::string& name)
{
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name;
    return name.substr(0, dot);
}

} // namespace

// Loads the n stored unknowns into out and the accuracy they reached into precision. Returns 1 if
// the stored solution already meets this run's stopping criterion and 0 if iteration has to go on;
// a file that does not fit the run throws.
int stokesSchur::readRestartEJR(const std::string& name, double tolerance, int runType, Vector& out,
                                double& precision)
{
    TufFile file(name);
    std::FILE* stream = file.open(TufFile::readMode);
    if (!stream)
        fatal(tufOpenErrorText(name, file, "an explicit-jump restart file (TUF container \"EJR1\")"));
    logDebug("################ The Information of Restart File ################\n");
    // The default -1 can never equal a grid extent, so a missing size is rejected by the same
    // comparison as a wrong one.
    const std::int64_t fx = file.getInt64("Nx", -1), fy = file.getInt64("Ny", -1), fz = file.getInt64("Nz", -1);
    logDebug("%-30s: %s\n", "Equations", file.get("Equation", ""));
    logDebug("%-30s: %s\n", "RUZeroriType", file.get("RUZeroriType", ""));
    logDebug("%-30s: %s\n", "GeometryDescriptionFile", file.get("TstFileName", ""));
    logDebug("%-30s: %d\n", "Voxels in x-direction", static_cast<int>(fx));
    logDebug("%-30s: %d\n", "Voxels in y-direction", static_cast<int>(fy));
    logDebug("%-30s: %d\n", "Voxels in z-direction", static_cast<int>(fz));
    if (fx != static_cast<std::int64_t>(dims[0]) || fy != static_cast<std::int64_t>(dims[1])
        || fz != static_cast<std::int64_t>(dims[2]))
        fatal(formattedText("the size of structure in %s is not compatible.", name.c_str()));
    logDebug("%-30s: %7.5e\n", "Force", file.getDouble("ScalarForce", 0.0));
    if (!file.contains("FlowDirection"))
        fatal(formattedText("No FlowDirection found in %s.", name.c_str()));
    const char* direction = file.get("FlowDirection", "");
    logDebug("%-30s: %s\n", "FlowDirection", direction);
    if (axisOfDirection(direction) != flowAxis)
        fatal(formattedText("the flow direction of structure in %s is not compatible.", name.c_str()));
    const int storedType = file.getLong("ToleranceType", -1);
    // The huge default makes a file without a recorded accuracy count as not converged for any
    // ordinary tolerance.
    precision = file.getDouble("ToleranceReached", 1e300);
    logDebug("%-30s: %7.5e\n", "PrecisionObtained", precision);
    logDebug("%-30s: %s\n", "StoppingToleranceType", toleranceName(storedType));
    const std::int64_t rows = file.getInt64("Array1:NumberOfRows", -1);
    // Resizing comes before the check because the read needs the storage, so out has already been
    // altered when a mismatch throws.
    out.resize(n);
    if (rows != static_cast<std::int64_t>(n) || !readExactly(stream, out.data(), n * sizeof(double)))
        fatal(formattedText("The size of restartfile %s is not compatible with the geometry or the Solver!!\n", name.c_str()));
    file.close();
    logDebug("############## The End of Restart File Information ##############\n");
    // Accuracies are comparable only under the same tolerance type. A stored 1e-5 satisfies a
    // requested 1e-4 of that type, but says nothing about another one.
    if (storedType == runType && tolerance >= precision) {
        logDebug("The stopping criteria has been reached by the restart File data!\n");
        return 1;
    }
    return 0;
}

// Reads the layout without keys, where position alone gives meaning: three length-prefixed texts,
// three sizes and the flow axis, force, accuracy, tolerance type, count and then the unknowns. The
// return value has the same meaning as in readRestartEJR.
int stokesSchur::readRestartBinary(const std::string& name, double tolerance, int runType, Vector& out,
                                   double& precision)
{
    // Read-only: an input of the run is never modified.
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file)
        fatal(formattedText("couldn't open restart file: %s. \nPlease check if the file exists and the restart file is "
                     "with the same flow direction.",
                     name.c_str()));
    std::fseek(file, 0, SEEK_END);
    const long fileSize = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // The stream is a plain FILE pointer, so it has to be closed before fatal throws, or the
    // handle would leak.
    auto fail = [&]() {
        std::fclose(file);
        fatal(formattedText("The size of restartfile %s is not compatible with the geometry or the Solver!!\n", name.c_str()));
    };
    auto readText = [&](std::string& text) {
        std::int32_t length = 0;
        // Bounding the length by the file size stops a damaged prefix from requesting a huge
        // string before the read can fail.
        if (!readExactly(file, &length, sizeof length) || length < 0 || length > fileSize)
            fail();
        text.assign(static_cast<std::size_t>(length), '\0');
        if (!readExactly(file, text.data(), text.size()))
            fail();
    };
    logDebug("################ The Information of Restart File ################\n");
    std::string equation, type, geometry;
    readText(equation);
    readText(type);
    readText(geometry);
    // The 2-byte fields are unsigned: grids above 32767 voxels must not log as negative.
    std::uint16_t sizes[4] = {0, 0, 0, 0};
    double force = 0.0;
    std::uint16_t storedType = 0;
    std::uint32_t count = 0;
    // The fields are read one by one in stored order because they lie packed in the file; reading
    // them as one struct could bring in alignment padding.
    if (!readExactly(file, sizes, sizeof sizes) || !readExactly(file, &force, sizeof force)
        || !readExactly(file, &precision, sizeof precision) || !readExactly(file, &storedType, sizeof storedType)
        || !readExactly(file, &count, sizeof count))
        fail();
    logDebug("%-30s: %s\n", "Equations", equation.c_str());
    logDebug("%-30s: %s\n", "RUZeroriType", type.c_str());
    logDebug("%-30s: %s\n", "GeometryDescriptionFile", geometry.c_str());
    logDebug("%-30s: %d\n", "Voxels in x-direction", sizes[0]);
    logDebug("%-30s: %d\n", "Voxels in y-direction", sizes[1]);
    logDebug("%-30s: %d\n", "Voxels in z-direction", sizes[2]);
    logDebug("%-30s: %7.5e\n", "Force", force);
    logDebug("%-30s: %c\n", "FlowDirection", sizes[3] == 0 ? 'x' : sizes[3] == 1 ? 'y' : 'z');
    logDebug("%-30s: %7.5e\n", "PrecisionObtained", precision);
    logDebug("%-30s: %s\n", "StoppingToleranceType", toleranceName(storedType));
    out.resize(n);
    if (count != n || !readExactly(file, out.data(), n * sizeof(double)))
        fail();
    std::fclose(file);
    logDebug("############## The End of Restart File Information ##############\n");
    if (storedType == runType && tolerance >= precision) {
        logDebug("The stopping criteria has been reached by the restart File data!\n");
        return 1;
    }
    return 0;
}

// Places a stored block of the given sizes into the half-open index range box, lower corner first
// and then upper corner. Main and companion files both go through here, so they fill the same four
// fields.
void stokesSchur::readVapData(std::FILE* file, const StringMap& header, const std::array<std::int64_t, 3>& sizes,
                              const std::array<std::int64_t, 6>& box, const std::string& name)
{
    readVapBox(file, header, sizes, box, dims, U.data(), V.data(), W.data(), P.data(), name);
}

// Restores U, V, W and P from a stored result. The steps run in a fixed order: match the file's
// extents to the grid, read the block, complete the inlet and outlet layers, undo the physical
// scaling, fill the mirrored half, and finally apply factor to the velocities.
void stokesSchur::readRestartVap(const std::string& name, int mode, double factor)
{
    logDebug("################ Start of reading restart File ################\n");
    TufFile file(name);
    std::FILE* stream = file.open(TufFile::readMode);
    if (!stream)
        fatal(tufOpenErrorText(name, file, "a velocity/pressure restart file (TUF container \"VAP1\")"));
    logDebug("Loading velocities from file %s.\n", name.c_str());
    // The solver's unknowns sit on the faces; averaged values cannot restart it.
    const std::string grids = file.get("Image1:Grids", "left,front,bottom");
    if (grids != "left,front,bottom")
        fatal(formattedText("The velocity in %s is not stored on the staggered grid (Image1:Grids %s)!", name.c_str(),
                     grids.c_str()));
    const std::array<std::int64_t, 3> fileN = {file.getInt64("Nx", -1), file.getInt64("Ny", -1),
                                               file.getInt64("Nz", -1)};
    std::array<std::int64_t, 3> inl{}, outl{};
    // The text holds six integers, the inlet lengths in x, y, z followed by the outlet lengths:
    // "0,0,10,0,0,5" means 10 inlet and 5 outlet layers in z.
    if (file.contains("Info:InletOutOffset")) {
        const std::string text = file.get("Info:InletOutOffset", "");
        std::vector<std::int64_t> values;
        std::size_t at = 0;
        // The comparison includes the end of the text, so a trailing comma or an empty value
        // yields one empty item and is rejected instead of being ignored.
        while (at <= text.size()) {
            const std::size_t comma = text.find(',', at);
            const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            char* endp = nullptr;
            const long long v = std::strtoll(item.c_str(), &endp, 10);
            if (item.empty() || *endp != '\0')
                fatal(formattedText("The size of Offset in %s is not right!", name.c_str()));
            values.push_back(v);
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        if (values.size() != 6)
            fatal(formattedText("The size of Offset in %s is not right!", name.c_str()));
        inl = {values[0], values[1], values[2]};
        outl = {values[3], values[4], values[5]};
    } else {
        const char* in[3] = {"InletLengthX", "InletLengthY", "InletLengthZ"};
        const char* out[3] = {"OutletLengthX", "OutletLengthY", "OutletLengthZ"};
        for (std::size_t d = 0; d < 3; ++d) {
            inl[d] = file.getInt64(in[d], 0);
            outl[d] = file.getInt64(out[d], 0);
        }
    }
    bool fileLayers = false;
    for (std::size_t d = 0; d < 3; ++d)
        fileLayers = fileLayers || inl[d] >= 1 || outl[d] >= 1;

    const std::size_t a = static_cast<std::size_t>(flowAxis);
    const std::int64_t I = addInletOut ? inletLength : 0, O = addInletOut ? outletLength : 0;
    // E collects the extents the grid must have for this file to fit, and S the index where the
    // file's first voxel lands. Whatever the cases below do not account for shows up as a mismatch
    // with dims.
    std::array<std::int64_t, 3> E = fileN, S{};
    bool readRegions = false, extrapolate = false;
    const std::int64_t na = static_cast<std::int64_t>(dims[a]);
    if (addInletOut && !fileLayers) {
        // The run has added layers the file lacks: 100 stored layers with I = O = 10 fit a grid of
        // 120, start at layer 10, and the gaps are extrapolated.
        if (na - O - I == fileN[a] && (I > 0 || O > 0)) {
            E[a] += I + O;
            S[a] = I;
            extrapolate = true;
        }
    } else if (addInletOut && fileLayers) {
        // When both sides have layers, their lengths must agree, since the region files are placed
        // unchanged.
        if (inl[a] != I || outl[a] != O)
            fatal("the inlet or outlet length in the restart results is not equal to the current settings.\n ");
        E[a] += I + O;
        S[a] = I;
        // Here the run adds no layers itself, but its grid is longer by exactly the file's inlet
        // and outlet, so those regions are read as part of the grid.
        readRegions = true;
    } else if (fileLayers && na == fileN[a] + inl[a] + outl[a] && na != fileN[a]) {
        E[a] += inl[a] + outl[a];
        S[a] = inl[a];
        readRegions = true;
    }
    // A no-slip axis has one extra layer at index 0 that the file does not store, so the data
    // start at index 1.
    for (std::size_t d = 0; d < 3; ++d) {
        if (noSlip[d]) {
            E[d] += 1;
            S[d] = 1;
        }
    }
    // mirrorAxis counts from 1, with 0 for none. Only E is doubled and the box is not: 49 stored
    // layers plus a no-slip layer make 50, the grid needs 100, and the file fills layers 1 to 49.
    if (mirrorAxis >= 1 && mirrorAxis <= 3)
        E[static_cast<std::size_t>(mirrorAxis - 1)] *= 2;
    if (E[0] != static_cast<std::int64_t>(dims[0]) || E[1] != static_cast<std::int64_t>(dims[1])
        || E[2] != static_cast<std::int64_t>(dims[2]))
        fatal(formattedText("Error reading %s: found nx=%d ny=%d nz=%d in file, but expected nx=%d ny=%d nz=%d.", name.c_str(),
                     static_cast<int>(fileN[0]), static_cast<int>(fileN[1]), static_cast<int>(fileN[2]),
                     static_cast<int>(dims[0]), static_cast<int>(dims[1]), static_cast<int>(dims[2])));
    const std::array<std::int64_t, 6> box = {S[0], S[1], S[2], S[0] + fileN[0], S[1] + fileN[1], S[2] + fileN[2]};

    int v = 2;
    if (file.contains("Info:FlowDirection")) {
        v = file.getLong("Info:FlowDirection", 2);
    } else {
        const int axis = axisOfDirection(file.get("FlowDirection", ""));
        // A file without a recognisable direction is taken as flowing in z.
        v = axis >= 0 ? axis : 2;
    }
    // A field of another flow axis would be rescaled with the wrong force.
    if (v != flowAxis)
        fatal(formattedText("the flow direction of structure in %s is not compatible.", name.c_str()));
    // Tells whether the stored pressure includes the drop along the flow axis. The
    // layered-pressure key takes precedence over the periodic one, and a file with neither counts
    // as physical.
    bool physical = true;
    if (file.contains("Info:WriteLayeredPressure"))
        physical = file.getLong("Info:WriteLayeredPressure", 0) != 0;
    else if (file.contains("Info:PressureIsPeriodic"))
        physical = std::strcmp(file.get("Info:PressureIsPeriodic", ""), "true") != 0;
    // Later lookups override earlier ones, so a value tied to the experiment type wins over the
    // general pressure difference.
    double Ep = file.getDouble("PressureDifference", 0.02);
    if (file.contains("Info:PressureDifference"))
        Ep = file.getDouble("Info:PressureDifference", Ep);
    const std::string experiment = file.get("Experiment", "");
    if (experiment == "PressureDrop" && file.contains("PressureDropInput"))
        Ep = file.getDouble("PressureDropInput", Ep);
    if (experiment == "MeanVelocity" && file.contains("PressureDropOutput"))
        Ep = file.getDouble("PressureDropOutput", Ep);
    const char* bcKeys[3] = {"BoundaryConditionX", "BoundaryConditionY", "BoundaryConditionZ"};
    const bool vinPout = std::strcmp(file.get(bcKeys[v], ""), "VinPout") == 0;
    const std::array<double, 3> scales = restartScaleFactors(file, Ep);
    const double sp = scales[0], sv = scales[1], nuInv = scales[2];
    logDebug("%-30s: %7.5e\n", "scaleFactor  was", sv);
    logDebug("%-30s: %7.5e\n", "scaleFactorP was ", sp);
    readVapData(stream, file, fileN, box, name);
    file.close();

    // Regions come after the main block, because extrapolation copies from its layers, and before
    // the rescaling, so that they are converted together with the rest.
    if (readRegions) {
        if (inl[a] > 0)
            readRegionFile(name, true, static_cast<int>(inl[a]), static_cast<int>(outl[a]));
        if (outl[a] > 0)
            readRegionFile(name, false, static_cast<int>(inl[a]), static_cast<int>(outl[a]));
    }
    if (extrapolate) {
        extrapolateInletLayers();
        extrapolateOutletLayers();
    }

    if (!physical || vinPout)
        P.scaleInverse(sp);
    U.scaleInverse(sv);
    V.scaleInverse(sv);
    W.scaleInverse(sv);
    if (physical && !vinPout) {
        // The physical pressure is divided by the drop per layer and the linear ramp is removed.
        // With Ep = 2 and Q = 4 the drop is 0.5 per layer; a pure ramp holds 1.5 at l = 0, which
        // gives 3 - 3 = 0, so only the deviation from the ramp remains, scaled by the body force.
        const double Q = static_cast<double>(outl[static_cast<std::size_t>(v)] + fileN[static_cast<std::size_t>(v)]
                                             + inl[static_cast<std::size_t>(v)]);
        const double Fv = bodyForce[static_cast<std::size_t>(v)];
        for (std::uint64_t c = 0; c < N; ++c) {
            const std::uint64_t pos[3] = {c % dims[0], (c / dims[0]) % dims[1], c / planeSize};
            const double l = static_cast<double>(pos[a]);
            *P.at(c) = (*P.at(c) / (Ep / Q) - (Q - l - 1.0)) * Fv;
        }
    }
    P.scaleInverse(nuInv);

    // Mirroring has to follow the pressure conversion, because the sign change applies to the
    // deviation and not to the ramp. The upper half held no file data until now, so its converted
    // values are simply overwritten.
    if (mirrorAxis >= 1 && mirrorAxis <= 3) {
        const int m = mirrorAxis - 1;
        const std::uint64_t nm = dims[static_cast<std::size_t>(m)];
        const std::uint64_t stride = m == 0 ? 1 : m == 1 ? dims[0] : planeSize;
        Vector* comps[3] = {&U, &V, &W};
        for (std::uint64_t c = 0; c < N; ++c) {
            const std::uint64_t pos[3] = {c % dims[0], (c / dims[0]) % dims[1], c / planeSize};
            const std::uint64_t i = pos[m];
            if (i < nm / 2)
                continue;
            // Layer i takes its values from layer nm - 1 - i: with nm = 8, layer 5 reads layer 2.
            // Sources lie in the lower half, which this loop never writes, so the visiting order
            // does not matter. The velocity along the mirror axis keeps its sign, while the other
            // two components and the pressure change theirs.
            const std::uint64_t src = c - i * stride + (nm - 1 - i) * stride;
            for (int d = 0; d < 3; ++d)
                *comps[d]->at(c) = d == m ? *comps[d]->at(src) : -*comps[d]->at(src);
            *P.at(c) = -*P.at(src);
        }
    }
    // Mode 1 applies factor and mode 2 its inverse; any other mode leaves the velocities alone.
    // The pressure is not touched in either case.
    if (mode == 1) {
        U.scale(factor);
        V.scale(factor);
        W.scale(factor);
    } else if (mode == 2) {
        U.scaleInverse(factor);
        V.scaleInverse(factor);
        W.scaleInverse(factor);
    }
    logDebug("############## End of reading restart file ##############\n");
}

// Fills the inlet or outlet layers from a companion file next to the main one: "flow.vap" leads to
// "flow.ivap" and "flow.ovap". il and ol are the layer counts recorded in the main file.
void stokesSchur::readRegionFile(const std::string& name, bool inlet, int il, int ol)
{
    const std::string companion = stemOf(name) + (inlet ? ".ivap" : ".ovap");
    TufFile file(companion);
    std::FILE* stream = std::filesystem::exists(companion) ? file.open(TufFile::readMode) : nullptr;
    // A companion that is absent or cannot be opened is not an error; the neighbouring layer is
    // extended instead, which relies on the main block having been read.
    if (!stream) {
        if (inlet) {
            logDebug(".ivap from the restat files is not read. Extrapolation is made for inflow region.\n");
            extrapolateInletLayers();
        } else {
            logDebug(".ovap from the restat files is not read. Extrapolation is made for outflow region.\n");
            extrapolateOutletLayers();
        }
        return;
    }
    // The box starts as the whole grid and is narrowed along the flow axis only. With 120 layers
    // and ol = 10 the outlet covers 110 up to, but not including, 120.
    std::array<std::int64_t, 6> box = {0, 0, 0, static_cast<std::int64_t>(dims[0]), static_cast<std::int64_t>(dims[1]),
                                       static_cast<std::int64_t>(dims[2])};
    const std::size_t a = static_cast<std::size_t>(flowAxis);
    if (inlet) {
        box[a] = 0;
        box[a + 3] = il;
    } else {
        box[a] = static_cast<std::int64_t>(dims[a]) - ol;
        box[a + 3] = static_cast<std::int64_t>(dims[a]);
    }
    // Starting at 1 skips the extra no-slip layer, matching the offset used for the main block.
    for (std::size_t d = 0; d < 3; ++d) {
        if (noSlip[d])
            box[d] = 1;
    }
    const std::array<std::int64_t, 3> sizes = {file.getInt64("Nx", -1), file.getInt64("Ny", -1),
                                               file.getInt64("Nz", -1)};
    readVapData(stream, file, sizes, box, companion);
    file.close();
}

} // namespace tessaro::pdesolver
