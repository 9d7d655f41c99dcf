#pragma once

#include "gui/inputs/SingleFieldInput.h"

#include <QSpinBox>
#include <QString>

namespace tessaro {

class InputGroup;

// A count from 0 to 2147483647; the check keywords "min", "max" and
// "positive" narrow the spin box's range, so the check itself always passes.
class UintInput : public QSpinBox, public SingleFieldInput
{
    Q_OBJECT

public:
    UintInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
              const QString& toolTip, const QString& check);
    UintInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
              const QString& check);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;

public slots:
    void setGUIMode(Mode mode) override;
    void hideLabel();
    void setValue(int value);
    void setEnabled(bool enabled);
    void setDisabled(bool disabled);
    void show();
    void hide();
    // The text as given, without the unit.
    void setLabel(const QString& labelText);

    void toggleActiveInactive(bool b);
    void toggleInactiveActive(bool b);
    void toggleActiveHidden(bool b);
    void toggleHiddenActive(bool b);
    void toggleActiveFixed(bool b);
    void toggleFixedActive(bool b);

private:
    void init(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
              const QString& check);
};

}  // namespace tessaro
