/*
 * Fills one inverse-permeability value per voxel and axis from one of three sources, turns the
 * voxels that carry resistance into pore in run.structure, then averages neighbouring voxels into
 * run.kinvFace. Cell values must be complete, added layers and mirrored half included, before the
 * averaging, because each face needs the voxel on both sides. A container is handled in two steps:
 * its header is read and checked against the run, which yields a layout, and only then are voxels
 * converted with that layout. When run.structure is null, the cell and face work goes to the run's
 * EquationRun, around the reading of the averaging type.
 */
#include "tools/pdesolver/FlowResistivity.h"

#include "core/settings/vocabulary/KeyVocabularyText.h"
#include "tools/pdesolver/EquationRun.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/s_field.h"

#include "tools/pdesolver/DeckInput.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::pdesolver {

namespace {

// Cell values per axis, k[axis][x + nx * (y + ny * z)], in the numbering of run.structure. Zero
// means no resistance, so a voxel that no source writes stays open.
struct CellArrays
{
    std::vector<double> k[3];
};

// Lets unique_ptr close the file on each way out, including the exceptions that fatal throws in
// the middle of reading.
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The text goes through "%s" so that a percent sign in a file name is not taken as a conversion.
// The throw keeps the noreturn promise even if logError should come back.
[[noreturn]] void fatal(const std::string& text)
{
    logError("%s", text.c_str());
    throw std::runtime_error(text);
}

// The pattern must hold exactly one %s and no other conversion. The buffer then always suffices:
// pattern length plus name length plus the terminator, with the two characters of %s to spare.
std::string format(const char* pattern, const std::string& name)
{
    std::vector<char> text(std::strlen(pattern) + name.size() + 1);
    std::snprintf(text.data(), text.size(), pattern, name.c_str());
    return text.data();
}

// Puts the read position back where it was, as callers go on reading from there. A failed ftell
// (-1) gives 0, which the size checks then see as a file without data.
std::uint64_t remainingBytes(std::FILE* file)
{
    const long here = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return here >= 0 && end >= here ? static_cast<std::uint64_t>(end - here) : 0;
}

// Starts at the last byte and shifts upward, so the result does not depend on the machine's byte
// order: the bytes 34 12 (hex) give 0x1234. At most 4 bytes fit the result.
std::uint32_t readLE(const unsigned char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The bits are assembled as an integer and copied with memcpy, since reading them through a cast
// pointer would break the aliasing and alignment rules.
double readDoubleLE(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float readFloatLE(const unsigned char* p)
{
    const std::uint32_t bits = readLE(p, 4);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool headerCount(TufFile& tuf, const char* key, std::uint64_t& value)
{
    const char* text = tuf.get(key);
    return text && TufFile::parseCount(text, 1u << 30, value);
}

// The whole text must be one finite number; a trailing blank or unit makes it fail. On "1.5x"
// value is already overwritten with 1.5 although the result is false, so callers must go by the
// result and not by value.
bool headerDouble(TufFile& tuf, const char* key, double& value)
{
    const char* text = tuf.get(key);
    if (!text)
        return false;
    std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size() && std::isfinite(value);
}

// Expects cells sized to the whole structure and filled with zeros: only the voxels the file
// covers, and their mirror images, are written here, so added inlet and outlet layers keep zero
// resistance.
void readResistivityTuf(SolverRun& run, const std::string& name, CellArrays& cells)
{
    logDebug("%-30s: %s\n", "Material KappaInv file", name.c_str());
    TufFile tuf(name);
    std::FILE* file = tuf.open(TufFile::readMode);
    if (!file)
        fatal(format("Error opening %s \n", name));
    // This leaves the file positioned at the first voxel, which the loop below relies on.
    const ResistivityHeader header = readResistivityHeader(tuf);
    ResistivityLayout layout;
    if (const std::string fault = checkResistivityHeader(run, name, header, layout); !fault.empty())
        fatal(fault);

    const std::uint64_t* fileN = header.n;
    const std::uint64_t* offset = layout.offset;
    const std::uint64_t n[3] = {std::uint64_t(run.nx), std::uint64_t(run.ny), std::uint64_t(run.nz)};
    std::uint8_t* voxels = run.structure->data();
    const std::uint64_t voxelBytes = layout.voxelBytes;
    std::vector<unsigned char> buffer(voxelBytes);
    // The file stores x fastest, then y, then z. The reads are sequential, so the loop order must
    // stay as it is, and a voxel on a fixed wall is still read even though its values are dropped.
    for (std::uint64_t z = 0; z < fileN[2]; ++z)
        for (std::uint64_t y = 0; y < fileN[1]; ++y)
            for (std::uint64_t x = 0; x < fileN[0]; ++x) {
                if (std::fread(buffer.data(), 1, voxelBytes, file) != voxelBytes)
                    fatal(format("Error reading %s: the file is shorter than its header says.\n", name));
                double r[3];
                resistivityOfVoxel(header, layout, buffer.data(), r);
                const std::uint64_t p[3] = {x + offset[0], y + offset[1], z + offset[2]};
                const bool fixedWall = onFixedWall(run, p);
                const std::uint64_t i = p[0] + n[0] * (p[1] + n[1] * p[2]);
                // A voxel becomes pore as soon as one axis has resistance. A voxel with three
                // zeros keeps its material, so walls, whose values were just set to zero, stay as
                // they are.
                bool porous = false;
                for (int a = 0; a < 3; ++a) {
                    cells.k[a][i] = fixedWall ? 0.0 : r[a];
                    porous = porous || cells.k[a][i] > 0;
                }
                if (porous)
                    voxels[i] = 0;
            }

    // The file holds only the unmirrored half, so the upper half is copied from the lower one.
    // With 8 voxels along the axis, 5 takes its values from 8 - 1 - 5 = 2. This has to follow the
    // loop above, which fills the source half; a fixed wall in plane 0 thereby reappears with zero
    // resistance in the last plane.
    if (run.mirrorDomain >= 1 && run.mirrorDomain <= 3) {
        const std::size_t m = static_cast<std::size_t>(run.mirrorDomain - 1);
        for (std::uint64_t z = 0; z < n[2]; ++z)
            for (std::uint64_t y = 0; y < n[1]; ++y)
                for (std::uint64_t x = 0; x < n[0]; ++x) {
                    std::uint64_t p[3] = {x, y, z};
                    if (p[m] < n[m] / 2)
                        continue;
                    const std::uint64_t i = p[0] + n[0] * (p[1] + n[1] * p[2]);
                    p[m] = n[m] - 1 - p[m];
                    const std::uint64_t source = p[0] + n[0] * (p[1] + n[1] * p[2]);
                    bool porous = false;
                    for (int a = 0; a < 3; ++a) {
                        cells.k[a][i] = cells.k[a][source];
                        porous = porous || cells.k[a][i] > 0;
                    }
                    if (porous)
                        voxels[i] = 0;
                }
    }
    tuf.close();
}

// Layout: a 10-byte head with three 2-byte extents and a 4-byte record count, then 28-byte records
// of a 4-byte voxel index and three 8-byte values. Two records make a file of 10 + 56 = 66 bytes.
// Extents that differ from the run's give false; every other failure is fatal.
bool readKappaInvFile(SolverRun& run, CellArrays& cells)
{
    const std::string name = run.deck.get(keys::text::FlowResistivityFile);
    logDebug("%-30s: %s\n", "Material KappaInv file", name.c_str());
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "rb"));
    if (!file)
        fatal("solverInput error: Material KappaInv file not found\n");
    unsigned char head[10];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head)
        fatal(format("Error reading %s: the file is shorter than its header says.\n", name));
    const std::uint64_t fn[3] = {readLE(head, 2), readLE(head + 2, 2), readLE(head + 4, 2)};
    const std::int32_t records = static_cast<std::int32_t>(readLE(head + 6, 4));
    if (fn[0] != std::uint64_t(run.nx) || fn[1] != std::uint64_t(run.ny) || fn[2] != std::uint64_t(run.nz)) {
        logDebug("The size of KappaInv is not compatible with the geometry!\n");
        return false;
    }
    // The sign is tested first, because a negative count cast to unsigned would become a huge
    // number.
    if (records < 0 || remainingBytes(file.get()) != 28 * static_cast<std::uint64_t>(records))
        fatal(format("Error reading %s: the file size does not match its record count.\n", name));
    const std::uint64_t size = run.structure->size();
    std::uint8_t* voxels = run.structure->data();
    unsigned char record[28];
    for (std::int32_t r = 0; r < records; ++r) {
        if (std::fread(record, 1, sizeof record, file.get()) != sizeof record)
            fatal(format("Error reading %s: the file is shorter than its header says.\n", name));
        // The index counts voxels of the run's structure, added layers included, and is checked
        // before it is used for writing. If an index occurs twice, the later record wins.
        const std::int32_t index = static_cast<std::int32_t>(readLE(record, 4));
        if (index < 0 || static_cast<std::uint64_t>(index) >= size)
            fatal(format("Error reading %s: a voxel index lies outside the structure.\n", name));
        for (int a = 0; a < 3; ++a)
            cells.k[a][static_cast<std::uint64_t>(index)] = readDoubleLE(record + 4 + 8 * a);
        voxels[index] = 0;
    }
    return true;
}

// Works on material IDs, so it needs no offsets or mirroring: the structure already has its final
// extents. Without a structure it only hands the parsed pairs to run.permeableVoxels.
void readPermeableVoxels(SolverRun& run, CellArrays& cells)
{
    const std::string text = run.deck.get("PermeableVoxelInfo");
    logDebug("permeable voxel colors and  permeabilities: %s\n", text.c_str());
    // The number of pairs comes from the commas: "1,2e-12,3,1e-12" has three, giving (3 + 1) / 2 =
    // 2 pairs.
    const std::size_t pairs = (static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1) / 2;
    std::vector<std::string> tokens;
    std::string token;
    // The appended blank ends the last token, which would otherwise never be pushed. Empty tokens
    // are dropped, so a comma followed by a blank separates only once.
    for (const char c : text + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (tokens.size() < 2 * pairs)
        fatal("solverInput error: PermeableVoxelInfo holds an ID without its permeability\n");
    std::vector<int> ids(pairs);
    std::vector<double> kinv(pairs);
    const double h2 = run.voxelLength * run.voxelLength;
    for (std::size_t p = 0; p < pairs; ++p) {
        const std::string& idText = tokens[2 * p];
        const std::string& kText = tokens[2 * p + 1];
        double permeability = 0.0;
        const auto [idEnd, idError] = std::from_chars(idText.data(), idText.data() + idText.size(), ids[p]);
        const auto [kEnd, kError] = std::from_chars(kText.data(), kText.data() + kText.size(), permeability);
        if (idError != std::errc() || idEnd != idText.data() + idText.size() || kError != std::errc()
            || kEnd != kText.data() + kText.size())
            fatal("solverInput error: value of key PermeableVoxelInfo is not a list of IDs and permeabilities\n");
        // A zero permeability would be an infinite resistance.
        if (!(permeability > 0) || !std::isfinite(permeability))
            fatal("solverInput error: permeabilities in PermeableVoxelInfo must be > 0\n");
        // Dimensionless resistance: with a voxel length of 1e-6 and a permeability of 2e-12 this
        // is 1e-12 / 2e-12 = 0.5.
        kinv[p] = h2 / permeability;
    }
    if (!run.structure) {
        for (std::size_t p = 0; p < pairs; ++p)
            run.permeableVoxels.emplace_back(ids[p], kinv[p]);
        return;
    }
    const std::uint64_t size = run.structure->size();
    std::uint8_t* voxels = run.structure->data();
    for (std::uint64_t i = 0; i < size; ++i) {
        // The first matching pair wins. Without the break, a later pair for ID 0 would match the
        // voxel just set to 0 and replace its resistance.
        for (std::size_t p = 0; p < pairs; ++p) {
            if (voxels[i] == ids[p]) {
                for (int a = 0; a < 3; ++a)
                    cells.k[a][i] = kinv[p];
                voxels[i] = 0;
                break;
            }
        }
    }
}

// Ignores case. The loop stops at the end of the shorter word, and the final comparison is true
// only if both ended there, so "MIN" does not match "MINIMUM".
bool sameWord(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

} // namespace

ResistivityHeader readResistivityHeader(TufFile& tuf)
{
    ResistivityHeader header;
    header.extentsRead = headerCount(tuf, "Nx", header.n[0]) && headerCount(tuf, "Ny", header.n[1])
                         && headerCount(tuf, "Nz", header.n[2]);
    // Only the start of the text is compared, so a longer list beginning with "double" counts as
    // doubles. A missing key or any other type means 4-byte floats.
    const char* types = tuf.get("Image1:Types");
    header.doubles = types && std::strncmp(types, "double", 6) == 0;
    header.entriesRead = headerCount(tuf, "EntriesOfImages", header.entries);
    header.viscosityRead = headerDouble(tuf, "Info:Viscosity", header.viscosity);
    header.voxelLengthRead = headerDouble(tuf, "VoxelLength", header.voxelLength);
    header.dataBytes = tuf.getFile() ? remainingBytes(tuf.getFile()) : 0;
    return header;
}

// The extents the file should lead to are built by applying the run's own additions to the file's
// counts, and the offset records where the file's first voxel lands. The order of the checks
// decides which fault is reported when there are several. layout is written only after the last
// check has passed.
std::string checkResistivityHeader(const SolverRun& run, const std::string& name, const ResistivityHeader& header,
                                   ResistivityLayout& layout, bool extentsLast)
{
    if (!header.extentsRead)
        return format("Error reading %s: Nx, Ny and Nz are not all given as counts.\n", name);
    const std::uint64_t* fileN = header.n;
    std::uint64_t expected[3] = {fileN[0], fileN[1], fileN[2]};
    std::uint64_t offset[3] = {0, 0, 0};
    const std::size_t d = static_cast<std::size_t>(run.direction);
    // For 100 file voxels along the flow axis with 10 inlet and 20 outlet layers, 130 are expected
    // and the data starts at 10.
    if (run.addInletOut) {
        expected[d] += static_cast<std::uint64_t>(run.inletLength + run.outletLength);
        offset[d] = static_cast<std::uint64_t>(run.inletLength);
    }
    for (std::size_t a = 0; a < 3; ++a) {
        if (run.noSlip[a]) {
            expected[a] += 1;
            offset[a] = 1;
        }
    }
    // Doubling comes after the added layers because these are mirrored too: 50 file voxels and one
    // wall layer give (50 + 1) * 2 = 102.
    if (run.mirrorDomain >= 1 && run.mirrorDomain <= 3)
        expected[run.mirrorDomain - 1] *= 2;
    const std::uint64_t n[3] = {std::uint64_t(run.nx), std::uint64_t(run.ny), std::uint64_t(run.nz)};
    const auto extentsFault = [&]() -> std::string {
        if (expected[0] == n[0] && expected[1] == n[1] && expected[2] == n[2])
            return {};
        char text[2048];
        std::snprintf(text, sizeof text,
                      "Error reading %s: found nx=%d ny=%d nz=%d in file, but expected nx=%d ny=%d nz=%d.\n",
                      name.c_str(), int(expected[0]), int(expected[1]), int(expected[2]), int(n[0]), int(n[1]),
                      int(n[2]));
        return text;
    };
    if (!extentsLast) {
        if (std::string fault = extentsFault(); !fault.empty())
            return fault;
    }
    const std::uint64_t entries = header.entries;
    if (!header.entriesRead || (entries != 1 && entries != 3 && entries != 6))
        return format("EntriesOfImages in %s is not 1, 3, or 6.\n", name);
    if (!header.viscosityRead || !(header.viscosity > 0))
        return format("Error reading %s: Info:Viscosity is not a positive number.\n", name);
    if (!header.voxelLengthRead)
        return format("Error reading %s: VoxelLength is not a number.\n", name);
    // If the deck gives all three lengths, the one along the flow axis replaces the header's
    // value, both in the comparison and in the scale. The comparison is exact, without a
    // tolerance.
    double h = header.voxelLength;
    const auto& boxelKeys = keys::text::BoxelLength;
    if (run.deck.contains(boxelKeys[0]) && run.deck.contains(boxelKeys[1]) && run.deck.contains(boxelKeys[2]))
        h = run.input->getDouble(boxelKeys[static_cast<std::size_t>(d)]);
    if (h != run.voxelLength)
        return format("Voxel length in %s is not compatible with the structue!\n", name);
    if (extentsLast) {
        if (std::string fault = extentsFault(); !fault.empty())
            return fault;
    }
    const std::uint64_t voxelBytes = entries * (header.doubles ? 8 : 4);
    // Placed after the extents check in both orders, so the product is taken over counts that
    // already fit the run's structure.
    if (header.dataBytes < fileN[0] * fileN[1] * fileN[2] * voxelBytes)
        return format("Error reading %s: the file is shorter than its header says.\n", name);
    for (std::size_t a = 0; a < 3; ++a)
        layout.offset[a] = offset[a];
    layout.voxelBytes = voxelBytes;
    layout.scale = h * h / header.viscosity;
    return {};
}

// Takes entries 0, 1 and 2 for the three axes, or entry 0 for all of them. With 6 entries per
// voxel the last three are not used, though they still count in voxelBytes.
void resistivityOfVoxel(const ResistivityHeader& header, const ResistivityLayout& layout,
                        const unsigned char* bytes, double r[3])
{
    for (std::uint64_t e = 0; e < 3; ++e) {
        const std::uint64_t k = header.entries == 1 ? 0 : e;
        r[e] = (header.doubles ? readDoubleLE(bytes + 8 * k) : readFloatLE(bytes + 4 * k)) * layout.scale;
    }
}

// Such a wall can only be plane 0 of an axis; its mirror image is covered by the copying in
// readResistivityTuf.
bool onFixedWall(const SolverRun& run, const std::uint64_t p[3])
{
    bool fixedWall = false;
    for (std::size_t a = 0; a < 3; ++a)
        fixedWall = fixedWall || (run.noSlipFixedSize[a] && p[a] == 0);
    return fixedWall;
}

// a and b are resistances, so the formulas look inverted against the names of the means. For a = 1
// and b = 3, type 1 gives 2, type 2 gives 2 * 3 / 4 = 1.5 and the default gives 3. With one open
// voxel (b = 0), type 2 gives 0 while type 1 gives a / 2.
double kappaFaceValue(int type, double a, double b)
{
    switch (type) {
    case 1: // harmonic mean of permeabilities
        return (a + b) * 0.5;
    case 2: // arithmetic mean of permeabilities; two open voxels meet without resistance
        return a + b > 0 ? 2.0 * a * b / (a + b) : 0.0;
    case 3:
        return a * b > 0 ? std::sqrt(a * b) : std::sqrt(std::max(a, b));
    default: // the smaller permeability
        return std::max(a, b);
    }
}

bool readFlowResistivity(SolverRun& run)
{
    const bool fromFile = run.deck.contains(keys::text::FlowResistivityFile);
    if (!fromFile && !run.deck.contains("PermeableVoxelInfo"))
        fatal("###solverInput: no key for BRINKMAN, Stokes or Navier-Stokes equations are solved!###\n");
    // The coefficient is stored multiplied by the voxel length, and only a positive one switches
    // the term on.
    if (run.equation == 10 && run.deck.contains(keys::text::ForchheimerCoefficient)) {
        const double coefficient = run.input->getDouble(keys::text::ForchheimerCoefficient);
        run.forchheimer = coefficient > 0;
        run.forchheimerCoefficient = coefficient * run.voxelLength;
    }
    // Without a structure the arrays stay empty, and nothing below may index them.
    const std::uint64_t size = run.structure ? run.structure->size() : 0;
    CellArrays cells;
    for (auto& k : cells.k)
        k.assign(size, 0.0);
    // Without the whole structure the run reads the file on its slabs.
    if (fromFile && run.structure) {
        const std::string name = run.deck.get(keys::text::FlowResistivityFile);
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tfr") == 0)
            readResistivityTuf(run, name, cells);
        else if (!readKappaInvFile(run, cells))
            return false;
    } else if (!fromFile) {
        readPermeableVoxels(run, cells);
    }
    // The MPI build reads the cells of its slabs here, in the same place.
    EquationRun* equationRun = run.equationRun();
    const bool slabCells = !run.structure && equationRun && equationRun->loadResistivityCells(run);

    const char* typeName = run.input->getString(keys::text::KappaAverageType, true);
    int type = 0;
    const char* names[4] = {"HARMONIC", "ARITHMETIC", "GEOMETRIC", "MINIMUM"};
    // type becomes the position in names plus one, which is the numbering kappaFaceValue expects;
    // reordering the names would silently change the averaging.
    for (int t = 0; t < 4; ++t) {
        if (sameWord(typeName, names[t]))
            type = t + 1;
    }
    if (type == 0)
        fatal("KappaAverageType is not valid!\n");
    run.kappaAverageType = type;
    // The faces of the slabs can be built only now, since they need run.kappaAverageType set just
    // above.
    if (!run.structure) {
        if (slabCells)
            equationRun->buildResistivityFaces(run);
        return true;
    }

    const std::uint64_t n[3] = {std::uint64_t(run.nx), std::uint64_t(run.ny), std::uint64_t(run.nz)};
    // Distance in the flat array between neighbours along x, y and z; for 4 x 5 x 6 voxels these
    // are 1, 4 and 20.
    const std::uint64_t stride[3] = {1, n[0], n[0] * n[1]};
    for (int a = 0; a < 3; ++a)
        run.kinvFace[a].assign(size, 0.0);
    for (std::uint64_t z = 0; z < n[2]; ++z)
        for (std::uint64_t y = 0; y < n[1]; ++y)
            for (std::uint64_t x = 0; x < n[0]; ++x) {
                const std::uint64_t p[3] = {x, y, z};
                const std::uint64_t i = x + n[0] * (y + n[1] * z);
                for (std::size_t a = 0; a < 3; ++a) {
                    // The lower neighbour wraps unless a wall plane bounds the axis.
                    const bool closed = run.symmetric[a] || run.vinPout[a];
                    // At plane 0 this may underflow, which is harmless because the next line
                    // replaces it. On a closed axis the voxel is paired with itself; otherwise the
                    // last plane is its neighbour, so with 4 voxels along x the one at x = 0 uses
                    // i + 3.
                    std::uint64_t lower = i - stride[a];
                    if (p[a] == 0)
                        lower = closed ? i : i + (n[a] - 1) * stride[a];
                    run.kinvFace[a][i] = kappaFaceValue(type, cells.k[a][i], cells.k[a][lower]);
                }
            }
    return true;
}

} // namespace tessaro::pdesolver
