/*
 * Checks the result viewer and its helpers, from the window title to edits that rewrite the result
 * file. A typical test writes a small .tsr file with writeResult, reads it back into a ResultPage
 * and builds a viewer from that, so file format and window are exercised together. Tests on the
 * lifetime of viewers go through the TS core, which uses the factory the fixture installs. Core,
 * Config, SettingsStore and the page builders are shared by the whole process, so state must be
 * reset between tests. Message boxes are read through BoxLog; modal dialogs are answered by timers
 * started beforehand.
 */
#include "gui/results/viewer/ResultViewer.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/FakeCmd.h"
#include "app/core/ProjectPath.h"
#include "app/generalcommands/ChangeTSRParameters.h"
#include "core/results/ResultInfo.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/results/viewer/DescriptionWidget.h"
#include "gui/results/viewer/EditMapDialog.h"
#include "generators/processing/commands/PackResultsCmd.h"
#include "gui/results/viewer/ResultPageBuilders.h"
#include "gui/results/viewer/ResultViewerWindows.h"
#include "gui/widgets/StringMapTable.h"
#include "structure/grid/VG.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::FakeCmd;

// Gives the load-input test one command name that is registered, next to Hydrelo:NoSuchCommand,
// which is not. SetUp adds the table to the command factory.
const CmdTableEntry viewerTestCommands[] = {
    {"Hydrelo:Fake", [] { return static_cast<Cmd*>(new FakeCmd("Hydrelo:Fake")); }, false},
};

// Builds a cube with n cells a side and one material number throughout, so grid(6, 1) has 216
// cells of material 1. The number is narrowed to unsigned char, so it has to stay within 0 to 255.
std::unique_ptr<VG> grid(int n, int material)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(material));
    vg->gatherStatistics();
    return vg;
}

// Keeps the order of the tabs, so comparing the list checks both which pages exist and where they
// stand.
QStringList tabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Gives -1 for a tab that does not exist, which tests use to check that a page is absent.
int tabIndex(const QTabWidget* tabs, const QString& text)
{
    return static_cast<int>(tabTexts(tabs).indexOf(text));
}

// Samples one pixel just left of and above the middle, where the light has its plain colour; an
// image 16 pixels wide is read at column 7. The test compares exact colours, so a pixel on a
// blended edge would not do.
QColor lightColour(const QLabel* indicator)
{
    const QImage image = indicator->pixmap().toImage();
    return image.pixelColor(image.width() / 2 - 1, image.height() / 2 - 1);
}

// Types name into the next file dialog once it shows, or cancels it for an
// empty name.
void answerNextFileDialog(const QString& name, int attempts = 100)
{
    // The caller's dialog blocks in its own event loop, so the answer has to be scheduled before
    // the dialog opens. The check runs every 20 ms, and with 100 attempts left it runs at most 101
    // times, about two seconds.
    QTimer::singleShot(20, [name, attempts] {
        QFileDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible())
                dialog = d;
        // Not shown yet: try again with one attempt less. At zero it gives up without a word, and
        // a dialog that opens later would wait for an answer that no longer comes.
        if (!dialog) {
            if (attempts > 0)
                answerNextFileDialog(name, attempts - 1);
            return;
        }
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // fileNameEdit is the object name of the name field in Qt's own file dialog, so this finds
        // nothing in a native one.
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(name);
        // QFileDialog makes accept protected; the call by name reaches it as the slot it is in
        // QDialog.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Destroys at once what was handed to deleteLater. A plain processEvents call leaves
// DeferredDelete events in the queue, so tests that expect a QPointer to become null need this
// call first.
void deleteDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives each test a project folder from ProjectTest, an empty core and the real viewer factory.
// Window mode is off unless a test turns it on, so results added to the core get no window by
// default.
class ResultViewerTest : public testing::ProjectTest
{
protected:
    // The core outlives a single test, so results and structure are cleared before the factory
    // goes in. The fit light depends on this: a grid left in memory would change the hash it
    // compares with.
    void SetUp() override
    {
        ProjectTest::SetUp();
        addCommandTable(viewerTestCommands, std::size(viewerTestCommands));
        TS::instance().clearResults();
        TS::instance().deleteVG();
        TS::instance().setResultViewerFactory(&windows);
    }
    // The order matters. Results are cleared while the factory is still installed, because it is
    // what deletes their viewers; then the core lets go of the pointer to the windows member,
    // which dies with the fixture. The deferred deletes run here so that no viewer lives on into
    // the next test.
    void TearDown() override
    {
        TS::instance().clearResults();
        TS::instance().setResultViewerFactory(nullptr);
        TS::instance().deleteVG();
        deleteDeferred();
        Config::instance().setMode(false, false);
    }

    // A Hydrelo result with one result value, a voxel geometry and hash 0,
    // changed by edit before it is written.
    QString writeResult(const QString& name, const std::function<void(ResultPage&)>& edit = {})
    {
        // The defaults describe a plain Hydrelo result. Tests change only what they are about,
        // through edit, and rely on the rest, for instance on Value 5 in the input map and
        // Permeability 1.5 in the result map.
        ResultPage page;
        page.resultFilePath = project + "/" + name + ".tsr";
        page.resultFolderPath = project + "/" + name;
        page.commandName = "Hydrelo:SolveStokes";
        page.geometryKnown = true;
        page.nx = 10;
        page.ny = 20;
        page.nz = 30;
        page.voxelLength = 2e-6;
        page.resultInfoPage = "<b>report</b>";
        page.inputMap.put("Value", 5);
        page.resultMap.put("Permeability", 1.5);
        page.header.setCreationDate(QDate(2017, 10, 20));
        // Runs after the defaults and before the write, so edit can replace or clear any of them,
        // and its changes have to survive being written and read again.
        if (edit)
            edit(page);
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(info.write(error)) << error.toStdString();
        return page.resultFilePath;
    }

    // The core holds only a pointer to this factory, so it must stay alive until TearDown has
    // taken it out again.
    ResultViewerWindows windows;
};

// Neither path exists on disk, so the title has to come from the path alone. The shorter path is 1
// + 49 + 4 = 54 characters, the longer one has a single character more.
TEST_F(ResultViewerTest, TitleShowsPathsUpTo54CharactersWholeAndCutsLongerOnes)
{
    const QString path54 = "/" + QString(49, 'a') + ".tsr";
    const QString path55 = "/b" + QString(49, 'a') + ".tsr";
    ASSERT_EQ(path54.size(), 54);
    ASSERT_EQ(path55.size(), 55);
    ResultPage page;
    page.resultFilePath = path54;
    EXPECT_EQ(ResultViewer(page).windowTitle(), "tsr: " + path54);
    page.resultFilePath = path55;
    // The cut title keeps the first three characters, here /ba, and the last 49, which are 45
    // times the letter a and the suffix.
    EXPECT_EQ(ResultViewer(page).windowTitle(), "tsr: /ba..." + path55.right(49));
}

TEST_F(ResultViewerTest, ReportFontSizeIsClampedTo6To20AndDefaultsTo9)
{
    const ResultPage page(writeResult("font"));
    // Pairs of stored setting and expected point size. Both limits are tested from inside and
    // outside: 3 is raised to 6 and 25 lowered to 20, while 6 and 20 stay. The -1 stands for no
    // setting at all.
    const std::vector<std::pair<int, int>> cases = {{3, 6}, {6, 6}, {20, 20}, {25, 20}, {-1, 9}};
    for (const auto& [value, expected] : cases) {
        // Without the clear, the last case would still find the 25 of the case before it instead
        // of a missing setting.
        SettingsStore::instance().current.clear();
        if (value >= 0)
            SettingsStore::instance().current.put("Tessaro:OutputOptions:ResultFontSize", value);
        ResultViewer viewer(page);
        ASSERT_NE(viewer.reportView(), nullptr);
        EXPECT_EQ(viewer.reportView()->font().pointSize(), expected) << value;
        EXPECT_TRUE(viewer.reportView()->isReadOnly());
        EXPECT_TRUE(viewer.reportView()->toHtml().contains("report"));
    }
}

TEST_F(ResultViewerTest, HeaderShowsModuleCommandDateAndDomain)
{
    ResultViewer voxels(ResultPage(writeResult("voxels")));
    // A default header carries the same release and revision as the one writeResult put into the
    // file, so the expected text follows the build and needs no fixed numbers.
    const FileHeader header;
    EXPECT_EQ(voxels.moduleLabel()->text(), QString("Module:  Hydrelo   (%1 Build %2)")
                                                .arg(header.getReleaseText())
                                                .arg(header.getRevision()));
    // An empty variant leaves the blank after the command and nothing else.
    EXPECT_EQ(voxels.commandLabel()->text(), "Command:  SolveStokes ");
    EXPECT_EQ(voxels.dateLabel()->text(), "Fri Oct 20 2017");
    EXPECT_EQ(voxels.domainLabel()->text(), "Domain: 10 x 20 x 30    Voxel: " + lengthToText(2e-6));
    EXPECT_FALSE(voxels.domainLabel()->isHidden());

    ResultViewer capillary(ResultPage(writeResult("capillary", [](ResultPage& page) {
        page.commandName = "Imbuvar:CapillaryPressure";
        page.inputMap.put("Mode", 3);
        page.inputMap.put("CurvatureMethod", "Classic");
        page.useBoxels = true;
        page.boxelLengthX = 1e-6;
        page.boxelLengthY = 2e-6;
        page.boxelLengthZ = 3e-3;
    })));
    EXPECT_EQ(capillary.commandLabel()->text(),
              "Command:  CapillaryPressure ( Drainage I - Classical Pore Morphology )");
    EXPECT_EQ(capillary.domainLabel()->text(), "Domain: 10 x 20 x 30    Boxel: " + lengthToText(1e-6) + " x "
                                                   + lengthToText(2e-6) + " x " + lengthToText(3e-3));

    // Without a known geometry the domain label is hidden, not filled with the sizes the record
    // still holds.
    ResultViewer hashOnly(ResultPage(writeResult("hashonly", [](ResultPage& page) { page.geometryKnown = false; })));
    EXPECT_TRUE(hashOnly.domainLabel()->isHidden());
}

// A NaN spacing made the text layout loop for ever and a cell of 2 MB took
// minutes: both reports open at once, laid out and shown.
TEST_F(ResultViewerTest, HostileReportsOpenWithinTwoSeconds)
{
    // shown is a text that must be visible in the laid out report. For the big cell it is part of
    // the note that replaces the cut text, which proves that the cell was cut.
    struct Case
    {
        const char* name;
        QString report;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"nan", "<table cellspacing=\"NaN\"><tr><td>value</td></tr></table>", "value"},
        {"huge", "<table cellpadding=\"1e9\" border=\"1\"><tr><td>value</td></tr></table>", "value"},
        {"bigcell", "<table border=\"1\"><tr><td>" + QString(2 * 1024 * 1024, u'a') + "</td><td>next</td></tr></table>",
         "characters shown"},
    };
    for (const Case& c : cases) {
        const QString path = writeResult(c.name, [&c](ResultPage& page) { page.resultInfoPage = c.report; });
        // The clock starts after the file is written, so it covers reading the record, building
        // the viewer, showing it and laying out the report.
        QElapsedTimer timer;
        timer.start();
        // The extra parentheses are needed. Without them the line would declare a function named
        // viewer that takes a ResultPage parameter called path. Tests that pass a call such as
        // writeResult("font") do not have this problem, since a string literal cannot be part of a
        // declaration.
        ResultViewer viewer((ResultPage(path)));
        ASSERT_NE(viewer.reportView(), nullptr) << c.name;
        viewer.show();
        QApplication::processEvents();
        // Asking for the document size makes the layout run to its end, so the time checked next
        // includes the whole report and not just the part on screen.
        const QSizeF size = viewer.reportView()->document()->documentLayout()->documentSize();
        EXPECT_LT(timer.elapsed(), 2000) << c.name;
        EXPECT_GT(size.height(), 0.0) << c.name;
        EXPECT_TRUE(viewer.reportView()->toPlainText().contains(c.shown)) << c.name;
    }
}

// A record that cannot be read still gets a window, but the tab widgets and the report view stay
// null and the header stays empty. Callers have to check these accessors before use.
TEST_F(ResultViewerTest, UnreadableFileGivesTitleAndButtonsButNoPages)
{
    ResultPage page(project + "/missing.tsr");
    ResultViewer viewer(page);
    EXPECT_EQ(viewer.outerTabs(), nullptr);
    EXPECT_EQ(viewer.reportView(), nullptr);
    EXPECT_TRUE(viewer.moduleLabel()->text().isEmpty());
    // A second attempt on the same record reports the failure again instead of leaving half-built
    // pages.
    EXPECT_FALSE(viewer.buildPages(page));
}

// The test folder has no dispatcher script, so the start fails and says so.
TEST_F(ResultViewerTest, MatlabButtonStartsMatlabOnTheResultFile)
{
    ResultViewer viewer(ResultPage(writeResult("matlab")));
    ASSERT_TRUE(viewer.matlabButton()->isEnabled());
    // BoxLog has to exist before the click, so that the error box is caught in the log and can be
    // read afterwards.
    BoxLog boxes;
    viewer.matlabButton()->click();
    EXPECT_TRUE(boxes.text().contains("\n** Critical **\n Matlab\n Error opening Matlab:\n")) << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains("Tsr('" + project + "/matlab.tsr')")) << boxes.text().toStdString();
}

// Log Map, Post Map and Metadata appear only when the record has something for them. Results is
// there in both viewers, but is disabled when the result map is empty.
TEST_F(ResultViewerTest, PagesFollowTheMapsOfTheRecord)
{
    ResultViewer plain(ResultPage(writeResult("plain")));
    EXPECT_EQ(tabTexts(plain.outerTabs()), QStringList({"Input Map", "Results"}));
    EXPECT_EQ(tabTexts(plain.innerTabs()), QStringList({"Report", "Map"}));
    // Results is opened first although Input Map stands before it.
    EXPECT_EQ(plain.outerTabs()->currentIndex(), tabIndex(plain.outerTabs(), "Results"));
    EXPECT_TRUE(plain.outerTabs()->isTabEnabled(tabIndex(plain.outerTabs(), "Results")));
    // The edit button lives on the Metadata page, so without that page its accessor gives null.
    EXPECT_EQ(plain.editParametersButton(), nullptr);

    ResultViewer full(ResultPage(writeResult("full", [](ResultPage& page) {
        page.resultMap.clear();
        page.logMap.put("Iterations", 12);
        page.postProcessingMap.put("Done", true);
        page.description = "sample A";
        page.parameterMap.put("Operator", "me");
    })));
    EXPECT_EQ(tabTexts(full.outerTabs()), QStringList({"Input Map", "Log Map", "Post Map", "Results", "Metadata"}));
    EXPECT_FALSE(full.outerTabs()->isTabEnabled(tabIndex(full.outerTabs(), "Results")));
    ASSERT_NE(full.editParametersButton(), nullptr);
    EXPECT_TRUE(full.editParametersButton()->isEnabled());
    const auto* description = full.findChild<DescriptionWidget*>();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->editor()->toPlainText(), "sample A");
}

// The command name createMasterTsr.m is what brings the Visualization tab; the next test shows
// that it comes even when the result map is empty.
TEST_F(ResultViewerTest, MasterResultsGetTheVariationTab)
{
    ResultViewer master(ResultPage(writeResult("master", [](ResultPage& page) {
        page.commandName = "createMasterTsr.m";
        page.resultMap.clear();
        page.resultMap.put("VariableNames", QStringLiteral("A"));
        page.resultMap.put("ResultNames", QStringLiteral("R"));
        page.resultMap.put("A", QStringLiteral("1,2"));
        page.resultMap.put("Question1", QStringLiteral("10,20"));
    })));
    const int tab = tabIndex(master.outerTabs(), "Visualization");
    ASSERT_GE(tab, 0);
    // The page is identified by its Qt class name, which includes the namespace, so the test needs
    // no access to the class itself.
    EXPECT_EQ(QString::fromLatin1(master.outerTabs()->widget(tab)->metaObject()->className()),
              QStringLiteral("tessaro::MasterTsrVisTab"));
}

// Without results the visualisation is what there is to see.
TEST_F(ResultViewerTest, AnEmptyResultMapMakesTheVisualisationTabCurrent)
{
    ResultViewer master(ResultPage(writeResult("emptymaster", [](ResultPage& page) {
        page.commandName = "createMasterTsr.m";
        page.resultMap.clear();
    })));
    // Results stays in place but cannot be chosen, so the viewer has to open on another page.
    const int results = tabIndex(master.outerTabs(), "Results");
    const int visualisation = tabIndex(master.outerTabs(), "Visualization");
    ASSERT_GE(visualisation, 0);
    EXPECT_FALSE(master.outerTabs()->isTabEnabled(results));
    EXPECT_EQ(master.outerTabs()->currentIndex(), visualisation);
}

// Pack and unpack are never offered together. An archive without its folder offers unpacking; the
// other two cases offer packing, and only an existing folder makes that button usable.
TEST_F(ResultViewerTest, PackAndUnpackFollowResultFolderAndArchive)
{
    struct Case
    {
        const char* what;
        bool folder;
        bool archive;
        bool packShown;
        bool unpackShown;
    };
    const std::vector<Case> cases = {
        {"folder present", true, false, true, false},
        {"packed", false, true, false, true},
        {"both gone", false, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case, pack1 to pack3, keeps a folder or archive of one case from
        // being found by the next.
        const QString name = QString("pack%1").arg(++n);
        const QString path = writeResult(name);
        if (c.folder)
            QDir().mkpath(project + "/" + name);
        if (c.archive)
            put(project + "/" + name + ".zip", "PK");
        ResultViewer viewer((ResultPage(path)));
        // isHidden tells what the viewer decided about the button itself. isVisible would be false
        // throughout, because this viewer is never shown.
        EXPECT_EQ(!viewer.packButton()->isHidden(), c.packShown) << c.what;
        EXPECT_EQ(!viewer.unpackButton()->isHidden(), c.unpackShown) << c.what;
        // With folder and archive both gone there is nothing to pack.
        if (c.packShown) {
            EXPECT_EQ(viewer.packButton()->isEnabled(), c.folder) << c.what;
        }
    }
}

// The record claims that the structure file exists, but the button follows the disk: it is hidden
// in the first viewer and offered in the second, once the file has been put there.
TEST_F(ResultViewerTest, LoadStructureButtonOnlyForAnExistingStructureFile)
{
    const QString path = writeResult("withstructure", [this](ResultPage& page) {
        page.structureFilePath = project + "/withstructure/s.tst";
        page.structureFileExists = true;
    });
    ResultViewer missing((ResultPage(path)));
    EXPECT_TRUE(missing.loadStructureButton()->isHidden());
    put(project + "/withstructure/s.tst", "x");
    ResultViewer present((ResultPage(path)));
    EXPECT_FALSE(present.loadStructureButton()->isHidden());
}

// Hash 0 in a record means a match while no structure is loaded, so the light is green for the
// first viewer and red for the one with hash 5.
TEST_F(ResultViewerTest, FitLightIsGreenExactlyWhenTheStructureHashMatches)
{
    TS& core = TS::instance();
    ResultViewer zero(ResultPage(writeResult("zero")));
    ResultViewer other(ResultPage(writeResult("other", [](ResultPage& page) { page.hash = 5; })));
    const QColor green(0, 200, 0);
    const QColor red(200, 0, 0);
    EXPECT_EQ(lightColour(zero.fitIndicator()), green);
    EXPECT_EQ(zero.fitIndicator()->toolTip(), "Current structure fits with result \n" + zero.page().resultFilePath + ".");
    EXPECT_EQ(lightColour(other.fitIndicator()), red);
    EXPECT_EQ(other.fitIndicator()->toolTip(),
              "Current structure does not fit with result \n" + other.page().resultFilePath + ".");

    core.setVG(grid(6, 1), 1e-6);
    // The hash is taken from the loaded grid and written into a new record. It must not be 0, or
    // the record could not be told from one that fits an empty core.
    const int hash = static_cast<int>(core.getStructureHash());
    ASSERT_NE(hash, 0);
    ResultViewer matching(ResultPage(writeResult("matching", [hash](ResultPage& page) { page.hash = hash; })));
    EXPECT_EQ(lightColour(matching.fitIndicator()), green);
    // The change of structure reached the open viewers.
    EXPECT_EQ(lightColour(zero.fitIndicator()), red);
    // Removing the structure turns both lights round again without rebuilding the viewers.
    core.deleteVG();
    EXPECT_EQ(lightColour(zero.fitIndicator()), green);
    EXPECT_EQ(lightColour(matching.fitIndicator()), red);
}

// The suffix decides which load command runs, and the settings show which one it was, since each
// command records the file name under its own key. The comparison is case sensitive: s.TST goes
// the same way as s.tad.
TEST_F(ResultViewerTest, OnlyLowerCaseTstSuffixLoadsAStructureFile)
{
    struct Case
    {
        const char* file;
        const char* usedKey;
        const char* unusedKey;
    };
    const std::vector<Case> cases = {
        {"s.tst", "Tessaro:LoadFile:FileName", "Tessaro:LoadTadFile:TADFileName"},
        {"s.TST", "Tessaro:LoadTadFile:TADFileName", "Tessaro:LoadFile:FileName"},
        {"s.tad", "Tessaro:LoadTadFile:TADFileName", "Tessaro:LoadFile:FileName"},
    };
    for (const Case& c : cases) {
        // The check for the unused key means something only if nothing is left from the case
        // before.
        SettingsStore::instance().current.clear();
        ResultPage page(writeResult("suffix"));
        // Set on the record in memory after reading it; the viewer works with the record it is
        // given. No such file is created, and the name is recorded all the same.
        page.structureFilePath = project + "/suffix/" + c.file;
        ResultViewer viewer(page);
        {
            BoxLog log;
            viewer.loadStructure();
        }
        Config::instance().setMode(false, false);
        SettingsMap& settings = SettingsStore::instance().current;
        EXPECT_EQ(settings.getString(c.usedKey), page.structureFilePath) << c.file;
        EXPECT_FALSE(settings.contains(c.unusedKey)) << c.file;
    }
}

// The record says 7 while the core holds a grid with another hash. The structure file does not
// exist, so the grid loaded before stays the one compared, and the warning must come up.
TEST_F(ResultViewerTest, LoadStructureWarnsWhenTheLoadedHashDiffers)
{
    TS::instance().setVG(grid(4, 1), 1e-6);
    ResultPage page(writeResult("warn", [](ResultPage& page) { page.hash = 7; }));
    page.structureFilePath = project + "/warn/none.tst";
    ResultViewer viewer(page);
    BoxLog log;
    viewer.loadStructure();
    EXPECT_TRUE(log.text().contains(BoxLog::box(
        "Warning", "Warning", "Hash value does not match with the predefined hash value in the Tsr file.")));
}

TEST_F(ResultViewerTest, LoadInputCopiesTheInputMapIntoTheSettings)
{
    ResultViewer known(ResultPage(writeResult("known", [](ResultPage& page) { page.commandName = "Hydrelo:Fake"; })));
    ResultViewer unknown(
        ResultPage(writeResult("unknown", [](ResultPage& page) { page.commandName = "Hydrelo:NoSuchCommand"; })));
    BoxLog log;
    // The input map entry Value lands under the name of the command, so its 5 is found as
    // Hydrelo:Fake:Value.
    known.loadInput();
    EXPECT_EQ(SettingsStore::instance().current.getInt("Hydrelo:Fake:Value"), 5);
    EXPECT_EQ(log.text(), BoxLog::box("Information", "Extract", "Input map successfully loaded."));
    log.clear();
    // For a command name that is not registered the loading fails with a critical box instead of
    // writing settings for it.
    unknown.loadInput();
    EXPECT_TRUE(log.text().startsWith("\n** Critical **\n Load Input Map\n Failure: ")) << log.text().toStdString();
}

TEST_F(ResultViewerTest, SpecificExcelModeOnlyForResultsWithASpecificLayout)
{
    // A stand-in spreadsheet program on the search path.
    put(project + "/bin/localc", "#!/bin/sh\n");
    QFile::setPermissions(project + "/bin/localc", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The project's bin folder goes in front and the old path is kept, to be put back at the end
    // of the test.
    qputenv("PATH", (project + "/bin:").toUtf8() + path);
    // The whole command name counts, including case: Hydrelo:SolveStokes has a specific layout,
    // hydrelo:SolveStokes has not. The generic export is offered for every row.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Colamer:LifeTime", true},
        {"Colamer-Element:LifeTimeSinglePass", true},
        {"Lacuvar:GeometricPSD", true},
        {"Lacuvar:WaterShed", false},
        {"Substrel:SaveStatistics", true},
        {"Imbuvar:CapillaryPressure", true},
        {"Imbuvar:DynamicSaturation", false},
        {"Hydrelo:SolveStokes", true},
        {"Hydrelo:SolveForchheimer", false},
        {"hydrelo:SolveStokes", false},
    };
    for (const auto& [command, specific] : cases) {
        ResultViewer viewer(ResultPage(writeResult("excel", [command](ResultPage& page) {
            page.commandName = command;
        })));
        EXPECT_EQ(viewer.excelSpecificButton()->isEnabled(), specific) << command;
        EXPECT_TRUE(viewer.excelGenericButton()->isEnabled()) << command;
    }
    // The default command would allow the specific layout, so with an empty search path only the
    // missing program can be what disables both buttons. The path is restored right after
    // construction, since the buttons keep the state they were given there.
    qputenv("PATH", (project + "/nothing").toUtf8());
    ResultViewer without(ResultPage(writeResult("excel")));
    qputenv("PATH", path);
    EXPECT_FALSE(without.excelSpecificButton()->isEnabled());
    EXPECT_FALSE(without.excelGenericButton()->isEnabled());
}

// Each mode asks its own question. Generic asks about the input map and the answer recorded is no;
// Specific asks about ghost particles and records that the input map is loaded.
TEST_F(ResultViewerTest, ExcelExportWritesTheModeAndTheAnswers)
{
    ResultViewer colamer(ResultPage(writeResult("colamer", [](ResultPage& page) {
        page.commandName = "Colamer:LifeTime";
    })));
    SettingsMap& settings = SettingsStore::instance().current;
    // No spreadsheet program, so the command ends in its check and starts nothing.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (project + "/nothing").toUtf8());
    {
        BoxLog log;
        colamer.loadExcel("Generic");
        EXPECT_TRUE(log.text().contains("Do you additionally want to load the input-map?"));
    }
    // The settings are written before the command fails in its check, so they can be read although
    // no export took place.
    EXPECT_EQ(settings.getString("Tessaro:LoadTSRToExcel:ExcelMode"), "Generic");
    EXPECT_FALSE(settings.getBool("Tessaro:LoadTSRToExcel:LoadInputMap"));
    EXPECT_TRUE(settings.getBool("Tessaro:LoadTSRToExcel:UseGhostParticles"));
    EXPECT_EQ(settings.getString("Tessaro:LoadTSRToExcel:ExcelFileName"), "tsrFile.xlsx");
    EXPECT_EQ(settings.getString("Tessaro:LoadTSRToExcel:ResultFileName"), colamer.page().resultFilePath);
    {
        BoxLog log;
        colamer.loadExcel("Specific");
        EXPECT_TRUE(log.text().contains("Do you want to load filtration efficiency with ghost particles?"));
    }
    EXPECT_EQ(settings.getString("Tessaro:LoadTSRToExcel:ExcelMode"), "Specific");
    EXPECT_TRUE(settings.getBool("Tessaro:LoadTSRToExcel:LoadInputMap"));
    EXPECT_TRUE(settings.getBool("Tessaro:LoadTSRToExcel:UseGhostParticles"));
    qputenv("PATH", path);
    Config::instance().setMode(false, false);
}

// The list of viewers always runs parallel to the list of results. Without window mode the entry
// is there but null, so code that walks the viewers has to expect null.
TEST_F(ResultViewerTest, CoreMakesViewersOnlyInWindowMode)
{
    TS& core = TS::instance();
    const QString a = writeResult("a");
    const QString b = writeResult("b");

    core.addResult(a);
    ASSERT_EQ(core.resultViewers().size(), 1u);
    EXPECT_EQ(core.resultViewers()[0], nullptr);
    core.clearResults();

    Config::instance().setMode(true, false);
    core.addResult(a);
    core.addResult(b);
    // The same file may be open more than once. The third call adds a third entry with its own
    // viewer instead of reusing the first.
    core.addResult(a);
    ASSERT_EQ(core.resultViewers().size(), 3u);
    QPointer<ResultViewer> first(core.resultViewers()[0]);
    QPointer<ResultViewer> second(core.resultViewers()[1]);
    QPointer<ResultViewer> third(core.resultViewers()[2]);
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->page().resultFilePath, core.resultPages()[0].resultFilePath);

    // Removing goes by path and takes both entries of that file, the first and the third. The
    // viewer in between moves to the front of the list and lives on.
    EXPECT_TRUE(core.removeResult(a));
    ASSERT_EQ(core.resultViewers().size(), 1u);
    EXPECT_EQ(core.resultViewers()[0], second.data());
    // The viewers have left the list at once, but are destroyed only when their deferred deletes
    // run.
    deleteDeferred();
    EXPECT_FALSE(first);
    EXPECT_FALSE(third);
    EXPECT_TRUE(second);

    core.clearResults();
    deleteDeferred();
    EXPECT_FALSE(second);
    EXPECT_TRUE(core.resultPages().empty());
}

// A reload must keep the viewer object, since others hold pointers to it; only its pages are
// replaced.
TEST_F(ResultViewerTest, ReloadRebuildsTheSameViewerAndKeepsTheInnerTab)
{
    TS& core = TS::instance();
    Config::instance().setMode(true, false);
    const QString path = writeResult("reload");
    core.addResult(path);
    ResultViewer* viewer = core.resultViewers()[0];
    ASSERT_NE(viewer, nullptr);
    // Index 1 is the Map page. It is not the page a new viewer starts with, so finding it current
    // after the reload proves that the choice was carried over.
    viewer->innerTabs()->setCurrentIndex(1);
    QPointer<QTabWidget> oldTabs(viewer->outerTabs());

    // Writes the same file again with a description, which also makes the Metadata page appear on
    // reload.
    writeResult("reload", [](ResultPage& page) { page.description = "after pack"; });
    core.reloadResult(path);
    ASSERT_EQ(core.resultViewers().size(), 1u);
    EXPECT_EQ(core.resultViewers()[0], viewer);
    EXPECT_EQ(viewer->page().description, "after pack");
    EXPECT_EQ(core.resultPages()[0].description, "after pack");
    EXPECT_EQ(viewer->innerTabs()->currentIndex(), 1);
    EXPECT_NE(tabIndex(viewer->outerTabs(), "Metadata"), -1);
    // Counted before the deferred deletes run: the old tab widgets must already have left the
    // viewer, or there would be four and a search by type could find an old page.
    EXPECT_EQ(viewer->findChildren<QTabWidget*>().size(), 2);
    deleteDeferred();
    EXPECT_FALSE(oldTabs);
}

// The click removes the viewer that is still running the button's slot. The viewer is therefore
// only hidden and marked for deletion, which also keeps the buttons valid for the rest of the
// loop.
TEST_F(ResultViewerTest, CloseButtonClosesTheResultAndTheViewerGoesLater)
{
    TS& core = TS::instance();
    Config::instance().setMode(true, false);
    const QString path = writeResult("close");
    core.addResult(path);
    QPointer<ResultViewer> viewer(core.resultViewers()[0]);
    ASSERT_TRUE(viewer);
    for (QPushButton* button : viewer->findChildren<QPushButton*>())
        if (button->text() == "Close")
            button->click();
    EXPECT_FALSE(core.hasResult(path));
    EXPECT_TRUE(core.resultViewers().empty());
    // The close command records the path relative to the project, so the expected text is
    // converted the same way before comparing.
    QString recorded = path;
    toProjectRelativePath(recorded);
    EXPECT_EQ(SettingsStore::instance().current.getString("Tessaro:CloseTsrFile:FileNames"), recorded);
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(viewer->isVisible());
    deleteDeferred();
    EXPECT_FALSE(viewer);
}

TEST_F(ResultViewerTest, ReportIsStoredAsHtmlUnderTheChosenName)
{
    ResultViewer viewer(ResultPage(writeResult("html")));
    Config::instance().setMode(true, true);
    // An empty name makes the helper cancel the dialog, and no file may be written then.
    answerNextFileDialog(QString());
    viewer.saveAsHtml();
    EXPECT_FALSE(QFileInfo::exists(project + "/report.html"));
    // The name is typed without a suffix; the viewer has to add .html itself.
    answerNextFileDialog("report");
    viewer.saveAsHtml();
    Config::instance().setMode(false, false);
    const QString html = QString::fromUtf8(bytes(project + "/report.html"));
    EXPECT_TRUE(html.contains("<html")) << html.toStdString();
    EXPECT_TRUE(html.contains("report"));
}

TEST_F(ResultViewerTest, DescriptionIsSavedIntoTheResultFile)
{
    const QString path = writeResult("described", [](ResultPage& page) { page.description = "old"; });
    DescriptionWidget widget(path, "old");
    widget.editor()->setPlainText("new text");
    widget.saveDesciption();
    EXPECT_EQ(ResultInfo(path).getDescription().trimmed(), "new text");
    // Saving the description rewrites the result file, so the other blocks have to come through
    // unchanged.
    EXPECT_EQ(ResultInfo(path).getResultMap().getDouble("Permeability"), 1.5);

    // A result file that has vanished leads to a warning, not to a new file holding nothing but a
    // description.
    DescriptionWidget gone(project + "/gone.tsr", "x");
    BoxLog log;
    gone.saveDesciption();
    EXPECT_TRUE(log.text().contains("\n** Warning **\n Save Description\n"));
}

// The columns are key, unit and value, in that order. The dialog works on the caller's map through
// the pointer and changes it when OK is clicked.
TEST_F(ResultViewerTest, EditMapDialogShowsRowsAndRebuildsTheMapFromKeyedRows)
{
    SettingsMap map;
    map.put("Operator", "me");
    map.put("Sample:Thickness", 0.5, "mm");
    EditMapDialog dialog("Edit Parameter-Map", &map);
    EXPECT_EQ(dialog.windowTitle(), "Edit Parameter-Map");
    DistributionTableWidget* table = dialog.table();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->numberOfRows, 2);
    EXPECT_EQ(table->getCellText(0, 0), "Operator");
    EXPECT_EQ(table->getCellText(0, 2), "me");
    EXPECT_EQ(table->getCellText(1, 0), "Sample:Thickness");
    EXPECT_EQ(table->getCellText(1, 1), "mm");
    // The value cell shows the same text as the map itself gives, so the number format is not
    // fixed here.
    EXPECT_EQ(table->getCellText(1, 2), map.getString("Sample:Thickness"));

    table->setRowCount(3);
    // A row with an empty key is dropped on OK. This is how Operator is removed, although its
    // value is still in the table.
    table->setCellText(0, 0, QString());
    table->setCellText(2, 0, "Added");
    table->setCellText(2, 1, "m");
    table->setCellText(2, 2, "3");
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Added was typed in the last row but comes first here, so the order of the keys does not
    // follow the rows.
    EXPECT_EQ(map.keys(true), QStringList({"Added", "Sample:Thickness"}));
    EXPECT_EQ(map.getInt("Added"), 3);
    EXPECT_EQ(map.getUnit("Added"), "m");
    EXPECT_EQ(map.getUnit("Sample:Thickness"), "mm");
}

// One row of the parameter table, with the fields in the order of its columns 0, 1 and 2. Note
// that the unit stands before the value.
struct MapRow
{
    const char* key;
    const char* unit;
    const char* value;
};

// Sets the number of rows first, so that each cell exists before it is written and rows from an
// earlier filling do not remain.
void fillRows(DistributionTableWidget& table, const std::vector<MapRow>& rows)
{
    table.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        table.setCellText(r, 0, QString::fromUtf8(rows[r].key));
        table.setCellText(r, 1, QString::fromUtf8(rows[r].unit));
        table.setCellText(r, 2, QString::fromUtf8(rows[r].value));
    }
}

// Joins each row as key, unit and value with bars between them. The sorting makes lists comparable
// whatever the order of the rows.
QStringList rowTexts(const DistributionTableWidget& table)
{
    QStringList rows;
    for (int r = 0; r < table.numberOfRows; ++r)
        rows << table.getCellText(r, 0) + "|" + table.getCellText(r, 1) + "|" + table.getCellText(r, 2);
    rows.sort();
    return rows;
}

// Gives the same form as rowTexts, so that a table and a map can be compared directly. The map is
// taken by value, so a temporary such as the result of getParameterMap can be passed.
QStringList mapTexts(SettingsMap map)
{
    QStringList rows;
    for (const QString& key : map.keys(true))
        rows << key + "|" + map.getUnit(key) + "|" + map.getString(key);
    rows.sort();
    return rows;
}

// Texts, units and keys with blanks inside values, brackets of units and
// nested keys come back from the table's file, the map and the result file
// exactly as they were typed.
TEST_F(ResultViewerTest, EditedParameterMapRoundTripsThroughItsFileAndTheResultFile)
{
    const std::vector<MapRow> rows = {{"Operator", "", "Jane  Doe"},
                                      {"Sample:Thickness", "mm", "0.5"},
                                      {"Sample:Note", "", "cut at 45 deg, twice; then (re)measured"},
                                      {"Ratio", "%", "12.5"},
                                      {"Flow:Viscosity", "kg/(ms)", "1.8e-05"},
                                      {"Empty", "m", ""}};
    // Runs of blanks inside a value do not survive a map file.
    SettingsMap map;
    EditMapDialog dialog("Edit Parameter-Map", &map);
    fillRows(*dialog.table(), rows);
    const QString file = project + "/parameters.tps";
    {
        BoxLog log;
        // The two blanks in Jane  Doe make the whole save fail, and nothing is written for the
        // valid rows either.
        EXPECT_FALSE(dialog.table()->saveToFile(file));
        EXPECT_TRUE(log.text().contains("Row 1: The parameter 'Operator' cannot be stored")) << log.text().toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    dialog.table()->setCellText(0, 2, "Jane Doe");
    // Taken after the name has been corrected to a single blank. All later steps are compared with
    // this list: the loaded table, the map after OK and the map read from the result file.
    const QStringList typed = rowTexts(*dialog.table());
    ASSERT_TRUE(dialog.table()->saveToFile(file));

    // A second, empty map and dialog make sure that the rows come from the file and not from the
    // first table.
    SettingsMap other;
    EditMapDialog loaded("Edit Parameter-Map", &other);
    ASSERT_TRUE(loaded.table()->loadFromFile(file));
    EXPECT_EQ(rowTexts(*loaded.table()), typed);
    loaded.clickedOk();
    EXPECT_EQ(loaded.result(), QDialog::Accepted);
    EXPECT_EQ(mapTexts(other), typed);

    const QString path = writeResult("mapped", [](ResultPage& page) { page.description = "d"; });
    ResultInfo info;
    ASSERT_TRUE(info.updateParameterMap(path, other));
    EXPECT_EQ(mapTexts(ResultInfo(path).getParameterMap()), typed);
}

// Whatever the result file or the map file would not give back is refused
// with a message before the map, the file or the result file changes.
TEST_F(ResultViewerTest, ParameterRowsThatWouldNotReadBackAreRefused)
{
    // One bad row, a part of the message it must lead to, and whether the same row can also be
    // tried directly on the result file.
    struct Case
    {
        MapRow row;
        const char* message;
        // A map cannot hold a double quote at all, so only the table sees it.
        bool mapCanHoldIt;
    };
    const Case cases[] = {
        {{"Sample Name", "", "glass"}, "a key must not contain blanks", true},
        {{"Note", "", "</Description>"}, "cannot be stored", true},
        {{"Note", "", "see http://example.org"}, "cannot be stored", true},
        {{"Note", "", "say \"hi\""}, "cannot be stored", false},
        {{"Note", "", "a /* b"}, "cannot be stored", true},
        {{"Length", "m]", "1"}, "cannot be stored", true},
        {{"Length", "", "1 [m]"}, "cannot be stored", true},
        {{"Operator", "", "twice"}, "'Operator' is given twice", false},
    };
    const QString path = writeResult("kept", [](ResultPage& page) {
        page.description = "d";
        page.parameterMap.put("Operator", "old");
    });
    // The bytes of the file are compared after each case, so a refusal that still rewrote the file
    // would be noticed even if the content read the same.
    const QByteArray before = bytes(path);
    for (const auto& [row, message, mapCanHoldIt] : cases) {
        SettingsMap map;
        map.put("Operator", "old");
        EditMapDialog dialog("Edit Parameter-Map", &map);
        // A valid row stands before the bad one. For the last case it is also what makes the key
        // Operator appear twice.
        fillRows(*dialog.table(), {{"Operator", "", "old"}, row});
        const QString file = project + "/refused.tps";
        BoxLog log;
        EXPECT_FALSE(dialog.table()->saveToFile(file)) << row.value;
        EXPECT_FALSE(QFileInfo::exists(file)) << row.value;
        // OK has to keep the dialog open and the caller's map as it was, so the user can correct
        // the row.
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << row.value;
        EXPECT_EQ(mapTexts(map), QStringList({"Operator||old"})) << row.value;
        EXPECT_TRUE(log.text().contains(message)) << row.value << "\n" << log.text().toStdString();

        SettingsMap edited;
        edited.put(QString::fromUtf8(row.key), QString::fromUtf8(row.value), QString::fromUtf8(row.unit));
        ResultInfo info;
        // The duplicate key is left out here as well: a map has one entry for each key, so
        // Operator alone would be a valid map and the update would succeed.
        if (mapCanHoldIt) {
            EXPECT_FALSE(info.updateParameterMap(path, edited)) << row.value;
        }
        EXPECT_EQ(bytes(path), before) << row.value;
    }

    // The command refuses such a map in its checks, before the file is read.
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Tessaro:ChangeTSRParameters:ResultFileName", path);
    // NumberOfKeys gives the count, and the entries are numbered from 1 as Parameter1, Parameter2
    // and so on, each with its own Name and Value.
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:NumberOfKeys", 1);
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:Parameter1:Name", "Sample Name");
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:Parameter1:Value", "glass");
    ChangeTSRParameters change;
    EXPECT_FALSE(change.prepare(true));
    EXPECT_EQ(change.getErrorMessage(), "The parameter 'Sample Name' cannot be stored: a key must not contain blanks.");
    EXPECT_EQ(bytes(path), before);
}

TEST_F(ResultViewerTest, DescriptionThatWouldBeCutIsRefused)
{
    // Each text below would not come back whole from the result file, so the widget must refuse it
    // and leave the file byte for byte as it was.
    const QString path = writeResult("described", [](ResultPage& page) { page.description = "old"; });
    const QByteArray before = bytes(path);
    for (const char* text :
         {"before</Description>after", "a <ResultMap> b", "see http://example.org", "a /* b", "a */ b"}) {
        DescriptionWidget widget(path, "old");
        widget.editor()->setPlainText(QString::fromUtf8(text));
        BoxLog log;
        widget.saveDesciption();
        EXPECT_TRUE(log.text().contains("\n** Warning **\n Save Description\n")) << text;
        EXPECT_TRUE(log.text().contains("Nothing was saved.")) << text;
        EXPECT_EQ(bytes(path), before) << text;
    }
    // Tags of other blocks and every other character are kept.
    DescriptionWidget widget(path, "old");
    // Descriptions accept more than parameter values: the double quotes and the [m] in this text
    // are kept here, while the parameter table refuses both.
    const QString kept = "line one\n<b>bold</b> & \"quotes\" [m] 50% a:b\nend";
    widget.editor()->setPlainText(kept);
    widget.saveDesciption();
    EXPECT_EQ(ResultInfo(path).getDescription(), kept);
}

// Runs edit on the next visible EditMapDialog once it shows.
void answerNextMapDialog(const std::function<void(EditMapDialog&)>& edit, int attempts = 100)
{
    // Works like answerNextFileDialog, with the same 20 ms steps and the same limit. edit is
    // copied into the timer, but what it captures by reference must outlive the dialog.
    QTimer::singleShot(20, [edit, attempts] {
        EditMapDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<EditMapDialog*>(widget); d && d->isVisible())
                dialog = d;
        if (!dialog) {
            if (attempts > 0)
                answerNextMapDialog(edit, attempts - 1);
            return;
        }
        // Runs inside the event loop of the dialog. edit has to end with OK or reject, otherwise
        // the dialog stays open and the click that opened it does not return.
        edit(*dialog);
    });
}

// Follows an edit all the way: button, dialog, command, result file, settings and the rebuilt
// page. Window mode is needed, since only then does the core own a viewer it can rebuild.
TEST_F(ResultViewerTest, EditParametersRewritesTheFileAndRebuildsTheMetadataPage)
{
    TS& core = TS::instance();
    Config::instance().setMode(true, false);
    const QString path = writeResult("edited", [](ResultPage& page) {
        page.description = "described";
        page.parameterMap.put("Operator", "old");
    });
    core.addResult(path);
    ResultViewer* viewer = core.resultViewers()[0];
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->editParametersButton(), nullptr);
    EXPECT_TRUE(viewer->editParametersButton()->isEnabled());

    // Cancel leaves file and settings alone.
    answerNextMapDialog([](EditMapDialog& dialog) { dialog.reject(); });
    // The click returns only after the timer has answered the dialog, so file and settings can be
    // checked on the next lines.
    viewer->editParametersButton()->click();
    EXPECT_EQ(ResultInfo(path).getParameterMap().getString("Operator"), "old");
    EXPECT_FALSE(SettingsStore::instance().current.contains("Tessaro:ChangeTSRParameters:ResultFileName"));

    QString title;
    answerNextMapDialog([&title](EditMapDialog& dialog) {
        title = dialog.windowTitle();
        DistributionTableWidget* table = dialog.table();
        // Row 0 is Operator, the only parameter in the file. The second row is made by raising the
        // row count before its cells are filled.
        table->setCellText(0, 2, "new");
        table->setRowCount(2);
        table->setCellText(1, 0, "Sample:Thickness");
        table->setCellText(1, 1, "mm");
        table->setCellText(1, 2, "0.5");
        dialog.clickedOk();
    });
    viewer->editParametersButton()->click();
    EXPECT_EQ(title, "Edit Parameter-Map");

    const ResultInfo info(path);
    SettingsMap parameters = info.getParameterMap();
    EXPECT_EQ(parameters.keys(true), QStringList({"Operator", "Sample:Thickness"}));
    EXPECT_EQ(parameters.getString("Operator"), "new");
    EXPECT_EQ(parameters.getUnit("Sample:Thickness"), "mm");
    // The command rewrites the file for the new parameters; the result map and the description
    // must still be there.
    EXPECT_EQ(info.getResultMap().getDouble("Permeability"), 1.5);
    EXPECT_EQ(info.getDescription().trimmed(), "described");
    SettingsMap& current = SettingsStore::instance().current;
    EXPECT_EQ(current.getInt("Tessaro:ChangeTSRParameters:ParameterMap:NumberOfKeys"), 2);
    EXPECT_EQ(current.getString("Tessaro:ChangeTSRParameters:ParameterMap:Parameter1:Value"), "new");

    // The same viewer now shows the file's new map on its rebuilt page.
    ASSERT_EQ(core.resultViewers().size(), 1u);
    EXPECT_EQ(core.resultViewers()[0], viewer);
    SettingsMap shown = viewer->page().parameterMap;
    EXPECT_EQ(shown.getString("Operator"), "new");
    // Clears away the old pages first, so that what is found below belongs to the rebuilt one.
    deleteDeferred();
    const int metadata = tabIndex(viewer->outerTabs(), "Metadata");
    ASSERT_NE(metadata, -1);
    auto* table = viewer->outerTabs()->widget(metadata)->findChild<StringMapTable*>();
    ASSERT_NE(table, nullptr);
    QStringList cells;
    // Collects the text of every cell in the tree, nested entries included, since the test should
    // not depend on where the parameter stands.
    for (QTreeWidgetItemIterator it(table); *it; ++it)
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (*it)->text(column);
    EXPECT_TRUE(cells.contains("new")) << cells.join("|").toStdString();
    EXPECT_FALSE(cells.contains("old")) << cells.join("|").toStdString();
}

TEST_F(ResultViewerTest, UnpackRestoresThePackedFolderAndRebuildsTheViewer)
{
    TS& core = TS::instance();
    const QString path = writeResult("packed");
    put(project + "/packed/f.vap", "field");
    // The command is run directly, before window mode is on, to prepare a packed result. f.vap
    // matches the suffix vap, and deleteAfterPack removes the folder, so only the archive remains.
    PackResultsCmd pack;
    pack.resultFile = path;
    pack.packMode = "Pack";
    pack.suffixesToPack = {"vap"};
    pack.deleteAfterPack = true;
    ASSERT_TRUE(pack.run()) << pack.getErrorMessage().toStdString();
    ASSERT_FALSE(QFileInfo::exists(project + "/packed"));

    Config::instance().setMode(true, false);
    core.addResult(path);
    ResultViewer* viewer = core.resultViewers()[0];
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->unpackButton()->isHidden());
    {
        BoxLog log;
        // The viewer pointer stays valid across this call, because the reload that follows
        // rebuilds the same object.
        viewer->unPackResult();
        EXPECT_TRUE(log.text().contains(
            BoxLog::box("Question", "Tessaro Un-Pack", "Do you want to keep the zip-file after un-pack?")))
            << log.text().toStdString();
    }
    EXPECT_EQ(bytes(project + "/packed/f.vap"), "field");
    // The default answer keeps the archive.
    EXPECT_TRUE(QFileInfo::exists(project + "/packed.zip"));
    EXPECT_TRUE(SettingsStore::instance().current.getBool("Tessaro:UnPackResults:KeepZIP"));
    // With the folder back, packing is offered again, although the archive still exists: the
    // folder decides.
    EXPECT_TRUE(viewer->unpackButton()->isHidden());
    EXPECT_FALSE(viewer->packButton()->isHidden());
    deleteDeferred();
}

// Release 2017 gets a Plots page only when the post map has plot definitions. Release 2015 gets
// the legacy page in both cases, even with definitions present.
TEST_F(ResultViewerTest, PlotsPageComesFromTheDefinitionsOrForOlderResultsFromTheLegacyPages)
{
    ResultPageBuilders& builders = ResultPageBuilders::instance();
    // Each builder returns a label with its own text, so the page shows which of the two was
    // called.
    builders.plots = [](const SettingsMap&) { return new QLabel("definitions"); };
    builders.legacyPlots = [](ResultViewer*, const ResultPage&) { return new QLabel("legacy"); };
    struct Case
    {
        const char* release;
        bool definitions;
        const char* plots;  // nullptr: no "Plots" page
    };
    int n = 0;
    for (const Case& c : {Case{"2017", true, "definitions"}, Case{"2017", false, nullptr},
                          Case{"2015", true, "legacy"}, Case{"2015", false, "legacy"}}) {
        const QString path = writeResult(QString("plots%1").arg(++n), [&c](ResultPage& page) {
            // Replaces the header of the running build by one with the release of the case, which
            // then has to survive the way through the file.
            page.header.parse(QString("Release %1\nRevision 3\n").arg(c.release));
            if (c.definitions)
                page.postProcessingMap.put("Plots:NumberOfPlots", 1);
        });
        ResultViewer viewer((ResultPage(path)));
        const int plots = tabIndex(viewer.innerTabs(), "Plots");
        if (!c.plots) {
            EXPECT_EQ(plots, -1) << c.release;
            // There is no page to look at, and widget(-1) would give null.
            continue;
        }
        ASSERT_EQ(plots, 1) << c.release << " " << c.definitions;
        EXPECT_EQ(qobject_cast<QLabel*>(viewer.innerTabs()->widget(plots))->text(), c.plots) << c.release;
    }
    // The builders are shared by the whole process; putting back a fresh object keeps these labels
    // out of later viewers.
    builders = ResultPageBuilders();
}

}  // namespace
}  // namespace tessaro
