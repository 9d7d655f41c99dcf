#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace tessaro {
namespace rigplacement {

// The experiment inputs lay their parts over the rig diagram in a unit u
// that follows the label font, so that the picture grows with the text.
inline double unitFor(const QString& caption, double share)
{
    QLabel probe;
    return share * QFontMetrics(probe.font()).horizontalAdvance(caption);
}

// Puts child at (10 + a u, 10 + b u) of parent.
inline void place(QWidget* parent, QWidget* child, double u, double a, double b)
{
    child->setParent(parent);
    child->move(int(10.0 + a * u), int(10.0 + b * u));
}

// "1.5" as the number or 0 for text that is none, as plain edits store it.
inline double editNumber(const QLineEdit* edit)
{
    return edit->text().toDouble();
}

// The computed labels: caption, a line break, the number with 6 significant
// digits and the unit in brackets.
inline QString computedText(const QString& caption, double value, const QString& unit)
{
    return caption + QStringLiteral("\n") + QString::number(value, 'g', 6) + QStringLiteral(" [") + unit
           + QStringLiteral("]");
}

}  // namespace rigplacement
}  // namespace tessaro
