/*
 * Runs short Python scripts against the ts module and compares what they write to out.txt with the
 * state held in C++. A test usually installs a grid and perhaps some fields in TS::instance(),
 * then hands script text to runScriptText, which returns the script's output. Arrays are indexed
 * x, y, z, and the test data is chosen so that swapped axes give other numbers. Structures are
 * copied for the script, while fields are handed out read-only.
 */
#include "app/scripting/ScriptData.h"

#include "app/core/TS.h"
#include "app/scripting/tests/ScriptTestSupport.h"
#include "core/startup/Config.h"
#include "core/results/FileHeader.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <QSysInfo>

#include <memory>

namespace tessaro {
namespace {

class ScriptDataTest : public testing::ScriptTest
{
protected:
    // IDs that differ along every axis, so that a wrong index order reads
    // other values.
    static int materialAt(int x, int y, int z) { return (1 + x + 2 * y + 5 * z) % 16; }

    static void makeStructure(int nx, int ny, int nz)
    {
        // Sample IDs are 1 at the origin, 2 at (1,0,0), 3 at (0,1,0) and 6 at (0,0,1). The
        // remainder keeps them within 0 to 15: (1,2,3) gives 21 and so 5.
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(materialAt(x, y, z)));
        vg->gatherStatistics();
        // The statistics are gathered before this call, because ownership of the grid moves to TS
        // and vg is empty afterwards.
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Value i is i, so an element tells its linear index.
    static void addField(int slot, int gridType, const QString& name)
    {
        // The size is fixed at 2 x 3 x 4, so tests install a structure of the same size first. The
        // fill loop runs to the field's own count and so does not depend on the grid type.
        auto field = std::make_unique<VolumeField>(2, 3, 4, gridType);
        for (std::int64_t i = 0; i < field->count; ++i)
            field->values[i] = static_cast<float>(i);
        field->setName(name);
        // Three different conditions, one per axis, so that a swapped axis shows.
        field->setBoundaryConditions({VolumeField::PERIODIC, VolumeField::SYMMETRIC, VolumeField::NO_SLIP});
        TS::instance().setVolumeField(std::move(field), slot);
    }
};

TEST_F(ScriptDataTest, StructureArrayIsAnXYZIndexedCopy)
{
    makeStructure(2, 3, 4);
    // The script overwrites an element of its array and then fetches the structure again. The
    // second array must still hold the old value, which shows that each call makes a copy.
    const QString out = runScriptText(
        "a = ts.getStructure()\n"
        "values = [int(a[x, y, z]) for z in range(4) for y in range(3) for x in range(2)]\n"
        "a[0, 0, 0] = 9\n"
        "again = ts.getStructure()\n"
        "open('out.txt', 'w').write(repr((a.shape, str(a.dtype), a.flags.c_contiguous, a.flags.owndata,\n"
        "    int(a[1, 2, 3]), int(a[1, 0, 0]), int(again[0, 0, 0]), ts.getVolDimensions())) + '\\n'\n"
        "    + repr(values))\n");
    // In the script's comprehension the last "for" is the innermost, so x runs fastest there as it
    // does here.
    QString expected;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                expected += (expected.isEmpty() ? "" : ", ") + QString::number(materialAt(x, y, z));
    EXPECT_EQ(out, QStringLiteral("((2, 3, 4), 'uint8', True, True, %1, %2, %3, (2, 3, 4))\n[%4]")
                       .arg(materialAt(1, 2, 3))
                       .arg(materialAt(1, 0, 0))
                       .arg(materialAt(0, 0, 0))
                       .arg(expected));
    EXPECT_EQ(TS::instance().getVG()->get(0, 0, 0), materialAt(0, 0, 0)) << "the script's copy is its own";
}

TEST_F(ScriptDataTest, SetVoxelsListsNonPoreVoxelsXFastest)
{
    auto vg = std::make_unique<VG>();
    vg->resize(3, 2, 2);
    TS::instance().setVG(std::move(vg), 1e-6);
    // A grid without set voxels gives an empty list. None is kept for the case without a
    // structure.
    EXPECT_EQ(runScriptText("open('out.txt', 'w').write(repr(ts.getSetVoxels()))\n"), "[]");

    // vg was moved from above, so the grid is reached through TS. The voxels are set out of order
    // on purpose: counted as x + 3 y + 6 z they are 8, 3 and 7, and the answer is sorted by that.
    // The material IDs do not appear in it.
    VG& grid = *TS::instance().getVG();
    grid.set(2, 0, 1, 3);
    grid.set(0, 1, 0, 1);
    grid.set(1, 0, 1, 15);
    EXPECT_EQ(runScriptText("open('out.txt', 'w').write(repr(ts.getSetVoxels()))\n"),
              "[(0, 1, 0), (1, 0, 1), (2, 0, 1)]");
}

TEST_F(ScriptDataTest, StructureFunctionsGiveNoneWithoutStructure)
{
    // The list of fields is empty rather than None, so a script can loop over it without a test.
    EXPECT_EQ(runScriptText("open('out.txt', 'w').write(repr((ts.getStructure(), ts.getVolDimensions(),"
                            " ts.getSetVoxels(), ts.getVolumeFieldsInfo())))\n"),
              "(None, None, None, [])");
}

TEST_F(ScriptDataTest, VolumeFieldIsReadOnlyAndIndexedXYZ)
{
    makeStructure(2, 3, 4);
    addField(0, VolumeField::CENTERED, "Pressure");
    // Slot 1 is empty, and the large numbers must give None too instead of being cut to a valid
    // slot. Cut to eight bits, 256 would become 0, the slot that is occupied here.
    const QString out = runScriptText(
        "f = ts.getVolumeField(0)\n"
        "try:\n"
        "    f[0, 0, 0] = 1.0\n"
        "    written = 'written'\n"
        "except ValueError:\n"
        "    written = 'refused'\n"
        "open('out.txt', 'w').write(repr((f.shape, str(f.dtype), f.flags.writeable, written,\n"
        "    float(f[1, 2, 3]), float(f[1, 0, 0]), float(f[0, 1, 0]), float(f[0, 0, 1]),\n"
        "    ts.getVolumeField(1), ts.getVolumeField(255), ts.getVolumeField(256), ts.getVolumeField(2**64 - 1))))\n");
    // Linear index x + 2 y + 6 z.
    EXPECT_EQ(out, "((2, 3, 4), 'float32', False, 'refused', 23.0, 1.0, 2.0, 6.0, None, None, None, None)");
    // The element at (1,2,3) is 1 + 4 + 18 = 23. The refused write must not have reached the field
    // either.
    EXPECT_EQ(TS::getVolumeField(0)->values[0], 0.0f);
}

TEST_F(ScriptDataTest, VolumeFieldArrayOutlivesTheField)
{
    // The script reads the array after the slot has become empty, so the array may not depend on
    // the slot for its memory.
    makeStructure(2, 3, 4);
    addField(3, VolumeField::CENTERED, "Pressure");
    // The recount drops every field; the array keeps its values.
    EXPECT_EQ(runScriptText("f = ts.getVolumeField(3)\nts.updateGeometry()\n"
                            "open('out.txt', 'w').write(repr((ts.getVolumeField(3), float(f[1, 2, 3]))))\n"),
              "(None, 23.0)");
}

TEST_F(ScriptDataTest, CornerFieldCannotTakeTheCellShape)
{
    makeStructure(2, 3, 4);
    addField(0, VolumeField::CORNER, "Potential");
    // The script writes its output only in the except branch, so a call that succeeds cannot pass
    // this check.
    EXPECT_EQ(runScriptText("try:\n    ts.getVolumeField(0)\nexcept ValueError as e:\n"
                            "    open('out.txt', 'w').write('ValueError')\n"),
              "ValueError");
}

TEST_F(ScriptDataTest, FieldsInfoListsOccupiedSlotsInOrder)
{
    makeStructure(2, 3, 4);
    // The higher slot is filled first, so the expected order can only come from the slot number.
    // The empty slots between them are left out.
    addField(5, VolumeField::STAGGERED, "VelocityX");
    addField(0, VolumeField::CENTERED, "Pressure");
    // Sorting the items makes the text independent of key order. Names and constants arrive as
    // byte strings, hence the b prefixes.
    EXPECT_EQ(runScriptText("open('out.txt', 'w').write(repr([sorted(d.items()) for d in ts.getVolumeFieldsInfo()]))\n"),
              "[[('boundaryConditions', (b'PERIODIC', b'SYMMETRIC', b'NO_SLIP')), ('dimensions', (2, 3, 4)),"
              " ('grid', b'CENTERED'), ('index', 0), ('name', b'Pressure')],"
              " [('boundaryConditions', (b'PERIODIC', b'SYMMETRIC', b'NO_SLIP')), ('dimensions', (2, 3, 4)),"
              " ('grid', b'STAGGERED'), ('index', 5), ('name', b'VelocityX')]]");
}

TEST_F(ScriptDataTest, FoldersHostNameAndHeaderAreTexts)
{
    // The script lies in a subfolder so that the macro-file folder and the project folder differ
    // and cannot be mixed up.
    script("sub/where.py", "import os\n"
                           "names = [ts.getSettingsFolder(), ts.getInstallationFolder(), ts.getProjectFolder(),\n"
                           "    ts.getMacroFileFolder(), ts.getHostName(), ts.getStandardFileHeader()]\n"
                           "assert all(isinstance(n, str) for n in names)\n"
                           "open(os.path.join(ts.getProjectFolder(), 'out.txt'), 'w').write('|'.join(names))\n");
    // runFile returns the error text, so an empty string means success.
    ASSERT_EQ(runFile(project + "/sub/where.py"), QString());
    const QStringList parts = output().split('|');
    ASSERT_EQ(parts.size(), 6) << output().toStdString();
    EXPECT_EQ(parts[0], Config::instance().settingsFolder());
    EXPECT_EQ(parts[1], getInstallationFolder());
    EXPECT_EQ(parts[2], project);
    EXPECT_EQ(parts[3], project + "/sub");
    EXPECT_EQ(parts[4], QSysInfo::machineHostName());
    // The creation time may have moved on by a second; the other lines not.
    const QStringList header = parts[5].split('\n');
    const QStringList expected = FileHeader().toText().split('\n');
    // Equal length is asserted before the loop, because the loop uses one index for both lists.
    ASSERT_EQ(header.size(), expected.size());
    ASSERT_EQ(header.size(), 8);
    for (int i = 0; i < header.size(); ++i) {
        if (!expected[i].contains("CreationTime")) {
            EXPECT_EQ(header[i], expected[i]);
        }
    }
}

}  // namespace
}  // namespace tessaro
