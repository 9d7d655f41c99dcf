#include "solverrun/dialogs/ProgressDialog.h"

#include "core/startup/Config.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/plots/GraphWidget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <tuple>

namespace tessaro {
namespace {

using testing::BoxLog;

class ProgressDialogTest : public ::testing::Test
{
protected:
    ProgressDialogTest()
        : dialog(&parent)
    {
        QObject::connect(&progress, &ProgressData::changed, &dialog, &ProgressDialog::showProgress);
    }
    ~ProgressDialogTest() override
    {
        while (progress.levelCount() > 0)
            progress.pop();
        // Clears the module page and the cancel flag for the next test.
        progress.push("reset", 1);
        progress.pop();
        QObject::disconnect(&progress, &ProgressData::changed, &dialog, &ProgressDialog::showProgress);
    }

    ProgressData& progress = ProgressData::instance();
    QWidget parent;
    ProgressDialog dialog;
};

TEST_F(ProgressDialogTest, RowsFollowTheLevels)
{
    progress.push("Outer", 200);
    progress.push("Middle", 10, true);
    progress.push("Inner", 10);
    // A push may be throttled; the window follows at the next signal.
    dialog.showProgress();
    EXPECT_EQ(dialog.rowCount(), 3);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.charts()[0]->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.charts()[1]->isVisibleTo(&dialog));
    QLabel* firstText = dialog.rows()[0].description;

    progress.pop();
    progress.pop();
    progress.setValue(50);
    dialog.showProgress();
    ASSERT_EQ(dialog.rowCount(), 1);
    // The first row keeps its widgets and its text.
    EXPECT_EQ(dialog.rows()[0].description, firstText);
    EXPECT_EQ(firstText->text(), "Outer");
    EXPECT_EQ(dialog.rows()[0].bar->value(), 2500);
    EXPECT_EQ(dialog.charts().size(), 1u);
}

// The window is never narrower than its rows: the chart, drawn at the
// window's base width, keeps its right edge inside, and a long level text
// and its time label fit side by side.
TEST_F(ProgressDialogTest, RowsFitTheWindowWithTheirChartAndTexts)
{
    progress.push("Solving the flow problem on the structure with the explicit jump solver", 100, true);
    progress.setValue(10, "Iterations", 1.0, "Residual", 0.5);
    dialog.showProgress();
    QTest::qWait(50);
    const QRect inside = dialog.contentsRect();
    GraphWidget* chart = dialog.charts()[0];
    ASSERT_TRUE(chart->isVisibleTo(&dialog));
    EXPECT_TRUE(inside.contains(chart->geometry())) << chart->geometry().right() << " > " << inside.right();
    EXPECT_GE(chart->width(), chart->minimumWidth());
    const QLabel* text = dialog.rows()[0].description;
    EXPECT_GE(text->width(), text->sizeHint().width());
    EXPECT_TRUE(inside.contains(dialog.rows()[0].time->geometry()));
}

TEST_F(ProgressDialogTest, WindowHidesAfterTheLastLevelUnlessOneReappears)
{
    progress.push("Work", 4);
    dialog.showProgress();
    EXPECT_TRUE(dialog.isVisible());
    progress.pop();
    EXPECT_EQ(dialog.rowCount(), 0);
    progress.push("Again", 4);
    dialog.showProgress();
    QTest::qWait(200);
    EXPECT_TRUE(dialog.isVisible());
    progress.pop();
    QTest::qWait(200);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProgressDialogTest, TimeLeftAndChartFollowTheLevel)
{
    progress.push("Solve", 100, true);
    QTest::qWait(1100);
    progress.setValue(10, "Iterations", 1.0, "Residual", 0.5);
    dialog.showProgress();
    const ProgressLevel level = progress.level(0);
    const QString time = dialog.rows()[0].time->text();
    if (level.estimatedSeconds < level.elapsedSeconds)
        EXPECT_EQ(time, "(?? seconds left)");
    else
        EXPECT_EQ(time, QString("(%1 seconds left)").arg(level.estimatedSeconds - level.elapsedSeconds));
    // A tenth of the work done: about nine times the elapsed time is left
    // (whole seconds; a loaded machine may stretch the wait above).
    const std::int64_t left = level.estimatedSeconds - level.elapsedSeconds;
    EXPECT_GE(level.elapsedSeconds, 1);
    EXPECT_GE(left, 8 * level.elapsedSeconds) << time.toStdString();
    EXPECT_LE(left, 9 * (level.elapsedSeconds + 1) + 1) << time.toStdString();
    GraphWidget* chart = dialog.charts()[0];
    ASSERT_EQ(chart->curveCount(), 1);
    EXPECT_EQ(chart->curve(0).size(), 1u);

    // A reset chart shows an empty curve at the next update.
    progress.clearChart();
    dialog.showProgress();
    ASSERT_EQ(chart->curveCount(), 1);
    EXPECT_EQ(chart->curve(0).size(), 0u);
}

// Times are those of the last value update, 0 when a level is opened: a
// level that never got a value shows no progress and no time left, even
// while an inner level runs for seconds; a value of 0 after a second leaves
// an estimate below the elapsed time; a finished level shows a full bar.
TEST_F(ProgressDialogTest, LevelWithoutAValueShowsNothingDoneAndNoTimeLeft)
{
    progress.push("Run", 100);
    progress.push("Never valued", 40);
    progress.push("Valued 0", 10);
    QTest::qWait(1100);
    progress.setValue(0);
    dialog.showProgress();
    ASSERT_EQ(dialog.rowCount(), 3);
    const struct
    {
        int row;
        int bar;
        const char* time;
    } rows[] = {{0, 0, "(0 seconds left)"}, {1, 0, "(0 seconds left)"}, {2, 0, "(?? seconds left)"}};
    for (const auto& r : rows) {
        const ProgressDialog::Row& row = dialog.rows()[std::size_t(r.row)];
        EXPECT_EQ(row.bar->value(), r.bar) << r.row;
        EXPECT_EQ(row.time->text(), r.time) << r.row;
    }

    // Finishing takes the elapsed time as the whole duration.
    progress.pop();
    progress.finish();
    dialog.showProgress();
    ASSERT_EQ(dialog.rowCount(), 2);
    EXPECT_EQ(dialog.rows()[1].bar->value(), 10000);
    EXPECT_EQ(dialog.rows()[1].time->text(), "(0 seconds left)");
    EXPECT_EQ(dialog.rows()[0].bar->value(), 0);
}

TEST_F(ProgressDialogTest, PageIsCentredInItsCellAndSizesTheWindow)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout()->itemAt(0)->layout());
    ASSERT_TRUE(grid);
    const int index = grid->indexOf(dialog.page());
    ASSERT_GE(index, 0);
    EXPECT_EQ(grid->itemAt(index)->alignment(), Qt::AlignCenter);
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    EXPECT_EQ(std::make_tuple(row, column, rows, columns), std::make_tuple(0, 1, 1, 2));
    EXPECT_GE(dialog.baseWidth(), 500);
    EXPECT_FALSE(dialog.page()->isVisibleTo(&dialog));
}

TEST_F(ProgressDialogTest, ModulePageShowsTheSolverDescription)
{
    progress.push("Run", 100);
    progress.setModulePage("DurozoZUVStokes");
    dialog.showProgress();
    EXPECT_TRUE(dialog.page()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.page()->toHtml().contains("Version 1.4"));
    EXPECT_TRUE(dialog.page()->toPlainText().contains("DurozoZUV stationary Stokes equation solver"));

    const QString unknown = dialog.splashScreen("NoSuchSolver");
    EXPECT_TRUE(unknown.contains("<title>Tessaro Splash</title>"));
    EXPECT_TRUE(unknown.contains(" solver"));
    EXPECT_FALSE(unknown.contains("Version"));
    EXPECT_FALSE(unknown.contains("Authors"));
    EXPECT_TRUE(dialog.splashScreen("KestraneLD").contains("Large thermoelastic deformation"));
}

TEST_F(ProgressDialogTest, LogoThatIsNotInstalledLeavesItsCellEmpty)
{
    // The browser shows a broken-image placeholder for an image it cannot
    // load, so the page names the logo only when it is installed.
    const QString images = getInstallationFolder() + "/HtmlSplashScreens/images";
    const QString logo = images + "/Logo_Kestrane.png";
    const bool shipped = QFileInfo::exists(logo);
    if (!shipped) {
        EXPECT_FALSE(dialog.splashScreen("KestraneLD").contains("<img")) << "no logo installed";
    }
    const bool madeFolder = !QDir(images).exists();
    ASSERT_TRUE(QDir().mkpath(images));
    if (!shipped) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(logo, "PNG"));
    }
    const QString page = dialog.splashScreen("KestraneLD");
    EXPECT_TRUE(page.contains("<img src=\"images/Logo_Kestrane.png\" width=\"")) << page.toStdString();
    if (!shipped)
        QFile::remove(logo);
    if (madeFolder)
        QDir(getInstallationFolder()).rmpath("HtmlSplashScreens/images");
}

TEST_F(ProgressDialogTest, CancelAsksFirst)
{
    progress.push("Run", 100);
    {
        // Console form: answered with the default No.
        BoxLog log;
        dialog.cancelClicked();
        EXPECT_EQ(log.text(), BoxLog::box("Question", "Cancelling", "Do you really want to cancel?"));
        EXPECT_FALSE(progress.isCancelled());
    }
    Config::instance().setMode(true, true);
    int questions = 0;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &questions] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        ++questions;
        box->done(QMessageBox::Yes);
    });
    poll->start(10);
    dialog.cancelClicked();
    Config::instance().setMode(false, false);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(progress.isCancelled());
}

TEST_F(ProgressDialogTest, WindowsAreRaisedOnceTheProgressWindowHides)
{
    auto* now = new QWidget;
    auto* later = new QWidget;
    auto* gone = new QWidget;
    for (QWidget* w : {now, later, gone})
        w->show();
    // While the progress window is hidden the window comes up at once.
    dialog.raiseAfterProgress(now);
    EXPECT_TRUE(QTest::qWaitForWindowActive(now));

    progress.push("Run", 100);
    dialog.showProgress();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.raiseAfterProgress(later);
    dialog.raiseAfterProgress(gone);
    QTest::qWait(20);
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
    delete gone;
    progress.pop();
    QTest::qWait(200);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(later));
    delete later;
    delete now;
}

}  // namespace
}  // namespace tessaro
