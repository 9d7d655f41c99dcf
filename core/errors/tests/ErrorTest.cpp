/*
 * Checks that error messages survive storage, that the exception kinds are caught through the
 * right bases, and that the file error texts have their exact wording. The hierarchy is tested
 * from both sides: the command kinds must reach a CmdError handler, while FatalError must pass it
 * and reach Error.
 */
#include "core/errors/CmdError.h"
#include "core/errors/FatalError.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace tessaro {
namespace {

TEST(ErrorTest, MessageSurvivesTheStandardTextBothWays)
{
    // The two non-ASCII letters take two bytes each in UTF-8, so a wrong encoding on either way
    // would change the text.
    const QString text = QStringLiteral("Could not open file 'p\u00e4per \u00b5m.tst'.");
    const FileOpenError error(text);
    EXPECT_EQ(error.getMessage(), text);
    EXPECT_EQ(QString::fromUtf8(error.what()), text);
    EXPECT_STREQ(CmdError(std::string("plain")).what(), "plain");
    EXPECT_STREQ(FatalError("line\n").what(), "line\n");
}

TEST(ErrorTest, EveryKindIsCaughtAsItsBaseAndAsAStandardError)
{
    const std::vector<std::function<void()>> throwers = {
        [] { throw CmdError("c"); },       [] { throw CmdCancelled("c"); },   [] { throw FileOpenError("c"); },
        [] { throw FileReadError("c"); },  [] { throw FileWriteError("c"); },
    };
    for (const auto& t : throwers) {
        EXPECT_THROW(t(), CmdError);
        EXPECT_THROW(t(), Error);
        EXPECT_THROW(t(), std::runtime_error);
    }
    // A console program's fatal error is no command error: command handlers
    // must not swallow it.
    try {
        // The CmdError handler stands first because handlers are tried in order; an Error handler
        // before it would take the exception either way.
        throw FatalError("fatal\n");
    } catch (const CmdError&) {
        ADD_FAILURE() << "FatalError caught as CmdError";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "fatal\n");
    }
}

TEST(ErrorTest, FileErrorTextsNameTheFileAndWhatWasExpected)
{
    EXPECT_EQ(fileReadErrorText(QStringLiteral("a.raw"), QStringLiteral("100 bytes"), QStringLiteral("800 bytes")),
              QStringLiteral("Error while reading file 'a.raw': 100 bytes, expected 800 bytes."));
    EXPECT_EQ(fileOpenErrorText(QStringLiteral("a b.tst"), QStringLiteral("No such file")),
              QStringLiteral("Could not open file 'a b.tst'.\nNo such file"));
}

} // namespace
} // namespace tessaro
