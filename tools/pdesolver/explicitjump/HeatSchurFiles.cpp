/*
 * Turns solver state into restart, field and result files, and checks a stored restart against the
 * current run before its jump values are used. Both restart readers compare what the file holds
 * with a HeatRestartTarget, fill the caller's array and return 1 only when the stored tolerance
 * type matches and the reached value is within the requested tolerance. Their faults go through
 * restartFault, which either logs an error or keeps the text, depending on the target's lastFault
 * pointer. For a field file only the header is put here; the caller opens the file and streams the
 * values. The three writers take their equation texts from one table, so an equation code gives
 * consistent names across the files.
 */
#include "tools/pdesolver/explicitjump/HeatSchurFiles.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "tools/pdesolver/TufOpenError.h"

#include <QDateTime>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tessaro::pdesolver {

namespace {

// The index is the tolerance type that restart files store as a number, so reordering the entries
// would change what is reported for existing files.
const char* const heatToleranceNames[8] = {"ExplicitJump", "Residual", "Permeability",
                                           "ThermalConductivity", "ElectricConductivity",
                                           "Diffusivity", "Diffusivity2", "Physics"};

// An axis other than 0 or 1 gives the z text. heatGradientAxisOf accepts these three texts, so a
// direction written by writeHeatRestart reads back as the same axis.
const char* heatDirectionText(int axis)
{
    return axis == 0 ? "LeftToRightX" : axis == 1 ? "FrontToBackY" : "BottomToTopZ";
}

// Local time with a two-digit year; as the pattern has no AM/PM marker, hh counts from 00 to 23.
std::string heatDateOfCreation()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy  hh:mm:ss")).toStdString();
}

// Round-trip digits: readers compare the numbers closely.
std::string heatExactText(double value)
{
    // The longest result has 24 characters: sign, 17 digits, point and an exponent such as e-308.
    // With the terminator it fits well within 40.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// %g keeps six significant digits, so 0.12345678 becomes 0.123457. The field header uses this for
// the voxel lengths, while its coefficients and scaled voxels go through heatExactText.
std::string heatShortText(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Axis named by a GradientDirection text, -1 for none.
int heatGradientAxisOf(const char* value)
{
    if (value == nullptr)
        return -1;
    // The comparison is exact and case sensitive. Texts such as "X" or "x-" match no form and end
    // in -1, which readHeatRestartTuf then treats as a direction mismatch.
    const char* forms[3][3] = {{"x", "x+", "LeftToRightX"},
                               {"y", "y+", "FrontToBackY"},
                               {"z", "z+", "BottomToTopZ"}};
    for (int axis = 0; axis < 3; ++axis) {
        for (const char* form : forms[axis]) {
            if (std::strcmp(value, form) == 0)
                return axis;
        }
    }
    return -1;
}

// A request for zero bytes succeeds without touching the file or the target, so an empty text or a
// run without jumps is not mistaken for a short read.
bool heatReadExactly(std::FILE* file, void* target, std::size_t bytes)
{
    return bytes == 0 || std::fread(target, 1, bytes, file) == bytes;
}

} // namespace

// The table is static, so the returned reference stays valid for the rest of the program. A code
// outside 0 to 3 falls back to row 0 instead of reading past the table.
const HeatEquationNames& heatEquationNames(int equation)
{
    // Rows follow the equation code and columns the member order of HeatEquationNames; both must
    // be kept when editing. Codes 2 and 3 share the scalar and flux names and differ in their
    // units.
    static const HeatEquationNames names[4] = {
        {"RURore", "RURore", "Temperature", "K", "HeatFlux", "W/m2", "HEAT"},
        {"EJPotential", "EJPotential", "Potential", "V", "ElectricFlux", "V/m", "Potential"},
        {"EJDiffusion", "EJDiffusion", "Concentration", "1", "DiffusionFlux", "1/m", "DIFFUSION"},
        {"EJConcentration", "EJConcnetraion", "Concentration", "mol/m3", "DiffusionFlux",
         "mol/m2s", "CONCENTRATION"}};
    return names[equation >= 0 && equation < 4 ? equation : 0];
}

// Stored types come from a file and can hold any number, hence the range test before indexing. The
// -1 used for a missing key gives "unknown".
const char* heatToleranceName(int type)
{
    return type >= 0 && type < 8 ? heatToleranceNames[type] : "unknown";
}

// A save name is returned unchanged, without an extension being added.
std::string heatRestartFileName(const std::string& saveName, const std::string& solutionName)
{
    if (!saveName.empty())
        return saveName;
    // Only a "." within the last path component starts an extension.
    const std::size_t slash = solutionName.find_last_of('/');
    const std::size_t dot = solutionName.find_last_of('.');
    // In out.d/result the last dot is at 3 and the slash at 5, so the dot belongs to a directory
    // and the name becomes out.d/result.ejr. In out.d/result.abc the dot is at 12, behind the
    // slash, and the extension is replaced, which gives the same name.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return solutionName + ".ejr";
    return solutionName.substr(0, dot) + ".ejr";
}

// values must hold header.jumpCount doubles. They are written in the machine's own byte order, as
// readHeatRestartTuf reads them back.
void writeHeatRestart(const std::string& name, const HeatRestartHeader& header, const double* values)
{
    const HeatEquationNames& names = heatEquationNames(header.equation);
    TufFile file(name);
    file.setVersion("EJR1");
    file.put("DateOfCreation", heatDateOfCreation());
    file.put("NameOfCreator", names.restartCreator);
    file.put("Equation", names.restartEquation);
    file.put("LinearSolverType", "BICGSTAB");
    file.put("Nx", header.nx);
    file.put("Ny", header.ny);
    file.put("Nz", header.nz);
    file.put("TstFileName", header.geometryFile);
    file.put("GradientDirection", heatDirectionText(header.gradientDirection));
    file.put("ToleranceType", static_cast<std::int32_t>(header.toleranceType));
    // The reader compares this number with the requested tolerance. A shorter text could round it
    // up and make a run that met its criterion look unfinished.
    file.put("ToleranceReached", heatExactText(header.toleranceReached));
    file.put("NumberOfArrays", static_cast<std::int32_t>(1));
    file.put("NamesOfArrays", "ExplicitJump");
    file.put("Array1:NumberOfColumns", static_cast<std::int32_t>(1));
    // The row count announces how many doubles follow. The reader refuses the file when it differs
    // from its own jump count.
    file.put("Array1:NumberOfRows", header.jumpCount);
    std::FILE* stream = file.openTyped(TufFile::writeMode, "EJR1");
    if (stream == nullptr) {
        // A logger that does not stop on errors returns here.
        logError("Error occurred writing %s\n", name.c_str());
        return;
    }
    // Without jumps values is not touched, so it may be null then; the container is still
    // completed with its header.
    if (header.jumpCount > 0)
        std::fwrite(values, sizeof(double), header.jumpCount, stream);
    // close() sees a failed write: the old file then stays.
    if (!file.close())
        logError("Error occurred writing %s\n", name.c_str());
}

namespace {

// The pattern must contain exactly one %s and no other conversion. The %s itself drops out of the
// result, so pattern length plus name length plus one for the terminator is always enough.
std::string withName(const char* pattern, const std::string& name)
{
    std::vector<char> text(std::strlen(pattern) + name.size() + 1);
    std::snprintf(text.data(), text.size(), pattern, name.c_str());
    return text.data();
}

// Records a fault of a collecting read, else ends the run with it.
void restartFault(const HeatRestartTarget& target, const std::string& text)
{
    // logError can return when the logger does not stop on errors, so callers must still leave or
    // carry on in a defined way afterwards. The text goes through "%s" because a file name in it
    // may contain percent signs. A later fault replaces an earlier one.
    if (target.lastFault == nullptr)
        logError("%s", text.c_str());
    else
        *target.lastFault = text;
}

// Thrown by the fail lambda of readHeatRestartBinary to leave the reading from inside a nested
// helper. It carries no data because the fault has been reported before the throw.
struct StopReading
{
};

} // namespace

// A header mismatch does not end the checks, so when faults are collected the last one found is
// the one kept. A result of 0 does not by itself mean a fault: it also stands for a readable file
// whose run had not met the criterion. After a short read values may be partly overwritten.
int readHeatRestartTuf(const std::string& fileName, const HeatRestartTarget& target, double* values)
{
    const bool collecting = target.lastFault != nullptr;
    // An empty text is how the end of this function recognises a read without faults, so a text
    // left from an earlier call must go first.
    if (collecting)
        target.lastFault->clear();
    TufFile file(fileName);
    // The distributed build takes EJR1 containers only: another container of
    // the right size (a field file with its jump list) would pass for jumps.
    std::FILE* stream = collecting ? file.openTyped(TufFile::readMode, "EJR1") : file.open(TufFile::readMode);
    if (stream == nullptr) {
        restartFault(target, collecting ? withName("Error opening %s", fileName)
                                        : tufOpenErrorText(fileName, file,
                                                           "an explicit-jump restart file (TUF container \"EJR1\")"));
        return 0;
    }
    logDebug("################ The Information of Restart File ################\n");
    // The default -1 makes a missing extent fail the comparison below, since no real grid extent
    // has that value.
    const std::int64_t fileX = file.getInt64("Nx", -1);
    const std::int64_t fileY = file.getInt64("Ny", -1);
    const std::int64_t fileZ = file.getInt64("Nz", -1);
    logDebug("%-30s: %s\n", "Equations", file.get("Equation", ""));
    logDebug("%-30s: %s\n", "LinearSolverType", file.get("LinearSolverType", ""));
    logDebug("%-30s: %s\n", "GeometryDescriptionFile", file.get("TstFileName", ""));
    logDebug("%-30s: %d\n", "Voxels in x-direction", static_cast<int>(fileX));
    logDebug("%-30s: %d\n", "Voxels in y-direction", static_cast<int>(fileY));
    logDebug("%-30s: %d\n", "Voxels in z-direction", static_cast<int>(fileZ));
    if (fileX != static_cast<std::int64_t>(target.nx) || fileY != static_cast<std::int64_t>(target.ny)
        || fileZ != static_cast<std::int64_t>(target.nz))
        restartFault(target, withName("the size of structure in %s is not compatible.", fileName));
    // The direction comes in two forms, a number or a text. When the number is present, the text
    // is not looked at.
    if (file.contains("ComputationDirection")) {
        const int axis = file.getLong("ComputationDirection", 0);
        logDebug("%-30s: %c\n", "ComputationDirection", axis == 0 ? 'x' : axis == 1 ? 'y' : 'z');
        // The MPI build holds an older file's direction to the run's as well.
        if (collecting && axis != target.gradientDirection)
            restartFault(target, withName("the flow direction of structure in %s is not compatible.", fileName));
    } else {
        const char* direction = file.get("GradientDirection", "");
        logDebug("%-30s: %s\n", "GradientDirection", direction);
        // A missing key leaves an empty text, which maps to -1 and therefore counts as a mismatch.
        if (heatGradientAxisOf(direction) != target.gradientDirection)
            restartFault(target, withName(collecting ? "the flow direction of structure in %s is not compatible."
                                                     : "the jump gradient direction of structure in %s is not "
                                                       "compatible.",
                                          fileName));
    }
    // Missing keys must not look like a finished run: -1 names no tolerance type, and 1e300 lies
    // above any practical tolerance.
    const int storedType = file.getLong("ToleranceType", -1);
    const double reached = file.getDouble("ToleranceReached", 1e300);
    logDebug("%-30s: %7.5e\n", "PrecisionObtained", reached);
    logDebug("%-30s: %s\n", "StoppingToleranceType", heatToleranceName(storedType));
    const std::int64_t rows = file.getInt64("Array1:NumberOfRows", -1);
    const std::string sizeFault =
        withName("The size of restartfile %s is not compatible with the geometry or the Solver!!\n", fileName);
    // The count is compared before reading because the caller's array is filled with exactly
    // jumpCount doubles. A count that fits but is followed by too little data gets the same fault
    // text.
    if (rows != static_cast<std::int64_t>(target.jumpCount))
        restartFault(target, sizeFault);
    else if (!heatReadExactly(stream, values, target.jumpCount * sizeof(double)))
        restartFault(target, sizeFault);
    file.close();
    logDebug("############## The End of Restart File Information ##############\n");
    // Without this exit, a file with a collected fault could still report a finished run if its
    // tolerance happened to fit.
    if (collecting && !target.lastFault->empty())
        return 0;
    // Both conditions are needed. With a requested tolerance of 1e-4, a stored 5e-5 of the same
    // type returns 1; a stored 2e-4, or another type, returns 0 although values has been filled.
    if (storedType == target.toleranceType && reached <= target.tolerance) {
        logDebug("The stopping criteria has been reached by the restart File data!\n");
        return 1;
    }
    return 0;
}

// The file is a plain sequence: three texts with length prefixes, four 16-bit integers, a double,
// a 16-bit tolerance type, a 64-bit count and then the jumps. Numbers are taken in the machine's
// byte order, and the count must equal the target's.
int readHeatRestartBinary(const std::string& fileName, const HeatRestartTarget& target, double* values)
{
    if (target.lastFault != nullptr)
        target.lastFault->clear();
    // Read-only: an input file of the run is never modified.
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
        restartFault(target, withName("couldn't open restart file: %s\n", fileName));
        return 0;
    }
    // The size bounds the text lengths accepted by readText, so a damaged length cannot ask for
    // gigabytes. If ftell fails, its -1 makes each length test fail.
    std::fseek(file, 0, SEEK_END);
    const long fileSize = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // A file that ends early or holds another count cannot be read on.
    auto fail = [&]() {
        // The file is closed before the fault is reported, since logError may end the run. The
        // throw then keeps the code after the call from using the closed handle.
        std::fclose(file);
        restartFault(target, withName("The size of restartfile %s is not compatible with the geometry or the "
                                      "Solver!!\n",
                                      fileName));
        throw StopReading{};
    };
    // Reads a 32-bit byte count followed by that many characters without a terminator. A length of
    // 0 is valid and gives an empty string.
    auto readText = [&](std::string& out) {
        std::int32_t length = 0;
        if (!heatReadExactly(file, &length, sizeof length) || length < 0 || length > fileSize)
            fail();
        out.assign(static_cast<std::size_t>(length), '\0');
        if (!heatReadExactly(file, out.data(), out.size()))
            fail();
    };
    try {
        logDebug("################ The Information of Restart File ################\n");
        std::string solveName, solverType, geometry;
        readText(solveName);
        readText(solverType);
        readText(geometry);
        // The first three entries are the extents, the fourth is the direction axis.
        std::int16_t dims[4] = {0, 0, 0, 0};
        double precision = 0.0;
        std::int16_t storedType = 0;
        std::int64_t count = 0;
        // The fields are read one by one, so struct padding plays no part. The || chain keeps the
        // file order and stops at the first short read.
        if (!heatReadExactly(file, dims, sizeof dims) || !heatReadExactly(file, &precision, sizeof precision)
            || !heatReadExactly(file, &storedType, sizeof storedType)
            || !heatReadExactly(file, &count, sizeof count))
            fail();
        logDebug("The SolveName is %s\n", solveName.c_str());
        logDebug("The SolverType is %s\n", solverType.c_str());
        logDebug("The geometry file is %s\n", geometry.c_str());
        logDebug("Dimensions of Geometry are : nx =%d ny= %d nz=%d\n", dims[0], dims[1], dims[2]);
        // The distributed build reports the line without the serial one's blank.
        logDebug(target.lastFault != nullptr ? "Direction: %c\n" : "Direction: %c \n",
                 dims[3] == 0 ? 'x' : dims[3] == 1 ? 'y' : 'z');
        logDebug("The Obtained Precision is %7.5e \n", precision);
        logDebug("The stoppingTolerence was for %s", heatToleranceName(storedType));
        if (count != static_cast<std::int64_t>(target.jumpCount)) {
            // fail does not return, so the lines below run only when faults are collected.
            if (target.lastFault == nullptr)
                fail();
            // The distributed build reports the whole header before every
            // process ends with the fault.
            std::fclose(file);
            restartFault(target, withName("The size of restartfile %s is not compatible with the geometry or the "
                                          "Solver!!\n",
                                          fileName));
            logDebug("############## The End of Restart File Information ##############\n");
            return 0;
        }
        if (!heatReadExactly(file, values, target.jumpCount * sizeof(double)))
            fail();
        std::fclose(file);
        logDebug("############## The End of Restart File Information ##############\n");
        // The same test as in readHeatRestartTuf, here on a double stored in binary form.
        if (storedType == target.toleranceType && precision <= target.tolerance) {
            logDebug("The stopping criteria has been reached by the restart File data!\n");
            return 1;
        }
    } catch (const StopReading&) {
        // fail has already closed the file and reported the fault, so there is nothing left to
        // release.
        return 0;
    }
    return 0;
}

// The flags in h must agree with what the caller streams afterwards: writeFlux announces a second
// image with three components, writeJumps an array with two columns.
void putHeatFieldHeader(TufFile& file, const HeatFieldHeader& h)
{
    const HeatEquationNames& names = heatEquationNames(h.equation);
    // One type is declared for the scalar, the flux and the jump gradient, so the caller has to
    // pass the same asFloat to writeHeatValue for all of them.
    const char* type = h.asFloat ? "float" : "double";
    const int g = h.gradientDirection;
    file.setVersion("HHT1");
    file.put("DateOfCreation", heatDateOfCreation());
    file.put("NameOfCreator", names.creator);
    file.put("Nx", h.out[0]);
    file.put("Ny", h.out[1]);
    file.put("Nz", h.out[2]);
    file.put("GradientDirection", heatDirectionText(g));
    file.put("BoundaryConditionX", h.boundaryLabels[0]);
    file.put("BoundaryConditionY", h.boundaryLabels[1]);
    file.put("BoundaryConditionZ", h.boundaryLabels[2]);
    file.put("VoxelLength", heatShortText(h.voxelLength[0]) + "," + heatShortText(h.voxelLength[1]) + ","
                                + heatShortText(h.voxelLength[2]));
    file.put("NumberOfImages", static_cast<std::int32_t>(h.writeFlux ? 2 : 1));
    file.put("NamesOfImages", h.writeFlux ? std::string(names.scalar) + "," + names.flux : std::string(names.scalar));
    file.put("EntriesOfImages", h.writeFlux ? "1,3" : "1");
    file.put("Image1:Names", names.scalar);
    file.put("Image1:Types", type);
    file.put("Image1:Grids", "center");
    file.put("Image1:Units", names.scalarUnit);
    if (h.writeFlux) {
        // Copies as std::string, because two char pointers cannot be joined with +. For equation 0
        // the names become HeatFluxX,HeatFluxY,HeatFluxZ.
        const std::string flux = names.flux;
        const std::string unit = names.fluxUnit;
        const std::string t = type;
        file.put("Image2:Names", flux + "X," + flux + "Y," + flux + "Z");
        file.put("Image2:Meaning", "vector");
        file.put("Image2:Order", "field");
        file.put("Image2:Types", t + "," + t + "," + t);
        file.put("Image2:Grids", "center,center,center");
        file.put("Image2:Units", unit + "," + unit + "," + unit);
    }
    if (h.writeJumps) {
        file.put("NumberOfArrays", static_cast<std::int32_t>(1));
        file.put("NamesOfArrays", "Jump");
        file.put("Array1:NumberOfColumns", static_cast<std::int32_t>(2));
        file.put("Array1:NumberOfRows", h.faceCount);
        file.put("Array1:ColumnNames", "ExplicitJump,JumpGradient");
        // The first column is an integer in both variants; only the gradient column follows
        // asFloat.
        file.put("Array1:Types", h.asFloat ? "int32,float" : "int32,double");
        file.put("Array1:Units", "1,1");
    }
    // The first index is the gradient direction and the second the component: g = 2 gives
    // Info:beta_2_0, Info:beta_2_1 and Info:beta_2_2.
    for (int i = 0; i < 3; ++i)
        file.put("Info:beta_" + std::to_string(g) + "_" + std::to_string(i),
                 heatExactText(h.coefficients[static_cast<std::size_t>(i)]));
    file.put("Info:StoppingCriterion", static_cast<std::int32_t>(h.stopFlag));
    file.put("Info:RelativeResidual", heatExactText(h.relativeResidual));
    file.put("Info:Iterations", static_cast<std::int32_t>(h.iterations));
    if (h.writeJumps) {
        file.put("Info:NumberOfJumpsX", h.facesX);
        file.put("Info:NumberOfJumpsY", h.facesY);
        file.put("Info:NumberOfJumpsZ", h.facesZ);
        file.put("Info:DimensionlessBoxelX", heatExactText(h.scaledVoxel[0]));
        file.put("Info:DimensionlessBoxelY", heatExactText(h.scaledVoxel[1]));
        file.put("Info:DimensionlessBoxelZ", heatExactText(h.scaledVoxel[2]));
    }
}

// The stream is buffered, so true means only that it accepted the value. A full disk may show up
// no earlier than the flush or close.
bool writeHeatValue(std::FILE* file, double value, bool asFloat)
{
    if (asFloat) {
        const float f = static_cast<float>(value);
        return std::fwrite(&f, sizeof f, 1, file) == 1;
    }
    return std::fwrite(&value, sizeof value, 1, file) == 1;
}

// For equation 1 the gradient direction is used as an index into the coefficients, so it must lie
// between 0 and 2.
void writeHeatResults(const std::string& name, const HeatResultKeys& r)
{
    const int g = r.gradientDirection;
    SettingsMap map;
    // Round-trip digits: readers compare the coefficients closely.
    map.precision = 17;
    map.put(keys::Direction, g);
    map.put(QStringLiteral("EffectiveCoefficient0"), r.coefficients[0]);
    map.put(QStringLiteral("EffectiveCoefficient1"), r.coefficients[1]);
    map.put(QStringLiteral("EffectiveCoefficient2"), r.coefficients[2]);
    map.put(keys::StoppingCriteriaFlag, r.stopFlag);
    map.put(keys::Iterations, r.iterations);
    map.put(keys::Runtime, r.runtime);
    map.put(QStringLiteral("VolumeFieldNotSaved"), r.volumeFieldNotSaved);
    // Only the potential equation has these two keys, both taken from the coefficient along the
    // gradient. A coefficient of 0.5 with a poreBeta of 2 gives a resistivity of 2 and a formation
    // factor of 4.
    if (r.equation == 1) {
        map.put(QStringLiteral("ElectricalResistivity"), 1.0 / r.coefficients[static_cast<std::size_t>(g)]);
        map.put(QStringLiteral("FormationFactor"), r.poreBeta / r.coefficients[static_cast<std::size_t>(g)]);
    }
    // Without convergence data its keys are left out of the file.
    if (r.convergence != nullptr)
        r.convergence->writeTo(map);
    // The key contains the scalar's name: equation 0 gives LayeredTemperatureValues, while 2 and 3
    // both give LayeredConcentrationValues.
    map.put(QStringLiteral("Layered") + QString::fromLatin1(heatEquationNames(r.equation).scalar)
                + QStringLiteral("Values"),
            r.layers.data(), 0u, static_cast<std::uint32_t>(r.layers.size()));
    if (!map.writeFile(QString::fromStdString(name), false, false))
        logError("%s", map.errorText().toUtf8().constData());
}

} // namespace tessaro::pdesolver
