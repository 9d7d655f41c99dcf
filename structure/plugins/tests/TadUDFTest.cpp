/*
 * Takes a real test library through the whole path, from refused loads to an object made by the
 * plug-in and written into a voxel grid. The folder setting, the installed factory and the loaded
 * library belong to the process, so the steps build on each other and their order matters. The
 * refusals come first, then a direct load through a small test loader, then the installation that
 * lets createTAD build the new type.
 */
#include "structure/plugins/TadUDF.h"

#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessaro {
namespace {

using V = Vec3<double>;

// Makes the protected symbol lookup usable from the test.
class Loader : public Plugin
{
public:
    bool resolved = false;
    int entries() const
    {
        const auto count = reinterpret_cast<int (*)()>(symbol("testPluginEntries"));
        // Tells a missing function (-1) from a count of zero.
        return count != nullptr ? count() : -1;
    }

protected:
    bool resolveFunctions() override
    {
        // Recorded separately because load gets true either way.
        resolved = symbol("makeTAD_UDF") != nullptr;
        return true;
    }
};

std::unique_ptr<SettingsMap> block(const char* text)
{
    auto map = std::make_unique<SettingsMap>();
    map->readString(QString::fromUtf8(text));
    // Moves into the object's block, where createTAD expects the map to stand.
    map->push(QStringLiteral("Object1"));
    return map;
}

TEST(TadUDF, PluginFromTheFolderCreatesItsObjects)
{
    const auto folder = testing::testDir() / "UDF";
    std::filesystem::create_directories(folder);
    const auto installed = folder / TadUDF::libraryName;
    // Overwriting lets the test run again over the copy of an earlier run.
    std::filesystem::copy_file(TESSARO_TEST_PLUGIN, installed, std::filesystem::copy_options::overwrite_existing);

    // Without a folder nothing loads, not even from the current folder.
    Plugin::setPluginFolder(QString());
    Loader outside;
    EXPECT_FALSE(outside.load(QString::fromStdString(installed.string())));
    Plugin::setPluginFolder(QStringLiteral("."));
    std::filesystem::copy_file(TESSARO_TEST_PLUGIN, std::filesystem::current_path() / "local.so",
                               std::filesystem::copy_options::overwrite_existing);
    // The file does exist in the current folder, so the refusal comes from the relative folder
    // setting and not from a missing file.
    EXPECT_FALSE(outside.load(QStringLiteral("local.so")));
    EXPECT_TRUE(outside.errorText().contains(QStringLiteral("not in the plug-in folder")));

    Plugin::setPluginFolder(QString::fromStdString(folder.string()));
    const QString elsewhere = QString::fromUtf8(TESSARO_TEST_PLUGIN);
    EXPECT_FALSE(outside.load(elsewhere));
    EXPECT_EQ(outside.errorText(), QStringLiteral("Could not load plugin '") + elsewhere +
                                       QStringLiteral("'\n  not in the plug-in folder '") +
                                       QString::fromStdString(folder.string()) + QStringLiteral("'.\n"));
    const QString missing = QString::fromStdString((folder / "missing.so").string());
    // The folder is right this time. Existence is checked before location, so the message names
    // the missing file.
    EXPECT_FALSE(outside.load(missing));
    EXPECT_EQ(outside.errorText(), QStringLiteral("Could not load plugin '") + missing +
                                       QStringLiteral("'\n  file not found.\n"));

    Loader inside;
    ASSERT_TRUE(inside.load(QString::fromStdString(installed.string()))) << inside.errorText().toStdString();
    EXPECT_TRUE(inside.resolved);
    // Has to be read before install, which loads the same library again and calls its entry hook
    // once more.
    EXPECT_EQ(inside.entries(), 1);

    TadUDF::instance().install();
    ASSERT_TRUE(TadUDF::instance().factory());
    QString error;
    // Edge 4 about (5, 5, 5) spans 3 to 7 on each axis, so 6.9 and 3.1 are inside and 7.1 is
    // outside.
    auto map = block("Object1:Type TestCube\nObject1:Position 5,5,5\nObject1:Edge 4\n");
    const auto cube = createTAD(*map, error);
    ASSERT_TRUE(cube) << error.toStdString();
    EXPECT_EQ(cube->typeName(), QStringLiteral("TestCube"));
    EXPECT_TRUE(cube->contains(V(6.9, 3.1, 5)));
    EXPECT_FALSE(cube->contains(V(7.1, 5, 5)));

    // The voxelizer writes it like a built-in compact object.
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, {false, false, false});
    VG grid;
    grid.resize(10, 10, 10);
    Voxelizer voxelizer(&grid, nullptr, &domain, 2);
    ASSERT_TRUE(voxelizer.addToVG(cube.get(), 1, 1));
    // With voxels of length 1 the cube covers 4 along each axis, and 4 * 4 * 4 = 64.
    EXPECT_EQ(voxelizer.materialCount(1), 64);

    // A declined name gives no object and leaves the reason untouched.
    error = QStringLiteral("untouched");
    auto unknown = block("Object1:Type Dodecahedron\n");
    EXPECT_FALSE(createTAD(*unknown, error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
    // The type is known here but Edge is missing, so unlike the unknown name this one does set the
    // error.
    auto broken = block("Object1:Type TestCube\nObject1:Position 5,5,5\n");
    EXPECT_FALSE(createTAD(*broken, error));
    EXPECT_EQ(error, QStringLiteral("Object parameters error: Position/Edge is missing"));
    // The factory is shared by the process; without this reset, later tests would still create
    // plug-in objects.
    setObjectPluginFactory(nullptr);
}

}  // namespace
}  // namespace tessaro
