#pragma once

#include "gui/inputs/DialogInput.h"
#include "structure/materials/ContactAngleProperty.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tessaro {

class InputGroup;

// The contact-angle row of one material ID in a two-phase simulation: the
// wetting-phase angle (degrees), the non-wetting angle 180 minus it, and,
// with the record's curvature flag, the solid's curvature type and radius.
// The rows of the two fluid phases show a message instead of edits.
class ContactAngleInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    ContactAngleInput(InputGroup* group, const QString& key);
    ~ContactAngleInput() override;

    // With keyless the block goes to the map's current prefix; a phase row
    // writes only "NotDefined" as its angle.
    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    void setContactAngle(const ContactAngleProperty& record);
    const ContactAngleProperty& contactAngle() const { return m_record; }

    void setPresent(bool present);
    void setHideAbsent(bool hide);
    void setReadOnly(bool readOnly);
    void setKeyless(bool keyless);
    void setResidualPhase(bool residual);
    void setReplacedFluid(bool replaced);
    bool present() const { return m_present; }
    bool hideAbsent() const { return m_hideAbsent; }
    bool readOnly() const { return m_readOnly; }
    bool keyless() const { return m_keyless; }
    bool residualPhase() const { return m_residualPhase; }
    bool replacedFluid() const { return m_replacedFluid; }

    void redraw();

    QLineEdit* wettingEdit() const;
    QLineEdit* nonWettingEdit() const;
    QComboBox* solidTypeBox() const;
    QLineEdit* radiusEdit() const;
    QLabel* messageLabel() const;

    const QString key;

signals:
    void contactAngleChanged();

public slots:
    void wettingChanged();
    void nonWettingChanged();
    // 0 curved, 1 straight (radius 0, not editable).
    void solidTypeChanged(int type);
    void solidCurvatureChanged();

private:
    ContactAngleProperty m_record;
    bool m_present = true;
    bool m_hideAbsent = true;
    bool m_readOnly = false;
    bool m_keyless = false;
    bool m_residualPhase = false;
    bool m_replacedFluid = false;
    QPointer<QLineEdit> m_wetting;
    QPointer<QLineEdit> m_nonWetting;
    QPointer<QComboBox> m_solidType;
    QPointer<QLineEdit> m_radius;
    QPointer<QLabel> m_message;
};

}  // namespace tessaro
