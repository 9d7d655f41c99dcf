/*
 * Lets the user pick an object file together with a shift and a rotation, and moves these between
 * the fields and a settings map. The map holds the shift in metres whatever "Unit" says; the unit
 * only decides how the numbers are shown. unitFactor must match the unit of the shift texts at all
 * times, because both unitsChanged and writeToMap divide by it. Rotations pass through unscaled.
 */
#include "gui/objecteditors/dialogs/AddTadFileDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/generatorwidgets/TadWidget.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tessaro {

namespace {

// Display units per metre, by index in unitBox: a shift of 0.002 m shows as 2 at index 1 (mm).
// Indexes other than 1 and 2 count as metres, here and in fileUnitText.
double fileUnitFactor(int index)
{
    return index == 1 ? 1000.0 : index == 2 ? 1e6 : 1.0;
}

QString fileUnitText(int index)
{
    return index == 1 ? QStringLiteral("mm") : index == 2 ? QString(QChar(0x00B5)) + QLatin1Char('m')
                                                           : QStringLiteral("m");
}

double fileEditNumber(const QLineEdit* edit)
{
    // The validator lets unfinished input such as an empty field or a lone "-" stand while typing;
    // such text counts as 0.
    bool ok = false;
    const double v = edit->text().toDouble(&ok);
    return ok ? v : 0.0;
}

// Used both as map keys and, for the rotation, as field labels; the order is that of the rotation
// and shift arrays.
const char* const rotationKeys[3] = {"Psi", "Theta", "Phi"};
const char* const shiftKeys[3] = {"ShiftX", "ShiftY", "ShiftZ"};

}  // namespace

AddTadFileDialog::AddTadFileDialog() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Add TAD from File"));
    createButtons();
    loadCurrentSettings();
}

AddTadFileDialog::~AddTadFileDialog() = default;

QLayout* AddTadFileDialog::buildWidgets()
{
    unitBox = new QComboBox;
    unitBox->addItems({fileUnitText(0), fileUnitText(1), fileUnitText(2)});
    unitBox->setCurrentIndex(0);
    file = new TadWidget;
    file->disableLengths();
    file->disableVoxelCounts();
    file->disableVoxelLength();
    file->setOriginDisabled(true);
    file->setPeriodicDisabled(true);
    auto* fileBox = new QGroupBox(QStringLiteral("TAD File Data"));
    (new QGridLayout(fileBox))->addWidget(file, 0, 0);
    shiftLabel = new QLabel(QStringLiteral("Shift [m]"));
    auto* rotateBox = new QGroupBox(QStringLiteral("Rotate TAD Data"));
    auto* rotate = new QGridLayout(rotateBox);
    for (int i = 0; i < 3; ++i) {
        shift[i] = new QLineEdit(QStringLiteral("0"));
        shift[i]->setValidator(new QDoubleValidator(shift[i]));
        rotation[i] = new QLineEdit(QStringLiteral("0"));
        rotation[i]->setValidator(new QDoubleValidator(rotation[i]));
        rotate->addWidget(new QLabel(QString::fromLatin1(rotationKeys[i])), i, 0);
        rotate->addWidget(rotation[i], i, 1);
    }
    auto* grid = new QGridLayout;
    grid->addWidget(unitBox, 0, 3, Qt::AlignRight);
    grid->addWidget(fileBox, 1, 0, 1, 4);
    grid->addWidget(shiftLabel, 2, 0);
    for (int i = 0; i < 3; ++i)
        grid->addWidget(shift[i], 2, 1 + i);
    grid->addWidget(rotateBox, 3, 0, 1, 4);
    connect(unitBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &AddTadFileDialog::unitsChanged);
    return grid;
}

void AddTadFileDialog::unitsChanged()
{
    // The old factor is needed below to bring the texts back to metres before the new one applies:
    // 2 at 1000 (mm) becomes 2 / 1000 * 1e6 = 2000 in µm. The result is shown with six significant
    // digits.
    const double old = unitFactor;
    const int index = unitBox->currentIndex();
    unitFactor = fileUnitFactor(index);
    const QString unit = fileUnitText(index);
    file->changeUnit(unit);
    shiftLabel->setText(QStringLiteral("Shift [%1]").arg(unit));
    for (QLineEdit* edit : shift)
        edit->setText(QString::number(fileEditNumber(edit) / old * unitFactor, 'g', 6));
}

bool AddTadFileDialog::readFromMap(SettingsMap& map)
{
    const int unit = map.getInt(QStringLiteral("Unit"), 0);
    {
        // Keeps unitsChanged from rescaling the previous shift texts, which are replaced below
        // anyway.
        const QSignalBlocker blocked(unitBox);
        unitBox->setCurrentIndex(unit >= 0 && unit <= 2 ? unit : 0);
    }
    // The unchecked value will do here: for a number outside 0 to 2 the factor is 1, which agrees
    // with the box falling back to index 0.
    unitFactor = fileUnitFactor(unit);
    file->mapToDialog(map, QStringLiteral("TADFileName"));
    for (int i = 0; i < 3; ++i) {
        // Stored in metres, so it is multiplied for display; writeToMap divides again.
        const double metres = map.getDouble(QString::fromLatin1(shiftKeys[i]), 0.0);
        shift[i]->setText(QString::number(metres * unitFactor, 'g', 6));
        rotation[i]->setText(QString::number(map.getDouble(QString::fromLatin1(rotationKeys[i]), 0.0), 'g', 6));
    }
    // The factor is current already: this only relabels.
    unitsChanged();
    return true;
}

bool AddTadFileDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    // A constant: no field sets it and readFromMap does not read it.
    map.put(QStringLiteral("KeepStructure"), true);
    file->dialogToMap(map, QStringLiteral("TADFileName"));
    for (int i = 0; i < 3; ++i) {
        // A shown 2 with mm chosen is written as 0.002.
        map.put(QString::fromLatin1(shiftKeys[i]), fileEditNumber(shift[i]) / unitFactor);
        map.put(QString::fromLatin1(rotationKeys[i]), fileEditNumber(rotation[i]));
    }
    return true;
}

}  // namespace tessaro
