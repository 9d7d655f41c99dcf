/*
 * Writes facet groups as STL and a mesh list as OBJ, then reads the files back from disk and
 * checks their bytes or text. Small generated triangles and boxes keep the expected sizes, labels
 * and counts easy to work out by hand. Each test also writes into a folder that does not exist and
 * expects the writer to return false.
 */
#include "modules/export/cad/MeshFiles.h"

#include "core/testsupport/TestDir.h"
#include "structure/mesh/MeshFactory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <sstream>

namespace tessaro {
namespace {

using V = Vec3<double>;

// A file that cannot be opened gives an empty array, so a missing output shows up as a failed
// comparison in the caller.
QByteArray content(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString testFile(const char* name)
{
    return QString::fromStdString((testing::testDir() / name).string());
}

FacetList triangles(int n)
{
    FacetList list;
    for (int i = 0; i < n; ++i)
        list.push_back(makeFacet(V(i, 0, 0), V(i + 1, 0, 0), V(i, 1, 0)));
    return list;
}

// Binary records are 50 bytes after the 84-byte head; the label closes each.
std::vector<int> labels(const QByteArray& stl)
{
    std::vector<int> out;
    // Each label is read low byte first. The casts to unsigned char keep bytes from 0x80 up from
    // being sign-extended, and the bound skips a record cut off before its label.
    for (int at = 84 + 48; at + 1 < stl.size(); at += 50)
        out.push_back(static_cast<unsigned char>(stl[at]) | static_cast<unsigned char>(stl[at + 1]) << 8);
    return out;
}

TEST(MeshFilesTest, FacetGroupsKeepTheirLabelsInOneFile)
{
    FacetGroups groups;
    // The empty middle group adds no record, so label 4 must not appear: two facets with 3, then
    // one with 5.
    groups.groups = {triangles(2), FacetList(), triangles(1)};
    groups.labels = {3, 4, 5};
    const QString path = testFile("groups.stl");
    ASSERT_TRUE(writeFacetGroupsSTL(groups, path, false, 1.0, QStringLiteral("mm")));
    EXPECT_TRUE(groups.groups.empty());
    const QByteArray stl = content(path);
    ASSERT_EQ(stl.size(), 84 + 3 * 50);
    // Byte 80 is the low byte of the facet count that ends the head.
    EXPECT_EQ(stl[80], 3);
    EXPECT_EQ(labels(stl), (std::vector<int>{3, 3, 5}));

    FacetGroups unlabelled;
    unlabelled.groups = {triangles(1), triangles(1)};
    ASSERT_TRUE(writeFacetGroupsSTL(unlabelled, path, false, 1.0, QStringLiteral("mm")));
    EXPECT_EQ(labels(content(path)), (std::vector<int>{0xFFFF, 0xFFFF}));

    FacetGroups ascii;
    ascii.groups = {triangles(1)};
    ASSERT_TRUE(writeFacetGroupsSTL(ascii, path, true, 1000.0, QStringLiteral("mm")));
    const QByteArray text = content(path);
    EXPECT_TRUE(text.startsWith("solid 0\n"));
    // The corner (1, 0, 0) times the scale 1000; the exponent is expected with three digits.
    EXPECT_TRUE(text.contains("vertex 1.000000e+003 0.000000e+000 0.000000e+000\n")) << text.constData();
    EXPECT_TRUE(text.endsWith(", unit = mm\n")) << text.constData();
    EXPECT_FALSE(writeFacetGroupsSTL(ascii, testFile("no/such/folder.stl"), false, 1.0, QStringLiteral("m")));
}

TEST(MeshFilesTest, ObjFacesAreBlankSeparatedAndNumberedThroughTheFile)
{
    MeshList<double> list;
    list.setColors({V(1, 0, 0), V(0, 0.5, 1)});
    list.addMesh(std::make_unique<STMesh<double>>());
    list.addMesh(createBoxMesh<double>(0, 0, 0, 1, 1, 1));
    auto second = createBoxMesh<double>(2, 0, 0, 1, 1, 1);
    // Selects the second colour, (0, 0.5, 1), which the Ka line checked below must carry.
    second->material = 1;
    list.addMesh(std::move(second));
    const QString path = testFile("two part.v1.obj");
    ASSERT_TRUE(writeObjFile(list, path, 2.0));
    // The blank becomes an underscore and everything from the first dot on is dropped, ".v1"
    // included.
    EXPECT_EQ(objMaterialLibraryName(path), QStringLiteral("two_part.mtl"));
    const QByteArray obj = content(path);
    EXPECT_TRUE(obj.contains("\nmtllib two_part.mtl\n"));
    std::istringstream lines(obj.toStdString());
    std::string line;
    int vertices = 0, faces = 0, highest = 0, objects = 0;
    while (std::getline(lines, line)) {
        // rfind at position 0 tests for a prefix; the blank in it keeps out longer keywords such
        // as "vn".
        vertices += line.rfind("v ", 0) == 0;
        objects += line.rfind("o ", 0) == 0;
        if (line.rfind("f ", 0) == 0) {
            ++faces;
            EXPECT_EQ(line.find(','), std::string::npos) << line;
            std::istringstream numbers(line.substr(2));
            int n = 0;
            while (numbers >> n)
                highest = std::max(highest, n);
        }
    }
    // Two, not three: the mesh without faces gets no object line.
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(vertices, 16);
    EXPECT_EQ(faces, 24);
    // Two boxes of 8 vertices; numbering that restarted for each object would stop at 8.
    EXPECT_EQ(highest, 16);
    const QByteArray mtl = content(testFile("two_part.mtl"));
    EXPECT_TRUE(mtl.contains("newmtl 1\nKa 0.000000e+00 5.000000e-01 1.000000e+00\n")) << mtl.constData();
    EXPECT_FALSE(writeObjFile(list, testFile("no/such/folder.obj"), 1.0));
}

}  // namespace
}  // namespace tessaro
