#pragma once

#include "app/scripting/PythonEmbed.h"

#include <memory>
#include <vector>

namespace tessaro {

class PyGraph;
class ScriptGraphWindow;

// The script class "GraphDialog": the graphs a script adds, shown by the
// window the dialog host made for it. Without a host there is no window, and
// running the dialog only logs that.
class ScriptGraphDialog
{
public:
    explicit ScriptGraphDialog(std::unique_ptr<ScriptGraphWindow> window);
    ~ScriptGraphDialog();

    std::shared_ptr<PyGraph> addGraph(const pybind11::object& title, const pybind11::object& xLabel,
                                      const pybind11::object& yLabel);
    void run();

    const std::vector<std::shared_ptr<PyGraph>>& graphs() const { return m_graphs; }

private:
    std::vector<std::shared_ptr<PyGraph>> m_graphs;
    std::unique_ptr<ScriptGraphWindow> m_window;
};

}  // namespace tessaro
