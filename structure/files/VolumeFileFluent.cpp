/*
 * Exports a voxel structure as a mesh of hexahedra, GAMBIT neutral or Fluent, with a journal of
 * Fluent console input for a flow or a heat conduction run. write() drives it: buildGrid() copies
 * the voxels into a padded cell array with markers around it, repair() and copyPeriodicLayers()
 * alter that array, and countPairs() tallies which values touch. The mesh and journal writers take
 * section sizes and the existence of zones from those tallies, so the cells must not change after
 * countPairs(). Shared name helpers keep journal and mesh in agreement.
 */
#include "structure/files/VolumeFileFluent.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/StructureFileFormat.h"
#include "structure/files/open/AtomicFileWriter.h"
#include "structure/files/open/OpenFile.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace tessaro {

namespace {

// Faces are numbered 0 to 5 as x-, x+, y-, y+, z-, z+, so 2 * axis is the low face of an axis and
// 2 * axis + 1 the high one.
const char kAxis[3] = {'x', 'y', 'z'};
// GAMBIT face numbers of the faces x-, x+, y-, y+, z-, z+.
const int kGambitFace[6] = {4, 2, 1, 3, 5, 6};

QByteArray now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
}

// The cell-zone name of a value: "air", "material-0%d" or "material-1%d".
QByteArray cellZoneName(int v)
{
    // Materials get two digits: 7 gives "material-07", 12 gives "material-12". Face zones use
    // zeroForm() instead, where 12 becomes "012", so the two forms must not be exchanged.
    if (v == 0)
        return "air";
    return v <= 9 ? "material-0" + QByteArray::number(v) : "material-1" + QByteArray::number(v - 10);
}

// The "0%d" form of a material ID in face-zone names.
QByteArray zeroForm(int v)
{
    return "0" + QByteArray::number(v);
}

void put(std::FILE* f, const char* line)
{
    std::fputs(line, f);
    std::fputc('\n', f);
}

void putAll(std::FILE* f, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        put(f, line);
}

bool writeInts(std::FILE* f, std::initializer_list<std::int64_t> values)
{
    // Each value is cut to its low 32 bits, so node and cell numbers have to stay below 2^32 in
    // binary meshes. Writing stops at the first failure.
    for (std::int64_t v : values)
        if (!StructureFileFormat::writeUInt32(f, static_cast<std::uint32_t>(v)))
            return false;
    return true;
}

bool writeDouble(std::FILE* f, double v)
{
    // memcpy takes the bit pattern without breaking the aliasing rules, and the shifts put the
    // lowest byte first whatever the byte order of the host.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    return std::fwrite(bytes, 1, 8, f) == 8;
}

}  // namespace

VolumeFileFluent::VolumeFileFluent(const QString& fileName, bool heatMode) : VolumeFile(fileName), m_heatMode(heatMode)
{
}

void VolumeFileFluent::setOptions(const Options& options)
{
    m_options = options;
    static const int schemes[4] = {20, 21, 22, 24};
    // An index outside 0 to 3 leaves the coupling scheme as it was. Index 3 gives 24, the scheme
    // for which the flow journal may also write p-v-controls.
    if (options.solverType >= 0 && options.solverType < 4)
        m_couplingScheme = schemes[options.solverType];
    // Heat runs reuse the flow mesh but turn the flow axis one step away from the heat axis, for
    // heat along z (2) to x (0). The faces across the heat axis then get the "sym-" zone names,
    // which writeHeatJournal() looks up and retypes. Periodicity and extra pore layers are
    // switched off, so the domain is exactly the structure.
    if (m_heatMode) {
        m_options.flowAxis = (options.heatAxis + 1) % 3;
        m_options.periodic = false;
        m_options.inflowLayers = 0;
        m_options.outflowLayers = 0;
        // Conductivities are resolved once here, so the journal can print plain numbers. A
        // property that is not defined or out of range counts as 0.
        for (int id = 0; id < 16; ++id) {
            ConductivityProperty record = options.conductivities[id];
            const PropertyState state = record.state();
            m_conductivities[id] =
                state == PropertyState::NotDefined || state == PropertyState::OutOfRange ? 0.0 : record.value(0);
        }
    }
}

bool VolumeFileFluent::read()
{
    logDebug("reading fluent files not implemented yet\n");
    return false;
}

// Tells whether the first voxel layer across the flow axis is pore throughout, stopping at the
// first solid voxel. It reads the structure itself, so inflow layers that buildGrid() adds have no
// influence on the answer.
bool VolumeFileFluent::isInletPlaneOpen(const VGBase<unsigned char>& g) const
{
    // a and b span the two axes across the flow: y and z for flow along x, x and z for y, x and y
    // for z. The coordinate along the flow stays 0.
    const int axis = m_options.flowAxis;
    const int n1 = axis == 0 ? g.ny() : g.nx();
    const int n2 = axis == 2 ? g.ny() : g.nz();
    for (int a = 0; a < n1; ++a)
        for (int b = 0; b < n2; ++b) {
            const int x = axis == 0 ? 0 : a;
            const int y = axis == 0 ? a : axis == 1 ? 0 : b;
            const int z = axis == 2 ? 0 : b;
            if (g.get(x, y, z) != 0)
                return false;
        }
    return true;
}

// Gives the corner nodes of one face of cell (x, y, z). Cells count from 1 and node planes from 0,
// so the cell lies between planes x - 1 and x. The face argument runs from 1 to 6 here, one more
// than the face index used elsewhere. In each case the corners go round the face so that the
// right-hand normal points into the cell; changing their order would flip the face against the
// cell number written behind it.
std::array<std::int64_t, 4> VolumeFileFluent::faceNodes(int face, std::int64_t x, std::int64_t y,
                                                        std::int64_t z) const
{
    const std::int64_t X0 = x - 1, X1 = x, Y0 = y - 1, Y1 = y, Z0 = z - 1, Z1 = z;
    switch (face) {
    case 1:
        return {node(X0, Y0, Z0), node(X0, Y1, Z0), node(X0, Y1, Z1), node(X0, Y0, Z1)};
    case 2:
        return {node(X1, Y0, Z0), node(X1, Y0, Z1), node(X1, Y1, Z1), node(X1, Y1, Z0)};
    case 3:
        return {node(X0, Y0, Z0), node(X0, Y0, Z1), node(X1, Y0, Z1), node(X1, Y0, Z0)};
    case 4:
        return {node(X0, Y1, Z0), node(X1, Y1, Z0), node(X1, Y1, Z1), node(X0, Y1, Z1)};
    case 5:
        return {node(X0, Y0, Z0), node(X1, Y0, Z0), node(X1, Y1, Z0), node(X0, Y1, Z0)};
    default:
        return {node(X0, Y0, Z1), node(X0, Y1, Z1), node(X1, Y1, Z1), node(X1, Y0, Z1)};
    }
}

std::int64_t VolumeFileFluent::pairCount(int a, int b) const
{
    // countPairs() files each pair with the smaller value first, so the arguments are put in that
    // order. Values run from -7 to 15, hence the shift by 7 and the 23 columns: the pair (-6, 0)
    // sits at 1 * 23 + 7 = 30.
    if (a > b)
        std::swap(a, b);
    return m_pairs[std::size_t((a + 7) * 23 + (b + 7))];
}

// Builds the name of a boundary face zone, used for the mesh and again in the journal, where a
// differing letter would address a zone that does not exist. Across the flow axis the names begin
// with "in-" or "out-", elsewhere with "per-" or "sym-" plus axis and sign. Face 3 with material
// 12 and no periodicity gives "sym-y+fib-012".
QByteArray VolumeFileFluent::zoneName(int face, int value) const
{
    const int axis = faceAxis(face);
    const bool high = face % 2 == 1;
    QByteArray air;
    QByteArray fib;
    if (axis == m_options.flowAxis) {
        air = high ? "out-air" : "in-air";
        fib = high ? "out-fib-" : "in-fib-";
    } else {
        const QByteArray stem = QByteArray(m_options.periodic ? "per-" : "sym-") + kAxis[axis] + (high ? '+' : '-');
        air = stem + "air";
        fib = stem + "fib-";
    }
    return value == 0 ? air : fib + zeroForm(value);
}

// Lays out the cell array as 1 to m_u, m_t and m_o along x, y and z, with one shell layer at 0 and
// at the far end. The shell lets the other methods look at any direct or diagonal neighbour of a
// cell without bounds tests.
void VolumeFileFluent::buildGrid()
{
    const VGBase<unsigned char>& g = *m_writeGrid;
    const std::int64_t n[3] = {g.nx(), g.ny(), g.nz()};
    std::int64_t in[3] = {0, 0, 0};
    std::int64_t out[3] = {0, 0, 0};
    in[m_options.flowAxis] = std::max(0, m_options.inflowLayers);
    out[m_options.flowAxis] = std::max(0, m_options.outflowLayers);
    // A periodic mesh gets one more layer on every axis. It stays at -7 until copyPeriodicLayers()
    // fills it with a copy of layer 1.
    const std::int64_t p = m_options.periodic ? 1 : 0;
    m_u = n[0] + in[0] + out[0] + p;
    m_t = n[1] + in[1] + out[1] + p;
    m_o = n[2] + in[2] + out[2] + p;
    // -7 stands for cells not set so far. After this method it remains on the edges and corners of
    // the shell and in the layers reserved for the periodic copy.
    m_cells.assign(std::size_t((m_u + 2) * (m_t + 2) * (m_o + 2)), -7);
    // Voxels move up by the inflow layers plus one for the shell. With 100 voxels along the flow,
    // 5 layers on either side and periodicity, the extent is 111: voxel 0 lies at 6, voxel 99 at
    // 105, pore fills 1 to 5 and 106 to 110, and 111 awaits the copy.
    for (std::int64_t k = 0; k < n[2]; ++k)
        for (std::int64_t j = 0; j < n[1]; ++j)
            for (std::int64_t i = 0; i < n[0]; ++i)
                cell(i + in[0] + 1, j + in[1] + 1, k + in[2] + 1) = g.get(int(i), int(j), int(k)) & 0x0F;
    // Per axis: the minimum marker, the layers of pore, the maximum marker.
    const std::int64_t e[3] = {m_u, m_t, m_o};
    // Each side of the box gets a negative marker of its own: -6 and -5 for x, -4 and -3 for y, -2
    // and -1 for z. No material can have such a value, so a pair of marker and material counts the
    // boundary faces of that material on that side. faceMarker() has to give the same numbers.
    for (int axis = 0; axis < 3; ++axis) {
        const int a1 = (axis + 1) % 3;
        const int a2 = (axis + 2) % 3;
        for (std::int64_t b = 1; b <= e[a1]; ++b)
            for (std::int64_t c = 1; c <= e[a2]; ++c) {
                std::int64_t at[3];
                at[a1] = b;
                at[a2] = c;
                const auto set = [&](std::int64_t s, std::int32_t v) {
                    at[axis] = s;
                    cell(at[0], at[1], at[2]) = v;
                };
                set(0, -6 + 2 * axis);
                for (std::int64_t s = 1; s <= in[axis]; ++s)
                    set(s, 0);
                for (std::int64_t s = in[axis] + n[axis] + 1; s <= in[axis] + n[axis] + out[axis]; ++s)
                    set(s, 0);
                set(e[axis] + 1, -5 + 2 * axis);
            }
    }
}

// Removes shapes that make a poor flow mesh, working in place, so a filled cell already counts as
// filled for the cells visited after it. Markers and -7 are not 0 and therefore act as solid.
// m_repairCount counts actions, not cells, and serves to tell when a round brought nothing new.
void VolumeFileFluent::repair()
{
    m_repairCount = 0;
    const std::int32_t fill = m_fillValue;
    const auto sweep = [&](auto&& visit) {
        for (std::int64_t x = 1; x <= m_u; ++x)
            for (std::int64_t y = 1; y <= m_t; ++y)
                for (std::int64_t z = 1; z <= m_o; ++z)
                    visit(x, y, z);
    };
    // First stage: a pore cell closed on all six sides, by solid or by the border, takes the fill
    // value. It has no link to the rest of the pore space.
    sweep([&](std::int64_t x, std::int64_t y, std::int64_t z) {
        if (cell(x, y, z) == 0 && cell(x - 1, y, z) != 0 && cell(x + 1, y, z) != 0 && cell(x, y - 1, z) != 0 &&
            cell(x, y + 1, z) != 0 && cell(x, y, z - 1) != 0 && cell(x, y, z + 1) != 0) {
            cell(x, y, z) = fill;
            ++m_repairCount;
        }
    });
    // Version index 0 gets the closed pores filled and nothing else; the stages below are for the
    // other versions.
    if (m_options.versionIndex == 0)
        return;
    // Second stage: pore cells shut in on at least two axes are filled, which closes channels one
    // cell wide. Filling one cell can shut in the next, so the sweep repeats until nothing
    // changes. Where the fill leaves a value as it was, as 0 does with a pore, the count keeps
    // rising and the limit of 11 rounds ends the loop.
    for (int round = 0; round < 11; ++round) {
        const int before = m_repairCount;
        sweep([&](std::int64_t x, std::int64_t y, std::int64_t z) {
            const bool bx = cell(x - 1, y, z) != 0 && cell(x + 1, y, z) != 0;
            const bool by = cell(x, y - 1, z) != 0 && cell(x, y + 1, z) != 0;
            const bool bz = cell(x, y, z - 1) != 0 && cell(x, y, z + 1) != 0;
            // Each satisfied pair of axes is one action.
            const bool pore = cell(x, y, z) == 0;
            // bx, by, bz and pore were taken before any filling, so a cell closed on all three
            // axes counts as three actions.
            for (const bool both : {bx && by, bx && bz, by && bz})
                if (pore && both) {
                    cell(x, y, z) = fill;
                    ++m_repairCount;
                }
        });
        if (m_repairCount == before)
            break;
    }
    // Third stage: cells of the same material that meet only along an edge are parted, one
    // material after the other. It runs last, after the fills above have settled which cells are
    // solid.
    for (int m = 1; m <= 15; ++m)
        for (int round = 0; round < 11; ++round) {
            const int before = m_repairCount;
            sweep([&](std::int64_t x, std::int64_t y, std::int64_t z) {
                // The cell's own value is tested once: every satisfied edge
                // neighbour is an action, also after the cell was filled.
                if (cell(x, y, z) != m)
                    return;
                const std::int64_t c[3] = {x, y, z};
                // Each pair of axes with both signs gives the twelve edge neighbours of the cell.
                // For a1 = x, a2 = y, s1 = 1 and s2 = -1 the diagonal cell is (x + 1, y - 1, z).
                for (int a1 = 0; a1 < 3; ++a1)
                    for (int a2 = a1 + 1; a2 < 3; ++a2)
                        for (int s1 : {-1, 1})
                            for (int s2 : {-1, 1}) {
                                std::int64_t d[3] = {c[0], c[1], c[2]};
                                d[a1] += s1;
                                d[a2] += s2;
                                std::int64_t f1[3] = {c[0], c[1], c[2]};
                                f1[a1] += s1;
                                std::int64_t f2[3] = {c[0], c[1], c[2]};
                                f2[a2] += s2;
                                const std::int32_t v1 = cell(f1[0], f1[1], f1[2]);
                                // f1 and f2 are the two cells that touch both this cell and the
                                // diagonal one. If they hold one common value other than m, the
                                // two m cells share just an edge there, as in a chessboard of m
                                // and pore. Two different values in between do not count as such a
                                // contact.
                                if (cell(d[0], d[1], d[2]) == m && v1 == cell(f2[0], f2[1], f2[2]) && v1 != m) {
                                    cell(x, y, z) = fill;
                                    ++m_repairCount;
                                }
                            }
            });
            if (m_repairCount == before)
                break;
        }
}

// Overwrites the last layer of an axis with a copy of the first, so both sides show the same
// values and their face zones have equal counts. It has to follow repair(), which may still change
// layer 1, and come before countPairs().
void VolumeFileFluent::copyPeriodicLayers()
{
    const std::int64_t e[3] = {m_u, m_t, m_o};
    const auto copyAxis = [&](int axis) {
        const int a1 = (axis + 1) % 3;
        const int a2 = (axis + 2) % 3;
        for (std::int64_t b = 1; b <= e[a1]; ++b)
            for (std::int64_t c = 1; c <= e[a2]; ++c) {
                std::int64_t first[3];
                first[a1] = b;
                first[a2] = c;
                first[axis] = 1;
                std::int64_t last[3] = {first[0], first[1], first[2]};
                last[axis] = e[axis];
                cell(last[0], last[1], last[2]) = cell(first[0], first[1], first[2]);
            }
    };
    // The flow axis is copied with or without periodicity, because the flow journal joins the in-
    // and out-zones in either case. The other axes follow and copy whole layers including the part
    // just made, so the box edges agree as well.
    copyAxis(m_options.flowAxis);
    if (m_options.periodic)
        for (int axis = 0; axis < 3; ++axis)
            if (axis != m_options.flowAxis)
                copyAxis(axis);
}

// Tallies how often each value occurs and how often each two values share a face. Both mesh
// writers print these tallies as section headers before they list the items, and the journals use
// them to tell which zones exist.
void VolumeFileFluent::countPairs()
{
    m_valueCounts.fill(0);
    m_pairs.fill(0);
    // The loops start at the low shell layer and look only towards higher coordinates. Each inner
    // face is thus counted once, the low border faces come from layer 0 and the high ones from the
    // last layer looking at the far marker.
    for (std::int64_t z = 0; z <= m_o; ++z)
        for (std::int64_t y = 0; y <= m_t; ++y)
            for (std::int64_t x = 0; x <= m_u; ++x) {
                const std::int32_t a = cellAt(x, y, z);
                ++m_valueCounts[std::size_t(a + 7)];
                for (const std::int32_t b : {cellAt(x + 1, y, z), cellAt(x, y + 1, z), cellAt(x, y, z + 1)})
                    ++m_pairs[std::size_t((std::min(a, b) + 7) * 23 + (std::max(a, b) + 7))];
            }
    // Pore counts as a value too, so a structure of pore and one material gives 2. Markers lie
    // below 0 and are left out.
    m_presentCount = 0;
    for (int v = 0; v < 16; ++v)
        m_presentCount += m_valueCounts[std::size_t(v + 7)] != 0;
}

// Reports a progress step and asks for a cancel in one go. The steps run from 0 to 11 across
// write() and the mesh writers, in line with the 12 steps of its ProgressScope.
bool VolumeFileFluent::cancelled(int step)
{
    ProgressData& state = ProgressData::instance();
    state.setValue(step);
    return state.isCancelled();
}

// Writes the GAMBIT neutral form: control header, node coordinates, cells, one element group per
// value and one boundary set per face zone. It returns false on cancel or on a stream error.
bool VolumeFileFluent::writeNeutral(std::FILE* f)
{
    const std::int64_t nodes = (m_u + 1) * (m_t + 1) * (m_o + 1);
    const std::int64_t cells = m_u * m_t * m_o;
    // The header states the number of boundary sets before they are written, so this must match
    // the sections further down: each pair of marker and value and each pair of two different
    // values. Starting at -6 leaves out the -7 of the shell's edges.
    int boundarySets = 0;
    for (int a = -6; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b)
            boundarySets += pairCount(a, b) != 0;
    putAll(f, {"        CONTROL INFO ", "** GAMBIT NEUTRAL FILE", "Tessaro export of a voxel structure",
               "PROGRAM:      Tessaro Emitrex"});
    put(f, now().constData());
    put(f, "     NUMNP     NELEM     NGRPS    NBSETS     NDFCD     NDFVL");
    std::fprintf(f, "%10lld%10lld%10d%10d%10d%10d\n", static_cast<long long>(nodes), static_cast<long long>(cells),
                 m_presentCount, boundarySets, 3, 3);
    put(f, "ENDOFSECTION");

    put(f, "   NODAL COORDINATES ");
    const double h[3] = {m_options.hx, m_options.hy, m_options.hz};
    const std::int64_t e[3] = {m_u, m_t, m_o};
    // With periodic conditions the outermost node planes lie half a cell inside.
    const auto coordinate = [&](int axis, std::int64_t i) {
        // The first layer and its copy at the far end are each half a cell thick and together make
        // up one voxel. With 3 voxels of size 2 the extent is 4 and the planes lie at 1, 2, 4, 6
        // and 7, a width of 6 = 3 * 2.
        if (m_options.periodic && i == 0)
            return 0.5 * h[axis];
        if (m_options.periodic && i == e[axis])
            return (double(i) - 0.5) * h[axis];
        return double(i) * h[axis];
    };
    for (std::int64_t X = 0; X <= m_u; ++X)
        for (std::int64_t Y = 0; Y <= m_t; ++Y)
            for (std::int64_t Z = 0; Z <= m_o; ++Z)
                std::fprintf(f, "%10lld%20.12f%20.12f%20.12f\n", static_cast<long long>(node(X, Y, Z)),
                             coordinate(0, X), coordinate(1, Y), coordinate(2, Z));
    put(f, "ENDOFSECTION");

    put(f, "      ELEMENTS/CELLS ");
    // The corners of a cell are listed with x changing fastest, then y, then z. The eighth goes on
    // a line of its own, right-aligned to column 23.
    for (std::int64_t x = 1; x <= m_u; ++x)
        for (std::int64_t y = 1; y <= m_t; ++y)
            for (std::int64_t z = 1; z <= m_o; ++z)
                std::fprintf(f, "%8lld%3d%3d%9lld%8lld%8lld%8lld%8lld%8lld%8lld\n%23lld\n",
                             static_cast<long long>(natural(x, y, z)), 4, 8,
                             static_cast<long long>(node(x - 1, y - 1, z - 1)),
                             static_cast<long long>(node(x, y - 1, z - 1)),
                             static_cast<long long>(node(x - 1, y, z - 1)), static_cast<long long>(node(x, y, z - 1)),
                             static_cast<long long>(node(x - 1, y - 1, z)), static_cast<long long>(node(x, y - 1, z)),
                             static_cast<long long>(node(x - 1, y, z)), static_cast<long long>(node(x, y, z)));
    put(f, "ENDOFSECTION");
    if (cancelled(3))
        return false;

    int group = 0;
    // Groups are numbered in order of value and absent values are skipped, so the group number is
    // not the material ID. Their number equals m_presentCount, which the header has announced.
    for (int v = 0; v < 16; ++v) {
        const std::int64_t count = m_valueCounts[std::size_t(v + 7)];
        if (count == 0)
            continue;
        put(f, "       ELEMENT GROUP ");
        std::fprintf(f, "GROUP: %10d ELEMENTS: %10lld MATERIAL: %10d NFLAGS: %10d\n", ++group,
                     static_cast<long long>(count), v == 0 ? 2 : 4, 1);
        if (v == 0)
            put(f, "air");
        else
            std::fprintf(f, "    material-%d%d\n", v <= 9 ? 0 : 1, v <= 9 ? v : v - 10);
        std::fprintf(f, "%8d\n", 0);
        std::int64_t written = 0;
        for (std::int64_t x = 1; x <= m_u; ++x)
            for (std::int64_t y = 1; y <= m_t; ++y)
                for (std::int64_t z = 1; z <= m_o; ++z)
                    if (cellAt(x, y, z) == v) {
                        std::fprintf(f, "%8lld", static_cast<long long>(natural(x, y, z)));
                        // Ten cell numbers fill a line. The test after the loops ends a line left
                        // incomplete, so 20 cells give two full lines and no empty one.
                        if (++written % 10 == 0)
                            std::fputc('\n', f);
                    }
        if (written % 10 != 0)
            std::fputc('\n', f);
        put(f, "ENDOFSECTION");
    }
    if (cancelled(4))
        return false;

    // The border faces, side by side and value by value. The tally of marker and value is printed
    // first; the loops then find just as many cells, those of that value in the layer next to the
    // marker.
    for (int face = 0; face < 6; ++face) {
        const int axis = faceAxis(face);
        const int marker = faceMarker(face);
        const std::int64_t layer = face % 2 == 0 ? 1 : e[axis];
        for (int v = 0; v < 16; ++v) {
            const std::int64_t count = pairCount(marker, v);
            if (count == 0)
                continue;
            const QByteArray name = zoneName(face, v);
            int code = 45;
            // Across the flow, pore gets one code at the inlet and another at the outlet, while
            // solid has the same on both sides. The remaining four sides share the preset code.
            if (axis == m_options.flowAxis)
                code = v != 0 ? 51 : face % 2 == 0 ? 49 : 36;
            put(f, " BOUNDARY CONDITIONS ");
            std::fprintf(f, "%32s%8d%8lld%8d%8d\n", name.constData(), 1, static_cast<long long>(count), 0, code);
            for (std::int64_t x = 1; x <= m_u; ++x)
                for (std::int64_t y = 1; y <= m_t; ++y)
                    for (std::int64_t z = 1; z <= m_o; ++z) {
                        const std::int64_t at[3] = {x, y, z};
                        if (at[axis] == layer && cellAt(x, y, z) == v)
                            std::fprintf(f, "%10lld%5d%5d\n", static_cast<long long>(natural(x, y, z)), 4,
                                         kGambitFace[face]);
                    }
            put(f, "ENDOFSECTION");
        }
        if (cancelled(5 + face))
            return false;
    }

    // Faces between two different values form one wall set per pair, named with the smaller value
    // first.
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b) {
            const std::int64_t count = pairCount(a, b);
            if (count == 0)
                continue;
            const QByteArray name = "wall-" + zeroForm(a) + "-" + zeroForm(b);
            put(f, " BOUNDARY CONDITIONS ");
            std::fprintf(f, "%32s%8d%8lld%8d%8d\n", name.constData(), 1, static_cast<long long>(count), 0, 51);
            const auto face = [&](std::int64_t x, std::int64_t y, std::int64_t z, int gambit) {
                std::fprintf(f, "%10lld%5d%5d\n", static_cast<long long>(natural(x, y, z)), 4, gambit);
            };
            for (std::int64_t x = 1; x <= m_u; ++x)
                for (std::int64_t y = 1; y <= m_t; ++y)
                    for (std::int64_t z = 1; z <= m_o; ++z) {
                        const std::int32_t c = cellAt(x, y, z);
                        const std::int32_t nx = cellAt(x + 1, y, z);
                        const std::int32_t ny = cellAt(x, y + 1, z);
                        const std::int32_t nz = cellAt(x, y, z + 1);
                        // A face is always listed from the cell with the smaller value a. If the
                        // cell at hand holds b, the neighbour is named with its opposite side
                        // instead: side 2 seen from x is side 4 of x + 1. Border markers are
                        // negative and never match a or b.
                        if (c == a && nx == b)
                            face(x, y, z, 2);
                        if (c == b && nx == a)
                            face(x + 1, y, z, 4);
                        if (c == a && ny == b)
                            face(x, y, z, 3);
                        if (c == b && ny == a)
                            face(x, y + 1, z, 1);
                        if (c == a && nz == b)
                            face(x, y, z, 6);
                        if (c == b && nz == a)
                            face(x, y, z + 1, 5);
                    }
            put(f, "ENDOFSECTION");
        }
    // The many prints above are not checked one by one; the stream keeps its error flag, so one
    // look at the end covers them.
    return std::ferror(f) == 0;
}

// Writes the Fluent mesh: nodes, cell zones, border face zones and inner face zones, as text or
// with binary node and face data. Counts and ranges in the section headers are hexadecimal and
// come from the tallies, so headers and listed items have to be changed together.
bool VolumeFileFluent::writeFluentMesh(std::FILE* f)
{
    const bool binary = m_options.binary;
    const std::int64_t nodes = (m_u + 1) * (m_t + 1) * (m_o + 1);
    const std::int64_t cells = m_u * m_t * m_o;
    const auto ll = [](std::int64_t v) { return static_cast<long long>(v); };
    putAll(f, {"(0 \"** FLUENT MESH FILE\")", "(0 \"Tessaro -- The Simulated Structure Workbench\")",
               "(0 \"Tessaro export of a voxel structure\")", "(0 \"PROGRAM:      Tessaro Emitrex\")"});
    std::fprintf(f, "(0 \"%s\")\n\n", now().constData());
    putAll(f, {"(0 \"Dimension:\")", "(2 3)", "", "(0 \"Machine Config:\")", "(4 (60 0 0 1 2 4 8 4 8 4 8 4))",
               "(0 \"Nodes:\")"});
    std::fprintf(f, "(10 (0 1 %llx 0 3))\n", ll(nodes));

    const double h[3] = {m_options.hx, m_options.hy, m_options.hz};
    const std::int64_t e[3] = {m_u, m_t, m_o};
    // The same half-cell shift of the outer node planes as in writeNeutral(), so that both formats
    // describe the same geometry.
    const auto coordinate = [&](int axis, std::int64_t i) {
        if (m_options.periodic && i == 0)
            return 0.5 * h[axis];
        if (m_options.periodic && i == e[axis])
            return (double(i) - 0.5) * h[axis];
        return double(i) * h[axis];
    };
    if (binary)
        std::fprintf(f, "(3010 (%d 1 %llx 1 3)\n(", 1, ll(nodes));
    else
        std::fprintf(f, "(10 (%d 1 %llx 1 3)(\n", 1, ll(nodes));
    for (std::int64_t X = 0; X <= m_u; ++X)
        for (std::int64_t Y = 0; Y <= m_t; ++Y)
            for (std::int64_t Z = 0; Z <= m_o; ++Z) {
                if (!binary) {
                    std::fprintf(f, "%20.12f%20.12f%20.12f\n", coordinate(0, X), coordinate(1, Y), coordinate(2, Z));
                } else if (!writeDouble(f, coordinate(0, X)) || !writeDouble(f, coordinate(1, Y)) ||
                           !writeDouble(f, coordinate(2, Z))) {
                    m_errorText = QStringLiteral("error in file writing");
                    return false;
                }
            }
    std::fputs(binary ? ")\nEnd of Binary Section   3010)\n\n" : "))\n\n", f);

    // Cells are numbered by zone: value 0 first, within a zone by natural number.
    std::vector<std::int64_t> renumbered(std::size_t(cells) + 1, 0);
    // A zone is stated as a range of cell numbers, so the cells of one value need numbers in a
    // row. If cells 1 to 4 hold 0, 5, 0, 5, their new numbers are 1, 3, 2, 4: pore takes 1 to 2
    // and material 5 takes 3 to 4. An absent value gets an empty range and is skipped when the
    // zones are written.
    std::array<std::int64_t, 16> first{};
    std::array<std::int64_t, 16> last{};
    std::int64_t next = 1;
    for (int v = 0; v < 16; ++v) {
        first[v] = next;
        for (std::int64_t x = 1; x <= m_u; ++x)
            for (std::int64_t y = 1; y <= m_t; ++y)
                for (std::int64_t z = 1; z <= m_o; ++z)
                    if (cellAt(x, y, z) == v)
                        renumbered[std::size_t(natural(x, y, z))] = next++;
        last[v] = next - 1;
    }
    const auto cellNumber = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
        return renumbered[std::size_t(natural(x, y, z))];
    };
    put(f, "(0 \"Cells:\")");
    std::fprintf(f, "(12 (0 1 %llx 0))\n", ll(cells));
    if (cancelled(3))
        return false;
    // Zone 1 is taken by the nodes. Cell zones and then face zones count on from here without a
    // gap, since all of them share one set of numbers.
    int zone = 2;
    for (int v = 0; v < 16; ++v) {
        if (m_valueCounts[std::size_t(v + 7)] == 0)
            continue;
        if (binary)
            std::fprintf(f, "(3012 (%x %llx %llx 1 4)\nEnd of Binary Section   3012)\n", zone, ll(first[v]), ll(last[v]));
        else
            std::fprintf(f, "(12 (%x %llx %llx 1 4))\n", zone, ll(first[v]), ll(last[v]));
        // The zone number is hexadecimal in the section line but decimal in this name line: zone
        // 16 appears as 10 there and as 16 here.
        if (v == 0)
            std::fprintf(f, "(45 (%d fluid air)())\n\n", zone);
        else
            std::fprintf(f, "(45 (%d solid %s)())\n\n", zone, cellZoneName(v).constData());
        ++zone;
    }
    if (cancelled(4))
        return false;

    put(f, "(0 \"Faces:\")");
    // Every cell owns its high face on each axis, which gives 3 * cells, and the low border adds
    // one layer per axis. A 2 x 2 x 2 mesh has 24 + 4 + 4 + 4 = 36 faces.
    std::fprintf(f, "(13 (0 1 %llx 0))\n", ll(3 * cells + m_t * m_o + m_u * m_o + m_u * m_t));
    std::int64_t faceNumber = 1;
    const char* section = binary ? "3013" : "13";
    const auto closeZone = [&]() { std::fputs(binary ? ")\nEnd of Binary Section   3013)\n" : "))\n", f); };
    // Border face zones, one per side and value. faceNumber moves on by the tally, so the ranges
    // of successive zones join up only if the loops below list exactly that many faces.
    for (int face = 0; face < 6; ++face) {
        const int axis = faceAxis(face);
        const int marker = faceMarker(face);
        const std::int64_t layer = face % 2 == 0 ? 1 : e[axis];
        const bool flow = axis == m_options.flowAxis;
        for (int v = 0; v < 16; ++v) {
            const std::int64_t count = pairCount(marker, v);
            if (count == 0)
                continue;
            // This type code goes with the kind written in the name line after the zone: "a" with
            // velocity-inlet, "5" with pressure-outlet, "7" with symmetry. Both must be changed
            // together.
            const char* type = flow ? (face % 2 == 0 ? "a" : "5") : "7";
            std::fprintf(f, "(%s (%x %llx %llx %s 4)\n(", section, zone, ll(faceNumber), ll(faceNumber + count - 1),
                         type);
            for (std::int64_t x = 1; x <= m_u; ++x)
                for (std::int64_t y = 1; y <= m_t; ++y)
                    for (std::int64_t z = 1; z <= m_o; ++z) {
                        const std::int64_t at[3] = {x, y, z};
                        if (at[axis] != layer || cellAt(x, y, z) != v)
                            continue;
                        // face counts from 0 while faceNodes() expects 1 to 6. The last number of
                        // the record is 0 because no cell lies beyond the border.
                        const std::array<std::int64_t, 4> n = faceNodes(face + 1, x, y, z);
                        if (binary)
                            writeInts(f, {n[0], n[1], n[2], n[3], cellNumber(x, y, z), 0});
                        else
                            std::fprintf(f, "%llx %llx %llx %llx %llx 0\n", ll(n[0]), ll(n[1]), ll(n[2]), ll(n[3]),
                                         ll(cellNumber(x, y, z)));
                    }
            closeZone();
            const char* kind = flow ? (face % 2 == 0 ? "velocity-inlet" : "pressure-outlet") : "symmetry";
            std::fprintf(f, "(45 (%d %s %s)())\n\n", zone, kind, zoneName(face, v).constData());
            faceNumber += count;
            ++zone;
        }
        if (cancelled(5 + face))
            return false;
    }

    // Inner faces, one zone per pair of values. Unlike in the neutral file b starts at a, since
    // this format also lists the faces between cells of the same value.
    for (int a = 0; a < 16; ++a)
        for (int b = a; b < 16; ++b) {
            const std::int64_t count = pairCount(a, b);
            if (count == 0)
                continue;
            std::fprintf(f, "(%s (%x %llx %llx %d 4)\n(", section, zone, ll(faceNumber), ll(faceNumber + count - 1),
                         a == b ? 2 : 3);
            for (std::int64_t x = 1; x <= m_u; ++x)
                for (std::int64_t y = 1; y <= m_t; ++y)
                    for (std::int64_t z = 1; z <= m_o; ++z) {
                        const std::int32_t c = cellAt(x, y, z);
                        if (c != a && c != b)
                            continue;
                        const std::int64_t neighbours[3][3] = {{x + 1, y, z}, {x, y + 1, z}, {x, y, z + 1}};
                        // Only the three neighbours on the high side are looked at, so a face is
                        // met once, from its lower cell. At the border the neighbour is a negative
                        // marker and matches neither value.
                        for (int k = 0; k < 3; ++k) {
                            const std::int64_t* nb = neighbours[k];
                            const std::int32_t d = cellAt(nb[0], nb[1], nb[2]);
                            if (!((c == a && d == b) || (c == b && d == a)))
                                continue;
                            // 2 * k + 2 gives 2, 4 and 6, the high faces on x, y and z. The nodes
                            // go round as seen from the lower cell, so that cell has to be c0 and
                            // the neighbour c1.
                            const std::array<std::int64_t, 4> n = faceNodes(2 * k + 2, x, y, z);
                            const std::int64_t c0 = cellNumber(x, y, z);
                            const std::int64_t c1 = cellNumber(nb[0], nb[1], nb[2]);
                            if (binary)
                                writeInts(f, {n[0], n[1], n[2], n[3], c0, c1});
                            else
                                std::fprintf(f, "%llx %llx %llx %llx %llx %llx\n", ll(n[0]), ll(n[1]), ll(n[2]),
                                             ll(n[3]), ll(c0), ll(c1));
                        }
                    }
            closeZone();
            // Faces between pore cells are named as interior and those between different values as
            // walls. Faces within one solid get no name line, but their zone number is still used
            // up.
            if (a == 0 && b == 0)
                std::fprintf(f, "(45 (%d interior default-interior)())\n", zone);
            else if (a != b)
                std::fprintf(f, "(45 (%d wall %s)())\n", zone,
                             ("wall-" + zeroForm(a) + "-" + zeroForm(b)).constData());
            std::fputc('\n', f);
            faceNumber += count;
            ++zone;
        }
    return std::ferror(f) == 0;
}

namespace {

void commonHeader(std::FILE* f, int version)
{
    putAll(f, {"; Tessaro -- The Simulated Structure Workbench", "; Tessaro export of a voxel structure", "; ",
               "; This journal was written by the Tessaro CFD export.",
               "; It loads the exported mesh, sets the boundary conditions,",
               "; runs the solver and reports the volume averages.", "; Edit it to change the solver settings.", ";",
               "; Fluent Journal file exported by Tessaro"});
    std::fprintf(f, "; %s\n", now().constData());
    putAll(f, {";", ";### =======================================", ";###     Usage of the Journal files",
               ";### =======================================", ";"});
    // The indices do not follow the age of the releases: 0 stands for 6.3 and 1 for 6.2. Tests
    // such as V != 0 in the journals thus put 6.2 together with the newest one.
    put(f, version == 0   ? "; The Journalfile is for Fluent 6.3  !!!"
           : version == 1 ? "; The Journalfile is for Fluent 6.2  !!!"
                          : "; The Journalfile is for Ansys 12 or later  !!!");
    putAll(f, {";", ";If files exported from Tessaro Windows version are needed to run on Fluent Linux, use:",
               "; Unix: dos2unix *.jou *.neu !!!", ";", "; If Fluent appears in foreground by: ", "; fluent 3ddp &",
               "; The last two lines in the Journal-File must ", "; make the program exit by: ;exit / ;yes", ";",
               "; If Fluent hides in background by: ", "; fluent 3ddp -driver null -gu -i *.jou > *.log &",
               "; The last two lines in the Journal-File may not ", "; make the program exit by: exit / yes", ";",
               "; During the running of the program the file *.neu is read.",
               "; As results, one or more Case- and Data files are given.",
               "; And the figures of results in Tiff format are saved as well.", ";", ";"});
}

// Writes the commands that load the mesh. The name carries no folder, so Fluent has to be started
// in the folder of the exported files.
void meshLoadBlock(std::FILE* f, bool neutral, const QByteArray& base)
{
    if (neutral) {
        putAll(f, {";### Load Gambit Neutral File", "file", "  import", "    gambit"});
        std::fprintf(f, "    %s.neu\n", base.constData());
        putAll(f, {"     yes", "  quit"});
    } else {
        putAll(f, {";### Read Fluent Mesh File", "file", "  read-case"});
        std::fprintf(f, "  %s.msh\n", base.constData());
    }
    put(f, "quit");
}

// Writes a periodic shift as three answers, the box length on the given axis and 0 on the others.
// length_x, length_y and length_z are variables that the flow journal defines at its top, so this
// may only be used after those lines.
void translationLines(std::FILE* f, int axis)
{
    const char* lines[3][3] = {{"length_x", "0", "0"}, {"0", "length_y", "0"}, {"0", "0", "length_z"}};
    for (const char* line : lines[axis])
        std::fprintf(f, "    %s\n", line);
}

// Names every cell zone the mesh has, from the same tally and the same name function as the mesh,
// one per line. The caller closes the list with "()".
void zoneList(std::FILE* f, const std::array<std::int64_t, 23>& counts, const char* indent)
{
    for (int v = 0; v < 16; ++v)
        if (counts[std::size_t(v + 7)] != 0)
            std::fprintf(f, "%s%s\n", indent, cellZoneName(v).constData());
}

// Outside run mode the closing lines begin with a semicolon and are mere comments, so Fluent stays
// open after the journal.
void endLines(std::FILE* f, bool runMode)
{
    putAll(f, runMode ? std::initializer_list<const char*>{"exit", "yes"}
                      : std::initializer_list<const char*>{";exit", ";yes"});
}

}  // namespace

// Writes the flow journal: variables, mesh, fluid data, periodic zones, solver settings,
// iterations and reports. The lines are console input, and each one answers the prompt the one
// before has raised, so a missing or added "no" shifts all that follow. Branches on V exist
// because the prompts differ between Fluent versions.
void VolumeFileFluent::writeFlowJournal(std::FILE* f, const QByteArray& base)
{
    const Options& o = m_options;
    const int V = o.versionIndex;
    const std::int64_t p = o.periodic ? 1 : 0;
    // The length leaves out the extra periodic layer, which fits the half-cell shift of the node
    // planes: 4 layers of size 2 give 6. Inflow and outflow layers are included, so the pressure
    // difference is spread over them too.
    const double L[3] = {o.hx * double(m_u - p), o.hy * double(m_t - p), o.hz * double(m_o - p)};
    const double g = o.pressureDifference / L[o.flowAxis];
    const double area = o.flowAxis == 0 ? L[1] * L[2] : o.flowAxis == 1 ? L[0] * L[2] : L[0] * L[1];
    // Density times velocity times the cross-section: 1.2 kg/m3 at 0.1 m/s through 1 mm by 2 mm
    // gives 2.4e-7 kg/s.
    const double massFlow = o.fluidDensity * o.meanVelocity * area;

    putAll(f, {";### ================", ";### Variable settings", ";### ================", ";", ";### Geometry"});
    const char* lengthComments[3] = {";  - Length in x-direction [m]", ";  - Length in y-direction [m]",
                                     ";  - Length in z-direction [m]"};
    for (int axis = 0; axis < 3; ++axis) {
        put(f, lengthComments[axis]);
        std::fprintf(f, "(define  length_%c %11.5E)\n(display length_%c)\n", kAxis[axis], L[axis], kAxis[axis]);
    }
    putAll(f, {";", ";### data of fluid", ";  - Density"});
    std::fprintf(f, "(define  rho_0 %11.5E)\n(display rho_0)\n", o.fluidDensity);
    put(f, ";  - viscosity");
    std::fprintf(f, "(define  visc_0 %11.5E)\n(display visc_0)\n", o.fluidViscosity);
    putAll(f, {";", ";", ";### Operational data", ";  - Density", "(define  rho rho_0)", "(display rho)"});
    // The gradient is negative because pressure falls along the flow. In the other case vin holds
    // the mass flow and not a velocity; it is what the periodic conditions below ask for, while
    // vinput is just displayed.
    if (o.pressureDriven) {
        put(f, ";  - Pressure Gradient");
        std::fprintf(f, "(define  dpdl %11.5E)\n(display dpdl)\n", -g);
    } else {
        std::fprintf(f, "(define  vinput %11.5E)\n(display vinput)\n", o.meanVelocity);
        std::fprintf(f, "(define  vin %11.5E)\n(display vin)\n", massFlow);
    }
    putAll(f, {";", ";", ";### ====================", ";### Start of computation", ";### ====================", ";"});
    meshLoadBlock(f, o.neutral, base);
    putAll(f, {";### Define - data of air", "define", "  materials", "    change-create", "    air", "    air",
               "    yes", "    constant", "    rho_0", "    no", "    no", "    yes", "    constant", "    visc_0"});
    for (int i = 0; i < 6; ++i)
        put(f, "    no");
    putAll(f, {"    yes", "  quit", "quit", ";"});
    // Darcy's law as a field: viscosity times velocity over the pressure gradient, one function
    // per axis. With 1.8e-5 Pa s, 0.01 m/s and 100 Pa/m the value is 1.8e-9 m2. The average of the
    // field is reported at the end, so these names must match the list there.
    if (o.pressureDriven) {
        putAll(f, {";###define Permeability", "define", "  custom-field-functions"});
        for (int axis = 0; axis < 3; ++axis)
            std::fprintf(f, "    define\n      \"Permeability_%c\"\n      viscosity_lam*%c_velocity/%20.12f\n",
                         kAxis[axis], kAxis[axis], g);
        putAll(f, {"    quit", "quit"});
    }
    if (o.periodic) {
        putAll(f, {";", ";### Grid - Periodicity  specified", "grid", "  mz"});
        for (int v = 0; v < 16; ++v)
            for (int axis = 0; axis < 3; ++axis) {
                if (axis == o.flowAxis)
                    continue;
                const std::int64_t low = pairCount(faceMarker(2 * axis), v);
                // Two zones are joined only if both exist and have the same number of faces, as a
                // periodic pair needs a partner for each face. The copied layers bring this about.
                if (low == 0 || low != pairCount(faceMarker(2 * axis + 1), v))
                    continue;
                std::fprintf(f, "    make-periodic\n    %s\n    %s\n    no\n    yes\n    no\n",
                             zoneName(2 * axis, v).constData(), zoneName(2 * axis + 1, v).constData());
                translationLines(f, axis);
            }
        putAll(f, {"  quit", "quit"});
    }
    putAll(f, {";", ";### Grid - Periodicity  specified in flow direction", "grid", "  mz", "    make-periodic",
               "    in-air", "    out-air", "    no", "    yes", "    no"});
    translationLines(f, o.flowAxis);
    // The pore zones were joined above without a test; each material that reaches the inlet side
    // now follows under the same rule as on the other axes.
    for (int k = 1; k < 16; ++k) {
        const std::int64_t in = pairCount(faceMarker(2 * o.flowAxis), k);
        if (in == 0 || in != pairCount(faceMarker(2 * o.flowAxis + 1), k))
            continue;
        std::fprintf(f, "    make-periodic\n    %s\n    %s\n    no\n    yes\n    no\n",
                     zoneName(2 * o.flowAxis, k).constData(), zoneName(2 * o.flowAxis + 1, k).constData());
        translationLines(f, o.flowAxis);
    }
    putAll(f, {"  quit", "quit"});

    const auto exportBlock = [&](bool body) {
        putAll(f, {"file", "  export", "    ascii"});
        std::fprintf(f, "    %s.dat\n", base.constData());
        putAll(f, {"    ()", body ? "    no" : "    yes", "    z-velocity", "    y-velocity", "    x-velocity",
                   "    pressure", "    quit", "    yes"});
        if (body)
            put(f, "    yes");
        putAll(f, {"  quit", "quit"});
    };
    // With a user's journal body the generated part stops after mesh, material and periodicity.
    // Solver settings, iterations and reports are left to the body, which write() appends.
    if (!o.journalBodyFileName.isEmpty()) {
        if (o.runMode)
            exportBlock(true);
        putAll(f, {";", ";", ";### ==============", ";### End of Tessaro Fluent Export output", ";### ==============",
                   ";"});
        endLines(f, o.runMode);
        return;
    }

    putAll(f, {";### Define - boundary conditions", "define", "  periodic-conditions"});
    if (o.pressureDriven)
        putAll(f, {"    pressure-gradient-specification", "    dpdl"});
    else
        putAll(f, {"    massflow-rate-specification", "    vin", "    -1", "    0.5", "    2"});
    // The flow direction as a vector: 1 on the flow axis, 0 on the two others.
    for (int axis = 0; axis < 3; ++axis)
        put(f, axis == o.flowAxis ? "    1" : "    0");
    putAll(f, {"  quit", "quit", ";"});

    putAll(f, {";### Solve - solution parameters", "solve", "  set", "    p-v-coupling"});
    std::fprintf(f, "    %d\n", m_couplingScheme);
    // These extra controls go with scheme 24 and are not written for version index 0. The same
    // flag guards the stepwise increase before the iterations.
    const bool controls = V != 0 && m_couplingScheme == 24;
    if (controls)
        putAll(f, {"    p-v-controls", "    20", "    0.5", "    0.5"});
    putAll(f, {"    gradient-scheme", "    yes", "    under-relaxation", "      density", "      1.0",
               "      body-force", "      1.0", "    quit", "    discretization-scheme", "      pressure", "      10",
               "      mom", "      1", "    quit", "  quit", "quit", ";"});
    putAll(f, {";### Solve - Initialization", "solve", "  initialize", "    set-defaults", "      pressure", "      0",
               "      x-velocity", "      0", "      y-velocity", "      0", "      z-velocity", "      10", "    quit",
               "    initialize-flow", "  quit", "quit", ";"});
    putAll(f, {";### Solve - stopping criterion", "solve", "  monitors", "    residual", "      print?", "      yes",
               "      plot?", V != 0 ? "      yes" : "      no", "      check-convergence?"});
    for (int i = 0; i < 4; ++i)
        put(f, "      yes");
    put(f, "      convergence-criteria");
    for (int i = 0; i < 4; ++i)
        std::fprintf(f, "      %11.5e\n", o.accuracy);
    putAll(f, {"    quit", ";"});

    // Writes one average. In the volume-integrals form each average is followed by a "no": the
    // next call writes it first, and after the last call it is added separately. allZones averages
    // over solid and pore together, as the permeability needs; otherwise only the pore zone is
    // taken.
    const auto report = [&](const char* quantity, bool firstReport, bool allZones) {
        if (firstReport)
            putAll(f, V != 0 ? std::initializer_list<const char*>{"  volume-integrals", "    vol-avg"}
                             : std::initializer_list<const char*>{"  cell-average"});
        else
            putAll(f, V != 0 ? std::initializer_list<const char*>{"    no", "    vol-avg"}
                             : std::initializer_list<const char*>{"  cell-average"});
        if (allZones)
            zoneList(f, m_valueCounts, "      ");
        else
            put(f, "    air");
        put(f, "    ()");
        std::fprintf(f, "    %s\n", quantity);
    };
    if (o.pressureDriven) {
        putAll(f, {";### Solve - monitoring at average velocity", "    volume", "      set-monitor", "      Avg-Vel"});
        if (V != 0)
            put(f, "      \"Volume-Average\"");
        put(f, "      velocity");
        zoneList(f, m_valueCounts, "      ");
        put(f, "      ()");
        if (V != 0)
            putAll(f, {"      yes", "      1"});
        else
            put(f, "      no");
        putAll(f, {"      yes", "      no"});
        if (V != 0)
            put(f, "      1");
        else
            put(f, "      \"Volume-Average\"");
        putAll(f, {"    quit", "  quit", "quit", ";", ";### computation in process"});
        const char* pv[3][3] = {{"20", "0.5", "0.5"}, {"60", "0.6", "0.6"}, {"200", "0.75", "0.75"}};
        // Four starts of 10 iterations. The first three raise the solver controls step by step
        // from 20 to 200 if controls is set; the fourth keeps the last values. maxIterations comes
        // on top, so at most 40 more are run.
        for (int i = 0; i < 4; ++i) {
            if (i < 3 && controls) {
                putAll(f, {"solve", "  set", "    p-v-controls"});
                for (const char* value : pv[i])
                    std::fprintf(f, "    %s\n", value);
                putAll(f, {"  quit", "quit"});
            }
            put(f, "it 10");
        }
        std::fprintf(f, "it %d\n", o.maxIterations);
        putAll(f, {";", ";### output results", "report"});
        const char* quantities[6] = {"x-velocity",     "y-velocity",     "z-velocity",
                                     "Permeability_x", "Permeability_y", "Permeability_z"};
        for (int i = 0; i < 6; ++i)
            report(quantities[i], i == 0, true);
        if (V != 0)
            put(f, "    no");
        putAll(f, {"  quit", "quit"});
    } else {
        putAll(f, {";### Solve - monitoring pressure gradient", "    statistic", "      monitors", "      yes",
                   "      print?", "      yes", "      plot?", "      no", "    quit", "  quit", "quit", ";", ";", ";",
                   ";### ===================="});
        std::fprintf(f, ";### %d. computation\n", 1);
        putAll(f, {";### ====================", ";", ";", ";### computation in process", "it 10", "it 10"});
        std::fprintf(f, "it %d\n", o.maxIterations);
        putAll(f, {";", ";### output results", "report"});
        const char* quantities[3] = {"x-velocity", "y-velocity", "z-velocity"};
        for (int i = 0; i < 3; ++i)
            report(quantities[i], i == 0, false);
        if (V != 0)
            put(f, "    no");
        putAll(f, {"  quit", "quit", ";"});
    }
    if (o.runMode)
        exportBlock(false);
    putAll(f, {";", ";", ";### ==============", ";### End of Fluent", ";### ==============", ";"});
    endLines(f, o.runMode);
}

// Writes the heat journal. Temperature is a user-defined scalar with the conductivity as its
// diffusivity, and the flow equations are switched off. A fixed value on either side of the heat
// axis drives a flux, from which a custom field function derives the effective conductivity. The
// compiled routine comes from writeHeatUdf(), so heatUDS.c must lie beside the journal.
void VolumeFileFluent::writeHeatJournal(std::FILE* f, const QByteArray& base)
{
    const Options& o = m_options;
    const int V = o.versionIndex;
    const int n = m_presentCount;
    const int axis = o.heatAxis;
    const char c = kAxis[axis];
    const int plusFace = 2 * axis + 1;
    const int minusFace = 2 * axis;
    meshLoadBlock(f, o.neutral, base);
    std::fprintf(f, ";\n;### define size\n(define  nx %lld)\n(display nx)\n(define  ny %lld)\n(display ny)\n"
                    "(define  nz %lld)\n(display nz)\n",
                 static_cast<long long>(m_u), static_cast<long long>(m_t), static_cast<long long>(m_o));
    // Three memory slots are requested because store_gradient fills the indices 0, 1 and 2. The
    // library and function names must match that source.
    putAll(f, {";", ";### define USD for solving heat equation ", "define", "  user-defined",
               "    user-defined-scalars", "    1", "    yes", "    no", "    no", "    no", "    yes", "    \"none\"",
               "    user-defined-memory", "    3", "    compiled-functions", "    compile", "    \"libheat\"", "    yes",
               "    heatUDS.c", "    \"\"", "    \"\"", "    compiled-functions", "    load", "    \"libheat\"",
               "    function-hooks", "    execute-at-end", "    \"store_gradient::libheat\"", "    \"\"", "    quit",
               "  quit"});
    putAll(f, {"  material", "    change-create", "    air", "    air"});
    // The number of prompts in this dialogue depends on the version, here and in the branches on V
    // below.
    for (int i = 0; i < (V == 2 ? 6 : 9); ++i)
        put(f, "    no");
    putAll(f, {"    yes", "    defined-per-uds", "    0", "    constant"});
    std::fprintf(f, "    %f\n    -1\n    no\n", m_conductivities[0]);
    for (int h = 1; h < n; ++h) {
        std::fprintf(f, "    change-create\n    aluminum\n    material-%d%d\n    no\n    no\n    no\n    yes\n"
                        "    defined-per-uds\n    0\n    constant\n    %f\n    -1\n    no\n",
                     h / 10, h % 10, m_conductivities[std::size_t(h)]);
    }
    putAll(f, {"  quit", "  boundary-conditions"});
    for (int h = 1; h < n; ++h) {
        std::fprintf(f, "    solid\n    material-%d%d\n    yes\n    %s\n    no\n    no\n", h / 10, h % 10,
                     cellZoneName(h).constData());
        if (V != 2) {
            put(f, "    yes");
            for (int i = 0; i < 5; ++i)
                put(f, "    0");
        } else {
            putAll(f, {"    no", "    no"});
            for (int i = 0; i < 5; ++i)
                putAll(f, {"    0 ", "    no"});
            put(f, "    1 ");
        }
        putAll(f, {"    no", "    no"});
    }
    // The face zones of the materials carry the mesh's names.
    std::vector<int> plus;
    std::vector<int> minus;
    // Collects the materials that reach the high and the low side of the heat axis. Only for these
    // does the mesh hold a face zone, and the journal may name no other.
    for (int h = 1; h <= n && h < 16; ++h) {
        if (pairCount(faceMarker(plusFace), h) != 0)
            plus.push_back(h);
        if (pairCount(faceMarker(minusFace), h) != 0)
            minus.push_back(h);
    }
    // The mesh treats another axis as the flow axis, so its in- and out-zones become symmetry
    // here, while the "sym-" zones on the heat axis turn into inlet and outlet. The final
    // "zone-type" belongs to the zone name printed next.
    putAll(f, {"    modify-zone", "    zone-type", "    in-air", "    symmetry", "    zone-type", "    out-air",
               "    symmetry", "    zone-type"});
    std::fprintf(f, "    %s\n    velocity-inlet\n", zoneName(plusFace, 0).constData());
    for (int h : plus)
        std::fprintf(f, "    zone-type\n    %s\n    velocity-inlet\n", zoneName(plusFace, h).constData());
    std::fprintf(f, "    zone-type\n    %s\n    pressure-outlet\n", zoneName(minusFace, 0).constData());
    for (int h : minus)
        std::fprintf(f, "    zone-type\n    %s\n    pressure-outlet\n", zoneName(minusFace, h).constData());
    put(f, "  quit");
    // Fixes the scalar at 180 on the high side of the heat axis; outlet() fixes it at 0 on the low
    // side. The conductivity formula divides by this difference, so 180 has to be the same in both
    // places.
    const auto inlet = [&](const QByteArray& zone) {
        std::fprintf(f, "    velocity-inlet\n    %s\n", zone.constData());
        putAll(f, {"    no", "    no", "    yes", "    yes", "    no", "    0"});
        if (V == 2)
            putAll(f, {"    no", "    0 "});
        else
            put(f, "    yes");
        putAll(f, {"    no", "    yes", "    no", "    180"});
    };
    inlet(zoneName(plusFace, 0));
    for (int h : plus)
        inlet(zoneName(plusFace, h));
    const auto outlet = [&](const QByteArray& zone) {
        std::fprintf(f, "    pressure-outlet\n    %s\n", zone.constData());
        putAll(f, {"    no", "    0", "    no", "    yes", "    no", "    yes", "    no", "    0", "    no", "    no"});
        if (V == 2)
            put(f, "    no");
    };
    outlet(zoneName(minusFace, 0));
    for (int h : minus)
        outlet(zoneName(minusFace, h));
    putAll(f, {"  quit", "quit", "solve", "  set", "    equations", "    flow", "    no", "    quit", "  quit",
               "  initialize", "    initialize-flow", "  quit", "  monitor", "    residual", "    print?", "    yes",
               "    plot?", "    yes", "    check-convergence?", "    yes", "    convergence-criteria"});
    std::fprintf(f, "    %11.5e\n", o.accuracy);
    putAll(f, {"    quit", "  quit", "quit"});
    std::fprintf(f, "it %d\n", o.maxIterations);
    const std::int64_t e[3] = {m_u, m_t, m_o};
    const double h[3] = {o.hx, o.hy, o.hz};
    // udm_0 holds the size of the heat flux, so flux times length over the difference of 180 is a
    // conductivity. For a length of 1e-4 and a mean flux of 3.6e5 it is 3.6e5 * 1e-4 / 180 = 0.2.
    // The full extent serves as length because heat runs have no periodic layer.
    std::fprintf(f, "define\n  custom-field-function\n    define\n    \"ThermalConductivity_%c\"\n"
                    "    udm_0*%lld*%20.12f/180\n  quit\nquit\n",
                 c, static_cast<long long>(e[axis]), h[axis]);
    putAll(f, {"report", "  volume-integrals", "    vol-avg"});
    zoneList(f, m_valueCounts, "      ");
    put(f, "    ()");
    std::fprintf(f, "    ThermalConductivity_%c\n", c);
    putAll(f, {"    no", "  quit", "quit"});
    if (o.runMode) {
        putAll(f, {"file", "  export", "    ascii"});
        std::fprintf(f, "    %s.dat\n", base.constData());
        putAll(f, {"    ()", "    no", "    uds-0-scalar", "    quit", "    yes", "    yes", "  quit", "quit"});
    }
    putAll(f, {";", ";", ";### ==============", ";### End of Fluent", ";### ==============", ";"});
    endLines(f, o.runMode);
}

bool VolumeFileFluent::writeHeatUdf()
{
    // Without a slash the index is -1 and left(0) is empty, so the source goes to the current
    // folder, just like the mesh and the journal.
    const qsizetype slash = m_fileName.lastIndexOf(QLatin1Char('/'));
    const QString name = m_fileName.left(slash + 1) + QStringLiteral("heatUDS.c");
    AtomicFileWriter writer(name, QStringLiteral("w"));
    std::FILE* f = writer.stream();
    if (!f)
        return false;
    putAll(f, {"#include \"udf.h\"", "", "DEFINE_EXECUTE_AT_END(store_gradient){", "  Domain *domain;", "  cell_t c;",
               "  Thread *t;", "", "  domain=Get_Domain(1);", "  /*Fill the UDM with the magnitude of gradient.*/",
               "  thread_loop_c(t,domain){", "    begin_c_loop(c,t){",
               "      C_UDMI(c,t,0) = NV_MAG(C_UDSI_G(c,t,0))*C_UDSI_DIFF(c,t,0);",
               "      C_UDMI(c,t,1) = C_UDSI_DIFF(c,t,0);", "      C_UDMI(c,t,2) = C_UDSI(c,t,0);", "    }",
               "    end_c_loop(c,t)", "  }", "}"});
    return writer.commit();
}

// Runs the export in a fixed order and stops at the first failure, leaving a text in m_errorText
// unless the user has cancelled. The mesh is committed first, then the journal and in heat mode
// the source file, so a late failure can leave a new mesh without its journal.
bool VolumeFileFluent::write()
{
    ProgressScope progress(QStringLiteral("Writing Export ..."), 12);
    m_errorText.clear();
    int gx = 0;
    int gy = 0;
    int gz = 0;
    getExtents(gx, gy, gz);
    if (gx < 1 || gy < 1 || gz < 1) {
        m_errorText = QStringLiteral("There is NO material in the geometry!\n");
        return false;
    }
    // The last four characters are taken as the suffix whatever they are: "dir/part.cas" gives the
    // stem "dir/part" and the base "part". A name shorter than four gives an empty stem.
    const QString stem = m_fileName.left(std::max<qsizetype>(0, m_fileName.size() - 4));
    const QString meshName = stem + (m_options.neutral ? QStringLiteral(".neu") : QStringLiteral(".msh"));
    const QString journalName = stem + QStringLiteral(".jou");
    const QByteArray base = stem.mid(stem.lastIndexOf(QLatin1Char('/')) + 1).toUtf8();

    // The user's journal body is held in memory until it is appended, so no
    // fixed-name file in the current folder is made or overwritten.
    QByteArray body;
    // Read before any output is opened, so a body file that cannot be opened ends the export with
    // the earlier files untouched.
    if (!m_options.journalBodyFileName.isEmpty()) {
        QFile file(m_options.journalBodyFileName);
        if (!file.open(QIODevice::ReadOnly)) {
            m_errorText = QStringLiteral("Fail to open the journal body file.");
            return false;
        }
        body = file.readAll();
    }

    AtomicFileWriter mesh(meshName, QStringLiteral("wb"));
    if (!mesh.stream()) {
        m_errorText = m_options.neutral ? QStringLiteral("Fail to open .neu file.") : QStringLiteral("Fail to open .msh file.");
        return false;
    }
    if (cancelled(0))
        return false;
    // In flow runs repaired cells become material 15, a solid zone of its own unless the structure
    // uses that ID as well. In heat runs they become pore.
    m_fillValue = m_heatMode ? 0 : 15;
    buildGrid();
    repair();
    if (cancelled(1))
        return false;
    copyPeriodicLayers();
    countPairs();
    // A flow run needs two different values, counted after the repair. A heat run also makes sense
    // for a single one.
    if (!m_heatMode && m_presentCount < 2) {
        m_errorText = QStringLiteral("There is NO material in the geometry!\n");
        return false;
    }
    if (cancelled(2))
        return false;
    const bool meshWritten = m_options.neutral ? writeNeutral(mesh.stream()) : writeFluentMesh(mesh.stream());
    if (!meshWritten || !mesh.commit()) {
        // A cancel is no error and gets no text; a text set by the mesh writer is kept.
        if (m_errorText.isEmpty() && !ProgressData::instance().isCancelled())
            m_errorText = QStringLiteral("error in file writing");
        return false;
    }
    // Swapping with an empty vector gives the memory back at once, which clear() need not do. The
    // journals work from the tallies and extents alone and do not read cells.
    std::vector<std::int32_t>().swap(m_cells);

    AtomicFileWriter journal(journalName, QStringLiteral("w"));
    std::FILE* f = journal.stream();
    if (!f) {
        m_errorText = QStringLiteral("Fail to open .jou file.");
        return false;
    }
    commonHeader(f, m_options.versionIndex);
    if (m_heatMode) {
        writeHeatJournal(f, base);
    } else {
        writeFlowJournal(f, base);
        if (!body.isEmpty())
            std::fwrite(body.constData(), 1, std::size_t(body.size()), f);
    }
    if (!journal.commit()) {
        m_errorText = QStringLiteral("error in file writing");
        return false;
    }
    if (m_heatMode && !writeHeatUdf()) {
        m_errorText = QStringLiteral("Fail to open heatUDS.c.");
        return false;
    }
    return !cancelled(11);
}

}  // namespace tessaro
