/*
 * Fills a table with the structure files of one folder, colours the rows by how well they fit the
 * structure held by TS, and runs attach, add or subtract commands on the selected row. The table
 * cells double as the data store: updateClicked writes the extents as text, and updateGeometrySize
 * and ListClicked parse them back to choose colours and enabled buttons. A new folder goes through
 * setFolder and reloads the table, while a changed structure only re-runs the colouring. Both
 * attach and addClicked end in runCommand, which copies the inputs into the shared SettingsStore
 * before the command starts.
 */
#include "generators/layers/panels/LamivoGUI.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/SettingsStore.h"
#include "generators/layers/commands/AddVolumeCmd.h"
#include "generators/layers/commands/AttachCmd.h"
#include "generators/layers/commands/SubtractVolumeCmd.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/widgets/ExtendedTableWidget.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/files/VolumeFile.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"
#include "view/state/ColorOptions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <memory>

namespace tessaro {

namespace {

// Serves as group title, as caption of the run box and as the name handed to Cmd::runInGui.
const QString lamivoWord = QStringLiteral("Lamivo");

// The extents and voxel length a structure or analytic-object file declares;
// false when it cannot be opened or has no header.
bool fileExtents(const QString& path, int& nx, int& ny, int& nz, double& voxelLength)
{
    // Zeroed first, so a .tad file that cannot be opened leaves zeros and not the caller's old
    // values.
    nx = ny = nz = 0;
    voxelLength = 0.0;
    if (QFileInfo(path).suffix() == QLatin1String("tad")) {
        TadFile file(path);
        if (!file.open(1, PresentRelease))
            return false;
        // The domain is held by its own unique_ptr, so it can still be read after the file is
        // closed.
        const std::unique_ptr<Domain> domain = file.domain();
        file.close();
        if (!domain)
            return false;
        nx = domain->getNX();
        ny = domain->getNY();
        nz = domain->getNZ();
        voxelLength = domain->voxelLength();
        return true;
    }
    const std::unique_ptr<VolumeFile> file = VolumeFile::create(path);
    // A path for which no reader is created takes the same way out as a reader that finds no
    // extents.
    if (!file || !file->readFileExtents(nx, ny, nz))
        return false;
    voxelLength = file->voxelLength();
    return true;
}

// Builds a read-only item. The caller must pass it on to setItem, which makes the table its owner.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

LamivoGUI::LamivoGUI(QWidget* parent)
    : QGroupBox(lamivoWord, parent)
{
    // The order of the entries is fixed by the code below: layModeChanged and addClicked test for
    // 0 (Attach), 1 (Add) and 2 (Subtract).
    m_layerMode = new ComboInput(QStringLiteral("Layer Mode"), QString(), QStringLiteral("Attach;Add;Subtract"),
                                 QStringLiteral("Attach: attaches the chosen structure to one of the sides of the "
                                                "current structure.\nAdd: adds the chosen structure with agiven "
                                                "offset into the current structure."));
    m_browse = new QPushButton(QStringLiteral("Browse..."));
    auto* refresh = new QPushButton(QStringLiteral("Refresh"));
    m_table = new ExtendedTableWidget(this);
    // Column positions are relied on elsewhere: axis a is read from column a + 1, and the voxel
    // length from column 4.
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({"File", "NX", "NY", "NZ", "VL"});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_attachPage = new QWidget;
    auto* attachRow = new QHBoxLayout(m_attachPage);
    attachRow->setContentsMargins(0, 0, 0, 0);
    // This order gives the index into m_attach. The clicked connections and the pairs enabled in
    // ListClicked (0 and 1 for X, 2 and 3 for Y, 4 and 5 for Z) depend on it.
    const char* sides[] = {"X+", "X-", "Y+", "Y-", "Z+", "Z-"};
    for (int i = 0; i < 6; ++i) {
        m_attach[i] = new QPushButton(QString::fromLatin1(sides[i]));
        m_attach[i]->setToolTip(QStringLiteral("Attach new structure at ") + QString::fromLatin1(sides[i]));
        attachRow->addWidget(m_attach[i]);
    }
    m_offsetsPage = new QWidget;
    auto* offsets = new QHBoxLayout(m_offsetsPage);
    offsets->setContentsMargins(0, 0, 0, 0);
    auto* offsetsLabel = new QLabel(QStringLiteral("Offsets: "));
    offsetsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    offsets->addWidget(offsetsLabel);
    const char* axes[] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        auto* label = new QLabel(QString::fromLatin1(axes[a]));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        offsets->addWidget(label);
        m_offset[a] = new QSpinBox;
        // A QSpinBox starts with the range 0 to 99, so without this line negative offsets would be
        // clamped to 0.
        m_offset[a]->setRange(-100000, 100000);
        m_offset[a]->setValue(0);
        offsets->addWidget(m_offset[a]);
    }
    m_overlapID = new MaterialIDInput(
        QStringLiteral("Overlap ID"), QStringLiteral("OverlapMaterialID"),
        QStringLiteral("If one of the two overlapping material ID's is ID 00 the overlap is set to the other ID.\n"
                       "If none of the two overlapping material ID's is ID 00 the overlap is set to the overlap ID."));
    m_overlapID->setCurrentIndex(15);
    m_materialMode = new ComboInput(
        QStringLiteral("Material Mode"), QStringLiteral("MaterialMode"), QStringLiteral("Material;MaterialID"),
        QStringLiteral("Material;MaterialID"),
        QStringLiteral("Material: assigns the 'Overlap ID' to the overlap of two material ID's.\nMaterialID: the "
                       "overlap ID is given by bitwise adding the overlapping material ID's (same behaviour as "
                       "Tessaro2014)."));
    m_materialMode->setCurrentItemText(QStringLiteral("Material"));
    m_run = new ComputationBox(lamivoWord);

    auto* grid = new QGridLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_browse);
    buttons->addWidget(refresh);
    grid->addLayout(buttons, 0, 0, 1, 3);
    grid->addWidget(m_table, 1, 0, 1, 3);
    m_layerMode->addToLayout(grid, 2, 0);
    // The attach page shares row 3 with the material mode. They do not collide because
    // layModeChanged shows the first in mode 0 and the second in mode 1.
    grid->addWidget(m_attachPage, 3, 0, 1, 3);
    m_materialMode->addToLayout(grid, 3, 0);
    m_overlapID->addToLayout(grid, 4, 0);
    grid->addWidget(m_offsetsPage, 5, 0);
    grid->addWidget(m_run, 6, 0, 1, 3);

    TS& core = TS::instance();
    // A replaced structure changes which rows fit but not the files, so the table is recoloured
    // without reading the folder again.
    connect(&core, &TS::VGChanged, this, &LamivoGUI::updateGeometrySize);
    connect(&core, &TS::ProjectDirChanged, this, &LamivoGUI::updateProject);
    connect(&core, &TS::MaterialsChanged, m_overlapID, &MaterialIDInput::updateMaterialIDs);
    connect(&ColorOptions::instance().colors, &TSColors::changed, m_overlapID, &MaterialIDInput::updateMaterialIDs);
    connect(m_browse, &QPushButton::clicked, this, &LamivoGUI::browseClicked);
    connect(refresh, &QPushButton::clicked, this, &LamivoGUI::updateClicked);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &LamivoGUI::ListChanged);
    connect(m_attach[0], &QPushButton::clicked, this, &LamivoGUI::xplusClicked);
    connect(m_attach[1], &QPushButton::clicked, this, &LamivoGUI::xminusClicked);
    connect(m_attach[2], &QPushButton::clicked, this, &LamivoGUI::yplusClicked);
    connect(m_attach[3], &QPushButton::clicked, this, &LamivoGUI::yminusClicked);
    connect(m_attach[4], &QPushButton::clicked, this, &LamivoGUI::zplusClicked);
    connect(m_attach[5], &QPushButton::clicked, this, &LamivoGUI::zminusClicked);
    connect(m_materialMode, &QComboBox::currentIndexChanged, this, &LamivoGUI::maModeChanged);
    connect(m_layerMode, &QComboBox::currentIndexChanged, this, &LamivoGUI::layModeChanged);
    // The flag carried by the signal tells running from recording; addClicked passes it through to
    // the command.
    connect(m_run, &ComputationBox::clicked, this, &LamivoGUI::addClicked);

    // The signal currentIndexChanged fires only if the index really changes, so the direct call
    // after it makes sure the pages are set up in either case.
    m_layerMode->setCurrentIndex(1);
    layModeChanged(1);
    if (m_folder.isEmpty())
        m_folder = core.getProjectFolder();
    m_browse->setToolTip(m_folder);
    // Comes last because it ends in ListClicked, which touches the run box and all six attach
    // buttons.
    updateClicked();
}

LamivoGUI::~LamivoGUI() = default;

// Reads the folder again even if it is the same one. A folder that does not exist gives an empty
// table.
void LamivoGUI::setFolder(const QString& folder)
{
    m_folder = folder;
    m_browse->setToolTip(m_folder);
    updateClicked();
}

// Rebuilds the table from disk. Each matching file is opened for its extents, and one that cannot
// supply them is left out, so the row number is taken from the table and not from the position in
// the file list.
void LamivoGUI::updateClicked()
{
    const QStringList filters = QStringLiteral("*.tst *.tad *.leS").split(QLatin1Char(' '));
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
    m_table->clearContents();
    m_table->setRowCount(0);
    for (const QFileInfo& entry : entries) {
        int nx = 0, ny = 0, nz = 0;
        double vl = 0.0;
        if (!fileExtents(entry.filePath(), nx, ny, nz, vl))
            continue;
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, cell(entry.fileName()));
        m_table->setItem(row, 1, cell(QString::number(nx)));
        m_table->setItem(row, 2, cell(QString::number(ny)));
        m_table->setItem(row, 3, cell(QString::number(nz)));
        // A voxel length of 1e-6 is shown as "1e-06". A value of zero or less becomes "-", which
        // later fails to parse as a number and so counts as unknown.
        m_table->setItem(row, 4, cell(vl > 0.0 ? QString::number(vl, 'g', 6) : QStringLiteral("-")));
    }
    // Selects the first row, so that a command has a file to work on straight after a reload.
    if (m_table->rowCount() > 0)
        m_table->setCurrentCell(0, 0);
    m_table->resizeColumnsToContents();
    updateGeometrySize();
}

// Colours a row by the number of axes on which its extents equal the current ones. For a structure
// of 10 x 10 x 5, a file of 10 x 10 x 2 agrees on two axes and turns yellow, while 8 x 10 x 2
// agrees on one and stays plain.
void LamivoGUI::updateGeometrySize()
{
    TS& core = TS::instance();
    const VG* vg = core.getVG();
    // With no structure loaded the extents count as 0, so a file with positive extents matches on
    // no axis.
    const int n[3] = {vg ? vg->nx() : 0, vg ? vg->ny() : 0, vg ? vg->nz() : 0};
    const double voxelLength = vg ? core.getVoxelLength() : 0.0;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        bool ok[3] = {false, false, false};
        int f[3] = {0, 0, 0};
        for (int a = 0; a < 3; ++a)
            f[a] = m_table->item(row, a + 1) ? m_table->item(row, a + 1)->text().toInt(&ok[a]) : 0;
        if (!ok[0] || !ok[1] || !ok[2])
            continue;
        QColor colour;
        const QTableWidgetItem* name = m_table->item(row, 0);
        if (name && !name->text().isEmpty()) {
            bool vlOk = false;
            const double vl = m_table->item(row, 4) ? m_table->item(row, 4)->text().toDouble(&vlOk) : 0.0;
            const int same = (f[0] == n[0]) + (f[1] == n[1]) + (f[2] == n[2]);
            // An unknown voxel length is not held against the file. A known but different one
            // drops through to the yellow case, since three equal axes also satisfy same >= 2.
            if (same == 3 && (!vlOk || vl == voxelLength))
                colour = Qt::green;
            else if (same >= 2)
                colour = Qt::yellow;
        }
        // The empty brush is needed to clear a colour left over from an earlier structure.
        for (int c = 0; c < 5; ++c)
            if (QTableWidgetItem* item = m_table->item(row, c))
                item->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
    }
    // The selection has not changed here, so no selection signal would refresh the attach buttons
    // for the new extents.
    ListClicked(m_table->currentRow());
}

void LamivoGUI::ListChanged()
{
    ListClicked(m_table->currentRow());
}

// Sets which buttons can be pressed for a row. A row outside the table, such as -1 for an empty
// one, leaves the ok flags false and disables them all.
void LamivoGUI::ListClicked(int row)
{
    bool ok[3] = {false, false, false};
    int f[3] = {0, 0, 0};
    if (m_table->rowCount() > 0 && row >= 0 && row < m_table->rowCount())
        for (int a = 0; a < 3; ++a)
            f[a] = m_table->item(row, a + 1) ? m_table->item(row, a + 1)->text().toInt(&ok[a]) : 0;
    const bool usable = ok[0] && ok[1] && ok[2];
    const VG* vg = TS::instance().getVG();
    const int n[3] = {vg ? vg->nx() : 0, vg ? vg->ny() : 0, vg ? vg->nz() : 0};
    // Needs readable extents but no match, as add and subtract place the file by offsets.
    m_run->runButton()->setEnabled(usable);
    // Attaching along an axis needs the other two extents to agree. With a structure of 10 x 10 x
    // 5 and a file of 10 x 3 x 5, x and z fail on 3 against 10, and only the Y buttons are
    // enabled.
    const bool x = usable && f[1] == n[1] && f[2] == n[2];
    const bool y = usable && f[0] == n[0] && f[2] == n[2];
    const bool z = usable && f[0] == n[0] && f[1] == n[1];
    m_attach[0]->setEnabled(x);
    m_attach[1]->setEnabled(x);
    m_attach[2]->setEnabled(y);
    m_attach[3]->setEnabled(y);
    m_attach[4]->setEnabled(z);
    m_attach[5]->setEnabled(z);
}

// Hides everything first and then shows what the mode uses, so nothing stays behind from the
// previous mode. An index of -1 leaves all of it hidden.
void LamivoGUI::layModeChanged(int mode)
{
    m_attachPage->hide();
    m_offsetsPage->hide();
    m_run->hide();
    m_overlapID->hide();
    m_materialMode->hide();
    if (mode == 0) {
        m_attachPage->show();
    } else if (mode == 1) {
        m_offsetsPage->show();
        m_run->show();
        m_overlapID->show();
        m_materialMode->show();
        m_run->setButtonText(QStringLiteral("Add"));
    } else if (mode == 2) {
        m_offsetsPage->show();
        m_run->show();
        m_run->setButtonText(QStringLiteral("Subtract"));
    }
}

void LamivoGUI::maModeChanged(int mode)
{
    // Index 0 is "Material", the mode that assigns the overlap ID; in the other one the ID follows
    // from the overlapping materials.
    m_overlapID->setVisible(mode == 0);
}

void LamivoGUI::browseClicked()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Open Folder"), m_folder,
                                                             QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string, and the present folder is kept.
    if (!chosen.isEmpty())
        setFolder(chosen);
}

// A change of project replaces a folder picked with Browse as well.
void LamivoGUI::updateProject()
{
    setFolder(TS::instance().getProjectFolder());
}

void LamivoGUI::markModified()
{
    TS& core = TS::instance();
    // Built from the file name and not from the present title, so repeated edits do not pile up
    // the suffix.
    core.setTitle(core.getStructureFileName() + QStringLiteral(" (modified)"));
}

// Writes the parameter blocks of all three commands, whichever one is about to run, and then hands
// the command over. Attach therefore also updates the Add and Subtract blocks with the current
// file and offsets.
void LamivoGUI::runCommand(Cmd& cmd, bool run)
{
    const int row = m_table->currentRow();
    const QString name = row >= 0 && m_table->item(row, 0) ? m_table->item(row, 0)->text() : QString();
    const QString path = m_folder + QStringLiteral("/") + name;
    SettingsMap& map = SettingsStore::instance().current;
    // The prefix is saved and reset so that the blocks land at the top level of the map, and it is
    // put back before the command starts. Each push needs the pop with the same name.
    const QString prefix = map.currentPrefix();
    map.resetPrefix();
    map.push(QStringLiteral("Lamivo:Attach"));
    map.put("FileName", path);
    map.put("Direction", m_direction);
    map.pop(QStringLiteral("Lamivo:Attach"));
    map.push(QStringLiteral("Lamivo:Add"));
    m_overlapID->write(map);
    m_materialMode->write(map);
    map.put("FileName", path);
    map.put("OffsetX", m_offset[0]->value());
    map.put("OffsetY", m_offset[1]->value());
    map.put("OffsetZ", m_offset[2]->value());
    map.pop(QStringLiteral("Lamivo:Add"));
    map.push(QStringLiteral("Lamivo:Subtract"));
    map.put("FileName", path);
    // The offsets of this block are stored as text, whereas the Add block holds integers.
    map.put("OffsetX", QString::number(m_offset[0]->value()));
    map.put("OffsetY", QString::number(m_offset[1]->value()));
    map.put("OffsetZ", QString::number(m_offset[2]->value()));
    map.pop(QStringLiteral("Lamivo:Subtract"));
    map.setPrefix(prefix);
    Cmd::runInGui(cmd, run, lamivoWord);
}

void LamivoGUI::attach(int direction)
{
    markModified();
    // Must be set before runCommand, which copies it into the Attach block.
    m_direction = direction;
    AttachCmd cmd;
    runCommand(cmd, true);
}

// The direction numbers differ from the button order: 0 to 2 are the low sides of x, y and z, and
// 3 to 5 the high sides. The button at index 0, X+, thus sends 3.
void LamivoGUI::xplusClicked() { attach(3); }
void LamivoGUI::xminusClicked() { attach(0); }
void LamivoGUI::yplusClicked() { attach(4); }
void LamivoGUI::yminusClicked() { attach(1); }
void LamivoGUI::zplusClicked() { attach(5); }
void LamivoGUI::zminusClicked() { attach(2); }

void LamivoGUI::addClicked(bool run)
{
    const int mode = m_layerMode->currentIndex();
    std::unique_ptr<Cmd> cmd;
    if (mode == 1)
        cmd = std::make_unique<AddVolumeCmd>();
    else if (mode == 2)
        cmd = std::make_unique<SubtractVolumeCmd>();
    else
        return;
    // Recording a command does not touch the structure, so the title is marked only for a real
    // run.
    if (run)
        markModified();
    runCommand(*cmd, run);
}

}  // namespace tessaro
