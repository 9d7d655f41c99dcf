#pragma once

#include "gui/inputs/SingleFieldInput.h"

#include <QDoubleSpinBox>
#include <QString>

#include <cstdint>

namespace tessaro {

class InputGroup;

// An unsigned 64-bit count in a spin box without decimals; the check keywords
// "min", "max" and "positive" narrow its range. Counts above 2^53 lose
// precision in the spin box's double.
class LongUintInput : public QDoubleSpinBox, public SingleFieldInput
{
    Q_OBJECT

public:
    LongUintInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
              const QString& toolTip, const QString& check);
    LongUintInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
              const QString& check);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;

    std::uint64_t getValue() const;

public slots:
    void setGUIMode(Mode mode) override;
    void hideLabel();
    void setValue(std::uint64_t value);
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
