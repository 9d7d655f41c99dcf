/*
 * Checks writeOrientationFile, which stores three angles for every voxel of a domain, reports
 * through flags which materials the objects cover, and returns error text when it refuses or is
 * cancelled. The helpers build cubes of unit voxels, boxes with known axes and uniform structures.
 * Expected angles come from the objects' own orientationAt and are compared, narrowed to float,
 * with the raw floats read back from the file. Files go to the working directory under relative
 * names and nothing here deletes them, so a test that expects no file needs a name that no other
 * test writes.
 */
#include "generators/objectediting/OrientationFile.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/VG.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/Domain.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace tessaro;

namespace {

namespace fs = std::filesystem;
using V = Vec3<double>;

// The default triple is also the expected value for a voxel that takes no object's angles, which
// the tests write as {}.
struct Angles
{
    double phi = 0;
    double theta = 0;
    double psi = 0;
};

// The point must lie inside the object. The checks are EXPECT because a function that returns a
// value cannot use ASSERT, so a failed lookup is recorded and the angles are still returned.
Angles anglesOf(const BaseTAD& object, const V& inside)
{
    Angles a;
    EXPECT_TRUE(object.orientationAt(inside, a.phi, a.theta, a.psi));
    // Turned objects only: a zero triple could not be told from "outside".
    EXPECT_GT(std::fabs(a.phi) + std::fabs(a.theta) + std::fabs(a.psi), 0.1);
    return a;
}

// The origin is 0 and the voxel length 1, so voxel i spans i to i + 1 with its centre at i + 0.5.
// The tests' voxel indices are chosen from those centres.
Domain cube(int n, const std::array<bool, 3>& periodic = {false, false, false})
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), n, n, n, 1.0, periodic);
    return d;
}

VG filled(int n, unsigned char material)
{
    VG grid;
    grid.resize(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                grid.set(x, y, z, material);
    return grid;
}

// The angle triples of a written file, x fastest.
std::vector<float> readAngles(const QString& name, int n)
{
    TufFile tof(name);
    // Entries that are not read stay at -1, so a failed or short read cannot pass for the zero
    // angles expected outside the objects.
    std::vector<float> values(std::size_t(3 * n * n * n), -1.0f);
    if (tof.open(TufFile::readMode) == nullptr) {
        ADD_FAILURE() << tof.getErrorMessage();
        return values;
    }
    // The read starts where open() left the file, so this also relies on open() stopping at the
    // first byte after the header.
    EXPECT_EQ(std::fread(values.data(), sizeof(float), values.size(), tof.getFile()), values.size());
    tof.close();
    return values;
}

void expectAngles(const std::vector<float>& values, int n, int x, int y, int z, const Angles& a)
{
    // Three floats per voxel, with x, y and z each from 0 to n - 1. For n = 10, voxel (3, 3, 3)
    // has number 333, so its triple starts at float 999.
    const std::size_t at = 3 * std::size_t(x + n * (y + n * z));
    EXPECT_FLOAT_EQ(values[at], float(a.phi)) << x << " " << y << " " << z;
    EXPECT_FLOAT_EQ(values[at + 1], float(a.theta)) << x << " " << y << " " << z;
    EXPECT_FLOAT_EQ(values[at + 2], float(a.psi)) << x << " " << y << " " << z;
}

// Its first axis along y, so its angles are not all zero.
BoxTAD turnedBox(const V& centre, double a, double b, double c)
{
    // The sizes follow the axes: a along y, b along z, and c along the remaining axis x. A box
    // about (1, 2, 2) with sizes 4, 4, 2 therefore spans 0 to 2 in x and 0 to 4 in y and z.
    return BoxTAD(centre, V(0, 1, 0), V(0, 0, 1), a, b, c, 0.0, 0);
}

} // namespace

TEST(OrientationFile, HeaderAndDataOfATenCube)
{
    const Domain domain = cube(10);
    BoxTAD box = turnedBox(V(5, 5, 5), 4, 4, 4);
    const VG structure = filled(10, 1);
    std::array<bool, 16> flags{};
    QString error;
    ASSERT_TRUE(writeOrientationFile({QStringLiteral("ten.tof"), 0, 0}, domain, {&box}, {1}, &structure, flags,
                                     error))
        << error.toStdString();
    // Success must leave the message untouched, here empty.
    EXPECT_EQ(error, QString());

    TufFile tof(QStringLiteral("ten.tof"));
    ASSERT_NE(tof.open(TufFile::readMode), nullptr) << tof.getErrorMessage();
    EXPECT_EQ(tof.getVersionTag(), "tof1");
    const std::pair<const char*, const char*> keys[] = {
        {"NameOfCreator", "Tessaro"},   {"Nx", "10"},
        {"Ny", "10"},                   {"Nz", "10"},
        {"VoxelLength", "1"},           {"NumberOfImages", "1"},
        {"NamesOfImages", "Orientation"}, {"EntriesOfImages", "3"},
        {"Image1:Names", "Phi,Theta,Psi"}, {"Image1:Meaning", "orientation"},
        {"Image1:Format", "Eul_AngZXZ"}, {"Image1:ReferenceSystem", "XYZ"},
        {"Image1:ObjectSystem", "TP1P2"}, {"Image1:Units", "1,1,1"},
        {"Image1:Types", "float,float,float"}, {"Image1:Grids", "center,center,center"},
    };
    for (const auto& [key, value] : keys)
        EXPECT_STREQ(tof.get(key, ""), value) << key;
    const auto headerLength = std::uintmax_t(tof.getHeaderLength());
    tof.close();
    // 10 * 10 * 10 voxels of 3 floats at 4 bytes make 12000, so nothing may follow the data.
    EXPECT_EQ(fs::file_size("ten.tof") - headerLength, 12000u);

    const std::vector<float> values = readAngles(QStringLiteral("ten.tof"), 10);
    const Angles a = anglesOf(box, V(5, 5, 5));
    // The box spans 3 to 7 on each axis. Centres 3.5 and 6.5 are inside, so voxels 3 and 6 are the
    // outermost covered ones; 2.5 is already outside.
    expectAngles(values, 10, 3, 3, 3, a);
    expectAngles(values, 10, 6, 6, 6, a);
    expectAngles(values, 10, 2, 5, 5, {});
    expectAngles(values, 10, 9, 9, 9, {});

    // Read as the solver's own reader would, from the layout alone: the keys
    // it needs in the header text, 12 bytes a voxel after HeaderLength, the
    // floats z outermost.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "python3 numpy is not installed";
    QProcess python;
    // The script opens ten.tof by its relative name, so the process must run in the test's working
    // directory. It prints two lines: the header values with the header length modulo 512 and the
    // data size, then four voxel triples. Nine significant digits are enough to restore a float
    // exactly.
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import re
import numpy as np
d = open('ten.tof', 'rb').read()
L = int(re.search(rb'HeaderLength (\d+)\n', d[:512]).group(1))
keys = dict(line.split(' ', 1) for line in d[:L].rstrip(b' \0').decode('latin-1').splitlines() if ' ' in line)
need = ['TufVersion', 'Nx', 'Ny', 'Nz', 'EntriesOfImages', 'Image1:Types', 'Image1:Format',
        'Image1:ReferenceSystem', 'Image1:ObjectSystem']
print(' '.join(keys.get(k, '-') for k in need), L % 512, len(d) - L)
a = np.frombuffer(d[L:], dtype='<f4').reshape(int(keys['Nz']), int(keys['Ny']), int(keys['Nx']), 3)
print(' '.join('%.9g' % v for v in list(a[3, 3, 3]) + list(a[6, 6, 6]) + list(a[5, 5, 2]) + list(a[9, 9, 9])))
)")});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The last two numbers say that the header is a whole number of 512-byte blocks and that 12000
    // bytes follow it.
    EXPECT_EQ(lines[0], QStringLiteral("tof1 10 10 10 3 float,float,float Eul_AngZXZ XYZ TP1P2 0 12000"));
    const QStringList read = lines[1].split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(read.size(), 12);
    // Same order as the script's output, whose indices run z, y, x: a[5, 5, 2] is voxel (2, 5, 5),
    // just outside the box.
    const double expected[] = {a.phi, a.theta, a.psi, a.phi, a.theta, a.psi, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(read[i].toFloat(), float(expected[i])) << i;
}

// Material mode 1 leaves the other materials' objects at zero angles and does
// not ask them for an orientation; any other mode takes every object.
TEST(OrientationFile, MaterialModeOneKeepsOnlyItsMaterial)
{
    const Domain domain = cube(6);
    BoxTAD low = turnedBox(V(1.5, 3, 3), 2, 2, 2);
    // Its axes differ from those of the low box, so angles taken from the wrong box would show.
    BoxTAD high(V(4.5, 3, 3), V(0, 0, 1), V(1, 0, 0), 2, 2, 2, 0.0, 0);
    const double h = 1.0;
    ConvexPolyhedronTAD plain(V(3, 5, 5), {{-h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h}, {-h, -h, h},
                                           {h, -h, h}, {-h, h, h}, {h, h, h}});
    ASSERT_FALSE(plain.providesOrientation());
    const Angles a = anglesOf(low, V(1.5, 3, 3));
    const Angles b = anglesOf(high, V(4.5, 3, 3));
    struct Case
    {
        // The id counts in mode 1 only: the case {2, 7} names a material no object has, and both
        // boxes still get their angles.
        int mode;
        int id;
        bool lowHasAngles;
        bool highHasAngles;
    } cases[] = {{1, 5, false, true}, {1, 2, true, false}, {0, 5, true, true}, {2, 7, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.id));
        std::array<bool, 16> flags{};
        QString error;
        // The polyhedron has no orientation and would make the write fail in a mode that takes
        // every object. In mode 1 its material 9 is never the chosen one, so the write must
        // succeed with it in the list.
        const bool withPlain = c.mode == 1;
        std::vector<const BaseTAD*> objects{&low, &high};
        std::vector<int> ids{2, 5};
        if (withPlain) {
            objects.push_back(&plain);
            ids.push_back(9);
        }
        ASSERT_TRUE(writeOrientationFile({QStringLiteral("mode.tof"), c.mode, c.id}, domain, objects, ids, nullptr,
                                         flags, error))
            << error.toStdString();
        const std::vector<float> values = readAngles(QStringLiteral("mode.tof"), 6);
        expectAngles(values, 6, 1, 3, 3, c.lowHasAngles ? a : Angles{});
        expectAngles(values, 6, 4, 2, 2, c.highHasAngles ? b : Angles{});
        // In mode 1 this voxel's centre (3.5, 5.5, 5.5) lies inside the polyhedron, which must
        // leave zeros; in the other modes no object is there.
        expectAngles(values, 6, 3, 5, 5, {});
    }
}

TEST(OrientationFile, ObjectWithoutOrientationIsRefusedBeforeWriting)
{
    const Domain domain = cube(4);
    BoxTAD box = turnedBox(V(1, 2, 2), 2, 2, 2);
    const double h = 0.8;
    ConvexPolyhedronTAD plain(V(3, 2, 2), {{-h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h}, {-h, -h, h},
                                           {h, -h, h}, {-h, h, h}, {h, h, h}});
    std::array<bool, 16> flags{};
    // Earlier text shows that the refusal appends its line to the message instead of replacing it.
    QString error = QStringLiteral("earlier\n");
    EXPECT_FALSE(writeOrientationFile({QStringLiteral("plain.tof"), 0, 0}, domain, {&box, &plain}, {1, 1}, nullptr,
                                      flags, error));
    EXPECT_EQ(error, QStringLiteral("earlier\nThe tad-object with type ") + plain.typeName()
                         + QStringLiteral(" does not provide an orientation.\n"));
    EXPECT_FALSE(fs::exists("plain.tof"));
}

TEST(OrientationFile, CancelStopsBeforeAnyFileIsWritten)
{
    const Domain domain = cube(4);
    BoxTAD box = turnedBox(V(2, 2, 2), 2, 2, 2);
    ProgressScope outer(QStringLiteral("outer"), 1);
    // The request is made while the outer scope is open and before the write starts.
    ProgressData::instance().requestCancel();
    std::array<bool, 16> flags{};
    QString error = QStringLiteral("earlier\n");
    EXPECT_FALSE(writeOrientationFile({QStringLiteral("cancelled.tof"), 0, 0}, domain, {&box}, {1}, nullptr, flags,
                                      error));
    // Unlike the refusal of an object without orientation, cancelling replaces the earlier text.
    EXPECT_EQ(error, QStringLiteral("The process was cancelled!"));
    EXPECT_FALSE(fs::exists("cancelled.tof"));
}

// flags[m]: every voxel of material m lies inside an object. Materials absent
// from the structure are covered; without a structure of the domain's size
// nothing is.
TEST(OrientationFile, FlagsTellWhichMaterialsTheObjectsCover)
{
    const Domain domain = cube(4);
    // Over x < 2; material 3 there, 4 at x = 2, 6 at x = 3 of which the
    // second box covers the slice y = 0 only.
    BoxTAD box = turnedBox(V(1, 2, 2), 4, 4, 2);
    BoxTAD strip = turnedBox(V(3.5, 0.5, 2), 1, 4, 1);
    VG structure = filled(4, 3);
    for (int z = 0; z < 4; ++z) {
        for (int y = 0; y < 4; ++y) {
            structure.set(2, y, z, 4);
            structure.set(3, y, z, 6);
        }
    }
    std::array<bool, 16> flags{};
    QString error;
    ASSERT_TRUE(writeOrientationFile({QStringLiteral("flags.tof"), 0, 0}, domain, {&box, &strip}, {1, 1},
                                     &structure, flags, error))
        << error.toStdString();
    // Material 3 lies wholly under the first box. Material 4 is under neither, and 6 has only 4 of
    // its 16 voxels under the strip, so partial cover counts as not covered.
    for (int m = 0; m < 16; ++m)
        EXPECT_EQ(flags[std::size_t(m)], m != 4 && m != 6) << m;

    const VG smaller = filled(3, 3);
    // The cast gives both list entries one type; a bare nullptr beside a pointer would not let the
    // loop deduce it.
    for (const VG* given : {static_cast<const VG*>(nullptr), &smaller}) {
        // Starting from true proves that the call itself clears the flags.
        flags.fill(true);
        ASSERT_TRUE(writeOrientationFile({QStringLiteral("flags.tof"), 0, 0}, domain, {&box}, {1}, given, flags,
                                         error));
        for (int m = 0; m < 16; ++m)
            EXPECT_FALSE(flags[std::size_t(m)]) << m;
    }
}

// A periodic object's voxels over the face are those of its image.
TEST(OrientationFile, VoxelsOverAPeriodicFaceTakeTheImagesAngles)
{
    // The box spans -1 to 1 in x, so half of it sticks out of the domain through the face x = 0.
    BoxTAD box = turnedBox(V(0, 2, 2), 2, 2, 2);
    const Angles a = anglesOf(box, V(0.5, 2, 2));
    struct Case
    {
        bool periodicX;
        Angles atUpperFace;
    } cases[] = {{true, a}, {false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.periodicX);
        const Domain domain = cube(4, {c.periodicX, true, true});
        std::array<bool, 16> flags{};
        QString error;
        ASSERT_TRUE(writeOrientationFile({QStringLiteral("wrap.tof"), 0, 0}, domain, {&box}, {1}, nullptr, flags,
                                         error))
            << error.toStdString();
        const std::vector<float> values = readAngles(QStringLiteral("wrap.tof"), 4);
        expectAngles(values, 4, 0, 1, 2, a);
        // Voxel 3 has its centre at 3.5, which a period of 4 maps to -0.5, inside the box. Without
        // periodicity in x no image reaches it and the angles stay zero.
        expectAngles(values, 4, 3, 1, 2, c.atUpperFace);
        // Centre 1.5 is beyond the box's face at x = 1, so the angles are zero in both cases.
        expectAngles(values, 4, 1, 1, 2, {});
        // The caller's domain keeps its periodicity.
        EXPECT_EQ(domain.periodic[0], c.periodicX);
    }
}
