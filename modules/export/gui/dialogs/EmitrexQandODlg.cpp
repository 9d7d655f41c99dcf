/*
 * Lets the user set the thresholds for coarsening fibres and the number of periodic copies per
 * axis, and moves them between widgets and a settings map. Lengths are stored in metres but shown
 * in the chosen unit, so m_factor must match the text in the length field whenever that text is
 * read. unitsChanged keeps the two in step, and readFromMap and writeToMap rely on it. The copies
 * go through m_copiesGroup, while the thresholds are loaded and stored by hand.
 */
#include "modules/export/gui/dialogs/EmitrexQandODlg.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/UintInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tessaro {

namespace {

// Gives the number of display units per metre: a stored length is multiplied by it for display,
// and a typed one is divided by it. With index 2, 0.00025 m is shown as 250.
double qandoUnitFactor(int index)
{
    return index == 1 ? 1000.0 : index == 2 ? 1000000.0 : 1.0;
}

QString qandoNumber(double value)
{
    // Keeps six significant digits, so 1234567 becomes 1.23457e+06.
    return QString::number(value, 'g', 6);
}

}  // namespace

EmitrexQandODlg::EmitrexQandODlg()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    // Loading fills widgets through pointers that are null until buildWidgets has run, so it comes
    // last.
    setWindowTitle(QStringLiteral("Coarsen Curved Fibers and Periodic Copies"));
    createButtons();
    loadCurrentSettings();
}

EmitrexQandODlg::~EmitrexQandODlg() = default;

QLayout* EmitrexQandODlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    m_unitNames = {QStringLiteral("m"), QStringLiteral("mm"), QString(QChar(0x00B5)) + QStringLiteral("m")};
    m_unit = new QComboBox;
    m_unit->addItems(m_unitNames);
    // Index 0 is metres, which agrees with the initial m_factor of 1.0.
    m_unit->setCurrentIndex(0);
    grid->addWidget(m_unit, 0, 2);

    const QString degree(QChar(0x00B0));
    // The pointers are taken by reference so that each call fills the members passed to it.
    const auto row = [grid](int r, const QString& text, QCheckBox*& box, QLineEdit*& edit, QLabel*& unit,
                            const QString& unitText) {
        box = new QCheckBox(text);
        edit = new QLineEdit;
        // Any double, no range: a threshold is only used when its box is on.
        edit->setValidator(new QDoubleValidator(edit));
        unit = new QLabel(unitText);
        grid->addWidget(box, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(unit, r, 2);
    };
    row(1, QStringLiteral("Threshold Angle"), m_useAngle, m_angle, m_angleUnit, degree);
    row(2, QStringLiteral("Threshold Torsion"), m_useTorsion, m_torsion, m_torsionUnit, degree);
    row(3, QStringLiteral("Threshold Length"), m_useLength, m_length, m_lengthUnit, QString());

    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        const QString label = QStringLiteral("Copies in ") + QLatin1String(axes[i]) + QStringLiteral("-Direction");
        // For i = 1 the key is PeriodicCopiesY and the grid row is 6.
        m_copies[i] = new UintInput(&m_copiesGroup, label, QStringLiteral("PeriodicCopies") + QLatin1String(axes[i]),
                                    QString(), QString(), QString());
        grid->addWidget(new QLabel(label), 5 + i, 0);
        grid->addWidget(m_copies[i], 5 + i, 1);
    }

    connect(m_unit, &QComboBox::currentIndexChanged, this, &EmitrexQandODlg::unitsChanged);
    connect(m_useAngle, &QCheckBox::toggled, this, &EmitrexQandODlg::useThAngleChanged);
    connect(m_useLength, &QCheckBox::toggled, this, &EmitrexQandODlg::useThLengthChanged);
    connect(m_useTorsion, &QCheckBox::toggled, this, &EmitrexQandODlg::useThTorsionChanged);
    return grid;
}

void EmitrexQandODlg::unitsChanged()
{
    // The text is still in the old unit here, so it must be divided by the old factor before
    // m_factor changes. Going from mm to µm, 0.5 becomes 0.5 / 1000 = 0.0005 m and then 500.
    m_lengthMetres = m_length->text().toDouble() / m_factor;
    m_unitIndex = m_unit->currentIndex();
    m_factor = qandoUnitFactor(m_unitIndex);
    m_lengthUnit->setText(m_unitNames.value(m_unitIndex));
    m_length->setText(qandoNumber(m_lengthMetres * m_factor));
}

void EmitrexQandODlg::useThTorsionChanged(bool on)
{
    m_torsion->setEnabled(on);
    m_torsionUnit->setEnabled(on);
}

void EmitrexQandODlg::useThAngleChanged(bool on)
{
    m_angle->setEnabled(on);
    m_angleUnit->setEnabled(on);
}

void EmitrexQandODlg::useThLengthChanged(bool on)
{
    m_length->setEnabled(on);
    m_lengthUnit->setEnabled(on);
}

bool EmitrexQandODlg::readFromMap(SettingsMap& map)
{
    const int unit = map.getInt(QStringLiteral("Unit"));
    // An index outside the list falls back to metres. A change of index runs unitsChanged on the
    // old text, so the stored length is read only afterwards.
    m_unit->setCurrentIndex(unit >= 0 && unit < m_unit->count() ? unit : 0);
    m_unitIndex = m_unit->currentIndex();
    m_factor = qandoUnitFactor(m_unitIndex);
    m_lengthMetres = map.getDouble(QStringLiteral("ThresholdLength"));
    m_angle->setText(qandoNumber(map.getDouble(QStringLiteral("ThresholdAngle"))));
    m_torsion->setText(qandoNumber(map.getDouble(QStringLiteral("ThresholdTorsion"))));
    m_length->setText(qandoNumber(m_lengthMetres * m_factor));
    m_useAngle->setChecked(map.getBool(QStringLiteral("UseThresholdAngle")));
    m_useTorsion->setChecked(map.getBool(QStringLiteral("UseThresholdTorsion")));
    m_useLength->setChecked(map.getBool(QStringLiteral("UseThresholdLength")));
    // The length unit label starts empty, and an unchanged index emits no signal, so this call is
    // needed to fill it. The text already fits m_factor and keeps its value.
    unitsChanged();
    // A box that keeps its state emits no toggled signal, so the enabled states are set directly.
    useThAngleChanged(m_useAngle->isChecked());
    useThTorsionChanged(m_useTorsion->isChecked());
    useThLengthChanged(m_useLength->isChecked());
    m_copiesGroup.read(map);
    return true;
}

bool EmitrexQandODlg::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), m_unit->currentIndex());
    map.put(QStringLiteral("ThresholdAngle"), m_angle->text().toDouble());
    map.put(QStringLiteral("ThresholdTorsion"), m_torsion->text().toDouble());
    // Converts back to metres whatever unit is shown. Text that is not a number, such as an empty
    // field, is stored as 0.
    map.put(QStringLiteral("ThresholdLength"), m_length->text().toDouble() / m_factor);
    map.put(QStringLiteral("UseThresholdAngle"), m_useAngle->isChecked() ? 1 : 0);
    map.put(QStringLiteral("UseThresholdTorsion"), m_useTorsion->isChecked());
    map.put(QStringLiteral("UseThresholdLength"), m_useLength->isChecked());
    m_copiesGroup.write(map);
    return true;
}

bool EmitrexQandODlg::checkInputs()
{
    // Clears text left by an earlier check.
    message.clear();
    return m_copiesGroup.check(message);
}

}  // namespace tessaro
