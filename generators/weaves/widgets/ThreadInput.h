#pragma once

#include "generators/weaves/ThreadType.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DialogInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

namespace tessaro {

class InputGroup;

namespace Textavo {

// The editor of one thread type in the weave dialogs: its rows follow the
// profile type; the whole record goes into and comes out of the map under
// the editor's key, and single records are saved to and loaded from
// thread-type settings files (".tps", settings-map text of the record with
// its material block). Lengths are shown in the unit set by setUnit.
class ThreadInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    ThreadInput(InputGroup* group, QObject* parent, const QString& key, int materialNumber, bool showStiffness);
    ~ThreadInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    // Sixteen grid rows from row on, although rowCount says 1.
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    ThreadType getThreadType() const;
    void setThreadType(const ThreadType& t);
    void setMaterialLabel(const QString& label, int materialId);

    // The parts, for the owners' layouts and for tests.
    DoubleInput* filamentHeading() const { return m_heading; }
    ComboInput* profileCombo() const { return m_profile; }
    MaterialChooserInput* materialRow() const { return m_material; }
    ComboInput* ropeCombo() const { return m_rope; }
    DoubleInput* widthInput() const { return m_width; }
    DoubleInput* heightInput() const { return m_height; }
    DoubleInput* stiffnessInput() const { return m_stiffness; }
    TextInput* nameInput() const { return m_name; }
    UintInput* filamentNumberInput() const { return m_filamentNumber; }
    DoubleInput* filamentDiameterInput() const { return m_filamentDiameter; }
    DoubleInput* layLength1Input() const { return m_lay1; }
    DoubleInput* layLength2Input() const { return m_lay2; }
    ComboInput* layDirection1Input() const { return m_direction1; }
    ComboInput* layDirection2Input() const { return m_direction2; }
    DoubleInput* oscillationInput() const { return m_oscillation; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* loadButton() const { return m_load; }

signals:
    void materialChanged();
    void materialColorChanged(QColor color);

public slots:
    void setUnit(const QString& unit, double factor);
    void saveThread();
    void loadThread();
    void profileTypeChanged();
    void ropeTypeChanged();
    void setRegMultiParameters();
    void setRopeParameters();
    void materialChangedSlot();

private:
    QPointer<DoubleInput> m_heading;
    QPointer<ComboInput> m_profile;
    QPointer<MaterialChooserInput> m_material;
    QPointer<ComboInput> m_rope;
    QPointer<DoubleInput> m_width;
    QPointer<DoubleInput> m_height;
    QPointer<DoubleInput> m_stiffness;
    QPointer<TextInput> m_name;
    QPointer<UintInput> m_filamentNumber;
    QPointer<DoubleInput> m_filamentDiameter;
    QPointer<DoubleInput> m_lay1;
    QPointer<DoubleInput> m_lay2;
    QPointer<ComboInput> m_direction1;
    QPointer<ComboInput> m_direction2;
    QPointer<DoubleInput> m_oscillation;
    QPointer<QPushButton> m_save;
    QPointer<QPushButton> m_load;
    QString m_key;
    bool m_showStiffness = true;
};

}  // namespace Textavo
}  // namespace tessaro
