/*
 * Checks the layout of the console progress line as a plain string, then drives the shared
 * ProgressData and compares what showProgress sends to the log, collected by Capture.
 */
#include "solverrun/process/ConProgressBar.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

class Capture : public ILogCall
{
public:
    Capture() : m_id(addLogCallback(this)) { setLogCallbacksEnabled(true); }
    ~Capture()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(false);
    }
    void call(const char* text) override { text_ += text; }
    std::string text_;

private:
    int m_id;
};

TEST(ConProgressBar, LineLayout)
{
    // The title fills 30 columns and each of the 20 bar cells stands for 5 percent, so 42 gives 8
    // full cells.
    EXPECT_EQ(ConProgressBar::progressLine(QStringLiteral("Solving"), {42}).toStdString(),
              "Solving                       [========            ]  42%");
    // Only the last level gets a bar, and the title is cut at 30 characters.
    EXPECT_EQ(ConProgressBar::progressLine(QStringLiteral("1234567890123456789012345678901234567890"), {7, 100})
                  .toStdString(),
              "123456789012345678901234567890[  7%][====================] 100%");
    EXPECT_EQ(ConProgressBar::progressLine(QStringLiteral("t"), {-3}).toStdString(),
              "t                             [                    ]  -3%");
}

TEST(ConProgressBar, PrintsOnlyChangesAndEndsTheLineAtCompletion)
{
    ProgressData& progress = ProgressData::instance();
    ConProgressBar bar;
    Capture capture;
    bar.showProgress();
    EXPECT_TRUE(capture.text_.empty());

    progress.push(QStringLiteral("Run"), 200);
    // 50 of 200 is 25 percent, hence 5 cells; the second showProgress adds nothing.
    progress.setValue(50);
    bar.showProgress();
    bar.showProgress();
    EXPECT_EQ(capture.text_, "\rRun                           [=====               ]  25%");

    capture.text_.clear();
    progress.setValue(200);
    bar.showProgress();
    EXPECT_EQ(capture.text_, "\rRun                           [====================] 100%\n");
    // The instance is shared, so the level must not outlive the test.
    progress.pop();
}

}  // namespace
}  // namespace tessaro
