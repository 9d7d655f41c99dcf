#include "app/generalcommands/LoadParticlesCmd.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/ProjectPath.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/results/Release.h"
#include "structure/grid/VG.h"

#include <map>
#include <memory>
#include <stdexcept>

namespace tessaro {
namespace {

// Records what the command asks of the particle display, each call with the
// progress level open at that moment ("-" when none is).
class RecordingHost : public ParticleLoadHost
{
public:
    void clear() override { record("clear"); }
    void setBatchOffset(int offset) override { record(QString("offset %1").arg(offset)); }
    void loadFile(const QString& file) override
    {
        // Only the bare file name is kept, so expected calls need no directory. The call is
        // recorded before the throw, so a failing file still appears as the last entry in the
        // list.
        record("load " + QFileInfo(file).fileName());
        if (file == failingFile)
            throw std::runtime_error("unreadable");
    }
    void setFlowDirection(int direction) override { record(QString("direction %1").arg(direction)); }
    void finishLoading() override { record("announce"); }
    void showAnimationView() override { record("show"); }

    QStringList calls;
    // Compared with the whole name the command passes, not with the shortened one that is
    // recorded.
    QString failingFile;

private:
    void record(const QString& call)
    {
        // Progress is global, so the recorder sees whatever levels the command has open at the
        // time of the call.
        const ProgressData& progress = ProgressData::instance();
        const int levels = progress.levelCount();
        if (levels == 0) {
            calls << call + " | -";
            return;
        }
        // Levels are indexed from zero, so the last one is the innermost open level.
        const ProgressLevel level = progress.level(levels - 1);
        calls << call + QString(" | %1 %2/%3").arg(level.title).arg(level.current).arg(level.total);
    }
};

// Googletest builds a new fixture object for each test, so the recorded calls and the failing file
// start out empty every time.
class LoadParticlesCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ParticleLoadHost::install(&host);
    }
    void TearDown() override
    {
        // The host is a member of this fixture and dies with it, so the global pointer to it must
        // be dropped here or it would dangle in the next test.
        ParticleLoadHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
        useRelativeMacroPaths = false;
    }
    // Hands a small 2 by 2 by 2 grid over to the global instance, which owns it from then on.
    static void putStructure()
    {
        auto vg = std::make_unique<VG>();
        vg->resize(2, 2, 2);
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    RecordingHost host;
};

using Texts = std::map<QString, QString>;

SettingsMap mapOf(const Texts& texts)
{
    SettingsMap map;
    for (const auto& [key, text] : texts)
        map.put(key, text);
    return map;
}

// The result is a sorted map, so comparing it checks which keys and texts are there but not the
// order in which they were written.
Texts textsOf(SettingsMap& map)
{
    Texts texts;
    for (const QString& key : map.keys(true))
        texts[key] = map.getString(key);
    return texts;
}

TEST_F(LoadParticlesCmdTest, ReadAndWriteFollowTheMode)
{
    // One row gives the settings read, the fields expected from them and the exact settings
    // written back.
    struct Case
    {
        const char* what;
        int release;
        Texts given;
        QString mode;
        std::int32_t batchOffset;
        std::int32_t flowDirection;
        QStringList files;
        // Compared as a whole, so a key that does not belong to the mode fails the row just as a
        // missing one does. The list row is given a mask and values but must not write them.
        Texts written;
    };
    // Hashes in a mask are replaced by the value, padded with zeros to the total number of hashes.
    // With "batch###.tpp" the values 1, 2 and 10 give 001, 002 and 010. In "run#_part##.tpt" there
    // are three hashes in two runs, so 7 becomes 007 in both places. Empty entries in a file list
    // are dropped, so "a.tpp,,b.tpt" yields two files.
    const std::vector<Case> cases = {
        {"list",
         Release2017,
         {{"Mode", "FileList"}, {"BatchOffset", "3"}, {"FlowDirection", "1"}, {"FileNames", "a.tpp,,b.tpt"},
          {"FileMask", "m#.tpp"}, {"ValueList", "4"}},
         "FileList",
         3,
         1,
         {"a.tpp", "b.tpt"},
         {{"Mode", "FileList"}, {"BatchOffset", "3"}, {"FlowDirection", "1"}, {"FileNames", "a.tpp,b.tpt"}}},
        {"mask in value order",
         Release2017,
         {{"Mode", "FileMask"}, {"FileMask", "batch###.tpp"}, {"ValueList", "1,2,10"}, {"FileNames", "x.tpp"}},
         "FileMask",
         0,
         0,
         {"batch001.tpp", "batch002.tpp", "batch010.tpp"},
         {{"Mode", "FileMask"},
          {"BatchOffset", "0"},
          {"FlowDirection", "0"},
          {"FileMask", "batch###.tpp"},
          {"ValueList", "1,2,10"}}},
        {"two runs share the number padded to all hashes",
         Release2017,
         {{"Mode", "FileMask"}, {"FileMask", "run#_part##.tpt"}, {"ValueList", "7"}},
         "FileMask",
         0,
         0,
         {"run007_part007.tpt"},
         {{"Mode", "FileMask"},
          {"BatchOffset", "0"},
          {"FlowDirection", "0"},
          {"FileMask", "run#_part##.tpt"},
          {"ValueList", "7"}}},
        {"mask without hash is the one file",
         Release2017,
         {{"Mode", "FileMask"}, {"FileMask", "single.tpp"}, {"ValueList", "5,6"}},
         "FileMask",
         0,
         0,
         {"single.tpp"},
         {{"Mode", "FileMask"},
          {"BatchOffset", "0"},
          {"FlowDirection", "0"},
          {"FileMask", "single.tpp"},
          {"ValueList", "5,6"}}},
        {"no values",
         Release2017,
         {{"Mode", "FileMask"}, {"FileMask", "b##.tpp"}, {"ValueList", "NONE"}},
         "FileMask",
         0,
         0,
         {},
         {{"Mode", "FileMask"},
          {"BatchOffset", "0"},
          {"FlowDirection", "0"},
          {"FileMask", "b##.tpp"},
          {"ValueList", "NONE"}}},
        {"nothing given", Release2017, {}, "", 0, 0, {}, {{"Mode", ""}, {"BatchOffset", "0"}, {"FlowDirection", "0"}}},
        {"other mode reads and writes no files",
         Release2017,
         {{"Mode", "filelist"}, {"FileNames", "a.tpp"}, {"FileMask", "m#.tpp"}, {"ValueList", "1"}},
         "filelist",
         0,
         0,
         {},
         {{"Mode", "filelist"}, {"BatchOffset", "0"}, {"FlowDirection", "0"}}},
        {"old set without mode is a list",
         Release2015 - 1,
         {{"FileNames", "a.tpp"}, {"FlowDirection", "2"}},
         "FileList",
         0,
         2,
         {"a.tpp"},
         {{"Mode", "FileList"}, {"BatchOffset", "0"}, {"FlowDirection", "2"}, {"FileNames", "a.tpp"}}},
    };
    for (const Case& c : cases) {
        SettingsMap given = mapOf(c.given);
        LoadParticlesCmd cmd;
        // Must come before the read, because the release decides what a missing mode means: before
        // Release2015 it reads as "FileList", while the Release2017 row without one leaves the
        // mode empty.
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(given)) << c.what;
        EXPECT_EQ(cmd.mode, c.mode) << c.what;
        EXPECT_EQ(cmd.batchOffset, c.batchOffset) << c.what;
        EXPECT_EQ(cmd.flowDirection, c.flowDirection) << c.what;
        EXPECT_EQ(cmd.fileNames, c.files) << c.what;

        SettingsMap written;
        ASSERT_TRUE(cmd.writeParameters(written)) << c.what;
        EXPECT_EQ(textsOf(written), c.written) << c.what;

        // What was written reads back to the same files.
        LoadParticlesCmd again;
        ASSERT_TRUE(again.readParameters(written)) << c.what;
        EXPECT_EQ(again.fileNames, c.files) << c.what;
    }
}

TEST_F(LoadParticlesCmdTest, ANumberThatIsNoIntegerFailsTheRead)
{
    // Each row has one bad number, including one inside the value list, where the valid 1 before
    // the x does not save the read.
    const std::vector<Texts> cases = {
        {{"Mode", "FileList"}, {"BatchOffset", "one"}},
        {{"Mode", "FileList"}, {"FlowDirection", "z"}},
        {{"Mode", "FileMask"}, {"FileMask", "b#.tpp"}, {"ValueList", "1,x"}},
    };
    for (const Texts& texts : cases) {
        SettingsMap map = mapOf(texts);
        LoadParticlesCmd cmd;
        EXPECT_FALSE(cmd.readParameters(map)) << texts.rbegin()->second.toStdString();
        EXPECT_TRUE(map.errorText().contains("is not an integer value.")) << map.errorText().toStdString();
    }
    // A miss the map recorded before this read is not this read's failure.
    SettingsMap map = mapOf({{"Mode", "FileList"}, {"BatchOffset", "2"}});
    (void)map.getInt("Elsewhere");
    // Makes sure the map really carries an older error, as otherwise the successful read below
    // would prove nothing.
    ASSERT_TRUE(map.hasError());
    LoadParticlesCmd cmd;
    EXPECT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.batchOffset, 2);
}

TEST_F(LoadParticlesCmdTest, ChecksGiveTheirTexts)
{
    // Gives the relative name "a.tpp" a real file in the project, while "b.tpp" and "c.tpp" stay
    // missing.
    put(project + "/a.tpp", "x");
    struct Case
    {
        const char* what;
        bool window;
        QString mode;
        QStringList files;
        bool structure;
        QString error;
    };
    const std::vector<Case> cases = {
        {"command line, valid mode and files", false, "FileList", {"a.tpp"}, true,
         "LoadParticles command not available in command line mode."},
        {"unknown mode", true, "Files", {"a.tpp"}, true, "The 'Mode' must be 'FileList' or 'FileMask'."},
        {"mode in lower case", true, "filelist", {"a.tpp"}, true, "The 'Mode' must be 'FileList' or 'FileMask'."},
        {"only the first missing file", true, "FileList", {"a.tpp", "b.tpp", "c.tpp"}, true,
         "File 'b.tpp' does not exist."},
        {"no structure", true, "FileMask", {"a.tpp"}, false, "You need a structure in memory to do this."},
        {"fine", true, "FileList", {"a.tpp"}, true, ""},
        {"no files", true, "FileMask", {}, true, ""},
    };
    for (const Case& c : cases) {
        // The mode and the grid are global, so each row sets both afresh rather than inheriting
        // them from the row before.
        Config::instance().setMode(c.window, false);
        TS::instance().deleteVG();
        if (c.structure)
            putStructure();
        LoadParticlesCmd cmd;
        cmd.mode = c.mode;
        cmd.fileNames = c.files;
        // In the order a run takes them.
        EXPECT_EQ(cmd.checkParameters() && cmd.checkPreconditions(), c.error.isEmpty()) << c.what;
        EXPECT_EQ(cmd.getErrorMessage(), c.error) << c.what;
    }

    // The command-line refusal is the parameter check's, not the precondition check's.
    Config::instance().setMode(false, false);
    LoadParticlesCmd cmd;
    cmd.mode = "FileList";
    cmd.fileNames = {"a.tpp"};
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), "LoadParticles command not available in command line mode.");
    // The grid from the last row of the table is still in place, so a missing structure cannot
    // make this fail. A new last row without a structure would change that.
    EXPECT_TRUE(cmd.checkPreconditions());
}

TEST_F(LoadParticlesCmdTest, AdjustingMakesTheNamesProjectRelativeButNotTheMask)
{
    useRelativeMacroPaths = true;
    LoadParticlesCmd cmd;
    cmd.mode = "FileMask";
    // The mask lies inside the project too, so it stays absolute because adjusting leaves it
    // alone, not because it could not be shortened.
    cmd.fileMask = project + "/sub/b#.tpp";
    // One name inside the project and one outside it: the first loses the project path, the second
    // has to stay absolute.
    cmd.fileNames = {project + "/sub/b1.tpp", "/elsewhere/b2.tpp"};
    // Nothing the user has to be told about.
    EXPECT_TRUE(cmd.adjustParameters());
    EXPECT_EQ(cmd.fileNames, QStringList({"sub/b1.tpp", "/elsewhere/b2.tpp"}));
    EXPECT_EQ(cmd.fileMask, project + "/sub/b#.tpp");
}

TEST_F(LoadParticlesCmdTest, RunSetsTheProgressBeforeEachFile)
{
    // The command has to be registered before it can be created by name below.
    addGeneralCommands();
    auto cmd = createCmd("Tessaro:LoadParticles");
    ASSERT_NE(cmd, nullptr);
    EXPECT_TRUE(cmd->usesView());
    EXPECT_EQ(cmd->modifiesStructure(), 0);
    // The values are deliberately out of order, so the expected loads p3, p1, p2 show that the
    // list is followed as given and not sorted.
    SettingsMap map = mapOf({{"Mode", "FileMask"},
                             {"FileMask", "p#.tpt"},
                             {"ValueList", "3,1,2"},
                             {"BatchOffset", "5"},
                             {"FlowDirection", "0"}});
    ASSERT_TRUE(cmd->readParameters(map));
    ASSERT_TRUE(cmd->run());
    const QString level = " | Reading particle batches ";
    // The current count is the number of files already finished when a call is made, so the first
    // load shows 0/3 and the third 2/3. It is not raised after the last file, which is why the
    // closing calls still show 2/3.
    EXPECT_EQ(host.calls, QStringList({"clear" + level + "0/3", "offset 5" + level + "0/3",
                                       "load p3.tpt" + level + "0/3", "load p1.tpt" + level + "1/3",
                                       "load p2.tpt" + level + "2/3", "direction 0" + level + "2/3",
                                       "announce" + level + "2/3", "show" + level + "2/3"}));
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);

    // No files: the display is still cleared, the empty load announced and the view switched.
    host.calls.clear();
    // The same command is read again without a batch offset. The expected "offset 0" shows that a
    // read replaces the earlier 5 instead of keeping it.
    SettingsMap none = mapOf({{"Mode", "FileMask"}, {"FileMask", "p#.tpt"}, {"ValueList", "NONE"}});
    ASSERT_TRUE(cmd->readParameters(none));
    ASSERT_TRUE(cmd->run());
    // With no files the level still opens with a total of 1, not 0.
    EXPECT_EQ(host.calls, QStringList({"clear" + level + "0/1", "offset 0" + level + "0/1",
                                       "direction 0" + level + "0/1", "announce" + level + "0/1",
                                       "show" + level + "0/1"}));
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
}

TEST_F(LoadParticlesCmdTest, AFailingFileEndsTheRunAndClosesItsProgress)
{
    LoadParticlesCmd cmd;
    cmd.mode = "FileList";
    cmd.fileNames = {"a.tpp", "b.tpp", "c.tpp"};
    host.failingFile = "b.tpp";
    // The host's exception must leave the run unchanged in type, not be swallowed or turned into a
    // false result.
    EXPECT_THROW(cmd.run(), std::runtime_error);
    const QString level = " | Reading particle batches ";
    // The list stops at the second file: the third is not tried, and neither the direction, the
    // announcement nor the view switch follows. The clearing has already happened by then and is
    // not undone.
    EXPECT_EQ(host.calls, QStringList({"clear" + level + "0/3", "offset 0" + level + "0/3",
                                       "load a.tpp" + level + "0/3", "load b.tpp" + level + "1/3"}));
    // The level must close while the exception unwinds, or later progress would nest inside a
    // stale one.
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
}

}  // namespace
}  // namespace tessaro
