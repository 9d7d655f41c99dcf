// The partial view-status commands in a console run of the desktop program:
// a key the view state does not hold stops the macro in its check.
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Each test gets a folder of its own for the macro and the program's settings, so runs share no
// files and no saved state.
class PartialViewStatusProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static because GoogleTest builds a new fixture object per test; a plain member would
        // start over and give partial1 each time.
        static int counter = 0;
        folder = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/partial%1").arg(++counter);
        QDir().mkpath(folder);
    }

    // Wraps the macro text in a header and a macro block, saves it as run.tmc and passes that file
    // to the program with -s.
    testing::AppProgramRun run(const QString& macro)
    {
        QFile file(folder + "/run.tmc");
        // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("<Header>\n  Release 2017\n</Header>\n<Macro>\n" + macro + "\n</Macro>\n").toUtf8());
        // Closing writes out buffered bytes before the other process opens the file.
        file.close();
        return testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "run.tmc"},
                                      folder + "/settings", 20000);
    }

    QString folder;
};

TEST_F(PartialViewStatusProgramTest, UnknownKeyEndsTheMacroWithACheckError)
{
    struct Case
    {
        const char* command;
        const char* badKey;
    };
    for (const Case& c : {Case{"Tessaro:SetPartial3dViewStatus", "Axes:Shine"},
                          Case{"Tessaro:SetPartial2dViewStatus", "Slyce"}}) {
        const QString name = QString::fromLatin1(c.command);
        const testing::AppProgramRun result =
            run(name + " {\n  NumberOfKeys 1\n  Key1 " + c.badKey + "\n  Value1 1\n}");
        EXPECT_EQ(result.exitCode, 2) << result.output.toStdString();
        // Matched as one piece, so the order of the lines and the command number count too.
        EXPECT_TRUE(result.output.contains("ERR_CHECK: Macro check terminated with error:\n"
                                           "ERR_CHECK:   Cmd Queue: pre-checking of command no 1 '"
                                           + name + "' failed:\n"
                                           "ERR_CHECK:   Key: \"" + c.badKey + "\" not valid\n"))
            << result.output.toStdString();
        EXPECT_FALSE(result.output.contains("Successfully executed " + name)) << result.output.toStdString();
    }
}

}  // namespace
}  // namespace tessaro
