/*
 * Puts voxel blocks of one or two voxels into the process-wide TS and checks what VGDrawable makes
 * of them: display quads, a binary STL file and a Gambit neutral file. The drawable gets only the
 * view state; it finds the structure through TS, so makeStructure must run before the calls that
 * need geometry. The export tests write into the current directory and read the bytes or lines
 * back. Two further groups need no structure: the chunk size for a driver's vertex limit and the
 * placement of the logo.
 */
#include "view/view3d/VGDrawable.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"
#include "view/view3d/VGDrawableState.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

class VGDrawableTest : public ::testing::Test
{
protected:
    // The structure in memory is one per process: start from none whatever
    // an earlier test left.
    void SetUp() override { TS::instance().deleteVG(); }
    void TearDown() override { TS::instance().deleteVG(); }

    // Calls material once per voxel with x running fastest and hands the finished grid over to TS,
    // which owns it from then on. The result is cast to unsigned char, so material numbers must
    // lie in 0 to 255.
    static void makeStructure(int nx, int ny, int nz, const std::function<int(int, int, int)>& material)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(material(x, y, z)));
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Declared in the fixture so that it outlives the drawable in a test body. The drawable
    // follows later changes of it, as the switch of wireFrame between two makeQuads calls shows.
    VGDrawableState state;
};

TEST_F(VGDrawableTest, WireFrameKeepsOneQuadPerVoxelFace)
{
    VGDrawable drawable(state);
    float lo[3];
    float hi[3];
    // The drawable may exist before a structure does; it then reports no box. The same object
    // finds the structure set afterwards, without being told.
    EXPECT_FALSE(drawable.getBoundingBox(lo, hi));
    makeStructure(2, 1, 1, [](int, int, int) { return 1; });
    ASSERT_TRUE(drawable.getBoundingBox(lo, hi));
    EXPECT_EQ(hi[0], 2.0f);
    EXPECT_EQ(hi[1], 1.0f);
    EXPECT_TRUE(drawable.isDirty());

    drawable.makeQuads();
    // Faces of equal material in one plane are merged: the 2x1x1 block has six flat sides and so
    // six quads.
    EXPECT_EQ(countQuads(drawable.quads()), 6u);
    state.wireFrame.set(true);
    drawable.makeQuads();
    // Unmerged, the two ends have one face each and the four long sides two each: 2 + 4 * 2 = 10.
    // The face between the two voxels is not counted, as both have the same material.
    EXPECT_EQ(countQuads(drawable.quads()), 10u);
    drawable.freeQuads();
    EXPECT_EQ(countQuads(drawable.quads()), 0u);
    state.wireFrame.set(false);
}

TEST_F(VGDrawableTest, StlOfOneVoxelHasTwelveTrianglesAroundTheCentre)
{
    makeStructure(1, 1, 1, [](int, int, int) { return 1; });
    VGDrawable drawable(state);
    const QString path = QDir::current().filePath(QStringLiteral("voxel.stl"));
    ASSERT_TRUE(drawable.writeStl(path, 1e-6));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Binary STL has an 80 byte header, a 4 byte count and 50 bytes per triangle, here 684 bytes.
    // This must be an ASSERT, because the code below copies from fixed offsets and would run past
    // the end of a shorter file.
    ASSERT_EQ(bytes.size(), 84 + 12 * 50);
    // Built from a plain char pointer, the array ends at the first zero byte, so only the title is
    // compared. It has 18 characters, and the 62 zero bytes checked next fill the header up to 80.
    EXPECT_EQ(QByteArray(bytes.constData()), QByteArray("Tessaro STL-Output"));
    EXPECT_EQ(bytes.mid(18, 62), QByteArray(62, '\0'));
    quint32 count = 0;
    std::memcpy(&count, bytes.constData() + 80, 4);
    EXPECT_EQ(count, 12u);
    float normalSum[3] = {0, 0, 0};
    for (int t = 0; t < 12; ++t) {
        float v[12];
        // Floats 0 to 2 are the normal, followed by three vertices of three floats. Records are 50
        // bytes apart, so the second starts at byte 134, which is not a multiple of four; memcpy
        // copes with that where a cast to float* would not.
        std::memcpy(v, bytes.constData() + 84 + t * 50, sizeof v);
        for (int k = 0; k < 3; ++k)
            normalSum[k] += v[k];
        // Corners 0 and 1 become -0.5 f and +0.5 f.
        for (int k = 3; k < 12; ++k)
            EXPECT_TRUE(v[k] == -5e-7f || v[k] == 5e-7f) << v[k];
        // The facet normal points along the axis on which its vertices agree.
        for (int axis = 0; axis < 3; ++axis)
            if (v[axis] != 0.0f) {
                EXPECT_EQ(v[3 + axis], v[6 + axis]);
                EXPECT_EQ(v[3 + axis], v[9 + axis]);
                // The cube is centred on the origin, so a facet on the positive side needs a
                // positive normal. This is what proves that the normals point outwards.
                EXPECT_EQ(v[3 + axis] > 0, v[axis] > 0);
            }
    }
    // Opposite sides cancel when each has the same number of triangles, so a missing or flipped
    // facet would leave a remainder.
    EXPECT_EQ(normalSum[0], 0.0f);
    EXPECT_EQ(normalSum[1], 0.0f);
    EXPECT_EQ(normalSum[2], 0.0f);

    // A copy for the reader check of the build, when it asks for one.
    if (const char* folder = std::getenv("TESSARO_STL_EXPORT_DIR")) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        ASSERT_TRUE(drawable.writeStl(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("voxel.stl")), 1e-6));
    }

    // The exporter does not create missing folders: it returns false and leaves nothing behind.
    EXPECT_FALSE(drawable.writeStl(QDir::current().filePath(QStringLiteral("missing/voxel.stl")), 1.0));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("missing/voxel.stl"))));
}

TEST_F(VGDrawableTest, NeutralFileHoldsNodesElementsAndOneGroupPerMaterial)
{
    // Two voxels of materials 1 and 2 side by side: six faces each, the
    // interface once in either list.
    makeStructure(2, 1, 1, [](int x, int, int) { return x + 1; });
    VGDrawable drawable(state);
    const QString path = QDir::current().filePath(QStringLiteral("voxels.neu"));
    ASSERT_TRUE(drawable.writeGambitNeutral(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("        CONTROL INFO 1.2.1"));
    EXPECT_EQ(lines[1], QStringLiteral("** GAMBIT NEUTRAL FILE"));
    // The title line is padded with blanks to 80 characters, and the comparison includes them.
    EXPECT_EQ(lines[2], QStringLiteral("GAMBIT mesh exported from Tessaro").leftJustified(80));
    EXPECT_EQ(lines[3], QStringLiteral("PROGRAM:             Tessaro     VERSION:   20"));
    // The time of writing changes from run to run, so only its form is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}  \\d\\d:\\d\\d:\\d\\d$")).match(lines[4]).hasMatch())
        << lines[4].toStdString();
    EXPECT_EQ(lines[5], QStringLiteral("     NUMNP     NELEM     NGRPS    NBSETS     NDFCD     NDFVL"));
    EXPECT_EQ(lines[6], QStringLiteral("        12        12         2         0         3         3"));
    EXPECT_EQ(lines[8], QStringLiteral("   NODAL COORDINATES 1.2.1"));
    // One end mark each for the control info, the nodes and the elements, and one for each of the
    // two material groups.
    EXPECT_EQ(lines.count(QStringLiteral("ENDOFSECTION")), 5);
    // 12 corners of the 2x1x1 block, 12 quadrilaterals, groups of 6.
    EXPECT_EQ(lines[9].split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 4);
    const int elements = lines.indexOf(QStringLiteral("      ELEMENTS/CELLS 1.2.1"));
    // Node lines take indices 9 to 20 and their end mark 21, so the element header stands at 22.
    // It is an ASSERT because indexOf gives -1 when the header is absent, and the next check
    // indexes from it.
    ASSERT_EQ(elements, 9 + 12 + 1);
    // Element number 1, Gambit's type 2 for a quadrilateral, and its 4 nodes.
    EXPECT_EQ(lines[elements + 1].split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 3),
              QStringList({"1", "2", "4"}));
    EXPECT_EQ(lines.filter(QStringLiteral("GROUP:")).size(), 2);
    EXPECT_TRUE(lines.filter(QStringLiteral("GROUP:")).at(0).contains(QStringLiteral("ELEMENTS:          6")));
    EXPECT_TRUE(lines.contains(QStringLiteral("                       Material2")));
}

TEST(VGDrawableChunkTest, DriverWithoutElementLimitGetsSmallChunksAndAWarning)
{
    // The warning is a message, not a debug line: it shows without debug output.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(VGDrawable::quadsPerChunk(0), 256);
    const std::string warning = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(warning, "VGDrawable::buildPerNormalDisplayLists(): Warning-: GL_MAX_ELEMENTS_VERTICES == 0 -> assuming "
                       "small default value, expect degraded performance!\n");

    ::testing::internal::CaptureStdout();
    // A quad has four vertices, so a limit of 4096 gives 1024 quads. A limit of 3 would give 0 by
    // division and is raised to 1, so a chunk is not empty.
    EXPECT_EQ(VGDrawable::quadsPerChunk(4096), 1024);
    EXPECT_EQ(VGDrawable::quadsPerChunk(3), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace tessaro

#include "view/view3d/Logo3D.h"

namespace tessaro {
namespace {

TEST(Logo3DTest, QuadKeepsThePictureAspectInItsCorner)
{
    // A view four times wider than high and a 2:1 logo: a third of the height.
    const QRectF right = Logo3D::quadRect(400, 100, 200, 100, 1);
    // A third of the height is 33.3 pixels; at 2:1 the logo is 66.7 pixels wide, a sixth of 400.
    // The rectangle is in fractions of the view, so flush right means a left edge at 1 - 1/6.
    EXPECT_NEAR(right.width(), 1.0 / 6.0, 1e-6);
    EXPECT_NEAR(right.height(), 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(right.left(), 5.0 / 6.0, 1e-6);
    EXPECT_NEAR(right.top(), 0.0, 1e-6);
    // A tall view: a third of the width, at the top left.
    const QRectF top = Logo3D::quadRect(100, 400, 200, 100, 2);
    EXPECT_NEAR(top.width(), 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(top.height(), 1.0 / 24.0, 1e-6);
    // Here y grows upwards, so QRectF::top(), the smaller y, is the lower edge of the logo. The
    // width is 33.3 pixels and the height 16.7, which is 1/24 of 400.
    EXPECT_NEAR(top.top(), 1.0 - 1.0 / 24.0, 1e-6);
}

}  // namespace
}  // namespace tessaro
