/*
 * Writes a Parasolid text file node by node, without a modelling kernel. run writes the header,
 * then either boxes built from the voxel grid or, in mode 3, solids written by the analytic
 * objects themselves, and finally the terminator. Nodes refer to each other by number, with 0 for
 * no reference, so the number ranges of the bodies must not overlap. writeVoxelBodies reserves
 * those ranges and writeBox fills them from fixed tables describing one box. checkPreconditions
 * must have succeeded before run, since the grid is dereferenced without a test.
 */
#include "modules/export/commands/ExportToParasolidCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "structure/files/open/OpenFile.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <memory>
#include <vector>

namespace tessaro {

namespace {

using Number = unsigned long;

// The list of all bodies: counts, then the body numbers ten to a line, and
// an empty line after a non-empty list.
void writePointerList(std::FILE* file, const std::vector<Number>& bodies)
{
    // The list itself is node 1, which is why body numbers start at 2 in both callers. The count
    // appears twice in the record.
    std::fprintf(file, " 74 %lu 1 %lu 0 0", static_cast<Number>(bodies.size()), static_cast<Number>(bodies.size()));
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        std::fprintf(file, " %lu", bodies[i]);
        if ((i + 1) % 10 == 0)
            std::fputc('\n', file);
    }
    std::fputc('\n', file);
    // With 12 bodies the first newline ends the line of two and this one adds the empty line. With
    // 10 the loop has already ended the line, so the newline above is the empty one. An empty list
    // gets a single newline.
    if (bodies.size() % 10 != 0)
        std::fputc('\n', file);
}

void writeTerminator(std::FILE* file)
{
    std::fputs(" 1 0", file);
}

// Two opposite corners in physical lengths. The first must be the lower one on each axis, since
// the plane normals in writeBox are fixed on that assumption.
struct Box
{
    double x0, y0, z0, x1, y1, z1;
};

// The 87 records of one box body: body B, nodes numbered from b on (planes,
// faces, loops, lines, edges, points, vertices, shells, regions, fins).
void writeBox(std::FILE* f, Number B, Number b, const Box& c)
{
    // Each helper maps a local index to a node number in its own block: 6 planes, 6 faces, 6
    // loops, 12 lines, 12 edges, 8 points, 8 vertices, 2 shells, 2 regions and 24 fins. That is 86
    // numbers, b to b + 85; with b = 3, P(0) is 3 and H(23) is 88. writeVoxelBodies advances by
    // the same 86 per box, so a changed block size must be changed there as well.
    const auto P = [b](int i) { return b + Number(i); };
    const auto F = [b](int i) { return b + 6 + Number(i); };
    const auto L = [b](int i) { return b + 12 + Number(i); };
    const auto C = [b](int i) { return b + 18 + Number(i); };
    const auto E = [b](int i) { return b + 30 + Number(i); };
    const auto Q = [b](int i) { return b + 42 + Number(i); };
    const auto V = [b](int i) { return b + 50 + Number(i); };
    const auto S = [b](int i) { return b + 58 + Number(i); };
    const auto R = [b](int i) { return b + 60 + Number(i); };
    const auto H = [b](int i) { return b + 62 + Number(i); };
    const double x0 = c.x0, y0 = c.y0, z0 = c.z0, x1 = c.x1, y1 = c.y1, z1 = c.z1;

    // H(23) is the highest number in the body's block. S(1) is the shell that names the body, and
    // the remaining references are the heads of the chains, which start at index 0 for planes,
    // lines, points, regions, edges and vertices.
    std::fprintf(f, " 12 %lu %lu 0 0 0 0 0 0 1e3 1e-8 0 2 0 1 0 1 1 %lu %lu %lu %lu %lu %lu %lu 0 0 0 0\n", B, H(23),
                 S(1), P(0), C(0), Q(0), R(0), E(0), V(0));
    std::fprintf(f, " 13 %lu 0 0 0 0 0 0 0 %lu %lu\n", S(0), R(0), F(0));
    std::fprintf(f, " 13 %lu 0 0 %lu 0 %lu 0 0 %lu 0\n", S(1), B, F(0), R(1));

    // Each plane has a point on it, its normal and a direction within it. The order is y1, z0, y0,
    // z1, x1, x0. The normals point out of the box except for P(4), which lies at x1 but has
    // normal -1 0 0.
    std::fprintf(f, " 50 %lu 0 0 %lu %lu 0 0 +%lf %lf %lf 0 1 0 0 0 1\n", P(0), F(0), P(1), x0, y1, z0);
    std::fprintf(f, " 50 %lu 0 0 %lu %lu %lu 0 +%lf %lf %lf 0 0 -1 -1 0 0\n", P(1), F(1), P(2), P(0), x0, y0, z0);
    std::fprintf(f, " 50 %lu 0 0 %lu %lu %lu 0 +%lf %lf %lf 0 -1 0 0 0 -1\n", P(2), F(2), P(3), P(1), x0, y0, z1);
    std::fprintf(f, " 50 %lu 0 0 %lu %lu %lu 0 +%lf %lf %lf 0 0 1 1 0 0\n", P(3), F(3), P(4), P(2), x0, y1, z1);
    std::fprintf(f, " 50 %lu 0 0 %lu %lu %lu 0 +%lf %lf %lf -1 0 0 0 0 1\n", P(4), F(4), P(5), P(3), x1, y1, z0);
    std::fprintf(f, " 50 %lu 0 0 %lu 0 %lu 0 +%lf %lf %lf -1 0 0 0 0 1\n", P(5), F(5), P(4), x0, y1, z0);

    // The links chain the faces as 0, 1, 2, 3, 5, 4, which differs from the order of the records
    // below. Face F(4) has sense '-' where the others have '+', turning the inward normal of plane
    // P(4) outward.
    std::fprintf(f, " 14 %lu 0 0 ?%lu %lu %lu %lu %lu +0 0 0 0 %lu\n", F(1), F(2), F(0), L(5), S(1), P(1), S(0));
    std::fprintf(f, " 14 %lu 0 0 ?%lu %lu %lu %lu %lu +0 0 0 0 %lu\n", F(2), F(3), F(1), L(0), S(1), P(2), S(0));
    std::fprintf(f, " 14 %lu 0 0 ?%lu 0 %lu %lu %lu +0 0 0 0 %lu\n", F(0), F(1), L(4), S(1), P(0), S(0));
    std::fprintf(f, " 14 %lu 0 0 ?%lu %lu %lu %lu %lu +0 0 0 0 %lu\n", F(3), F(5), F(2), L(2), S(1), P(3), S(0));
    std::fprintf(f, " 14 %lu 0 0 ?0 %lu %lu %lu %lu -0 0 0 0 %lu\n", F(4), F(5), L(3), S(1), P(4), S(0));
    std::fprintf(f, " 14 %lu 0 0 ?%lu %lu %lu %lu %lu +0 0 0 0 %lu\n", F(5), F(4), F(3), L(1), S(1), P(5), S(0));

    // Lines: corner and direction of each.
    struct LineRecord
    {
        int edge, next, previous;
        double x, y, z;
        const char* direction;
    };
    const LineRecord lines[12] = {
        {3, 1, -1, x0, y1, z1, "1 0 0"},  {2, 2, 0, x0, y0, z1, "1 0 0"},   {1, 3, 1, x0, y0, z0, "1 0 0"},
        {0, 4, 2, x0, y1, z0, "1 0 0"},   {11, 5, 3, x1, y1, z0, "0 0 1"},  {10, 6, 4, x1, y0, z0, "0 1 0"},
        {9, 7, 5, x1, y0, z1, "0 0 -1"},  {8, 8, 6, x1, y1, z1, "0 -1 0"},  {7, 9, 7, x0, y1, z0, "0 0 1"},
        {6, 10, 8, x0, y0, z0, "0 1 0"},  {5, 11, 9, x0, y0, z1, "0 0 -1"}, {4, -1, 10, x0, y1, z1, "0 -1 0"},
    };
    for (int i = 0; i < 12; ++i) {
        const LineRecord& l = lines[i];
        const Number next = l.next < 0 ? 0 : C(l.next);
        // The ends of the chain have a literal 0 in place of the missing neighbour, since an index
        // of -1 passed to C would give the number of a node in another block.
        if (l.previous < 0)
            std::fprintf(f, " 30 %lu 0 0 %lu %lu 0 0 +%lf %lf %lf %s\n", C(i), E(l.edge), next, l.x, l.y, l.z,
                         l.direction);
        else if (l.next < 0)
            std::fprintf(f, " 30 %lu 0 0 %lu 0 %lu 0 +%lf %lf %lf %s\n", C(i), E(l.edge), C(l.previous), l.x, l.y,
                         l.z, l.direction);
        else
            std::fprintf(f, " 30 %lu 0 0 %lu %lu %lu 0 +%lf %lf %lf %s\n", C(i), E(l.edge), next, C(l.previous), l.x,
                         l.y, l.z, l.direction);
    }

    // Points Q0..Q7 carry the vertices V4..V7, V0..V3.
    const std::array<std::array<double, 3>, 8> points = {{{x1, y1, z0},
                                                          {x1, y0, z0},
                                                          {x1, y0, z1},
                                                          {x1, y1, z1},
                                                          {x0, y1, z0},
                                                          {x0, y0, z0},
                                                          {x0, y0, z1},
                                                          {x0, y1, z1}}};
    for (int i = 0; i < 8; ++i) {
        const auto& p = points[std::size_t(i)];
        // The shift by four pairs Q(0) with V(4) and Q(4) with V(0). vertexPoints below holds the
        // same pairing seen from the vertex, and the two must agree.
        const Number vertex = V((i + 4) % 8);
        if (i == 0)
            std::fprintf(f, " 29 %lu 0 0 %lu %lu 0 %lf %lf %lf\n", Q(i), vertex, Q(i + 1), p[0], p[1], p[2]);
        else if (i == 7)
            std::fprintf(f, " 29 %lu 0 0 %lu 0 %lu %lf %lf %lf\n", Q(i), vertex, Q(i - 1), p[0], p[1], p[2]);
        else
            std::fprintf(f, " 29 %lu 0 0 %lu %lu %lu %lf %lf %lf\n", Q(i), vertex, Q(i + 1), Q(i - 1), p[0], p[1],
                         p[2]);
    }

    // R(0), marked V for void, is the space outside the box; R(1), marked S for solid, is its
    // inside.
    std::fprintf(f, " 19 %lu 0 0 %lu %lu 0 %lu V\n", R(0), B, R(1), S(0));
    // A record that follows one ending in a character starts without a space, as here; after a
    // record ending in a number the space is needed to keep the numbers apart. The first vertex,
    // the first edge and the fins after the first follow the same rule.
    std::fprintf(f, "19 %lu 0 0 %lu 0 %lu %lu S\n", R(1), B, R(0), S(1));

    // Vertices: the fin each starts and its point.
    const int vertexFins[8] = {0, 21, 4, 3, 2, 1, 7, 17};
    const int vertexPoints[8] = {4, 5, 6, 7, 0, 1, 2, 3};
    std::fprintf(f, "18 %lu 0 0 %lu 0 %lu %lu ?%lu\n", V(0), H(0), V(1), Q(4), B);
    for (int i = 1; i < 7; ++i)
        std::fprintf(f, " 18 %lu 0 0 %lu %lu %lu %lu ?%lu\n", V(i), H(vertexFins[i]), V(i - 1), V(i + 1),
                     Q(vertexPoints[i]), B);
    std::fprintf(f, " 18 %lu 0 0 %lu %lu 0 %lu ?%lu\n", V(7), H(17), V(6), Q(3), B);

    // Loops: first fin and face.
    const int loopFins[6] = {6, 19, 16, 12, 15, 22};
    // The inverse of the loop references in the face records: L(0) belongs to F(2), and F(2) names
    // L(0). Each entry of loopFins must be a fin whose own loop index is that loop, as fin 6 is
    // for loop 0.
    const int loopFaces[6] = {2, 5, 3, 4, 0, 1};
    for (int i = 0; i < 6; ++i)
        std::fprintf(f, " 15 %lu 0 0 %lu %lu 0\n", L(i), H(loopFins[i]), F(loopFaces[i]));

    // Fins: loop, next, previous, vertex, other fin, edge, twin (-1: none), sense.
    struct FinRecord
    {
        int loop, next, previous, vertex, other, edge, twin;
        char sense;
    };
    // Four fins form a closed ring per loop; loop 0 runs 1, 6, 4, 5 and back to 1. The two fins of
    // an edge name each other as other and have opposite senses, as fins 0 and 2 do on edge 0. The
    // twin column links the three fins at one vertex, starting from vertexFins: vertex 0 runs 0,
    // 19, 20 and ends with -1. Changing one row therefore affects several others.
    const FinRecord fins[24] = {
        {4, 18, 15, 0, 2, 0, 19, '-'},  {0, 6, 5, 5, 21, 1, 22, '+'},   {5, 22, 20, 4, 0, 0, 15, '+'},
        {2, 11, 16, 3, 17, 3, 18, '-'}, {0, 5, 6, 2, 7, 2, 8, '-'},     {0, 1, 4, 1, 8, 5, -1, '+'},
        {0, 4, 1, 6, 23, 9, 13, '-'},   {2, 16, 11, 6, 4, 2, 6, '+'},   {1, 9, 10, 2, 5, 5, 11, '-'},
        {1, 19, 8, 3, 11, 4, -1, '-'},  {1, 8, 19, 1, 20, 6, 5, '-'},   {2, 7, 3, 2, 9, 4, -1, '+'},
        {3, 13, 14, 7, 15, 11, 16, '+'}, {3, 23, 12, 6, 16, 8, -1, '+'}, {3, 12, 23, 4, 22, 10, -1, '+'},
        {4, 0, 17, 4, 12, 11, 14, '-'}, {2, 3, 7, 7, 13, 8, -1, '-'},   {4, 15, 18, 7, 3, 3, 12, '+'},
        {4, 17, 0, 3, 19, 7, 9, '+'},   {1, 10, 9, 0, 18, 7, 20, '-'},  {5, 2, 21, 0, 10, 6, -1, '+'},
        {5, 20, 22, 1, 1, 1, 10, '-'},  {5, 21, 2, 5, 14, 10, 23, '-'}, {3, 14, 13, 5, 6, 9, -1, '+'},
    };
    for (int i = 0; i < 24; ++i) {
        const FinRecord& h = fins[i];
        std::fprintf(f, "%s17 %lu 0 %lu %lu %lu %lu %lu %lu 0 %lu %c\n", i == 0 ? " " : "", H(i), L(h.loop),
                     H(h.next), H(h.previous), V(h.vertex), H(h.other), E(h.edge), h.twin < 0 ? 0 : H(h.twin),
                     h.sense);
    }

    // Edges: fin, previous and next edge, line.
    const int edgeFins[12] = {2, 1, 7, 17, 11, 5, 20, 18, 13, 23, 14, 12};
    std::fprintf(f, "16 %lu 0 0 ?%lu 0 %lu %lu 0 0 %lu\n", E(0), H(2), E(1), C(3), B);
    for (int k = 1; k < 11; ++k)
        std::fprintf(f, " 16 %lu 0 0 ?%lu %lu %lu %lu 0 0 %lu\n", E(k), H(edgeFins[k]), E(k - 1), E(k + 1),
                     C((15 - k) % 12), B);
    std::fprintf(f, " 16 %lu 0 0 ?%lu %lu 0 %lu 0 0 %lu\n", E(11), H(12), E(10), C(4), B);
}

}  // namespace

bool ExportToParasolidCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    // Quotation marks around a path, as left by a quoted setting, would otherwise become part of
    // the file name.
    fileName.remove(QLatin1Char('"'));
    parasolidMode = map.getInt(QStringLiteral("ParasolidMode"));
    return true;
}

bool ExportToParasolidCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName, QString());
    map.put(QStringLiteral("ParasolidMode"), QString::number(parasolidMode), QString());
    return true;
}

bool ExportToParasolidCmd::checkParameters()
{
    if (fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file name given.");
        return false;
    }
    return true;
}

bool ExportToParasolidCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No object created yet.");
        return false;
    }
    // Mode 3 exports the analytic objects rather than voxels, so a grid alone is not enough. The
    // other modes do not look at the objects.
    if (parasolidMode == 3 && getTadObjects().empty()) {
        m_errorMessage = QStringLiteral("No tad-data in memory.");
        return false;
    }
    return true;
}

// The text is fixed and does not depend on the export: KEY and FILE read tmp.xt whatever fileName
// is, and DATE stays unknown. An empty line separates it from the nodes that follow.
void ExportToParasolidCmd::writeHeader(std::FILE* file)
{
    const char* const lines[] = {
        "**ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz**************************",
        "**PARASOLID !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~0123456789**************************",
        "**PART1;",
        "MC=unknown;",
        "MC_MODEL=unknown;",
        "MC_ID=unknown;",
        "OS=unknown;",
        "OS_RELEASE=unknown;",
        "FRU=sdl_parasolid_customer_support;",
        "APPL=Tessaro;",
        "SITE=unknown;",
        "USER=unknown;",
        "FORMAT=text;",
        "GUISE=transmit;",
        "KEY=tmp.xt;",
        "FILE=tmp.xt;",
        "DATE=unknown;",
        "**PART2;",
        "SCH=SCH_1900172_19008;",
        "USFLD_SIZE=0;",
        "**PART3;",
        "**END_OF_HEADER*****************************************************************",
        "T51 : TRANSMIT FILE created by modeller version 190017217 SCH_1900172_190080",
    };
    for (const char* line : lines) {
        std::fputs(line, file);
        std::fputc('\n', file);
    }
    std::fputc('\n', file);
}

// Collects the boxes first, because the list of bodies precedes them and needs their count.
// Returns false only on cancellation, without setting a message.
bool ExportToParasolidCmd::writeVoxelBodies(std::FILE* file)
{
    const VG& grid = *TS::instance().getVG();
    const double h = TS::instance().getVoxelLength();
    const int nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    std::vector<Box> boxes;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) {
                const int m = grid.get(i, j, k);
                if (m == 0)
                    continue;
                // Mode 0 makes one box per voxel. Mode 1 merges neighbours along z with the same
                // material, the other modes any run of nonzero materials. A column 0, 5, 5, 7
                // gives three boxes in mode 0, two in mode 1 and one in mode 2. Advancing k here
                // also makes the outer loop resume after the run, so no voxel is exported twice.
                const int k0 = k;
                if (parasolidMode != 0)
                    while (k < nz - 1 && grid.get(i, j, k + 1) != 0 &&
                           (parasolidMode != 1 || grid.get(i, j, k + 1) == m))
                        ++k;
                // The upper corner is one past the last voxel: with h = 2, a run from k0 = 1 to k
                // = 2 spans z from 2 to 6.
                boxes.push_back({i * h, j * h, k0 * h, (i + 1) * h, (j + 1) * h, (k + 1) * h});
            }

    const Number n = boxes.size();
    std::vector<Number> bodies(n);
    // Bodies take the numbers 2 to n + 1, directly after the list, and their nodes follow in
    // blocks of 86. With n = 2 the bodies are 2 and 3, and their nodes are 4 to 89 and 90 to 175.
    for (Number v = 0; v < n; ++v)
        bodies[v] = v + 2;
    writePointerList(file, bodies);
    ProgressScope scope(QStringLiteral("Writing the Parasolid file."), static_cast<std::int64_t>(n));
    ProgressData& progress = ProgressData::instance();
    for (Number v = 0; v < n; ++v) {
        progress.setValue(static_cast<std::int64_t>(v));
        // The file is incomplete at this point; run closes and deletes it when it gets false.
        if (progress.isCancelled())
            return false;
        writeBox(file, v + 2, n + 2 + 86 * v, boxes[v]);
        std::fputc('\n', file);
    }
    progress.setValue(static_cast<std::int64_t>(n));
    return true;
}

void ExportToParasolidCmd::writeObjectBodies(std::FILE* file)
{
    messageBoxWarning(nullptr, QStringLiteral("warning"), QStringLiteral("Exports only circular fibers!"), MsgOk,
                      MsgOk);
    std::vector<std::unique_ptr<BaseTAD>> clones;
    {
        // The fibers are cut to the domain within a temporary TadGeometry. Its objects are cloned
        // because they are needed after the inner block, where the geometry ends. Without a
        // current domain a default one is used.
        const Domain* current = TS::instance().getDomain();
        const std::vector<BaseTAD*> objects = getTadObjects();
        TadGeometry geometry(current ? *current : Domain(), getTadMaterialIds(),
                             std::vector<const BaseTAD*>(objects.begin(), objects.end()));
        geometry.cutFibersToDomain();
        for (const auto& object : geometry.getObjects())
            clones.push_back(object->clone());
    }
    // Node numbers start above the largest possible body number: four clones can take bodies 2 to
    // 5, and nodes begin at 7. Sizing by all clones keeps the ranges apart even if some are
    // skipped below.
    Number next = clones.size() + 3;
    Number body = 2;
    std::vector<Number> bodies;
    for (const auto& object : clones) {
        // A skipped object uses up no body number, so the numbers in the list stay consecutive.
        if (!object->canWriteSolidModel())
            continue;
        bodies.push_back(body);
        Number first = next;
        object->writeSolidModel(body, first, next, file);
        ++body;
    }
    writePointerList(file, bodies);
}

bool ExportToParasolidCmd::run()
{
    std::FILE* file = openFile(fileName, QStringLiteral("w"));
    if (!file) {
        m_errorMessage =
            QStringLiteral("Could not write file '") + QFileInfo(fileName).absoluteFilePath() + QStringLiteral("'.");
        return false;
    }
    writeHeader(file);
    if (parasolidMode == 3) {
        writeObjectBodies(file);
    } else if (!writeVoxelBodies(file)) {
        // The stream is closed before the file is removed, as an open file cannot be deleted on
        // some platforms.
        std::fclose(file);
        QFile::remove(fileName);
        return false;
    }
    writeTerminator(file);
    // The error flag has to be read before fclose, after which the stream may no longer be used.
    // fclose writes out buffered data and can fail itself, for instance on a full disk, so both
    // results count. Being the first operand, it runs whether or not an earlier write failed.
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written) {
        m_errorMessage =
            QStringLiteral("Could not write file '") + QFileInfo(fileName).absoluteFilePath() + QStringLiteral("'.");
        return false;
    }
    return true;
}

}  // namespace tessaro
