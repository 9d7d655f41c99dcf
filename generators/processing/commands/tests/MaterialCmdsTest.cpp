/*
 * Checks the commands that change material IDs while the grid keeps its size: dilation, cleansing
 * of small components, marking by touched faces, the connectivity check and plain reassignment.
 * Results are compared with scipy where components or distances are involved, and with small
 * hand-built structures elsewhere. Further tests cover what happens to the objects, the refusals,
 * the key names of older releases and the built-in defaults. The structure lives in the shared TS
 * instance, so it has to be put there before a command is run or its preconditions are asked.
 */
#include "generators/processing/commands/CleanseCmd.h"
#include "generators/processing/commands/ConnectivityCheckCmd.h"
#include "generators/processing/commands/DilateCmd.h"
#include "generators/processing/commands/MarkComponentsCmd.h"
#include "generators/processing/commands/ReassignIDCmd.h"

#include "core/resources/BuiltinDefaults.h"
#include "generators/processing/commands/ReScaleCmd.h"
#include "generators/processing/commands/tests/ProcessingTestSupport.h"

#include <functional>
#include <memory>

namespace tessaro {
namespace {

using namespace processingtest;

// Three materials in components of many sizes.
int patches(int x, int y, int z)
{
    // The remainder 0 to 10 is split into 0 to 4 for pore, 5 to 7 for material 1 and 8 to 10 for
    // material 2. For example (1, 1, 1) gives 37 + 91 + 53 + 1 = 182, remainder 6, so material 1.
    // The product term keeps the pattern from being a plain repetition along the axes.
    const int v = (x * 37 + y * 91 + z * 53 + x * y * z) % 11;
    return v < 5 ? 0 : v < 8 ? 1 : 2;
}

// A command run with the scipy code for the same result. As in the numpy cases, the code takes `a`
// and sets `b`, with axes ordered z, y, x.
struct ReferenceCase
{
    const char* label;
    std::function<std::unique_ptr<Cmd>()> make;
    const char* map;
    // Runs after the shared helpers, so it may use `s6`, `s26` and `faces`. The flags from `faces`
    // come in the order x low, x high, y low, y high, z low, z high, the same order as in the
    // FaceConnected setting.
    const char* scipy;
};

// The neighbourhoods as scipy's structuring elements; `touch(s, n)` gives the
// low and high face flags of a bounding slice.
const char* const kScipyHelpers = "s6 = ndi.generate_binary_structure(3, 1)\n"
                                  "s26 = ndi.generate_binary_structure(3, 3)\n"
                                  "def faces(sl):\n"
                                  "    z, y, x = sl\n"
                                  "    return [x.start == 0, x.stop == a.shape[2], y.start == 0, y.stop == a.shape[1],\n"
                                  "            z.start == 0, z.stop == a.shape[0]]\n";

TEST(MaterialCmdsTest, VoxelsMatchScipyForDilationAndComponents)
{
    // Distances are compared squared: 1.5 voxels give 2.25, which takes in edge neighbours at 2
    // but not corners at 3. The periodic case puts three copies side by side in x and keeps the
    // middle one. Marking changes components that touch the chosen faces, the connectivity check
    // those that touch none of them. Cleanse takes its neighbourhood as 0 or 2, the other two as 6
    // or 26. Where all materials are meant, scipy labels `a` and writes to `b`, so a changed
    // component can't join one labelled later.
    const ReferenceCase cases[] = {
        // 1 voxel reaches the face neighbours only, 1.5 the edges too.
        {"dilate 1", maker<DilateCmd>(), "DilateMaterialID 1\nCoatingMaterialID 3\nDistance 1,vx\n",
         "d2 = ndi.distance_transform_edt(a != 1) ** 2\n"
         "b = np.where((d2 <= 1.0) & (a != 1), 3, a)"},
        {"dilate 1.5", maker<DilateCmd>(), "DilateMaterialID 1\nCoatingMaterialID 3\nDistance 1.5,vx\n",
         "d2 = ndi.distance_transform_edt(a != 1) ** 2\n"
         "b = np.where((d2 <= 2.25) & (a != 1), 3, a)"},
        // In metres with the structure's voxel length of 1e-6.
        {"dilate pore only", maker<DilateCmd>(),
         "DilateMaterialID 2\nCoatingMaterialID 4\nDistance 2.2e-06,m\nReassignOnly true\nReassignMaterialID 0\n",
         "d2 = ndi.distance_transform_edt(a != 2) ** 2\n"
         "b = np.where((d2 <= 2.2 ** 2) & (a == 0), 4, a)"},
        // Periodic in x: the distance across the x faces counts.
        {"dilate periodic", maker<DilateCmd>(), "DilateMaterialID 2\nCoatingMaterialID 5\nDistance 2,vx\nPeriodicX true\n",
         "t = np.concatenate([a, a, a], axis=2)\n"
         "d2 = ndi.distance_transform_edt(t != 2)[:, :, a.shape[2]:2 * a.shape[2]] ** 2\n"
         "b = np.where((d2 <= 4.0) & (a != 2), 5, a)"},
        {"cleanse 6", maker<CleanseCmd>(), "MaterialID 1\nNewMaterialID 7\nMinComponentSize 3\nNeighborhoodMode 0\n",
         "l, n = ndi.label(a == 1, structure=s6)\n"
         "size = np.bincount(l.ravel())\n"
         "b = np.where((l > 0) & (size[l] <= 3), 7, a)"},
        {"cleanse 26", maker<CleanseCmd>(), "MaterialID 1\nNewMaterialID 7\nMinComponentSize 4\nNeighborhoodMode 2\n",
         "l, n = ndi.label(a == 1, structure=s26)\n"
         "size = np.bincount(l.ravel())\n"
         "b = np.where((l > 0) & (size[l] <= 4), 7, a)"},
        {"mark and 6", maker<MarkComponentsCmd>(),
         "Material 2\nNewMaterial 4\nConnectionMode AND\nFaceConnected 0,0,0,0,1,1\nNeighborhoodMode 6\n",
         "l, n = ndi.label(a == 2, structure=s6)\n"
         "b = a.copy()\n"
         "for i, sl in enumerate(ndi.find_objects(l)):\n"
         "    f = faces(sl)\n"
         "    if f[4] and f[5]:\n"
         "        b[l == i + 1] = 4"},
        {"mark or 26", maker<MarkComponentsCmd>(),
         "Material 0\nNewMaterial 6\nConnectionMode OR\nFaceConnected 1,0,0,1,0,0\nNeighborhoodMode 26\n",
         "l, n = ndi.label(a == 0, structure=s26)\n"
         "b = a.copy()\n"
         "for i, sl in enumerate(ndi.find_objects(l)):\n"
         "    f = faces(sl)\n"
         "    if f[0] or f[3]:\n"
         "        b[l == i + 1] = 6"},
        {"mark any material", maker<MarkComponentsCmd>(),
         "Material -1\nNewMaterial 7\nConnectionMode AND\nFaceConnected 1,1,0,0,0,0\nNeighborhoodMode 26\n",
         "b = a.copy()\n"
         "for m in range(16):\n"
         "    l, n = ndi.label(a == m, structure=s26)\n"
         "    for i, sl in enumerate(ndi.find_objects(l)):\n"
         "        f = faces(sl)\n"
         "        if f[0] and f[1]:\n"
         "            b[l == i + 1] = 7"},
        {"connectivity 6", maker<ConnectivityCheckCmd>(),
         "Material 2\nNewMaterial 9\nFaceConnected 0,0,0,0,1,0\nNeighborhoodMode 6\n",
         "l, n = ndi.label(a == 2, structure=s6)\n"
         "b = a.copy()\n"
         "for i, sl in enumerate(ndi.find_objects(l)):\n"
         "    if not faces(sl)[4]:\n"
         "        b[l == i + 1] = 9"},
        {"connectivity 26", maker<ConnectivityCheckCmd>(),
         "Material 1\nNewMaterial 9\nFaceConnected 1,1,0,0,0,0\nNeighborhoodMode 26\n",
         "l, n = ndi.label(a == 1, structure=s26)\n"
         "b = a.copy()\n"
         "for i, sl in enumerate(ndi.find_objects(l)):\n"
         "    f = faces(sl)\n"
         "    if not (f[0] or f[1]):\n"
         "        b[l == i + 1] = 9"},
        // -1: every material, pore included, each labelled on the grid as it was.
        {"connectivity every material 6", maker<ConnectivityCheckCmd>(),
         "Material -1\nNewMaterial 9\nFaceConnected 0,0,0,0,1,1\nNeighborhoodMode 6\n",
         "b = a.copy()\n"
         "for m in range(16):\n"
         "    l, n = ndi.label(a == m, structure=s6)\n"
         "    for i, sl in enumerate(ndi.find_objects(l)):\n"
         "        f = faces(sl)\n"
         "        if not (f[4] or f[5]):\n"
         "            b[l == i + 1] = 9"},
        {"connectivity every material 26", maker<ConnectivityCheckCmd>(),
         "Material -1\nNewMaterial 9\nFaceConnected 1,0,0,1,0,0\nNeighborhoodMode 26\n",
         "b = a.copy()\n"
         "for m in range(16):\n"
         "    l, n = ndi.label(a == m, structure=s26)\n"
         "    for i, sl in enumerate(ndi.find_objects(l)):\n"
         "        f = faces(sl)\n"
         "        if not (f[0] or f[3]):\n"
         "            b[l == i + 1] = 9"},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Rebuilt for each case, as the command before has already recoloured the shared grid. The
        // unequal extents 9, 8 and 7 make mixed-up axes show.
        putStructure(9, 8, 7, patches);
        const Voxels before = currentVoxels();
        // The helpers come first, because the snippet uses the names they define.
        const QString snippet = QString::fromLatin1(kScipyHelpers) + QString::fromLatin1(c.scipy);
        bool skipped = false;
        const Voxels expected = pythonReference(before, snippet, skipped);
        // Leaves the test at the first case without the packages, so none of the table is compared
        // then.
        if (skipped)
            GTEST_SKIP() << "python3 numpy or scipy is not installed";
        std::unique_ptr<Cmd> cmd = c.make();
        ASSERT_EQ(runCommand(*cmd, QString::fromLatin1(c.map)), QString());
        const Voxels after = currentVoxels();
        EXPECT_EQ(after, expected);
        // Without this, a case whose settings select nothing would pass even if the command did no
        // work.
        EXPECT_NE(after, before) << "the case changes something";
        // Statistics were gathered again.
        std::uint64_t counted = 0;
        // Counts the ID of the first voxel by hand, an ID certain to occur in the result, and
        // compares it with the count the structure keeps.
        for (unsigned char v : after.values)
            counted += v == after.values[0];
        EXPECT_EQ(TS::instance().getVG()->voxelCount(after.values[0]), counted);
    }
}

TEST(MaterialCmdsTest, CleanseOfAllMaterialsTakesTheMostTouchedNeighbour)
{
    // Material 1 with a closed pore of 2 voxels, a pore of 5 and one of 6.
    const auto structure = [](int x, int y, int z) {
        if (z == 2 && y == 2 && (x == 2 || x == 3))
            return 0;
        if (z == 5 && y == 5 && x >= 2 && x < 7)
            return 0;
        if (z == 8 && y == 5 && x >= 2 && x < 8)
            return 0;
        return 1;
    };
    putStructure(10, 10, 10, structure);
    CleanseCmd cmd;
    // With MaterialID -1 a small component takes a neighbour's ID and NewMaterialID is not used:
    // the filled pores below read 1 and not 2.
    ASSERT_EQ(runCommand(cmd, QStringLiteral("MaterialID -1\nMinComponentSize 5\nNewMaterialID 2\n")), QString());
    const VG& vg = *TS::instance().getVG();
    EXPECT_EQ(vg.get(2, 2, 2), 1);
    EXPECT_EQ(vg.get(3, 2, 2), 1);
    EXPECT_EQ(vg.get(4, 5, 5), 1) << "a component of exactly the size goes";
    EXPECT_EQ(vg.get(4, 5, 8), 0) << "one voxel more stays";
    // Only the pore of 6 is left, so the other 2 + 5 pore voxels are gone completely and not just
    // at the probed places.
    EXPECT_EQ(vg.voxelCount(0), 6u);

    // Between material 1 (four faces) and material 3 (one face) the single
    // pore voxel takes 1.
    putStructure(3, 3, 1, [](int x, int y, int) { return x == 1 && y == 1 ? 0 : (x == 2 && y == 1 ? 3 : 1); });
    CleanseCmd single;
    ASSERT_EQ(runCommand(single, QStringLiteral("MaterialID -1\nMinComponentSize 1\nNewMaterialID 2\n")), QString());
    EXPECT_EQ(TS::instance().getVG()->get(1, 1, 0), 1);
}

TEST(MaterialCmdsTest, ReassignChangesOneIdAndReadsOlderNames)
{
    const struct
    {
        // The same change in three spellings. The second map also has a current key with another
        // value, which must be ignored for release 3: reading it would recolour material 2 instead
        // of 1.
        const char* map;
        int release;
    } cases[] = {{"OldMaterialID 1\nNewMaterialID 5\n", 5},
                 {"OldMaterial 1\nNewMaterial 5\nOldMaterialID 2\n", 3},
                 {"OldColor 1\nNewColor 5\n", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        putStructure(9, 8, 7, patches);
        const Voxels before = currentVoxels();
        ReassignIDCmd cmd;
        ASSERT_EQ(runCommand(cmd, QString::fromLatin1(c.map), c.release), QString());
        const Voxels after = currentVoxels();
        // Compares every voxel, so that the other IDs are shown to be untouched. The structure
        // holds only 0 to 2, which means a 5 can only come from the reassignment.
        for (std::size_t i = 0; i < before.values.size(); ++i)
            ASSERT_EQ(after.values[i], before.values[i] == 1 ? 5 : before.values[i]) << i;
        SettingsMap written;
        cmd.writeParameters(written);
        // Whatever names were read, the current ones are written.
        EXPECT_EQ(written.getInt(QStringLiteral("OldMaterialID")), 1);
        EXPECT_EQ(written.getInt(QStringLiteral("NewMaterialID")), 5);
    }
}

TEST(MaterialCmdsTest, ObjectsAreKeptAsNotMatchingOrDropped)
{
    // Expected fate of one matching sphere of material 1. Reassignment changes the object's
    // material along with the voxels. Dilation, cleansing and the connectivity check leave it at
    // 1, while marking drops the objects even when no face is chosen.
    const struct
    {
        const char* label;
        std::function<std::unique_ptr<Cmd>()> make;
        const char* map;
        // 1 keeps the objects but marks them as not matching the voxels, 2 means they are gone.
        int stateAfter;
        // Not looked at when the objects are dropped; the 0 in that case just fills the field.
        int objectMaterial;
    } cases[] = {
        // The same ID changes no voxel, yet the objects no longer match.
        {"reassign to itself", maker<ReassignIDCmd>(), "OldMaterialID 1\nNewMaterialID 1\n", 1, 1},
        {"reassign", maker<ReassignIDCmd>(), "OldMaterialID 1\nNewMaterialID 5\n", 1, 5},
        {"dilate", maker<DilateCmd>(), "DilateMaterialID 1\nCoatingMaterialID 2\nDistance 1,vx\n", 1, 1},
        {"cleanse", maker<CleanseCmd>(), "MaterialID 1\nNewMaterialID 2\nMinComponentSize 5\n", 1, 1},
        {"connectivity", maker<ConnectivityCheckCmd>(),
         "Material 1\nNewMaterial 3\nFaceConnected 0,0,0,0,1,1\nNeighborhoodMode 6\n", 1, 1},
        {"mark", maker<MarkComponentsCmd>(),
         "Material 1\nNewMaterial 3\nConnectionMode OR\nFaceConnected 0,0,0,0,0,0\nNeighborhoodMode 6\n", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        putMatchingSphere();
        std::unique_ptr<Cmd> cmd = c.make();
        ASSERT_EQ(runCommand(*cmd, QString::fromLatin1(c.map)), QString());
        EXPECT_EQ(TS::instance().getTADState(), c.stateAfter);
        if (c.stateAfter == 2) {
            EXPECT_TRUE(TS::instance().getTADObjects().empty());
            // With no objects left, the checks of their number and material don't apply.
            continue;
        }
        // ASSERT, since the material list is worth comparing only if the one sphere is still
        // there.
        ASSERT_EQ(TS::instance().getTADObjects().size(), 1u);
        EXPECT_EQ(TS::instance().getTADMaterialIDs(), std::vector<int>{c.objectMaterial});
        // The voxelized sphere brought object statistics; the reassignment
        // puts its copy of them back.
        if (cmd->name() == QLatin1String("Morvane:Reassign")) {
            EXPECT_NE(TS::instance().getTADStats(), nullptr);
        }
    }
}

TEST(MaterialCmdsTest, ChecksAndReadsRefuseWithTheirMessages)
{
    // Cleanse accepts -1 for all materials, so -2 is its first refused value. The last three cases
    // already fail on reading and not in the checks: the connectivity check knows no neighbourhood
    // of 18, and three face flags are given where six are needed.
    const struct
    {
        std::function<std::unique_ptr<Cmd>()> make;
        const char* map;
        const char* message;
    } cases[] = {
        {maker<ReassignIDCmd>(), "OldMaterialID 16\nNewMaterialID 1\n", "Material IDs must be in the range [0,15]."},
        {maker<ReassignIDCmd>(), "OldMaterialID 1\nNewMaterialID -1\n", "Material IDs must be in the range [0,15]."},
        {maker<DilateCmd>(), "DilateMaterialID 1\nCoatingMaterialID 16\nDistance 1,vx\n",
         "The 'MaterialID' values must be in [0,15]."},
        {maker<DilateCmd>(), "DilateMaterialID 1\nCoatingMaterialID 2\nDistance 0,vx\n", "Distance must be positive."},
        {maker<CleanseCmd>(), "MaterialID -2\nNewMaterialID 1\nMinComponentSize 5\n", "Material value out of range."},
        {maker<CleanseCmd>(), "MaterialID 15\nNewMaterialID 16\nMinComponentSize 5\n", "Material value out of range."},
        {maker<CleanseCmd>(), "MaterialID 1\nNewMaterialID 2\nMinComponentSize 0\n", "Select a value greater than zero."},
        {maker<MarkComponentsCmd>(), "Material 16\nNewMaterial 2\nFaceConnected 0,0,0,0,1,1\n",
         "Material value out of range."},
        {maker<ConnectivityCheckCmd>(), "Material 1\nNewMaterial 2\nFaceConnected 0,0,0,0,1,1\nNeighborhoodMode 18\n",
         "readParameters failed"},
        {maker<ConnectivityCheckCmd>(), "Material 1\nNewMaterial 2\nFaceConnected 0,0,1\nNeighborhoodMode 6\n",
         "readParameters failed"},
        {maker<MarkComponentsCmd>(), "Material 1\nNewMaterial 2\nFaceConnected 0,0,1\nNeighborhoodMode 6\n",
         "readParameters failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        putStructure(9, 8, 7, patches);
        const Voxels before = currentVoxels();
        std::unique_ptr<Cmd> cmd = c.make();
        // Reading and checking errors both come back as the returned text, so one comparison
        // serves both kinds.
        EXPECT_EQ(runCommand(*cmd, QString::fromLatin1(c.map)).toStdString(), c.message);
        // The refusal has to come before any voxel is changed.
        EXPECT_EQ(currentVoxels(), before);
    }
    // 18 neighbours are fine for the marking.
    MarkComponentsCmd mark;
    EXPECT_EQ(runCommand(mark, QStringLiteral("Material 1\nNewMaterial 2\nFaceConnected 0,0,0,0,1,1\n"
                                              "NeighborhoodMode 18\n")),
              QString());
    // The field holds an index and not the number of neighbours: 18 in the map becomes 1, as 26
    // becomes 2.
    EXPECT_EQ(mark.neighborhood, 1);
}

TEST(MaterialCmdsTest, ParametersWriteTheirCurrentForms)
{
    ConnectivityCheckCmd check;
    check.material = -1;
    check.newMaterial = 3;
    // Only the first and last flags are set, so a reversed half or a shifted list would not come
    // back the same.
    check.faces = {true, false, false, false, false, true};
    check.periodic = {true, false, true};
    check.neighborhood = 2;
    SettingsMap map;
    ASSERT_TRUE(check.writeParameters(map));
    EXPECT_EQ(map.getString(QStringLiteral("FaceConnected")), QStringLiteral("1,0,0,0,0,1"));
    EXPECT_EQ(map.getString(QStringLiteral("PeriodicX")), QStringLiteral("1"));
    EXPECT_EQ(map.getString(QStringLiteral("PeriodicY")), QStringLiteral("0"));
    EXPECT_EQ(map.getString(QStringLiteral("NeighborhoodMode")), QStringLiteral("26"));
    // A second command reads what the first one wrote, so the written forms must be ones that
    // reading accepts.
    ConnectivityCheckCmd back;
    ASSERT_TRUE(back.readParameters(map));
    EXPECT_EQ(back.faces, check.faces);
    EXPECT_EQ(back.periodic, check.periodic);
    EXPECT_EQ(back.neighborhood, 2);
    // Index 1 stands for 18 neighbours, which this command does not offer. Writing fails, in
    // keeping with the refusal on reading, where the marking command below writes the same index
    // as 18.
    check.neighborhood = 1;
    SettingsMap refused;
    EXPECT_FALSE(check.writeParameters(refused));

    MarkComponentsCmd mark;
    // The flag decides between the two modes: true is AND, every chosen face must be touched;
    // false is OR, one of them is enough.
    mark.allFaces = false;
    mark.neighborhood = 1;
    SettingsMap marks;
    ASSERT_TRUE(mark.writeParameters(marks));
    EXPECT_EQ(marks.getString(QStringLiteral("ConnectionMode")), QStringLiteral("OR"));
    EXPECT_EQ(marks.getString(QStringLiteral("NeighborhoodMode")), QStringLiteral("18"));

    DilateCmd dilate;
    SettingsMap in;
    // Both spellings are present with different values. For this release the older one counts, so
    // 4 is read, and it is then written under the current name.
    in.readString(QStringLiteral("Distance 2,vx\nDilateMaterial 4\nDilateMaterialID 6\n"));
    dilate.setRelease(Release2014);
    dilate.readParameters(in);
    EXPECT_EQ(dilate.dilateMaterialId, 4);
    SettingsMap out;
    dilate.writeParameters(out);
    // The distance keeps the unit it was given in; it is not turned into metres on writing.
    EXPECT_EQ(out.getString(QStringLiteral("Distance")), QStringLiteral("2,vx"));
    EXPECT_EQ(out.getInt(QStringLiteral("DilateMaterialID")), 4);
    // The distance keeps the digits of the map's number format.
    dilate.distance.set(1.23456789e-6, LengthValue::Metres, 1e-6);
    SettingsMap precise;
    dilate.writeParameters(precise);
    EXPECT_EQ(precise.getString(QStringLiteral("Distance")), QStringLiteral("1.23456789e-06,m"));
}

TEST(MaterialCmdsTest, BuiltInDefaultsReadIntoCommandsThatPassTheirChecks)
{
    // One map holds the defaults of many commands, each under the command's name as prefix.
    SettingsMap defaults;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(defaults, error)) << error.toStdString();
    // The precondition checks below need a structure in memory; its contents don't matter to the
    // expected values.
    putStructure(4, 4, 4, patches);
    // Reads one command's section and then asks both of its checks. The prefix is a state of the
    // shared map, so it is set before the read and reset right after it, before the next command
    // sets its own.
    const auto readDefaults = [&](Cmd& cmd) {
        defaults.setPrefix(cmd.name());
        EXPECT_TRUE(cmd.readParameters(defaults)) << cmd.name().toStdString();
        defaults.resetPrefix();
        EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    };
    ReScaleCmd rescale;
    readDefaults(rescale);
    EXPECT_EQ(rescale.rescaleMode, ReScaleCmd::Strict);
    EXPECT_EQ(rescale.scale, 2);
    DilateCmd dilate;
    readDefaults(dilate);
    EXPECT_EQ(dilate.dilateMaterialId, 1);
    EXPECT_EQ(dilate.coatingMaterialId, 2);
    // The default is compared in voxels, which does not depend on the voxel length of the
    // structure.
    EXPECT_DOUBLE_EQ(dilate.distance.inVoxels(), 2.0);
    CleanseCmd cleanse;
    readDefaults(cleanse);
    EXPECT_EQ(cleanse.minComponentSize, 5);
    EXPECT_EQ(cleanse.newMaterialId, 2);
    MarkComponentsCmd mark;
    readDefaults(mark);
    EXPECT_TRUE(mark.allFaces);
    EXPECT_EQ(mark.newMaterial, 4);
    // The two z faces are chosen, and together with `allFaces` this marks only components that
    // reach from the bottom of the structure to its top.
    EXPECT_EQ(mark.faces, (std::array<bool, 6>{false, false, false, false, true, true}));
}

}  // namespace
}  // namespace tessaro
