#pragma once

#include "gui/inputs/DialogInput.h"

#include <QLatin1String>
#include <QPointer>
#include <QString>

class QLabel;

namespace tessaro {

class FixedEdit;

// The parts around the one entry field of a labelled input: the label in front
// of it and the read-only mirror that takes its place in Fixed mode. Inputs
// derive from their field widget first and from this second.
class SingleFieldInput : public DialogInput
{
public:
    ~SingleFieldInput() override;

    // Label in the given column, field and mirror over the next two.
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QLabel* label = nullptr;
    FixedEdit* mirror = nullptr;
    QString key;

protected:
    // Creates label and mirror, both with the field's tool tip.
    void initParts(QWidget* field, const QString& labelText, const QString& keyStr, const QString& toolTip);
    // Palettes and visibility of every part; in Fixed mode the mirror shows fixedText.
    void applyMode(Mode mode, const QString& fixedText);
    void showParts();
    // The mirror is left as it is.
    void hideParts();
    void setPartsEnabled(bool enabled);

private:
    QWidget* m_field = nullptr;
    // The label and the mirror are freed here only while no page took them.
    QPointer<QWidget> m_labelGuard;
    QPointer<QWidget> m_mirrorGuard;
};

// "caption [unit]", or the caption alone without a unit.
QString labelWithUnit(const QString& caption, const QString& unit);

// The range keywords of a count input, in order: "min<x>" and "max<x>" pass
// the number text to setMin / setMax, "positive" passes "1" to setMin.
template <typename SetMin, typename SetMax>
void applyRangeKeywords(const QString& check, SetMin setMin, SetMax setMax)
{
    for (const QString& part : check.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString keyword = part.trimmed();
        if (keyword.startsWith(QLatin1String("min"), Qt::CaseInsensitive))
            setMin(keyword.remove(QLatin1String("min"), Qt::CaseInsensitive));
        else if (keyword.startsWith(QLatin1String("max"), Qt::CaseInsensitive))
            setMax(keyword.remove(QLatin1String("max"), Qt::CaseInsensitive));
        else if (keyword.compare(QLatin1String("positive"), Qt::CaseInsensitive) == 0)
            setMin(QStringLiteral("1"));
    }
}

}  // namespace tessaro
