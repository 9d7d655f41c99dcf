/*
 * Edits a contact angle record as two angles that add up to 180 degrees, with the type and radius
 * of the solid curvature beside them. A finished edit goes into the record, and redraw then fills
 * the widgets from it again. The setters store a flag or a record and call redraw too, so what is
 * visible is decided in that one place. A message can take the place of the edits, and the flags
 * behind it also affect what write puts into the map.
 */
#include "modules/materialdb/widgets/ContactAngleInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <optional>

namespace tessaro {

namespace {

QString number(double v)
{
    // Six significant digits, so 123.45678 is shown as 123.457.
    return QString::number(v, 'g', 6);
}

std::optional<double> parsed(const QLineEdit* edit)
{
    // Empty or unreadable text gives no value, which the callers take as a reason to leave the
    // record alone.
    bool ok = false;
    const double v = edit->text().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

}  // namespace

ContactAngleInput::ContactAngleInput(InputGroup* group, const QString& key_)
    : QObject(group), key(key_)
{
    // Without a group the object has no parent and is not registered anywhere, so its creator has
    // to delete it.
    if (group)
        group->add(this);
    const auto makeEdit = [this] {
        auto* edit = new QLineEdit;
        edit->setValidator(new QDoubleValidator(edit));
        edit->setSizePolicy(QSizePolicy::MinimumExpanding, edit->sizePolicy().verticalPolicy());
        return edit;
    };
    m_wetting = makeEdit();
    m_nonWetting = makeEdit();
    m_radius = makeEdit();
    m_solidType = new QComboBox;
    // The item text stands as the data base and dialogs know it.
    m_solidType->addItems({QStringLiteral("curved"), QStringLiteral("straigth")});
    m_solidType->setSizePolicy(QSizePolicy::MinimumExpanding, m_solidType->sizePolicy().verticalPolicy());
    m_message = new QLabel;
    m_message->setSizePolicy(QSizePolicy::MinimumExpanding, m_message->sizePolicy().verticalPolicy());
    // editingFinished, not textChanged: redraw rewrites the texts, which would disturb a number
    // that is only half typed.
    connect(m_wetting.data(), &QLineEdit::editingFinished, this, &ContactAngleInput::wettingChanged);
    connect(m_nonWetting.data(), &QLineEdit::editingFinished, this, &ContactAngleInput::nonWettingChanged);
    connect(m_radius.data(), &QLineEdit::editingFinished, this, &ContactAngleInput::solidCurvatureChanged);
    // activated fires only on a choice by the user, so setting the index from code does not come
    // back here.
    connect(m_solidType.data(), qOverload<int>(&QComboBox::activated), this, &ContactAngleInput::solidTypeChanged);
    redraw();
}

ContactAngleInput::~ContactAngleInput()
{
    deleteUnplacedPart(m_wetting);
    deleteUnplacedPart(m_nonWetting);
    deleteUnplacedPart(m_solidType);
    deleteUnplacedPart(m_radius);
    deleteUnplacedPart(m_message);
}

QLineEdit* ContactAngleInput::wettingEdit() const { return m_wetting; }
QLineEdit* ContactAngleInput::nonWettingEdit() const { return m_nonWetting; }
QComboBox* ContactAngleInput::solidTypeBox() const { return m_solidType; }
QLineEdit* ContactAngleInput::radiusEdit() const { return m_radius; }
QLabel* ContactAngleInput::messageLabel() const { return m_message; }

void ContactAngleInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(m_wetting, row, column);
    grid->addWidget(m_nonWetting, row, column + 1);
    grid->addWidget(m_solidType, row, column + 2);
    grid->addWidget(m_radius, row, column + 3);
    // The message spans the same four cells as the edits. This works because redraw shows either
    // the one or the others.
    grid->addWidget(m_message, row, column, 1, 4);
    redraw();
}

void ContactAngleInput::redraw()
{
    // Everything is hidden first, so each early return below leaves only what was shown up to that
    // point.
    for (QWidget* w : {static_cast<QWidget*>(m_wetting), static_cast<QWidget*>(m_nonWetting),
                       static_cast<QWidget*>(m_solidType), static_cast<QWidget*>(m_radius),
                       static_cast<QWidget*>(m_message)})
        setPartVisible(w, false);
    // Tested before the message, so an absent fluid with this flag shows nothing at all, not even
    // "Residual phase".
    if (m_hideAbsent && !m_present)
        return;
    if (m_residualPhase || m_replacedFluid) {
        m_message->setText(m_residualPhase ? QStringLiteral("Residual phase")
                                           : QStringLiteral("This fluid will be replaced"));
        setPartVisible(m_message, true);
        return;
    }
    // Absence changes only the palette. Whether the edits accept input depends on m_readOnly
    // alone.
    const Mode look = m_present ? Active : Inactive;
    setPartVisible(m_wetting, true);
    setPartVisible(m_nonWetting, true);
    const bool curvature = m_record.solidCurvature();
    setPartVisible(m_solidType, curvature);
    setPartVisible(m_radius, curvature);
    {
        const QSignalBlocker a(m_wetting.data()), b(m_nonWetting.data());
        m_wetting->setText(number(m_record.contactAngle()));
        // The record holds one angle and the other is derived: 60 is shown as 60 and 120.
        m_nonWetting->setText(number(180.0 - m_record.contactAngle()));
    }
    for (QLineEdit* edit : {m_wetting.data(), m_nonWetting.data(), m_radius.data()}) {
        edit->setPalette(makeInactiveEditPalette(look));
        edit->setEnabled(!m_readOnly);
    }
    m_solidType->setPalette(makeInactiveEditPalette(look));
    m_solidType->setEnabled(!m_readOnly);
    // Has to follow the loop above, which enables the radius edit; for type 1 this call locks it
    // again.
    solidTypeChanged(m_record.solidCurvatureType());
}

// Serves both as the slot for the user's choice and as the last step of redraw, so it must not
// call redraw itself.
void ContactAngleInput::solidTypeChanged(int type)
{
    m_record.setSolidCurvatureType(type);
    {
        const QSignalBlocker block(m_solidType.data());
        m_solidType->setCurrentIndex(type);
    }
    const QSignalBlocker block(m_radius.data());
    if (type == 1) {
        // The 0 is only displayed. It is not written to the record here, and the other branch
        // shows the record's radius again.
        m_radius->setText(QStringLiteral("0"));
        m_radius->setEnabled(false);
    } else {
        m_radius->setText(number(m_record.solidCurvatureRadius()));
        m_radius->setEnabled(!m_readOnly);
    }
}

void ContactAngleInput::wettingChanged()
{
    const std::optional<double> v = parsed(m_wetting);
    if (!v)
        return;
    m_record.setContactAngle(*v);
    // Brings the other edit into line before the signal goes out: after 70 is entered here, it
    // reads 110.
    redraw();
    emit contactAngleChanged();
}

void ContactAngleInput::nonWettingChanged()
{
    const std::optional<double> v = parsed(m_nonWetting);
    if (!v)
        return;
    // Converted to the stored angle: 110 entered here is kept as 70.
    m_record.setContactAngle(180.0 - *v);
    redraw();
    emit contactAngleChanged();
}

void ContactAngleInput::solidCurvatureChanged()
{
    const std::optional<double> v = parsed(m_radius);
    if (!v)
        return;
    m_record.setSolidCurvatureRadius(*v);
    redraw();
}

void ContactAngleInput::write(SettingsMap& map)
{
    // Keyless comes first, so such a row writes its record even when it is marked as residual or
    // replaced.
    if (m_keyless) {
        m_record.write(map, QString());
    } else if (m_residualPhase || m_replacedFluid) {
        // Only the marker is written. The record keeps its angle, which is shown and written again
        // once the flags are cleared.
        map.put(key + QStringLiteral(":ContactAngle"), QStringLiteral("NotDefined"), QString());
    } else {
        m_record.write(map, key);
    }
}

void ContactAngleInput::read(SettingsMap& map)
{
    // Uses the same choice of key as write, so keyless must be set the same way for both.
    m_record.read(map, 5, m_keyless ? QString() : key);
    redraw();
}

bool ContactAngleInput::check(QString& message)
{
    // Judges the record alone; text in an edit that has not been finished yet is not included.
    return m_record.check(message);
}

// Sets the record without emitting contactAngleChanged, which is kept for edits by the user.
void ContactAngleInput::setContactAngle(const ContactAngleProperty& record)
{
    m_record = record;
    redraw();
}

void ContactAngleInput::setPresent(bool present)
{
    m_present = present;
    redraw();
}

void ContactAngleInput::setHideAbsent(bool hide)
{
    // Makes a difference only while the fluid is absent; a present one is drawn the same either
    // way.
    m_hideAbsent = hide;
    redraw();
}

void ContactAngleInput::setReadOnly(bool readOnly)
{
    // Locks the widgets only: read and setContactAngle still replace the record.
    m_readOnly = readOnly;
    redraw();
}

void ContactAngleInput::setKeyless(bool keyless)
{
    m_keyless = keyless;
    redraw();
}

void ContactAngleInput::setResidualPhase(bool residual)
{
    m_residualPhase = residual;
    redraw();
}

void ContactAngleInput::setReplacedFluid(bool replaced)
{
    m_replacedFluid = replaced;
    redraw();
}

}  // namespace tessaro
