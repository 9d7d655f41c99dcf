#include "app/scripting/dialogs/PyDialogHost.h"

#include "app/scripting/dialogs/PyDialog.h"
#include "app/scripting/dialogs/PyGraphDialog.h"
#include "gui/windowhost/WindowHost.h"

#include <QPointer>

namespace tessaro {

std::shared_ptr<ScriptDialog> PyDialogHost::makeDialog(const QString& key, const QString& title)
{
    auto* dialog = new PyDialog(WindowHost::instance(), key, title);
    // The guard turns the release after the parent's deletion into nothing.
    return std::shared_ptr<ScriptDialog>(dialog, [guard = QPointer<PyDialog>(dialog)](ScriptDialog*) {
        delete guard.data();
    });
}

namespace {

// Owns the graph window unless its parent deleted it first.
class GuardedGraphWindow : public ScriptGraphWindow
{
public:
    explicit GuardedGraphWindow(PyGraphDialog* dialog)
        : m_dialog(dialog)
    {
    }
    ~GuardedGraphWindow() override { delete m_dialog.data(); }

    void run(const std::vector<std::shared_ptr<PyGraph>>& graphs) override
    {
        if (m_dialog)
            m_dialog->run(graphs);
    }

private:
    QPointer<PyGraphDialog> m_dialog;
};

}  // namespace

std::unique_ptr<ScriptGraphWindow> PyDialogHost::makeGraphWindow()
{
    return std::make_unique<GuardedGraphWindow>(new PyGraphDialog(WindowHost::instance()));
}

}  // namespace tessaro
