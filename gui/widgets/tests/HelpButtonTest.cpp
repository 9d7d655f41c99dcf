/*
 * Checks the address that a help button opens and the message shown when no help server is
 * configured; one key in the shared settings store decides between them.
 */
#include "gui/widgets/HelpButton.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/tests/LogCapture.h"

namespace tessaro {
namespace {

class HelpButtonTest : public testing::ProjectTest
{
};

TEST_F(HelpButtonTest, PageAddressCarriesTheEncodedChapter)
{
    HelpButton button("Flow & Stokes", nullptr);
    EXPECT_EQ(button.text(), "Help");
    EXPECT_EQ(button.toolTip(), "Click to access online help.");
    // No server configured: no address, so a click opens nothing.
    EXPECT_TRUE(HelpButton::helpUrl(button.chapter).isEmpty());

    SettingsStore::instance().current.put("Tessaro:Preferences:Help:Server", "help.example.org");
    // The space and the ampersand must be escaped: a bare & would end the chapter value and start
    // another query parameter.
    EXPECT_EQ(HelpButton::helpUrl(button.chapter).toString(QUrl::FullyEncoded),
              "http://help.example.org/Support/UserGuide.php?lang=en&chapter=Flow%20%26%20Stokes&release=2017");
}

TEST_F(HelpButtonTest, ClickWithoutAHelpServerSaysThatNoHelpIsInstalled)
{
    HelpButton button("BasicVolume", nullptr);
    // Created before the click, since it has to hold the text which the click writes.
    testing::LogCapture boxes;
    button.click();
    EXPECT_NE(boxes.text().find("\n** Information **\n Help\n No online help is installed: the help server is not "
                                "configured (Tessaro:Preferences:Help:Server).\n"),
              std::string::npos)
        << boxes.text();
    // Called directly, the same failure comes back as false.
    EXPECT_FALSE(HelpButton::openHelp("BasicVolume", nullptr));
}

}  // namespace
}  // namespace tessaro
