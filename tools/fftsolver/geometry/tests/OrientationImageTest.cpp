/*
 * Writes small orientation files and checks what EulerAnglesImage, StaticGeometry and
 * ImageWithOverlap make of them. The helpers build the files in two ways: through the TufFile
 * writer with float triples, or from header text and raw doubles, which lets a test spoil chosen
 * header lines. Angles are compared directly, or through rotationOf where different triples may
 * describe the same rotation. Later tests take the angles through a geometry with resampling and
 * out to a VTI file. File names are fixed and relative to the working directory, so two runs of
 * the program must not share one.
 */
#include "tools/fftsolver/geometry/EulerAnglesImage.h"
#include "tools/fftsolver/geometry/ImageWithOverlap.h"
#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/tensors/EulerAngleSet.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "tools/fftsolver/images/tests/FatalExit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tessaro::fft {
namespace {

// The matrix is 4 x 4 and stored row by row, so the rotation sits at 0-2, 4-6 and 8-10; the fourth
// column and the fourth row are left out. Comparing these nine numbers avoids comparing angles,
// which are not unique.
std::array<double, 9> rotationOf(const EulerAngleSet& e)
{
    const auto m = e.toHomogeneousMatrix();
    return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
}

// Angles of voxel (x, y, z) of the test files: distinct and away from the
// repeated axis' singular positions.
std::array<double, 3> anglesAt(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    // The middle angle depends on y alone: the files here have y of 0 or 1, which gives 0.4 or
    // 0.6, well between 0 and pi. Voxel (2, 1, 1) gets (0.5, 0.6, -0.35).
    return {0.3 + 0.1 * double(x), 0.4 + 0.2 * double(y), -0.5 + 0.15 * double(z)};
}

// An orientation file as the desktop writes it: float triples, Z-X-Z.
void writeDesktopTof(const std::string& path, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    TufFile file(path);
    // ASSERT macros return from this helper only, which is why it is void; a failure is recorded,
    // but the calling test goes on.
    ASSERT_NE(file.openTyped(0, "TOF1"), nullptr);
    TufStructArray triple;
    triple.addField<float>("Phi", "1");
    triple.addField<float>("Theta", "1");
    triple.addField<float>("Psi", "1");
    std::vector<float> values;
    // x runs fastest and the three angles of a voxel lie side by side, the same order the
    // hand-made files below use.
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                for (double a : anglesAt(x, y, z))
                    values.push_back(float(a));
    auto writer = file.makeImageWriter("Orientation", {triple}, nx, ny, nz, {"center"}, true);
    writer->setMeaning("orientation");
    writer->setFormat("Eul_AngZXZ");
    writer->write(nx * ny * nz, {values.data()});
    writer->updateFileHeader();
    StringMap systems;
    // The header keys carry the Image1 prefix because the systems belong to the first image of the
    // file. They are set after the image is written and before close, whose result shows whether
    // the file was finished.
    systems.put("Image1:ReferenceSystem", "XYZ");
    systems.put("Image1:ObjectSystem", "TP1P2");
    file.setHeader(systems);
    ASSERT_TRUE(file.close());
}

// A hand-made file: header lines as given, padded to headerLength, then
// the doubles.
void writeRawTof(const std::string& path, const std::string& headerLines, std::uint64_t headerLength,
                 const std::vector<double>& data)
{
    std::string header = headerLines;
    // resize pads with zero bytes but would also cut a longer text, so headerLines must not exceed
    // headerLength; the headers built here stay well below 256 bytes.
    header.resize(headerLength, '\0');
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * sizeof(double)));
}

// By default the header describes 2 x 1 x 1 voxels, so the matching data are six doubles. Types
// and entries are separate arguments so that a test can make them disagree with each other or with
// the data.
std::string doubleHeader(const std::string& format, int nx = 2, const std::string& types = "double,double,double",
                         const std::string& entries = "3")
{
    return "HeaderLength 256\nNx " + std::to_string(nx) + "\nNy 1\nNz 1\nEntriesOfImages " + entries +
           "\nImage1:Types " + types + "\nImage1:Format " + format +
           "\nImage1:ReferenceSystem XYZ\nImage1:ObjectSystem TP1P2\n";
}

// Takes the same file through the reader twice, once keeping three angles and once two. The
// expected X-Z-X angles come from the rotation matrix of the stored Z-X-Z triple, so the test
// checks a change of angle convention and not a plain copy.
TEST(OrientationImageTest, DesktopFileReadsAsXzxAnglesOfTheSameRotations)
{
    writeDesktopTof("o.tof", 3, 2, 2);
    for (bool two : {false, true}) {
        EulerAnglesImage image("EulerAnglesImage");
        image.readOrientationFile("o.tof", 3, two);
        ASSERT_EQ(image.getComponents(), two ? 2u : 3u);
        ASSERT_EQ(image.getExtentX(), 3u);
        EXPECT_EQ(image.fullExtentX(), 3u);
        for (std::uint64_t x = 0; x < 3; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 2; ++z) {
                    const auto stored = anglesAt(x, y, z);
                    // The casts repeat the rounding the file has already applied. 0.3 as a float
                    // is off by about 1e-8, far more than the 1e-12 allowed below.
                    const EulerAngleSet zxz(static_cast<float>(stored[0]), static_cast<float>(stored[1]), static_cast<float>(stored[2]),
                                            kEulerOrderZXZStatic);
                    const EulerAngleSet xzx(zxz.toHomogeneousMatrix(), kEulerOrderXZXStatic);
                    EXPECT_NEAR(image.at(0, x, y, z), xzx.angles[0], 1e-12);
                    EXPECT_NEAR(image.at(1, x, y, z), xzx.angles[1], 1e-12);
                    // With two components there is no third angle to read, so the rotation cannot
                    // be rebuilt and only the two stored angles are checked.
                    if (two)
                        continue;
                    // Closes the circle: the three angles as read must give the rotation that was
                    // written, whichever equivalent triple was chosen.
                    const EulerAngleSet read(image.at(0, x, y, z), image.at(1, x, y, z), image.at(2, x, y, z),
                                             kEulerOrderXZXStatic);
                    const auto a = rotationOf(read), b = rotationOf(zxz);
                    for (int i = 0; i < 9; ++i)
                        EXPECT_NEAR(a[i], b[i], 1e-6) << x << y << z << i;
                }
    }
}

// Goes from angles to a matrix and back for four axis orders, then pins down the matrix layout
// with one rotation simple enough to work out by hand.
TEST(OrientationImageTest, RotationMatrixAndAnglesAreInverse)
{
    for (int order : {kEulerOrderZXZStatic, kEulerOrderXZXStatic, 0, 1}) {
        const EulerAngleSet e(0.7, 1.1, -0.4, order);
        // Odd orders may come back as the equivalent triple (a + pi, -b,
        // c + pi): the rotation is what must agree.
        const EulerAngleSet back(e.toHomogeneousMatrix(), order);
        const auto a = rotationOf(back), b = rotationOf(e);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-12) << order;
        // For this order the middle angle must come back unchanged and not as -1.1, the other
        // triple of the same rotation.
        if (order == kEulerOrderZXZStatic) {
            EXPECT_NEAR(back.angles[1], 1.1, 1e-12);
        }
    }
    // Z-X-Z static with only the first angle: a rotation about z.
    const auto m = EulerAngleSet(0.5, 0.0, 0.0, kEulerOrderZXZStatic).toHomogeneousMatrix();
    EXPECT_NEAR(m[0], std::cos(0.5), 1e-15);
    // Row 1, column 0 holds +sin(0.5). This fixes both the row-by-row storage and the sense of
    // rotation; a transposed matrix would have -sin(0.5) here.
    EXPECT_NEAR(m[4 * 1 + 0], std::sin(0.5), 1e-15);
    EXPECT_NEAR(m[10], 1.0, 1e-15);
    EXPECT_EQ(m[15], 1.0);
}

TEST(OrientationImageTest, DoubleXzxIsStoredAsItStandsAndHalfResolutionCoversTheSlab)
{
    // Six doubles make two triples, (1, 2, 3) for voxel 0 and (4, 5, 6) for voxel 1. The component
    // is the first index of at, so at(2, 1, 0, 0) is 6.
    writeRawTof("d.tof", doubleHeader("XZX"), 256, {1, 2, 3, 4, 5, 6});
    EulerAnglesImage image("e");
    image.readOrientationFile("d.tof", 2, false);
    EXPECT_EQ(image.at(2, 1, 0, 0), 6.0);
    EXPECT_EQ(image.at(0, 0, 0, 0), 1.0);
    // A solver grid twice as fine along x still maps onto the file's columns.
    EulerAnglesImage coarse("e");
    // The solver has 4 columns and the file 2; the image keeps the file's extent of 2 and is not
    // stretched.
    coarse.readOrientationFile("d.tof", 4, false);
    EXPECT_EQ(coarse.getExtentX(), 2u);
    EXPECT_EQ(coarse.offsetX(), 0u);
    // Two entries only decide the type word count; triples are still read.
    writeRawTof("two.tof", doubleHeader("XZX", 2, "double,double", "2"), 256, {1, 2, 3, 4, 5, 6});
    EulerAnglesImage pairs("e");
    pairs.readOrientationFile("two.tof", 2, false);
    // Voxel 1 starts with 4, the fourth double. Had the two entries set the stride, it would start
    // with 3.
    EXPECT_EQ(pairs.at(0, 1, 0, 0), 4.0);
    // Without a HeaderLength line the header is the first 512 bytes.
    std::string noLength = doubleHeader("XZX").substr(std::string("HeaderLength 256\n").size());
    // The text is padded to 512 bytes here, so the doubles start exactly where the default header
    // ends. The second triple is (10, 11, 12) and its middle angle is 11.
    writeRawTof("h.tof", noLength, 512, {7, 8, 9, 10, 11, 12});
    EulerAnglesImage defaulted("e");
    defaulted.readOrientationFile("h.tof", 2, false);
    EXPECT_EQ(defaulted.at(1, 1, 0, 0), 11.0);
}

// Each file has its own defect and must end the program with the text listed beside it. The files
// are written first, so the table below holds only names and messages.
TEST(OrientationImageTest, BrokenFilesAreFatalWithTheirTexts)
{
    // The types and the format are judged together: floats marked XZX are refused here and doubles
    // marked Eul_AngZXZ in the next file, while the opposite pairings are read in the tests above.
    writeRawTof("fz.tof", doubleHeader("XZX", 2, "float,float,float"), 256, {1, 2, 3});
    writeRawTof("ez.tof", doubleHeader("Eul_AngZXZ"), 256, {1, 2, 3, 4, 5, 6});
    // Four of the six doubles are there, so reading must fail inside the second triple.
    writeRawTof("short.tof", doubleHeader("XZX"), 256, {1, 2, 3, 4});
    writeRawTof("sys.tof",
                "HeaderLength 256\nNx 1\nNy 1\nNz 1\nEntriesOfImages 3\nImage1:Types double,double,double\n"
                "Image1:Format XZX\nImage1:ReferenceSystem XY\nImage1:ObjectSystem TP1P2\n",
                256, {1, 2, 3});
    // A line with two values after Ny does not count as an Ny line, so the message says the
    // keyword was not found.
    writeRawTof("nony.tof", "HeaderLength 256\nNx 1\nNy 1 2\nNz 1\n", 256, {});
    writeRawTof("badnx.tof", "HeaderLength 256\nNx abc\nNz 1\n", 256, {});
    writeRawTof("type.tof", doubleHeader("XZX", 2, "int,int,int"), 256, {});
    writeRawTof("zero.tof", doubleHeader("XZX", 0), 256, {});
    writeRawTof("neg.tof", "HeaderLength -5\nNx 1\n", 256, {});
    const struct
    {
        const char* file;
        const char* text;
    } cases[] = {
        {"missing.tof", "File missing.tof can not be opened"},
        {"fz.tof", "not implemented orientation format: XZX"},
        {"ez.tof", "not implemented orientation format: Eul_AngZXZ"},
        {"short.tof", "Failed to read the file short.tof"},
        {"sys.tof", "not implemented combination of reference and object system: XY - TP1P2"},
        {"nony.tof", "Keyword Ny not found in the header"},
        {"badnx.tof", "Keyword Ny not found in the header"},
        {"type.tof", "unknown data type in tof file: int,int,int"},
        {"zero.tof", "Failed to read the file zero.tof"},
        {"neg.tof", "Failed to read the file neg.tof"},
    };
    for (const auto& c : cases) {
        // A new image for each case keeps one refused file from influencing the next.
        EulerAnglesImage image("e");
        EXPECT_FATAL_EXIT(image.readOrientationFile(c.file, 2, false), c.text) << c.file;
    }
}

// One voxel whose angles take 16 bytes each. The three values have exact double and binary128
// forms, so narrowing them loses nothing and exact comparison is right.
TEST(OrientationImageTest, QuadrupleValuesAreBinary128)
{
    std::string header = doubleHeader("XZX", 1, "quadruple,quadruple,quadruple");
    header.resize(256, '\0');
    std::ofstream out("q.tof", std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    for (__float128 v : {__float128(0.25), __float128(-1.5), __float128(2.0)})
        out.write(reinterpret_cast<const char*>(&v), sizeof v);
    // The stream must be closed before reading, as its buffer may still hold the data until then.
    out.close();
    EulerAnglesImage image("e");
    image.readOrientationFile("q.tof", 1, false);
    EXPECT_EQ(image.at(0, 0, 0, 0), 0.25);
    EXPECT_EQ(image.at(1, 0, 0, 0), -1.5);
    EXPECT_EQ(image.at(2, 0, 0, 0), 2.0);
}

// A geometry over a 4 x 2 x 2 structure whose colour is 1 for x < 2 and 2
// beyond, solved on the grid nx x 2 x 2.
std::unique_ptr<StaticGeometry> geometryOf(std::uint64_t solverNx)
{
    // The structure goes through a .tst file because the geometry reads its voxels from disk.
    // Output is captured around the reading and resampling to keep the test log short.
    ColorImage<unsigned char> s(4, 2, 2, 1.0, "s", 0);
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                s.at(x, y, z) = x < 2 ? 1 : 2;
    std::filesystem::create_directories("run");
    s.exportTst("run/s.tst");
    ::testing::internal::CaptureStdout();
    auto g = std::make_unique<StaticGeometry>();
    g->readOriginalVoxelImage("run/", "s.tst", 0, "None", 1);
    // Four columns equal the structure's own size, so nothing is resampled; any other nx goes
    // through the naive mode.
    g->resample(solverNx, 2, 2, solverNx == 4 ? "None" : "Naive");
    ::testing::internal::GetCapturedStdout();
    return g;
}

// Each value spells out its place as 100 x + 10 y + z + 0.1 c, so a wrong index shows in the
// number itself: 310.1 is component 1 of voxel (3, 1, 0).
std::vector<double> fileAngles()
{
    std::vector<double> data;
    for (std::uint64_t z = 0; z < 2; ++z)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t x = 0; x < 4; ++x)
                for (int c = 0; c < 3; ++c)
                    data.push_back(100.0 * double(x) + 10.0 * double(y) + double(z) + 0.1 * c);
    return data;
}

TEST(OrientationImageTest, GeometryReadsAndResamplesWithTheFlaggedColours)
{
    std::filesystem::create_directories("src");
    writeRawTof("src/o.tof",
                "HeaderLength 256\nNx 4\nNy 2\nNz 2\nEntriesOfImages 3\nImage1:Types double,double,double\n"
                "Image1:Format XZX\nImage1:ReferenceSystem XYZ\nImage1:ObjectSystem TP1P2\n",
                256, fileAngles());
    {
        auto g = geometryOf(4);
        // The file name is taken relative to run/, and the call leaves a copy of the file there,
        // as the next check shows.
        g->readEulerAngles({{2, true}}, "../src/o.tof", "run/", false);
        EXPECT_TRUE(std::filesystem::exists("run/o.tof"));
        EXPECT_EQ(g->eulerAnglesImage().label(), "EulerAnglesImage");
        EXPECT_EQ(g->eulerAnglesImage().at(1, 3, 1, 0), 310.1);
    }
    {
        // Half the columns: target x covers file columns 2x and 2x + 1; only
        // colour 2 (x >= 2) is flagged, so target 0 keeps zeros and target 1
        // takes column 2.
        auto g = geometryOf(2);
        // Reads the copy that the first block left in run/, so the blocks must keep their order. A
        // colour listed with false is treated as not flagged.
        g->readEulerAngles({{2, true}, {1, false}}, "o.tof", "run/", false);
        const auto& e = g->eulerAnglesImage();
        EXPECT_EQ(e.label(), "EulerAnglesImage");
        ASSERT_EQ(e.getExtentX(), 2u);
        EXPECT_EQ(e.at(0, 0, 1, 1), 0.0);
        // Column 2 of the file at y = 1, z = 1 holds 200 + 10 + 1 = 211; an average with column 3
        // would give 261.
        EXPECT_EQ(e.at(0, 1, 1, 1), 211.0);
        EXPECT_EQ(e.at(2, 1, 0, 1), 201.2);
    }
    {
        auto g = geometryOf(4);
        EXPECT_FATAL_EXIT(g->readEulerAngles({}, "", "run/", false),
                          "Orientation file \\(\\*.tof\\) not specified but necessary for anisotropic material "
                          "parameters.");
    }
}

TEST(OrientationImageTest, WrittenAnglesPadMissingOnesWithZero)
{
    // Two components for 2 x 1 x 1 voxels, all starting at 0.0. Only voxel 1 gets both angles, so
    // its padded third one can be told apart below.
    EulerAnglesImage two(2, 2, 1, 1, 0.0, "e");
    two.at(0, 1, 0, 0) = 0.5;
    two.at(1, 1, 0, 0) = 0.25;
    two.setThirdAngle(1, 0, 0, 9.0);  // no third angle: nothing happens
    two.setFirstAngle(0, 0, 0, 0.125);
    {
        // The block ends the writer's life before the file is opened for reading further down.
        VtiWriter writer("angles.vti", false, false, 2, 1, 1);
        two.write(writer);
        writer.announceExport();
    }
    // The value is the data cell's, whatever output cell shows it.
    VtiWriter fine("fine.vti", false, false, 2, 1, 1);
    fine.setGrid(4, 1, 1);
    two.write(fine);
    // Starting from -1 shows that the third value is really written as 0 and not just left alone.
    double values[3] = {-1.0, -1.0, -1.0};
    // The first three indices name the data cell and the last three the output cell. Data cell 1
    // is asked for together with output cell 0, so using the wrong set would return voxel 0's
    // 0.125.
    fine.fields().at(0).valueAt(1, 0, 0, 0, 0, 0, values);
    EXPECT_EQ(values[0], 0.5);
    EXPECT_EQ(values[1], 0.25);
    EXPECT_EQ(values[2], 0.0);
    std::ifstream in("angles.vti");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Name=\"EulerAngles\""), std::string::npos);
    EXPECT_NE(text.find("NumberOfComponents=\"3\""), std::string::npos);
    EXPECT_EQ(two.at(0, 0, 0, 0), 0.125);
}

// With a single process the slab is the entire source, so the needed range is covered without any
// columns from neighbours.
TEST(OrientationImageTest, OneProcessReadsTheSourceItself)
{
    Image<unsigned char> source(1, 6, 2, 3, "src");
    for (std::uint64_t x = 0; x < 6; ++x)
        source.at(x, 1, 2) = static_cast<unsigned char>(10 + x);
    const Image<unsigned char> target(1, 4, 2, 3, "target");
    // The source has 6 columns for 4 target columns, a ratio of 3/2. The two ones widen the target
    // range by a column on each side; at the lower end it stays at 0.
    const ImageWithOverlap overlap(source, target, ImageWithOverlap::Ratio(3, 2), 1, 1);
    EXPECT_EQ(overlap.needStart(), 0u);
    EXPECT_EQ(overlap.needEnd(), 6u);  // ceil(5 * 3/2) = 8, capped at the source
    EXPECT_EQ(overlap.overlapBefore().size(), 0u);
    EXPECT_EQ(overlap.overlapAfter().size(), 0u);
    for (std::uint64_t x = 0; x < 6; ++x)
        EXPECT_EQ(*overlap.at(x, 1, 2), 10 + x);
    std::uint64_t s = 0, e = 0;
    // Three target columns at ratio 3 with no widening need exactly source columns 0 to 8; the end
    // is exclusive.
    ImageWithOverlap::neededRange(0, 9, 3, ImageWithOverlap::Ratio(3), 0, 0, s, e);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(e, 9u);
}

}  // namespace
}  // namespace tessaro::fft
