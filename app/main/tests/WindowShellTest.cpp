// The window as the program's start-up builds it, offscreen: the status
// panel and the 33 module panels with one shown, the views in the view cell.
#include "app/commands/tests/CmdTestSupport.h"
#include "app/macros/panels/SpontaGUI.h"
#include "app/main/Startup.h"
#include "core/startup/MessageBox.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/StatusBox.h"
#include "gui/mainwindow/panels/CaseStudyGUI.h"
#include "gui/mainwindow/panels/PredefinedBox.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QTextEdit>
#include <QStackedWidget>
#include <QTextBrowser>

#include <memory>

namespace tessaro {
namespace {

class WindowShellTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        Config::instance().setMode(true, false);
    }
    void TearDown() override
    {
        clearModulePanels();
        setProgramMainWindow(nullptr);
        Config::instance().setMode(false, false);
    }
};

TEST_F(WindowShellTest, StartupBuildsTheStatusPanelAndTheModulePanelsWithOneShown)
{
    std::unique_ptr<QWidget> built(createMainWindow());
    auto* window = qobject_cast<MainWnd*>(built.get());
    ASSERT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    EXPECT_TRUE(window->statusBox()->isVisible());
    ASSERT_EQ(window->modulePanels().size(), 33u);
    int shown = 0;
    for (QWidget* panel : window->modulePanels())
        shown += panel->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(window->modulePanel("Nemavo")->isVisible());
    // Built panels fill their entries; the others are empty and titled.
    EXPECT_NE(qobject_cast<SpontaGUI*>(window->modulePanel("Execute Parameter Macro/Script")), nullptr);
    auto* flow = qobject_cast<QGroupBox*>(window->modulePanel("Hydrelo"));
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->title(), "Hydrelo");
    // The installed case studies, one page each.
    auto* studies = qobject_cast<CaseStudyGUI*>(window->modulePanel("Case Studies"));
    ASSERT_NE(studies, nullptr);
    ASSERT_GE(studies->comboBox->comboBox()->count(), 1);
    EXPECT_EQ(studies->comboBox->comboBox()->itemText(0), "01_EmptyDomain");
    auto* page = studies->findChild<PredefinedBox*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->description->toPlainText().startsWith("Getting started"));
    window->action("Execute Parameter Macro/Script")->trigger();
    EXPECT_FALSE(window->modulePanel("Nemavo")->isVisible());
    EXPECT_TRUE(window->modulePanel("Execute Parameter Macro/Script")->isVisible());
    // Start page, 2D view and 3D view share the view cell.
    EXPECT_EQ(window->viewCell()->count(), 3);
    EXPECT_EQ(window->currentPage(), window->startPage());
    EXPECT_TRUE(window->windowTitle().endsWith("  --  Tessaro 2017 64 bit Linux"));
}

}  // namespace
}  // namespace tessaro
