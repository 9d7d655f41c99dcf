/*
 * Runs LoadForVideoCMD frame by frame with recording commands registered under the names of the
 * load commands, then compares the log of loads with the expected one. Parameters go in through
 * readParameters, run() triggers the loads, and each recorder that succeeds appends one line to
 * loads(). Both that log and the command's memory of loaded files are static, so they outlive the
 * command objects and must be cleared before each test.
 */
#include "view/video/commands/LoadForVideoCMD.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"

#include <iterator>

namespace tessaro {
namespace {

// Stand-ins for the two load commands record the files they were given.
QStringList& loads()
{
    static QStringList names;
    return names;
}

class RecordingLoad : public Cmd
{
public:
    explicit RecordingLoad(const char* name) : m_name(QString::fromLatin1(name)) {}
    int modifiesStructure() override { return 2; }
    QString name() override { return m_name; }
    bool run() override
    {
        // Throwing before the append keeps a failed load out of the log.
        if (m_file.endsWith(QLatin1String("broken.tst")))
            throw CmdError(QStringLiteral("cannot load"));
        // m_components brings its own leading space, so a load without components ends at the file
        // name: "Tessaro:LoadFile a.tst" against "Tessaro:LoadVolumeField f.tuf ALL".
        loads().append(m_name + QLatin1Char(' ') + m_file + m_components);
        return true;
    }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override
    {
        m_file = map.getString(QStringLiteral("FileName"));
        if (map.contains(QStringLiteral("ComponentsToLoad")))
            m_components = QLatin1Char(' ') + map.getString(QStringLiteral("ComponentsToLoad"));
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.put(QStringLiteral("FileName"), m_file);
        if (m_name.endsWith(QLatin1String("LoadVolumeField"))) {
            map.put(QStringLiteral("FileName2"), QString());
            // Trimming removes the space added on reading, so " ALL" is written back as "ALL".
            map.put(QStringLiteral("ComponentsToLoad"), m_components.trimmed());
        }
        return true;
    }

private:
    QString m_name;
    QString m_file;
    QString m_components;
};

const CmdTableEntry fakeLoads[] = {
    {"Tessaro:LoadFile", [] { return static_cast<Cmd*>(new RecordingLoad("Tessaro:LoadFile")); }, false},
    {"Tessaro:LoadVolumeField", [] { return static_cast<Cmd*>(new RecordingLoad("Tessaro:LoadVolumeField")); },
     false},
};

class LoadForVideoCMDTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // The static initializer runs once per process, so the table is added once although SetUp
        // runs before each test.
        static const bool registered = [] {
            addCommandTable(fakeLoads, std::size(fakeLoads));
            return true;
        }();
        (void)registered;
        loads().clear();
        // Without this, a file loaded by an earlier test could count as already loaded and be
        // missing from the log.
        LoadForVideoCMD::resetLoadedFiles();
        for (const char* file : {"a.tst", "b.tst", "s.tst", "f.tuf", "broken.tst"})
            put(project + QLatin1Char('/') + QLatin1String(file), "x");
    }
    static void frame(const QString& tst, const QString& tstStack = QString(), const QString& tuf = QString(),
                      const QString& tufStack = QString())
    {
        SettingsMap block;
        block.put("TstFile", tst);
        block.put("TstStackFile", tstStack);
        block.put("TufFile", tuf);
        block.put("TufStackFile", tufStack);
        // A new command for each frame means that only static state can link one frame to the
        // next.
        LoadForVideoCMD cmd;
        ASSERT_TRUE(cmd.readParameters(block));
        ASSERT_TRUE(cmd.run());
    }
};

TEST_F(LoadForVideoCMDTest, LoadsEachFileOnlyWhenItChanges)
{
    frame("a.tst", "", "f.tuf");
    frame("a.tst", "", "f.tuf");
    // Only the structure file differs here, so f.tuf must not be logged a second time.
    frame("b.tst", "", "f.tuf");
    // The stack file stands in for an empty structure name.
    frame("", "s.tst");
    EXPECT_EQ(loads(), QStringList({"Tessaro:LoadFile a.tst", "Tessaro:LoadVolumeField f.tuf ALL",
                                    "Tessaro:LoadFile b.tst", "Tessaro:LoadFile s.tst"}));
    // A new video starts from nothing loaded.
    LoadForVideoCMD::resetLoadedFiles();
    loads().clear();
    // s.tst was also the last structure file before the reset, so logging it again proves that the
    // reset forgot it.
    frame("s.tst", "", "f.tuf");
    EXPECT_EQ(loads(), QStringList({"Tessaro:LoadFile s.tst", "Tessaro:LoadVolumeField f.tuf ALL"}));
}

TEST_F(LoadForVideoCMDTest, MissingFilesAndFoldersLoadNothing)
{
    // A folder with a file's name exists on disk, so a bare existence check would not be enough to
    // reject it.
    QDir().mkpath(project + "/folder.tst");
    frame("folder.tst");
    frame("none.tst", "", "none.tuf");
    // f.tuf does exist, but a name given only as TufStackFile must not start a load.
    frame("", "", "", "f.tuf");
    EXPECT_TRUE(loads().isEmpty());
    EXPECT_TRUE(LoadForVideoCMD::loadedStructureFile().isEmpty());
}

TEST_F(LoadForVideoCMDTest, FailedLoadIsTheCommandsErrorAndIsTriedAgain)
{
    LoadForVideoCMD cmd;
    cmd.tstFile = QStringLiteral("broken.tst");
    EXPECT_THROW(cmd.run(), CmdError);
    // The recorder's error leaves run(), and the name that failed must not be kept as loaded.
    EXPECT_TRUE(LoadForVideoCMD::loadedStructureFile().isEmpty());

    SettingsMap written;
    cmd.tufStackFile = QStringLiteral("stack.tuf");
    ASSERT_TRUE(cmd.writeParameters(written));
    // TstStackFile and TufFile were never set here, yet their keys are written too.
    EXPECT_EQ(written.keys(false), QStringList({"TstFile", "TstStackFile", "TufFile", "TufStackFile"}));
    EXPECT_EQ(written.getString("TufStackFile"), "stack.tuf");
}

}  // namespace
}  // namespace tessaro
