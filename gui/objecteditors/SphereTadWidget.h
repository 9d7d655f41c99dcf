/*
 * Declares the sphere editor, whose public inputs hold lengths in the display unit while its
 * settings block is in metres.
 */
#pragma once

#include "gui/objecteditors/EditorFields.h"
#include "gui/objecteditors/TadSettingsWidget.h"

#include <QList>

class QLabel;
class QLineEdit;

namespace tessaro {

// The form of a solid sphere: centre and diameter.
class SphereTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:
    explicit SphereTadWidget(int id);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    editorfields::Edits3 center{};
    QLineEdit* diameter = nullptr;
    QLabel* centerLabel = nullptr;
    QLabel* diameterLabel = nullptr;

private:
    // The labels and inputs that setViewMode shows or hides together; a new input has to be added
    // here too.
    QList<QWidget*> m_parts;
};

}  // namespace tessaro
