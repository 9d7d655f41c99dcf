/*
 * Writes small grids as Abaqus decks and checks both resulting files: the .inp text with sections,
 * materials, equations and steps, and the .msh file it includes, with nodes, elements and sets.
 * Numbering is checked on literal lines and, over a whole random grid, by a Python script that
 * rebuilds the geometry from the mesh. Other tests cover the DeckNames helpers and the options
 * that decide how many steps and load lines appear.
 */
#include "structure/files/VolumeFileAbaqus.h"

#include "FileTestSupport.h"
#include "structure/files/DeckNames.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tessaro {
namespace {

using testing::pathOf;
using testing::readFile;
using testing::runPython;
using testing::testDir;

bool hasLine(const std::string& text, const std::string& line)
{
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l == line)
            return true;
    return false;
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search resumes one character after the last hit, so hits may share characters. Two
    // neighbouring lines that each hold just 3 are both found by a pattern of line feed, 3, line
    // feed, although they share a line feed.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

MaterialTable namedMaterials(std::initializer_list<std::pair<int, const char*>> names)
{
    MaterialTable table;
    for (const auto& [id, name] : names)
        table[id].makeSolid(QString::fromUtf8(name));
    return table;
}

MechanicalPropertiesTable isotropicLaws()
{
    MechanicalPropertiesTable laws;
    for (int id = 0; id < 16; ++id) {
        MaterialLaw law;
        // The modulus carries the ID, so ID 3 appears in the deck as 1.030000e+02 and a law
        // written for the wrong ID would show.
        law.setYoungsModuli({100.0 + id, 0, 0});
        law.setPoissonRatios({0.25, 0, 0});
        laws[id].clear();
        // The list is emptied before the add, so the index 0 selected next is the law added here.
        laws[id].add(law);
        laws[id].setCurrentIndex(0);
    }
    return laws;
}

// A 3 x 2 x 2 grid with materials 0, 3 and 7.
std::unique_ptr<VG> sample()
{
    // With these extents an element's number is 1 + z + 2 y + 4 x, so ID 3 sits in elements 6 and
    // 11 and ID 7 in element 4.
    auto grid = std::make_unique<VG>();
    grid->resize(3, 2, 2);
    grid->set(1, 0, 1, 3);
    grid->set(2, 1, 0, 3);
    grid->set(0, 1, 1, 7);
    return grid;
}

TEST(VolumeFileAbaqusTest, WritesTheLatticeElementsAndFaceSetsOfThePeriodicMesh)
{
    auto grid = sample();
    VolumeFileAbaqus deck(pathOf("model.inp"));
    // This length sets the coordinates, not the 1.0 passed to writeStructure: node 36, the far
    // corner, lies at 3 * 1e-3 = 0.003 in x.
    deck.setMeshVoxelLength(1e-3);
    deck.setMaterialNames(namedMaterials({{0, "Air"}, {3, "Glass"}, {7, "Resin"}}));
    deck.setMaterialLaws(isotropicLaws());
    ASSERT_TRUE(deck.writeStructure(*grid, 1.0));
    // Node (X, Y, Z) is 1 + Z + 3 Y + 9 X. Element 12 is voxel (2, 1, 1), whose lowest node is 1 +
    // 1 + 3 + 18 = 23; it lists 23, 32, 35, 26 around the lower z face and then the same nodes
    // plus 1. Node 37 lies outside the lattice, at x = -0.001. Adjacent literals without a comma
    // between them form one expected line.
    const std::string mesh = readFile(testDir() / "model.msh");
    // N = 3, O = 9, T = 36.
    for (const char* line : {"         1,      0.000000000000,      0.000000000000,      0.000000000000",
                             "        36,      0.003000000000,      0.002000000000,      0.002000000000",
                             "        37,     -0.001000000000,      0.000000000000,      0.000000000000",
                             "*NODE, NSET = NALL", "*ELEMENT, TYPE=C3D8, ELSET = ALLELEMENTS",
                             "         1,         1,        10,        13,         4,         2,        11,        14,"
                             "         5",
                             "        12,        23,        32,        35,        26,        24,        33,        36,"
                             "        27",
                             "**GROUP:          2 ELEMENTS:          2 ", "*ELSET, ELSET = elsetNr3", "       6,      11,",
                             "*NSET, NSET = FACE_4, GENERATE", "         7,         8,         1"})
        EXPECT_TRUE(hasLine(mesh, line)) << line;

    // With the ratio 0.005 that a factory deck reports, an extent of two voxels gives 0.005 *
    // 0.002 = 1.000000e-05.
    const std::string text = readFile(testDir() / "model.inp");
    for (const char* line : {"*INCLUDE, INPUT = model.msh", "*SOLID SECTION, ELSET =  elsetNr7, MATERIAL = RESIN",
                             "*MATERIAL, NAME = GLASS ", "  1.030000e+02,   2.500000e-01",
                             "FACE_6, 1, 1, FACE_5, 1, -1, set_rp3, 1, -1", "*STEP, NAME = ShearXY, SOLVER = DDM",
                             "1.00000E-06,  , 2", "set_rp1, 2, 2,   1.000000e-05", "set_rp1, 1, 1,   0.000000e+00"})
        EXPECT_TRUE(hasLine(text, line)) << line;
    EXPECT_EQ(countOf(text, "*STEP"), 6u);
    // Nine equations of three terms each: three pairs of faces times three directions.
    EXPECT_EQ(countOf(text, "\n3\n"), 9u);
}

TEST(VolumeFileAbaqusTest, GeneratedMeshCoversEveryVoxelWithItsCube)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    auto grid = std::make_unique<VG>();
    grid->resize(5, 3, 4);
    testing::fillRandom(*grid, 3, 4);
    VolumeFileAbaqus deck(pathOf("cube.inp"));
    deck.setPeriodic(false);
    deck.setMeshVoxelLength(0.5);
    ASSERT_TRUE(deck.writeStructure(*grid, 1.0));
    const std::vector<unsigned char> voxels = testing::voxelsOf(*grid);
    // The IDs are stored with x running fastest, hence the reshape to (nz, ny, nx) in the script,
    // while elements are numbered with z fastest. The script has to convert between the two orders
    // to compare the same voxel.
    testing::writeFile(testDir() / "cube.ids", std::string(voxels.begin(), voxels.end()));
    // Reads the listed nodes and elements, then checks that element e of voxel
    // (i, j, k) spans the cube of that voxel and that the element sets
    // partition the elements by material ID.
    const QString problem = runPython(QStringLiteral(R"(
import numpy as np
lines = open('cube.msh').read().split('\n')
nx, ny, nz, h = 5, 3, 4, 0.5
nodes = {}
def block(head):
    i = next(n for n, l in enumerate(lines) if l.startswith(head)) + 1
    rows = []
    while i < len(lines) and lines[i] and not lines[i].startswith('*'):
        rows.append([x for x in lines[i].replace(' ', '').split(',') if x])
        i += 1
    return rows
for r in block('*NODE'):
    nodes[int(r[0])] = np.array([float(v) for v in r[1:]])
assert len(nodes) == (nx + 1) * (ny + 1) * (nz + 1), len(nodes)
elements = {int(r[0]): [int(v) for v in r[1:]] for r in block('*ELEMENT, TYPE=C3D8')}
assert len(elements) == nx * ny * nz
ids = np.fromfile('cube.ids', dtype=np.uint8).reshape(nz, ny, nx)
for x in range(nx):
    for y in range(ny):
        for z in range(nz):
            e = 1 + z + nz * y + ny * nz * x
            pts = np.array([nodes[n] for n in elements[e]])
            lo = np.array([x, y, z]) * h
            assert np.allclose(pts.min(axis=0), lo) and np.allclose(pts.max(axis=0), lo + h), e
            assert np.allclose(pts[6] - pts[0], [h, h, h])
owner = {}
current = None
for l in lines:
    if l.startswith('*ELSET'):
        current = int(l.split('elsetNr')[1])
    elif l.startswith('*'):
        current = None
    elif current is not None:
        for v in l.replace(' ', '').split(','):
            if v:
                assert int(v) not in owner
                owner[int(v)] = current
assert len(owner) == nx * ny * nz
for x in range(nx):
    for y in range(ny):
        for z in range(nz):
            assert owner[1 + z + nz * y + ny * nz * x] == ids[z, y, x]
try:
    import meshio
except ImportError:
    meshio = None
if meshio is not None:
    # meshio takes a multi-line GENERATE set for one triple and refuses it, so
    # it reads the nodes, elements and element sets before the face sets.
    text = open('cube.msh').read()
    open('cube-mesh.inp', 'w').write(text[:text.index('*NSET')])
    m = meshio.read('cube-mesh.inp', file_format='abaqus')
    hexa = np.vstack([c.data for c in m.cells if c.type == 'hexahedron'])
    assert len(m.points) == (nx + 1) * (ny + 1) * (nz + 1), len(m.points)
    assert len(hexa) == nx * ny * nz, len(hexa)
    span = m.points[hexa].max(axis=1) - m.points[hexa].min(axis=1)
    assert abs(np.prod(span, axis=1).sum() - nx * ny * nz * h ** 3) < 1e-9
    for m_id in range(16):
        count = int((ids == m_id).sum())
        if count:
            assert sum(len(x) for x in m.cell_sets['elsetNr%d' % m_id]) == count, m_id
)"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

TEST(VolumeFileAbaqusTest, NamesAreMadeSafeAndUniqueAmongThePresentIDs)
{
    std::array<QString, 16> names;
    names.fill(QStringLiteral("Unused"));
    names[1] = QStringLiteral("Glass");
    names[2] = QStringLiteral("glass");
    names[4] = QStringLiteral("Glass");
    names[5] = QStringLiteral("Glass");  // absent: left alone
    names[6] = QStringLiteral("Steel\n*STEP, NAME=X");
    names[7] = QStringLiteral("GLASS1");
    names[8] = QStringLiteral("9 lives");
    // The loop variable must be a reference, since the ID is computed from its address inside the
    // array. safeName makes letters upper case, turns the line feed, asterisk, comma, blank and
    // equals sign into underscores and puts M8_ before the name of ID 8, which begins with a
    // digit. The text of ID 6 can then no longer open a keyword line of its own.
    for (QString& name : names)
        name = DeckNames::safeName(name, int(&name - names.data()));
    std::array<bool, 16> present{};
    for (int id : {1, 2, 4, 6, 7, 8})
        present[id] = true;
    // IDs 1, 2 and 4 become GLASS1, GLASS2 and GLASS3. ID 7 already held GLASS1 and moves to
    // GLASS1_2, while ID 5 is absent and keeps the plain name.
    DeckNames::makeUnique(names, present);
    EXPECT_EQ(names[1], QStringLiteral("GLASS1"));
    EXPECT_EQ(names[2], QStringLiteral("GLASS2"));
    EXPECT_EQ(names[4], QStringLiteral("GLASS3"));
    EXPECT_EQ(names[5], QStringLiteral("GLASS"));
    EXPECT_EQ(names[6], QStringLiteral("STEEL__STEP__NAME_X"));
    EXPECT_EQ(names[7], QStringLiteral("GLASS1_2"));
    EXPECT_EQ(names[8], QStringLiteral("M8_9_LIVES"));

    // A name that took a suffix is compared again with the later names: a
    // later "A2" meets the second "A" after its suffix.
    std::array<QString, 16> again;
    again.fill(QStringLiteral("B"));
    again[0] = again[1] = QStringLiteral("A");
    again[2] = QStringLiteral("A2");
    std::array<bool, 16> first3{};
    first3[0] = first3[1] = first3[2] = true;
    // As the second A, ID 1 first becomes A2, and ID 0 becomes A1. ID 1 now equals ID 2, so these
    // two become A21 and A22.
    DeckNames::makeUnique(again, first3);
    EXPECT_EQ(again[0], QStringLiteral("A1"));
    EXPECT_EQ(again[1], QStringLiteral("A21"));
    EXPECT_EQ(again[2], QStringLiteral("A22"));
}

TEST(VolumeFileAbaqusTest, EverySuffixChangeIsLoggedOnLinesOfItsOwn)
{
    std::array<QString, 16> names;
    names.fill(QStringLiteral("B"));
    names[0] = names[1] = QStringLiteral("A");
    std::array<bool, 16> present{};
    present[0] = present[1] = true;
    testing::LogCapture log;
    DeckNames::makeUnique(names, present);
    // The logged numbers are the ID plus 7: ID 1 appears as j=8 and ID 0 as i=7. The later name
    // gets its suffix first. The entries named B are equal too but absent, so they cause no lines.
    EXPECT_EQ(log.text(), "j=8 before : A\nj=8 after : count = 2 A2\ni=7 before : A\ni=7 after : A1\n");
}

TEST(VolumeFileAbaqusTest, AGridWithoutVoxelsIsRefusedWithItsMessage)
{
    VG grid;
    VolumeFileAbaqus deck(pathOf("empty.inp"));
    ::testing::internal::CaptureStdout();
    // The message goes to standard output, so that is captured around the call. The result is kept
    // in a variable and the capture ended before an expectation can print.
    const bool written = deck.writeStructure(grid, 1.0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(written);
    EXPECT_EQ(out, "There is NO material in the geometry!\n");
}

TEST(VolumeFileAbaqusTest, PoreOnlyStructureExportsOneElementSetWithThePoreName)
{
    VG grid;
    grid.resize(2, 2, 2);
    VolumeFileAbaqus deck(pathOf("pore.inp"));
    MaterialTable materials;
    materials[0].materialType = 0;
    deck.setMaterialNames(materials);
    // Voxels of ID 0 alone are enough for an export here; the refusal in the test above is for a
    // grid without voxels.
    ASSERT_TRUE(deck.writeStructure(grid, 1.0));
    const std::string text = readFile(testDir() / "pore.inp");
    EXPECT_TRUE(hasLine(text, "*SOLID SECTION, ELSET =  elsetNr0, MATERIAL = PORE")) << text;
    EXPECT_EQ(countOf(text, "*SOLID SECTION"), 1u);
    EXPECT_EQ(countOf(readFile(testDir() / "pore.msh"), "*ELSET"), 1u);
}

// One combination of options and the counts expected from it. Solver type 0 writes one step with
// the load cases inside it, type 1 a step per enabled case.
struct StepCase
{
    const char* name;
    int solverType;
    bool periodic;
    double ratio;
    bool anyCase;
    std::size_t steps;
    std::size_t valueLines;  // reference-point lines of the load cases
    std::size_t faceLines;   // displaced face lines
};

class VolumeFileAbaqusStepTest : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(VolumeFileAbaqusStepTest, WritesTheLoadCasesOfTheSolverType)
{
    const StepCase& c = GetParam();
    auto grid = sample();
    VolumeFileAbaqus deck(pathOf("s.inp"));
    deck.setSolverType(c.solverType);
    deck.setPeriodic(c.periodic);
    deck.setDisplacement(c.ratio);
    // Case 1 stays off even when cases are wanted, so five of the six remain and the enabled ones
    // have a gap in their numbering.
    for (int k = 0; k < 6; ++k)
        deck.setLoadCaseEnabled(k, c.anyCase && k != 1);
    ASSERT_TRUE(deck.writeStructure(*grid, 1.0));
    const std::string text = readFile(testDir() / "s.inp");
    EXPECT_EQ(countOf(text, "*STEP"), c.steps) << text;
    // A periodic deck names reference points outside the load lines too: 3 times, 9 more in the
    // equations and another 9 for solver type 0. These are taken off first. The counts are
    // unsigned, so a shortfall wraps to a huge number and still fails the comparison.
    EXPECT_EQ(countOf(text, "set_rp") - (c.periodic ? 3 + 9 + (c.solverType == 0 ? 9 : 0) : 0), c.valueLines)
        << text;
    // Nine equations name two faces each, which gives the 18 taken off for a periodic deck.
    EXPECT_EQ(countOf(text, "FACE_") - (c.periodic ? 9 * 2 : 0), c.faceLines) << text;
    EXPECT_EQ(countOf(text, "*LOAD CASE"), c.solverType == 0 ? (c.anyCase ? 5u : 0u) : 0u);
}

// Iterative periodic decks write nine value lines per case, 5 * 9 = 45, for a negative ratio as
// well. Direct ones write one per case, and none when the ratio is zero or negative.
INSTANTIATE_TEST_SUITE_P(
    Steps, VolumeFileAbaqusStepTest,
    ::testing::Values(StepCase{"DirectPeriodic", 0, true, 0.01, true, 1, 5, 0},
                      StepCase{"DirectPeriodicZeroRatio", 0, true, 0.0, true, 1, 0, 0},
                      StepCase{"DirectPeriodicNegativeRatio", 0, true, -0.01, true, 1, 0, 0},
                      StepCase{"DirectWithoutCases", 0, true, 0.01, false, 1, 0, 0},
                      StepCase{"IterativePeriodic", 1, true, -0.01, true, 5, 45, 0},
                      StepCase{"IterativeWithoutCases", 1, true, 0.01, false, 0, 0, 0},
                      // 5 cases: fixed lines (6 or 12) plus 2 displaced lines each.
                      StepCase{"IterativeFaces", 1, false, 0.01, true, 5, 0, 6 + 2 + 6 + 2 + 12 + 2 + 6 + 2 + 6 + 2},
                      StepCase{"DirectFaces", 0, false, 0.01, true, 1, 0, 6 + 2 + 6 + 2 + 12 + 2 + 6 + 2 + 6 + 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VolumeFileAbaqusTest, FactoryDeckHasTheDocumentedSettingsAndTheMeshLosesFourCharacters)
{
    auto file = VolumeFile::create(QStringLiteral("model.INP"));
    // deck points into the object that file owns, so file has to outlive it. The assertion ends
    // the test before a failed cast could be used.
    auto* deck = dynamic_cast<VolumeFileAbaqus*>(file.get());
    ASSERT_TRUE(deck);
    EXPECT_TRUE(deck->periodic());
    EXPECT_EQ(deck->abaqusVersion(), 0);
    EXPECT_DOUBLE_EQ(deck->accuracy(), 1e-6);
    EXPECT_DOUBLE_EQ(deck->displacement(), 0.005);
    EXPECT_EQ(deck->solverType(), 1);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(deck->loadCaseEnabled(k));
    EXPECT_DOUBLE_EQ(deck->meshVoxelLength(), 2.8e-6);
    EXPECT_FALSE(deck->read());
    // Four characters are cut without regard to what they are: dir/model loses odel and becomes
    // dir/m.msh. A caller has to pass a name with a three-letter extension to keep its stem.
    EXPECT_EQ(VolumeFileAbaqus::meshFileName(QStringLiteral("dir/model")), QStringLiteral("dir/m.msh"));
}

}  // namespace
}  // namespace tessaro
