#pragma once

#include "core/settings/Vec3.h"

#include "core/settings/SettingsMap.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QString>

#include <array>

namespace tessaro::editorfields {

// Helpers the solid-object editors share: plain line edits with a default
// double validator, texts in the general format with 6 significant digits,
// and a text that does not convert counting as 0.

inline QLineEdit* makeEdit(QWidget* parent, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setValidator(new QDoubleValidator(edit));
    return edit;
}

// What the editors compute (perpendiculars) is shown with 6 digits.
inline QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

// What they read is shown with as few digits from 6 on as give the value
// back exactly, so that reading and writing a block loses nothing.
inline QString exactText(double value)
{
    for (int digits = 6; digits < 17; ++digits) {
        const QString text = QString::number(value, 'g', digits);
        if (text.toDouble() == value)
            return text;
    }
    return QString::number(value, 'g', 17);
}

inline double editValue(const QLineEdit* edit)
{
    bool ok = false;
    const double value = edit->text().toDouble(&ok);
    return ok ? value : 0.0;
}

using Edits3 = std::array<QLineEdit*, 3>;

inline Vec3<double> editVector(const Edits3& edits)
{
    return {editValue(edits[0]), editValue(edits[1]), editValue(edits[2])};
}

inline void showVector(const Edits3& edits, const Vec3<double>& v, bool exact)
{
    for (int i = 0; i < 3; ++i)
        edits[i]->setText(exact ? exactText(v[i]) : numberText(v[i]));
}

// Rewrites a shown length from the old to the new factor without signals.
// The product is cut to 15 digits, so that 2.5e-5 m shows 25 µm and not the
// rounding noise of the multiplication.
inline void convertLength(QLineEdit* edit, double oldFactor, double newFactor)
{
    const bool was = edit->blockSignals(true);
    const double converted = QString::number(editValue(edit) / oldFactor * newFactor, 'g', 15).toDouble();
    edit->setText(exactText(converted));
    edit->blockSignals(was);
}

// A diameter from an object block written under either the radius or the
// diameter key (the objects' process-wide choice).
inline double blockDiameter(SettingsMap& block, const QString& radiusKey, const QString& diameterKey)
{
    if (block.contains(diameterKey))
        return block.getDouble(diameterKey);
    return 2.0 * block.getDouble(radiusKey, 0.0);
}

}  // namespace tessaro::editorfields
