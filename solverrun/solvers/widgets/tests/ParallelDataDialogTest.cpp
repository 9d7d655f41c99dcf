/*
 * Exercises the dialog and its summary line against a small hosts file that the fixture writes
 * before each test. The dialog tests set widgets directly, call clickedOk and inspect the
 * ParallelData that was passed in. The input tests go through SettingsMap text, a real layout and
 * a modal run of the dialog. Helpers find widgets by their text and grid position, so they depend
 * on the captions and columns chosen in buildWidgets.
 */
#include "solverrun/solvers/widgets/ParallelDataDialog.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"

#include "core/startup/Config.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using tessaro::testing::writeFile;

// Collects log text for as long as it lives. The constructor registers the object and the
// destructor removes it again, so no callback is left pointing at a dead object.
class Capture : public ILogCall
{
public:
    Capture() : m_id(addLogCallback(this)) { setLogCallbacksEnabled(true); }
    ~Capture()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(false);
    }
    void call(const char* text) override { text_ += QString::fromUtf8(text); }
    QString text_;

private:
    int m_id;
};

// Hosts a (8 processors) and b, one cluster "big" of 4 nodes; no remote solvers.
class ParallelDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config& config = Config::instance();
        config.setMode(false, false);
        // Must be written before a dialog is constructed, since the host and cluster rows are made
        // at that point.
        writeFile(config.getHostsFile().toStdString(),
                  "NumberOfHosts 2\nNumberOfClusters 1\n<Host1>\nName a\nNumberOfProcessors 8\n</Host1>\n"
                  "<Host2>\nName b\n</Host2>\n<Cluster1>\nName big\nNumberOfNodes 4\nProcessorsPerNode 16\n"
                  "</Cluster1>\n");
    }

    // Returns the first widget of type W whose text matches exactly, or null, so callers assert
    // the result before using it.
    template <typename W>
    static W* child(QWidget* parent, const QString& text)
    {
        for (W* w : parent->findChildren<W*>())
            if (w->text() == text)
                return w;
        return nullptr;
    }

    // Finds the spin box offset columns to the right of widget in the same row. The dialog nests
    // several grids, and indexOf gives -1 for those that do not hold the widget directly. The
    // target cell must be occupied.
    static QSpinBox* spinBeside(QWidget* dialog, QWidget* widget, int offset)
    {
        for (auto* grid : dialog->findChildren<QGridLayout*>()) {
            const int index = grid->indexOf(widget);
            if (index < 0)
                continue;
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            return qobject_cast<QSpinBox*>(grid->itemAtPosition(row, column + offset)->widget());
        }
        return nullptr;
    }
};

TEST_F(ParallelDialog, DistributedHostListFromCheckedHosts)
{
    ParallelData data;
    ParallelDataDialog dialog(data, {}, false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parallelization Options"));
    dialog.modeButton(DISTRIBUTED)->setChecked(true);

    Capture capture;
    // No host is checked yet, so the click is refused: the warning reaches the log, the dialog is
    // not accepted and data keeps its initial mode.
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(capture.text_.contains(QStringLiteral("You have to choose at least one computer.")));
    EXPECT_EQ(data.getMode(), SEQUENTIAL);

    QCheckBox* a = child<QCheckBox>(&dialog, QStringLiteral("a"));
    QCheckBox* b = child<QCheckBox>(&dialog, QStringLiteral("b"));
    ASSERT_TRUE(a && b);
    a->setChecked(true);
    b->setChecked(true);
    // Only a is raised to 2; b keeps the spin box minimum of 1, which gives the list a, a, b and 3
    // processes.
    spinBeside(&dialog, a, 1)->setValue(2);
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(data.getMode(), DISTRIBUTED);
    EXPECT_EQ(data.getHostList(), (QStringList{"a", "a", "b"}));
    EXPECT_EQ(data.getNumberOfProcesses(), 3);
}

TEST_F(ParallelDialog, AllowedModesCaptionsAndAvailability)
{
    ParallelData data;
    // The five flags hide the modes at indexes 2 and 4; the two missing entries are filled with
    // true. Hidden and disabled are separate states: REMOTE_MPI stays visible but cannot be
    // clicked, because the hosts file does not enable remote solvers.
    ParallelDataDialog dialog(data, {true, true, false, true, false}, true);
    EXPECT_TRUE(dialog.modeButton(LOCAL_MPI)->isHidden());
    EXPECT_TRUE(dialog.modeButton(CLUSTER)->isHidden());
    EXPECT_FALSE(dialog.modeButton(REMOTE_MPI)->isHidden());
    EXPECT_FALSE(dialog.modeButton(REMOTE_MPI)->isEnabled());
    EXPECT_TRUE(dialog.modeButton(DISTRIBUTED)->isEnabled());
    EXPECT_EQ(dialog.modeButton(LOCAL_THREADS)->text(), QStringLiteral("Local, Parallel"));
    EXPECT_TRUE(dialog.modeButton(SEQUENTIAL)->isChecked());
}

// Loads 3 nodes with 5 processes each, raises the nodes to 4 and expects 4 * 5 = 20 processes
// after OK. The node count sits one column right of the cluster button and the processes per node
// three, with the bracketed node limit between them.
TEST_F(ParallelDialog, ClusterValuesRoundTrip)
{
    ParallelData data;
    data.setMode(CLUSTER);
    data.setClusterName("big");
    data.setNumberOfNodes(3);
    data.setProcessesPerNode(5);
    ParallelDataDialog dialog(data, {}, false);
    QRadioButton* big = child<QRadioButton>(&dialog, QStringLiteral("big"));
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->isChecked());
    EXPECT_EQ(spinBeside(&dialog, big, 1)->value(), 3);
    EXPECT_EQ(spinBeside(&dialog, big, 1)->maximum(), 4);
    EXPECT_EQ(spinBeside(&dialog, big, 3)->value(), 5);
    spinBeside(&dialog, big, 1)->setValue(4);
    dialog.clickedOk();
    EXPECT_EQ(data.getNumberOfProcesses(), 20);
    EXPECT_EQ(data.getNumberOfMachines(), 4);
}

TEST_F(ParallelDialog, InputShowsSummaryChecksAndEdits)
{
    ParallelDataInput input(QStringLiteral("Parallelization"));
    // Ruling out LOCAL_MPI leaves LOCAL_THREADS as the single local parallel mode, hence "local
    // parallel" in the summary below.
    input.setModeAllowed(LOCAL_MPI, false);
    EXPECT_TRUE(input.localParallel());
    SettingsMap map;
    ASSERT_TRUE(map.readString("<Parallelization>\nMode LOCAL_THREADS\nNumberOfThreads 6\n</Parallelization>\n"));
    input.read(map);
    EXPECT_EQ(input.text(), QStringLiteral("<local parallel - 6x>"));
    QString message;
    EXPECT_TRUE(input.check(message));

    // This layout belongs to no widget, so adding the input does not reparent it and the stack
    // object keeps its own lifetime.
    QGridLayout grid;
    input.addToLayout(&grid, 2, 1);
    EXPECT_EQ(grid.itemAtPosition(2, 2)->widget(), &input);
    QToolButton* button = qobject_cast<QToolButton*>(grid.itemAtPosition(2, 3)->widget());
    ASSERT_NE(button, nullptr);
    input.setGUIMode(Fixed);
    EXPECT_FALSE(button->isEnabled());
    // A fixed choice shows as a greyed summary line.
    EXPECT_EQ(input.palette().color(QPalette::Base), QColor(210, 210, 210));
    input.setGUIMode(Active);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(input.palette().color(QPalette::Base), QPalette().color(QPalette::Base));

    int edited = 0;
    QObject::connect(&input, &ParallelDataInput::Edited, [&] { ++edited; });
    // startDialog blocks in exec, so the answer is queued beforehand and runs inside the dialog's
    // event loop, where the dialog is the active modal widget. Accepting it there lets startDialog
    // return.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<ParallelDataDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->modeButton(SEQUENTIAL)->setChecked(true);
        dialog->clickedOk();
    });
    input.startDialog();
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(input.text(), QStringLiteral("<none - sequential>"));
    SettingsMap out;
    input.write(out);
    EXPECT_EQ(out.getString("Parallelization:Mode"), QStringLiteral("SEQUENTIAL"));

    // Reading a disallowed mode succeeds; it is check that compares it with the allowed flags and
    // fills in the message.
    ParallelDataInput strict(QStringLiteral("P"));
    strict.setModeAllowed(LOCAL_THREADS, false);
    strict.read(map);
    EXPECT_FALSE(strict.check(message));
    EXPECT_EQ(message, QStringLiteral("Parallelization Mode LOCAL_THREADS is not supported."));
    grid.removeWidget(&input);
}

// Shown in a dialog's grid, the line holds its whole summary.
TEST_F(ParallelDialog, InputShowsItsWholeSummary)
{
    for (const char* mode : {"REMOTE_THREADS", "DISTRIBUTED", "SEQUENTIAL"}) {
        QWidget host;
        auto* grid = new QGridLayout(&host);
        // Placing the input in a grid installed on host makes host the parent of the line, label
        // and button, so they are deleted with it on each pass.
        auto* input = new ParallelDataInput(QStringLiteral("Parallelization"));
        input->addToLayout(grid, 0, 0);
        SettingsMap map;
        ASSERT_TRUE(map.readString(QStringLiteral("<Parallelization>\nMode %1\nNumberOfThreads 1\n</Parallelization>\n")
                                       .arg(QLatin1String(mode))));
        input->read(map);
        // Showing the host and processing events applies the layout, so the widths measured below
        // are the real ones.
        host.show();
        QApplication::processEvents();
        QStyleOptionFrame option;
        option.initFrom(input);
        // initFrom copies just the general widget state, so the frame width has to be set before
        // the style is asked for the contents rectangle.
        option.lineWidth = input->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, input);
        const int room = input->style()->subElementRect(QStyle::SE_LineEditContents, &option, input).width() - 4;
        EXPECT_GE(room, input->fontMetrics().horizontalAdvance(input->text())) << input->text().toStdString();
    }
}

}  // namespace
}  // namespace tessaro
