/*
 * Checks the message box functions along their different paths: text printed without a box, a real
 * modal box closed by a button, and a box that closes itself after a waiting time. Config::setMode
 * and the wait mode globals choose the path, and LogCapture collects the printed block for
 * comparison. Tests with a real box that needs a press queue it through closeNextBox beforehand.
 */
#include "core/startup/MessageBox.h"

#include "core/startup/Config.h"
#include "core/startup/tests/LogCapture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::LogCapture;

class MessageBoxTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // These settings are process-wide, so a test that left them changed would affect the next
        // one.
        messageBoxWaitMode = false;
        waitingTime = 20;
        setNoDebugPrefix(false);
        Config::instance().setMode(true, true);
    }

    // Closes the next modal box with the given button and notes its width.
    void closeNextBox(unsigned button)
    {
        // Must be queued before the box call, which blocks; the timer then fires inside the box's
        // own event loop.
        QTimer::singleShot(50, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            boxWidth = box->width();
            box->done(static_cast<int>(button));
        });
    }

    int boxWidth = 0;
};

TEST_F(MessageBoxTest, CommandLineModePrintsTheBlockAndAnswersWithTheDefault)
{
    Config::instance().setMode(false, false);
    LogCapture log;
    EXPECT_EQ(messageBoxQuestion(nullptr, "Title", "Go on?", MsgYes | MsgNo, MsgYes), MsgYes);
    EXPECT_EQ(log.text(), "\n** Question **\n Title\n Go on?\n\n");

    struct Case
    {
        int type;
        const char* name;
    };
    // Type 7 covers a number outside 1 to 4, which is printed under the name "Message".
    for (const Case& c : {Case{1, "Information"}, {2, "Warning"}, {3, "Critical"}, {7, "Message"}}) {
        log.clear();
        EXPECT_EQ(showMessageBox(c.type, nullptr, "T", "x", MsgOk | MsgCancel, MsgCancel, false), MsgCancel);
        EXPECT_EQ(log.text(), std::string("\n** ") + c.name + " **\n T\n x\n\n");
    }
}

TEST_F(MessageBoxTest, HiddenWindowForRenderingOnlyPrints)
{
    Config::instance().setMode(true, false);
    LogCapture log;
    EXPECT_EQ(messageBoxWarning(nullptr, "T", "hidden"), MsgOk);
    EXPECT_EQ(log.text(), "\n** Warning **\n T\n hidden\n\n");
}

TEST_F(MessageBoxTest, WaitingWithTimeZeroShowsNoBox)
{
    Config::instance().setMode(true, true);
    messageBoxWaitMode = true;
    // With no time to wait, the default is returned and only the text is printed.
    waitingTime = 0;
    LogCapture log;
    EXPECT_EQ(messageBoxQuestion(nullptr, "T", "q", MsgYes | MsgNo, MsgNo), MsgNo);
    EXPECT_EQ(log.text(), "\n** Question **\n T\n q\n\n");
}

TEST_F(MessageBoxTest, RealCriticalBoxReturnsThePressedButtonAndLogsAtDebugLevel)
{
    Config::instance().setMode(true, true);
    setNoDebugPrefix(false);
    LogCapture log;
    // The button differs from the default MsgYes, so the result proves that the press was
    // returned.
    closeNextBox(MsgNo);
    EXPECT_EQ(messageBoxCritical(nullptr, "T", "bad", MsgYes | MsgNo, MsgYes), MsgNo);
    EXPECT_EQ(log.text(), "[DEBUG] \n** Critical **\n T\n bad\n\n");
    EXPECT_GE(boxWidth, 400);

    // Outside wait mode an information box leaves no log text, unlike the critical one above.
    log.clear();
    closeNextBox(MsgOk);
    EXPECT_EQ(messageBoxInformation(nullptr, "T", "i"), MsgOk);
    EXPECT_TRUE(log.text().empty());
}

TEST_F(MessageBoxTest, WaitingBoxClosesItselfWithTheDefaultButton)
{
    Config::instance().setMode(true, true);
    messageBoxWaitMode = true;
    waitingTime = 1;
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(messageBoxQuestion(nullptr, "T", "wait", MsgYes | MsgNo, MsgNo), MsgNo);
    // The timer runs for 1000 ms; 900 leaves room for its coarse accuracy.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(log.text(), "\n** Question **\n T\n wait\n\n");
}

}  // namespace
}  // namespace tessaro
