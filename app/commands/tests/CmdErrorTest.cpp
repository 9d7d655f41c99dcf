/*
 * Checks, through one table of cases, that the open and write error texts quote the file name and
 * add the detail on a second line only when there is one.
 */
#include "app/commands/CmdError.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(CmdErrorTest, FileErrorTextsPutDetailOnItsOwnLine)
{
    struct Case {
        // Both builders share this signature, so a plain function pointer lets one loop drive
        // them.
        QString (*build)(const QString&, const QString&);
        QString detail;
        QString expected;
    };
    const Case cases[] = {
        {fileOpenErrorText, QString(), QStringLiteral("Could not open file 'a b.tst'.")},
        {fileOpenErrorText, QStringLiteral("No such file"), QStringLiteral("Could not open file 'a b.tst'.\nNo such file")},
        {fileWriteErrorText, QString(), QStringLiteral("Error while writing file 'a b.tst'.")},
        {fileWriteErrorText, QStringLiteral("Disk full"), QStringLiteral("Error while writing file 'a b.tst'.\nDisk full")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.build(QStringLiteral("a b.tst"), c.detail), c.expected);
}

}  // namespace
}  // namespace tessaro
