/*
 * Builds the panel that voxelizes STL files or imports them as a surface. Members hold metres, the
 * edits show the chosen display unit, and a second factor describes the unit of the file. Editing
 * a side or the voxel length refits counts, editing a count refits the voxel length, and two flags
 * break the loop between them. The analysis of a surface proposes a grid by setting both units
 * first and then the values that depend on them. Importing converts the edits into file units,
 * writes them with a scaling factor into the current SettingsMap and runs the command.
 */
#include "modules/import/panels/IngrevoCadGUI.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "gui/widgets/HelpButton.h"
#include "modules/import/commands/ImportStlCmd.h"
#include "structure/mesh/STLmesh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tessaro {

namespace {

const QString cadPanelTitle = QStringLiteral("Ingrevo-CAD");
const QString stlBlock = QStringLiteral("Ingrevo:ImportSTL");
constexpr int kCadLargestCount = 2147483647;

// Factor from metres to the display unit at this index of m_units: 2e-6 m shows as 0.002 in mm and
// as 2 in micrometres.
double cadDisplayFactorOf(int index)
{
    return index == 2 ? 1000000.0 : index == 1 ? 1000.0 : 1.0;
}

// Factor from the file's unit to metres, so it runs the opposite way to cadDisplayFactorOf. With
// mm chosen in both boxes the two multiply to 1, and the edits show the numbers of the file.
double cadFileFactorOf(int index)
{
    return index == 2 ? 0.000001 : index == 1 ? 0.001 : 1.0;
}

// Half away from zero, held inside the spin boxes' range.
int cadRoundedCount(double value)
{
    // At least one voxel per axis, matching the lower limit of the spin boxes. The negated test
    // also sends NaN here.
    if (!(value >= 1.0))
        return 1;
    // Has to come before the conversion, as larger doubles do not fit an int.
    if (value >= double(kCadLargestCount))
        return kCadLargestCount;
    return int(std::lround(value));
}

}  // namespace

// The modes are filled in after the widgets are built and connected, because selecting the first
// item already calls stlTypeChanged, which touches labels, edits and boxes.
IngrevoCadGUI::IngrevoCadGUI()
{
    setTitle(cadPanelTitle);
    buildWidgets();
    fillImportModes();
}

IngrevoCadGUI::~IngrevoCadGUI() = default;

double IngrevoCadGUI::roundToSignificantDigits(double value, int digits)
{
    // Zero has no finite logarithm, and infinity or NaN has no digits to round, so they are
    // returned as they are.
    if (value == 0.0 || !std::isfinite(value))
        return value;
    const double magnitude = std::floor(std::log10(std::fabs(value)));
    const double scale = std::pow(10.0, double(digits) - 1.0 - magnitude);
    return std::round(value * scale) / scale;
}

void IngrevoCadGUI::buildWidgets()
{
    auto* grid = new QGridLayout(this);
    m_fileLabel = new QLabel(QStringLiteral("Current file:"), this);
    grid->addWidget(m_fileLabel, 0, 0, 1, 3);
    m_browse = new QPushButton(QStringLiteral("Browse"), this);
    grid->addWidget(m_browse, 0, 3);

    m_group = new QGroupBox(QStringLiteral("STL Parameters"), this);
    m_group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_group, 1, 0, 1, 4);
    auto* inner = new QGridLayout(m_group);
    m_mode = new QComboBox(m_group);
    inner->addWidget(m_mode, 1, 0, 1, 2);
    m_overwrite = new QCheckBox(QStringLiteral("Overwrite settings"), m_group);
    m_overwrite->setChecked(false);
    // Applies to the surface mode alone; stlTypeChanged shows it there.
    m_overwrite->hide();
    inner->addWidget(m_overwrite, 1, 2, 1, 2);
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        m_lengthLabel[i] = new QLabel(QStringLiteral("Length ") + m_axisNames[a] + QStringLiteral(" [m]"), m_group);
        inner->addWidget(m_lengthLabel[i], 3 + a, 0);
        m_lengthEdit[i] = new QLineEdit(QStringLiteral("0"), m_group);
        m_lengthEdit[i]->setValidator(new QDoubleValidator(m_lengthEdit[i]));
        inner->addWidget(m_lengthEdit[i], 3 + a, 1);
        m_countLabel[i] = new QLabel(QStringLiteral("N") + m_axisNames[a], m_group);
        inner->addWidget(m_countLabel[i], 3 + a, 2);
        m_countBox[i] = new QSpinBox(m_group);
        m_countBox[i]->setRange(1, kCadLargestCount);
        inner->addWidget(m_countBox[i], 3 + a, 3);
        m_originLabel[i] = new QLabel(QStringLiteral("Origin ") + m_axisNames[a] + QStringLiteral(" [m]"), m_group);
        inner->addWidget(m_originLabel[i], 6 + a, 0);
        m_originEdit[i] = new QLineEdit(QStringLiteral("0"), m_group);
        m_originEdit[i]->setValidator(new QDoubleValidator(m_originEdit[i]));
        inner->addWidget(m_originEdit[i], 6 + a, 1);
    }
    inner->addWidget(new QLabel(QStringLiteral("Unit in File"), m_group), 7, 3);
    m_fileUnit = new QComboBox(m_group);
    // Same order as m_units, which lets analyseSurface set both boxes with one index.
    // cadFileFactorOf depends on this order as well.
    m_fileUnit->addItems({QStringLiteral("m"), QStringLiteral("mm"), micrometreText()});
    inner->addWidget(m_fileUnit, 8, 3);
    m_perComponent = new QCheckBox(QStringLiteral("Voxelize per Component"), m_group);
    m_perComponent->setChecked(true);
    m_perComponent->setToolTip(QStringLiteral("Create a correct voxel image even if connected components overlap."));
    inner->addWidget(m_perComponent, 9, 0, 1, 4);

    grid->addWidget(new QLabel(QStringLiteral("Voxel Length"), this), 2, 0, 1, 2);
    m_voxelLengthEdit = new QLineEdit(QStringLiteral("1e-6"), this);
    m_voxelLengthEdit->setValidator(new QDoubleValidator(m_voxelLengthEdit));
    grid->addWidget(m_voxelLengthEdit, 2, 2);
    m_units = new QComboBox(this);
    m_units->addItems({QStringLiteral("m"), QStringLiteral("mm"), micrometreText()});
    grid->addWidget(m_units, 2, 3);

    auto* help = new HelpButton(QStringLiteral("Ingrevo"), this);
    grid->addWidget(help, 4, 0);
    m_suggest = new QPushButton(QStringLiteral("Suggest"), this);
    // Suggest and Load need a file, so both wait for chooseFile.
    m_suggest->setEnabled(false);
    grid->addWidget(m_suggest, 4, 2);
    m_load = new QPushButton(QStringLiteral("Load"), this);
    m_load->setToolTip(QStringLiteral("Imports the file with the parameters specified in the GUI."));
    m_load->setEnabled(false);
    grid->addWidget(m_load, 4, 3);

    // The tab order is given by hand because it differs from the order of creation: the unit box
    // comes before the voxel length, for example. setTabOrder links neighbours, hence the loop
    // starts at 1.
    QWidget* order[] = {m_browse,        m_mode,          m_lengthEdit[0], m_lengthEdit[1], m_lengthEdit[2],
                        m_countBox[0],   m_countBox[1],   m_countBox[2],   m_originEdit[0], m_originEdit[1],
                        m_originEdit[2], m_fileUnit,      m_perComponent,  m_units,         m_voxelLengthEdit,
                        help,            m_suggest,       m_load};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Connected last, so the starting texts and ranges above do not run the slots.
    connect(m_units, &QComboBox::currentIndexChanged, this, &IngrevoCadGUI::unitsChanged);
    connect(m_overwrite, &QCheckBox::toggled, this, &IngrevoCadGUI::overwriteToggled);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &IngrevoCadGUI::stlTypeChanged);
    connect(m_fileUnit, &QComboBox::currentIndexChanged, this, &IngrevoCadGUI::stlUnitChanged);
    connect(m_browse, &QPushButton::clicked, this, &IngrevoCadGUI::browse);
    connect(m_suggest, &QPushButton::clicked, this, &IngrevoCadGUI::suggest);
    connect(m_load, &QPushButton::clicked, this, &IngrevoCadGUI::import);
    connect(m_voxelLengthEdit, &QLineEdit::textChanged, this, &IngrevoCadGUI::voxelLengthChanged);
    connect(m_countBox[0], &QSpinBox::textChanged, this, &IngrevoCadGUI::NXChanged);
    connect(m_countBox[1], &QSpinBox::textChanged, this, &IngrevoCadGUI::NYChanged);
    connect(m_countBox[2], &QSpinBox::textChanged, this, &IngrevoCadGUI::NZChanged);
    connect(m_lengthEdit[0], &QLineEdit::textChanged, this, &IngrevoCadGUI::lengthXChanged);
    connect(m_lengthEdit[1], &QLineEdit::textChanged, this, &IngrevoCadGUI::lengthYChanged);
    connect(m_lengthEdit[2], &QLineEdit::textChanged, this, &IngrevoCadGUI::lengthZChanged);
}

void IngrevoCadGUI::fillImportModes()
{
    m_mode->clear();
    // The items must stand in the order of the ImportStlCmd modes, because the index is compared
    // with those constants and written to the settings as the mode.
    m_mode->addItems({QStringLiteral("Import Voxels"), QStringLiteral("Import Voxels & Surface"),
                      QStringLiteral("Import Surface")});
    m_mode->setCurrentIndex(ImportStlCmd::ImportVoxels);
    m_mode->setToolTip(QStringLiteral(
        "Import Voxels: reads and voxelizes the STL file.\nImport Voxels & Surface: keeps the STL file in memory.\n"
        "Import Surface: reads the STL file only (does not change current structure)."));
}

void IngrevoCadGUI::showValue(QLineEdit* edit, double value, int digits)
{
    edit->setText(QString::number(value, 'g', digits));
}

// Sets a count without calling countChanged, which would derive a new voxel length from it.
// m_counts holds the rounded value, which analyseSurface uses right afterwards.
void IngrevoCadGUI::setCountSilently(int axis, double count)
{
    const auto i = std::size_t(axis);
    m_counts[i] = cadRoundedCount(count);
    const QSignalBlocker blocker(m_countBox[i]);
    m_countBox[i]->setValue(m_counts[i]);
}

// A side was edited: the voxel length stays and the count of this axis follows. Text that is not a
// number stores 0 and leaves the count alone.
void IngrevoCadGUI::lengthChanged(int axis, const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    m_lengths[std::size_t(axis)] = value / m_unitFactor;
    if (!ok || !(m_voxelLength > 0.0))
        return;
    // Rounding makes the count inexact, so countChanged must not compute a voxel length from it.
    // It still stores the new count.
    m_fromLength = true;
    m_countBox[std::size_t(axis)]->setValue(cadRoundedCount(m_lengths[std::size_t(axis)] / m_voxelLength));
    m_fromLength = false;
}

// A count was edited: the side stays and the voxel length is fitted to it. A side of 2e-4 m with
// 100 voxels gives 2e-06 m.
void IngrevoCadGUI::countChanged(int axis, const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok)
        m_counts[std::size_t(axis)] = value;
    // Counts written by lengthChanged or voxelLengthChanged stop here. The test for values below 1
    // also keeps the division valid.
    if (!ok || value < 1 || m_fromLength || m_fromVoxelLength)
        return;
    m_voxelLength = m_lengths[std::size_t(axis)] / value;
    // If the text changes, voxelLengthChanged runs and refits the counts of the other axes to the
    // new length.
    showValue(m_voxelLengthEdit, m_voxelLength * m_unitFactor, 6);
}

// The voxel length was edited: the sides stay and the three counts follow. With zero or unreadable
// text the counts keep their values.
void IngrevoCadGUI::voxelLengthChanged(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    m_voxelLength = value / m_unitFactor;
    if (!ok || !(m_voxelLength > 0.0))
        return;
    // Covers the whole loop, as otherwise the first changed box would overwrite the voxel length
    // while the other axes still wait for their counts.
    m_fromVoxelLength = true;
    for (int a = 0; a < 3; ++a)
        m_countBox[std::size_t(a)]->setValue(cadRoundedCount(m_lengths[std::size_t(a)] / m_voxelLength));
    m_fromVoxelLength = false;
}

void IngrevoCadGUI::lengthXChanged(const QString& text) { lengthChanged(0, text); }
void IngrevoCadGUI::lengthYChanged(const QString& text) { lengthChanged(1, text); }
void IngrevoCadGUI::lengthZChanged(const QString& text) { lengthChanged(2, text); }
void IngrevoCadGUI::NXChanged(const QString& text) { countChanged(0, text); }
void IngrevoCadGUI::NYChanged(const QString& text) { countChanged(1, text); }
void IngrevoCadGUI::NZChanged(const QString& text) { countChanged(2, text); }

// Reads the texts with the old factor and writes them with the new one, so the metres stay the
// same apart from rounding to six digits. Going from m to micrometres, 0.0001 becomes 100.
void IngrevoCadGUI::unitsChanged()
{
    const double oldFactor = m_unitFactor;
    m_unitIndex = m_units->currentIndex();
    m_unitFactor = cadDisplayFactorOf(m_unitIndex);
    // The same lengths in a new unit: the counts do not follow the rounding.
    const QSignalBlocker blockVoxel(m_voxelLengthEdit);
    m_voxelLength = m_voxelLengthEdit->text().toDouble() / oldFactor;
    showValue(m_voxelLengthEdit, m_voxelLength * m_unitFactor, 6);
    const QString unit = QStringLiteral(" [") + m_units->currentText() + QStringLiteral("]");
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        const QSignalBlocker blockLength(m_lengthEdit[i]);
        m_origins[i] = m_originEdit[i]->text().toDouble() / oldFactor;
        m_lengths[i] = m_lengthEdit[i]->text().toDouble() / oldFactor;
        showValue(m_originEdit[i], m_origins[i] * m_unitFactor, 6);
        showValue(m_lengthEdit[i], m_lengths[i] * m_unitFactor, 6);
        m_lengthLabel[i]->setText(QStringLiteral("Length ") + m_axisNames[a] + unit);
        m_originLabel[i]->setText(QStringLiteral("Origin ") + m_axisNames[a] + unit);
    }
}

// A different file unit means a model of a different size, so voxel length, sides and origin scale
// together and the counts stay valid.
void IngrevoCadGUI::stlUnitChanged(int index)
{
    const double oldFactor = m_fileFactor;
    m_fileFactor = cadFileFactorOf(index);
    // From m to mm this is 0.001, so a shown 5 becomes 0.005.
    const double change = m_fileFactor / oldFactor;
    const QSignalBlocker blockVoxel(m_voxelLengthEdit);
    showValue(m_voxelLengthEdit, m_voxelLengthEdit->text().toDouble() * change, 6);
    // Taken from the text just written, so the member and the edit hold the same rounded value.
    m_voxelLength = m_voxelLengthEdit->text().toDouble() / m_unitFactor;
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        // Sides are rescaled one after another. With signals on, lengthChanged would also rewrite
        // counts that are meant to stay.
        const QSignalBlocker blockLength(m_lengthEdit[i]);
        showValue(m_lengthEdit[i], m_lengthEdit[i]->text().toDouble() * change, 12);
        showValue(m_originEdit[i], m_originEdit[i]->text().toDouble() * change, 12);
        m_lengths[i] = m_lengthEdit[i]->text().toDouble() / m_unitFactor;
        m_origins[i] = m_originEdit[i]->text().toDouble() / m_unitFactor;
    }
}

// The surface mode makes no voxels, so sides, counts and the component option are hidden. Origin
// and voxel length stay visible, but are locked unless overwriting is ticked.
void IngrevoCadGUI::stlTypeChanged(int index)
{
    const bool surfaceOnly = index == ImportStlCmd::ImportSurface;
    m_overwrite->setVisible(surfaceOnly);
    // In the voxel modes the edits are enabled whatever the hidden check box says; in the surface
    // mode its state decides.
    overwriteToggled(!surfaceOnly || m_overwrite->isChecked());
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        m_lengthLabel[i]->setVisible(!surfaceOnly);
        m_lengthEdit[i]->setVisible(!surfaceOnly);
        m_countLabel[i]->setVisible(!surfaceOnly);
        m_countBox[i]->setVisible(!surfaceOnly);
    }
    m_perComponent->setVisible(!surfaceOnly);
}

void IngrevoCadGUI::overwriteToggled(bool on)
{
    for (QLineEdit* edit : m_originEdit)
        edit->setEnabled(on);
    m_voxelLengthEdit->setEnabled(on);
}

void IngrevoCadGUI::browse()
{
    const QString path = selectFile(cadPanelTitle, QStringLiteral("STL File (*.stl)"), nullptr, this);
    if (path.isEmpty())
        return;
    chooseFile(path);
}

bool IngrevoCadGUI::chooseFile(const QString& path)
{
    const QFileInfo chosen(path);
    // Tested on a local value, so a missing file leaves the earlier choice, its label and the
    // buttons untouched.
    if (!chosen.exists()) {
        messageBoxWarning(nullptr, cadPanelTitle, QStringLiteral("File does not exist."));
        return false;
    }
    m_fileInfo = chosen;
    // Keeps the label short: a path of more than 18 characters shows three dots and its last 15,
    // which is 18 again.
    const QString shown = path.size() > 18 ? QStringLiteral("...") + path.right(15) : path;
    m_fileLabel->setText(QStringLiteral("Current file: ") + shown);
    m_load->setEnabled(true);
    m_suggest->setEnabled(true);
    return true;
}

void IngrevoCadGUI::suggest()
{
    analyseSurface();
}

// Proposes a grid from the bounding box of the STL file. It returns false when the file cannot be
// read or has no extent, and the second case leaves the edits without a proposal.
bool IngrevoCadGUI::analyseSurface()
{
    STLmesh<float> soup;
    if (!soup.readSTL(m_fileInfo.filePath())) {
        messageBoxWarning(nullptr, QStringLiteral("Warning"),
                          QStringLiteral("Could not load stl file ") + m_fileInfo.filePath());
        return false;
    }
    const QString unit = soup.getUnit();
    // A unit that is not recognised counts as metres.
    int index = 0;
    if (unit == QLatin1String("mm"))
        index = 1;
    else if (unit == micrometreText() || unit == QLatin1String("micron"))
        index = 2;
    // Both calls may run slots that set m_unitFactor and m_fileFactor and rescale the edits. They
    // have to come before toDisplay is computed and the edits are filled.
    m_units->setCurrentIndex(index);
    m_fileUnit->setCurrentIndex(index);

    const Vec3<float> low = soup.getMin();
    const Vec3<float> high = soup.getMax();
    double extent[3];
    double largest = 0.0;
    for (int a = 0; a < 3; ++a) {
        extent[a] = double(high[a]) - double(low[a]);
        largest = std::max(largest, extent[a]);
    }
    // Aims at about 200 voxels along the longest side. An extent of 41.3 gives 0.2065, rounded to
    // 0.21.
    const double h = roundToSignificantDigits(largest / 200.0, 2);
    // A surface without extent gives 0 here, which would be divided by below.
    if (!(h > 0.0))
        return false;
    // From file units through metres to the display unit.
    const double toDisplay = m_fileFactor * m_unitFactor;
    const double shownVoxelLength = h * toDisplay;
    m_voxelLength = h * m_fileFactor;
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        // The grid starts two voxels before the surface: with a minimum of 0 and h = 0.21 the
        // origin is -0.42.
        const double origin = roundToSignificantDigits(double(low[a]) - 2.0 * h, 4);
        // The four extra voxels cover both ends: 41.3 / 0.21 + 4 is 200.67, cut to 200. The grid
        // then spans 42 units from -0.42 to 41.58 and still encloses the surface.
        const double count = std::trunc(extent[a] / h + 4.0);
        // Blocked because lengthChanged would compute the count again from the side that is
        // derived from it here.
        const QSignalBlocker blockLength(m_lengthEdit[i]);
        showValue(m_originEdit[i], origin * toDisplay, 12);
        m_origins[i] = origin * m_fileFactor;
        setCountSilently(a, count);
        showValue(m_lengthEdit[i], m_counts[i] * shownVoxelLength, 12);
        m_lengths[i] = m_lengthEdit[i]->text().toDouble() / m_unitFactor;
    }
    // Written last and with signals on: voxelLengthChanged refits the counts from m_lengths, which
    // must hold the new sides of the three axes by then.
    showValue(m_voxelLengthEdit, shownVoxelLength, 6);
    return true;
}

bool IngrevoCadGUI::import()
{
    // Together with the division by m_unitFactor below this gives file units. A shown 0.21 mm for
    // a file in mm is 0.21 / 0.001 / 1000 = 0.21, and the ScalingFactor of 0.001 leads back to
    // metres.
    const double voxelLength = m_voxelLengthEdit->text().toDouble() / m_fileFactor;
    double origin[3];
    for (int a = 0; a < 3; ++a)
        origin[a] = m_originEdit[std::size_t(a)]->text().toDouble() / m_fileFactor;
    SettingsMap& map = SettingsStore::instance().current;
    // Numbers go in as text with the map's own precision, so the settings carry the digits it is
    // set to.
    const auto number = [&map](double v) { return QString::number(v, 'g', map.precision); };
    map.resetPrefix();
    map.push(stlBlock);
    map.put(QStringLiteral("VoxelLength"), number(voxelLength / m_unitFactor));
    map.put(QStringLiteral("ScalingFactor"), number(m_fileFactor));
    map.put(QStringLiteral("FileName"), m_fileInfo.filePath());
    for (int a = 0; a < 3; ++a) {
        map.put(QStringLiteral("Origin") + m_axisNames[a], number(origin[a] / m_unitFactor));
        map.put(QStringLiteral("Dimension") + m_axisNames[a], m_countBox[std::size_t(a)]->value());
    }
    const int mode = m_mode->currentIndex();
    TS& core = TS::instance();
    // A surface without overwriting is placed in the structure in memory, so there has to be one.
    // Its voxel length then replaces the one from the edit, and the origin becomes 0.
    if (mode == ImportStlCmd::ImportSurface && !m_overwrite->isChecked()) {
        if (!core.getVG()) {
            messageBoxWarning(nullptr, QStringLiteral("Error"),
                              QStringLiteral("No structure in memory and no domain specified!\n\nUse \"Overwrite "
                                             "settings\" and specify Origin x/y/z, NX/NY/NZ, and a voxel length.\n\n"
                                             "Or use \"Overwrite settings\" and use \"Suggest\" for automatic "
                                             "estimation."));
            // The map is shared, so the pushed block is left on this early return too.
            map.resetPrefix();
            return false;
        }
        for (int a = 0; a < 3; ++a)
            map.put(QStringLiteral("Origin") + m_axisNames[a], QStringLiteral("0"));
        const double coreLength = core.getVoxelLength();
        // The core's length is in metres and is brought to file units: 2e-6 m becomes 0.002 for a
        // file in mm. A core length of 0 is replaced by 1.
        map.put(QStringLiteral("VoxelLength"), number(coreLength == 0.0 ? 1.0 : coreLength / m_fileFactor));
        map.put(QStringLiteral("ScalingFactor"), number(m_fileFactor));
    }
    map.put(QStringLiteral("STLSurface"), mode);
    map.put(QStringLiteral("VoxelizeComponents"), int(m_perComponent->isChecked()));
    map.resetPrefix();

    ImportStlCmd cmd;
    // This message only informs; the command runs afterwards in either case.
    if (core.getVG() && mode == ImportStlCmd::ImportVoxelsAndSurface)
        messageBoxWarning(nullptr, QStringLiteral("warning"), QStringLiteral("old structure will be erased"));
    return Cmd::runInGui(cmd, true, QStringLiteral("Ingrevo"));
}

}  // namespace tessaro
