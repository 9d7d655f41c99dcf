#pragma once

#include "gui/objecteditors/TadSettingsWidget.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace tessaro {

// The form of a polyline fibre whose every segment has a profile of its own
// that varies from the segment's start to its end: a table of points, one
// row of diameters per segment and, for profiles with a direction, one row
// of start and end perpendiculars per segment. The count of edges or leaves
// is one for all segments.
class GeneralCurvedFiberTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:
    GeneralCurvedFiberTadWidget(int id, const QString& profileName);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    const QString profileName;
    QSpinBox* numberOfPoints = nullptr;
    QSpinBox* count = nullptr;
    QLabel* countLabel = nullptr;
    QCheckBox* roundedEndings = nullptr;
    QTableWidget* points = nullptr;
    QTableWidget* segments = nullptr;
    QTableWidget* perpendiculars = nullptr;
    QTabWidget* pages = nullptr;

public slots:
    void changeNumRows(int n);

private:
    void refreshHeaders();
    void labelAllRows();

    const QString m_plain;
    QString m_unit = QStringLiteral("m");
};

}  // namespace tessaro
