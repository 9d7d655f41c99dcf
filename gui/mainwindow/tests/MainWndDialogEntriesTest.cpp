/*
 * Triggers menu actions and mouse presses that open modal dialogs, and checks which dialog came up
 * and what it showed. A modal dialog blocks the code that opened it, so a timer started beforehand
 * looks at the dialog from within its event loop, copies what the test needs and cancels it. An
 * empty result therefore means that no dialog was seen.
 */
#include "gui/mainwindow/MainWnd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/mainwindow/MemoryState.h"
#include "gui/mainwindow/StatusBox.h"
#include "modules/import/dialogs/GeoRevDLG.h"
#include "modules/materialdb/dialogs/PhysicsDLG.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "gui/inputs/ComboInput.h"
#include "structure/grid/VG.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace tessaro {
namespace {

// What a step opened modally: the dialog's title and command name, and for
// the two dialogs here what they show; the dialog is cancelled at once.
struct Opened {
    QString title;
    QString command;
    QString voxelLength;
    // Remains -1 unless a PhysicsDLG was open, so it cannot be taken for a dialog without tabs.
    int propertyTabs = -1;
    bool fluidSelectorHidden = false;
};

// Runs the step and returns what it opened. If the step opens nothing it returns at once, and the
// default values come back.
Opened modalOf(const std::function<void()>& step)
{
    Opened opened;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        // Ticks that come before a dialog is active are passed over; the timer repeats, so a later
        // one finds it.
        if (!dialog)
            return;
        opened.title = dialog->windowTitle();
        opened.command = dialog->commandName();
        if (auto* voxel = qobject_cast<GeoRevDLG*>(dialog))
            opened.voxelLength = voxel->voxelEdit->text();
        if (auto* physics = qobject_cast<PhysicsDLG*>(dialog)) {
            opened.propertyTabs = physics->panel()->propertyTabs->count();
            opened.fluidSelectorHidden = physics->panel()->chosenFluid->isHidden();
        }
        // Comes last, after the fields are read: it ends the dialog's event loop, and only then
        // does step() return.
        dialog->reject();
    });
    timer.start();
    step();
    timer.stop();
    return opened;
}

class MainWndDialogEntriesTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        auto vg = std::make_unique<VG>();
        vg->resize(4, 3, 2);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 2.5e-6);
    }
    void TearDown() override { TS::instance().deleteVG(); }
};

TEST_F(MainWndDialogEntriesTest, OptionEntriesOpenTheirDialogsModally)
{
    MainWnd window;
    QAction* status = window.action("Status Options ...");
    QAction* materials = window.action("Select Constituent Materials");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(materials, nullptr);
    EXPECT_TRUE(status->isEnabled());
    EXPECT_TRUE(materials->isEnabled());

    const Opened voxel = modalOf([&] { status->trigger(); });
    EXPECT_EQ(voxel.title, "Reset Voxel Length");
    EXPECT_EQ(voxel.command, "StatusBox:REVDialog");
    EXPECT_EQ(voxel.voxelLength, "2.5e-06");

    // All seven property kinds, no chosen fluid.
    const Opened physics = modalOf([&] { materials->trigger(); });
    EXPECT_EQ(physics.title, "Select Constituent Materials");
    EXPECT_EQ(physics.command, "ConstituentMaterials");
    EXPECT_EQ(physics.propertyTabs, 7);
    EXPECT_TRUE(physics.fluidSelectorHidden);
    // Cancelled: the structure keeps its length.
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2.5e-6);
}

TEST_F(MainWndDialogEntriesTest, AnyPressOnTheVoxelLengthOpensTheDialogOthersDoNothing)
{
    StatusBox box;
    box.resize(400, 200);
    // Showing the box lets its layout place the labels; the press positions below are taken from
    // their geometry.
    box.show();
    QLabel* caption = nullptr;
    // The caption is found by its text, and the assertion after the loop stops the test if that
    // text changes.
    for (QLabel* label : box.findChildren<QLabel*>())
        if (label->text() == "Voxel:")
            caption = label;
    ASSERT_NE(caption, nullptr);

    const struct {
        QWidget* target;
        Qt::MouseButton button;
        bool opens;
    } cases[] = {{box.voxelValue, Qt::LeftButton, true},
                 {box.voxelValue, Qt::RightButton, true},
                 {caption, Qt::LeftButton, false},
                 {box.memoryState, Qt::LeftButton, false}};
    for (const auto& c : cases) {
        // geometry() is relative to the parent widget, which suits a press sent to the box itself:
        // the position, not the receiving widget, tells what was hit.
        const QPoint at = c.target->geometry().center();
        const Opened opened = modalOf([&] { QTest::mousePress(&box, c.button, {}, at); });
        if (c.opens) {
            EXPECT_EQ(opened.title, "Reset Voxel Length") << c.button;
            EXPECT_EQ(opened.command, "StatusBox:REVDialog");
            EXPECT_EQ(opened.voxelLength, "2.5e-06");
        } else {
            EXPECT_TRUE(opened.title.isEmpty()) << opened.title.toStdString();
        }
    }
}

}  // namespace
}  // namespace tessaro
