/*
 * Compares the text that objects write as VRML and as solid-model records with exact expected
 * strings. Each writer runs through written(), which hands it an open file and returns what
 * arrived there. Besides the numbers, the tests check which objects offer a format at all and that
 * a failed write is reported.
 */
#include "structure/objects/BoxTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/objects/SphereTAD.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace tessaro {
namespace {

using V = Vec3<double>;

// What a writer puts into a file, read back as text.
std::string written(const std::function<bool(std::FILE*)>& write, bool* ok = nullptr)
{
    // Every call reuses this file, and mode "w" empties it, so the text returned comes from one
    // writer alone. Closing before reading matters, because stdio may still hold the last output
    // in its buffer.
    const auto path = testing::testDir() / "records.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    const bool result = write(file);
    std::fclose(file);
    if (ok != nullptr)
        *ok = result;
    return testing::readFile(path);
}

// The colour 1, 0, 0.5 reappears as diffuseColor. The last argument is a length scale that acts on
// both position and radius: with 1000, the radius 0.5 is written as 500.
TEST(SolidRecords, SphereBlockAndRecords)
{
    const SphereTAD sphere(V(1, 2, 3), 0.5);
    ASSERT_TRUE(sphere.canWriteVrml());
    bool ok = false;
    EXPECT_EQ(written([&](std::FILE* f) { return sphere.writeVrml(f, 1, 0, 0.5, 3, 1.0); }, &ok),
              "Transform {\n  translation 1.000000e+00 2.000000e+00 3.000000e+00\n  children [\n    Shape {\n"
              "      geometry Sphere { radius 5.000000e-01 }\n      appearance Appearance {\n"
              "        material Material { diffuseColor 1.000000e+00 0.000000e+00 5.000000e-01 }\n      }\n"
              "    }\n  ]\n}\n\n");
    EXPECT_TRUE(ok);
    const std::string scaled = written([&](std::FILE* f) { return sphere.writeVrml(f, 1, 1, 1, 0, 1000.0); });
    EXPECT_NE(scaled.find("  translation 1.000000e+03 2.000000e+03 3.000000e+03\n"), std::string::npos);
    EXPECT_NE(scaled.find("radius 5.000000e+02"), std::string::npos);

    // Passed by reference and advanced by the writer, here from 0 to 11.
    unsigned long next = 0;
    const std::string records = written([&](std::FILE* f) { return sphere.writeSolidModel(2, 5, next, f); });
    EXPECT_EQ(next, 11u);
    EXPECT_EQ(records.substr(0, records.find('\n') + 1),
              " 12 2 10 0 0 0 0 0 0 1e3 1e-8 0 2 0 1 0 1 1 5 10 0 0 0 0 0 0 0 0 0\n");
    EXPECT_NE(records.find(" 53 10 0 0 0 0 0 0 +1.000000e+00 2.000000e+00 3.000000e+00 5.000000e-01 0 0 1 1 0 0\n"),
              std::string::npos);
    EXPECT_FALSE(HollowSphereTAD(V(0, 0, 0), 2, 1).canWriteVrml());
    EXPECT_FALSE(EllipsoidTAD().canWriteSolidModel());

    // A write that fails is reported.
    std::FILE* full = std::fopen("/dev/full", "w");
    // The device exists on Linux, where it opens normally but refuses the data; elsewhere this
    // part is skipped. Such a short text fits in the stdio buffer, so the error appears only once
    // the buffer is flushed.
    if (full != nullptr) {
        EXPECT_FALSE(sphere.writeVrml(full, 1, 1, 1, 0, 1.0));
        std::fclose(full);
    }
}

TEST(SolidRecords, OrientedPrimitivesAndMeshes)
{
    // The semi-axes 2, 1 and 0.5 are written as factors of the largest, 1, 0.5 and 0.25. With the
    // axes along x and y the outer rotation is written too, with angle 0.
    const EllipsoidTAD along(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 2, 1, 0.5);
    const std::string e = written([&](std::FILE* f) { return along.writeVrml(f, 1, 1, 1, 0, 1.0); });
    EXPECT_NE(e.find("  rotation 1.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00\n"), std::string::npos);
    EXPECT_NE(e.find("      scale 1.000000e+00 5.000000e-01 2.500000e-01\n"), std::string::npos);
    // A2 = -z needs the inner turn about x by -pi/2, not +pi/2.
    const EllipsoidTAD flipped(V(0, 0, 0), V(1, 0, 0), V(0, 0, -1), 2, 1, 0.5);
    const std::string n = written([&](std::FILE* f) { return flipped.writeVrml(f, 1, 1, 1, 0, 1.0); });
    EXPECT_NE(n.find("      rotation 1.000000e+00 0.000000e+00 0.000000e+00 -1.570796e+00\n"), std::string::npos);

    // The length scale of 2 turns the sizes 2, 4 and 6 into 4, 8 and 12. The rotation is compared
    // as text, so even the sign of a zero counts.
    const BoxTAD sharp(V(0, 0, 0), V(0, 1, 0), V(-1, 0, 0), 2, 4, 6, 0, 0);
    const std::string b = written([&](std::FILE* f) { return sharp.writeVrml(f, 1, 1, 1, 0, 2.0); });
    EXPECT_NE(b.find("geometry Box { size 4.000000e+00 8.000000e+00 1.200000e+01 }"), std::string::npos);
    // A quarter turn about z: outer rotation by pi/2 about z, no inner turn.
    EXPECT_NE(b.find("  rotation 0.000000e+00 -0.000000e+00 1.000000e+00 1.570796e+00\n"), std::string::npos);
    EXPECT_NE(b.find("      rotation 1.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00\n"), std::string::npos);
    const BoxTAD allRounded(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 2, 2, 2, 0.5, 2);
    // This box must leave the file empty, not half written.
    EXPECT_EQ(written([&](std::FILE* f) { return allRounded.writeVrml(f, 1, 1, 1, 4, 1.0); }), "");

    const ConvexPolyhedronTAD tetra(V(0, 0, 0), {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)});
    const std::string mesh = written([&](std::FILE* f) { return tetra.writeVrml(f, 0, 1, 0, 0, 1.0); });
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(mesh.rfind("Shape {\n", 0), 0u);
    std::size_t faces = 0;
    // An index of -1 ends each face in a VRML face list, so counting these marks counts the faces:
    // four for a tetrahedron.
    for (std::size_t at = mesh.find(", -1,"); at != std::string::npos; at = mesh.find(", -1,", at + 1))
        ++faces;
    EXPECT_EQ(faces, 4u);

    // The question is asked again after each part, because the answer can change: it stays true
    // for the sphere added with true and turns false after the one added with false.
    CombinedObjectTAD cut;
    EXPECT_TRUE(cut.canWriteVrml());
    cut.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0), true);
    EXPECT_TRUE(cut.canWriteVrml());
    cut.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 0.5), false);
    EXPECT_FALSE(cut.canWriteVrml());
}

}  // namespace
}  // namespace tessaro
