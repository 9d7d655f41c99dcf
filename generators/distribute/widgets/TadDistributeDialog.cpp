/*
 * Lets the user set up a redistribution run and carries the values between the widgets and a
 * settings map. Construction creates the widgets and then loads the stored settings through
 * readFromMap; writeToMap goes the other way. The mode combo steers everything else: in file mode
 * the TAD widget is shown, checked and written, in memory mode it is hidden and left out of both
 * the check and the map.
 */
#include "generators/distribute/widgets/TadDistributeDialog.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/generatorwidgets/TadWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Reading and writing must use the same key, or a saved file name would not be found again.
const QString fileNameKey = QStringLiteral("TADFileName");

}  // namespace

// The prefix picks the settings block: "Psammel" gives "Psammel:DistributeTAD". The name is set in
// the initializer list, so it is ready when the body loads the settings.
TadDistributeDialog::TadDistributeDialog(const QString& modulePrefix)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_commandName(modulePrefix + QStringLiteral(":DistributeTAD"))
{
    setWindowTitle(QStringLiteral("Distribute Options"));
    createButtons();
    // Has to follow the creation of the widgets, as readFromMap writes straight into them.
    loadCurrentSettings();
}

TadDistributeDialog::~TadDistributeDialog() = default;

QLayout* TadDistributeDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    modeCombo = new QComboBox;
    // The position in the list is the stored mode number, so the order of these two items must not
    // change.
    modeCombo->addItem(QStringLiteral("Use Analytic Geometry (TAD) from File"));
    modeCombo->addItem(QStringLiteral("Use Current Analytic Geometry (TAD)"));
    grid->addWidget(modeCombo, 1, 0, 1, 4);

    tadImportBox = new QGroupBox(QStringLiteral("TAD Import"));
    auto* boxLayout = new QVBoxLayout(tadImportBox);
    tadWidget = new TadWidget;
    boxLayout->addWidget(tadWidget);
    grid->addWidget(tadImportBox, 2, 0, 1, 4);

    iterationsSpin = new QSpinBox;
    iterationsSpin->setRange(0, 1000);
    shiftSpin = new QSpinBox;
    shiftSpin->setRange(1, 1000);
    grid->addWidget(new QLabel(QStringLiteral("Number of Iterations")), 5, 0);
    grid->addWidget(iterationsSpin, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Shift Distance [voxels]")), 5, 2);
    grid->addWidget(shiftSpin, 5, 3);

    seedEdit = new QLineEdit;
    // Without bounds the validator admits the whole int range, negative seeds included.
    seedEdit->setValidator(new QIntValidator(seedEdit));
    grid->addWidget(new QLabel(QStringLiteral("Random Seed")), 6, 0);
    grid->addWidget(seedEdit, 6, 1);

    // Connected last on purpose: adding the first item changes the index from -1 to 0, and the
    // slot would then have used tadImportBox while it was still null.
    connect(modeCombo, &QComboBox::currentIndexChanged, this, &TadDistributeDialog::tadModeChanged);
    return grid;
}

bool TadDistributeDialog::readFromMap(SettingsMap& map)
{
    tadWidget->mapToDialog(map, fileNameKey);
    tadWidget->fixPeriodicity(true, true, true);
    // The spin boxes clamp to their ranges, so a stored shift distance of 0 is shown, and later
    // written, as 1.
    iterationsSpin->setValue(map.getInt(keys::NumberOfIterations, 0));
    shiftSpin->setValue(map.getInt(keys::ShiftDistance, 1));
    // The command knows two modes; anything else is its file mode.
    modeCombo->setCurrentIndex(map.getInt(keys::TadMode, 0) == 1 ? 1 : 0);
    seedEdit->setText(QString::number(map.getInt(keys::RandomSeed, 0)));
    // Overrides a stored memory mode when there is nothing in memory, and locks the combo so that
    // it cannot be chosen.
    const bool haveObjects = !TS::instance().getTADObjects().empty();
    if (!haveObjects)
        modeCombo->setCurrentIndex(0);
    modeCombo->setEnabled(haveObjects);
    // Called directly because the combo emits no signal when the index stays the same, for example
    // when a stored 0 meets an initial 0.
    tadModeChanged(modeCombo->currentIndex());
    // Read again with the periodicity fixed, so that a file domain that is
    // not periodic everywhere is pointed out.
    if (modeCombo->currentIndex() == 0)
        tadWidget->mapToDialog(map, fileNameKey);
    return true;
}

bool TadDistributeDialog::writeToMap(SettingsMap& map)
{
    const int mode = modeCombo->currentIndex();
    if (mode == 0)
        tadWidget->dialogToMap(map, fileNameKey);
    map.put(keys::NumberOfIterations, iterationsSpin->value());
    map.put(keys::ShiftDistance, shiftSpin->value());
    map.put(keys::TadMode, mode);
    // Text that is no number, such as an empty field or a lone minus sign, becomes seed 0.
    map.put(keys::RandomSeed, seedEdit->text().toInt());
    return true;
}

// On refusal the reason is left in message for the caller to show. Memory mode passes at once,
// since the file and its domain are not used.
bool TadDistributeDialog::extraCheck()
{
    if (modeCombo->currentIndex() != 0)
        return true;
    // The widget appends; a message of an earlier refusal must not stay.
    message.clear();
    return tadWidget->check(message);
}

void TadDistributeDialog::tadModeChanged(int index)
{
    if (index != 0) {
        logDebug("Use tad-data from memory.\n");
        tadImportBox->hide();
    } else {
        logDebug("Use tad-data from file.\n");
        tadImportBox->show();
    }
}

}  // namespace tessaro
