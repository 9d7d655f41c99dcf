/*
 * Checks how 2D view states are saved to and loaded from macro files, and which files the loader
 * turns down. The fixture installs a view host, registers the view commands and sets a 10 x 8 x 6
 * grid before each test, so that a loaded macro has something to act on. Tests change the
 * Renderer2D singleton directly, call the static ViewStatusMenu functions and then compare the
 * renderer's state with what it was before.
 */
#include "view/controls/ViewStatusMenu.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/viewcommands/ViewCommandTable.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "structure/grid/VG.h"
#include "view/host/AppViewHost.h"
#include "view/view2d/Renderer2D.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

class ViewStatusMenuTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ViewHost::install(&m_views);
        addViewCommands();
        auto vg = std::make_unique<VG>();
        vg->resize(10, 8, 6);
        TS::instance().setVG(std::move(vg), 1e-6);
        Renderer2D::instance().setKeepZoom(true);
    }
    void TearDown() override
    {
        TS::instance().deleteVG();
        // The host is a member of the fixture, which is destroyed after every test, so it must not
        // stay installed.
        ViewHost::install(nullptr);
    }

    // Writes the whole renderer state into a map and returns it as text, so that two states can be
    // compared with one string comparison.
    static QString stateText()
    {
        SettingsMap map;
        Renderer2D::instance().write(map);
        return map.toText(true, true);
    }

    AppViewHost m_views;
};

TEST_F(ViewStatusMenuTest, DialogsStartInTheSettingsFoldersViewSettings)
{
    const QString folder = Config::instance().settingsFolder() + QStringLiteral("/ViewSettings");
    // Stops the test before startFolder() is called if the settings folder is not below the
    // directory set for the test run.
    ASSERT_TRUE(Config::instance().settingsFolder().startsWith(QString::fromLocal8Bit(qgetenv("TESSARO_SETTINGS_DIR"))));
    EXPECT_EQ(ViewStatusMenu::startFolder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ViewStatusMenuTest, MacroNamesGetTheirSuffix)
{
    // The suffix test is case-sensitive, so a.TMC gets a second suffix, and a foreign extension
    // such as .txt is kept in front of the new one.
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {{"a", "a.tmc"}, {"a.tmc", "a.tmc"}, {"a.TMC", "a.TMC.tmc"}, {"a.txt", "a.txt.tmc"}};
    for (const auto& c : cases)
        EXPECT_EQ(ViewStatusMenu::macroFileName(QString::fromLatin1(c.name)), QString::fromLatin1(c.file));
}

TEST_F(ViewStatusMenuTest, SavedTwoDStateReloadsToTheSameMap)
{
    Renderer2D& r = Renderer2D::instance();
    r.state().direction.set(1);
    r.state().slice.set(4);
    r.colorBar().align.set(0);
    r.statusBar().dateInfoShown.set(false);
    const QString saved = stateText();
    const QString path = QDir::current().filePath(QStringLiteral("view.tmc"));
    ViewStatusMenu::saveViewState(path, false);

    // Each of the four values differs from the saved one, so the load has to restore them all.
    r.state().direction.set(2);
    r.state().slice.set(1);
    r.colorBar().align.set(3);
    r.statusBar().dateInfoShown.set(true);
    // If the state had not changed, the last comparison would pass even when the load did nothing.
    ASSERT_NE(stateText(), saved);
    QString message;
    ASSERT_EQ(ViewStatusMenu::loadViewState(path, message), 0) << message.toStdString();
    EXPECT_EQ(stateText(), saved);
}

TEST_F(ViewStatusMenuTest, OtherMacrosAreNotRun)
{
    const QString path = QDir::current().filePath(QStringLiteral("two.tmc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write("<Header>\n  Release 2017\n</Header>\n<Macro>\n"
               "Tessaro:Set2dViewStatus { Slice 2 }\nTessaro:Set2dViewStatus { Slice 3 }\n</Macro>\n");
    // Closing flushes the buffered text to disk before the loader opens the same path.
    file.close();
    // Slice 1 differs from the values 2 and 3 in the files, so running any of their commands would
    // show.
    Renderer2D::instance().state().slice.set(1);
    QString message;
    EXPECT_EQ(ViewStatusMenu::loadViewState(path, message), 1);
    EXPECT_EQ(Renderer2D::instance().state().slice.value(), 1);
    // One command that is not a whole view state is refused as well.
    const QString partial = QDir::current().filePath(QStringLiteral("partial.tmc"));
    QFile other(partial);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Text));
    other.write("<Header>\n  Release 2017\n</Header>\n<Macro>\n"
                "Tessaro:SetPartial2dViewStatus {\nNumberOfKeys 1\nKey1 Slice\nValue1 3\n}\n</Macro>\n");
    other.close();
    EXPECT_EQ(ViewStatusMenu::loadViewState(partial, message), 1) << message.toStdString();
    EXPECT_EQ(Renderer2D::instance().state().slice.value(), 1);
    // The result tells the cases apart: 0 for a loaded state, 1 for a macro that is refused, 2 for
    // a file that does not exist.
    EXPECT_EQ(ViewStatusMenu::loadViewState(QDir::current().filePath(QStringLiteral("none.tmc")), message), 2);
    EXPECT_FALSE(message.isEmpty());
}

}  // namespace
}  // namespace tessaro
