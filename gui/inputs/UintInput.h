#pragma once

#include "gui/inputs/DialogInput.h"

#include <QPointer>
#include <QSpinBox>
#include <QString>

class QLabel;

namespace tessaro {

class FixedEdit;
class InputGroup;

// A count from 0 to 2147483647; the check keywords "min", "max" and
// "positive" narrow the spin box's range, so the check itself always passes.
class UintInput : public QSpinBox, public DialogInput
{
    Q_OBJECT

public:
    UintInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
              const QString& toolTip, const QString& check);
    UintInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
              const QString& check);
    ~UintInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    void hideLabel();

    QLabel* label = nullptr;
    FixedEdit* mirror = nullptr;
    QString key;

public slots:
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

    QPointer<QWidget> m_labelGuard;
    QPointer<QWidget> m_mirrorGuard;
};

}  // namespace tessaro
