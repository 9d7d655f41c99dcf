#pragma once

#include "gui/inputs/DialogInput.h"

#include <QCheckBox>
#include <QPointer>
#include <QSpinBox>
#include <QString>

namespace tessaro {

class InputGroup;

// A check box that switches an unsigned count on or off (an iteration limit,
// say); the spin box keeps the count within the range words.
class UIntWithCheckInput : public QCheckBox, public DialogInput
{
    Q_OBJECT

public:
    // rangeWords: "min<n>", "max<n>" and "positive" (minimum 1), ';'-separated.
    UIntWithCheckInput(InputGroup* group, const QString& label, const QString& checkKey, const QString& valueKey,
                       const QString& unit, const QString& toolTip, const QString& rangeWords);
    ~UIntWithCheckInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QSpinBox* spinBox() const { return box; }

public slots:
    void activeInactiveSpinBox(bool on);

private:
    QString label;
    QString checkKey;
    QString valueKey;
    QPointer<QSpinBox> box;
};

}  // namespace tessaro
