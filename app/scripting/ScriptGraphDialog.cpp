/*
 * Collects the graphs a script adds and hands the whole list to the window on a run; the list is
 * not emptied, so a second run passes the earlier graphs again.
 */
#include "app/scripting/ScriptGraphDialog.h"

#include "app/scripting/PyGraph.h"
#include "app/scripting/PythonValues.h"
#include "app/scripting/ScriptDialogHost.h"
#include "core/TSUtilityLib/Logger.h"

namespace tessaro {

ScriptGraphDialog::ScriptGraphDialog(std::unique_ptr<ScriptGraphWindow> window)
    : m_window(std::move(window))
{
}

// Defined here because unique_ptr needs the complete window type, which the header only declares.
ScriptGraphDialog::~ScriptGraphDialog() = default;

std::shared_ptr<PyGraph> ScriptGraphDialog::addGraph(const pybind11::object& title, const pybind11::object& xLabel,
                                                     const pybind11::object& yLabel)
{
    auto graph = std::make_shared<PyGraph>(fromPythonText(title), fromPythonText(xLabel), fromPythonText(yLabel));
    // Shared with the script, so data it adds to the returned graph later belongs to the dialog's
    // graph too.
    m_graphs.push_back(graph);
    return graph;
}

void ScriptGraphDialog::run()
{
    if (!m_window) {
        logDebug("Could not show the graph dialog because Tessaro is not running in interactive mode with a "
                 "window. Returned NONE to Python script.\n");
        return;
    }
    m_window->run(m_graphs);
}

}  // namespace tessaro
