#pragma once

#include "gui/inputs/DialogInput.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QLabel;

namespace tessaro {

class FixedEdit;
class InputGroup;

// A list of real numbers typed as "a, b, c"; the unit convention of
// DoubleInput applies to every element, and an empty text is an empty list.
class DoubleVecInput : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    DoubleVecInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
                   const QString& toolTip, const QString& check);
    DoubleVecInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
                   const QString& check);
    ~DoubleVecInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    // In the base unit.
    std::vector<double> getValues() const;
    void setValues(const std::vector<double>& values);
    void hideLabel();

    QString caption;
    QString unit;
    QLabel* label = nullptr;
    FixedEdit* mirror = nullptr;
    QString key;
    QStringList checks;
    double unitFactor = 1.0;

signals:
    void valuesChanged(const std::vector<double>& values);

public slots:
    void setEnabled(bool enabled);
    void setDisabled(bool disabled);
    void show();
    void hide();
    void setUnit(const QString& unitText, double factor);
    void setLabel(const QString& labelText);

    void toggleActiveInactive(bool b);
    void toggleInactiveActive(bool b);
    void toggleActiveHidden(bool b);
    void toggleHiddenActive(bool b);
    void toggleActiveFixed(bool b);
    void toggleFixedActive(bool b);

private slots:
    void valueTextChanged(const QString& text);
    void setText(const QString& text);

private:
    void init(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
              const QString& check);
    QString labelText() const;

    QPointer<QWidget> m_labelGuard;
    QPointer<QWidget> m_mirrorGuard;
};

}  // namespace tessaro
