/*
 * Checks a list of mesh parts: its totals, bounding box, face groups, scaling, merging by
 * material, and its STL, OBJ and VRML writers. Most parts come from strip(), which builds loose
 * triangles with known coordinates, so that totals and file contents can be worked out by hand.
 * The writer tests save under a relative name, read the file back and compare its text or its
 * bytes at fixed offsets. The last test instead hands the files to Python readers where those are
 * installed, and it finds them through testDir(), so relative names have to land in that folder.
 */
#include "structure/mesh/MeshList.h"

#include "structure/mesh/MeshFactory.h"
#include "structure/mesh/tests/MeshTestSupport.h"

#include "core/results/BuildInfo.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace tessaro {
namespace {

using V = Vec3<double>;
using testing::readFile;

// A part of count triangles side by side along x, each (x, 0, 0), (x + 1, 0,
// 0), (x, 1, 0) shifted by offset, so its normal points along +z.
std::unique_ptr<STMesh<double>> strip(int count, unsigned material, const V& offset = V(0, 0, 0))
{
    // The triangles go through a soup, from which the STMesh constructor builds points and edges.
    // The step of 2 in x leaves a gap of 1 between neighbours, so no points are shared: two
    // triangles span x = 0..1 and 2..3 and give 6 points and two components.
    STLmesh<double> soup;
    for (int i = 0; i < count; ++i) {
        const double x = offset.x + 2.0 * i;
        soup.addTriangle(Triangle<double>(V(x, offset.y, offset.z), V(x + 1, offset.y, offset.z),
                                          V(x, offset.y + 1, offset.z)),
                         -1);
    }
    auto mesh = std::make_unique<STMesh<double>>(soup);
    // The material is kept in 16 bits, so a larger number would be cut here.
    mesh->material = static_cast<std::uint16_t>(material);
    return mesh;
}

std::string firstWrittenByText(const char* unit)
{
    // In an ASCII STL file this text follows the first endsolid keyword and its number. The line
    // break is part of it, so callers can append the next solid directly.
    return std::string("written by Tessaro ") + BuildInfo::releaseText() + " build " + BuildInfo::revision() +
           ", unit = " + unit + "\n";
}

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search moves on by one character, so overlapping matches count too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::uint32_t countOf(const std::string& stl)
{
    // The count is stored low byte first at offsets 80 to 83, so the loop starts at the high byte:
    // bytes 5, 0, 0, 0 give 5. The cast keeps bytes from 128 up from being sign-extended. The text
    // must hold at least 84 bytes.
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(stl[80 + i]);
    return n;
}

TEST(MeshListTest, TotalsAndBoxOfTheParts)
{
    // A default list starts with one colour and a largest label of -1, whereas a list built from
    // parts starts without colours.
    MeshList<double> empty;
    EXPECT_EQ(empty.getNumberOfFaces(), 0u);
    EXPECT_EQ(empty.getMaxLabel(), -1);
    EXPECT_EQ(empty.getMax().x, 0.0);
    ASSERT_EQ(empty.colors.size(), 1u);
    EXPECT_EQ(empty.colors[0].x, 1.0);
    EXPECT_EQ(empty.unit, QStringLiteral("micron"));

    std::vector<MeshList<double>::Part> parts;
    parts.push_back(strip(2, 0, V(2, 3, 4)));
    parts.push_back(strip(1, 1, V(-1, 0, 0)));
    parts[0]->maxLabel = 3;
    parts[1]->maxLabel = 4;
    MeshList<double> list(std::move(parts));
    EXPECT_TRUE(list.colors.empty());
    EXPECT_EQ(list.getNumberOfFaces(), 3u);
    EXPECT_EQ(list.getNumberOfPoints(), 9u);
    EXPECT_EQ(list.getNumberOfEdges(), 9u);
    // Each part takes up maxLabel + 1 numbers because labels start at 0: (3 + 1) + (4 + 1) - 1 =
    // 8. The same sum gives -1 for the empty list.
    EXPECT_EQ(list.getMaxLabel(), 8);
    const V low = list.getMin();
    const V high = list.getMax();
    EXPECT_EQ(low.x, -1.0);
    EXPECT_EQ(low.y, 0.0);
    EXPECT_EQ(low.z, 0.0);
    EXPECT_EQ(high.x, 5.0);
    EXPECT_EQ(high.y, 4.0);
    EXPECT_EQ(high.z, 4.0);
    // The label sum runs in 16 bits: a part numbered up to 65535 wraps it.
    list.getMesh(0)->maxLabel = 65535;
    // 65536 + 5 is 5 in 16 bits, and less 1 that is 4.
    EXPECT_EQ(list.getMaxLabel(), 4);

    list.unit = QStringLiteral("mm");
    list.setColors({V(0.0, 1.0, 0.0), V(0.0, 0.0, 1.0)});
    // Clearing drops the parts only; the unit and the colours set before must survive it.
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.unit, QStringLiteral("mm"));
    ASSERT_EQ(list.colors.size(), 2u);
    EXPECT_EQ(list.colors[1].z, 1.0);
}

TEST(MeshListTest, BoxOfTheListIsAnchoredAtTheOrigin)
{
    const struct
    {
        V corner, low, high;
    } cases[] = {
        {V(2, 3, 4), V(0, 0, 0), V(5, 6, 7)},
        {V(-8, -7, -6), V(-8, -7, -6), V(0, 0, 0)},
    };
    // The origin always belongs to the box. A part from (2, 3, 4) to (5, 6, 7) leaves the low
    // corner at 0, and one that ends at (-5, -4, -3) leaves the high corner at 0.
    for (const auto& c : cases) {
        MeshList<double> list;
        list.addMesh(createBoxMesh<double>(c.corner.x, c.corner.y, c.corner.z, 3, 3, 3));
        EXPECT_EQ(list.getMin(), c.low) << c.corner.x;
        EXPECT_EQ(list.getMax(), c.high) << c.corner.x;
    }
}

TEST(MeshListTest, ComponentsGroupsAndScaleReachEveryPart)
{
    MeshList<double> list;
    // Two separate triangles, then one.
    list.addMesh(strip(2, 0, V(1, 1, 1)));
    list.addMesh(strip(1, 1));
    EXPECT_EQ(list.getNumberOfFaceGroups(), 0u);
    // Labelling only counts the components, two in the first part and one in the second. The face
    // groups appear only after groupFacesByComponent().
    EXPECT_EQ(list.labelComponents(), 3u);
    EXPECT_EQ(list.getNumberOfFaceGroups(), 0u);
    list.groupFacesByComponent();
    EXPECT_EQ(list.getNumberOfFaceGroups(), 3u);
    // The groups hold face indices within their own part, not through the whole list.
    EXPECT_EQ(list.getMesh(0)->faceGroups, (std::vector<std::vector<std::int32_t>>{{0}, {1}}));

    list.scale(2.0);
    // The box has to follow the points: the far corner of the first part is at x = 1 + 2 + 1 = 4
    // before scaling and at 8 after.
    EXPECT_EQ(list.getMax().x, 8.0);
    EXPECT_EQ(list.getMax().y, 4.0);
    EXPECT_EQ(list.getMesh(0)->points[0].pos, V(2, 2, 2));
    EXPECT_EQ(list.getMesh(1)->points[1].pos, V(2, 0, 0));

    MeshList<float> single;
    STLmesh<float> soup;
    soup.addTriangle(Triangle<float>(Vec3<float>(0, 0, 0), Vec3<float>(1, 0, 0), Vec3<float>(0, 1, 0)), -1);
    single.addMesh(std::make_unique<STMesh<float>>(soup));
    // The factor is a double even for a float mesh, and the result must be the float nearest to
    // 0.1.
    single.scale(0.1);
    EXPECT_EQ(single.getMesh(0)->points[1].pos.x, 0.1f);
}

TEST(MeshListTest, ObjSkipsFacelessPartsAndNumbersVerticesThroughTheFile)
{
    MeshList<double> list;
    // Colours are looked up by material number, so material 2 needs three entries.
    list.setColors({V(0, 0, 0), V(0, 0, 0), V(0.5, 0.25, 1.0)});
    list.addMesh(std::make_unique<STMesh<double>>());
    list.addMesh(strip(1, 2));
    list.addMesh(strip(1, 2, V(0, 0, 1)));
    // The material file takes the name up to the first dot, with the blank turned into an
    // underscore, while the OBJ file keeps its name as given.
    ASSERT_TRUE(list.writeOBJ(QStringLiteral("two part.v1.obj"), 2.0));

    const std::string expectedBlock =
        "o 2\nusemtl 2\n"
        "v 0.000000e+00 0.000000e+00 %Z\nv 2.000000e+00 0.000000e+00 %Z\nv 0.000000e+00 2.000000e+00 %Z\n";
    auto block = [&](const char* z, const char* faces) {
        std::string b = expectedBlock;
        // Fills in every %Z. The loop ends because the inserted number never contains the
        // placeholder itself.
        for (std::size_t at = b.find("%Z"); at != std::string::npos; at = b.find("%Z"))
            b.replace(at, 2, z);
        return b + faces;
    };
    // The faceless first part leaves no trace. Both others are named after their material, and
    // vertex numbers start at 1 and run on, so the second triangle uses 4 to 6. The factor 2 turns
    // z = 1 into 2.
    EXPECT_EQ(readFile("two part.v1.obj"),
              std::string("#OBJ file written by Tessaro ") + BuildInfo::releaseText() + "\nmtllib two_part.mtl\n" +
                  block("0.000000e+00", "f 3, 1, 2\n") + block("2.000000e+00", "f 6, 4, 5\n"));
    const std::string entry = "newmtl 2\nKa 5.000000e-01 2.500000e-01 1.000000e+00\n"
                              "Kd 5.000000e-01 2.500000e-01 1.000000e+00\nKs 1.000000e+00 1.000000e+00 1.000000e+00\n";
    // One entry is written per part, so two parts of the same material repeat it.
    EXPECT_EQ(readFile("two_part.mtl"), entry + entry);
}

TEST(MeshListTest, AsciiStlNumbersSolidsAndNamesTheWriterOnce)
{
    MeshList<double> list;
    list.unit = QStringLiteral("mm");
    list.addMesh(strip(1, 0));
    list.addMesh(strip(1, 0));
    list.addMesh(std::make_unique<STMesh<double>>());
    // The arguments after the name choose ASCII, the scale factor and one file per material.
    ASSERT_TRUE(list.writeSTL(QStringLiteral("ascii.stl"), true, 2.0, false));
    const std::string facet = "  facet normal +0.000000e+00 +0.000000e+00 +1.000000e+00\n    outer loop\n"
                              "      vertex 0.000000e+00 2.000000e+00 0.000000e+00\n"
                              "      vertex 0.000000e+00 0.000000e+00 0.000000e+00\n"
                              "      vertex 2.000000e+00 0.000000e+00 0.000000e+00\n"
                              "    endloop\n  endfacet\n";
    // Unlike in the OBJ file, the empty part still gets a solid of its own. Only the first
    // endsolid line names the writer; the later ones end in a blank after the number.
    EXPECT_EQ(readFile("ascii.stl"), "solid 0\n" + facet + "endsolid 0 " + firstWrittenByText("mm") + "solid 1\n" +
                                         facet + "endsolid 1 \nsolid 2\nendsolid 2 \n");
}

TEST(MeshListTest, BinaryStlCountsAllFacesAndKeepsCornersAgainstTheNormal)
{
    MeshList<double> list;
    list.unit = QStringLiteral("m");
    list.addMesh(strip(2, 0));
    list.addMesh(strip(1, 0));
    // A stored normal against the corner order exchanges the last two corners.
    list.getMesh(1)->faces[0].normal = V(0, 0, -1);
    list.getMesh(1)->hasLabels = true;
    list.getMesh(1)->labels = {65535};
    ASSERT_TRUE(list.writeSTL(QStringLiteral("binary.stl"), false, 1.0, false));

    const std::string stl = readFile("binary.stl");
    // 80 bytes of text, 4 of count and 50 per triangle: twelve 4-byte floats and a 2-byte field.
    // Within a record the normal is at 0, the corners at 12, 24 and 36, and the field at 48. The
    // size is asserted first because the reads below use fixed offsets.
    ASSERT_EQ(stl.size(), 84u + 3u * 50u);
    const std::string head = std::string("STL file by Tessaro ") + BuildInfo::releaseText() + ", build " +
                             BuildInfo::revision() + ", unit = m\n";
    // Must hold before the next check, where 80 - head.size() is unsigned and would wrap for a
    // longer text.
    ASSERT_LT(head.size(), 80u);
    // The text, then zero bytes up to the count at offset 80.
    EXPECT_EQ(stl.substr(0, 80), head + std::string(80 - head.size(), '\0'));
    EXPECT_EQ(countOf(stl), 3u);
    const std::size_t first = 84;
    EXPECT_EQ(testing::floatAt(stl, first + 8), 1.0f);   // normal z
    EXPECT_EQ(testing::floatAt(stl, first + 16), 1.0f);  // first corner y: point3 = (0, 1, 0)
    EXPECT_EQ(stl[first + 48], 0);
    const std::size_t third = 84 + 2 * 50;
    EXPECT_EQ(testing::floatAt(stl, third + 8), -1.0f);
    EXPECT_EQ(testing::floatAt(stl, third + 24), 1.0f);  // second corner x: (1, 0, 0) moved up
    EXPECT_EQ(testing::floatAt(stl, third + 36), 0.0f);  // third corner x: (0, 0, 0)
    // The label 65535 fills both bytes of the field, whereas the part without labels has 0 there.
    EXPECT_EQ(static_cast<unsigned char>(stl[third + 48]), 0xFFu);
    EXPECT_EQ(static_cast<unsigned char>(stl[third + 49]), 0xFFu);

    // A header text longer than the block keeps its first 80 bytes, and the
    // count and the records stay in place behind it.
    const std::string longUnit(100, 'u');
    list.unit = QString::fromStdString(longUnit);
    ASSERT_TRUE(list.writeSTL(QStringLiteral("longunit.stl"), false, 1.0, false));
    const std::string cut = readFile("longunit.stl");
    ASSERT_EQ(cut.size(), 84u + 3u * 50u);
    const std::string longHead = std::string("STL file by Tessaro ") + BuildInfo::releaseText() + ", build " +
                                 BuildInfo::revision() + ", unit = " + longUnit + "\n";
    EXPECT_EQ(cut.substr(0, 80), longHead.substr(0, 80));
    EXPECT_EQ(countOf(cut), 3u);
    // The triangle records must not depend on the header text at all.
    EXPECT_EQ(cut.substr(84), stl.substr(84));
}

TEST(MeshListTest, StlSplitByMaterialWritesOneFilePerMaterialWithFaces)
{
    MeshList<double> list;
    list.addMesh(strip(2, 3));
    list.addMesh(strip(1, 1));
    list.addMesh(strip(3, 3));
    ASSERT_TRUE(list.writeSTL(QStringLiteral("split.part.stl"), false, 1.0, true));
    // Parts 0 and 2 share material 3, so their 2 + 3 faces end up in one file and the count covers
    // both. The file name is again cut at the first dot.
    EXPECT_EQ(countOf(readFile("split_3.stl")), 5u);
    EXPECT_EQ(countOf(readFile("split_1.stl")), 1u);
    EXPECT_EQ(readFile("split_3.stl").size(), 84u + 5u * 50u);
    // Material 0 is not used by any part, so it gets no file, and nothing is written under the
    // plain name either.
    EXPECT_FALSE(std::filesystem::exists("split_0.stl"));
    EXPECT_FALSE(std::filesystem::exists("split.part.stl"));

    ASSERT_TRUE(list.writeSTL(QStringLiteral("splitascii.stl"), true, 1.0, true));
    const std::string three = readFile("splitascii_3.stl");
    // A solid keeps the part's index in the list, so this file holds solids 0 and 2. The line
    // break in the search text excludes the endsolid lines, where a blank follows the number.
    EXPECT_EQ(occurrences(three, "solid 0\n"), 1);
    EXPECT_EQ(occurrences(three, "endsolid 0 written by Tessaro"), 1);
    EXPECT_EQ(occurrences(three, "solid 2\n"), 1);
    EXPECT_EQ(occurrences(three, "solid 1\n"), 0);
    // The writer is named only after part 0, so the file that holds just part 1 does not name it.
    EXPECT_EQ(occurrences(readFile("splitascii_1.stl"), "endsolid 1 \n"), 1);
}

TEST(MeshListTest, VrmlWritesAShapePerPartInItsMaterialColour)
{
    MeshList<double> list;
    list.unit = QStringLiteral("mm");
    list.setColors({V(0.25, 0.5, 0.75)});
    list.addMesh(strip(1, 0));
    list.addMesh(std::make_unique<STMesh<double>>());
    list.getMesh(1)->material = 7;
    // A material without a colour is refused, naming it, and nothing is written.
    {
        testing::LogCapture log;
        EXPECT_FALSE(list.writeVRML(QStringLiteral("scene.wrl"), 1e-3));
        EXPECT_EQ(log.count("material 7 has no colour"), 1);
        EXPECT_FALSE(std::filesystem::exists("scene.wrl"));
    }
    // Eight entries, because material 7 is the index of the last one.
    std::vector<V> colours(8, V(1, 0, 0));
    colours[0] = V(0.25, 0.5, 0.75);
    list.setColors(colours);
    ASSERT_TRUE(list.writeVRML(QStringLiteral("scene.wrl"), 1e-3));
    const std::string text = readFile("scene.wrl");
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind(std::string("#VRML V2.0 utf8\n#written by Tessaro (") + BuildInfo::releaseText() +
                             ")\n#the scaling factor is 1.000000e-03, the unit is mm\nShape {\n",
                         0),
              0u);
    // The part without faces gets a shape too, in the colour of material 7.
    EXPECT_EQ(occurrences(text, "Shape {\n"), 2);
    EXPECT_EQ(occurrences(text, "diffuseColor 2.500000e-01 5.000000e-01 7.500000e-01"), 1);
    EXPECT_EQ(occurrences(text, "diffuseColor 1.000000e+00 0.000000e+00 0.000000e+00"), 1);
    // VRML indices start at 0 and -1 ends the polygon; it is the same corner order as 3, 1, 2 in
    // the OBJ file.
    EXPECT_EQ(occurrences(text, "      2, 0, 1, -1,\n"), 1);
}

TEST(MeshListTest, WritersReportFilesThatCannotBeOpened)
{
    // The default colour covers material 0, so the OBJ and VRML writers are not refused for a
    // missing colour and fail only because the folder does not exist.
    MeshList<double> list;
    list.addMesh(strip(1, 0));
    const QString missing = QStringLiteral("no-such-folder/out");
    EXPECT_FALSE(list.writeSTL(missing + QStringLiteral(".stl"), false, 1.0, false));
    EXPECT_FALSE(list.writeSTL(missing + QStringLiteral(".stl"), false, 1.0, true));
    EXPECT_FALSE(list.writeOBJ(missing + QStringLiteral(".obj"), 1.0));
    EXPECT_FALSE(list.writeVRML(missing + QStringLiteral(".wrl"), 1.0));
}

TEST(MeshListTest, MergeByMaterialJoinsPartsInFirstPlaceAndDropsEmptyOnes)
{
    MeshList<double> list;
    // The boxes are 1 wide and 3 apart, so the merged part shares no points: 2 * 12 faces and 2 *
    // 8 points.
    const double x[3] = {0, 3, 6};
    const std::uint16_t materials[3] = {2, 1, 2};
    for (int i = 0; i < 3; ++i) {
        auto part = createBoxMesh<double>(x[i], 0, 0, 1, 1, 1);
        part->material = materials[i];
        part->groupFacesByComponent();
        list.addMesh(std::move(part));
    }
    auto empty = std::make_unique<STMesh<double>>();
    empty->material = 4;
    list.addMesh(std::move(empty));
    EXPECT_EQ(list.getNumberOfFaceGroups(), 3u);
    list.mergeByMaterial();
    // Material 2 comes first because its first part did, and the empty part of material 4 is gone.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.getMesh(0)->material, 2);
    EXPECT_EQ(list.getMesh(0)->faceCount(), 24u);
    EXPECT_EQ(list.getMesh(0)->pointCount(), 16u);
    EXPECT_EQ(list.getMesh(1)->material, 1);
    EXPECT_EQ(list.getMesh(1)->faceCount(), 12u);
    // Fresh normals on the merged part: every face normal is a unit axis.
    for (const auto& f : list.getMesh(0)->faces)
        EXPECT_NEAR(std::abs(f.normal.x) + std::abs(f.normal.y) + std::abs(f.normal.z), 1.0, 1e-12);
    MeshList<double> none;
    none.mergeByMaterial();
    EXPECT_EQ(none.size(), 0u);
}

TEST(MeshListTest, SplitFilesRefuseMaterialsAboveFifteen)
{
    MeshList<double> list;
    list.addMesh(strip(1, 0));
    list.getMesh(0)->material = 16;
    testing::LogCapture log;
    // The material limit holds only when the file is split. The same list is written as a single
    // file at the end of this test.
    EXPECT_FALSE(list.writeSTL(QStringLiteral("big.stl"), false, 1.0, true));
    EXPECT_EQ(log.count("material 16 is above 15"), 1);
    EXPECT_FALSE(std::filesystem::exists("big_16.stl"));
    EXPECT_FALSE(list.writeOBJ(QStringLiteral("big.obj"), 1.0));  // and it has no colour
    EXPECT_TRUE(list.writeSTL(QStringLiteral("big.stl"), false, 1.0, false));
}

TEST(MeshListTest, ObjAndVrmlFilesAreReadByMeshioAndVtk)
{
    MeshList<double> list;
    list.setColors({V(1, 0, 0), V(0, 1, 0)});
    list.addMesh(createBoxMesh<double>(0, 0, 0, 1, 2, 3));
    auto sphere = createSphereMesh<double>(5, 0, 0, 1, 2);
    sphere->material = 1;
    list.addMesh(std::move(sphere));
    ASSERT_TRUE(list.writeOBJ(QStringLiteral("parts.obj"), 2.0));
    ASSERT_TRUE(list.writeVRML(QStringLiteral("parts.wrl"), 2.0));
    const QString dir = QString::fromStdString(testing::testDir().string());
    // Each reader check runs only where its Python module is installed; without it that part is
    // skipped and the test still passes.
    if (testing::pythonHas("meshio")) {
        bool ok = false;
        const std::string out = testing::runPython(R"(
import sys, io, meshio, numpy as np
# The face lines separate their indices by ", " as the format here has it;
# standard readers want blanks, so the commas go before meshio reads it.
text = open(sys.argv[1]).read()
lines = [l.replace(",", " ") if l.startswith("f ") else l for l in text.split("\n")]
open(sys.argv[1] + ".std.obj", "w").write("\n".join(lines))
m = meshio.read(sys.argv[1] + ".std.obj")
tri = np.concatenate([c.data for c in m.cells if c.type == "triangle"])
print(len(m.points), len(tri), "%.6f" % m.points[:, 0].max(), int(tri.max()))
)", {dir + QStringLiteral("/parts.obj")}, ok);
        ASSERT_TRUE(ok);
        // 8 + 66 points, 12 + 128 triangles, x up to 2 * 6, indices across both parts.
        EXPECT_EQ(QString::fromStdString(out).trimmed().toStdString(), "74 140 12.000000 73");
        EXPECT_NE(testing::readFile(testing::testDir() / "parts.mtl").find("newmtl 1\nKa 0.000000e+00 1.000000e+00"),
                  std::string::npos);
    }
    if (testing::pythonHas("vtk")) {
        bool ok = false;
        const std::string out = testing::runPython(R"(
import sys, vtk
imp = vtk.vtkVRMLImporter()
imp.SetFileName(sys.argv[1])
imp.Update()
actors = imp.GetRenderer().GetActors()
actors.InitTraversal()
polys = [actors.GetNextActor().GetMapper().GetInput().GetNumberOfPolys() for i in range(actors.GetNumberOfItems())]
print(" ".join(str(p) for p in polys))
)", {dir + QStringLiteral("/parts.wrl")}, ok);
        ASSERT_TRUE(ok);
        // One actor per part, in list order: the box with 12 triangles, then the level 2 sphere
        // with 128.
        EXPECT_EQ(QString::fromStdString(out).trimmed().toStdString(), "12 128");
    }
}

}  // namespace
}  // namespace tessaro
