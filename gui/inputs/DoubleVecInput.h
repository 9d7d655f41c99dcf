/*
 * Declares a line edit that holds a whole list of numbers under one key and can show them in
 * another unit. Values cross the interface in the base unit, and the text alone is in the shown
 * unit. setUnit changes unit and unitFactor together and rewrites the text, so assigning
 * unitFactor directly would change what the existing text means.
 */
#pragma once

#include "gui/inputs/SingleFieldInput.h"

#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

class InputGroup;

// A list of real numbers typed as "a, b, c"; the unit convention of
// DoubleInput applies to every element, and an empty text is an empty list.
class DoubleVecInput : public QLineEdit, public SingleFieldInput
{
    Q_OBJECT

public:
    // The group may be null; otherwise the input adds itself to it.
    DoubleVecInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
                   const QString& toolTip, const QString& check);
    DoubleVecInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
                   const QString& check);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void setGUIMode(Mode mode) override;

    // In the base unit.
    std::vector<double> getValues() const;
    void setValues(const std::vector<double>& values);
    void hideLabel();

    // The label is rebuilt from this and unit whenever either is set through a slot.
    QString caption;
    QString unit;
    // Keywords in the syntax of checkValue, applied to every element in turn.
    QStringList checks;
    // Shown units per base unit, for example 1000 for millimetres over metres; setUnit accepts
    // positive finite factors only.
    double unitFactor = 1.0;

signals:
    void valuesChanged(const std::vector<double>& values);

public slots:
    // This slot and the three after it hide QWidget's non-virtual ones, so a call through a
    // QWidget pointer does not come here.
    void setEnabled(bool enabled);
    void setDisabled(bool disabled);
    void show();
    void hide();
    void setUnit(const QString& unitText, double factor);
    void setLabel(const QString& labelText);

    void toggleActiveInactive(bool b);
    void toggleInactiveActive(bool b);
    void toggleActiveHidden(bool b);
    void toggleHiddenActive(bool b);
    void toggleActiveFixed(bool b);
    void toggleFixedActive(bool b);

private slots:
    void valueTextChanged(const QString& text);
    void setText(const QString& text);

private:
    void init(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
              const QString& check);
};

}  // namespace tessaro
