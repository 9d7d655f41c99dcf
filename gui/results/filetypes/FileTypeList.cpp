/*
 * Shows one row per file suffix and turns the user's marks into two suffix lists, one to delete
 * and one to pack. Each change of mode or suffixes goes through rebuild(), which discards the old
 * widgets together with their marks, so read() belongs after setPackMode() and setSuffixes(). A
 * row holds button pointers for the current mode only; the null pointers of the other mode are
 * what the getters and read() test.
 */
#include "gui/results/filetypes/FileTypeList.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>

namespace tessaro {

namespace {

// Keys are lower case because rowText() lowers the suffix before the lookup.
const std::map<QString, const char*>& descriptions()
{
    static const std::map<QString, const char*> table = {
        {QStringLiteral("tst"), "Structure file"},       {QStringLiteral("tad"), "Analytic object file"},
        {QStringLiteral("tsr"), "Result file"},          {QStringLiteral("vap"), "Velocity and pressure field"},
        {QStringLiteral("hht"), "Scalar field"},         {QStringLiteral("tpp"), "Particle file"},
        {QStringLiteral("tpt"), "Trajectory file"},      {QStringLiteral("log"), "Log file"},
        {QStringLiteral("txt"), "Text file"},            {QStringLiteral("gdt"), "Solver input deck"},
        {QStringLiteral("raw"), "Raw image file"},       {QStringLiteral("stl"), "Surface mesh"},
    };
    return table;
}

}  // namespace

FileTypeList::FileTypeList(InputGroup* group, const QString& title)
    : QGroupBox(title)
{
    // A null group is allowed; the list is then not registered anywhere.
    if (group)
        group->add(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Needs the layout created above, since rebuild() adds the body to layout().
    rebuild();
}

// The lookup ignores case but the text keeps the suffix as given: "STL" gives "Surface mesh
// (*.STL)", and an unknown "xyz" gives "File (*.xyz)".
QString FileTypeList::rowText(const QString& suffix)
{
    const auto it = descriptions().find(suffix.toLower());
    const QString description = it != descriptions().end() ? QString::fromLatin1(it->second) : QStringLiteral("File");
    return description + QStringLiteral(" (*.") + suffix + QStringLiteral(")");
}

void FileTypeList::setPackMode(int mode)
{
    // Values other than 1 fall back to clean-up, so m_mode is either 0 or 1.
    m_mode = mode == 1 ? 1 : 0;
    rebuild();
}

void FileTypeList::setSuffixes(const QStringList& suffixes)
{
    // The cut comes before rebuild() skips empty suffixes, so an empty one among the first 32 uses
    // up a place: 33 suffixes with one such entry give 31 rows.
    m_suffixes = suffixes.mid(0, MaxRows);
    rebuild();
}

void FileTypeList::rebuild()
{
    // Deleting the body also deletes its labels, buttons and button groups, so the pointers in
    // m_rows are dropped right after. On the first call m_body is null and the delete does
    // nothing.
    delete m_body;
    m_rows.clear();
    m_body = new QWidget;
    layout()->addWidget(m_body);
    auto* grid = new QGridLayout(m_body);
    grid->addWidget(new QLabel(QStringLiteral("File Type")), 0, 0);
    if (m_mode == 0) {
        grid->addWidget(new QLabel(QStringLiteral("Keep")), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Delete")), 0, 2);
    } else {
        grid->addWidget(new QLabel(QStringLiteral("Pack")), 0, 1);
    }
    // Grid row 0 holds the headings. The counter moves on only for rows that are shown, so skipped
    // suffixes leave no gap.
    int r = 1;
    for (const QString& suffix : m_suffixes) {
        if (suffix.isEmpty())
            continue;
        Row row;
        row.suffix = suffix;
        grid->addWidget(new QLabel(rowText(suffix)), r, 0);
        if (m_mode == 0) {
            // Radio buttons with the same parent exclude each other by default, and those of all
            // rows end up under m_body. A group per row limits the exclusion to that row's Keep
            // and Delete.
            auto* choice = new QButtonGroup(m_body);
            auto* keep = new QRadioButton;
            auto* remove = new QRadioButton;
            choice->addButton(keep);
            choice->addButton(remove);
            keep->setChecked(true);
            grid->addWidget(keep, r, 1);
            grid->addWidget(remove, r, 2);
            row.keep = keep;
            row.remove = remove;
        } else {
            auto* pack = new QCheckBox;
            pack->setChecked(true);
            grid->addWidget(pack, r, 1);
            row.pack = pack;
        }
        m_rows.push_back(row);
        ++r;
    }
    // The empty row below the last one takes the spare height and keeps the others together at the
    // top.
    grid->setRowStretch(r, 1);
}

// Empty in pack mode, where no row has a Delete button; getSuffixesToPack() is likewise empty in
// clean-up mode.
QStringList FileTypeList::getSuffixesToDelete() const
{
    QStringList list;
    for (const Row& row : m_rows)
        if (row.remove && row.remove->isChecked())
            list << row.suffix;
    return list;
}

QStringList FileTypeList::getSuffixesToPack() const
{
    QStringList list;
    for (const Row& row : m_rows)
        if (row.pack && row.pack->isChecked())
            list << row.suffix;
    return list;
}

// Both keys are written in either mode, the one of the other mode with an empty list.
void FileTypeList::write(SettingsMap& map)
{
    map.put(QStringLiteral("SuffixesToDelete"), getSuffixesToDelete());
    map.put(QStringLiteral("SuffixesToPack"), getSuffixesToPack());
}

void FileTypeList::read(SettingsMap& map)
{
    const QString deleteKey = QStringLiteral("SuffixesToDelete");
    const QString packKey = QStringLiteral("SuffixesToPack");
    // A missing key counts as an empty list, and suffixes without a row are ignored.
    const QStringList toDelete = map.contains(deleteKey) ? map.getStringList(deleteKey) : QStringList();
    const QStringList toPack = map.contains(packKey) ? map.getStringList(packKey) : QStringList();
    for (Row& row : m_rows) {
        // The comparison is case-sensitive. Checking Delete clears Keep through the row's button
        // group.
        if (row.remove && toDelete.contains(row.suffix))
            row.remove->setChecked(true);
        if (row.pack && toPack.contains(row.suffix))
            row.pack->setChecked(true);
    }
}

void FileTypeList::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 3);
}

}  // namespace tessaro
