#pragma once

namespace tessaro {

class FileDialogHost;
class MessageBoxHost;

// The Qt Widgets side of the host services that the lower layers ask for
// (core/startup/MessageBox.h, core/startup/FileDialogs.h). The program
// installs them at start and removes them at the end; a test that needs real
// boxes or dialogs does the same.
void installWidgetHosts();
void uninstallWidgetHosts();

// The two hosts, one each per process.
MessageBoxHost& qtMessageBoxHost();
FileDialogHost& qtFileDialogHost();

}  // namespace tessaro
