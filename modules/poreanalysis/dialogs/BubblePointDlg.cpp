/*
 * Edits the parameters of a bubble point computation and moves them between the widgets and a
 * SettingsMap. The two contact angles are kept at a sum of 180 degrees, and only the wetting one
 * is stored. The base class is given the widgets by buildWidgets, the values by readFromMap and
 * writeToMap, and the verdict on them by checkInputs, which leaves its reason in message.
 */
#include "modules/poreanalysis/dialogs/BubblePointDlg.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/PoreMaterialInfo.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace tessaro {

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// The other field shows 180 minus the edited angle; its own signal stays
// quiet so the two slots do not call each other.
void setSupplement(QLineEdit* target, const QString& text)
{
    bool ok = false;
    const double angle = text.toDouble(&ok);
    // Half-typed text such as "-" or an empty field leaves the other angle as it was.
    if (!ok)
        return;
    // Without the blocker the answer would also rewrite the field being typed in: "30." would set
    // 150 in the other field, which would return "30" and swallow the point.
    const QSignalBlocker blocker(target);
    target->setText(number(180.0 - angle));
}

}  // namespace

BubblePointDlg::BubblePointDlg() : TDialog(nullptr, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Bubble Point"));
    createButtons();
    // readFromMap writes into the fields that buildWidgets creates, so settings can only be loaded
    // once the widgets exist.
    loadCurrentSettings();
}

BubblePointDlg::~BubblePointDlg() = default;

QLayout* BubblePointDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    fileNameEdit = new QLineEdit;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name (*.tsr)")), 0, 0);
    grid->addWidget(fileNameEdit, 0, 1);

    auto* wetting = new QGroupBox(QStringLiteral("Wetting Parameters"));
    auto* wg = new QGridLayout(wetting);
    wettingAngleEdit = new QLineEdit;
    nonWettingAngleEdit = new QLineEdit;
    surfaceTensionEdit = new QLineEdit;
    // Each validator is owned by its field. It has no limits of its own; the ranges are tested in
    // checkInputs.
    for (QLineEdit* edit : {wettingAngleEdit, nonWettingAngleEdit, surfaceTensionEdit})
        edit->setValidator(new QDoubleValidator(edit));
    wg->addWidget(new QLabel(QStringLiteral("Wetting Phase Contact Angle (") + degreeSign() + QStringLiteral("):")), 0, 0);
    wg->addWidget(wettingAngleEdit, 0, 1);
    wg->addWidget(new QLabel(QStringLiteral("Non-Wetting Phase Contact Angle (") + degreeSign() + QStringLiteral("):")),
                  1, 0);
    wg->addWidget(nonWettingAngleEdit, 1, 1);
    wg->addWidget(new QLabel(QStringLiteral("Surface Tension [N/m]:")), 2, 0);
    wg->addWidget(surfaceTensionEdit, 2, 1);
    grid->addWidget(wetting, 1, 0, 1, 2);

    auto* direction = new QGroupBox(QStringLiteral("Flow Direction"));
    auto* dl = new QHBoxLayout(direction);
    const char* const names[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        // Buttons with the same parent exclude each other, so the group box allows one choice. The
        // array index is also the stored Direction value, 0 for X to 2 for Z.
        directionButtons[a] = new QRadioButton(QLatin1String(names[a]));
        dl->addWidget(directionButtons[a]);
    }
    grid->addWidget(direction, 2, 0, 1, 2);
    grid->addWidget(new PoreMaterialInfo, 3, 0, 1, 2);

    connect(wettingAngleEdit, &QLineEdit::textChanged, this, &BubblePointDlg::wpAngleChanged);
    connect(nonWettingAngleEdit, &QLineEdit::textChanged, this, &BubblePointDlg::nwpAngleChanged);
    return grid;
}

void BubblePointDlg::wpAngleChanged(const QString& text)
{
    setSupplement(nonWettingAngleEdit, text);
}

void BubblePointDlg::nwpAngleChanged(const QString& text)
{
    setSupplement(wettingAngleEdit, text);
}

bool BubblePointDlg::readFromMap(SettingsMap& map)
{
    // Setting this text also fills the non-wetting field, because textChanged fires for changes
    // made by code too.
    wettingAngleEdit->setText(number(map.getDouble(QStringLiteral("ContactAngle"), 0.0)));
    surfaceTensionEdit->setText(number(map.getDouble(QStringLiteral("SurfaceTension"), 0.0)));
    fileNameEdit->setText(map.getString(QStringLiteral("ResultFileName"), QString()));
    const int direction = map.getInt(QStringLiteral("Direction"), 0);
    // A value outside 0 to 2 would index past the array; it leaves the selection unchanged.
    if (direction >= 0 && direction <= 2)
        directionButtons[direction]->setChecked(true);
    return true;
}

bool BubblePointDlg::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("ContactAngle"), wettingAngleEdit->text().toDouble());
    map.put(QStringLiteral("SurfaceTension"), surfaceTensionEdit->text().toDouble());
    map.put(QStringLiteral("ResultFileName"), fileNameEdit->text());
    // X is written if no button is checked.
    int direction = 0;
    for (int a = 0; a < 3; ++a)
        if (directionButtons[a]->isChecked())
            direction = a;
    map.put(QStringLiteral("Direction"), direction);
    return true;
}

bool BubblePointDlg::checkInputs()
{
    const double angle = wettingAngleEdit->text().toDouble();
    // The negated form also rejects NaN, for which every comparison is false. Both ends are
    // allowed, so the non-wetting angle lies between 90 and 180.
    if (!(angle >= 0.0 && angle <= 90.0)) {
        message = QStringLiteral("Wetting phase contact angle must be in the interval [0,90].");
        return false;
    }
    // An empty or unreadable field converts to 0 and is refused here as well.
    if (!(surfaceTensionEdit->text().toDouble() > 0.0)) {
        message = QStringLiteral("Surface tension must be positive.");
        return false;
    }
    return true;
}

}  // namespace tessaro
