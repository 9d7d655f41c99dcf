/*
 * Builds the panel that imports structure files and keeps the side lengths, voxel counts and
 * shared voxel length of a TAD domain in step. Edits arrive in slots that turn the shown text into
 * metres, store it and rewrite the dependent boxes, while two guard flags stop those rewrites from
 * feeding back. Picking a file runs chooseFile, which resets the panel, reads the header or the
 * domain and then shows the group that fits the suffix. Loading writes the panel state into the
 * current SettingsMap and after that runs the matching command, which depends on this order.
 */
#include "modules/import/panels/IngrevoBaseGUI.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "gui/dialogs/SimpleDialog.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/HelpButton.h"
#include "modules/import/commands/ImportParameters.h"
#include "modules/import/commands/ImportTadCmd.h"
#include "modules/import/commands/IngrevoCmd.h"
#include "modules/import/widgets/MultiThresholdSubwidget.h"
#include "structure/files/VolumeFile.h"
#include "structure/files/VolumeFileASCII.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <memory>

namespace tessaro {

namespace {

const QString basePanelTitle = QStringLiteral("Ingrevo-Base");
const QString tadBlock = QStringLiteral("Ingrevo:ImportTad");
// In metres. With the sides of 1e-4 m that resetDomain sets, it gives the 100 voxels per axis
// shown there.
constexpr double kBaseDefaultVoxelLength = 1e-6;
// The largest 32-bit int. A double holds it exactly, so baseRoundedCount can compare against it
// before converting.
constexpr int kBaseLargestCount = 2147483647;

// Factor from metres to the unit at this index of m_units: stored values are multiplied by it,
// texts divided. A length of 1e-4 m shows as 0.1 in mm (index 1) and as 100 in micrometres (index
// 2). Other indexes mean metres.
double baseUnitFactorOf(int index)
{
    return index == 2 ? 1000000.0 : index == 1 ? 1000.0 : 1.0;
}

// Six significant digits are what the edits show, so a value read back from its text can differ
// from the stored one: 1.23456789e-06 comes back as 1.23457e-06.
QString baseSixDigits(double value)
{
    return QString::number(value, 'g', 6);
}

// Half away from zero, held inside the count boxes' range.
int baseRoundedCount(double value)
{
    // Written as a negated test so that NaN ends here as well as zero and negative values.
    if (!(value > 0.0))
        return 0;
    // Tested before the conversion, because a double above the int range has no matching int.
    // Infinity ends here too.
    if (value >= double(kBaseLargestCount))
        return kBaseLargestCount;
    // 66.4 gives 66, 66.5 gives 67.
    return int(std::lround(value));
}

}  // namespace

IngrevoBaseGUI::IngrevoBaseGUI()
{
    setTitle(basePanelTitle);
    buildLayout();
    m_fileFilter = fileTypeFilters().join(QStringLiteral(";;"));
    {
        // Filling an empty combo box selects its first item and would emit currentIndexChanged.
        // With the signal blocked, fileTypeChanged runs once, through the call below.
        const QSignalBlocker blocker(m_fileType);
        m_fileType->addItems(fileTypeFilters());
    }
    fileTypeChanged();
}

IngrevoBaseGUI::~IngrevoBaseGUI() = default;

// The list order differs from the FileType codes: TAD is second here but has code 3. The combo
// index can therefore not serve as a type code, and fileTypeChanged goes by the suffix in the
// brackets instead.
QStringList IngrevoBaseGUI::fileTypeFilters()
{
    return {QStringLiteral("Tessaro Binary (*.tst)"), QStringLiteral("Tessaro Analytic Data (*.tad)"),
            QStringLiteral("Tessaro ASCII (*.leS)"), QStringLiteral("Tessaro 32BIT (*.t32)")};
}

int IngrevoBaseGUI::fileTypeOfSuffix(const QString& suffix)
{
    // Lower-casing makes the filter's own spelling leS and a file ending in .LES match alike.
    const QString s = suffix.toLower();
    if (s == QLatin1String("les"))
        return Les;
    if (s == QLatin1String("t32"))
        return T32;
    if (s == QLatin1String("tad"))
        return Tad;
    return Tst;
}

// The widgets get a Qt parent, which deletes them, so the member pointers own nothing. The slots
// that convert between lengths and counts are connected at the end, once the starting texts are in
// and the edits they write to exist.
void IngrevoBaseGUI::buildLayout()
{
    auto* grid = new QGridLayout(this);
    m_fileType = new QComboBox(this);
    grid->addWidget(m_fileType, 0, 0, 1, 3);
    m_browse = new QPushButton(QStringLiteral("Browse"), this);
    grid->addWidget(m_browse, 0, 3);

    m_fileGroup = new QGroupBox(QStringLiteral("File Parameters"), this);
    m_fileGroup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_fileGroup, 3, 0, 1, 4);
    auto* fileGrid = new QGridLayout(m_fileGroup);
    const QString rangeTip = QStringLiteral(
        "First value: what to crop away at the beginning of the structure.\nSecond value: the last slice to keep "
        "(slices with larger voxel values are cropped).\nThe new length of the domain is the second value minus the "
        "first value.");
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        m_rangeLabel[i] = new QLabel(QStringLiteral("N") + m_axisNames[a] + QStringLiteral(":"), m_fileGroup);
        fileGrid->addWidget(m_rangeLabel[i], a, 0);
        m_range[i] = new EditRangeSlider(QString(), fileGrid, a, 1, 1, false, m_fileGroup);
        m_range[i]->setRange(0, kBaseLargestCount);
        m_range[i]->setToolTip(rangeTip);
    }
    fileGrid->setColumnStretch(3, 10);
    // The slots exist in one version for a text and one for two ints, so qOverload has to name the
    // signature meant.
    connect(m_range[0], &EditRangeSlider::signalValueChanged, this,
            qOverload<int, int>(&IngrevoBaseGUI::NXChanged));
    connect(m_range[1], &EditRangeSlider::signalValueChanged, this,
            qOverload<int, int>(&IngrevoBaseGUI::NYChanged));
    connect(m_range[2], &EditRangeSlider::signalValueChanged, this,
            qOverload<int, int>(&IngrevoBaseGUI::NZChanged));

    // Lies in the same grid cell as m_fileGroup. resetForFileType hides both, and
    // showParameterGroup then shows one of them.
    m_domainGroup = new QGroupBox(QStringLiteral("TAD Domain parameters"), this);
    grid->addWidget(m_domainGroup, 3, 0, 1, 4);
    auto* domainGrid = new QGridLayout(m_domainGroup);
    const QString lengthTip = QStringLiteral(
        "Change Length to change the domain size.\n All other edits keep the domain size constant.");
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        m_lengthLabel[i] = new QLabel(QStringLiteral("Length") + m_axisNames[a] + QStringLiteral(" [m] "), m_domainGroup);
        m_lengthLabel[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_lengthLabel[i]->setToolTip(lengthTip);
        domainGrid->addWidget(m_lengthLabel[i], a, 0);
        m_lengthEdit[i] = new QLineEdit(m_domainGroup);
        m_lengthEdit[i]->setValidator(new QDoubleValidator(m_lengthEdit[i]));
        m_lengthEdit[i]->setMinimumWidth(50);
        m_lengthEdit[i]->setToolTip(lengthTip);
        domainGrid->addWidget(m_lengthEdit[i], a, 1);
        m_countLabel[i] = new QLabel(QStringLiteral("N") + m_axisNames[a], m_domainGroup);
        m_countLabel[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        domainGrid->addWidget(m_countLabel[i], a, 2);
        m_countBox[i] = new QSpinBox(m_domainGroup);
        // Zero is allowed because baseRoundedCount yields 0 for a side shorter than half a voxel.
        // countChanged then leaves the voxel length alone.
        m_countBox[i]->setRange(0, kBaseLargestCount);
        domainGrid->addWidget(m_countBox[i], a, 3);

        m_originLabel[i] = new QLabel(QStringLiteral("Origin") + m_axisNames[a] + QStringLiteral(" [m] "), m_domainGroup);
        domainGrid->addWidget(m_originLabel[i], 3 + a, 0);
        // No slot listens to the origin edits, so m_origin does not follow typing. unitsChanged
        // and writeImportParameters read the text themselves.
        m_originEdit[i] = new QLineEdit(m_domainGroup);
        m_originEdit[i]->setValidator(new QDoubleValidator(m_originEdit[i]));
        domainGrid->addWidget(m_originEdit[i], 3 + a, 1);
        m_periodicLabel[i] = new QLabel(QStringLiteral("Periodic") + m_axisNames[a], m_domainGroup);
        domainGrid->addWidget(m_periodicLabel[i], 3 + a, 2);
        m_periodicBox[i] = new QCheckBox(m_domainGroup);
        domainGrid->addWidget(m_periodicBox[i], 3 + a, 3);
    }
    m_deleteInvisible = new QCheckBox(QStringLiteral("Delete invisible TAD"), m_domainGroup);
    m_deleteInvisible->setToolTip(QStringLiteral("Loads only tad-objects to memory which are shown in the geometry."));
    domainGrid->addWidget(m_deleteInvisible, 7, 0, 1, 2);
    m_rotation = new QPushButton(QStringLiteral("Rotation"), m_domainGroup);
    domainGrid->addWidget(m_rotation, 7, 2, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Voxel Length"), this), 5, 0, 1, 2);
    m_voxelLengthEdit = new QLineEdit(baseSixDigits(TS::instance().getVoxelLength()), this);
    m_voxelLengthEdit->setValidator(new QDoubleValidator(m_voxelLengthEdit));
    grid->addWidget(m_voxelLengthEdit, 5, 2);
    m_units = new QComboBox(this);
    // The item order is the index order baseUnitFactorOf expects, so a new unit needs a case there
    // too.
    m_units->addItems({QStringLiteral("m"), QStringLiteral("mm"), micrometreText()});
    grid->addWidget(m_units, 5, 3);

    grid->addWidget(new HelpButton(QStringLiteral("Ingrevo"), this), 101, 0);
    m_load = new QPushButton(QStringLiteral("Load"), this);
    // Stays disabled until chooseFile has found an existing file.
    m_load->setEnabled(false);
    m_load->setToolTip(QStringLiteral("Loads the specified subdomain from the file."));
    grid->addWidget(m_load, 101, 3);

    // textChanged also fires when setValue changes the number, so counts written by the program
    // reach countChanged just like typed ones. That is why the guards are needed.
    connect(m_countBox[0], &QSpinBox::textChanged, this, qOverload<const QString&>(&IngrevoBaseGUI::NXChanged));
    connect(m_countBox[1], &QSpinBox::textChanged, this, qOverload<const QString&>(&IngrevoBaseGUI::NYChanged));
    connect(m_countBox[2], &QSpinBox::textChanged, this, qOverload<const QString&>(&IngrevoBaseGUI::NZChanged));
    connect(m_lengthEdit[0], &QLineEdit::textChanged, this, &IngrevoBaseGUI::lengthXChanged);
    connect(m_lengthEdit[1], &QLineEdit::textChanged, this, &IngrevoBaseGUI::lengthYChanged);
    connect(m_lengthEdit[2], &QLineEdit::textChanged, this, &IngrevoBaseGUI::lengthZChanged);
    connect(m_voxelLengthEdit, &QLineEdit::textChanged, this, &IngrevoBaseGUI::voxelLengthChanged);
    connect(m_units, &QComboBox::currentIndexChanged, this, &IngrevoBaseGUI::unitsChanged);
    connect(m_rotation, &QPushButton::clicked, this, &IngrevoBaseGUI::rotTad);
    connect(m_browse, &QPushButton::clicked, this, &IngrevoBaseGUI::browse);
    connect(m_load, &QPushButton::clicked, this, &IngrevoBaseGUI::load);
    connect(m_fileType, &QComboBox::currentIndexChanged, this, &IngrevoBaseGUI::fileTypeChanged);
}

QString IngrevoBaseGUI::unitText() const
{
    return m_units->currentText();
}

// Clears what an earlier file left in the panel before it derives the type from the filter text,
// since showParameterGroup relies on both groups being hidden.
void IngrevoBaseGUI::fileTypeChanged()
{
    resetForFileType();
    m_fileFilter = m_fileType->currentText();
    const int start = m_fileFilter.indexOf(QStringLiteral("(*."));
    const int end = m_fileFilter.indexOf(QLatin1Char(')'), start);
    // For "Tessaro Binary (*.tst)" start is 15 and end is 21, so mid(18, 3) gives tst. A filter
    // without the pattern gives an empty suffix, which counts as Tst.
    const QString suffix = start < 0 || end < 0 ? QString() : m_fileFilter.mid(start + 3, end - start - 3);
    logDebug("suffix = '%s'\n", qPrintable(suffix));
    showParameterGroup(fileTypeOfSuffix(suffix));
}

// Shows one group without hiding the other, so resetForFileType must have run before.
void IngrevoBaseGUI::showParameterGroup(int typeCode)
{
    // Indexed by type code, from Tst at 0 to T32 at 2. Tad is 3, past the end of the array, and so
    // has to return before the lookup.
    static const char* const titles[] = {"TST Parameters", "LES Parameters", "T32 Parameters"};
    if (typeCode == Tad) {
        m_domainGroup->show();
        return;
    }
    m_fileGroup->setTitle(QString::fromLatin1(titles[typeCode]));
    m_fileGroup->show();
}

// Common starting point for a new type and a new file. It also unlocks the voxel length, which
// readStructureHeader may have locked for an earlier ASCII file.
void IngrevoBaseGUI::resetForFileType()
{
    resetDomain();
    m_fileGroup->hide();
    m_domainGroup->hide();
    m_load->setEnabled(false);
    m_voxelLengthEdit->setEnabled(true);
    m_rangeLabel[2]->show();
    m_range[2]->setVisible(true);
}

void IngrevoBaseGUI::resetDomain()
{
    m_lengthGuard = false;
    m_voxelLengthGuard = false;
    m_browse->setToolTip(QString());
    {
        // With signals on, unitsChanged would convert texts that are about to be replaced. Index
        // and factor are set directly instead.
        const QSignalBlocker blocker(m_units);
        m_units->setCurrentIndex(0);
    }
    m_unitIndex = 0;
    m_unitFactor = 1.0;
    m_voxelLength = kBaseDefaultVoxelLength;
    {
        // Blocked so that voxelLengthChanged does not compute counts from the earlier file's
        // sides, which are replaced only in the loop below.
        const QSignalBlocker blocker(m_voxelLengthEdit);
        m_voxelLengthEdit->setText(baseSixDigits(m_voxelLength));
    }
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        // 1e-4 m divided by the voxel length of 1e-6 m is 100, so side, count and voxel length
        // agree without a slot deriving one from the others.
        m_lengths[i] = 1e-4;
        m_origin[i] = 0.0;
        m_counts[i] = 100;
        m_periodicBox[i]->setChecked(false);
        m_lengthLabel[i]->setText(QStringLiteral("Length") + m_axisNames[a] + QStringLiteral(" [m] "));
        m_originLabel[i]->setText(QStringLiteral("Origin") + m_axisNames[a] + QStringLiteral(" [m] "));
        {
            // Either signal would start the coupling in the middle of the reset, while other axes
            // still hold old values.
            const QSignalBlocker blockLength(m_lengthEdit[i]);
            const QSignalBlocker blockCount(m_countBox[i]);
            m_lengthEdit[i]->setText(baseSixDigits(m_lengths[i]));
            m_countBox[i]->setValue(100);
        }
        m_originEdit[i]->setText(baseSixDigits(0.0));
        m_range[i]->setRange(0, 100);
        m_range[i]->setValue(0, 100);
    }
    m_hollowMaterialId = 0;
    SettingsMap& map = SettingsStore::instance().current;
    // The prefix is cleared before the push and again at the end, so the angles land in the TAD
    // block and the next user of this shared map starts from its root.
    map.resetPrefix();
    map.push(tadBlock);
    // The Rotation dialog uses these keys. Zeroing them keeps a rotation meant for one file from
    // being applied to the next.
    map.put(QStringLiteral("Psi"), 0.0);
    map.put(QStringLiteral("Theta"), 0.0);
    map.put(QStringLiteral("Phi"), 0.0);
    map.resetPrefix();
}

void IngrevoBaseGUI::browse()
{
    const QString path = selectFile(basePanelTitle, m_fileFilter, nullptr, this);
    // No path means that nothing was chosen, and the panel keeps its state.
    if (path.isEmpty())
        return;
    chooseFile(path);
}

bool IngrevoBaseGUI::chooseFile(const QString& path)
{
    // The chosen name is kept even when missing, so Load names it and fails
    // rather than reading the earlier file behind the user's back.
    m_fileInfo = QFileInfo(path);
    if (!m_fileInfo.exists()) {
        messageBoxWarning(nullptr, basePanelTitle, QStringLiteral("File does not exist."));
        return false;
    }
    // Has to come before the reading: it wipes the unit, ranges, domain and voxel length that the
    // steps below fill in, and it disables Load.
    resetForFileType();
    // The real suffix decides, not the type box: a .tad file picked while the box says Binary
    // still brings up the domain group.
    const int code = fileTypeOfSuffix(m_fileInfo.suffix());
    m_load->setEnabled(true);
    double voxelLength = kBaseDefaultVoxelLength;
    std::array<int, 3> counts{0, 0, 0};
    // Stays false for TAD, because readTadDomain writes its values into the widgets itself.
    bool headerRead = false;
    if (code == Tad)
        readTadDomain();
    else
        headerRead = readStructureHeader(code, counts, voxelLength);
    m_browse->setToolTip(m_fileInfo.filePath());
    showParameterGroup(code);
    if (headerRead) {
        for (int a = 0; a < 3; ++a) {
            // The whole extent is selected at first: a count of 200 gives the bounds 0 and 200.
            m_range[std::size_t(a)]->setRange(0, counts[std::size_t(a)]);
            m_range[std::size_t(a)]->setValue(0, counts[std::size_t(a)]);
        }
        // The reset has put the unit back to metres, so no factor is applied. If the text changes,
        // voxelLengthChanged brings m_voxelLength in line.
        m_voxelLengthEdit->setText(baseSixDigits(voxelLength));
    }
    return true;
}

// Takes the domain of the .tad file into members and widgets. If the file yields none, the sizes
// set by the reset stay on view and the settings without a widget go back to those of a fresh
// Domain.
void IngrevoBaseGUI::readTadDomain()
{
    logDebug("Read *.tad volume informations.\n");
    logDebug("file: %s\n", qPrintable(m_fileInfo.filePath()));
    // Declared outside the block so that the domain outlives the TadFile, while the progress scope
    // ends before the widgets are filled.
    std::unique_ptr<Domain> domain;
    {
        ProgressScope progress(QStringLiteral("Open .tad File"), 100);
        ProgressData::instance().setValue(10);
        TadFile file(m_fileInfo.filePath());
        ProgressData::instance().setValue(20);
        if (file.open(1, Release2017)) {
            domain = file.domain();
            file.close();
        }
        ProgressData::instance().setValue(100);
    }
    if (!domain) {
        // Nothing of an earlier file's domain goes into this file's import.
        const Domain fresh;
        m_domainMode = fresh.DomainMode;
        m_overlapMode = fresh.OverlapMode;
        m_overlapMaterialId = fresh.OverlapMaterialID;
        m_hollowMaterialId = fresh.HollowMaterialID;
        m_matrixMaterial = fresh.getMatrixMaterial();
        return;
    }
    logDebug("Read volume informations.\n");
    // These settings have no widget here. They are held until writeImportParameters copies them
    // into the domain it writes.
    m_domainMode = domain->DomainMode;
    m_overlapMode = domain->OverlapMode;
    m_overlapMaterialId = domain->OverlapMaterialID;
    m_hollowMaterialId = domain->HollowMaterialID;
    m_matrixMaterial = domain->getMatrixMaterial();
    m_voxelLength = domain->voxelLength();
    // lengths() is n·h in the mode VoxelNumber and the stored sides otherwise.
    const Vec3<double> sides = domain->lengths();
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        m_lengths[i] = sides[a];
        m_origin[i] = domain->origin[a];
        m_periodicBox[i]->setChecked(domain->periodic[i]);
    }
    logDebug("x = %lf, y = %lf, z = %lf.\n", m_lengths[0], m_lengths[1], m_lengths[2]);
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        // Blocked so that lengthChanged does not replace the full-precision side by its six-digit
        // text. writeImportParameters later takes the side from m_lengths.
        const QSignalBlocker blocker(m_lengthEdit[i]);
        m_lengthEdit[i]->setText(baseSixDigits(m_lengths[i]));
        m_originEdit[i]->setText(baseSixDigits(m_origin[i]));
    }
    // Not blocked: when the text changes, voxelLengthChanged stores the rounded value and refills
    // the counts, so the sides must be set by now.
    m_voxelLengthEdit->setText(baseSixDigits(m_voxelLength));
    // The counts use the rounded number from the edit, which is also the one writeImportParameters
    // reads, so both describe the same grid.
    const double shown = m_voxelLengthEdit->text().toDouble();
    logDebug("The voxel length = %lf\n", shown);
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        // Written without feedback: the counts follow the voxel length here.
        m_counts[i] = shown > 0.0 ? baseRoundedCount(m_lengths[i] / shown) : 0;
        const QSignalBlocker blocker(m_countBox[i]);
        m_countBox[i]->setValue(int(m_counts[i]));
    }
    logDebug("nx = %d, ny = %d, nz = %d\n", m_countBox[0]->value(), m_countBox[1]->value(), m_countBox[2]->value());
}

// On false both outputs are as the caller set them. On true voxelLength keeps the caller's default
// unless the file gives a positive value.
bool IngrevoBaseGUI::readStructureHeader(int typeCode, std::array<int, 3>& counts, double& voxelLength)
{
    const std::unique_ptr<VolumeFile> reader = VolumeFile::create(m_fileInfo.filePath());
    if (!reader)
        return false;
    int nx = 0, ny = 0, nz = 0;
    if (!reader->readFileExtents(nx, ny, nz) || nx < 0 || ny < 0 || nz < 0)
        return false;
    counts = {nx, ny, nz};
    if (typeCode == Les) {
        // The cast gives null for another reader class. h then stays 0 and the default voxel
        // length is kept.
        auto* ascii = dynamic_cast<VolumeFileASCII*>(reader.get());
        double h = 0.0;
        // The flag and h are separate results: a positive h with a false flag brings the warning
        // about different lengths, yet h is still used.
        const bool single = ascii && ascii->readVoxelLength(h);
        if (h > 0.0) {
            voxelLength = h;
            if (single) {
                m_voxelLengthEdit->setEnabled(false);
            } else {
                messageBoxWarning(nullptr, QStringLiteral("Ingrevo"),
                                  QStringLiteral("Different voxel lengths are currently not supported"));
            }
        }
    } else if (reader->voxelLength() > 0.0) {
        voxelLength = reader->voxelLength();
    }
    return true;
}

// Writes a count derived from side and voxel length. Changing the box calls countChanged, so the
// callers raise a guard first.
void IngrevoBaseGUI::showCount(int axis, double count)
{
    m_counts[std::size_t(axis)] = count;
    m_countBox[std::size_t(axis)]->setValue(baseRoundedCount(count));
}

// A side was edited: the voxel length stays and this axis gets a new count. With mm chosen, 0.2 is
// stored as 2e-4 m, which at 1e-6 m per voxel gives 200. Unreadable text stores 0.
void IngrevoBaseGUI::lengthChanged(int axis, const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    m_lengths[std::size_t(axis)] = ok ? value / m_unitFactor : 0.0;
    // A voxel length of 0 in the edit gives no count.
    if (!ok || !(m_voxelLength > 0.0))
        return;
    // The shown count is rounded: 2e-4 m at 3e-6 m gives 66.67, shown as 67. Without the guard,
    // countChanged would turn that 67 into a voxel length of 2.98507e-06.
    m_lengthGuard = true;
    showCount(axis, m_lengths[std::size_t(axis)] / m_voxelLength);
    m_lengthGuard = false;
}

// A count was edited: the side stays and the voxel length gives way. With sides of 1e-4 m, typing
// 200 for X sets 5e-07.
void IngrevoBaseGUI::countChanged(int axis, const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Stored before the guards are tested, so m_counts also follows the boxes when showCount
    // changes them.
    m_counts[std::size_t(axis)] = ok ? value : 0.0;
    // A count of 0 keeps the voxel length instead of dividing by it.
    if (!ok || m_lengthGuard || m_voxelLengthGuard || !(value > 0.0))
        return;
    m_voxelLength = m_lengths[std::size_t(axis)] / value;
    // Runs voxelLengthChanged, which refits the other axes. In the example above Y and Z become
    // 200 too, since the voxels are cubes with one shared length.
    m_voxelLengthEdit->setText(baseSixDigits(m_voxelLength * m_unitFactor));
}

// The voxel length was edited: the sides stay and the three counts are computed anew. Zero or
// unreadable text leaves the counts as they were.
void IngrevoBaseGUI::voxelLengthChanged(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    m_voxelLength = ok ? value / m_unitFactor : 0.0;
    if (!ok || !(m_voxelLength > 0.0))
        return;
    // Held over the whole loop. Otherwise the first box to change would write a voxel length back
    // into the edit that is being handled.
    m_voxelLengthGuard = true;
    for (int a = 0; a < 3; ++a)
        showCount(a, m_lengths[std::size_t(a)] / m_voxelLength);
    m_voxelLengthGuard = false;
}

void IngrevoBaseGUI::unitsChanged()
{
    // The texts are still in the old unit, so its factor is needed to read them.
    const double oldFactor = m_unitFactor;
    m_unitIndex = m_units->currentIndex();
    // Must be set before the edits are rewritten: their signals are live here, and the slots
    // divide by this factor. Going from m to mm, the text 1e-06 becomes 0.001 and is read back as
    // 1e-06 m.
    m_unitFactor = baseUnitFactorOf(m_unitIndex);
    m_voxelLength = m_voxelLengthEdit->text().toDouble() / oldFactor;
    m_voxelLengthEdit->setText(baseSixDigits(m_voxelLength * m_unitFactor));
    const QString unit = QStringLiteral(" [") + unitText() + QStringLiteral("]");
    for (int a = 0; a < 3; ++a) {
        const auto i = std::size_t(a);
        m_lengths[i] = m_lengthEdit[i]->text().toDouble() / oldFactor;
        m_origin[i] = m_originEdit[i]->text().toDouble() / oldFactor;
        m_lengthLabel[i]->setText(QStringLiteral("Length") + m_axisNames[a] + unit);
        m_originLabel[i]->setText(QStringLiteral("Origin") + m_axisNames[a] + unit);
        m_lengthEdit[i]->setText(baseSixDigits(m_lengths[i] * m_unitFactor));
        m_originEdit[i]->setText(baseSixDigits(m_origin[i] * m_unitFactor));
    }
}

// The label shows how many slices are kept: bounds of 20 and 80 give "NX : 60".
void IngrevoBaseGUI::rangeChanged(int axis, int lower, int upper)
{
    m_rangeLabel[std::size_t(axis)]->setText(QStringLiteral("N") + m_axisNames[axis] + QStringLiteral(" : ") +
                                             QString::number(upper - lower));
}

void IngrevoBaseGUI::NXChanged(const QString& text) { countChanged(0, text); }
void IngrevoBaseGUI::NYChanged(const QString& text) { countChanged(1, text); }
void IngrevoBaseGUI::NZChanged(const QString& text) { countChanged(2, text); }
void IngrevoBaseGUI::lengthXChanged(const QString& text) { lengthChanged(0, text); }
void IngrevoBaseGUI::lengthYChanged(const QString& text) { lengthChanged(1, text); }
void IngrevoBaseGUI::lengthZChanged(const QString& text) { lengthChanged(2, text); }
void IngrevoBaseGUI::NXChanged(int lower, int upper) { rangeChanged(0, lower, upper); }
void IngrevoBaseGUI::NYChanged(int lower, int upper) { rangeChanged(1, lower, upper); }
void IngrevoBaseGUI::NZChanged(int lower, int upper) { rangeChanged(2, lower, upper); }

// Uses the block and keys that resetDomain zeroes and writeImportParameters checks. The angles are
// listed in the order of turning: z, the new x, the new z.
void IngrevoBaseGUI::rotTad()
{
    const QString degrees = degreeSign();
    SimpleDialog dialog(tadBlock, QStringLiteral("TAD Rotation"),
                        {QStringLiteral("Phi;Phi;double;%1;Rotation about z-axis.;").arg(degrees),
                         QStringLiteral("Theta;Theta;double;%1;Rotation about new x-axis.;").arg(degrees),
                         QStringLiteral("Psi;Psi;double;%1;Rotation about new z-axis.;").arg(degrees)});
    dialog.exec();
}

// Fills one settings block per kind of import. The TAD branch leaves both vectors alone; the other
// one resizes the caller's materials in place.
void IngrevoBaseGUI::writeImportParameters(int typeCode, std::vector<double>& thresholds,
                                           std::vector<ConstituentMaterial>& materials)
{
    SettingsMap& map = SettingsStore::instance().current;
    map.resetPrefix();
    // Read from the text, so the command gets the digits the user sees, turned into metres.
    const double voxelLength = m_voxelLengthEdit->text().toDouble() / m_unitFactor;
    if (typeCode == Tad) {
        map.push(tadBlock);
        map.put(QStringLiteral("KeepStructure"), false);
        map.put(QStringLiteral("DeleteNotVgTad"), m_deleteInvisible->isChecked());
        map.put(QStringLiteral("ImportCompleteTad"), true);
        map.put(QStringLiteral("TadStartNumber"), 1);
        map.put(QStringLiteral("TadEndNumber"), 1);
        Vec3<double> origin;
        Vec3<double> lengths;
        std::array<bool, 3> periodic{};
        std::array<std::int32_t, 3> counts{};
        for (int a = 0; a < 3; ++a) {
            const auto i = std::size_t(a);
            origin[a] = m_originEdit[i]->text().toDouble() / m_unitFactor;
            lengths[a] = m_lengths[i];
            counts[i] = m_countBox[i]->text().toInt();
            periodic[i] = m_periodicBox[i]->isChecked();
        }
        Domain domain;
        // The mode found in the file decides what defines the domain: 1 passes the sides, 2 the
        // sides and the counts, other values the counts alone. The voxel length goes along in the
        // three cases.
        if (m_domainMode == 1)
            domain.setByLength(origin, lengths, voxelLength, periodic);
        else if (m_domainMode == 2)
            domain.setAll(origin, lengths, counts[0], counts[1], counts[2], voxelLength, periodic);
        else
            domain.setByVoxelNumber(origin, counts[0], counts[1], counts[2], voxelLength, periodic);
        domain.setMatrixMaterial(m_matrixMaterial);
        domain.OverlapMode = m_overlapMode;
        domain.OverlapMaterialID = m_overlapMaterialId;
        domain.HollowMaterialID = m_hollowMaterialId;
        // Written while the TAD prefix is still pushed, so the domain lands inside that block.
        domain.write(map, Release2017, QStringLiteral("Domain"));
        map.put(QStringLiteral("TADFileName"), m_fileInfo.filePath());
        // Read before resetPrefix, because the angle keys are relative to the TAD block.
        const bool rotated = map.getDouble(QStringLiteral("Psi")) != 0.0 ||
                             map.getDouble(QStringLiteral("Theta")) != 0.0 ||
                             map.getDouble(QStringLiteral("Phi")) != 0.0;
        map.resetPrefix();
        if (rotated && (periodic[0] || periodic[1] || periodic[2]))
            messageBoxWarning(nullptr, QStringLiteral("warning"),
                              QStringLiteral("To import a rotated tad-file as periodic may lead to artifacts!"));
        return;
    }
    map.push(QStringLiteral("Ingrevo:Import"));
    map.put(QStringLiteral("FileName"), m_fileInfo.filePath());
    for (int a = 0; a < 3; ++a) {
        const EditRangeSlider* range = m_range[std::size_t(a)];
        map.put(QStringLiteral("Dimension") + m_axisNames[a], range->highBox()->maximum());
        // The slider counts from 0, CutStart from 1: bounds of 20 and 80 give CutStart 21 and
        // CutLength 60, which is slices 21 to 80.
        map.put(QStringLiteral("CutStart") + m_axisNames[a], range->lowValue() + 1);
        map.put(QStringLiteral("CutLength") + m_axisNames[a], range->highValue() - range->lowValue());
    }
    if (typeCode == T32)
        map.put(QStringLiteral("IsRawFile"), 0);
    map.put(QStringLiteral("ThresholdValue"), thresholds);
    // The command reads one material per grey range.
    materials.resize(thresholds.size() + 1);
    // With two thresholds there are three grey ranges and so three materials. The resize has
    // dropped surplus entries or added default ones.
    importparams::writeMaterials(map, thresholds.size(), materials);
    map.put(QStringLiteral("VoxelLength"), QString::number(voxelLength, 'g', map.precision));
    map.resetPrefix();
}

// Picks the command by the suffix of the chosen file, as chooseFile does, so the type box has no
// say here. The result is that of runInGui.
bool IngrevoBaseGUI::load()
{
    std::vector<double> thresholds;
    std::vector<ConstituentMaterial> materials;
    readThresholdSettings(thresholds, materials);
    const int code = fileTypeOfSuffix(m_fileInfo.suffix());
    writeImportParameters(code, thresholds, materials);
    if (code == Tad) {
        ImportTadCmd cmd;
        return Cmd::runInGui(cmd, true, QStringLiteral("Ingrevo"));
    }
    IngrevoCmd cmd;
    return Cmd::runInGui(cmd, true, QStringLiteral("Ingrevo"));
}

}  // namespace tessaro
