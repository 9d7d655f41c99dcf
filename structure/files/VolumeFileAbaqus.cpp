/*
 * Exports the voxel grid as an Abaqus model in two files: a mesh with one brick element per voxel,
 * and a deck that includes the mesh and adds materials, constraints and load cases. write first
 * counts the voxels of each material, so IDs that do not occur get no section or material. The
 * mesh is committed before the deck is opened. The face sets and reference points of the mesh are
 * what the boundary lines of writeFaceCase and writePeriodicCase refer to by name, so the
 * numbering and names in both parts must stay in step. Reading is not supported.
 */
#include "structure/files/VolumeFileAbaqus.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/DeckNames.h"
#include "structure/files/open/AtomicFileWriter.h"

#include <QDateTime>

#include <cstdio>

namespace tessaro {

namespace {

using Int = long long;

// The order is shared by kCaseComponent, the cases table in writeFaceCase and m_loadCases; all
// four are indexed by the same case number.
const char* const kCaseNames[6] = {"TensionX", "TensionY", "TensionZ", "ShearYZ", "ShearXZ", "ShearXY"};
// The strain component (row, column, 0-based) of each case.
const int kCaseComponent[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
const char* const kAsterisks = "***********************************************";

// N is the number of nodes along z, O the number in one y-z plane and T the total; L holds the
// edge lengths. A grid of 2 x 2 x 2 voxels has N = 3, O = 9 and T = 27. The counts are 64-bit
// because 1300 nodes along each axis already exceed the range of int.
struct Lattice
{
    Int nx, ny, nz, N, O, T;
    double h, L[3];
};

// The face lines of one case without periodic conditions.
void writeFaceCase(std::FILE* f, int c, double r, const Lattice& m)
{
    struct Fixed
    {
        int first, last;
    };
    // Degrees of freedom held at zero on all six faces, then the one that is driven, the lower
    // face of the driven pair and the edge length that scales it. The opposite face is faceLow +
    // 1.
    struct Case
    {
        Fixed fixed[2];
        int fixedCount;
        int faceLow, dof;
        double length;
    };
    // A range of degrees of freedom cannot leave out its middle, so cases that drive 2 need the
    // two entries 1 to 1 and 3 to 3.
    const Case cases[6] = {{{{2, 3}, {0, 0}}, 1, 1, 1, m.L[0]}, {{{1, 1}, {3, 3}}, 2, 3, 2, m.L[1]},
                           {{{1, 2}, {0, 0}}, 1, 5, 3, m.L[2]}, {{{1, 1}, {3, 3}}, 2, 5, 2, m.L[2]},
                           {{{2, 3}, {0, 0}}, 1, 5, 1, m.L[2]}, {{{2, 3}, {0, 0}}, 1, 3, 1, m.L[1]}};
    const Case& k = cases[c];
    for (int face = 1; face <= 6; ++face) {
        char name[24];
        std::snprintf(name, sizeof name, "FACE_%d", face);
        for (int i = 0; i < k.fixedCount; ++i)
            std::fprintf(f, "%32s,%4d,%4d\n", name, k.fixed[i].first, k.fixed[i].last);
    }
    char low[24];
    char high[24];
    std::snprintf(low, sizeof low, "FACE_%d", k.faceLow);
    std::snprintf(high, sizeof high, "FACE_%d", k.faceLow + 1);
    // The two faces are moved in opposite directions. With r = 0.005 and an edge of 2.8e-4 the
    // values are -1.4e-6 and 1.4e-6.
    std::fprintf(f, "%32s,%4d,%4d, %e\n", low, k.dof, k.dof, -r * k.length);
    std::fprintf(f, "%32s,%4d,%4d, %e\n", high, k.dof, k.dof, r * k.length);
}

// The reference-point lines of one periodic case; onlyPositive leaves out
// components that are not greater than zero.
void writePeriodicCase(std::FILE* f, int c, double r, const Lattice& m, bool onlyPositive)
{
    // A single component of E is set. For TensionX with r = 0.005 and 100 voxels of 2.8e-6,
    // set_rp1 gets 1.4e-6 in direction 1.
    double E[3][3] = {};
    E[kCaseComponent[c][0]][kCaseComponent[c][1]] = r;
    for (int a = 0; a < 3; ++a)
        for (int d = 0; d < 3; ++d)
            if (!onlyPositive || E[a][d] > 0)
                std::fprintf(f, "set_rp%d, %d, %d, %14.6e\n", a + 1, d + 1, d + 1, E[a][d] * m.L[d]);
}

}  // namespace

VolumeFileAbaqus::VolumeFileAbaqus(const QString& fileName) : VolumeFile(fileName) {}

// Resets the export options but not the names or laws. Solver type 0 puts all load cases into one
// perturbation step; other values write one step per case, and type 1 adds the solver controls,
// the one place where the accuracy is used.
void VolumeFileAbaqus::useFactorySettings()
{
    m_periodic = true;
    m_abaqusVersion = 0;
    m_accuracy = 1e-6;
    m_displacement = 0.005;
    m_solverType = 1;
    m_loadCases.fill(true);
    m_meshVoxelLength = 2.8e-6;
}

void VolumeFileAbaqus::setMaterialNames(const MaterialTable& materials)
{
    // Names are taken as they are; write passes them through DeckNames before use.
    for (int id = 0; id < 16; ++id)
        m_names[id] = materials[id].name();
}

QString VolumeFileAbaqus::meshFileName(const QString& deckName)
{
    // Four characters are cut whatever they are, so "cube.inp" becomes "cube.msh". A name of four
    // characters or fewer leaves just ".msh".
    return deckName.left(std::max<qsizetype>(0, deckName.size() - 4)) + QStringLiteral(".msh");
}

bool VolumeFileAbaqus::read()
{
    logDebug("reading Abaqus files not implemented yet\n");
    return false;
}

bool VolumeFileAbaqus::write()
{
    ProgressScope progress(QStringLiteral("Writing Export ..."), 12);
    int gx = 0;
    int gy = 0;
    int gz = 0;
    getExtents(gx, gy, gz);
    const QString meshName = meshFileName(m_fileName);
    const QByteArray meshPath = meshName.toUtf8();

    std::array<Int, 16> counts{};
    for (int z = 0; z < gz; ++z)
        for (int y = 0; y < gy; ++y)
            for (int x = 0; x < gx; ++x)
                ++counts[m_writeGrid->get(x, y, z) & 0x0F];
    std::array<bool, 16> present{};
    bool any = false;
    // The inner assignment records whether the ID occurs, and its result is collected in any.
    for (int id = 0; id < 16; ++id)
        any |= present[id] = counts[id] != 0;
    // An empty grid counts no voxel either.
    if (!any) {
        std::fputs("There is NO material in the geometry!\n", stdout);
        std::fflush(stdout);
        return false;
    }
    std::array<QString, 16> names;
    for (int id = 0; id < 16; ++id)
        names[id] = DeckNames::safeName(m_names[id], id);
    DeckNames::makeUnique(names, present);
    // The adjusted names replace those in the object, so they are still there after write.
    for (int id = 0; id < 16; ++id)
        m_names[id] = names[id];

    Lattice m{};
    m.nx = gx;
    m.ny = gy;
    m.nz = gz;
    m.N = m.nz + 1;
    m.O = (m.ny + 1) * (m.nz + 1);
    m.T = (m.nx + 1) * m.O;
    m.h = m_meshVoxelLength;
    m.L[0] = double(m.nx) * m.h;
    m.L[1] = double(m.ny) * m.h;
    m.L[2] = double(m.nz) * m.h;
    const Int nx = m.nx, ny = m.ny, nz = m.nz, N = m.N, O = m.O, T = m.T;
    const double h = m.h;

    {
        // The block ends the life of the mesh writer before the deck begins. A mesh that fails
        // stops the export, so no deck is written for it; a deck that fails leaves the mesh
        // already committed.
        AtomicFileWriter mesh(meshName, QStringLiteral("w"));
        std::FILE* f = mesh.stream();
        if (!f) {
            logMessage("Error opening %s\n", meshPath.constData());
            return false;
        }
        std::fprintf(f, "**        CONTROL INFO \n** ABAQUS INPUT FILE\n** Tessaro export of a voxel structure\n");
        std::fprintf(f, "**PROGRAM:      Tessaro Export     VERSION:  1.0\n");
        std::fprintf(f, "**%s\n",
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8().constData());
        const auto node = [f](Int n, double x, double y, double z) {
            std::fprintf(f, "%10lld,%20.12f,%20.12f,%20.12f\n", n, x, y, z);
        };
        // Every node and element is listed: the generation keywords (*NGEN,
        // *NFILL, *ELGEN) are not expanded by every reader of the format.
        // Node (i, j, k) is 1 + k + N j + O i, element (i, j, k) 1 + k + nz j + ny nz i.
        std::fprintf(f, "*NODE, NSET = NALL\n");
        for (Int i = 0; i <= nx; ++i)
            for (Int j = 0; j <= ny; ++j)
                for (Int k = 0; k <= nz; ++k)
                    node(1 + k + N * j + O * i, double(i) * h, double(j) * h, double(k) * h);
        if (m_periodic) {
            std::fprintf(f, "**Reference points\n*Node\n");
            // Numbered after the last lattice node, 28 to 30 when T is 27, so they cannot collide
            // with it. They belong to no element and just carry the displacement differences
            // between opposite faces.
            node(T + 1, -h, 0, 0);
            node(T + 2, 0, -h, 0);
            node(T + 3, 0, 0, -h);
        }
        std::fprintf(f, "*ELEMENT, TYPE=C3D8, ELSET = ALLELEMENTS\n");
        for (Int i = 0; i < nx; ++i)
            for (Int j = 0; j < ny; ++j)
                for (Int k = 0; k < nz; ++k) {
                    // The four corners at k go round in the order (i, j), (i+1, j), (i+1, j+1),
                    // (i, j+1), then the same four at k + 1, as C3D8 expects; another order would
                    // turn the element inside out. In a 2 x 2 x 2 grid element 1 has the nodes 1,
                    // 10, 13, 4, 2, 11, 14, 5.
                    const Int n = 1 + k + N * j + O * i;
                    std::fprintf(f, "%10lld,%10lld,%10lld,%10lld,%10lld,%10lld,%10lld,%10lld,%10lld\n",
                                 1 + k + nz * j + ny * nz * i, n, n + O, n + O + N, n + N, n + 1, n + O + 1,
                                 n + O + N + 1, n + N + 1);
                }
        int group = 0;
        for (int id = 0; id < 16; ++id) {
            if (!present[id])
                continue;
            // The group number counts the materials that occur, while the set name carries the ID
            // itself, which the SOLID SECTION lines of the deck repeat.
            std::fprintf(f, "**ELEMENT GROUP \n**GROUP: %10d ELEMENTS: %10lld \n*ELSET, ELSET = elsetNr%d\n", ++group,
                         counts[id], id);
            Int written = 0;
            for (Int i = 0; i < nx; ++i)
                for (Int j = 0; j < ny; ++j)
                    for (Int k = 0; k < nz; ++k)
                        if ((m_writeGrid->get(int(i), int(j), int(k)) & 0x0F) == id) {
                            std::fprintf(f, "%8lld,", 1 + k + nz * j + ny * nz * i);
                            // Ten numbers per line; the test after the loops closes a last line
                            // that is not full, so 23 elements give lines of 10, 10 and 3.
                            if (++written % 10 == 0)
                                std::fputc('\n', f);
                        }
            if (written % 10 != 0)
                std::fputc('\n', f);
        }
        const auto range = [f](Int first, Int last, Int step) {
            std::fprintf(f, "%10lld,%10lld,%10lld\n", first, last, step);
        };
        // FACE_1 and FACE_2 are the low and high x faces, 3 and 4 those of y, 5 and 6 those of z.
        // Under periodic conditions the x faces omit their last j and last k, and the y faces
        // their last k. FACE_2, FACE_4 and FACE_6 then share no node, which matters because an
        // equation eliminates its first node and a node can be eliminated just once. In a 2 x 2 x
        // 2 grid, corner node 27 is in FACE_6 alone.
        std::fprintf(f, "*NSET, NSET = FACE_1, GENERATE\n");
        if (m_periodic)
            for (Int j = 0; j < ny; ++j)
                range(1 + j * N, j * N + nz, 1);
        else
            range(1, O, 1);
        std::fprintf(f, "*NSET, NSET = FACE_2, GENERATE\n");
        if (m_periodic)
            for (Int j = 0; j < ny; ++j)
                range(nx * O + 1 + j * N, nx * O + j * N + nz, 1);
        else
            range(nx * O + 1, T, 1);
        std::fprintf(f, "*NSET, NSET = FACE_3, GENERATE\n");
        for (Int i = 0; i <= nx; ++i)
            range(1 + i * O, m_periodic ? i * O + nz : N + i * O, 1);
        std::fprintf(f, "*NSET, NSET = FACE_4, GENERATE\n");
        for (Int i = 0; i <= nx; ++i)
            range(ny * N + 1 + i * O, O + i * O - (m_periodic ? 1 : 0), 1);
        // The step of N walks along y at fixed z, so the z faces list each j, including the edges
        // left out above.
        std::fprintf(f, "*NSET, NSET = FACE_5, GENERATE\n");
        for (Int i = 0; i <= nx; ++i)
            range(1 + i * O, ny * N + 1 + i * O, N);
        std::fprintf(f, "*NSET, NSET = FACE_6, GENERATE\n");
        for (Int i = 0; i <= nx; ++i)
            range(N + i * O, O + i * O, N);
        if (!mesh.commit()) {
            logMessage("Error opening %s\n", meshPath.constData());
            return false;
        }
    }

    AtomicFileWriter deck(m_fileName, QStringLiteral("w"));
    std::FILE* f = deck.stream();
    if (!f)
        return false;
    // Only the name behind the last slash is written, so the two files have to stay in the same
    // directory. Without a slash the index is -1 and the whole name is taken.
    const qsizetype slash = meshName.lastIndexOf(QLatin1Char('/'));
    std::fprintf(f, "*INCLUDE, INPUT = %s\n", meshName.mid(slash + 1).toUtf8().constData());
    for (int id = 0; id < 16; ++id)
        if (present[id])
            std::fprintf(f, "*SOLID SECTION, ELSET =  elsetNr%d, MATERIAL = %s\n", id, names[id].toUtf8().constData());
    std::fprintf(f, "**Material Properties \n");
    for (int id = 0; id < 16; ++id) {
        if (!present[id])
            continue;
        // A reference, so the default law added for an empty list stays in the object after the
        // export.
        MechanicalProperties& laws = m_laws[id];
        if (laws.count() == 0) {
            laws.add(MaterialLaw());
            laws.setCurrentIndex(laws.count() - 1);
        }
        // An index outside the list takes the first law rather than reading past it.
        const int current = laws.currentIndex() >= 0 && laws.currentIndex() < laws.count() ? laws.currentIndex() : 0;
        const MaterialLaw& law = laws.entry(current);
        std::fprintf(f, "*MATERIAL, NAME = %s \n*ELASTIC \n%14.6e, %14.6e\n", names[id].toUtf8().constData(),
                     law.youngsModuli()[0], law.poissonRatios()[0]);
    }
    if (m_periodic) {
        std::fprintf(f, "**\n*NSET, NSET = set_rp1\n%10lld\n*NSET, NSET = set_rp2\n%10lld\n*NSET, NSET = set_rp3\n"
                        "%10lld\n*EQUATION\n",
                     T + 1, T + 2, T + 3);
        // Each equation reads high face minus low face minus reference point = 0, in each of the
        // three directions. The sets of a pair are matched node by node, so both must list their
        // nodes in the same order.
        const char* pairs[3][3] = {{"FACE_6", "FACE_5", "set_rp3"}, {"FACE_4", "FACE_3", "set_rp2"},
                                   {"FACE_2", "FACE_1", "set_rp1"}};
        for (const auto& p : pairs)
            for (int d = 1; d <= 3; ++d)
                std::fprintf(f, "3\n%s, %d, 1, %s, %d, -1, %s, %d, -1\n", p[0], d, p[1], d, p[2], d);
        if (m_solverType == 0) {
            // The equations fix differences between faces alone, so node 1 is held to stop the
            // body from moving as a whole. The reference points are held at zero too; the load
            // cases below then state just the component that differs.
            std::fprintf(f, "*BOUNDARY\n1,1,3\n");
            for (int a = 1; a <= 3; ++a)
                for (int d = 1; d <= 3; ++d)
                    std::fprintf(f, "set_rp%d, %d, %d\n", a, d, d);
        }
    }
    const double r = m_displacement;
    if (m_solverType == 0) {
        std::fprintf(f, "%s\n**         STEP\n*STEP, name=Step-1, PERTURBATION\n*STATIC\n1., 1., 1e-5, 1.\n", kAsterisks);
        for (int c = 0; c < 6; ++c) {
            if (!m_loadCases[c])
                continue;
            // Numbered by the case and not by position, so with ShearYZ alone selected the load
            // case is still called LF4.
            std::fprintf(f, "%s\n**         Case %d: %s\n*LOAD CASE, NAME = LF%d\n*BOUNDARY\n", kAsterisks, c + 1,
                         kCaseNames[c], c + 1);
            if (m_periodic)
                writePeriodicCase(f, c, r, m, true);
            else
                writeFaceCase(f, c, r, m);
            std::fprintf(f, "*END LOAD CASE\n");
        }
        std::fprintf(f, "%s\n**         Output \n*Output, field\n**Node Output\n**U\n*Element Output\nS,E,PE,EVOL\n"
                        "*NODE PRINT\nU\n*EL PRINT, POSITION=CENTROIDAL, TOTALS=YES\nS11,S22,S33,S23,S13,S12\n"
                        "E11,E22,E33,E23,E13,E12\nPE\nVOL\nEVOL\n*END STEP\n",
                     kAsterisks);
    } else {
        const char* solver = m_abaqusVersion != 0 ? "ITERATIVE" : "DDM";
        std::fprintf(f, "** Name: BC-1 Type: Displacement/Rotation\n");
        for (int c = 0; c < 6; ++c) {
            if (!m_loadCases[c])
                continue;
            std::fprintf(f, "*****************%s*****************\n*STEP, NAME = %s, SOLVER = %s\n*STATIC\n",
                         kCaseNames[c], kCaseNames[c], solver);
            if (m_solverType == 1)
                std::fprintf(f, "*SOLVER CONTROLS\n%11.5E,  , 2\n", m_accuracy);
            // OP = NEW removes the conditions of the preceding step, so each step states its own
            // in full; this is why the zero components are written here as well.
            std::fprintf(f, "*BOUNDARY, OP = NEW\n");
            if (m_periodic)
                writePeriodicCase(f, c, r, m, false);
            else
                writeFaceCase(f, c, r, m);
            std::fprintf(f, "**NODE FILE\n**U\n**EL FILE, POSITIO=CENTROIDAL\n**S, E\n"
                            "**NODE PRINT, NSET=NALL, TOTALS=YES\n**U\n"
                            "*EL PRINT, ELSET=ALLELEMENTS, POSITION=CENTROIDAL, TOTALS=YES\n"
                            "S11,S22,S33,S23,S13,S12\nE11,E22,E33,E23,E13,E12\n**PE\n**VOL\n**EVOL\n*END STEP\n");
        }
    }
    return deck.commit();
}

}  // namespace tessaro
