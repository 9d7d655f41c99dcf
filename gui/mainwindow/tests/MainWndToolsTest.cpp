/*
 * Drives entries of the main window by their actions or public methods and checks what they leave
 * behind: voxels of the structure, files in the project folder, stored settings, message boxes and
 * the recorded file questions. The tests share process-wide singletons, TS for the structure,
 * SettingsStore for the settings and Renderer3D for the 3D view, so a test sets the state it
 * relies on before it triggers an entry. A modal dialog blocks the trigger, so answers are
 * prepared first, either as queued file names or as timer callbacks that run inside the dialog's
 * event loop. The last fixture checks how constructing the window treats options stored
 * beforehand.
 */
#include "gui/mainwindow/MainWnd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/generalcommands/SceneExportHost.h"
#include "core/results/ResultInfo.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "core/startup/tests/LogCapture.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "structure/files/VolumeFile.h"
#include "structure/grid/VG.h"
#include "structure/mesh/STLmesh.h"
#include "structure/mesh/STMesh.h"
#include "view/scene/GLCamera.h"
#include "app/viewcommands/dialogs/ResolutionDialog.h"
#include "view/view3d/AspectRatioWidget.h"
#include "view/view3d/GLWidget.h"
#include "view/vars/RenderGroup.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;

class MainWndToolsTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        // The structure sits in a singleton that outlives the test; dropping it keeps the next
        // test from starting with it.
        TS::instance().deleteVG();
    }
    // A row of voxels along x with the given materials.
    static VG* setRow(const std::vector<int>& materials, int ny = 1, int nz = 1)
    {
        // The row is repeated for each y and z: five materials with ny = nz = 3 give 45 voxels.
        auto vg = std::make_unique<VG>();
        vg->resize(static_cast<int>(materials.size()), ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (std::size_t x = 0; x < materials.size(); ++x)
                    vg->set(static_cast<int>(x), y, z, static_cast<unsigned char>(materials[x]));
        // Gathered before ownership passes to TS, so that the counts per material match the voxels
        // just written.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
        // The local pointer was moved from, so the structure is fetched from TS. The result is
        // borrowed and lasts only as long as TS keeps this structure.
        return TS::instance().getVG();
    }
    // Reads the line y = 0, z = 0 alone; with a larger ny or nz the other lines are not looked at.
    static std::vector<int> row(const VG& vg)
    {
        std::vector<int> values;
        for (int x = 0; x < vg.nx(); ++x)
            values.push_back(vg.get(x, 0, 0));
        return values;
    }
};

TEST_F(MainWndToolsTest, LabelComponentsWritesComponentNumbersAndLeavesPoresZero)
{
    MainWnd window;
    // Replaces the file dialogs: queued answers are handed out in order, and a question with no
    // answer left counts as cancelled.
    testing::ScriptedFileDialogs files;
    // Components in the order of their first voxel: 1 | 0 | 2 | 0 | 1.
    setRow({1, 1, 0, 2, 2, 0, 1, 1});
    files.answers << "labeled.tst";
    window.action("Label Components ...")->trigger();
    EXPECT_EQ(files.asked(), QStringList({"LabelComponents|TST Files (*.tst)"}));
    EXPECT_EQ(files.proposals, QStringList({"labeled.tst"}));
    const std::unique_ptr<VG> labelled = VolumeFile::create("labeled.tst")->readVG();
    ASSERT_NE(labelled, nullptr);
    // Pores take part in the numbering but are written as 0. The runs 11, 0, 22, 0, 11 are numbers
    // 1 to 5, so pores 2 and 4 vanish and the labels 1, 3 and 5 remain.
    EXPECT_EQ(row(*labelled), std::vector<int>({1, 1, 0, 3, 3, 0, 5, 5}));
    // The structure itself is not touched.
    EXPECT_EQ(row(*TS::instance().getVG()), std::vector<int>({1, 1, 0, 2, 2, 0, 1, 1}));

    // Cancelled: nothing written.
    QFile::remove("labeled.tst");
    // The single queued answer was used up above, so this call meets a cancelled dialog. The
    // earlier file had to be removed first, or the check below would find it.
    window.labelComponents();
    EXPECT_FALSE(QFile::exists("labeled.tst"));
}

TEST_F(MainWndToolsTest, RemoveNonOverlappingDropsRedComponentsWithoutGreenNeighbours)
{
    MainWnd window;
    struct Case
    {
        std::vector<int> before;
        std::vector<int> after;
        int removed;
    };
    // Only contact with material 2 saves a component of material 1. In the first row the voxel at
    // x = 4 lies between pores and goes, while the runs at x = 0 and x = 6 touch a 2. In the
    // second row the voxel at x = 3 touches only material 3, so it goes as well.
    const Case cases[] = {
        {{1, 1, 2, 0, 1, 0, 1, 2}, {1, 1, 2, 0, 0, 0, 1, 2}, 1},
        {{1, 0, 3, 1, 0, 2}, {0, 0, 3, 0, 0, 2}, 2},
        // No material 1: nothing to remove.
        {{0, 2, 3, 0}, {0, 2, 3, 0}, 0},
    };
    for (const Case& c : cases) {
        VG* vg = setRow(c.before);
        // Created after setRow, so the signal for installing the row is not counted.
        QSignalSpy changed(&TS::instance(), &TS::VGChanged);
        testing::LogCapture log;
        window.action("Removed red components w/o green nbors")->trigger();
        // The pointer was taken before the trigger, so this also requires that the entry edits the
        // structure in place.
        EXPECT_EQ(row(*vg), c.after);
        EXPECT_TRUE(log.qtext().contains(QStringLiteral("%1 components removed\n").arg(c.removed))) << log.text();
        EXPECT_GE(changed.count(), 1);
        // The stored count must follow the edit: in the first case it falls from 4 to 3.
        EXPECT_EQ(vg->voxelCount(1), static_cast<std::uint64_t>(std::count(c.after.begin(), c.after.end(), 1)));
    }
}

TEST_F(MainWndToolsTest, ComponentGraphGoesThroughTheLayoutToolToTheViewer)
{
    MainWnd window;
    setRow({1, 1, 2, 0, 1});
    // Writes a shell script into the project folder and returns its path, so that the settings can
    // name it as an external program. The execute permission is needed because the script is
    // started directly.
    const auto tool = [this](const QString& name, const QByteArray& body) {
        const QString path = project + "/" + name;
        put(path, "#!/bin/sh\n" + body);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    SettingsMap& current = SettingsStore::instance().current;
    // The script records its arguments one per line and then creates the file named by the fourth.
    // With the arguments -Tps, input, -o, output, that is the output, which the viewer step is
    // given afterwards.
    current.put("Tessaro:Preferences:ExternalPrograms:GraphLayout",
                tool("dot.sh", "printf '%s\\n' \"$@\" > layout_args.txt\necho '%!PS' > \"$4\"\n"));
    current.put("Tessaro:Preferences:ExternalPrograms:PostScriptViewer",
                // Written aside and moved: the test waits for the name, which
                // must not appear before its contents.
                tool("gv.sh", "printf '%s\\n' \"$@\" > viewer_args.tmp\nmv viewer_args.tmp viewer_args.txt\n"));
    BoxLog boxes;
    window.action("Show Component-Graph ...")->trigger();
    EXPECT_EQ(boxes.text(), "");
    // One node per component (1 | 2 | pore | 1), the contacts as edges.
    const QByteArray dot = bytes("component_graph_tmp.dot");
    // Nodes and edges both carry a label, so subtracting the edges leaves the nodes: four for the
    // runs 1 1, 2, 0 and 1.
    EXPECT_EQ(dot.count("[label=\"") - dot.count("-> cmp_"), 4) << dot.toStdString();
    // Node names count from 0, so the fourth component is cmp_3 and a cmp_4 must not appear.
    EXPECT_TRUE(dot.contains("cmp_3 [")) << dot.toStdString();
    EXPECT_FALSE(dot.contains("cmp_4 [")) << dot.toStdString();
    EXPECT_TRUE(dot.contains("cmp_0 -> cmp_1")) << dot.toStdString();
    EXPECT_EQ(bytes("layout_args.txt"), "-Tps\ncomponent_graph_tmp.dot\n-o\ncomponent_graph_tmp.ps\n");
    // The viewer runs detached.
    QElapsedTimer clock;
    clock.start();
    // Polling stops after five seconds, so a viewer that does not run fails the comparison below
    // instead of hanging the test.
    while (!QFile::exists("viewer_args.txt") && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_EQ(bytes("viewer_args.txt"), "component_graph_tmp.ps\n");

    // A missing layout tool is named, and no viewer starts.
    QFile::remove("viewer_args.txt");
    current.put("Tessaro:Preferences:ExternalPrograms:GraphLayout", project + "/missing-dot");
    window.showComponentGraph();
    EXPECT_TRUE(boxes.text().contains("Show Component-Graph")) << boxes.text().toStdString();
    // A detached viewer would need a moment to write its file, so its absence means something only
    // after a wait.
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists("viewer_args.txt"));
}

TEST_F(MainWndToolsTest, FazoltTestKeepsOnlyTheComponentHoldingItsVoxel)
{
    MainWnd window;
    auto vg = std::make_unique<VG>();
    // The grid has to reach past the fixed voxel (26, 68, 18) that the entry looks up.
    vg->resize(30, 70, 20);
    for (int x = 20; x < 30; ++x)
        vg->set(x, 68, 18, 1);  // holds (26, 68, 18)
    // Same material as the kept line but not connected to it, so it has to go; the lone voxel of
    // material 3 below covers another material.
    for (int x = 0; x < 5; ++x)
        vg->set(x, 2, 2, 1);
    vg->set(10, 10, 10, 3);
    TS::instance().setVG(std::move(vg), 1e-6);
    window.action("Fazolt:Testfunc")->trigger();
    // Fetched from TS again, because the local pointer gave up its structure above.
    const VG& after = *TS::instance().getVG();
    // Both ends of the line are checked, which shows that the whole component survives and not
    // just the voxel looked up.
    EXPECT_EQ(after.get(20, 68, 18), 1);
    EXPECT_EQ(after.get(29, 68, 18), 1);
    EXPECT_EQ(after.get(0, 2, 2), 0);
    EXPECT_EQ(after.get(10, 10, 10), 0);
}

TEST_F(MainWndToolsTest, ComponentGraphTestMarksThePoresThatJoinNoInletAndOutlet)
{
    MainWnd window;
    // Its z faces are neither inlet nor outlet: every pore is closed and gets
    // the highest free ID, 15; the statistics follow.
    VG* vg = setRow({0, 1, 0, 0, 1}, 3, 3);
    QSignalSpy changed(&TS::instance(), &TS::VGChanged);
    window.action("Test ComponentGraphNew")->trigger();
    EXPECT_EQ(row(*vg), std::vector<int>({15, 1, 15, 15, 1}));
    // Each line has three pore voxels and there are 3 x 3 lines, which makes 27.
    EXPECT_EQ(vg->voxelCount(15), 27u);
    EXPECT_EQ(vg->voxelCount(0), 0u);
    EXPECT_GE(changed.count(), 1);
}

TEST_F(MainWndToolsTest, NewStructureDropsTheShownMeshes)
{
    MainWnd window;
    STLDrawable drawable(Renderer3D::instance().stl);
    // An empty mesh is enough: the test looks at the number of list entries and not at their
    // geometry.
    drawable.addMesh(STMesh<double>(), 1.0, 0, 0, 0, false, true);
    Renderer3D::instance().stl.shown().set(true);
    EXPECT_TRUE(window.action("Delete STL")->isEnabled());
    // Installing a structure is the only step between the two sets of checks, so the cleared list,
    // the hidden group and the disabled entry all follow from it.
    setRow({0, 1, 0});
    EXPECT_EQ(drawable.meshList().size(), 0u);
    EXPECT_FALSE(Renderer3D::instance().stl.isShown());
    EXPECT_FALSE(window.action("Delete STL")->isEnabled());
}

// A 3D view as the export commands see it: only its triangulation matters.
class TriangulationHost : public SceneExportHost
{
public:
    bool writeSceneInclude(const QString&) override { return false; }
    // Hands out a reference, so parts that the test adds later are seen by the window without
    // installing the host again.
    Triangulation& triangulation() override { return parts; }
    int materialColor(int, int) const override { return 0; }
    Triangulation parts;
};

TEST_F(MainWndToolsTest, SavingATriangulationNeedsOneInTheView)
{
    MainWnd window;
    testing::ScriptedFileDialogs files;
    BoxLog boxes;
    const QString warning = BoxLog::box("Warning", "Warning", "You need a triangulation in memory to do this.");
    TriangulationHost host;
    // No view, then a view without parts: the warning, and no file is asked.
    for (SceneExportHost* installed : {static_cast<SceneExportHost*>(nullptr), static_cast<SceneExportHost*>(&host)}) {
        SceneExportHost::install(installed);
        // Cleared in each round, so the comparison below sees the warning of this round alone.
        boxes.clear();
        EXPECT_FALSE(window.saveSTLAs());
        EXPECT_EQ(boxes.text(), warning);
        EXPECT_TRUE(files.asked().isEmpty());
    }
    // With a part the file dialog comes; cancelling it ends quietly.
    STLmesh<double> soup;
    // One triangle suffices, since the command only has to find the list of parts not empty.
    soup.addTriangle(Triangle<double>(Vec3<double>(0, 0, 0), Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0)), -1);
    host.parts.push_back(std::make_unique<STMesh<double>>(soup));
    boxes.clear();
    EXPECT_FALSE(window.saveSTLAs());
    EXPECT_EQ(boxes.text(), "");
    EXPECT_EQ(files.asked(), QStringList({"Save Triangulation|STL (*.stl);;VRML (*.wrl);;OBJ (*.obj);;"}));

    // The options are asked for the suffix "stl" as written: capitals write
    // one binary file. A chooser that opens anyway is cancelled.
    QTimer guard;
    // The timer keeps firing while a modal dialog runs its own event loop. Without it, a chooser
    // that opened would wait for input and block the test.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* chooser = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
            chooser->reject();
    });
    guard.start(50);
    SettingsMap& current = SettingsStore::instance().current;
    // Both options start at 1, so the zeros checked below can only come from the command
    // overwriting them.
    current.put("Tessaro:SaveTriangulationFile:WriteMultipleFiles", 1);
    current.put("Tessaro:SaveTriangulationFile:WriteASCII", 1);
    files.answers << project + "/s.STL";
    window.saveSTLAs();
    EXPECT_EQ(current.getString("Tessaro:SaveTriangulationFile:FileName"), project + "/s.STL");
    EXPECT_EQ(current.getInt("Tessaro:SaveTriangulationFile:WriteMultipleFiles"), 0);
    EXPECT_EQ(current.getInt("Tessaro:SaveTriangulationFile:WriteASCII"), 0);
    // The installed host is a local object and must be taken out before it goes out of scope, or
    // later users would reach a dead pointer.
    SceneExportHost::install(nullptr);
}

TEST_F(MainWndToolsTest, MeshCheckUsesTheShownMeshesElseAsksForAFile)
{
    MainWnd window;
    testing::ScriptedFileDialogs files;
    BoxLog boxes;
    STLmesh<float> soup;
    const Vec3<float> a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, d{0, 0, 1};
    // The four faces of a tetrahedron, wound so that each edge runs once in either direction: a to
    // b in the second face, b to a in the first. Every edge therefore has a twin and the surface
    // is closed.
    for (const Triangle<float>& t : {Triangle<float>(a, c, b), Triangle<float>(a, b, d), Triangle<float>(a, d, c),
                                     Triangle<float>(b, c, d)})
        soup.addTriangle(t, -1);
    STLDrawable drawable(Renderer3D::instance().stl);
    // The same closed mesh is added twice: the first copy stays whole as the passing case, the
    // second is damaged below.
    drawable.addMesh(STMesh<float>(soup), 1.0, 0, 0, 0, false, true);
    drawable.addMesh(STMesh<float>(soup), 1.0, 0, 0, 0, false, false);
    // A single triangle: linked, but its edges have no twins.
    STLmesh<float> open;
    open.addTriangle(Triangle<float>(a, b, c), -1);
    drawable.addMesh(STMesh<float>(open), 1.0, 0, 0, 0, false, false);
    // Taken by reference, so that the damage reaches the mesh the window will check and clearing
    // the list empties the drawable itself.
    MeshList<double>& meshes = drawable.meshList();
    // A broken next link in the second mesh.
    meshes[1]->edge(0)->next = -1;
    window.action("STlibTest")->trigger();
    EXPECT_TRUE(files.asked().isEmpty());
    EXPECT_TRUE(boxes.text().contains("STMesh0check\n Success! 0")) << boxes.text().toStdString();
    // Meshes are numbered from 0 in the messages, so 1of3 is the damaged second mesh with its four
    // corners, and 2of3 the single triangle with three.
    EXPECT_TRUE(boxes.text().contains("STMesh check\n Check failed! for Mesh: 1of3\nNumber of Vertices: 4"))
        << boxes.text().toStdString();
    // An open surface is not a closed mesh: the check of every edge's twin fails it.
    EXPECT_TRUE(boxes.text().contains("STMesh check\n Check failed! for Mesh: 2of3\nNumber of Vertices: 3"))
        << boxes.text().toStdString();

    // Without meshes a file is asked for; cancelling ends quietly.
    meshes.clear();
    boxes.clear();
    // No file name was queued, so the question that comes up counts as cancelled.
    window.STlibTest();
    EXPECT_EQ(files.asked(), QStringList({"STL|STL File (*.stl)"}));
    EXPECT_EQ(boxes.text(), "");
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

TEST_F(MainWndToolsTest, ResultNormEntryWritesItsResultsUnderTheFixedName)
{
    MainWnd window;
    setRow({0, 1, 0});
    window.action("Compute Result Norm")->trigger();
    QStringList found;
    // Searched through all subfolders, because the test fixes the file name but not the folder.
    // Comparing the whole list also rules out a second result file.
    QDirIterator files(project, {"*.tsr"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        found << QFileInfo(files.next()).fileName();
    EXPECT_EQ(found, QStringList({"results.tsr"}));
}

TEST_F(MainWndToolsTest, FibreEstimationEntryRunsWithTheCurrentSettings)
{
    MainWnd window;
    QAction* entry = window.action("Test FiberParameterEstimatorCmd");
    // No structure has been set at this point; the entry must be enabled all the same.
    ASSERT_TRUE(entry->isEnabled());
    // Two fibres along x in an 8^3 structure, one window of 8.
    auto vg = std::make_unique<VG>();
    // Edge length and window size are both 8, so one window covers the structure and one tensor
    // per direction is enough.
    vg->resize(8, 8, 8);
    for (int x = 0; x < 8; ++x) {
        vg->set(x, 2, 2, 1);
        vg->set(x, 5, 5, 1);
    }
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    SettingsMap& current = SettingsStore::instance().current;
    // The short keys below are stored under this prefix. It is reset before the trigger, so that
    // full keys used afterwards are not placed below it.
    current.setPrefix("Filomant:FiberParameterEstimator");
    current.put("ResultFileName", "orient.tsr");
    current.put("WinSize", "8");
    current.put("NumberOfOrientationTensorsX", "1");
    current.put("NumberOfOrientationTensorsY", "1");
    current.put("NumberOfOrientationTensorsZ", "1");
    current.put("AnalyzeMode", "ChosenMaterialIDs");
    current.put("MaterialIDs", std::vector<std::int32_t>{1});
    current.resetPrefix();
    entry->trigger();
    ResultInfo info(project + "/orient.tsr");
    ASSERT_TRUE(info.isValid());
    SettingsMap result = info.getResultMap();
    // With one tensor along each axis there is a single block, the one with index 0 in x, y and z.
    result.push("Block_X0_Y0_Z0");
    // Both fibres point along x, so the direction is (1, 0, 0) and its product with itself has a 1
    // in the first entry and zeros elsewhere.
    EXPECT_EQ(result.getString("OrientationTensor"), "1,0,0,0,0,0,0,0,0");
    // The arrows go into a folder named after the result file without its suffix: orient.tsr gives
    // orient.
    EXPECT_TRUE(QFileInfo::exists(project + "/orient/OrientationArrows.stl"));
}

TEST_F(MainWndToolsTest, SavingA3DImageRestoresTheAspectModeWhenCancelled)
{
    MainWnd window;
    testing::ScriptedFileDialogs files;
    AspectRatioWidget* frame = AspectRatioWidget::instance();
    ASSERT_NE(frame, nullptr);
    window.setViewWidgets(nullptr, frame);
    setRow({0, 1, 0});
    window.show3DViewAction()->setChecked(true);
    window.action("4:3")->trigger();
    // Mode 2 is the state that has to come back later. If it were not reached here, the checks in
    // the loop would prove nothing, hence the assertion.
    ASSERT_EQ(frame->getAspectMode(), 2);
    const QString filter = "PNG File (*.png);;XPM File (*.xpm);;XBM File (*.xbm);;Bitmap File (*.bmp);;Portable "
                           "graymap file (*.pgm);;Portable pixmap file (*.ppm);;Portable bitmap File (*.pbm)";
    // The size dialog moves the view's ratio about, then the user leaves it
    // (false) or accepts it and cancels the file name (true).
    for (const bool accept : {false, true}) {
        files.forgetQuestions();
        // Queued before the call, because saveImageAs does not return while its size dialog is
        // open. The callback runs once that dialog processes events.
        QTimer::singleShot(0, [frame, accept] {
            auto* dialog = qobject_cast<ResolutionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Mode 0 differs from the starting mode 2, so a missing restore would show on either
            // way out.
            frame->setAspectMode(0);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        // Both ways end in false: rejecting the size dialog stops before any file question, and
        // accepting it leads to one that has no queued answer.
        EXPECT_FALSE(window.saveImageAs()) << accept;
        EXPECT_EQ(frame->getAspectMode(), 2) << accept;
        EXPECT_EQ(files.asked(), accept ? QStringList({"SaveImage|" + filter}) : QStringList()) << accept;
    }

    // The 2D view asks for the name alone.
    files.forgetQuestions();
    window.show2DViewAction()->setChecked(true);
    EXPECT_FALSE(window.saveImageAs());
    EXPECT_EQ(files.asked(), QStringList({"SaveImage|" + filter}));
}

TEST_F(MainWndToolsTest, ParticleLoadingAsksFileAndDirectionOnlyWithAStructure)
{
    MainWnd window;
    testing::ScriptedFileDialogs files;
    BoxLog boxes;
    // This answer must stay unused in the first call, which has no structure; the call further
    // down then takes it.
    files.answers << "flight.tpt";
    window.loadPartFileDialog();
    EXPECT_TRUE(files.asked().isEmpty());

    setRow({0, 1, 0});
    QTimer::singleShot(0, [] {
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->intValue(), 2);
        EXPECT_EQ(input->intMaximum(), 2);
        // The dialog starts at 2, so choosing 1 shows that the stored direction is the user's
        // choice and not the initial value.
        input->setIntValue(1);
        input->accept();
    });
    window.action("Load Particles ...")->trigger();
    EXPECT_EQ(files.asked(), QStringList({"Particles|TrajectoryLogFile (*.tpt)"}));
    SettingsMap& current = SettingsStore::instance().current;
    // The settings are filled from the two dialogs before the command runs, so they can be checked
    // even though loading fails.
    EXPECT_EQ(current.getStringList("Tessaro:LoadParticles:FileNames"), QStringList({"flight.tpt"}));
    EXPECT_EQ(current.getInt("Tessaro:LoadParticles:FlowDirection"), 1);
    EXPECT_EQ(current.getString("Tessaro:LoadParticles:Mode"), "FileList");
    // The file does not exist: the command says so and the display stays off.
    EXPECT_TRUE(boxes.text().contains("Critical")) << boxes.text().toStdString();
    EXPECT_FALSE(window.action("Particles")->isEnabled());
}

// 24 voxels and 124 bytes: header 0 leaves a remainder, header 52 three
// bytes per voxel, header 100 one byte.
TEST_F(MainWndToolsTest, RawVolumeDialogsStartAgainUntilTheLengthFits)
{
    MainWnd window;
    BoxLog boxes;
    auto vg = std::make_unique<VG>();
    vg->resize(2, 3, 4);
    TS::instance().setVG(std::move(vg), 1e-6);
    put(project + "/v.raw", QByteArray(124, '\0'));
    // Three rounds of header, NX, NY, NZ and voxel length. With 2 x 3 x 4 = 24 voxels, header 0
    // leaves 124 bytes, or 5 per voxel and 4 over; header 52 leaves 72, or 3 per voxel; header 100
    // leaves 24, or 1 per voxel, which ends the loop.
    QList<double> answers = {0, 2, 3, 4, 2e-6, 52, 2, 3, 4, 2e-6, 100, 2, 3, 4, 2e-6};
    QStringList titles;
    QTimer script;
    // Each tick serves whichever input dialog is open at that moment; ticks that fall between two
    // dialogs do nothing.
    QObject::connect(&script, &QTimer::timeout, [&] {
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!input)
            return;
        // Once the answers are used up, a further dialog is rejected, so that an unexpected extra
        // round ends instead of blocking the test.
        if (answers.isEmpty()) {
            input->reject();
            return;
        }
        titles << input->windowTitle() + "|" + input->labelText();
        // The voxel length is asked as a double and the other values as integers, while the queue
        // holds doubles throughout, so the dialog's mode selects the setter.
        if (input->inputMode() == QInputDialog::DoubleInput)
            input->setDoubleValue(answers.takeFirst());
        else
            input->setIntValue(int(answers.takeFirst()));
        input->accept();
    });
    script.start(10);
    window.loadIsoFile(project + "/v.raw");
    script.stop();
    EXPECT_TRUE(answers.isEmpty());
    const QStringList round = {"Header|Header size", "Dimensions|NX", "Dimensions|NY", "Dimensions|NZ",
                               "Voxel Length|VoxelLength"};
    // Fifteen questions in order: a round that does not fit starts again at the header size, not
    // at the dimensions.
    EXPECT_EQ(titles, round + round + round);
    // One length message; the three-byte round restarts silently.
    EXPECT_EQ(boxes.text().count("** Critical **\n Error\n"), 1) << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().startsWith(BoxLog::box("Critical", "Error", "Dimensions do not fit with the file length 124")))
        << boxes.text().toStdString();
    // Only the values of the accepted third round may be left in the settings.
    SettingsMap& current = SettingsStore::instance().current;
    EXPECT_EQ(current.getInt("Tessaro:LoadVolumeField:HeaderSize"), 100);
    EXPECT_EQ(current.getInt("Tessaro:LoadVolumeField:Bytes"), 1);
    EXPECT_EQ(current.getInt("Tessaro:LoadVolumeField:NZ"), 4);
    EXPECT_DOUBLE_EQ(current.getDouble("Tessaro:LoadVolumeField:VoxelLength"), 2e-6);
}

TEST_F(MainWndToolsTest, KeysTuneTheStereoViewAndResetTheCamera)
{
    MainWnd window;
    GLWidget* view = GLWidget::instance();
    ASSERT_NE(view, nullptr);
    view->setEyeSeparation(0.5);
    view->setFocus(3.0);
    // The state expected after each key. Plus and minus move the separation by 0.025, the page
    // keys move the focus by 0.2, and A leaves both as they are.
    struct Case
    {
        Qt::Key key;
        double separation;
        double focus;
    };
    // Each step from the previous state.
    const Case cases[] = {
        {Qt::Key_Plus, 0.525, 3.0},
        {Qt::Key_Minus, 0.5, 3.0},
        {Qt::Key_Minus, 0.475, 3.0},
        {Qt::Key_PageUp, 0.475, 3.2},
        {Qt::Key_PageDown, 0.475, 3.0},
        {Qt::Key_PageDown, 0.475, 2.8},
        {Qt::Key_A, 0.475, 2.8},
    };
    for (const Case& c : cases) {
        // The key goes to the main window, not to the view, so the window has to pass its effect
        // on.
        QTest::keyClick(&window, c.key);
        EXPECT_NEAR(view->eyeSeparation(), c.separation, 1e-12) << c.key;
        EXPECT_NEAR(view->focus(), c.focus, 1e-12) << c.key;
    }

    GLCamera& camera = view->getCamera();
    // Moved away from the origin first, so that the reset has something to undo. The spy is
    // created afterwards and does not count this move.
    camera.setTranslation({1.0f, 2.0f, 3.0f});
    QSignalSpy moved(&camera, &GLMovableState::transformChanged);
    QTest::keyClick(&window, Qt::Key_C);
    EXPECT_GE(moved.count(), 1);
    EXPECT_EQ(camera.getTranslation(), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// Tests here write the settings before they construct the window, because the constructor is what
// acts on them.
class MainWndStartupOptionsTest : public testing::DefaultsProjectTest
{
};

TEST_F(MainWndStartupOptionsTest, UnreadableOutputOptionsLeaveNoErrorForTheNextReader)
{
    SettingsMap& current = SettingsStore::instance().current;
    // A value that is no boolean: the window skips the step.
    current.put("Tessaro:OutputOptions:UseVoxels", QString("maybe"));
    current.put("Tessaro:OutputOptions:StructureView3D", 1);
    // Starts with a different renderer, so that choosing the stored one is a real change and emits
    // the signal.
    Renderer3D::instance().structure.setRenderer("SurfaceRenderer");
    // Connected before the window exists, since the signal is emitted while the window is being
    // constructed.
    QSignalSpy chosen(&Renderer3D::instance().structure, &RenderGroup::rendererChanged);
    MainWnd window;
    EXPECT_FALSE(current.hasError()) << current.errorText().toStdString();
    // The next reader gets its values.
    EXPECT_TRUE(current.getBool("Tessaro:OutputOptions:BuildGLQuick", false));
    EXPECT_FALSE(current.hasError());
    // The stored 3D renderer is chosen all the same.
    ASSERT_GE(chosen.count(), 1);
    // The renderer may change more than once during start-up; what counts is the one chosen last.
    EXPECT_EQ(chosen.last().at(0).toString(), "Raycast");
}

}  // namespace
}  // namespace tessaro
