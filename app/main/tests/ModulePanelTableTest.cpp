// The dialogs that the application registers for the module panels to open
// by command name, driven offscreen from the panel's Edit button.
#include "app/main/ModulePanelTable.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/SettingsStore.h"
#include "generators/external/dialogs/StipavoPackingOptionsDLG.h"
#include "generators/paper/panels/ChartaneGUI.h"
#include "generators/pleat/panels/RugavoGUI.h"
#include "gui/dialogs/ModuleDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/panels/PsammelGUI.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/import/panels/IngrevoBaseGUI.h"
#include "modules/import/panels/IngrevoCadGUI.h"
#include "modules/import/panels/IngrevoVolGUI.h"
#include "modules/twophase/panels/ImbuvarGUI.h"

#include <QApplication>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

class ModulePanelTableTest : public testing::DefaultsProjectTest
{
protected:
    // The base set-up comes first because it prepares the settings that the next line edits.
    // Removing the stored panel mode keeps a selection left in the process-wide settings from
    // deciding which entry a new panel starts on.
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        SettingsStore::instance().startupSettings.remove("Psammel:GUI:Mode");
        registerModulePanels();
    }
    // Undoes SetUp in reverse order. The dialog and panel registries live outside the fixture, so
    // entries left in them would still be there for the next test in the same process.
    void TearDown() override
    {
        clearModuleDialogs();
        clearModulePanels();
        DefaultsProjectTest::TearDown();
    }
};

TEST_F(ModulePanelTableTest, PsammelSphereEntriesOpenThePackingOptionsInTheirMode)
{
    struct Case
    {
        // The key selects the chooser entry, while mode is what the opened dialog must report. The
        // two numberings differ: entry 3 opens mode 0 and entry 4 opens mode 1.
        int key;
        int mode;
        QString title;
        int spheres; // of the command's built-in block
    };
    const Case cases[] = {
        {3, 0, "Psammel - Pack Options", 100},
        {4, 1, "Psammel - Pile Options", 1500},
    };
    testing::BoxLog boxes;
    PsammelGUI panel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        panel.chooser()->selectKey(c.key);
        // Values that no case expects. If the dialog never opens they stay as they are and the
        // checks below fail, instead of passing on values from the previous round.
        int openedMode = -1;
        int shownSpheres = -1;
        QString title;
        // A modal dialog keeps edit() from returning until it is closed, so the timer has to be
        // running beforehand and does its work inside the dialog's own event loop. Being local to
        // the round, it cannot fire into the next one.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<StipavoPackingOptionsDLG*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The values are read before reject(), which closes the dialog and lets edit() return
            // to the checks.
            openedMode = dialog->mode;
            shownSpheres = dialog->spheresSpin->value();
            title = dialog->windowTitle();
            dialog->reject();
        });
        closer.start();
        panel.edit();
        EXPECT_EQ(openedMode, c.mode);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(shownSpheres, c.spheres);
    }
    // The log spans both rounds, so one look at the end covers the two dialogs.
    EXPECT_FALSE(boxes.text().contains("is not available")) << boxes.text().toStdString();
}

TEST_F(ModulePanelTableTest, PaperPleatAndTwoPhaseModulesGetTheirPanels)
{
    // The caller owns the created panel, hence the unique_ptr. A qobject_cast of null gives null,
    // so a name without a registered panel fails the same check as a panel of the wrong class.
    const std::unique_ptr<QWidget> pleat(createModulePanel(QStringLiteral("Rugavo")));
    EXPECT_NE(qobject_cast<RugavoGUI*>(pleat.get()), nullptr);
    const std::unique_ptr<QWidget> paper(createModulePanel(QStringLiteral("Chartane")));
    EXPECT_NE(qobject_cast<Chartane::ChartaneGUI*>(paper.get()), nullptr);
    const std::unique_ptr<QWidget> twoPhase(createModulePanel(QStringLiteral("Imbuvar")));
    EXPECT_NE(qobject_cast<ImbuvarGUI*>(twoPhase.get()), nullptr);
}

TEST_F(ModulePanelTableTest, ImportModuleGetsItsThreePanels)
{
    const std::unique_ptr<QWidget> base(createModulePanel(QStringLiteral("Ingrevo-Base")));
    EXPECT_NE(qobject_cast<IngrevoBaseGUI*>(base.get()), nullptr);
    const std::unique_ptr<QWidget> vol(createModulePanel(QStringLiteral("Ingrevo-Vol")));
    EXPECT_NE(qobject_cast<IngrevoVolGUI*>(vol.get()), nullptr);
    const std::unique_ptr<QWidget> cad(createModulePanel(QStringLiteral("Ingrevo-CAD")));
    EXPECT_NE(qobject_cast<IngrevoCadGUI*>(cad.get()), nullptr);
}

} // namespace
} // namespace tessaro
