/*
 * Lets the user choose the saturation states of a two-phase run, either by pore size or from a
 * capillary pressure result file. The record m_selection holds the choice: slots change its mode,
 * count, source or values, have it recompute the states where needed, and then call updateGraph,
 * which redraws the table and curves from it. Choosing a file also passes that run's input to the
 * physics panel, if one is attached. Signals are blocked wherever code fills the widgets from the
 * record, because the slots would otherwise write back into it.
 */
#include "modules/twophase/dialogs/DynWettingWidget.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "gui/plots/GraphWidget.h"
#include "gui/widgets/ExtendedTableWidget.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "structure/grid/VG.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>

namespace tessaro {

namespace {

// write and read push and pop this same block, so the two must agree on the name.
const QString wettingBlockName = QStringLiteral("WettingParameters");

// The capillary pressure models 0 to 4 as the information label names them.
const QStringList& wettingModelLabels()
{
    static const QStringList names{
        QStringLiteral("Equilibrium State (Imbibition I)"),
        QStringLiteral("Imbibition Process ( WP-Reservoir, Imbibition II)"),
        QStringLiteral("Imbibition Process w. NWP-Residual( WP-Reservoir, Imbibition III)"),
        QStringLiteral("Drainage Process(NWP-Reservoir, Drainage  I)"),
        QStringLiteral("Drainage Process w. WP-Residual(NWP-Reservoir, Drainage II)"),
    };
    return names;
}

// The first value of a row becomes the horizontal coordinate (saturation) and the second the
// vertical one (pressure), matching the axis titles of the graph.
GraphWidget::Curve curveOf(const std::vector<SaturationSelection::Row>& rows)
{
    GraphWidget::Curve curve;
    curve.reserve(rows.size());
    for (const SaturationSelection::Row& r : rows)
        curve.push_back({r.first, r.second});
    return curve;
}

}  // namespace

// The variant decides only the Flow Phase box: 0 gives check boxes, so both phases can be on, 1
// gives radio buttons, so one excludes the other, and other values leave the box out with both
// phase pointers null.
DynWettingWidget::DynWettingWidget(int variant, QWidget* parent)
    : QWidget(parent)
    , m_variant(variant)
{
    auto* grid = new QGridLayout(this);

    auto* distribution = new QGroupBox(QStringLiteral("Phase Distribution"), this);
    auto* dGrid = new QGridLayout(distribution);
    m_byPoreSize = new QRadioButton(QStringLiteral("by Pore Size"), distribution);
    m_byPoreSize->setToolTip(QStringLiteral(
        "Large pores are filled with non-wetting fluid.\nSmall pores are filled with wetting fluid.\nThe threshold "
        "radius is chosen to match the selected saturation.\n(This corresponds to the 'Imbibition I' model)\n"));
    m_fromFile = new QRadioButton(QStringLiteral("from simulated wetting process"), distribution);
    m_fileEdit = new QLineEdit(distribution);
    m_fileEdit->setToolTip(QStringLiteral("Choose the .tsr file of a 'Capillary Pressure' result here."));
    m_browse = new QPushButton(QStringLiteral("Browse ..."), distribution);
    m_info = new QLabel(distribution);
    m_info->setAlignment(Qt::AlignCenter);
    dGrid->addWidget(m_byPoreSize, 0, 0);
    dGrid->addWidget(m_fromFile, 1, 0);
    dGrid->addWidget(m_fileEdit, 1, 1);
    dGrid->addWidget(m_browse, 1, 2);
    dGrid->addWidget(m_info, 2, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(distribution, 0, 0);

    auto* rates = new QGroupBox(QStringLiteral("Saturation Rates"), this);
    auto* rGrid = new QGridLayout(rates);
    m_count = new QSpinBox(rates);
    m_count->setRange(1, 1000);
    m_guess = new QRadioButton(QStringLiteral("Guess"), rates);
    m_guess->setToolTip(QStringLiteral(
        "if \"by Pore Size\" is chosen: uniformly distributes saturation states.\nif \"from simulated wetting "
        "process\" is chosen: suggests relevant saturation states of the simulated wetting process."));
    m_all = new QRadioButton(QStringLiteral("All"), rates);
    m_all->setToolTip(QStringLiteral("Selects all saturation states from the simulated wetting process."));
    // There is no simulated process to take all states from until the file source is chosen; the
    // toggled connection below then enables the button.
    m_all->setEnabled(false);
    m_manual = new QRadioButton(QStringLiteral("Manual"), rates);
    m_manual->setToolTip(QStringLiteral("Manual selection of saturation states."));
    m_table = new ExtendedTableWidget(rates);
    m_table->setColumnCount(1);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Saturation (non-wetting phase)")});
    // Just a starting size: updateGraph sets the row count to fit the states.
    m_table->setRowCount(100);
    // Wide enough for its header, and the rest of the table's width.
    m_table->resizeColumnToContents(0);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_graph = new GraphWidget(QStringLiteral("Saturation (non-wetting phase)"), QStringLiteral("Capillary Pressure"),
                              10, 5, 10, QStringLiteral("adapted"), QStringLiteral("adapted"));
    m_graph->setParent(rates);
    m_graph->setMinimumWidth(200);
    m_graph->hide();
    rGrid->addWidget(m_count, 0, 0);
    rGrid->addWidget(m_guess, 0, 1);
    rGrid->addWidget(m_all, 0, 2);
    rGrid->addWidget(m_manual, 0, 3);
    rGrid->addWidget(m_table, 1, 0, 1, 4);
    rGrid->addWidget(new QLabel(QStringLiteral("Saturation 0.0 and 1.0 are always computed!"), rates), 2, 0, 1, 4);
    rGrid->addWidget(m_graph, 0, 4, 2, 1);
    rGrid->setColumnStretch(4, 1);
    grid->addWidget(rates, 1, 0);

    if (variant == 0 || variant == 1) {
        m_flowPhase = new QGroupBox(QStringLiteral("Flow Phase"), this);
        auto* fGrid = new QGridLayout(m_flowPhase);
        if (variant == 0) {
            m_wettingPhase = new QCheckBox(QStringLiteral("Wetting Phase"), m_flowPhase);
            m_nonWettingPhase = new QCheckBox(QStringLiteral("Non-Wetting Phase"), m_flowPhase);
        } else {
            m_wettingPhase = new QRadioButton(QStringLiteral("Wetting Phase"), m_flowPhase);
            m_nonWettingPhase = new QRadioButton(QStringLiteral("Non-Wetting Phase"), m_flowPhase);
        }
        fGrid->addWidget(m_wettingPhase, 0, 0);
        fGrid->addWidget(m_nonWettingPhase, 1, 0);
        grid->addWidget(m_flowPhase, 2, 0);
    }

    connect(m_fromFile, &QRadioButton::toggled, m_browse, &QWidget::setEnabled);
    connect(m_fromFile, &QRadioButton::toggled, m_fileEdit, &QWidget::setEnabled);
    connect(m_fromFile, &QRadioButton::toggled, m_all, &QWidget::setEnabled);
    connect(m_fromFile, &QRadioButton::toggled, m_graph, &QWidget::setVisible);
    // One connection serves both sources, since toggled also fires when the button is unchecked;
    // the slot then receives false, meaning the file is the source.
    connect(m_byPoreSize, &QRadioButton::toggled, this, &DynWettingWidget::fromImbClicked);
    connect(m_browse, &QPushButton::clicked, this, &DynWettingWidget::browseClicked);
    connect(m_guess, &QRadioButton::toggled, m_count, &QWidget::setEnabled);
    // toggled also fires when code checks the button, as browseClicked does. The filter on the
    // flag keeps a switch away from Guess from setting the mode back to it.
    connect(m_guess, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            guessClicked();
    });
    // clicked reports user actions only, so checking All or Manual from code does not change the
    // mode.
    connect(m_all, &QRadioButton::clicked, this, &DynWettingWidget::selectAllClicked);
    connect(m_manual, &QRadioButton::clicked, this, &DynWettingWidget::manualClicked);
    connect(m_count, &QSpinBox::valueChanged, this, &DynWettingWidget::guessChanged);
    connect(m_table, &QTableWidget::itemChanged, this, &DynWettingWidget::tableChanged);
}

DynWettingWidget::~DynWettingWidget() = default;

void DynWettingWidget::write(SettingsMap& map)
{
    map.push(wettingBlockName);
    m_selection.write(map);
    // The phase buttons are created together, so testing one pointer covers both. Without them
    // neither key is written.
    if (m_wettingPhase) {
        map.put(QStringLiteral("WettingPhaseEnabled"), m_wettingPhase->isChecked() ? 1 : 0, QString());
        map.put(QStringLiteral("NonWettingPhaseEnabled"), m_nonWettingPhase->isChecked() ? 1 : 0, QString());
    }
    map.pop(wettingBlockName);
}

void DynWettingWidget::read(SettingsMap& map)
{
    map.push(wettingBlockName);
    {
        // The widgets follow the record here; their slots run afterwards.
        const QSignalBlocker b1(m_byPoreSize), b2(m_fromFile), b3(m_guess), b4(m_all), b5(m_manual), b6(m_count);
        // The whole record is read before a widget is touched, so everything below is set from one
        // consistent state.
        m_selection.read(map, Release2017);
        if (m_selection.fromFile) {
            m_fromFile->setChecked(true);
            m_fileEdit->setText(m_selection.resultFile);
        } else {
            m_byPoreSize->setChecked(true);
        }
        const bool fromFile = m_selection.fromFile;
        // Repeated by hand because the blocked toggled signals would normally do this enabling and
        // showing.
        m_fileEdit->setEnabled(fromFile);
        m_browse->setEnabled(fromFile);
        m_all->setEnabled(fromFile);
        m_graph->setVisible(fromFile);
        m_count->setValue(m_selection.count);
        m_count->setEnabled(m_selection.mode == SaturationSelection::Guess);
        // Exactly one of the three comparisons holds for a known mode, and checking that button
        // unchecks its neighbours.
        m_guess->setChecked(m_selection.mode == SaturationSelection::Guess);
        m_all->setChecked(m_selection.mode == SaturationSelection::All);
        m_manual->setChecked(m_selection.mode == SaturationSelection::Manual);
    }
    if (m_wettingPhase) {
        // Missing keys select the non-wetting phase alone.
        m_wettingPhase->setChecked(map.getBool(QStringLiteral("WettingPhaseEnabled"), false));
        m_nonWettingPhase->setChecked(map.getBool(QStringLiteral("NonWettingPhaseEnabled"), true));
    }
    map.pop(wettingBlockName);
    // The blocked slots did not recompute the states, so it is done here once the record is
    // complete.
    m_selection.updateSaturations();
    if (m_selection.fromFile)
        updateBrowsed();
    updateGraph();
    setPhysicsSource();
    // Called after setPhysicsSource, so the input of a valid file reaches the physics panel with
    // its mode already set.
    updateBrowsed();
    updateGraph();
}

bool DynWettingWidget::check(QString& message)
{
    // The first value out of range ends the check and is named in the message: 1.2 is refused,
    // while 0 and 1 themselves pass. Cells that were never filled have no item and are skipped.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem* item = m_table->item(row, 0);
        if (!item)
            continue;
        const double value = item->text().trimmed().toDouble();
        if (value < 0.0 || value > 1.0) {
            message = QStringLiteral("Saturation ") + QString::number(value, 'g', 6) +
                      QStringLiteral(" not within interval [0,1].");
            return false;
        }
    }
    return true;
}

void DynWettingWidget::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column);
}

void DynWettingWidget::setPhysicsSource()
{
    // The panel is optional. The second flag is true only if the file source is chosen and a file
    // name is present.
    if (m_physics)
        m_physics->setTwoPhaseMode(true, m_selection.fromFile && !m_selection.resultFile.isEmpty());
}

// Returns the reason a file cannot be used, or an empty string if it can. The order matters: the
// result must be valid before its command name and hash are read, and a geometry must be loaded
// before it can be hashed.
QString DynWettingWidget::refusal(const QString& file) const
{
    const ResultInfo info(file);
    if (!info.isValid())
        return QStringLiteral("The selected result file is not valid. Please choose a valid result file.");
    if (info.getCommandName() != QLatin1String("Imbuvar:CapillaryPressure"))
        return QStringLiteral("The selected result file does not belong to a capillary pressure simulation.");
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return QStringLiteral("No geometry loaded.");
    // The loaded structure is hashed with the voxel length recorded in the result. Both hashes are
    // cut to 32 bits, so one held as -1 and one held as 4294967295 count as equal.
    if (std::int32_t(vg->structureHash(info.getVoxelLength())) != std::int32_t(info.getGeometryHash()))
        return QStringLiteral("The loaded geometry does not fit with the geometry of the capillary pressure run.");
    SettingsMap input = info.getInputMap();
    // A result without this key counts as not having used the option.
    if (input.getBool(QStringLiteral("ConsiderClosedPorosity"), false))
        return QStringLiteral(
            "Saturation result files where the feature 'Ignore Closed Pores' was used are not supported yet.");
    return QString();
}

void DynWettingWidget::browseClicked()
{
    const QString file =
        selectFile(QStringLiteral("SaturationResult"), QStringLiteral("Tessaro Result Files (*.tsr)"), nullptr, this);
    // Cancelling the file dialog leaves the current choice untouched.
    if (file.isEmpty())
        return;
    // Tested before the edit field changes, so a refused file never replaces the one in use.
    const QString why = refusal(file);
    if (!why.isEmpty()) {
        messageBoxWarning(this, QStringLiteral("Warning"), why);
        return;
    }
    m_fileEdit->setText(file);
    updateBrowsed();
    // Without finite rows there is nothing to guess from, and the mode stays as it is.
    if (!m_selection.rowsFinite.empty()) {
        m_guess->setChecked(true);
        // Called explicitly because setChecked emits nothing when Guess was already checked, and
        // the states must still be renewed for the new file.
        guessClicked();
    }
}

void DynWettingWidget::updateBrowsed()
{
    // Cleared before the validity test, so an empty or unreadable file leaves no stale model name
    // behind.
    m_info->clear();
    const QString file = m_fileEdit->text();
    const ResultInfo info(file);
    if (!info.isValid())
        return;
    SettingsMap input = info.getInputMap();
    if (input.contains(QStringLiteral("Mode"))) {
        // Incremental imbibition (5) has no entry of its own here.
        const int mode = input.getInt(QStringLiteral("Mode"), 0);
        // value() returns an empty string for an index outside the list, so an unknown mode shows
        // the command name with no model instead of reading past the end.
        const QString model = mode == 5 ? QStringLiteral("Incremental Imbibition") : wettingModelLabels().value(mode);
        m_info->setText(info.getCommandName() + QStringLiteral(" - ") + model);
        // If pore size was selected, this runs fromImbClicked, which calls updateBrowsed again.
        // That nested call finds the button already checked, so the recursion stops there.
        m_fromFile->setChecked(true);
    }
    // Reached by valid files only; otherwise the record keeps its previous file.
    m_selection.setResultFile(file);
    if (m_physics)
        m_physics->takeOverTwoPhaseMaterials(input);
}

void DynWettingWidget::guessClicked()
{
    // The mode has to be set before updateSaturations, which works on the record. The All and
    // Manual slots follow the same order.
    m_selection.mode = SaturationSelection::Guess;
    m_selection.updateSaturations();
    updateGraph();
}

void DynWettingWidget::selectAllClicked()
{
    m_selection.mode = SaturationSelection::All;
    m_selection.updateSaturations();
    updateGraph();
}

void DynWettingWidget::manualClicked()
{
    m_selection.mode = SaturationSelection::Manual;
    m_selection.updateSaturations();
    // In this mode updateGraph adds an empty row where the next value can be typed.
    updateGraph();
}

void DynWettingWidget::guessChanged(int count)
{
    // The spin box is enabled only under Guess, so the user changes the count only in that mode.
    m_selection.count = count;
    m_selection.updateSaturations();
    updateGraph();
}

void DynWettingWidget::fromImbClicked(bool byPoreSize)
{
    // The source is stored first because updateSaturations, updateBrowsed and setPhysicsSource all
    // work with the record after this.
    m_selection.fromFile = !byPoreSize;
    m_selection.updateSaturations();
    if (!byPoreSize)
        updateBrowsed();
    updateGraph();
    setPhysicsSource();
}

// Collects the typed values from top to bottom and skips missing or blank cells, so rows of 0.25,
// blank and 0.5 give {0.25, 0.5}. This keeps the spare input row from turning into a saturation of
// 0.
std::vector<double> DynWettingWidget::tableValues() const
{
    std::vector<double> values;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem* item = m_table->item(row, 0);
        if (!item)
            continue;
        const QString text = item->text().trimmed();
        if (!text.isEmpty())
            values.push_back(text.toDouble());
    }
    return values;
}

void DynWettingWidget::tableChanged()
{
    // Outside Manual the states come from the record's own calculation, and an edited cell does
    // not change them.
    if (!m_manual->isChecked())
        return;
    m_selection.setSaturations(tableValues());
    // Rebuilds the table from the record, which removes blank rows and opens a new spare one.
    updateGraph();
}

void DynWettingWidget::updateGraph()
{
    {
        // setItem emits itemChanged; in Manual mode that would enter tableChanged and read back a
        // half-filled table. The inner scope ends the block as soon as the table is complete.
        const QSignalBlocker blocker(m_table);
        m_table->clearContents();
        const int states = int(m_selection.saturations.size());
        // Three states give three rows under Guess or All and four under Manual.
        m_table->setRowCount(states + (m_selection.mode == SaturationSelection::Manual ? 1 : 0));
        // Cells show six significant digits, so one third appears as 0.333333. A manual edit
        // rereads every cell, so the rounded texts then become the stored values.
        for (int i = 0; i < states; ++i)
            m_table->setItem(i, 0,
                             new QTableWidgetItem(QString::number(m_selection.saturations[std::size_t(i)], 'g', 6)));
    }
    // With no finite rows there is no curve to draw; the table is already up to date and the graph
    // is left as it was.
    if (m_selection.rowsFinite.empty())
        return;
    m_graph->clearCurves();
    m_graph->addCurve(curveOf(m_selection.rowsFinite));
    m_graph->addCurve(curveOf(m_selection.matchedRows));
    // Names go by index, so they must follow the order in which the curves were added.
    m_graph->setCurveName(0, QStringLiteral("Original"));
    m_graph->setCurveName(1, QStringLiteral("Selected"));
    m_graph->setRanges(true, true, 0.0, 1.0, 0.0, 1.0);
    m_graph->update();
}

}  // namespace tessaro
