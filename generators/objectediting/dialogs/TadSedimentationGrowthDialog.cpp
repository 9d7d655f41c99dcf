#include "generators/objectediting/dialogs/TadSedimentationGrowthDialog.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/objectediting/commands/TadSinterCmd.h"
#include "gui/generatorwidgets/TadWidget.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tessaro {

TadSedimentationGrowthDialog::TadSedimentationGrowthDialog(const QString& moduleWord)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false), m_moduleWord(moduleWord)
{
    setWindowTitle(QStringLiteral("Grow sediments Options"));
    createButtons();
    loadCurrentSettings();
}

TadSedimentationGrowthDialog::~TadSedimentationGrowthDialog() = default;

QLayout* TadSedimentationGrowthDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    tadSource = new QComboBox;
    tadSource->addItems(
        {QStringLiteral("Use Analytic Geometry (TAD) from File"), QStringLiteral("Use Current Analytic Geometry (TAD)")});
    grid->addWidget(tadSource, 0, 1, 1, 3);
    tadImport = new QGroupBox(QStringLiteral("TAD Import"));
    auto* tadGrid = new QGridLayout(tadImport);
    tad = new TadWidget;
    tadGrid->addWidget(tad, 0, 0);
    grid->addWidget(tadImport, 1, 1, 1, 3);

    auto* modeBox = new QGroupBox(QStringLiteral("Growth Mode"));
    auto* modeGrid = new QGridLayout(modeBox);
    exceedMode = new QRadioButton(QStringLiteral("Exceed SVP [%]"));
    modeGrid->addWidget(exceedMode, 1, 1);
    exceedSVF = new QLineEdit;
    modeGrid->addWidget(exceedSVF, 1, 2);
    coatingMode = new QRadioButton(QStringLiteral("Coating Thickness [m]"));
    modeGrid->addWidget(coatingMode, 2, 1);
    coatingThickness = new QLineEdit;
    modeGrid->addWidget(coatingThickness, 2, 2);
    coatingMode->setChecked(true);
    exceedSVF->setEnabled(false);
    grid->addWidget(modeBox, 2, 1, 1, 3);

    interfaceMaterial = new MaterialChooserInput(QStringLiteral("Interface Material"), QStringLiteral("Material"), false,
                                                 false, true, true, QString());
    interfaceMaterial->addToLayout(grid, 3, 1);

    auto* labelRow = new QHBoxLayout;
    writeVG32 = new QCheckBox(QStringLiteral("Save Voxel-Geometry with Object Indices"));
    writeVG32->setChecked(true);
    labelRow->addWidget(writeVG32);
    labelFile = new QLineEdit;
    labelRow->addWidget(labelFile);
    browseButton = new QPushButton(QStringLiteral("Browse ..."));
    labelRow->addWidget(browseButton);
    grid->addLayout(labelRow, 4, 1, 1, 3);
    auto* interfaceRow = new QHBoxLayout;
    markInterfaces = new QCheckBox(QStringLiteral("Save Interfaces in Voxel-Geometry"));
    interfaceRow->addWidget(markInterfaces);
    grid->addLayout(interfaceRow, 5, 1, 1, 3);

    connect(exceedMode, &QRadioButton::toggled, exceedSVF, &QLineEdit::setEnabled);
    connect(coatingMode, &QRadioButton::toggled, coatingThickness, &QLineEdit::setEnabled);
    connect(browseButton, &QPushButton::clicked, this, &TadSedimentationGrowthDialog::browseVG32Filename);
    connect(writeVG32, &QCheckBox::toggled, labelFile, &QLineEdit::setEnabled);
    connect(writeVG32, &QCheckBox::toggled, browseButton, &QPushButton::setEnabled);
    connect(writeVG32, &QCheckBox::toggled, markInterfaces, &QCheckBox::setEnabled);
    connect(tadSource, &QComboBox::currentIndexChanged, this, &TadSedimentationGrowthDialog::tadModeChanged);
    connect(interfaceMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &TadSedimentationGrowthDialog::materialChanged);
    return grid;
}

QString TadSedimentationGrowthDialog::commandName()
{
    return m_moduleWord + QStringLiteral(":SedimentationGrowth");
}

bool TadSedimentationGrowthDialog::writeToMap(SettingsMap& map)
{
    tad->dialogToMap(map, QStringLiteral("TADFileName"));
    map.put(QStringLiteral("GrowthMode"), coatingMode->isChecked() ? 1 : 0);
    map.put(QStringLiteral("VG32OutputFileName"), labelFile->text());
    // Text that is no number is stored as 0.
    map.put(QStringLiteral("ExceedSVF"), exceedSVF->text().toDouble());
    map.put(QStringLiteral("CoatingThickness"), coatingThickness->text().toDouble());
    map.put(QStringLiteral("WriteVG32"), writeVG32->isChecked() ? 1 : 0);
    map.put(QStringLiteral("MarkInterfaceVoxels"), markInterfaces->isChecked() ? 1 : 0);
    map.put(QStringLiteral("TadMode"), tadSource->currentIndex());
    interfaceMaterial->write(map);
    return true;
}

bool TadSedimentationGrowthDialog::readFromMap(SettingsMap& map)
{
    tad->mapToDialog(map, QStringLiteral("TADFileName"));
    labelFile->setText(map.getString(QStringLiteral("VG32OutputFileName"), QString()));
    exceedSVF->setText(QString::number(map.getDouble(QStringLiteral("ExceedSVF"), 0.0), 'g', 6));
    coatingThickness->setText(QString::number(map.getDouble(QStringLiteral("CoatingThickness"), 0.0), 'g', 6));
    writeVG32->setChecked(map.getBool(QStringLiteral("WriteVG32"), false));
    markInterfaces->setChecked(map.getBool(QStringLiteral("MarkInterfaceVoxels"), false));
    tadSource->setCurrentIndex(map.getInt(QStringLiteral("TadMode"), 0) == 0 ? 0 : 1);
    interfaceMaterial->read(map);
    const bool objectsInMemory = !getTadObjects().empty();
    tadSource->setEnabled(objectsInMemory);
    if (!objectsInMemory)
        tadSource->setCurrentIndex(0);
    tadModeChanged(tadSource->currentIndex());
    if (map.getBool(QStringLiteral("GrowthMode"), false))
        coatingMode->setChecked(true);
    else
        exceedMode->setChecked(true);
    materialChanged();
    return true;
}

bool TadSedimentationGrowthDialog::extraCheck()
{
    message.clear();
    if (tadSource->currentIndex() == 0 && !tad->check(message))
        return false;
    if (coatingMode->isChecked() && !(coatingThickness->text().toDouble() > 0.0)) {
        message = QStringLiteral("The coating thickness must be larger than 0.");
        return false;
    }
    return true;
}

void TadSedimentationGrowthDialog::tadModeChanged(int index)
{
    if (index == 0)
        logDebug("Use tad-data from file.\n");
    else
        logDebug("Use tad-data from memory.\n");
    tadImport->setVisible(index == 0);
}

void TadSedimentationGrowthDialog::browseVG32Filename()
{
    const QString name =
        selectSaveFileName(QStringLiteral("Object Information"),
                           QStringLiteral("Binary Geometry File with Object Information (*.t32)\n"
                                          "ASCII Geometry File with Object Information (*.leS)"),
                           this);
    if (!name.isEmpty())
        labelFile->setText(name);
}

void TadSedimentationGrowthDialog::materialChanged()
{
    const int id = TadSinterCmd::firstFreeMaterialID();
    interfaceMaterial->setLabelText(QStringLiteral("Interface Material (ID ") + twoDigitNumber(id) +
                                    QStringLiteral(")"));
    interfaceMaterial->setMaterialID(true, id);
}

}  // namespace tessaro
