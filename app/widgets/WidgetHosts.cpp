/*
 * Connects the two Qt hosts to the core layer; removal clears the main window first, while both
 * hosts are still installed.
 */
#include "app/widgets/WidgetHosts.h"

#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"

namespace tessaro {

void installWidgetHosts()
{
    MessageBoxHost::install(&qtMessageBoxHost());
    FileDialogHost::install(&qtFileDialogHost());
}

void uninstallWidgetHosts()
{
    setProgramMainWindow(nullptr);
    MessageBoxHost::install(nullptr);
    FileDialogHost::install(nullptr);
}

}  // namespace tessaro
