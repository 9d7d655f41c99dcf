/*
 * Checks how the mesh-loading command gets its name, refuses a missing file and passes its mesh on
 * to a display. Input files are written into the test directory, and parameters reach the command
 * through a settings map. A recording display stands in for the 3D view, so the tests can compare
 * triangle counts and colour flags in order of arrival. The display host and the configured mode
 * are process-wide state, which the second test sets before its runs and resets at its end.
 */
#include "modules/statistics/commands/LoadOrientationArrowsCmd.h"

#include "core/startup/Config.h"
#include "core/testsupport/TestDir.h"
#include "structure/mesh/STMesh.h"
#include "modules/statistics/commands/MeshDisplayHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tessaro {
namespace {

// A binary STL file of one triangle.
QString writeTriangle(const char* name)
{
    // Four copies of one triangle: the reader refuses binary files of fewer
    // than four records.
    std::string bytes(80, ' ');
    const std::uint32_t count = 4;
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    const float values[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (std::uint32_t n = 0; n < count; ++n) {
        // Each record takes 50 bytes: twelve floats (the normal, then three corners) and two
        // attribute bytes. With the 80-byte header and the 4-byte count, the file has 84 + 4 * 50
        // = 284 bytes.
        bytes.append(reinterpret_cast<const char*>(values), sizeof(values));
        bytes.append(2, '\0');
    }
    const auto path = testing::testDir() / name;
    testing::writeFile(path, bytes);
    return QString::fromStdString(path.string());
}

TEST(LoadOrientationArrowsCmdTest, ModuleWordGivesTheNameAndAMissingFileIsRefused)
{
    const struct
    {
        const char* word;
        // The lower-case word in the last row yields an empty name, so matching is case-sensitive.
        const char* name;
    } rows[] = {{"Filomant", "Filomant:LoadOrientationArrows"}, {"Tensivar", "Tensivar:LoadPMA"}, {"filomant", ""}};
    for (const auto& row : rows) {
        LoadOrientationArrowsCmd cmd(row.word);
        EXPECT_EQ(cmd.name(), row.name) << row.word;
        EXPECT_EQ(cmd.modifiesStructure(), 0);
    }
    LoadOrientationArrowsCmd cmd("Filomant");
    SettingsMap map;
    map.put("FileName", "missing.stl");
    // Reading the parameters succeeds even though the file is missing; only the precondition check
    // looks for it.
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "File \"missing.stl\"does not exist.");
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_EQ(written.getString("FileName"), "missing.stl");
}

// Records what the commands hand to the 3D view.
struct FakeDisplay : MeshDisplayHost
{
    void showMesh(std::unique_ptr<STMesh<float>> mesh, bool labelColours) override
    {
        // The mesh is owned here and destroyed on return, so only its triangle count is kept.
        triangles.push_back(mesh->toSTLmesh().triangles.size());
        labels.push_back(labelColours);
    }
    std::vector<std::size_t> triangles;
    std::vector<bool> labels;
};

TEST(LoadOrientationArrowsCmdTest, RunHandsTheMeshToTheDisplayOnlyInWindowMode)
{
    SettingsMap map;
    map.put("FileName", writeTriangle("arrows.stl"));
    FakeDisplay display;
    MeshDisplayHost::install(&display);

    Config::instance().setMode(false, false);
    LoadOrientationArrowsCmd fibre("Filomant");
    fibre.readParameters(map);
    ASSERT_TRUE(fibre.checkPreconditions());
    EXPECT_FALSE(fibre.run());
    EXPECT_TRUE(display.triangles.empty());

    Config::instance().setMode(true, false);
    ASSERT_TRUE(fibre.run());
    // Not STL at all: an empty mesh, and the run succeeds with plain colours.
    testing::writeFile(testing::testDir() / "text.stl", "no mesh here");
    map.put("FileName", QString::fromStdString((testing::testDir() / "text.stl").string()));
    LoadOrientationArrowsCmd elastic("Tensivar");
    elastic.readParameters(map);
    ASSERT_TRUE(elastic.run());
    // The run outside window mode added no entry; the four identical triangles are counted
    // separately.
    EXPECT_EQ(display.triangles, (std::vector<std::size_t>{4, 0}));
    EXPECT_EQ(display.labels, (std::vector<bool>{true, false}));

    // Window mode is still on here, so the missing host alone makes this run fail.
    MeshDisplayHost::install(nullptr);
    EXPECT_FALSE(fibre.run()) << "no 3D view to show it in";
    Config::instance().setMode(false, false);
}

}  // namespace
}  // namespace tessaro
