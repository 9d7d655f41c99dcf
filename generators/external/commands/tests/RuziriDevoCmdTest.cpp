/*
 * Checks the foam command from its parameter map to the installed structure, for kind 0 (the
 * regular Kelvin cell) and kind 1 (the random foam). The first tests call single steps such as
 * writeDeck, pilingDomain or loadAndInstallFoam and need no generator; the last four start the
 * real program and are skipped without it. Many begin with the built-in defaults and overwrite a
 * few keys. They work on shared state, namely the structure in TS, the settings store, the random
 * numbers and the current directory, so each test sets up the part it relies on.
 */
#include "generators/external/commands/RuziriDevoCmd.h"

#include "generators/external/commands/tests/ExternalGeneratorCmdTest.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace tessaro {
namespace {

using V = Vec3<double>;

class RuziriDevoCmdTest : public testing::ExternalGeneratorCmdTest
{
protected:
    // The built-in block of a command, at the map's top level.
    static SettingsMap builtin(const QString& name)
    {
        SettingsStore& store = SettingsStore::instance();
        // The store outlives a test, so the defaults are loaded once and a filled store is used as
        // it is.
        if (store.builtinDefaults.keys(false).isEmpty()) {
            EXPECT_TRUE(store.loadBuiltinDefaults());
        }
        // Works on a copy, because push() moves the prefix under which a map looks up its keys and
        // the store's own map must stay at its top level.
        SettingsMap all = store.builtinDefaults;
        all.push(name);
        SettingsMap block;
        // Values are copied as text whatever their type; readParameters turns them into numbers
        // again.
        for (const QString& key : all.keys(false))
            block.put(key, all.getString(key));
        all.resetPrefix();
        return block;
    }

    static QString text(const QString& path) { return QString::fromUtf8(bytes(path)); }
    // Matches a whole line: the key may be indented and padded, and the value must reach the
    // line's end, so "EdgeThinning 0.5" does not match a line with 0.55. Key and value are escaped
    // because paths contain pattern characters. A last line without a line break is not found.
    static bool hasLine(const QString& text, const QString& key, const QString& value)
    {
        return text.contains(
            QRegularExpression("(^|\n) *" + QRegularExpression::escape(key) + " +" + QRegularExpression::escape(value) + "\n"));
    }
    // Every ID other than 0 counts as solid, so struts and faces are not told apart.
    static double solidFraction(const VG& vg)
    {
        std::int64_t solid = 0;
        for (int z = 0; z < vg.nz(); ++z)
            for (int y = 0; y < vg.ny(); ++y)
                for (int x = 0; x < vg.nx(); ++x)
                    solid += vg.get(x, y, z) != 0;
        // The first factor is a double, so the product is formed in floating point and cannot
        // overflow an int.
        return double(solid) / (double(vg.nx()) * vg.ny() * vg.nz());
    }
    // Turns an object into the text of the keys it writes. Two objects can then be compared
    // without knowing their type, and the type's own members need no comparison here.
    static QString objectText(const BaseTAD& object)
    {
        SettingsMap map;
        object.writeToMap(map);
        return map.toText(false, true);
    }

    // Objects of a basis in memory on a periodic cube of n voxels.
    static void installObjects(std::vector<std::unique_ptr<BaseTAD>> objects, int n, bool periodic)
    {
        // The domain describes n voxels of length 1e-6 per axis, so a length of 24e-6 in an object
        // is 24 voxels.
        auto domain = std::make_unique<Domain>();
        domain->setByVoxelNumber(V(0, 0, 0), n, n, n, 1e-6, {periodic, periodic, periodic});
        // The size is read before the objects are moved away below; afterwards the vector could no
        // longer give it.
        std::vector<int> ids(objects.size(), 1);
        auto vg = std::make_unique<VG>();
        vg->resize(1, 1, 1);
        // The same single voxel of value 7 as the fixture's marker, so markerInPlace() can tell
        // later whether a run has replaced the structure.
        vg->set(0, 0, 0, 7);
        TS::instance().setVG(std::move(vg), 1.0);
        TS::instance().setCurrentTad(std::move(objects), ids, std::move(domain), 0);
    }
};

TEST_F(RuziriDevoCmdTest, ReadsEachReleasesKeysAndWritesTheCurrentOnes)
{
    SettingsMap old;
    old.put("ResultFileName", "Old.tsr");
    old.put("EdgeThinning", 0.25);
    old.put("ProfileShape", "Hollow");
    old.put("DiameterDistribution:Type", 0);
    old.put("DiameterDistribution:Value", 5e-6);
    old.put("CellWallThicknessDistribution:Type", 0);
    old.put("CellWallThicknessDistribution:Value", 1e-6);
    old.put("TadInMemory", 1);
    old.put("ObjectDiameterDistribution1:Type", 0);
    old.put("ObjectDiameterDistribution1:Value", 3e-5);
    old.put("World:NX", 64);
    old.put("World:VoxelLength", 2e-6);
    old.put("World:WorldMode", 0);
    const struct
    {
        // The release under which the map is read decides which key names count; the map itself is
        // nearly the same in all cases.
        int release;
        int tadInMemory;
        const char* poreGeometry;
        std::vector<std::int32_t> ids;
    } cases[] = {{Release2013, 1, "CreateGeometry", {0, 1, 2}},
                 {Release2013, 0, "TADFromMemory", {0, 1, 2}},
                 // The integer material keys of 2014 are the IDs.
                 {Release2014, 0, "", {0, 3, 5}}};
    for (const auto& c : cases) {
        SettingsMap map = old;
        // Read as a 2013 map, a 1 here selects "CreateGeometry" and a 0 selects "TADFromMemory".
        // Read as a 2014 map, the key has no effect and the geometry stays empty.
        map.put("TadInMemory", c.tadInMemory);
        // These two numbers show up as IDs for 2014 only, giving 0, 3, 5. For 2013 the IDs stay 0,
        // 1, 2 although the keys are present.
        map.put("StrutMaterial", 3);
        map.put("FaceMaterial", 5);
        RuziriDevoCmd cmd(1);
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_EQ(cmd.materialMode, "MaterialID");
        EXPECT_EQ(cmd.materials.getMaterialIDs(), c.ids) << c.release;
        EXPECT_EQ(cmd.poreGeometry, QString::fromLatin1(c.poreGeometry)) << c.release;
        if (c.release < Release2014) {
            EXPECT_DOUBLE_EQ(cmd.strutThinning, 0.25);
            EXPECT_EQ(cmd.strutShape, "Hollow");
            EXPECT_DOUBLE_EQ(cmd.strutDiameter.value, 5e-6);
            EXPECT_DOUBLE_EQ(cmd.faceThickness.value, 1e-6);
            // The keys count the diameters from 1, the member from 0.
            EXPECT_DOUBLE_EQ(cmd.objectDiameters[0].value, 3e-5);
            EXPECT_EQ(cmd.domain.getNX(), 64);
            EXPECT_DOUBLE_EQ(cmd.domain.voxelLength(), 2e-6);
        } else {
            // Read under the newer names, which this map does not hold.
            EXPECT_DOUBLE_EQ(cmd.strutThinning, 0.0);
            EXPECT_TRUE(cmd.strutShape.isEmpty());
        }
    }

    // The current key set round trips for both kinds.
    for (int kind : {0, 1}) {
        SettingsMap first = builtin(kind == 0 ? "RuziriDevo:KelvinStructure" : "RuziriDevo:RandomFoam");
        RuziriDevoCmd cmd(kind);
        ASSERT_TRUE(cmd.readParameters(first));
        SettingsMap written;
        ASSERT_TRUE(cmd.writeParameters(written));
        RuziriDevoCmd again(kind);
        ASSERT_TRUE(again.readParameters(written));
        SettingsMap rewritten;
        ASSERT_TRUE(again.writeParameters(rewritten));
        // Compares the first writing with the second, not with the defaults: reading may fill in
        // keys, but what has been written once must come back unchanged.
        EXPECT_EQ(written.toText(true, true), rewritten.toText(true, true)) << kind;
        EXPECT_TRUE(written.contains("StrutDiameter:Value"));
        EXPECT_TRUE(written.contains("PoreMaterial:Name"));
        // Each kind writes its own geometry keys: the domain belongs to the random foam, the grid
        // lengths to the regular one.
        EXPECT_EQ(written.contains("Domain:NX"), kind == 1);
        EXPECT_EQ(written.contains("GridLengthZ"), kind == 0);
    }
}

TEST_F(RuziriDevoCmdTest, BuiltinDefaultsPassTheChecksAndBadWordsAreRefused)
{
    RuziriDevoCmd kelvin(0);
    SettingsMap k = builtin("RuziriDevo:KelvinStructure");
    ASSERT_TRUE(kelvin.readParameters(k));
    EXPECT_TRUE(kelvin.checkParameters()) << kelvin.getErrorMessage().toStdString();
    EXPECT_TRUE(kelvin.checkPreconditions());
    // The materials stand in the order pore, strut, face, so index 1 is the strut's.
    EXPECT_EQ(kelvin.materials.getMaterials()[1].name(), "Aluminum");
    EXPECT_DOUBLE_EQ(kelvin.gridLengths[2], 7.5e-5);
    EXPECT_EQ(kelvin.randomSeed, 8);

    const struct
    {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"PoreGeometry", "FromFile", "PoreGeometry must be 'CreateGeometry' or 'TADFromMemory'."},
        {"MaterialMode", "Colour", "The 'MaterialMode' must be 'Material' or 'MaterialID'."},
    };
    for (const auto& c : cases) {
        SettingsMap map = builtin("RuziriDevo:RandomFoam");
        map.put(c.key, c.value);
        RuziriDevoCmd cmd(1);
        // An unknown word does not stop the reading; it is checkParameters that refuses it, with
        // the message in the table.
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_FALSE(cmd.checkParameters());
        EXPECT_EQ(cmd.getErrorMessage(), c.message);
    }
    // The objects in memory are asked for only when they are used.
    SettingsMap map = builtin("RuziriDevo:RandomFoam");
    map.put("PoreGeometry", "TADFromMemory");
    RuziriDevoCmd cmd(1);
    ASSERT_TRUE(cmd.readParameters(map));
    // The word itself is valid, so the parameter check passes. The look into memory belongs to
    // checkPreconditions, which finds no objects because none were installed here.
    EXPECT_TRUE(cmd.checkParameters());
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "No tad-data in memory to create a foam.");
}

TEST_F(RuziriDevoCmdTest, DeckCarriesTheGeneratorsNamesUnquoted)
{
    SettingsMap map = builtin("RuziriDevo:KelvinStructure");
    RuziriDevoCmd cmd(0);
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.writeDeck(project + "/deck")) << cmd.getErrorMessage().toStdString();
    const QString deck = text(project + "/deck.pde");
    // The deck uses the generator's key names, not the command's: "StrutThinning" appears as
    // "EdgeThinning" and "StrutShape" as "ProfileShape". Numbers are compared in their written
    // form, such as 7.5e-05.
    const struct
    {
        const char* key;
        QString value;
    } lines[] = {{"LogFileName", project + "/deck.log"},
                 {"NumberOfThreads", "2"},
                 {"RegularFoam", "true"},
                 {"ProfileShape", "Circular"},
                 {"EdgeThinning", "0.5"},
                 {"RandomSeed", "8"},
                 {"ClosedCellFoam", "true"},
                 {"ClosedProbability", "0.5"},
                 {"StrutMaterialID", "1"},
                 {"TADFileName", project + "/deck.tad"},
                 {"GridLengthZ", "7.5e-05"},
                 {"Inlet", "2.5e-05"},
                 {"NumberSymCellsX", "2"}};
    for (const auto& line : lines)
        EXPECT_TRUE(hasLine(deck, line.key, line.value)) << line.key << "\n" << deck.toStdString();
    for (const char* block : {"<DiameterDistribution>", "<EdgeWallThicknessDistribution>",
                              "<CellWallThicknessDistribution>", "<PoreMaterial>", "<MatrixMaterial>"})
        EXPECT_TRUE(deck.contains(block)) << block;
    // The regular foam is built from grid lengths and has no basis file to name.
    EXPECT_FALSE(deck.contains("InputFileName"));
    // This is a key of the command; the deck gives the strut diameter in the block
    // "DiameterDistribution".
    EXPECT_FALSE(deck.contains("StrutDiameter"));
    // Looks at the whole deck, so it also covers values that the table does not list.
    EXPECT_FALSE(deck.contains('"'));

    SettingsMap random = builtin("RuziriDevo:RandomFoam");
    RuziriDevoCmd foam(1);
    ASSERT_TRUE(foam.readParameters(random));
    ASSERT_TRUE(foam.writeDeck(project + "/foam"));
    const QString foamDeck = text(project + "/foam.pde");
    EXPECT_TRUE(hasLine(foamDeck, "RegularFoam", "false"));
    // The basis takes the deck's name plus "_basis.tad". writeDeck only names the file; it need
    // not exist at this point.
    EXPECT_TRUE(hasLine(foamDeck, "InputFileName", project + "/foam_basis.tad"));
    EXPECT_FALSE(foamDeck.contains("GridLengthX"));
}

TEST_F(RuziriDevoCmdTest, PilingResolutionAndShakingIterations)
{
    const struct
    {
        int nx;
        int expectedNX;
        int expectedNZ;
        // The domain is halved as a whole or not at all. With 100 voxels on each axis it becomes
        // 50 at twice the voxel length, while a single odd count of 101 keeps the full resolution
        // on all axes, so voxels stay cubes and no length changes.
        double factor;
    } domains[] = {{100, 50, 50, 2.0}, {101, 101, 100, 1.0}};
    for (const auto& d : domains) {
        RuziriDevoCmd cmd(1);
        cmd.domain.setByVoxelNumber(V(0, 0, 0), d.nx, 100, 100, 1e-6, {true, true, true});
        const Domain pile = cmd.pilingDomain();
        EXPECT_EQ(pile.getNX(), d.expectedNX);
        EXPECT_EQ(pile.getNZ(), d.expectedNZ);
        EXPECT_DOUBLE_EQ(pile.voxelLength(), d.factor * 1e-6);
        // The same physical size.
        EXPECT_NEAR(pile.lengths().z, 1e-4, 1e-15);
    }
    // A domain given by its lengths counts round(L/h).
    RuziriDevoCmd byLength(1);
    byLength.domain.setByLength(V(0, 0, 0), V(8e-5, 8e-5, 6e-5), 1e-6, {true, true, true});
    // 8e-5 / 1e-6 = 80 voxels halve to 40, and 6e-5 / 1e-6 = 60 halve to 30.
    EXPECT_EQ(byLength.pilingDomain().getNY(), 40);
    EXPECT_EQ(byLength.pilingDomain().getNZ(), 30);

    const struct
    {
        int voidHeight;
        double diameter;
        int iterations;
    } shakes[] = {{10, 5.0, 100}, {20, 0.0, 100}, {20, 0.16, 100}, {20, 0.24, 101}, {60, 20.0, 400}};
    // The sum of both arguments only labels the row in a failure message; it differs in all five
    // rows.
    for (const auto& s : shakes)
        EXPECT_EQ(RuziriDevoCmd::shakingIterations(s.voidHeight, s.diameter), s.iterations) << s.voidHeight + s.diameter;
}

TEST_F(RuziriDevoCmdTest, CoupledDiametersReplaceTheIndependentDrawsHalved)
{
    RuziriDevoCmd cmd(1);
    cmd.objectDiameters[0].setConstant(6e-5);
    cmd.objectDiameters[1].setConstant(4e-5);
    cmd.objectDiameters[2].setConstant(2e-5);
    // The first list holds the probability of each row, the second one column per axis. Here the
    // single row is (3e-5, 1e-5) and has no value for the third axis.
    cmd.coupledObjectDiameter.setTable({1.0}, {{3e-5}, {1e-5}});
    const struct
    {
        // Uncoupled, the diameters 6e-5, 4e-5 and 2e-5 give half of each. Coupled, the row gives
        // 1.5e-5 and 0.5e-5, and the third axis keeps its own 2e-5 / 2 = 1e-5.
        bool coupling;
        std::array<double, 3> semiAxes;
    } cases[] = {{false, {3e-5, 2e-5, 1e-5}},
                 // The row has no third column: that axis is drawn alone.
                 {true, {1.5e-5, 0.5e-5, 1e-5}}};
    for (const auto& c : cases) {
        cmd.diameterCoupling = c.coupling;
        const std::array<double, 3> r = cmd.drawSemiAxes();
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(r[i], c.semiAxes[i]) << c.coupling << i;
    }

    // The coupled row is drawn in addition to the three independent draws,
    // after them.
    cmd.diameterCoupling = true;
    for (ValueDistribution& d : cmd.objectDiameters)
        d.setUniform(1e-5, 5e-5);
    // Two rows of equal probability: the diameters are (3e-5, 1e-5, 2e-5) or (5e-5, 2e-5, 4e-5),
    // never a mixture of the two.
    cmd.coupledObjectDiameter.setTable({0.5, 0.5}, {{3e-5, 5e-5}, {1e-5, 2e-5}, {2e-5, 4e-5}});
    // The replay draws from copies, so the command's own distributions are still untouched when
    // drawSemiAxes uses them.
    std::array<ValueDistribution, 3> independent = cmd.objectDiameters;
    seedRandom(11, true);
    for (ValueDistribution& d : independent)
        d.draw();
    std::vector<double> row;
    cmd.coupledObjectDiameter.draw(row);
    // The random number that follows the three independent draws and the row. It is kept to
    // compare the position in the sequence afterwards.
    const double next = randomUnit();
    // The same seed starts the same sequence again, now for the command itself.
    seedRandom(11, true);
    const std::array<double, 3> r = cmd.drawSemiAxes();
    // Equal only if drawSemiAxes has used up exactly as many random numbers as the replay. Leaving
    // out the independent draws, whose values are replaced anyway, would shift every later number
    // of a seeded run.
    EXPECT_EQ(randomUnit(), next);
    ASSERT_EQ(row.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(r[i], row[i] * 0.5) << i;
}

TEST_F(RuziriDevoCmdTest, BasisFromMemoryIsCheckedBeforeAnyFileIsWritten)
{
    struct Case
    {
        const char* what;
        bool periodic;
        double diameterVoxels;
        int domainVoxels;
        bool withBox;
        const char* message;
    };
    // The sphere of 24 voxels is the largest object in each row, so the domain needs 3 * 24 = 72
    // voxels: 71 is refused and 72 passes. The lower limit works on the rounded diameter: 19.4
    // becomes 19 and is refused.
    const Case cases[] = {
        {"not periodic", false, 24, 100, false,
         "The basis pore-geometry for the creation of a random foam must be periodic."},
        {"box", true, 24, 100, true, "The type of the tad-objects must be 'Sphere' or 'Ellipsoid'."},
        {"19.4 voxels", true, 19.4, 100, false, "The minimal tad-object diameter must be at least 20 voxel lengths."},
        {"too small a box", true, 24, 71, false,
         "The minimal domain length must be larger than three times the largest tad-object diameter."},
        // 19.5 rounds to 20; a length of exactly three diameters passes.
        {"19.5 voxels", true, 19.5, 100, false, nullptr},
        {"three diameters", true, 24, 72, false, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<BaseTAD>> objects;
        // Half the diameter, in voxels of 1e-6: 24 voxels give a semi-axis of 12e-6.
        const double r = c.diameterVoxels * 0.5e-6;
        objects.push_back(std::make_unique<SphereTAD>(V(2e-5, 2e-5, 2e-5), 12e-6));
        // The smallest semi-axis decides for an ellipsoid.
        objects.push_back(std::make_unique<EllipsoidTAD>(V(5e-5, 5e-5, 5e-5), V(1, 0, 0), V(0, 1, 0), 12e-6, r, 12e-6));
        if (c.withBox)
            objects.push_back(std::make_unique<BoxTAD>());
        installObjects(std::move(objects), c.domainVoxels, c.periodic);
        SettingsMap map = builtin("RuziriDevo:RandomFoam");
        map.put("PoreGeometry", "TADFromMemory");
        map.put("ResultFileName", QString("Memory%1.tsr").arg(c.domainVoxels));
        const QString folder = project + QString("/Memory%1").arg(c.domainVoxels);
        // Several cases share a domain size and so a folder; a basis left by an earlier case would
        // be mistaken for one written now.
        QDir(folder).removeRecursively();
        // The deck's place is taken, so a basis that passes stops there.
        QDir().mkpath(folder + QString("/Memory%1.pde").arg(c.domainVoxels));
        RuziriDevoCmd cmd(1);
        // Every case fails here, also those with a good basis, which stop at the deck. The basis
        // file and the message tell the two apart.
        EXPECT_FALSE(readRun(cmd, map)) << c.what;
        const bool basis = QFileInfo::exists(folder + QString("/Memory%1_basis.tad").arg(c.domainVoxels));
        if (c.message) {
            EXPECT_EQ(cmd.getErrorMessage(), c.message) << c.what;
            EXPECT_FALSE(basis) << c.what;
        } else {
            EXPECT_TRUE(basis) << c.what << ": " << cmd.getErrorMessage().toStdString();
            EXPECT_TRUE(cmd.getErrorMessage().contains(".pde")) << c.what << ": " << cmd.getErrorMessage().toStdString();
            // Without a log file the generator cannot have been started.
            EXPECT_FALSE(QFileInfo::exists(folder + QString("/Memory%1.log").arg(c.domainVoxels)));
            // Past the basis the structure and its objects are gone.
            EXPECT_EQ(TS::instance().getVG(), nullptr) << c.what;
            EXPECT_TRUE(TS::instance().getTADObjects().empty()) << c.what;
            continue;
        }
        // A refused basis must leave the memory as it was, both the marker structure and the full
        // list of objects.
        EXPECT_TRUE(markerInPlace()) << c.what;
        EXPECT_EQ(TS::instance().getTADObjects().size(), c.withBox ? 3u : 2u);
    }
}

// What the generator leaves, written by hand: the foam is installed only
// once its file and the network statistics have both been read.
TEST_F(RuziriDevoCmdTest, RandomFoamNeedsItsStatisticsBeforeAnythingIsInstalled)
{
    const QString folder = project + "/Net";
    // A grid of 10 voxels a side with one sphere of radius 3 voxels at its centre.
    const QByteArray foam = "NumberOfObjects 1\n"
                            "World:NX 10\nWorld:NY 10\nWorld:NZ 10\nWorld:VoxelLength 1e-6\nWorld:WorldMode 0\n\n"
                            "<Object1>\n  Type Sphere\n  Position 5e-6, 5e-6, 5e-6\n  Radius 3e-6\n  MaterialID 1\n"
                            "</Object1>\n";
    // No statistics file, one that lacks keys, and a complete one. The first two must end with the
    // same message and install nothing.
    const struct
    {
        const char* results;
        bool installs;
    } cases[] = {{nullptr, false},
                 {"NumberOfNodes 12\n", false},
                 {"NumberOfNodes 12\nConnectionsPerNode 3.5\nNumberOfConnections 21\n", true}};
    for (const auto& c : cases) {
        installMarker();
        QDir(folder).removeRecursively();
        put(folder + "/Net.tad", foam);
        if (c.results)
            put(folder + "/results.txt", c.results);
        SettingsMap map = builtin("RuziriDevo:RandomFoam");
        map.put("ResultFileName", "Net.tsr");
        RuziriDevoCmd cmd(1);
        ASSERT_TRUE(cmd.readParameters(map));
        // The function gets only the bare name "Net", so it finds its files through the current
        // directory, which has to be the result folder.
        QDir::setCurrent(folder);
        const bool loaded = cmd.loadAndInstallFoam("Net");
        // Set back before the first assertion, since a failing ASSERT leaves the test at once and
        // would keep the changed directory.
        QDir::setCurrent(project);
        ASSERT_EQ(loaded, c.installs) << cmd.getErrorMessage().toStdString();
        if (!c.installs) {
            EXPECT_EQ(cmd.getErrorMessage(), "Could not read the foam statistics from " + QDir(folder).absolutePath()
                                                 + "/results.txt");
            EXPECT_TRUE(markerInPlace());
            // After a failure the generator's file keeps its name and place.
            EXPECT_TRUE(QFileInfo::exists(folder + "/Net.tad"));
            continue;
        }
        const VG* vg = TS::instance().getVG();
        ASSERT_NE(vg, nullptr);
        EXPECT_EQ(vg->nx(), 10);
        // This voxel touches the sphere's centre and takes the object's ID 1. The corner voxel
        // lies well outside the radius of 3 voxels and stays 0.
        EXPECT_EQ(vg->get(5, 5, 5), 1);
        EXPECT_EQ(vg->get(0, 0, 0), 0);
        ASSERT_EQ(TS::instance().getTADObjects().size(), 1u);
        // Once installed, the objects file no longer has its first name.
        EXPECT_FALSE(QFileInfo::exists(folder + "/Net.tad"));
        const QString result = text(project + "/Net.tsr");
        EXPECT_TRUE(result.contains("Number of Nodes:                12<br>Number of Connections per Node: 3.5<br>"))
            << result.toStdString();
        EXPECT_TRUE(result.contains(QRegularExpression("NumberOfConnections +21\n"))) << result.toStdString();
    }
}

// One open cube cell of 100 voxels with plain struts of radius 3 voxels: the
// 24 struts of length sqrt(2) G / 4 fill 6 sqrt(2) pi r^2 / G^2 of the cell.
TEST_F(RuziriDevoCmdTest, KelvinCellHasTheSolidFractionOfItsStruts)
{
    if (!besideDispatcher("TS2017RuziriDevo64"))
        GTEST_SKIP() << "no foam generator beside the dispatcher";
    SettingsMap map = builtin("RuziriDevo:KelvinStructure");
    map.put("ClosedCellFoam", false);
    // Without thinning a strut has the same radius along its whole length, which the formula for
    // the expected fraction assumes.
    map.put("StrutThinning", 0.0);
    map.put("StrutDiameter:Value", 6e-6);
    for (const char* axis : {"X", "Y", "Z"}) {
        map.put(QString("GridLength") + axis, 1e-4);
        map.put(QString("NumberSymCells") + axis, 1);
    }
    // Any inlet or outlet would add empty layers in z, so the grid would exceed 100 voxels and the
    // fraction would drop.
    map.put("Inlet", 0.0);
    map.put("Outlet", 0.0);
    installMarker();
    RuziriDevoCmd cmd(0);
    ASSERT_TRUE(readRun(cmd, map)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(QDir::currentPath(), QDir(project).absolutePath());
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    ASSERT_EQ(vg->nx(), 100);
    ASSERT_EQ(vg->nz(), 100);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 1e-6);
    // With open cells there are no faces among the objects, so the count is that of the struts
    // alone.
    ASSERT_EQ(TS::instance().getTADObjects().size(), 24u);
    // About 0.024, from 24 * pi * r^2 * sqrt(2) * G / 4 over G^3 with r = 3 and G = 100. Where
    // struts meet, their shared volume is counted more than once, and the tolerance of a tenth has
    // to cover that along with the stepped surfaces.
    const double expected = 6.0 * std::sqrt(2.0) * std::numbers::pi * 3.0 * 3.0 / (100.0 * 100.0);
    EXPECT_NEAR(solidFraction(*vg), expected, 0.1 * expected);
    EXPECT_EQ(TS::instance().getTADState(), 0);
}

// The built-in Kelvin block with every face closed, on one cell: the objects
// in memory are those of the generator's file, with the deck's IDs.
TEST_F(RuziriDevoCmdTest, KelvinStructureInstallsTheGeneratorsObjects)
{
    if (!besideDispatcher("TS2017RuziriDevo64"))
        GTEST_SKIP() << "no foam generator beside the dispatcher";
    SettingsMap map = builtin("RuziriDevo:KelvinStructure");
    // With a probability of 1 no face is left to chance, so the outcome does not depend on the
    // random seed in this respect.
    map.put("ClosedProbability", 1.0);
    for (const char* axis : {"X", "Y", "Z"})
        map.put(QString("NumberSymCells") + axis, 1);
    map.put("Inlet", 5e-6);
    map.put("Outlet", 5e-6);
    RuziriDevoCmd cmd(0);
    ASSERT_TRUE(readRun(cmd, map)) << cmd.getErrorMessage().toStdString();
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 100);
    // The cell is 7.5e-5 long in z; inlet and outlet add 5e-6 each, so 8.5e-5 / 1e-6 = 85 voxels.
    EXPECT_EQ(vg->nz(), 85);
    EXPECT_EQ(TS::instance().getStructureOrigin(), "Spumavo");

    // The generator's file has moved to the result's structure name.
    const QString folder = project + "/KelvinStructure";
    EXPECT_FALSE(QFileInfo::exists(folder + "/KelvinStructure.tad"));
    // The new name is built from the hash of the installed structure, so it can only be worked out
    // after the run.
    const QString stored = folder + "/structure" + QString::number(TS::instance().getStructureHash()) + ".tad";
    TadFile file(stored);
    ASSERT_TRUE(file.open(1, Release2017)) << stored.toStdString();
    const std::vector<BaseTAD*> objects = TS::instance().getTADObjects();
    const std::vector<int> ids = TS::instance().getTADMaterialIDs();
    ASSERT_EQ(int(objects.size()), file.numberOfObjects());
    // Faces first, struts last; each with the ID the deck gave its kind.
    const std::vector<std::int32_t> deckIDs = cmd.materials.getMaterialIDs();
    ASSERT_EQ(deckIDs.size(), 3u);
    EXPECT_EQ(deckIDs[0], 0);
    // Struts come last in the file, so the last object gives the type name of a strut, and any
    // other type is counted as a face.
    const QString strut = objects.back()->typeName();
    int faces = 0;
    for (int i = 0; i < file.numberOfObjects(); ++i) {
        // Loading the block returns the object's material ID; the object itself is then read from
        // the same index.
        const int id = file.loadObjectBlock(i);
        const std::unique_ptr<BaseTAD> object = file.readObject(i);
        ASSERT_TRUE(object);
        // Objects are compared in file order, so a changed order in memory fails even if the set
        // of objects is the same.
        EXPECT_EQ(objectText(*objects[std::size_t(i)]), objectText(*object)) << i;
        EXPECT_EQ(ids[std::size_t(i)], id) << i;
        const bool isStrut = object->typeName() == strut;
        EXPECT_EQ(id, isStrut ? deckIDs[1] : deckIDs[2]) << i;
        faces += isStrut ? 0 : 1;
    }
    file.close();
    // Guards the loop above: if every object had the type of the last one, the ID check for faces
    // would never have been used.
    EXPECT_GT(faces, 0);
    // The deck's materials; without a material data base the core keeps
    // them as manual records.
    const QString deck = text(folder + "/KelvinStructure.pde");
    for (const char* block : {"StrutMaterial", "FaceMaterial"}) {
        const QString name = QString("<%1>\n *Name +Aluminum\n").arg(block);
        EXPECT_TRUE(deck.contains(QRegularExpression(name))) << block;
    }
    EXPECT_TRUE(SettingsStore::instance().current.contains("ConstituentMaterials:Material01:Type"))
        << SettingsStore::instance().current.toText(false, true).left(2000).toStdString();
    EXPECT_TRUE(QFileInfo::exists(project + "/KelvinStructure.tsr"));
}

TEST_F(RuziriDevoCmdTest, FailingGeneratorLeavesNoStructureInMemory)
{
    if (!besideDispatcher("TS2017RuziriDevo64"))
        GTEST_SKIP() << "no foam generator beside the dispatcher";
    // The structure goes before the generator starts (the executor's undo
    // back-up holds it), so a failing run leaves none.
    installMarker();
    SettingsMap map = builtin("RuziriDevo:KelvinStructure");
    // The command's own checks let a length of 0 pass, so the run gets as far as the generator,
    // whose message is expected below.
    map.put("GridLengthX", 0.0);
    RuziriDevoCmd cmd(0);
    EXPECT_FALSE(readRun(cmd, map));
    EXPECT_TRUE(cmd.getErrorMessage().contains("The grid length must be positive.")) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(TS::instance().getVG(), nullptr);

    // A deck that cannot be written starts nothing.
    installMarker();
    // A folder with the deck's name keeps the deck from being written.
    QDir().mkpath(project + "/Blocked/Blocked.pde");
    map = builtin("RuziriDevo:KelvinStructure");
    map.put("ResultFileName", "Blocked.tsr");
    RuziriDevoCmd blocked(0);
    EXPECT_FALSE(readRun(blocked, map));
    EXPECT_TRUE(blocked.getErrorMessage().contains("Blocked.pde")) << blocked.getErrorMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(project + "/Blocked/Blocked.log"));
    // The structure is gone even though nothing was started: it is given up before the deck is
    // written.
    EXPECT_EQ(TS::instance().getVG(), nullptr);
}

// A piled basis of spheres of 20 voxels in a periodic cube of 60: piled at
// half resolution to half the volume, shaken apart, grown into a foam.
TEST_F(RuziriDevoCmdTest, RandomFoamOnAPiledBasisShowsTheNetworkStatistics)
{
    if (!besideDispatcher("TS2017RuziriDevo64"))
        GTEST_SKIP() << "no foam generator beside the dispatcher";
    SettingsMap map = builtin("RuziriDevo:RandomFoam");
    map.put("Domain:NX", 60);
    map.put("Domain:NY", 60);
    map.put("Domain:NZ", 60);
    // 2e-5 is 20 voxels of 1e-6, the smallest diameter accepted for a basis from memory, and the
    // domain of 60 voxels is exactly three diameters long.
    map.put("ObjectDiameter1:Value", 2e-5);
    map.put("StrutDiameter:Value", 2e-6);
    map.put("StrutShape", "Circular");
    map.put("ClosedCellFoam", false);
    RuziriDevoCmd cmd(1);
    ASSERT_TRUE(readRun(cmd, map)) << cmd.getErrorMessage().toStdString();

    const QString folder = project + "/RandomFoam";
    TadFile basis(folder + "/RandomFoam_basis.tad");
    ASSERT_TRUE(basis.open(1, Release2017));
    const std::unique_ptr<Domain> domain = basis.domain();
    ASSERT_TRUE(domain);
    // The piling works on 30 voxels of 2e-6, but the basis file must carry the full resolution
    // again.
    EXPECT_EQ(domain->getNX(), 60);
    EXPECT_DOUBLE_EQ(domain->voxelLength(), 1e-6);
    EXPECT_TRUE(domain->periodic[0] && domain->periodic[1] && domain->periodic[2]);
    std::vector<V> centres;
    for (int i = 0; i < basis.numberOfObjects(); ++i) {
        EXPECT_EQ(basis.loadObjectBlock(i), 1);
        const std::unique_ptr<BaseTAD> sphere = basis.readObject(i);
        ASSERT_TRUE(sphere);
        // Half of the diameter 2e-5 set above; the objects are spheres, so one radius describes
        // them.
        EXPECT_NEAR(sphere->radius(), 1e-5, 1e-15);
        centres.push_back(sphere->position());
    }
    basis.close();
    // Half the volume in spheres, none overlapping after the shaking.
    const double volume = double(centres.size()) * 4.0 / 3.0 * std::numbers::pi * 1e-15 / (6e-5 * 6e-5 * 6e-5);
    EXPECT_GT(volume, 0.4);
    EXPECT_LT(volume, 0.65);
    // Each pair is compared once, by its periodic distance, so spheres that meet across opposite
    // sides of the box count as neighbours too. Centres may be 2.1e-6 closer than one diameter,
    // slightly more than one voxel of the piling.
    for (std::size_t a = 0; a < centres.size(); ++a)
        for (std::size_t b = a + 1; b < centres.size(); ++b)
            EXPECT_GE(std::sqrt(domain->periodicDistanceSquared(centres[a], centres[b])), 2e-5 - 2.1e-6) << a << b;

    SettingsMap results;
    ASSERT_TRUE(results.readFile(folder + "/results.txt"));
    const QString result = text(project + "/RandomFoam.tsr");
    // The number is taken as text from the generator's file, so the result page must repeat it
    // digit by digit.
    const QString nodes = "Number of Nodes:                " + results.getString("NumberOfNodes") + "<br>";
    const QString perNode = "Number of Connections per Node: " + results.getString("ConnectionsPerNode") + "<br>";
    EXPECT_TRUE(result.contains(nodes)) << result.toStdString();
    EXPECT_TRUE(result.contains(perNode)) << result.toStdString();
    // Keeps the two text comparisons from passing on empty values or on a network without nodes.
    EXPECT_GT(results.getInt("NumberOfNodes"), 0);
    EXPECT_FALSE(TS::instance().getTADObjects().empty());
    EXPECT_EQ(TS::instance().getVG()->nx(), 60);
}

} // namespace
} // namespace tessaro
