#pragma once

#include "gui/objecteditors/EditorFields.h"
#include "gui/objecteditors/TadSettingsWidget.h"

#include <vector>

class QLabel;
class QSpinBox;
class QTableWidget;

namespace tessaro {

// The form of a convex polyhedron: a centre and the corner points as
// offsets from it, one table row per point; the row count follows the
// "Number of Points" spin box.
class ConvexPolyhedronTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:
    explicit ConvexPolyhedronTadWidget(int id);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    void setPoints(const std::vector<Vec3<double>>& points);
    // A cell without an item counts as 0.
    std::vector<Vec3<double>> points() const;
    void updatePointLabels();

    editorfields::Edits3 center{};
    QSpinBox* pointCount = nullptr;
    QTableWidget* table = nullptr;
    QLabel* centerLabel = nullptr;

public slots:
    void changeNumRows(int n);

private:
    QString m_unit = QStringLiteral("m");
    QLabel* m_countLabel = nullptr;
};

}  // namespace tessaro
