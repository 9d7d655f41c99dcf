#pragma once

#include "gui/objecteditors/EditorFields.h"
#include "gui/objecteditors/TadSettingsWidget.h"

#include <QList>

class QLabel;
class QLineEdit;

namespace tessaro {

// The form of a triangle plate: a centre, three corners relative to it, a
// thickness and a normal (the normal has no unit).
class TriangleTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:
    explicit TriangleTadWidget(int id);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    editorfields::Edits3 center{};
    std::array<editorfields::Edits3, 3> points{};
    QLineEdit* thickness = nullptr;
    editorfields::Edits3 normal{};
    // Center, Point 1 to 3, Thickness.
    std::array<QLabel*, 5> lengthLabels{};

private:
    QList<QLineEdit*> lengthEdits() const;

    QList<QWidget*> m_parts;
};

}  // namespace tessaro
