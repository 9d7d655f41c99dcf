/*
 * Builds the brush controls in one grid and turns each change signal into a slot that stores the
 * value under a "Tessaro:Edit:" key. The slots for size, shape and drawing style then call
 * updateBrush(), which reads these widgets afresh and passes them to the sink; material ID and
 * brush mode stop at the settings. The constructor creates the widgets, connects them and only
 * then sets the starting values, so the same slots also fill the settings. Closing is left to
 * whoever listens to editFinished().
 */
#include "generators/processing/dialogs/EditDialog.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/UintInput.h"
#include "gui/widgets/HelpButton.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace tessaro {

namespace {

// The value goes to the shared current settings, so it outlives the dialog. Shape and mode are
// stored as combo indexes, not as labels: "Sphere" is saved as 1.
void putEditKey(const char* key, int value)
{
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:Edit:") + QLatin1String(key), value);
}

}  // namespace

EditDialog::EditDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setWindowTitle(QStringLiteral("Edit in Paint Mode"));
    setModal(false);
    auto* grid = new QGridLayout(this);

    m_shape = new ComboInput(QStringLiteral("Brush Shape"), QString(), QStringLiteral("Box;Sphere"), QString());
    m_shape->addToLayout(grid, 0, 0);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        m_size[a] = new UintInput(QStringLiteral("Brush Length ") + QLatin1String(axes[a]), QString(), QString(),
                                  QString(), QStringLiteral("min1;max1000"));
        m_size[a]->addToLayout(grid, 1 + a, 0);
    }
    m_material = new MaterialIDInput(QStringLiteral("Material ID"), QString(), QStringLiteral("Draw with this material ID."));
    m_material->addToLayout(grid, 4, 0);
    m_mode = new ComboInput(QStringLiteral("Brush Mode"), QString(), QStringLiteral("Set;Add;Sub"), QString());
    m_mode->addToLayout(grid, 5, 0);
    m_continuous = new QRadioButton(QStringLiteral("Continuous Drawing"), this);
    m_singleClick = new QRadioButton(QStringLiteral("Single Click Drawing"), this);
    grid->addWidget(m_continuous, 6, 0, 1, 3);
    grid->addWidget(m_singleClick, 7, 0, 1, 3);
    auto* help = new HelpButton(QStringLiteral("BaseReference"), this);
    help->setToolTip(QStringLiteral("Click to access online help."));
    grid->addWidget(help, 8, 0, 1, 3);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setToolTip(QStringLiteral("Click to close this dialog and to go back to 'View Mode'."));
    grid->addWidget(close, 9, 0, 1, 3);

    connect(m_shape, &QComboBox::currentIndexChanged, this, &EditDialog::changeBrushShape);
    connect(m_size[0], &QSpinBox::valueChanged, this, &EditDialog::brushSizeX);
    connect(m_size[1], &QSpinBox::valueChanged, this, &EditDialog::brushSizeY);
    connect(m_size[2], &QSpinBox::valueChanged, this, &EditDialog::brushSizeZ);
    connect(m_material, &QComboBox::currentIndexChanged, this, &EditDialog::changeMaterialID);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &EditDialog::changeBrushMode);
    connect(m_continuous, &QRadioButton::clicked, this, [this](bool) { setContinous(); });
    connect(m_singleClick, &QRadioButton::clicked, this, [this](bool) { setContinous(); });
    connect(close, &QPushButton::clicked, this, &EditDialog::closeClicked);
    // Lets the ID list follow a change of the materials while this modeless dialog stays open.
    connect(&TS::instance(), &TS::MaterialsChanged, m_material, &MaterialIDInput::updateMaterialIDs);

    // After the connections, so that each value that differs from the
    // widget's start reaches the settings through its slot.
    m_shape->setCurrentIndex(1);
    // These calls reach updateBrush(), which does nothing yet because no sink can be installed
    // before the constructor returns.
    for (UintInput* size : m_size)
        size->setValue(4);
    m_material->setCurrentIndex(1);
    m_mode->setCurrentIndex(0);
    m_continuous->setChecked(true);
    // setChecked() emits no clicked signal, so the slot is called by hand; otherwise DrawMode
    // would not be written until the user clicks one of the buttons.
    setContinous();
}

void EditDialog::updateBrush()
{
    // Calling an empty std::function throws, so until setBrushSink() has been called a change
    // reaches only the settings.
    if (m_sink)
        m_sink(m_continuous->isChecked(), m_size[0]->value(), m_size[1]->value(), m_size[2]->value(),
               m_shape->currentIndex());
}

void EditDialog::brushSizeX(int n)
{
    putEditKey("SideLength1", n);
    updateBrush();
}

void EditDialog::brushSizeY(int n)
{
    putEditKey("SideLength2", n);
    updateBrush();
}

void EditDialog::brushSizeZ(int n)
{
    putEditKey("SideLength3", n);
    updateBrush();
}

void EditDialog::changeBrushMode(int i)
{
    putEditKey("EditMode", i);
}

void EditDialog::changeBrushShape(int i)
{
    putEditKey("Brush", i);
    updateBrush();
    // Index 0 is the box, which has side lengths; any other index gets diameters, so choosing the
    // sphere turns "Brush Length X" into "Brush Diameter X".
    const QString word = i != 0 ? QStringLiteral("Brush Diameter ") : QStringLiteral("Brush Length ");
    const char* axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a)
        if (m_size[a])
            m_size[a]->setLabel(word + QLatin1String(axes[a]));
}

void EditDialog::changeMaterialID(int i)
{
    putEditKey("MaterialID", i);
}

void EditDialog::setContinous()
{
    // One text stands for both buttons: SingleClick if that button is checked, Continuous
    // otherwise.
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:Edit:DrawMode"),
                                          m_singleClick->isChecked() ? QStringLiteral("SingleClick")
                                                                     : QStringLiteral("Continuous"));
    updateBrush();
}

void EditDialog::closeClicked()
{
    emit editFinished();
}

}  // namespace tessaro
