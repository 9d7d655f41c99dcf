/*
 * Turns the normalised time of a frame into the value text of one macro variable, with one class
 * for each way of choosing that value. The numeric classes blend between two ends component by
 * component and join the texts with a comma and a space. The stack class reads its file list
 * through a plain pointer at each call, so the stack must outlive it. No call changes an object,
 * so frames may be asked for in any order.
 */
#include "view/video/Interpolators.h"

#include <cmath>

namespace tessaro {

Interpolator::~Interpolator() = default;

DOUBLEInterpolater::DOUBLEInterpolater(const QString& name, double start, double end)
    : m_start{start}
    , m_end{end}
    , m_name(name)
{
}

QString DOUBLEInterpolater::interpolate(double t) const
{
    QString text;
    for (int i = 0; i < m_start.size(); ++i) {
        const double v = (m_end[i] - m_start[i]) * t + m_start[i];
        if (i > 0)
            text += QStringLiteral(", ");
        text += QString::asprintf("%g", v);
    }
    return text;
}

INTInterpolater::INTInterpolater(const QString& name, int start, int end)
    : m_start{start}
    , m_end{end}
    , m_name(name)
{
}

QString INTInterpolater::interpolate(double t) const
{
    QString text;
    for (int i = 0; i < m_start.size(); ++i) {
        // The blend stays in double and is cut only when written: 0 to 10 at t 0.37 gives 3.7, so
        // the text is 3.
        const double v = double(m_end[i] - m_start[i]) * t + double(m_start[i]);
        if (i > 0)
            text += QStringLiteral(", ");
        text += QString::number(qint64(std::trunc(v)));
    }
    return text;
}

NOInterpolator::NOInterpolator(const QString& name, const QString& value)
    : m_name(name)
    , m_value(value)
{
}

QString NOInterpolator::interpolate(double) const
{
    return m_value;
}

StackInterpolator::StackInterpolator(const QString& name, const FileStack* stack, int fromFrame, int toFrame)
    : m_name(name)
    , m_stack(stack)
    , fromFrame(fromFrame)
    , toFrame(toFrame)
{
}

QString StackInterpolator::interpolate(double t) const
{
    // An empty list has to stop here: last would be -1 below and there would be no file to return.
    if (!m_stack || m_stack->Start == m_stack->End || m_stack->files.isEmpty())
        return QString();
    const float s = float(m_stack->Start);
    const float e = float(m_stack->End);
    const float c = (float(fromFrame) - s) / e;
    const float d = (float(toFrame) - s) / e;
    const float span = d - c;
    // With c 0, span 1 and 4 files, t 0.6 gives 2.4 and so the file at index 2.
    const double x = (double(span) * t + double(c)) * double(m_stack->files.size());
    const qint64 index = qint64(std::trunc(x));
    // An index off the list (a segment outside the stack's range) holds the
    // nearest end file rather than reading past the list.
    const qint64 last = m_stack->files.size() - 1;
    return m_stack->files.at(int(index < 0 ? 0 : (index > last ? last : index)));
}

}  // namespace tessaro
