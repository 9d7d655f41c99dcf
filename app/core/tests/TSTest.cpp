/*
 * Exercises the application core through its single shared instance: structure, domain, objects,
 * materials, volume fields, particles, result pages and the host interfaces. Because that instance
 * outlives each test, tests clear or replace the state they depend on first, and those that
 * install a host take it out again at the end. Signal spies and recording lambdas check how often
 * and in what order observers are told of a change. Small grids and fields from two helpers supply
 * the data.
 */
#include "app/core/TS.h"

#include "core/startup/NumberOfThreads.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "structure/fields/VolumeField.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Makes a grid in which every voxel has the same material ID, so that a test can work out its
// voxel counts by hand.
std::unique_ptr<VG> grid(int nx, int ny, int nz, int material)
{
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(material));
    // Statistics are gathered after the last voxel is written, so that they describe the filled
    // grid.
    vg->gatherStatistics();
    return vg;
}

// Observers that look the core's signals up by index find them in this
// order; the core offers no slots.
TEST(TSTest, SignalsAreDeclaredInTheirOrderAndThereAreNoSlots)
{
    const QMetaObject& meta = TS::staticMetaObject;
    QStringList signalList;
    int slotCount = 0;
    // Starting at the method offset skips what QObject itself declares; its deleteLater slot would
    // otherwise spoil the slot count.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal)
            signalList << QString::fromLatin1(method.methodSignature());
        else if (method.methodType() == QMetaMethod::Slot)
            ++slotCount;
    }
    // A signal with a default argument is listed twice by Qt, first in full and then without the
    // argument, which is why VGChanged takes two places.
    const QStringList expected{"VoxelLengthChanged()",
                               "VGChanged(tessaro::VG*)",
                               "VGChanged()",
                               "hasVG(bool)",
                               "TADStatsChanged()",
                               "GeometryChanged()",
                               "TADChanged()",
                               "StructureFileNameChanged()",
                               "ProjectDirChanged()",
                               "VolumeFieldChanged()",
                               "VolumeFieldChanged(int)",
                               "ParticlesChanged()",
                               "MaterialsChanged()",
                               "TitelChanged()",
                               "TADSelectionChanged()",
                               "VoxSelectionChanged()"};
    EXPECT_EQ(signalList.join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_EQ(slotCount, 0);
}

TEST(TSTest, TitleKeepsPathsUpTo52CharactersAndShortensLongerOnes)
{
    TS& core = TS::instance();
    // One slash, 45 letters and the six characters of "/b.tst" make exactly 52, the longest path
    // that is shown whole.
    const QString path52 = "/" + QString(45, 'a') + "/b.tst";
    ASSERT_EQ(path52.size(), 52);
    core.setStructureFile("LoadTst", path52);
    EXPECT_EQ(core.getTitle(), path52);
    EXPECT_EQ(core.getStructureFileName(), "b.tst");
    EXPECT_EQ(core.getStructureFolder(), "/" + QString(45, 'a'));

    // One more slash gives 53 characters, so the title becomes two dots and the last 50
    // characters, which is 52 again.
    const QString path53 = "/" + path52;
    core.setStructureFile("LoadTst", path53);
    EXPECT_EQ(core.getTitle(), ".." + path53.right(50));
    EXPECT_EQ(core.getTitle().size(), 52);

    // A bare file name has no folder part, and the folder then reads as the current directory.
    core.setStructureFile("SaveFile", "plain.tst");
    EXPECT_EQ(core.getStructureFolder(), ".");
}

TEST(TSTest, ReplacingTheStructureDropsObjectsButKeepsMaterials)
{
    TS& core = TS::instance();
    // Starts from no structure, whatever earlier tests left in the core; hash and dimensions then
    // read as 0.
    core.deleteVG();
    EXPECT_EQ(core.getStructureHash(), 0u);
    EXPECT_EQ(TS::getVGDim(0), 0);

    ConstituentMaterial glass;
    glass.makeSolid("Glass");
    core.setConstituentMaterial(3, glass);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>());
    // State 0 is given here so that the 2 expected after the replacement shows a real reset.
    setCurrentTad(std::move(objects), {3}, std::make_unique<Domain>(), 0);
    ASSERT_EQ(core.getTADObjects().size(), 1u);

    QSignalSpy vgChanged(&core, &TS::VGChanged);
    QSignalSpy hasVG(&core, &TS::hasVG);
    core.setVG(grid(4, 5, 6, 1), 2e-6);
    EXPECT_EQ(vgChanged.count(), 1);
    ASSERT_EQ(hasVG.count(), 1);
    EXPECT_TRUE(hasVG.at(0).at(0).toBool());
    EXPECT_TRUE(core.getTADObjects().empty());
    EXPECT_TRUE(core.getTADMaterialIDs().empty());
    EXPECT_EQ(core.getTADState(), 2);
    EXPECT_EQ(core.getConstituentMaterial(3), glass);
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{4, 5, 6}));
    ASSERT_NE(core.getDomain(), nullptr);
    // No domain was passed with the grid, so the six layers found here show that the core made one
    // to match it.
    EXPECT_EQ(core.getDomain()->getNZ(), 6);
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), 2e-6);
    EXPECT_EQ(core.getStructureHash(), core.getVG()->structureHash(2e-6));

    // The hash follows the voxel length, not the file name.
    const std::uint32_t hash = core.getStructureHash();
    core.setStructureFile("x", "other.tst");
    EXPECT_EQ(core.getStructureHash(), hash);
    core.setVoxelLength(3e-6);
    EXPECT_EQ(core.getStructureHash(), core.getVG()->structureHash(3e-6));
    // A new voxel length leaves the voxel counts of the domain as they were.
    EXPECT_EQ(core.getDomain()->getNX(), 4);

    core.deleteVG();
    EXPECT_EQ(core.getVG(), nullptr);
    EXPECT_EQ(core.getDomain(), nullptr);
}

// Observers run in emission order; the structure operations announce the
// dropped objects, domain and fields before the new state. The per-slot field
// signals are left out of the record.
TEST(TSTest, StructureOperationsEmitTheirSignalsInOrder)
{
    TS& core = TS::instance();
    // The first structure is set before anything is connected, so its signals stay out of the
    // record.
    core.setVG(grid(2, 2, 2, 0), 1e-6);
    QStringList emitted;
    // The context object of all connections below. It is declared after the list, so it is
    // destroyed first and no connection can outlive the list that the lambdas write to.
    QObject receiver;
    const auto record = [&](auto signal, const char* name) {
        QObject::connect(&core, signal, &receiver, [&emitted, name] { emitted << QString::fromLatin1(name); });
    };
    record(&TS::VoxelLengthChanged, "VoxelLength");
    record(qOverload<VG*>(&TS::VGChanged), "VG");
    record(&TS::hasVG, "hasVG");
    record(&TS::TADStatsChanged, "TADStats");
    record(&TS::GeometryChanged, "Geometry");
    record(&TS::TADChanged, "TAD");
    record(&TS::StructureFileNameChanged, "FileName");
    // VolumeFieldChanged has two overloads; the one without an argument is chosen, so a clear that
    // also signals every slot adds a single entry.
    record(qOverload<>(&TS::VolumeFieldChanged), "Fields");
    record(&TS::ParticlesChanged, "Particles");
    record(&TS::MaterialsChanged, "Materials");
    record(&TS::TitelChanged, "Title");

    // The common start of each operation that replaces or deletes the structure: objects,
    // statistics and domain, then fields and particles.
    const QString dropped = "TAD TADStats TAD Fields Particles ";
    const struct {
        const char* operation;
        std::function<void()> run;
        // The cases run in this order on the same core, each on the structure the one before it
        // left, so deleteVG has to stay last. Passing a length to setVG adds VoxelLength and a
        // second round of TAD; without one, neither appears. notifyVGModified announces fields and
        // particles before the objects, the reverse of setVG.
        QString expected;
    } cases[] = {
        {"setVG with length", [&] { core.setVG(grid(2, 2, 2, 0), 2e-6); },
         dropped + "VoxelLength VG hasVG Geometry TAD Materials"},
        {"setVG", [&] { core.setVG(grid(3, 2, 2, 0)); }, dropped + "VG hasVG Geometry Materials"},
        {"notifyVGModified", [&] { core.notifyVGModified(false); },
         "Fields Particles TAD TADStats VG Geometry Materials"},
        {"notifyVGModified keeping objects", [&] { core.notifyVGModified(true); },
         "Fields Particles VG Geometry Materials"},
        {"setVoxelLength", [&] { core.setVoxelLength(3e-6); }, "VoxelLength Geometry"},
        {"setStructureFile", [&] { core.setStructureFile("LoadTst", "a.tst"); }, "FileName Title"},
        {"deleteVG", [&] { core.deleteVG(); }, dropped + "VG hasVG Geometry"},
    };
    for (const auto& c : cases) {
        // Emptied before each run, so that the record holds the signals of one operation only.
        emitted.clear();
        c.run();
        EXPECT_EQ(emitted.join(' ').toStdString(), c.expected.toStdString()) << c.operation;
    }
}

// Setting the voxel length leaves the rest of the domain as it was.
TEST(TSTest, SettingTheVoxelLengthKeepsTheDomainsOtherFields)
{
    TS& core = TS::instance();
    core.deleteVG();
    auto domain = std::make_unique<Domain>();
    // Origin, counts and periodic flags all differ from one another, so a value that is lost or
    // swapped shows up in the checks below.
    domain->setByVoxelNumber(Vec3<double>(1, 2, 3), 4, 5, 6, 1e-6, {true, false, true});
    domain->legacyMaterialID = 7;
    domain->OverlapMode = 3;
    domain->HollowMaterialID = 2;
    core.setDomain(std::move(domain));
    core.setVoxelLength(2e-6);
    const Domain* d = core.getDomain();
    ASSERT_NE(d, nullptr);
    // Only the length doubles. The counts stay, so the x extent grows from 4 voxels of 1e-6 to 4
    // of 2e-6.
    EXPECT_DOUBLE_EQ(d->voxelLength(), 2e-6);
    EXPECT_EQ(d->getNX(), 4);
    EXPECT_EQ(d->getNZ(), 6);
    EXPECT_DOUBLE_EQ(d->origin[1], 2.0);
    EXPECT_EQ(d->periodic, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(d->legacyMaterialID, 7);
    EXPECT_EQ(d->OverlapMode, 3);
    EXPECT_EQ(d->HollowMaterialID, 2);
    core.deleteDomain();
}

TEST(TSTest, NewOrChangedStructureDropsParticlesAfterTheFields)
{
    TS& core = TS::instance();
    // The core clears particles only through this function. It captures nothing, so it can stay
    // installed after the test ends.
    core.setParticlesClearer([] { ParticleVis::ParticlesState::instance().clear(); });
    core.setVG(grid(3, 3, 3, 1), 1e-6);
    auto& particles = ParticleVis::ParticlesState::instance();
    // The batches are added after setVG, which would have dropped them.
    particles.appendBatch([](ParticleVis::ParticleBatch&) {});
    particles.appendBatch([](ParticleVis::ParticleBatch&) {});
    ASSERT_EQ(particles.batches.size(), 2u);

    // The views hear of the dropped fields and particles only once both are gone.
    std::vector<std::size_t> batchesAtSignal;
    // The connection ends with the test: later tests' signals must not reach
    // its locals.
    QObject receiver;
    QObject::connect(&core, qOverload<>(&TS::VolumeFieldChanged), &receiver,
                     [&] { batchesAtSignal.push_back(particles.batches.size()); });
    QSignalSpy particlesChanged(&core, &TS::ParticlesChanged);
    core.notifyVGModified(true);
    EXPECT_TRUE(particles.batches.empty());
    ASSERT_EQ(batchesAtSignal.size(), 1u);
    // A size of 0 at the moment of the field signal proves that the particles were already
    // cleared, although their own signal comes later.
    EXPECT_EQ(batchesAtSignal[0], 0u);
    EXPECT_EQ(particlesChanged.count(), 1);

    particles.appendBatch([](ParticleVis::ParticleBatch&) {});
    // Replacing the structure has to reset the animation flag too, not just empty the batches.
    particles.setAnimation(true);
    core.setVG(grid(2, 2, 2, 1), 1e-6);
    EXPECT_TRUE(particles.batches.empty());
    EXPECT_FALSE(particles.animation);
    core.deleteVG();
}

TEST(TSTest, EmptyMaterialListMakesAllRecordsUndefinedWithOneSignal)
{
    TS& core = TS::instance();
    ConstituentMaterial air;
    air.makeFluid("Air");
    // One defined record makes sure that the first empty list below really changes something and
    // therefore signals.
    core.setConstituentMaterial(0, air);
    QSignalSpy changed(&core, &TS::MaterialsChanged);
    core.setConstituentMaterials(std::vector<ConstituentMaterial>{});
    EXPECT_EQ(changed.count(), 1);
    for (const ConstituentMaterial& m : core.getConstituentMaterials())
        EXPECT_EQ(m, ConstituentMaterial());
    // All records are undefined already, so the second empty list changes nothing and the count
    // stays at 1.
    core.setConstituentMaterials(std::vector<ConstituentMaterial>{});
    EXPECT_EQ(changed.count(), 1);
    // An empty list clears the records but does not shorten the list of 16.
    EXPECT_EQ(core.getConstituentMaterials().size(), 16u);
    // Out-of-range IDs are ignored.
    core.setConstituentMaterial(16, air);
    EXPECT_EQ(core.getConstituentMaterial(16), ConstituentMaterial());
}

TEST(TSTest, PresentPoreIDsNeedVoxels)
{
    TS& core = TS::instance();
    ConstituentMaterial pore;
    pore.setPore();
    std::vector<ConstituentMaterial> materials(16);
    materials[0] = pore;
    materials[2] = pore;
    core.setConstituentMaterials(materials);
    // This query looks at the materials alone, so ID 0 counts although no voxel has it.
    EXPECT_EQ(core.getPoreMaterialIDs(), (std::vector<int>{0, 2}));
    // All 27 voxels have ID 2, so of the two pore materials only that one is present.
    core.setVG(grid(3, 3, 3, 2), 1e-6);
    EXPECT_EQ(core.getPresentPoreMaterialIDs(), (std::vector<int>{2}));
    core.deleteVG();
    // Without a structure no ID has voxels, even though the materials are still pores.
    EXPECT_TRUE(core.getPresentPoreMaterialIDs().empty());
}

TEST(TSTest, EmptyStructureComesWithItsDomainAndStateZero)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 8, 9, 10, 1.5e-6, {false, false, false});
    TS::createEmptyStructure(domain);
    TS& core = TS::instance();
    ASSERT_NE(core.getVG(), nullptr);
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{8, 9, 10}));
    // 8 x 9 x 10 gives 720 voxels, all of them with ID 0.
    EXPECT_EQ(core.getVG()->voxelCount(0), 720u);
    // An empty structure ends in state 0, whereas a plain setVG leaves state 2.
    EXPECT_EQ(core.getTADState(), 0);
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), 1.5e-6);
    // ID 0 takes the matrix material of the domain, and the check of ID 1 shows its record left
    // undefined.
    EXPECT_EQ(core.getConstituentMaterial(0), domain.getMatrixMaterial());
    EXPECT_EQ(core.getConstituentMaterial(1), ConstituentMaterial());
    core.deleteVG();
}

// Makes a small field that carries only what the name queries look at. The default main direction
// of -1 stands for none.
std::unique_ptr<VolumeField> field(const QString& name, int component, int mainDirection = -1)
{
    auto f = std::make_unique<VolumeField>(2, 2, 2, VolumeField::CENTERED);
    f->name = name;
    f->component = component;
    f->mainDirection = mainDirection;
    return f;
}

TEST(TSTest, VolumeFieldSlotsAreRangeCheckedAndSignalled)
{
    TS& core = TS::instance();
    // The slots belong to the shared core, so fields from earlier tests have to go before signals
    // are counted.
    core.clearVolumeFields();
    QSignalSpy any(&core, qOverload<>(&TS::VolumeFieldChanged));
    QSignalSpy slotSpy(&core, qOverload<int>(&TS::VolumeFieldChanged));
    // 256 and -1 lie just outside the range 0..255 on either side; neither may store a field or
    // signal.
    core.setVolumeField(field("p", 0), 256);
    core.setVolumeField(field("p", 0), -1);
    EXPECT_EQ(any.count(), 0);
    EXPECT_EQ(TS::getVolumeField(256), nullptr);
    EXPECT_FALSE(TS::hasVolumeFields());

    auto flat = field("p", 0);
    // A range of the single value 5 is widened by 1 at both ends, to 4..6.
    flat->min = flat->max = 5.0f;
    core.setVolumeField(std::move(flat), 3);
    ASSERT_NE(TS::getVolumeField(3), nullptr);
    EXPECT_FLOAT_EQ(TS::getVolumeField(3)->min, 4.0f);
    EXPECT_FLOAT_EQ(TS::getVolumeField(3)->max, 6.0f);
    EXPECT_EQ(any.count(), 1);
    ASSERT_EQ(slotSpy.count(), 1);
    EXPECT_EQ(slotSpy.at(0).at(0).toInt(), 3);
    // The pointer the slot holds already changes nothing.
    core.setVolumeField(std::unique_ptr<VolumeField>(TS::getVolumeField(3)), 3);
    EXPECT_EQ(any.count(), 1);
    // So does emptying a slot that is empty already.
    core.setVolumeField(nullptr, 4);
    EXPECT_EQ(any.count(), 1);
    EXPECT_EQ(slotSpy.count(), 1);

    any.clear();
    slotSpy.clear();
    core.clearVolumeFields();
    // Clearing signals every slot, empty ones included, although only slot 3 held a field; the
    // general signal comes just once.
    EXPECT_EQ(slotSpy.count(), 256);
    EXPECT_EQ(slotSpy.at(255).at(0).toInt(), 255);
    EXPECT_EQ(any.count(), 1);
    EXPECT_FALSE(TS::hasVolumeFields());
}

TEST(TSTest, FieldNameQueriesFollowComponentCodes)
{
    TS& core = TS::instance();
    core.clearVolumeFields();
    // Only this component gets a main direction. The plain vector query needs it on all three and
    // finds nothing, while the query for any vector accepts the set.
    core.setVolumeField(field("uX", 1, 0), 0);
    core.setVolumeField(field("uY", 2), 1);
    core.setVolumeField(field("uZ", 3), 2);
    // The name ends in X but the code is 2 instead of 1, so name and code disagree and no vector
    // is found.
    core.setVolumeField(field("wX", 2), 3);
    EXPECT_EQ(TS::findVolumeFields("u", 3).size(), 3u);
    EXPECT_TRUE(TS::findVolumeFields("w", 3).empty()) << "wX has code 2";
    EXPECT_EQ(core.getAnyVectorFieldName(), "u");
    EXPECT_EQ(core.getVectorFieldName(), "") << "uY and uZ have no main direction";
    EXPECT_EQ(core.getScalarFieldName(), "uX") << "slot 0 when no scalar field exists";
    // Code 4 is no vector component, so this field now wins the scalar query over the fallback to
    // slot 0.
    core.setVolumeField(field("p", 4), 9);
    EXPECT_EQ(core.getScalarFieldName(), "p");
    EXPECT_EQ(core.getCode4FieldName(), "p");
    EXPECT_EQ(core.getTensorFieldName(), "");
    // The order matters: the loop gives these names the codes 5 to 10 in turn, in slots 20 to 25,
    // and the tensor query expects exactly this pairing.
    const char* tensor[] = {"sXX", "sYY", "sZZ", "sYZ", "sXZ", "sXY"};
    for (int i = 0; i < 6; ++i)
        core.setVolumeField(field(tensor[i], 5 + i), 20 + i);
    EXPECT_EQ(core.getTensorFieldName(), "s");
    EXPECT_EQ(TS::findVolumeFields("s", 6).size(), 6u);
    // Only the counts 1, 3 and 6 have a naming scheme, so a count of 2 finds nothing.
    EXPECT_TRUE(TS::findVolumeFields("s", 2).empty());

    // A new structure drops the fields, keeps the materials.
    core.setVG(grid(2, 2, 2, 0), 1e-6);
    EXPECT_FALSE(TS::hasVolumeFields());
    core.deleteVG();
}

TEST(TSTest, ResultPagesMatchByAbsolutePath)
{
    TS& core = TS::instance();
    // Removing a page that is not open reports false.
    EXPECT_FALSE(core.removeResult("a.tsr"));
    core.addResult("a.tsr");
    // This is another spelling of the first path, so the single removal below must leave no page
    // for that file.
    core.addResult("./a.tsr");
    core.addResult("b.tsr");
    EXPECT_TRUE(core.hasResult("a.tsr"));
    EXPECT_TRUE(core.removeResult("a.tsr"));
    EXPECT_FALSE(core.hasResult("a.tsr"));
    EXPECT_TRUE(core.hasResult("b.tsr"));
    core.clearResults();
    EXPECT_TRUE(core.resultPages().empty());

    // The folder is stored in normal form: "x/.." cancels out, "." disappears and the trailing
    // slash is dropped.
    core.setProjectFolder("/tmp/x/../y/./z/");
    EXPECT_EQ(core.getProjectFolder(), "/tmp/y/z");
}

TEST(TSTest, FieldLoadersReachTheCoreThroughTheFieldHost)
{
    TS& core = TS::instance();
    core.deleteVG();
    // The core is installed as the field host by hand, and from here on the test calls it through
    // that interface, as a field loader would.
    setCurrentVolumeFieldHost(&core);
    VolumeFieldHost& host = *currentVolumeFieldHost();
    EXPECT_EQ(host.structure(), nullptr);
    EXPECT_EQ(host.structureHash(), 0u);

    host.createEmptyStructure(3, 4, 5, 2e-6);
    ASSERT_NE(core.getVG(), nullptr);
    EXPECT_EQ(host.structure(), core.getVG());
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{3, 4, 5}));
    // 3 x 4 x 5 gives 60 voxels, all with ID 0.
    EXPECT_EQ(core.getVG()->voxelCount(0), 60u);
    ASSERT_NE(core.getDomain(), nullptr);
    EXPECT_EQ(core.getDomain()->getNY(), 4);
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), 2e-6);
    EXPECT_EQ(core.getTADState(), 0);
    EXPECT_EQ(host.structureHash(), core.getVG()->structureHash(2e-6));
    EXPECT_NE(host.structureHash(), 0u);

    // Counts the domain cannot hold leave the structure alone.
    const VG* before = core.getVG();
    // A zero, a negative count and 2^31, one more than a signed 32-bit integer can hold. Comparing
    // the pointer shows that the old structure was not even replaced by an equal one.
    for (const auto& counts : {std::array<std::int64_t, 3>{0, 4, 5}, {3, -1, 5}, {3, 4, std::int64_t(1) << 31}}) {
        host.createEmptyStructure(counts[0], counts[1], counts[2], 1e-6);
        EXPECT_EQ(core.getVG(), before);
    }

    ConstituentMaterial pore;
    pore.makeFluid("Water");
    ConstituentMaterial solid;
    solid.makeSolid("Glass");
    core.setConstituentMaterial(2, pore);
    core.setConstituentMaterial(5, solid);
    // A fluid counts as a pore and a solid does not; IDs on either side of 0..15 give false.
    EXPECT_TRUE(host.isPoreMaterial(2));
    EXPECT_FALSE(host.isPoreMaterial(5));
    EXPECT_FALSE(host.isPoreMaterial(-1));
    EXPECT_FALSE(host.isPoreMaterial(16));

    QSignalSpy changed(&core, qOverload<>(&TS::VolumeFieldChanged));
    auto flat = std::make_unique<VolumeField>(3, 4, 5, VolumeField::CENTERED);
    flat->min = flat->max = 5.0f;
    host.setVolumeField(std::move(flat), 4);
    ASSERT_NE(TS::getVolumeField(4), nullptr);
    EXPECT_FLOAT_EQ(TS::getVolumeField(4)->min, 4.0f);
    EXPECT_FLOAT_EQ(TS::getVolumeField(4)->max, 6.0f);
    host.clearVolumeFields();
    EXPECT_FALSE(TS::hasVolumeFields());
    // One signal comes from storing the field and one from clearing all slots.
    EXPECT_EQ(changed.count(), 2);

    setNumberOfThreads(3);
    EXPECT_EQ(host.numberOfThreads(), 3);
    // A setting of 0 still has to give at least one thread.
    setNumberOfThreads(0);
    EXPECT_EQ(host.numberOfThreads(), 1);

    // Outside window mode the question goes to the console and Yes answers it.
    testing::LogCapture log;
    EXPECT_TRUE(host.askYesNo("Wrong Size", "File has not the same size as the structure. Continue?"));
    EXPECT_NE(log.text().find("\n** Question **\n Wrong Size\n File has not the same size as the structure. Continue?\n"),
              std::string::npos)
        << log.text();

    // Taken out again so that later tests do not find the core through this interface.
    setCurrentVolumeFieldHost(nullptr);
    core.deleteVG();
}

TEST(TSTest, MaterialBookkeepingReachesTheCoreThroughTheMaterialsHost)
{
    TS& core = TS::instance();
    auto vg = grid(2, 2, 2, 3);
    // Seven voxels keep ID 3 and one gets ID 9. The helper has already gathered its statistics, so
    // they are gathered again after this change.
    vg->set(1, 1, 1, 9);
    vg->gatherStatistics();
    core.setVG(std::move(vg), 1e-6);
    ConstituentMaterials withoutCore;
    EXPECT_EQ(withoutCore.init(true), 0) << "no host installed: no structure";

    ConstituentMaterialsHost::install(&core);
    ASSERT_EQ(ConstituentMaterialsHost::instance(), &core);
    EXPECT_EQ(&ConstituentMaterialsHost::instance()->currentSettings(), &SettingsStore::instance().current);

    // ID 0 always, then the IDs that have voxels: 3 and 9.
    ConstituentMaterials materials;
    EXPECT_EQ(materials.init(true), 3);
    EXPECT_EQ(materials.init(false), 0);

    ConstituentMaterial steel;
    steel.makeSolid("Steel");
    // This free function is given no core; it finds it through the host installed above.
    setStructureMaterial(7, steel);
    EXPECT_EQ(core.getConstituentMaterial(7), steel);

    MaterialTable table;
    table[1] = steel;
    // The table stands for all records at once: entry 1 arrives as steel, and ID 3, which the
    // table leaves unset, reads back as undefined.
    ConstituentMaterialsHost::instance()->setConstituentMaterials(table);
    EXPECT_EQ(core.getConstituentMaterial(1), steel);
    EXPECT_EQ(core.getConstituentMaterial(3), ConstituentMaterial());

    ConstituentMaterialsHost::install(nullptr);
    core.deleteVG();
}

}  // namespace
}  // namespace tessaro
