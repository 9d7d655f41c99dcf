// main() of test executables that need widgets: the same private working
// folder and settings folder as the plain test main, with a GUI application
// on the offscreen platform so that no display is needed, and the Qt message
// boxes and file dialogs installed as the program installs them.

#include "app/widgets/WidgetHosts.h"
#include "core/testsupport/TestDir.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return tessaro::testing::runInPrivateTestDir([&] {
        QApplication app(argc, argv);
        tessaro::installWidgetHosts();
        const int result = RUN_ALL_TESTS();
        tessaro::uninstallWidgetHosts();
        return result;
    });
}
