/*
 * Exports small hand-made grids for Fluent and checks the mesh (.msh or .neu), the journal and,
 * for heat, the source heatUDS.c. Many tests start from flowOptions, change single fields and call
 * exportMesh, which returns the mesh text; journals are then read from the test directory by name.
 * Expected counts follow from the grid extents after the exporter's own changes: extension layers,
 * the copied last layer along the flow axis and the voxel repairs. Python scripts reread some
 * meshes independently.
 */
#include "structure/files/VolumeFileFluent.h"

#include "FileTestSupport.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace tessaro {
namespace {

using testing::pathOf;
using testing::readFile;
using testing::runPython;
using testing::testDir;

using Options = VolumeFileFluent::Options;

std::size_t countOf(const std::string& text, const std::string& part)
{
    // Hits may overlap, since the search moves on by one character. part must not be empty: an
    // empty pattern matches at each position and would give the text length plus one.
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool hasLine(const std::string& text, const std::string& line)
{
    // Whole lines are compared, so leading blanks count, and the journal tests can tell exit from
    // ;exit.
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l == line)
            return true;
    return false;
}

// The zones of a Fluent mesh text: id -> (first, last) of each face zone, and the face total.
struct FaceZones
{
    std::int64_t total = 0;
    // Adds up last - first + 1 over the zones with a nonzero id. It equals total when the zones
    // leave no gap and do not overlap.
    std::int64_t sum = 0;
    int zones = 0;
};

FaceZones faceZones(const std::string& text)
{
    FaceZones z;
    // Text and binary meshes use different section numbers for faces, so both are searched and the
    // results can be compared. The leading line feed ties a match to the start of a line.
    for (const std::string key : {"\n(13 (", "\n(3013 ("})
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            std::istringstream fields(text.substr(at + key.size(), 64));
            std::string id;
            std::int64_t first = 0;
            std::int64_t last = 0;
            // The id is taken as text before hex is switched on. The indices are hexadecimal, so a
            // last of 1f means 31.
            fields >> id >> std::hex >> first >> last;
            if (id == "0") {
                z.total = last;
            } else {
                z.sum += last - first + 1;
                ++z.zones;
            }
        }
    return z;
}

// 4 x 3 x 3 voxels: pore with a solid bar of ID 2 along x at (y, z) = (1, 1)
// and one voxel of ID 12 touching the x- face.
std::unique_ptr<VG> bar()
{
    auto grid = std::make_unique<VG>();
    grid->resize(4, 3, 3);
    for (int x = 0; x < 4; ++x)
        grid->set(x, 1, 1, 2);
    grid->set(0, 0, 0, 12);
    return grid;
}

Options flowOptions()
{
    Options o;
    o.hx = o.hy = o.hz = 1e-6;
    o.accuracy = 1e-4;
    o.maxIterations = 250;
    o.meanVelocity = 0.01;
    return o;
}

// Writes the grid and returns the mesh text, from .neu for neutral output and from .msh otherwise.
// With keep, the exporter can be queried afterwards, for instance for repairCount; its own path
// and heat flag then apply, so name has to match the path it was built with. The last four
// characters of name are dropped as its ending.
std::string exportMesh(const VG& grid, Options o, const std::string& name = "flow.jou", bool heat = false,
                       VolumeFileFluent* keep = nullptr)
{
    VolumeFileFluent local(pathOf(name), heat);
    VolumeFileFluent& file = keep ? *keep : local;
    file.setOptions(o);
    // A fatal ASSERT returns without a value, so GoogleTest does not allow it in a function with a
    // result; EXPECT is used instead.
    EXPECT_TRUE(file.writeStructure(grid, 1.0)) << file.errorText().toStdString();
    const std::string stem = name.substr(0, name.size() - 4);
    return readFile(testDir() / (stem + (o.neutral ? ".neu" : ".msh")));
}

TEST(VolumeFileFluentTest, MeshioReadsTheAsciiMeshWithItsNodeAndFaceCounts)
{
    auto grid = bar();
    Options o = flowOptions();
    o.periodic = true;
    o.inflowLayers = 2;
    o.outflowLayers = 1;
    const std::string text = exportMesh(*grid, o);
    // u = 4 + 2 + 1 + 1, t = o = 3 + 1.
    const std::int64_t u = 8, t = 4, w = 4;
    // Periodicity adds one cell layer per axis, the last 1 in u and the 1 in t and w. A cell
    // contributes the three faces on its low sides, and one closing plane per axis is added: 3 * 8
    // * 4 * 4 = 384, then 16 + 32 + 32, together 464.
    const FaceZones zones = faceZones(text);
    EXPECT_EQ(zones.total, 3 * u * t * w + t * w + u * w + u * t);
    EXPECT_EQ(zones.sum, zones.total);
    // Faces across the flow axis are periodic pairs; the extension layer
    // repeats ID 12 of the y- face on the y+ face.
    for (const char* name : {"per-y-air", "per-y+air", "per-z-air", "per-z+fib-012", "per-y+fib-012"})
        EXPECT_NE(text.find(std::string(" symmetry ") + name + ")())"), std::string::npos) << name;
    EXPECT_EQ(text.find("sym-"), std::string::npos);
    if (!TESSARO_PYTHON_HAS_MESHIO)
        GTEST_SKIP() << "meshio is not available";
    const QString problem = runPython(QStringLiteral(R"(
import warnings, numpy as np, meshio
warnings.simplefilter('ignore')
m = meshio.read('flow.msh', file_format='ansys')
u, t, o = 8, 4, 4
assert len(m.points) == (u + 1) * (t + 1) * (o + 1), len(m.points)
quads = sum(len(c.data) for c in m.cells if c.type == 'quad')
assert quads == 3 * u * t * o + t * o + u * o + u * t, quads
# Periodic: the outermost node planes lie half a cell inside.
assert np.isclose(m.points[:, 0].min(), 0.5e-6) and np.isclose(m.points[:, 0].max(), 7.5e-6)
# Every quad is a unit square of the lattice.
for c in m.cells:
    p = m.points[c.data]
    span = p.max(axis=1) - p.min(axis=1)
    assert (np.sort(span, axis=1)[:, 0] < 1e-12).all()
)"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

TEST(VolumeFileFluentTest, BinaryMeshHoldsTheSameNodesAndFaces)
{
    auto grid = bar();
    Options o = flowOptions();
    o.binary = true;
    const std::string binary = exportMesh(*grid, o, "bin.jou");
    o.binary = false;
    const std::string ascii = exportMesh(*grid, o, "asc.jou");
    const FaceZones zb = faceZones(binary);
    const FaceZones za = faceZones(ascii);
    EXPECT_EQ(zb.total, za.total);
    EXPECT_EQ(zb.sum, zb.total);
    EXPECT_EQ(zb.zones, za.zones);
    EXPECT_EQ(countOf(binary, "End of Binary Section   3010)"), 1u);
    EXPECT_EQ(countOf(binary, "End of Binary Section   3013)"), std::size_t(zb.zones));
    // A plain return lets the counts checked above stand as a pass where numpy is absent. The
    // script expects 5 * 4 * 4 = 80 nodes, hexadecimal 50 in the header. A face record is six
    // 32-bit integers, four nodes and two cells, and the last is 0 in the first zone because a
    // boundary face has one cell only.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        return;
    // numpy reads the binary node block and the first face zone.
    const QString problem = runPython(QStringLiteral(R"(
import numpy as np
data = open('bin.msh', 'rb').read()
start = data.index(b'(3010 (1 1 50 1 3)\n(') + len(b'(3010 (1 1 50 1 3)\n(')
nodes = np.frombuffer(data, dtype='<f8', count=80 * 3, offset=start).reshape(-1, 3)
assert np.allclose(nodes[1], [0, 0, 1e-6]) and np.allclose(nodes[-1], [4e-6, 3e-6, 3e-6]), nodes[-1]
faces = data.index(b'(3013 (')
head = data[faces:data.index(b'\n', faces)].decode()
first, last = (int(v, 16) for v in head.split()[2:4])
body = data.index(b'\n(', faces) + 2
f = np.frombuffer(data, dtype='<i4', count=(last - first + 1) * 6, offset=body).reshape(-1, 6)
assert (f[:, :4] >= 1).all() and (f[:, :4] <= 80).all() and (f[:, 5] == 0).all()
)"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

TEST(VolumeFileFluentTest, NamesZonesOfIdsAboveNineWithTheirMeshForms)
{
    auto grid = bar();
    const std::string text = exportMesh(*grid, flowOptions());
    // Cell zones are numbered from 2 in ascending ID order: air is 2, ID 2 is 3 and ID 12 is 4.
    // Material names pad the ID to two digits, whereas face names put a fixed 0 before it, so ID
    // 12 is material-12 but fib-012.
    EXPECT_TRUE(hasLine(text, "(45 (4 solid material-12)())")) << text.substr(0, 2000);
    EXPECT_TRUE(hasLine(text, "(45 (3 solid material-02)())"));
    EXPECT_TRUE(hasLine(text, "(45 (2 fluid air)())"));
    // x- carries pore, ID 2 and ID 12: three zones on that face.
    EXPECT_EQ(countOf(text, " velocity-inlet in-"), 3u);
    EXPECT_NE(text.find("velocity-inlet in-fib-012)"), std::string::npos);
    EXPECT_NE(text.find("interior default-interior"), std::string::npos);
    EXPECT_NE(text.find("wall wall-00-02)"), std::string::npos);
    // Solid-solid interior faces of ID 2 get no name record.
    EXPECT_EQ(text.find("wall-02-02"), std::string::npos);
}

TEST(VolumeFileFluentTest, LastLayerAlongTheFlowAxisRepeatsTheFirst)
{
    // ID 3 only in the last x-layer, ID 5 only in the first: after the copy
    // no cell of ID 3 is left and ID 5 appears twice.
    VG grid;
    grid.resize(3, 2, 2);
    // (2, 0, 0) takes over the 0 of (0, 0, 0), and (2, 1, 1) takes over the 5 of (0, 1, 1), hence
    // one solid group with two elements. exportMesh takes the grid as const, so the copy is not
    // made in the caller's grid.
    grid.set(2, 0, 0, 3);
    grid.set(0, 1, 1, 5);
    Options o = flowOptions();
    o.neutral = true;
    const std::string text = exportMesh(grid, o, "layer.jou");
    EXPECT_EQ(text.find("material-03"), std::string::npos);
    EXPECT_TRUE(hasLine(text, "GROUP:          2 ELEMENTS:          2 MATERIAL:          4 NFLAGS:          1"))
        << text;
    EXPECT_TRUE(hasLine(text, "    material-05"));
}

// 2 x 2 x 1 voxels, pore at y = 0 and ID 1 at y = 1, flow along x: the
// neutral file's counts, cells, groups and boundary sets, line for line.
TEST(VolumeFileFluentTest, NeutralFileOfATwoByTwoSlab)
{
    VG grid;
    grid.resize(2, 2, 1);
    grid.set(0, 1, 0, 1);
    grid.set(1, 1, 0, 1);
    Options o = flowOptions();
    o.neutral = true;
    const std::string text = exportMesh(grid, o, "slab.jou");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // Guards the fixed indices below, which go up to 30.
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(lines[0], "        CONTROL INFO ");
    EXPECT_EQ(lines[1], "** GAMBIT NEUTRAL FILE");
    EXPECT_EQ(lines[3], "PROGRAM:      Tessaro Emitrex");
    EXPECT_EQ(lines[5], "     NUMNP     NELEM     NGRPS    NBSETS     NDFCD     NDFVL");
    // 3 x 3 x 2 nodes, 4 cells, 2 groups; boundary sets: in/out with air and
    // ID 1, y- air, y+ ID 1, z- and z+ with air and ID 1, the wall 00-01.
    EXPECT_EQ(lines[6], "        18         4         2        11         3         3");
    EXPECT_EQ(lines[7], "ENDOFSECTION");
    EXPECT_EQ(lines[8], "   NODAL COORDINATES ");
    // Node 1 + Z + 2 (Y + 3 X): node 18 is (2, 2, 1).
    EXPECT_EQ(lines[9], "         1      0.000000000000      0.000000000000      0.000000000000");
    EXPECT_EQ(lines[26], "        18      0.000002000000      0.000002000000      0.000001000000");
    EXPECT_EQ(lines[27], "ENDOFSECTION");
    EXPECT_EQ(lines[28], "      ELEMENTS/CELLS ");
    // Cell (1, 1, 1): nodes (X0,Y0,Z0) 1, (X1,Y0,Z0) 7, (X0,Y1,Z0) 3, (X1,Y1,Z0) 9, then Z1.
    EXPECT_EQ(lines[29], "       1  4  8        1       7       3       9       2       8       4");
    // The record breaks after seven nodes, so the eighth, corner (X1, Y1, Z1) = 1 + 1 + 2 * (1 +
    // 3) = 10, stands alone on the next line.
    EXPECT_EQ(lines[30], "                     10");
    EXPECT_TRUE(hasLine(text, "GROUP:          1 ELEMENTS:          2 MATERIAL:          2 NFLAGS:          1"));
    EXPECT_TRUE(hasLine(text, "GROUP:          2 ELEMENTS:          2 MATERIAL:          4 NFLAGS:          1"));
    // Natural numbers z + o ((y - 1) + t (x - 1)): air holds cells 1 and 3.
    EXPECT_NE(text.find("\nair\n       0\n       1       3\nENDOFSECTION\n"), std::string::npos);
    EXPECT_NE(text.find("\n    material-01\n       0\n       2       4\nENDOFSECTION\n"), std::string::npos);
    // Builds the header of a boundary set: the name right-aligned in 32 columns and four numbers
    // of 8 columns, 64 characters in all, which fits line[80] for names up to that width. The rows
    // below a header give the cell, a 4 and the face number.
    const auto set = [&](const std::string& name, int faces, int code) {
        char line[80];
        std::snprintf(line, sizeof(line), "%32s%8d%8d%8d%8d", name.c_str(), 1, faces, 0, code);
        return std::string(line);
    };
    EXPECT_NE(text.find(" BOUNDARY CONDITIONS \n" + set("in-air", 1, 49) + "\n         1    4    4\nENDOFSECTION"),
              std::string::npos) << text;
    // Cell 3 is (2, 1, 1): 1 + 1 * (0 + 2 * 1) = 3. In these sets face 4 is x-, 2 is x+, 1 is y-,
    // 3 is y+ and 6 is z+.
    EXPECT_NE(text.find(set("out-air", 1, 36) + "\n         3    4    2\n"), std::string::npos);
    // A solid inlet face carries 51, the same code as the inner wall below, and not the 49 of the
    // air inlet.
    EXPECT_NE(text.find(set("in-fib-01", 1, 51) + "\n         2    4    4\n"), std::string::npos);
    EXPECT_NE(text.find(set("sym-y-air", 2, 45) + "\n         1    4    1\n         3    4    1\n"),
              std::string::npos);
    EXPECT_NE(text.find(set("sym-y+fib-01", 2, 45) + "\n         2    4    3\n         4    4    3\n"),
              std::string::npos);
    EXPECT_NE(text.find(set("sym-z+fib-01", 2, 45) + "\n         2    4    6\n"), std::string::npos);
    // The wall between pore and ID 1 is listed from the pore side: cells 1 and 3 with their y+
    // face.
    EXPECT_NE(text.find(set("wall-00-01", 2, 51) + "\n         1    4    3\n         3    4    3\nENDOFSECTION"),
              std::string::npos);
    EXPECT_EQ(countOf(text, " BOUNDARY CONDITIONS "), 11u);
}

// The cell count of the GAMBIT element group with that name line, 0 without one.
int groupSize(const std::string& text, const std::string& name)
{
    // name has to include its leading blanks, because the pattern is bounded by line feeds on both
    // sides. The group header stands before the name, so the nearest GROUP: ahead of the hit
    // belongs to it, and the count fills the 11 columns after ELEMENTS:.
    const std::size_t at = text.find("\n" + name + "\n");
    if (at == std::string::npos)
        return 0;
    const std::size_t line = text.rfind("GROUP:", at);
    return std::stoi(text.substr(text.find("ELEMENTS:", line) + 9, 11));
}

// The four cases separate two repairs. Filling the enclosed pore with 15 depends on the export
// being for flow, while the repair of edge contacts depends on the version: off for 0, on for 1
// and 2.
struct RepairCase
{
    const char* name;
    bool heat;
    int version;
    int fifteen;       // cells of ID 15: the enclosed pore voxel, then the cut edge voxel
    bool edgeRemoved;  // an edge-only contact of ID 4 is removed
};

class VolumeFileFluentRepairTest : public ::testing::TestWithParam<RepairCase>
{
};

TEST_P(VolumeFileFluentRepairTest, FillsEnclosedPoreAndRemovesEdgeContactsByVersion)
{
    const RepairCase& c = GetParam();
    VG grid;
    // Shell and pair keep clear of the outer layers, so copying the first layer onto the last
    // changes nothing that is counted.
    grid.resize(7, 7, 7);
    // A solid shell of ID 1 around the pore voxel (2, 2, 2).
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y)
            for (int z = 1; z <= 3; ++z)
                if (x != 2 || y != 2 || z != 2)
                    grid.set(x, y, z, 1);
    // Two voxels of ID 4 touching along an edge only.
    grid.set(5, 5, 4, 4);
    // Same x, with y and z each one apart, so (5, 5, 4) and (5, 4, 5) share an edge but no face.
    grid.set(5, 4, 5, 4);
    Options o = flowOptions();
    o.neutral = true;
    o.versionIndex = c.version;
    VolumeFileFluent file(pathOf("r.jou"), c.heat);
    const std::string text = exportMesh(grid, o, "r.jou", c.heat, &file);
    // Flow with version 1 gives 2: the enclosed voxel (2, 2, 2) and one voxel of the edge pair.
    // The heat export leaves no cell of ID 15, although with version 2 it also takes one voxel
    // from the pair.
    EXPECT_EQ(groupSize(text, "    material-15"), c.fifteen) << c.name;
    EXPECT_EQ(groupSize(text, "    material-04"), c.edgeRemoved ? 1 : 2) << c.name;
}

TEST(VolumeFileFluentTest, EdgeContactRepairCountsEverySatisfiedNeighbour)
{
    // The ID 4 cell at (2, 2, 2) touches two cells of ID 4 across an edge
    // only, both at x = 3: it is filled once and counts two actions; the two
    // neighbours then touch nothing but the fill value.
    VG grid;
    grid.resize(6, 6, 5);
    // This voxel differs from both others by one in x and one in y. Those two lie two apart in y
    // and do not touch each other, so a single fill settles both contacts.
    grid.set(2, 2, 2, 4);
    grid.set(3, 3, 2, 4);
    grid.set(3, 1, 2, 4);
    Options o = flowOptions();
    o.neutral = true;
    o.versionIndex = 1;
    VolumeFileFluent file(pathOf("edges.jou"), false);
    const std::string text = exportMesh(grid, o, "edges.jou", false, &file);
    // Two actions for one changed voxel: repairCount can exceed the number of cells that became ID
    // 15.
    EXPECT_EQ(file.repairCount(), 2);
    EXPECT_EQ(groupSize(text, "    material-15"), 1);
    EXPECT_EQ(groupSize(text, "    material-04"), 2);
}

INSTANTIATE_TEST_SUITE_P(Repairs, VolumeFileFluentRepairTest,
                         ::testing::Values(RepairCase{"FlowVersion0", false, 0, 1, false},
                                           RepairCase{"FlowVersion1", false, 1, 2, true},
                                           RepairCase{"HeatVersion0", true, 0, 0, false},
                                           RepairCase{"HeatVersion2", true, 2, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VolumeFileFluentTest, FlowJournalPairsEqualInletAndOutletZones)
{
    // ID 2 crosses the structure along x (equal inlet and outlet counts); ID 7
    // touches only the inlet.
    VG grid;
    grid.resize(3, 3, 3);
    for (int x = 0; x < 3; ++x)
        grid.set(x, 1, 1, 2);
    grid.set(0, 0, 0, 7);
    grid.set(2, 0, 0, 7);
    grid.set(1, 0, 0, 7);
    grid.set(0, 2, 2, 7);
    Options o = flowOptions();
    // After the copy the inlet and the outlet carry two cells of ID 7 each, (0, 0, 0) and (0, 2,
    // 2) against (2, 0, 0) and (2, 2, 2). In the grid as built, the outlet has just one.
    exportMesh(grid, o, "j.jou");
    const std::string journal = readFile(testDir() / "j.jou");
    EXPECT_NE(journal.find("    make-periodic\n    in-air\n    out-air\n    no\n    yes\n    no\n    length_x\n    0\n    0\n"),
              std::string::npos);
    EXPECT_NE(journal.find("    make-periodic\n    in-fib-02\n    out-fib-02\n"), std::string::npos);
    // The last layer repeats the first, so the inlet and outlet zones of ID 7 match too.
    EXPECT_NE(journal.find("    make-periodic\n    in-fib-07\n    out-fib-07\n"), std::string::npos);
    EXPECT_TRUE(hasLine(journal, "  j.msh"));
    EXPECT_TRUE(hasLine(journal, "      no"));        // residual plot of version 0
    EXPECT_TRUE(hasLine(journal, "  cell-average"));  // reports of version 0
    // Without runMode the closing commands stand behind a semicolon, which makes them comments to
    // Fluent.
    EXPECT_TRUE(hasLine(journal, ";exit"));
    EXPECT_TRUE(hasLine(journal, ";yes"));
    EXPECT_TRUE(hasLine(journal, "it 250"));
    EXPECT_TRUE(hasLine(journal, "      1.00000e-04"));
    // The lengths leave no extension cell out without periodicity.
    EXPECT_TRUE(hasLine(journal, "(define  length_x 3.00000E-06)"));
    EXPECT_TRUE(hasLine(journal, "    air"));
    EXPECT_FALSE(hasLine(journal, "      material-07"));  // mass-flow reports name the fluid only
}

// Periodic pairs across the flow axis: value by value in ascending order,
// y before z within one value, each with its axis's translation.
TEST(VolumeFileFluentTest, PeriodicJournalPairsZonesByValueThenAxis)
{
    auto grid = bar();
    Options o = flowOptions();
    o.periodic = true;
    exportMesh(*grid, o, "per.jou");
    const std::string journal = readFile(testDir() / "per.jou");
    // translation holds three lines for x, y and z, so the position of length_y or length_z tells
    // along which axis the pair is shifted.
    const auto pair = [](const char* low, const char* high, const char* translation) {
        return std::string("    make-periodic\n    ") + low + "\n    " + high + "\n    no\n    yes\n    no\n" + translation;
    };
    const char* alongY = "    0\n    length_y\n    0\n";
    const char* alongZ = "    0\n    0\n    length_z\n";
    // ID 12 sits at (0, 0, 0) and touches the y- and z- faces, so it gets a pair for both axes. ID
    // 2 runs along (y, z) = (1, 1) and touches neither, which is why the block goes from air
    // straight to 012.
    const std::string block = ";\n;### Grid - Periodicity  specified\ngrid\n  mz\n" + pair("per-y-air", "per-y+air", alongY)
                              + pair("per-z-air", "per-z+air", alongZ) + pair("per-y-fib-012", "per-y+fib-012", alongY)
                              + pair("per-z-fib-012", "per-z+fib-012", alongZ)
                              + "  quit\nquit\n;\n;### Grid - Periodicity  specified in flow direction\n";
    EXPECT_NE(journal.find(block), std::string::npos) << journal;
    // The extension cells are left out of the lengths.
    EXPECT_TRUE(hasLine(journal, "(define  length_x 4.00000E-06)"));
    EXPECT_TRUE(hasLine(journal, "(define  length_y 3.00000E-06)"));
}

TEST(VolumeFileFluentTest, VersionAndRunModeChangeTheSolverPart)
{
    auto grid = bar();
    Options o = flowOptions();
    o.versionIndex = 1;
    o.solverType = 3;
    // The pressure difference 8.0 over 4 voxels of 1e-6 gives 2e6, which the journal holds twice:
    // with a negative sign as dpdl and as the divisor in the viscosity formula.
    o.pressureDriven = true;
    o.pressureDifference = 8.0;
    o.runMode = true;
    exportMesh(*grid, o, "v.jou");
    const std::string journal = readFile(testDir() / "v.jou");
    EXPECT_TRUE(hasLine(journal, "; The Journalfile is for Fluent 6.2  !!!"));
    EXPECT_TRUE(hasLine(journal, "    24"));
    EXPECT_EQ(countOf(journal, "    p-v-controls"), 4u);
    EXPECT_NE(journal.find("      Avg-Vel\n      \"Volume-Average\"\n"), std::string::npos);
    EXPECT_TRUE(hasLine(journal, "    vol-avg"));
    // g = 8 / 4e-6.
    EXPECT_TRUE(hasLine(journal, "(define  dpdl -2.00000E+06)"));
    EXPECT_TRUE(hasLine(journal, "      viscosity_lam*x_velocity/2000000.000000000000"));
    EXPECT_TRUE(hasLine(journal, "    v.dat"));
    EXPECT_TRUE(hasLine(journal, "exit"));
    EXPECT_FALSE(hasLine(journal, ";exit"));
    EXPECT_NE(journal.find("      ()\n      yes\n      1\n      yes\n      no\n      1\n    quit\n"), std::string::npos);

    // Version 0 names the monitor's average at its end and reports cell averages.
    o.versionIndex = 0;
    exportMesh(*grid, o, "v0.jou");
    const std::string first = readFile(testDir() / "v0.jou");
    EXPECT_NE(first.find("      Avg-Vel\n      velocity\n"), std::string::npos);
    EXPECT_NE(first.find("      ()\n      no\n      yes\n      no\n      \"Volume-Average\"\n    quit\n"),
              std::string::npos);
    EXPECT_EQ(countOf(first, "    p-v-controls"), 0u);
    EXPECT_EQ(countOf(first, "  cell-average"), 6u);
    EXPECT_EQ(countOf(first, "vol-avg"), 0u);
}

TEST(VolumeFileFluentTest, JournalBodyFollowsTheEndLines)
{
    testing::writeFile(testDir() / "body.txt", "; my own solver part\nit 5\n");
    auto grid = bar();
    Options o = flowOptions();
    // The body file takes the place of the generated solver part: its text follows the closing
    // lines, and periodic-conditions does not occur in the journal.
    o.journalBodyFileName = pathOf("body.txt");
    exportMesh(*grid, o, "b.jou");
    const std::string journal = readFile(testDir() / "b.jou");
    const std::string tail = ";### End of Tessaro Fluent Export output\n;### ==============\n;\n;exit\n;yes\n"
                             "; my own solver part\nit 5\n";
    // Without this guard a journal shorter than tail would wrap the unsigned difference below and
    // make substr throw.
    ASSERT_GE(journal.size(), tail.size());
    EXPECT_EQ(journal.substr(journal.size() - tail.size()), tail);
    EXPECT_EQ(journal.find("periodic-conditions"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(testDir() / "tempFile"));

    Options missing = flowOptions();
    // A body file that does not exist fails the export with an error text; the body is not
    // silently left out.
    missing.journalBodyFileName = pathOf("no-body.txt");
    VolumeFileFluent file(pathOf("nb.jou"), false);
    file.setOptions(missing);
    EXPECT_FALSE(file.writeStructure(*grid, 1.0));
    EXPECT_FALSE(file.errorText().isEmpty());
}

TEST(VolumeFileFluentTest, HeatExportUsesTheMeshZoneNamesAndWritesTheUdf)
{
    // IDs 0, 1, 2, ... must be consecutive for the heat journal's material loop.
    VG grid;
    grid.resize(3, 3, 3);
    // i % 13 over 27 voxels yields the IDs 0 to 12. x is i % 3, so ID 12 at i = 12 lies on x- and
    // ID 11 at i = 11 on x+, the two zones looked for in the journal.
    for (int i = 0; i < 27; ++i)
        grid.set(i % 3, (i / 3) % 3, i / 9, static_cast<unsigned char>(i % 13));
    Options o = flowOptions();
    o.heatAxis = 0;
    o.periodic = true;
    o.inflowLayers = 3;
    for (int id = 0; id < 16; ++id)
        o.conductivities[id].setIsotropic(0.5 * id);
    // ID 3 got 0.5 * 3 = 1.5 in the loop, yet conductivity reports 0 once the state is NotDefined.
    o.conductivities[3].setState(PropertyState::NotDefined);
    // The heat direction x, y, z becomes the flow axis 1, 2, 0.
    for (const auto& [heatAxis, flowAxis] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
        Options turned = o;
        turned.heatAxis = heatAxis;
        VolumeFileFluent axes(pathOf("axes.jou"), true);
        axes.setOptions(turned);
        EXPECT_EQ(axes.flowAxis(), flowAxis) << heatAxis;
    }
    VolumeFileFluent file(pathOf("heat.jou"), true);
    file.setOptions(o);
    // Heat runs along x while the flow axis is y, so the x faces are lateral zones named sym-x.
    // The journal makes them the pressure outlet at x- and the velocity inlet at x+. The periodic
    // option set above has no effect on a heat export.
    EXPECT_EQ(file.flowAxis(), 1);
    EXPECT_FALSE(file.periodic());
    EXPECT_DOUBLE_EQ(file.conductivity(4), 2.0);
    EXPECT_DOUBLE_EQ(file.conductivity(3), 0.0);
    ASSERT_TRUE(file.writeStructure(grid, 1.0)) << file.errorText().toStdString();
    const std::string journal = readFile(testDir() / "heat.jou");
    EXPECT_NE(journal.find("    zone-type\n    sym-x-fib-012\n    pressure-outlet\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find("    pressure-outlet\n    sym-x-fib-012\n    no\n"), std::string::npos);
    EXPECT_NE(journal.find("    velocity-inlet\n    sym-x+fib-011\n    no\n"), std::string::npos);
    EXPECT_EQ(journal.find("sym-x-fib-12"), std::string::npos);
    EXPECT_NE(journal.find("    change-create\n    aluminum\n    material-12\n"), std::string::npos);
    EXPECT_TRUE(hasLine(journal, "    udm_0*3*      0.000001000000/180"));
    EXPECT_TRUE(hasLine(journal, "    ThermalConductivity_x"));
    EXPECT_TRUE(hasLine(journal, "    2.000000"));
    EXPECT_TRUE(hasLine(journal, "(define  nx 3)"));
    const std::string udf = readFile(testDir() / "heatUDS.c");
    EXPECT_EQ(udf.substr(0, 40), "#include \"udf.h\"\n\nDEFINE_EXECUTE_AT_END(");
    EXPECT_TRUE(hasLine(udf, "      C_UDMI(c,t,0) = NV_MAG(C_UDSI_G(c,t,0))*C_UDSI_DIFF(c,t,0);"));
}

// The heat journal's answers differ for the newest version: the material,
// solid-zone, inlet and outlet dialogues ask a different number of questions.
TEST(VolumeFileFluentTest, HeatJournalAnswersFollowTheVersion)
{
    // ID 1 in the middle touches no face, so only the air faces get values.
    VG grid;
    grid.resize(3, 3, 3);
    grid.set(1, 1, 1, 1);
    const auto repeated = [](const char* line, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += line;
        return text;
    };
    // The strings are the stretches that differ by version. Fluent takes journal lines as answers
    // in order, so one answer too many shifts the meaning of what follows; whole blocks are
    // therefore compared and not single lines.
    struct Case {
        int version;
        std::string material, solid, inlet, outlet;
    };
    const Case cases[] = {
        {0, repeated("    no\n", 9), "    yes\n" + repeated("    0\n", 5), "    yes\n", ""},
        {2, repeated("    no\n", 6), "    no\n    no\n" + repeated("    0 \n    no\n", 5) + "    1 \n",
         "    no\n    0 \n", "    no\n"},
    };
    for (const Case& c : cases) {
        Options o = flowOptions();
        o.heatAxis = 0;
        o.versionIndex = c.version;
        o.conductivities[0].setIsotropic(0.5);
        o.conductivities[1].setIsotropic(2.0);
        VolumeFileFluent file(pathOf("hv.jou"), true);
        file.setOptions(o);
        ASSERT_TRUE(file.writeStructure(grid, 1.0)) << file.errorText().toStdString();
        const std::string journal = readFile(testDir() / "hv.jou");
        SCOPED_TRACE(c.version);
        EXPECT_NE(journal.find("  material\n    change-create\n    air\n    air\n" + c.material
                               + "    yes\n    defined-per-uds\n    0\n    constant\n    0.500000\n    -1\n    no\n"
                                 "    change-create\n    aluminum\n    material-01\n    no\n    no\n    no\n    yes\n"
                                 "    defined-per-uds\n    0\n    constant\n    2.000000\n    -1\n    no\n  quit\n"),
                  std::string::npos)
            << journal;
        EXPECT_NE(journal.find("  boundary-conditions\n    solid\n    material-01\n    yes\n    material-01\n    no\n"
                               "    no\n"
                               + c.solid + "    no\n    no\n    modify-zone\n"),
                  std::string::npos);
        EXPECT_NE(journal.find("    velocity-inlet\n    sym-x+air\n    no\n    no\n    yes\n    yes\n    no\n    0\n"
                               + c.inlet + "    no\n    yes\n    no\n    180\n    pressure-outlet\n"),
                  std::string::npos);
        EXPECT_NE(journal.find("    pressure-outlet\n    sym-x-air\n    no\n    0\n    no\n    yes\n    no\n    yes\n"
                               "    no\n    0\n    no\n    no\n"
                               + c.outlet + "  quit\nquit\nsolve\n"),
                  std::string::npos);
    }
}

TEST(VolumeFileFluentTest, RefusesAPoreOnlyFlowExportAndAnUnwritableMesh)
{
    VG pore;
    pore.resize(2, 2, 2);
    VolumeFileFluent file(pathOf("p.jou"), false);
    file.setOptions(flowOptions());
    // A grid of ID 0 alone is an error for the flow export, and no p.msh remains afterwards.
    EXPECT_FALSE(file.writeStructure(pore, 1.0));
    EXPECT_EQ(file.errorText(), QStringLiteral("There is NO material in the geometry!\n"));
    EXPECT_FALSE(std::filesystem::exists(testDir() / "p.msh"));

    auto grid = bar();
    VolumeFileFluent nowhere(pathOf("no/such/dir/x.jou"), false);
    Options o = flowOptions();
    o.neutral = true;
    nowhere.setOptions(o);
    EXPECT_FALSE(nowhere.writeStructure(*grid, 1.0));
    EXPECT_EQ(nowhere.errorText(), QStringLiteral("Fail to open .neu file."));
    EXPECT_FALSE(nowhere.read());
}

TEST(VolumeFileFluentTest, FaceNodesFollowTheFluentOrderAndTheInletTestReadsThePlane)
{
    auto grid = bar();
    VolumeFileFluent file(pathOf("f.jou"), false);
    file.setOptions(flowOptions());
    // faceNodes takes no grid, so the extents behind its numbers come from this write, which has
    // to happen first.
    ASSERT_TRUE(file.writeStructure(*grid, 1.0));
    // u, t, o = 4, 3, 3: node (X, Y, Z) = 1 + Z + 4 (Y + 4 X).
    const auto n = file.faceNodes(2, 1, 1, 1);
    // Direction 2 is the x+ face of cell (1, 1, 1): X = 1 with Y = Z = 0 gives 1 + 4 * 4 = 17, and
    // the corners then go round as (Y, Z) = (0, 1), (1, 1), (1, 0). Direction 5 below is the z-
    // face, with X and Y changing instead.
    EXPECT_EQ(n, (std::array<std::int64_t, 4>{17, 18, 22, 21}));
    const auto m = file.faceNodes(5, 1, 1, 1);
    EXPECT_EQ(m, (std::array<std::int64_t, 4>{1, 17, 21, 5}));
    EXPECT_FALSE(file.isInletPlaneOpen(*grid));  // ID 12 at (0, 0, 0)
    grid->set(0, 0, 0, 0);
    grid->set(0, 1, 1, 0);
    // Just the plane x = 0 counts: ID 2 still fills (1, 1, 1) behind it. The grid passed in is
    // read, with the changes made since the export.
    EXPECT_TRUE(file.isInletPlaneOpen(*grid));
    Options alongZ = flowOptions();
    alongZ.flowAxis = 2;
    file.setOptions(alongZ);
    // With flow along z the plane z = 0 decides. The bar lies at z = 1 and the corner has been
    // cleared, so the plane is open until (3, 2, 0) is set.
    EXPECT_TRUE(file.isInletPlaneOpen(*grid));
    grid->set(3, 2, 0, 5);
    EXPECT_FALSE(file.isInletPlaneOpen(*grid));
}

TEST(VolumeFileFluentTest, CancelledExportKeepsThePreviousFilesAndFails)
{
    auto grid = bar();
    Options o = flowOptions();
    exportMesh(*grid, o, "keep.jou");
    const std::string mesh = readFile(testDir() / "keep.msh");
    const std::string journal = readFile(testDir() / "keep.jou");
    // An outer level keeps the cancel flag: only the first level clears it.
    ProgressScope outer(QStringLiteral("test"), 1);
    // The request has to come after outer is opened, since opening the first level would clear it
    // and the export would run through.
    ProgressData::instance().requestCancel();
    grid->set(3, 2, 2, 9);
    VolumeFileFluent file(pathOf("keep.jou"), false);
    file.setOptions(o);
    EXPECT_FALSE(file.writeStructure(*grid, 1.0));
    EXPECT_EQ(readFile(testDir() / "keep.msh"), mesh);
    EXPECT_EQ(readFile(testDir() / "keep.jou"), journal);
}

}  // namespace
}  // namespace tessaro
