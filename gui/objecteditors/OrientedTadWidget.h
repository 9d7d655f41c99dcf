#pragma once

#include "gui/objecteditors/EditorFields.h"
#include "gui/objecteditors/TadSettingsWidget.h"

#include <QList>

class QLabel;
class QLineEdit;

namespace tessaro {

// The form of an oriented object (box, ellipsoid): centre, first axis
// ("Direction"), three sizes and a rotation about the direction that turns
// the second axis away from a reference perpendicular; the second axis is
// shown read-only.
class OrientedTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    editorfields::Edits3 center{};
    editorfields::Edits3 direction{};
    editorfields::Edits3 sizes{};
    QLineEdit* rotation = nullptr;
    editorfields::Edits3 perpendicular{};
    QLabel* centerLabel = nullptr;
    QLabel* sizesLabel = nullptr;
    const QString sizeName;
    Vec3<double> referencePerpendicular{0.0, -1.0, 0.0};

public slots:
    // A new reference from the direction; the rotation goes back to "0".
    void getPer();
    void calculatePer();

protected:
    // sizeName captions the three sizes, whose defaults are 1e-5, 2e-5, 3e-5.
    OrientedTadWidget(int id, const QString& sizeName);

    // The object from values in metres; sizes as shown (lengths, diameters).
    virtual void writeObject(SettingsMap& map, const Vec3<double>& centre, const Vec3<double>& axis1,
                             const Vec3<double>& axis2, const Vec3<double>& sizes) = 0;
    // Reads a default object of the type from map and writes its block.
    virtual void readObject(SettingsMap& map, SettingsMap& block) = 0;
    // The three shown sizes of an object block.
    virtual Vec3<double> sizesOf(SettingsMap& block) = 0;

private:
    QList<QLineEdit*> connectedEdits() const;

    QList<QWidget*> m_parts;
};

}  // namespace tessaro
