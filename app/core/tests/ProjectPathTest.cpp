/*
 * Checks how absolute, unnormalised and relative paths are rewritten against a project folder,
 * with the relative-path option off and on.
 */
#include "app/core/ProjectPath.h"

#include "app/core/TS.h"

#include <QDir>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ProjectPathTest, PathsInsideTheProjectBecomeRelativeWhenTheOptionIsOn)
{
    setProjectFolder("/data/proj");
    struct Case
    {
        bool relative;
        const char* given;
        QString expected;
    };
    // The folder proj2 only shares leading text with proj, so its path stays absolute; a relative
    // input is resolved against the current directory.
    const Case cases[] = {
        {false, "/data/proj/sub/a.tst", "/data/proj/sub/a.tst"},
        {true, "/data/proj/sub/a.tst", "sub/a.tst"},
        {true, "/data/proj//sub//a.tst", "sub/a.tst"},
        {true, "/data/proj2/a.tst", "/data/proj2/a.tst"},
        {true, "/data/other/a.tst", "/data/other/a.tst"},
        {true, "rel/a.tst", QDir::current().absoluteFilePath("rel/a.tst")},
    };
    for (const Case& c : cases) {
        useRelativeMacroPaths = c.relative;
        QString path = QString::fromLatin1(c.given);
        toProjectRelativePath(path);
        EXPECT_EQ(path.toStdString(), c.expected.toStdString()) << c.given;
    }
    // The option outlives this test, so it is switched off for later ones.
    useRelativeMacroPaths = false;
}

}  // namespace
}  // namespace tessaro
