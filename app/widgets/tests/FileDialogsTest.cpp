#include "core/startup/FileDialogs.h"

#include "app/core/TS.h"
#include "app/core/ProjectPath.h"
#include "core/startup/Config.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

// Acts on the next modal file dialog: notes its folder and filter, then
// types the given name and accepts, or cancels when it is empty.
struct DialogAnswer
{
    QString directory;
    QString filter;
};

QFileDialog* openFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Waits for the dialog to be shown, since the static functions open it
// after this call returns to the event loop.
void answerNextDialog(const QString& name, DialogAnswer& seen, int attempts = 100)
{
    QTimer::singleShot(20, [name, &seen, attempts] {
        QFileDialog* dialog = openFileDialog();
        if (!dialog) {
            if (attempts > 0)
                answerNextDialog(name, seen, attempts - 1);
            return;
        }
        seen.directory = dialog->directory().absolutePath();
        seen.filter = dialog->selectedNameFilter();
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

class FileDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        project = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/fd%1").arg(++counter);
        QDir().mkpath(project + "/sub");
        setProjectFolder(project);
        Config::instance().setMode(true, true);
    }
    QString project;
};

TEST_F(FileDialogsTest, SaveNameGetsTheExtensionOfTheSelectedFilter)
{
    useRelativeMacroPaths = true;
    const QString filter = "Tessaro Macro (*.tmc);;All (*)";
    DialogAnswer seen;
    answerNextDialog(project + "/sub/run", seen);
    EXPECT_EQ(selectSaveFileName("A", filter), "sub/run.tmc");
    EXPECT_EQ(seen.directory, project);
    EXPECT_EQ(seen.filter, "Tessaro Macro (*.tmc)");

    answerNextDialog(project + "/sub/RUN.TMC", seen);
    EXPECT_EQ(selectSaveFileName("A", filter), "sub/RUN.TMC");
    EXPECT_EQ(seen.directory, project + "/sub");

    // Cancelling returns the null text and keeps what was remembered.
    answerNextDialog(QString(), seen);
    EXPECT_TRUE(selectSaveFileName("A", filter).isNull());
    answerNextDialog(QString(), seen);
    selectSaveFileName("A", filter);
    EXPECT_EQ(seen.directory, project + "/sub");

    // Another key starts in the project folder; a new project folder resets files.
    answerNextDialog(QString(), seen);
    selectFile("B", filter);
    EXPECT_EQ(seen.directory, project);
    setProjectFolder(project + "/sub");
    answerNextDialog(QString(), seen);
    selectSaveFileName("A", filter);
    EXPECT_EQ(seen.directory, project + "/sub");
    useRelativeMacroPaths = false;
}

// Files chosen before a project change are forgotten, also when the first
// dialog after the change starts in a folder of its own; filters stay.
TEST_F(FileDialogsTest, ProjectChangeForgetsFilesButKeepsEachKeysFilter)
{
    const QString filter = "Text (*.txt);;Data (*.dat)";
    const QString other = project + "_other";
    QDir().mkpath(other + "/sub");
    // The open dialog accepts only files that exist.
    for (const QString& name : {project + "/sub/b.dat", other + "/sub/c.dat"}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    DialogAnswer seen;
    int index = -1;

    answerNextDialog(QString(), seen);
    setRememberedFilter("P", "Data (*.dat)");
    EXPECT_TRUE(selectFile("P", filter, &index).isNull());
    EXPECT_EQ(index, 1);
    answerNextDialog(project + "/sub/a.txt", seen);
    selectSaveFileName("Q", filter);
    answerNextDialog(project + "/sub/b.dat", seen);
    selectFile("P", filter);

    setProjectFolder(other);
    answerNextDialog(other + "/sub/c.dat", seen);
    selectFile("R", filter, nullptr, nullptr, other + "/sub");
    EXPECT_EQ(seen.directory, other + "/sub");

    for (const char* key : {"P", "Q"}) {
        answerNextDialog(QString(), seen);
        selectFile(key, filter, &index);
        EXPECT_EQ(seen.directory, other) << key;
        EXPECT_EQ(seen.filter, *key == 'P' ? "Data (*.dat)" : "Text (*.txt)") << key;
    }
    // The file chosen under the new project folder is still remembered.
    answerNextDialog(QString(), seen);
    selectFile("R", filter);
    EXPECT_EQ(seen.directory, other + "/sub");
}

TEST_F(FileDialogsTest, RememberedFilterIsSetAheadOfTheChooser)
{
    const QString filter = "Tessaro Macro (*.tmc);;All Files (*.*)";
    DialogAnswer seen;
    answerNextDialog(QString(), seen);
    selectFile("C", filter);
    EXPECT_EQ(seen.filter, "Tessaro Macro (*.tmc)");
    setRememberedFilter("C", "All Files (*.*)");
    answerNextDialog(QString(), seen);
    selectFile("C", filter);
    EXPECT_EQ(seen.filter, "All Files (*.*)");
}

TEST_F(FileDialogsTest, FilterExtensionsAndOpenErrors)
{
    EXPECT_EQ(filterExtension("Tessaro Macro (*.tmc)"), ".tmc");
    EXPECT_EQ(filterExtension("All"), "All");
    Config::instance().setMode(false, false);
    testing::LogCapture log;
    EXPECT_EQ(openVolumeFile(project + "/none/x.raw", "rb", false), nullptr);
    EXPECT_EQ(log.text(), ("\n** Warning **\n Tessaro\n Could not open file \"" + project + "/none/x.raw\" \n\n").toStdString());
    log.clear();
    EXPECT_EQ(openVolumeFile(project + "/none/x.raw", "rb", true), nullptr);
    EXPECT_TRUE(log.text().empty());
    std::FILE* file = openVolumeFile(project + "/x.raw", "wb", false);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

}  // namespace
}  // namespace tessaro
