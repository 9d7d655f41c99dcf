#pragma once

#include "gui/objecteditors/EditorFields.h"
#include "gui/objecteditors/TadSettingsWidget.h"

#include <QList>

class QLabel;
class QLineEdit;

namespace tessaro {

// The form of a hollow sphere: centre, outer and inner diameter, passed on
// as typed (the object decides about an inner diameter that is too large).
class HollowSphereTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:
    explicit HollowSphereTadWidget(int id);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    editorfields::Edits3 center{};
    QLineEdit* diameter = nullptr;
    QLineEdit* innerDiameter = nullptr;
    QLabel* centerLabel = nullptr;
    QLabel* diameterLabel = nullptr;
    QLabel* innerDiameterLabel = nullptr;

private:
    QList<QLineEdit*> edits() const;

    QList<QWidget*> m_parts;
};

}  // namespace tessaro
