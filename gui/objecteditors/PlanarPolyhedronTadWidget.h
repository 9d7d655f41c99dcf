#pragma once

#include "gui/objecteditors/EditorFields.h"
#include "gui/objecteditors/TadSettingsWidget.h"

#include <QList>

class QLabel;
class QLineEdit;

namespace tessaro {

// The form of a planar polyhedron: a flat polygon of some thickness, given
// by rays from its centre (lengths and the angles between consecutive rays,
// as comma-separated lists) in the plane normal to "Direction"; the first
// ray points along the read-only perpendicular.
class PlanarPolyhedronTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:
    explicit PlanarPolyhedronTadWidget(int id);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    editorfields::Edits3 center{};
    editorfields::Edits3 direction{};
    QLineEdit* thickness = nullptr;
    QLineEdit* rayLengths = nullptr;
    QLineEdit* rayAngles = nullptr;
    QLineEdit* rotation = nullptr;
    editorfields::Edits3 perpendicular{};
    QLabel* centerLabel = nullptr;
    QLabel* thicknessLabel = nullptr;
    QLabel* rayLengthsLabel = nullptr;
    Vec3<double> referencePerpendicular{0.0, -1.0, 0.0};

public slots:
    void getPer();
    void calculatePer();

private:
    QList<QLineEdit*> connectedEdits() const;

    QList<QWidget*> m_parts;
};

}  // namespace tessaro
