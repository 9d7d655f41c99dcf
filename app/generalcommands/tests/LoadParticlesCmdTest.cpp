#include "app/generalcommands/LoadParticlesCmd.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "structure/grid/VG.h"

#include <memory>

namespace tessaro {
namespace {

// Records what the command asks of the particle display.
class RecordingHost : public ParticleLoadHost
{
public:
    void clear() override { calls << "clear"; }
    void setBatchOffset(int offset) override { calls << QString("offset %1").arg(offset); }
    void loadFile(const QString& file) override { calls << "load " + QFileInfo(file).fileName(); }
    void setFlowDirection(int direction) override { calls << QString("direction %1").arg(direction); }
    void finishLoading() override { calls << "finish"; }
    void showAnimationView() override { calls << "show"; }
    QStringList calls;
};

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
        ParticleLoadHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
    }
    RecordingHost host;
};

TEST(LoadParticlesMask, HashRunsTakeTheNumberPaddedToAllHashesOfTheMask)
{
    EXPECT_EQ(expandFileMask("run#_part##.tpt", 7), "run007_part007.tpt");
    EXPECT_EQ(expandFileMask("batch###.tpp", 10), "batch010.tpp");
    EXPECT_EQ(expandFileMask("p##.tpp", 123), "p123.tpp");
    LoadParticlesCmd cmd;
    cmd.mode = "FileMask";
    cmd.fileMask = "b##.tpp";
    cmd.valueList = {1, 10};
    EXPECT_EQ(cmd.files(), QStringList({"b01.tpp", "b10.tpp"}));
    cmd.fileMask = "single.tpp";
    EXPECT_EQ(cmd.files(), QStringList({"single.tpp"}));
}

TEST_F(LoadParticlesCmdTest, OldParametersAreAlwaysAList)
{
    SettingsMap map;
    map.put("Mode", "FileMask");
    map.put("FileNames", QStringList{"a.tpp"});
    LoadParticlesCmd cmd;
    cmd.setRelease(Release2015 - 1);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.mode, "FileList");
    cmd.setRelease(Release2017);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.mode, "FileMask");
}

TEST_F(LoadParticlesCmdTest, ChecksGiveTheirTexts)
{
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
        {"command line", false, "FileList", {"a.tpp"}, true, "LoadParticles command not available in command line mode."},
        {"mode", true, "Files", {"a.tpp"}, true, "The 'Mode' must be 'FileList' or 'FileMask'."},
        {"missing", true, "FileList", {"a.tpp", "b.tpp", "c.tpp"}, true, "File 'b.tpp' does not exist."},
        {"no structure", true, "FileList", {"a.tpp"}, false, "You need a structure in memory to do this."},
        {"fine", true, "FileList", {"a.tpp"}, true, ""},
    };
    for (const Case& c : cases) {
        Config::instance().setMode(c.window, false);
        TS::instance().deleteVG();
        if (c.structure) {
            auto vg = std::make_unique<VG>();
            vg->resize(2, 2, 2);
            TS::instance().setVG(std::move(vg), 1e-6);
        }
        LoadParticlesCmd cmd;
        cmd.mode = c.mode;
        cmd.fileNames = c.files;
        EXPECT_EQ(cmd.checkPreconditions(), c.error.isEmpty()) << c.what;
        EXPECT_EQ(cmd.getErrorMessage(), c.error) << c.what;
    }
}

TEST_F(LoadParticlesCmdTest, RunLoadsEveryFileInOrderBetweenClearAndFinish)
{
    addGeneralCommands();
    auto cmd = createCmd("Tessaro:LoadParticles");
    ASSERT_NE(cmd, nullptr);
    EXPECT_TRUE(cmd->usesView());
    EXPECT_EQ(cmd->modifiesStructure(), 0);
    auto& load = dynamic_cast<LoadParticlesCmd&>(*cmd);
    load.mode = "FileMask";
    load.fileMask = "p#.tpt";
    load.valueList = {3, 1};
    load.batchOffset = 5;
    load.flowDirection = 0;
    ASSERT_TRUE(load.run());
    EXPECT_EQ(host.calls, QStringList({"clear", "offset 5", "load p3.tpt", "load p1.tpt", "direction 0", "finish",
                                       "show"}));
}

}  // namespace
}  // namespace tessaro
