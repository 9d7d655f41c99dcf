/*
 * Declares a vector input that is a line edit and a dialog input at once, so a dialog can place it
 * and a settings map can fill it or be filled from it. A label, two more line edits and three
 * fixed displays are reached through plain pointers, and the slots that switch mode, visibility or
 * unit are declared here for the group as a whole.
 */
#pragma once

#include "core/settings/Vec3.h"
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

// A three-component vector in three fields (the input itself holds x), one
// grid column each; the unit convention of DoubleInput applies to each.
class Vector3dInput : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    Vector3dInput(InputGroup* group, const QString& label, const QString& key, const QString& unit,
                  const QString& toolTip, const QString& check);
    Vector3dInput(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
                  const QString& check);
    ~Vector3dInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    // Four columns: label, x, y, z.
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    // In the base unit.
    Vec3<double> getValue() const;
    void setValue(const Vec3<double>& value);

    QString caption;
    QString unit;
    QLabel* label = nullptr;
    QLineEdit* yEdit = nullptr;
    QLineEdit* zEdit = nullptr;
    // x, y, z.
    FixedEdit* mirrors[3] = {nullptr, nullptr, nullptr};
    QString key;
    QStringList checks;
    // Shown number per base unit, following DoubleInput: with a factor of 1000 for mm, a base
    // value of 0.002 reads as 2.
    double unitFactor = 1.0;

public slots:
    // This slot and the next three hide QWidget slots that are not virtual, so a call through a
    // QWidget or QLineEdit pointer reaches the base version instead.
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

private:
    void init(const QString& label, const QString& key, const QString& unit, const QString& toolTip,
              const QString& check);
    QString labelText() const;
    QLineEdit* edit(int component);

    // A QPointer turns null when its widget is destroyed, so a part deleted elsewhere can be
    // recognised.
    std::vector<QPointer<QWidget>> m_partGuards;
};

}  // namespace tessaro
