/*
 * Declares a line edit for one whole number, with optional value checks and a change signal. It
 * follows the pattern of the real-number inputs but has no unit factor, so the number shown is the
 * number stored.
 */
#pragma once

#include "gui/inputs/SingleFieldInput.h"

#include <QLineEdit>
#include <QString>
#include <QStringList>

namespace tessaro {

class InputGroup;

// A whole number bound to a key, checked with the value-check keywords under
// the label's current text.
class IntInput : public QLineEdit, public SingleFieldInput
{
    Q_OBJECT

public:
    // The group may be null; otherwise the input adds itself to it.
    IntInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
             const QString& toolTip, const QString& check);
    IntInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
             const QString& check);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void setGUIMode(Mode mode) override;

    int getValue() const;
    void setValue(int value);

    // Split from the ";"-separated check argument; when empty, check passes.
    QStringList checks;

signals:
    // Sent when the text changes, by typing or by code; an unfinished entry such as "-" reports 0.
    void valueChanged(int value);

public slots:
    void show();
    void hide();

    void toggleActiveInactive(bool b);
    void toggleInactiveActive(bool b);
    void toggleActiveHidden(bool b);
    void toggleHiddenActive(bool b);
    void toggleActiveFixed(bool b);
    void toggleFixedActive(bool b);

private slots:
    void valueTextChanged(const QString& text);

private:
    void init(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
              const QString& check);
};

}  // namespace tessaro
