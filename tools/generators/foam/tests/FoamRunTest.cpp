/*
 * Runs the foam generator as a separate process and judges it by its exit code, its output and the
 * files it leaves. The fixture gives each test a fresh folder and a map of deck keys for a regular
 * foam; a test changes some keys, run writes them as deck.txt and starts the program there, and
 * readFoam loads the foam file that comes out. Random foams first need a basis file, written by
 * the test or made by the sphere packer. Folder and keys last for the whole test, so a test with
 * several runs must restore keys and delete old outputs itself where its checks depend on them.
 */
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/Voxelizer.h"
#include "tools/generators/input/tests/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::foam {
namespace {

namespace fs = std::filesystem;
using V = Vec3<double>;

// The build has to define both program paths as string macros; without them this source does not
// compile.
const char* const foamProgram = TESSARO_FOAM_PROGRAM;
const char* const packerProgram = TESSARO_SPHERE_PACKER_PROGRAM;

// Binary mode writes the bytes as given, so a test can later compare the file with the same text.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file that cannot be opened gives an empty string, so a search for a message in it fails as a
// normal check.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

struct ProgramRun
{
    // -1 stands for a program that did not end normally.
    int exitCode = -1;
    std::string output;
};

// Everything of a written foam file, objects in file order.
struct FoamFile
{
    std::unique_ptr<Domain> domain;
    // Entry i here and entry i of materials belong to the same object.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> materials;
};

// Problems are recorded as test failures but do not stop the reading. An object that cannot be
// read stays in the list as a null pointer, so callers that may meet one must check before they
// use it, and the indices keep matching the file.
FoamFile readFoam(const fs::path& path)
{
    FoamFile f;
    TadFile file(QString::fromStdString(path.string()));
    // The first argument is 1 where these tests read a file and 0 where they write one.
    EXPECT_TRUE(file.open(1, 5)) << file.getErrorMessage().toStdString();
    f.domain = file.domain();
    for (int i = 0; i < file.numberOfObjects(); ++i) {
        f.objects.push_back(file.readObject(i));
        f.materials.push_back(file.loadObjectBlock(i));
        EXPECT_TRUE(f.objects.back()) << i << ": " << file.getErrorMessage().toStdString();
    }
    file.close();
    return f;
}

double lengthOf(const FiniteFiberTAD& f)
{
    const V a = f.getStartPoint();
    const V b = f.getEndPoint();
    return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
}

// A fresh folder with a regular-foam deck: 2 x 2 x 2 cube cells of 100 um,
// every face closed, plain struts of 6 um.
class FoamRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together make the folder unique, so tests running side by side do
        // not overwrite each other's deck.
        folder = fs::current_path() / (std::string(info->test_suite_name()) + "_" + info->name());
        // Leftovers of an earlier run would spoil the checks that a file is absent.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The grid lengths are those of one cell: 1e-4 at a voxel length of 1e-6 is 100 voxels per
        // cell edge, so the 2 x 2 x 2 block has 200 per edge. The strut diameter of 6e-6 is 6
        // voxels.
        keys = {{"NumberOfThreads", "2"},
                {"RegularFoam", "true"},
                {"ClosedCellFoam", "true"},
                {"ClosedProbability", "1"},
                {"RandomSeed", "5"},
                {"EdgeThinning", "0"},
                {"ProfileShape", "Solid"},
                {"DiameterDistribution:Type", "0"},
                {"DiameterDistribution:Value", "6e-6"},
                {"CellWallThicknessDistribution:Type", "0"},
                {"CellWallThicknessDistribution:Value", "1e-6"},
                {"EdgeWallThicknessDistribution:Type", "0"},
                {"EdgeWallThicknessDistribution:Value", "1e-6"},
                {"StrutMaterialID", "1"},
                {"FaceMaterialID", "2"},
                {"StrutMaterial:Type", "Solid"},
                {"TADFileName", "foam.tad"},
                {"GridLengthX", "1e-4"},
                {"GridLengthY", "1e-4"},
                {"GridLengthZ", "1e-4"},
                {"VoxelLength", "1e-6"},
                {"Inlet", "0"},
                {"Outlet", "0"},
                {"NumberSymCellsX", "2"},
                {"NumberSymCellsY", "2"},
                {"NumberSymCellsZ", "2"}};
    }

    // fileSizeLimit: 0 for none, else the largest file in bytes the run may write.
    ProgramRun run(const QStringList& arguments = {QStringLiteral("deck.txt")}, const char* program = foamProgram,
                   const std::map<std::string, std::string>* deckKeys = nullptr, rlim_t fileSizeLimit = 0)
    {
        std::string deck;
        // deckKeys replaces the fixture's keys for this one run and leaves them unchanged. The map
        // is sorted, so the lines come out in key order, not in the order in which a test sets
        // them.
        for (const auto& [key, value] : deckKeys ? *deckKeys : keys)
            deck += key + " " + value + "\n";
        writeText(folder / "deck.txt", deck);
        QProcess process;
        // Called before start, so that the limit is in place when the program writes its first
        // byte.
        if (fileSizeLimit > 0)
            testing::limitFileSize(process, fileSizeLimit);
        process.setWorkingDirectory(QString::fromStdString(folder.string()));
        // With both channels merged, a test finds a message no matter whether it went to standard
        // output or standard error.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromUtf8(program), arguments);
        EXPECT_TRUE(process.waitForFinished(300000));
        ProgramRun r;
        // An exit code has a meaning only after a normal exit; a crash becomes -1 and cannot pass
        // for the 0 or 1 that the tests expect.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.output = process.readAll().toStdString();
        return r;
    }

    // A periodic basis of equal spheres on a body-centred cubic lattice of
    // cells x cells x cells lattice cells, edge voxels each, shifted off the
    // voxel symmetry.
    void writeBodyCentredBasis(int cells, int edge, double h)
    {
        TadFile tad(QString::fromStdString((folder / "basis.tad").string()));
        // A failed assertion leaves only this method; the calling test goes on with its next line.
        ASSERT_TRUE(tad.open(0, 5));
        Domain domain;
        domain.setByVoxelNumber(V(0, 0, 0), cells * edge, cells * edge, cells * edge, h, {true, true, true});
        ASSERT_TRUE(tad.setDomain(domain));
        // Each lattice cell gets two spheres, at its corner and at its centre, so 4 cells per edge
        // give 2 * 64 = 128. With an edge of 16 voxels the radius is 4.8 and the nearest centres
        // are 13.9 apart, so the spheres do not touch.
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
                for (int k = 0; k < cells; ++k)
                    for (double c : {0.0, 0.5})
                        ASSERT_TRUE(tad.writeObject(
                            SphereTAD(V(((i + c) * edge + 0.81) * h, ((j + c) * edge + 0.67) * h,
                                        ((k + c) * edge + 0.93) * h),
                                      0.3 * edge * h),
                            1, true));
        // The basis has to be complete on disk before the generator opens it.
        ASSERT_TRUE(tad.close());
        // The deck is switched to a random foam on this basis as well. A test that wants another
        // input name or diameter must set it after this call.
        keys["RegularFoam"] = "false";
        keys["InputFileName"] = "basis.tad";
        keys["DiameterDistribution:Value"] = "2e-6";
    }

    // Working directory of the started program, so relative names in the deck end up here.
    fs::path folder;
    // The deck of the next run; tests edit it before they call run.
    std::map<std::string, std::string> keys;
};

TEST_F(FoamRunTest, RegularFoamHasTheKelvinCountsWithAndWithoutLayers)
{
    struct Case
    {
        const char* inlet;
        const char* outlet;
        const char* profile;
        std::size_t faces;
        std::size_t struts;
        std::size_t cavities;
    };
    constexpr double G = 1e-4;
    // 14 faces and 24 struts per cell; with layers faces 11 and 12 leave the
    // bottom layer (4 cells) and each top cell gains 4 struts and 1 face.
    for (const Case& c : {Case{"0", "0", "Solid", 112, 192, 0}, Case{"1e-5", "0", "Solid", 108, 208, 0},
                          Case{"0", "2e-5", "Hollow", 108, 208, 208}}) {
        keys["Inlet"] = c.inlet;
        keys["Outlet"] = c.outlet;
        keys["ProfileShape"] = c.profile;
        // A stop file left over from an earlier run is removed, never obeyed.
        writeText(folder / "stop", "");
        const ProgramRun r = run();
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(fs::exists(folder / "stop"));
        EXPECT_NE(r.output.find("###PROGRESS### 100"), std::string::npos);
        const FoamFile f = readFoam(folder / "foam.tad");
        ASSERT_TRUE(f.domain);
        // Without layers, 8 cells give 8 * 14 = 112 faces and 8 * 24 = 192 struts. With a layer
        // the 4 bottom cells lose 2 faces each and the 4 top cells gain one: 112 - 8 + 4 = 108.
        // The struts grow by 4 * 4 to 208, and hollow ones add as many cavities.
        ASSERT_EQ(f.objects.size(), c.faces + c.struts + c.cavities) << c.inlet << " " << c.outlet;
        const double inlet = std::stod(c.inlet);
        const double outlet = std::stod(c.outlet);
        const bool layers = inlet > 0 || outlet > 0;
        EXPECT_TRUE(f.domain->periodic[0] && f.domain->periodic[1]);
        // An inlet or outlet puts empty space between the foam and its image in z, so that axis
        // must not be periodic then.
        EXPECT_EQ(f.domain->periodic[2], !layers);
        EXPECT_NEAR(f.domain->lengths().z, 2 * G + inlet + outlet, 1e-12);
        EXPECT_EQ(f.domain->OverlapMode, 1);

        // Both start values lie outside the block, which is only about 2e-4 high, so the first
        // corner replaces them.
        double lowest = 1.0;
        double highest = -1.0;
        for (std::size_t i = 0; i < f.objects.size(); ++i) {
            // The file holds faces, then struts, then cavities, so the index alone says which
            // class and material to expect.
            if (i < c.faces) {
                const auto* plate = dynamic_cast<const PlanarPolyhedronTAD*>(f.objects[i].get());
                ASSERT_TRUE(plate) << i;
                EXPECT_EQ(f.materials[i], 2);
                for (const V& corner : plate->corners()) {
                    lowest = std::min(lowest, corner.z);
                    highest = std::max(highest, corner.z);
                }
                continue;
            }
            const auto* fibre = dynamic_cast<const FiniteFiberTAD*>(f.objects[i].get());
            ASSERT_TRUE(fibre) << i;
            // For G = 1e-4 the strut length is 3.54e-5.
            EXPECT_NEAR(lengthOf(*fibre), std::sqrt(2.0) * G / 4.0, 1e-12);
            // Cavities last, with ID 0.
            EXPECT_EQ(f.materials[i], i < c.faces + c.struts ? 1 : 0) << i;
        }
        // Without layers walls 11 and 12 reach a quarter cell below the
        // block; with layers no wall leaves it. The hexagons reach its top.
        EXPECT_NEAR(lowest, layers ? inlet : -G / 4, 1e-12);
        // The foam ends at the inlet plus two cells; an outlet stays empty above it.
        EXPECT_NEAR(highest, inlet + 2 * G, 1e-12);
    }
}

// IDs 1 and 2 of the file are the deck's strut and face materials, the
// others undefined; the file keeps ID 0, the matrix, with its domain. Only
// the exact text "Hollow" gives hollow struts.
TEST_F(FoamRunTest, WritesTheDecksThreeMaterialsAndTakesOnlyHollowForHollowStruts)
{
    keys["MatrixMaterial:Type"] = "Fluid";
    keys["MatrixMaterial:Name"] = "Air";
    keys["StrutMaterial:Name"] = "Steel";
    keys["FaceMaterial:Type"] = "Solid";
    keys["FaceMaterial:Name"] = "Glass";
    keys["ProfileShape"] = "hollow";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const FoamFile f = readFoam(folder / "foam.tad");
    // 112 faces and 192 struts, no cavities.
    EXPECT_EQ(f.objects.size(), 112u + 192u);
    EXPECT_EQ(std::count(f.materials.begin(), f.materials.end(), 0), 0);
    ASSERT_TRUE(f.domain);
    EXPECT_EQ(f.domain->getMatrixMaterial().fluidName, QStringLiteral("Air"));

    // The file is opened a second time because readFoam does not return the table of materials.
    TadFile file(QString::fromStdString((folder / "foam.tad").string()));
    ASSERT_TRUE(file.open(1, 5));
    bool found = false;
    const std::array<ConstituentMaterial, 16> materials = file.constituentMaterials(found);
    file.close();
    ASSERT_TRUE(found);
    // The expected entries are compared as a whole, so both the type and the name of the deck's
    // material have to arrive.
    ConstituentMaterial steel;
    steel.makeSolid(QStringLiteral("Steel"));
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    EXPECT_EQ(materials[1], steel);
    EXPECT_EQ(materials[2], glass);
    for (int id = 3; id < 16; ++id)
        EXPECT_EQ(materials[std::size_t(id)], ConstituentMaterial()) << id;
}

// Each candidate face is closed with the deck's probability, drawn from the
// seeded generator: the seed alone decides which.
TEST_F(FoamRunTest, ClosedProbabilityAndSeedDecideWhichFacesClose)
{
    const auto faceCentres = [&]() {
        std::vector<std::array<double, 3>> centres;
        // The loop binds to a member of the returned FoamFile, which keeps the whole temporary
        // alive until the loop ends.
        for (const auto& object : readFoam(folder / "foam.tad").objects)
            if (dynamic_cast<const PlanarPolyhedronTAD*>(object.get()))
                centres.push_back({object->position().x, object->position().y, object->position().z});
        return centres;
    };
    // With probability 0 no face may close, although ClosedCellFoam is still true.
    keys["ClosedProbability"] = "0";
    ASSERT_EQ(run().exitCode, 0);
    EXPECT_TRUE(faceCentres().empty());

    keys["ClosedProbability"] = "0.5";
    ASSERT_EQ(run().exitCode, 0);
    const auto first = faceCentres();
    // 112 candidates at one half: 56, four standard deviations 21.
    EXPECT_NEAR(double(first.size()), 56.0, 21.0);
    ASSERT_EQ(run().exitCode, 0);
    EXPECT_EQ(faceCentres(), first);
    // Two seeds can close the same number of faces by chance, so the positions are compared and
    // not the counts.
    keys["RandomSeed"] = "6";
    ASSERT_EQ(run().exitCode, 0);
    EXPECT_NE(faceCentres(), first);
}

// Thinning 1 takes a strut to a point at its middle and a wall thicker than
// the radius leaves no cavity: the file must still read back whole.
TEST_F(FoamRunTest, ThinnedAndThickWalledStrutsStayReadable)
{
    keys["ClosedCellFoam"] = "false";
    keys["EdgeThinning"] = "1";
    keys["ProfileShape"] = "Hollow";
    // A wall of 1e-5 is thicker than the strut radius of 3e-6, so there is no room for a cavity
    // anywhere along the strut.
    keys["EdgeWallThicknessDistribution:Value"] = "1e-5";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const FoamFile f = readFoam(folder / "foam.tad");
    // Open cells have no faces, and each of the 192 struts still brings its cavity object, even
    // without room inside.
    ASSERT_EQ(f.objects.size(), 2u * 192u);
    for (std::size_t i = 0; i < f.objects.size(); ++i) {
        ASSERT_TRUE(f.objects[i]) << i;
        EXPECT_TRUE(dynamic_cast<const GeneralFiberTAD*>(f.objects[i].get())) << i;
        EXPECT_EQ(f.materials[i], i < 192 ? 1 : 0) << i;
    }
}

// One open cell of 100^3 voxels with struts of radius 3 voxels, voxelized as
// the desktop application does, against the union of the capsules (the
// distance of each voxel centre to the nearest strut, periodic) and against
// the solid fraction 6 sqrt(2) pi r^2 / G^2 of 24 struts of length sqrt(2) G / 4.
TEST_F(FoamRunTest, OpenCellVoxelizesToTheUnionOfItsCapsules)
{
    keys["ClosedCellFoam"] = "false";
    keys["NumberSymCellsX"] = keys["NumberSymCellsY"] = keys["NumberSymCellsZ"] = "1";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const FoamFile f = readFoam(folder / "foam.tad");
    ASSERT_EQ(f.objects.size(), 24u);
    constexpr int n = 100;
    constexpr double h = 1e-6;
    constexpr double radius = 3.0;  // voxels
    ASSERT_EQ(f.domain->getNX(), n);

    VG grid;
    grid.resize(n, n, n);
    {
        // The enclosing block destroys the voxelizer before the grid is read.
        Voxelizer voxelizer(&grid, nullptr, f.domain.get(), 2);
        for (std::size_t i = 0; i < f.objects.size(); ++i)
            ASSERT_TRUE(voxelizer.addToVG(f.objects[i].get(), 1, std::int32_t(i + 1)));
    }

    // One byte per voxel with x running fastest: voxel (x, y, z) is at (z * n + y) * n + x, and
    // the comparison below uses the same order.
    std::vector<unsigned char> capsules(std::size_t(n) * n * n, 0);
    for (const auto& object : f.objects) {
        const auto& fibre = dynamic_cast<const FiniteFiberTAD&>(*object);
        // Both ends are turned into voxel units, where the radius is 3 and a voxel's centre lies
        // 0.5 above its index on each axis.
        const V a(fibre.getStartPoint().x / h, fibre.getStartPoint().y / h, fibre.getStartPoint().z / h);
        const V b(fibre.getEndPoint().x / h, fibre.getEndPoint().y / h, fibre.getEndPoint().z / h);
        const V d(b.x - a.x, b.y - a.y, b.z - a.z);
        // Squared strut length, about 35.36^2 = 1250. It divides below, so a strut without length
        // would break this test.
        const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
        int lo[3];
        int hi[3];
        for (int axis = 0; axis < 3; ++axis) {
            // The box around the strut has one voxel to spare on each side. It may reach below 0
            // or past n; the indices are folded back only when a voxel is marked.
            lo[axis] = int(std::floor(std::min(a[axis], b[axis]) - radius)) - 1;
            hi[axis] = int(std::ceil(std::max(a[axis], b[axis]) + radius)) + 1;
        }
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int z = lo[2]; z <= hi[2]; ++z) {
                    const V p(x + 0.5 - a.x, y + 0.5 - a.y, z + 0.5 - a.z);
                    // t is the point of the axis nearest to the voxel, as a fraction of the strut.
                    // Clamping it to 0..1 gives the capsule its round ends; without it the strut
                    // would be an endless cylinder.
                    const double t = std::clamp((p.x * d.x + p.y * d.y + p.z * d.z) / dd, 0.0, 1.0);
                    const V q(p.x - t * d.x, p.y - t * d.y, p.z - t * d.z);
                    if (q.x * q.x + q.y * q.y + q.z * q.z <= radius * radius) {
                        // The remainder of a negative number is negative in C++, so n is added
                        // before the second remainder: -1 gives (-1 + 100) % 100 = 99.
                        const auto w = [](int c) { return std::size_t(((c % n) + n) % n); };
                        capsules[(w(z) * n + w(y)) * n + w(x)] = 1;
                    }
                }
    }
    std::size_t agree = 0;
    std::size_t solid = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const bool s = grid.get(x, y, z) != 0;
                solid += s ? 1 : 0;
                agree += s == (capsules[(std::size_t(z) * n + y) * n + x] != 0) ? 1 : 0;
            }
    // At most 5000 of the 10^6 voxels may differ, which leaves room for voxels at the strut
    // surface.
    EXPECT_GE(double(agree) / (double(n) * n * n), 0.995);
    // The formula gives 0.024. It counts plain cylinders, while real struts overlap at the nodes
    // and have round ends, hence the tolerance of 10 percent.
    const double expected = 6.0 * std::sqrt(2.0) * std::numbers::pi * radius * radius / (double(n) * n);
    EXPECT_NEAR(double(solid) / (double(n) * n * n), expected, 0.1 * expected);
}

TEST_F(FoamRunTest, DeckAndBasisErrorsEndWithTheirMessageAndExitCodeOne)
{
    struct Case
    {
        const char* key;
        const char* value;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"NumberOfThreads", "0", "The number of threads must be larger than 0."},
        {"EdgeThinning", "1.5", "The thinning factor must be in the range [0,1]."},
        {"GridLengthY", "0", "The grid length must be positive."},
        {"VoxelLength", "-1e-6", "The voxel length must be positive."},
        {"NumberSymCellsZ", "0", "The number of symmetry cells must be positive."},
        {"Outlet", "-1e-6", "The inlet and the outlet are not allowed to be negative!"},
        {"RegularFoam", "false", "RuziriDevo error: could not open .tad file missing.tad!"},
        {"TADFileName", "nodir/foam.tad", "RuziriDevo error: could not write the output file nodir/foam.tad"},
    };
    // The name is set for all cases but matters only to the one with RegularFoam false; the other
    // decks describe a regular foam and must fail with their own message.
    keys["InputFileName"] = "missing.tad";
    for (const Case& c : cases) {
        auto changed = keys;
        // The original deck waits in changed while the run uses one altered key, and the second
        // swap puts it back, so the changes do not add up from case to case.
        std::swap(keys, changed);
        keys[c.key] = c.value;
        // The report of the case before must go, or it could satisfy the check of this one.
        fs::remove(folder / "error.txt");
        const ProgramRun r = run();
        std::swap(keys, changed);
        EXPECT_EQ(r.exitCode, 1) << c.key;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.key << ": " << r.output;
        EXPECT_NE(readText(folder / "error.txt").find(c.message), std::string::npos) << c.key;
        EXPECT_FALSE(fs::exists(folder / "foam.tad")) << c.key;
        EXPECT_FALSE(fs::exists(folder / "results.txt")) << c.key;
    }

    // The argument list is empty: deck.txt is written but not named to the program.
    const ProgramRun none = run({});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.output.find("No input file specified!"), std::string::npos);
    // A leftover stop file is gone also after a run without its deck.
    writeText(folder / "stop", "");
    const ProgramRun missing = run({QStringLiteral("nodeck.txt")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("RuziriDevo error: input file nodeck.txt not found!"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "stop"));
}

// Struts of the matrix's ID 0 give a foam without a solid voxel: the run
// goes on, and says so.
TEST_F(FoamRunTest, WarnsWhenTheStrutsHaveTheMatrixMaterialID)
{
    const std::string warning = "RuziriDevo warning: StrutMaterialID 0 in input file deck.txt is the material ID of "
                                "the matrix (0): the struts are written as matrix and the foam has no solid voxels; "
                                "a strut material ID from 1 to 15 is expected.\n";
    // The null pointer stands for a deck without the key, which must be reported as ID 0. The
    // value 256 is no ID of its own and also ends up as the matrix; 1 is the control case without
    // a warning.
    for (const char* id : std::vector<const char*>{"0", "256", "1", nullptr}) {
        SCOPED_TRACE(id ? id : "no key");
        auto changed = keys;
        if (id)
            changed["StrutMaterialID"] = id;
        else
            changed.erase("StrutMaterialID");
        const ProgramRun r = run({QStringLiteral("deck.txt")}, foamProgram, &changed);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const bool matrix = !id || std::string(id) != "1";
        std::string expected = warning;
        // The warning quotes the number as written in the deck. The 17 characters replaced are the
        // length of "StrutMaterialID 0".
        if (id && std::string(id) == "256")
            expected.replace(expected.find("StrutMaterialID 0"), 17, "StrutMaterialID 256");
        // Compares in both directions: the warning has to be there for the matrix ID and must be
        // absent for ID 1.
        EXPECT_EQ(r.output.find(expected) != std::string::npos, matrix) << r.output;
        EXPECT_TRUE(fs::exists(folder / "foam.tad"));
    }
}

// The leftover stop file is deleted at start and "error.txt" replaced by a
// failure: a deck of either name would be lost.
TEST_F(FoamRunTest, RefusesADeckNamedLikeItsStopFileOrErrorReportAndKeepsIt)
{
    // This run is not checked; it only makes the fixture write deck.txt, whose text the decks
    // below reuse.
    run({});
    const std::string deck = readText(folder / "deck.txt");
    for (const char* name : {"stop", "error.txt"}) {
        SCOPED_TRACE(name);
        // This has to come before the write: in the second round error.txt is itself the deck, and
        // removing it later would delete the input under test.
        fs::remove(folder / "error.txt");
        writeText(folder / name, deck);
        const ProgramRun r = run({QString::fromLatin1(name)});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("RuziriDevo error: the deck " + (folder / name).string() + " is the "),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(readText(folder / name), deck);
        EXPECT_FALSE(fs::exists(folder / "foam.tad"));
        // Frees the name, so that the next round does not start with a leftover stop file.
        fs::remove(folder / name);
    }

    // A basis file of that name would be gone before it is read.
    writeBodyCentredBasis(1, 8, 1e-6);
    fs::rename(folder / "basis.tad", folder / "stop");
    const std::string basis = readText(folder / "stop");
    // writeBodyCentredBasis has set this key to basis.tad, so the new name must be set after that
    // call.
    keys["InputFileName"] = "stop";
    const ProgramRun r = run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("RuziriDevo error: input file stop (InputFileName) is the stop file of the run folder; a "
                            "file of another name is expected!\n"),
              std::string::npos)
        << r.output;
    // The basis must survive unchanged, which shows that the refusal came before the stop file was
    // removed.
    EXPECT_EQ(readText(folder / "stop"), basis);
    EXPECT_FALSE(fs::exists(folder / "foam.tad"));
}

// The file without the creation stamp of its header.
std::string withoutStamp(const std::string& text)
{
    std::istringstream in(text);
    std::string out;
    // Every line that mentions the creation time or date is dropped, since these differ between
    // two otherwise equal runs.
    for (std::string line; std::getline(in, line);)
        if (line.find("CreationTime") == std::string::npos && line.find("CreationDate") == std::string::npos)
            out += line + "\n";
    return out;
}

// Reads words in pairs, so a value containing a space would shift all pairs after it. For a
// repeated key the last value stays.
std::map<std::string, std::string> resultKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    std::string key;
    std::string value;
    while (in >> key >> value)
        keys[key] = value;
    return keys;
}

// Random foam on a body-centred basis of 2 x 4^3 spheres: the Kelvin foam's
// 6 nodes, 12 struts and 7 walls per sphere; the same deck twice gives the
// same files.
TEST_F(FoamRunTest, RandomFoamOnBodyCentredSpheresIsTheKelvinFoam)
{
    writeBodyCentredBasis(4, 16, 1e-6);
    keys["ProfileShape"] = "Hollow";
    keys["LogFileName"] = "foam.log";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // With a log file the network's statistics lines are written there too.
    const std::string log = readText(folder / "foam.log");
    EXPECT_NE(log.find("# RuziriDevo for Windows version 1.1."), std::string::npos);
    EXPECT_NE(log.find("[DEBUG] Number of Connections: "), std::string::npos) << log;
    const std::string results = readText(folder / "results.txt");
    const auto values = resultKeys(results);
    // Exactly four keys are expected; a new line in results.txt means changing this count too.
    ASSERT_EQ(values.size(), 4u) << results;
    const double spheres = 128.0;
    const double nodes = std::stod(values.at("NumberOfNodes"));
    const double connections = std::stod(values.at("NumberOfConnections"));
    // For 128 spheres the ideal numbers are 768 nodes, 1536 struts and 896 walls. The 5 percent of
    // tolerance covers junctions that the voxel grid merges or splits.
    EXPECT_NEAR(nodes / spheres, 6.0, 0.3) << results;
    EXPECT_NEAR(connections / spheres, 12.0, 0.6) << results;
    EXPECT_NEAR(std::stod(values.at("NumberOfPoreConnections")) / spheres, 7.0, 0.35) << results;
    EXPECT_NEAR(std::stod(values.at("ConnectionsPerNode")), 4.0, 0.2) << results;
    // Each connection has two ends, so the mean per node is 2 * 1536 / 768 = 4 in the ideal foam.
    EXPECT_DOUBLE_EQ(std::stod(values.at("ConnectionsPerNode")), 2.0 * connections / nodes);

    // Planar walls are all accepted: triangles first, then the struts, then
    // as many cavities with ID 0.
    const FoamFile f = readFoam(folder / "foam.tad");
    std::size_t triangles = 0;
    // The number of triangles depends on the corners of each wall, so it is not known beforehand:
    // everything before the first fibre is counted as wall.
    while (triangles < f.objects.size() && !dynamic_cast<const FiniteFiberTAD*>(f.objects[triangles].get()))
        ++triangles;
    // The rest must be one strut and one cavity for each connection.
    ASSERT_EQ(f.objects.size() - triangles, 2 * std::size_t(connections));
    EXPECT_GT(triangles, 0u);
    for (std::size_t i = 0; i < f.objects.size(); ++i)
        EXPECT_EQ(f.materials[i], i < triangles ? 2 : (i < triangles + std::size_t(connections) ? 1 : 0)) << i;

    // Read now, because the second run replaces the file.
    const std::string first = withoutStamp(readText(folder / "foam.tad"));
    const ProgramRun again = run();
    ASSERT_EQ(again.exitCode, 0) << again.output;
    // The plain comparison keeps a failure from printing both whole files.
    EXPECT_TRUE(withoutStamp(readText(folder / "foam.tad")) == first);
    EXPECT_EQ(readText(folder / "results.txt"), results);
}

// The cells of a random close packing of equal spheres (density 0.62, 200
// spheres of about 23 voxels) meet mostly four at a strut end, as in real
// foams; merged junctions of five cells lift the mean a little above 4.
TEST_F(FoamRunTest, RandomFoamOnThePackersClosePackingHasAboutFourConnectionsPerNode)
{
    const std::map<std::string, std::string> packerDeck = {
        {"PackMode", "0"},        {"SphereVolumeDistribution", "spheres.tsd"},
        {"SolutionOutputFile", "packing"},
        {"NumberOfBalls", "200"}, {"RandomSeed", "11"},
        {"SaveTwoPointCorelationFile", "0"},
        {"AnalyzeCniContacts", "0"},
        {"NX", "128"},            {"NY", "128"},
        {"NZ", "128"},            {"MaximalTime", "0.01"},
        {"MaxNumberOfSteps", "100000"},
        {"PackingDensity", "0.62"}};
    writeText(folder / "spheres.tsd", "0.0001 200 1\n");
    // The packer's deck is written as deck.txt too; the later run of the generator replaces it
    // with the fixture's keys.
    const ProgramRun packed = run({QStringLiteral("deck.txt")}, packerProgram, &packerDeck);
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    // This is the packer's result.txt, not the generator's results.txt. If the packing stayed well
    // below its target of 0.62, the limits below would not apply to it.
    ASSERT_GT(std::stod(readText(folder / "result.txt")), 0.615);

    keys["RegularFoam"] = "false";
    // The name follows from SolutionOutputFile in the packer's deck.
    keys["InputFileName"] = "packing.tad";
    keys["DiameterDistribution:Value"] = "1e-6";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto values = resultKeys(readText(folder / "results.txt"));
    const double perNode = std::stod(values.at("ConnectionsPerNode"));
    // The range is not symmetric about 4, so a foam that loses many struts or merges many nodes
    // drops out on either side.
    EXPECT_GE(perNode, 3.6);
    EXPECT_LE(perNode, 4.2);
    // About 14 walls per cell, each shared by two cells.
    EXPECT_NEAR(std::stod(values.at("NumberOfPoreConnections")) / 200.0, 7.0, 1.0);
}

TEST_F(FoamRunTest, RandomFoamWithoutNodesCountsNothing)
{
    TadFile tad(QString::fromStdString((folder / "basis.tad").string()));
    ASSERT_TRUE(tad.open(0, 5));
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), 12, 12, 12, 1e-6, {true, true, true});
    ASSERT_TRUE(tad.setDomain(domain));
    // A single sphere in a periodic box grows into one cell that fills it. No voxel then sees four
    // different cells, so there is no node and nothing to connect.
    ASSERT_TRUE(tad.writeObject(SphereTAD(V(6e-6, 6e-6, 6e-6), 3e-6), 1, true));
    ASSERT_TRUE(tad.close());
    keys["RegularFoam"] = "false";
    keys["ClosedCellFoam"] = "false";
    keys["InputFileName"] = "basis.tad";
    const ProgramRun r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // 100 after "results.txt" and again at the end of the run.
    std::size_t full = 0;
    // Each search starts one character after the last hit, so every occurrence is counted once.
    // The space after 100 belongs to the searched text.
    for (std::size_t at = r.output.find("###PROGRESS### 100 "); at != std::string::npos;
         at = r.output.find("###PROGRESS### 100 ", at + 1))
        ++full;
    EXPECT_EQ(full, 2u) << r.output;
    const auto values = resultKeys(readText(folder / "results.txt"));
    EXPECT_EQ(values.at("NumberOfNodes"), "0");
    EXPECT_EQ(values.at("NumberOfConnections"), "0");
    EXPECT_EQ(values.at("NumberOfPoreConnections"), "0");
    // With no nodes the mean is 0 / 0, and the file must say nan rather than a number that looks
    // like a result.
    EXPECT_EQ(values.at("ConnectionsPerNode"), "nan");
    EXPECT_TRUE(readFoam(folder / "foam.tad").objects.empty());

    // A results file that cannot be opened is an error, not a silent success.
    fs::remove(folder / "results.txt");
    // A directory of the same name cannot be opened for writing, whatever rights the user running
    // the test has. The old file must be removed first, or the directory could not be created.
    fs::create_directory(folder / "results.txt");
    const ProgramRun blocked = run();
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.output.find("RuziriDevo error: could not open results.txt for writing!"), std::string::npos)
        << blocked.output;
}

// Sizes that give struts or walls without voxels (not a number, not above 0,
// a distribution that can draw such) are refused with key and deck; a wall
// that is never drawn and the lenient ClosedProbability stay as they were.
TEST_F(FoamRunTest, RefusesStrutAndWallSizesThatGiveNoFoam)
{
    // A single cell keeps each of the many runs short.
    keys["NumberSymCellsX"] = keys["NumberSymCellsY"] = keys["NumberSymCellsZ"] = "1";
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> changes;
        std::string message; // empty: accepted
    };
    const std::string mustBe = " in input file deck.txt must be a finite length above 0, but it draws values from ";
    // A Gaussian is judged by the values it can reach, mean plus or minus bound: 6e-6 with bound
    // 1e-5 spans -4e-6 to 1.6e-5 and is refused, while bound 2e-6 spans 4e-6 to 8e-6 and is
    // accepted. The walls are tested twice each, once where they are used and once where the foam
    // has no need of them.
    const std::vector<Case> cases = {
        {"diameter nan", {{"DiameterDistribution:Value", "nan"}},
         "RuziriDevo error: the strut diameter DiameterDistribution" + mustBe + "nan to nan!"},
        {"negative diameter", {{"DiameterDistribution:Value", "-2e-6"}},
         "RuziriDevo error: the strut diameter DiameterDistribution" + mustBe + "-2e-06 to -2e-06!"},
        {"zero diameter", {{"DiameterDistribution:Value", "0"}}, "RuziriDevo error: the strut diameter "},
        {"gaussian reaching below 0",
         {{"DiameterDistribution:Type", "2"},
          {"DiameterDistribution:MeanValue", "6e-6"},
          {"DiameterDistribution:StandardDeviation", "1e-6"},
          {"DiameterDistribution:Bound", "1e-5"}},
         "RuziriDevo error: the strut diameter DiameterDistribution" + mustBe + "-4e-06 to 1.6e-05!"},
        {"uniform to infinity",
         {{"DiameterDistribution:Type", "1"},
          {"DiameterDistribution:LowerBound", "1e-6"},
          {"DiameterDistribution:UpperBound", "inf"}},
         "RuziriDevo error: the strut diameter DiameterDistribution" + mustBe + "1e-06 to inf!"},
        {"gaussian deviation nan",
         {{"DiameterDistribution:Type", "2"},
          {"DiameterDistribution:MeanValue", "6e-6"},
          {"DiameterDistribution:StandardDeviation", "nan"},
          {"DiameterDistribution:Bound", "2e-6"}},
         "RuziriDevo error: the strut diameter DiameterDistribution in input file deck.txt must be a finite length "
         "above 0, but one of its parameters is not a finite number!"},
        {"empty table", {{"DiameterDistribution:Type", "3"}},
         "RuziriDevo error: the strut diameter DiameterDistribution in input file deck.txt must be a finite length "
         "above 0, but the probability table must not be empty!"},
        {"bounded gaussian", {{"DiameterDistribution:Type", "2"},
                              {"DiameterDistribution:MeanValue", "6e-6"},
                              {"DiameterDistribution:StandardDeviation", "1e-6"},
                              {"DiameterDistribution:Bound", "2e-6"}}, ""},
        {"cell wall nan", {{"CellWallThicknessDistribution:Value", "nan"}},
         "RuziriDevo error: the cell wall thickness CellWallThicknessDistribution" + mustBe + "nan to nan!"},
        {"cell wall nan, open cells", {{"CellWallThicknessDistribution:Value", "nan"}, {"ClosedCellFoam", "false"}}, ""},
        {"strut wall nan, hollow", {{"EdgeWallThicknessDistribution:Value", "nan"}, {"ProfileShape", "Hollow"}},
         "RuziriDevo error: the strut wall thickness EdgeWallThicknessDistribution" + mustBe + "nan to nan!"},
        {"strut wall nan, solid", {{"EdgeWallThicknessDistribution:Value", "nan"}}, ""},
        {"thinning nan", {{"EdgeThinning", "nan"}}, "The thinning factor must be in the range [0,1]."},
        {"inlet nan", {{"Inlet", "nan"}},
         "RuziriDevo error: value nan of key Inlet in input file deck.txt is not a finite length!"},
        {"cell size inf", {{"GridLengthX", "inf"}},
         "RuziriDevo error: value inf of key GridLengthX in input file deck.txt is not a finite length!"},
        {"closed probability nan", {{"ClosedProbability", "nan"}}, ""},
    };
    const auto base = keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the unchanged deck, so the keys of the case before are gone.
        keys = base;
        for (const auto& [k, v] : c.changes)
            keys[k] = v;
        fs::remove(folder / "error.txt");
        // The accepted cases leave a foam file behind, which would break the check for its absence
        // in a later refused case.
        fs::remove(folder / "foam.tad");
        const ProgramRun r = run();
        if (c.message.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_TRUE(fs::exists(folder / "foam.tad"));
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // rfind from position 0 can match only at the very start, so the report has to begin with
        // the message and not merely contain it.
        EXPECT_EQ(readText(folder / "error.txt").rfind(c.message, 0), 0u) << readText(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "foam.tad"));
    }
}

// The foam file, the log and "results.txt" stay in the run folder and off
// the deck, the basis file and each other; refused before the log is
// emptied or anything is written.
TEST_F(FoamRunTest, RefusesOutputNamesThatLeaveTheRunFolderOrNameAnInput)
{
    // The run folder lies one level below the test folder, so ../foam.tad is a file of this test
    // that can be checked afterwards. The variable hides the fixture's run method, and the program
    // is started by hand below.
    const fs::path run = folder / "run";
    fs::create_directories(run);
    writeText(run / "basis.tad", "the basis\n");
    writeText(folder / "foam.tad", "not ours\n");
    const std::string outside = (folder / "foam.tad").string();
    struct Case
    {
        std::map<std::string, std::string> changes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{"TADFileName", "../foam.tad"}},
         "RuziriDevo error: output file ../foam.tad (TADFileName) lies outside the run folder " + run.string()},
        {{{"TADFileName", outside}}, "RuziriDevo error: output file " + outside + " (TADFileName) lies outside"},
        {{{"TADFileName", "deck.txt"}}, "RuziriDevo error: output file deck.txt (TADFileName) is the deck "},
        {{{"LogFileName", "deck.txt"}}, "RuziriDevo error: output file deck.txt (LogFileName) is the deck "},
        {{{"LogFileName", "../foam.tad"}}, "RuziriDevo error: output file ../foam.tad (LogFileName) lies outside"},
        {{{"LogFileName", "foam.tad"}},
         "RuziriDevo error: output file foam.tad (LogFileName) is also the output file foam.tad (TADFileName)"},
        {{{"RegularFoam", "false"}, {"InputFileName", "basis.tad"}, {"TADFileName", "basis.tad"}},
         "RuziriDevo error: output file basis.tad (TADFileName) is the input file basis.tad (InputFileName)"},
        {{{"RegularFoam", "false"}, {"InputFileName", "results.txt"}},
         "RuziriDevo error: output file results.txt (results file) is the input file results.txt (InputFileName)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The project directory is named in the deck as the full path of the run folder, the same
        // path the expected messages quote.
        std::string deck = "ProjectDirectory " + run.string() + "\n";
        auto changed = keys;
        for (const auto& [k, v] : c.changes)
            changed[k] = v;
        for (const auto& [key, value] : changed)
            deck += key + " " + value + "\n";
        writeText(run / "deck.txt", deck);
        // Written anew for each case. It plays an older result that must survive, and in the last
        // case it is also the basis named by the deck.
        writeText(run / "results.txt", "the basis\n");
        fs::remove(run / "error.txt");
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(run.string()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromUtf8(foamProgram), {QStringLiteral("deck.txt")});
        // Stops the test on a timeout, as the exit code of a program that is still running says
        // nothing.
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1) << process.readAll().toStdString();
        const std::string error = readText(run / "error.txt");
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        // All four files must still hold exactly what was written. A log opened before the check
        // would already have emptied the deck in the case where LogFileName is deck.txt.
        EXPECT_EQ(readText(run / "deck.txt"), deck);
        EXPECT_EQ(readText(run / "basis.tad"), "the basis\n");
        EXPECT_EQ(readText(run / "results.txt"), "the basis\n");
        EXPECT_EQ(readText(folder / "foam.tad"), "not ours\n");
    }
}

// A run stopped by a full disk (here a file-size limit) leaves the foam file
// and "results.txt" of the previous run whole and ends with exit code 1.
TEST_F(FoamRunTest, KeepsThePreviousFoamWhenTheDiskIsFull)
{
    writeBodyCentredBasis(2, 12, 1e-6);
    ASSERT_EQ(run().exitCode, 0);
    const std::string foam = readText(folder / "foam.tad");
    const std::string results = readText(folder / "results.txt");
    // The foam file must be more than twice the limit of 8192 bytes set below; a smaller one might
    // fit, and the second run would not fail.
    ASSERT_GT(foam.size(), 16384u);
    // Another diameter makes the new foam differ from the old one, so a replaced file would show
    // in the comparison.
    keys["DiameterDistribution:Value"] = "3e-6";
    const ProgramRun r = run({QStringLiteral("deck.txt")}, foamProgram, nullptr, 8192);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(readText(folder / "foam.tad"), foam);
    EXPECT_EQ(readText(folder / "results.txt"), results);
    // The failed run must not leave a partly written file under a temporary name either.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace tessaro::foam
