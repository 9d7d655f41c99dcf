// A generation macro run from the window's interactive macro dialog, and by
// the program with and without its hidden window, builds one structure: the
// window's views and dialogs, which look for keys of their own in the
// current settings, leave no trace in the generator's parameter check.
#include "app/commands/ColamerCmd_12R1.h"
#include "app/commands/CmdQueue.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/dialogs/MacroExeDialog.h"
#include "app/main/ModuleCommandTables.h"
#include "app/main/Startup.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/AppProgramRun.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "core/startup/MessageBox.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>

#include <memory>

namespace tessaro {
namespace {

// The generation block of the main job's flow macro, as it stands there.
QString createTadBlock()
{
    QFile file(QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/scripts/mainjob/fibres-flow.tmc"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString text = QString::fromUtf8(file.readAll());
    const QRegularExpressionMatch block =
        QRegularExpression(QStringLiteral("^Nemavo:CreateTAD \\{\\n.*?^\\}\\n"),
                           QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption)
            .match(text);
    return block.captured(0);
}

class WindowMacroTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        Config::instance().setMode(true, false);
        addFrameworkCommands();
        addGeneralCommands();
        addGenerationCommands();
        ConstituentMaterialsHost::install(&TS::instance());
        TS::instance().deleteVG();
        block = createTadBlock();
        ASSERT_FALSE(block.isEmpty());
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        clearModulePanels();
        clearViewControlPages();
        TS::instance().deleteVG();
        setProgramMainWindow(nullptr);
        Config::instance().setMode(false, false);
    }

    void writeMacro(const QString& name, const QString& body)
    {
        put(project + QLatin1Char('/') + name,
            ("<Header>\n  Release 2017\n</Header>\n<Macro>\n" + body + "</Macro>\n").toUtf8());
    }

    QString block;
};

TEST_F(WindowMacroTest, CreateTadFromTheInteractiveDialogBuildsTheSameStructureAsTheProgram)
{
    writeMacro(QStringLiteral("tad.tmc"), block);
    std::unique_ptr<QWidget> built(createMainWindow());
    auto* window = qobject_cast<MainWnd*>(built.get());
    ASSERT_NE(window, nullptr);
    window->executeMacroAction()->trigger();
    MacroExeDialog* dialog = window->macroExeDialog();
    ASSERT_NE(dialog, nullptr);
    std::uint32_t shown = 0;
    {
        // Boxes of a window that waits for no click go to the log.
        testing::LogCapture boxes;
        dialog->loadMacro(project + QStringLiteral("/tad.tmc"));
        ASSERT_NE(dialog->queue(), nullptr) << boxes.text();
        dialog->run();
        EXPECT_FALSE(boxes.qtext().contains(QStringLiteral("Failure"))) << boxes.text();
        ASSERT_NE(TS::instance().getVG(), nullptr) << boxes.text();
        EXPECT_EQ(dialog->queue()->currentIndex(), dialog->queue()->size());
        shown = TS::instance().getStructureHash();
    }
    EXPECT_EQ(TS::instance().getVG()->nx(), 64);

    // The program, with and without its hidden window, builds it alike.
    writeMacro(QStringLiteral("hashed.tmc"), block + QStringLiteral("Tessaro:Hash { FileName hash.tsr }\n"));
    for (const QStringList& options : {QStringList{"-s"}, QStringList{"-s", "--enable-rendering"}}) {
        QFile::remove(project + QStringLiteral("/hash.tsr"));
        const testing::AppProgramRun run =
            testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), project, options + QStringList{"hashed.tmc"},
                                   project + QStringLiteral("/settings"), 60000);
        EXPECT_EQ(run.exitCode, 0) << options.join(' ').toStdString() << "\n" << run.output.toStdString();
        QFile result(project + QStringLiteral("/hash.tsr"));
        ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << options.join(' ').toStdString();
        const QRegularExpressionMatch hash = QRegularExpression(QStringLiteral("<ResultMap>\\s+Hash\\s+(\\d+)"))
                                                 .match(QString::fromUtf8(result.readAll()));
        ASSERT_TRUE(hash.hasMatch());
        EXPECT_EQ(hash.captured(1).toUInt(), shown) << options.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace tessaro
