#pragma once

#include "gui/inputs/DialogInput.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace tessaro {

class InputGroup;

// A check box that switches a real value on or off (a run-time limit, say);
// the state and the value go under two keys.
class DoubleWithCheckInput : public QCheckBox, public DialogInput
{
    Q_OBJECT

public:
    DoubleWithCheckInput(InputGroup* group, const QString& label, const QString& checkKey, const QString& valueKey,
                         const QString& unit, const QString& toolTip, const QString& checkWords);
    ~DoubleWithCheckInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    void setColumnSpan(int span) { columnSpan = span; }
    QLineEdit* edit() const { return valueEdit; }

public slots:
    // The edit stays editable; only its look follows the box.
    void activeInactiveEdit(bool on);

private:
    int columnSpan = 2;
    QString label;
    QString checkKey;
    QString valueKey;
    QStringList checkWords;
    QPointer<QLineEdit> valueEdit;
};

}  // namespace tessaro
