#pragma once

#include "gui/inputs/SingleFieldInput.h"

#include <QLineEdit>
#include <QString>
#include <QStringList>

namespace tessaro {

class InputGroup;

// A real number bound to a key. The map holds the base unit; the field shows
// the value times unitFactor, and typed text is divided by it again.
class DoubleInput : public QLineEdit, public SingleFieldInput
{
    Q_OBJECT

public:
    DoubleInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
                const QString& toolTip, const QString& check);
    DoubleInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
                const QString& check);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void setGUIMode(Mode mode) override;

    // With the given unit text stored beside the value.
    void write(SettingsMap& map, const QString& unitText);
    double getValue() const;
    void hideLabel();
    // Changes the shown label only; check messages keep the caption.
    void setCaption(const QString& text);

    QString caption;
    QString unit;
    QStringList checks;
    double unitFactor = 1.0;

signals:
    void valueChanged(double value);

public slots:
    void toggleActiveInactive(bool b);
    void toggleInactiveActive(bool b);
    void toggleActiveHidden(bool b);
    void toggleHiddenActive(bool b);
    void toggleActiveFixed(bool b);
    void toggleFixedActive(bool b);
    void toggleFixedHidden(bool b);

    // Label and field together.
    void setEnabled(bool enabled);
    void setDisabled(bool disabled);
    void show();
    void hide();

    void setUnit(const QString& unitText, double factor);
    void setLabel(const QString& labelText);
    void setValue(double value);

private slots:
    void valueTextChanged(const QString& text);
    void setText(const QString& text);

private:
    void init(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
              const QString& check);
};

}  // namespace tessaro
