#include "app/macros/SessionMacro.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdError.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/commands/RenderingSwitch.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "app/core/TS.h"
#include "app/macros/MacroFile.h"
#include "core/startup/tests/LogCapture.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tessaro {
namespace {

// Leaves the structure alone and fails when its value says so.
class StatsCmd : public Cmd
{
public:
    explicit StatsCmd(QString name = QStringLiteral("Test:Stats"))
        : m_name(std::move(name))
    {
    }
    int modifiesStructure() override { return 0; }
    QString name() override { return m_name; }
    bool run() override
    {
        if (m_value != QLatin1String("fail"))
            return true;
        m_errorMessage = QStringLiteral("refused");
        return false;
    }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override
    {
        m_value = map.getString(QStringLiteral("Value"));
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.put(QStringLiteral("Value"), m_value);
        return true;
    }

private:
    QString m_name;
    QString m_value;
};

int& generatorRuns()
{
    static int runs = 0;
    return runs;
}

// A 4 x 3 x 2 structure whose materials 0, 1 and 2 tell every inversion apart.
std::unique_ptr<VG> patternStructure(unsigned char shift)
{
    auto vg = std::make_unique<VG>();
    vg->resize(4, 3, 2);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                vg->set(x, y, z, static_cast<unsigned char>((x + y + z + shift) % 3));
    vg->gatherStatistics();
    return vg;
}

// Replaces the structure and leaves a result file whose geometry block
// records the structure's hash and its file in the result's data folder.
class GenerateCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Test:Generate"); }
    bool run() override
    {
        ++generatorRuns();
        // Made through the file, so the materials are those a load gives.
        QDir().mkpath(QStringLiteral("gen"));
        VolumeFileTST structure(QStringLiteral("gen/gen.tst"));
        if (!structure.writeStructure(*patternStructure(0), 1e-6) || !loadStructureFile(structure.fileName()))
            return false;
        TS& core = TS::instance();
        QFile result(getResultFileName());
        if (!result.open(QIODevice::WriteOnly | QIODevice::Text))
            return false;
        result.write(QStringLiteral("<Header>\n  Release 2017\n</Header>\n<Command>\n  Test:Generate\n</Command>\n"
                                    "<Geometry>\n  Hash %1\n  FileName gen.tst\n</Geometry>\n")
                         .arg(static_cast<int>(core.getStructureHash()))
                         .toUtf8());
        return true;
    }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override
    {
        setResultFileName(map.getString(QStringLiteral("FileName")));
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.put(QStringLiteral("FileName"), getResultFileName());
        return true;
    }
};

// Whether the views drew while each fill ran.
std::vector<bool>& fillRendering()
{
    static std::vector<bool> log;
    return log;
}

// Replaces the structure by the pattern without leaving any file.
class FillCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Test:Fill"); }
    bool run() override
    {
        fillRendering().push_back(isRenderingEnabled());
        TS& core = TS::instance();
        core.setVG(patternStructure(0), 1e-6);
        // Materials as loading a bare structure file sets them; the hash
        // depends on which materials are pores.
        std::vector<ConstituentMaterial> materials(TS::MaterialCount);
        materials[0].setPore();
        for (std::size_t i = 1; i < materials.size(); ++i)
            materials[i].setManualSolid();
        core.setConstituentMaterials(materials);
        return true;
    }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

const CmdTableEntry sessionTestCommands[] = {
    {"Test:Fill", [] { return static_cast<Cmd*>(new FillCmd); }, false},
    {"Test:Stats", [] { return static_cast<Cmd*>(new StatsCmd); }, false},
    {"Test:Generate", [] { return static_cast<Cmd*>(new GenerateCmd); }, false},
};

class SessionMacroTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        generatorRuns() = 0;
        addGeneralCommands();
        addCommandTable(sessionTestCommands, std::size(sessionTestCommands));
        TS::instance().deleteVG();
        QFile::remove(Config::instance().getSessionMacroFile());
        for (const char* suffix : {"tst", "tad"})
            QFile::remove(undoBackupFile(QString::fromLatin1(suffix)));
    }
    void TearDown() override { TS::instance().deleteVG(); }

    // Runs macro text through a command queue, as macros and the start-up do.
    static void run(const QString& text)
    {
        CmdQueue queue;
        queue.parse(text, Release2017, 0);
        queue.executeAll(QStringLiteral("Executing Macro ..."));
    }

    void writeStructure(const QString& name, unsigned char shift)
    {
        VolumeFileTST file(project + QLatin1Char('/') + name);
        ASSERT_TRUE(file.writeStructure(*patternStructure(shift), 1e-6));
    }

    // Another structure under the generator's result, which no longer
    // records it.
    void overwriteGeneratorResult()
    {
        writeStructure("gen/gen.tst", 1);
        put(project + "/gen.tsr", "<Header>\n  Release 2017\n</Header>\n<Geometry>\n  Hash 1\n  FileName gen.tst\n"
                                  "</Geometry>\n");
    }

    static QStringList names(const std::vector<std::unique_ptr<SessionMacroEntry>>& entries)
    {
        QStringList result;
        for (const auto& entry : entries)
            result << entry->command->getName();
        return result;
    }

    static std::uint32_t hash() { return TS::instance().getStructureHash(); }
};

TEST_F(SessionMacroTest, SuccessfulTopLevelCommandsAreWrittenAsAMacroThatReadsBack)
{
    SessionMacro session;
    put(project + "/inner.tmc", "<Header>\n  Release 2017\n</Header>\n<Macro>\nTest:Stats {\n  Value inner\n}\n"
                                "</Macro>\n");
    run("Test:Stats {\n  Value first\n}\nTessaro:ExecuteMacro {\n  FileName inner.tmc\n}\n");
    EXPECT_THROW(run("Test:Stats {\n  Value fail\n}\n"), CmdError);

    // The inner command of the macro and the failed command are not added.
    ASSERT_EQ(names(session.commands()), QStringList({"Test:Stats", "Tessaro:ExecuteMacro"}));
    EXPECT_EQ(session.commands()[0]->parameters->getString("Value"), "first");
    EXPECT_FALSE(session.isUndoEnabled()) << "nothing changed the structure";
    EXPECT_FALSE(session.isRedoEnabled());

    EXPECT_TRUE(session.fileName().endsWith("_Tessaro2017_pid" + QString::number(currentProcessId()) + ".tmc"));
    MacroFile macro;
    macro.load(session.fileName());
    CmdQueue queue;
    queue.parse(macro.expandWithDefaults(), macro.release(), 0);
    ASSERT_EQ(queue.commandNames(), QStringList({"Test:Stats", "Tessaro:ExecuteMacro"}));
    EXPECT_EQ(queue.currentMap()->getString("Value"), "first");
    queue.skipCurrent();
    // The macro command stands in macro form: its values directly under it.
    EXPECT_EQ(queue.currentMap()->getString("FileName"), project + "/inner.tmc");
}

TEST_F(SessionMacroTest, SuspendedSessionIgnoresCommands)
{
    SessionMacro session;
    session.setSuspended(true);
    run("Test:Stats {\n  Value x\n}\n");
    EXPECT_TRUE(session.commands().empty());
    EXPECT_FALSE(QFileInfo::exists(session.fileName()));
    EXPECT_TRUE(session.suspended()) << "the executor restores the flag it found";
}

TEST_F(SessionMacroTest, FirstSessionStaysTheRegisteredOne)
{
    EXPECT_EQ(SessionMacro::instance(), nullptr);
    {
        SessionMacro first;
        {
            SessionMacro second;
            EXPECT_EQ(SessionMacro::instance(), &first);
            EXPECT_EQ(sessionRecorder(), &first);
            run("Test:Stats {\n  Value x\n}\n");
            EXPECT_EQ(first.commands().size(), 1u);
            EXPECT_TRUE(second.commands().empty());
        }
        EXPECT_EQ(SessionMacro::instance(), &first);
        EXPECT_EQ(sessionRecorder(), &first);
    }
    EXPECT_EQ(SessionMacro::instance(), nullptr);
    EXPECT_EQ(sessionRecorder(), nullptr);
}

TEST_F(SessionMacroTest, CommandUnknownToTheFactoryIsReportedAndLeftOut)
{
    SessionMacro session;
    testing::LogCapture log;
    StatsCmd unknown(QStringLiteral("Test:Unknown"));
    ASSERT_TRUE(unknown.execute());
    EXPECT_TRUE(session.commands().empty());
    EXPECT_TRUE(log.qtext().contains("Error in Sessionmacro")) << log.text();
    EXPECT_TRUE(log.qtext().contains("Could not add Command Test:Unknown to Sessionmacro."));
    // The factory's refusal is logged as its own line.
    EXPECT_TRUE(log.qtext().contains(
        "Could not add Cmd: Test:Unknown to session macro. Command missing in Factory.\n"))
        << log.text();
}

TEST_F(SessionMacroTest, UnwritableFileDoesNotStopTheSession)
{
    SessionMacro session;
    ASSERT_TRUE(QDir().mkpath(session.fileName()));
    run("Test:Stats {\n  Value x\n}\n");
    EXPECT_EQ(session.commands().size(), 1u);
    EXPECT_TRUE(QFileInfo(session.fileName()).isDir());
    QDir().rmdir(session.fileName());
}

TEST_F(SessionMacroTest, UndoRestoresTheLoadedStructureFromTheBackupAndRedoRepeatsInOrder)
{
    SessionMacro session;
    writeStructure("a.tst", 0);
    run("Tessaro:LoadFile {\n  FileName a.tst\n}\n");
    const std::uint32_t loaded = hash();
    const QString title = TS::instance().getTitle();
    const QString folder = TS::instance().getStructureFolder();
    ASSERT_TRUE(title.endsWith("a.tst")) << title.toStdString();
    EXPECT_TRUE(session.isUndoEnabled());
    run("Tessaro:Invert {}\nTest:Stats {\n  Value s\n}\n");
    const std::uint32_t inverted = hash();
    ASSERT_NE(loaded, inverted);

    const QString backup = undoBackupFile("tst");
    EXPECT_EQ(QFileInfo(backup).fileName(), "_pid" + QString::number(currentProcessId()) + "lastStructure.tst");
    EXPECT_TRUE(QFileInfo::exists(backup)) << "taken before the inversion";
    // Only the backup can give the loaded state once the file has changed.
    writeStructure("a.tst", 1);

    session.undo();
    EXPECT_EQ(hash(), loaded);
    // The window's title names the structure, not the backup it came from.
    EXPECT_EQ(TS::instance().getTitle(), title);
    EXPECT_EQ(TS::instance().getStructureFileName(), "a.tst");
    EXPECT_EQ(TS::instance().getStructureFolder(), folder);
    EXPECT_EQ(names(session.commands()), QStringList({"Tessaro:LoadFile"}));
    EXPECT_EQ(names(session.redoList()), QStringList({"Test:Stats", "Tessaro:Invert"}));
    EXPECT_TRUE(session.isRedoEnabled());

    session.redo();
    EXPECT_EQ(hash(), inverted);
    session.redo();
    EXPECT_EQ(hash(), inverted) << "the statistics entry is put back without running";
    EXPECT_EQ(names(session.commands()), QStringList({"Tessaro:LoadFile", "Tessaro:Invert", "Test:Stats"}));
    EXPECT_FALSE(session.isRedoEnabled());

    // Commands replayed by undo and redo were not added again.
    MacroFile macro;
    macro.load(session.fileName());
    CmdQueue queue;
    queue.parse(macro.expandWithDefaults(), macro.release(), 0);
    EXPECT_EQ(queue.commandNames(), QStringList({"Tessaro:LoadFile", "Tessaro:Invert", "Test:Stats"}));
}

TEST_F(SessionMacroTest, UndoOfTheFirstStructureEntryDeletesTheStructure)
{
    SessionMacro session;
    writeStructure("a.tst", 0);
    run("Tessaro:LoadFile {\n  FileName a.tst\n}\n");
    const std::uint32_t loaded = hash();
    session.undo();
    EXPECT_EQ(TS::instance().getVG(), nullptr);
    EXPECT_TRUE(session.commands().empty());
    EXPECT_FALSE(session.isUndoEnabled());
    EXPECT_TRUE(session.isRedoEnabled());
    session.redo();
    EXPECT_EQ(hash(), loaded);
    EXPECT_TRUE(session.isUndoEnabled());
}

TEST_F(SessionMacroTest, ObjectBackupEndsItsLogLine)
{
    SessionMacro session;
    writeStructure("a.tst", 0);
    run("Tessaro:LoadFile {\n  FileName a.tst\n}\nTessaro:Invert {}\n");
    // The objects, not the voxels, are the current structure; the latest
    // step left no file to copy.
    TS::instance().setTADState(0);
    testing::LogCapture log;
    run("Tessaro:Invert {}\n");
    TS::instance().setTADState(2);
    EXPECT_TRUE(QFileInfo::exists(undoBackupFile("tad")));
    EXPECT_TRUE(log.qtext().contains(QRegularExpression("Backup TAD saved in: \\d+ sec\n"))) << log.text();
}

TEST_F(SessionMacroTest, WithoutKeepStructureUndoRunsTheCommandsAgain)
{
    SettingsStore::instance().current.put("Tessaro:Preferences:Undo:KeepStructure", false);
    SessionMacro session;
    writeStructure("a.tst", 0);
    run("Tessaro:LoadFile {\n  FileName a.tst\n}\nTessaro:Invert {}\n");
    const std::uint32_t once = hash();
    run("Tessaro:Invert {}\n");
    ASSERT_NE(hash(), once);
    EXPECT_FALSE(QFileInfo::exists(undoBackupFile("tst")));
    EXPECT_FALSE(QFileInfo::exists(undoBackupFile("tad")));

    session.undo();
    EXPECT_EQ(hash(), once) << "loaded again and inverted once";
    EXPECT_EQ(names(session.commands()), QStringList({"Tessaro:LoadFile", "Tessaro:Invert"}));
}

TEST_F(SessionMacroTest, UndoHoldsTheViewsWhileItReplays)
{
    SettingsStore::instance().current.put("Tessaro:Preferences:Undo:KeepStructure", false);
    Config::instance().setMode(true, false);
    bool enabled = true;
    std::vector<bool> calls;
    setRenderingHooks({[&] { return enabled; }, [&](bool on) {
                           enabled = on;
                           calls.push_back(on);
                       }});
    SessionMacro session;
    run("Test:Fill {\n  x 1\n}\nTessaro:Invert {}\n");
    fillRendering().clear();
    calls.clear();
    session.undo();
    setRenderingHooks({});
    Config::instance().setMode(false, false);
    EXPECT_EQ(fillRendering(), std::vector<bool>{false}) << "the fill ran again with the views held";
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

TEST_F(SessionMacroTest, UndoOfAMacroRestoresTheStateBeforeIt)
{
    SessionMacro session;
    run("Test:Fill {}\n");
    const std::uint32_t filled = hash();
    // Two inversions do not give the pattern back, so every step shows.
    put(project + "/twice.tmc", "<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:Invert {}\n"
                                "Tessaro:Invert {}\n</Macro>\n");
    run("Tessaro:ExecuteMacro {\n  FileName twice.tmc\n}\n");
    ASSERT_NE(hash(), filled);
    EXPECT_TRUE(QFileInfo::exists(undoBackupFile("tst")));

    session.undo();
    EXPECT_EQ(hash(), filled) << "the backup holds the state before the macro, not within it";
    EXPECT_EQ(names(session.commands()), QStringList({"Test:Fill"}));
}

TEST_F(SessionMacroTest, BackupThatCannotBeWrittenLeavesUndoToRunTheCommandAgain)
{
    SessionMacro session;
    run("Test:Fill {}\n");
    const std::uint32_t filled = hash();
    // A folder in the backup's place makes writing it fail.
    const QString blocked = undoBackupFile("tst");
    ASSERT_TRUE(QDir().mkpath(blocked));
    run("Tessaro:Invert {}\n");
    ASSERT_NE(hash(), filled);
    EXPECT_FALSE(session.commands()[0]->hasUndoBackup);

    session.undo();
    EXPECT_EQ(hash(), filled);
    EXPECT_EQ(names(session.commands()), QStringList({"Test:Fill"}));
    QDir().rmdir(blocked);
}

TEST_F(SessionMacroTest, GeneratorReplaysFromItsResultWhileTheResultRecordsItsStructure)
{
    {
        SessionMacro session;
        run("Test:Generate {\n  FileName gen.tsr\n}\n");
        const std::uint32_t generated = hash();
        run("Tessaro:Invert {}\n");
        ASSERT_EQ(session.commands().size(), 2u);
        const SessionMacroEntry& entry = *session.commands()[0];
        EXPECT_TRUE(entry.hasStructureFile);
        EXPECT_EQ(entry.structureFile, project + "/gen/gen.tst");
        EXPECT_TRUE(entry.hasUndoBackup);

        session.undo();
        EXPECT_EQ(hash(), generated);
        EXPECT_EQ(generatorRuns(), 1);
        EXPECT_TRUE(TS::instance().getStructureFileName().endsWith("gen.tst")) << "loaded from the result";

        session.redo();
        overwriteGeneratorResult();
        session.undo();
        EXPECT_EQ(hash(), generated);
        EXPECT_EQ(generatorRuns(), 1);
        // The result now holds another structure, so only the backup gives
        // this one; the structure keeps its name all the same.
        EXPECT_EQ(TS::instance().getStructureFileName(), "gen.tst");
        EXPECT_FALSE(TS::instance().getTitle().contains("lastStructure")) << TS::instance().getTitle().toStdString();
    }
    // Without backups an overwritten result leaves only running the generator;
    // a fresh project keeps the earlier results out of the way.
    ProjectTest::SetUp();
    SettingsStore::instance().current.put("Tessaro:Preferences:Undo:KeepStructure", false);
    SessionMacro session;
    run("Test:Generate {\n  FileName gen.tsr\n}\n");
    const std::uint32_t generated = hash();
    run("Tessaro:Invert {}\n");
    overwriteGeneratorResult();
    session.undo();
    EXPECT_EQ(hash(), generated);
    EXPECT_EQ(generatorRuns(), 3);
}

}  // namespace
}  // namespace tessaro
