#pragma once

#include "gui/objecteditors/EditorFields.h"
#include "gui/objecteditors/TadSettingsWidget.h"

#include <QList>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tessaro {

// The form of a straight fibre segment between two points. The profile name
// ("Circular" ... "Cellulose", or with "General" in front for a profile that
// varies from Point 1 to Point 2) fixes the inputs shown and the profile
// built. Profiles with a direction are turned about the axis Point 2 - Point 1
// by a rotation in degrees, counted from a reference perpendicular of that
// axis; the perpendiculars are shown read-only.
class ShortFiberTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:
    ShortFiberTadWidget(int id, const QString& profileName);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    const QString profileName;
    editorfields::Edits3 point1{};
    editorfields::Edits3 point2{};
    // 1a, 1b, 2a, 2b, 3a, 3b, 4a, 4b.
    std::array<QLineEdit*, 8> sizes{};
    std::array<QLineEdit*, 2> rotations{};
    std::array<editorfields::Edits3, 2> perpendiculars{};
    QSpinBox* count = nullptr;
    QCheckBox* roundedEndings = nullptr;
    QLabel* point1Label = nullptr;
    QLabel* point2Label = nullptr;
    QLabel* sizeLabel = nullptr;
    QLabel* innerLabel = nullptr;
    QLabel* countLabel = nullptr;
    QTabWidget* pages = nullptr;
    std::array<Vec3<double>, 2> references{Vec3<double>(0.0, -1.0, 0.0), Vec3<double>(0.0, -1.0, 0.0)};

public slots:
    // New references from the axis; the rotations are kept and turn them.
    void pointChanged();
    void calculatePer1();
    void calculatePer2();

private:
    Vec3<double> axis() const;
    void calculatePer(int k);
    QList<QLineEdit*> lengthEdits() const;

    const QString m_plain;
    const bool m_general;
};

}  // namespace tessaro
