#pragma once

#include "gui/inputs/DialogInput.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;

namespace tessaro {

class FixedEdit;
class InputGroup;

// A whole number bound to a key, checked with the value-check keywords under
// the label's current text.
class IntInput : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    IntInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
             const QString& toolTip, const QString& check);
    IntInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
             const QString& check);
    ~IntInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    int getValue() const;
    void setValue(int value);

    QLabel* label = nullptr;
    FixedEdit* mirror = nullptr;
    QString key;
    QStringList checks;

signals:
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

    QPointer<QWidget> m_labelGuard;
    QPointer<QWidget> m_mirrorGuard;
};

}  // namespace tessaro
