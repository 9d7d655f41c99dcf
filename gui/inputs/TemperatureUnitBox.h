#pragma once

#include "gui/inputs/DialogInput.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;

namespace tessaro {

class InputGroup;

// A temperature with its own unit choice (K, degrees Celsius, degrees
// Fahrenheit). The map holds kelvin and the chosen unit's index under
// "TemperatureUnit"; the input keeps its value in degrees Celsius. With
// showRange set, typed values are clamped to [minimum, maximum] and the range
// is shown beside the field.
class TemperatureUnitBox : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    TemperatureUnitBox(InputGroup* group, const QString& key);
    ~TemperatureUnitBox() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // Up to five cells: label, minimum, field, maximum, unit box.
    void addToLayout(QGridLayout* grid, int row, int column) override;

    // Both in degrees Celsius.
    void setRange(double minimum, double maximum);
    void setTemperature(double celsius);
    void setToolTip(const QString& toolTip);
    void show();
    void hide();

    // "K", or the degree sign followed by C or F.
    QString unitName() const;

    QString key;
    QLabel* label = nullptr;
    QComboBox* unitBox = nullptr;
    QLabel* minLabel = nullptr;
    QLabel* maxLabel = nullptr;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 100.0;
    bool showRange = true;

signals:
    void temperatureChanged(double celsius);
    void temperatureUnitChanged(const QString& unit);

private slots:
    void temperatureUnitChanged();
    void temperatureChanged(const QString& text);

private:
    QString shownText(double celsius) const;
    double toCelsius(double shown) const;
    double toShownUnit(double celsius) const;
    void refreshText();
    void refreshRangeLabels();

    std::vector<QPointer<QWidget>> m_partGuards;
    bool m_replacingText = false;
};

}  // namespace tessaro
