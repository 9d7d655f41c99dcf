#pragma once

#include "gui/inputs/DialogInput.h"

#include <QGroupBox>
#include <QString>

class QButtonGroup;

namespace tessaro {

class InputGroup;

// A choice shown as radio buttons in a titled box, two per row; the number of
// the checked button is stored (-1 when none is checked).
class RadioInput : public QGroupBox, public DialogInput
{
    Q_OBJECT

public:
    RadioInput(InputGroup* group, const QString& title, const QString& key, const QString& itemTexts,
               const QString& toolTip);

    void write(SettingsMap& map) override;
    // A stored number without a button keeps the current check.
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QString key;
    QButtonGroup* buttons = nullptr;
};

}  // namespace tessaro
