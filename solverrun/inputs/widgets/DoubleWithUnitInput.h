#pragma once

#include "gui/inputs/DialogInput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

class InputGroup;

// A number with a unit chooser. The map always holds the value in the first
// (base) unit; the chosen display unit is kept under "GUI" as key + "Unit".
class DoubleWithUnitInput : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    DoubleWithUnitInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
                        const QString& toolTip, const QString& checkWords);
    DoubleWithUnitInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
                        const QString& checkWords);
    ~DoubleWithUnitInput() override;

    // factor: the size of the unit expressed in the first unit.
    void addUnit(const QString& name, double factor);
    // Both split at ';' with empty parts kept; names needs at least as many parts as factors.
    void setUnits(const QString& names, const QString& factors);
    double getValue() const;
    // Selects the first unit.
    void setValue(double baseValue);
    void placeInto(QWidget* widget);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    QLabel* labelWidget() const { return label; }
    QComboBox* unitBox() const { return box; }
    int currentUnit() const { return current; }

public slots:
    void unitChanged(int index);
    void toggleActiveInactive(bool on);
    void toggleInactiveActive(bool on);

private:
    void init(const QString& labelText, const QString& toolTip, const QString& checkWords);
    bool validIndex(int index) const { return index >= 0 && index < static_cast<int>(factors.size()); }
    void showNumber(double number);

    QPointer<QLabel> label;
    QPointer<QComboBox> box;
    QPointer<QLabel> unitLabel;  // stands in for a box of a single unit
    std::vector<double> factors;
    QString key;
    QStringList checkWords;
    int current = 0;
};

}  // namespace tessaro
