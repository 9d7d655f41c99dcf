#pragma once

#include "app/scripting/ScriptDialogHost.h"

namespace tessaro {

// The script dialogs of window mode, parented to the main window when there
// is one. A dialog is deleted once: by the last script reference, or by its
// parent when the window goes first.
class PyDialogHost : public ScriptDialogHost
{
public:
    std::shared_ptr<ScriptDialog> makeDialog(const QString& key, const QString& title) override;
    std::unique_ptr<ScriptGraphWindow> makeGraphWindow() override;
};

}  // namespace tessaro
