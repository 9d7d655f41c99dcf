#pragma once

#include "app/scripting/PythonEmbed.h"

#include <QString>

#include <utility>
#include <vector>

namespace tessaro {

// The script class "Graph": one chart of a graph dialog, its captions and
// its curves. Shared by the dialog and the script objects, so data added
// after addGraph reaches what the dialog shows.
class PyGraph
{
public:
    using Point = std::pair<double, double>;
    using Curve = std::vector<Point>;

    PyGraph(QString title, QString xCaption, QString yCaption);

    // Appends one curve, or nothing when a list fails: std::runtime_error
    // for different lengths or an element that is no number.
    void addData(const pybind11::list& xValues, const pybind11::list& yValues, const pybind11::object& legend);

    // A number, or a text that reads as one.
    static double convertList(const pybind11::handle& element);

    const QString& title() const { return m_title; }
    const QString& xCaption() const { return m_xCaption; }
    const QString& yCaption() const { return m_yCaption; }
    const std::vector<Curve>& curves() const { return m_curves; }
    // One per curve; empty for a curve without legend.
    const std::vector<QString>& legends() const { return m_legends; }

private:
    QString m_title;
    QString m_xCaption;
    QString m_yCaption;
    std::vector<Curve> m_curves;
    std::vector<QString> m_legends;
};

}  // namespace tessaro
