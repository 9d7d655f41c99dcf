/*
 * Runs the command against the global core and checks what it installs, refuses and writes back.
 * The helpers build a cube domain with eight spheres, put them into a file or straight into the
 * core, and run the command in the order parameters, preconditions, run. Core, startup settings
 * and material data base are shared between the tests, so each test sets up the parts it relies
 * on. Overlap is judged by counting voxels, repeatability by comparing grid hashes.
 */
#include "generators/distribute/commands/TadDistributeCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "structure/grid/VG.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace tessaro {
namespace {

using Objects = std::vector<std::unique_ptr<BaseTAD>>;

// A cube of n voxels of length 1e-6 from the origin. The x axis is periodic in any case, so false
// gives a domain that the command has to complete.
Domain box(int n, bool periodicYZ)
{
    Domain d;
    d.setByVoxelNumber({0, 0, 0}, n, n, n, 1e-6, {true, periodicYZ, periodicYZ});
    return d;
}

// Spheres of radius 3 voxels, 10 voxels apart: free of each other.
Objects spheres(double spacing = 10.0)
{
    // Centres lie at 5.5 and 15.5 voxels along each axis. A distance of 10 exceeds twice the
    // radius, 6, also across the border of a periodic box of 20; a spacing of 5 makes neighbours
    // overlap.
    Objects objects;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                objects.push_back(std::make_unique<SphereTAD>(
                    Vec3<double>{(5.5 + spacing * i) * 1e-6, (5.5 + spacing * j) * 1e-6, (5.5 + spacing * k) * 1e-6},
                    3e-6));
    return objects;
}

// A failed ASSERT leaves this helper but not the calling test, which then runs on with an
// incomplete file.
void writeTad(const QString& name, const Domain& domain, const Objects& objects, int id, bool materials)
{
    TadFile file(name);
    ASSERT_TRUE(file.open(0, PresentRelease));
    ASSERT_TRUE(file.setDomain(domain));
    if (materials) {
        // Names "Glass" for all solid IDs, so whichever ID the objects use, the lookup in the data
        // base is the same.
        std::vector<ConstituentMaterial> list(16);
        list[0].setPore();
        for (int i = 1; i < 16; ++i)
            list[std::size_t(i)].makeSolid(QStringLiteral("Glass"));
        ASSERT_TRUE(file.setConstituentMaterials(list));
    }
    for (const auto& o : objects)
        ASSERT_TRUE(file.writeObject(*o, static_cast<unsigned char>(id), false));
    ASSERT_TRUE(file.close());
}

// Four iterations with shifts of up to 2 voxels, which gives 32 shifts to choose from. The seed is
// a parameter so that repeated and differing runs can be compared.
SettingsMap parameters(int mode, const QString& file = QString(), int seed = 5)
{
    SettingsMap map;
    map.put("TADFileName", file);
    map.put("NumberOfIterations", 4);
    map.put("ShiftDistance", 2);
    map.put("TadMode", mode);
    map.put("RandomSeed", seed);
    // Memory mode gets no domain, as the command takes it from the core.
    if (mode == 0)
        box(20, true).write(map, Release2017, QStringLiteral("automatic"));
    return map;
}

// A material data base of its own, holding the solid "Glass" or nothing.
void useDataBase(bool withGlass)
{
    // Two folders keep the cases apart: the empty one must not see the file written for the other.
    const QString folder = QString::fromStdString((testing::testDir() / (withGlass ? "db-glass" : "db-empty")).string());
    QDir().mkpath(folder);
    if (withGlass) {
        QFile file(folder + "/Glass.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<Header>\nRelease 2017\nCreator test\n</Header>\n\n<Description>\n\n</Description>\n\n"
                   "<Material>\nType Solid\nSolid:Parameter None\nSolid:Density 2500\n</Material>\n");
    }
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // The prefix is cleared first so that the path is stored under its full key.
    startup.resetPrefix();
    startup.put(QStringLiteral("MaterialDataBase:Path"), folder);
    // Clears the loaded flag, so that a base loaded from another folder does not stand in for this
    // one.
    setMaterialDataBaseLoaded(false);
}

// Result of one run; error is empty or holds the text of the step that refused.
struct Outcome {
    bool ok = false;
    QString error;
};

// Takes the map by value, because readParameters wants a changeable one and callers pass
// temporaries.
Outcome runCommand(SettingsMap map)
{
    TadDistributeCmd cmd(QStringLiteral("Psammel"));
    Outcome r;
    // The chain stops at the first refusal, so the error belongs to that step and run is not
    // reached after a failed check.
    r.ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
    r.error = cmd.getErrorMessage();
    return r;
}

// A structure of the objects in the core, as an earlier generation leaves it.
void installInCore(Objects objects, const Domain& domain, int id)
{
    auto grid = std::make_unique<VG>();
    grid->resize(domain.getNX(), domain.getNY(), domain.getNZ());
    {
        // The block ends the voxelizer, which holds a pointer to the grid, before the grid is
        // handed to the core.
        Voxelizer v(grid.get(), nullptr, &domain, 1);
        for (const auto& o : objects)
            v.addToVG(o.get(), static_cast<unsigned char>(id), 1);
    }
    grid->gatherStatistics();
    TS::instance().setVG(std::move(grid), domain.voxelLength());
    // The ID list has eight entries to match spheres(); a different number of objects would not
    // fit it.
    setCurrentTad(std::move(objects), std::vector<int>(8, id), std::make_unique<Domain>(domain), 0);
}

// Solid voxels of the core structure against the voxels each object covers
// alone: equal exactly when no voxel is claimed twice.
void expectCoreFreeOfOverlap(int id)
{
    // Expects all objects of the core to carry the given ID, since the grid is counted for that ID
    // alone.
    TS& core = TS::instance();
    const VG* grid = core.getVG();
    ASSERT_NE(grid, nullptr);
    // Counting runs on a separate grid of the same size, away from the one under test.
    VG scratch;
    scratch.resize(grid->nx(), grid->ny(), grid->nz());
    Voxelizer v(&scratch, nullptr, core.getDomain(), 1);
    std::int64_t sum = 0;
    for (BaseTAD* o : core.getTADObjects())
        sum += v.countObjectVoxels(o);
    EXPECT_GT(sum, 0);
    // Two objects of 100 voxels that share 5 would fill 195 voxels but add up to 200, so the
    // comparison would fail.
    EXPECT_EQ(std::int64_t(grid->voxelCount(std::uint8_t(id))), sum);
    // Pores and objects together must make up the whole domain, which rules out voxels of another
    // ID.
    EXPECT_EQ(std::int64_t(grid->voxelCount(0)) + sum, core.getDomain()->voxelCount());
}

TEST(TadDistributeCmdTest, NamesModesAndParametersReadBack)
{
    // The prefix goes into the name unchanged, so one class serves several modules.
    for (const char* module : {"Psammel", "Nemavo", "Fritane"})
        EXPECT_EQ(TadDistributeCmd(QString::fromLatin1(module)).name(), QString::fromLatin1(module) + ":DistributeTAD");
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        SettingsMap in = parameters(mode, QStringLiteral("objects.tad"));
        TadDistributeCmd first(QStringLiteral("Nemavo"));
        ASSERT_TRUE(first.readParameters(in)) << first.getErrorMessage().toStdString();
        EXPECT_EQ(first.modifiesStructure(), mode == 0 ? 2 : 1);
        SettingsMap out;
        first.writeParameters(out);
        // The domain belongs to file mode, so its keys must be absent from what memory mode
        // writes.
        EXPECT_EQ(out.contains("Domain:VoxelLength"), mode == 0);
        TadDistributeCmd second(QStringLiteral("Nemavo"));
        ASSERT_TRUE(second.readParameters(out));
        SettingsMap again;
        second.writeParameters(again);
        // Compares two written sets instead of the input with the output, so it tests that reading
        // back loses nothing of what was written.
        EXPECT_EQ(out.toText(true, true), again.toText(true, true));
        EXPECT_EQ(out.getInt("ShiftDistance"), 2);
        EXPECT_EQ(out.getString("TADFileName"), "objects.tad");
    }
    // Older sets carried an output file name that is no longer used.
    SettingsMap old;
    old.put("TADOutputFileName", "out.tad");
    old.put("TADFileName", "objects.tad");
    old.put("TadMode", 1);
    TadDistributeCmd cmd(QStringLiteral("Psammel"));
    // The release has to be set before reading, because the old key is looked at just for releases
    // before 2017.
    cmd.setRelease(Release2015);
    EXPECT_TRUE(cmd.readParameters(old));
    SettingsMap out;
    cmd.writeParameters(out);
    EXPECT_FALSE(out.contains("TADOutputFileName"));
}

TEST(TadDistributeCmdTest, PreconditionsAndRefusalsLeaveTheCoreAlone)
{
    // Without a structure, memory mode is already refused by the preconditions.
    TS::instance().deleteVG();
    EXPECT_EQ(runCommand(parameters(1)).error, "The TAD data does not match the VG.");

    SettingsMap badDomain = parameters(0, QStringLiteral("none.tad"));
    // A voxel length of 0 makes the domain invalid. The expected text is taken from Domain::check
    // itself, so the test does not depend on its wording.
    badDomain.put("Domain:VoxelLength", 0.0);
    Domain d;
    d.read(badDomain, Release2017, QStringLiteral("automatic"));
    QString expected;
    ASSERT_FALSE(d.check(expected));
    EXPECT_EQ(runCommand(badDomain).error, expected);

    // The domain is valid here, so the preconditions pass and the refusal comes from reading the
    // file.
    EXPECT_EQ(runCommand(parameters(0, QStringLiteral("missing.tad"))).error,
              "Could not read file 'missing.tad'.");

    Objects surface;
    // A surface is not resizable. With state 0 and a domain set below, it passes the preconditions
    // and is refused inside run.
    surface.push_back(std::make_unique<SurfaceTAD>());
    auto grid = std::make_unique<VG>();
    grid->resize(20, 20, 20);
    TS::instance().setVG(std::move(grid), 1e-6);
    // The pointer is taken after the installation; finding the same one later shows that the
    // refused run did not replace the grid.
    const VG* before = TS::instance().getVG();
    setCurrentTad(std::move(surface), {1}, std::make_unique<Domain>(box(20, true)), 0);
    EXPECT_EQ(runCommand(parameters(1)).error, "TAD file contained non-resizeable objects.");
    EXPECT_EQ(TS::instance().getVG(), before);
    EXPECT_EQ(TS::instance().getTADObjects().size(), 1u);
}

TEST(TadDistributeCmdTest, MemoryModeShakesTheCoreObjectsIntoAPeriodicDomain)
{
    // Periodic along x alone, so that the run has to warn and complete the other two axes.
    installInCore(spheres(), box(20, false), 3);
    std::vector<Vec3<double>> before;
    // Positions are copied because the run replaces the core's objects with its own clones.
    for (BaseTAD* o : TS::instance().getTADObjects())
        before.push_back(o->position());
    // Collects the log, where the text of the warning box is looked for.
    struct LogLines : ILogCall {
        void call(const char* line) override { text += line; }
        std::string text;
    } lines;
    const int listener = addLogCallback(&lines);
    setLogCallbacksEnabled(true);
    const Outcome r = runCommand(parameters(1));
    // The listener is removed before the next ASSERT: a failure there leaves the test, and the
    // callback list would keep a pointer to a destroyed local.
    setLogCallbacksEnabled(false);
    removeLogCallback(listener);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The domain is periodic along x only: one warning, then periodic on all axes.
    const std::string warning = "\n** Warning **\n Warning\n Periodicity in all three dimensions will be applied\n\n";
    const std::size_t at = lines.text.find(warning);
    EXPECT_NE(at, std::string::npos) << lines.text;
    // Searches on behind the first hit for a second warning. If there was no hit, at + 1 wraps to
    // 0 and the search covers the whole text again.
    EXPECT_EQ(lines.text.find(warning, at + 1), std::string::npos) << lines.text;
    TS& core = TS::instance();
    EXPECT_EQ(core.getTADState(), 0);
    ASSERT_EQ(core.getTADObjects().size(), 8u);
    // The IDs must survive the trip through clones and back into the core.
    EXPECT_EQ(core.getTADMaterialIDs(), std::vector<int>(8, 3));
    ASSERT_NE(core.getDomain(), nullptr);
    EXPECT_TRUE(core.getDomain()->periodic[0]);
    EXPECT_TRUE(core.getDomain()->periodic[1]);
    EXPECT_TRUE(core.getDomain()->periodic[2]);
    int moved = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const Vec3<double> p = core.getTADObjects()[i]->position();
        // Each comparison adds 0 or 1, so an object counts once however many coordinates differ.
        moved += p.x != before[i].x || p.y != before[i].y || p.z != before[i].z;
    }
    // Not all eight are demanded, since the shifts of the four iterations can cancel out and bring
    // an object back.
    EXPECT_GE(moved, 6);
    expectCoreFreeOfOverlap(3);
    ASSERT_NE(core.getTADStats(), nullptr);
    // The statistics are installed separately from the grid and the objects, so they are checked
    // on their own.
    EXPECT_EQ(core.getTADStats()->objectCount(), 8);
}

TEST(TadDistributeCmdTest, FileModeInstallsOnlyAtTheEndAndRepeatsWithItsSeed)
{
    useDataBase(true);
    // The old structure has ID 2 and the files ID 4, so the IDs show which of them the core holds.
    installInCore(spheres(), box(20, true), 2);
    const VG* old = TS::instance().getVG();
    // The hash is kept beside the pointer because a grid changed in place would still have the
    // same address.
    const std::uint32_t oldHash = old->dataHash();

    // At a spacing of 5 voxels spheres of radius 3 overlap, so the run is refused after the file
    // was read but before anything is installed.
    writeTad(QStringLiteral("overlapping.tad"), box(20, true), spheres(5.0), 4, true);
    const Outcome refused = runCommand(parameters(0, QStringLiteral("overlapping.tad")));
    EXPECT_EQ(refused.error, "Initial overlap detected.");
    EXPECT_EQ(TS::instance().getVG(), old);
    EXPECT_EQ(TS::instance().getVG()->dataHash(), oldHash);
    EXPECT_EQ(TS::instance().getTADMaterialIDs(), std::vector<int>(8, 2));

    writeTad(QStringLiteral("free.tad"), box(20, true), spheres(), 4, true);
    std::uint32_t hashes[3] = {};
    for (int run = 0; run < 3; ++run) {
        // Runs 0 and 1 use seed 5, run 2 uses seed 6. Each starts again from the file, so the
        // result of the run before does not enter.
        const Outcome r = runCommand(parameters(0, QStringLiteral("free.tad"), run < 2 ? 5 : 6));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        hashes[run] = TS::instance().getVG()->dataHash();
        EXPECT_EQ(TS::instance().getTADMaterialIDs(), std::vector<int>(8, 4));
        EXPECT_EQ(TS::instance().getConstituentMaterial(4).solidName, "Glass");
        expectCoreFreeOfOverlap(4);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_NE(hashes[0], hashes[2]);
    // The new grid must differ from the old one, or an installation that did nothing could pass.
    EXPECT_NE(hashes[0], oldHash);
}

// The command takes the domain of the objects it shook, made periodic, as its
// own: its parameters written after the run hold that domain.
TEST(TadDistributeCmdTest, RunTakesTheDomainItMadePeriodic)
{
    useDataBase(true);
    // Periodic along x alone, in the file as well as in the parameters.
    const Domain fileDomain = box(20, false);
    writeTad(QStringLiteral("open.tad"), fileDomain, spheres(), 4, true);
    SettingsMap map = parameters(0, QStringLiteral("open.tad"));
    // Overwrites the fully periodic domain that parameters() has put in, so the periodicity found
    // at the end can come just from the run.
    fileDomain.write(map, Release2017, QStringLiteral("automatic"));
    TadDistributeCmd cmd(QStringLiteral("Psammel"));
    ASSERT_TRUE(cmd.readParameters(map) && cmd.checkPreconditions() && cmd.run())
        << cmd.getErrorMessage().toStdString();
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    Domain back;
    // Read with the prefix the command writes with; the result is the domain as the next user of
    // the settings would see it.
    back.read(written, Release2017, QStringLiteral("automatic"));
    EXPECT_TRUE(back.periodic[0]);
    EXPECT_TRUE(back.periodic[1]);
    EXPECT_TRUE(back.periodic[2]);
    EXPECT_EQ(back.getNX(), 20);
}

// The file's materials go through the current settings and the data base as
// a load of the file does: unknown solids become manual ones.
TEST(TadDistributeCmdTest, FileModeResolvesTheMaterialsAgainstTheDataBase)
{
    writeTad(QStringLiteral("glass.tad"), box(20, true), spheres(), 4, true);
    // The same objects without materials, so the import has to find materials for them in another
    // way.
    writeTad(QStringLiteral("bare.tad"), box(20, true), spheres(), 4, false);
    struct Case {
        const char* file;
        bool glassInDataBase;
        int type4;  // 1 solid
        bool manual4;
        const char* solid4;
    };
    // The first two cases differ in the data base alone and show the known and the unknown solid;
    // in the third "Glass" is available but the file does not name it.
    for (const Case& c : {Case{"glass.tad", true, 1, false, "Glass"}, Case{"glass.tad", false, 1, true, "Manual"},
                          Case{"bare.tad", true, 1, true, "Manual"}}) {
        SCOPED_TRACE(std::string(c.file) + (c.glassInDataBase ? " with Glass" : " without Glass"));
        useDataBase(c.glassInDataBase);
        // Emptied for each case, so the name checked below cannot be left over from the case
        // before.
        SettingsStore::instance().current = SettingsMap();
        const Outcome r = runCommand(parameters(0, QString::fromLatin1(c.file)));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // ID 4 is the one the spheres were written with.
        const ConstituentMaterial& m = TS::instance().getConstituentMaterial(4);
        EXPECT_EQ(m.materialType, c.type4);
        EXPECT_EQ(m.isManual(), c.manual4);
        EXPECT_EQ(m.solidName, QString::fromLatin1(c.solid4));
        // Whatever happens to the solids, ID 0 has to stay the pore, type 0.
        EXPECT_EQ(TS::instance().getConstituentMaterial(0).materialType, 0);
        // The resolved name must also reach the current settings, not just the core.
        EXPECT_EQ(SettingsStore::instance().current.getString(
                      QStringLiteral("ConstituentMaterials:Material04:Name")),
                  QString::fromLatin1(c.solid4));
        EXPECT_EQ(TS::instance().getStructureOrigin(), QStringLiteral("ImportTad"));
    }
    // Drops the base of the last case, so that later tests do not find it marked as loaded.
    setMaterialDataBaseLoaded(false);
}

} // namespace
} // namespace tessaro
