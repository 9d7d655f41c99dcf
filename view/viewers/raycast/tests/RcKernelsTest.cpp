/*
 * Exercises the ray-cast kernels, the interface that hands them to the renderer, and their control
 * pages, mostly through process-wide singletons: TS for the structure and fields, ColorOptions for
 * colours and visibility, RcInterface for the live kernels. A typical test loads a structure or
 * field, sets kernel variables, calls prepare, generate or updateVolume, and then compares label
 * words, node values, ray hits or scene lists with figures worked out by hand. The singletons
 * outlive a test, so the fixture resets visibility, shown flags and resolution values, and several
 * tests put further variables back themselves. Tests that need a kernel without history build a
 * local one, passed the TS instance where it has to see loaded fields.
 */
#include "app/core/TS.h"
#include "core/resources/BuiltinDefaults.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "gui/dialogs/TSDialog.h"
#include "gui/inputs/MultiMaterialIDInput.h"
#include "gui/widgets/EditDoubleSliderBox.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "gui/widgets/LineRangeSlider.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/raycaster/SRBitField.h"
#include "view/raycaster/SRRectilinearGrid.h"
#include "view/raycaster/SRRenderer.h"
#include "view/raycaster/SRScalarsField.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/raycast/RcIsovalueKernel.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/RcVGKernel.h"
#include "view/viewers/raycast/RcVGMultiSmoothKernel.h"
#include "view/viewers/raycast/RcVGSmoothKernel.h"
#include "view/viewers/raycast/drawable/RcInterface.h"
#include "view/viewers/raycast/pages/RcViewControl.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QStandardItem>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace tessaro {
namespace {

// A 3 x 2 x 2 structure whose voxel v holds material v mod 16 ... 11, so
// rows share words and the count is not a multiple of 8.
void loadStructure()
{
    // Twelve voxels, so v % 12 is v itself: materials 0 to 11 occur once each and 12 to 15 not at
    // all. Tests that count grids or relabel single materials rely on this.
    TS::instance().createEmptyStructure(3, 2, 2, 1e-6);
    VG* vg = TS::instance().getVG();
    int v = 0;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x, ++v)
                vg->set(x, y, z, static_cast<unsigned char>(v % 12));
    // Announced by hand once the voxels are written, so that listeners read the finished contents
    // and not the empty structure.
    emit TS::instance().GeometryChanged();
    emit TS::instance().VGChanged();
}

// A plain reference for the kernel's label packing: four bits per label, eight labels per word,
// the first label in the lowest bits. Labels have to lie in 0 to 15, since a larger one would
// spill into its neighbour's bits.
std::vector<std::uint32_t> sequentialPacking(const std::vector<int>& labels)
{
    // Rounds up to whole words: 12 labels take 48 bits, and (48 + 31) / 32 gives 2. The zero fill
    // matters twice: the loop only ORs bits in, and the unused upper half of the last word has to
    // compare equal.
    std::vector<std::uint32_t> words((labels.size() * 4 + 31) / 32, 0u);
    // Label 9 goes to word 9 / 8 = 1, shifted by 4 * (9 % 8) = 4 bits.
    for (std::size_t v = 0; v < labels.size(); ++v)
        words[v / 8] |= std::uint32_t(labels[v]) << (4 * (v % 8));
    return words;
}

// Puts the shared singletons into a known state around each test. Local kernels need no clean-up
// here, but whatever a test sets on the live ones stays for the next test unless TearDown or the
// test itself resets it.
class RcKernelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As in the program, the renderer is there before the structure.
        RcInterface::instance();
        // Shown before the structure is loaded, so that labels or grids made from its signals
        // start with no material hidden.
        for (int m = 0; m < 16; ++m)
            ColorOptions::instance().visibility.setVisible(m, true);
        loadStructure();
    }
    void TearDown() override
    {
        for (int m = 0; m < 16; ++m)
            ColorOptions::instance().visibility.setVisible(m, true);
        // Fields sit in TS and not in the fixture, so one left behind could be found by name in a
        // later test.
        TS::instance().clearVolumeFields();
        RcInterface* rc = RcInterface::instance();
        // Hides the three live kernels, so that the next test's updateVolume lists just the
        // kernels which that test shows.
        rc->vgKernel.shown().set(false);
        rc->scalarKernel.shown().set(false);
        rc->smoothKernel.shown().set(false);
        // The starting values that the resolution test counts on: its first moved frame has to
        // give a factor of 8.
        rc->lodEnabled = true;
        rc->lodStart = 8;
        rc->lodFactor = 1;
    }
};

// Checks how the ray caster is wired into the program: one instance, drawn by the view outside its
// ordinary list, whose accessor functions return the very kernels that Renderer3D holds. Editing a
// kernel through either route therefore changes the same object.
TEST_F(RcKernelsTest, InstanceIsDrawnAfterTheListAndServesTheLiveKernels)
{
    RcInterface* rc = RcInterface::instance();
    // No structure renderer is chosen before the window picks one.
    EXPECT_FALSE(rc->vgKernel.isShown());
    EXPECT_FALSE(rc->smoothKernel.isShown());
    EXPECT_TRUE(Renderer3D::instance().structure.renderer().value().isEmpty());
    EXPECT_EQ(RcInterface::instance(), rc);
    GLWidget* view = GLWidget::instance();
    const auto& list = view->drawables();
    // Absent from the ordinary list but registered as the volume drawable. Were it in both places,
    // the view would have two routes to drawing it.
    EXPECT_EQ(std::find(list.begin(), list.end(), rc), list.end());
    EXPECT_EQ(view->volumeDrawable(), rc);
    // Addresses are compared and not values, because equal copies would pass a value check and
    // still let the pages edit something that is never drawn.
    EXPECT_EQ(&rcInterfaceVars(), &Renderer3D::instance().isosurface());
    EXPECT_EQ(&rcInterfaceVGVars(), &Renderer3D::instance().raycast);
    EXPECT_EQ(&rcInterfaceSmoothVars(), &Renderer3D::instance().smooth);
    EXPECT_FALSE(rc->depthOverlay);
    // The static setter has to reach two places, the interface's own flag and the renderer's, so
    // both are read back.
    RcInterface::setShadows(true);
    EXPECT_TRUE(rc->shadows);
    EXPECT_TRUE(rc->renderer().shadows());
    RcInterface::setShadows(false);
    EXPECT_FALSE(rc->renderer().shadows());
    RcInterface::setLodEnabled(false);
    EXPECT_FALSE(rc->lodEnabled);
    RcInterface::setLodEnabled(true);
}

// Drives the resolution control without drawing: lodBeforeFrame takes whether the view moved and
// picks the factor, lodAfterFrame takes the frame's time and adapts the factor that the next move
// starts from. The two are called directly, so that times such as 250 and 10 are exact and do not
// depend on the machine.
TEST_F(RcKernelsTest, ResolutionHalvesWhileStillAndAdaptsToFrameTime)
{
    RcInterface* rc = RcInterface::instance();
    rc->lodBeforeFrame(true);
    EXPECT_EQ(rc->lodFactor, 8);
    // Unmoved frames refine from 8 to 4, 2 and 1. The second 1 shows that halving stops there and
    // does not reach 0.
    for (int expected : {4, 2, 1, 1}) {
        rc->lodBeforeFrame(false);
        EXPECT_EQ(rc->lodFactor, expected);
    }
    // A slow frame at the start factor doubles it, every time.
    rc->lodBeforeFrame(true);
    // The last frame was a moved one, so the factor still equals the start value of 8 and the slow
    // time counts against it.
    rc->lodAfterFrame(250);
    EXPECT_EQ(rc->lodStart, 16);
    // Brought level with the new start value by hand, because no moved frame ran in between and
    // the adaptation looks at frames drawn at the start factor.
    rc->lodFactor = 16;
    rc->lodAfterFrame(250);
    EXPECT_EQ(rc->lodStart, 32);
    // A fast one halves it, not below 1; a frame between keeps it.
    rc->lodStart = 1;
    // Start and current factor are equal again, so the fast frame does count and it is the lower
    // limit that keeps the value at 1.
    rc->lodFactor = 1;
    rc->lodAfterFrame(10);
    EXPECT_EQ(rc->lodStart, 1);
    rc->lodStart = 4;
    rc->lodFactor = 4;
    // A time of 100 lies between the fast 10 and the slow 250, so neither rule applies. The factor
    // stays at 4, which lets the following fast frame halve the start value to 2.
    rc->lodAfterFrame(100);
    EXPECT_EQ(rc->lodStart, 4);
    rc->lodAfterFrame(10);
    EXPECT_EQ(rc->lodStart, 2);
    // Disabled: full resolution and no adaptation.
    rc->lodEnabled = false;
    rc->lodBeforeFrame(true);
    EXPECT_EQ(rc->lodFactor, 1);
    // Start and factor are both 1 and 500 is slower than the 250 that doubled before, so only the
    // disabled flag can keep the value from rising to 2.
    rc->lodStart = 1;
    rc->lodAfterFrame(500);
    EXPECT_EQ(rc->lodStart, 1);
}

// Follows the label words through three visibility states. Label 0 has two meanings: with
// everything visible it is the pore material, and as soon as something is hidden it marks an empty
// voxel. A visible pore then has to borrow the label of a hidden material, which poreCode reports,
// while allSolid tells the field which meaning holds.
TEST_F(RcKernelsTest, LabelsFollowVisibilityAndPackLikeASequentialLoop)
{
    RcVGKernel& kernel = rcInterfaceVGVars();
    kernel.slotVGChanged();
    std::vector<int> ids(12);
    for (int v = 0; v < 12; ++v)
        ids[std::size_t(v)] = v % 12;
    SRBitField* field = kernel.bitField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(kernel.isReady());
    // Nothing is hidden, so the pore needs no borrowed label. Code 0 together with allSolid means
    // that voxels labelled 0 are drawn and not skipped.
    EXPECT_EQ(kernel.poreCode(), 0);
    EXPECT_TRUE(field->allSolid());
    // Comparing whole vectors also checks the word count and the zero bits behind the twelfth
    // label.
    EXPECT_EQ(kernel.labelWords(), sequentialPacking(ids));
    const TSColors& colors = ColorOptions::instance().colors;
    // The table holds four floats per label: red is at 4 * label, opacity at 4 * label + 3, and
    // the 0 to 255 colour bytes are scaled to 0 to 1.
    EXPECT_FLOAT_EQ(kernel.colorTable()[0], colors.getMaterialColor(0, 0) / 255.0f);

    // Material 7 hidden: pore voxels take label 7, material 7 voxels none.
    ColorOptions::instance().visibility.setVisible(7, false);
    field = kernel.bitField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(kernel.poreCode(), 7);
    EXPECT_FALSE(field->allSolid());
    // The expected labels come from the material IDs by a swap: 0 becomes 7 and 7 becomes 0, while
    // the other ten keep their own number.
    std::vector<int> labels = ids;
    for (int& l : labels)
        l = l == 0 ? 7 : (l == 7 ? 0 : l);
    EXPECT_EQ(kernel.labelWords(), sequentialPacking(labels));
    // Entry 7 now serves the pore voxels, so it has to carry the colour and the opacity of
    // material 0, not those of the hidden material 7.
    EXPECT_FLOAT_EQ(kernel.colorTable()[4 * 7 + 1], colors.getMaterialColor(0, 1) / 255.0f);
    EXPECT_FLOAT_EQ(kernel.colorTable()[4 * 7 + 3], float(kernel.transparencies.value()[0]));
    EXPECT_EQ(field->label(0, 0, 0), 7);
    // Voxel 7 is x + 3 * (y + 2 * z) = 1 + 3 * 2, one row into the upper layer.
    EXPECT_EQ(field->label(1, 0, 1), 0);  // voxel 7

    // Pore hidden, all others shown: pore voxels are empty.
    ColorOptions::instance().visibility.setVisible(7, true);
    // Material 7 is made visible again before this line. The pore is then the only hidden
    // material, so no label is borrowed and code 0 comes back, this time without allSolid.
    ColorOptions::instance().visibility.setVisible(0, false);
    field = kernel.bitField();
    EXPECT_EQ(kernel.poreCode(), 0);
    EXPECT_FALSE(field->allSolid());
    EXPECT_EQ(field->label(0, 0, 0), 0);
}

// Checks both sides of the voxel kernel's size limit: 32768 voxels along one axis leave no field
// and a kernel that is not ready, while 32767 are built in full.
TEST_F(RcKernelsTest, AStructureTooLargeForTheVoxelViewIsRefusedWithALogLine)
{
    TS::instance().createEmptyStructure(32768, 1, 1, 1e-6);
    emit TS::instance().GeometryChanged();
    emit TS::instance().VGChanged();
    RcVGKernel& kernel = rcInterfaceVGVars();
    // Made before the call whose message is checked below, so that the line is there to be found.
    tessaro::testing::LogCapture log;
    kernel.slotVGChanged();
    EXPECT_EQ(kernel.bitField(), nullptr);
    EXPECT_FALSE(kernel.isReady());
    EXPECT_NE(log.text().find("at most 32767 voxels"), std::string::npos) << log.text();
    // One voxel less is drawn.
    TS::instance().createEmptyStructure(32767, 1, 1, 1e-6);
    emit TS::instance().VGChanged();
    kernel.slotVGChanged();
    // Asserted and not only expected, because the next line reads through the pointer.
    ASSERT_NE(kernel.bitField(), nullptr);
    EXPECT_EQ(kernel.bitField()->nx(), 32767);
}

// Follows the voxel kernel between its two places in the renderer: the list of opaque kernels for
// method 0, and the single overlay slot for a transparent method. Variable changes only mark the
// scene as invalid; updateVolume then hands the kernels over again and makes it valid.
TEST_F(RcKernelsTest, SceneListPutsTheVoxelKernelWhereItsMethodSays)
{
    RcInterface* rc = RcInterface::instance();
    RcVGKernel& kernel = rc->vgKernel;
    kernel.transparencyMethod.set(0);
    kernel.shown().set(true);
    EXPECT_FALSE(rc->sceneValid);
    rc->updateVolume();
    EXPECT_TRUE(rc->sceneValid);
    ASSERT_EQ(rc->renderer().kernels().size(), 1u);
    EXPECT_EQ(rc->renderer().kernels()[0], kernel.bitField());
    EXPECT_EQ(rc->renderer().kernel(), nullptr);
    // Surface transparency makes it the overlay kernel.
    QSignalSpy repaint(rc, &RcInterface::signalRaycasterChanged);
    // The change is caught in two ways: the scene becomes invalid and at least one repaint is
    // asked for. The test accepts more than one signal, since the exact number is no rule of the
    // kernel.
    kernel.transparencyMethod.set(1);
    EXPECT_FALSE(rc->sceneValid);
    EXPECT_GE(repaint.count(), 1);
    rc->updateVolume();
    EXPECT_TRUE(rc->renderer().kernels().empty());
    EXPECT_EQ(rc->renderer().kernel(), kernel.bitField());
    EXPECT_TRUE(kernel.bitField()->surfaceTransparency());
    // None passes no method: the field keeps the one it has.
    SRBitField* field = kernel.bitField();
    // The asserts that follow need the same field object as before. With a rebuilt field, the
    // method it reports would say nothing about what was kept.
    kernel.transparencyMethod.set(0);
    ASSERT_EQ(kernel.bitField(), field);
    EXPECT_TRUE(field->surfaceTransparency());
    // Volume clears the surface flag. Going back to 0 leaves it cleared, the mirror of the step
    // above, so the field really keeps its last method and does not fall back to a fixed one.
    kernel.transparencyMethod.set(2);
    EXPECT_FALSE(field->surfaceTransparency());
    kernel.transparencyMethod.set(0);
    EXPECT_FALSE(field->surfaceTransparency());
    // A hidden kernel leaves the list.
    kernel.shown().set(false);
    rc->updateVolume();
    EXPECT_EQ(rc->renderer().kernel(), nullptr);
}

// A 4 x 1 x 1 cell field named name with values 0, 1, 2, 3.
void loadField(const QString& name, int slot)
{
    // Ownership passes to TS at the end, and the pointer is empty after the move. Everything the
    // field needs therefore has to be filled in before that.
    auto field = std::make_unique<VolumeField>(4, 1, 1, VolumeField::CENTERED);
    for (int i = 0; i < 4; ++i)
        field->values[std::size_t(i)] = float(i);
    // The kernels are given a field by this name, so it is set before the field is handed over.
    field->setName(name);
    // Worked out after the values are written. The range 0 to 3 is what later turns an isovalue of
    // 1.5 into the middle of the 16-bit scale.
    field->updateRange();
    field->computeDisplayRange();
    TS::instance().setVolumeField(std::move(field), slot);
}

// The ray caster takes one overlay kernel: the last one handed over in the
// update wins, scalar grid over transparent smooth grid over voxel grid.
TEST_F(RcKernelsTest, LaterKernelsClaimTheOverlayRole)
{
    // The smooth kernel makes grids for the materials present, so the structure's statistics are
    // gathered before its first update.
    TS::instance().getVG()->gatherStatistics();
    loadField(QStringLiteral("Pressure"), 0);
    RcInterface* rc = RcInterface::instance();
    RcVGKernel& voxels = rc->vgKernel;
    RcVGMultiSmoothKernel& smooth = rc->smoothKernel;
    RcScalarKernel& scalar = rc->scalarKernel;
    voxels.transparencyMethod.set(1);
    voxels.shown().set(true);
    smooth.transparency.set(true);
    // Material 3 occurs in the fixture's structure and is visible, so it has a grid that can
    // become the overlay.
    smooth.color.set(3);
    smooth.shown().set(true);
    rc->updateVolume();
    ASSERT_EQ(smooth.grids().count(3), 1u);
    EXPECT_EQ(rc->renderer().kernel(), smooth.grids().at(3).get());
    // The voxel grid is then neither the overlay nor in the opaque list.
    const std::vector<SRKernel*>& opaque = rc->renderer().kernels();
    EXPECT_EQ(std::find(opaque.begin(), opaque.end(), voxels.bitField()), opaque.end());
    // Each visible material that occurs has a grid, twelve here. The transparent one is the
    // overlay, which leaves eleven in the opaque list.
    EXPECT_EQ(opaque.size(), smooth.grids().size() - 1);

    scalar.interpolate.set(false);
    scalar.colorField.set(QStringLiteral("Pressure"));
    scalar.clipField.set(QStringLiteral("Pressure"));
    scalar.transparency.set(true);
    scalar.shown().set(true);
    rc->updateVolume();
    ASSERT_NE(scalar.grid(), nullptr);
    EXPECT_EQ(rc->renderer().kernel(), scalar.grid());
    // The count stays the same: the smooth grid that lost the overlay slot is left out for this
    // scene, not put back among the opaque ones.
    EXPECT_EQ(rc->renderer().kernels().size(), smooth.grids().size() - 1);

    // Without the scalar kernel the smooth grid takes the role back.
    scalar.shown().set(false);
    rc->updateVolume();
    EXPECT_EQ(rc->renderer().kernel(), smooth.grids().at(3).get());

    // These are the live kernels and TearDown only hides them, so the transparency settings are
    // put back here.
    scalar.transparency.set(false);
    smooth.transparency.set(false);
    voxels.transparencyMethod.set(0);
}

// Separates the changes that the scalar grid takes in place from those that replace it. A new
// isovalue keeps both the grid object and the scene valid and only asks for a repaint, whereas a
// new clip mode invalidates the scene and needs an updateVolume. After a rebuild the grid pointer
// has to be fetched again.
TEST_F(RcKernelsTest, ScalarGridFollowsClipModeAndIsovalueInPlace)
{
    EXPECT_EQ(RcIsovalueKernel::clipModeTexts(),
              (QStringList{QStringLiteral("GREATER_EQUAL"), QStringLiteral("SMALLER_EQUAL"), QStringLiteral("EQUAL")}));
    loadField(QStringLiteral("Pressure"), 0);
    RcInterface* rc = RcInterface::instance();
    RcScalarKernel& kernel = rc->scalarKernel;
    kernel.interpolate.set(false);
    kernel.colorField.set(QStringLiteral("Pressure"));
    kernel.clipField.set(QStringLiteral("Pressure"));
    // A new clip field moves the isovalue to its minimum.
    EXPECT_DOUBLE_EQ(kernel.isovalue.value(), 0.0);
    kernel.shown().set(true);
    rc->updateVolume();
    SRRectilinearGrid* grid = kernel.grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(rc->renderer().kernels().size(), 1u);
    EXPECT_EQ(rc->renderer().kernels()[0], grid);
    QSignalSpy repaint(rc, &RcInterface::signalRaycasterChanged);
    kernel.isovalue.set(1.5);
    EXPECT_GE(repaint.count(), 1);
    EXPECT_TRUE(rc->sceneValid);
    EXPECT_EQ(kernel.grid(), grid);
    // The grid stores values on a 16-bit scale over the field's range: 1.5 in 0 to 3 is one half,
    // about 32767.5. The tolerance of 1 allows for rounding to a whole step.
    EXPECT_NEAR(grid->isovalue(), 0.5f * 65535.0f, 1.0f);
    kernel.clipMode.set(QStringLiteral("SMALLER_EQUAL"));
    // The clip mode rebuilds the grid.
    EXPECT_FALSE(rc->sceneValid);
    rc->updateVolume();
    // Fetched anew, because the rebuild may have replaced the object that the old pointer refers
    // to.
    grid = kernel.grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->solidBelow());
    EXPECT_FALSE(grid->solidAbove());
    // With EQUAL neither side of the isovalue is solid, so both flags have to be off.
    kernel.clipMode.set(QStringLiteral("EQUAL"));
    rc->updateVolume();
    EXPECT_FALSE(kernel.grid()->solidBelow());
    EXPECT_FALSE(kernel.grid()->solidAbove());
    // A text outside the list leaves both sides as they were.
    kernel.clipMode.set(QStringLiteral("GREATER_EQUAL"));
    // Updates once with GREATER_EQUAL, so that the grid has a known solid side before the unknown
    // text arrives.
    rc->updateVolume();
    kernel.clipMode.set(QStringLiteral("ABOVE"));
    EXPECT_EQ(kernel.clipMode.index(), -1);
    rc->updateVolume();
    EXPECT_TRUE(kernel.grid()->solidAbove());
    // The cells at or above 1.5 are solid: the ray along x stops at x = 2.
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    kernel.isovalue.set(1.5);
    // The ray starts at x = -1 with unit direction. Cells 0 and 1 hold values below 1.5 and cell 2
    // is the first solid one, so the distance is 2 - (-1) = 3.
    ASSERT_TRUE(kernel.grid()->castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 3.0f, 1e-3f);
    kernel.clipMode.set(QStringLiteral("GREATER_EQUAL"));
}

// The ray along x meets the solid at x = 2, where the lines field is 1.5 (the
// middle of its range): 3 lines put one there, 2 lines and 0 lines none.
TEST_F(RcKernelsTest, ContourLineCountMovesTheLinesInPlaceAndZeroShowsNone)
{
    loadField(QStringLiteral("Pressure"), 0);
    RcInterface* rc = RcInterface::instance();
    RcScalarKernel& kernel = rc->scalarKernel;
    kernel.interpolate.set(false);
    kernel.colorField.set(QStringLiteral("Pressure"));
    kernel.clipField.set(QStringLiteral("Pressure"));
    kernel.linesField.set(QStringLiteral("Pressure"));
    kernel.isovalue.set(1.5);
    kernel.shown().set(true);
    rc->updateVolume();
    SRRectilinearGrid* grid = kernel.grid();
    ASSERT_NE(grid, nullptr);
    // Sets a line count, checks that the grid object has survived, and returns the colour at the
    // one fixed hit point. Comparing such colours tells whether a contour line passes there.
    const auto hitColour = [&](int lines) {
        kernel.numberOfLines.set(lines);
        EXPECT_EQ(kernel.grid(), grid) << lines;
        std::array<float, 3> rgb{};
        SRVec3 n;
        float t = 0.0f;
        EXPECT_TRUE(grid->castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb.data(), n, t));
        EXPECT_NEAR(t, 3.0f, 1e-3f);
        return rgb;
    };
    const std::array<float, 3> onLine = hitColour(3);
    const std::array<float, 3> offLine = hitColour(2);
    EXPECT_NE(onLine, offLine);
    // Draws the line again first. Two lines already gave the colour without a line, so going
    // straight from 2 to 0 could pass even if 0 were ignored.
    hitColour(3);
    EXPECT_EQ(hitColour(0), offLine);
    kernel.numberOfLines.set(5);
}

// A field of n x 1 x 1 cells named name, values rising 0, 1, 2, 3 along x.
void loadWideField(const QString& name, int n)
{
    // The values repeat every four cells, so from four cells on the range is 0 to 3 whatever the
    // length, and only the size differs between the cases.
    auto field = std::make_unique<VolumeField>(n, 1, 1, VolumeField::CENTERED);
    for (int i = 0; i < n; ++i)
        field->values[std::size_t(i)] = float(i % 4);
    field->setName(name);
    field->updateRange();
    field->computeDisplayRange();
    TS::instance().setVolumeField(std::move(field), 0);
}

// The grid counts cells in 16 bits and holds at most 32767 per axis: a wider
// field is refused with a log line, never wrapped to a narrower grid (70000
// would become 4464).
TEST_F(RcKernelsTest, AFieldTooLargeForTheScalarViewIsRefusedWithALogLine)
{
    // 32768 is the first count over the limit. 70000 would pass a check made after narrowing to 16
    // bits, since 70000 - 65536 = 4464 is within the limit.
    for (const int n : {32768, 70000}) {
        SCOPED_TRACE(n);
        TS::instance().createEmptyStructure(n, 1, 1, 1e-6);
        loadWideField(QStringLiteral("Wide"), n);
        RcScalarKernel kernel(&TS::instance());
        kernel.colorField.set(QStringLiteral("Wide"));
        kernel.clipField.set(QStringLiteral("Wide"));
        // Run with and without interpolation, because both settings have to be refused for the
        // same field.
        for (const bool nodes : {false, true}) {
            kernel.interpolate.set(nodes);
            // A fresh capture for each pass, so that a line logged by the first setting cannot
            // satisfy the second.
            tessaro::testing::LogCapture log;
            kernel.prepare();
            EXPECT_EQ(kernel.grid(), nullptr) << nodes;
            EXPECT_FALSE(kernel.isReady()) << nodes;
            EXPECT_NE(log.text().find("at most 32767 cells along each axis.\n"), std::string::npos) << log.text();
        }
        TS::instance().clearVolumeFields();
    }
    // One cell less is built.
    TS::instance().createEmptyStructure(32767, 1, 1, 1e-6);
    loadWideField(QStringLiteral("Wide"), 32767);
    RcScalarKernel kernel(&TS::instance());
    kernel.interpolate.set(false);
    kernel.colorField.set(QStringLiteral("Wide"));
    kernel.clipField.set(QStringLiteral("Wide"));
    tessaro::testing::LogCapture log;
    kernel.prepare();
    ASSERT_NE(kernel.grid(), nullptr);
    EXPECT_TRUE(kernel.isReady());
    EXPECT_EQ(log.text().find("at most 32767"), std::string::npos) << log.text();
    // All of it, one unit per cell.
    EXPECT_FLOAT_EQ(kernel.grid()->kernel().bounds[3], 32767.0f);
    // Elements 3 and 4 are the upper ends along x and y: the full 32767 cells one way and a single
    // cell the other.
    EXPECT_FLOAT_EQ(kernel.grid()->kernel().bounds[4], 1.0f);
    TS::instance().clearVolumeFields();
}

// Loaded fields belong to the structure they were computed on: a new
// structure or new materials delete them all.
TEST_F(RcKernelsTest, AStructureOrMaterialChangeDeletesEveryLoadedField)
{
    RcScalarKernel kernel(&TS::instance());
    // Each pass loads its own two fields, because the signal of the pass before has already
    // deleted the earlier ones. Slots 0 and 7 are used so that clearing the first slot alone would
    // not be enough.
    for (const bool materials : {false, true}) {
        SCOPED_TRACE(materials ? "materials" : "structure");
        loadField(QStringLiteral("Pressure"), 0);
        loadField(QStringLiteral("Other"), 7);
        ASSERT_TRUE(TS::hasVolumeFields());
        if (materials)
            emit TS::instance().MaterialsChanged();
        else
            emit TS::instance().VGChanged();
        EXPECT_FALSE(TS::hasVolumeFields());
        EXPECT_EQ(TS::getVolumeField(0), nullptr);
        EXPECT_EQ(TS::getVolumeField(7), nullptr);
    }
}

// With its field gone (deleted, the grid not rebuilt yet) the isovalue and
// the colour range leave the grid as it was and touch no field.
TEST_F(RcKernelsTest, IsovalueAndColourRangeWaitWhileTheFieldIsGone)
{
    loadField(QStringLiteral("Pressure"), 0);
    RcScalarKernel kernel(&TS::instance());
    kernel.interpolate.set(false);
    kernel.colorField.set(QStringLiteral("Pressure"));
    kernel.clipField.set(QStringLiteral("Pressure"));
    kernel.prepare();
    SRRectilinearGrid* grid = kernel.grid();
    ASSERT_NE(grid, nullptr);
    // Moves the threshold while the field still exists, which gives a known value to compare with
    // after the field is gone.
    kernel.isovalue.set(1.5);
    const float iso = grid->isovalue();
    EXPECT_NEAR(iso, 0.5f * 65535.0f, 1.0f);

    TS::instance().clearVolumeFields();
    // If it were applied, 2.5 in the range 0 to 3 would give about 54612 and not 32767.5, so an
    // unchanged value shows that the update was skipped.
    kernel.isovalue.set(2.5);
    EXPECT_EQ(kernel.grid(), grid);
    EXPECT_EQ(grid->isovalue(), iso);
    kernel.colorSettings().setClip(0.5, 2.5);
    EXPECT_EQ(kernel.grid(), grid);
    // A grid object alone does not make the kernel ready; with its field gone it has to be
    // prepared again first.
    EXPECT_FALSE(kernel.isReady());
    // The next preparation finds no field and builds nothing.
    kernel.prepare();
    EXPECT_EQ(kernel.grid(), nullptr);
    EXPECT_FALSE(kernel.isReady());
}

// The transparent volume is as opaque as the colour map says: the grid's
// table is the map's, opacities included, and follows a new map in place.
TEST_F(RcKernelsTest, ScalarGridTakesTheColourMapWithItsOpacities)
{
    loadField(QStringLiteral("Pressure"), 0);
    RcScalarKernel kernel(&TS::instance());
    kernel.colorField.set(QStringLiteral("Pressure"));
    kernel.clipField.set(QStringLiteral("Pressure"));
    kernel.transparency.set(true);
    // Loads a two-point map from blue to red whose opacity rises from 0 to the given last value.
    // The kernel is captured by reference, so the map goes into the same kernel each time. An
    // ASSERT in here ends the lambda only, not the test.
    const auto readMap = [&kernel](const char* lastOpacity) {
        SettingsMap block;
        ASSERT_TRUE(block.readString(QStringLiteral("NumberOfColors 2\nColor0RGB 0,0,255\nColor0Pos 0\n"
                                                    "Color1RGB 255,0,0\nColor1Pos 1\nNumberOfOpacities 2\n"
                                                    "Opacity0Pos 0\nOpacity0Value 0\nOpacity1Pos 1\n"
                                                    "Opacity1Value %1\nInterpolationMode RGB\n")
                                         .arg(QLatin1String(lastOpacity))));
        kernel.colorSettings().readColorMap(block, 5);
    };
    readMap("1");
    kernel.prepare();
    SRRectilinearGrid* grid = kernel.grid();
    ASSERT_NE(grid, nullptr);
    // Compares the grid's flat table of four floats per entry with the colour triples and
    // opacities that the map keeps apart. The sizes are asserted first, because the loop indexes
    // all three lists with the same i.
    const auto expectTheMap = [&] {
        const TVFColorSettings& colors = kernel.colorSettings();
        const std::vector<float>& table = grid->colorTable();
        ASSERT_EQ(table.size(), 4 * colors.colors().size());
        ASSERT_EQ(colors.alphas().size(), colors.colors().size());
        for (std::size_t i = 0; i < colors.colors().size(); ++i) {
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_EQ(table[4 * i + c], colors.colors()[i][c]) << i;
            EXPECT_EQ(table[4 * i + 3], colors.alphas()[i]) << i;
        }
    };
    expectTheMap();
    // Entry j of 32 samples t = j / 32 on the opacity line from 0 to 1.
    EXPECT_FLOAT_EQ(grid->colorTable()[3], 0.0f);
    // Entry 16 lies at t = 16 / 32 = 0.5, half way up the opacity line.
    EXPECT_FLOAT_EQ(grid->colorTable()[4 * 16 + 3], 0.5f);
    readMap("0.5");
    // No prepare was called after the second map, so the same pointer together with the new table
    // shows that the colours were replaced inside the existing grid.
    EXPECT_EQ(kernel.grid(), grid);
    expectTheMap();
    // The line now ends at 0.5, so its middle is 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(grid->colorTable()[4 * 16 + 3], 0.25f);
}

// The kernel starts from the stored map and its view state carries the
// whole map under "ColorMaps:Isosurface_ColorMap".
TEST_F(RcKernelsTest, ScalarKernelColourMapStartsStoredAndRoundTrips)
{
    // The kernel takes its starting map from the current settings, so the built-in defaults are
    // read into them just before it is constructed.
    SettingsMap& current = SettingsStore::instance().current;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(current, error)) << error.toStdString();
    RcScalarKernel started;
    // Emptied straight after construction: the kernel already has its map, and the kernels made
    // further down and in other tests are not to start from these defaults.
    current.clear();
    const TVFColorSettings& builtIn = started.colorSettings();
    ASSERT_EQ(builtIn.colors().size(), 32u);
    const std::array<float, 3> blue{0, 0, 1};
    const std::array<float, 3> red{1, 0, 0};
    EXPECT_EQ(builtIn.colors()[0], blue);
    // Entries 0 to 25 on the hue ramp from blue to red at four fifths:
    // entry j samples t = j / 32, hue trunc(240 (1 - t / 0.8)).
    for (int j = 0; j < 26; ++j) {
        // Entry 0 gives hue 240, which is blue. Entry 13 gives 240 * (1 - 0.40625 / 0.8) =
        // 118.125, cut to 118, and entry 25 gives 5.625, cut to 5. The int cast truncates, and
        // rounding instead would shift some entries by one step.
        const QColor hue = QColor::fromHsv(int(240.0 * (1.0 - double(j) / 32.0 / 0.8)), 255, 255);
        const std::array<float, 3>& e = builtIn.colors()[std::size_t(j)];
        // The table holds floats while QColor compares in bytes, so each channel is rounded to the
        // nearest byte before the comparison.
        const auto byte = [](float c) { return int(std::lround(c * 255.0f)); };
        EXPECT_EQ(qRgb(byte(e[0]), byte(e[1]), byte(e[2])), hue.rgb()) << j;
    }
    // Entry 26 samples 26 / 32 = 0.8125, the first one past four fifths.
    for (std::size_t j = 26; j < 32; ++j)
        EXPECT_EQ(builtIn.colors()[j], red) << j;
    ASSERT_EQ(builtIn.alphas().size(), 32u);
    for (float a : builtIn.alphas())
        EXPECT_FLOAT_EQ(a, 0.8f);

    SettingsMap block;
    // Position 0.25 and the thresholds -1 and 5 are exact in binary, so the read-back values can
    // be compared for equality without a tolerance.
    ASSERT_TRUE(block.readString(QStringLiteral("NumberOfColors 2\nColor0RGB 0,0,0\nColor0Pos 0\n"
                                                "Color1RGB 255,255,255\nColor1Pos 1\nNumberOfOpacities 2\n"
                                                "Opacity0Pos 0.25\nOpacity0Value 0\nOpacity1Pos 1\n"
                                                "Opacity1Value 1\nInterpolationMode RGB\n"
                                                "LowerThreshold -1\nUpperThreshold 5\n")));
    RcScalarKernel written;
    written.colorSettings().readColorMap(block, 5);
    // A hidden kernel writes its flag alone, so it has to be shown for the colour map to reach the
    // settings.
    written.shown().set(true);
    SettingsMap map;
    written.write(map);
    EXPECT_EQ(map.getString(QStringLiteral("ColorMaps:Isosurface_ColorMap:Opacity0Pos")), QStringLiteral("0.25"));
    EXPECT_EQ(map.getString(QStringLiteral("ColorMaps:Isosurface_ColorMap:InterpolationMode")), QStringLiteral("RGB"));
    RcScalarKernel read;
    read.read(map, 5);
    const TVFColorSettings& back = read.colorSettings();
    const TVFColorSettings& front = written.colorSettings();
    ASSERT_EQ(back.colorPoints().size(), 2u);
    ASSERT_EQ(back.opacityPoints().size(), 2u);
    EXPECT_EQ(back.colorPoints()[1].red, 255);
    EXPECT_EQ(back.opacityPoints()[0].position, 0.25f);
    EXPECT_EQ(back.interpolationMode(), RgbInterpolation);
    EXPECT_EQ(back.lowerThreshold(), -1.0);
    EXPECT_EQ(back.upperThreshold(), 5.0);
    // Equal points are not enough: the tables sampled from them have to be equal as well, or a map
    // that was read would be drawn with stale colours until its next change.
    EXPECT_EQ(back.colors(), front.colors());
    EXPECT_EQ(back.alphas(), front.alphas());
    // The clone belongs to the caller, which the unique_ptr takes care of. It comes back as a
    // VarBase, so it is cast to the state class before its map can be read.
    const std::unique_ptr<VarBase> copy(written.clone());
    const TVFColorSettings& cloned = static_cast<RcScalarKernelState&>(*copy).colorSettings();
    EXPECT_EQ(cloned.opacityPoints()[0].position, 0.25f);
    EXPECT_EQ(cloned.alphas(), front.alphas());
}

// Checks the clip mode as a text with an index derived from it: 0 to 2 for the three known texts
// and -1 for any other, the empty one included. Reading, cloning and invalidating have to keep the
// two in step. The kernel is local and named Iso, which also shows that its settings keys are
// built from its name.
TEST_F(RcKernelsTest, IsovalueKernelStartsAtGreaterEqualAndItsIndexFollowsTheText)
{
    RcIsovalueKernel kernel(QStringLiteral("Iso"));
    // Shown first, because a hidden kernel would leave the keys checked below out of the map.
    kernel.shown().set(true);
    SettingsMap written;
    kernel.write(written);
    EXPECT_EQ(written.getString(QStringLiteral("Iso:ClipMode")), QStringLiteral("GREATER_EQUAL"));
    EXPECT_EQ(written.getDouble(QStringLiteral("Iso:Isovalue")), 0.0);

    // A group without the key empties the text.
    kernel.clipMode.set(QStringLiteral("SMALLER_EQUAL"));
    ASSERT_EQ(kernel.clipMode.index(), 1);
    SettingsMap lacking;
    lacking.put(QStringLiteral("IsoShown"), true);
    lacking.put(QStringLiteral("Iso:Isovalue"), 2.0);
    // The isovalue is present in this group and the clip mode is not, so the read has to take over
    // the one and empty the other, not keep the earlier SMALLER_EQUAL.
    kernel.read(lacking, 5);
    EXPECT_EQ(kernel.clipMode.value(), QString());
    EXPECT_EQ(kernel.clipMode.index(), -1);
    EXPECT_EQ(kernel.isovalue.value(), 2.0);

    kernel.clipMode.set(QStringLiteral("EQUAL"));
    const std::unique_ptr<VarBase> copy(kernel.clipMode.clone());
    const auto& cloned = static_cast<const VarEnum&>(*copy);
    EXPECT_EQ(cloned.name(), QStringLiteral("ClipMode"));
    EXPECT_EQ(cloned.index(), 2);
    // The clone has to carry the list of texts as well, because its index is a position in that
    // list.
    EXPECT_EQ(cloned.texts(), RcIsovalueKernel::clipModeTexts());

    // Not ready, it still tells the renderer to rebuild.
    ASSERT_FALSE(kernel.isReady());
    // The spy starts only now, so that the single signal counted is the one from invalidate.
    QSignalSpy invalid(&kernel, &RcKernel::invalid);
    kernel.invalidate();
    EXPECT_EQ(invalid.count(), 1);
    EXPECT_FALSE(kernel.isReady());
}

// Writes a kernel's state to a settings map and reads it into a fresh kernel, for the scalar and
// for the voxel kernel. Going through a second object shows that the values come from the map and
// not from the kernel that wrote them.
TEST_F(RcKernelsTest, KernelStatesRoundTripThroughTheirKeys)
{
    RcScalarKernel written;
    written.shown().set(true);
    written.clipMode.set(QStringLiteral("EQUAL"));
    written.isovalue.set(2.5);
    written.numberOfLines.set(7);
    SettingsMap map;
    written.write(map);
    EXPECT_EQ(map.getString(QStringLiteral("Isosurface:ClipMode")), QStringLiteral("EQUAL"));
    // The kernel's own group holds only the name of its colour map; the map itself is stored under
    // that name elsewhere.
    EXPECT_EQ(map.getString(QStringLiteral("Isosurface:ColorMap")), QStringLiteral("Isosurface_ColorMap"));
    EXPECT_TRUE(map.getBool(QStringLiteral("IsosurfaceShown"), false));
    RcScalarKernel read;
    read.read(map, 5);
    EXPECT_EQ(read.clipMode.index(), 2);
    EXPECT_DOUBLE_EQ(read.isovalue.value(), 2.5);
    EXPECT_EQ(read.numberOfLines.value(), 7);
    // Hidden, it writes its flag alone.
    written.shown().set(false);
    SettingsMap hidden;
    written.write(hidden);
    EXPECT_TRUE(hidden.contains(QStringLiteral("IsosurfaceShown")));
    EXPECT_FALSE(hidden.contains(QStringLiteral("Isosurface:ClipMode")));

    RcVGKernel voxels;
    voxels.shown().set(true);
    voxels.transparencyMethod.set(2);
    voxels.drawHalo.set(true);
    SettingsMap vgMap;
    voxels.write(vgMap);
    RcVGKernel back;
    back.read(vgMap, 5);
    EXPECT_EQ(back.transparencyMethod.value(), 2);
    EXPECT_TRUE(back.drawHalo.value());
    // One opacity per material ID has to come back, since the values are read by index from 0 to
    // 15.
    ASSERT_EQ(back.transparencies.value().size(), 16u);
}

// Checks the scalar kernel's mask on four voxels, of which only voxel 2 holds material 3. No mask
// is made while all materials are chosen; after 3 is dropped, one bit per voxel says whether its
// material is still shown.
TEST_F(RcKernelsTest, DroppingAMaterialMasksItsVoxels)
{
    TS::instance().createEmptyStructure(4, 1, 1, 1e-6);
    TS::instance().getVG()->set(2, 0, 0, 3);
    loadField(QStringLiteral("Pressure"), 0);
    RcScalarKernel kernel(&TS::instance());
    kernel.colorField.set(QStringLiteral("Pressure"));
    kernel.clipField.set(QStringLiteral("Pressure"));
    kernel.prepare();
    ASSERT_NE(kernel.grid(), nullptr);
    EXPECT_TRUE(kernel.mask().empty());
    // Sixteen entries in falling order, without 3 and with 0 twice, so neither the order nor the
    // length of the list gives the result away. Only whether an ID occurs in it counts.
    std::vector<int> ids{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 2, 1, 0, 0};
    kernel.materialIDs.set(ids);
    kernel.prepare();
    ASSERT_FALSE(kernel.mask().empty());
    // Voxel 0 is the lowest bit. Bits 0, 1 and 3 are set and bit 2 is clear, which reads 1011 from
    // the highest bit down.
    EXPECT_EQ(kernel.mask()[0] & 0xFu, 0b1011u);
}

// A field of nx x ny x 1 cells with the values of its linear index.
void loadSizedField(const QString& name, int slot, int nx, int ny)
{
    // Fills the values from 0 up to nx * ny - 1, so a larger grid also has a larger range.
    // Ownership goes to TS at the end, as with the other field loaders.
    auto field = std::make_unique<VolumeField>(nx, ny, 1, VolumeField::CENTERED);
    for (std::size_t i = 0; i < std::size_t(nx) * std::size_t(ny); ++i)
        field->values[i] = float(i);
    field->setName(name);
    field->updateRange();
    field->computeDisplayRange();
    TS::instance().setVolumeField(std::move(field), slot);
}

// A field may be loaded onto a structure of another size: the mask has one
// bit per cell of the field's grid, set where the structure covers the cell
// with a shown material.
TEST_F(RcKernelsTest, MaskOfAFieldLargerThanTheStructureHasTheFieldsCells)
{
    TS::instance().createEmptyStructure(2, 2, 1, 1e-6);
    // Voxel (1, 0) is the only one with material 3, which the shortened list of IDs leaves out.
    TS::instance().getVG()->set(1, 0, 0, 3);
    loadSizedField(QStringLiteral("Wide"), 0, 40, 2);
    RcScalarKernel kernel(&TS::instance());
    kernel.interpolate.set(false);
    kernel.colorField.set(QStringLiteral("Wide"));
    kernel.clipField.set(QStringLiteral("Wide"));
    std::vector<int> ids{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 2, 1, 0, 0};
    kernel.materialIDs.set(ids);
    kernel.prepare();
    ASSERT_NE(kernel.grid(), nullptr);
    // 80 cells: three words and the spare one.
    ASSERT_EQ(kernel.mask().size(), 4u);
    // Cells (0, 0), (0, 1) and (1, 1) hold material 0; (1, 0) holds the dropped 3.
    EXPECT_EQ(kernel.mask()[0], 0u | 1u);
    // Cells are numbered with the field's width, x + 40 * y. Cells (0, 1) and (1, 1) are therefore
    // 40 and 41, bits 8 and 9 of the second word. With the structure's width of 2 they would be 2
    // and 3 and land in the first word.
    EXPECT_EQ(kernel.mask()[1], (1u << (40 - 32)) | (1u << (41 - 32)));
    // Cells 64 to 79 lie outside the 2 x 2 structure, so they stay masked out although no dropped
    // material covers them.
    EXPECT_EQ(kernel.mask()[2], 0u);

    // A structure larger than the field: only the field's cells count.
    TS::instance().createEmptyStructure(6, 3, 2, 1e-6);
    loadSizedField(QStringLiteral("Small"), 0, 3, 2);
    kernel.colorField.set(QStringLiteral("Small"));
    kernel.clipField.set(QStringLiteral("Small"));
    kernel.materialIDs.set(ids);
    kernel.prepare();
    ASSERT_NE(kernel.grid(), nullptr);
    // Six cells fit in one word, and the spare word makes two.
    ASSERT_EQ(kernel.mask().size(), 2u);
    // The structure was created empty, so all six cells hold material 0, which is shown: the
    // lowest six bits are set.
    EXPECT_EQ(kernel.mask()[0], 0x3Fu);
}

// The grid reads every field with the clip field's counts.
TEST_F(RcKernelsTest, ColourAndClipFieldsOfDifferentSizesAreRefusedWithALogLine)
{
    loadSizedField(QStringLiteral("Wide"), 0, 40, 2);
    loadSizedField(QStringLiteral("Small"), 1, 4, 1);
    RcScalarKernel kernel(&TS::instance());
    kernel.colorField.set(QStringLiteral("Small"));
    kernel.clipField.set(QStringLiteral("Wide"));
    tessaro::testing::LogCapture log;
    kernel.prepare();
    EXPECT_EQ(kernel.grid(), nullptr);
    // Both fields exist and each could be drawn on its own; only their combination is refused, and
    // the log line has to name the two fields with their sizes.
    EXPECT_FALSE(kernel.isReady());
    EXPECT_NE(log.text().find("the field Small has 4 x 1 x 1 cells, the clip field Wide 40 x 2 x 1"),
              std::string::npos)
        << log.text();
}

// Takes the live smooth kernel through its whole life on a single voxel of material 2: grids for
// the materials both present and visible, the opacity cut-off in the colour table, the change
// between overlay and opaque list, and the reset when a new structure arrives.
TEST_F(RcKernelsTest, SmoothGridsPerPresentVisibleMaterial)
{
    // One voxel: every neighbour clamps to it, so its own material is
    // 65535 at every node.
    TS::instance().createEmptyStructure(1, 1, 1, 1e-6);
    VG* vg = TS::instance().getVG();
    vg->set(0, 0, 0, 2);
    vg->gatherStatistics();
    RcVGMultiSmoothKernel& kernel = rcInterfaceSmoothVars();
    EXPECT_DOUBLE_EQ(kernel.isovalue.value(), 15000.0);
    kernel.generate();
    ASSERT_EQ(kernel.grids().size(), 1u);
    ASSERT_EQ(kernel.grids().count(2), 1u);
    EXPECT_TRUE(kernel.isReady());
    // One cell has 2 x 2 x 2 nodes, hence the eight values read below.
    const std::uint16_t* nodes = kernel.data().at(2).get();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(nodes[i], 65535);
    // Alpha from 15 * 1024 on, the first entry at or above 14999.5.
    kernel.transparencyColor.set(0.4);
    // The 256 floats are 64 entries of four, and entry j stands for the grid value 1024 * j. The
    // cut-off is 15000 - 0.5 = 14999.5: entry 14 at 14336 stays clear and entry 15 at 15360 is the
    // first to get the opacity.
    const std::vector<float>& table = kernel.colorTable(2);
    ASSERT_EQ(table.size(), 256u);
    EXPECT_FLOAT_EQ(table[4 * 14 + 3], 0.0f);
    EXPECT_FLOAT_EQ(table[4 * 15 + 3], 0.4f);
    EXPECT_FLOAT_EQ(table[0], ColorOptions::instance().colors.getMaterialColor(2, 0) / 255.0f);
    kernel.isovalue.set(0.0);
    EXPECT_FLOAT_EQ(kernel.grids().at(2)->isovalue(), 0.0f);
    kernel.setColorTable();
    // At isovalue 0 the cut-off would be -0.5 and is held at 0, so even the first entry is opaque
    // enough to show.
    EXPECT_FLOAT_EQ(kernel.colorTable(2)[3], 0.4f);
    // An invisible material gets no grid.
    ColorOptions::instance().visibility.setVisible(2, false);
    // Hiding the material already makes the kernel not ready; generate then drops the grid.
    EXPECT_FALSE(kernel.isReady());
    kernel.generate();
    EXPECT_TRUE(kernel.grids().empty());
    ColorOptions::instance().visibility.setVisible(2, true);

    // The transparent material's grid is the overlay kernel.
    RcInterface* rc = RcInterface::instance();
    kernel.transparency.set(true);
    kernel.color.set(2);
    kernel.shown().set(true);
    rc->scalarKernel.shown().set(false);
    rc->updateVolume();
    ASSERT_EQ(kernel.grids().size(), 1u);
    EXPECT_EQ(rc->renderer().kernel(), kernel.grids().at(2).get());
    EXPECT_TRUE(rc->renderer().kernels().empty());
    // Material 1 does not occur in this structure, so no grid matches the transparent colour. The
    // overlay slot stays empty and the grid of material 2 moves to the opaque list.
    kernel.color.set(1);
    rc->updateVolume();
    EXPECT_EQ(rc->renderer().kernel(), nullptr);
    EXPECT_EQ(rc->renderer().kernels().size(), 1u);
    // A new structure resets the isovalue and drops the grids.
    kernel.isovalue.set(3.0);
    emit TS::instance().VGChanged();
    EXPECT_DOUBLE_EQ(kernel.isovalue.value(), 15000.0);
    EXPECT_TRUE(kernel.grids().empty());
    kernel.shown().set(false);
    kernel.transparency.set(false);
}

// Material 1 at x = 0 and 2 at x = 1: each grid smooths only its own
// material, 3/4 of 65535 on its side of the box and 1/4 on the other.
TEST_F(RcKernelsTest, EachSmoothGridCountsOnlyItsOwnMaterial)
{
    TS::instance().createEmptyStructure(2, 1, 1, 1e-6);
    VG* vg = TS::instance().getVG();
    vg->set(0, 0, 0, 1);
    vg->set(1, 0, 0, 2);
    vg->gatherStatistics();
    RcVGMultiSmoothKernel& kernel = rcInterfaceSmoothVars();
    kernel.generate();
    // Material 0 is visible but does not occur, so just the two materials present have data.
    ASSERT_EQ(kernel.data().size(), 2u);
    // Nodes x = 0 and x = 2 of the 3 x 2 x 2 node grid touch one cell each:
    // trunc(49151.25 * 65534 / 65535) + 1 and trunc(16383.75 * 65534 / 65535) + 1.
    for (const auto& [k, first, last] : {std::tuple{1, 49151, 16384}, std::tuple{2, 16384, 49151}}) {
        SCOPED_TRACE(k);
        const std::uint16_t* nodes = kernel.data().at(k).get();
        // Rows of three nodes along x follow each other, four of them for the two y and two z
        // positions, so row yz starts at 3 * yz. The structure is one voxel thick in y and z,
        // which makes all four rows equal.
        for (int yz = 0; yz < 4; ++yz) {
            EXPECT_EQ(nodes[3 * yz], first);
            EXPECT_EQ(nodes[3 * yz + 2], last);
        }
    }
    // Makes the live kernel drop the grids of this test's structure, so that the next test does
    // not meet them.
    emit TS::instance().VGChanged();
}

// The alpha cut-off max(isovalue - 0.5, 0) is compared in full precision:
// just above 1024.5 the entry for 1024 is still below it.
TEST_F(RcKernelsTest, SmoothColourTableCutsOffJustAboveAnEntry)
{
    TS::instance().createEmptyStructure(1, 1, 1, 1e-6);
    TS::instance().getVG()->gatherStatistics();
    RcVGMultiSmoothKernel& kernel = rcInterfaceSmoothVars();
    kernel.generate();
    ASSERT_EQ(kernel.grids().count(0), 1u);
    kernel.transparencyColor.set(0.5);
    // For 1024.5 the cut-off is exactly 1024 and entry 1 just reaches it. For 1024.50001 it is
    // 1024.00001, which a float cannot tell from 1024, as its steps there are about 0.00012. A
    // comparison in single precision would therefore wrongly give 0.5 in the second case.
    for (const auto& [iso, alpha1] : {std::pair{1024.5, 0.5f}, std::pair{1024.50001, 0.0f}}) {
        SCOPED_TRACE(iso);
        kernel.isovalue.set(iso);
        kernel.setColorTable();
        EXPECT_FLOAT_EQ(kernel.colorTable(0)[4 * 1 + 3], alpha1);
        EXPECT_FLOAT_EQ(kernel.colorTable(0)[4 * 2 + 3], 0.5f);
    }
    emit TS::instance().VGChanged();
}

// The level's title counts the grids being built, plural from two on.
TEST_F(RcKernelsTest, SmoothProgressTitleCountsTheGrids)
{
    RcVGMultiSmoothKernel& kernel = rcInterfaceSmoothVars();
    // The first number is the material to hide: 0 leaves material 3 alone, -1 matches no ID and
    // keeps both, and 99 is the mark for hiding all sixteen.
    for (const auto& [hidden, title] :
         {std::pair{0, "Generating 1 Smooth Representation"}, std::pair{-1, "Generating 2 Smooth Representations"},
          std::pair{99, "Generating 0 Smooth Representation"}}) {
        SCOPED_TRACE(title);
        TS::instance().createEmptyStructure(2, 1, 1, 1e-6);
        TS::instance().getVG()->set(1, 0, 0, 3);
        TS::instance().getVG()->gatherStatistics();
        for (int m = 0; m < 16; ++m)
            ColorOptions::instance().visibility.setVisible(m, hidden == 99 ? false : m != hidden);
        QStringList titles;
        // Titles are gathered while generate runs, because the progress level need not exist any
        // longer once it returns. The innermost level is read, and only if there is one, since
        // index n - 1 would be -1 otherwise.
        const QMetaObject::Connection c = QObject::connect(&ProgressData::instance(), &ProgressData::changed, [&] {
            const int n = ProgressData::instance().levelCount();
            if (n > 0)
                titles << ProgressData::instance().level(n - 1).title;
        });
        kernel.generate();
        // The lambda refers to titles, which ends with this pass of the loop, so it is
        // disconnected before another change can call it.
        QObject::disconnect(c);
        EXPECT_TRUE(titles.contains(QString::fromLatin1(title))) << titles.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(kernel.grids().size(), hidden == 99 ? 0u : hidden == 0 ? 1u : 2u);
    }
    emit TS::instance().VGChanged();
}

// Checks the kernel that merges all visible materials into a single field, in contrast to the one
// grid per material above. The kernel is local, with the hidden pore set before it prepares.
TEST_F(RcKernelsTest, OneSmoothFieldOfAllVisibleMaterials)
{
    // Pore at x = 0, material 1 at x = 1 and 2: with pore hidden the nodes
    // at x = 0 see only the pore column and stay at the bottom value.
    TS::instance().createEmptyStructure(3, 1, 1, 1e-6);
    VG* vg = TS::instance().getVG();
    vg->set(1, 0, 0, 1);
    vg->set(2, 0, 0, 1);
    ColorOptions::instance().visibility.setVisible(0, false);
    RcVGSmoothKernel kernel(&TS::instance(), &ColorOptions::instance());
    EXPECT_EQ(kernel.name(), QStringLiteral("Smooth"));
    kernel.prepare();
    SRScalarsField* field = kernel.field();
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isEmpty());
    EXPECT_FALSE(field->sliceMode());
    EXPECT_FLOAT_EQ(field->upperValue(), 65535.0f);
    // Node (3, 0, 0) touches only the last cell, which sees material 1 all
    // round: 65535.
    EXPECT_EQ(kernel.data()[3], 65535);
    // One colour entry is enough here: material 1 is the only visible material that occurs, and it
    // is drawn fully opaque.
    ASSERT_EQ(field->colorCount(), 1);
    EXPECT_FLOAT_EQ(field->colorTable()[0], ColorOptions::instance().colors.getMaterialColor(1, 0) / 255.0f);
    EXPECT_FLOAT_EQ(field->colorTable()[3], 1.0f);
    // The surface lies between the pore and the material.
    field->setIsovalue(30000.0f);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(field->castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    // The ray starts at x = -1, so distances 1 and 3 are x = 0 and x = 2. The surface has to lie
    // strictly between the outer face of the pore voxel and the middle of the material.
    EXPECT_GT(t, 1.0f);
    EXPECT_LT(t, 3.0f);
    kernel.isovalue.set(3.0);
    emit TS::instance().VGChanged();
    EXPECT_DOUBLE_EQ(kernel.isovalue.value(), 15000.0);
    // One node on an axis is no field.
    EXPECT_TRUE(SRScalarsField(1, 4, 4).isEmpty());
}

// The smooth views build grids of 16-bit cell counts: a structure above
// 32767 voxels per axis is refused with a log line, never shown empty or
// wrapped to a narrower grid (70000 would become 4464).
TEST_F(RcKernelsTest, SmoothKernelsRefuseAStructureTooLargeWithALogLine)
{
    RcVGMultiSmoothKernel& multi = rcInterfaceSmoothVars();
    // Builds a row of n voxels with material 0 in the lower half and 2 in the upper half, then
    // gathers the statistics. The upper half reaches the far end, so a grid that was cut short
    // would lose part of material 2.
    const auto structure = [](int n) {
        TS::instance().createEmptyStructure(n, 1, 1, 1e-6);
        VG* vg = TS::instance().getVG();
        for (int x = n / 2; x < n; ++x)
            vg->set(x, 0, 0, 2);
        vg->gatherStatistics();
    };
    for (const int n : {32768, 70000}) {
        SCOPED_TRACE(n);
        structure(n);
        tessaro::testing::LogCapture log;
        multi.generate();
        EXPECT_TRUE(multi.grids().empty());
        EXPECT_FALSE(multi.isReady());
        // Both smooth kernels are tried under one capture, the one with a grid per material and
        // the one with a single field.
        RcVGSmoothKernel single(&TS::instance(), &ColorOptions::instance());
        single.prepare();
        EXPECT_EQ(single.field(), nullptr);
        const std::string text = log.text();
        EXPECT_NE(text.find("the smooth view draws at most 32767 voxels along each axis"), std::string::npos) << text;
        // The full count has to appear in the message; a size narrowed to 16 bits before logging
        // would read 4464 for 70000.
        EXPECT_NE(text.find(std::to_string(n) + " x 1 x 1"), std::string::npos) << text;
    }
    // One voxel less is built, all of it.
    structure(32767);
    tessaro::testing::LogCapture log;
    multi.generate();
    ASSERT_EQ(multi.grids().count(2), 1u);
    EXPECT_TRUE(multi.isReady());
    EXPECT_FLOAT_EQ(multi.grids().at(2)->kernel().bounds[3], 32767.0f);
    RcVGSmoothKernel single(&TS::instance(), &ColorOptions::instance());
    single.prepare();
    ASSERT_NE(single.field(), nullptr);
    EXPECT_FALSE(single.field()->isEmpty());
    EXPECT_EQ(log.text().find("at most 32767"), std::string::npos) << log.text();
    emit TS::instance().VGChanged();
}

// Builds the pages on the live kernels and checks both directions: a change in a widget reaches
// the kernel's variable, and a change of the variable reaches the widget. Also covered are which
// controls are greyed out, and when the colour-map editor is made.
TEST_F(RcKernelsTest, PagesEditTheirKernels)
{
    // Declared before the pages, which are therefore destroyed first. The tab widget then has no
    // chance to delete a page that lives on the stack.
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("Structure"));
    RcVGViewControl vg(rcInterfaceVGVars(), QStringLiteral("Raycast"), &tabs);
    // isEnabledTo leaves the page's own state out of account. The page is disabled while its
    // kernel is hidden, so a plain isEnabled would be false here whatever the method is.
    EXPECT_FALSE(vg.editButton()->isEnabledTo(&vg));
    vg.methodBox()->setCurrentIndex(2);
    EXPECT_EQ(rcInterfaceVGVars().transparencyMethod.value(), 2);
    EXPECT_TRUE(vg.editButton()->isEnabledTo(&vg));
    vg.methodBox()->setCurrentIndex(1);
    EXPECT_TRUE(vg.editButton()->isEnabledTo(&vg));
    vg.methodBox()->setCurrentIndex(0);
    EXPECT_FALSE(vg.transparenciesLabel()->isEnabledTo(&vg));
    // The scaling box explains itself wherever the pointer rests on it.
    const QString scalingTip =
        QStringLiteral("Additional transparency scaling.\nThe smaller the value, the less material is transparent.");
    EXPECT_EQ(vg.scalingBox()->label()->toolTip(), scalingTip);
    EXPECT_EQ(vg.scalingBox()->spinBox()->toolTip(), scalingTip);
    EXPECT_EQ(vg.scalingBox()->slider()->toolTip(), scalingTip);

    RcScalarKernel& kernel = rcInterfaceVars();
    RcScalarViewControl page(kernel, QStringLiteral("Results"), &tabs);
    // The number of lines: spin box at (1, 2), its slider at (1, 3), clear
    // of "Interpolate" at (1, 4).
    {
        auto* grid = qobject_cast<QGridLayout*>(page.layout());
        ASSERT_NE(grid, nullptr);
        // Gives the row and column of a widget in this grid, or (-1, -1) for one that is not
        // directly in it. The callers compare the row, so widgets from nested layouts drop out
        // without an extra check.
        const auto cellOf = [grid](QWidget* w) {
            int row = -1, column = -1, rows = 0, columns = 0;
            const int index = grid->indexOf(w);
            if (index >= 0)
                grid->getItemPosition(index, &row, &column, &rows, &columns);
            return std::pair{row, column};
        };
        QSpinBox* lines = nullptr;
        for (QSpinBox* box : page.findChildren<QSpinBox*>())
            if (cellOf(box).first == 1 && qobject_cast<QDoubleSpinBox*>(box) == nullptr)
                lines = box;
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(cellOf(lines), (std::pair{1, 2}));
        lines->setValue(7);
        EXPECT_EQ(kernel.numberOfLines.value(), 7);
        lines->setValue(5);
        int sliders = 0;
        for (QSlider* slider : page.findChildren<QSlider*>())
            if (cellOf(slider).first == 1) {
                EXPECT_EQ(cellOf(slider), (std::pair{1, 3}));
                ++sliders;
            }
        // The loop above would also pass with no slider at all, so the number found is checked as
        // well.
        EXPECT_EQ(sliders, 1);
        for (QCheckBox* box : page.findChildren<QCheckBox*>())
            if (box->text() == QStringLiteral("Interpolate")) {
                EXPECT_EQ(cellOf(box), (std::pair{1, 4}));
            }
    }
    page.clipModeBox()->setCurrentIndex(2);
    EXPECT_EQ(kernel.clipMode.value(), QStringLiteral("EQUAL"));
    // The variable is read on its own here and not as part of its kernel, so the key has no group
    // in front.
    SettingsMap map;
    map.put(QStringLiteral("ClipMode"), QStringLiteral("SMALLER_EQUAL"));
    kernel.clipMode.read(map, 5);
    EXPECT_EQ(page.clipModeBox()->currentIndex(), 1);
    // The isovalue box takes the clip field's value range, 0 to 0 for a name
    // that gives no field.
    loadField(QStringLiteral("Pressure"), 0);
    // Emptied first, so that setting the name is a real change even if an earlier test left the
    // same name in the live kernel.
    kernel.clipField.set(QString());
    kernel.clipField.set(QStringLiteral("Pressure"));
    // The pointer is used again after the next change of field, so the box has to adjust its
    // existing validator and not install a new one.
    const auto* range = qobject_cast<const QDoubleValidator*>(page.isovalueBox()->edit()->validator());
    ASSERT_NE(range, nullptr);
    EXPECT_DOUBLE_EQ(range->bottom(), 0.0);
    EXPECT_DOUBLE_EQ(range->top(), 3.0);
    kernel.clipField.set(QStringLiteral("No such field"));
    EXPECT_DOUBLE_EQ(range->bottom(), 0.0);
    EXPECT_DOUBLE_EQ(range->top(), 0.0);
    // Unchecking a material rebuilds the picture without telling the
    // variable's listeners.
    QSignalSpy idsChanged(&kernel.materialIDs, qOverload<>(&VarBase::changed));
    QSignalSpy invalid(&kernel, &RcKernel::invalid);
    page.materialInput()->items[3]->setCheckState(Qt::Unchecked);
    // All IDs but 3 remain, in rising order.
    EXPECT_EQ(kernel.materialIDs.value(), (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(idsChanged.count(), 0);
    EXPECT_GE(invalid.count(), 1);
    EXPECT_FALSE(kernel.isReady());
    // Checked again, because the live kernel keeps its material list after this test.
    page.materialInput()->items[3]->setCheckState(Qt::Checked);
    // The page is usable while its kernel is shown.
    kernel.shown().set(true);
    // click does nothing on a disabled button, so the kernel has to be shown before this line.
    page.colorMapButton()->click();
    ASSERT_NE(page.colorMapDialog(), nullptr);
    QDialog* editor = page.colorMapDialog();
    // Shown as a settings dialog: Cancel and Close share a cell, one at a time.
    auto* settingsDialog = qobject_cast<TSDialog*>(editor);
    ASSERT_NE(settingsDialog, nullptr);
    EXPECT_TRUE(settingsDialog->cancelButton->isVisible());
    EXPECT_FALSE(settingsDialog->closeButton->isVisible());
    // A second click has to reuse the editor that exists, so the pointer is compared with the
    // first one.
    page.colorMapButton()->click();
    EXPECT_EQ(page.colorMapDialog(), editor);
    editor->hide();
    kernel.shown().set(false);
    // Transparency greys out every clip control: the label and field box
    // in row 2, the isovalue box and the clip mode.
    auto* pageGrid = qobject_cast<QGridLayout*>(page.layout());
    ASSERT_NE(pageGrid, nullptr);
    QWidget* clipLabel = pageGrid->itemAtPosition(2, 0)->widget();
    QWidget* clipField = pageGrid->itemAtPosition(2, 1)->widget();
    ASSERT_NE(qobject_cast<QLabel*>(clipLabel), nullptr);
    ASSERT_NE(qobject_cast<QComboBox*>(clipField), nullptr);
    page.transparencyBox()->setChecked(true);
    EXPECT_FALSE(page.clipModeBox()->isEnabledTo(&page));
    EXPECT_FALSE(page.isovalueBox()->edit()->isEnabledTo(&page));
    EXPECT_FALSE(clipLabel->isEnabledTo(&page));
    EXPECT_FALSE(clipField->isEnabledTo(&page));
    page.transparencyBox()->setChecked(false);
    EXPECT_TRUE(page.clipModeBox()->isEnabledTo(&page));
    EXPECT_TRUE(clipLabel->isEnabledTo(&page));
    EXPECT_TRUE(clipField->isEnabledTo(&page));
    // Puts back the clip mode that the test changed through the box and through the settings.
    kernel.clipMode.set(QStringLiteral("GREATER_EQUAL"));

    // The opacity dialog's values act at once.
    OpacityDialog dialog(rcInterfaceVGVars());
    ASSERT_EQ(dialog.boxes().size(), 16u);
    dialog.boxes()[3]->setValue(0.2);
    // The slot takes the values of the boxes over into the kernel. It is called directly, as this
    // dialog is never opened.
    dialog.valuesChanged();
    EXPECT_DOUBLE_EQ(rcInterfaceVGVars().transparencies.value()[3], 0.2);

    RcSmoothViewControl smooth(rcInterfaceSmoothVars(), QStringLiteral("Smooth"), &tabs);
    EXPECT_DOUBLE_EQ(rcInterfaceSmoothVars().transparencyColor.value(), 0.1);
    EXPECT_FALSE(smooth.alphaBox()->spinBox()->isEnabledTo(&smooth));
    // The variable is changed and not the widget, which shows that the page listens to its kernel.
    rcInterfaceSmoothVars().transparency.set(true);
    EXPECT_TRUE(smooth.alphaBox()->spinBox()->isEnabledTo(&smooth));
    rcInterfaceSmoothVars().transparency.set(false);
}

// The isovalue pages: the box has no label of its own, its edit at the
// page's cell and its slider beside it; every ray-cast page holds the three
// clip ranges from row 0, column 6 on, their check boxes two columns right.
TEST_F(RcKernelsTest, IsovaluePagesPlaceTheBoxAtTheirCellAndTheClipRangesAtColumnSix)
{
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("Structure"));
    RcScalarViewControl scalar(rcInterfaceVars(), QStringLiteral("Results"), &tabs);
    RcSmoothViewControl smooth(rcInterfaceSmoothVars(), QStringLiteral("Smooth"), &tabs);
    // Pairs each page with the cell where its edit field belongs, so that one loop can check both
    // kinds of isovalue page.
    const struct
    {
        RcIsovalueViewControl* page;
        int row, column;
    } cases[] = {{&scalar, 2, 2}, {&smooth, 0, 1}};
    for (const auto& c : cases) {
        QGridLayout* grid = c.page->grid();
        // The positions below are looked up in this grid, which means something only if it is the
        // layout that the page really uses.
        ASSERT_EQ(c.page->layout(), grid);
        const auto cellOf = [grid](QWidget* w) {
            int row = -1, column = -1, rows = 0, columns = 0;
            const int index = grid->indexOf(w);
            if (index >= 0)
                grid->getItemPosition(index, &row, &column, &rows, &columns);
            return std::tuple{row, column, columns};
        };
        LineDoubleSliderBox* box = c.page->isovalueBox();
        EXPECT_EQ(box->label(), nullptr);
        // The third number is the column span: the edit field takes one column, which leaves the
        // next one free for the slider.
        EXPECT_EQ(cellOf(box->edit()), (std::tuple{c.row, c.column, 1}));
        ASSERT_NE(box->slider(), nullptr);
        EXPECT_EQ(cellOf(box->slider()), (std::tuple{c.row, c.column + 1, 1}));
        for (int axis = 0; axis < 3; ++axis) {
            QLayoutItem* item = grid->itemAtPosition(axis, 8);
            ASSERT_NE(item, nullptr) << axis;
            EXPECT_NE(qobject_cast<QCheckBox*>(item->widget()), nullptr) << axis;
        }
    }
}

// The voxel page as its table lays it out, and the opacity dialog it opens:
// values act while the dialog is open and Cancel keeps them.
TEST_F(RcKernelsTest, VoxelPageAndOpacityDialogFollowTheirTables)
{
    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("Structure"));
    RcVGKernel& kernel = rcInterfaceVGVars();
    // Both variables get a value other than the widgets' starting state before the page is built.
    // A page that read them would open with Volume chosen and the halo box checked.
    kernel.transparencyMethod.set(2);
    kernel.drawHalo.set(true);
    RcVGViewControl page(kernel, QStringLiteral("Raycast"), &tabs);
    QGridLayout* grid = page.grid();
    const auto cellOf = [grid](QWidget* w) {
        int row = -1, column = -1, rows = 0, columns = 0;
        const int index = grid->indexOf(w);
        if (index >= 0)
            grid->getItemPosition(index, &row, &column, &rows, &columns);
        return std::pair{row, column};
    };
    const QString methodTip = QStringLiteral(
        "Switches between different transparency render modes.\nNone: No transparency is used.\nSuface: Geometry is "
        "rendered with a transparent surface.\nVolume: Geometry is rendered with a transparent solid material.\n  The "
        "further light travals through the material, the more opaque the material gets.");
    const QString effectsTip = QStringLiteral(
        "Improved visual perception.\nOutlines emphasizes edges showing the borders between front and back.\nDepth "
        "Darkening darkens parts further away giving better depth perception.");
    const QString opacityTip = QStringLiteral("Definition of transparency for each different material.");
    QLabel* methodLabel = nullptr;
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Transp. Method"))
            methodLabel = label;
    ASSERT_NE(methodLabel, nullptr);
    EXPECT_EQ(cellOf(methodLabel), (std::pair{0, 0}));
    EXPECT_EQ(methodLabel->toolTip(), methodTip);
    // The widgets start as None and unchecked, not from the variables.
    QComboBox* method = page.methodBox();
    EXPECT_EQ(cellOf(method), (std::pair{0, 1}));
    ASSERT_EQ(method->count(), 3);
    EXPECT_EQ(method->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(method->itemText(1), QStringLiteral("Surface"));
    EXPECT_EQ(method->itemText(2), QStringLiteral("Volume"));
    EXPECT_EQ(method->currentIndex(), 0);
    EXPECT_EQ(method->toolTip(), methodTip);
    EXPECT_EQ(page.transparenciesLabel()->text(), QStringLiteral("Transparencies"));
    EXPECT_EQ(cellOf(page.transparenciesLabel()), (std::pair{1, 0}));
    EXPECT_EQ(page.transparenciesLabel()->toolTip(), opacityTip);
    EXPECT_EQ(page.editButton()->text(), QStringLiteral("Edit..."));
    EXPECT_EQ(cellOf(page.editButton()), (std::pair{1, 1}));
    EXPECT_EQ(page.editButton()->toolTip(), opacityTip);
    EditDoubleSliderBox* scaling = page.scalingBox();
    EXPECT_EQ(scaling->label()->text(), QStringLiteral("Transparency Scaling"));
    EXPECT_EQ(cellOf(scaling->label()), (std::pair{2, 0}));
    EXPECT_EQ(cellOf(scaling->spinBox()), (std::pair{2, 1}));
    EXPECT_EQ(cellOf(scaling->slider()), (std::pair{2, 2}));
    EXPECT_EQ(scaling->spinBox()->decimals(), 2);
    EXPECT_DOUBLE_EQ(scaling->spinBox()->singleStep(), 0.05);
    EXPECT_DOUBLE_EQ(scaling->spinBox()->minimum(), 0.05);
    EXPECT_DOUBLE_EQ(scaling->spinBox()->maximum(), 1.0);
    EXPECT_DOUBLE_EQ(scaling->value(), 0.1);
    // The three widgets have different pointer types, and a braced list in a range loop needs a
    // single one, hence the casts.
    for (QWidget* w : {static_cast<QWidget*>(page.transparenciesLabel()), static_cast<QWidget*>(page.editButton()),
                       static_cast<QWidget*>(scaling->spinBox())})
        EXPECT_FALSE(w->isEnabledTo(&page));
    // One row per effect: the text that identifies its check box, its cell, and the kernel
    // variable it has to drive.
    struct Effect
    {
        const char* text;
        int row, column;
        VarBool* variable;
    };
    for (const Effect& e : {Effect{"Show Outlines", 0, 2, &kernel.drawOutlines},
                            Effect{"Depth Darkening", 1, 2, &kernel.depthDarkening},
                            Effect{"Show Halo", 0, 3, &kernel.drawHalo},
                            Effect{"Global Lighting", 1, 3, &kernel.globalLight}}) {
        QCheckBox* box = nullptr;
        for (QCheckBox* b : page.findChildren<QCheckBox*>())
            if (b->text() == QLatin1String(e.text))
                box = b;
        ASSERT_NE(box, nullptr) << e.text;
        EXPECT_EQ(cellOf(box), (std::pair{e.row, e.column})) << e.text;
        EXPECT_EQ(box->toolTip(), effectsTip) << e.text;
        EXPECT_FALSE(box->isChecked()) << e.text;
        // Switched on and off again, so each variable ends as false. For the halo, already true in
        // the kernel, it is the second step that shows the connection.
        box->setChecked(true);
        EXPECT_TRUE(e.variable->value()) << e.text;
        box->setChecked(false);
        EXPECT_FALSE(e.variable->value()) << e.text;
    }
    EXPECT_EQ(grid->columnStretch(3), 1);
    EXPECT_EQ(grid->columnStretch(6), 1);

    // The dialog run from the page: only OK and Cancel, one box per ID.
    kernel.shown().set(true);
    method->setCurrentIndex(1);
    // The plain isEnabled includes the page itself, so it holds only because the kernel is shown;
    // a disabled button would ignore the click below and no dialog would open.
    ASSERT_TRUE(page.editButton()->isEnabled());
    ASSERT_TRUE(page.editButton()->isEnabledTo(&page));
    // Set before the dialog opens, so that finding 0.5 in its boxes shows that they are filled
    // from the kernel.
    kernel.transparencies.set(std::vector<double>(16, 0.5));
    // The spies are created after the set-up changes and so count only what the dialog itself
    // causes.
    QSignalSpy kernelChanged(&kernel, qOverload<>(&VarBase::changed));
    QSignalSpy opacitiesChanged(&kernel.transparencies, qOverload<>(&VarBase::changed));
    bool seen = false;
    // Clicking the button runs the dialog modally and does not return until it closes. The zero
    // timer is queued beforehand and fires inside the dialog's own event loop, which is the place
    // to inspect it. Its last step clicks Cancel, and that lets the outer click return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<OpacityDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Transparency Options"));
        EXPECT_EQ(dialog->commandName(), QStringLiteral("Tessaro:SetOpacity"));
        EXPECT_TRUE(dialog->okButton->isVisible());
        EXPECT_TRUE(dialog->cancelButton->isVisible());
        for (QWidget* hidden : {static_cast<QWidget*>(dialog->applyButton), static_cast<QWidget*>(dialog->closeButton),
                                static_cast<QWidget*>(dialog->saveButton), static_cast<QWidget*>(dialog->loadButton),
                                static_cast<QWidget*>(dialog->restoreButton),
                                static_cast<QWidget*>(dialog->restoreStartupButton),
                                static_cast<QWidget*>(dialog->setStartupButton)})
            EXPECT_FALSE(hidden->isVisible());
        ASSERT_EQ(dialog->boxes().size(), 16u);
        for (int i = 0; i < 16; ++i) {
            EditDoubleSliderBox* box = dialog->boxes()[std::size_t(i)];
            // The number is padded with a zero to two digits, so ID 3 reads 03.
            EXPECT_EQ(box->label()->text(), QStringLiteral("Material ID %1").arg(i, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(box->spinBox()->decimals(), 2);
            EXPECT_DOUBLE_EQ(box->spinBox()->singleStep(), 0.1);
            EXPECT_DOUBLE_EQ(box->spinBox()->minimum(), 0.0);
            EXPECT_DOUBLE_EQ(box->spinBox()->maximum(), 1.0);
            EXPECT_DOUBLE_EQ(box->value(), 0.5);
        }
        EXPECT_EQ(dialog->boxes()[15]->label()->text(), QStringLiteral("Material ID 15"));
        dialog->boxes()[5]->spinBox()->setValue(0.3);
        EXPECT_DOUBLE_EQ(kernel.transparencies.value()[5], 0.3);
        // One edit notifies through the kernel exactly once and not through the opacity variable,
        // so a listener on the kernel repaints once per change.
        EXPECT_EQ(kernelChanged.count(), 1);
        EXPECT_EQ(opacitiesChanged.count(), 0);
        dialog->cancelButton->click();
    });
    page.editButton()->click();
    // Without this check, a dialog that never opened would leave the checks in the timer unrun and
    // unnoticed.
    EXPECT_TRUE(seen);
    EXPECT_DOUBLE_EQ(kernel.transparencies.value()[5], 0.3);
    // Makes the sixteen values equal again and goes back to method None, since the live kernel is
    // shared with other tests.
    kernel.transparencies.set(std::vector<double>(16, 0.5));
    method->setCurrentIndex(0);
}

}  // namespace
}  // namespace tessaro
