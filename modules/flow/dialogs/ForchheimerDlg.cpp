/*
 * Builds a settings dialog and moves its values between a SettingsMap and the widgets. readFromMap
 * fills radio buttons, unit inputs and two tables from the map; writeToMap collects them again.
 * The operating points are stored as comma-joined lists, one entry per table row, so both
 * directions depend on empty entries keeping their place. Each spin box drives the row count of
 * its table through a slot, and readFromMap also calls these slots directly, because rows must
 * exist before cells are filled.
 */
#include "modules/flow/dialogs/ForchheimerDlg.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace tessaro {

namespace {

// Name of the dynamic property that carries a row index on each Browse button; tableTsrSizeChanged
// writes it and browseTsr reads it back.
const char* const rowProperty = "TableRowIndex";

QTableWidget* makeTable(const QStringList& headers)
{
    auto* table = new QTableWidget(4, 2);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The trimmed texts of one column, empty cells kept.
QString columnText(const QTableWidget* table, int column)
{
    QStringList parts;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, column);
        // A cell without an item counts as empty text, so later rows keep their position: 1,
        // blank, 3 becomes "1,,3".
        parts << (item ? item->text().trimmed() : QString());
    }
    return parts.join(QLatin1Char(','));
}

// Reuses an existing item, otherwise hands a new one to the table, which then owns it. The row
// must already exist, since QTableWidget does not store items outside its row count.
void setCell(QTableWidget* table, int row, int column, const QString& text)
{
    if (QTableWidgetItem* item = table->item(row, column))
        item->setText(text);
    else
        table->setItem(row, column, new QTableWidgetItem(text));
}

// The spin boxes end at 99; a longer stored list raises the end so that no
// operating point is dropped.
void setCount(QSpinBox* spin, int count)
{
    // The maximum has to go up first because setValue clamps to the range: with an end of 99, a
    // count of 120 would become 99.
    if (count > spin->maximum())
        spin->setMaximum(count);
    spin->setValue(count);
}

}  // namespace

ForchheimerDlg::ForchheimerDlg()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Forchheimer Approximation Options"));
    createButtons();
    // Loading ends in readFromMap, which dereferences the widgets made by buildWidgets, so they
    // must exist by then.
    loadCurrentSettings();
}

ForchheimerDlg::~ForchheimerDlg() = default;

QLayout* ForchheimerDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    fileNameEdit = new QLineEdit;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name (*.tsr)")), 0, 0);
    grid->addWidget(fileNameEdit, 0, 1);

    auto* experiment = new QGroupBox(QStringLiteral("Experiment Input / Output"));
    auto* eg = new QGridLayout(experiment);
    m_inputs = new InputGroup(this);
    pressureDrop = new QRadioButton(QStringLiteral("Pressure Drop"));
    meanVelocity = new QRadioButton(QStringLiteral("Mean Velocity"));
    flowRate = new QRadioButton(QStringLiteral("Flow Rate"));
    pressureInput = new DoubleWithUnitInput(m_inputs, QString(), keys::PressureDifference, QStringLiteral("Pa"),
                                            QString(), QString());
    // Names and factors are matched by position, and a factor is the size of that unit in the base
    // unit given above: 1 bar is 100000 Pa.
    pressureInput->setUnits(QStringLiteral("bar;mBar;in H2O;psi"), QStringLiteral("100000;100;248.84;6894.757"));
    velocityInput = new DoubleWithUnitInput(m_inputs, QString(), keys::MeanVelocity, QStringLiteral("m/s"), QString(),
                                            QString());
    velocityInput->addUnit(QStringLiteral("cm/s"), 0.01);
    // 1 cm/min is 0.01 m in 60 s, which is 1/6000 m/s.
    velocityInput->addUnit(QStringLiteral("cm/min"), 1.0 / 6000.0);
    flowRateInput = new DoubleWithUnitInput(m_inputs, QString(), keys::FlowRate, QStringLiteral("l/min"), QString(),
                                            QString());
    flowRateInput->addUnit(QStringLiteral("l/s"), 60.0);
    // 1 m³/s is 1000 l per second, times 60 seconds, so 60000 l/min.
    flowRateInput->addUnit(unitMarkupToText(QStringLiteral("m%pow3/s")), 60000.0);
    flowAreaInput = new DoubleWithUnitInput(m_inputs, QStringLiteral("on Flow Area "), keys::FlowArea,
                                            unitMarkupToText(QStringLiteral("cm%pow2")), QString(), QString());
    flowAreaInput->setUnits(unitMarkupToText(QStringLiteral("m%pow2")), QStringLiteral("1e4"));
    eg->addWidget(pressureDrop, 0, 0);
    pressureInput->addToLayout(eg, 0, 1);
    eg->addWidget(meanVelocity, 1, 0);
    velocityInput->addToLayout(eg, 1, 1);
    eg->addWidget(flowRate, 2, 0);
    flowRateInput->addToLayout(eg, 2, 1);
    flowAreaInput->addToLayout(eg, 2, 4);
    grid->addWidget(experiment, 1, 0, 1, 2);

    inputType = new QButtonGroup(this);
    pairsButton = new QRadioButton(QStringLiteral("Extrapolate from given Velocity/Pressure pairs"));
    filesButton = new QRadioButton(QStringLiteral("Extrapolate from .tsr result files"));
    // The ids 0 and 1 are the values stored under ForchheimInputType and the ones setShown tests,
    // so changing them changes the meaning of saved settings.
    inputType->addButton(pairsButton, 0);
    inputType->addButton(filesButton, 1);
    pairCountLabel = new QLabel(QStringLiteral("Number of Parameters"));
    pairCount = new QSpinBox;
    pairTable = makeTable({QStringLiteral("Velocity [m/s]"), QStringLiteral("PressureDrop [Pa]")});
    pairTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    fileCountLabel = new QLabel(QStringLiteral("Number of Parameters"));
    fileCount = new QSpinBox;
    fileTable = makeTable({QStringLiteral("Tsr"), QStringLiteral("Files")});
    fileTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    fileTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid->addWidget(pairsButton, 2, 0);
    grid->addWidget(pairCountLabel, 3, 0);
    grid->addWidget(pairCount, 3, 1);
    grid->addWidget(pairTable, 4, 0, 1, 2);
    grid->addWidget(filesButton, 5, 0);
    grid->addWidget(fileCountLabel, 6, 0);
    grid->addWidget(fileCount, 6, 1);
    grid->addWidget(fileTable, 7, 0, 1, 2);

    // toggled fires on unchecking as well as checking, so the input of the deselected button is
    // updated too. The flow rate needs an area, hence its button drives two inputs.
    connect(pressureDrop, &QRadioButton::toggled, pressureInput, &DoubleWithUnitInput::toggleActiveInactive);
    connect(meanVelocity, &QRadioButton::toggled, velocityInput, &DoubleWithUnitInput::toggleActiveInactive);
    connect(flowRate, &QRadioButton::toggled, flowRateInput, &DoubleWithUnitInput::toggleActiveInactive);
    connect(flowRate, &QRadioButton::toggled, flowAreaInput, &DoubleWithUnitInput::toggleActiveInactive);
    // setVisible receives the checked state, so switching the input type shows one set of widgets
    // and hides the other.
    for (QWidget* widget : {static_cast<QWidget*>(pairCountLabel), static_cast<QWidget*>(pairCount),
                            static_cast<QWidget*>(pairTable)})
        connect(pairsButton, &QRadioButton::toggled, widget, &QWidget::setVisible);
    for (QWidget* widget : {static_cast<QWidget*>(fileCountLabel), static_cast<QWidget*>(fileCount),
                            static_cast<QWidget*>(fileTable)})
        connect(filesButton, &QRadioButton::toggled, widget, &QWidget::setVisible);
    connect(pairCount, &QSpinBox::valueChanged, this, &ForchheimerDlg::tablePairSizeChanged);
    connect(fileCount, &QSpinBox::valueChanged, this, &ForchheimerDlg::tableTsrSizeChanged);
    return grid;
}

bool ForchheimerDlg::readFromMap(SettingsMap& map)
{
    fileNameEdit->setText(map.getString(keys::FileName));
    const QString io = map.getString(keys::ExperimentIO);
    const std::pair<QRadioButton*, const char*> kinds[3] = {
        {pressureDrop, "PressureDrop"}, {meanVelocity, "MeanVelocity"}, {flowRate, "FlowRate"}};
    for (const auto& [button, word] : kinds) {
        // Qt refuses to uncheck the checked button of an exclusive set. Lifting exclusivity lets
        // all three end up unchecked when the stored word matches none of them.
        button->setAutoExclusive(false);
        button->setChecked(io == QLatin1String(word));
        button->setAutoExclusive(true);
    }
    // Set explicitly because a button whose state did not change emits no toggled signal, which
    // would leave its input in the old mode.
    pressureInput->setGUIMode(pressureDrop->isChecked() ? Active : Inactive);
    velocityInput->setGUIMode(meanVelocity->isChecked() ? Active : Inactive);
    flowRateInput->setGUIMode(flowRate->isChecked() ? Active : Inactive);
    flowAreaInput->setGUIMode(flowRate->isChecked() ? Active : Inactive);
    m_inputs->read(map);
    setShown(map.getInt(keys::ForchheimInputType));

    const QStringList velocities = map.getString(keys::VelocityList).split(QLatin1Char(','));
    const QStringList pressures = map.getString(keys::PressureDropList).split(QLatin1Char(','));
    // The velocity list decides the row count. Velocities "1,2,3" with pressures "10,20" give
    // three rows, the last without a pressure; pressures beyond the last velocity are not shown.
    // An empty list still splits into one empty entry, giving one blank row.
    const int n = static_cast<int>(velocities.size());
    // Called directly because setValue emits nothing when the spin box already holds n, and the
    // table could then have a different number of rows.
    tablePairSizeChanged(n);
    setCount(pairCount, n);
    for (int i = 0; i < n; ++i) {
        setCell(pairTable, i, 0, velocities[i]);
        // A shorter pressure list leaves the rest of its column empty.
        setCell(pairTable, i, 1, i < pressures.size() ? pressures[i] : QString());
    }

    const QStringList files = map.getString(keys::TsrList).split(QLatin1Char(','));
    const int m = static_cast<int>(files.size());
    // Must run before the cells are filled: it adds Browse buttons only to rows that have no item
    // in column 1 yet.
    tableTsrSizeChanged(m);
    setCount(fileCount, m);
    for (int i = 0; i < m; ++i)
        setCell(fileTable, i, 1, files[i]);
    return true;
}

bool ForchheimerDlg::writeToMap(SettingsMap& map)
{
    map.put(keys::FileName, fileNameEdit->text());
    // With no button checked, the map keeps whatever ExperimentIO it already had.
    if (pressureDrop->isChecked())
        map.put(keys::ExperimentIO, QStringLiteral("PressureDrop"));
    else if (meanVelocity->isChecked())
        map.put(keys::ExperimentIO, QStringLiteral("MeanVelocity"));
    else if (flowRate->isChecked())
        map.put(keys::ExperimentIO, QStringLiteral("FlowRate"));
    m_inputs->write(map);
    // checkedId is -1 when neither button is checked; setShown then shows neither table on reading
    // it back.
    map.put(keys::ForchheimInputType, inputType->checkedId());
    // Both tables are written whichever type is selected, so the entries of the hidden one are
    // kept as well.
    map.put(keys::VelocityList, columnText(pairTable, 0));
    map.put(keys::PressureDropList, columnText(pairTable, 1));
    map.put(keys::TsrList, columnText(fileTable, 1));
    return true;
}

void ForchheimerDlg::setShown(int type)
{
    // Visibility is reset by hand because checking an already checked button emits no signal. A
    // type other than 0 or 1 leaves all six widgets hidden and the radio buttons as they were.
    for (QWidget* widget : {static_cast<QWidget*>(pairCountLabel), static_cast<QWidget*>(pairCount),
                            static_cast<QWidget*>(pairTable), static_cast<QWidget*>(fileCountLabel),
                            static_cast<QWidget*>(fileCount), static_cast<QWidget*>(fileTable)})
        widget->hide();
    if (type == 0) {
        pairsButton->setChecked(true);
        pairCountLabel->show();
        pairCount->show();
        pairTable->show();
    } else if (type == 1) {
        filesButton->setChecked(true);
        fileCountLabel->show();
        fileCount->show();
        fileTable->show();
    }
}

void ForchheimerDlg::tablePairSizeChanged(int rows)
{
    // Shrinking deletes the cells past the new end: going from 5 rows to 3 and back gives two
    // blank rows, while the first three keep their text.
    pairTable->setRowCount(rows);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 2; ++column)
            if (!pairTable->item(row, column))
                pairTable->setItem(row, column, new QTableWidgetItem);
}

void ForchheimerDlg::tableTsrSizeChanged(int rows)
{
    fileTable->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        // An item in column 1 marks a row as set up, so repeated calls do not replace its button
        // or text.
        if (fileTable->item(row, 1))
            continue;
        auto* button = new QPushButton(QStringLiteral("Browse..."));
        // setRowCount adds and removes rows at the end, so the index stays right for as long as
        // the row exists.
        button->setProperty(rowProperty, row);
        // The table takes ownership of the button and deletes it together with its row.
        fileTable->setCellWidget(row, 0, button);
        fileTable->setItem(row, 1, new QTableWidgetItem);
        connect(button, &QPushButton::clicked, this, &ForchheimerDlg::browseTsr);
    }
}

void ForchheimerDlg::browseTsr()
{
    const QString fileName = selectFile(QStringLiteral("FlowTsrFiles"), QStringLiteral("Flow result (*.tsr)"));
    // sender() is null unless a signal invoked this slot, and without the button there is no row
    // to fill.
    if (fileName.isEmpty() || !sender())
        return;
    chooseTsrFile(sender()->property(rowProperty).toInt(), fileName);
}

// Accepts a file only if its result info is valid and its command name contains "Hydrelo",
// case-sensitively. On rejection the cell keeps its previous text and a message is shown.
void ForchheimerDlg::chooseTsrFile(int row, const QString& fileName)
{
    const ResultInfo info(fileName);
    logDebug("tsr file: (%s).\n", info.getCommandName().toUtf8().constData());
    if (info.isValid() && info.getCommandName().contains(QLatin1String("Hydrelo"))) {
        setCell(fileTable, row, 1, fileName);
        return;
    }
    messageBoxCritical(this, QStringLiteral("Hydrelo result"),
                       QStringLiteral("The result file is empty or it is not Hydrelo result!"), MsgOk, MsgOk);
}

}  // namespace tessaro
