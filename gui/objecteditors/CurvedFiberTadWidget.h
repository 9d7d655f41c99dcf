#pragma once

#include "gui/objecteditors/EditorFields.h"
#include "gui/objecteditors/TadSettingsWidget.h"

#include <QList>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace tessaro {

// The form of a polyline fibre of one cross-section: a table of points and
// one plain profile, turned about the first segment by a rotation in
// degrees. Editing the points leaves the reference perpendicular alone; only
// a read takes a new one.
class CurvedFiberTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:
    CurvedFiberTadWidget(int id, const QString& profileName);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    const QString profileName;
    // 1a, 1b, 3a, 3b.
    std::array<QLineEdit*, 4> sizes{};
    QLineEdit* rotation = nullptr;
    editorfields::Edits3 perpendicular{};
    QSpinBox* count = nullptr;
    QCheckBox* roundedEndings = nullptr;
    QSpinBox* numberOfPoints = nullptr;
    QTableWidget* points = nullptr;
    QLabel* sizeLabel = nullptr;
    QLabel* innerLabel = nullptr;
    QLabel* countLabel = nullptr;
    QTabWidget* pages = nullptr;
    Vec3<double> reference{0.0, -1.0, 0.0};

public slots:
    // The reference of the first segment; the rotation goes back to "0".
    void getPer();
    void calculatePer();
    void changeNumRows(int n);

private:
    // Point 2 - point 1 of the table; zero with a single point.
    Vec3<double> firstSegment() const;
    void refreshHeaders();

    const QString m_plain;
    QString m_unit = QStringLiteral("m");
};

}  // namespace tessaro
