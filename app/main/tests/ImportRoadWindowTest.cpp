// The three import panels of the window as start-up builds it, driven as the
// user drives them while the session macro records: the volume panel's
// grey-value road through the image-processing dialog, the object file
// import and the STL import. Each structure is checked against a reference
// computed apart (numpy and scipy, or the closed form), and the program
// replaying the session macro must write the same structure byte for byte.
#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/ColamerCmd_12R1.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/SessionMacro.h"
#include "app/main/ModuleCommandTables.h"
#include "app/main/Startup.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "core/testsupport/AppProgramRun.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/TSTreeWidget.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "modules/import/panels/IngrevoBaseGUI.h"
#include "modules/import/panels/IngrevoCadGUI.h"
#include "modules/import/panels/IngrevoVolGUI.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/Domain.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace tessaro {
namespace {

std::string structureDigits()
{
    std::string digits;
    const VG* grid = TS::instance().getVG();
    if (!grid)
        return digits;
    for (int z = 0; z < grid->nz(); ++z)
        for (int y = 0; y < grid->ny(); ++y)
            for (int x = 0; x < grid->nx(); ++x)
                digits += char('0' + grid->get(x, y, z));
    return digits;
}

// Clicks the first button of that text below parent.
void click(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

class ImportRoadWindowTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        SettingsStore::instance().startupSettings.clear();
        // The window exists; boxes go to the log instead of waiting.
        Config::instance().setMode(true, false);
        addFrameworkCommands();
        addGeneralCommands();
        addAnalysisCommands();
        ConstituentMaterialsHost::install(&TS::instance());
        TS::instance().deleteVG();
        GrayValueImage::clear();
        session = std::make_unique<SessionMacro>();
        session->setCommandRunner([](Cmd& cmd) { return Cmd::runInGui(cmd, true, QString()); });
        m_built.reset(createMainWindow());
        window = qobject_cast<MainWnd*>(m_built.get());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        session.reset();
        setProgramMainWindow(nullptr);
        m_built.reset();
        clearModulePanels();
        clearViewControlPages();
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        GrayValueImage::clear();
        Config::instance().setMode(false, false);
    }

    template <typename Panel>
    Panel* panel(const char* word)
    {
        auto* found = qobject_cast<Panel*>(window->modulePanel(QString::fromLatin1(word)));
        EXPECT_NE(found, nullptr) << word;
        return found;
    }

    // Runs act on the next modal dialog once it shows.
    static void onModalDialog(std::function<void(QWidget*)> act)
    {
        auto* poll = new QTimer(QCoreApplication::instance());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                poll->stop();
                poll->deleteLater();
                act(dialog);
            }
        });
        poll->start();
    }

    QString sessionText() const
    {
        QFile file(session->fileName());
        return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The block of the first command of that name in the macro text, from
    // offset on; its position goes to at (-1 when missing).
    static SettingsMap block(const QString& text, const QString& command, qsizetype& at)
    {
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(command) +
                                   QStringLiteral(" \\{\\n(.*?)^\\}\\n"),
                               QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption)
                .match(text, at < 0 ? 0 : at);
        SettingsMap map;
        at = found.hasMatch() ? found.capturedStart() : -1;
        if (found.hasMatch()) {
            EXPECT_TRUE(map.readString(found.captured(1))) << map.errorText().toStdString();
        }
        return map;
    }

    // The structure in memory as the window saves it (voxels, voxel length
    // and materials), and the same from the program replaying a copy of the
    // session macro: the two files must be equal. Without recorded
    // materials each side keeps those it started with, so their lines are
    // left out.
    void expectSessionReplayGivesTheSameBytes(bool materialsRecorded = true)
    {
        const VG* grid = TS::instance().getVG();
        ASSERT_NE(grid, nullptr);
        QFile::remove(project + QStringLiteral("/session.tmc"));
        ASSERT_TRUE(QFile::copy(session->fileName(), project + QStringLiteral("/session.tmc")));
        SettingsStore::instance().current.put(QStringLiteral("Tessaro:SaveFile:FileName"), QStringLiteral("window.tst"));
        const std::unique_ptr<Cmd> save = createCmd(QStringLiteral("Tessaro:SaveFile"));
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(Cmd::runInGui(*save, true, QString()));
        const auto saved = [materialsRecorded](const QByteArray& file) {
            if (materialsRecorded)
                return file;
            // Latin-1 keeps every byte as it is.
            QString text = QString::fromLatin1(file);
            text.remove(QRegularExpression(QStringLiteral("ConstituentMaterials:[^\\n]*\\n")));
            return text.toLatin1();
        };
        const QByteArray expected = saved(bytes(project + QStringLiteral("/window.tst")));
        ASSERT_FALSE(expected.isEmpty());

        put(project + QStringLiteral("/save.tmc"),
            "<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:SaveFile { FileName replay.tst }\n</Macro>\n");
        const testing::AppProgramRun run =
            testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), project, {"-s", "session.tmc", "save.tmc"},
                                   project + QStringLiteral("/settings"), 120000);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QByteArray replayed = saved(bytes(project + QStringLiteral("/replay.tst")));
        EXPECT_EQ(replayed.size(), expected.size()) << run.output.toStdString();
        EXPECT_TRUE(replayed == expected) << "the replayed structure differs";
    }

    MainWnd* window = nullptr;
    std::unique_ptr<SessionMacro> session;
    testing::ScriptedFileDialogs files;

private:
    std::unique_ptr<QWidget> m_built;
};

// A 13 x 11 x 9 volume of 16-bit noise: Gauss, undone, then the median of
// radius 2 and one threshold. The reference takes the median over the
// in-image voxels of the ball (the kernel's rule at the faces), checks that
// it is scipy's median filter inside, and thresholds it.
TEST_F(ImportRoadWindowTest, GreyValueRoadThroughTheDialogRecordsEveryStepAndReplays)
{
    if (!importtest::pythonHas("numpy, scipy.ndimage"))
        GTEST_SKIP() << "numpy or scipy is missing";
    const QString raw = project + QStringLiteral("/grey.raw");
    bool ok = false;
    importtest::runPython("import numpy as np\n"
                          "a = np.random.default_rng(63).integers(0, 65536, size=(9, 11, 13), dtype=np.uint16)\n"
                          "a.astype('<u2').tofile('" + raw.toStdString() + "')\n",
                          ok);
    ASSERT_TRUE(ok);
    constexpr int threshold = 32000;

    auto* vol = panel<IngrevoVolGUI>("Ingrevo-Vol");
    ASSERT_NE(vol, nullptr);
    files.answers = {raw};
    click(vol, QStringLiteral("Browse"));
    ASSERT_EQ(vol->kind(), VolFileType::Raw);
    const int extents[3] = {13, 11, 9};
    for (int a = 0; a < 3; ++a) {
        vol->extentBox(a)->setValue(extents[a]);
        vol->cropRange(a)->setValue(0, extents[a]);
    }
    vol->voxelLengthEdit()->setText(QStringLiteral("2"));

    // First the dialog is only closed: the store goes with it.
    int openedOn[3] = {0, 0, 0};
    onModalDialog([&openedOn](QWidget* dialog) {
        openedOn[0] = GrayValueImage::nx();
        openedOn[1] = GrayValueImage::ny();
        openedOn[2] = GrayValueImage::nz();
        dialog->close();
    });
    vol->importButton()->click();
    EXPECT_EQ(openedOn[0], 13);
    EXPECT_EQ(openedOn[1], 11);
    EXPECT_EQ(openedOn[2], 9);
    EXPECT_FALSE(GrayValueImage::hasCurrent());
    EXPECT_EQ(TS::instance().getVG(), nullptr);

    std::string steps;
    QString svf;
    onModalDialog([&steps, &svf](QWidget* widget) {
        auto* dlg = qobject_cast<ImageProcessingDlg*>(widget);
        if (!dlg) {
            steps = "not the image-processing dialog";
            qobject_cast<QDialog*>(widget)->reject();
            return;
        }
        const auto page = [dlg](const char* title) {
            const QList<QTreeWidgetItem*> items =
                dlg->pageTree()->findItems(QString::fromLatin1(title), Qt::MatchExactly | Qt::MatchRecursive);
            if (!items.isEmpty())
                dlg->pageTree()->setCurrentItem(items.front());
            return !items.isEmpty();
        };
        const auto current = [] {
            std::vector<int> v;
            for (int z = 0; z < GrayValueImage::nz(); ++z)
                for (int y = 0; y < GrayValueImage::ny(); ++y)
                    for (int x = 0; x < GrayValueImage::nx(); ++x)
                        v.push_back(GrayValueImage::value(x, y, z));
            return v;
        };
        const std::vector<int> before = current();
        if (!page("Gauss Filter") || !page("Median Filter") || !page("Global Methods"))
            steps += "missing page; ";
        page("Gauss Filter");
        dlg->gaussRadiusBox()->setValue(2);
        dlg->gaussSigmaEdit()->setText(QStringLiteral("1.5"));
        click(dlg->gaussRadiusBox()->parentWidget(), QStringLiteral("Apply"));
        if (current() == before)
            steps += "Gauss changed nothing; ";
        dlg->undoButton()->click();
        if (current() != before)
            steps += "Undo did not bring the image back; ";
        page("Median Filter");
        dlg->medianRadiusBox()->setValue(2);
        click(dlg->medianRadiusBox()->parentWidget(), QStringLiteral("Apply"));
        page("Global Methods");
        dlg->thresholdModeBox()->setCurrentIndex(0);
        dlg->thresholdBox()->setValue(threshold);
        if (dlg->thresholdBox()->value() != threshold)
            steps += "threshold clamped to " + std::to_string(dlg->thresholdBox()->value()) + "; ";
        svf = dlg->svfLabel()->text();
        dlg->importButton()->click();
        if (dlg->isVisible()) {
            steps += "Import Image left the dialog open; ";
            dlg->reject();
        }
    });
    testing::LogCapture log;
    vol->importButton()->click();
    EXPECT_EQ(steps, "") << log.text();
    EXPECT_FALSE(GrayValueImage::hasCurrent());
    ASSERT_NE(TS::instance().getVG(), nullptr) << log.text();

    const std::string reference = importtest::runPython(
        "import numpy as np, scipy.ndimage as nd\n"
        "a = np.fromfile('" + raw.toStdString() + "', dtype='<u2').reshape(9, 11, 13).astype(float)\n"
        "g = np.mgrid[-2:3, -2:3, -2:3]\n"
        "ball = (g ** 2).sum(axis=0) <= 4\n"
        "def inImage(v):\n"
        "    v = np.sort(v[~np.isnan(v)])\n"
        "    return v[len(v) // 2]\n"
        "m = nd.generic_filter(a, inImage, footprint=ball, mode='constant', cval=np.nan)\n"
        "inner = nd.median_filter(a, footprint=ball)\n"
        "assert (m[2:-2, 2:-2, 2:-2] == inner[2:-2, 2:-2, 2:-2]).all()\n"
        "print(''.join('1' if v > " + std::to_string(threshold) + " else '0' for v in m.ravel()), end='')\n",
        ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(reference.size(), 13u * 11u * 9u);
    EXPECT_EQ(structureDigits(), reference);
    EXPECT_NE(reference.find('0'), std::string::npos);
    EXPECT_NE(reference.find('1'), std::string::npos);
    // The page's solid volume fraction is the share of voxels above it.
    const auto above = std::count(reference.begin(), reference.end(), '1');
    EXPECT_EQ(svf, QString::number(double(above) / double(reference.size()), 'g', 6));

    // The closed dialog's load is in the session too; the road's steps
    // follow the second load in order, each with its block.
    const QString text = sessionText();
    qsizetype at = 0;
    block(text, QStringLiteral("Ingrevo:GetGrayValueImage"), at);
    ASSERT_GE(at, 0) << text.toStdString();
    ++at;
    SettingsMap load = block(text, QStringLiteral("Ingrevo:GetGrayValueImage"), at);
    ASSERT_GE(at, 0) << text.toStdString();
    EXPECT_EQ(load.getString(QStringLiteral("FileName")), raw);
    EXPECT_EQ(load.getInt(QStringLiteral("DimensionX")), 13);
    EXPECT_EQ(load.getInt(QStringLiteral("CutLengthZ")), 9);
    SettingsMap gauss = block(text, QStringLiteral("ImageProcessing:GaussFilter"), at);
    ASSERT_GE(at, 0) << text.toStdString();
    EXPECT_EQ(gauss.getInt(QStringLiteral("Radius")), 2);
    EXPECT_EQ(gauss.getDouble(QStringLiteral("Sigma")), 1.5);
    block(text, QStringLiteral("ImageProcessing:Undo"), at);
    ASSERT_GE(at, 0) << text.toStdString();
    SettingsMap median = block(text, QStringLiteral("ImageProcessing:MedianFilter"), at);
    ASSERT_GE(at, 0) << text.toStdString();
    EXPECT_EQ(median.getInt(QStringLiteral("Radius")), 2);
    SettingsMap thresholding = block(text, QStringLiteral("ImageProcessing:Thresholding"), at);
    ASSERT_GE(at, 0) << text.toStdString();
    EXPECT_EQ(thresholding.getString(QStringLiteral("ThresholdMethod")), QStringLiteral("SingleThreshold"));
    EXPECT_EQ(thresholding.getDoubleVector(QStringLiteral("ThresholdValue")), std::vector<double>{threshold});

    expectSessionReplayGivesTheSameBytes();
}

// A 16-voxel cube domain holding one cube of side 4 at (2..6) voxels; the
// typed domain is half as long along x, and the cube stays whole in it.
TEST_F(ImportRoadWindowTest, ObjectFileImportsIntoTheTypedDomainAndReplays)
{
    constexpr double h = 1e-6;
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 16, 16, 16, h, {false, false, false});
    std::vector<ConstituentMaterial> materials(16);
    materials[0].setPore();
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    BoxTAD cube(Vec3<double>(4 * h, 4 * h, 4 * h), Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0), 4 * h, 4 * h, 4 * h,
                0.0, 0);
    const QString tad = project + QStringLiteral("/cube.tad");
    QString error;
    ASSERT_TRUE(writeTadFileWithObjects(tad, Release2017, error, domain, {&cube}, {1}, materials))
        << error.toStdString();

    auto* base = panel<IngrevoBaseGUI>("Ingrevo-Base");
    ASSERT_NE(base, nullptr);
    files.answers = {tad};
    base->browseButton()->click();
    base->lengthEdit(0)->setText(QStringLiteral("8e-06"));
    testing::LogCapture log;
    base->loadButton()->click();
    const VG* grid = TS::instance().getVG();
    ASSERT_NE(grid, nullptr) << log.text();
    ASSERT_EQ(grid->nx(), 8);
    ASSERT_EQ(grid->ny(), 16);
    ASSERT_EQ(grid->nz(), 16);
    std::string expected;
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                expected += x >= 2 && x < 6 && y >= 2 && y < 6 && z >= 2 && z < 6 ? '1' : '0';
    EXPECT_EQ(structureDigits(), expected);

    qsizetype at = 0;
    SettingsMap recorded = block(sessionText(), QStringLiteral("Ingrevo:ImportTad"), at);
    ASSERT_GE(at, 0) << sessionText().toStdString();
    EXPECT_EQ(recorded.getString(QStringLiteral("TADFileName")), tad);
    expectSessionReplayGivesTheSameBytes();
}

// A 1 x 0.5 x 0.25 box written by meshio as binary STL (no unit: metres).
// The suggestion is a voxel length of the largest extent / 200, two voxels
// of margin below and a count of extent / h + 4: the voxel centres then lie
// half a voxel off every face, 200 x 100 x 50 of them inside.
TEST_F(ImportRoadWindowTest, SurfaceFileTakesTheSuggestedDomainAndReplays)
{
    if (!importtest::pythonHas("numpy, meshio"))
        GTEST_SKIP() << "numpy or meshio is missing";
    const QString stl = project + QStringLiteral("/box.stl");
    bool ok = false;
    importtest::runPython(
        "import meshio, numpy as np\n"
        "p = np.array([[x, y, z] for z in (0, 0.25) for y in (0, 0.5) for x in (0, 1.0)])\n"
        "quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]\n"
        "t = [tri for q in quads for tri in ((q[0], q[1], q[2]), (q[0], q[2], q[3]))]\n"
        "meshio.Mesh(p, [('triangle', np.array(t))]).write('" + stl.toStdString() + "', binary=True)\n",
        ok);
    ASSERT_TRUE(ok);

    auto* cad = panel<IngrevoCadGUI>("Ingrevo-CAD");
    ASSERT_NE(cad, nullptr);
    files.answers = {stl};
    click(cad, QStringLiteral("Browse"));
    cad->suggestButton()->click();
    EXPECT_EQ(cad->voxelLengthEdit()->text(), QStringLiteral("0.005"));
    EXPECT_EQ(cad->originEdit(0)->text(), QStringLiteral("-0.01"));
    EXPECT_EQ(cad->countBox(0)->value(), 204);
    EXPECT_EQ(cad->countBox(1)->value(), 104);
    EXPECT_EQ(cad->countBox(2)->value(), 54);
    testing::LogCapture log;
    cad->loadButton()->click();
    const VG* grid = TS::instance().getVG();
    ASSERT_NE(grid, nullptr) << log.text();
    ASSERT_EQ(grid->nx(), 204);
    ASSERT_EQ(grid->ny(), 104);
    ASSERT_EQ(grid->nz(), 54);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 0.005);
    long solid = 0;
    bool insideOnly = true;
    for (int z = 0; z < 54; ++z)
        for (int y = 0; y < 104; ++y)
            for (int x = 0; x < 204; ++x) {
                const bool inside = x >= 2 && x < 202 && y >= 2 && y < 102 && z >= 2 && z < 52;
                const bool isSolid = grid->get(x, y, z) != 0;
                solid += isSolid;
                insideOnly = insideOnly && inside == isSolid;
            }
    EXPECT_EQ(solid, 200L * 100 * 50);
    EXPECT_TRUE(insideOnly);

    qsizetype at = 0;
    SettingsMap recorded = block(sessionText(), QStringLiteral("Ingrevo:ImportSTL"), at);
    ASSERT_GE(at, 0) << sessionText().toStdString();
    EXPECT_EQ(recorded.getString(QStringLiteral("FileName")), stl);
    EXPECT_EQ(recorded.getInt(QStringLiteral("DimensionX")), 204);
    // The surface import leaves the materials as they are.
    expectSessionReplayGivesTheSameBytes(false);
}

}  // namespace
}  // namespace tessaro
