#include "app/scripting/PyGraph.h"

#include "app/scripting/PythonValues.h"

#include <stdexcept>

namespace py = pybind11;

namespace tessaro {

PyGraph::PyGraph(QString title, QString xCaption, QString yCaption)
    : m_title(std::move(title))
    , m_xCaption(std::move(xCaption))
    , m_yCaption(std::move(yCaption))
{
}

double PyGraph::convertList(const py::handle& element)
{
    // Anything the binding takes as a number (int, float, bool, or a type
    // with __float__ or __index__) converts directly; str does not, so it is
    // read.
    py::detail::make_caster<double> number;
    if (number.load(element, true))
        return py::detail::cast_op<double>(number);
    PyErr_Clear();
    const QString text = fromPythonText(element).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw std::runtime_error("PyGraph::convertList(): could not convert argument to double");
    return value;
}

void PyGraph::addData(const py::list& xValues, const py::list& yValues, const py::object& legend)
{
    if (py::len(xValues) != py::len(yValues))
        throw std::runtime_error("addData(): Number of xValues must be equal to number of yValues");
    Curve curve;
    // The lengths are asked again per element: a conversion may run code
    // that changes the lists.
    for (std::size_t i = 0; i < py::len(xValues); ++i) {
        const double x = convertList(xValues[i]);
        if (i >= py::len(yValues))
            throw std::runtime_error("addData(): Number of xValues must be equal to number of yValues");
        const double y = convertList(yValues[i]);
        curve.emplace_back(x, y);
    }
    const QString legendText = legend.is_none() ? QString() : fromPythonText(legend);
    m_curves.push_back(std::move(curve));
    m_legends.push_back(legendText);
}

}  // namespace tessaro
