// The 3D view of the shown window on an X display, as the program's start-up
// builds it in interactive window mode: after each path that replaces the
// structure (a second file, Undo, a load in the 2D view and the switch back)
// the next frame on the screen has the voxels of the new structure, and an
// image saved right after a load in the same macro shows them as well. The
// offscreen platform gives a shown window no frames of its own: there the
// tests skip.
#include "app/commands/Cmd.h"
#include "app/commands/ColamerCmd_12R1.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/SessionMacro.h"
#include "app/macros/dialogs/MacroExeDialog.h"
#include "app/core/TadFileWriting.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/main/Startup.h"
#include "core/results/Release.h"
#include "app/viewcommands/ViewCommandTable.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "structure/fields/VolumeField.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "view/host/AppViewHost.h"
#include "view/state/ColorOptions.h"
#include "view/vars/RenderGroup.h"
#include "view/video/commands/ExportMPGCmd.h"
#include "app/main/ModuleCommandTables.h"
#include "view/video/widgets/CreateVideoDialog.h"
#include "view/video/widgets/VideoDialog.h"
#include "view/video/Keyframe.h"
#include "view/video/widgets/VideoDialog2016.h"
#include "view/viewers/particles/ParticlesState.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "view/view3d/GLWidget.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/raycast/drawable/RcInterface.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QTableWidget>
#include <QTimer>
#include <QComboBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
namespace {

// Answers every box with its default button at once and keeps its text, so
// that an interactive window never waits for a click.
class RecordingBoxes : public MessageBoxHost
{
public:
    bool canShowBox() const override { return true; }
    unsigned int showBox(int, QWidget*, const QString& title, const QString& text, unsigned int,
                         unsigned int defaultButton, bool) override
    {
        shown += title + QStringLiteral(": ") + text + QLatin1Char('\n');
        return defaultButton;
    }
    QWidget* mainWindow() const override { return m_window; }
    void setMainWindow(QWidget* window) override { m_window = window; }

    QString shown;

private:
    QWidget* m_window = nullptr;
};

// Qt's painter warnings while a test runs: a painter on a view whose context
// is not current says so, and paints nothing.
QStringList& qtWarnings()
{
    static QStringList warnings;
    return warnings;
}

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg && text.startsWith(QLatin1String("QPainter")))
        qtWarnings() << text;
}

// The pixels of a picture in a material's colour, shaded by the light: the
// same direction in colour space and not too dark to tell.
int materialPixels(const QImage& image, int material)
{
    const TSColors& colors = ColorOptions::instance().colors;
    const double c[3] = {double(colors.getMaterialColor(material, 0)), double(colors.getMaterialColor(material, 1)),
                         double(colors.getMaterialColor(material, 2))};
    const double cn = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const double q[3] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p))};
            const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            if (qn < 60.0)
                continue;
            count += (q[0] * c[0] + q[1] * c[1] + q[2] * c[2]) / (qn * cn) > 0.995;
        }
    return count;
}

class View3DFrameWindowTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs windows on an X display (run with -platform xcb under xvfb-run)";
        DefaultsProjectTest::SetUp();
        // The colour options are made once per process from the settings of
        // that moment: a test before this one may have made them without
        // defaults, all black with no scheme. The program loads its settings
        // before any view asks; these tests count pixels in their colours.
        ColorOptions::instance().readFrom(SettingsStore::instance().current);
        m_previousBoxes = MessageBoxHost::instance();
        MessageBoxHost::install(&m_boxes);
        qtWarnings().clear();
        m_previousHandler = qInstallMessageHandler(keepWarning);
        m_started = true;
        Config::instance().setMode(true, true);
        addFrameworkCommands();
        addGeneralCommands();
        addViewCommands();
        ConstituentMaterialsHost::install(&TS::instance());
        ViewHost::install(&m_views);
        TS::instance().deleteVG();

        m_built.reset(createMainWindow());
        window = qobject_cast<MainWnd*>(m_built.get());
        ASSERT_NE(window, nullptr);
        m_drawables = std::make_unique<ViewDrawables3D>();
        m_session = std::make_unique<SessionMacro>();
        m_session->setCommandRunner([](Cmd& cmd) { return Cmd::runInGui(cmd, true, QString()); });
        QObject::connect(m_session.get(), &SessionMacro::undoEnabledChanged, window, &MainWnd::setUndoEnabled);
        window->resize(1100, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        view = GLWidget::existingInstance();
        ASSERT_NE(view, nullptr);
        // The ray caster draws the structure. It is made once per process and
        // joins the view of its time: a window of an earlier test took that
        // view along.
        RcInterface* rc = RcInterface::instance();
        if (view->volumeDrawable() != rc) {
            delete rc;
            RcInterface::instance();
        }
        ASSERT_NE(view->volumeDrawable(), nullptr);
    }
    void TearDown() override
    {
        if (!m_started)
            return;
        m_session.reset();
        setProgramMainWindow(nullptr);
        m_drawables.reset();
        m_built.reset();
        clearModulePanels();
        clearViewControlPages();
        TS::instance().deleteVG();
        ViewHost::install(nullptr);
        ConstituentMaterialsHost::install(nullptr);
        MessageBoxHost::install(m_previousBoxes);
        qInstallMessageHandler(m_previousHandler);
        Config::instance().setMode(false, false);
    }

    // A pore domain with a centred box of one material.
    void writeBox(const QString& name, int n, int material)
    {
        VG vg;
        vg.resize(n, n, n);
        const auto inside = [n](int i) { return i >= n / 4 && i < 3 * n / 4; };
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    vg.set(x, y, z, inside(x) && inside(y) && inside(z) ? material : 0);
        vg.gatherStatistics();
        VolumeFileTST tst(project + QLatin1Char('/') + name);
        tst.setConstituentMaterials(materials());
        ASSERT_TRUE(tst.writeStructure(vg, 1e-6));
    }

    // An analytic sphere of one material in the middle of a cube.
    void writeSphere(const QString& name, int n, int material)
    {
        Domain domain;
        domain.setByVoxelNumber(Vec3<double>(0, 0, 0), n, n, n, 1e-6, {false, false, false});
        SphereTAD sphere(Vec3<double>(n * 0.5e-6, n * 0.5e-6, n * 0.5e-6), n * 0.3e-6);
        const VolumeFileTST::MaterialList list = materials();
        QString error;
        ASSERT_TRUE(writeTadFileWithObjects(project + QLatin1Char('/') + name, Release2017, error, domain, {&sphere},
                                            {material}, std::vector<ConstituentMaterial>(list.begin(), list.end())))
            << error.toStdString();
    }

    static VolumeFileTST::MaterialList materials()
    {
        VolumeFileTST::MaterialList list;
        list[0].setPore();
        for (std::size_t i = 1; i < list.size(); ++i)
            list[i].setManualSolid();
        return list;
    }

    // Another window over the view: the progress window stays up a moment
    // after a run's last step, and a grab then shows it instead.
    bool viewCovered() const
    {
        const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window && top->isVisible() && top->frameGeometry().intersects(area))
                return true;
        return false;
    }

    // The 3D view as the screen shows it once the events after a change are
    // handled, no other window lies over it and at least one frame has been
    // drawn since.
    QImage nextFrame()
    {
        for (int i = 0; i < 100 && viewCovered(); ++i)
            QTest::qWait(20);
        EXPECT_FALSE(viewCovered()) << "a window over the 3D view";
        int frames = 0;
        const QMetaObject::Connection counting =
            QObject::connect(view, &QOpenGLWidget::frameSwapped, [&frames] { ++frames; });
        for (int i = 0; i < 100 && frames < 2; ++i)
            QTest::qWait(20);
        QObject::disconnect(counting);
        QTest::qWait(50);
        const QPoint corner = view->mapTo(window, QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), corner.x(), corner.y(), view->width(), view->height())
            .toImage();
    }

    MainWnd* window = nullptr;
    GLWidget* view = nullptr;
    RecordingBoxes m_boxes;

private:
    MessageBoxHost* m_previousBoxes = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    bool m_started = false;
    AppViewHost m_views;
    std::unique_ptr<QWidget> m_built;
    std::unique_ptr<ViewDrawables3D> m_drawables;
    std::unique_ptr<SessionMacro> m_session;
};

// Enough pixels of a material for the structure's faces, and the most its
// colour takes elsewhere (the axis triad is drawn in red, green and blue).
constexpr int facePixels = 2000;
constexpr int strayPixels = 1000;

// Each structure renderer of the window: the ray caster (chosen at start)
// and the voxel faces.
TEST_F(View3DFrameWindowTest, NextFrameShowsTheStructureThatReplacedTheShownOne)
{
    writeBox(QStringLiteral("first.tst"), 40, 1);
    writeSphere(QStringLiteral("second.tad"), 30, 2);
    writeBox(QStringLiteral("third.tst"), 32, 3);
    RenderGroup& structure = Renderer3D::instance().structure;
    const QString chosen = structure.renderer().value();

    for (const QString& renderer : {chosen, QStringLiteral("SurfaceRenderer")}) {
        SCOPED_TRACE(renderer.toStdString());
        structure.setRenderer(renderer);
        window->show3DViewAction()->trigger();
        ASSERT_TRUE(window->loadTstFile(project + QStringLiteral("/first.tst")));
        QImage frame = nextFrame();
        EXPECT_GT(materialPixels(frame, 1), facePixels) << "first load";

        ASSERT_TRUE(window->loadTadFile(project + QStringLiteral("/second.tad")));
        ASSERT_NE(TS::instance().getVG(), nullptr);
        frame = nextFrame();
        EXPECT_GT(materialPixels(frame, 2), facePixels) << "second load";
        EXPECT_LT(materialPixels(frame, 1), strayPixels) << "second load";

        ASSERT_TRUE(window->undoAction()->isEnabled());
        window->undoAction()->trigger();
        frame = nextFrame();
        EXPECT_GT(materialPixels(frame, 1), facePixels) << "undo";
        EXPECT_LT(materialPixels(frame, 2), strayPixels) << "undo";

        window->show2DViewAction()->trigger();
        ASSERT_TRUE(window->loadTstFile(project + QStringLiteral("/third.tst")));
        QTest::qWait(100);
        window->show3DViewAction()->trigger();
        frame = nextFrame();
        EXPECT_GT(materialPixels(frame, 3), facePixels) << "load in 2D, then 3D";
        EXPECT_LT(materialPixels(frame, 1), strayPixels) << "load in 2D, then 3D";
    }
    structure.setRenderer(chosen);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.toStdString();
    EXPECT_TRUE(qtWarnings().isEmpty()) << qtWarnings().join('\n').toStdString();
}

// From a fresh window, which shows the 2D view as after start-up.
TEST_F(View3DFrameWindowTest, Save3dImageRightAfterLoadFileInOneMacroShowsTheStructure)
{
    writeBox(QStringLiteral("first.tst"), 40, 1);
    put(project + QStringLiteral("/save.tmc"),
        "<Header>\n  Release 2017\n</Header>\n<Macro>\n"
        "Tessaro:LoadFile {\n  FileName first.tst\n}\n"
        "Tessaro:Save3dImage {\n  FileName view3d.png\n  <Resolution>\n    Mode FIXED\n    Width 400\n"
        "    Height 300\n  </Resolution>\n}\n"
        "</Macro>\n");
    window->executeMacroAction()->trigger();
    MacroExeDialog* dialog = window->macroExeDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->loadMacro(project + QStringLiteral("/save.tmc"));
    ASSERT_NE(dialog->queue(), nullptr) << m_boxes.shown.toStdString();
    dialog->run();
    EXPECT_EQ(dialog->queue()->currentIndex(), dialog->queue()->size()) << m_boxes.shown.toStdString();
    const QImage image(project + QStringLiteral("/view3d.png"));
    ASSERT_EQ(image.size(), QSize(400, 300));
    EXPECT_GT(materialPixels(image, 1), facePixels / 2);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.toStdString();
    EXPECT_TRUE(qtWarnings().isEmpty()) << qtWarnings().join('\n').toStdString();
}

// The dark grey pixels (all channels below 128, nearly equal) of a picture's
// rectangle, cropped to their bounding box; rows of 0 and 1. The colours of
// a colour strip are not grey.
std::vector<std::vector<int>> darkMask(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    int left = inside.right() + 1, right = inside.left() - 1, top = inside.bottom() + 1, bottom = inside.top() - 1;
    const auto dark = [&image](int x, int y) {
        const QRgb p = image.pixel(x, y);
        const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
        const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
        return high < 128 && high - low < 48;
    };
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (dark(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    std::vector<std::vector<int>> mask;
    for (int y = top; y <= bottom; ++y) {
        mask.emplace_back();
        for (int x = left; x <= right; ++x)
            mask.back().push_back(dark(x, y) ? 1 : 0);
    }
    return mask;
}

// Pixels both masks hold over pixels either holds, at the best shift of up to
// two pixels between them (two renderings of one text may start a row or a
// column apart): 1 for the same glyphs, far less for sheared ones.
double overlap(const std::vector<std::vector<int>>& a, const std::vector<std::vector<int>>& b)
{
    const auto at = [](const std::vector<std::vector<int>>& m, int y, int x) {
        return y >= 0 && x >= 0 && std::size_t(y) < m.size() && std::size_t(x) < m[std::size_t(y)].size()
                   ? m[std::size_t(y)][std::size_t(x)]
                   : 0;
    };
    int rows = int(std::max(a.size(), b.size()));
    int columns = 0;
    for (const auto& row : a)
        columns = std::max(columns, int(row.size()));
    for (const auto& row : b)
        columns = std::max(columns, int(row.size()));
    double best = 0.0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            int both = 0, either = 0;
            for (int y = -2; y < rows + 2; ++y)
                for (int x = -2; x < columns + 2; ++x) {
                    both += at(a, y, x) & at(b, y + dy, x + dx);
                    either += at(a, y, x) | at(b, y + dy, x + dx);
                }
            if (either > 0)
                best = std::max(best, double(both) / either);
        }
    return best;
}

// The mask of a text drawn by QPainter in Verdana at a point size, at a
// resolution of dpi.
std::vector<std::vector<int>> textMask(const QString& text, float pointSize, int dpi)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(pointSize);
    QImage reference(600, 100, QImage::Format_RGB32);
    reference.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    reference.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    reference.fill(Qt::white);
    {
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(10, 60), text);
    }
    return darkMask(reference, reference.rect());
}

// The colour bar's title in the picture of the 3D view (horizontal bar at the
// bottom, black texts) against the same text drawn by QPainter in the same
// font: the title's band runs from the bar's top y1 = 0.85 down by one text
// height to the strip, from x1 = 0.5 - S / 2 on.
double titleOverlap(const QImage& picture, const QString& title, float pointSize, int dpi, float stretch,
                    float textHeight)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(pointSize);
    QImage measure(1, 1, QImage::Format_RGB32);
    measure.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    measure.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    const int W = picture.width();
    const int H = picture.height();
    const int width = int(QFontMetricsF(font, &measure).horizontalAdvance(title)) + 4;
    const int top = int(H * 0.85f) - 1;
    const int bottom = int(H * (0.85f + textHeight)) + 3;
    const QRect band(int(W * (0.5f - stretch / 2)) - 1, top, width, bottom - top + 1);
    return overlap(darkMask(picture, band), textMask(title, pointSize, dpi));
}

// A range text of the horizontal bar at the bottom: right of the strip's end
// x2 = 0.5 + S / 2, in the row'th text row from the bar's top y1 = 0.85, up
// to the panel's outline 1.1 widths of the max text further right.
double rangeOverlap(const QImage& picture, int row, const QString& text, const QString& maxText, float pointSize,
                    int dpi, float stretch, float textHeight)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(pointSize);
    QImage measure(1, 1, QImage::Format_RGB32);
    measure.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    measure.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    const double maxWidth = QFontMetricsF(font, &measure).horizontalAdvance(maxText);
    const int W = picture.width();
    const int H = picture.height();
    const int top = int(H * (0.85f + row * textHeight)) - 1;
    const int bottom = int(H * (0.85f + (row + 1) * textHeight)) + 1;
    const int left = int(W * (0.5f + stretch / 2)) + 2;
    const int right = int(W * (0.5f + stretch / 2) + 1.1 * maxWidth + 0.0025 * W);
    return overlap(darkMask(picture, QRect(QPoint(left, top), QPoint(right, bottom))), textMask(text, pointSize, dpi));
}

// The colour bar of the volume renderer's field: its title as the screen and
// a saved image (as every video frame) show it. A pixel
// alignment left at 1 by an upload before the texts makes every glyph of odd
// width sheared.
TEST_F(View3DFrameWindowTest, ColourBarTextsAreTheGlyphsOfTheirFont)
{
    writeBox(QStringLiteral("bar.tst"), 16, 1);
    window->show3DViewAction()->trigger();
    ASSERT_TRUE(window->loadTstFile(project + QStringLiteral("/bar.tst")));
    auto field = std::make_unique<VolumeField>(16, 16, 16, VolumeField::CENTERED);
    for (int i = 0; i < 16 * 16 * 16; ++i)
        field->values[std::size_t(i)] = float(i % 16);
    field->setName(QStringLiteral("Pressure"));
    field->setUnit(QStringLiteral("Pa"));
    field->updateRange();
    field->computeDisplayRange();
    TS::instance().setVolumeField(std::move(field), 0);
    Renderer3D& groups = Renderer3D::instance();
    groups.isosurface().colorField.set(QStringLiteral("Pressure"));
    groups.colorBar.color.set(std::vector<int>{0, 0, 0});
    groups.colorBar.align.set(3);
    groups.colorBar.shown().set(true);
    const float stretch = groups.colorBar.stretch.value();
    const float h = float(groups.colorBar.textSize.value()) * 0.003f;
    const QString title = QStringLiteral("Pressure [Pa]");

    const QImage frame = nextFrame();
    const float pointSize = view->getCamera().fontSizeFor(h);
    const int dpi = view->logicalDpiY();
    EXPECT_GT(titleOverlap(frame, title, pointSize, dpi, stretch, h), 0.85) << "in the window";
    // A saved image of the view's size uses the same font size.
    ResolutionSettings same;
    same.mode = ResolutionSettings::Fixed;
    same.fixedWidth = frame.width();
    same.fixedHeight = frame.height();
    const QImage saved = view->renderImage(same, false);
    EXPECT_GT(titleOverlap(saved, title, pointSize, dpi, stretch, h), 0.85) << "in a saved image";
    // And the screen after it.
    EXPECT_GT(titleOverlap(nextFrame(), title, pointSize, dpi, stretch, h), 0.85) << "in the window again";
    groups.colorBar.shown().set(false);
    groups.isosurface().colorField.set(QString());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.toStdString();
}

// A field whose values are not 0..1, such as a flow velocity: the bar's
// min and max are the values the drawn colours stand for, the field's
// display range, not the colour map's relative ends.
TEST_F(View3DFrameWindowTest, ColourBarShowsTheRangeOfTheDrawnField)
{
    writeBox(QStringLiteral("flow.tst"), 16, 1);
    window->show3DViewAction()->trigger();
    ASSERT_TRUE(window->loadTstFile(project + QStringLiteral("/flow.tst")));
    auto field = std::make_unique<VolumeField>(16, 16, 16, VolumeField::CENTERED);
    for (int i = 0; i < 16 * 16 * 16; ++i)
        field->values[std::size_t(i)] = -1.52e-5f + float(i % 16) / 15.0f * (7.65e-4f + 1.52e-5f);
    field->setName(QStringLiteral("Velocity"));
    field->setUnit(QStringLiteral("m/s"));
    field->updateRange();
    field->computeDisplayRange();
    const QString minText = QStringLiteral("min: ") + QString::number(double(field->displayMin), 'e', 2);
    const QString maxText = QStringLiteral("max: ") + QString::number(double(field->displayMax), 'e', 2);
    ASSERT_NE(minText, QStringLiteral("min: 0.00e+00"));
    ASSERT_NE(maxText, QStringLiteral("max: 1.00e+00"));
    TS::instance().setVolumeField(std::move(field), 0);
    Renderer3D& groups = Renderer3D::instance();
    groups.isosurface().colorField.set(QStringLiteral("Velocity"));
    groups.isosurface().clipField.set(QStringLiteral("Velocity"));
    groups.colorBar.color.set(std::vector<int>{0, 0, 0});
    groups.colorBar.align.set(3);
    groups.colorBar.shown().set(true);
    const float stretch = groups.colorBar.stretch.value();
    const float h = float(groups.colorBar.textSize.value()) * 0.003f;

    const QImage frame = nextFrame();
    const float pointSize = view->getCamera().fontSizeFor(h);
    const int dpi = view->logicalDpiY();
    const auto shown = [&](int row, const QString& text) {
        return rangeOverlap(frame, row, text, maxText, pointSize, dpi, stretch, h);
    };
    // The min row's band also cuts the glyphs' tops at the panel's outline:
    // a lower bar than the title's, and the relative ends compared beside.
    EXPECT_GT(shown(0, minText), 0.7) << minText.toStdString();
    EXPECT_GT(shown(1, maxText), 0.7) << maxText.toStdString();
    EXPECT_GT(shown(0, minText), shown(0, QStringLiteral("min: 0.00e+00")) + 0.15);
    EXPECT_GT(shown(1, maxText), shown(1, QStringLiteral("max: 1.00e+00")) + 0.15);

    // A square video frame: the panel of the bar and its range texts ends
    // inside the picture, its right outline a dark column of the panel's
    // height (the bar moves left for it).
    ResolutionSettings square;
    square.mode = ResolutionSettings::Fixed;
    square.fixedWidth = 320;
    square.fixedHeight = 320;
    const QImage small = view->renderImage(square, false);
    ASSERT_EQ(small.size(), QSize(320, 320));
    const int top = int(320 * 0.85f) + 1;
    const int bottom = int(320 * (0.85f + 3.5f * h)) - 1;
    const auto darkColumn = [&small, top, bottom](int x) {
        for (int y = top; y <= bottom; ++y) {
            const QRgb p = small.pixel(x, y);
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) >= 128)
                return false;
        }
        return true;
    };
    int outline = -1;
    for (int x = 319; x > 160 && outline < 0; --x)
        if (darkColumn(x))
            outline = x;
    EXPECT_GT(outline, 160) << "no right outline of the bar's panel in the frame";
    groups.colorBar.shown().set(false);
    groups.isosurface().colorField.set(QString());
    groups.isosurface().clipField.set(QString());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.toStdString();
}

// The pixels of a picture in the blue to green part of the volume
// renderer's colour map: neither the red of material 1 nor grey.
int coolPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) < 90 && std::max(qGreen(p), qBlue(p)) > 150;
        }
    return count;
}

// A result loaded into the core, as Load Results installs its fields: the
// volume renderer colours and clips by it at once, so the next frame shows
// the field's colours without a pick in the Results page.
TEST_F(View3DFrameWindowTest, LoadedFieldIsDrawnWithoutFurtherClicks)
{
    writeBox(QStringLiteral("flow.tst"), 16, 1);
    window->show3DViewAction()->trigger();
    ASSERT_TRUE(window->loadTstFile(project + QStringLiteral("/flow.tst")));
    ASSERT_LT(coolPixels(nextFrame()), strayPixels);
    auto field = std::make_unique<VolumeField>(16, 16, 16, VolumeField::CENTERED);
    for (int i = 0; i < 16 * 16 * 16; ++i)
        field->values[std::size_t(i)] = float(i % 16) * 5e-5f;
    field->setName(QStringLiteral("Velocity"));
    field->setUnit(QStringLiteral("m/s"));
    field->updateRange();
    field->computeDisplayRange();
    TS::instance().setVolumeField(std::move(field), 0);
    EXPECT_EQ(Renderer3D::instance().isosurface().colorField.value(), QStringLiteral("Velocity"));
    EXPECT_EQ(Renderer3D::instance().isosurface().clipField.value(), QStringLiteral("Velocity"));
    EXPECT_GT(coolPixels(nextFrame()), facePixels);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.toStdString();
}

// A flow result with its pressure and a stress result, loaded as Load
// Results installs them: each vector and tensor renderer already holds the
// fields when the user switches it on, and its menu entry can be checked.
TEST_F(View3DFrameWindowTest, LoadedVectorAndTensorFieldsReachTheirRenderers)
{
    writeBox(QStringLiteral("flow.tst"), 8, 1);
    ASSERT_TRUE(window->loadTstFile(project + QStringLiteral("/flow.tst")));
    const auto install = [](const QString& name, int component, int slot) {
        auto field = std::make_unique<VolumeField>(8, 8, 8, VolumeField::CENTERED);
        field->fill(float(component + 1));
        field->setName(name);
        field->setComponent(component);
        field->setMainDirection(component >= 1 && component <= 3 ? 0 : -1);
        field->updateRange();
        field->computeDisplayRange();
        TS::instance().setVolumeField(std::move(field), slot);
    };
    const char* entries[] = {"Streamlines", "Schlieren (LIC)", "Arrow Field", "Tensor Field"};
    for (const char* entry : entries)
        EXPECT_FALSE(window->action(QString::fromLatin1(entry))->isEnabled()) << entry;

    install(QStringLiteral("VelocityX"), 1, 0);
    install(QStringLiteral("VelocityY"), 2, 1);
    install(QStringLiteral("VelocityZ"), 3, 2);
    install(QStringLiteral("Pressure"), 4, 3);
    const char* stress[] = {"StressXX", "StressYY", "StressZZ", "StressYZ", "StressXZ", "StressXY"};
    for (int i = 0; i < 6; ++i)
        install(QString::fromLatin1(stress[i]), 5 + i, 4 + i);

    Renderer3D& view3D = Renderer3D::instance();
    const struct
    {
        const char* what;
        VarField& field;
        const char* name;
    } choices[] = {
        {"streamline velocity", view3D.streamline.velocity, "Velocity"},
        {"streamline colour", view3D.streamline.colorField, "Pressure"},
        {"LIC velocity", view3D.lic.velocity, "Velocity"},
        {"LIC colour", view3D.lic.colorField, "Pressure"},
        {"arrow direction", view3D.arrow.direction, "Velocity"},
        {"arrow length", view3D.arrow.lengthField, "Pressure"},
        {"arrow colour", view3D.arrow.colorField, "Pressure"},
        {"3D tensor", view3D.tensor.direction, "Stress"},
        {"2D tensor", Renderer2D::instance().tensorRenderer().direction, "Stress"},
    };
    for (const auto& choice : choices)
        EXPECT_EQ(choice.field.value(), QString::fromLatin1(choice.name)) << choice.what;
    for (const char* entry : entries) {
        QAction* action = window->action(QString::fromLatin1(entry));
        EXPECT_TRUE(action->isEnabled()) << entry;
    }

    // Without the fields the entries close again; streamlines are switched off.
    window->action(QStringLiteral("Streamlines"))->setChecked(true);
    TS::instance().clearVolumeFields();
    for (const char* entry : entries)
        EXPECT_FALSE(window->action(QString::fromLatin1(entry))->isEnabled()) << entry;
    EXPECT_FALSE(window->action(QStringLiteral("Streamlines"))->isChecked());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.toStdString();
}

// Pixels that differ between two pictures of one size.
int changedPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// Switching a loaded flow's arrows or convolution slice on in the View menu
// shows it in the next frame, and switching it off takes it away again,
// without a mouse move over the view.
TEST_F(View3DFrameWindowTest, ViewMenuObjectsShowAndHideInTheNextFrame)
{
    writeBox(QStringLiteral("flow.tst"), 16, 1);
    window->show3DViewAction()->trigger();
    ASSERT_TRUE(window->loadTstFile(project + QStringLiteral("/flow.tst")));
    const auto install = [](const QString& name, int component, int slot) {
        auto field = std::make_unique<VolumeField>(16, 16, 16, VolumeField::CENTERED);
        for (int i = 0; i < 16 * 16 * 16; ++i)
            field->values[std::size_t(i)] =
                component == 1 ? 1.0f : component == 4 ? float(i % 16) : 0.1f * float((i / 16) % 16);
        field->setName(name);
        field->setComponent(component);
        field->setMainDirection(component >= 1 && component <= 3 ? 0 : -1);
        field->updateRange();
        field->computeDisplayRange();
        TS::instance().setVolumeField(std::move(field), slot);
    };
    install(QStringLiteral("VelocityX"), 1, 0);
    install(QStringLiteral("VelocityY"), 2, 1);
    install(QStringLiteral("VelocityZ"), 3, 2);
    install(QStringLiteral("Pressure"), 4, 3);
    window->action(QStringLiteral("Results"))->setChecked(false);
    const QImage plain = nextFrame();
    for (const char* entry : {"Arrow Field", "Schlieren (LIC)"}) {
        QAction* action = window->action(QString::fromLatin1(entry));
        ASSERT_TRUE(action->isEnabled()) << entry;
        action->setChecked(true);
        EXPECT_GT(changedPixels(plain, nextFrame()), facePixels / 4) << entry;
        action->setChecked(false);
        EXPECT_LT(changedPixels(plain, nextFrame()), facePixels / 20) << entry;
    }
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.toStdString();
}

// A rotation video renders its frames at the video's size, which here has
// another aspect ratio than the view, so the view takes that size while it
// records: afterwards it draws the structure at its own size again, without
// a resize of the window.
TEST_F(View3DFrameWindowTest, ViewDrawsTheStructureAgainAfterARotationVideo)
{
    writeBox(QStringLiteral("turn.tst"), 16, 1);
    window->show3DViewAction()->trigger();
    ASSERT_TRUE(window->loadTstFile(project + QStringLiteral("/turn.tst")));
    const QImage before = nextFrame();
    ASSERT_GT(materialPixels(before, 1), facePixels);
    const QRect viewport = view->viewport();
    // A saved image of another size draws its tiles with the widget's
    // context, and the widget may be painted meanwhile: its next frame is
    // its own again.
    ResolutionSettings small;
    small.mode = ResolutionSettings::Fixed;
    small.fixedWidth = 64;
    small.fixedHeight = 64;
    EXPECT_EQ(view->renderImage(small, false).size(), QSize(64, 64));
    EXPECT_GT(materialPixels(nextFrame(), 1), materialPixels(before, 1) * 9 / 10) << "after a saved image";
    SettingsMap& current = SettingsStore::instance().current;
    current.remove(QStringLiteral("Emitrex:ExportMPGCmd"));
    current.setPrefix(QStringLiteral("Emitrex:ExportMPGCmd"));
    ASSERT_TRUE(current.readString(QStringLiteral("FileName turn.mp4\nVideoMode 3\nRepeatFrames 1\nVideoQuality 0\n"
                                                  "QualityPattern I\nMode3D 3\nRotationAxis 0,0,1\nWidth 16\n"
                                                  "Height 16\nKeepImages false\n")));
    // The view as the video dialog hands it over: its whole present state.
    const bool allKeys = writeAllViewKeys;
    writeAllViewKeys = true;
    current.push(QStringLiteral("RendererData"));
    Renderer3D::instance().write(current);
    current.pop(1);
    writeAllViewKeys = allKeys;
    current.resetPrefix();
    // The session macro records what runs: it needs the command by name.
    static const CmdTableEntry rotation[] = {
        {"Emitrex:ExportMPGCmd", [] { return static_cast<Cmd*>(new ExportMPGCmd); }, false}};
    addCommandTable(rotation, std::size(rotation));
    // The turn is cancelled once its frames have started: the view is put
    // back on that way as on every other, and no encoder is needed.
    ProgressData& progress = ProgressData::instance();
    const QMetaObject::Connection cancelling = QObject::connect(&progress, &ProgressData::changed, [&progress] {
        for (int i = 0; i < progress.levelCount(); ++i)
            if (progress.level(i).title == QLatin1String("Frame export"))
                progress.requestCancel();
    });
    ExportMPGCmd video;
    EXPECT_TRUE(Cmd::runInGui(video, true, QStringLiteral("Emitrex"))) << video.getErrorMessage().toStdString();
    QObject::disconnect(cancelling);
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/turn.mp4")));
    EXPECT_EQ(view->viewport(), viewport);
    EXPECT_GT(materialPixels(nextFrame(), 1), materialPixels(before, 1) * 9 / 10) << "after the video";
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.toStdString();
}


// Cancels the frame production once it has begun, so that a video test needs
// no encoder: the view is put back on that way out as on every other.
class CancelFrames
{
public:
    CancelFrames()
    {
        ProgressData& progress = ProgressData::instance();
        m_connection = QObject::connect(&progress, &ProgressData::changed, [&progress] {
            for (int i = 0; i < progress.levelCount(); ++i)
                if (progress.level(i).title == QLatin1String("Frame export"))
                    progress.requestCancel();
        });
    }
    ~CancelFrames() { QObject::disconnect(m_connection); }
    CancelFrames(const CancelFrames&) = delete;
    CancelFrames& operator=(const CancelFrames&) = delete;

private:
    QMetaObject::Connection m_connection;
};

// Answers the frame-count question of a particle or streamlet movie.
void answerFrameCount(int count, const std::function<void()>& action)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [count] {
        if (auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()); prompt && prompt->isVisible()) {
            prompt->setIntValue(count);
            prompt->accept();
        }
    });
    poll.start(10);
    action();
}

// The video dialogs set the view's frame to the video's aspect ratio while
// they are open, and the commands render at the video's size behind the
// module's start page: whichever road made the video, the view draws the
// structure at its own size afterwards.
class VideoRoadTest : public View3DFrameWindowTest
{
protected:
    void SetUp() override
    {
        View3DFrameWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addVideoCommands();
        // A stand-in encoder: the roads are about the view, not the video.
        const QString bin = project + QStringLiteral("/bin");
        QDir().mkpath(bin);
        put(bin + QStringLiteral("/ffmpeg"), "#!/usr/bin/env bash\nprintf video > \"${@: -1}\"\n");
        QFile::setPermissions(bin + QStringLiteral("/ffmpeg"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit() + ':' + m_path);
        writeBox(QStringLiteral("turn.tst"), 16, 1);
        window->show3DViewAction()->trigger();
        ASSERT_TRUE(window->loadTstFile(project + QStringLiteral("/turn.tst")));
        before = nextFrame();
        ASSERT_GT(materialPixels(before, 1), facePixels);
        files.answers = {project + QStringLiteral("/turn.mp4")};
    }
    void TearDown() override
    {
        if (!m_path.isNull())
            qputenv("PATH", m_path);
        ParticleVis::ParticlesState::instance().clear();
        View3DFrameWindowTest::TearDown();
    }

    // The old dialog as the window shows it, set to a square MP4 video.
    VideoDialog* oldDialog(int videoMode)
    {
        VideoDialog* dialog = window->videoDialog();
        window->saveVideoAs();
        dialog->videoModeBox->setCurrentIndex(videoMode);
        dialog->formatBox->setCurrentIndex(1);
        dialog->resolutionBox->setCurrentIndex(0);
        return dialog;
    }

    void expectViewDrawn(const QString& video)
    {
        if (!video.isEmpty()) {
            EXPECT_EQ(QFileInfo(project + QLatin1Char('/') + video).size(), 5) << m_boxes.shown.toStdString();
        }
        const QImage after = nextFrame();
        EXPECT_EQ(after.size(), before.size());
        EXPECT_GT(materialPixels(after, 1), materialPixels(before, 1) * 9 / 10) << "after the video";
        EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.toStdString();
    }

    QImage before;
    testing::ScriptedFileDialogs files;

private:
    QByteArray m_path;
};

TEST_F(VideoRoadTest, OldDialogsRotationVideo)
{
    VideoDialog* dialog = oldDialog(0);
    dialog->rotationModeBox->setCurrentIndex(3);
    {
        const CancelFrames cancel;
        dialog->createButton->click();
    }
    EXPECT_FALSE(dialog->isVisible());
    // Cancelled once the frames began: no video, the view put back all the same.
    expectViewDrawn(QString());
}

TEST_F(VideoRoadTest, OldDialogsKeyFrameVideo)
{
    VideoDialog* dialog = oldDialog(1);
    dialog->recordButton->click();
    dialog->recordButton->click();
    ASSERT_EQ(dialog->frameTable->rowCount(), 1);
    dialog->frameTable->item(0, 0)->setText(QStringLiteral("3"));
    dialog->createButton->click();
    EXPECT_FALSE(dialog->isVisible());
    expectViewDrawn(QStringLiteral("turn.mp4"));
}

TEST_F(VideoRoadTest, NewDialogsKeyFrameVideo)
{
    window->ShowVideoDialog2016();
    VideoDialog2016* dialog = window->videoDialog2016();
    ASSERT_NE(dialog, nullptr);
    // A full turn about z in a few frames, whatever the stored dialog held.
    dialog->clearAll();
    dialog->ZRotation_PreDef();
    dialog->keyframes.last()->setTime(4);
    QTimer::singleShot(0, qApp, [] {
        if (auto* create = qobject_cast<CreateVideoDialog*>(QApplication::activeModalWidget())) {
            create->formatBox->setCurrentIndex(1);
            create->resolutionBox->setCurrentIndex(0);
            create->CreateVideo();
        }
    });
    dialog->generateVideo();
    dialog->close();
    expectViewDrawn(QStringLiteral("turn.mp4"));
}

TEST_F(VideoRoadTest, ParticleMovie)
{
    ParticleVis::ParticlesState& particles = ParticleVis::ParticlesState::instance();
    ParticleVis::ParticleBatch batch;
    batch.startTime = 0.0;
    batch.endTime = batch.shortEndTime = 1.0;
    particles.batches.push_back(batch);
    particles.enabled = true;
    VideoDialog* dialog = oldDialog(0);
    ASSERT_EQ(dialog->rotationModeBox->itemText(5), QStringLiteral("Particles"));
    dialog->rotationModeBox->setCurrentIndex(5);
    answerFrameCount(10, [dialog] { dialog->createButton->click(); });
    EXPECT_FALSE(dialog->isVisible());
    expectViewDrawn(QStringLiteral("turn.mp4"));
}

TEST_F(VideoRoadTest, StreamletMovie)
{
    // The movie as the dialog's Create Video starts it once the display
    // offers streamlets.
    VideoDialog* dialog = oldDialog(0);
    answerFrameCount(10, [dialog, this] { dialog->createStreamletVideo(project + QStringLiteral("/turn.mp4"), false); });
    dialog->closeWindow();
    expectViewDrawn(QStringLiteral("turn.mp4"));
}

}  // namespace
}  // namespace tessaro
