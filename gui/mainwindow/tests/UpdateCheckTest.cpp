/*
 * Feeds made-up server answers to the update check and reads the resulting message box and the
 * settings it leaves behind. Preferences are read from the current settings, while the outcome is
 * looked up in the start-up settings, so the two stores are prepared separately. The last test
 * also covers the address built from the configured server and the case where there is none.
 */
#include "gui/mainwindow/UpdateCheck.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/tests/LogCapture.h"
#include "gui/dialogs/tests/BoxLog.h"

namespace tessaro {
namespace {

using testing::BoxLog;

class UpdateCheckTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Cleared after the base set-up, so a key found later was written by the check itself.
        SettingsStore::instance().startupSettings.clear();
    }
    // Surrounds one complete block with stray text and adds a second block with revision 999. A
    // test that sees the passed revision instead of 999 thus proves that the first block counts.
    static QByteArray answer(int revision, const char* link = "example.org/notes")
    {
        return "ignored <Version>\nRevision " + QByteArray::number(revision) + "\nLink " + link
               + "\nName \"Spring Update\"\n</Version> ignored <Version>\nRevision 999\n</Version>";
    }
    // References into the singleton: a write through them changes the store that the check reads.
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    SettingsMap& current = SettingsStore::instance().current;
};

TEST_F(UpdateCheckTest, ANewerRevisionIsOfferedOnce)
{
    BoxLog log;
    UpdateCheck::evaluate(answer(120), 100);
    EXPECT_TRUE(log.text().contains("The Tessaro update '<b>Spring Update</b>' is available!<br>The update has "
                                    "revision 120 (you are running revision 100)."))
        << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("<a href=\"http://example.org/notes\">http://example.org/notes</a>"));
    // Answered with the default Yes.
    EXPECT_EQ(startup.getString("Tessaro:Preferences:Update:ShowUpdateAgain"), "true");
    EXPECT_EQ(startup.getInt("Tessaro:Preferences:Update:LastCheckRevision"), 120);
}

TEST_F(UpdateCheckTest, NothingIsShownWithoutANewerRevision)
{
    struct Case
    {
        QByteArray body;
        int own;
        bool showAgain;
        int lastCheck;
        bool shown;
    };
    // The user declined further notices in the second and third case. Revision 120 is already on
    // record and stays silent, while 121 is newer than the record and is shown again.
    const std::vector<Case> cases = {
        {answer(100), 100, true, -1, false},
        {answer(120), 100, false, 120, false},
        {answer(121), 100, false, 120, true},
        {"no block at all", 100, true, -1, false},
        // Nothing offered is no update, even for a build without revision.
        {"no block at all", -1, true, -1, false},
    };
    for (const Case& c : cases) {
        // Both stores are emptied for each case, or a revision saved by the case before would
        // satisfy the check on LastCheckRevision.
        startup.clear();
        current.clear();
        current.put("Tessaro:Preferences:Update:ShowUpdateAgain", c.showAgain);
        current.put("Tessaro:Preferences:Update:LastCheckRevision", c.lastCheck);
        BoxLog log;
        UpdateCheck::evaluate(c.body, c.own);
        EXPECT_EQ(log.text().contains("Tessaro Update"), c.shown) << c.body.constData();
        EXPECT_EQ(startup.contains("Tessaro:Preferences:Update:LastCheckRevision"), c.shown);
    }
}

TEST_F(UpdateCheckTest, ServerTextCannotAddMarkupAndNoServerMeansNoRequest)
{
    BoxLog log;
    // The ampersand must come out escaped both in the link target and in the visible text.
    UpdateCheck::evaluate(answer(5, "x.org/a&b=1"), 1);
    EXPECT_TRUE(log.text().contains("<a href=\"http://x.org/a&amp;b=1\">http://x.org/a&amp;b=1</a>"))
        << log.text().toStdString();

    EXPECT_TRUE(UpdateCheck::releaseInfoUrl().isEmpty());
    {
        testing::LogCapture debug;
        UpdateCheck(nullptr).check();
        EXPECT_TRUE(debug.qtext().contains("No release server is configured")) << debug.qtext().toStdString();
    }
    // Only the host is configured; the scheme and the path are added to it.
    current.put("Tessaro:Preferences:Update:Server", "releases.example.org");
    EXPECT_EQ(UpdateCheck::releaseInfoUrl().toString(),
              "http://releases.example.org/Support/Releasenotes/latestRelease2017.txt");
}

}  // namespace
}  // namespace tessaro
