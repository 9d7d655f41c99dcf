/*
 * Lets the user enter a mean thermal velocity, a mean free path, a result name and the paths of a
 * Laplace and a Knudsen diffusion result, and exchanges them with a SettingsMap. buildWidgets
 * creates the fields that readFromMap, writeToMap and checkInputs use, so it has to run before
 * them. Each browse slot hands the selected file to chooseResultFile, which accepts it only if the
 * expected command produced it.
 */
#include "modules/diffusion/dialogs/BosanquetDialog.h"

#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "gui/dialogs/CreateDialogInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessaro {

// Both calls sit in this body, not in the base constructor, so virtual calls made from them reach
// this class's overrides. Settings come last because readFromMap fills widgets that are null until
// buildWidgets has run.
BosanquetDialog::BosanquetDialog(QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Bosanquet Approximation"));
    createButtons();
    loadCurrentSettings();
}

BosanquetDialog::~BosanquetDialog() = default;

QLayout* BosanquetDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    fileNameEdit = new QLineEdit;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name (*.tsr)")), 0, 0);
    grid->addWidget(fileNameEdit, 0, 1, 1, 2);
    m_inputs = new InputGroup(this);
    createDialogInput(m_inputs, QStringLiteral("Mean Thermal Velocity"), QStringLiteral("MeanThermalVelocity"),
                      QStringLiteral("double"), QStringLiteral("m/s"), QString(), QStringLiteral("positive"));
    createDialogInput(m_inputs, QStringLiteral("Mean Free Path"), QStringLiteral("MeanFreePath"),
                      QStringLiteral("double"), QStringLiteral("m"), QString(), QStringLiteral("positive"));
    m_inputs->addToLayout(grid, 1, 0);
    auto* files = new QGroupBox(QStringLiteral("Diffusion Result Files"));
    auto* fg = new QGridLayout(files);
    laplaceEdit = new QLineEdit;
    knudsenEdit = new QLineEdit;
    auto* browseBulk = new QPushButton(QStringLiteral("Browse"));
    auto* browseWalk = new QPushButton(QStringLiteral("Browse"));
    fg->addWidget(new QLabel(QStringLiteral("Bulk (Laplace) Diff.")), 0, 0);
    fg->addWidget(laplaceEdit, 0, 1);
    fg->addWidget(browseBulk, 0, 2);
    fg->addWidget(new QLabel(QStringLiteral("Knudsen Diff.")), 1, 0);
    fg->addWidget(knudsenEdit, 1, 1);
    fg->addWidget(browseWalk, 1, 2);
    connect(browseBulk, &QPushButton::clicked, this, &BosanquetDialog::browseLaplace);
    connect(browseWalk, &QPushButton::clicked, this, &BosanquetDialog::browseFreeMol);
    // Starts at row 3 to leave room for the two inputs placed from row 1 on.
    grid->addWidget(files, 3, 0, 1, 3);
    return grid;
}

bool BosanquetDialog::readFromMap(SettingsMap& map)
{
    // A missing path gives an empty field, while a missing result name falls back to a usable
    // default.
    knudsenEdit->setText(map.getString(QStringLiteral("KnudsenFileName"), QString()));
    laplaceEdit->setText(map.getString(QStringLiteral("LaplaceFileName"), QString()));
    fileNameEdit->setText(map.getString(QStringLiteral("FileName"), QStringLiteral("BosanquetResults")));
    m_inputs->read(map);
    return true;
}

bool BosanquetDialog::writeToMap(SettingsMap& map)
{
    // The keys must match those in readFromMap, or stored values no longer return to their fields.
    map.put(QStringLiteral("LaplaceFileName"), laplaceEdit->text());
    map.put(QStringLiteral("KnudsenFileName"), knudsenEdit->text());
    map.put(QStringLiteral("FileName"), fileNameEdit->text());
    m_inputs->write(map);
    return true;
}

bool BosanquetDialog::checkInputs()
{
    return m_inputs->check(message);
}

// Picking an Osmivar:KnudsenDiffusion result for laplaceEdit, for example, fails the comparison
// with Osmivar:LaplaceDiffusion, so the warning appears and the field keeps its earlier text.
void BosanquetDialog::chooseResultFile(QLineEdit* edit, const QString& command, const QString& file)
{
    const ResultInfo info(file);
    // The validity test comes first, so the command name is only asked of a valid result.
    if (info.isValid() && info.getCommandName() == command) {
        edit->setText(file);
        return;
    }
    messageBoxWarning(this, QStringLiteral("Osmivar"), QStringLiteral("Choose a result file of ") + command);
}

void BosanquetDialog::browseLaplace()
{
    const QString file = selectFile(QStringLiteral("BrowseLaplace"), QStringLiteral("Tessaro Result file (*.tsr)"),
                                    nullptr, this);
    // An empty name means no file was selected, so the field stays as it is and no warning
    // appears.
    if (!file.isEmpty())
        chooseResultFile(laplaceEdit, QStringLiteral("Osmivar:LaplaceDiffusion"), file);
}

void BosanquetDialog::browseFreeMol()
{
    const QString file = selectFile(QStringLiteral("BrowseFreeMol"), QStringLiteral("Tessaro Result file (*.tsr)"),
                                    nullptr, this);
    if (!file.isEmpty())
        chooseResultFile(knudsenEdit, QStringLiteral("Osmivar:KnudsenDiffusion"), file);
}

}  // namespace tessaro
