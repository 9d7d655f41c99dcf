/*
 * Checks how the filter media turn voxel materials, permeabilities and deposited dust into voxel
 * states and into structure and resistivity files for a flow computation. Most tests build a
 * one-dimensional row of voxels, set the deposit fractions by hand and read back states or files.
 * The deposit model supplies the thresholds and resistivity ramps, and the pass-through models of
 * the particle types decide which loaded voxels stay in the structure. Further tests cover reading
 * permeabilities from old and current parameter sets and scaling by a density field.
 */
#include "modules/filtration/FilterScaleMedia.h"

#include "core/TSTufLib/TufFile.h"
#include "core/errors/CmdError.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/particles/ParticleDistribution.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <memory>
#include <numbers>

namespace tessaro {
namespace {

constexpr double kMediaH = 1e-6;

// Builds the model through its settings, as a parameter file would. Both ramps start at zero
// fraction, so resistivity is simply fraction / RhoMax x SigmaMax: up to 1e9 in the cake and 2e9
// in the depth.
std::unique_ptr<ResistivityModel> cakeDepthFS(double rhoMaxCake, double rhoMaxDepth)
{
    SettingsMap map;
    map.push("ResistivityModel");
    map.put("Type", "CakeAndDepthLinearFS");
    map.put("RhoMinCake", 0.0);
    map.put("RhoMaxCake", rhoMaxCake);
    map.put("SigmaMaxCake", 1e9);
    map.put("RhoMinDepth", 0.0);
    map.put("RhoMaxDepth", rhoMaxDepth);
    map.put("SigmaMaxDepth", 2e9);
    // The prefix goes back to the root so that fromMap can find the ResistivityModel group by its
    // name.
    map.resetPrefix();
    return ResistivityModel::fromMap(map, Release2017);
}

// Material 1 solid, 2 porous with a zero y permeability, 3 porous.
FilterScaleMedia::MaterialList mediaMaterials()
{
    // The IDs not filled in here, such as 7, stay undefined, and the permeability tests rely on
    // that.
    FilterScaleMedia::MaterialList m;
    m[0].makeFluid("Air");
    m[1].makeSolid("Glass");
    for (const int id : {2, 3}) {
        m[std::size_t(id)].makeSolid("Felt");
        m[std::size_t(id)].materialType = 2;
        m[std::size_t(id)].fluidName = "Air";
        m[std::size_t(id)].hasFluid = 1;
    }
    return m;
}

// A row of voxels with the given materials, its domain, model and field.
struct MediaRow
{
    // The steps depend on each other: the field needs the filled grid, the domain and the model,
    // and init needs the permeabilities and the distribution's single type. Tests change the
    // distribution afterwards and expect the media to notice, so the media refer to this object's
    // members and the row must stay where it was built.
    explicit MediaRow(const std::vector<int>& ids, std::unique_ptr<ResistivityModel> depositModel)
        : model(std::move(depositModel)), media(mediaMaterials())
    {
        const int n = int(ids.size());
        grid.resize(n, 1, 1);
        for (int x = 0; x < n; ++x)
            grid.set(x, 0, 0, static_cast<unsigned char>(ids[std::size_t(x)]));
        grid.gatherStatistics();
        domain.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), n, 1, 1, kMediaH, {false, false, false});
        field = std::make_unique<VolumeFractionField>(grid, domain, *model, mediaMaterials());
        // The zero y component makes material 2 porous in two directions only, the special case
        // that several tests look at.
        media.permeability[2].setAnisotropic(1e-10, 0.0, 1e-10);
        media.permeability[3].setIsotropic(1e-10);
        distribution.types.resize(1);
        media.init(&grid, model.get(), kMediaH, 1.8e-5, 0, QString(), false, QString(), &distribution,
                   mediaMaterials());
    }

    VG grid;
    Domain domain;
    std::unique_ptr<ResistivityModel> model;
    std::unique_ptr<VolumeFractionField> field;
    ParticleDistribution distribution;
    FilterScaleMedia media;
};

TEST(FilterScaleMediaTest, OldParameterSetsNameThePermeabilityByTheirRelease)
{
    struct Case
    {
        int version;
        const char* key;
    };
    const Case cases[] = {{Release2013, "Color7"}, {Release2014, "Material7"}, {Release2015, "MaterialID7"}};
    for (const Case& c : cases) {
        SettingsMap map;
        map.push("Permeabilities");
        map.put(c.key, std::vector<double>{1e-10, 2e-10, 3e-10});
        // Derives the key for material 8 from the one for 7, keeping the prefix of that release.
        // Material 9 gets no key, so its preset value must survive.
        map.put(QString(c.key).replace("7", "8"), std::vector<double>{4e-10});
        map.resetPrefix();
        FilterScaleMedia media(mediaMaterials());
        media.permeability[9].setIsotropic(5e-11);
        media.readPermeabilities(map, c.version);
        EXPECT_DOUBLE_EQ(media.permeability[7].component(0), 1e-10) << c.key;
        EXPECT_DOUBLE_EQ(media.permeability[7].component(2), 3e-10) << c.key;
        EXPECT_DOUBLE_EQ(media.permeability[8].component(1), 4e-10) << c.key << ": one value is isotropic";
        EXPECT_DOUBLE_EQ(media.permeability[9].component(0), 5e-11) << c.key << ": a missing list keeps the value";
        EXPECT_TRUE(media.isPorous(7));
        EXPECT_FALSE(media.isPorous(10));
    }
}

TEST(FilterScaleMediaTest, CurrentParameterSetsSkipUndefinedMaterials)
{
    FilterScaleMedia::MaterialList materials = mediaMaterials();
    FilterScaleMedia written(materials);
    written.permeability[3].setAnisotropic(1e-10, 2e-10, 3e-10);
    SettingsMap map;
    written.writePermeabilities(map);
    // Either form will do: permeability stored as a group with a Type, or as a single key.
    EXPECT_TRUE(map.contains("ConstituentMaterials:Material03:Permeability:Type")
                || map.contains("ConstituentMaterials:Material03:Permeability"));
    EXPECT_FALSE(map.contains("ConstituentMaterials:Material07:Permeability")) << "material 7 is undefined";

    FilterScaleMedia read(materials);
    // A stale value on an undefined material: reading a current set must clear it. Old sets
    // differ, as the test above reads a permeability for material 7 although it is undefined there
    // too.
    read.permeability[7].setIsotropic(1e-9);
    read.readPermeabilities(map, Release2017);
    EXPECT_DOUBLE_EQ(read.permeability[3].component(1), 2e-10);
    EXPECT_EQ(read.permeability[7].state(), PropertyState::NotDefined);
    EXPECT_FALSE(read.isPorous(7));
}

TEST(FilterScaleMediaTest, VoxelStatesOfMediaPoresAndDeposit)
{
    // pore, solid, porous with one zero component, porous
    MediaRow row({0, 1, 2, 3}, cakeDepthFS(0.5, 0.4));
    // Only the pore carries deposit, and 0.3 lies between empty and the cake limit of 0.5. That
    // makes it a loaded pore for porousState but still open for mediaState.
    row.field->fractions = {0.3f, 0.0f, 0.0f, 0.0f};
    const FilterScaleMedia& m = row.media;
    EXPECT_EQ(m.mediaState(1, 0, 0, *row.field), 1);
    EXPECT_EQ(m.mediaState(2, 0, 0, *row.field), 0) << "porous by one component";
    EXPECT_EQ(m.porousState(2, 0, 0, *row.field), 0) << "but not kept with a zero component";
    EXPECT_EQ(m.porousState(3, 0, 0, *row.field), 3);
    EXPECT_EQ(m.porousState(0, 0, 0, *row.field), 14) << "a loaded pore";
    EXPECT_EQ(m.mediaState(0, 0, 0, *row.field), 0) << "below RhoMaxCake";

    struct Case
    {
        int material;
        double fraction;
        int state;
    };
    // The limits are inclusive: a pore turns into state 14 at 0.5 and material 3 is kept from 0.4
    // on, while just below both count as open. A solid stays solid at any fraction, shown here
    // with none.
    const Case cases[] = {{0, 0.49, 0}, {0, 0.5, 14}, {14, 0.6, 14}, {3, 0.39, 0}, {3, 0.4, 3}, {1, 0.0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(m.depositState(c.material, c.fraction), c.state) << c.material << " " << c.fraction;

    EXPECT_EQ(m.porousMaterialIds(), (std::vector<int>{2, 3}));
    // Once a particle type has a pass-through model for state 14, loaded pores are listed next to
    // the porous media. The media pick this up without a new init.
    row.distribution.types[0].passThroughModel[14] = PassThroughModel::Clogging;
    EXPECT_EQ(m.porousMaterialIds(), (std::vector<int>{2, 3, 14}));
    EXPECT_EQ(m.voxelIndex(3, 0, 0), 3);
}

TEST(FilterScaleMediaTest, StructureKeepsALoadedPoreOnlyWhenTheDepositIsImpassable)
{
    MediaRow row({0, 1, 3}, cakeDepthFS(0.5, 0.4));
    row.field->fractions = {0.3f, 0.0f, 0.0f};
    // Writes the file anew on each call, because the changed pass-through models must show in it.
    // An unreadable file gives an empty vector, so the comparison fails instead of a null pointer
    // being followed.
    const auto states = [&row]() {
        row.media.writeStructure(*row.field, "fs.tst");
        VolumeFileTST file("fs.tst");
        std::unique_ptr<VG> vg = file.readVG();
        EXPECT_NE(vg, nullptr);
        return vg ? std::vector<int>{vg->get(0, 0, 0), vg->get(1, 0, 0), vg->get(2, 0, 0)} : std::vector<int>{};
    };
    EXPECT_EQ(states(), (std::vector<int>{0, 1, 0}));
    // The pore stays at 0.3, below the cake limit, so it is the impassable model and not the
    // fraction that keeps it as 14. Material 3 follows its own entry and remains open until that
    // is set too.
    row.distribution.types[0].passThroughModel[14] = PassThroughModel::Impassable;
    EXPECT_EQ(states(), (std::vector<int>{14, 1, 0}));
    row.distribution.types[0].passThroughModel[3] = PassThroughModel::Impassable;
    EXPECT_EQ(states(), (std::vector<int>{14, 1, 3}));
}

TEST(FilterScaleMediaTest, ResistivityAddsTheDarcyTermOfFullyPorousMedia)
{
    MediaRow row({0, 2, 3}, cakeDepthFS(0.5, 0.4));
    row.field->fractions = {0.25f, 0.0f, 0.2f};
    row.media.writeResistivityFile(*row.field, "fs.tfr");
    TufFile container("fs.tfr");
    std::FILE* in = container.openTyped(TufFile::readMode, "TFR1");
    ASSERT_NE(in, nullptr) << container.getErrorMessage();
    EXPECT_EQ(container.getStringVector("Info:Viscosity", {}), std::vector<std::string>{"1.8e-05"});
    // Prefilled with a value that no voxel can have, so the expected 0 of material 2 must come
    // from the file.
    std::vector<float> r(3, -1.0f);
    ASSERT_EQ(std::fread(r.data(), sizeof(float), 3, in), 3u);
    // Cake ramp 0.25 / 0.5 x 1e9; material 2 has a zero component and adds
    // nothing; material 3: depth ramp 0.2 / 0.4 x 2e9 plus mu / k = 1.8e5.
    EXPECT_FLOAT_EQ(r[0], 5e8f);
    EXPECT_FLOAT_EQ(r[1], 0.0f);
    // The Darcy part is 1.8e-5 / 1e-10 = 1.8e5. Floats near 1e9 are 64 apart, so it shifts the
    // result by about 2800 steps, and the comparison, which allows 4, would notice if it were
    // missing.
    EXPECT_FLOAT_EQ(r[2], float(1e9 + 1.8e5));
    container.close();
}

// A given resistivity file is copied over the target; given as the target
// itself, it is kept rather than removed before a copy that cannot happen.
TEST(FilterScaleMediaTest, GivenResistivityFileIsCopiedAndKeptWhenItIsTheTarget)
{
    MediaRow row({0, 2, 3}, cakeDepthFS(0.5, 0.4));
    // ASSERT_TRUE needs a function returning void and leaves just this lambda, not the test. The
    // file is closed when f goes out of scope, so the text is on disk before the next step reads
    // it.
    const auto writeText = [](const char* name, const QByteArray& text) {
        QFile f(QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const auto readText = [](const char* name) {
        QFile f(QString::fromLatin1(name));
        // The word tells a file that has been removed apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    writeText("given.tfr", "given resistivities");
    writeText("Flow.tfr", "old");
    row.media.useResistivityFile = 1;
    row.media.resistivityFileName = QStringLiteral("given.tfr");
    row.media.writeResistivityFile(*row.field, "Flow.tfr");
    EXPECT_EQ(readText("Flow.tfr"), QByteArray("given resistivities"));
    row.media.resistivityFileName = QStringLiteral("Flow.tfr");
    // The same file under another spelling, so comparing the two names as text would not be enough
    // to recognise it.
    row.media.writeResistivityFile(*row.field, "./Flow.tfr");
    EXPECT_EQ(readText("Flow.tfr"), QByteArray("given resistivities"));
}

// A density field of extents 3 x 1 x 1 with the given entries per voxel.
void writeMediaDensity(const char* name, int entries, const std::vector<float>& values)
{
    // The header keys are set before openTyped hands out the stream for the raw values. The number
    // of values isn't tied to the header, which lets a test write a file that ends too early.
    TufFile f(name);
    f.put("Nx", 3);
    f.put("Ny", 1);
    f.put("Nz", 1);
    f.put("EntriesOfImages", entries);
    f.put("Image1:Types", "float");
    std::FILE* out = f.openTyped(TufFile::writeMode, "TDF1");
    ASSERT_NE(out, nullptr) << f.getErrorMessage();
    ASSERT_EQ(std::fwrite(values.data(), sizeof(float), values.size(), out), values.size());
    // Close is checked as well, because buffered data may fail to reach the disk only then.
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

// The same densities as 8-byte doubles, one per voxel.
void writeMediaDensityDoubles(const char* name, const std::vector<double>& values)
{
    TufFile f(name);
    f.put("Nx", 3);
    f.put("Ny", 1);
    f.put("Nz", 1);
    f.put("EntriesOfImages", 1);
    // The type named in the header has to match the 8-byte values written below, as the reader
    // learns their size from it.
    f.put("Image1:Types", "double");
    std::FILE* out = f.openTyped(TufFile::writeMode, "TDF1");
    ASSERT_NE(out, nullptr) << f.getErrorMessage();
    ASSERT_EQ(std::fwrite(values.data(), sizeof(double), values.size(), out), values.size());
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

TEST(FilterScaleMediaTest, DensityFieldScalesTheMediaExponentially)
{
    MediaRow row({0, 3, 3}, cakeDepthFS(0.5, 0.4));
    EXPECT_DOUBLE_EQ(row.media.densityFactor(1, 0, 0), 1.0) << "no density field";

    // Three entries per voxel with just the first one nonzero. The expected factors fit exp(10 (d
    // - 1)): 1.1 gives e, 1.0 gives 1 and 0.9 gives 1/e.
    writeMediaDensity("density3.tdf", 3, {1.1f, 0.f, 0.f, 1.0f, 0.f, 0.f, 0.9f, 0.f, 0.f});
    row.media.useDensityFile = true;
    row.media.readDensityFile("density3.tdf");
    EXPECT_NEAR(row.media.densityFactor(0, 0, 0), std::numbers::e, 1e-5);
    EXPECT_DOUBLE_EQ(row.media.densityFactor(1, 0, 0), 1.0);
    EXPECT_NEAR(row.media.densityFactor(2, 0, 0), 1.0 / std::numbers::e, 1e-5);

    writeMediaDensityDoubles("density1.tdf", {1.1, 1.0, 0.9});
    row.media.readDensityFile("density1.tdf");
    // The tighter tolerance proves that doubles are kept. Passing 1.1 through a float shifts the
    // factor by about 6e-7, fine for the 1e-5 above but not for 1e-12.
    EXPECT_NEAR(row.media.densityFactor(0, 0, 0), std::numbers::e, 1e-12);
    EXPECT_DOUBLE_EQ(row.media.densityFactor(1, 0, 0), 1.0);
    EXPECT_NEAR(row.media.densityFactor(2, 0, 0), 1.0 / std::numbers::e, 1e-12);

    struct Case
    {
        const char* file;
        int entries;
        std::vector<float> values;
        QString message;
    };
    // The first file is complete, 3 voxels of 2 values, and is refused for its entry count alone.
    // The second has 2 values for 3 voxels, so reading stops at index 2, the third voxel.
    const Case cases[] = {
        {"density2.tdf", 2, std::vector<float>(6, 1.0f), "EntriesOfImages in density2.tdf is not 1, 3, or 6."},
        {"short.tdf", 1, {1.0f, 1.0f},
         fileReadErrorText("short.tdf", "the data end at voxel 2", "3 voxels of 1 values")},
    };
    for (const Case& c : cases) {
        writeMediaDensity(c.file, c.entries, c.values);
        try {
            row.media.readDensityFile(c.file);
            // Records the failure without leaving the test, so the other case still runs.
            ADD_FAILURE() << c.file;
        } catch (const CmdError& e) {
            EXPECT_EQ(e.getMessage(), c.message) << c.file;
        }
    }
}

}  // namespace
}  // namespace tessaro
