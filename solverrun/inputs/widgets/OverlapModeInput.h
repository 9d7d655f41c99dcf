/*
 * Declares a group of overlap modes shown as radio buttons, with a distance field and a dialog for
 * the removal options. It is a QObject and not a widget, so its parts are separate widgets that
 * addToLayout() places in the caller's grid. Changes go out through the three signals, and
 * setUnit() brings in the display unit.
 */
#pragma once

#include "gui/inputs/DialogInput.h"
#include "solverrun/inputs/RemoveOverlapOptions.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

namespace tessaro {

class FixedEdit;
class InputGroup;

// How generated objects may overlap; writes the key word under "OverlapMode",
// the isolation distance and, for the remove mode, the removal options.
class OverlapModeInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    // The values index radios and offered, so they must run from 0 without gaps; ChoiceCount stays
    // last as the array size.
    enum Choice
    {
        Allow = 0,
        Prohibit,
        Remove,
        Isolation,
        ProhibitWithExisting,
        ForceConnection,
        ChoiceCount
    };

    OverlapModeInput(InputGroup* group, QObject* parent, bool allow, bool prohibit, bool remove, bool isolation,
                     bool prohibitWithExisting, bool forceConnection, bool negativeIsolationAllowed);
    ~OverlapModeInput() override;

    QString getOverlapMode() const;
    void setOverlapMode(const QString& keyWord);
    bool prohibitWithExistingChecked() const;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QRadioButton* radio(Choice c) const { return radios[c]; }
    QLineEdit* isolationEdit() const { return isoEdit; }
    // Defined in the .cpp file, where FixedEdit is complete; the forward declaration does not show
    // that it is a QLineEdit.
    QLineEdit* displayEdit() const;
    QPushButton* editButton() const { return button; }

    RemoveOverlapOptions options;

signals:
    void notWithVG(bool on);
    void removeOV(bool on);
    void isolationDist(double distance);

public slots:
    void allowActive(bool on);
    void prohibitActive(bool on);
    void removeActive(bool on);
    void isolationActive(bool on);
    void notWithVGActive(bool on);
    void forceConActive(bool on);
    void ovWithStrucActive(int state);
    void setUnit(const QString& unitText, double factor);
    void showRemoveDialog();
    void isoDistChanged();

private:
    void showDisplay(const QString& text);

    bool offered[ChoiceCount];
    bool negativeAllowed;
    // QPointer, since a parent widget may delete the parts before this object goes.
    QPointer<QRadioButton> radios[ChoiceCount];
    QPointer<QLineEdit> isoEdit;
    QPointer<FixedEdit> display;
    QPointer<QPushButton> button;
    QString unit = "m";
    // Display units per base unit; must not be 0, as values are divided by it.
    double unitFactor = 1.0;
};

}  // namespace tessaro
