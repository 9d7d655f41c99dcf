#pragma once

#include "gui/inputs/DialogInput.h"
#include "structure/materials/PropertyState.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace tessaro {

class InputGroup;

// What the value rows of the constituent-materials panel share: one row per
// material ID and property, showing a record's values read-only (data-base
// states 1 to 4) or as edit fields (state 0, "Manual"), with the record's
// temperature range in the row's temperature unit. A row owns a copy of its
// record; the panel installs records and forwards temperature and units.
//
// Value i is shown in label i (read-only states) or edit i (manual); a
// density value is shown times unitFactor. Temperatures are degrees Celsius.
class PropertyRow : public QObject, public DialogInput
{
    Q_OBJECT

public:
    ~PropertyRow() override;

    // Every value row takes one grid row.
    int rowCount() override { return 1; }
    // The look follows present, hideAbsent and the record's state instead.
    void setGUIMode(Mode) override {}

    // Absent material IDs get the inactive look, or are hidden with hideAbsent.
    void setPresent(bool present);
    bool present() const { return m_present; }
    void setHideAbsent(bool hide);
    bool hideAbsent() const { return m_hideAbsent; }

    void setTemperature(double celsius);
    // "K" gives Kelvin, the degree-Celsius text gives Celsius, any other
    // text Fahrenheit.
    void setTemperatureUnit(const QString& unit);
    int temperatureUnit() const { return m_temperatureUnit; }

    void redraw();
    // The panel's stated row height: value labels, edits and the range
    // display all take it.
    virtual void setRowHeight(int height);

    QLabel* valueLabel(int i) const;
    QLineEdit* valueEdit(int i) const;
    QLabel* rangeLabel() const;

    const QString key;

protected:
    // values: how many labels and edits; densityIndex: the value shown
    // times unitFactor, -1 for none.
    PropertyRow(InputGroup* group, const QString& key, int values, int densityIndex);

    // The record, seen through the subclass.
    virtual PropertyState recordState() const = 0;
    virtual void setRecordState(PropertyState state) = 0;
    virtual double recordTemperature() const = 0;
    virtual void setRecordTemperature(double celsius) = 0;
    virtual double minTemperature() const = 0;
    virtual double maxTemperature() const = 0;
    // The values at the current temperature; a fixed record its first row.
    virtual std::vector<double> recordValues() = 0;
    // Constant values at the current temperature (state 0).
    virtual void setRecordValues(const std::vector<double>& values) = 0;

    // Rows with a mode selector: the item of the record's type, and the
    // selector's look for the state redraw found (Hidden while the row is).
    virtual void selectMode() {}
    // Rows with a mode selector show nothing but "not defined" for a
    // property that is not defined; the others keep "-" as their range.
    virtual bool showsRangeWhenNotDefined() const { return true; }
    virtual void setModeLook(PropertyState /*state*/, Mode /*look*/) {}
    // Which edits and mirror labels a manual record shows; all edits here.
    virtual void showManualValues();
    void setValuePartVisible(int i, bool label, bool edit);

    // The edits' values (density divided by unitFactor) into a manual record.
    void storeEdits();
    // The value columns from column on, then the range label.
    void placeValues(QGridLayout* grid, int row, int column);
    // Density rows: the edits stored with the old factor, shown with the new.
    void changeUnitFactor(double factor);

    double m_unitFactor = 1.0;

private:
    QString rangeText() const;
    double shownTemperature(double celsius) const;

    bool m_present = true;
    bool m_hideAbsent = false;
    int m_temperatureUnit = 1;
    int m_densityIndex = -1;
    std::vector<QPointer<QLabel>> m_labels;
    std::vector<QPointer<QLineEdit>> m_edits;
    QPointer<QLabel> m_range;
};

}  // namespace tessaro
