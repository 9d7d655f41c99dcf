#pragma once

#include "gui/objecteditors/EditorFields.h"
#include "gui/objecteditors/TadSettingsWidget.h"

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessaro {

// What the combined and intersected object editors share: the parts, each
// in a tab with its own editor, and the frame that places them (centre,
// scaling factor, direction and rotation). With operations, every part is
// added or subtracted; its tab caption is the only record of which.
class CompositeTadWidget : public TadSettingsWidget
{
    Q_OBJECT

public:
    // The 20 types a new part can have.
    static const QStringList& partTypeNames();

    void writeToMap(SettingsMap& map) override;
    void readFromMap(SettingsMap& map) override;
    void blockInputSignals(bool block) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    QTabWidget* partTabs = nullptr;
    QComboBox* partTypeBox = nullptr;
    // Null without operations.
    QComboBox* operationBox = nullptr;
    QPushButton* createButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QLabel* partNumberLabel = nullptr;
    QSpinBox* partNumber = nullptr;
    editorfields::Edits3 center{};
    QLineEdit* scalingFactor = nullptr;
    editorfields::Edits3 direction{};
    QLineEdit* rotation = nullptr;
    editorfields::Edits3 perpendicular{};
    QLabel* centerLabel = nullptr;
    Vec3<double> referencePerpendicular{0.0, -1.0, 0.0};
    QList<TadSettingsWidget*> subEditors;

public slots:
    void getPer();
    void calculatePer();
    void createOb();
    void deleteOb();

protected:
    CompositeTadWidget(int id, const QString& typeName, bool withOperations);

private:
    void appendPart(TadSettingsWidget* editor, const QString& typeName, const QString& operationWord);
    void refreshPartControls();
    QList<QLineEdit*> frameEdits() const;

    const QString m_typeName;
    const bool m_withOperations;
    // Metres until the host gives its unit: an empty unit would caption the
    // first part's lengths "[]".
    QString m_unit = QStringLiteral("m");
};

}  // namespace tessaro
