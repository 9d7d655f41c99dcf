#pragma once

#include "gui/objecteditors/EditorFields.h"
#include "gui/objecteditors/TadSettingsWidget.h"

#include <QList>

#include <array>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace tessaro {

// The form of an unbounded straight fibre: a centre, a direction and one of
// the seven plain profiles, turned about the direction by a rotation in
// degrees. Unlike the short fibre, a new direction resets the rotation.
class InfiniteFiberTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:
    InfiniteFiberTadWidget(int id, const QString& profileName);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    const QString profileName;
    editorfields::Edits3 center{};
    editorfields::Edits3 direction{};
    // 1a, 1b, 3a, 3b.
    std::array<QLineEdit*, 4> sizes{};
    QLineEdit* rotation = nullptr;
    editorfields::Edits3 perpendicular{};
    QSpinBox* count = nullptr;
    QLabel* centerLabel = nullptr;
    QLabel* sizeLabel = nullptr;
    QLabel* innerLabel = nullptr;
    QLabel* countLabel = nullptr;
    QWidget* content = nullptr;
    Vec3<double> reference{0.0, -1.0, 0.0};

public slots:
    // A new reference from the direction; the rotation goes back to "0".
    void getPer();
    void calculatePer();

private:
    QList<QLineEdit*> inputEdits() const;

    const QString m_plain;
};

}  // namespace tessaro
