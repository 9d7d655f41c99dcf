#include "generators/objectediting/dialogs/TadSinterDialog.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/objectediting/commands/TadSinterCmd.h"
#include "gui/generatorwidgets/TadWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace tessaro {

TadSinterDialog::TadSinterDialog(const QString& moduleWord)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false), m_moduleWord(moduleWord)
{
    setWindowTitle(QStringLiteral("Sinter Options"));
    createButtons();
    loadCurrentSettings();
}

TadSinterDialog::~TadSinterDialog() = default;

QLayout* TadSinterDialog::buildWidgets()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    tadSource = new QComboBox;
    tadSource->addItems(
        {QStringLiteral("Use Analytic Geometry (TAD) from File"), QStringLiteral("Use Current Analytic Geometry (TAD)")});
    grid->addWidget(tadSource, 0, 0, 1, 3);
    tadImport = new QGroupBox(QStringLiteral("TAD Import"));
    auto* tadGrid = new QGridLayout(tadImport);
    tad = new TadWidget;
    tadGrid->addWidget(tad, 0, 0);
    grid->addWidget(tadImport, 1, 0, 1, 3);

    auto* modeBox = new QGroupBox(QStringLiteral("Sinter Mode"));
    auto* modeGrid = new QGridLayout(modeBox);
    sinterMode = new ComboInput(m_group, QStringLiteral("Sinter Mode"), QStringLiteral("SinterMode"),
                                QStringLiteral("Solid Volume Percentage;Shrinkage"),
                                QStringLiteral("SolidVolumePercentage;Shrinkage"), QString());
    sinterMode->addToLayout(modeGrid, 0, 0);
    exceedSVP = new DoubleInput(m_group, QStringLiteral("Exceed SVP"), QStringLiteral("ExceedSVP"), QStringLiteral("%"),
                                QString(), QStringLiteral("min0;max100"));
    exceedSVP->addToLayout(modeGrid, 1, 0);
    shrinkage = new DoubleInput(m_group, QStringLiteral("Shrinkage"), QStringLiteral("Shrinkage"), QStringLiteral("%"),
                                QString(), QStringLiteral("min0;max100"));
    shrinkage->addToLayout(modeGrid, 1, 0);
    shrinkage->hide();
    grid->addWidget(modeBox, 2, 0, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Random Seed")), 3, 0);
    randomSeed = new QLineEdit;
    randomSeed->setValidator(new QIntValidator(randomSeed));
    grid->addWidget(randomSeed, 3, 1);

    findInterfaces = new BoolInput(m_group, QStringLiteral("Find Grain Interfaces"),
                                   QStringLiteral("MarkInterfaceVoxels"), QString());
    findInterfaces->addToLayout(grid, 4, 0);
    findInterfaces->setChecked(true);
    interfaceMaterial = new MaterialChooserInput(m_group, QStringLiteral("Interface Material"),
                                                 QStringLiteral("Material"), false, false, true, true, QString());
    interfaceMaterial->addToLayout(grid, 4, 3);

    saveLabels = new BoolInput(m_group, QStringLiteral("Save Voxel-Geometry with Object Indices"),
                               QStringLiteral("WriteVG32"), QString());
    saveLabels->addToLayout(grid, 5, 0);
    saveLabels->setChecked(true);
    labelFile = new FileInput(m_group, QString(), QStringLiteral("VG32OutputFileName"), QStringLiteral("t32;leS"),
                              QString(), QString());
    labelFile->openMode = 0;
    labelFile->addToLayout(grid, 5, 3);

    const QString orientationTip =
        QStringLiteral("This file can be used in Tensivar to compute grains which have non-isotropic behaviour.");
    saveOrientation = new BoolInput(m_group, QStringLiteral("Save Grain Orientation"), QStringLiteral("Orientation"),
                                    orientationTip);
    saveOrientation->addToLayout(grid, 6, 0);
    saveOrientation->setChecked(true);
    orientationFile = new FileInput(m_group, QString(), QStringLiteral("TOFFileName"), QStringLiteral("tof"),
                                    orientationTip, QString());
    orientationFile->openMode = 0;
    orientationFile->addToLayout(grid, 6, 3);

    excludeMaterial = new BoolInput(m_group, QStringLiteral("Exclude Material"), QStringLiteral("ExcludeMaterialID"),
                                    QString());
    excludeMaterial->addToLayout(grid, 7, 0);
    excludeMaterial->setChecked(true);
    materialToExclude = new MaterialIDInput(m_group, QString(), QStringLiteral("MaterialIDToExclude"), QString());
    materialToExclude->addToLayout(grid, 7, 3);

    excludeType = new BoolInput(m_group, QStringLiteral("Exclude Object Type"), QStringLiteral("ExcludeType"),
                                QStringLiteral("Exclude object types from the inflation process."));
    excludeType->addToLayout(grid, 8, 0);
    excludeType->setChecked(true);
    typeToExclude = new ComboInput(
        m_group, QString(), QStringLiteral("TypeToExclude"),
        QStringLiteral("Sphere;Hollow Sphere;Ellipsoid;Box;Planar Polyhedron;Convex Polyhedron;Short Circular Fiber;"
                       "Short Elliptical Fiber"),
        QStringLiteral("Sphere;HollowSphere;Ellipsoid;Box;PlanarPolyhedron;ConvexPolyhedron;ShortCircularFiber;"
                       "ShortEllipticalFiber"),
        QString());
    typeToExclude->addToLayout(grid, 8, 3);

    connect(tadSource, &QComboBox::currentIndexChanged, this, &TadSinterDialog::tadModeChanged);
    connect(sinterMode, &QComboBox::currentIndexChanged, this, &TadSinterDialog::sinterModeChanged);
    connect(excludeMaterial, &QCheckBox::toggled, materialToExclude, &MaterialIDInput::setEnabled);
    connect(excludeType, &QCheckBox::toggled, this, [this](bool on) { typeToExclude->setEnabled(on); });
    connect(findInterfaces, &QCheckBox::toggled, this, [this](bool on) { interfaceMaterial->setInputEnabled(on); });
    connect(saveOrientation, &QCheckBox::toggled, orientationFile, &FileInput::setEnabled);
    connect(saveLabels, &QCheckBox::toggled, labelFile, &FileInput::setEnabled);
    connect(interfaceMaterial, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &TadSinterDialog::materialChanged);
    return grid;
}

QString TadSinterDialog::commandName()
{
    return m_moduleWord + QStringLiteral(":SinterTAD");
}

bool TadSinterDialog::writeToMap(SettingsMap& map)
{
    if (tadSource->currentIndex() == 0)
        tad->dialogToMap(map, QStringLiteral("TADFileName"));
    m_group->write(map);
    map.put(QStringLiteral("TadMode"), tadSource->currentIndex());
    // An empty or unreadable field is seed 0.
    map.put(QStringLiteral("RandomSeed"), randomSeed->text().toInt());
    return true;
}

bool TadSinterDialog::readFromMap(SettingsMap& map)
{
    m_group->read(map);
    randomSeed->setText(QString::number(map.getInt(QStringLiteral("RandomSeed"), 0)));
    tadSource->setCurrentIndex(map.getInt(QStringLiteral("TadMode"), 0) == 0 ? 0 : 1);
    const bool objectsInMemory = !getTadObjects().empty();
    tadSource->setEnabled(objectsInMemory);
    if (!objectsInMemory)
        tadSource->setCurrentIndex(0);
    tadModeChanged(tadSource->currentIndex());
    if (tadSource->currentIndex() == 0)
        tad->mapToDialog(map, QStringLiteral("TADFileName"));
    sinterModeChanged(sinterMode->currentIndex());
    materialChanged();
    return true;
}

bool TadSinterDialog::extraCheck()
{
    message.clear();
    if (tadSource->currentIndex() == 0 && !tad->check(message))
        return false;
    return m_group->check(message);
}

void TadSinterDialog::tadModeChanged(int index)
{
    tadImport->setVisible(index == 0);
}

void TadSinterDialog::sinterModeChanged(int index)
{
    exceedSVP->hide();
    shrinkage->hide();
    if (index == 0)
        exceedSVP->show();
    else
        shrinkage->show();
}

void TadSinterDialog::materialChanged()
{
    const int id = TadSinterCmd::firstFreeMaterialID();
    interfaceMaterial->setLabelText(QStringLiteral("Interface Material (ID ") + twoDigitNumber(id) +
                                    QStringLiteral(")"));
    interfaceMaterial->setMaterialID(true, id);
}

}  // namespace tessaro
